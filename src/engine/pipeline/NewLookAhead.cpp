/*
 * Commits thermal units by what they would earn over a window of coming hours, then runs the
 * dispatch of the current hour. Each look-ahead hour is dispatched with all available units on,
 * and its revenue, cost and energy go into one slot per hour of the window. The slots are summed
 * to a value per unit, CLAI, which orders the units of each area and region, and units are
 * switched on in that order until the zone's obligation is met. The first call runs the whole
 * window; a later call runs just its farthest hour. Look-ahead hours overwrite the clock, the
 * period data and the commit statuses in the shared data object, so Commit has to put all of these
 * back before it commits the current hour.
 */
#include "engine/pipeline/NewLookAhead.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <numeric>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/SortHelpers.h"
#include "engine/core/LoopSteps.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/ReserveSteps.h"

namespace {

constexpr int kCommitted = 200;
constexpr int kCandidate = 100;
constexpr int kOff = 0;
constexpr int kUnavailable = -100;
// Matches the cap in CalcLoadPersistence, where the count stops as soon as it passes 50.
constexpr float kMaxPersistence = 51.0f;

int BusPosition(const TQData& data, int busID) {
    return LookupKeyIndex(busID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
}

void SizeGrid(std::vector<std::vector<float>>& grid, std::size_t rows, std::size_t columns) {
    grid.assign(rows, std::vector<float>(columns, 0.0f));
}

// The look-ahead's own daily updates write no trace line; every daily update
// after the first of them does.
int UpdateDailyUntraced(TQData& data, LoopSteps& steps) {
    data.m_dailyUpdate.m_traceDailyUpdate = false;
    const int result = steps.UpdateDailyData(data);
    data.m_dailyUpdate.m_traceDailyUpdate = true;
    return result;
}

}  // namespace

// For each hour, counts how long the area load stays at or above that hour's level, the hour
// itself included. Loads of 100, 120, 110 and 90 give 3 for the first hour and 1 for the second.
// Hours past the end of the load series keep the value 1, as does the last hour of the series.
int NewLookAhead::CalcLoadPersistence(const TQData& data, int year) {
    const int hours = 24 * DaysInYear(year);
    m_loadPersistence.assign(data.LoadAreaV.size(), std::vector<float>(static_cast<std::size_t>(hours), 1.0f));
    for (std::size_t a = 0; a < data.LoadAreaV.size(); ++a) {
        const std::vector<float>& load = data.LoadAreaV[a].m_hourlyLoad;
        std::vector<float>& persistence = m_loadPersistence[a];
        const int available = std::min(hours, static_cast<int>(load.size()));
        for (int t = 0; t < available; ++t) {
            float value = 1.0f;
            for (int next = t + 1; next < available && load[static_cast<std::size_t>(next)] >= load[static_cast<std::size_t>(t)];
                 ++next) {
                value += 1.0f;
                if (value > 50.0f) break;
            }
            persistence[static_cast<std::size_t>(t)] = std::min(value, kMaxPersistence);
        }
    }
    return 0;
}

// Returns early when the grids already fit, because the slots must survive from one hour to the
// next. On a mismatch every grid is rebuilt with zeros, and the results gathered so far are lost.
void NewLookAhead::EnsureSized(const TQData& data) {
    const std::size_t h = static_cast<std::size_t>(std::max(1, m_hours));
    if (m_revenue.size() == data.TGenV.size() && (m_revenue.empty() || m_revenue[0].size() == h) &&
        m_areaEstimate.size() == data.LoadAreaV.size() && m_regionEstimate.size() == data.RegionV.size()) {
        return;
    }
    SizeGrid(m_revenue, data.TGenV.size(), h);
    SizeGrid(m_cost, data.TGenV.size(), h);
    SizeGrid(m_energy, data.TGenV.size(), h);
    m_clai.assign(data.TGenV.size(), 0.0);
    SizeGrid(m_areaEstimate, data.LoadAreaV.size(), h);
    SizeGrid(m_regionEstimate, data.RegionV.size(), h);
}

int NewLookAhead::Initialize(const TQData& data, int year) {
    try {
        m_hours = std::max(1, data.TQControl.m_lookAheadHours);
        m_hoursInYear = 24 * DaysInYear(year);
        // Emptying the revenue grid makes the size test in EnsureSized fail whenever there are
        // thermal units, so the start of a year does not reuse old slots.
        m_revenue.clear();
        EnsureSized(data);
        m_ringPosition = 0;
        return CalcLoadPersistence(data, year);
    } catch (const std::bad_alloc&) {
        LogError("Memory allocation error in initializing look-ahead variables");
        return 1;
    }
}

// The number of hours a start is expected to serve: the larger of the minimum up time and the load
// persistence of the unit's area, cut to whole hours. A minimum up time of 6.5 with a persistence
// of 3 gives 6. A unit without a valid area uses a persistence of 1.
float NewLookAhead::GetCommitHours(const TQData& data, int unit) const {
    const ThermalUnit& u = data.TGenV[static_cast<std::size_t>(unit)];
    float persistence = 1.0f;
    if (u.LoadAreaIndex >= 0 && static_cast<std::size_t>(u.LoadAreaIndex) < m_loadPersistence.size()) {
        const std::vector<float>& area = m_loadPersistence[static_cast<std::size_t>(u.LoadAreaIndex)];
        // The hour of the year counts from 1 and the persistence list from 0.
        const int at = m_lookAheadHourOfYear - 1;
        if (at >= 0 && static_cast<std::size_t>(at) < area.size()) persistence = area[static_cast<std::size_t>(at)];
    }
    return static_cast<float>(static_cast<int>(std::max(u.MinimumUpTime, persistence)));
}

// CLAI is the margin per unit of energy over all slots, plus a small term from the unit's number
// that separates equal margins. The fifth unit with revenue 5000, cost 4000 and energy 100 gets
// 0.005 + 10 = 10.005.
void NewLookAhead::CalcCLAI() {
    for (std::size_t i = 0; i < m_clai.size(); ++i) {
        double energy = 0.0, revenue = 0.0, cost = 0.0;
        for (std::size_t k = 0; k < m_energy[i].size(); ++k) {
            energy += m_energy[i][k];
            revenue += m_revenue[i][k];
            cost += m_cost[i][k];
        }
        const double u = static_cast<double>(i + 1);
        // A unit that produced nothing has no margin to divide, so it gets a tiny positive value,
        // 0.000005 for the fifth unit. That places it behind units that earn money and ahead of
        // those with a clear loss.
        m_clai[i] = energy > 0.0 ? u / 1000.0 + (revenue - cost) / energy
                                 : static_cast<double>(static_cast<float>(u * 1e-6));
    }
}

// Writes each zone's order as positions in that zone's unit list, not as unit indexes;
// CommitByCLAI translates them back. It needs the values from CalcCLAI.
int NewLookAhead::ConstructCLAIOrder(TQData& data) {
    try {
        const auto order = [&](ZonePlants& plants) {
            const std::vector<std::int32_t>& units = plants.m_thermalPlants.m_units;
            std::vector<std::int32_t> positions(units.size());
            std::iota(positions.begin(), positions.end(), 0);
            // Largest CLAI first: the index quicksort of the negated values.
            std::vector<double> negated(units.size());
            for (std::size_t k = 0; k < units.size(); ++k) {
                const std::int32_t unit = units[k];
                // The sort is ascending, so the negated value brings the largest CLAI to the
                // front. A unit index outside the list is sorted as 0.
                negated[k] = unit >= 0 && static_cast<std::size_t>(unit) < m_clai.size() ? -m_clai[static_cast<std::size_t>(unit)] : 0.0;
            }
            if (units.size() > 1) {
                QuickSortWithIndex(negated.data(), 0, static_cast<int>(units.size()) - 1, positions.data());
            }
            plants.m_thermalOrder = std::move(positions);
        };
        for (ZoneDispatch& area : data.m_dispatchRecords.m_loadAreas) order(area.m_plants);
        for (ZoneDispatch& region : data.m_dispatchRecords.m_regions) {
            if (!region.m_plants.m_thermalPlants.m_units.empty()) order(region.m_plants);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        LogError("Memory allocation error for in constructing CLAI order");
        return 1;
    } catch (...) {
        LogError("Unknown exception in constructing commitment order");
        return 1;
    }
}

// Switches units on in CLAI order, areas first and regions second. A unit committed for its area
// also counts towards its region, so the region walk starts from what the areas have already
// brought in.
void NewLookAhead::CommitByCLAI(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const auto commitUnit = [&](std::int32_t unit, ReserveSettings* area, ReserveSettings* region) {
        ThermalDispatch& record = dr.m_thermal[static_cast<std::size_t>(unit)];
        // A unit is booked once: after the first commitment it is no longer a candidate, so the
        // walk of another zone passes over it. A unit without available capacity would add nothing
        // to the obligation and is skipped.
        if (record.m_commitStatus != kCandidate || record.m_availableCapacity <= 0.0f) return;
        record.m_commitStatus = kCommitted;
        for (ReserveSettings* zone : {area, region}) {
            if (zone == nullptr) continue;
            zone->m_capCommitted += record.m_availableCapacity;
            zone->m_capMinCommitted += record.m_minCapacity;
        }
    };
    const auto areaOf = [&](std::int32_t unit) -> ReserveSettings* {
        const int a = data.TGenV[static_cast<std::size_t>(unit)].LoadAreaIndex;
        return a >= 0 && static_cast<std::size_t>(a) < data.LoadAreaV.size() ? &data.LoadAreaV[static_cast<std::size_t>(a)]
                                                                           : nullptr;
    };
    const auto regionOf = [&](std::int32_t unit) -> ReserveSettings* {
        const int r = data.TGenV[static_cast<std::size_t>(unit)].RegionIndex;
        return r >= 0 && static_cast<std::size_t>(r) < data.RegionV.size() ? &data.RegionV[static_cast<std::size_t>(r)]
                                                                          : nullptr;
    };
    const auto walk = [&](const ZonePlants& plants, ReserveSettings& zone, bool isArea) {
        const std::vector<std::int32_t>& units = plants.m_thermalPlants.m_units;
        for (std::int32_t position : plants.m_thermalOrder) {
            // The test comes before each unit, and commitUnit raises this same total through the
            // reference. With an obligation of 500 and 380 committed, units of 100 and 50 are both
            // taken, giving 530, and the walk then stops. A zone that is already covered takes
            // none.
            if (zone.m_capCommitted >= zone.m_capObligationAdj) break;
            if (position < 0 || static_cast<std::size_t>(position) >= units.size()) continue;
            const std::int32_t unit = units[static_cast<std::size_t>(position)];
            if (unit < 0 || static_cast<std::size_t>(unit) >= dr.m_thermal.size()) continue;
            // The walked zone is passed as it is, and the other zone comes from the unit's own
            // index. It may be null, in which case just one zone is credited.
            commitUnit(unit, isArea ? &zone : areaOf(unit), isArea ? regionOf(unit) : &zone);
        }
    };
    for (std::size_t a = 0; a < data.LoadAreaV.size() && a < dr.m_loadAreas.size(); ++a) {
        LoadArea& area = data.LoadAreaV[a];
        const int r = area.m_regionPosition;
        const bool external = r >= 0 && static_cast<std::size_t>(r) < data.RegionV.size() &&
                              data.RegionV[static_cast<std::size_t>(r)].m_externalSys;
        // Areas that do not enforce a reserve, or that lie in an external region, get no walk of
        // their own. Their units can still be committed by the region walk if the region is not
        // external.
        if (!area.m_enforceReserve || external) continue;
        walk(dr.m_loadAreas[a].m_plants, area, true);
    }
    for (std::size_t r = 0; r < data.RegionV.size() && r < dr.m_regions.size(); ++r) {
        Region& region = data.RegionV[r];
        if (region.m_externalSys) continue;
        walk(dr.m_regions[r].m_plants, region, false);
    }
    // Candidates that no zone needed are switched off, so none is left undecided when the dispatch
    // runs.
    for (ThermalDispatch& record : dr.m_thermal) {
        if (record.m_commitStatus == kCandidate) record.m_commitStatus = kOff;
    }
}

void NewLookAhead::SetHourEstimates(TQData& data, int slot) {
    const std::size_t s = static_cast<std::size_t>(slot);
    for (std::size_t a = 0; a < data.LoadAreaV.size() && a < m_areaEstimate.size(); ++a) {
        data.LoadAreaV[a].m_estExportAfterUC = m_areaEstimate[a][s];
    }
    for (std::size_t r = 0; r < data.RegionV.size() && r < m_regionEstimate.size(); ++r) {
        data.RegionV[r].m_estExportAfterUC = m_regionEstimate[r][s];
    }
}

// Records the hour just dispatched in one slot. It reads outputs, bus prices and
// m_lookAheadHourOfYear, so it has to follow RunLookAheadHour before another hour is run.
void NewLookAhead::StoreSlot(TQData& data, LoopSteps& steps, int slot) {
    const std::size_t s = static_cast<std::size_t>(slot);
    const float base = data.TQControl.m_baseMVA;
    for (std::size_t i = 0; i < data.TGenV.size() && i < m_revenue.size(); ++i) {
        const ThermalUnit& unit = data.TGenV[i];
        const int bus = BusPosition(data, unit.BusID);
        // A unit whose bus is not found gets a price of 0: it has no revenue in this slot while
        // its cost still counts.
        const float lmp = bus < 0 ? 0.0f : steps.BusLMP(data, bus);
        m_revenue[i][s] = base * unit.m_output * lmp;
        m_energy[i][s] = base * unit.m_output;
        const float hours = GetCommitHours(data, static_cast<int>(i));
        const float capacity = unit.m_hour.AvailableCap;
        // The start cost is spread over the expected hours at available capacity: 12000 over 8
        // hours and a capacity of 150 adds 10 per unit of energy. A capacity of 0 would divide by
        // zero, so the adder is then 0.
        const float startup = hours * capacity > 0.0f ? unit.StartupCost / (hours * capacity) : 0.0f;
        m_cost[i][s] = (startup + unit.m_hour.FullLoadAvgCost) * unit.m_output * base;
    }
    for (std::size_t a = 0; a < data.LoadAreaV.size() && a < m_areaEstimate.size(); ++a) {
        m_areaEstimate[a][s] = static_cast<float>(data.LoadAreaV[a].m_estExportAfterUC);
    }
    for (std::size_t r = 0; r < data.RegionV.size() && r < m_regionEstimate.size(); ++r) {
        m_regionEstimate[r][s] = static_cast<float>(data.RegionV[r].m_estExportAfterUC);
    }
}

// Puts on every unit that is in service and not in maintenance, so each one can show what it would
// earn. This replaces the commit statuses of the current hour, which is why Commit initializes
// them again later.
int NewLookAhead::DispatchAllCommitted(TQData& data, LoopSteps& steps) {
    DispatchRecords& dr = data.m_dispatchRecords;
    if (dr.m_thermal.size() < data.TGenV.size()) dr.m_thermal.resize(data.TGenV.size());
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        const ThermalUnit& unit = data.TGenV[i];
        dr.m_thermal[i].m_commitStatus = (!unit.InService || unit.MaintenanceState == 0) ? kUnavailable : kCommitted;
    }
    return steps.RunLookAheadDispatch(data) != 0 ? 1 : 0;
}

// Moves the clock k hours past the saved hour, refreshes the data that changes on the way and
// dispatches the hour. month0 and day0 name the date the loaded data belongs to, so the monthly
// and daily updates run just when that date is left. A failure returns 1 with the clock still
// moved; both callers restore it.
int NewLookAhead::RunLookAheadHour(TQData& data, LoopSteps& steps, int month0, int day0, int k) {
    const CalendarDate today(data.m_year, m_savedMonth, m_savedDay);
    int month = 0, day = 0, hour = 0;
    today.ShiftHours(m_savedHour, k, month, day, hour);
    // Hour 5 of 1 February gives 5 + 24 * 31 = 749.
    m_lookAheadHourOfYear = hour + 24 * (DayOfYear(data.m_year, month, day) - 1);
    m_lookAheadMonth = month;
    m_lookAheadDay = day;
    data.m_month = month;
    data.m_day = day;
    data.m_hour = hour;
    // The flags tell the commitment to put the current month's and day's data
    // back, also after an update that failed half-way; a look-ahead hour whose
    // update failed is not dispatched on the half-updated data.
    if (month != month0) {
        m_monthChanged = true;
        if (steps.UpdateMonthlyData(data) != 0 || steps.UpdateRegionsMonthly(data) != 0 || steps.HydroPSDispatch(data) != 0) {
            return 1;
        }
    }
    if (day != day0) {
        m_dayChanged = true;
        if (UpdateDailyUntraced(data, steps) != 0) return 1;
    }
    // For k = 0 the clock is at the current hour, and the hourly data already in place is used.
    if (k > 0 && steps.UpdateHourlyData(data) != 0) return 1;
    if (DispatchAllCommitted(data, steps) != 0) return 1;
    if (EstimateTransferAfterUC_AreaAndRegion(data) != 0) return 1;
    RestoreClock(data);
    return 0;
}

void NewLookAhead::RestoreClock(TQData& data) const {
    data.m_month = m_savedMonth;
    data.m_day = m_savedDay;
    data.m_hour = m_savedHour;
}

// Fills every slot of the window from the current hour on. The date of each hour is handed to the
// next, so crossing midnight causes one daily update and not one for each hour after it.
int NewLookAhead::RunFullLookAhead(TQData& data, LoopSteps& steps) {
    int month = m_savedMonth, day = m_savedDay;
    for (int k = 0; k < m_hours; ++k) {
        // A failed look-ahead hour keeps what the units hold in its slot.
        RunLookAheadHour(data, steps, month, day, k);
        month = m_lookAheadMonth;
        day = m_lookAheadDay;
        StoreSlot(data, steps, k);
        RestoreClock(data);
    }
    CalcCLAI();
    return 0;
}

int NewLookAhead::RunNextLookAheadHour(TQData& data, LoopSteps& steps) {
    // The loaded data belongs to the saved date here, because Commit puts it back after each
    // look-ahead. The far hour is therefore compared with that date.
    RunLookAheadHour(data, steps, m_savedMonth, m_savedDay, m_hours - 1);
    m_ringPosition = (m_ringPosition + 1) % m_hours;
    StoreSlot(data, steps, m_ringPosition);
    RestoreClock(data);
    CalcCLAI();
    return 0;
}

// Runs the look-ahead, then rebuilds the current hour and commits it. The saved clock and the two
// change flags must be set before the look-ahead starts, as RunLookAheadHour reads the clock and
// raises the flags.
int NewLookAhead::Commit(TQData& data, LoopSteps& steps, bool first) {
    m_savedMonth = data.m_month;
    m_savedDay = data.m_day;
    m_savedHour = data.m_hour;
    m_monthChanged = false;
    m_dayChanged = false;
    const int result = first ? RunFullLookAhead(data, steps) : RunNextLookAheadHour(data, steps);
    // The clock goes back before the updates below, so that they load the data of the current hour
    // and not of the look-ahead hour.
    RestoreClock(data);
    if (result != 0) return 1;
    const bool listing = data.TQControl.m_xaDebugLevel > 1;
    if (listing) DumpOrder(data, false);
    ConstructCLAIOrder(data);
    if (listing) DumpOrder(data, true);
    // Monthly data is reloaded first, then daily, then hourly, in the same order as in the
    // look-ahead. The costly monthly and daily updates are skipped when the window did not leave
    // the current month or day.
    if (m_monthChanged &&
        (steps.UpdateMonthlyData(data) != 0 || steps.UpdateRegionsMonthly(data) != 0 || steps.HydroPSDispatch(data) != 0)) {
        return 1;
    }
    if (m_dayChanged && UpdateDailyUntraced(data, steps) != 0) return 1;
    if (steps.UpdateHourlyData(data) != 0) return 1;
    // The look-ahead left all available units committed. Without this reset CommitByCLAI would
    // find no candidates.
    if (steps.InitializeCommitStatus(data) != 0) return 1;
    SetHourEstimates(data, first ? 0 : (m_ringPosition + 1) % m_hours);
    // The walk in CommitByCLAI compares committed capacity with the adjusted obligation, so both
    // accounting steps come before it.
    if (AcctCapForReserveAndReport(data) != 0) return 1;
    if (AdjustReserveObligation(data) != 0) return 1;
    CommitByCLAI(data);
    ++data.m_hourlyState.m_dispatchCount;
    return 0;
}

void NewLookAhead::DumpOrder(const TQData& data, bool sorted) const {
    if (sorted) {
        LogQuiet("*******************After sort************");
        LogQuiet("Thermal index, MeritOrder, Thermal Name,\tCLAI value");
    } else {
        LogQuiet("");
        LogQuiet("*******************Before sort************");
        LogQuiet("Thermal index,\tThermal Name,\tCLAI value");
    }
    LogQuiet("");
    LogQuiet("order by regions");
    char line[256];
    for (std::size_t r = 0; r < data.RegionV.size() && r < data.m_dispatchRecords.m_regions.size(); ++r) {
        LogQuiet("Region =" + data.RegionV[r].m_regionName);
        const ZonePlants& plants = data.m_dispatchRecords.m_regions[r].m_plants;
        const std::vector<std::int32_t>& units = plants.m_thermalPlants.m_units;
        for (std::size_t k = 0; k < units.size(); ++k) {
            // A negative unit index becomes a very large number in this cast, fails the range
            // tests below and is listed with an empty name and a value of 0.
            const std::size_t unit = static_cast<std::size_t>(units[k]);
            const std::string& name = unit < data.TGenV.size() ? data.TGenV[unit].GeneratorName : std::string();
            const double clai = unit < m_clai.size() ? m_clai[unit] : 0.0;
            if (sorted) {
                const int order = k < plants.m_thermalOrder.size() ? plants.m_thermalOrder[k] : -1;
                std::snprintf(line, sizeof line, "%d, %d , %s, %20.10f", static_cast<int>(k), order, name.c_str(), clai);
            } else {
                std::snprintf(line, sizeof line, "%d, %s, %20.10f", static_cast<int>(k), name.c_str(), clai);
            }
            LogQuiet(line);
        }
    }
}

// The entry point for one hour; first asks for a full window. Returns 1 as soon as a step fails,
// so the dispatch does not run on an incomplete commitment.
int NewLookAhead::Run(TQData& data, LoopSteps& steps, bool first) {
    // Covers a call without Initialize: the window length and the persistence are then set up
    // here.
    if (m_hours < 1) {
        m_hours = std::max(1, data.TQControl.m_lookAheadHours);
        CalcLoadPersistence(data, data.m_year);
    }
    EnsureSized(data);
    if (first) m_ringPosition = 0;
    // The commitment phase's transmission limits, then the dispatch phase's.
    data.m_dispatchMode = false;
    if (steps.SetTransmissionLimits(data) != 0) return 1;
    if (Commit(data, steps, first) != 0) return 1;
    // The mode is switched before the limits are set again, so the final dispatch does not run on
    // the limits of the commitment phase.
    data.m_dispatchMode = true;
    if (steps.SetTransmissionLimits(data) != 0) return 1;
    return steps.RunLookAheadDispatch(data) != 0 ? 1 : 0;
}
