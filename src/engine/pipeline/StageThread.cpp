/*
 * Carries one stage through the study on its own thread, in step with its neighbours. ThreadMain
 * enters the shared clock, runs the period and reports success with Finish or failure with Abort,
 * which also ends the other stages' waits. WalkPeriod moves the data object through years, months
 * and days; BeginHour publishes the hour reached, and the wait helpers hold the stage until the
 * clock shows that its rule holds. Work runs through Guarded, which turns exceptions and error
 * codes into a logged result of 1.
 */
#include "engine/pipeline/StageThread.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/LoopRules.h"
#include "engine/core/LoopSteps.h"
#include "engine/core/TQData.h"
#include "engine/pipeline/PipelineRules.h"
#include "engine/pipeline/StageClock.h"
#include "engine/pipeline/StageThreadSteps.h"

namespace {

// Days from the study start to the clock's day (negative before it).
long long DaysFromStart(const CalendarDate& start, int year, int month, int day) {
    // The day-of-year difference is wrong across a new year until the lengths of the years in
    // between are added. From 30 December 2023 to 2 January 2024 it is 2 - 364 = -362, plus 365
    // gives 3.
    long long days = DayOfYear(year, month, day) - DayOfYear(start.GetYear(), start.GetMonth(), start.GetDay());
    for (int y = start.GetYear(); y < year; ++y) days += DaysInYear(y);
    return days;
}

}  // namespace

// Hours run from 1 to 24 but the count starts at 0: hour 1 of the start day is 0, and hour 24 of
// the second day is 24 + 24 - 1 = 47.
long long StudyHourCount(const CalendarDate& start, int year, int month, int day, int hour) {
    return DaysFromStart(start, year, month, day) * 24 + hour - 1;
}

// The ring is sized for the look-ahead days plus two more: 3 days give 3 * 24 + 48 = 120 and 3 + 2
// = 5. A negative day count is treated as 0.
StageThread::StageThread(int position, TQData& data, StageClock& clock)
    : m_position(position), m_data(data), m_clock(clock) {
    const TQControl& control = data.TQControl;
    const int days = std::max(0, control.m_lookAheadDays);
    m_ring.Resize(days * 24 + 48, days + 2, static_cast<int>(data.TGenV.size()));
}

// Destroying a std::thread that is still joinable would terminate the program.
StageThread::~StageThread() { Join(); }

const std::string& StageThread::Name() const { return m_data.m_instanceName; }

void StageThread::AddFollower(StageThread* follower) {
    if (std::find(m_followers.begin(), m_followers.end(), follower) == m_followers.end()) m_followers.push_back(follower);
}

// The thread works on `this`, so the object must stay alive and in place until Join returns.
void StageThread::Start() { m_thread = std::thread([this] { ThreadMain(); }); }

void StageThread::Join() {
    if (m_thread.joinable()) m_thread.join();
}

void StageThread::ThreadMain() {
    // Starts as a failure, so a stage whose Enter returns false because of an abort also ends with
    // 1.
    int result = 1;
    if (m_clock.Enter(m_position)) {
        try {
            result = RunStudyPeriod();
        } catch (const std::exception& error) {
            LogPrefixedError(Name() + " ", std::string("Unknown exception in the stage run. ") + error.what());
            result = 1;
        } catch (...) {
            // An exception that left the thread function would terminate the whole program, so
            // unknown types are caught as well.
            LogPrefixedError(Name() + " ", "Unknown exception in the stage run.");
            result = 1;
        }
    }
    if (result == 0) {
        m_clock.Finish(m_position);
    } else {
        m_clock.Abort();
    }
    m_result = result;
    // Leave comes after Finish or Abort: if the stage were gone without being finished, the others
    // could be found waiting on a rule that cannot hold.
    m_clock.Leave(m_position);
}

long long StageThread::HourCount(int hour) const {
    return StudyHourCount(m_data.TQControl.m_startDate, m_data.m_year, m_data.m_month, m_data.m_day, hour);
}

// The count of the last hour plus one, so a study of one day gives 23 + 1 = 24.
long long StageThread::StudyHours() const {
    const CalendarDate& end = m_data.TQControl.m_endDate;
    return StudyHourCount(m_data.TQControl.m_startDate, end.GetYear(), end.GetMonth(), end.GetDay(), 24) + 1;
}

// Sets two zero-based counts: m_hourIndex restarts each year, while m_hour runs on from the study
// start. For a study that starts on 31 December, hour 1 of 1 January has m_hourIndex 0 and m_hour
// 24.
long long StageThread::BeginHour(int hour) {
    m_data.m_hour = hour;
    m_data.TQControl.m_hourIndex = (DayOfYear(m_data.m_year, m_data.m_month, m_data.m_day) - 1) * 24 + hour - 1;
    m_hour = HourCount(hour);
    m_clock.Publish(m_position, m_hour);
    return m_hour;
}

// Runs one step and reduces its outcome to 0 or 1. `plain` only leaves the stage name out of the
// exception message.
int StageThread::Guarded(const char* activity, const std::function<int()>& step, bool plain) {
    int result;
    try {
        result = step() != 0 ? 1 : 0;
    } catch (const std::exception& error) {
        const std::string text = std::string("Unknown exception in ") + activity + ".";
        if (plain) {
            LogError(text);
        } else {
            LogPrefixedError(Name() + " ", text);
        }
        LogError(error.what());
        return 1;
    } catch (...) {
        const std::string text = std::string("Unknown exception in ") + activity + ".";
        if (plain) {
            LogError(text);
        } else {
            LogPrefixedError(Name() + " ", text);
        }
        return 1;
    }
    // After an abort, steps fail merely because their waits return false, so only failures before
    // it are logged here.
    if (result != 0 && !m_clock.Aborted()) {
        LogPrefixedError(Name() + " ", std::string("The ") + activity + " failed on " + std::to_string(m_data.m_year) +
                                           "-" + std::to_string(m_data.m_month) + "-" + std::to_string(m_data.m_day) +
                                           " hour " + std::to_string(m_data.m_hour) + ".");
    }
    return result;
}

// Reads the clock through a Locked accessor, so it may be called only from inside a wait rule.
bool StageThread::LockedUpstreamDone() const {
    return m_upstream == nullptr || m_clock.LockedFinished(m_upstream->m_position);
}

// The hour is captured by value, and the rule is a named local because the clock may keep a
// pointer to it during the wait.
bool StageThread::WaitHourRule(const char* where) {
    const long long h = m_hour;
    const StageClock::Rule rule = [this, h] { return HourRule(h); };
    return m_clock.Wait(m_position, rule, where);
}

// Waits until the upstream stage is far enough for a window starting at `hour`; strictWindow picks
// which of the two rules decides. Without an upstream the rule holds at once. False means the run
// was aborted.
bool StageThread::WaitWindow(long long hour, int window, bool strictWindow, const char* where) {
    const StageClock::Rule rule = [this, hour, window, strictWindow] {
        if (m_upstream == nullptr) return true;
        const long long u = m_clock.LockedHour(m_upstream->m_position);
        const bool done = m_clock.LockedFinished(m_upstream->m_position);
        return strictWindow ? PipelineRules::LookAheadUpstream(hour, u, done, window)
                            : PipelineRules::CaesUpstream(hour, u, done, window);
    };
    return m_clock.Wait(m_position, rule, where);
}

int StageThread::FailureHook(long long hour) {
    if (m_failure.stage != m_position || m_failure.hour != hour) return 0;
    if (m_failure.throws) throw std::runtime_error("test failure of the stage");
    return 1;
}

// Always returns 1, so a caller can log and fail in one return statement.
int StageThread::LostStep(const char* what, long long hour) {
    const std::string from = m_upstream != nullptr ? m_upstream->Name() : std::string("its upstream");
    LogPrefixedError(Name() + " ", std::string("The ") + what + " of hour " + std::to_string(hour) +
                                       " since the study start is not in the hand-over slot of " + from +
                                       ": the stages lost step.");
    return 1;
}

void StageThread::SetActiveStageOnce() {
    if (m_activeStageSet) return;
    m_activeStageSet = true;
    SetActiveStage(m_data.m_stageNumber);
}

void StageThread::LogHourTiming(std::chrono::steady_clock::time_point started) {
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::string logLine, consoleLine;
    FormatStageTiming(m_data, milliseconds, m_data.m_loopSteps->IslandCount(m_data), logLine, consoleLine);
    if (!consoleLine.empty() && IsActiveStage(m_data.m_stageNumber)) LogConsole(consoleLine);
    LogQuiet(logLine);
}

// Annual data is updated before the monthly data, and both before the days that use them. The
// study dates cut only the outer ends: from 15 November 2023 to 10 February 2024, November starts
// on day 15, February stops on day 10, and December and January run in full.
int StageThread::WalkPeriod() {
    TQData& d = m_data;
    const TQControl& control = d.TQControl;
    LoopSteps& steps = *d.m_loopSteps;
    const CalendarDate& start = control.m_startDate;
    const CalendarDate& end = control.m_endDate;
    for (int year = start.GetYear(); year <= end.GetYear(); ++year) {
        d.m_year = year;
        // A stage commits every hour itself (look-ahead hours run only with
        // commit-all here): no look-ahead commitment to set up for the year.
        if (Guarded("annual data update", [&] { return steps.UpdateAnnualData(d); }) != 0) return 1;
        if (RunYearStart(year) != 0) return 1;
        d.ResetStorageForYear();
        const int firstMonth = year == start.GetYear() ? start.GetMonth() : 1;
        const int lastMonth = year == end.GetYear() ? end.GetMonth() : 12;
        for (int month = firstMonth; month <= lastMonth; ++month) {
            d.m_month = month;
            if (Guarded("monthly data update", [&] { return steps.UpdateMonthlyData(d); }) != 0) return 1;
            if (Guarded("hydro ps dispatch", [&] {
                    if (steps.UpdateRegionsMonthly(d) != 0) return 1;
                    return steps.HydroPSDispatch(d);
                }) != 0) {
                return 1;
            }
            if (Guarded("Dispatchable Load PHEV dispatch", [&] { return steps.PHEVDispatch(d); }) != 0) return 1;
            const int firstDay = (year == start.GetYear() && month == firstMonth) ? start.GetDay() : 1;
            const int lastDay = (year == end.GetYear() && month == lastMonth) ? end.GetDay() : DaysInMonth(year, month);
            for (int day = firstDay; day <= lastDay; ++day) {
                d.m_day = day;
                if (RunDay(firstDay, firstMonth) != 0) return 1;
            }
        }
        if (RunYearEnd() != 0) return 1;
    }
    return 0;
}

// Solves the hour once, or twice for the first hour of a year with the loss model on. There is no
// second pass when the commitment is read in, or in a final pass with m_psOption 4.
int StageThread::RunHourSteps(bool firstHourOfYear) {
    TQData& d = m_data;
    const TQControl& control = d.TQControl;
    if (control.m_lookAheadOn && !control.m_commitAll) return 0;
    for (bool redo = false;; redo = true) {
        if (Guarded("UC and ED", [&] { return RunHourStep(); }) != 0) return 1;
        // An abort by another stage ends this one too, even if its own step succeeded.
        if (m_clock.Aborted()) return 1;
        if (redo || !firstHourOfYear || !control.m_useLossModel || control.m_readCommitment == "1" ||
            (d.m_finalPass && d.m_psOption == 4)) {
            return 0;
        }
        // The first hour of the year again, now with the loss model's losses.
        d.m_useEstimatedLosses = false;
        // The commitment status is set up again before the second pass; `redo` is then true, which
        // ends the loop after it.
        if (Guarded("UC and ED", [&] { return d.m_loopSteps->InitializeCommitStatus(d); }) != 0) return 1;
    }
}

// Closes the hour: the commitment history is brought up to date before the hand-off. At hour 24
// the day also goes into the ring, under its count from the study start, if pumped storage or
// hydro is scheduled by day.
int StageThread::FinishHour() {
    TQData& d = m_data;
    LoopSteps& steps = *d.m_loopSteps;
    if (Guarded("commitment history update", [&] { return steps.UpdateCommitHistory(d); }) != 0) return 1;
    if (Guarded("hour hand-off", [&] { return steps.HandOff(d); }) != 0) return 1;
    if (d.m_hour == 24 && (d.m_psOption == 4 || d.TQControl.m_hydroThermalCoordination)) m_ring.PutDay(m_hour / 24, d);
    return 0;
}
