// Fuel, fuel price, fuel switching, emission type, emission rate, emission
// group and allowance tables.
#include "app/schema/CaseTablesUnits.h"

namespace tq::schema::units {

// Since marks a column that came later than its table; a column without it belongs to the table
// from the start. EmissionType alone declares a key here, so the other tables accept repeated
// rows.
std::vector<TableDef> FuelEmissionTables() {
    std::vector<TableDef> tables;
    tables.push_back(Table("Fuel", 0,
        AutoNumber("FuelID"),
        Text("FuelName"),
        Long("FuelGroupID").Since(20060428)));
    tables.push_back(Table("FuelGroup", 20060428,
        Long("FuelGroupID"),
        Text("FuelGroupName", 50),
        Single("MCVariation"),
        Single("MCPercentile"),
        Int("MCDistribution")));
    // Series builds V1 to V12, one value per month, so a fuel needs one row per year. The seed
    // rows spell out the same twelve names.
    tables.push_back(Table("FuelCostSchedule", 0,
        Int("Year"),
        Long("FuelID"),
        Series({"V"}, 1, 12, FieldType::Single)));
    // Each row is one month of daily values. The columns always run to Day31, so a row for April
    // has a Day31 that matches no date.
    tables.push_back(Table("FuelCostDaily", 20030510,
        Int("Year"),
        Int("Month"),
        Long("FuelID"),
        Series({"Day"}, 1, 31, FieldType::Single)));
    tables.push_back(Table("GenMultiFuel", 20030510,
        Long("GenMultiFuelID"),
        Long("GeneratorKey"),
        Long("FuelID"),
        Text("FuelName", 20),
        Int("FromHour"),
        Date("FromDate"),
        Long("ToHour"),
        Date("ToDate")));
    // Both fuels have a share for the minimum block and for blocks 2 to 7, which makes seven
    // shares per fuel and fourteen beside the key.
    tables.push_back(Table("FuelAssignment", 20041109,
        Long("GeneratorKey"),
        Single("PctPrim_MinCap"),
        Series({"PctPrim_IncCap"}, 2, 7, FieldType::Single),
        Single("PctSecd_MinCap"),
        Series({"PctSecd_IncCap"}, 2, 7, FieldType::Single)));
    tables.push_back(Table("FuelSwitch", 20041109,
        Long("GeneratorKey"),
        Long("SecondaryFuel"),
        YesNo("FSWEnabled"),
        Single("CAP_Multiplier"),
        Single("HR_Multiplier"),
        Single("FSW_TOL")));
    tables.push_back(Keyed(Table("EmissionType", 20080601,
        Int("ID"),
        Text("Name", 50).NotNull(),
        YesNo("Monitor").Def("-1"),
        Long("Type").Since(20111201)), {"ID"}));
    // Year defaults to 0, which is no calendar year, so a filter on a real year does not find rows
    // that leave it out.
    tables.push_back(Table("EmissionFuel", 20111201,
        Long("FuelID"),
        Long("EmissionID"),
        Long("Year").Def("0"),
        Single("EmissionRate").Def("0.0")));
    // The first block is written out because its capacity column is MinCap and has no number. The
    // series adds the pairs for blocks 2 to 7, and WithDefault gives all twelve of those columns
    // 0.0.
    tables.push_back(Table("EmissionRateForSingleUnit", 20111201,
        Long("GeneratorKey"),
        Long("EmissionID"),
        Long("FuelID"),
        Long("Year").Def("0"),
        Long("NumBlock").Def("1"),
        Single("MinCap").Def("0.0"),
        Single("IncEmissionRate1").Def("0.0"),
        WithDefault(Series({"IncCap", "IncEmissionRate"}, 2, 7, FieldType::Single), "0.0"),
        Single("CostAdder").Def("0.0")));
    tables.push_back(Table("EmissionRate", 20031205,
        Long("GeneratorKey"),
        Int("Year").Since(20041109),
        Int("FuelID").Since(20041109),
        Int("EmissionType").Since(20080601),
        Single("EmissionRate").Since(20080601),
        Int("EmissionUnit").Since(20080601),
        Single("CostAdder").Since(20041015)));
    tables.push_back(Table("EmissionGroupDef", 20031205,
        Long("EmGroupID"),
        Long("EmissionID").Since(20160501),
        Text("EmGroupName")));
    // Members are stored one unit per row, so a group of three units takes three rows with the
    // same EmGroupID. A member with no percentage counts as 1.0, not as null.
    tables.push_back(Table("EmissionGroup", 20031205,
        Long("EmGroupID"),
        Long("EmissionID").Since(20160501),
        Long("GeneratorKey"),
        Single("Percentage").Def("1.0").NotNull().Since(20160501)));
    // Names such as Allowance(Ton) and Tolerance(%) contain characters that plain SQL identifiers
    // cannot hold, so statements must quote or bracket them.
    tables.push_back(Table("EmissionAllowance", 20031205,
        Long("EmGroupID"),
        Long("EmGroupType"),
        Long("EmType"),
        YesNo("Enforced"),
        Single("Allowance(Ton)"),
        Date("StartDate"),
        Date("EndDate"),
        Single("Tolerance(%)"),
        Single("CreditCost")));
    return tables;
}

// Rows that refer to each other: the schedule row uses FuelID 1, which is DummyFuel, and DummyFuel
// uses FuelGroupID 0, which is FuelGroup0. Change such a number in both places.
std::vector<SeedRows> FuelEmissionSeeds() {
    std::vector<std::string> scheduleColumns = {"Year", "FuelID"};
    std::vector<std::string> dummySchedule = {"0", "1"};
    // Names and values grow in step, so that each value stays under its column. After the loop
    // both lists have 14 entries: Year and FuelID with 0 and 1, then V1 to V12 with twelve zeros.
    for (int month = 1; month <= 12; ++month) {
        scheduleColumns.push_back("V" + std::to_string(month));
        dummySchedule.push_back("0");
    }
    return {
        // The default secondary fuel of every thermal unit and of the thermal import.
        {"Fuel", {"FuelID", "FuelName", "FuelGroupID"}, {{"1", "DummyFuel", "0"}}},
        {"FuelCostSchedule", scheduleColumns, {dummySchedule}},
        {"FuelGroup",
         {"FuelGroupID", "FuelGroupName", "MCVariation", "MCPercentile", "MCDistribution"},
         {{"0", "FuelGroup0", "0", "50", "0"}}},
        {"EmissionType",
         {"ID", "Name", "Monitor", "Type"},
         {{"0", "SO2", "-1", "0"}, {"1", "NOx", "-1", "0"}, {"2", "CO2", "-1", "0"}}},
    };
}

}  // namespace tq::schema::units
