// Item helpers of the reserve and ancillary-service rows (not a public
// header): items addressed by registered positions, marked in use, and the
// member walks of regions and combined areas/regions.
#pragma once

#include <cstddef>

#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/lp/XALP.h"

namespace reserve_rows {

inline bool ValidIndex(int index, std::size_t size) { return index >= 0 && std::size_t(index) < size; }

// One item (row, column, value) addressed by positions; both marked in use.
// The rows of a pass take thousands of these: the name tables are read here,
// not through the helpers of the other files.
inline void Item(TQData& data, int row, int column, double value) {
    if (row < 0 || column < 0) return;
    XALP& lp = *data.xalp;
    XANameEntry& r = lp.RowTable[std::size_t(row)];
    XANameEntry& c = lp.ColumnTable[std::size_t(column)];
    lp.AddItem(r.Name(), c.Name(), value, data.TQControl.m_multiPeriod);
    lp.MarkRowInUse(row);
    lp.MarkColumnInUse(column);
}

// A row's bound ("FIX", "MIN", "MAX").
inline void RowBound(TQData& data, int row, const char* kind, double value) {
    if (row < 0) return;
    XALP& lp = *data.xalp;
    XANameEntry& r = lp.RowTable[std::size_t(row)];
    lp.AddItem(r.Name(), kind, value, data.TQControl.m_multiPeriod);
    lp.MarkRowInUse(row);
}

// A column's bound or cost ("FIX", "MIN", "MAX", "OBJ").
inline void ColumnBound(TQData& data, const char* kind, int column, double value) {
    if (column < 0) return;
    XALP& lp = *data.xalp;
    XANameEntry& c = lp.ColumnTable[std::size_t(column)];
    lp.AddItem(kind, c.Name(), value, data.TQControl.m_multiPeriod);
    lp.MarkColumnInUse(column);
}

// Member areas of a region.
template <class Visit>
void RegionAreas(const TQData& data, const Region& r, Visit visit) {
    for (int k = 0; k < r.m_areaCount && std::size_t(k) < r.m_areaPositions.size(); ++k) {
        const int a = r.m_areaPositions[std::size_t(k)];
        if (ValidIndex(a, data.LoadAreaV.size())) visit(a);
    }
}

// Member areas, then member regions, of a combined area/region.
template <class VisitArea, class VisitRegion>
void CombinedMembers(const TQData& data, const CombinedAreaRegion& c, VisitArea area, VisitRegion region) {
    for (int k = 0; k < c.m_areaCount && std::size_t(k) < c.m_areaPositions.size(); ++k) {
        const int a = c.m_areaPositions[std::size_t(k)];
        if (ValidIndex(a, data.LoadAreaV.size())) area(a);
    }
    for (int k = 0; k < c.m_memberRegionCount && std::size_t(k) < c.m_memberRegionPositions.size(); ++k) {
        const int r = c.m_memberRegionPositions[std::size_t(k)];
        if (ValidIndex(r, data.RegionV.size())) region(r);
    }
}

}  // namespace reserve_rows
