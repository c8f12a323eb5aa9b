// A prompt for work that runs on a worker thread: every box, question and
// dialog is shown by the wrapped prompt on the GUI thread while the worker
// waits for the answer. Called on the GUI thread itself, it asks directly.
#pragma once

#include <functional>
#include <string>

#include "app/prompt/Prompt.h"

namespace tq::ui {

// Runs f on the GUI thread and waits for it (at once when called there); an
// exception f throws is thrown again on the calling thread.
void RunOnGuiThread(const std::function<void()>& f);
// Shows a log in the desktop's text viewer from any thread.
void OpenInNotepadOnGuiThread(const std::string& path);
// Runs work on a worker thread while the calling (GUI) thread goes on
// processing events, and returns when it has ended and everything it posted
// to the GUI thread before its end has run; an exception work throws is
// thrown again here.
void RunOnWorkerThread(const std::function<void()>& work);

class GuiThreadPrompt : public app::Prompt {
public:
    explicit GuiThreadPrompt(app::Prompt& inner) : m_inner(inner) {}

    app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                              const std::string& title) override;
    std::optional<std::string> InputBox(const std::string& text, const std::string& title,
                                        const std::string& defaultText) override;
    std::optional<std::string> OpenFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& initialFolder,
                                              const std::string& proposedName) override;
    std::optional<std::string> SaveFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& initialFolder, const std::string& defaultName) override;
    std::optional<std::string> FolderDialog(const std::string& title, const std::string& initialFolder) override;
    std::optional<std::string> PickFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& initialFolder, const std::string& proposedName) override;
    std::vector<std::string> OpenFilesDialog(const std::string& title, const std::string& filter,
                                             const std::string& initialFolder) override;
    std::optional<std::string> Input1(const app::InputRequest& request) override;
    std::optional<std::pair<std::string, std::string>> Input2(const std::vector<std::string>& busIds,
                                                              const std::vector<std::string>& loadIds) override;
    std::optional<app::PickedDate> PickDate(const std::string& label, const app::PickedDate& offered) override;
    std::optional<app::PickedColor> PickColor(const std::string& title, const app::PickedColor& offered) override;

private:
    app::Prompt& m_inner;
};

}  // namespace tq::ui
