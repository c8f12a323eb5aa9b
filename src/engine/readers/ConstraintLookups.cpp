/*
 * Resolves IDs, keys and names from constraint tables to positions in the element vectors that are
 * already loaded. ID and key lookups go through a key-to-index table bounded by the smallest and
 * largest key, while names are found in hash maps that ElementNameLookup builds once in its
 * constructor. Lookups of a position answer -1 when nothing matches, so callers test the sign
 * before they index. Apart from marking a bus load as out, the functions here leave the loaded
 * data unchanged.
 */
#include "engine/readers/ConstraintLookups.h"

#include <algorithm>
#include <exception>

#include "common/SplitString.h"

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

// Turns a key into a position and takes the bus from the unit found there. The position is also
// checked against the vector's size, because the index table and the units are separate
// containers. On a miss the returned reference keeps its defaults (kind 0, position -1, bus -1),
// so Found() is false.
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

// Pairs each kind code with its own unit vector, key range and index table; these four must belong
// together. A code without a case, such as 7, gives a reference that is not found.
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

// Keys are looked up per kind, so one key may exist in several kinds and the order of `kinds`
// decides. With kinds {3, 1} and key 12 present in both, the pumped-storage unit is returned and
// the thermal one is not looked at.
UnitKeyRef FindUnitByKey(const TQData& data, int key, const std::vector<int>& kinds) {
    for (int kind : kinds) {
        const UnitKeyRef ref = FindOfKind(data, kind, key);
        if (ref.Found()) return ref;
    }
    return UnitKeyRef();
}

int UnitPositionOfKind(const TQData& data, int kind, int key) { return FindOfKind(data, kind, key).m_position; }

int LoadAreaPosition(const TQData& data, int loadAreaID) {
    return LookupKeyIndex(loadAreaID, data.m_minLoadAreaID, data.m_maxLoadAreaID, data.m_loadAreaIndex);
}

int LoadAreaCount(const TQData& data) { return static_cast<int>(data.LoadAreaV.size()); }

int LoadAreaIDAt(const TQData& data, int position) {
    return position >= 0 && position < LoadAreaCount(data) ? data.LoadAreaV[static_cast<size_t>(position)].m_loadAreaID
                                                           : -1;
}

int RegionPosition(const TQData& data, int regionID) {
    return LookupKeyIndex(regionID, data.m_minRegionID, data.m_maxRegionID, data.m_regionIndex);
}

std::vector<int> RegionLoadAreas(const TQData& data, int regionID) {
    for (const Region& region : data.RegionV) {
        if (region.m_regionID != regionID) continue;
        // The stored count is held between 0 and the length of the position list, so the range
        // below stays inside the vector: a count of 5 with 3 positions copies 3, and a negative
        // count copies none.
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
    // The binary search lands on the bus's first load, and the loop then compares identifiers only
    // while the bus number stays the same. Both depend on the list being sorted by bus; in an
    // unsorted list an existing load could be missed.
    auto it = std::lower_bound(loads.begin(), loads.end(), busID,
                               [](const PSSELoadRecord& load, int id) { return load.m_busID < id; });
    for (; it != loads.end() && it->m_busID == busID; ++it)
        if (it->m_loadID == loadID) return static_cast<int>(it - loads.begin());
    return -1;
}

// The position is used as an index without a check, so a -1 from FindBusLoad has to be sorted out
// before the call.
void MarkBusLoadContingencyOutage(TQData& data, int busLoadPosition) {
    PSSELoadRecord& load = data.PSSELoadV[static_cast<size_t>(busLoadPosition)];
    load.m_outage = true;
    load.m_hourlyValues.assign(24, 0.0f);
    // A load may have no entry in the bus-load list; then only the load record itself is marked.
    if (load.m_busLoadEntry >= 0 && load.m_busLoadEntry < static_cast<int>(data.BusLoadV.size()))
        data.BusLoadV[static_cast<size_t>(load.m_busLoadEntry)].m_outage = true;
}

namespace {

// The spaces keep the numbers apart, so buses 1 and 23 do not give the same key as 12 and 3.
// Direction counts: "101 205 1" and "205 101 1" are different keys.
std::string BranchEndsKey(int fromBus, int toBus, const std::string& ckt) {
    return std::to_string(fromBus) + ' ' + std::to_string(toBus) + ' ' + ckt;
}

template <class Record, class Name>
std::unordered_map<std::string, int> FirstPositionByName(const std::vector<Record>& records, Name name) {
    std::unordered_map<std::string, int> byName;
    byName.reserve(records.size());
    // emplace leaves an existing entry alone, so with duplicate names the lowest position stays.
    // Assigning through operator[] would make the last one win.
    for (size_t i = 0; i < records.size(); ++i) byName.emplace(name(records[i]), static_cast<int>(i));
    return byName;
}

int Lookup(const std::unordered_map<std::string, int>& map, const std::string& name) {
    const auto it = map.find(name);
    return it == map.end() ? -1 : it->second;
}

// A piece that is a whole decimal number, or false.
bool WholeNumber(const std::string& piece, int& value) {
    try {
        size_t used = 0;
        value = std::stoi(piece, &used);
        // stoi stops at the first character that is no digit, so "12a" converts to 12 with 2 of 3
        // characters used and is refused here. `value` has been written by then, so callers may
        // use it only after a true result.
        return used == piece.size();
    } catch (const std::exception&) {
        return false;  // not a number (or out of range): names no branch
    }
}

}  // namespace

// The maps store positions as they are at construction. If one of these lists is reordered,
// shortened or renamed afterwards, the object gives stale answers and has to be built again.
ElementNameLookup::ElementNameLookup(TQData& data)
    : m_units(data),
      m_loadAreas(FirstPositionByName(data.LoadAreaV, [](const LoadArea& a) { return a.m_loadAreaName; })),
      m_interfaces(FirstPositionByName(data.InterfaceV, [](const Interface& i) { return i.m_interfaceName; })),
      m_nomograms(FirstPositionByName(data.NomogramV, [](const Nomogram& n) { return n.m_name; })),
      m_branches(FirstPositionByName(data.BranchV,
                                     [](const Branch& b) { return BranchEndsKey(b.FromBus, b.ToBus, b.CKT); })) {}

int ElementNameLookup::FindLoadArea(const std::string& name) const { return Lookup(m_loadAreas, name); }
int ElementNameLookup::FindInterface(const std::string& name) const { return Lookup(m_interfaces, name); }
int ElementNameLookup::FindNomogram(const std::string& name) const { return Lookup(m_nomograms, name); }

int ElementNameLookup::FindBranch(const std::string& name) const {
    std::vector<std::string> pieces;
    SplitString(pieces, name, "_");
    int fromBus = 0, toBus = 0;
    if (pieces.size() < 3 || !WholeNumber(pieces[0], fromBus) || !WholeNumber(pieces[1], toBus)) return -1;
    // The bus numbers are formatted again from their integer values, so "0101_205_1" finds the
    // same branch as "101_205_1". The circuit is compared as text, and pieces after the third have
    // no influence.
    return Lookup(m_branches, BranchEndsKey(fromBus, toBus, pieces[2]));
}
