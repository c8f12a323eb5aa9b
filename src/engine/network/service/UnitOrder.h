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
