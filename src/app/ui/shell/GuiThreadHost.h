// The main window for work that runs on a worker thread: every status panel,
// progress, pointer and redraw call is made by the wrapped host on the GUI
// thread while the worker waits, so the window shows it before the work goes
// on. Called on the GUI thread itself, it calls directly.
#pragma once

#include <functional>
#include <string>

#include "app/core/shell/ShellHost.h"

namespace tq::ui {

class GuiThreadHost : public app::ShellHost {
public:
    explicit GuiThreadHost(app::ShellHost& inner) : m_inner(inner) {}

    void SetStatusPanel(int panel, const std::string& text, bool visible) override;
    void SetProgress(int percent, bool visible) override;
    void SetBusy(bool busy) override;
    void Refresh() override;
    void Quit(int exitCode) override;
    void Pause(int ms) override;
    // Off the GUI thread the work runs at once; on it, the wrapped host runs it.
    bool RunOffGuiThread(const std::function<void()>& work) override;

private:
    app::ShellHost& m_inner;
};

}  // namespace tq::ui
