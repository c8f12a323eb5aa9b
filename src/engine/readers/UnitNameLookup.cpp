/*
 * Builds three hash maps from unit name to kind and position, once, in the constructor, by walking
 * the kinds in load order. Lookups then read only the maps, and a found reference is turned into a
 * unit through the same kind switch that the walk used. The maps hold positions and copied names,
 * not pointers, so units added, reordered or renamed afterwards are not reflected until a new
 * lookup is built.
 */
#include "engine/readers/UnitNameLookup.h"

#include "engine/core/TQData.h"

namespace {
constexpr int kLoadOrder[] = {kGenThermal, kGenHydro, kGenPumpedStorage, kGenHourlyResource,
                              kGenEnergyStorage, kGenDispatchLoad, kGenCAES, kGenVirtualBid};

// Returns the element as its Generator base, which lets one function serve vectors of different
// record types. The pointer is good only until the vector reallocates.
template <class V>
Generator* At(V& units, int index) {
    if (index < 0 || index >= static_cast<int>(units.size())) return nullptr;
    return &units[index];
}
}  // namespace

Generator* UnitOfKind(TQData& data, int kind, int index) {
    switch (kind) {
        case kGenThermal: return At(data.TGenV, index);
        case kGenHydro: return At(data.HydroGenV, index);
        case kGenPumpedStorage: return At(data.PSGenV, index);
        case kGenHourlyResource: return At(data.HourlyResourceV, index);
        case kGenEnergyStorage: return At(data.EnergyStorageV, index);
        case kGenDispatchLoad: return At(data.PHEVLoadV, index);
        case kGenCAES: return At(data.CAESV, index);
        case kGenVirtualBid: return At(data.VirtualBidV, index);
        default: return nullptr;
    }
}

// Must cover the same kinds and vectors as UnitOfKind: the constructor dereferences UnitOfKind's
// result for each index below this count without a null test.
int UnitCountOfKind(const TQData& data, int kind) {
    switch (kind) {
        case kGenThermal: return static_cast<int>(data.TGenV.size());
        case kGenHydro: return static_cast<int>(data.HydroGenV.size());
        case kGenPumpedStorage: return static_cast<int>(data.PSGenV.size());
        case kGenHourlyResource: return static_cast<int>(data.HourlyResourceV.size());
        case kGenEnergyStorage: return static_cast<int>(data.EnergyStorageV.size());
        case kGenDispatchLoad: return static_cast<int>(data.PHEVLoadV.size());
        case kGenCAES: return static_cast<int>(data.CAESV.size());
        case kGenVirtualBid: return static_cast<int>(data.VirtualBidV.size());
        default: return 0;
    }
}

UnitNameLookup::UnitNameLookup(TQData& data) : m_data(data) {
    for (int kind : kLoadOrder) {
        const int n = UnitCountOfKind(data, kind);
        for (int i = 0; i < n; ++i) {
            const std::string& name = UnitOfKind(data, kind, i)->GeneratorName;
            // emplace does nothing when the name is already present, which is what makes the first
            // kind and the first unit win.
            m_byName.emplace(name, UnitRef{kind, i});
            if (kind == kGenVirtualBid) continue;
            m_byNameNoVB.emplace(name, UnitRef{kind, i});
            // Kinds come in load order: an entry of another kind is of an
            // earlier one and gives way; within a kind the first unit stays.
            const auto [it, added] = m_byNameLastKind.try_emplace(name, UnitRef{kind, i});
            // If thermal unit 4 and hydro units 2 and 7 share a name, thermal 4 is entered first,
            // hydro 2 replaces it, and hydro 7 finds its own kind there and changes nothing.
            if (!added && it->second.m_kind != kind) it->second = UnitRef{kind, i};
        }
    }
}

UnitRef UnitNameLookup::Find(std::string_view name, bool includeVirtualBids) const {
    const auto& map = includeVirtualBids ? m_byName : m_byNameNoVB;
    auto it = map.find(std::string(name));
    return it == map.end() ? UnitRef{} : it->second;
}

UnitRef UnitNameLookup::FindInLastKind(std::string_view name) const {
    auto it = m_byNameLastKind.find(std::string(name));
    return it == m_byNameLastKind.end() ? UnitRef{} : it->second;
}

// A reference that was not found has index -1 and so gives nullptr.
Generator* UnitNameLookup::Unit(const UnitRef& ref) const { return UnitOfKind(m_data, ref.m_kind, ref.m_index); }
