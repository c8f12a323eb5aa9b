// The thermal units of a violation row: which units take part and with what
// coefficient, as their commitment and the network of the pass change
// between the rows of one hour.
#include <map>
#include <string>

#include "engine/core/LimitViolation.h"
#include "engine/dispatch/DispatchFixture.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/DispatchSupport.h"

namespace {

// Buses 1 (reference) and 2; G1 at bus 1, G2 and G3 at bus 2; one line
// whose shift factor is -0.5 at bus 2.
std::unique_ptr<TQData> TwoBusCase() {
    auto d = OneBusCase({{"G1", {50, 250}, {0, 20}, 200}, {"G2", {50, 250}, {0, 30}, 200}, {"G3", {50, 250}, {0, 40}, 0}}, 0);
    TQData& data = *d;
    data.TQControl.m_commitAll = false;
    data.m_busCount = 2;
    data.BusV.resize(2);
    for (int b = 0; b < 2; ++b) {
        data.BusV[std::size_t(b)].BusID = b + 1;
        data.BusV[std::size_t(b)].m_islandIndex = 0;
        data.BusV[std::size_t(b)].m_injectionColumn = b;
    }
    data.BusV[0].m_isSwing = true;
    data.m_maxBusID = 2;
    data.m_busIndex = {0, 1};
    data.m_swingBusIndex = 0;
    data.m_network.m_swingBus = 0;
    data.m_network.m_layout.m_injectionBuses = {0, 1};
    data.TGenV[1].BusID = 2;
    data.TGenV[2].BusID = 2;
    data.m_network.m_gsf.Resize(1, 2);
    data.m_network.m_gsf.Row(0)[1] = -0.5f;
    auto& th = data.m_dispatchRecords.m_thermal;
    for (auto& t : th) t.m_firstSegmentWidth = 300;
    return d;
}

// The row's coefficients by unit name (units without one are absent).
std::map<std::string, double> UnitCoefficients(TQData& data, const InjectionWalk& walk = InjectionWalk()) {
    const int from = data.xalp->NumItems;
    AddViolationCoefficients(data, "ROW", 0, nullptr, -1, false, LimitViolation::MonitoredLine, walk);
    std::map<std::string, double> byUnit;
    for (int i = from; i < data.xalp->NumItems; ++i) {
        const std::string column(data.xalp->SlotColumnName(i));
        for (int u = 0; u < data.m_thermalCount; ++u) {
            if (column == ColumnName(data, data.m_dispatchRecords.m_thermal[std::size_t(u)].m_blockColumns[0]))
                byUnit[data.TGenV[std::size_t(u)].GeneratorName] += data.xalp->CoeffList[std::size_t(i)];
        }
    }
    data.xalp->NumItems = from;
    return byUnit;
}

using Coefficients = std::map<std::string, double>;

TEST(ViolationRowUnitsTest, CommitmentWrittenBetweenTwoRowsOfAPass) {
    auto d = TwoBusCase();
    TQData& data = *d;
    ASSERT_EQ(HOLAXA(data), 0);
    auto& th = data.m_dispatchRecords.m_thermal;
    // G1 sits at the reference bus: never in the row.
    EXPECT_EQ(UnitCoefficients(data), (Coefficients{{"G2", -0.5}}));
    th[2].m_commitStatus = 200;  // a quick start between two rows
    EXPECT_EQ(UnitCoefficients(data), (Coefficients{{"G2", -0.5}, {"G3", -0.5}}));
    th[1].m_commitStatus = 0;
    EXPECT_EQ(UnitCoefficients(data), (Coefficients{{"G3", -0.5}}));
    th[2].m_commitStatus = -1;
    EXPECT_EQ(UnitCoefficients(data), Coefficients{});
}

TEST(ViolationRowUnitsTest, SwingBusOfTheCommitmentPassFollowsTheNetwork) {
    auto d = TwoBusCase();
    TQData& data = *d;
    ASSERT_EQ(HOLAXA(data), 0);
    data.m_dispatchRecords.m_thermal[2].m_commitStatus = 200;
    InjectionWalk noSwingTest;
    noSwingTest.swingInCommitment = false;
    const Coefficients both{{"G2", -0.5}, {"G3", -0.5}};
    struct Case {
        int swingBus;
        bool distributedReference;
        InjectionWalk walk;
        Coefficients expected;
    } cases[] = {
        {0, false, InjectionWalk(), both},
        {1, false, InjectionWalk(), {}},     // the system swing bus moved to bus 2, same hour
        {1, false, noSwingTest, both},       // a walk without the swing-bus test
        {1, true, InjectionWalk(), both},    // no swing bus with a distributed reference
        {0, false, InjectionWalk(), both},   // and back
    };
    for (const Case& c : cases) {
        data.m_network.m_swingBus = c.swingBus;
        data.TQControl.m_distributedReference = c.distributedReference;
        EXPECT_EQ(UnitCoefficients(data, c.walk), c.expected) << "swing bus " << c.swingBus << ", distributed " << c.distributedReference;
    }
}

} // namespace
