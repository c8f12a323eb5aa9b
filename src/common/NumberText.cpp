/*
 * Reads and writes numbers as text. A scanner copies the number at the front of the text into a
 * form std::from_chars accepts, and one conversion step turns that copy into a double. The strict
 * and the lenient reader share both steps and differ in how they treat text left over. In the
 * other direction std::to_chars picks the shortest digits, for the double itself or for the float
 * nearest it.
 */
#include "common/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the number at the front of text (sign, digits, point, exponent
// with E or D), 0 when there is none. normalized receives it with the
// exponent letter as 'e' and without a leading '+'.
std::size_t ScanNumber(std::string_view text, std::string& normalized) {
    normalized.clear();
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') normalized.push_back('-');
        ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) { normalized.push_back(text[i++]); ++digits; }
    if (i < text.size() && text[i] == '.') {
        normalized.push_back('.');
        ++i;
        while (i < text.size() && IsDigit(text[i])) { normalized.push_back(text[i++]); ++digits; }
    }
    // A lone sign or point is no number, while "5." and ".5" are: digits count on either side of
    // the point.
    if (digits == 0) {
        normalized.clear();
        return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        // Read ahead with j and accepted only when digits follow: "3e" has length 1, so the strict
        // reader refuses it and LeadingNumber gives 3. "1.5D+03" becomes "1.5e+03".
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent.push_back(text[j++]);
        std::size_t expDigits = 0;
        while (j < text.size() && IsDigit(text[j])) { exponent.push_back(text[j++]); ++expDigits; }
        if (expDigits > 0) {
            normalized += exponent;
            i = j;
        }
    }
    return i;
}

double Convert(const std::string& normalized) {
    double value = 0.0;
    const auto result = std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
    // from_chars leaves value unset here, so strtod converts again to tell the two cases apart.
    if (result.ec == std::errc::result_out_of_range) {
        // Too small underflows to 0; too large does not fit.
        value = std::strtod(normalized.c_str(), nullptr);
        if (std::isinf(value)) throw NumberOverflow();
        return value;
    }
    if (result.ec != std::errc()) return 0.0;
    return value;
}

std::string_view TrimSpace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

bool TryParseNumber(std::string_view text, double& value) {
    const std::string_view trimmed = TrimSpace(text);
    std::string normalized;
    const std::size_t length = ScanNumber(trimmed, normalized);
    // The number must fill the trimmed text: "12.5kV" scans 4 of 6 characters, so value stays
    // untouched.
    if (length == 0 || length != trimmed.size()) return false;
    value = Convert(normalized);
    return true;
}

double LeadingNumber(std::string_view text) {
    std::string normalized;
    if (ScanNumber(TrimSpace(text), normalized) == 0) return 0.0;
    const double v = Convert(normalized);
    return std::isfinite(v) ? v : 0.0;
}

std::string NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string SingleText(double value) {
    constexpr double kFloatMax = 3.4028234663852886e38;
    // Tested before the cast, since converting a double outside the float range is undefined
    // behaviour.
    if (!std::isfinite(value) || std::fabs(value) > kFloatMax) return NumberText(value);
    const float single = static_cast<float>(value);
    const float magnitude = std::fabs(single);
    const bool plain = magnitude == 0.0f || (magnitude >= 1e-6f && magnitude < 1e15f);
    char buffer[64];
    const auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, single, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, single);
    return std::string(buffer, result.ptr);
}

double SingleStored(double value) {
    // Widening the float directly would bring back its binary tail; reading the short text gives
    // the double nearest 2.11399.
    const std::string text = SingleText(value);
    double stored = value;
    std::from_chars(text.data(), text.data() + text.size(), stored);
    return stored;
}
