/*
 * Decides which members of the network data go into the result files, and in what order. Most
 * functions clear the caller's vector and fill it with positions into the vectors of TQData, not
 * with copies, so a result holds only while those vectors keep their order. UnitOf turns a unit's
 * kind and index back into its record.
 */
#include "engine/output/writers/RecordedSets.h"

#include <algorithm>

#include "engine/core/TQData.h"

namespace {

// RecordedUnits and RecordedThermalUnits both test through here, so the thermal list matches the
// thermal head of the full unit list.
bool IsRecorded(const TQData& data, const Generator& unit) { return IsRecordedUnit(data.TQControl, unit); }

// Appends without clearing, so calls can be chained. With thermal 0 and 2 and hydro 0 recorded,
// the result is (thermal, 0), (thermal, 2), (hydro, 0).
template <typename Units>
void AddKind(const TQData& data, const Units& units, int kind, std::vector<RecordedUnit>& out) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (IsRecorded(data, units[i])) out.push_back({kind, static_cast<std::int32_t>(i)});
    }
}

// A position outside RegionV counts as not external, so an area without a region stays recorded.
bool RegionIsExternal(const TQData& data, int regionPosition) {
    return regionPosition >= 0 && regionPosition < static_cast<int>(data.RegionV.size()) &&
           data.RegionV[static_cast<std::size_t>(regionPosition)].m_externalSys;
}

}  // namespace

void RecordedBuses(const TQData& data, std::vector<int>& out) {
    out.clear();
    for (std::size_t j = 0; j < data.BusV.size(); ++j) {
        if (data.BusV[j].m_priceMonitored != 0) out.push_back(static_cast<int>(j));
    }
}

// The order of these calls is the order in the files; moving one shifts the units of the kinds
// after it.
void RecordedUnits(const TQData& data, std::vector<RecordedUnit>& out) {
    out.clear();
    AddKind(data, data.TGenV, kUnitThermal, out);
    AddKind(data, data.HydroGenV, kUnitHydro, out);
    AddKind(data, data.PSGenV, kUnitPumpedStorage, out);
    AddKind(data, data.HourlyResourceV, kUnitHourlyResource, out);
    AddKind(data, data.EnergyStorageV, kUnitEnergyStorage, out);
    AddKind(data, data.PHEVLoadV, kUnitDispatchLoad, out);
    AddKind(data, data.CAESV, kUnitCAES, out);
    // Virtual bids come last, so their presence in market type 1 leaves the places of the other
    // units unchanged.
    if (data.TQControl.m_marketType == 1) AddKind(data, data.VirtualBidV, kUnitVirtualBid, out);
}

void RecordedThermalUnits(const TQData& data, std::vector<int>& out) {
    out.clear();
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        if (IsRecorded(data, data.TGenV[i])) out.push_back(static_cast<int>(i));
    }
}

void RecordedLines(const TQData& data, std::vector<RecordedLineRef>& out) {
    out.clear();
    const GSFLayout& layout = data.m_network.m_layout;
    for (std::size_t p = 0; p < layout.m_monitoredLines.size(); ++p) {
        out.push_back({layout.m_monitoredLines[p].m_branchIndex, true, static_cast<std::int32_t>(p)});
    }
    // `position` starts again at 0 here: two monitored lines and one recorded line give 0, 1, 0. A
    // branch present in both lists appears twice.
    for (std::size_t p = 0; p < layout.m_recordedLines.size(); ++p) {
        out.push_back({layout.m_recordedLines[p].m_branchIndex, false, static_cast<std::int32_t>(p)});
    }
}

void RecordedAreas(const TQData& data, std::vector<int>& out) {
    out.clear();
    for (std::size_t a = 0; a < data.LoadAreaV.size(); ++a) {
        if (!RegionIsExternal(data, data.LoadAreaV[a].m_regionPosition)) out.push_back(static_cast<int>(a));
    }
}

void RecordedRegions(const TQData& data, std::vector<int>& out) {
    out.clear();
    for (std::size_t r = 0; r < data.RegionV.size(); ++r) {
        if (!data.RegionV[r].m_externalSys) out.push_back(static_cast<int>(r));
    }
}

int RecordedInterfaceCount(const TQData& data) {
    // A count of 12 with 10 interfaces gives 10, and a negative count gives 0, so callers can
    // index InterfaceV up to the result.
    return std::clamp(data.m_interfaceCount, 0, static_cast<int>(data.InterfaceV.size()));
}

void RampPseudoInterfaces(const TQData& data, std::vector<RampPseudoInterface>& out) {
    out.clear();
    for (int index : data.m_rampPenaltyInterfaces) {
        if (index < 0 || index >= static_cast<int>(data.InterfaceV.size())) continue;
        const Interface& itf = data.InterfaceV[static_cast<std::size_t>(index)];
        // Entry count and flag list may differ in length: 3 entries with 2 flags check 2 windows.
        const int windows = std::min<int>(itf.m_rampEntryCount, static_cast<int>(itf.m_ifUseRampingPenalty.size()));
        for (int k = 0; k < windows; ++k) {
            if (itf.m_ifUseRampingPenalty[static_cast<std::size_t>(k)]) out.push_back({index, k});
        }
    }
}

void SelectedCheckLines(const TQData& data, int contingency, std::vector<SelectedCheckLine>& out) {
    out.clear();
    // The contingency index isn't checked; it has to be a valid position in ContingencyV.
    const Contingency& c = data.ContingencyV[static_cast<std::size_t>(contingency)];
    for (std::size_t k = 0; k < c.m_checkLines.size(); ++k) {
        if (c.m_checkLines[k].m_selected != 0) out.push_back({contingency, static_cast<std::int32_t>(k)});
    }
}

Generator& UnitOf(TQData& data, const RecordedUnit& unit) {
    const std::size_t i = static_cast<std::size_t>(unit.index);
    switch (unit.kind) {
        case kUnitThermal: return data.TGenV[i];
        case kUnitHydro: return data.HydroGenV[i];
        case kUnitPumpedStorage: return data.PSGenV[i];
        case kUnitHourlyResource: return data.HourlyResourceV[i];
        case kUnitEnergyStorage: return data.EnergyStorageV[i];
        case kUnitDispatchLoad: return data.PHEVLoadV[i];
        case kUnitCAES: return data.CAESV[i];
        // Takes kUnitVirtualBid and also any kind not listed above. The index isn't checked in any
        // case.
        default: return data.VirtualBidV[i];
    }
}

const Generator& UnitOf(const TQData& data, const RecordedUnit& unit) {
    // The cast selects the non-const overload; without it this function would call itself forever.
    // That overload only looks the record up, and the result is const again.
    return UnitOf(const_cast<TQData&>(data), unit);
}
