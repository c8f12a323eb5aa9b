// The order in which the network walks the units of a data object: thermal,
// hydro, pumped storage, hourly resource, energy storage, dispatchable load,
// CAES, virtual bids, then the fixed units of external systems. The network's
// unit views and the stored-hour values follow it.
#pragma once

#include "engine/core/TQData.h"

template <class Data, class Fn>
void ForEachNetworkUnit(Data& data, Fn fn) {
    auto walk = [&fn](auto& units, UnitKind kind) {
        for (auto& unit : units) fn(unit, kind);
    };
    walk(data.TGenV, kUnitThermal);
    walk(data.HydroGenV, kUnitHydro);
    walk(data.PSGenV, kUnitPumpedStorage);
    walk(data.HourlyResourceV, kUnitHourlyResource);
    walk(data.EnergyStorageV, kUnitEnergyStorage);
    walk(data.PHEVLoadV, kUnitDispatchLoad);
    walk(data.CAESV, kUnitCAES);
    walk(data.VirtualBidV, kUnitVirtualBid);
    walk(data.ExternalGenV, kUnitFixedExternal);
}

// Position in the network's unit list of the first unit of `kind`.
template <class Data>
std::size_t NetworkUnitOffset(const Data& data, UnitKind kind) {
    const std::size_t sizes[] = {data.TGenV.size(),      data.HydroGenV.size(), data.PSGenV.size(),
                                 data.HourlyResourceV.size(), data.EnergyStorageV.size(), data.PHEVLoadV.size(),
                                 data.CAESV.size(),      data.VirtualBidV.size()};
    const UnitKind order[] = {kUnitThermal,          kUnitHydro,         kUnitPumpedStorage, kUnitHourlyResource,
                              kUnitEnergyStorage,    kUnitDispatchLoad,  kUnitCAES,          kUnitVirtualBid};
    std::size_t at = 0;
    for (std::size_t k = 0; k < 8 && order[k] != kind; ++k) at += sizes[k];
    return at;
}
