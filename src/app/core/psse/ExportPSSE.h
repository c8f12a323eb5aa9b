// One simulated hour of a finished run written as a PSS/E RAW file of version
// 26 or 30: the network from the case tables, the records the case model does
// not hold from the raw record tables NT_*, and the state of the hour from the
// engine's result files (unit dispatch and commitment, phase-shifter flows,
// area loads) and the hour's single-hour power flow (BusAngle.bin).
//
// One object per export: every table of the hour belongs to the object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tq::exchange {

struct ExchangeContext;

inline constexpr const char* kExportPsseLogName = "ExportPSSELog.txt";

struct SnapshotDate {
    int year = 0, month = 0, day = 0;
};

class ExportPSSE {
public:
    explicit ExportPSSE(ExchangeContext& context);
    ~ExportPSSE();

    // The case name of the third identification line (default: the name of
    // the case folder).
    void SetCaseName(const std::string& name) { m_caseName = name; }

    // Writes the file; 0 when it was written, 1 when it was not or a lookup
    // table of the hour could not be loaded (the message went to the host,
    // "OutputPSSERAW: <description>" for a failure that stops the export).
    // version is "V26" or "V30"; any other text writes every common section
    // but neither branch nor transformer section.
    int OutputPSSERAW(const std::string& target, const SnapshotDate& date, int hourOfYear, const std::string& version);

    const std::string& ErrorMessage() const { return m_error; }

    struct State;

private:
    ExchangeContext& m_context;
    std::string m_caseName;
    std::string m_error;
};

}  // namespace tq::exchange
