/*
 * Works out how much each bus injects for a shift-factor column, reading the network data without
 * changing it. An area column takes two calls: AreaColumnWeights fills one value per bus and picks
 * an island, then AreaColumnPattern turns both into a pattern. With a distributed reference, that
 * second step appends the withdrawal from IslandWithdrawal, whose shares add up to -1. Branch
 * columns need a single call and get no such withdrawal here.
 */
#include "engine/network/ColumnInjections.h"

#include "engine/network/NetworkData.h"

bool UseDistributedReference(const NetworkData& net) {
    return net.m_params.m_useLossModel && net.m_params.m_distributedReference;
}

// The first pass adds up the island's weights and the second shares them out: weights 3 and 1 give
// -0.75 and -0.25.
InjectionPattern IslandWithdrawal(const NetworkData& net, int islandId) {
    InjectionPattern w;
    double sum = 0;
    for (const DistributedReferenceBus& ref : net.m_distributedReference) {
        if (ref.m_busIndex < 0 || net.m_buses[static_cast<size_t>(ref.m_busIndex)].m_islandId != islandId) continue;
        sum += ref.m_weight;
    }
    // Returning empty here avoids a division by zero.
    if (sum == 0) return w;
    for (const DistributedReferenceBus& ref : net.m_distributedReference) {
        if (ref.m_busIndex < 0 || net.m_buses[static_cast<size_t>(ref.m_busIndex)].m_islandId != islandId) continue;
        w.emplace_back(ref.m_busIndex, -static_cast<double>(ref.m_weight) / sum);
    }
    return w;
}

// Both bus indexes must be valid, as neither is checked. The result has two entries even when a
// reference end is 0.
InjectionPattern BranchEndsPattern(const NetworkData& net, const Branch& br, double fromValue) {
    auto endValue = [&net](int bus, double value) {
        return net.m_buses[static_cast<size_t>(bus)].m_reference != 0 ? 0.0 : value;
    };
    return {{br.m_fromBusIndex, endValue(br.m_fromBusIndex, fromValue)},
            {br.m_toBusIndex, endValue(br.m_toBusIndex, -fromValue)}};
}

int AreaColumnWeights(const NetworkData& net, int area, const std::function<double(const NetworkBusLoad&)>& loadOf,
                      std::vector<double>& rhs, int& island) {
    const size_t n = net.m_buses.size();
    const size_t islands = net.m_sysTopo.Islands().size();
    const double base = net.m_params.m_baseMVA;
    rhs.assign(n, 0.0);
    std::vector<int> count(islands, 0);
    for (const NetworkBusLoad& load : net.m_busLoads) {
        if (load.m_loadArea != area || !(loadOf(load) > 0) || load.m_busIndex < 0) continue;
        const int k = net.m_buses[static_cast<size_t>(load.m_busIndex)].m_islandIndex;
        // Counts load records, not their size: two loads of 1 outweigh one of 50.
        if (k >= 0 && static_cast<size_t>(k) < islands) ++count[static_cast<size_t>(k)];
    }
    island = 0;
    for (size_t g = 1; g < count.size(); ++g) {
        // The strict comparison lets the lower position win a tie; without any counted load,
        // position 0 stays.
        if (count[g] > count[static_cast<size_t>(island)]) island = static_cast<int>(g);
    }
    double total = 0;
    for (const NetworkBusLoad& load : net.m_busLoads) {
        if (load.m_loadArea != area || !(loadOf(load) > 0) || load.m_busIndex < 0) continue;
        const NetworkBus& bus = net.m_buses[static_cast<size_t>(load.m_busIndex)];
        if (bus.m_islandIndex != island) continue;
        // The adder is scaled by the MVA base before subtracting: a load of 50 with an adder of
        // 0.1 on base 100 weighs 40.
        const double weight = loadOf(load) - base * static_cast<double>(load.m_nilaAdder);
        total += weight;
        // Skipped only after joining the total, so loads of 60 and 40 with the 40 on the reference
        // bus leave a single injection of 0.6.
        if (bus.m_reference != 0 && !net.m_params.m_distributedReference) continue;
        rhs[static_cast<size_t>(load.m_busIndex)] += weight;
    }
    if (total > 0) {
        for (double& value : rhs) value /= total;
        return 0;
    }
    int busCount = 0;
    for (const NetworkBus& bus : net.m_buses) busCount += bus.m_loadArea == area ? 1 : 0;
    if (busCount == 0) return -1;
    for (size_t j = 0; j < n; ++j) {
        // An area of four buses gets 0.25 on each, whichever island they are in.
        if (net.m_buses[j].m_loadArea == area) rhs[j] = 1.0 / busCount;
    }
    return 1;
}

InjectionPattern AreaColumnPattern(const NetworkData& net, const std::vector<double>& rhs, int island) {
    InjectionPattern p;
    for (size_t j = 0; j < rhs.size(); ++j) {
        if (rhs[j] != 0.0) p.emplace_back(static_cast<int>(j), rhs[j]);
    }
    const auto& islands = net.m_sysTopo.Islands();
    if (UseDistributedReference(net) && !islands.empty() && island >= 0 && static_cast<size_t>(island) < islands.size()) {
        // Appended as separate entries, so a bus with both load and reference weight appears twice
        // and its values must be added.
        for (const auto& entry : IslandWithdrawal(net, islands[static_cast<size_t>(island)].m_id)) p.push_back(entry);
    }
    return p;
}
