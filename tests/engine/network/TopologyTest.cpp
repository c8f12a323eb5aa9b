/*
 * Checks how the topology object splits a network into islands, picks a swing bus for each,
 * records the ties between them and tests whether a contingency splits an island. Initialize takes
 * the network and builds the islands; buildTopo rebuilds them after branch states or parameters
 * have changed. The contingency check needs PrepareIslandSubgraph for the island first. Islands
 * and swing buses are given as bus indexes, one less than the bus ids used here.
 */
#include "NetworkTestUtil.h"

using namespace nettest;

TEST(Topology, FourBusIsOneIslandWithTheCaseSwing) {
    NetworkData net;
    FourBus(net);
    ASSERT_EQ(net.m_sysTopo.Initialize(net), 0);
    ASSERT_EQ(net.m_sysTopo.IslandCount(), 1);
    const ModelingIsland& island = net.m_sysTopo.Islands()[0];
    EXPECT_EQ(island.m_id, 0);
    EXPECT_EQ(island.m_buses, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(island.m_swingBus, 0);
    EXPECT_EQ(net.m_buses[0].m_reference, 1);
    EXPECT_EQ(net.m_buses[3].m_reference, 0);
    EXPECT_EQ(net.m_sysTopo.ModelingIslandCount(), 1);
}

TEST(Topology, AllBranchesOutGiveOneIslandPerBusEachItsOwnSwing) {
    NetworkData net;
    FourBus(net);
    // The branch records remain and are only unavailable, which still gives islands of single
    // buses, unlike the network without records below.
    for (Branch& br : net.m_branches) br.m_availableThisHour = 0;
    ASSERT_EQ(net.m_sysTopo.Initialize(net), 0);
    ASSERT_EQ(net.m_sysTopo.IslandCount(), 4);
    for (int k = 0; k < 4; ++k) {
        const ModelingIsland& island = net.m_sysTopo.Islands()[static_cast<size_t>(k)];
        EXPECT_EQ(island.m_id, k);
        EXPECT_EQ(island.m_swingBus, k);
        EXPECT_EQ(net.m_buses[static_cast<size_t>(k)].m_reference, 1);
        EXPECT_EQ(net.m_buses[static_cast<size_t>(k)].m_islandIndex, k);
    }
    // Without any branch record there is no island at all.
    NetworkData bare;
    AddArea(bare, "A", "R");
    AddBus(bare, 1, 3);
    AddBus(bare, 2);
    ASSERT_EQ(bare.m_sysTopo.Initialize(bare), 0);
    EXPECT_EQ(bare.m_sysTopo.IslandCount(), 0);
}

TEST(Topology, IslandWithoutCaseSwingTakesTheBusOfItsLargestUnit) {
    // Island {1,2} holds the case swing; island {3,4,5} (3-4 and 4-5) has units.
    struct Case {
        const char* name;
        std::vector<std::tuple<int, float, int>> units;  // bus id, MaxCap, kind
        int expectedSwingId;
    };
    // A unit must exceed zero capacity to win, and then the largest wins. In the tie cases the
    // loser is added first, so it is the order of kinds that decides and not the order of the
    // units.
    const Case cases[] = {
        {"no units: first bus", {}, 3},
        {"zero capacity never wins", {{5, 0.0f, kUnitThermal}}, 3},
        {"largest unit", {{4, 50.0f, kUnitThermal}, {5, 80.0f, kUnitHydro}}, 5},
        {"tie keeps the earlier kind", {{5, 80.0f, kUnitHydro}, {4, 80.0f, kUnitThermal}}, 4},
        {"virtual bids do not count", {{5, 500.0f, kUnitVirtualBid}, {4, 1.0f, kUnitCAES}}, 4},
        {"fixed external generators count last", {{5, 90.0f, kUnitFixedExternal}, {4, 90.0f, kUnitCAES}}, 4},
        {"a larger unit elsewhere does not move the case swing", {{2, 900.0f, kUnitThermal}}, 3},
    };
    for (const Case& c : cases) {
        NetworkData net;
        AddArea(net, "A", "R");
        for (int id = 1; id <= 5; ++id) AddBus(net, id, id == 1 ? 3 : 1);
        AddBranch(net, 1, 2, 0.1f);
        AddBranch(net, 3, 4, 0.1f);
        AddBranch(net, 4, 5, 0.1f);
        for (const auto& [bus, cap, kind] : c.units) AddUnit(net, bus, cap, kind);
        ASSERT_EQ(net.m_sysTopo.Initialize(net), 0) << c.name;
        ASSERT_EQ(net.m_sysTopo.IslandCount(), 2) << c.name;
        EXPECT_EQ(net.m_sysTopo.Islands()[0].m_swingBus, 0) << c.name;
        // The swing bus is stored as an index, so it is turned into a bus id before it is compared
        // with the table.
        EXPECT_EQ(net.m_buses[static_cast<size_t>(net.m_sysTopo.Islands()[1].m_swingBus)].BusID, c.expectedSwingId)
            << c.name;
    }
}

TEST(Topology, UnavailableThermalUnitDoesNotChooseTheSwingInRunModeZero) {
    NetworkData net;
    AddArea(net, "A", "R");
    // None of the buses is given the swing type 3, so the choice falls to the units.
    for (int id = 1; id <= 3; ++id) AddBus(net, id);
    AddBranch(net, 1, 2, 0.1f);
    AddBranch(net, 2, 3, 0.1f);
    AddUnit(net, 3, 100.0f);
    AddUnit(net, 2, 10.0f);
    net.m_units[0].m_hourlyAvailable = 0;
    ASSERT_EQ(net.m_sysTopo.Initialize(net), 0);
    // The 100 MW unit at bus 3 is unavailable, so the 10 MW unit at bus 2 (index 1) decides.
    EXPECT_EQ(net.m_sysTopo.Islands()[0].m_swingBus, 1);
    net.m_params.m_runMode = 3;  // other run modes apply no filter
    // buildTopo takes no network: it works on the one given to Initialize and sees the run mode
    // changed since. The 100 MW unit now counts, and the swing moves to index 2.
    ASSERT_EQ(net.m_sysTopo.buildTopo(), 0);
    EXPECT_EQ(net.m_sysTopo.Islands()[0].m_swingBus, 2);
}

TEST(Topology, TieBranchesExternalIslandsAndDCLines) {
    NetworkData net;
    AddArea(net, "In", "Internal");
    AddArea(net, "Out", "External", true);
    AddBus(net, 1, 3, 0);
    AddBus(net, 2, 1, 0);
    AddBus(net, 3, 1, 1);
    AddBus(net, 4, 1, 1);
    AddBranch(net, 1, 2, 0.1f);
    AddBranch(net, 3, 4, 0.1f);
    // Runs from bus 2 to bus 3, so it leaves the first island and enters the second. The branch
    // added below runs from 4 to 1, the other way round, which gives each island one tie in each
    // direction.
    const int dc = AddBranch(net, 2, 3, 0.1f);
    net.m_branches[static_cast<size_t>(dc)].m_type = kBranchDCLine;
    const int out = AddBranch(net, 4, 1, 0.1f);
    net.m_branches[static_cast<size_t>(out)].Status = 0;
    ASSERT_EQ(net.m_sysTopo.Initialize(net), 0);
    ASSERT_EQ(net.m_sysTopo.IslandCount(), 2);
    const auto& islands = net.m_sysTopo.Islands();
    EXPECT_EQ(islands[0].m_external, 0);
    EXPECT_EQ(islands[1].m_external, 1);
    // Only the island in the area that is not external is counted as a modeling island.
    EXPECT_EQ(net.m_sysTopo.ModelingIslandCount(), 1);
    // The DC line and the out-of-service branch are ties whatever their state.
    EXPECT_EQ(islands[0].m_tieOut, (std::vector<int>{dc}));
    EXPECT_EQ(islands[0].m_tieIn, (std::vector<int>{out}));
    EXPECT_EQ(islands[1].m_tieIn, (std::vector<int>{dc}));
    EXPECT_EQ(islands[1].m_tieOut, (std::vector<int>{out}));
    EXPECT_TRUE(net.m_sysTopo.BusBranches(1).size() == 1);  // the DC line is not incident
    // In a Monte Carlo run the out-of-service branch stays out until an event
    // switches it in; then it joins the islands.
    net.m_params.m_monteCarlo = true;
    ASSERT_EQ(net.m_sysTopo.buildTopo(), 0);
    EXPECT_EQ(net.m_sysTopo.IslandCount(), 2);
    // Status stays 0; the forced-in mark alone puts 4-1 in service and joins {1,2} with {3,4}. The
    // DC line still joins nothing.
    net.m_branches[static_cast<size_t>(out)].m_forcedIn = 1;
    ASSERT_EQ(net.m_sysTopo.buildTopo(), 0);
    EXPECT_EQ(net.m_sysTopo.IslandCount(), 1);
}

TEST(Topology, ContingencyIslandingCheck) {
    // 1-2 twice (parallel), 2-3, 3-4; island {1..4}; bus 5 alone.
    NetworkData net;
    AddArea(net, "A", "R");
    for (int id = 1; id <= 5; ++id) AddBus(net, id, id == 1 ? 3 : 1);
    AddBranch(net, 1, 2, 0.1f, true, "1");
    AddBranch(net, 1, 2, 0.1f, true, "2");
    AddBranch(net, 2, 3, 0.1f);
    AddBranch(net, 3, 4, 0.1f);
    ASSERT_EQ(net.m_sysTopo.Initialize(net), 0);
    CTQSysTopo& topo = net.m_sysTopo;
    ASSERT_EQ(topo.PrepareIslandSubgraph(0), 0);
    // An unknown island id is refused with 1. Island 0 is then prepared again, so the checks below
    // do not depend on what the refused call left behind.
    EXPECT_EQ(topo.PrepareIslandSubgraph(77), 1);
    ASSERT_EQ(topo.PrepareIslandSubgraph(0), 0);

    Contingency parallel;
    // Outages are branch indexes. Index 0 is the first of the two 1-2 circuits, and the second
    // keeps the island whole.
    parallel.m_outagedBranches = {0};
    ASSERT_EQ(topo.CheckContingencyIslanding(parallel, true), 0);
    EXPECT_EQ(topo.GetSubIslandCount(), 1);

    Contingency split;
    // Index 2 is 2-3, the only link between buses 1, 2 and buses 3, 4.
    split.m_outagedBranches = {2};
    ASSERT_EQ(topo.CheckContingencyIslanding(split, true), 0);
    ASSERT_EQ(topo.GetSubIslandCount(), 2);
    std::vector<int> ids, buses;
    topo.GetSubIslandIds(ids);
    // A sub-island is named by its lowest bus index, so the ids are 0 and 2 rather than 0 and 1.
    // The id is also the first argument of the queries below.
    EXPECT_EQ(ids, (std::vector<int>{0, 2}));
    topo.GetSubIslandBuses(2, buses);
    EXPECT_EQ(buses, (std::vector<int>{2, 3}));
    EXPECT_TRUE(topo.SubIslandContainsBus(0, 1));
    EXPECT_FALSE(topo.SubIslandContainsBus(0, 3));

    // Restored: the same check gives the same answer again.
    ASSERT_EQ(topo.CheckContingencyIslanding(split, true), 0);
    EXPECT_EQ(topo.GetSubIslandCount(), 2);

    Contingency none;
    // A contingency without outages gets its own result, 2, distinct from the 0 of a completed
    // check.
    EXPECT_EQ(topo.CheckContingencyIslanding(none, true), 2);
}
