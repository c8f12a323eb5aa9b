// The look-ahead stage's daily adjustment and the look-ahead commitment by
// CLAI: adders and full-load averages from the two pairs' window sums, load
// persistence, CLAI values and order, and the commitment walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TQData.h"
#include "engine/loops/RecordingSteps.h"
#include "engine/pipeline/LookAheadAdjust.h"
#include "engine/pipeline/NewLookAhead.h"

namespace {

LookAheadUnit Unit(int loadType, double flac1, LookAheadWindowSums sums) {
    LookAheadUnit u;
    u.loadType = loadType;
    u.flac1 = flac1;
    u.sums = sums;
    return u;
}

// Second pair cost, revenue, energy (pu), hours; first pair the same.
LookAheadWindowSums Sums(double c2, double v2, double e2, int h2, double c1, double v1, double e1, int h1) {
    LookAheadWindowSums s;
    s.secondCost = c2;
    s.secondRevenue = v2;
    s.secondEnergy = e2;
    s.secondHours = h2;
    s.firstCost = c1;
    s.firstRevenue = v1;
    s.firstEnergy = e1;
    s.firstHours = h1;
    return s;
}

}  // namespace

TEST(LookAheadAdjustment, AddersAndAveragesFollowWhatBothPairsEarned) {
    struct Case {
        const char* name;
        std::vector<LookAheadUnit> units;
        std::vector<float> adders, averages;
    };
    const Case cases[] = {
        {"both pairs profitable: no adder, the second pair's average cost",
         {Unit(2, 30, Sums(4800, 6000, 2.4, 10, 3000, 3500, 1.0, 5))},
         {0.0f},
         {20.0f}},
        {"both pairs lost money: the losses per MWh, average cost plus loss",
         {Unit(2, 30, Sums(6000, 4800, 2.4, 10, 3000, 2500, 1.0, 5))},
         {10.0f},
         {30.0f}},
        {"the adder is capped by the unit's own full-load average cost",
         {Unit(1, 8, Sums(6000, 4800, 2.4, 10, 3000, 2500, 1.0, 5))},
         {8.0f},
         {30.0f}},
        {"a first-pair loss without energy is divided by the committed hours",
         {Unit(2, 30, Sums(100, 200, 1.0, 1, 500, 0, 0, 25))},
         {20.0f},
         {1.0f}},
        {"a peaker the second pair did not run takes the intermediate group's largest values",
         {Unit(2, 30, Sums(6000, 4800, 2.4, 10, 3000, 2500, 1.0, 5)), Unit(3, 25, Sums(0, 0, 0, 0, 0, 0, 0, 0))},
         {10.0f, 30.0f},
         {30.0f, 30.0f}},
        {"a full-load average of 500 or more stays out of the group maxima",
         {Unit(2, 600, Sums(6000, 4800, 2.4, 10, 0, 0, 0, 0)), Unit(3, 40, Sums(0, 0, 0, 0, 0, 0, 0, 0))},
         {5.0f, 5.0f},
         {30.0f, 40.0f}},
        {"a peaker of its own never gets an adder",
         {Unit(3, 30, Sums(6000, 4800, 2.4, 10, 3000, 2500, 1.0, 5))},
         {0.0f},
         {30.0f}},
    };
    for (const Case& c : cases) {
        std::vector<LookAheadUnit> units = c.units;
        ComputeLookAheadAdjustment(units, 100.0);
        for (std::size_t i = 0; i < units.size(); ++i) {
            EXPECT_NEAR(units[i].costAdder, c.adders[i], 1e-4) << c.name << ", unit " << i;
            EXPECT_NEAR(units[i].lookAheadFLAC, c.averages[i], 1e-4) << c.name << ", unit " << i;
        }
    }
}

// The adder is a float field that each loss is added into: the second
// pair's loss per MWh is rounded to float before the first pair's is added.
TEST(LookAheadAdjustment, TheAdderRoundsToFloatAtEachStepAndAnUnboundedLossTakesTheCap) {
    struct Case {
        const char* name;
        LookAheadUnit unit;
        float adder;
    };
    const Case cases[] = {
        {"1.1 as a float plus 0.2", Unit(2, 50, Sums(110, 0, 1.0, 3, 20, 0, 1.0, 2)), 1.30000007f},
        {"3.3333333 as a float plus 0.3333333", Unit(1, 50, Sums(1000, 0, 3.0, 3, 100, 0, 3.0, 2)), 3.66666651f},
        {"a second-pair loss, then a first-pair loss without energy or hours",
         Unit(1, 30.1, Sums(10, 0, 1.0, 1, 1, 0, 0, 0)), 30.1f},
        {"only a first-pair loss, without energy or hours", Unit(2, 30.1, Sums(0, 0, 1.0, 1, 1, 0, 0, 0)), 30.1f},
    };
    for (const Case& c : cases) {
        std::vector<LookAheadUnit> units{c.unit};
        ComputeLookAheadAdjustment(units, 100.0);
        EXPECT_EQ(units[0].costAdder, c.adder) << c.name;
    }
}

TEST(LoadPersistence, RisingLoadStopsAtFiftyOneAndTheYearsLastHourHasOne) {
    TQData data;
    data.LoadAreaV.resize(1);
    std::vector<float>& load = data.LoadAreaV[0].m_hourlyLoad;
    load.assign(8784, 100.0f);
    for (int h = 0; h <= 60; ++h) load[static_cast<std::size_t>(1000 + h)] = 100.0f + h;  // rises for 60 hours
    load[1061] = 50.0f;  // then falls
    load[2000] = 120.0f;
    load[2001] = 110.0f;  // one lower hour ends it at once
    NewLookAhead lookAhead;
    lookAhead.CalcLoadPersistence(data, 2019);
    const std::vector<float>& p = lookAhead.m_loadPersistence[0];
    ASSERT_EQ(p.size(), 8760u);
    EXPECT_EQ(p[1000], 51.0f);
    EXPECT_EQ(p[1050], 11.0f);  // 1051..1060 are higher, 1061 lower
    EXPECT_EQ(p[2000], 1.0f);
    EXPECT_EQ(p[8759], 1.0f);
    EXPECT_EQ(p[8758], 2.0f);
}

TEST(CLAI, MarginPerMWhWithTheUnitTermAndNoEnergyGivesTheSmallTerm) {
    NewLookAhead lookAhead;
    const int units = 5, hours = 2;
    lookAhead.m_revenue.assign(units, std::vector<float>(hours, 0.0f));
    lookAhead.m_cost.assign(units, std::vector<float>(hours, 0.0f));
    lookAhead.m_energy.assign(units, std::vector<float>(hours, 0.0f));
    lookAhead.m_clai.assign(units, 0.0);
    // Unit 1: 200 MWh, revenue 6000, cost 5000 -> margin 5 $/MWh.
    lookAhead.m_energy[0] = {100, 100};
    lookAhead.m_revenue[0] = {3000, 3000};
    lookAhead.m_cost[0] = {2500, 2500};
    // Units 2 and 3 the same margin 2 $/MWh.
    for (int u : {1, 2}) {
        lookAhead.m_energy[u] = {50, 50};
        lookAhead.m_revenue[u] = {1100, 1100};
        lookAhead.m_cost[u] = {1000, 1000};
    }
    // Unit 5 has costs but no output.
    lookAhead.m_cost[4] = {999, 999};
    lookAhead.CalcCLAI();
    EXPECT_NEAR(lookAhead.m_clai[0], 0.001 + 5.0, 1e-9);
    EXPECT_NEAR(lookAhead.m_clai[1], 0.002 + 2.0, 1e-9);
    EXPECT_NEAR(lookAhead.m_clai[2], 0.003 + 2.0, 1e-9);
    EXPECT_EQ(lookAhead.m_clai[4], static_cast<double>(static_cast<float>(5e-6)));
    EXPECT_NEAR(lookAhead.m_clai[4], 0.000005, 1e-12);

    // Order of an area holding units 2, 3 and 5: equal margins put the larger
    // index first, the unit without output last.
    TQData data;
    data.m_dispatchRecords.m_loadAreas.resize(1);
    ZonePlants& plants = data.m_dispatchRecords.m_loadAreas[0].m_plants;
    for (int u : {1, 2, 4}) plants.m_thermalPlants.Append(u);
    ASSERT_EQ(lookAhead.ConstructCLAIOrder(data), 0);
    EXPECT_EQ(plants.m_thermalOrder, (std::vector<std::int32_t>{1, 0, 2}));
}

TEST(CLAI, CommitmentWalksTheOrderUntilTheObligationIsCovered) {
    TQData data;
    data.RegionV.resize(1);
    data.LoadAreaV.resize(2);
    for (std::size_t a = 0; a < 2; ++a) data.LoadAreaV[a].m_regionPosition = 0;
    data.TGenV.resize(4);
    data.m_dispatchRecords.m_thermal.resize(4);
    DispatchRecords& dr = data.m_dispatchRecords;
    dr.m_loadAreas.resize(2);
    dr.m_regions.resize(1);
    const float capacity[4] = {100, 80, 60, 40};
    for (int u = 0; u < 4; ++u) {
        data.TGenV[static_cast<std::size_t>(u)].LoadAreaIndex = u < 3 ? 0 : 1;
        data.TGenV[static_cast<std::size_t>(u)].RegionIndex = 0;
        dr.m_thermal[static_cast<std::size_t>(u)].m_commitStatus = 100;
        dr.m_thermal[static_cast<std::size_t>(u)].m_availableCapacity = capacity[u];
        dr.m_thermal[static_cast<std::size_t>(u)].m_minCapacity = capacity[u] / 4;
    }
    // Area 0 enforces 150 MW: its order 2, 0, 1 commits units 2 and 0.
    LoadArea& area = data.LoadAreaV[0];
    area.m_enforceReserve = true;
    area.m_capObligationAdj = 150;
    for (int u : {0, 1, 2}) dr.m_loadAreas[0].m_plants.m_thermalPlants.Append(u);
    dr.m_loadAreas[0].m_plants.m_thermalOrder = {2, 0, 1};
    // Area 1 already covered; the region's 200 MW needs one more of its own
    // order 3, 1: unit 3 (the region has 160 committed after area 0).
    data.LoadAreaV[1].m_enforceReserve = true;
    data.LoadAreaV[1].m_capCommitted = 50;
    data.LoadAreaV[1].m_capObligationAdj = 50;
    Region& region = data.RegionV[0];
    region.m_capObligationAdj = 200;
    for (int u : {1, 3}) dr.m_regions[0].m_plants.m_thermalPlants.Append(u);
    dr.m_regions[0].m_plants.m_thermalOrder = {1, 0};

    NewLookAhead lookAhead;
    lookAhead.CommitByCLAI(data);
    EXPECT_EQ(dr.m_thermal[0].m_commitStatus, 200);
    EXPECT_EQ(dr.m_thermal[1].m_commitStatus, 0);
    EXPECT_EQ(dr.m_thermal[2].m_commitStatus, 200);
    EXPECT_EQ(dr.m_thermal[3].m_commitStatus, 200);
    EXPECT_FLOAT_EQ(area.m_capCommitted, 160.0f);
    EXPECT_FLOAT_EQ(area.m_capMinCommitted, 40.0f);
    EXPECT_FLOAT_EQ(region.m_capCommitted, 200.0f);
    EXPECT_FLOAT_EQ(data.LoadAreaV[1].m_capCommitted, 90.0f);
}

// The look-ahead runs its own daily updates untraced and leaves the trace on:
// the daily updates of the days after it write their "Working on" line.
TEST(CLAI, LookAheadDailyUpdatesRunUntracedAndLeaveTheTraceOn) {
    struct Steps : RecordingSteps {
        std::vector<bool> traced;
        int UpdateDailyData(TQData& data) override {
            traced.push_back(data.m_dailyUpdate.m_traceDailyUpdate);
            return RecordingSteps::UpdateDailyData(data);
        }
    } steps;
    TQData data;
    data.TQControl.m_lookAheadHours = 2;
    data.m_year = 2020;
    data.m_month = 3;
    data.m_day = 15;
    data.m_hour = 24;
    NewLookAhead lookAhead;
    ASSERT_FALSE(data.m_dailyUpdate.m_traceDailyUpdate);
    ASSERT_EQ(lookAhead.Run(data, steps, true), 0);
    // The window's second hour is on the next day; then the current day again.
    EXPECT_EQ(steps.traced, (std::vector<bool>{false, false}));
    EXPECT_TRUE(data.m_dailyUpdate.m_traceDailyUpdate);
    EXPECT_EQ(data.m_day, 15);
    EXPECT_EQ(data.m_hour, 24);
}

// A window hour in the next month whose monthly or daily update fails still
// has the commitment put the current month's and day's data back before the
// current hour is committed.
TEST(CLAI, AFailedUpdateOfAWindowHourStillHasTheCurrentMonthAndDayPutBack) {
    struct Steps : RecordingSteps {
        bool failMonth = false, failDay = false;
        std::vector<std::string> updates;  // "M4", "D3-31", ...
        int UpdateMonthlyData(TQData& data) override {
            updates.push_back("M" + std::to_string(data.m_month));
            RecordingSteps::UpdateMonthlyData(data);
            return failMonth && data.m_month == 4 ? 1 : 0;
        }
        int UpdateDailyData(TQData& data) override {
            updates.push_back("D" + std::to_string(data.m_month) + "-" + std::to_string(data.m_day));
            RecordingSteps::UpdateDailyData(data);
            return failDay && data.m_day == 1 ? 1 : 0;
        }
    };
    struct Case {
        const char* name;
        bool failMonth, failDay;
        std::vector<std::string> updates;
    };
    const Case cases[] = {
        {"no failure", false, false, {"M4", "D4-1", "M3", "D3-31"}},
        {"the window's monthly update fails", true, false, {"M4", "M3"}},
        {"the window's daily update fails", false, true, {"M4", "D4-1", "M3", "D3-31"}},
    };
    for (const Case& c : cases) {
        Steps steps;
        steps.failMonth = c.failMonth;
        steps.failDay = c.failDay;
        TQData data;
        data.TQControl.m_lookAheadHours = 2;
        data.m_year = 2020;
        data.m_month = 3;
        data.m_day = 31;
        data.m_hour = 24;
        NewLookAhead lookAhead;
        EXPECT_EQ(lookAhead.Run(data, steps, true), 0) << c.name;
        EXPECT_EQ(steps.updates, c.updates) << c.name;
        EXPECT_EQ(data.m_month, 3) << c.name;
        EXPECT_EQ(data.m_day, 31) << c.name;
        EXPECT_EQ(data.m_hour, 24) << c.name;
    }
}
