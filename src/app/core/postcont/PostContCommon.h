// Small helpers the post-contingency lists share.
#pragma once

#include <string>

#include "common/TextCase.h"

namespace tq::db {
class Connection;
class Statement;
}

namespace tq::app {

// The text with blanks trimmed at both ends.
inline std::string Trimmed(const std::string& text) { return std::string(::TrimBlanks(text)); }

// A column of the current row as a list shows it: whole numbers plainly,
// other numbers in their shortest single-precision form, NULL as "".
std::string CellText(const tq::db::Statement& st, int column);

// The selection lookup of the event and territory lists: whether a row of
// `table` (PostContingency or PostContingencyMonTerr) has the selected
// item's text, trimmed, as its Name.
bool PostContNameFound(tq::db::Connection& db, const char* table, const std::string& itemText);

}  // namespace tq::app
