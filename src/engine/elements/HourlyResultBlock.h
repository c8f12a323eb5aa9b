// HourlyResultBlock: the result sums of one hour that owners, load areas,
// regions, pricing zones and the system carry: 11 float sums, two float
// vectors with one entry per emission type, then 28 float values. Plain
// record; copies are deep.
#pragma once

#include <array>
#include <vector>

struct HourlyResultBlock {
    std::array<float, 11> m_sums{};
    std::vector<float> m_emissionAmounts;  // one per emission type
    std::vector<float> m_emissionCosts;    // one per emission type
    std::array<float, 28> m_values{};

    // Start of an hour: the sums and values to 0; the two per-emission-type
    // vectors keep their size and contents.
    void Reset() {
        m_sums.fill(0.0f);
        m_values.fill(0.0f);
    }
};
