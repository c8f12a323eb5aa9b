#include "engine/core/wiring/AccumulatorInputs.h"

#include <algorithm>

#include "engine/core/TQData.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

constexpr int kThermalKind = 0;  // UnitKind order of the accumulator

template <class To, class From, class Copy>
void CopyParallel(std::vector<To>& to, const std::vector<From>& from, Copy copy) {
    const std::size_t n = std::min(to.size(), from.size());
    for (std::size_t i = 0; i < n; ++i) copy(to[i], from[i]);
}

// The flow and the duals of the limit rows: the forward (upper) row's dual
// is at most 0, the backward (lower) row's at least 0.
void CopyFlow(LineHour& to, const ConstraintFlow& from) {
    to.m_flow = from.m_flow;
    to.m_dualP = from.m_shadowPriceForward;
    to.m_dualM = from.m_shadowPriceBackward;
}

// The four adjustment columns of a storage unit's schedule: unserved pumping
// (or compression), generation not delivered, added pumping (or
// compression), added generation.
void CopyAdjustments(UnitHour& to, const UnitColumns& from) {
    to.m_unservedPump = from.m_adjustResult[0];
    to.m_unusedGen = from.m_adjustResult[1];
    to.m_addPump = from.m_adjustResult[2];
    to.m_addGen = from.m_adjustResult[3];
}

}  // namespace

void FillAccumulatorInputs(TQData& data, TQOutputAccumulator& acc) {
    acc.Prepare();
    const DispatchRecords& dr = data.m_dispatchRecords;

    std::vector<UnitHour>& thermal = acc.m_units[kThermalKind];
    const std::size_t units = std::min({thermal.size(), dr.m_thermal.size(), data.TGenV.size()});
    for (std::size_t i = 0; i < units; ++i) {
        const ThermalDispatch& t = dr.m_thermal[i];
        const ThermalUnit& unit = data.TGenV[i];
        UnitHour& h = thermal[i];
        h.m_status = t.m_commitStatus;
        h.m_previousStatus = t.m_prevStatus;
        h.m_commitReason = t.m_commitReason;
        h.m_capacity = t.m_availableCapacity;
        h.m_orderCost = t.m_orderCost;
        // On the margin when the dispatch left a block between its limits;
        // the hour's full-load average cost is the one its offer was built on.
        h.m_marginalCode = t.m_isMarginal;
        h.m_fullLoadAverageCost = unit.m_hour.FullLoadAvgCost;
        h.m_outageState = unit.OutageState;
        h.m_maintenanceState = unit.MaintenanceState;
    }

    // The schedule of the hour, against which the spillage is measured.
    CopyParallel(acc.m_units[kUnitHydro], dr.m_hydro,
                 [](UnitHour& to, const UnitColumns& from) { to.m_scheduledOutput = from.m_scheduledOutput; });
    // Pumped storage and CAES: what the dispatch changed of the unit's schedule.
    CopyParallel(acc.m_units[kUnitPumpedStorage], dr.m_pumpedStorage, CopyAdjustments);
    CopyParallel(acc.m_units[kUnitCAES], dr.m_caes, CopyAdjustments);
    // Virtual bids keep their marginal mark as the dispatch gave it.
    CopyParallel(acc.m_units[kUnitVirtualBid], dr.m_virtualBid,
                 [](UnitHour& to, const UnitColumns& from) { to.m_marginalCode = from.m_isMarginal; });
    // Hourly resources: what the hour's shape makes available is also the
    // unit's capacity of the hour (MW).
    const float mva = data.TQControl.m_baseMVA;
    CopyParallel(acc.m_units[kUnitHourlyResource], dr.m_hourlyResource, [mva](UnitHour& to, const UnitColumns& from) {
        to.m_availableOutput = from.m_availableOutput;
        to.m_capacity = mva * from.m_availableOutput;
    });

    CopyParallel(acc.m_busLoads, dr.m_busLoads,
                 [](BusLoadHour& to, const BusLoadDispatch& from) { to.m_unserved = from.m_shedLoad; });
    CopyParallel(acc.m_areas, dr.m_loadAreas,
                 [](ZoneHour& to, const ZoneDispatch& from) { to.m_areaLevelUnserved = from.m_shedLoad; });

    acc.m_islandDumps.assign(dr.m_islands.size(), 0.0f);
    for (std::size_t k = 0; k < dr.m_islands.size(); ++k) acc.m_islandDumps[k] = dr.m_islands[k].m_dumpEnergy;
    acc.m_systemEnergyPrice = dr.m_systemEnergyPrice;

    CopyParallel(acc.m_monitoredLines, dr.m_monitoredFlows, CopyFlow);
    CopyParallel(acc.m_interfaces, dr.m_interfaceFlows, [](InterfaceHour& to, const ConstraintFlow& from) {
        to.m_flow = from.m_flow;
        to.m_dualP = from.m_shadowPriceForward;
        to.m_dualM = from.m_shadowPriceBackward;
    });
    // Interfaces with ramp steps: the duals of each step's up and down rows.
    const std::size_t interfaces = std::min(acc.m_interfaces.size(), data.InterfaceV.size());
    for (std::size_t i = 0; i < interfaces; ++i) {
        const Interface& f = data.InterfaceV[i];
        InterfaceHour& to = acc.m_interfaces[i];
        to.m_hasRampRows = f.m_usesRampingPenalty && f.m_rampEntryCount > 0;
        if (!to.m_hasRampRows) continue;
        to.m_rampDual1 = f.m_rampUpPrice;
        to.m_rampDual2 = f.m_rampDownPrice;
    }
    // Nomograms: the left-hand side of the row the dispatch solved (the
    // results step keeps it on the nomogram) and the row's dual.
    const std::size_t nomograms = std::min({acc.m_nomograms.size(), dr.m_nomogramFlows.size(), data.NomogramV.size()});
    for (std::size_t n = 0; n < nomograms; ++n) {
        acc.m_nomograms[n].m_value = data.NomogramV[n].m_flow;
        acc.m_nomograms[n].m_dual = dr.m_nomogramFlows[n].m_shadowPriceForward;
    }
    const std::size_t contingencies = std::min(acc.m_checkLines.size(), dr.m_checkLineFlows.size());
    for (std::size_t c = 0; c < contingencies; ++c) CopyParallel(acc.m_checkLines[c], dr.m_checkLineFlows[c], CopyFlow);
}
