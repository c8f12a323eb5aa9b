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

// How a field is scanned. Excel: quoted parts may hold commas and doubled
// quotes, blanks around unquoted text are kept. Exchange (the application's
// own exchange files): blanks before a field are skipped; a field that begins
// with a quote runs to the closing quote ("" is one quote) and the rest up to
// the comma is dropped; any other field runs to the comma, trailing blanks
// dropped.
enum class CsvFieldRules { Excel, Exchange };

// Scans one field of a line from pos and moves pos past its comma; after the
// last field of the line pos is beyond line.size().
std::string ScanCsvField(std::string_view line, std::size_t& pos, CsvFieldRules rules);

// One CSV line split into fields (n commas give n + 1 fields).
std::vector<std::string> ParseCsvFields(std::string_view line, CsvFieldRules rules = CsvFieldRules::Excel);

// The form's "?": what the import does and what it needs.
std::string CsvImportHelpText();

// The form's Run: messages and the create question go through the prompt.
// Returns true when the data was imported. headerRow is the text of the
// "Row Number of Header:" box.
bool CSV2MDB(Prompt& prompt, const std::string& csvPath, const std::string& dbPath, std::string_view tableName,
             std::string_view headerRow);

}  // namespace tq::app
