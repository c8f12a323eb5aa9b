#include "engine/core/WorkerPool.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <system_error>

PoolWorker::PoolWorker(WorkerPool& pool) : m_pool(pool) {
    m_thread = std::thread([this] { Loop(); });
}

PoolWorker::~PoolWorker() {
    if (m_thread.joinable()) m_thread.join();
}

void PoolWorker::Loop() {
    std::uint64_t seen = 0;
    for (;;) {
        const WorkerPool::RangeWork* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_pool.m_mutex);
            m_pool.m_wake.wait(lock, [&] { return m_pool.m_quit || m_pool.m_generation != seen; });
            if (m_pool.m_quit) return;
            seen = m_pool.m_generation;
            job = m_pool.m_job;
            if (job == nullptr) continue;
            ++m_pool.m_busy;
            m_idle.store(false, std::memory_order_release);
        }
        m_pool.Drain(*job);
        {
            std::lock_guard<std::mutex> lock(m_pool.m_mutex);
            m_idle.store(true, std::memory_order_release);
            if (--m_pool.m_busy == 0) m_pool.m_done.notify_all();
        }
    }
}

WorkerPool::~WorkerPool() { Destroy(); }

int WorkerPool::Create(int workers) {
    Destroy();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = false;
    }
    m_wanted = std::max(0, workers);
    return 0;
}

void WorkerPool::StartWorkers(int needed) {
    const int target = std::min(m_wanted, needed);
    try {
        while (static_cast<int>(m_workers.size()) < target) m_workers.push_back(std::make_unique<PoolWorker>(*this));
    } catch (const std::system_error&) {
        // The run goes on with the workers that started.
    } catch (const std::bad_alloc&) {
    }
}

void WorkerPool::Destroy() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_workers.clear();  // each destructor joins its thread
    m_wanted = 0;
}

PoolWorker* WorkerPool::FindIdle() {
    for (auto& worker : m_workers) {
        if (worker->IsIdle()) return worker.get();
    }
    return nullptr;
}

void WorkerPool::Record(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_error) m_error = error;
}

void WorkerPool::Drain(const RangeWork& work) {
    for (;;) {
        const int begin = m_next.fetch_add(m_chunk, std::memory_order_relaxed);
        if (begin >= m_count) return;
        const int end = std::min(m_count, begin + m_chunk);
        try {
            work(begin, end);
        } catch (...) {
            Record(std::current_exception());
        }
    }
}

void WorkerPool::RunTasks(int count, const RangeWork& work) {
    if (count <= 0) return;
    const int threads = WorkerCount() + 1;
    // Runs small enough to balance the threads, large enough to keep the
    // hand-out cheap against the work of a task.
    m_count = count;
    m_chunk = std::max(1, count / (threads * 8));
    m_next.store(0, std::memory_order_relaxed);
    m_error = nullptr;
    // A short list costs less on the owner alone than waking the workers.
    constexpr int kMinSharedTasks = 256;
    const bool shared = m_wanted > 0 && count > m_chunk && count >= kMinSharedTasks;
    // A worker for each run of tasks beyond the owner's first, up to the setting.
    if (shared) StartWorkers((count + m_chunk - 1) / m_chunk - 1);
    if (shared && !m_workers.empty()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_job = &work;
            ++m_generation;
        }
        m_wake.notify_all();
        Drain(work);
        std::unique_lock<std::mutex> lock(m_mutex);
        // Workers that woke late find nothing left and leave at once.
        m_job = nullptr;
        m_done.wait(lock, [&] { return m_busy == 0; });
    } else {
        // The owner alone: the same runs in order, without the hand-out
        // counter (its locked add waits for every store of the task before).
        for (int begin = 0; begin < count; begin += m_chunk) {
            try {
                work(begin, std::min(count, begin + m_chunk));
            } catch (...) {
                Record(std::current_exception());
            }
        }
    }
    std::exception_ptr error;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(error, m_error);
    }
    if (error) std::rethrow_exception(error);
}

void WorkerPool::Run(const std::vector<LineFlowTask>& tasks) {
    if (tasks.empty()) return;
    if (!m_work) throw std::logic_error("A worker pool was run before its work was bound.");
    const WorkFunction& work = m_work;
    RunTasks(static_cast<int>(tasks.size()), [&](int begin, int end) {
        for (int i = begin; i < end; ++i) work(tasks[static_cast<std::size_t>(i)]);
    });
}
