/*
 * Helpers with which readers open recordsets, index keys and explain why table rows do not fit
 * together. The diagnostic functions run their own SQLite queries on the reader's connection and
 * return a text, empty when nothing was found, which the caller can report. They build on each
 * other: ThermalRowDetail combines DanglingReference with FirstRecordWithoutRow, and
 * UnitJoinsMatchingNothing runs RowsMatchingNothing per join. CheckWholeColumn instead hands bad
 * values to checked_read::Refuse. Table names, column names and subqueries are pasted into the SQL
 * as they are, so they must be constant texts and not data; keys are bound as parameters.
 */
#include "engine/dbaccess/ReaderSupport.h"

#include <unordered_set>

#include "common/Log.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/EngineRecordset.h"

// Turns a DbError from Open into a log line and false. Exceptions of other kinds pass through to
// the caller.
bool OpenRecordsetReported(EngineRecordset& recordset, std::string_view sql) {
    try {
        recordset.Open(sql);
    } catch (const tq::db::DbError& error) {
        LogError(error.what());
        return false;
    }
    return true;
}

void BuildReportedKeyIndex(std::string_view table, std::string_view keyColumn, const std::vector<int>& keys,
                           int& minKey, int& maxKey, std::vector<int>& keyIndex) {
    checked_read::CheckKeySpan(table, keyColumn, keys);
    if (BuildKeyIndex(keys, minKey, maxKey, keyIndex)) return;
    // Rows are entered in order, so a repeated key ends at its later row.
    std::unordered_set<int> seen;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Slots are offsets from the smallest key: with minKey 10, key 12 goes to slot 2. The
        // subtraction is done in long long because the distance between two int keys can exceed
        // the range of int.
        keyIndex[static_cast<std::size_t>(static_cast<long long>(keys[i]) - minKey)] = static_cast<int>(i);
        if (!seen.insert(keys[i]).second)
            LogWarning(std::string(table) + ": " + std::string(keyColumn) + " " + std::to_string(keys[i]) +
                       " repeats; the later row keeps it.");
    }
}

namespace {

// The position in table `t` (from 1, in stored order) of the row aliased r.
std::string RowPosition(const std::string& t) {
    // Counts rows instead of using the rowid itself, since rowids may have gaps: with rowids 1, 2
    // and 5 the last row is at position 3. The enclosing query must give its table the alias r.
    return "(SELECT COUNT(*) FROM [" + t + "] AS p WHERE p.rowid <= r.rowid)";
}

}  // namespace

std::string DanglingReference(tq::db::Connection& database, std::string_view table, std::string_view column,
                              std::string_view targets, std::string_view what) {
    const std::string t(table), c(column);
    // NULL is tested separately because NULL NOT IN a non-empty list is NULL, not true, and the
    // row would be passed over. The order by rowid with LIMIT 1 makes the first stored offender
    // the one reported.
    tq::db::Statement rows(database, "SELECT " + RowPosition(t) + ", r.[" + c +
                                         "] FROM [" + t + "] AS r WHERE r.[" + c + "] IS NULL OR r.[" + c +
                                         "] NOT IN (" + std::string(targets) + ") ORDER BY r.rowid LIMIT 1");
    if (!rows.Step()) return {};
    const tq::db::Value value = rows.GetValue(1);
    return checked_read::ValueLine(table, column, "row " + std::to_string(rows.GetInt64(0)),
                                   value.IsNull() ? "" : value.AsText(), "which is no " + std::string(what)) +
           ".";
}

std::string WithDetail(std::string_view message, std::string_view detail) {
    std::string text(message);
    if (detail.empty()) return text;
    // "No units" with detail "Bus 3" becomes "No units. Bus 3"; a message already ending in a
    // period gets just the space.
    text += (!text.empty() && text.back() == '.') ? " " : ". ";
    text += detail;
    return text;
}

std::string UnitJoinsMatchingNothing(tq::db::Connection& database) {
    struct Join {
        const char* table;
        const char* column;
        const char* targets;
        const char* what;
    };
    static constexpr Join kJoins[] = {
        {"Generator", "BusID", "SELECT BusID FROM Bus", "bus"},
        {"Generator", "LoadAreaID", "SELECT LoadAreaID FROM LoadArea", "load area"},
        {"LoadArea", "RegionID", "SELECT RegionID FROM Region", "region"},
    };
    // Stops at the first join with unmatched rows, so a problem with Generator.BusID hides later
    // ones until it is solved.
    for (const Join& join : kJoins) {
        const std::string rows = RowsMatchingNothing(database, join.table, join.column, join.targets, join.what);
        if (!rows.empty()) return "Table " + std::string(join.table) + ": " + rows + ".";
    }
    return {};
}

// The inner joins drop a unit whose bus, load area or region is absent, so such a unit is not
// asked for a row by ThermalRowDetail. FirstRecordWithoutRow relies on the column order: key
// first, then name.
const char* const kLoadedThermalUnits =
    "SELECT Generator.GeneratorKey, Generator.GeneratorName FROM (Generator INNER JOIN Bus ON Generator.BusID = "
    "Bus.BusID) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON "
    "Generator.LoadAreaID = LoadArea.LoadAreaID WHERE (Bus.Type <= 3 AND Generator.ServiceStatus <> 0 AND "
    "Generator.GeneratorType = 1 AND Region.ExternalSys = 0) ORDER BY Generator.GeneratorKey";

// Wider than kLoadedThermalUnits: it also takes in units out of service or in external regions, so
// a table row for one of those does not count as dangling.
const char* const kThermalKeys = "SELECT GeneratorKey FROM Generator WHERE GeneratorType = 1";

std::string FirstRecordWithoutRow(tq::db::Connection& database, std::string_view records, std::string_view table,
                                  std::string_view column) {
    tq::db::Statement rows(database, std::string(records));
    tq::db::Statement has(database, "SELECT 1 FROM [" + std::string(table) + "] WHERE [" + std::string(column) +
                                        "] = ?1 LIMIT 1");
    while (rows.Step()) {
        // The prepared lookup is reused for each record. SQLite refuses to bind to a statement
        // that has been stepped and not reset, so the reset comes first.
        has.Reset();
        has.Bind(1, rows.GetValue(0));
        if (has.Step()) continue;
        return rows.ColumnName(0) + " " + rows.GetValue(0).AsText() + " '" + rows.GetValue(1).AsText() + "'";
    }
    return {};
}

std::string UnitRowMismatch(tq::db::Connection& database, std::string_view table, std::string_view what,
                            const std::vector<std::pair<int, std::string>>& units) {
    tq::db::Statement rows(database, "SELECT count(*) FROM [" + std::string(table) + "] WHERE GeneratorKey = ?1");
    const auto named = [&](const std::pair<int, std::string>& unit) {
        return std::string(what) + " unit GeneratorKey " + std::to_string(unit.first) + " '" + unit.second + "'.";
    };
    std::string extra;
    for (const auto& unit : units) {
        rows.Reset();
        rows.Bind(1, tq::db::Value(unit.first));
        const long long n = rows.Step() ? rows.GetInt64(0) : 0;
        // A missing row is returned at once and takes precedence over a repeated one. The first
        // repeat is only remembered in extra and returned after all units proved to have a row.
        if (n == 0) return "Table " + std::string(table) + " has no row for " + named(unit);
        if (n > 1 && extra.empty())
            extra = "Table " + std::string(table) + " has " + std::to_string(n) + " rows for " + named(unit);
    }
    return extra;
}

std::string RowsMatchingNothing(tq::db::Connection& database, std::string_view table, std::string_view column,
                                std::string_view targets, std::string_view what) {
    const std::string t(table), c(column);
    tq::db::Statement rows(database, "SELECT DISTINCT [" + c + "] FROM [" + t + "] WHERE [" + c + "] IS NULL OR [" +
                                         c + "] NOT IN (" + std::string(targets) + ") ORDER BY 1 LIMIT 6");
    std::string keys;
    int count = 0;
    while (rows.Step()) {
        // The query fetches up to six distinct keys but five are listed; a sixth only shows that
        // there are more and becomes ", ...".
        if (++count > 5) {
            keys += ", ...";
            break;
        }
        const tq::db::Value key = rows.GetValue(0);
        keys += (keys.empty() ? "" : ", ") + (key.IsNull() ? std::string("(empty)") : key.AsText());
    }
    if (keys.empty()) return {};
    // Keys 4 and 9 give "BusID 4, 9 of its rows name no bus"; a single key 4 gives "names".
    return c + " " + keys + " of its rows name" + (count == 1 ? "s" : "") + " no " + std::string(what);
}

void CheckWholeColumn(tq::db::Connection& database, std::string_view table, std::string_view column,
                      std::string_view nameColumn) {
    const std::string t(table), c(column);
    // A literal NULL stands in when there is no name column, so the query has three result columns
    // either way and the positions read below hold.
    const std::string name = nameColumn.empty() ? "NULL" : "r.[" + std::string(nameColumn) + "]";
    // The SQL only picks out suspects: values not stored as integers, or integers outside the
    // given bounds. NULL passes both tests and is never selected. ToLong then decides, and a
    // suspect it can convert is skipped.
    tq::db::Statement rows(database, "SELECT " + RowPosition(t) + ", r.[" + c +
                                         "], " + name + " FROM [" + t + "] AS r WHERE typeof(r.[" + c +
                                         "]) NOT IN ('integer', 'null') OR r.[" + c +
                                         "] NOT BETWEEN -2147483647 AND 2147483647 ORDER BY r.rowid");
    while (rows.Step()) {
        const tq::db::Value value = rows.GetValue(1);
        std::int32_t whole = 0;
        const char* why = checked_read::ToLong(value, whole);
        if (!why) continue;
        const std::string record = nameColumn.empty() ? "row " + std::to_string(rows.GetInt64(0))
                                                      : std::string(nameColumn) + " '" + rows.GetText(2) + "'";
        checked_read::Refuse(table, column, record, value.AsText(), why);
    }
}

// Covers the key and type columns that kLoadedThermalUnits and UnitJoinsMatchingNothing compare.
// Bus has no name column listed, so its bad values are reported by row position.
void CheckUnitJoinColumns(tq::db::Connection& database) {
    struct JoinColumn {
        const char* table;
        const char* column;
        const char* nameColumn;
    };
    static constexpr JoinColumn kColumns[] = {
        {"Generator", "GeneratorKey", "GeneratorName"}, {"Generator", "GeneratorType", "GeneratorName"},
        {"Generator", "BusID", "GeneratorName"},        {"Generator", "LoadAreaID", "GeneratorName"},
        {"Generator", "DevStatus", "GeneratorName"},    {"Bus", "BusID", ""},
        {"Bus", "Type", ""},                            {"LoadArea", "LoadAreaID", "LoadAreaName"},
        {"LoadArea", "RegionID", "LoadAreaName"},       {"Region", "RegionID", "RegionName"},
    };
    for (const JoinColumn& join : kColumns) CheckWholeColumn(database, join.table, join.column, join.nameColumn);
}

// Looks in both directions, first for a table row whose key belongs to no thermal unit, then for a
// loaded thermal unit without a row. Only the first finding is returned; empty means neither was
// found.
std::string ThermalRowDetail(tq::db::Connection& database, std::string_view table) {
    std::string detail = DanglingReference(database, table, "GeneratorKey", kThermalKeys, "thermal unit's key");
    if (!detail.empty()) return detail;
    const std::string unit = FirstRecordWithoutRow(database, kLoadedThermalUnits, table, "GeneratorKey");
    if (unit.empty()) return {};
    return "Table " + std::string(table) + " has no row for thermal unit " + unit + ".";
}
