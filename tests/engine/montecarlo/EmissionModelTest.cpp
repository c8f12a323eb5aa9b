// The iterative allowance model: unit emission information, hourly
// accounting inside and outside the requirement period, convergence with
// its tolerance and limits, shortage cost, cost adders, marginal rates and
// the two reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TempFolder.h"
#include "engine/hydro/EmissionModel.h"

namespace {

// The type's ID as used in the rate rows. It differs from the type's position, which is 0 in the
// model's tables because SO2 is the only type.
constexpr int kSO2 = 3;

// One system group of SO2 over two units: G1 at 2 lb/MWh from its own
// EmissionRate row, G2 burning fuel 7 at the fuel's 0.5 lb/MMBtu.
struct Model {
    EmissionModel model;
    std::vector<std::vector<EmissionRequirement>> allYear;

    // Brings the model to the start of a first pass, in the order groups, unit rates, year start,
    // requirements, allowances. Checks use EXPECT because the ASSERT macros cannot be used in a
    // constructor.
    explicit Model(float allowanceTon, float tolerance, float creditCost, bool enforce = true) {
        EXPECT_EQ(model.Initialize(1, {"SO2"}, 5), 0);
        model.BuildSystemGroups({kSO2}, 2, 0);
        // Three rows for one unit and type: for 2020 the 2018 row is superseded and the 2021 row
        // lies in the future, which leaves 2 lb/MWh.
        const std::vector<UnitEmissionRateRow> unitRates{{0, 2018, 5, kSO2, 3.0f, 1}, {0, 2020, 5, kSO2, 2.0f, 1},
                                                         {0, 2021, 5, kSO2, 9.0f, 1}};
        const std::vector<FuelEmissionRate> fuelRates{{7, 2015, kSO2, 0.5f}, {5, 2015, kSO2, 1.5f}};
        // Each pair is a unit's primary and secondary fuel: G1 has fuel 5 twice, G2 has 7 and then
        // 5.
        model.FillUnitInfos({kSO2}, {{5, 5}, {7, 5}}, unitRates, fuelRates, 2020);
        EmissionRequirement r;
        r.m_enforce = enforce;
        r.m_allowanceTon = allowanceTon;
        r.m_startDate = CalendarDate(2020, 1, 1);
        r.m_endDate = CalendarDate(2020, 12, 31);
        r.m_relTolerance = tolerance;
        r.m_emCreditCost = creditCost;
        allYear.assign(1, {r});
        model.StartYear();
        EXPECT_EQ(model.DailyUpdate(allYear, 0), 0);
        EXPECT_EQ(model.ProrateAllowances(CalendarDate(2020, 1, 1), CalendarDate(2020, 12, 31)), 0);
    }
    // 600 lb from each unit on one day of the period.
    void EmitTwelveHundred() {
        std::vector<EmissionUnitHour> units(2);
        // G1 is rated per MWh, so its energy counts: 300 x 2 = 600 lb.
        units[0] = {true, 0.0f, 0.0f, 300.0f, 0.0f};
        // G2 is rated per MMBtu, so its fuel counts and its energy of 100 does not: 1200 x 0.5 =
        // 600 lb.
        units[1] = {true, 1200.0f, 0.0f, 100.0f, 0.0f};
        model.AccumulateHourlyEmission(units, CalendarDate(2020, 6, 1));
    }
    // The pass number goes up first because the convergence check compares it with the iteration
    // limit, and the yearly report uses it in its file name.
    void EndPass() {
        ++model.m_iteration;
        model.CheckConvergence();
        model.CalcShortageCost();
    }
};

TEST(EmissionModel, UnitInformationTakesTheLastRowNotAfterTheYearElseTheFuelRate) {
    Model m(0.5f, 0.1f, 10.0f);
    // Indexed by unit and then by type; within an entry, rate 0 is for the primary fuel and rate 1
    // for the secondary.
    const auto& infos = m.model.m_EMUnitInfos;
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_FLOAT_EQ(infos[0][0].m_emissionRate[0], 2.0f);
    EXPECT_EQ(infos[0][0].EmUnit[0], 1);
    EXPECT_FLOAT_EQ(infos[0][0].m_emissionRate[1], 0.0f);  // secondary fuel equal to the primary: none
    EXPECT_FLOAT_EQ(infos[1][0].m_emissionRate[0], 0.5f);
    EXPECT_EQ(infos[1][0].EmUnit[0], 0);
    // Fuel 5 differs from G2's primary fuel 7, so its own rate is kept.
    EXPECT_FLOAT_EQ(infos[1][0].m_emissionRate[1], 1.5f);
}

TEST(EmissionModel, AnExcessBeyondToleranceRaisesTheAdderAndShowsItsShortage) {
    TempFolder folder;
    Model m(0.5f, 0.1f, 10.0f);
    m.EmitTwelveHundred();
    // A day outside the period counts for the year only.
    std::vector<EmissionUnitHour> outside(2);
    // 50 MWh x 2 lb/MWh = 100 lb, the difference between the year's 1300 and the period's 1200.
    outside[0] = {true, 0.0f, 0.0f, 50.0f, 0.0f};
    EmissionModel& model = m.model;
    // Shortens only the period used for the hourly accounting. The allowance was prorated in the
    // constructor and stays at 1000 lb.
    model.m_requirements[0].m_periodEndInYear = CalendarDate(2020, 11, 30);
    model.AccumulateHourlyEmission(outside, CalendarDate(2020, 12, 5));
    m.EndPass();
    // A reference, so the checks after the later resets read the current values and not a copy.
    const EMRequirementBase& r = model.m_requirements[0];
    EXPECT_FLOAT_EQ(r.m_yearEmission, 1300.0f);
    EXPECT_FLOAT_EQ(r.m_periodEmission, 1200.0f);
    EXPECT_FLOAT_EQ(r.m_proratedAllowance, 1000.0f);
    // The excess is 200 lb on an allowance of 1000, or 0.2, above the tolerance of 0.1.
    EXPECT_FALSE(model.m_converged);
    // 200 lb of excess x 10 $/lb.
    EXPECT_FLOAT_EQ(r.m_shortageCost, 2000.0f);
    ASSERT_EQ(model.WriteYearlyEmission(folder.Path(), 2020, {"G1", "G2"}), 0);
    EXPECT_EQ(folder.Read("YearlyEM_Year2020_Iter1.csv"),
              "Unit total emission\n"
              "Unit#, Name,EM_Rate(Lb/MWh)_SO2, EM(Lb)_SO2, EMeffective(Lb)_SO2\n"
              "0,G1,2.000000,lb//MWh,700.000000,600.000000\n"
              "1,G2,0.500000,lb//MMBtu,600.000000,600.000000\n"
              "\n\nGroup total emission\n"
              "Group#, Name, EmType,EM(Lb), EMEF(Lb), Allow(Lb), AllowEF(Lb), Shortage(%), CreditCost($/lb), "
              "Cost($), CostAdder($/lb), converged\n"
              "0,System,SO2,1300.00,1200.00,1000.00,1000.00,20.00,10.000000,2000.00,0.000000,0\n"
              "\n");

    model.UpdateCostAdders({9.0f, 10.0f});
    // Equals the credit cost times the excess as a share of the emission: 10 x 200 / 1200.
    EXPECT_NEAR(r.m_costAdder, 1.666667f, 1e-5f);
    EXPECT_FALSE(r.m_capped);
    EXPECT_NEAR(model.m_EMUnitInfos[0][0].m_costAdder, 2.0f * 1.666667f, 1e-4f);         // lb/MWh
    EXPECT_NEAR(model.m_EMUnitInfos[1][0].m_costAdder, 0.5f * 1.666667f * 10.0f, 1e-4f);  // lb/MMBtu x heat rate
    EXPECT_NEAR(model.GroupCostAdder(1), 8.333335, 1e-4);

    // The next pass keeps the adders and starts its totals afresh.
    model.ResetAccumulators();
    EXPECT_EQ(r.m_periodEmission, 0.0f);
    EXPECT_EQ(model.m_EMUnitInfos[0][0].m_emissionLBAccu, 0.0f);
    EXPECT_NEAR(r.m_costAdder, 1.666667f, 1e-5f);
    // Unlike ResetAccumulators, the start of a year also clears the adders, both in the
    // requirement and in the units.
    model.StartYear();
    EXPECT_EQ(r.m_costAdder, 0.0f);
    EXPECT_EQ(model.m_EMUnitInfos[1][0].m_costAdder, 0.0f);
}

TEST(EmissionModel, ToleranceIsUsedAsStoredAndLimitsCountAsConverged) {
    struct Case {
        float allowanceTon, tolerance;
        bool converged;
    };
    // Against 0.5 ton (1000 lb) the excess is 0.2, so 0.25 accepts it and 0.1 does not. With an
    // allowance of 0 the excess counts as 1, so 0.99 fails and exactly 1.0 passes.
    for (const Case& c : {Case{0.5f, 0.25f, true}, Case{0.5f, 0.1f, false}, Case{0.0f, 0.99f, false},
                          Case{0.0f, 1.0f, true}}) {
        Model m(c.allowanceTon, c.tolerance, 10.0f);
        m.EmitTwelveHundred();
        m.EndPass();
        EXPECT_EQ(m.model.m_converged, c.converged) << c.allowanceTon << " " << c.tolerance;
    }
    TempFolder folder;
    Model within(0.5f, 0.25f, 10.0f);
    within.EmitTwelveHundred();
    within.EndPass();
    ASSERT_EQ(within.model.WriteYearlyEmission(folder.Path(), 2020, {"G1", "G2"}), 0);
    // Within tolerance the shortage is shown as 0.00 percent, yet the cost of the 200 lb is still
    // 2000.
    EXPECT_NE(folder.Read("YearlyEM_Year2020_Iter1.csv").find(",1000.00,1000.00,0.00,10.000000,2000.00,0.000000,1\n"),
              std::string::npos);

    // The iteration limit, all adders capped, or nothing enforced.
    Model limit(0.5f, 0.1f, 10.0f);
    limit.EmitTwelveHundred();
    // EndPass raises this to 5, the limit given to Initialize.
    limit.model.m_iteration = 4;
    limit.EndPass();
    EXPECT_TRUE(limit.model.m_converged);
    Model capped(0.0f, 0.1f, 1.0f);
    capped.EmitTwelveHundred();
    capped.EndPass();
    // The excess is there but the adder is not yet at its cap, so another pass is still
    // worthwhile.
    EXPECT_FALSE(capped.model.m_converged);
    capped.model.UpdateCostAdders({10.0f, 10.0f});
    EXPECT_TRUE(capped.model.m_requirements[0].m_capped);
    // The cap is the credit cost, here 1 $/lb.
    EXPECT_EQ(capped.model.m_requirements[0].m_costAdder, 1.0f);
    capped.model.ResetAccumulators();
    // The same emission again: the excess remains, but with the only requirement capped no higher
    // adder can reduce it.
    capped.EmitTwelveHundred();
    capped.EndPass();
    EXPECT_TRUE(capped.model.m_converged);
    Model loose(0.0f, 0.1f, 10.0f, false);
    loose.EmitTwelveHundred();
    loose.EndPass();
    EXPECT_TRUE(loose.model.m_converged);
}

TEST(EmissionModel, MarginalRatesFromTheOnePercentPassAndItsReport) {
    TempFolder folder;
    Model m(0.5f, 0.25f, 10.0f);
    m.EmitTwelveHundred();
    m.model.StoreBaseEmission();
    // 8784 = 366 x 24 hours, as 2020 is a leap year.
    std::vector<std::vector<float>> loads{std::vector<float>(8784, 100.0f), std::vector<float>(8784, 50.0f)};
    m.model.PerturbLoadForMER(loads, 2020);
    EXPECT_FLOAT_EQ(loads[0][0], 101.0f);
    EXPECT_FLOAT_EQ(loads[1][8783], 50.5f);
    // One percent of 100 + 50 is 1.5 for each hour, so the year gives 13176 MWh.
    EXPECT_NEAR(m.model.m_requirements[0].m_extraEnergy, 8784 * 1.5, 0.5);
    m.model.ResetAccumulators();
    // Emitting twice gives 2400 lb against the stored base of 1200, so the extra load accounts for
    // 1200 lb. The reset before it must leave the base and the extra energy alone.
    m.EmitTwelveHundred();
    m.EmitTwelveHundred();
    m.model.CalcMarginalEmissionRate();
    EXPECT_NEAR(m.model.m_requirements[0].m_marginalEmissionRate, 1200.0 / (8784 * 1.5), 1e-4);

    // A period outside the year: no extra energy, rate -999.
    Model outside(0.5f, 0.25f, 10.0f);
    outside.model.m_requirements[0].m_startDate = CalendarDate(2021, 1, 1);
    outside.model.m_requirements[0].m_endDate = CalendarDate(2021, 12, 31);
    // Prorating again is what marks the moved period as inactive and sets its allowance to 0.
    ASSERT_EQ(outside.model.ProrateAllowances(CalendarDate(2020, 1, 1), CalendarDate(2020, 12, 31)), 0);
    EXPECT_FALSE(outside.model.m_requirements[0].m_active);
    EXPECT_EQ(outside.model.m_requirements[0].m_proratedAllowance, 0.0f);
    outside.model.PerturbLoadForMER(loads, 2020);
    outside.model.CalcMarginalEmissionRate();
    // A marker used in place of a division by zero energy.
    EXPECT_EQ(outside.model.m_requirements[0].m_marginalEmissionRate, -999.0f);
    ASSERT_EQ(outside.model.WriteMER(folder.Path(), 2020), 0);
    EXPECT_EQ(folder.Read("MER_Year2020.csv"), "Group#, Name,MER_SO2(Lb/MWh)\n0,System,-999.000000\n\n");
}

TEST(EmissionModel, AllowancesAreProratedByDaysAndAPeriodAcrossYearsFails) {
    Model m(3.66f, 0.1f, 10.0f);
    ASSERT_EQ(m.model.ProrateAllowances(CalendarDate(2020, 1, 1), CalendarDate(2020, 1, 10)), 0);
    // 3.66 tons are 7320 lb; 10 of the period's 366 days leave 200 lb.
    EXPECT_NEAR(m.model.m_requirements[0].m_proratedAllowance, 7320.0f * 10.0f / 366.0f, 0.01f);
    // The period now runs from January 2020 into January 2021, which is refused with 1 instead of
    // being split.
    m.model.m_requirements[0].m_endDate = CalendarDate(2021, 1, 5);
    EXPECT_EQ(m.model.ProrateAllowances(CalendarDate(2020, 1, 1), CalendarDate(2020, 12, 31)), 1);
    // An iteration limit of 0 is refused as well.
    EXPECT_EQ(m.model.Initialize(1, {"SO2"}, 0), 1);
}

}  // namespace
