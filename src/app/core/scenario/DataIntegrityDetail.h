// What the files of the data sanity check share: the texts of values in log
// lines, key-list lookups and row walks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/db/Value.h"

namespace tq::app::integrity {

// A value as a log line shows it: Null as nothing, numbers as the data layer
// gives them, text as it is.
std::string Text(const db::Value& value);
// A date value as m/d/yyyy; Null as nothing; a text that is no date as it is.
std::string Date(const db::Value& value);
// A key as a 32-bit list element; false for Null or a value outside int32.
bool AsKey(const db::Value& value, std::int32_t& key);
// True when the sorted list holds the value (an empty list holds nothing).
bool Has(const std::vector<std::int32_t>& sorted, const db::Value& value);
bool Has(const std::vector<std::int32_t>& sorted, std::int64_t value);
// A number; false for Null (which never counts as equal to or out of range).
bool Number(const db::Value& value, double& out);
// A number in single precision, as the case stores it.
bool Single(const db::Value& value, float& out);

// The column names of a query's rows. A lookup by name remembers where the
// name was found, so the columns of a walk over many rows are found once.
struct Columns {
    std::vector<std::string> names;
    mutable std::vector<std::pair<const char*, int>> found;
    int Index(const char* column) const;  // -1 when there is none
};

// The rows of a query, each as its values by column name.
struct Row {
    std::shared_ptr<const Columns> columns;
    std::vector<db::Value> values;
    const db::Value& operator[](const char* column) const;
    bool HasColumn(const char* column) const { return columns->Index(column) >= 0; }
};
std::vector<Row> ReadRows(db::Connection& db, const std::string& sql, const db::Params& params = {});

// The rows of a query grouped by the integer value of one column (rows
// whose value is Null are left out), each group in the query's order: the
// detail rows of every element read at once instead of one query per element.
std::map<std::int64_t, std::vector<Row>> GroupRows(db::Connection& db, const std::string& sql, const char* keyColumn);
// The rows of one key, or an empty list.
const std::vector<Row>& RowsOf(const std::map<std::int64_t, std::vector<Row>>& groups, const db::Value& key);

}  // namespace tq::app::integrity
