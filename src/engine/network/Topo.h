// CTQSysTopo: the network topology of one data object: which modelled branches
// join which buses, the modelling islands with their swing buses, the tie
// branches between islands, and the islanding check of a contingency.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct NetworkData;
struct Contingency;

struct ModelingIsland {
    int m_busCount = 0;
    std::vector<int> m_buses;       // global bus indexes, ascending
    int m_id = -1;                  // index of the island's first bus
    int m_swingBus = -1;            // global bus index
    std::uint8_t m_external = 0;    // every bus in an external-system region
    std::uint8_t m_flag2 = 1;
    std::vector<int> m_tieOut;      // branches from this island to another
    std::vector<int> m_tieIn;       // branches from another island into this one
    double m_netExport = 0;         // per unit
    int m_value = 0;
};

struct TopoSystem {
    int m_first = 0;
    std::vector<int> m_list;
    int m_last = 0;
};

class CTQSysTopo {
public:
    CTQSysTopo() = default;
    ~CTQSysTopo();
    // Copies the island records and counts only; the incidence data is rebuilt
    // by the next buildTopo. The owner is not copied.
    CTQSysTopo(const CTQSysTopo& other);
    CTQSysTopo& operator=(const CTQSysTopo& other);

    // Binds the topology to its data object and rebuilds it.
    int Initialize(NetworkData& owner);
    void SetOwner(NetworkData& owner) { m_owner = &owner; }
    // Rebuilds from the current branch states: 0 = success, 1 = failure.
    int buildTopo();
    void Clear();

    // Contingency islanding.
    int PrepareIslandSubgraph(int islandId);
    int CheckContingencyIslanding(const Contingency& contingency, bool restore);
    int GetSubIslandCount() const { return m_subIslandCount; }
    bool SubIslandContainsBus(int subIslandId, int busIndex) const;
    void GetSubIslandIds(std::vector<int>& ids) const;
    void GetSubIslandBuses(int subIslandId, std::vector<int>& buses) const;

    int IslandCount() const { return m_islandCount; }
    int ModelingIslandCount() const { return m_modelingIslandCount; }
    const std::vector<ModelingIsland>& Islands() const { return m_islands; }
    std::vector<ModelingIsland>& Islands() { return m_islands; }
    // Island with the given id, or nullptr.
    const ModelingIsland* FindIsland(int islandId) const;
    const std::vector<int>& BusBranches(int busIndex) const { return m_busBranches[static_cast<std::size_t>(busIndex)]; }

private:
    void BuildIncidence();
    void NumberIslands();
    void SelectSwingBuses();
    void CollectTieBranches();
    void MarkExternalIslands();

    NetworkData* m_owner = nullptr;
    std::vector<TopoSystem> m_systems;
    int m_islandCount = 0;
    std::vector<ModelingIsland> m_islands;
    int m_modelingIslandCount = 0;
    std::vector<int> m_branchVisited;
    std::vector<int> m_busIslandId;
    std::vector<std::vector<int>> m_busBranches;
    std::vector<int> m_branchFrom;
    std::vector<int> m_branchTo;
    // Local structures of the contingency islanding check.
    int m_preparedIslandId = -1;
    std::vector<int> m_localBranchMark;
    std::vector<int> m_localBusSubIsland;
    std::vector<std::vector<int>> m_localBusBranches;
    std::vector<int> m_localBranchFrom;
    std::vector<int> m_localBranchTo;
    std::vector<int> m_globalToLocalBranch;
    std::vector<int> m_globalToLocalBus;
    std::vector<int> m_localToGlobalBus;
    std::vector<std::vector<int>> m_savedLists;
    std::vector<ModelingIsland> m_subIslands;
    int m_subIslandCount = 0;
};
