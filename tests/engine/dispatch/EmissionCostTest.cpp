// Emission cost adders in the hour's costs: the group adder of emission
// option 2 raises a unit's block costs and its commitment order cost, so a
// dirty cheap unit can fall behind a clean dearer one; the options without
// an adder source fail the hour.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dispatch/DispatchFixture.h"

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

TEST(EmissionCost, OptionsWithoutAnAdderSourceFailTheHour) {
    for (int option : {1, 3}) {
        auto d = TwoUnitCase();
        d->TQControl.m_modelEmission = option;
        d->m_emissionGroupCostAdder = {1.0, 1.0};
        EXPECT_EQ(ConstructCommitmentOrder(*d), 1) << option;
        ASSERT_EQ(HOLAXA(*d), 0);
        EXPECT_EQ(RunPass(*d, true), 1) << option;
    }
}

}  // namespace
