// The staging views: each compared table with the names of the records it
// refers to, so that a record can be recognised, and written, in another case
// without the identifiers of the database it came from.
#include <map>

#include "app/core/scenario/DatabaseMngt.h"
#include "app/core/scenario/DatabaseMngtDetail.h"

namespace tq::app {

using namespace scenario_detail;

namespace {

// Texts below name tables as @"Table"; @ stands for the schema the view reads.
std::string Name(const char* table, const char* nameColumn, const char* idColumn, const std::string& outer) {
    // Builds a scalar subquery whose inner alias x stays apart from t, the row being read; `outer`
    // is pasted in as SQL, so it has to be an expression and not a bare column name. Name("Owner",
    // "Name", "ID", Col("OwnerID")) becomes (SELECT x."Name" FROM @"Owner" AS x WHERE x."ID" =
    // t."OwnerID"). An identifier without a match gives NULL, so the row stays in the view with an
    // empty name, where an inner join would drop it. With several matches SQLite takes the first
    // row.
    return std::string("(SELECT x.\"") + nameColumn + "\" FROM @\"" + table + "\" AS x WHERE x.\"" + idColumn +
           "\" = " + outer + ")";
}
// The alias t is the one Full and Chosen give to the viewed table, so the result has a meaning
// only inside a select that uses that alias.
std::string Col(const char* column) { return std::string("t.\"") + column + "\""; }
// The argument is there for tables that hold a generator's key under another column name, such as
// GenKey, or BranchID and ItemID where a type column decides what the identifier refers to.
std::string GenName(const char* column = "GeneratorKey") {
    return Name("Generator", "GeneratorName", "GeneratorKey", Col(column));
}
// Tables with a fuel reference under another name pass it, as FuelSwitch does with SecondaryFuel
// and GenStartupCost with StartupFuelID.
std::string FuelName(const char* column = "FuelID") { return Name("Fuel", "FuelName", "FuelID", Col(column)); }
// Takes a finished expression, unlike GenName and FuelName, which wrap a column name themselves;
// callers pass Col(...).
std::string AreaName(const std::string& outer) { return Name("LoadArea", "LoadAreaName", "LoadAreaID", outer); }
std::string RegionName(const std::string& outer) { return Name("Region", "RegionName", "RegionID", outer); }
std::string OwnerName() { return Name("Owner", "Name", "ID", Col("OwnerID")); }
std::string ShapeAdderName() { return Name("AreaRegionReserveShape", "ShapeName", "ID", Col("ShapeAdderID")); }
std::string InterfaceName(const std::string& outer) {
    return Name("Interface", "InterfaceName", "InterfaceID", outer);
}
// Joins the three parts that identify a branch with underscores: FromBus 101, ToBus 205, CKT 1
// gives 101_205_1. Each part goes through IFNULL because || with a NULL operand makes the whole
// text NULL; with ToBus NULL the result is 101__1. The alias is x inside a lookup and t when the
// viewed row is itself a branch.
std::string BranchText(const char* alias) {
    const std::string a(alias);
    return "(IFNULL(" + a + ".\"FromBus\", '') || '_' || IFNULL(" + a + ".\"ToBus\", '') || '_' || IFNULL(" + a +
           ".\"CKT\", ''))";
}
// Name cannot serve here, since it selects one quoted column and a branch is recognised by the
// composed text.
std::string BranchName(const std::string& outer) {
    return "(SELECT " + BranchText("x") + " FROM @\"Branch\" AS x WHERE x.\"BranchID\" = " + outer + ")";
}
std::string EmissionName(const std::string& outer) { return Name("EmissionType", "Name", "ID", outer); }
// Area or region by a schedule mode: 1 area, 2 region.
std::string ScheduleAR() {
    // The CASE has no ELSE, so another mode would give NULL. The views that use it also restrict
    // ScheduleMode to 1 and 2, and the two lists have to stay in step when a mode is added.
    return "CASE t.\"ScheduleMode\" WHEN 1 THEN " + AreaName(Col("IndexAreaRegion")) + " WHEN 2 THEN " +
           RegionName(Col("IndexAreaRegion")) + " END";
}

using Added = std::vector<std::pair<std::string, std::string>>;  // expression, column name

// The table's own columns with name columns before (first) and after them.
// A view by type (`where` chooses the listed types) is the union of one
// select per type: equal rows stand in it once.
std::string Full(const char* table, const Added& first, const Added& after, const std::string& where = {}) {
    // DISTINCT compares the whole output row, name columns included, so two rows fall together
    // only when all their values agree. A plain view keeps its duplicates, and a comparison that
    // counts rows sees them.
    std::string sql = where.empty() ? "SELECT " : "SELECT DISTINCT ";
    for (const auto& [e, n] : first) sql += e + " AS \"" + n + "\", ";
    // The star takes the table's columns as the schema being read declares them, so the view
    // follows a database with more or fewer columns without a change here. The name columns stand
    // outside the star, and their place before or after it fixes the column order of the staging
    // table.
    sql += "t.*";
    for (const auto& [e, n] : after) sql += ", " + e + " AS \"" + n + "\"";
    sql += std::string(" FROM @\"") + table + "\" AS t";
    if (!where.empty()) sql += " WHERE " + where;
    return sql;
}
// Lists its columns one by one instead of using t.*, so a column not named here does not reach the
// staging table. `tail` is appended as it stands and must bring its own keyword, such as WHERE.
std::string Chosen(const char* table, const Added& columns, const std::string& tail = {}) {
    // rfind with position 0 can match only at the start, so this asks whether the tail begins with
    // "WHERE ". Such a view is one by type and gets DISTINCT, in line with Full; a view without a
    // tail keeps equal rows.
    std::string sql = tail.rfind("WHERE ", 0) == 0 ? "SELECT DISTINCT " : "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + columns[i].first + " AS \"" + columns[i].second + "\"";
    sql += std::string(" FROM @\"") + table + "\" AS t";
    if (!tail.empty()) sql += " " + tail;
    return sql;
}

// Maps a table name to its select text, still with @ in place of the schema, so that one map
// serves all schemas. The key must be the exact table name that GetStagingSelect is asked for.
// emplace leaves an existing entry alone, so a second entry under the same name would have no
// effect.
std::map<std::string, std::string> BuildViews() {
    std::map<std::string, std::string> v;
    // These tables are taken over unchanged, as SELECT t.* FROM the table. Several of them, such
    // as Shape, Owner, EmissionType and Contingency, are the ones the other views look names up
    // in.
    for (const char* t :
         {"Interface", "GenDevStatus", "WheelingCharge", "AreaRegionReserveShape", "PSSELoad", "Contingency",
          "FuelGroup", "BusLoadDistDef", "BusLoadDist", "ForcedOutage_Trans", "FTR", "FTR_Sink", "FTR_Source",
          "Holiday", "HydroCurve", "IOTemplate", "NomogramList", "Owner", "PricingZone", "PSSEArea", "PSSEZone",
          "PumpedStoragePlant", "Shape", "SimulationControl", "ThermalPlant", "EmissionType", "DistributedReference",
          "TransMultiControlArea", "GenCapacityDeration", "LoadAreaLoadPattern", "LoadAreaLoadPatternProb",
          "LossInterface", "InterfaceTransitionRate", "ThermalOperationConstraint", "ConditionalConstraint",
          "Temporal_Data", "_Info_CaseDefinition", "_Info_RevisionHistory"})
        v.emplace(t, Full(t, {}, {}));
    // The generator is referred to by GeneratorKey, the default of GenName, and its name goes
    // after the table's own columns.
    for (const char* t : {"VirtualBid", "IOCurve", "BidCurve", "ASBidInfo", "FuelAssignment", "MonthlyVariableSchedule",
                          "GenMaint", "BidModifier"})
        v.emplace(t, Full(t, {}, {{GenName(), "GeneratorName"}}));
    // The same view as above, but the reference column is called GenKey here.
    for (const char* t : {"BidHourlyCurve", "GenTransitionRate"})
        v.emplace(t, Full(t, {}, {{GenName("GenKey"), "GeneratorName"}}));
    // Here the name goes before the table's own columns. The blanks in the table names do no harm,
    // because Full puts the name in double quotes.
    for (const char* t : {"PS Option2 Hourly Cap", "PS Option2 Monthly Mode"})
        v.emplace(t, Full(t, {{GenName(), "GeneratorName"}}, {}));
    // Three independent lookups per generator. If one reference has no match, only that name is
    // NULL and the other two are still filled.
    v.emplace("Generator", Full("Generator", {},
                                {{Name("GenDevStatus", "DevDefinition", "ID", Col("DevStatus")), "DevDefinition"},
                                 {FuelName(), "FuelName"},
                                 {AreaName(Col("LoadAreaID")), "LoadAreaName"}}));
    // The fuel looked up is the one in SecondaryFuel, yet the output column is called plainly
    // FuelName.
    v.emplace("FuelSwitch", Full("FuelSwitch", {{GenName(), "GeneratorName"}, {FuelName("SecondaryFuel"), "FuelName"}}, {}));
    // Both lookups go to Shape, through different identifiers, so their output columns need names
    // of their own to be told apart.
    v.emplace("HourlyResource",
              Full("HourlyResource", {{GenName(), "GeneratorName"}},
                   {{Name("Shape", "ShapeName", "ShapeID", Col("CommitmentShapeID")), "UC_ShapeName"},
                    {Name("Shape", "ShapeName", "ShapeID", Col("DispatchShapeID")), "ED_ShapeName"}}));
    // The generator's name leads the row, while the names of the curve and the plant follow the
    // table's own columns.
    v.emplace("Hydro", Full("Hydro", {{GenName(), "GeneratorName"}},
                            {{Name("HydroCurve", "CurveName", "CurveID", Col("CurveID")), "CurveName"},
                             {Name("HydroPlant", "PlantName", "PlantID", Col("PlantID")), "PlantName"}}));
    // A row is tied to a plant and to a generator, and both names are needed to find it again in a
    // database with other identifiers.
    v.emplace("PumpedStorage",
              Full("PumpedStorage", {},
                   {{Name("PumpedStoragePlant", "PlantName", "PlantID", Col("PlantID")), "PlantName"},
                    {GenName(), "GeneratorName"}}));
    v.emplace("ThermalPlantAssignment",
              Full("ThermalPlantAssignment", {},
                   {{Name("ThermalPlant", "PlantName", "PlantID", Col("PlantID")), "PlantName"},
                    {GenName(), "GeneratorName"}}));
    v.emplace("HydroSchedRegion",
              Full("HydroSchedRegion", {}, {{GenName(), "GeneratorName"}, {RegionName(Col("RegionID")), "RegionName"}}));
    v.emplace("GenStartupCost",
              Full("GenStartupCost", {}, {{GenName(), "GeneratorName"}, {FuelName("StartupFuelID"), "FuelName"}}));
    // The ownership views share OwnerName, which reads t."OwnerID", so each of these tables must
    // have that column. What is owned is then named by a second lookup that fits the table; the
    // generator's key is called GenKey here.
    v.emplace("Ownership_Gen", Full("Ownership_Gen", {}, {{OwnerName(), "OwnerName"}, {GenName("GenKey"), "GeneratorName"}}));
    // Only the owner is looked up; the bus is left as the table's own columns give it.
    v.emplace("Ownership_Bus", Full("Ownership_Bus", {}, {{OwnerName(), "OwnerName"}}));
    v.emplace("Ownership_Branch",
              Full("Ownership_Branch", {}, {{OwnerName(), "OwnerName"}, {BranchName(Col("BranchID")), "BranchName"}}));
    v.emplace("Ownership_Interface", Full("Ownership_Interface", {},
                                          {{OwnerName(), "OwnerName"}, {InterfaceName(Col("InterfaceID")), "InterfaceName"}}));
    v.emplace("Ownership_LoadArea",
              Full("Ownership_LoadArea", {}, {{OwnerName(), "OwnerName"}, {AreaName(Col("LoadAreaID")), "LoadAreaName"}}));
    // The owner's name leads, and the nomogram's name ends the row under the column name Name.
    v.emplace("Ownership_Nomogram", Full("Ownership_Nomogram", {{OwnerName(), "OwnerName"}},
                                         {{Name("NomogramList", "Name", "ID", Col("NomogramID")), "Name"}}));
    v.emplace("Bus", Full("Bus", {},
                          {{AreaName(Col("LoadAreaID")), "LoadAreaName"},
                           {Name("PricingZone", "PricingZoneName", "PricingZoneID", Col("PricingZoneID")),
                            "PricingZoneName"}}));
    // The viewed row is the branch itself, so its text is composed from t directly and needs no
    // subquery.
    v.emplace("Branch", Full("Branch", {}, {{BranchText("t"), "BranchName"}}));
    // Each of these tables points to a branch by BranchID, so one form of view fits them all.
    for (const char* t : {"BranchGroup", "BranchSubsection", "BranchMER", "TwoTerminalDCLossFunction"})
        v.emplace(t, Full(t, {}, {{BranchName(Col("BranchID")), "BranchName"}}));
    v.emplace("InterfaceBranches", Full("InterfaceBranches", {},
                                        {{BranchName(Col("BranchID")), "BranchName"},
                                         {InterfaceName(Col("InterfaceID")), "InterfaceName"}}));
    for (const char* t : {"InterfaceLimitMonthly", "InterfaceRampingRate", "InterfaceLimitHourly"})
        v.emplace(t, Full(t, {}, {{InterfaceName(Col("InterfaceID")), "InterfaceName"}}));
    // The name of the outage comes from ForcedOutage_Trans, found by FO_Trans_ID; the branch is
    // shown by its composed text.
    v.emplace("ForcedOutage_Trans_Branches",
              Full("ForcedOutage_Trans_Branches", {},
                   {{Name("ForcedOutage_Trans", "Name", "ID", Col("FO_Trans_ID")), "Name"},
                    {BranchName(Col("BranchID")), "BranchName"}}));
    // BranchID means different things by CheckLineType. With type 1 a positive value is a branch
    // and a negative one a branch group under the value without its sign: -7 is looked up as
    // x."ID" = -t."BranchID", which finds group 7. With type 2 it is an interface. The filter at
    // the end repeats these cases and drops type 1 with 0, which refers to neither; a NULL
    // BranchID of type 1 drops out too, since NULL <> 0 is not true.
    v.emplace("ContingencyCheckLines",
              Full("ContingencyCheckLines",
                   {{"CASE WHEN t.\"CheckLineType\" = 1 AND t.\"BranchID\" > 0 THEN " + BranchName(Col("BranchID")) +
                         " WHEN t.\"CheckLineType\" = 2 THEN " + InterfaceName(Col("BranchID")) +
                         " WHEN t.\"CheckLineType\" = 1 AND t.\"BranchID\" < 0 THEN " +
                         Name("BranchGroup", "Name", "ID", "-" + Col("BranchID")) + " END",
                     "BranchName"}},
                   {{Name("Contingency", "Name", "ID", Col("ContingencyID")), "Name"}},
                   "(t.\"CheckLineType\" = 1 AND t.\"BranchID\" <> 0) OR t.\"CheckLineType\" = 2"));
    // OutageType decides what BranchID refers to: 1 a generator, 2 a branch, 4 a bus with a load
    // on it. For type 4 the name is bus and load identifier joined, so bus 101 with load 1 gives
    // 101_1, and it is NULL when PSSELoad has no such pair. Rows of another type are left out by
    // the filter, so a new type needs both a WHEN and a place in the list.
    v.emplace("ContingencyDefinition",
              Full("ContingencyDefinition",
                   {{"CASE t.\"OutageType\" WHEN 2 THEN " + BranchName(Col("BranchID")) + " WHEN 1 THEN " +
                         GenName("BranchID") +
                         " WHEN 4 THEN (SELECT x.\"BusID\" || '_' || x.\"LoadID\" FROM @\"PSSELoad\" AS x WHERE "
                         "x.\"LoadID\" = t.\"LoadID\" AND x.\"BusID\" = t.\"BranchID\") END",
                     "BranchName"},
                    {Name("Contingency", "Name", "ID", Col("ContingencyID")), "Name"}},
                   {}, "t.\"OutageType\" IN (1, 2, 4)"));
    v.emplace("Region", Full("Region", {}, {{ShapeAdderName(), "ShapeName"}}));
    v.emplace("LoadArea", Full("LoadArea", {}, {{RegionName(Col("RegionID")), "RegionName"}, {ShapeAdderName(), "ShapeName"}}));
    v.emplace("CombinedAreaRegion", Full("CombinedAreaRegion", {}, {{ShapeAdderName(), "ShapeName"}}));
    // The codes run the other way round than in AreaRegionAS and ScheduleAR: here 1 is a region
    // and 2 an area. Copying a CASE between these views would look the identifier up in the wrong
    // table and could return a name that exists but belongs to something else.
    v.emplace("CombinedAreaRegionDefinition",
              Full("CombinedAreaRegionDefinition", {},
                   {{Name("CombinedAreaRegion", "Name", "CombinedAreaRegionID", Col("CombinedAreaRegionID")), "Name"},
                    {"CASE t.\"Type\" WHEN 1 THEN " + RegionName(Col("AreaOrRegionID")) + " WHEN 2 THEN " +
                         AreaName(Col("AreaOrRegionID")) + " END",
                     "AreaRegionName"}},
                   "t.\"Type\" IN (1, 2)"));
    // ID is an area for type 1, a region for type 2 and a combined area or region for type 3. The
    // three tables number their records separately, so the same ID with another Type is another
    // record.
    v.emplace("AreaRegionAS",
              Full("AreaRegionAS", {},
                   {{"CASE t.\"Type\" WHEN 1 THEN " + AreaName(Col("ID")) + " WHEN 2 THEN " + RegionName(Col("ID")) +
                         " WHEN 3 THEN " + Name("CombinedAreaRegion", "Name", "CombinedAreaRegionID", Col("ID")) + " END",
                     "Name"},
                    {ShapeAdderName(), "ShapeName"}},
                   "t.\"Type\" IN (1, 2, 3)"));
    // The last digit of Type chooses the table: 11 and 21 are looked up as regions, 12 and 22 as
    // areas. ID refers to the parent charge in WheelingCharge.
    v.emplace("WheelingChargeDefinition",
              Full("WheelingChargeDefinition", {},
                   {{Name("WheelingCharge", "Name", "ID", Col("ID")), "Name"},
                    {"CASE WHEN t.\"Type\" IN (11, 21) THEN " + RegionName(Col("AreaRegionID")) +
                         " WHEN t.\"Type\" IN (12, 22) THEN " + AreaName(Col("AreaRegionID")) + " END",
                     "AreaRegionName"}},
                   "t.\"Type\" IN (11, 12, 21, 22)"));
    v.emplace("Fuel", Full("Fuel", {}, {{Name("FuelGroup", "FuelGroupName", "FuelGroupID", Col("FuelGroupID")), "FuelGroupName"}}));
    v.emplace("FuelCostDaily", Full("FuelCostDaily", {}, {{FuelName(), "FuelName"}}));
    v.emplace("FuelCostSchedule", Full("FuelCostSchedule", {{FuelName(), "FuelName"}}, {}));
    v.emplace("HydroPlant", Full("HydroPlant", {}, {{AreaName(Col("LoadAreaID")), "LoadAreaName"}}));
    v.emplace("EmissionGroupDef", Full("EmissionGroupDef", {}, {{EmissionName(Col("EmissionID")), "Name"}}));
    // The emission's name is two steps away: the group leads to its definition, and the
    // definition's EmissionID to EmissionType. A join inside the subquery does both steps, so the
    // outer row is kept even when one of them finds nothing. The plain lookup for EmGroupName
    // reads the same definition row set.
    v.emplace("EmissionGroup",
              Full("EmissionGroup", {},
                   {{"(SELECT e.\"Name\" FROM @\"EmissionGroupDef\" AS d JOIN @\"EmissionType\" AS e ON e.\"ID\" = "
                     "d.\"EmissionID\" WHERE d.\"EmGroupID\" = t.\"EmGroupID\")",
                     "Name"},
                    {GenName(), "GeneratorName"},
                    {Name("EmissionGroupDef", "EmGroupName", "EmGroupID", Col("EmGroupID")), "EmGroupName"}}));
    // EmGroupID is an area for type 0, a region for type 1 and an emission group for type 3. Type
    // 2 stands for the whole system, so it gets the fixed text SYSTEM and its EmGroupID is not
    // looked up.
    v.emplace("EmissionAllowance",
              Full("EmissionAllowance", {},
                   {{"CASE t.\"EmGroupType\" WHEN 0 THEN " + AreaName(Col("EmGroupID")) + " WHEN 1 THEN " +
                         RegionName(Col("EmGroupID")) + " WHEN 2 THEN 'SYSTEM' WHEN 3 THEN " +
                         Name("EmissionGroupDef", "EmGroupName", "EmGroupID", Col("EmGroupID")) + " END",
                     "EmGroupName"},
                    {EmissionName(Col("EmType")), "Name"}},
                   "t.\"EmGroupType\" IN (0, 1, 2, 3)"));
    // ElementType is a text here, where the sink and source element tables below use numbers. It
    // chooses between FTR_Sink and FTR_Source for the same ElementID.
    v.emplace("FTR_Element",
              Full("FTR_Element", {},
                   {{Name("FTR", "Name", "ID", Col("FTRID")), "Name"},
                    {"CASE t.\"ElementType\" WHEN 'Sink' THEN " + Name("FTR_Sink", "Name", "ID", Col("ElementID")) +
                         " WHEN 'Source' THEN " + Name("FTR_Source", "Name", "ID", Col("ElementID")) + " END",
                     "ElementName"}},
                   "t.\"ElementType\" IN ('Sink', 'Source')"));
    // Sinks and sources have tables of the same build, so one text serves both, with the parent
    // table and its identifier column filled in. Element type 1 is a bus, 2 an area, 3 a pricing
    // zone. A bus is shown by its number cast to text, in line with the names of the other types;
    // reading it from Bus makes it NULL when no such bus exists.
    for (const auto& [t, parent, id] : {std::tuple{"FTR_Sink_Element", "FTR_Sink", "SinkID"},
                                        std::tuple{"FTR_Source_Element", "FTR_Source", "SourceID"}})
        v.emplace(t, Full(t, {},
                          {{Name(parent, "Name", "ID", Col(id)), "Name"},
                           {"CASE t.\"ElementType\" WHEN 1 THEN (SELECT CAST(x.\"BusID\" AS TEXT) FROM @\"Bus\" AS x "
                            "WHERE x.\"BusID\" = t.\"ElementID\") WHEN 2 THEN " +
                                AreaName(Col("ElementID")) + " WHEN 3 THEN " +
                                Name("PricingZone", "PricingZoneName", "PricingZoneID", Col("ElementID")) + " END",
                            "ElementName"}},
                          "t.\"ElementType\" IN (1, 2, 3)"));
    // Rows with a ScheduleMode other than 1 or 2, NULL included, do not enter this view or the
    // next two, because IndexAreaRegion could not be resolved for them.
    v.emplace("CAEStorage", Full("CAEStorage", {},
                                 {{GenName(), "GeneratorName"}, {FuelName(), "FuelName"}, {ScheduleAR(), "ScheduleAR"}},
                                 "t.\"ScheduleMode\" IN (1, 2)"));
    v.emplace("DispatchableLoad_PHEV", Full("DispatchableLoad_PHEV", {},
                                            {{GenName(), "GeneratorName"}, {ScheduleAR(), "ScheduleAR"}},
                                            "t.\"ScheduleMode\" IN (1, 2)"));
    // InCurve holds a ShapeID, so the curve is named through Shape.
    v.emplace("EnergyStorage", Full("EnergyStorage", {},
                                    {{GenName(), "GeneratorName"},
                                     {Name("Shape", "ShapeName", "ShapeID", Col("InCurve")), "ShapeName"},
                                     {ScheduleAR(), "ScheduleAR"}},
                                    "t.\"ScheduleMode\" IN (1, 2)"));
    // Four columns are taken and the rest of the table stays out. There is no WHERE tail, so equal
    // rows are kept.
    v.emplace("LoadAreaLoad", Chosen("LoadAreaLoad", {{AreaName(Col("LoadAreaID")), "LoadAreaName"},
                                                      {Col("LoadAreaID"), "LoadAreaID"},
                                                      {Col("Year"), "Year"},
                                                      {Col("LoadFile"), "LoadFile"}}));
    // ItemID is a generator for types 0, 4 and 5, an interface for 1, a bus for 2 and an area for
    // 3. The type list in the tail has to name the same types as the CASE, or rows would come
    // through with an empty ItemName or be lost.
    v.emplace("NomogramDef",
              Chosen("NomogramDef",
                     {{Col("ID"), "ID"},
                      {Col("ItemID"), "ItemID"},
                      {Col("Type"), "Type"},
                      {Col("ItemC"), "ItemC"},
                      {Name("NomogramList", "Name", "ID", Col("ID")), "Name"},
                      {"CASE WHEN t.\"Type\" IN (0, 4, 5) THEN " + GenName("ItemID") + " WHEN t.\"Type\" = 1 THEN " +
                           InterfaceName(Col("ItemID")) + " WHEN t.\"Type\" = 2 THEN " +
                           Name("Bus", "Name", "BusID", Col("ItemID")) + " WHEN t.\"Type\" = 3 THEN " +
                           AreaName(Col("ItemID")) + " END",
                       "ItemName"}},
                     "WHERE t.\"Type\" IN (0, 1, 2, 3, 4, 5)"));
    // Names come first, then the identifiers they were found by, so the staging table still shows
    // which records of its own database a row belongs to.
    v.emplace("GenMultiFuel", Chosen("GenMultiFuel", {{GenName(), "GeneratorName"},
                                                      {FuelName(), "FuelName"},
                                                      {Col("GenMultiFuelID"), "GenMultiFuelID"},
                                                      {Col("GeneratorKey"), "GeneratorKey"},
                                                      {Col("FuelID"), "FuelID"},
                                                      {Col("FromHour"), "FromHour"},
                                                      {Col("FromDate"), "FromDate"},
                                                      {Col("ToHour"), "ToHour"},
                                                      {Col("ToDate"), "ToDate"}}));
    // Name and Type are the table's own columns here; only GeneratorName is looked up.
    v.emplace("GenerationDistribution", Chosen("GenerationDistribution", {{Col("GeneratorKey"), "GeneratorKey"},
                                                                          {Col("Percentage"), "Percentage"},
                                                                          {Col("Name"), "Name"},
                                                                          {Col("Type"), "Type"},
                                                                          {Col("GeneratorID"), "GeneratorID"},
                                                                          {GenName(), "GeneratorName"}}));
    // Unlike in the view above, Name is not a stored column but is looked up from ID, as a region
    // or an area by the text in Type.
    v.emplace("GenerationReserveDistribution",
              Chosen("GenerationReserveDistribution",
                     {{Col("GeneratorKey"), "GeneratorKey"},
                      {Col("Percentage"), "Percentage"},
                      {Col("Type"), "Type"},
                      {Col("ID"), "ID"},
                      {Col("IfExempt"), "IfExempt"},
                      {GenName(), "GeneratorName"},
                      {"CASE t.\"Type\" WHEN 'REGION' THEN " + RegionName(Col("ID")) + " WHEN 'AREA' THEN " +
                           AreaName(Col("ID")) + " END",
                       "Name"}},
                     "WHERE t.\"Type\" IN ('REGION', 'AREA')"));
    // Inner joins, unlike the subqueries above: a rate whose generator, emission or fuel is not
    // found drops out of the view. The text starts with a blank because it is appended right
    // behind the last selected column.
    const std::string inner = " FROM @\"EmissionRateForSingleUnit\" AS t JOIN @\"Generator\" AS g ON g.\"GeneratorKey\" = "
                              "t.\"GeneratorKey\" JOIN @\"EmissionType\" AS e ON e.\"ID\" = t.\"EmissionID\" JOIN "
                              "@\"Fuel\" AS f ON f.\"FuelID\" = t.\"FuelID\"";
    // The identifiers are left out of the select, so a row is known by its three names alone and
    // can be matched with a database that numbers its records differently.
    std::string rate = "SELECT g.\"GeneratorName\" AS \"GeneratorName\", e.\"Name\" AS \"EmissionName\", f.\"FuelName\" AS "
                       "\"FuelName\"";
    // Each entry adds its own leading comma, which works because the select already holds the
    // three names. The order of the list is the column order of the staging table.
    for (const char* c : {"NumBlock", "MinCap", "IncEmissionRate1", "Year", "CostAdder", "IncCap2", "IncEmissionRate2",
                          "IncCap3", "IncEmissionRate3", "IncCap4", "IncEmissionRate4", "IncCap5", "IncEmissionRate5",
                          "IncCap6", "IncEmissionRate6", "IncCap7", "IncEmissionRate7"})
        rate += std::string(", t.\"") + c + "\" AS \"" + c + "\"";
    // The order of the select is the order in which CREATE TABLE AS fills the staging table, so
    // rows lie there by generator and emission name.
    v.emplace("EmissionRateForSingleUnit", rate + inner + " ORDER BY g.\"GeneratorName\", e.\"Name\"");
    // Also built with inner joins, so a rate without a known fuel or emission is dropped. It is
    // sorted by EmissionID although that column is not selected, which SQL allows in a select
    // without DISTINCT.
    v.emplace("EmissionFuel",
              "SELECT f.\"FuelName\" AS \"FuelName\", e.\"Name\" AS \"EmissionName\", t.\"EmissionRate\" AS "
              "\"EmissionRate\", t.\"Year\" AS \"Year\" FROM @\"EmissionFuel\" AS t JOIN @\"EmissionType\" AS e ON "
              "e.\"ID\" = t.\"EmissionID\" JOIN @\"Fuel\" AS f ON f.\"FuelID\" = t.\"FuelID\" ORDER BY t.\"EmissionID\"");
    return v;
}

}  // namespace

// Returns an empty text for a table without a view, which CreateStagingTable turns into an
// exception; other callers have to test for it. The map is built at the first call and only read
// afterwards.
std::string GetStagingSelect(const std::string& table, const std::string& schemaName) {
    static const std::map<std::string, std::string> views = BuildViews();
    auto it = views.find(table);
    if (it == views.end()) return {};
    const std::string prefix = Quote(schemaName) + ".";
    std::string sql;
    // Room for the text and a few schema prefixes. It is just a hint: a view with many lookups
    // makes the string grow further.
    sql.reserve(it->second.size() + 64);
    // Each @ is replaced wherever it stands, also inside a quoted text, so a view must not use the
    // character for anything else. The schema has to be filled in at the subqueries as well as at
    // the main table, or names would be looked up in another database than the rows.
    for (char c : it->second) {
        if (c == '@') sql += prefix;
        else sql += c;
    }
    return sql;
}

// The select is fetched before the connection is touched, so an unknown table throws while an
// existing staging table is still in place.
void CreateStagingTable(const std::string& table, db::Connection& connection, const std::string& schemaName) {
    const std::string select = GetStagingSelect(table, schemaName);
    if (select.empty()) throw std::invalid_argument("No staging view is known for table " + table);
    const std::string name = Qualified("temp", table + "_Temp_CM");
    // The connection may hold the table from an earlier comparison, perhaps of another schema, and
    // CREATE TABLE fails on a name that exists.
    connection.Execute("DROP TABLE IF EXISTS " + name);
    // This copies the rows as they are now, so later changes in the source do not show until the
    // table is made again. CREATE TABLE AS carries over no primary key, constraint or index.
    connection.Execute("CREATE TABLE " + name + " AS " + select);
}

}  // namespace tq::app
