/*
 * Picks plant lists by kind and brings the per-element vectors of the dispatch records to the
 * element counts of a data object. Sizing reads the counts, network layout, contingencies and
 * islands, so these must be set first. Positions match the element vectors only until a count
 * changes again.
 */
#include "engine/dispatch/DispatchRecords.h"

#include <algorithm>

#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"

bool PlantIndexList::Contains(std::int32_t unit) const {
    return std::find(m_units.begin(), m_units.end(), unit) != m_units.end();
}

PlantIndexList& ZonePlants::List(int kind) {
    // The table must keep the member order, since `kind` is used as an unchecked index: 2 gives
    // m_psPlants, and 8 would read past the end.
    PlantIndexList* lists[8] = {&m_thermalPlants, &m_hydroPlants,   &m_psPlants,   &m_hourlyResourcePlants,
                                &m_storagePlants, &m_phevPlants,    &m_caesPlants, &m_virtualBidPlants};
    return *lists[kind];
}

const PlantIndexList& ZonePlants::List(int kind) const { return const_cast<ZonePlants*>(this)->List(kind); }

void SizeDispatchRecords(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    // Resizing keeps the leading entries: going from 5 to 3 drops the last two, from 3 to 5 adds
    // two default ones. A negative count gives an empty vector.
    auto fit = [](auto& v, int n) {
        if (int(v.size()) != n) v.resize(std::size_t(std::max(n, 0)));
    };
    fit(dr.m_thermal, data.m_thermalCount);
    fit(dr.m_hydro, data.m_hydroCount);
    fit(dr.m_hourlyResource, data.m_hourlyResourceCount);
    fit(dr.m_pumpedStorage, data.m_psUnitCount);
    fit(dr.m_energyStorage, data.m_energyStorageCount);
    fit(dr.m_phev, data.m_phevLoadCount);
    fit(dr.m_caes, data.m_caesCount);
    fit(dr.m_virtualBid, data.m_virtualBidCount);
    fit(dr.m_busLoads, data.m_busLoadCount);
    fit(dr.m_loadAreas, data.m_loadAreaCount);
    fit(dr.m_regions, data.m_regionCount);
    fit(dr.m_combined, data.m_combinedAreaRegionCount);
    fit(dr.m_dcLines, data.m_internalDCLineCount);
    fit(dr.m_interfaces, data.m_interfaceCount);
    fit(dr.m_shifters, data.m_internalShifterCount);
    fit(dr.m_monitoredFlows, int(data.m_network.m_layout.m_monitoredLines.size()));
    fit(dr.m_recordedFlows, int(data.m_network.m_layout.m_recordedLines.size()));
    fit(dr.m_interfaceFlows, data.m_interfaceCount);
    fit(dr.m_tariffFlows, int(data.m_network.m_layout.m_tariffBranches.size()));
    fit(dr.m_nomogramFlows, data.m_nomogramCount);
    fit(dr.m_upperRowAdded, data.m_interfaceCount);
    fit(dr.m_lowerRowAdded, data.m_interfaceCount);
    fit(dr.m_coefficientsAdded, data.m_interfaceCount);
    fit(dr.m_busInjection, int(data.BusV.size()));
    fit(dr.m_checkLineFlows, int(data.ContingencyV.size()));
    // The outer vector was sized just above, so each index exists; check-line counts differ by
    // contingency.
    for (std::size_t c = 0; c < data.ContingencyV.size(); ++c) {
        fit(dr.m_checkLineFlows[c], int(data.ContingencyV[c].m_checkLines.size()));
    }
    // With no islands found, one record still exists, so position 0 can be used.
    const int islands = std::max<int>(1, int(data.m_network.m_sysTopo.Islands().size()));
    fit(dr.m_islands, islands);
}
