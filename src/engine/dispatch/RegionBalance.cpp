// Control areas: the energy balance row "EBR%d" of every region and the limit
// rows of the transactions between regions.
#include <algorithm>
#include <string>

#include "engine/core/TQData.h"
#include "engine/dispatch/DeviceRows.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"

namespace {

int UnitBus(const TQData& data, const Generator& g) {
    return LookupKeyIndex(g.BusID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
}

// Loss factor of an injection at a bus: 2 DF - 1 with the loss model on.
double BusFactor(const TQData& data, int bus) {
    if (!data.TQControl.m_useLossModel || bus < 0 || std::size_t(bus) >= data.BusV.size()) return 1.0;
    return 2.0 * double(data.BusV[std::size_t(bus)].m_deliveryFactor) - 1.0;
}

int RegionOfArea(const TQData& data, int area) {
    if (area < 0 || std::size_t(area) >= data.LoadAreaV.size()) return -1;
    return data.LoadAreaV[std::size_t(area)].m_regionPosition;
}

int RegionOfBus(const TQData& data, int bus) {
    if (bus < 0 || std::size_t(bus) >= data.BusV.size()) return -1;
    return RegionOfArea(data, data.BusV[std::size_t(bus)].m_loadArea);
}

bool AreaSplit(const TQData& data, int area) {
    const auto& areas = data.m_network.m_loadAreas;
    return std::size_t(area) < areas.size() && areas[std::size_t(area)].m_loadsInAnotherIsland != 0;
}

// The items and right-hand side of one region's balance row.
void RegionRow(TQData& data, int region) {
    const TQControl& c = data.TQControl;
    DispatchRecords& dr = data.m_dispatchRecords;
    const double base = BaseMVA(data);
    const int hour = std::clamp(data.m_hour, 1, 24) - 1;
    const std::string row = "EBR" + std::to_string(region);
    double rhs = 0.0;
    // Units of the region: (unit, its loss factor).
    auto inRegion = [&](const Generator& g) { return g.RegionIndex == region; };
    auto factor = [&](const Generator& g) { return BusFactor(data, UnitBus(data, g)); };

    // 1. Committed thermal units.
    for (int i = 0; i < data.m_thermalCount; ++i) {
        const ThermalUnit& u = data.TGenV[std::size_t(i)];
        const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        if (!inRegion(u) || t.m_commitStatus <= 0) continue;
        const double f = factor(u);
        if (data.m_dispatchMode) {
            const int blocks = std::min(t.m_blockCount, 7);
            for (int k = 1; k < blocks; ++k) AddColumnItem(data, row, t.m_blockColumns[std::size_t(k)], f);
            rhs -= f * double(t.m_blockMW[0]) / base;
        } else {
            AddColumnItem(data, row, t.m_blockColumns[0], f);
            if (t.m_secondSegmentWidth > 0.0) AddColumnItem(data, row, t.m_blockColumns[1], f);
        }
    }
    // 2. Spillable hydro and hourly resources; the others are fixed.
    auto scheduled = [&](const Generator& g, const UnitColumns& u, bool spillable) {
        if (!inRegion(g)) return;
        const double f = factor(g);
        if (c.m_enableSpillage && spillable) {
            AddColumnItem(data, row, u.m_output, f);
        } else {
            rhs -= f * double(u.m_scheduledOutput);
        }
    };
    for (int i = 0; i < data.m_hydroCount; ++i) {
        scheduled(data.HydroGenV[std::size_t(i)], dr.m_hydro[std::size_t(i)], data.HydroGenV[std::size_t(i)].Spillage);
    }
    for (int i = 0; i < data.m_hourlyResourceCount; ++i) {
        scheduled(data.HourlyResourceV[std::size_t(i)], dr.m_hourlyResource[std::size_t(i)],
                  data.HourlyResourceV[std::size_t(i)].Spillage);
    }
    // 3. Pumped storage: the schedule fixed, the adjustments of option 4.
    for (int i = 0; i < data.m_psUnitCount; ++i) {
        const Generator& g = data.PSGenV[std::size_t(i)];
        if (!inRegion(g)) continue;
        const double f = factor(g);
        const UnitColumns& u = dr.m_pumpedStorage[std::size_t(i)];
        if (PumpedStorageAdjusted(data, i)) {
            AddColumnItem(data, row, u.m_adjust[0], f);
            AddColumnItem(data, row, u.m_adjust[1], -f);
            AddColumnItem(data, row, u.m_adjust[2], -f);
            AddColumnItem(data, row, u.m_adjust[3], f);
        }
        rhs -= f * double(u.m_scheduledOutput);
    }
    // 4.-6. Energy storage, PHEV loads, CAES adjustments.
    for (int i = 0; i < data.m_energyStorageCount; ++i) {
        const Generator& g = data.EnergyStorageV[std::size_t(i)];
        if (inRegion(g)) AddColumnItem(data, row, dr.m_energyStorage[std::size_t(i)].m_output, factor(g));
    }
    for (int i = 0; i < data.m_phevLoadCount; ++i) {
        const Generator& g = data.PHEVLoadV[std::size_t(i)];
        if (!inRegion(g)) continue;
        const double f = factor(g);
        AddColumnItem(data, row, dr.m_phev[std::size_t(i)].m_output, f);
        rhs += f * double(dr.m_phev[std::size_t(i)].m_chargingLoad);
    }
    for (int i = 0; i < data.m_caesCount; ++i) {
        const Generator& g = data.CAESV[std::size_t(i)];
        if (!inRegion(g)) continue;
        const double f = factor(g);
        const auto& a = dr.m_caes[std::size_t(i)].m_adjust;
        AddColumnItem(data, row, a[0], f);
        AddColumnItem(data, row, a[1], -f);
        AddColumnItem(data, row, a[2], -f);
        AddColumnItem(data, row, a[3], f);
        rhs -= f * double(data.CAESV[std::size_t(i)].m_output);
    }
    // 7. Virtual bids (market type 1).
    if (c.m_marketType == 1) {
        for (int i = 0; i < data.m_virtualBidCount; ++i) {
            const VirtualBidUnit& v = data.VirtualBidV[std::size_t(i)];
            if (!inRegion(v)) continue;
            const double g = factor(v) * (v.m_vbType == 2 ? -1.0 : 1.0);
            const int first = dr.m_virtualBid[std::size_t(i)].m_output;
            if (data.m_dispatchMode) {
                for (int k = 0; k < std::min(v.m_bidCurve.BlockCount, 10); ++k) {
                    if (v.m_bidCurve.BlockCap[std::size_t(k)] >= 1e-6f) AddColumnItem(data, row, first + k + 1, g);
                }
            } else {
                AddColumnItem(data, row, first, g);
            }
        }
    }
    // 8. Bus loads of the region's load areas.
    for (int k = 0; k < data.m_busLoadCount; ++k) {
        const int bus = data.BusLoadV[std::size_t(k)].m_busPosition;
        if (RegionOfBus(data, bus) != region) continue;
        const BusLoadDispatch& b = dr.m_busLoads[std::size_t(k)];
        const double f = BusFactor(data, bus);
        const float load = b.m_dayLoad[std::size_t(hour)];
        if (b.m_shedFlag) AddColumnItem(data, row, b.m_shedColumn, f);
        if (b.m_shedFlag || load <= 0.0f) rhs += f * double(load);
    }
    // 9. Load areas with a shed-load column, not split over islands.
    for (int a = 0; a < data.m_loadAreaCount; ++a) {
        if (RegionOfArea(data, a) != region || AreaSplit(data, a)) continue;
        const ZoneDispatch& z = dr.m_loadAreas[std::size_t(a)];
        if (!z.m_shedFlag) continue;
        const double f = c.m_useLossModel ? 2.0 * double(z.m_deliveryFactor) - 1.0 : 1.0;
        AddColumnItem(data, row, z.m_shedColumn, f);
        rhs += f * double(z.m_areaLevelLoad[std::size_t(hour)]);
    }
    // 10. Active transactions: the seller gives, the buyer takes.
    const auto& columns = dr.m_network.m_transactionColumn;
    for (int k = 0; k < data.m_multiMarketTransactionCount && std::size_t(k) < columns.size(); ++k) {
        const MultiMarketTransaction& t = data.MultiMarketTransactionV[std::size_t(k)];
        if (!t.m_active) continue;
        if (t.m_fromRegion == region) {
            AddColumnItem(data, row, columns[std::size_t(k)], -1.0);
        } else if (t.m_toRegion == region) {
            AddColumnItem(data, row, columns[std::size_t(k)], 1.0);
        }
    }
    // 11. Right-hand side: fixed exchange and the estimated losses.
    if (std::size_t(region) < data.m_network.m_regions.size()) rhs += data.m_network.m_regions[std::size_t(region)].m_netExport;
    if (c.m_useLossModel) {
        const std::size_t islands = std::max<std::size_t>(1, data.m_network.m_sysTopo.Islands().size());
        const std::size_t k = islands + std::size_t(region);
        if (k < dr.m_estimatedLoss.size()) rhs -= double(float(dr.m_estimatedLoss[k]));
    }
    AddXAItem(data, row, "FIX", rhs);
}

} // namespace

int AddRegionBalanceRows(TQData& data) {
    SizeDispatchRecords(data);
    for (int r = 0; r < data.m_regionCount && std::size_t(r) < data.RegionV.size(); ++r) {
        if (!data.RegionV[std::size_t(r)].m_externalSys) RegionRow(data, r);
    }
    return 0;
}

int AddTransactionLimitRows(TQData& data) {
    const NetworkNames& nn = data.m_dispatchRecords.m_network;
    const double base = BaseMVA(data);
    const double penalty = data.TQControl.m_multiAreaPenalty;
    for (int k = 0; k < data.m_multiMarketTransactionCount; ++k) {
        if (std::size_t(k) >= nn.m_transactionColumn.size() || std::size_t(k) >= nn.m_transactionRow.size()) break;
        const MultiMarketTransaction& t = data.MultiMarketTransactionV[std::size_t(k)];
        const int column = nn.m_transactionColumn[std::size_t(k)];
        const int upper = nn.m_transactionRow[std::size_t(k)];
        if (!t.m_active || column < 0 || upper < 0) continue;
        // "TR%d", "TR%dP", "TR%dM"; rows "TRP%d", "TRM%d".
        const int plus = column + 1, minus = column + 2, lower = upper + 1;
        MarkRow(data, upper);
        AddXAItem(data, RowName(data, upper), ColumnName(data, column), 1.0);
        AddXAItem(data, RowName(data, upper), ColumnName(data, plus), -1.0);
        AddRowItem(data, upper, "MAX", double(t.m_amountMax) / base);
        MarkColumn(data, column);
        MarkColumn(data, plus);
        MarkRow(data, lower);
        AddXAItem(data, RowName(data, lower), ColumnName(data, column), 1.0);
        AddXAItem(data, RowName(data, lower), ColumnName(data, minus), 1.0);
        AddRowItem(data, lower, "MIN", double(t.m_amountMin) / base);
        MarkColumn(data, minus);
        // The flow pays the wheeling charge, each slack the penalty.
        AddColumnItem(data, "OBJ", column, t.m_wheelingCharge);
        AddColumnItem(data, "OBJ", plus, penalty);
        AddColumnItem(data, "OBJ", minus, penalty);
    }
    return 0;
}
