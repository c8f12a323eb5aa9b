// Reserve obligations and scheduled transactions of the hour.
#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"

namespace {

// R = load x reserve factor + MW reserve + reserve profile (+ the reserve
// shape of the hour when it is added).
float ReserveOf(const ReserveSettings& element, float reserveProfileMW, float load, int hourOfYear) {
    // Load 1000, factor 0.05, 20 MW and a profile of 10 give 80. A shape value of 30 with
    // multiplier 0.5 adds 15, making 95; hours outside the shape add nothing.
    float reserve = load * element.m_reserveFactor + element.m_mwReserve + reserveProfileMW;
    if (element.m_shapeAdderFlag && hourOfYear >= 0 && hourOfYear < static_cast<int>(element.m_reserveShape.size()))
        reserve += element.m_reserveShape[static_cast<std::size_t>(hourOfYear)] * element.m_shapeAdderMultiplier;
    return reserve;
}

void SetObligations(ReserveSettings& element, float reserveProfileMW, float load, int hourOfYear, bool external) {
    // External regions, and areas within them, carry no obligation at all, whatever their reserve
    // settings say.
    if (external) {
        element.m_capacityObligation = 0.0f;
        element.m_spinObligation = 0.0f;
        element.m_nonSpinObligation = 0.0f;
        return;
    }
    if (!element.m_enforceReserve) {
        element.m_capacityObligation = 0.0f;
        return;
    }
    const float reserve = ReserveOf(element, reserveProfileMW, load, hourOfYear);
    // The portion splits the reserve without loss: 80 with a portion of 0.25 gives 20 spinning and
    // 60 non-spinning. Capacity has to cover load as well, so at load 1000 it is 1080.
    element.m_spinObligation = reserve * element.m_spinPortion;
    element.m_nonSpinObligation = (1.0f - element.m_spinPortion) * reserve;
    element.m_capacityObligation = reserve + load;
    // A negative load can pull the sum below zero; only the capacity obligation is floored.
    if (element.m_capacityObligation < 0.0f) element.m_capacityObligation = 0.0f;
}

float At(const std::vector<float>& values, int index) {
    return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(index)] : 0.0f;
}

double At(const std::vector<double>& values, int index) {
    return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(index)] : 0.0;
}

}  // namespace

int TQHourlyUpdater::updateAR_ReserveOblication(TQData& data, const CalendarDate& day, int hour) {
    // Region loads are held per month and area loads per year, hence two indexes. For hour 3 of 2
    // February, hm is 26 and hy is 770. The region arrays must already hold the month of this day,
    // as PrepareMonthLoads leaves them.
    const int hm = hour - 1 + 24 * (day.GetDay() - 1);
    const int hy = hour - 1 + 24 * (DayOfYear(day.GetYear(), day.GetMonth(), day.GetDay()) - 1);
    data.m_systemLoad = 0.0;
    for (Region& region : data.RegionV) {
        const float load = static_cast<float>(At(region.m_monthLoad, hm));
        // Summed over regions only; adding the areas too would count their load twice. External
        // regions add zero, since their month loads are cleared.
        data.m_systemLoad += load;
        region.m_hourLoad = load;
        SetObligations(region, region.m_reserveProfileMW, load, hy, region.m_externalSys);
    }
    for (LoadArea& area : data.LoadAreaV) {
        const float load = At(area.m_hourlyLoad, hy);
        area.m_hourLoad = load;
        const int r = area.m_regionPosition;
        // An area without a valid region position is treated as internal.
        const bool external = r >= 0 && r < static_cast<int>(data.RegionV.size()) && data.RegionV[static_cast<std::size_t>(r)].m_externalSys;
        SetObligations(area, area.m_reserveProfileMW, load, hy, external);
    }
    for (CombinedAreaRegion& group : data.CombinedAreaRegionV) {
        group.m_capacityObligation = 0.0f;
        group.m_spinObligation = 0.0f;
        group.m_nonSpinObligation = 0.0f;
        double load = 0.0;
        // Directly listed areas are read by hour of the year, member regions by hour of the month.
        // The two sums are simply added, with no check for an area reached both ways.
        for (int k = 0; k < group.m_areaCount && k < static_cast<int>(group.m_areaPositions.size()); ++k)
            load += At(data.LoadAreaV[static_cast<std::size_t>(group.m_areaPositions[k])].m_hourlyLoad, hy);
        for (int k = 0; k < group.m_memberRegionCount && k < static_cast<int>(group.m_memberRegionPositions.size()); ++k)
            load += static_cast<float>(At(data.RegionV[static_cast<std::size_t>(group.m_memberRegionPositions[k])].m_monthLoad, hm));
        group.m_hourLoad = load;
        const float g = static_cast<float>(load);
        const float reserve = ReserveOf(group, group.m_reserveProfileMW, g, hy);
        group.m_spinObligation += reserve * group.m_spinPortion;
        group.m_nonSpinObligation += (1.0f - group.m_spinPortion) * reserve;
        group.m_capacityObligation += reserve + g;
    }
    // The floor is applied once the groups are complete and affects capacity only, as for regions
    // and areas.
    for (CombinedAreaRegion& group : data.CombinedAreaRegionV)
        if (group.m_capacityObligation < 0.0f) group.m_capacityObligation = 0.0f;
    return 0;
}

int TQHourlyUpdater::updateTransactions(TQData& data, const CalendarDate& day, int hour) {
    // Without multiple control areas nothing is touched, neither the regions' scheduled exports
    // nor the active flags.
    if (data.TQControl.m_multipleControlAreas == 0) return 0;
    // The loop below accumulates into these totals, so they must restart from zero each hour.
    for (Region& region : data.RegionV) {
        region.m_scheduledExportMin = 0.0f;
        region.m_scheduledExportMax = 0.0f;
    }
    for (MultiMarketTransaction& t : data.MultiMarketTransactionV) t.m_active = false;
    const float baseMVA = data.TQControl.m_baseMVA;
    const int regions = static_cast<int>(data.RegionV.size());
    for (MultiMarketTransaction& t : data.MultiMarketTransactionV) {
        CalendarDate begin, end;
        begin.SetFromOleDateTime(t.m_beginDate);
        end.SetFromOleDateTime(t.m_endDate);
        // Transaction hours count from 0 and include both ends: begin hour 8 is active from clock
        // hour 9, and end hour 17 through clock hour 18. They matter only on the first and last
        // day; on the days between, all hours are active.
        const bool started = day > begin || (day == begin && hour - 1 >= t.m_beginHour);
        const bool notEnded = day < end || (day == end && t.m_endHour >= hour - 1);
        if (!started || !notEnded) continue;
        if (t.m_fromRegion >= 0 && t.m_fromRegion < regions) {
            Region& from = data.RegionV[static_cast<std::size_t>(t.m_fromRegion)];
            from.m_scheduledExportMin += t.m_amountMin / baseMVA;
            from.m_scheduledExportMax += t.m_amountMax / baseMVA;
        }
        if (t.m_toRegion >= 0 && t.m_toRegion < regions) {
            Region& to = data.RegionV[static_cast<std::size_t>(t.m_toRegion)];
            // An import is a negative export, so the bounds swap. For 100 to 150 MW on a base of
            // 100, the sender gets +1.0 to +1.5 and the receiver -1.5 to -1.0, which keeps the
            // minimum below the maximum.
            to.m_scheduledExportMin -= t.m_amountMax / baseMVA;
            to.m_scheduledExportMax -= t.m_amountMin / baseMVA;
        }
        // Depends on the time window alone, so it is set even if neither end is a region in the
        // list.
        t.m_active = true;
    }
    return 0;
}
