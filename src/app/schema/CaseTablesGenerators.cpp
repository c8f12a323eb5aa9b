// Generator, thermal curve and bid, thermal operating, maintenance and
// generation distribution tables.
#include "app/schema/CaseTablesUnits.h"

namespace tq::schema::units {

// Most of these tables carry the unit number as GeneratorKey, but BidHourlyCurve and
// GenTransitionRate call it GenKey, and some identify the unit by name only. A join or a cleanup
// after deleting a unit has to cover all three forms.
std::vector<TableDef> GeneratorTables() {
    std::vector<TableDef> tables;
    // Every unit table refers to a unit by its key, so the key is unique.
    tables.push_back(Keyed(Table("Generator", 0,
        Long("GeneratorKey"),
        Text("GeneratorName"),
        Long("BusID"),
        Text("GeneratorID"),
        Long("DevStatus").Def("0").Since(20160501),
        Text("State", 50).Def("'NA'").Since(20160501),
        Int("GeneratorType"),
        Date("CommissionDate"),
        Date("RetirementDate"),
        YesNo("ServiceStatus"),
        Single("InitialDispatch"),
        Long("FuelID"),
        Single("MinimumDownTime"),
        Single("MinimumUpTime"),
        Single("StartupCost"),
        YesNo("MustRun"),
        Single("FOR"),
        Int("OutageDuration"),
        Long("LoadAreaID"),
        Single("PSSEMaxCap"),
        Single("PSSEMinCap"),
        YesNo("SaveToBinary").Def("-1").Since(20070514),
        Text("LongID").Def("'N/A'").Since(20041015),
        Text("LongName").Def("'N/A'").Since(20041015),
        Text("SubType", 30).Def("'N/A'").Since(20050415),
        Text("FuelType").Def("'NA'").Since(20160501),
        Text("TurbineType").Def("'NA'").Since(20160501),
        Text("Technology").Def("'NA'").Since(20160501),
        YesNo("Cogen").Def("0").Since(20160501),
        Text("City", 30).Def("'NA'").Since(20160501),
        Text("County", 30).Def("'NA'").Since(20160501),
        Text("Zipcode", 20).Def("'NA'").Since(20160501)), {"GeneratorKey"}));
    // Generator.DevStatus holds an ID from this table. Both arrived with the same stamp, and the
    // rows come from GeneratorSeeds.
    tables.push_back(Table("GenDevStatus", 20160501,
        Long("ID"),
        Text("DevDefinition")));
    // The key is the only column, so the presence of a row is the whole information: a unit is
    // either listed or not.
    tables.push_back(Table("GenGT", 20111201,
        Long("GeneratorKey")));
    // The curve has a minimum block, MinCap, and up to six further blocks numbered 2 to 7, which
    // is why both series start at 2. NumBlock tells how many are in use.
    tables.push_back(Table("IOCurve", 0,
        Long("GeneratorKey"),
        Int("NumBlock"),
        Long("IOCurveTemplateID"),
        Single("MinCap"),
        Single("MinInput").Since(20050415),
        Series({"IncCap"}, 2, 7, FieldType::Single),
        Series({"IncHR"}, 2, 7, FieldType::Single),
        Single("SummerCapMultiplier"),
        Int("CommitmentType"),
        Single("Estimated CF"),
        YesNo("UseBid"),
        Int("STCAP"),
        Int("RampRate"),
        Single("RampDownRate").Def("5000").NotNull().Since(20090529),
        YesNo("QuickStart").Def("0").Since(20090529),
        Int("SpinMW"),
        Long("ReserveTypeProvided").Def("3").Since(20160501)));
    // The block columns repeat those of IOCurve, and IOCurveTemplateID links the two tables. A
    // change to the number of blocks has to be made in both, and in the thermal import as well.
    tables.push_back(Table("IOTemplate", 0,
        Long("IOCurveTemplateID"),
        Int("NumBlock"),
        Single("MinCap"),
        Single("MinInput").Def("0").Since(20050415),
        Series({"IncCap"}, 2, 7, FieldType::Single),
        Series({"IncHR"}, 2, 7, FieldType::Single)));
    // Bid2 to Bid7 line up by number with IncCap2 to IncCap7 of IOCurve, while MinInputBid stands
    // for the minimum block.
    tables.push_back(Table("BidCurve", 0,
        Long("GeneratorKey"),
        Single("MinInputBid").Since(20050415),
        Series({"Bid"}, 2, 7, FieldType::Single),
        Single("MUTBid"),
        Single("MDTBid"),
        Single("StartupCostBid")));
    tables.push_back(Table("BidHourlyCurve", 20080601,
        Long("GenKey"),
        Text("Curve", 50)));
    // Series takes its stamp as a last argument, since it yields many columns at once: the two
    // prefixes over 2 to 7 give twelve columns, all stamped 20041109.
    tables.push_back(Table("zzzThermalIOImport", 0,
        // The import writes every value as text; the copy into the unit tables
        // converts them.
        Text("GeneratorKey"),
        Text("GeneratorName"),
        Text("IOCurveTemplateID"),
        Text("NumBlock"),
        Text("MaxCap"),
        Text("MinCap"),
        Single("MinInput").Since(20050415),
        Series({"IncCap", "IncHR"}, 2, 7, FieldType::Text),
        Text("FuelName"),
        Text("SummerCapMultiplier"),
        Text("CommitmentType"),
        Text("Estimated CF"),
        Text("UseBid"),
        Text("STCAP"),
        Text("RampRate"),
        Text("SpinMW"),
        Text("SecondaryFuelName", 20).Since(20041109),
        YesNo("FSWEnabled").Since(20041109),
        Single("CAP_Multiplier").Since(20041109),
        Single("HR_Multiplier").Since(20041109),
        Single("FSW_TOL").Since(20041109),
        Single("PctPrim_MinCAP").Since(20041109),
        Single("PctSecd_MinCAP").Since(20041109),
        Series({"PctPrim_IncCAP", "PctSecd_IncCAP"}, 2, 7, FieldType::Single, 20041109),
        Single("RampDownRate").Def("5000").NotNull().Since(20090529),
        YesNo("QuickStart").Def("0").Since(20090529),
        Int("ReserveTypeProvided").Def("1").NotNull().Since(20160501)));
    tables.push_back(Table("GenStartupCost", 20100608,
        Long("GeneratorKey"),
        Single("StartupCostFixed").Def("0.0"),
        Single("ColdStartCost").Def("0.0"),
        Single("StartupFuelID").Def("0.0"),
        Single("Alpha").Def("1.0"),
        Single("StartupTime").Def("1.0").Since(20111201)));
    // One row holds one value, and DataType tells which quantity it is. The unit is found by
    // GeneratorName, so renaming a unit has to update these rows too.
    tables.push_back(Table("ThermalOperationConstraint", 20090529,
        Text("GeneratorName"),
        Long("DataType"),
        Text("TimePeriod"),
        Single("Value")));
    tables.push_back(Table("ThermalInitCommitStatus", 20141001,
        Long("GeneratorKey"),
        Long("InitialCommitStatus").Def("200"),
        Long("InitialAccumulateCommitHours").Def("1")));
    // The key keeps PlantID unique, so that a row of ThermalPlantAssignment points to one plant
    // only.
    tables.push_back(Keyed(Table("ThermalPlant", 20080601,
        Int("PlantID"),
        Text("PlantName", 50).NotNull()), {"PlantID"}));
    tables.push_back(Table("ThermalPlantAssignment", 20080601,
        Long("PlantID"),
        Long("GeneratorKey"),
        Int("StandAlone")));
    tables.push_back(Table("RampingRatePenalty", 20111201,
        Long("GeneratorKey"),
        Text("Type"),
        Single("Value").Def("0.0")));
    // Each row is one line of a matrix: BlockKey picks the line and B1 to B7 are its entries, so a
    // unit with seven blocks takes seven rows.
    tables.push_back(Table("GenTransitionRate", 20090529,
        Long("GenKey"),
        Int("BlockKey"),
        Series({"B"}, 1, 7, FieldType::Double)));
    // Two prefixes over 1 to 5 give ten columns. Unit and area are stored by name, without a
    // number to fall back on.
    tables.push_back(Table("GenCapacityDeration", 20090529,
        Text("UnitName"),
        Text("AreaName"),
        Series({"L", "M"}, 1, 5, FieldType::Double)));
    // The hour defaults make a row that gives only dates cover whole days: from hour 1 of
    // MaintStart to hour 24 of MaintEnd. Neither hour may be null, so readers need no case for a
    // missing one.
    tables.push_back(Table("GenMaint", 20030510,
        Long("ID"),
        Long("SubID"),
        Long("GeneratorKey"),
        Date("WindowStart"),
        Date("WindowEnd"),
        Int("Duration"),
        Date("MaintStart"),
        Date("MaintEnd"),
        Single("DeratedCap"),
        Text("ScheduleOption", 10),
        Int("MaintStartHour").Def("1").NotNull().Since(20090529),
        Int("MaintEndHour").Def("24").NotNull().Since(20090529)));
    // GeneratorKey came after GeneratorName. A row that gives only the name holds -1 there, so a
    // join on the key must expect rows that match no unit.
    tables.push_back(Table("GenerationDistribution", 20090529,
        Text("GeneratorName"),
        Text("Type"),
        Text("Name"),
        Single("Percentage"),
        Text("GeneratorID", 10).Since(20160501),
        AutoNumber("PKey").Since(20160501),
        Long("GeneratorKey").Def("-1").NotNull().Since(20160501)));
    // The columns need no Since, because the whole table has the stamp at which
    // GenerationDistribution gained its PKey and GeneratorKey.
    tables.push_back(Table("GenerationReserveDistribution", 20160501,
        Text("GeneratorName"),
        Text("Type"),
        Text("Name"),
        Single("Percentage"),
        YesNo("IfExempt").Def("0"),
        AutoNumber("PKey"),
        Long("GeneratorKey").Def("-1").NotNull(),
        Long("ID").Def("-1").NotNull()));
    return tables;
}

// ID 0 has to stay Existing, because Generator.DevStatus defaults to 0: a unit stored without a
// status reads as Existing. Renumbering the list would change the meaning of stored units.
std::vector<SeedRows> GeneratorSeeds() {
    return {
        {"GenDevStatus",
         {"ID", "DevDefinition"},
         {{"0", "Existing"}, {"1", "Under Construction"}, {"2", "Planned"}, {"3", "Future"}, {"4", "Canceled"}}},
    };
}

}  // namespace tq::schema::units
