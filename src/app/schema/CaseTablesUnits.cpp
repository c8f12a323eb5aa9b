/*
 * Joins the unit, market and parameter table families into one list, and their seed rows into
 * another. A family declared in the header takes effect only once it is appended here, and its
 * tables and seeds are separate calls: the transaction and market families supply tables but no
 * seeds.
 */
#include "app/schema/CaseSchemaParts.h"
#include "app/schema/CaseTablesUnits.h"

namespace tq::schema {

namespace {

// A template so that it serves both TableDef and SeedRows lists; `part` is a by-value copy, so its
// items can be moved out.
template <class T>
void AppendAll(std::vector<T>& out, std::vector<T> part) {
    for (auto& item : part) out.push_back(std::move(item));
}

}  // namespace

std::vector<TableDef> UnitCaseTables() {
    std::vector<TableDef> tables;
    AppendAll(tables, units::PostContingencyTables());
    AppendAll(tables, units::TransactionTables());
    AppendAll(tables, units::ReserveShapeTables());
    AppendAll(tables, units::GeneratorTables());
    AppendAll(tables, units::FuelEmissionTables());
    AppendAll(tables, units::HydroStorageTables());
    AppendAll(tables, units::MarketTables());
    AppendAll(tables, units::SimulationControlTables());
    return tables;
}

std::vector<SeedRows> UnitCaseSeeds() {
    std::vector<SeedRows> seeds;
    AppendAll(seeds, units::PostContingencySeeds());
    AppendAll(seeds, units::ReserveShapeSeeds());
    AppendAll(seeds, units::GeneratorSeeds());
    AppendAll(seeds, units::FuelEmissionSeeds());
    AppendAll(seeds, units::HydroStorageSeeds());
    AppendAll(seeds, units::SimulationControlSeeds());
    return seeds;
}

}  // namespace tq::schema
