// What the files of the data sanity check share: the texts of values in log
// lines, key-list lookups and row walks.
#pragma once

#include <cstdint>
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

// The rows of a query, each as its values by column name.
struct Row {
    std::shared_ptr<const std::vector<std::string>> names;
    std::vector<db::Value> values;
    const db::Value& operator[](const char* column) const;
    bool HasColumn(const char* column) const;
};
std::vector<Row> ReadRows(db::Connection& db, const std::string& sql, const db::Params& params = {});

}  // namespace tq::app::integrity
