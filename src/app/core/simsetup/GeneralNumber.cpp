#include "app/core/simsetup/GeneralNumber.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace tq::app {

namespace {

// Most values of the data files are short decimals (16.8, 0.25): when the
// value is the double (float) nearest to r / 10^k for a whole r of at most
// 15 (6) digits and k <= 6, that decimal is its text. No other decimal of
// that many digits or fewer reads back as the same value (15 and 6 are the
// digits every double and float keeps), so it is also the shortest text,
// and with no more digits than the precision nothing is rounded. The value
// lies within 1e-4 .. 1e15 (1e5), so the text is plain, never scientific.
// Returns the length written, 0 when the value is no such decimal.
std::size_t ShortDecimalTo(char* out, double value, bool single) {
    static constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const bool neg = value < 0;
    const double mag = neg ? -value : value;
    const double digitsLimit = single ? 1e6 : 1e15;
    if (!(mag >= 1e-4) || mag >= digitsLimit) return 0;
    for (int k = 1; k <= 6; ++k) {
        const double r = std::nearbyint(mag * kPow10[k]);
        if (r >= digitsLimit) return 0;
        const bool same = single ? static_cast<float>(r) / static_cast<float>(kPow10[k]) == static_cast<float>(mag)
                                 : r / kPow10[k] == mag;
        if (!same) continue;
        char digits[24];
        const int n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, static_cast<long long>(r)).ptr - digits);
        char* o = out;
        if (neg) *o++ = '-';
        if (n <= k) {
            *o++ = '0';
            *o++ = '.';
            for (int i = n; i < k; ++i) *o++ = '0';
            std::memcpy(o, digits, static_cast<std::size_t>(n));
            o += n;
        } else {
            std::memcpy(o, digits, static_cast<std::size_t>(n - k));
            o += n - k;
            *o++ = '.';
            std::memcpy(o, digits + n - k, static_cast<std::size_t>(k));
            o += k;
        }
        while (o[-1] == '0') --o;
        if (o[-1] == '.') --o;
        return static_cast<std::size_t>(o - out);
    }
    return 0;
}

// Writes the text of `value` into `out` (at least 48 bytes) and returns its
// length. One pass over character buffers: the shortest round-trip digits
// from to_chars, rounded to `precision` digits when they are longer. The
// text has an exponent ("1E-05", "1.5E+20") below 1E-4 and from 10^sciFrom.
std::size_t FormatTo(char* out, double value, int precision, bool single, int sciFrom) {
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    if (std::fabs(value) < 1e6 && value == std::trunc(value))
        return static_cast<std::size_t>(std::to_chars(out, out + 48, static_cast<long long>(value)).ptr - out);
    if (const std::size_t n = ShortDecimalTo(out, value, single)) return n;
    char buf[64];
    const bool neg = value < 0;
    const double mag = neg ? -value : value;
    char* end = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(mag), std::chars_format::scientific).ptr
                       : std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific).ptr;
    // buf: d[.ddd]e[+-]xx
    char* ep = static_cast<char*>(std::memchr(buf, 'e', static_cast<std::size_t>(end - buf)));
    int nDigits = static_cast<int>(ep - buf) - (ep - buf > 1 ? 1 : 0);
    int exp = 0;
    for (const char* c = ep + 2; c < end; ++c) exp = exp * 10 + (*c - '0');
    if (ep[1] == '-') exp = -exp;
    // The significant digits.
    char digits[32];
    digits[0] = buf[0];
    if (nDigits > 1) std::memcpy(digits + 1, buf + 2, static_cast<std::size_t>(nDigits - 1));
    if (nDigits > precision) {
        // Rounding the shortest digits gives the value rounded to `precision`
        // digits unless they end in a lone 5 right after it: the shortest
        // digits are the closest to the value among the shortest, so no
        // rounding boundary lies between them and the value. That one case
        // rounds the exact value.
        if (nDigits == precision + 1 && digits[precision] == '5') {
            end = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific, precision - 1).ptr;
            ep = static_cast<char*>(std::memchr(buf, 'e', static_cast<std::size_t>(end - buf)));
            exp = 0;
            for (const char* c = ep + 2; c < end; ++c) exp = exp * 10 + (*c - '0');
            if (ep[1] == '-') exp = -exp;
            nDigits = precision;
            digits[0] = buf[0];
            if (nDigits > 1) std::memcpy(digits + 1, buf + 2, static_cast<std::size_t>(nDigits - 1));
        } else {
            const bool up = digits[precision] >= '5';
            nDigits = precision;
            if (up) {
                int i = nDigits - 1;
                while (i >= 0 && digits[i] == '9') digits[i--] = '0';
                if (i >= 0) {
                    ++digits[i];
                } else {
                    digits[0] = '1';
                    ++exp;
                }
            }
        }
    }
    while (nDigits > 1 && digits[nDigits - 1] == '0') --nDigits;

    char* o = out;
    if (neg) *o++ = '-';
    if (exp < -4 || exp >= sciFrom) {
        *o++ = digits[0];
        if (nDigits > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, static_cast<std::size_t>(nDigits - 1));
            o += nDigits - 1;
        }
        *o++ = 'E';
        *o++ = exp < 0 ? '-' : '+';
        const int a = exp < 0 ? -exp : exp;
        if (a >= 100) *o++ = static_cast<char>('0' + a / 100);
        *o++ = static_cast<char>('0' + a / 10 % 10);
        *o++ = static_cast<char>('0' + a % 10);
    } else if (exp < 0) {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -exp - 1; ++i) *o++ = '0';
        std::memcpy(o, digits, static_cast<std::size_t>(nDigits));
        o += nDigits;
    } else {
        const int intDigits = exp + 1;
        if (nDigits <= intDigits) {
            std::memcpy(o, digits, static_cast<std::size_t>(nDigits));
            o += nDigits;
            for (int i = nDigits; i < intDigits; ++i) *o++ = '0';
        } else {
            std::memcpy(o, digits, static_cast<std::size_t>(intDigits));
            o += intDigits;
            *o++ = '.';
            std::memcpy(o, digits + intDigits, static_cast<std::size_t>(nDigits - intDigits));
            o += nDigits - intDigits;
        }
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t FormatChecked(char* out, double value, int precision, bool single, int sciFrom) {
    if (!std::isfinite(value)) {
        const std::string text = std::to_string(value);  // "nan", "-inf" ...
        std::memcpy(out, text.data(), text.size());
        return text.size();
    }
    return FormatTo(out, value, precision, single, sciFrom);
}

std::string FormatText(double value, int precision, bool single, int sciFrom) {
    char out[kGeneralNumberChars];
    return std::string(out, FormatChecked(out, value, precision, single, sciFrom));
}

}  // namespace

std::string GeneralSingle(float value) { return FormatText(value, 7, true, 7); }
std::string GeneralDouble(double value) { return FormatText(value, 15, false, 15); }
std::size_t GeneralSingleTo(char* out, float value) { return FormatChecked(out, value, 7, true, 7); }
std::size_t GeneralDoubleTo(char* out, double value) { return FormatChecked(out, value, 15, false, 15); }

// All the shortest round-trip digits (at most 17 for a double, 9 for a
// float), so the text reads back as the value itself.
std::string RoundTripDouble(double value) { return FormatText(value, 17, false, 15); }
std::string RoundTripSingle(float value) { return FormatText(value, 9, true, 7); }

}  // namespace tq::app
