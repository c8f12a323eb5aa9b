// The stage clock and the wait rules: the rules as tables of hour counts,
// serial mode's turn order, the stall that aborts a run instead of hanging
// it, the abort that releases every wait, ring slots that keep their hour,
// and the hour count that runs on across a year end.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/CalendarDate.h"
#include "engine/pipeline/HandOverRing.h"
#include "engine/pipeline/PipelineRules.h"
#include "engine/pipeline/StageClock.h"
#include "engine/pipeline/StageThread.h"
#include "engine/pipeline/StageThreadSteps.h"
#include "engine/core/TQData.h"

namespace {

struct RuleCase {
    const char* name;
    bool expected;
    bool actual;
};

// N = 1: W = 48, R = 72.
constexpr int kWindow = 48;
constexpr int kRing = 72;

}  // namespace

TEST(PipelineRules, TheWaitRulesHoldExactlyAtTheirBounds) {
    using namespace PipelineRules;
    const RuleCase cases[] = {
        // A commitment stage needs its upstream a window and three hours ahead.
        {"commit, upstream a window ahead", true, CommitUpstream(100, 148, false, kWindow)},
        {"commit, upstream one short of the window", false, CommitUpstream(100, 147, false, kWindow)},
        {"commit, upstream three ahead but not a window", false, CommitUpstream(10, 13, false, kWindow)},
        {"commit, finished upstream", true, CommitUpstream(100, 0, true, kWindow)},
        // ... and may not overwrite slots its follower has not read.
        {"commit, single-pass follower R-3 behind", true, CommitFollower(169, 100, true, kRing)},
        {"commit, single-pass follower R-2 behind", false, CommitFollower(170, 100, true, kRing)},
        {"commit, whole-day follower at hour 30 (day start 24)", true, CommitFollower(94, 30, false, kRing)},
        {"commit, whole-day follower, R-1 past its day start", false, CommitFollower(95, 30, false, kRing)},
        {"commit day start, follower R-3 behind", true, CommitDayFollower(69, 0, kRing)},
        {"commit day start, follower R-2 behind", false, CommitDayFollower(70, 0, kRing)},
        // The look-ahead adjustment wants the window done past the day start.
        {"adjustment, upstream W+1 ahead", true, LookAheadUpstream(24, 73, false, kWindow)},
        {"adjustment, upstream W ahead", false, LookAheadUpstream(24, 72, false, kWindow)},
        {"adjustment, finished upstream", true, LookAheadUpstream(24, 30, true, kWindow)},
        // A dispatch stage reads its upstream three hours behind it.
        {"dispatch, upstream three ahead", true, DispatchUpstream(10, 13, false, false, kWindow)},
        {"dispatch, upstream two ahead", false, DispatchUpstream(10, 12, false, false, kWindow)},
        {"look-ahead dispatch, upstream W ahead", true, DispatchUpstream(10, 58, false, true, kWindow)},
        {"look-ahead dispatch, upstream W-1 ahead", false, DispatchUpstream(10, 57, false, true, kWindow)},
        {"dispatch, follower R-24 behind", true, DispatchFollower(148, 100, kRing)},
        {"dispatch, follower R-23 behind", false, DispatchFollower(149, 100, kRing)},
        {"CAES, upstream exactly W ahead", true, CaesUpstream(24, 72, false, kWindow)},
        {"CAES, upstream W-1 ahead", false, CaesUpstream(24, 71, false, kWindow)},
    };
    for (const RuleCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// With N = 1 a dispatch stage may run at most R - 24 = 48 hours ahead of its
// follower, and a later commitment stage needs its upstream a window of 48
// hours ahead: each publishes the hour it goes for before it waits, and
// every hour the commitment stage runs, the dispatch stage stands exactly 48
// hours further on.
TEST(PipelineRules, ADispatchStageAndTheCommitmentStageAfterItRunFortyEightHoursApart) {
    using namespace PipelineRules;
    long long dispatchNext = 0, commitNext = 0;  // published: the hour each goes for
    std::vector<long long> gaps;
    for (int step = 0; step < 5000 && commitNext < 300; ++step) {
        if (DispatchFollower(dispatchNext, commitNext, kRing)) ++dispatchNext;
        if (CommitUpstream(commitNext, dispatchNext, false, kWindow)) {
            gaps.push_back(dispatchNext - commitNext);
            ++commitNext;
        }
    }
    ASSERT_EQ(commitNext, 300);
    for (long long gap : gaps) ASSERT_EQ(gap, 48);
}

// A window ends with the study and nowhere else: with N = 10 the CAES window
// keeps its 264 hours, which the schedule cost check then refuses.
TEST(PipelineRules, WindowsEndWithTheStudy) {
    const struct {
        const char* name;
        long long dayStart, studyHours;
        int window, hours;
    } cases[] = {
        {"a whole window", 0, 1000, 48, 48},
        {"the last two days", 952, 1000, 48, 48},
        {"the last day", 976, 1000, 48, 24},
        {"N = 10 in the middle of the study: the whole window", 0, 10000, 264, 264},
        {"N = 10 near the end: the study ends first", 9880, 10000, 264, 120},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PipelineRules::WindowHours(c.dayStart, c.studyHours, c.window), c.hours) << c.name;
    }
}

TEST(StudyHourCount, CountsRunOnAcrossTheYearEnd) {
    const CalendarDate start(2019, 12, 30);
    const struct {
        int year, month, day, hour;
        long long count;
    } cases[] = {
        {2019, 12, 30, 1, 0},
        {2019, 12, 31, 24, 47},
        {2020, 1, 1, 1, 48},
        {2020, 1, 2, 24, 95},
        {2021, 1, 1, 1, 48 + 366 * 24},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StudyHourCount(start, c.year, c.month, c.day, c.hour), c.count)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour;
    }
}

TEST(ActiveStage, OnlyTheNamedStageIsActiveAndSevenClearsThemAll) {
    SetActiveStage(4);
    for (int s = 1; s <= 6; ++s) EXPECT_EQ(IsActiveStage(s), s == 4) << s;
    SetActiveStage(7);
    for (int s = 1; s <= 6; ++s) EXPECT_FALSE(IsActiveStage(s)) << s;
}

TEST(StageClock, AWaitReturnsWhenItsRuleHoldsAfterAnotherStagePublishes) {
    StageClock clock(2, {});
    ASSERT_TRUE(clock.Enter(0));
    ASSERT_TRUE(clock.Enter(1));
    std::thread producer([&] {
        for (long long h = 1; h <= 50; ++h) clock.Publish(0, h);
        clock.Finish(0);
        clock.Leave(0);
    });
    const StageClock::Rule rule = [&] { return clock.LockedHour(0) >= 40; };
    EXPECT_TRUE(clock.Wait(1, rule, "test"));
    EXPECT_GE(clock.Hour(0), 40);
    producer.join();
    EXPECT_TRUE(clock.Finished(0));
    clock.Leave(1);
}

TEST(StageClock, AbortReleasesEveryWaitWithFalse) {
    StageClock clock(3, {});
    for (int s = 0; s < 3; ++s) ASSERT_TRUE(clock.Enter(s));
    std::atomic<int> released{0};
    const StageClock::Rule never = [] { return false; };
    std::vector<std::thread> waiters;
    for (int s = 1; s < 3; ++s) {
        waiters.emplace_back([&, s] {
            if (!clock.Wait(s, never, "test")) ++released;
        });
    }
    // Stage 0 is still running, so the two waits are not a stall.
    std::this_thread::yield();
    clock.Abort();
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_TRUE(clock.Aborted());
}

TEST(StageClock, WaitsThatCannotHoldAbortTheRunInsteadOfHanging) {
    StageClock clock(2, {});
    clock.SetNames({"CommitData", "DispatchData"});
    for (int s = 0; s < 2; ++s) ASSERT_TRUE(clock.Enter(s));
    const StageClock::Rule never = [] { return false; };
    std::thread other([&] { clock.Wait(0, never, "test"); });
    const bool result = clock.Wait(1, never, "test");
    other.join();
    EXPECT_FALSE(result);
    EXPECT_TRUE(clock.Aborted());
}

// Serial mode: the turn goes to the lowest-numbered stage whose rule holds;
// the running order is fixed whatever the threads' timing.
TEST(StageClock, SerialModeRunsOneStageAtATimeLowestNumberFirst) {
    StageClockOptions options;
    options.serial = true;
    StageClock clock(3, options);
    std::mutex mutex;
    std::vector<std::string> order;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    const auto note = [&](int stage, long long hour) {
        if (++running > 1) ++overlaps;
        {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(std::to_string(stage) + ":" + std::to_string(hour));
        }
        --running;
    };
    // Stage s may run hour h once stage s-1 has published h + 1, and while
    // stage s+1 is no more than one hour behind.
    const auto stage = [&](int s) {
        if (!clock.Enter(s)) return;
        for (long long h = 1; h <= 3; ++h) {
            clock.Publish(s, h);
            const StageClock::Rule rule = [&, s, h] {
                const bool upstream = s == 0 || clock.LockedFinished(s - 1) || clock.LockedHour(s - 1) > h;
                const bool follower = s == 2 || clock.LockedFinished(s + 1) || clock.LockedHour(s + 1) >= h - 1;
                return upstream && follower;
            };
            if (!clock.Wait(s, rule, "test")) return;
            note(s, h);
        }
        clock.Finish(s);
        clock.Leave(s);
    };
    std::vector<std::thread> threads;
    for (int s = 2; s >= 0; --s) threads.emplace_back(stage, s);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    const std::vector<std::string> expected = {"0:1", "0:2", "1:1", "0:3", "1:2", "2:1", "1:3", "2:2", "2:3"};
    EXPECT_EQ(order, expected);
}

TEST(HandOverRing, ASlotKeepsItsHourAndAnotherHourIsNotFoundThere) {
    TQData data;
    data.TGenV.resize(2);
    data.m_dispatchRecords.m_thermal.resize(2);
    data.m_dispatchRecords.m_thermal[0].m_commitStatus = 200;
    data.m_dispatchRecords.m_thermal[1].m_commitStatus = -100;
    data.TGenV[1].OutageState = 2;
    HandOverRing ring;
    ring.Resize(72, 3, 2);
    ring.PutCommitment(100, data);
    const std::vector<ThermalHandOver>* found = ring.Commitment(100);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ((*found)[0].status, 200);
    EXPECT_EQ((*found)[1].status, -100);
    EXPECT_EQ((*found)[1].outageState, 2);
    // Hour 28 shares the slot (100 mod 72) but is not there; nor is 172.
    EXPECT_EQ(ring.Commitment(28), nullptr);
    EXPECT_EQ(ring.Commitment(172), nullptr);
    EXPECT_EQ(ring.Commitment(101), nullptr);
    ring.PairSlot(1, 5).assign(2, PairResult{1.0f, 2.0f, 3.0f, 200});
    ASSERT_NE(ring.Pair(1, 5), nullptr);
    EXPECT_EQ(ring.Pair(0, 5), nullptr);
    EXPECT_EQ(ring.Pair(1, 77), nullptr);
    // The hour's delivery factors carry the units' own (distributed units).
    data.m_network.m_units.resize(2);
    data.m_network.m_units[1].m_deliveryFactor = 0.93f;
    ring.PutDeliveryFactors(100, data);
    ASSERT_NE(ring.DeliveryFactors(100), nullptr);
    EXPECT_EQ(ring.DeliveryFactors(100)->units, (std::vector<float>{1.0f, 0.93f}));
}

TEST(StageTiming, TheHourLineNamesTheStageAndTheDateAndItsIslands) {
    TQData data;
    data.m_instanceName = "DispatchData";
    data.m_year = 2012;
    data.m_month = 7;
    data.m_day = 15;
    data.m_hour = 14;
    std::string log, console;
    FormatStageTiming(data, 123.45, 2, log, console);
    EXPECT_EQ(log, "DispatchData 2012-7-15 Hour 14 done in     123.45 ms...  2 systems in this hour.");
    EXPECT_EQ(console, "");
    FormatStageTiming(data, 1500.0, 1, log, console);
    EXPECT_EQ(log, "DispatchData 2012-7-15 Hour 14 done in    1500.00 ms");
    EXPECT_EQ(console, "DispatchData 2012-7-15 Hour 14 done in    1500.00 ms ");
}

// N look-ahead days: R = N x 24 + 48 hour slots, N + 2 day slots, a window
// of N x 24 + 24 hours.
TEST(StageThreads, RingsAndWindowFollowTheLookAheadDays) {
    for (int days : {0, 1, 2}) {
        TQData data;
        data.TQControl.SetLookAheadDays(days);
        StageClock clock(2, {});
        CommitThread commit(0, data, clock);
        DispatchThread dispatch(1, data, clock, false);
        EXPECT_EQ(commit.Ring().HourSlots(), days * 24 + 48) << days;
        EXPECT_EQ(dispatch.Ring().HourSlots(), days * 24 + 48) << days;
        EXPECT_EQ(commit.Ring().DaySlots(), days + 2) << days;
        EXPECT_EQ(data.TQControl.m_stageWindow[1], days * 24 + 24) << days;
        EXPECT_EQ(data.TQControl.m_stageWindow[3], days * 24 + 48) << days;
    }
}
