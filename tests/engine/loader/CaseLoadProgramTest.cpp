// The engine program run as a child process on whole cases built in code:
// every reader of the load runs in its order and the database is closed; the
// cases hold only what loading needs, so the run then stops at a later step
// (a subsystem not in this build, or data the simulation needs) with an empty
// status file; a broken case ends the run with exit code 1 and no
// TQStatus.txt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineServices.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

namespace {

constexpr int kYear = 2020;
const char* kLoaded = "TQ Data base closed ..\nRetrieving system data successful!\n";

// The minimal case with a load on each bus: everything the load needs.
void BuildLoadableCase(CaseBuilder& c) {
    c.BuildMinimalCase(kYear);
    c.AddBusLoad(1, "1", 80);
    c.AddBusLoad(2, "1", 20);
}

struct RunResult {
    int exitCode = -1;
    std::string log;
    bool statusFile = false;
    std::string status;  // bytes of TQStatus.txt
};

RunResult RunTarvolen(CaseBuilder& c) {
    c.Close();
    const ProgramOutcome outcome = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    RunResult run;
    run.exitCode = outcome.exitCode;
    run.log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : std::string();
    run.statusFile = c.Files().Exists("TQStatus.txt");
    if (run.statusFile) run.status = c.Files().Read("TQStatus.txt");
    return run;
}

// The same load in this process, on the data object of the case (log
// captured), to look at what the readers kept.
TQData& LoadInProcess(CaseBuilder& c) {
    c.CaptureLog();
    EngineServices services;
    CaseDatabaseLoader loader(*services.loader);
    EXPECT_EQ(loader.RetrieveSystemData(c.Data()), 0) << c.LogText();
    return c.Data();
}

// Every line of `lines` is in `log`, each after the one before.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) {
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const std::size_t at = log.find(line + "\n", from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: \"" << line << "\"\n" << log;
        from = at + line.size();
    }
}

// The load ended well, and the first error line after it is the last line of
// the log: a subsystem that is still a placeholder.
// The log up to the end of the load.
std::string LoadPart(const std::string& log) {
    const std::size_t loaded = log.find(kLoaded);
    return loaded == std::string::npos ? log : log.substr(0, loaded + std::string(kLoaded).size());
}

// The load ended well; the run stopped after it with an error line, exit code
// 1 and no success mark.
void ExpectLoadedThenStopsLater(const RunResult& run) {
    EXPECT_EQ(run.exitCode, 1);
    if (run.statusFile) EXPECT_EQ(run.status, "") << run.log;
    const std::size_t loaded = run.log.find(kLoaded);
    ASSERT_NE(loaded, std::string::npos) << run.log;
    const std::size_t firstError = run.log.find("Error: ");
    ASSERT_NE(firstError, std::string::npos) << run.log;
    EXPECT_GT(firstError, loaded) << run.log;
}

TEST(CaseLoadProgram, LogsEveryReadersSuccessInLoadOrderAndStopsOnlyAfterLoading) {
    CaseBuilder c;
    BuildLoadableCase(c);
    const RunResult run = RunTarvolen(c);
    ExpectInOrder(run.log, {
                               "Tarvolen database object created successfully.",
                               "Retrieving system data...",
                               "Data extraction on simulation control successful.",
                               "Data extraction on fuel successful.",
                               "Data extraction on region and area definition successful.",
                               "Data extraction on Monte Carlo Correlation definition successful.",
                               "Data extraction on pricing zone definition successful.",
                               "Data extraction on network bus successful.",
                               "Data extraction on PSSE load in successful.",
                               "Data extraction on network branch successful.",
                               "Data extraction on branch maintenance successful.",
                               "Data extraction on interface successful.",
                               "Data extraction on thermal unit successful.",
                               "Data extraction on HydroCurve definition successful.",
                               "Data extraction on HydroFixedSchedule definition successful.",
                               "Data extraction on unit maintenance successful.",
                               "Data extraction on unit monthly variables successful.",
                               "Data extraction on heat rate and base bid successful.",
                               "Data extraction on bids and bid modifiers successful.",
                               "Data extraction on nomogram successful.",
                               "Data extraction on multi-market transaction successful.",
                               "Data extraction on Internal Transactions successful.",
                               "Data extraction on Owner successful.",
                               "TQ Data base closed ..",
                               "Retrieving system data successful!",
                           });
    ExpectLoadedThenStopsLater(run);
}

TEST(CaseLoadProgram, AThermalUnitWithoutItsIOCurveRowEndsTheRunWithExitCodeOne) {
    CaseBuilder c;
    BuildLoadableCase(c);
    c.Exec("DELETE FROM IOCurve WHERE GeneratorKey = 11");
    const RunResult run = RunTarvolen(c);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.statusFile);
    EXPECT_NE(run.log.find("Data extraction on thermal unit successful."), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Error: No of IO curves not equal to no of thermal generators. Table IOCurve has no row for "
                           "thermal unit GeneratorKey 11 'G11'. \n"), std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find("Retrieving system data successful!"), std::string::npos) << run.log;
}

TEST(CaseLoadProgram, OneUnitOfEveryKindLoads) {
    CaseBuilder c;
    BuildLoadableCase(c);
    // Hydro with its curve.
    c.AddGenerator(20, "H20", 2);
    c.Exec("INSERT INTO Hydro (GeneratorKey, CurveID, Multiplier, ScheduleMode, Capacity, RampUpRate, RampDownRate, "
           "ReserveContribution) VALUES (20, 1, 1, 0, 40, 5, 5, 1)");
    c.Exec("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (1, 'C1', '0')");
    // Pumped storage with its plant.
    c.AddGenerator(21, "P21", 3);
    c.Exec("INSERT INTO PumpedStorage (GeneratorKey, CycleEfficiency, PCap, GCap, WeeklyEnergy, PlantID, "
           "ReserveContribution) VALUES (21, 0.75, 40, 50, 900, 7, 0.5)");
    c.Exec("INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits, ScheduleMode) VALUES (7, 'Big', 1, 3)");
    // Hourly resource on a shape.
    std::string shape;
    for (int h = 0; h < 8760; ++h) shape += "0.5\r\n";
    c.Files().Write("Wind.dat", shape);
    c.Exec("INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (1, 'Wind', 'Wind.dat')");
    c.AddGenerator(22, "W22", 4);
    c.Exec("INSERT INTO HourlyResource (GeneratorKey, CommitmentShapeID, CommitmentMultiplier, DispatchShapeID, "
           "DispatchMultiplier, Capacity) VALUES (22, 1, 1, 1, 1, 30)");
    // Energy storage, dispatchable load, CAES burning the case's gas, virtual bid.
    c.AddGenerator(23, "E23", 5);
    c.Exec("INSERT INTO EnergyStorage (GeneratorKey, InCurve, InMultiplier, StorageMAX, ScheduleMode, IndexAreaRegion) "
           "VALUES (23, 1, 1, 100, 3, 1)");
    c.AddGenerator(24, "D24", 6);
    c.Exec("INSERT INTO DispatchableLoad_PHEV (GeneratorKey, MinChargingReqmt, ReservePercent, ScheduleMode, "
           "IndexAreaRegion) VALUES (24, 40, 5, 1, 1)");
    c.AddGenerator(25, "C25", 8);
    c.Exec("INSERT INTO CAEStorage (GeneratorKey, CostBenefitRatio, PumpRequired, FuelID, InitialStorage, ScheduleMode, "
           "IndexAreaRegion) VALUES (25, 85, 0.8, 2, 12, 2, 1)");
    c.AddGenerator(26, "V26", 9);
    c.Exec("INSERT INTO VirtualBid (GeneratorKey, Type, Value) VALUES (26, 'VBType', 1), (26, 'PRICE1', 20), "
           "(26, 'CAP1', 5)");
    const RunResult run = RunTarvolen(c);
    ExpectInOrder(run.log, {"Data extraction on thermal unit successful.",
                            "Data extraction on HydroCurve definition successful.",
                            "Data extraction on Shape Definition successful.",
                            "Retrieving system data successful!"});
    EXPECT_EQ(LoadPart(run.log).find("Warning: "), std::string::npos) << run.log;
    ExpectLoadedThenStopsLater(run);

    const TQData& d = LoadInProcess(c);
    EXPECT_EQ(d.m_thermalCount, 2);
    EXPECT_EQ(d.m_hydroCount, 1);
    EXPECT_EQ(d.m_hydroCurveCount, 1);
    EXPECT_EQ(d.m_psUnitCount, 1);
    EXPECT_EQ(d.m_psPlantCount, 1);
    EXPECT_EQ(d.m_hourlyResourceCount, 1);
    EXPECT_EQ(d.m_energyStorageCount, 1);
    EXPECT_EQ(d.m_phevLoadCount, 1);
    EXPECT_EQ(d.m_caesCount, 1);
    EXPECT_EQ(d.m_virtualBidCount, 1);
}

TEST(CaseLoadProgram, OneConstraintOfEveryKindIsRead) {
    CaseBuilder c;
    BuildLoadableCase(c);
    // A second region with area A2 and bus 3, tied to both buses of R1.
    c.AddRegion(2, "R2");
    c.AddLoadArea(2, "A2", 2, 50.0, kYear);
    c.AddBus(3, 1, 2);
    c.AddBusLoad(3, "1", 10);
    c.AddBranch(2, 2, 3, 0.02);
    c.AddBranch(3, 1, 3, 0.03);
    // Contingency: branch 3 out, branches 1 and 2 checked.
    c.Exec("INSERT INTO Contingency (ID, Name, Active, Commitment, Dispatch, MaxLimit) VALUES "
           "(1, 'N-1 1-3', -1, -1, -1, 250)");
    c.Exec("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (1, 3, 2)");
    c.Exec("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) VALUES "
           "(1, 1, 120, 1), (1, 2, 90, 1)");
    // Conditional constraint on a branch flow, a unit's output and an area load.
    c.Exec("INSERT INTO ConditionalConstraint (Name, IFTHEN, EquationID, ElementType, ElementAttribute, ElementName, "
           "Coefficient) VALUES ('CC', 'IF', 'E1', 'BRANCH', 'FLOW', '1_2_1', 1), "
           "('CC', 'THEN', 'E2', 'GENERATOR', 'OUTPUT', 'G10', 2), ('CC', 'THEN', 'E2', 'AREA', 'LOAD', 'A2', 3), "
           "('CC', 'SUM', 'E2', 'RIGHT HAND SIDE', '', '', 4)");
    // Interface of branches 2 and 3 with monthly and hourly limits.
    c.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch) VALUES "
           "(5, 'Tie', -1, 50, -1, -1)");
    c.Exec("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) VALUES "
           "(5, 2, -1, 1), (5, 3, -1, 1)");
    c.Exec("INSERT INTO InterfaceLimitMonthly (InterfaceID, [Year], Mode, V1, V2) VALUES (5, 2020, 'MAX', 300, 310), "
           "(5, 2020, 'MIN', -300, -310)");
    c.Exec("INSERT INTO InterfaceLimitHourly (InterfaceID, Date, Mode, Hour1, Hour24) VALUES "
           "(5, '2020-07-05 00:00:00', 'MAX', 11, 24)");
    // Wheeling charge from area A1 to region R2.
    c.Exec("INSERT INTO WheelingCharge (ID, Name, Monitored, IfExempt, ForwardTariff, BackwardTariff, ForwardMW2, "
           "ForwardTariff2, Commitment, Dispatch) VALUES (1, 'A1toR2', -1, 0, 2, 1, 100, 3, -1, -1)");
    c.Exec("INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (1, 11, 1), (1, 22, 2)");
    // Nomogram of a unit and the interface.
    c.Exec("INSERT INTO NomogramList (ID, Name, C, C2, Active, Penalty, Penalty2) VALUES (1, 'NG', 500, 400, -1, 7, 8)");
    c.Exec("INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (1, 10, 0, 'G10', 1), "
           "(1, 5, 1, 'Tie', 2)");
    // A transaction from R1 to R2.
    c.Exec("INSERT INTO TransMultiControlArea (TransID, TransName, Seller, Buyer, BeginDate, BeginHour, EndDate, "
           "EndHour, AmountMin, AmountMax, ContractPrice, WheelingCharge) VALUES "
           "(1, 'T1', 'R1', 'R2', '2020-01-01 00:00:00', 1, '2020-02-01 00:00:00', 24, 0, 50, 30, 2)");
    const RunResult run = RunTarvolen(c);
    ExpectInOrder(run.log, {"Data extraction on interface successful.",
                            "Data extraction on contingency successful.",
                            "Data extraction on nomogram successful.",
                            "Data extraction on multi-market transaction successful.",
                            "TQ Data base closed ..",
                            "Retrieving system data successful!"});
    EXPECT_EQ(LoadPart(run.log).find("not be found"), std::string::npos) << run.log;
    EXPECT_EQ(LoadPart(run.log).find("Warning: "), std::string::npos) << run.log;
    ExpectLoadedThenStopsLater(run);

    const TQData& d = LoadInProcess(c);
    EXPECT_EQ(d.m_contingencyCount, 1);
    // The interface and the two tier interfaces of the wheeling charge (ties 2-3 and 1-3).
    EXPECT_EQ(d.m_interfaceCount, 3);
    ASSERT_EQ(d.m_wheelingChargeCount, 1);
    EXPECT_EQ(d.WheelingChargeV[0].m_branchCount, 2);
    EXPECT_EQ(d.WheelingChargeV[0].m_tierInterfaces[0], 1);
    EXPECT_EQ(d.WheelingChargeV[0].m_tierInterfaces[1], 2);
    EXPECT_EQ(d.m_nomogramCount, 1);
    EXPECT_EQ(d.m_multiMarketTransactionCount, 1);
    EXPECT_EQ(d.m_conditionalConstraints.count("CC"), 1u);
}

}  // namespace
