#include "app/core/simsetup/GeneralNumber.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>

namespace tq::app {

namespace {

std::string Format(double value, int precision, bool single) {
    if (value == 0 || !std::isfinite(value)) return value == 0 ? "0" : std::to_string(value);
    if (std::fabs(value) < 1e6 && value == std::trunc(value)) return std::to_string(static_cast<long long>(value));
    // The shortest text that reads back as the same value; past the
    // precision, the value rounded to it.
    char buf[64];
    const auto r = single ? std::to_chars(buf, buf + sizeof buf - 1, static_cast<float>(value), std::chars_format::scientific)
                          : std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific);
    *r.ptr = '\0';
    const char* ep = std::strchr(buf, 'e');
    const std::size_t digits = static_cast<std::size_t>(ep - buf) - (buf[0] == '-' ? 1 : 0) - (std::strchr(buf, '.') ? 1 : 0);
    if (digits > static_cast<std::size_t>(precision)) std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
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
