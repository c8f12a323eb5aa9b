// The network change report of a PSS/E RAW file: which buses, loads,
// generators and branches of the file the open case lacks and which of the
// case the file lacks, by identity only (numbers, identifiers, circuits). It
// writes DataDiffReport_PSSE.csv in the case folder and changes nothing else.
//
// The sections follow the revision on the file's first line (a version 32 or
// 33 file's fixed shunts are passed over). Only the file's branch section is
// compared, so the case side leaves out what that section never holds: DC
// lines, and for files of revision 29 and later the transformers (and the
// star buses of three-winding transformers, which files never list).
#pragma once

#include <functional>
#include <string>

namespace tq::exchange {

struct ExchangeContext;

inline constexpr const char* kDiffReportName = "DataDiffReport_PSSE.csv";

class DiffWithPSSE {
public:
    explicit DiffWithPSSE(ExchangeContext& context);

    // Shows the finished report (the desktop opens it in its spreadsheet
    // program); not called when the report could not be written.
    std::function<void(const std::string&)> openReport;
    // Puts the main window's pointer to the hourglass; called once the file
    // and the report are open, before the first part.
    std::function<void()> hourglass;

    // Writes the report; false after a failure ("Error Occured. Err=...",
    // shown). A part's own failure is shown and the report goes on.
    bool DiffFromPSSE(const std::string& path);

private:
    ExchangeContext& m_context;
};

}  // namespace tq::exchange
