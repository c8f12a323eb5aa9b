#include "app/core/pslf/NetworkImports.h"

#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ImportPSSE.h"

namespace tq::exchange {

int CaseImporters::ImportPSSERAW(const std::string& file, const std::string& version) {
    ImportPSSE import(m_context);
    const int warnings = import.ImportPSSERAW(file, version);
    if (import.Failed()) throw ImportError(kNothingImported);
    return warnings;
}

int CaseImporters::ImportPSLFEPC(const std::string& file, bool append, const std::string& version) {
    ImportPSLF_Old import(m_context);
    const int warnings = import.ImportPSLFEPC(file, append ? -1 : 0, version);
    if (import.Failed()) throw ImportError(kNothingImported);
    return warnings;
}

namespace {

// The shell's commands report "successfully completed" only after a run
// that returned; a refused file or a cancel returns false before that.
class Tracking : public CaseImporters {
public:
    using CaseImporters::CaseImporters;
    int ImportPSSERAW(const std::string& file, const std::string& version) override {
        const int warnings = CaseImporters::ImportPSSERAW(file, version);
        succeeded = true;
        return warnings;
    }
    int ImportPSLFEPC(const std::string& file, bool append, const std::string& version) override {
        const int warnings = CaseImporters::ImportPSLFEPC(file, append, version);
        succeeded = true;
        return warnings;
    }
    bool succeeded = false;
};

}  // namespace

bool RunPSSEImport(app::Prompt& prompt, ExchangeContext& context, const std::string& version) {
    Tracking importers(context);
    app::ImportPSSERawFile(prompt, importers, context.caseFolder, version);
    return importers.succeeded;
}

bool RunPSLFImport(app::Prompt& prompt, ExchangeContext& context, const std::string& version) {
    Tracking importers(context);
    app::ImportPSLFEpcFile(prompt, importers, context.caseFolder, version);
    return importers.succeeded;
}

}  // namespace tq::exchange
