// Pins the text of GeneralSingle / GeneralDouble: a table of known values and
// thousands of random values compared with the original formatting routine,
// kept below as the reference.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "app/core/simsetup/GeneralNumber.h"

namespace tq::app::testing {
namespace {

// The original formatting (shortest round-trip digits through to_chars,
// rounded with printf past the precision), kept as the reference.
std::string Reference(double value, int precision, bool single) {
    // Catches -0.0 as well, since it compares equal to 0, and keeps non-finite values away from
    // the code below, which needs an 'e' in the text and would find none in "inf" or "nan".
    if (value == 0 || !std::isfinite(value)) return value == 0 ? "0" : std::to_string(value);
    // The magnitude limit comes first, so the cast to long long cannot overflow.
    if (std::fabs(value) < 1e6 && value == std::trunc(value)) return std::to_string(static_cast<long long>(value));
    char buf[64];
    // The float overload gives the shortest digits that identify the float: 0.1f yields 1e-01,
    // while its widened double would yield 1.0000000149011612e-01. to_chars writes no terminator,
    // so one byte is held back for it.
    const auto r = single ? std::to_chars(buf, buf + sizeof buf - 1, static_cast<float>(value), std::chars_format::scientific)
                          : std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific);
    *r.ptr = '\0';
    const char* ep = std::strchr(buf, 'e');
    // Counts significant digits by leaving out the sign and the point: "-1.25e+00" has 5
    // characters before the 'e', which makes 3 digits.
    const std::size_t digits = static_cast<std::size_t>(ep - buf) - (buf[0] == '-' ? 1 : 0) - (std::strchr(buf, '.') ? 1 : 0);
    // Rounds from the value itself, not from the shortest digits, so nothing is rounded twice. One
    // digit stands before the point, hence precision - 1. Exact ties go to the even digit:
    // 1000000.5f gives 1000000 and 1000001.5f gives 1000002.
    if (digits > static_cast<std::size_t>(precision)) std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
    std::string s(buf);
    const auto e = s.find('e');
    std::string mant = s.substr(0, e);
    // Read after the rounding, because a carry can raise the exponent: 999999999999999.9 at 15
    // digits becomes 1.00000000000000e+15, so exp is 15 and the text is "1E+15".
    const int exp = std::atoi(s.c_str() + e + 1);
    const bool neg = mant[0] == '-';
    if (neg) mant.erase(0, 1);
    std::string digitsText;
    // Leaves bare digits, and the loop after it trims trailing zeros but keeps at least one digit.
    // The magnitude is not lost, as exp still holds it: "1.000000" becomes "1".
    for (char c : mant)
        if (c != '.') digitsText += c;
    while (digitsText.size() > 1 && digitsText.back() == '0') digitsText.pop_back();
    std::string out;
    // With precision 7, 9999999 has exp 6 and stays plain while 10000000 has exp 7 and becomes
    // "1E+07". At the low end 0.0001 has exp -4 and stays plain, and 0.00001 does not.
    if (exp < -4 || exp >= precision) {
        out = digitsText.substr(0, 1);
        if (digitsText.size() > 1) out += "." + digitsText.substr(1);
        char eb[16];
        // The sign is written separately, so the number is made positive. Two exponent digits are
        // the minimum, not a limit: E-05, but E-300.
        std::snprintf(eb, sizeof eb, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        out += eb;
    } else if (exp < 0) {
        // For 0.0001 exp is -4, so three zeros go between the point and the digit "1".
        out = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digitsText;
    } else {
        const std::size_t intDigits = static_cast<std::size_t>(exp) + 1;
        // Puts back the zeros trimmed above: 1000000.f arrives as "1" with exp 6, so intDigits is
        // 7 and six zeros are added. With 123.456 exp is 2 and the point goes after the third
        // digit.
        if (digitsText.size() <= intDigits)
            out = digitsText + std::string(intDigits - digitsText.size(), '0');
        else
            out = digitsText.substr(0, intDigits) + "." + digitsText.substr(intDigits);
    }
    return neg ? "-" + out : out;
}

// Widening a float to double is exact, so Reference can cast it back without loss.
std::string RefSingle(float v) { return Reference(v, 7, true); }
std::string RefDouble(double v) { return Reference(v, 15, false); }

TEST(GeneralNumberTable, SingleKnownTexts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The literals are rounded to float before the test sees them: 16777217.f is stored as
    // 16777216, whose eight digits round to 1.677722E+07.
    struct Case {
        float v;
        const char* text;
    } cases[] = {
        {0.f, "0"}, {-0.f, "0"}, {1.f, "1"}, {-1.f, "-1"}, {999999.f, "999999"}, {1000000.f, "1000000"},
        {-1000000.f, "-1000000"}, {9999999.f, "9999999"}, {10000000.f, "1E+07"}, {12345678.f, "1.234568E+07"},
        {16777217.f, "1.677722E+07"}, {0.1f, "0.1"}, {-0.25f, "-0.25"}, {13.8f, "13.8"}, {3.14159265f, "3.141593"},
        {0.0001f, "0.0001"}, {0.00001f, "1E-05"}, {0.000099999f, "9.9999E-05"}, {1e-10f, "1E-10"},
        {1e-38f, "1E-38"}, {1e-45f, "1E-45"}, {3.4028235e38f, "3.402823E+38"}, {1e30f, "1E+30"},
        {123.456f, "123.456"}, {0.3333333f, "0.3333333"}, {2.5e-5f, "2.5E-05"}, {9.9999995f, "9.999999"},
        {99999.99f, "99999.99"}, {999999.94f, "999999.9"}, {1000000.5f, "1000000"}, {1000001.5f, "1000002"},
        {1000002.5f, "1000002"}, {0.99999994f, "0.9999999"}, {nan, "nan"}, {inf, "inf"}, {-inf, "-inf"}};
    for (const Case& c : cases) {
        EXPECT_EQ(GeneralSingle(c.v), c.text) << c.v;
        // Checking the reference against the same rows ties it to the table, so the reference-only
        // tests below rest on texts that are pinned here.
        EXPECT_EQ(GeneralSingle(c.v), RefSingle(c.v)) << c.v;
    }
}

TEST(GeneralNumberTable, DoubleKnownTexts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 4.9e-324 shows that short digits are not expanded: its shortest form is the single digit 5,
    // so the 15-digit rounding is not applied. 0.1 + 0.2 has 17 digits and rounds to 0.3.
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0., "0"}, {-0., "0"}, {1., "1"}, {-1., "-1"}, {69.813111111111098, "69.8131111111111"}, {0.1, "0.1"},
        {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"}, {-2.0 / 3, "-0.666666666666667"}, {1e15, "1E+15"},
        {1e15 + 1, "1E+15"}, {999999999999999., "999999999999999"}, {1e16, "1E+16"},
        {123456789012345678., "1.23456789012346E+17"}, {1e-4, "0.0001"}, {1e-5, "1E-05"}, {-1.5e-5, "-1.5E-05"},
        {1e-300, "1E-300"}, {4.9e-324, "5E-324"}, {1.7976931348623157e308, "1.79769313486232E+308"},
        {10.08, "10.08"}, {999999.5, "999999.5"}, {1e6, "1000000"}, {1e6 + 0.1, "1000000.1"},
        {-1234567.25, "-1234567.25"}, {9.9999999999999995, "10"}, {0.000123456789012345678, "0.000123456789012346"},
        {1e15 + 0.5, "1E+15"}, {1e14 + 2.5, "100000000000002"}, {nan, "nan"}, {inf, "inf"}, {-inf, "-inf"}};
    for (const Case& c : cases) {
        EXPECT_EQ(GeneralDouble(c.v), c.text) << c.v;
        EXPECT_EQ(GeneralDouble(c.v), RefDouble(c.v)) << c.v;
    }
}

// Powers of ten, their neighbours and rounding boundaries at every magnitude.
TEST(GeneralNumberTable, BoundariesMatchReference) {
    for (int e = -45; e <= 38; ++e) {
        const double p = std::pow(10.0, e);
        // The multipliers sit around the seventh digit: 9.9999995 is at the point where rounding
        // carries into a new power of ten, and 9.9999994 is just below it.
        for (double m : {1.0, 9.9999995, 9.999999, 9.9999994, 5.0, 1.0000005, 1.25, 4.5, 0.5}) {
            const float f = static_cast<float>(m * p);
            // f is not negative, so the two neighbours are one step down and one step up, which
            // exposes a limit that is off by a single representable value.
            for (float g : {f, std::nextafter(f, 0.f), std::nextafter(f, std::numeric_limits<float>::infinity())}) {
                EXPECT_EQ(GeneralSingle(g), RefSingle(g)) << g;
                EXPECT_EQ(GeneralSingle(-g), RefSingle(-g)) << g;
            }
        }
    }
    // The range starts among the subnormal doubles. At 1e308 the larger multipliers overflow to
    // infinity, so that text is compared too.
    for (int e = -320; e <= 308; ++e) {
        const double p = std::pow(10.0, e);
        for (double m : {1.0, 9.99999999999999, 9.999999999999995, 9.9999999999999995, 5.0, 1.000000000000005, 1.25}) {
            const double d = m * p;
            for (double g : {d, std::nextafter(d, 0.0), std::nextafter(d, std::numeric_limits<double>::infinity())}) {
                EXPECT_EQ(GeneralDouble(g), RefDouble(g)) << g;
                EXPECT_EQ(GeneralDouble(-g), RefDouble(-g)) << g;
            }
        }
    }
    // Integers on both sides of the plain-integer limit and exact halves.
    for (long long i = 999000; i <= 1001000; ++i) {
        EXPECT_EQ(GeneralSingle(static_cast<float>(i)), RefSingle(static_cast<float>(i)));
        EXPECT_EQ(GeneralDouble(static_cast<double>(i) + 0.5), RefDouble(static_cast<double>(i) + 0.5));
    }
}

// Short decimals (up to six places), the values data files mostly hold,
// take a shorter path: every one matches the original routine, on both sides
// of the digit limits and of the plain/scientific boundaries.
TEST(GeneralNumberTable, ShortDecimalsMatchReference) {
    for (double v : {16.8, 0.0001, 0.00015, 0.000099, 99999.95, 123456.7, 999999.9, 1e14 + 0.5, 999999999999999.9,
                     0.1, 0.3, 2.675, 1e-4 * 3, 4.35, 1.005})
        for (double x : {v, -v}) {
            EXPECT_EQ(GeneralDouble(x), RefDouble(x)) << x;
            EXPECT_EQ(GeneralSingle(static_cast<float>(x)), RefSingle(static_cast<float>(x))) << x;
        }
    // A fixed seed repeats the same draws with the same standard library. The standard fixes the
    // engine's output but not the distributions', so another library may test other values.
    std::mt19937_64 rng(1214);
    const double pow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
    for (int k = 1; k <= 7; ++k)
        for (long long limit : {100LL, 1000000LL, 10000000LL, 1000000000000000LL, 10000000000000000LL}) {
            // A uniform draw mostly has as many digits as its limit allows, so the small limits
            // are needed to get short numbers and the largest gives 16-digit ones, past the 15
            // kept.
            std::uniform_int_distribution<long long> whole(0, limit);
            for (int i = 0; i < 2000; ++i) {
                // Powers of ten up to 1e7 are exact, so for whole numbers up to 2^53 this single
                // division gives the double nearest to the decimal: 12345 with k = 2 is 123.45.
                const double d = static_cast<double>(whole(rng)) / pow10[k];
                // ASSERT ends the test at the first mismatch, where EXPECT could report tens of
                // thousands.
                ASSERT_EQ(GeneralDouble(d), RefDouble(d)) << d;
                ASSERT_EQ(GeneralDouble(-d), RefDouble(-d)) << -d;
                const float f = static_cast<float>(d);
                ASSERT_EQ(GeneralSingle(f), RefSingle(f)) << f;
            }
        }
    // The buffer forms write the same texts (non-finite values included).
    char out[kGeneralNumberChars];
    for (double x : {16.8, -0.25, 1e300, 1.5e-5, 0.0, std::nan(""), -HUGE_VAL}) {
        // The call fills out before the string is built, and its result marks where the text ends.
        // The buffer is reused, so "0" is written over the longer "1.5E-05" and must not pick up
        // its leftovers.
        EXPECT_EQ(std::string(out, GeneralDoubleTo(out, x)), GeneralDouble(x)) << x;
        const float f = static_cast<float>(x);
        EXPECT_EQ(std::string(out, GeneralSingleTo(out, f)), GeneralSingle(f)) << f;
    }
}

TEST(GeneralNumberTable, RandomValuesMatchReference) {
    std::mt19937_64 rng(20261214);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    std::uniform_int_distribution<int> exp10(-12, 12);
    // Without arguments the distribution spans the whole type, so any bit pattern can come up.
    std::uniform_int_distribution<std::uint32_t> bits32;
    std::uniform_int_distribution<std::uint64_t> bits64;
    for (int i = 0; i < 5000; ++i) {
        const double d = mant(rng) * std::pow(10.0, exp10(rng));
        const float f = static_cast<float>(d);
        ASSERT_EQ(GeneralSingle(f), RefSingle(f)) << f;
        ASSERT_EQ(GeneralDouble(d), RefDouble(d)) << d;
        // Short decimals as data files hold them.
        const double r = std::round(d * 100) / 100;
        // Values below 0.005 in size round to zero here and keep their sign, so -0.0 is covered as
        // well.
        ASSERT_EQ(GeneralDouble(r), RefDouble(r)) << r;
        ASSERT_EQ(GeneralSingle(static_cast<float>(r)), RefSingle(static_cast<float>(r))) << r;
        // Any bit pattern (NaNs of either sign included).
        std::uint32_t b32 = bits32(rng);
        std::uint64_t b64 = bits64(rng);
        float fb;
        double db;
        std::memcpy(&fb, &b32, sizeof fb);
        std::memcpy(&db, &b64, sizeof db);
        // The message prints the bits, because a NaN's text would not tell which pattern failed.
        ASSERT_EQ(GeneralSingle(fb), RefSingle(fb)) << b32;
        ASSERT_EQ(GeneralDouble(db), RefDouble(db)) << b64;
    }
}

// The round-trip texts keep every digit that reads back as the same value and
// take the exponent form of the texts above, only where those take it.
TEST(GeneralNumberTable, RoundTripTextsReadBackExactly) {
    struct DoubleCase {
        double v;
        const char* text;
    } doubles[] = {
        {0., "0"}, {1e-9, "1E-09"}, {2e-9, "2E-09"}, {1e-7, "1E-07"}, {1e20, "1E+20"}, {1e300, "1E+300"},
        {-1.5e-5, "-1.5E-05"}, {1e-4, "0.0001"}, {1e-5, "1E-05"}, {1e15, "1E+15"}, {1e5, "100000"},
        {123456789012345., "123456789012345"}, {1234567890123456., "1.234567890123456E+15"},
        {0.1 + 0.2, "0.30000000000000004"}, {1.0 / 3, "0.3333333333333333"}, {230.5, "230.5"},
        {4.9e-324, "5E-324"}, {1.7976931348623157e308, "1.7976931348623157E+308"}};
    for (const DoubleCase& c : doubles) EXPECT_EQ(RoundTripDouble(c.v), c.text) << c.v;
    struct SingleCase {
        float v;
        const char* text;
    } singles[] = {{1e-7f, "1E-07"}, {0.3333333f, "0.3333333"}, {1e7f, "1E+07"}, {9999999.f, "9999999"},
                   {16777216.f, "1.6777216E+07"}, {0.1f, "0.1"}, {1.00000012f, "1.0000001"}, {2.5e-5f, "2.5E-05"}};
    for (const SingleCase& c : singles) EXPECT_EQ(RoundTripSingle(c.v), c.text) << c.v;

    std::mt19937_64 rng(20261217);
    std::uniform_int_distribution<std::uint64_t> bits64;
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    std::uniform_int_distribution<int> exp10(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t b = bits64(rng);
        double any;
        std::memcpy(&any, &b, sizeof any);
        const int e = exp10(rng);
        // The third value is a short decimal of at most five digits or so: 2.34567 with e = -2
        // gives 23457 / 10^6 = 0.023457.
        for (double d : {any, mant(rng) * std::pow(10.0, e), std::round(mant(rng) * 1e4) / std::pow(10.0, 4 - e)}) {
            // NaN is unequal to itself and would fail the read-back, and infinity would be
            // expected to have an exponent.
            if (!std::isfinite(d)) continue;
            const std::string t = RoundTripDouble(d);
            ASSERT_EQ(std::strtod(t.c_str(), nullptr), d) << t;
            ASSERT_EQ(t.find('e'), std::string::npos) << t;
            const double mag = std::fabs(d);
            // The limit applies to the value itself, as no digits are rounded away:
            // 999999999999999.9 must stay plain here, although GeneralDouble turns it into 1E+15.
            const bool exponent = mag != 0 && (mag < 1e-4 || mag >= 1e15);
            ASSERT_EQ(t.find('E') != std::string::npos, exponent) << t;
            const float f = static_cast<float>(d);
            if (!std::isfinite(f)) continue;
            const std::string ft = RoundTripSingle(f);
            // strtof rounds straight to float, where strtod and a cast would round twice. The loop
            // does not check where singles switch to an exponent; the singles table does.
            ASSERT_EQ(std::strtof(ft.c_str(), nullptr), f) << ft;
            ASSERT_EQ(ft.find('e'), std::string::npos) << ft;
        }
    }
}

}  // namespace
}  // namespace tq::app::testing
