#include "app/core/shell/LoadProfileAdjust.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numeric>

namespace {

using tq::app::AdjustLoadProfile;

std::vector<float> DailyProfile(int days) {
    std::vector<float> p;
    for (int d = 0; d < days; ++d)
        for (int h = 0; h < 24; ++h)
            p.push_back(static_cast<float>(600.0 + 300.0 * std::sin((h - 6) * 3.14159 / 12.0) + 20.0 * (d % 7)));
    return p;
}

double Sum(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

TEST(LoadProfileAdjust, EqualTargetsGiveTheProfileBack) {
    const auto p = DailyProfile(14);
    std::vector<float> r;
    ASSERT_TRUE(AdjustLoadProfile(p, *std::max_element(p.begin(), p.end()), Sum(p), false, r));
    for (std::size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(r[i], p[i], 1e-3) << i;
}

TEST(LoadProfileAdjust, PeakAndEnergyMet) {
    const auto p = DailyProfile(28);
    for (bool atSmallest : {false, true})
        for (double scale : {0.95, 1.05}) {
            SCOPED_TRACE(std::to_string(atSmallest) + " " + std::to_string(scale));
            const float peak = 1000.0f;
            const double energy = Sum(p) * scale * 1000.0 / 920.0;
            std::vector<float> r;
            ASSERT_TRUE(AdjustLoadProfile(p, peak, energy, atSmallest, r));
            // The tilt may lift hours just below the peak a little above it.
            EXPECT_NEAR(*std::max_element(r.begin(), r.end()), peak, 1e-3 * peak);
            EXPECT_NEAR(Sum(r), energy, 100.0);
        }
}

TEST(LoadProfileAdjust, FailuresLeaveTheResultUntouched) {
    const std::vector<float> sentinel = {42.0f};
    std::vector<float> r = sentinel;
    EXPECT_FALSE(AdjustLoadProfile(std::vector<float>(24, 0.5f), 100.0f, 2000.0, false, r));
    EXPECT_EQ(r, sentinel);
    auto p = DailyProfile(2);
    EXPECT_FALSE(AdjustLoadProfile(p, 0.5f, Sum(p), false, r));
    EXPECT_FALSE(AdjustLoadProfile(p, 900.0f, Sum(p) * 5.0, true, r));  // more than the peak every hour
    EXPECT_FALSE(AdjustLoadProfile(p, 900.0f, Sum(p) * 1.4, false, r));  // ratio above 1.875
    EXPECT_EQ(r, sentinel);
    p[3] = 0.0f;  // a zero minimum leaves nothing to tilt
    EXPECT_FALSE(AdjustLoadProfile(p, 900.0f, Sum(p), false, r));
    EXPECT_EQ(r, sentinel);
    // A negative minimum (a net export hour) is tilted like any other.
    p[3] = -5.0f;
    const float peak = *std::max_element(p.begin(), p.end());
    ASSERT_TRUE(AdjustLoadProfile(p, peak, Sum(p), false, r));
    EXPECT_NEAR(*std::max_element(r.begin(), r.end()), peak, 1e-3 * peak);
    EXPECT_NEAR(r[3], -5.0f, 0.5f);
}

TEST(LoadProfileAdjust, HoursOfEqualLoadRankedAsTheQuicksortLeavesThem) {
    // The quicksort of {2, 2, 4, 4} ranks hour 2 below hour 1 and hour 4
    // below hour 3; the tilt lowers the lower rank of each pair more.
    const std::vector<float> p = {2.0f, 2.0f, 4.0f, 4.0f};
    std::vector<float> r;
    ASSERT_TRUE(AdjustLoadProfile(p, 4.0f, 11.0, false, r));
    EXPECT_LT(r[1], r[0]);
    EXPECT_LT(r[3], r[2]);
    EXPECT_NEAR(r[2], 4.0f, 1e-4f);
}

}  // namespace
