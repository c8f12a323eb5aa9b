// Import of a comma-separated file (as Excel saves it) into a new table of a
// database, created when missing. The header row may be any row; the rows
// above it are dropped. Column types are inferred: INTEGER when every value
// of the column is a whole number, REAL when every value is a number, TEXT
// otherwise; empty fields are Null. Names are quoted identifiers, values
// bound.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tq::app {

class Prompt;

// The table name the form proposes for a chosen file: the current one when
// not blank, else the file name without its extension.
std::string ProposeCsvTableName(const std::string& csvPath, std::string_view currentName);

// One CSV line split into fields: quoted fields may hold commas and doubled
// quotes; blanks around unquoted fields are kept.
std::vector<std::string> ParseCsvFields(std::string_view line);

// The form's Run: messages and the create question go through the prompt.
// Returns true when the data was imported. headerRow is the text of the
// "Row Number of Header:" box.
bool CSV2MDB(Prompt& prompt, const std::string& csvPath, const std::string& dbPath, std::string_view tableName,
             std::string_view headerRow);

}  // namespace tq::app
