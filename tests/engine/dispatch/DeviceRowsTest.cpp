// Region balances with transactions, thermal ramp rows and flow-control rows
// of the hourly LP: their items and the dispatch they give on small cases.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "DispatchFixture.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/dispatch/DeviceRows.h"
#include "engine/pipeline/MultiPeriod.h"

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

// A second bus load at bus 1 (the first one's records loaded with 2 MW every
// hour); its own load is the caller's.
void AddSecondBusLoad(TQData& data) {
    data.m_busLoadCount = 2;
    data.BusLoadV.resize(2);
    data.BusLoadV[1].m_busID = 1;
    data.BusLoadV[1].m_busPosition = 0;
    SizeDispatchRecords(data);
    data.m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(2.0f);
}

// The committed minimum leaves the right-hand side as MW over the MVA base
// in single precision: 33.3 / 100 is 0.33300000 there, 0.33299999 in double.
TEST(DeviceRowsTest, SystemBalanceTakesTheMinimumOutputInSinglePrecision) {
    auto d = OneBusCase({{"A", {33.3f, 100}, {0, 20}}}, 150);
    ASSERT_EQ(HOLAXA(*d), 0);
    d->m_dispatchMode = true;
    ASSERT_EQ(CallXARCCI(*d), 0);
    ASSERT_EQ(SetColumnBounds(*d), 0);
    const auto items = ItemsOf(*d, AddSystemEnergyBalance);
    ASSERT_TRUE(Find(items, "EBA", "FIX"));
    EXPECT_EQ(Find(items, "EBA", "FIX")->value, double(1.5f) - double(33.3f / 100.0f));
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
    EXPECT_NEAR(d->MultiMarketTransactionV[0].m_flow, 0.5, 1e-6);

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

// A region's row, like an island's, counts the area-level load only of the
// areas that have a shed-load column: a negative area-level load leaves the
// right-hand side as a zero one does.
// Tariff and transaction columns cost the same in the hourly and in the
// multi-period LP: the tariff rows price "T%dP" and "T%dM" and the
// transaction limit rows "TR%d" and its two slacks in both; of the cost
// routines only the hourly one prices the tariff columns again (with the
// same costs), and neither prices a transaction.
TEST(DeviceRowsTest, TariffAndTransactionColumnsCostTheSameInBothLPs) {
    auto d = TwoRegionCase();
    TQData& data = *d;
    data.TQControl.m_multiAreaPenalty = 250;
    data.MultiMarketTransactionV[0].m_wheelingCharge = 1.5f;
    data.BranchV.resize(1);
    data.BranchV[0].m_gsfRow = -1;
    data.BranchV[0].TariffFrom = 2;
    data.BranchV[0].TariffTo = 3;
    data.m_network.m_layout.m_tariffBranches.resize(1);
    data.m_network.m_layout.m_tariffBranches[0].m_branchIndex = 0;
    data.m_dispatchRecords.m_tariffFlows.resize(1);
    ASSERT_EQ(HOLAXA(data), 0);
    const std::vector<std::pair<std::string, double>> expected = {
        {"T0P", 2.0}, {"T0M", 3.0}, {"TR0", double(1.5f)}, {"TR0P", 250.0}, {"TR0M", 250.0}};
    for (const bool multiPeriod : {false, true}) {
        SCOPED_TRACE(multiPeriod ? "multi-period" : "hourly");
        data.TQControl.m_multiPeriod = multiPeriod;
        data.m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(data), 0);
        // A plain model: the cost items stay in the item list to be read.
        XALP& lp = *data.xalp;
        ASSERT_EQ(XARCCI(lp, 0, lp.MaxNumRows, lp.MaxNumCols, lp.MaxNonZeros), 0);
        const auto costs = ItemsOf(data, multiPeriod ? MultiPeriod_AdjustThermalBlockCosts : SetColumnCosts);
        EXPECT_EQ(Find(costs, "OBJ", "T0P") != nullptr, !multiPeriod);
        EXPECT_EQ(Find(costs, "OBJ", "T0M") != nullptr, !multiPeriod);
        EXPECT_EQ(Find(costs, "OBJ", "TR0"), nullptr);
        auto items = costs;
        for (const auto& more : {ItemsOf(data, AddTariffFlowRows), ItemsOf(data, AddTransactionLimitRows)})
            items.insert(items.end(), more.begin(), more.end());
        for (const auto& [column, cost] : expected) {
            SCOPED_TRACE(column);
            // The last cost item of a column is the one that holds.
            const Item* last = nullptr;
            for (const Item& i : items)
                if (i.row == "OBJ" && i.column == column) last = &i;
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->value, cost);
        }
    }
}

TEST(DeviceRowsTest, RegionRowCountsOnlyAreasWithAShedColumn) {
    std::vector<double> fix;
    for (float areaLoad : {0.0f, -0.3f, 0.4f}) {
        SCOPED_TRACE(areaLoad);
        auto d = TwoRegionCase();
        d->m_dispatchRecords.m_loadAreas[1].m_areaLevelLoad.fill(areaLoad);
        ASSERT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(*d), 0);
        ASSERT_EQ(SetColumnBounds(*d), 0);
        const auto balance = ItemsOf(*d, AddRegionBalanceRows);
        ASSERT_TRUE(Find(balance, "EBR1", "FIX"));
        fix.push_back(Find(balance, "EBR1", "FIX")->value);
        EXPECT_EQ(Find(balance, "EBR1", "UA1") != nullptr, areaLoad > 0.0f);
    }
    EXPECT_DOUBLE_EQ(fix[1], fix[0]);
    EXPECT_NEAR(fix[2] - fix[0], 0.4, 1e-7);
}

// A region's row counts the load of every bus load in it, with or without a
// shed-load column (a load below the MW threshold of a case with many bus
// loads has none and is still the region's to serve); only a load with the
// column enters the row as "U%d".
TEST(DeviceRowsTest, RegionRowCountsEveryBusLoad) {
    struct Case {
        float load;  // of the second bus load (region 0), every hour
        bool shed;   // it has a shed-load column this hour
    };
    const Case cases[] = {{0.3f, true}, {0.3f, false}, {-0.2f, false}, {0.0f, false}};
    const auto fixOf = [](float load, bool shed, bool& shedItem) {
        auto d = TwoRegionCase();
        AddSecondBusLoad(*d);
        d->m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(0.0f);
        d->m_dispatchRecords.m_busLoads[1].m_dayLoad.fill(load);
        EXPECT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = true;
        EXPECT_EQ(CallXARCCI(*d), 0);
        EXPECT_EQ(SetColumnBounds(*d), 0);
        d->m_dispatchRecords.m_busLoads[1].m_shedFlag = shed;
        const auto balance = ItemsOf(*d, AddRegionBalanceRows);
        shedItem = Find(balance, "EBR0", "U1") != nullptr;
        const Item* fix = Find(balance, "EBR0", "FIX");
        EXPECT_TRUE(fix);
        return fix ? fix->value : 0.0;
    };
    bool unused = false;
    const double without = fixOf(0.0f, false, unused);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.load) + (c.shed ? " with" : " without") + " a shed column");
        bool shedItem = false;
        const double fix = fixOf(c.load, c.shed, shedItem);
        EXPECT_EQ(shedItem, c.shed);
        EXPECT_NEAR(fix - without, double(c.load), 1e-7);
    }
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
        d->MultiMarketTransactionV[0].m_amountMin = 33.3f;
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
            // MW over the MVA base in single precision.
            ASSERT_TRUE(Find(limits, "TRM0", "MIN"));
            EXPECT_EQ(Find(limits, "TRM0", "MIN")->value, double(33.3f / 100.0f));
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
        // 0.75 + 224.9998932 / 100 lies 1.0e-6 below 3 in single precision
        // (1.04e-6 in double): the upper side is not binding.
        SCOPED_TRACE("dispatch pass, upper limit within the tolerance in single precision");
        auto d = RampCase(50, 300);
        d->TGenV[0].m_prevOutput = 0.75f;
        d->TGenV[0].RampUpRate = 224.99989318847656f;
        ASSERT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(*d), 0);
        const auto items = ItemsOf(*d, AddRampRows);
        ASSERT_TRUE(Find(items, "RP0", "MAX"));
        EXPECT_EQ(Find(items, "RP0", "MAX")->value, double(2.5f + 1e-6f));
        EXPECT_EQ(Find(items, "RP0", "RP0P"), nullptr);
        EXPECT_EQ(Find(items, "RP0", "G1"), nullptr);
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
        EXPECT_EQ(Find(items, "RP0", "MAX")->value, double(2.0f + 1e-6f));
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
        SCOPED_TRACE("second reactance 0: the pair shares with its 1e-6 floor");
        auto d = FlowControlCase(1, 0.03f, 0.0f);
        ASSERT_EQ(HOLAXA(*d), 0);
        ASSERT_EQ(CallXARCCI(*d), 0);
        const auto ps = ItemsOf(*d, AddPhaseShifterRows);
        ASSERT_TRUE(Find(ps, "PSRA0", "PS1"));
        EXPECT_EQ(Find(ps, "PSRA0", "PS1")->value, -double(-0.7f) * double(0.03f) / double(1e-6f));
    }
}

// The solved flows of the flow-control devices are kept as the solver gives
// them; the float results are summed from them.
TEST(DeviceRowsTest, FlowControlResultsKeepTheSolvedFlows) {
    auto d = FlowControlCase(1, 0.03f, 0.07f);
    TQData& data = *d;
    data.InternalDCLineV[0].m_cost = 3.0f;
    ASSERT_EQ(HOLAXA(data), 0);
    data.m_dispatchMode = true;
    ASSERT_EQ(CallXARCCI(data), 0);
    ASSERT_EQ(SetColumnBounds(data), 0);
    ASSERT_EQ(SetColumnCosts(data), 0);
    ASSERT_EQ(AddSystemEnergyBalance(data), 0);
    ASSERT_EQ(AddPhaseShifterRows(data), 0);
    ASSERT_EQ(AddDCLineRows(data), 0);
    // A flow of a third of the base through the line's one segment.
    AddXAItem(data, "MIN", "DC0_0", -1.0);
    AddXAItem(data, "MAX", "DC0_0", 1.0);
    AddXAItem(data, "FIX", "DC0P0", 1.0 / 3.0);
    AddXAItem(data, "FIX", "DC0M0", 0.0);
    ASSERT_EQ(Finalize(data), 0);
    ASSERT_EQ(SolveDispatch(data), 0);
    ASSERT_EQ(GetDispResults(data), 0);
    const FlowControlResult& dc = data.m_dispatchRecords.m_dcLines[0];
    ASSERT_EQ(dc.m_segmentFlows.size(), 1u);
    const double flow = Activity(data, "DC0_0");
    ASSERT_NE(flow, double(float(flow)));
    EXPECT_EQ(dc.m_segmentFlows[0], flow);
    EXPECT_EQ(dc.m_operationCost, float(std::fabs(3.0 * flow)));
    const FlowControlResult& ps = data.m_dispatchRecords.m_shifters[0];
    EXPECT_EQ(ps.m_shift, Activity(data, "PS0"));
}

// With the loss model, a unit spread over several buses enters the balance at
// its own delivery factor, any other unit at its bus's; a DC line inside the
// system loses its segments' loss fractions whichever way it flows.
TEST(DeviceRowsTest, BalanceLossFactorsOfDistributedUnitsAndDCSegments) {
    struct Case {
        const char* what;
        bool lossModel;
        bool distributed;
        double unitFactor;     // of G1 in "EBA"
        double segmentLoss[2]; // of DC0P0 / DC0M0 and DC0P1 / DC0M1; NaN: not in the row
    };
    const double none = std::nan("");
    const Case cases[] = {
        {"loss model, unit at its bus", true, false, 2.0 * double(0.95f) - 1.0, {-double(0.01f), -double(0.03f)}},
        {"loss model, distributed unit", true, true, 2.0 * double(0.9f) - 1.0, {-double(0.01f), -double(0.03f)}},
        {"no loss model: factors 1, no DC line", false, true, 1.0, {none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = FlowControlCase(2, 0.03f, 0.07f);
        TQData& data = *d;
        data.TQControl.m_useLossModel = c.lossModel;
        data.BusV[0].m_deliveryFactor = 0.95f;
        data.InternalDCLineV[0].m_sectionReactance[0] = 0.01f;
        data.InternalDCLineV[0].m_sectionReactance[1] = 0.03f;
        if (c.distributed) {
            GenerationDistributionItem item;
            item.Type = "BUS";
            item.BusID = 1;
            item.Share = 1.0f;
            data.TGenV[0].GenerationDistribution.push_back(item);
        }
        data.m_network.m_units.resize(1);
        data.m_network.m_units[0].m_deliveryFactor = 0.9f;
        ASSERT_EQ(HOLAXA(data), 0);
        data.m_dispatchMode = true;
        data.m_dispatchRecords.m_thermal[0].m_commitStatus = kCommitOn;
        ASSERT_EQ(CallXARCCI(data), 0);
        ASSERT_EQ(SetColumnBounds(data), 0);
        const auto items = ItemsOf(data, AddSystemEnergyBalance);
        ASSERT_TRUE(Find(items, "EBA", "G1"));
        EXPECT_DOUBLE_EQ(Find(items, "EBA", "G1")->value, c.unitFactor);
        for (int s = 0; s < 2; ++s) {
            for (const char* part : {"P", "M"}) {
                const std::string column = "DC0" + std::string(part) + std::to_string(s);
                const Item* item = Find(items, "EBA", column);
                if (std::isnan(c.segmentLoss[s])) {
                    EXPECT_EQ(item, nullptr) << column;
                } else {
                    ASSERT_TRUE(item) << column;
                    EXPECT_DOUBLE_EQ(item->value, c.segmentLoss[s]) << column;
                }
            }
            const Item* flow = Find(items, "EBA", "DC0_" + std::to_string(s));
            if (c.lossModel) {
                ASSERT_TRUE(flow);
                EXPECT_EQ(flow->value, 0.0);  // both ends at one bus
            } else {
                EXPECT_EQ(flow, nullptr);
            }
        }
    }
}

// Two buses, bus 2 the swing bus; one flow row of the shift-factor table
// with factor `g1` at bus 1. G1 at bus 1, G2 at bus 2, the load at bus 2.
std::unique_ptr<TQData> TwoBusCase(float g1, float loadMW) {
    auto d = OneBusCase({{"G1", {10, 180}, {0, 20}}, {"G2", {10, 280}, {0, 40}}}, loadMW, 5);
    TQData& data = *d;
    data.TQControl.m_startDate = CalendarDate(2020, 1, 1);
    data.m_busCount = 2;
    data.BusV.resize(2);
    data.BusV[1].BusID = 2;
    data.BusV[1].m_islandIndex = 0;
    data.BusV[1].m_isSwing = true;
    data.BusV[0].m_injectionColumn = 0;
    data.m_maxBusID = 2;
    data.m_busIndex = {0, 1};
    data.TGenV[1].BusID = 2;
    data.BusLoadV[0].m_busID = 2;
    data.BusLoadV[0].m_busPosition = 1;
    data.m_network.m_layout.m_injectionBuses = {0};
    data.m_network.m_gsf.AppendRow({g1});
    return d;
}

void AddRampInterface(TQData& data, int reference, float upLimitMW, float penalty) {
    data.m_interfaceCount = 1;
    data.InterfaceV.resize(1);
    Interface& f = data.InterfaceV[0];
    f.m_interfaceName = "I";
    f.m_gsfRow = 0;
    f.m_hourMaxLimit = 99999.0f;
    f.m_hourMinLimit = -99999.0f;
    f.ResizeRampEntries(1);
    f.m_usesRampingPenalty = true;
    f.m_ifUseRampingPenalty[0] = true;
    f.m_hourReference[0] = reference;
    f.m_rampUpLimit[0] = upLimitMW;
    f.m_rampDownLimit[0] = 1000;
    f.m_rampUpPenalty[0] = penalty;
    f.m_rampDownPenalty[0] = penalty;
    f.m_dayFlows.assign(24, 0.0f);
    f.m_previousDayFlows.assign(24, 0.0f);
    data.m_rampPenaltyInterfaces = {0};
    data.m_rampPenaltyInterfaceCount = 1;
    SizeDispatchRecords(data);
}

TEST(DeviceRowsTest, InterfaceRampReferenceHours) {
    Interface f;
    f.m_dayFlows.assign(24, 0.0f);
    f.m_previousDayFlows.assign(24, 0.0f);
    for (int h = 0; h < 24; ++h) {
        f.m_dayFlows[std::size_t(h)] = float(h + 1);
        f.m_previousDayFlows[std::size_t(h)] = float(100 + h + 1);
    }
    EXPECT_EQ(InterfaceReferenceFlow(f, 3, 5), 122.0f);  // hour 22 of the previous day
    EXPECT_EQ(InterfaceReferenceFlow(f, 10, 1), 9.0f);
    EXPECT_EQ(InterfaceReferenceFlow(f, 1, 24), 101.0f);
    EXPECT_EQ(InterfaceReferenceFlow(f, 24, 24), 124.0f);

    // Hour 1 of the start date, in any year: no rows; later that day only
    // steps reaching back into the day.
    auto d = TwoBusCase(1.0f, 200);
    AddRampInterface(*d, 2, 30, 500);
    ASSERT_EQ(HOLAXA(*d), 0);
    d->m_dispatchMode = true;
    ASSERT_EQ(CallXARCCI(*d), 0);
    for (int year : {2020, 2023}) {
        d->m_year = year;
        d->m_hour = 1;
        EXPECT_TRUE(ItemsOf(*d, AddInterfaceRampRows).empty());
    }
    d->m_hour = 2;
    EXPECT_TRUE(ItemsOf(*d, AddInterfaceRampRows).empty());
    d->m_hour = 3;
    EXPECT_FALSE(ItemsOf(*d, AddInterfaceRampRows).empty());
    d->m_day = 2;
    d->m_hour = 1;
    EXPECT_FALSE(ItemsOf(*d, AddInterfaceRampRows).empty());
}

// The bounds move onto the interface limit when they lie beyond it by less
// than 0.01 (up) or 1e-6 (down), compared in double: a difference of exactly
// 0.01f or 1e-6f (each just below its double) moves the bound.
TEST(DeviceRowsTest, InterfaceRampBoundsMoveOntoNearLimits) {
    const struct {
        float minLimit, maxLimit, upMW, downMW;
        float upper, lower;
    } cases[] = {
        {0.01f, 99999.0f, 0.0f, 1000.0f, 0.01f, -10.0f},
        {0.02f, 99999.0f, 0.0f, 1000.0f, 0.0f, -10.0f},
        {-99999.0f, -1e-6f, 1000.0f, 0.0f, 10.0f, -1e-6f},
        {-99999.0f, -2e-6f, 1000.0f, 0.0f, 10.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minLimit) + " " + std::to_string(c.maxLimit));
        auto d = TwoBusCase(1.0f, 190);
        AddRampInterface(*d, 1, c.upMW, 500);
        Interface& f = d->InterfaceV[0];
        f.m_rampDownLimit[0] = c.downMW;
        f.m_dispatch = true;
        f.m_hourMinLimit = c.minLimit;
        f.m_hourMaxLimit = c.maxLimit;
        ASSERT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = true;
        d->m_hour = 5;
        ASSERT_EQ(CallXARCCI(*d), 0);
        const auto items = ItemsOf(*d, AddInterfaceRampRows);
        ASSERT_TRUE(Find(items, "IUp0_0", "MAX"));
        ASSERT_TRUE(Find(items, "IDn0_0", "MIN"));
        EXPECT_EQ(float(Find(items, "IUp0_0", "MAX")->value), c.upper);
        EXPECT_EQ(float(Find(items, "IDn0_0", "MIN")->value), c.lower);
    }
}

TEST(DeviceRowsTest, InterfaceRampLimitsTheFlowOrPaysItsPenalty) {
    for (float penalty : {500.0f, 5.0f}) {
        SCOPED_TRACE(penalty);
        // 190 MW: G1 below its 180 MW block (a bound of 1.8 in single
        // precision lies below 1.8), so G1 stays the marginal unit.
        auto d = TwoBusCase(1.0f, 190);
        AddRampInterface(*d, 1, 30, penalty);
        d->InterfaceV[0].m_dayFlows[3] = 1.0f;  // 100 MW in hour 4
        d->m_dispatchRecords.m_interfaceFlows[0].m_baseLineFlow = 0.1f;  // G1's minimum
        ASSERT_EQ(HOLAXA(*d), 0);
        d->m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(*d), 0);
        ASSERT_EQ(SetColumnBounds(*d), 0);
        ASSERT_EQ(SetColumnCosts(*d), 0);
        ASSERT_EQ(AddSystemEnergyBalance(*d), 0);
        const auto items = ItemsOf(*d, AddInterfaceRampRows);
        ASSERT_TRUE(Find(items, "IUp0_0", "MAX"));
        EXPECT_NEAR(Find(items, "IUp0_0", "MAX")->value, 1.2, 1e-6);
        ASSERT_EQ(Finalize(*d), 0);
        ASSERT_EQ(SolveDispatch(*d), 0);
        if (penalty > 100) {
            EXPECT_NEAR(Activity(*d, "G1"), 1.2, 1e-6);
            EXPECT_NEAR(RowDual(*d, "IUp0_0"), -20.0, 1e-6);
        } else {
            EXPECT_NEAR(Activity(*d, "G1"), 1.7, 1e-6);
            EXPECT_NEAR(Activity(*d, "IRU0_0"), 0.5, 1e-6);
            EXPECT_NEAR(RowDual(*d, "IUp0_0"), -5.0, 1e-6);
            EXPECT_NEAR(RowDual(*d, "EBA"), 25.001, 1e-6);
        }
    }
}

// A flow row takes a bus load's shed column as the bounds of its pass set the
// load's flag: a load that starts or stops shedding between passes, and the
// rows of one pass all alike.
TEST(DeviceRowsTest, FlowRowsFollowTheShedFlagsOfTheirPass) {
    auto d = TwoBusCase(0.5f, 200);
    TQData& data = *d;
    AddRampInterface(data, 1, 30, 500);
    data.InterfaceV[0].m_dayFlows[3] = 1.0f;
    AddSecondBusLoad(data);
    ASSERT_EQ(HOLAXA(data), 0);
    struct Case {
        bool dispatchPass;
        float load; // of the second bus load, every hour
    };
    const Case cases[] = {{true, 0.0f}, {true, 1.5f}, {false, 1.5f}, {false, 0.0f}, {true, 0.0f}, {true, 0.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dispatchPass) + " " + std::to_string(c.load));
        data.m_dispatchMode = c.dispatchPass;
        data.m_dispatchRecords.m_busLoads[1].m_dayLoad.fill(c.load);
        ASSERT_EQ(CallXARCCI(data), 0);
        ASSERT_EQ(SetColumnBounds(data), 0);
        const auto first = ItemsOf(data, AddInterfaceRampRows);
        ASSERT_TRUE(Find(first, "IUp0_0", c.dispatchPass ? "G1" : "G0"));
        EXPECT_EQ(Find(first, "IUp0_0", "U1") != nullptr, c.load > 0.0f);
        const auto again = ItemsOf(data, AddInterfaceRampRows);
        ASSERT_EQ(again.size(), first.size());
        for (std::size_t k = 0; k < first.size(); ++k) {
            EXPECT_EQ(again[k].row, first[k].row);
            EXPECT_EQ(again[k].column, first[k].column);
            EXPECT_EQ(again[k].value, first[k].value);
        }
    }
}

// The flow rows of one walk: interface ramps, tariffs and nomograms take
// the same injections but for their options.
TEST(DeviceRowsTest, FlowRowKindsDifferOnlyByTheirOptions) {
    auto d = TwoBusCase(0.5f, 200);
    TQData& data = *d;
    AddRampInterface(data, 1, 30, 500);
    data.InterfaceV[0].m_dayFlows[3] = 1.0f;
    // A third thermal unit at bus 1 distributed over buses with its own factor.
    data.m_thermalCount = 3;
    data.TGenV.resize(3);
    data.TGenV[2].GeneratorName = "D";
    data.TGenV[2].BusID = 1;
    data.TGenV[2].InService = true;
    data.TGenV[2].GeneratorType = kGenThermal;
    data.TGenV[2].NumBlock = 2;
    data.TGenV[2].GenerationDistribution.resize(2);
    data.TGenV[2].m_distributionGSF = {0.25f};
    // A tariff branch and a nomogram on the same flow row.
    data.BranchV.resize(1);
    data.BranchV[0].m_gsfRow = 0;
    data.BranchV[0].TariffFrom = 2;
    data.BranchV[0].TariffTo = 3;
    data.m_network.m_layout.m_tariffBranches.resize(1);
    data.m_network.m_layout.m_tariffBranches[0].m_branchIndex = 0;
    data.m_nomogramCount = 1;
    data.NomogramV.resize(1);
    data.NomogramV[0].m_gsfRow = 0;
    data.NomogramV[0].m_cmtLimit = data.NomogramV[0].m_dspLimit = 1.5f;
    data.NomogramV[0].m_penalty = data.NomogramV[0].m_penalty2 = 700;
    SizeDispatchRecords(data);
    ThermalDispatch& t = data.m_dispatchRecords.m_thermal[2];
    t.m_commitStatus = 200;
    t.m_blockCount = 2;
    t.m_blockMW = {10, 50};
    t.m_blockPrice = {0, 30};
    t.m_firstSegmentWidth = 60;
    for (ThermalDispatch& u : data.m_dispatchRecords.m_thermal) u.m_firstSegmentWidth = 100;
    // A bus load at bus 1 without load this hour, with a shed column.
    AddSecondBusLoad(data);
    ASSERT_EQ(HOLAXA(data), 0);

    struct Case {
        const char* what;
        bool dispatchPass;
        int (*build)(TQData&);
        const char* row;
        double distributed;  // coefficient of D's column
        bool tinyLoad;       // the load without load has an item
    };
    const Case cases[] = {
        {"interface ramp", true, AddInterfaceRampRows, "IUp0_0", 0.25, true},
        {"tariff", true, AddTariffFlowRows, "T0", 0.5, false},
        {"nomogram", true, AddNomogramConstraints, "NM0", 0.25, true},
        {"interface ramp, commitment", false, AddInterfaceRampRows, "IUp0_0", 0.25, true},
        {"tariff, commitment", false, AddTariffFlowRows, "T0", 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data.m_dispatchMode = c.dispatchPass;
        ASSERT_EQ(CallXARCCI(data), 0);
        ASSERT_EQ(SetColumnBounds(data), 0);
        // The load without load keeps a shed column here to show the option.
        data.m_dispatchRecords.m_busLoads[1].m_shedFlag = true;
        const auto items = ItemsOf(data, c.build);
        const std::string g1 = c.dispatchPass ? "G1" : "G0";
        const std::string dcol = c.dispatchPass ? "G21" : "G20";
        ASSERT_TRUE(Find(items, c.row, g1)) << g1 << " of " << items.size() << (items.empty() ? "" : " " + items[0].row + "/" + items[0].column);
        EXPECT_NEAR(Find(items, c.row, g1)->value, 0.5, 1e-7);
        ASSERT_TRUE(Find(items, c.row, dcol));
        EXPECT_NEAR(Find(items, c.row, dcol)->value, c.distributed, 1e-7);
        // G2 at the swing bus never enters a flow row.
        EXPECT_EQ(Find(items, c.row, c.dispatchPass ? "G11" : "G10"), nullptr);
        EXPECT_EQ(Find(items, c.row, "U1") != nullptr, c.tinyLoad);
    }
    // The tariff row: forward minus backward is the full flow; the nomogram's
    // slack and limit.
    data.m_dispatchMode = true;
    ASSERT_EQ(CallXARCCI(data), 0);
    data.m_dispatchRecords.m_tariffFlows[0].m_baseLineFlow = 0.3f;
    const auto tariff = ItemsOf(data, AddTariffFlowRows);
    EXPECT_EQ(Find(tariff, "T0", "T0P")->value, -1.0);
    EXPECT_EQ(Find(tariff, "T0", "T0M")->value, 1.0);
    EXPECT_NEAR(Find(tariff, "OBJ", "T0P")->value, 2.0, 1e-9);
    EXPECT_NEAR(Find(tariff, "OBJ", "T0M")->value, 3.0, 1e-9);
    EXPECT_NEAR(Find(tariff, "T0", "FIX")->value, -0.3, 1e-7);
    const auto nomogram = ItemsOf(data, AddNomogramConstraints);
    EXPECT_EQ(Find(nomogram, "NM0", "N0P")->value, -1.0);
    EXPECT_NEAR(Find(nomogram, "OBJ", "N0P")->value, 700.0, 1e-9);
    EXPECT_NEAR(Find(nomogram, "NM0", "MAX")->value, 1.5, 1e-7);
}

TEST(DeviceRowsTest, NomogramExplicitTerms) {
    auto d = TwoBusCase(0.5f, 200);
    TQData& data = *d;
    data.m_energyStorageCount = 1;
    data.EnergyStorageV.resize(1);
    data.EnergyStorageV[0].BusID = 2;  // the swing bus
    data.m_nomogramCount = 1;
    data.NomogramV.resize(1);
    Nomogram& n = data.NomogramV[0];
    n.m_gsfRow = 0;
    n.m_dspLimit = 2.0f;
    // G1 (0.2), G2 at the swing bus (0.3), the storage unit at the swing bus,
    // an interface (nothing), the bus load (0.4), a load area without a shed
    // column (0.6).
    n.m_itemTypes = {kNomogramGenerator, kNomogramGenerator, kNomogramGenerator, kNomogramInterface,
                     kNomogramLoadBus, kNomogramLoadArea};
    n.m_itemUnitKinds = {1, 1, 5, 0, 0, 0};
    n.m_itemIndices = {0, 1, 0, 0, 0, 0};
    n.m_itemC = {0.2f, 0.3f, 0.9f, 5.0f, 0.4f, 0.6f};
    n.m_itemCount = 6;
    data.m_loadAreaCount = 1;
    data.LoadAreaV.resize(1);
    SizeDispatchRecords(data);
    data.m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(2.0f);
    ASSERT_EQ(HOLAXA(data), 0);
    data.m_dispatchMode = true;
    ASSERT_EQ(CallXARCCI(data), 0);
    ASSERT_EQ(SetColumnBounds(data), 0);
    // Fixed term: 0.2 x 0.1 + 0.3 x 0.1 (minimum blocks) + 0.4 x 2.0.
    EXPECT_NEAR(CalcNomogramFixedTerm(data, 0), 0.02 + 0.03 + 0.8, 1e-6);
    const auto items = ItemsOf(data, AddNomogramConstraints);
    // The explicit term takes the place of the shift-factor term.
    std::vector<Item> g1;
    for (const Item& i : items) {
        if (i.row == "NM0" && i.column == "G1") g1.push_back(i);
    }
    ASSERT_FALSE(g1.empty());
    EXPECT_NEAR(g1.back().value, 0.5 + 0.2, 1e-7);
    EXPECT_NEAR(Find(items, "NM0", "G11")->value, 0.3, 1e-7);  // swing bus: the factor alone
    EXPECT_EQ(Find(items, "NM0", "ES0"), nullptr);
    EXPECT_NEAR(Find(items, "NM0", "UA0")->value, -0.6, 1e-7);
    EXPECT_NEAR(Find(items, "NM0", "MAX")->value, 2.0 - (0.02 + 0.03 + 0.8), 1e-6);
    EXPECT_EQ(n.m_fixedTerm, CalcNomogramFixedTerm(data, 0));

    // The solved flow is the row's activity and slack plus the fixed term
    // and the base-line term.
    data.m_dispatchRecords.m_nomogramFlows[0].m_baseLineFlow = 0.25f;
    ASSERT_EQ(SetColumnCosts(data), 0);
    ASSERT_EQ(AddSystemEnergyBalance(data), 0);
    ASSERT_EQ(Finalize(data), 0);
    ASSERT_EQ(SolveDispatch(data), 0);
    ASSERT_EQ(GetDispResults(data), 0);
    EXPECT_NEAR(n.m_flow, Activity(data, "NM0") + Activity(data, "N0P") + 0.85 + 0.25, 1e-6);
}

// A (20 MW minimum, 80 MW at 20) and B (10 MW, 50 MW at 80) on; Q off
// (30 MW, 70 MW at 50, full-load average 60) and able to start at once.
std::unique_ptr<TQData> QuickStartCase(float loadMW) {
    auto d = OneBusCase({{"A", {20, 80}, {0, 20}}, {"B", {10, 50}, {0, 80}}, {"Q", {30, 70}, {0, 50}, 0}}, loadMW, 5);
    d->TQControl.m_quickStartUC = true;
    ThermalUnit& q = d->TGenV[2];
    q.QuickStart = true;
    q.HoursInState = -5;
    q.MinimumDownTime = 1;
    q.m_hour.FullLoadAvgCost = 60;
    return d;
}

TEST(DeviceRowsTest, QuickStartUnitsStartOrStayOff) {
    {
        SCOPED_TRACE("load 150: Q runs 40 MW, no re-solve");
        auto d = QuickStartCase(150);
        ASSERT_EQ(HOLAXA(*d), 0);
        ASSERT_EQ(PrepareQuickStartUnits(*d), 0);
        const ThermalDispatch& q = d->m_dispatchRecords.m_thermal[2];
        EXPECT_EQ(q.m_commitStatus, kCommitQuickStart);
        EXPECT_EQ(q.m_blockMW[0], 0.0f);
        EXPECT_EQ(q.m_blockMW[1], 100.0f);
        ASSERT_EQ(RunDevicePass(*d, true), 0);
        d->m_passSolves = 7;
        d->m_hourlyState.m_dispatchCount = 2;
        ASSERT_EQ(QuickStartReDispatch(*d), 0);
        EXPECT_EQ(d->m_passSolves, 7);
        // The re-dispatch counts among the day's commitments.
        EXPECT_EQ(d->m_hourlyState.m_dispatchCount, 3);
        EXPECT_EQ(q.m_commitStatus, kCommitOn);
        EXPECT_NEAR(d->TGenV[2].m_output, 0.4, 1e-6);
        EXPECT_NEAR(RowDual(*d, "EBA"), 60.001, 1e-6);
        // Its own offer is back.
        EXPECT_EQ(q.m_blockMW[0], 30.0f);
        EXPECT_EQ(q.m_blockMW[1], 70.0f);
        EXPECT_EQ(q.m_blockPrice[1], 50.0f);
    }
    {
        SCOPED_TRACE("load 135: Q at 25 MW is held at 0, one re-solve, Q off");
        auto d = QuickStartCase(135);
        ASSERT_EQ(HOLAXA(*d), 0);
        ASSERT_EQ(PrepareQuickStartUnits(*d), 0);
        ASSERT_EQ(RunDevicePass(*d, true), 0);
        EXPECT_NEAR(d->TGenV[2].m_output, 0.25, 1e-6);
        d->m_passSolves = 7;
        ASSERT_EQ(QuickStartReDispatch(*d), 0);
        EXPECT_EQ(d->m_passSolves, 8);
        EXPECT_EQ(d->m_hourlyState.m_dispatchCount, 1);
        EXPECT_EQ(d->m_dispatchRecords.m_thermal[2].m_commitStatus, kCommitOff);
        EXPECT_EQ(d->TGenV[2].m_output, 0.0f);
        EXPECT_NEAR(Activity(*d, "G11"), 0.25, 1e-6);  // B at 35 MW
        EXPECT_NEAR(RowDual(*d, "EBA"), 80.001, 1e-6);
        EXPECT_EQ(d->m_dispatchRecords.m_thermal[2].m_blockMW[0], 30.0f);
    }
    {
        SCOPED_TRACE("the pass's solve limit holds for the re-solve");
        auto d = QuickStartCase(135);
        ASSERT_EQ(HOLAXA(*d), 0);
        ASSERT_EQ(PrepareQuickStartUnits(*d), 0);
        ASSERT_EQ(RunDevicePass(*d, true), 0);
        d->m_passSolves = 10000;
        LogCapture log;
        EXPECT_EQ(QuickStartReDispatch(*d), 1);
        EXPECT_NE(log.Text().find("Dispatch not finished within max number of iterations"), std::string::npos);
        EXPECT_EQ(d->m_dispatchRecords.m_thermal[2].m_blockMW[0], 30.0f);
    }
    {
        SCOPED_TRACE("three blocks: folded into two, kept with UseBid");
        for (bool useBid : {false, true}) {
            auto d = OneBusCase({{"Q", {30, 40, 30}, {0, 50, 55}, 0}}, 50, 5);
            ThermalUnit& q = d->TGenV[0];
            q.QuickStart = true;
            q.HoursInState = -5;
            q.UseBid = useBid;
            q.m_hour.FullLoadAvgCost = 60;
            ASSERT_EQ(PrepareQuickStartUnits(*d), 0);
            const ThermalDispatch& t = d->m_dispatchRecords.m_thermal[0];
            EXPECT_EQ(t.m_blockCount, useBid ? 3 : 2);
            EXPECT_EQ(t.m_blockMW[2], 0.0f);
            EXPECT_EQ(t.m_blockPrice[1], 60.0f);
        }
    }
    {
        SCOPED_TRACE("minimum down time in whole hours, as the status rules take it");
        struct Case {
            float minimumDown;
            int hoursInState;
            int status;
        };
        for (const Case& c : {Case{2.4f, -2, kCommitQuickStart}, Case{2.6f, -2, kCommitOff},
                              Case{3.0f, -3, kCommitQuickStart}, Case{3.0f, -2, kCommitOff}}) {
            auto d = QuickStartCase(150);
            d->TGenV[2].MinimumDownTime = c.minimumDown;
            d->TGenV[2].HoursInState = c.hoursInState;
            ASSERT_EQ(PrepareQuickStartUnits(*d), 0);
            EXPECT_EQ(d->m_dispatchRecords.m_thermal[2].m_commitStatus, c.status) << c.minimumDown;
        }
    }
    {
        SCOPED_TRACE("inside its minimum down time, or held off by its reason: not a candidate");
        for (int variant = 0; variant < 2; ++variant) {
            auto d = QuickStartCase(150);
            if (variant == 0) d->TGenV[2].HoursInState = -1, d->TGenV[2].MinimumDownTime = 3;
            else d->m_dispatchRecords.m_thermal[2].m_commitReason = 40;
            ASSERT_EQ(PrepareQuickStartUnits(*d), 0);
            EXPECT_EQ(d->m_dispatchRecords.m_thermal[2].m_commitStatus, kCommitOff);
        }
    }
}

TEST(DeviceRowsTest, ExtraCommitmentOfAnHour) {
    struct Case {
        const char* what;
        std::vector<float> minimaMW;
        float spillMW;
        std::vector<int> chosen;  // after the hour index; empty: no record
    };
    const Case cases[] = {
        {"50/30/20 MW with 60 MW spilled: the 50 MW unit", {50, 30, 20}, 60, {0}},
        {"a single candidate always", {80}, 5, {0}},
        {"spill below 1e-4 pu: nothing", {50, 30}, 0.005f, {}},
        {"two small units both fit", {10, 20}, 60, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<UnitSpec> units;
        for (float m : c.minimaMW) units.push_back({"U", {m, 100}, {0, 20}});
        auto d = OneBusCase(units, 100, 3);
        d->BusV[0].m_lmp = -5.0f;
        for (std::size_t i = 0; i < c.minimaMW.size(); ++i) {
            d->TGenV[i].m_output = c.minimaMW[i] / 100.0f;
            d->TGenV[i].HoursInState = 10;
        }
        d->m_dispatchRecords.m_totalSpillage = c.spillMW / 100.0f;
        ASSERT_EQ(IdentifyExtraCommitment(*d), 0);
        const int hourIndex = 2;  // 1 January, hour 3
        if (c.chosen.empty()) {
            EXPECT_TRUE(d->m_extraCommitList.empty());
            EXPECT_EQ(d->m_extraCommitHistory.Size(), 0u);
            continue;
        }
        std::vector<std::int32_t> expected{hourIndex};
        expected.insert(expected.end(), c.chosen.begin(), c.chosen.end());
        EXPECT_EQ(d->m_extraCommitList, expected);
        EXPECT_EQ(d->m_extraCommitHistory.Lookup(hourIndex), expected);
        EXPECT_TRUE(d->m_extraCommitHistory.Lookup(hourIndex + 1).empty());
    }
    // Never candidates: must-run, above its minimum, a price not below 0,
    // inside its minimum up time.
    for (int variant = 0; variant < 4; ++variant) {
        auto d = OneBusCase({{"U", {50, 100}, {0, 20}}}, 100, 3);
        d->BusV[0].m_lmp = variant == 2 ? 0.0f : -5.0f;
        d->TGenV[0].m_output = variant == 1 ? 0.6f : 0.5f;
        d->TGenV[0].MustRun = variant == 0;
        d->TGenV[0].HoursInState = variant == 3 ? 0 : 10;
        d->TGenV[0].MinimumUpTime = 4;
        d->m_dispatchRecords.m_totalSpillage = 0.6f;
        ASSERT_EQ(IdentifyExtraCommitment(*d), 0);
        EXPECT_EQ(d->m_extraCommitList.size(), 1u) << variant;
    }
    // The generator prices of the hour decide where given (a unit spread over
    // several buses has its own): a unit at a negative bus price whose own
    // price is not negative is no candidate, and the other way round.
    for (const float own : {5.0f, -1.0f}) {
        auto d = OneBusCase({{"U", {50, 100}, {0, 20}}}, 100, 3);
        d->BusV[0].m_lmp = -own;
        d->TGenV[0].m_output = 0.5f;
        d->TGenV[0].HoursInState = 10;
        d->m_dispatchRecords.m_totalSpillage = 0.6f;
        const std::vector<float> prices{own};
        ASSERT_EQ(IdentifyExtraCommitment(*d, &prices), 0);
        EXPECT_EQ(d->m_extraCommitList.size(), own < 0.0f ? 2u : 1u) << own;  // the hour, then the unit
    }
    // Single-precision boundaries: a spillage of 1e-4 pu held in a float lies
    // below 1e-4; the minimum in per unit is the float quotient, so 20.003 MW
    // over 100 MVA at 0.20103 pu is 0.001 away in single precision.
    {
        struct Boundary { const char* what; float minimumMW, output, spill; std::size_t listSize; };
        const Boundary boundaries[] = {
            {"spillage of float 1e-4: nothing", 50.0f, 0.5f, 1e-4f, 0u},
            {"spillage just above 1e-4: the unit", 50.0f, 0.5f, 1.0001e-4f, 2u},
            {"0.001 away from the float minimum: no candidate", 20.003f, 0.20103f, 0.6f, 1u},
            {"inside 0.001 of the minimum: the unit", 20.003f, 0.201f, 0.6f, 2u},
        };
        for (const Boundary& b : boundaries) {
            SCOPED_TRACE(b.what);
            auto d = OneBusCase({{"U", {b.minimumMW, 100}, {0, 20}}}, 100, 3);
            d->BusV[0].m_lmp = -5.0f;
            d->TGenV[0].m_output = b.output;
            d->TGenV[0].HoursInState = 10;
            d->m_dispatchRecords.m_totalSpillage = b.spill;
            ASSERT_EQ(IdentifyExtraCommitment(*d), 0);
            EXPECT_EQ(d->m_extraCommitList.size(), b.listSize);
        }
    }
}

// The hours of a two-region case with a ramp-limited G0: storage bounds,
// the transaction and the ramp sides change from hour to hour.
struct HourSetting {
    float storage;      // scheduled storage output, pu
    bool transaction;   // the transaction is active
    float previousG0;   // G0's previous output, pu
};

void ApplyHour(TQData& d, int hour, const HourSetting& h) {
    d.m_hour = hour;
    d.TQControl.m_rampConstraint = true;
    d.m_dispatchRecords.m_energyStorage[0].m_scheduledOutput = h.storage;
    d.MultiMarketTransactionV[0].m_active = h.transaction;
    d.TGenV[0].RampUpRate = d.TGenV[0].RampDownRate = 30;
    d.TGenV[0].m_prevOutput = h.previousG0;
}

TEST(DeviceRowsTest, WarmHoursMatchColdBuildsWithoutRebuild) {
    const HourSetting hours[] = {
        {-0.2f, true, 1.0f},   // upper ramp side binding
        {0.3f, false, 0.2f},   // lower side free, transaction out
        {0.1f, true, 1.9f},    // lower side binding, transaction back
        {-0.2f, true, 0.5f},
    };
    auto warm = TwoRegionCase();
    warm->TQControl.m_rampConstraint = true;
    warm->TQControl.m_startDate = CalendarDate(2020, 1, 1);
    warm->m_hour = 5;
    ASSERT_EQ(HOLAXA(*warm), 0);
    int rebuilds = -1;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ApplyHour(*warm, 5 + k, hours[k]);
        ASSERT_EQ(RunDevicePass(*warm, true), 0);
        if (k == 0) rebuilds = XARebuildCount(*warm->xalp);
        auto cold = TwoRegionCase();
        cold->TQControl.m_rampConstraint = true;
        cold->TQControl.m_startDate = CalendarDate(2020, 1, 1);
        ApplyHour(*cold, 5 + k, hours[k]);
        ASSERT_EQ(HOLAXA(*cold), 0);
        ASSERT_EQ(RunDevicePass(*cold, true), 0);
        EXPECT_NEAR(warm->MultiMarketTransactionV[0].m_flow, cold->MultiMarketTransactionV[0].m_flow, 1e-7);
        for (const char* name : {"OBJ", "G1", "G11", "ES0"}) {
            const double a = Activity(*warm, name), b = Activity(*cold, name);
            EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::fabs(b))) << name;
        }
        for (const char* row : {"EBR0", "EBR1"}) EXPECT_NEAR(RowDual(*warm, row), RowDual(*cold, row), 1e-9 * 100) << row;
    }
    EXPECT_EQ(XARebuildCount(*warm->xalp), rebuilds);
}

// The values of the quick-start hour (prices on the pool) and of the
// two-region hours, for a pool size; run on the calling thread.
std::vector<double> DeviceRowValues(int workers) {
    std::vector<double> values;
    auto q = QuickStartCase(135);
    q->SetPoolWorkerCount(workers);
    if (HOLAXA(*q) != 0 || PrepareQuickStartUnits(*q) != 0 || RunDevicePass(*q, true) != 0 ||
        QuickStartReDispatch(*q) != 0)
        return {};
    values.push_back(q->m_dispatchRecords.m_systemEnergyPrice);
    for (const ThermalUnit& u : q->TGenV) values.push_back(u.m_output);
    auto d = TwoRegionCase();
    d->SetPoolWorkerCount(workers);
    d->TQControl.m_startDate = CalendarDate(2020, 1, 1);
    if (HOLAXA(*d) != 0) return {};
    for (int k = 0; k < 2; ++k) {
        ApplyHour(*d, 5 + k, HourSetting{k == 0 ? -0.2f : 0.3f, k == 0, 1.0f});
        if (RunDevicePass(*d, true) != 0) return {};
        double v = 0;
        for (const char* name : {"OBJ", "G1", "G11", "ES0"}) {
            XAACTC(*d->xalp, name, &v);
            values.push_back(v);
        }
        XADUALC(*d->xalp, "EBR1", &v);
        values.push_back(v);
    }
    return values;
}

TEST(DeviceRowsTest, ValuesDoNotDependOnThreads) {
    const std::vector<double> serial = DeviceRowValues(0);
    ASSERT_FALSE(serial.empty());
    EXPECT_EQ(DeviceRowValues(10), serial);
    std::vector<double> first, second;
    std::thread a([&] { first = DeviceRowValues(2); });
    std::thread b([&] { second = DeviceRowValues(0); });
    a.join();
    b.join();
    EXPECT_EQ(first, serial);
    EXPECT_EQ(second, serial);
}

// The engine program on a day of a case with two control areas, a
// transaction between them, a DC line, an interface with a ramp step and a
// nomogram, ramp-limited units and a quick-start unit.
TEST(DeviceRowsTest, EngineRunsADayWithControlAreasRampsAndQuickStart) {
    CaseBuilder c;
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/1/2020");
    c.AddRegion(2, "R2");
    c.AddLoadArea(2, "A2", 2, 50.0, 2020);
    c.Exec("UPDATE Bus SET LoadAreaID = 2 WHERE BusID = 2");
    c.Exec("UPDATE Generator SET LoadAreaID = 2 WHERE GeneratorKey = 11");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    for (int key : {10, 11}) {
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    }
    c.SetParameter(61, "1");
    c.Exec("UPDATE IOCurve SET RampRate = 30, RampDownRate = 30");
    c.SetParameter(501, "1");
    c.Exec("INSERT INTO TransMultiControlArea (TransName, Seller, Buyer, BeginDate, BeginHour, EndDate, EndHour, "
           "AmountMin, AmountMax, ContractPrice, WheelingCharge) VALUES ('T1', 'R1', 'R2', '2020-01-01', 0, "
           "'2020-12-31', 23, 0, 50, 0, 1)");
    c.SetParameter(62, "1");
    c.Exec("UPDATE IOCurve SET QuickStart = -1 WHERE GeneratorKey = 11");
    // A DC line beside the AC branch between the two areas.
    c.AddBranch(2, 1, 2, 0.02, "2");
    c.Exec("UPDATE Branch SET DCLineNumber = 1, DCLineMWLevel = 40 WHERE BranchID = 2");
    // The AC branch as an interface of +-250 MW whose flow may move 5 MW an
    // hour before a penalised slack takes the rest, and a nomogram over it.
    c.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch) VALUES "
           "(1, 'Tie', -1, 50, -1, -1)");
    c.Exec("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) VALUES (1, 1, -1, 1)");
    std::string limits = "INSERT INTO InterfaceLimitMonthly (InterfaceID, [Year], Mode";
    std::string upper = ") VALUES (1, 0, 'MAX'", lower = "), (1, 0, 'MIN'";
    for (int m = 1; m <= 12; ++m) {
        limits += ", V" + std::to_string(m);
        upper += ", 250";
        lower += ", -250";
    }
    c.Exec(limits + upper + lower + ")");
    c.Exec("INSERT INTO InterfaceRampingRate (InterfaceID, IfUseRampingPenalty, HourReference, RampUpLimit, "
           "RampUpPenalty, RampDownLimit, RampDownPenalty) VALUES (1, -1, 1, 5, 100, 5, 100)");
    c.Exec("INSERT INTO NomogramList (ID, Name, C, C2, Active, Penalty, Penalty2) VALUES (1, 'NG', 500, 450, -1, 7, 8)");
    c.Exec("INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (1, 1, 1, 'Tie', 1)");
    // Name lines in the log show which rows the LP holds.
    c.Exec("DELETE FROM SimulationControl WHERE ParameterID = 9001");
    // From level 3 on, the LP listings of hour 5 (in the case folder) show the
    // rows themselves.
    c.Exec("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (9001, 'XA Debug Level', '3')");
    c.Exec("DELETE FROM SimulationControl WHERE ParameterID IN (9003, 9005, 9006, 9007)");
    c.Exec("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (9003, 'From', '1/1/2020'), "
           "(9005, 'From Hour', '5'), (9006, 'To', '1/1/2020'), (9007, 'To Hour', '5')");
    c.Close();
    const ProgramOutcome outcome = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    const std::string log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    const std::size_t stop = log.find(" is not available in this build.");
    if (outcome.exitCode != 0 && stop != std::string::npos) {
        const std::size_t from = log.rfind('\n', stop);
        GTEST_SKIP() << "Tarvolen stops at a subsystem not in this build: "
                     << log.substr(from == std::string::npos ? 0 : from + 1, stop - from + 31);
    }
    ASSERT_EQ(outcome.exitCode, 0) << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    int hours = 0;
    for (std::size_t at = log.find("\nHour "); at != std::string::npos; at = log.find("\nHour ", at + 1)) ++hours;
    EXPECT_EQ(hours, 24) << log;
    EXPECT_NE(log.find("XA DC B1 - B2 - 2:    0"), std::string::npos);
    EXPECT_NE(log.find("XA Interface: Tie:"), std::string::npos) << log;
    EXPECT_NE(log.find("XA Nomogram NG:"), std::string::npos) << log;
    std::string listings;
    for (const auto& entry : std::filesystem::directory_iterator(c.Folder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("xa_", 0) == 0 && entry.path().extension() != ".log") listings += c.Files().Read(name);
    }
    ASSERT_FALSE(listings.empty()) << log;
    for (const char* rowName : {" EBR0 ", " EBR1 ", " TRP0 ", " IUp0_0 ", " IDn0_0 ", " NM0 "}) {
        EXPECT_NE(listings.find(rowName), std::string::npos) << rowName;
    }
}

// Explicit terms of thermal units by pass, commitment status and reserve
// award kind; the regulation terms go on the units' offer columns.
TEST(DeviceRowsTest, NomogramThermalAndReserveTerms) {
    struct Case {
        const char* what;
        bool dispatchPass;
        int status;
        int type;             // element type
        const char* column;   // the column that carries the term
        double value;         // its coefficient (0: no term)
        bool required = true; // some zone requires a service of the term's direction
        bool offered = true;  // the unit offers regulation down
    };
    const Case cases[] = {
        {"output, dispatch pass", true, 200, kNomogramGenerator, "G1", 0.5 + 0.2},
        {"output, commitment pass", false, 200, kNomogramGenerator, "G0", 0.5 + 0.2},
        {"unit off: no term", true, 0, kNomogramGenerator, "G1", 0.0},
        {"regulation down award", true, 200, kNomogramReserveDown, "GA0_0", -0.2},
        {"regulation up and spin awards", true, 200, kNomogramReserveUp, "GA1_0", 0.2},
        {"reserve terms also in the commitment pass", false, 200, kNomogramReserveUp, "GA2_0", 0.2},
        {"no zone requires a down service: no term", true, 200, kNomogramReserveDown, "GA0_0", 0.0, false},
        {"no zone requires an up service: no term", true, 200, kNomogramReserveUp, "GA1_0", 0.0, false},
        {"regulation down not offered: no term", true, 200, kNomogramReserveDown, "GA0_0", 0.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = TwoBusCase(0.5f, 200);
        TQData& data = *d;
        data.TQControl.m_asEnabled = true;
        data.TQControl.m_asTypeCount = 3;
        data.TQControl.m_asTypes[0] = 0;  // regulation down
        data.TQControl.m_asTypes[1] = 2;  // regulation up
        data.TQControl.m_asTypes[2] = 3;  // spin
        data.m_asResources.assign(2, ASResource{std::vector<ASOffer>(3)});
        data.m_asResources[0].m_offers[0].m_available = c.offered;
        data.m_asDownRequired = c.required;
        data.m_asUpRequired = c.required;
        data.m_nomogramCount = 1;
        data.NomogramV.resize(1);
        Nomogram& n = data.NomogramV[0];
        n.m_gsfRow = 0;
        n.m_itemTypes = {c.type};
        n.m_itemUnitKinds = {c.type == kNomogramGenerator ? 1 : 11};
        n.m_itemIndices = {0};
        n.m_itemC = {0.2f};
        n.m_itemCount = 1;
        SizeDispatchRecords(data);
        data.m_dispatchRecords.m_thermal[0].m_commitStatus = c.status;
        data.m_dispatchRecords.m_thermal[0].m_firstSegmentWidth = 100;
        ASSERT_EQ(HOLAXA(data), 0);
        data.m_dispatchMode = c.dispatchPass;
        ASSERT_EQ(CallXARCCI(data), 0);
        const auto items = ItemsOf(data, AddNomogramConstraints);
        const Item* last = nullptr;
        for (const Item& i : items) {
            if (i.row == "NM0" && i.column == c.column) last = &i;
        }
        if (c.value == 0.0) {
            EXPECT_EQ(last, nullptr);
            continue;
        }
        ASSERT_TRUE(last) << items.size() << " " << (items.empty() ? std::string() : items[0].row + "/" + items[0].column);
        EXPECT_NEAR(last->value, c.value, 1e-7);
        if (c.type == kNomogramReserveUp) EXPECT_TRUE(Find(items, "NM0", "GA1_0"));
        if (c.type != kNomogramReserveDown) EXPECT_EQ(Find(items, "NM0", "GA0_0"), nullptr);
    }
}

} // namespace
