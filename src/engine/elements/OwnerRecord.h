// OwnerRecord: a company that owns units, load buses and branches (table
// Owner); results are summed per owner. Stored by value in TQData::OwnerV in
// ID order. The owned elements keep their shares in two parallel vectors:
// positions in OwnerV and percentages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/elements/HourlyResultBlock.h"

struct OwnerRecord {
    std::int32_t m_ownerID = -1;
    std::string m_ownerName;
    std::int32_t m_ownerType = 0;
    HourlyResultBlock m_results;
};

// The owner shares of one element: positions in OwnerV and percentages, in
// parallel.
struct OwnerShares {
    std::vector<int> m_ownerPositions;
    std::vector<float> m_ownerShares;
};
