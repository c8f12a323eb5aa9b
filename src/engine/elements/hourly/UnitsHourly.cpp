/*
 * Applies the date-keyed series of the non-thermal units to their fields for one hour, and keeps
 * the bid curve of virtual bids in step with them. The update functions turn the day and hour into
 * one moment, look up each series at it, and overwrite a field only when a value is found. The
 * reserve distribution series come last in each series pass. Compressed-air units also keep state
 * in TQData, seeded from the pump price, and virtual bids go on to rebuild their blocks when the
 * curve has changed.
 */
#include "engine/elements/hourly/UnitsHourly.h"

#include <cmath>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/elements/hourly/HourlySeries.h"

namespace {

// Positions in a unit's m_series array, counted from 0.
constexpr int kCapacityDeration = 0;
constexpr int kRedispatchPrice = 17;
constexpr int kReserveContribution = 36;

void SizeCAESState(TQData& data) {
    auto& states = data.m_hourlyState.m_caes;
    // Sized on demand, so the state can be indexed by the unit's position in CAESV. Resizing keeps
    // the entries already there.
    if (states.size() != data.CAESV.size()) states.resize(data.CAESV.size());
}

}  // namespace

void UpdateHydroHourly(TQData& data, HydroUnit& unit, int position, const CalendarDate& day, int hour) {
    if (!unit.HasTemporalData) return;
    const OleDateTime when = HourMoment(day, hour);
    float value = 0;
    if (SeriesValueAt(unit.m_series[kCapacityDeration], data.m_isPeakHour, when, value)) unit.CapacityDeration = value;
    // Offer positions run through the thermal units first, then hydro, then pumped storage. With
    // 40 thermal units, hydro unit 3 is at position 43.
    ApplyOfferSeries(data, unit, data.m_thermalCount + position, when);
    if (SeriesValueAt(unit.m_series[kReserveContribution], data.m_isPeakHour, when, value)) {
        unit.ReserveContribution = value;
        unit.ChangedThisHour = true;
    }
    ApplyReserveDistributionSeries(data, unit, when);
}

void UpdatePumpedStorageHourly(TQData& data, PumpedStorageUnit& unit, int position, const CalendarDate& day, int hour) {
    if (!unit.HasTemporalData) return;
    const OleDateTime when = HourMoment(day, hour);
    // Both counts are added: with 40 thermal and 10 hydro units, pumped storage unit 3 is at
    // position 53.
    ApplyOfferSeries(data, unit, data.m_thermalCount + data.m_hydroCount + position, when);
    ApplyReserveDistributionSeries(data, unit, when);
}

void UpdateHourlyResourceHourly(TQData& data, HourlyResourceUnit& unit, const CalendarDate& day, int hour) {
    if (!unit.HasTemporalData) return;
    const OleDateTime when = HourMoment(day, hour);
    float value = 0;
    if (SeriesValueAt(unit.m_series[kCapacityDeration], data.m_isPeakHour, when, value)) unit.CapacityDeration = value;
    ApplyReserveDistributionSeries(data, unit, when);
}

void UpdateEnergyStorageHourly(TQData& data, EnergyStorageUnit& unit, const CalendarDate& day, int hour) {
    if (!unit.HasTemporalData) return;
    const OleDateTime when = HourMoment(day, hour);
    float value = 0;
    if (SeriesValueAt(unit.m_series[kRedispatchPrice], data.m_isPeakHour, when, value)) unit.RedispatchPrice = value;
    ApplyReserveDistributionSeries(data, unit, when);
}

void UpdateDispatchLoadHourly(TQData& data, DispatchLoadPHEVUnit& unit, const CalendarDate& day, int hour) {
    if (!unit.HasTemporalData) return;
    const OleDateTime when = HourMoment(day, hour);
    float value = 0;
    if (SeriesValueAt(unit.m_dailyEnergyReqmeSeries, data.m_isPeakHour, when, value)) unit.DailyEnergyReqmt = value;
    ApplyReserveDistributionSeries(data, unit, when);
}

void InitializeStoredEnergy(TQData& data, const CAESUnit& unit, int position) {
    SizeCAESState(data);
    // `position` must be a valid index into CAESV, because it is used unchecked. A price of 20, a
    // ratio of 1.25 and an initial storage of 100 give 20 / 1.25 x 100 = 1600.
    CAESHourState& state = data.m_hourlyState.m_caes[static_cast<size_t>(position)];
    // The unit holds 1 / PumpRequired: the price is divided by it, in single
    // precision, then taken times the initial storage.
    state.m_storedEnergyValue = unit.MaxPumpPrice / unit.m_pumpRatio * unit.InitialStorage;
    state.m_storedEnergyPrice = unit.MaxPumpPrice;
}

void UpdateCAESHourly(TQData& data, CAESUnit& unit, int position, const CalendarDate& day, int hour) {
    if (!unit.HasTemporalData) return;
    const OleDateTime when = HourMoment(day, hour);
    float value = 0;
    if (SeriesValueAt(unit.m_maxPumpPriceSeries, data.m_isPeakHour, when, value)) {
        unit.MaxPumpPrice = value;
        // The initial storage is valued again only in the first hour of the study. Later price
        // changes leave the stored value and price as they are.
        if (data.IsFirstHourOfStudy()) InitializeStoredEnergy(data, unit, position);
    }
    ApplyReserveDistributionSeries(data, unit, when);
}

void UpdateVirtualBidHourly(TQData& data, VirtualBidUnit& unit, const CalendarDate& day, int hour) {
    if (unit.HasTemporalData) {
        const OleDateTime when = HourMoment(day, hour);
        float value = 0;
        for (size_t k = 0; k < 10; ++k) {
            for (size_t kind = 0; kind < 2; ++kind) {
                // Capacity and price of block k sit side by side, at 2k and 2k + 1, so block 3
                // reads positions 6 and 7.
                if (!SeriesValueAt(unit.m_bidBlockSeries[2 * k + kind], data.m_isPeakHour, when, value)) continue;
                std::vector<float>& list = kind == 0 ? unit.m_bidCapacity : unit.m_bidPrice;
                if (list.size() > k) {
                    list[k] = value;
                } else {
                    list.push_back(value);
                }
                unit.m_curveChanged = true;
            }
        }
        ApplyReserveDistributionSeries(data, unit, when);
    }
    // Stands outside the series branch, so a curve marked as changed is also rebuilt for a unit
    // without temporal data.
    if (!unit.m_curveChanged) return;
    const size_t n = unit.m_bidCapacity.size();
    // Capacities and prices must pair up and fit the curve's 10 blocks. Leaving here keeps
    // m_curveChanged set and the previous curve in place.
    if (n < 1 || n > 10 || unit.m_bidPrice.size() != n) return;  // tried again next hour
    VirtualBidCurve& curve = unit.m_bidCurve;
    curve.BlockCount = static_cast<int>(n);
    for (size_t i = 0; i < n; ++i) {
        curve.BlockCap[i] = unit.m_bidCapacity[i];
        curve.BlockPrice[i] = unit.m_bidPrice[i];
    }
    RebuildBidBlocks(unit);
    unit.ChangedThisHour = true;
}

// Derives the offer prices and totals from the block capacities and prices already in the curve. A
// block count outside 1 to 10 returns 1 and changes nothing, the changed flag included.
int RebuildBidBlocks(VirtualBidUnit& unit) {
    VirtualBidCurve& curve = unit.m_bidCurve;
    if (curve.BlockCount < 1 || curve.BlockCount > 10) return 1;
    double total = 0, weighted = 0;
    for (size_t i = 0; i < static_cast<size_t>(curve.BlockCount); ++i) {
        curve.BlockOfferPrice[i] = unit.MonthlyVOM + curve.BlockPrice[i];
        total += curve.BlockCap[i];
        // Weights each offer price by its capacity. Blocks of 10 at 20 and 30 at 40, with a
        // variable cost of 1, give (210 + 1230) / 40 = 36.
        weighted += static_cast<double>(curve.BlockCap[i]) * (unit.MonthlyVOM + curve.BlockPrice[i]);
    }
    curve.TotalBlockCap = static_cast<float>(total);
    curve.FirstBlockCap = curve.BlockCap[0];
    // Without capacity there is no average, and a very large price takes its place instead of a
    // division by zero.
    curve.AverageOfferPrice = total > 1e-6 ? static_cast<float>(weighted / total) : 1000000.0f;
    unit.m_curveChanged = false;
    return 0;
}
