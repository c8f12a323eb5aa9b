// The simulation parameter table and the catalogue rows a new case starts with.
#include "app/schema/CaseTablesUnits.h"
#include "app/schema/ParameterCatalogue.h"

namespace tq::schema::units {

std::vector<TableDef> SimulationControlTables() {
    // No key and no index: writers look a row up before they add one.
    return {Table("SimulationControl", 0,
        Long("ParameterID"),
        Text("Name"),
        Text("Value"),
        Text("Comments"))};
}

std::vector<SeedRows> SimulationControlSeeds() {
    SeedRows seeds{"SimulationControl", {"ParameterID", "Name", "Value", "Comments"}, {}};
    for (const auto& p : ParameterCatalogue())
        seeds.rows.push_back({std::to_string(p.id), p.name, p.value, p.comments.empty() ? kNullValue : p.comments});
    return {seeds};
}

}  // namespace tq::schema::units
