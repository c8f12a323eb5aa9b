#include "common/ThreadTeam.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <new>
#include <system_error>

#ifdef __linux__
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "a word to sleep on");

// Sleeps while `word` holds `value` (it may also return early).
void SleepWhile(std::atomic<std::uint32_t>& word, std::uint32_t value) {
#ifdef __linux__
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
#else
    word.wait(value, std::memory_order_acquire);
#endif
}

// Wakes whoever sleeps on `word`.
void WakeSleepers(std::atomic<std::uint32_t>& word) {
#ifdef __linux__
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
    word.notify_all();
#endif
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// How long the owner spins for the workers finishing a list before it sleeps
// (about a run of tasks of a large list).
constexpr auto kOwnerSpin = std::chrono::microseconds(200);
// How long a worker spins for the next list before it sleeps: the lists of
// an hour come a few hundred microseconds to a few milliseconds apart, and a
// sleeping worker takes 50-250 us to come on a virtual machine (most of a
// short list), while one that spins takes its seat at once.
constexpr auto kWorkerSpin = std::chrono::milliseconds(2);
// A look at the clock this long after the one before means the spinning
// thread lost its core meanwhile: the machine has more threads to run than
// cores, and a spinner keeps a core from them (from the owner's, too).
constexpr auto kLostCore = std::chrono::milliseconds(1);
// How long a worker that lost its core while spinning sleeps between lists
// before it spins again.
constexpr auto kSleepAfterLostCore = std::chrono::milliseconds(200);

// Spins until `word` no longer holds `value` or `spin` has passed, offering
// the core to any other thread between looks; returns what `word` holds
// then. `lostCore` tells whether the thread lost its core while it spun.
std::uint32_t SpinWhile(const std::atomic<std::uint32_t>& word, std::uint32_t value,
                        std::chrono::steady_clock::duration spin, bool& lostCore) {
    auto last = std::chrono::steady_clock::now();
    const auto until = last + spin;
    lostCore = false;
    std::uint32_t now = word.load(std::memory_order_acquire);
    for (unsigned spins = 1; now == value; ++spins) {
        CpuRelax();
        if ((spins & 63) == 0) {
            const auto look = std::chrono::steady_clock::now();
            if (look - last > kLostCore) {
                lostCore = true;
                break;
            }
            if (look > until) break;
            // The time given to another thread here is not a lost core: the
            // spinner gave it.
            std::this_thread::yield();
            last = std::chrono::steady_clock::now();
        }
        now = word.load(std::memory_order_acquire);
    }
    return now;
}

}  // namespace

TeamWorker::TeamWorker(ThreadTeam& team, int index) : m_team(team), m_index(index) {
    m_thread = std::thread([this] { Loop(); });
}

TeamWorker::~TeamWorker() {
    if (m_thread.joinable()) m_thread.join();
}

void TeamWorker::Signal() {
    // Either the worker sees the new count before it sleeps, or this sees
    // that it sleeps (both sides sequentially consistent).
    m_signal.fetch_add(1, std::memory_order_seq_cst);
    if (m_sleeping.load(std::memory_order_seq_cst)) WakeSleepers(m_signal);
}

void TeamWorker::Loop() {
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t now = m_signal.load(std::memory_order_acquire);
        if (now == seen && std::chrono::steady_clock::now() >= m_spinFrom) {
            bool lostCore = false;
            now = SpinWhile(m_signal, seen, kWorkerSpin, lostCore);
            if (lostCore) m_spinFrom = std::chrono::steady_clock::now() + kSleepAfterLostCore;
        }
        while (now == seen) {
            m_sleeping.store(true, std::memory_order_seq_cst);
            if (m_signal.load(std::memory_order_seq_cst) == seen) SleepWhile(m_signal, seen);
            m_sleeping.store(false, std::memory_order_relaxed);
            now = m_signal.load(std::memory_order_acquire);
        }
        seen = now;
        if (m_team.m_quit.load(std::memory_order_acquire)) return;
        m_team.Join(*this);
    }
}

void ThreadTeam::Join(TeamWorker& worker) {
    // Counted before the seat is tried: the owner that closes the seats
    // then waits for this worker whenever it got one.
    m_busy.fetch_add(1, std::memory_order_seq_cst);
    int seats = m_seats.load(std::memory_order_acquire);
    while (seats > 0 && !m_seats.compare_exchange_weak(seats, seats - 1, std::memory_order_acq_rel,
                                                       std::memory_order_acquire)) {
    }
    if (seats > 0) {
        worker.m_idle.store(false, std::memory_order_release);
        if (seats > 1) SignalChildren(worker.m_index);
        Drain(*m_job);
        worker.m_idle.store(true, std::memory_order_release);
    }
    if (m_busy.fetch_sub(1, std::memory_order_seq_cst) == 1 && m_ownerSleeping.load(std::memory_order_seq_cst)) {
        WakeSleepers(m_busy);
    }
}

void ThreadTeam::SignalChildren(int index) {
    const int started = m_started.load(std::memory_order_acquire);
    for (int child = 2 * index + 1; child <= 2 * index + 2 && child < started; ++child) {
        m_workers[static_cast<std::size_t>(child)]->Signal();
    }
}

void ThreadTeam::WaitForWorkers() {
    if (m_busy.load(std::memory_order_acquire) == 0) return;
    const auto until = std::chrono::steady_clock::now() + kOwnerSpin;
    for (unsigned spins = 1; m_busy.load(std::memory_order_acquire) != 0; ++spins) {
        CpuRelax();
        if ((spins & 63) == 0 && std::chrono::steady_clock::now() > until) break;
    }
    for (;;) {
        // Woken by the worker that leaves last (it sees the flag), or not
        // asleep at all when the count changed in between.
        m_ownerSleeping.store(true, std::memory_order_seq_cst);
        const std::uint32_t busy = m_busy.load(std::memory_order_seq_cst);
        if (busy == 0) break;
        SleepWhile(m_busy, busy);
    }
    m_ownerSleeping.store(false, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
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

ThreadTeam::ThreadTeam(int size, ThreadBudget* budget) : m_size(std::max(0, size)), m_budget(budget) {
    m_workers.reserve(static_cast<std::size_t>(m_size));
}

ThreadTeam::~ThreadTeam() { Stop(); }

int ThreadTeam::CoreWorkers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? static_cast<int>(cores) - 1 : 0;
}

int ThreadTeam::StartedWorkers() const { return m_started.load(std::memory_order_acquire); }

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
        m_quit.store(true, std::memory_order_release);
        for (auto& worker : m_workers) worker->Signal();
        stopped.swap(m_workers);
        m_workers.reserve(static_cast<std::size_t>(m_size));
        m_started.store(0, std::memory_order_release);
    }
    const std::size_t count = stopped.size();
    stopped.clear();  // each destructor joins its thread
    if (m_budget != nullptr) {
        for (std::size_t i = 0; i < count; ++i) m_budget->Give();
    }
    m_quit.store(false, std::memory_order_release);
}

void ThreadTeam::StartWorkers(int needed) {
    const int target = std::min(m_size, needed);
    try {
        for (int index = m_started.load(std::memory_order_relaxed); index < target; ++index) {
            if (m_budget != nullptr && !m_budget->Take()) return;
            std::unique_ptr<TeamWorker> worker;
            try {
                worker = std::make_unique<TeamWorker>(*this, index);
            } catch (...) {
                if (m_budget != nullptr) m_budget->Give();
                throw;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_workers.push_back(std::move(worker));  // within the reserve: slots stay put
            m_started.store(index + 1, std::memory_order_release);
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
    helpers = std::min(helpers, m_started.load(std::memory_order_acquire));
    if (helpers <= 0) {
        RunAlone(count, chunk, work);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = nullptr;
    }
    // The list is written before its seats open; no worker reads it before
    // it takes a seat.
    m_job = &work;
    m_count = count;
    m_chunk = chunk;
    m_next.store(0, std::memory_order_relaxed);
    m_seats.store(helpers, std::memory_order_release);
    m_workers.front()->Signal();
    Drain(work);
    // Workers that come late find no seat and leave at once.
    m_seats.exchange(0, std::memory_order_seq_cst);
    WaitForWorkers();
    m_job = nullptr;
    std::exception_ptr error;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(error, m_error);
    }
    if (error) std::rethrow_exception(error);
}
