/*
 * Checks the records behind a thermal unit: monthly VOM and FOM rows, bid defaults, fuel prices,
 * fuel switching, multi-fuel periods, limit counters and emission curves. Several of these keep a
 * position or a state from one call to the next, so their tests run through years, days or hours
 * in order, and some then step back as a new trial does. FuelFixture and SwitchingUnit supply data
 * shared by the fuel tests.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "common/CalendarDate.h"
#include "engine/dbaccess/TemporalDataRoll.h"
#include "engine/elements/BidModifier.h"
#include "engine/elements/EmissionData.h"
#include "engine/elements/EmissionRates.h"
#include "engine/elements/Fuel.h"
#include "engine/elements/ThermalUnit.h"
#include "engine/elements/LogCapture.h"

namespace {

// Month m holds value + m / 100, so a result tells its row and its month: 2.03 is March of the row
// built with 2. MonthValue is indexed 1 to 12.
MonthlyVariable Row(int year, float value) {
    MonthlyVariable row;
    row.Year = static_cast<std::int16_t>(year);
    for (int m = 1; m <= 12; ++m) row.MonthValue[m] = value + m / 100.0f;
    return row;
}

// A year takes the latest row not after it, and where there is none, as with FOM for 2018, the
// later row. CheckMonthlyVariables comes first in each trial, because the second trial goes back
// from 2016 to 2012.
TEST(MonthlyScheduleTest, RowOfTheYearAcrossYearsAndTrials) {
    ThermalUnit unit;
    unit.GeneratorName = "G1";
    unit.m_monthlyVOM = {Row(2010, 1), Row(2015, 2)};
    unit.m_monthlyFOM = {Row(2020, 9)};
    for (int trial = 0; trial < 2; ++trial) {
        ASSERT_TRUE(unit.CheckMonthlyVariables());
        for (int year = 2012; year <= 2016; ++year) {
            unit.UpdateVOMRow(year);
            unit.UpdateFOMRow(2018);
            EXPECT_FLOAT_EQ(unit.GetMonthlyVOM(3), year < 2015 ? 1.03f : 2.03f) << trial << " " << year;
            EXPECT_FLOAT_EQ(unit.GetMonthlyFOM(12), 9.12f);  // only a later row: it serves
        }
    }
    // A new trial starts at the first year again.
    ASSERT_TRUE(unit.CheckMonthlyVariables());
    unit.UpdateVOMRow(2010);
    EXPECT_FLOAT_EQ(unit.GetMonthlyVOM(1), 1.01f);
}

TEST(MonthlyScheduleTest, ThermalUnitWithoutFOMIsReported) {
    LogCapture log;
    ThermalUnit unit;
    unit.GeneratorName = "Coal 7";
    unit.m_monthlyVOM = {Row(2010, 1)};
    EXPECT_FALSE(unit.CheckMonthlyVariables());
    EXPECT_NE(log.Console().find("Error: No FOM cost defined for thermal unit Coal 7. Table MonthlyVariableSchedule "
                                     "has no row of DataTypeID 2 for unit 'Coal 7' up to the study's last year. \n"), std::string::npos)
        << log.Console();
    EXPECT_EQ(unit.m_vomRow, -1);
}

// The first index parts two kinds of modifier: those under 0 start at 0 and those under 1 start at
// 1, the neutral values of adding and multiplying.
TEST(BidRecordTest, MultipliersAndTimesDefaultToOne) {
    const BidModifier bid;
    EXPECT_EQ(bid.m_mdtBid, 1.0f);
    EXPECT_EQ(bid.m_mutBid, 1.0f);
    EXPECT_EQ(bid.m_hourlyModifier[0][3][5], 0.0f);
    EXPECT_EQ(bid.m_hourlyModifier[1][6][23], 1.0f);
    EXPECT_EQ(bid.m_dayOfWeekModifier[1][0][6], 1.0f);
    EXPECT_EQ(bid.m_monthlyModifier[1][2][11], 1.0f);
    EXPECT_EQ(bid.m_monthlyModifier[0][2][11], 0.0f);
}

// A fuel with price records for 2010 and 2013 (March 5 and 6), a daily table
// and a fuel group.
struct FuelFixture {
    std::vector<Fuel> fuels;
    std::vector<FuelGroupRecord> groups;
    std::vector<int> groupIndex{0};
    ThermalUnit unit;

    FuelFixture() {
        for (int year : {2010, 2013}) {
            Fuel fuel;
            fuel.FuelID = 4;
            fuel.FuelGroupID = 1;
            fuel.Year = static_cast<std::int16_t>(year);
            for (int m = 1; m <= 12; ++m) fuel.Price[m] = year == 2010 ? 5.0f : 6.0f;
            fuel.HasDailyPrice = true;
            fuel.DailyPrice = std::make_shared<DailyFuelPriceTable>();
            // Marks the days as having no price of their own; the tests then set single days.
            fuel.DailyPrice->fill(-99.0f);
            fuels.push_back(fuel);
        }
        FuelGroupRecord group;
        group.FuelGroupID = 1;
        group.m_priceMultiplier = 2.0;
        groups.push_back(group);
        // Slots 0 and 2 span records 0 to 1 of fuels; slot 1 has -1 at both ends, for no fuel.
        unit.m_fuelFirstPos = {0, -1, 0};
        unit.m_fuelLastPos = {1, -1, 1};
    }
    // The table points at the fixture's own vectors, so it must not outlive the fixture.
    FuelGroupTable Groups() const { return FuelGroupTable{&groups, 1, &groupIndex}; }
};

TEST(FuelPriceTest, YearRecordsAndDailyPrices) {
    FuelFixture f;
    for (int year : {2011, 2012, 2013, 2014}) {
        f.unit.SelectFuelYear(0, year, f.fuels);
        EXPECT_EQ(f.fuels[f.unit.m_fuelCursor[0]].Year, year < 2013 ? 2010 : 2013) << year;
    }
    // A new trial back at 2011 finds 2010 again.
    f.unit.SelectFuelYear(0, 2011, f.fuels);
    EXPECT_EQ(f.unit.m_fuelCursor[0], 0);

    // 2 March has a daily price, 3 March has none (-1).
    (*f.fuels[0].DailyPrice)[Fuel::DailySlot(3, 2)] = 4.0f;
    (*f.fuels[0].DailyPrice)[Fuel::DailySlot(3, 3)] = -1.0f;
    for (int hour = 1; hour <= 24; ++hour) f.fuels[0].UpdateHourly(false, {2011, 3, 2}, hour);
    EXPECT_EQ(f.fuels[0].Price[3], 4.0f);
    // The result tells the source: 1 for a daily price, 0 for the month's price.
    EXPECT_EQ(f.unit.UpdateDailyFuelPrice(0, {2011, 3, 2}, f.fuels, false, f.Groups()), 1);
    EXPECT_EQ(f.unit.FuelPrice[0], 4.0f);
    EXPECT_EQ(f.unit.UpdateDailyFuelPrice(0, {2011, 3, 3}, f.fuels, false, f.Groups()), 0);
    // Price[3] was last checked at 4, yet the unit gets 5: the fallback is the month's own price
    // and not the entry changed on 2 March.
    EXPECT_EQ(f.unit.FuelPrice[0], 5.0f);
    f.fuels[0].UpdateHourly(false, {2011, 3, 3}, 1);
    EXPECT_EQ(f.fuels[0].Price[3], 5.0f);  // the month's price, not -1 nor the day before
    // With the flag set the group's factor comes in: 5 x 2 = 10. GetFuelPriceOfMonth below leaves
    // the factor out and gives 5.
    EXPECT_EQ(f.unit.UpdateDailyFuelPrice(0, {2011, 3, 3}, f.fuels, true, f.Groups()), 0);
    EXPECT_EQ(f.unit.FuelPrice[0], 10.0f);  // group factor 2
    EXPECT_EQ(f.unit.GetFuelPriceOfMonth(0, 3, f.fuels), 5.0f);
    EXPECT_EQ(f.unit.GetFuelGroupOfSlot(0, f.fuels), 1);

    // The group's factor, a double, is applied as a float: 3 x 1.1f gives
    // 3.3000002f, where the product in double precision would give 3.2999999f.
    f.groups[0].m_priceMultiplier = 1.1;
    (*f.fuels[0].DailyPrice)[Fuel::DailySlot(3, 4)] = 3.0f;
    EXPECT_EQ(f.unit.UpdateDailyFuelPrice(0, {2011, 3, 4}, f.fuels, true, f.Groups()), 1);
    EXPECT_EQ(f.unit.FuelPrice[0], 3.3000001907348633f);
}

TEST(FuelPriceTest, FuelPriceItemsWriteOnlyTheirOwnCopy) {
    FuelFixture f;
    Fuel& fuel = f.fuels[0];
    fuel.HasTemporalData = true;
    fuel.FuelPriceSeries.push_back(MakeTemporalDataItem(OleDateTime(2011, 6, 10), 1, 4.5));
    const Fuel other = fuel;  // a stage copy shares the daily table
    ASSERT_EQ(other.DailyPrice, fuel.DailyPrice);
    fuel.UpdateHourly(false, {2011, 6, 9}, 24);
    EXPECT_EQ(fuel.Price[6], 5.0f);
    // The first item price is written into the daily table, so the fuel gets a table of its own
    // for it; the copy's table still holds -99 for that day.
    fuel.UpdateHourly(false, {2011, 6, 10}, 1);
    EXPECT_EQ(fuel.Price[6], 4.5f);
    EXPECT_EQ(fuel.DayPrice(6, 10), 4.5f);
    EXPECT_EQ(other.DayPrice(6, 10), -99.0f);
    EXPECT_NE(other.DailyPrice, fuel.DailyPrice);
    // The item stays in force into the next month and replaces that month's price as well.
    fuel.UpdateHourly(false, {2011, 7, 2}, 5);
    EXPECT_EQ(fuel.Price[7], 4.5f);
    EXPECT_EQ(fuel.MonthPrice(7), 4.5f);
}

// Blocks 100 MW at 1000 MBtu/h and 50 MW at 10 MBtu/MWh, both switching,
// same capacity and heat rate on either fuel: the average costs are the fuel
// prices times 1500 / 150.
ThermalUnit SwitchingUnit() {
    ThermalUnit unit;
    unit.GeneratorKey = 12;
    unit.GeneratorName = "Dual";
    unit.NumBlock = 2;
    unit.IOCurveCap = {100, 50};
    unit.IOCurveInput = {1000, 10};
    unit.SwitchBlock = {true, true};
    // Position of the unit's record in the switches passed to CheckFuelSwitch.
    unit.FuelSwitchIndex = 0;
    return unit;
}

TEST(FuelSwitchTest, SwitchesOnlyOutsideTheTolerance) {
    LogCapture log;
    std::vector<FuelSwitchRecord> switches(1);
    switches[0].CAP_Multiplier = 1.0f;
    switches[0].HR_Multiplier = 1.0f;
    switches[0].FSW_TOL = 1.0f;
    ThermalUnit unit = SwitchingUnit();
    // Average cost = price x 10 (1500 MBtu / 150 MW).
    unit.FuelPrice = {2.0f, 1.95f, 0};
    EXPECT_EQ(unit.CheckFuelSwitch(switches), 0);
    unit.FuelPrice = {2.0f, 1.89f, 0};
    EXPECT_EQ(unit.CheckFuelSwitch(switches), 1);
    unit.OnSecondaryFuel = 1;
    unit.FuelPrice = {2.0f, 2.05f, 0};
    EXPECT_EQ(unit.CheckFuelSwitch(switches), 1);
    unit.FuelPrice = {2.0f, 2.11f, 0};
    EXPECT_EQ(unit.CheckFuelSwitch(switches), 0);
    const std::string text = log.File();
    EXPECT_NE(text.find("12 Dual Switch to Secondary Fuel! 20 18.9\n"), std::string::npos) << text;
    EXPECT_NE(text.find("12 Dual Switch to Primary Fuel!20 21.1\n"), std::string::npos) << text;

    ThermalUnit none = SwitchingUnit();
    none.SwitchBlock = {};
    none.FuelPrice = {5.0f, 1.0f, 0};
    EXPECT_EQ(none.CheckFuelSwitch(switches), 0);  // both costs 0
}

TEST(MultiFuelTest, PeriodsChooseTheFuelAndGapsKeepIt) {
    ThermalUnit unit;
    unit.CurrentFuelID = 3;
    unit.HasMultiFuel = true;
    unit.m_multiFuel = {{7, OleDateTime(2012, 1, 1), OleDateTime(2012, 3, 31)},
                        {9, OleDateTime(2012, 7, 1), OleDateTime(2012, 9, 30)}};
    // The days must run in order: in a gap the unit keeps the fuel of the last period reached, so
    // 1 April still has 7 and 1 October still 9. The last day of a period belongs to it.
    const std::vector<std::pair<CalendarDate, int>> days = {
        {{2012, 3, 31}, 7}, {{2012, 4, 1}, 7}, {{2012, 6, 30}, 7}, {{2012, 7, 1}, 9}, {{2012, 10, 1}, 9}};
    for (const auto& [day, fuel] : days) {
        unit.SelectMultiFuel(day);
        EXPECT_EQ(unit.CurrentFuelID, fuel) << day.GetMonth() << "/" << day.GetDay();
    }
}

// A count belongs to the limit at the same position. Resetting 'M' clears the monthly counts, 4
// and 2.5, and leaves the weekly 5 and the yearly 6; 'Y' then clears only the 6.
TEST(OperatingConstraintTest, MonthlyAndYearlyCountersReset) {
    ThermalUnit unit;
    unit.m_startLimitPeriods = {{"M", 3}, {"W", 0}, {"Y", 1}};
    unit.m_startCounts = {4, 5, 6};
    unit.m_energyLimitPeriods = {{"M", 0}};
    unit.m_energyCounts = {2.5f};
    unit.ResetConstraintCounters('M');
    EXPECT_EQ(unit.m_startCounts, (std::vector<std::int32_t>{0, 5, 6}));
    EXPECT_EQ(unit.m_energyCounts[0], 0.0f);
    unit.ResetConstraintCounters('Y');
    EXPECT_EQ(unit.m_startCounts, (std::vector<std::int32_t>{0, 5, 0}));
}

}  // namespace

// A unit's emission curve mapped onto the effective blocks of its hour: each
// unit block takes the emission of the curve MW it covers over its own MW; a
// block the walk does not reach keeps its last rate (-7 here).
TEST(EmissionCurveMapping, UnitBlocksTakeTheEmissionOfTheCurveMWTheyCover) {
    struct Case {
        const char* name;
        std::vector<float> curveMW, curveRate;
        std::vector<float> unitMW;  // the minimum block first
        std::vector<float> expected;
    };
    // The rate is a mean weighted by MW. In the remainder case the second unit block of 80 MW
    // takes the 20 MW left of the first curve block at rate 1 and 60 MW at rate 2: (20 + 120) / 80
    // = 1.75. With 50 MW at 1 and 50 MW at 3 it is 200 / 100 = 2.
    const Case cases[] = {
        {"blocks of the curve's widths", {100, 50, 50}, {1, 2, 3}, {100, 50, 50}, {1, 2, 3}},
        {"derated increments end inside a curve block", {100, 50, 50}, {1, 2, 3}, {100, 25, 25}, {1, 2, 2}},
        {"one curve block split over two unit blocks", {100}, {2}, {60, 40}, {2, 2}},
        {"two curve blocks in one unit block", {50, 50, 100}, {1, 3, 2}, {100, 100}, {2, 2}},
        {"a remainder and the next curve block", {120, 60}, {1, 2}, {100, 80}, {1, 1.75f}},
        {"an empty unit block is passed over", {100, 50}, {1, 2}, {100, 0, 50}, {1, -7, 2}},
        {"the curve ends first", {100}, {1}, {100, 50}, {1, -7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitEmissionData unit;
        UnitEmissionCurve curve;
        curve.m_numBlock = static_cast<int>(c.curveMW.size());
        for (size_t k = 0; k < c.curveMW.size(); ++k) {
            curve.m_blockCap[k] = c.curveMW[k];
            curve.m_blockRate[k] = c.curveRate[k];
        }
        curve.m_unitBlockRate.fill(-7.0f);
        // Two equal curves show that each curve of the unit is mapped, with its own walk over the
        // blocks.
        unit.m_emissionCurves = {curve, curve};
        std::array<float, 7> blocks{};
        for (size_t j = 0; j < c.unitMW.size(); ++j) blocks[j] = c.unitMW[j];
        MapEmissionCurvesToBlocks(unit, c.unitMW[0], blocks.data(), static_cast<int>(c.unitMW.size()));
        for (const UnitEmissionCurve& mapped : unit.m_emissionCurves) {
            for (size_t j = 0; j < c.expected.size(); ++j) EXPECT_NEAR(mapped.m_unitBlockRate[j], c.expected[j], 1e-6) << j;
            EXPECT_EQ(mapped.m_unitBlockRate[c.expected.size()], -7.0f);
        }
    }
}
