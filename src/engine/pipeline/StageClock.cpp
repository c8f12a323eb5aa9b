/*
 * Keeps the threads of the pipeline stages in step through the hour each one publishes. A stage
 * enters, then repeatedly waits on a rule over the other stages' progress and publishes its own,
 * and at the end finishes and leaves. Changes are made under one mutex and announced on one
 * condition variable, so waiting stages test again. In serial mode a single turn also passes
 * between the stages, so that one runs at a time.
 */
#include "engine/pipeline/StageClock.h"

#include <chrono>
#include <thread>

#include "common/Log.h"

StageClock::StageClock(int stages, const StageClockOptions& options)
    : m_options(options), m_stages(static_cast<std::size_t>(stages > 0 ? stages : 0)) {
    for (std::size_t s = 0; s < m_stages.size(); ++s) {
        // Each stage draws from its own sequence, repeatable for a given seed: seed 1 gives 7920
        // for stage 0 and 7921 for stage 1.
        m_stages[s].delays.seed(options.delaySeed * 7919u + static_cast<unsigned>(s) + 1u);
    }
}

// Reads without the mutex, so a wait rule can call it: rules run while the mutex is held, and
// locking it again would deadlock.
long long StageClock::Hour(int stage) const {
    return m_stages[static_cast<std::size_t>(stage)].hour.load(std::memory_order_acquire);
}

bool StageClock::Finished(int stage) const {
    return m_stages[static_cast<std::size_t>(stage)].finished.load(std::memory_order_acquire);
}

// Takes the mutex, so it must not be called from inside a wait rule.
bool StageClock::SinglePassDays(int stage) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stages[static_cast<std::size_t>(stage)].singlePass;
}

bool StageClock::Aborted() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_abort;
}

void StageClock::Publish(int stage, long long hour) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Stage& s = m_stages[static_cast<std::size_t>(stage)];
        // The hour only moves forward: publishing 8 after 10 leaves 10. The store is made under
        // the mutex so that a waiter between its test and its sleep cannot miss the wake-up.
        if (hour > s.hour.load(std::memory_order_relaxed)) s.hour.store(hour, std::memory_order_release);
    }
    m_changed.notify_all();
}

void StageClock::SetSinglePassDays(int stage, bool single) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stages[static_cast<std::size_t>(stage)].singlePass = single;
    }
    m_changed.notify_all();
}

void StageClock::Finish(int stage) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stages[static_cast<std::size_t>(stage)].finished.store(true, std::memory_order_release);
    }
    m_changed.notify_all();
}

void StageClock::Abort() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_abort = true;
    }
    m_changed.notify_all();
}

bool StageClock::Enter(int stage) {
    std::unique_lock<std::mutex> lock(m_mutex);
    Stage& s = m_stages[static_cast<std::size_t>(stage)];
    s.entered = true;
    if (!m_options.serial) return !m_abort;
    // An always-true rule makes the stage eligible for the first turn; it is static because other
    // threads call it through the pointer.
    static const Rule kAlways = [] { return true; };
    s.waiting = &kAlways;
    PassTurn();
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_abort || m_turn == stage; });
    s.waiting = nullptr;
    return !m_abort;
}

void StageClock::Leave(int stage) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Stage& s = m_stages[static_cast<std::size_t>(stage)];
        s.gone = true;
        s.waiting = nullptr;
        // A stage that left while holding the turn would block the others for good in serial mode.
        if (m_turn == stage) m_turn = -1;
        if (m_options.serial) PassTurn();
    }
    m_changed.notify_all();
}

void StageClock::Delay(int stage) {
    if (m_options.maxDelayMicroseconds <= 0) return;
    int micros;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The remainder by the maximum plus one includes the maximum itself: 50 gives 0 to 50. The
        // draw needs the lock, the sleep is outside it so others can go on.
        micros = static_cast<int>(m_stages[static_cast<std::size_t>(stage)].delays() %
                                  static_cast<unsigned>(m_options.maxDelayMicroseconds + 1));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

// Call with the mutex held. The lowest-numbered ready stage wins, and its rule runs on the calling
// thread. If none is ready, the turn stays free at -1.
void StageClock::PassTurn() {
    if (m_turn >= 0) return;
    for (const Stage& s : m_stages) {
        if (!s.entered) return;  // the order starts once every stage is there
    }
    for (std::size_t i = 0; i < m_stages.size(); ++i) {
        const Stage& s = m_stages[i];
        if (!s.gone && s.waiting != nullptr && (*s.waiting)()) {
            m_turn = static_cast<int>(i);
            return;
        }
    }
}

// Call with the mutex held. True only if every stage neither gone nor finished is waiting on a
// rule that is false now, so none of them can publish the hour another needs.
bool StageClock::Stalled() const {
    bool anyWaiting = false;
    for (const Stage& s : m_stages) {
        if (s.gone || s.finished.load(std::memory_order_relaxed)) continue;
        if (!s.entered || s.waiting == nullptr) return false;  // still running somewhere
        if ((*s.waiting)()) return false;
        anyWaiting = true;
    }
    return anyWaiting;
}

bool StageClock::Wait(int stage, const Rule& rule, const char* where) {
    Delay(stage);
    std::unique_lock<std::mutex> lock(m_mutex);
    Stage& s = m_stages[static_cast<std::size_t>(stage)];
    // Other threads read the caller's rule through this pointer, so it is cleared before
    // returning.
    s.waiting = &rule;
    if (m_options.serial) {
        // The turn is given up before it is passed on, so this stage can win it straight back.
        if (m_turn == stage) m_turn = -1;
        PassTurn();
    }
    m_changed.notify_all();
    for (;;) {
        if (m_abort) break;
        const bool mine = m_options.serial ? m_turn == stage : rule();
        if (mine) break;
        if (Stalled()) {
            const std::string name = stage < static_cast<int>(m_names.size()) ? m_names[static_cast<std::size_t>(stage)]
                                                                              : std::to_string(stage + 1);
            LogPrefixedError(name + " ", std::string("the pipeline stages wait on each other at the ") + where +
                                       " of hour " + std::to_string(s.hour.load(std::memory_order_relaxed)) + ".");
            // Aborting here makes the other waits return false too, so all stages can unwind.
            m_abort = true;
            m_changed.notify_all();
            break;
        }
        m_changed.wait(lock);
    }
    s.waiting = nullptr;
    return !m_abort;
}
