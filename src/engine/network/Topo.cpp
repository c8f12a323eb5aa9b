/*
 * Splits the buses into islands joined by the branches modelled at the moment, and finds how one
 * island breaks up when a contingency trips branches. buildTopo runs its steps in a fixed order,
 * as each reads what the earlier ones left: incidence lists, island numbers, swing buses, tie
 * branches, external marks. Results go into the island records and also back onto the buses of the
 * owner. The contingency check works on a local copy of one island's graph, so
 * PrepareIslandSubgraph has to run after buildTopo and before CheckContingencyIslanding. Both
 * numberings share the same stack search, once on global and once on local positions.
 */
#include "engine/network/Topo.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "common/Log.h"
#include "engine/network/NetworkData.h"

namespace {

// Numbers the connected parts of a graph given by incidence lists: every node
// without an id starts a part whose id is the node's own position; branches are
// followed through a stack. endsOf(branch) gives the two nodes of a branch.
template <typename Ends>
void NumberParts(int nodeCount, const std::vector<std::vector<int>>& incidence, std::vector<int>& branchMark,
                 std::vector<int>& nodeId, std::vector<int>& ids, Ends endsOf) {
    // nodeId and branchMark must come in filled with -1, because a node with an id or a branch
    // with a positive mark is passed over. With nodes 0 to 3 and branches 0-2 and 1-3, nodeId
    // becomes 0, 1, 0, 1 and ids becomes 0, 1. Since j only rises, ids is ascending and each id is
    // the lowest node of its part.
    std::vector<int> stack;
    ids.clear();
    ids.reserve(20);
    for (int j = 0; j < nodeCount; ++j) {
        if (nodeId[static_cast<size_t>(j)] >= 0) continue;
        const int c = j;
        nodeId[static_cast<size_t>(j)] = c;
        if (ids.size() == ids.capacity()) ids.reserve(ids.capacity() + 20);
        ids.push_back(c);
        auto pushBranches = [&](int node) {
            for (int branch : incidence[static_cast<size_t>(node)]) {
                int& mark = branchMark[static_cast<size_t>(branch)];
                if (mark > 0) continue;
                // Marked when pushed, not when popped: a branch stands in the lists of both its
                // ends and would otherwise go on the stack twice.
                mark = 1;
                stack.push_back(branch);
            }
        };
        pushBranches(j);
        while (!stack.empty()) {
            const int branch = stack.back();
            stack.pop_back();
            const auto [from, to] = endsOf(branch);
            for (int node : {from, to}) {
                // At least one end already has its id, the one whose list pushed the branch, so
                // usually only the far end goes on. The test also ends the walk on loops in the
                // graph.
                if (node < 0 || nodeId[static_cast<size_t>(node)] >= 0) continue;
                nodeId[static_cast<size_t>(node)] = c;
                pushBranches(node);
            }
        }
    }
}

}  // namespace

CTQSysTopo::~CTQSysTopo() { Clear(); }

CTQSysTopo::CTQSysTopo(const CTQSysTopo& other) { *this = other; }

// The target keeps its own owner and incidence lists. A fresh copy has no owner, so it can answer
// questions about islands and sub-islands, but needs Initialize, or SetOwner and buildTopo, before
// PrepareIslandSubgraph, which dereferences the owner.
CTQSysTopo& CTQSysTopo::operator=(const CTQSysTopo& other) {
    if (this == &other) return *this;
    m_islandCount = other.m_islandCount;
    m_modelingIslandCount = other.m_modelingIslandCount;
    m_subIslandCount = other.m_subIslandCount;
    m_islands = other.m_islands;
    m_subIslands = other.m_subIslands;
    return *this;
}

// Only the address is kept, so the data object must outlive this one or be replaced by another
// owner before the next rebuild.
int CTQSysTopo::Initialize(NetworkData& owner) {
    m_owner = &owner;
    return buildTopo();
}

// Leaves the owner, the local subgraph and the sub-island results alone. After a rebuild these
// still describe the earlier topology until PrepareIslandSubgraph and the contingency check run
// again.
void CTQSysTopo::Clear() {
    m_systems.clear();
    m_islands.clear();
    m_islandCount = 0;
    m_modelingIslandCount = 0;
}

// An exception in a step, a missing owner included, is logged and turned into 1. The steps done
// before it are not undone, so after a 1 the island records can be empty or half filled.
int CTQSysTopo::buildTopo() {
    try {
        if (m_owner == nullptr) throw std::logic_error("topology without data");
        Clear();
        BuildIncidence();
        NumberIslands();
        SelectSwingBuses();
        CollectTieBranches();
        MarkExternalIslands();
    } catch (...) {
        LogError("Exception occured in CTQSysTopo::buildTopo()");
        return 1;
    }
    return 0;
}

// The pointer goes into m_islands and is valid only until the next rebuild or Clear. The id is a
// bus position, not an index into the list.
const ModelingIsland* CTQSysTopo::FindIsland(int islandId) const {
    for (const ModelingIsland& island : m_islands) {
        if (island.m_id == islandId) return &island;
    }
    return nullptr;
}

// Lists for each bus the global indexes of the branches that join it to others. A branch left out
// keeps -1 at both ends and stands in no list, which is how PrepareIslandSubgraph recognises it
// later.
void CTQSysTopo::BuildIncidence() {
    NetworkData& net = *m_owner;
    const size_t busCount = net.m_buses.size();
    const size_t branchCount = net.m_branches.size();
    m_busBranches.assign(busCount, {});
    m_branchFrom.assign(branchCount, -1);
    m_branchTo.assign(branchCount, -1);
    m_branchVisited.assign(branchCount, -1);
    m_busIslandId.assign(busCount, -1);
    const bool monteCarlo = net.m_params.m_monteCarlo;
    const bool postCont = net.m_params.m_runMode == 1;
    for (size_t i = 0; i < branchCount; ++i) {
        const Branch& br = net.m_branches[i];
        // DC lines do not join islands: two parts linked only by a DC line are numbered apart, and
        // the line becomes a tie branch between them.
        if (br.m_type == kBranchDCLine) continue;
        if (!br.IsModeled(1, monteCarlo)) continue;
        // In run mode 1 the branches tripped by the event are left out, so the islands are those
        // after the contingency.
        if (postCont && br.m_trippedByPostContEvent != 0) continue;
        const int f = br.m_fromBusIndex;
        const int t = br.m_toBusIndex;
        if (f < 0 || t < 0 || f >= static_cast<int>(busCount) || t >= static_cast<int>(busCount)) {
            throw std::out_of_range("branch end bus out of range");
        }
        m_branchFrom[i] = f;
        m_branchTo[i] = t;
        m_busBranches[static_cast<size_t>(f)].push_back(static_cast<int>(i));
        m_busBranches[static_cast<size_t>(t)].push_back(static_cast<int>(i));
    }
}

// Gives every bus two numbers: m_islandId, the position of the island's lowest bus, and
// m_islandIndex, the place in m_islands. With 5 buses and branches 0-3 and 1-2, the ids are 0, 1,
// 1, 0, 4 and the indexes 0, 1, 1, 0, 2.
void CTQSysTopo::NumberIslands() {
    NetworkData& net = *m_owner;
    const int busCount = static_cast<int>(net.m_buses.size());
    // A network with buses but no branches gets 0 islands, not one per bus, and the later steps
    // find an empty list.
    if (busCount == 0 || net.m_branches.empty()) return;
    std::vector<int> ids;
    NumberParts(busCount, m_busBranches, m_branchVisited, m_busIslandId, ids, [this](int branch) {
        return std::pair<int, int>(m_branchFrom[static_cast<size_t>(branch)], m_branchTo[static_cast<size_t>(branch)]);
    });
    m_islandCount = static_cast<int>(ids.size());
    // Ids are ascending bus positions, so the island of id c is found by a table.
    std::vector<int> islandOfId(static_cast<size_t>(busCount), -1);
    m_islands.assign(static_cast<size_t>(m_islandCount), ModelingIsland{});
    for (int k = 0; k < m_islandCount; ++k) {
        islandOfId[static_cast<size_t>(ids[static_cast<size_t>(k)])] = k;
        m_islands[static_cast<size_t>(k)].m_id = ids[static_cast<size_t>(k)];
    }
    for (int j = 0; j < busCount; ++j) {
        const int k = islandOfId[static_cast<size_t>(m_busIslandId[static_cast<size_t>(j)])];
        ++m_islands[static_cast<size_t>(k)].m_busCount;
    }
    for (ModelingIsland& island : m_islands) island.m_buses.reserve(static_cast<size_t>(island.m_busCount));
    for (int j = 0; j < busCount; ++j) {
        const int id = m_busIslandId[static_cast<size_t>(j)];
        const int k = islandOfId[static_cast<size_t>(id)];
        // Going through j upwards keeps m_buses ascending. The local subgraph takes over this
        // order, and the binary search in SubIslandContainsBus depends on it.
        m_islands[static_cast<size_t>(k)].m_buses.push_back(j);
        NetworkBus& bus = net.m_buses[static_cast<size_t>(j)];
        bus.m_islandId = id;
        bus.m_islandIndex = k;
    }
}

// Marks one reference bus per island: the case's own swing bus in the island that holds it,
// elsewhere the bus of the unit with the largest MaxCap, and the island's first bus if no unit
// qualifies. It needs the m_islandIndex values set by NumberIslands.
void CTQSysTopo::SelectSwingBuses() {
    NetworkData& net = *m_owner;
    // Cleared before the early return, so no mark of an earlier topology survives when there are
    // no islands.
    for (NetworkBus& bus : net.m_buses) bus.m_reference = 0;
    if (m_islands.empty()) return;
    const int caseSwing = net.m_swingBus;
    const int caseSwingIsland = (caseSwing >= 0 && caseSwing < static_cast<int>(net.m_buses.size()))
                                    ? net.m_buses[static_cast<size_t>(caseSwing)].m_islandIndex
                                    : -1;
    std::vector<int> candidate(m_islands.size());
    std::vector<float> best(m_islands.size(), 0.0f);
    for (size_t k = 0; k < m_islands.size(); ++k) candidate[k] = m_islands[k].m_id;
    const int runMode = net.m_params.m_runMode;
    static constexpr UnitKind kOrder[] = {kUnitThermal,     kUnitHydro,        kUnitPumpedStorage,
                                          kUnitHourlyResource, kUnitEnergyStorage, kUnitDispatchLoad,
                                          kUnitCAES,        kUnitFixedExternal};
    for (UnitKind kind : kOrder) {
        for (const NetworkUnit& unit : net.m_units) {
            if (unit.m_kind != kind) continue;
            if (unit.m_busIndex < 0 || unit.m_busIndex >= static_cast<int>(net.m_buses.size())) continue;
            // Only thermal units are tested for being out, by hourly availability in run mode 0
            // and by the event's trips in run mode 1. Units of the other kinds compete whatever
            // their state.
            if (kind == kUnitThermal) {
                if (runMode == 0 && unit.m_hourlyAvailable == 0) continue;
                if (runMode == 1 && unit.m_trippedByPostContEvent != 0) continue;
            }
            const int k = net.m_buses[static_cast<size_t>(unit.m_busIndex)].m_islandIndex;
            if (k < 0) continue;
            // The strict comparison makes the kind order a tie-break, not a priority. With a
            // thermal unit of 200 at bus 4, a hydro unit of 200 at bus 7 changes nothing, but one
            // of 250 moves the candidate to bus 7. A unit with MaxCap 0 is never chosen.
            if (unit.MaxCap > best[static_cast<size_t>(k)]) {
                best[static_cast<size_t>(k)] = unit.MaxCap;
                candidate[static_cast<size_t>(k)] = unit.m_busIndex;
            }
        }
    }
    for (size_t k = 0; k < m_islands.size(); ++k) {
        const int swing = static_cast<int>(k) == caseSwingIsland ? caseSwing : candidate[k];
        net.m_buses[static_cast<size_t>(swing)].m_reference = 1;
        m_islands[k].m_swingBus = swing;
    }
}

// Goes through all branches of the network, not just the modelled ones: a modelled branch has put
// its two ends in the same island, so a tie can only be one that BuildIncidence left out, such as
// a DC line.
void CTQSysTopo::CollectTieBranches() {
    NetworkData& net = *m_owner;
    for (ModelingIsland& island : m_islands) {
        island.m_tieOut.clear();
        island.m_tieIn.clear();
        island.m_netExport = 0;
    }
    const int busCount = static_cast<int>(net.m_buses.size());
    for (size_t i = 0; i < net.m_branches.size(); ++i) {
        const Branch& br = net.m_branches[i];
        const int f = br.m_fromBusIndex;
        const int t = br.m_toBusIndex;
        if (f < 0 || t < 0 || f >= busCount || t >= busCount) continue;
        const int fi = net.m_buses[static_cast<size_t>(f)].m_islandIndex;
        const int ti = net.m_buses[static_cast<size_t>(t)].m_islandIndex;
        if (fi < 0 || ti < 0 || fi == ti) continue;
        // Out and in follow the from and to ends of the branch, not the direction of its flow.
        // Each tie is entered once on either side.
        m_islands[static_cast<size_t>(fi)].m_tieOut.push_back(static_cast<int>(i));
        m_islands[static_cast<size_t>(ti)].m_tieIn.push_back(static_cast<int>(i));
    }
}

// One bus without a region, or in a region with ExternalSys 0, is enough to make the whole island
// internal. Only internal islands enter m_modelingIslandCount.
void CTQSysTopo::MarkExternalIslands() {
    NetworkData& net = *m_owner;
    m_modelingIslandCount = 0;
    for (ModelingIsland& island : m_islands) {
        island.m_external = 1;
        for (int bus : island.m_buses) {
            const NetworkRegion* region = net.RegionOfBus(bus);
            if (region == nullptr || region->ExternalSys == 0) {
                island.m_external = 0;
                break;
            }
        }
        if (island.m_external == 0) ++m_modelingIslandCount;
    }
}

// Copies one island into arrays with local numbers, so that a contingency check costs the size of
// the island and can edit its lists without touching m_busBranches. Returns 1 for an unknown id
// and then keeps the subgraph prepared before.
int CTQSysTopo::PrepareIslandSubgraph(int islandId) {
    const ModelingIsland* island = FindIsland(islandId);
    if (island == nullptr) return 1;
    const NetworkData& net = *m_owner;
    const size_t busCount = net.m_buses.size();
    m_preparedIslandId = islandId;
    m_globalToLocalBus.assign(busCount, -1);
    m_globalToLocalBranch.assign(net.m_branches.size(), -1);
    m_localBranchFrom.clear();
    m_localBranchTo.clear();
    for (size_t i = 0; i < m_branchFrom.size(); ++i) {
        const int f = m_branchFrom[i];
        // Testing the from end is enough, because both ends of a modelled branch lie in the same
        // island. A negative end means the branch was left out.
        if (f < 0 || m_busIslandId[static_cast<size_t>(f)] != islandId) continue;
        m_globalToLocalBranch[i] = static_cast<int>(m_localBranchFrom.size());
        // The ends are stored as global bus positions; the contingency check translates them
        // through m_globalToLocalBus.
        m_localBranchFrom.push_back(f);
        m_localBranchTo.push_back(m_branchTo[i]);
    }
    m_localBranchMark.assign(m_localBranchFrom.size(), -1);
    const size_t localBuses = island->m_buses.size();
    m_localToGlobalBus.resize(localBuses);
    m_localBusBranches.resize(localBuses);
    m_localBusSubIsland.assign(localBuses, -1);
    for (size_t j = 0; j < localBuses; ++j) {
        const int bus = island->m_buses[j];
        m_localToGlobalBus[j] = bus;
        // The copied lists still hold global branch indexes, which lets a tripped branch be found
        // in them directly.
        m_localBusBranches[j] = m_busBranches[static_cast<size_t>(bus)];
        m_globalToLocalBus[static_cast<size_t>(bus)] = static_cast<int>(j);
    }
    return 0;
}

// Removes the tripped branches from the prepared subgraph and numbers what remains. Returns 0 when
// done, 1 if the branches start in different islands, 2 for an empty contingency, 3 for an unknown
// island, 4 if no subgraph was prepared, and 5 for a bad index or a bus outside the prepared
// island. The sub-island records are replaced only on 0; otherwise those of the last successful
// check remain.
int CTQSysTopo::CheckContingencyIslanding(const Contingency& contingency, bool restore) {
    const std::vector<int>& tripped = contingency.m_outagedBranches;
    if (tripped.empty()) return 2;
    const NetworkData& net = *m_owner;
    const int busCount = static_cast<int>(net.m_buses.size());
    for (int branch : tripped) {
        if (branch < 0 || branch >= static_cast<int>(net.m_branches.size())) return 5;
        const Branch& br = net.m_branches[static_cast<size_t>(branch)];
        if (br.m_fromBusIndex < 0 || br.m_fromBusIndex >= busCount || br.m_toBusIndex < 0 || br.m_toBusIndex >= busCount) {
            return 5;
        }
    }
    int islandId = -1;
    for (auto it = tripped.rbegin(); it != tripped.rend(); ++it) {
        const Branch& br = net.m_branches[static_cast<size_t>(*it)];
        const int id = net.m_buses[static_cast<size_t>(br.m_fromBusIndex)].m_islandId;
        if (islandId >= 0 && id != islandId) return 1;
        islandId = id;
    }
    if (FindIsland(islandId) == nullptr) return 3;
    if (m_localToGlobalBus.empty()) return 4;
    // NumberParts needs both arrays at -1, and the previous check left its numbers in them.
    std::fill(m_localBusSubIsland.begin(), m_localBusSubIsland.end(), -1);
    std::fill(m_localBranchMark.begin(), m_localBranchMark.end(), -1);
    m_savedLists.clear();
    std::vector<int> touched;
    for (int branch : tripped) {
        const Branch& br = net.m_branches[static_cast<size_t>(branch)];
        const int lf = m_globalToLocalBus[static_cast<size_t>(br.m_fromBusIndex)];
        const int lt = m_globalToLocalBus[static_cast<size_t>(br.m_toBusIndex)];
        if (lf < 0 || lt < 0) return 5;
        // Both lists are saved before either is edited, and touched runs parallel to m_savedLists,
        // so entry s of one belongs to entry s of the other.
        for (int local : {lf, lt}) {
            std::vector<int>& list = m_localBusBranches[static_cast<size_t>(local)];
            m_savedLists.push_back(list);
            touched.push_back(local);
        }
        for (int local : {lf, lt}) {
            std::vector<int>& list = m_localBusBranches[static_cast<size_t>(local)];
            auto found = std::find(list.begin(), list.end(), branch);
            // A branch that was not modelled is in neither list, so tripping it changes nothing.
            if (found != list.end()) list.erase(found);
        }
    }
    std::vector<int> ids;
    // Branches reach local buses through the global-to-local maps.
    std::vector<std::vector<int>> localIncidence(m_localBusBranches.size());
    for (size_t j = 0; j < m_localBusBranches.size(); ++j) {
        for (int branch : m_localBusBranches[j]) {
            // NumberParts indexes the marks by branch, and m_localBranchMark has only as many
            // entries as the island has branches, so the lists must be turned into local numbers
            // first.
            const int local = m_globalToLocalBranch[static_cast<size_t>(branch)];
            if (local >= 0) localIncidence[j].push_back(local);
        }
    }
    NumberParts(static_cast<int>(m_localToGlobalBus.size()), localIncidence, m_localBranchMark, m_localBusSubIsland,
                ids, [this](int local) {
                    return std::pair<int, int>(
                        m_globalToLocalBus[static_cast<size_t>(m_localBranchFrom[static_cast<size_t>(local)])],
                        m_globalToLocalBus[static_cast<size_t>(m_localBranchTo[static_cast<size_t>(local)])]);
                });
    m_subIslandCount = static_cast<int>(ids.size());
    m_subIslands.assign(ids.size(), ModelingIsland{});
    std::vector<int> subOfLocalId(m_localToGlobalBus.size(), -1);
    for (size_t k = 0; k < ids.size(); ++k) {
        subOfLocalId[static_cast<size_t>(ids[k])] = static_cast<int>(k);
        // The id is the global position of the part's lowest bus. For an island of buses 2, 5, 7,
        // 9 in a chain, tripping 5-7 starts local parts at 0 and 2, giving ids 2 and 7 with buses
        // 2, 5 and 7, 9. If nothing splits, the one sub-island has the island's own id.
        m_subIslands[k].m_id = m_localToGlobalBus[static_cast<size_t>(ids[k])];
    }
    for (size_t j = 0; j < m_localToGlobalBus.size(); ++j) {
        ModelingIsland& sub = m_subIslands[static_cast<size_t>(subOfLocalId[static_cast<size_t>(m_localBusSubIsland[j])])];
        sub.m_buses.push_back(m_localToGlobalBus[j]);
        ++sub.m_busCount;
    }
    // Without the restore the trips add up: the next check starts from the reduced lists, until
    // PrepareIslandSubgraph copies them again.
    if (restore) {
        // Put back in reverse order so a bus touched twice ends with its first copy.
        for (size_t s = m_savedLists.size(); s-- > 0;) {
            m_localBusBranches[static_cast<size_t>(touched[s])] = m_savedLists[s];
        }
    }
    return 0;
}

// Takes a global bus index. The binary search relies on the ascending order in which the check
// fills m_buses; an unknown id gives false.
bool CTQSysTopo::SubIslandContainsBus(int subIslandId, int busIndex) const {
    for (const ModelingIsland& sub : m_subIslands) {
        if (sub.m_id != subIslandId) continue;
        return std::binary_search(sub.m_buses.begin(), sub.m_buses.end(), busIndex);
    }
    return false;
}

void CTQSysTopo::GetSubIslandIds(std::vector<int>& ids) const {
    ids.clear();
    for (const ModelingIsland& sub : m_subIslands) ids.push_back(sub.m_id);
}

// An unknown id leaves the caller's list as it was, not emptied.
void CTQSysTopo::GetSubIslandBuses(int subIslandId, std::vector<int>& buses) const {
    for (const ModelingIsland& sub : m_subIslands) {
        if (sub.m_id == subIslandId) {
            buses = sub.m_buses;
            return;
        }
    }
}
