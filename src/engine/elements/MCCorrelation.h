// MCCorrelation: one MonCarCorrelation row: two Monte Carlo variables (a load
// area's yearly load deviate or a fuel group's yearly price deviate) and their
// correlation coefficient.
#pragma once

#include <cstdint>

struct MCCorrelation {
    std::int32_t m_aTypeID = 0;           // 1 load area, 2 fuel group
    std::int32_t m_bTypeID = 0;
    std::int32_t m_aID = 0;               // position for types 1 and 2, else as read
    std::int32_t m_bID = 0;
    float m_colValue = 0;
};
