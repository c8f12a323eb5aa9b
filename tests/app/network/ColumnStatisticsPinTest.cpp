// The column statistics against the routine they replaced (kept here as
// written first): every value bit for bit and both flags, on random samples
// and the awkward ones (ties, one value, both zeros, NaN, infinities).
#include "app/core/shell/PublicStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tq::app;

// Mode as the mean of the largest cluster of near values, or nothing if no two values lie close
// enough. Needs x sorted ascending and not empty. The tolerance doubles from 0.625 % to 10 %, at
// most five passes, and the first one that joins any two values decides. For {10, 10, 10.05, 20}
// the first pass reaches 0.0625 from 10, so three values join and the mode is 30.05 / 3.
std::optional<float> FirstClusterMode(const std::vector<float>& x) {
    const int n = static_cast<int>(x.size());
    std::vector<int> count(n);
    std::vector<float> sum(n);
    for (float t = 0.00625f; t <= 0.1f + 1e-6f; t *= 2.0f) {
        bool gained = false;
        for (int o = 0; o < n; ++o) {
            count[o] = 1;
            sum[o] = x[o];
        }
        for (int o = 0; o < n; ++o) {
            // The reach is relative to the value itself, so around zero it is zero and around a
            // negative value it is negative. The strict comparisons below then admit no neighbour,
            // and {0, 0, 0, 0} or {-1, -1, -1} has no mode.
            const float reach = t * x[o];
            // The values are sorted, so the first one out of reach ends the walk. The sum starts
            // at the centre, goes up and then down; another order could round to other bits.
            for (int i = o + 1; i < n && x[i] - x[o] < reach; ++i) {
                ++count[o];
                sum[o] += x[i];
            }
            for (int k = o - 1; k >= 0 && x[o] - x[k] < reach; --k) {
                ++count[o];
                sum[o] += x[k];
            }
            if (count[o] > 1) gained = true;
        }
        if (gained) break;
    }
    // Only a larger count replaces the best, so among equally large clusters the lowest centre
    // wins.
    int best = 0;
    for (int o = 1; o < n; ++o)
        if (count[o] > count[best]) best = o;
    if (count[best] < 2) return std::nullopt;
    return sum[best] / static_cast<float>(count[best]);
}

// Takes its sample by value because it sorts it. An empty sample gives zeros in every place and
// leaves the flags at their defaults; further on, -1 stands for a mode, deviation or interval that
// could not be formed.
ColumnStatistics FirstStatistics(std::vector<float> x) {
    ColumnStatistics out;
    out.values.assign(kStatisticCount, 0.0f);
    std::vector<float>& s = out.values;
    const int n = static_cast<int>(x.size());
    if (n == 0) return out;
    std::sort(x.begin(), x.end());
    float sum = 0.0f;
    // Summed after sorting: float addition depends on order, so adding in the input's order could
    // change the last bits of the mean and everything built on it.
    for (float v : x) sum += v;
    const float mean = sum / static_cast<float>(n);
    s[kStatMean] = mean;
    s[kStatMedian] = (n % 2 == 1) ? x[n / 2] : (x[n / 2 - 1] + x[n / 2]) / 2.0f;
    const std::optional<float> mode = FirstClusterMode(x);
    out.modeFound = mode.has_value();
    s[kStatMode] = mode.value_or(-1.0f);
    if (n >= 2) {
        float squares = 0.0f;
        for (float v : x) squares += (v - mean) * (v - mean);
        s[kStatStdDev] = std::sqrt(squares / static_cast<float>(n - 1));
    } else {
        s[kStatStdDev] = -1.0f;
    }
    s[kStatRange] = x[n - 1] - x[0];
    s[kStatMin] = x[0];
    s[kStatMax] = x[n - 1];
    s[kStatSum] = sum;
    s[kStatCount] = static_cast<float>(n);
    // An interval is formed for 2 to 10 values only. It comes from the library's
    // GetConfidenceInterval and not from a copy kept here, so the expected value follows any
    // change made there.
    out.confidenceFound = n >= 2 && n < 11;
    s[kStatConfidence90] = out.confidenceFound ? GetConfidenceInterval(n, s[kStatStdDev], 0.9f) : -1.0f;
    return out;
}

std::string Show(const std::vector<float>& v) {
    std::string s;
    for (float f : v) s += std::to_string(f) + " ";
    return s;
}

// Compares both entry points (the second reusing its result and scratch
// between samples, as the writers do) with the first routine.
class Pinned {
public:
    void Check(const std::vector<float>& sample) {
        const ColumnStatistics want = FirstStatistics(sample);
        const ColumnStatistics got = ComputeColumnStatisticsFound(sample);
        ComputeColumnStatisticsFound(sample.data(), sample.size(), reused_, scratch_);
        // The cast gives both pointers one type, which the braced list needs.
        for (const ColumnStatistics* s : {&got, static_cast<const ColumnStatistics*>(&reused_)}) {
            ASSERT_EQ(s->values.size(), want.values.size());
            // Bytes are compared because == would take 0.0 and -0.0 as equal and a NaN as
            // different from itself.
            EXPECT_EQ(std::memcmp(s->values.data(), want.values.data(), want.values.size() * sizeof(float)), 0)
                << "sample " << Show(sample) << "\n got " << Show(s->values) << "\n want " << Show(want.values);
            EXPECT_EQ(s->modeFound, want.modeFound) << Show(sample);
            EXPECT_EQ(s->confidenceFound, want.confidenceFound) << Show(sample);
        }
        ++checked_;
    }
    int Checked() const { return checked_; }

private:
    // Kept from one sample to the next, so a value or flag left over from the previous sample
    // shows up as a difference.
    ColumnStatistics reused_;
    std::vector<float> scratch_;
    int checked_ = 0;
};

TEST(ColumnStatisticsPin, AwkwardSamplesGiveTheFirstRoutinesBits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<float>> samples = {
        {},
        {7},
        {-0.0f},
        {3, 3},
        {1, 2},
        {2, 1},
        {0, 0, 0, 0},
        std::vector<float>(100, 0.0f),
        std::vector<float>(100, 42.5f),
        std::vector<float>(100, -3.25f),
        std::vector<float>(11, 3.0f),
        {0.0f, -0.0f, 0.0f, -0.0f, 1.0f},
        {-0.0f, 0.0f},
        {0.0f, -0.0f},
        {-0.0f, -0.0f, 5.0f},
        {10, 10, 10.05f, 20},
        {1, 2, 4, 8},
        {-1, -1, -1},
        {-10, -10.01f, -20, -20.1f, 5},
        {100, 100.5f, 101, 101.5f, 102, 103, 104},  // clusters only at wider tolerances
        {1, 1.09f, 1.2f, 1.31f},                    // within 10 % only at the last one
        {nan},
        {nan, 1, 1},
        {1, nan, 1, 2, 2.01f},
        {3, 2, nan, 1, nan, 0},
        {inf, inf, 1},
        {-inf, -inf, 0, 0},
        {-inf, 1, 1.001f, inf},
        {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()},
        {std::numeric_limits<float>::denorm_min(), 0.0f, std::numeric_limits<float>::denorm_min()},
    };
    Pinned pin;
    for (const auto& s : samples) pin.Check(s);
    // The same samples reversed and sorted.
    for (auto s : samples) {
        std::reverse(s.begin(), s.end());
        pin.Check(s);
        // A sample with a NaN has no sorted form, so it is checked only as listed and reversed.
        if (std::none_of(s.begin(), s.end(), [](float v) { return std::isnan(v); })) {
            std::sort(s.begin(), s.end());
            pin.Check(s);
        }
    }
    // 30 samples as listed, 30 reversed and the 26 without a NaN sorted make 86 checks; a size
    // mismatch leaves Check before it counts.
    EXPECT_GT(pin.Checked(), 80);
}

TEST(ColumnStatisticsPin, RandomSamplesGiveTheFirstRoutinesBits) {
    // A fixed seed, so a failing round comes back with the same numbers when run again on the same
    // standard library.
    std::mt19937 rng(20261214);
    Pinned pin;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int round = 0; round < 6000; ++round) {
        const int kind = round % 8;
        // Every third round has 0 to 11 values, which often lands in the 2 to 10 where an interval
        // exists; the others have up to 159. The steps 8, 3 and 5 share no factor, so each kind of
        // data meets both lengths and the sorted case.
        const int n = static_cast<int>(rng() % (round % 3 == 0 ? 12 : 160));
        std::vector<float> s(static_cast<std::size_t>(n));
        std::uniform_real_distribution<float> wide(-1000.0f, 1000.0f), near(29.5f, 30.5f), unit(0.0f, 1.0f);
        for (float& v : s) {
            switch (kind) {
            case 0: v = wide(rng); break;                                        // spread, mixed signs
            case 1: v = near(rng); break;                                        // dense: big clusters
            case 2: v = static_cast<float>(rng() % 5); break;                    // many ties and zeros
            case 3: v = unit(rng) < 0.7f ? 0.0f : near(rng); break;              // mostly zero hours
            case 4: v = unit(rng) < 0.5f ? 0.0f : -0.0f; break;                  // both zeros
            case 5: v = unit(rng) < 0.05f ? nan : wide(rng); break;              // a NaN now and then
            case 6: v = std::exp(unit(rng) * 12.0f) * (unit(rng) < 0.2f ? -1.0f : 1.0f); break;  // scales
            // Half of the values sit exactly on a base of 0 to 0.6, so ties mix with values
            // scattered up to 1 above them.
            default: v = static_cast<float>(round % 7) * 0.1f + (unit(rng) < 0.5f ? 0.0f : unit(rng)); break;
            }
        }
        if (round % 5 == 0) std::sort(s.begin(), s.end());  // in order already (std::sort keeps NaN odd)
        pin.Check(s);
        // Stops at the first failing sample, as thousands more reports would bury it.
        if (HasFailure()) break;
    }
}

}  // namespace
