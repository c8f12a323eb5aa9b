#include "common/ThreadTeam.h"

#include <algorithm>
#include <new>
#include <system_error>

TeamWorker::TeamWorker(ThreadTeam& team) : m_team(team) {
    m_thread = std::thread([this] { Loop(); });
}

TeamWorker::~TeamWorker() {
    if (m_thread.joinable()) m_thread.join();
}

void TeamWorker::Loop() {
    std::uint64_t seen = 0;
    for (;;) {
        const ThreadTeam::RangeWork* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_team.m_mutex);
            m_team.m_wake.wait(lock, [&] { return m_team.m_quit || m_team.m_generation != seen; });
            if (m_team.m_quit) return;
            seen = m_team.m_generation;
            job = m_team.m_job;
            if (job == nullptr || m_team.m_seats <= 0) continue;
            --m_team.m_seats;
            ++m_team.m_busy;
            m_idle.store(false, std::memory_order_release);
        }
        m_team.Drain(*job);
        {
            std::lock_guard<std::mutex> lock(m_team.m_mutex);
            m_idle.store(true, std::memory_order_release);
            if (--m_team.m_busy == 0) m_team.m_done.notify_all();
        }
    }
}

ThreadBudget& ThreadBudget::Process() {
    static ThreadBudget budget(ThreadTeam::CoreWorkers());
    return budget;
}

bool ThreadBudget::Take() {
    int used = m_used.load(std::memory_order_acquire);
    while (used < m_limit) {
        if (m_used.compare_exchange_weak(used, used + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
}

ThreadTeam::ThreadTeam(int size, ThreadBudget* budget) : m_size(std::max(0, size)), m_budget(budget) {}

ThreadTeam::~ThreadTeam() { Stop(); }

int ThreadTeam::CoreWorkers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? static_cast<int>(cores) - 1 : 0;
}

int ThreadTeam::StartedWorkers() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_workers.size());
}

TeamWorker* ThreadTeam::FindIdle() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& worker : m_workers) {
        if (worker->IsIdle()) return worker.get();
    }
    return nullptr;
}

void ThreadTeam::Stop() {
    std::vector<std::unique_ptr<TeamWorker>> stopped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        stopped.swap(m_workers);
    }
    m_wake.notify_all();
    const std::size_t count = stopped.size();
    stopped.clear();  // each destructor joins its thread
    if (m_budget != nullptr) {
        for (std::size_t i = 0; i < count; ++i) m_budget->Give();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = false;
}

void ThreadTeam::StartWorkers(int needed) {
    const int target = std::min(m_size, needed);
    try {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (static_cast<int>(m_workers.size()) >= target) return;
            }
            if (m_budget != nullptr && !m_budget->Take()) return;
            std::unique_ptr<TeamWorker> worker;
            try {
                worker = std::make_unique<TeamWorker>(*this);
            } catch (...) {
                if (m_budget != nullptr) m_budget->Give();
                throw;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_workers.push_back(std::move(worker));
        }
    } catch (const std::system_error&) {
        // The list goes on with the workers that started.
    } catch (const std::bad_alloc&) {
    }
}

void ThreadTeam::Record(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_error) m_error = error;
}

void ThreadTeam::Drain(const RangeWork& work) {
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

void ThreadTeam::RunAlone(int count, int chunk, const RangeWork& work) {
    // The same runs in order, without the hand-out counter.
    std::exception_ptr error;
    for (int begin = 0; begin < count; begin += chunk) {
        try {
            work(begin, std::min(count, begin + chunk));
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    if (error) std::rethrow_exception(error);
}

void ThreadTeam::Run(int count, int chunk, int helpers, const RangeWork& work) {
    if (count <= 0) return;
    chunk = std::max(1, chunk);
    helpers = std::min({helpers, m_size, (count + chunk - 1) / chunk - 1});
    bool expected = false;
    if (helpers <= 0 || !m_inUse.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
        RunAlone(count, chunk, work);
        return;
    }
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag.store(false, std::memory_order_release); }
    } release{m_inUse};
    StartWorkers(helpers);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_workers.empty()) helpers = 0;
    }
    if (helpers <= 0) {
        RunAlone(count, chunk, work);
        return;
    }
    m_count = count;
    m_chunk = chunk;
    m_next.store(0, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = nullptr;
        m_job = &work;
        m_seats = helpers;
        ++m_generation;
    }
    m_wake.notify_all();
    Drain(work);
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Workers that woke late find nothing left, or no seat, and leave at once.
        m_job = nullptr;
        m_seats = 0;
        m_done.wait(lock, [&] { return m_busy == 0; });
        std::swap(error, m_error);
    }
    if (error) std::rethrow_exception(error);
}
