#include "engine/dbaccess/ReaderSupport.h"

#include <unordered_set>

#include "common/Log.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/EngineRecordset.h"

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
    std::unordered_set<int> seen;
    for (int key : keys)
        if (!seen.insert(key).second)
            LogWarning(std::string(table) + ": " + std::string(keyColumn) + " " + std::to_string(key) +
                       " repeats; the first row keeps it.");
}

namespace {

// The position in table `t` (from 1, in stored order) of the row aliased r.
std::string RowPosition(const std::string& t) {
    return "(SELECT COUNT(*) FROM [" + t + "] AS p WHERE p.rowid <= r.rowid)";
}

}  // namespace

void RefuseDanglingReference(tq::db::Connection& database, std::string_view table, std::string_view column,
                             std::string_view targets, std::string_view what) {
    const std::string t(table), c(column);
    tq::db::Statement rows(database, "SELECT " + RowPosition(t) + ", r.[" + c +
                                         "] FROM [" + t + "] AS r WHERE r.[" + c + "] IS NULL OR r.[" + c +
                                         "] NOT IN (" + std::string(targets) + ") ORDER BY r.rowid LIMIT 1");
    if (!rows.Step()) return;
    const tq::db::Value value = rows.GetValue(1);
    checked_read::Refuse(table, column, "row " + std::to_string(rows.GetInt64(0)), value.IsNull() ? "" : value.AsText(),
                         "which is no " + std::string(what));
}

void CheckWholeColumn(tq::db::Connection& database, std::string_view table, std::string_view column,
                      std::string_view nameColumn) {
    const std::string t(table), c(column);
    const std::string name = nameColumn.empty() ? "NULL" : "r.[" + std::string(nameColumn) + "]";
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
