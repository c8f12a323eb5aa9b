#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "engine/core/TQData.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

struct GenCase {
    std::unique_ptr<TQData> owner = std::make_unique<TQData>();
    TQData& d = *owner;
    std::unique_ptr<TQOutputAccumulator> acc;

    GenCase() {
        d.TQControl.m_baseMVA = 100.0f;
        d.m_year = 2012;
        d.m_month = 7;
        d.m_day = 15;
        d.m_hour = 14;
        d.TQControl.m_startDate = CalendarDate(2012, 1, 1);
        Bus bus;
        bus.BusID = 1;
        bus.m_lmp = 30.0f;
        d.BusV.push_back(bus);
        BuildKeyIndex({1}, d.m_minBusID, d.m_maxBusID, d.m_busIndex);
    }
    void Ready() { acc = std::make_unique<TQOutputAccumulator>(d); }
};

ThermalUnit OneBlockUnit(float output) {
    ThermalUnit u;
    u.BusID = 1;
    u.NumBlock = 2;
    u.IOCurveCap = {100.0f, 50.0f};
    u.IOCurveInput = {500.0f, 9.0f};
    u.SwitchBlock = {true, true};
    u.FuelPrice = {2.0f, 3.0f};
    u.m_output = output;
    return u;
}

}  // namespace

TEST(GeneratorAccumulation, ThermalFuelByBlock) {
    struct {
        float output;
        float fuelUse, fuelCost;
    } cases[] = {
        {1.0f, 500.0f, 1000.0f},                  // exactly the first block: its heat rate is the fuel
        {0.0f, 0.0f, 0.0f},                       // nothing dispatched, nothing burnt
        {1.2f, 500.0f + 9.0f * 20.0f, 1360.0f},   // 20 MW on the second block
    };
    for (const auto& c : cases) {
        GenCase g;
        g.d.TGenV.push_back(OneBlockUnit(c.output));
        g.Ready();
        ASSERT_EQ(g.acc->calcGen(true), 0);
        const UnitHour& h = g.acc->m_units[kUnitThermal][0];
        EXPECT_NEAR(h.m_primaryFuelUse, c.fuelUse, 1e-3) << c.output;
        EXPECT_NEAR(h.m_fuelCost, c.fuelCost, 1e-2) << c.output;
        EXPECT_NEAR(h.m_revenue, 100.0f * c.output * 30.0f, 1e-2) << c.output;
        EXPECT_NEAR(h.m_netRevenue, h.m_revenue - h.m_totalCost, 1e-2);
    }
}

TEST(GeneratorAccumulation, DemandBidsAndCAESStarts) {
    GenCase g;
    VirtualBidUnit bid;
    bid.BusID = 1;
    bid.m_vbType = 2;
    bid.m_output = 0.1f;
    g.d.VirtualBidV.push_back(bid);
    CAESUnit caes;
    caes.BusID = 1;
    caes.m_output = 0.2f;
    caes.m_prevOutput = 0.0f;  // idle in the hour before
    caes.StartupCost = 75.0f;
    g.d.CAESV.push_back(caes);
    g.Ready();
    g.acc->m_units[kUnitVirtualBid][0].m_bidPrice = 20.0f;
    ASSERT_EQ(g.acc->calcGen(true), 0);
    EXPECT_FLOAT_EQ(g.acc->m_units[kUnitVirtualBid][0].m_energyCost, -200.0f);
    EXPECT_FLOAT_EQ(g.acc->m_units[kUnitVirtualBid][0].m_revenue, -300.0f);
    EXPECT_FLOAT_EQ(g.acc->m_units[kUnitCAES][0].m_totalCost, 75.0f);
    // Not in the first hour of the study.
    g.d.m_month = 1;
    g.d.m_day = 1;
    g.d.m_hour = 1;
    ASSERT_EQ(g.acc->calcGen(true), 0);
    EXPECT_FLOAT_EQ(g.acc->m_units[kUnitCAES][0].m_totalCost, 0.0f);
}

TEST(GeneratorAccumulation, OnlyWrittenHoursReachTheYearlySums) {
    GenCase g;
    g.d.TGenV.push_back(OneBlockUnit(1.0f));
    g.Ready();
    g.acc->ResetYearlySums();
    ASSERT_EQ(g.acc->run(false), 0);
    EXPECT_EQ(g.acc->m_summaryHours, 0);
    EXPECT_EQ(g.acc->m_unitSums[kUnitThermal][0].m_energySum, 0.0f);
    ASSERT_EQ(g.acc->run(true), 0);
    EXPECT_EQ(g.acc->m_summaryHours, 1);
    EXPECT_FLOAT_EQ(g.acc->m_unitSums[kUnitThermal][0].m_energySum, 100.0f);
    // Monitored types without an emission model: zero amounts of each type.
    g.d.TQControl.m_numEmissionType = 1;
    ASSERT_EQ(g.acc->run(true), 0);
    EXPECT_EQ(g.acc->m_units[kUnitThermal][0].m_emissionAmount, std::vector<float>{0.0f});
}

namespace {

int g_storageHourCalls = 0;
int g_storageHourIndex = -1;
float RecordStorageHour(TQData&, int, const float*, float*, int hourIndex) {
    ++g_storageHourCalls;
    g_storageHourIndex = hourIndex;
    return 0.0f;
}

}  // namespace

TEST(GeneratorAccumulation, EnergyStorageShortfallMovesToLaterHours) {
    struct Case {
        float dispatched;         // MW of the 10 MW scheduled in hour 22
        float hour22, hour23, hour24;
        float scheduled = 10.0f;  // MW scheduled in hour 22
        float output = -1.0f;     // pu, when not dispatched / 100
    };
    // Room 3 MW in hour 23 and 4 MW in hour 24 (Gen_Max 20).
    const Case cases[] = {
        {5.0f, 5.0f, 20.0f, 18.0f},   // 5 short: +3, then +2
        {10.0f, 10.0f, 17.0f, 16.0f}, // on schedule: nothing moves
        {0.0f, 0.0f, 20.0f, 20.0f},   // 10 short: 3 + 4 taken, the rest dropped
        // The shortfall is (scheduled pu - output) x MVA base: 0.0999987 MW
        // here, not above 0.1, so nothing moves (26.27 - 100 x output would
        // be 0.1000004).
        {26.17f, 26.27f, 17.0f, 16.0f, 26.27f, 0.261700004f},
    };
    for (const Case& c : cases) {
        GenCase g;
        g.d.m_hour = 22;
        EnergyStorageUnit u;
        u.BusID = 1;
        u.InService = true;
        u.Gen_Max = 20.0f;
        u.m_daySchedule[21] = c.scheduled;
        u.m_daySchedule[22] = 17.0f;
        u.m_daySchedule[23] = 16.0f;
        u.m_output = c.output >= 0.0f ? c.output : c.dispatched / 100.0f;
        g.d.EnergyStorageV.push_back(u);
        // The hour's scheduled output as the hourly update sets it.
        g.d.m_dispatchRecords.m_energyStorage.resize(1);
        g.d.m_dispatchRecords.m_energyStorage[0].m_scheduledOutput = static_cast<float>(double(c.scheduled) / 100.0);
        g.d.m_loopState.m_storage.resize(1);
        g.Ready();
        TQOutputAccumulator::SetEnergyStorageHourStep(nullptr);
        EXPECT_EQ(g.acc->calcGen(true), 1);  // no hour accounting: the hour fails
        TQOutputAccumulator::SetEnergyStorageHourStep(&RecordStorageHour);
        g_storageHourCalls = 0;
        ASSERT_EQ(g.acc->calcGen(true), 0);
        TQOutputAccumulator::SetEnergyStorageHourStep(nullptr);
        const std::array<float, 24>& s = g.d.EnergyStorageV[0].m_daySchedule;
        EXPECT_NEAR(s[21], c.hour22, 1e-4) << c.dispatched;
        EXPECT_NEAR(s[22], c.hour23, 1e-4) << c.dispatched;
        EXPECT_NEAR(s[23], c.hour24, 1e-4) << c.dispatched;
        EXPECT_EQ(g_storageHourCalls, 1);
        EXPECT_EQ(g_storageHourIndex, 21);
        EXPECT_NEAR(g.acc->m_units[kUnitEnergyStorage][0].m_revenue, c.dispatched * 30.0f, 1e-3);
    }
}

// The hour's share of the fixed O&M follows the schedule's month and row:
// a new month, a new year's row, a new trial and a unit added all show at
// once in the unit's total cost.
TEST(GeneratorAccumulation, FixedCostShareFollowsMonthYearAndUnits) {
    const auto schedule = [] {
        MonthlyVariable y2012, y2013;
        y2012.Year = 2012;
        y2013.Year = 2013;
        for (int m = 1; m <= 12; ++m) {
            y2012.MonthValue[std::size_t(m)] = 1000.0f * float(m);
            y2013.MonthValue[std::size_t(m)] = 5000.0f + 10.0f * float(m);
        }
        return std::vector<MonthlyVariable>{y2012, y2013};
    };
    GenCase g;
    ThermalUnit t = OneBlockUnit(0.0f);
    t.m_monthlyFOM = schedule();
    t.UpdateFOMRow(2012);
    g.d.TGenV.push_back(t);
    HydroUnit h;
    h.BusID = 1;
    h.m_monthlyFOM = schedule();
    h.UpdateFOMRow(2012);
    g.d.HydroGenV.push_back(h);
    g.Ready();
    const auto fixedShare = [&](int kind, std::size_t i) {
        const UnitHour& u = g.acc->m_units[std::size_t(kind)][i];
        return u.m_totalCost - u.m_productionCost;
    };
    struct Step {
        int trial, year, month;
        bool addHydro;
        float expected;  // the month's FOM over its hours
    } steps[] = {
        {1, 2012, 7, false, 7000.0f / (31 * 24)},
        {1, 2012, 7, false, 7000.0f / (31 * 24)},
        {1, 2012, 2, false, 2000.0f / (29 * 24)},          // leap February
        {1, 2013, 2, false, 5020.0f / (28 * 24)},          // the annual update moved to 2013's row
        {2, 2013, 2, true, 5020.0f / (28 * 24)},           // a new trial, one unit more
    };
    for (const Step& s : steps) {
        g.d.m_trial = s.trial;
        g.d.m_year = s.year;
        g.d.m_month = s.month;
        if (s.year == 2013) {
            for (ThermalUnit& u : g.d.TGenV) u.UpdateFOMRow(2013);
            for (HydroUnit& u : g.d.HydroGenV) u.UpdateFOMRow(2013);
        }
        if (s.addHydro) g.d.HydroGenV.push_back(g.d.HydroGenV.front());
        ASSERT_EQ(g.acc->calcGen(true), 0);
        EXPECT_FLOAT_EQ(fixedShare(kUnitThermal, 0), s.expected) << s.year << "-" << s.month;
        for (std::size_t i = 0; i < g.d.HydroGenV.size(); ++i) {
            EXPECT_FLOAT_EQ(fixedShare(kUnitHydro, i), s.expected) << s.year << "-" << s.month << " hydro " << i;
        }
    }
}

// A large set of thermal units goes to the team in parts: every unit's hour
// (fuel by block, start-up, fixed cost, prices) is what the owner alone gives
// it, whatever the workers, and no unit is skipped or done twice.
TEST(GeneratorAccumulation, ThermalHoursAreTheSameWhateverTheWorkers) {
    const int units = 1100;  // more than four parts' worth
    const auto run = [&](int workers) {
        GenCase g;
        EXPECT_EQ(g.d.SetPoolWorkerCount(workers), 0);
        for (int i = 0; i < units; ++i) {
            ThermalUnit u = OneBlockUnit(0.013f * float(i % 117));
            u.FuelPrice = {2.0f + 0.01f * float(i % 31), 3.0f, 0.0f};
            u.MonthlyVOM = 0.5f * float(i % 3);
            u.StartupCost = 100.0f + float(i);
            g.d.TGenV.push_back(u);
        }
        g.Ready();
        std::vector<UnitHour>& hours = g.acc->m_units[kUnitThermal];
        for (int i = 0; i < units; ++i) {
            hours[std::size_t(i)].m_status = i % 4 == 0 ? 0 : 200;
            hours[std::size_t(i)].m_previousStatus = i % 5 == 0 ? 0 : 200;  // some start this hour
            hours[std::size_t(i)].m_totalCost = -1.0f;
        }
        EXPECT_EQ(g.acc->calcGen(true), 0);
        std::vector<std::array<float, 6>> out;
        for (const UnitHour& h : hours)
            out.push_back({h.m_fuelCost, h.m_primaryFuelUse, h.m_totalCost, h.m_hourStartupCost, h.m_revenue, h.m_lmp});
        return out;
    };
    const auto alone = run(0);
    ASSERT_EQ(alone.size(), std::size_t(units));
    for (const auto& h : alone) EXPECT_EQ(h[5], 30.0f);  // every unit took its bus price
    EXPECT_EQ(run(1), alone);
    EXPECT_EQ(run(4), alone);
    EXPECT_EQ(run(10), alone);
}

// A unit moved to another bus, or buses put in another order under the same
// IDs, give the new bus's prices in the very next hour, for thermal and other
// units alike.
TEST(GeneratorAccumulation, UnitsFollowTheirBusFromHourToHour) {
    GenCase g;
    Bus second;
    second.BusID = 7;
    second.m_lmp = 45.0f;
    g.d.BusV.push_back(second);
    BuildKeyIndex({1, 7}, g.d.m_minBusID, g.d.m_maxBusID, g.d.m_busIndex);
    g.d.TGenV.push_back(OneBlockUnit(0.5f));
    HydroUnit hydro;
    hydro.BusID = 1;
    hydro.m_output = 0.5f;
    g.d.HydroGenV.push_back(hydro);
    g.Ready();
    const auto prices = [&] {
        EXPECT_EQ(g.acc->calcGen(true), 0);
        return std::array<float, 2>{g.acc->m_units[kUnitThermal][0].m_lmp, g.acc->m_units[kUnitHydro][0].m_lmp};
    };
    EXPECT_EQ(prices(), (std::array<float, 2>{30.0f, 30.0f}));
    EXPECT_EQ(prices(), (std::array<float, 2>{30.0f, 30.0f}));
    g.d.TGenV[0].BusID = 7;
    EXPECT_EQ(prices(), (std::array<float, 2>{45.0f, 30.0f}));
    g.d.HydroGenV[0].BusID = 7;
    EXPECT_EQ(prices(), (std::array<float, 2>{45.0f, 45.0f}));
    // The same two buses the other way round, the table rebuilt in place.
    std::swap(g.d.BusV[0], g.d.BusV[1]);
    BuildKeyIndex({7, 1}, g.d.m_minBusID, g.d.m_maxBusID, g.d.m_busIndex);
    g.d.BusV[0].m_lmp = 50.0f;  // bus 7, now first
    EXPECT_EQ(prices(), (std::array<float, 2>{50.0f, 50.0f}));
    g.d.TGenV[0].BusID = 1;
    EXPECT_EQ(prices(), (std::array<float, 2>{30.0f, 50.0f}));
    // An ID no bus has leaves the unit's prices as they were.
    g.d.HydroGenV[0].BusID = 99;
    g.acc->m_units[kUnitHydro][0].m_lmp = -1.0f;
    EXPECT_EQ(prices(), (std::array<float, 2>{30.0f, -1.0f}));
}

// With pumped-storage option 4 and the bid mark-up model, the hour counts
// once, in the model's first, unmarked dispatch (which writes nothing); the
// marked-up second dispatch and its written accumulation do not count it.
TEST(GeneratorAccumulation, MarkupOptionFourCountsTheHourInTheUnmarkedDispatch) {
    GenCase g;
    g.d.TGenV.push_back(OneBlockUnit(1.0f));
    g.d.m_psOption = 4;
    g.d.TQControl.m_bidMarkupModel = true;
    g.Ready();
    g.acc->ResetYearlySums();
    g.d.m_markupPass = false;
    ASSERT_EQ(g.acc->run(false), 0);
    EXPECT_EQ(g.acc->m_summaryHours, 1);
    g.d.m_markupPass = true;
    ASSERT_EQ(g.acc->run(true), 0);
    EXPECT_EQ(g.acc->m_summaryHours, 1);
    // Without the mark-up model the written hour counts in the yearly sums.
    g.d.TQControl.m_bidMarkupModel = false;
    ASSERT_EQ(g.acc->run(false), 0);
    ASSERT_EQ(g.acc->run(true), 0);
    EXPECT_EQ(g.acc->m_summaryHours, 2);
}
