// MonthlyVariable: one MonthlyVariableSchedule row held by a unit: the year and
// twelve monthly values (entry 0 holds no month).
#pragma once

#include <array>
#include <cstdint>

struct MonthlyVariable {
    std::int16_t Year = 0;                  // a year below 1900 is held as 1899
    std::array<float, 13> MonthValue{};     // [1..12] January..December, [0] always 0
};
