/*
 * Converts between dates, days of the year and hours, and classes an hour as on-peak or off-peak.
 * The free functions keep no state; day numbers are worked out from cumulative month ends, and
 * ParseDateText marks bad text as an invalid date, which its callers here turn into an exception.
 * TimeOfUse holds one holiday list and three on-peak windows. Holidays must be loaded or set
 * before an hour can be classed, whereas windows never loaded or set are empty and make each hour
 * off-peak.
 */
#include "app/core/shell/PublicCalendar.h"

#include <cstdlib>
#include <stdexcept>

#include "app/core/shell/Module1.h"
#include "common/CalendarDate.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

namespace tq::app {

namespace {

constexpr int kMonthEnds[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

int MonthEnd(int month, int year) {  // cumulative end of month 1..12
    // The leap day counts from February on: month 2 ends on day 59 in 2023 and on day 60 in 2024.
    // The month is not checked here, so callers must keep it within 1 to 12.
    return kMonthEnds[month - 1] + (month >= 2 ? GetLeapDay(year) : 0);
}

// A run of at most nine digits (more would not fit an int): a longer one is
// read to its end and refused.
bool ReadInt(const std::string& text, std::size_t& pos, int& value) {
    std::size_t start = pos;
    value = 0;
    // Digits past the ninth move pos but no longer change value, which keeps the int from
    // overflowing. pos is advanced even when the run is refused.
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        if (pos - start < 9) value = value * 10 + (text[pos] - '0');
    return pos > start && pos - start <= 9;
}

}  // namespace

// The leading "::" matters: without it the name would find this namespace's own IsLeapYear, which
// calls GetLeapDay again without end.
int GetLeapDay(int year) { return ::IsLeapYear(year); }
bool IsLeapYear(int year) { return GetLeapDay(year) == 1; }
int GetDaysInYear(int year) { return 365 + GetLeapDay(year); }

// The global function takes the year first, unlike the functions here; GetDayOfWeek turns its
// arguments round in the same way.
int GetDaysInMonth(int month, int year) { return ::DaysInMonth(year, month); }

int GetDayOfYear(int month, int day, int year) {
    if (month < 1 || month > 12) throw std::out_of_range("Subscript out of range: month " + std::to_string(month));
    // January has no month before it, and MonthEnd(0) would read in front of the table. For March
    // 1, 2024 the sum below is 1 + 60 = 61. The day itself is not checked.
    if (month == 1) return day;
    return day + MonthEnd(month - 1, year);
}

int GetDayOfYearOfDate(const std::string& dateText) {
    OleDateTime d = ParseDateText(dateText);
    if (!d.IsValid()) throw std::invalid_argument("Type mismatch: \"" + dateText + "\" is not a date");
    return GetDayOfYear(d.GetMonth(), d.GetDay(), d.GetYear());
}

// Each month covers the days after the previous month's end up to its own end. Day 60 is in
// February in 2024, as 31 < 60 <= 60, but in March in 2023, as 59 < 60 <= 90.
int GetMonthOfDay(int dayOfYear, int year) {
    for (int m = 2; m <= 12; ++m)
        if (MonthEnd(m - 1, year) < dayOfYear && dayOfYear <= MonthEnd(m, year)) return m;
    return 1;
}

int GetDayOfMonth(int dayOfYear, int year) {
    const int m = GetMonthOfDay(dayOfYear, year);
    // Days outside the year also arrive as month 1 and come back unchanged, so 367 gives 367.
    if (m == 1) return dayOfYear;
    return dayOfYear - MonthEnd(m - 1, year);
}

std::string GetDateOfDay(int dayOfYear, int year) {
    return std::to_string(GetMonthOfDay(dayOfYear, year)) + "/" + std::to_string(GetDayOfMonth(dayOfYear, year)) +
           "/" + std::to_string(year);
}

// Taking off one first keeps hour 24 in day 1 and puts hour 25 in day 2.
int GetDayOfHour(long hourOfYear) { return static_cast<int>((hourOfYear - 1) / 24 + 1); }

int GetDayOfWeek(int month, int day, int year) { return ::DayOfWeek(year, month, day); }

std::string GetMonthName(int month) {
    static const char* names[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

// The hour is named by its start: 1 is "12 AM", 13 is "12 PM" and 24 is "11 PM". The range is not
// checked; whatever the earlier tests do not match falls to the last line.
std::string FormatHourAMPM(int hourOfDay) {
    if (hourOfDay == 1) return "12 AM";
    if (hourOfDay >= 2 && hourOfDay <= 12) return std::to_string(hourOfDay - 1) + " AM";
    if (hourOfDay == 13) return "12 PM";
    return std::to_string(hourOfDay - 13) + " PM";
}

std::string FormatDateMDY(const OleDateTime& date) { return FormatShortDate(date); }

// Index 1 is the start itself. The hour comes from the index alone, so start must lie at midnight
// for date and hour to agree: index 26 is 25 hours later, on the next day, at "1 AM".
std::string GetDateHourLabel(const OleDateTime& start, long hourIndex) {
    const OleDateTime t = start.AddHours(static_cast<double>(hourIndex - 1));
    return FormatDateMDY(t) + " " + FormatHourAMPM(static_cast<int>((hourIndex - 1) % 24) + 1);
}

std::string FormatTimeStamp(const std::string& dateTimeText, long style) {
    // The style is tested before the text is parsed, so another style gives "" even for text that
    // is no date.
    if (style != 1) return {};
    OleDateTime d = ParseDateText(dateTimeText);
    int y, m, day, hh, mm, ss;
    if (!d.GetParts(y, m, day, hh, mm, ss))
        throw std::invalid_argument("Type mismatch: \"" + dateTimeText + "\" is not a date");
    return FormatTwoDigits(m) + FormatTwoDigits(day) + std::to_string(y) + "-" + FormatTwoDigits(hh) +
           FormatTwoDigits(mm) + FormatTwoDigits(ss);
}

void SplitDate(const std::string& dateText, std::string& month, std::string& day, std::string& year) {
    const auto first = dateText.find('/');
    // A missing first slash is carried on as npos, so the one test below covers both slashes.
    const auto second = first == std::string::npos ? first : dateText.find('/', first + 1);
    if (second == std::string::npos)
        throw std::invalid_argument("Invalid procedure call: \"" + dateText + "\" is not month/day/year");
    month = dateText.substr(0, first);
    day = dateText.substr(first + 1, second - first - 1);
    year = dateText.substr(second + 1);
    // "51" becomes 1951 and "50" becomes 2050. ParseDateText has another limit: it reads "40" as
    // 1940, where this gives 2040.
    if (year.size() == 2) year = (std::atoi(year.c_str()) > 50 ? "19" : "20") + year;
}

int FindSlash(const std::string& text, int start) {
    if (start < 1) start = 1;
    const auto pos = text.find('/', static_cast<std::size_t>(start - 1));
    return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

OleDateTime ParseDateText(const std::string& input) {
    const std::string text(TrimBlanks(input));
    // A dash without a slash selects the database form; everything else must pass as
    // month/day/year.
    if (text.find('-') != std::string::npos && text.find('/') == std::string::npos) {
        OleDateTime d = OleDateTime::FromDbText(text);
        return d;
    }
    std::size_t pos = 0;
    int m = 0, d = 0, y = 0, hh = 0, mm = 0, ss = 0;
    if (!ReadInt(text, pos, m) || pos >= text.size() || text[pos++] != '/') return OleDateTime::Invalid();
    if (!ReadInt(text, pos, d) || pos >= text.size() || text[pos++] != '/') return OleDateTime::Invalid();
    const std::size_t yearStart = pos;
    if (!ReadInt(text, pos, y)) return OleDateTime::Invalid();
    // The number of digits decides, not the value: "29" becomes 2029 and "30" becomes 1930, while
    // "0030" stays year 30.
    if (pos - yearStart <= 2) y += y > 29 ? 1900 : 2000;
    if (pos < text.size()) {
        if (text[pos++] != ' ') return OleDateTime::Invalid();
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (!ReadInt(text, pos, hh)) return OleDateTime::Invalid();
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!ReadInt(text, pos, mm)) return OleDateTime::Invalid();
            if (pos < text.size() && text[pos] == ':') {
                ++pos;
                if (!ReadInt(text, pos, ss)) return OleDateTime::Invalid();
            }
        }
        while (pos < text.size() && text[pos] == ' ') ++pos;
        // After the time only "am" or "pm" in either case may follow; without it the hour is taken
        // on the 24-hour clock.
        if (pos < text.size()) {
            const std::string ampm = ToLowerAscii(text.substr(pos));
            if (ampm != "am" && ampm != "pm") return OleDateTime::Invalid();
            if (hh < 1 || hh > 12) return OleDateTime::Invalid();
            // The remainder turns 12 into 0 before the half day is added: 12 AM is 0, 12 PM is 12
            // and 3 PM is 15.
            hh = hh % 12 + (ampm == "pm" ? 12 : 0);
        }
    }
    OleDateTime result;
    if (!result.SetDateTime(y, m, d, hh, mm, ss)) return OleDateTime::Invalid();
    return result;
}

void TimeOfUse::LoadHolidays(db::Connection& caseDb) {
    db::Recordset rs;
    rs.Open(caseDb, "SELECT * FROM Holiday");
    m_holidays.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const db::Value v = rs.GetValue("Date");
        OleDateTime d = v.Type() == db::ValueType::Text ? ParseDateText(v.Text()) : v.AsDate();
        if (!d.IsValid()) throw std::invalid_argument("Holiday: \"" + v.AsText() + "\" is not a date");
        // A stored time of day is dropped: the holiday is its whole date, as
        // the engine reads it (year, month and day), so that an hour is
        // classed here as the run classed it.
        m_holidays.push_back(OleDateTime(d.GetYear(), d.GetMonth(), d.GetDay()));
    }
    // Set last, so a first load that throws on a bad row leaves IsHoliday still refusing to
    // answer.
    m_holidaysLoaded = true;
}

void TimeOfUse::LoadSettings(db::Connection& caseDb) {
    db::Recordset rs;
    rs.Open(caseDb, "SELECT * FROM SimulationControl");
    m_enableERCOTCRR = rs.Find("ParameterID", 90, db::Recordset::FindStart::First) &&
                       rs.GetValue("Value").AsInt64() == 1;
    // Cleared before the return for an empty table, so that values from an earlier load do not
    // live on.
    m_weekdayStart = m_weekdayEnd = m_weekendStart = m_weekendEnd = m_holidayStart = m_holidayEnd = 0;
    m_firstWeekendDay = 0;
    if (rs.RecordCount() == 0) return;
    const char* names[6] = {"Week Day On-Peak Start Hour", "Week Day On-Peak End Hour",  "Weekend On-Peak Start Hour",
                            "Weekend On-Peak End Hour",    "Holiday On-Peak Start Hour", "Holiday On-Peak End Hour"};
    // Names and targets are paired by index, so both lists must keep the same order.
    int* targets[6] = {&m_weekdayStart, &m_weekdayEnd, &m_weekendStart, &m_weekendEnd, &m_holidayStart, &m_holidayEnd};
    auto read = [&rs](const char* name) {
        if (!rs.Find("Name", name, db::Recordset::FindStart::First))
            throw std::runtime_error(std::string("SimulationControl has no row '") + name + "'");
        return static_cast<int>(rs.GetValue("Value").AsInt64());
    };
    for (int i = 0; i < 6; ++i) *targets[i] = read(names[i]);
    // Nonzero makes the weekend Saturday and Sunday, zero Sunday alone.
    m_firstWeekendDay = read("Weekend Definition") != 0 ? 6 : 7;
}

bool TimeOfUse::IsHoliday(const OleDateTime& date) const {
    if (!m_holidaysLoaded) throw std::logic_error("The holiday list has not been loaded");
    for (const auto& h : m_holidays)
        if (h == date) return true;
    return false;
}

bool TimeOfUse::IsOnPeakHour(int month, int dayOfYear, int year, int hourOfDay) const {
    const int day = GetDayOfMonth(dayOfYear, year);
    // A holiday goes before the day of the week. The end hour is outside the window: 7 to 23 makes
    // hours 7 through 22 on-peak. The month is used as given and only the day comes from
    // dayOfYear, so the two must belong together.
    if (IsHoliday(OleDateTime(year, month, day))) return m_holidayStart <= hourOfDay && hourOfDay < m_holidayEnd;
    const int w = GetDayOfWeek(month, day, year);
    if (w < m_firstWeekendDay) return m_weekdayStart <= hourOfDay && hourOfDay < m_weekdayEnd;
    return m_weekendStart <= hourOfDay && hourOfDay < m_weekendEnd;
}

std::string TimeOfUse::GetHourLabel(const OleDateTime& start, long hourIndex, const std::string& style) const {
    if (style != "AMPM" && style != "Integer") return {};
    // As in GetDateHourLabel, the hour follows from the index, so start must be a midnight: index
    // 30 is hour 6, or "5 AM", of the second day.
    const int h = static_cast<int>((hourIndex - 1) % 24) + 1;
    const OleDateTime t = start.AddHours(static_cast<double>(hourIndex - 1));
    const OleDateTime day(t.GetYear(), t.GetMonth(), t.GetDay());
    std::string cls =
        IsOnPeakHour(t.GetMonth(), GetDayOfYear(t.GetMonth(), t.GetDay(), t.GetYear()), t.GetYear(), h) ? "OnPeak"
                                                                                                        : "OffPeak";
    // The setting splits on-peak hours only: holidays and weekend days become "PeakWE", the others
    // "PeakWD". Off-peak hours keep their name.
    if (m_enableERCOTCRR && cls == "OnPeak") {
        cls = "PeakWD";
        if (GetDayOfWeek(t.GetMonth(), t.GetDay(), t.GetYear()) >= m_firstWeekendDay || IsHoliday(day)) cls = "PeakWE";
    }
    const std::string hour = style == "AMPM" ? FormatHourAMPM(h) : std::to_string(h);
    return FormatDateMDY(t) + "," + hour + "," + cls;
}

// Stores the values unchecked and leaves the holidays alone, so SetHolidays or LoadHolidays is
// still needed before an hour can be classed.
void TimeOfUse::SetWindows(int weekdayStart, int weekdayEnd, int weekendStart, int weekendEnd, int holidayStart,
                           int holidayEnd, int firstWeekendDay, bool enableERCOTCRR) {
    m_weekdayStart = weekdayStart;
    m_weekdayEnd = weekdayEnd;
    m_weekendStart = weekendStart;
    m_weekendEnd = weekendEnd;
    m_holidayStart = holidayStart;
    m_holidayEnd = holidayEnd;
    m_firstWeekendDay = firstWeekendDay;
    m_enableERCOTCRR = enableERCOTCRR;
}

// The dates are kept as given, without the cut to whole days that LoadHolidays makes, so the
// caller must pass dates without a time. An empty list is valid and means no holidays.
void TimeOfUse::SetHolidays(std::vector<OleDateTime> dates) {
    m_holidays = std::move(dates);
    m_holidaysLoaded = true;
}

}  // namespace tq::app
