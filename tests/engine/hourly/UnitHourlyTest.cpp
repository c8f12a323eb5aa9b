// Unit hourly operations: peak hours, thermal capacity, cost and offer, the
// date-keyed series of every kind, virtual-bid blocks and CAES storage value.
#include <gtest/gtest.h>

#include <cmath>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/elements/hourly/FixedOutput.h"
#include "engine/elements/hourly/HourlySeries.h"
#include "engine/elements/hourly/ThermalHourly.h"
#include "engine/elements/hourly/UnitsHourly.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"
#include "engine/core/wiring/AccumulatorInputs.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/output/writers/TQOutputAccumulator.h"
#include "engine/hourly/FakeCallees.h"

namespace {

ThermalUnit ThreeBlockUnit() {
    ThermalUnit unit;
    unit.NumBlock = 3;
    unit.IOCurveCap = {100, 50, 50, 0, 0, 0, 0};
    unit.IOCurveInput = {500, 8, 9, 0, 0, 0, 0};
    unit.TotalCap = 200;
    unit.FuelPrice = {2, 0, 3};
    return unit;
}

// Off line for 10 hours: a start-up of 500 fixed and 1000 x (1 - e^-2) of
// cold-start fuel at 3.
ThermalUnit TenHoursOffLine() {
    ThermalUnit unit = ThreeBlockUnit();
    unit.MinimumDownTime = 4;
    unit.CoolingTimeConstant = 5;
    unit.ColdStartFuel = 1000;
    unit.FixedStartupCost = 500;
    unit.HoursInState = -10;
    return unit;
}

TemporalDataItem Item(int year, int month, int day, int hour, double value) {
    TemporalDataItem item;
    item.m_hour = hour;
    item.m_date = hour >= 1 && hour <= 24 ? OleDateTime(year, month, day, hour - 1) : OleDateTime(year, month, day);
    item.m_value = value;
    return item;
}

}  // namespace

TEST(HourlyDriver, PeakHourWindows) {
    TQData data;
    ::TQControl& c = data.TQControl;
    c.m_weekdayPeakStart = 7;
    c.m_weekdayPeakEnd = 23;
    c.m_weekendPeakStart = 9;
    c.m_weekendPeakEnd = 21;
    c.Holidays = {CalendarDate(2024, 7, 4)};
    TQHourlyUpdater updater;
    struct Case {
        CalendarDate day;
        int firstWeekendDay;
        int hour;
        bool peak;
    } cases[] = {
        {CalendarDate(2024, 7, 6), 7, 8, true},    // Saturday as a weekday
        {CalendarDate(2024, 7, 6), 6, 8, false},   // Saturday as a weekend day
        {CalendarDate(2024, 7, 6), 6, 9, true},
        {CalendarDate(2024, 7, 7), 7, 9, true},    // Sunday is always a weekend day
        {CalendarDate(2024, 7, 7), 7, 21, false},  // the window's end is off-peak
        {CalendarDate(2024, 7, 8), 6, 22, true},
        {CalendarDate(2024, 7, 8), 6, 23, false},
        {CalendarDate(2024, 7, 4), 6, 12, false},  // holiday
    };
    for (const Case& k : cases) {
        c.m_firstWeekendDay = k.firstWeekendDay;
        updater.updatePeakHourFlag(data, k.day, k.hour);
        EXPECT_EQ(data.m_isPeakHour, k.peak) << k.day.GetDay() << " hour " << k.hour << " p84 " << k.firstWeekendDay;
    }
}

namespace {

// Counts the commitment calls the preparation makes.
class CommitmentCallees : public FakeCallees {
public:
    int ConstructCommitmentOrder(TQData&) override {
        ++m_orders;
        return m_orderResult;
    }
    int InitializeCommitStatus(TQData&) override {
        ++m_statuses;
        return 0;
    }
    int m_orderResult = 0;
    int m_orders = 0;
    int m_statuses = 0;
};

}  // namespace

TEST(HourlyDriver, CommitmentPreparationOfTheHour) {
    struct Case {
        const char* name;
        bool commitAll, lookAhead, multiPeriod;
        int psOption;
        bool repeatPass, htc, lookAheadLogic;
        int marketType, orderResult;
        int result, orders, statuses;
        bool flagAfter;
    } cases[] = {
        {"priority order and statuses", false, false, false, 3, true, false, false, 1, 0, 0, 1, 1, true},
        {"commit all: no order", true, false, false, 3, true, false, false, 1, 0, 0, 0, 1, true},
        {"look-ahead: no order", false, true, false, 3, true, false, false, 1, 0, 0, 0, 1, true},
        {"multi-period keeps the statuses", false, false, true, 3, true, false, false, 2, 0, 0, 1, 0, true},
        {"repeated day keeps the statuses", false, false, false, 4, true, false, false, 2, 0, 0, 1, 0, true},
        {"first pass of a repeated day", false, false, false, 4, false, false, false, 1, 0, 0, 1, 1, true},
        {"repeated day with coordination", false, false, false, 4, true, true, false, 1, 0, 0, 1, 1, true},
        {"repeated day with look-ahead logic", false, false, false, 4, true, false, true, 1, 0, 0, 1, 1, true},
        {"market type 2 clears the shortage flag", false, false, false, 3, true, false, false, 2, 0, 0, 1, 1, false},
        {"a failed order ends the step", false, false, false, 3, true, false, false, 2, 1, 1, 1, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TQData data;
        ::TQControl& c = data.TQControl;
        c.m_commitAll = k.commitAll;
        c.m_lookAheadOn = k.lookAhead;
        c.m_multiPeriod = k.multiPeriod;
        c.m_hydroThermalCoordination = k.htc;
        c.m_lookAheadLogic = k.lookAheadLogic;
        c.m_marketType = k.marketType;
        data.m_psOption = k.psOption;
        data.m_hourlyState.m_dayRepeatPass = k.repeatPass;
        data.m_hourlyState.m_shortageCommitFlag = true;
        CommitmentCallees callees;
        callees.m_orderResult = k.orderResult;
        EXPECT_EQ(TQHourlyUpdater().updateGeneration(data, callees), k.result);
        EXPECT_EQ(callees.m_orders, k.orders);
        EXPECT_EQ(callees.m_statuses, k.statuses);
        EXPECT_EQ(data.m_hourlyState.m_shortageCommitFlag, k.flagAfter);
    }
}

TEST(ThermalHourly, BlocksFollowTheAvailableCapacity) {
    TQData data;
    struct Case {
        float deration;
        float blocks[3];
    } cases[] = {{0.5f, {100, 0, 0}}, {0.75f, {100, 25, 25}}, {1.0f, {100, 50, 50}}, {0.3f, {60, 0, 0}}};
    for (const Case& k : cases) {
        ThermalUnit unit = ThreeBlockUnit();
        unit.CapacityDeration = k.deration;
        float maxCapacity = 0;
        UpdateHourlyCapacityAndCost(unit, data, ThermalHourFlags{}, maxCapacity);
        for (int b = 0; b < 3; ++b) EXPECT_FLOAT_EQ(unit.m_hour.EffBlock[static_cast<size_t>(b)], k.blocks[b]) << k.deration;
        EXPECT_FLOAT_EQ(unit.m_hour.AvailableCap, k.blocks[0] + k.blocks[1] + k.blocks[2]);
    }
    // One block only: no room above the minimum, the scale is 0, never NaN.
    ThermalUnit single = ThreeBlockUnit();
    single.NumBlock = 1;
    single.TotalCap = 100;
    single.CapacityDeration = 1.0f;
    float maxCapacity = 0;
    UpdateHourlyCapacityAndCost(single, data, ThermalHourFlags{}, maxCapacity);
    EXPECT_FLOAT_EQ(single.m_hour.AvailableCap, 100.0f);
    EXPECT_FALSE(std::isnan(single.m_hour.FullLoadAvgCost));
}

TEST(ThermalHourly, MaintenanceWindowStates) {
    ThermalUnit unit = ThreeBlockUnit();
    MaintenanceWindow w;
    w.m_maintStart = OleDateTime(2024, 5, 5);
    w.m_maintEnd = OleDateTime(2024, 5, 7);
    w.m_maintStartHour = 8;
    w.m_maintEndHour = 17;
    w.m_deratedCap = 60;
    unit.m_maintWindows = {w};
    unit.m_hasMaintenance = true;
    EXPECT_EQ(GetMaintenanceState(unit, CalendarDate(2024, 5, 5), 7), 2);
    EXPECT_EQ(GetMaintenanceState(unit, CalendarDate(2024, 5, 5), 8), 1);
    EXPECT_EQ(GetMaintenanceState(unit, CalendarDate(2024, 5, 6), 1), 1);
    EXPECT_EQ(GetMaintenanceState(unit, CalendarDate(2024, 5, 7), 17), 1);
    EXPECT_EQ(GetMaintenanceState(unit, CalendarDate(2024, 5, 7), 18), 2);
    // Derated to 60 of 200 MW: c = 0.3 of the blocks.
    TQData data;
    unit.MaintenanceState = GetMaintenanceState(unit, CalendarDate(2024, 5, 5), 8);
    float maxCapacity = 0;
    UpdateHourlyCapacityAndCost(unit, data, ThermalHourFlags{}, maxCapacity);
    EXPECT_FLOAT_EQ(unit.m_hour.AvailableCap, 60.0f);
    unit.m_maintWindows[0].m_deratedCap = 0;
    EXPECT_EQ(GetMaintenanceState(unit, CalendarDate(2024, 5, 6), 12), 0);
}

TEST(ThermalHourly, StartupCostAfterHoursOffLine) {
    TQData data;
    ThermalUnit unit = TenHoursOffLine();
    UpdateStartupCost(unit, data);
    EXPECT_NEAR(unit.StartupCost, 3093.99, 0.01);
    EXPECT_TRUE(unit.ChangedThisHour);
    unit.HoursInState = -2;
    UpdateStartupCost(unit, data);
    EXPECT_FLOAT_EQ(unit.StartupCost, 500.0f);
}

// The start-up fuel's emissions are priced at each emission group's credit
// cost, by the unit's share in the group and the fuel's rate of the group's
// type in the clock's year (the last rate row not after it).
TEST(ThermalHourly, StartupFuelEmissionCost) {
    TQData data;
    data.m_year = 2021;
    data.TQControl.m_numEmissionType = 2;
    data.TQControl.m_emissionGroupMode = 3;
    data.m_EMTypeID = {1, 2};
    data.m_emissionGroupList.resize(2);
    data.m_emissionGroupList[0].m_emissionID = 1;
    data.m_emissionGroupList[1].m_emissionID = 2;
    // Fuel 7: type 1 at 0.1 lb/MMBtu from 2019 and 0.2 from 2022; type 2 at 0.05.
    data.m_fuelEmissionRates = {{7, 2019, 1, 0.1f}, {7, 2022, 1, 0.2f}, {7, 2020, 2, 0.05f}, {8, 2019, 1, 9.0f}};
    UnitEmissionData e;
    e.m_emissionGroups = {0, 1};
    e.m_emissionGroupShares = {1.0f, 0.5f};
    e.m_emissionCreditCost = {20.0f, 40.0f};  // $/lb
    data.m_thermalEmission = {e};
    ThermalUnit unit = TenHoursOffLine();
    unit.StartupFuelID = 7;
    const double amount = 1000.0 * (1.0 - std::exp(-2.0));
    const double emission = amount * (0.1 * 20.0 * 1.0 + 0.05 * 40.0 * 0.5);
    struct Case {
        const char* name;
        int types;
        int position;
        double expected;
    } cases[] = {
        {"both groups", 2, 0, emission},
        {"no emission types", 0, 0, 0.0},
        {"a unit without memberships", 2, -1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.TQControl.m_numEmissionType = c.types;
        UpdateStartupCost(unit, data, c.position);
        EXPECT_NEAR(unit.StartupEmissionCost, c.expected, 0.01);
        EXPECT_NEAR(unit.StartupCost, 3093.99 + c.expected, 0.02);
    }
}

// The start-up cost per MWh of the unit's minimum run (168 h x 0.6 at 150 MW)
// is worked out in single precision, for the cost model and for the bid.
TEST(ThermalHourly, StartupCostPerMWhInSinglePrecision) {
    TQData data;
    data.BidModifierV.resize(1);
    data.BidModifierV[0].m_startupCostBid = 502.59f;
    for (bool useBid : {false, true}) {
        ThermalUnit unit = ThreeBlockUnit();
        unit.CapacityDeration = 0.75f;  // 150 MW available
        unit.StartupCost = 502.59f;
        unit.UseBid = useBid;
        unit.MinInputBid = useBid ? 0.0f : -1.0f;
        float maxCapacity = 0;
        UpdateHourlyCapacityAndCost(unit, data, ThermalHourFlags{}, maxCapacity);
        UpdateHourlyOffer(unit, data, 1, 1, 1, 0, CalendarDate(2024, 1, 1), CalendarDate(2024, 1, 1));
        ASSERT_EQ(unit.m_hour.AvailableCap, 150.0f);
        // 502.59 / 15120 rounds to 0.0332400762 when worked out in double.
        EXPECT_EQ(useBid ? unit.m_hour.OfferStartupPerMWh : unit.m_hour.StartupCostPerMWh, 0.0332400799f) << useBid;
    }
}

TEST(ThermalHourly, QuickStartAndSpin) {
    TQData data;
    struct Case {
        float mdt, ramp, quickStart, spin, spinBefore;
    } cases[] = {
        {1.0f, 10.0f, 5.0f, 10.0f / 6.0f, 10.0f / 6.0f},
        {1.0f, 200.0f, 80.0f, 0.0f, 30.0f},  // full within 30 minutes: spin moves to quick start
        {1.5f, 10.0f, 0.0f, 10.0f / 6.0f, 10.0f / 6.0f},
    };
    for (const Case& k : cases) {
        ThermalUnit unit = ThreeBlockUnit();
        unit.IOCurveCap = {50, 30, 20, 0, 0, 0, 0};
        unit.TotalCap = 100;
        unit.CapacityDeration = 0.8f;  // 80 MW available, 30 above the minimum
        unit.MinimumDownTime = k.mdt;
        unit.RampUpRate = k.ramp;
        float maxCapacity = 0;
        UpdateHourlyCapacityAndCost(unit, data, ThermalHourFlags{}, maxCapacity);
        EXPECT_FLOAT_EQ(unit.QuickStartCap, k.quickStart) << k.ramp;
        EXPECT_FLOAT_EQ(unit.SpinCap, k.spin) << k.ramp;
        EXPECT_FLOAT_EQ(unit.SpinCapBeforeQuickStart, k.spinBefore) << k.ramp;
    }
}

TEST(ThermalHourly, MustRunAndOfferSeries) {
    TQData data;
    data.TQASSchedule.m_positionOfType[0] = 0;  // regulation down only, at position 0
    data.m_asResources.assign(1, ASResource{std::vector<ASOffer>(1)});
    data.m_asResourcesPeak = data.m_asResources;
    data.m_asResourcesOffPeak = data.m_asResources;
    const CalendarDate day(2024, 3, 4);
    for (double value : {1.0, 1.0000005, 0.5, 2.0}) {
        ThermalUnit unit = ThreeBlockUnit();
        unit.HasTemporalData = true;
        unit.m_series[15].push_back(Item(2024, 3, 1, 1, value));
        UpdateThermalHourly(data, unit, 0, day, 10);
        EXPECT_EQ(unit.MustRun, std::fabs(value - 1.0) < 1e-6) << value;
        EXPECT_TRUE(unit.ChangedThisHour);
    }
    ThermalUnit unit = ThreeBlockUnit();
    unit.HasTemporalData = true;
    unit.m_series[19].push_back(Item(2024, 3, 1, 25, 42.0));  // AS_RDR_BIDAMOUNT, peak hours
    data.m_isPeakHour = true;
    UpdateThermalHourly(data, unit, 0, day, 10);
    EXPECT_FLOAT_EQ(data.m_asResources[0].m_offers[0].m_amount, 42.0f);
    EXPECT_FLOAT_EQ(data.m_asResourcesPeak[0].m_offers[0].m_amount, 42.0f);
    EXPECT_FLOAT_EQ(data.m_asResourcesOffPeak[0].m_offers[0].m_amount, 0.0f);
    EXPECT_FALSE(unit.ChangedThisHour);
    // A hydro unit's offers sit after the thermal units.
    data.m_thermalCount = 1;
    data.m_asResources.assign(2, ASResource{std::vector<ASOffer>(1)});
    HydroUnit hydro;
    hydro.HasTemporalData = true;
    hydro.m_series[19].push_back(Item(2024, 3, 1, 1, 7.0));
    UpdateHydroHourly(data, hydro, 0, day, 10);
    EXPECT_FLOAT_EQ(data.m_asResources[1].m_offers[0].m_amount, 7.0f);
    EXPECT_FLOAT_EQ(data.m_asResources[0].m_offers[0].m_amount, 0.0f);
}

TEST(UnitsHourly, VirtualBidBlocks) {
    VirtualBidUnit unit;
    unit.m_bidCapacity = {10, 30};
    unit.m_bidPrice = {20, 40};
    unit.MonthlyVOM = 2;
    TQData data;
    UpdateVirtualBidHourly(data, unit, CalendarDate(2024, 1, 1), 1);
    EXPECT_EQ(unit.m_bidCurve.BlockCount, 2);
    EXPECT_FLOAT_EQ(unit.m_bidCurve.TotalBlockCap, 40.0f);
    EXPECT_FLOAT_EQ(unit.m_bidCurve.FirstBlockCap, 10.0f);
    EXPECT_FLOAT_EQ(unit.m_bidCurve.BlockOfferPrice[0], 22.0f);
    EXPECT_FLOAT_EQ(unit.m_bidCurve.BlockOfferPrice[1], 42.0f);
    EXPECT_FLOAT_EQ(unit.m_bidCurve.AverageOfferPrice, 37.0f);
    EXPECT_FALSE(unit.m_curveChanged);
    // Mismatched lists keep the blocks and try again later.
    unit.m_bidCapacity.push_back(5);
    unit.m_curveChanged = true;
    UpdateVirtualBidHourly(data, unit, CalendarDate(2024, 1, 1), 2);
    EXPECT_EQ(unit.m_bidCurve.BlockCount, 2);
    EXPECT_TRUE(unit.m_curveChanged);
    unit.m_bidCurve.BlockCap = {};
    RebuildBidBlocks(unit);
    EXPECT_FLOAT_EQ(unit.m_bidCurve.AverageOfferPrice, 1000000.0f);
}

TEST(UnitsHourly, CAESMaxPumpPriceOfTheFirstHourEntersTheStoredValue) {
    TQData data;
    data.TQControl.m_startDate = CalendarDate(2024, 1, 1);
    data.m_year = 2024;
    data.m_month = 1;
    data.m_day = 1;
    data.m_hour = 1;
    CAESUnit unit;
    unit.InitialStorage = 100;
    unit.m_pumpRequired = 1.25f;
    unit.m_pumpRatio = 1.0f / 1.25f;
    unit.HasTemporalData = true;
    unit.m_maxPumpPriceSeries.push_back(Item(2024, 1, 1, 1, 30.0));
    data.CAESV = {unit};
    UpdateCAESHourly(data, data.CAESV[0], 0, CalendarDate(2024, 1, 1), 1);
    EXPECT_FLOAT_EQ(data.m_hourlyState.m_caes[0].m_storedEnergyValue, 3750.0f);
    EXPECT_FLOAT_EQ(data.m_hourlyState.m_caes[0].m_storedEnergyPrice, 30.0f);
    // A later hour changes the price only.
    data.CAESV[0].m_maxPumpPriceSeries.push_back(Item(2024, 1, 1, 2, 50.0));
    data.m_hour = 2;
    UpdateCAESHourly(data, data.CAESV[0], 0, CalendarDate(2024, 1, 1), 2);
    EXPECT_FLOAT_EQ(data.CAESV[0].MaxPumpPrice, 50.0f);
    EXPECT_FLOAT_EQ(data.m_hourlyState.m_caes[0].m_storedEnergyValue, 3750.0f);
}

// The stored energy's first value divides the price by the unit's
// reciprocal of PumpRequired in single precision, which can differ in the
// last place from the price times the column value.
TEST(UnitsHourly, CAESStoredValueDividesByTheReciprocal) {
    struct Case {
        float pumpRequired, price, expected;
    };
    const Case cases[] = {
        {1.25f, 30.0f, 3750.0f},
        {0.9f, 30.0f, std::nextafter(2700.0f, 0.0f)},
        {1.1f, 55.0f, std::nextafter(6050.0f, 1e9f)},
    };
    for (const Case& c : cases) {
        TQData data;
        data.TQControl.m_startDate = CalendarDate(2024, 1, 1);
        data.m_year = 2024;
        data.m_month = 1;
        data.m_day = 1;
        data.m_hour = 1;
        CAESUnit unit;
        unit.InitialStorage = 100;
        unit.m_pumpRequired = c.pumpRequired;
        unit.m_pumpRatio = 1.0f / c.pumpRequired;
        unit.HasTemporalData = true;
        unit.m_maxPumpPriceSeries.push_back(Item(2024, 1, 1, 1, c.price));
        data.CAESV = {unit};
        UpdateCAESHourly(data, data.CAESV[0], 0, CalendarDate(2024, 1, 1), 1);
        EXPECT_EQ(data.m_hourlyState.m_caes[0].m_storedEnergyValue, c.expected) << c.pumpRequired << " " << c.price;
    }
}

// An hourly resource offers what its shape makes available in the hour: the
// commitment shape while committing, the dispatch shape once dispatching. The
// dispatch takes it as the column's bound, and the hour's generator record
// reports it as the unit's capacity.
TEST(UnitsHourly, HourlyResourceOffersItsHourlyCapacity) {
    TQData data;
    data.TQControl.m_baseMVA = 100;
    data.m_year = 2024;
    data.m_month = 1;
    data.m_day = 2;
    data.m_hour = 5;
    const int hy = 24 + 5;
    data.ShapeV.resize(2);
    data.ShapeV[0].m_values[hy - 1] = 0.6;
    data.ShapeV[1].m_values[hy - 1] = 0.5;
    HourlyResourceUnit unit;
    unit.InService = true;
    unit.CapacityDeration = 1;
    unit.Capacity = 50;
    unit.CommitmentShapeIndex = 0;
    unit.CommitmentMultiplier = 50;
    unit.DispatchShapeIndex = 1;
    unit.DispatchMultiplier = 40;
    data.HourlyResourceV = {unit};
    data.m_hourlyResourceCount = 1;
    SizeDispatchRecords(data);
    TQHourlyUpdater updater;
    struct Case {
        const char* name;
        bool dispatchPhase;
        float megawatts;
    } cases[] = {{"committing", false, 30.0f}, {"dispatching", true, 20.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.m_dispatchMode = c.dispatchPhase;
        ASSERT_EQ(updater.updateHourlyResource(data, CalendarDate(2024, 1, 2)), 0);
        EXPECT_FLOAT_EQ(data.HourlyResourceV[0].m_output * 100, c.megawatts);
        EXPECT_FLOAT_EQ(data.m_dispatchRecords.m_hourlyResource[0].m_scheduledOutput * 100, c.megawatts);
        TQOutputAccumulator accumulator(data);
        FillAccumulatorInputs(data, accumulator);
        EXPECT_FLOAT_EQ(accumulator.m_units[kUnitHourlyResource][0].m_capacity, c.megawatts);
    }
}

// A shape's value of an hour is its year's value whatever the hours asked
// before: days in order, a look-ahead into the next day and back, the year's
// end, new values at a new year or trial and a shape added all read what
// the shape records hold at that moment.
TEST(UnitsHourly, ShapeValuesOfTheDayFollowTheShapeRecords) {
    TQData data;
    data.m_year = 0;  // the first step fills the records
    const auto fill = [&](std::size_t shapes, double scale, std::size_t hours) {
        data.ShapeV.resize(shapes);
        for (std::size_t s = 0; s < shapes; ++s) {
            data.ShapeV[s].m_values.assign(hours, 0.0);
            for (std::size_t k = 0; k < hours; ++k) data.ShapeV[s].m_values[k] = scale * double(s + 1) + double(k) / 1e4;
        }
    };
    struct Step {
        int shape, hy;
        int year = 2020, trial = 1;
        std::size_t shapes = 3;
    };
    const Step steps[] = {
        {0, 1}, {1, 1}, {2, 24}, {0, 25},             // day 1, then day 2
        {1, 49}, {1, 30}, {2, 31}, {0, 49},           // a look-ahead into day 3, back to day 2, day 3 again
        {0, 50, 2021}, {1, 8000, 2021},               // a new year's values, the same day of the year first
        {1, 8000, 2021, 2},                           // a new trial's values
        {1, 8001, 2021, 2, 4}, {3, 8002, 2021, 2, 4}, // one shape more
        {0, 8760, 2021, 2, 4}, {2, 8761, 2021, 2, 4}, // the year's last hour, past it
        {1, 0, 2021, 2, 4}, {5, 3, 2021, 2, 4},       // hour 0, no such shape
    };
    for (const Step& s : steps) {
        if (s.year != data.m_year || s.trial != data.m_trial || s.shapes != data.ShapeV.size()) {
            data.m_year = s.year;
            data.m_trial = s.trial;
            fill(s.shapes, double(s.year - 2019) * 10.0 + double(s.trial), s.year == 2020 ? 8784 : 8760);
        }
        double expected = 0.0;
        if (s.shape < int(data.ShapeV.size()) && s.hy >= 1 && s.hy <= int(data.ShapeV[std::size_t(s.shape)].m_values.size())) {
            expected = data.ShapeV[std::size_t(s.shape)].m_values[std::size_t(s.hy - 1)];
        }
        EXPECT_EQ(ShapeValueAt(data, s.shape, s.hy), expected) << "shape " << s.shape << " hour " << s.hy << " year " << s.year;
    }
}
