// Emission amounts and costs of the hour's thermal and CAES results.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/TQData.h"
#include "engine/output/writers/EmissionPrices.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

// Arbitrary but distinct IDs: they tie the unit's fuel fields to the rows of m_fuelEmissionRates,
// so a result shows which fuel's rate was taken.
constexpr int kPrimaryFuel = 5, kSecondaryFuel = 6;

// SO2 (type 1, fuel based) and NOx (type 2, output based) in one system group
// each; a 150 MW thermal unit at 120 MW burning 680 MMBtu on its primary fuel
// (500 at the first 100 MW block, 9 MMBtu/MWh above); credit costs 10 and
// 20 $/lb in force.
struct EmissionCase {
    // The order of these three members matters. d is bound to *owner, so owner has to be declared
    // first, and acc, built on d, comes last so that it is destroyed before the data it works on.
    std::unique_ptr<TQData> owner = std::make_unique<TQData>();
    TQData& d = *owner;
    std::unique_ptr<TQOutputAccumulator> acc;

    // Only the emission option varies between cases. acc stays null here, so a test can still
    // change d before the accumulator is built from it.
    explicit EmissionCase(int option) {
        d.TQControl.m_baseMVA = 100.0f;
        d.TQControl.m_modelEmission = option;
        // Mode 2 is used without filling m_emissionGroupList; the start-up test below switches to
        // mode 3 and gives each group its type there.
        d.TQControl.m_emissionGroupMode = 2;
        d.TQControl.m_numEmissionType = 2;
        d.TQControl.m_startDate = CalendarDate(2012, 1, 1);
        d.m_year = 2012;
        d.m_month = 7;
        d.m_day = 15;
        d.m_hour = 14;
        Bus bus;
        bus.BusID = 1;
        bus.m_lmp = 30.0f;
        d.BusV.push_back(bus);
        BuildKeyIndex({1}, d.m_minBusID, d.m_maxBusID, d.m_busIndex);
        // Parallel to m_EMTypeBasis by position, and the results follow the same order: index 0 of
        // m_emissionAmount and m_emissionCost is SO2, index 1 is NOx.
        d.m_EMTypeID = {1, 2};
        d.m_EMTypeBasis = {0, 1};
        d.m_numEmGroup = 2;
        // The 2013 row is not in force in 2012.
        d.m_fuelEmissionRates = {{kPrimaryFuel, 2010, 1, 0.5f}, {kPrimaryFuel, 2013, 1, 0.9f},
                                 {kSecondaryFuel, 2010, 1, 2.0f}};

        ThermalUnit u;
        u.BusID = 1;
        u.FuelID = u.CurrentFuelID = kPrimaryFuel;
        u.SecondaryFuelID = kSecondaryFuel;
        u.NumBlock = 2;
        // Block sizes, not cumulative limits. At 120 MW the first block is full and 20 MW fall on
        // the second: 500 + 9 x 20 = 680 MMBtu.
        u.IOCurveCap = {100.0f, 50.0f};
        u.IOCurveInput = {500.0f, 9.0f};
        u.SwitchBlock = {true, true};
        u.FuelPrice = {2.0f, 3.0f};
        u.m_output = 1.2f;
        d.TGenV.push_back(u);
        UnitEmissionData em;
        em.m_numEmissionGroups = 2;
        // Groups, shares and credit costs are parallel lists with one entry per membership, and
        // m_numEmissionGroups has to match their length.
        em.m_emissionGroups = {0, 1};
        em.m_emissionGroupShares = {1.0f, 1.0f};
        em.m_emissionCreditCost = {10.0f, 20.0f};
        UnitEmissionCurve curve;  // NOx: 1 lb/MWh to 100 MW, 3 above
        curve.m_emissionID = 2;
        curve.m_fuelID = kPrimaryFuel;
        curve.m_year = 2012;
        curve.m_numBlock = 2;
        curve.m_blockCap = {100.0f, 50.0f};
        curve.m_blockRate = {1.0f, 3.0f};
        // Counts under option 1 only: 4 x 120 MW = 480. Options 2 and 3 price the curve's pounds
        // at the credit cost instead, 160 x 20 = 3200.
        curve.m_costAdder = 4.0f;
        em.m_emissionCurves.push_back(curve);
        // Entry i belongs to TGenV[i], so a test that inserts or clears units has to do the same
        // here.
        d.m_thermalEmission.push_back(em);
    }
    // Builds a new accumulator from d as it stands now, so all changes to the case must come
    // first. The returned reference points into acc and dies with it or at the next Run(). The
    // check is an EXPECT because ASSERT macros work only in functions returning void.
    const UnitHour& Run() {
        acc = std::make_unique<TQOutputAccumulator>(d);
        EXPECT_EQ(acc->calcGen(true), 0);
        return acc->m_units[kUnitThermal][0];
    }
};

// Production cost is a sufficient base for the total here because these units have no monthly
// fixed O&M schedule, whose hourly share would otherwise be added.
float TotalWithoutEmissions(const UnitHour& h) { return h.m_productionCost; }

}  // namespace

TEST(GeneratorEmission, ThermalAmountsAndCostsByOptionFuelAndBlend) {
    struct Case {
        const char* what;
        int option;
        bool switchedToSecondary;
        // The percentage goes to the primary fuel and the rest of 100 to the secondary.
        float blendPrimaryPercent;  // < 0: single-fuel blocks
        float so2, so2Cost, nox, noxCost;
    };
    // Costs are pounds times the type's credit cost: 340 x 10 = 3400 for SO2 and 160 x 20 = 3200
    // for NOx. The 75/25 blend gives 255 + 340 = 595 lb of SO2, hence 5950, and 160 x 0.75 = 120
    // lb of NOx, hence 2400.
    const Case cases[] = {
        {"no emission model", 0, false, -1, 0, 0, 0, 0},
        // Option 1: curve cost adders of output-based types only, no amounts.
        {"fixed adders", 1, false, -1, 0, 0, 0, 4.0f * 120.0f},
        // 0.5 lb/MMBtu x 680 MMBtu; the curve walked over 120 MW: 100 x 1 + 20 x 3.
        {"credit costs", 2, false, -1, 340.0f, 3400.0f, 160.0f, 3200.0f},
        {"daily credit costs", 3, false, -1, 340.0f, 3400.0f, 160.0f, 3200.0f},
        // Switched: the secondary fuel's rate on its fuel use, its (absent) curve.
        {"switched to the secondary fuel", 2, true, -1, 2.0f * 680.0f, 13600.0f, 0, 0},
        // 75/25 blend: 510 and 170 MMBtu; the curve's amount x 0.75.
        {"blended fuel", 2, false, 75.0f, 0.5f * 510.0f + 2.0f * 170.0f, 5950.0f, 120.0f, 2400.0f},
        {"blended fuel, fixed adders", 1, false, 75.0f, 0, 0, 0, 4.0f * 0.75f * 120.0f},
    };
    for (const Case& c : cases) {
        // A new case for each row keeps a fuel switch or blend from carrying over into the next
        // one.
        EmissionCase e(c.option);
        ThermalUnit& u = e.d.TGenV[0];
        // CurrentFuelID stays on the primary fuel, so the expected rate of 2.0 can only come from
        // the switch state set here. Multipliers of 1 leave the heat use at 680 MMBtu, which gives
        // 1360 lb.
        if (c.switchedToSecondary) {
            e.d.TQControl.m_fuelSwitching = true;
            u.FuelSwitchEnabled = true;
            u.OnSecondaryFuel = 1;
            FuelSwitchRecord row;
            row.CAP_Multiplier = row.HR_Multiplier = 1.0f;
            e.d.FuelSwitchV.push_back(row);
            u.FuelSwitchIndex = 0;
        }
        if (c.blendPrimaryPercent >= 0) {
            FuelAssignmentRecord blend;
            // Filling the whole array makes the result independent of which element the hour
            // reads. With SwitchBlock false the blocks burn the mix: 75% of 680 is 510 MMBtu
            // primary, leaving 170 secondary.
            blend.PctPrim.fill(c.blendPrimaryPercent);
            blend.PctSecd.fill(100.0f - c.blendPrimaryPercent);
            e.d.FuelAssignmentV.push_back(blend);
            u.FuelAssignIndex = 0;
            u.SwitchBlock = {false, false};
        }
        const UnitHour& h = e.Run();
        // Both types must be present even without an emission model; stopping here also keeps the
        // indexing below within bounds.
        ASSERT_EQ(h.m_emissionAmount.size(), 2u) << c.what;
        EXPECT_NEAR(h.m_emissionAmount[0], c.so2, 1e-2) << c.what;
        EXPECT_NEAR(h.m_emissionCost[0], c.so2Cost, 1e-1) << c.what;
        EXPECT_NEAR(h.m_emissionAmount[1], c.nox, 1e-2) << c.what;
        EXPECT_NEAR(h.m_emissionCost[1], c.noxCost, 1e-1) << c.what;
        // Catches an emission cost that is left out of the total or added twice.
        EXPECT_NEAR(h.m_totalCost, TotalWithoutEmissions(h) + c.so2Cost + c.noxCost, 1e-1) << c.what;
        EXPECT_NEAR(h.m_netRevenue, h.m_revenue - h.m_totalCost, 1e-1) << c.what;
    }
}

TEST(GeneratorEmission, SecondaryFuelUnitWithoutBlendUsesItsOwnFuelInUse) {
    // A blended unit earlier in the list must not lend its fractions.
    EmissionCase e(2);
    ThermalUnit blended = e.d.TGenV[0];
    blended.SwitchBlock = {false, false};
    // With 0% primary fuel, a fraction leaking into the next unit would turn its 160 lb of NOx
    // into 0, so the mistake cannot hide in the tolerance.
    FuelAssignmentRecord blend;
    blend.PctPrim.fill(0.0f);
    blend.PctSecd.fill(100.0f);
    e.d.FuelAssignmentV.push_back(blend);
    blended.FuelAssignIndex = 0;
    e.d.TGenV.insert(e.d.TGenV.begin(), blended);
    // Keeps the emission data aligned with TGenV after the insertion; both units now carry the
    // same NOx curve.
    e.d.m_thermalEmission.insert(e.d.m_thermalEmission.begin(), e.d.m_thermalEmission[0]);
    e.Run();
    // The original unit moved to index 1 when the blended one went in front, so the reference
    // returned by Run() is not the one wanted.
    const UnitHour& own = e.acc->m_units[kUnitThermal][1];
    EXPECT_NEAR(own.m_emissionAmount[1], 160.0f, 1e-3);  // the whole curve amount on its primary fuel
    EXPECT_NEAR(e.acc->m_units[kUnitThermal][0].m_emissionAmount[1], 0.0f, 1e-6);
}

// The start-up fuel of a unit committed this hour counts once for every
// emission-group entry of a fuel-based type, priced at the entry's credit
// cost without its share, whatever the emission option.
TEST(GeneratorEmission, StartupFuelCountsForEveryMembershipOfItsType) {
    struct Case {
        const char* what;
        int option;
        std::vector<int> groups;
        std::vector<float> shares, credit;
        // Both expected values are for SO2 only. With two halves, the running hour pays 0.5 x 10 +
        // 0.5 x 30 = 20 per lb on 340 lb, and the start-up pays 50 x (10 + 30) = 2000, together
        // 8800.
        float amount, cost;
    };
    // 100 MMBtu of start-up fuel at 0.5 lb/MMBtu: 50 lb per SO2 entry on top
    // of the 340 lb the running hour burns (priced at the summed price).
    const Case cases[] = {
        {"one system group", 2, {0, 1}, {1, 1}, {10, 20}, 390.0f, 3900.0f},
        {"two halves of SO2", 2, {0, 2, 1}, {0.5f, 0.5f, 1}, {10, 30, 20}, 440.0f, 340.0f * 20.0f + 50.0f * 40.0f},
        {"fixed adders: start-up amounts only", 1, {0, 1}, {1, 1}, {10, 20}, 50.0f, 500.0f},
        {"no emission option: start-up amounts only", 0, {0, 1}, {1, 1}, {10, 20}, 50.0f, 500.0f},
    };
    for (const Case& c : cases) {
        EmissionCase e(c.option);
        e.d.TQControl.m_emissionGroupMode = 3;
        e.d.m_emissionGroupList.resize(3);
        // Groups 0 and 2 are both SO2, so a unit listing {0, 2, 1} belongs to that type twice.
        e.d.m_emissionGroupList[0].m_emissionID = 1;
        e.d.m_emissionGroupList[1].m_emissionID = 2;
        e.d.m_emissionGroupList[2].m_emissionID = 1;
        e.d.m_numEmGroup = 3;
        UnitEmissionData& em = e.d.m_thermalEmission[0];
        em.m_emissionGroups = c.groups;
        em.m_numEmissionGroups = static_cast<int>(c.groups.size());
        em.m_emissionGroupShares = c.shares;
        em.m_emissionCreditCost = c.credit;
        ThermalUnit& u = e.d.TGenV[0];
        u.StartupFuelID = kPrimaryFuel;
        u.StartupFuelAmount = 100.0f;
        // Run() does not fit here: the statuses have to be set between building the accumulator
        // and calcGen.
        e.acc = std::make_unique<TQOutputAccumulator>(e.d);
        e.acc->Prepare();
        UnitHour& h = e.acc->m_units[kUnitThermal][0];
        // Going from 0 to 200 makes this a start. h is read again after calcGen, so that call must
        // not reallocate the thermal vector.
        h.m_previousStatus = 0;
        h.m_status = 200;
        ASSERT_EQ(e.acc->calcGen(true), 0);
        EXPECT_NEAR(h.m_emissionAmount[0], c.amount, 1e-2) << c.what;
        EXPECT_NEAR(h.m_emissionCost[0], c.cost, 1e-1) << c.what;
        EXPECT_NEAR(h.m_primaryFuelUse, 780.0f, 1e-2) << c.what;  // the start-up fuel is burnt too
    }
}

// 80 MMBtu at 0.5 lb/MMBtu is 40 lb, costing 400 under options 2 and 3. Option 1 gives nothing,
// since its fixed adders apply to output-based types only.
TEST(GeneratorEmission, CAESGenerationPaysItsFuelBasedEmissions) {
    for (int option : {1, 2, 3}) {
        EmissionCase e(option);
        e.d.TGenV.clear();
        e.d.m_thermalEmission.clear();
        CAESUnit caes;
        caes.BusID = 1;
        caes.FuelID = kPrimaryFuel;
        caes.HeatRate = 4.0f;
        caes.m_output = 0.2f;  // 20 MW: 80 MMBtu
        // Output in the previous hour keeps this hour from being a start.
        caes.m_prevOutput = 0.2f;
        caes.m_emission.m_emissionGroups = {0};
        caes.m_emission.m_emissionGroupShares = {1.0f};
        caes.m_emission.m_emissionCreditCost = {10.0f};
        e.d.CAESV.push_back(caes);
        // Built by hand because Run() returns the first thermal unit, and that list is now empty.
        e.acc = std::make_unique<TQOutputAccumulator>(e.d);
        ASSERT_EQ(e.acc->calcGen(true), 0);
        const UnitHour& h = e.acc->m_units[kUnitCAES][0];
        const float amount = option >= 2 ? 40.0f : 0.0f;
        EXPECT_NEAR(h.m_emissionAmount[0], amount, 1e-3) << option;
        EXPECT_NEAR(h.m_emissionCost[0], amount * 10.0f, 1e-2) << option;
        EXPECT_NEAR(h.m_emissionAmount[1], 0.0f, 1e-6) << option;  // output-based types skip CAES
        EXPECT_NEAR(h.m_totalCost, h.m_productionCost + amount * 10.0f, 1e-2) << option;
    }
}

TEST(EmissionPrices, LookupsKeepTheLastRowInForce) {
    const std::vector<FuelEmissionRate> rates = {{5, 2010, 1, 0.5f}, {5, 2014, 1, 0.7f}, {5, 2008, 1, 0.3f},
                                                 {6, 2010, 1, 2.0f}};
    // List order decides, not the latest year: for 2012 both the 2010 and 2008 rows of fuel 5
    // qualify, and 2008 wins with 0.3 because it stands later. With no row begun, or an unknown
    // fuel, the rate is 0.
    struct Case {
        int fuel, year;
        float rate;
    } cases[] = {{5, 2012, 0.3f}, {5, 2009, 0.3f}, {5, 2007, 0.0f}, {6, 2012, 2.0f}, {7, 2012, 0.0f}};
    for (const Case& c : cases) EXPECT_EQ(FuelEmissionRateOf(rates, 1, c.fuel, c.year), c.rate) << c.fuel << " " << c.year;

    UnitEmissionCurve curve;
    // The third block lies beyond m_numBlock and must be ignored, so 400 MW stops at 150: 100 x 1
    // + 50 x 3 = 250 lb.
    curve.m_numBlock = 2;
    curve.m_blockCap = {100.0f, 50.0f, 1000.0f};
    curve.m_blockRate = {1.0f, 3.0f, 9.0f};
    struct Walk {
        float mw, lb;
    } walks[] = {{0.0f, 0.0f}, {60.0f, 60.0f}, {100.0f, 100.0f}, {130.0f, 190.0f}, {400.0f, 250.0f}};
    for (const Walk& w : walks) EXPECT_FLOAT_EQ(CurveEmission(curve, w.mw), w.lb) << w.mw;

    // Both ends of a period are inclusive, so the cost changes between 14 and 15 July. Past the
    // last period it is 0, even though m_emCreditCost still holds 8.
    EmissionRequirement r;
    r.v_m_startDate = {CalendarDate(2012, 1, 1), CalendarDate(2012, 7, 15)};
    r.v_m_endDate = {CalendarDate(2012, 7, 14), CalendarDate(2012, 12, 31)};
    r.v_m_emCreditCost = {5.0f, 8.0f};
    r.m_emCreditCost = 8.0f;
    struct Day {
        CalendarDate date;
        float cost;
    } days[] = {{CalendarDate(2012, 1, 1), 5.0f}, {CalendarDate(2012, 7, 14), 5.0f},
                {CalendarDate(2012, 7, 15), 8.0f}, {CalendarDate(2013, 1, 1), 0.0f}};
    for (const Day& day : days) EXPECT_EQ(CreditCostInForce(r, day.date), day.cost) << day.date.GetMonth();
}
