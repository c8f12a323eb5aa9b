// The system data summary: counts of the case's buses, units, branches and
// monitored elements, and its swing bus, as one text of CR LF ended lines.
#pragma once

#include <string>

#include "app/core/pslf/ReportWorkbook.h"
#include "common/db/Connection.h"

namespace tq::app {

inline constexpr const char* kSwingBusError = "Swing Bus: ERROR - UNDEFINED OR MORE THAN ONE! ";

// Reads the case database only. Throws db errors through.
std::string SystemDataSummary(db::Connection& db);

// The summary as a one-sheet workbook: each line's caption in column A and
// its count as a number in column B (rule lines and the swing-bus line as
// text in column A).
exchange::ReportWorkbook SystemDataSummaryWorkbook(const std::string& summary);

// The line a report form shows once its workbook is written.
std::string ReportWrittenText(const std::string& path);

}  // namespace tq::app
