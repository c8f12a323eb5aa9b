// A pool of ten worker threads of a data object. Each worker waits on its own
// event with its idle flag set; the owner hands it one item (SetTask), starts
// it (Start: the idle flag clears and the event is set) and later sees the
// idle flag again. Each worker writes only its item's result slot, so results
// do not depend on which worker took which item.
//
// What a worker does with an item is the pool's work function, bound by the
// subsystem that computes the flows or prices.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <new>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/LineWorkItem.h"

class WorkerPool;

class PoolWorker {
public:
    explicit PoolWorker(WorkerPool& pool);
    ~PoolWorker();  // stops and joins the thread
    PoolWorker(const PoolWorker&) = delete;
    PoolWorker& operator=(const PoolWorker&) = delete;

    void SetTask(const LineWorkItem& item);
    void Start();
    bool IsIdle() const { return m_idle.load(std::memory_order_acquire); }

private:
    void Loop();

    WorkerPool& m_pool;
    LineWorkItem m_item;
    std::atomic<bool> m_idle{true};
    bool m_signalled = false;  // the worker's event; guarded by m_mutex
    bool m_quit = false;
    std::mutex m_mutex;
    std::condition_variable m_event;
    std::thread m_thread;
};

class WorkerPool {
public:
    static constexpr int kWorkers = 10;
    using WorkFunction = std::function<void(const LineWorkItem&)>;

    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Creates the ten workers; 1 when one cannot be created (the ones made
    // so far are deleted again), else 0.
    int Create();
    // Stops and deletes the workers.
    void Destroy();
    int WorkerCount() const;

    void SetWork(WorkFunction work) { m_work = std::move(work); }
    bool HasWork() const { return static_cast<bool>(m_work); }

    // The first idle worker, or null.
    PoolWorker* FindIdle();
    // Runs every item on the pool and returns when all workers are idle again.
    // A work function that threw has its first exception rethrown here.
    void Run(const std::vector<LineWorkItem>& items);

private:
    friend class PoolWorker;
    void Execute(const LineWorkItem& item);  // on a worker thread
    void NotifyIdle();

    std::array<std::unique_ptr<PoolWorker>, kWorkers> m_workers;
    WorkFunction m_work;
    std::mutex m_idleMutex;
    std::condition_variable m_idleChanged;
    std::mutex m_errorMutex;
    std::exception_ptr m_error;
};
