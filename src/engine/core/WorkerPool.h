// A pool of worker threads of a data object. The owner runs a list of tasks
// on it: the tasks are handed out in runs to the workers and to the owner
// itself, and Run returns when every task is done. Each task writes only its
// own result slot, in a fixed summation order, so results do not depend on
// the number of workers or on which thread ran which task.
//
// The number of workers is a setting: ten at most by default, 0 for the owner
// alone. The threads are started when a run first shares its tasks, never
// more than the run has tasks to share, so a pool that only ever runs short
// lists (or none) costs no thread. An empty task list returns at once and
// wakes nobody.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/LineFlowTask.h"

class WorkerPool;

class PoolWorker {
public:
    explicit PoolWorker(WorkerPool& pool);
    ~PoolWorker();  // the pool stops it first; this joins the thread
    PoolWorker(const PoolWorker&) = delete;
    PoolWorker& operator=(const PoolWorker&) = delete;

    bool IsIdle() const { return m_idle.load(std::memory_order_acquire); }

private:
    friend class WorkerPool;
    void Loop();

    WorkerPool& m_pool;
    std::atomic<bool> m_idle{true};
    std::thread m_thread;
};

class WorkerPool {
public:
    static constexpr int kWorkers = 10;  // default worker count
    // Tasks begin .. end - 1 of the current run.
    using RangeWork = std::function<void(int begin, int end)>;
    using WorkFunction = std::function<void(const LineFlowTask&)>;

    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Sets the pool to `workers` workers (0: the owner runs every task
    // itself); the ones there before are stopped first. The threads start
    // with the first run that shares its tasks; should a thread not start
    // then, the run goes on with the ones that did (the owner alone at
    // worst), with the same results. Returns 0.
    int Create(int workers = kWorkers);
    // Stops and joins the workers.
    void Destroy();
    // The workers the pool is set to have.
    int WorkerCount() const { return m_wanted; }
    // The worker threads started so far.
    int StartedWorkers() const { return static_cast<int>(m_workers.size()); }

    // Runs tasks 0 .. count - 1 through `work` and returns when all are done.
    // The first exception a run of tasks threw is rethrown here.
    void RunTasks(int count, const RangeWork& work);

    // The per-task form: a work function bound once, then lists of tasks.
    void SetWork(WorkFunction work) { m_work = std::move(work); }
    bool HasWork() const { return static_cast<bool>(m_work); }
    void Run(const std::vector<LineFlowTask>& tasks);

    // The first idle worker, or null (also when the pool has no workers).
    PoolWorker* FindIdle();

private:
    friend class PoolWorker;
    // Takes runs of tasks of the current job until none is left.
    void Drain(const RangeWork& work);
    void Record(std::exception_ptr error);
    // Starts workers up to the setting, at most `needed`.
    void StartWorkers(int needed);

    std::vector<std::unique_ptr<PoolWorker>> m_workers;
    int m_wanted = 0;
    WorkFunction m_work;

    // The current job; guarded by m_mutex except the atomics.
    std::mutex m_mutex;
    std::condition_variable m_wake;   // workers wait for a new generation
    std::condition_variable m_done;   // the owner waits for the last worker
    std::uint64_t m_generation = 0;
    bool m_quit = false;
    const RangeWork* m_job = nullptr;
    int m_busy = 0;                   // workers inside the current job
    std::atomic<int> m_next{0};       // first task not yet handed out
    int m_count = 0;
    int m_chunk = 1;
    std::exception_ptr m_error;
};
