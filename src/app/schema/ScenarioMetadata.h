// What the scenario tools know of each compared case table: the fixed order
// of the compared tables, the columns renumbered when a record moves to
// another case, and the column-compare metadata (ColumnCompare, ColumnDef)
// shipped in the system database.
//
// The metadata is declared here once per table: its identity (the natural key
// as the staging view shows it, references by name), the name columns its
// staging view adds, and the references that travel by name. The rows of
// ColumnCompare and ColumnDef are derived from that: value columns are every
// other view column except the reference IDs, the table's renumbered ID
// column and PKey, numbered 1..m in view order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/schema/CaseSchemaParts.h"

namespace tq::db {
class Connection;
}  // namespace tq::db

namespace tq::schema {

// A column holding the ID of a record of another table; it travels between
// cases as that record's name.
struct ScenarioReference {
    std::string column;       // the column of the table
    std::string table;        // the referenced table (AdheredTable)
    std::string idColumn;     // AdheredID
    std::string nameColumn;   // AdheredName
    std::string viewColumn;   // the staging view's name column (empty: nameColumn)
    const std::string& ViewColumn() const { return viewColumn.empty() ? nameColumn : viewColumn; }
};

struct ScenarioTableDecl {
    std::string table;
    std::vector<std::string> identity;  // view columns, in order
    std::vector<std::string> first;     // name columns the view puts before the table's columns
    std::vector<std::string> after;     // name columns after them
    std::vector<std::string> chosen;    // when not empty: the view's columns, in order (no table columns else)
    std::vector<ScenarioReference> references;
    std::vector<std::string> key;       // columns addressing a record; empty: derived
};

// The compared tables in their fixed order (103).
const std::vector<std::string>& ScenarioTableOrder();
// The declaration of each compared table, in that order.
const std::vector<ScenarioTableDecl>& ScenarioTableDecls();
const ScenarioTableDecl* FindScenarioTableDecl(std::string_view table);
// The renumbered ID column of a table, empty when its rows keep their IDs.
// Names compare exactly.
std::string ScenarioIdColumn(std::string_view table);
// The staging view's columns, in order, from the declaration and the case schema.
std::vector<std::string> ScenarioViewColumns(const ScenarioTableDecl& decl);
// The value columns of a table, in position order.
std::vector<std::string> ScenarioValueColumns(const ScenarioTableDecl& decl);
// The key columns (declared, or derived: the renumbered ID column when the
// table has one, else the identity mapped to table columns).
std::vector<std::string> ScenarioKeyColumns(const ScenarioTableDecl& decl);

// Seed rows of the system tables ColumnCompare and ColumnDef.
std::vector<SeedRows> ScenarioMetadataSeeds();
// Writes the declared ColumnCompare and ColumnDef rows into a system database
// whose tables lack them (creating a missing table); a table that has rows is
// left alone. True when something was written.
bool EnsureScenarioMetadata(db::Connection& systemDb);

}  // namespace tq::schema
