// Reading generator hourly and summary files written by the fixture writer,
// the unit-to-row match and the export's value texts and file names.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "ResultFixture.h"
#include <array>

#include "app/core/results/AggregateAccess.h"
#include "app/core/results/GeneratorAccess.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/SingleHourTool.h"

namespace tq::app {
namespace {

// Checks the way from a generator result file to a chart or an export text. The fixture writes an
// hourly and a summary file with three units, two trials and one day, and expands the matching
// flags into vars, which a GeneratorFile needs to be opened. Tests then match the file's units to
// rows or plotted names, turn a date, hour and trial into a record index and read records or
// curves from there. The chart requests and export texts are built from values given in the tests,
// without a file.
class GeneratorAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tq_genacc_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // Flags 1, 5 and 11 and the emission amount of 2 types: K 5.
        vars = ExpandVariables(ExpandedKind::Generator, "100010000010000000000100", "1", "11", "");
        ASSERT_EQ(vars.values, 5);
        testing::ResultBytes head;
        head.Header(2020, 1, 1, 2020, 1, 1).I32(3);
        // Units 1 and 3 differ only in letter case and bus number, so a match by name alone cannot
        // tell them apart.
        head.Field("Unit1", 20).I32(101).Field("1", 2);
        head.Field("ABCDEFGHIJKLMNOPQRST", 20).I32(102).Field("G2", 2);  // 20 characters: no NUL
        head.Field("unit1", 20).I32(103).Field("1", 2);
        // Both files start with the same header and directory, so the hourly file begins as a copy
        // and the summary file does too.
        testing::ResultBytes hourly = head;
        for (int t = 1; t <= 2; ++t)
            for (int h = 0; h < 24; ++h) {
                hourly.F32(static_cast<float>(1000 * t + h));  // reference price
                // Each value spells out where it came from: trial x 10000, zero-based hour x 100,
                // zero-based unit x 10, then the position from 1. So 20522 is trial 2, hour index
                // 5, unit index 2, position 2.
                for (int g = 0; g < 3; ++g)
                    for (int p = 1; p <= 5; ++p) hourly.F32(static_cast<float>(t * 10000 + h * 100 + g * 10 + p));
            }
        hourly.Save((dir / "HourlyGenerator_2020_MonteCarlo.bin").string());
        testing::ResultBytes summary = head;
        for (int t = 1; t <= 2; ++t)
            for (int g = 0; g < 3; ++g)
                for (int j = 1; j <= 12; ++j) summary.F32(j == 1 ? static_cast<float>(t * 100 + g) : -1.0f);
        summary.Save((dir / "SummaryGenerator_2020_MonteCarlo.bin").string());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    ExpandedVariables vars;
};

TEST_F(GeneratorAccessTest, RecordsOfTrialsAndAverageLmps) {
    GeneratorFile file;
    std::string error;
    ASSERT_TRUE(file.Open((dir / "HourlyGenerator_2020_MonteCarlo.bin").string(), vars, error)) << error;
    ASSERT_EQ(file.Count(), 3);
    EXPECT_EQ(file.Units()[1].name, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(file.Units()[1].id, "G2");
    float price = 0;
    std::vector<float> values;
    // Hours count from 1 here while records count from 0: hour 6 of trial 2 is record 24 + 5 = 29,
    // whose reference price is 2000 + 5.
    const auto record = HourRecordIndex(file.Header(), 1, 1, 2020, 6, 2);
    ASSERT_TRUE(record);
    ASSERT_TRUE(file.ReadRecord(*record, price, values, error)) << error;
    EXPECT_FLOAT_EQ(price, 2005);
    EXPECT_FLOAT_EQ(file.Value(values, 2, 5), 20000 + 500 + 20 + 2);   // generation: position 2
    EXPECT_FLOAT_EQ(file.Value(values, 1, 23), 20000 + 500 + 10 + 5);  // second emission amount
    // Value takes a zero-based unit and a variable number, not a position. Variable 23 sits at
    // position 5 because flag 22 covers two types; a variable that is not recorded reads as 0
    // rather than failing.
    EXPECT_FLOAT_EQ(file.Value(values, 1, 4), 0);                       // not recorded
    // Two trials of 24 hours make records 0 to 47. The error text has to name the file, so that a
    // user can tell which one was short.
    EXPECT_FALSE(file.ReadRecord(48, price, values, error));            // past the last trial
    EXPECT_NE(error.find("HourlyGenerator_2020_MonteCarlo.bin"), std::string::npos);

    std::vector<float> lmps;
    ASSERT_TRUE(ReadAverageLmps((dir / "SummaryGenerator_2020_MonteCarlo.bin").string(), 2, lmps, error)) << error;
    EXPECT_EQ(lmps, (std::vector<float>{200, 201, 202}));
    // No file was written for 2021: a missing file makes the call return false instead of giving
    // an empty list.
    EXPECT_FALSE(ReadAverageLmps((dir / "SummaryGenerator_2021.bin").string(), 1, lmps, error));
}

TEST_F(GeneratorAccessTest, UnitsMatchRowsByKeyOrNameUnitAndBus) {
    GeneratorFile file;
    std::string error;
    ASSERT_TRUE(file.Open((dir / "HourlyGenerator_2020_MonteCarlo.bin").string(), vars, error)) << error;
    // A row holds name, bus, unit ID and a key. The keys 101 and 103 are swapped against the bus
    // numbers, so that matching by key and matching by bus give different answers.
    const std::vector<GeneratorRowKey> rows = {
        {"UNIT1", 103, "1", 101}, {"Unit1", 101, "1", 103}, {"abcdefghijklmnopqrst", 102, "g2", 7}};
    // The result has one entry per unit of the file, holding the index of its row or -1. Unit 1 at
    // bus 101 finds row 1, and "unit1" at bus 103 finds row 0.
    EXPECT_EQ(MatchGeneratorRows(file.Units(), rows, false, false), (std::vector<int>{1, 2, 0}));
    // By key, the number stored in the unit's bus field is compared with the row's key and names
    // play no part: 101 finds row 0, 103 finds row 1, and no row has the key 102.
    EXPECT_EQ(MatchGeneratorRows(file.Units(), rows, true, false), (std::vector<int>{0, -1, 1}));
    // Name alone (all trials): the first matching row wins.
    EXPECT_EQ(MatchGeneratorRows(file.Units(), rows, false, true), (std::vector<int>{0, 2, 0}));
    // A name with a quote is matched as text, never as query text.
    EXPECT_EQ(MatchGeneratorRows({{"O'Neil", 5, "1"}}, {{"o'neil", 5, "1", 0}}, false, false),
              std::vector<int>{0});
    // Names and unit IDs are matched as written, only without regard to case:
    // blanks count, so "Gas" and "Gas " are two units.
    const std::vector<results::GeneratorDirectoryEntry> spaced = {
        {"Gas", 1, "1"}, {"Gas ", 1, "1"}, {" gas", 1, "1"}, {"Gas", 1, "1 "}};
    struct Case {
        GeneratorRowKey row;
        bool nameOnly;
        std::vector<int> match;
    };
    // Each case has a single row, so 0 marks the units that match it. With the name alone, "GAS"
    // takes units 0 and 3, as the differing unit ID no longer counts, and "Gas " matches despite
    // bus 9 and ID "x".
    const std::vector<Case> cases = {
        {{"GAS", 1, "1", 0}, false, {0, -1, -1, -1}},
        {{"gas ", 1, "1", 0}, false, {-1, 0, -1, -1}},
        {{" GAS", 1, "1", 0}, false, {-1, -1, 0, -1}},
        {{"gas", 1, "1 ", 0}, false, {-1, -1, -1, 0}},
        {{"GAS", 1, "1", 0}, true, {0, -1, -1, 0}},
        {{"Gas ", 9, "x", 0}, true, {-1, 0, -1, -1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchGeneratorRows(spaced, {c.row}, false, c.nameOnly), c.match)
            << "row '" << c.row.unitName << "' unit '" << c.row.unitId << "' name only " << c.nameOnly;
}

TEST_F(GeneratorAccessTest, ChartCurvesOfOneVariableAndOfSeveral) {
    GeneratorFile file;
    std::string error;
    ASSERT_TRUE(file.Open((dir / "HourlyGenerator_2020_MonteCarlo.bin").string(), vars, error)) << error;
    // Plotted: "UNIT1" (matches the first of the two Unit1 names) and a name the file lacks.
    const std::vector<int> match = MatchPlottedUnits(file.Units(), {"UNIT1", "Gone"}, {}, false);
    // One entry per unit of the file, holding an index into the plotted list. Both Unit1 entries
    // point to plotted unit 0, and "Gone" is pointed to by none.
    EXPECT_EQ(match, (std::vector<int>{0, -1, 0}));
    // By key the names are ignored: 101 is the second key given and 103 the first, so the units
    // map to 1 and 0.
    EXPECT_EQ(MatchPlottedUnits(file.Units(), {"x", "y"}, {103, 101}, true), (std::vector<int>{1, -1, 0}));
    // Names are matched as written, only without regard to case: blanks count.
    const std::vector<results::GeneratorDirectoryEntry> spaced = {{"Gas", 1, "1"}, {"Gas ", 2, "1"}, {" gas", 3, "1"}};
    EXPECT_EQ(MatchPlottedUnits(spaced, {"GAS "}, {}, false), (std::vector<int>{-1, 0, -1}));
    EXPECT_EQ(MatchPlottedUnits(spaced, {"gas", " GAS"}, {}, false), (std::vector<int>{0, -1, 1}));
    const auto first = HourRecordIndex(file.Header(), 1, 1, 2020, 1, 2);
    ASSERT_TRUE(first);
    std::vector<float> reference, cells;
    // The map is written out so that one file unit alone feeds plotted unit 0. Cells run hour by
    // hour with one cell per plotted unit, and plotted unit 1, which no file unit feeds, keeps 0
    // in both hours.
    ASSERT_TRUE(ReadGeneratorCurves(file, {0, -1, -1}, 2, {1}, *first, 2, reference, cells, error)) << error;
    EXPECT_EQ(reference, (std::vector<float>{2000, 2001}));
    EXPECT_EQ(cells, (std::vector<float>{20001, 0, 20101, 0}));
    // Several variables of one unit: LMP, generation and the two emission amounts.
    ASSERT_TRUE(ReadGeneratorCurves(file, {-1, 0, -1}, 1, {1, 5, 22, 23}, *first, 1, reference, cells, error));
    EXPECT_EQ(cells, (std::vector<float>{20011, 20012, 20014, 20015}));
    // Record 47 is the last one, so a range of two hours starting there fails.
    EXPECT_FALSE(ReadGeneratorCurves(file, match, 2, {1}, 47, 2, reference, cells, error));
}

TEST_F(GeneratorAccessTest, ChartReadingReportsEveryHourOfTheRange) {
    GeneratorFile file;
    std::string error;
    ASSERT_TRUE(file.Open((dir / "HourlyGenerator_2020_MonteCarlo.bin").string(), vars, error)) << error;
    const auto first = HourRecordIndex(file.Header(), 1, 1, 2020, 1, 2);
    ASSERT_TRUE(first);
    std::vector<float> reference, cells, quiet;
    testing::ProgressSteps steps;
    ASSERT_TRUE(ReadGeneratorCurves(file, {0, -1, -1}, 1, {1, 5}, *first, 24, reference, cells, error,
                                    steps.Callback()))
        << error;
    // Progress comes as pairs of hours done and hours in total, one after each hour.
    EXPECT_EQ(steps.seen, testing::ProgressSteps::Counting(24));
    // The values do not depend on whether progress is watched.
    ASSERT_TRUE(ReadGeneratorCurves(file, {0, -1, -1}, 1, {1, 5}, *first, 24, reference, quiet, error));
    EXPECT_EQ(cells, quiet);
    // A short read stops at the hours read before it.
    steps.seen.clear();
    // Of the three hours asked for, records 46 and 47 exist and 48 does not. The steps gathered by
    // the first call are cleared above, as the list would otherwise still hold its 24 entries.
    EXPECT_FALSE(ReadGeneratorCurves(file, {0, -1, -1}, 1, {1}, 46, 3, reference, cells, error, steps.Callback()));
    EXPECT_EQ(steps.seen, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 3}, {2, 3}}));
}

TEST(GeneratorChart, RefusalsAndRequests) {
    // Each row breaks one condition, so the text shows which check fired. Seven variables are
    // refused here and six pass further down, which fixes the limit at 6.
    const std::pair<std::array<int, 4>, const char*> cases[] = {
        {{0, 0, 1, 1}, "Please select generators to plot!"},
        {{1, 1, 1, 1}, "Plot Start Date cannot be later than the Plot End Data"},
        {{1, 0, 0, 1}, "No variable is selected."},
        {{1, 0, 7, 1}, "Only up to 6 veriables can be plotted."},
        {{1, 0, 2, 2}, "Only one generator can be selected with plotting multiple variables."},
    };
    for (const auto& [c, says] : cases) EXPECT_EQ(GeneratorPlotRefusal(c[0], c[1] != 0, c[2], c[3], false), says);
    EXPECT_EQ(GeneratorPlotRefusal(1, false, 1, 1, true), "Cannot plot hourly Monte Carlo simulation variables!");
    EXPECT_EQ(GeneratorPlotRefusal(1, false, 6, 1, false), "");
    // "Emission Amount" with E = 3 counts 3 variables.
    const ExpandedVariables e3 = ExpandVariables(ExpandedKind::Generator, std::string(21, '0') + "1", "1", "111", "");
    std::vector<bool> checked(26, false);
    // The boxes count from 0 and flags from 1, so box 21 is flag 22. CheckedSlots returns variable
    // numbers: these are 22 to 24 although the values stand at positions 1 to 3 of a record.
    checked[21] = true;
    EXPECT_EQ(CheckedSlots(e3, checked), (std::vector<int>{22, 23, 24}));

    // The third argument, 1, asks for the average over the units: two curves with 1 and 3 become a
    // single curve with 2, whose name lists both units.
    const PlotRequest avg = GeneratorOneVariableRequest("Generation (MWh)", 5, 1, {"A", "B"}, {1, 3}, {0}, false, 1,
                                                        "1/1/2020", "1/1/2020", false);
    EXPECT_EQ(avg.names, std::vector<std::string>{"Average of Unit 'A' and 'B'"});
    EXPECT_FLOAT_EQ(avg.curves[0][0], 2);
    EXPECT_FALSE(avg.histogram);
    // Decoupled LMP: the rounded LMP minus the reference as read.
    const PlotRequest lmp = GeneratorOneVariableRequest("LMP ($/MWh)", 1, 0, {"A"}, {RoundedValue(25.126f, 2)},
                                                        {20.004f}, true, 1, "1/1/2020", "1/1/2020", false);
    ASSERT_EQ(lmp.NumPlot(), 3);
    EXPECT_EQ(lmp.names, (std::vector<std::string>{"A", "Reference", "Congest Cost"}));
    EXPECT_FLOAT_EQ(lmp.curves[2][0], 25.13f - 20.004f);
    EXPECT_NO_THROW(ChartLogic{lmp});
    // The commitment variable is drawn as a histogram, unlike generation above.
    EXPECT_TRUE(GeneratorOneVariableRequest("Commitment", 11, 0, {"A"}, {1}, {0}, false, 1, "1/1/2020", "1/1/2020",
                                            false)
                    .histogram);
}

TEST(GeneratorExport, SeveralVariablesWithTheTotalRevenue) {
    // Flags 5, 7 and the AS revenue with 2 types (RD, RU): K 4.
    std::string flags(26, '0');
    // Flags 5, 7 and 26. Two AS types make flag 26 count twice, hence K 4.
    flags[4] = flags[6] = flags[25] = '1';
    const ExpandedVariables v = ExpandVariables(ExpandedKind::Generator, flags, "0", "", "101000");
    ASSERT_EQ(v.values, 4);
    std::vector<bool> checked(26, false);
    checked[4] = checked[6] = checked[25] = true;
    const std::vector<int> slots = CheckedSlots(v, checked);
    // With no emission types the AS variables start at 22. Flags 24 and 25 fill 22 to 25 even
    // though they are off, so the two revenues are variables 26 and 27.
    ASSERT_EQ(slots, (std::vector<int>{5, 7, 26, 27}));
    std::vector<std::string> labels;
    for (int x : slots) labels.push_back(GeneratorVariableLabel(v, x, {}));
    EXPECT_EQ(labels, (std::vector<std::string>{"Generation (MWh)", "Revenue ($)", "RD Ancillary Service Revenue",
                                                "RU Ancillary Service Revenue"}));
    TimeOfUse tou;
    tou.SetWindows(7, 23, 0, 0, 0, 0, 6, false);
    tou.SetHolidays({});
    const OleDateTime day(2020, 1, 1);
    // Two units, the second without a row: no line for it.
    const std::vector<std::vector<float>> hours = {{100, 2000, 30, 5e-8f, 7, 7, 7, 7}};
    const std::string text = GeneratorVariablesText(v, slots, labels, {0, -1}, {{"U1", 101, "1"}}, hours, day, tou);
    // The total adds the revenue and the AS revenues but not the generation: 2000 + 30 + 0 = 2030.
    // The 5e-8 is written as 0.
    EXPECT_EQ(text, "Date, Hour, TOU, UnitName, BusID, UnitID,Generation (MWh),Revenue ($),RD Ancillary Service "
                    "Revenue,RU Ancillary Service Revenue, Total Revenue($)\r\n" +
                        tou.GetHourLabel(day, 1, "Integer") + ",U1,101,1,100,2000,30,0,2030\r\n");
    // Emission labels.
    const ExpandedVariables e = ExpandVariables(ExpandedKind::Generator, std::string(26, '1'), "1", "11", "");
    // With two types, variables 22 and 23 are the amounts and 24 and 25 the costs, each pair in
    // the order of the names passed in.
    EXPECT_EQ(GeneratorVariableLabel(e, 23, {"SO2", "NOX"}), "NOX Amt");
    EXPECT_EQ(GeneratorVariableLabel(e, 24, {"SO2", "NOX"}), "SO2 Cost");
}

TEST(GeneratorExport, ValueTextsAndFileNames) {
    // Values very close to zero are written as "0" whatever their sign, and a large value keeps
    // all its digits instead of turning into exponent form.
    EXPECT_EQ(GeneratorExportValue(5e-8f), "0");
    EXPECT_EQ(GeneratorExportValue(-5e-8f), "0");
    EXPECT_EQ(GeneratorExportValue(12.5f), "12.5");
    EXPECT_EQ(GeneratorExportValue(1234567.0f), "1234567");
    // The unit in brackets is cut off but the blank before it stays, so the name ends in
    // "Generation .csv". Code that looks for these files must keep that blank.
    EXPECT_EQ(PerTrialFileName("Generator", "Generation (MWh)"), "Generator_MC_All_Generation .csv");
    EXPECT_EQ(PerTrialFileName("Generator", "Commitment"), "Generator_MC_All_Commitment.csv");
    // The slash becomes an underscore, as it would otherwise split the name into a directory and a
    // file.
    EXPECT_EQ(PerTrialFileName("Generator", "Maintenance/Hydro Reused Energy (MWh)"),
              "Generator_MC_All_Maintenance_Hydro Reused Energy .csv");
    EXPECT_EQ(FileNameText("a\\b:c"), "a_b_c");
    // The last argument is the path of the export file. Its file name is appended without the
    // directory and brings its own extension; an empty path leaves the bare underscore before
    // ".csv".
    EXPECT_EQ(AggregatePerTrialFileName("Area", "Unserved Load (MWh)", ""), "Area_MC_All_Unserved Load _.csv");
    EXPECT_EQ(AggregatePerTrialFileName("Region", "Load (MWh)", "/case/out/Hourly_1.csv"),
              "Region_MC_All_Load _Hourly_1.csv");
}

TEST(GeneratorExport, OneVariableOneTrialInBothLayouts) {
    TimeOfUse tou;
    tou.SetWindows(7, 23, 0, 0, 0, 0, 6, false);
    tou.SetHolidays({});
    const std::vector<GeneratorExportRow> rows = {{"Unit1", 101}, {"Gone, Old", 7}};
    // Two hours; the second row is not in the file (zeros), 5E-8 writes "0".
    const std::vector<float> values = {12.5f, 0.0f, 5e-8f, 0.0f};
    const OleDateTime day(2020, 1, 6);
    const std::string head =
        "Generator Hourly 'Generation (MWh)' Data for Year 2020\r\n\r\n(From the first hour of 1/6/2020 to the "
        "last hour of 1/6/2020. Column identifier -- Generator Name)\r\n\r\n";
    // The flag true gives a line per hour with a column per generator. The count of 2 limits the
    // lines, though the heading speaks of the whole day, and a name with a comma is put in quotes
    // so that it stays one cell.
    const std::string byGenerator =
        GeneratorHourlyText("Generation (MWh)", 2020, day, day, rows, values, 2, true, tou);
    EXPECT_EQ(byGenerator, head + "Date, Hour, TOU,Unit1,\"Gone, Old\"\r\n" + tou.GetHourLabel(day, 1, "Integer") +
                               ",12.5,0\r\n" + tou.GetHourLabel(day, 2, "Integer") + ",0,0\r\n");
    // The flag false turns the table round: a line per generator, with the bus ID added, and a
    // column per hour under its date and hour label.
    const std::string byHour = GeneratorHourlyText("Generation (MWh)", 2020, day, day, rows, values, 2, false, tou);
    EXPECT_EQ(byHour, head + "GenName, BusID," + GetDateHourLabel(day, 1) + "," + GetDateHourLabel(day, 2) +
                          "\r\nUnit1,101,12.5,0\r\n\"Gone, Old\",7,0,0\r\n");
}

TEST(GeneratorExport, AllTrialsStatisticsAndPerTrialFile) {
    // 2 units, 3 trials, 1 hour: values[(l * 3 + t) * 2 + r].
    const std::vector<float> values = {1, 5e-8f, 2, 10, 3, 10};
    const OleDateTime day(2020, 1, 6);
    const AllTrialsTexts texts =
        AllTrialsHourlyTexts("Generator", "Generation (MWh)", 2020, day, day, {"U1", "U2"}, values, 1, 3, true);
    // The stored values run trial by trial, while the text groups the trials of each unit. Tiny
    // values keep their text here, where the single-trial export writes 0.
    EXPECT_EQ(texts.perTrial, "Name,U1,U1,U1,U2,U2,U2,\r\nTrial,T1,T2,T3,T1,T2,T3,\r\n1,1,2,3,5e-08,10,10,\r\n");
    const std::string& s = texts.statistics;
    // rfind with position 0 tests for a prefix, so the text is compared up to the start of the
    // second unit's columns.
    EXPECT_EQ(s.rfind("Generator Hourly 'Generation (MWh)' Statistics for Year 2020\r\n\r\n(From the first hour of "
                      "1/6/2020 to the last hour of 1/6/2020. Column identifier -- Upper 'Statistic Name' -- Lower "
                      "'GeneratorName')\r\n\r\n ,Mean,Median,Mode,StdDev,Range,Min,Max,Sum,Count,Cnf_Intvl_90%,Mean,",
                      0),
              0u)
        << s;
    EXPECT_NE(s.find("\r\nHour,U1,U1,U1,U1,U1,U1,U1,U1,U1,U1,U2,"), std::string::npos);
    // The hour line: U1 mean 2, median 2, ..., count 3; a value of 5E-8 keeps its text in the statistics.
    const std::string last = s.substr(s.rfind("\r\n1,") + 2);
    EXPECT_EQ(last.rfind("1,2,2,", 0), 0u) << last;
    EXPECT_NE(last.find(",3,"), std::string::npos) << last;
    EXPECT_NE(last.find("e-08"), std::string::npos) << last;
    // The last argument decides whether the per-trial text is built; with false it stays empty.
    EXPECT_EQ(AllTrialsHourlyTexts("Generator", "G", 2020, day, day, {"U1"}, {1, 2}, 1, 2, false).perTrial, "");
}

}  // namespace
}  // namespace tq::app
