// A team of worker threads that one owner at a time lends to a list of
// tasks. The owner runs tasks too; the workers are started when a run first
// asks for them, never more than the team's size, and wait between runs.
//
// Tasks are handed out in runs of a fixed length; each task writes only its
// own results, so what a list computes does not depend on how many workers
// took part or on which thread ran which run. A run that finds the team busy
// (another owner's list, or a list started by one of the team's own tasks)
// does all its tasks on its caller, in the same runs, so sharing a team
// never blocks and never deadlocks.
//
// Waking a sleeping thread is dear (on a virtual machine most of all), so
// after a list each worker spins a short while for the next one, offering
// its core to other threads between looks, before it sleeps; a worker that
// loses its core while it spins (more threads to run than cores) sleeps
// between lists for a while instead. The owner wakes one worker and each
// worker that takes a seat wakes the next two (a tree: the whole team is up
// after a few steps, each thread paying for two wakes at most); at the end
// of a list the owner spins a short while for the workers still finishing
// their last run before it sleeps.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ThreadTeam;

// A limit on the workers that several teams start together: the teams of
// every data object of a process share one (Process), so that the stage
// copies of a run never hold more workers between them than the machine has
// cores. A team that finds it used up runs with the workers it has (its
// caller alone at worst), with the same results.
class ThreadBudget {
public:
    explicit ThreadBudget(int limit) : m_limit(limit < 0 ? 0 : limit) {}
    ThreadBudget(const ThreadBudget&) = delete;
    ThreadBudget& operator=(const ThreadBudget&) = delete;

    // The budget of this process: ThreadTeam::CoreWorkers() workers.
    static ThreadBudget& Process();

    // Takes one worker's place; false when none is left.
    bool Take();
    // Gives one back.
    void Give() { m_used.fetch_sub(1, std::memory_order_acq_rel); }
    int InUse() const { return m_used.load(std::memory_order_acquire); }
    int Limit() const { return m_limit; }

private:
    const int m_limit;
    std::atomic<int> m_used{0};
};

class TeamWorker {
public:
    TeamWorker(ThreadTeam& team, int index);
    ~TeamWorker();  // the team stops it first; this joins the thread
    TeamWorker(const TeamWorker&) = delete;
    TeamWorker& operator=(const TeamWorker&) = delete;

    bool IsIdle() const { return m_idle.load(std::memory_order_acquire); }

private:
    friend class ThreadTeam;
    void Loop();
    // Tells the worker to look for a list (or to quit), waking it when it
    // sleeps.
    void Signal();

    ThreadTeam& m_team;
    const int m_index;  // its place in the team (the wake tree)
    std::atomic<bool> m_idle{true};
    // Counts the signals; the worker sleeps on it between lists.
    std::atomic<std::uint32_t> m_signal{0};
    std::atomic<bool> m_sleeping{false};
    // Before this the worker sleeps between lists without spinning first
    // (read and written by the worker alone).
    std::chrono::steady_clock::time_point m_spinFrom{};
    std::thread m_thread;
};

class ThreadTeam {
public:
    // Tasks begin .. end - 1 of the current list.
    using RangeWork = std::function<void(int begin, int end)>;

    // A team of at most `size` workers (0: the owner alone), each also taking
    // a place of `budget` when there is one; none is started yet.
    explicit ThreadTeam(int size, ThreadBudget* budget = nullptr);
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    // Workers for a team of this machine: one less than its cores (the owner
    // is the last), at least 0.
    static int CoreWorkers();

    int Size() const { return m_size; }
    int StartedWorkers() const;
    // The first idle worker, or null (also when none was started).
    TeamWorker* FindIdle();
    // Stops and joins the workers; a later run starts them again.
    void Stop();

    // Runs tasks 0 .. count - 1 in runs of `chunk` tasks on the caller and
    // up to `helpers` workers, and returns when all are done. A worker that
    // cannot be started leaves its share to the others. Every task runs even
    // when some throw; the first exception is rethrown here.
    void Run(int count, int chunk, int helpers, const RangeWork& work);

private:
    friend class TeamWorker;
    void Drain(const RangeWork& work);
    void Record(std::exception_ptr error);
    void StartWorkers(int needed);
    void RunAlone(int count, int chunk, const RangeWork& work);
    // A signalled worker's turn: takes a seat of the current list when one
    // is left, signals the next two workers of the wake tree, and runs tasks.
    void Join(TeamWorker& worker);
    // Signals the children of worker `index` in the wake tree (2 index + 1
    // and 2 index + 2, when started); the owner signals worker 0 alone.
    void SignalChildren(int index);
    // The owner waits for the workers inside the current list to leave.
    void WaitForWorkers();

    const int m_size;
    ThreadBudget* const m_budget;
    // Reserved to m_size: workers read the slots below m_started while the
    // owner adds more.
    std::vector<std::unique_ptr<TeamWorker>> m_workers;  // changed by the owner of a run only
    std::atomic<int> m_started{0};
    std::atomic<bool> m_inUse{false};
    std::atomic<bool> m_quit{false};

    // The current list: written by its owner before the seats are opened.
    const RangeWork* m_job = nullptr;
    int m_count = 0;
    int m_chunk = 1;
    std::atomic<int> m_next{0};   // first task not yet handed out
    std::atomic<int> m_seats{0};  // workers the current list may still take
    // Workers inside the current list or about to look at its seats; the
    // owner sleeps on it (m_ownerSleeping) when its wait is long.
    std::atomic<std::uint32_t> m_busy{0};
    std::atomic<bool> m_ownerSleeping{false};
    mutable std::mutex m_mutex;  // guards m_error
    std::exception_ptr m_error;
};
