// Post-contingency event tables of the single-hour post-contingency analysis.
#include "app/schema/CaseTablesUnits.h"

namespace tq::schema::units {

// ContingencyID in the circuit, unit and load tables refers to PostContingency.ID, and MonTerrID
// refers to PostContingencyMonTerr.ID. The links rest on the column values alone, as no foreign
// key is declared here.
std::vector<TableDef> PostContingencyTables() {
    std::vector<TableDef> tables;
    tables.push_back(Table("PostContingency", 20030510,
        AutoNumber("ID"),
        Text("Name", 40),
        Text("Description", 100),
        Int("NumCircuits"),
        Int("NumUnits"),
        Int("NumBuses"),
        Double("Frequency"),
        Double("Duration"),
        YesNo("Active"),
        Long("MonTerrID")));
    // back() is the table pushed just before, so an index has to be added before the next
    // push_back.
    tables.back().indexes.push_back(UniqueIndex("post_cont_idx", {"ID", "Name"}));
    tables.push_back(Table("PostContingencyCircuits", 20030510,
        Int("ContingencyID"),
        Long("TQBranchID"),
        Long("FromBus"),
        Long("ToBus"),
        Text("CktID", 2),
        YesNo("Operation").Since(20041015)));
    // A circuit can appear once per contingency. The ends are compared as stored, so 101 to 102
    // and 102 to 101 with the same CktID count as two different rows.
    tables.back().indexes.push_back(UniqueIndex("post_cont_ckt_idx", {"ContingencyID", "FromBus", "ToBus", "CktID"}));
    tables.push_back(Table("PostContingencyUnits", 20030510,
        Int("ContingencyID"),
        Long("TQGenID"),
        Long("Bus"),
        Text("UnitID", 2),
        Int("CapChangeUnit"),
        Single("CapChangeInPer"),
        Single("CapChangeInMW")));
    tables.back().indexes.push_back(UniqueIndex("post_cont_gen_idx", {"ContingencyID", "Bus", "UnitID"}));
    // ToBusID carries its own later stamp; the columns without one take the table's 20030510.
    tables.push_back(Table("PostContingencyLoads", 20030510,
        Int("ContingencyID"),
        Long("BusID"),
        Int("LoadChangeUnit"),
        Single("LoadChangeInPer"),
        Single("LoadChangeInMW"),
        Long("ToBusID").Since(20060428)));
    tables.push_back(Table("PostContingencyMonTerr", 20030510,
        Long("ID"),
        Text("Name", 40),
        YesNo("UsingSQLFilter"),
        Text("SQLFilter")));
    tables.push_back(Table("PostContingencyMonTerrDetails", 20030510,
        Long("MonTerrID"),
        Long("TQBranchID"),
        Long("FromBusID"),
        Long("ToBusID"),
        Text("CKT", 2)));
    return tables;
}

// The ID is written out because this column is a plain Long, not an AutoNumber.
std::vector<SeedRows> PostContingencySeeds() {
    return {{"PostContingencyMonTerr", {"ID", "Name"}, {{"1", "Default"}}}};
}

}  // namespace tq::schema::units
