// Numbers as the reports write them: the shortest text that reads back as
// the same single- (7 digits) or double-precision (15 digits) value, in
// scientific form ("1.5E-05") when the exponent is below -4 or reaches the
// precision.
#pragma once

#include <cstddef>
#include <string>

namespace tq::app {

std::string GeneralSingle(float value);
std::string GeneralDouble(double value);

// The same texts written into `out` (at least kGeneralNumberChars bytes, not
// terminated) for writers that append many numbers; returns the length.
inline constexpr std::size_t kGeneralNumberChars = 48;
std::size_t GeneralSingleTo(char* out, float value);
std::size_t GeneralDoubleTo(char* out, double value);

// The text of a number in the same form (an exponent such as "1E-05" or
// "1.5E+20" only below 1E-4 and from 1E+15, 1E+7 for a float) with every
// digit needed to read back exactly the same value.
std::string RoundTripDouble(double value);
std::string RoundTripSingle(float value);

}  // namespace tq::app
