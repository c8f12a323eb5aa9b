// The loops' small rules and the unit-state steps around runs and days: price
// capture, the timing line, the outage redraw rule, hour typing, the start of
// a run, banked hydro energy, the stage hour steps, and the post-load
// preparation with its plant registration and dispatch-model reuse switch.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

#include "common/Log.h"
#include "engine/core/LoopRules.h"
#include "engine/core/TQData.h"
#include "engine/core/TempFolder.h"
#include "engine/core/wiring/EngineEmissionSteps.h"
#include "engine/hydro/DailyUpdater.h"
#include "engine/loops/RecordingSteps.h"
#include "TestFiles.h"

namespace {

TEST(LoopRules, CapturedPricesAddFortyNineHundredthsOfACentBeforeTheFloor) {
    // The rows fit floor(price * 100 + 0.49) / 100. 23.456 gives 2346.09 and so 23.46, while
    // 23.455 gives 2345.99 and stays at 23.45, where ordinary half-up rounding would give 23.46.
    // For -5.0 the sum is -499.51, whose floor brings back -5.0, so whole negative prices come
    // through unchanged.
    const struct { float lmp; float captured; } cases[] = {
        {23.456f, 23.46f}, {23.444f, 23.44f}, {23.455f, 23.45f}, {0.0f, 0.0f}, {-5.0f, -5.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(CapturePrice(c.lmp), c.captured) << c.lmp;
}

TEST(LoopRules, TheTimingLineGoesToTheLogAndSlowHoursAlsoToTheConsole) {
    // Both strings are reused by the four calls, so each call has to replace what the one before
    // left in them.
    std::string log, console;
    // The two texts differ on purpose: the console form has a space before the dots and the log
    // form has none. The part about systems appears because the count is above one.
    FormatHourTiming(1, 1234.5, 2, log, console);
    EXPECT_EQ(log, "Hour  1 done in    1234.50 ms...  2 systems in this hour.");
    EXPECT_EQ(console, "Hour  1 done in    1234.50 ms ...  2 systems in this hour.");
    // The console string still holds the slow hour's line here, so the empty result also proves
    // that a fast hour clears it.
    FormatHourTiming(12, 5.0, 1, log, console);
    EXPECT_EQ(log, "Hour 12 done in       5.00 ms");
    EXPECT_EQ(console, "");
    // Exactly 1000 ms does not count as slow, so the limit itself is excluded.
    FormatHourTiming(24, 1000.0, 1, log, console);
    EXPECT_EQ(console, "");
    // With a single system the console line keeps its trailing space, while the log line of the 5
    // ms hour above ends right after "ms".
    FormatHourTiming(3, 1500.25, 1, log, console);
    EXPECT_EQ(console, "Hour  3 done in    1500.25 ms ");
}

TEST(LoopRules, OutagesAreRedrawnByTheRuleOfTheCommitmentStage) {
    // psOption, B, M, H, L, T, F -> redraw
    const struct { int ps; bool b, m, h, l; int t; bool f; bool redraw; } cases[] = {
        {1, false, false, false, false, 1, true, true},   // no mark-up model
        {1, true, true, false, false, 1, true, true},     // the mark-up pass
        {1, true, false, false, false, 1, true, false},   // mark-up model, other pass
        {1, true, false, true, true, 2, true, true},      // coordination in a later stage
        {1, true, false, true, true, 1, true, false},     // coordination in the first stage
        {1, true, false, false, true, 2, true, false},    // later stage without coordination
        {4, false, false, false, false, 1, true, false},  // final pass: needs B and M, or a later stage
        {4, true, true, false, false, 1, true, true},
        {4, false, false, false, true, 2, true, true},
        {4, false, false, false, false, 1, false, true},  // first pass: not B
        {4, true, true, false, false, 1, false, false},
        {4, true, false, false, true, 3, false, true},
    };
    // Two pairs of option 4 rows differ in nothing but the last flag and expect opposite answers.
    // In the first stage a day with two passes therefore draws its outages in one of them, and the
    // mark-up flags decide which.
    for (const auto& c : cases) {
        EXPECT_EQ(ShouldRedrawOutages(c.ps, c.b, c.m, c.h, c.l, c.t, c.f), c.redraw)
            << c.ps << c.b << c.m << c.h << c.l << c.t << c.f;
    }
}

TEST(LoopRules, HoursAreTypedByNetLoad) {
    std::array<float, 24> flat;
    // Equal loads leave nothing to rank, which tests the tie rules: the last of equal hours is the
    // peak, and no hour may fall into type 1.
    flat.fill(300.0f);
    const std::array<int, 24> flatTypes = ClassifyDayHours(flat);
    int peaks = 0;
    for (int h = 0; h < 24; ++h) {
        EXPECT_NE(flatTypes[h], 1) << h;
        peaks += flatTypes[h] == 3 ? 1 : 0;
    }
    // The peak at index 23 has a neighbour on one side only, so two hours of type 3 are certain.
    // The upper bound keeps the rest of a flat day from being typed as peak too.
    EXPECT_GE(peaks, 2);
    EXPECT_LE(peaks, 3);
    EXPECT_EQ(flatTypes[23], 3);  // the peak (last of equals) and its neighbour
    EXPECT_EQ(flatTypes[22], 3);

    // The tops are 400 at index 8 and 500 at index 18. Each is typed 3 together with the hour
    // before and after it, giving 7 to 9 and 17 to 19. The five hours at 100 are type 1, and
    // everything between is type 2, including the hours at 300.
    const std::array<float, 24> twoHills = {100, 100, 100, 100, 100, 200, 300, 350, 400, 350, 300, 200,
                                            200, 200, 200, 200, 300, 400, 500, 400, 300, 200, 200, 200};
    const std::array<int, 24> expected = {1, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 2, 2, 2, 2};
    EXPECT_EQ(ClassifyDayHours(twoHills), expected);
}

// Gives each test its own engine data, wired to a recorder in place of the real loop steps, with a
// January 2020 study. Tests size the unit vectors they need and call the engine's preparation
// methods themselves, because SetUp loads no units.
class UnitState : public ::testing::Test {
protected:
    void SetUp() override {
        OpenLogFile(folder.File("Tarvolen_Log.txt"));
        // The log keeps a pointer to this stream, which belongs to the fixture, so TearDown has to
        // take it back before the fixture is destroyed.
        SetLogConsole(&console);
        data.m_loopSteps = &steps;
        data.TQControl.m_startDate = {2020, 1, 1};
        data.TQControl.m_endDate = {2020, 1, 31};
    }
    void TearDown() override {
        SetLogConsole(nullptr);
        CloseLogFile();
    }
    // The flush comes first because lines still held in the log's buffer would be missing from the
    // file that is read back.
    std::string Log() const {
        FlushLog();
        return ReadWholeFile(folder.File("Tarvolen_Log.txt"));
    }

    // Members are destroyed in reverse order, so data goes before the steps object it points to.
    // Keep steps declared ahead of data.
    TempFolder folder;
    std::ostringstream console;
    RecordingSteps steps;
    TQData data;
};

TEST_F(UnitState, ARunStartsThermalUnitsCommittedOrFromTheirInitialState) {
    data.TGenV.resize(2);
    data.TGenV[0].CommissionDate = OleDateTime::Null();  // empty date columns
    data.TGenV[0].RetirementDate = OleDateTime::Null();
    // Status 0 with -12 hours, and 200 with 30 hours below, differ from the default start of 200
    // and 999. The checks can therefore tell which source a run used.
    data.TGenV[0].InitialCommitStatus = 0;
    data.TGenV[0].InitialAccumulateCommitHours = -12;
    data.TGenV[1].InitialCommitStatus = 200;
    data.TGenV[1].InitialAccumulateCommitHours = 30;
    data.TGenV[1].CommissionDate = CalendarDate(2020, 2, 1).ToOleDateTime();  // after the study

    ASSERT_EQ(data.PrepareRun(), 0);
    // Without the initial commitment switch the units' own initial values are ignored. Unit 1 gets
    // the same start values although it is out of service for the whole study.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(data.m_dispatchRecords.m_thermal[i].m_commitStatus, 200);
        EXPECT_EQ(data.TGenV[i].HoursInState, 999);
    }
    EXPECT_TRUE(data.TGenV[0].InService);
    EXPECT_FALSE(data.TGenV[1].InService);

    // The second preparation runs on the same object, so it also shows that the values of the
    // first are overwritten rather than kept.
    data.TQControl.m_updateInitialCommitment = true;
    ASSERT_EQ(data.PrepareRun(), 0);
    EXPECT_EQ(data.m_dispatchRecords.m_thermal[0].m_commitStatus, 0);
    EXPECT_EQ(data.TGenV[0].HoursInState, -12);
    // The hours go into the day-start copy as well, which is what a repeated day is restored from.
    EXPECT_EQ(data.m_loopState.m_thermal[1].m_dayStartStatusHours, 30);
}

TEST_F(UnitState, ARunTakesUnitsCommissionedByItsEndAndNotRetiredBeforeItsStart) {
    // Study 1 to 31 January 2020. An empty date limits nothing; the zero date
    // (30 December 1899) is a date like any other.
    struct Case {
        OleDateTime commission, retirement;
        bool inService;
    };
    // Both limits are inclusive. Commissioning on 31 January, the last study day, still counts and
    // 1 February does not; retirement on 1 January, the first day, still counts and 31 December
    // does not. Null() and a default-constructed date are different values and must not be mixed
    // up.
    const Case cases[] = {
        {OleDateTime::Null(), OleDateTime::Null(), true},
        {OleDateTime(2020, 1, 31), OleDateTime::Null(), true},
        {OleDateTime(2020, 2, 1), OleDateTime::Null(), false},
        {OleDateTime::Null(), OleDateTime(2020, 1, 1), true},
        {OleDateTime::Null(), OleDateTime(2019, 12, 31), false},
        {OleDateTime(), OleDateTime::Null(), true},   // commissioned on the zero date
        {OleDateTime::Null(), OleDateTime(), false},  // retired on the zero date
    };
    data.TGenV.resize(std::size(cases));
    data.HydroGenV.resize(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Thermal and hydro units get the same dates because both must follow the same rule.
        data.TGenV[i].CommissionDate = data.HydroGenV[i].CommissionDate = cases[i].commission;
        data.TGenV[i].RetirementDate = data.HydroGenV[i].RetirementDate = cases[i].retirement;
    }
    ASSERT_EQ(data.PrepareRun(), 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(data.TGenV[i].InService, cases[i].inService) << i;
        EXPECT_EQ(data.HydroGenV[i].InService, cases[i].inService) << i;
        // The loop state holds its own copy of the flag, which has to agree with the unit's.
        EXPECT_EQ(data.m_loopState.m_thermal[i].m_inServiceForRun, cases[i].inService) << i;
    }
}

TEST_F(UnitState, OnlyBankedHydroEnergyAboveATenthIsLogged) {
    data.HydroGenV.resize(2);
    data.HydroGenV[0].GeneratorName = "Small";
    data.HydroGenV[1].GeneratorName = "Large";
    data.m_instanceName = "CommitData";
    ASSERT_EQ(data.PrepareRun(), 0);
    // These entries exist only after PrepareRun, which sizes the loop state from the unit vectors,
    // so the banked energy cannot be set earlier.
    data.m_loopState.m_hydro[0].m_bankedEnergyEnd = 0.05f;
    data.m_loopState.m_hydro[1].m_bankedEnergyEnd = 0.2f;
    ASSERT_EQ(data.StoreDayEndState(), 0);
    const std::string log = Log();
    EXPECT_EQ(log.find("Small"), std::string::npos) << log;
    // The 1 is the unit's zero-based position, and the energy is printed with one decimal.
    EXPECT_NE(log.find("\tCommitData Bank Hydro Energy 1  Large   0.2\n"), std::string::npos) << log;
    // The threshold of a tenth applies to the log line alone. The small amount is still carried
    // from the day's end to the next start.
    EXPECT_FLOAT_EQ(data.m_loopState.m_hydro[0].m_bankedEnergyStart, 0.05f);
    EXPECT_EQ(console.str(), "");
}

TEST_F(UnitState, CompressedAirPriceLinesAndTrialStorageUseTheCompressionRequired) {
    // Taken from the PumpRequired column as it stands: through its reciprocal
    // a value like 0.84 comes back a bit off.
    data.CAESV.resize(1);
    CAESUnit& unit = data.CAESV[0];
    unit.MaxPumpPrice = 37.0f;
    unit.InitialStorage = 120.0f;
    // Both the column value and its reciprocal are set, as they would be after loading, so that
    // the exact comparisons below can tell which one the engine used.
    unit.m_pumpRequired = 0.84f;
    unit.m_pumpRatio = 1.0f / 0.84f;
    // PrepareRun is not called in this test, so the yearly reset has to size the compressed-air
    // loop state by itself.
    ASSERT_EQ(data.ResetStorageForYear(), 0);
    // The expected values are computed in float and compared exactly, so the order of operations
    // matters. The pump line is 0.75 * 37 = 27.75 and the generation line is that times 0.84,
    // about 23.31.
    const float maxPumpPrice = 37.0f, pumpRequired = 0.84f, initial = 120.0f;
    EXPECT_EQ(data.m_loopState.m_caes[0].m_pumpLine, 0.75f * maxPumpPrice);
    EXPECT_EQ(data.m_loopState.m_caes[0].m_genLine, 0.75f * maxPumpPrice * pumpRequired);
    EXPECT_EQ(data.m_loopState.m_caes[0].m_lastPumpLine, -100.0f);
    ASSERT_EQ(data.InitTrial(1), 0);
    // This is 37 / 0.84 * 120, about 5285.7, evaluated from left to right. Multiplying by a stored
    // reciprocal could differ in the last bits and fail the check.
    EXPECT_EQ(data.m_loopState.m_caes[0].m_trialStartStorage, maxPumpPrice / pumpRequired * initial);
    EXPECT_EQ(data.m_loopState.m_caes[0].m_trialStartPrice, maxPumpPrice);
}

TEST_F(UnitState, ARepeatedDayRestoresTheUnitsAndBranchesOfTheDayStart) {
    data.TGenV.resize(1);
    data.BranchV.resize(1);
    ASSERT_EQ(data.PrepareRun(), 0);
    data.m_year = 2020;
    data.m_month = 1;
    data.m_day = 5;  // not the study's first day
    ThermalLoopState& unit = data.m_loopState.m_thermal[0];
    // The day-start values are set apart from the 200 and 999 that PrepareRun left, so a restore
    // from the wrong place would show.
    unit.m_dayStartStatus = 0;
    unit.m_dayStartStatusHours = -7;
    data.TGenV[0].m_output = 50.0f;
    unit.m_dayStartOutput = 10.0f;
    ASSERT_EQ(data.ResetForDay(), 0);
    // Cleared after the day reset, as an outage during the first pass would do. The repeat has to
    // bring the flag back to 1.
    data.BranchV[0].m_availableThisHour = 0;
    ASSERT_EQ(data.PrepareDayRepeat(), 0);
    // Preparing the repeat is also what marks the coming pass as the final one.
    EXPECT_TRUE(data.m_finalPass);
    EXPECT_EQ(data.m_dispatchRecords.m_thermal[0].m_commitStatus, 0);
    EXPECT_EQ(data.TGenV[0].HoursInState, -7);
    EXPECT_FLOAT_EQ(data.TGenV[0].m_output, 10.0f);
    EXPECT_EQ(data.BranchV[0].m_availableThisHour, 1);

    // The day-start copy still holds 0 and -7 here, but on the first study day the repeat passes
    // over it and applies the run's start state.
    data.m_day = 1;  // the study's first day: the initial state again
    ASSERT_EQ(data.PrepareDayRepeat(), 0);
    EXPECT_EQ(data.m_dispatchRecords.m_thermal[0].m_commitStatus, 200);
    EXPECT_EQ(data.TGenV[0].HoursInState, 999);
}

TEST_F(UnitState, StageHourStepsGoOnAfterAFailedDispatchOrReserveCheck) {
    // Only a failed hourly resource update stops the dispatch stage's hour; a
    // failed dispatch or re-dispatch is named in the log and the later steps
    // still run. The hour step adds nothing to the log of a failed reserve
    // check (the check writes its own error line).
    data.TQControl.m_quickStartUC = true;
    data.m_year = 2020;
    data.m_month = 3;
    data.m_day = 4;
    data.m_hour = 5;
    const struct { const char* step; int result; const char* logged; } cases[] = {
        {"UpdateHourlyResource", 1, nullptr},
        {"RunEconomicDispatch", 0, "Warning: Economic dispatch failed at 2020/3/4 Hour 5; the hour goes on."},
        {"QuickStartReDispatch", 0, "Warning: Quick-start re-dispatch failed at 2020/3/4 Hour 5; the hour goes on."},
        {"CheckCommitmentReserve", 0, nullptr},
        {"ApplyConditionalConstraints", 0, nullptr},
        {"PrepareQuickStartUnits", 0, nullptr},
    };
    for (const auto& c : cases) {
        // The recorder is reused, so its counts are cleared to make each case count a single hour.
        steps.counts.clear();
        steps.failing = c.step;
        EXPECT_EQ(data.RunHourDispatch(), c.result) << c.step;
        // The recorder counts a call before it returns the failure, so the reserve check shows one
        // call even in the row where it is the failing step.
        EXPECT_EQ(steps.Count("CheckCommitmentReserve"), c.result == 0 ? 1 : 0) << c.step;
        // The log grows over all the cases. The search stays meaningful because the two warnings
        // have different texts.
        if (c.logged != nullptr) EXPECT_NE(Log().find(c.logged), std::string::npos) << c.step << Log();
    }
    // This looks through the log of all six cases, including the one where the reserve check
    // itself failed.
    EXPECT_EQ(Log().find("Commitment reserve check"), std::string::npos) << Log();
    steps.failing = "";
    data.TQControl.m_quickStartUC = false;
    steps.counts.clear();
    EXPECT_EQ(data.RunHourDispatch(), 0);
    EXPECT_EQ(steps.Count("PrepareQuickStartUnits"), 0);

    data.TGenV.resize(4);
    data.m_dispatchRecords.m_thermal.resize(4);
    // The commitment hour keeps the statuses 200 and 150 and sets 100 and -100 to 0. No PrepareRun
    // has sized the dispatch records in this test, so they are resized by hand above.
    const int before[] = {200, 150, 100, -100};
    for (int i = 0; i < 4; ++i) data.m_dispatchRecords.m_thermal[i].m_commitStatus = before[i];
    data.TQControl.m_monteCarlo = true;
    ASSERT_EQ(data.RunHourCommitment(), 0);
    EXPECT_EQ(steps.Count("UpdateMonteCarloOutages"), 1);
    const int after[] = {200, 150, 0, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(data.m_dispatchRecords.m_thermal[i].m_commitStatus, after[i]) << i;
}

TEST_F(UnitState, ALookAheadPassThatFailsDoesNotStopTheHour) {
    data.TQControl.m_lookAheadOn = true;
    data.TQControl.m_commitAll = false;
    data.m_year = 2020;
    data.m_month = 1;
    data.m_day = 1;
    steps.failing = "RunLookAheadHour";
    EXPECT_EQ(data.RunHoursOfDay(1, 1, 2020, 1, 1), 0);
    // The look-ahead step is tried again in each of the 24 hours; one failure does not switch it
    // off for the rest of the day.
    EXPECT_EQ(steps.Count("RunLookAheadHour"), 24);
    EXPECT_EQ(steps.Count("AccumulateHour"), 24);
    EXPECT_EQ(steps.Count("HandOff"), 24);
    EXPECT_NE(Log().find("Warning: Look-ahead commitment failed at 2020/1/1 Hour 1; the hour goes on."),
              std::string::npos)
        << Log();
    // The warning is checked for hour 1 and the timing line for hour 24, so together they span the
    // day.
    EXPECT_NE(Log().find("Hour 24 done in"), std::string::npos) << Log();
}

TEST_F(UnitState, PostLoadPreparationRegistersPlantsAndSetsTheReuseSwitch) {
    data.RegionV.resize(2);
    data.LoadAreaV.resize(3);
    data.TGenV.resize(3);
    data.TGenV[0].m_plantID = 7;
    data.TGenV[0].RegionIndex = 1;
    data.TGenV[0].LoadAreaIndex = 2;
    data.TGenV[1].m_plantID = 5;
    data.TGenV[1].RegionIndex = 0;
    data.TGenV[1].LoadAreaIndex = 0;
    data.TGenV[2].m_plantID = 7;  // a later unit of plant 7 in another region
    data.TGenV[2].RegionIndex = 0;
    data.TGenV[2].LoadAreaIndex = 1;
    // The lists checked below hold positions in this vector, not plant IDs: plant 5 is at position
    // 0 and plant 7 at position 1.
    data.ThermalPlantV.resize(3);
    data.ThermalPlantV[0].m_plantID = 5;
    data.ThermalPlantV[1].m_plantID = 7;
    data.ThermalPlantV[2].m_plantID = 9;  // no unit
    data.BranchV.resize(2);
    data.BranchV[1].Status = 0;

    ASSERT_EQ(data.PrepareLoadedData(), 0) << Log();
    const LoopState& state = data.m_loopState;
    // Region 0 lists plant 5 alone. Unit 2 of plant 7 also lies there, but the plant belongs to
    // the region and area of its first unit, which are 1 and 2.
    EXPECT_EQ(state.m_regionPlants[0].m_thermalPlants, std::vector<int>{0});
    EXPECT_EQ(state.m_regionPlants[1].m_thermalPlants, std::vector<int>{1});
    EXPECT_EQ(state.m_areaPlants[0].m_thermalPlants, std::vector<int>{0});
    // Area 1 holds nothing but the later unit of plant 7, so it gets no plant at all.
    EXPECT_EQ(state.m_areaPlants[1].m_thermalPlantCount, 0);
    EXPECT_EQ(state.m_areaPlants[2].m_thermalPlants, std::vector<int>{1});
    EXPECT_EQ(data.BranchV[0].m_availableThisHour, 1);
    EXPECT_EQ(data.BranchV[1].m_availableThisHour, 0);
    // Preparation sets the clock to the study's first day; the three parts are folded into one
    // number, 2020 * 10000 + 1 * 100 + 1.
    EXPECT_EQ(data.m_year * 10000 + data.m_month * 100 + data.m_day, 20200101);
    EXPECT_EQ(steps.Count("InitializeASSchedule"), 0);
    EXPECT_EQ(steps.Count("AllocateEmissionArrays"), 0);

    // Commit-all on, Monte Carlo off, no multi-market transaction, no branch
    // maintenance window: the only combination that reuses the model.
    const struct { bool commitAll, monteCarlo; int transactions, windows; bool reuse; } cases[] = {
        {true, false, 0, 0, true}, {false, false, 0, 0, false}, {true, true, 0, 0, false},
        {true, false, 1, 0, false}, {true, false, 0, 1, false},
    };
    // The same object is prepared again for each row. The first row turns reuse on, so the second
    // also shows that the switch is cleared and not merely left alone.
    for (const auto& c : cases) {
        data.TQControl.m_commitAll = c.commitAll;
        data.TQControl.m_monteCarlo = c.monteCarlo;
        data.m_multiMarketTransactionCount = c.transactions;
        data.m_branchMERCount = c.windows;
        ASSERT_EQ(data.PrepareLoadedData(), 0);
        EXPECT_EQ(data.m_reuseDispatchModel, c.reuse)
            << c.commitAll << c.monteCarlo << c.transactions << c.windows;
    }
}

TEST_F(UnitState, AFailedPreparationStepEndsThePreparation) {
    for (const char* step : {"CalcPSSELoadDistribution", "RegisterPlantToAreaAndRegion", "ApplyCommitAll",
                             "AllocateBidMarkupZoneArrays"}) {
        steps.failing = step;
        EXPECT_EQ(data.PrepareLoadedData(), 1) << step;
    }
    steps.failing = "";
    // The recorder throws a std::runtime_error here. The preparation catches it, returns 1 and
    // logs a line that names the stage but not the exception's own text.
    steps.throwing = "CalcPSSELoadDistribution";
    EXPECT_EQ(data.PrepareLoadedData(), 1);
    EXPECT_NE(Log().find("Error: Unknown exception in  PSSE load accumulation. "), std::string::npos) << Log();
}

}  // namespace

// Emission option 2 stores the credit costs in force on the year's first
// study day at the year start, and the days of the year keep them.
TEST(LoopRules, OptionTwoTakesItsCreditCostsAtTheYearStart) {
    struct Case {
        CalendarDate studyStart;
        std::vector<float> credit;  // SO2, NOx
    } cases[] = {
        {CalendarDate(2012, 1, 1), {5.0f, 2.0f}},
        {CalendarDate(2012, 7, 20), {8.0f, 0.0f}},
    };
    // On 1 January the SO2 cost is 5 and the NOx cost 2. On 20 July the second SO2 window applies
    // with 8, and the NOx window has been over since 31 March, which gives 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.studyStart.GetMonth());
        TQData d;
        d.TQControl.m_startDate = c.studyStart;
        d.TQControl.m_endDate = CalendarDate(2012, 12, 31);
        d.TQControl.m_modelEmission = 2;
        d.TQControl.m_emissionGroupMode = 2;
        d.m_year = 2012;
        d.m_EMTypeID = {1, 2};
        d.m_EMTypeName = {"SO2", "NOx"};
        d.m_EMTypeBasis = {0, 1};
        d.m_numEmGroup = 2;
        d.m_EMRequirementsAllYear.assign(2, std::vector<EmissionRequirement>(1));
        EmissionRequirement& so2 = d.m_EMRequirementsAllYear[0][0];
        so2.v_m_startDate = {CalendarDate(2012, 1, 1), CalendarDate(2012, 7, 15)};
        so2.v_m_endDate = {CalendarDate(2012, 7, 14), CalendarDate(2012, 12, 31)};
        so2.v_m_emCreditCost = {5.0f, 8.0f};
        EmissionRequirement& nox = d.m_EMRequirementsAllYear[1][0];
        nox.v_m_startDate = {CalendarDate(2012, 1, 1)};
        nox.v_m_endDate = {CalendarDate(2012, 3, 31)};
        nox.v_m_emCreditCost = {2.0f};
        d.TGenV.resize(1);
        UnitEmissionData unit;
        unit.m_emissionGroups = {0, 1};
        unit.m_emissionGroupShares = {1.0f, 1.0f};
        // The 9s match none of the expected costs, so a year start that left them untouched would
        // fail.
        unit.m_emissionCreditCost = {9.0f, 9.0f};
        d.m_thermalEmission.push_back(unit);
        EngineEmissionSteps steps;
        ASSERT_EQ(steps.StartYear(d), 0);
        EXPECT_EQ(d.m_thermalEmission[0].m_emissionCreditCost, c.credit);
        // Both days would give other costs if looked up afresh. For the January study 1 August
        // lies in the window at 8, yet 5 stays; for the July study 1 March lies in the windows at
        // 5 and 2, yet 8 and 0 stay.
        for (const CalendarDate day : {CalendarDate(2012, 3, 1), CalendarDate(2012, 8, 1)}) {
            ASSERT_EQ(DailyUpdater::update(day, d), 0);
            EXPECT_EQ(d.m_thermalEmission[0].m_emissionCreditCost, c.credit);
        }
    }
}
