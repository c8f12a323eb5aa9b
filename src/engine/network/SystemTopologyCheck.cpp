// The system topology check: topology rebuild, the island report in the log
// file, isolated small islands, and the island of every load area.
#include <string>

#include "common/Log.h"
#include "engine/network/NetworkModel.h"

namespace {
// The limit is inclusive, so an island of 5 buses still counts as isolated and one of 6 does not.
// The bus type and the removal of loads both use it.
constexpr int kIsolatedIslandBuses = 5;
}

// Rebuilds the topology first, because everything after it reads the island numbers and swing
// buses that Initialize writes to the buses. The return value is 0 on every path.
int CheckSystemTopology(NetworkData& net) {
    LogInfo("Checking system topology...");
    for (Branch& br : net.m_branches) br.m_trippedByContingency = 0;
    net.m_sysTopo.Initialize(net);
    // Keeps a copy of this rebuild's island id and swing mark, since a later buildTopo writes
    // m_islandId and m_reference anew.
    for (NetworkBus& bus : net.m_buses) {
        bus.m_recordedIslandId = bus.m_islandId;
        bus.m_recordedReference = bus.m_reference;
    }
    const int busCount = static_cast<int>(net.m_buses.size());
    std::vector<ModelingIsland>& islands = net.m_sysTopo.Islands();
    const int islandCount = net.m_sysTopo.IslandCount();
    if (islandCount > 0) {
        LogQuiet("Num Modeling Islands=" + std::to_string(islandCount));
        for (int j = 0; j < islandCount && j < static_cast<int>(islands.size()); ++j) {
            const ModelingIsland& island = islands[static_cast<size_t>(j)];
            const int swingId = island.m_swingBus >= 0 ? net.m_buses[static_cast<size_t>(island.m_swingBus)].BusID : -1;
            LogQuiet("Reporting Island(modeling) with IID=" + std::to_string(j) + ", including " +
                     std::to_string(island.m_busCount) + " buses,, swing bus at " + std::to_string(swingId));
            // Integer division sets the limit: with 101 buses it is 50, so an island of 49 is
            // listed bus by bus and one of 50 gets only the summary line.
            if (island.m_busCount < busCount / 2) {
                for (int b : island.m_buses) {
                    NetworkBus& bus = net.m_buses[static_cast<size_t>(b)];
                    bus.m_islandIndex = j;
                    if (island.m_busCount <= kIsolatedIslandBuses) bus.Type = kBusIsolated;
                    const NetworkLoadArea* area = net.LoadAreaOfBus(b);
                    const NetworkRegion* region = net.RegionOfBus(b);
                    LogQuiet("     " + std::to_string(bus.BusID) + ", Name='" + bus.Name + "', Area='" +
                             (area != nullptr ? area->Name : std::string()) + "', Region='" +
                             (region != nullptr ? region->Name : std::string()) +
                             "', InternalIndex=" + std::to_string(b));
                }
            } else {
                for (int b : island.m_buses) net.m_buses[static_cast<size_t>(b)].m_islandIndex = j;
                LogQuiet(" ....Buses in this major island is not reported.");
            }
            LogQuiet("");
        }
    }
    for (NetworkLoadArea& area : net.m_loadAreas) {
        area.m_islandId = -1;
        area.m_islandIndex = -1;
    }
    for (const NetworkBus& bus : net.m_buses) {
        if (bus.m_loadArea < 0 || bus.m_loadArea >= static_cast<int>(net.m_loadAreas.size())) continue;
        NetworkLoadArea& area = net.m_loadAreas[static_cast<size_t>(bus.m_loadArea)];
        // The first bus in index order decides. An area whose buses lie in several islands takes
        // the island of its lowest bus, and an area without buses keeps -1.
        if (area.m_islandId != -1) continue;
        area.m_islandId = bus.m_islandId;
        area.m_islandIndex = bus.m_islandIndex;
    }
    // With a single island the in-service flags of the loads stay as they were; the reset below
    // happens only from two islands up.
    if (islandCount <= 1) return 0;
    for (NetworkBusLoad& load : net.m_busLoads) {
        // Every load starts in service again, so a removal by an earlier check does not outlast a
        // change of the islands. A load without a valid bus or island keeps this 1.
        load.m_inService = 1;
        if (load.m_busIndex < 0 || load.m_busIndex >= busCount) continue;
        const NetworkBus& bus = net.m_buses[static_cast<size_t>(load.m_busIndex)];
        if (bus.m_islandIndex < 0 || bus.m_islandIndex >= static_cast<int>(islands.size())) continue;
        if (islands[static_cast<size_t>(bus.m_islandIndex)].m_busCount <= kIsolatedIslandBuses) {
            load.m_inService = 0;
            LogQuiet("Warning: Load " + bus.Name + " Removed due to isolated buses");
        }
    }
    return 0;
}
