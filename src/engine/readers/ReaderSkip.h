// The log line of a row that a reader skips because it names an unknown key,
// a position out of range or an element of another kind.
#pragma once

#include <string>
#include <string_view>

// "<table> row <row>: <what> <value> not loaded; row skipped." to the log.
void LogSkippedRow(std::string_view table, int row, std::string_view what, const std::string& value);
