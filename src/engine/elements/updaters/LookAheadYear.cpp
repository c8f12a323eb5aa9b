/*
 * Builds an hourly picture of a year ahead of its simulation. System load is summed from the areas
 * of internal regions, then each month in the study range is prepared, allocated and scheduled
 * into year arrays of hydro, storage and resource output. Subtracting these from the load gives
 * the net load, whose daily shape decides the class of each hour. The monthly steps must run in
 * that order, and a failing month ends the work before net load and classes are computed.
 */
#include "engine/elements/updaters/LookAheadYear.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/SortHelpers.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/LoadFileReader.h"
#include "engine/elements/updaters/HourlyElementSteps.h"
#include "engine/elements/updaters/MonthlyUpdater.h"
#include "engine/elements/updaters/YearlyUpdater.h"

namespace {

// The nonzero result makes PrepareLookAheadYear stop at its first month instead of going on
// without an allocation.
int AllocationPlaceholder(int, int, TQData&) {
    LogError("HydroPSDispatchMonth is not available in this build.");
    return 1;
}

// One pointer for the whole program, so a registered allocation serves every data object.
MonthlyHydroAllocation g_allocation = AllocationPlaceholder;

// Half away from zero at `digits` decimals.
double Rounded(double value, int digits) {
    // At 3 decimals, 12.3456 becomes 12345.6, then floor(12346.1) = 12346 and 12.346; -12.3456
    // mirrors this through ceil to -12.346.
    const double scale = std::pow(10.0, digits);
    const double x = value * scale;
    return (x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5)) / scale;
}

// The hour with the largest value rounded to 3 decimals, the latest among
// equals (the last of a stable ascending order).
int LastOfOrder(const std::array<double, 24>& values) {
    std::vector<std::pair<int, double>> order(24);
    // Rounding turns tiny differences into ties: 900.0004 at index 17 and 900.0001 at index 18
    // both become 900, so 18 wins although 17 is slightly larger.
    for (int h = 0; h < 24; ++h) order[static_cast<std::size_t>(h)] = {h, Rounded(values[static_cast<std::size_t>(h)], 3)};
    std::stable_sort(order.begin(), order.end(), IndexValueLess);
    return order.back().first;
}

}  // namespace

void SetMonthlyHydroAllocation(MonthlyHydroAllocation allocation) {
    // Replacing null with the placeholder keeps the pointer callable, so HydroPSDispatchMonth
    // needs no check.
    g_allocation = allocation != nullptr ? allocation : AllocationPlaceholder;
}

int HydroPSDispatchMonth(int month, int year, TQData& data) { return g_allocation(month, year, data); }

std::array<int, 24> ClassifyDayHours(const std::array<double, 24>& netLoads) {
    std::array<double, 24> v = netLoads;
    std::array<int, 24> marks{};
    double lo = 1e10, hi = 0.0;
    for (double x : v) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    // With loads from 500 to 1000 the threshold is 600. The comparison below is strict, so a flat
    // day with positive loads has no valley hours.
    const double threshold = lo + 0.2 * (hi - lo);
    const int p = LastOfOrder(v);
    marks[static_cast<std::size_t>(p)] = 3;
    for (int h = 0; h < 24; ++h)
        if (v[static_cast<std::size_t>(h)] < threshold) marks[static_cast<std::size_t>(h)] = 1;

    // Flatten the slopes of that peak so that the second ordering finds the next one.
    int i = p;
    double left = v[static_cast<std::size_t>(p)];
    // Neighbours are marked after the valley pass, so an hour below the threshold still ends as
    // peak when it adjoins the highest hour.
    if (p > 0) {
        marks[static_cast<std::size_t>(p - 1)] = 3;
        i = p - 1;
        // The left walk goes down to hour 1 (index 1), the right one up to index 23.
        while (i > 1 && v[static_cast<std::size_t>(i - 1)] < v[static_cast<std::size_t>(i)]) --i;
        left = v[static_cast<std::size_t>(i)];
    }
    int j = p;
    double right = v[static_cast<std::size_t>(p)];
    if (p < 23) {
        marks[static_cast<std::size_t>(p + 1)] = 3;
        j = p + 1;
        while (j < 23 && v[static_cast<std::size_t>(j + 1)] < v[static_cast<std::size_t>(j)]) ++j;
        right = v[static_cast<std::size_t>(j)];
    }
    // Levelling to the lower foot removes the first peak from the copy. With loads 650, 600, 700,
    // 900, 1000, 800, 750, 780 at indexes 14 to 21, the walks stop at 15 and 20, and indexes 16 to
    // 20 become 600.
    const double level = left < right ? left : right;
    for (int h = i + 1; h <= j; ++h) v[static_cast<std::size_t>(h)] = level;

    // Searches the flattened copy, while the marks of the first peak stay in place. The two groups
    // may overlap, so a day has at most six peak hours.
    const int q = LastOfOrder(v);
    marks[static_cast<std::size_t>(q)] = 3;
    if (q > 0) marks[static_cast<std::size_t>(q - 1)] = 3;
    if (q < 23) marks[static_cast<std::size_t>(q + 1)] = 3;

    std::array<int, 24> classes{};
    for (int h = 0; h < 24; ++h) {
        // Hours that no step marked still hold 0 and become shoulder hours.
        const int mark = marks[static_cast<std::size_t>(h)];
        classes[static_cast<std::size_t>(h)] = mark == 1 ? 1 : mark == 3 ? 3 : 2;
    }
    return classes;
}

namespace {

bool InExternalRegion(const Generator& unit, const TQData& data) {
    // A region index outside the list counts as internal, so such a unit's output is still
    // scheduled.
    const int r = unit.RegionIndex;
    return r >= 0 && r < static_cast<int>(data.RegionV.size()) && data.RegionV[static_cast<std::size_t>(r)].m_externalSys;
}

// Series may be shorter than the period asked for; an hour they don't cover reads as 0.
double ValueAt(const std::vector<double>& values, int k) {
    return k >= 0 && k < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(k)] : 0.0;
}

float ValueAt(const std::vector<float>& values, int k) {
    return k >= 0 && k < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(k)] : 0.0f;
}

// The unit's slot is overwritten but the total of its kind is added to, so scheduling a month
// twice would double the total. The kind array must already have its full length; only the unit
// array is grown here.
void Store(std::vector<float>& unitYear, std::vector<float>& kindYear, int k, float value) {
    if (unitYear.size() < static_cast<std::size_t>(kHoursInLeapYear)) unitYear.resize(kHoursInLeapYear, 0.0f);
    unitYear[static_cast<std::size_t>(k)] = value;
    kindYear[static_cast<std::size_t>(k)] += value;
}

// The scheduled output of the month's days into the unit and kind year arrays.
void ScheduleMonthOutputs(TQData& data, int year, int month) {
    // Hours of the year are counted from 0: 1 February is day 32, so start is 744. For hour 1 of 2
    // February, k is 768 while the month index m is 24.
    const int start = (DayOfYear(year, month, 1) - 1) * 24;
    const int days = DaysInMonth(year, month);
    for (int t = 1; t <= days; ++t) {
        const CalendarDate day(year, month, t);
        for (HydroUnit& unit : data.HydroGenV) {
            // Service is tested day by day, so a unit commissioned or retired within the month
            // adds output only for its days in service.
            if (InExternalRegion(unit, data) || !unit.IsInServiceOn(day)) continue;
            const int curve = LookupKeyIndex(unit.CurveID, data.m_minCurveID, data.m_maxCurveID, data.m_hydroCurveIndex);
            for (int h = 1; h <= 24; ++h) {
                const int k = start + (t - 1) * 24 + h - 1;
                const int m = (t - 1) * 24 + h - 1;
                float value = ValueAt(unit.m_monthHourly, m);
                // Mode 1 ignores the month's allocation and follows the unit's curve, which is
                // indexed by hour of the year. Without a matching curve the output is 0.
                if (unit.ScheduleMode == 1) {
                    const double curveValue =
                        curve >= 0 && curve < static_cast<int>(data.HydroCurveV.size())
                            ? ValueAt(data.HydroCurveV[static_cast<std::size_t>(curve)].m_hourlyValue, k)
                            : 0.0;
                    value = static_cast<float>(unit.Multiplier * curveValue * unit.CapacityDeration);
                }
                Store(unit.m_yearHourly, data.m_yearHydroOutput, k, value);
            }
        }
        for (PumpedStorageUnit& unit : data.PSGenV) {
            if (InExternalRegion(unit, data) || !unit.IsInServiceOn(day)) continue;
            for (int h = 1; h <= 24; ++h) {
                const int k = start + (t - 1) * 24 + h - 1;
                Store(unit.m_yearHourly, data.m_yearStorageOutput, k, ValueAt(unit.m_monthHourly, (t - 1) * 24 + h - 1));
            }
        }
        for (HourlyResourceUnit& unit : data.HourlyResourceV) {
            if (InExternalRegion(unit, data) || !unit.IsInServiceOn(day)) continue;
            const int shape = unit.DispatchShapeIndex;
            for (int h = 1; h <= 24; ++h) {
                const int k = start + (t - 1) * 24 + h - 1;
                const double shapeValue = shape >= 0 && shape < static_cast<int>(data.ShapeV.size())
                                              ? ValueAt(data.ShapeV[static_cast<std::size_t>(shape)].m_values, k)
                                              : 0.0;
                Store(unit.m_yearHourly, data.m_yearResourceOutput, k,
                      static_cast<float>(unit.DispatchMultiplier * shapeValue * unit.CapacityDeration));
            }
        }
    }
}

}  // namespace

int YearlyUpdater::PrepareLookAheadYear(int year, TQData& data) {
    // The kind totals are accumulated month by month, so they must start from zero whenever the
    // year is rebuilt.
    for (std::vector<float>* array : {&data.m_yearSystemLoad, &data.m_yearNetLoad, &data.m_yearHydroOutput,
                                      &data.m_yearStorageOutput, &data.m_yearResourceOutput})
        array->assign(kHoursInLeapYear, 0.0f);
    // Areas are reached through their regions, so an area that belongs to no internal region adds
    // nothing to the system load.
    for (const Region& region : data.RegionV) {
        if (region.m_externalSys) continue;
        for (int k = 0; k < region.m_areaCount && k < static_cast<int>(region.m_areaPositions.size()); ++k) {
            const std::vector<float>& load = data.LoadAreaV[static_cast<std::size_t>(region.m_areaPositions[k])].m_hourlyLoad;
            for (int h = 0; h < kHoursInLeapYear; ++h) data.m_yearSystemLoad[static_cast<std::size_t>(h)] += ValueAt(load, h);
        }
    }
    LogQuiet("Yearly update for " + data.m_instanceName + " data");

    const TQControl& control = data.TQControl;
    // A study starting in June covers only months 6 to 12 of its first year. Earlier months keep
    // zero scheduled output, so their net load equals the system load.
    const int first = year == control.m_startDate.GetYear() ? control.m_startDate.GetMonth() : 1;
    const int last = year == control.m_endDate.GetYear() ? control.m_endDate.GetMonth() : 12;
    for (int month = first; month <= last; ++month) {
        try {
            MonthlyUpdater().update(month, year, data);
        } catch (...) {
            LogError("Unknown exception in monthly data update.");
            return 1;
        }
        try {
            UpdateRegionsMonthly(data, month, year);
            if (HydroPSDispatchMonth(month, year, data) != 0) return 1;
        } catch (...) {
            LogError("Unknown exception in hydro ps dispatch.");
            return 1;
        }
        // Must run before the next month's pass, because the units' month arrays hold one month at
        // a time, counted from slot 0.
        ScheduleMonthOutputs(data, year, month);
    }
    for (int k = 0; k < kHoursInLeapYear; ++k) {
        const auto h = static_cast<std::size_t>(k);
        // Outputs count as supply; a negative storage value therefore raises the net load.
        data.m_yearNetLoad[h] = data.m_yearSystemLoad[h] - data.m_yearHydroOutput[h] - data.m_yearStorageOutput[h] -
                                data.m_yearResourceOutput[h];
    }
    const int days = DayOfYear(year, 12, 31);
    // The table has 366 days in any year. In a common year the last entry stays all zeros, which
    // is none of the three classes.
    data.m_hourClass.assign(366, std::array<int, 24>{});
    for (int d = 0; d < days; ++d) {
        std::array<double, 24> net{};
        for (int h = 0; h < 24; ++h) net[static_cast<std::size_t>(h)] = data.m_yearNetLoad[static_cast<std::size_t>(d * 24 + h)];
        data.m_hourClass[static_cast<std::size_t>(d)] = ClassifyDayHours(net);
    }
    return 0;
}
