#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

#include "common/ThreadTeam.h"
#include "engine/core/TQData.h"
#include "engine/core/WorkerPool.h"
#include "engine/lp/XALP.h"

namespace {

TEST(TQData, AFreshObject) {
    const TQData data;
    EXPECT_EQ(data.m_trial, 1);
    EXPECT_EQ(data.m_hour, 0);
    EXPECT_EQ(data.m_psOption, 3);
    EXPECT_TRUE(data.m_finalPass);
    EXPECT_TRUE(data.m_markupPass);
    EXPECT_FALSE(data.m_useEstimatedLosses);
    EXPECT_FALSE(data.m_dispatchMode);
    EXPECT_EQ(data.m_swingBusIndex, -1);
    EXPECT_EQ(data.m_hasAltSwingBus, 0);
    EXPECT_EQ(data.m_altSwingBusIndex, -1);
    EXPECT_EQ(data.m_thermalCount, 0);
    EXPECT_EQ(data.m_stageNumber, 0);
    EXPECT_TRUE(data.m_instanceName.empty());
    EXPECT_EQ(data.m_hourlyValues.size(), 24u);
    ASSERT_TRUE(data.xalp && data.HydroXALP && data.CAES_XALP);
    EXPECT_EQ(data.xalp->MaxNonZeros, 1000);
    EXPECT_EQ(data.m_violationHistory.NumViolations, 0);

    TQData& mutableData = const_cast<TQData&>(data);
    // Set to the default; no thread is started before a run shares tasks.
    for (WorkerPool* pool : {&mutableData.LinePool(), &mutableData.DynLinePool(), &mutableData.LMPPool()}) {
        EXPECT_EQ(pool->WorkerCount(), WorkerPool::kWorkers);
        EXPECT_EQ(pool->StartedWorkers(), 0);
    }
    EXPECT_EQ(mutableData.FindIdleLineThread(), nullptr);
    EXPECT_EQ(mutableData.FindIdleDynLineThread(), nullptr);
    EXPECT_EQ(mutableData.FindIdleLMPThread(), nullptr);
}

TEST(TQData, AStageCopyTakesTheStateButKeepsItsOwnIdentity) {
    TQData source;
    source.m_instanceName = "CommitData";
    source.m_stageNumber = 1;
    source.m_year = 2024;
    source.m_hour = 7;
    source.TQControl.m_startDate = CalendarDate(2024, 1, 1);
    source.TQControl.m_numTrials = 5;
    source.m_busCount = 12;
    source.m_injectionBuses = {1, 2, 3};
    source.m_distRefWeight = {0.25f, 0.75f};
    source.m_psOption = 4;
    source.m_violationHistory.NumViolations = 3;
    source.xalp->SolveCount = 9;

    TQData stage;
    stage.m_instanceName = "DispatchData";
    stage.m_stageNumber = 2;
    XALP* ownContext = stage.xalp.get();
    stage = source;

    EXPECT_EQ(stage.m_instanceName, "DispatchData");
    EXPECT_EQ(stage.m_stageNumber, 2);
    EXPECT_EQ(stage.xalp.get(), ownContext);
    EXPECT_EQ(stage.xalp->SolveCount, 0);
    EXPECT_EQ(stage.m_violationHistory.NumViolations, 0);
    EXPECT_EQ(stage.LinePool().WorkerCount(), WorkerPool::kWorkers);
    EXPECT_EQ(stage.m_year, 2024);
    EXPECT_EQ(stage.m_hour, 7);
    EXPECT_EQ(stage.TQControl.m_numTrials, 5);
    EXPECT_EQ(stage.TQControl.m_startDate, CalendarDate(2024, 1, 1));
    EXPECT_EQ(stage.m_busCount, 12);
    EXPECT_EQ(stage.m_injectionBuses, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(stage.m_distRefWeight, (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(stage.m_psOption, 4);
}

TEST(TQData, PoolsRunEveryItemIntoItsOwnSlot) {
    TQData data;
    std::vector<float> results(25, -1.0f);
    for (int i = 0; i < 25; ++i) {
        LineFlowTask item;
        item.data = &data;
        item.row = i;
        item.baseFlow = 0.5f;
        item.result = &results[static_cast<size_t>(i)];
        data.m_lineWorkItems.push_back(item);
    }
    data.LinePool().SetWork([](const LineFlowTask& item) {
        *item.result = static_cast<float>(item.row) * item.baseFlow;
    });
    EXPECT_EQ(data.RunLineDispatchPool(), 0);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(results[static_cast<size_t>(i)], 0.5f * static_cast<float>(i));
    // A list this short runs on the owner: no thread was started for it.
    EXPECT_EQ(data.LinePool().StartedWorkers(), 0);

    // An empty list returns at once, even without work bound.
    EXPECT_EQ(data.RunDynLineDispatchPool(), 0);
    // Items without work bound, and work that throws, are errors of the run.
    data.m_dynLineWorkItems = data.m_lineWorkItems;
    EXPECT_THROW(data.RunDynLineDispatchPool(), std::logic_error);
    data.DynLinePool().SetWork([](const LineFlowTask& item) {
        if (item.row == 13) throw std::runtime_error("line 13 failed");
    });
    EXPECT_THROW(data.RunDynLineDispatchPool(), std::runtime_error);
    // The pool is usable again afterwards.
    data.DynLinePool().SetWork([](const LineFlowTask& item) { *item.result = 1.0f; });
    EXPECT_EQ(data.RunDynLineDispatchPool(), 0);
    EXPECT_EQ(results[24], 1.0f);
}

// Every task of a run is done once, on the owner alone or shared with the
// workers, short lists and long; a task that throws fails the run, and the
// pool runs again afterwards.
TEST(TQData, PoolRunsDoEveryTaskOnce) {
    for (int workers : {0, 3}) {
        WorkerPool pool;
        ASSERT_EQ(pool.Create(workers), 0);
        for (int count : {1, 7, 255, 256, 1000}) {
            std::vector<int> done(std::size_t(count), 0);
            pool.RunTasks(count, [&](int begin, int end) {
                for (int i = begin; i < end; ++i) ++done[std::size_t(i)];
            });
            EXPECT_EQ(std::count(done.begin(), done.end(), 1), count) << workers << " workers, " << count << " tasks";
            EXPECT_THROW(pool.RunTasks(count, [&](int begin, int end) {
                             for (int i = begin; i < end; ++i)
                                 if (i == count / 2) throw std::runtime_error("task failed");
                         }),
                         std::runtime_error);
        }
    }
}

// The line, dynamic line and price pools of a data object run on one team
// of one thread less than the machine's cores, whatever their settings; a
// stage copy has a team of its own, which takes its workers from the same
// budget of the process; a team stops with its object.
TEST(TQData, ThePoolsOfAnObjectShareOneTeamSizedToTheCores) {
    ASSERT_EQ(ThreadBudget::Process().InUse(), 0);
    TQData data;
    TQData copy;
    copy = data;
    ASSERT_NE(&data.Team(), &copy.Team());
    EXPECT_EQ(data.Team().Size(), ThreadTeam::CoreWorkers());
    EXPECT_EQ(data.m_network.m_team, &data.Team());
    EXPECT_EQ(copy.m_network.m_team, &copy.Team());
    ASSERT_EQ(data.SetPoolWorkerCount(64), 0);
    std::vector<int> hits(5000, 0);
    for (WorkerPool* pool : {&data.LinePool(), &data.DynLinePool(), &data.LMPPool()}) {
        EXPECT_EQ(pool->WorkerCount(), 64);
        pool->RunTasks(5000, [&](int begin, int end) {
            for (int k = begin; k < end; ++k) ++hits[static_cast<std::size_t>(k)];
        });
    }
    EXPECT_EQ(hits, std::vector<int>(5000, 3));
    const int started = data.Team().StartedWorkers();
    EXPECT_EQ(started, ThreadTeam::CoreWorkers());
    for (WorkerPool* pool : {&data.LinePool(), &data.DynLinePool(), &data.LMPPool()}) {
        EXPECT_EQ(pool->StartedWorkers(), started);
    }
    EXPECT_EQ(copy.Team().StartedWorkers(), 0);
    // The teams of all objects draw on one budget: the copy finds it used up
    // and runs alone, with the same results, until the first stops its workers.
    EXPECT_EQ(ThreadBudget::Process().InUse(), started);
    copy.LinePool().RunTasks(5000, [&](int begin, int end) {
        for (int k = begin; k < end; ++k) ++hits[static_cast<std::size_t>(k)];
    });
    EXPECT_EQ(hits, std::vector<int>(5000, 4));
    EXPECT_EQ(copy.Team().StartedWorkers(), 0);
    EXPECT_EQ(data.DeleteWorkerThreads(), 0);
    EXPECT_EQ(data.Team().StartedWorkers(), 0);
    EXPECT_EQ(ThreadBudget::Process().InUse(), 0);
    copy.LinePool().RunTasks(5000, [&](int begin, int end) {
        for (int k = begin; k < end; ++k) ++hits[static_cast<std::size_t>(k)];
    });
    EXPECT_EQ(copy.Team().StartedWorkers(), ThreadTeam::CoreWorkers());
}

TEST(TQData, KeyIndexTables) {
    int minKey = 0, maxKey = 0;
    std::vector<int> index;
    EXPECT_TRUE(BuildKeyIndex({105, 101, 103}, minKey, maxKey, index));
    EXPECT_EQ(minKey, 101);
    EXPECT_EQ(maxKey, 105);
    EXPECT_EQ(index, (std::vector<int>{1, -1, 2, -1, 0}));
    EXPECT_EQ(LookupKeyIndex(103, minKey, maxKey, index), 2);
    EXPECT_EQ(LookupKeyIndex(102, minKey, maxKey, index), -1);
    EXPECT_EQ(LookupKeyIndex(100, minKey, maxKey, index), -1);
    EXPECT_EQ(LookupKeyIndex(106, minKey, maxKey, index), -1);

    EXPECT_FALSE(BuildKeyIndex({7, 7}, minKey, maxKey, index));  // the first keeps the key
    EXPECT_EQ(LookupKeyIndex(7, minKey, maxKey, index), 0);

    EXPECT_TRUE(BuildKeyIndex({}, minKey, maxKey, index));
    EXPECT_EQ(minKey, -1);
    EXPECT_EQ(maxKey, -1);
    EXPECT_EQ(LookupKeyIndex(-1, minKey, maxKey, index), -1);
}

TEST(TQData, FirstHourOfStudy) {
    TQData data;
    data.TQControl.m_startDate = CalendarDate(2021, 3, 1);
    data.m_year = 2021;
    data.m_month = 3;
    data.m_day = 1;
    data.m_hour = 1;
    EXPECT_TRUE(data.IsFirstHourOfStudy());
    data.m_hour = 2;
    EXPECT_FALSE(data.IsFirstHourOfStudy());
}

}  // namespace
