// Registration of the readers and writers of the network kinds (buses,
// branches, areas, regions, loads, temporal data and load data files), one
// function per family (one source file each).
#pragma once

#include "app/core/csvx/Catalogue.h"
#include "app/core/csvx/ExchangeFile.h"

#include <exception>
#include <string>
#include <vector>

namespace tq::csvx {

void RegisterBusKinds(Catalogue& catalogue);
void RegisterBranchKinds(Catalogue& catalogue);
void RegisterBranchScheduleKinds(Catalogue& catalogue);
void RegisterBranchGroupKinds(Catalogue& catalogue);

void RegisterAreaKinds(Catalogue& catalogue);
void RegisterRegionKinds(Catalogue& catalogue);
void RegisterBusLoadKinds(Catalogue& catalogue);
void RegisterCombinedAreaKinds(Catalogue& catalogue);
void RegisterTemporalDataKinds(Catalogue& catalogue);
void RegisterEEIFormatKinds(Catalogue& catalogue);
void RegisterPricingZoneKinds(Catalogue& catalogue);
void RegisterAreaLoadKinds(Catalogue& catalogue);

// All of the above.
void RegisterNetworkKinds(Catalogue& catalogue);

// "#NULL#" or an empty field.
bool IsNullField(const std::string& field);
// A number field: an empty field is 0, #NULL# stays null so that a row reads
// back what its file holds; a text that is no number throws FieldValueError.
db::Value LenientField(const std::string& field);
// A leading-number field: the number the text begins with, blanks anywhere
// left out, 0 when it begins with no number (an empty field included);
// #NULL# stays null so that a row reads back what its file holds.
db::Value LeadingNumberField(const std::string& field);
struct ImportSession;
// A strict single-precision field: the writer's #NULL# reads back null; any
// other text that is no number (an empty field included) stops the import
// naming the record's file, line and column.
db::Value SingleOrNullAt(const ImportSession& s, const std::string& field, const std::string& column);
// Stops the import, naming the record's file and line, when text is wider
// than the declared width of table.column of the case.
void CheckFieldWidth(const ImportSession& s, const std::string& table, const std::string& column,
                     const std::string& text);
// Stops the import, naming the record's file and line, when the line just
// read (ExchangeReader::ReadPlain with empty lines) is empty or blank.
void NeedLine(const ImportSession& s, const std::vector<std::string>& fields);
// A fraction written as a percentage: the shortest text of 100 times the
// value that reads back (divided by 100) as the value itself, so 0.15 is 15.
XValue PercentValue(const db::Value& fraction);
// A percentage field read back as a fraction (null stays null).
db::Value PercentField(const std::string& field);
// A Yes/No field: #TRUE#/#FALSE#, True/False, YES/NO (any case) or a
// number (0 is No); empty and #NULL# are null; any other text throws
// FieldValueError.
db::Value YesNoAnyField(const std::string& field);
// "YES" for a true value, otherwise "NO" (a null included).
XValue YesNoWord(const db::Value& value);

// A join of the first row (in table order) of `table` whose `key` equals
// `expr`, as `alias`: "[LEFT|INNER] JOIN" (join) on a grouped subquery, so
// the lookup is one indexed pass, not a scan per row.
std::string FirstRowJoin(const std::string& join, const std::string& table, const std::string& key,
                         const std::string& alias, const std::string& expr);

// Ends a reader after an error with the re-export message: "System error: "
// + the error (naming file and line) + "." + CR LF + "You may re-export data
// using the menu of Export|<words>.", the record read last (its first
// `logged` fields) as a quoted log line, then the errors question. Nothing
// of the file is kept.
[[noreturn]] void StopWithReexport(ImportSession& s, const std::exception& error, const std::vector<std::string>& record,
                                   std::size_t logged, const std::string& words, const std::string& title,
                                   const std::string& questionTitle);

}  // namespace tq::csvx
