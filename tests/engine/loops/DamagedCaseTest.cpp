// Damaged cases, as a careless user makes them with a database browser or a
// spreadsheet: single cells set to hostile values, rows deleted, tables
// emptied. A run of one day either ends normally with finite numbers in every
// result file, or ends with exit code 1 and one error line naming the table
// and the column, before any result file is written; never by a signal.
// Every stop names the table and the record (or the emptied table) at fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/Log.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/core/TempFolder.h"
#include "engine/core/wiring/EngineLoopSteps.h"
#include "engine/core/wiring/EngineProgram.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/lp/XA.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

namespace {

using tq::db::Value;

constexpr const char* kCaseFile = "TQ Case Template.mdb";
constexpr int kRunSeconds = 120;  // a run of one day that takes longer hangs

void MonthlyRow(CaseBuilder& c, int key, int dataType, double value) {
    c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, "
           "V10, V11, V12) VALUES (?, ?, 2020, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {key, dataType, value, value, value, value, value, value, value, value, value, value, value, value});
}

// One day (1 January 2020) of a small case that fills most tables the engine
// reads: two regions, three buses, two thermal units with start-up costs and
// a plant, a hydro unit, pumped storage with its plant, energy storage on a
// shape, CAES, a wind unit, an interface with limits, a nomogram, a wheeling
// charge, Temporal_Data, transactions, spinning reserve and an emission.
void BuildDamageCase(CaseBuilder& c) {
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/1/2020");
    c.SetParameter(801, "000100");  // spinning reserve
    c.AddRegion(2, "R2");
    c.AddLoadArea(2, "A2", 2, 40.0, 2020);
    c.AddBus(3, 1, 2);
    c.AddBranch(2, 2, 3, 0.01);
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    c.AddBusLoad(3, "1", 40);
    for (int key : {10, 11}) MonthlyRow(c, key, 2, 1.0);
    c.Exec("INSERT INTO GenStartupCost (GeneratorKey, StartupCostFixed, ColdStartCost, StartupFuelID, Alpha, "
           "StartupTime) VALUES (10, 500, 100, 2, 1, 1), (11, 300, 50, 2, 1, 1)");
    c.Exec("INSERT INTO ThermalPlant (PlantID, PlantName) VALUES (5, 'TP')");
    c.Exec("INSERT INTO ThermalPlantAssignment (PlantID, GeneratorKey, StandAlone) VALUES (5, 10, 0), (5, 11, 0)");

    // Hydro 20, pumped storage 21 with plant 7, energy storage 22 charging on
    // shape 1, CAES 23, wind 24 on shape 2.
    c.AddGenerator(20, "H20", 2, 1, 40.0f);
    c.Exec("INSERT INTO Hydro (GeneratorKey, CurveID, Multiplier, ScheduleMode, Capacity, RampUpRate, RampDownRate) "
           "VALUES (20, 0, 1, 2, 40, 20, 20)");
    for (const auto& [type, value] : {std::pair{1, 0.0}, {2, 0.0}, {3, 2.0}, {4, 40.0}, {5, 7440.0}})
        MonthlyRow(c, 20, type, value);
    c.AddGenerator(21, "P21", 3, 2, 50.0f);
    c.Exec("INSERT INTO PumpedStorage (GeneratorKey, CycleEfficiency, PCap, GCap, WeeklyEnergy, PlantID) "
           "VALUES (21, 0.75, 40, 50, 900, 7)");
    c.Exec("INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits, MaxPondSize, MinPondSize, StartVolume, "
           "EndVolume, PlantEfficiency, CostBenefitRatio, PlantCapFactor, ScheduleMode, ScheduleCycle) "
           "VALUES (7, 'Plant', 1, 600, 0, 300, 300, 0.75, 1, 0.3, 3, 1)");
    c.AddShape(1, "Charge", 2020, [](int, int hour) { return hour <= 6 || hour >= 23 ? 1.0 : 0.0; });
    c.AddGenerator(22, "E22", 5, 1, 30.0f);
    c.Exec("INSERT INTO EnergyStorage (GeneratorKey, InCurve, InMultiplier, StorageMAX, Gen_Max, ScheduleMode, "
           "IndexAreaRegion) VALUES (22, 1, 20, 200, 30, 3, 1)");
    c.AddGenerator(23, "C23", 8, 2, 30.0f);
    c.Exec("INSERT INTO CAEStorage (GeneratorKey, MaxStorage, MinStorage, InitialStorage, MaxGenCap, MinGenCap, "
           "MaxPumpCap, MinPumpCap, MaxPumpPrice, CostBenefitRatio, PumpRequired, HeatRate, RampRate, FuelID, "
           "ScheduleMode, IndexAreaRegion) VALUES (23, 300, 0, 120, 30, 0, 20, 0, 40, 85, 0.8, 4, 30, 2, 2, 1)");
    c.AddShape(2, "Wind", 2020, [](int, int hour) { return 0.2 + 0.02 * hour; });
    c.AddGenerator(24, "W24", 4, 3, 20.0f);
    c.Exec("INSERT INTO HourlyResource (GeneratorKey, CommitmentMultiplier, CommitmentShapeID, DispatchMultiplier, DispatchShapeID, Capacity) VALUES (24, 20, 2, 20, 2, 20)");
    c.Exec("UPDATE Generator SET LoadAreaID = 1 WHERE GeneratorKey BETWEEN 20 AND 23");
    c.Exec("UPDATE Generator SET LoadAreaID = 2 WHERE GeneratorKey = 24");
    for (int key : {21, 22, 23, 24}) {
        MonthlyRow(c, key, 1, 0.0);
        MonthlyRow(c, key, 2, 1.0);
    }
    MonthlyRow(c, 21, 7, 300.0);
    MonthlyRow(c, 21, 8, 0.5);

    // Interface on branch 1 with monthly and hourly limits, a nomogram over
    // it, a wheeling charge between the areas.
    c.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch) VALUES "
           "(1, 'Tie', -1, 50, -1, -1)");
    c.Exec("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) VALUES (1, 1, -1, 1)");
    c.AddInterfaceLimits(1, 250, -250, "2020-01-01 00:00:00", [](int) { return 260; });
    c.Exec("INSERT INTO NomogramList (ID, Name, C, C2, Active, Penalty, Penalty2) VALUES (1, 'NG', 500, 450, -1, 7, 8)");
    c.Exec("INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (1, 1, 1, 'Tie', 1)");
    c.Exec("INSERT INTO WheelingCharge (ID, Name, Monitored, IfExempt, ForwardTariff, BackwardTariff, Commitment, "
           "Dispatch) VALUES (1, 'W', -1, 0, 5, 0, -1, -1)");
    c.Exec("INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (1, 12, 1), (1, 22, 2)");
    c.Exec("INSERT INTO Temporal_Data (Name, Type, Attribute, Date, Hour, Value) VALUES "
           "('NG', 'NOMOGRAM', 'CMTLIMIT', '2020-01-01 00:00:00', 13, 400), "
           "('W', 'WHEELING', 'FORWARD_TARIFF', '2020-01-01 00:00:00', 1, 6), "
           "('A1', 'AREA', 'RESERVE_PROFILE', '2020-01-01 00:00:00', 5, 12), "
           "('A1', 'AREA', 'AS_SR_PERCENT', '2020-01-01 00:00:00', 1, 7)");
    c.Exec("UPDATE LoadArea SET EnforceReserve = -1, CommitmentReserve = 0.5, BaseLoadPercent = 0.2, MWReserve = 3, "
           "SpinPortion = 0.5 WHERE LoadAreaID = 1");
    c.Exec("INSERT INTO AreaRegionAS (ID, Type, ASType, EnforceReserve, BaseLoadPercent, GenerationPercent, "
           "MWReserve, LargestOnLineUnit, CapMultiplier, ShapeAdderFlag, ShapeAdderMultiplier, ShapeAdderID) "
           "VALUES (1, 1, 4, -1, 0.05, 0, 5, 0, 1, 0, 0, 0)");
    c.Exec("INSERT INTO TransMultiControlArea (TransID, TransName, Seller, Buyer, BeginDate, BeginHour, EndDate, "
           "EndHour, AmountMin, AmountMax, ContractPrice, WheelingCharge) VALUES "
           "(1, 'T1', 'R1', 'R2', '2020-01-01 00:00:00', 5, '2020-01-01 00:00:00', 8, 10, 50, 30, 0)");
}

// The case once, copied for every run.
const TempFolder& DamageCaseFolder() {
    static CaseBuilder builder;
    static const bool built = (BuildDamageCase(builder), builder.Close(), true);
    (void)built;
    return builder.Files();
}

struct Outcome {
    int exitCode = -1;
    int signal = 0;
    std::string log;
    std::string nonFinite;  // the first result file holding a non-finite number, with where
    bool resultFiles = false;
    bool statusFile = false;
};

// Result files: Hourly* and Summary* of any year.
bool IsResultFile(const std::string& name) { return name.rfind("Hourly", 0) == 0 || name.rfind("Summary", 0) == 0; }

// Where a result file holds a number that is not finite: "" when none.
std::string NonFiniteIn(const std::string& name, const std::string& bytes) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0) {
        std::string lower(bytes);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
        for (const char* word : {"nan", "inf"}) {
            for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
                const bool startsField = at == 0 || std::strchr(",; -+\t", lower[at - 1]) != nullptr;
                if (startsField) return name + ": text '" + bytes.substr(at, 8) + "'";
            }
        }
        return "";
    }
    for (int i = 0; i < 28; ++i) {
        const tq::results::ResultFileInfo& info = tq::results::ResultFileInfoAt(i);
        if (name.rfind(std::string(info.name) + "_", 0) != 0 || info.directory == tq::results::DirectoryKind::None)
            continue;
        tq::results::ResultDirectory dir;
        std::string error;
        if (!tq::results::ParseResultDirectory(bytes, info.directory, name, dir, error)) return name + ": " + error;
        for (std::size_t at = dir.DataOffset(); at + 4 <= bytes.size(); at += 4) {
            float v = 0.0f;
            std::memcpy(&v, bytes.data() + at, 4);
            if (!std::isfinite(v)) return name + ": byte " + std::to_string(at);
        }
    }
    return "";
}

// Copies the case into `work`, changes it with `sql` and runs one day.
Outcome RunChanged(const TempFolder& work, const std::string& sql, const tq::db::Params& params) {
    std::filesystem::copy(DamageCaseFolder().Path(), work.Path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    for (const char* stale : {"Tarvolen_Log.txt", "console.txt"}) std::filesystem::remove(work.File(stale));
    {
        tq::db::Connection db;
        db.Open(work.File(kCaseFile));
        if (!sql.empty()) db.Execute(sql, params);
    }
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, work.Path(), {work.File(kCaseFile)}, kRunSeconds);
    Outcome outcome;
    outcome.exitCode = run.exitCode;
    outcome.signal = run.signal;
    outcome.log = work.Exists("Tarvolen_Log.txt") ? work.Read("Tarvolen_Log.txt") : run.console;
    outcome.statusFile = work.Exists("TQStatus.txt");
    for (const auto& entry : std::filesystem::directory_iterator(work.Path())) {
        const std::string name = entry.path().filename().string();
        if (!IsResultFile(name)) continue;
        outcome.resultFiles = true;
        if (outcome.nonFinite.empty()) outcome.nonFinite = NonFiniteIn(name, work.Read(name));
    }
    return outcome;
}

// The error lines of a log.
std::vector<std::string> ErrorLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("Error: ") != std::string::npos) lines.push_back(line);
    return lines;
}

// "Error: <table>.<column> of <record> has the value '...', which ..." for
// `table` (any table when empty), also after a reader's own message ("Error:
// <message>. <table>.<column> of ...").
bool HasValueLine(const std::string& log, const std::string& table = "") {
    for (const std::string& line : ErrorLines(log)) {
        const std::size_t at = line.find("Error: ");
        std::string text = line.substr(at + 7);
        const std::size_t has = text.find(" has the value '");
        if (has == std::string::npos || text.find("', which ", has) == std::string::npos) continue;
        const std::size_t sentence = text.rfind(". ", has);
        if (sentence != std::string::npos) text.erase(0, sentence + 2);
        const std::size_t dot = text.find('.'), of = text.find(" of ");
        if (dot == std::string::npos || of == std::string::npos || dot > of) continue;
        if (table.empty() || text.compare(0, dot, table) == 0) return true;
    }
    return false;
}

// ---- the reported faults ----

struct Fault {
    const char* sql;
    Value value;
    const char* line;
};

void ExpectRefused(const Fault& fault) {
    TempFolder work;
    const Outcome run = RunChanged(work, fault.sql, {fault.value});
    EXPECT_EQ(run.exitCode, 1) << fault.sql << "\n" << run.log;
    EXPECT_EQ(run.signal, 0);
    EXPECT_NE(run.log.find(fault.line), std::string::npos) << run.log;
    EXPECT_EQ(ErrorLines(run.log).size(), 1u) << run.log;
    EXPECT_FALSE(run.resultFiles) << run.log;
    EXPECT_FALSE(run.statusFile) << run.log;
}

TEST(DamagedCase, TheUnchangedCaseRunsItsDayWithFiniteResults) {
    TempFolder work;
    const Outcome run = RunChanged(work, "", {});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.resultFiles);
    EXPECT_EQ(run.nonFinite, "") << run.log;
    EXPECT_TRUE(ErrorLines(run.log).empty()) << run.log;
}

TEST(DamagedCase, AGeneratorKeyOfMinus2147483648IsRefusedNotASegmentationFault) {
    ExpectRefused({"UPDATE Generator SET GeneratorKey = ? WHERE GeneratorKey = 10", Value(-2147483648LL),
                   "Error: Generator.GeneratorKey of GeneratorName 'G10' has the value '-2147483648', which is not a "
                   "whole number from -2147483647 to 2147483647"});
    // One more is a whole 32-bit number, but its slot would lie 2^31 keys
    // from the others.
    ExpectRefused({"UPDATE Generator SET GeneratorKey = ? WHERE GeneratorKey = 10", Value(-2147483647LL),
                   "Error: Generator.GeneratorKey of GeneratorKey -2147483647 has the value '-2147483647', which lies "
                   "more than 16777216 from the table's other keys"});
}

TEST(DamagedCase, AStartupCostOfMinus1e308IsRefusedNotSummedToMinusInfinity) {
    ExpectRefused({"UPDATE GenStartupCost SET StartupCostFixed = ? WHERE GeneratorKey = 10", Value(-1e308),
                   "Error: GenStartupCost.StartupCostFixed of GeneratorKey 10 has the value '-1e+308', which is not "
                   "below 1e30 in magnitude"});
}

TEST(DamagedCase, AFourHundredDigitFuelShareIsRefusedNotPriced) {
    ExpectRefused({"UPDATE FuelAssignment SET PctPrim_MinCap = ? WHERE GeneratorKey = 11", Value(std::string(400, '7')),
                   "Error: FuelAssignment.PctPrim_MinCap of GeneratorKey 11 has the value 'inf', which is not a finite "
                   "number"});
}

TEST(DamagedCase, AReserveRequirementOf1e37IsRefusedBeforeItReachesTheSolver) {
    ExpectRefused({"UPDATE AreaRegionAS SET MWReserve = ?", Value(1e37),
                   "Error: AreaRegionAS.MWReserve of ID 1 has the value '1e+37', which is not below 1e30 in magnitude"});
}

// The fuel reader joins the units to their regions before the regions are
// read: a key those joins cannot match is named, not reported as an empty
// fuel table.
TEST(DamagedCase, AJoinKeyThatIsNoWholeNumberIsNamedNotTakenForAnEmptyTable) {
    const Fault faults[] = {
        {"UPDATE Region SET RegionID = ? WHERE RegionID = 1", Value(1e308),
         "Error: Region.RegionID of RegionName 'R1' has the value '1e+308', which is not a whole number from "
         "-2147483647 to 2147483647"},
        {"UPDATE LoadArea SET RegionID = ? WHERE LoadAreaID = 2", Value(2.5),
         "Error: LoadArea.RegionID of LoadAreaName 'A2' has the value '2.5', which is not a whole number"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.sql);
        ExpectRefused(fault);
    }
}

// A value beyond its column family's range stops the load naming table and
// column; the real grids' values and the edges of the ranges run the day.
TEST(DamagedCase, CostsCapacitiesAndHeatRatesBeyondTheirFamilysRangeAreRefused) {
    const Fault refused[] = {
        {"UPDATE GenStartupCost SET StartupCostFixed = ? WHERE GeneratorKey = 10", Value(1e25),
         "Error: GenStartupCost.StartupCostFixed of GeneratorKey 10 has the value '1e+25', which is outside -1e+09 to "
         "1e+09, the range a cost in $ may take"},
        {"UPDATE Generator SET PSSEMaxCap = ? WHERE GeneratorKey = 11", Value(1e15),
         "Error: Generator.PSSEMaxCap of GeneratorKey 11 has the value '1e+15', which is outside -1e+07 to 1e+07, the "
         "range a capacity in MW may take"},
        {"UPDATE IOCurve SET IncHR2 = ? WHERE GeneratorKey = 10", Value(-5.0),
         "Error: IOCurve.IncHR2 of GeneratorKey 10 has the value '-5', which is outside 0 to 1e+07, the range a heat "
         "rate or fuel input may take"},
        {"UPDATE Branch SET RateA = ? WHERE BranchID = 2", Value(-1e15),
         "Error: Branch.RateA of BranchID 2 has the value '-1e+15', which is outside -1e+07 to 1e+07, the range a "
         "capacity in MW may take"},
    };
    for (const Fault& fault : refused) {
        SCOPED_TRACE(fault.sql);
        ExpectRefused(fault);
    }
    struct Kept {
        const char* sql;
        Value value;
    };
    const Kept kept[] = {
        {"UPDATE GenStartupCost SET StartupCostFixed = ? WHERE GeneratorKey = 10", Value(1e9)},
        {"UPDATE GenStartupCost SET ColdStartCost = ? WHERE GeneratorKey = 11", Value(78978.0)},
        {"UPDATE IOCurve SET IncHR2 = ? WHERE GeneratorKey = 10", Value(29.378886666666666)},
        {"UPDATE Branch SET RateA = ? WHERE BranchID = 2", Value(7500.0)},
    };
    for (const Kept& one : kept) {
        SCOPED_TRACE(one.sql);
        TempFolder work;
        const Outcome run = RunChanged(work, one.sql, {one.value});
        EXPECT_EQ(run.exitCode, 0) << run.log;
        EXPECT_EQ(run.nonFinite, "") << run.log;
    }
}

// A stop on a row that is missing, repeated or names nothing keeps the
// reader's own text at its start and names the table, the column where one
// is at fault, and the record.
TEST(DamagedCase, EachStopOnAMissingOrRepeatedRowNamesTheTableAndTheRecord) {
    struct Stop {
        const char* sql;
        const char* line;
    };
    const Stop stops[] = {
        {"DELETE FROM HourlyResource",
         "Error: Missing Hourly Resource data records. Table HourlyResource has no row for hourly-resource unit "
         "GeneratorKey 24 'W24'."},
        {"DELETE FROM PumpedStorage",
         "Error: Missing Pumped storage data records. Table PumpedStorage has no row for pumped-storage unit "
         "GeneratorKey 21 'P21'."},
        {"DELETE FROM Hydro",
         "Error: Missing Hydro data records. Table Hydro has no row for hydro unit GeneratorKey 20 'H20'."},
        {"INSERT INTO HourlyResource (GeneratorKey, CommitmentMultiplier, CommitmentShapeID, DispatchMultiplier, "
         "DispatchShapeID, Capacity) VALUES (24, 20, 2, 20, 2, 20)",
         "Error: Missing Hourly Resource data records. Table HourlyResource has 2 rows for hourly-resource unit "
         "GeneratorKey 24 'W24'."},
        {"DELETE FROM BidCurve WHERE GeneratorKey = 11",
         "Error: No of bidding data not equal to no of thermals. Table BidCurve has no row for thermal unit "
         "GeneratorKey 11 'G11'."},
        {"INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, MinInput) VALUES (10, 1, 10, 100)",
         "Error: No of IO curves not equal to no of thermal generators. Table IOCurve has 2 rows for thermal unit "
         "GeneratorKey 10 'G10'."},
        {"DELETE FROM MonthlyVariableSchedule WHERE GeneratorKey = 24 AND DataTypeID = 1",
         "Error: No VOM cost defined for hourly resource unit: W24. Table MonthlyVariableSchedule has no row of "
         "DataTypeID 1 for unit 'W24'"},
        {"UPDATE Bus SET Type = 3 WHERE BusID = 2",
         "Error: No swing bus or more than one swing buses identified. Please check your bus data. Table Bus, column "
         "Type: BusID 1, 2 have Type 3."},
        {"DELETE FROM PumpedStoragePlant",
         "Error: PSPlant ID 7 not found! Table PumpedStorage, column PlantID: the row of GeneratorKey 21 'P21' names "
         "no row of PumpedStoragePlant."},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.sql);
        TempFolder work;
        const Outcome run = RunChanged(work, stop.sql, {});
        EXPECT_EQ(run.exitCode, 1) << run.log;
        EXPECT_EQ(run.signal, 0);
        const std::vector<std::string> errors = ErrorLines(run.log);
        ASSERT_FALSE(errors.empty()) << run.log;
        EXPECT_NE(errors.front().find(stop.line), std::string::npos) << errors.front();
    }
}

// ---- a solver result that is not finite ----

// The dispatch checks the result of every solve: when one holds a number that
// is not finite (here left by the LP layer's stand-in for such a solver, from
// the first solve or a later one), the run ends with exit code 1 at that
// hour, naming the date, the hour, the pass and the column or row, and the
// result files hold the finite numbers of the hours before it only.
TEST(DamagedCase, AnLpResultThatIsNotFiniteEndsTheRunNamingTheHourPassAndColumn) {
    struct Case {
        const char* name;
        XASolvedPart part;
        double value;
        int fromSolve;
        const char* line;
    };
    const Case cases[] = {
        {"DUMP", XASolvedPart::Value, std::nan(""), 1,
         "Error: 1/1/2020 hour 1, dispatch pass: the LP result of DUMP is not a finite number"},
        {"EBA", XASolvedPart::Dual, HUGE_VAL, 1,
         "Error: 1/1/2020 hour 1, dispatch pass: the LP result of EBA is not a finite number"},
        // The first hour is solved twice: the 8th solve is hour 7's.
        {"OBJ", XASolvedPart::Value, -HUGE_VAL, 8,
         "Error: 1/1/2020 hour 7, dispatch pass: the LP result of OBJ is not a finite number"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        TempFolder work;
        std::filesystem::copy(DamageCaseFolder().Path(), work.Path(), std::filesystem::copy_options::recursive);
        const std::string database = work.File(kCaseFile);
        const char* argv[] = {"Tarvolen", database.c_str()};
        std::ostringstream console;
        SetLogConsole(&console);
        XASetSolvedResultForTest(one.name, one.part, one.value, one.fromSolve);
        EngineLoopSteps steps;
        int exitCode = -1;
        try {
            exitCode = RunEngineProgram(2, argv, steps);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        XASetSolvedResultForTest("", XASolvedPart::Value, 0.0);
        FlushLog();
        CloseLogFile();
        SetLogConsole(nullptr);
        const std::string log = console.str();
        EXPECT_EQ(exitCode, 1) << log;
        EXPECT_NE(log.find(one.line), std::string::npos) << log;
        std::size_t written = 0;
        for (const auto& entry : std::filesystem::directory_iterator(work.Path())) {
            const std::string name = entry.path().filename().string();
            if (!IsResultFile(name)) continue;
            const std::string bytes = work.Read(name);
            if (!bytes.empty()) EXPECT_EQ(NonFiniteIn(name, bytes), "") << name;
            written += bytes.size();
        }
        // After six good hours the files hold their numbers.
        if (one.fromSolve > 1) EXPECT_GT(written, 0u);
    }
}

// ---- the seeded mutations ----

struct Mutation {
    std::string what;  // for the report
    std::string table;
    std::string sql;
    tq::db::Params params;
    bool cell = false;  // one cell changed (rather than rows deleted)
    // The new value is one the column's kind can hold (a whole number within
    // 32 bits or NULL in an integer column, a finite number below 1e30 in a
    // number column, anything in a text column): a refusal may then be the
    // reader's own line about what the value breaks (a record missing, a
    // file not found). Any other value must be named by table and column.
    bool readable = false;
};

struct Hostile {
    const char* label;
    Value value;
};

std::vector<Hostile> HostileValues() {
    return {{"-1", Value(-1)},
            {"0", Value(0)},
            {"1", Value(1)},
            {"1e308", Value(1e308)},
            {"-1e308", Value(-1e308)},
            {"2^40", Value(1099511627776LL)},
            {"-2^31", Value(-2147483648LL)},
            {"1e20", Value(1e20)},
            {"-1e15", Value(-1e15)},
            {"NaN", Value("NaN")},
            {"text", Value("abc")},
            {"empty text", Value("")},
            {"a quote", Value("'")},
            {"400 digits", Value(std::string(400, '9'))},
            {"bad date", Value("2020-02-30 25:61:00")},
            {"NULL", Value()}};
}

// Tables of the case with rows, and their columns.
struct Column {
    std::string name;
    std::string type;  // as declared: INTEGER, REAL, TEXT...
};

// Whether a column of `type` holds `value` as a value of its kind, within
// the range of the column's family.
bool Readable(const std::string& table, const std::string& column, const std::string& type, const Value& value) {
    if (value.IsNull() || type.rfind("TEXT", 0) == 0) return true;
    const double limit = type == "INTEGER" ? 2147483647.0 : 1e30 * (1.0 - 1e-15);
    double number = 0.0;
    if (value.Type() == tq::db::ValueType::Integer) number = double(value.Integer());
    else if (value.Type() == tq::db::ValueType::Real && type != "INTEGER") number = value.Real();
    else return false;
    const checked_read::Family family = checked_read::FamilyOf(table, column);
    return std::fabs(number) <= limit && number >= checked_read::FamilyLowest(family) &&
           number <= checked_read::FamilyHighest(family);
}

std::map<std::string, std::vector<Column>> FilledTables(const std::string& database, std::map<std::string, int>& rows) {
    tq::db::Connection db;
    db.Open(database, tq::db::OpenMode::ReadOnly);
    std::map<std::string, std::vector<Column>> tables;
    tq::db::Statement names(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    std::vector<std::string> all;
    while (names.Step()) all.push_back(names.GetText(0));
    for (const std::string& table : all) {
        tq::db::Statement count(db, "SELECT COUNT(*) FROM [" + table + "]");
        count.Step();
        const int n = static_cast<int>(count.GetInt64(0));
        if (n == 0) continue;
        rows[table] = n;
        tq::db::Statement info(db, "PRAGMA table_info([" + table + "])");
        while (info.Step()) tables[table].push_back({info.GetText(1), ToUpperAscii(info.GetText(2))});
    }
    return tables;
}

// Every column of every filled table once, with a hostile value and a row
// drawn from the seed (the values taken in turn so that each is used); a
// deleted row and the emptied table for each table. SimulationControl gets
// a sample of its rows: its values are parameters with checks of their own.
std::vector<Mutation> SeededMutations(unsigned seed) {
    std::map<std::string, int> rows;
    const auto tables = FilledTables(DamageCaseFolder().File(kCaseFile), rows);
    const std::vector<Hostile> hostile = HostileValues();
    std::mt19937 draw(seed);
    std::vector<Mutation> list;
    std::size_t turn = draw() % hostile.size();
    const std::vector<Hostile> beyond = {{"1e20", Value(1e20)}, {"-1e15", Value(-1e15)}};
    std::size_t beyondTurn = 0;
    for (const auto& [table, columns] : tables) {
        const int n = rows.at(table);
        const std::string rowOf = "rowid = (SELECT rowid FROM [" + table + "] LIMIT 1 OFFSET ";
        const bool parameters = table == "SimulationControl";
        for (const auto& [column, type] : columns) {
            if (parameters && column != "Value") continue;
            const int samples = parameters ? 6 : 1;
            for (int s = 0; s < samples; ++s) {
                const Hostile& h = hostile[turn++ % hostile.size()];
                const int row = static_cast<int>(draw() % static_cast<unsigned>(n));
                list.push_back({table + "." + column + " of row " + std::to_string(row + 1) + " = " + h.label, table,
                                "UPDATE [" + table + "] SET [" + column + "] = ? WHERE " + rowOf + std::to_string(row) + ")",
                                {h.value}, true, Readable(table, column, type, h.value)});
            }
            // A column of a family (a capacity, a cost, ...) also gets a
            // number far beyond its range but below 1e30.
            if (checked_read::FamilyOf(table, column) != checked_read::Family::None) {
                const Hostile& far = beyond[beyondTurn++ % beyond.size()];
                const int row = static_cast<int>(draw() % static_cast<unsigned>(n));
                list.push_back({table + "." + column + " of row " + std::to_string(row + 1) + " = " + far.label, table,
                                "UPDATE [" + table + "] SET [" + column + "] = ? WHERE " + rowOf + std::to_string(row) + ")",
                                {far.value}, true, Readable(table, column, type, far.value)});
            }
        }
        const int row = static_cast<int>(draw() % static_cast<unsigned>(n));
        list.push_back({table + ": row " + std::to_string(row + 1) + " deleted", table,
                        "DELETE FROM [" + table + "] WHERE " + rowOf + std::to_string(row) + ")", {}, false});
        if (n > 1 || !parameters)
            list.push_back({table + ": emptied", table, "DELETE FROM [" + table + "]", {}, false});
    }
    return list;
}

// Whether an error line names a table of the case (as a word) and, unless
// the table was emptied or left without a row the reader needs, a record: a
// key or a row by its number, or a name in quotes. A parameter is named by
// its identifier and name (its table is SimulationControl).
bool NamesTableAndRecord(const std::string& line, const Mutation& m, const std::vector<std::string>& tables) {
    if (line.find("Error: parameter ") != std::string::npos) return true;
    const auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    bool table = false;
    for (const std::string& t : tables) {
        for (std::size_t at = line.find(t); at != std::string::npos && !table; at = line.find(t, at + 1)) {
            const std::size_t end = at + t.size();
            table = (at == 0 || !isWordChar(line[at - 1])) && (end >= line.size() || !isWordChar(line[end]));
        }
        if (table) break;
    }
    if (!table) return false;
    if (m.what.size() > 9 && m.what.compare(m.what.size() - 9, 9, ": emptied") == 0) return true;
    if (line.find(" has no row") != std::string::npos) return true;
    const std::string text = line.substr(line.find("Error: ") + 7);
    return text.find_first_of("0123456789") != std::string::npos || text.find('\'') != std::string::npos;
}

// What is wrong with the outcome of a mutation; "" when it is acceptable.
std::string Judge(const Mutation& m, const Outcome& run, const std::vector<std::string>& tables) {
    if (run.signal != 0) return "ended by signal " + std::to_string(run.signal);
    if (run.exitCode == 0) return run.nonFinite.empty() ? "" : "non-finite result: " + run.nonFinite;
    if (run.exitCode != 1) return "exit code " + std::to_string(run.exitCode);
    const std::vector<std::string> errors = ErrorLines(run.log);
    if (errors.empty()) return "exit code 1 without an error line";
    // Every stop names the table and the record that stopped it.
    if (!NamesTableAndRecord(errors.front(), m, tables)) return "stopped without naming table and record: " + errors.front();
    // Values the readers refuse end the load before any result file. Data
    // that goes missing (a deleted row, a key or year that now points
    // elsewhere) may be missed only by the year's step, after the year's
    // result files are opened.
    if (!m.cell || m.readable) return "";
    if (run.resultFiles) return "exit code 1 after writing result files: " + errors.front();
    if (HasValueLine(run.log)) return "";
    if (m.table == "SimulationControl" && run.log.find("Error: parameter ") != std::string::npos) return "";
    return "refused without naming table and column: " + errors.front();
}

TEST(DamagedCase, SeededSingleChangesEndNormallyOrWithALineNamingTableAndColumn) {
    std::vector<Mutation> mutations = SeededMutations(72);
    ASSERT_GT(mutations.size(), 100u);
    std::vector<std::string> tables;
    {
        std::map<std::string, int> rows;
        for (const auto& [table, columns] : FilledTables(DamageCaseFolder().File(kCaseFile), rows)) tables.push_back(table);
        // Tables the readers name that the case leaves empty.
        for (const char* more : {"FuelCostSchedule", "PumpedStoragePlant", "PSPlant", "ContingencyDefinition"})
            tables.push_back(more);
    }
    // TQ_DAMAGE_ONLY=<text> runs only the changes whose description holds it
    // (to look at one change again).
    if (const char* only = std::getenv("TQ_DAMAGE_ONLY")) {
        std::erase_if(mutations, [&](const Mutation& m) { return m.what.find(only) == std::string::npos; });
        for (const Mutation& m : mutations) std::printf("%s\n", m.what.c_str());
    }
    std::atomic<std::size_t> next{0};
    std::mutex guard;
    std::vector<std::string> problems;
    int normal = 0, refused = 0, skipped = 0;
    auto worker = [&] {
        for (std::size_t i = next++; i < mutations.size(); i = next++) {
            const Mutation& m = mutations[i];
            TempFolder work;
            Outcome run;
            try {
                run = RunChanged(work, m.sql, m.params);
            } catch (const std::exception&) {
                // The database itself refuses the change (a constraint): no
                // case can hold it.
                std::lock_guard<std::mutex> lock(guard);
                ++skipped;
                continue;
            }
            const std::string problem = Judge(m, run, tables);
            std::lock_guard<std::mutex> lock(guard);
            (run.exitCode == 0 ? normal : refused) += 1;
            if (!problem.empty()) problems.push_back(m.what + ": " + problem);
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> team;
    for (unsigned t = 0; t < threads; ++t) team.emplace_back(worker);
    for (std::thread& t : team) t.join();

    std::sort(problems.begin(), problems.end());
    std::ostringstream report;
    for (const std::string& p : problems) report << "  " << p << "\n";
    std::printf("%zu changes: %d ran, %d refused, %d refused by the database\n", mutations.size(), normal, refused,
                skipped);
    EXPECT_TRUE(problems.empty()) << problems.size() << " changes went wrong:\n" << report.str();
}

}  // namespace
