// The chart logic both chart windows share.
#include <gtest/gtest.h>

#include "app/core/results/PlotRequest.h"

#include <tuple>

namespace tq::app {
namespace {

PlotRequest Hourly(int curves, int points, const std::string& start = "1/1/2015") {
    PlotRequest r;
    for (int c = 0; c < curves; ++c) {
        r.curves.emplace_back();
        // Steps of 7 modulo 50 rise and then wrap: curve 0 runs 0, 7, ... 49, 6, 13. The data is
        // therefore never in order by chance in the longer curves, and the duration tests really
        // need the sort.
        for (int p = 0; p < points; ++p) r.curves.back().push_back(static_cast<float>((p * 7 + c) % 50));
        r.names.push_back("Curve " + std::to_string(c + 1));
    }
    r.mainTitle = r.yLabel = "LMP ($/MWh)";
    r.subTitle = "No Aggregation";
    r.dateStart = start;
    r.dateEnd = "1/31/2015";
    r.caseName = "Case";
    r.today = "12/14/2026";
    return r;
}

TEST(ChartLogic, XValuesAndLabelsOfEachChart) {
    struct Case {
        const char* what;
        PlotRequest request;
        double firstX, secondX;
        std::string xLabel, caption;
    };
    // January has 31 x 24 = 744 hours, so a chart from 1 February starts at hour of year 745.
    PlotRequest feb = Hourly(3, 744, "2/1/2015");
    PlotRequest sorted = Hourly(3, 744);
    sorted.sorted = true;
    PlotRequest histogram = Hourly(2, 20);
    histogram.option = kHistogramChart;
    // Histogram x values are offset + index x step, here 10 and then 12.5. The start date is
    // cleared below because this chart takes nothing from it.
    histogram.step = 2.5f;
    histogram.offset = 10.0f;
    histogram.subTitle = "LMP ($/MWh)";
    histogram.dateStart.clear();
    PlotRequest trial = Hourly(1, 5);
    trial.option = kTrialChart;
    PlotRequest multi = Hourly(2, 24, "2/1/2015");
    multi.multiY = true;
    multi.labels = {"LMP ($/MWh)", "Load (MW)"};
    PlotRequest multiSorted = multi;
    multiSorted.sorted = true;
    PlotRequest multiTrial = multi;
    // For the multi-axis window, option 3 gives the trial axis: x counts from 0 and the label is
    // the shorter "Trial".
    multiTrial.option = 3;
    const Case cases[] = {
        {"from 1 February", feb, 745, 746, "Hour", "Tarvolen Plotting: Hourly Report"},
        {"duration", sorted, 1, 2, "Duration Hour", "Tarvolen Plotting: Hourly Report"},
        {"histogram", histogram, 10, 12.5, "LMP ($/MWh)", "Tarvolen Plotting: Histogram"},
        {"trial", trial, 0, 1, "Number of Trial", "Tarvolen Plotting: Hourly Report"},
        {"multi-axis", multi, 745, 746, "Hour", "Tarvolen Plotting: Hourly Report"},
        // The multi-axis window sorts but keeps the hours of the year.
        {"multi-axis duration", multiSorted, 745, 746, "Hour", "Tarvolen Plotting: Hourly Report"},
        {"multi-axis trial", multiTrial, 0, 1, "Trial", "Tarvolen Plotting: Hourly Report"},
    };
    for (const Case& c : cases) {
        const ChartLogic logic(c.request);
        const auto curves = logic.Curves();
        // Curves() can come back empty when no box is checked, so it is tested before it is
        // dereferenced.
        ASSERT_TRUE(curves) << c.what;
        // Exact comparison is fine here, since whole numbers and 12.5 have exact binary forms.
        EXPECT_EQ(curves->front().x[0], c.firstX) << c.what;
        EXPECT_EQ(curves->front().x[1], c.secondX) << c.what;
        EXPECT_EQ(logic.XLabel(), c.xLabel) << c.what;
        EXPECT_EQ(logic.Caption(), c.caption) << c.what;
    }
}

TEST(ChartLogic, DurationStartsWithTheLargestValue) {
    PlotRequest r = Hourly(3, 744);
    r.sorted = true;
    const ChartLogic logic(r);
    const auto curves = logic.Curves();
    ASSERT_TRUE(curves);
    for (const ChartCurve& c : *curves) {
        EXPECT_EQ(c.y.front(), *std::max_element(c.y.begin(), c.y.end()));
        // Going backwards, the values must be ascending, which is the same as descending from the
        // front. Equal neighbours are allowed, and the data repeats every 50 points.
        EXPECT_TRUE(std::is_sorted(c.y.rbegin(), c.y.rend()));
    }
}

// Follows the check boxes: which ones are visible, what unchecking does to the curves, and which
// boxes each chart type starts with.
TEST(ChartLogic, BoxesAndRePlot) {
    ChartLogic logic(Hourly(3, 24));
    for (int b = 0; b < kMaxCurves; ++b) EXPECT_EQ(logic.BoxVisible(b), b < 3) << b;
    logic.SelectAll(false);
    logic.SetBox(5, true);  // hidden: nothing happens
    EXPECT_FALSE(logic.BoxChecked(5));
    EXPECT_FALSE(logic.Curves());  // the window shows the message and keeps its curves
    EXPECT_STREQ(ChartLogic::NoCurveMessage(), "You must select at least one checkbox.");
    logic.SelectAll(true);
    logic.SetBox(1, false);
    const auto curves = logic.Curves();
    ASSERT_EQ(curves->size(), 2u);
    // source is the zero-based index in the request, not the position among the drawn curves. With
    // box 1 off, the second drawn curve is still request curve 2, "Curve 3".
    EXPECT_EQ(curves->at(1).source, 2);  // keeps its name and colour
    EXPECT_EQ(curves->at(1).name, "Curve 3");

    PlotRequest histogram = Hourly(2, 10);
    histogram.option = kHistogramChart;
    histogram.dateStart.clear();
    const ChartLogic h(histogram);
    EXPECT_TRUE(h.Bars());
    EXPECT_FALSE(h.BoxChecked(1));  // the second curve starts hidden
    EXPECT_TRUE(h.ShowStatistics());
    EXPECT_FALSE(h.ShowDates());
    // The next default request is an hourly line chart again.
    const ChartLogic next(Hourly(2, 10));
    EXPECT_FALSE(next.Bars());
    EXPECT_EQ(next.XLabel(), "Hour");

    PlotRequest stats = Hourly(6, 10);
    stats.option = kStatisticsChart;
    const ChartLogic s(stats);
    // A statistics chart shows six boxes but starts with the first three checked.
    for (int b = 0; b < 6; ++b) EXPECT_EQ(s.BoxChecked(b), b < 3) << b;
}

// x is the hour of the year counted from 1, and the hours of a day run from 1 to 24. Hour 24 is
// therefore still 1 January, and hour 25 is 1:00 on the 2nd.
TEST(ChartLogic, PickedPointTime) {
    struct Case {
        PlotRequest request;
        double x;
        std::optional<std::string> time;
        std::string warning;
    };
    PlotRequest sorted = Hourly(1, 24);
    sorted.sorted = true;
    // 2016 has 366 days, or 8784 hours, so x = 8784 is its last hour. The same x lies outside
    // 2015, which ends at 8760.
    PlotRequest leap = Hourly(1, 24, "1/1/2016");
    const Case cases[] = {
        {Hourly(1, 24), 24, "1/1/2015 24:00", ""},
        {Hourly(1, 24), 25, "1/2/2015 1:00", ""},
        {Hourly(1, 24), 8784, std::nullopt, "The hour of year is out of range. Please correct."},
        {Hourly(1, 24), 0, std::nullopt, "The hour of year is out of range. Please correct."},
        {leap, 8784, "12/31/2016 24:00", ""},
        {sorted, 24, "1/1/2015 24:00", ""},  // a duration chart reads x as an hour too
    };
    for (const Case& c : cases) {
        const ChartLogic logic(c.request);
        std::string warning;
        // Out of range gives no time and fills the warning; a valid x must leave the warning
        // empty.
        EXPECT_EQ(logic.PickedTime(c.x, warning), c.time) << c.x;
        EXPECT_EQ(warning, c.warning) << c.x;
    }
    // A start date that is no date (a duration chart opens without one): the
    // picked point's time is an error the window shows as "Err=...".
    sorted.dateStart = "someday";
    // Construction succeeds because a one-axis duration chart numbers its x values from 1 without
    // a date. The bad date comes to light only when a point is picked.
    const ChartLogic noDate(sorted);
    std::string warning;
    try {
        (void)noDate.PickedTime(24, warning);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Type mismatch", 0), 0u) << e.what();
    }
}

TEST(ChartLogic, MultiAxisLabelsTitlesAndColours) {
    PlotRequest r = Hourly(5, 24);
    r.multiY = true;
    r.labels = {"LMP ($/MWh)", "Load (MW)", "Delivery Factor", "A (x)", "B (y)"};
    const ChartLogic logic(r);
    // The label is cut at the opening bracket and the blank before it stays. A label without a
    // bracket is kept whole.
    EXPECT_EQ(logic.AxisLabel(0), "LMP ");
    EXPECT_EQ(logic.AxisLabel(1), "Load ");
    EXPECT_EQ(logic.AxisLabel(2), "Delivery Factor");
    EXPECT_EQ(logic.Title(), "Multiple Variable Plotting");
    EXPECT_EQ(logic.SubTitle(), "Case, 12/14/2026");
    EXPECT_EQ(logic.Curves()->size(), 5u);
    r.option = 3;
    // With option 3, the trial chart, the unit in brackets stays in the label.
    EXPECT_EQ(ChartLogic(r).AxisLabel(0), "LMP ($/MWh)");
    // The one-axis window has ten colours, none black; the multi-axis
    // window draws a fifth and further axis black.
    for (std::size_t i = 0; i < CurveColors().size(); ++i) {
        const Rgb c = CurveColors()[i];
        EXPECT_NE(c.r + c.g + c.b, 0);
    }
    // Turns a colour into a tuple so that its three channels are compared in one expectation.
    const auto rgb = [](const Rgb& c) { return std::make_tuple(c.r, c.g, c.b); };
    EXPECT_EQ(rgb(logic.Color(3)), std::make_tuple(0, 255, 255));
    EXPECT_EQ(rgb(logic.Color(4)), std::make_tuple(0, 0, 0));
    EXPECT_EQ(rgb(ChartLogic(Hourly(5, 24)).Color(4)), std::make_tuple(176, 48, 96));
}

TEST(ChartLogic, RefusesRequestsOutsideTheLimits) {
    // Each request breaks one limit: 11 curves, 8785 points (one more than the hours of a leap
    // year), no curve at all, and a chronological chart whose start date cannot be read.
    EXPECT_THROW(ChartLogic(Hourly(11, 24)), std::invalid_argument);
    EXPECT_THROW(ChartLogic(Hourly(1, 8785)), std::invalid_argument);
    EXPECT_THROW(ChartLogic(Hourly(0, 24)), std::invalid_argument);
    EXPECT_THROW(ChartLogic(Hourly(1, 24, "no date")), std::invalid_argument);
    // The multi-axis window's duration chart keeps the hour-of-year x
    // values: it needs its start date as much as the chronological one.
    PlotRequest multiSorted = Hourly(2, 24, "no date");
    multiSorted.multiY = true;
    multiSorted.sorted = true;
    // The braces matter: ChartLogic(multiSorted); would be parsed as the declaration of a new
    // variable named multiSorted, not as the construction under test.
    EXPECT_THROW(ChartLogic{multiSorted}, std::invalid_argument);
    multiSorted.dateStart = "2/1/2015";
    EXPECT_EQ(ChartLogic(multiSorted).XOffset(), 745.0);
}

TEST(ChartLogic, MissingValuesSplitCurvesAndBarsAreStepped) {
    const std::vector<double> y = {1, 2, kMissingValue, 3, kMissingValue, kMissingValue, 4};
    // Segments are half-open index pairs. Indexes 0 and 1 give {0, 2}, the lone value at 3 gives
    // {3, 4}, and the two missing values in a row leave no empty segment.
    EXPECT_EQ(CurveSegments(y), (std::vector<std::pair<int, int>>{{0, 2}, {3, 4}, {6, 7}}));
    ChartCurve c;
    c.x = {10, 12.5};
    c.y = {3, 5};
    std::vector<double> x, v;
    // The outline rises from 0 at 10, runs level to 12.5, steps from 3 to 5, runs to 15 and drops
    // to 0. Two bars need 2 x 2 + 2 = 6 points.
    SteppedBars(c, 2.5, x, v);
    EXPECT_EQ(x, (std::vector<double>{10, 10, 12.5, 12.5, 15, 15}));
    EXPECT_EQ(v, (std::vector<double>{0, 3, 3, 5, 5, 0}));
}

// Axis ranges and tick intervals: a flat line gets a band around it, ticks
// fall on 1, 2 or 5 times a power of ten, never below the minimum step.
TEST(ChartLogic, AxisRangesAndTickIntervals) {
    // The band is 10 percent of the absolute value on both sides: 400 gives 360 to 440 and -50
    // gives -55 to -45. Zero has no such share, so it gets -1 to 1. A real range is returned
    // unchanged.
    const std::tuple<double, double, double, double> ranges[] = {
        {1, 72, 1, 72}, {400, 400, 360, 440}, {0, 0, -1, 1}, {-50, -50, -55, -45}};
    for (const auto& [low, high, lo, hi] : ranges) {
        const auto r = AxisRange(low, high);
        EXPECT_DOUBLE_EQ(r.first, lo) << low;
        EXPECT_DOUBLE_EQ(r.second, hi) << low;
    }
    // The fields are span, tick count, minimum and expected interval. 71 / 8 = 8.9 goes up to 10,
    // 23 / 8 = 2.9 to 5, and 160 / 8 = 20 stays. 4 / 8 = 0.5 is lifted to the minimum of 1, as is
    // a span of 0.
    const std::tuple<double, int, double, double> ticks[] = {
        {71, 8, 1, 10}, {23, 8, 1, 5}, {8759, 8, 1, 2000}, {4, 8, 1, 1}, {0.3, 8, 0, 0.05}, {160, 8, 0, 20}, {0, 8, 1, 1}};
    for (const auto& [span, count, minimum, interval] : ticks)
        EXPECT_DOUBLE_EQ(AxisTickInterval(span, count, minimum), interval) << span;
}

}  // namespace
}  // namespace tq::app
