#include "engine/dbaccess/ReaderSupport.h"

#include <unordered_set>

#include "common/Log.h"
#include "common/db/DbError.h"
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
