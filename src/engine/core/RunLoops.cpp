// The trial loop, the market simulation with its pipeline stage copies, the
// year/month/day walk of the study period and the day with its repeats.
#include <cstdio>
#include <ctime>
#include <string>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/EngineServices.h"
#include "engine/core/GuardedStep.h"
#include "engine/core/LoopRules.h"
#include "engine/core/LoopSteps.h"
#include "engine/core/RunFiles.h"
#include "engine/core/TQData.h"
#include "engine/lp/XASolverContext.h"

namespace {

// The hourly updates tell a day's first pass from its repeat, and the
// coordination iteration, by these; the dispatch builds and reads the
// pumped-storage adjustments only in the pass whose results are kept.
void MarkDayPass(TQData& data) {
    // These are copies, so this has to run after m_finalPass and m_htcPass are settled for a pass
    // and before its hours start. A day that is not repeated has m_finalPass true from
    // ResetForDay, so its single pass counts as the final one.
    data.m_hourlyState.m_dayRepeatPass = data.m_finalPass;
    data.m_hourlyState.m_htcIteration = data.TQControl.m_htcPass;
    data.m_dispatchRecords.m_finalDayPass = data.m_finalPass;
}

// One pipeline stage object: its role, its pass type with no look-ahead day
// and with one or more, whether it dispatches, whether it writes the results
// (no look-ahead day / one or more), its stage number and whether it belongs
// to the six-stage chain only.
struct StageSpec {
    EngineInstances::Role role;
    int passTypeTwoStages;
    int passTypeSixStages;
    bool dispatchMode;
    bool writesTwoStages;
    bool writesSixStages;
    int stageNumber;
    bool chainOnly;
};

// Numbering starts at 2 because the object that runs the market simulation is stage 1. With 0
// look-ahead days only the first row is used, and stage 2 writes the results; with 1 or more all
// rows are used, and stage 6 writes them.
constexpr StageSpec kStages[] = {
    {EngineInstances::DispatchData, 2, 1, true, true, false, 2, false},
    {EngineInstances::CommitData_2, 0, 2, false, false, false, 3, true},
    {EngineInstances::DispatchData_2, 0, 2, true, false, false, 4, true},
    {EngineInstances::CommitData_LookAhead, 0, 3, false, false, false, 5, true},
    {EngineInstances::DispatchData_LookAhead, 0, 3, true, false, true, 6, true},
};

}  // namespace

// Runs the simulation once, or m_numTrials times with Monte Carlo on. The first step that returns
// a non-zero result ends the run with 1, and the remaining trials and the closing figures are
// skipped.
int TQData::RunTrials(EngineInstances& instances, PipelineService& pipeline) {
    ::TQControl& control = TQControl;
    int trials = 1;
    if (control.m_monteCarlo) {
        const std::uint32_t seed = control.m_seedFromClock ? static_cast<std::uint32_t>(std::time(nullptr))
                                                           : static_cast<std::uint32_t>(control.m_randomSeed);
        // Seeded once, ahead of the loop, so that the trials draw on from one random sequence;
        // seeding inside the loop with a fixed seed would restart it for each trial.
        m_randomGenerator.Seed(seed);
        trials = control.m_numTrials;
    }
    for (m_trial = 1; m_trial <= trials; ++m_trial) {
        if (control.m_monteCarlo) {
            LogInfo("  ");
            LogInfo("Working on iteration: " + std::to_string(m_trial));
            if (m_runFiles != nullptr) {
                m_runFiles->AppendReport(RunFiles::RandomOutageSummaryMC,
                                         "\n\nIter_" + std::to_string(m_trial) + ",******,******,******,******,\n");
            }
        }
        // This step also runs for the single pass without Monte Carlo, with trial number 1.
        if (GuardedStep("monte carlo initialization", [&] { return InitTrial(m_trial); }) != 0) return 1;
        if (GuardedStep("market simulation", [&] {
                return control.m_multiPeriod ? m_loopSteps->RunMultiPeriodSimulation(*this)
                                             : RunMarketSimulation(instances, pipeline);
            }) != 0) {
            return 1;
        }
    }
    // The loop leaves the clock's trial one past the last; it stays on the last.
    m_trial = trials;
    // The benchmarks' closing figures (TQ_PASS_FIGURES=1, as for the hours'
    // pass figures): the run's LP solves and dispatch steps.
    if (!EnvironmentSwitch("TQ_PASS_FIGURES")) return 0;
    const XASolveTimes solves = GetXASolveTimes();
    // The count test avoids a division by zero when no solve of a kind took place. Example: 4
    // solves in 0.02 s give a mean of 5 ms.
    const auto meanMs = [](long long count, double seconds) { return count > 0 ? seconds * 1000.0 / count : 0.0; };
    char line[160];
    std::snprintf(line, sizeof line, "LP solves: %lld cold (mean %.3f ms), %lld warm (mean %.3f ms)",
                  solves.coldSolves, meanMs(solves.coldSolves, solves.coldSeconds), solves.warmSolves,
                  meanMs(solves.warmSolves, solves.warmSeconds));
    LogQuiet(line);
    if (LPFloorWanted()) {
        const LPFloorTally floor = GetLPFloorTally();
        std::snprintf(line, sizeof line, "LP floor: %lld hours, mean %.3f ms per hour", floor.hours,
                      meanMs(floor.hours, floor.seconds));
        LogQuiet(line);
    }
    double flowSeconds = 0.0, priceSeconds = 0.0;
    long long rows = 0;
    if (m_loopSteps != nullptr && m_loopSteps->DispatchStepFigures(flowSeconds, priceSeconds, rows)) {
        std::snprintf(line, sizeof line, "Dispatch steps: flows %.3f s, prices %.3f s, %lld violation rows",
                      flowSeconds, priceSeconds, rows);
        LogQuiet(line);
    }
    return 0;
}

// Runs one trial's simulation, either on this object alone or as a pipeline in which this object
// is the first stage. PrepareRun comes before the copies are made, so that each stage starts from
// the prepared data.
int TQData::RunMarketSimulation(EngineInstances& instances, PipelineService& pipeline) {
    ::TQControl& control = TQControl;
    if (PrepareRun() != 0) return 1;
    if (!control.m_lookAheadLogic) control.m_lookAheadDays = 0;
    // Set again for each trial, because the pipeline branch below turns the flag off on this same
    // object.
    control.m_writesResults = true;
    m_stageNumber = 1;
    if (!control.m_lookAheadLogic) {
        control.m_passType = 2;
        return RunPeriodLoop();
    }

    // Pipeline: the stage copies, made and flagged here on the main thread
    // before any stage thread starts; binding, starting, waiting and stopping
    // are the pipeline's.
    const int days = control.m_lookAheadDays;
    for (const StageSpec& spec : kStages) {
        if (spec.chainOnly && days < 1) continue;
        TQData& stage = instances.Get(spec.role);
        // The assignment replaces the whole stage object, control block included, so the settings
        // that tell the stages apart must follow it.
        stage = *this;
        stage.TQControl.m_passType = days < 1 ? spec.passTypeTwoStages : spec.passTypeSixStages;
        stage.m_dispatchMode = spec.dispatchMode;
        stage.m_stageNumber = spec.stageNumber;
        stage.TQControl.m_writesResults = days < 1 ? spec.writesTwoStages : spec.writesSixStages;
        if (spec.chainOnly) stage.m_stageEnabled = true;
        // A later stage writes the results, so this object gives up that role. The first table row
        // is not tied to the longer chain, so this line is reached whatever the number of days.
        control.m_writesResults = false;
    }
    // This object's own pass type, matching its copies: 1 at the head of the six-stage chain, 2
    // when there are just two stages.
    control.m_passType = days >= 1 ? 1 : 2;
    return pipeline.RunStages(instances, days);
}

// Walks the study years, with output files opened and closed once per year. The annual update runs
// first, so the storage reset reads the plant data as that update left it. Needs m_loopSteps to be
// set, since it is dereferenced without a test.
int TQData::RunPeriodLoop() {
    ::TQControl& control = TQControl;
    LoopSteps& steps = *m_loopSteps;
    const CalendarDate& start = control.m_startDate;
    const CalendarDate& end = control.m_endDate;
    for (int year = start.GetYear(); year <= end.GetYear(); ++year) {
        m_year = year;
        if (RunAnnualUpdate(year) != 0) return 1;
        if (GuardedStep("opening hourly output files", [&] { return steps.OpenOutputFiles(*this); }) != 0) return 1;
        // Headers belong to the first trial only; later trials open the files for the same years
        // without writing them again.
        if (m_trial == 1 &&
            GuardedStep("writing headers into output files", [&] { return steps.WriteOutputHeaders(*this); }) != 0) {
            return 1;
        }
        ResetStorageForYear();
        if (RunYearMonths(year) != 0) return 1;
        if (GuardedStep("closing hourly output files", [&] {
                // The summaries are written while the files are still open, and a failure here
                // returns before they are closed.
                if (steps.WriteYearlySummaries(*this) != 0) return 1;
                return steps.CloseOutputFiles(*this);
            }) != 0) {
            return 1;
        }
    }
    return 0;
}

// Look-ahead initialization follows the data update within the same guarded step, so a failure of
// either is reported as a failed annual update.
int TQData::RunAnnualUpdate(int year) {
    LoopSteps& steps = *m_loopSteps;
    return GuardedStep("annual data update", [&] {
        if (steps.UpdateAnnualData(*this) != 0) return 1;
        if (!TQControl.m_lookAheadOn) return 0;
        LogInfo("Initializing variables for look-ahead algorithms");
        return steps.InitializeLookAhead(*this, year);
    });
}

int TQData::RunYearMonths(int year) {
    LoopSteps& steps = *m_loopSteps;
    const CalendarDate& start = TQControl.m_startDate;
    const CalendarDate& end = TQControl.m_endDate;
    {
        // Only the first and last study years are cut short. A study from 15 March 2024 to 10
        // February 2025 walks months 3 to 12 of 2024 and months 1 to 2 of 2025.
        const int firstMonth = year == start.GetYear() ? start.GetMonth() : 1;
        const int lastMonth = year == end.GetYear() ? end.GetMonth() : 12;
        for (int month = firstMonth; month <= lastMonth; ++month) {
            m_month = month;
            if (GuardedStep("monthly data update", [&] { return steps.UpdateMonthlyData(*this); }) != 0) return 1;
            if (GuardedStep("hydro ps dispatch", [&] {
                    if (steps.UpdateRegionsMonthly(*this) != 0) return 1;
                    return steps.HydroPSDispatch(*this);
                }) != 0) {
                return 1;
            }
            if (GuardedStep("Dispatchable Load PHEV dispatch", [&] { return steps.PHEVDispatch(*this); }) != 0) {
                return 1;
            }
            // The start and end days apply only in the study's first and last month. In the
            // example above March 2024 begins on day 15, February 2025 ends on day 10, and the
            // months between run in full.
            const int firstDay = (year == start.GetYear() && month == firstMonth) ? start.GetDay() : 1;
            const int lastDay = (year == end.GetYear() && month == lastMonth) ? end.GetDay() : DaysInMonth(year, month);
            for (int day = firstDay; day <= lastDay; ++day) {
                m_day = day;
                if (RunDay(firstDay, firstMonth) != 0) return 1;
            }
        }
    }
    return 0;
}

// Runs the hours of one day as often as the options ask. Without storage option 4 or hydro-thermal
// coordination there is one pass. Option 4 alone gives two: a first pass, a price adjustment and a
// final pass. With coordination the day repeats until m_finalPass has been turned on by one of the
// steps called in the loop. A failing step or pass returns 1 at once.
int TQData::RunDay(int firstDay, int firstMonth) {
    ::TQControl& control = TQControl;
    LoopSteps& steps = *m_loopSteps;
    if (GuardedStep("daily update", [&] { return steps.UpdateDailyData(*this); }) != 0) return 1;
    if (m_emissionSteps != nullptr) {
        // An emission pass runs each day once: no start-of-day resets and no
        // repeats of the day.
        m_hourlyState.m_topologyChangedToday = false;
        MarkDayPass(*this);
        return RunHoursOfDay(m_day, m_month, m_year, firstDay, firstMonth);
    }
    if (control.m_hydroThermalCoordination) control.m_htcPass = 0;
    if (control.m_modelEmission == 3 && steps.UpdateEmissionDaily(*this) != 0) return 1;
    // Must come before MarkDayPass and the loop below, because it decides m_finalPass and may
    // change m_psOption.
    ResetForDay();
    // A new day starts on the day's own network; a repeated pass keeps what
    // the earlier passes changed.
    m_hourlyState.m_topologyChangedToday = false;
    MarkDayPass(*this);
    if (RunHoursOfDay(m_day, m_month, m_year, firstDay, firstMonth) != 0) return 1;
    for (;;) {
        // Stored after each pass, before the adjustments and the preparation of a repeat can alter
        // the state the pass ended with.
        StoreDayEndState();
        if (m_psOption != 4 && !control.m_hydroThermalCoordination) return 0;
        if (m_psOption == 4 && !m_finalPass && steps.AdjustPSPriceDay(*this) != 0) return 1;
        if (control.m_hydroThermalCoordination && steps.HydroReDispatchDay(*this) != 0) return 1;
        PrepareDayRepeat();
        // The marks are refreshed because the steps above may have changed the pass flag or the
        // coordination count since the previous pass.
        MarkDayPass(*this);
        if (RunHoursOfDay(m_day, m_month, m_year, firstDay, firstMonth) != 0) return 1;
        if (!control.m_hydroThermalCoordination || m_finalPass) {
            FinishDayRepeat();
            return 0;
        }
    }
}

// Gives the day its starting lines, decides whether its first pass is also its last, and records
// the network state before any hour has run.
int TQData::ResetForDay() {
    for (PSPlantLoopState& plant : m_loopState.m_psPlant) {
        plant.m_pumpLine = 0.0f;
        plant.m_genLine = 200.0f;
    }
    for (CAESLoopState& unit : m_loopState.m_caes) {
        // Replaces the lines ResetStorageForYear derived from the unit's pump price. An emission
        // pass does not run this daily reset, so there the yearly values are not overwritten here.
        unit.m_pumpLine = 0.0f;
        unit.m_genLine = 200.0f;
    }
    m_finalPass = true;
    if (m_psOption == 4) {
        if (m_psUnitCount > 0) {
            m_finalPass = false;
        } else {
            // With no storage units there is nothing to adjust, so the option drops to 1. It is
            // not restored here, so later days do not ask for a storage repeat either.
            m_psOption = 1;
        }
    }
    // Coordination always needs a repeat, so it overrides the choice made above, even when there
    // are no storage units.
    if (TQControl.m_hydroThermalCoordination) m_finalPass = false;
    for (Branch& branch : BranchV) {
        branch.m_savedAvailable1 = branch.m_availablePrevPass;
        branch.m_savedAvailable2 = branch.m_availableThisHour;
    }
    m_loopState.m_branchAvailabilityChanged = false;
    // Sized to the shifter list, so that slot i holds the day-start value of shifter i.
    m_loopState.m_internalShifterDayStart.resize(InternalShifterV.size());
    for (std::size_t i = 0; i < InternalShifterV.size(); ++i) {
        m_loopState.m_internalShifterDayStart[i] = InternalShifterV[i].m_value;
    }
    m_loopState.m_externalShifterDayStart.resize(ExternalShifterV.size());
    for (std::size_t i = 0; i < ExternalShifterV.size(); ++i) {
        m_loopState.m_externalShifterDayStart[i] = ExternalShifterV[i].m_value;
    }
    return 0;
}

// Puts storage back to its starting point each year, in every trial; no volume is carried over
// from the year before.
int TQData::ResetStorageForYear() {
    LoopState& state = m_loopState;
    state.m_psPlant.resize(PSPlantV.size());
    for (std::size_t p = 0; p < PSPlantV.size(); ++p) {
        PSPlantLoopState& plant = state.m_psPlant[p];
        plant.m_storageChange = 0.0f;
        plant.m_storageVolume = PSPlantV[p].StartVolume;
        // The level is kept both in the loop state and on the plant, and the two must start out
        // equal.
        PSPlantV[p].m_storageLevel = PSPlantV[p].StartVolume;
        plant.m_lastPumpLine = -100.0f;
        plant.m_lastGenLine = -100.0f;
    }
    state.m_caes.resize(CAESV.size());
    for (std::size_t i = 0; i < CAESV.size(); ++i) {
        const CAESUnit& unit = CAESV[i];
        CAESLoopState& caes = state.m_caes[i];
        // Example: a MaxPumpPrice of 40 with m_pumpRequired 0.8 gives a pump line of 30 and a
        // generation line of 24.
        caes.m_pumpLine = 0.75f * unit.MaxPumpPrice;
        caes.m_genLine = 0.75f * unit.MaxPumpPrice * unit.m_pumpRequired;
        caes.m_lastPumpLine = -100.0f;
        caes.m_lastGenLine = -100.0f;
    }
    return 0;
}
