/*
 * Answers questions about the schema of an SQLite database and quotes names for use in SQL text.
 * Each query prepares its own Statement with the names bound as parameters, and nothing is kept
 * between calls, so an answer reflects the schema at that moment. Functions that look inside a
 * table pass through RequireTable first, which turns an unknown table into an error instead of an
 * empty answer.
 */
#include "common/db/Catalog.h"

#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"

#include <sqlite3.h>

namespace tq::db {

namespace {

// sqlite_schema's name column compares with BINARY collation: exact.
bool SchemaObjectExists(const Connection& connection, std::string_view type,
                        std::string_view name) {
    // In LIKE a bare underscore matches any character, so it is escaped; otherwise a table named
    // "sqlite1data" would be hidden too. Names starting with "sqlite_" are SQLite's own and count
    // as absent.
    Statement st(connection,
                 "SELECT 1 FROM sqlite_schema WHERE type = ?1 AND name = ?2 "
                 "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    st.BindText(1, type);
    st.BindText(2, name);
    return st.Step();
}

std::vector<std::string> ListSchemaObjects(const Connection& connection, std::string_view type) {
    Statement st(connection,
                 "SELECT name FROM sqlite_schema WHERE type = ?1 "
                 "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name COLLATE BINARY");
    st.BindText(1, type);
    std::vector<std::string> names;
    while (st.Step()) names.push_back(st.GetText(0));
    return names;
}

void RequireTable(const Connection& connection, std::string_view table) {
    if (!TableExists(connection, table))
        throw DbError(DbErrorKind::TableMissing, "no such table: " + std::string(table),
                      connection.Path());
}

}  // namespace

bool TableExists(const Connection& connection, std::string_view name) {
    return SchemaObjectExists(connection, "table", name);
}

bool ViewExists(const Connection& connection, std::string_view name) {
    return SchemaObjectExists(connection, "view", name);
}

// The column comes before the table; both are string views, so swapped arguments would still
// compile. The column name must match exactly, including case.
bool ColumnExists(const Connection& connection, std::string_view column, std::string_view table) {
    RequireTable(connection, table);
    Statement st(connection, "SELECT name FROM pragma_table_info(?1)");
    st.BindText(1, table);
    while (st.Step())
        if (st.GetText(0) == column) return true;
    return false;
}

std::vector<std::string> ListTables(const Connection& connection) {
    return ListSchemaObjects(connection, "table");
}

std::vector<std::string> ListViews(const Connection& connection) {
    return ListSchemaObjects(connection, "view");
}

std::vector<ColumnInfo> ListColumns(const Connection& connection, std::string_view table) {
    RequireTable(connection, table);
    // The column notnull is quoted because NOTNULL is an SQL keyword in SQLite.
    Statement st(connection,
                 "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1) "
                 "ORDER BY cid");
    st.BindText(1, table);
    std::vector<ColumnInfo> columns;
    // The C function below needs a terminated string, which a string_view does not promise.
    const std::string tableName(table);
    while (st.Step()) {
        ColumnInfo info;
        info.name = st.GetText(0);
        info.declaredType = st.GetText(1);
        info.notNull = st.GetInt64(2) != 0;
        // The default is SQL text, so DEFAULT 'x' keeps its quotes; a null here means that no
        // default was declared.
        info.hasDefault = !st.IsNull(3);
        info.defaultSql = st.GetText(3);
        // Counts from 1 in key order; 0 marks a column outside the primary key.
        info.primaryKeyPosition = st.GetInt(4);
        const char* collation = nullptr;
        int autoIncrement = 0;
        const int rc = sqlite3_table_column_metadata(connection.Handle(), "main",
                                                     tableName.c_str(), info.name.c_str(),
                                                     nullptr, &collation, nullptr, nullptr,
                                                     &autoIncrement);
        connection.Check(rc, "column metadata of " + tableName + "." + info.name);
        info.collation = collation ? collation : "BINARY";
        info.autoIncrement = autoIncrement != 0;
        columns.push_back(std::move(info));
    }
    return columns;
}

// Follows the order of the key, not of the columns: PRIMARY KEY (b, a) gives b, then a. Empty when
// the table declares no key.
std::vector<std::string> PrimaryKeyColumns(const Connection& connection, std::string_view table) {
    RequireTable(connection, table);
    Statement st(connection,
                 "SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk");
    st.BindText(1, table);
    std::vector<std::string> names;
    while (st.Step()) names.push_back(st.GetText(0));
    return names;
}

// Includes the indexes SQLite makes itself for UNIQUE and PRIMARY KEY constraints, as their names
// are not filtered here.
std::vector<std::string> ListIndexes(const Connection& connection, std::string_view table) {
    RequireTable(connection, table);
    Statement st(connection, "SELECT name FROM pragma_index_list(?1) ORDER BY name COLLATE BINARY");
    st.BindText(1, table);
    std::vector<std::string> names;
    while (st.Step()) names.push_back(st.GetText(0));
    return names;
}

// For names that must stand in the SQL text, where a parameter cannot be bound. Inner quotes are
// doubled: a"b becomes "a""b".
std::string QuoteIdentifier(std::string_view name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace tq::db
