/*
 * Pins down a date type whose value counts days from 30 December 1899, with the time of day as the
 * fraction. The cases go between the number, the calendar parts and the database text, and also
 * cover comparison, shifting by hours and weekdays. Values below zero need the most care: their
 * fraction still runs forward from midnight, so the stored numbers are not in time order and
 * Linear() is used to compare instants.
 */
#include "common/OleDateTime.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct Parts {
    int y, mo, d, h, mi, s;
};

// EXPECT is used because ASSERT can't stand in a function that returns a value; a failed GetParts
// is recorded and the parts are returned all the same.
Parts PartsOf(const OleDateTime& dt) {
    Parts p{};
    EXPECT_TRUE(dt.GetParts(p.y, p.mo, p.d, p.h, p.mi, p.s));
    return p;
}

TEST(OleDateTime, ValuesAndPartsAgree) {
    struct Case {
        double value;
        Parts parts;
    };
    // -1.25 is day -1 with a quarter of a day added, so 06:00 on 29 December. The last two rows
    // are the first and last days the type holds, in the years 100 and 9999.
    const Case cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0}},
        {1.0, {1899, 12, 31, 0, 0, 0}},
        {2.0, {1900, 1, 1, 0, 0, 0}},
        {-1.0, {1899, 12, 29, 0, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0}},   // the fraction counts forward from midnight
        {-0.5, {1899, 12, 30, 12, 0, 0}},
        {36526.5, {2000, 1, 1, 12, 0, 0}},
        {38047.75, {2004, 3, 1, 18, 0, 0}},
        {-657434.0, {100, 1, 1, 0, 0, 0}},
        {2958465.0, {9999, 12, 31, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Parts p = PartsOf(OleDateTime(c.value));
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::array{p.y, p.mo, p.d, p.h, p.mi, p.s}),
                  (std::array{c.parts.y, c.parts.mo, c.parts.d, c.parts.h, c.parts.mi, c.parts.s}));
        const OleDateTime built(c.parts.y, c.parts.mo, c.parts.d, c.parts.h, c.parts.mi, c.parts.s);
        ASSERT_TRUE(built.IsValid());
        // -0.5 and 0.5 are the same instant; compare on the time line.
        EXPECT_DOUBLE_EQ(built.Linear(), OleDateTime(c.value).Linear());
    }
}

TEST(OleDateTime, PartsRoundToNearestSecond) {
    const double second = 1.0 / 86400.0;
    const double base = OleDateTime(2003, 6, 15, 10, 20, 30).Value();
    Parts p = PartsOf(OleDateTime(base + 0.4 * second));
    EXPECT_EQ(p.s, 30);
    p = PartsOf(OleDateTime(base + 0.6 * second));
    EXPECT_EQ(p.s, 31);
    // Rounding carries across midnight into the next day.
    const double lateNight = OleDateTime(2003, 12, 31, 23, 59, 59).Value() + 0.7 * second;
    p = PartsOf(OleDateTime(lateNight));
    EXPECT_EQ((std::array{p.y, p.mo, p.d, p.h, p.mi, p.s}), (std::array{2004, 1, 1, 0, 0, 0}));
    // ... but never past the last day the type can hold.
    int y, mo, d, h, mi, s;
    // This value is about a thousandth of a second short of midnight, so rounding would reach the
    // year 10000.
    EXPECT_FALSE(OleDateTime(2958465.99999999).GetParts(y, mo, d, h, mi, s));
}

TEST(OleDateTime, ImpossibleDatesAreInvalid) {
    // Each row breaks one rule. 1900 can be divided by 100 but not by 400 and so has no 29
    // February, while 2000 is accepted below.
    const std::array<std::array<int, 6>, 10> cases = {{
        {2003, 4, 31, 0, 0, 0},
        {2003, 2, 29, 0, 0, 0},
        {1900, 2, 29, 0, 0, 0},
        {2004, 13, 1, 0, 0, 0},
        {2004, 0, 1, 0, 0, 0},
        {2004, 1, 0, 0, 0, 0},
        {2004, 1, 1, 24, 0, 0},
        {2004, 1, 1, 0, 60, 0},
        {99, 1, 1, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << "-" << c[1] << "-" << c[2] << " " << c[3] << ":" << c[4]);
        OleDateTime dt(c[0], c[1], c[2], c[3], c[4], c[5]);
        EXPECT_FALSE(dt.IsValid());
        EXPECT_EQ(dt.GetYear(), -1);
        EXPECT_EQ(dt.ToDbText(), "");
    }
    EXPECT_TRUE(OleDateTime(2000, 2, 29).IsValid());
    EXPECT_TRUE(OleDateTime(2004, 2, 29).IsValid());
}

TEST(OleDateTime, HalfSecondEquality) {
    const double second = 1.0 / 86400.0;
    // Values less than half a second apart count as equal and so are neither before nor after each
    // other. This equality doesn't carry over: 0.4 seconds either side of a both equal a, but they
    // are 0.8 seconds apart. Keep that in mind before sorting or keying by these values.
    const OleDateTime a(2016, 6, 9, 12, 0, 0);
    const OleDateTime near(a.Value() + 0.4 * second);
    const OleDateTime far(a.Value() + 0.6 * second);
    EXPECT_TRUE(a == near);
    EXPECT_FALSE(a != near);
    EXPECT_FALSE(a < near);
    EXPECT_TRUE(a <= near);
    EXPECT_TRUE(a >= near);
    EXPECT_FALSE(a == far);
    EXPECT_TRUE(a < far);
    EXPECT_TRUE(far > a);
    EXPECT_FALSE(far <= a);
    // The tolerance holds on the time line of negative values too.
    const OleDateTime b(1899, 12, 29, 6, 0, 0);
    // The stored value is -1.25, where a plain addition would move back in time; AddDays has to
    // move forward.
    EXPECT_TRUE(b == b.AddDays(0.4 * second));
    EXPECT_TRUE(b < b.AddDays(0.6 * second));
    EXPECT_TRUE(OleDateTime(-1.0) < OleDateTime(-1.25));  // 29 Dec 00:00 before 06:00
}

TEST(OleDateTime, AddDaysCrossesTheEpoch) {
    const OleDateTime start(1899, 12, 29, 18, 0, 0);
    // 18:00 on 29 December is stored as -1.75. Adding 0.5 to that number would give -1.25, which
    // is 06:00 on the same day, so the sum has to be made on the time line, where it lands on
    // 0.25.
    EXPECT_EQ(start.AddHours(12).ToDbText(), "1899-12-30 06:00:00");
    EXPECT_EQ(OleDateTime(1899, 12, 30, 6, 0, 0).AddHours(-12).ToDbText(), "1899-12-29 18:00:00");
    EXPECT_EQ(OleDateTime(2003, 12, 31, 20, 0, 0).AddHours(10).ToDbText(), "2004-01-01 06:00:00");
}

TEST(OleDateTime, DbTextRoundTrips) {
    const char* texts[] = {"2004-02-29 23:59:59", "1899-12-30 00:00:00", "1899-12-29 06:00:00",
                           "0100-01-01 00:00:00", "9999-12-31 23:59:59", "2016-06-09 12:34:56"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const OleDateTime dt = OleDateTime::FromDbText(text);
        ASSERT_TRUE(dt.IsValid());
        EXPECT_EQ(dt.ToDbText(), text);
    }
    // The time may be left out or stop at the minutes, with the rest taken as zero, and a T may
    // take the place of the space.
    EXPECT_EQ(OleDateTime::FromDbText("2004-03-01").ToDbText(), "2004-03-01 00:00:00");
    EXPECT_EQ(OleDateTime::FromDbText("2004-03-01T07:08").ToDbText(), "2004-03-01 07:08:00");
}

TEST(OleDateTime, MalformedDbTextIsInvalid) {
    // Short fields, other separators, impossible dates, hour 24, trailing text and a colon with
    // nothing after it must each be refused.
    const char* texts[] = {"", "2004-3-01", "2004/03/01", "2004-03-01 7:08", "2004-04-31", "2003-02-29",
                           "2004-03-01 24:00:00", "2004-03-01 10:00:00x", "abcd-ef-gh", "2004-03-01 10:00:"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(OleDateTime::FromDbText(text).IsValid());
    }
}

TEST(OleDateTime, StatusAndWeekday) {
    EXPECT_TRUE(OleDateTime::Null().IsNull());
    // A null value is not valid either, so IsValid() alone doesn't tell null from invalid.
    EXPECT_FALSE(OleDateTime::Null().IsValid());
    EXPECT_FALSE(OleDateTime::Invalid().IsValid());
    EXPECT_EQ(OleDateTime::Invalid().GetDayOfWeek(), -1);
    EXPECT_EQ(OleDateTime(2016, 6, 9).GetDayOfWeek(), 5);   // a Thursday; 1 = Sunday
    EXPECT_EQ(OleDateTime(1899, 12, 30).GetDayOfWeek(), 7);  // a Saturday
    // Six days before day 0, which is a Saturday numbered 7, so 1. A plain remainder of a negative
    // day number would come out negative.
    EXPECT_EQ(OleDateTime(1899, 12, 24).GetDayOfWeek(), 1);
}

}  // namespace
