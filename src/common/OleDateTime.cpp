/*
 * Converts between calendar parts, database text and the OLE day number. Both directions pass
 * through a count of days since 1970, shifted by the epoch constant. A negative value stores its
 * time of day with the sign of the date, so calendar reading and adding work on the Linear form,
 * and FromLinear restores the stored one. The single getters, the weekday and the text output rest
 * on GetParts; text input ends in SetDateTime, which decides whether a date exists.
 */
#include "common/OleDateTime.h"

#include <cmath>
#include <cstdio>

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years start in March here, so January and February belong to the year before and a leap day
    // comes last, where it shifts no other month.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 counts the days before a month: 0, 31, 61 and
    // so on. The -3 wraps as unsigned and so subtracts.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections cancel the leap days, leaving 365 per year. For z = 0 on entry, doe is
    // 135080, yoe 369, doy 306 and mp 10, which gives 1970-01-01.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

const long long kEpochDays = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int MonthLength(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Range of automation dates the class library accepts: years 100 to 9999.
constexpr double kMinValue = -657434.0;          // 0100-01-01
constexpr double kMaxValue = 2958465.99999999;   // 9999-12-31 23:59:59

}  // namespace

bool OleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > MonthLength(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        m_value = 0.0;
        m_status = Status::Invalid;
        return false;
    }
    const long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochDays;
    const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before the epoch the time is subtracted: 29 December 1899, 06:00 has days -1 and time 0.25,
    // stored as -1.25.
    m_value = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
    m_status = Status::Valid;
    return true;
}

double OleDateTime::Linear() const {
    if (m_value >= 0) return m_value;
    // For -1.25 the date part is -1 and the result -0.75.
    const double whole = std::ceil(m_value);  // the date part, toward zero
    return whole + (whole - m_value);         // date + time of day
}

OleDateTime OleDateTime::FromLinear(double linear) {
    if (linear >= 0) return OleDateTime(linear);
    // Inverse of Linear: -0.75 splits into -1 and 0.25, which gives -1.25 again.
    const double whole = std::floor(linear);  // the date part, at or below -1
    return OleDateTime(whole - (linear - whole));
}

OleDateTime OleDateTime::AddDays(double days) const {
    if (m_status != Status::Valid) return *this;
    // The sum needs the straight line: -1.25 plus half a day is -0.25 there, stored as -1.75
    // (18:00 the same day), whereas adding to the stored value would give -0.75.
    return FromLinear(Linear() + days);
}

bool OleDateTime::GetParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
    // The negated range test also turns away NaN.
    if (m_status != Status::Valid || !(m_value >= kMinValue && m_value <= kMaxValue)) return false;
    const double lin = Linear();
    double dayPart = std::floor(lin);
    long long secs = std::llround((lin - dayPart) * 86400.0);
    // Rounding can fill the day: 23:59:59.6 gives 86400 seconds, which become 00:00:00 of the next
    // day.
    if (secs >= 86400) {
        secs -= 86400;
        dayPart += 1.0;
    }
    int y, mo, d;
    CivilFromDays(static_cast<long long>(dayPart) + kEpochDays, y, mo, d);
    // The last half second of 9999-12-31 would round into the year 10000.
    if (y > 9999) return false;
    year = y;
    month = mo;
    day = d;
    hour = static_cast<int>(secs / 3600);
    minute = static_cast<int>((secs / 60) % 60);
    second = static_cast<int>(secs % 60);
    return true;
}

namespace {
int Part(const OleDateTime& d, int which) {
    int p[6];
    if (!d.GetParts(p[0], p[1], p[2], p[3], p[4], p[5])) return -1;
    return p[which];
}
}  // namespace

int OleDateTime::GetYear() const { return Part(*this, 0); }
int OleDateTime::GetMonth() const { return Part(*this, 1); }
int OleDateTime::GetDay() const { return Part(*this, 2); }
int OleDateTime::GetHour() const { return Part(*this, 3); }
int OleDateTime::GetMinute() const { return Part(*this, 4); }
int OleDateTime::GetSecond() const { return Part(*this, 5); }

int OleDateTime::GetDayOfWeek() const {
    int y, m, d, h, mi, s;
    if (!GetParts(y, m, d, h, mi, s)) return -1;
    // 1899-12-30 was a Saturday (7 in the 1 = Sunday count).
    const long long days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - kEpochDays;
    // Day 0 gives 6 and so returns 7. The remainder keeps a negative sign: day -7 gives -1,
    // corrected to 6.
    long long w = (days + 6) % 7;
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

std::string OleDateTime::ToDbText() const {
    int y, m, d, h, mi, s;
    if (!GetParts(y, m, d, h, mi, s)) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, mi, s);
    return buf;
}

OleDateTime OleDateTime::FromDbText(std::string_view text) {
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    auto digits = [&](size_t pos, size_t n, int& out) {
        if (pos + n > text.size()) return false;
        int v = 0;
        for (size_t i = pos; i < pos + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            v = v * 10 + (text[i] - '0');
        }
        out = v;
        return true;
    };
    const size_t n = text.size();
    // The length is tested first, so the fixed positions indexed after it exist.
    bool ok = (n == 10 || n == 16 || n == 19) && digits(0, 4, y) && text[4] == '-' && digits(5, 2, m) &&
              text[7] == '-' && digits(8, 2, d);
    if (ok && n >= 16) ok = (text[10] == ' ' || text[10] == 'T') && digits(11, 2, h) && text[13] == ':' && digits(14, 2, mi);
    if (ok && n == 19) ok = text[16] == ':' && digits(17, 2, s);
    OleDateTime r;
    // Well-formed text can still name no date: "2023-02-30" fails in SetDateTime.
    if (!ok || !r.SetDateTime(y, m, d, h, mi, s)) return Invalid();
    return r;
}
