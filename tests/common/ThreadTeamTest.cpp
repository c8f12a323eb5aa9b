// The shared worker team: every task of a list runs once whatever the
// team's size and the workers a list asks for; workers start only when a
// list shares its tasks and never beyond the team's size; errors reach the
// caller; a list started while the team is busy (by another owner, or by one
// of the team's own tasks) runs on its caller without waiting. The workers
// wake one another: a list that needs them all gets them all, whether they
// were awake or asleep, and a list ends only after its last task.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/ThreadTeam.h"

namespace {

std::vector<int> Hits(ThreadTeam& team, int count, int chunk, int helpers) {
    std::vector<int> hits(static_cast<std::size_t>(count), 0);
    team.Run(count, chunk, helpers, [&](int begin, int end) {
        ASSERT_LT(begin, end);
        ASSERT_LE(end - begin, chunk);
        for (int k = begin; k < end; ++k) ++hits[static_cast<std::size_t>(k)];
    });
    return hits;
}

// Runs `count` tasks of one each, every task holding its thread until all
// have begun (or a generous bound passes): the threads that took part.
std::set<std::thread::id> ThreadsTogether(ThreadTeam& team, int count, int helpers) {
    std::atomic<int> arrived{0};
    std::vector<std::thread::id> who(static_cast<std::size_t>(count));
    team.Run(count, 1, helpers, [&](int begin, int end) {
        for (int k = begin; k < end; ++k) {
            who[static_cast<std::size_t>(k)] = std::this_thread::get_id();
            ++arrived;
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (arrived.load() < count && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
        }
    });
    return {who.begin(), who.end()};
}

}  // namespace

TEST(ThreadTeam, EveryTaskRunsOnceAndWorkersStartOnlyAsListsNeedThem) {
    struct Case {
        int size, count, chunk, helpers, startedAfter;
    };
    // One team of three, lists in order: what it has started after each.
    ThreadTeam team(3);
    EXPECT_EQ(team.StartedWorkers(), 0);
    EXPECT_EQ(team.FindIdle(), nullptr);
    const Case cases[] = {
        {3, 0, 1, 3, 0},      // an empty list wakes nobody
        {3, 10, 4, 0, 0},     // no helper asked for: the caller alone
        {3, 1, 1, 3, 0},      // one run: nothing to share
        {3, 2, 1, 3, 1},      // two runs: one helper
        {3, 1000, 7, 2, 2},   // two asked for
        {3, 1000, 1, 50, 3},  // more asked for than the team has
        {3, 5, 1, 1, 3},      // started workers stay
        {3, 999, 1000, 3, 3}, // one run longer than the list
    };
    for (const Case& c : cases) {
        const std::vector<int> hits = Hits(team, c.count, c.chunk, c.helpers);
        for (int k = 0; k < c.count; ++k) ASSERT_EQ(hits[static_cast<std::size_t>(k)], 1) << c.count << " " << k;
        EXPECT_EQ(team.StartedWorkers(), c.startedAfter) << c.count << " tasks, " << c.helpers << " helpers";
    }
    // Between lists every worker is idle.
    EXPECT_NE(team.FindIdle(), nullptr);
    // A team of none runs everything on its caller.
    ThreadTeam none(0);
    EXPECT_EQ(Hits(none, 500, 3, 8), std::vector<int>(500, 1));
    EXPECT_EQ(none.StartedWorkers(), 0);
    // Stopped workers start again with the next shared list.
    team.Stop();
    EXPECT_EQ(team.StartedWorkers(), 0);
    EXPECT_EQ(Hits(team, 100, 1, 3), std::vector<int>(100, 1));
    EXPECT_EQ(team.StartedWorkers(), 3);
}

TEST(ThreadTeam, TheFirstErrorReachesTheCallerAfterEveryTaskRan) {
    ThreadTeam team(4);
    for (int helpers : {0, 4}) {
        std::vector<std::atomic<int>> hits(400);
        EXPECT_THROW(team.Run(400, 3, helpers,
                              [&](int begin, int end) {
                                  for (int k = begin; k < end; ++k) ++hits[static_cast<std::size_t>(k)];
                                  if (begin <= 200 && 200 < end) throw std::runtime_error("task 200 failed");
                              }),
                     std::runtime_error);
        for (int k = 0; k < 400; ++k) ASSERT_EQ(hits[static_cast<std::size_t>(k)].load(), 1) << helpers << " " << k;
        // The team runs again afterwards, without the old error.
        EXPECT_EQ(Hits(team, 300, 2, helpers), std::vector<int>(300, 1));
    }
}

TEST(ThreadTeam, AListStartedWhileTheTeamIsBusyRunsOnItsCaller) {
    ThreadTeam team(3);
    // Lists started by the team's own tasks: each runs whole on the thread
    // that started it, and the outer list still finishes.
    std::vector<std::atomic<int>> inner(64 * 100);
    std::vector<std::thread::id> outerThread(64), innerThread(64 * 100);
    team.Run(64, 1, 3, [&](int begin, int end) {
        for (int t = begin; t < end; ++t) {
            outerThread[static_cast<std::size_t>(t)] = std::this_thread::get_id();
            team.Run(100, 1, 3, [&](int b, int e) {
                for (int k = b; k < e; ++k) {
                    const std::size_t slot = static_cast<std::size_t>(t * 100 + k);
                    ++inner[slot];
                    innerThread[slot] = std::this_thread::get_id();
                }
            });
        }
    });
    for (int t = 0; t < 64; ++t) {
        for (int k = 0; k < 100; ++k) {
            const std::size_t slot = static_cast<std::size_t>(t * 100 + k);
            ASSERT_EQ(inner[slot].load(), 1);
            ASSERT_EQ(innerThread[slot], outerThread[static_cast<std::size_t>(t)]);
        }
    }
    EXPECT_LE(team.StartedWorkers(), 3);
    // Two owners at once: both lists are done in full.
    std::vector<int> a, b;
    std::thread other([&] {
        for (int i = 0; i < 50; ++i) a = Hits(team, 2000, 5, 3);
    });
    for (int i = 0; i < 50; ++i) b = Hits(team, 2000, 5, 3);
    other.join();
    EXPECT_EQ(a, std::vector<int>(2000, 1));
    EXPECT_EQ(b, std::vector<int>(2000, 1));
    EXPECT_LE(team.StartedWorkers(), 3);
}

TEST(ThreadTeam, TeamsOfOneBudgetNeverHoldMoreWorkersThanIt) {
    ThreadBudget budget(4);
    {
        ThreadTeam first(3, &budget), second(3, &budget);
        EXPECT_EQ(Hits(first, 1000, 1, 3), std::vector<int>(1000, 1));
        EXPECT_EQ(first.StartedWorkers(), 3);
        // One place left: the second team runs with one worker, then none more.
        EXPECT_EQ(Hits(second, 1000, 1, 3), std::vector<int>(1000, 1));
        EXPECT_EQ(second.StartedWorkers(), 1);
        EXPECT_EQ(budget.InUse(), 4);
        // A team whose budget is used up runs everything on its caller.
        ThreadTeam third(3, &budget);
        EXPECT_EQ(Hits(third, 1000, 1, 3), std::vector<int>(1000, 1));
        EXPECT_EQ(third.StartedWorkers(), 0);
        // Stopped workers give their places back to the others.
        first.Stop();
        EXPECT_EQ(budget.InUse(), 1);
        EXPECT_EQ(Hits(second, 1000, 1, 3), std::vector<int>(1000, 1));
        EXPECT_EQ(second.StartedWorkers(), 3);
        EXPECT_EQ(budget.InUse(), 3);
    }
    // Teams that end give theirs back too.
    EXPECT_EQ(budget.InUse(), 0);
    EXPECT_EQ(ThreadBudget::Process().Limit(), ThreadTeam::CoreWorkers());
}

TEST(ThreadTeam, AListThatNeedsEveryWorkerGetsThemAwakeOrAsleep) {
    ThreadTeam team(7);
    struct Case {
        int count, helpers;
        int pauseMs;  // before the list: long enough for every worker to sleep, or none
        bool stopFirst;
    };
    const Case cases[] = {
        {8, 7, 0, false},   // the first list starts the team
        {8, 7, 0, false},   // right after a list: the workers are still awake
        {8, 7, 20, false},  // every worker asleep
        {4, 3, 0, false},   // fewer asked for than the team has
        {4, 3, 20, false},
        {8, 7, 0, true},    // started again after a stop
        {2, 7, 20, false},  // more asked for than the list can use
    };
    for (const Case& c : cases) {
        if (c.stopFirst) team.Stop();
        if (c.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
        const std::set<std::thread::id> threads = ThreadsTogether(team, c.count, c.helpers);
        EXPECT_EQ(threads.size(), static_cast<std::size_t>(c.count))
            << c.count << " tasks, " << c.helpers << " helpers, pause " << c.pauseMs;
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u);
    }
    EXPECT_EQ(team.StartedWorkers(), 7);
}

TEST(ThreadTeam, AListEndsOnlyAfterItsLastTaskWhateverTheWorkers) {
    // Tasks that take longer than the owner waits awake for the others: what
    // every task wrote is there when the list returns, and the same for any
    // team size.
    const auto value = [](int k) { return k * 7919 % 1009; };
    for (int size : {0, 1, 3, 7}) {
        ThreadTeam team(size);
        for (int round = 0; round < 3; ++round) {
            std::vector<int> out(24, -1);
            team.Run(24, 1, size, [&](int begin, int end) {
                for (int k = begin; k < end; ++k) {
                    if (k % 5 == 4) std::this_thread::sleep_for(std::chrono::milliseconds(3));
                    out[static_cast<std::size_t>(k)] = value(k);
                }
            });
            for (int k = 0; k < 24; ++k) ASSERT_EQ(out[static_cast<std::size_t>(k)], value(k)) << size << " " << k;
        }
        // Many short lists in a row, each starting as the one before ends.
        for (int round = 0; round < 2000; ++round) {
            ASSERT_EQ(Hits(team, 64, 1 + round % 4, size), std::vector<int>(64, 1)) << size << " " << round;
        }
    }
}
