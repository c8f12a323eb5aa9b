// Energy balance rows: "EBA" for a single system, "EBI%d" per modelling island,
// each with its dump column, and "EBR%d" per control area (region).
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DeviceRows.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/lp/XALP.h"
#include "engine/network/service/UnitOrder.h"

namespace {

struct BalanceSums {
    double busLoad = 0, areaLoad = 0, capThMin = 0, capHydro = 0, capPS = 0, capHourly = 0, capStorage = 0,
           capPHEV = 0, capCAES = 0, upperBound = 0;
    double fixedSpill = 0;  // spillage on: output of the non-spillable hydro and hourly units
    double forcedOutput = 0;  // output the columns must give: energy-storage lower bounds
    int items = 0;          // thermal, bus-load, load-area and DC items
    int storageUnits = 0;   // hydro, pumped-storage, hourly, storage and CAES units in the row
};

int UnitBus(const TQData& data, const Generator& g) {
    return LookupKeyIndex(g.BusID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
}

// Loss factor of an injection at a bus: 2 DF - 1 with the loss model on.
double BusFactor(const TQData& data, int bus) {
    if (!data.TQControl.m_useLossModel || bus < 0 || std::size_t(bus) >= data.BusV.size()) return 1.0;
    return 2.0 * double(data.BusV[std::size_t(bus)].m_deliveryFactor) - 1.0;
}

// Loss factor of a unit: a unit whose output is spread over several buses
// (a generation distribution) takes its own delivery factor, any other unit
// that of its bus. `networkUnit` is its position in the network's unit list.
double UnitFactor(const TQData& data, const Generator& g, std::size_t networkUnit, int bus) {
    if (!data.TQControl.m_useLossModel) return 1.0;
    const auto& units = data.m_network.m_units;
    if (!g.GenerationDistribution.empty() && networkUnit < units.size()) {
        return 2.0 * double(units[networkUnit].m_deliveryFactor) - 1.0;
    }
    return BusFactor(data, bus);
}

int RegionOfArea(const TQData& data, int area) {
    if (area < 0 || std::size_t(area) >= data.LoadAreaV.size()) return -1;
    return data.LoadAreaV[std::size_t(area)].m_regionPosition;
}

int RegionOfBus(const TQData& data, int bus) {
    if (bus < 0 || std::size_t(bus) >= data.BusV.size()) return -1;
    return RegionOfArea(data, data.BusV[std::size_t(bus)].m_loadArea);
}

// The elements one balance row gathers: the whole system (both -1), one
// modelling island, or one region (control area).
struct RowScope {
    int island = -1;
    int region = -1;
};

// Adds the terms of one balance row.
void CollectRow(TQData& data, const std::string& row, RowScope scope, BalanceSums& s) {
    const TQControl& c = data.TQControl;
    DispatchRecords& dr = data.m_dispatchRecords;
    const double base = BaseMVA(data);
    // MW of the thermal records over the MVA base in single precision.
    const float baseSingle = BaseMVA(data);
    const int hour = std::clamp(data.m_hour, 1, 24) - 1;
    const int island = scope.island;
    // The row's terms go to the model as one list at the end.
    thread_local std::vector<int> termColumns;
    thread_local std::vector<double> termValues;
    termColumns.clear();
    termValues.clear();
    const auto addTerm = [&](int column, double value) {
        if (column < 0) return;
        termColumns.push_back(column);
        termValues.push_back(value);
    };
    const bool byRegion = scope.region >= 0;
    // Loads belong to a region through their bus's load area, units through
    // their own region.
    auto inRow = [&](int bus) {
        if (byRegion) return RegionOfBus(data, bus) == scope.region;
        return island < 0 || (bus >= 0 && std::size_t(bus) < data.BusV.size() &&
                              data.BusV[std::size_t(bus)].m_islandIndex == island);
    };
    auto unitIn = [&](const Generator& g, int bus) { return byRegion ? g.RegionIndex == scope.region : inRow(bus); };
    // Thermal units; a region's dispatch row takes every committed unit.
    // The status first: a unit out of the row needs no look at its record.
    // The records of the others (several KB each, every one a cache and TLB
    // miss) are read in a walk of their own, with nothing in between that
    // would keep the misses from overlapping.
    const int lowestDispatchStatus = byRegion ? 0 : kCommitCandidate;
    const int lowest = data.m_dispatchMode ? lowestDispatchStatus : 0;
    thread_local std::vector<std::pair<int, int>> inRowUnits;  // (unit, its bus)
    inRowUnits.clear();
    // The system's row takes every unit, and without the loss model at a
    // factor of 1: its units' records need not be read at all.
    const bool busNotRead = !byRegion && island < 0 && !c.m_useLossModel;
    for (int i = 0; i < data.m_thermalCount; ++i) {
        if (dr.m_thermal[std::size_t(i)].m_commitStatus <= lowest) continue;
        if (busNotRead) {
            inRowUnits.emplace_back(i, -1);
            continue;
        }
        const ThermalUnit& u = data.TGenV[std::size_t(i)];
        const int bus = UnitBus(data, u);
        if (unitIn(u, bus)) inRowUnits.emplace_back(i, bus);
    }
    for (const auto& [i, bus] : inRowUnits) {
        const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        const double f = UnitFactor(data, data.TGenV[std::size_t(i)], std::size_t(i), bus);
        if (data.m_dispatchMode) {
            const int blocks = std::min(t.m_blockCount, 7);
            for (int k = 1; k < blocks; ++k) {
                if (t.m_blockColumns[std::size_t(k)] < 0) continue;
                addTerm(t.m_blockColumns[std::size_t(k)], f);
                s.upperBound += f * double(t.m_blockMW[std::size_t(k)] / baseSingle);
                ++s.items;
            }
            s.capThMin += f * double(t.m_blockMW[0] / baseSingle);
        } else {
            addTerm(t.m_blockColumns[0], f);
            if (t.m_secondSegmentWidth > 0.0) addTerm(t.m_blockColumns[1], f);
            s.upperBound += f * double(t.m_availableCapacity / baseSingle);
            ++s.items;
        }
    }
    // Hydro and hourly resources.
    auto fixedOrColumn = [&](const Generator& g, std::size_t networkUnit, const UnitColumns& u, bool spillable,
                             double& cap) {
        const int bus = UnitBus(data, g);
        if (!unitIn(g, bus)) return;
        ++s.storageUnits;
        const double f = UnitFactor(data, g, networkUnit, bus);
        if (c.m_enableSpillage && spillable) {
            addTerm(u.m_output, f);
            s.upperBound += f * u.m_scheduledOutput;
        } else if (c.m_enableSpillage) {
            s.fixedSpill += f * u.m_scheduledOutput;
        }
        cap += f * u.m_scheduledOutput;
    };
    for (int i = 0; i < data.m_hydroCount; ++i) {
        fixedOrColumn(data.HydroGenV[std::size_t(i)], NetworkUnitOffset(data, kUnitHydro) + std::size_t(i),
                      dr.m_hydro[std::size_t(i)], data.HydroGenV[std::size_t(i)].Spillage,
                      s.capHydro);
    }
    for (int i = 0; i < data.m_hourlyResourceCount; ++i) {
        fixedOrColumn(data.HourlyResourceV[std::size_t(i)], NetworkUnitOffset(data, kUnitHourlyResource) + std::size_t(i),
                      dr.m_hourlyResource[std::size_t(i)],
                      data.HourlyResourceV[std::size_t(i)].Spillage, s.capHourly);
    }
    // Pumped storage: its scheduled output is fixed.
    for (int i = 0; i < data.m_psUnitCount; ++i) {
        const int bus = UnitBus(data, data.PSGenV[std::size_t(i)]);
        if (!unitIn(data.PSGenV[std::size_t(i)], bus)) continue;
        ++s.storageUnits;
        const double f = UnitFactor(data, data.PSGenV[std::size_t(i)], NetworkUnitOffset(data, kUnitPumpedStorage) + std::size_t(i), bus);
        const UnitColumns& u = dr.m_pumpedStorage[std::size_t(i)];
        if (PumpedStorageAdjusted(data, i)) {
            addTerm(u.m_adjust[0], f);
            addTerm(u.m_adjust[1], -f);
            addTerm(u.m_adjust[2], -f);
            addTerm(u.m_adjust[3], f);
        }
        s.capPS += f * u.m_scheduledOutput;
        s.upperBound += f * dr.m_pumpedStorage[std::size_t(i)].m_scheduledOutput;
    }
    // Energy storage and PHEV loads.
    for (int i = 0; i < data.m_energyStorageCount; ++i) {
        const int bus = UnitBus(data, data.EnergyStorageV[std::size_t(i)]);
        if (!unitIn(data.EnergyStorageV[std::size_t(i)], bus)) continue;
        ++s.storageUnits;
        const double f = UnitFactor(data, data.EnergyStorageV[std::size_t(i)], NetworkUnitOffset(data, kUnitEnergyStorage) + std::size_t(i), bus);
        addTerm(dr.m_energyStorage[std::size_t(i)].m_output, f);
        s.forcedOutput += std::max(0.0, f * EnergyStorageLowerBound(data, i));
        s.capStorage += f * dr.m_energyStorage[std::size_t(i)].m_scheduledOutput;
        s.upperBound += f * dr.m_energyStorage[std::size_t(i)].m_scheduledOutput;
    }
    for (int i = 0; i < data.m_phevLoadCount; ++i) {
        const int bus = UnitBus(data, data.PHEVLoadV[std::size_t(i)]);
        if (!unitIn(data.PHEVLoadV[std::size_t(i)], bus)) continue;
        const double f = UnitFactor(data, data.PHEVLoadV[std::size_t(i)], NetworkUnitOffset(data, kUnitDispatchLoad) + std::size_t(i), bus);
        addTerm(dr.m_phev[std::size_t(i)].m_output, f);
        s.capPHEV += f * dr.m_phev[std::size_t(i)].m_chargingLoad;
        s.upperBound += f * dr.m_phev[std::size_t(i)].m_chargingLoad;
    }
    // CAES units: their schedule fixed, the adjustments as columns.
    for (int i = 0; i < data.m_caesCount; ++i) {
        const int bus = UnitBus(data, data.CAESV[std::size_t(i)]);
        if (!unitIn(data.CAESV[std::size_t(i)], bus)) continue;
        ++s.storageUnits;
        const double f = UnitFactor(data, data.CAESV[std::size_t(i)], NetworkUnitOffset(data, kUnitCAES) + std::size_t(i), bus);
        const auto& a = dr.m_caes[std::size_t(i)].m_adjust;
        addTerm(a[0], f);
        addTerm(a[1], -f);
        addTerm(a[2], -f);
        addTerm(a[3], f);
        s.capCAES += f * data.CAESV[std::size_t(i)].m_output;
        s.upperBound += f * data.CAESV[std::size_t(i)].m_output;
    }
    // Virtual bids (market type 1): blocks, or the whole bid while committing.
    if (c.m_marketType == 1) {
        for (int i = 0; i < data.m_virtualBidCount; ++i) {
            const VirtualBidUnit& v = data.VirtualBidV[std::size_t(i)];
            const int bus = UnitBus(data, v);
            if (!unitIn(v, bus)) continue;
            const double f = UnitFactor(data, v, NetworkUnitOffset(data, kUnitVirtualBid) + std::size_t(i), bus) *
                             (v.m_vbType == 2 ? -1.0 : 1.0);
            const int first = dr.m_virtualBid[std::size_t(i)].m_output;
            if (data.m_dispatchMode) {
                for (int k = 0; k < std::min(v.m_bidCurve.BlockCount, 10); ++k) {
                    if (!(v.m_bidCurve.BlockCap[std::size_t(k)] >= 1e-6f)) continue;
                    addTerm(first + k + 1, f);
                    s.upperBound += f * v.m_bidCurve.BlockCap[std::size_t(k)] / base;
                    ++s.items;
                }
            } else {
                addTerm(first, f);
                s.upperBound += f * v.m_bidCurve.TotalBlockCap / base;
                ++s.items;
            }
        }
    }
    // Bus loads.
    for (int k = 0; k < data.m_busLoadCount; ++k) {
        const BusLoadDispatch& b = dr.m_busLoads[std::size_t(k)];
        const int bus = data.BusLoadV[std::size_t(k)].m_busPosition;
        if (!inRow(bus)) continue;
        const double f = BusFactor(data, bus);
        const float load = b.m_dayLoad[std::size_t(hour)];
        if (b.m_shedFlag) {
            addTerm(b.m_shedColumn, f);
            s.upperBound += f * load;
            ++s.items;
        }
        // A region's row, like the system's, counts every bus load: a load
        // without a shed-load column (many records, below the MW threshold)
        // would otherwise be served by nobody in its control area.
        if (island < 0 || b.m_shedFlag || load <= 0.0f) s.busLoad += f * load;
    }
    // Load areas.
    for (int a = 0; a < data.m_loadAreaCount; ++a) {
        const ZoneDispatch& z = dr.m_loadAreas[std::size_t(a)];
        const auto& areas = data.m_network.m_loadAreas;
        const bool split = std::size_t(a) < areas.size() && areas[std::size_t(a)].m_loadsInAnotherIsland;
        const bool inScope = byRegion ? RegionOfArea(data, a) == scope.region && !split
                                      : island < 0 || (std::size_t(a) < areas.size() &&
                                                       areas[std::size_t(a)].m_islandIndex == island && !split);
        if (!inScope) continue;
        const double f = c.m_useLossModel ? 2.0 * z.m_deliveryFactor - 1.0 : 1.0;
        const float load = z.m_areaLevelLoad[std::size_t(hour)];
        if (z.m_shedFlag) {
            addTerm(z.m_shedColumn, f);
            s.upperBound += f * load;
            ++s.items;
        }
        // The system's row counts every area; an island's or a region's only
        // the areas with a shed-load column.
        if ((island < 0 && !byRegion) || z.m_shedFlag) s.areaLoad += f * load;
    }
    // DC lines (loss model on: the segments' losses inside the row's system);
    // regions exchange through their transactions instead.
    if (!byRegion && (c.m_useLossModel || island >= 0)) {
        for (int i = 0; i < data.m_internalDCLineCount; ++i) {
            const int b = data.InternalDCLineV[std::size_t(i)].m_branchIndex;
            if (b < 0 || std::size_t(b) >= data.BranchV.size()) continue;
            const Branch& br = data.BranchV[std::size_t(b)];
            const bool fromIn = inRow(br.m_fromBusIndex), toIn = inRow(br.m_toBusIndex);
            const auto dfOf = [&](int bus) {
                return (bus >= 0 && std::size_t(bus) < data.BusV.size()) ? double(data.BusV[std::size_t(bus)].m_deliveryFactor)
                                                                         : 1.0;
            };
            const auto& columns = data.m_dispatchRecords.m_network.m_dcColumn[std::size_t(i)];
            if (fromIn && toIn) {
                if (!c.m_useLossModel) continue;
                // The segment's losses leave the row whichever way it flows.
                const DCLine& line = data.InternalDCLineV[std::size_t(i)];
                for (std::size_t k = 0; k < columns.size(); ++k) {
                    const int p = columns[k];
                    const double loss = k < std::size_t(DCLine::kMaxSections) ? double(line.m_sectionReactance[k]) : 0.0;
                    addTerm(p, dfOf(br.m_toBusIndex) - dfOf(br.m_fromBusIndex));
                    addTerm(p + 1, -loss);
                    addTerm(p + 2, -loss);
                    s.items += 3;
                }
            } else if (fromIn || toIn) {
                const int end = fromIn ? br.m_fromBusIndex : br.m_toBusIndex;
                const double d = c.m_useLossModel ? dfOf(end) : 1.0;
                for (int p : columns) {
                    addTerm(p, fromIn ? -d : d);
                    ++s.items;
                }
            }
        }
    }
    data.xalp->AddRowItems(row, termColumns.data(), termValues.data(), int(termColumns.size()), c.m_multiPeriod);
}

double RightHandSide(const TQData& data, const BalanceSums& s, double netExport, double estimatedLoss) {
    double r = s.areaLoad + s.busLoad + netExport - s.capThMin - s.capPS - estimatedLoss + s.capPHEV - s.capCAES;
    r -= data.TQControl.m_enableSpillage ? s.fixedSpill : s.capHydro + s.capHourly;
    return r;
}

// The dump takes the surplus of the right-hand side and, beyond it, the
// output the row's columns cannot go below (an energy-storage unit held at
// its minimum output in an hour of surplus): without that room the hour
// would have no solution.
void AddDump(TQData& data, const std::string& row, const std::string& dump, double r, double room) {
    AddXAItem(data, row, "FIX", r);
    AddXAItem(data, row, dump, -1.0);
    AddXAItem(data, "OBJ", dump, data.TQControl.m_penalty32);
    AddXAItem(data, "MAX", dump, std::fabs(r) + room);
}

double EstimatedLoss(const TQData& data, int island) {
    if (!data.TQControl.m_useLossModel) return 0.0;
    const auto& loss = data.m_dispatchRecords.m_estimatedLoss;
    return std::size_t(island) < loss.size() ? double(float(loss[std::size_t(island)])) : 0.0;
}

std::string Middle(const BalanceSums& s, int precision = 6) {
    std::ostringstream o;
    o.precision(precision);
    o << ", BusLoad=" << s.busLoad << ", AreaLoad=" << s.areaLoad << ", CapThMin=" << s.capThMin
      << ", CapHydro=" << s.capHydro << ", CapPS=" << s.capPS << ", CapHourly=" << s.capHourly
      << ", CapEnergyStorage=" << s.capStorage << ", CapPHEV=" << s.capPHEV << ", CapCAEStorage=" << s.capCAES
      << ", CapVBMin=0";
    return o.str();
}

} // namespace

int AddSystemEnergyBalance(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    SizeDispatchRecords(data);
    BalanceSums s;
    CollectRow(data, "EBA", RowScope{}, s);
    const double loss = EstimatedLoss(data, 0);
    const double r = RightHandSide(data, s, dr.m_extNetExport, loss);
    if (data.TQControl.m_xaDebugLevel > 0) {
        std::ostringstream o;
        o << "\tEBA=" << r;
        std::string line = o.str() + Middle(s);
        std::ostringstream t;
        t << ", ExtNetExp=" << dr.m_extNetExport << ", Estimated Loss=" << loss << ", UpperBound=" << s.upperBound;
        LogDispatchDebug(data, line + t.str());
    }
    dr.m_islands[0].m_dumpEnergy = 0.0f;
    dr.m_islands[0].m_dumpRoom = s.forcedOutput;
    AddDump(data, "EBA", "DUMP", r, s.forcedOutput);
    return 0;
}

int AddIslandEnergyBalances(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    SizeDispatchRecords(data);
    const auto& islands = data.m_network.m_sysTopo.Islands();
    for (std::size_t k = 0; k < islands.size() && k < dr.m_islands.size(); ++k) {
        IslandBalance& ib = dr.m_islands[k];
        ib.m_dumpEnergy = 0.0f;
        ib.m_dumpRoom = 0.0;
        ib.m_hasBalanceRow = false;
        const auto& island = islands[k];
        bool externalOnly = !island.m_buses.empty();
        for (int b : island.m_buses) {
            const NetworkRegion* region = data.m_network.RegionOfBus(b);
            if (!region || !region->ExternalSys) {
                externalOnly = false;
                break;
            }
        }
        if (externalOnly || island.m_busCount <= 5) continue;
        ib.m_hasBalanceRow = true;
        const std::string row = "EBI" + std::to_string(k);
        BalanceSums s;
        CollectRow(data, row, RowScope{int(k), -1}, s);
        if (s.items == 0 && s.storageUnits == 0) {
            ib.m_hasBalanceRow = false;
            continue;
        }
        const double loss = EstimatedLoss(data, int(k));
        const double r = RightHandSide(data, s, island.m_netExport, loss);
        ib.m_dumpRoom = s.forcedOutput;
        AddDump(data, row, "DUMP" + std::to_string(k), r, s.forcedOutput);
        if (data.TQControl.m_xaDebugLevel > 0) {
            const auto busId = [&](int b) {
                return (b >= 0 && std::size_t(b) < data.BusV.size()) ? data.BusV[std::size_t(b)].BusID : -1;
            };
            std::ostringstream o;
            o.precision(8);
            o << data.m_instanceName << "\tIslandEBA=" << row << ", Island " << busId(island.m_id)
              << ", SwingBus=" << busId(island.m_swingBus) << Middle(s, 8) << ", ExtNetExp=" << island.m_netExport
              << ", Estimated Loss=" << loss << ", LowerBound=0, UpperBound=" << s.upperBound;
            LogQuiet(o.str());
        }
    }
    return 0;
}

int AddRegionBalanceRows(TQData& data) {
    SizeDispatchRecords(data);
    DispatchRecords& dr = data.m_dispatchRecords;
    const auto& regions = data.m_network.m_regions;
    const std::size_t islands = std::max<std::size_t>(1, data.m_network.m_sysTopo.Islands().size());
    for (int r = 0; r < data.m_regionCount && std::size_t(r) < data.RegionV.size(); ++r) {
        if (data.RegionV[std::size_t(r)].m_externalSys) continue;
        const std::string row = "EBR" + std::to_string(r);
        BalanceSums s;
        CollectRow(data, row, RowScope{-1, r}, s);
        // Active transactions: the seller gives, the buyer takes.
        const auto& columns = dr.m_network.m_transactionColumn;
        for (int k = 0; k < data.m_multiMarketTransactionCount && std::size_t(k) < columns.size(); ++k) {
            const MultiMarketTransaction& t = data.MultiMarketTransactionV[std::size_t(k)];
            if (!t.m_active) continue;
            if (t.m_fromRegion == r) {
                AddColumnItem(data, row, columns[std::size_t(k)], -1.0);
            } else if (t.m_toRegion == r) {
                AddColumnItem(data, row, columns[std::size_t(k)], 1.0);
            }
        }
        // The region's losses follow the islands' in the estimate.
        const double netExport = std::size_t(r) < regions.size() ? regions[std::size_t(r)].m_netExport : 0.0;
        const double loss = data.TQControl.m_useLossModel ? EstimatedLoss(data, int(islands) + r) : 0.0;
        AddXAItem(data, row, "FIX", RightHandSide(data, s, netExport, loss));
    }
    return 0;
}
