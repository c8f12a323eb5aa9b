#include "common/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(RandomGenerator, ReproducesTheClassicSequence) {
    struct Case {
        std::uint32_t seed;
        std::vector<int> first;
    };
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {0, {38, 7719, 21238, 2437, 8855}},
        {12345, {7584, 19164, 25795, 22125, 5828}},
    };
    for (const Case& c : cases) {
        RandomGenerator generator(c.seed);
        std::vector<int> drawn;
        for (size_t i = 0; i < c.first.size(); ++i) drawn.push_back(generator.Next());
        EXPECT_EQ(drawn, c.first) << "seed " << c.seed;
    }
    // The default state is seed 1, and seeding restarts the sequence.
    RandomGenerator generator;
    EXPECT_EQ(generator.Next(), 41);
    generator.Next();
    generator.Seed(1);
    EXPECT_EQ(generator.Next(), 41);
}

TEST(RandomGenerator, StaysInRangeAndGeneratorsAreIndependent) {
    RandomGenerator a(7), b(7);
    int lo = RandomGenerator::kMax, hi = 0;
    for (int i = 0; i < 100000; ++i) {
        const int r = a.Next();
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, RandomGenerator::kMax);
    // Drawing from one generator leaves another with the same seed untouched.
    RandomGenerator fresh(7);
    EXPECT_EQ(b.Next(), fresh.Next());
}

TEST(RandomDraws, UniformMapsTheIntegerRangeOntoMinusOneToOne) {
    // Seed 0 of the classic sequence first yields 38: 2 * 38 / 32767 - 1.
    RandomGenerator generator(0);
    EXPECT_DOUBLE_EQ(RandUniform(generator), 2.0 * 38 / 32767.0 - 1.0);
    RandomGenerator sampler(3);
    for (int i = 0; i < 10000; ++i) {
        const double u = RandUniform(sampler);
        ASSERT_GE(u, -1.0);
        ASSERT_LE(u, 1.0);
    }
}

TEST(RandomDraws, NormalFollowsThePolarMethod) {
    // The first deviate from seed 1 uses the first accepted pair of draws.
    RandomGenerator replay(1);
    double u, v, s;
    do {
        u = 2.0 * replay.Next() / 32767.0 - 1.0;
        v = 2.0 * replay.Next() / 32767.0 - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    RandomGenerator generator(1);
    EXPECT_DOUBLE_EQ(RandNormal(generator), u * std::sqrt(-2.0 * std::log(s) / s));
    EXPECT_EQ(generator.Next(), replay.Next());  // both consumed the same draws

    // Mean near 0, variance near 1 over many deviates.
    double sum = 0, sumSq = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const double x = RandNormal(generator);
        sum += x;
        sumSq += x * x;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.02);
    EXPECT_NEAR(sumSq / n, 1.0, 0.02);
}

}  // namespace
