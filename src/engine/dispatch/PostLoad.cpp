// Post-load steps of the dispatch: bus-load shares of the load areas and the
// plant lists of load areas, regions and combined areas/regions.
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/network/NetworkModel.h"
#include "engine/network/service/NetworkLease.h"

namespace {

// An area whose region position is out of range counts as internal, so it still gets the 1 MW
// floor in CalcPSSELoadDistribution. The area index itself is not checked here; the caller must
// pass a valid one.
bool AreaIsExternal(const TQData& data, int area) {
    const int region = data.LoadAreaV[std::size_t(area)].m_regionPosition;
    return region >= 0 && region < data.m_regionCount && data.RegionV[std::size_t(region)].m_externalSys;
}

// Works in two passes, because a share needs the complete area total as its divisor. With base
// 100, weights 60 and 40 in one area and an adder of 0.1 on the first load, the total is (60 - 10)
// + 40 = 90 and the shares are about 0.556 and 0.444.
void DistributionShares(TQData& data, BusLoadDistribution& d) {
    const float base = data.TQControl.m_baseMVA;
    d.m_areaLoad.assign(std::size_t(data.m_loadAreaCount), 0.0f);
    for (const BusLoad& b : data.BusLoadV) {
        const float weight = d.m_busLoad[b.m_busID];  // a missing bus enters with weight 0
        if (weight > 0.0f && b.m_loadAreaPosition >= 0 && b.m_loadAreaPosition < data.m_loadAreaCount) {
            d.m_areaLoad[std::size_t(b.m_loadAreaPosition)] += weight - base * b.m_nilaAdder;
        }
    }
    // One flag per area keeps the warning to once per distribution and area, however many loads
    // the area holds.
    std::vector<char> warned(std::size_t(data.m_loadAreaCount), 0);
    for (const BusLoad& b : data.BusLoadV) {
        const float weight = d.m_busLoad[b.m_busID];
        float share = 0.0f;
        const int a = b.m_loadAreaPosition;
        if (a >= 0 && a < data.m_loadAreaCount) {
            const float total = d.m_areaLoad[std::size_t(a)];
            if (total != 0.0f) {
                share = (weight - base * b.m_nilaAdder) / total;
            } else if (!warned[std::size_t(a)]) {
                // No positive weight in the area: its shares are 0.
                warned[std::size_t(a)] = 1;
                LogWarning("Bus load distribution " + d.m_name + " has no load in area " +
                           data.LoadAreaV[std::size_t(a)].m_loadAreaName + "; its bus shares are 0");
            }
        }
        d.m_busFactor.emplace(b.m_busID, share);  // the first load of a bus decides
    }
}

} // namespace

// Shares are built in order: reset, sum per area, apply the floor, divide. SizeDispatchRecords
// must come first, since the loops index the load and area records by position.
int CalcPSSELoadDistribution(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    SizeDispatchRecords(data);
    const float base = data.TQControl.m_baseMVA;
    for (auto& z : dr.m_loadAreas) {
        z.m_psseLoadTotal = 0.0;
        z.m_fixedAdderTotal = 0.0f;
    }
    for (int k = 0; k < data.m_busLoadCount; ++k) {
        const BusLoad& b = data.BusLoadV[std::size_t(k)];
        // The reset stands before the area check, so loads without a valid area are cleared too.
        dr.m_busLoads[std::size_t(k)].m_shedLoad = 0.0f;
        const int a = b.m_loadAreaPosition;
        if (a < 0 || a >= data.m_loadAreaCount) continue;
        ZoneDispatch& z = dr.m_loadAreas[std::size_t(a)];
        if (b.m_nilaAdder > 0.0f) z.m_fixedAdderTotal += b.m_nilaAdder;
        // The adder is per unit and is turned into MW with the base before it is taken off: a load
        // of 50 with adder 0.1 and base 100 adds 40. The sum is kept in double and narrowed to
        // float only for the division below.
        if (b.m_p > 0.0f) z.m_psseLoadTotal += double(b.m_p - b.m_nilaAdder * base);
    }
    for (int a = 0; a < data.m_loadAreaCount; ++a) {
        ZoneDispatch& z = dr.m_loadAreas[std::size_t(a)];
        // Internal areas get a floor of 1 MW as divisor. A single load of 0.5 MW then has a share
        // of 0.5, not 1, so the shares of such an area need not add up to 1. External areas keep
        // their total, which can be 0; the zero test in the next loop covers that.
        if (!AreaIsExternal(data, a) && z.m_psseLoadTotal < 1.0) {
            LogWarning("Total PSSE Load in area less than 1 MW: " + data.LoadAreaV[std::size_t(a)].m_loadAreaName);
            z.m_psseLoadTotal = 1.0;
        }
    }
    for (int k = 0; k < data.m_busLoadCount; ++k) {
        const BusLoad& b = data.BusLoadV[std::size_t(k)];
        const int a = b.m_loadAreaPosition;
        if (a < 0 || a >= data.m_loadAreaCount) continue;
        const float total = float(dr.m_loadAreas[std::size_t(a)].m_psseLoadTotal);
        dr.m_busLoads[std::size_t(k)].m_areaShare = total != 0.0f ? (b.m_p - base * b.m_nilaAdder) / total : 0.0f;
    }
    if (data.TQControl.m_busLoadDistribution) {
        for (auto& d : data.BusLoadDistributionV) DistributionShares(data, d);
    }
    return 0;
}

int RegisterPlantToAreaAndRegion(TQData& data) {
    try {
        {
            // The lease lives only in this inner block, so it is released before the plant lists
            // are built. A failed topology check returns 1 and leaves the lists as they were.
            NetworkLease lease(data);
            if (CheckSystemTopology(lease.Net()) != 0) return 1;
        }
        return BuildPlantLists(data);
    } catch (...) {
        LogError("Unknown exception in registerring plant to area and region.");
        return 1;
    }
}

int BuildPlantLists(TQData& data) {
    try {
        DispatchRecords& dr = data.m_dispatchRecords;
        SizeDispatchRecords(data);
        // Clearing all eight lists of every zone makes a repeated call start afresh; the plain
        // Append used for home zones would otherwise enter each unit again.
        for (auto* zones : {&dr.m_loadAreas, &dr.m_regions, &dr.m_combined}) {
            for (auto& z : *zones) {
                for (int k = 0; k < 8; ++k) z.m_plants.List(k).Clear();
            }
        }
        const auto& islands = data.m_network.m_sysTopo.Islands();
        const bool severalIslands = islands.size() > 1;
        const bool distribution = data.TQControl.m_reserveDistribution;
        auto areaOk = [&](int a) { return a >= 0 && a < data.m_loadAreaCount; };
        auto regionOk = [&](int r) { return r >= 0 && r < data.m_regionCount; };

        // kind: list position (0 thermal ... 7 virtual bid).
        auto registerUnit = [&](Generator& g, int index, int kind, int homeArea, const std::vector<int>& homeRegions,
                                bool hydro, bool registered) {
            if (severalIslands) {
                const int bus = LookupKeyIndex(g.BusID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
                // An unknown bus gives island -1, and the unit's type then stays unchanged.
                const int island = (bus >= 0 && std::size_t(bus) < data.BusV.size()) ? data.BusV[std::size_t(bus)].m_islandIndex : -1;
                if (island >= 0 && std::size_t(island) < islands.size() && islands[std::size_t(island)].m_busCount <= 5) {
                    g.GeneratorType = -g.GeneratorType;
                }
            }
            // This exit comes after the island step, so units that join no list still pass through
            // that step.
            if (!registered) return;
            // A reserve distribution replaces the home area and region entirely. The first entry's
            // type decides how all entries are read; with a type other than AREA or REGION the
            // unit enters no list.
            if (distribution && !g.ReserveDistribution.empty()) {
                const std::string& type = g.ReserveDistribution.front().Type;
                if (type == "AREA") {
                    for (const auto& e : g.ReserveDistribution) {
                        if (e.Percentage < 1e-6f || !areaOk(e.AreaIndex)) continue;
                        dr.m_loadAreas[std::size_t(e.AreaIndex)].m_plants.List(kind).AppendOnce(index);
                        const int r = data.LoadAreaV[std::size_t(e.AreaIndex)].m_regionPosition;
                        // Several entries can lead to the same region, so AppendOnce is needed:
                        // with areas 2 and 3 both in region 1, the unit is listed once there.
                        if (regionOk(r)) dr.m_regions[std::size_t(r)].m_plants.List(kind).AppendOnce(index);
                    }
                } else if (type == "REGION") {
                    for (const auto& e : g.ReserveDistribution) {
                        // Hydro units keep a region even at a percentage of zero; other units need
                        // at least 1e-6.
                        if ((!hydro && e.Percentage < 1e-6f) || !regionOk(e.RegionIndex)) continue;
                        dr.m_regions[std::size_t(e.RegionIndex)].m_plants.List(kind).AppendOnce(index);
                    }
                    // For the REGION type the areas come from a separate index list, and no
                    // percentage is tested for them.
                    for (int a : g.ReserveAreaIndexes) {
                        if (areaOk(a)) dr.m_loadAreas[std::size_t(a)].m_plants.List(kind).AppendOnce(index);
                    }
                }
                return;
            }
            if (areaOk(homeArea)) dr.m_loadAreas[std::size_t(homeArea)].m_plants.List(kind).Append(index);
            for (int r : homeRegions) {
                if (regionOk(r)) dr.m_regions[std::size_t(r)].m_plants.List(kind).Append(index);
            }
        };
        auto homeUnit = [&](auto& units, int kind, bool hydro) {
            for (std::size_t i = 0; i < units.size(); ++i) {
                Generator& g = units[i];
                std::vector<int> regions{g.RegionIndex};
                registerUnit(g, int(i), kind, g.LoadAreaIndex, regions, hydro, true);
            }
        };
        auto scheduledUnit = [&](auto& units, int kind) {
            for (std::size_t i = 0; i < units.size(); ++i) {
                auto& u = units[i];
                int area = -1, region = -1;
                bool registered = true;
                // IndexAreaRegion changes meaning with the mode. In mode 1 it is an area and the
                // region is derived from that area; in mode 2 it is a region and the area comes
                // from LoadAreaIndex. Units in other modes are not listed.
                if (u.ScheduleMode == 1) {
                    area = u.IndexAreaRegion;
                    region = areaOk(area) ? data.LoadAreaV[std::size_t(area)].m_regionPosition : -1;
                } else if (u.ScheduleMode == 2) {
                    area = u.LoadAreaIndex;
                    region = u.IndexAreaRegion;
                } else {
                    registered = false;
                }
                registerUnit(u, int(i), kind, area, std::vector<int>{region}, false, registered);
            }
        };
        homeUnit(data.TGenV, 0, false);
        homeUnit(data.VirtualBidV, 7, false);
        for (std::size_t i = 0; i < data.HydroGenV.size(); ++i) {
            HydroUnit& h = data.HydroGenV[i];
            // A hydro unit can count in several regions; its own region is used only when no
            // schedule regions are given.
            std::vector<int> regions = h.m_schedRegion.empty() ? std::vector<int>{h.RegionIndex} : h.m_schedRegion;
            registerUnit(h, int(i), 1, h.LoadAreaIndex, regions, true, true);
        }
        homeUnit(data.HourlyResourceV, 3, false);
        homeUnit(data.PSGenV, 2, false);
        scheduledUnit(data.EnergyStorageV, 4);
        scheduledUnit(data.PHEVLoadV, 5);
        scheduledUnit(data.CAESV, 6);

        // Combined zones are left out here because their lists are filled only by the merge below.
        for (auto* zones : {&dr.m_loadAreas, &dr.m_regions}) {
            for (auto& z : *zones) {
                if (z.m_plants.m_thermalPlants.m_count >= 1) {
                    z.m_plants.m_thermalOrder.resize(std::size_t(z.m_plants.m_thermalPlants.m_count), 0);
                }
            }
        }
        dr.m_thermalOrder.resize(std::size_t(data.m_thermalCount), 0);
        for (int ci = 0; ci < data.m_combinedAreaRegionCount; ++ci) {
            const CombinedAreaRegion& car = data.CombinedAreaRegionV[std::size_t(ci)];
            ZonePlants& plants = dr.m_combined[std::size_t(ci)].m_plants;
            // Merging reads the finished area and region lists, so it must run after all units are
            // registered. AppendOnce matters because a member area may lie in a member region:
            // plant 4 found in both is listed once.
            auto merge = [&](const ZonePlants& from) {
                for (int k = 0; k < 8; ++k) {
                    for (int u : from.List(k).m_units) plants.List(k).AppendOnce(u);
                }
            };
            for (int a : car.m_areaPositions) {
                if (areaOk(a)) merge(dr.m_loadAreas[std::size_t(a)].m_plants);
            }
            for (int r : car.m_memberRegionPositions) {
                if (regionOk(r)) merge(dr.m_regions[std::size_t(r)].m_plants);
            }
            if (plants.m_thermalPlants.m_count >= 1) {
                plants.m_thermalOrder.resize(std::size_t(plants.m_thermalPlants.m_count), 0);
            }
        }
        return 0;
    } catch (...) {
        LogError("Unknown exception in registerring plant to area and region.");
        return 1;
    }
}
