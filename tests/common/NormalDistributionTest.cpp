/*
 * Checks the conversions between percentiles, normal deviates and a range from -1 to 1. Fixed
 * values pin the function from percentile to deviate, that function then checks the table, and the
 * table supplies cases for the way back before the round trips are tried.
 */
#include "common/NormalDistribution.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(NormalDistribution, DeviateOfPercentile) {
    struct Case { double percentile, deviate, tolerance; };
    // A tolerance of 0 demands the exact value, so percentiles at or beyond the ends must be held
    // at 3.5 and -3.5.
    const Case cases[] = {
        {100, 3.5, 0}, {150, 3.5, 0}, {0, -3.5, 0}, {-20, -3.5, 0},
        {1, -2.32446, 1e-5}, {90, 1.276834, 1e-6}, {50, 0.0, 1e-10}, {99, 2.32446, 1e-5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(NormalDeviateOfPercentile(c.percentile), c.deviate, c.tolerance) << c.percentile;
    }
}

TEST(NormalDistribution, PercentileTableMatchesTheFormula) {
    const double* u = kPercentileDeviates;
    EXPECT_EQ(u[0], -3.0);
    EXPECT_EQ(u[50], 0.0);
    EXPECT_EQ(u[100], 3.0);
    for (int k = 1; k <= 100; ++k) {
        EXPECT_LT(u[k - 1], u[k]) << k;
        EXPECT_EQ(u[100 - k], -u[k]) << k;
    }
    // The ends are left out because the table stops at -3 and 3, where the function gives -3.5 and
    // 3.5.
    for (int k = 1; k <= 99; ++k) EXPECT_NEAR(u[k], NormalDeviateOfPercentile(k), 6e-10) << k;
}

TEST(NormalDistribution, PercentileOfDeviate) {
    const double* u = kPercentileDeviates;
    struct Case { double deviate, percentile; };
    // 2.662229905 lies halfway between 2.32445981 (99) and 3.0 (100), hence 99.5. Deviates as
    // close to zero as 0.0005 must give 50 itself, which plain interpolation would miss.
    const Case cases[] = {
        {-3.5, 0},   {-3.0, 0},   {3.0, 100},  {7.0, 100},  {0.0005, 50}, {-0.0009, 50},
        {2.32445981, 99},         {2.662229905, 99.5},      {(u[49] + u[50]) / 2, 49.5},
        {u[90], 90}, {u[10], 10}, {(u[0] + u[1]) / 2, 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(PercentileOfNormalDeviate(c.deviate), c.percentile, 1e-9) << c.deviate;
    }
    EXPECT_EQ(PercentileOfNormalDeviate(2.32445981), 99.0);
    EXPECT_TRUE(std::isnan(PercentileOfNormalDeviate(std::nan(""))));
}

TEST(NormalDistribution, ConversionsAreInverse) {
    // Exact at whole percentiles up to the table's accuracy; between them the
    // table is interpolated linearly, which is close away from the tails.
    for (int k = 1; k <= 99; ++k) {
        EXPECT_NEAR(PercentileOfNormalDeviate(NormalDeviateOfPercentile(k)), k, 1e-6) << k;
    }
    for (double p = 10.5; p < 90; p += 1.0) {
        EXPECT_NEAR(PercentileOfNormalDeviate(NormalDeviateOfPercentile(p)), p, 0.01) << p;
    }
    for (double p : {0.0, 12.5, 50.0, 100.0}) EXPECT_DOUBLE_EQ(UnitRangeToPercent(PercentToUnitRange(p)), p);
    EXPECT_EQ(PercentToUnitRange(100), 1.0);
    EXPECT_EQ(PercentToUnitRange(0), -1.0);
    EXPECT_EQ(UnitRangeToPercent(-1), 0.0);
    EXPECT_EQ(UnitRangeToPercent(1), 100.0);
}

}  // namespace
