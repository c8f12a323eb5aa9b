#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/CpuFeatures.h"
#include "engine/core/TQData.h"
#include "engine/core/WorkerPool.h"
#include "engine/pipeline/FlowPools.h"

namespace {

// One dispatch-flow task per row, its flow to slots[row], a small base flow;
// every `contingencyEvery`-th row (0: none) checked in contingency 0.
void AddRowTasks(TQData& data, std::vector<float>& slots, int rows, int contingencyEvery) {
    slots.assign(static_cast<std::size_t>(rows), 0.0f);
    for (int r = 0; r < rows; ++r) {
        LineFlowTask task;
        task.data = &data;
        task.row = r;
        task.baseFlow = 0.01f * static_cast<float>(r % 7);
        task.result = &slots[static_cast<std::size_t>(r)];
        if (contingencyEvery > 0 && r % contingencyEvery == 0) {
            task.contingency = 0;
            task.checkLine = 0;
        }
        data.m_lineWorkItems.push_back(task);
    }
}

// A random shift-factor table with one task per row, some of them with a
// contingency that trips a unit and a bus load.
struct RandomTable {
    TQData data;
    std::vector<float> injections;
    std::vector<double> shifts;
    std::vector<float> slots;
    FlowInputs in;

    RandomTable(int rows, int columns) {
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        data.m_network.m_gsf.Resize(rows, columns);
        for (int r = 0; r < rows; ++r)
            for (float& v : data.m_network.m_gsf.Row(r)) v = value(random);
        injections.resize(static_cast<std::size_t>(columns));
        for (float& v : injections) v = value(random);
        in.injections = &injections;
        in.busColumns = columns - 60;
        in.dcColumns = 20;
        in.shifterColumns = 20;
        in.areaColumns = 20;
        shifts.assign(20, 0.25);
        in.shifterShift = &shifts;
        data.TQControl.m_parStartPrevAngle = true;
        for (int b = 0; b < in.busColumns; ++b) {
            Bus bus;
            bus.BusID = b + 1;
            bus.m_injectionColumn = b;
            data.BusV.push_back(bus);
        }
        ThermalUnit unit;
        unit.m_output = 0.7f;
        data.TGenV.push_back(unit);
        Contingency c;
        c.m_outagedUnitIndex = {0};
        c.m_outagedUnitKind = {1};
        c.m_outagedUnitBus = {3};
        c.m_unitOutageFactors = {{0.125f}};
        c.m_outagedUnitLoss = {0.5f};
        c.m_checkLines.resize(1);
        data.ContingencyV.push_back(c);
        AddRowTasks(data, slots, rows, 5);
        data.m_dynLineWorkItems = data.m_lineWorkItems;
    }
};

std::vector<float> RunFlows(RandomTable& t, int workers, bool baseLine) {
    EXPECT_EQ(t.data.SetPoolWorkerCount(workers), 0);
    std::fill(t.slots.begin(), t.slots.end(), -99.0f);
    if (baseLine) RunBaseLineFlowPool(t.data, t.in);
    else RunDispatchFlowPool(t.data, t.in);
    return t.slots;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

TEST(FlowPools, FlowsAreTheSameBitsForAnyWorkerCount) {
    RandomTable t(2000, 3000);
    for (bool baseLine : {false, true}) {
        const std::vector<float> owner = RunFlows(t, 0, baseLine);
        for (int workers : {1, 4, 10, 16}) {
            EXPECT_TRUE(SameBits(RunFlows(t, workers, baseLine), owner)) << workers << " workers, base line " << baseLine;
        }
    }
    // One row by hand, in column order: float products summed in double,
    // rounded once.
    const std::vector<float>& row = t.data.m_network.m_gsf.Row(1);
    const std::vector<float> flows = RunFlows(t, 4, false);
    double ordered = 0.0;
    for (int c = 0; c < 2960; ++c) ordered += row[static_cast<std::size_t>(c)] * t.injections[static_cast<std::size_t>(c)];
    for (int c = 2960; c < 2980; ++c)
        ordered += row[static_cast<std::size_t>(c)] * static_cast<float>(t.injections[static_cast<std::size_t>(c)] + 0.25);
    for (int c = 2980; c < 3000; ++c) ordered += row[static_cast<std::size_t>(c)] * t.injections[static_cast<std::size_t>(c)];
    EXPECT_EQ(flows[1], static_cast<float>(0.01f + ordered));
}

TEST(FlowPools, AnEmptyTaskListWakesNobody) {
    WorkerPool pool;
    ASSERT_EQ(pool.Create(4), 0);
    std::atomic<int> calls{0};
    pool.RunTasks(0, [&](int, int) { ++calls; });
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(pool.StartedWorkers(), 0);
    EXPECT_EQ(pool.FindIdle(), nullptr);
    // A short list runs on the owner alone; a long one starts the workers,
    // which are idle again when it returns.
    std::vector<int> hits(1000, 0);
    pool.RunTasks(100, [&](int begin, int end) {
        for (int k = begin; k < end; ++k) ++hits[static_cast<std::size_t>(k)];
    });
    EXPECT_EQ(pool.StartedWorkers(), 0);
    pool.RunTasks(1000, [&](int begin, int end) {
        for (int k = begin; k < end; ++k) ++hits[static_cast<std::size_t>(k)];
    });
    EXPECT_EQ(pool.StartedWorkers(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_NE(pool.FindIdle(), nullptr);
    for (int k = 0; k < 1000; ++k) EXPECT_EQ(hits[static_cast<std::size_t>(k)], k < 100 ? 2 : 1) << k;
    // Every task of a list runs once, also with more workers than tasks.
    std::vector<int> seen(3, 0);
    pool.RunTasks(3, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) ++seen[static_cast<std::size_t>(i)];
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 1}));
}

TEST(FlowPools, SevenDataObjectsCreateRunAndDestroyTheirPoolsCleanly) {
    std::vector<std::unique_ptr<TQData>> objects;
    for (int i = 0; i < 7; ++i) objects.push_back(std::make_unique<TQData>());
    for (auto& d : objects) {
        std::vector<int> hits(500, 0);
        for (WorkerPool* pool : {&d->LinePool(), &d->DynLinePool(), &d->LMPPool()}) {
            EXPECT_EQ(pool->WorkerCount(), WorkerPool::kWorkers);
            pool->RunTasks(500, [&](int begin, int end) {
                for (int k = begin; k < end; ++k) ++hits[static_cast<std::size_t>(k)];
            });
        }
        for (int h : hits) EXPECT_EQ(h, 3);
    }
    objects.clear();
}

namespace {

// One row over two buses, one DC line, no shifters, one load area; a
// contingency tripping units at bus 1.
struct SmallCase {
    TQData data;
    std::vector<float> injections{0.5f, -0.25f, 0.0f, 0.0f};
    std::vector<float> psAdjust{0.0f};
    FlowInputs in;
    float slot = 0.0f;
    LineFlowTask task;

    SmallCase() {
        data.m_network.m_gsf.Resize(1, 4);
        data.m_network.m_gsf.Row(0) = {0.5f, -0.25f, 0.1f, 0.75f};
        in.injections = &injections;
        in.busColumns = 2;
        in.dcColumns = 1;
        in.areaColumns = 1;
        in.psAdjustment = &psAdjust;
        for (int b = 0; b < 2; ++b) {
            Bus bus;
            bus.BusID = b + 1;
            bus.m_injectionColumn = b;
            data.BusV.push_back(bus);
        }
        BuildKeyIndex({1, 2}, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
        task.data = &data;
        task.row = 0;
        task.result = &slot;
    }
    void Trip(int kind, float output, int vbType = 1) {
        Contingency c;
        c.m_outagedUnitKind = {kind};
        c.m_outagedUnitIndex = {0};
        c.m_outagedUnitBus = {0};
        c.m_unitOutageFactors = {{0.25f}};
        c.m_outagedUnitLoss = {0.4f};
        c.m_checkLines.resize(1);
        data.ContingencyV = {c};
        ThermalUnit thermal;
        thermal.m_output = output;
        data.TGenV = {thermal};
        VirtualBidUnit bid;
        bid.m_output = output;
        bid.m_vbType = vbType;
        data.VirtualBidV = {bid};
        task.contingency = 0;
        task.checkLine = 0;
    }
    float Dispatch() {
        CalcDispatchFlow(data, in, task);
        return slot;
    }
    float BaseLine() {
        CalcBaseLineFlow(data, in, task);
        return slot;
    }
};

}  // namespace

TEST(FlowPools, FlowEdgeCases) {
    // Base: 0.5 x 0.5 + (-0.25 x -0.25) + DC 0.1 x 0 = 0.3125; the area
    // column's injection is 0, so its factor adds nothing.
    {
        SmallCase s;
        s.task.baseFlow = 0.1f;
        EXPECT_FLOAT_EQ(s.Dispatch(), 0.4125f);
        s.injections[3] = 1.0f;
        EXPECT_FLOAT_EQ(s.Dispatch(), 0.4125f + 0.75f);
    }
    // The tripped unit lowers the flow by (GSF - make-up) x output ...
    {
        SmallCase s;
        s.Trip(1, 0.8f);
        EXPECT_FLOAT_EQ(s.Dispatch(), 0.3125f - 0.25f * 0.8f);
        // ... but not without a check line.
        s.task.checkLine = -1;
        EXPECT_FLOAT_EQ(s.Dispatch(), 0.3125f);
    }
    // A demand bid (kind 2) among the outaged units raises the flow.
    {
        SmallCase s;
        s.Trip(9, 0.8f, 2);
        EXPECT_FLOAT_EQ(s.Dispatch(), 0.3125f + 0.25f * 0.8f);
        s.Trip(9, 0.8f, 1);
        EXPECT_FLOAT_EQ(s.Dispatch(), 0.3125f - 0.25f * 0.8f);
    }
    // The prepared amounts stand in when the unit outputs are not used.
    {
        SmallCase s;
        s.Trip(1, 0.8f);
        const std::vector<std::uint8_t> prepared{0};
        s.in.useUnitOutputs = &prepared;
        EXPECT_FLOAT_EQ(s.Dispatch(), 0.3125f - 0.25f * 0.4f);
    }
    // A tripped pumped-storage unit's amount is its output with the
    // dispatch's adjustments added one by one in float: (-0.8 + 0.1) + 0.1
    // is -0.59999996, where -0.8 + (0.1 + 0.1) would be -0.6.
    {
        SmallCase s;
        s.Trip(3, 0.0f);
        PumpedStorageUnit pumped;
        pumped.m_output = -0.8f;
        s.data.PSGenV = {pumped};
        s.data.m_dispatchRecords.m_pumpedStorage.resize(1);
        s.data.m_dispatchRecords.m_pumpedStorage[0].m_adjustResult = {0.1f, 0.0f, 0.0f, 0.1f};
        EXPECT_EQ(s.Dispatch(), 0.46249998f);
        // Unserved pumping and added generation raise it, unused generation
        // and added pumping lower it.
        s.data.m_dispatchRecords.m_pumpedStorage[0].m_adjustResult = {0.25f, 0.125f, 0.0625f, 0.5f};
        EXPECT_FLOAT_EQ(s.Dispatch(), 0.3125f - 0.25f * (-0.8f + 0.25f - 0.125f - 0.0625f + 0.5f));
    }
    // Kind 7 adds no term.
    {
        SmallCase s;
        s.Trip(7, 0.8f);
        EXPECT_FLOAT_EQ(s.Dispatch(), 0.3125f);
    }
    // Base line: DC-line columns are left out; an outaged thermal unit counts
    // only in dispatch mode, at its base-line output.
    {
        SmallCase s;
        s.injections[2] = 1.0f;
        EXPECT_FLOAT_EQ(s.BaseLine(), 0.3125f);
        EXPECT_FLOAT_EQ(s.Dispatch(), 0.4125f);
        s.Trip(1, 0.8f);
        const std::vector<float> baseLineMW{60.0f};
        s.in.thermalBaseLineMW = &baseLineMW;
        EXPECT_FLOAT_EQ(s.BaseLine(), 0.3125f);
        s.data.m_dispatchMode = true;
        EXPECT_FLOAT_EQ(s.BaseLine(), 0.3125f - 0.25f * 0.6f);
    }
}

// Pool runs sum rows side by side, up to eight at a time, four consecutive
// columns at a step where the non-zero list allows: every flow must keep the
// bits of the same task computed alone, in one chain of additions, whatever
// the length of the run and the gaps of the non-zero list.
TEST(FlowPools, BlockedRunsGiveTheBitsOfOneRowAlone) {
    RandomTable t(37, 301);
    // Huge terms that cancel in pairs (columns 8m and 8m + 4): the small
    // terms between them are rounded to the huge partial sums, so the order
    // of the additions shows in the bits of the flow.
    const int bus = t.in.busColumns;
    for (int r = 0; r < 37; ++r) {
        std::vector<float>& row = t.data.m_network.m_gsf.Row(r);
        for (int c = 4; c < bus; c += 8) row[static_cast<std::size_t>(c)] = row[static_cast<std::size_t>(c - 4)];
    }
    for (int c = 0; c + 4 < bus; c += 8) {
        t.injections[static_cast<std::size_t>(c)] = std::ldexp(1.0f, 36);
        t.injections[static_cast<std::size_t>(c + 4)] = -std::ldexp(1.0f, 36);
    }
    std::mt19937 random(7);
    const std::vector<LineFlowTask> all = t.data.m_lineWorkItems;
    const std::vector<float> dense = t.injections;
    std::vector<int> full, gaps, pairs, scattered;
    for (int c = 0; c < bus; ++c) {
        // The cancelling columns are always listed.
        const bool huge = c % 4 == 0;
        full.push_back(c);
        if (huge || (c % 11 != 5 && c % 17 != 3)) gaps.push_back(c);
        if (huge || c % 3 != 2) pairs.push_back(c);
        if (huge || random() % 4 == 0) scattered.push_back(c);
    }
    struct Pattern {
        const char* name;
        const std::vector<int>* list;
    };
    const Pattern patterns[] = {{"no list", nullptr}, {"every column", &full}, {"runs with gaps", &gaps},
                                {"runs of two", &pairs}, {"scattered", &scattered}};
    for (const Pattern& p : patterns) {
        // Unlisted bus columns carry no injection, as in a run.
        t.injections = dense;
        if (p.list != nullptr) {
            std::vector<char> listed(static_cast<std::size_t>(bus), 0);
            for (int c : *p.list) listed[static_cast<std::size_t>(c)] = 1;
            for (int c = 0; c < bus; ++c)
                if (!listed[static_cast<std::size_t>(c)]) t.injections[static_cast<std::size_t>(c)] = 0.0f;
        }
        t.in.busNonZero = p.list;
        for (int count : {1, 2, 3, 7, 8, 9, 15, 17, 37}) {
            t.data.m_lineWorkItems.assign(all.begin(), all.begin() + count);
            t.data.m_dynLineWorkItems = t.data.m_lineWorkItems;
            for (bool baseLine : {false, true}) {
                std::vector<float> alone(static_cast<std::size_t>(count));
                for (int k = 0; k < count; ++k) {
                    if (baseLine) CalcBaseLineFlow(t.data, t.in, all[static_cast<std::size_t>(k)]);
                    else CalcDispatchFlow(t.data, t.in, all[static_cast<std::size_t>(k)]);
                    alone[static_cast<std::size_t>(k)] = t.slots[static_cast<std::size_t>(k)];
                }
                for (int workers : {0, 3}) {
                    std::vector<float> pooled = RunFlows(t, workers, baseLine);
                    pooled.resize(static_cast<std::size_t>(count));
                    EXPECT_TRUE(SameBits(pooled, alone))
                        << p.name << ", " << count << " tasks, " << workers << " workers, base line " << baseLine;
                }
            }
        }
    }
}

namespace {

// RandomTable with each row's bus columns 0 outside a span of its own (some
// rows all 0, some dense), cancelling huge terms inside, so that the order of
// the additions shows in the bits of a flow.
void GiveRowsSpans(RandomTable& t) {
    std::mt19937 random(99);
    const int bus = t.in.busColumns;
    for (int r = 0; r < t.data.m_network.m_gsf.RowCount(); ++r) {
        std::vector<float>& row = t.data.m_network.m_gsf.Row(r);
        int first = static_cast<int>(random() % static_cast<unsigned>(bus));
        int last = first + static_cast<int>(random() % static_cast<unsigned>(bus - first + 1));
        if (r % 13 == 0) first = last = 0;  // no bus entries
        if (r % 17 == 1) first = 0, last = bus;
        for (int c = 0; c < bus; ++c) {
            if (c < first || c >= last) row[static_cast<std::size_t>(c)] = 0.0f;
        }
        for (int c = first + 4; c < last; c += 8) row[static_cast<std::size_t>(c)] = row[static_cast<std::size_t>(c - 4)];
    }
    for (int c = 0; c + 4 < bus; c += 8) {
        t.injections[static_cast<std::size_t>(c)] = std::ldexp(1.0f, 36);
        t.injections[static_cast<std::size_t>(c + 4)] = -std::ldexp(1.0f, 36);
    }
}

std::vector<float> FlowsAlone(RandomTable& t, bool baseLine) {
    std::vector<float> alone(t.slots.size());
    for (std::size_t k = 0; k < t.data.m_lineWorkItems.size(); ++k) {
        const LineFlowTask& task = t.data.m_lineWorkItems[k];
        if (baseLine) CalcBaseLineFlow(t.data, t.in, task);
        else CalcDispatchFlow(t.data, t.in, task);
        alone[k] = t.slots[k];
    }
    return alone;
}

// Screens every task against the kept sums, checks that each task's bounds
// enclose its exact flow, then finishes the flows.
void ScreenEncloseAndFinish(RandomTable& t, const std::vector<int>& all, const std::vector<float>& exact) {
    std::vector<float> low, high;
    ASSERT_TRUE(ScreenDispatchFlowPool(t.data, t.in, all, low, high));
    for (std::size_t k = 0; k < all.size(); ++k) {
        EXPECT_LE(low[k], exact[k]) << k;
        EXPECT_GE(high[k], exact[k]) << k;
    }
    FinishScreenedFlows(t.data, t.in);
}

}  // namespace

// Pool runs sum a row only where it has entries (and visit rows of like spans
// side by side): every flow keeps the bits of the full sum in column order,
// also for rows of zeros; an injection that is not finite reaches every row,
// as in the full sum.
TEST(FlowPools, RowsWithZeroEndsGiveTheBitsOfTheFullSum) {
    RandomTable t(300, 700);
    GiveRowsSpans(t);
    std::vector<int> listed;
    for (int c = 0; c < t.in.busColumns; ++c) {
        if (c % 7 != 3) listed.push_back(c);
    }
    for (int c = 0; c < t.in.busColumns; ++c) {
        if (c % 7 == 3) t.injections[static_cast<std::size_t>(c)] = 0.0f;
    }
    const float notFinite[] = {0.0f, std::numeric_limits<float>::infinity()};
    for (float extra : notFinite) {
        // Column 5 is outside most rows' spans.
        if (extra != 0.0f) t.injections[5] = extra;
        const std::vector<int>* lists[] = {nullptr, &listed};
        for (const std::vector<int>* list : lists) {
            t.in.busNonZero = list;
            for (bool baseLine : {false, true}) {
                const std::vector<float> alone = FlowsAlone(t, baseLine);
                for (int workers : {0, 4}) {
                    SCOPED_TRACE(testing::Message() << "inf " << (extra != 0.0f) << ", list " << (list != nullptr)
                                                    << ", base line " << baseLine << ", " << workers << " workers");
                    EXPECT_TRUE(SameBits(RunFlows(t, workers, baseLine), alone));
                    if (!baseLine) {
                        std::fill(t.slots.begin(), t.slots.end(), -99.0f);
                        RunDispatchFlowPool(t.data, t.in, true);
                        EXPECT_TRUE(SameBits(t.slots, alone));
                    }
                }
            }
        }
    }
    int notFiniteFlows = 0;
    for (float f : FlowsAlone(t, false)) notFiniteFlows += std::isfinite(f) ? 0 : 1;
    EXPECT_EQ(notFiniteFlows, static_cast<int>(t.slots.size()));
}

// Screening against kept sums: a row none of whose entries meets a changed
// injection gets its exact flow (low = high), the others bounds around it;
// the no-violation run after it leaves every flow exact and keeps fresh sums
// for the next screening. A table changed in place is never screened.
TEST(FlowPools, ScreeningKeepsRowsTheChangesMissExact) {
    // One full run, or four (the fourth one keeps the rows in groups of
    // eight, which the screening reads).
    for (int fullRuns : {1, 4}) {
        RandomTable t(300, 700);
        GiveRowsSpans(t);
        ASSERT_EQ(t.data.SetPoolWorkerCount(4), 0);
        std::vector<int> all(t.slots.size());
        for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
        for (int run = 0; run < fullRuns; ++run) RunDispatchFlowPool(t.data, t.in, true);
        std::mt19937 random(5);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << fullRuns << " full runs, round " << round);
            // A few columns move (one of them to 0, out of the non-zero terms).
            for (int k = 0; k < 3; ++k) {
                const std::size_t c = 1 + random() % static_cast<unsigned>(t.in.busColumns - 1);
                t.injections[c] = k == 0 ? 0.0f : t.injections[c] * 1.5f + 0.125f;
            }
            const std::vector<float> exact = FlowsAlone(t, false);
            std::vector<float> low, high;
            std::fill(t.slots.begin(), t.slots.end(), -99.0f);
            ASSERT_TRUE(ScreenDispatchFlowPool(t.data, t.in, all, low, high));
            int proved = 0;
            for (std::size_t k = 0; k < all.size(); ++k) {
                EXPECT_LE(low[k], exact[k]) << k;
                EXPECT_GE(high[k], exact[k]) << k;
                if (low[k] == high[k]) {
                    EXPECT_TRUE(SameBits({low[k]}, {exact[k]})) << k;
                    ++proved;
                }
            }
            EXPECT_GT(proved, 50);
            EXPECT_LT(proved, 300);
            FinishScreenedFlows(t.data, t.in);
            EXPECT_TRUE(SameBits(t.slots, exact));
        }
        t.data.m_network.m_gsf.Row(7)[0] += 1.0f;
        std::vector<float> low, high;
        EXPECT_FALSE(ScreenDispatchFlowPool(t.data, t.in, all, low, high));
    }
}

// Screening against kept sums where the bounds are tight (no huge terms
// cancelling): bounds of the same bits are the flow, and the run that
// finishes the check sums only the other rows; round after round of changes
// (the sums kept from the first run followed by their estimates) every flow
// keeps the bits of the full sum, for any worker count.
TEST(FlowPools, BoundsOfTheSameBitsAreTheFlow) {
    struct Round {
        int changed;  // bus columns moved before the check
        bool zero;    // one of them to 0
    };
    const Round rounds[] = {{0, false}, {1, false}, {5, true}, {40, false}, {150, true}, {3, false}, {12, true}};
    // After one full run, or four (the screenings then read the rows' entries
    // of the first changed columns gathered from the groups of eight).
    for (int fullRuns : {1, 4})
    for (int workers : {0, 4}) {
        RandomTable t(300, 700);
        ASSERT_EQ(t.data.SetPoolWorkerCount(workers), 0);
        std::vector<int> all(t.slots.size());
        for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
        for (int run = 0; run < fullRuns; ++run) RunDispatchFlowPool(t.data, t.in, true);
        std::mt19937 random(17);
        for (const Round& round : rounds) {
            SCOPED_TRACE(testing::Message() << fullRuns << " full runs, " << workers << " workers, " << round.changed
                                            << " columns moved");
            for (int k = 0; k < round.changed; ++k) {
                const std::size_t c = random() % static_cast<unsigned>(t.in.busColumns);
                t.injections[c] = round.zero && k == 0 ? 0.0f : t.injections[c] * 0.75f - 0.0625f;
            }
            const std::vector<float> exact = FlowsAlone(t, false);
            std::vector<float> low, high;
            std::fill(t.slots.begin(), t.slots.end(), -99.0f);
            ASSERT_TRUE(ScreenDispatchFlowPool(t.data, t.in, all, low, high));
            int sameBits = 0;
            for (std::size_t k = 0; k < all.size(); ++k) {
                EXPECT_LE(low[k], exact[k]) << k;
                EXPECT_GE(high[k], exact[k]) << k;
                if (SameBits({low[k]}, {high[k]})) {
                    EXPECT_TRUE(SameBits({t.slots[k]}, {exact[k]})) << k;
                    ++sameBits;
                }
            }
            // Only a flow near a rounding step of its float is left open.
            EXPECT_GE(sameBits, 290);
            FinishScreenedFlows(t.data, t.in);
            EXPECT_TRUE(SameBits(t.slots, exact));
        }
    }
}

// Rows of the same values (parallel circuits, branches in series) have bus
// sums of the same bits: a full run sums one of them and gives its sum to the
// others. Rows alike but for one entry, or summed against other injections
// (an exempted unit's share), are summed each on their own. Full runs
// (plain, kept, grouped from the fourth) and screenings after them keep the
// bits of each row alone, for any worker count.
TEST(FlowPools, RowsOfTheSameValuesGiveTheBitsOfEachRowAlone) {
    struct Copy {
        const char* what;
        int from, to;
        int changedColumn;  // -1: an exact copy; else this bus column differs
        bool exempt;        // the copy's task sums the exempt injections
    };
    const Copy copies[] = {
        {"three alike", 10, 11, -1, false},       {"three alike", 10, 12, -1, false},
        {"a copy with a contingency", 41, 200, -1, false}, {"rows of no bus entries", 13, 26, -1, false},
        {"a copy far down the order", 7, 299, -1, false},  {"exempted", 77, 78, -1, true},
        {"one entry differs", 90, 91, 0, false},  {"the last entry differs", 150, 151, 1, false},
    };
    // Ten workers split the 300 rows into runs of three: each group of
    // eight goes whole to the run it starts in.
    for (int workers : {0, 4, 10}) {
        RandomTable t(300, 700);
        GiveRowsSpans(t);
        std::vector<float> exempt = t.injections;
        for (std::size_t c = 0; c < exempt.size(); c += 9) exempt[c] *= 0.5f;
        t.data.TQControl.m_generatorExempt = true;
        t.in.exemptInjections = &exempt;
        for (const Copy& copy : copies) {
            std::vector<float> row = t.data.m_network.m_gsf.Row(copy.from);
            if (copy.changedColumn >= 0) {
                int first = 0, last = t.in.busColumns;
                while (first < last && row[static_cast<std::size_t>(first)] == 0.0f) ++first;
                while (last > first && row[static_cast<std::size_t>(last - 1)] == 0.0f) --last;
                ASSERT_LT(first + 2, last) << copy.what;
                // Past the sampled places: the middle of the span, or its last entry.
                const int c = copy.changedColumn == 0 ? (first + last) / 2 + 1 : last - 1;
                row[static_cast<std::size_t>(c)] = row[static_cast<std::size_t>(c)] * 0.5f + 0.25f;
            }
            t.data.m_network.m_gsf.Row(copy.to) = row;
            if (copy.exempt) t.data.m_lineWorkItems[static_cast<std::size_t>(copy.to)].exemptIndex = 0;
        }
        ASSERT_EQ(t.data.SetPoolWorkerCount(workers), 0);
        for (int run = 0; run < 5; ++run) {
            SCOPED_TRACE(testing::Message() << workers << " workers, full run " << run);
            const std::vector<float> alone = FlowsAlone(t, false);
            std::fill(t.slots.begin(), t.slots.end(), -99.0f);
            RunDispatchFlowPool(t.data, t.in, run != 1);
            EXPECT_TRUE(SameBits(t.slots, alone));
        }
        std::vector<int> all(t.slots.size());
        for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
        std::mt19937 random(23);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << workers << " workers, screening " << round);
            for (int k = 0; k < 4; ++k) {
                const std::size_t c = random() % static_cast<unsigned>(t.in.busColumns);
                t.injections[c] = t.injections[c] * 1.25f - 0.0625f;
                exempt[c] = t.injections[c] * 0.5f;
            }
            const std::vector<float> exact = FlowsAlone(t, false);
            ScreenEncloseAndFinish(t, all, exact);
            EXPECT_TRUE(SameBits(t.slots, exact));
            // A full kept run after the screening.
            std::fill(t.slots.begin(), t.slots.end(), -99.0f);
            RunDispatchFlowPool(t.data, t.in, true);
            EXPECT_TRUE(SameBits(t.slots, exact));
        }
    }
}

// Full runs read their rows in groups of eight from the fourth run on, the
// groups holding only the bus columns the injections have other than 0 (and
// those where a unit or load injects): a column that turns from 0 later
// makes the groups again (every column after a few such turns). Each full
// run and each screening after it keeps the bits of the full sum in column
// order, for any worker count.
TEST(FlowPools, GroupsOfTheColumnsInUseGiveTheBitsOfTheFullSum) {
    struct Step {
        const char* what;
        int turnOn;    // columns of 0 that get an injection
        int turnOff;   // columns with an injection that drop to 0
        bool screen;   // screened against the last run in place of a full run
    };
    const Step steps[] = {
        {"first run", 0, 0, false},  {"second run", 0, 3, false}, {"third run", 0, 0, false},
        {"groups made", 0, 5, false}, {"screened", 0, 4, true},    {"one column on", 1, 0, false},
        {"screened after", 1, 2, true}, {"three on", 3, 1, false},  {"many turns", 1, 0, false},
        {"many turns", 1, 0, false},  {"many turns", 1, 0, false}, {"many turns", 1, 0, false},
        {"many turns", 1, 0, false},  {"many turns", 1, 0, false}, {"every column", 1, 0, false},
        {"screened last", 2, 2, true},
    };
    for (int workers : {0, 4}) {
        RandomTable t(300, 700);
        ASSERT_EQ(t.data.SetPoolWorkerCount(workers), 0);
        // A unit injects at bus 3 (column 2): held from the start though 0.
        t.data.m_minBusID = 1;
        t.data.m_maxBusID = t.in.busColumns;
        for (int b = 0; b < t.in.busColumns; ++b) t.data.m_busIndex.push_back(b);
        t.data.TGenV[0].BusID = 3;
        std::mt19937 random(71);
        std::vector<int> zero;
        for (int c = 0; c < t.in.busColumns; ++c) {
            if (c % 3 != 0) {
                t.injections[static_cast<std::size_t>(c)] = 0.0f;
                zero.push_back(c);
            }
        }
        std::vector<int> all(t.slots.size());
        for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << workers << " workers: " << step.what);
            for (int k = 0; k < step.turnOn && !zero.empty(); ++k) {
                const std::size_t at = random() % zero.size();
                t.injections[static_cast<std::size_t>(zero[at])] = 0.375f;
                zero.erase(zero.begin() + static_cast<std::ptrdiff_t>(at));
            }
            for (int k = 0; k < step.turnOff; ++k) {
                const std::size_t c = random() % static_cast<unsigned>(t.in.busColumns);
                if (t.injections[c] != 0.0f) t.injections[c] = 0.0f, zero.push_back(static_cast<int>(c));
            }
            std::vector<int> listed;
            for (int c = 0; c < t.in.busColumns; ++c) {
                if (t.injections[static_cast<std::size_t>(c)] != 0.0f) listed.push_back(c);
            }
            t.in.busNonZero = &listed;
            const std::vector<float> exact = FlowsAlone(t, false);
            std::fill(t.slots.begin(), t.slots.end(), -99.0f);
            if (step.screen) {
                ScreenEncloseAndFinish(t, all, exact);
            } else {
                RunDispatchFlowPool(t.data, t.in, true);
            }
            EXPECT_TRUE(SameBits(t.slots, exact));
        }
    }
}

// A short list of long rows is shared out among the workers: each flow keeps
// the bits it has alone, for any worker count and list.
TEST(FlowPools, AShortListOfLongRowsGivesTheBitsOfEachRowAlone) {
    RandomTable t(120, 12000);
    const std::vector<float> alone = FlowsAlone(t, false);
    // One task, a run of 90, 100 scattered ones (the last two shared out).
    std::vector<std::vector<int>> lists = {{7}, {}, {}};
    for (int k = 0; k < 90; ++k) lists[1].push_back(k + 3);
    for (int k = 0; k < 100; ++k) lists[2].push_back(k * 6 / 5);
    for (int workers : {0, 4, 10}) {
        ASSERT_EQ(t.data.SetPoolWorkerCount(workers), 0);
        for (const std::vector<int>& list : lists) {
            std::vector<int> every(120);
            for (int k = 0; k < 120; ++k) every[static_cast<std::size_t>(k)] = k;
            const std::vector<int>* both[] = {&list, &every};
            for (const std::vector<int>* positions : both) {
                std::fill(t.slots.begin(), t.slots.end(), -99.0f);
                RunDispatchFlowTasks(t.data, t.in, *positions);
                for (int k : *positions) {
                    EXPECT_TRUE(SameBits({t.slots[static_cast<std::size_t>(k)]}, {alone[static_cast<std::size_t>(k)]}))
                        << workers << " workers, task " << k;
                }
                int untouched = 0;
                for (float f : t.slots) untouched += f == -99.0f ? 1 : 0;
                EXPECT_EQ(untouched, 120 - static_cast<int>(positions->size()));
            }
        }
    }
}

namespace {

// RandomTable with two of every three bus columns' injections 0 (so the
// groups hold a third of the columns), the table's rows given spans.
std::unique_ptr<RandomTable> SparseTable() {
    auto t = std::make_unique<RandomTable>(300, 700);
    GiveRowsSpans(*t);
    for (int c = 0; c < t->in.busColumns; ++c) {
        if (c % 3 != 0) t->injections[static_cast<std::size_t>(c)] = 0.0f;
    }
    return t;
}

// A full kept run of `t`; true when its flows have the bits of each row alone.
bool FullRunIsExact(RandomTable& t) {
    const std::vector<float> alone = FlowsAlone(t, false);
    std::fill(t.slots.begin(), t.slots.end(), -99.0f);
    RunDispatchFlowPool(t.data, t.in, true);
    return SameBits(t.slots, alone);
}

}  // namespace

// Data objects whose tables have the same stamp (a copy keeps it) and whose
// runs visit the same rows read one grouped copy of the rows: the first to
// make it (on its fourth full run) puts it on the process's shelf, and the
// others take it on their next full run. An object whose injections use a
// column the copy leaves out makes its own, which a third object like it
// then takes; a table changed in place gets its own. The shelf keeps no
// copy alive. Every flow keeps the bits of its row alone.
TEST(FlowPools, DataObjectsOfOneTableShareTheirGroupedRows) {
    if (!CpuHasAvx2()) GTEST_SKIP() << "the grouped rows are read by AVX2 code only";
    const FlowGroupsTally before = FlowGroupsInProcess();
    {
        std::unique_ptr<RandomTable> a = SparseTable(), b = SparseTable(), c = SparseTable(), d = SparseTable(),
                                     e = SparseTable();
        for (RandomTable* copy : {b.get(), c.get(), d.get()}) copy->data.m_network.m_gsf = a->data.m_network.m_gsf;
        ASSERT_EQ(a->data.m_network.m_gsf.Stamp(), d->data.m_network.m_gsf.Stamp());
        // e: the same values, but the table was written to: another stamp.
        e->data.m_network.m_gsf = a->data.m_network.m_gsf;
        e->data.m_network.m_gsf.Row(0);
        ASSERT_NE(e->data.m_network.m_gsf.Stamp(), a->data.m_network.m_gsf.Stamp());
        ASSERT_EQ(a->data.SetPoolWorkerCount(4), 0);

        for (int run = 0; run < 3; ++run) ASSERT_TRUE(FullRunIsExact(*a));
        EXPECT_EQ(FlowGroupsOf(a->data), nullptr);
        ASSERT_TRUE(FullRunIsExact(*a));
        const void* shared = FlowGroupsOf(a->data);
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(FlowGroupsInProcess().made, before.made + 1);

        // b's first run takes a's copy.
        ASSERT_TRUE(FullRunIsExact(*b));
        EXPECT_EQ(FlowGroupsOf(b->data), shared);
        // c's injections reach a column a's copy leaves out: nothing on the
        // shelf fits, so c reads its rows straight until its fourth run makes
        // its own.
        c->injections[1] = 0.625f;
        for (int run = 0; run < 4; ++run) ASSERT_TRUE(FullRunIsExact(*c));
        const void* own = FlowGroupsOf(c->data);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, shared);
        EXPECT_EQ(FlowGroupsInProcess().made, before.made + 2);
        // d, like c, takes c's copy on its first run; a keeps its own.
        d->injections[1] = 0.625f;
        ASSERT_TRUE(FullRunIsExact(*d));
        EXPECT_EQ(FlowGroupsOf(d->data), own);
        ASSERT_TRUE(FullRunIsExact(*a));
        EXPECT_EQ(FlowGroupsOf(a->data), shared);
        // b's injections grow the same column: it takes c's copy too.
        b->injections[1] = 0.625f;
        ASSERT_TRUE(FullRunIsExact(*b));
        EXPECT_EQ(FlowGroupsOf(b->data), own);
        // e's table has another stamp: nothing to take.
        for (int run = 0; run < 3; ++run) ASSERT_TRUE(FullRunIsExact(*e));
        EXPECT_EQ(FlowGroupsOf(e->data), nullptr);
        ASSERT_TRUE(FullRunIsExact(*e));
        EXPECT_NE(FlowGroupsOf(e->data), nullptr);
        EXPECT_NE(FlowGroupsOf(e->data), shared);
        EXPECT_NE(FlowGroupsOf(e->data), own);
        EXPECT_EQ(FlowGroupsInProcess().made, before.made + 3);
        EXPECT_EQ(FlowGroupsInProcess().alive, before.alive + 3);

        // Screening against the kept sums reads the shared copy as well.
        std::vector<int> all(b->slots.size());
        for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
        b->injections[9] = 1.5f;
        b->injections[300] = -0.25f;
        const std::vector<float> exact = FlowsAlone(*b, false);
        std::vector<float> low, high;
        ASSERT_TRUE(ScreenDispatchFlowPool(b->data, b->in, all, low, high));
        for (std::size_t k = 0; k < all.size(); ++k) {
            EXPECT_LE(low[k], exact[k]) << k;
            EXPECT_GE(high[k], exact[k]) << k;
        }
        FinishScreenedFlows(b->data, b->in);
        EXPECT_TRUE(SameBits(b->slots, exact));

        // A copy lives while an object reads it: a's alone, c's with b and d.
        a.reset();
        EXPECT_EQ(FlowGroupsInProcess().alive, before.alive + 2);
        b.reset();
        c.reset();
        EXPECT_EQ(FlowGroupsInProcess().alive, before.alive + 2);
        d.reset();
        EXPECT_EQ(FlowGroupsInProcess().alive, before.alive + 1);
    }
    EXPECT_EQ(FlowGroupsInProcess().alive, before.alive);
    EXPECT_EQ(FlowGroupsInProcess().bytes, before.bytes);
}

// Copies of one table running their full runs side by side in threads (the
// stage copies of a look-ahead run): one grouped copy is made, every object
// reads it once it is there, and every flow keeps the bits of its row alone.
TEST(FlowPools, ObjectsInThreadsMakeOneGroupedCopy) {
    if (!CpuHasAvx2()) GTEST_SKIP() << "the grouped rows are read by AVX2 code only";
    constexpr int kObjects = 6, kRuns = 7;
    std::vector<std::unique_ptr<RandomTable>> objects;
    for (int k = 0; k < kObjects; ++k) objects.push_back(SparseTable());
    for (int k = 1; k < kObjects; ++k) objects[k]->data.m_network.m_gsf = objects[0]->data.m_network.m_gsf;
    std::vector<std::vector<float>> alone;
    for (auto& t : objects) {
        ASSERT_EQ(t->data.SetPoolWorkerCount(2), 0);
        alone.push_back(FlowsAlone(*t, false));
    }
    const FlowGroupsTally before = FlowGroupsInProcess();
    std::vector<int> exactRuns(kObjects, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < kObjects; ++k) {
        threads.emplace_back([&, k] {
            RandomTable& t = *objects[static_cast<std::size_t>(k)];
            for (int run = 0; run < kRuns; ++run) {
                std::fill(t.slots.begin(), t.slots.end(), -99.0f);
                RunDispatchFlowPool(t.data, t.in, true);
                exactRuns[static_cast<std::size_t>(k)] += SameBits(t.slots, alone[static_cast<std::size_t>(k)]) ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(exactRuns, std::vector<int>(kObjects, kRuns));
    // An object that ran its runs while the copy was being made reads its rows
    // straight; its next run takes the copy.
    for (auto& t : objects) EXPECT_TRUE(FullRunIsExact(*t));
    const FlowGroupsTally after = FlowGroupsInProcess();
    EXPECT_EQ(after.made, before.made + 1);
    EXPECT_EQ(after.alive, before.alive + 1);
    const void* shared = FlowGroupsOf(objects[0]->data);
    ASSERT_NE(shared, nullptr);
    for (auto& t : objects) EXPECT_EQ(FlowGroupsOf(t->data), shared);
}

namespace {

// A random table whose bus columns hold units at every seventh bus and the
// bus loads of three load areas (two loads at some buses), each area's load
// spread by fixed shares; the injections are made as the dispatch makes
// them: per bus its loads' shed less load, then its unit, in double, rounded
// once.
struct AreaLoadTable {
    TQData data;
    std::vector<float> injections, slots;
    std::vector<double> units;
    std::vector<float> shares;
    std::vector<int> nonZero;
    FlowInputs in;

    AreaLoadTable(int rows, int buses) {
        std::mt19937 random(99);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f), share(0.5f, 1.5f);
        data.m_network.m_gsf.Resize(rows, buses);
        for (int r = 0; r < rows; ++r)
            for (float& v : data.m_network.m_gsf.Row(r)) v = value(random);
        units.assign(static_cast<std::size_t>(buses), 0.0);
        for (int b = 0; b < buses; ++b) {
            Bus bus;
            bus.BusID = b + 1;
            bus.m_injectionColumn = b;
            data.BusV.push_back(bus);
            if (b % 7 == 0) units[static_cast<std::size_t>(b)] = 2.0 * value(random);
            if (b % 6 == 5) continue;
            for (int k = 0; k < (b % 10 == 0 ? 2 : 1); ++k) {
                BusLoad load;
                load.m_busPosition = b;
                load.m_loadAreaPosition = (b + k) % 3;
                data.BusLoadV.push_back(load);
                shares.push_back(share(random));
            }
        }
        data.m_busLoadCount = static_cast<int>(data.BusLoadV.size());
        data.m_dispatchRecords.m_busLoads.resize(data.BusLoadV.size());
        // The loads' fixed shares of their areas (scaled alike: only their
        // ratios count); a day of other shares leaves them.
        for (std::size_t k = 0; k < shares.size(); ++k) data.m_dispatchRecords.m_busLoads[k].m_areaShare = shares[k] / 4;
        SetDay();
        AddRowTasks(data, slots, rows, 0);
        in.injections = &injections;
        in.busColumns = buses;
    }
    // The day's loads: per hour each area's load times the shares.
    void SetDay() {
        for (std::size_t k = 0; k < shares.size(); ++k) {
            const int area = data.BusLoadV[k].m_loadAreaPosition;
            for (int h = 0; h < 24; ++h)
                data.m_dispatchRecords.m_busLoads[k].m_dayLoad[static_cast<std::size_t>(h)] =
                    static_cast<float>(double(shares[k]) * (3.0 + area) * (1.0 + 0.03 * h));
        }
    }
    // The hour's injections; a base line's hold no shed load.
    void Hour(int hour, bool baseLine = false) {
        data.m_hour = hour;
        std::vector<double> bus(units.size(), 0.0);
        for (std::size_t k = 0; k < shares.size(); ++k) {
            const BusLoadDispatch& l = data.m_dispatchRecords.m_busLoads[k];
            bus[static_cast<std::size_t>(data.BusLoadV[k].m_busPosition)] +=
                (baseLine ? 0.0 : double(l.m_shedLoad)) - double(l.m_dayLoad[static_cast<std::size_t>(hour - 1)]);
        }
        injections.resize(units.size());
        std::vector<double>& kept = data.m_dispatchRecords.m_busInjection;
        kept.resize(units.size());
        nonZero.clear();
        for (std::size_t b = 0; b < units.size(); ++b) {
            kept[b] = bus[b] + units[b];
            injections[b] = static_cast<float>(kept[b]);
            if (injections[b] != 0.0f) nonZero.push_back(static_cast<int>(b));
        }
    }
    // Runs given the list of the bus columns other than 0, or not.
    void ListNonZero(bool on) { in.busNonZero = on ? &nonZero : nullptr; }
    std::vector<float> Flows(bool byArea, int workers, bool keep = false) {
        EXPECT_EQ(data.SetPoolWorkerCount(workers), 0);
        in.busLoadsByArea = byArea;
        std::fill(slots.begin(), slots.end(), -99.0f);
        RunDispatchFlowPool(data, in, keep);
        return slots;
    }
    // The base-line flows of every row: the whole pool, or the listed tasks
    // of a list of their own (the rest stay -99).
    std::vector<float> BaseLineFlows(bool byArea, int workers, const std::vector<int>* listed = nullptr) {
        EXPECT_EQ(data.SetPoolWorkerCount(workers), 0);
        in.busLoadsByArea = byArea;
        std::fill(slots.begin(), slots.end(), -99.0f);
        if (listed != nullptr) {
            RunBaseLineFlowTasks(data, in, data.m_lineWorkItems, *listed);
        } else {
            data.m_dynLineWorkItems = data.m_lineWorkItems;
            RunBaseLineFlowPool(data, in);
        }
        return slots;
    }
    // Per row, the sum of its terms' magnitudes.
    double Magnitude(int row) {
        const std::vector<float>& r = std::as_const(data).m_network.m_gsf.Row(row);
        double sum = 0.0;
        for (std::size_t c = 0; c < r.size(); ++c) sum += std::fabs(double(r[c]) * injections[c]);
        return sum;
    }
};

}  // namespace

// A dispatch-flow run that takes each area's load as one term (its load
// times the row's area factor) gives the flows of the bus-column sums to the
// float roundings of the loads, step after step of a run: hours of one day,
// a new day of other shares, an outage, Monte Carlo draws per area (the
// shares stay) and per bus load (that area falls back to its bus columns),
// shed load. The flows are the same bits for any worker count; where no
// area keeps its shares, they are the bits of the bus-column sums.
TEST(FlowPools, FlowsFromAreaFactorsMatchTheBusColumnSums) {
    AreaLoadTable t(120, 400);
    struct Step {
        const char* name;
        int hour;
        std::function<void(AreaLoadTable&)> change;
        int areas;  // taken as one term
        int rows;   // with factors made
    };
    auto load = [](AreaLoadTable& t, std::size_t k, int hour) -> float& {
        return t.data.m_dispatchRecords.m_busLoads[k].m_dayLoad[static_cast<std::size_t>(hour - 1)];
    };
    const Step steps[] = {
        {"hour 1", 1, [](AreaLoadTable&) {}, 3, 120},
        {"hour 13", 13, [](AreaLoadTable&) {}, 3, 120},
        {"a new day of other shares", 5,
         [](AreaLoadTable& t) {
             for (float& s : t.shares) s = 2.0f - s;
             t.SetDay();
         },
         3, 120},
        {"an outage", 5,
         [](AreaLoadTable& t) {
             for (int r = 0; r < t.data.m_network.m_gsf.RowCount(); ++r) t.data.m_network.m_gsf.Row(r)[12] = 0.0f;
         },
         3, 120},
        {"a Monte Carlo draw per area", 7,
         [&](AreaLoadTable& t) {
             for (std::size_t k = 0; k < t.shares.size(); ++k)
                 if (t.data.BusLoadV[k].m_loadAreaPosition == 1) load(t, k, 7) *= 1.125f;
         },
         3, 120},
        {"a Monte Carlo draw per bus load", 8,
         [&](AreaLoadTable& t) {
             for (std::size_t k = 0; k < t.shares.size(); k += 5) load(t, k, 8) *= 0.93f;
         },
         0, 0},
        {"one area's loads drawn", 9, [&](AreaLoadTable& t) { load(t, 4, 9) *= 1.07f; }, 2, 120},
        {"shed load", 10, [](AreaLoadTable& t) { t.data.m_dispatchRecords.m_busLoads[3].m_shedLoad = 0.25f; }, 3, 120},
        // The areas found for an hour's loads are found again when a load of
        // the same hour changes.
        {"the same hour, one load drawn", 10, [&](AreaLoadTable& t) { load(t, 4, 10) *= 1.07f; }, 2, 120},
        {"the same hour, the day again", 10, [](AreaLoadTable& t) { t.SetDay(); }, 3, 120},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(t);
        t.Hour(step.hour);
        const std::vector<float> bus = t.Flows(false, 4);
        const std::vector<float> byArea = t.Flows(true, 4);
        EXPECT_EQ(LoadGroupsOfLastRun(t.data).areas, step.areas);
        // Every row's factors of the set of shares in use (the fixed shares
        // and, from the day of other shares, the day's first hour's).
        if (step.areas > 0) EXPECT_EQ(LoadGroupsOfLastRun(t.data).rowsWithFactors, step.rows);
        for (int r = 0; r < 120; ++r) {
            const std::size_t k = static_cast<std::size_t>(r);
            EXPECT_NEAR(byArea[k], bus[k], 1e-6 * (1.0 + t.Magnitude(r))) << "row " << r;
        }
        if (step.areas == 0) EXPECT_TRUE(SameBits(byArea, bus));
        for (int workers : {0, 1, 10}) EXPECT_TRUE(SameBits(t.Flows(true, workers), byArea)) << workers << " workers";
        t.ListNonZero(true);
        EXPECT_TRUE(SameBits(t.Flows(true, 4), byArea)) << "the columns other than 0 listed";
        t.ListNonZero(false);

        // The base line: the loads without their shed, the same areas.
        t.Hour(step.hour, true);
        const std::vector<float> baseBus = t.BaseLineFlows(false, 4);
        const std::vector<float> baseByArea = t.BaseLineFlows(true, 4);
        EXPECT_EQ(LoadGroupsOfLastRun(t.data).areas, step.areas);
        for (int r = 0; r < 120; ++r) {
            const std::size_t k = static_cast<std::size_t>(r);
            EXPECT_NEAR(baseByArea[k], baseBus[k], 1e-6 * (1.0 + t.Magnitude(r))) << "base line, row " << r;
        }
        if (step.areas == 0) {
            EXPECT_TRUE(SameBits(baseByArea, baseBus));
        }
        for (int workers : {0, 1, 10})
            EXPECT_TRUE(SameBits(t.BaseLineFlows(true, workers), baseByArea)) << workers << " workers, base line";
        t.ListNonZero(true);
        EXPECT_TRUE(SameBits(t.BaseLineFlows(true, 4), baseByArea)) << "the columns other than 0 listed, base line";
        t.ListNonZero(false);
        // Listed tasks alone (deferred rows) get the bits of the whole pool.
        const std::vector<int> listed = {3, 17, 18, 64, 119};
        const std::vector<float> some = t.BaseLineFlows(true, 4, &listed);
        for (std::size_t r = 0; r < some.size(); ++r) {
            const bool inList = std::find(listed.begin(), listed.end(), static_cast<int>(r)) != listed.end();
            if (inList) {
                EXPECT_TRUE(SameBits({some[r]}, {baseByArea[r]})) << "listed row " << r;
            } else {
                EXPECT_EQ(some[r], -99.0f) << "row " << r;
            }
        }
    }
}

// Screening against the sums a run with the areas' terms kept: after units
// move, the screened flows and the flows the check finishes are the bits of
// a full run with the areas' terms, and a new hour (every area's load moved)
// screens from the unit columns alone.
TEST(FlowPools, ScreeningWithAreaTermsKeepsTheBitsOfAFullRun) {
    AreaLoadTable t(200, 600);
    t.Hour(3);
    for (int run = 0; run < 4; ++run) t.Flows(true, 4, true);
    std::vector<int> all(t.slots.size());
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
    for (int hour : {3, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "hour " << hour);
        t.units[7] += 0.5;
        t.units[14] = 0.0;
        t.Hour(hour);
        AreaLoadTable fresh(200, 600);
        fresh.units = t.units;
        fresh.Hour(hour);
        const std::vector<float> exact = fresh.Flows(true, 0);
        std::vector<float> low, high;
        t.in.busLoadsByArea = true;
        ASSERT_TRUE(ScreenDispatchFlowPool(t.data, t.in, all, low, high));
        for (std::size_t k = 0; k < all.size(); ++k) {
            EXPECT_LE(low[k], exact[k]) << k;
            EXPECT_GE(high[k], exact[k]) << k;
        }
        FinishScreenedFlows(t.data, t.in);
        EXPECT_TRUE(SameBits(t.slots, exact));
    }
}
