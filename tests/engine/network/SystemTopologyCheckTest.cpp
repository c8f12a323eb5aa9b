/*
 * Checks what CheckSystemTopology reports and changes in a network: the log text, the islands it
 * assigns to buses and load areas, and the loads and bus types of small islands. The networks are
 * either the four-bus case or chains of buses built by Chains, where the island sizes are the only
 * variable. Each test calls the check once on a network whose topology it has not built itself,
 * then compares the captured log and the network's fields.
 */
#include "NetworkTestUtil.h"

using namespace nettest;

namespace {

// n buses; islands given as runs of consecutive bus ids joined in a chain.
void Chains(NetworkData& net, const std::vector<int>& islandSizes) {
    AddArea(net, "North", "Inland");
    int id = 1;
    for (int size : islandSizes) {
        for (int k = 0; k < size; ++k) {
            // Bus 1 alone is of type 3, the case swing, so later islands have none of their own.
            AddBus(net, id, id == 1 ? 3 : 1);
            // The first bus of a run gets no branch to its predecessor, and that gap is what
            // separates the islands.
            if (k > 0) AddBranch(net, id - 1, id, 0.1f);
            AddBusLoad(net, id, 10.0f);
            ++id;
        }
    }
}

}  // namespace

TEST(SystemTopologyCheck, OneIslandReport) {
    LogCapture log;
    NetworkData net;
    FourBus(net);
    net.m_busLoads[0].m_inService = 0;
    ASSERT_EQ(CheckSystemTopology(net), 0);
    // The whole log is compared, so an extra line or a changed space fails the test.
    EXPECT_EQ(log.Text(),
              "Checking system topology...\n"
              "Num Modeling Islands=1\n"
              "Reporting Island(modeling) with IID=0, including 4 buses,, swing bus at 1\n"
              " ....Buses in this major island is not reported.\n"
              "\n");
    EXPECT_EQ(net.m_busLoads[0].m_inService, 0);  // a single island touches no load
    EXPECT_EQ(net.m_loadAreas[0].m_islandId, 0);
    EXPECT_EQ(net.m_buses[2].m_recordedReference, 0);
    EXPECT_EQ(net.m_buses[0].m_recordedReference, 1);
}

TEST(SystemTopologyCheck, SmallIslandsAreListedIsolatedAndLoseTheirLoads) {
    struct Case {
        const char* name;
        std::vector<int> islands;
        bool listed;        // the small island's buses are listed
        bool isolated;      // Type 4
        bool loadsRemoved;  // its loads out of service
    };
    // The three effects are decided separately. Islands of 5 and 4 buses lose their loads and one
    // of 6 keeps them, yet the 4 of 8 are neither listed nor isolated, while the 6 of 100 are
    // listed.
    const Case cases[] = {
        {"5 of 100", {95, 5}, true, true, true},
        {"6 of 100", {94, 6}, true, false, false},
        {"two halves of 8", {4, 4}, false, false, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        NetworkData net;
        Chains(net, c.islands);
        ASSERT_EQ(CheckSystemTopology(net), 0) << c.name;
        // Ids start at 1 and indexes at 0, so the size of the first island is the index of the
        // next bus: 95 is bus 96. Chains adds one load per bus, so the same index finds its load.
        const int first = c.islands[0];  // index of the second island's first bus
        const NetworkBus& bus = net.m_buses[static_cast<size_t>(first)];
        const std::string line = "     " + std::to_string(bus.BusID) + ", Name='" + bus.Name +
                                 "', Area='North', Region='Inland', InternalIndex=" + std::to_string(first);
        EXPECT_EQ(log.Contains(line), c.listed) << c.name << "\n" << log.Text();
        EXPECT_EQ(bus.Type == kBusIsolated, c.isolated) << c.name;
        EXPECT_EQ(net.m_busLoads[static_cast<size_t>(first)].m_inService == 0, c.loadsRemoved) << c.name;
        EXPECT_EQ(log.Contains("Warning: Load " + bus.Name + " Removed due to isolated buses"), c.loadsRemoved) << c.name;
        EXPECT_TRUE(log.Contains("Num Modeling Islands=2")) << c.name;
        EXPECT_EQ(bus.m_islandIndex, 1) << c.name;
    }
}

TEST(SystemTopologyCheck, ClearsContingencyTripsAndPlacesLoadAreas) {
    LogCapture log;
    NetworkData net;
    AddArea(net, "North", "Inland");
    AddArea(net, "South", "Inland");
    // The last argument is the area index, which puts bus 1 in South and buses 2 and 3 in North.
    AddBus(net, 1, 3, 1);
    AddBus(net, 2, 1, 0);
    AddBus(net, 3, 1, 0);
    AddBranch(net, 1, 2, 0.1f);
    net.m_branches[0].m_trippedByContingency = 1;
    ASSERT_EQ(CheckSystemTopology(net), 0);
    EXPECT_EQ(net.m_branches[0].m_trippedByContingency, 0);
    // Two islands, {1,2} and {3}, show that the trip was cleared before the islands were built;
    // with 1-2 still out there would be three.
    EXPECT_EQ(net.m_sysTopo.IslandCount(), 2);
    // North's first bus is bus 2 (island 0); South's is bus 1.
    EXPECT_EQ(net.m_loadAreas[0].m_islandId, 0);
    EXPECT_EQ(net.m_loadAreas[1].m_islandId, 0);
    // An island's id is the index of its first bus, here 2, and not its position in the list,
    // which is 1.
    EXPECT_EQ(net.m_buses[2].m_islandId, 2);
}
