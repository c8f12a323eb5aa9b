// The 24 hours of a day of the market simulation, the hour steps of the
// pipeline's commitment and dispatch stages and their unit-state copies.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "common/Log.h"
#include "engine/core/GuardedStep.h"
#include "engine/core/LoopRules.h"
#include "engine/core/LoopSteps.h"
#include "engine/core/EmissionIterationSteps.h"
#include "engine/core/TQData.h"
#include "engine/lp/XA.h"

namespace {

// A negative result means that the bus has no position, and LMPAtBus tests for this before it uses
// the number as an index.
int BusPosition(const TQData& data, int busID) {
    return LookupKeyIndex(busID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
}

// A bus without a position prices at 0 rather than failing, so the hourly price records still
// receive a value for that element.
float LMPAtBus(TQData& data, int busID) {
    const int bus = BusPosition(data, busID);
    return bus < 0 ? 0.0f : data.m_loopSteps->BusLMP(data, bus);
}

// The order is fixed: output, outage state, available capacity. SaveStageState copies these into
// places 0 to 2 of its four-value record, and the outage state becomes a float so that one array
// can hold all three.
std::array<float, 3> ThermalHourValues(const ThermalUnit& unit) {
    return {unit.m_output, static_cast<float>(unit.OutageState), unit.m_hour.AvailableCap};
}

// A step whose failure the hour does not stop on: a warning naming the step
// and the object's clock.
void LogIgnoredHourFailure(const TQData& data, const char* step) {
    LogWarning(std::string(step) + " failed at " + std::to_string(data.m_year) + "/" + std::to_string(data.m_month) +
               "/" + std::to_string(data.m_day) + " Hour " + std::to_string(data.m_hour) + "; the hour goes on.");
}

// Shared by every data object in the process, hence atomic. Time is kept as whole nanoseconds so
// that it can be added with an integer fetch_add; relaxed order is enough because nothing else is
// synchronized through these counters.
std::atomic<long long> g_floorHours{0};
std::atomic<long long> g_floorNanoseconds{0};

}  // namespace

// The first character alone decides: an unset or empty variable and one that starts with 0 are
// off, while any other text, even "no", is on.
bool EnvironmentSwitch(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' && *v != '0';
}

// The static local reads the environment once, at the first call; setting the variable later in
// the run has no effect.
bool LPFloorWanted() {
    static const bool wanted = EnvironmentSwitch("TQ_LP_FLOOR");
    return wanted;
}

// Two different times come out of this call. The tally receives only the solve seconds reported by
// XAFloorSolveSeconds, while the return value is the wall time of the whole call, which
// RunHoursOfDay takes off the hour's timing.
double TallyLPFloor(TQData& data) {
    if (!data.xalp) return 0.0;
    const auto started = std::chrono::steady_clock::now();
    // A kind without a kept model (a case whose commitment is not by LP) or
    // without a previous hour's basis gives -1 and is left out.
    double seconds = 0.0;
    // Kept apart from the sum because a solve may report exactly 0.0 seconds and still has to
    // count as a timed hour.
    bool timed = false;
    for (int kind = 0; kind < 2; ++kind) {
        const double s = XAFloorSolveSeconds(*data.xalp, kind);
        if (s >= 0.0) {
            seconds += s;
            timed = true;
        }
    }
    // An hour counts once even when both kinds were timed: 0.25 s and 0.5 s add one hour and
    // 750,000,000 ns.
    if (timed) {
        g_floorHours.fetch_add(1, std::memory_order_relaxed);
        g_floorNanoseconds.fetch_add(static_cast<long long>(seconds * 1e9), std::memory_order_relaxed);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// The counters are read one after the other, so they are sure to belong together only when no hour
// is being tallied at the same time.
LPFloorTally GetLPFloorTally() {
    LPFloorTally tally;
    tally.hours = g_floorHours.load(std::memory_order_relaxed);
    tally.seconds = static_cast<double>(g_floorNanoseconds.load(std::memory_order_relaxed)) * 1e-9;
    return tally;
}

// With 0.49 in place of 0.5 an exact half cent goes down: 25.125 gives floor(2512.99) / 100 =
// 25.12. Since floor goes toward minus infinity, -25.125 gives -25.13. The arithmetic is in
// double, and only the result is narrowed.
float CapturePrice(float lmp) {
    return static_cast<float>(std::floor(static_cast<double>(lmp) * 100.0 + 0.49) / 100.0);
}

void FormatHourTiming(int hour, double milliseconds, int islands, std::string& logLine, std::string& consoleLine) {
    char head[64];
    std::snprintf(head, sizeof head, "Hour %2d done in %10.2f ms", hour, milliseconds);
    std::string suffix;
    if (islands >= 2) {
        char text[48];
        std::snprintf(text, sizeof text, "...%3d systems in this hour.", islands);
        suffix = text;
    }
    logLine = head + suffix;
    // The space before the suffix is added even when the suffix is empty, so a slow hour with
    // fewer than two islands ends in a blank.
    consoleLine = milliseconds > 1000.0 ? std::string(head) + " " + suffix : std::string();
}

bool ShouldRedrawOutages(int psOption, bool bidMarkup, bool markupPass, bool htc, bool lookAheadLogic, int passType,
                         bool finalPass) {
    const bool laterStage = lookAheadLogic && passType > 1;
    // Outside option 4, a run without bid mark-up redraws at each commitment stage. With mark-up,
    // the other pass keeps the outages it finds, unless hydro-thermal coordination runs a later
    // pipeline stage.
    if (psOption != 4) return !bidMarkup || markupPass || (htc && laterStage);
    // The final pass of option 4 keeps the first pass's outages in a plain run, so both passes see
    // the same units out. With mark-up on, a first-stage draw is left to the mark-up pass here,
    // because the line below refuses it in the first pass.
    if (finalPass) return (bidMarkup && markupPass) || laterStage;
    return !bidMarkup || laterStage;
}

// Each hour runs in a fixed order: hourly data, commitment and dispatch, accumulation, output,
// commitment history, hand-off, and last the copies kept for later passes, which need the solved
// prices and statuses. Returns 1 at the first step whose failure counts, leaving m_hour at that
// hour; after a full day m_hour is 25.
int TQData::RunHoursOfDay(int day, int month, int year, int firstDay, int firstMonth) {
    ::TQControl& control = TQControl;
    LoopSteps& steps = *m_loopSteps;
    LoopState& state = m_loopState;
    bool redo = false;
    bool initializePending = false;
    // The per-element vectors are sized before the loop because the captures below index them by
    // element position without a check. resize keeps existing entries, so earlier histories
    // survive.
    state.m_thermal.resize(TGenV.size());
    if (m_dispatchRecords.m_thermal.size() < TGenV.size()) m_dispatchRecords.m_thermal.resize(TGenV.size());
    state.m_hydro.resize(HydroGenV.size());
    state.m_caes.resize(CAESV.size());
    state.m_psPlant.resize(PSPlantV.size());

    for (m_hour = 1; m_hour <= 24; ++m_hour) {
        const auto started = std::chrono::steady_clock::now();
        m_dispatchMode = false;
        if (GuardedStep("hourly update", [&] { return steps.UpdateHourlyData(*this); }) != 0) return 1;

        const bool firstHourOfYear = m_hour == 1 && month == firstMonth && day == firstDay;
        // The emission passes name their steps as their own loop does, tell
        // the look-ahead the first hour of each month's days and solve every
        // hour once.
        const bool emissionPass = m_emissionSteps != nullptr;
        // With firstDay 1 and firstMonth 1, hour 1 of 1 February is a first hour for an emission
        // pass but not for the normal run.
        const bool lookAheadFirstHour = emissionPass ? m_hour == 1 && day == firstDay : firstHourOfYear;
        // The returns inside this lambda end the step, not the day; the day ends when GuardedStep
        // passes on a nonzero result or turns an exception into 1.
        if (GuardedStep(emissionPass ? "SC UC and ED" : "UC and ED", [&] {
                for (;;) {
                    if (redo && initializePending) {
                        if (steps.InitializeCommitStatus(*this) != 0) return 1;
                        initializePending = false;
                    }
                    // Look-ahead takes precedence over bid mark-up, which takes precedence over
                    // the plain solve; committing all units switches the look-ahead off.
                    if (control.m_lookAheadOn && !control.m_commitAll) {
                        // A failed look-ahead pass does not stop the hour; the log names it.
                        if (steps.RunLookAheadHour(*this, lookAheadFirstHour) != 0)
                            LogIgnoredHourFailure(*this, "Look-ahead commitment");
                        initializePending = firstHourOfYear;
                    } else if (control.m_bidMarkupModel) {
                        if (steps.RunBidMarkupHour(*this) != 0) return 1;
                    } else if (steps.UCEDForEnergyAndAS(*this) != 0) {
                        return 1;
                    }
                    // These cases accept the first solve: an emission pass, an hour after the redo
                    // flag was set, and the final pass of option 4.
                    if (emissionPass || redo || (m_finalPass && m_psOption == 4)) return 0;
                    if (!firstHourOfYear) {
                        initializePending = false;
                        return 0;
                    }
                    initializePending = true;
                    // The first hour is solved again only with the loss model on and commitment
                    // not read in.
                    if (!control.m_useLossModel || control.m_readCommitment == "1") return 0;
                    // The first hour of the year again, now with the loss model's losses.
                    m_useEstimatedLosses = false;
                    // The flag is declared outside the hour loop and is not cleared, so the first
                    // hour is solved at most twice and each later hour of the day leaves after one
                    // solve.
                    redo = true;
                }
            }) != 0) {
            return 1;
        }
        const double floorMilliseconds = LPFloorWanted() ? TallyLPFloor(*this) : 0.0;

        if (GuardedStep("output prosessor", [&] { return steps.AccumulateHour(*this, m_finalPass); }) != 0) return 1;
        if (m_emissionSteps != nullptr && GuardedStep("output prosessor", [&] {
                return m_emissionSteps->AccumulateHourlyEmission(*this);
            }) != 0) {
            return 1;
        }
        if (m_finalPass && m_writeHourResults &&
            GuardedStep(emissionPass ? "output prosessor" : "output writer",
                        [&] { return steps.WriteHourlyOutput(*this); }) != 0) {
            return 1;
        }
        // These two calls are not wrapped in GuardedStep: a nonzero result ends the day without a
        // message from here, and an exception travels on to the caller.
        if (steps.UpdateCommitHistory(*this) != 0) return 1;
        if (steps.HandOff(*this) != 0) return 1;

        const std::size_t slot = static_cast<std::size_t>(m_hour - 1);
        // Multiplying by the MVA base turns the per-unit sum into MW.
        state.m_hourlyUnservedLoad[slot] = m_dispatchRecords.m_totalUnservedEnergy * control.m_baseMVA;
        // Only the first pass of option 4 fills these histories; the final pass leaves them as
        // recorded.
        if (m_psOption == 4 && !m_finalPass) {
            for (std::size_t p = 0; p < PSPlantV.size(); ++p) {
                const PSPlant& plant = PSPlantV[p];
                // The empty test protects the front() call below. A skipped plant keeps whatever
                // price its slot already held.
                if (plant.ScheduleMode < 4 || plant.NumUnits < 1 || plant.m_unitIndex.empty()) continue;
                const PumpedStorageUnit& first = PSGenV[static_cast<std::size_t>(plant.m_unitIndex.front())];
                state.m_psPlant[p].m_hourPrice[slot] = CapturePrice(LMPAtBus(*this, first.BusID));
            }
            for (std::size_t i = 0; i < CAESV.size(); ++i) {
                state.m_caes[i].m_hourPrice[slot] = CapturePrice(LMPAtBus(*this, CAESV[i].BusID));
            }
            for (std::size_t i = 0; i < TGenV.size(); ++i) {
                state.m_thermal[i].m_hourStatus[slot] = m_dispatchRecords.m_thermal[i].m_commitStatus;
                state.m_thermal[i].m_hourValues[slot] = ThermalHourValues(TGenV[i]);
            }
        }
        // Unlike the captures above, these prices are stored unrounded, and in the first and final
        // pass alike.
        if (control.m_hydroThermalCoordination) {
            for (std::size_t i = 0; i < HydroGenV.size(); ++i) {
                state.m_hydro[i].m_hourPrice[slot] = LMPAtBus(*this, HydroGenV[i].BusID);
                state.m_hydro[i].m_hourOutput[slot] = HydroGenV[i].m_output;
            }
            // Later coordination passes do not overwrite the thermal values of pass 0 here.
            if (control.m_htcPass == 0) {
                for (std::size_t i = 0; i < TGenV.size(); ++i) {
                    state.m_thermal[i].m_hourValues[slot] = ThermalHourValues(TGenV[i]);
                }
            }
        }

        const double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count() -
            floorMilliseconds;
        std::string logLine, consoleLine;
        FormatHourTiming(m_hour, milliseconds, emissionPass ? 0 : steps.IslandCount(*this), logLine, consoleLine);
        if (emissionPass) {
            // Every hour of an emission pass goes to the console and the log.
            LogInfo(logLine);
        } else {
            LogQuiet(logLine);
            if (!consoleLine.empty()) LogConsole(consoleLine);
        }
    }
    return 0;
}

// Resources and limits are set first, then outages are redrawn if the rule asks for it, so that
// the commitment sees the new outage states. The resource update and the commitment itself fail
// only on a positive result; the limits and the redraw fail on any nonzero one.
int TQData::RunHourCommitment() {
    ::TQControl& control = TQControl;
    LoopSteps& steps = *m_loopSteps;
    if (steps.UpdateHourlyResource(*this) > 0) return 1;
    if (steps.SetTransmissionLimits(*this) != 0) return 1;
    if (control.m_monteCarlo && !control.m_multiPeriod &&
        ShouldRedrawOutages(m_psOption, control.m_bidMarkupModel, m_markupPass, control.m_hydroThermalCoordination,
                            control.m_lookAheadLogic, control.m_passType, m_finalPass) &&
        steps.UpdateMonteCarloOutages(*this) != 0) {
        return 1;
    }
    if (steps.RunUnitCommitment(*this) > 0) return 1;
    // Must follow the commitment, which may leave units at the candidate code.
    return ClearCandidateStatus() > 0 ? 1 : 0;
}

// Only a failed resource update ends this stage. Unlike in RunHourCommitment, the result of
// setting the transmission limits is not tested.
int TQData::RunHourDispatch() {
    ::TQControl& control = TQControl;
    LoopSteps& steps = *m_loopSteps;
    if (steps.UpdateHourlyResource(*this) > 0) return 1;
    steps.ApplyConditionalConstraints(*this);
    steps.SetTransmissionLimits(*this);
    if (control.m_quickStartUC) steps.PrepareQuickStartUnits(*this);
    // The stage goes on after a failed dispatch, re-dispatch or reserve check;
    // the log names a failed dispatch or re-dispatch. The reserve check logs
    // its own error line and its result is not used.
    if (steps.RunEconomicDispatch(*this) != 0) LogIgnoredHourFailure(*this, "Economic dispatch");
    if (control.m_quickStartUC && steps.QuickStartReDispatch(*this) != 0)
        LogIgnoredHourFailure(*this, "Quick-start re-dispatch");
    steps.CheckCommitmentReserve(*this);
    return 0;
}

int TQData::ClearCandidateStatus() {
    for (ThermalDispatch& unit : m_dispatchRecords.m_thermal) {
        if (unit.m_commitStatus <= kCommitCandidate) unit.m_commitStatus = kCommitOff;
    }
    return 0;
}

namespace {

// The member pointer picks the first- or second-stage array, so both stages share one layout. An
// hour index outside 0 to 8783 (366 days of 24 hours) stores nothing.
void SaveStageState(TQData& data, std::vector<std::array<float, 4>> ThermalLoopState::*arrays) {
    const int k = data.TQControl.m_hourIndex;
    if (k < 0 || k >= 8784) return;
    data.m_loopState.m_thermal.resize(data.TGenV.size());
    if (data.m_dispatchRecords.m_thermal.size() < data.TGenV.size()) data.m_dispatchRecords.m_thermal.resize(data.TGenV.size());
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        ThermalLoopState& unit = data.m_loopState.m_thermal[i];
        std::vector<std::array<float, 4>>& stage = unit.*arrays;
        if (stage.size() < 8784) stage.resize(8784);
        const std::array<float, 3> values = ThermalHourValues(data.TGenV[i]);
        const int status = data.m_dispatchRecords.m_thermal[i].m_commitStatus;
        stage[static_cast<std::size_t>(k)] = {values[0], values[1], values[2], static_cast<float>(status)};
    }
}

}  // namespace

int TQData::SaveStage1UnitState() {
    SaveStageState(*this, &ThermalLoopState::m_stage1);
    return 0;
}

int TQData::SaveStage2UnitState() {
    SaveStageState(*this, &ThermalLoopState::m_stage2);
    return 0;
}

// Takes over one hour, the one at this object's own hour index. A unit whose upstream array does
// not reach that hour keeps its present record.
void TQData::CopyStage1UnitState(const TQData& upstream) {
    const int k = TQControl.m_hourIndex;
    if (k < 0 || k >= 8784) return;
    m_loopState.m_thermal.resize(TGenV.size());
    const std::size_t count = std::min(m_loopState.m_thermal.size(), upstream.m_loopState.m_thermal.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<std::array<float, 4>>& from = upstream.m_loopState.m_thermal[i].m_stage1;
        if (static_cast<std::size_t>(k) >= from.size()) continue;
        std::vector<std::array<float, 4>>& to = m_loopState.m_thermal[i].m_stage1;
        if (to.size() < 8784) to.resize(8784);
        to[static_cast<std::size_t>(k)] = from[static_cast<std::size_t>(k)];
    }
}

void TQData::CopyPSPlantSchedule(const TQData& upstream) {
    const int k = TQControl.m_hourIndex;
    m_loopState.m_psPlant.resize(PSPlantV.size());
    for (std::size_t p = 0; p < PSPlantV.size() && p < upstream.m_loopState.m_psPlant.size(); ++p) {
        if (PSPlantV[p].ScheduleMode <= 3 || PSPlantV[p].NumUnits < 1) continue;
        const std::vector<float>& from = upstream.m_loopState.m_psPlant[p].m_plannedHourly;
        std::vector<float>& to = m_loopState.m_psPlant[p].m_plannedHourly;
        // The extra 24 places hold a window that starts late in the year: from index 8783 it runs
        // to 8806, inside 8808.
        if (to.size() < 8784 + 24) to.resize(8784 + 24, 0.0f);
        for (int h = k; h < k + 24; ++h) {
            if (h >= 0 && static_cast<std::size_t>(h) < from.size()) to[static_cast<std::size_t>(h)] = from[static_cast<std::size_t>(h)];
        }
    }
}

// Off-peak hours are marked first and peaks afterwards, so a peak's neighbour is 3 even below the
// threshold. On a flat day no hour is below the threshold, the peak is the last hour, and hours 22
// and 23 become 3 while the rest become 2.
std::array<int, 24> ClassifyDayHours(const std::array<float, 24>& netLoad) {
    std::array<int, 24> types{};
    std::array<float, 24> load = netLoad;
    const auto [low, high] = std::minmax_element(load.begin(), load.end());
    // For loads from 100 to 200 MW the threshold is 120, so an hour at 115 is off-peak.
    const float threshold = *low + 0.2f * (*high - *low);

    // The hour of the highest load, the last one among equals (ascending order).
    const auto highestHour = [](const std::array<float, 24>& values) {
        std::array<int, 24> order;
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return values[a] < values[b]; });
        return order.back();
    };
    const auto markPeak = [&](int peak) {
        types[peak] = 3;
        if (peak > 0) types[peak - 1] = 3;
        if (peak < 23) types[peak + 1] = 3;
    };

    const int peak = highestHour(load);
    types[peak] = 3;
    for (int h = 0; h < 24; ++h) {
        if (load[h] < threshold) types[h] = 1;
    }
    markPeak(peak);
    // Flatten the hill around the peak down to the lower of its two feet.
    int left = peak;
    while (left > 0 && load[left - 1] < load[left]) --left;
    int right = peak;
    while (right < 23 && load[right + 1] < load[right]) ++right;
    // With feet at 120 and 150 the hill drops to 120, which lets the next search find a separate
    // second peak elsewhere in the day.
    const float foot = std::min(load[left], load[right]);
    for (int h = left + 1; h <= right; ++h) load[h] = foot;
    markPeak(highestHour(load));

    for (int& type : types) {
        if (type != 1 && type != 3) type = 2;
    }
    return types;
}
