// Upgrade steps of cases older than 20141001: generators, thermal curves and
// bids, maintenance, fuels, emissions, monthly schedules, hydro, pumped
// storage, other unit kinds, congestion rights, ownership and offers.
#include "app/schema/UpgradeSteps.h"

#include <cmath>
#include <map>
#include <string>

#include "app/prompt/Prompt.h"
#include "app/schema/SchemaTypes.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::schema::upgrade {

namespace {

// Builds the prefix of an error text: Message("Hydro") gives "Error in creating Hydro table -- ",
// ready for the cause to be appended. Steps whose wording differs pass their own literal to the
// probe instead.
std::string Message(const char* table, const char* verb = "creating") {
    return std::string("Error in ") + verb + " " + table + " table -- ";
}
// A table created by a step that probes the catalog, when it is missing.
bool CreateOnCatalog(UpgradeContext& ctx, const char* table, long stamp,
                     const std::vector<std::string>& laterInGroup = {}) {
    // The result tells the caller whether the table is new. Steps such as
    // CreateGenStartupCostTable and CreateEmissionFuelTable use it to insert their starting rows
    // once: a table that was already there, even an empty one, gives false and gets no rows.
    if (ctx.TableExists(table)) return false;
    CreateTableOfStamp(ctx, table, stamp, laterInGroup);
    return true;
}
// Adds a column computed from others and drops the one it replaces.
void Replace(UpgradeContext& ctx, const char* table, const char* column, const std::string& valueSql,
             const char* dropped) {
    // The new column is filled only in the call that adds it, so values already in it are not
    // recomputed. The fill also needs the dropped column, because valueSql reads it; without that
    // column the new one keeps whatever AddDeclaredColumn gave it.
    if (!ctx.ColumnExists(column, table)) {
        AddDeclaredColumn(ctx, table, column);
        if (ctx.ColumnExists(dropped, table))
            ctx.Db().Execute("UPDATE " + Q(table) + " SET " + Q(column) + " = " + valueSql);
    }
    // Comes last because the UPDATE above still reads this column. It runs even when the new
    // column was already there, so a table holding both ends up with the new one only.
    DropColumnIfExists(ctx, table, dropped);
}

// Days since 1 March of year 0 of a 'YYYY-MM-DD' date (proleptic Gregorian).
long DayNumber(const std::string& date) {
    // The fields are cut at fixed positions, so the text must start with a zero-padded date such
    // as 2003-05-10. std::stol throws on a field that does not begin with a number, and the
    // exception passes through to the caller.
    long y = std::stol(date.substr(0, 4));
    const long m = std::stol(date.substr(5, 2));
    const long d = std::stol(date.substr(8, 2));
    // January and February count as the last months of the year before. The leap day then falls at
    // the end of the counted year, and the month offsets below are the same in leap years and
    // common years.
    if (m <= 2) --y;
    // An era is a block of 400 years. C++ division truncates toward zero, so negative years are
    // shifted by 399 to round down: y = -1 gives era -1 and yoe 399, which keeps yoe within 0 to
    // 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Day within the year that starts on 1 March, from 0. For 10 May the month index is 2, so (153
    // * 2 + 2) / 5 = 61, the days of March and April, and adding 10 - 1 gives 70.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // An era has 146097 days. The leap day of the 400th year is the last day of its era, so it
    // needs no term of its own. 2000-02-29 gives 730484 and 2000-03-01 gives 730485, one apart as
    // they should be. Callers use differences of these numbers, not the numbers themselves.
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
}

}  // namespace

// ---- generators ----

bool AddGeneratorLongName(UpgradeContext& ctx) {
    // A step returns true both when it changed the case and when there was nothing to do; the
    // result does not tell the two apart.
    if (NeedsColumns(ctx, "Generator", {"LongName"}, "Error in updating [LongName] field in Generator table -- "))
        AddColumnOfStamp(ctx, "Generator", "LongName", 20041015, db::Value(""));
    return true;
}

bool AddGeneratorLongID(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "Generator", {"LongID"}, "Error in updating [LongID] field in Generator table -- "))
        AddColumnOfStamp(ctx, "Generator", "LongID", 20041015, db::Value(""));
    return true;
}

bool AddGeneratorSubType(UpgradeContext& ctx) {
    if (!NeedsColumns(ctx, "Generator", {"SubType"}, "Error in updating Generator table -- ")) return true;
    // The column starts Null, and the update below sits behind the same check as the column
    // itself, so subtypes edited later are not reset when the step runs again.
    AddColumnOfStamp(ctx, "Generator", "SubType", 20050415, db::Value());
    // Types 1 to 4 only; other kinds keep no subtype.
    ctx.Db().Execute(
        "UPDATE Generator SET SubType = CASE GeneratorType WHEN 1 THEN 'Steam' WHEN 2 THEN 'Hydro' "
        "WHEN 3 THEN 'PumpedStorage' WHEN 4 THEN 'HourlyResource' END WHERE GeneratorType BETWEEN 1 AND 4");
    return true;
}

bool AddGeneratorSaveToBinary(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "Generator", "SaveToBinary", db::Value(true));
    return true;
}

bool CreateGenGTTable(UpgradeContext& ctx) {
    CreateTableIfMissing(ctx, "GenGT");
    return true;
}

// ---- thermal curves, bids and the import table ----

bool AddThermalImportFuelSwitchFields(UpgradeContext& ctx) {
    // Seven columns stand for the whole set in this probe: of the percentages only the two MinCAP
    // ones are named, not those of the IncCAP blocks. A table that has these seven is therefore
    // taken as complete.
    if (!NeedsColumns(ctx, "zzzThermalIOImport",
                      {"SecondaryFuelName", "FSWEnabled", "CAP_Multiplier", "HR_Multiplier", "FSW_TOL", "PctPrim_MinCAP",
                       "PctSecd_MinCAP"},
                      "Error in updating zzzThermalIOImport table -- "))
        return true;
    // Each column is still added on its own, so a table that has some of them gets just the rest
    // and keeps the values it holds.
    const char* t = "zzzThermalIOImport";
    AddColumnIfMissing(ctx, t, "SecondaryFuelName", db::Value("DummyFuel"));
    AddColumnIfMissing(ctx, t, "FSWEnabled", db::Value());
    AddColumnIfMissing(ctx, t, "CAP_Multiplier", db::Value(1.0));
    AddColumnIfMissing(ctx, t, "HR_Multiplier", db::Value(1.0));
    AddColumnIfMissing(ctx, t, "FSW_TOL", db::Value(0.0));
    // Seven blocks with two columns each make fourteen columns. Each block starts at 100 percent
    // primary and 0 percent secondary fuel, the same split that CreateFuelAssignmentTable writes
    // for the curves. The joined name is a temporary that lives until the end of the call, so
    // passing its c_str() is valid as long as the pointer is not kept.
    for (const std::string block : {"MinCAP", "IncCAP2", "IncCAP3", "IncCAP4", "IncCAP5", "IncCAP6", "IncCAP7"}) {
        AddColumnIfMissing(ctx, t, ("PctPrim_" + block).c_str(), db::Value(100.0));
        AddColumnIfMissing(ctx, t, ("PctSecd_" + block).c_str(), db::Value(0.0));
    }
    return true;
}

bool ConvertIOCurveMinInput(UpgradeContext& ctx) {
    // The input at minimum load replaces the rate: MinCap 100 and MinHR 10.5 give MinInput 1050.
    // MinCap itself stays, as ConvertBidCurveMinInputBid multiplies by it too.
    if (NeedsColumns(ctx, "IOCurve", {"MinInput"}, "Error in updating IOCurve table -- "))
        Replace(ctx, "IOCurve", "MinInput", "MinCap * MinHR", "MinHR");
    return true;
}

bool ConvertBidCurveMinInputBid(UpgradeContext& ctx) {
    if (!NeedsColumns(ctx, "BidCurve", {"MinInputBid"}, "Error in updating BidCurve table -- ")) return true;
    AddDeclaredColumn(ctx, "BidCurve", "MinInputBid");
    // The zero has to be written before the update from the curves, since that update skips bids
    // without a curve and would leave them with the column's initial value.
    ctx.Db().Execute("UPDATE BidCurve SET MinInputBid = 0");
    // The bid price becomes an amount at minimum load: MinCap 50 and Bid1 20 give 1000. When a
    // unit has several curves, the one with the lowest rowid counts. The WHERE on GeneratorKey
    // matters, because for a unit without a curve the subquery yields Null and would overwrite the
    // 0.
    if (ctx.ColumnExists("Bid1", "BidCurve")) {
        // A bid without a curve keeps 0.
        ctx.Db().Execute(
            "UPDATE BidCurve SET MinInputBid = (SELECT IOCurve.MinCap * BidCurve.Bid1 FROM IOCurve "
            "WHERE IOCurve.GeneratorKey = BidCurve.GeneratorKey ORDER BY IOCurve.rowid LIMIT 1) "
            "WHERE GeneratorKey IN (SELECT GeneratorKey FROM IOCurve)");
        // Bid1 may go only after the product is stored, as it cannot be recovered from MinInputBid
        // without the curve's MinCap.
        DropColumn(ctx, "BidCurve", "Bid1");
    }
    return true;
}

bool ConvertIOTemplateMinInput(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "IOTemplate", {"MinInput"}, "Error in updating IOTemplate table -- ")) {
        // The same add, fill and drop sequence as in Replace, written out because this column is
        // added with AddColumnOfStamp rather than from the declared table. A row whose MinCap or
        // MinHR is Null gets a Null MinInput.
        if (!ctx.ColumnExists("MinInput", "IOTemplate")) {
            AddColumnOfStamp(ctx, "IOTemplate", "MinInput", 20050415, db::Value());
            if (ctx.ColumnExists("MinHR", "IOTemplate")) ctx.Db().Execute("UPDATE IOTemplate SET MinInput = MinCap * MinHR");
        }
        DropColumnIfExists(ctx, "IOTemplate", "MinHR");
    }
    return true;
}

bool ConvertThermalImportMinInput(UpgradeContext& ctx) {
    // The import table is converted by the same formula as IOCurve, so that both hold an input at
    // minimum load and not one an input and the other a rate.
    if (NeedsColumns(ctx, "zzzThermalIOImport", {"MinInput"}, "Error in updating zzzThermalIOImport table -- "))
        Replace(ctx, "zzzThermalIOImport", "MinInput", "MinCap * MinHR", "MinHR");
    return true;
}

// Validation rules are not kept by this database: nothing to clear.
bool ClearSummerCapMultiplierRule(UpgradeContext& ctx) {
    // What is left of the step is the demand that the column exists; no row is read or changed.
    RequireColumn(ctx, "IOCurve", "SummerCapMultiplier");
    return true;
}

bool ClearBidCurveRules(UpgradeContext& ctx) {
    // As with the capacity multiplier, only the presence of the later bid columns is demanded.
    // Bid1 is not in the list because ConvertBidCurveMinInputBid drops it.
    for (const char* c : {"Bid2", "Bid3", "Bid4", "Bid5", "Bid6", "Bid7"}) RequireColumn(ctx, "BidCurve", c);
    return true;
}

bool CreateBidHourlyCurveTable(UpgradeContext& ctx) {
    CreateTableIfMissing(ctx, "BidHourlyCurve");
    return true;
}

// Only the curve table is probed: the import table gets its column together
// with the curves'. An import table that already has it is left as it is, so
// that the step cannot fail at every open.
bool AddIOCurveRampDownRate(UpgradeContext& ctx) {
    if (!AddColumnIfMissing(ctx, "IOCurve", "RampDownRate", db::Value())) return true;
    // A unit ramps down as fast as it ramps up unless told otherwise: RampRate 3 gives 3, and a
    // Null RampRate gives 5000. The import table's column, added next, stays Null instead of being
    // derived.
    ctx.Db().Execute("UPDATE IOCurve SET RampDownRate = COALESCE(RampRate, 5000)");
    AddColumnIfMissing(ctx, "zzzThermalIOImport", "RampDownRate", db::Value());
    return true;
}

bool AddIOCurveQuickStart(UpgradeContext& ctx) {
    // The curve table decides for both tables, as in AddIOCurveRampDownRate. Curves start as
    // false, while import rows start as Null, so an import row does not state a value nobody
    // entered.
    if (!AddColumnIfMissing(ctx, "IOCurve", "QuickStart", db::Value(false))) return true;
    AddColumnIfMissing(ctx, "zzzThermalIOImport", "QuickStart", db::Value());
    return true;
}

// ---- thermal operating tables ----

bool CreateThermalPlantTables(UpgradeContext& ctx) {
    // ThermalPlantAssignment stands for the pair: when it is there, ThermalPlant is not looked at.
    if (ctx.TableExists("ThermalPlantAssignment")) return true;
    CreateTableOfStamp(ctx, "ThermalPlantAssignment", 20080601);
    CreateTableIfMissing(ctx, "ThermalPlant");
    return true;
}

bool CreateTransitionAndDerationTables(UpgradeContext& ctx) {
    // The tables are checked one by one at every run, ahead of the test on LoadArea, so a case
    // that already has the cost columns still gets a table it lacks.
    for (const char* t :
         {"GenTransitionRate", "InterfaceTransitionRate", "LoadAreaLoadPattern", "LoadAreaLoadPatternProb", "GenCapacityDeration"})
        CreateTableIfMissing(ctx, t);
    // Cost_UB stands for all three cost columns. A case that has it keeps its bounds, and
    // parameter 32 is not read.
    if (ctx.ColumnExists("Cost_UB", "LoadArea")) return true;
    // The penalty converted to a whole number: a fraction rounds half to even;
    // text that is no number stops the step.
    long bound = 2000;
    // Without parameter 32 the bound stays 2000. In the default rounding mode 1500.5 becomes 1500
    // and 1501.5 becomes 1502, which differs from std::round, so swapping the function would
    // change stored values.
    if (auto v = ParameterValue(ctx, 32)) bound = static_cast<long>(std::nearbyint(ParseNumber(*v)));
    // Both bounds get the same number and there is one block, so the area starts with a single
    // flat cost and not a range: a parameter of 1500 gives 1500 to 1500.
    AddColumnIfMissing(ctx, "LoadArea", "Cost_UB", db::Value(static_cast<double>(bound)));
    AddColumnIfMissing(ctx, "LoadArea", "Cost_LB", db::Value(static_cast<double>(bound)));
    AddColumnIfMissing(ctx, "LoadArea", "Cost_Blocks", db::Value(1.0));
    return true;
}

bool CreateThermalOperationConstraintTable(UpgradeContext& ctx) {
    CreateOnCatalog(ctx, "ThermalOperationConstraint", 20090529);
    return true;
}

bool CreateGenStartupCostTable(UpgradeContext& ctx) {
    // The starting rows depend on the table being new. Each generator of type 1 gets one, with its
    // former StartupCost as the fixed part, a cold start cost of 0 and its own fuel as the startup
    // fuel. Generators of other types get none.
    if (!CreateOnCatalog(ctx, "GenStartupCost", 20100608)) return true;
    ctx.Db().Execute(
        "INSERT INTO GenStartupCost (GeneratorKey, StartupCostFixed, ColdStartCost, StartupFuelID, Alpha) "
        "SELECT GeneratorKey, StartupCost, 0.0, FuelID, 1.0 FROM Generator WHERE GeneratorType = 1 ORDER BY rowid");
    return true;
}

// INTEGER and LONG are one stored type: the plant numbers need no rebuild.
bool RetypeThermalPlantAssignment(UpgradeContext& ctx) {
    RequireColumn(ctx, "ThermalPlantAssignment", "PlantID");
    return true;
}

bool AddGenStartupCostStartupTime(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "GenStartupCost", "StartupTime", db::Value(1.0));
    return true;
}

bool CreateRampingRatePenaltyTable(UpgradeContext& ctx) {
    CreateTableIfMissing(ctx, "RampingRatePenalty");
    return true;
}

bool CreateThermalInitCommitStatusTable(UpgradeContext& ctx) {
    // Every generator of type 1 present at this moment gets the same pair, 200 and 999. Because
    // the rows are tied to creating the table, running the step again does not add rows for units
    // entered later.
    if (!CreateOnCatalog(ctx, "ThermalInitCommitStatus", 20141001)) return true;
    ctx.Db().Execute(
        "INSERT INTO ThermalInitCommitStatus (GeneratorKey, InitialCommitStatus, InitialAccumulateCommitHours) "
        "SELECT GeneratorKey, 200, 999 FROM Generator WHERE GeneratorType = 1 ORDER BY rowid");
    return true;
}

bool RetypeThermalOperationConstraint(UpgradeContext& ctx) {
    // Three cases: a missing table is created in its declared form, a table whose Value column is
    // not REAL is rebuilt, and a table that already has REAL is left alone.
    if (!ctx.TableExists("ThermalOperationConstraint")) {
        CreateDeclaredTable(ctx, "ThermalOperationConstraint");
        return true;
    }
    for (const auto& c : db::ListColumns(ctx.Db(), "ThermalOperationConstraint"))
        if (c.name == "Value" && c.declaredType != "REAL") {
            // The column list was read before the rebuild and describes the former table, so the
            // loop is left at once. The type is compared as text, and any spelling other than REAL
            // leads to a rebuild.
            RebuildTable(ctx, "ThermalOperationConstraint", {});
            break;
        }
    return true;
}

// ---- maintenance ----

bool CreateGenMaintTable(UpgradeContext& ctx) {
    if (!NeedsTable(ctx, "GenMaint", "Error in updating GenMaint table -- ")) return true;
    // The columns listed are those of this stage. AddGenMaintScheduleOption later replaces Fixed
    // by ScheduleOption, and AddMaintenanceHours adds the hours, so both have to run after this
    // step.
    CreateTableWith(ctx, "GenMaint", 20030510,
                    {"ID", "SubID", "GeneratorKey", "WindowStart", "WindowEnd", "Duration", "Fixed", "MaintStart",
                     "MaintEnd", "DeratedCap"});
    if (!ctx.TableExists("MaintenanceSchedule")) return true;
    // One counter runs across all units, so IDs are unique in the table and not per unit: two rows
    // of one unit and one of the next give 1, 2 and 3, each with SubID 1.
    long id = 0;
    for (const auto& row :
         ReadRows(ctx, "SELECT GeneratorKey, DateStart, DateEnd, Fixed, DeratedCapacity FROM MaintenanceSchedule "
                       "ORDER BY GeneratorKey, rowid")) {
        ++id;
        // The first ten characters are the date; a time after them is cut off. Null becomes an
        // empty text, which fails the length test below instead of reaching DayNumber.
        const std::string start = row.at("DateStart").IsNull() ? "" : row.at("DateStart").AsText().substr(0, 10);
        const std::string end = row.at("DateEnd").IsNull() ? "" : row.at("DateEnd").AsText().substr(0, 10);
        Row out{{"ID", id}, {"SubID", 1}, {"GeneratorKey", row.at("GeneratorKey")},
                {"Fixed", row.at("Fixed")}, {"DeratedCap", row.at("DeratedCapacity")}};
        // Both dates are needed. If one is missing or short, the row is still inserted with its
        // key, flag and capacity, but without dates, window or duration. The window covers whole
        // calendar years: 2003-12-20 to 2004-01-05 gives 2003-01-01 to 2004-12-31.
        if (start.size() == 10 && end.size() == 10) {
            out["MaintStart"] = db::Value(start + " 00:00:00");
            out["MaintEnd"] = db::Value(end + " 00:00:00");
            out["WindowStart"] = db::Value(start.substr(0, 4) + "-01-01 00:00:00");
            out["WindowEnd"] = db::Value(end.substr(0, 4) + "-12-31 00:00:00");
            // Both end days count, hence the 1: 2003-12-20 to 2004-01-05 lasts 17 days, and equal
            // dates give 1.
            out["Duration"] = db::Value(DayNumber(end) - DayNumber(start) + 1);
        }
        InsertRow(ctx, "GenMaint", out);
    }
    return true;
}

bool AddGenMaintScheduleOption(UpgradeContext& ctx) {
    if (!ProbeFinds(ctx, Probe::ColumnMissing, "GenMaint", {"ScheduleOption"}, "Error in updating GenMaint table -- "))
        return true;
    AddDeclaredColumn(ctx, "GenMaint", "ScheduleOption");
    if (ctx.ColumnExists("Fixed", "GenMaint")) {
        // Any nonzero flag counts as fixed, so -1 and 1 both become USER, and 0 becomes TQ. Rows
        // with a Null flag are passed over and keep the new column's initial value. The flag is
        // dropped only after it has been translated.
        ctx.Db().Execute("UPDATE GenMaint SET ScheduleOption = CASE WHEN Fixed <> 0 THEN 'USER' ELSE 'TQ' END "
                         "WHERE Fixed IS NOT NULL");
        DropColumn(ctx, "GenMaint", "Fixed");
    }
    return true;
}

// Must run after CreateGenMaintTable, which reads MaintenanceSchedule to fill GenMaint. In the
// other order the schedules would be gone before they were copied, and GenMaint would start empty.
bool DropObsoleteMaintenanceTables(UpgradeContext& ctx) {
    // In this order; the first table missing ends the step without a word,
    // so a schedule without its needs table stays.
    try {
        for (const char* t : {"MaintenanceNeed", "MaintenanceSchedule"}) {
            if (!ctx.TableExists(t)) break;
            DropTableIfExists(ctx, t);
        }
    } catch (const std::exception& e) {
        ReportOwnFailure(ctx, "Error in deleting obsolete Maintenance tables -- ", e);
    }
    return true;
}

bool AddMaintenanceHours(UpgradeContext& ctx) {
    // Only the maintenance start hour is probed: a case that has it gets
    // neither the maintenance nor the transmission schedule hours.
    if (ctx.ColumnExists("MaintStartHour", "GenMaint")) return true;
    // Hours 1 to 24 cover the whole day, so rows that so far held dates alone keep their meaning.
    // The BranchMER hours get the same defaults for the same reason.
    AddColumnIfMissing(ctx, "GenMaint", "MaintStartHour", db::Value(1));
    AddColumnIfMissing(ctx, "GenMaint", "MaintEndHour", db::Value(24));
    AddColumnIfMissing(ctx, "BranchMER", "Hour1", db::Value(1));
    AddColumnIfMissing(ctx, "BranchMER", "Hour2", db::Value(24));
    return true;
}

// ---- generation distribution ----

bool CreateGenerationDistributionTable(UpgradeContext& ctx) {
    CreateOnCatalog(ctx, "GenerationDistribution", 20090529);
    return true;
}

// ---- fuels ----

bool CreateGenMultiFuelTable(UpgradeContext& ctx) {
    CreateOnProbe(ctx, "GenMultiFuel", {"GenMultiFuelID"}, 20030510);
    return true;
}

bool CreateFuelCostDailyTable(UpgradeContext& ctx) {
    CreateOnProbe(ctx, "FuelCostDaily", {"FuelID"}, 20030510);
    return true;
}

bool CreateFuelSwitchTable(UpgradeContext& ctx) {
    if (!NeedsTable(ctx, "FuelSwitch", "Error in FuelSwitch table -- ")) return true;
    // The fuel is looked up by name before one is added, so a second run or a DummyFuel entered by
    // hand does not lead to a duplicate. Of several with this name, the one with the lowest rowid
    // is used.
    db::Value id = ctx.Db().Scalar("SELECT FuelID FROM Fuel WHERE FuelName = 'DummyFuel' ORDER BY rowid LIMIT 1");
    if (id.IsNull()) {
        // The database numbers the fuel; its id is kept as a 32-bit number.
        ctx.Db().Execute("INSERT INTO Fuel (FuelName) VALUES ('DummyFuel')");
        id = ctx.Db().Scalar("SELECT FuelID FROM Fuel WHERE rowid = ?1", {ctx.Db().LastInsertId()});
    }
    // A schedule row of any year is enough to skip this. Otherwise the fuel gets one row for year
    // 0 with V1 to V12 at 0.0, so that it has a cost, and that cost is nothing.
    if (ctx.Db().Scalar("SELECT 1 FROM FuelCostSchedule WHERE FuelID = ?1", {id}).IsNull()) {
        Row row{{"FuelID", id}, {"Year", 0}};
        for (int m = 1; m <= 12; ++m) row["V" + std::to_string(m)] = db::Value(0.0);
        InsertRow(ctx, "FuelCostSchedule", row);
    }
    // FuelSwitch is created only once the fuel and its costs exist. If something fails before this
    // line, the table is still missing, so a later run goes through the step again, and the
    // lookups above keep it from adding the fuel or its costs twice.
    CreateTableOfStamp(ctx, "FuelSwitch", 20041109);
    // Each IOCurve row gives one row here. Both multipliers are 1.0, so naming the dummy fuel as
    // secondary fuel does not scale anything.
    ctx.Db().Execute(
        "INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel, CAP_Multiplier, HR_Multiplier, FSW_TOL) "
        "SELECT GeneratorKey, ?1, 1.0, 1.0, 0.0 FROM IOCurve ORDER BY GeneratorKey",
        {id});
    return true;
}

bool CreateFuelAssignmentTable(UpgradeContext& ctx) {
    if (!NeedsTable(ctx, "FuelAssignment", "Error in FuelSwitch table -- ")) return true;
    // One row per IOCurve row, with all seven primary shares at 100 and all seven secondary shares
    // at 0. The two shares of a block add up to 100.
    CreateTableOfStamp(ctx, "FuelAssignment", 20041109);
    ctx.Db().Execute(
        "INSERT INTO FuelAssignment (GeneratorKey, PctPrim_MinCap, PctPrim_IncCap2, PctPrim_IncCap3, PctPrim_IncCap4, "
        "PctPrim_IncCap5, PctPrim_IncCap6, PctPrim_IncCap7, PctSecd_MinCap, PctSecd_IncCap2, PctSecd_IncCap3, "
        "PctSecd_IncCap4, PctSecd_IncCap5, PctSecd_IncCap6, PctSecd_IncCap7) SELECT GeneratorKey, 100, 100, 100, "
        "100, 100, 100, 100, 0, 0, 0, 0, 0, 0, 0 FROM IOCurve ORDER BY GeneratorKey");
    return true;
}

bool AddFuelGroupID(UpgradeContext& ctx) {
    // The default 0 points to the row numbered 0 that CreateFuelGroupTable inserts, so existing
    // fuels belong to a group that exists once both steps have run.
    if (NeedsColumns(ctx, "Fuel", {"FuelGroupID"}, "Error in creating Fuel table on FuelGroupID-- "))
        AddColumnIfMissing(ctx, "Fuel", "FuelGroupID", db::Value(0));
    return true;
}

bool CreateFuelGroupTable(UpgradeContext& ctx) {
    if (!NeedsTable(ctx, "FuelGroup", "Error in creating FuelGroup table -- ")) return true;
    CreateTableOfStamp(ctx, "FuelGroup", 20060428);
    ctx.Db().Execute(
        "INSERT INTO FuelGroup (FuelGroupID, FuelGroupName, MCVariation, MCPercentile, MCDistribution) "
        "VALUES (0, 'FuelGroup0', 0, 50, 0)");
    return true;
}

// ---- emissions ----

bool CreateEmissionRateTable(UpgradeContext& ctx) {
    // First of a chain over EmissionRate. AddEmissionRateCostAdder widens it,
    // RebuildEmissionRateByFuel adds year and fuel, CreateEmissionTypeTable turns its columns into
    // rows by type, and SplitEmissionRates moves those rows to EmissionFuel and
    // EmissionRateForSingleUnit. Each step builds on the layout left by the one before, so their
    // order matters.
    if (NeedsTable(ctx, "EmissionRate", Message("EmissionRate"), {"GeneratorKey"}))
        CreateTableWith(ctx, "EmissionRate", 20031205, {"GeneratorKey", "SO2", "NOx", "CO2"});
    return true;
}

bool AddEmissionRateCostAdder(UpgradeContext& ctx) {
    // Needed before RebuildEmissionRateByFuel, whose INSERT reads CostAdder from the former table
    // and would fail without the column.
    if (NeedsColumns(ctx, "EmissionRate", {"CostAdder"}, "Error in updating CostAdder for EmissionRate table -- "))
        AddColumnIfMissing(ctx, "EmissionRate", "CostAdder", db::Value(0.0));
    return true;
}

bool RebuildEmissionRateByFuel(UpgradeContext& ctx) {
    if (!NeedsColumns(ctx, "EmissionRate", {"Year", "FuelID"}, "Error in EmissionRate table -- ")) return true;
    // The former table steps aside under another name, so that the new layout can take the name
    // EmissionRate while the old rows can still be read. Emx1 is dropped after the copy; until
    // then it holds the only copy of the rates.
    ctx.Db().Execute("ALTER TABLE EmissionRate RENAME TO Emx1");
    CreateTableWith(ctx, "EmissionRate", 20041109, {"GeneratorKey", "Year", "FuelID", "SO2", "NOx", "CO2", "CostAdder"});
    // Each rate takes its unit's fuel; rates of keys without a unit are dropped.
    ctx.Db().Execute(
        "INSERT INTO EmissionRate (GeneratorKey, Year, FuelID, SO2, NOx, CO2, CostAdder) "
        "SELECT Generator.GeneratorKey, 0, Generator.FuelID, Emx1.SO2, Emx1.NOx, Emx1.CO2, Emx1.CostAdder "
        "FROM Generator INNER JOIN Emx1 ON Generator.GeneratorKey = Emx1.GeneratorKey "
        "ORDER BY Generator.GeneratorKey, Emx1.rowid");
    ctx.Db().Execute("DROP TABLE Emx1");
    return true;
}

bool CreateEmissionTypeTable(UpgradeContext& ctx) {
    // Runs at every call, ahead of the test for the table. It sets a constant, so repeating it
    // changes nothing further, and a case that already has EmissionType gets the name too.
    ctx.Db().Execute("UPDATE SimulationControl SET Name = 'Emission Group Type Indices' WHERE ParameterID = 705");
    if (ctx.TableExists("EmissionType")) return true;
    CreateTableOfStamp(ctx, "EmissionType", 20080601);
    for (const auto& [id, name] : {std::pair{0, "SO2"}, std::pair{1, "NOx"}, std::pair{2, "CO2"}})
        ctx.Db().Execute("INSERT INTO EmissionType (ID, Name, Monitor) VALUES (?1, ?2, -1)", {id, name});
    // The rows are held in memory because the table is dropped and created again under the same
    // name. Nothing below can read them from the database any more.
    const auto old = ReadRows(ctx, "SELECT * FROM EmissionRate ORDER BY rowid");
    ctx.Db().Execute("DROP TABLE EmissionRate");
    CreateTableOfStamp(ctx, "EmissionRate", 20080601);
    // SELECT * returns whatever columns the former layout had. A column it lacks is read as Null
    // here, where at() would throw.
    auto get = [](const Row& r, const char* c) {
        auto it = r.find(c);
        return it == r.end() ? db::Value() : it->second;
    };
    for (const auto& r : old) {
        const char* pollutants[] = {"SO2", "NOx", "CO2"};
        // The loop index is both the position in pollutants and the ID inserted into EmissionType
        // above, so the two lists must keep the same order. An old row with SO2 1.2, NOx 0.4, CO2
        // 120 and CostAdder 5 becomes (0, 1.2, 5), (1, 0.4, 0) and (2, 120, 0). The adder stays on
        // one row so that it does not appear three times. EmissionUnit 1 sends the rows down the
        // per-unit path of SplitEmissionRates.
        for (int type = 0; type < 3; ++type)
            InsertRow(ctx, "EmissionRate",
                      {{"GeneratorKey", get(r, "GeneratorKey")}, {"Year", get(r, "Year")}, {"FuelID", get(r, "FuelID")},
                       {"EmissionType", type}, {"EmissionRate", get(r, pollutants[type])}, {"EmissionUnit", 1},
                       {"CostAdder", type == 0 ? get(r, "CostAdder") : db::Value(0.0)}});
    }
    return true;
}

bool AddEmissionTypeType(UpgradeContext& ctx) {
    // CreateEmissionFuelTable selects types by Type = 0, so this column has to exist before that
    // step runs, and its default makes existing types count there.
    AddColumnIfMissing(ctx, "EmissionType", "Type", db::Value(0));
    return true;
}

bool CreateEmissionRateForSingleUnitTable(UpgradeContext& ctx) {
    if (ctx.TableExists("EmissionRateForSingleUnit")) {
        // The column MinInput marks the former layout. Such a table is dropped together with its
        // rows, which are not carried over; one without that column is taken as current and kept.
        if (!ctx.ColumnExists("MinInput", "EmissionRateForSingleUnit")) return true;
        ctx.Db().Execute("DROP TABLE EmissionRateForSingleUnit");
    }
    CreateDeclaredTable(ctx, "EmissionRateForSingleUnit");
    return true;
}

bool CreateEmissionFuelTable(UpgradeContext& ctx) {
    if (!CreateOnCatalog(ctx, "EmissionFuel", 20111201)) return true;
    // The two tables are joined without a condition, so every type with Type 0 is paired with
    // every fuel: 3 types and 10 fuels give 30 rows, each for year 0 with rate 0.
    // SplitEmissionRates later overwrites the pairs for which a rate is known.
    ctx.Db().Execute(
        "INSERT INTO EmissionFuel (EmissionID, FuelID, Year, EmissionRate) SELECT EmissionType.ID, Fuel.FuelID, 0, 0 "
        "FROM EmissionType, Fuel WHERE EmissionType.Type = 0 ORDER BY EmissionType.rowid, Fuel.rowid");
    return true;
}

bool SplitEmissionRates(UpgradeContext& ctx) {
    const auto rates = ReadRows(ctx, "SELECT * FROM EmissionRate ORDER BY rowid");
    // This is what makes the step repeatable. It empties EmissionRate at its end, so a second run
    // stops here, before the DELETE below would wipe the rows the first run produced.
    if (rates.empty()) return true;
    ctx.Db().Execute("DELETE FROM EmissionRateForSingleUnit");
    // The first curve row of each unit.
    std::map<long long, Row> curves;
    // emplace ignores a key it already has, so the row order decides which curve is kept.
    // std::move is only a cast at this point; the row is moved inside emplace, after its key has
    // been read.
    for (auto& c : ReadRows(ctx, "SELECT * FROM IOCurve WHERE GeneratorKey IS NOT NULL ORDER BY rowid"))
        curves.emplace(c.at("GeneratorKey").AsInt64(), std::move(c));
    for (const auto& r : rates) {
        const db::Value type = r.at("EmissionType");
        // Unit 2 means a rate per fuel; Null and any other number mean a rate per generating unit.
        const bool perFuel = !r.at("EmissionUnit").IsNull() && r.at("EmissionUnit").AsInt64() == 2;
        // A rate may name a type that EmissionType does not list. It is added under a made-up
        // name, for example Type7 for ID 7, so that the update below has a row to work on.
        if (ctx.Db().Scalar("SELECT 1 FROM EmissionType WHERE ID = ?1", {type}).IsNull())
            ctx.Db().Execute("INSERT INTO EmissionType (ID, Name) VALUES (?1, ?2)",
                             {type, "Type" + (type.IsNull() ? std::string() : type.AsText())});
        // Set once for every rate row, so when rows of one type differ in their unit, the row with
        // the highest rowid decides: 0 for rates per fuel, -1 for the rest.
        ctx.Db().Execute("UPDATE EmissionType SET Type = ?1 WHERE ID = ?2", {perFuel ? 0 : -1, type});
        if (perFuel) {
            const db::Params key{type, r.at("FuelID"), r.at("Year")};
            // The row is inserted only when CreateEmissionFuelTable or an earlier rate has not
            // already made it, and the rate is then set by the update. Several generators burning
            // one fuel share this row, so the last of their rates for the same type, fuel and year
            // remains.
            if (ctx.Db().Scalar("SELECT 1 FROM EmissionFuel WHERE EmissionID = ?1 AND FuelID = ?2 AND Year = ?3", key).IsNull())
                ctx.Db().Execute("INSERT INTO EmissionFuel (EmissionID, FuelID, Year) VALUES (?1, ?2, ?3)", key);
            ctx.Db().Execute("UPDATE EmissionFuel SET EmissionRate = ?1 WHERE EmissionID = ?2 AND FuelID = ?3 AND Year = ?4",
                             {r.at("EmissionRate"), type, r.at("FuelID"), r.at("Year")});
            continue;
        }
        // A rate per unit is spread over the blocks of the unit's curve. Without a generator key
        // or a curve there are no blocks, so the rate is passed over and goes away when
        // EmissionRate is emptied below.
        const auto curve = r.at("GeneratorKey").IsNull() ? curves.end() : curves.find(r.at("GeneratorKey").AsInt64());
        if (curve == curves.end()) continue;
        const auto& c = curve->second;
        Row out{{"GeneratorKey", r.at("GeneratorKey")}, {"EmissionID", type},        {"FuelID", r.at("FuelID")},
                {"Year", r.at("Year")},                 {"CostAdder", r.at("CostAdder")}, {"NumBlock", c.at("NumBlock")},
                {"MinCap", c.at("MinCap")}};
        // Starts at 2 because the size of the first block is MinCap, copied above.
        for (int b = 2; b <= 7; ++b) out["IncCap" + std::to_string(b)] = c.at("IncCap" + std::to_string(b));
        // Blocks up to NumBlock get the rate, the others 0: with NumBlock 3, IncEmissionRate1 to 3
        // carry it and 4 to 7 are 0.0. A Null NumBlock counts as 0, which leaves all seven at 0.0.
        const long blocks = c.at("NumBlock").IsNull() ? 0 : static_cast<long>(c.at("NumBlock").AsInt64());
        for (int b = 1; b <= 7; ++b)
            out["IncEmissionRate" + std::to_string(b)] = b <= blocks ? r.at("EmissionRate") : db::Value(0.0);
        InsertRow(ctx, "EmissionRateForSingleUnit", out);
    }
    ctx.Db().Execute("DELETE FROM EmissionRate");
    return true;
}

bool CreateEmissionAllowanceTable(UpgradeContext& ctx) {
    CreateOnProbe(ctx, "EmissionAllowance", {"EmGroupID"}, 20031205);
    return true;
}
bool CreateEmissionGroupDefTable(UpgradeContext& ctx) {
    CreateOnProbe(ctx, "EmissionGroupDef", {"EmGroupID"}, 20031205);
    return true;
}
bool CreateEmissionGroupTable(UpgradeContext& ctx) {
    CreateOnProbe(ctx, "EmissionGroup", {"GeneratorKey"}, 20031205);
    return true;
}

bool AssignDefaultEmissionGroup(UpgradeContext& ctx) {
    db::Value group = ctx.Db().Scalar("SELECT EmGroupID FROM EmissionGroupDef ORDER BY rowid LIMIT 1");
    // The query above yields Null both for an empty table and for a first row without a number.
    // This second query tells them apart, since the first case gets a default group and the second
    // ends in an error.
    if (ctx.Db().Scalar("SELECT 1 FROM EmissionGroupDef LIMIT 1").IsNull()) {
        ctx.Db().Execute("INSERT INTO EmissionGroupDef (EmGroupID, EmGroupName) VALUES (0, 'System Emission')");
        group = db::Value(0);
    } else if (group.IsNull()) {
        // The first group's number as a whole number: a group without one ends
        // the upgrade.
        throw UpgradeError(kInvalidUseOfNullNumber, "Invalid use of Null (the first row of EmissionGroupDef has no EmGroupID)");
    }
    // Units that already belong to a group are left out, so repeating the step adds nothing for
    // them. The inner IS NOT NULL is essential: one Null in the list of a NOT IN makes the test
    // unknown for every other key, and no unit would be assigned.
    ctx.Db().Execute(
        "INSERT INTO EmissionGroup (GeneratorKey, EmGroupID) SELECT GeneratorKey, ?1 FROM Generator "
        "WHERE GeneratorType = 1 AND GeneratorKey NOT IN (SELECT DISTINCT GeneratorKey FROM EmissionGroup "
        "WHERE GeneratorKey IS NOT NULL) ORDER BY rowid",
        {db::Value(group.AsInt64())});
    return true;
}

// ---- monthly schedules ----

bool AddHourlyResourceCostTypes(UpgradeContext& ctx) {
    // Both types share one try block, so a failure on the first skips the second, and one report
    // covers the pair.
    try {
        AddScheduleTypeWhenMissing(ctx, 4, 1, "VOMCost", " Monthly Variable O&M in $/MWh");
        AddScheduleTypeWhenMissing(ctx, 4, 2, "FOMCost", " Monthly Fixed O&M in $");
    } catch (const std::exception& e) {
        ReportOwnFailure(ctx, "Error in updating the Monthly VOM or FOM table -- ", e);
    }
    return true;
}

bool AddDispatchCostTypes(UpgradeContext& ctx) {
    // The hydro entry stands for both unit kinds. Once it exists, neither the types nor the zero
    // costs are written again, so costs entered since then are kept.
    if (!ctx.Db().Scalar("SELECT 1 FROM MonthlyVariableScheduleType WHERE GeneratorType = 2 AND DataTypeID = 9").IsNull())
        return true;
    AddScheduleType(ctx, 2, 9, "DispatchCost", "Dispatch cost of hydro in &/MWh");
    AddScheduleType(ctx, 4, 9, "DispatchCost", "Dispatch cost of hourly resource in &/MWh");
    for (const char* t : {"Hydro", "HourlyResource"})
        for (const auto& r : ReadRows(ctx, "SELECT GeneratorKey FROM " + Q(t) + " ORDER BY rowid"))
            AddYearZeroSchedule(ctx, 9, r.at("GeneratorKey"), db::Value(0.0));
    return true;
}

bool AddPSStorageLevelTypes(UpgradeContext& ctx) {
    // Cases without pumped storage do not get the two types either. Those with units need
    // PumpedStorage.PlantID and the plant table in place, so AddPSMinimaAndPlantID and
    // CreatePumpedStoragePlantTable have to come first.
    if (ctx.Db().Scalar("SELECT 1 FROM PumpedStorage LIMIT 1").IsNull()) return true;
    if (!ctx.Db().Scalar("SELECT 1 FROM MonthlyVariableScheduleType WHERE DataTypeID = 7 OR DataTypeID = 8").IsNull())
        return true;
    AddScheduleType(ctx, 3, 7, "StorageLevel", "Reservoir storage level");
    AddScheduleType(ctx, 3, 8, "CapacityFactor", "Capacity Factor");
    // The first plant of each number, as a search from the first row finds it.
    std::map<long long, Row> plants;
    for (auto& p : ReadRows(ctx, "SELECT PlantID, StartVolume, NumUnits, PlantCapFactor FROM PumpedStoragePlant "
                                 "WHERE PlantID IS NOT NULL ORDER BY rowid"))
        plants.emplace(p.at("PlantID").AsInt64(), std::move(p));
    for (const auto& unit : ReadRows(ctx, "SELECT GeneratorKey, PlantID FROM PumpedStorage ORDER BY rowid")) {
        // A Null PlantID fails the search for the unit's plant, which ends the
        // upgrade; a unit whose plant is not there gets no level rows.
        if (unit.at("PlantID").IsNull())
            throw UpgradeError(kInvalidArgumentNumber,
                               "Arguments are of the wrong type, are out of acceptable range, or are in conflict with "
                               "one another. (PumpedStorage unit with GeneratorKey " +
                                   unit.at("GeneratorKey").AsText() + " has no PlantID)");
        const auto found = plants.find(unit.at("PlantID").AsInt64());
        if (found == plants.end()) continue;
        const auto& p = found->second;
        const double units = p.at("NumUnits").IsNull() ? 0 : p.at("NumUnits").AsDouble();
        const double volume = p.at("StartVolume").IsNull() ? 0 : p.at("StartVolume").AsDouble();
        // The plant's start volume is shared equally by its units: 1200 over 4 units gives 300
        // each. A unit count of 0 or Null gives level 0.0 instead of a division by zero. The
        // capacity factor belongs to each unit in full and is not divided.
        AddYearZeroSchedule(ctx, 7, unit.at("GeneratorKey"), db::Value(units == 0 ? 0.0 : volume / units));
        AddYearZeroSchedule(ctx, 8, unit.at("GeneratorKey"), p.at("PlantCapFactor"));
    }
    return true;
}

bool AddHydroPvalueType(UpgradeContext& ctx) {
    // Only the type is registered, and only for cases with hydro units; no schedule rows are
    // written for it.
    if (ctx.Db().Scalar("SELECT 1 FROM Hydro LIMIT 1").IsNull()) return true;
    if (!ctx.Db().Scalar("SELECT 1 FROM MonthlyVariableScheduleType WHERE DataTypeID = 10").IsNull()) return true;
    AddScheduleType(ctx, 2, 10, "Pvalue", "PValue for re-dispatch");
    return true;
}

// ---- hydro ----

bool CreateHydroTable(UpgradeContext& ctx) {
    if (!NeedsTable(ctx, "Hydro", Message("Hydro"))) return true;
    CreateTableWith(ctx, "Hydro", 20041015, {"GeneratorKey", "CurveID", "UseGivenSchedule", "Multiplier"});
    // Each generator of type 2 gets one row with curve 0, the given-schedule flag off and
    // multiplier 1. ConvertHydroUseGivenSchedule later reads that flag, and its 0 becomes
    // ScheduleMode 2.
    ctx.Db().Execute(
        "INSERT INTO Hydro (GeneratorKey, CurveID, UseGivenSchedule, Multiplier) SELECT GeneratorKey, 0, 0, 1 "
        "FROM Generator WHERE GeneratorType = 2 AND GeneratorKey NOT IN (SELECT DISTINCT GeneratorKey FROM Hydro "
        "WHERE GeneratorKey IS NOT NULL) ORDER BY rowid");
    return true;
}

bool CreateHydroCurveTable(UpgradeContext& ctx) {
    CreateOnProbe(ctx, "HydroCurve", {}, 20041015);
    return true;
}
bool CreateHydroFixedScheduleTable(UpgradeContext& ctx) {
    CreateOnProbe(ctx, "HydroFixedSchedule", {}, 20041015);
    return true;
}

bool AddHydroMultiplier(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "Hydro", {"Multiplier"}, "Error in updating Hydro table -- "))
        AddColumnIfMissing(ctx, "Hydro", "Multiplier", db::Value(1.0));
    return true;
}

bool AddHydroPlantID(UpgradeContext& ctx) {
    if (!NeedsColumns(ctx, "Hydro", {"PlantID"}, "Error in updating Hydro table -- ")) return true;
    // 0 stands for no plant yet, as CreateHydroPlantTable numbers its plants from 1.
    AddColumnIfMissing(ctx, "Hydro", "PlantID", db::Value(0));
    // The key GenKey_PK: two rows of one unit fail it and end the upgrade.
    RebuildTable(ctx, "Hydro", {});
    return true;
}

bool CreateHydroPlantTable(UpgradeContext& ctx) {
    if (!NeedsTable(ctx, "HydroPlant", "Error in CreateHydroPlant table -- ")) return true;
    CreateTableOfStamp(ctx, "HydroPlant", 20060428);
    // Numbers advance only for areas that have hydro units. With 2 units in the first area, none
    // in the second and 1 in the third, the plants are 1 and 2, and the unit of the third area
    // gets PlantID 2.
    long plant = 1;
    for (const auto& area : ReadRows(ctx, "SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY rowid")) {
        const db::Params id{area.at("LoadAreaID")};
        // Hydro has no area of its own, so the count goes through Generator. An area with a Null
        // number matches nothing, counts 0 and gets no plant.
        const long long units = ctx.Db()
                                    .Scalar("SELECT COUNT(*) FROM Hydro INNER JOIN Generator ON Hydro.GeneratorKey = "
                                            "Generator.GeneratorKey WHERE Generator.LoadAreaID = ?1",
                                            id)
                                    .AsInt64();
        if (units == 0) continue;
        // All hydro units of an area join the one plant created for it. Units whose generator
        // matches no listed area are not touched and keep the PlantID they had.
        ctx.Db().Execute(
            "UPDATE Hydro SET PlantID = ?1 WHERE GeneratorKey IN (SELECT GeneratorKey FROM Generator WHERE LoadAreaID = ?2)",
            {plant, area.at("LoadAreaID")});
        ctx.Db().Execute(
            "INSERT INTO HydroPlant (PlantID, PlantName, NumUnits, MaxHydroCap, MinHydroCap, StartVolume, EndVolume, "
            "Efficiency, LoadAreaID) VALUES (?1, ?2, ?3, 0, 0, 0, 0, 1, ?4)",
            {plant, "HYPlant_" + area.at("LoadAreaName").AsText(), units, area.at("LoadAreaID")});
        ++plant;
    }
    return true;
}

bool CreateHydroPlantMonthlyVariableTable(UpgradeContext& ctx) {
    if (NeedsTable(ctx, "HydroPlantMonthlyVariable", "Error in CreateHydroPlantMonthlyVariable table -- "))
        CreateDeclaredTable(ctx, "HydroPlantMonthlyVariable");
    return true;
}

bool CreateHydroPlantWeeklyVariableTable(UpgradeContext& ctx) {
    if (NeedsTable(ctx, "HydroPlantWeeklyVariable", "Error in CreateHydroPlantWeeklyVariable table -- "))
        CreateDeclaredTable(ctx, "HydroPlantWeeklyVariable");
    return true;
}

bool CreateHydroScenarioTable(UpgradeContext& ctx) {
    // Any other probe error ends the step without a message; the group is
    // still retried at the next open.
    try {
        if (QueryProbe(ctx, "HydroScenario") != Probe::TableMissing) return true;
    } catch (const std::exception&) {
        ctx.MarkIncomplete();
        return true;
    }
    CreateDeclaredTable(ctx, "HydroScenario");
    ctx.Db().Execute("INSERT INTO HydroScenario (ScenarioID, ScenarioName) VALUES (1, 'Scen0')");
    return true;
}

bool AddHydroScheduleMode(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "Hydro", "ScheduleMode", db::Value(0));
    return true;
}

bool CreateHydroSchedRegionTable(UpgradeContext& ctx) {
    CreateTableIfMissing(ctx, "HydroSchedRegion");
    return true;
}

bool AddHydroCapacity(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "Hydro", "Capacity", db::Value(0.0));
    return true;
}

bool AddHydroPlantVariableScenarioID(UpgradeContext& ctx) {
    // Every row gets scenario 1; the rebuild then gives the column its place
    // in the key.
    for (const char* t : {"HydroPlantMonthlyVariable", "HydroPlantWeeklyVariable"})
        if (!ctx.ColumnExists("ScenarioID", t)) {
            ctx.Db().Execute("ALTER TABLE " + Q(t) + " ADD COLUMN ScenarioID INTEGER DEFAULT 1");
            // The value must be in place before the rebuild, where the column becomes part of the
            // key. Number 1 is also the ScenarioID of the row that CreateHydroScenarioTable
            // inserts.
            ctx.Db().Execute("UPDATE " + Q(t) + " SET ScenarioID = 1");
            RebuildTable(ctx, t, {});
        }
    return true;
}

bool AddHydroPlantRampingRate(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "HydroPlant", "RampingRate", db::Value(9999.0));
    return true;
}

bool ConvertHydroUseGivenSchedule(UpgradeContext& ctx) {
    // The former column itself marks unfinished work: it is dropped further down, so a later run
    // stops here and does not register the type or add the schedule rows again.
    if (!ctx.ColumnExists("UseGivenSchedule", "Hydro")) return true;
    AddColumnIfMissing(ctx, "Hydro", "ScheduleMode", db::Value());
    // Null becomes 0, a set flag such as -1 becomes 1, and a cleared flag becomes 2. The update
    // covers every row, so the zeros that AddHydroScheduleMode may have written do not count as a
    // choice and are replaced.
    ctx.Db().Execute(
        "UPDATE Hydro SET ScheduleMode = CASE WHEN UseGivenSchedule IS NULL THEN 0 WHEN UseGivenSchedule <> 0 THEN 1 "
        "ELSE 2 END");
    DropColumn(ctx, "Hydro", "UseGivenSchedule");
    AddScheduleType(ctx, 2, 6, "KLoadFollowing", "Parameter for hydro load following scheduling");
    // Units that have schedule rows of type 5 get one of type 6 for year 0 with the value 1.0, so
    // that the new parameter is defined wherever the data it goes with is.
    for (const auto& r : ReadRows(ctx, "SELECT GeneratorKey FROM MonthlyVariableSchedule WHERE DataTypeID = 5 ORDER BY rowid"))
        AddYearZeroSchedule(ctx, 6, r.at("GeneratorKey"), db::Value(1.0));
    return true;
}

bool AddHydroRampRates(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "Hydro", "RampUpRate", db::Value(20.0));
    AddColumnIfMissing(ctx, "Hydro", "RampDownRate", db::Value(20.0));
    return true;
}

bool AddReserveContribution(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "Hydro", "ReserveContribution", db::Value(1.0));
    AddColumnIfMissing(ctx, "PumpedStorage", "ReserveContribution", db::Value(1.0));
    return true;
}

// ---- pumped storage ----

namespace {
// Shared option-2 rows (key -1) become one copy per pumped-storage unit.
bool KeyByUnit(UpgradeContext& ctx, const char* table, const std::string& message) {
    if (!NeedsColumns(ctx, table, {"GeneratorKey"}, message)) return true;
    // The declared columns the table has, the unit's key aside.
    std::vector<std::string> data;
    // Collected before the key column is added. Going by both the declared columns and the actual
    // ones keeps the INSERT from naming a column that this table does not have.
    for (const auto& c : DeclaredTable(table).columns)
        if (c.name != "GeneratorKey" && ctx.ColumnExists(c.name, table)) data.push_back(c.name);
    AddDeclaredColumn(ctx, table, "GeneratorKey");
    // The mark -1 separates the shared rows from the copies made next, which carry real keys. It
    // relies on no pumped-storage unit having the key -1, since the DELETE would remove that
    // unit's copies as well.
    ctx.Db().Execute("UPDATE " + Q(table) + " SET GeneratorKey = -1");
    std::string cols, src;
    for (const auto& c : data) {
        cols += ", " + Q(c);
        src += ", o." + Q(c);
    }
    // Every shared row is paired with every generator of type 3: 12 rows and 3 units give 36
    // copies, and removing the 12 originals afterwards leaves 36. A case without such units ends
    // up with an empty table.
    ctx.Db().Execute("INSERT INTO " + Q(table) + " (GeneratorKey" + cols + ") SELECT g.GeneratorKey" + src + " FROM " +
                     Q(table) + " AS o INNER JOIN Generator AS g ON g.GeneratorType = 3 WHERE o.GeneratorKey = -1 "
                     "ORDER BY g.rowid, o.rowid");
    ctx.Db().Execute("DELETE FROM " + Q(table) + " WHERE GeneratorKey = -1");
    return true;
}
}  // namespace

bool KeyPSMonthlyModeByUnit(UpgradeContext& ctx) {
    return KeyByUnit(ctx, "PS Option2 Monthly Mode", "Error in creating [PS Option2 Monthly Mode] table -- ");
}
bool KeyPSHourlyCapByUnit(UpgradeContext& ctx) {
    return KeyByUnit(ctx, "PS Option2 Hourly Cap", "Error in update [PS Option2 Hourly Cap] table -- ");
}

bool FillPSWeeklyEnergy(UpgradeContext& ctx) {
    try {
        // A new column is filled in every row; in an existing one only the Null rows are, so
        // energies that were entered stay. The formula is the same in both branches, 15 percent of
        // a week's pumping: PCap 100 gives 100 * 168 * 0.15 = 2520.
        if (AddColumnIfMissing(ctx, "PumpedStorage", "WeeklyEnergy", db::Value()))
            ctx.Db().Execute("UPDATE PumpedStorage SET WeeklyEnergy = PCap * 168 * 0.15");
        else
            ctx.Db().Execute("UPDATE PumpedStorage SET WeeklyEnergy = 0.15 * (168 * PCap) WHERE WeeklyEnergy IS NULL");
    } catch (const std::exception& e) {
        ReportOwnFailure(ctx, "Error in updating PumpedStorage table -- ", e);
    }
    return true;
}

bool AddPSMinimaAndPlantID(UpgradeContext& ctx) {
    if (!NeedsColumns(ctx, "PumpedStorage", {"PCapMin", "GCapMin", "PlantID"}, "Error in updating PumpedStorage table -- "))
        return true;
    AddColumnIfMissing(ctx, "PumpedStorage", "PCapMin", db::Value(0.0));
    AddColumnIfMissing(ctx, "PumpedStorage", "GCapMin", db::Value(0.0));
    // Rows are numbered only when this call adds the column. Numbering an existing column again
    // would break the link between units and their plants.
    if (AddColumnIfMissing(ctx, "PumpedStorage", "PlantID", db::Value())) NumberRows(ctx, "PumpedStorage", "PlantID", 0);
    return true;
}

bool CreatePumpedStoragePlantTable(UpgradeContext& ctx) {
    if (!NeedsTable(ctx, "PumpedStoragePlant", Message("PumpedStoragePlant"))) return true;
    // CostBenefitRatio is named as a column of the same group that comes later;
    // AddPSPlantCostBenefitRatio adds it. The rows below take their numbers from
    // PumpedStorage.PlantID, so AddPSMinimaAndPlantID must have run. A unit with PCap 100 gets a
    // pond of 2400 and start and end volumes of 1200.
    CreateTableOfStamp(ctx, "PumpedStoragePlant", 20060428, {"CostBenefitRatio"});
    // Each unit a plant of its own: a pond of one day's pumping, half full.
    ctx.Db().Execute(
        "INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits, MaxPondSize, MinPondSize, StartVolume, EndVolume, "
        "PlantEfficiency, PlantCapFactor, ScheduleMode, ScheduleCycle, LoadCurveID, PriceCurveID) "
        "SELECT PlantID, CAST(PlantID AS TEXT), 1, 24 * PCap, 0, 0.5 * 24 * PCap, 0.5 * 24 * PCap, CycleEfficiency, "
        "0.15, 3, 24, 0, 0 FROM PumpedStorage ORDER BY rowid");
    return true;
}

bool AddPSPlantCostBenefitRatio(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "PumpedStoragePlant", {"CostBenefitRatio"}, "Error in updating PumpedStoragePlant table -- "))
        AddColumnIfMissing(ctx, "PumpedStoragePlant", "CostBenefitRatio", db::Value(1.0));
    return true;
}

bool DefaultPSPlantScheduleMode(UpgradeContext& ctx) {
    // Only plants without a mode are changed, so those that CreatePumpedStoragePlantTable gave
    // mode 3 keep it, and running this at every open is repeatable.
    ctx.Db().Execute("UPDATE PumpedStoragePlant SET ScheduleMode = 1 WHERE ScheduleMode IS NULL");
    return true;
}

bool AddPSPlantFixedPumping(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "PumpedStoragePlant", "FixedPumping", db::Value(false));
    return true;
}

bool AddPSPrices(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "PumpedStorage", "PumpingPrice", db::Value(0.0));
    AddColumnIfMissing(ctx, "PumpedStorage", "GeneratingPrice", db::Value(200.0));
    return true;
}

// ---- hourly resources, storage and other unit kinds ----

bool CreateHourlyResourceTable(UpgradeContext& ctx) {
    if (NeedsTable(ctx, "HourlyResource", Message("HourlyResource")))
        CreateTableWith(ctx, "HourlyResource", 20041015, {"GeneratorKey", "Multiplier", "ShapeID"});
    return true;
}

bool SplitHourlyResourceShapes(UpgradeContext& ctx) {
    if (!NeedsColumns(ctx, "HourlyResource",
                      {"CommitmentMultiplier", "CommitmentShapeID", "DispatchMultiplier", "DispatchShapeID"},
                      "Error in updating HourlyResource table -- "))
        return true;
    // Copying needs both former columns. If either is missing, the new columns keep their initial
    // values, while the drops at the end still remove whichever one is left.
    const bool old = ctx.ColumnExists("Multiplier", "HourlyResource") && ctx.ColumnExists("ShapeID", "HourlyResource");
    // Each former column feeds two new ones: Multiplier 0.8 and ShapeID 5 become 0.8 and 5 for
    // commitment and again for dispatch. The former columns are therefore dropped after the loop,
    // not inside it. A new column that already exists is not overwritten.
    for (auto [column, from] : {std::pair{"CommitmentMultiplier", "Multiplier"}, std::pair{"CommitmentShapeID", "ShapeID"},
                                std::pair{"DispatchMultiplier", "Multiplier"}, std::pair{"DispatchShapeID", "ShapeID"}})
        if (!ctx.ColumnExists(column, "HourlyResource")) {
            AddDeclaredColumn(ctx, "HourlyResource", column);
            if (old) ctx.Db().Execute("UPDATE HourlyResource SET " + Q(column) + " = " + Q(from));
        }
    DropColumnIfExists(ctx, "HourlyResource", "Multiplier");
    DropColumnIfExists(ctx, "HourlyResource", "ShapeID");
    return true;
}

bool AddHourlyResourceVariation(UpgradeContext& ctx) {
    // Only the commitment variation is probed: a case that has it gets none
    // of the other four columns. One of them already there does not stop the
    // step.
    if (!ctx.ColumnExists("CommitmentVariation", "HourlyResource"))
        for (const char* c : {"CommitmentVariation", "CommitmentPdf", "DispatchVariation", "DispatchPdf", "Capacity"})
            AddColumnIfMissing(ctx, "HourlyResource", c, db::Value(0));
    // Independent of the columns above, so the parameter is checked even when they exist.
    if (!ParameterExists(ctx, 25)) {
        AddParameter(ctx, 25, "Monte Carlo Variable Selection", "11110", "Generator,line,load,fuel group, wind");
    } else if (auto v = ParameterValue(ctx, 25); v && v->size() == 4) {
        // A four-character value lacks the last switch, for wind, and gets it as off: 1111 becomes
        // 11110. The new value has five characters, so a later run does not lengthen it again.
        SetParameterField(ctx, 25, "Value", *v + "0");
        SetParameterField(ctx, 25, "Comments", *v + "0");
    }
    return true;
}

bool AddSpillageColumns(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "HourlyResource", "Spillage", db::Value(true));
    AddColumnIfMissing(ctx, "Hydro", "Spillage", db::Value(true));
    return true;
}

namespace {
// Creates the table of one unit kind and registers its schedule types, VOMCost and FOMCost, plus
// DispatchCost on request. The table is the marker for all of it: when it exists, the types are
// not registered a second time.
bool CreateUnitKindTable(UpgradeContext& ctx, const char* table, int generatorType, bool dispatchCost) {
    if (!CreateOnCatalog(ctx, table, 20100608)) return true;
    AddScheduleType(ctx, generatorType, 1, "VOMCost", "Monthly Variable O&M in $/MWh");
    AddScheduleType(ctx, generatorType, 2, "FOMCost", "Monthly Fixed O&M in $");
    if (dispatchCost) AddScheduleType(ctx, generatorType, 9, "DispatchCost", "Dispatch cost of hourly resource in &/MWh");
    return true;
}
}  // namespace

bool CreateEnergyStorageTable(UpgradeContext& ctx) { return CreateUnitKindTable(ctx, "EnergyStorage", 5, true); }
bool CreateDispatchableLoadPHEVTable(UpgradeContext& ctx) {
    return CreateUnitKindTable(ctx, "DispatchableLoad_PHEV", 6, false);
}
bool CreateDispatchableLoadDRTable(UpgradeContext& ctx) { return CreateUnitKindTable(ctx, "DispatchableLoad_DR", 7, false); }
bool CreateCAEStorageTable(UpgradeContext& ctx) {
    // Does what CreateUnitKindTable does without dispatch cost, for generator type 8. The early
    // return again keeps the schedule types from being added twice.
    if (ctx.TableExists("CAEStorage")) return true;
    CreateTableOfStamp(ctx, "CAEStorage", 20100608);
    AddScheduleType(ctx, 8, 1, "VOMCost", "Monthly Variable O&M in $/MWh");
    AddScheduleType(ctx, 8, 2, "FOMCost", "Monthly Fixed O&M in $");
    return true;
}
bool CreateVirtualBidTable(UpgradeContext& ctx) {
    if (ctx.TableExists("VirtualBid")) return true;
    // CreateUnitKindTable has its stamp fixed at 20100608. This table carries 20111201, so it is
    // created directly, and its schedule types are registered here for generator type 9.
    CreateTableOfStamp(ctx, "VirtualBid", 20111201);
    AddScheduleType(ctx, 9, 1, "VOMCost", "Monthly Variable O&M in $/MWh");
    AddScheduleType(ctx, 9, 2, "FOMCost", "Monthly Fixed O&M in $");
    return true;
}

bool AddCAESCostBenefitRatio(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "CAEStorage", "CostBenefitRatio", db::Value(100.0));
    return true;
}

// ---- congestion revenue rights ----

bool CreateFTRTable(UpgradeContext& ctx) {
    if (ctx.TableExists("FTR")) {
        // Having both SourceID and SinkID marks the older layout. A table that lacks either is
        // taken as current and kept as it is.
        if (!(ctx.ColumnExists("SourceID", "FTR") && ctx.ColumnExists("SinkID", "FTR"))) return true;
        // An old right that holds rows is kept aside, not lost.
        const long long rows = ctx.Db().Scalar("SELECT COUNT(*) FROM FTR").AsInt64();
        if (rows > 0) {
            // The rename fails if the name is taken, so a table kept aside earlier is dropped
            // first. Only the most recent one survives.
            DropTableIfExists(ctx, "FTR_OldLayout");
            ctx.Db().Execute("ALTER TABLE FTR RENAME TO FTR_OldLayout");
            ctx.Prompt().MessageBox("The table FTR of an older layout held " + std::to_string(rows) +
                                        " rows; they are kept in the table FTR_OldLayout.",
                                    app::MsgButtons::OK);
        } else {
            ctx.Db().Execute("DROP TABLE FTR");
        }
    }
    // Reached when there was no table or the older one has been moved or dropped. TimePattern and
    // FTRType are not listed because AddFTRTimePattern and AddFTRType add them.
    CreateTableWith(ctx, "FTR", 20070514, {"ID", "Name", "StartDate", "EndDate", "FTRMW"});
    return true;
}

namespace {
bool CreateSourceOrSink(UpgradeContext& ctx, const char* table) {
    if (ctx.TableExists(table)) {
        // SubType stands for both columns: a table that has it is not checked for Description.
        if (ctx.ColumnExists("SubType", table)) return true;
        AddColumnOfStamp(ctx, table, "SubType", 20070514, db::Value(""));
        AddColumnOfStamp(ctx, table, "Description", 20070514, db::Value(""));
        return true;
    }
    CreateTableOfStamp(ctx, table, 20070514);
    return true;
}
}  // namespace

bool CreateFTRSinkTable(UpgradeContext& ctx) { return CreateSourceOrSink(ctx, "FTR_Sink"); }
bool CreateFTRSourceTable(UpgradeContext& ctx) { return CreateSourceOrSink(ctx, "FTR_Source"); }
bool CreateFTRSinkElementTable(UpgradeContext& ctx) {
    // Weight is named as a later column of the group; AddFTRSinkElementWeight adds it with 1.0.
    // The source table is handled the same way.
    CreateOnCatalog(ctx, "FTR_Sink_Element", 20070514, {"Weight"});
    return true;
}
bool CreateFTRSourceElementTable(UpgradeContext& ctx) {
    CreateOnCatalog(ctx, "FTR_Source_Element", 20070514, {"Weight"});
    return true;
}
bool CreateFTRElementTable(UpgradeContext& ctx) {
    // An existing table gets the weight column in place and keeps its rows, each with weight 1.0;
    // a missing one is created whole.
    if (ctx.TableExists("FTR_Element"))
        AddColumnIfMissing(ctx, "FTR_Element", "ElementWeight", db::Value(1.0));
    else
        CreateTableOfStamp(ctx, "FTR_Element", 20070514);
    return true;
}
bool AddFTRSinkElementWeight(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "FTR_Sink_Element", "Weight", db::Value(1.0));
    return true;
}
bool AddFTRSourceElementWeight(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "FTR_Source_Element", "Weight", db::Value(1.0));
    return true;
}
bool AddFTRTimePattern(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "FTR", "TimePattern", db::Value("All"));
    return true;
}
bool AddFTRType(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "FTR", "FTRType", db::Value("Obligation"));
    return true;
}

// ---- ownership, shapes and ancillary-service offers ----

bool CreateASRequirementTable(UpgradeContext& ctx) {
    CreateOnProbe(ctx, "ASRequirement", {"ASGroupID"}, 20031205);
    return true;
}
bool CreateASBidInfoTable(UpgradeContext& ctx) {
    CreateOnProbe(ctx, "ASBidInfo", {"GeneratorKey"}, 20031205);
    return true;
}
bool CreateOwnerTable(UpgradeContext& ctx) {
    CreateOnProbe(ctx, "Owner", {"ID"}, 20041015);
    return true;
}
bool CreateOwnershipGenTable(UpgradeContext& ctx) {
    CreateOnProbe(ctx, "Ownership_Gen", {"OwnerID"}, 20041015);
    return true;
}
bool CreateOwnershipLoadTable(UpgradeContext& ctx) {
    if (NeedsTable(ctx, "Ownership_Load", Message("Ownership_Load"), {"OwnerID"}))
        CreateTableWith(ctx, "Ownership_Load", 20041015, {"OwnerID", "BusID", "Percentage"});
    return true;
}
bool CreateOwnershipBranchTable(UpgradeContext& ctx) {
    CreateOnProbe(ctx, "Ownership_Branch", {"OwnerID"}, 20041015);
    return true;
}
bool CreateOwnershipBusTable(UpgradeContext& ctx) {
    if (!NeedsTable(ctx, "Ownership_Bus", Message("Ownership_Bus"), {"OwnerID"})) return true;
    CreateTableOfStamp(ctx, "Ownership_Bus", 20041015);
    // Bus ownership takes over the rows of Ownership_Load, which is dropped after the copy.
    // Without that table the new one starts empty, which is not an error.
    if (ctx.TableExists("Ownership_Load")) {
        ctx.Db().Execute("INSERT INTO Ownership_Bus (OwnerID, BusID, Percentage) SELECT OwnerID, BusID, Percentage "
                         "FROM Ownership_Load ORDER BY rowid");
        ctx.Db().Execute("DROP TABLE Ownership_Load");
    }
    return true;
}
bool CreateShapeTable(UpgradeContext& ctx) {
    CreateOnProbe(ctx, "Shape", {}, 20041015);
    return true;
}
bool CreateOwnershipInterfaceTable(UpgradeContext& ctx) {
    CreateOnCatalog(ctx, "Ownership_Interface", 20070514);
    return true;
}
bool CreateOwnershipNomogramTable(UpgradeContext& ctx) {
    CreateOnCatalog(ctx, "Ownership_Nomogram", 20070514);
    return true;
}
bool CreateOwnershipLoadAreaTable(UpgradeContext& ctx) {
    CreateOnCatalog(ctx, "Ownership_LoadArea", 20070514);
    return true;
}

bool SplitASPeakHour(UpgradeContext& ctx) {
    // Every offer and requirement twice: off-peak (the rows as they were) and peak.
    for (auto [table, columns] :
         {std::pair{"ASBidInfo", "GeneratorKey, ASType, Available, BidAmount, \"BidPrice($/MWh)\""},
          std::pair{"ASRequirement", "ASGroupID, ASGroupType, ASType, Enforced, BaseLoadPercent, ASPercent, \"ASMWAdder(MWh)\""}}) {
        // The column doubles as the mark that a table is done. Without this test each run would
        // add the peak rows once more. The two tables are judged separately, so one can be split
        // while the other is skipped.
        if (ctx.ColumnExists("PeakHour", table)) continue;
        // The former rows become the off-peak ones through this default, stored so that the SELECT
        // below finds them as 0.
        AddColumnIfMissing(ctx, table, "PeakHour", db::Value(false));
        // Peak rows are marked -1, so 10 offers become 20, 10 with 0 and 10 with -1. The filter on
        // 0 keeps the copies from being taken as a source. The column lists are spelled out, so a
        // column not named in them is left at its default in the peak rows.
        ctx.Db().Execute(std::string("INSERT INTO ") + Q(table) + " (" + columns + ", PeakHour) SELECT " + columns +
                         ", -1 FROM " + Q(table) + " WHERE PeakHour = 0 ORDER BY rowid");
    }
    return true;
}

}  // namespace tq::schema::upgrade
