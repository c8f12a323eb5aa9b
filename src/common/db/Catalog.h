// Catalog probes: our stand-in for the ADOX catalog. Names compare exactly,
// letter case included, as the schema upgrade expects; only real tables count
// (views and SQLite's own sqlite_* tables do not).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tq::db {

class Connection;

// True when the database holds a table (not a view) named exactly name.
bool TableExists(const Connection& connection, std::string_view name);
// True when the table named exactly table has a column named exactly column.
// A missing table throws DbError of kind TableMissing.
bool ColumnExists(const Connection& connection, std::string_view column, std::string_view table);
// True when the database holds a view named exactly name.
bool ViewExists(const Connection& connection, std::string_view name);

struct ColumnInfo {
    std::string name;
    std::string declaredType;  // as written in CREATE TABLE ("INTEGER", "TEXT", ...)
    bool hasDefault = false;
    std::string defaultSql;    // the DEFAULT expression as written ("0", "'N/A'")
    bool notNull = false;
    int primaryKeyPosition = 0;  // 1-based position in the primary key, 0 when not part
    std::string collation;     // "BINARY", "NOCASE", ...
    bool autoIncrement = false;
};

// Tables in name order (exact names; sqlite_* tables left out).
std::vector<std::string> ListTables(const Connection& connection);
// Views in name order.
std::vector<std::string> ListViews(const Connection& connection);
// The table's columns in their order. A missing table throws TableMissing.
std::vector<ColumnInfo> ListColumns(const Connection& connection, std::string_view table);
// The primary-key columns in key order (empty when the table has none).
std::vector<std::string> PrimaryKeyColumns(const Connection& connection, std::string_view table);
// Names of the indexes on the table, in name order (automatic ones included).
std::vector<std::string> ListIndexes(const Connection& connection, std::string_view table);

// An identifier quoted for SQL text: "Name" with inner quotes doubled. Only
// for names that come from the schema declaration or the catalog.
std::string QuoteIdentifier(std::string_view name);

}  // namespace tq::db
