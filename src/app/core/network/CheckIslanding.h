// The bus/branch multigraph behind the contingency editors' island check:
// with a list of branches taken out, are the two ends of the last one still
// connected through the rest of the network?
//
//   CheckIslanding graph;
//   graph.BuildNetwork(caseDb);
//   int r = graph.IsIslanded({101, 102}, {102, 103});  // 1, 0 or -1
//
// The graph is a snapshot of the case at BuildNetwork; IsIslanded leaves it as
// it found it.
#pragma once

#include <cstdint>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class CheckIslanding {
public:
    // Neighbours of one bus, in the order they were first added; a neighbour
    // appears once with the number of circuits to it. The arrays' capacity is
    // kept a multiple of five slots, as the editors' callers expect.
    struct BusAdjacency {
        int Count = 0;
        std::vector<std::int32_t> Neighbour;     // bus indexes (0-based)
        std::vector<std::int32_t> Multiplicity;  // circuits to that neighbour
    };

    // (Re)builds the graph from the case's Bus and Branch tables: every
    // branch whatever its status; a branch naming a bus that is not in the
    // Bus table is left out. Throws std::runtime_error when the Bus table is
    // empty (the graph is then unusable) and DbError on a database failure.
    void BuildNetwork(tq::db::Connection& db);
    // Builds from given lists (tests and benchmarks): bus IDs in any order.
    void BuildNetwork(std::vector<std::int32_t> busIds, const std::vector<std::int32_t>& fromBus,
                      const std::vector<std::int32_t>& toBus);
    void ReleaseNetwork();
    bool IsBuilt() const { return !m_busIds.empty(); }

    // 1: the last pair's ends are no longer connected with every listed
    // branch open; 0: still connected; -1: undecided (the search could not
    // allocate its stack). The two lists have equal length, at least 1; a
    // bus missing from the graph throws std::invalid_argument.
    int IsIslanded(const std::vector<std::int32_t>& fromBus, const std::vector<std::int32_t>& toBus);

    // Index of a BusID in the ascending ID list, or -1.
    int GetBusIndex(std::int32_t busId) const;
    void AddEdge(int a, int b);
    void RemoveEdge(int a, int b);

    int BusCount() const { return static_cast<int>(m_busIds.size()); }
    const BusAdjacency& Adjacency(int index) const { return m_adjacency[index]; }

private:
    // Depth-first search from current towards target; true when reached.
    bool SearchPath(int current, int target);
    int RequireIndex(std::int32_t busId) const;

    std::vector<std::int32_t> m_busIds;
    std::vector<BusAdjacency> m_adjacency;
    // A bus is visited in the current search when its stamp equals
    // m_stamp: no per-test reset of the whole array.
    std::vector<std::uint32_t> m_visited;
    std::uint32_t m_stamp = 0;
    std::vector<std::pair<int, int>> m_stack;  // (bus, next neighbour slot)
};

}  // namespace tq::app
