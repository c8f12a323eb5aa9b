/*
 * Builds small bus graphs and checks whether IsIslanded reports that taking branches out cuts the
 * last named one's two ends apart. BuildNetwork has to come first, since both the question and the
 * adjacency records rest on the graph it makes. The other tests cover how the records resize,
 * which input is left out or refused, and a chain long enough to strain a recursive search.
 */
#include "app/core/network/CheckIslanding.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using tq::app::CheckIslanding;
using Ids = std::vector<std::int32_t>;

struct IslandCase {
    const char* name;
    Ids buses;
    Ids from, to;          // the graph's branches
    Ids outFrom, outTo;    // the branches taken out, the judged one last
    // 1 when the judged branch's ends lose each other, 0 when another path still joins them.
    int expected;
};

TEST(CheckIslanding, TableOfCases) {
    const std::vector<IslandCase> cases = {
        {"one of two parallel circuits", {1, 2}, {1, 1}, {2, 2}, {1}, {2}, 0},
        {"both parallel circuits", {1, 2}, {1, 1}, {2, 2}, {1, 2}, {2, 1}, 1},
        {"radial feeder", {1, 2, 3}, {1, 2}, {2, 3}, {2}, {3}, 1},
        {"branch in a loop", {1, 2, 3}, {1, 2, 3}, {2, 3, 1}, {3}, {1}, 0},
        // 4-5 splits bus 5 off, but 1-2 stays in the loop 1-2-3.
        {"earlier pair splits elsewhere", {1, 2, 3, 4, 5}, {1, 2, 3, 3, 4}, {2, 3, 1, 4, 5}, {4, 1}, {5, 2}, 0},
        {"self-loop with another neighbour", {1, 2}, {1, 1}, {1, 2}, {1}, {1}, 0},
        {"self-loop alone", {1, 2}, {1}, {1}, {1}, {1}, 1},
        {"ids out of order in the list", {30, 10, 20}, {10, 20}, {20, 30}, {20}, {10}, 1},
    };
    for (const IslandCase& c : cases) {
        SCOPED_TRACE(c.name);
        CheckIslanding g;
        g.BuildNetwork(c.buses, c.from, c.to);
        EXPECT_EQ(g.IsIslanded(c.outFrom, c.outTo), c.expected);
        // The graph is restored: a repeat gives the same.
        EXPECT_EQ(g.IsIslanded(c.outFrom, c.outTo), c.expected);
    }
}

TEST(CheckIslanding, AdjacencyGrowsAndShrinksInStepsOfFive) {
    Ids buses(8);
    std::iota(buses.begin(), buses.end(), 1);
    Ids from(6, 1), to = {2, 3, 4, 5, 6, 7};
    CheckIslanding g;
    g.BuildNetwork(buses, from, to);
    // The same reference is read again after RemoveEdge below, so shrinking must change the record
    // in place and not replace it.
    const auto& hub = g.Adjacency(0);
    EXPECT_EQ(hub.Count, 6);
    EXPECT_EQ(hub.Neighbour.size(), 10u);
    // Records hold bus indices, not numbers: bus 3 is index 2, so {1,2,3,4,5,6} becomes
    // {1,3,4,5,6} and the ten slots shrink to five.
    g.RemoveEdge(0, g.GetBusIndex(3));  // closes the gap
    EXPECT_EQ(hub.Count, 5);
    EXPECT_EQ(hub.Neighbour.size(), 5u);
    EXPECT_EQ((Ids{hub.Neighbour.begin(), hub.Neighbour.end()}), (Ids{1, 3, 4, 5, 6}));
    // A record that drops to no neighbour keeps five empty slots.
    const auto& leaf = g.Adjacency(g.GetBusIndex(2));
    g.RemoveEdge(g.GetBusIndex(2), 0);
    EXPECT_EQ(leaf.Count, 0);
    EXPECT_EQ(leaf.Neighbour, (Ids{0, 0, 0, 0, 0}));
    EXPECT_EQ(g.GetBusIndex(99), -1);
}

TEST(CheckIslanding, BranchesToUnknownBusesAreLeftOutAndBadCallsThrow) {
    CheckIslanding g;
    // Bus 77 is not in the bus list, so bus 1 ends up with bus 2 as its one neighbour.
    g.BuildNetwork({1, 2}, {1, 1}, {2, 77});
    EXPECT_EQ(g.Adjacency(0).Count, 1);
    EXPECT_THROW(g.IsIslanded({1}, {77}), std::invalid_argument);
    EXPECT_THROW(g.IsIslanded({}, {}), std::invalid_argument);
    EXPECT_THROW(g.BuildNetwork({}, {}, {}), std::runtime_error);
}

TEST(CheckIslanding, LongRadialChainDoesNotExhaustTheStack) {
    const int n = 200000;
    Ids buses(n), from(n - 1), to(n - 1);
    std::iota(buses.begin(), buses.end(), 1);
    // Branch i joins buses i+1 and i+2, which makes one chain from 1 to n; a search with one call
    // frame per bus would go 200,000 deep.
    for (int i = 0; i + 1 < n; ++i) {
        from[i] = i + 1;
        to[i] = i + 2;
    }
    CheckIslanding g;
    g.BuildNetwork(buses, from, to);
    EXPECT_EQ(g.IsIslanded({n - 1}, {n}), 1);
    // Closing the chain into a ring: the search walks all 200,000 buses.
    from.push_back(n);
    to.push_back(1);
    g.BuildNetwork(buses, from, to);
    EXPECT_EQ(g.IsIslanded({n - 1}, {n}), 0);
}

}  // namespace
