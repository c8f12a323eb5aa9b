// The ranges the numbers of a case database keep: the one table, read by the
// engine as it loads a case and by the application as it imports files into
// one, so that an import refuses every value the engine would refuse.
//
// Whole numbers lie within ±2147483647 (a key or an ID may be negated or
// offset without overflow); other numbers are finite and below 1e30 in
// magnitude, the bound beyond which the solver takes a coefficient or a bound
// as infinite. Columns of a known kind (capacities, costs, heat rates, ...)
// keep within the narrower range of their family, listed once by table and
// column in ValueRanges.cpp.
#pragma once

#include <cstdint>
#include <string_view>

namespace value_ranges {

// The largest magnitude a number of the case may have.
inline constexpr double kLargestMagnitude = 1e30;
// The largest magnitude of a whole number.
inline constexpr std::int64_t kLargestWhole = 2147483647;
// The range of a column the engine reads as a byte.
inline constexpr std::int64_t kLargestByte = 255;

// The families of columns whose numbers have a narrower range than any
// number's. A value of a family column outside its range is refused.
enum class Family : std::uint8_t {
    None,       // any number below 1e30 in magnitude
    Capacity,   // MW and MVA: capacities, ratings, loads, limits, reserves
    Energy,     // MWh: storage sizes and contents, energy requirements
    Scheduled,  // monthly schedule values (capacities, energies or prices)
    Cost,       // costs and prices: $, $/MWh, $/MMBtu, $ per start (a bid or a price may be negative)
    Penalty,    // violation and load-shedding penalties in $/MWh (never negative)
    HeatRate,   // heat rates and fuel input at minimum (never negative)
    Rate,       // ramp rates, MW per minute or per hour
    Hours,      // durations in hours: minimum up and down times, start-up time
    FuelShare,  // a block's share of a fuel, in percent
};

// The family of a column of a table (None when it has none); names compare
// without regard to case.
Family FamilyOf(std::string_view table, std::string_view column);
// The lowest and the highest value of a family (±1e30 for None).
double FamilyLowest(Family family);
double FamilyHighest(Family family);
// What is wrong with a value outside a family's range: "outside -1e+07 to
// 1e+07, the range a capacity in MW may take" ("" for None).
const char* OutsideText(Family family);
// nullptr when `value` lies within its family's range, else OutsideText.
const char* OutsideFamily(Family family, double value);

// Whether the engine reads a column as a whole number although the case
// database declares it as a real (the declaration says so for every other
// column the engine reads as a whole number).
bool ReadAsWhole(std::string_view table, std::string_view column);

}  // namespace value_ranges
