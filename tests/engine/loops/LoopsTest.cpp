// The trial, period, day and hour loops on recording stand-ins: what runs how
// often and in which order, the day repeats, the first hour of a year solved
// again with the loss model, the trial lines of a Monte Carlo run, the stage
// copies of the pipeline, failures that end the run, and the post-load
// preparation.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "common/Log.h"
#include "engine/core/EngineServices.h"
#include "engine/core/RunFiles.h"
#include "engine/core/TQData.h"
#include "engine/core/TempFolder.h"
#include "engine/loops/RecordingSteps.h"
#include "TestFiles.h"

namespace {

// Takes the place of the stage threads: it notes that the stages were started, and for how many
// days, without solving anything. The pipeline test can then inspect the stage copies just as
// RunTrials prepared them.
class RecordingPipeline final : public PipelineService {
public:
    int runs = 0;
    // Starts at -1 because 0 is a valid number of look-ahead days and could not be told from a
    // pipeline that was not run.
    int lookAheadDays = -1;
    int CreateStageThreads(EngineInstances&) override { return 0; }
    int AllocateMultiPeriodArrays(TQData&) override { return 0; }
    int RunStages(EngineInstances&, int days) override {
        ++runs;
        lookAheadDays = days;
        return 0;
    }
};

// A run on the stand-ins: the seven data objects, the log in a temporary
// folder and the console kept in memory.
class LoopRun {
public:
    LoopRun(CalendarDate start, CalendarDate end) : instances(std::make_unique<TQData>()) {
        TQData& data = Data();
        data.TQControl.m_startDate = start;
        data.TQControl.m_endDate = end;
        // The study hours are derived from the two dates, so this has to follow them.
        data.TQControl.ComputeStudyHours();
        data.TQControl.m_caseFolder = folder.Path();
        data.m_loopSteps = &steps;
        data.m_runFiles = &files;
        OpenLogFile(folder.File("Tarvolen_Log.txt"));
        SetLogConsole(&console);
    }
    // The log and its console pointer are shared by the whole process. They are released here,
    // before the members they refer to are destroyed.
    ~LoopRun() {
        SetLogConsole(nullptr);
        CloseLogFile();
    }

    TQData& Data() { return instances.Main(); }
    int Run() { return Data().RunTrials(instances, pipeline); }
    std::string Log() const {
        FlushLog();
        return ReadWholeFile(folder.File("Tarvolen_Log.txt"));
    }
    static int CountLines(const std::string& text, const std::string& start) {
        int count = 0;
        std::istringstream lines(text);
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test. The prefix "Hour " covers both "Hour  1" and "Hour 12".
        for (std::string line; std::getline(lines, line);) count += line.rfind(start, 0) == 0 ? 1 : 0;
        return count;
    }

    // instances is declared after steps and files because the data in it points to both; reverse
    // destruction then removes the data first.
    TempFolder folder;
    RecordingSteps steps;
    RecordingPipeline pipeline;
    RunFiles files;
    EngineInstances instances;
    std::ostringstream console;
};

TEST(PeriodLoop, WalksMarchToFebruaryOfTheNextYearDayByDay) {
    LoopRun run({2020, 3, 15}, {2021, 2, 10});
    ASSERT_EQ(run.Run(), 0) << run.Log();

    // Each year is noted ahead of its first month, and the partial months at both ends appear like
    // full ones.
    const std::vector<std::string> expected = {"Y2020",  "M2020-3",  "M2020-4",  "M2020-5", "M2020-6", "M2020-7",
                                               "M2020-8", "M2020-9", "M2020-10", "M2020-11", "M2020-12", "Y2021",
                                               "M2021-1", "M2021-2"};
    EXPECT_EQ(run.steps.periods, expected);
    // 17 days of March, 275 from April to December, 31 of January and 10 of February make 333
    // days, or 7992 hours.
    EXPECT_EQ(run.steps.Count("UpdateDailyData"), 333);
    EXPECT_EQ(run.steps.Count("UCEDForEnergyAndAS"), 7992);
    EXPECT_EQ(run.steps.Count("WriteHourlyOutput"), 7992);
    EXPECT_EQ(run.steps.Count("HandOff"), 7992);
    EXPECT_EQ(LoopRun::CountLines(run.Log(), "Hour "), 7992);
    // Two years of files, each opened, headed, summed up and closed once.
    EXPECT_EQ(run.steps.Count("OpenOutputFiles"), 2);
    EXPECT_EQ(run.steps.Count("WriteOutputHeaders"), 2);
    EXPECT_EQ(run.steps.Count("WriteYearlySummaries"), 2);
    EXPECT_EQ(run.steps.Count("CloseOutputFiles"), 2);
    EXPECT_EQ(run.steps.Count("CheckMonthlyVariables"), 1);
    EXPECT_EQ(run.steps.Count("SampleTrial"), 0);
    // Without look-ahead the main data object does everything itself: it is stage 1, writes the
    // results and leaves the pipeline unused.
    EXPECT_EQ(run.Data().m_stageNumber, 1);
    EXPECT_TRUE(run.Data().TQControl.m_writesResults);
    EXPECT_EQ(run.Data().TQControl.m_passType, 2);
    EXPECT_EQ(run.pipeline.runs, 0);
}

TEST(TrialLoop, MonteCarloRunsEveryTrialWithItsLinesAndHeadersOnlyInTheFirst) {
    LoopRun run({2020, 1, 1}, {2020, 1, 2});
    // The report is opened by hand because the recorder's OpenOutputFiles opens no real file, and
    // the trial separators need one to go to.
    run.files.OpenReport(RunFiles::RandomOutageSummaryMC, run.folder.Path());
    run.Data().TQControl.m_monteCarlo = true;
    run.Data().TQControl.m_numTrials = 3;
    ASSERT_EQ(run.Run(), 0) << run.Log();
    // Closing brings the buffered report text to disk before it is read back below.
    run.files.CloseAll();

    EXPECT_EQ(run.steps.Count("CheckMonthlyVariables"), 3);
    EXPECT_EQ(run.steps.Count("SampleTrial"), 3);
    EXPECT_EQ(run.steps.Count("OpenOutputFiles"), 3);
    // The files are opened for each of the three trials but get their headers once, so the later
    // trials add to what the first began.
    EXPECT_EQ(run.steps.Count("WriteOutputHeaders"), 1);
    EXPECT_EQ(run.steps.Count("UCEDForEnergyAndAS"), 3 * 48);
    const std::string log = run.Log();
    EXPECT_NE(log.find("  \nWorking on iteration: 2\n"), std::string::npos) << log;
    EXPECT_NE(run.console.str().find("Working on iteration: 3\n"), std::string::npos);
    const std::string summary = ReadWholeFile(run.folder.File("RandomOutage_Summary_MC.csv"));
    EXPECT_NE(summary.find("\n\n\nIter_2,******,******,******,******,\n"), std::string::npos) << summary;
}

TEST(TrialLoop, WithoutMonteCarloOneTrialStillStartsWithItsResets) {
    LoopRun run({2020, 1, 1}, {2020, 1, 1});
    // The trial count must have no effect while Monte Carlo is off: one day gives 24 solves, where
    // five trials would give 120.
    run.Data().TQControl.m_numTrials = 5;
    run.Data().TGenV.resize(2);
    ASSERT_EQ(run.Run(), 0) << run.Log();
    EXPECT_EQ(run.steps.Count("CheckMonthlyVariables"), 1);
    EXPECT_EQ(run.steps.Count("UCEDForEnergyAndAS"), 24);
    EXPECT_EQ(run.Log().find("Working on iteration"), std::string::npos);
}

TEST(DayRepeat, PumpedStorageOptionFourWithoutUnitsRunsEachDayOnceAndFallsBackToOne) {
    LoopRun run({2020, 1, 1}, {2020, 1, 3});
    run.Data().m_psOption = 4;
    ASSERT_EQ(run.Run(), 0) << run.Log();
    // Three days solved once are 72 hours; a repeat of each day would make it 144.
    EXPECT_EQ(run.steps.Count("UCEDForEnergyAndAS"), 72);
    EXPECT_EQ(run.steps.Count("AdjustPSPriceDay"), 0);
    EXPECT_EQ(run.Data().m_psOption, 1);
}

namespace {

// Pumped-storage option 4 with one price-curve plant of one unit.
void OnePriceCurvePlant(TQData& data) {
    data.m_psOption = 4;
    data.m_psUnitCount = 1;
    data.PSGenV.resize(1);
    data.PSPlantV.resize(1);
    data.PSPlantV[0].ScheduleMode = 4;
    data.PSPlantV[0].NumUnits = 1;
    // The list holds positions in PSGenV. It has to agree with NumUnits, and the position must
    // exist in the vector sized above.
    data.PSPlantV[0].m_unitIndex = {0};
}

}  // namespace

TEST(DayRepeat, PumpedStorageOptionFourRepeatsEachDayAfterItsPriceAdjustment) {
    LoopRun run({2020, 1, 1}, {2020, 1, 2});
    TQData& data = run.Data();
    OnePriceCurvePlant(data);
    data.PSGenV[0].BusID = 7;
    // Maps bus ID 7 to position 0, which is where the recorder looks up the price set below.
    BuildKeyIndex({7}, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
    run.steps.lmps = {23.456f};
    ASSERT_EQ(run.Run(), 0) << run.Log();
    // Two days of 24 hours, each solved in a first and a final pass, give 96 solves. The price
    // adjustment runs once a day, between the passes.
    EXPECT_EQ(run.steps.Count("UCEDForEnergyAndAS"), 2 * 48);
    EXPECT_EQ(run.steps.Count("AdjustPSPriceDay"), 2);
    EXPECT_EQ(run.steps.Count("WriteHourlyOutput"), 48);  // final passes only
    EXPECT_EQ(run.steps.Count("AccumulateHour"), 2 * 48);
    // The plant sees the captured price, 23.456 rounded to 23.46, and not the raw one.
    EXPECT_FLOAT_EQ(data.m_loopState.m_psPlant[0].m_hourPrice[5], 23.46f);
}

TEST(DayRepeat, ThePriceLinesSeeTheFirstPassUnservedLoadOfTheirOwnDay) {
    LoopRun run({2020, 1, 1}, {2020, 1, 2});
    OnePriceCurvePlant(run.Data());
    // The key is day 1, hour 7. Hours count from 1 and array positions from 0, so the expected
    // 0.05 * 100 = 5 MW stands at index 6.
    run.steps.unserved[{1, 7}] = 0.05f;  // per unit, on the 100 MVA base
    ASSERT_EQ(run.Run(), 0) << run.Log();
    ASSERT_EQ(run.steps.unservedAtPriceLines.size(), 2u);
    std::array<float, 24> day1{};
    day1[6] = 5.0f;
    EXPECT_EQ(run.steps.unservedAtPriceLines[0], day1);
    // Day 2 has no unserved load, so a value left over from day 1 would show here.
    EXPECT_EQ(run.steps.unservedAtPriceLines[1], (std::array<float, 24>{}));
}

TEST(DayRepeat, HydroThermalCoordinationWithTwoIterationsRunsEachDayThreeTimes) {
    LoopRun run({2020, 1, 1}, {2020, 1, 2});
    run.Data().TQControl.m_hydroThermalCoordination = true;
    run.Data().TQControl.m_htcIterations = 2;
    ASSERT_EQ(run.Run(), 0) << run.Log();
    // Two iterations mean three passes a day: the first solve and one after each of the two hydro
    // re-dispatches. Output is written in the last pass alone.
    EXPECT_EQ(run.steps.Count("UCEDForEnergyAndAS"), 2 * 3 * 24);
    EXPECT_EQ(run.steps.Count("HydroReDispatchDay"), 2 * 2);
    EXPECT_EQ(run.steps.Count("WriteHourlyOutput"), 2 * 24);
    // The hourly updates see each pass's iteration; a new day starts on an
    // unchanged topology while the day's later passes keep the change.
    const std::vector<std::string> passes = {"0F-", "1FT", "2RT", "0F-", "1FT", "2RT"};
    // Each entry gives the iteration, the kind of pass and the topology mark at hour 1. The middle
    // pass still counts as a first pass, since the repeat flag is set for the last one. The fourth
    // entry shows the mark and the iteration starting afresh on day 2.
    EXPECT_EQ(run.steps.hourOnePasses, passes);
}

TEST(HourLoop, WithTheLossModelTheFirstHourOfEachYearIsSolvedAgainWhenSavingTheCommitment) {
    struct Case {
        const char* readCommitment;
        int extraSolves;
    };
    // The two study days fall in different years, so each has a first hour of its year. With "0"
    // both are solved a second time, which gives 50 solves; with "1" neither is.
    for (const Case& c : {Case{"0", 2}, Case{"1", 0}}) {
        LoopRun run({2020, 12, 31}, {2021, 1, 1});
        run.Data().TQControl.m_useLossModel = true;
        run.Data().TQControl.m_readCommitment = c.readCommitment;
        run.Data().m_useEstimatedLosses = true;
        ASSERT_EQ(run.Run(), 0) << run.Log();
        EXPECT_EQ(run.steps.Count("UCEDForEnergyAndAS"), 48 + c.extraSolves) << c.readCommitment;
        // The commitment status is set up again for each extra solve, so that the second solve
        // does not start from the result of the first.
        EXPECT_EQ(run.steps.Count("InitializeCommitStatus"), c.extraSolves) << c.readCommitment;
        EXPECT_EQ(run.steps.Count("CalcAreaBranchLosses"), 1);
        if (c.extraSolves > 0) {
            // The first solve of the hour still works with estimated losses. The estimate is
            // switched off before the same hour is solved again.
            EXPECT_TRUE(run.steps.estimatedLossesAtSolve[0]);
            EXPECT_FALSE(run.steps.estimatedLossesAtSolve[1]);
        }
    }
}

TEST(Loops, AFailingOrThrowingStepEndsTheRunWithItsLine) {
    struct Case {
        const char* step;
        bool throws;
        const char* line;  // expected in the log ("" for the step's own line)
    };
    const Case cases[] = {
        {"UpdateAnnualData", false, ""},
        {"UpdateMonthlyData", false, ""},
        {"UpdateDailyData", false, ""},
        {"UpdateHourlyData", true, "Error: Unknown exception in hourly update. "},
        {"UCEDForEnergyAndAS", true, "Error: Unknown exception in UC and ED. "},
        {"AccumulateHour", true, "Error: Unknown exception in output prosessor. "},
        {"WriteHourlyOutput", false, ""},
        {"HandOff", false, ""},
        {"OpenOutputFiles", true, "Error: Unknown exception in opening hourly output files. "},
        {"CloseOutputFiles", false, ""},
        {"CheckMonthlyVariables", true, "Error: Unknown exception in monte carlo initialization. "},
    };
    // Each case gets a new run, because counts, log and data of a failed run must not reach the
    // next one.
    for (const Case& c : cases) {
        LoopRun run({2020, 1, 1}, {2020, 1, 2});
        (c.throws ? run.steps.throwing : run.steps.failing) = c.step;
        EXPECT_EQ(run.Run(), 1) << c.step;
        if (*c.line) EXPECT_NE(run.Log().find(c.line), std::string::npos) << c.step << "\n" << run.Log();
        // Closing the files comes after the last hour, so that case does complete its hours. The
        // others must stop before the end of the first day.
        if (std::string(c.step) != "CloseOutputFiles") {
            EXPECT_EQ(LoopRun::CountLines(run.Log(), "Hour 24 done"), 0) << c.step;
        }
        // A failed run does not go on to the closing step. The one case with a count above zero is
        // the one where closing is itself the failing step, since the recorder counts before it
        // fails.
        EXPECT_EQ(run.steps.Count("CloseOutputFiles") > 0, std::string(c.step) == "CloseOutputFiles") << c.step;
    }
}

TEST(Pipeline, StageCopiesAndTheirFlagsFollowTheLookAheadDays) {
    struct Stage {
        EngineInstances::Role role;
        int passType;
        bool dispatch;
        bool writes;
        int number;
        bool enabled;
    };
    {
        LoopRun run({2020, 1, 1}, {2020, 1, 1});
        TQData& main = run.Data();
        main.TQControl.m_lookAheadLogic = true;
        main.TQControl.m_lookAheadDays = 0;
        // The bus count serves as a mark: a stage holding 3 was copied from the main object, and
        // one holding 0 was not.
        main.m_busCount = 3;
        ASSERT_EQ(run.Run(), 0);
        EXPECT_EQ(run.pipeline.runs, 1);
        EXPECT_EQ(run.pipeline.lookAheadDays, 0);
        // The main object solves no hour itself, because with look-ahead on the work is handed to
        // the pipeline.
        EXPECT_EQ(run.steps.Count("UCEDForEnergyAndAS"), 0);
        EXPECT_EQ(main.TQControl.m_passType, 2);
        EXPECT_FALSE(main.TQControl.m_writesResults);
        TQData& dispatch = run.instances.Get(EngineInstances::DispatchData);
        EXPECT_EQ(dispatch.m_busCount, 3);
        EXPECT_EQ(dispatch.TQControl.m_passType, 2);
        EXPECT_TRUE(dispatch.m_dispatchMode);
        // With zero days there are two stages, and the right to write results moves from the main
        // object to the dispatch copy.
        EXPECT_TRUE(dispatch.TQControl.m_writesResults);
        EXPECT_EQ(dispatch.m_stageNumber, 2);
        EXPECT_EQ(run.instances.Get(EngineInstances::CommitData_2).m_busCount, 0);  // not made
    }
    {
        LoopRun run({2020, 1, 1}, {2020, 1, 1});
        TQData& main = run.Data();
        main.TQControl.m_lookAheadLogic = true;
        main.TQControl.m_lookAheadDays = 1;
        main.m_busCount = 3;
        ASSERT_EQ(run.Run(), 0);
        EXPECT_EQ(run.pipeline.lookAheadDays, 1);
        EXPECT_EQ(main.TQControl.m_passType, 1);
        EXPECT_FALSE(main.TQControl.m_writesResults);
        EXPECT_EQ(main.m_stageNumber, 1);
        // One look-ahead day gives six stages, counting the main object as stage 1. Commitment and
        // dispatch alternate with rising pass types, the last stage alone writes results, and the
        // first dispatch copy is made but not enabled.
        const Stage stages[] = {
            {EngineInstances::DispatchData, 1, true, false, 2, false},
            {EngineInstances::CommitData_2, 2, false, false, 3, true},
            {EngineInstances::DispatchData_2, 2, true, false, 4, true},
            {EngineInstances::CommitData_LookAhead, 3, false, false, 5, true},
            {EngineInstances::DispatchData_LookAhead, 3, true, true, 6, true},
        };
        for (const Stage& s : stages) {
            const TQData& stage = run.instances.Get(s.role);
            const char* name = EngineInstances::Name(s.role);
            EXPECT_EQ(stage.m_busCount, 3) << name;
            EXPECT_EQ(stage.TQControl.m_passType, s.passType) << name;
            EXPECT_EQ(stage.m_dispatchMode, s.dispatch) << name;
            EXPECT_EQ(stage.TQControl.m_writesResults, s.writes) << name;
            EXPECT_EQ(stage.m_stageNumber, s.number) << name;
            EXPECT_EQ(stage.m_stageEnabled, s.enabled) << name;
            // The copies share the main object's step recorder by address, so its counts cover all
            // the stages.
            EXPECT_EQ(stage.m_loopSteps, &run.steps) << name;
        }
        // The compressed-air data object is not a stage of the pipeline and is left without a
        // copy.
        EXPECT_EQ(run.instances.Get(EngineInstances::CAESData).m_busCount, 0);
    }
}

}  // namespace
