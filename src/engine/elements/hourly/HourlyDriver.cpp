// The hourly driver: one data object brought to one hour before it is
// committed and dispatched.
#include <algorithm>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/ThreadTeam.h"
#include "engine/core/TQData.h"
#include "engine/core/UnitParts.h"
#include "engine/elements/EmissionData.h"
#include "engine/elements/EmissionRates.h"
#include "engine/elements/hourly/HourlyCallees.h"
#include "engine/elements/hourly/ThermalHourly.h"
#include "engine/elements/hourly/UnitsHourly.h"
#include "engine/elements/updaters/HourlyElementSteps.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"
#include "engine/network/service/UnitOrder.h"

// Declared outside the unnamed namespace below; inside it they would name separate functions local
// to this source file.
void UpdateBranchTemporalData(const TQData& data, Branch& br, const CalendarDate& day, int hour);
void UpdateCheckLineHourly(const TQData& data, ContingencyCheckLine& line, const CalendarDate& day, int hour);

namespace {

bool InSummer(const ::TQControl& control, const CalendarDate& day) {
    // Month and day form one comparable number, 15 July giving 715. Both ends are included, and
    // the start must not come after the end, or no day matches.
    const int md = day.GetMonth() * 100 + day.GetDay();
    return md >= control.m_summerStart && md <= control.m_summerEnd;
}

// Whole days since the start of the run, 0 on the first day and also when either date is invalid.
int DaysFromStart(const ::TQControl& control, const CalendarDate& day) {
    const OleDateTime start = control.m_startDate.ToOleDateTime();
    const OleDateTime now = day.ToOleDateTime();
    if (!start.IsValid() || !now.IsValid()) return 0;
    return static_cast<int>(now.Value() - start.Value());
}

bool ReplaysUnitStates(const TQData& data) {
    const ::TQControl& c = data.TQControl;
    const HourlyRunState& st = data.m_hourlyState;
    // A single-period run replays in the repeat pass of m_psOption 4, or from the second iteration
    // of the hydro-thermal coordination. A multi-period run replays in dispatch mode or after its
    // first pass.
    if (!c.m_multiPeriod) {
        return (data.m_psOption == 4 && st.m_dayRepeatPass && !c.m_hydroThermalCoordination) ||
               (c.m_hydroThermalCoordination && st.m_htcIteration > 0);
    }
    return data.m_dispatchMode || st.m_multiPeriodPass > 0;
}

// What the dispatch reads of a thermal unit's hour.
void PublishOffer(const ThermalUnit& unit, ThermalDispatch& d) {
    // Copies the finished hour into the dispatch record, so it has to run after the capacity, cost
    // and offer steps of the unit.
    const ThermalHourState& h = unit.m_hour;
    d.m_blockCount = h.NumBlock;
    d.m_blockMW = h.EffBlock;
    d.m_blockPrice = h.OfferCost;
    d.m_availableCapacity = h.AvailableCap;
    d.m_minCapacity = h.EffMin;
    d.m_firstSegmentWidth = h.MinAvgCostCap;
    d.m_firstSegmentCost = h.MinAvgCost;
    d.m_secondSegmentWidth = h.UpperCap;
    d.m_secondSegmentCost = h.UpperAvgCost;
    d.m_startupCostAdder = h.OfferStartupPerMWh;
    // A MaintenanceState of 0 means not available; other values give 1.
    d.m_hourlyAvailability = unit.MaintenanceState == 0 ? 0 : 1;
    d.m_outageState = unit.OutageState;
    // Reserve capabilities of the hour (commitment reserve model).
    d.m_reserveType = unit.ReserveTypeProvided;
    d.m_rampSpinCapability = unit.SpinCap;
    d.m_offlineCapability = unit.QuickStartCap;
    d.m_spinCapability = unit.SpinCapBeforeQuickStart;
}

}  // namespace

int TQHourlyUpdater::Run(TQData& data, const CalendarDate& day, int hour) {
    EngineHourlyCallees callees;
    // The updater and its callees live for one call only; what must last between hours is kept in
    // the data object.
    TQHourlyUpdater updater;
    return updater.update(data, callees, day, hour);
}

int TQHourlyUpdater::RunHandOff(TQData& data) {
    EngineHourlyCallees callees;
    TQHourlyUpdater updater;
    return updater.handOff(data, callees);
}

void TQHourlyUpdater::updatePeakHourFlag(TQData& data, const CalendarDate& day, int hour) {
    // Cleared first, so the early return for a holiday leaves the whole day off-peak.
    data.m_isPeakHour = false;
    const ::TQControl& c = data.TQControl;
    for (const CalendarDate& holiday : c.Holidays) {
        if (holiday.GetYear() == day.GetYear() && holiday.GetMonth() == day.GetMonth() && holiday.GetDay() == day.GetDay()) {
            return;
        }
    }
    const int weekday = DayOfWeek(day.GetYear(), day.GetMonth(), day.GetDay());
    if (weekday < c.m_firstWeekendDay) {
        // The start hour is included and the end hour is not: limits of 7 and 23 make hours 7 to
        // 22 peak.
        data.m_isPeakHour = c.m_weekdayPeakStart <= hour && hour < c.m_weekdayPeakEnd;
    } else {
        data.m_isPeakHour = c.m_weekendPeakStart <= hour && hour < c.m_weekendPeakEnd;
    }
}

int TQHourlyUpdater::updateGeneration(TQData& data, HourlyCallees& callees) {
    const ::TQControl& c = data.TQControl;
    HourlyRunState& st = data.m_hourlyState;
    // The order is built only when neither m_commitAll nor m_lookAheadOn is set; a result above 0
    // ends the hour.
    if (!c.m_commitAll && !c.m_lookAheadOn && callees.ConstructCommitmentOrder(data) > 0) return 1;
    if (c.m_multiPeriod) return 0;
    // In this pass the statuses were already put back from the loop data in step 6 of update, so
    // they must not be initialised again.
    if (data.m_psOption == 4 && st.m_dayRepeatPass && !c.m_hydroThermalCoordination && !c.m_lookAheadLogic) return 0;
    if (callees.InitializeCommitStatus(data) != 0) return 1;
    if (c.m_marketType == 2) st.m_shortageCommitFlag = false;
    return 0;
}

// Returns 1 at the first checked step that fails, with the later steps not done and the earlier
// changes left in place.
int TQHourlyUpdater::update(TQData& data, HourlyCallees& callees, const CalendarDate& day, int& hour) {
    ::TQControl& c = data.TQControl;
    HourlyRunState& st = data.m_hourlyState;
    const int month = day.GetMonth();
    // 1-4. Clock, peak flag, ancillary-service tables, hour of the run.
    data.m_year = day.GetYear();
    const int weekday = DayOfWeek(day.GetYear(), month, day.GetDay());
    // Has to come before the ancillary-service tables and the fuels, which both take the flag.
    updatePeakHourFlag(data, day, hour);
    if (c.m_asEnabled && callees.UsePeakASData(data, data.m_isPeakHour) != 0) return 1;
    // Counts from 1 at the first hour of the run: hour 5 of the third day is 5 + 48 = 53.
    data.m_hourOfRun = hour + 24 * DaysFromStart(c, day);

    // 5. Fuels.
    for (Fuel& fuel : data.FuelV) fuel.UpdateHourly(data.m_isPeakHour, day, hour);

    // 6. Replay of the unit states a repeated pass recorded.
    const size_t thermalCount = data.TGenV.size();
    // Sized before the parallel part below, which indexes into it and must not see it reallocated.
    if (st.m_thermal.size() != thermalCount) st.m_thermal.resize(thermalCount);
    std::vector<ThermalDispatch>& dispatch = data.m_dispatchRecords.m_thermal;
    if (ReplaysUnitStates(data)) {
        // Hour 1 is at position 0; the clamp keeps the position within the 24 hours recorded.
        const size_t slot = static_cast<size_t>(std::clamp(hour, 1, 24) - 1);
        for (size_t i = 0; i < thermalCount; ++i) {
            ThermalUnit& unit = data.TGenV[i];
            if (data.m_psOption == 4 && !c.m_lookAheadLogic && i < data.m_loopState.m_thermal.size()) {
                const ThermalLoopState& loop = data.m_loopState.m_thermal[i];
                if (i < dispatch.size()) dispatch[i].m_commitStatus = loop.m_hourStatus[slot];
                // Position 1 of the recorded values is the outage state and position 2 the maximum
                // capacity, which fills both capacity fields.
                unit.OutageState = static_cast<int>(loop.m_hourValues[slot][1]);
                st.m_thermal[i].m_maxCapacity = loop.m_hourValues[slot][2];
                st.m_thermal[i].m_maxCapacityDeration = loop.m_hourValues[slot][2];
            }
            // With Monte Carlo outages under hydro-thermal coordination, and no limit on hourly
            // outages or N-1 outage set, the state is picked from the unit's own outage history by
            // hour of the run, after the loop data has been applied.
            if (c.m_monteCarlo && c.m_hydroThermalCoordination && c.m_maxHourlyGenOutages == 0 &&
                c.m_nMinus1GenOutage == 0 && !unit.OutageHistory.empty()) {
                SelectOutageState(unit, data.m_hourOfRun);
                ScaleBlocksToAvailableCapacity(unit, st.m_thermal[i].m_maxCapacity);
            }
        }
    }

    // 7. Thermal units, in parallel parts.
    ThermalHourFlags flags;
    flags.m_summer = InSummer(c, day);
    flags.m_spin = true;
    flags.m_thirtyMinuteSpin = c.m_spin30Min;
    flags.m_outageState = c.m_monteCarlo;
    // Each part handles its own range of units and writes to the entries at their index, so the
    // work here should stay free of writes to totals shared between units.
    ForUnitParts(data.Team(), static_cast<int>(thermalCount), std::max(1, data.PoolWorkerCount()), [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            ThermalUnit& unit = data.TGenV[static_cast<size_t>(i)];
            ThermalHourExtras& extras = st.m_thermal[static_cast<size_t>(i)];
            UpdateThermalHourly(data, unit, i, day, hour);
            const int maintenance = GetMaintenanceState(unit, day, hour);
            // Compared before the new state is stored, since afterwards the change could not be
            // seen. The flag is only ever raised here, not cleared.
            if (maintenance != unit.MaintenanceState) extras.m_offerChanged = true;
            unit.MaintenanceState = maintenance;
            // Prices are set ahead of the startup cost, capacity cost and offer steps, so those
            // run with the month's prices in place. A negative secondary fuel ID means there is
            // none.
            unit.FuelPrice[0] = unit.GetFuelPriceOfMonth(0, month, data.FuelV);
            if (unit.SecondaryFuelID >= 0) unit.FuelPrice[1] = unit.GetFuelPriceOfMonth(1, month, data.FuelV);
            UpdateStartupCost(unit, data, i);
            float maxCapacity = 0;
            UpdateHourlyCapacityAndCost(unit, data, flags, maxCapacity);
            // Both capacity fields start the hour with the same value.
            extras.m_maxCapacity = maxCapacity;
            extras.m_maxCapacityDeration = maxCapacity;
            UpdateHourlyOffer(unit, data, month, weekday, hour, i, data.m_periodStartDate, day);
            // The unit's emission curves on the blocks of the hour.
            if (static_cast<size_t>(i) < data.m_thermalEmission.size()) {
                // Needs the blocks of this hour, so it follows the capacity and offer steps.
                const ThermalHourState& h = unit.m_hour;
                MapEmissionCurvesToBlocks(data.m_thermalEmission[static_cast<size_t>(i)], h.EffMin, h.EffBlock.data(),
                                          h.NumBlock);
            }
            if (static_cast<size_t>(i) < dispatch.size()) PublishOffer(unit, dispatch[static_cast<size_t>(i)]);
        }
    });

    // 8. The other kinds, kind after kind in table order.
    for (size_t i = 0; i < data.HydroGenV.size(); ++i) UpdateHydroHourly(data, data.HydroGenV[i], static_cast<int>(i), day, hour);
    for (size_t i = 0; i < data.PSGenV.size(); ++i) UpdatePumpedStorageHourly(data, data.PSGenV[i], static_cast<int>(i), day, hour);
    for (HourlyResourceUnit& unit : data.HourlyResourceV) UpdateHourlyResourceHourly(data, unit, day, hour);
    for (EnergyStorageUnit& unit : data.EnergyStorageV) UpdateEnergyStorageHourly(data, unit, day, hour);
    for (DispatchLoadPHEVUnit& unit : data.PHEVLoadV) UpdateDispatchLoadHourly(data, unit, day, hour);
    for (size_t i = 0; i < data.CAESV.size(); ++i) UpdateCAESHourly(data, data.CAESV[i], static_cast<int>(i), day, hour);
    // Virtual bids take part in market type 1 only; the reserve step below uses the same flag to
    // pass over bids that were not updated.
    const bool virtualBids = c.m_marketType == 1;
    if (virtualBids) {
        for (VirtualBidUnit& unit : data.VirtualBidV) UpdateVirtualBidHourly(data, unit, day, hour);
    }

    // 9. Reserve distribution by load.
    if (c.m_generatorExempt || c.m_reserveDistribution) {
        // Position in the year from 0: hour 1 of 2 January is 0 + 24 * 1 = 24.
        const int hourIndex = hour - 1 + 24 * (DayOfYear(day.GetYear(), month, day.GetDay()) - 1);
        ForEachNetworkUnit(data, [&](Generator& unit, UnitKind kind) {
            if (kind == kUnitFixedExternal || (kind == kUnitVirtualBid && !virtualBids)) return;
            if (!unit.ReserveDistribution.empty()) unit.DistributeReserveByLoad(data.RegionV, data.LoadAreaV, hourIndex);
        });
    }

    // 10. Banked hydro energy at the start of the day.
    if (hour == 1) {
        st.m_hydro.resize(data.HydroGenV.size());
        // Bounded by both tables, so a hydro unit without loop data keeps the banked energy it
        // has.
        for (size_t i = 0; i < st.m_hydro.size() && i < data.m_loopState.m_hydro.size(); ++i) {
            st.m_hydro[i].m_bankedEnergy = data.m_loopState.m_hydro[i].m_bankedEnergyStart;
        }
    }

    // 11-18. Fixed output, areas and regions, obligations, branch windows,
    // interfaces, wheeling and nomograms, branch and check-line series,
    // scheduled transactions.
    updateFixedGeneration(data, day);
    UpdateAreaRegionsHourly(data, day, hour);
    updateAR_ReserveOblication(data, day, hour);
    applyBranchMaintenance(data, hour);  // an unknown window mode ends that step only
    UpdateTransmissionLimitsHourly(data, day, hour);
    for (int index : data.m_temporalBranchList) {
        // The list holds positions in the branch table; those outside it are passed over.
        if (index >= 0 && index < static_cast<int>(data.BranchV.size())) {
            UpdateBranchTemporalData(data, data.BranchV[static_cast<size_t>(index)], day, hour);
        }
    }
    for (Contingency& cont : data.ContingencyV) {
        for (ContingencyCheckLine& line : cont.m_checkLines) UpdateCheckLineHourly(data, line, day, hour);
    }
    if (c.m_multipleControlAreas != 0) updateTransactions(data, day, hour);

    // 19-21. Requirements, commitment and conditional constraints.
    if (c.m_asEnabled && callees.CalcASRequirement(data) != 0) return 1;
    // Commitment comes after the unit offers, the area and region update and the reserve
    // requirement, and before the conditional constraints.
    if (updateGeneration(data, callees) != 0) return 1;
    if (callees.ApplyConditionalConstraints(data) != 0) return 1;

    // 22-27. Branch availability and the network of the hour.
    if (setBranchAvailability(data) != 0) return 1;
    // Set against the availability that the hand-off stored at the end of the previous hour.
    bool changed = branchAvailabilityChanged(data);
    // A flag still set from earlier hours forces a refresh at hour 1 even if no branch changed. It
    // is tested before the next line can raise it for this hour.
    if (hour == 1 && st.m_topologyChangedToday) changed = true;
    if (changed) st.m_topologyChangedToday = true;
    // The shift factors come first; the bus-load distribution, island exports and delivery factors
    // follow on the refreshed network, and the threshold runs last.
    if (updateNodalGSF(data, changed) != 0) return 1;
    if (c.m_busLoadDistribution && data.SelectBusLoadDistributionGSF(day, changed) != 0) return 1;
    if (updateIslandNetExp(data, callees, changed) != 0) return 1;
    if (removeNILAUnderIslands(data) != 0) return 1;
    if (calcDeliveryFactor(data, callees) != 0) return 1;
    // The threshold runs over the table rows written since it last ran and
    // builds the units' own rows again from the columns it left.
    if (data.ApplyGSFThreshold() != 0) return 1;
    return 0;
}
