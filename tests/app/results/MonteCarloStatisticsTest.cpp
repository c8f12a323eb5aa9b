// Statistics of an aggregate variable over Monte Carlo trials.
#include <gtest/gtest.h>

#include "app/core/results/ElementQueries.h"
#include "app/core/results/MonteCarloStatistics.h"

namespace tq::app::mc {
namespace {

TEST(MonteCarloStatistics, LossHoursAndOccurrences) {
    TrialSeries s;
    for (float x : {0.0f, 0.5f, 0.5f, 0.0f, 0.2f}) s.Add(x);
    EXPECT_EQ(s.lossHours, 3);
    EXPECT_EQ(s.occurrences, 2);
    EXPECT_NEAR(s.sum, 1.2, 1e-6);
    // A trial that starts with a loss counts it; 0.001 itself is no loss
    // and no gap either (a new occurrence needs a value below it).
    TrialSeries first;
    for (float x : {0.3f, 0.001f, 0.0011f, 0.0f, 0.4f}) first.Add(x);
    EXPECT_EQ(first.lossHours, 3);
    EXPECT_EQ(first.occurrences, 2);
    // Summed variables 5..12, hourly averages otherwise.
    EXPECT_FLOAT_EQ(TrialValue(s, 11, 5), s.sum);
    EXPECT_FLOAT_EQ(TrialValue(s, 16, 5), s.sum / 5);
    EXPECT_FLOAT_EQ(TrialValue(s, 4, 5), s.sum / 5);
    EXPECT_EQ(ValueSubtitle(9, "Unserved Load (MWh)"), "SUM of 'Unserved Load (MWh)'");
    EXPECT_EQ(ValueSubtitle(16, "Net Load (MW)"), "HOURLY AVERAGE of 'Net Load (MW)'");
}

TEST(MonteCarloStatistics, HistogramTable) {
    // n = 2: median and confidence are the second sorted value, divisor 1.
    Histogram two = ComputeHistogram({30, 10}, 5, {}, {}, 24);
    EXPECT_FLOAT_EQ(two.median, 30);
    EXPECT_FLOAT_EQ(two.confidence, 30);
    EXPECT_NEAR(two.deviation, 14.142136, 1e-4);
    EXPECT_FLOAT_EQ(two.mean, 20);
    // Ten trials of 50.
    Histogram fifty = ComputeHistogram(std::vector<float>(10, 50.0f), 5, {}, {}, 24);
    EXPECT_NEAR(fifty.min, 49.995, 1e-5);
    EXPECT_NEAR(fifty.max, 50.0049995, 1e-5);
    EXPECT_EQ(fifty.bins, 10);
    EXPECT_EQ(fifty.counts[5], 10);
    EXPECT_DOUBLE_EQ(fifty.density[5], 100);
    EXPECT_DOUBLE_EQ(fifty.accumulated[10], 100);
    // All zero.
    Histogram zero = ComputeHistogram(std::vector<float>(7, 0.0f), 5, {}, {}, 24);
    EXPECT_FLOAT_EQ(zero.min, -0.01f);
    EXPECT_FLOAT_EQ(zero.max, 0.01f);
    EXPECT_NEAR(zero.step, 0.002, 1e-9);
    EXPECT_EQ(zero.counts[5], 7);
    // B = n, at least 10.
    EXPECT_EQ(ComputeHistogram(std::vector<float>(15, 1.0f), 5, {}, {}, 24).counts.size(), 16u);
    EXPECT_EQ(ComputeHistogram({1, 2, 3, 4}, 5, {}, {}, 24).counts.size(), 11u);
    // n = 4: median index round(2.5) = 2.
    EXPECT_FLOAT_EQ(ComputeHistogram({4, 1, 3, 2}, 5, {}, {}, 24).median, 2);
}

TEST(MonteCarloStatistics, ReliabilityIndicesAndTexts) {
    // Unserved load of 2 trials over 48 hours: 3 and 1 loss hours, 2 and 1 occurrences.
    Histogram h = ComputeHistogram({1.2f, 0.5f}, kUnservedLoadVariable, {3, 1}, {2, 1}, 48);
    EXPECT_TRUE(h.reliability);
    EXPECT_FLOAT_EQ(h.lole, 2);
    EXPECT_NEAR(h.lolp, 100.0 * 2 / 48, 1e-5);
    EXPECT_FLOAT_EQ(h.occurrences, 1.5f);
    const std::string stat = HistogramStatText(h);
    EXPECT_NE(stat.find("Min=.5; Max=1.2; Mean=.85"), std::string::npos) << stat;
    EXPECT_NE(stat.find("\r\n Average EENS=0.85 MWh; Average LOLE=2 Hr; Average LOLP=4.166667 %; Average LOLE=1.5 "
                        "Occurrence"),
              std::string::npos)
        << stat;
    const std::string file = HistogramFileText(h, "Unserved Load (MWh)", {1.2f, 0.5f}, {3, 1});
    EXPECT_EQ(file.rfind("\"Unserved Load (MWh)\",\"Probability_Density\",\"Probability_Accumulated\"\r\n", 0), 0u);
    EXPECT_NE(file.find("\"\"\r\n\"Min:\",\"0.50\"\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\"Average LOLP(Occurrence):\",\"1.50\"\r\n \r\n\"Trial#\",\"Total_Load_Shedding\",\"#Hour\"\r\n"
                        "1,1.2,3\r\n2,0.5,1\r\n"),
              std::string::npos)
        << file;
    // Only the two filled bins of 0..10 are listed.
    int lines = 0;
    for (std::size_t p = file.find("\r\n"); p != std::string::npos && file.compare(p + 2, 2, "\"\"") != 0;
         p = file.find("\r\n", p + 2))
        ++lines;
    EXPECT_EQ(lines, 2);
    // Without variable 9 no reliability lines.
    const Histogram plain = ComputeHistogram({1, 2}, 5, {0, 0}, {0, 0}, 48);
    EXPECT_EQ(HistogramStatText(plain).find("EENS"), std::string::npos);
    EXPECT_EQ(HistogramFileText(plain, "Generation (MWh)", {1, 2}, {0, 0}).find("Min:"), std::string::npos);
}

TEST(MonteCarloStatistics, ProfileTrialsAndCurveNames) {
    const ProfileTrials p = PickProfileTrials({5, 9, 1, 7, 3});
    EXPECT_EQ(p.minTrial, 3);
    EXPECT_EQ(p.medianTrial, 1);
    EXPECT_EQ(p.maxTrial, 2);
    EXPECT_EQ(ProfileCurveName(ProfileCurve::Median, 7, 1234.5f, 16, 24), "Median(Trial#= 7, Avg=1,234.5)");
    EXPECT_EQ(ProfileCurveName(ProfileCurve::Min, 2, 10.0f, 9, 24), "Min(Trial#=2, Sum=240.)");
    EXPECT_EQ(ProfileCurveName(ProfileCurve::Max, 12, 0.126f, 1, 24), "Max(Trial#=12, Avg=.13)");
}

TEST(MonteCarloStatistics, VariationFile) {
    EXPECT_EQ(VariationFileText("Load (MWh)", 11, {10, 20, 60}, {}),
              "Trial,Load (MWh) Variation\r\n1,10\r\n2,15\r\n3,30\r\n");
    EXPECT_EQ(VariationFileText("Unserved Load (MWh)", 9, {2, 0}, {3, 0}),
              "Trial,Unserved Load (MWh) Variation,LOLE Variation\r\n1,2,3\r\n2,1,1.5\r\n");
}

TEST(MonteCarloStatistics, OptionalMaskDecimals) {
    EXPECT_EQ(FormatWithMask(1234.5, "###,###.##"), "1,234.5");
    EXPECT_EQ(FormatWithMask(1234567, "###,###.##"), "1,234,567.");
    EXPECT_EQ(FormatWithMask(0, "###,###.##"), ".");
    EXPECT_EQ(FormatWithMask(2.125, "###,###.##"), "2.13");
    EXPECT_EQ(FormatWithMask(-2.125, "0.00"), "-2.13");
    EXPECT_EQ(FormatWithMask(2.675, "0.00"), "2.67");  // just below the half
    EXPECT_EQ(FormatWithMask(0.126, "###,###.##"), ".13");
    EXPECT_EQ(FormatWithMask(5.25, "00.00"), "05.25");  // forced digits as before
    EXPECT_EQ(FormatWithMask(1234.5, "###,##0.00"), "1,234.50");
}

}  // namespace
}  // namespace tq::app::mc

namespace tq::app::mc {
namespace {

TEST(ReliabilityIndicesTest, TwoDaysTwoTrialsOfAnArea) {
    // Area load of 2 days: day 1 peaks at hour 5, day 2 at hour 40 (0-based 39).
    std::vector<float> load(48, 100.0f);
    load[4] = 300;
    load[39] = 250;
    load[44] = 250;  // equal later hour: the first one is the peak
    const std::vector<long> peaks = DailyPeakHours(load);
    ASSERT_EQ(peaks, (std::vector<long>{4, 39}));
    // Trial 1: 2.0 MWh in day 1's peak hour 5, 1.0 in hour 30 (not day 2's
    // peak); trial 2 none.
    std::vector<std::vector<float>> unserved(2, std::vector<float>(48, 0.0f));
    unserved[0][4] = 2.0f;
    unserved[0][29] = 1.0f;
    unserved[1][10] = 1e-6f;  // exactly 1e-6 is not counted
    const ReliabilityIndices r = ComputeReliabilityIndices(unserved, peaks);
    EXPECT_EQ("North," + ReliabilityCells(r), "North,1,0.7071068,1,0.7071068,0.5,0.7071068,1.5,0.7071068,");
    // No profile (pricing zones, owners, combined): no daily-peak LOLE.
    const ReliabilityIndices zone = ComputeReliabilityIndices(unserved, {});
    EXPECT_EQ(zone.peakDays, 0);
    EXPECT_EQ(zone.peakDaysError, 0);
    EXPECT_EQ(ReliabilityCells(ComputeReliabilityIndices({std::vector<float>(24, 0.0f)}, {})), "0,0,0,0,0,0,0,0,");
    // A day of equal loads peaks at its first hour.
    EXPECT_EQ(DailyPeakHours(std::vector<float>(24, 5.0f)), std::vector<long>{0});
}

TEST(ReliabilityIndicesTest, UnservedEnergyOfATrialSummedInSinglePrecision) {
    // 2^24 MWh in the first hour, then 1 MWh in each of the next 40 hours:
    // a single-precision sum stays at 2^24 (a double one would reach 2^24 + 40).
    std::vector<std::vector<float>> unserved(1, std::vector<float>(48, 1.0f));
    unserved[0][0] = 16777216.0f;
    for (std::size_t l = 41; l < 48; ++l) unserved[0][l] = 0.0f;
    const ReliabilityIndices r = ComputeReliabilityIndices(unserved, {});
    EXPECT_EQ(r.loleHours, 41);
    EXPECT_EQ(r.eens, 16777216.0);
    EXPECT_EQ(r.eensError, 0);
}

TEST(ReliabilityIndicesTest, FileHeaderLabelsPeriodOrYear) {
    EXPECT_EQ(UnservedLoadHeader("Area", 2020, 1, 1, 2020, 1, 2),
              "1/1/2020-1/2/2020,LOLE for All Hours, ,LOLE for All Hours, ,LOLE for Daily Peak Hours, ,EENS for All "
              "Hours\r\nArea,hours/period,Std Error,incident days/period,Std Error,days/period,Std Error,MWh/period,"
              "Std Error\r\n");
    const std::string year = UnservedLoadHeader("Region", 2021, 1, 1, 2021, 12, 31);
    EXPECT_EQ(year.rfind("Year 2021,LOLE for All Hours", 0), 0u);
    EXPECT_NE(year.find("\r\nRegion,hours/year,Std Error,incident days/year,"), std::string::npos);
}

}  // namespace
}  // namespace tq::app::mc

namespace tq::app::mc {
namespace {

TEST(MonteCarloCharts, RequestsTheChartWindowsTake) {
    const std::vector<float> values = {10, 20, 60, 30};
    const Histogram h = ComputeHistogram(values, kUnservedLoadVariable, {1, 2, 3, 4}, {1, 1, 1, 1}, 24);
    const PlotRequest hist = HistogramRequest(h, kUnservedLoadVariable, "Unserved Load (MWh)", false);
    EXPECT_EQ(hist.DataPoints(), 11);
    EXPECT_EQ(hist.names, (std::vector<std::string>{"Probability Density", "Probability Accumulated"}));
    EXPECT_EQ(hist.subTitle, "SUM of 'Unserved Load (MWh)'");
    EXPECT_EQ(hist.dateStart, "10");
    EXPECT_EQ(hist.dateEnd, "60");
    EXPECT_FLOAT_EQ(hist.step, 5.0f);
    EXPECT_FLOAT_EQ(hist.curves[1].back(), 100.0f);
    const ChartLogic histLogic(hist);
    EXPECT_TRUE(histLogic.ShowStatistics());

    const ProfileTrials trials = PickProfileTrials({1.5f, 3.0f, 2.0f});
    const std::vector<std::vector<float>> curves(6, std::vector<float>(24, 1.0f));
    const PlotRequest stats = HourlyStatisticsRequest(trials, curves, 16, "Net Load (MW)", 24, "1/1/2020", "1/1/2020",
                                                      false);
    EXPECT_EQ(stats.names[1], "Median(Trial#= 3, Avg=2.)");
    EXPECT_EQ(stats.names[5], "Maximum-Profile");
    EXPECT_EQ(stats.option, kStatisticsChart);
    EXPECT_NO_THROW(ChartLogic{stats});

    const PlotRequest variation = VariationRequest(values, {1, 2, 3, 4}, kUnservedLoadVariable, "Unserved Load (MWh)",
                                                   "Area: North", "1/1/2020", "1/1/2020");
    EXPECT_TRUE(variation.multiY);
    EXPECT_EQ(variation.DataPoints(), 5);  // the origin and every trial
    EXPECT_FLOAT_EQ(variation.curves[0][3], 30.0f);
    EXPECT_FLOAT_EQ(variation.curves[1][4], 2.5f);
    EXPECT_NO_THROW(ChartLogic{variation});
    const PlotRequest load = VariationRequest(values, {}, 11, "Load (MWh)", "Area: North", "1/1/2020", "1/1/2020");
    EXPECT_FALSE(load.multiY);
    EXPECT_EQ(load.DataPoints(), 4);
    EXPECT_EQ(load.mainTitle, "Index Variation of Monte Carlo Simulation");
    EXPECT_EQ(ChartLogic(load).XLabel(), "Number of Trial");
}

}  // namespace
}  // namespace tq::app::mc
