// Clearing of a case's network model and the default data after an import.
#include <cstdint>
#include <exception>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/core/psse/RowWriter.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange::NetworkDataExIm {

namespace {

// The name is quoted because some tables, such as PS Option2 Hourly Cap, have blanks in theirs.
void DeleteAll(db::Connection& db, const char* table) { db.Execute("DELETE FROM " + db::QuoteIdentifier(table)); }

// Shows an error of a default-data step and, with a log, counts it there.
void ReportStepError(ExchangeContext& context, ImportLog* log, const std::exception& e) {
    // The error ends here and is not thrown on, so a caller that runs several default steps
    // continues with the next one. It learns of the failure only through the log or the message.
    const std::string text = std::string("Error Occured. Err=") + e.what();
    if (log != nullptr) log->Error(text);
    context.host.ShowMessage(text);
}

// The first row of Fuel in table order; creates "DefaultFuel" (and a price
// row per fuel) when the table is empty.
long DefaultFuelID(db::Connection& db, bool createWhenMissing, bool* created = nullptr) {
    if (created != nullptr) *created = false;
    db::Value first = db.Scalar("SELECT FuelID FROM Fuel ORDER BY rowid LIMIT 1");
    // Returns 0 when the table is empty and the caller did not ask for a fuel to be created.
    if (!first.IsNull() || !createWhenMissing) return first.IsNull() ? 0 : static_cast<long>(first.AsInt64());
    // With no fuels left, old price rows refer to nothing; they go first so that the table ends up
    // with one row per fuel.
    db.Execute("DELETE FROM FuelCostSchedule");
    db.Execute("INSERT INTO Fuel (FuelName) VALUES (?1)", {"DefaultFuel"});
    db.Execute("INSERT INTO FuelCostSchedule (FuelID) SELECT FuelID FROM Fuel ORDER BY rowid");
    if (created != nullptr) *created = true;
    // The insert above names no FuelID, so the number the database gave the new fuel has to be
    // read back.
    return static_cast<long>(db.Scalar("SELECT FuelID FROM Fuel ORDER BY rowid LIMIT 1").AsInt64());
}

// The IOCurve rows by capacity range; extraCondition narrows them to one unit.
void InsertIOCurves(db::Connection& db, const std::string& extraCondition, const db::Params& params) {
    // Three inserts cover separate cases, so a unit gets at most one curve. Here the range exceeds
    // 0.01 and two blocks result: a unit from 20 to 100 gets MinCap 20, IncCap2 80, MinInput 200
    // and IncHR2 11. A unit whose PSSEMinCap is NULL meets none of the three conditions and gets
    // no row.
    db.Execute("INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, IncCap2, MinInput, IncHR2) "
               "SELECT GeneratorKey, 2, PSSEMinCap, PSSEMaxCap - PSSEMinCap, 10 * PSSEMinCap, 11 FROM Generator "
               "WHERE PSSEMinCap >= 0 AND PSSEMaxCap - PSSEMinCap > 0.01" + extraCondition + " ORDER BY GeneratorKey",
               params);
    // Units with no usable range, including those whose maximum lies below their minimum, get a
    // single block: 50 to 50 gives MinCap 50 and MinInput 500.
    db.Execute("INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, MinInput) "
               "SELECT GeneratorKey, 1, PSSEMinCap, 10 * PSSEMinCap FROM Generator "
               "WHERE PSSEMinCap >= 0 AND PSSEMaxCap - PSSEMinCap <= 0.01" + extraCondition + " ORDER BY GeneratorKey",
               params);
    // A negative minimum is not carried over; the unit gets one block with zero capacity and zero
    // input, whatever its maximum.
    db.Execute("INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, MinInput) "
               "SELECT GeneratorKey, 1, 0, 0 FROM Generator WHERE PSSEMinCap < 0" + extraCondition +
                   " ORDER BY GeneratorKey",
               params);
}

// Ends after the FROM clause with a blank, so that each caller can append its own WHERE. All
// shares go to the primary fuel, 100 percent in each block, and none to the secondary.
const char* kFuelAssignmentInsert =
    "INSERT INTO FuelAssignment (GeneratorKey, PctPrim_MinCap, PctSecd_MinCap, "
    "PctPrim_IncCap2, PctPrim_IncCap3, PctPrim_IncCap4, PctPrim_IncCap5, PctPrim_IncCap6, PctPrim_IncCap7, "
    "PctSecd_IncCap2, PctSecd_IncCap3, PctSecd_IncCap4, PctSecd_IncCap5, PctSecd_IncCap6, PctSecd_IncCap7) "
    "SELECT GeneratorKey, 100, 0, 100, 100, 100, 100, 100, 100, 0, 0, 0, 0, 0, 0 FROM Generator ";

// Year 0 and zero monthly values (what the case's number columns held by
// default): the engine takes a unit's schedule from the rows of years up to
// the study year, so a row without a year would leave the unit without one.
const char* kMonthlyInsert =
    "INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, "
    "V11, V12) SELECT g.GeneratorKey, t.DataTypeID, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 FROM Generator g "
    "INNER JOIN MonthlyVariableScheduleType t ON t.GeneratorType = g.GeneratorType ";

}  // namespace

void SetSystemMVABase(db::Connection& db, double mva) {
    // The number of updated rows doubles as the existence test: 0 means that the parameter row is
    // missing. The update does not create it.
    if (db.Execute("UPDATE SimulationControl SET Value = ?1 WHERE ParameterID = 101", {NumberText(mva)}) == 0)
        throw ImportError("SimulationControl has no System MVA Base row (parameter 101).");
}

double GetSystemMVABase(db::Connection& db) {
    db::Statement row = db.Prepare("SELECT Value FROM SimulationControl WHERE ParameterID = 101");
    if (!row.Step()) throw ImportError("SimulationControl has no System MVA Base row (parameter 101).");
    // The value is stored as text, so the number at its front is taken and then rounded to single
    // precision.
    return ToSingle(LeadingNumber(row.GetText(0)));
}

// Must run while Generator and PumpedStorage still hold the old rows, because the plant counts are
// worked out from them. A plant with NumUnits 5 and two units of type 3 is left with 3; once
// either table is empty, nothing would be subtracted.
void ClearGeneratorAndBranchReferences(ExchangeContext& context) {
    db::Connection& db = context.db;
    // Pumped-storage plants lose the units that are about to go.
    db.Execute("UPDATE PumpedStoragePlant SET NumUnits = NumUnits - (SELECT COUNT(*) FROM PumpedStorage p "
               "INNER JOIN Generator g ON g.GeneratorKey = p.GeneratorKey "
               "WHERE g.GeneratorType = 3 AND p.PlantID = PumpedStoragePlant.PlantID)");
    for (const char* table : {"BidCurve", "BidModifier", "IOCurve", "GenMaint", "ThermalPlantAssignment",
                              "GenStartupCost", "EmissionGroup", "FuelSwitch", "FuelAssignment", "Hydro",
                              "PumpedStorage", "PS Option2 Hourly Cap", "HourlyResource", "MonthlyVariableSchedule",
                              "GenerationDistribution", "BranchMER", "BranchSubsection", "ContingencyCheckLines",
                              "ContingencyDefinition", "ForcedOutage_Trans_Branches", "InterfaceBranches",
                              "Ownership_Branch", "PostContingencyCircuits"})
        DeleteAll(db, table);
    // Only these types of nomogram rows go here; ClearNetworkData empties the whole table
    // afterwards.
    db.Execute("DELETE FROM NomogramDef WHERE Type IN (0, 4, 5)");
}

void ClearRawRecordTables(ExchangeContext& context) {
    for (const char* table : {"NT_Bus", "NT_Branch", "NT_Generator", "NT_Load", "NT_Area", "NT_Owner",
                              "NT_MultiSectionLine_RAW", "NT_TwoTermDC_RAW", "NT_MultiTermDC_RAW",
                              "NT_SwitchedShunt_RAW", "NT_FACTS_RAW", "NT_XfmrZCorrection", "NT_Xfmr_RAW",
                              "NT_Transformer", "NT_VoltageSourceConverter_RAW", "NT_InterareaTransfer_RAW"})
        DeleteAll(context.db, table);
}

void ClearNetworkData(ExchangeContext& context) {
    // Has to come first: it joins Generator to correct the plant counts, and Generator is emptied
    // just below. Several tables appear in both lists, and the second delete simply finds them
    // empty.
    ClearGeneratorAndBranchReferences(context);
    for (const char* table : {"Bus", "Branch", "Generator", "PSSELoad", "PSSEArea", "PSSEZone", "Owner", "BidCurve",
                              "BidModifier", "ContingencyCheckLines", "ContingencyDefinition", "InterfaceBranches",
                              "IOCurve", "LoadArea", "LoadAreaLoad", "GenMaint", "MonthlyVariableSchedule",
                              "NomogramDef", "PumpedStorage"})
        DeleteAll(context.db, table);
    ClearRawRecordTables(context);
    for (const char* table :
         {"DC_Bus", "DC_Branch", "DC_Converter", "DC_ContingencyDefinition", "DC_ContingencyCheckLines"})
        DeleteAll(context.db, table);
}

// Gives every unit a fuel, a bid curve, an input-output curve and monthly rows, and units of type
// 1 also fuel switching and fuel shares. The bid, input-output and monthly rows are inserted
// without a look at existing ones, so the step expects those tables to be cleared beforehand, as
// ClearNetworkData does.
void SetDefaultGeneratorData(ExchangeContext& context, ImportLog* log) {
    db::Connection& db = context.db;
    try {
        // One transaction for the step, committed also when it fails, so
        // the rows written before an error stay.
        SectionTransaction tx(db);
        // Without units nothing is written, not even the default fuel.
        if (db.Scalar("SELECT COUNT(*) FROM Generator").AsInt64() == 0) return;
        const long fuel = DefaultFuelID(db, true);
        // Every unit gets the same fuel, replacing whatever it had.
        db.Execute("UPDATE Generator SET FuelID = ?1", {fuel});
        db.Execute("INSERT INTO BidCurve (GeneratorKey, MinInputBid) SELECT GeneratorKey, 0 FROM Generator "
                   "ORDER BY GeneratorKey");
        InsertIOCurves(db, "", {});
        // Fuel has at least one row by now, so this finds the same first fuel: primary and
        // secondary start out equal, and the switch rows are written with FSWEnabled 0.
        const long secondary = DefaultFuelID(db, false);
        // The IS NOT NULL in the subquery matters: in SQL, NOT IN against a list that holds a NULL
        // is never true, so a single row without a key would keep every unit from getting its
        // default.
        db.Execute("INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel, FSWEnabled, CAP_Multiplier, HR_Multiplier, "
                   "FSW_TOL) SELECT GeneratorKey, ?1, 0, 1, 1, 0 FROM Generator WHERE GeneratorType = 1 AND "
                   "GeneratorKey NOT IN (SELECT DISTINCT GeneratorKey FROM FuelSwitch WHERE GeneratorKey IS NOT NULL) "
                   "ORDER BY GeneratorKey",
                   {secondary});
        db.Execute(std::string(kFuelAssignmentInsert) +
                   "WHERE GeneratorType = 1 AND GeneratorKey NOT IN (SELECT DISTINCT GeneratorKey FROM FuelAssignment "
                   "WHERE GeneratorKey IS NOT NULL) ORDER BY GeneratorKey");
        // The join yields one row per unit and data type defined for the unit's type: a type with
        // three data types gives each of its units three rows. A unit whose type has none gets no
        // row.
        db.Execute(std::string(kMonthlyInsert) + "ORDER BY g.GeneratorKey, t.DataTypeID");
    } catch (const std::exception& e) {
        ReportStepError(context, log, e);
    }
}

void CreateDefaultAreasAndRegions(ExchangeContext& context, ImportLog* log) {
    db::Connection& db = context.db;
    context.host.ShowStatus("Creating Tarvolen Areas and Regions...");
    try {
        SectionTransaction tx(db);
        db.Execute("DELETE FROM Region");
        db.Execute("DELETE FROM LoadArea");
        db.Execute("DELETE FROM LoadAreaLoad");
        // The load areas created below all refer to this region by its number 1.
        db.Execute("INSERT INTO Region (RegionID, RegionName, ExternalSys, SpinPortion, ShapeAdderFlag, "
                   "ShapeAdderMultiplier, ShapeAdderID) VALUES (1, 'DummyRegion', 0, 1.0, 0, 1.0, 1)");
        // Each area keeps its PSSEAreaID as LoadAreaID. The bus update further down relies on this
        // when it copies the number straight across.
        db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, CommitmentReserve, BaseLoadPercent, MWReserve, "
                   "RegionID, ReserveGroupID, EnforceReserve, SpinPortion, ShapeAdderFlag, ShapeAdderMultiplier, "
                   "ShapeAdderID) SELECT PSSEAreaID, PSSEAreaName, 0.1, 1, 0, 1, 0, 0, 1, 0, 1.0, 1 FROM PSSEArea "
                   "ORDER BY rowid");
        db.Execute("UPDATE LoadArea SET MCVariation = 0");
        db.Execute("UPDATE LoadArea SET MCPercentile = 50");
        db.Execute("UPDATE LoadArea SET MCDistribution = 0");
        // Reached with an empty table only when PSSEArea had no rows; one area is then made up so
        // that the case has at least one.
        if (db.Scalar("SELECT COUNT(*) FROM LoadArea").AsInt64() == 0)
            db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, CommitmentReserve, BaseLoadPercent, MWReserve, "
                       "RegionID, ReserveGroupID, EnforceReserve, SpinPortion) "
                       "VALUES (1, 'DummyArea', 0.1, 1, 0, 1, 0, 0, 1)");
        // Must precede the unit step, which reads the load area back from the buses.
        db.Execute("UPDATE Bus SET LoadAreaID = PSSEAreaID");
        // Units take the load area of their bus (the bus table has no index
        // on its number, so the buses are read once).
        {
            std::unordered_map<std::int64_t, db::Value> areaOfBus;
            // When a bus number occurs twice, emplace keeps the row with the lower rowid.
            // SetDefaultDataForGenerator takes the highest one instead.
            db::Statement buses = db.Prepare("SELECT BusID, LoadAreaID FROM Bus WHERE BusID IS NOT NULL ORDER BY rowid");
            while (buses.Step()) areaOfBus.emplace(buses.GetInt64(0), buses.GetValue(1));
            db::Statement units = db.Prepare("SELECT rowid, BusID FROM Generator WHERE BusID IS NOT NULL");
            db::Statement update = db.Prepare("UPDATE Generator SET LoadAreaID = ?1 WHERE rowid = ?2");
            // The changes are gathered first and written after the loop, so that Generator is not
            // updated while a query is still walking through it.
            std::vector<std::pair<std::int64_t, db::Value>> changes;
            while (units.Step()) {
                const auto found = areaOfBus.find(units.GetInt64(1));
                // A unit whose bus is not in the table keeps the load area it had.
                if (found != areaOfBus.end()) changes.emplace_back(units.GetInt64(0), found->second);
            }
            for (const auto& [rowid, area] : changes) {
                update.Reset();
                update.BindAll({area, rowid});
                update.Execute();
            }
        }
    } catch (const std::exception& e) {
        ReportStepError(context, log, e);
    }
}

void CreateDefaultEmissionGroups(ExchangeContext& context, ImportLog* log) {
    db::Connection& db = context.db;
    context.host.ShowStatus("Creating Tarvolen Emission Groups...");
    try {
        SectionTransaction tx(db);
        db.Execute("DELETE FROM EmissionGroupDef");
        db.Execute("DELETE FROM EmissionGroup");
        // The emission's ID serves as the group's ID too, so there is one group per emission type;
        // an emission named SO2 gets the group System Emission_SO2.
        db.Execute("INSERT INTO EmissionGroupDef (EmGroupID, EmGroupName, EmissionID) "
                   "SELECT ID, 'System Emission_' || Name, ID FROM EmissionType ORDER BY rowid");
        // Pairs each emission type with each unit of type 1: 3 emission types and 40 such units
        // give 120 rows. Units of other types join no group.
        db.Execute("INSERT INTO EmissionGroup (GeneratorKey, EmGroupID, EmissionID, Percentage) "
                   "SELECT g.GeneratorKey, t.ID, t.ID, 1.0 FROM EmissionType t CROSS JOIN Generator g "
                   "WHERE g.GeneratorType = 1 ORDER BY t.rowid, g.rowid");
    } catch (const std::exception& e) {
        ReportStepError(context, log, e);
    }
}

// Meant for one call per new unit: its inserts do not check for rows the unit already has, so a
// second call would try to add them again.
void SetDefaultDataForGenerator(ExchangeContext& context, long generatorKey, ImportLog* log) {
    db::Connection& db = context.db;
    try {
        SectionTransaction tx(db);
        const db::Value type = db.Scalar("SELECT GeneratorType FROM Generator WHERE GeneratorKey = ?1", {generatorKey});
        // The type read above is NULL both for a missing unit and for a unit without a type. This
        // count tells them apart: a missing unit ends the step before anything is written, while
        // one without a type goes on.
        if (db.Scalar("SELECT COUNT(*) FROM Generator WHERE GeneratorKey = ?1", {generatorKey}).AsInt64() == 0) return;
        const long fuel = DefaultFuelID(db, true);
        db.Execute("UPDATE Generator SET FuelID = ?1 WHERE GeneratorKey = ?2", {fuel, generatorKey});
        db.Execute("INSERT INTO BidCurve (GeneratorKey, MinInputBid) VALUES (?1, 0)", {generatorKey});
        // The condition is appended to a finished WHERE clause, so it needs its leading blank and
        // AND; the key is bound as ?1 in all three inserts.
        InsertIOCurves(db, " AND GeneratorKey = ?1", {generatorKey});
        const long secondary = DefaultFuelID(db, false);
        // A unit without a type counts as not being of type 1 and gets neither of the two fuel
        // rows.
        if (!type.IsNull() && type.AsInt64() == 1) {
            db.Execute("INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel, FSWEnabled, CAP_Multiplier, "
                       "HR_Multiplier, FSW_TOL) VALUES (?1, ?2, 0, 1, 1, 0)",
                       {generatorKey, secondary});
            db.Execute(std::string(kFuelAssignmentInsert) + "WHERE GeneratorKey = ?1", {generatorKey});
        }
        db.Execute(std::string(kMonthlyInsert) + "WHERE g.GeneratorKey = ?1 ORDER BY t.DataTypeID", {generatorKey});
        // The load area of the unit's bus (the last row found), 0 without one.
        db::Value area = db.Scalar("SELECT b.LoadAreaID FROM Generator g INNER JOIN Bus b ON b.BusID = g.BusID "
                                   "WHERE g.GeneratorKey = ?1 ORDER BY b.rowid DESC LIMIT 1",
                                   {generatorKey});
        // A NULL area has two possible causes. With no bus row at all the unit gets 0; when the
        // bus exists but has no load area, the NULL is copied to the unit.
        if (area.IsNull() &&
            db.Scalar("SELECT COUNT(*) FROM Generator g INNER JOIN Bus b ON b.BusID = g.BusID WHERE g.GeneratorKey = ?1",
                      {generatorKey})
                    .AsInt64() == 0)
            area = db::Value(0);
        db.Execute("UPDATE Generator SET LoadAreaID = ?1 WHERE GeneratorKey = ?2", {area, generatorKey});
        // Written only for a single added unit; SetDefaultGeneratorData fills no startup costs.
        // The startup fuel is the same default fuel as the primary one.
        db.Execute("INSERT INTO GenStartupCost (GeneratorKey, StartupCostFixed, ColdStartCost, StartupFuelID, Alpha) "
                   "VALUES (?1, 0, 0, ?2, 1)",
                   {generatorKey, fuel});
    } catch (const std::exception& e) {
        ReportStepError(context, log, e);
    }
}

}  // namespace tq::exchange::NetworkDataExIm
