/*
 * Runs the monthly scheduling of hydro units, pumped storage and chargeable loads on small
 * hand-built cases, and then the daily adjustment of the pumped-storage price lines. Helpers fill
 * a TQData with one region, its load area and the units; a test calls the scheduler and reads the
 * results back from the same object. In the monthly tests a schedule shows up twice, in the unit's
 * own hourly values and in the region or area loads it was taken from or added to. Expected
 * figures are worked out by hand from flat or two-level loads, and refusals are checked through
 * the return code together with the captured log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "engine/core/TQData.h"
#include "engine/elements/updaters/LookAheadYear.h"
#include "engine/hydro/EnergySchedules.h"
#include "engine/hydro/HydroServices.h"

namespace {

// One region of one load area, April 2026 (720 hours) at a flat load.
void OneRegion(TQData& data, float load) {
    data.RegionV.resize(1);
    data.LoadAreaV.resize(1);
    data.LoadAreaV[0].m_regionPosition = 0;
    data.RegionV[0].m_regionName = "R";
    // Hours run to 744, the longest month, although April uses 720. Region and area start from the
    // same load, so a difference between them afterwards comes from the scheduling.
    for (int h = 0; h < 744; ++h) {
        data.RegionV[0].m_monthLoad[std::size_t(h)] = load;
        data.LoadAreaV[0].m_monthLoad[std::size_t(h)] = load;
    }
    data.m_year = 2026;
    data.m_month = 4;
}

// Adds a unit whose monthly tables each hold one 2026 row with the same value in all twelve
// months, and points the row indexes at that row. Energy is for the whole month in MWh, so 720 x
// 50 means 50 MW on average in April. The returned reference points into HydroGenV and is lost
// when another unit is added.
HydroUnit& AddHydro(TQData& data, int mode, float gmin, float gmax, float energy, float k = 0.0f) {
    HydroUnit u;
    u.GeneratorName = "H" + std::to_string(data.HydroGenV.size());
    u.ScheduleMode = mode;
    u.RegionIndex = 0;
    u.LoadAreaIndex = 0;
    u.MonthServiceStartHour = 0;
    u.MonthServiceEndHour = 720;
    auto row = [](float v) {
        MonthlyVariable m;
        m.Year = 2026;
        m.MonthValue.fill(v);
        return std::vector<MonthlyVariable>{m};
    };
    u.m_monthlyMinCap = row(gmin);
    u.m_monthlyMaxCap = row(gmax);
    u.m_monthlyEnergy = row(energy);
    u.m_monthlyKLoadFollowing = row(k);
    u.m_monthlyRow = {0, 0, 0, 0, 0, 0, 0, 0};
    data.HydroGenV.push_back(u);
    return data.HydroGenV.back();
}

}  // namespace

// The 250 MWh go to the highest hours down to a common level. Above 100225 lie 75 in the third
// hour and 175 in the fourth, which adds up to 250 and leaves the first two hours at zero. The
// check on the sum allows 10 MWh, while the step between the two running hours must match closely.
TEST(MonthlyHydro, DispatchOneShavesTheTopOfTheShape) {
    TQData data;
    const float shape[4] = {100100, 100200, 100300, 100400};
    float out[4];
    ASSERT_EQ(AllocateDispatchOne(data, -1, 250.0f, 1000.0f, shape, 4, out), 0);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_GT(out[2], 0.0f);
    EXPECT_NEAR(out[3], out[2] + 100.0f, 0.05);
    EXPECT_NEAR(out[0] + out[1] + out[2] + out[3], 250.0, 10.0);
}

TEST(MonthlyHydro, RegionsWithoutUnitsKeepTheirNetLoad) {
    TQData data;
    OneRegion(data, 500.0f);
    data.RegionV.resize(2);
    // The second region has no unit, and 42 is a marker that matches no load in the case: a net
    // load recomputed for every region would overwrite it.
    data.RegionV[1].m_monthNetLoad.assign(744, 42.0);
    AddHydro(data, 2, 0.0f, 100.0f, 720.0f * 50);
    ASSERT_EQ(AllocateHydroPSMonth(4, 2026, data), 0);
    EXPECT_DOUBLE_EQ(data.RegionV[1].m_monthNetLoad[0], 42.0);
    EXPECT_NEAR(data.RegionV[0].m_monthNetLoad[0], 450.0, 1e-3);
}

// The minimum outranks the energy. With 7200 MWh against the 14400 MWh that 20 MW needs over 720
// hours, the unit still runs at 20 and the log warns. Half a MWh above the minimum is too little
// to spread, so the schedule stays at 20 without a warning. With flag 1 the unit's schedule and
// the area load carry the full 50 MW, but the region's net load drops by the minimum of 20 alone.
TEST(MonthlyHydro, MinimumsEnergyLimitsAndTheFlag) {
    struct Case {
        const char* what;
        int flag;
        float gmin, gmax, energy;
        float expectEach;       // schedule of every hour
        float expectNet;        // net load of every hour
        bool warnsLess;
    } cases[] = {
        {"energy below the minimum", 0, 20.0f, 100.0f, 720.0f * 10, 20.0f, 480.0f, true},
        {"under 1 MWh above the minimum", 0, 20.0f, 100.0f, 720.0f * 20 + 0.5f, 20.0f, 480.0f, false},
        {"flag 1: the minimum part only", 1, 20.0f, 100.0f, 720.0f * 50, 50.0f, 480.0f, false},
    };
    for (const Case& c : cases) {
        TQData data;
        OneRegion(data, 500.0f);
        data.TQControl.m_hydroDispatchFlag = c.flag;
        AddHydro(data, 2, c.gmin, c.gmax, c.energy);
        LogCapture log;
        ASSERT_EQ(AllocateHydroPSMonth(4, 2026, data), 0) << c.what;
        // First, middle and last hour of the month; hour 719 catches a loop that stops short.
        for (int h : {0, 300, 719}) {
            EXPECT_NEAR(data.HydroGenV[0].m_monthHourly[std::size_t(h)], c.expectEach, 0.05) << c.what;
            EXPECT_NEAR(data.RegionV[0].m_monthNetLoad[std::size_t(h)], c.expectNet, 0.05) << c.what;
            EXPECT_NEAR(data.LoadAreaV[0].m_monthLoad[std::size_t(h)], 500.0f - c.expectEach, 0.05) << c.what;
        }
        const bool warned =
            log.Text().find(" Warning:  H0 Monthly energy is less than Gmin * NumberOfHoursInMonth!") != std::string::npos;
        EXPECT_EQ(warned, c.warnsLess) << c.what;
    }
}

// With k at zero the 28800 MWh spread evenly, 40 MW in each hour, even though the load swings
// between 300 and 700. The second pass has no load at all, where a division by the load would give
// NaN; EXPECT_NEAR fails on NaN, so the same check covers it.
TEST(MonthlyHydro, LoadFollowingWithoutKIsFlatAndAZeroLoadIsNotNaN) {
    for (float load : {500.0f, 0.0f}) {
        TQData data;
        OneRegion(data, load);
        if (load > 0) {
            for (int h = 0; h < 720; ++h) data.RegionV[0].m_monthLoad[std::size_t(h)] = h % 24 < 12 ? 300.0 : 700.0;
        }
        AddHydro(data, 3, 0.0f, 100.0f, 720.0f * 40, 0.0f);
        ASSERT_EQ(AllocateHydroPSMonth(4, 2026, data), 0);
        for (int h : {0, 13, 719}) EXPECT_NEAR(data.HydroGenV[0].m_monthHourly[std::size_t(h)], 40.0f, 1e-3) << load;
    }
}

// Loads carry an offset of 100000, and the efficiency applies only to the part above it: 4000 x
// 0.75 gives 3000, not 75 % of the whole number. On a flat load, pumping would have to happen at
// the level being generated against, so nothing is scheduled. With 2000 and 5000 the gap is wide
// enough, since 5000 x 0.75 = 3750 still lies above 2000.
TEST(PumpedStorage, PerUnitBalancesOnTheLoadAndPumpsBelowTheScaledLevel) {
    std::vector<float> flat(48, 100000.0f + 500.0f), out(48);
    ASSERT_EQ(AllocatePSHydro(100, 0, 100, 0, 0.75f, flat.data(), 48, out.data()), 0);
    for (float v : out) EXPECT_FLOAT_EQ(v, 0.0f);
    EXPECT_FLOAT_EQ(PumpingLevel(100000.0f + 4000.0f, 0.75f), 100000.0f + 3000.0f);

    std::vector<float> shape(48);
    for (int h = 0; h < 48; ++h) shape[std::size_t(h)] = 100000.0f + (h % 24 < 12 ? 2000.0f : 5000.0f);
    ASSERT_EQ(AllocatePSHydro(500, 0, 500, 0, 0.75f, shape.data(), 48, out.data()), 0);
    double gen = 0, pump = 0;
    // Pumping is negative, so the two sums have opposite signs, and generation must equal 0.75 of
    // the pumped energy.
    for (float v : out) (v > 0 ? gen : pump) += v;
    EXPECT_GT(gen, 0.0);
    EXPECT_NEAR(gen, -pump * 0.75, 10.0);
}

namespace {

// A unit with a fixed daily pattern: -1 marks the pumping hours 0 to 5, +1 the generating hours 12
// to 17. Month mode 1 goes with the pattern stored at index 0.
TQData& PatternCase(TQData& data, float weekly) {
    OneRegion(data, 500.0f);
    data.m_psOption = 2;
    PumpedStorageUnit u;
    u.GeneratorName = "PS1";
    u.RegionIndex = 0;
    u.LoadAreaIndex = 0;
    u.MonthServiceEndHour = 720;
    u.PCap = u.GCap = 100;
    u.PCapMin = u.GCapMin = 10;
    u.CycleEfficiency = 0.75f;
    u.WeeklyEnergy = weekly;
    u.MonthlyMode.fill(1);
    for (int h = 0; h < 24; ++h) u.HourlyCap[0][std::size_t(h)] = h < 6 ? -1.0f : (h >= 12 && h < 18 ? 1.0f : 0.0f);
    data.PSGenV.push_back(u);
    return data;
}

}  // namespace

TEST(PumpedStorage, WeeklyPatternRepeatsEveryDayOrNamesTheBound) {
    TQData data;
    // The weekly energy is what is pumped: 2520 / 7 = 360 MWh a day, over six hours 60 MW.
    // Generation returns 360 x 0.75 = 270 MWh, or 45 MW over its six hours.
    PatternCase(data, 2520.0f);
    ASSERT_EQ(AllocateHydroPSMonth(4, 2026, data), 0);
    const std::vector<float>& s = data.PSGenV[0].m_monthHourly;
    // 1, 18 and 30 April 2026; the 18th is a Saturday, so the pattern must hold on weekends too.
    for (int d : {0, 17, 29}) {
        for (int h = 0; h < 24; ++h) {
            const float expect = h < 6 ? -60.0f : (h >= 12 && h < 18 ? 45.0f : 0.0f);
            EXPECT_NEAR(s[std::size_t(24 * d + h)], expect, 1e-3) << d << " " << h;
        }
    }
    EXPECT_NEAR(data.RegionV[0].m_monthNetLoad[0], 560.0, 1e-3);
    EXPECT_NEAR(data.LoadAreaV[0].m_monthLoad[12], 455.0f, 1e-3);

    // The upper bound is pumping at full capacity, 7 x 6 x 100 = 4200. The lower one comes from
    // generating at the 10 MW minimum: 7 x 6 x 10 / 0.75 = 560, which is more than the 420 that
    // minimum pumping alone would need.
    const std::pair<float, const char*> bad[] = {
        {400.0f, "Error: Weekly Energy too small for PS Unit PS1: minimum required = 560"},
        {5000.0f, "Error: Weekly Energy too large for PS Unit PS1: maximum possible = 4200"},
    };
    for (const auto& [weekly, line] : bad) {
        TQData d2;
        PatternCase(d2, weekly);
        LogCapture log;
        EXPECT_EQ(AllocateHydroPSMonth(4, 2026, d2), 1);
        EXPECT_NE(log.Text().find(line), std::string::npos) << line;
    }
    // A month mode outside 1-3, or a pattern that never generates, names the unit.
    for (int broken = 0; broken < 2; ++broken) {
        TQData d3;
        PatternCase(d3, 2520.0f);
        if (broken == 0) d3.PSGenV[0].MonthlyMode.fill(5);
        else for (int h = 12; h < 18; ++h) d3.PSGenV[0].HourlyCap[0][std::size_t(h)] = 0.0f;
        LogCapture log;
        EXPECT_EQ(AllocateHydroPSMonth(4, 2026, d3), 1);
        EXPECT_NE(log.Text().find("PS Unit PS1"), std::string::npos) << broken;
    }
}

TEST(PumpedStorage, PlantDaysPumpWholeUnitsAndAnEmptyPondPumpsEarly) {
    TQData data;
    OneRegion(data, 500.0f);
    for (int h = 0; h < 720; ++h) {
        // The load is lowest at midnight and peaks at 700 in hour 12, so pumping before noon is
        // not simply a matter of the cheapest hours lying there.
        data.RegionV[0].m_monthLoad[std::size_t(h)] = 300.0 + 400.0 * std::sin(3.14159 * (h % 24) / 24.0);
    }
    data.m_psOption = 3;
    PSPlant plant;
    plant.PlantName = "P";
    plant.MaxPondSize = 2000;
    plant.MinPondSize = 0;
    plant.StartVolume = 5;  // less than a tenth of a unit's GCap above the minimum
    plant.PlantEfficiency = 0.75f;
    plant.FixedPumping = true;
    plant.m_capacityFactorByMonth.fill(0.1f);
    for (int j = 0; j < 2; ++j) {
        PumpedStorageUnit u;
        u.RegionIndex = 0;
        u.LoadAreaIndex = 0;
        u.MonthServiceEndHour = 720;
        u.GCap = u.PCap = 100;
        u.CycleEfficiency = 0.75f;
        data.PSGenV.push_back(u);
        // Holds positions in PSGenV, which works because the units are added to an empty list in
        // the same order.
        plant.m_unitIndex.push_back(j);
    }
    // The plant totals must agree with the units, here two of 100 MW each.
    plant.m_totalGCap = plant.m_totalPCap = 200;
    data.PSPlantV.push_back(plant);
    ASSERT_EQ(AllocateHydroPSMonth(4, 2026, data), 0);
    bool pumped = false;
    for (const PumpedStorageUnit& u : data.PSGenV) {
        for (int h = 0; h < 720; ++h) {
            const float v = u.m_monthHourly[std::size_t(h)];
            if (v >= 0.0f) continue;
            pumped = true;
            // With fixed pumping a unit runs at its full 100 MW or not at all; a partly loaded
            // pump fails here.
            EXPECT_FLOAT_EQ(v, -100.0f) << h;
            EXPECT_LE(h % 24, 12) << h;
        }
    }
    // Without this the test would pass on a month in which nothing is pumped, as the loop skips
    // hours at or above zero.
    EXPECT_TRUE(pumped);
}

TEST(PumpedStorage, MoreThanSixteenUnitsInAPlantAreRefused) {
    TQData data;
    PSPlant plant;
    plant.PlantName = "BIG";
    // The list is one entry longer than the limit. PSGenV stays empty, so the check has to go by
    // the length of the list.
    plant.m_unitIndex.assign(17, 0);
    data.PSPlantV.push_back(plant);
    LogCapture log;
    EXPECT_EQ(CheckPSPlantSizes(data), 1);
    EXPECT_NE(log.Text().find("BIG"), std::string::npos);
}

namespace {

// Start and end are clock hours, daily energy is in MWh and the capacity in MW. The reference
// points into PHEVLoadV and holds only until the next load is added.
DispatchLoadPHEVUnit& AddLoad(TQData& data, float start, float end, float daily, float cap, int mode = 1) {
    DispatchLoadPHEVUnit u;
    u.LoadAreaIndex = 0;
    u.ChargingStartTime = start;
    u.ChargingEndTime = end;
    u.DailyEnergyReqmt = daily;
    u.MaxChargingCap = cap;
    u.ScheduleMode = mode;
    data.PHEVLoadV.push_back(u);
    return data.PHEVLoadV.back();
}

// Adds the hours from `from` up to but not including `to`.
double Sum(const std::vector<float>& v, int from, int to) {
    return std::accumulate(v.begin() + from, v.begin() + to, 0.0);
}

}  // namespace

// A window from 22 to 6 is cut by both ends of the month. The first six hours take the 22/24 of a
// day that precede the first start, 220 MWh, and the last two hours take 2/24, 20 MWh. With 29
// full windows of 240 between them the month comes to 30 x 240.
TEST(DispatchableLoad, AWindowAcrossMidnightChargesEveryDaysEnergy) {
    TQData data;
    OneRegion(data, 500.0f);
    AddLoad(data, 22, 6, 240, 100).MinChargingReqmt = 1.0f;  // all inside the windows
    ASSERT_EQ(DispatchableLoadPHEVDispatch(4, 2026, data), 0);
    const std::vector<float>& s = data.m_hourlyState.m_dispatchLoadSchedule[0];
    EXPECT_NEAR(Sum(s, 0, 6), 240.0 * 22 / 24, 0.5);
    EXPECT_NEAR(Sum(s, 718, 720), 240.0 * 2 / 24, 0.5);
    EXPECT_NEAR(Sum(s, 0, 720), 240.0 * 30, 1.0);
    // The loads gained what the schedule holds.
    double area = 0;
    for (int h = 0; h < 720; ++h) area += data.LoadAreaV[0].m_monthLoad[std::size_t(h)] - 500.0f;
    EXPECT_NEAR(area, Sum(s, 0, 720), 1.0);
}

TEST(DispatchableLoad, NoChargingForOtherModesOrTinyEnergyOrCapacity) {
    // Each row is daily energy, charging capacity and schedule mode, with one value at a time that
    // rules charging out. The call still succeeds and leaves a schedule of zeros.
    const float cases[][3] = {{240, 100, 3}, {0.5f, 100, 1}, {240, 0.05f, 1}};
    for (const auto& c : cases) {
        TQData data;
        OneRegion(data, 500.0f);
        AddLoad(data, 0, 6, c[0], c[1], static_cast<int>(c[2]));
        ASSERT_EQ(DispatchableLoadPHEVDispatch(4, 2026, data), 0);
        EXPECT_EQ(Sum(data.m_hourlyState.m_dispatchLoadSchedule[0], 0, 720), 0.0);
    }
}

TEST(DispatchableLoad, AFullInsideShareKeepsTheEnergyInTheWindow) {
    TQData data;
    OneRegion(data, 500.0f);
    // The window lies on the load's peak, so charging that only filled the valleys would go
    // elsewhere. 40 MWh fit into two hours of at most 30 MW, and the full inside share must keep
    // them there.
    for (int h = 0; h < 720; ++h) data.LoadAreaV[0].m_monthLoad[std::size_t(h)] = h % 24 >= 2 && h % 24 < 4 ? 900.0f : 100.0f;
    DispatchLoadPHEVUnit& u = AddLoad(data, 2, 4, 40, 30);
    u.MinChargingReqmt = 1.0f;
    ASSERT_EQ(DispatchableLoadPHEVDispatch(4, 2026, data), 0);
    const std::vector<float>& s = data.m_hourlyState.m_dispatchLoadSchedule[0];
    EXPECT_NEAR(Sum(s, 2, 4), 40.0, 0.5);
    // Hours 4 to 25 reach up to the start of the next day's window.
    EXPECT_NEAR(Sum(s, 0, 2) + Sum(s, 4, 26), 0.0, 1e-6);
}

namespace {

// A price-curve plant (eta 0.75, CBR 1) of one 100 MW unit in April, its
// storage on target.
void OnePriceCurvePlant(TQData& data) {
    data.m_year = 2026;
    data.m_month = 4;
    PSPlant plant;
    plant.ScheduleMode = 4;
    plant.NumUnits = 1;
    plant.PlantEfficiency = 0.75f;
    plant.CostBenefitRatio = 1.0f;
    plant.PlantCapFactor = 0.2f;
    plant.MaxPondSize = 1000;
    plant.StartVolume = 500;
    plant.m_storageLevelByMonth.fill(500);
    PumpedStorageUnit u;
    u.GCap = u.PCap = 100;
    data.PSGenV.push_back(u);
    plant.m_unitIndex = {0};
    data.PSPlantV.push_back(plant);
    // The loop state needs one entry per plant, at the plant's own position; the tests write the
    // hourly prices into it.
    data.m_loopState.m_psPlant.resize(1);
}

}  // namespace

// The pump line is the generating line times the efficiency of 0.75: 40 gives 30. The generating
// line is held between 1 and 200, as the prices of -5 and 250 show. Lines are rounded to two
// decimals separately, which is why 27.39 is not exactly 0.75 x 36.51.
TEST(PSPriceLines, LinesFromThePricesAndTheTarget) {
    struct Case {
        float lo, hi;
        float pump, gen;
    } cases[] = {{32, 40, 30.00f, 40.00f}, {25, 40, 27.39f, 36.51f}, {-5, -5, 0.75f, 1.0f}, {250, 250, 150.0f, 200.0f}};
    for (const Case& c : cases) {
        TQData data;
        OnePriceCurvePlant(data);
        data.PSPlantV[0].PlantName = "HELMS2";
        for (int h = 0; h < 24; ++h) data.m_loopState.m_psPlant[0].m_hourPrice[std::size_t(h)] = c.lo + (c.hi - c.lo) * h / 23;
        LogCapture log;
        ASSERT_EQ(AdjustPSPriceLines(data, 15), 0);
        EXPECT_NEAR(data.m_loopState.m_psPlant[0].m_pumpLine, c.pump, 1e-4) << c.lo;
        EXPECT_NEAR(data.m_loopState.m_psPlant[0].m_genLine, c.gen, 1e-4) << c.lo;
        // The capture gathers the text of both calls, so this check has to stay ahead of the
        // second one.
        EXPECT_EQ(log.Text().find("HELM price adjustment"), std::string::npos);
        // Only the exact name gets the fourfold factor and its line.
        data.PSPlantV[0].PlantName = "HELMS";
        // The first call stored its own lines as the last ones; they are overwritten so that the
        // second call does not start out from them.
        data.m_loopState.m_psPlant[0].m_lastGenLine = data.m_loopState.m_psPlant[0].m_lastPumpLine = -100;
        ASSERT_EQ(AdjustPSPriceLines(data, 15), 0);
        EXPECT_NE(log.Text().find("HELM price adjustment, "), std::string::npos);
    }
    const float targets[12] = {0, 100, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FLOAT_EQ(PSStorageTarget(targets, 0, 0, 4, 3, 31), 175.0f);
}

// The start volume of 500 plus a change of 500 reaches the maximum pond size of 1000, and a pump
// line of 0 keeps the price of 30 from triggering pumping.
TEST(PSPriceLines, AFullPondStopsPumping) {
    TQData data;
    OnePriceCurvePlant(data);
    data.m_loopState.m_psPlant[0].m_storageChange = 500;
    data.m_loopState.m_psPlant[0].m_hourPrice.fill(30);
    ASSERT_EQ(AdjustPSPriceLines(data, 15), 0);
    EXPECT_FLOAT_EQ(data.m_loopState.m_psPlant[0].m_pumpLine, 0.0f);
}

TEST(PSPriceLines, TheStorageSurplusIsSharedByThePlantsNumberOfUnits) {
    // The plant record counts two units, one of which the case lists: that
    // unit takes half of the surplus of 40 into its four generating hours.
    struct Case {
        // One unit absorbs all 40; with two the listed unit takes 40 / 2 = 20 and the rest stays.
        // A count of zero must not be divided by, and leaves the surplus as it was.
        int numUnits;
        float left;  // storage change after the adjustment
    } cases[] = {{1, 0.0f}, {2, 20.0f}, {0, 40.0f}};
    for (const Case& c : cases) {
        TQData data;
        OnePriceCurvePlant(data);
        data.PSPlantV[0].NumUnits = c.numUnits;
        data.m_loopState.m_psPlant[0].m_storageChange = 40;
        data.m_loopState.m_psPlant[0].m_hourPrice.fill(30);
        std::vector<float>& plan = data.PSGenV[0].m_monthHourly;
        plan.assign(30 * 24, 0.0f);
        // Day 15 starts at index 14 x 24. At 50 of 100 MW these hours have 200 MWh of room, so
        // capacity does not limit the share.
        for (int h = 10; h < 14; ++h) plan[std::size_t(14 * 24 + h)] = 50.0f;
        ASSERT_EQ(AdjustPSPriceLines(data, 15), 0);
        EXPECT_FLOAT_EQ(data.m_loopState.m_psPlant[0].m_storageChange, c.left) << c.numUnits;
    }
}

TEST(PSPriceLines, UnservedLoadOfTheFirstPassRaisesThePumpLineAndKeepsTheLastLines) {
    // Cheap nights: the pump line falls to the adjusted low-price mean, or to
    // 1.2 times it when an hour of the first pass left load unserved.
    auto run = [](float unservedAtHour7) {
        TQData data;
        OnePriceCurvePlant(data);
        data.TQControl.m_adjustedPumpingPrice = 1.0f;
        for (int h = 0; h < 24; ++h) data.m_loopState.m_psPlant[0].m_hourPrice[std::size_t(h)] = 10.0f + 30.0f * h / 23;
        data.m_loopState.m_hourlyUnservedLoad[6] = unservedAtHour7;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and the lambda has to
        // return the state.
        EXPECT_EQ(AdjustPSPriceLines(data, 15), 0);
        return data.m_loopState.m_psPlant[0];
    };
    const PSPlantLoopState plain = run(0.0f), short1 = run(5.0f);
    // The four lowest prices average 10 + 30 x 1.5 / 23.
    const float low = 10.0f + 30.0f * 1.5f / 23;
    // low is about 11.96, so the generating line is about 15.94, and the raised pump line about
    // 14.35. The tolerance of 0.01 leaves room for rounding to cents.
    EXPECT_NEAR(plain.m_pumpLine, low, 0.01f);
    EXPECT_NEAR(plain.m_genLine, low / 0.75f, 0.01f);
    EXPECT_FLOAT_EQ(plain.m_lastPumpLine, plain.m_pumpLine);
    EXPECT_NEAR(short1.m_pumpLine, low * 1.2f, 0.01f);
    EXPECT_GT(short1.m_genLine, short1.m_pumpLine);
    // After a shortage the last lines keep their initial values, so a raised line is not carried
    // on as the previous one.
    EXPECT_EQ(short1.m_lastPumpLine, PSPlantLoopState{}.m_lastPumpLine);
    EXPECT_EQ(short1.m_lastGenLine, PSPlantLoopState{}.m_lastGenLine);
}

TEST(MonthlyHydro, TheRegisteredAllocationServesTheYearlySeam) {
    // Must come before HydroPSDispatchMonth, which reaches the allocation through this
    // registration.
    RegisterHydroScheduling();
    TQData data;
    OneRegion(data, 500.0f);
    AddHydro(data, 2, 0.0f, 100.0f, 720.0f * 50);
    ASSERT_EQ(HydroPSDispatchMonth(4, 2026, data), 0);
    EXPECT_NEAR(data.RegionV[0].m_monthNetLoad[5], 450.0, 1e-3);
}

// The curve takes 15 x 2 = 30 MW. The solar resource gives 20 x 0.5 = 10 MW after the region's
// coefficient, 5 for each area. Flag 0 takes off both and leaves 460 in the region, flag 1 only
// the solar part and leaves 490, and flag 2 neither. The second area never sees the curve, so it
// is 245 under flags 0 and 1.
TEST(MonthlyHydro, FixedCurvesAndHourlyResourcesComeOffTheLoadsUnlessTheFlagSkipsThem) {
    struct Case {
        int flag;
        double net;      // region net load of every hour
        float area2;     // load of the second area
    } cases[] = {{0, 500.0 - 30 - 2 * 0.5 * 20 * 0.5, 250.0f - 0.5f * 20 * 0.5f}, {1, 500.0 - 20 * 0.5, 250.0f - 0.5f * 20 * 0.5f},
                 {2, 500.0, 250.0f}};
    for (const Case& c : cases) {
        TQData data;
        OneRegion(data, 500.0f);
        data.LoadAreaV.resize(2);
        data.LoadAreaV[1].m_regionPosition = 0;
        data.LoadAreaV[1].m_monthLoad.assign(744, 250.0f);
        data.TQControl.m_hydroDispatchFlag = c.flag;
        data.RegionV[0].m_solarCoefficient = 0.5f;
        // A curve of 15 MW every hour at multiplier 2, on area 0.
        HydroUnit& fixed = AddHydro(data, 1, 0, 0, 0);
        fixed.CurveID = 7;
        fixed.Multiplier = 2.0f;
        // A curve is found by its ID less the smallest ID: 7 - 7 = 0 picks the first index entry,
        // which leads to HydroCurveV[0].
        data.m_minCurveID = 7;
        data.m_hydroCurveIndex = {0};
        data.HydroCurveV.resize(1);
        // 8784 hours cover a leap year, so any hour of the year can be read.
        data.HydroCurveV[0].m_hourlyValue.assign(8784, 15.0);
        // A solar resource of 20 MW shared half and half by the two areas.
        HourlyResourceUnit solar;
        solar.Type = 1;
        solar.LoadAreaIndex = 0;
        solar.MonthServiceEndHour = 720;
        solar.CommitmentShapeIndex = 0;
        data.ShapeV.resize(1);
        data.ShapeV[0].m_values.assign(8784, 20.0);
        for (int a = 0; a < 2; ++a) {
            GenerationDistributionItem e;
            e.Type = "AREA";
            e.AreaIndex = a;
            e.Share = 0.5f;
            solar.GenerationDistribution.push_back(e);
        }
        data.HourlyResourceV.push_back(solar);
        ASSERT_EQ(AllocateHydroPSMonth(4, 2026, data), 0) << c.flag;
        for (int h : {0, 719}) {
            EXPECT_NEAR(data.RegionV[0].m_monthNetLoad[std::size_t(h)], c.net, 1e-3) << c.flag;
            EXPECT_NEAR(data.LoadAreaV[1].m_monthLoad[std::size_t(h)], c.area2, 1e-3) << c.flag;
        }
        EXPECT_FLOAT_EQ(data.HydroGenV[0].m_monthHourly[0], 0.0f);  // curve units keep no month schedule
    }
}
