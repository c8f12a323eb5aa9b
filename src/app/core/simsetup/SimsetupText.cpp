/*
 * Reads numbers out of form text and writes elapsed times; ParseWholeNumber builds on ParseNumber
 * and that on Trim, and bad text comes back as nullopt rather than as an exception.
 */
#include "app/core/simsetup/SimsetupText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace tq::app {

std::string Trim(const std::string& text) {
    const auto b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

std::optional<double> ParseNumber(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    // strtod would also take hexadecimal, "inf" and "nan"; this filter keeps them out.
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    // The C locale keeps the point as the decimal sign whatever locale the process runs in.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    errno = 0;
    const double v = strtod_l(t.c_str(), &end, cLocale);
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<long long> ParseWholeNumber(const std::string& text) {
    const auto v = ParseNumber(text);
    // The bound lies below the long long maximum of about 9.22e18, so the cast cannot overflow.
    if (!v || std::fabs(*v) > 9.0e18) return std::nullopt;
    return static_cast<long long>(std::nearbyint(*v));  // halves to the even neighbour
}

std::string FormatElapsed(long seconds) {
    auto two = [](long v) { return (v <= 9 ? "0" : "") + std::to_string(v); };
    return two(seconds / 3600) + ":" + two((seconds % 3600) / 60) + ":" + two(seconds % 60);
}

}  // namespace tq::app
