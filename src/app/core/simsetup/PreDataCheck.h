// The data check made before a run: whether the open case holds the
// generators, branches, buses, loads, fuels, load areas and regions a
// simulation needs. Writes PreDataCheck.txt into the case folder; changes
// nothing in the case database.
#pragma once

#include <string>

namespace tq::db {
class Connection;
}

namespace tq::app {

// True when nothing was found. A table that cannot be read is a finding of
// its own ("Error reading table '<name>': <reason>") and fails the check.
// Throws std::runtime_error naming the log when it cannot be written.
bool CheckInputData(db::Connection& caseConnection, const std::string& casePath);

}  // namespace tq::app
