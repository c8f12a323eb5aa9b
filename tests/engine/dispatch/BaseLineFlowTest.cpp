// The base-line flow a violation row subtracts from its limits: the flow of
// the pass's base-line injections, whatever the solves of the pass have moved
// since, and the new pass's own.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/LimitViolation.h"
#include "engine/dispatch/DispatchFixture.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/DispatchSupport.h"

namespace {

// Buses 1 (swing), 2, 3; lines 1-2, 2-3, 1-3 (monitored, rated 300, 300, 120
// MW); G1 at bus 1, G2 at bus 2, 300 MW of load at bus 3; both units on.
std::unique_ptr<TQData> ThreeBusCase() {
    auto d = OneBusCase({{"G1", {50, 250}, {0, 20}, 100}, {"G2", {50, 250}, {0, 40}, 100}}, 0);
    TQData& data = *d;
    data.TQControl.m_lineRatingMultiplier = 1.0f;
    data.m_busCount = 3;
    data.BusV.resize(3);
    for (int b = 0; b < 3; ++b) {
        data.BusV[std::size_t(b)].BusID = b + 1;
        data.BusV[std::size_t(b)].m_injectionColumn = b;
    }
    data.BusV[0].m_isSwing = true;
    data.m_maxBusID = 3;
    data.m_busIndex = {0, 1, 2};
    data.m_swingBusIndex = 0;
    data.m_network.m_swingBus = 0;
    data.m_network.m_layout.m_injectionBuses = {0, 1, 2};
    data.TGenV[1].BusID = 2;
    const int ends[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    const float rating[3] = {300, 300, 120};
    const float gsf[3][3] = {{0, -0.75f, -0.5f}, {0, 0.25f, -0.5f}, {0, -0.25f, -0.5f}};
    data.m_branchCount = 3;
    data.BranchV.resize(3);
    data.m_network.m_gsf.Resize(3, 3);
    data.m_network.m_layout.m_monitoredLines.resize(3);
    for (int k = 0; k < 3; ++k) {
        Branch& b = data.BranchV[std::size_t(k)];
        b.m_fromBusIndex = ends[k][0];
        b.m_toBusIndex = ends[k][1];
        b.FromBus = ends[k][0] + 1;
        b.ToBus = ends[k][1] + 1;
        b.RateA = rating[k];
        b.Penalty = 5000;
        b.m_gsfRow = k;
        for (int c = 0; c < 3; ++c) data.m_network.m_gsf.Row(k)[std::size_t(c)] = gsf[k][c];
        data.m_network.m_layout.m_monitoredLines[std::size_t(k)].m_branchIndex = k;
    }
    data.BusLoadV[0].m_busPosition = 2;
    data.BusLoadV[0].m_busID = 3;
    SizeDispatchRecords(data);
    data.m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(3.0f);
    for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = 200;
    data.m_dispatchMode = true;
    return d;
}

// The right-hand side the last violation row sent ("MAX").
double MaxSide(TQData& data) {
    double side = 0.0;
    for (int i = 0; i < data.xalp->NumItems; ++i) {
        if (std::string(data.xalp->SlotColumnName(i)) == "MAX") side = data.xalp->CoeffList[std::size_t(i)];
    }
    return side;
}

TEST(BaseLineFlow, AViolationRowReadsTheBaseLineOfItsPass) {
    for (int workers : {1, 10}) {
        auto d = ThreeBusCase();
        TQData& data = *d;
        data.SetPoolWorkerCount(workers);
        auto& dr = data.m_dispatchRecords;
        struct Pass {
            float g2BaseLineMW;  // G2's base-line output at the start of the pass
            float g2MovedMW;     // and after it, before the check
            float baseLine;      // line 1-3's base-line flow: 1.5 - 0.25 x G2
        };
        // The load alone puts 150 MW on line 1-3 (rated 120); G2 at 0 or 40
        // MW leaves it overloaded, its base-line output would not.
        const Pass passes[] = {{50, 0, 1.375f}, {100, 40, 1.25f}};
        for (const Pass& p : passes) {
            // A new program: the line's row can be added again.
            ASSERT_EQ(HOLAXA(data), 0);
            SetTransmissionLimits(data);
            dr.m_thermal[1].m_blockMW[0] = p.g2BaseLineMW;
            dr.m_thermal[0].m_blockMW[0] = 50;
            ASSERT_EQ(BaseLineDisp(data), 0);
            // A solve moves the units and their base-line blocks.
            dr.m_thermal[1].m_blockMW[0] = p.g2MovedMW;
            data.TGenV[0].m_output = 3.0f;
            data.TGenV[1].m_output = p.g2MovedMW / 100;
            CalcBusInjections(data);
            LimitViolation worst;
            ASSERT_TRUE(CheckConvergence(data, worst));
            ASSERT_EQ(worst.m_kind, LimitViolation::MonitoredLine);
            ASSERT_EQ(worst.m_index, 2);
            data.xalp->NumItems = 0;
            ASSERT_EQ(ModifyDispatch(data, worst), 0);
            EXPECT_EQ(MaxSide(data), double(1.2f) - double(p.baseLine)) << "workers " << workers;
            EXPECT_EQ(dr.m_monitoredFlows[2].m_baseLineFlow, p.baseLine);
        }
    }
}

} // namespace
