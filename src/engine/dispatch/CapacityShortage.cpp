// Widening of the commitment candidates when committed capacity falls short
// of the adjusted capacity obligation, and the ordering of the combined
// areas/regions by installed capacity.
#include <cstddef>
#include <vector>

#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchRecords.h"
#include "engine/dispatch/ReserveSteps.h"

namespace {

// Finds where committed capacity is below the adjusted obligation and opens switched-off units
// there to commitment. CommitForCapacityShortage first marks short regions, short islands or the
// whole system, then uses UnitRegion and UnitIsland to match units against those marks. Both
// helpers can return -1, so Valid screens an index before a vector is read with it.
// SortCombinedAreaRegions works on its own: it ranks the combined areas/regions and leaves two
// ordered lists with their counts in the dispatch records.
bool Valid(int index, std::size_t size) { return index >= 0 && std::size_t(index) < size; }

// The unit's region: its own, else that of its load area; -1 when none.
int UnitRegion(const TQData& data, const ThermalUnit& u) {
    if (Valid(u.RegionIndex, data.RegionV.size())) return u.RegionIndex;
    // The area's region position is passed on unchecked, so a caller must test the result before
    // indexing with it.
    if (Valid(u.LoadAreaIndex, data.LoadAreaV.size())) return data.LoadAreaV[std::size_t(u.LoadAreaIndex)].m_regionPosition;
    return -1;
}

int UnitIsland(const TQData& data, const ThermalUnit& u) {
    // A bus ID that leads to no valid bus gives island -1, which matches no short island.
    const int bus = LookupKeyIndex(u.BusID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
    return Valid(bus, data.BusV.size()) ? data.BusV[std::size_t(bus)].m_islandIndex : -1;
}

}  // namespace

// Returns true when a shortage was found, even if no unit changed status. Pass 1 takes units with
// a StartupTime of 5 or less, other passes the slower ones.
bool CommitForCapacityShortage(TQData& data, int pass) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const std::size_t islandCount = data.m_network.m_sysTopo.Islands().size();
    const bool severalIslands = islandCount > 1;
    const bool controlAreas = data.TQControl.m_multipleControlAreas != 0;

    // Short elements of the hour.
    std::vector<char> shortRegion(data.RegionV.size(), 0), shortIsland(islandCount, 0);
    bool shortSystem = false, found = false;
    if (controlAreas) {
        for (std::size_t r = 0; r < data.RegionV.size(); ++r) {
            const Region& region = data.RegionV[r];
            if (region.m_externalSys) continue;
            if (region.m_reserveCapCommitted < region.m_capObligationAdj) shortRegion[r] = 1, found = true;
        }
    } else if (!severalIslands) {
        // Regions are pooled here, so a surplus in one covers a deficit in another: 900 + 600
        // committed against 1000 + 450 is no shortage, while the control-area test above would
        // mark the first region.
        double committed = 0.0, obligation = 0.0;
        for (const Region& region : data.RegionV) {
            if (region.m_externalSys) continue;
            committed += region.m_reserveCapCommitted;
            obligation += region.m_capObligationAdj;
        }
        if (committed < obligation) shortSystem = found = true;
    }
    // This also runs when control areas are in use, so a unit can then qualify through its region
    // or its island.
    if (severalIslands) {
        const auto& islands = data.m_network.m_sysTopo.Islands();
        const auto& netAreas = data.m_network.m_loadAreas;
        for (std::size_t k = 0; k < islandCount; ++k) {
            const ModelingIsland& island = islands[k];
            if (island.m_external || (island.m_busCount <= 5 && islandCount > 1)) continue;
            double committed = 0.0, obligation = 0.0;
            for (std::size_t a = 0; a < data.LoadAreaV.size() && a < netAreas.size(); ++a) {
                // Position a must mean the same area in LoadAreaV and in the network's list, since
                // the island comes from one and the capacities from the other.
                if (netAreas[a].m_loadsInAnotherIsland || netAreas[a].m_islandIndex != int(k)) continue;
                committed += data.LoadAreaV[a].m_reserveCapCommitted;
                obligation += data.LoadAreaV[a].m_capObligationAdj;
            }
            if (committed < obligation) shortIsland[k] = 1, found = true;
        }
    }
    if (!found) return false;

    for (int i = 0; i < data.m_thermalCount && std::size_t(i) < dr.m_thermal.size(); ++i) {
        ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        // Units already on or already candidates keep their status; only those that are off are
        // widened.
        if (t.m_commitStatus != kCommitOff) continue;
        const ThermalUnit& u = data.TGenV[std::size_t(i)];
        if ((pass == 1) != (u.StartupTime <= 5.0f)) continue;
        const int region = UnitRegion(data, u);
        const int island = UnitIsland(data, u);
        if (shortSystem || (Valid(region, shortRegion.size()) && shortRegion[std::size_t(region)]) ||
            (Valid(island, shortIsland.size()) && shortIsland[std::size_t(island)]))
            t.m_commitStatus = kCommitCandidate;
    }
    return true;
}

int SortCombinedAreaRegions(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    dr.m_combinedAreaOnlyOrder.clear();
    dr.m_combinedWithRegionsOrder.clear();
    const std::size_t n = data.CombinedAreaRegionV.size();
    std::vector<double> values(n);
    std::vector<int> order(n);
    for (std::size_t c = 0; c < n; ++c) values[c] = data.CombinedAreaRegionV[c].m_capInstalled;
    SortIndicesWithTieBreak(values, order, 3);
    for (int c : order) {
        const CombinedAreaRegion& combined = data.CombinedAreaRegionV[std::size_t(c)];
        // An entry counts as areas-only when both the member count and the position list are
        // empty; each list keeps the sorted order.
        const bool areasOnly = combined.m_memberRegionCount == 0 && combined.m_memberRegionPositions.empty();
        (areasOnly ? dr.m_combinedAreaOnlyOrder : dr.m_combinedWithRegionsOrder).push_back(c);
    }
    dr.m_combinedAreaOnlyCount = int(dr.m_combinedAreaOnlyOrder.size());
    dr.m_combinedWithRegionsCount = int(dr.m_combinedWithRegionsOrder.size());
    return 0;
}

bool CommitmentReserveHooks::CommitForCapacityShortage(TQData& data, int pass) {
    // The leading :: selects the free function; without it the name would resolve to this member
    // and call itself.
    return ::CommitForCapacityShortage(data, pass);
}
