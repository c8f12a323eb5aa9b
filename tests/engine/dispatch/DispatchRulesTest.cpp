// The rules around the LP: commitment status and history, order and block
// costs, hourly limits, shed-load columns, bus-load shares, conditional
// constraints and plant lists.
#include <array>
#include <cmath>

#include "engine/dispatch/DispatchFixture.h"
#include "engine/dispatch/DispatchSteps.h"

namespace {

TEST(DispatchRulesTest, RoundToDigits) {
    EXPECT_EQ(RoundToDigits(2.5, 0), 3.0);
    EXPECT_EQ(RoundToDigits(-2.5, 0), -3.0);
    EXPECT_EQ(RoundToDigits(1234.5, -2), 1200.0);
    EXPECT_EQ(RoundToDigits(2.5f, 0), 3.0);
    EXPECT_NEAR(RoundToDigits(20.00049, 3), 20.0, 1e-12);
    // A negative n scales by the double 10^n (0.1, 0.01 ...) and divides by
    // it again: a value a hair below a tie that the scaling lifts onto the
    // tie rounds away from zero.
    const struct {
        double value;
        int n;
        double rounded;
    } scaled[] = {
        {14.999999999999998, -1, 20.0},
        {-14.999999999999998, -1, -20.0},
        {464.99999999999994, -1, 470.0},
        {1249.0, -2, 1200.0},
        {1250.0, -2, 1300.0},
    };
    for (const auto& c : scaled) EXPECT_EQ(RoundToDigits(c.value, c.n), c.rounded) << c.value << " at " << c.n;
}

TEST(DispatchRulesTest, TieBreakSeparatesEqualValues) {
    struct Case {
        std::vector<double> in;
        std::vector<double> out;
        std::vector<int> order;
    };
    const Case cases[] = {
        {{50, 30, 20}, {20.001, 30.001, 50.001}, {2, 1, 0}},
        {{30, 30, 30}, {30.001, 30.002, 30.003}, {0, 1, 2}},
        {{5, 5.0004, 9}, {5.001, 5.002, 9.001}, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        std::vector<double> v = c.in;
        std::vector<int> order;
        SortIndicesWithTieBreak(v, order, 3);
        EXPECT_EQ(order, c.order);
        for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], c.out[i], 1e-9) << i;
    }
}

TEST(DispatchRulesTest, AdjustBlockCosts) {
    struct Case {
        std::vector<float> costs, mw;
        int count;
        std::vector<float> out;
        int result, outCount;
    };
    const Case cases[] = {
        {{0, 20, 30, 25}, {50, 100, 100, 100}, 4, {0, 20, 27, 28}, 1, 4},
        {{50, 20, 30}, {50, 100, 100}, 3, {50, 20, 30}, 0, 3},   // position 0 never compared
        {{0, 20, 30, -5}, {50, 100, 100, 100}, 4, {0, 20, 30, -5}, 1, 3},  // negative last price shortens
        {{0, 30}, {50, 100}, 1, {0, 30}, 0, 1},
    };
    for (const auto& c : cases) {
        std::vector<float> costs = c.costs;
        int count = c.count;
        EXPECT_EQ(AdjustBlockCosts(costs.data(), c.mw.data(), count), c.result);
        EXPECT_EQ(count, c.outCount);
        for (std::size_t i = 0; i < costs.size(); ++i) EXPECT_NEAR(costs[i], c.out[i], 1e-4) << i;
    }
    // A falling curve averaged over several passes, every step in single
    // precision: the bits of the result (double steps end at 40.392616,
    // 40.392635 and 40.393791).
    std::vector<float> costs = {0, 41.3f, 40.7f, 40.1f, 39.9f};
    const std::vector<float> mw = {10, 13, 17, 19, 23};
    int count = 5;
    EXPECT_EQ(AdjustBlockCosts(costs.data(), mw.data(), count), 1);
    EXPECT_EQ(costs, (std::vector<float>{0, 40.39261245727539f, 40.39263153076172f, 40.39378356933594f,
                                         40.39735412597656f}));
}

// An energy cap of 1.0 pu leaves 1.0 - 33.3 / 100 for the blocks above the
// minimum, taken in single precision: block 1 keeps its 0.5, block 2 gets
// the rest, 0.16699999 (0.16700001 in double).
TEST(DispatchRulesTest, EnergyCapBoundsTheBlocksInSinglePrecision) {
    auto d = OneBusCase({{"A", {33.3f, 50, 100}, {0, 20, 30}}}, 150);
    ThermalDispatch& t = d->m_dispatchRecords.m_thermal[0];
    t.m_energyCapActive = true;
    t.m_energyCap = 1.0f;
    ASSERT_EQ(HOLAXA(*d), 0);
    ASSERT_EQ(RunPass(*d, true), 0);
    EXPECT_EQ(Column(*d, "G1").upper, 0.5);
    EXPECT_EQ(Column(*d, "G2").upper, double(1.0f - 33.3f / 100.0f - 0.5f));
    EXPECT_NE(Column(*d, "G2").upper, 1.0 - double(33.3f) / 100.0 - 0.5);
}

TEST(DispatchRulesTest, DispatchBlockCostsAndCommitmentCosts) {
    // Three units at 30 $/MWh get 30.001, 30.002, 30.003 in unit order.
    auto d = OneBusCase({{"A", {50, 100}, {0, 30}}, {"B", {50, 100}, {0, 30}}, {"C", {50, 100}, {0, 30}}}, 200);
    ASSERT_EQ(HOLAXA(*d), 0);
    ASSERT_EQ(RunPass(*d, true), 0);
    EXPECT_NEAR(Column(*d, "G1").cost, 30.001, 1e-9);
    EXPECT_NEAR(Column(*d, "G11").cost, 30.002, 1e-9);
    EXPECT_NEAR(Column(*d, "G21").cost, 30.003, 1e-9);

    // Commitment pass: prior status 200 pays 95 % of its order cost; an
    // isolated unit (negative type) gets no cost.
    auto& th = d->m_dispatchRecords.m_thermal;
    for (auto& t : th) t.m_firstSegmentWidth = 150;
    th[0].m_orderCost = 20.001;
    th[0].m_prevStatus = 200;
    th[1].m_orderCost = 25.001;
    th[2].m_orderCost = 10.001;
    d->TGenV[2].GeneratorType = -kGenThermal;
    ASSERT_EQ(RunPass(*d, false), 0);
    EXPECT_NEAR(Column(*d, "G0").cost, 0.95 * 20.001, 1e-9);
    EXPECT_NEAR(Column(*d, "G10").cost, 25.001, 1e-9);
    EXPECT_NEAR(Column(*d, "G20").cost, 0.0, 1e-12);
}

// The dispatch pass prices the blocks of unit records of a unit kind only:
// an isolated unit (negative type) has no cost and takes no tie-break step.
TEST(DispatchRulesTest, IsolatedUnitBlocksAreNotPriced) {
    auto d = OneBusCase({{"A", {50, 100}, {0, 30}}, {"B", {50, 100}, {0, 30}}, {"C", {50, 100}, {0, 30}}}, 200);
    d->TGenV[1].GeneratorType = -kGenThermal;
    ASSERT_EQ(HOLAXA(*d), 0);
    ASSERT_EQ(RunPass(*d, true), 0);
    EXPECT_NEAR(Column(*d, "G1").cost, 30.001, 1e-9);
    EXPECT_NEAR(Column(*d, "G11").cost, 0.0, 1e-12);
    EXPECT_NEAR(Column(*d, "G21").cost, 30.002, 1e-9);
}

TEST(DispatchRulesTest, CurvesThatDoNotSettleAndZeroMWBlocks) {
    // A falling curve that needs more passes than allowed: 2, costs kept.
    std::vector<float> costs = {0, 40, 30, 20, 10};
    std::vector<float> mw = {10, 10, 10, 10, 10};
    int count = 5;
    EXPECT_EQ(AdjustBlockCosts(costs.data(), mw.data(), count, 1), 2);
    EXPECT_EQ(costs, (std::vector<float>{0, 40, 30, 20, 10}));
    EXPECT_EQ(AdjustBlockCosts(costs.data(), mw.data(), count), 1);
    for (int k = 2; k < 5; ++k) EXPECT_LT(costs[std::size_t(k - 1)], costs[std::size_t(k)]);
    // Every pass made counts, the last one that changes nothing too: a curve
    // settled by one averaging pass needs two passes.
    for (const auto& [maxPasses, result] : {std::pair{1, 2}, std::pair{2, 1}}) {
        SCOPED_TRACE(maxPasses);
        std::vector<float> curve = {0, 20, 30, 25};
        const std::vector<float> width = {50, 100, 100, 100};
        int blocks = 4;
        EXPECT_EQ(AdjustBlockCosts(curve.data(), width.data(), blocks, maxPasses), result);
        EXPECT_EQ(curve, result == 2 ? (std::vector<float>{0, 20, 30, 25}) : (std::vector<float>{0, 20, 27, 28}));
    }
    // A block without MW takes no part; the next block keeps its own price.
    auto d = OneBusCase({{"Z", {50, 0, 100}, {0, 40, 20}}}, 100);
    ASSERT_EQ(HOLAXA(*d), 0);
    ASSERT_EQ(RunPass(*d, true), 0);
    EXPECT_NEAR(Column(*d, "G2").cost, 20.001, 1e-9);
}

TEST(DispatchRulesTest, CommitStatusOfTheHour) {
    struct Case {
        const char* what;
        int prevStatus;
        int hoursInState;
        float minUp, minDown;
        bool mustRun, inService;
        int expected;
    };
    const Case cases[] = {
        {"off below minimum down stays off, even must-run", 0, -2, 1, 4, true, true, 0},
        {"off long enough, must-run", 0, -5, 1, 4, true, true, 200},
        {"off long enough", 0, -5, 1, 4, false, true, 100},
        {"on below minimum up stays on", 200, 2, 4, 1, false, true, 200},
        {"on, must-run", 200, 9, 1, 1, true, true, 200},
        {"out of service", 200, 9, 1, 1, true, false, -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = OneBusCase({{"A", {50, 100}, {0, 20}}}, 100, 5);
        d->TQControl.m_startDate = CalendarDate(2020, 1, 1);
        ThermalUnit& u = d->TGenV[0];
        u.HoursInState = c.hoursInState;
        u.MinimumUpTime = c.minUp;
        u.MinimumDownTime = c.minDown;
        u.MustRun = c.mustRun;
        u.InService = c.inService;
        d->m_dispatchRecords.m_thermal[0].m_prevStatus = c.prevStatus;
        InitializeCommitStatus(*d);
        EXPECT_EQ(d->m_dispatchRecords.m_thermal[0].m_commitStatus, c.expected);
    }
}

// A large set of units goes to the team in parts: every unit gets the status
// the owner alone gives it, whatever the workers, the energy caps of its
// operating limits included, and none is skipped or done twice at a part's
// edge.
TEST(DispatchRulesTest, CommitStatusIsTheSameWhateverTheWorkers) {
    const int units = 1100;  // more than four parts' worth
    const auto run = [&](int workers) {
        std::vector<UnitSpec> specs(std::size_t(units), UnitSpec{"U", {50, 100}, {0, 20}});
        auto d = OneBusCase(specs, 100, 5);
        d->TQControl.m_startDate = CalendarDate(2020, 1, 1);
        EXPECT_EQ(d->SetPoolWorkerCount(workers), 0);
        for (int i = 0; i < units; ++i) {
            ThermalUnit& u = d->TGenV[std::size_t(i)];
            ThermalDispatch& t = d->m_dispatchRecords.m_thermal[std::size_t(i)];
            t.m_commitReason = 99;  // must be cleared
            t.m_commitStatus = 12345;
            t.m_prevStatus = i % 3 == 0 ? 0 : 200;
            u.HoursInState = (i % 3 == 0 ? -1 : 1) * (i % 7);
            u.MinimumUpTime = float(i % 5);
            u.MinimumDownTime = float(i % 4);
            u.MustRun = i % 11 == 0;
            u.InService = i % 13 != 0;
            if (i % 17 == 0) {
                // An energy limit of the month: used up, nearly used up or with room.
                u.m_energyLimitPeriods = {TimePeriod{"M", 0}};
                u.m_energyLimits = {10.0f};
                u.m_energyCounts = {i % 2 == 0 ? 10.0f : 9.5f + float(i % 5) * 0.1f};
                t.m_minCapacity = 20.0f;
                t.m_availableCapacity = 150.0f;
            }
        }
        InitializeCommitStatus(*d);
        std::vector<std::array<float, 4>> out;
        for (const ThermalDispatch& t : d->m_dispatchRecords.m_thermal)
            out.push_back({float(t.m_commitStatus), float(t.m_commitReason), float(t.m_energyCapActive), t.m_energyCap});
        return out;
    };
    const auto alone = run(0);
    ASSERT_EQ(alone.size(), std::size_t(units));
    for (const auto& u : alone) EXPECT_NE(u[0], 12345.0f);
    EXPECT_EQ(run(1), alone);
    EXPECT_EQ(run(4), alone);
    EXPECT_EQ(run(10), alone);
}

TEST(DispatchRulesTest, LoadCheckKeepsAUnitOnWhenLoadRises) {
    std::vector<float> loads(48, 10.0f);
    loads[2] = 11.0f;
    loads[0] = 11.0f;
    EXPECT_FALSE(LoadStaysBelow(3, 10.0f, loads, 0, 48));
    EXPECT_TRUE(LoadStaysBelow(3, 10.0f, loads, 3, 48));
    // Past the month's end the first hours are read again, as often as needed.
    EXPECT_FALSE(LoadStaysBelow(2, 10.0f, loads, 47, 48));
    EXPECT_FALSE(LoadStaysBelow(100, 10.0f, loads, 10, 48));
}

TEST(DispatchRulesTest, CommitHistory) {
    struct Case {
        int p, c, before, after;
    };
    const Case cases[] = {
        {200, 200, 5, 6}, {200, 0, 5, -1}, {200, -100, 5, -9999}, {0, 200, -3, 1}, {0, 0, -3, -4},
        {0, -100, -3, -9999}, {-100, 200, -9999, 1}, {-100, 0, -9999, -1}, {-100, -100, -9999, -9999},
        {111, 200, 7, 7}, {200, 120, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.p) + " -> " + std::to_string(c.c));
        auto d = OneBusCase({{"A", {50, 100}, {0, 20}}}, 100, 5);
        d->TQControl.m_startDate = CalendarDate(2019, 1, 1);
        d->TGenV[0].HoursInState = c.before;
        d->m_dispatchRecords.m_thermal[0].m_prevStatus = c.p;
        d->m_dispatchRecords.m_thermal[0].m_commitStatus = c.c;
        ASSERT_EQ(UpdateCommitHistory(*d), 0);
        EXPECT_EQ(d->TGenV[0].HoursInState, c.after);
    }
    // First hour of the study: a unit that went off gets -1000.
    auto d = OneBusCase({{"A", {50, 100}, {0, 20}}}, 100, 1);
    d->TQControl.m_startDate = CalendarDate(2020, 1, 1);
    d->m_dispatchRecords.m_thermal[0].m_prevStatus = 200;
    d->m_dispatchRecords.m_thermal[0].m_commitStatus = 0;
    ASSERT_EQ(UpdateCommitHistory(*d), 0);
    EXPECT_EQ(d->TGenV[0].HoursInState, -1000);
}

// Ramp rows need an earlier hour: none in the study's first hour, none on the
// first step of a multi-period horizon, and in a pipelined run only in the
// later stage pairs (or a later step of a multi-period horizon).
TEST(DispatchRulesTest, RampRowsOnlyWhereAnEarlierHourExists) {
    struct Case {
        const char* what;
        bool ramp;
        int hour;
        bool pipelined;
        int passType;
        bool multiPeriod;
        int step;
        bool expected;
    };
    const Case cases[] = {
        {"ramp limits off", false, 5, false, 2, false, 0, false},
        {"first hour of the study", true, 1, false, 2, false, 0, false},
        {"a later hour", true, 5, false, 2, false, 0, true},
        {"first step of a multi-period horizon", true, 5, false, 2, true, 0, false},
        {"a later step of a multi-period horizon", true, 5, false, 2, true, 3, true},
        {"first stage pair", true, 5, true, 1, false, 0, false},
        {"later stage pair", true, 5, true, 2, false, 0, true},
        {"later stage pair, first multi-period step", true, 5, true, 3, true, 0, false},
        {"first stage pair, later multi-period step", true, 5, true, 1, true, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = OneBusCase({{"A", {50, 100}, {0, 20}}}, 100, c.hour);
        d->TQControl.m_startDate = CalendarDate(2020, 1, 1);
        d->TQControl.m_rampConstraint = c.ramp;
        d->TQControl.m_lookAheadLogic = c.pipelined;
        d->TQControl.m_passType = c.passType;
        d->TQControl.m_multiPeriod = c.multiPeriod;
        d->m_mpState.m_stepIndex = c.step;
        EXPECT_EQ(RampRowsInModel(*d), c.expected);
    }
}

// A pipelined run keeps the units of its thermal black list out of the
// commitment LP: their commitment segments are bounded at 0.
TEST(DispatchRulesTest, BlackListedUnitsAreKeptOutOfThePipelinedCommitment) {
    for (const bool pipelined : {false, true}) {
        SCOPED_TRACE(pipelined ? "pipelined" : "not pipelined");
        auto d = OneBusCase({{"A", {50, 100}, {0, 20}, 100}, {"B", {50, 100}, {0, 40}, 100}}, 100);
        d->TQControl.m_lookAheadLogic = pipelined;
        auto& th = d->m_dispatchRecords.m_thermal;
        th[0].m_firstSegmentWidth = th[1].m_firstSegmentWidth = 150;
        th[0].m_orderCost = 20.001;
        th[1].m_orderCost = 40.001;
        d->m_mpState.m_thermalBlackList = {0};
        ASSERT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = false;
        ASSERT_EQ(CallXARCCI(*d), 0);
        ASSERT_EQ(SetColumnBounds(*d), 0);
        ASSERT_EQ(SetColumnCosts(*d), 0);
        ASSERT_EQ(AddSystemEnergyBalance(*d), 0);
        ASSERT_EQ(Finalize(*d), 0);
        ASSERT_EQ(SolveDispatch(*d), 0);
        EXPECT_NEAR(Activity(*d, "G0"), pipelined ? 0.0 : 1.0, 1e-6);
        EXPECT_NEAR(Activity(*d, "G10"), pipelined ? 1.0 : 0.0, 1e-6);
    }
}

TEST(DispatchRulesTest, TransmissionLimitsOfThePass) {
    auto d = OneBusCase({{"A", {50, 100}, {0, 20}}}, 100);
    d->BranchV.resize(2);
    for (auto& b : d->BranchV) {
        b.RateA = 100, b.RateB = 200, b.RateC = 300;
        b.DerateA = b.DerateB = b.DerateC = 0.5f;
    }
    d->BranchV[1].m_type = kBranchDCLine;
    d->TQControl.m_lineRatingMultiplier = 0.9f;
    d->m_network.m_layout.m_monitoredLines.resize(2);
    d->m_network.m_layout.m_monitoredLines[0].m_branchIndex = 0;
    d->m_network.m_layout.m_monitoredLines[1].m_branchIndex = 1;
    for (int selector : {0, 1, 2}) {
        d->TQControl.m_ratingN0UC = selector;
        d->m_dispatchMode = false;
        SetTransmissionLimits(*d);
        const float rating = 100.0f * float(selector + 1);
        EXPECT_FLOAT_EQ(d->m_network.m_layout.m_monitoredLines[0].m_limit, rating * 0.9f / 100.0f);
        EXPECT_FLOAT_EQ(d->m_network.m_layout.m_monitoredLines[1].m_limit, rating / 100.0f);  // DC: no multiplier
    }
    d->m_dispatchRecords.m_isSummer = true;
    SetTransmissionLimits(*d);
    EXPECT_FLOAT_EQ(d->m_network.m_layout.m_monitoredLines[1].m_limit, 300.0f * 0.5f / 100.0f);
    // Check lines of a contingency not enforced in the dispatch pass.
    d->m_dispatchRecords.m_isSummer = false;
    d->m_interfaceCount = 1;
    d->InterfaceV.resize(1);
    d->InterfaceV[0].m_dispatch = false;
    SizeDispatchRecords(*d);
    d->ContingencyV.resize(1);
    d->ContingencyV[0].m_dispatch = 0;
    d->ContingencyV[0].m_checkLines.resize(4);
    for (int k = 0; k < 4; ++k) {
        ContingencyCheckLine& line = d->ContingencyV[0].m_checkLines[std::size_t(k)];
        line.CheckLineType = k % 2 == 0 ? 1 : 2;
        line.m_elementIndex = 0;
        line.m_selected = k < 2 ? 1 : 0;
        line.m_limit = 7.0f;
    }
    d->m_dispatchMode = true;
    SetTransmissionLimits(*d);
    EXPECT_FLOAT_EQ(d->ContingencyV[0].m_checkLines[0].m_limit, 99999.0f * 0.9f / 100.0f);
    EXPECT_FLOAT_EQ(d->ContingencyV[0].m_checkLines[1].m_limit, 99999.0f);
    // Check lines the screening left out keep their limits.
    EXPECT_EQ(d->ContingencyV[0].m_checkLines[2].m_limit, 7.0f);
    EXPECT_EQ(d->ContingencyV[0].m_checkLines[3].m_limit, 7.0f);
}

// Every monitored and recorded line takes its own branch's limit, in any
// order and with branches shared between the lists, for each pass and after
// ratings change between calls; a large network's lines (read by the
// workers too) get the same limits with 1 and 10 workers. Table: branches,
// workers, then per call the pass kind, summer and rating A of branch 2.
TEST(DispatchRulesTest, RecordedLinesTakeTheLimitsOfTheirOwnBranches) {
    for (const auto& [branches, workers] : {std::pair{3, 1}, std::pair{3, 10}, std::pair{5000, 1}, std::pair{5000, 10}}) {
        SCOPED_TRACE(std::to_string(branches) + " branches, " + std::to_string(workers) + " workers");
        auto d = OneBusCase({{"A", {50, 100}, {0, 20}}}, 100);
        d->SetPoolWorkerCount(workers);
        d->BranchV.resize(std::size_t(branches));
        for (int b = 0; b < branches; ++b) {
            Branch& br = d->BranchV[std::size_t(b)];
            br.RateA = 100.0f * float(b % 7 + 1), br.RateB = 1000.0f + 100.0f * float(b % 5);
            br.DerateA = 0.5f, br.DerateB = 0.25f;
            if (b % 3 == 1) br.m_type = kBranchDCLine;
        }
        d->TQControl.m_lineRatingMultiplier = 0.9f;
        d->TQControl.m_ratingN0UC = 0;
        d->TQControl.m_ratingN0ED = 1;
        GSFLayout& layout = d->m_network.m_layout;
        auto monitored = [](int b) { MonitoredLine m; m.m_branchIndex = b; return m; };
        auto recorded = [](int b) { RecordedLine r; r.m_branchIndex = b; return r; };
        for (int b = branches - 1; b >= 0; b -= branches > 3 ? 1 : 2) layout.m_monitoredLines.push_back(monitored(b));
        for (int b : {1, 2, 0, -1, 2}) layout.m_recordedLines.push_back(recorded(b));
        for (int b = 3; b < branches; ++b) layout.m_recordedLines.push_back(recorded(b));
        struct Call {
            bool dispatch, summer;
            float rateA2;
        };
        for (const Call& c : {Call{false, false, 300.0f}, Call{true, false, 300.0f}, Call{false, true, 300.0f},
                              Call{false, true, 700.0f}, Call{true, true, 700.0f}}) {
            SCOPED_TRACE(std::to_string(c.dispatch) + " " + std::to_string(c.summer) + " " + std::to_string(c.rateA2));
            d->m_dispatchMode = c.dispatch;
            d->m_dispatchRecords.m_isSummer = c.summer;
            d->BranchV[2].RateA = c.rateA2;
            SetTransmissionLimits(*d);
            auto expected = [&](int b) {
                if (b < 0) return 0.0f;
                const Branch& br = d->BranchV[std::size_t(b)];
                const float rating = c.dispatch ? br.RateB : br.RateA;
                const float derate = c.summer ? (c.dispatch ? br.DerateB : br.DerateA) : 1.0f;
                const float multiplier = br.m_type == kBranchDCLine ? 1.0f : 0.9f;
                return rating * derate * multiplier / 100.0f;
            };
            int wrong = 0;
            for (const MonitoredLine& m : layout.m_monitoredLines) wrong += m.m_limit != expected(m.m_branchIndex);
            for (const RecordedLine& r : layout.m_recordedLines) wrong += r.m_limit != expected(r.m_branchIndex);
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(layout.m_recordedLines[1].m_limit, expected(2));
        }
    }
}

TEST(DispatchRulesTest, ShedLoadColumnsOfBusLoads) {
    for (int records : {200, 201}) {
        SCOPED_TRACE(records);
        auto d = OneBusCase({{"A", {50, 100}, {0, 20}}}, 0);
        d->m_busLoadCount = records;
        d->BusLoadV.resize(std::size_t(records), d->BusLoadV[0]);
        SizeDispatchRecords(*d);
        d->TQControl.m_param9002 = 50;
        auto& loads = d->m_dispatchRecords.m_busLoads;
        loads[0].m_dayLoad.fill(0.4f);
        loads[1].m_dayLoad.fill(0.6f);
        ASSERT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(*d), 0);
        ASSERT_EQ(SetColumnBounds(*d), 0);
        EXPECT_EQ(loads[0].m_shedFlag, records == 200);
        EXPECT_TRUE(loads[1].m_shedFlag);
        EXPECT_EQ(ColumnInUse(*d, loads[0].m_shedColumn), records == 200);
    }
    {
        // 0.333 pu x 100 is 33.3 MW in single precision (33.3000004 in
        // double): not above a 33.3 MW threshold.
        SCOPED_TRACE("threshold compared in single precision");
        auto d = OneBusCase({{"A", {50, 100}, {0, 20}}}, 0);
        d->m_busLoadCount = 201;
        d->BusLoadV.resize(201, d->BusLoadV[0]);
        SizeDispatchRecords(*d);
        d->TQControl.m_param9002 = 33.3f;
        auto& loads = d->m_dispatchRecords.m_busLoads;
        loads[0].m_dayLoad.fill(0.333f);
        loads[1].m_dayLoad.fill(0.334f);
        ASSERT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(*d), 0);
        ASSERT_EQ(SetColumnBounds(*d), 0);
        EXPECT_FALSE(loads[0].m_shedFlag);
        EXPECT_TRUE(loads[1].m_shedFlag);
    }
}

TEST(DispatchRulesTest, BusLoadShares) {
    LogCapture log;
    auto d = OneBusCase({{"A", {50, 100}, {0, 20}}}, 0);
    d->m_loadAreaCount = 2;
    d->LoadAreaV.resize(2);
    d->LoadAreaV[0].m_loadAreaName = "NORTH";
    d->LoadAreaV[1].m_loadAreaName = "EMPTY";
    d->m_busLoadCount = 3;
    d->BusLoadV.resize(3);
    d->BusLoadV[0] = {1, 0, 0, 60.0f, 0, 0, false};
    d->BusLoadV[1] = {2, 0, 0, 40.0f, 0, 0.1f, false};  // fixed adder 0.1 pu
    d->BusLoadV[2] = {3, 0, 1, 0.0f, 0, 0, false};
    SizeDispatchRecords(*d);
    ASSERT_EQ(CalcPSSELoadDistribution(*d), 0);
    const auto& dr = d->m_dispatchRecords;
    EXPECT_DOUBLE_EQ(dr.m_loadAreas[0].m_psseLoadTotal, 90.0);
    EXPECT_FLOAT_EQ(dr.m_loadAreas[0].m_fixedAdderTotal, 0.1f);
    EXPECT_FLOAT_EQ(dr.m_busLoads[0].m_areaShare, 60.0f / 90.0f);
    EXPECT_FLOAT_EQ(dr.m_busLoads[1].m_areaShare, 30.0f / 90.0f);
    EXPECT_DOUBLE_EQ(dr.m_loadAreas[1].m_psseLoadTotal, 1.0);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Total PSSE Load in area less than 1 MW: EMPTY"), std::string::npos);
    EXPECT_EQ(text.find("less than 1 MW: NORTH"), std::string::npos);

    // A distribution without weight in an area: shares 0 and a warning.
    d->TQControl.m_busLoadDistribution = true;
    d->BusLoadDistributionV.resize(1);
    d->BusLoadDistributionV[0].m_name = "SUMMER";
    d->BusLoadDistributionV[0].m_busLoad = {{1, 30.0f}, {2, 10.0f}};
    ASSERT_EQ(CalcPSSELoadDistribution(*d), 0);
    const auto& shares = d->BusLoadDistributionV[0].m_busFactor;
    EXPECT_FLOAT_EQ(shares.at(1), 30.0f / 30.0f);
    EXPECT_FLOAT_EQ(shares.at(3), 0.0f);
    EXPECT_NE(log.Text().find("Bus load distribution SUMMER has no load in area EMPTY"), std::string::npos);
}

ConditionalConstraintTerm Term(const char* ifThen, const char* eq, const char* type, const char* attr, double coef,
                               int index = 0, int unitType = -1) {
    ConditionalConstraintTerm t;
    t.m_ifThen = ifThen;
    t.m_equationID = eq;
    t.m_elementType = type;
    t.m_elementAttribute = attr;
    t.m_elementName = std::string(type) + "_" + attr;
    t.m_coefficient = coef;
    t.m_elementIndex = index;
    t.m_unitType = unitType;
    return t;
}

TEST(DispatchRulesTest, ConditionalConstraints) {
    struct Case {
        const char* what;
        const char* op;
        double rhs;
        const char* applicability;
        bool dispatchPass;
        bool withSum;
        float expectedMax;
    };
    // Hour 10 x 1e-7 = 1e-6 against the constant.
    const Case cases[] = {
        {"= within 5e-7 holds", "=", 1e-6 + 5e-7, "N/A", true, false, 400.0f * 0.8f / 100.0f},
        {"> with equal sides fails", ">", 1e-6, "N/A", true, false, 4.0f},
        {"UC row in a dispatch pass", ">=", 0, "UC", true, false, 4.0f},
        {"ED row in a dispatch pass", ">=", 0, "ED", true, false, 3.2f},
        {"SUM adds its value", ">=", 0, "N/A", true, true, 4.0f + 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        auto d = OneBusCase({{"A", {50, 100}, {0, 20}}}, 0, 10);
        d->m_interfaceCount = 1;
        d->InterfaceV.resize(1);
        d->InterfaceV[0].m_hourMaxLimit = 4.0f;
        SizeDispatchRecords(*d);
        d->m_dispatchRecords.m_interfaces[0].m_baseMaxLimit = 4.0f;
        d->m_dispatchMode = c.dispatchPass;
        auto& rows = d->m_conditionalConstraints["RULE1"];
        rows.push_back(Term("IF", "E1", "SIMULATION", "HOUR_IN_DAY", 1e-7));
        rows.push_back(Term("IF", "E1", "RIGHT HAND SIDE", c.op, c.rhs));
        std::vector<std::string> equations = {"E1"};
        if (c.withSum) {
            rows.push_back(Term("SUM", "S1", "SIMULATION", "HOUR_IN_DAY", 5.0));  // 50 MW
            rows.push_back(Term("SUM", "S1", "RIGHT HAND SIDE", "", 1.0));
            equations.push_back("S1");
        }
        rows.push_back(Term("THEN", c.applicability, "INTERFACE", "MAX LIMIT", c.withSum ? 1.0 : 0.8));
        d->m_conditionalEquationIDs["RULE1"] = equations;
        ApplyConditionalConstraints(*d);
        EXPECT_NEAR(d->InterfaceV[0].m_hourMaxLimit, c.expectedMax, 1e-6);
        if (std::string(c.applicability) == "UC") {
            EXPECT_NE(log.Text().find("INTERFACE_MAX LIMIT is not applied to: ED"), std::string::npos);
        }
    }
}

TEST(DispatchRulesTest, AvailabilityRowsSetTheStatus) {
    for (auto [coefficient, before, after] : {std::tuple{100.0, 200, 200}, {0.0, 200, 0}, {100.0, 0, 100}}) {
        auto d = OneBusCase({{"A", {50, 100}, {0, 20}}}, 0, 10);
        d->m_dispatchRecords.m_thermal[0].m_commitStatus = before;
        ApplyConditionalTerm(Term("THEN", "NA", "GENERATOR", "AVAILABILITY", coefficient, 0, kGenThermal), *d, false, 0);
        EXPECT_EQ(d->m_dispatchRecords.m_thermal[0].m_commitStatus, after);
    }
}

} // namespace

namespace {

TEST(DispatchRulesTest, PlantListsOfAreasAndRegions) {
    auto d = OneBusCase({{"A", {50, 100}, {0, 20}}, {"B", {50, 100}, {0, 20}}}, 0);
    d->m_loadAreaCount = 3;
    d->LoadAreaV.resize(3);
    d->LoadAreaV[0].m_regionPosition = 0;
    d->LoadAreaV[1].m_regionPosition = 0;
    d->LoadAreaV[2].m_regionPosition = 1;
    d->m_regionCount = 2;
    d->RegionV.resize(2);
    d->m_combinedAreaRegionCount = 1;
    d->CombinedAreaRegionV.resize(1);
    d->CombinedAreaRegionV[0].m_areaPositions = {0};
    d->CombinedAreaRegionV[0].m_memberRegionPositions = {0};
    d->TQControl.m_reserveDistribution = true;
    // Unit 0: home area 2. Unit 1: "AREA" shares 0.6 / 0.4 over areas 0 and 1.
    d->TGenV[0].LoadAreaIndex = 2;
    d->TGenV[0].RegionIndex = 1;
    d->TGenV[1].LoadAreaIndex = 2;
    d->TGenV[1].RegionIndex = 1;
    ReserveDistributionEntry a, b;
    a.Type = b.Type = "AREA";
    a.AreaIndex = 0, a.Percentage = 0.6f;
    b.AreaIndex = 1, b.Percentage = 0.4f;
    d->TGenV[1].ReserveDistribution = {a, b};
    SizeDispatchRecords(*d);
    ASSERT_EQ(BuildPlantLists(*d), 0);
    const auto& dr = d->m_dispatchRecords;
    EXPECT_EQ(dr.m_loadAreas[0].m_plants.m_thermalPlants.m_units, std::vector<int>{1});
    EXPECT_EQ(dr.m_loadAreas[1].m_plants.m_thermalPlants.m_units, std::vector<int>{1});
    EXPECT_EQ(dr.m_loadAreas[2].m_plants.m_thermalPlants.m_units, std::vector<int>{0});
    EXPECT_EQ(dr.m_regions[0].m_plants.m_thermalPlants.m_units, std::vector<int>{1});  // once
    EXPECT_EQ(dr.m_regions[1].m_plants.m_thermalPlants.m_units, std::vector<int>{0});
    EXPECT_EQ(dr.m_combined[0].m_plants.m_thermalPlants.m_units, std::vector<int>{1});
    EXPECT_EQ(dr.m_loadAreas[0].m_plants.m_thermalOrder.size(), 1u);
    EXPECT_EQ(dr.m_thermalOrder.size(), 2u);
}

// Gives a one-bus case a pumped-storage unit at bus 1 whose plant 7 is
// re-dispatched by day (option 4, plant mode 4); its dispatch columns.
UnitColumns& AddReDispatchedPumpedStorage(TQData& d, float gcap, float pcap) {
    d.m_psUnitCount = 1;
    d.PSGenV.resize(1);
    d.PSGenV[0].BusID = 1;
    d.PSGenV[0].PlantID = 7;
    d.PSGenV[0].GCap = gcap;
    d.PSGenV[0].PCap = pcap;
    d.PSPlantV.resize(1);
    d.PSPlantV[0].PlantID = 7;
    d.PSPlantV[0].ScheduleMode = 4;
    d.m_minPSPlantID = d.m_maxPSPlantID = 7;
    d.m_psPlantIndex = {0};
    d.m_psOption = 4;
    SizeDispatchRecords(d);
    return d.m_dispatchRecords.m_pumpedStorage[0];
}

// Solves the dispatch pass of a case whose pumped-storage unit the LP runs
// at a partial output: the step cancels the schedule by fixing adjustment
// `taken` at the whole schedule and asks for a new solve, after which the
// unit's total dispatch is 0 and nothing more is fixed.
void SolveCancelledScheduleAgain(TQData& d, int taken) {
    const UnitColumns& ps = d.m_dispatchRecords.m_pumpedStorage[0];
    ASSERT_EQ(HOLAXA(d), 0);
    d.m_dispatchRecords.m_resolveRequested = false;
    ASSERT_EQ(RunPass(d, true), 0);
    ASSERT_TRUE(d.m_dispatchRecords.m_resolveRequested);
    EXPECT_FLOAT_EQ(ps.m_adjustResult[std::size_t(taken)], std::fabs(ps.m_scheduledOutput));
    Finalize(d);
    ASSERT_EQ(SolveDispatch(d), 0);
    d.m_dispatchRecords.m_resolveRequested = false;
    ASSERT_EQ(GetDispResults(d), 0);
    EXPECT_FALSE(d.m_dispatchRecords.m_resolveRequested);
    const auto& r = ps.m_adjustResult;
    EXPECT_NEAR(r[0] + ps.m_scheduledOutput - r[1] - r[2] + r[3], 0.0, 1e-9);
}

// The prices need every pumped-storage unit's plant, whether or not the
// protection scheme is on: a unit whose plant is missing fails them with the
// line naming its plant identifier.
TEST(DispatchRulesTest, PricesOfAPumpedStorageUnitWithoutItsPlantFail) {
    for (const bool plantThere : {true, false}) {
        SCOPED_TRACE(plantThere ? "plant there" : "plant missing");
        auto d = OneBusCase({{"A", {10, 300}, {0, 20}}}, 100);
        AddReDispatchedPumpedStorage(*d, 100, 100);
        d->m_psOption = 3;
        if (!plantThere) d->PSGenV[0].PlantID = 8;
        ASSERT_EQ(HOLAXA(*d), 0);
        ASSERT_EQ(RunPass(*d, true), 0);
        LogCapture log;
        EXPECT_EQ(Perturbation(*d), plantThere ? 0 : 1);
        EXPECT_EQ(log.Text().find("Error: PSPlant ID 8 not found!") != std::string::npos, !plantThere);
    }
}

TEST(DispatchRulesTest, PartialPumpedStorageIsFixedAndSolvedAgain) {
    auto d = OneBusCase({{"A", {10, 300}, {0, 20}}}, 100);
    d->PSGenV.resize(1);
    d->PSGenV[0].GeneratingPrice = 15;
    UnitColumns& ps = AddReDispatchedPumpedStorage(*d, 100, 100);
    ps.m_scheduledOutput = 0.5f;             // generating at half its capacity
    ps.m_adjustLimit = {0.0f, 0.5f, 0.0f, 0.5f};
    ps.m_plantPumpingPrice = 10;
    ps.m_plantGeneratingPrice = 15;
    SolveCancelledScheduleAgain(*d, 1);  // unused generation = the schedule
    EXPECT_NEAR(d->TGenV[0].m_output, 1.0, 1e-9);
}

// A one-bus case with a re-dispatched pumped-storage unit scheduled to pump
// 40 MW against a unit at its 100 MW minimum and a 74 MW load: the net load
// of the balance row is 14 MW.
std::unique_ptr<TQData> PumpingAgainstAMinimum(bool finalDayPass) {
    auto d = OneBusCase({{"A", {100, 50}, {0, 20}}}, 74);
    d->m_dispatchRecords.m_finalDayPass = finalDayPass;
    UnitColumns& ps = AddReDispatchedPumpedStorage(*d, 50, 40);
    ps.m_scheduledOutput = -0.4f;
    ps.m_adjustLimit = {0.4f, 0.0f, 0.0f, 0.0f};
    ps.m_plantPumpingPrice = 1.15f;
    ps.m_plantGeneratingPrice = 1.53f;
    return d;
}

// Taking back 14 MW of the pumping balances the hour, but a partial pump is
// cancelled whole: the 26 MW beyond the net load go to the dump, which the
// next solve must be able to take.
TEST(DispatchRulesTest, CancelledPumpingIsDumped) {
    auto d = PumpingAgainstAMinimum(true);
    SolveCancelledScheduleAgain(*d, 0);  // unserved pumping = the schedule
    EXPECT_NEAR(d->TGenV[0].m_output, 1.0, 1e-9);
    EXPECT_NEAR(d->m_dispatchRecords.m_islands[0].m_dumpEnergy, 0.26, 1e-6);
}

// The first pass of a re-dispatched day has no adjustment columns: what the
// previous day's kept pass took of the schedule is not read into this hour.
TEST(DispatchRulesTest, FirstPassOfARepeatedDayHasNoPumpedStorageAdjustments) {
    auto d = PumpingAgainstAMinimum(false);
    UnitColumns& ps = d->m_dispatchRecords.m_pumpedStorage[0];
    ps.m_adjustResult = {0.4f, 0.0f, 0.0f, 0.1f};  // left by the day before
    ASSERT_EQ(HOLAXA(*d), 0);
    d->m_dispatchRecords.m_resolveRequested = false;
    ASSERT_EQ(RunPass(*d, true), 0);
    EXPECT_FALSE(d->m_dispatchRecords.m_resolveRequested);
    EXPECT_EQ(ps.m_adjustResult, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
}

} // namespace
