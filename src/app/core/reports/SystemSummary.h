// The system data summary: counts of the case's buses, units, branches and
// monitored elements, and its swing bus, as one text of CR LF ended lines.
#pragma once

#include <string>

#include "common/db/Connection.h"

namespace tq::app {

inline constexpr const char* kSwingBusError = "Swing Bus: ERROR - UNDEFINED OR MORE THAN ONE! ";

// Reads the case database only. Throws db errors through.
std::string SystemDataSummary(db::Connection& db);

}  // namespace tq::app
