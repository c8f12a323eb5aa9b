// The Monte Carlo state of the hour, applied after commitment and before the
// dispatch: unit outage states within the outage limits, interface limit
// states, temperature deration, hourly-resource variation and transmission
// outage events with the network of the hour.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/RandomGenerator.h"
#include "engine/core/TQData.h"
#include "engine/elements/hourly/FixedOutput.h"
#include "engine/elements/hourly/HourlyCallees.h"
#include "engine/elements/hourly/HourlySeries.h"
#include "engine/elements/hourly/ThermalHourly.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"

namespace {

// Share of capacity left in the unit's outage state. A state outside the table counts as full
// capacity, so a unit without state data is never switched off by the callers' near-zero test.
float StateFraction(const Generator& unit) {
    const int s = unit.OutageState;
    if (s < 0 || s >= static_cast<int>(unit.OutageStateCapacity.size())) return 1.0f;
    return unit.OutageStateCapacity[static_cast<size_t>(s)];
}

void SetStatusOff(TQData& data, size_t unit) {
    auto& thermal = data.m_dispatchRecords.m_thermal;
    if (unit < thermal.size()) thermal[unit].m_commitStatus = 0;
}

// Factor of a deration curve at load ratio r: the last point whose ratio is
// not above r; 1 below the first point or without points.
float DerationFactor(const CapacityDerationCurve& curve, float r) {
    // Points must be in ascending ratio, because the loop stops at the first one above r. With
    // points (0.8, 0.95) and (0.9, 0.90), r = 0.85 gives 0.95 and r = 0.7 gives 1.
    float f = 1.0f;
    for (const auto& [ratio, factor] : curve.m_points) {
        if (r < ratio) break;
        f = factor;
    }
    return f;
}

// One hourly step of a transmission outage event (draws one number always).
void StepEvent(TransOutageEvent& event, bool allowed, RandomGenerator& generator) {
    // Drawn before any test, so the number of draws per hour depends only on the number of events
    // and not on their states or limits.
    const int u = generator.Next();
    if (event.m_frequency != 0 && event.m_duration != 0) {
        // An outage under way continues whatever the limits say. With a duration of 3 the counter
        // goes 1, 2, 3 over three hours; in the next hour it equals the duration and the event is
        // open to a new draw.
        if (event.m_hoursInOutage != 0 && event.m_hoursInOutage != static_cast<int>(event.m_duration)) {
            event.m_state = 0;
            ++event.m_hoursInOutage;
            return;
        }
        // Frequency over 8760 is the chance of a start in one hour: 87.6 gives 0.01, so a draw of
        // 327 or less starts the outage. The 9999 blocks a start that the limits do not allow.
        const double threshold = allowed ? u / 32767.0 : 9999.0;
        if (event.m_frequency / 8760.0 > threshold) {
            event.m_hoursInOutage = 1;
            event.m_state = 0;
            return;
        }
    }
    event.m_state = 1;
    event.m_hoursInOutage = 0;
}

}  // namespace

// Applies the steps in a fixed order: unit capacities first, then resources, then transmission.
// The network steps come last because each reads what the one before it wrote: event flags, branch
// availability, the change test, and the rebuilt topology.
int TQHourlyUpdater::updateMonteCarloOutages(TQData& data, HourlyCallees& callees, const CalendarDate& day) {
    const ::TQControl& control = data.TQControl;
    if (!control.m_monteCarlo) return 1;
    HourlyRunState& state = data.m_hourlyState;
    state.m_thermal.resize(data.TGenV.size());
    const size_t n = data.TGenV.size();

    // 1. Thermal outage states.
    if (control.m_maxHourlyGenOutages != 0 || control.m_nMinus1GenOutage != 0) {
        const int hourlyLimit = control.m_maxHourlyGenOutages != 0 ? control.m_maxHourlyGenOutages : 9999;
        const int totalLimit = control.m_nMinus1GenOutage != 0 ? control.m_nMinus1GenOutage : 9999;
        std::vector<int> order(n);
        std::iota(order.begin(), order.end(), 0);
        // Shuffles the units with one draw each, so the limits do not favour units early in the
        // table. With no units the body does not run and the modulo by n is not reached.
        for (size_t k = 0; k < n; ++k) std::swap(order[k], order[static_cast<size_t>(data.m_randomGenerator.Next()) % n]);
        int started = 0;
        int total = 0;
        for (const ThermalUnit& unit : data.TGenV) total += unit.OutageState > 0 ? 1 : 0;
        for (int i : order) {
            ThermalUnit& unit = data.TGenV[static_cast<size_t>(i)];
            if (unit.OutageHistory.empty()) continue;
            const int old = unit.OutageState;
            SelectOutageState(unit, data.m_hourOfRun);
            // Only leaving state 0 counts as a start; a move between two outage states, such as 1
            // to 2, does not.
            const bool starts = unit.OutageState != old && old == 0;
            if (starts) {
                ++started;
                ++total;
            }
            if (started <= hourlyLimit && total <= totalLimit) {
                ScaleBlocksToAvailableCapacity(unit, state.m_thermal[static_cast<size_t>(i)].m_maxCapacity);
                // A unit with no capacity left loses the commitment it was given earlier in the
                // hour.
                if (StateFraction(unit) < 0.000001f) SetStatusOff(data, static_cast<size_t>(i));
            } else if (starts) {
                unit.OutageState = 0;  // refused: the limit of the hour or of the run is reached
            }
        }
    } else {
        // Without limits the order of the units does not matter, so no shuffle numbers are drawn.
        for (size_t i = 0; i < n; ++i) {
            ThermalUnit& unit = data.TGenV[i];
            if (unit.OutageHistory.empty()) continue;
            SelectOutageState(unit, data.m_hourOfRun);
            ScaleBlocksToAvailableCapacity(unit, state.m_thermal[i].m_maxCapacity);
            if (StateFraction(unit) < 0.000001f) SetStatusOff(data, i);
        }
    }

    // 2. Interface limit states.
    if (control.m_interfaceLimitTransitionRate) {
        for (Interface& item : data.InterfaceV) item.ApplyLimitState(data.m_hourOfRun);
    }

    // 3. Temperature deration.
    const int hy = data.m_hour + 24 * (DayOfYear(day.GetYear(), day.GetMonth(), day.GetDay()) - 1);
    if (control.m_unitCapTemperatureDeration) {
        for (size_t i = 0; i < n; ++i) {
            ThermalUnit& unit = data.TGenV[i];
            if (unit.DerationAreaName.empty()) continue;
            float f = 1.0f;
            for (const LoadArea& area : data.LoadAreaV) {
                if (area.m_loadAreaName != unit.DerationAreaName) continue;
                // The hour of the year counts from 1: hour 5 of 1 February is 5 + 24 * 31 = 749,
                // read at index 748. An hour beyond the loaded data gives a load of 0.
                const float load = hy >= 1 && hy <= static_cast<int>(area.m_hourlyLoad.size()) ? area.m_hourlyLoad[static_cast<size_t>(hy - 1)] : 0.0f;
                if (area.m_yearPeakLoad != 0) f = DerationFactor(unit.m_capacityDeration, load / area.m_yearPeakLoad);
                break;
            }
            // The same rescaling as the outage states, from the deration copy.
            ScaleBlocksToCapacity(unit, f * state.m_thermal[i].m_maxCapacityDeration);
        }
    }

    // 4. Hourly resources with their random variation.
    const double base = control.m_baseMVA;
    ResetFixedTotals(data, kFixedHourlyResource);
    state.m_resource.resize(data.HourlyResourceV.size());
    for (size_t i = 0; i < data.HourlyResourceV.size(); ++i) {
        if (HourlyResourceOutOfService(data, i)) continue;
        const HourlyResourceUnit& unit = data.HourlyResourceV[i];
        // From MW to per unit: a multiplier of 80 with a shape value of 0.5 on a base of 100 gives
        // 0.4.
        double v = unit.DispatchMultiplier * ShapeValueAt(data, unit.DispatchShapeIndex, hy) / base;
        if (control.m_mcVariables[4]) v = VariedResourceOutput(data, v, unit.DispatchVariation, unit.Capacity, unit.DispatchPdf, true);
        SetHourlyResourceOutput(data, i, v);
    }

    // 5. The commitment-phase availability; reactances back.
    if (HasAvailabilitySources(data)) {
        for (Branch& br : data.BranchV) {
            // Must be saved before setBranchAvailability overwrites the hour's byte:
            // branchAvailabilityChanged compares against it in the dispatch phase outside the
            // look-ahead logic. Reactances set to 1e9 for branches that are out go back to the
            // values as read.
            br.m_savedAvailable1 = br.m_availableThisHour;
            if (br.m_availableThisHour == 0) br.X = br.m_savedReactance;
        }
    }
    // 6 to 9. Transmission events and the network of the hour.
    updateTransmissionOutages(data);
    // Runs after the events because it combines their forced-out and forced-in flags with the
    // maintenance windows.
    if (setBranchAvailability(data) != 0) return 1;
    // The day's topology flag belongs to the hourly update; the redraw
    // rebuilds the network of its own changes only.
    const bool changed = branchAvailabilityChanged(data);
    if (updateNodalGSF(data, changed) != 0) return 1;
    if (updateIslandNetExp(data, callees, changed) != 0) return 1;
    return removeNILAUnderIslands(data);
}

int TQHourlyUpdater::updateTransmissionOutages(TQData& data) {
    const ::TQControl& control = data.TQControl;
    HourlyRunState& state = data.m_hourlyState;
    if (!control.m_mcVariables[1] || !HasTransOutages(data)) return 0;
    state.m_transEventThisHour = false;
    // Cleared for every branch so that those of an ended event return. One active event is enough
    // to force a branch out, even if other events name it too.
    for (Branch& br : data.BranchV) {
        br.m_notForcedOut = 1;
        br.m_forcedIn = 0;
    }
    const bool htc = control.m_hydroThermalCoordination;
    const bool psRepeat = data.m_psOption == 4;
    bool firstPass = false;
    if (!control.m_multiPeriod) {
        // New outages are drawn once per day's hour; later passes replay them. With hydro-thermal
        // coordination that is iteration 0, with option 4 the first of the two day passes, and
        // otherwise every pass.
        firstPass = (!htc && (!psRepeat || !state.m_dayRepeatPass)) || (htc && state.m_htcIteration == 0);
    } else {
        // Multi-period runs draw only on the commitment pass, so the dispatch phase replays the
        // same outages.
        firstPass = !data.m_dispatchMode && state.m_multiPeriodPass == 0 &&
                    ((psRepeat && !state.m_dayRepeatPass) || (htc && state.m_htcIteration == 0) || (!psRepeat && !htc));
    }
    const size_t slot = static_cast<size_t>(std::clamp(data.m_hour, 1, 24) - 1);
    for (TransOutageEvent& event : data.TransOutageEventV) {
        bool allowed = true;
        if (control.m_oneTransContingency != 0) {
            int inOutage = 0;
            // The count includes events already stepped in this loop, so one that has just started
            // can use up the limit for those after it.
            for (const TransOutageEvent& other : data.TransOutageEventV) inOutage += other.m_state == 0 ? 1 : 0;
            if (inOutage >= control.m_oneTransContingency && event.m_state != 0) allowed = false;
        }
        if (control.m_maxHourlyTransOutages != 0) {
            int startedNow = 0;
            for (const TransOutageEvent& other : data.TransOutageEventV) startedNow += other.m_hoursInOutage == 1 ? 1 : 0;
            if (startedNow >= control.m_maxHourlyTransOutages) allowed = false;
        }
        if (event.m_replay.size() < 48) event.m_replay.resize(48, 0);
        if (firstPass) {
            StepEvent(event, allowed, data.m_randomGenerator);
            // States fill entries 0 to 23 and outage hours 24 to 47: hour 5 uses entries 4 and 28.
            event.m_replay[slot] = event.m_state;
            event.m_replay[24 + slot] = event.m_hoursInOutage;
        } else {
            // The replay draws no random numbers, so a repeated pass sees the same outages and
            // leaves the generator where it was.
            event.m_state = event.m_replay[slot];
            event.m_hoursInOutage = event.m_replay[24 + slot];
        }
        if (event.m_state != 0) continue;
        for (size_t m = 0; m < event.m_branchIndices.size(); ++m) {
            const int b = event.m_branchIndices[m];
            if (b < 0 || b >= static_cast<int>(data.BranchV.size())) continue;
            // A branch without an action of its own is forced out. The forced-in flag matters only
            // for branches whose Status is 0, as setBranchAvailability reads it for those alone.
            const int action = m < event.m_actions.size() ? event.m_actions[m] : 0;
            if (action == 0) {
                data.BranchV[static_cast<size_t>(b)].m_notForcedOut = 0;
            } else {
                data.BranchV[static_cast<size_t>(b)].m_forcedIn = 1;
            }
        }
        // A counter of 1 marks the hour the outage began, so the flag and the log line appear then
        // and not in the hours that follow; a replay of that hour raises them again.
        if (event.m_hoursInOutage == 1) {
            state.m_transEventThisHour = true;
            LogInfo(event.m_name + ": event happened...");
        }
    }
    return 0;
}
