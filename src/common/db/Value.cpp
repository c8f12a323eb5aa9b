/*
 * Turns stored values into the type a caller asks for and puts two values in order or tests them
 * for a match. The conversions switch on the stored type, and those that want a number from text
 * go through one parser, so blanks, a leading plus and non-numeric text are treated alike. Text
 * that cannot be read as a number makes a conversion throw, while the matching test simply answers
 * no. Ordering and matching share the same case-blind text comparison but differ when one side is
 * text and the other a number.
 */
#include "common/db/Value.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "common/TextCase.h"

namespace tq::db {

namespace {

// Parses a whole text as a number: an integer when it is one, otherwise a
// real. Returns false when the text is not a number.
bool ParseNumber(std::string_view text, std::int64_t& integer, double& real, bool& isInteger) {
    text = TrimWhitespace(text);
    if (text.empty()) return false;
    std::string_view digits = text;
    // from_chars accepts a minus sign but not a plus, so "+12" is read from the "1".
    if (digits.front() == '+') digits.remove_prefix(1);
    const char* end = digits.data() + digits.size();
    auto ri = std::from_chars(digits.data(), end, integer);
    // Both tests are needed: from_chars stops quietly at the first character it cannot use, so
    // "12.5" would pass as 12 without the check on ptr. Text with a fraction or exponent, or an
    // integer too large for 64 bits, falls through to the real parse.
    if (ri.ec == std::errc() && ri.ptr == end) {
        isInteger = true;
        // real is filled for integers too, which lets AsDouble and AsBool use it without looking
        // at isInteger.
        real = static_cast<double>(integer);
        return true;
    }
    auto rd = std::from_chars(digits.data(), end, real);
    // from_chars also reads "inf" and "nan"; isfinite refuses them as numbers.
    if (rd.ec == std::errc() && rd.ptr == end && std::isfinite(real)) {
        isInteger = false;
        return true;
    }
    return false;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns -1, 0 or 1. When one text is the start of the other, the shorter sorts first: "bus"
// against "Bus 1" agrees for three characters and gives -1.
int CompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned so that bytes above 127 sort after ASCII whether or not plain char
        // is signed.
        const unsigned char ca = static_cast<unsigned char>(Lower(a[i]));
        const unsigned char cb = static_cast<unsigned char>(Lower(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

[[noreturn]] void NotANumber(const std::string& text) {
    throw std::invalid_argument("'" + text + "' is not a number");
}

}  // namespace

Value::Value(const OleDateTime& v) {
    // Returning here leaves m_data at its default, which is Null.
    if (v.IsNull()) return;
    if (!v.IsValid()) throw std::invalid_argument("an invalid date cannot be stored");
    m_data = v.ToDbText();
}

std::int64_t Value::AsInt64() const {
    switch (Type()) {
        case ValueType::Null: return 0;
        case ValueType::Integer: return Integer();
        case ValueType::Real: return static_cast<std::int64_t>(std::llround(Real()));
        case ValueType::Text: {
            std::int64_t i = 0;
            double d = 0.0;
            bool isInteger = false;
            if (!ParseNumber(Text(), i, d, isInteger)) NotANumber(Text());
            return isInteger ? i : static_cast<std::int64_t>(std::llround(d));
        }
    }
    return 0;
}

double Value::AsDouble() const {
    switch (Type()) {
        case ValueType::Null: return 0.0;
        case ValueType::Integer: return static_cast<double>(Integer());
        case ValueType::Real: return Real();
        case ValueType::Text: {
            std::int64_t i = 0;
            double d = 0.0;
            bool isInteger = false;
            if (!ParseNumber(Text(), i, d, isInteger)) NotANumber(Text());
            return d;
        }
    }
    return 0.0;
}

std::string Value::AsText() const {
    switch (Type()) {
        case ValueType::Null: return {};
        case ValueType::Integer: return std::to_string(Integer());
        case ValueType::Real: {
            char buffer[64];
            // to_chars writes no terminating zero, so the length comes from r.ptr. The shortest
            // form of a double takes far fewer than 64 characters, so the buffer cannot run out.
            auto r = std::to_chars(buffer, buffer + sizeof buffer, Real());
            return std::string(buffer, r.ptr);
        }
        case ValueType::Text: return Text();
    }
    return {};
}

bool Value::AsBool() const {
    switch (Type()) {
        case ValueType::Null: return false;
        case ValueType::Integer: return Integer() != 0;
        case ValueType::Real: return Real() != 0.0;
        case ValueType::Text: {
            const std::string_view t = TrimWhitespace(Text());
            // The words are tried before the number parse, which would throw on them. Empty text
            // is neither and throws.
            for (const char* yes : {"true", "yes", "on"})
                if (CompareNoCase(t, yes) == 0) return true;
            for (const char* no : {"false", "no", "off"})
                if (CompareNoCase(t, no) == 0) return false;
            std::int64_t i = 0;
            double d = 0.0;
            bool isInteger = false;
            if (!ParseNumber(t, i, d, isInteger)) NotANumber(Text());
            return d != 0.0;
        }
    }
    return false;
}

OleDateTime Value::AsDate() const {
    switch (Type()) {
        case ValueType::Null: return OleDateTime::Null();
        case ValueType::Integer: return OleDateTime(static_cast<double>(Integer()));
        case ValueType::Real: return OleDateTime(Real());
        case ValueType::Text: return OleDateTime::FromDbText(TrimWhitespace(Text()));
    }
    return OleDateTime::Null();
}

int CompareValues(const Value& a, const Value& b) {
    const bool aNull = a.IsNull(), bNull = b.IsNull();
    if (aNull || bNull) return aNull == bNull ? 0 : (aNull ? -1 : 1);
    const bool aText = a.Type() == ValueType::Text, bText = b.Type() == ValueType::Text;
    if (aText && bText) return CompareNoCase(a.Text(), b.Text());
    // Exactly one side is text here; the number sorts first whatever the text holds, so 500 comes
    // before "401".
    if (aText != bText) return aText ? 1 : -1;
    // Two integers are compared as integers because a double cannot hold every 64-bit value:
    // 9007199254740993 and 9007199254740992 would come out equal.
    if (a.Type() == ValueType::Integer && b.Type() == ValueType::Integer)
        return a.Integer() < b.Integer() ? -1 : (a.Integer() > b.Integer() ? 1 : 0);
    const double x = a.AsDouble(), y = b.AsDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool ValuesMatch(const Value& a, const Value& b) {
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
    // A text that holds a number matches that number, as a criterion written
    // "ParameterID=401" matches whichever way the column stores it.
    const bool aText = a.Type() == ValueType::Text, bText = b.Type() == ValueType::Text;
    // CompareValues never returns 0 for a text and a number, so this pair is decided here by the
    // number the text holds.
    if (aText != bText) {
        const Value& text = aText ? a : b;
        const Value& number = aText ? b : a;
        std::int64_t i = 0;
        double d = 0.0;
        bool isInteger = false;
        if (!ParseNumber(text.Text(), i, d, isInteger)) return false;
        // "401" against the integer 401 is settled exactly; "401.0" parses as a real and is
        // compared as a double below.
        if (number.Type() == ValueType::Integer && isInteger) return i == number.Integer();
        const double x = isInteger ? static_cast<double>(i) : d;
        return x == number.AsDouble();
    }
    return CompareValues(a, b) == 0;
}

}  // namespace tq::db
