#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "common/Log.h"
#include "engine/hydro/CAESScheduleCost.h"

namespace {

struct Check {
    std::vector<float> prices, outputs, dailyPrices{10.0f}, work = std::vector<float>(24);
    int Run(float start, int hours, float maxStorage = 100.0f, float minStorage = 10.0f, float k = 1.0f) {
        return CAES_CalcScheduleCost(nullptr, prices, outputs, dailyPrices, work, start, 0, 0, maxStorage, minStorage, k,
                                     hours, 2012, 7, 15);
    }
};

}  // namespace

TEST(CAESScheduleCost, WindowLengths) {
    std::ostringstream console;
    SetLogConsole(&console);
    Check c;
    c.prices.assign(241, 20.0f);
    c.outputs.assign(241, 0.0f);
    EXPECT_EQ(c.Run(50.0f, 241), 1);
    EXPECT_NE(console.str().find("Error: The max num of hours should less than 240. "), std::string::npos);
    EXPECT_EQ(c.dailyPrices[0], 10.0f);
    EXPECT_EQ(c.Run(50.0f, 240), 0);  // 240 hours are walked
    EXPECT_EQ(c.Run(50.0f, 0), 0);
    SetLogConsole(nullptr);
}

TEST(CAESScheduleCost, ShortageRaisesAndSpillLowersThePumpingPrice) {
    // Generating 10 MW an hour for 10 hours from 99: the level passes the
    // minimum of 10 in hour 8 (e = 8, TE = 0.8), 11 MWh short in all.
    {
        Check c;
        c.prices.assign(10, 30.0f);
        c.outputs.assign(10, 10.0f);
        EXPECT_EQ(c.Run(99.0f, 10), 1);
        // v = 30 x (11/100 / 0.2 + 1) = 46.5, held to 1.2 x 10.
        EXPECT_FLOAT_EQ(c.dailyPrices[0], 12.0f);
    }
    // Charging 30 MW in the first hour from 90 spills 20 at price 5: TE = 0.2.
    {
        Check c;
        c.prices = {5.0f, 5.0f};
        c.outputs = {-30.0f, 0.0f};
        EXPECT_EQ(c.Run(90.0f, 2), 2);
        // v = 5 / (20/100 / 0.2 + 1) = 2.5.
        EXPECT_FLOAT_EQ(c.dailyPrices[0], 2.5f);
    }
    // Both in one window: only the spill is corrected.
    {
        Check c;
        c.prices = {5.0f, 30.0f, 30.0f};
        c.outputs = {-30.0f, 60.0f, 60.0f};
        EXPECT_EQ(c.Run(90.0f, 3), 2);
    }
    // Near the minimum without passing it: nothing to price, the price stays.
    {
        Check c;
        c.prices = {30.0f};
        c.outputs = {39.95f};
        EXPECT_EQ(c.Run(50.0f, 1), 0);
        EXPECT_EQ(c.dailyPrices[0], 10.0f);
    }
}
