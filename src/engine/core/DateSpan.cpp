/*
 * Counts the days between two dates by giving each a running day number and subtracting.
 */
#include "engine/core/DateSpan.h"

#include "common/CalendarDate.h"

namespace {

// Days since 1 March of year 0, valid for any year (H. Hinnant's algorithm).
long long DayNumber(long long year, long long month, long long day) {
    // January and February count as the last months of the previous year, so a leap day falls at
    // the year's end and shifts no month start.
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    // For 1 May the month term is (153 * 2 + 2) / 5 = 61, the days of March and April.
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra;
}

}  // namespace

int DaysBetween(const CalendarDate& from, const CalendarDate& to) {
    return static_cast<int>(DayNumber(to.GetYear(), to.GetMonth(), to.GetDay()) -
                            DayNumber(from.GetYear(), from.GetMonth(), from.GetDay()));
}
