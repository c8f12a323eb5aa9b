/*
 * Converts between dates, days of the year, hours of the year and weekdays with integer
 * arithmetic. The hour lookups build on each other: the month is found first, the day within that
 * month next, and the hour of the day from both. Hours count from 1, so a month's or day's last
 * hour still belongs to it.
 */
#include "common/CalendarDate.h"

#include "common/OleDateTime.h"

void CalendarDate::SetFromOleDateTime(const OleDateTime& dateTime) {
    int year, month, day, hour, minute, second;
    if (!dateTime.GetParts(year, month, day, hour, minute, second)) {
        m_year = m_month = m_day = -1;
        return;
    }
    m_year = year;
    m_month = month;
    m_day = day;
}

OleDateTime CalendarDate::ToOleDateTime() const {
    // SetDateTime accepts only dates that exist, so the value converts back to
    // the same parts exactly when it is valid.
    OleDateTime result;
    result.SetDateTime(m_year, m_month, m_day, 0, 0, 0);
    return result;
}

int CalendarDate::ShiftHours(int hourOfDay, int offsetHours, int& month, int& day, int& hour) const {
    // Goes through the hour of the year: 31 December 2023, hour 20, plus 10 gives 8736 + 30 =
    // 8766. That exceeds 8760, so 168 comes off and 8598 is hour 6 of 25 December. A whole week
    // keeps the weekday and the hour of day.
    int h = 24 * (DayOfYear(m_year, m_month, m_day) - 1) + hourOfDay + offsetHours;
    if (h > 8760 + 24 * IsLeapYear(m_year)) h -= 168;
    month = MonthOfHourOfYear(m_year, h);
    day = DayOfHourOfYear(m_year, h);
    hour = HourOfDayOfHourOfYear(m_year, h);
    return 0;
}

int IsLeapYear(int year) {
    return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

int DaysInMonth(int year, int month) {
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return 28 + IsLeapYear(year);
    default: return 0;
    }
}

int DaysInYear(int year) { return 365 + IsLeapYear(year); }

int DayOfYear(int year, int month, int day) {
    // Days before each month in a common year.
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (month < 1 || month > 12) return 0;
    if (month <= 2) return before[month - 1] + day;
    // The leap day counts only from March on: 1 March 2024 is 59 + 1 + 1 = 61.
    return before[month - 1] + day + IsLeapYear(year);
}

int HourOfYear(int dayOfYear, int hourOfDay) { return (dayOfYear - 1) * 24 + hourOfDay; }

namespace {

long long FloorDiv(long long a, long long b) {
    long long q = a / b;
    // Integer division truncates toward zero, so a negative inexact quotient is lowered by one: -1
    // / 4 gives -1, not 0.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Leap years among the years 1..year (Gregorian rule, extended backwards).
long long LeapYearsThrough(long long year) {
    return FloorDiv(year, 4) - FloorDiv(year, 100) + FloorDiv(year, 400);
}

}  // namespace

int DayOfWeek(int year, int month, int day) {
    // Days since Monday 1 January 1990, then the weekday of that count. Dates
    // before 1990 count backwards, so every date gets its true weekday.
    const long long days = (static_cast<long long>(year) - 1990) * 365 +
                           (LeapYearsThrough(year - 1LL) - LeapYearsThrough(1989)) +
                           DayOfYear(year, month, day) - 1;
    long long w = days % 7;
    // The remainder is negative before 1990: 31 December 1989 is day -1, which becomes 6 and
    // returns 7, Sunday.
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

int MonthOfHourOfYear(int year, int hourOfYear) {
    if (hourOfYear <= 744) return 1;
    int endHour = 744;
    for (int month = 2; month <= 12; ++month) {
        // endHour is the last hour of the month: 744 for January, 1416 for February 2023, so hour
        // 745 falls in February.
        endHour += 24 * DaysInMonth(year, month);
        if (endHour >= hourOfYear) return month;
    }
    return 1;
}

int DayOfHourOfYear(int year, int hourOfYear) {
    const int month = MonthOfHourOfYear(year, hourOfYear);
    // Starts at the last hour of the month's first day, 768 for February; hour 769 therefore lands
    // on day 2.
    int endHour = 24 * DayOfYear(year, month, 1);
    const int days = DaysInMonth(year, month);
    for (int day = 1; day <= days; ++day, endHour += 24) {
        if (endHour >= hourOfYear) return day;
    }
    return 1;
}

int HourOfDayOfHourOfYear(int year, int hourOfYear) {
    if (hourOfYear <= 24) return hourOfYear;
    const int month = MonthOfHourOfYear(year, hourOfYear);
    int hourOfMonth = hourOfYear;
    for (int m = 1; m < month; ++m) hourOfMonth -= 24 * DaysInMonth(year, m);
    // Removes the full days before this one, leaving 1 to 24: hour 769 is hour 25 of February, and
    // 25 - 24 gives 1.
    return hourOfMonth - 24 * (DayOfHourOfYear(year, hourOfYear) - 1);
}

int DateOfHourOfYear(int year, int hourOfYear, CalendarDate& date) {
    const int month = MonthOfHourOfYear(year, hourOfYear);
    date = CalendarDate(year, month, DayOfHourOfYear(year, hourOfYear));
    return month;
}
