// A commitment stage: the study period on its own data object, hour by hour
// committing the units that its follower dispatch stage then dispatches.
#include <chrono>
#include <sstream>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/LoopSteps.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/pipeline/LookAheadAdjust.h"
#include "engine/pipeline/PipelineRules.h"
#include "engine/pipeline/StageClock.h"
#include "engine/pipeline/StageThread.h"
#include "engine/pipeline/StageThreadSteps.h"

namespace {

// Selects the units whose look-ahead figures are logged; the keys have no effect on the results.
bool TracedUnit(int key) { return key == 6674 || key == 7629 || key == 10055 || key == 12906; }

}  // namespace

// Tells whether hour h may start: the upstream stage must satisfy its rule over m_stageWindow[1],
// and each unfinished follower its own over m_stageWindow[3]. A false result means waiting on, not
// failure.
bool CommitThread::HourRule(long long h) const {
    const TQControl& control = m_data.TQControl;
    const int window = control.m_stageWindow[1];
    const int ring = control.m_stageWindow[3];
    // The first stage of a chain has no upstream and is held back only by its followers.
    if (m_upstream != nullptr &&
        !PipelineRules::CommitUpstream(h, m_clock.LockedHour(m_upstream->Position()),
                                       m_clock.LockedFinished(m_upstream->Position()), window)) {
        return false;
    }
    for (const StageThread* follower : m_followers) {
        const int f = follower->Position();
        // A finished follower no longer moves its hour forward, so testing it could hold this
        // stage forever.
        if (m_clock.LockedFinished(f)) continue;
        if (!PipelineRules::CommitFollower(h, m_clock.LockedHour(f), m_clock.LockedSinglePassDays(f), ring)) {
            return false;
        }
    }
    return true;
}

// The data object is prepared once, before the first day; if that fails, no day is walked.
int CommitThread::RunStudyPeriod() {
    if (Guarded("preparation of the run", [&] { return m_data.PrepareRun(); }) != 0) return 1;
    return WalkPeriod();
}

// Runs the day-level steps first and the 24 hours after them, because the look-ahead adders, the
// commitment order and the day's re-dispatch must be in place before hour 1 is committed. The
// first failing step ends the day with 1.
int CommitThread::RunDay(int firstDay, int firstMonth) {
    TQData& d = m_data;
    TQControl& control = d.TQControl;
    LoopSteps& steps = *d.m_loopSteps;
    const int days = control.m_lookAheadDays;
    if (Guarded("daily update", [&] { return steps.UpdateDailyData(d); }) != 0) return 1;
    if (control.m_modelEmission == 3 &&
        Guarded("daily update", [&] { return steps.UpdateEmissionDaily(d); }) != 0) {
        return 1;
    }
    if (control.m_passType == 3 && LookAheadAdjust() != 0) return 1;
    // Either mode is enough to repeat the day, but only in a later pass with look-ahead days, as
    // the condition below requires.
    const bool dayRepeatModes = d.m_psOption == 4 || control.m_hydroThermalCoordination;
    if (control.m_passType > 1 && days > 0 && dayRepeatModes) {
        // The day's re-dispatch steps run on what the upstream dispatch
        // stage has priced for the day: wait until it is past the day.
        const long long dayStart = BeginHour(1);
        // Differs from HourRule in its follower test: it is made once for the start of the day,
        // with CommitDayFollower, and does not look at single-pass days. The day start is captured
        // by value, so the rule keeps testing the same hour while it waits.
        const StageClock::Rule rule = [this, dayStart] {
            const TQControl& c = m_data.TQControl;
            if (m_upstream != nullptr &&
                !PipelineRules::CommitUpstream(dayStart, m_clock.LockedHour(m_upstream->Position()),
                                               m_clock.LockedFinished(m_upstream->Position()), c.m_stageWindow[1])) {
                return false;
            }
            for (const StageThread* follower : m_followers) {
                if (!m_clock.LockedFinished(follower->Position()) &&
                    !PipelineRules::CommitDayFollower(dayStart, m_clock.LockedHour(follower->Position()),
                                                      c.m_stageWindow[3])) {
                    return false;
                }
            }
            return true;
        };
        // An ended wait without a fulfilled rule gives up the day, since the upstream prices
        // copied next may not be complete.
        if (!m_clock.Wait(m_position, rule, "day start")) return 1;
        d.m_dispatchMode = false;
        // Has to precede both adjustments, which would otherwise work on prices from before the
        // upstream dispatch.
        if (m_upstream != nullptr && CopyDayPricesFromUpstream(dayStart) != 0) return 1;
        if (d.m_psOption == 4 &&
            Guarded("pumped-storage price adjustment", [&] { return steps.AdjustPSPriceDay(d); }) != 0) {
            return 1;
        }
        if (control.m_hydroThermalCoordination) {
            int iteration = 0;
            // The body runs before the test, so a count of 0 still gives one re-dispatch; a count
            // of 3 gives three.
            do {
                if (Guarded("hydro re-dispatch", [&] { return steps.HydroReDispatchDay(d); }) != 0) return 1;
                ++iteration;
            } while (iteration < control.m_htcIterations);
        }
        // Follows both adjustments so that the adjusted day is what gets stored, and comes before
        // the day is prepared for its repeat.
        StoreDaySchedules();
        // Integer division turns the study hour into a day index: a day starting at hour 48 is day
        // 2, counted from 0.
        RecordDayValues(dayStart / 24);
        d.PrepareDayRepeat();
    }

    for (int hour = 1; hour <= 24; ++hour) {
        SetActiveStageOnce();
        const auto started = std::chrono::steady_clock::now();
        // Also needed for hour 1, although the day-level steps may have begun it already, because
        // this loop sets the position for each hour itself.
        BeginHour(hour);
        d.m_dispatchMode = false;
        if (Guarded("hourly update", [&] { return steps.UpdateHourlyData(d); }) != 0) return 1;
        // The year is not compared, so a study that passes the same day and month again sets this
        // once more.
        const bool firstHourOfYear = hour == 1 && d.m_month == firstMonth && d.m_day == firstDay;
        if (RunHourSteps(firstHourOfYear) != 0 || FinishHour() != 0) return 1;
        // Comes after the hour has been run and finished, so a failed hour is not recorded for
        // hand-over.
        if (RecordHandOverHour(m_copyCaes) != 0) return 1;
        LogHourTiming(started);
    }
    return 0;
}

// Waits for its turn, commits one hour and publishes it in the ring. The commitment is put there
// only after it has succeeded, so a failed hour leaves no new entry.
int CommitThread::RunHourStep() {
    TQData& d = m_data;
    const TQControl& control = d.TQControl;
    if (!WaitHourRule("commitment hour")) return 0;  // aborted: the caller sees it
    d.m_dispatchMode = false;
    // A later pass takes the next hour's delivery factors from its upstream.
    if (control.m_useLossModel && control.m_passType > 1 && m_hour + 1 < StudyHours() &&
        CopyDeliveryFactors(m_hour + 1) != 0) {
        return 1;
    }
    if (FailureHook(m_hour) != 0) return 1;
    // With the bid mark-up model the hour is committed and dispatched twice
    // by the model, in place of the stage's own commitment.
    const int result = control.m_bidMarkupModel ? d.m_loopSteps->RunBidMarkupHour(d) : d.RunHourCommitment();
    if (result != 0) return 1;
    d.SaveHourUnitState();
    m_ring.PutCommitment(m_hour, d);
    if ((control.m_passType == 2 || control.m_passType == 3) && control.m_lookAheadDays > 0 && m_upstream != nullptr) {
        // The first pair's results of the hour go on down the chain (the
        // plant schedules travel in the day slots).
        const std::vector<PairResult>* first = m_upstream->Ring().Pair(0, m_hour);
        // The upstream no longer offers the hour, so the chain cannot be continued and the step
        // fails rather than passing on stale values.
        if (first == nullptr) return LostStep("first-pair result", m_hour);
        // Copied by value into this stage's own ring, so it does not depend on how long the
        // upstream keeps its slot.
        m_ring.PairSlot(0, m_hour) = *first;
    }
    return 0;
}

// Sums the results of two upstream passes over a window starting at this day, derives a cost adder
// and an adjusted average cost per unit from them, and stores both in the dispatch records before
// the commitment order is rebuilt. Without an upstream it returns early and leaves records and
// order unchanged.
int CommitThread::LookAheadAdjust() {
    TQData& d = m_data;
    const TQControl& control = d.TQControl;
    const CalendarDate& start = control.m_startDate;
    // The average costs read below come from the hourly update. On the study's first day no hour
    // has run yet, so hour 1 is updated here; later days find values already present.
    if (d.m_month == start.GetMonth() && d.m_day == start.GetDay()) {
        d.m_hour = 1;
        if (Guarded("hourly update", [&] { return d.m_loopSteps->UpdateHourlyData(d); }) != 0) return 1;
    }
    const long long dayStart = BeginHour(1);
    int window = control.m_stageWindow[1];
    // The pair results of the window are read from the upstream ring below, so the wait has to
    // come first.
    if (!WaitWindow(dayStart, window, true, "look-ahead adjustment")) return 1;
    // The window ends with the study.
    window = PipelineRules::WindowHours(dayStart, StudyHours(), window);
    if (m_upstream == nullptr) return 0;

    const std::size_t count = d.TGenV.size();
    std::vector<LookAheadUnit> units(count);
    for (std::size_t i = 0; i < count; ++i) {
        units[i].loadType = d.TGenV[i].LoadClass;
        units[i].flac1 = d.TGenV[i].m_hour.FullLoadAvgCost;
    }
    const HandOverRing& ring = m_upstream->Ring();
    for (long long hour = dayStart; hour < dayStart + window; ++hour) {
        const std::vector<PairResult>* first = ring.Pair(0, hour);
        const std::vector<PairResult>* second = ring.Pair(1, hour);
        if (first == nullptr || second == nullptr) return LostStep("pair result", hour);
        // Stops at the shortest of the three lists; a unit beyond it gains nothing from this hour.
        for (std::size_t i = 0; i < count && i < first->size() && i < second->size(); ++i) {
            LookAheadWindowSums& s = units[i].sums;
            const PairResult& a = (*first)[i];
            const PairResult& b = (*second)[i];
            s.firstCost += a.cost;
            s.firstRevenue += a.revenue;
            s.firstEnergy += a.output;
            // Only hours with a positive status count, while cost, revenue and output are added
            // whatever the status. Statuses 1, 0 and 1 give two hours.
            s.firstHours += a.status > 0 ? 1 : 0;
            s.secondCost += b.cost;
            s.secondRevenue += b.revenue;
            s.secondEnergy += b.output;
            s.secondHours += b.status > 0 ? 1 : 0;
        }
    }
    ComputeLookAheadAdjustment(units, control.m_baseMVA);
    // The list only grows here, so existing records keep their other fields.
    if (d.m_dispatchRecords.m_thermal.size() < count) d.m_dispatchRecords.m_thermal.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        ThermalDispatch& record = d.m_dispatchRecords.m_thermal[i];
        record.m_lookAheadCostAdder = units[i].costAdder;
        record.m_lookAheadFLAC1 = units[i].lookAheadFLAC;
    }
    // The traced units' window sums, then (once every unit has its values)
    // their adders.
    for (std::size_t i = 0; i < count; ++i) {
        const ThermalUnit& unit = d.TGenV[i];
        if (!TracedUnit(unit.GeneratorKey)) continue;
        const LookAheadWindowSums& s = units[i].sums;
        std::ostringstream first;
        first << d.m_instanceName << " LookAheadAdjust -- Thermal Name, " << unit.GeneratorName << ", LoadType, "
              << units[i].loadType << ", FirstCommitHours," << s.firstHours << ", SecondCommitHours," << s.secondHours
              << ", FirstTotalRevenue," << s.firstRevenue << ", FirstTotalCost," << s.firstCost
              << ", SecondTotalRevenue," << s.secondRevenue << ", SecondTotalCost," << s.secondCost << ", FLAC_1,"
              << units[i].flac1;
        LogQuiet(first.str());
    }
    for (std::size_t i = 0; i < count; ++i) {
        const ThermalUnit& unit = d.TGenV[i];
        if (!TracedUnit(unit.GeneratorKey)) continue;
        std::ostringstream second;
        second << d.m_instanceName << " LookAheadAdjust 2 -- Thermal Name, " << unit.GeneratorName << ", LoadType, "
               << units[i].loadType << ", LookAheadCostAdder," << units[i].costAdder << ", LookAheadFLAC_1,"
               << units[i].lookAheadFLAC;
        LogQuiet(second.str());
    }
    // Comes last so that the order is built with the new adders and costs in place; its failure is
    // the result of the whole adjustment.
    return Guarded("commitment order", [&] { return ConstructCommitmentOrder(d); });
}
