/*
 * Passes the exchanges' notices straight on to the shell or its prompt, and builds their context
 * from the open case's connection and path.
 */
#include "app/core/psse/ShellExchangeHost.h"

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"

namespace tq::exchange {

void ShellExchangeHost::ShowStatus(const std::string& text) { m_shell.SetStatusPanel(3, text, true); }

void ShellExchangeHost::HideStatus() { m_shell.SetStatusPanel(3, "", false); }

void ShellExchangeHost::Yield() { m_shell.Pause(0); }

void ShellExchangeHost::ShowMessage(const std::string& text, app::MsgIcon icon) {
    m_prompt.MessageBox(text, app::MsgButtons::OK, icon);
}

void ShellExchangeHost::PointerBack() { m_shell.SetBusy(false); }

ExchangeContext ContextOfOpenCase(app::AppContext& app, ExchangeHost& host) {
    // Trailing separators are cut, so "cases/a/" becomes "cases/a"; a lone "/" stays, because the
    // loop stops at one character.
    std::string folder = app.CasePath;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return ExchangeContext{app.CaseConnection, folder, host};
}

}  // namespace tq::exchange
