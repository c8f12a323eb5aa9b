/*
 * Turns numbers and texts into the fixed-width or shortest-form fields of the power-flow files.
 * Floating-point values pass through one snprintf wrapper. Fixed-decimal fields then lose the sign
 * of a rounded zero and go through the right-aligning pad, while the shortest form rounds first
 * and then searches for the fewest decimals that read back as the rounded value. The functions
 * keep no state, so they can be called in any order.
 */
#include "app/core/psse/ExportFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/core/psse/FieldValues.h"

namespace tq::exchange {

namespace {

// Short results come from the stack buffer. snprintf returns the full length even when it cut the
// text, so a longer result is printed again into a string of that length plus the terminator.
std::string Printf(const char* format, int precision, double value) {
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof buffer, format, precision, value);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format, precision, value);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

bool IsMinusZero(const std::string& text) {
    if (text.empty() || text[0] != '-') return false;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] != '0' && text[i] != '.') return false;
    return true;
}

// Shortest fixed-point text of `value` with at most `digits` significant digits.
std::string Shortest(double value, int digits) {
    if (!std::isfinite(value)) return Printf("%.*g", digits, value);
    if (value == 0.0) return "0";
    // Rounding comes before the search so that the noise of a widened float disappears: 0.1f is
    // 0.10000000149 as a double, becomes 0.1 at 7 digits, and the loop below then stops at one
    // decimal.
    const double rounded = std::strtod(Printf("%.*e", digits - 1, value).c_str(), nullptr);
    const double magnitude = std::fabs(rounded);
    if (magnitude >= 1e15 || magnitude < 1e-10) {
        // Outside the usual range keep the exponent form, trailing zeros dropped.
        std::string text = Printf("%.*e", digits - 1, rounded);
        const std::size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        if (mantissa.find('.') != std::string::npos) {
            while (mantissa.back() == '0') mantissa.pop_back();
            if (mantissa.back() == '.') mantissa.pop_back();
        }
        return mantissa + "E" + text.substr(e + 1);
    }
    // The first text that reads back as the rounded value wins: 0.25 fails as "0" and "0.2" and
    // succeeds as "0.25".
    for (int d = 0; d <= 25; ++d) {
        std::string text = Printf("%.*f", d, rounded);
        if (std::strtod(text.c_str(), nullptr) == rounded) return IsMinusZero(text) ? text.substr(1) : text;
    }
    return Printf("%.*g", digits, rounded);
}

}  // namespace

std::string Fixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    std::string text = Printf("%.*f", decimals, value);
    return IsMinusZero(text) ? text.substr(1) : text;
}

std::string FixedW(double value, int decimals, int width) { return RightW(Fixed(value, decimals), width); }

std::string RightW(std::string_view text, int width) {
    std::string out;
    // The width is tested first, since a negative one would become a huge unsigned number in the
    // cast.
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        out.assign(static_cast<std::size_t>(width) - text.size(), ' ');
    out.append(text);
    return out;
}

std::string RightW(long long value, int width) { return RightW(std::to_string(value), width); }

std::string LeftW(std::string_view text, int width) {
    std::string out(text);
    if (width > 0 && out.size() < static_cast<std::size_t>(width)) out.resize(static_cast<std::size_t>(width), ' ');
    return out;
}

std::string QuotedLeftW(std::string_view text, int width) { return "'" + LeftW(text, width) + "'"; }

std::string Plain(float value) { return Shortest(static_cast<double>(value), 7); }

std::string PlainDouble(double value) { return Shortest(value, 15); }

std::string EpcInt(std::string_view text, int width) { return RightW(text, width); }

std::string EpcString(std::string_view text, int width) {
    return "\"" + LeftW(text.empty() ? std::string_view(" ") : text, width) + "\"";
}

std::string EpcFloat(std::string_view text, int width, int decimals) {
    double value = 0;
    if (text.empty() || !TryParseNumber(text, value)) return RightW(text, width);
    return FixedW(value, decimals, width);
}

std::string EpcFloat(double value, int width, int decimals) { return FixedW(value, decimals, width); }

std::string FitName(std::string_view name, std::size_t length) {
    std::string out(name.substr(0, std::min(name.size(), length)));
    out.resize(length, ' ');
    return out;
}

std::string ShortDate(int year, int month, int day) {
    return std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year);
}

}  // namespace tq::exchange
