// Calendar arithmetic, date and hour labels, and the time-of-use
// classification of an hour from the open case's settings.
// Months 1-12, days of the year from 1, hours of the year from 1, hour of
// day 1-24 (hour n covers n-1 o'clock to n o'clock), weekday 1 Monday ...
// 7 Sunday. Text dates are month/day/year.
#pragma once

#include <string>
#include <vector>

#include "common/OleDateTime.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

int GetLeapDay(int year);
bool IsLeapYear(int year);
int GetDaysInYear(int year);
int GetDaysInMonth(int month, int year);  // 0 for a month outside 1..12
// Throws std::out_of_range for a month outside 1..12.
int GetDayOfYear(int month, int day, int year);
// Throws std::invalid_argument for a text that is no date.
int GetDayOfYearOfDate(const std::string& dateText);
int GetMonthOfDay(int dayOfYear, int year);  // 1 for January and days outside the year
int GetDayOfMonth(int dayOfYear, int year);
std::string GetDateOfDay(int dayOfYear, int year);  // "m/d/yyyy"
int GetDayOfHour(long hourOfYear);
int GetDayOfWeek(int month, int day, int year);
std::string GetMonthName(int month);  // "JAN".."DEC", "" otherwise
std::string FormatHourAMPM(int hourOfDay);
std::string FormatDateMDY(const OleDateTime& date);
std::string GetDateHourLabel(const OleDateTime& start, long hourIndex);
// Style 1: "MMDDYYYY-HHMMSS"; any other style "". Throws
// std::invalid_argument for a text that is no date.
std::string FormatTimeStamp(const std::string& dateTimeText, long style);
// Splits month/day/year; a two-character year gets "19" when above 50, else
// "20". Throws std::invalid_argument with fewer than two slashes.
void SplitDate(const std::string& dateText, std::string& month, std::string& day, std::string& year);
// 1-based position of the first "/" at or after start; 0 when there is none.
int FindSlash(const std::string& text, int start);
// A date text: "m/d/yyyy[ h:mm[:ss][ AM|PM]]" or "yyyy-mm-dd[ hh:mm[:ss]]".
// Invalid when it is neither.
OleDateTime ParseDateText(const std::string& text);

// The holiday list and on-peak windows of one case, loaded on demand.
class TimeOfUse {
public:
    // Loads the Holiday table's dates (IsHoliday with reload).
    void LoadHolidays(db::Connection& caseDb);
    // Loads parameter 90 and the time-of-use rows of SimulationControl
    // (IsOnPeakHour with reload). Throws std::runtime_error naming a missing row.
    void LoadSettings(db::Connection& caseDb);

    // Throws std::logic_error before any load of the holidays.
    bool IsHoliday(const OleDateTime& date) const;
    bool IsOnPeakHour(int month, int dayOfYear, int year, int hourOfDay) const;
    // style "AMPM" or "Integer"; "" for any other style.
    std::string GetHourLabel(const OleDateTime& start, long hourIndex, const std::string& style) const;

    bool EnableERCOTCRR() const { return m_enableERCOTCRR; }
    int FirstWeekendDay() const { return m_firstWeekendDay; }

    // Settings set directly (forms that edit them, tests).
    void SetWindows(int weekdayStart, int weekdayEnd, int weekendStart, int weekendEnd, int holidayStart,
                    int holidayEnd, int firstWeekendDay, bool enableERCOTCRR);
    void SetHolidays(std::vector<OleDateTime> dates);

private:
    bool m_holidaysLoaded = false;
    std::vector<OleDateTime> m_holidays;
    bool m_enableERCOTCRR = false;
    int m_firstWeekendDay = 0;
    int m_weekdayStart = 0, m_weekdayEnd = 0, m_weekendStart = 0, m_weekendEnd = 0;
    int m_holidayStart = 0, m_holidayEnd = 0;
};

}  // namespace tq::app
