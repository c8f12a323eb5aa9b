// YearlyResultSums: the four yearly sums of a monitored element (interface,
// nomogram) and its per-area list, cleared at every year start.
#pragma once

#include <array>
#include <vector>

struct YearlyResultSums {
    std::array<float, 4> m_values{};
    std::vector<float> m_perArea;

    void Reset(int loadAreaCount) {
        m_values.fill(0.0f);
        m_perArea.assign(static_cast<std::size_t>(loadAreaCount > 0 ? loadAreaCount : 0), 0.0f);
    }
};
