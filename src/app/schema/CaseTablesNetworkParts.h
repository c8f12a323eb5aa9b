// The families of tables that make up NetworkCaseTables(), one function per
// source file; only CaseTablesNetwork.cpp calls them.
#pragma once

#include <vector>

#include "app/schema/SchemaTypes.h"

namespace tq::schema {

std::vector<TableDef> BookkeepingTables();   // CaseTablesBookkeeping.cpp
std::vector<TableDef> PowerFlowTables();     // CaseTablesPowerFlow.cpp
std::vector<TableDef> DCNetworkTables();     // CaseTablesPowerFlow.cpp
std::vector<TableDef> BusTables();           // CaseTablesGrid.cpp
std::vector<TableDef> AreaTables();          // CaseTablesGrid.cpp
std::vector<TableDef> BranchTables();        // CaseTablesGrid.cpp
std::vector<TableDef> InterfaceTables();     // CaseTablesGrid.cpp
std::vector<TableDef> ContingencyTables();   // CaseTablesGrid.cpp

}  // namespace tq::schema
