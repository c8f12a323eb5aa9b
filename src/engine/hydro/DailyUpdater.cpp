/*
 * Prepares a data object for one day: loads at areas and buses, fuel prices and fuel choice,
 * in-service flags, storage schedules, and the counters that restart daily. Load preparation
 * rewrites the areas' hourly loads in place, so it is bracketed by a step that puts back the
 * original loads and a step that records the result; this lets the same day be prepared repeatedly
 * without subtracting anything twice. PrepareDailyLoads runs just that bracket, while
 * DailyUpdater::update runs it with peak and modifier steps inside and then goes on to the units.
 * The storage schedules come after the loads, prices and in-service flags have been set.
 */
#include "engine/hydro/DailyUpdater.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/OleDateTime.h"
#include "engine/core/TQData.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"
#include "engine/hydro/EmissionModel.h"
#include "engine/hydro/EnergyStorageSchedule.h"
#include "engine/hydro/StorageSchedules.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

// Prepared days further than this from the day being prepared are forgotten
// (the look-ahead and the horizon scan move the clock a few days at most).
constexpr long kPreparedDayWindow = 60;

// The time of day is cut off, so clocks at different hours of one day share a key.
long DayKey(const CalendarDate& date) { return static_cast<long>(std::floor(date.ToOleDateTime().Value())); }

// Zero-based index into the year's hourly vector: 1 February is day 32, so its first hour is 31 *
// 24 = 744.
std::size_t FirstHour(const CalendarDate& date) {
    return static_cast<std::size_t>(DayOfYear(date.GetYear(), date.GetMonth(), date.GetDay()) - 1) * 24;
}

// The day's 24 loads of an area (zeros past the end of its year vector).
std::array<float, 24> DayLoads(const LoadArea& area, std::size_t first) {
    std::array<float, 24> out{};
    for (std::size_t h = 0; h < 24; ++h) {
        if (first + h < area.m_hourlyLoad.size()) out[h] = area.m_hourlyLoad[first + h];
    }
    return out;
}

// Hours past the end of the vector are dropped, matching the zeros DayLoads returns for them.
void SetDayLoads(LoadArea& area, std::size_t first, const std::array<float, 24>& values) {
    for (std::size_t h = 0; h < 24; ++h) {
        if (first + h < area.m_hourlyLoad.size()) area.m_hourlyLoad[first + h] = values[h];
    }
}

// Before a preparation: a day this object prepared before, whose loads are
// still as that preparation left them, gets back the loads it had before its
// first preparation; any other day (never prepared, or its year's loads set
// anew since) remembers its loads as they are now.
void RestoreOrRemember(const CalendarDate& date, TQData& data) {
    auto& days = data.m_dailyUpdate.m_preparedDays;
    const long key = DayKey(date);
    // erase returns the next valid iterator, so the map can be thinned while it is walked.
    for (auto it = days.begin(); it != days.end();) {
        it = std::labs(it->first - key) > kPreparedDayWindow ? days.erase(it) : std::next(it);
    }
    const std::size_t first = FirstHour(date);
    const std::size_t areas = data.LoadAreaV.size();
    // A day without an entry gets an empty one here. Its sizes then differ from the number of
    // areas, which sends it down the remember path below.
    PreparedDayLoads& entry = days[key];
    bool unchanged = entry.m_after.size() == areas && entry.m_before.size() == areas;
    for (std::size_t a = 0; unchanged && a < areas; ++a) {
        const std::array<float, 24> now = DayLoads(data.LoadAreaV[a], first);
        // An exact byte comparison is enough because m_after is a copy of these floats. A single
        // changed hour in one area makes the whole day count as new.
        unchanged = std::memcmp(now.data(), entry.m_after[a].data(), sizeof(float) * 24) == 0;
    }
    if (unchanged) {
        for (std::size_t a = 0; a < areas; ++a) SetDayLoads(data.LoadAreaV[a], first, entry.m_before[a]);
        return;
    }
    // m_after is emptied so that the entry cannot match until RememberPrepared has filled it again
    // for this preparation.
    entry.m_before.resize(areas);
    entry.m_after.clear();
    for (std::size_t a = 0; a < areas; ++a) entry.m_before[a] = DayLoads(data.LoadAreaV[a], first);
}

// After a preparation: the loads it left, so that the next one can tell.
void RememberPrepared(const CalendarDate& date, TQData& data) {
    // Has to run after the last change the preparation makes to the day's loads. A change made
    // later would make the next preparation take the altered loads as the originals.
    PreparedDayLoads& entry = data.m_dailyUpdate.m_preparedDays[DayKey(date)];
    const std::size_t first = FirstHour(date);
    entry.m_after.resize(data.LoadAreaV.size());
    for (std::size_t a = 0; a < data.LoadAreaV.size(); ++a) entry.m_after[a] = DayLoads(data.LoadAreaV[a], first);
}

// An area without a valid region position counts as internal.
bool AreaIsExternal(const TQData& data, std::size_t area) {
    const int region = data.LoadAreaV[area].m_regionPosition;
    return region >= 0 && static_cast<std::size_t>(region) < data.RegionV.size() &&
           data.RegionV[static_cast<std::size_t>(region)].m_externalSys;
}

// The bus-load distribution of the month and the clock's peak flag, or null.
const BusLoadDistribution* SelectDistribution(const TQData& data, int month) {
    // Period 1 is peak and 2 is off-peak. The two lists are read in parallel, entry k of one
    // belonging to entry k of the other, and the first matching distribution is used.
    const int period = data.m_isPeakHour ? 1 : 2;
    for (const BusLoadDistribution& d : data.BusLoadDistributionV) {
        for (std::size_t k = 0; k < d.m_months.size() && k < d.m_touPeriods.size(); ++k) {
            if (d.m_months[k] == month && d.m_touPeriods[k] == period) return &d;
        }
    }
    return nullptr;
}

// A bus that the distribution does not list gets 0.
float MapValue(const std::unordered_map<int, float>& map, int key) {
    const auto it = map.find(key);
    return it == map.end() ? 0.0f : it->second;
}

// The day's loads without the restore (steps of PrepareDailyLoads).
void PrepareLoads(const CalendarDate& date, TQData& data) {
    const TQControl& c = data.TQControl;
    DispatchRecords& dr = data.m_dispatchRecords;
    DailyUpdateState& st = data.m_dailyUpdate;
    const std::size_t first = FirstHour(date);
    const std::size_t areas = data.LoadAreaV.size();
    const std::size_t busLoads = data.BusLoadV.size();
    const double base = c.m_baseMVA;
    // The dispatch records only grow here, while the loss and area-level arrays are rebuilt as
    // zeros for each day.
    if (dr.m_loadAreas.size() < areas) dr.m_loadAreas.resize(areas);
    if (dr.m_busLoads.size() < busLoads) dr.m_busLoads.resize(busLoads);
    st.m_dayLoss.assign(areas, std::array<float, 24>{});
    st.m_busAreaLevelLoad.assign(busLoads, std::array<float, 24>{});

    // Area-level loads to 0; the fixed bus loads leave the area loads.
    for (std::size_t a = 0; a < areas; ++a) {
        LoadArea& area = data.LoadAreaV[a];
        ZoneDispatch& z = dr.m_loadAreas[a];
        z.m_areaLevelLoad.fill(0.0f);
        for (std::size_t h = 0; h < 24 && first + h < area.m_hourlyLoad.size(); ++h) {
            // The adder total is per unit and the area load is in MW: a total of 0.5 on base 100
            // turns 1200 into 1150. Because this is subtracted in place, a second run without the
            // restore would take it off twice.
            area.m_hourlyLoad[first + h] =
                static_cast<float>(double(area.m_hourlyLoad[first + h]) - double(z.m_fixedAdderTotal) * base);
        }
    }

    // Loss estimates of the internal areas.
    const bool lossesOut = c.m_useLossModel && c.m_removeLossesInLoads;
    if (lossesOut) {
        const double qa = c.m_lossQuadraticFactor, qb = c.m_lossLinearFactor;
        for (std::size_t a = 0; a < areas; ++a) {
            if (AreaIsExternal(data, a)) continue;
            const LoadArea& area = data.LoadAreaV[a];
            // An area without a usable base load takes its PSSE load total as the reference.
            const double ref = area.m_baseLoadMW < 0.01f ? dr.m_loadAreas[a].m_psseLoadTotal : double(area.m_baseLoadMW);
            const double k = double(area.m_lossPercentage) * ref;
            for (std::size_t h = 0; h < 24; ++h) {
                const double load = first + h < area.m_hourlyLoad.size() ? double(area.m_hourlyLoad[first + h]) : 0.0;
                const double x = ref > 0.01 ? load / ref : 1.0;
                // The polynomial equals 1 at x = 1, so k is the loss at the reference load. With a
                // loss share of 0.02, reference 1000, qa = 0.6, qb = 0.3 and load 800, x is 0.8
                // and the loss is 20 * (0.384 + 0.24 + 0.1) = 14.48.
                st.m_dayLoss[a][h] = static_cast<float>(k * (qa * x * x + qb * x + (1.0 - qa - qb)));
            }
        }
    }

    // Bus loads: conforming ones take their share of the area load (less the
    // estimated losses), split into the bus part and the area-level part.
    TQHourlyUpdater hourly;
    for (std::size_t k = 0; k < busLoads; ++k) {
        const BusLoad& b = data.BusLoadV[k];
        BusLoadDispatch& bd = dr.m_busLoads[k];
        const int a = b.m_loadAreaPosition;
        // A bus load without a valid area has no area load to share and is passed over.
        if (a < 0 || static_cast<std::size_t>(a) >= areas) continue;
        LoadArea& area = data.LoadAreaV[static_cast<std::size_t>(a)];
        ZoneDispatch& z = dr.m_loadAreas[static_cast<std::size_t>(a)];
        std::array<float, 24>& loss = st.m_dayLoss[static_cast<std::size_t>(a)];
        // Hours are numbered 1 to 24 for the peak-hour test, while the arrays are indexed from 0.
        for (int o = 1; o <= 24; ++o) {
            const std::size_t h = static_cast<std::size_t>(o - 1);
            float t = b.m_p, share = bd.m_areaShare;
            if (c.m_busLoadDistribution) {
                // This must come before SelectDistribution, which reads the flag that it writes
                // into data. The flag is left at its value for hour 24.
                hourly.updatePeakHourFlag(data, date, o);
                // When no distribution fits the month and period, the bus keeps its own load and
                // area share.
                if (const BusLoadDistribution* d = SelectDistribution(data, date.GetMonth())) {
                    t = MapValue(d->m_busLoad, b.m_busID);
                    share = MapValue(d->m_busFactor, b.m_busID);
                }
            }
            // A positive value only marks the load as conforming; its size is not used, as the
            // share sets the amount. Zero or negative values are fixed loads, converted from MW to
            // per unit: -50 on base 100 becomes -0.5.
            if (t > 0.0f) {
                float w = first + h < area.m_hourlyLoad.size() ? area.m_hourlyLoad[first + h] : 0.0f;
                if (lossesOut) {
                    w -= loss[h];
                    // A loss estimate above the area load is cut to that load, leaving nothing to
                    // share: load 10 with loss 14 stores a loss of 10. The array belongs to the
                    // area, so its later bus loads see the reduced loss.
                    if (w < 0.0f) {
                        loss[h] = first + h < area.m_hourlyLoad.size() ? area.m_hourlyLoad[first + h] : 0.0f;
                        w = 0.0f;
                    }
                } else {
                    loss[h] = 0.0f;
                }
                // With share 0.1, 1000 MW and base 100, p is 1.0. A fraction of 0.2 then moves 0.2
                // to the area level and leaves 0.8, plus the adder, at the bus.
                const float p = share * w / c.m_baseMVA;
                const float u = p * b.m_nilaFraction;
                bd.m_dayLoad[h] = b.m_nilaAdder + (p - u);
                st.m_busAreaLevelLoad[k][h] = u;
                z.m_areaLevelLoad[h] += u;
            } else {
                bd.m_dayLoad[h] = static_cast<float>(double(t) / base);
                st.m_busAreaLevelLoad[k][h] = 0.0f;
            }
        }
    }

    // Loads tripped by a contingency carry their part of their bus's day.
    if (data.m_hasContingencyLoadOutage) {
        for (PSSELoadRecord& load : data.PSSELoadV) {
            if (!load.m_outage || load.m_busLoadEntry < 0 || static_cast<std::size_t>(load.m_busLoadEntry) >= busLoads)
                continue;
            // The record's part of its bus load is a fixed ratio for the day: 30 of 120 gives
            // 0.25. The bus and area-level parts are added together first, because the split above
            // had divided the load between them.
            const std::size_t k = static_cast<std::size_t>(load.m_busLoadEntry);
            const float total = data.BusLoadV[k].m_p;
            const float ratio = total != 0.0f ? load.m_totalP / total : 0.0f;
            load.m_hourlyValues.resize(24);
            for (std::size_t h = 0; h < 24; ++h)
                load.m_hourlyValues[h] = (dr.m_busLoads[k].m_dayLoad[h] + st.m_busAreaLevelLoad[k][h]) * ratio;
        }
    }

    // The accumulator of this object reads the day's loads from its own copy.
    TQOutputAccumulator* acc = data.m_outputAccumulator;
    // The data object may point at an accumulator that belongs to another one; that accumulator is
    // left untouched.
    if (acc && &acc->Owner() == &data) {
        for (std::size_t k = 0; k < busLoads && k < acc->m_busLoads.size(); ++k) {
            acc->m_busLoads[k].m_hourlyLoad = dr.m_busLoads[k].m_dayLoad;
            acc->m_busLoads[k].m_hourlyAreaLevelLoad = st.m_busAreaLevelLoad[k];
        }
        for (std::size_t a = 0; a < areas && a < acc->m_areas.size(); ++a)
            acc->m_areas[a].m_areaLevelLoad = dr.m_loadAreas[a].m_areaLevelLoad;
    }
}

// Serves the unit types whose flag is simply the answer of IsInServiceOn; thermal units go through
// UpdateInService instead.
template <class Unit>
void SetInService(std::vector<Unit>& units, const CalendarDate& date) {
    for (Unit& unit : units) unit.InService = unit.IsInServiceOn(date);
}

// First and last fuel-table rows of a fuel id; false when it has none.
bool FuelRows(const TQData& data, int fuelID, int& first, int& last) {
    // The tables are indexed by the distance from the smallest fuel id: with a minimum of 100, id
    // 103 is entry 3. The range test comes first so that the subtraction cannot give a negative
    // index. A first row below 0 means the id has no rows.
    if (fuelID < data.m_minFuelID || fuelID > data.m_maxFuelID) return false;
    const std::size_t at = static_cast<std::size_t>(fuelID - data.m_minFuelID);
    if (at >= data.m_fuelFirstIndex.size() || at >= data.m_fuelLastIndex.size()) return false;
    first = data.m_fuelFirstIndex[at];
    last = data.m_fuelLastIndex[at];
    return first >= 0;
}

// The slot's rows follow the unit's fuel; a changed fuel also moves the
// slot's cursor to the year's record of the new fuel.
void UpdateFuelRows(TQData& data, ThermalUnit& unit, int slot, int fuelID, int year) {
    int first = -1, last = -1;
    if (!FuelRows(data, fuelID, first, last)) return;
    const std::size_t s = static_cast<std::size_t>(slot);
    // With unchanged rows the cursor is left where it is, so the year's record is searched again
    // only after a change of fuel.
    if (unit.m_fuelFirstPos[s] == first && unit.m_fuelLastPos[s] == last) return;
    unit.m_fuelFirstPos[s] = first;
    unit.m_fuelLastPos[s] = last;
    unit.SelectFuelYear(slot, year, data.FuelV);
}

}  // namespace

// Prepares the loads alone; unlike the full update it sets no day peak and applies no load
// modifiers.
int DailyUpdater::PrepareDailyLoads(const CalendarDate& date, TQData& data) {
    RestoreOrRemember(date, data);
    PrepareLoads(date, data);
    RememberPrepared(date, data);
    return 0;
}

// Returns 1 when a storage schedule or the credit costs fail. The loads are already prepared by
// then, but the steps after the failing one have not been done.
int DailyUpdater::update(const CalendarDate& date, TQData& data) {
    const TQControl& c = data.TQControl;
    DailyUpdateState& st = data.m_dailyUpdate;
    const int month = date.GetMonth(), day = date.GetDay(), year = date.GetYear();

    if (st.m_traceDailyUpdate) {
        LogInfo(data.m_instanceName + " Working on: T" + std::to_string(data.m_trial) + " " + std::to_string(month) +
                "/" + std::to_string(day) + "/" + std::to_string(year));
    }

    // Dates are compared as month * 100 + day, so 1 June is 601. Both ends are included, and a
    // start after the end matches no day at all.
    const int md = month * 100 + day;
    st.m_summerPeriod = c.m_summerStart <= md && md <= c.m_summerEnd;
    data.m_dispatchRecords.m_isSummer = st.m_summerPeriod;

    // The day's peak is taken from its loads before any change of the day.
    RestoreOrRemember(date, data);
    const std::size_t first = FirstHour(date);
    for (LoadArea& area : data.LoadAreaV) {
        const std::array<float, 24> loads = DayLoads(area, first);
        area.m_dayPeakLoad = *std::max_element(loads.begin(), loads.end());
        // The modifiers sit between the restore and RememberPrepared, so what they change in the
        // day's hourly loads is undone when the day is prepared again.
        if (c.m_marketType == 2) area.ApplyLoadModifiers(data.m_isPeakHour, date);
    }
    PrepareLoads(date, data);
    RememberPrepared(date, data);

    const FuelGroupTable groups{&data.FuelGroupV, data.m_minFuelGroupID, &data.m_fuelGroupIndex};
    for (ThermalUnit& unit : data.TGenV) {
        unit.SelectMultiFuel(date);
        unit.UpdateDailyFuelPrice(0, date, data.FuelV, c.m_monteCarlo, groups);
        unit.ResetConstraintCounters('D');
    }
    // Slot 0 holds the current fuel and slot 1 the secondary one; an id of 0 or less means there
    // is no secondary fuel. The loop follows SelectMultiFuel so that it reads the current fuel as
    // it stands for this day.
    for (ThermalUnit& unit : data.TGenV) {
        UpdateFuelRows(data, unit, 0, unit.CurrentFuelID, year);
        if (unit.SecondaryFuelID > 0) UpdateFuelRows(data, unit, 1, unit.SecondaryFuelID, year);
    }
    if (c.m_fuelSwitching) {
        for (ThermalUnit& unit : data.TGenV) {
            if (!unit.FuelSwitchEnabled) continue;
            // Both slots are priced again because UpdateFuelRows may have moved their cursors
            // since the first pricing. If both calls return 0, OnSecondaryFuel keeps its earlier
            // value.
            const int primary = unit.UpdateDailyFuelPrice(0, date, data.FuelV, c.m_monteCarlo, groups);
            const int secondary = unit.UpdateDailyFuelPrice(1, date, data.FuelV, c.m_monteCarlo, groups);
            if (primary != 0 || secondary != 0) unit.OnSecondaryFuel = unit.CheckFuelSwitch(data.FuelSwitchV);
        }
    }

    // The flags are set before the storage schedules below, which therefore work with this day's
    // units.
    for (ThermalUnit& unit : data.TGenV) unit.UpdateInService(date);
    SetInService(data.HydroGenV, date);
    SetInService(data.HourlyResourceV, date);
    SetInService(data.PSGenV, date);
    SetInService(data.EnergyStorageV, date);
    SetInService(data.PHEVLoadV, date);
    SetInService(data.CAESV, date);
    if (c.m_marketType == 1) SetInService(data.VirtualBidV, date);

    if (!data.EnergyStorageV.empty()) {
        if (EnergyStorage_ScheduleDay(date, data) != 0) {
            LogError("The energy-storage day schedule of " + std::to_string(month) + "/" + std::to_string(day) + "/" +
                     std::to_string(year) + " failed.");
            return 1;
        }
    }
    if (CAES_ScheduleDay(date, data) != 0) {
        LogError("The CAES day schedule of " + std::to_string(month) + "/" + std::to_string(day) + "/" +
                 std::to_string(year) + " failed.");
        return 1;
    }

    // Remembered violations are forgotten every parameter-102 days.
    if (st.m_violationResetDate.GetYear() < 1900) st.m_violationResetDate = c.m_startDate;
    const OleDateTime reset = st.m_violationResetDate.ToOleDateTime();
    const OleDateTime today = date.ToOleDateTime();
    // Whole days are compared, so the time of day plays no part. With a parameter of 7, a reset on
    // 1 March is followed by the next on 8 March, and the count starts again from there.
    const double days = std::floor(today.Value()) - std::floor(reset.Value());
    if (days >= double(c.m_param102)) {
        data.m_violationHistory.Violations.clear();
        data.m_violationHistory.NumViolations = 0;
        st.m_violationResetDate = date;
    }

    DispatchRecords& dr = data.m_dispatchRecords;
    // Only the flags are cleared; the vectors keep their sizes.
    std::fill(dr.m_upperRowAdded.begin(), dr.m_upperRowAdded.end(), std::uint8_t{0});
    std::fill(dr.m_lowerRowAdded.begin(), dr.m_lowerRowAdded.end(), std::uint8_t{0});

    if (c.m_hydroThermalCoordination) data.m_hourlyState.m_htcIteration = 0;
    data.m_hourlyState.m_dispatchCount = 0;

    // Option 3 prices the day with the credit costs in force on the day
    // (option 2 keeps those of its year start).
    if (c.m_modelEmission == 3 && EmissionModel::UpdateCreditCosts(data, date) != 0) return 1;
    return 0;
}
