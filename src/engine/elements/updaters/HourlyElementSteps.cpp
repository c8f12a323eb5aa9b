/*
 * Brings network-side elements to the current hour, day or month by looping over the data object's
 * vectors and letting each element update itself. Areas, regions and combined groups share one
 * context with pointers into the reserve tables, and each gets its own row number. The
 * transmission step depends on its order: limits are refreshed, converted to per unit, scaled and
 * only then copied as the hour's reference values.
 */
#include "engine/elements/updaters/HourlyElementSteps.h"

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"

namespace {

AreaHourContext HourContext(TQData& data, const CalendarDate& day, int hour) {
    AreaHourContext context;
    context.isPeakHour = data.m_isPeakHour;
    // The clock's hour runs 1..24 and the time of day 0..23, so hour 24 becomes 23:00 of the same
    // day.
    context.when.SetDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour - 1);
    context.tables = {&data.m_asZones, &data.m_asZonesPeak, &data.m_asZonesOffPeak};
    context.asTypes = data.TQControl.m_asTypes;
    context.asTypeCount = data.TQControl.m_asTypeCount;
    return context;
}

}  // namespace

void UpdateAreaRegionsHourly(TQData& data, const CalendarDate& day, int hour) {
    const AreaHourContext context = HourContext(data, day, hour);
    const int areas = static_cast<int>(data.LoadAreaV.size());
    const int regions = static_cast<int>(data.RegionV.size());
    for (int a = 0; a < areas; ++a) data.LoadAreaV[static_cast<std::size_t>(a)].UpdateHourly(context, a);
    // Regions follow the areas in the row numbering: with 3 areas and 2 regions, the regions take
    // rows 3 and 4, the system row is 5 and combined groups start at 6.
    for (int r = 0; r < regions; ++r) data.RegionV[static_cast<std::size_t>(r)].UpdateHourly(context, areas + r);
    // Row areas + regions is the system row.
    for (std::size_t c = 0; c < data.CombinedAreaRegionV.size(); ++c)
        data.CombinedAreaRegionV[c].UpdateHourly(context, areas + regions + 1 + static_cast<int>(c));
}

void UpdateFuelPricesHourly(TQData& data, const CalendarDate& day, int hour) {
    for (Fuel& fuel : data.FuelV)
        if (fuel.HasDailyPrice || fuel.HasTemporalData) fuel.UpdateHourly(data.m_isPeakHour, day, hour);
}

void ApplyAreaLoadModifiers(TQData& data, const CalendarDate& day) {
    if (data.TQControl.m_marketType != 2) return;
    for (LoadArea& area : data.LoadAreaV) area.ApplyLoadModifiers(data.m_isPeakHour, day);
}

void UpdateRegionsMonthly(TQData& data, int month, int year) {
    for (Region& region : data.RegionV) region.UpdateMonthly(data.m_isPeakHour, month, year);
}

void UpdateTransmissionLimitsHourly(TQData& data, const CalendarDate& day, int hour) {
    const TQControl& control = data.TQControl;
    // The hour's limits before conditional constraints, which scale these.
    std::vector<InterfaceBaseLimits>& baseLimits = data.m_dispatchRecords.m_interfaces;
    // Keeps one record per interface, so that index i means the same interface in both vectors.
    baseLimits.resize(data.InterfaceV.size());
    for (std::size_t i = 0; i < data.InterfaceV.size(); ++i) {
        Interface& itf = data.InterfaceV[i];
        itf.SetHourlyLimits(day, hour);
        itf.UpdateHourly(data.m_isPeakHour, day, hour);
        // The division works in place, so it must follow both refresh calls and run once per pass:
        // 500 MW on a base of 100 becomes 5.
        itf.m_maxLimit /= control.m_baseMVA;
        itf.m_minLimit /= control.m_baseMVA;
        // A state outside the level table leaves the limits unscaled. With a level of 0.8, a limit
        // of 5 becomes 4.
        if (control.m_interfaceLimitTransitionRate && !itf.StateSchedule.empty() && itf.m_currentState >= 0 &&
            itf.m_currentState < static_cast<int>(itf.m_stateLevels.size())) {
            const float factor = itf.m_stateLevels[static_cast<std::size_t>(itf.m_currentState)];
            itf.m_maxLimit *= factor;
            itf.m_minLimit *= factor;
        }
        // Copied after the scaling, so the hour's limits and the base records both include the
        // state factor.
        itf.m_hourMaxLimit = itf.m_maxLimit;
        itf.m_hourMinLimit = itf.m_minLimit;
        baseLimits[i].m_baseMaxLimit = itf.m_maxLimit;
        baseLimits[i].m_baseMinLimit = itf.m_minLimit;
        baseLimits[i].m_contingencyLimit = itf.m_maxLimit;
    }
    for (WheelingCharge& charge : data.WheelingChargeV)
        charge.UpdateHourly(data.m_isPeakHour, day, hour, data.InterfaceV, control.m_baseMVA);
    for (Nomogram& nomogram : data.NomogramV) {
        // The series of the hour come first, because the next call resets the limits in force from
        // the bases.
        nomogram.UpdateHourly(data.m_isPeakHour, day, hour);
        nomogram.ApplyBaseLimits();
    }
}
