// Conversions of tokenizer slots and EPC field texts to numbers.
//
// RAW readers convert strictly: a slot that is not a number ends the import
// ("Type mismatch"); whole numbers round to the nearest integer, a value
// exactly halfway going to the even one, and fail outside their range
// ("Overflow"). EPC readers take a field's leading decimal number (0 when it
// has none), as the EPC format's free text allows.
#pragma once

#include "common/NumberText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tq::exchange {

struct Field;

// Strict number of a slot; empty and the integer 0 give 0.
double FieldNumber(const Field& field);
float FieldSingle(const Field& field);
// Nearest 32-bit integer (half to even); throws ImportError "Overflow".
std::int32_t FieldLong(const Field& field);
// Nearest 16-bit integer (half to even); throws ImportError "Overflow".
std::int16_t FieldInt16(const Field& field);
// The slot's text with blanks trimmed.
std::string FieldTrimmed(const Field& field);

// A number as single precision; throws ImportError "Overflow" when it does
// not fit (or is not finite).
float ToSingle(double value);

// Strict parse of a text (blanks around it allowed); throws ImportError
// "Type mismatch: '<text>' is not a number" when it is not a number.
double ParseNumber(std::string_view text);
// Half-to-even rounding into 32 or 16 bits; throws ImportError "Overflow".
std::int32_t RoundToLong(double value);
std::int16_t RoundToInt16(double value);

// The nearest whole number of a text's leading number (half to even); throws
// ImportError "Overflow".
std::int32_t LeadingWhole(std::string_view text);

}  // namespace tq::exchange
