/*
 * Turns a date with a 12-hour clock reading into its hour number in the year, counted from 1, and
 * back, and builds the label naming the range.
 */
#include "app/core/simsetup/HourConverter.h"

#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/SimsetupText.h"

namespace tq::app {

long HourOfYear(const ClockHour& when) {
    int h = when.clock + (when.pm ? 12 : 0);
    // 12 AM counts as 0 and 12 PM as 12, so 1 January 12 AM is 0 + 24 - 23 = 1.
    if (h == 12 || h == 24) h -= 12;
    return h + 24L * GetDayOfYear(when.month, when.day, when.year) - 23;
}

std::optional<ClockHour> ClockOfHour(int year, long k, std::string& message) {
    if (k <= 0 || k > 24L * GetDaysInYear(year)) {
        message = "The hour of year is out of range. Please correct.";
        return std::nullopt;
    }
    // k = 48 leaves 0, taken as 24, so it is 11 PM of day 2.
    int m = static_cast<int>(k % 24);
    if (m == 0) m = 24;
    const int d = GetDayOfHour(k);
    ClockHour c;
    c.year = year;
    c.month = GetMonthOfDay(d, year);
    c.day = GetDayOfMonth(d, year);
    if (m > 12) {
        c.pm = true;
        c.clock = m == 13 ? 12 : m - 13;
    } else {
        c.pm = false;
        c.clock = m == 1 ? 12 : m - 1;
    }
    return c;
}

std::optional<std::string> HourLabel(const std::string& yearText) {
    const auto y = ParseWholeNumber(yearText);
    if (!y) return std::nullopt;
    return "Hour (1 to " + std::to_string(IsLeapYear(static_cast<int>(*y)) ? 8784 : 8760) + "):";
}

}  // namespace tq::app
