/*
 * Checks the hourly, daily and monthly update steps of the engine's elements, and the look-ahead
 * year, against results worked out by hand. Each case builds a small data set in memory, sets only
 * the fields it depends on, runs one update step or a few in time order, and compares the fields
 * written back. Time series entries come from Item and take effect at their date and hour, so
 * several cases step from the hour before an entry to the hour of it. Hours passed to the updaters
 * run from 1 to 24, while the load arrays are indexed from 0. Exact comparison is used where a
 * single float rounding step matters, and a tolerant one elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <string>
#include <vector>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/TemporalDataRoll.h"
#include "engine/elements/updaters/HourlyElementSteps.h"
#include "engine/elements/updaters/LookAheadYear.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"
#include "engine/elements/updaters/YearlyUpdater.h"
#include "engine/elements/ElementCases.h"
#include "engine/elements/LogCapture.h"

namespace {

// Builds one series entry that starts at the given date and hour, with the hour counted from 1. An
// entry that belongs to a numbered slot gets m_slot set by the caller afterwards.
TemporalDataItem Item(int year, int month, int day, int hour, double value) {
    return MakeTemporalDataItem(OleDateTime(year, month, day), hour, value);
}

// ---- Reserve obligations and transactions ----

TEST(ReserveObligationTest, ObligationsOfRegionsAreasAndCombinations) {
    TQData data;
    TwoRegions(data);
    const CalendarDate day(2013, 2, 3);
    // The area loads are indexed over the year and the region loads over the month, so the same
    // hour needs two indices. Here hy = (34 - 1) x 24 + 9 = 801 and hm = 2 x 24 + 9 = 57.
    const int hy = (DayOfYear(2013, 2, 3) - 1) * 24 + 9;  // hour 10
    const int hm = 2 * 24 + 9;
    data.RegionV[0].m_monthLoad[hm] = 300.0;
    data.RegionV[1].m_monthLoad[hm] = 50.0;
    Region& region = data.RegionV[0];
    // The three obligations start at distinct non-zero values, so that a field that was reset can
    // be told from one that was left alone.
    region.m_enforceReserve = false;
    region.m_spinObligation = 7.0f;
    region.m_nonSpinObligation = 8.0f;
    region.m_capacityObligation = 9.0f;

    // The shape adder counts as shape value times multiplier, and the spin portion splits the
    // whole reserve: 40 x 0.6 = 24 spin and 40 - 24 = 16 non-spin. The capacity obligation is load
    // plus reserve, 200 + 40 = 240.
    LoadArea& area = data.LoadAreaV[0];
    area.m_hourlyLoad[hy] = 200.0f;
    area.m_enforceReserve = true;
    area.m_reserveFactor = 0.1f;
    area.m_mwReserve = 10.0f;
    area.m_reserveProfileMW = 5.0f;
    area.m_spinPortion = 0.6f;
    area.m_shapeAdderFlag = true;
    area.m_shapeAdderMultiplier = 2.0f;
    area.m_reserveShape[hy] = 2.5f;
    // A reserve below minus the load would make the capacity negative: 100 - 150 = -50, which is
    // held at 0. The spin and non-spin shares are not held, so each is -150 x 0.5 = -75.
    LoadArea& negative = data.LoadAreaV[1];
    negative.m_hourlyLoad[hy] = 100.0f;
    negative.m_enforceReserve = true;
    negative.m_mwReserve = -150.0f;
    negative.m_spinPortion = 0.5f;
    // This area lies in the external region. Its obligations come out as 0 even though its reserve
    // is enforced, and the 4 set here must be overwritten.
    LoadArea& external = data.LoadAreaV[2];
    external.m_hourlyLoad[hy] = 50.0f;
    external.m_enforceReserve = true;
    external.m_capacityObligation = 4.0f;

    data.CombinedAreaRegionV.resize(1);
    // The group mixes one area with one whole region, so its load has to add an area load and a
    // region load without counting region 0 as well. Its spin is -400 x 0.5 = -200, again without
    // a floor.
    CombinedAreaRegion& group = data.CombinedAreaRegionV[0];
    group.m_areaCount = 1;
    group.m_areaPositions = {0};
    group.m_memberRegionCount = 1;
    group.m_memberRegionPositions = {1};
    group.m_mwReserve = -400.0f;
    group.m_spinPortion = 0.5f;

    // The hour passed is 10, counted from 1, which reads index 9 of the day in both load arrays.
    // The system load is the sum of the two region loads, 300 + 50, external region included.
    EXPECT_EQ(TQHourlyUpdater().updateAR_ReserveOblication(data, day, 10), 0);
    EXPECT_DOUBLE_EQ(data.m_systemLoad, 350.0);
    EXPECT_DOUBLE_EQ(region.m_hourLoad, 300.0);
    EXPECT_EQ(region.m_capacityObligation, 0.0f);  // reserve not enforced: spin and non-spin kept
    EXPECT_EQ(region.m_spinObligation, 7.0f);
    EXPECT_EQ(region.m_nonSpinObligation, 8.0f);

    // R = 200 x 0.1 + 10 + 5 + 2.5 x 2 = 40.
    EXPECT_EQ(area.m_hourLoad, 200.0f);
    EXPECT_FLOAT_EQ(area.m_spinObligation, 24.0f);
    EXPECT_FLOAT_EQ(area.m_nonSpinObligation, 16.0f);
    EXPECT_FLOAT_EQ(area.m_capacityObligation, 240.0f);
    // R = -150: capacity 0, spin and non-spin negative.
    EXPECT_EQ(negative.m_capacityObligation, 0.0f);
    EXPECT_FLOAT_EQ(negative.m_spinObligation, -75.0f);
    EXPECT_FLOAT_EQ(negative.m_nonSpinObligation, -75.0f);
    EXPECT_EQ(external.m_capacityObligation, 0.0f);
    EXPECT_EQ(external.m_spinObligation, 0.0f);

    // Group: load 200 + 50 = 250; R = -400; capacity -150 -> 0.
    EXPECT_DOUBLE_EQ(group.m_hourLoad, 250.0);
    EXPECT_EQ(group.m_capacityObligation, 0.0f);
    EXPECT_FLOAT_EQ(group.m_spinObligation, -200.0f);
}

TEST(ReserveObligationTest, TransactionsOfTheHour) {
    TQData data;
    TwoRegions(data);
    // The amounts are entered in MW and divided by the base of 100, so 10 to 50 MW becomes 0.1 to
    // 0.5 per unit.
    data.TQControl.m_multipleControlAreas = 1;
    data.TQControl.m_baseMVA = 100.0f;
    MultiMarketTransaction sale;
    sale.m_fromRegion = 0;
    sale.m_toRegion = 1;
    sale.m_beginDate = OleDateTime(2013, 5, 2);
    // Begin and end hours are counted from 0 and both ends are included, so 5 to 8 covers the
    // hours 6 to 9 of the loop below.
    sale.m_beginHour = 5;
    sale.m_endDate = OleDateTime(2013, 5, 2);
    sale.m_endHour = 8;
    sale.m_amountMin = 10.0f;
    sale.m_amountMax = 50.0f;
    // The return sale shares the period but runs the other way, so each region has one export and
    // one import to net.
    MultiMarketTransaction back = sale;
    back.m_fromRegion = 1;
    back.m_toRegion = 0;
    back.m_amountMin = 20.0f;
    back.m_amountMax = 30.0f;
    data.MultiMarketTransactionV = {sale, back};
    for (int hour = 1; hour <= 24; ++hour) {
        TQHourlyUpdater().updateTransactions(data, {2013, 5, 2}, hour);
        const bool active = hour >= 6 && hour <= 9;
        EXPECT_EQ(data.MultiMarketTransactionV[0].m_active, active) << hour;
        // The lowest net export pairs the smallest sale with the largest purchase: 0.1 - 0.3 =
        // -0.2. The highest pairs them the other way round: 0.5 - 0.2 = 0.3. Outside the period
        // both are back at 0, so the sums must not carry over from the hour before.
        EXPECT_FLOAT_EQ(data.RegionV[0].m_scheduledExportMin, active ? 0.1f - 0.3f : 0.0f) << hour;
        EXPECT_FLOAT_EQ(data.RegionV[0].m_scheduledExportMax, active ? 0.5f - 0.2f : 0.0f) << hour;
        EXPECT_FLOAT_EQ(data.RegionV[1].m_scheduledExportMin, active ? 0.2f - 0.5f : 0.0f) << hour;
        EXPECT_FLOAT_EQ(data.RegionV[1].m_scheduledExportMax, active ? 0.3f - 0.1f : 0.0f) << hour;
    }
    // The day after the end date, when the sale has to be switched off.
    TQHourlyUpdater().updateTransactions(data, {2013, 5, 3}, 1);
    EXPECT_FALSE(data.MultiMarketTransactionV[0].m_active);
}

// ---- Interfaces ----

InterfaceLimitRow LimitRow(int year, float value) {
    // The same limit in all twelve months. Year 0 marks the row used for years that have no row of
    // their own.
    InterfaceLimitRow row;
    row.m_year = year;
    for (float& v : row.m_values) v = value;
    return row;
}

InterfaceHourlyLimitRow HourRow(int year, int month, int day, float value) {
    InterfaceHourlyLimitRow row;
    row.m_date = CalendarDate(year, month, day);
    // Each hour gets its own value, value + hour, so a wrong hour shows up in the result. With
    // value 286, hour 14 holds 300 and hour 15 holds 301.
    for (int h = 0; h < 24; ++h) row.m_hour[h] = value + h + 1;
    return row;
}

TEST(InterfaceLimitTest, MonthlyRowsHourlyRowsAndTheirOrder) {
    LogCapture log;
    Interface itf;
    itf.m_interfaceName = "North";
    itf.m_monthlyMaxLimits = {LimitRow(0, 500), LimitRow(2012, 700)};
    itf.m_monthlyMinLimits = {LimitRow(0, -500)};
    // 5 July: Hour14 = 300 (value 286 + 14); a second 5 July row is not used.
    itf.m_maxHourlyLimits = {HourRow(2012, 7, 5, 286), HourRow(2012, 7, 5, 0), HourRow(2012, 8, 1, 0)};
    int year = 2011;
    // The year's monthly row has to be selected before the hourly limits are set. There is no row
    // for 2011, so the year 0 row with 500 applies, while 2012 has its own row with 700.
    itf.SelectLimitYear(year);
    itf.SetHourlyLimits({2011, 7, 5}, 14);
    EXPECT_EQ(itf.m_maxLimit, 500.0f);
    year = 2012;
    itf.SelectLimitYear(year);
    // The day before the first hourly row, when the monthly limit still holds.
    itf.SetHourlyLimits({2012, 7, 4}, 14);
    EXPECT_EQ(itf.m_maxLimit, 700.0f);
    itf.SetHourlyLimits({2012, 7, 5}, 14);
    EXPECT_EQ(itf.m_maxLimit, 300.0f);
    itf.SetHourlyLimits({2012, 7, 5}, 15);
    EXPECT_EQ(itf.m_maxLimit, 301.0f);
    // The second 5 July row has to be passed over here, and the monthly limit returns because an
    // hourly row counts for its own day only.
    itf.SetHourlyLimits({2012, 7, 6}, 14);
    EXPECT_EQ(itf.m_maxLimit, 700.0f);
    // Back in time (a new trial) and forward past every row.
    itf.SetHourlyLimits({2012, 7, 5}, 1);
    EXPECT_EQ(itf.m_maxLimit, 287.0f);
    itf.SetHourlyLimits({2012, 12, 31}, 1);
    EXPECT_EQ(itf.m_maxLimit, 700.0f);
    EXPECT_EQ(itf.m_minLimit, -500.0f);

    itf.m_monthlyMinLimits = {LimitRow(0, 600)};
    itf.m_maxHourlyLimits.clear();
    itf.m_monthlyMaxLimits = {LimitRow(0, 500)};
    // The rows were replaced after limits had been read from them, so the row state is reset
    // before the next hour is set. The minimum of 600 now exceeds the maximum of 500, and both
    // limits are replaced, not just one.
    itf.ResetLimitRows();
    itf.SetHourlyLimits({2012, 3, 1}, 1);
    EXPECT_EQ(itf.m_maxLimit, 99999.0f);
    EXPECT_EQ(itf.m_minLimit, -99999.0f);
    EXPECT_NE(log.File().find("Warning:  *** Interface North Min Limit > Max Limit at this hour.The program set the "
                              "Max/Min Limits to 99999/-99999 for this hour. \n"),
              std::string::npos) << log.File();
    // The warning goes to the log file but not to the console.
    EXPECT_EQ(log.Console().find("Min Limit"), std::string::npos);
}

// The minimum is compared with the maximum plus 1e-6 in double: a minimum
// one float step above 0.250001 is above the bound although it does not
// exceed the float sum 0.25f + 1e-6f.
TEST(InterfaceLimitTest, MinAboveMaxComparedInDouble) {
    // In the second case 0.01f is slightly less than 0.01, so the double bound lies just under
    // 0.010001 and the minimum exceeds it. The third case is the float step just below 0.250001,
    // which stays within the bound.
    struct Case {
        float max, min;
        bool replaced;
    } cases[] = {
        {0.25f, 0.250001013f, true},
        {0.01f, 0.010001f, true},
        {0.25f, 0.250000983f, false},
        {0.25f, 0.25f, false},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Interface itf;
        itf.m_interfaceName = "East";
        itf.m_monthlyMaxLimits = {LimitRow(0, c.max)};
        itf.m_monthlyMinLimits = {LimitRow(0, c.min)};
        itf.ResetLimitRows();
        itf.SetHourlyLimits({2012, 3, 1}, 1);
        EXPECT_EQ(itf.m_maxLimit, c.replaced ? 99999.0f : c.max) << c.min;
        EXPECT_EQ(itf.m_minLimit, c.replaced ? -99999.0f : c.min) << c.min;
        // The warning has to appear exactly when the limits are replaced.
        EXPECT_EQ(log.File().find("Min Limit > Max Limit") != std::string::npos, c.replaced) << c.min;
    }
}

TEST(InterfaceLimitTest, SeriesOfTheHour) {
    Interface itf;
    itf.m_hasTemporalData = true;
    itf.m_monthlyMaxLimits = {LimitRow(0, 500)};
    itf.m_monthlyMinLimits = {LimitRow(0, -500)};
    itf.ResetLimitRows();
    itf.m_maxLimitSeries.push_back(Item(2012, 3, 1, 1, 400));
    itf.m_overLoadCostSeries.push_back(Item(2012, 1, 1, 1, 75));
    itf.m_penaltyBackward = 10;
    itf.ResizeRampEntries(3);
    itf.m_ifUseRampingPenalty = {true, false, true};
    // A ramp entry takes a series value when its hour reference equals the value's slot and its
    // ramping penalty is in use. For slot 2 that is entry 0 alone: entry 1 has the right reference
    // but is switched off, and entry 2 is on but refers to 1.
    itf.m_hourReference = {2, 2, 1};
    TemporalDataItem ramp = Item(2012, 1, 1, 3, 45);
    ramp.m_slot = 2;
    itf.m_rampUpLimitSeries.push_back(ramp);

    // The last hour before the March entry of the limit series, so the monthly 500 still holds.
    // The cost series already sets the forward penalty to 75, while the backward penalty has no
    // series value and stays 10.
    itf.SetHourlyLimits({2012, 2, 28}, 24);
    itf.UpdateHourly(false, {2012, 2, 28}, 24);
    EXPECT_EQ(itf.m_maxLimit, 500.0f);
    EXPECT_EQ(itf.m_penaltyForward, 75.0f);
    EXPECT_EQ(itf.m_penaltyBackward, 10.0f);
    EXPECT_EQ(itf.m_rampUpLimit, (std::vector<float>{45, 0, 0}));
    itf.SetHourlyLimits({2012, 3, 1}, 1);
    itf.UpdateHourly(false, {2012, 3, 1}, 1);
    EXPECT_EQ(itf.m_maxLimit, 400.0f);
    // The series value is written into every month of the limit row, the earlier months included.
    // That is why November still reads 400 below.
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(itf.m_monthlyMaxLimits[0].Month(m), 400.0f) << m;
    itf.SetHourlyLimits({2012, 11, 1}, 1);
    EXPECT_EQ(itf.m_maxLimit, 400.0f);
}

TEST(InterfaceLimitTest, TransmissionStepConvertsAndResetsNomograms) {
    TQData data;
    data.TQControl.m_baseMVA = 100.0f;
    Interface itf;
    itf.m_monthlyMaxLimits = {LimitRow(0, 250)};
    itf.m_monthlyMinLimits = {LimitRow(0, -100)};
    itf.ResetLimitRows();
    // The vector holds a copy, so results are read from data and not from the local interface.
    data.InterfaceV = {itf};
    Nomogram nomogram;
    nomogram.m_c = 5.0f;
    nomogram.m_c2 = 6.0f;
    nomogram.m_cmtLimit = 1.0f;  // as a conditional constraint left it
    nomogram.m_hasTemporalData = true;
    // The series changes m_c, and the limit of the hour is then taken from m_c. The preset 1 must
    // therefore give way to 5 before the entry starts and to 4 from 1 June on.
    nomogram.m_cmtLimitSeries.push_back(Item(2012, 6, 1, 1, 4.0));
    nomogram.m_cmtPenaltySeries.push_back(Item(2012, 6, 1, 1, 99.0));
    nomogram.m_penalty2 = 20.0f;
    data.NomogramV = {nomogram};
    UpdateTransmissionLimitsHourly(data, {2012, 5, 31}, 24);
    EXPECT_FLOAT_EQ(data.InterfaceV[0].m_maxLimit, 2.5f);
    EXPECT_FLOAT_EQ(data.InterfaceV[0].m_hourMinLimit, -1.0f);
    // The dispatch's conditional constraints and contingency checks start
    // from these limits of the hour.
    ASSERT_EQ(data.m_dispatchRecords.m_interfaces.size(), 1u);
    EXPECT_FLOAT_EQ(data.m_dispatchRecords.m_interfaces[0].m_baseMaxLimit, 2.5f);
    EXPECT_FLOAT_EQ(data.m_dispatchRecords.m_interfaces[0].m_baseMinLimit, -1.0f);
    EXPECT_FLOAT_EQ(data.m_dispatchRecords.m_interfaces[0].m_contingencyLimit, 2.5f);
    EXPECT_EQ(data.NomogramV[0].m_cmtLimit, 5.0f);
    EXPECT_EQ(data.NomogramV[0].m_dspLimit, 6.0f);
    UpdateTransmissionLimitsHourly(data, {2012, 6, 1}, 1);
    EXPECT_EQ(data.NomogramV[0].m_c, 4.0f);
    EXPECT_EQ(data.NomogramV[0].m_cmtLimit, 4.0f);
    EXPECT_EQ(data.NomogramV[0].m_penalty, 99.0f);
    // The second penalty has no series entry and keeps its value.
    EXPECT_EQ(data.NomogramV[0].m_penalty2, 20.0f);
}

// ---- Wheeling ----

TEST(WheelingTest, TariffsAndAmountsIntoTheTierInterfaces) {
    std::vector<Interface> tiers(3);
    WheelingCharge charge;
    charge.m_hasTemporalData = true;
    charge.m_tierInterfaces[0] = 0;
    charge.m_tierInterfaces[1] = 1;
    charge.m_tierInterfaces[2] = 2;
    // Tariffs add up over the tiers: the second tier costs 5 + 3 = 8 forward, using the first
    // tier's table tariff as its base.
    charge.m_forwardTariff = 5.0f;
    charge.m_forwardMW2 = 100.0f;  // table MW
    charge.m_forwardTariff2Series.push_back(Item(2012, 1, 1, 1, 3.0));
    charge.m_forwardMW3Series.push_back(Item(2012, 1, 1, 1, 0.2));  // 20 MW, per unit
    charge.UpdateHourly(false, {2012, 1, 1}, 1, tiers, 100.0f);
    EXPECT_FLOAT_EQ(tiers[1].m_penaltyForward, 8.0f);
    EXPECT_FLOAT_EQ(tiers[2].m_maxLimit, 1.201f);  // 100 MW / 100 + 0.001 + 0.2
    // The first tariff has no series entry in this hour, so the penalty of the first tier's
    // interface is not written, although the 5 did count in the second tier.
    EXPECT_EQ(tiers[0].m_penaltyForward, 0.0f);

    charge.m_forwardTariffSeries.push_back(Item(2012, 1, 1, 2, 6.0));
    // Series amounts are already per unit, unlike the table MW, and replace the table amount: the
    // second tier's limit is 0.5 + 0.001 = 0.501. The third tier keeps its 0.2 from hour 1, giving
    // 0.5 + 0.001 + 0.2 = 0.701.
    charge.m_forwardMW2Series.push_back(Item(2012, 1, 1, 2, 0.5));
    charge.m_backwardMW2Series.push_back(Item(2012, 1, 1, 2, 0.4));
    charge.UpdateHourly(false, {2012, 1, 1}, 2, tiers, 100.0f);
    EXPECT_FLOAT_EQ(tiers[0].m_penaltyForward, 6.0f);
    EXPECT_FLOAT_EQ(tiers[1].m_penaltyForward, 9.0f);
    EXPECT_FLOAT_EQ(tiers[1].m_maxLimit, 0.501f);
    EXPECT_FLOAT_EQ(tiers[1].m_minLimit, -0.401f);
    EXPECT_FLOAT_EQ(tiers[2].m_maxLimit, 0.701f);
}

// The 0.001 per unit of a step is added in double and the sum rounded once.
TEST(WheelingTest, StepLimitsAddTheMarginInDouble) {
    std::vector<Interface> tiers(3);
    WheelingCharge charge;
    charge.m_hasTemporalData = true;
    for (int k = 0; k < 3; ++k) charge.m_tierInterfaces[k] = k;
    charge.m_forwardMW2Series.push_back(Item(2012, 1, 1, 1, 0.0002));
    // A negative backward amount counts by its size, so the minimum limit mirrors the maximum one.
    charge.m_backwardMW2Series.push_back(Item(2012, 1, 1, 1, -0.0002));
    charge.UpdateHourly(false, {2012, 1, 1}, 1, tiers, 100.0f);
    // 0.0002f + 0.001 is 0.00119999994f; the float sum would give 0.00120000006f.
    EXPECT_EQ(tiers[1].m_maxLimit, 0.00119999994f);
    // The comparison is exact because a tolerant float check accepts a few rounding steps and
    // would not tell the two sums apart.
    EXPECT_EQ(tiers[1].m_minLimit, -0.00119999994f);

    charge.m_forwardMW2Series.clear();
    charge.m_backwardMW2Series.clear();
    charge.m_forwardMW2Series.push_back(Item(2012, 1, 1, 2, 0.01));
    charge.m_forwardMW3Series.push_back(Item(2012, 1, 1, 2, 0.03));
    charge.m_backwardMW2Series.push_back(Item(2012, 1, 1, 2, 0.01));
    charge.m_backwardMW3Series.push_back(Item(2012, 1, 1, 2, -0.03));
    charge.UpdateHourly(false, {2012, 1, 1}, 2, tiers, 100.0f);
    // 0.01f + 0.001 + 0.03f is 0.0409999974f; in float steps 0.0410000011f.
    EXPECT_EQ(tiers[2].m_maxLimit, 0.0409999974f);
    EXPECT_EQ(tiers[2].m_minLimit, -0.0409999974f);
}

// ---- Areas and regions ----

TEST(AreaRegionUpdateTest, DailyLoadModifiers) {
    TQData data;
    TwoRegions(data);
    LoadArea& area = data.LoadAreaV[0];
    area.m_hasTemporalData = true;
    area.m_areaLoadMultiplierSeries.push_back(Item(2013, 4, 2, 1, 1.1));
    area.m_areaLoadAdderSeries.push_back(Item(2013, 4, 2, 1, 5.0));
    area.m_areaLoadAdderSeries.push_back(Item(2013, 4, 3, 1, 0.0));
    LoadArea& plain = data.LoadAreaV[1];
    // Index of the first hour of 2 April: (92 - 1) x 24 = 2184. The loads are filled from one day
    // before it to one day after.
    const int day2 = (DayOfYear(2013, 4, 2) - 1) * 24;
    for (int h = 0; h < 72; ++h) {
        area.m_hourlyLoad[static_cast<std::size_t>(day2 - 24 + h)] = 100.0f;
        plain.m_hourlyLoad[static_cast<std::size_t>(day2 - 24 + h)] = 100.0f;
    }
    data.TQControl.m_marketType = 1;
    ApplyAreaLoadModifiers(data, {2013, 4, 2});
    EXPECT_EQ(area.m_hourlyLoad[day2], 100.0f);  // market type 1: never
    data.TQControl.m_marketType = 2;
    // The days are applied in order and the hourly loads are changed in place. On 2 April the
    // multiplier comes before the adder, 100 x 1.1 + 5 = 115. On 3 April the multiplier is still
    // in force, but the adder of 0 has ended the 5, giving 110.
    for (int d = 1; d <= 3; ++d) ApplyAreaLoadModifiers(data, {2013, 4, d});
    for (int h = 0; h < 24; ++h) {
        EXPECT_EQ(area.m_hourlyLoad[day2 - 24 + h], 100.0f) << "the day before, hour " << h + 1;
        EXPECT_FLOAT_EQ(area.m_hourlyLoad[day2 + h], 115.0f) << "hour " << h + 1;
        EXPECT_FLOAT_EQ(area.m_hourlyLoad[day2 + 24 + h], 110.0f) << "adder 0 ignored, hour " << h + 1;
        EXPECT_EQ(plain.m_hourlyLoad[day2 + h], 100.0f);
    }
}

TEST(AreaRegionUpdateTest, MonthlyCoefficients) {
    Region region;
    region.m_hasTemporalData = true;
    // An entry counts for a month only if it has started by the first day of that month. The one
    // of 1 June applies in June, but those of 15 March and 15 September wait until April and
    // October. A wind factor of 0 is a real value and is not ignored.
    region.m_windCoefficientFactorSeries.push_back(Item(2012, 6, 1, 1, 0.8));
    region.m_windCoefficientFactorSeries.push_back(Item(2012, 9, 15, 1, 0.0));
    region.m_solarCoefficientFactorSeries.push_back(Item(2012, 3, 15, 1, 1.3));
    const std::vector<std::pair<int, int>> months = {{2012, 1}, {2012, 3}, {2012, 4}, {2012, 6}, {2012, 9}, {2012, 10}, {2013, 2}};
    const std::vector<std::pair<float, float>> expected = {{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.3f}, {0.8f, 1.3f},
                                                           {0.8f, 1.3f}, {0.0f, 1.3f}, {0.0f, 1.3f}};
    for (std::size_t k = 0; k < months.size(); ++k) {
        // The pairs hold year then month, while the method takes the month first.
        region.UpdateMonthly(false, months[k].second, months[k].first);
        EXPECT_FLOAT_EQ(region.m_windCoefficient, expected[k].first) << months[k].first << "/" << months[k].second;
        EXPECT_FLOAT_EQ(region.m_solarCoefficient, expected[k].second) << months[k].first << "/" << months[k].second;
    }
}

TEST(AreaRegionUpdateTest, RequirementEntriesOfTheHour) {
    TQData data;
    TwoRegions(data);
    data.LoadAreaV.resize(3);
    data.CombinedAreaRegionV.resize(1);
    // Modelled services: RDR, SR (positions 0 and 1); FUR is not modelled.
    data.TQControl.m_asTypeCount = 2;
    data.TQControl.m_asTypes[0] = 0;
    data.TQControl.m_asTypes[1] = 3;
    // One row for each area, then each region, then the system, then each combined group: areas 0
    // to 2, regions 3 and 4, system 5, group 6. The column is the service's position in m_asTypes,
    // not its type number.
    const std::size_t rows = 3 + 2 + 1 + 1;
    data.m_asZones.assign(rows, std::vector<ASZoneService>(2));
    data.m_asZonesPeak = data.m_asZones;
    data.m_asZonesOffPeak = data.m_asZones;

    CombinedAreaRegion& group = data.CombinedAreaRegionV[0];
    group.m_hasTemporalData = true;
    // Only a value near 1 enforces the service, so the four hours give on, off, on, off. The 2.0
    // shows that a larger value does not count as on.
    auto& sr = group.m_asRequirementSeries[kASRequirementSR];
    sr[kASRequirementEnforce].push_back(Item(2012, 1, 1, 1, 1.0));
    sr[kASRequirementEnforce].push_back(Item(2012, 1, 1, 2, 0.5));
    sr[kASRequirementEnforce].push_back(Item(2012, 1, 1, 3, 1.0));
    sr[kASRequirementEnforce].push_back(Item(2012, 1, 1, 4, 2.0));
    sr[kASRequirementPercent].push_back(Item(2012, 1, 1, 1, 7.0));
    // A value for a service that is not modelled has no column, so it must not end up in another
    // service's entry.
    group.m_asRequirementSeries[kASRequirementFUR][kASRequirementMWAdder].push_back(Item(2012, 1, 1, 1, 9.0));
    group.m_reserveProfileSeries.push_back(Item(2012, 1, 1, 5, 33.0));
    Region& region = data.RegionV[1];
    region.m_hasTemporalData = true;
    region.m_spinReservePercentProfileSeries.push_back(Item(2012, 1, 1, 1, 0.4));
    region.m_asRequirementSeries[kASRequirementRDR][kASRequirementMWAdder].push_back(Item(2012, 1, 1, 1, 12.0));

    // An hour writes its values to the table of the hour and to either the peak or the off-peak
    // table, depending on this flag.
    data.m_isPeakHour = true;
    UpdateAreaRegionsHourly(data, {2012, 1, 1}, 1);
    EXPECT_TRUE(data.m_asZones[6][1].m_enforced);   // first combined: row 3 + 2 + 1
    EXPECT_TRUE(data.m_asZonesPeak[6][1].m_enforced);
    EXPECT_FALSE(data.m_asZonesOffPeak[6][1].m_enforced);
    EXPECT_EQ(data.m_asZones[6][1].m_percent, 7.0f);
    for (const ASZoneService& entry : data.m_asZones[5]) {  // the system row
        EXPECT_FALSE(entry.m_enforced);
        EXPECT_EQ(entry.m_mwAdder, 0.0f);
    }
    EXPECT_EQ(data.m_asZones[6][0].m_mwAdder, 0.0f);  // FUR not modelled
    EXPECT_EQ(data.m_asZones[4][0].m_mwAdder, 12.0f);  // second region: row 3 + 1
    EXPECT_EQ(region.m_spinPortion, 0.4f);
    EXPECT_EQ(group.m_reserveProfileMW, 0.0f);

    data.m_isPeakHour = false;
    const std::vector<bool> enforced = {true, false, true, false};
    for (int hour = 2; hour <= 5; ++hour) {
        UpdateAreaRegionsHourly(data, {2012, 1, 1}, hour);
        // Hour 5 has no ENFORCE entry; it is run for the reserve profile that starts there.
        if (hour <= 4) {
            EXPECT_EQ(data.m_asZones[6][1].m_enforced, enforced[static_cast<std::size_t>(hour - 1)]) << hour;
        }
    }
    EXPECT_FALSE(data.m_asZonesOffPeak[6][1].m_enforced);
    EXPECT_TRUE(data.m_asZonesPeak[6][1].m_enforced);  // the off-peak hours left it
    EXPECT_EQ(group.m_reserveProfileMW, 33.0f);
}

// An ENFORCE value enforces the service when it lies within 1e-6 of 1; the
// float steps just inside and just outside that distance on both sides.
TEST(AreaRegionUpdateTest, EnforceWithinAMillionthOfOne) {
    // Moves n float steps up from the start value, or down when n is negative. Below 1 the steps
    // are half as wide as above it, so the same distance takes 16 steps down but 8 steps up.
    auto steps = [](float from, int n) {
        for (int i = 0; i < std::abs(n); ++i) from = std::nextafter(from, n > 0 ? 2.0f : 0.0f);
        return from;
    };
    const struct {
        float value;
        bool enforced;
    } cases[] = {
        {1.0f, true},
        {steps(1.0f, 8), true},     // 1 + 9.5e-7
        {steps(1.0f, 9), false},    // 1 + 1.07e-6
        {steps(1.0f, -16), true},   // 1 - 9.5e-7
        {steps(1.0f, -17), false},  // 1 - 1.01e-6
        {0.5f, false},
        {2.0f, false},
    };
    for (const auto& c : cases) {
        // Fresh data for each case, so an enforcement set by one value cannot carry over to the
        // next.
        TQData data;
        data.LoadAreaV.resize(1);
        data.TQControl.m_asTypeCount = 1;
        data.TQControl.m_asTypes[0] = 3;
        // Two rows: the single area and the system.
        data.m_asZones.assign(2, std::vector<ASZoneService>(1));
        data.m_asZonesPeak = data.m_asZones;
        data.m_asZonesOffPeak = data.m_asZones;
        LoadArea& area = data.LoadAreaV[0];
        area.m_hasTemporalData = true;
        area.m_asRequirementSeries[kASRequirementSR][kASRequirementEnforce].push_back(Item(2012, 1, 1, 1, c.value));
        UpdateAreaRegionsHourly(data, {2012, 1, 1}, 1);
        EXPECT_EQ(data.m_asZones[0][0].m_enforced, c.enforced) << std::setprecision(9) << c.value;
        EXPECT_EQ(data.m_asZonesOffPeak[0][0].m_enforced, c.enforced) << std::setprecision(9) << c.value;
    }
}

// ---- Look-ahead year ----

TEST(LookAheadTest, ClassesOfADay) {
    // Class 3 covers each of the two daily peaks, hours 8 and 19, with one neighbour on either
    // side. The load alone does not decide: 100 is class 3 at hour 8 but class 2 at hour 17.
    const std::array<double, 24> day = {60, 55, 50, 50, 55, 70, 90, 100, 95, 90, 85, 80,
                                        80, 82, 85, 90, 100, 120, 130, 125, 110, 90, 75, 65};
    const std::array<int, 24> classes = {1, 1, 1, 1, 1, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 2, 2, 2, 1};
    EXPECT_EQ(ClassifyDayHours(day), classes);
    std::array<double, 24> flat;
    flat.fill(80);
    std::array<int, 24> flatClasses;
    flatClasses.fill(2);
    flatClasses[22] = flatClasses[23] = 3;
    EXPECT_EQ(ClassifyDayHours(flat), flatClasses);
    std::array<double, 24> steps;
    // The load climbs from 50 to a single peak of 135 at hour 18 and falls to 105 at hour 24.
    // Besides the hours around the peak, the last two hours come out as class 3, as they do on a
    // flat day.
    for (int h = 0; h < 24; ++h) steps[static_cast<std::size_t>(h)] = h <= 17 ? 50 + 5 * h : 135 - 5 * (h - 17);
    const std::array<int, 24> stepClasses = {1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 2, 2, 2, 3, 3};
    EXPECT_EQ(ClassifyDayHours(steps), stepClasses);
    // The walk left from the peak stops at index 1: the first hour is not
    // flattened, and the second hour keeps its value as the level's left end
    // (80 here), which makes it the second peak.
    std::array<double, 24> early;
    early.fill(75);
    early[0] = 10;
    for (int h = 1; h <= 11; ++h) early[static_cast<std::size_t>(h)] = h == 1 ? 80 : 79 + h;
    early[12] = 100;
    early[13] = 70;
    std::array<int, 24> earlyClasses;
    earlyClasses.fill(2);
    // The neighbours of a peak are class 3 whatever their load. Index 0 is included although its
    // 10 is the lowest load of the day.
    for (int h : {0, 1, 2, 11, 12, 13}) earlyClasses[static_cast<std::size_t>(h)] = 3;
    EXPECT_EQ(ClassifyDayHours(early), earlyClasses);
}

// Kept at file level because the allocation function has no state of its own; it must be set to 0
// before a counted run.
int g_allocatedMonths = 0;
int CountingAllocation(int month, int, TQData& data) {
    ++g_allocatedMonths;
    // Fills the month's output of every unit, external ones included, with 10 x month: 70 for July
    // and 80 for August. The month can then be read off the yearly arrays.
    for (HydroUnit& unit : data.HydroGenV) std::fill(unit.m_monthHourly.begin(), unit.m_monthHourly.end(), 10.0f * month);
    return 0;
}

TEST(LookAheadTest, YearOfAStudyStartingInJuly) {
    LogCapture log;
    TQData data;
    data.m_instanceName = "CommitData_LookAhead";
    data.TQControl.m_startDate = CalendarDate(2013, 7, 1);
    data.TQControl.m_endDate = CalendarDate(2014, 12, 31);
    TwoRegions(data);
    for (LoadArea& area : data.LoadAreaV) std::fill(area.m_hourlyLoad.begin(), area.m_hourlyLoad.end(), 100.0f);
    HydroUnit hydro;
    hydro.RegionIndex = 0;
    // The retirement date lies well past the end of the study, so it does not limit the units'
    // output.
    hydro.RetirementDate = OleDateTime(2050, 1, 1);
    HydroUnit externalHydro = hydro;
    externalHydro.RegionIndex = 1;
    data.HydroGenV = {hydro, externalHydro};

    // The allocation is not built yet: the preparation fails loudly.
    EXPECT_EQ(YearlyUpdater().PrepareLookAheadYear(2013, data), 1);
    EXPECT_NE(log.Console().find("Error: HydroPSDispatchMonth is not available in this build. \n"), std::string::npos);

    SetMonthlyHydroAllocation(CountingAllocation);
    g_allocatedMonths = 0;
    EXPECT_EQ(YearlyUpdater().PrepareLookAheadYear(2013, data), 0);
    // The allocation function is shared by the whole program and is cleared so that later tests do
    // not run with it.
    SetMonthlyHydroAllocation(nullptr);
    // The study starts in July, so only July to December of 2013 are allocated.
    EXPECT_EQ(g_allocatedMonths, 6);
    EXPECT_NE(log.File().find("Yearly update for CommitData_LookAhead data\n"), std::string::npos);
    const int july = (DayOfYear(2013, 7, 1) - 1) * 24;
    EXPECT_EQ(data.m_yearSystemLoad[0], 200.0f);  // the external region's area left out
    // Hydro output begins with the first hour of July. Before that it stays 0 and the net load
    // equals the system load of 200; from July on it is 200 - 70 = 130.
    EXPECT_EQ(data.m_yearHydroOutput[july - 1], 0.0f);
    EXPECT_EQ(data.m_yearHydroOutput[july], 70.0f);
    EXPECT_EQ(data.m_yearNetLoad[july], 130.0f);
    EXPECT_EQ(data.m_yearNetLoad[0], 200.0f);
    // 31 days after 1 July is the first hour of August, where the second allocated month must
    // begin.
    EXPECT_EQ(data.HydroGenV[0].m_yearHourly[july + 24 * 31], 80.0f);
    // The external unit was given output by the allocation too, but its yearly output stays 0.
    EXPECT_EQ(data.HydroGenV[1].m_yearHourly[july], 0.0f);
    // There are 366 days of classes even though 2013 has only 365.
    ASSERT_EQ(data.m_hourClass.size(), 366u);
    EXPECT_EQ(data.m_hourClass[0][23], 3);  // a flat day
    EXPECT_EQ(data.m_hourClass[0][0], 2);
}

}  // namespace
