/*
 * Passes window calls from a worker to the wrapped host on the GUI thread. RunOnGuiThread returns
 * only when the call is done, so the lambdas can capture arguments by reference. The wrapped host
 * is held by reference and must outlive this object.
 */
#include "app/ui/shell/GuiThreadHost.h"

#include <QCoreApplication>
#include <QThread>

#include "app/ui/shell/GuiThreadPrompt.h"

namespace tq::ui {

void GuiThreadHost::SetStatusPanel(int panel, const std::string& text, bool visible) {
    RunOnGuiThread([&] { m_inner.SetStatusPanel(panel, text, visible); });
}

void GuiThreadHost::SetProgress(int percent, bool visible) {
    RunOnGuiThread([&] { m_inner.SetProgress(percent, visible); });
}

void GuiThreadHost::SetBusy(bool busy) {
    RunOnGuiThread([&] { m_inner.SetBusy(busy); });
}

void GuiThreadHost::Refresh() {
    RunOnGuiThread([&] { m_inner.Refresh(); });
}

void GuiThreadHost::Quit(int exitCode) {
    RunOnGuiThread([&] { m_inner.Quit(exitCode); });
}

void GuiThreadHost::Pause(int ms) {
    RunOnGuiThread([&] { m_inner.Pause(ms); });
}

bool GuiThreadHost::RunOffGuiThread(const std::function<void()>& work) {
    const QCoreApplication* app = QCoreApplication::instance();
    // Already off the GUI thread, or with no application object, the work runs right here, and an
    // exception from it goes straight to the caller.
    if (app && QThread::currentThread() == app->thread()) return m_inner.RunOffGuiThread(work);
    work();
    return true;
}

}  // namespace tq::ui
