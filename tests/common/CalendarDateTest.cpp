/*
 * Checks the calendar helpers and the CalendarDate type against hand-picked dates, mostly in the
 * leap year 2004 and the common year 2003. Days and hours of the year count from 1, so a year runs
 * from hour 1 to 8760 or 8784. The helpers that split an hour of the year are compared with the
 * ones that build it, and the date type is then tested for ordering, hour shifts and conversion to
 * and from OleDateTime.
 */
#include "common/CalendarDate.h"
#include "common/OleDateTime.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(CalendarHelpers, DaysInMonthAndYear) {
    struct Case { int year, month, days; };
    // 1900 divides by 100 but not by 400, so its February has 28 days. Months outside 1 to 12 give
    // 0 days.
    const Case cases[] = {
        {2000, 2, 29}, {1900, 2, 28}, {2004, 2, 29}, {2003, 2, 28}, {2004, 13, 0}, {2004, 0, 0},
        {2003, 1, 31}, {2003, 4, 30}, {2003, 6, 30}, {2003, 9, 30}, {2003, 11, 30}, {2003, 12, 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
    }
    EXPECT_EQ(DaysInYear(2000), 366);
    EXPECT_EQ(DaysInYear(1900), 365);
    EXPECT_EQ(DaysInYear(2004), 366);
    EXPECT_EQ(DaysInYear(2003), 365);
    EXPECT_EQ(IsLeapYear(2400), 1);
    EXPECT_EQ(IsLeapYear(2100), 0);
}

TEST(CalendarHelpers, DayAndHourOfYear) {
    struct Case { int year, month, day, dayOfYear; };
    // 1 March is 31 + 29 + 1 = 61 in 2004 and 60 in 2003.
    const Case cases[] = {
        {2004, 3, 1, 61}, {2003, 3, 1, 60}, {2004, 12, 31, 366}, {2003, 12, 31, 365},
        {2004, 1, 1, 1},  {2004, 2, 29, 60}, {2003, 7, 4, 185},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayOfYear(c.year, c.month, c.day), c.dayOfYear) << c.year << "-" << c.month << "-" << c.day;
    }
    EXPECT_EQ(HourOfYear(1, 1), 1);
    // Both arguments count from 1: (365 - 1) * 24 + 24 = 8760.
    EXPECT_EQ(HourOfYear(365, 24), 8760);
    EXPECT_EQ(HourOfYear(366, 24), 8784);
}

TEST(CalendarHelpers, DayOfWeekMondayIsOne) {
    struct Case { int year, month, day, weekday; };
    // Sunday is 7, not 0. Dates before 1970 and 1990 are included so that counting backwards from
    // a base date must also stay within 1 to 7.
    const Case cases[] = {
        {1990, 1, 1, 1}, {2016, 6, 9, 4}, {2000, 2, 29, 2}, {2004, 1, 1, 4}, {2003, 12, 31, 3},
        {2024, 12, 29, 7}, {1989, 12, 31, 7}, {1970, 1, 1, 4}, {1900, 1, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayOfWeek(c.year, c.month, c.day), c.weekday) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(CalendarHelpers, HourOfYearDecomposition) {
    struct Case { int year, hourOfYear, month, day, hourOfDay; };
    // Hour 24 still belongs to its own day: 744 = 31 * 24 ends January and 745 opens February.
    // Hour 1440 ends day 60, which is 29 February in 2004 but 1 March in 2003. For 8598, (8598 -
    // 1) / 24 is 358 remainder 5, so day 359, 25 December, hour 6.
    const Case cases[] = {
        {2003, 1, 1, 1, 1},      {2003, 24, 1, 1, 24},    {2003, 25, 1, 2, 1},
        {2003, 744, 1, 31, 24},  {2003, 745, 2, 1, 1},    {2003, 769, 2, 2, 1},
        {2004, 1440, 2, 29, 24}, {2003, 1440, 3, 1, 24},  {2004, 8784, 12, 31, 24},
        {2003, 8760, 12, 31, 24}, {2003, 8598, 12, 25, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << " hour " << c.hourOfYear);
        EXPECT_EQ(MonthOfHourOfYear(c.year, c.hourOfYear), c.month);
        EXPECT_EQ(DayOfHourOfYear(c.year, c.hourOfYear), c.day);
        EXPECT_EQ(HourOfDayOfHourOfYear(c.year, c.hourOfYear), c.hourOfDay);
        CalendarDate date;
        // The month is returned, and the whole date comes back through the last argument.
        EXPECT_EQ(DateOfHourOfYear(c.year, c.hourOfYear, date), c.month);
        EXPECT_EQ(date, CalendarDate(c.year, c.month, c.day));
    }
    // An hour past the end of December falls back to January.
    EXPECT_EQ(MonthOfHourOfYear(2003, 9000), 1);
    // 8761 is the first hour past a common year, while a leap year still has 8784 in December.
    EXPECT_EQ(MonthOfHourOfYear(2003, 8761), 1);
    EXPECT_EQ(MonthOfHourOfYear(2004, 8784), 12);
}

TEST(CalendarHelpers, EveryHourOfTheYearRoundTrips) {
    for (int year : {2003, 2004}) {
        // Splitting h into date and hour and joining them again must give h back. The ASSERT forms
        // stop at the first bad hour instead of reporting thousands.
        for (int h = 1; h <= 24 * DaysInYear(year); ++h) {
            CalendarDate date;
            DateOfHourOfYear(year, h, date);
            const int hourOfDay = HourOfDayOfHourOfYear(year, h);
            ASSERT_GE(hourOfDay, 1);
            ASSERT_LE(hourOfDay, 24);
            ASSERT_EQ(HourOfYear(DayOfYear(year, date.GetMonth(), date.GetDay()), hourOfDay), h)
                << year << " hour " << h;
        }
    }
}

TEST(CalendarDate, Ordering) {
    // b has a smaller month and day than a but a later year, so the year must be compared first.
    const CalendarDate a(2003, 12, 31), b(2004, 1, 1), c(2004, 1, 2), a2(2003, 12, 31);
    EXPECT_TRUE(a == a2);
    EXPECT_TRUE(a < b && b < c && a < c);
    EXPECT_TRUE(c > b && b > a);
    EXPECT_FALSE(a > a2);
    EXPECT_FALSE(a < a2);
    EXPECT_TRUE(a <= a2 && a >= a2 && a <= b && c >= b);
    EXPECT_FALSE(b <= a);
    // Likewise the month outranks the day.
    EXPECT_TRUE(CalendarDate(2004, 2, 1) > CalendarDate(2004, 1, 31));
    EXPECT_EQ(a.GetYear(), 2003);
    EXPECT_EQ(a.GetMonth(), 12);
    EXPECT_EQ(a.GetDay(), 31);
}

TEST(CalendarDate, ShiftHours) {
    struct Case { CalendarDate date; int hourOfDay, offset, month, day, hour; };
    // Hour 20 plus 10 is 30, hour 6 of the next day; 20 plus 4 is 24 and stays on the same day.
    // From 31 December the next day would be 1 January, and a week before that is 25 December. The
    // results carry no year.
    const Case cases[] = {
        {{2003, 12, 31}, 20, 10, 12, 25, 6},  // past the year's end: one week back
        {{2003, 12, 31}, 20, 4, 12, 31, 24},
        {{2004, 12, 31}, 20, 10, 12, 25, 6},
        {{2004, 2, 28}, 20, 10, 2, 29, 6},
        {{2003, 2, 28}, 20, 10, 3, 1, 6},
        {{2003, 6, 15}, 1, 0, 6, 15, 1},
        {{2003, 6, 15}, 5, -3, 6, 15, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.date.GetYear() << "-" << c.date.GetMonth() << "-" << c.date.GetDay()
                                        << " h" << c.hourOfDay << " +" << c.offset);
        int month = 0, day = 0, hour = 0;
        EXPECT_EQ(c.date.ShiftHours(c.hourOfDay, c.offset, month, day, hour), 0);
        EXPECT_EQ((std::array{month, day, hour}), (std::array{c.month, c.day, c.hour}));
    }
}

TEST(CalendarDate, OleDateTimeConversion) {
    CalendarDate date(1, 1, 1);
    // The time of day is dropped, so the last second of 9 June does not round up to the 10th.
    date.SetFromOleDateTime(OleDateTime(2016, 6, 9, 23, 59, 59));
    EXPECT_EQ(date, CalendarDate(2016, 6, 9));
    // OLE day 0 is 30 December 1899. The fraction of a negative value counts forward within its
    // day, so -1.25 is 06:00 on the 29th; rounding down would give the 28th.
    date.SetFromOleDateTime(OleDateTime(-1.25));
    EXPECT_EQ(date, CalendarDate(1899, 12, 29));

    for (const OleDateTime& bad : {OleDateTime::Invalid(), OleDateTime::Null(), OleDateTime(1e9)}) {
        // Starts from a real date to show that a failed conversion overwrites all three fields
        // with -1 and does not keep the old value.
        CalendarDate d(2003, 1, 1);
        d.SetFromOleDateTime(bad);
        EXPECT_EQ(d, CalendarDate(-1, -1, -1));
    }

    const OleDateTime midnight = CalendarDate(2004, 2, 29).ToOleDateTime();
    ASSERT_TRUE(midnight.IsValid());
    EXPECT_EQ(midnight.ToDbText(), "2004-02-29 00:00:00");
    // The constructor accepts impossible dates; the conversion yields an invalid value for them
    // and does not roll 29 February over to 1 March.
    EXPECT_FALSE(CalendarDate(2003, 2, 29).ToOleDateTime().IsValid());
    EXPECT_FALSE(CalendarDate(2003, 4, 31).ToOleDateTime().IsValid());
    EXPECT_FALSE(CalendarDate(-1, -1, -1).ToOleDateTime().IsValid());
}

}  // namespace
