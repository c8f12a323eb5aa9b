/*
 * Checks the conversion between a calendar hour and its number in the year, both ways, with the
 * out-of-range answer and the label of the year's range, and then the helpers for elapsed time and
 * typed numbers. Hours count from 1: 12 AM is the first hour of a day and 11 PM the last.
 */
#include <gtest/gtest.h>

#include "app/core/simsetup/HourConverter.h"
#include "app/core/simsetup/SimsetupText.h"

namespace tq::app {
namespace {

TEST(HourConverter, CalendarToHourAndBack) {
    struct Case {
        ClockHour when;
        long hour;
    } cases[] = {
        {{1, 1, 2001, 12, false}, 1},    {{1, 1, 2001, 12, true}, 13},   {{12, 31, 2001, 11, true}, 8760},
        {{12, 31, 2004, 11, true}, 8784}, {{1, 1, 2001, 11, true}, 24},   {{1, 2, 2001, 12, false}, 25},
        {{7, 4, 2021, 12, true}, 4429},
    };
    // July 4, 2021 is day 185 and 12 PM the 13th hour of a day: 184 x 24 + 13 = 4429.
    for (const Case& c : cases) {
        EXPECT_EQ(HourOfYear(c.when), c.hour) << c.when.month << "/" << c.when.day;
        std::string msg;
        const auto back = ClockOfHour(c.when.year, c.hour, msg);
        ASSERT_TRUE(back) << c.hour;
        EXPECT_EQ(back->month, c.when.month);
        EXPECT_EQ(back->day, c.when.day);
        EXPECT_EQ(back->clock, c.when.clock);
        EXPECT_EQ(back->pm, c.when.pm);
    }
}

TEST(HourConverter, OutOfRangeAndLabel) {
    std::string msg;
    EXPECT_FALSE(ClockOfHour(2001, 8761, msg));
    EXPECT_EQ(msg, "The hour of year is out of range. Please correct.");
    EXPECT_FALSE(ClockOfHour(2001, 0, msg));
    EXPECT_TRUE(ClockOfHour(2004, 8784, msg));
    EXPECT_EQ(HourLabel("2004"), "Hour (1 to 8784):");
    EXPECT_EQ(HourLabel(" 2001 "), "Hour (1 to 8760):");
    EXPECT_FALSE(HourLabel("x"));
}

TEST(SimsetupText, ElapsedAndNumbers) {
    EXPECT_EQ(FormatElapsed(1), "00:00:01");
    // 3725 = 1 x 3600 + 2 x 60 + 5. Hours do not roll over into days, so 360000 seconds read as
    // 100 hours.
    EXPECT_EQ(FormatElapsed(3725), "01:02:05");
    EXPECT_EQ(FormatElapsed(360000), "100:00:00");
    EXPECT_FALSE(ParseNumber("x"));
    EXPECT_FALSE(ParseNumber(""));
    EXPECT_EQ(ParseNumber(" 0.6 "), 0.6);
    EXPECT_EQ(ParseWholeNumber("0.4"), 0);
    EXPECT_EQ(ParseWholeNumber("0.6"), 1);
}

}  // namespace
}  // namespace tq::app
