/*
 * Turns a table declaration into the text of SQLite statements; nothing here runs them.
 * CreateTableSql has ValidateTable check the whole declaration first, then joins the ColumnSql
 * text of each column and, where needed, a key clause. ColumnSql and CreateIndexSql do no checking
 * of their own, so a caller using them alone must pass a declaration that ValidateTable accepts.
 * The functions share no state and take everything from the TableDef they are given.
 */
#include "app/schema/SchemaSql.h"

#include "common/TextCase.h"

#include "common/db/Catalog.h"

#include <charconv>
#include <string_view>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

namespace tq::schema {

using db::QuoteIdentifier;

namespace {

[[noreturn]] void Fail(const TableDef& table, const std::string& what) {
    throw std::invalid_argument("Table " + table.name + ": " + what);
}

// The whole string must be consumed, so "1.5x", a leading space or a leading plus sign is refused.
bool IsNumberLiteral(std::string_view s) {
    if (s.empty()) return false;
    double v = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && ptr == end;
}

// A value too large for long long is refused as well, because from_chars then reports an error.
bool IsIntegerLiteral(std::string_view s) {
    if (s.empty()) return false;
    long long v = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && ptr == end;
}

// '...' with every inner quote doubled.
bool IsQuotedLiteral(std::string_view s) {
    if (s.size() < 2 || s.front() != '\'' || s.back() != '\'') return false;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        // An inner quote is good only if another quote follows it before the closing one. In ''''
        // the quotes at 1 and 2 form a pair and the text is accepted; in 'a'' the quote at 2 has
        // only the closing quote after it and the text is refused.
        if (s[i] != '\'') continue;
        if (i + 2 >= s.size() || s[i + 1] != '\'') return false;
        ++i;
    }
    return true;
}

// Letter case is ignored because SQLite column names do not depend on it. An AutoNumber column
// counts as a key even when primaryKey is empty.
bool IsKeyColumn(const TableDef& table, const ColumnDef& column) {
    if (column.type == FieldType::AutoNumber) return true;
    for (const auto& k : table.primaryKey)
        if (ToLowerAscii(k) == ToLowerAscii(column.name)) return true;
    return false;
}

// ColumnSql pastes the default unquoted into the statement, so anything but a plain literal is
// refused here, including expressions such as CURRENT_TIMESTAMP. YesNo takes just the two values
// its CHECK admits, and an AutoNumber column can have no default because its numbers come from the
// database.
void ValidateDefault(const TableDef& table, const ColumnDef& c) {
    const std::string& d = c.defaultValue;
    if (d.empty()) return;
    bool ok = false;
    switch (c.type) {
        case FieldType::Byte:
        case FieldType::Integer:
        case FieldType::Long: ok = IsIntegerLiteral(d); break;
        case FieldType::Single:
        case FieldType::Double:
        case FieldType::Currency: ok = IsNumberLiteral(d); break;
        case FieldType::YesNo: ok = (d == "-1" || d == "0"); break;
        case FieldType::Text:
        case FieldType::Memo:
        case FieldType::DateTime: ok = IsQuotedLiteral(d); break;
        case FieldType::AutoNumber: ok = false; break;
    }
    if (!ok) Fail(table, "column " + c.name + " has a default that is not a literal of its type: " + d);
}

}  // namespace

int TextWidth(const ColumnDef& column) { return column.size == 0 ? 255 : column.size; }

bool IsTextType(FieldType type) {
    return type == FieldType::Text || type == FieldType::Memo || type == FieldType::DateTime;
}

StoredKind StoredKindOf(FieldType type) {
    switch (type) {
        case FieldType::Single:
        case FieldType::Double:
        case FieldType::Currency: return StoredKind::Real;
        case FieldType::Text:
        case FieldType::Memo:
        case FieldType::DateTime: return StoredKind::Text;
        default: return StoredKind::Integer;
    }
}

// Throws at the first problem found. The columns go first because the key and index checks look
// names up in the set that loop fills.
void ValidateTable(const TableDef& table) {
    if (table.name.empty()) throw std::invalid_argument("A table is declared without a name");
    if (table.columns.empty()) Fail(table, "no columns are declared");
    std::unordered_set<std::string> names;
    int autoNumbers = 0;
    for (const auto& c : table.columns) {
        if (c.name.empty()) Fail(table, "a column is declared without a name");
        if (!names.insert(ToLowerAscii(c.name)).second) Fail(table, "column " + c.name + " is declared twice");
        if (c.type == FieldType::AutoNumber) ++autoNumbers;
        if (c.type == FieldType::Text && (TextWidth(c) < 1 || TextWidth(c) > 255))
            Fail(table, "column " + c.name + " has a text width outside 1 to 255");
        ValidateDefault(table, c);
    }
    if (autoNumbers > 1) Fail(table, "more than one AutoNumber column is declared");
    // An AutoNumber column may be left out of primaryKey or be its single entry; any other key
    // beside it would give the table two primary keys.
    if (autoNumbers == 1 && !table.primaryKey.empty()) {
        bool sameKey = table.primaryKey.size() == 1 && table.FindColumn(table.primaryKey[0]) &&
                       table.FindColumn(table.primaryKey[0])->type == FieldType::AutoNumber;
        if (!sameKey) Fail(table, "an AutoNumber column is its own key and cannot stand beside another key");
    }
    std::unordered_set<std::string> keyNames;
    for (const auto& k : table.primaryKey) {
        if (!names.count(ToLowerAscii(k))) Fail(table, "key column " + k + " is not declared");
        if (!keyNames.insert(ToLowerAscii(k)).second) Fail(table, "key column " + k + " is named twice");
    }
    for (const auto& idx : table.indexes) {
        if (idx.name.empty()) Fail(table, "an index is declared without a name");
        if (idx.columns.empty()) Fail(table, "index " + idx.name + " has no columns");
        for (const auto& col : idx.columns)
            if (!names.count(ToLowerAscii(col))) Fail(table, "index " + idx.name + " names undeclared column " + col);
    }
}

std::string SqlColumnType(const TableDef& table, const ColumnDef& column) {
    switch (column.type) {
        case FieldType::Byte:
        case FieldType::Integer:
        case FieldType::Long:
            // SQLite makes a row id alias only of a single key column typed exactly INTEGER. A key
            // of BusID alone therefore gives INT, while each whole-number column of a two-column
            // key can stay INTEGER.
            if (table.primaryKey.size() == 1 && IsKeyColumn(table, column)) return "INT";
            return "INTEGER";
        case FieldType::YesNo:
        case FieldType::AutoNumber: return "INTEGER";
        case FieldType::Single:
        case FieldType::Double:
        case FieldType::Currency: return "REAL";
        case FieldType::Text:
            // SQLite does not enforce the width; TEXT(n) behaves as TEXT and merely reproduces the
            // declared type.
            if (column.storedWidth > 0) return "TEXT(" + std::to_string(column.storedWidth) + ")";
            return "TEXT";
        case FieldType::Memo:
        case FieldType::DateTime: return "TEXT";
    }
    return "TEXT";
}

// The order of clauses is type, collation, NOT NULL, DEFAULT, CHECK. A YesNo column that is not
// required and has no default gets INTEGER DEFAULT 0 and a CHECK for -1 or 0.
std::string ColumnSql(const TableDef& table, const ColumnDef& c) {
    const std::string name = QuoteIdentifier(c.name);
    std::string sql = name + " " + SqlColumnType(table, c);
    // Returns early because the key clause already settles uniqueness and numbering; SQLite
    // accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY column.
    if (c.type == FieldType::AutoNumber) return sql + " PRIMARY KEY AUTOINCREMENT";
    if ((c.type == FieldType::Text || c.type == FieldType::Memo) && !c.exactCompare) sql += " COLLATE NOCASE";
    // Key columns need NOT NULL spelled out, since SQLite otherwise lets NULL into a primary key
    // that is not a row id alias.
    if (c.required || IsKeyColumn(table, c)) sql += " NOT NULL";
    if (!c.defaultValue.empty())
        sql += " DEFAULT " + c.defaultValue;
    else if (c.type == FieldType::YesNo)
        sql += " DEFAULT 0";
    // A CHECK that evaluates to NULL passes, so a column that is not required can still hold NULL.
    // The same goes for the zero-length check below.
    if (c.type == FieldType::YesNo) sql += " CHECK (" + name + " IN (-1, 0))";
    if ((c.type == FieldType::Text || c.type == FieldType::Memo) && !c.allowZeroLength)
        sql += " CHECK (" + name + " <> '')";
    return sql;
}

std::string CreateTableSql(const TableDef& table) {
    ValidateTable(table);
    std::string sql = "CREATE TABLE " + QuoteIdentifier(table.name) + " (";
    bool first = true;
    for (const auto& c : table.columns) {
        if (!first) sql += ", ";
        first = false;
        sql += ColumnSql(table, c);
    }
    // An AutoNumber column already carries PRIMARY KEY in its own definition, and a second key
    // clause at table level would make SQLite reject the statement.
    bool autoKey = !table.primaryKey.empty() && table.FindColumn(table.primaryKey[0]) &&
                   table.FindColumn(table.primaryKey[0])->type == FieldType::AutoNumber;
    if (!table.primaryKey.empty() && !autoKey) {
        sql += ", ";
        if (!table.primaryKeyName.empty()) sql += "CONSTRAINT " + QuoteIdentifier(table.primaryKeyName) + " ";
        sql += "PRIMARY KEY (";
        for (std::size_t i = 0; i < table.primaryKey.size(); ++i) {
            if (i) sql += ", ";
            sql += QuoteIdentifier(table.primaryKey[i]);
        }
        sql += ")";
    }
    sql += ")";
    return sql;
}

// Gives an empty list when no index is declared. The statements name the table, so they must run
// after its CREATE TABLE.
std::vector<std::string> CreateIndexSql(const TableDef& table) {
    std::vector<std::string> out;
    for (const auto& idx : table.indexes) {
        std::string sql = idx.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
        sql += QuoteIdentifier(idx.name) + " ON " + QuoteIdentifier(table.name) + " (";
        for (std::size_t i = 0; i < idx.columns.size(); ++i) {
            if (i) sql += ", ";
            sql += QuoteIdentifier(idx.columns[i]);
        }
        sql += ")";
        out.push_back(std::move(sql));
    }
    return out;
}

}  // namespace tq::schema
