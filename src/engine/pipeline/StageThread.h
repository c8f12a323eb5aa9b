// The pipeline's stage threads. A stage runs the whole study period on its
// own copy of the data object in its own std::thread: a commitment stage
// (CommitThread) commits every hour, a dispatch stage (DispatchThread)
// dispatches the commitment its upstream stage handed on, accumulates the
// hour and, in the stage that writes results, writes it. Stages keep their
// distance by the wait rules (PipelineRules.h) on the run's StageClock and
// hand values on through their HandOverRing.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/pipeline/HandOverRing.h"

class TQData;
class StageClock;

// Test hooks of a run: one stage fails (returns 1, or throws) at one of its
// hour counts.
struct StageFailureHook {
    int stage = -1;           // chain position, -1 none
    long long hour = 0;       // hour count since the study start
    bool throws = false;
};

class StageThread {
public:
    // `position` is the stage's place in the chain (0 CommitData ..
    // 5 DispatchData_LookAhead) and its number on the clock.
    StageThread(int position, TQData& data, StageClock& clock);
    virtual ~StageThread();
    StageThread(const StageThread&) = delete;
    StageThread& operator=(const StageThread&) = delete;

    void SetUpstream(StageThread* upstream) { m_upstream = upstream; }
    void AddFollower(StageThread* follower);
    void SetFailureHook(const StageFailureHook& hook) { m_failure = hook; }
    // The look-ahead commitment stage hands on its upstream's CAES values.
    void SetCopyCaes(bool copy) { m_copyCaes = copy; }

    // Starts the thread on its whole-period run; Join waits for its end.
    void Start();
    void Join();
    // 0 after a whole-period run that ended normally, 1 otherwise.
    int Result() const { return m_result; }

    int Position() const { return m_position; }
    TQData& Data() { return m_data; }
    const TQData& Data() const { return m_data; }
    const HandOverRing& Ring() const { return m_ring; }
    const std::string& Name() const;

protected:
    virtual int RunStudyPeriod() = 0;

    // The hour count of the data object's clock (its day and `hour`).
    long long HourCount(int hour) const;
    // Sets the clock's hour, the hour-of-year index and publishes the count.
    long long BeginHour(int hour);
    // A step: its result, or 1 after an exception, logged with the stage
    // name ("Unknown exception in <activity>."; `plain` without the name).
    // A step that returns failure gets a line naming the stage, activity,
    // date and hour.
    int Guarded(const char* activity, const std::function<int()>& step, bool plain = false);
    // Wait-rule helpers: false when the run was aborted.
    bool WaitHourRule(const char* where);
    bool WaitWindow(long long hour, int window, bool strictWindow, const char* where);
    // The test hook of this stage and hour.
    int FailureHook(long long hour);
    void LogHourTiming(std::chrono::steady_clock::time_point started);
    void SetActiveStageOnce();
    // The period walk shared by both kinds: years, months, days.
    int WalkPeriod();
    virtual int RunYearStart(int year) { (void)year; return 0; }
    virtual int RunYearEnd() { return 0; }
    virtual int RunDay(int firstDay, int firstMonth) = 0;
    // The hour's wait rule of this stage (commitment or dispatch).
    virtual bool HourRule(long long hour) const = 0;
    // The stage's own step of the hour: wait rule, copies, commitment or
    // dispatch, records. 0 also when the run was aborted meanwhile.
    virtual int RunHourStep() = 0;
    // The hour step unless the look-ahead commitment takes the hour, again
    // at the first hour of a year with the loss model's losses. 1 when it
    // failed or the run was aborted.
    int RunHourSteps(bool firstHourOfYear);
    // The commitment history, the hand-off and at hour 24 the day-end state.
    int FinishHour();
    bool LockedUpstreamDone() const;
    // A ring slot that holds another hour than `hour`: logged, fails the run.
    int LostStep(const char* what, long long hour);

    // ---- Storage and network hand-over (StageStorage.cpp) ----
    // The upstream's delivery factors of `hour` into the own buses and areas.
    int CopyDeliveryFactors(long long hour);
    // The hour's delivery factors, storage prices, CAES values (relayed from
    // the upstream with `copyCaes`) and, at hour 24, the day values.
    int RecordHandOverHour(bool copyCaes);
    // A dispatch stage: the hour's prices into the day's price arrays.
    void RecordDayPrices();
    // A commitment stage's day start: the day's prices (and hydro schedules)
    // the upstream recorded; after the day's steps the schedules into the
    // year-indexed arrays.
    int CopyDayPricesFromUpstream(long long dayStart);
    void StoreDaySchedules();
    // A commitment stage after the day's re-dispatch steps: the day's
    // price lines and the prices it scheduled with.
    void RecordDayValues(long long day);
    // A dispatch stage of a later pair at hour 1: those day prices.
    int CopyDayValuesFromUpstream(long long day);
    // A dispatch stage of a later pair: the hour's storage schedules and the
    // pumped-storage price lines from the upstream.
    int CopyStorageHourFromUpstream();
    // The hours of the study (the last hour count + 1).
    long long StudyHours() const;
    // The look-ahead dispatch stage's day start: each CAES unit's schedule
    // cost check over the window; status and updated maximum pumping price
    // per unit.
    int ScheduleCaesWindow(long long dayStart);
    std::vector<int> m_caesStatus;
    std::vector<float> m_caesMaxPumpPrice;

    const int m_position;
    TQData& m_data;
    StageClock& m_clock;
    StageThread* m_upstream = nullptr;
    std::vector<StageThread*> m_followers;
    HandOverRing m_ring;
    StageFailureHook m_failure;
    bool m_activeStageSet = false;
    bool m_copyCaes = false;
    long long m_hour = 0;  // the current hour count

private:
    void ThreadMain();
    std::thread m_thread;
    int m_result = 1;
};

class CommitThread final : public StageThread {
public:
    using StageThread::StageThread;

protected:
    int RunStudyPeriod() override;
    int RunDay(int firstDay, int firstMonth) override;
    bool HourRule(long long hour) const override;
    int RunHourStep() override;

private:
    int LookAheadAdjust();
};

class DispatchThread final : public StageThread {
public:
    DispatchThread(int position, TQData& data, StageClock& clock, bool lookAheadRun)
        : StageThread(position, data, clock), m_lookAheadRun(lookAheadRun) {}

protected:
    int RunStudyPeriod() override;
    int RunYearStart(int year) override;
    int RunYearEnd() override;
    int RunDay(int firstDay, int firstMonth) override;
    bool HourRule(long long hour) const override;
    int RunHourStep() override;

private:
    int CopyCommitmentFromUpstream();
    int StorePairResults();
    const bool m_lookAheadRun;      // command 3: the look-ahead window rule, results always written
    bool m_storeStageArrays = false;
};
