#include "engine/core/WorkerPool.h"

#include <stdexcept>
#include <system_error>

PoolWorker::PoolWorker(WorkerPool& pool) : m_pool(pool) {
    m_thread = std::thread([this] { Loop(); });
}

PoolWorker::~PoolWorker() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_event.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void PoolWorker::SetTask(const LineWorkItem& item) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_item = item;
}

void PoolWorker::Start() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_idle.store(false, std::memory_order_release);
        m_signalled = true;
    }
    m_event.notify_one();
}

void PoolWorker::Loop() {
    for (;;) {
        LineWorkItem item;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_event.wait(lock, [this] { return m_signalled || m_quit; });
            if (m_quit) return;
            m_signalled = false;
            item = m_item;
        }
        m_pool.Execute(item);
        m_idle.store(true, std::memory_order_release);
        m_pool.NotifyIdle();
    }
}

WorkerPool::~WorkerPool() { Destroy(); }

int WorkerPool::Create() {
    for (int i = 0; i < kWorkers; ++i) {
        if (m_workers[i]) continue;
        try {
            m_workers[i] = std::make_unique<PoolWorker>(*this);
        } catch (const std::system_error&) {
            Destroy();
            return 1;
        } catch (const std::bad_alloc&) {
            Destroy();
            return 1;
        }
    }
    return 0;
}

void WorkerPool::Destroy() {
    for (auto& worker : m_workers) worker.reset();
}

int WorkerPool::WorkerCount() const {
    int count = 0;
    for (const auto& worker : m_workers) count += worker ? 1 : 0;
    return count;
}

PoolWorker* WorkerPool::FindIdle() {
    for (auto& worker : m_workers) {
        if (worker && worker->IsIdle()) return worker.get();
    }
    return nullptr;
}

void WorkerPool::Execute(const LineWorkItem& item) {
    try {
        m_work(item);
    } catch (...) {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        if (!m_error) m_error = std::current_exception();
    }
}

void WorkerPool::NotifyIdle() {
    { std::lock_guard<std::mutex> lock(m_idleMutex); }
    m_idleChanged.notify_all();
}

void WorkerPool::Run(const std::vector<LineWorkItem>& items) {
    if (items.empty()) return;
    if (!m_work) throw std::logic_error("A worker pool was run before its work was bound.");
    if (WorkerCount() == 0) throw std::runtime_error("A worker pool has no workers.");
    for (const LineWorkItem& item : items) {
        PoolWorker* worker = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_idleMutex);
            m_idleChanged.wait(lock, [&] { return (worker = FindIdle()) != nullptr; });
        }
        worker->SetTask(item);
        worker->Start();
    }
    {
        std::unique_lock<std::mutex> lock(m_idleMutex);
        m_idleChanged.wait(lock, [&] {
            for (auto& worker : m_workers) {
                if (worker && !worker->IsIdle()) return false;
            }
            return true;
        });
    }
    std::exception_ptr error;
    {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        std::swap(error, m_error);
    }
    if (error) std::rethrow_exception(error);
}
