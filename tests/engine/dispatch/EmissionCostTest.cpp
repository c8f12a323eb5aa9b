// Emission cost adders in the hour's costs: the group adder of emission
// option 2 raises a unit's block costs and its commitment order cost, so a
// dirty cheap unit can fall behind a clean dearer one; option 1 adds the
// cost adders of the unit's emission curves, option 3 the credit costs in
// force times its emission rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dispatch/DispatchFixture.h"
#include "engine/dispatch/DispatchSupport.h"

namespace {

// A at 20 $/MWh, B at 30 $/MWh, 100 MW above their minimums to serve.
std::unique_ptr<TQData> TwoUnitCase() {
    auto d = OneBusCase({{"A", {50, 100}, {0, 20}}, {"B", {50, 100}, {0, 30}}}, 200);
    for (ThermalDispatch& t : d->m_dispatchRecords.m_thermal) t.m_prevStatus = 200;
    d->m_dispatchRecords.m_thermal[0].m_firstSegmentCost = 20.0;
    d->m_dispatchRecords.m_thermal[1].m_firstSegmentCost = 30.0;
    return d;
}

TEST(EmissionCost, TheGroupAdderShiftsTheMeritOrderOfBlocksAndCommitment) {
    struct Case {
        int option;
        std::vector<double> adders;
        double costA, costB;  // block 1 costs before the tie-break
        double loadA, loadB;  // block 1 MW
        std::vector<int> order;
    };
    const Case cases[] = {
        {0, {15.0, 0.0}, 20, 30, 100, 0, {0, 1}},  // emissions off: adders ignored
        {2, {}, 20, 30, 100, 0, {0, 1}},           // first pass: nothing published yet
        {2, {5.0, 0.0}, 25, 30, 100, 0, {0, 1}},
        {2, {15.0, 0.0}, 35, 30, 0, 100, {1, 0}},
        {2, {15.0, 12.0}, 35, 42, 100, 0, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("option " + std::to_string(c.option) + ", adders " + std::to_string(c.adders.size()));
        auto d = TwoUnitCase();
        d->TQControl.m_modelEmission = c.option;
        d->m_emissionGroupCostAdder = c.adders;
        ASSERT_EQ(ConstructCommitmentOrder(*d), 0);
        EXPECT_EQ(d->m_dispatchRecords.m_thermalOrder, c.order);
        const double cheaper = std::min(c.costA, c.costB);
        EXPECT_NEAR(d->m_dispatchRecords.m_thermal[std::size_t(c.order[0])].m_orderCost, cheaper + 0.001, 1e-9);

        ASSERT_EQ(HOLAXA(*d), 0);
        ASSERT_EQ(RunPass(*d, true), 0);
        // Costs apart by more than the tie-break step each take one step.
        EXPECT_NEAR(Column(*d, "G1").cost, c.costA + 0.001, 1e-4);
        EXPECT_NEAR(Column(*d, "G11").cost, c.costB + 0.001, 1e-4);
        EXPECT_NEAR(Activity(*d, "G1"), c.loadA / 100.0, 1e-6);
        EXPECT_NEAR(Activity(*d, "G11"), c.loadB / 100.0, 1e-6);
    }
}

// Unit A burns fuel 1 (primary) or fuel 2 (secondary); type 5 is output
// based (A's curves), type 7 fuel based (fuel rates). System groups: one per
// type, credit costs 2 and 3 $/lb.
void AddEmissionData(TQData& data) {
    data.m_year = 2020;
    data.m_EMTypeID = {5, 7};
    data.m_EMTypeBasis = {1, 0};
    data.TQControl.m_emissionGroupMode = 2;
    data.m_numEmGroup = 2;
    ThermalUnit& a = data.TGenV[0];
    a.FuelID = 1;
    a.SecondaryFuelID = 2;
    a.TotalCap = 150;
    a.IOCurveInput[1] = 10;  // MMBtu/MWh, block 1
    a.m_hour.AvgHeatRate = 12;
    data.m_fuelEmissionRates = {{1, 2019, 7, 0.1f}, {1, 2030, 7, 9.0f}, {2, 2019, 7, 0.2f}};
    UnitEmissionCurve c1;
    c1.m_emissionID = 5;
    c1.m_fuelID = 1;
    c1.m_year = 2018;
    c1.m_blockRate = {0.5f, 1.0f};
    c1.m_unitBlockRate = c1.m_blockRate;  // as mapped onto blocks of the curve's widths
    c1.m_costAdder = 4;
    UnitEmissionCurve later = c1;  // a later year: not in force
    later.m_year = 2025;
    later.m_costAdder = 99;
    later.m_blockRate = {50.0f, 50.0f};
    later.m_unitBlockRate = later.m_blockRate;
    UnitEmissionCurve c2 = c1;     // the secondary fuel's curve
    c2.m_fuelID = 2;
    c2.m_blockRate = {2.0f, 4.0f};
    c2.m_unitBlockRate = c2.m_blockRate;
    c2.m_costAdder = 6;
    data.m_thermalEmission.assign(2, UnitEmissionData{});
    UnitEmissionData& e = data.m_thermalEmission[0];
    e.m_emissionCurves = {c1, later, c2};
    e.m_numEmissionGroups = 2;
    e.m_emissionGroups = {0, 1};
    e.m_emissionGroupShares = {1.0f, 1.0f};
    e.m_emissionCreditCost = {2.0f, 3.0f};
    data.m_thermalEmission[1] = UnitEmissionData{};
}

TEST(EmissionCost, CurveAddersAndCreditCostsPriceBlocksAndOrder) {
    struct Case {
        const char* name;
        int option;
        int fuelMode;  // 0 primary, 1 switching on the secondary fuel, 2 blend 3:1,
                       // 3 blend 3:1 of a switching unit while the case turns switching off
        double blockCost;  // A's block 1 before the tie-break
        double orderCost;  // A's order cost before rounding and tie-break
    };
    // Option 3, block 1: type 5 2 x 1.0; type 7 3 x 0.1 x 10 = 3.
    // Block 0: type 5 2 x (0.5 x 50 + 1.0 x 100) / 150; type 7 3 x 0.1 x 12.
    const double wholeUnit = 2.0 * 125.0 / 150.0 + 3.6;
    const Case cases[] = {
        {"option 1: the curve's cost adder", 1, 0, 24, 24},
        {"option 1 on the secondary fuel", 1, 1, 26, 26},
        {"option 3", 3, 0, 25, 20 + wholeUnit},
        // Secondary fuel in use: its curve, its fuel rate times the heat-rate
        // multiplier 1.5: 2 x 4 + 3 x 0.2 x 10 x 1.5 = 17.
        {"option 3, fuel switching", 3, 1, 37, 20 + 2.0 * 500.0 / 150.0 + 3 * 0.2 * 12 * 1.5},
        // Blend 3:1: 0.75 x (2 + 3) + 0.25 x (2 x 4 + 3 x 0.2 x 10) = 7.25.
        {"option 3, fuel blend", 3, 2, 27.25,
         20 + 0.75 * wholeUnit + 0.25 * (2.0 * 500.0 / 150.0 + 3 * 0.2 * 12)},
        {"option 3, fuel switching off for the case: the blend", 3, 3, 27.25,
         20 + 0.75 * wholeUnit + 0.25 * (2.0 * 500.0 / 150.0 + 3 * 0.2 * 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = TwoUnitCase();
        TQData& data = *d;
        AddEmissionData(data);
        data.TQControl.m_modelEmission = c.option;
        ThermalUnit& a = data.TGenV[0];
        if (c.fuelMode == 1 || c.fuelMode == 3) {
            a.FuelSwitchEnabled = true;
            a.FuelSwitchIndex = 0;
            a.OnSecondaryFuel = c.fuelMode == 1 ? 1 : 0;
            data.TQControl.m_fuelSwitching = c.fuelMode == 1;
            data.FuelSwitchV.resize(1);
            data.FuelSwitchV[0].HR_Multiplier = 1.5f;
        }
        if (c.fuelMode >= 2) {
            a.NumBlock = 2;
            a.FuelAssignIndex = 0;
            data.FuelAssignmentV.resize(1);
            data.FuelAssignmentV[0].PctPrim = {75, 75, 0, 0, 0, 0, 0};
            data.FuelAssignmentV[0].PctSecd = {25, 25, 0, 0, 0, 0, 0};
        }
        double block = 0.0, whole = 0.0;
        ASSERT_EQ(ThermalEmissionCost(data, 0, 1, block), 0);
        ASSERT_EQ(ThermalEmissionCost(data, 0, 0, whole), 0);
        EXPECT_NEAR(20.0 + block, c.blockCost, 1e-4);
        EXPECT_NEAR(20.0 + whole, c.orderCost, 1e-4);
        // B has no emission data: nothing added.
        double b = -1.0;
        ASSERT_EQ(ThermalEmissionCost(data, 1, 1, b), 0);
        EXPECT_EQ(b, 0.0);

        ASSERT_EQ(ConstructCommitmentOrder(data), 0);
        const double rounded = std::round(c.orderCost * 1000.0) / 1000.0;
        const int first = rounded < 30.0 ? 0 : 1;
        EXPECT_EQ(data.m_dispatchRecords.m_thermalOrder[0], first);
        EXPECT_NEAR(data.m_dispatchRecords.m_thermal[0].m_orderCost, rounded + 0.001, 1e-9);

        ASSERT_EQ(HOLAXA(data), 0);
        ASSERT_EQ(RunPass(data, true), 0);
        EXPECT_NEAR(Column(data, "G1").cost, c.blockCost + 0.001, 1e-4);
        // The cheaper block runs.
        EXPECT_NEAR(Activity(data, "G1"), c.blockCost < 30.0 ? 1.0 : 0.0, 1e-6);
    }
}

// A unit on its switched fuel prices the whole unit at the MW-weighted sum
// of its block rates times the credit cost, over its available capacity of
// the hour, in that order: 500 lb/h x 3 $/lb / 90 MW (derated from 150 MW).
TEST(EmissionCost, SwitchedFuelWholeUnitRateTimesCreditOverCapacity) {
    auto d = TwoUnitCase();
    TQData& data = *d;
    AddEmissionData(data);
    data.TQControl.m_modelEmission = 3;
    ThermalUnit& a = data.TGenV[0];
    a.FuelSwitchEnabled = true;
    a.FuelSwitchIndex = 0;
    a.OnSecondaryFuel = 1;
    data.TQControl.m_fuelSwitching = true;
    data.m_dispatchRecords.m_thermal[0].m_availableCapacity = 90;
    data.FuelSwitchV.resize(1);
    data.FuelSwitchV[0].HR_Multiplier = 1.5f;
    data.m_thermalEmission[0].m_emissionCreditCost = {3.0f, 0.0f};  // the fuel-based type adds nothing
    double whole = 0.0;
    ASSERT_EQ(ThermalEmissionCost(data, 0, 0, whole), 0);
    const double s = 2.0 * 50.0 + 4.0 * 100.0;
    EXPECT_EQ(whole, s * 3.0 / 90.0);
}

TEST(EmissionCost, CreditCostOfTheLastMembershipOfEachType) {
    auto d = TwoUnitCase();
    TQData& data = *d;
    AddEmissionData(data);
    data.TQControl.m_modelEmission = 3;
    data.TQControl.m_emissionGroupMode = 3;
    data.m_emissionGroupList.resize(3);
    data.m_numEmGroup = 3;
    data.m_emissionGroupList[0].m_emissionID = 7;
    data.m_emissionGroupList[1].m_emissionID = 7;
    data.m_emissionGroupList[2].m_emissionID = 5;
    UnitEmissionData& e = data.m_thermalEmission[0];
    e.m_numEmissionGroups = 3;
    e.m_emissionGroups = {0, 1, 2};
    e.m_emissionGroupShares = {0.6f, 0.4f, 1.0f};
    e.m_emissionCreditCost = {100.0f, 5.0f, 0.0f};
    double cost = 0.0;
    ASSERT_EQ(ThermalEmissionCost(data, 0, 1, cost), 0);
    // Type 7 from group 1 only (5 x 0.4); type 5's group has no credit cost.
    EXPECT_NEAR(cost, 5.0 * 0.4 * 0.1 * 10.0, 1e-6);
}

TEST(EmissionCost, CAESUnitsTakeTheirDaysEmissionCostUnderOptionsTwoAndThree) {
    TQData data;
    data.CAESV.resize(1);
    data.CAESV[0].m_emission.m_emissionCostPerMWh = 7.5;
    for (int option : {0, 1, 2, 3}) {
        data.TQControl.m_modelEmission = option;
        EXPECT_EQ(CAESEmissionCost(data, 0), option >= 2 ? 7.5 : 0.0) << option;
    }
}

}  // namespace
