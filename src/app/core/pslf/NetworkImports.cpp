#include "app/core/pslf/NetworkImports.h"

#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/shell/ShellHost.h"

namespace tq::exchange {

int CaseImporters::ImportPSSERAW(const std::string& file, const std::string& version) {
    ImportPSSE import(m_context);
    const int warnings = import.ImportPSSERAW(file, version);
    if (import.Failed()) throw ImportError(import.Changed() ? kImportedWithoutFile : kNothingImported);
    return warnings;
}

int CaseImporters::ImportPSLFEPC(const std::string& file, bool append, const std::string& version) {
    ImportPSLF_Old import(m_context);
    const int warnings = import.ImportPSLFEPC(file, append ? -1 : 0, version);
    if (import.Failed()) throw ImportError(import.Changed() ? kImportedWithoutFile : kNothingImported);
    return warnings;
}

namespace {

// The shell's commands report "successfully completed" only after a run
// that returned; a refused file or a cancel returns false before that. The
// window shows its hourglass and third status panel from the moment the
// reader starts until the command has reported (or, on a failure, until it
// shows its error); the EPC import's panel goes as soon as the reader returns.
class Tracking : public CaseImporters {
public:
    Tracking(ExchangeContext& context, app::ShellHost* window) : CaseImporters(context), m_window(window) {}
    ~Tracking() override { Hide(); }
    int ImportPSSERAW(const std::string& file, const std::string& version) override {
        return Run([&] { return CaseImporters::ImportPSSERAW(file, version); });
    }
    // The EPC import's panel goes before the outcome is reported.
    int ImportPSLFEPC(const std::string& file, bool append, const std::string& version) override {
        const int warnings = Run([&] { return CaseImporters::ImportPSLFEPC(file, append, version); });
        HidePanel();
        return warnings;
    }
    bool succeeded = false;

private:
    // A failed import restores the pointer before the command shows its error.
    template <class Import>
    int Run(const Import& import) {
        if (m_window != nullptr) {
            m_window->SetBusy(true);
            m_window->SetStatusPanel(3, "", true);
            m_shown = true;
            m_panelShown = true;
        }
        try {
            const int warnings = import();
            succeeded = true;
            return warnings;
        } catch (...) {
            Hide();
            throw;
        }
    }
    void Hide() {
        if (!m_shown) return;
        m_shown = false;
        m_window->SetBusy(false);
        HidePanel();
    }
    void HidePanel() {
        if (!m_panelShown) return;
        m_panelShown = false;
        m_window->SetStatusPanel(3, "", false);
    }
    app::ShellHost* m_window;
    bool m_shown = false;
    bool m_panelShown = false;
};

}  // namespace

bool RunPSSEImport(app::Prompt& prompt, ExchangeContext& context, const std::string& version,
                   app::ShellHost* window) {
    Tracking importers(context, window);
    app::ImportPSSERawFile(prompt, importers, context.caseFolder, version);
    return importers.succeeded;
}

bool RunPSLFImport(app::Prompt& prompt, ExchangeContext& context, const std::string& version,
                   app::ShellHost* window) {
    Tracking importers(context, window);
    app::ImportPSLFEpcFile(prompt, importers, context.caseFolder, version);
    return importers.succeeded;
}

}  // namespace tq::exchange
