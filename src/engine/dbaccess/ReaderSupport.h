// Small steps the readers share: opening a recordset with the
// database's text as an error line, and key tables with a line for each key
// that repeats.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class EngineRecordset;

// Opens `recordset` (with `sql`, or its default query when empty). A database
// error is written as an error line (the driver's text) and gives false.
bool OpenRecordsetReported(EngineRecordset& recordset, std::string_view sql = {});

// Builds the key table of `keys` (BuildKeyIndex: -1 for unused keys). A key
// that repeats keeps its first row; each repeat is logged as a warning naming
// the table, the key column and the key. Keys that lie too far apart for one
// table throw CaseValueError (CheckKeySpan).
void BuildReportedKeyIndex(std::string_view table, std::string_view keyColumn, const std::vector<int>& keys,
                           int& minKey, int& maxKey, std::vector<int>& keyIndex);
