/*
 * Checks column statistics, their CSV cells and a few array helpers against hand-worked numbers.
 * The samples go through the plain computation, which marks a missing statistic with -1, and
 * through the variant that adds found flags. The cell writer then turns those flags into either a
 * number or "N/A".
 */
#include "app/core/shell/PublicStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using namespace tq::app;

TEST(PublicStatistics, DescriptiveStatisticsOfSamples) {
    const auto s = ComputeColumnStatistics({5, 3, 1, 4, 2});
    EXPECT_FLOAT_EQ(s[kStatMean], 3.0f);
    EXPECT_FLOAT_EQ(s[kStatMedian], 3.0f);
    // The divisor is n - 1: squared deviations sum to 10, and sqrt(10 / 4) = 1.5811.
    EXPECT_NEAR(s[kStatStdDev], 1.5811f, 1e-4);
    EXPECT_FLOAT_EQ(s[kStatRange], 4.0f);
    EXPECT_FLOAT_EQ(s[kStatMin], 1.0f);
    EXPECT_FLOAT_EQ(s[kStatMax], 5.0f);
    EXPECT_FLOAT_EQ(s[kStatSum], 15.0f);
    EXPECT_FLOAT_EQ(s[kStatCount], 5.0f);
    EXPECT_NEAR(s[kStatConfidence90], 1.5076f, 1e-4);

    // Nearby samples count as one cluster, and the mode is its mean: (10 + 10 + 10.05) / 3 =
    // 10.0167.
    EXPECT_NEAR(ComputeColumnStatistics({10, 10, 10.05f, 20})[kStatMode], 10.0167f, 1e-4);
    EXPECT_FLOAT_EQ(ComputeColumnStatistics({10, 10, 10.05f, 20})[kStatMedian], 10.025f);
    EXPECT_FLOAT_EQ(ComputeColumnStatistics({1, 2, 4, 8})[kStatMode], -1.0f);
    // Eleven samples get no interval. The count decides this, not the zero spread, since three
    // equal samples do get one in the flag cases below.
    std::vector<float> eleven(11, 1.0f);
    EXPECT_FLOAT_EQ(ComputeColumnStatistics(eleven)[kStatConfidence90], -1.0f);

    const auto one = ComputeColumnStatistics({7});
    EXPECT_FLOAT_EQ(one[kStatMean], 7.0f);
    EXPECT_FLOAT_EQ(one[kStatStdDev], -1.0f);
    EXPECT_FLOAT_EQ(one[kStatConfidence90], -1.0f);
    EXPECT_EQ(InitStatisticNames().back(), "Cnf_Intvl_90%");

    // Columns are independent.
    const auto table = ComputeStatistics({{1, 10}, {2, 20}, {3, 30}});
    // Input is one vector per row, while the result is indexed by statistic first and column
    // second.
    EXPECT_FLOAT_EQ(table[kStatMean][0], 2.0f);
    EXPECT_FLOAT_EQ(table[kStatMean][1], 20.0f);
}

std::string Plain(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}

// "N/A" is written for a statistic that was not found, never for a value
// that merely equals -1.
TEST(PublicStatistics, FoundFlagsDecideWhatIsWrittenNotApplicable) {
    struct Case {
        std::vector<float> points;
        bool mode, confidence;
    };
    for (const Case& c : {Case{{1, 2, 4, 8}, false, true}, Case{{10, 10, 10.05f, 20}, true, true},
                          Case{std::vector<float>(11, 3.0f), true, false}, Case{{7}, false, false},
                          Case{{-1, -1, -1}, false, true}, Case{{}, false, false}}) {
        const ColumnStatistics s = ComputeColumnStatisticsFound(c.points);
        EXPECT_EQ(s.modeFound, c.mode) << c.points.size();
        EXPECT_EQ(s.confidenceFound, c.confidence) << c.points.size();
        EXPECT_EQ(s.values, ComputeColumnStatistics(c.points));
    }
    std::string text;
    AppendStatisticCells(text, ComputeColumnStatisticsFound({1, 2, 4, 8}), Plain);
    // rfind from position 0 is a prefix test, so the trailing interval cell is left unchecked. The
    // deviation is sqrt(28.75 / 3), which %g prints as 3.0957.
    EXPECT_EQ(text.rfind(",3.75,3,N/A,3.0957,7,1,8,15,4,", 0), 0u) << text;
    // A mode found at -1 is a number like any other.
    ColumnStatistics found;
    found.values.assign(kStatisticCount, -1.0f);
    // confidenceFound keeps its default, so the last cell becomes N/A although its value is also
    // -1.
    found.modeFound = true;
    text.clear();
    AppendStatisticCells(text, found, Plain);
    EXPECT_EQ(text, ",-1,-1,-1,-1,-1,-1,-1,-1,-1,N/A");
}

TEST(PublicStatistics, ConfidenceColumnsAndArrayHelpers) {
    EXPECT_NEAR(GetConfidenceInterval(2, 1.0f, 0.9f), 6.314f / std::sqrt(2.0f), 1e-5);
    EXPECT_NEAR(GetConfidenceInterval(10, 1.0f, 0.99f), 3.250f / std::sqrt(10.0f), 1e-5);
    // A level of 0.5 yields 1.383, the two-sided 80% Student factor for 9 degrees of freedom.
    EXPECT_NEAR(GetConfidenceInterval(10, 1.0f, 0.5f), 1.383f / std::sqrt(10.0f), 1e-5);

    // Each second is ten times its first, which shows whether the sort moves pairs whole.
    std::vector<std::pair<double, double>> pairs = {{5, 50}, {1, 10}, {4, 40}, {2, 20}, {3, 30}, {0, 0}};
    HeapSort(pairs);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].first, static_cast<double>(i));
        EXPECT_EQ(pairs[i].second, 10.0 * i);
    }

    const std::int32_t sorted[] = {2, 4, 6, 8, 10};
    // Both bounds are inclusive indexes, and the result is a position: 8 sits at index 3.
    EXPECT_EQ(BinarySearch(8, sorted, 0, 4), 3);
    EXPECT_EQ(BinarySearch(1, sorted, 0, 4), -1);
    EXPECT_EQ(BinarySearch(7, sorted, 0, 4), -1);

    const std::vector<float> v = {3, 1, 2};
    EXPECT_EQ(AggregateArray(v, " avg "), 2.0);
    EXPECT_EQ(AggregateArray(v, "MAX"), 3.0);
    EXPECT_EQ(AggregateArray(v, "min"), 1.0);
    EXPECT_EQ(AggregateArray(v, "Sum"), 6.0);
    // An unknown aggregate name gives 0 and does not throw.
    EXPECT_EQ(AggregateArray(v, "median"), 0.0);
    EXPECT_EQ(AggregateArray(v, "a vg"), 0.0);  // only the blanks around the word go
}

}  // namespace
