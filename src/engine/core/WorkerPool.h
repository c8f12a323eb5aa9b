// A pool of worker threads of a data object. The owner runs a list of tasks
// on it: the tasks are handed out in runs to the workers and to the owner
// itself, and Run returns when every task is done. Each task writes only its
// own result slot, in a fixed summation order, so results do not depend on
// the number of workers or on which thread ran which task.
//
// The number of workers is a setting: ten at most by default, 0 for the owner
// alone. The threads belong to a team (common/ThreadTeam.h): the pool's own,
// of the setting's size, or one it shares with the other pools of its data
// object (UseTeam), sized to the machine, so that the pools of one object
// never hold more threads than it has cores. The threads are started when a
// run first shares its tasks, never more than the run has tasks to share, so
// a pool that only ever runs short lists (or none) costs no thread. An empty
// task list returns at once and wakes nobody.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "common/ThreadTeam.h"
#include "engine/core/LineFlowTask.h"

using PoolWorker = TeamWorker;

class WorkerPool {
public:
    static constexpr int kWorkers = 10;  // default worker count
    // Tasks begin .. end - 1 of the current run.
    using RangeWork = ThreadTeam::RangeWork;
    using WorkFunction = std::function<void(const LineFlowTask&)>;

    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs on `team`'s threads from now on (null: a team of the pool's own);
    // the setting stays. A shared team's workers stay when the pool is
    // destroyed or set again.
    void UseTeam(std::shared_ptr<ThreadTeam> team);
    // Sets the pool to `workers` workers (0: the owner runs every task
    // itself); the ones there before are stopped first when the team is the
    // pool's own. On a shared team the pool takes at most the team's size.
    // The threads start with the first run that shares its tasks; should a
    // thread not start then, the run goes on with the ones that did (the
    // owner alone at worst), with the same results. Returns 0.
    int Create(int workers = kWorkers);
    // Stops and joins the workers of the pool's own team.
    void Destroy();
    // The workers the pool is set to have.
    int WorkerCount() const { return m_wanted; }
    // The worker threads of its team started so far.
    int StartedWorkers() const { return m_team ? m_team->StartedWorkers() : 0; }

    // A list shorter than this costs less on the owner alone than waking
    // the workers (tasks of little work each).
    static constexpr int kMinSharedTasks = 256;
    // The same for tasks that each read one large, cold record (a branch's)
    // and write a field or two: their work is mostly the record's misses.
    static constexpr int kMinSharedRecordTasks = 1024;
    // Runs tasks 0 .. count - 1 through `work` and returns when all are done;
    // a list of fewer than `minShared` tasks runs on the owner alone. The
    // first exception a run of tasks threw is rethrown here.
    void RunTasks(int count, const RangeWork& work, int minShared = kMinSharedTasks);

    // The per-task form: a work function bound once, then lists of tasks.
    void SetWork(WorkFunction work) { m_work = std::move(work); }
    bool HasWork() const { return static_cast<bool>(m_work); }
    void Run(const std::vector<LineFlowTask>& tasks);

    // The first idle worker, or null (also when the pool has no workers).
    PoolWorker* FindIdle() { return m_team ? m_team->FindIdle() : nullptr; }

private:
    std::shared_ptr<ThreadTeam> m_team;
    bool m_sharedTeam = false;
    int m_wanted = 0;
    WorkFunction m_work;
};
