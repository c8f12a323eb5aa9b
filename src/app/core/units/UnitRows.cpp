/*
 * Reads and writes the database rows that make up a generator: its Generator record, the rows of
 * the tables its type uses, and its monthly schedules. AddUnit, DuplicateUnit, DeleteUnit and
 * ChangeUnitType each do their writes in one transaction ended by Commit, and the helpers above
 * them run on the connection they are given. New units get default rows from SeedRowsOfType,
 * copies follow the table list in CopySpecs, and removal follows TypeTables. The type code decides
 * which tables are touched, so a table added for a type has to be considered in these lists and in
 * ChangeUnitType.
 */
#include "app/core/units/UnitRows.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/core/units/UnitTypes.h"
#include "common/TextCase.h"
#include "common/OleDateTime.h"
#include "common/db/Catalog.h"
#include "common/db/Recordset.h"

namespace tq::app {

namespace {

using tq::db::Connection;
using tq::db::Params;
using tq::db::QuoteIdentifier;
using tq::db::Value;

// Gives a quoted, comma-separated column list. The quotes are needed because a name such as
// Estimated CF contains a blank; an empty list gives empty text, which CopyRows handles apart.
std::string Join(const std::vector<std::string>& cols, const char* prefix = "") {
    std::string out;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (i) out += ", ";
        out += prefix + QuoteIdentifier(cols[i]);
    }
    return out;
}

std::vector<std::string> Numbered(const char* stem, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(stem + std::to_string(i));
    return out;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds one INSERT in which the key is ?1 and the values follow from ?2 in list order. Without
// values the row holds only the key and the other columns fall to the table's defaults, which is
// how an EnergyStorage or CAEStorage row is seeded.
void InsertRow(Connection& db, const std::string& table, const std::string& keyColumn, long long key,
               const std::vector<std::pair<std::string, Value>>& values) {
    std::string cols = QuoteIdentifier(keyColumn), marks = "?1";
    Params params{key};
    for (const auto& [c, v] : values) {
        cols += ", " + QuoteIdentifier(c);
        params.push_back(v);
        marks += ", ?" + std::to_string(params.size());
    }
    db.Execute("INSERT INTO " + QuoteIdentifier(table) + " (" + cols + ") VALUES (" + marks + ")", params);
}

// Copies the source's rows of a table to the new key: the named columns.
void CopyRows(Connection& db, const std::string& table, const std::vector<std::string>& columns, long long source,
              long long target, bool firstOnly = false) {
    if (columns.empty()) {  // a table that holds only the unit's key
        db.Execute("INSERT INTO " + QuoteIdentifier(table) + " (GeneratorKey) SELECT ?1 FROM " + QuoteIdentifier(table) +
                       " WHERE GeneratorKey = ?2 ORDER BY rowid" + (firstOnly ? " LIMIT 1" : ""),
                   {target, source});
        return;
    }
    // The database copies the rows itself, keeping their values and row order. No source row means
    // no copy, and LIMIT 1 takes only the source's first row.
    db.Execute("INSERT INTO " + QuoteIdentifier(table) + " (GeneratorKey, " + Join(columns) + ") SELECT ?1, " +
                   Join(columns) + " FROM " + QuoteIdentifier(table) + " WHERE GeneratorKey = ?2 ORDER BY rowid" +
                   (firstOnly ? " LIMIT 1" : ""),
               {target, source});
}

// Rows copied by "Duplicate", by the source's type.
struct CopySpec {
    int type;
    std::string table;
    std::vector<std::string> columns;
    bool firstOnly = false;
};

// Built once on first use. DuplicateUnit walks the entries from top to bottom and takes those
// whose type matches the source, so a type may have several entries.
const std::vector<CopySpec>& CopySpecs() {
    static const std::vector<CopySpec> specs = [] {
        std::vector<std::string> io = {"NumBlock", "IOCurveTemplateID", "MinCap"};
        for (int i = 2; i <= 7; ++i) {
            io.push_back("IncCap" + std::to_string(i));
            io.push_back("IncHR" + std::to_string(i));
        }
        io = Concat(io, {"SummerCapMultiplier", "CommitmentType", "Estimated CF", "UseBid", "STCAP", "RampRate",
                         "SpinMW", "MinInput", "RampDownRate"});
        std::vector<std::string> shares = Concat(Concat({"PctPrim_MinCap"}, Numbered("PctPrim_IncCap", 2, 7)),
                                                 Concat({"PctSecd_MinCap"}, Numbered("PctSecd_IncCap", 2, 7)));
        return std::vector<CopySpec>{
            {1, "IOCurve", io, true},
            {1, "FuelSwitch", {"SecondaryFuel", "FSWEnabled", "CAP_Multiplier", "HR_Multiplier", "FSW_TOL"}},
            {1, "EmissionGroup", {"EmGroupID", "EmissionID"}},
            {1, "EmissionRate", {"Year", "FuelID", "EmissionType", "EmissionRate", "EmissionUnit", "CostAdder"}},
            {1, "FuelAssignment", shares},
            {1, "BidCurve", Concat(Numbered("Bid", 2, 7), {"MUTBid", "MDTBid", "StartupCostBid", "MinInputBid"})},
            {1, "GenMaint", {}},  // the 'TQ' windows, see CopyMaintenance
            {1, "GenStartupCost", {"StartupCostFixed", "ColdStartCost", "StartupFuelID", "Alpha"}},
            {2, "Hydro", {"CurveID", "Multiplier", "PlantID", "ScheduleMode", "Capacity"}},
            {2, "HydroSchedRegion", {"RegionID", "Weight"}},
            {3, "PumpedStorage", {"CycleEfficiency", "PCap", "GCap", "WeeklyEnergy", "PCapMin", "GCapMin", "PlantID"}},
            {4, "HourlyResource", {"CommitmentMultiplier", "CommitmentShapeID", "DispatchMultiplier", "DispatchShapeID"}},
            {5, "EnergyStorage", {"InCurve", "InMultiplier", "StorageMAX", "StorageMin", "StorageEfficiency", "Gen_Max",
                                  "Gen_Min", "PumpLoss", "TankLoss", "StartupLoss", "RedispatchPrice", "MaxToStorage",
                                  "MaxFromStorage", "MaxSpin", "ScheduleMode", "IndexAreaRegion", "InitialStorage"}},
            {6, "DispatchableLoad_PHEV", {"DailyEnergyReqmt", "MaxChargingCap", "MaxDispatchPrice", "MinChargingReqmt",
                                          "ChargingStartTime", "ChargingEndTime", "ReservePercent", "ScheduleMode",
                                          "IndexAreaRegion"}},
            {7, "DispatchableLoad_DR", {}},
            {8, "CAEStorage", {"MaxStorage", "MinStorage", "MaxGenCap", "MinGenCap", "MaxPumpCap", "MinPumpCap",
                               "MaxPumpPrice", "SpinReserve", "PumpRequired", "HeatRate", "FuelID", "RampRate",
                               "StartupCost", "ScheduleMode", "IndexAreaRegion"}},
            {9, "VirtualBid", {"Type", "Value"}},
        };
    }();
    return specs;
}

// The source's 'TQ' windows become new windows of the copy, each with the
// next identifier of the whole table, placed at the start of its window.
void CopyMaintenance(Connection& db, long long source, long long target) {
    // Identifiers go on from the largest in the table, or from 0 when it is empty. With a maximum
    // of 40, two windows get 41 and 42.
    long long next = db.Scalar("SELECT COALESCE(MAX(ID), 0) FROM GenMaint").AsInt64();
    tq::db::Recordset rs;
    rs.Open(db,
            "SELECT WindowStart, WindowEnd, Duration, DeratedCap FROM GenMaint WHERE GeneratorKey = ?1 AND "
            "ScheduleOption = 'TQ' ORDER BY rowid",
            {source});
    for (; !rs.IsEOF(); rs.MoveNext()) {
        db.Execute(
            "INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, MaintEnd, "
            "DeratedCap, ScheduleOption) VALUES (?1, 1, ?2, ?3, ?4, ?5, ?3, ?3, ?6, 'TQ')",
            {++next, target, rs.GetValue(0), rs.GetValue(1), rs.GetValue(2), rs.GetValue(3)});
    }
}

// Raises the plant's unit count by one: the plant of the copy's last row
// of `table` (0 when it has none).
void CountPlantUnit(Connection& db, const char* unitTable, const char* plantTable, long long target) {
    // Reads the plant from the copy's own row, so that row must already be inserted when this is
    // called.
    const Value plant = db.Scalar(std::string("SELECT PlantID FROM ") + QuoteIdentifier(unitTable) +
                                      " WHERE GeneratorKey = ?1 ORDER BY rowid DESC LIMIT 1",
                                  {target});
    db.Execute(std::string("UPDATE ") + QuoteIdentifier(plantTable) +
                   " SET NumUnits = NumUnits + 1 WHERE PlantID = ?1",
               {plant.IsNull() ? 0LL : plant.AsInt64()});
}

// Lowers the unit count of the plant of a unit that goes (never below 0).
void UncountPlantUnit(Connection& db, const char* unitTable, const char* plantTable, long long key) {
    // The unit's row must still be there, so this runs before the type's tables are cleared.
    const Value plant = db.Scalar(std::string("SELECT PlantID FROM ") + QuoteIdentifier(unitTable) +
                                      " WHERE GeneratorKey = ?1 ORDER BY rowid LIMIT 1",
                                  {key});
    // No plant, or a plant number of 0 as seeded for new pumped-storage units, means there is
    // nothing to lower.
    if (plant.IsNull() || plant.AsInt64() <= 0) return;
    // A count of 3 becomes 2; a count of 0 or NULL gives -1 and is raised to 0.
    db.Execute(std::string("UPDATE ") + QuoteIdentifier(plantTable) +
                   " SET NumUnits = MAX(COALESCE(NumUnits, 0) - 1, 0) WHERE PlantID = ?1",
               {plant.AsInt64()});
}

// Adds one year-0 row for each schedule type defined for this unit type, in the order of the
// definition table. A type without definitions gets none, and the month values are left to the
// table's defaults.
void SeedSchedules(Connection& db, long long key, int type) {
    db.Execute(
        "INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year) SELECT ?1, DataTypeID, 0 FROM "
        "MonthlyVariableScheduleType WHERE GeneratorType = ?2 ORDER BY rowid",
        {key, type});
}

// With found false the load area is 0 and both names are empty; AddUnit then refuses, while
// DuplicateUnit goes on with these values.
struct BusPlace {
    long long loadAreaId = 0;
    std::string area;
    std::string region;
    bool found = false;
};

// The inner joins demand a load area and a region for the bus; if the bus or either of them is
// missing, nothing is found.
BusPlace PlaceOfBus(Connection& db, long long busId) {
    tq::db::Recordset rs;
    rs.Open(db,
            "SELECT LoadArea.LoadAreaID, LoadArea.LoadAreaName, Region.RegionName FROM Region INNER JOIN (LoadArea "
            "INNER JOIN Bus ON LoadArea.LoadAreaID = Bus.LoadAreaID) ON Region.RegionID = LoadArea.RegionID WHERE "
            "Bus.BusID = ?1",
            {busId});
    BusPlace p;
    if (rs.IsEOF()) return p;
    p.found = true;
    p.loadAreaId = rs.GetLong(0);
    p.area = rs.GetText(1);
    p.region = rs.GetText(2);
    return p;
}

// One above the highest key, so 1 for an empty table. The key of a deleted highest unit is given
// out again, so rows left behind under it would attach to the next new unit.
long long NextGeneratorKey(Connection& db) {
    return db.Scalar("SELECT COALESCE(MAX(GeneratorKey), 0) FROM Generator").AsInt64() + 1;
}

}  // namespace

// Only describes the rows; AddUnit and ChangeUnitType insert them. ChangeUnitType uses the thermal
// set alone and changes some of it by table name and position. An unknown type gives no rows.
std::vector<SeedRow> SeedRowsOfType(int type, long long fuelId, double maxCap, double minCap) {
    std::vector<SeedRow> rows;
    switch (type) {
    case 1: {
        SeedRow io{"IOCurve", {}};
        // A span of at most 0.01 between the capacities, or a maximum below the minimum, makes a
        // single block. With 100 and 40 there are two: MinCap 40, IncCap2 60, MinInput 400 and
        // IncHR2 11. With 40 and 40 there is one, with MinInput 400.
        if (maxCap - minCap > 0.01)
            io.values = {{"NumBlock", 2}, {"MinCap", minCap}, {"IncCap2", maxCap - minCap},
                         {"MinInput", 10.0 * minCap}, {"IncHR2", 11.0}};
        else
            io.values = {{"NumBlock", 1}, {"MinCap", minCap}, {"MinInput", 10.0 * minCap}};
        rows.push_back(io);
        rows.push_back({"BidCurve", {{"MinInputBid", 0.0}}});
        // SecondaryFuel must stay first: ChangeUnitType overwrites values[0] with another fuel.
        rows.push_back({"FuelSwitch",
                        {{"SecondaryFuel", 1}, {"FSWEnabled", false}, {"CAP_Multiplier", 1.0},
                         {"HR_Multiplier", 1.0}, {"FSW_TOL", 0.0}}});
        SeedRow shares{"FuelAssignment", {{"PctPrim_MinCap", 100.0}}};
        for (int i = 2; i <= 7; ++i) shares.values.push_back({"PctPrim_IncCap" + std::to_string(i), 100.0});
        shares.values.push_back({"PctSecd_MinCap", 0.0});
        for (int i = 2; i <= 7; ++i) shares.values.push_back({"PctSecd_IncCap" + std::to_string(i), 0.0});
        rows.push_back(shares);
        rows.push_back({"GenStartupCost",
                        {{"StartupCostFixed", 0.0}, {"ColdStartCost", 0.0}, {"StartupFuelID", fuelId},
                         {"Alpha", 1.0}}});
        break;
    }
    case 2:
        // ChangeUnitType keeps its own hydro, pumped-storage and hourly values, so a changed
        // default has to be considered there as well.
        rows.push_back({"Hydro", {{"CurveID", 0}, {"ScheduleMode", 2}, {"Multiplier", 1.0}, {"Spillage", true}}});
        break;
    case 3:
        rows.push_back({"PumpedStorage",
                        {{"CycleEfficiency", 0.8}, {"PCap", 0.0}, {"GCap", 0.0}, {"PCapMin", 0.0},
                         {"GCapMin", 0.0}, {"PlantID", 0}}});
        break;
    case 4:
        rows.push_back({"HourlyResource",
                        {{"CommitmentMultiplier", 0.01}, {"DispatchMultiplier", 0.01}, {"Spillage", true}}});
        break;
    case 5: rows.push_back({"EnergyStorage", {}}); break;
    case 6: rows.push_back({"DispatchableLoad_PHEV", {}}); break;
    case 7: rows.push_back({"DispatchableLoad_DR", {}}); break;
    case 8: rows.push_back({"CAEStorage", {}}); break;
    case 9: rows.push_back({"VirtualBid", {{"Type", "VBType"}, {"Value", 1.0}}}); break;
    default: break;
    }
    return rows;
}

// Used by DeleteUnit. The names are plain and may contain blanks, so they have to be quoted in
// SQL; BidHourlyCurve calls its key column GenKey, which the caller takes into account.
std::vector<std::string> TypeTables(int type) {
    switch (type) {
    case 1:
        return {"BidCurve", "BidModifier", "IOCurve", "GenMaint", "BidHourlyCurve", "EmissionGroup",
                "FuelAssignment", "FuelSwitch", "GenStartupCost"};
    case 2: return {"Hydro"};
    case 3: return {"PumpedStorage", "PS Option2 Monthly Mode", "PS Option2 Hourly Cap"};
    case 4: return {"HourlyResource"};
    case 5: return {"EnergyStorage"};
    case 6: return {"DispatchableLoad_PHEV"};
    case 7: return {"DispatchableLoad_DR"};
    case 8: return {"CAEStorage"};
    case 9: return {"VirtualBid"};
    default: return {};
    }
}

// Gives the first refusal found, or nullopt when the unit may be created. AddUnit and
// DuplicateUnit do not run these checks, so an answer has to pass here before it reaches them.
std::optional<UnitRefusal> CheckNewUnit(Connection& db, const NewUnit& unit) {
    if (unit.name.empty())
        return UnitRefusal{"Name field cannot be empty. Please try again.", MsgIcon::Critical, "Input validation",
                           "textName"};
    if (unit.unitId.empty())
        return UnitRefusal{"Unit ID field cannot be empty. Please try again.", MsgIcon::Critical,
                           "Input validation", "textGenID"};
    if (unit.busId == 0)
        return UnitRefusal{"Please select a bus for the new unit.", MsgIcon::Exclamation, "", "lvwBus"};
    // The name alone clashes, and so does the pair of bus and unit ID; the same unit ID on another
    // bus is allowed.
    const Value clash = db.Scalar(
        "SELECT GeneratorKey FROM Generator WHERE GeneratorName = ?1 OR (BusID = ?2 AND GeneratorID = ?3)",
        {unit.name, unit.busId, unit.unitId});
    if (!clash.IsNull())
        return UnitRefusal{"Generator name or BusID/CKT duplication!Try again or cancel to exit!", MsgIcon::None,
                           "Input validation", ""};
    return std::nullopt;
}

// Offers only buses that have a load area and a region with ExternalSys 0, so PlaceOfBus finds a
// place for any of them.
std::vector<AddDialogBus> AddDialogBuses(Connection& db) {
    tq::db::Recordset rs;
    rs.Open(db,
            "SELECT Bus.BusID, Bus.Name, Bus.BaseKV, LoadArea.LoadAreaName, Region.RegionName FROM Bus INNER JOIN "
            "(LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Bus.LoadAreaID = "
            "LoadArea.LoadAreaID WHERE Region.ExternalSys = 0 ORDER BY Bus.BusID");
    std::vector<AddDialogBus> out;
    for (; !rs.IsEOF(); rs.MoveNext())
        out.push_back({rs.GetLong(0), rs.GetText(1), rs.GetText(2), rs.GetText(3), rs.GetText(4)});
    return out;
}

// Refuses with a message and nullopt when the bus has no place, and throws for an unknown type.
// Both happen before the transaction starts, so neither has anything to undo.
std::optional<CreatedUnit> AddUnit(Connection& db, Prompt& prompt, const NewUnit& unit) {
    const BusPlace place = PlaceOfBus(db, unit.busId);
    if (!place.found) {
        prompt.MessageBox("Please define load areas and Region for the bus first!", MsgButtons::OK,
                          MsgIcon::Information, "Add a Generator");
        return std::nullopt;
    }
    const UnitType* type = FindUnitType(unit.type);
    if (!type) throw std::invalid_argument("Unknown unit type " + std::to_string(unit.type));
    // The lowest FuelID serves as the unit's fuel and, for a thermal unit, its startup fuel; 0 is
    // used when the case has no fuels.
    const Value firstFuel = db.Scalar("SELECT FuelID FROM Fuel ORDER BY FuelID LIMIT 1");
    const long long fuel = firstFuel.IsNull() ? 0 : firstFuel.AsInt64();

    tq::db::Transaction level(db);
    CreatedUnit made;
    // Taken inside the transaction that also inserts the row, because the key is only a maximum
    // plus one and is not reserved.
    made.key = NextGeneratorKey(db);
    made.type = unit.type;
    made.subType = type->subType;
    made.loadAreaId = place.loadAreaId;
    made.area = place.area;
    made.region = place.region;
    made.fuelId = fuel;
    // The two literals -1 and 0 after ?7 fill ServiceStatus and InitialDispatch, so ?8 is the
    // fuel, ?9 the subtype and ?10 the load area. Changing the column list means recounting these
    // positions.
    db.Execute(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, CommissionDate, "
        "RetirementDate, ServiceStatus, InitialDispatch, FuelID, MinimumDownTime, MinimumUpTime, StartupCost, MustRun, "
        "LongID, LongName, SubType, \"FOR\", OutageDuration, LoadAreaID, PSSEMaxCap, PSSEMinCap) VALUES (?1, ?2, ?3, "
        "?4, ?5, ?6, ?7, -1, 0, ?8, 1, 1, 0, 0, 'NA', 'NA', ?9, 0, 1, ?10, 0, 0)",
        {made.key, unit.name, unit.busId, unit.unitId, unit.type, OleDateTime(1950, 1, 1), OleDateTime(2050, 12, 31),
         fuel, made.subType, made.loadAreaId});
    for (const SeedRow& row : SeedRowsOfType(unit.type, fuel)) InsertRow(db, row.table, "GeneratorKey", made.key, row.values);
    SeedSchedules(db, made.key, unit.type);
    level.Commit();
    return made;
}

// The new row takes name, bus and unit ID from the request, the load area from the bus and most
// other columns from the source. Type and subtype are read from the table, so unit.type is not
// used.
CreatedUnit DuplicateUnit(Connection& db, long long sourceKey, const NewUnit& unit) {
    tq::db::Recordset src;
    src.Open(db, "SELECT GeneratorType, SubType FROM Generator WHERE GeneratorKey = ?1", {sourceKey});
    if (src.IsEOF())
        throw std::runtime_error("Generator " + std::to_string(sourceKey) + " no longer exists in table Generator.");
    const int type = src.GetInt(0);
    const BusPlace place = PlaceOfBus(db, unit.busId);

    tq::db::Transaction level(db);
    CreatedUnit made;
    made.key = NextGeneratorKey(db);
    made.type = type;
    made.subType = src.GetText(1);
    made.loadAreaId = place.loadAreaId;
    made.area = place.area;
    made.region = place.region;
    static const std::vector<std::string> copied = {
        "GeneratorType", "CommissionDate", "RetirementDate", "ServiceStatus", "FuelID", "MinimumDownTime",
        "MinimumUpTime", "StartupCost", "MustRun", "FOR", "OutageDuration", "PSSEMaxCap", "PSSEMinCap", "LongName",
        "LongID", "SubType", "SaveToBinary", "DevStatus", "Cogen", "Technology", "TurbineType", "FuelType", "State",
        "City", "County", "Zipcode"};
    db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, InitialDispatch, LoadAreaID, " +
                   Join(copied) + ") SELECT ?1, ?2, ?3, ?4, 0, ?5, " + Join(copied) +
                   " FROM Generator WHERE GeneratorKey = ?6",
               {made.key, unit.name, unit.busId, unit.unitId, made.loadAreaId, sourceKey});
    for (const CopySpec& spec : CopySpecs()) {
        if (spec.type != type) continue;
        if (spec.table == "GenMaint")
            CopyMaintenance(db, sourceKey, made.key);
        else
            CopyRows(db, spec.table, spec.columns, sourceKey, made.key, spec.firstOnly);
        // Runs after CopyRows, because the plant is looked up through the copy's new row.
        if (spec.table == "Hydro") CountPlantUnit(db, "Hydro", "HydroPlant", made.key);
        if (spec.table == "PumpedStorage") CountPlantUnit(db, "PumpedStorage", "PumpedStoragePlant", made.key);
    }
    // Schedules are copied with their twelve values for every type, instead of being seeded as for
    // a new unit.
    CopyRows(db, "MonthlyVariableSchedule", Concat({"DataTypeID", "Year"}, Numbered("V", 1, 12)), sourceKey,
             made.key);
    level.Commit();
    return made;
}

// The type picks the tables to clear, so it must be the unit's stored type; the name is needed for
// the one table that refers to units by name.
void DeleteUnit(Connection& db, long long key, const std::string& name, int type) {
    tq::db::Transaction level(db);
    const auto run = [&](const std::string& sql) { db.Execute(sql, {key}); };
    run("DELETE FROM GenerationDistribution WHERE GeneratorKey = ?1");
    run("DELETE FROM GenerationReserveDistribution WHERE GeneratorKey = ?1");
    {
        // The list holds the keyword of each unit type that has one. With keywords A, none and B
        // it reads IN ('A', 'B').
        std::string sql = "DELETE FROM Temporal_Data WHERE ID = ?1 AND Type IN (";
        bool first = true;
        for (const UnitType& t : UnitTypes()) {
            if (!*t.temporalKeyword) continue;
            sql += std::string(first ? "" : ", ") + "'" + t.temporalKeyword + "'";
            first = false;
        }
        run(sql + ")");
    }
    // For this outage type BranchID holds a generator key; without the condition, other
    // definitions with the same number would go too.
    run("DELETE FROM ContingencyDefinition WHERE BranchID = ?1 AND OutageType = 1");
    // Must come before the loop below, which deletes the row that names the plant.
    if (type == 3) UncountPlantUnit(db, "PumpedStorage", "PumpedStoragePlant", key);
    for (const std::string& table : TypeTables(type))
        run("DELETE FROM " + QuoteIdentifier(table) + " WHERE " + (table == "BidHourlyCurve" ? "GenKey" : "GeneratorKey") +
            " = ?1");
    run("DELETE FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1");
    run("DELETE FROM NomogramDef WHERE Type = 0 AND ItemID = ?1");
    run("DELETE FROM Generator WHERE GeneratorKey = ?1");
    run("DELETE FROM Ownership_Gen WHERE GenKey = ?1");
    run("DELETE FROM GenTransitionRate WHERE GenKey = ?1");
    db.Execute("DELETE FROM GenCapacityDeration WHERE UnitName = ?1", {name});
    level.Commit();
}

// Moves a unit to another type by rewriting its schedules and type tables. Returns false without
// writing when the type is already the stored one, and throws for an unknown code or a missing
// unit.
bool ChangeUnitType(Connection& db, long long key, int newType) {
    const UnitType* type = FindUnitType(newType);
    if (!type) throw std::invalid_argument("Unknown unit type " + std::to_string(newType));
    tq::db::Recordset unit;
    unit.Open(db, "SELECT GeneratorType, PSSEMaxCap, PSSEMinCap FROM Generator WHERE GeneratorKey = ?1", {key});
    if (unit.IsEOF())
        throw std::runtime_error("Generator " + std::to_string(key) + " no longer exists in table Generator.");
    if (unit.GetInt(0) == newType) return false;
    // The capacities shape the new IOCurve row if the unit becomes thermal; NULL counts as 0, and
    // two zeros give a single block.
    const double maxCap = unit.GetValue(1).IsNull() ? 0.0 : unit.GetValue(1).AsDouble();
    const double minCap = unit.GetValue(2).IsNull() ? 0.0 : unit.GetValue(2).AsDouble();
    const auto run = [&](const std::string& sql) { db.Execute(sql, {key}); };

    tq::db::Transaction level(db);
    db.Execute("UPDATE Generator SET GeneratorType = ?1, SubType = ?2 WHERE GeneratorKey = ?3",
               {newType, std::string(type->subType), key});
    run("DELETE FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1");
    SeedSchedules(db, key, newType);

    // Type 1 has no entry in typeTables below, so its rows are cleared here.
    if (newType != 1) {
        for (const char* table : {"GenMaint", "IOCurve", "BidCurve", "EmissionGroup", "FuelAssignment", "FuelSwitch",
                                  "EmissionRate", "GenMultiFuel"})
            run(std::string("DELETE FROM ") + QuoteIdentifier(table) + " WHERE GeneratorKey = ?1");
    } else {
        // The first and the last fuel in the table's own order.
        const Value first = db.Scalar("SELECT FuelID FROM Fuel ORDER BY rowid LIMIT 1");
        // With fuels stored as 5, 2, 9 the first is 5 and the last 9, unlike AddUnit, which takes
        // the lowest, 2. An empty table gives 0 for both.
        const Value last = db.Scalar("SELECT FuelID FROM Fuel ORDER BY rowid DESC LIMIT 1");
        const long long firstFuel = first.IsNull() ? 0 : first.AsInt64();
        const long long lastFuel = last.IsNull() ? 0 : last.AsInt64();
        // IOCurve, the unit's fuel, FuelSwitch, BidCurve, FuelAssignment; a
        // unit that becomes thermal gets no GenStartupCost row.
        std::vector<SeedRow> rows = SeedRowsOfType(1, firstFuel, maxCap, minCap);
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [](const SeedRow& r) { return r.table == "GenStartupCost"; }),
                   rows.end());
        // SeedRowsOfType leaves IOCurve, BidCurve, FuelSwitch, FuelAssignment at this point; the
        // partition makes it IOCurve, FuelSwitch, BidCurve, FuelAssignment, with the order inside
        // each group kept.
        std::stable_partition(rows.begin(), rows.end(),
                              [](const SeedRow& r) { return r.table == "IOCurve" || r.table == "FuelSwitch"; });
        for (SeedRow row : rows) {
            if (row.table == "FuelSwitch") row.values[0].second = lastFuel;
            if (row.table == "BidCurve")
                row.values = {{"MinInputBid", 0.0}, {"Bid2", 0.0}, {"Bid3", 0.0}, {"Bid4", 0.0}, {"Bid5", 0.0},
                              {"Bid6", 0.0}, {"Bid7", 0.0}, {"MUTBid", 1.0}, {"MDTBid", 1.0},
                              {"StartupCostBid", 0.0}};
            InsertRow(db, row.table, "GeneratorKey", key, row.values);
            if (row.table == "IOCurve")
                db.Execute("UPDATE Generator SET FuelID = ?1 WHERE GeneratorKey = ?2", {firstFuel, key});
        }
    }

    // The rows of types 2 to 9: the new type's seeded, the others' removed.
    static const std::vector<std::pair<int, std::vector<std::string>>> typeTables = {
        {2, {"Hydro"}},
        {3, {"PumpedStorage", "PS Option2 Hourly Cap", "PS Option2 Monthly Mode"}},
        {4, {"HourlyResource"}},
        {5, {"EnergyStorage"}},
        {6, {"DispatchableLoad_PHEV"}},
        {8, {"CAEStorage"}},
        {9, {"VirtualBid"}},
    };
    // Exactly one branch applies to each entry: the new type's table gets a row, and the tables of
    // the others are emptied of this unit. For a unit that becomes thermal no code matches, so all
    // are cleared.
    for (const auto& [code, tables] : typeTables) {
        if (code == newType) {
            std::vector<std::pair<std::string, Value>> values;
            switch (code) {
            case 2: values = {{"CurveID", 0}, {"ScheduleMode", 2}, {"Multiplier", 1.0}}; break;
            case 3:
                values = {{"CycleEfficiency", 0.8}, {"PCap", 0.0}, {"GCap", 0.0}, {"PCapMin", 0.0},
                          {"GCapMin", 0.0}, {"PlantID", 0}};
                break;
            case 4:
                values = {{"CommitmentMultiplier", 0.01}, {"CommitmentShapeID", 0}, {"DispatchMultiplier", 0.01},
                          {"DispatchShapeID", 0}};
                db.Execute("UPDATE Generator SET FuelID = 0 WHERE GeneratorKey = ?1", {key});
                break;
            default: break;
            }
            // Only the first table gets a row; further tables of the type are cleared when a unit
            // leaves it.
            const std::string& table = tables.front();
            // A row left from earlier is updated instead of getting a second one beside it.
            const bool present =
                db.Scalar("SELECT COUNT(*) FROM " + QuoteIdentifier(table) + " WHERE GeneratorKey = ?1", {key})
                    .AsInt64() > 0;
            if (!present) {
                // Set only on insert, so a VirtualBid row that is already there keeps its values.
                if (code == 9) values = {{"Type", "VBType"}, {"Value", 1.0}};
                InsertRow(db, table, "GeneratorKey", key, values);
            } else if (!values.empty()) {
                // The key is ?1 and the values follow, so hydro gives CurveID = ?2, ScheduleMode =
                // ?3, Multiplier = ?4. Types without values here leave an existing row as it is.
                std::string sets;
                Params params{key};
                for (const auto& [c, v] : values) {
                    params.push_back(v);
                    sets += (sets.empty() ? "" : ", ") + QuoteIdentifier(c) + " = ?" + std::to_string(params.size());
                }
                db.Execute("UPDATE " + QuoteIdentifier(table) + " SET " + sets + " WHERE GeneratorKey = ?1", params);
            }
            // Skips the deletes below, which would remove the row just written.
            continue;
        }
        // The plant a hydro or pumped-storage unit leaves keeps its NumUnits.
        for (const std::string& table : tables)
            run("DELETE FROM " + QuoteIdentifier(table) + " WHERE GeneratorKey = ?1");
    }
    level.Commit();
    return true;
}

std::string DeleteQuestion(const std::string& unitName) {
    return "Are you sure you want to delete the Geneartor: " + unitName +
           "?  This action will also delete all of the records associate with this generator.";
}

}  // namespace tq::app
