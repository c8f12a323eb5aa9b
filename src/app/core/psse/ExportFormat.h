// The field formats of the power-flow file writers (RAW and EPC exports and
// the AC solution rewrite), always in the C locale: a point as the decimal
// separator, no thousands separator. A text longer than its field width is
// written whole, never cut.
#pragma once

#include <string>
#include <string_view>

namespace tq::exchange {

// Exactly `decimals` decimals, at least one digit before the point, a minus
// sign when negative ("-0.000" never appears: a value that rounds to zero is
// written without sign).
std::string Fixed(double value, int decimals);
// The same right-aligned with leading blanks in `width` characters.
std::string FixedW(double value, int decimals, int width);
// Right-aligned with leading blanks in `width` characters.
std::string RightW(std::string_view text, int width);
std::string RightW(long long value, int width);
// Left-aligned, padded with trailing blanks to `width` characters.
std::string LeftW(std::string_view text, int width);
// An apostrophe, the text left-aligned in `width`, an apostrophe.
std::string QuotedLeftW(std::string_view text, int width);
// A single-precision number as its shortest decimal text of at most 7
// significant digits, without exponent in the usual range (100 -> "100",
// 0.5 -> "0.5", -4.25 -> "-4.25").
std::string Plain(float value);
// A double-precision number with up to 15 significant digits.
std::string PlainDouble(double value);

// EPC record fields.
// I w: the text right-aligned in w (an empty text gives w blanks).
std::string EpcInt(std::string_view text, int width);
// S w: a double quote, the text left-aligned in w (an empty text counts as
// one blank), a double quote.
std::string EpcString(std::string_view text, int width);
// F w.d: the text read as a number and written with d decimals, right-aligned
// in w; a text that is not a number is written unchanged (right-aligned), an
// empty text stays empty (w blanks).
std::string EpcFloat(std::string_view text, int width, int decimals);
std::string EpcFloat(double value, int width, int decimals);

// A name cut to its first `length` characters or padded with blanks to it.
std::string FitName(std::string_view name, std::size_t length);

// A date in the application's short form: m/d/yyyy.
std::string ShortDate(int year, int month, int day);

}  // namespace tq::exchange
