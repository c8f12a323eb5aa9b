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

// What a single-precision column holds, as the shortest decimal text that
// reads back as the same float (C locale; plain digits from 1e-6 to below
// 1e15, an exponent outside). A stored double stands for the float nearest
// it: 2.113990068435669 and 2.11399 both show as "2.11399". A value beyond
// the float range keeps its double's text.
std::string SingleText(double value);
// The number a single-precision column is given for `value`: the double of
// SingleText(value), so that every reader, whether it takes a float or a
// double, gets the single's value and prints it as the single's text.
double SingleStored(double value);
