/*
 * Trades the working shift-factor table and delivery factors with the second kept state, but only
 * after the shape and size tests have passed, since a partial swap would leave both sides mixed.
 */
#include "engine/network/PricingReference.h"

#include <cstddef>
#include <utility>

#include "common/Log.h"

namespace {

bool SameShape(const GSFMatrix& a, const GSFMatrix& b) {
    if (a.RowCount() != b.RowCount()) return false;
    for (int r = 0; r < a.RowCount(); ++r) {
        if (a.Row(r).size() != b.Row(r).size()) return false;
    }
    return true;
}

}  // namespace

int SwapPricingReferenceSet(NetworkData& net, std::vector<NetworkBus>& buses, std::vector<float>& areaFactors) {
    NetworkState& set = net.m_states[1];
    // A kept list of load areas longer than areaFactors is accepted, and the loop below leaves its
    // surplus entries as they are.
    if (!set.m_saved || !SameShape(set.m_gsf, net.m_gsf) || set.m_buses.size() != buses.size() ||
        set.m_loadAreas.size() < areaFactors.size()) {
        LogError("The shift factors of the pricing reference bus do not fit the network of the hour.");
        return 1;
    }
    std::swap(net.m_gsf, set.m_gsf);
    for (std::size_t b = 0; b < buses.size(); ++b) {
        std::swap(buses[b].m_deliveryFactor, set.m_buses[b].m_deliveryFactor);
    }
    for (std::size_t a = 0; a < areaFactors.size(); ++a) std::swap(areaFactors[a], set.m_loadAreas[a].m_deliveryFactor);
    return 0;
}
