// Hour-of-year <-> calendar date and clock hour. Hour k of a year starts
// k - 1 hours after midnight of 1 January; hour 1 of a day starts at 12:00 AM.
#pragma once

#include <optional>
#include <string>

namespace tq::app {

struct ClockHour {
    int month = 1, day = 1, year = 2001;
    int clock = 12;  // 1..12, shown as "<clock>:00"
    bool pm = false;
};

// The hour number of a date and clock hour ("12:00" AM is the first hour).
long HourOfYear(const ClockHour& when);
// The date and clock hour of an hour number; nullopt (with message set to
// "The hour of year is out of range. Please correct.") outside 1..hours of year.
std::optional<ClockHour> ClockOfHour(int year, long hourOfYear, std::string& message);
// "Hour (1 to 8760):" or "Hour (1 to 8784):" for a year text; nullopt when
// the text is not a whole number.
std::optional<std::string> HourLabel(const std::string& yearText);

}  // namespace tq::app
