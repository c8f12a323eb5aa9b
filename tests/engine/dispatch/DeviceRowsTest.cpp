// Region balances with transactions, thermal ramp rows and flow-control rows
// of the hourly LP: their items and the dispatch they give on small cases.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "DispatchFixture.h"
#include "engine/dispatch/DeviceRows.h"

namespace {

struct Item {
    std::string row, column;
    double value;
};

// The items a builder adds (buffered since `from`).
std::vector<Item> ItemsSince(TQData& d, int from) {
    std::vector<Item> items;
    for (int i = from; i < d.xalp->NumItems; ++i) {
        items.push_back({std::string(d.xalp->SlotRowName(i)), std::string(d.xalp->SlotColumnName(i)),
                         d.xalp->CoeffList[std::size_t(i)]});
    }
    return items;
}

template <class Builder>
std::vector<Item> ItemsOf(TQData& d, Builder build) {
    const int from = d.xalp->NumItems;
    EXPECT_EQ(build(d), 0);
    return ItemsSince(d, from);
}

const Item* Find(const std::vector<Item>& items, const std::string& row, const std::string& column) {
    for (const Item& i : items) {
        if (i.row == row && i.column == column) return &i;
    }
    return nullptr;
}

int CountRow(const std::vector<Item>& items, const std::string& row) {
    int n = 0;
    for (const Item& i : items) n += i.row == row ? 1 : 0;
    return n;
}

// One pass with the device rows the case asks for.
int RunDevicePass(TQData& data, bool dispatchPass) {
    data.m_dispatchMode = dispatchPass;
    if (CallXARCCI(data) != 0 || SetColumnBounds(data) != 0 || SetColumnCosts(data) != 0) return 1;
    if (data.TQControl.m_multipleControlAreas != 0) {
        if (AddRegionBalanceRows(data) != 0 || AddTransactionLimitRows(data) != 0) return 1;
    } else if (AddSystemEnergyBalance(data) != 0) {
        return 1;
    }
    if (data.m_internalShifterCount > 0 && AddPhaseShifterRows(data) != 0) return 1;
    if (data.m_internalDCLineCount > 0 && AddDCLineRows(data) != 0) return 1;
    if (data.TQControl.m_rampConstraint && AddRampRows(data) != 0) return 1;
    if (Finalize(data) != 0 || SolveDispatch(data) != 0) return 1;
    return GetDispResults(data);
}

// Two regions at one bus: G0 in R0, G1 and a storage unit in R1, loads held
// by the regions' load areas, one transaction R0 -> R1.
std::unique_ptr<TQData> TwoRegionCase() {
    auto d = OneBusCase({{"G0", {10, 190}, {0, 20}}, {"G1", {10, 190}, {0, 40}}}, 0);
    TQData& data = *d;
    data.TQControl.m_multipleControlAreas = 1;
    data.m_regionCount = 2;
    data.RegionV.resize(2);
    data.m_loadAreaCount = 2;
    data.LoadAreaV.resize(2);
    for (int a = 0; a < 2; ++a) data.LoadAreaV[std::size_t(a)].m_regionPosition = a;
    data.BusV[0].m_loadArea = 0;
    data.TGenV[0].RegionIndex = 0;
    data.TGenV[1].RegionIndex = 1;
    data.m_energyStorageCount = 1;
    data.EnergyStorageV.resize(1);
    EnergyStorageUnit& s = data.EnergyStorageV[0];
    s.GeneratorName = "S";
    s.BusID = 1;
    s.RegionIndex = 1;
    s.Gen_Min = -20;
    s.RedispatchPrice = 5;
    data.m_multiMarketTransactionCount = 1;
    data.MultiMarketTransactionV.resize(1);
    MultiMarketTransaction& t = data.MultiMarketTransactionV[0];
    t.m_transName = "T";
    t.m_fromRegion = 0;
    t.m_toRegion = 1;
    t.m_amountMin = 0;
    t.m_amountMax = 50;
    t.m_wheelingCharge = 1;
    t.m_active = true;
    SizeDispatchRecords(data);
    data.m_dispatchRecords.m_loadAreas[0].m_areaLevelLoad.fill(0.5f);
    data.m_dispatchRecords.m_loadAreas[1].m_areaLevelLoad.fill(0.6f);
    data.m_dispatchRecords.m_energyStorage[0].m_scheduledOutput = -0.2f;
    return d;
}

TEST(DeviceRowsTest, RegionBalancesWithATransactionAndStorage) {
    auto d = TwoRegionCase();
    ASSERT_EQ(HOLAXA(*d), 0);
    ASSERT_EQ(RunDevicePass(*d, true), 0);
    EXPECT_NEAR(Activity(*d, "TR0"), 0.5, 1e-6);
    EXPECT_NEAR(Activity(*d, "G1"), 0.9, 1e-6);   // G0: 10 + 90 MW
    EXPECT_NEAR(Activity(*d, "G11"), 0.2, 1e-6);  // G1: 10 + 20 MW
    EXPECT_NEAR(RowDual(*d, "EBR0"), 20.001, 1e-6);
    EXPECT_NEAR(RowDual(*d, "EBR1"), 40.001, 1e-6);
    EXPECT_NEAR(RowDual(*d, "TRP0"), -19.0, 1e-6);

    // The storage unit may now give 30 MW: the transaction carries the rest.
    d->m_hour = 2;
    d->m_dispatchRecords.m_energyStorage[0].m_scheduledOutput = 0.3f;
    ASSERT_EQ(RunDevicePass(*d, true), 0);
    EXPECT_NEAR(Activity(*d, "ES0"), 0.3, 1e-6);
    EXPECT_NEAR(Activity(*d, "TR0"), 0.2, 1e-6);
    EXPECT_NEAR(Activity(*d, "G1"), 0.6, 1e-6);
    EXPECT_NEAR(Activity(*d, "G11"), 0.0, 1e-6);
    EXPECT_NEAR(RowDual(*d, "EBR0"), 20.001, 1e-6);
    EXPECT_NEAR(RowDual(*d, "EBR1"), 21.001, 1e-6);
}

TEST(DeviceRowsTest, RegionRowsOfExternalEmptyAndSelfTrading) {
    struct Case {
        const char* what;
        bool external1;    // region 1 is an external system
        bool emptyRegion;  // a third region without elements
        int buyer;
        bool active;
    };
    const Case cases[] = {
        {"external region: no row", true, false, 1, true},
        {"empty region: FIX only", false, true, 1, true},
        {"seller = buyer: one item -1", false, false, 0, true},
        {"inactive transaction: no items or flags", false, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = TwoRegionCase();
        if (c.emptyRegion) {
            d->m_regionCount = 3;
            d->RegionV.resize(3);
            SizeDispatchRecords(*d);
        }
        d->RegionV[1].m_externalSys = c.external1;
        d->MultiMarketTransactionV[0].m_toRegion = c.buyer;
        d->MultiMarketTransactionV[0].m_active = c.active;
        ASSERT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(*d), 0);
        ASSERT_EQ(SetColumnBounds(*d), 0);
        const auto balance = ItemsOf(*d, AddRegionBalanceRows);
        const auto limits = ItemsOf(*d, AddTransactionLimitRows);
        // G1 above its minimum, the storage unit, the area's shed load, the
        // transaction when it buys, "FIX".
        EXPECT_EQ(CountRow(balance, "EBR1"), c.external1 ? 0 : (c.buyer == 1 && c.active ? 5 : 4));
        if (c.emptyRegion) {
            ASSERT_EQ(CountRow(balance, "EBR2"), 1);
            EXPECT_TRUE(Find(balance, "EBR2", "FIX"));
        }
        int trItems = 0;
        for (const Item& i : balance) {
            if (i.column != "TR0") continue;
            ++trItems;
            EXPECT_EQ(i.value, i.row == "EBR0" ? -1.0 : 1.0);
        }
        const int expected = !c.active ? 0 : (c.buyer == 0 || c.external1 ? 1 : 2);
        EXPECT_EQ(trItems, expected);
        const int trColumn = d->m_dispatchRecords.m_network.m_transactionColumn[0];
        const int trRow = d->m_dispatchRecords.m_network.m_transactionRow[0];
        EXPECT_EQ(ColumnInUse(*d, trColumn), c.active);
        EXPECT_EQ(RowInUse(*d, trRow), c.active);
        EXPECT_EQ(limits.empty(), !c.active);
        if (c.active) {
            ASSERT_TRUE(Find(limits, "TRP0", "MAX"));
            EXPECT_DOUBLE_EQ(Find(limits, "TRP0", "MAX")->value, 0.5);
            EXPECT_DOUBLE_EQ(Find(limits, "TRM0", "TR0M")->value, 1.0);
            EXPECT_DOUBLE_EQ(Find(limits, "TRP0", "TR0P")->value, -1.0);
        }
        // Loss model off: the region's right-hand side is its area load less
        // the committed minimum.
        if (!c.external1) {
            EXPECT_NEAR(Find(balance, "EBR0", "FIX")->value, 0.5 - 0.1, 1e-7);
        }
    }
}

// One unit, Pmin 50, Pmax 200 MW, previous output 1.0 pu, 30 MW/h.
std::unique_ptr<TQData> RampCase(float pmin = 50, float pmax = 200) {
    auto d = OneBusCase({{"A", {pmin, pmax - pmin}, {0, 10}}}, 100, 5);
    d->TQControl.m_rampConstraint = true;
    d->TQControl.m_rampingPenalty66 = 1000;
    d->TQControl.m_startDate = CalendarDate(2020, 1, 1);
    ThermalUnit& u = d->TGenV[0];
    u.RampUpRate = 30;
    u.RampDownRate = 30;
    u.m_prevOutput = 1.0f;
    return d;
}

TEST(DeviceRowsTest, RampRowItems) {
    {
        SCOPED_TRACE("dispatch pass, both sides binding");
        auto d = RampCase();
        ASSERT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(*d), 0);
        const auto items = ItemsOf(*d, AddRampRows);
        ASSERT_TRUE(Find(items, "RP0", "MAX"));
        EXPECT_NEAR(Find(items, "RP0", "MAX")->value, 0.8, 1e-7);
        EXPECT_NEAR(Find(items, "RP0", "MIN")->value, 0.2, 1e-7);
        EXPECT_EQ(Find(items, "RP0", "G1")->value, 1.0);
        EXPECT_EQ(Find(items, "RP0", "G0"), nullptr);
        EXPECT_EQ(Find(items, "RP0", "RP0P")->value, -1.0);
        EXPECT_EQ(Find(items, "RP0", "RP0N")->value, 1.0);
        EXPECT_NEAR(Find(items, "OBJ", "RP0P")->value, 1000.0, 1e-9);
        EXPECT_TRUE(RowInUse(*d, d->m_dispatchRecords.m_thermal[0].m_rampRow));
    }
    {
        SCOPED_TRACE("no operating range: no row");
        auto d = RampCase(100, 100.00005f);
        ASSERT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(*d), 0);
        EXPECT_TRUE(ItemsOf(*d, AddRampRows).empty());
    }
    {
        SCOPED_TRACE("commitment pass without ramps in commitment: nothing, also for curve units");
        for (bool curve : {false, true}) {
            auto d = RampCase();
            d->TQControl.m_rampingRatePenalty = curve;
            d->TGenV[0].m_useRampingPenalty = curve;
            ASSERT_EQ(HOLAXA(*d), 0);
            d->m_dispatchMode = false;
            ASSERT_EQ(CallXARCCI(*d), 0);
            EXPECT_TRUE(ItemsOf(*d, AddRampRows).empty());
        }
    }
    {
        SCOPED_TRACE("commitment pass: lower limit above the maximum keeps the upper bound only");
        auto d = RampCase();
        d->TQControl.m_rampConstraintInUC = true;
        d->TGenV[0].m_prevOutput = 2.5f;
        d->m_dispatchRecords.m_thermal[0].m_firstSegmentWidth = 200;
        ASSERT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = false;
        ASSERT_EQ(CallXARCCI(*d), 0);
        const auto items = ItemsOf(*d, AddRampRows);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_NEAR(Find(items, "RP0", "MAX")->value, 2.0 + 1e-6, 1e-9);
    }
    {
        SCOPED_TRACE("curve: a first segment longer than the hour is used in part");
        auto d = RampCase();
        d->TQControl.m_rampingRatePenalty = true;
        ThermalUnit& u = d->TGenV[0];
        u.m_useRampingPenalty = true;
        u.m_numRampBlocks = 2;
        u.m_rampBlockCap = {60, 90};
        u.m_rampUpRates.fill(30);
        u.m_rampDownRates.fill(30);
        u.m_rampUpCost = {3, 4};
        u.m_rampDownCost = {5, 6};
        ASSERT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(*d), 0);
        const auto items = ItemsOf(*d, AddRampRows);
        EXPECT_NEAR(Find(items, "MAX", "RU0G0")->value, 0.3, 1e-7);
        EXPECT_NEAR(Find(items, "MAX", "RD0G0")->value, 0.3, 1e-7);
        EXPECT_EQ(Find(items, "MAX", "RU0G1"), nullptr);
        EXPECT_NEAR(Find(items, "OBJ", "RU0G0")->value, 3.0, 1e-9);
        EXPECT_NEAR(Find(items, "OBJ", "RD0G0")->value, 5.0, 1e-9);
        EXPECT_EQ(Find(items, "RPE0", "RU0G0")->value, -1.0);
        EXPECT_EQ(Find(items, "RPE0", "RD0G0")->value, 1.0);
        EXPECT_NEAR(Find(items, "RPE0", "FIX")->value, 0.5, 1e-7);
        EXPECT_NEAR(Find(items, "RP0", "MAX")->value, 0.8, 1e-7);
        EXPECT_NEAR(Find(items, "RP0", "MIN")->value, 0.2, 1e-7);
        EXPECT_EQ(Find(items, "RPE0", "G1")->value, 1.0);
    }
    {
        SCOPED_TRACE("curve: below the minimum no downward movement");
        auto d = RampCase();
        d->TQControl.m_rampingRatePenalty = true;
        ThermalUnit& u = d->TGenV[0];
        u.m_prevOutput = 0.2f;
        u.m_useRampingPenalty = true;
        u.m_numRampBlocks = 1;
        u.m_rampBlockCap = {150};
        u.m_rampUpRates.fill(30);
        u.m_rampDownRates.fill(30);
        ASSERT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(*d), 0);
        const auto items = ItemsOf(*d, AddRampRows);
        EXPECT_EQ(Find(items, "MAX", "RD0G0"), nullptr);
        EXPECT_NEAR(Find(items, "MAX", "RU0G0")->value, 0.3, 1e-7);
        EXPECT_NEAR(Find(items, "RPE0", "FIX")->value, 0.0, 1e-7);
        EXPECT_NEAR(Find(items, "RP0", "MAX")->value, 0.3, 1e-7);
        EXPECT_NEAR(Find(items, "RP0", "MIN")->value, 0.0, 1e-7);
    }
}

TEST(DeviceRowsTest, RampLimitedDispatchOverTwoHours) {
    auto d = OneBusCase({{"A", {50, 150}, {0, 10}}, {"B", {10, 290}, {0, 30}}}, 200, 5);
    d->TQControl.m_rampConstraint = true;
    d->TQControl.m_startDate = CalendarDate(2020, 1, 1);
    d->TGenV[0].RampUpRate = d->TGenV[0].RampDownRate = 30;
    d->TGenV[1].RampUpRate = d->TGenV[1].RampDownRate = 40;
    d->TGenV[0].m_prevOutput = 1.0f;
    d->TGenV[1].m_prevOutput = 1.0f;
    ASSERT_EQ(HOLAXA(*d), 0);
    ASSERT_EQ(RunDevicePass(*d, true), 0);
    EXPECT_NEAR(d->TGenV[0].m_output, 1.3, 1e-6);
    EXPECT_NEAR(d->TGenV[1].m_output, 0.7, 1e-6);
    EXPECT_NEAR(RowDual(*d, "EBA"), 30.001, 1e-6);
    EXPECT_NEAR(RowDual(*d, "RP0"), -20.0, 1e-6);

    for (ThermalUnit& u : d->TGenV) u.m_prevOutput = u.m_output;
    d->m_hour = 6;
    d->m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(1.5f);
    ASSERT_EQ(RunDevicePass(*d, true), 0);
    EXPECT_NEAR(d->TGenV[0].m_output, 1.2, 1e-6);
    EXPECT_NEAR(d->TGenV[1].m_output, 0.3, 1e-6);
    EXPECT_NEAR(RowDual(*d, "EBA"), 10.001, 1e-6);
    EXPECT_NEAR(RowDual(*d, "RP1"), 20.0, 1e-6);
}

// Three branches: two phase shifters (a parallel pair) and a DC line of
// `segments` segments.
std::unique_ptr<TQData> FlowControlCase(int segments, float x1, float x2) {
    auto d = OneBusCase({{"A", {10, 190}, {0, 20}}}, 100);
    TQData& data = *d;
    data.BranchV.resize(3);
    const float xs[3] = {x1, x2, 0.1f};
    for (int b = 0; b < 3; ++b) {
        Branch& br = data.BranchV[std::size_t(b)];
        br.FromBus = 1;
        br.ToBus = 2;
        br.CKT = std::to_string(b + 1);
        br.m_fromBusIndex = 0;
        br.m_toBusIndex = 0;
        br.SetReactance(xs[b]);
    }
    data.m_internalShifterCount = 2;
    data.InternalShifterV.resize(2);
    data.InternalShifterV[0].m_branchIndex = 0;
    data.InternalShifterV[1].m_branchIndex = 1;
    data.m_parallelShifterCount = 1;
    data.ParallelShifterV.resize(1);
    data.ParallelShifterV[0].m_first = 0;
    data.ParallelShifterV[0].m_second = 1;
    data.ParallelShifterV[0].m_sign = -0.7f;
    data.m_internalDCLineCount = 1;
    data.InternalDCLineV.resize(1);
    data.InternalDCLineV[0].m_branchIndex = 2;
    data.InternalDCLineV[0].m_sections = std::int16_t(segments);
    SizeDispatchRecords(data);
    return d;
}

TEST(DeviceRowsTest, PhaseShifterAndDCLineRows) {
    {
        SCOPED_TRACE("one-segment DC line: split row only; the sharing coefficient from the float reactances");
        auto d = FlowControlCase(1, 0.03f, 0.07f);
        ASSERT_EQ(HOLAXA(*d), 0);
        ASSERT_EQ(CallXARCCI(*d), 0);
        const auto dc = ItemsOf(*d, AddDCLineRows);
        ASSERT_EQ(dc.size(), 4u);
        EXPECT_EQ(Find(dc, "DC0_0", "DC0_0")->value, 1.0);
        EXPECT_EQ(Find(dc, "DC0_0", "DC0P0")->value, -1.0);
        EXPECT_EQ(Find(dc, "DC0_0", "DC0M0")->value, 1.0);
        EXPECT_EQ(Find(dc, "DC0_0", "FIX")->value, 0.0);
        const auto ps = ItemsOf(*d, AddPhaseShifterRows);
        EXPECT_EQ(CountRow(ps, "PS0"), 4);
        EXPECT_EQ(Find(ps, "PS1", "PS1P")->value, -1.0);
        ASSERT_TRUE(Find(ps, "PSRA0", "PS1"));
        EXPECT_EQ(Find(ps, "PSRA0", "PS0")->value, 1.0);
        EXPECT_EQ(Find(ps, "PSRA0", "PS1")->value, -double(-0.7f) * double(0.03f) / double(0.07f));
        EXPECT_TRUE(RowInUse(*d, d->m_dispatchRecords.m_network.m_parallelShifterRow[0]));
    }
    {
        SCOPED_TRACE("three segments: the parts fill in order");
        auto d = FlowControlCase(3, 0.03f, 0.07f);
        ASSERT_EQ(HOLAXA(*d), 0);
        ASSERT_EQ(CallXARCCI(*d), 0);
        const auto dc = ItemsOf(*d, AddDCLineRows);
        EXPECT_EQ(dc.size(), 3u * 4u + 2u * 2u * 3u);
        EXPECT_EQ(Find(dc, "DC0_1_1", "DC0P1")->value, 1.0);
        EXPECT_EQ(Find(dc, "DC0_1_1", "DC0P2")->value, -1.0);
        EXPECT_EQ(Find(dc, "DC0_0_2", "DC0M1")->value, -1.0);
        EXPECT_EQ(Find(dc, "DC0_0_2", "MIN")->value, 0.0);
        EXPECT_EQ(Find(dc, "DC0_2_1", "DC0P2"), nullptr);
    }
    {
        SCOPED_TRACE("a pair with a branch out of the model: no sharing row");
        auto d = FlowControlCase(1, 0.03f, 0.07f);
        d->BranchV[1].m_availableThisHour = 0;
        d->BranchV[1].Status = 0;
        ASSERT_EQ(HOLAXA(*d), 0);
        ASSERT_EQ(CallXARCCI(*d), 0);
        const auto ps = ItemsOf(*d, AddPhaseShifterRows);
        EXPECT_EQ(CountRow(ps, "PSRA0"), 0);
        EXPECT_FALSE(RowInUse(*d, d->m_dispatchRecords.m_network.m_parallelShifterRow[0]));
    }
    {
        SCOPED_TRACE("second reactance 0: an error naming both branches");
        auto d = FlowControlCase(1, 0.03f, 0.0f);
        ASSERT_EQ(HOLAXA(*d), 0);
        ASSERT_EQ(CallXARCCI(*d), 0);
        LogCapture log;
        EXPECT_EQ(AddPhaseShifterRows(*d), 1);
        const std::string text = log.Text();
        EXPECT_NE(text.find("1-2(1)"), std::string::npos) << text;
        EXPECT_NE(text.find("1-2(2)"), std::string::npos) << text;
    }
}

} // namespace
