// Small element layouts built in code for the element tests.
#pragma once

#include "engine/core/TQData.h"

// Region 0 with load areas 0 and 1, external region 1 with load area 2.
inline void TwoRegions(TQData& data) {
    data.RegionV.resize(2);
    data.RegionV[0].m_areaCount = 2;
    data.RegionV[0].m_areaPositions = {0, 1, 0};
    data.RegionV[1].m_externalSys = true;
    data.RegionV[1].m_areaCount = 1;
    data.RegionV[1].m_areaPositions = {2, 0, 0};
    data.LoadAreaV.resize(3);
    for (int a = 0; a < 3; ++a) data.LoadAreaV[static_cast<std::size_t>(a)].m_regionPosition = a < 2 ? 0 : 1;
    data.m_loadAreaCount = 3;
    data.m_regionCount = 2;
}
