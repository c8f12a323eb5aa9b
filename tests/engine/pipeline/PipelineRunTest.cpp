// Whole runs of the engine program with the commitment pipeline on, on a
// four-day case across a year end: the stage runs end normally, write the
// same files threaded, one stage at a time and with random delays, and a
// stage that fails ends the run with exit code 1 and its error line.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"
#include "engine/fixtures/ResultRecords.h"
#include "engine/pipeline/StageThreadSteps.h"
#include "engine/pipeline/YearEndCase.h"
#include "common/CalendarDate.h"
#include "common/results/ResultFileLayout.h"

namespace {

// A load file of `year` whose hours follow a daily shape (60 MW at night,
// up to 230 MW by day, a little different each day): two lines a day of
// twelve "%5d" hours behind the month and 18 blanks.
std::string ShapedLoadText(int year) {
    std::string text;
    for (int month = 1; month <= 12; ++month) {
        const int days = (month == 2) ? (year % 4 == 0 ? 29 : 28) : (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
        for (int day = 1; day <= days; ++day) {
            for (int half = 0; half < 2; ++half) {
                char line[96];
                int at = std::snprintf(line, sizeof line, "%02d%-18s", month, "");
                for (int k = 0; k < 12; ++k) {
                    const int hour = half * 12 + k + 1;
                    const int mw = hour >= 8 && hour <= 21 ? 150 + 10 * ((day + hour) % 9) : 60 + 5 * (hour % 4);
                    at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "%5d", mw);
                }
                text += std::string(line) + "\r\n";
            }
        }
    }
    return text;
}

// The case: the two-bus year-end case with a daily load shape, so that the
// commitment changes through the day.
void BuildYearEndCase(CaseBuilder& c, int lookAheadDays) { BuildTwoBusYearEndCase(c, lookAheadDays, ShapedLoadText); }

// Bid mark-up on: a supplier owns unit 10 and half of unit 11, a
// load-serving owner the other half; every coefficient but a is 0.
void AddBidMarkup(CaseBuilder& c) {
    c.SetParameter(1101, "1");
    c.SetParameter(731, "0.2");
    c.Exec("INSERT INTO Owner (ID, Name, Type) VALUES (1, 'GenCo', 0), (2, 'LSE', 1)");
    c.Exec("INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) VALUES (1, 10, 100), (1, 11, 50), (2, 11, 50)");
}

// Monte Carlo with two trials and a fixed seed.
void AddMonteCarlo(CaseBuilder& c) {
    c.SetParameter(21, "1");
    c.SetParameter(22, "2");
    c.SetParameter(23, "0");
    c.SetParameter(24, "7");
}

int CountLines(const std::string& text, const std::string& part) {
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

}  // namespace

TEST(PipelineRun, TwoAndSixStagesRunTheYearEndCaseToItsEnd) {
    for (int days : {0, 1}) {
        SCOPED_TRACE(days);
        CaseBuilder c;
        BuildYearEndCase(c, days);
        const CaseRun run = RunCase(TARVOLEN_PATH, c);
        ASSERT_EQ(run.exitCode, 0) << run.log;
        EXPECT_EQ(run.log.find("Error: "), std::string::npos) << run.log;
        const char* writer = days == 0 ? "DispatchData " : "DispatchData_LookAhead ";
        EXPECT_EQ(CountLines(run.log, std::string(writer) + "20"), 96) << run.log;
        EXPECT_TRUE(run.files.count("HourlySystem_2019.bin"));
        EXPECT_TRUE(run.files.count("HourlySystem_2020.bin"));
    }
}

// Threaded, one stage at a time, and threaded with seeded random delays:
// every result file, report and the status file are the same bytes, for two
// and six stages, with and without the bid mark-up model, and over two Monte
// Carlo trials.
TEST(PipelineRun, ResultsDoNotDependOnTheStagesTiming) {
    struct Variant {
        const char* name;
        int days;
        bool markup;
        bool monteCarlo;
        int parameter;  // one more parameter set to `value` (0 none)
        const char* value;
    };
    const Variant variants[] = {
        {"two stages", 0, false, false, 0, ""},
        {"six stages", 1, false, false, 0, ""},
        {"two stages, bid mark-up", 0, true, false, 0, ""},
        {"six stages, bid mark-up", 1, true, false, 0, ""},
        {"six stages, two Monte Carlo trials", 1, false, true, 0, ""},
        // The day-level steps of the later pairs and the day-end state the
        // dispatch stages take over at hour 1.
        {"six stages, hydro-thermal coordination", 1, false, false, 67, "1"},
        {"six stages, pumped-storage option 4", 1, false, false, 53, "4"},
    };
    const std::vector<std::pair<const char*, std::string>> modes[] = {
        {},
        {{"TQ_PIPELINE_SERIAL", "1"}},
        {{"TQ_PIPELINE_DELAY", "12345:300"}},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        std::vector<CaseRun> runs;
        for (const auto& environment : modes) {
            CaseBuilder c;
            BuildYearEndCase(c, v.days);
            if (v.markup) AddBidMarkup(c);
            if (v.monteCarlo) AddMonteCarlo(c);
            if (v.parameter != 0) c.SetParameter(v.parameter, v.value);
            runs.push_back(RunCase(TARVOLEN_PATH, c, environment));
            ASSERT_EQ(runs.back().exitCode, 0) << runs.back().log << runs.back().console.substr(0, 20000);
        }
        ASSERT_GE(runs[0].files.size(), 4u);
        EXPECT_TRUE(runs[0].files.count("TQStatus.txt"));
        if (v.markup) {
            // One row per zone and written hour, from the result-writing stage only.
            EXPECT_EQ(CountLines(runs[0].files["HourlyBidMarkup_2020.csv"], "\"01/0"), 48)
                << runs[0].files["HourlyBidMarkup_2020.csv"];
        }
        if (v.monteCarlo) {
            EXPECT_EQ(CountLines(runs[0].files["RandomOutage_Summary_MC.csv"], "Iter_"), 2);
            EXPECT_EQ(CountLines(runs[0].log, "DispatchData_LookAhead 2020-1-2 Hour 24"), 2);
        }
        for (std::size_t m = 1; m < runs.size(); ++m) {
            ASSERT_EQ(runs[m].files.size(), runs[0].files.size()) << m;
            for (const auto& [name, bytes] : runs[0].files) {
                EXPECT_TRUE(runs[m].files.at(name) == bytes) << name << " differs in mode " << m;
            }
        }
    }
}

// A stage that fails (a failed step, or an exception) ends the run: exit
// code 1, the stage's error line, and every other stage released from its
// waits (a stage left waiting would hang the run into the test's time-out;
// one left unjoined would end the process abnormally).
TEST(PipelineRun, AFailingStageEndsTheRunWithItsErrorAndExitCodeOne) {
    const char* names[] = {"CommitData", "DispatchData", "CommitData_2", "DispatchData_2", "CommitData_LookAhead",
                           "DispatchData_LookAhead"};
    for (int stage = 0; stage < 6; ++stage) {
        for (bool throws : {false, true}) {
            if (throws && stage != 3) continue;  // the exception path once
            SCOPED_TRACE(std::string(names[stage]) + (throws ? " throws" : " fails"));
            CaseBuilder c;
            BuildYearEndCase(c, 1);
            const CaseRun run =
                RunCase(TARVOLEN_PATH, c, {{"TQ_PIPELINE_FAIL", std::to_string(stage) + ":30" + (throws ? ":throw" : "")}});
            EXPECT_EQ(run.exitCode, 1) << run.log;
            const std::string expected = std::string(names[stage]) + " Error: " +
                                         (throws ? "Unknown exception in UC and ED." : "The UC and ED failed on ");
            EXPECT_NE(run.log.find(expected), std::string::npos) << run.log;
            EXPECT_EQ(run.log.find("Tarvolen terminated normally"), std::string::npos) << run.log;
        }
    }
}

// Parameter combinations around the pipeline: which stages run, the
// combination refused at the start, and the other two replacements of the
// hour step running the case to its end.
TEST(PipelineRun, ParameterCombinationsRunTheStagesTheyAskFor) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> parameters;
        int exitCode;
        const char* present;  // a log text the run must have ("" none)
        const char* absent;   // a log text it must not have
    };
    const Case cases[] = {
        {"1106 off: no stage runs", {{1106, "0"}}, 0, "Hour 24 done in", "DispatchData "},
        {"six stages with the loss model", {{401, "1"}}, 0, "DispatchData_LookAhead 2020-1-2 Hour 24", "Error: "},
        {"look-ahead hours with commit-all off in a pipelined run are refused",
         {{301, "6"}, {71, "0"}},
         1,
         "Parameter 1106 \"LookAhead Logic\" cannot run with parameter 301",
         "CommitData 2019"},
        {"look-ahead commitment without the pipeline", {{1106, "0"}, {301, "6"}, {71, "0"}}, 0, "Hour 24 done in", "Error: "},
        {"look-ahead hours with commit-all: the stages set up no look-ahead commitment",
         {{301, "6"}, {71, "1"}},
         0,
         "DispatchData_LookAhead 2020-1-2 Hour 24",
         "Initializing variables for look-ahead algorithms"},
        {"bid mark-up without the pipeline", {{1106, "0"}, {1101, "1"}, {731, "0.1"}}, 0, "Hour 24 done in", "Error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaseBuilder builder;
        BuildYearEndCase(builder, 1);
        for (const auto& [id, value] : c.parameters) builder.SetParameter(id, value);
        const CaseRun run = RunCase(TARVOLEN_PATH, builder);
        EXPECT_EQ(run.log.find(" is not available in this build."), std::string::npos) << run.log;
        EXPECT_EQ(run.exitCode, c.exitCode) << run.log;
        if (*c.present) {
            EXPECT_NE(run.log.find(c.present), std::string::npos) << run.log;
        }
        EXPECT_EQ(run.log.find(c.absent), std::string::npos) << run.log;
    }
}

// One stage at a time the log shows the stages' order: with one look-ahead
// day every hour of CommitData_2 runs when DispatchData has run the 48 hours
// after it, and CommitData_LookAhead likewise behind DispatchData_2, until
// the stage ahead finishes.
TEST(PipelineRun, WithOneLookAheadDayTheLaterCommitmentStagesRunFortyEightHoursBehind) {
    CaseBuilder c;
    BuildYearEndCase(c, 1);
    const CaseRun run = RunCase(TARVOLEN_PATH, c, {{"TQ_PIPELINE_SERIAL", "1"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const CalendarDate start(2019, 12, 30);
    std::map<std::string, long long> done;  // the last hour count each stage logged
    const struct {
        const char* stage;
        const char* ahead;
    } pairs[] = {{"CommitData_2", "DispatchData"}, {"CommitData_LookAhead", "DispatchData_2"}};
    int checked = 0;
    std::istringstream lines(run.log);
    for (std::string line; std::getline(lines, line);) {
        char name[40];
        int y = 0, m = 0, d = 0, h = 0;
        if (std::sscanf(line.c_str(), "%39s %d-%d-%d Hour %d done in", name, &y, &m, &d, &h) != 5) continue;
        const long long hour = StudyHourCount(start, y, m, d, h);
        done[name] = hour;
        for (const auto& p : pairs) {
            if (p.stage != std::string(name) || hour + 48 >= 96) continue;
            EXPECT_EQ(done[p.ahead], hour + 48) << line;
            ++checked;
        }
    }
    EXPECT_GT(checked, 60);
}

// With commit-all on, the dispatch stage still ranks its thermal units after
// every hourly update: the hourly generator file carries each unit's
// commitment-order cost ("Full Load Average Cost") in every hour.
TEST(PipelineRun, WithCommitAllTheDispatchStageRanksItsUnitsEveryHour) {
    using namespace tq::results;
    CaseBuilder c;
    BuildYearEndCase(c, 0);
    c.SetParameter(71, "1");
    const OutputSelection selection = SelectionOfCase(c);
    const CaseRun run = RunCase(TARVOLEN_PATH, c);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_TRUE(selection.generator[11]);
    const int perUnit = GeneratorValuesPerUnit(selection.generator, kGeneratorFlags, 0, 0);
    const int costAt = SelectionOffset(selection.generator, 11);
    int checked = 0;
    for (int year : {2019, 2020}) {
        ResultDirectory dir;
        const auto records = HourRecords(c.Folder() + "HourlyGenerator_" + std::to_string(year) + ".bin",
                                          ResultFile::HourlyGenerator, DirectoryKind::Generator, selection, dir);
        ASSERT_EQ(dir.generators.size(), 2u);
        for (const auto& record : records) {
            for (std::size_t k = 0; k < dir.generators.size(); ++k) {
                const std::size_t at = kLeadingSystemPriceValues + k * std::size_t(perUnit) + std::size_t(costAt);
                ASSERT_LT(at, record.size());
                EXPECT_GT(record[at], 0.0f) << dir.generators[k].name << " in " << year;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 2 * 96);
}
