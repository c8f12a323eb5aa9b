// The steps for cases older than 20141001, one at a time on small cases of
// the layout they meet: the worked examples of the conversions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "LegacyCaseBuilder.h"
#include "TestFiles.h"
#include "app/prompt/Prompt.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/LegacyLayouts.h"
#include "app/schema/UpdateCaseDatabase.h"
#include "app/schema/UpgradeSteps.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;

namespace tq::schema::upgrade {
namespace {

// Lets a test call single upgrade steps on a small case file that holds just the tables they
// touch. Tables creates those in the layout of a stamp, the test inserts a few rows, Run applies
// the steps in the given order, and Rows reads the result. The scripted prompt collects the
// messages that steps show, so a test can check both their wording and their absence.
class LegacyStepTest : public ::testing::Test {
protected:
    // The host keeps a pointer to the fixture's prompt, so both live equally long. The project and
    // data folders are not set here; tests of steps that work outside the case file set them
    // themselves.
    void SetUp() override {
        folder = testing::NewTestFolder("tq_legacy_steps");
        db.Open((folder / "case.mdb").string(), db::OpenMode::Create);
        host.prompt = &prompt;
        host.caseFolder = folder.string();
    }
    // The connection closes before the folder goes, because an open database file cannot be
    // deleted on every platform.
    void TearDown() override {
        db.Close();
        testing::RemoveTestFolder(folder.string());
    }
    // Tables in their layout of the stamp.
    void Tables(long stamp, std::initializer_list<const char*> tables) {
        for (const char* t : tables) CreateTableAsOf(db, t, stamp);
    }
    // Runs the steps in order, each in a savepoint as the driver does.
    void Run(std::initializer_list<StepFn> steps) {
        // One context serves all steps of a call, in mode 2. If a step throws, the loop ends
        // before Commit and that step's changes are undone, while earlier steps of the same call
        // stay committed. What a step returns and whether it marked its group incomplete are not
        // looked at; tests of those call the step directly.
        UpgradeContext ctx(db, host, 2);
        for (StepFn step : steps) {
            db::Transaction tr(db);
            step(ctx);
            tr.Commit();
        }
    }
    // Each row comes back as one string with its columns joined by "|", and a Null shows as "~".
    // An empty text and a Null can therefore be told apart in the expected values.
    std::vector<std::string> Rows(const std::string& sql) { return testing::QueryRows(db, sql); }
    // Starts again on an empty case file.
    void FreshCase() {
        // Closes before removing, so that the new connection starts on a new file. The prompt is
        // not reset: messages from before are still in its list and count in later checks.
        db.Close();
        fs::remove(folder / "case.mdb");
        db.Open((folder / "case.mdb").string(), db::OpenMode::Create);
    }
    long long Count(const std::string& sql) { return db.Scalar(sql).AsInt64(); }
    // "<number> <description>" of the error a step ends with for the driver;
    // empty when it ends without one.
    std::string StepError(StepFn step) {
        // Catches UpgradeError alone. Any other exception passes through and fails the test, so an
        // empty result really means that the step came to its end.
        try {
            Run({step});
        } catch (const UpgradeError& e) {
            return std::to_string(e.Number()) + " " + e.what();
        }
        return "";
    }

    fs::path folder;
    db::Connection db;
    app::ScriptedPrompt prompt;
    UpgradeHost host;
};

using V = std::vector<std::string>;

TEST(UpgradeGroupList, EveryGroupHasItsStepsInOrder) {
    // One count for each group, in stamp order from 20030510 to 20160501. Whoever adds or removes
    // a step must change the count here and, if the step comes before one of those named below,
    // that index too.
    const std::vector<std::size_t> counts = {13, 20, 32, 10, 15, 19, 51, 12, 14, 18, 17, 14, 37};
    const auto& groups = UpgradeGroups();
    // Fatal, because the loop uses the same index for both lists and would read past the end of
    // counts if there were more groups.
    ASSERT_EQ(groups.size(), counts.size());
    for (std::size_t k = 0; k < groups.size(); ++k) {
        EXPECT_EQ(groups[k].steps.size(), counts[k]) << groups[k].stamp;
        for (const auto& step : groups[k].steps) EXPECT_NE(step.run, nullptr) << step.name;
    }
    // Steps that two groups call.
    EXPECT_STREQ(groups[4].steps[6].name, "DropInterfaceOutageData");
    EXPECT_STREQ(groups[7].steps[9].name, "DropInterfaceOutageData");
    EXPECT_STREQ(groups[5].steps[14].name, "CreateHydroPlantTable");
    EXPECT_STREQ(groups[11].steps[5].name, "CreateHydroPlantTable");
    EXPECT_STREQ(groups[8].steps[13].name, "AddPSStorageLevelTypes");
    EXPECT_STREQ(groups[9].steps[14].name, "AddPSStorageLevelTypes");
}

TEST_F(LegacyStepTest, MaintenanceBecomesWindowsWithDurations) {
    Tables(1, {"MaintenanceSchedule"});
    // The three rows cover a range within one year with the fixed mark set, a range that crosses
    // New Year and starts at six in the morning, and a row with nothing but its key.
    db.ExecuteScript(
        "INSERT INTO MaintenanceSchedule VALUES (7, '2010-03-20 00:00:00', '2010-04-05 00:00:00', -1, 10);"
        "INSERT INTO MaintenanceSchedule VALUES (3, '2011-12-30 06:00:00', '2012-01-02 00:00:00', 0, 0);"
        "INSERT INTO MaintenanceSchedule VALUES (9, NULL, NULL, NULL, NULL);");
    // The window runs from the first day of the start year to the last day of the end year. The
    // duration counts both end days: 20 March to 5 April gives 12 + 5 = 17, and 30 December to 2
    // January gives 4. Times of day are cut off, so 06:00 becomes midnight. The mark -1 turns into
    // USER and 0 into TQ.
    Run({CreateGenMaintTable, AddGenMaintScheduleOption});
    // Key order numbers the rows; an empty source stays empty (Null).
    EXPECT_EQ(Rows("SELECT ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, MaintEnd, "
                   "DeratedCap, ScheduleOption FROM GenMaint ORDER BY ID"),
              (V{"1|1|3|2011-01-01 00:00:00|2012-12-31 00:00:00|4|2011-12-30 00:00:00|2012-01-02 00:00:00|0|TQ",
                 "2|1|7|2010-01-01 00:00:00|2010-12-31 00:00:00|17|2010-03-20 00:00:00|2010-04-05 00:00:00|10|USER",
                 "3|1|9|~|~|~|~|~|~|~"}));
    // ColumnExists takes the column first and the table second. Swapped arguments would make a
    // check for absence pass for the wrong reason.
    EXPECT_FALSE(db::ColumnExists(db, "Fixed", "GenMaint"));

    // The old tables go, needs first: without the needs table the schedule stays.
    Run({DropObsoleteMaintenanceTables});
    EXPECT_TRUE(db::TableExists(db, "MaintenanceSchedule"));
    Tables(1, {"MaintenanceNeed"});
    Run({DropObsoleteMaintenanceTables});
    EXPECT_FALSE(db::TableExists(db, "MaintenanceNeed"));
    EXPECT_FALSE(db::TableExists(db, "MaintenanceSchedule"));
    // Finding no needs table is an ordinary case for this step and must not bother the user with a
    // message.
    EXPECT_TRUE(prompt.Messages().empty());
}

// Steps that probe one column and add it together with columns of a partner
// table: the partners come only with the probed column.
TEST_F(LegacyStepTest, PartnerColumnsComeOnlyWithTheProbedOne) {
    using Column = std::pair<const char*, const char*>;
    const struct {
        // The step under test, run alone on a fresh case file each time.
        StepFn step;
        // The column whose presence decides whether the step does anything, given as table and
        // column.
        Column probed;
        // Columns that must appear together with the probed one, in the same table or in another.
        std::vector<Column> partners;
    } cases[] = {
        {AddMaintenanceHours, {"GenMaint", "MaintStartHour"},
         {{"GenMaint", "MaintEndHour"}, {"BranchMER", "Hour1"}, {"BranchMER", "Hour2"}}},
        {AddIOCurveRampDownRate, {"IOCurve", "RampDownRate"}, {{"zzzThermalIOImport", "RampDownRate"}}},
        {AddIOCurveQuickStart, {"IOCurve", "QuickStart"}, {{"zzzThermalIOImport", "QuickStart"}}},
        {AddHourlyResourceVariation, {"HourlyResource", "CommitmentVariation"},
         {{"HourlyResource", "CommitmentPdf"}, {"HourlyResource", "DispatchVariation"},
          {"HourlyResource", "DispatchPdf"}, {"HourlyResource", "Capacity"}}},
    };
    for (const auto& c : cases) {
        // Each step runs twice: once with the probed column missing, when it must add the column
        // and its partners, and once with it present, when the partners must stay away.
        for (const bool probedThere : {false, true}) {
            SCOPED_TRACE(std::string(c.probed.second) + (probedThere ? " present" : " missing"));
            FreshCase();
            Tables(20080601, {"GenMaint", "BranchMER", "IOCurve", "zzzThermalIOImport"});
            Tables(20060428, {"HourlyResource"});
            // The step for HourlyResource also works on parameter 25, so it needs
            // SimulationControl even though only columns are checked here.
            Tables(1, {"SimulationControl"});
            if (probedThere)
                db.Execute(std::string("ALTER TABLE ") + c.probed.first + " ADD COLUMN " + c.probed.second + " INTEGER");
            Run({c.step});
            EXPECT_TRUE(db::ColumnExists(db, c.probed.second, c.probed.first));
            // The expectation turns round with probedThere: partners exist exactly when the probed
            // column had to be added. A step that tested each column by itself would fail the
            // second round.
            for (const auto& [table, column] : c.partners)
                EXPECT_EQ(db::ColumnExists(db, column, table), !probedThere) << table << "." << column;
        }
    }
    // A partner that is already there does not stop the step.
    FreshCase();
    Tables(20080601, {"GenMaint", "BranchMER"});
    db.Execute("ALTER TABLE BranchMER ADD COLUMN Hour1 INTEGER");
    // SQLite refuses to add a column that exists, so an empty result shows that the step deals
    // with Hour1 being there. The next two checks show that it still adds the remaining columns.
    EXPECT_EQ(StepError(AddMaintenanceHours), "");
    EXPECT_TRUE(db::ColumnExists(db, "Hour2", "BranchMER"));
    EXPECT_TRUE(db::ColumnExists(db, "MaintEndHour", "GenMaint"));
    FreshCase();
    Tables(20060428, {"HourlyResource"});
    Tables(1, {"SimulationControl"});
    db.Execute("ALTER TABLE HourlyResource ADD COLUMN Capacity REAL");
    EXPECT_EQ(StepError(AddHourlyResourceVariation), "");
    EXPECT_TRUE(db::ColumnExists(db, "DispatchPdf", "HourlyResource"));
}

TEST_F(LegacyStepTest, SharedPumpedStorageRowsBecomeEachUnitsOwn) {
    Tables(1, {"Generator", "PS Option2 Monthly Mode", "PS Option2 Hourly Cap"});
    // Units 1, 2 and 4 are of type 3 and unit 3 is not. The shared tables have no unit key yet,
    // just the year or the mode.
    db.ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (1, 'a', 3), (2, 'b', 3), "
        "(3, 'c', 1), (4, 'd', 3);"
        "INSERT INTO \"PS Option2 Monthly Mode\" (Year, Jan) VALUES (2010, 1), (2011, 2);"
        "INSERT INTO \"PS Option2 Hourly Cap\" (Mode, Hour1, Hour24) VALUES (1, 10, 20);");
    // Each shared row is repeated for each unit of type 3: two years times three units give six
    // monthly rows, and the one hourly row becomes three. Unit 3 gets none.
    Run({KeyPSMonthlyModeByUnit, KeyPSHourlyCapByUnit});
    EXPECT_EQ(Rows("SELECT GeneratorKey, Year, Jan FROM \"PS Option2 Monthly Mode\" ORDER BY GeneratorKey, Year"),
              (V{"1|2010|1", "1|2011|2", "2|2010|1", "2|2011|2", "4|2010|1", "4|2011|2"}));
    EXPECT_EQ(Rows("SELECT GeneratorKey, Mode, Hour1, Hour24 FROM \"PS Option2 Hourly Cap\" ORDER BY GeneratorKey"),
              (V{"1|1|10|20", "2|1|10|20", "4|1|10|20"}));
}

TEST_F(LegacyStepTest, PumpedStorageUnitsBecomePlantsWithLevels) {
    Tables(1, {"PumpedStorage", "MonthlyVariableSchedule", "MonthlyVariableScheduleType"});
    db.ExecuteScript(
        "INSERT INTO PumpedStorage (GeneratorKey, CycleEfficiency, PCap, GCap) VALUES (11, 0.75, 100, 90), "
        "(12, 0.8, 50, 40);");
    // The steps build on each other: the units receive their PlantID before the plants are made
    // from them, and the plant table must exist before it can gain its ratio column.
    Run({FillPSWeeklyEnergy, AddPSMinimaAndPlantID, CreatePumpedStoragePlantTable, AddPSPlantCostBenefitRatio});
    // The weekly energy is 25.2 times PCap, so 100 gives 2520 and 50 gives 1260; GCap plays no
    // part in it. Plants are numbered from 0 in row order, one for each unit.
    EXPECT_EQ(Rows("SELECT GeneratorKey, WeeklyEnergy, PlantID, PCapMin, GCapMin FROM PumpedStorage ORDER BY rowid"),
              (V{"11|2520|0|0|0", "12|1260|1|0|0"}));
    // For a PCap of 100 the largest pond is 24 times that, 2400, and the start and end volumes are
    // half of it, 1200. The plant's efficiency is the unit's own cycle efficiency of 0.75.
    EXPECT_EQ(Rows("SELECT PlantID, PlantName, NumUnits, MaxPondSize, MinPondSize, StartVolume, EndVolume, "
                   "PlantEfficiency, PlantCapFactor, ScheduleMode, ScheduleCycle, LoadCurveID, PriceCurveID, "
                   "CostBenefitRatio FROM PumpedStoragePlant WHERE PlantID = 0"),
              (V{"0|0|1|2400|0|1200|1200|0.75|0.15|3|24|0|0|1"}));

    // Plant 0 shared by two units, plant 1 without units, a unit without a plant.
    db.ExecuteScript(
        "UPDATE PumpedStoragePlant SET StartVolume = 1200, NumUnits = 2 WHERE PlantID = 0;"
        "UPDATE PumpedStoragePlant SET NumUnits = 0 WHERE PlantID = 1;"
        "INSERT INTO PumpedStorage (GeneratorKey, PCap, PlantID) VALUES (13, 10, 0), (14, 10, NULL), (15, 10, 9);");
    // A Null PlantID fails the search for its plant: the step ends with an
    // error for the driver, which rolls the step back.
    const std::string error = StepError(AddPSStorageLevelTypes);
    EXPECT_EQ(error.rfind("3001 ", 0), 0u) << "a unit with a Null PlantID was passed over: " << error;
    EXPECT_NE(error.find("GeneratorKey 14 has no PlantID"), std::string::npos) << error;
    // Units 11, 12 and 13 come before the failing unit 14, so rows for them may already have been
    // written. None may remain, or the repeated step would meet its own leftovers.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule"), 0);
    // A number that matches no plant is a different case from Null: units 14 and 15 are passed
    // over without an error.
    db.Execute("UPDATE PumpedStorage SET PlantID = 9 WHERE GeneratorKey = 14");
    // Type 7 is the start volume shared among the plant's units: 1200 / 2 = 600 each for units 11
    // and 13. Plant 1 claims no units, and unit 12 gets 0 where a division by zero would loom.
    // Type 8 is the plant's capacity factor, 0.15 for all three.
    Run({AddPSStorageLevelTypes});
    EXPECT_EQ(Rows("SELECT GeneratorKey, DataTypeID, Year, V1, V12 FROM MonthlyVariableSchedule ORDER BY rowid"),
              (V{"11|7|0|600|600", "11|8|0|0.15|0.15", "12|7|0|0|0", "12|8|0|0.15|0.15", "13|7|0|600|600",
                 "13|8|0|0.15|0.15"}));
    // Run again (the group of 20100608 calls it too): nothing more.
    Run({AddPSStorageLevelTypes});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule"), 6);
}

TEST_F(LegacyStepTest, InterfaceLimitsGetModesAndTheirKeys) {
    Tables(1, {"InterfaceLimitSchedule"});
    // The hourly table is created in its layout of 20030510, which has no Mode column; the step
    // has to add the mode and make it part of the key.
    Tables(20030510, {"InterfaceLimitHourly"});
    db.ExecuteScript(
        "INSERT INTO InterfaceLimitSchedule (InterfaceID, Year, V1, V12) VALUES (1, 2010, 500, 510), (1, 2011, 400, 410);"
        "INSERT INTO InterfaceLimitHourly (InterfaceID, Date, Hour1, Hour24) VALUES "
        "(1, '2010-01-01 00:00:00', 300, 310), (1, '2010-01-02 00:00:00', 320, 330);");
    // Each old row turns into two. The MAX row takes over the old limits, and the MIN row holds
    // -99999 in each month or hour, so two monthly and two hourly rows become four of each.
    Run({CreateInterfaceLimitMonthlyTable, AddInterfaceLimitHourlyMode});
    EXPECT_EQ(Rows("SELECT InterfaceID, Year, Mode, V1, V12 FROM InterfaceLimitMonthly ORDER BY Year, Mode"),
              (V{"1|2010|MAX|500|510", "1|2010|MIN|-99999|-99999", "1|2011|MAX|400|410", "1|2011|MIN|-99999|-99999"}));
    // The old table goes once its rows are copied, so InterfaceLimitMonthly is the one place left
    // that holds monthly limits.
    EXPECT_FALSE(db::TableExists(db, "InterfaceLimitSchedule"));
    EXPECT_EQ(Rows("SELECT Date, Mode, Hour1, Hour24 FROM InterfaceLimitHourly ORDER BY Date, Mode"),
              (V{"2010-01-01 00:00:00|MAX|300|310", "2010-01-01 00:00:00|MIN|-99999|-99999",
                 "2010-01-02 00:00:00|MAX|320|330", "2010-01-02 00:00:00|MIN|-99999|-99999"}));
    // The key refuses a second upper limit of a day.
    EXPECT_THROW(db.Execute("INSERT INTO InterfaceLimitHourly (InterfaceID, Date, Mode) VALUES (1, '2010-01-01 00:00:00', 'MAX')"),
                 std::exception);
}

TEST_F(LegacyStepTest, WithoutOldLimitsTheMonthlyTableStartsEmpty) {
    // There is no InterfaceLimitSchedule at all here, which must count as "nothing to copy" and
    // not as an error.
    Run({CreateInterfaceLimitMonthlyTable});
    EXPECT_TRUE(db::TableExists(db, "InterfaceLimitMonthly"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM InterfaceLimitMonthly"), 0);
}

TEST_F(LegacyStepTest, NomogramsBranchSchedulesAndOutageEvents) {
    Tables(1, {"NomogramList", "Interface", "InterfaceBranches"});
    db.ExecuteScript(
        "INSERT INTO NomogramList (ID, Name, C) VALUES (1, 'N', 400);"
        "INSERT INTO Interface (InterfaceID, InterfaceName) VALUES (1, 'IF1'), (2, 'IF2'), (3, 'IF3');"
        "INSERT INTO InterfaceBranches (InterfaceID, BranchID) VALUES (1, 10), (1, 11), (2, 12), (3, 13);");
    // C2 starts as a copy of C, 400, and both penalties start at 1000. AddInterfaceOutageData
    // gives Interface the Frequency and Duration columns that the updates below fill.
    Run({AddNomogramC2, AddNomogramPenalty, AddNomogramPenalty2, AddInterfaceOutageData});
    EXPECT_EQ(Rows("SELECT C, C2, Penalty, Penalty2 FROM NomogramList"), (V{"400|400|1000|1000"}));
    // IF1 has just a frequency, IF3 just a duration, and IF2 neither.
    db.ExecuteScript("UPDATE Interface SET Frequency = 2 WHERE InterfaceID = 1; UPDATE Interface SET Duration = 5 "
                     "WHERE InterfaceID = 3;");
    // One figure is enough to make an interface an outage event, with the other taken as 0, so IF1
    // and IF3 are carried over and IF2 with its branch 12 is not. Events keep the interface's
    // number. DropInterfaceOutageData must come last, since the events are read from the columns
    // it removes.
    Run({CreateTransmissionOutageTables, AddOutageBranchAction, DropInterfaceOutageData});
    EXPECT_EQ(Rows("SELECT ID, Name, Frequency, Duration FROM ForcedOutage_Trans ORDER BY ID"),
              (V{"1|IF1|2|0", "3|IF3|0|5"}));
    EXPECT_EQ(Rows("SELECT FO_Trans_ID, BranchID, Action FROM ForcedOutage_Trans_Branches ORDER BY rowid"),
              (V{"1|10|0", "1|11|0", "3|13|0"}));
    EXPECT_FALSE(db::ColumnExists(db, "Frequency", "Interface"));

    Tables(1, {"Branch"});
    db.ExecuteScript("INSERT INTO Branch (BranchID) VALUES (1), (2);");
    Run({CreateBranchMERTable});
    db.ExecuteScript("INSERT INTO BranchMER (BranchID) VALUES (5), (6), (7);");
    // Produces a BranchMER table that exists but has no ID. The repeated create step has to add
    // the column and number the rows 1, 2, 3 in stored order, without losing any.
    db.Execute("ALTER TABLE BranchMER DROP COLUMN ID");
    Run({CreateBranchMERTable, AddBranchSummerLRate, ConvertBranchSummerLRate});
    EXPECT_EQ(Rows("SELECT BranchID, ID FROM BranchMER ORDER BY rowid"), (V{"5|1", "6|2", "7|3"}));
    // The single SummerLRate, added a moment before with its default, is spread over three
    // derating columns and then dropped.
    EXPECT_EQ(Rows("SELECT DerateA, DerateB, DerateC FROM Branch"), (V{"1|1|1", "1|1|1"}));
    EXPECT_FALSE(db::ColumnExists(db, "SummerLRate", "Branch"));
}

TEST_F(LegacyStepTest, CostBoundsFollowTheAreaPenalty) {
    struct Case {
        // The text of parameter 32, or null for a case without that row.
        const char* row32;
        const char* bound;
    };
    // Without the row, the bound is 2000. Blanks around the number are ignored, and a half is
    // rounded to the even neighbour: 1500.5 gives 1500 and 2501.5 gives 2502. Ordinary rounding
    // upward would give 1501 in the first of these, so the pair tells the two rules apart.
    for (const Case& c : {Case{nullptr, "2000"}, Case{"3500", "3500"}, Case{" 1500.5 ", "1500"}, Case{"2501.5", "2502"}}) {
        SCOPED_TRACE(c.row32 ? c.row32 : "no row 32");
        FreshCase();
        Tables(1, {"LoadArea", "SimulationControl"});
        db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'A')");
        if (c.row32) db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (32, 'p', ?1)", {c.row32});
        Run({CreateTransitionAndDerationTables});
        // Upper and lower bound get the same value, and the cost starts with one block.
        EXPECT_EQ(Rows("SELECT Cost_UB, Cost_LB, Cost_Blocks FROM LoadArea"), (V{std::string(c.bound) + "|" + c.bound + "|1"}));
    }
}

TEST_F(LegacyStepTest, EmissionRatesByTypeAndBySingleUnit) {
    Tables(1, {"Generator", "IOCurve", "Fuel", "SimulationControl"});
    Tables(20041109, {"EmissionRate"});
    db.ExecuteScript(
        "INSERT INTO Fuel (FuelID, FuelName) VALUES (1, 'Coal');"
        "INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, IncCap2, IncCap3, IncCap4) VALUES (1, 3, 50, 10, 20, 30);"
        "INSERT INTO EmissionRate (GeneratorKey, Year, FuelID, SO2, NOx, CO2, CostAdder) VALUES "
        "(1, 0, 1, 0.5, 0.25, 100, 7), (2, 2010, 1, 1, 2, 3, 0);");
    // A row with three rates becomes three rows, for types 0, 1 and 2 in the order SO2, NOx, CO2.
    // The cost adder stays on the first of them: 7 is followed by 0 and 0. Repeating it would
    // charge it three times.
    Run({CreateEmissionTypeTable});
    EXPECT_EQ(Rows("SELECT GeneratorKey, Year, EmissionType, EmissionRate, EmissionUnit, CostAdder FROM EmissionRate "
                   "ORDER BY rowid"),
              (V{"1|0|0|0.5|1|7", "1|0|1|0.25|1|0", "1|0|2|100|1|0", "2|2010|0|1|1|0", "2|2010|1|2|1|0",
                 "2|2010|2|3|1|0"}));
    // One more rate of a type nobody declared, per fuel.
    db.Execute("INSERT INTO EmissionRate (GeneratorKey, Year, FuelID, EmissionType, EmissionRate, EmissionUnit, CostAdder) "
               "VALUES (1, 0, 1, 5, 9, 2, 0)");
    // SplitEmissionRates comes last because it sorts the rates into the two tables made just
    // before it and uses the Type column that the first step adds.
    Run({AddEmissionTypeType, CreateEmissionRateForSingleUnitTable, CreateEmissionFuelTable, SplitEmissionRates});
    // Type 5 was used by a rate but had no catalogue entry, so one is made with a name built from
    // its number. Its Type is 0, while the three known ones have -1.
    EXPECT_EQ(Rows("SELECT ID, Name, Type FROM EmissionType ORDER BY ID"),
              (V{"0|SO2|-1", "1|NOx|-1", "2|CO2|-1", "5|Type5|0"}));
    // The rate of a type marked 0 is kept by fuel and year, without a unit.
    EXPECT_EQ(Rows("SELECT EmissionID, FuelID, Year, EmissionRate FROM EmissionFuel WHERE EmissionID = 5"), (V{"5|1|0|9"}));
    // Unit 1 has a curve of three blocks; unit 2 has none and is not carried over.
    EXPECT_EQ(Rows("SELECT GeneratorKey, EmissionID, NumBlock, MinCap, IncCap4, IncEmissionRate1, IncEmissionRate3, "
                   "IncEmissionRate4, IncEmissionRate7, CostAdder FROM EmissionRateForSingleUnit ORDER BY rowid"),
              (V{"1|0|3|50|30|0.5|0.5|0|0|7", "1|1|3|50|30|0.25|0.25|0|0|0", "1|2|3|50|30|100|100|0|0|0"}));
    // The old table is emptied altogether, including the rows of unit 2 that went nowhere.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionRate"), 0);
}

TEST_F(LegacyStepTest, ThermalUnitsWithoutAGroupJoinTheFirst) {
    // Units 1 and 3 are of type 1, the thermal ones. Unit 2 is of another type and must not turn
    // up in any group.
    Tables(1, {"Generator"});
    db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 1)");
    // With no groups defined, the last step makes group 0 and puts the thermal units into it. It
    // needs the definition and member tables, so it follows the steps that create them.
    Run({CreateEmissionAllowanceTable, CreateEmissionGroupDefTable, CreateEmissionGroupTable, AssignDefaultEmissionGroup});
    EXPECT_EQ(Rows("SELECT EmGroupID, EmGroupName FROM EmissionGroupDef"), (V{"0|System Emission"}));
    EXPECT_EQ(Rows("SELECT EmGroupID, GeneratorKey FROM EmissionGroup ORDER BY GeneratorKey"), (V{"0|1", "0|3"}));
    // With groups, the first one takes the thermal units that are in none.
    db.ExecuteScript("DELETE FROM EmissionGroup; DELETE FROM EmissionGroupDef;"
                     "INSERT INTO EmissionGroupDef VALUES (4, 'North'), (5, 'South');"
                     "INSERT INTO EmissionGroup VALUES (5, 3);");
    // Unit 3 is already in group 5 and stays there; unit 1 is in none and joins group 4, the first
    // one defined.
    Run({AssignDefaultEmissionGroup});
    EXPECT_EQ(Rows("SELECT EmGroupID, GeneratorKey FROM EmissionGroup ORDER BY GeneratorKey"), (V{"4|1", "5|3"}));
    // A member row without a unit keeps nobody out; a first group without a
    // number ends the step with an error for the driver.
    db.ExecuteScript("DELETE FROM EmissionGroup; INSERT INTO EmissionGroup VALUES (5, NULL);");
    // In SQL a plain NOT IN over a list that contains a Null selects nothing, so the member row
    // without a unit could keep all units out. Both must still be assigned.
    Run({AssignDefaultEmissionGroup});
    EXPECT_EQ(Rows("SELECT EmGroupID, GeneratorKey FROM EmissionGroup WHERE GeneratorKey IS NOT NULL ORDER BY GeneratorKey"),
              (V{"4|1", "4|3"}));
    db.ExecuteScript("DELETE FROM EmissionGroup; DELETE FROM EmissionGroupDef;"
                     "INSERT INTO EmissionGroupDef VALUES (NULL, 'North'), (5, 'South');");
    EXPECT_EQ(StepError(AssignDefaultEmissionGroup).rfind("94 ", 0), 0u) << "a first group without a number was taken";
    // The error comes before any unit has been stored under a Null group.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionGroup"), 0);
}

TEST_F(LegacyStepTest, MinimumInputsAndBidsWithoutCurves) {
    Tables(1, {"IOCurve", "BidCurve", "IOTemplate", "zzzThermalIOImport"});
    db.ExecuteScript(
        "INSERT INTO IOCurve (GeneratorKey, MinCap, MinHR) VALUES (1, 50, 10);"
        "INSERT INTO BidCurve (GeneratorKey, Bid1) VALUES (1, 2), (2, 3);");
    // MinInput is MinCap times MinHR, 50 x 10 = 500. MinInputBid is Bid1 times the MinCap of the
    // unit's curve, 2 x 50 = 100. Unit 2 has a bid but no curve, and its result is 0 and not Null.
    Run({ConvertIOCurveMinInput, ConvertBidCurveMinInputBid, ConvertIOTemplateMinInput, ConvertThermalImportMinInput});
    EXPECT_EQ(Rows("SELECT MinInput FROM IOCurve"), (V{"500"}));
    EXPECT_EQ(Rows("SELECT GeneratorKey, MinInputBid FROM BidCurve ORDER BY GeneratorKey"), (V{"1|100", "2|0"}));
    // The replaced columns go, also in the two tables that held no rows, so that all of them end
    // in the same layout.
    for (const char* t : {"IOCurve", "IOTemplate", "zzzThermalIOImport"}) EXPECT_FALSE(db::ColumnExists(db, "MinHR", t)) << t;
    EXPECT_FALSE(db::ColumnExists(db, "Bid1", "BidCurve"));
}

TEST_F(LegacyStepTest, FuelSwitchTablesAndTheDummyFuel) {
    // An existing dummy fuel is reused; its price schedule gets a default-year
    // row only when it has no schedule row at all.
    struct Case {
        // Whether fuel 2 is the dummy fuel already or an ordinary one.
        bool dummyThere;
        const char* priorSchedule;  // a schedule row of the dummy fuel before the step, or null
        // The fuel number that the switch table must point to: 2 when the dummy fuel was there,
        // otherwise 3, the next after the highest number in use.
        const char* id;
        // The dummy fuel's schedule rows afterwards, as year, first month and last month.
        V schedule;
    };
    const Case cases[] = {
        {false, nullptr, "3", {"0|0|0"}},
        {true, nullptr, "2", {"0|0|0"}},
        {true, "INSERT INTO FuelCostSchedule (Year, FuelID, V1, V12) VALUES (2010, 2, 5, 6)", "2", {"2010|5|6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dummyThere ? "existing dummy fuel" : "new dummy fuel") +
                     (c.priorSchedule ? " with a schedule" : ""));
        FreshCase();
        Tables(1, {"Fuel", "FuelCostSchedule", "IOCurve"});
        // The units go in as 4, 2 and are expected back as 2, 4, although the queries below set no
        // order.
        db.ExecuteScript("INSERT INTO Fuel (FuelID, FuelName) VALUES (1, 'Coal'); INSERT INTO IOCurve (GeneratorKey) VALUES (4), (2);");
        if (c.dummyThere) db.Execute("INSERT INTO Fuel (FuelID, FuelName) VALUES (2, 'DummyFuel')");
        else db.Execute("INSERT INTO Fuel (FuelID, FuelName) VALUES (2, 'Gas')");
        if (c.priorSchedule) db.Execute(c.priorSchedule);
        Run({CreateFuelCostDailyTable, CreateFuelSwitchTable, CreateFuelAssignmentTable});
        EXPECT_EQ(db::ListColumns(db, "FuelCostDaily").size(), 34u);
        // A second dummy fuel would leave it open which one the units refer to.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Fuel WHERE FuelName = 'DummyFuel'"), 1);
        // Each unit with a curve gets a row that changes nothing yet: switching is off, both
        // multipliers are 1 and the secondary fuel is the dummy.
        EXPECT_EQ(Rows("SELECT GeneratorKey, SecondaryFuel, FSWEnabled, CAP_Multiplier, HR_Multiplier, FSW_TOL FROM FuelSwitch"),
                  (V{std::string("2|") + c.id + "|0|1|1|0", std::string("4|") + c.id + "|0|1|1|0"}));
        EXPECT_EQ(Rows("SELECT Year, V1, V12 FROM FuelCostSchedule WHERE FuelID = " + std::string(c.id)), c.schedule);
        // The primary fuel covers 100 percent from the minimum to the last block and the secondary
        // fuel 0, so the fuel use of existing units stays as it was.
        EXPECT_EQ(Rows("SELECT GeneratorKey, PctPrim_MinCap, PctPrim_IncCap7, PctSecd_MinCap, PctSecd_IncCap7 "
                       "FROM FuelAssignment"),
                  (V{"2|100|100|0|0", "4|100|100|0|0"}));
    }
}

TEST_F(LegacyStepTest, HydroUnitsPlantsAndScheduleModes) {
    Tables(1, {"Generator", "LoadArea", "MonthlyVariableSchedule", "MonthlyVariableScheduleType"});
    // Areas 1 and 3 have hydro units, units 1 to 3. Area 2 has just the unit of type 1 and must
    // get no hydro plant.
    db.ExecuteScript(
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'North'), (2, 'Dry'), (3, 'East');"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, LoadAreaID) VALUES "
        "(1, 'h1', 2, 1), (2, 'h2', 2, 3), (3, 'h3', 2, 3), (4, 't', 1, 2);"
        "INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year) VALUES (1, 5, 2010), (1, 5, 2011);");
    Run({CreateHydroTable, CreateHydroCurveTable, CreateHydroFixedScheduleTable});
    // Together with unit 2, which keeps the value it was created with, the two updates give one
    // unit for each possible state of UseGivenSchedule.
    db.Execute("UPDATE Hydro SET UseGivenSchedule = -1 WHERE GeneratorKey = 1");
    db.Execute("UPDATE Hydro SET UseGivenSchedule = NULL WHERE GeneratorKey = 3");
    // The order matters: plants are made once the units have a PlantID column, and ScheduleMode
    // must exist before the old flag is converted into it.
    Run({AddHydroMultiplier, AddHydroPlantID, CreateHydroPlantTable, AddHydroScheduleMode, ConvertHydroUseGivenSchedule});
    // A UseGivenSchedule of -1 becomes mode 1, a 0 becomes mode 2 and a Null becomes mode 0.
    // Reading Null as 0 would give unit 3 the mode 2.
    EXPECT_EQ(Rows("SELECT GeneratorKey, CurveID, Multiplier, PlantID, ScheduleMode FROM Hydro ORDER BY GeneratorKey"),
              (V{"1|0|1|1|1", "2|0|1|2|2", "3|0|1|2|0"}));
    // One plant for each area that has hydro units, numbered from 1 and not by area number: East
    // is area 3 but plant 2, and it counts the two units 2 and 3.
    EXPECT_EQ(Rows("SELECT PlantID, PlantName, NumUnits, LoadAreaID, Efficiency FROM HydroPlant ORDER BY PlantID"),
              (V{"1|HYPlant_North|1|1|1", "2|HYPlant_East|2|3|1"}));
    // One load-following row for each row of data type 5, whatever its year.
    EXPECT_EQ(Rows("SELECT GeneratorKey, Year, V1, V12 FROM MonthlyVariableSchedule WHERE DataTypeID = 6"),
              (V{"1|0|1|1", "1|0|1|1"}));
    // The key of the hydro table refuses a second row of a unit.
    EXPECT_THROW(db.Execute("INSERT INTO Hydro (GeneratorKey) VALUES (1)"), std::exception);
}

TEST_F(LegacyStepTest, HourlyResourceShapesOffersAndSubTypes) {
    Tables(20041015, {"HourlyResource", "ASBidInfo", "ASRequirement"});
    Tables(1, {"Generator"});
    db.ExecuteScript(
        "INSERT INTO HourlyResource (GeneratorKey, Multiplier, ShapeID) VALUES (4, 1.5, 7);"
        "INSERT INTO ASBidInfo (GeneratorKey, ASType, Available, BidAmount, \"BidPrice($/MWh)\") VALUES "
        "(1, 1, -1, 10, 5), (1, 2, -1, 20, 6), (2, 1, 0, 30, 7);"
        "INSERT INTO ASRequirement (ASGroupID, ASGroupType, ASType, ASPercent) VALUES (1, 1, 3, 5);"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (1, 'a', 1), (2, 'b', 2), "
        "(3, 'c', 3), (4, 'd', 4), (5, 'e', 5), (6, 'f', 9);");
    // The old multiplier 1.5 and shape 7 are copied to both commitment and dispatch, so the
    // resource behaves the same until someone sets them apart.
    Run({SplitHourlyResourceShapes, SplitASPeakHour, AddGeneratorSubType});
    EXPECT_EQ(Rows("SELECT CommitmentMultiplier, CommitmentShapeID, DispatchMultiplier, DispatchShapeID FROM HourlyResource"),
              (V{"1.5|7|1.5|7"}));
    // Each offer is kept once with PeakHour -1 and repeated with 0, all other values equal, so
    // three rows become six. The requirement row doubles in the same way.
    EXPECT_EQ(Rows("SELECT GeneratorKey, ASType, Available, BidAmount, \"BidPrice($/MWh)\", PeakHour FROM ASBidInfo "
                   "ORDER BY PeakHour, rowid"),
              (V{"1|1|-1|10|5|-1", "1|2|-1|20|6|-1", "2|1|0|30|7|-1", "1|1|-1|10|5|0", "1|2|-1|20|6|0",
                 "2|1|0|30|7|0"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ASRequirement"), 2);
    // Types 1 to 4 have a subtype of their own. The others, here 5 and 9, get Null and not a
    // made-up name.
    EXPECT_EQ(Rows("SELECT GeneratorKey, SubType FROM Generator ORDER BY GeneratorKey"),
              (V{"1|Steam", "2|Hydro", "3|PumpedStorage", "4|HourlyResource", "5|~", "6|~"}));
}

TEST_F(LegacyStepTest, MonthlyScheduleDataTypesAndTheirDefaultRows) {
    Tables(1, {"MonthlyVariableSchedule", "MonthlyVariableScheduleType"});
    Tables(20041015, {"Hydro", "HourlyResource"});
    // Read in rowid order, since the sequence in which the steps add their rows is checked too.
    const std::string catalogue =
        "SELECT GeneratorType, DataTypeID, DataTypeDesc, Comment FROM MonthlyVariableScheduleType ORDER BY rowid";
    // Without hydro units and hourly resources: the catalogue rows only; the
    // Pvalue type waits for a hydro unit and is not added by later opens.
    Run({AddHourlyResourceCostTypes, AddDispatchCostTypes, AddHydroPvalueType, AddEcoMinMaxTypes});
    EXPECT_EQ(Rows(catalogue),
              (V{"4|1|VOMCost| Monthly Variable O&M in $/MWh", "4|2|FOMCost| Monthly Fixed O&M in $",
                 "2|9|DispatchCost|Dispatch cost of hydro in &/MWh",
                 "4|9|DispatchCost|Dispatch cost of hourly resource in &/MWh", "1|3|EcoMin|EcoMin in $/MWh",
                 "1|4|EcoMax|EcoMax in $/MWh"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule"), 0);
    // Every open again: one row per pair, still.
    Run({AddHourlyResourceCostTypes, AddEcoMinMaxTypes, AddEcoMinMaxTypes});
    // The same six rows as before: steps that run on every open must look for their pair before
    // inserting.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableScheduleType"), 6);

    // Units there: data type 9 rows of zeros, hydro first; a catalogue that
    // holds (2, 9) is left as it is, also without (4, 9).
    db.ExecuteScript(
        "DELETE FROM MonthlyVariableScheduleType WHERE DataTypeID = 9;"
        "INSERT INTO Hydro (GeneratorKey) VALUES (5), (2); INSERT INTO HourlyResource (GeneratorKey) VALUES (7);");
    // Now that Hydro has rows, AddHydroPvalueType adds the type 10 that it held back earlier.
    Run({AddDispatchCostTypes, AddHydroPvalueType});
    // Within each table the units keep their stored order, 5 before 2, and the hourly resource 7
    // follows.
    EXPECT_EQ(Rows("SELECT GeneratorKey, DataTypeID, Year, V1, V6, V12 FROM MonthlyVariableSchedule ORDER BY rowid"),
              (V{"5|9|0|0|0|0", "2|9|0|0|0|0", "7|9|0|0|0|0"}));
    EXPECT_EQ(Rows("SELECT DataTypeDesc, Comment FROM MonthlyVariableScheduleType WHERE DataTypeID = 10"),
              (V{"Pvalue|PValue for re-dispatch"}));
    db.Execute("DELETE FROM MonthlyVariableScheduleType WHERE GeneratorType = 4 AND DataTypeID = 9");
    Run({AddDispatchCostTypes, AddHydroPvalueType});
    // The two are hydro's type 9 and type 10. The pair (4, 9) deleted above is not put back,
    // because the step looks for (2, 9) alone.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableScheduleType WHERE DataTypeID IN (9, 10)"), 2);
    // Still three and not six: finding the catalogue row also keeps the step from writing the zero
    // schedules again.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule"), 3);
}

TEST_F(LegacyStepTest, HourlyResourceTypesAndTheWindVariable) {
    // The resource type from the unit's subtype: "Solar" first, then "WT",
    // letter case exactly; anything else (and no subtype) is 3.
    Tables(20050415, {"Generator"});
    Tables(1, {"SimulationControl"});
    Tables(20060428, {"HourlyResource"});
    db.ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, SubType) VALUES (1, 'a', 4, 'PV Solar'), "
        "(2, 'b', 4, 'Solar WT'), (3, 'c', 4, 'WT farm'), (4, 'd', 4, 'solar'), (5, 'e', 4, ''), (6, 'f', 4, NULL);"
        "INSERT INTO HourlyResource (GeneratorKey) VALUES (1), (2), (3), (4), (5), (6);");
    // "Solar WT" contains both words and gets 1, which shows that solar is tested first. The
    // lower-case "solar" matches neither and falls to 3, as do the empty text and Null.
    Run({AddHourlyResourceType});
    EXPECT_EQ(Rows("SELECT GeneratorKey, Type FROM HourlyResource ORDER BY GeneratorKey"),
              (V{"1|1", "2|1", "3|2", "4|3", "5|3", "6|3"}));

    // Parameter 25 gains the wind variable, off, only from four characters.
    struct Case {
        const char* before;  // nullptr: no row
        const char* value;
        const char* comments;
    };
    // The four cases are no row, a value one character short of the new length, one that already
    // has it, and one too short to be extended. The last two must come out untouched, with their
    // comment.
    for (const Case& c : {Case{nullptr, "11110", "Generator,line,load,fuel group, wind"}, Case{"1111", "11110", "11110"},
                          Case{"11110", "11110", "keep"}, Case{"111", "111", "keep"}}) {
        SCOPED_TRACE(c.before ? c.before : "no row");
        db.Execute("DELETE FROM SimulationControl");
        if (c.before)
            db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value, Comments) VALUES (25, 'x', ?1, 'keep')",
                       {c.before});
        // HourlyResource is not recreated between rounds, so from the second round on its columns
        // are already there. That "1111" is still extended shows that the parameter is handled
        // whether or not columns had to be added.
        Run({AddHourlyResourceVariation});
        EXPECT_EQ(Rows("SELECT Value, Comments FROM SimulationControl WHERE ParameterID = 25"),
                  (V{std::string(c.value) + "|" + c.comments}));
    }
    // Existing resources start with no variation: the new columns hold 0 and not Null.
    EXPECT_EQ(Rows("SELECT CommitmentVariation, CommitmentPdf, DispatchVariation, DispatchPdf, Capacity "
                   "FROM HourlyResource WHERE GeneratorKey = 1"),
              (V{"0|0|0|0|0"}));
}

TEST_F(LegacyStepTest, MachineBaseFollowsParameter101) {
    struct Case {
        const char* value;
        // The default expected for the column, or null where the step must fail.
        const char* base;
    };
    // The default is the parameter's text, every digit kept (no rounding to
    // seven digits). A base that is missing or not a plain number ends the
    // upgrade; no table is made.
    for (const Case& c : {Case{"100", "100"}, Case{"50.5", "50.5"}, Case{" 100 ", "100"},
                          Case{"100.123456789", "100.123456789"}, Case{"abc", nullptr},
                          Case{"100, x TEXT", nullptr}, Case{"0x64", nullptr}, Case{nullptr, nullptr}}) {
        SCOPED_TRACE(c.value ? c.value : "no row 101");
        FreshCase();
        Tables(1, {"SimulationControl"});
        if (c.value) db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (101, 'MVA', ?1)", {c.value});
        if (c.base == nullptr) {
            // Run leaves before its Commit, so not even a partly made table may remain.
            EXPECT_THROW(Run({CreateNTGeneratorTable}), UpgradeError);
            EXPECT_FALSE(db::TableExists(db, "NT_Generator"));
            continue;
        }
        Run({CreateNTGeneratorTable});
        std::string def;
        // The base shows in the new table just as the default of one column, since no row is
        // inserted. If that column were missing, def would stay empty and the comparison would
        // fail.
        for (const auto& col : db::ListColumns(db, "NT_Generator"))
            if (col.name == "MBASE_mbase") def = col.defaultSql;
        EXPECT_EQ(def, c.base);
    }
}

TEST_F(LegacyStepTest, OldRightsWithRowsAreKeptAside) {
    Tables(1, {"FTR"});
    db.Execute("INSERT INTO FTR (ID, Name, SourceID, SinkID, FTRMW) VALUES (1, 'r', 2, 3, 50), (2, 's', 3, 2, 10)");
    // Old rights cannot be read in the new layout, so the table with its rows is set aside as
    // FTR_OldLayout and an empty FTR is made. The second step then has a table of the new kind to
    // work on.
    Run({CreateFTRTable, AddFTRTimePattern});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_OldLayout"), 2);
    // SourceID belongs to the old layout, so its absence shows that FTR is the new table and not
    // the old one left in place.
    EXPECT_FALSE(db::ColumnExists(db, "SourceID", "FTR"));
    // The user is told once, with the number of rows and the name of the table where they are now.
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_NE(prompt.Messages()[0].find("2 rows"), std::string::npos);
    EXPECT_NE(prompt.Messages()[0].find("FTR_OldLayout"), std::string::npos);
}

TEST_F(LegacyStepTest, RequiredColumnsAreAddedToTablesWithRows) {
    Tables(20070514, {"FTR", "FTR_Element"});
    db.ExecuteScript("DROP TABLE FTR; DROP TABLE FTR_Element;");
    CreateTableAsOf(db, "FTR_Element", 20070514);
    // Takes the column away so that the create step meets an existing table that lacks it.
    db.Execute("ALTER TABLE FTR_Element DROP COLUMN ElementWeight");
    db.Execute("CREATE TABLE FTR (ID INTEGER NOT NULL, Name TEXT NOT NULL, StartDate TEXT NOT NULL, EndDate TEXT NOT NULL, "
               "FTRMW REAL NOT NULL)");
    db.ExecuteScript("INSERT INTO FTR VALUES (1, 'r', '2010-01-01 00:00:00', '2010-12-31 00:00:00', 5);"
                     "INSERT INTO FTR_Element (FTRID, ElementType, ElementID) VALUES (1, 'Bus', 3);");
    // SQLite adds a NOT NULL column to a table only with a default that is not Null, so each of
    // these steps must supply one. The rows already there take it: All, Obligation and a weight of
    // 1.
    Run({CreateFTRElementTable, AddFTRTimePattern, AddFTRType});
    EXPECT_EQ(Rows("SELECT ID, TimePattern, FTRType FROM FTR"), (V{"1|All|Obligation"}));
    EXPECT_EQ(Rows("SELECT FTRID, ElementWeight FROM FTR_Element"), (V{"1|1"}));
    for (const auto& c : db::ListColumns(db, "FTR"))
        if (c.name == "TimePattern") {
            // The column must be truly required afterwards. A nullable column with the same
            // default would give the same rows above.
            EXPECT_TRUE(c.notNull);
        }
}

TEST_F(LegacyStepTest, NarrowContingencyNamesAreRebuiltWithTheirNumbers) {
    Tables(1, {"Contingency"});
    // Makes sure that the test starts from the narrow column; otherwise the rebuild step would
    // find nothing to do and the checks after it would mean little.
    EXPECT_EQ(db::ListColumns(db, "Contingency")[1].declaredType, "TEXT(50)");
    db.Execute("INSERT INTO Contingency (ID, Name, Active) VALUES (4, 'c4', -1), (9, 'c9', 0)");
    // The switches are added first, so the rebuild copies them along with the rest. Both start as
    // -1 for every row, also for the inactive one.
    Run({AddContingencySwitches, RebuildContingencyTable});
    EXPECT_EQ(Rows("SELECT ID, Name, Active, Commitment, Dispatch FROM Contingency ORDER BY ID"),
              (V{"4|c4|-1|-1|-1", "9|c9|0|-1|-1"}));
    // The rebuilt table must go on numbering after the highest number carried over, 9. A restart
    // at 1 could meet numbers that other tables refer to.
    db.Execute("INSERT INTO Contingency (Name) VALUES ('new')");
    EXPECT_EQ(Rows("SELECT ID FROM Contingency WHERE Name = 'new'"), (V{"10"}));
    EXPECT_EQ(db::ListColumns(db, "Contingency")[1].declaredType, "TEXT");

    // Names of the full width: no rebuild, whatever the key's type.
    FreshCase();
    db.Execute("CREATE TABLE Contingency (ID INTEGER, Name TEXT COLLATE NOCASE, Active INTEGER, Commitment INTEGER, "
               "Dispatch INTEGER)");
    db.Execute("INSERT INTO Contingency (ID, Name) VALUES (4, 'c4')");
    Run({RebuildContingencyTable});
    // A rebuild would have made the key number itself, so a key that still does not proves that
    // the table was left as it was.
    EXPECT_FALSE(db::ListColumns(db, "Contingency")[0].autoIncrement);
    EXPECT_EQ(Rows("SELECT ID, Name FROM Contingency"), (V{"4|c4"}));
}

TEST_F(LegacyStepTest, AnUnexpectedProbeErrorIsTheStepsOwnAndWithholdsTheStamp) {
    // A column step meets no table: its own message, and the group's stamp is held back.
    UpgradeContext ctx(db, host, 2);
    // Called directly and not through Run, because the context is needed afterwards to ask whether
    // the step marked its group incomplete. The case file has no tables at all.
    AddRegionExternalSys(ctx);
    EXPECT_TRUE(ctx.TakeIncomplete());
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_EQ(prompt.Messages()[0].rfind("Error in updating [ExternalSys] field in Region table -- -2147217865 ", 0), 0u)
        << prompt.Messages()[0];
}

TEST_F(LegacyStepTest, ProbeErrorsOfTheScheduleAndScenarioStepsAreTheirOwn) {
    // A view that cannot be read fails the probe with neither a missing table nor a missing column.
    db.ExecuteScript("CREATE VIEW BranchMER AS SELECT * FROM BranchMER;"
                     "CREATE VIEW HydroScenario AS SELECT * FROM HydroScenario;");
    {
        UpgradeContext ctx(db, host, 2);
        // The step returns true although it failed: the upgrade goes on with the next step, and
        // just the stamp of the group is held back.
        EXPECT_TRUE(CreateBranchMERTable(ctx));
        EXPECT_TRUE(ctx.TakeIncomplete());
        ASSERT_EQ(prompt.Messages().size(), 1u);
        EXPECT_EQ(prompt.Messages()[0].rfind("Error in creating Transmissiont Scheduling table -- ", 0), 0u)
            << prompt.Messages()[0];
    }
    {
        // The scenario step ends without a message, and the upgrade goes on.
        UpgradeContext ctx(db, host, 2);
        EXPECT_TRUE(CreateHydroScenarioTable(ctx));
        EXPECT_TRUE(ctx.TakeIncomplete());
        // Still the one message of the block above, since both blocks share the prompt; the
        // scenario step has added none.
        EXPECT_EQ(prompt.Messages().size(), 1u);
    }
}

TEST_F(LegacyStepTest, ScenarioChangeTablesInEveryDatabaseOfTheFolder) {
    const fs::path project = folder / "Project";
    host.projectFolder = project.string();
    fs::create_directories(project / "Scenario");
    // The three rows hold the three states of the old flag, -1, 0 and Null, with ScheduleMode
    // present but not filled.
    const std::string hydro =
        "CREATE TABLE Hydro (GeneratorKey INTEGER, UseGivenSchedule INTEGER, ScheduleMode INTEGER, File_name TEXT);"
        "INSERT INTO Hydro VALUES (1, -1, NULL, 'A'), (2, 0, NULL, 'A'), (3, NULL, NULL, 'B');";
    {
        // The ending is in capitals here, so the search through the folder must not depend on
        // letter case.
        db::Connection s((project / "Scenario" / "Old.MDB").string(), db::OpenMode::Create);
        s.ExecuteScript("CREATE TABLE Info (Key TEXT, Value TEXT, Comment TEXT);" + hydro);
        // A case kept in the folder is no scenario file, but it is a database
        // of the folder: its tables of the named kinds are brought forward too.
        db::Connection c((project / "Scenario" / "Copy of case.mdb").string(), db::OpenMode::Create);
        c.ExecuteScript("CREATE TABLE _Info_CaseDefinition (\"Index\" INTEGER, Type TEXT, Value TEXT);" + hydro);
    }
    UpgradeContext ctx(db, host, 2);
    // Works on files outside the case database, each through a connection of its own, so the
    // fixture's db and its transactions play no part.
    UpdateScenarioTables(ctx);
    EXPECT_FALSE(ctx.TakeIncomplete());
    for (const char* name : {"Old.MDB", "Copy of case.mdb"}) {
        SCOPED_TRACE(name);
        db::Connection s((project / "Scenario" / name).string(), db::OpenMode::ReadOnly);
        auto st = s.Prepare("SELECT ScheduleMode FROM Hydro ORDER BY rowid");
        std::vector<std::string> modes;
        while (st.Step()) modes.push_back(st.GetText(0));
        // The same conversion as for the case's own Hydro table: -1 gives 1, 0 gives 2 and Null
        // gives 0.
        EXPECT_EQ(modes, (V{"1", "2", "0"}));
        EXPECT_FALSE(db::ColumnExists(s, "UseGivenSchedule", "Hydro"));
    }
    // A second run changes nothing.
    const std::string once = ReadWholeFile(project / "Scenario" / "Old.MDB");
    UpdateScenarioTables(ctx);
    EXPECT_TRUE(ReadWholeFile(project / "Scenario" / "Old.MDB") == once);
}

// A Hydro change table that still has UseGivenSchedule but no ScheduleMode
// cannot take the schedule modes: the step fails naming the file, and the
// file keeps what it held.
TEST_F(LegacyStepTest, ScenarioHydroWithoutScheduleModeFailsNamingTheFile) {
    const fs::path project = folder / "Project";
    host.projectFolder = project.string();
    fs::create_directories(project / "Scenario");
    const fs::path file = project / "Scenario" / "Old.mdb";
    {
        db::Connection s(file.string(), db::OpenMode::Create);
        // IOCurve is a second table with something to bring forward, as it has no RampDownRate. If
        // its change were stored apart from the failing one for Hydro, the comparison of the whole
        // file would show it.
        s.ExecuteScript(
            "CREATE TABLE Info (Key TEXT, Value TEXT, Comment TEXT);"
            "CREATE TABLE Hydro (GeneratorKey INTEGER, UseGivenSchedule INTEGER, File_name TEXT);"
            "INSERT INTO Hydro VALUES (1, -1, 'A');"
            "CREATE TABLE IOCurve (GeneratorKey INTEGER, RampRate REAL, File_name TEXT);"
            "INSERT INTO IOCurve VALUES (1, 5, 'A');");
    }
    const std::string before = ReadWholeFile(file);
    UpgradeContext ctx(db, host, 2);
    try {
        UpdateScenarioTables(ctx);
        // Without this line a step that simply returned would skip the catch block, and the test
        // would say nothing about the missing error.
        ADD_FAILURE() << "the step went on";
    } catch (const UpgradeError& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    // Compares bytes and not rows, so a changed layout is noticed as well as changed data.
    EXPECT_EQ(ReadWholeFile(file), before);
}

TEST_F(LegacyStepTest, AnEmptyLoadAdjustmentBecomesTheNeutralScalar) {
    Tables(1, {"LoadArea"});
    db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, BaseLoadAdjust) VALUES (1, 'a', 1.1), (2, 'b', NULL)");
    // The adjustment 1.1 is taken over as it is. A Null becomes 1, which leaves the load unchanged
    // when multiplied; 0 would wipe it out.
    Run({AddLoadProfileScalar});
    EXPECT_EQ(Rows("SELECT LoadAreaID, LoadProfileScalar FROM LoadArea ORDER BY LoadAreaID"), (V{"1|1.1", "2|1"}));
    EXPECT_FALSE(db::ColumnExists(db, "BaseLoadAdjust", "LoadArea"));
}

TEST_F(LegacyStepTest, AreasGetLossEntriesAndBaseLoads) {
    Tables(20111201, {"LoadArea", "Region", "Bus", "PSSELoad"});
    // Area 3 repeats the name of area 1, area 4 has no name, and neither has a bus. Bus 11 carries
    // a load that is out of service, and the load at bus 20 has Null in two of its parts.
    db.ExecuteScript(
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'west'), (2, 'East'), (3, 'west'), (4, NULL);"
        "INSERT INTO Region (RegionID, RegionName) VALUES (1, 'R');"
        "INSERT INTO Bus (BusID, LoadAreaID) VALUES (10, 1), (11, 1), (20, 2);"
        "INSERT INTO PSSELoad (BusID, LoadID, Status, PL, IP, YP) VALUES (10, '1', -1, 50, 2, 1), "
        "(11, '1', 0, 30, 0, 0), (20, '1', -1, 5, NULL, NULL);");
    Run({CreateLossInterfaceTable, AddLoadAreaBaseLoadAndLosses});
    // One entry per area row in name order, a repeated name twice, no name the suffix alone.
    EXPECT_EQ(Rows("SELECT LossInterfaceName, Monitored FROM LossInterface ORDER BY LossInterfaceID"),
              (V{"_Area|0", "East_Area|0", "west_Area|0", "west_Area|0", "R_Region|0"}));
    // Every load counts, in service or not; an area without loads gets 1.
    EXPECT_EQ(Rows("SELECT LoadAreaID, BaseLoadMW, LossPercentage FROM LoadArea ORDER BY LoadAreaID"),
              (V{"1|83|0", "2|5|0", "3|1|0", "4|1|0"}));
    // A table with any row stays as it is.
    db.Execute("DELETE FROM LossInterface WHERE LossInterfaceName <> 'R_Region'");
    Run({CreateLossInterfaceTable});
    EXPECT_EQ(Rows("SELECT LossInterfaceName FROM LossInterface"), (V{"R_Region"}));
}

TEST_F(LegacyStepTest, EcoLimitsMoveIntoYearZeroSchedules) {
    Tables(20141001, {"IOCurve", "MonthlyVariableScheduleType", "MonthlyVariableSchedule"});
    db.ExecuteScript(
        "INSERT INTO MonthlyVariableScheduleType (GeneratorType, DataTypeID, DataTypeDesc, Comment) VALUES "
        "(1, 3, 'EcoMin', 'EcoMin in $/MWh');"
        "INSERT INTO IOCurve (GeneratorKey, EcoMin, EcoMax) VALUES (7, 12.5, 40), (9, NULL, 30);");
    // With one of the two columns gone, nothing moves.
    db.Execute("ALTER TABLE IOCurve RENAME COLUMN EcoMax TO Hold");
    // Both columns are needed for the move. Going ahead with one would store half of a pair of
    // limits.
    Run({MoveEcoLimitsToMonthlySchedule});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule"), 0);
    EXPECT_TRUE(db::ColumnExists(db, "EcoMin", "IOCurve"));
    // Restores the name, so that the same rows can now be moved.
    db.Execute("ALTER TABLE IOCurve RENAME COLUMN Hold TO EcoMax");

    // Each curve's limits are repeated over the twelve months of year 0, EcoMin as type 3 and
    // EcoMax as type 4. Unit 7 gives 12.5 and 40; the missing EcoMin of unit 9 becomes 0.
    Run({MoveEcoLimitsToMonthlySchedule});
    // Two type rows added, whatever was there; two year-0 rows per curve.
    EXPECT_EQ(Rows("SELECT GeneratorType, DataTypeID, DataTypeDesc FROM MonthlyVariableScheduleType ORDER BY rowid"),
              (V{"1|3|EcoMin", "1|3|EcoMin", "1|4|EcoMax"}));
    EXPECT_EQ(Rows("SELECT DataTypeID, Year, GeneratorKey, V1, V6, V12 FROM MonthlyVariableSchedule ORDER BY rowid"),
              (V{"3|0|7|12.5|12.5|12.5", "4|0|7|40|40|40", "3|0|9|0|0|0", "4|0|9|30|30|30"}));
    // The columns go once the values are moved. As the step requires both, it will find nothing to
    // move the next time.
    EXPECT_FALSE(db::ColumnExists(db, "EcoMin", "IOCurve"));
    EXPECT_FALSE(db::ColumnExists(db, "EcoMax", "IOCurve"));
}

TEST_F(LegacyStepTest, TransactionsGetBoundsAndOwnershipMovesToBuses) {
    Run({CreateTransMultiControlAreaTable});
    EXPECT_TRUE(db::ColumnExists(db, "Amount", "TransMultiControlArea"));
    db.Execute("INSERT INTO TransMultiControlArea (TransID, TransName, Amount, OASISNum) VALUES (1, 't', 75, 9)");
    // The single amount of 75 becomes both the lower and the upper bound, so the transaction stays
    // fixed at its old size. The two prices start at 0.
    Run({AddTransMultiControlAreaBounds});
    EXPECT_EQ(Rows("SELECT TransID, AmountMin, AmountMax, ContractPrice, WheelingCharge FROM TransMultiControlArea"),
              (V{"1|75|75|0|0"}));
    for (const char* c : {"Amount", "OASISNum"}) EXPECT_FALSE(db::ColumnExists(db, c, "TransMultiControlArea")) << c;

    Run({CreateOwnershipLoadTable});
    db.Execute("INSERT INTO Ownership_Load (OwnerID, BusID, Percentage) VALUES (1, 5, 60), (2, 5, 40)");
    // The shares move over unchanged and in their order, and the load table is dropped after the
    // copy.
    Run({CreateOwnershipBusTable});
    EXPECT_EQ(Rows("SELECT OwnerID, BusID, Percentage FROM Ownership_Bus ORDER BY rowid"), (V{"1|5|60", "2|5|40"}));
    EXPECT_FALSE(db::TableExists(db, "Ownership_Load"));
    // Run again with Ownership_Bus there: an empty Ownership_Load is made, and
    // Ownership_Bus keeps it.
    Run({CreateOwnershipLoadTable, CreateOwnershipBusTable});
    EXPECT_TRUE(db::TableExists(db, "Ownership_Load"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Ownership_Load"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Ownership_Bus"), 2);
}

TEST_F(LegacyStepTest, CaseDefinitionTakesOverDropsOrKeepsTheOldCaseDef) {
    // The project database of the case's folder holds a CaseDef of its own.
    host.projectFolder = folder.string();
    const fs::path projectFile = folder / kProjectDatabaseName;
    // Opens the project file for each question and closes it again, so the step under test does
    // not meet a connection of the test's own.
    auto projectHasCaseDef = [&] {
        db::Connection p(projectFile.string(), db::OpenMode::ReadOnly);
        return db::TableExists(p, "CaseDef");
    };
    struct Case {
        const char* caseDef;  // columns of the case's CaseDef; empty: none
        V rows;               // _Info_CaseDefinition afterwards
        bool caseDefStays;
        bool projectCaseDefStays;
    };
    // With Type and Value columns, the rows move into the new table, the old one goes and the
    // project's CaseDef stays. With CaseName, both are dropped. With columns of neither kind, the
    // case keeps its table while the project's goes. With no table in the case, the project's goes
    // too.
    const Case cases[] = {
        {"Type TEXT(255), Value TEXT(255)", V{"Reference Case|C:/Ref.mdb", "Scenario|Hot"}, false, true},
        {"CaseName TEXT(255)", V{}, false, false},
        {"Other TEXT(255)", V{}, true, false},
        {"", V{}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caseDef);
        FreshCase();
        // FreshCase replaces just the case file. The project database would otherwise carry the
        // result of the round before.
        fs::remove(projectFile);
        { db::Connection p(projectFile.string(), db::OpenMode::Create); p.Execute("CREATE TABLE CaseDef (CaseName TEXT(255))"); }
        // An empty column list stands for a case that has no CaseDef at all.
        if (*c.caseDef) {
            db.Execute(std::string("CREATE TABLE CaseDef (") + c.caseDef + ")");
            if (std::string(c.caseDef).rfind("Type", 0) == 0)
                db.Execute("INSERT INTO CaseDef (Type, Value) VALUES ('Reference Case', 'C:/Ref.mdb'), ('Scenario', 'Hot')");
        }
        Run({CreateCaseDefinitionInfo});
        // Reads by Index, so the rows must be numbered in the order in which they stood in the old
        // table.
        EXPECT_EQ(Rows("SELECT Type, Value FROM _Info_CaseDefinition ORDER BY \"Index\""), c.rows);
        EXPECT_EQ(db::TableExists(db, "CaseDef"), c.caseDefStays);
        EXPECT_EQ(projectHasCaseDef(), c.projectCaseDefStays);
    }
    // Run again: the table is there, nothing changes; a project without CaseDef is left alone.
    db.Execute("CREATE TABLE CaseDef (CaseName TEXT(255))");
    { db::Connection p(projectFile.string(), db::OpenMode::ReadWrite); p.Execute("CREATE TABLE CaseDef (CaseName TEXT(255))"); }
    Run({CreateCaseDefinitionInfo});
    EXPECT_TRUE(db::TableExists(db, "CaseDef"));
    EXPECT_TRUE(projectHasCaseDef());

    // A comparison database already there is not touched, whatever it holds.
    host.dataFolder = folder.string();
    { std::ofstream((folder / "Compare.mdb").string(), std::ios::binary) << "not a database"; }
    Run({CreateCompareDatabase});
    EXPECT_EQ(ReadWholeFile(folder / "Compare.mdb"), "not a database");
}

TEST_F(LegacyStepTest, OldWheelingChargesGetTariffsStepsAndType) {
    // A table from before tariffs: it has two penalties and neither steps nor Type nor IfExempt.
    db.Execute("CREATE TABLE WheelingCharge (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT(50), Monitored INTEGER, "
               "ForwardPenalty REAL, BackwardPenalty REAL, Commitment INTEGER, Dispatch INTEGER)");
    db.Execute("INSERT INTO WheelingCharge (Name, Monitored, ForwardPenalty, BackwardPenalty) VALUES ('W', -1, 2.5, 4)");
    // The penalties 2.5 and 4 become the first tariffs. The second and third steps start at 0, the
    // type is Wheeling and IfExempt is -1. The step also makes the two companion tables.
    Run({UpdateWheelingChargeTables});
    EXPECT_EQ(Rows("SELECT ForwardTariff, BackwardTariff, ForwardMW2, BackwardMW2, ForwardTariff2, BackwardTariff2, "
                   "ForwardMW3, BackwardMW3, ForwardTariff3, BackwardTariff3, Type, IfExempt FROM WheelingCharge"),
              (V{"2.5|4|0|0|0|0|0|0|0|0|Wheeling|-1"}));
    EXPECT_FALSE(db::ColumnExists(db, "ForwardPenalty", "WheelingCharge"));
    EXPECT_FALSE(db::ColumnExists(db, "BackwardPenalty", "WheelingCharge"));
    EXPECT_TRUE(db::TableExists(db, "WheelingChargeDefinition"));
    EXPECT_TRUE(db::TableExists(db, "WheelingExempt"));

    // A table with both the penalty and the tariff: the step fails and the driver stops the upgrade.
    db.Execute("ALTER TABLE WheelingCharge ADD COLUMN ForwardPenalty REAL");
    EXPECT_ANY_THROW(Run({UpdateWheelingChargeTables}));
    // The failed step leaves the column in place, so no charge entered in it is lost.
    EXPECT_TRUE(db::ColumnExists(db, "ForwardPenalty", "WheelingCharge"));
}

TEST_F(LegacyStepTest, PostContingencyTablesOnTheirOwn) {
    // Takes the database and the host directly and needs no upgrade context, so it can be called
    // outside an upgrade. The result says whether all tables could be provided.
    EXPECT_TRUE(CreatePostContingencyTables(db, host));
    for (const char* t : {"PostContingency", "PostContingencyCircuits", "PostContingencyUnits", "PostContingencyLoads",
                          "PostContingencyMonTerr", "PostContingencyMonTerrDetails"})
        EXPECT_TRUE(db::TableExists(db, t)) << t;
    // The monitored territories begin with one default entry, made together with the table.
    EXPECT_EQ(Rows("SELECT ID, Name FROM PostContingencyMonTerr"), (V{"1|Default"}));
    // A second call finds them all and changes nothing.
    EXPECT_TRUE(CreatePostContingencyTables(db, host));
    // A second default entry would appear here if the row were inserted on each call and not just
    // when the table is made.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerr"), 1);

    // A probe that fails otherwise: the events' message carries the
    // description alone, the others number and description; the next table follows.
    FreshCase();
    // Views that select from themselves, as in the probe test above: the names are taken, but
    // reading them fails.
    db.ExecuteScript("CREATE VIEW PostContingency AS SELECT * FROM PostContingency;"
                     "CREATE VIEW PostContingencyUnits AS SELECT * FROM PostContingencyUnits;");
    EXPECT_FALSE(CreatePostContingencyTables(db, host));
    // One message for each of the two failing tables, in the order in which the tables are
    // handled.
    ASSERT_EQ(prompt.Messages().size(), 2u);
    EXPECT_EQ(prompt.Messages()[0].rfind("Error Occured. Err=", 0), 0u) << prompt.Messages()[0];
    const std::string units = "Error in creating PostContingencyUnits table -- ";
    ASSERT_EQ(prompt.Messages()[1].rfind(units, 0), 0u) << prompt.Messages()[1];
    // Cuts out the error number, which stands between the fixed beginning and the next blank. It
    // is taken from the message itself, so the test does not depend on a particular number.
    const std::string number = prompt.Messages()[1].substr(units.size(), prompt.Messages()[1].find(' ', units.size()) - units.size());
    EXPECT_EQ(prompt.Messages()[0].find(number + " "), std::string::npos) << prompt.Messages()[0];
    // Exists although two earlier tables failed, so one failure does not stop the others.
    EXPECT_TRUE(db::TableExists(db, "PostContingencyMonTerrDetails"));
}

TEST_F(LegacyStepTest, PslfRecordTablesOnlyWhereMissing) {
    // A case with its own EPC_Bus: that table keeps its columns and rows, the
    // six others are made in their first layout (no GeneratorID yet).
    db.Execute("CREATE TABLE EPC_Bus (BusID INTEGER, Record TEXT, Extra TEXT)");
    db.Execute("INSERT INTO EPC_Bus VALUES (7, 'bus record', 'x')");
    // The tables are checked one by one. A step that took EPC_Bus as a sign that the whole set is
    // there would make none of the other six.
    Run({CreateEPCTables});
    for (const char* t : {"EPC_GenInfo", "EPC_Branch", "EPC_Generator", "EPC_Load", "EPC_Transformer", "EPC_Others"})
        EXPECT_TRUE(db::TableExists(db, t)) << t;
    EXPECT_TRUE(db::ColumnExists(db, "Extra", "EPC_Bus"));
    EXPECT_EQ(Rows("SELECT BusID, Record FROM EPC_Bus"), (V{"7|bus record"}));
    EXPECT_TRUE(db::ColumnExists(db, "BusID", "EPC_Generator"));
    // GeneratorID belongs to a later layout. Creating the table with it at this point would
    // anticipate a later step.
    EXPECT_FALSE(db::ColumnExists(db, "GeneratorID", "EPC_Generator"));
    // Run again, it finds every table and changes nothing.
    db.Execute("INSERT INTO EPC_Others VALUES ('AREA', 'r')");
    Run({CreateEPCTables});
    // The row inserted before the second run is still there, so EPC_Others was not made anew.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EPC_Others"), 1);
}

}  // namespace
}  // namespace tq::schema::upgrade
