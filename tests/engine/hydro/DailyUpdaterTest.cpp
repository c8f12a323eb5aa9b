#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/CalendarDate.h"
#include "common/OleDateTime.h"
#include "engine/core/TQData.h"
#include "engine/hydro/DailyUpdater.h"
#include "LogCapture.h"

namespace {

const CalendarDate kDay(2012, 7, 15);
constexpr std::size_t kFirst = (197 - 1) * 24;  // 15 July 2012 is day 197

// One internal load area of 100 MW flat (200 MW at hour 14) with a fixed bus
// adder of 5 MW, and two bus loads: bus 1 (60 MW, 20 % area-level) and bus 2
// (40 MW).
void BuildCase(TQData& d) {
    d.TQControl.m_baseMVA = 100.0f;
    d.TQControl.m_startDate = CalendarDate(2012, 1, 1);
    d.TQControl.m_param102 = 1000;
    d.RegionV.resize(1);
    LoadArea area;
    area.m_regionPosition = 0;
    for (std::size_t h = 0; h < 24; ++h) area.m_hourlyLoad[kFirst + h] = h == 13 ? 200.0f : 100.0f;
    d.LoadAreaV.push_back(area);
    d.m_loadAreaCount = 1;
    BusLoad b1;
    b1.m_busID = 1;
    b1.m_loadAreaPosition = 0;
    b1.m_p = 60.0f;
    b1.m_nilaFraction = 0.2f;
    b1.m_nilaAdder = 0.05f;
    BusLoad b2 = b1;
    b2.m_busID = 2;
    b2.m_p = 40.0f;
    b2.m_nilaFraction = 0.0f;
    b2.m_nilaAdder = 0.0f;
    d.BusLoadV = {b1, b2};
    d.m_busLoadCount = 2;
    DispatchRecords& dr = d.m_dispatchRecords;
    dr.m_loadAreas.resize(1);
    dr.m_loadAreas[0].m_fixedAdderTotal = 0.05f;
    dr.m_loadAreas[0].m_psseLoadTotal = 95.0;
    dr.m_busLoads.resize(2);
    dr.m_busLoads[0].m_areaShare = 0.6f;
    dr.m_busLoads[1].m_areaShare = 0.4f;
}

}  // namespace

TEST(DailyUpdater, SummerFlagBothEndsInclusiveNeverWrapping) {
    struct Case {
        int start, end, month, day;
        bool summer;
    };
    const Case cases[] = {{601, 831, 5, 31, false}, {601, 831, 6, 1, true},  {601, 831, 8, 31, true},
                          {601, 831, 9, 1, false},  {1101, 301, 12, 15, false}, {1101, 301, 1, 15, false}};
    for (const Case& c : cases) {
        TQData d;
        d.TQControl.m_summerStart = c.start;
        d.TQControl.m_summerEnd = c.end;
        d.TQControl.m_startDate = CalendarDate(2012, 1, 1);
        ASSERT_EQ(DailyUpdater::update(CalendarDate(2012, c.month, c.day), d), 0);
        EXPECT_EQ(d.m_dailyUpdate.m_summerPeriod, c.summer) << c.start << "-" << c.end << " " << c.month << "/" << c.day;
        EXPECT_EQ(d.m_dispatchRecords.m_isSummer, c.summer);
    }
}

TEST(DailyUpdater, TraceLineOnlyWhenAsked) {
    LogCapture log;
    TQData d;
    d.TQControl.m_startDate = CalendarDate(2012, 1, 1);
    d.m_instanceName = "CommitData";
    d.m_trial = 1;
    ASSERT_EQ(DailyUpdater::update(kDay, d), 0);
    EXPECT_EQ(log.Text().find("Working on"), std::string::npos);
    d.m_dailyUpdate.m_traceDailyUpdate = true;
    ASSERT_EQ(DailyUpdater::update(kDay, d), 0);
    EXPECT_NE(log.Text().find("CommitData Working on: T1 7/15/2012"), std::string::npos) << log.Text();
}

TEST(DailyUpdater, BusLoadsSplitIntoBusAndAreaLevelParts) {
    TQData d;
    BuildCase(d);
    ASSERT_EQ(DailyUpdater::update(kDay, d), 0);
    const DispatchRecords& dr = d.m_dispatchRecords;
    // The peak is taken before the fixed adder leaves the area load.
    EXPECT_FLOAT_EQ(d.LoadAreaV[0].m_dayPeakLoad, 200.0f);
    EXPECT_FLOAT_EQ(d.LoadAreaV[0].m_hourlyLoad[kFirst], 95.0f);
    EXPECT_FLOAT_EQ(d.LoadAreaV[0].m_hourlyLoad[kFirst + 13], 195.0f);
    // Bus 1: P = 0.6 x 95 / 100 = 0.57 pu, 20 % of it area-level, plus the
    // fixed part 0.05; bus 2: 0.4 x 95 / 100.
    EXPECT_NEAR(dr.m_busLoads[0].m_dayLoad[0], 0.05f + 0.57f * 0.8f, 1e-6);
    EXPECT_NEAR(d.m_dailyUpdate.m_busAreaLevelLoad[0][0], 0.57f * 0.2f, 1e-6);
    EXPECT_NEAR(dr.m_busLoads[1].m_dayLoad[0], 0.38f, 1e-6);
    EXPECT_NEAR(dr.m_loadAreas[0].m_areaLevelLoad[0], 0.114f, 1e-6);
    EXPECT_NEAR(dr.m_busLoads[1].m_dayLoad[13], 0.78f, 1e-6);
    // Every MW of the area is somewhere: 95 = buses + area level - fixed part.
    const float total = dr.m_busLoads[0].m_dayLoad[5] + dr.m_busLoads[1].m_dayLoad[5] + dr.m_loadAreas[0].m_areaLevelLoad[5];
    EXPECT_NEAR(total * 100.0f, 100.0f, 1e-3);
}

// A conforming bus load's share of the area load is taken in single
// precision: share x load / MVA base, each step rounded to float.
TEST(DailyUpdater, ConformingBusLoadInSinglePrecision) {
    TQData d;
    BuildCase(d);
    d.m_dispatchRecords.m_loadAreas[0].m_fixedAdderTotal = 0.0f;
    d.m_dispatchRecords.m_busLoads[1].m_areaShare = 0.006f;
    d.LoadAreaV[0].m_hourlyLoad[kFirst] = 101.85f;
    ASSERT_EQ(DailyUpdater::update(kDay, d), 0);
    volatile float share = 0.006f, load = 101.85f, base = 100.0f;
    const float single = share * load / base;
    EXPECT_EQ(d.m_dispatchRecords.m_busLoads[1].m_dayLoad[0], single);
    EXPECT_NE(single, static_cast<float>(double(share) * double(load) / double(base)));
}

TEST(DailyUpdater, ADayPreparedAgainStartsFromItsFirstLoads) {
    TQData d;
    BuildCase(d);
    ASSERT_EQ(DailyUpdater::update(kDay, d), 0);
    const std::vector<float> once = d.LoadAreaV[0].m_hourlyLoad;
    const auto busOnce = d.m_dispatchRecords.m_busLoads[0].m_dayLoad;
    // The look-ahead moves on a day and back: the day is prepared twice more.
    ASSERT_EQ(DailyUpdater::update(CalendarDate(2012, 7, 16), d), 0);
    ASSERT_EQ(DailyUpdater::update(kDay, d), 0);
    ASSERT_EQ(DailyUpdater::PrepareDailyLoads(kDay, d), 0);
    for (std::size_t h = 0; h < 24; ++h) EXPECT_EQ(d.LoadAreaV[0].m_hourlyLoad[kFirst + h], once[kFirst + h]) << h;
    EXPECT_EQ(d.m_dispatchRecords.m_busLoads[0].m_dayLoad, busOnce);
    EXPECT_FLOAT_EQ(d.LoadAreaV[0].m_dayPeakLoad, 200.0f);

    // The year's loads set anew (here 1 % up): the day starts afresh from them.
    for (std::size_t h = 0; h < 24; ++h) d.LoadAreaV[0].m_hourlyLoad[kFirst + h] = h == 13 ? 202.0f : 101.0f;
    ASSERT_EQ(DailyUpdater::update(kDay, d), 0);
    EXPECT_FLOAT_EQ(d.LoadAreaV[0].m_hourlyLoad[kFirst], 96.0f);
    EXPECT_FLOAT_EQ(d.LoadAreaV[0].m_dayPeakLoad, 202.0f);
    ASSERT_EQ(DailyUpdater::update(kDay, d), 0);
    EXPECT_FLOAT_EQ(d.LoadAreaV[0].m_hourlyLoad[kFirst], 96.0f);
}

TEST(DailyUpdater, LossEstimatesAndTheirCap) {
    struct Case {
        float baseLoad, lossPercentage;
        double psseTotal;
        float expectedLoss0;  // MW at hour 1 (area load 95 MW after the adder)
    };
    // a = b = 0.5: loss = k (0.5 x^2 + 0.5 x).
    const Case cases[] = {
        {95.0f, 0.02f, 95.0, 1.9f},         // x = 1 -> k
        {190.0f, 0.02f, 95.0, 3.8f * 0.375f},  // x = 0.5 -> 0.375 k
        {0.0f, 0.02f, 95.0, 1.9f},          // no base load: the conforming bus load is the reference
        {0.0f, 2.0f, 0.005, 0.01f},         // reference at most 0.01: x = 1, loss = k
        {95.0f, 2.0f, 95.0, 95.0f},         // more loss than load: capped at the load
    };
    for (const Case& c : cases) {
        TQData d;
        BuildCase(d);
        d.TQControl.m_useLossModel = true;
        d.TQControl.m_removeLossesInLoads = true;
        d.LoadAreaV[0].m_baseLoadMW = c.baseLoad;
        d.LoadAreaV[0].m_lossPercentage = c.lossPercentage;
        d.m_dispatchRecords.m_loadAreas[0].m_psseLoadTotal = c.psseTotal;
        ASSERT_EQ(DailyUpdater::update(kDay, d), 0);
        EXPECT_NEAR(d.m_dailyUpdate.m_dayLoss[0][0], c.expectedLoss0, 1e-4) << c.baseLoad << " " << c.lossPercentage;
        const float w = 95.0f - c.expectedLoss0;
        EXPECT_NEAR(d.m_dispatchRecords.m_busLoads[1].m_dayLoad[0], 0.4f * w / 100.0f, 1e-6);
    }
}

TEST(DailyUpdater, DistributionByMonthAndPeriodMissingBusIsAFixedZero) {
    TQData d;
    BuildCase(d);
    d.TQControl.m_busLoadDistribution = true;
    d.TQControl.m_weekdayPeakStart = 8;
    d.TQControl.m_weekdayPeakEnd = 20;
    d.TQControl.m_weekendPeakStart = 8;
    d.TQControl.m_weekendPeakEnd = 20;
    BusLoadDistribution peak;
    peak.m_name = "SUMMER PEAK";
    peak.m_months = {6, 7};
    peak.m_touPeriods = {1, 1};
    peak.m_busLoad = {{1, 80.0f}};  // bus 2 missing
    peak.m_busFactor = {{1, 1.0f}};
    d.BusLoadDistributionV.push_back(peak);
    ASSERT_EQ(DailyUpdater::update(kDay, d), 0);
    const DispatchRecords& dr = d.m_dispatchRecords;
    // Off-peak hour 1: no distribution, the case's own shares.
    EXPECT_NEAR(dr.m_busLoads[1].m_dayLoad[0], 0.38f, 1e-6);
    // Peak hour 10: bus 1 takes the whole area, bus 2 is a 0 MW fixed load.
    EXPECT_NEAR(dr.m_busLoads[0].m_dayLoad[9], 0.05f + 0.95f * 0.8f, 1e-6);
    EXPECT_FLOAT_EQ(dr.m_busLoads[1].m_dayLoad[9], 0.0f);
    EXPECT_FLOAT_EQ(d.m_dailyUpdate.m_busAreaLevelLoad[1][9], 0.0f);
}

TEST(DailyUpdater, TrippedLoadsCarryTheirPartOfTheirBus) {
    TQData d;
    BuildCase(d);
    d.m_hasContingencyLoadOutage = true;
    PSSELoadRecord load;
    load.m_busLoadEntry = 0;
    load.m_totalP = 15.0f;  // a quarter of bus 1
    load.m_outage = true;
    d.PSSELoadV.push_back(load);
    ASSERT_EQ(DailyUpdater::update(kDay, d), 0);
    ASSERT_EQ(d.PSSELoadV[0].m_hourlyValues.size(), 24u);
    EXPECT_NEAR(d.PSSELoadV[0].m_hourlyValues[0], (0.05f + 0.57f) * 0.25f, 1e-6);
}

TEST(DailyUpdater, RememberedViolationsClearedEveryParameter102Days) {
    struct Case {
        int param102, day;
        bool cleared;
    };
    // Last clearing on 1 July.
    const Case cases[] = {{1, 2, true}, {7, 7, false}, {7, 8, true}, {7, 20, true}};
    for (const Case& c : cases) {
        TQData d;
        d.TQControl.m_startDate = CalendarDate(2012, 1, 1);
        d.TQControl.m_param102 = c.param102;
        d.m_dailyUpdate.m_violationResetDate = CalendarDate(2012, 7, 1);
        d.m_violationHistory.Violations.resize(3);
        d.m_violationHistory.NumViolations = 3;
        d.m_dispatchRecords.m_upperRowAdded = {1, 1};
        d.m_dispatchRecords.m_lowerRowAdded = {0, 1};
        ASSERT_EQ(DailyUpdater::update(CalendarDate(2012, 7, c.day), d), 0);
        EXPECT_EQ(d.m_violationHistory.NumViolations, c.cleared ? 0 : 3) << c.param102 << " " << c.day;
        EXPECT_EQ(d.m_dailyUpdate.m_violationResetDate == CalendarDate(2012, 7, c.day), c.cleared);
        EXPECT_EQ(d.m_dispatchRecords.m_upperRowAdded, (std::vector<std::uint8_t>{0, 0}));
        EXPECT_EQ(d.m_dispatchRecords.m_lowerRowAdded, (std::vector<std::uint8_t>{0, 0}));
    }
}

TEST(DailyUpdater, InServiceFlagsAndVirtualBidsOnlyInDayAhead) {
    for (int market : {1, 2}) {
        TQData d;
        d.TQControl.m_startDate = CalendarDate(2012, 1, 1);
        d.TQControl.m_marketType = market;
        ThermalUnit retired;
        retired.InService = true;
        retired.RetirementDate = CalendarDate(2012, 7, 1).ToOleDateTime();
        d.TGenV.push_back(retired);
        HydroUnit later;
        later.CommissionDate = CalendarDate(2012, 7, 10).ToOleDateTime();
        later.RetirementDate = CalendarDate(2040, 1, 1).ToOleDateTime();
        d.HydroGenV.push_back(later);
        VirtualBidUnit bid;
        bid.InService = true;
        bid.RetirementDate = CalendarDate(2012, 7, 1).ToOleDateTime();
        d.VirtualBidV.push_back(bid);
        ASSERT_EQ(DailyUpdater::update(kDay, d), 0);
        EXPECT_FALSE(d.TGenV[0].InService);
        EXPECT_TRUE(d.HydroGenV[0].InService);
        EXPECT_EQ(d.VirtualBidV[0].InService, market != 1) << market;
    }
}

TEST(DailyUpdater, CreditCostsOfTheDayReachEveryMember) {
    // SO2 (fuel based) and NOx (output based), one system group each. SO2's
    // allowance has two credit-cost periods: 5 $/lb to 14 July, 8 after;
    // NOx's one period ends in March. A CAES unit in the SO2 group at half
    // share burns 4 MMBtu/MWh of a 0.6 lb/MMBtu fuel.
    auto build = [](TQData& d, int option) {
        d.TQControl.m_startDate = CalendarDate(2012, 1, 1);
        d.TQControl.m_modelEmission = option;
        d.TQControl.m_emissionGroupMode = 2;
        d.m_EMTypeID = {1, 2};
        d.m_EMTypeBasis = {0, 1};
        d.m_numEmGroup = 2;
        d.m_fuelEmissionRates = {{3, 2010, 1, 0.6f}};
        d.m_EMRequirementsAllYear.assign(2, std::vector<EmissionRequirement>(1));
        EmissionRequirement& so2 = d.m_EMRequirementsAllYear[0][0];
        so2.v_m_startDate = {CalendarDate(2012, 1, 1), CalendarDate(2012, 7, 15)};
        so2.v_m_endDate = {CalendarDate(2012, 7, 14), CalendarDate(2012, 12, 31)};
        so2.v_m_emCreditCost = {5.0f, 8.0f};
        EmissionRequirement& nox = d.m_EMRequirementsAllYear[1][0];
        nox.v_m_startDate = {CalendarDate(2012, 1, 1)};
        nox.v_m_endDate = {CalendarDate(2012, 3, 31)};
        nox.v_m_emCreditCost = {2.0f};
        UnitEmissionData unit;
        unit.m_emissionGroups = {0, 1};
        unit.m_emissionGroupShares = {1.0f, 1.0f};
        d.m_thermalEmission.push_back(unit);
        CAESUnit caes;
        caes.FuelID = 3;
        caes.HeatRate = 4.0f;
        caes.m_emission.m_emissionGroups = {0};
        caes.m_emission.m_emissionGroupShares = {0.5f};
        d.CAESV.push_back(caes);
    };
    struct Case {
        int option;
        CalendarDate day;
        std::vector<float> thermal;
        float caesCost;  // $/MWh
    };
    const Case cases[] = {
        {3, CalendarDate(2012, 3, 1), {5.0f, 2.0f}, 4.0f * 0.6f * 5.0f * 0.5f},
        {3, CalendarDate(2012, 7, 14), {5.0f, 0.0f}, 4.0f * 0.6f * 5.0f * 0.5f},
        {3, CalendarDate(2012, 7, 15), {8.0f, 0.0f}, 4.0f * 0.6f * 8.0f * 0.5f},
        {2, CalendarDate(2012, 7, 15), {}, 0.0f},  // the year start's, kept all year
        {1, CalendarDate(2012, 7, 15), {}, 0.0f},  // fixed adders: no credit costs
    };
    for (const Case& c : cases) {
        TQData d;
        build(d, c.option);
        ASSERT_EQ(DailyUpdater::update(c.day, d), 0) << c.option;
        EXPECT_EQ(d.m_thermalEmission[0].m_emissionCreditCost, c.thermal) << c.option << " " << c.day.GetDay();
        EXPECT_NEAR(d.CAESV[0].m_emission.m_emissionCostPerMWh, c.caesCost, 1e-5) << c.option << " " << c.day.GetDay();
    }
}
