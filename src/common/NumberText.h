// Numbers read from and written as text: the strict reading of a whole text,
// the leading number of a text, and the shortest decimal text of a number.
// Readers of every exchange format and the editors' boxes share them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// A number text whose value does not fit a double ("1e400"); its text is "Overflow".
class NumberOverflow : public std::overflow_error {
public:
    NumberOverflow() : std::overflow_error("Overflow") {}
};

// Strict parse of a text (blanks and tabs around it allowed): a sign, digits
// with at most one decimal point, an exponent with E or D. False when text is
// not a number; throws NumberOverflow when its value does not fit a double (a
// value too small underflows to 0).
bool TryParseNumber(std::string_view text, double& value);

// The leading decimal number of a text (blanks before it allowed; 0 when there
// is none): "12.5kV" gives 12.5, "" and "abc" give 0. Throws NumberOverflow as
// above.
double LeadingNumber(std::string_view text);

// A number as decimal text in the C locale, shortest form that reads back
// (integral values without a decimal point).
std::string NumberText(double value);
