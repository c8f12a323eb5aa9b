// Creation of the template databases: a new case, system or project database
// in the current layout, with its seed rows.
#pragma once

#include <string>
#include <vector>

#include "app/schema/CaseSchemaParts.h"
#include "app/schema/SchemaTypes.h"

namespace tq::db {
class Connection;
class Value;
}  // namespace tq::db

namespace tq::schema {

// Writes <folder>/"TQ Case Template.mdb" and <folder>/Shape_None.dat. The
// folder is created when missing. An existing case database is never
// replaced: that is an error naming the file. On any failure nothing new is
// left behind. Throws std::runtime_error (db::DbError for database errors).
void CreateCaseDatabase(const std::string& folder);
// Writes a new system ("TQ System.mdb") or project ("TQ Project.mdb")
// database at file; the same rules as above.
void CreateSystemDatabase(const std::string& file);
void CreateProjectDatabase(const std::string& file);

// Creates every declared table (and index) on an open connection and inserts
// the seed rows, all in one transaction.
void CreateTables(db::Connection& connection, const std::vector<TableDef>& tables,
                  const std::vector<SeedRows>& seeds);
// Inserts one set of seed rows with bound parameters.
void InsertSeedRows(db::Connection& connection, const std::vector<TableDef>& tables, const SeedRows& seeds);

// A seed text converted by the column's type: whole numbers (range-checked
// for Byte, Integer and Long), reals in C-locale form, Yes/No as -1/0 (from
// "-1", "0", "True", "False", "Yes", "No"), dates as 'YYYY-MM-DD HH:MM:SS'
// (from that form or 'YYYY-MM-DD'), text as given (no wider than declared);
// kNullValue gives Null. Throws std::invalid_argument naming table and column.
db::Value SeedValue(const TableDef& table, const ColumnDef& column, const std::string& text);

}  // namespace tq::schema
