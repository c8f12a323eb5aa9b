// SummaryResultBlock: the result sums of one year that load areas, regions and
// combined areas/regions carry: 17 float sums, two vectors, two float sums.
// Plain record; copies are deep.
#pragma once

#include <array>
#include <vector>

struct SummaryResultBlock {
    std::array<float, 17> m_sums{};
    std::vector<float> m_firstValues;
    std::vector<float> m_secondValues;
    float m_lastSum1 = 0.0f;
    float m_lastSum2 = 0.0f;

    // Start of a year: the 19 scalar sums to 0; the vectors stay.
    void ResetSums() {
        m_sums.fill(0.0f);
        m_lastSum1 = 0.0f;
        m_lastSum2 = 0.0f;
    }
};
