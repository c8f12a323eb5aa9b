// Thermal commitment status: the codes of the hour, the operating limits that
// keep a unit off, the run history and the commit-all switch.
#include <cmath>
#include <cstdlib>

#include "common/CalendarDate.h"
#include "common/Prefetch.h"
#include "engine/core/TQData.h"
#include "engine/core/UnitParts.h"
#include "engine/dispatch/DispatchLP.h"

namespace {

// Rounds half away from zero, so a minimum time of 2.5 hours becomes 3 and can be compared with
// the whole-number HoursInState.
int WholeHours(float hours) { return int(std::lround(hours)); }

// Whether an operating-limit entry applies now; `dated` tells a dated entry
// from an every-period one.
bool EntryApplies(const TQData& data, const TimePeriod& p, bool& dated) {
    // The period type picks which clock field the entry's number is matched against. An unknown
    // type never applies and leaves `dated` as the caller set it.
    int current = -1;
    if (p.m_periodType == "Y") current = data.m_year;
    else if (p.m_periodType == "M") current = data.m_month;
    else if (p.m_periodType == "D") current = data.m_day;
    else return false;
    // Number 0 stands for every period of its type: "M" with 0 applies in all months and is
    // undated, while "M" with 7 applies in July alone and is dated.
    if (p.m_periodNumber == 0) {
        dated = false;
        return true;
    }
    dated = true;
    return p.m_periodNumber == current;
}

// Matches month and day without the year, so the hour comes round again in each year of a longer
// run.
bool IsStartDateHour(const TQData& data) {
    const CalendarDate& s = data.TQControl.m_startDate;
    return data.m_hour == 1 && data.m_month == s.GetMonth() && data.m_day == s.GetDay();
}

} // namespace

// Works by setting MustRun, which InitializeCommitStatus reads later. Outages, operating limits
// and an unfinished minimum down time still take precedence there over the flag.
int ApplyCommitAll(TQData& data) {
    // The thermal column layout is decided here, once after loading.
    DecideCompactLP(data);
    if (data.TQControl.m_commitAll) {
        for (auto& u : data.TGenV) u.MustRun = true;
    }
    return 0;
}

// Tests the `n` hours from `hour` (0-based in the month) against `reference`. An equal load still
// counts as below, and with no loads or `n` of 0 or less nothing can exceed it, so the answer is
// true.
bool LoadStaysBelow(int n, float reference, const std::vector<float>& loads, int hour, int hoursInMonth) {
    if (hoursInMonth <= 0 || loads.empty()) return true;
    const int w = std::min<int>(hoursInMonth, int(loads.size()));
    for (int i = hour; i < hour + n; ++i) {
        // The month's loads wrap to its first hours, as often as needed.
        const int j = ((i % w) + w) % w;
        if (loads[std::size_t(j)] > reference) return false;
    }
    return true;
}

// Besides the answer, this sets the unit's energy cap for the hour. In each of the three lists a
// dated entry that applies settles the matter, while an undated one ends the search only when it
// binds, so the order of the entries matters.
bool CheckOperationLimits(TQData& data, int unit) {
    ThermalUnit& u = data.TGenV[std::size_t(unit)];
    ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(unit)];
    const bool wasOn = t.m_prevStatus == kCommitOn;

    // 1. Starts.
    bool starts = true;
    for (std::size_t k = 0; k < u.m_startLimitPeriods.size() && k < u.m_startLimits.size(); ++k) {
        bool dated = false;
        if (!EntryApplies(data, u.m_startLimitPeriods[k], dated)) continue;
        const int count = k < u.m_startCounts.size() ? u.m_startCounts[k] : 0;
        if (dated) {
            // A unit already on needs no new start, so a used-up limit doesn't stop it: with limit
            // 2 and count 2 an off unit is barred and a running one passes.
            starts = count < u.m_startLimits[k] || wasOn;
            break;
        }
        if (count >= u.m_startLimits[k] && !wasOn) {
            starts = false;
            break;
        }
    }
    // 2. Energy.
    bool energy = true;
    const float base = data.TQControl.m_baseMVA;
    // Energy limits and counts are compared directly with these per-unit capacities, one hour at a
    // given output using that same number of energy.
    const float pmin = t.m_minCapacity / base;
    const float pmax = t.m_availableCapacity / base;
    for (std::size_t k = 0; k < u.m_energyLimitPeriods.size() && k < u.m_energyLimits.size(); ++k) {
        // Cleared for each entry looked at. Both branches that set a cap leave the loop at once,
        // so a later entry can't wipe it.
        t.m_energyCapActive = false;
        t.m_energyCap = 99999.0f;
        bool dated = false;
        if (!EntryApplies(data, u.m_energyLimitPeriods[k], dated)) continue;
        const float used = k < u.m_energyCounts.size() ? u.m_energyCounts[k] : 0.0f;
        const float rest = u.m_energyLimits[k] - used;
        // The rest must cover one hour at minimum output: limit 10, used 9.7 and pmin 0.5 leave
        // 0.3, so the unit can't run.
        if (used >= u.m_energyLimits[k] || pmin > rest) {
            energy = false;
            break;
        }
        if (dated) {
            // With rest 0.8, pmin 0.5 and pmax 1.0 the unit may run, but its energy is capped at
            // 0.8.
            if (rest < pmax) {
                t.m_energyCapActive = true;
                t.m_energyCap = rest;
            }
            break;
        }
        // An undated entry with more energy left than one hour at full output can use doesn't
        // bind, and the search goes on to the next entry.
        if (rest <= pmax) {
            t.m_energyCapActive = true;
            t.m_energyCap = rest;
            break;
        }
    }
    // 3. Run hours.
    bool runHours = true;
    for (std::size_t k = 0; k < u.m_runHourLimitPeriods.size() && k < u.m_runHourLimits.size(); ++k) {
        bool dated = false;
        if (!EntryApplies(data, u.m_runHourLimitPeriods[k], dated)) continue;
        const int count = k < u.m_runHourCounts.size() ? u.m_runHourCounts[k] : 0;
        if (dated) {
            // Unlike the starts, there is no exception for a unit that is already on, as staying
            // on uses run hours too.
            runHours = count < u.m_runHourLimits[k];
            break;
        }
        if (count >= u.m_runHourLimits[k]) {
            runHours = false;
            break;
        }
    }
    return starts && energy && runHours;
}

// Settles each unit's status in falling precedence: outage, operating limits, availability,
// minimum times and must-run, load outlook. The look-ahead list may then replace the result for
// units that got past the early returns.
void InitializeCommitStatus(TQData& data) {
    const TQControl& c = data.TQControl;
    // Hour of the month from 0: day 3, hour 5 gives 24 * 2 + 5 - 1 = 52.
    const int h = 24 * (data.m_day - 1) + data.m_hour - 1;
    const int W = 24 * DaysInMonth(data.m_year, data.m_month);
    // In this pass units inside their minimum up or down time stay candidates instead of being
    // fixed on or off.
    const bool pipelineFirstPair = c.m_lookAheadLogic && c.m_passType == 1;
    const bool startDateHour = IsStartDateHour(data);
    // Each unit's status reads the data object and writes only the unit's own
    // dispatch record: large sets of units go in parts to the team.
    const auto unitStatus = [&](int i) {
        ThermalUnit& u = data.TGenV[std::size_t(i)];
        ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(i)];
        // The former reason has to be read before it is cleared two lines below; the load test
        // needs it.
        const int r0 = t.m_commitReason;
        t.m_commitStatus = kCommitCandidate;
        t.m_commitReason = 0;
        if (c.m_monteCarlo && !t.m_outageStateFractions.empty()) {
            const std::size_t s = std::size_t(std::max(0, t.m_outageState));
            if (s < t.m_outageStateFractions.size() && t.m_outageStateFractions[s] < 1e-6f) {
                // Off, not unavailable: UpdateCommitHistory goes on counting off hours for the
                // first but writes -9999 for the second.
                t.m_commitStatus = kCommitOff;
                return;
            }
        }
        if (data.m_psOption != 4) {
            const bool hasLimits =
                !u.m_startLimits.empty() || !u.m_energyLimits.empty() || !u.m_runHourLimits.empty();
            if (hasLimits && !CheckOperationLimits(data, i)) {
                t.m_commitStatus = kCommitUnavailable;
                return;
            }
        }
        if (!u.InService || t.m_hourlyAvailability == 0) {
            t.m_commitStatus = kCommitUnavailable;
            return;
        }
        // HoursInState is positive for hours on and negative for hours off, so its size is the
        // time spent in the present state.
        const int inState = std::abs(u.HoursInState);
        bool lookAheadStep = true;
        if (t.m_prevStatus <= 0) {
            // Tested before MustRun, so a must-run unit also waits out its down time: 3 hours off
            // against a minimum of 5.6, rounded to 6, keeps it off.
            if (inState < WholeHours(u.MinimumDownTime)) {
                t.m_commitStatus = pipelineFirstPair ? kCommitCandidate : kCommitOff;
            } else if (u.MustRun) {
                t.m_commitStatus = kCommitOn;
            }
        } else if (u.MustRun) {
            t.m_commitStatus = kCommitOn;
        } else if (inState < WholeHours(u.MinimumUpTime)) {
            t.m_commitStatus = pipelineFirstPair ? kCommitCandidate : kCommitOn;
        } else {
            t.m_commitStatus = kCommitCandidate;
            if (startDateHour) {
                lookAheadStep = false;
            } else {
                const int a = u.LoadAreaIndex;
                std::vector<float> none;
                const std::vector<float>& loads =
                    (a >= 0 && a < data.m_loadAreaCount) ? data.LoadAreaV[std::size_t(a)].m_monthLoad : none;
                // The reference is the load of the hour before this one; `h - 1` is its 0-based
                // place in the month.
                const float x = (h > 1 && std::size_t(h - 1) < loads.size()) ? loads[std::size_t(h - 1)] : 0.0f;
                // A unit stopped now would have to stay down for its minimum down time. If the
                // load rises above the reference within that window the unit is kept on, unless
                // its former reason was 30 or more; either way the look-ahead list is skipped.
                if (!LoadStaysBelow(WholeHours(u.MinimumDownTime), x, loads, h, W)) {
                    if (r0 < 30) t.m_commitStatus = kCommitOn;
                    lookAheadStep = false;
                }
            }
        }
        if (lookAheadStep && c.m_lookAheadLogic && c.m_passType == 3 && !data.m_dispatchMode &&
            t.m_lookAheadStatusSet) {
            const int k = data.m_hour - 1;
            if (k >= 0 && std::size_t(k) < t.m_lookAheadStatusList.size()) {
                // Replaces whatever was found above, must-run and minimum times included. An hour
                // past the end of the list keeps the status found.
                t.m_commitStatus = t.m_lookAheadStatusList[std::size_t(k)];
            }
        }
    };
    ForUnitParts(data.Team(), data.m_thermalCount, std::max(1, data.PoolWorkerCount()), [&](int first, int last) {
        // The unit records are several KB and this loop reads a few fields of
        // each: fetch those of a unit a few places ahead so that the misses overlap.
        constexpr int kAhead = 6;
        for (int i = first; i < last; ++i) {
            // Keeps the look-ahead inside this part, so the reference never goes past the units at
            // hand.
            if (i + kAhead < last) {
                const ThermalUnit& a = data.TGenV[std::size_t(i + kAhead)];
                PrefetchFields(&a.InService, &a.MustRun, &a.HoursInState, &a.MinimumDownTime, &a.m_startLimits,
                               &a.m_energyLimits, &a.m_runHourLimits);
            }
            unitStatus(i);
        }
    });
}

// Needs the hour's final status while m_prevStatus still holds the hour before. A unit with 5
// hours on goes to 6 if it stays on, to -1 when it stops, then to -2.
int UpdateCommitHistory(TQData& data) {
    const bool firstHour = data.IsFirstHourOfStudy();
    for (int i = 0; i < data.m_thermalCount; ++i) {
        ThermalUnit& u = data.TGenV[std::size_t(i)];
        const ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(i)];
        const int p = t.m_prevStatus, c = t.m_commitStatus;
        if (firstHour && c == kCommitOff && p != kCommitOff) {
            // A large count makes the unit pass any ordinary minimum down time, so it can be
            // started in the next hours.
            u.HoursInState = -1000;
            continue;
        }
        const bool known = p == kCommitOn || p == kCommitOff || p == kCommitUnavailable;
        // From any other previous status there is no run to continue, and the count stays as it
        // is.
        if (!known) continue;
        if (c == kCommitOn) {
            u.HoursInState = p == kCommitOn ? u.HoursInState + 1 : 1;
        } else if (c == kCommitOff) {
            u.HoursInState = p == kCommitOff ? u.HoursInState - 1 : -1;
        } else if (c == kCommitUnavailable) {
            // Again large enough to meet the usual minimum times. The next on or off hour starts a
            // new count at 1 or -1.
            u.HoursInState = -9999;
        }
    }
    return 0;
}
