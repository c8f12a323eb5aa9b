// The Monte Carlo draws of a trial: the unit sampler's outage time against
// its target, the long-first-duration redraw, histories carried into the
// next trial, interface draws of duration 0, the maintenance shift, the load
// pattern, the trial log, repeatability by seed, and whole engine runs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/RandomGenerator.h"
#include "engine/core/MonteCarloDraws.h"
#include "engine/core/TQData.h"
#include "engine/core/TempFolder.h"
#include "engine/elements/LoadPattern.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

namespace {

// The two-state model of a unit with forced outage rate f and mean outage
// duration d hours (as the thermal reader builds it).
struct TwoState {
    std::vector<float> meanTime;
    std::vector<std::vector<float>> probability{{0.0f, 1.0f}, {1.0f, 0.0f}};
    TwoState(float f, float d) {
        const float up = static_cast<float>(1.0 / (f / ((1.0 - f) * d)));
        meanTime = {up, d};
    }
    StateModel Model() const { return {meanTime, probability, 2}; }
};

TEST(UnitSampler, OutageTimeMeetsItsTargetWithinFivePercentUnlessElevenPassesWereUsed) {
    const TwoState unit(0.1f, 50.0f);
    for (std::uint32_t seed : {1u, 7u, 100u, 2024u, 31337u}) {
        RandomGenerator generator(seed);
        StateHistory history;
        const OutageAdjustment result = SampleOutageHistory(generator, unit.Model(), 8760, 0, history);
        EXPECT_EQ(result.m_target, 876);
        if (result.m_passes < 11) {
            EXPECT_LE(std::fabs(static_cast<double>(result.m_final - 876)) / 876.0, 0.05) << seed;
        }
        int outages = 0;
        EXPECT_EQ(OutageHours(history, 8760, outages), result.m_final);
        EXPECT_EQ(outages, result.m_outages);
        ASSERT_FALSE(history.empty());
        EXPECT_GT(history.back().m_hour, 8760);
        for (std::size_t k = 1; k < history.size(); ++k) EXPECT_GT(history[k].m_hour, history[k - 1].m_hour) << seed;
    }
}

TEST(UnitSampler, ScaledChangeHourRoundsTheFloatSpanWithAHalfHourConstantInDouble) {
    // The factor v / w is a float and so is span x factor; 0.49 is added in
    // double, so a scaled span of 52.5099983 stays at 52 (a float sum would
    // round up to 53).
    struct Case {
        int previous, hour, v, w, expected;
    };
    const Case cases[] = {
        {0, 59, 801, 900, 52},     // 59 x 0.89 = 52.5099983f
        {100, 259, 801, 900, 241}, // 159 x 0.89 = 141.509995f
        {10, 369, 801, 900, 330},  // 359 x 0.89 = 319.51001f: up in either precision
        {20, 21, 1, 10, 21},       // 0.1 rounds to 0: at least one hour later
        {20, 30, 3, 2, 35},        // 10 x 1.5 = 15 exactly
    };
    for (const Case& c : cases) {
        const float factor = static_cast<float>(c.v) / static_cast<float>(c.w);
        EXPECT_EQ(ScaledChangeHour(c.previous, c.hour, factor), c.expected) << c.previous << "->" << c.hour;
    }
}

TEST(UnitSampler, OnlyStudiesOfAMonthOrMoreRedrawALongFirstDuration) {
    // A unit that is rarely out: the first duration almost always reaches
    // the hours it should run.
    const TwoState unit(0.001f, 10.0f);
    for (int hours : {500, 719, 720, 2000}) {
        RandomGenerator generator(5);
        RandomGenerator copy(5);
        StateHistory history;
        SampleOutageHistory(generator, unit.Model(), hours, 0, history);
        // One duration and one state draw per change; a redraw takes more.
        for (std::size_t k = 0; k < 2 * history.size(); ++k) copy.Next();
        if (hours < 720) {
            ASSERT_EQ(history.size(), 1u) << hours;
            EXPECT_EQ(copy.Next(), generator.Next()) << hours;
        } else {
            EXPECT_LT(history.front().m_hour, hours) << hours;
        }
    }
}

TEST(UnitSampler, AHistoryEndingPastTheStudyStartsTheNextTrialInThatState) {
    const TwoState unit(0.1f, 50.0f);
    StateHistory history{{1, 100}, {0, 150}, {1, 8790}};
    int hour = 0;
    StateHistory carried = history;
    EXPECT_EQ(StartStateHistory(carried, 8760, hour), 1);
    EXPECT_EQ(hour, 30);
    EXPECT_EQ(carried, (StateHistory{{1, 30}}));

    RandomGenerator generator(3);
    SampleOutageHistory(generator, unit.Model(), 8760, 0, history);
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history[0], (StateChange{1, 30}));
    EXPECT_EQ(history[1].m_state, 0);  // the outage ends first

    StateHistory inside{{1, 100}, {0, 8760}};
    EXPECT_EQ(StartStateHistory(inside, 8760, hour), 0);
    EXPECT_EQ(hour, 1);
    EXPECT_TRUE(inside.empty());
}

TEST(UnitSampler, NoRedrawLoopWhenAtMostOneHourIsLeftOutsideMaintenance) {
    const TwoState unit(0.1f, 50.0f);
    RandomGenerator generator(9);
    StateHistory history;
    const OutageAdjustment result = SampleOutageHistory(generator, unit.Model(), 8760, 8759, history);
    EXPECT_EQ(result.m_target, 0);
    EXPECT_FALSE(history.empty());
}

TEST(NextState, CumulativeProbabilityWithItsSlackAndAStateBeyondTheModelWhenNoneQualifies) {
    const std::vector<float> meanTime{10.0f, 10.0f, 10.0f};
    const std::vector<std::vector<float>> probability{{0.0f, 0.3f, 0.5f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    const StateModel model{meanTime, probability, 3};
    float before = -1.0f;
    EXPECT_EQ(ChooseNextState(model, 0, 0.0f, &before), 0);
    EXPECT_EQ(before, 0.0f);
    EXPECT_EQ(ChooseNextState(model, 0, 0.3f, &before), 1);
    EXPECT_EQ(ChooseNextState(model, 0, 0.31f, &before), 2);
    EXPECT_FLOAT_EQ(before, 0.3f);
    EXPECT_EQ(ChooseNextState(model, 0, 0.9f), 3);  // the row sums to 0.8

    std::string log;
    AppendHistoryLines(log, 4, "Generator", "G1", {{1, 5}, {3, 9}}, 3);
    EXPECT_EQ(log, "4,Generator,G1,1,5\n4,Generator,G1,3,9\nData error!!!!!!!!!!!!!!!!!!!!!!!\n");
}

TEST(InterfaceSampler, ADrawOfDurationZeroReplacesTheLastChange) {
    // State 0 is left at once (duration 0), state 1 lasts about 100 hours.
    const std::vector<float> meanTime{0.001f, 100.0f};
    const std::vector<std::vector<float>> probability{{0.0f, 1.0f}, {1.0f, 0.0f}};
    RandomGenerator generator(100);
    StateHistory history;
    std::string log;
    SampleLimitStateHistory(generator, {meanTime, probability, 2}, 7, 2000, history, log);
    ASSERT_GE(history.size(), 3u);
    EXPECT_EQ(history.front(), (StateChange{1, 1}));
    // Every change but the one that ends the history past the study enters
    // state 1: each return to state 0 was replaced at once.
    for (std::size_t k = 0; k < history.size(); ++k) {
        if (k + 1 < history.size()) {
            EXPECT_EQ(history[k].m_state, 1) << k;
        }
        if (k > 0) {
            EXPECT_GT(history[k].m_hour, history[k - 1].m_hour) << k;
        }
    }
    EXPECT_GT(history.back().m_hour, 2000);
    EXPECT_EQ(log.rfind("i = 7iHR = 1 RN1 = ", 0), 0u) << log;
    EXPECT_NE(log.find("Duration = 0 CurState = 1 PrevProb = 0"), std::string::npos) << log;
}

TEST(Maintenance, AWindowInsideTheStudyMovesEveryLaterChangePastIt) {
    const double start = CalendarDate(2020, 1, 1).ToOleDateTime().Value();
    const double end = CalendarDate(2020, 12, 31).ToOleDateTime().Value();
    const int hours = 366 * 24;
    // Days C = 10 to C' = 12 after the start: changes from hour 241 on move
    // by 3 days.
    StateHistory history{{1, 100}, {0, 240}, {1, 241}, {0, 300}, {1, 8700}, {0, 8790}};
    ShiftForMaintenance(history, {{start + 10, start + 12}}, start, end, hours);
    EXPECT_EQ(history, (StateHistory{{1, 100}, {0, 240}, {1, 313}, {0, 372}, {1, 8772}, {0, 8862}}));

    // A window from before the study into it starts the shift at hour 1 and
    // lasts to its end; the changes past the first beyond the study go.
    StateHistory early{{1, 10}, {0, 60}, {1, 8780}, {0, 8790}};
    ShiftForMaintenance(early, {{start - 5, start + 1}}, start, end, hours);
    EXPECT_EQ(early, (StateHistory{{1, 58}, {0, 108}, {1, 8828}}));

    // A window wholly before or after the study moves nothing.
    StateHistory outside{{1, 10}, {0, 60}};
    ShiftForMaintenance(outside, {{start - 20, start - 10}, {end + 2, end + 5}}, start, end, hours);
    EXPECT_EQ(outside, (StateHistory{{1, 10}, {0, 60}}));
}

TEST(LoadPattern, TheDrawSelectsByCumulativeProbability) {
    const std::vector<LoadPatternProbability> patterns{{"Low", 0.2f}, {"Mid", 0.3f}, {"High", 0.5f}};
    EXPECT_EQ(ChooseLoadPattern(patterns, 0.45f), 1);
    EXPECT_EQ(ChooseLoadPattern(patterns, 0.1f), 0);
    EXPECT_EQ(ChooseLoadPattern(patterns, 1.0f), 2);
    EXPECT_EQ(ChooseLoadPattern({{"Only", 0.5f}}, 0.9f), -1);
}

// A data object with two two-state units (one with a maintenance window), an
// interface with three limit states and three load patterns, over 2020.
void FillTrialCase(TQData& data, const std::string& folder) {
    ::TQControl& control = data.TQControl;
    control.m_caseFolder = folder;
    control.m_startDate = CalendarDate(2020, 1, 1);
    control.m_endDate = CalendarDate(2020, 12, 31);
    control.m_numStudyHours = 366 * 24;
    control.m_monteCarlo = true;
    control.m_mcVariables[0] = true;
    control.m_interfaceLimitTransitionRate = true;
    control.m_loadUncertaintyModel = 1;
    const TwoState twoState(0.1f, 40.0f);
    data.TGenV.resize(2);
    for (int i = 0; i < 2; ++i) {
        ThermalUnit& unit = data.TGenV[static_cast<std::size_t>(i)];
        unit.GeneratorName = "G" + std::to_string(i + 1);
        unit.OutageStateCapacity = {1.0f, 0.0f};
        unit.m_stateHoldTime = twoState.meanTime;
        unit.m_transitionProbability = twoState.probability;
    }
    MaintenanceWindow window;
    window.m_maintStart = CalendarDate(2020, 3, 1).ToOleDateTime();
    window.m_maintEnd = CalendarDate(2020, 3, 14).ToOleDateTime();
    data.TGenV[1].m_maintWindows.push_back(window);
    data.TGenV[1].m_hasMaintenance = true;
    data.TGenV[1].m_maintHours = 14 * 24;
    data.InterfaceV.resize(1);
    Interface& item = data.InterfaceV[0];
    item.m_interfaceName = "IF1";
    item.m_stateLevels = {1.0f, 0.5f, 0.0f};
    item.m_meanStateDuration = {200.0f, 20.0f, 5.0f};
    item.m_transitionProbabilities = {{0.0f, 0.8f, 0.2f}, {0.9f, 0.0f, 0.1f}, {1.0f, 0.0f, 0.0f}};
    data.m_loadPatternProbabilities = {{"Low", 0.2f}, {"Mid", 0.3f}, {"High", 0.5f}};
}

std::string DrawTrials(std::uint32_t seed, int trials, TempFolder& folder, std::ostringstream& console) {
    TQData data;
    FillTrialCase(data, folder.Path());
    data.m_randomGenerator.Seed(seed);
    SetLogConsole(&console);
    std::string logs;
    for (int trial = 1; trial <= trials; ++trial) {
        EXPECT_EQ(data.DrawTrial(trial), 0);
        logs += folder.Read("LogFile_" + std::to_string(trial) + ".csv");
    }
    SetLogConsole(nullptr);
    return logs;
}

TEST(TrialDraws, TheTrialLogRecordsEveryDrawAndTheSameSeedGivesTheSameBytes) {
    TempFolder first;
    TempFolder second;
    std::ostringstream console1;
    std::ostringstream console2;
    const std::string logs = DrawTrials(100, 3, first, console1);
    EXPECT_EQ(DrawTrials(100, 3, second, console2), logs);
    EXPECT_EQ(console1.str(), console2.str());

    const std::string log1 = first.Read("LogFile_1.csv");
    EXPECT_EQ(log1.rfind("Trial, Type, Name, CurState, RN1, Duration, TotHour, RN2, NextState\n\n", 0), 0u);
    EXPECT_NE(log1.find("G1, target, 878, final, "), std::string::npos) << log1;
    EXPECT_NE(log1.find("G2, target, 844, final, "), std::string::npos) << log1;
    EXPECT_NE(log1.find("\n1,Generator with adj,G2,"), std::string::npos);
    EXPECT_NE(log1.find("Adjusted by Maintenance:\n1,Generator,G2,"), std::string::npos);
    EXPECT_NE(log1.find("\n1,Interface,IF1,"), std::string::npos);
    EXPECT_NE(log1.find("i = 0iHR = "), std::string::npos);
    EXPECT_EQ(log1.find("Data error"), std::string::npos);
    EXPECT_NE(first.Read("LogFile_3.csv").find("\n3,Interface,IF1,"), std::string::npos);
    for (int trial = 1; trial <= 3; ++trial) {
        EXPECT_NE(console1.str().find("T" + std::to_string(trial) + " Load Pattern: "), std::string::npos);
    }

    TempFolder other;
    std::ostringstream console3;
    EXPECT_NE(DrawTrials(101, 3, other, console3), logs);
}

TEST(TrialDraws, AStageCopyTakesTheHistoriesAndTheGeneratorState) {
    TempFolder folder;
    TQData data;
    FillTrialCase(data, folder.Path());
    data.m_randomGenerator.Seed(100);
    std::ostringstream console;
    SetLogConsole(&console);
    ASSERT_EQ(data.DrawTrial(1), 0);
    SetLogConsole(nullptr);
    TQData stage;
    stage = data;
    EXPECT_EQ(stage.TGenV[0].OutageHistory, data.TGenV[0].OutageHistory);
    EXPECT_EQ(stage.InterfaceV[0].StateSchedule, data.InterfaceV[0].StateSchedule);
    EXPECT_EQ(stage.m_trialLoadPattern, data.m_trialLoadPattern);
    EXPECT_EQ(stage.m_randomGenerator.Next(), data.m_randomGenerator.Next());
}

TEST(TrialDraws, AnUnwritableTrialLogFailsTheTrial) {
    TQData data;
    FillTrialCase(data, "/nonexistent-folder-of-the-test/");
    std::ostringstream console;
    SetLogConsole(&console);
    EXPECT_EQ(data.DrawTrial(1), 1);
    SetLogConsole(nullptr);
    EXPECT_NE(console.str().find("LogFile_1.csv"), std::string::npos);
}

// ---- Whole runs of the engine program ----

struct EngineRun {
    int exitCode = -1;
    std::string log;
    std::string console;
};

EngineRun RunEngine(CaseBuilder& c) {
    c.Close();
    const ProgramOutcome outcome = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    return {outcome.exitCode, c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "",
            outcome.console};
}

std::string PlaceholderStop(const EngineRun& run) {
    const std::size_t at = run.log.find(" is not available in this build.");
    if (run.exitCode == 0 || at == std::string::npos) return "";
    const std::size_t start = run.log.rfind('\n', at);
    return run.log.substr(start == std::string::npos ? 0 : start + 1, at - start + 31);
}

// The smallest complete case over two days of 2020.
void BuildTwoDayCase(CaseBuilder& c) {
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/2/2020");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    for (int key : {10, 11}) {
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    }
}

void BuildMonteCarloCase(CaseBuilder& c) {
    BuildTwoDayCase(c);
    c.Exec("UPDATE Generator SET FOR = 0.1, OutageDuration = 10 WHERE GeneratorKey IN (10, 11)");
    c.SetParameter(21, "1");
    c.SetParameter(22, "3");
    c.SetParameter(23, "0");
    c.SetParameter(24, "100");
    c.SetParameter(25, "10000");
}

std::map<std::string, std::string> CaseFiles(const CaseBuilder& c) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(c.Folder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Hourly", 0) == 0 || name.rfind("Summary", 0) == 0 || name.rfind("LogFile_", 0) == 0 ||
            name.find("MonteCarlo") != std::string::npos) {
            files[name] = c.Files().Read(name);
        }
    }
    return files;
}

TEST(MonteCarloRun, ThreeTrialsOfTwoDaysLogEveryTrialAndRepeatByteForByte) {
    CaseBuilder first;
    BuildMonteCarloCase(first);
    const EngineRun run = RunEngine(first);
    EXPECT_NE(run.log.find("Working on iteration: 1"), std::string::npos) << run.log;
    // The draws come before anything else of a trial: the first trial's log
    // is there however far the run gets.
    ASSERT_TRUE(first.Files().Exists("LogFile_1.csv")) << run.log;
    const std::string log1 = first.Files().Read("LogFile_1.csv");
    EXPECT_NE(log1.find("G10, target, "), std::string::npos) << log1;
    EXPECT_NE(log1.find("G11, target, "), std::string::npos) << log1;
    const std::string stop = PlaceholderStop(run);
    if (!stop.empty()) GTEST_SKIP() << "Tarvolen stops at a subsystem not in this build: " << stop;

    ASSERT_EQ(run.exitCode, 0) << run.log;
    for (int trial = 1; trial <= 3; ++trial) {
        EXPECT_NE(run.log.find("Working on iteration: " + std::to_string(trial)), std::string::npos) << run.log;
        EXPECT_TRUE(first.Files().Exists("LogFile_" + std::to_string(trial) + ".csv")) << trial;
    }
    EXPECT_EQ(run.log.find("Working on iteration: 4"), std::string::npos);
    CaseBuilder second;
    BuildMonteCarloCase(second);
    const EngineRun again = RunEngine(second);
    ASSERT_EQ(again.exitCode, 0) << again.log;
    EXPECT_EQ(CaseFiles(second), CaseFiles(first));
}

// SO2 monitored at 0.5 lb/MMBtu of gas, one system group with allowance 0
// enforced, tolerance 0.5, credit cost 10, at most 5 iterations.
void BuildEmissionCase(CaseBuilder& c, bool marginal) {
    BuildTwoDayCase(c);
    c.Exec("UPDATE EmissionType SET Monitor = 0");
    c.Exec("UPDATE EmissionType SET Name = 'SO2', Type = 0, Monitor = -1 WHERE ID = 1");
    c.Exec("INSERT INTO EmissionFuel (FuelID, EmissionID, EmissionRate, Year) VALUES (2, 1, 0.5, 2015)");
    c.Exec("INSERT INTO EmissionAllowance (EmGroupID, EmGroupType, EmType, Enforced, [Allowance(Ton)], StartDate, "
           "EndDate, [Tolerance(%)], CreditCost) VALUES (0, 2, 1, -1, 0, '2020-01-01 00:00:00', "
           "'2020-12-31 00:00:00', 0.5, 10)");
    c.SetParameter(701, "2");
    c.SetParameter(702, "2");
    c.SetParameter(703, "5");
    c.SetParameter(704, marginal ? "1" : "0");
}

TEST(EmissionRun, TwoDaysWithAnAllowanceOfZeroConvergeInTheSecondPass) {
    CaseBuilder c;
    BuildEmissionCase(c, false);
    const EngineRun run = RunEngine(c);
    EXPECT_NE(run.log.find("---------Year: 2020, Emission Iteration: 1--------- "), std::string::npos) << run.log;
    const std::string stop = PlaceholderStop(run);
    if (!stop.empty()) GTEST_SKIP() << "Tarvolen stops at a subsystem not in this build: " << stop;
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.console.find("Emission iteration completes for Year 2020. Total iteration number is: 2 "),
              std::string::npos)
        << run.console;
    ASSERT_TRUE(c.Files().Exists("YearlyEM_Year2020_Iter1.csv"));
    ASSERT_TRUE(c.Files().Exists("YearlyEM_Year2020_Iter2.csv"));
    EXPECT_FALSE(c.Files().Exists("YearlyEM_Year2020_Iter3.csv"));
    // Pass 1 is short by all its emission (its report shows the adder it ran
    // with, 0); the update after it caps the adder at the credit cost, and
    // pass 2 ran with 10 $/lb and counts as converged.
    const std::string pass1 = c.Files().Read("YearlyEM_Year2020_Iter1.csv");
    const std::string pass2 = c.Files().Read("YearlyEM_Year2020_Iter2.csv");
    EXPECT_NE(pass1.find("\n0,System,SO2,"), std::string::npos) << pass1;
    EXPECT_NE(pass1.find(",10.000000,"), std::string::npos) << pass1;
    EXPECT_NE(pass1.find(",0.000000,0\n"), std::string::npos) << pass1;
    EXPECT_NE(pass2.find(",10.000000,1\n"), std::string::npos) << pass2;

    CaseBuilder withRates;
    BuildEmissionCase(withRates, true);
    const EngineRun merRun = RunEngine(withRates);
    ASSERT_EQ(merRun.exitCode, 0) << merRun.log;
    EXPECT_NE(merRun.log.find("---------Year: 2020, Calculating Marginal Emission Rate----- "), std::string::npos);
    ASSERT_TRUE(withRates.Files().Exists("MER_Year2020.csv"));
    EXPECT_EQ(withRates.Files().Read("MER_Year2020.csv").rfind("Group#, Name,MER_SO2(Lb/MWh)\n0,System,", 0), 0u);
    std::map<std::string, std::string> plain = CaseFiles(c);
    std::map<std::string, std::string> rated = CaseFiles(withRates);
    EXPECT_EQ(rated, plain);
}

TEST(EmissionRun, ACreditCostOfZeroRepeatsTheFirstPassUnchanged) {
    // Pass 1 caps the adder at 0 and pass 2 counts as converged; its result
    // files are those of a single pass.
    CaseBuilder twice;
    BuildEmissionCase(twice, false);
    twice.Exec("UPDATE EmissionAllowance SET CreditCost = 0");
    const EngineRun run = RunEngine(twice);
    const std::string stop = PlaceholderStop(run);
    if (!stop.empty()) GTEST_SKIP() << "Tarvolen stops at a subsystem not in this build: " << stop;
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.console.find("Emission iteration completes for Year 2020. Total iteration number is: 2 "),
              std::string::npos)
        << run.console;
    CaseBuilder once;
    BuildEmissionCase(once, false);
    once.Exec("UPDATE EmissionAllowance SET CreditCost = 0");
    once.SetParameter(703, "1");
    const EngineRun single = RunEngine(once);
    ASSERT_EQ(single.exitCode, 0) << single.log;
    EXPECT_NE(single.console.find("Total iteration number is: 1 "), std::string::npos) << single.console;
    EXPECT_EQ(CaseFiles(twice), CaseFiles(once));
}

TEST(EmissionRun, DailyCreditCostsPriceTheHoursWithoutPasses) {
    // Option 3: the day's credit cost enters the dispatch and each hour's
    // emission cost; one ordinary pass, no iteration reports.
    CaseBuilder c;
    BuildEmissionCase(c, false);
    c.SetParameter(701, "3");
    const EngineRun run = RunEngine(c);
    const std::string stop = PlaceholderStop(run);
    if (!stop.empty()) GTEST_SKIP() << "Tarvolen stops at a subsystem not in this build: " << stop;
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Emission Iteration"), std::string::npos);
    EXPECT_FALSE(c.Files().Exists("YearlyEM_Year2020_Iter1.csv"));
}

}  // namespace
