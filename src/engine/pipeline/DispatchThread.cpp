// A dispatch stage: the study period on its own data object, every hour
// dispatching the commitment its upstream commitment stage handed on,
// accumulating the hour and, in the stage that writes results, writing it.
#include <chrono>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/LoopSteps.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/output/writers/TQOutputAccumulator.h"
#include "engine/pipeline/PipelineRules.h"
#include "engine/pipeline/StageClock.h"
#include "engine/pipeline/StageThread.h"

// Runs a stage as a series of steps that each return 0 to go on and nonzero to stop.
// RunStudyPeriod prepares the data object and gives control to WalkPeriod; the year, day and hour
// methods then work on that same m_data. Within a day, each hour passes from waiting on
// neighbouring stages through update, dispatch, accumulation and storing to FinishHour. Stages
// meet through the clock, which tells how far each has come, and through the rings, where
// RunHourStep and StorePairResults leave what other stages read. HourRule is the condition that
// ties a stage's pace to both its upstream and its followers.
bool DispatchThread::HourRule(long long h) const {
    const TQControl& control = m_data.TQControl;
    // A stage without an upstream is held back by its followers alone.
    if (m_upstream != nullptr &&
        !PipelineRules::DispatchUpstream(h, m_clock.LockedHour(m_upstream->Position()),
                                         m_clock.LockedFinished(m_upstream->Position()), m_lookAheadRun,
                                         control.m_stageWindow[1])) {
        return false;
    }
    for (const StageThread* follower : m_followers) {
        const int f = follower->Position();
        // A finished follower no longer counts, otherwise its last hour would hold this stage back
        // for good.
        if (!m_clock.LockedFinished(f) &&
            !PipelineRules::DispatchFollower(h, m_clock.LockedHour(f), control.m_stageWindow[3])) {
            return false;
        }
    }
    return true;
}

int DispatchThread::RunStudyPeriod() {
    if (Guarded("preparation of the run", [&] { return m_data.PrepareRun(); }) != 0) return 1;
    return WalkPeriod();
}

int DispatchThread::RunYearStart(int) {
    TQData& d = m_data;
    LoopSteps& steps = *d.m_loopSteps;
    if (!d.TQControl.m_writesResults) return 0;
    if (Guarded("opening hourly output files", [&] { return steps.OpenOutputFiles(d); }) != 0) return 1;
    // Headers go in on trial 1 alone; later trials open the files and leave the headers out.
    if (d.m_trial == 1 &&
        Guarded("writing headers into output files", [&] { return steps.WriteOutputHeaders(d); }) != 0) {
        return 1;
    }
    return 0;
}

int DispatchThread::RunYearEnd() {
    TQData& d = m_data;
    LoopSteps& steps = *d.m_loopSteps;
    // The same test as in RunYearStart, so a stage closes files only if it was one that opened
    // them.
    if (!d.TQControl.m_writesResults) return 0;
    return Guarded("closing hourly output files", [&] {
        // The summaries' own result is not a reason to stop.
        steps.WriteYearlySummaries(d);
        return steps.CloseOutputFiles(d);
    }, true);
}

int DispatchThread::RunDay(int firstDay, int firstMonth) {
    TQData& d = m_data;
    TQControl& control = d.TQControl;
    LoopSteps& steps = *d.m_loopSteps;
    if (Guarded("daily update", [&] { return steps.UpdateDailyData(d); }) != 0) return 1;
    if (control.m_modelEmission == 3 &&
        Guarded("daily update", [&] { return steps.UpdateEmissionDaily(d); }) != 0) {
        return 1;
    }
    d.ResetForDay();
    // Days count as single pass only when neither m_psOption 4 nor hydro-thermal coordination is
    // on, the two modes treated below as repeating a day.
    m_clock.SetSinglePassDays(m_position, !(d.m_psOption == 4 || control.m_hydroThermalCoordination));
    d.m_finalPass = true;
    d.m_dispatchRecords.m_finalDayPass = true;
    // Pair results are kept by the stages outside the look-ahead run; the flag is lowered again
    // after hour 24.
    m_storeStageArrays = !m_lookAheadRun;
    if (m_lookAheadRun) {
        // The look-ahead stage waits for its upstream to be a window past
        // the day before the day's storage schedules.
        const long long dayStart = BeginHour(1);
        if (!WaitWindow(dayStart, control.m_stageWindow[1], false, "CAES scheduling")) return 1;
        if (ScheduleCaesWindow(dayStart) != 0) return 1;
    }

    for (int hour = 1; hour <= 24; ++hour) {
        SetActiveStageOnce();
        // Taken before the wait, so the logged time of an hour includes the time spent waiting for
        // other stages.
        const auto started = std::chrono::steady_clock::now();
        BeginHour(hour);
        d.m_dispatchMode = true;
        if (!WaitHourRule("dispatch hour")) return 1;
        const bool dayRepeatModes = d.m_psOption == 4 || control.m_hydroThermalCoordination;
        // On a later pass with look-ahead days, a day-repeating mode takes the hour's storage from
        // the upstream instead of working it out by repeats here.
        if (control.m_passType > 1 && control.m_lookAheadDays > 0 && dayRepeatModes && m_upstream != nullptr) {
            if (CopyStorageHourFromUpstream() != 0) return 1;
            control.m_htcPass = control.m_htcIterations;
        }
        // The commitment order is built after the hourly update because it has to see this hour's
        // data; a failure of either ends the day.
        if (Guarded("hourly update", [&] {
                if (steps.UpdateHourlyData(d) != 0) return 1;
                return ConstructCommitmentOrder(d);
            }) != 0) {
            return 1;
        }
        const bool firstHourOfYear = hour == 1 && d.m_month == firstMonth && d.m_day == firstDay;
        if (RunHourSteps(firstHourOfYear) != 0) return 1;
        if (Guarded("output prosessor", [&] { return steps.AccumulateHour(d, d.m_finalPass); }, true) != 0) return 1;
        // Must follow AccumulateHour: the unit costs and revenues stored here are read from the
        // accumulator.
        if (m_storeStageArrays && StorePairResults() != 0) return 1;
        if (d.m_finalPass && control.m_writesResults &&
            Guarded("output writer", [&] { return steps.WriteHourlyOutput(d); }, true) != 0) {
            return 1;
        }
        if (FinishHour() != 0) return 1;
        LogHourTiming(started);
    }
    m_storeStageArrays = false;
    d.FinishDayRepeat();
    return 0;
}

int DispatchThread::RunHourStep() {
    TQData& d = m_data;
    const TQControl& control = d.TQControl;
    if (!WaitHourRule("dispatch hour")) return 0;  // aborted: the caller sees it
    d.m_dispatchMode = true;
    if (CopyCommitmentFromUpstream() != 0) return 1;
    if (control.m_useLossModel && m_upstream != nullptr && CopyDeliveryFactors(m_hour) != 0) return 1;
    // Day values are fetched once per day, at hour 1, under the day index m_hour / 24.
    if ((d.m_psOption == 4 || control.m_hydroThermalCoordination) && d.m_hour == 1 && control.m_passType > 1 &&
        control.m_lookAheadDays > 0 && m_upstream != nullptr && CopyDayValuesFromUpstream(m_hour / 24) != 0) {
        return 1;
    }
    if (FailureHook(m_hour) != 0) return 1;
    // A nonzero result leaves before the saves below, so a failed hour's commitment is never put
    // into the ring.
    const int result = d.TQControl.m_bidMarkupModel ? d.m_loopSteps->RunBidMarkupHour(d) : d.RunHourDispatch();
    if (result != 0) return 1;
    d.SaveHourUnitState();
    m_ring.PutCommitment(m_hour, d);
    // The hour's prices are known now.
    if (RecordHandOverHour(false) != 0) return 1;
    RecordDayPrices();
    return 0;
}

int DispatchThread::CopyCommitmentFromUpstream() {
    if (m_upstream == nullptr) return 0;
    TQData& d = m_data;
    const TQControl& control = d.TQControl;
    // The ring gives null when it does not hold the hour, which ends the step as lost rather than
    // dispatching an old commitment.
    const std::vector<ThermalHandOver>* units = m_upstream->Ring().Commitment(m_hour);
    if (units == nullptr) return LostStep("commitment", m_hour);
    const std::size_t count = std::min(units->size(), d.TGenV.size());
    // Grown to cover every thermal unit, not just the copied ones, so the day-state loop below can
    // index the records by unit.
    if (d.m_dispatchRecords.m_thermal.size() < d.TGenV.size()) d.m_dispatchRecords.m_thermal.resize(d.TGenV.size());
    for (std::size_t i = 0; i < count; ++i) {
        const ThermalHandOver& from = (*units)[i];
        ThermalUnit& unit = d.TGenV[i];
        ThermalDispatch& record = d.m_dispatchRecords.m_thermal[i];
        record.m_commitStatus = from.status;
        record.m_commitReason = from.reason;
        // Two outage states travel separately: the dispatch one goes to the record, the other to
        // the unit itself.
        record.m_outageState = from.dispatchOutageState;
        unit.OutageState = from.outageState;
        unit.CapacityDeration = from.derating;
    }
    // The day's carried state comes only from producers that record it.
    const bool dayRecorded = d.m_psOption == 4 || control.m_hydroThermalCoordination;
    if (d.m_hour == 1 && dayRecorded && !d.IsFirstHourOfStudy()) {
        // The state wanted is that of the day before: on the study's second day m_hour / 24 is 1,
        // so day 0 is read. The first hour of the study is excluded above, as its index would be
        // -1.
        const std::vector<ThermalDayHandOver>* days = m_upstream->Ring().Day(m_hour / 24 - 1);
        if (days == nullptr) return LostStep("day-end commitment state", m_hour);
        for (std::size_t i = 0; i < std::min(days->size(), d.TGenV.size()); ++i) {
            d.TGenV[i].HoursInState = (*days)[i].hoursInState;
            d.m_dispatchRecords.m_thermal[i].m_prevStatus = (*days)[i].previousStatus;
        }
    }
    return 0;
}

int DispatchThread::StorePairResults() {
    TQData& d = m_data;
    const TQControl& control = d.TQControl;
    const int pass = control.m_passType;
    // Only passes 1 and 2 form a pair; any other pass stores nothing and is not an error.
    if (pass != 1 && pass != 2) return 0;
    if (pass == 1) {
        d.SaveStage1UnitState();
    } else {
        if (m_upstream != nullptr) {
            if (control.m_lookAheadDays > 0) {
                const std::vector<PairResult>* first = m_upstream->Ring().Pair(0, m_hour);
                if (first == nullptr) return LostStep("first-pair result", m_hour);
                // The first pair's result is copied into this stage's own ring, so that slots 0
                // and 1 for the hour can both be read from there.
                m_ring.PairSlot(0, m_hour) = *first;
            }
        }
        d.SaveStage2UnitState();
    }
    // Pass 1 fills slot 0 and pass 2 fills slot 1.
    std::vector<PairResult>& slot = m_ring.PairSlot(pass - 1, m_hour);
    // Every unit starts from a fresh PairResult, so without an accumulator, or for a unit past its
    // list, cost and revenue keep their initial values and nothing stays from an earlier use of
    // the slot.
    slot.assign(d.TGenV.size(), PairResult{});
    const TQOutputAccumulator* accumulator = d.m_outputAccumulator;
    const std::vector<UnitHour>* hours = accumulator != nullptr ? &accumulator->m_units[0] : nullptr;
    for (std::size_t i = 0; i < d.TGenV.size(); ++i) {
        PairResult& r = slot[i];
        r.output = d.TGenV[i].m_output;
        r.status = i < d.m_dispatchRecords.m_thermal.size() ? d.m_dispatchRecords.m_thermal[i].m_commitStatus : 0;
        if (hours != nullptr && i < hours->size()) {
            r.cost = (*hours)[i].m_totalCost;
            r.revenue = (*hours)[i].m_revenue;
        }
    }
    return 0;
}
