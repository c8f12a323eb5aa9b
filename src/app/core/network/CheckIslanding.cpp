/*
 * Answers whether two buses stay connected once a list of branches is opened. BuildNetwork sorts
 * the bus IDs and gives each position in that order an adjacency record; edges and searches work
 * on these positions, not on bus IDs. IsIslanded translates its pairs, removes their edges, runs a
 * depth-first search between the ends of the last pair and adds the edges again. The visited marks
 * and the search stack are kept between checks, so one object cannot run two checks at the same
 * time.
 */
#include "app/core/network/CheckIslanding.h"

#include "app/core/shell/PublicStatistics.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

namespace tq::app {

void CheckIslanding::BuildNetwork(tq::db::Connection& db) {
    std::vector<std::int32_t> ids;
    {
        tq::db::Statement st = db.Prepare("SELECT BusID FROM Bus ORDER BY BusID ASC");
        while (st.Step()) ids.push_back(static_cast<std::int32_t>(st.GetInt64(0)));
    }
    std::vector<std::int32_t> from;
    std::vector<std::int32_t> to;
    {
        tq::db::Statement st = db.Prepare("SELECT FromBus, ToBus FROM Branch");
        while (st.Step()) {
            from.push_back(static_cast<std::int32_t>(st.GetInt64(0)));
            to.push_back(static_cast<std::int32_t>(st.GetInt64(1)));
        }
    }
    BuildNetwork(std::move(ids), from, to);
}

void CheckIslanding::BuildNetwork(std::vector<std::int32_t> busIds, const std::vector<std::int32_t>& fromBus,
                                  const std::vector<std::int32_t>& toBus) {
    // Emptying the old graph before the check below means that IsBuilt is false after a throw for
    // an empty bus list.
    ReleaseNetwork();
    m_adjacency.clear();
    if (busIds.empty()) throw std::runtime_error("The Bus table is empty: no network to check for islands.");
    // GetBusIndex uses a binary search, so the IDs must be sorted before the first edge is looked
    // up.
    std::sort(busIds.begin(), busIds.end());
    m_busIds = std::move(busIds);
    m_adjacency.assign(m_busIds.size(), BusAdjacency{});
    const std::size_t n = std::min(fromBus.size(), toBus.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int a = GetBusIndex(fromBus[i]);
        const int b = GetBusIndex(toBus[i]);
        if (a < 0 || b < 0) continue;
        // A branch is stored in the records of both its ends, so the search can cross it either
        // way. Parallel branches raise the multiplicity in both.
        AddEdge(a, b);
        AddEdge(b, a);
    }
}

void CheckIslanding::ReleaseNetwork() {
    m_busIds.clear();
    m_visited.clear();
    m_stack.clear();
    m_stack.shrink_to_fit();
}

// The upper bound passed to the search is inclusive, hence the -1, and an empty list has to be
// answered before it.
int CheckIslanding::GetBusIndex(std::int32_t busId) const {
    if (m_busIds.empty()) return -1;
    return BinarySearch(busId, m_busIds.data(), 0, static_cast<int>(m_busIds.size()) - 1);
}

int CheckIslanding::RequireIndex(std::int32_t busId) const {
    const int index = GetBusIndex(busId);
    if (index < 0) throw std::invalid_argument("Bus " + std::to_string(busId) + " is not in the network graph.");
    return index;
}

void CheckIslanding::AddEdge(int a, int b) {
    BusAdjacency& rec = m_adjacency[a];
    for (int i = 0; i < rec.Count; ++i) {
        if (rec.Neighbour[i] == b) {
            ++rec.Multiplicity[i];
            return;
        }
    }
    const int m = rec.Count + 1;
    // The arrays grow by five slots when the new neighbour is number 1, 6, 11 and so on: with
    // Count 5, m is 6 and they go from 5 to 10 slots. Only the first Count slots hold neighbours.
    if (m % 5 == 1) {
        rec.Neighbour.resize(rec.Count + 5, 0);
        rec.Multiplicity.resize(rec.Count + 5, 0);
    }
    rec.Neighbour[m - 1] = b;
    rec.Multiplicity[m - 1] = 1;
    rec.Count = m;
}

// Takes one circuit away. With two circuits to b the count drops to 1 and b stays a neighbour;
// only at 0 is its slot closed by shifting the later ones down, which keeps their order. An edge
// that is not there is ignored.
void CheckIslanding::RemoveEdge(int a, int b) {
    BusAdjacency& rec = m_adjacency[a];
    int pos = -1;
    for (int i = 0; i < rec.Count; ++i) {
        if (rec.Neighbour[i] == b) {
            pos = i;
            break;
        }
    }
    if (pos < 0) return;
    if (--rec.Multiplicity[pos] != 0) return;
    for (int i = pos; i + 1 < rec.Count; ++i) {
        rec.Neighbour[i] = rec.Neighbour[i + 1];
        rec.Multiplicity[i] = rec.Multiplicity[i + 1];
    }
    rec.Neighbour[rec.Count - 1] = 0;
    rec.Multiplicity[rec.Count - 1] = 0;
    const int d = rec.Count - 1;
    // Going from 6 neighbours to 5 gives back the second block of five slots. Going from 1 to 0
    // keeps the first block, which AddEdge then fills again.
    if (d % 5 == 0 && rec.Count != 1) {
        rec.Neighbour.resize(d);
        rec.Multiplicity.resize(d);
    }
    rec.Count = d;
}

bool CheckIslanding::SearchPath(int start, int target) {
    // Iterative depth-first search: the same visiting order as the recursive
    // form (neighbours in slot order, the target tested before the visited
    // flag, self-loops skipped), but a chain of any length costs heap, not stack.
    m_stack.clear();
    m_visited[start] = m_stamp;
    m_stack.emplace_back(start, 0);
    while (!m_stack.empty()) {
        // bus and slot refer into the top stack entry. The emplace_back below may move the stack's
        // storage, so neither may be used after it.
        auto& [bus, slot] = m_stack.back();
        const BusAdjacency& rec = m_adjacency[bus];
        if (slot >= rec.Count) {
            m_stack.pop_back();
            continue;
        }
        // The advanced slot is saved in the stack entry, so the bus resumes with its next
        // neighbour once the deeper search is popped.
        const int next = rec.Neighbour[slot++];
        if (next == bus) continue;
        if (next == target) return true;
        if (m_visited[next] == m_stamp) continue;
        m_visited[next] = m_stamp;
        m_stack.emplace_back(next, 0);
    }
    return false;
}

int CheckIslanding::IsIslanded(const std::vector<std::int32_t>& fromBus, const std::vector<std::int32_t>& toBus) {
    if (fromBus.empty() || fromBus.size() != toBus.size())
        throw std::invalid_argument("The island check needs equal, non-empty lists of from and to buses.");
    if (!IsBuilt()) throw std::logic_error("The island check ran before the network was built.");
    const std::size_t n = fromBus.size();
    std::vector<std::pair<int, int>> pairs(n);
    // All IDs are resolved before the first edge is removed, so an unknown bus throws while the
    // graph is still untouched.
    for (std::size_t i = 0; i < n; ++i) pairs[i] = {RequireIndex(fromBus[i]), RequireIndex(toBus[i])};
    for (const auto& [a, b] : pairs) {
        RemoveEdge(a, b);
        RemoveEdge(b, a);
    }
    int result;
    try {
        // Stamp 0 means never visited. When the counter wraps round to 0, old stamps could match
        // new ones, so the array is cleared and counting restarts at 1; the same happens after a
        // rebuild, which empties the array.
        if (m_visited.size() != m_busIds.size() || ++m_stamp == 0) {
            m_visited.assign(m_busIds.size(), 0);
            m_stamp = 1;
        }
        // Only the last pair is judged. In a triangle of buses 1, 2 and 3, opening 1-2 alone gives
        // 0, as the way over 3 remains; opening 1-3 and then 1-2 gives 1.
        result = SearchPath(pairs.back().first, pairs.back().second) ? 0 : 1;
    } catch (const std::bad_alloc&) {
        // Catching the failed allocation here lets the removed edges be added again below before
        // -1 is returned.
        result = -1;
    }
    for (const auto& [a, b] : pairs) {
        AddEdge(a, b);
        AddEdge(b, a);
    }
    return result;
}

}  // namespace tq::app
