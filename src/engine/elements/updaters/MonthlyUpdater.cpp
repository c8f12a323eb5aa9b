/*
 * Moves a data object into a given month. Loads are cut out of the year series first, then each
 * kind of unit gets its month-dependent costs, prices and capacities, then its range of service
 * hours, and finally the interfaces get per-unit limits. All results are written into the elements
 * themselves, replacing those of the previous month. The look-ahead year runs the same update for
 * each month it covers.
 */
#include "engine/elements/updaters/MonthlyUpdater.h"

#include <algorithm>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"

int MonthlyUpdater::PrepareMonthLoads(int month, int year, TQData& data) {
    const int days = DaysInMonth(year, month);
    // Works back from the month's last day: February 2023 ends on day 59, so end is 1416 and start
    // is 1416 - 672 = 744. The copy below does not check lengths, so each area's year series must
    // reach end.
    const int end = DayOfYear(year, month, days) * 24;
    const int start = end - 24 * days;
    const int hours = 24 * days;
    for (LoadArea& area : data.LoadAreaV) {
        // 744 is 31 x 24, the longest month. In a shorter month the slots past its last hour are
        // not rewritten, so readers must stay within the month.
        if (area.m_monthLoad.size() < static_cast<std::size_t>(hours)) area.m_monthLoad.resize(744, 0.0f);
        std::copy(area.m_hourlyLoad.begin() + start, area.m_hourlyLoad.begin() + end, area.m_monthLoad.begin());
    }
    for (Region& region : data.RegionV) {
        if (region.m_monthLoad.size() < 744) region.m_monthLoad.resize(744, 0.0);
        if (region.m_monthNetLoad.size() < 744) region.m_monthNetLoad.resize(744, 0.0);
        // Cleared before the external check, so an external region shows zero load for the month
        // instead of old values.
        std::fill(region.m_monthLoad.begin(), region.m_monthLoad.begin() + hours, 0.0);
        if (region.m_externalSys) continue;
        const int members = std::min<int>(region.m_areaCount, static_cast<int>(region.m_areaPositions.size()));
        for (int k = 0; k < members; ++k) {
            const std::vector<float>& load = data.LoadAreaV[static_cast<std::size_t>(region.m_areaPositions[k])].m_hourlyLoad;
            for (int h = 0; h < hours; ++h) region.m_monthLoad[h] += load[static_cast<std::size_t>(start + h)];
        }
        // Net load starts out equal to load, as a separate copy that can be reduced without
        // changing the load.
        std::copy(region.m_monthLoad.begin(), region.m_monthLoad.begin() + hours, region.m_monthNetLoad.begin());
    }
    return 0;
}

std::pair<int, int> ComputeMonthServiceHours(const CalendarDate& firstDay, const CalendarDate& lastDay,
                                             const OleDateTime& commissionAt, const OleDateTime& retirementAt) {
    // Days are compared at 00:00: a time of day in either date does not count.
    auto dayOf = [](const OleDateTime& date) {
        // An invalid date is passed through unchanged, so that the IsValid tests below skip it.
        if (!date.IsValid()) return date;
        CalendarDate day;
        day.SetFromOleDateTime(date);
        return day.ToOleDateTime();
    };
    const OleDateTime commission = dayOf(commissionAt);
    const OleDateTime retirement = dayOf(retirementAt);
    const OleDateTime first = firstDay.ToOleDateTime();
    const OleDateTime last = lastDay.ToOleDateTime();
    // The comparisons are strict: a unit retiring on the first day still serves hours 0 to 24, and
    // one commissioned on the last day serves that day.
    const bool retiredBefore = retirement.IsValid() && retirement < first;
    const bool commissionedAfter = commission.IsValid() && commission > last;
    if (retiredBefore || commissionedAfter) return {0, 0};
    CalendarDate startDay = firstDay;
    CalendarDate endDay = lastDay;
    if (commission.IsValid() && commission > first) startDay.SetFromOleDateTime(commission);
    if (retirement.IsValid() && retirement < last) endDay.SetFromOleDateTime(retirement);
    // The retirement day counts in full. Commissioned on the 10th and retired on the 20th gives
    // (216, 480), which is 9 x 24 and 20 x 24.
    return {(startDay.GetDay() - 1) * 24, endDay.GetDay() * 24};
}

namespace {

template <class Unit>
void SetMonthVOM(std::vector<Unit>& units, int month) {
    for (Unit& unit : units) unit.MonthlyVOM = unit.GetMonthlyVOM(month);
}

template <class Unit>
void SetServiceHours(std::vector<Unit>& units, const CalendarDate& first, const CalendarDate& last) {
    for (Unit& unit : units) {
        const auto hours = ComputeMonthServiceHours(first, last, unit.CommissionDate, unit.RetirementDate);
        unit.MonthServiceStartHour = hours.first;
        unit.MonthServiceEndHour = hours.second;
    }
}

// The table holds addresses of the data object's own containers, so it must not outlive that
// object.
FuelGroupTable FuelGroups(const TQData& data) {
    return FuelGroupTable{&data.FuelGroupV, data.m_minFuelGroupID, &data.m_fuelGroupIndex};
}

}  // namespace

int MonthlyUpdater::update(int month, int year, TQData& data) {
    PrepareMonthLoads(month, year, data);
    const TQControl& control = data.TQControl;
    const FuelGroupTable groups = FuelGroups(data);

    for (ThermalUnit& unit : data.TGenV) {
        unit.MonthlyVOM = unit.GetMonthlyVOM(month);
        for (int slot = 0; slot < 3; ++slot) {
            double price = unit.GetFuelPriceOfMonth(slot, month, data.FuelV);
            // In Monte Carlo runs the group's factor scales the month's price: 4.00 with a factor
            // of 1.25 is stored as 5.00.
            if (control.m_monteCarlo) price *= groups.Factor(unit.GetFuelGroupOfSlot(slot, data.FuelV));
            unit.FuelPrice[static_cast<std::size_t>(slot)] = static_cast<float>(price);
        }
        // Checked after the loop above, when all three fuel slots hold this month's prices. If
        // either switch is off, the unit keeps its current fuel.
        if (unit.FuelSwitchEnabled && control.m_fuelSwitching) unit.OnSecondaryFuel = unit.CheckFuelSwitch(data.FuelSwitchV);
        unit.ResetConstraintCounters('M');
    }

    for (HydroUnit& unit : data.HydroGenV) {
        unit.MonthlyVOM = unit.GetMonthlyVOM(month);
        if (unit.ScheduleMode != 1) {
            // Mode 1 units instead keep a positive capacity and derive a missing one from the
            // curve: a largest value of 80 with multiplier 1.5 gives 120. Once derived, it is not
            // computed again in later months.
            unit.Capacity = unit.GetMonthlyMaxCap(month);
        } else if (unit.Capacity <= 0.0f) {
            const int curve = LookupKeyIndex(unit.CurveID, data.m_minCurveID, data.m_maxCurveID, data.m_hydroCurveIndex);
            if (curve >= 0 && curve < static_cast<int>(data.HydroCurveV.size()))
                unit.Capacity = data.HydroCurveV[static_cast<std::size_t>(curve)].LargestValue * unit.Multiplier;
        }
    }
    SetMonthVOM(data.PSGenV, month);
    for (HourlyResourceUnit& unit : data.HourlyResourceV) {
        unit.MonthlyVOM = unit.GetMonthlyVOM(month);
        const int shape = unit.DispatchShapeIndex;
        // A capacity under 0.01 counts as not given and is replaced by the shape's peak times the
        // multiplier; without a valid shape it stays as it is.
        if (unit.Capacity < 0.01f && shape >= 0 && shape < static_cast<int>(data.ShapeV.size()))
            unit.Capacity = data.ShapeV[static_cast<std::size_t>(shape)].m_peak * unit.DispatchMultiplier;
    }
    SetMonthVOM(data.EnergyStorageV, month);
    SetMonthVOM(data.PHEVLoadV, month);
    for (CAESUnit& unit : data.CAESV) {
        unit.MonthlyVOM = unit.GetMonthlyVOM(month);
        // The fuel price follows the clock's year and month.
        SelectFuelRecord(data.FuelV, unit.m_fuelFirstRecord, unit.m_fuelLastRecord, unit.m_fuelCursor, data.m_year);
        // When no fuel record is selected, the unit keeps its previous price.
        if (unit.m_fuelCursor >= 0 && unit.m_fuelCursor < static_cast<int>(data.FuelV.size()))
            unit.FuelPrice = data.FuelV[static_cast<std::size_t>(unit.m_fuelCursor)].MonthPrice(data.m_month);
    }
    // Outside market type 1 the virtual bids keep their VOM and service hours untouched.
    const bool virtualBids = control.m_marketType == 1;
    if (virtualBids) SetMonthVOM(data.VirtualBidV, month);

    const CalendarDate first(year, month, 1);
    const CalendarDate last(year, month, DaysInMonth(year, month));
    SetServiceHours(data.HydroGenV, first, last);
    SetServiceHours(data.HourlyResourceV, first, last);
    SetServiceHours(data.PSGenV, first, last);
    SetServiceHours(data.EnergyStorageV, first, last);
    SetServiceHours(data.PHEVLoadV, first, last);
    SetServiceHours(data.CAESV, first, last);
    if (virtualBids) SetServiceHours(data.VirtualBidV, first, last);

    for (Interface& itf : data.InterfaceV) {
        int m = month;
        itf.UpdateMonthlyLimits(m);
        // Divided in place, so both limits must have been refreshed by the call above: 300 MW on a
        // base of 100 becomes 3.
        itf.m_maxLimit /= control.m_baseMVA;
        itf.m_minLimit /= control.m_baseMVA;
    }
    return 0;
}
