// SQLite statements made from a table declaration. Every identifier comes from
// the declaration and is quoted; defaults are the declaration's literals,
// checked by ValidateTable before they are used.
//
// Access types map as: Byte/Integer/Long -> INTEGER; Single/Double/Currency ->
// REAL; Text/Memo -> TEXT COLLATE NOCASE (TEXT alone for exact comparison);
// AutoNumber -> INTEGER PRIMARY KEY AUTOINCREMENT; YesNo -> INTEGER holding -1
// or 0 (default 0 when none is declared); DateTime -> TEXT
// 'YYYY-MM-DD HH:MM:SS'. A whole-number column that is by itself the primary
// key is declared INT so that it is not an alias of the row id: a missing key
// is then an error, as in Jet, and never a number made up by the database.
#pragma once

#include <string>
#include <vector>

#include "app/schema/SchemaTypes.h"

namespace tq::schema {

// Throws std::invalid_argument naming the table and column when the
// declaration cannot be turned into a table: empty or repeated names (letter
// case ignored), more than one AutoNumber column, an AutoNumber column beside
// another primary key, key or index columns that are not declared, or a
// default that is not a literal of the column's type.
void ValidateTable(const TableDef& table);

// The SQLite type a column is declared with ("INTEGER", "INT", "REAL", "TEXT").
std::string SqlColumnType(const TableDef& table, const ColumnDef& column);

// One column's definition, as it stands in CREATE TABLE; without the
// AutoNumber key clause it is also what ALTER TABLE ... ADD COLUMN takes.
std::string ColumnSql(const TableDef& table, const ColumnDef& column);

// The table's CREATE TABLE statement (validates first).
std::string CreateTableSql(const TableDef& table);

// One CREATE [UNIQUE] INDEX statement per declared index.
std::vector<std::string> CreateIndexSql(const TableDef& table);

// How a column's values are stored.
enum class StoredKind { Integer, Real, Text };
StoredKind StoredKindOf(FieldType type);
bool IsTextType(FieldType type);
// Width of a Text column in characters (a declared 0 means 255).
int TextWidth(const ColumnDef& column);

}  // namespace tq::schema
