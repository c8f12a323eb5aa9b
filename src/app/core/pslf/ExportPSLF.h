// One simulated hour of a finished run written as a PSLF EPC file of version
// 16/17 or 18: the reference EPC file kept in the EPC_* tables, written again
// record by record for the buses, lines, transformers, generators and loads
// the case holds now, with the hour's dispatch from the engine's result files
// and the hour's single-hour power flow (BusAngle.bin, GenForLoss.bin).
//
// The export also writes into the case: the working columns ExportFlag,
// CurAngle and CurType of Bus (added when missing) and the work table
// GeneratorEPCExport, rebuilt by every export.
//
// One object per export: every table of the hour belongs to the object.
#pragma once

#include <string>

#include "app/core/psse/ExportPSSE.h"

namespace tq::exchange {

struct ExchangeContext;

class ExportPSLF {
public:
    explicit ExportPSLF(ExchangeContext& context);
    ~ExportPSLF();

    // Names printed in the first header line (defaults: the case folder's
    // name and its parent folder's name).
    void SetCaseName(const std::string& name) { m_caseName = name; }
    void SetProjectName(const std::string& name) { m_projectName = name; }

    // Writes the file; 0 when the whole file was written, 1 when the export
    // stopped (the message went to the host, "ExportPLSF: ..."). version is
    // "16", "17" (the field counts of 16) or "18".
    int ExportPLSF(const std::string& target, const SnapshotDate& date, int hourOfYear, const std::string& version);

    const std::string& ErrorMessage() const { return m_error; }

    struct State;

private:
    ExchangeContext& m_context;
    std::string m_caseName;
    std::string m_projectName;
    std::string m_error;
};

}  // namespace tq::exchange
