#include "engine/core/WorkerPool.h"

#include <algorithm>
#include <stdexcept>

WorkerPool::~WorkerPool() { Destroy(); }

void WorkerPool::UseTeam(std::shared_ptr<ThreadTeam> team) {
    if (!m_sharedTeam && m_team) m_team->Stop();
    m_sharedTeam = team != nullptr;
    m_team = std::move(team);
    if (!m_sharedTeam) m_team = std::make_shared<ThreadTeam>(m_wanted);
}

int WorkerPool::Create(int workers) {
    Destroy();
    m_wanted = std::max(0, workers);
    if (!m_sharedTeam) m_team = std::make_shared<ThreadTeam>(m_wanted);
    return 0;
}

void WorkerPool::Destroy() {
    if (!m_sharedTeam && m_team) m_team->Stop();
    if (!m_sharedTeam) m_team.reset();
    m_wanted = 0;
}

void WorkerPool::RunTasks(int count, const RangeWork& work, int minShared) {
    if (count <= 0) return;
    const int threads = WorkerCount() + 1;
    // Runs small enough to balance the threads, large enough to keep the
    // hand-out cheap against the work of a task.
    const int chunk = std::max(1, count / (threads * 8));
    const bool shared = m_wanted > 0 && count > chunk && count >= minShared && m_team;
    // A worker for each run of tasks beyond the owner's first, up to the setting.
    const int helpers = shared ? std::min(m_wanted, (count + chunk - 1) / chunk - 1) : 0;
    if (m_team) {
        m_team->Run(count, chunk, helpers, work);
    } else {
        ThreadTeam alone(0);
        alone.Run(count, chunk, 0, work);
    }
}

void WorkerPool::Run(const std::vector<LineFlowTask>& tasks) {
    if (tasks.empty()) return;
    if (!m_work) throw std::logic_error("A worker pool was run before its work was bound.");
    const WorkFunction& work = m_work;
    RunTasks(static_cast<int>(tasks.size()), [&](int begin, int end) {
        for (int i = begin; i < end; ++i) work(tasks[static_cast<std::size_t>(i)]);
    });
}
