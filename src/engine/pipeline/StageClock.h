// StageClock: where every pipeline stage of one run stands. Each stage's hour
// is a count of hours since the study start (so a multi-year study keeps its
// stages apart across 1 January), published after the hour's ring writes;
// with it the stage's finished flag, the run's abort flag and, for a
// dispatch stage, whether it takes its days in one pass. One mutex and one
// condition variable serve every wait; a wait blocks until its rule holds,
// the run is aborted, or every live stage waits on a rule that cannot hold
// (which aborts the run instead of hanging it).
//
// Serial mode runs the same threads one at a time: a stage runs only while it
// holds the turn, and at each wait point the turn passes to the
// lowest-numbered stage whose rule holds. Seeded random delays before each
// wait check shake the timing of a threaded run without changing its rules.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

struct StageClockOptions {
    bool serial = false;               // one stage at a time
    unsigned delaySeed = 0;            // seed of the random delays
    int maxDelayMicroseconds = 0;      // 0: no delays
};

class StageClock {
public:
    StageClock(int stages, const StageClockOptions& options);

    int StageCount() const { return static_cast<int>(m_stages.size()); }
    // The stage's hour (count since the study start); 0 before its first.
    long long Hour(int stage) const;
    bool Finished(int stage) const;
    bool SinglePassDays(int stage) const;
    bool Aborted() const;

    // Publishes the stage's hour (never lowered) and wakes the waits.
    void Publish(int stage, long long hour);
    void SetSinglePassDays(int stage, bool single);
    // The stage has run its whole period; every wait on it is satisfied.
    void Finish(int stage);
    // Ends the run: every wait returns false from now on.
    void Abort();

    // Called once by each stage thread before its first step; in serial mode
    // it returns when the stage first gets the turn. false when aborted.
    bool Enter(int stage);
    // Called by a stage thread when it stops running (normally or not).
    void Leave(int stage);
    // Blocks until `rule` holds (evaluated under the clock's lock, so it may
    // read Hour/Finished/SinglePassDays of any stage through the Locked*
    // accessors). false when the run was aborted. `where` names the wait in
    // the error of a stall.
    using Rule = std::function<bool()>;
    bool Wait(int stage, const Rule& rule, const char* where);

    // Stage values for rules (call only from inside a rule).
    long long LockedHour(int stage) const { return m_stages[static_cast<std::size_t>(stage)].hour.load(std::memory_order_relaxed); }
    bool LockedFinished(int stage) const { return m_stages[static_cast<std::size_t>(stage)].finished.load(std::memory_order_relaxed); }
    bool LockedSinglePassDays(int stage) const { return m_stages[static_cast<std::size_t>(stage)].singlePass; }

    // Names used in the stall message (index = stage).
    void SetNames(std::vector<std::string> names) { m_names = std::move(names); }

private:
    struct Stage {
        // Written under the lock with release order, readable without it.
        std::atomic<long long> hour{0};
        std::atomic<bool> finished{false};
        bool singlePass = true;
        bool entered = false;
        bool gone = false;                 // left (finished or failed)
        const Rule* waiting = nullptr;     // the rule it waits on
        std::mt19937 delays;
    };
    void Delay(int stage);
    // Serial mode: hands the turn to the lowest-numbered waiting stage whose
    // rule holds, once every stage has entered. Lock held.
    void PassTurn();
    // Every live stage waits and no rule holds: the run cannot go on. Lock held.
    bool Stalled() const;

    StageClockOptions m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Stage> m_stages;
    std::vector<std::string> m_names;
    bool m_abort = false;
    int m_turn = -1;  // serial mode: the stage that runs, -1 none
};
