/*
 * Carries calls between a worker and the GUI thread. Prompts made on a worker are run on the GUI
 * thread while the worker waits for the answer, and RunOnWorkerThread does the reverse, running
 * work on a new thread while its caller keeps handling events. The two depend on each other: a
 * prompt from the worker is answered only if the GUI thread is running an event loop, which the
 * waiting caller provides when it is the GUI thread. Exceptions are carried across in both
 * directions.
 */
#include "app/ui/shell/GuiThreadPrompt.h"

#include "app/core/shell/PublicText.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <thread>

namespace tq::ui {

namespace {

// Runs f on the GUI thread and returns its result; an exception thrown there
// (a scripted prompt without an answer) is thrown again on the caller's thread.
template <class F>
auto OnGuiThread(F f) -> decltype(f()) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to one's own thread would wait for itself forever, so f is called
    // directly here.
    if (!app || QThread::currentThread() == app->thread()) return f();
    using Result = decltype(f());
    // Needs a result type that can be default-constructed and assigned, so f cannot return void.
    Result result{};
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        app,
        [&] {
            // An exception must not escape into Qt's event handling, so it is caught here and kept
            // for the waiting thread.
            try {
                result = f();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
    return result;
}

}  // namespace

void RunOnGuiThread(const std::function<void()>& f) {
    // The 0 is a dummy result, as OnGuiThread has to store one.
    OnGuiThread([&] {
        f();
        return 0;
    });
}

// Returns after app::OpenInNotepad has returned on the GUI thread, so the borrowed path stays
// valid.
void OpenInNotepadOnGuiThread(const std::string& path) {
    RunOnGuiThread([&path] { app::OpenInNotepad(path); });
}

// Looks synchronous to its caller, but the event loop goes on handling input and timers meanwhile,
// so other handlers can run before this returns.
void RunOnWorkerThread(const std::function<void()>& work) {
    std::exception_ptr failure;
    QEventLoop wait;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued after everything the work posted, so that is done before the
        // wait ends.
        QMetaObject::invokeMethod(&wait, [&wait] { wait.quit(); }, Qt::QueuedConnection);
    });
    wait.exec();
    // Joined before failure is read and before the locals the thread refers to are destroyed;
    // destroying a std::thread that is still joinable would end the program.
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

// This and the prompts below share one pattern: the wrapped prompt is called on the GUI thread
// with the caller's own arguments, and the worker stands still until it returns.
app::MsgResult GuiThreadPrompt::MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                                           const std::string& title) {
    return OnGuiThread([&] { return m_inner.MessageBox(text, buttons, icon, title); });
}

std::optional<std::string> GuiThreadPrompt::InputBox(const std::string& text, const std::string& title,
                                                     const std::string& defaultText) {
    return OnGuiThread([&] { return m_inner.InputBox(text, title, defaultText); });
}

std::optional<std::string> GuiThreadPrompt::OpenFileDialog(const std::string& title, const std::string& filter,
                                                           const std::string& initialFolder,
                                                           const std::string& proposedName) {
    return OnGuiThread([&] { return m_inner.OpenFileDialog(title, filter, initialFolder, proposedName); });
}

// The list is complete in the waiting thread's result before that thread goes on.
std::vector<std::string> GuiThreadPrompt::OpenFilesDialog(const std::string& title, const std::string& filter,
                                                          const std::string& initialFolder) {
    return OnGuiThread([&] { return m_inner.OpenFilesDialog(title, filter, initialFolder); });
}

std::optional<std::string> GuiThreadPrompt::SaveFileDialog(const std::string& title, const std::string& filter,
                                                           const std::string& initialFolder,
                                                           const std::string& defaultName) {
    return OnGuiThread([&] { return m_inner.SaveFileDialog(title, filter, initialFolder, defaultName); });
}

std::optional<std::string> GuiThreadPrompt::PickFileDialog(const std::string& title, const std::string& filter,
                                                           const std::string& initialFolder,
                                                           const std::string& proposedName) {
    return OnGuiThread([&] { return m_inner.PickFileDialog(title, filter, initialFolder, proposedName); });
}

std::optional<std::string> GuiThreadPrompt::FolderDialog(const std::string& title, const std::string& initialFolder) {
    return OnGuiThread([&] { return m_inner.FolderDialog(title, initialFolder); });
}

std::optional<std::string> GuiThreadPrompt::Input1(const app::InputRequest& request) {
    return OnGuiThread([&] { return m_inner.Input1(request); });
}

// Both id lists are read on the GUI thread without being copied here, which holds because the
// worker cannot change them while it waits.
std::optional<std::pair<std::string, std::string>> GuiThreadPrompt::Input2(const std::vector<std::string>& busIds,
                                                                           const std::vector<std::string>& loadIds) {
    return OnGuiThread([&] { return m_inner.Input2(busIds, loadIds); });
}

std::optional<app::PickedDate> GuiThreadPrompt::PickDate(const std::string& label, const app::PickedDate& offered) {
    return OnGuiThread([&] { return m_inner.PickDate(label, offered); });
}

// If the wrapped prompt throws, the exception comes out of this call on the worker, and
// RunOnWorkerThread can carry it on to its own caller.
std::optional<app::PickedColor> GuiThreadPrompt::PickColor(const std::string& title, const app::PickedColor& offered) {
    return OnGuiThread([&] { return m_inner.PickColor(title, offered); });
}

}  // namespace tq::ui
