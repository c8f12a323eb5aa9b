/*
 * Implements the lookups on the network's records, the copy rules of the B matrix owner, and the
 * saving and restoring of a network state. The lookups check their indices and answer with a null
 * pointer or -1 when nothing fits, so callers must test the result.
 */
#include "engine/network/NetworkData.h"

#include "engine/sparse/SparseMatrix.h"

BMatrixSlot::BMatrixSlot() = default;
BMatrixSlot::~BMatrixSlot() = default;
// Deliberately copies nothing: the new slot's pointer stays null, and the copy has to build its
// own matrix.
BMatrixSlot::BMatrixSlot(const BMatrixSlot&) {}
BMatrixSlot& BMatrixSlot::operator=(const BMatrixSlot& other) {
    // The target's old matrix is dropped because it belonged to the data being overwritten;
    // self-assignment keeps it.
    if (this != &other) m_matrix.reset();
    return *this;
}
BMatrixSlot::BMatrixSlot(BMatrixSlot&&) noexcept = default;
BMatrixSlot& BMatrixSlot::operator=(BMatrixSlot&&) noexcept = default;

// The pointer leads into m_loadAreas, so it must not be held across a change of that vector, such
// as a restore.
const NetworkLoadArea* NetworkData::LoadAreaOfBus(int busIndex) const {
    if (busIndex < 0 || busIndex >= static_cast<int>(m_buses.size())) return nullptr;
    const int area = m_buses[static_cast<size_t>(busIndex)].m_loadArea;
    if (area < 0 || area >= static_cast<int>(m_loadAreas.size())) return nullptr;
    return &m_loadAreas[static_cast<size_t>(area)];
}

const NetworkRegion* NetworkData::RegionOfBus(int busIndex) const {
    const NetworkLoadArea* area = LoadAreaOfBus(busIndex);
    if (area == nullptr || area->m_region < 0 || area->m_region >= static_cast<int>(m_regions.size())) {
        return nullptr;
    }
    return &m_regions[static_cast<size_t>(area->m_region)];
}

int NetworkData::BusIndexOf(std::int32_t busId) const {
    auto it = m_busKey.find(busId);
    return it == m_busKey.end() ? -1 : it->second;
}

bool NetworkData::HasExternalElements() const {
    if (!m_externalLoads.empty() || !m_externalDCLines.empty() || !m_externalShifters.empty()) return true;
    for (const NetworkUnit& unit : m_units) {
        if (unit.m_kind == kUnitFixedExternal) return true;
    }
    return false;
}

int NetworkData::ColumnOfBus(int busIndex) const {
    if (busIndex < 0 || busIndex >= static_cast<int>(m_buses.size())) return -1;
    return m_buses[static_cast<size_t>(busIndex)].m_injectionColumn;
}

void SaveNetworkState(NetworkData& net, NetworkState& state) {
    state.m_saved = true;
    state.m_gsf = net.m_gsf;
    state.m_layout = net.m_layout;
    state.m_buses = net.m_buses;
    state.m_loadAreas = net.m_loadAreas;
    // Cleared first because the loop appends; a second save would otherwise double the lists and
    // make the size check of the restore fail.
    state.m_maintenanceAvailable.clear();
    state.m_availableThisHour.clear();
    for (const Branch& br : net.m_branches) {
        state.m_maintenanceAvailable.push_back(br.m_maintenanceAvailable);
        state.m_availableThisHour.push_back(br.m_availableThisHour);
    }
}

int RestoreNetworkState(NetworkData& net, const NetworkState& state) {
    // The checks come before the first write, so a refused restore leaves the network untouched.
    // Both availability lists are filled together, so checking the length of one covers the other.
    if (!state.m_saved || state.m_buses.size() != net.m_buses.size() ||
        state.m_maintenanceAvailable.size() != net.m_branches.size()) {
        return 1;
    }
    net.m_gsf = state.m_gsf;
    net.m_layout = state.m_layout;
    net.m_buses = state.m_buses;
    net.m_loadAreas = state.m_loadAreas;
    for (size_t i = 0; i < net.m_branches.size(); ++i) {
        net.m_branches[i].m_maintenanceAvailable = state.m_maintenanceAvailable[i];
        net.m_branches[i].m_availableThisHour = state.m_availableThisHour[i];
    }
    return 0;
}
