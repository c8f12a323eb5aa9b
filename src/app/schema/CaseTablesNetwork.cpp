/*
 * Assembles the network part of the case schema as plain data: each family function returns its
 * table definitions, and NetworkCaseTables() joins them in a fixed sequence without touching a
 * database. NetworkCaseSeeds() separately returns the starting rows, which refer to tables and
 * columns by name alone, so a rename in a family has to be repeated here.
 */
#include "app/schema/CaseSchemaParts.h"
#include "app/schema/CaseTablesNetworkParts.h"

namespace tq::schema {

namespace {

void Append(std::vector<TableDef>& to, std::vector<TableDef> from) {
    for (auto& t : from) to.push_back(std::move(t));
}

}  // namespace

std::vector<TableDef> NetworkCaseTables() {
    std::vector<TableDef> tables;
    Append(tables, BookkeepingTables());
    Append(tables, PowerFlowTables());
    Append(tables, DCNetworkTables());
    Append(tables, BusTables());
    Append(tables, AreaTables());
    Append(tables, BranchTables());
    Append(tables, InterfaceTables());
    Append(tables, ContingencyTables());
    return tables;
}

std::vector<SeedRows> NetworkCaseSeeds() {
    std::vector<SeedRows> seeds;
    seeds.push_back({"MSysInfo", {"ID", "Name", "Value", "Description"},
                     {{"1", "ShareExclusive", "0", "Control connection accessibility"}}});
    // Header entries of an imported power-flow file; Value and Comments stay
    // empty until a file is imported.
    SeedRows genInfo{"NT_GenInfo", {"ID", "Name"}, {}};
    const char* names[] = {"CaseType", "SECONDRECORD", "THIRDRECORD", "title", "comments", "tap", "phas",
                           "area",     "svd",          "dctap",       "gcd",   "jump",     "toler", "sbase"};
    // The bound must match the number of names, since a larger one would read past the array. IDs
    // start at 0, so CaseType gets 0 and sbase gets 13.
    for (int i = 0; i < 14; ++i) genInfo.rows.push_back({std::to_string(i), names[i]});
    seeds.push_back(std::move(genInfo));
    seeds.push_back({"PricingZone", {"PricingZoneID", "PricingZoneName"}, {{"1", "Entire System"}}});
    return seeds;
}

}  // namespace tq::schema
