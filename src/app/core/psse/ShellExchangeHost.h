// The exchanges on the application shell: progress texts in the third panel
// of the main window's status bar, the window's events run at each count,
// messages through the shell's prompt, and the open case of the application.
#pragma once

#include "app/core/psse/ExchangeHost.h"

namespace tq::app {
class Prompt;
class ShellHost;
struct AppContext;
}  // namespace tq::app

namespace tq::exchange {

class ShellExchangeHost : public ExchangeHost {
public:
    ShellExchangeHost(app::ShellHost& shell, app::Prompt& prompt) : m_shell(shell), m_prompt(prompt) {}
    void ShowStatus(const std::string& text) override;
    void HideStatus() override;
    void Yield() override;
    void ShowMessage(const std::string& text, app::MsgIcon icon = app::MsgIcon::None) override;
    // The window's hourglass off.
    void PointerBack() override;

private:
    app::ShellHost& m_shell;
    app::Prompt& m_prompt;
};

// The open case of the application as the exchanges see it (its connection
// and folder); host must outlive the context.
ExchangeContext ContextOfOpenCase(app::AppContext& app, ExchangeHost& host);

}  // namespace tq::exchange
