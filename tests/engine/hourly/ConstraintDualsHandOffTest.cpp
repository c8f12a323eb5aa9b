// The hand-off of the hour's constraint duals to the output accumulator:
// monitored lines, interfaces with their ramp steps, selected contingency
// check lines and nomograms reach their shadow prices and congestion costs
// with the signs of the limit rows (an upper row's dual is at most 0, a
// lower row's at least 0), and a nomogram its solved value.
#include <gtest/gtest.h>

#include "engine/core/TQData.h"
#include "engine/core/wiring/AccumulatorInputs.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

TEST(ConstraintDualsHandOff, EveryConstraintKindGetsItsDualsPriceAndCost) {
    TQData data;
    data.TQControl.m_baseMVA = 100;
    data.m_network.m_layout.m_monitoredLines.resize(2);
    data.InterfaceV.resize(2);
    data.m_interfaceCount = 2;
    Interface& ramped = data.InterfaceV[1];
    ramped.m_usesRampingPenalty = true;
    ramped.m_rampEntryCount = 2;
    ramped.m_rampUpPrice = {-3.0f, 0.0f};
    ramped.m_rampDownPrice = {0.0f, 4.0f};
    data.ContingencyV.resize(1);
    data.ContingencyV[0].m_checkLines.resize(2);
    data.ContingencyV[0].m_checkLines[0].m_selected = 1;
    data.NomogramV.resize(1);
    data.m_nomogramCount = 1;
    data.NomogramV[0].m_flow = 1.2f;

    DispatchRecords& dr = data.m_dispatchRecords;
    // flow (pu), base-line flow, forward (upper) dual, backward (lower) dual
    dr.m_monitoredFlows = {{1.0f, 0.0f, -9.0f, 0.0f}, {-0.5f, 0.0f, 0.0f, 6.0f}};
    dr.m_interfaceFlows = {{1.2f, 0.0f, -9.0f, 0.0f}, {-0.4f, 0.0f, 0.0f, 2.5f}};
    dr.m_checkLineFlows = {{{0.8f, 0.0f, -1.5f, 0.0f}, {0.3f, 0.0f, -7.0f, 0.0f}}};
    dr.m_nomogramFlows = {{0.0f, 0.0f, -9.0f, 0.0f}};

    TQOutputAccumulator acc(data);
    FillAccumulatorInputs(data, acc);
    ASSERT_EQ(acc.calcTransmission(), 0);

    struct Expected {
        const char* what;
        float shadow, cost;
        float gotShadow, gotCost;
    } const expected[] = {
        {"line at its upper limit", -9.0f, 900.0f, acc.m_monitoredLines[0].m_shadowPrice,
         acc.m_monitoredLines[0].m_congestionCost},
        {"line at its lower limit", 6.0f, 300.0f, acc.m_monitoredLines[1].m_shadowPrice,
         acc.m_monitoredLines[1].m_congestionCost},
        {"interface at its maximum", -9.0f, 1080.0f, acc.m_interfaces[0].m_shadowPrice,
         acc.m_interfaces[0].m_congestionCost},
        {"interface at its minimum", 2.5f, 100.0f, acc.m_interfaces[1].m_shadowPrice,
         acc.m_interfaces[1].m_congestionCost},
        {"selected check line", -1.5f, 120.0f, acc.m_checkLines[0][0].m_shadowPrice,
         acc.m_checkLines[0][0].m_congestionCost},
        {"nomogram", -9.0f, 1080.0f, acc.m_nomograms[0].m_shadowPrice, acc.m_nomograms[0].m_congestionCost},
    };
    for (const Expected& e : expected) {
        EXPECT_FLOAT_EQ(e.gotShadow, e.shadow) << e.what;
        EXPECT_FLOAT_EQ(e.gotCost, e.cost) << e.what;
    }
    // The check line the dispatch does not watch keeps no price.
    EXPECT_EQ(acc.m_checkLines[0][1].m_shadowPrice, 0.0f);
    EXPECT_FLOAT_EQ(acc.m_nomograms[0].m_value, 1.2f);
    // Ramp steps: only the interface that has them.
    EXPECT_FALSE(acc.m_interfaces[0].m_hasRampRows);
    ASSERT_TRUE(acc.m_interfaces[1].m_hasRampRows);
    ASSERT_EQ(acc.m_interfaces[1].m_rampShadowPrice.size(), 2u);
    EXPECT_FLOAT_EQ(acc.m_interfaces[1].m_rampShadowPrice[0], -3.0f);
    EXPECT_FLOAT_EQ(acc.m_interfaces[1].m_rampShadowPrice[1], 4.0f);
    EXPECT_FLOAT_EQ(acc.m_interfaces[1].m_rampCongestionCost[0], 120.0f);
    EXPECT_FLOAT_EQ(acc.m_interfaces[1].m_rampCongestionCost[1], 160.0f);
}

}  // namespace
