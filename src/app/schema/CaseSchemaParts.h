// The case database's declaration is assembled from families of tables kept in
// separate files; each family also names the seed rows a new case starts with.
#pragma once

#include <string>
#include <vector>

#include "app/schema/SchemaTypes.h"

namespace tq::schema {

// Rows a template database is created with. Values are texts converted by the
// column's declared type when they are bound; a value equal to kNullValue is NULL.
struct SeedRows {
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};
inline constexpr const char* kNullValue = "\x01NULL";

// Bookkeeping, temporal data, power-flow, PSLF, DC network, revision history,
// bus, area/region, branch, interface/nomogram and contingency tables.
std::vector<TableDef> NetworkCaseTables();
std::vector<SeedRows> NetworkCaseSeeds();

// Post-contingency, transaction/wheeling, ancillary-service and reserve-shape,
// generator, thermal, maintenance, distribution, fuel, emission, monthly
// variable, hydro, pumped-storage, other unit kinds, CRR, ownership/shape/bid
// tables, BidModifier and SimulationControl (with the parameter catalogue rows).
std::vector<TableDef> UnitCaseTables();
std::vector<SeedRows> UnitCaseSeeds();

}  // namespace tq::schema
