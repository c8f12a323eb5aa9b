// Calendar dates of the engine's clock and the helpers that convert between
// dates, days of the year, hours of the year and weekdays.
//
// Hour of the year: 1 is 00:00-01:00 of 1 January, up to 8760 (8784 in a leap
// year). Hour of the day: 1 to 24. Day of the year: 1 to 365 or 366.
// Weekdays: 1 Monday ... 7 Sunday.
#pragma once

class OleDateTime;

// A plain {year, month, day}; nothing is validated on construction.
class CalendarDate {
public:
    CalendarDate() = default;
    CalendarDate(int year, int month, int day) : m_year(year), m_month(month), m_day(day) {}

    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }

    friend bool operator==(const CalendarDate& a, const CalendarDate& b) {
        return a.m_year == b.m_year && a.m_month == b.m_month && a.m_day == b.m_day;
    }
    friend bool operator!=(const CalendarDate& a, const CalendarDate& b) { return !(a == b); }
    friend bool operator<(const CalendarDate& a, const CalendarDate& b) {
        if (a.m_year != b.m_year) return a.m_year < b.m_year;
        if (a.m_month != b.m_month) return a.m_month < b.m_month;
        return a.m_day < b.m_day;
    }
    friend bool operator>(const CalendarDate& a, const CalendarDate& b) { return !(a == b) && !(a < b); }
    friend bool operator<=(const CalendarDate& a, const CalendarDate& b) { return a < b || a == b; }
    friend bool operator>=(const CalendarDate& a, const CalendarDate& b) { return a > b || a == b; }

    // Year, month and day of the date-time's calendar date; all three -1 when
    // the date-time is not valid or does not convert to a calendar date.
    void SetFromOleDateTime(const OleDateTime& dateTime);
    // 00:00:00 of the date; Invalid for an impossible date such as 31 April.
    OleDateTime ToOleDateTime() const;

    // Moves hour of day `hourOfDay` of this date by `offsetHours` within the
    // date's year; a result past the end of the year is taken one week back.
    // Delivers month, day and hour of day of the result; returns 0.
    int ShiftHours(int hourOfDay, int offsetHours, int& month, int& day, int& hour) const;

private:
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
};

int IsLeapYear(int year);                            // 1 for a leap year, else 0
int DaysInMonth(int year, int month);                // 0 for a month outside 1..12
int DaysInYear(int year);                            // 365 or 366
int DayOfYear(int year, int month, int day);         // months 1..12 only
int HourOfYear(int dayOfYear, int hourOfDay);
int DayOfWeek(int year, int month, int day);         // 1 Monday ... 7 Sunday
int MonthOfHourOfYear(int year, int hourOfYear);     // 1 for an hour past December
int DayOfHourOfYear(int year, int hourOfYear);
int HourOfDayOfHourOfYear(int year, int hourOfYear);
// Fills `date` with the date of the hour and returns its month.
int DateOfHourOfYear(int year, int hourOfYear, CalendarDate& date);
