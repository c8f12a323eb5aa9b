// A database value as the data layer passes it around: Null, a 64-bit integer,
// a double or a text. Booleans are stored as -1 (true) and 0 (false); dates as
// text 'YYYY-MM-DD HH:MM:SS'. The constructors do those conversions, so a
// statement's parameters can be written as a plain list: {42, "Bus 1", true}.
#pragma once

#include "common/OleDateTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tq::db {

enum class ValueType { Null, Integer, Real, Text };

class Value {
public:
    Value() = default;  // Null
    Value(std::nullptr_t) {}
    Value(int v) : m_data(static_cast<std::int64_t>(v)) {}
    Value(long v) : m_data(static_cast<std::int64_t>(v)) {}
    Value(long long v) : m_data(static_cast<std::int64_t>(v)) {}
    Value(unsigned v) : m_data(static_cast<std::int64_t>(v)) {}
    Value(unsigned long v) : m_data(static_cast<std::int64_t>(v)) {}
    Value(double v) : m_data(v) {}
    Value(float v) : m_data(static_cast<double>(v)) {}
    // Yes/No: true is stored as -1, false as 0.
    Value(bool v) : m_data(static_cast<std::int64_t>(v ? -1 : 0)) {}
    Value(const char* v) : m_data(std::string(v)) {}
    Value(std::string v) : m_data(std::move(v)) {}
    Value(std::string_view v) : m_data(std::string(v)) {}
    // A valid date becomes its 'YYYY-MM-DD HH:MM:SS' text; a Null date becomes
    // Null. An invalid date throws std::invalid_argument: writing it would
    // store something no reader can take back.
    Value(const OleDateTime& v);

    static Value Null() { return Value(); }

    ValueType Type() const { return static_cast<ValueType>(m_data.index()); }
    bool IsNull() const { return m_data.index() == 0; }

    // Conversions. Null gives 0, 0.0, "" and false. Text is parsed as a number
    // (surrounding blanks allowed); text that is not a number throws
    // std::invalid_argument naming the text. A real converts to an integer by
    // rounding half away from zero.
    std::int64_t AsInt64() const;
    double AsDouble() const;
    // Integers in decimal, reals in the shortest form that reads back exactly.
    std::string AsText() const;
    // Any non-zero number is true; text "True"/"Yes"/"On" (any case) or a
    // non-zero number in text is true.
    bool AsBool() const;
    // Text is parsed as 'YYYY-MM-DD[ HH:MM[:SS]]' (Invalid when it is not);
    // a number is taken as an OLE date; Null gives the Null date.
    OleDateTime AsDate() const;

    // The stored alternatives, for callers that switch on Type().
    std::int64_t Integer() const { return std::get<1>(m_data); }
    double Real() const { return std::get<2>(m_data); }
    const std::string& Text() const { return std::get<3>(m_data); }

    // Exact equality: same type and same value (text compared exactly).
    friend bool operator==(const Value& a, const Value& b) { return a.m_data == b.m_data; }

private:
    std::variant<std::monostate, std::int64_t, double, std::string> m_data;
};

// Parameters of a statement, bound in order to ?1, ?2, ...
using Params = std::vector<Value>;

// Comparison as Jet does it: Null sorts first, numbers compare by value
// (integers and reals together), text compares without regard to ASCII case,
// numbers sort before text. Returns <0, 0, >0.
int CompareValues(const Value& a, const Value& b);
// True when CompareValues gives 0, except that Null never equals anything
// but Null.
bool ValuesMatch(const Value& a, const Value& b);

}  // namespace tq::db
