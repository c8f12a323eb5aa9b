#include "app/core/simsetup/GeneralNumber.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tq::app {

namespace {

std::string Format(double value, int precision, bool single) {
    if (value == 0 || !std::isfinite(value)) return value == 0 ? "0" : std::to_string(value);
    char buf[64];
    int digits = 1;
    for (; digits < precision; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
        const double back = std::strtod(buf, nullptr);
        if (single ? static_cast<float>(back) == static_cast<float>(value) : back == value) break;
    }
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
    // buf: [-]d[.ddd]e[+-]xx
    std::string s(buf);
    const auto e = s.find('e');
    std::string mant = s.substr(0, e);
    const int exp = std::atoi(s.c_str() + e + 1);
    const bool neg = mant[0] == '-';
    if (neg) mant.erase(0, 1);
    std::string digitsText;
    for (char c : mant)
        if (c != '.') digitsText += c;
    while (digitsText.size() > 1 && digitsText.back() == '0') digitsText.pop_back();
    std::string out;
    if (exp < -4 || exp >= precision) {
        out = digitsText.substr(0, 1);
        if (digitsText.size() > 1) out += "." + digitsText.substr(1);
        char eb[16];
        std::snprintf(eb, sizeof eb, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        out += eb;
    } else if (exp < 0) {
        out = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digitsText;
    } else {
        const std::size_t intDigits = static_cast<std::size_t>(exp) + 1;
        if (digitsText.size() <= intDigits)
            out = digitsText + std::string(intDigits - digitsText.size(), '0');
        else
            out = digitsText.substr(0, intDigits) + "." + digitsText.substr(intDigits);
    }
    return neg ? "-" + out : out;
}

}  // namespace

std::string GeneralSingle(float value) { return Format(value, 7, true); }
std::string GeneralDouble(double value) { return Format(value, 15, false); }

}  // namespace tq::app
