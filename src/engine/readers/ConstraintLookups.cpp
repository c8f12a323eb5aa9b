#include "engine/readers/ConstraintLookups.h"

#include <algorithm>

#include "engine/core/TQData.h"
#include "engine/readers/UnitNameLookup.h"

int BranchPosition(const TQData& data, int branchID) {
    return LookupKeyIndex(branchID, data.m_minBranchID, data.m_maxBranchID, data.m_branchIndex);
}

int BusPosition(const TQData& data, int busID) {
    return LookupKeyIndex(busID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
}

int InterfacePosition(const TQData& data, int interfaceID) {
    return LookupKeyIndex(interfaceID, data.m_minInterfaceID, data.m_maxInterfaceID, data.m_interfaceIndexByID);
}

namespace {

template <class Unit>
UnitKeyRef FindIn(const std::vector<Unit>& units, int minKey, int maxKey, const std::vector<int>& index, int kind,
                  int key) {
    UnitKeyRef ref;
    const int position = LookupKeyIndex(key, minKey, maxKey, index);
    if (position < 0 || position >= static_cast<int>(units.size())) return ref;
    ref.m_kind = kind;
    ref.m_position = position;
    ref.m_busID = units[static_cast<size_t>(position)].BusID;
    return ref;
}

UnitKeyRef FindOfKind(const TQData& d, int kind, int key) {
    switch (kind) {
        case 1: return FindIn(d.TGenV, d.m_minThermalKey, d.m_maxThermalKey, d.m_thermalKeyIndex, kind, key);
        case 2: return FindIn(d.HydroGenV, d.m_minHydroKey, d.m_maxHydroKey, d.m_hydroKeyIndex, kind, key);
        case 3: return FindIn(d.PSGenV, d.m_minPSKey, d.m_maxPSKey, d.m_psKeyIndex, kind, key);
        case 4:
            return FindIn(d.HourlyResourceV, d.m_minHourlyResourceKey, d.m_maxHourlyResourceKey,
                          d.m_hourlyResourceKeyIndex, kind, key);
        case 5:
            return FindIn(d.EnergyStorageV, d.m_minEnergyStorageKey, d.m_maxEnergyStorageKey,
                          d.m_energyStorageKeyIndex, kind, key);
        case 6: return FindIn(d.PHEVLoadV, d.m_minPHEVKey, d.m_maxPHEVKey, d.m_phevKeyIndex, kind, key);
        case 8: return FindIn(d.CAESV, d.m_minCAESKey, d.m_maxCAESKey, d.m_caesKeyIndex, kind, key);
        case 9:
            return FindIn(d.VirtualBidV, d.m_minVirtualBidKey, d.m_maxVirtualBidKey, d.m_virtualBidKeyIndex, kind,
                          key);
        default: return UnitKeyRef();
    }
}

}  // namespace

UnitKeyRef FindUnitByKey(const TQData& data, int key, const std::vector<int>& kinds) {
    for (int kind : kinds) {
        const UnitKeyRef ref = FindOfKind(data, kind, key);
        if (ref.Found()) return ref;
    }
    return UnitKeyRef();
}

int UnitPositionOfKind(const TQData& data, int kind, int key) { return FindOfKind(data, kind, key).m_position; }

int UnitPositionByName(const TQData& data, int kind, const std::string& name) {
    const int count = UnitCountOfKind(data, kind);
    TQData& mutableData = const_cast<TQData&>(data);
    for (int i = 0; i < count; ++i) {
        const Generator* unit = UnitOfKind(mutableData, kind, i);
        if (unit != nullptr && unit->GeneratorName == name) return i;
    }
    return -1;
}

int LoadAreaPosition(const TQData& data, int loadAreaID) {
    return LookupKeyIndex(loadAreaID, data.m_minLoadAreaID, data.m_maxLoadAreaID, data.m_loadAreaIndex);
}

int LoadAreaCount(const TQData& data) { return static_cast<int>(data.LoadAreaV.size()); }

int LoadAreaIDAt(const TQData& data, int position) {
    return position >= 0 && position < LoadAreaCount(data) ? data.LoadAreaV[static_cast<size_t>(position)].m_loadAreaID
                                                           : -1;
}

const std::string& LoadAreaNameAt(const TQData& data, int position) {
    return data.LoadAreaV[static_cast<size_t>(position)].m_loadAreaName;
}

int RegionPosition(const TQData& data, int regionID) {
    return LookupKeyIndex(regionID, data.m_minRegionID, data.m_maxRegionID, data.m_regionIndex);
}

std::vector<int> RegionLoadAreas(const TQData& data, int regionID) {
    for (const Region& region : data.RegionV) {
        if (region.m_regionID != regionID) continue;
        const auto count = std::min(static_cast<size_t>(std::max(region.m_areaCount, 0)), region.m_areaPositions.size());
        return std::vector<int>(region.m_areaPositions.begin(), region.m_areaPositions.begin() + static_cast<long>(count));
    }
    return {};
}

int BusLoadPositionOfBus(const TQData& data, int busID) {
    return LookupKeyIndex(busID, data.m_minBusID, data.m_maxBusID, data.m_busLoadIndex);
}

int FindBusLoad(const TQData& data, int busID, const std::string& loadID) {
    // The loads are in BusID, LoadID order.
    const auto& loads = data.PSSELoadV;
    auto it = std::lower_bound(loads.begin(), loads.end(), busID,
                               [](const PSSELoadRecord& load, int id) { return load.m_busID < id; });
    for (; it != loads.end() && it->m_busID == busID; ++it)
        if (it->m_loadID == loadID) return static_cast<int>(it - loads.begin());
    return -1;
}

void MarkBusLoadContingencyOutage(TQData& data, int busLoadPosition) {
    PSSELoadRecord& load = data.PSSELoadV[static_cast<size_t>(busLoadPosition)];
    load.m_outage = true;
    load.m_hourlyValues.assign(24, 0.0f);
}
