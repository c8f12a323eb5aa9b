/*
 * Supplies shared pieces for exchange tests: a prompt that answers message boxes by itself, a
 * filter that picks the unit-related kinds out of the exchange catalogue, and four functions that
 * load small fixed cases into a database. The fill functions share no C++ state, but they overlap
 * in the tables they clear. Each one empties Bus, LoadArea and Region, so filling the network case
 * after the unit case would remove bus 101 while the generators still refer to it. Use one case
 * per database. The rows refer to each other by literal keys and names, so a changed key must be
 * changed wherever it recurs.
 */
#include "UnitCase.h"

#include "common/OleDateTime.h"
#include "common/TextCase.h"

namespace tq::test {

// Chooses the answer from the button set and the wording alone; the icon and the title are
// ignored. The effect is that a run goes on wherever it asks to continue and declines every other
// question, such as an offer to open a log, without needing a list of answers prepared in advance.
app::MsgResult AnsweringPrompt::MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon,
                                           const std::string&) {
    // Recorded before any return, so the list holds every box in the order shown, including those
    // that only have an OK button. Nothing here clears it, so texts pile up over the life of the
    // prompt.
    messages.push_back(text);
    // This must come before the wording check: a plain notice without the word "continue" would
    // otherwise be answered No, which such a box does not offer.
    if (buttons == app::MsgButtons::OK) return app::MsgResult::OK;
    // The text is lowered first, so "Continue?" and "continue" both match. It is a substring
    // search: a word such as "discontinued" would count as well. Without a match the answer is No,
    // whatever the remaining button set is.
    if (ToLowerAscii(text).find("continue") == std::string::npos) return app::MsgResult::No;
    // The agreeing answer has to fit the buttons: OK for an OK/Cancel box, Yes for the other sets
    // that get this far.
    return buttons == app::MsgButtons::OKCancel ? app::MsgResult::OK : app::MsgResult::Yes;
}

// Walks the catalogue once and keeps its order, so callers see the kinds as the catalogue lists
// them and not grouped by category. The result holds addresses of catalogue entries, not copies;
// it owns nothing and is usable only while those entries stay in place. An empty catalogue gives
// an empty vector.
std::vector<const csvx::CatalogueEntry*> UnitKindEntries() {
    std::vector<const csvx::CatalogueEntry*> out;
    for (const auto& e : csvx::ExchangeCatalogue().Entries()) {
        // The names must match the catalogue's category text. A category missing from this list,
        // or spelled differently, is skipped without any error, so a new unit category has to be
        // added here before its kinds are returned.
        static const char* kUnitCategories[] = {"Generator", "Thermal", "Hydro", "Pumped Storage", "Hourly Resource",
                                                "CSP Storage", "Dispatchable Load PHEV", "Compressed Air Energy Storage",
                                                "Virtual Bid", "Fuel", "Emission"};
        // There is no break after a match. An entry still goes in once only, because the names in
        // the list are all different; a repeated name would return its entries twice.
        for (const char* c : kUnitCategories)
            if (e.category == c) out.push_back(&e);
    }
    return out;
}

// Builds one generator per type, with a key of ten times the type: U10 is type 1, H20 type 2, up
// to V90 as type 9, with no type 7. All sit on bus 101 in load area 4, which belongs to region 1.
// The detail rows hang on these keys, for example Hydro on 20, PumpedStorage on 30 and CAEStorage
// on 80. U10 carries the thermal detail, and some tables find it by name instead of key, such as
// ThermalOperationConstraint and GenCapacityDeration, so renaming it means changing those rows
// too.
void FillUnitCase(db::Connection& db) {
    // The column list and the value list are built side by side and are matched by position in the
    // FuelAssignment insert. Each addition to one needs the same number of items in the other, or
    // the statement fails.
    std::string shares = "PctPrim_MinCap, PctSecd_MinCap", values = "100, 0";
    for (int k = 2; k <= 7; ++k) {
        // For k = 2 this adds PctPrim_IncCap2 and PctSecd_IncCap2, with 100 and 0 as their values.
        // After k = 7 there are 2 + 6 * 2 = 14 columns and 14 values, giving the primary share 100
        // and the secondary share 0 in every block.
        shares += ", PctPrim_IncCap" + std::to_string(k) + ", PctSecd_IncCap" + std::to_string(k);
        values += ", 100, 0";
    }
    // Only the seven tables named in the deletes are emptied; the others, such as IOCurve and
    // GenMaint, just gain rows, so this expects a database where they do not already hold these
    // keys. Some figures belong together: U10's curve adds up as 40 + 30 + 30 = 100, its
    // PSSEMaxCap, and its outage from 1 to 14 April fills the Duration of 14 inside the March to
    // May window. The distribution shares sum to 1 (0.25 + 0.75 and 0.5 + 0.5). Names with spaces
    // or brackets need quoting to parse as SQL.
    db.ExecuteScript(
        "DELETE FROM Region; DELETE FROM LoadArea; DELETE FROM Bus; DELETE FROM Generator; DELETE FROM Fuel;"
        "DELETE FROM FuelCostSchedule; DELETE FROM Shape;"
        "INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1, 'North', 0);"
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (4, 'A4', 1);"
        "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (101, 'B1', 230, 4);"
        "INSERT INTO Fuel (FuelID, FuelName, FuelGroupID) VALUES (1, 'Coal', 0), (2, 'Gas', 0);"
        "INSERT INTO FuelCostSchedule (FuelID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12) VALUES"
        " (1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1), (2, 2020, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3);"
        "INSERT INTO FuelCostDaily (FuelID, Year, Month, Day1, Day31) VALUES (2, 2020, 2, 4.5, 7);"
        "INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (1, 'Wind', 'w.shp');"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID, DevStatus,"
        " PSSEMinCap, PSSEMaxCap, FOR, OutageDuration, ServiceStatus, MustRun, FuelID, StartupCost) VALUES"
        " (10, 'U10', 101, '1', 1, 4, 0, 40, 100, 0.05, 24, -1, 0, 1, 500),"
        " (20, 'H20', 101, '2', 2, 4, 0, 0, 50, 0, 1, -1, 0, 1, 0),"
        " (30, 'P30', 101, '3', 3, 4, 0, 0, 90, 0, 1, -1, 0, 1, 0),"
        " (40, 'W40', 101, '4', 4, 4, 0, 0, 200, 0, 1, -1, 0, 1, 0),"
        " (50, 'C50', 101, '5', 5, 4, 0, 0, 10, 0, 1, -1, 0, 1, 0),"
        " (60, 'D60', 101, '6', 6, 4, 0, 0, 10, 0, 1, -1, 0, 1, 0),"
        " (80, 'A80', 101, '8', 8, 4, 0, 0, 10, 0, 1, -1, 0, 1, 0),"
        " (90, 'V90', 101, '9', 9, 4, 0, 0, 10, 0, 1, -1, 0, 1, 0);"
        "INSERT INTO IOCurve (GeneratorKey, NumBlock, IOCurveTemplateID, MinCap, MinInput, IncCap2, IncHR2, IncCap3,"
        " IncHR3, SummerCapMultiplier, CommitmentType, \"Estimated CF\", UseBid, STCAP, RampRate, SpinMW, RampDownRate,"
        " QuickStart, ReserveTypeProvided) VALUES (10, 3, 0, 40, 400, 30, 9, 30, 10, 1, 0, 0.5, 0, 0, 50, 10, 60, -1, 3);"
        "INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel, FSWEnabled, CAP_Multiplier, HR_Multiplier, FSW_TOL) VALUES"
        " (10, 2, -1, 1, 1.1, 0);"
        "INSERT INTO FuelAssignment (GeneratorKey, " + shares + ") VALUES (10, " + values + ");"
        "INSERT INTO BidCurve (GeneratorKey, MinInputBid, Bid2, Bid3, Bid4, Bid5, Bid6, Bid7, StartupCostBid, MUTBid,"
        " MDTBid) VALUES (10, 20, 21, 22, 0, 0, 0, 0, 100, 4, 4);"
        "INSERT INTO GenStartupCost (GeneratorKey, StartupCostFixed, ColdStartCost, StartupFuelID, Alpha, StartupTime)"
        " VALUES (10, 500, 800, 2, 1, 3);"
        "INSERT INTO RampingRatePenalty (GeneratorKey, Type, Value) VALUES (10, 'IfUseRampingPenalty', 1),"
        " (10, 'RampingBlockCap0', 10), (10, 'RampingDownCost0', 3), (10, 'RampingUpCost0', 2);"
        "INSERT INTO BidModifier (GeneratorKey, PatternType, Seq, ModifierType, V1, V2, V3, V4, V5, V6, V7) VALUES"
        " (10, 0, 1, 1, 1.1, 1, 1, 1, 1, 1, 1);"
        "INSERT INTO GenMultiFuel (GenMultiFuelID, GeneratorKey, FuelID, FuelName, FromHour, FromDate, ToHour, ToDate)"
        " VALUES (1, 10, 2, 'Gas', 1, '2020-01-01 00:00:00', 24, '2020-03-31 00:00:00');"
        "INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, MaintEnd,"
        " DeratedCap, ScheduleOption, MaintStartHour, MaintEndHour) VALUES (1, 1, 10, '2020-03-01 00:00:00',"
        " '2020-05-31 00:00:00', 14, '2020-04-01 00:00:00', '2020-04-14 00:00:00', 0, 'TQ', 1, 24);"
        "INSERT INTO ThermalOperationConstraint (GeneratorName, DataType, TimePeriod, Value) VALUES ('U10', 2, 'M', 1000.5);"
        "INSERT INTO ThermalPlant (PlantID, PlantName) VALUES (1, 'Plant A');"
        "INSERT INTO ThermalPlantAssignment (PlantID, GeneratorKey, StandAlone) VALUES (1, 10, 0);"
        "INSERT INTO ThermalInitCommitStatus (GeneratorKey, InitialCommitStatus, InitialAccumulateCommitHours)"
        " VALUES (10, 200, 12);"
        "INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10,"
        " V11, V12) VALUES (10, 1, 2020, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5), (20, 5, 2020, 1, 1, 1, 1, 1, 1, 1, 1,"
        " 1, 1, 1, 1), (30, 7, 2020, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12), (40, 9, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2);"
        "INSERT INTO GenTransitionRate (GenKey, BlockKey, B1, B2, B3, B4, B5, B6, B7)"
        " VALUES (10, 1, 0.1, 0.2, 0, 0, 0, 0, 0);"
        "INSERT INTO GenCapacityDeration (UnitName, AreaName, L1, M1, L2, M2, L3, M3, L4, M4, L5, M5)"
        " VALUES ('U10', 'A4', 100, 1, 200, 0.9, 0, 0, 0, 0, 0, 0);"
        "INSERT INTO GenerationDistribution (GeneratorName, GeneratorID, Type, Name, Percentage, GeneratorKey)"
        " VALUES ('U10', '1', 'AREA', 'A4', 0.25, 10), ('U10', '1', 'BUS', '101', 0.75, 10);"
        "INSERT INTO GenerationReserveDistribution (GeneratorName, Type, Name, Percentage, IfExempt, GeneratorKey, ID)"
        " VALUES ('U10', 'AREA', 'A4', 0.5, -1, 10, 4), ('U10', 'REGION', 'North', 0.5, 0, 10, 1);"
        "INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (5, 'River', 'river.dat');"
        "INSERT INTO Hydro (GeneratorKey, CurveID, Multiplier, PlantID, ScheduleMode, Capacity, Spillage, RampUpRate,"
        " RampDownRate, ReserveContribution) VALUES (20, 5, 2, 7, 1, 100, -1, 20, 20, 1);"
        "INSERT INTO HydroPlant (PlantID, PlantName, NumUnits, MaxHydroCap, MinHydroCap, StartVolume, EndVolume,"
        " Efficiency, LoadAreaID, PlantType, RampingRate) VALUES (7, 'Dam', 2, 10, 1, 500, 400, 0.9, 4, 0, 9999);"
        "INSERT INTO HydroSchedRegion (GeneratorKey, RegionID, Weight) VALUES (20, 1, 0.75);"
        "INSERT INTO PumpedStorage (GeneratorKey, CycleEfficiency, PCap, GCap, WeeklyEnergy, PCapMin, GCapMin, PlantID,"
        " PumpingPrice, GeneratingPrice, ReserveContribution) VALUES (30, 0.75, 100, 90, 1000, 10, 9, 1, 20, 200, 1);"
        "INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits, MaxPondSize, MinPondSize, StartVolume, EndVolume,"
        " PlantEfficiency, PlantCapFactor, ScheduleMode, ScheduleCycle, LoadCurveID, PriceCurveID, CostBenefitRatio,"
        " FixedPumping) VALUES (1, 'Pond', 1, 5000, 100, 2500, 2500, 0.8, 0.5, 3, 24, 1, 1, 100, 0);"
        "INSERT INTO \"PS Option2 Monthly Mode\" (GeneratorKey, Year, Jan, Feb, Mar, Apr, May, June, July, Aug, Sept,"
        " Oct, Nov, Dec) VALUES (30, 2020, 1, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1);"
        "INSERT INTO \"PS Option2 Hourly Cap\" (GeneratorKey, Mode, Hour1, Hour24) VALUES (30, 1, 50, 60);"
        "INSERT INTO HourlyResource (GeneratorKey, CommitmentMultiplier, CommitmentShapeID, DispatchMultiplier,"
        " DispatchShapeID, CommitmentVariation, CommitmentPdf, DispatchVariation, DispatchPdf, Capacity, Spillage, Type)"
        " VALUES (40, 1, 1, 1.5, 1, 5, 1, 5, 1, 200, -1, 2);"
        "INSERT INTO EnergyStorage (GeneratorKey, InCurve, InMultiplier, StorageMAX, ScheduleMode, IndexAreaRegion,"
        " InitialStorage) VALUES (50, 1, 1.5, 100, 1, 4, 10);"
        "INSERT INTO CAEStorage (GeneratorKey, MaxStorage, FuelID, ScheduleMode, IndexAreaRegion, CostBenefitRatio)"
        " VALUES (80, 500, 2, 2, 1, 90);"
        "INSERT INTO DispatchableLoad_PHEV (GeneratorKey, DailyEnergyReqmt, ScheduleMode, IndexAreaRegion)"
        " VALUES (60, 24, 1, 4);"
        "INSERT INTO VirtualBid (GeneratorKey, Type, Value) VALUES (90, 'VBType', 2), (90, 'CAP0', 10),"
        " (90, 'PRICE0', 30);"
        "INSERT INTO FuelGroup (FuelGroupID, FuelGroupName, MCVariation, MCPercentile, MCDistribution)"
        " VALUES (3, 'Gas group', 0.1, 0.9, 2);"
        "INSERT INTO EmissionFuel (FuelID, EmissionID, Year, EmissionRate) VALUES (1, 0, 2020, 1.5);"
        "INSERT INTO EmissionRateForSingleUnit (GeneratorKey, EmissionID, FuelID, Year, CostAdder, NumBlock, MinCap,"
        " IncEmissionRate1) VALUES (10, 2, 1, 2020, 0.5, 1, 20, 900);"
        "INSERT INTO EmissionGroupDef (EmGroupID, EmissionID, EmGroupName) VALUES (5, 0, 'East');"
        "INSERT INTO EmissionGroup (EmGroupID, EmissionID, GeneratorKey, Percentage) VALUES (5, 0, 10, 0.5);"
        "INSERT INTO EmissionAllowance (EmGroupID, EmGroupType, EmType, Enforced, [Allowance(Ton)], StartDate,"
        " EndDate, [Tolerance(%)], CreditCost) VALUES (4, 0, 0, -1, 1000, '2020-01-01 00:00:00',"
        " '2020-12-31 00:00:00', 5, 0.25);");
}

// Lays out the smallest network with a connection between areas: bus 1 in North and bus 2 in
// South, joined by branch 1, with both areas in region East. The outage row refers to that branch
// and the load row to bus 1. The two Temporal_Data rows are neighbouring hours of one day with the
// same value, 2.
void FillNetworkCase(db::Connection& db) {
    // Every table that receives rows is emptied first, so a repeated call ends with the same rows.
    // PSSEZone is emptied and stays so; both buses carry zone 0.
    db.ExecuteScript(
        "DELETE FROM Bus; DELETE FROM Branch; DELETE FROM LoadArea; DELETE FROM Region; DELETE FROM PSSEArea;"
        "DELETE FROM PSSEZone; DELETE FROM PricingZone; DELETE FROM BranchMER; DELETE FROM Temporal_Data;"
        "DELETE FROM PSSELoad; DELETE FROM CombinedAreaRegion; DELETE FROM CombinedAreaRegionDefinition;"
        "INSERT INTO Region (RegionID, RegionName) VALUES (1, 'East');"
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID, SpinPortion) VALUES (1, 'North', 1, 0.15), (2, 'South', 1, 0);"
        "INSERT INTO PSSEArea (PSSEAreaID, PSSEAreaName) VALUES (1, 'PA1');"
        "INSERT INTO PricingZone (PricingZoneID, PricingZoneName) VALUES (1, 'Entire System');"
        "INSERT INTO Bus (BusID, Name, BaseKV, Type, VM, VA, LoadAreaID, PSSEAreaID, PSSEZoneID, PricingZoneID, PZLMPWeight)"
        " VALUES (1, 'A', 138, 1, 1, 0, 1, 1, 0, 1, 1), (2, 'B', 138, 1, 1, 0, 2, 1, 0, 1, 1);"
        "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status, R, X, RateA, RateB, RateC, DerateA, DerateB, DerateC)"
        " VALUES (1, 1, 2, '1', -1, 0.01, 0.1, 100, 110, 120, 0.9, 1, 1);"
        "INSERT INTO BranchMER (ID, BranchID, Mode, Date1, Hour1, Date2, Hour2) VALUES"
        " (1, 1, 1, '2020-03-01 00:00:00', 5, '2020-03-04 00:00:00', 20);"
        "INSERT INTO PSSELoad (BusID, LoadID, Status, PL, IP, YP, PercentNILA, MWAdderNILA) VALUES"
        " (1, '1', -1, 50, 0, 0, 100, 0);"
        "INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name) VALUES (1, 'Both');"
        "INSERT INTO CombinedAreaRegionDefinition (CombinedAreaRegionID, Type, AreaOrRegionID) VALUES (1, 1, 1), (1, 2, 2);"
        "INSERT INTO Temporal_Data (Name, Type, Attribute, AttParameter, Date, Hour, Value) VALUES"
        " ('North', 'AREA', 'AREA_LOAD_MULTIPLIER', 'NA', '2020-01-01 00:00:00', 1, 2),"
        " ('North', 'AREA', 'AREA_LOAD_MULTIPLIER', 'NA', '2020-01-01 00:00:00', 2, 2);");
}

// Three buses form a triangle of branches 1 to 3, and interfaces, contingencies, nomograms and
// ownership are tied to them. In ContingencyDefinition the BranchID column does not always hold a
// branch: with OutageType 2 it is branch 1, with type 1 it is generator key 10, and with type 4 it
// is bus 101. ContingencyCheckLines does likewise, where 2 is a branch and 4 is interface IF_A.
// Keep these numbers in step with the rows they point at.
void FillConstraintCase(db::Connection& db) {
    // The LoadID update has to follow the ContingencyDefinition insert, which leaves that column
    // out; it gives the type 4 row load '1', completing the reference to the PSSELoad row at bus
    // 101. Tables such as InterfaceLimitHourly and Ownership_Bus are cleared but get no rows.
    db.ExecuteScript(
        "DELETE FROM Bus; DELETE FROM Branch; DELETE FROM Generator; DELETE FROM PSSELoad; DELETE FROM LoadArea;"
        "DELETE FROM Region; DELETE FROM Interface; DELETE FROM InterfaceBranches; DELETE FROM InterfaceLimitMonthly;"
        "DELETE FROM Contingency; DELETE FROM ContingencyDefinition; DELETE FROM ContingencyCheckLines;"
        "DELETE FROM NomogramList; DELETE FROM NomogramDef; DELETE FROM Owner; DELETE FROM InterfaceRampingRate;"
        "DELETE FROM InterfaceTransitionRate; DELETE FROM InterfaceLimitHourly; DELETE FROM ContingencyBusList;"
        "DELETE FROM Ownership_Gen; DELETE FROM Ownership_Branch; DELETE FROM Ownership_Contingency;"
        "DELETE FROM Ownership_Bus; DELETE FROM Ownership_LoadArea; DELETE FROM Ownership_Interface;"
        "DELETE FROM Ownership_Nomogram; DELETE FROM Holiday; DELETE FROM LossInterface; DELETE FROM GSFRecordTime;"
        "DELETE FROM ConditionalConstraint; DELETE FROM PostContingency; DELETE FROM PostContingencyCircuits;"
        "DELETE FROM PostContingencyUnits; DELETE FROM WheelingCharge; DELETE FROM WheelingChargeDefinition;"
        "INSERT INTO Bus (BusID, Name, BaseKV) VALUES (101, 'NORTH', 230), (102, 'SOUTH', 230), (103, 'EAST', 138);"
        "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) VALUES (1, 101, 102, '1'), (2, 102, 103, '1'),"
        " (3, 101, 103, '2');"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID) VALUES (10, 'GEN_A', 101, '1');"
        "INSERT INTO PSSELoad (BusID, LoadID) VALUES (101, '1');"
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'A1'), (2, 'A2');"
        "INSERT INTO Region (RegionID, RegionName) VALUES (1, 'R1');"
        "INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty) VALUES (4, 'IF_A', -1, 100);"
        "INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) VALUES (4, 2, -1, 1);"
        "INSERT INTO InterfaceLimitMonthly (InterfaceID, Year, Mode, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12)"
        " VALUES (4, 0, 'MAX', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);"
        "INSERT INTO InterfaceRampingRate (InterfaceID, HourReference, RampUpLimit) VALUES (4, 1, 5);"
        "INSERT INTO InterfaceTransitionRate (Name, BlockKey, B1, B2, B3, B4, B5, B6, B7) VALUES"
        " ('IF_A', 1, 1, 2, 3, 4, 5, 6, 7);"
        "INSERT INTO Contingency (ID, Name) VALUES (1, 'C1'), (2, 'C2');"
        "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (1, 1, 2), (2, 10, 1),"
        " (2, 101, 4);"
        "UPDATE ContingencyDefinition SET LoadID = '1' WHERE OutageType = 4;"
        "INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) VALUES (1, 2, -1, 1),"
        " (1, 4, 50, 2);"
        "INSERT INTO ContingencyBusList (ContingencyID, BusID, Weight) VALUES (2, 102, 1);"
        "INSERT INTO NomogramList (ID, Name, Active, C, C2, Penalty, Penalty2) VALUES (3, 'N1', -1, 1, 2, 3, 4);"
        "INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (3, 10, 0, 'GEN_A', 1), (3, 4, 1, 'IF_A', 2);"
        "INSERT INTO Owner (ID, Name, Type) VALUES (1, 'O1', 0);"
        "INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) VALUES (1, 10, 50);"
        "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) VALUES (1, 1, 50);"
        "INSERT INTO Ownership_Contingency (OwnerID, ContingencyID, MonitoredBrID, Percentage) VALUES (1, 1, 2, 50);"
        "INSERT INTO Holiday (Name, Date) VALUES ('H', '1/1/2021');"
        "INSERT INTO LossInterface (LossInterfaceName, Monitored) VALUES ('A1_Area', -1);"
        "INSERT INTO ConditionalConstraint (Name, IFTHEN, EquationID, ElementType, ElementAttribute, ElementName,"
        " Coefficient) VALUES ('CC', 'IF', '1', 'GENERATOR', 'MW', 'GEN_A', 1);"
        "INSERT INTO PostContingency (ID, Name, Description, Frequency, Duration, Active) VALUES (1, 'E', 'd', 1, 1, -1);"
        "INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID, FromBus, ToBus, CktID, Operation) VALUES"
        " (1, 1, 101, 102, '1', 0);"
        "INSERT INTO WheelingCharge (ID, Name) VALUES (1, 'W');"
        "INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (1, 12, 1);");
    // Runs apart from the script because the date is bound as a parameter, leaving its stored form
    // to db::Value instead of a hand-written text like the Holiday row's. It must come after the
    // script, which empties GSFRecordTime.
    db.Execute("INSERT INTO GSFRecordTime (Date, Hour) VALUES (?1, 3)", {db::Value(OleDateTime(2021, 3, 5))});
}

// The ancillary-service and CRR kinds' rows.
void FillMarketCase(db::Connection& db) {
    // Generator keys and names run in opposite orders (10 is UNIT B, 11 is UNIT A), so sorting by
    // key and by name give different results. FTR 2 reaches its ends through FTR_Element: source 3
    // consists of bus 101 with weight 2 and pricing zone 6 with weight 1, and sink 4 of bus 103.
    // ElementType tells which table an ElementID belongs to, 1 for a bus and 3 for a pricing zone.
    // The source's Description is NULL while the sink's is a single space, so both forms of a
    // blank occur.
    db.ExecuteScript(
        "DELETE FROM ASBidInfo; DELETE FROM AreaRegionAS; DELETE FROM Generator; DELETE FROM LoadArea;"
        "DELETE FROM Region; DELETE FROM CombinedAreaRegion; DELETE FROM AreaRegionReserveShape; DELETE FROM Bus;"
        "DELETE FROM PricingZone; DELETE FROM FTR; DELETE FROM FTR_Source; DELETE FROM FTR_Sink;"
        "DELETE FROM FTR_Element; DELETE FROM FTR_Source_Element; DELETE FROM FTR_Sink_Element;"
        "INSERT INTO Generator (GeneratorKey, GeneratorName) VALUES (10, 'UNIT B'), (11, 'UNIT A');"
        "INSERT INTO ASBidInfo (GeneratorKey, ASType, Available, BidAmount, [BidPrice($/MWh)], PeakHour) VALUES"
        " (10, 4, -1, 20.5, 3.25, 0), (11, 3, 0, 10, 7, -1);"
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'NORTH'), (2, 'SOUTH');"
        "INSERT INTO Region (RegionID, RegionName) VALUES (5, 'WEST');"
        "INSERT INTO AreaRegionReserveShape (ID, ShapeName, ShapeFile) VALUES (1, 'None', 'Shape_None.dat');"
        "INSERT INTO AreaRegionAS (ID, Type, ASType, EnforceReserve, LargestOnLineUnit, ShapeAdderFlag,"
        " BaseLoadPercent, GenerationPercent, MWReserve, CapMultiplier, ShapeAdderMultiplier, ShapeAdderID) VALUES"
        " (1, 1, 4, -1, 0, -1, 0.25, 0.125, 50, 1.5, 2, 1);"
        "INSERT INTO Bus (BusID, Name, ClearingPriceMonitored) VALUES (101, 'NORTH', -1), (103, 'EAST', -1);"
        "INSERT INTO PricingZone (PricingZoneID, PricingZoneName) VALUES (6, 'ZONE');"
        "INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType) VALUES"
        " (2, 'North to South', '2010-01-01 00:00:00', '2010-12-31 00:00:00', 50.5, 'Onpeak', 'Obligation');"
        "INSERT INTO FTR_Source (ID, Name, SubType, Description) VALUES (3, 'HUB N', 'HUB', NULL);"
        "INSERT INTO FTR_Sink (ID, Name, SubType, Description) VALUES (4, 'LAP S', 'LAP', ' ');"
        "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (2, 'Sink', 4, 1),"
        " (2, 'Source', 3, 1);"
        "INSERT INTO FTR_Source_Element (SourceID, ElementID, ElementType, Weight) VALUES (3, 101, 1, 2), (3, 6, 3, 1);"
        "INSERT INTO FTR_Sink_Element (SinkID, ElementID, ElementType, Weight) VALUES (4, 103, 1, 1);");
}

}  // namespace tq::test
