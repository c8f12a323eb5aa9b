// The declarations of the case, system, project and scenario databases: the
// one place where their tables and columns are declared. Every reader, writer,
// editor, exchange and the upgrade take names, types and defaults from here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/schema/CaseSchemaParts.h"
#include "app/schema/SchemaTypes.h"

namespace tq::schema {

// Stamp of the current case layout: a new case carries it in SimulationControl
// rows 9999 ("Version") and 9998 ("Previous Version").
inline constexpr int kCurrentSchemaVersion = 20160501;

// File names of the template databases (SQLite files with the names the
// installation has always used).
inline constexpr const char* kCaseDatabaseName = "TQ Case Template.mdb";
inline constexpr const char* kSystemDatabaseName = "TQ System.mdb";
inline constexpr const char* kProjectDatabaseName = "TQ Project.mdb";

// Every table of a case database in its current layout. Built once; throws
// std::logic_error when two families declare the same table (letter case
// ignored) or a table fails ValidateTable.
const std::vector<TableDef>& CaseTables();
// Seed rows of a new case, in insertion order.
const std::vector<SeedRows>& CaseSeeds();

// The system database "TQ System.mdb" and the project database "TQ Project.mdb".
const std::vector<TableDef>& SystemTables();
const std::vector<SeedRows>& SystemSeeds();
const std::vector<TableDef>& ProjectTables();
const std::vector<SeedRows>& ProjectSeeds();

// Tables of a scenario database that are not change tables: the scenario's
// description (_Info_RevisionHistory, with Organization TEXT(20) and no
// default) and the scenario form of GenStartupCost.
const std::vector<TableDef>& ScenarioTables();
// Name of the change table of a case table in a current scenario database.
std::string ChangeTableName(std::string_view caseTable);

// The declared table of that name (letter case ignored), nullptr when none.
const TableDef* FindTable(const std::vector<TableDef>& tables, std::string_view name);
// The case table of that name, nullptr when none.
const TableDef* FindCaseTable(std::string_view name);

// Throws std::logic_error when a name repeats (letter case ignored) or a table
// is invalid; what names the database (e.g. "case").
void CheckDeclaration(const std::vector<TableDef>& tables, const std::string& what);

}  // namespace tq::schema
