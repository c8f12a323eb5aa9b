// The generator summary on small hourly files: the hourly rules of one
// month (weights, pumping, starts, uplift, on-peak hour 24, hydro energy,
// seasonal capacity), the means over Monte Carlo trials, the study roll-up,
// the directory match and the report texts.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "ResultFixture.h"
#include "app/core/results/ExpandedVariables.h"
#include "app/core/results/GeneratorAccess.h"
#include "app/core/results/GeneratorSummary.h"
#include "app/core/results/StudySummary.h"
#include "app/core/results/SummaryViews.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicCalendar.h"
#include "common/db/Connection.h"
#include "engine/fixtures/CaseBuilder.h"

namespace tq::app {
namespace {


// v(x) of unit u in hour l (0-based) of trial t.
using HourRule = std::function<float(int t, int u, int l, int x)>;

struct SummaryFile {
    std::filesystem::path dir;
    std::string path;
    ExpandedVariables vars = ExpandVariables(ExpandedKind::Generator, std::string(21, '1') + "00000", 0, 0);

    SummaryFile(const std::string& name, const std::vector<std::string>& units, int trials, const HourRule& v,
                const ExpandedVariables* withVars = nullptr) {
        if (withVars) vars = *withVars;
        dir = std::filesystem::temp_directory_path() / ("tq_gensummary_" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "HourlyGenerator_2020.bin").string();
        testing::ResultBytes b;
        b.Header(2020, 1, 1, 2020, 1, 2).I32(static_cast<int>(units.size()));
        for (std::size_t u = 0; u < units.size(); ++u)
            b.Field(units[u], 20).I32(static_cast<int>(u) + 5).Field("1", 2);
        for (int t = 0; t < trials; ++t)
            for (int l = 0; l < 48; ++l) {
                b.F32(1.0f);  // reference price
                for (int u = 0; u < static_cast<int>(units.size()); ++u)
                    for (int x = 1; x <= vars.values; ++x) b.F32(v(t, u, l, x));
            }
        b.Save(path);
    }
    ~SummaryFile() { std::filesystem::remove_all(dir); }
};

TimeOfUse OnPeakSevenToTwentyFour() {
    TimeOfUse tou;
    tou.SetWindows(7, 24, 7, 24, 7, 24, 8, false);  // every day a weekday
    tou.SetHolidays({});
    return tou;
}

// Unit 0 "A" thermal: no generation on day 1 but 10 MWh pumped in hour 10,
// 50 MWh an hour on day 2; committed in hour 1 and on day 2; cost 100 and
// revenue 90 an hour on day 2; capacity 100 but 0 in hour 25; one
// maintenance hour. Unit 1 "B" hydro: no generation, reused 3 and bank 1
// an hour, the same cost and revenue. LMP = hour of day + 10.
float Rule(int t, int u, int l, int x) {
    const int hourOfDay = l % 24 + 1;
    const bool day2 = l >= 24;
    switch (x) {
        case 1: return static_cast<float>(hourOfDay + 10);
        case 2: return 1.0f;
        case 3: return 0.5f;
        case 4: return u == 0 && l == 24 ? 0.0f : 100.0f;
        case 5:
            if (u == 1) return 0.0f;
            if (day2) return t == 0 ? 50.0f : 30.0f;
            return l == 9 ? -10.0f : 0.0f;
        case 6: return day2 ? 100.0f : 0.0f;
        case 7: return day2 ? 90.0f : 0.0f;
        case 9: return u == 1 ? 3.0f : (l == 4 ? 0.0f : 1.0f);
        case 10: return u == 1 ? 1.0f : 0.0f;
        case 11: return u == 0 && (l == 0 || day2) ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

std::vector<GeneratorSummaryUnit> Units() {
    std::vector<GeneratorSummaryUnit> units(2);
    units[0].info.name = "A";
    units[0].info.unitType = "Thermal";
    units[0].thermal = true;
    units[0].vom[0] = 2.0f;
    units[1].info.name = "B";
    units[1].info.unitType = "Hydro";
    return units;
}

bool Summarize(const SummaryFile& f, int first, int last, GeneratorYearResult& out, std::string& error) {
    GeneratorFile file;
    if (!file.Open(f.path, f.vars, error)) return false;
    return SummarizeGeneratorYear(file, {0, 1}, Units(), first, last, SummerSeason{}, OnPeakSevenToTwentyFour(), out,
                                  error);
}

// Two directory positions that match one selected unit each keep their own
// previous hour: the second, committed on day 1 only, does not hide the
// first one's start on day 2.
TEST(GeneratorSummary, EachDirectoryPositionKeepsItsOwnPreviousCommitment) {
    const auto rule = [](int, int position, int l, int x) -> float {
        if (x != 11) return x == 4 ? 100.0f : 0.0f;
        return (position == 0) == (l >= 24) ? 1.0f : 0.0f;
    };
    SummaryFile f("positions", {"A", "A"}, 1, rule);
    GeneratorFile file;
    std::string error;
    ASSERT_TRUE(file.Open(f.path, f.vars, error)) << error;
    GeneratorYearResult r;
    ASSERT_TRUE(SummarizeGeneratorYear(file, {0, 0}, Units(), 1, 1, SummerSeason{}, OnPeakSevenToTwentyFour(), r,
                                       error))
        << error;
    EXPECT_EQ(r.months[0][0].blocks[kGenAllHours].starts, 1);
}

TEST(GeneratorSummary, HourlyRulesOfOneMonth) {
    SummaryFile f("rules", {"A", "B"}, 1, Rule);
    GeneratorYearResult r;
    std::string error;
    ASSERT_TRUE(Summarize(f, 1, 1, r, error)) << error;
    ASSERT_EQ(r.months.size(), 2u);
    ASSERT_EQ(r.months[0].size(), 1u);  // January only
    const GeneratorSummaryBlock& a = r.months[0][0].blocks[kGenAllHours];
    EXPECT_DOUBLE_EQ(a.generation, 1200);
    EXPECT_DOUBLE_EQ(a.pumping, 10);
    EXPECT_NEAR(a.pumpingCost, 10 * 20 / 1000.0, 1e-9);  // pumped 10 MWh at LMP 20, k$
    EXPECT_NEAR(a.vom, 2.0 * (1200 - 10) / 1000.0, 1e-9);  // pumping lowers the VOM cost
    // The pumping hour weighs its price too.
    EXPECT_NEAR(a.lmpWeighted, (50.0 * 24 * 22.5 + 10 * 20) / (1210 + 1e-6), 1e-6);
    EXPECT_EQ(a.starts, 1);  // committed in hour 1 of January: no start; day 2: one
    EXPECT_EQ(a.committed, 24);
    EXPECT_EQ(a.maintenance, 1);
    EXPECT_NEAR(a.uplift, 24 * 10 / 1000.0, 1e-9);  // cost above revenue on day 2, k$
    EXPECT_DOUBLE_EQ(a.simpleLmp, 22.5);
    EXPECT_DOUBLE_EQ(a.minLmp, 11);
    EXPECT_DOUBLE_EQ(a.maxLmp, 34);
    // On-peak 7..23: hour 24 is off-peak.
    const GeneratorSummaryBlock& on = r.months[0][0].blocks[kGenOnPeak];
    const GeneratorSummaryBlock& off = r.months[0][0].blocks[kGenOffPeak];
    EXPECT_NEAR(on.simpleLmp, 25.0, 1e-5);
    EXPECT_NEAR(off.simpleLmp, 115.0 / 7, 1e-5);
    EXPECT_DOUBLE_EQ(on.generation + off.generation, 1200);

    // The hydro unit: no generation, so the weighted LMP is the simple one;
    // reused and bank energy in place of maintenance and outage; no uplift.
    const GeneratorSummaryBlock& b = r.months[1][0].blocks[kGenAllHours];
    EXPECT_DOUBLE_EQ(b.lmpWeighted, b.simpleLmp);
    EXPECT_DOUBLE_EQ(b.reused, 144);
    EXPECT_DOUBLE_EQ(b.bank, 48);
    EXPECT_EQ(b.maintenance, 0);
    EXPECT_DOUBLE_EQ(b.uplift, 0);

    // The year: capacity of 0 left out of the winter average only.
    const GeneratorSummaryBlock& y = r.year[0].blocks[kGenAllHours];
    EXPECT_EQ(r.hours, 48);
    EXPECT_EQ(y.winterCapHours, 47);
    EXPECT_NEAR(y.winterCap, 100, 1e-9);
    EXPECT_NEAR(y.capFactor, 1200 / (4700 + 1e-6), 1e-9);
    EXPECT_NEAR(y.uplift, 0.00024, 1e-12);  // M$
    EXPECT_DOUBLE_EQ(y.simpleLmp, 22.5);
}

TEST(GeneratorSummary, EmissionsAndAncillaryServicesByType) {
    // One emission type and one AS type: K = 21 + 2 + 3; values 22.. are the
    // emission amount (lb) and cost ($), then AS served amount, price and
    // revenue.
    const ExpandedVariables vars = ExpandVariables(ExpandedKind::Generator, std::string(26, '1'), 1, 1);
    ASSERT_EQ(vars.values, 26);
    SummaryFile f("types", {"A", "B"}, 1,
                  [](int t, int u, int l, int x) {
                      switch (x) {
                          case 22: return 2000.0f;
                          case 23: return 10.0f;
                          case 24: return 5.0f;
                          case 25: return 20.0f;
                          case 26: return 100.0f;
                          default: return Rule(t, u, l, x);
                      }
                  },
                  &vars);
    GeneratorYearResult r;
    std::string error;
    ASSERT_TRUE(Summarize(f, 1, 1, r, error)) << error;
    const GeneratorSummaryBlock& a = r.months[0][0].blocks[kGenAllHours];
    ASSERT_EQ(a.emissionAmount.size(), 1u);
    ASSERT_EQ(a.asServed.size(), 1u);
    EXPECT_DOUBLE_EQ(a.emissionAmount[0], 48);      // short tons
    EXPECT_DOUBLE_EQ(a.emissionCost[0], 0.48);      // k$
    EXPECT_DOUBLE_EQ(a.asServed[0], 240);
    EXPECT_DOUBLE_EQ(a.asPrice[0], 20);             // the month's average
    EXPECT_DOUBLE_EQ(a.asRevenue[0], 4800);
    EXPECT_NEAR(r.months[0][0].blocks[kGenOnPeak].asPrice[0], 20, 1e-5);  // hours + 0.000001
    // AS revenue counts in the day's revenue: day 2 covers its cost.
    EXPECT_DOUBLE_EQ(a.uplift, 0);
    // The year's AS price is the mean of its months.
    EXPECT_DOUBLE_EQ(r.year[0].blocks[kGenAllHours].asPrice[0], 20);
    GeneratorReportContext c;
    c.vars = &vars;
    c.emissionNames = {"CO2"};
    c.startYear = c.endYear = 2020;
    c.startMonth = c.endMonth = 1;
    c.startDay = 1;
    c.endDay = 2;
    const std::string yearly = GeneratorSummaryReport(c, 2020, r.year, Units(), false);
    EXPECT_NE(yearly.find("CO2 Amt (Short Ton),CO2 Cost (k$), Served Amount (MW), Price ($/MWh), Revenue ($), Hours On "
                          "Margin, Number of Starts, Uplift Cost (M$), Total Revenue (M$)\r\n"),
              std::string::npos);
    // Total revenue: AS revenue in M$ plus the revenue.
    const std::size_t row = yearly.find("\r\nA,");
    ASSERT_NE(row, std::string::npos);
    const std::string line = yearly.substr(row + 2, yearly.find("\r\n", row + 2) - row - 2);
    EXPECT_TRUE(line.ends_with(",0.00696")) << line;
    // The study's emission costs in M$, as its header says.
    std::vector<GeneratorYearSummary> study;
    AddGeneratorYearToStudy(r.year, study);
    CloseGeneratorStudy(study, 1, r.hours);
    const std::string studyText = GeneratorSummaryReport(c, 2020, study, Units(), true);
    EXPECT_NE(studyText.find("CO2 Cost (M$),"), std::string::npos);
    EXPECT_NE(studyText.find(",48,0.00048,"), std::string::npos);
}

// The sample standard deviation of the values.
double SampleStd(const std::vector<double>& v) {
    double sum = 0, squares = 0;
    for (double x : v) sum += x, squares += x * x;
    const double n = static_cast<double>(v.size()), mean = sum / n;
    return std::sqrt((squares - n * mean * mean) / (n - 1));
}

// The extremes and the spread of the LMP are of all hours only: on- and
// off-peak rows leave them empty. A cost the run did not record is "NA"
// and adds nothing, even with revenue and net revenue recorded. Figures are
// written as they are, however small.
TEST(GeneratorSummary, PeakRowsLeaveTheLmpSpreadEmptyAndAnUnrecordedCostIsNA) {
    // Flag 6 (the cost) off: the file's positions skip it.
    const ExpandedVariables vars =
        ExpandVariables(ExpandedKind::Generator, "11111011111111111111100000", 0, 0);
    ASSERT_EQ(vars.Position(6), -1);
    const auto consistent = [](int t, int u, int l, int x) {
        return x == 8 ? Rule(t, u, l, 7) - Rule(t, u, l, 6) : Rule(t, u, l, x);
    };
    SummaryFile f("peaks", {"A", "B"}, 1,
                  [&](int t, int u, int l, int position) {
                      for (int x = 1; x <= vars.Count(); ++x)
                          if (vars.Position(x) == position) return consistent(t, u, l, x);
                      return 0.0f;
                  },
                  &vars);
    GeneratorYearResult r;
    std::string error;
    ASSERT_TRUE(Summarize(f, 1, 1, r, error)) << error;
    // LMP = hour of day + 10: 11..34 on both days.
    std::vector<double> values;
    for (int day = 0; day < 2; ++day)
        for (int hour = 1; hour <= 24; ++hour) values.push_back(hour + 10);
    const GeneratorSummaryBlock& all = r.months[0][0].blocks[kGenAllHours];
    EXPECT_DOUBLE_EQ(all.minLmp, 11);
    EXPECT_DOUBLE_EQ(all.maxLmp, 34);
    EXPECT_NEAR(all.stdLmp, SampleStd(values), 1e-9);
    EXPECT_DOUBLE_EQ(all.cost, 0);  // not recorded: nothing to add

    GeneratorReportContext c;
    c.vars = &vars;
    c.startYear = c.endYear = 2020;
    c.startMonth = c.endMonth = 1;
    c.startDay = 1;
    c.endDay = 2;
    const std::string text = GeneratorSummaryReport(c, 2020, r.year, Units(), true);
    const auto rowOf = [&text](const std::string& section, const std::string& unit) {
        const std::size_t at = text.find(section);
        const std::size_t row = text.find("\r\n" + unit + ",", at);
        return text.substr(row + 2, text.find("\r\n", row + 2) - row - 2);
    };
    const auto fields = [](const std::string& line) {
        std::vector<std::string> f;
        std::stringstream in(line);
        for (std::string x; std::getline(in, x, ',');) f.push_back(x);
        return f;
    };
    // Fields: 11 information, 3 weighted LMPs, summer and winter capacity,
    // generation, pumping, pumping cost, capacity factor, cost (20),
    // revenue (21), ..., simple LMPs (31..33), min, max, std (34..36).
    const auto allRow = fields(rowOf("================On-Peak and Off-Peak mixed", "A"));
    ASSERT_GT(allRow.size(), 36u);
    EXPECT_EQ(allRow[20], "NA");
    EXPECT_EQ(allRow[34], "11");
    EXPECT_EQ(allRow[35], "34");
    for (const char* section : {"================On-Peak only", "================Off-Peak only"}) {
        const auto row = fields(rowOf(section, "A"));
        ASSERT_GT(row.size(), 36u) << section;
        EXPECT_EQ(row[20], "NA") << section;
        for (std::size_t k = 34; k <= 36; ++k) EXPECT_EQ(row[k], "") << section << " field " << k;
    }
    EXPECT_EQ(FigureText(-9.26e-11), "-9.26e-11");
    EXPECT_EQ(FigureText(2.5e-9), "2.5e-09");
}

// The variable O&M cost (field 28) is "NA" when variable 13 was not
// recorded, and when the generation it is computed from was not.
TEST(GeneratorSummary, TheVariableOMCostFollowsVariable13AndTheGeneration) {
    struct Case {
        const char* flags;
        const char* vom;
    };
    const Case cases[] = {
        {"11111111111111111111100000", "1.5"},
        {"11111111111101111111100000", "NA"},  // flag 13 off
        {"11110111111111111111100000", "NA"},  // flag 5 (generation) off
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        const ExpandedVariables vars = ExpandVariables(ExpandedKind::Generator, k.flags, 0, 0);
        GeneratorReportContext c;
        c.vars = &vars;
        c.startYear = c.endYear = 2020;
        c.startMonth = c.endMonth = c.startDay = c.endDay = 1;
        std::vector<GeneratorYearSummary> records(2);
        for (auto& r : records) r.blocks[kGenAllHours].vom = 1.5;
        const std::string text = GeneratorSummaryReport(c, 2020, records, Units(), false);
        const std::size_t row = text.find("\r\nA,", text.find("Peak mixed")) + 2;
        std::vector<std::string> f;
        std::stringstream in(text.substr(row, text.find("\r\n", row) - row));
        for (std::string x; std::getline(in, x, ',');) f.push_back(x);
        ASSERT_GT(f.size(), 28u);
        EXPECT_EQ(f[28], k.vom);
    }
}

// The minimum, maximum and spread of the LMP (fields 34 to 36) are "NA"
// when the loss component (variable 3) was not recorded, and when the LMP
// they describe was not.
TEST(GeneratorSummary, TheLmpSpreadFollowsVariable3AndTheLmp) {
    struct Case {
        const char* flags;
        std::vector<std::string> spread;
    };
    const Case cases[] = {
        {"11111111111111111111100000", {"11", "34", "2.5"}},
        {"11011111111111111111100000", {"NA", "NA", "NA"}},  // flag 3 off
        {"10111111111111111111100000", {"11", "34", "2.5"}},  // flag 2 off
        {"01111111111111111111100000", {"NA", "NA", "NA"}},  // flag 1 (the LMP) off
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        const ExpandedVariables vars = ExpandVariables(ExpandedKind::Generator, k.flags, 0, 0);
        GeneratorReportContext c;
        c.vars = &vars;
        c.startYear = c.endYear = 2020;
        c.startMonth = c.endMonth = c.startDay = c.endDay = 1;
        std::vector<GeneratorYearSummary> records(2);
        for (auto& r : records) {
            r.blocks[kGenAllHours].minLmp = 11;
            r.blocks[kGenAllHours].maxLmp = 34;
            r.blocks[kGenAllHours].stdLmp = 2.5;
        }
        for (const bool study : {false, true}) {
            const std::string text = GeneratorSummaryReport(c, 2020, records, Units(), study);
            const std::size_t row = text.find("\r\nA,", text.find("Peak mixed")) + 2;
            std::vector<std::string> f;
            std::stringstream in(text.substr(row, text.find("\r\n", row) - row));
            for (std::string x; std::getline(in, x, ',');) f.push_back(x);
            ASSERT_GT(f.size(), 36u);
            EXPECT_EQ(std::vector<std::string>(f.begin() + 34, f.begin() + 37), k.spread) << study;
        }
    }
}

TEST(GeneratorSummary, MonthsAreMeansOverTheTrials) {
    SummaryFile f("trials", {"A", "B"}, 2, Rule);
    GeneratorYearResult both, first;
    std::string error;
    ASSERT_TRUE(Summarize(f, 1, 2, both, error)) << error;
    ASSERT_TRUE(Summarize(f, 1, 1, first, error)) << error;
    const GeneratorSummaryBlock& m = both.months[0][0].blocks[kGenAllHours];
    EXPECT_DOUBLE_EQ(m.generation, (1200 + 720) / 2.0);
    EXPECT_EQ(m.starts, 1);
    // The LMP does not change between trials: the spread over 2 x 48 hours.
    EXPECT_NEAR(m.stdLmp, first.months[0][0].blocks[kGenAllHours].stdLmp * std::sqrt(47.0 / 48 * 96 / 95), 1e-9);
    // The year holds the sums over the trials and their hours.
    EXPECT_DOUBLE_EQ(both.year[0].blocks[kGenAllHours].generation, 1920);
    EXPECT_EQ(both.hours, 96);
    EXPECT_DOUBLE_EQ(both.year[0].blocks[kGenAllHours].simpleLmp, 22.5);
}

TEST(GeneratorSummary, ProgressCountsDirectoryAndHoursOnOneTrialsScale) {
    SummaryFile f("progress", {"A", "B"}, 2, Rule);
    GeneratorFile file;
    std::string error;
    ASSERT_TRUE(file.Open(f.path, f.vars, error)) << error;
    // The directory: one step per record compared until every row is matched.
    testing::ProgressSteps directory;
    const std::vector<results::GeneratorDirectoryEntry> dir = {{"A", 1, "1"}, {"B", 1, "1"}, {"C", 1, "1"}};
    EXPECT_EQ(MatchSummaryPositions(dir, {{"B", "1", 1, 0}}, false, directory.Callback()),
              (std::vector<int>{-1, 0, -1}));
    EXPECT_EQ(directory.seen, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 3}, {2, 3}}));
    // The hours: 2 trials x 48 hours reported as the hours read over the
    // trials, of the 48 hours of one trial, ending at 48.
    for (const auto& [first, last] : {std::pair{1, 1}, std::pair{1, 2}}) {
        testing::ProgressSteps hours;
        GeneratorYearResult watched, quiet;
        ASSERT_TRUE(SummarizeGeneratorYear(file, {0, 1}, Units(), first, last, SummerSeason{},
                                           OnPeakSevenToTwentyFour(), watched, error, hours.Callback()))
            << error;
        const int trials = last - first + 1;
        ASSERT_EQ(hours.seen.size(), static_cast<std::size_t>(48 * trials));
        for (std::size_t i = 0; i < hours.seen.size(); ++i) {
            EXPECT_EQ(hours.seen[i].first, static_cast<std::int64_t>(i + 1) / trials) << i;
            EXPECT_EQ(hours.seen[i].second, 48);
        }
        EXPECT_EQ(hours.seen.back().first, 48);
        ASSERT_TRUE(Summarize(f, first, last, quiet, error)) << error;
        EXPECT_DOUBLE_EQ(watched.year[0].blocks[kGenAllHours].generation, quiet.year[0].blocks[kGenAllHours].generation);
    }
}

TEST(GeneratorSummary, StudyOfTwoEqualYears) {
    SummaryFile f("study", {"A", "B"}, 1, Rule);
    GeneratorYearResult r;
    std::string error;
    ASSERT_TRUE(Summarize(f, 1, 1, r, error)) << error;
    std::vector<GeneratorYearSummary> study;
    AddGeneratorYearToStudy(r.year, study);
    AddGeneratorYearToStudy(r.year, study);
    CloseGeneratorStudy(study, 2, 2 * r.hours);
    const GeneratorSummaryBlock& s = study[0].blocks[kGenAllHours];
    EXPECT_DOUBLE_EQ(s.generation, 2400);
    EXPECT_DOUBLE_EQ(s.uplift, 0);  // not carried into the study
    EXPECT_NEAR(s.lmpWeighted, r.year[0].blocks[kGenAllHours].lmpWeighted, 1e-9);
    EXPECT_DOUBLE_EQ(s.simpleLmp, 22.5);
    EXPECT_NEAR(s.stdLmp, r.year[0].blocks[kGenAllHours].stdLmp * std::sqrt(47.0 / 48 * 96 / 95), 1e-9);
    EXPECT_NEAR(study[0].blocks[kGenOnPeak].simpleLmp, 25.0, 1e-5);
}

TEST(GeneratorSummary, UnitInformationOfUnitsInServiceWithTheirVomRates) {
    CaseBuilder builder;
    builder.BuildMinimalCase(2020);
    // G10 retired before the study; G11 without fuel, with VOM rates of 2019
    // (the latest not after the study), 2021 and year 0.
    builder.Exec("UPDATE Generator SET RetirementDate = ? WHERE GeneratorKey = 10", {OleDateTime(2019, 6, 30)});
    builder.Exec("UPDATE Generator SET FuelID = 0 WHERE GeneratorKey = 11");
    builder.Exec("DELETE FROM MonthlyVariableSchedule WHERE GeneratorKey = 11 AND DataTypeID = 1");
    for (int year : {0, 2019, 2021})
        builder.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, "
                     "V8, V9, V10, V11, V12) VALUES (11, 1, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3)",
                     {year, year + 0.5});
    db::Connection db(builder.DatabasePath(), db::OpenMode::ReadOnly);
    const auto units = ReadGeneratorSummaryUnits(db, {"G10", " G11 ", "Gone"}, 2020, 1, 1, 2020, 12, 31);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].info.name, "");  // not in service during the study
    EXPECT_EQ(units[1].info.name, "G11");
    EXPECT_EQ(units[1].info.fuelName, "");  // no fuel: none named
    EXPECT_FALSE(units[1].info.loadArea.empty());
    EXPECT_FLOAT_EQ(units[1].vom[0], 2019.5f);
    EXPECT_FLOAT_EQ(units[1].vom[11], 3.0f);
    EXPECT_EQ(units[2].info.name, "");
    EXPECT_FLOAT_EQ(units[2].vom[0], 0.0f);
}

// A fresh case folder whose run recorded every generator variable but the
// emissions and ancillary services.
std::filesystem::path GeneratorRunFolder(const std::string& prefix, int monteCarlo, int trials,
                                         const std::string& start, const std::string& end) {
    const auto dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    testing::WriteText((dir / "SimulationControl.txt").string(),
                       testing::ControlText(monteCarlo, trials, start, end) +
                           "\"Hour Var Selection Generator\" 11111111111111111111100000\r\n");
    return dir;
}

// The hourly file of one day of a two-day study (31 December 2020, 1 January
// 2021): unit "A" at bus 5 generating gen MWh an hour at an LMP of lmp.
void SaveYearDay(const std::filesystem::path& dir, int year, float gen, float lmp) {
    testing::ResultBytes b;
    if (year == 2020) b.Header(2020, 12, 31, 2020, 12, 31);
    else b.Header(2021, 1, 1, 2021, 1, 1);
    b.I32(1).Field("A", 20).I32(5).Field("1", 2);
    for (int l = 0; l < 24; ++l) {
        b.F32(1.0f);
        for (int x = 1; x <= 21; ++x) b.F32(x == 5 ? gen : x == 1 ? lmp : 0.0f);
    }
    b.Save((dir / ("HourlyGenerator_" + std::to_string(year) + ".bin")).string());
}

TEST(GeneratorSummary, StudyOverTwoYearsWritesAFilePerYear) {
    // 31 December 2020 and 1 January 2021, one unit "A" at bus 5: 10 MWh an
    // hour in 2020, 20 in 2021.
    const auto dir = GeneratorRunFolder("tq_gensummary_years_", 0, 1, "12/31/2020", "1/1/2021");
    for (int year : {2020, 2021}) SaveYearDay(dir, year, year == 2020 ? 10.0f : 20.0f, 30.0f);
    AppContext context;
    context.CasePath = dir.string();
    ScriptedPrompt prompt;
    RecordedChartWindows charts;
    const TimeOfUse tou = OnPeakSevenToTwentyFour();
    const StudySettings settings = StudySettings::Read(context.CasePath, ElementKind::Generator);
    PlotOptions options(ElementKind::Generator, GeneratorCaptions(), settings.TrialChoices());
    ElementListModel model(ElementKind::Generator);
    model.SetAvailable({{{"A", "5", "", "1", "", "TM", "NA", "0"}, ""}});
    model.AddAll();
    const ViewState view{settings, options, model, 2020, OleDateTime(2020, 12, 31), OleDateTime(2020, 12, 31)};
    ViewServices services{context, prompt, charts, tou, {}, {}, (dir / "MonthlySummary_Generator_2020.csv").string(), {}};
    ASSERT_TRUE(generator_view::ExportSummary(view, services, true, false)) << prompt.Messages().back();
    for (int year : {2020, 2021}) {
        const auto path = dir / ("MonthlySummary_Generator_" + std::to_string(year) + ".csv");
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(year == 2020 ? "Month:,Dec" : "Month:,Jan"), std::string::npos);
    }
    // The study: both years' generation; the all-hours LMP over both.
    services.autoOutputPath = (dir / "Study.csv").string();
    ASSERT_TRUE(generator_view::ExportSummary(view, services, false, true));
    std::ifstream in(services.autoOutputPath, std::ios::binary);
    const std::string study((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(study.find("(From 12/31/2020 to 1/1/2021)"), std::string::npos);
    // No unit information without a case database; the weighted LMP close
    // to 30, no capacity, 720 MWh over the two days.
    const std::size_t row = study.find("\r\n,,,,,,0,0,,,,29.99999");
    ASSERT_NE(row, std::string::npos) << study;
    EXPECT_NE(study.find(",0, 0,720,", row), std::string::npos);
    std::filesystem::remove_all(dir);
}

// A year file that cannot be written is told and the next year is still
// written; the first year's file opens only when it was written (never an
// older file of that name), and the export counts as failed.
TEST(GeneratorSummary, YearFileThatCannotBeWrittenIsNotOpened) {
    struct Case {
        const char* name;
        int blockedYear;  // 0: none
        bool monthly;
        bool opened;
    };
    for (const Case& c : std::vector<Case>{{"all written", 0, false, true},
                                           {"first year blocked", 2020, false, false},
                                           {"first year blocked, monthly", 2020, true, false},
                                           {"second year blocked", 2021, false, true}}) {
        SCOPED_TRACE(c.name);
        const auto dir = GeneratorRunFolder("tq_gensummary_blocked_", 0, 1, "12/31/2020", "1/1/2021");
        for (int year : {2020, 2021}) SaveYearDay(dir, year, 10.0f, 0.0f);
        const auto yearFile = [&](int y) { return dir / ("Summary_" + std::to_string(y) + ".csv"); };
        if (c.blockedYear) std::filesystem::create_directories(yearFile(c.blockedYear));
        AppContext context;
        context.CasePath = dir.string();
        ScriptedPrompt prompt;
        RecordedChartWindows charts;
        const TimeOfUse tou = OnPeakSevenToTwentyFour();
        const StudySettings settings = StudySettings::Read(context.CasePath, ElementKind::Generator);
        PlotOptions options(ElementKind::Generator, GeneratorCaptions(), settings.TrialChoices());
        ElementListModel model(ElementKind::Generator);
        model.SetAvailable({{{"A", "5", "", "1", "", "TM", "NA", "0"}, ""}});
        model.AddAll();
        const ViewState view{settings, options, model, 2020, OleDateTime(2020, 12, 31), OleDateTime(2020, 12, 31)};
        ViewServices services{context, prompt, charts, tou, {}, {}, {}, {}};
        std::vector<std::string> opened;
        services.openFile = [&](const std::string& path) { opened.push_back(path); };
        prompt.QueuePath(yearFile(2020).string());
        std::string written;
        EXPECT_EQ(generator_view::ExportSummary(view, services, c.monthly, false, &written), c.blockedYear == 0);
        ASSERT_EQ(prompt.Messages().size(), c.blockedYear ? 1u : 0u);
        if (c.blockedYear) {
            EXPECT_EQ(prompt.Messages()[0].rfind("Error occured in PlotGenerator:MonthYearOutput().\r\nErr=", 0), 0u)
                << prompt.Messages()[0];
        }
        for (int y : {2020, 2021})
            EXPECT_EQ(std::filesystem::is_regular_file(yearFile(y)), y != c.blockedYear) << y;
        EXPECT_EQ(opened, c.opened ? std::vector<std::string>{yearFile(2020).string()} : std::vector<std::string>{});
        EXPECT_EQ(written, c.opened ? yearFile(2020).string() : std::string());
        std::filesystem::remove_all(dir);
    }
}

// A prompt that notes whether the hourglass was on when each box showed.
class HourglassWatchingPrompt : public ScriptedPrompt {
public:
    bool busy = false;
    std::vector<bool> busyAtBox;
    MsgResult MessageBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                         const std::string& title) override {
        busyAtBox.push_back(busy);
        return ScriptedPrompt::MessageBox(text, buttons, icon, title);
    }
};

TEST(GeneratorSummary, PlotOfEveryTrialIsRefusedBeforeTheHourglass) {
    const auto dir = GeneratorRunFolder("tq_genplot_all_", 1, 2, "1/1/2020", "1/1/2020");
    AppContext context;
    context.CasePath = dir.string();
    HourglassWatchingPrompt prompt;
    RecordedChartWindows charts;
    const TimeOfUse tou = OnPeakSevenToTwentyFour();
    const StudySettings settings = StudySettings::Read(context.CasePath, ElementKind::Generator);
    PlotOptions options(ElementKind::Generator, GeneratorCaptions(), settings.TrialChoices());
    options.trial = "All";
    ElementListModel model(ElementKind::Generator);
    model.SetAvailable({{{"A", "5", "", "1", "", "TM", "NA", "0"}, ""}});
    model.AddAll();
    const ViewState view{settings, options, model, 2020, OleDateTime(2020, 1, 1), OleDateTime(2020, 1, 1)};
    ViewServices services{context, prompt, charts, tou, {}, {}, {}, {}};
    int hourglassCalls = 0;
    services.hourglass = [&](bool on) {
        prompt.busy = on;
        ++hourglassCalls;
    };
    EXPECT_FALSE(generator_view::Plot(view, services));
    ASSERT_EQ(prompt.Messages(), std::vector<std::string>{"Cannot plot hourly Monte Carlo simulation variables!"});
    EXPECT_EQ(prompt.Shown().back().icon, MsgIcon::Information);
    EXPECT_EQ(prompt.Shown().back().title, "Generator Plot");
    EXPECT_EQ(prompt.busyAtBox, std::vector<bool>{false});
    EXPECT_EQ(hourglassCalls, 0);
    EXPECT_TRUE(charts.shown.empty());
    std::filesystem::remove_all(dir);
}

TEST(GeneratorSummary, DirectoryMatchByPrefixesOrKey) {
    std::vector<results::GeneratorDirectoryEntry> dir = {{"UNIT-LONG", 7, "1"}, {"Unit", 7, "2"}, {"Other", 9, "1"}};
    // Name and unit ID are prefixes of the directory's (any case), the bus equal.
    const auto byName = MatchSummaryPositions(dir, {{"unit", "2", 7, 0}, {"unit-l", "1", 7, 0}}, false);
    EXPECT_EQ(byName, (std::vector<int>{1, 0, -1}));
    // With saved keys the int32 is the key.
    const auto byKey = MatchSummaryPositions(dir, {{"x", "", 0, 9}}, true);
    EXPECT_EQ(byKey, (std::vector<int>{-1, -1, 0}));
}

TEST(GeneratorSummary, ReportBannersHeadersAndRows) {
    SummaryFile f("report", {"A", "B"}, 1, Rule);
    GeneratorYearResult r;
    std::string error;
    ASSERT_TRUE(Summarize(f, 1, 1, r, error)) << error;
    GeneratorReportContext c;
    c.vars = &f.vars;
    c.trialRead = 2;
    c.startYear = c.endYear = 2020;
    c.startMonth = c.endMonth = 1;
    c.startDay = 1;
    c.endDay = 2;
    const auto units = Units();
    const std::string yearly = GeneratorSummaryReport(c, 2020, r.year, units, false);
    EXPECT_EQ(yearly.rfind("\r\n===============================\r\nMonte Carlo Simulation Draw #2\r\n"
                           "===============================\r\nGenerator Year 2020 Summary\r\n(From 1/1/2020 to 1/2/2020)\r\n",
                           0),
              0u);
    // A row: eleven information fields, then the weighted LMPs; without AS
    // types the uplift ends it.
    const std::size_t row = yearly.find("\r\nA,,,,Thermal,,0,0,,,,");
    ASSERT_NE(row, std::string::npos);
    const std::string line = yearly.substr(row + 2, yearly.find("\r\n", row + 2) - row - 2);
    EXPECT_TRUE(line.ends_with(",0.00024")) << line;
    EXPECT_NE(yearly.find("================On-Peak only===================\r\nUnit Name,"), std::string::npos);
    c.trials = 4;
    EXPECT_NE(GeneratorSummaryReport(c, 2020, r.year, units, false).find("Monte Carlo Simulation 4 Trials\r\n"),
              std::string::npos);
    const std::string study = GeneratorSummaryReport(c, 2020, r.year, units, true);
    EXPECT_NE(study.find("Monte Carlo Simulation 4Trials\r\n"), std::string::npos);
    EXPECT_NE(study.find("Generator Summary\r\n"), std::string::npos);
    EXPECT_NE(study.find(" Hours On Margin, Number of Starts\r\n"), std::string::npos);  // no uplift column
    // Yearly sums are divided by the trials while written: 1200 / 4.
    EXPECT_NE(GeneratorSummaryReport(c, 2020, r.year, units, false).find(",300,"), std::string::npos);
    // Monthly: a group per month, the month's name first.
    c.trials = 1;
    const std::string monthly = GeneratorMonthlyReport(c, 2020, r, units, {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"});
    EXPECT_NE(monthly.find("Generator Monthly summary for 2020\r\n(From 1/1/2020 to 1/2/2020)\r\n\r\n\r\n"
                           "================On-Peak and Off-Peak mixed===================\r\nMonth:,Jan\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace tq::app
