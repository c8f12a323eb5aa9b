// Small steps the readers share: opening a recordset with the
// database's text as an error line, and key tables with a line for each key
// that repeats.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EngineRecordset;
namespace tq::db {
class Connection;
}

// Opens `recordset` (with `sql`, or its default query when empty). A database
// error is written as an error line (the driver's text) and gives false.
bool OpenRecordsetReported(EngineRecordset& recordset, std::string_view sql = {});

// Builds the key table of `keys` (BuildKeyIndex: -1 for unused keys). A key
// that repeats keeps its later row; each repeat is logged as a warning naming
// the table, the key column and the key. Keys that lie too far apart for one
// table throw CaseValueError (CheckKeySpan).
void BuildReportedKeyIndex(std::string_view table, std::string_view keyColumn, const std::vector<int>& keys,
                           int& minKey, int& maxKey, std::vector<int>& keyIndex);

// Where a reader finds the row of a record missing: when a row of `table`
// refers by `column` to no row that `targets` (a constant SELECT of one
// column) yields, the line naming the first such row by its position in the
// table, "... which is no <what>."; "" when there is none (the record's row
// is simply not there).
std::string DanglingReference(tq::db::Connection& database, std::string_view table, std::string_view column,
                              std::string_view targets, std::string_view what);

// A reader's error text followed by the line that names the record: "" adds
// nothing; a text without a closing full stop gets ". " before the detail.
std::string WithDetail(std::string_view message, std::string_view detail);

// For the error line of a table that holds no row a reader can use: the
// first record of `records` (a constant SELECT of a key and a name, in the
// order to search) that has no row of `table` by `column`, named as
// "<key column> 10 'U10'"; "" when every record has one.
std::string FirstRecordWithoutRow(tq::db::Connection& database, std::string_view records, std::string_view table,
                                  std::string_view column);

// For the error line of a unit table whose rows do not match the units a
// reader loaded (GeneratorKey and GeneratorName, in load order) one to one:
// "Table Hydro has no row for hydro unit GeneratorKey 20 'H20'." for the
// first unit without a row, else "Table Hydro has 2 rows for hydro unit
// GeneratorKey 20 'H20'." for the first with more than one; "" when each has
// one.
std::string UnitRowMismatch(tq::db::Connection& database, std::string_view table, std::string_view what,
                            const std::vector<std::pair<int, std::string>>& units);
// The GeneratorKey and GeneratorName of each unit of a reader's list.
template <class Units>
std::vector<std::pair<int, std::string>> UnitKeys(const Units& units) {
    std::vector<std::pair<int, std::string>> keys;
    keys.reserve(units.size());
    for (const auto& unit : units) keys.emplace_back(unit.GeneratorKey, unit.GeneratorName);
    return keys;
}

// The text of the rows of `table` whose `column` matches no key of `targets`
// (a constant SELECT of one column): "ContingencyID 99, 100 of its rows name
// no <what>", at most five keys named; "" when there are none.
std::string RowsMatchingNothing(tq::db::Connection& database, std::string_view table, std::string_view column,
                                std::string_view targets, std::string_view what);

// Why the units of a reader's joins may all be left out: "Table LoadArea:
// RegionID 1 of its rows names no region." for the first join of Generator
// to Bus, Generator to LoadArea and LoadArea to Region whose key matches
// nothing; "" when every key matches.
std::string UnitJoinsMatchingNothing(tq::db::Connection& database);

// The thermal units the run loads (in service, on an in-service bus, in a
// region that is not an external system): GeneratorKey and GeneratorName,
// by key.
extern const char* const kLoadedThermalUnits;
// Every thermal unit's key in the Generator table, loaded or not.
extern const char* const kThermalKeys;

// For a thermal table that lacks a unit's row: the line naming a row of the
// table that refers to no thermal unit, else the first loaded unit without a
// row ("Table <table> has no row for thermal unit ..."); "" when neither.
std::string ThermalRowDetail(tq::db::Connection& database, std::string_view table);

// Checks every row of a whole-number column that a reader's query filters or
// joins on (rows such a query drops never reach the reader's checked reads):
// a value that is not a whole number within 32 bits throws the CaseValueError
// naming the row by its `nameColumn` where one is given, else by its position
// in the table.
void CheckWholeColumn(tq::db::Connection& database, std::string_view table, std::string_view column,
                      std::string_view nameColumn = {});

// CheckWholeColumn for every column by which the unit queries join and
// filter Generator, Bus, LoadArea and Region: the first reader that joins
// them (the fuel reader, before the regions are read) calls it, and so does
// every unit reader.
void CheckUnitJoinColumns(tq::db::Connection& database);
