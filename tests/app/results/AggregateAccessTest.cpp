// Reading aggregate hourly files written by the fixture writer, and the
// Monte Carlo statistics and reliability indices over their trials.
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "ResultFixture.h"
#include "app/core/results/AggregateAccess.h"
#include "app/core/results/AggregateSummary.h"
#include "app/core/results/MonteCarloStatistics.h"
#include "app/core/shell/PublicCalendar.h"

namespace tq::app {
namespace {

// Value of variable position p (1-based) of element e (0-based) in hour l of trial t.
float Cell(int t, long l, int e, int p) { return static_cast<float>(t * 10000 + l * 100 + e * 10 + p); }

// Fixture with a file of three trials over two days: 48 hourly records a trial, each holding three
// values for North and then three for South. Cell gives every value a number that tells its place,
// such as 3 * 10000 + 47 * 100 + 10 + 2 = 34712 for trial 3, hour 47, South, position 2, so a read
// from the wrong place shows up in the comparison.
class AggregateAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test name keep tests that run side by side from sharing a
        // file.
        path = (std::filesystem::temp_directory_path() /
                ("tq_aggacc_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin"))
                   .string();
        // Variables 5, 9 and 11 recorded: K 3, position 2 is "Unserved Load (MWh)".
        vars = ExpandVariables(ExpandedKind::Aggregate, "00001000101", "0", "", "");
        ASSERT_EQ(vars.values, 3);
        testing::ResultBytes b;
        // The two dates are the first and last day, both included, which makes 48 hours; the 2
        // after them is the number of elements that follow.
        b.Header(2020, 1, 1, 2020, 1, 2).I32(2);
        b.I32(1).Field("North", 20).Field("R1", 20);
        // The leading blank is deliberate: the tests look this element up as "south", so the match
        // has to ignore both the blank and the case.
        b.I32(2).Field(" South", 20).Field("R1", 20);
        // The nesting is the layout of the file: all hours of a trial together, the elements
        // within an hour, the recorded variables within an element. Changing the order of the
        // loops would move every value.
        for (int t = 1; t <= 3; ++t)
            for (long l = 0; l < 48; ++l)
                for (int e = 0; e < 2; ++e)
                    for (int p = 1; p <= 3; ++p) b.F32(Cell(t, l, e, p));
        b.Save(path);
    }
    void TearDown() override { std::filesystem::remove(path); }
    std::string path;
    ExpandedVariables vars;
};

TEST_F(AggregateAccessTest, RecordsTrialsAndNames) {
    AggregateFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, *AggregateKindOf(1), vars, error)) << error;
    ASSERT_EQ(file.Count(), 2);
    EXPECT_EQ(file.Elements()[0].region, "R1");
    // Find gives the zero-based place in the file, here 1, and not the stored identifier, which is
    // 2 for South.
    EXPECT_EQ(file.Find("south"), 1);
    EXPECT_EQ(file.Find("West"), -1);
    std::vector<std::vector<float>> series;
    // Reading starts on 2 January, which is hour 24 of each trial. Variable 9 is the second one
    // recorded, hence position 2 in the expected cells, and the last of the 24 values is hour 24 +
    // 23 = 47.
    ASSERT_TRUE(ReadTrialSeries(file, 1, 9, 1, 2, 2020, 24, 3, series, error)) << error;
    ASSERT_EQ(series.size(), 3u);
    EXPECT_FLOAT_EQ(series[0][0], Cell(1, 24, 1, 2));
    EXPECT_FLOAT_EQ(series[2][23], Cell(3, 47, 1, 2));
    // An unrecorded variable reads 0.
    ASSERT_TRUE(ReadTrialSeries(file, 0, 2, 1, 1, 2020, 2, 1, series, error)) << error;
    EXPECT_FLOAT_EQ(series[0][1], 0.0f);
    // Outside the file, or past its period: refused.
    EXPECT_FALSE(ReadTrialSeries(file, 0, 9, 1, 3, 2020, 24, 1, series, error));
    // Only 24 hours are left from 2 January on, so a request for 25 goes one hour too far.
    EXPECT_FALSE(ReadTrialSeries(file, 0, 9, 1, 2, 2020, 25, 1, series, error));
    EXPECT_NE(error.find("pass the end"), std::string::npos) << error;
    // A trial the file does not hold: the short read names the file.
    EXPECT_FALSE(ReadTrialSeries(file, 0, 9, 1, 1, 2020, 24, 4, series, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

TEST_F(AggregateAccessTest, HistogramAndVariationOverTheFile) {
    AggregateFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, *AggregateKindOf(1), vars, error)) << error;
    std::vector<std::vector<float>> series;
    // Variable 11 is the third one recorded, so the cells read are those of position 3.
    ASSERT_TRUE(ReadTrialSeries(file, 0, 11, 1, 1, 2020, 48, 3, series, error)) << error;
    std::vector<float> values;
    std::vector<long> loss, occ;
    for (const auto& trial : series) {
        mc::TrialSeries s;
        for (float x : trial) s.Add(x);
        values.push_back(mc::TrialValue(s, 11, 48));
        loss.push_back(s.lossHours);
        occ.push_back(s.occurrences);
    }
    // "Load (MWh)" is summed: trial t = 48 x (10000 t + 3) + 100 x (0 + ... + 47).
    for (int t = 1; t <= 3; ++t)
        EXPECT_FLOAT_EQ(values[static_cast<std::size_t>(t - 1)], 48.0f * (10000 * t + 3) + 100.0f * 1128);
    // Every cell is above zero, so all 48 hours count as loss hours, and being unbroken they form
    // a single occurrence.
    EXPECT_EQ(loss[0], 48);
    EXPECT_EQ(occ[0], 1);
    const mc::Histogram h = mc::ComputeHistogram(values, 11, loss, occ, 48);
    EXPECT_FLOAT_EQ(h.median, values[1]);
    // The trial values lie an equal 480000 apart: 592944, 1072944 and 1552944. The smallest falls
    // in the first bin, the largest in the last and the middle one in the bin at index 5.
    EXPECT_EQ(h.counts.front(), 1);
    EXPECT_EQ(h.counts.back(), 1);
    EXPECT_EQ(h.counts[5], 1);
    // Entry 2 is the mean of the first three trials, which here is all of them.
    EXPECT_FLOAT_EQ(mc::RunningMeans(values)[2], (values[0] + values[1] + values[2]) / 3);
}

TEST_F(AggregateAccessTest, RowCellsOfTrialsAndTheOneTrialExport) {
    AggregateFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, *AggregateKindOf(1), vars, error)) << error;
    // Rows: South, a row the file lacks, north.
    const std::vector<std::string> rows = {"SOUTH", "West", "north"};
    // The result has one entry for each element of the file, holding the row it fills: North goes
    // to row 2 and South to row 0. West is in no entry, which is why its cells stay 0.
    EXPECT_EQ(MatchAggregateRows(file, rows), (std::vector<int>{2, 0}));
    std::vector<float> cells;
    // Two hours from 2 January for trials 2 to 3, with -1 asking for values that are not rounded.
    ASSERT_TRUE(ReadRowCells(file, rows, 5, 1, 2, 2020, 2, 2, 3, -1, cells, error)) << error;
    // The cells are ordered by hour, then trial, then row, so a cell is found at (hour * trials +
    // trial) * rows + row, with the trial counted from the first one requested.
    ASSERT_EQ(cells.size(), 2u * 2 * 3);
    // Hour 1 (record 24 of the trial), trial 3, row north: element 0, position 1.
    EXPECT_FLOAT_EQ(cells[(1 * 2 + 1) * 3 + 2], Cell(3, 25, 0, 1));
    // The first cell is hour 24 of trial 2 for South, element 1 of the file: 20000 + 2400 + 10 + 1
    // = 22411.
    EXPECT_FLOAT_EQ(cells[(0 * 2 + 0) * 3 + 0], Cell(2, 24, 1, 1));
    EXPECT_FLOAT_EQ(cells[(0 * 2 + 0) * 3 + 1], 0);
    EXPECT_FALSE(ReadRowCells(file, rows, 5, 1, 2, 2020, 25, 1, 1, -1, cells, error));

    TimeOfUse tou;
    tou.SetWindows(7, 23, 0, 0, 0, 0, 6, false);
    tou.SetHolidays({});
    const OleDateTime day(2020, 1, 1);
    // Two cells for two columns make one hour and so one data row. The time-of-use label in the
    // expected text is taken from the same tou object, so this checks where the label stands and
    // not what it says.
    const std::string text = AggregateHourlyText("Area", "Load (MWh)", 2020, day, day, {"North", "South"},
                                                 {10.0041f, 20.5f}, 1, tou);
    EXPECT_EQ(text, "Area Hourly 'Load (MWh)' Data for Year 2020\r\n\r\n(From the first hour of 1/1/2020 to the last "
                    "hour of 1/1/2020. Column identifier -- Area Name)\r\n\r\nDate, Hour, TOU,North,South\r\n" +
                        tou.GetHourLabel(day, 1, "Integer") + ",10.0041,20.5\r\n");
}

TEST(AggregateExport, FourDecimals) {
    // Values written to a file and read back rounded to 4 decimals.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tq_agground_" + std::to_string(::getpid()) + ".bin")).string();
    const ExpandedVariables v = ExpandVariables(ExpandedKind::Aggregate, "1", "0", "", "");
    testing::ResultBytes b;
    b.Header(2020, 1, 1, 2020, 1, 1).I32(1).I32(1).Field("System", 20);
    const float values[] = {1.00005f, 2.00015f, 0.123449f, -3.00025f};
    // The header promises one day, so all 24 hours are written by repeating the four values. The
    // read below takes the first four hours only.
    for (int h = 0; h < 24; ++h) b.F32(values[h % 4]);
    b.Save(path);
    AggregateFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, *AggregateKindOf(4), v, error)) << error;
    std::vector<float> cells;
    ASSERT_TRUE(ReadRowCells(file, {"system"}, 1, 1, 1, 2020, 4, 1, 1, 4, cells, error)) << error;
    // The float32 values of 1.00005 and 2.00015 lie just below their halves.
    EXPECT_EQ(cells, (std::vector<float>{1.0f, 2.0001f, 0.1234f, -3.0003f}));
    std::filesystem::remove(path);
}

TEST(AggregateChart, RefusalsSlotsAndRequests) {
    struct Case {
        bool exchange;
        int marked;
        bool late;
        int slots, rows;
        const char* says;
    };
    // The rows also fix the order of the checks. The first row has an exchange variable, nothing
    // marked and a late start date, yet only the exchange is reported; the second reports the
    // missing mark before the date. Each later row passes the checks above it and fails the next,
    // and the last breaks none.
    const Case cases[] = {
        {true, 0, true, 0, 0, "Energy exhcange cannot be plotted. Please do 'Hourly Export'."},
        {false, 0, true, 0, 0, "Please select Area to plot!"},
        {false, 1, true, 0, 0, "Plot Start Date cannot be later than the Plot End Data"},
        {false, 1, false, 0, 1, "No variable is selected."},
        {false, 1, false, 11, 1, "Only up to 10 veriables can be plotted."},
        {false, 1, false, 2, 2, "Only one item can be selected with plotting multiple variables."},
        {false, 3, false, 1, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AggregatePlotRefusal("Area", c.exchange, c.marked, c.late, c.slots, c.rows), c.says);

    // E = 11 with the emission amount checked: 11 slots.
    const std::string flags = std::string(23, '0') + "11";
    const ExpandedVariables e11 = ExpandVariables(ExpandedKind::Aggregate, flags, "1", std::string(11, '1'), "");
    // One entry for each of the 28 boxes, counted from 0, so checked[23] is box 24.
    std::vector<bool> checked(28, false);
    checked[23] = true;
    // The single checked emission box expands into one slot for each of the eleven marks in its
    // list.
    EXPECT_EQ(CheckedSlots(e11, checked).size(), 11u);
    checked[1] = true;
    checked[24] = true;
    // With two marks in each list, box 24 takes slots 24 and 25 and box 25 takes slots 26 and 27.
    const ExpandedVariables e2 = ExpandVariables(ExpandedKind::Aggregate, flags, "1", "11", "11");
    // Box 2 gives slot 2 although its flag is 0 in the variable string, so a variable that was not
    // recorded is still plotted.
    EXPECT_EQ(CheckedSlots(e2, checked), (std::vector<int>{2, 24, 25, 26, 27}));
    // Emission model off: the emission boxes give no slot.
    EXPECT_EQ(CheckedSlots(ExpandVariables(ExpandedKind::Aggregate, flags, "0", "11", ""), checked),
              std::vector<int>{2});

    // Two decimals, halves to even, then the average of the rounded values.
    const std::vector<float> cells = {RoundedValue(10.004f, 2), RoundedValue(20.006f, 2)};
    EXPECT_FLOAT_EQ(cells[0], 10.0f);
    EXPECT_FLOAT_EQ(cells[1], 20.01f);
    // The number after the variable name picks the form: 1 averages the items into one curve, 2
    // adds them up, and 0 draws one curve for each item. Here the average is (10.00 + 20.01) / 2 =
    // 15.005.
    const PlotRequest avg =
        AggregateOneVariableRequest("Area", "Load (MWh)", 1, {"North", "South"}, cells, 1, "1/1/2020", "1/1/2020", false);
    EXPECT_EQ(avg.names, std::vector<std::string>{"Average of Area 'North' and 'South'"});
    EXPECT_FLOAT_EQ(avg.curves[0][0], 15.005f);
    EXPECT_EQ(avg.subTitle, "Average");
    EXPECT_EQ(AggregateOneVariableRequest("Area", "L", 1, {"North", "South", "West"}, {0, 0, 0}, 1, "", "", false)
                  .names[0],
              "Average of Area 'North' and 'South' and 'West'");
    const PlotRequest sum = AggregateOneVariableRequest("Area", "L", 2, {"N", "S"}, cells, 1, "", "", false);
    EXPECT_FLOAT_EQ(sum.curves[0][0], 30.01f);
    const PlotRequest each = AggregateOneVariableRequest("Area", "L", 0, {"N", "S"}, cells, 1, "1/1/2020", "1/1/2020", true);
    EXPECT_EQ(each.NumPlot(), 2);
    EXPECT_TRUE(each.sorted);
    // Building the chart logic from the request shows that a curve with a single hour is accepted.
    EXPECT_NO_THROW(ChartLogic{each});
    const PlotRequest multi =
        AggregateSlotsRequest("Area", "North", {"Load (MWh)", "RU A. S. Price"}, {1, 2, 3, 4}, 2, "1/1/2020", "1/1/2020", false);
    EXPECT_EQ(multi.plotInfo, "Area: North");
    // The values come hour by hour with the slots side by side: {1, 2} is the first hour and {3,
    // 4} the second. The curve of the second slot is therefore 2, 4.
    EXPECT_EQ(multi.curves[1], (std::vector<float>{2, 4}));
    EXPECT_NO_THROW(ChartLogic{multi});
}

// What the readers report: hours of one trial, trials of several; the
// summary the directory, then each trial's hours of the year.
TEST_F(AggregateAccessTest, ReadersReportHoursOfOneTrialOrTrials) {
    AggregateFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, *AggregateKindOf(1), vars, error)) << error;
    using Steps = std::vector<std::pair<std::int64_t, std::int64_t>>;
    const std::vector<std::string> rows = {"South", "North"};
    std::vector<float> cells, quiet;
    struct Case {
        const char* what;
        // Each case passes the callback of its recorder to one reader and returns whether the read
        // succeeded, so the loop below can treat all the readers alike.
        std::function<bool(testing::ProgressSteps&)> run;
        Steps expected;
    };
    const std::vector<Case> cases = {
        {"one trial of rows",
         [&](testing::ProgressSteps& s) {
             // Trials 2 to 2 are a single trial, so the progress counts its 48 hours. The next
             // case covers trials 1 to 3 and counts three trials instead.
             return ReadRowCells(file, rows, 5, 1, 1, 2020, 48, 2, 2, 4, cells, error, s.Callback());
         },
         testing::ProgressSteps::Counting(48)},
        {"all trials of rows",
         [&](testing::ProgressSteps& s) {
             return ReadRowCells(file, rows, 5, 1, 1, 2020, 48, 1, 3, -1, cells, error, s.Callback());
         },
         testing::ProgressSteps::Counting(3)},
        {"slots of one element",
         [&](testing::ProgressSteps& s) {
             return ReadSlotCells(file, "north", {5, 9}, 1, 2, 2020, 24, 1, 2, cells, error, s.Callback());
         },
         testing::ProgressSteps::Counting(24)},
        {"slots of an element the file lacks",
         [&](testing::ProgressSteps& s) {
             // The element is missing but its hours are still counted, unlike the trial figures
             // below, which report one finished step.
             return ReadSlotCells(file, "Gone", {5}, 1, 1, 2020, 2, 1, 2, cells, error, s.Callback());
         },
         testing::ProgressSteps::Counting(2)},
        {"trial figures",
         [&](testing::ProgressSteps& s) {
             TrialFigures f;
             return CollectTrialFigures(file, "North", 9, 1, 1, 2020, 48, 3, f, error, s.Callback());
         },
         testing::ProgressSteps::Counting(3)},
        {"trial figures of an element the file lacks",
         [&](testing::ProgressSteps& s) {
             TrialFigures f;
             // There is nothing to read for a missing element, so the only step reported is the
             // final one, 3 of 3.
             return CollectTrialFigures(file, "Gone", 9, 1, 1, 2020, 48, 3, f, error, s.Callback());
         },
         Steps{{3, 3}}},
    };
    for (const auto& c : cases) {
        testing::ProgressSteps steps;
        ASSERT_TRUE(c.run(steps)) << c.what << ": " << error;
        EXPECT_EQ(steps.seen, c.expected) << c.what;
    }
    // Watching progress leaves the values as they are.
    ASSERT_TRUE(ReadRowCells(file, rows, 5, 1, 1, 2020, 48, 1, 3, -1, cells, error));
    // The same read as the line above but with a callback that ignores its arguments, so the two
    // results can differ only through the reporting.
    ASSERT_TRUE(ReadRowCells(file, rows, 5, 1, 1, 2020, 48, 1, 3, -1, quiet, error, [](auto, auto) {}));
    EXPECT_EQ(cells, quiet);

    TimeOfUse tou;
    tou.SetWindows(7, 23, 7, 23, 7, 23, 6, false);
    tou.SetHolidays({});
    std::vector<std::vector<AggregateMonthRecord>> months;
    std::vector<AggregateSummaryRecord> year;
    testing::ProgressSteps steps;
    ASSERT_TRUE(SummarizeYear(file, {{2, "south"}}, 1, 3, tou, months, year, error, steps.Callback())) << error;
    // The directory steps count to 2, the number of elements in the file, although only one row is
    // asked for. The hours then start again from the beginning for each of the three trials.
    Steps expected = testing::ProgressSteps::Counting(2);
    for (int t = 1; t <= 3; ++t)
        for (const auto& s : testing::ProgressSteps::Counting(48)) expected.push_back(s);
    EXPECT_EQ(steps.seen, expected);
}

TEST_F(AggregateAccessTest, SlotCellsOfOneElement) {
    AggregateFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, *AggregateKindOf(1), vars, error)) << error;
    std::vector<float> cells;
    // Two hours of trial 2, with the three variables side by side within an hour, which gives the
    // six cells checked next.
    ASSERT_TRUE(ReadSlotCells(file, "south", {5, 9, 11}, 1, 1, 2020, 2, 2, -1, cells, error)) << error;
    ASSERT_EQ(cells.size(), 6u);
    // Hour 1, third variable: trial 2, South, position 3, so 20000 + 100 + 10 + 3 = 20113.
    EXPECT_FLOAT_EQ(cells[3 + 2], Cell(2, 1, 1, 3));
    // A name the file lacks is no error: the read succeeds and gives a 0 for each hour.
    ASSERT_TRUE(ReadSlotCells(file, "Nowhere", {5}, 1, 1, 2020, 2, 1, 2, cells, error)) << error;
    EXPECT_EQ(cells, (std::vector<float>{0, 0}));
}

}  // namespace
}  // namespace tq::app

namespace tq::app {
namespace {

TEST_F(AggregateAccessTest, TrialFiguresOfAnElement) {
    AggregateFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, *AggregateKindOf(1), vars, error)) << error;
    TrialFigures f;
    // Variable 9 is position 2 and North is element 0, so every hour has a load above zero and
    // each trial is one unbroken run of 48 loss hours.
    ASSERT_TRUE(CollectTrialFigures(file, "North", 9, 1, 1, 2020, 48, 3, f, error)) << error;
    ASSERT_EQ(f.values.size(), 3u);
    EXPECT_EQ(f.lossHours[2], 48);
    EXPECT_EQ(f.occurrences[2], 1);
    // Unserved load is summed over the hours.
    double sum = 0;
    // Trial 2 adds up to 48 * 20002 + 100 * 1128 = 1072896. The sum is kept in double and narrowed
    // once at the end.
    for (long l = 0; l < 48; ++l) sum += Cell(2, l, 0, 2);
    EXPECT_FLOAT_EQ(f.values[1], static_cast<float>(sum));
    // A name the file lacks: zeros, one bin.
    ASSERT_TRUE(CollectTrialFigures(file, "Gone", 9, 1, 1, 2020, 48, 3, f, error)) << error;
    // The same figures object is used again, so the call has to replace the three earlier values
    // and not add to them.
    EXPECT_EQ(f.values, (std::vector<float>{0, 0, 0}));
    // Three equal values have no spread to divide into bins, and all of them land in the bin at
    // index 5.
    EXPECT_EQ(mc::ComputeHistogram(f.values, 9, f.lossHours, f.occurrences, 48).counts[5], 3);
}

TEST_F(AggregateAccessTest, SummaryOfTheYearFromTheFile) {
    AggregateFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, *AggregateKindOf(1), vars, error)) << error;
    TimeOfUse tou;
    tou.SetWindows(7, 23, 7, 23, 7, 23, 6, false);
    tou.SetHolidays({});
    std::vector<std::vector<AggregateMonthRecord>> months;
    std::vector<AggregateSummaryRecord> year;
    // South by identifier 2 and name; a row whose identifier differs matches nothing.
    const std::vector<SummaryElement> rows = {{2, "south"}, {9, "North"}};
    ASSERT_TRUE(SummarizeYear(file, rows, 2, 2, tou, months, year, error)) << error;
    // The period lies within January, so there is one month. The records are indexed by month
    // first and then by row.
    ASSERT_EQ(months.size(), 1u);
    double generation = 0;
    // Generation is variable 5, position 1 of South: for trial 2 that is 48 * 20011 + 100 * 1128 =
    // 1073328.
    for (long l = 0; l < 48; ++l) generation += Cell(2, l, 1, 1);
    EXPECT_NEAR(year[0].sections[kAllHours].generation, generation, 1e-3);
    EXPECT_NEAR(months[0][0].sections[kAllHours].generation, generation, 1e-3);
    // On-peak and off-peak hours divide the period between them without gap or overlap, so their
    // generation adds up to the total.
    EXPECT_NEAR(year[0].sections[kOnPeak].generation + year[0].sections[kOffPeak].generation, generation, 1e-3);
    // North has identifier 1 in the file, so the row asking for 9 stays in its place with zeros.
    EXPECT_EQ(year[1].sections[kAllHours].generation, 0);
    // The record carries the name as requested, not the spelling stored in the file.
    EXPECT_EQ(year[0].name, "south");

    // All three trials: totals are sums over the trials.
    ASSERT_TRUE(SummarizeYear(file, rows, 1, 3, tou, months, year, error)) << error;
    double all = 0;
    for (int t = 1; t <= 3; ++t)
        for (long l = 0; l < 48; ++l) all += Cell(t, l, 1, 1);
    // The three trials add up to 3219984, so the tolerance is ten times wider than for a single
    // trial.
    EXPECT_NEAR(year[0].sections[kAllHours].generation, all, 1e-2);
}

}  // namespace
}  // namespace tq::app

namespace tq::app {
namespace {

TEST(AggregateCaptionsTest, PricingZonesAndOwnersRenameTheirBoxes) {
    struct Case {
        int setType;
        std::size_t box;
        const char* caption;
    };
    // Spillage moves with the set type: it is box 19 for type 3 but box 20 for type 5, where
    // Pumping takes box 19. The boxes are counted from 0.
    for (const Case& c : {Case{1, 3, "Simple Average LMP($/MWh)"}, Case{2, 3, "Avg LMP by Users Weights ($/MWh)"},
                          Case{5, 19, "Pumping (MWh)"}, Case{5, 20, "Spillage (MWh)"},
                          Case{3, 19, "Spillage (MWh)"}, Case{3, 20, "Fixed Init. Export (MWh)"}}) {
        const auto captions = AggregateCaptions(c.setType);
        // The size is asserted before any caption is indexed, since a shorter list would be read
        // past its end.
        ASSERT_EQ(captions.size(), 28u);
        EXPECT_EQ(captions[c.box], c.caption) << c.setType;
    }
    EXPECT_EQ(AggregateFormCaption(*AggregateKindOf(4)), "System : Variable Plot and Report");
}

}  // namespace
}  // namespace tq::app

namespace tq::app {
namespace {

// The cells as read one record at a time, hour by hour across the trials.
bool RecordByRecord(const AggregateFile& file, const std::vector<std::string>& rows, int x, long hours,
                    int trials, std::vector<float>& cells, std::string& error) {
    // Entry e tells which requested row element e of the file fills, or is negative when nobody
    // asked for that element.
    const std::vector<int> match = MatchAggregateRows(file, rows);
    // All cells start at 0, so rows that match no element, and records after a failed read, keep
    // that value.
    cells.assign(static_cast<std::size_t>(hours) * trials * rows.size(), 0.0f);
    std::vector<float> record;
    for (long l = 0; l < hours; ++l)
        for (int t = 0; t < trials; ++t) {
            // A trial fills a block of `hours` records, so hour l of trial t is record t * hours +
            // l. This holds only when the request covers the whole period of the file. With 744
            // hours, hour 5 of the third trial is record 2 * 744 + 5 = 1493.
            if (!file.ReadRecord(static_cast<std::int64_t>(t) * hours + l, record, error)) return false;
            for (std::size_t e = 0; e < match.size(); ++e)
                if (match[e] >= 0)
                    cells[(static_cast<std::size_t>(l) * trials + t) * rows.size() + match[e]] =
                        file.Value(record, static_cast<std::int64_t>(e), x);
        }
    return true;
}

// A month of three trials, read in runs of records: the same cells as record
// by record, and for a file cut short the same error, naming the first
// record missing in hour order.
TEST(AggregateRowCells, RunsOfRecordsReadAsRecordByRecord) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tq_aggruns_" + std::to_string(::getpid()) + ".bin")).string();
    const ExpandedVariables vars = ExpandVariables(ExpandedKind::Aggregate, "00001000101", "0", "", "");
    testing::ResultBytes b;
    b.Header(2020, 1, 1, 2020, 1, 31).I32(2);
    b.I32(1).Field("North", 20).Field("R1", 20);
    b.I32(2).Field("South", 20).Field("R1", 20);
    const long hours = 31 * 24;
    for (int t = 1; t <= 3; ++t)
        for (long l = 0; l < hours; ++l)
            for (int e = 0; e < 2; ++e)
                for (int p = 1; p <= 3; ++p) b.F32(Cell(t, l, e, p));
    b.Save(path);
    const auto full = std::filesystem::file_size(path);
    // A record is 2 elements * 3 values * 4 bytes = 24 bytes. A cut of 4 bytes damages the very
    // last record only. A cut of 24 * 300 + 8 removes 300 records and damages one more, so the
    // first record missing in hour order is hour 443 of the third trial, counted from 0.
    for (const std::uintmax_t cut : {std::uintmax_t{0}, std::uintmax_t{4}, std::uintmax_t{24 * 300 + 8}}) {
        // The cuts grow from one pass to the next, so the file only ever shrinks. Going back to a
        // smaller cut would fill the end with zeros and not with the lost data.
        std::filesystem::resize_file(path, full - cut);
        AggregateFile file;
        std::string error;
        // Opening has to succeed on the shortened file too; the loss shows only when the records
        // are read.
        ASSERT_TRUE(file.Open(path, *AggregateKindOf(1), vars, error)) << error;
        for (int x : {5, 9, 11}) {
            std::vector<float> cells, expected;
            std::string gotError, expectedError;
            // The rows are in another order than the file, differ in case and include a name the
            // file lacks, so the mapping is tested together with the reading.
            const bool got = ReadRowCells(file, {"south", "East", "NORTH"}, x, 1, 1, 2020, hours, 1, 3, -1, cells, gotError);
            const bool want = RecordByRecord(file, {"south", "East", "NORTH"}, x, hours, 3, expected, expectedError);
            EXPECT_EQ(got, want) << cut;
            // Comparing the two readers alone would also pass if both failed on the whole file, so
            // the outcome itself is fixed here.
            EXPECT_EQ(got, cut == 0);
            EXPECT_EQ(gotError, expectedError) << cut;
            // This holds after a failed read as well: cells before the missing record in hour
            // order are filled, and the rest are 0.
            EXPECT_EQ(cells, expected) << cut << " x " << x;
        }
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tq::app
