// OLE automation date-time: days since 30 December 1899 as a double, the time
// of day in the fractional part (for negative values the fraction still counts
// forward from midnight, so -1.25 is 29 December 1899, 06:00).
//
// Two values compare equal when they are less than half a second apart; the
// ordering operators use the same tolerance. A value carries a status: an
// impossible date (31 April, month 13, a year outside 100..9999) is Invalid.
#pragma once

#include <string>
#include <string_view>

class OleDateTime {
public:
    enum class Status { Valid, Invalid, Null };

    OleDateTime() = default;  // 0.0 = 1899-12-30 00:00:00, valid
    explicit OleDateTime(double value) : m_value(value) {}
    OleDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
        SetDateTime(year, month, day, hour, minute, second);
    }

    static OleDateTime Invalid() { OleDateTime d; d.m_status = Status::Invalid; return d; }
    static OleDateTime Null() { OleDateTime d; d.m_status = Status::Null; return d; }

    // Sets the value from calendar parts; Invalid when a part is out of range
    // or the date does not exist. Returns true when valid.
    bool SetDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    // Calendar parts of the value, rounded to the nearest second. Returns false
    // (parts untouched) when the status is not Valid or the value is outside the
    // representable range.
    bool GetParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
    int GetYear() const;    // -1 when not convertible
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday ... 7 = Saturday, as the class library counts; -1 invalid

    double Value() const { return m_value; }
    Status GetStatus() const { return m_status; }
    bool IsValid() const { return m_status == Status::Valid; }
    bool IsNull() const { return m_status == Status::Null; }

    // 'YYYY-MM-DD HH:MM:SS', the one form dates take in the databases.
    // Empty for a value that is not valid.
    std::string ToDbText() const;
    // Parses 'YYYY-MM-DD', 'YYYY-MM-DD HH:MM' or 'YYYY-MM-DD HH:MM:SS' (a 'T'
    // may stand for the blank). Anything else gives Invalid.
    static OleDateTime FromDbText(std::string_view text);

    OleDateTime AddDays(double days) const;
    OleDateTime AddHours(double hours) const { return AddDays(hours / 24.0); }

    // Half a second, in days.
    static constexpr double kHalfSecond = 1.0 / 172800.0;

    friend bool operator==(const OleDateTime& a, const OleDateTime& b) {
        return a.Linear() - b.Linear() < kHalfSecond && b.Linear() - a.Linear() < kHalfSecond;
    }
    friend bool operator!=(const OleDateTime& a, const OleDateTime& b) { return !(a == b); }
    friend bool operator<(const OleDateTime& a, const OleDateTime& b) { return !(a == b) && a.Linear() < b.Linear(); }
    friend bool operator>(const OleDateTime& a, const OleDateTime& b) { return !(a == b) && a.Linear() > b.Linear(); }
    friend bool operator<=(const OleDateTime& a, const OleDateTime& b) { return !(a > b); }
    friend bool operator>=(const OleDateTime& a, const OleDateTime& b) { return !(a < b); }

    // Days since 1899-12-30 on a straight time line (undoes the sign-magnitude
    // fraction of negative values), the value to compare and subtract.
    double Linear() const;
    static OleDateTime FromLinear(double linear);

private:
    double m_value = 0.0;
    Status m_status = Status::Valid;
};
