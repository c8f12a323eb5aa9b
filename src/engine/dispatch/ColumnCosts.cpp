// Objective costs of the hourly dispatch LP's columns.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/dispatch/TieBreakSort.h"
#include "engine/lp/XALP.h"

namespace {

constexpr double kPi = 3.1415926;

struct BlockCostEntry {
    int unit;
    int block;
};

// The blocks in the cost order this thread's last dispatch pass gave them,
// where this pass's order mostly is: a start for the tie-break sort, which
// gives the same order from any start.
thread_local std::vector<BlockCostEntry> t_lastBlockOrder;

// A block's place in a table over every unit's eight block positions.
std::size_t BlockKey(const BlockCostEntry& e) { return std::size_t(e.unit) * 8 + std::size_t(e.block); }

// Positions in `entries` in the last pass's order, then the blocks that pass
// did not have in position order.
const std::vector<int>& LikelyBlockOrder(const std::vector<BlockCostEntry>& entries) {
    thread_local std::vector<int> position, likely;
    position.clear();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::size_t key = BlockKey(entries[k]);
        if (position.size() <= key) position.resize(key + 1, -1);
        position[key] = int(k);
    }
    likely.clear();
    for (const BlockCostEntry& e : t_lastBlockOrder) {
        const std::size_t key = BlockKey(e);
        if (key >= position.size() || position[key] < 0) continue;
        likely.push_back(position[key]);
        position[key] = -1;
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::size_t key = BlockKey(entries[k]);
        if (position[key] >= 0) likely.push_back(int(k));
    }
    return likely;
}

void RememberBlockOrder(const std::vector<BlockCostEntry>& entries, const std::vector<int>& order) {
    t_lastBlockOrder.clear();
    for (int k : order) t_lastBlockOrder.push_back(entries[std::size_t(k)]);
}

// The thermal units whose status is above `lowest` and whose record is of
// a unit kind, in unit order. The records (several KB each, every one a
// cache and TLB miss) are read in a walk of their own, with nothing in
// between that would keep the misses from overlapping.
const std::vector<int>& PricedThermalUnits(const TQData& data, int lowest) {
    thread_local std::vector<int> units;
    units.clear();
    const DispatchRecords& dr = data.m_dispatchRecords;
    for (int i = 0; i < data.m_thermalCount; ++i) {
        if (dr.m_thermal[std::size_t(i)].m_commitStatus <= lowest) continue;
        if (data.TGenV[std::size_t(i)].GeneratorType >= 1) units.push_back(i);
    }
    return units;
}

// 1 when a unit's emission cost is not available.
int ThermalDispatchCosts(TQData& data, XAColumnRuns& runs) {
    DispatchRecords& dr = data.m_dispatchRecords;
    // Every dispatch pass fills these: each thread keeps its own.
    thread_local std::vector<BlockCostEntry> entries;
    thread_local std::vector<double> costs;
    thread_local std::vector<int> order;
    entries.clear();
    costs.clear();
    for (const int i : PricedThermalUnits(data, kCommitCandidate)) {
        const ThermalUnit& u = data.TGenV[std::size_t(i)];
        const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        // The curve of the blocks that have MW, in block order (position 0 is
        // the minimum output and is not priced).
        std::array<float, 8> cost{}, mw{};
        std::array<int, 8> block{};
        int j = 0;
        const int blocks = std::min(t.m_blockCount, 7);
        for (int k = 1; k < blocks; ++k) {
            if (!(t.m_blockMW[std::size_t(k)] > 1e-6f)) continue;
            double emission = 0.0;
            if (ThermalEmissionCost(data, i, k, emission) != 0) return 1;
            ++j;
            cost[std::size_t(j)] = float(double(t.m_blockPrice[std::size_t(k)] * t.m_costMultiplier) + emission);
            mw[std::size_t(j)] = t.m_blockMW[std::size_t(k)];
            block[std::size_t(j)] = k;
        }
        const std::array<float, 8> original = cost;
        int count = j + 1;
        const int r = AdjustBlockCosts(cost.data(), mw.data(), count);
        if (r == 2) {
            LogQuiet("Thermal " + u.GeneratorName + " block costs can't be adjusted!");
            for (int k = 1; k <= j; ++k) {
                LogQuiet("Original cost for block " + std::to_string(k) + " : " + Num(original[std::size_t(k)]));
            }
        }
        for (int k = 1; k <= j; ++k) {
            // A block the adjustment left out keeps its own price: no block
            // with a bound is free.
            entries.push_back({i, block[std::size_t(k)]});
            costs.push_back(k < count ? cost[std::size_t(k)] : original[std::size_t(k)]);
        }
    }
    SortIndicesWithTieBreakFrom(costs, order, 3, &LikelyBlockOrder(entries));
    RememberBlockOrder(entries, order);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const BlockCostEntry& e = entries[std::size_t(order[k])];
        const int column = dr.m_thermal[std::size_t(e.unit)].m_blockColumns[std::size_t(e.block)];
        runs.Add(XALP::kObj, column, costs[k]);
    }
    return 0;
}

// The multi-period dispatch step: the blocks of every unit that is on
// (200) or a quick-start candidate (150) and has two blocks or more, at
// block price x multiplier plus the emission cost, made non-decreasing
// unit by unit and separated by one tie-break over all of them; the block
// columns of every other unit with two blocks or more cost nothing.
// 1 when a unit's emission cost is not available.
int MultiPeriodThermalDispatchCosts(TQData& data, XAColumnRuns& runs) {
    DispatchRecords& dr = data.m_dispatchRecords;
    std::vector<BlockCostEntry> entries;
    std::vector<double> costs;
    for (int i = 0; i < data.m_thermalCount; ++i) {
        const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        const int blocks = std::min(t.m_blockCount, 7);
        if (blocks < 2) continue;
        if (t.m_commitStatus != kCommitOn && t.m_commitStatus != kCommitQuickStart) {
            for (int k = 1; k < blocks; ++k) runs.Add(XALP::kObj, t.m_blockColumns[std::size_t(k)], 0.0);
            continue;
        }
        std::array<float, 8> cost{}, mw{};
        for (int k = 0; k < blocks; ++k) mw[std::size_t(k)] = t.m_blockMW[std::size_t(k)];
        for (int k = 1; k < blocks; ++k) {
            double c = double(t.m_blockPrice[std::size_t(k)] * t.m_costMultiplier);
            double emission = 0.0;
            if (ThermalEmissionCost(data, i, k, emission) != 0) return 1;
            c += emission;
            cost[std::size_t(k)] = float(c);
        }
        const std::array<float, 8> original = cost;
        int count = blocks;
        if (AdjustBlockCosts(cost.data(), mw.data(), count) == 2) {
            LogQuiet("Thermal " + data.TGenV[std::size_t(i)].GeneratorName + " block costs can't be adjusted!");
            for (int k = 1; k < blocks; ++k) {
                LogQuiet("Original cost for block " + std::to_string(k) + " : " + Num(original[std::size_t(k)]));
            }
        }
        for (int k = 1; k < blocks; ++k) {
            entries.push_back({i, k});
            costs.push_back(cost[std::size_t(k)]);
        }
    }
    std::vector<int> order;
    SortIndicesWithTieBreak(costs, order, 3);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const BlockCostEntry& e = entries[std::size_t(order[k])];
        runs.Add(XALP::kObj, dr.m_thermal[std::size_t(e.unit)].m_blockColumns[std::size_t(e.block)], costs[k]);
    }
    return 0;
}

void ThermalCommitmentCosts(TQData& data, XAColumnRuns& runs) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const bool as = data.TQControl.m_asEnabled;
    for (const int i : PricedThermalUnits(data, 0)) {
        const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        const double keep = t.m_prevStatus == kCommitOn ? 0.95 : 1.0;
        const double c0 = double(t.m_costMultiplier) * t.m_orderCost * keep;
        runs.Add(XALP::kObj, t.m_blockColumns[0], c0);
        double last = c0;
        if (t.m_secondSegmentWidth > 0.0) {
            const double c1 = double(t.m_costMultiplier) * t.m_secondOrderCost * keep;
            runs.Add(XALP::kObj, t.m_blockColumns[1], c1);
            last = c1;
        }
        if (!as && t.m_providesReserve) {
            runs.Add(XALP::kObj, t.m_spinColumn, last);
            runs.Add(XALP::kObj, t.m_nonSpinColumn, last);
        }
    }
}

void PricedColumn(TQData& data, XAColumnRuns& runs, int column, double cost) {
    if (column < 0) return;
    MarkColumn(data, column);
    runs.Add(XALP::kObj, column, cost);
}

} // namespace

int AdjustBlockCosts(float* costs, const float* blockMW, int& count, int maxPasses) {
    if (count < 2) return 0;
    // The copy and every step of the averaging are single precision, as
    // the costs are.
    std::array<float, 8> c{};
    const int n = std::min(count, 8);
    for (int i = 0; i < n; ++i) c[std::size_t(i)] = costs[i];
    bool changed = false;
    int positions = n;
    for (int i = n - 1; i >= 1; --i) {
        if (c[std::size_t(i)] < 0.0f) {
            --positions;
            changed = true;
        }
    }
    count = positions;
    int passes = 0;
    for (;;) {
        bool passChanged = false;
        for (int i = 2; i <= count - 1; ++i) {
            const float hi = c[std::size_t(i)], lo = c[std::size_t(i - 1)];
            const float w = blockMW[i], wl = blockMW[i - 1];
            if (!(lo > hi) || !(w + wl > 0.0f) || !(wl > 0.0f)) continue;  // a zero-MW pair is skipped
            const float a = (hi * w + lo * wl) / (w + wl);
            const float newHi = a + (lo - hi) / 10.0f;
            const float newLo = ((w + wl) * a - newHi * w) / wl;
            c[std::size_t(i)] = newHi;
            c[std::size_t(i - 1)] = newLo;
            passChanged = true;
        }
        // Every pass made counts, the one that finds the curve settled too.
        if (++passes > maxPasses) return 2;
        if (!passChanged) break;
        changed = true;
    }
    for (int i = 1; i < count; ++i) costs[i] = c[std::size_t(i)];
    return changed ? 1 : 0;
}

namespace {

// The costs of the hourly LP, or with `multiPeriod` those of the
// multi-period LP (its own dispatch-step thermal costs and nothing on the
// thermal columns of a commitment step, its two CAES columns, the load
// areas' shedding at parameter 32 alone, no unserved-reserve columns, no
// tariff columns). In both LPs the transactions of multiple control areas
// take their costs with their limit rows (AddTransactionLimitRows).
int ColumnCosts(TQData& data, bool multiPeriod) {
    const TQControl& c = data.TQControl;
    DispatchRecords& dr = data.m_dispatchRecords;
    // The costs go as one list of "OBJ" items.
    XAColumnRuns runs(*data.xalp, c.m_multiPeriod);
    if (data.m_dispatchMode) {
        if ((multiPeriod ? MultiPeriodThermalDispatchCosts(data, runs) : ThermalDispatchCosts(data, runs)) != 0) return 1;
    } else if (!multiPeriod) {
        // A multi-period commitment step prices each unit's capacity column
        // alone, at its order cost (MultiPeriod_AdjustThermalBlockCosts).
        ThermalCommitmentCosts(data, runs);
    }
    // Energy storage and PHEV loads.
    for (int j = 0; j < data.m_energyStorageCount; ++j) {
        runs.Add(XALP::kObj, dr.m_energyStorage[std::size_t(j)].m_output,
                      data.EnergyStorageV[std::size_t(j)].RedispatchPrice);
    }
    for (int j = 0; j < data.m_phevLoadCount; ++j) {
        runs.Add(XALP::kObj, dr.m_phev[std::size_t(j)].m_output, data.PHEVLoadV[std::size_t(j)].MaxDispatchPrice);
    }
    // CAES units. The multi-period LP has a compressing and a generating
    // column: not compressing costs the maximum pumping price, not generating
    // saves the fuel and variable cost of the hour.
    for (int i = 0; i < data.m_caesCount; ++i) {
        const CAESUnit& unit = data.CAESV[std::size_t(i)];
        const UnitColumns& u = dr.m_caes[std::size_t(i)];
        if (multiPeriod) {
            const float generating = unit.HeatRate * unit.FuelPrice + unit.MonthlyVOM;
            runs.Add(XALP::kObj, u.m_adjust[0], unit.MaxPumpPrice);
            runs.Add(XALP::kObj, u.m_adjust[1], -double(generating));
            continue;
        }
        const double R = unit.m_pumpRequired;
        const double H = unit.HeatRate, F = unit.FuelPrice, B = unit.CostBenefitRatio, M = unit.MaxPumpPrice;
        const double e = CAESEmissionCost(data, i);
        const bool repriced = u.m_scheduleResult == 1 || u.m_scheduleResult == 2;
        const double U = u.m_updatedPumpPrice;
        double p = u.m_hourPumpPrice;
        if (p < M / 2.0) p = M / 2.0;
        const double T = repriced ? U : M;
        double g = repriced ? (U * R + F * H + e) * B : (p * R + F * H + e) * B;
        if (u.m_scheduleResult != 2 && g < M) g = M + 0.1;
        if (repriced && g < U) g = U + 0.1;
        const double floor = ((repriced ? U : M) * R + F * H + e) * B;
        if (g < floor) g = floor;
        runs.Add(XALP::kObj, u.m_adjust[0], T);
        runs.Add(XALP::kObj, u.m_adjust[1], -g);
        runs.Add(XALP::kObj, u.m_adjust[2], -T);
        runs.Add(XALP::kObj, u.m_adjust[3], g);
    }
    // Virtual bids: blocks with one tie-break in the dispatch pass, the bid's
    // average price in the commitment pass; a demand bid's costs negated.
    if (c.m_marketType == 1) {
        if (data.m_dispatchMode) {
            std::vector<BlockCostEntry> entries;
            std::vector<double> prices;
            for (int i = 0; i < data.m_virtualBidCount; ++i) {
                const VirtualBidCurve& curve = data.VirtualBidV[std::size_t(i)].m_bidCurve;
                for (int k = 0; k < std::min(curve.BlockCount, 10); ++k) {
                    if (!(curve.BlockCap[std::size_t(k)] >= 1e-6f)) continue;
                    entries.push_back({i, k});
                    prices.push_back(curve.BlockOfferPrice[std::size_t(k)]);
                }
            }
            std::vector<int> order;
            SortIndicesWithTieBreak(prices, order, 3);
            for (std::size_t k = 0; k < order.size(); ++k) {
                const BlockCostEntry& e = entries[std::size_t(order[k])];
                const bool demand = data.VirtualBidV[std::size_t(e.unit)].m_vbType == 2;
                const int first = dr.m_virtualBid[std::size_t(e.unit)].m_output;
                if (first >= 0) runs.Add(XALP::kObj, first + e.block + 1, demand ? -prices[k] : prices[k]);
            }
        } else {
            for (int i = 0; i < data.m_virtualBidCount; ++i) {
                const VirtualBidUnit& v = data.VirtualBidV[std::size_t(i)];
                const double price = v.m_bidCurve.AverageOfferPrice;
                runs.Add(XALP::kObj, dr.m_virtualBid[std::size_t(i)].m_output, v.m_vbType == 2 ? -price : price);
            }
        }
    }
    // Bus loads.
    for (const auto& b : dr.m_busLoads) {
        if (b.m_shedFlag) runs.Add(XALP::kObj, b.m_shedColumn, c.m_loadSheddingPenalty);
    }
    // Pumped-storage adjustments.
    for (int i = 0; i < data.m_psUnitCount; ++i) {
        if (!PumpedStorageAdjusted(data, i)) continue;
        const UnitColumns& u = dr.m_pumpedStorage[std::size_t(i)];
        const PumpedStorageUnit& p = data.PSGenV[std::size_t(i)];
        const double pp = u.m_plantPumpingPrice, pg = u.m_plantGeneratingPrice;
        runs.Add(XALP::kObj, u.m_adjust[0], pp);
        runs.Add(XALP::kObj, u.m_adjust[1], -pg);
        runs.Add(XALP::kObj, u.m_adjust[2], pp < p.PumpingPrice ? -(pp - 1.0) : -double(p.PumpingPrice));
        runs.Add(XALP::kObj, u.m_adjust[3], p.GeneratingPrice < pg ? pg + 1.0 : double(p.GeneratingPrice));
    }
    // Load areas, then unserved reserve of regions and combined areas/regions.
    for (int a = 0; a < data.m_loadAreaCount; ++a) {
        ZoneDispatch& z = dr.m_loadAreas[std::size_t(a)];
        if (z.m_shedFlag) {
            runs.Add(XALP::kObj, z.m_shedColumn, double(c.m_penalty32) + (multiPeriod ? 0.0 : double(a) * 1e-6));
        }
        const int region = data.LoadAreaV[std::size_t(a)].m_regionPosition;
        const bool external = region >= 0 && region < data.m_regionCount && data.RegionV[std::size_t(region)].m_externalSys;
        if (!multiPeriod && !c.m_asEnabled && !external && z.m_inReserveModel && z.m_reserveColumn >= 0) {
            PricedColumn(data, runs, z.m_reserveColumn, c.m_penalty32);
            PricedColumn(data, runs, z.m_reserveColumn + 1, c.m_penalty32);
        }
    }
    // The multi-period LP has no reserve rows: its unserved-reserve columns
    // take no cost.
    if (!multiPeriod && !c.m_asEnabled) {
        for (auto& z : dr.m_combined) {
            if (z.m_inReserveModel && z.m_reserveColumn >= 0) {
                PricedColumn(data, runs, z.m_reserveColumn, c.m_penalty32);
                PricedColumn(data, runs, z.m_reserveColumn + 1, c.m_penalty32);
            }
        }
        for (int r = 0; r < data.m_regionCount; ++r) {
            ZoneDispatch& z = dr.m_regions[std::size_t(r)];
            if (!data.RegionV[std::size_t(r)].m_externalSys && z.m_inReserveModel && z.m_reserveColumn >= 0) {
                PricedColumn(data, runs, z.m_reserveColumn, c.m_penalty32);
                PricedColumn(data, runs, z.m_reserveColumn + 1, c.m_penalty32);
            }
        }
    }
    // Tariff branches (the multi-period LP leaves their columns to the tariff
    // rows, which carry the same two costs), phase shifters, DC lines.
    const NetworkNames& nn = dr.m_network;
    const auto& tariffs = data.m_network.m_layout.m_tariffBranches;
    for (std::size_t k = 0; !multiPeriod && k < tariffs.size() && k < nn.m_tariffColumn.size(); ++k) {
        const int b = tariffs[k].m_branchIndex;
        if (b < 0 || std::size_t(b) >= data.BranchV.size()) continue;
        PricedColumn(data, runs, nn.m_tariffColumn[k], data.BranchV[std::size_t(b)].TariffFrom);
        PricedColumn(data, runs, nn.m_tariffColumn[k] + 1, data.BranchV[std::size_t(b)].TariffTo);
    }
    for (int i = 0; i < data.m_internalShifterCount; ++i) {
        const int b = data.InternalShifterV[std::size_t(i)].m_branchIndex;
        if (b < 0 || std::size_t(b) >= data.BranchV.size()) continue;
        const Branch& br = data.BranchV[std::size_t(b)];
        const double cost = double(br.Cost) * kPi / 180.0 / double(br.X);
        PricedColumn(data, runs, nn.m_shifterColumn[std::size_t(i)] + 1, cost);
        PricedColumn(data, runs, nn.m_shifterColumn[std::size_t(i)] + 2, cost);
    }
    for (int i = 0; i < data.m_internalDCLineCount; ++i) {
        const int b = data.InternalDCLineV[std::size_t(i)].m_branchIndex;
        const double cost = (b >= 0 && std::size_t(b) < data.BranchV.size()) ? data.BranchV[std::size_t(b)].Cost : 0.0;
        for (int p : nn.m_dcColumn[std::size_t(i)]) {
            PricedColumn(data, runs, p + 1, cost);
            PricedColumn(data, runs, p + 2, cost);
        }
    }
    // Spillable hydro and hourly resources.
    if (c.m_enableSpillage) {
        for (int i = 0; i < data.m_hydroCount; ++i) {
            const HydroUnit& h = data.HydroGenV[std::size_t(i)];
            const UnitColumns& u = dr.m_hydro[std::size_t(i)];
            if (h.Spillage && u.m_availableOutput >= 0.0f) {
                PricedColumn(data, runs, u.m_output, double(i) / 1e9 + h.GetMonthlyDispatchCost(data.m_month));
            }
        }
        for (int i = 0; i < data.m_hourlyResourceCount; ++i) {
            const HourlyResourceUnit& h = data.HourlyResourceV[std::size_t(i)];
            const UnitColumns& u = dr.m_hourlyResource[std::size_t(i)];
            if (h.Spillage && u.m_availableOutput >= 0.0f) {
                PricedColumn(data, runs, u.m_output,
                             double(data.m_hydroCount + i) / 1e9 + h.GetMonthlyDispatchCost(data.m_month));
            }
        }
    }
    runs.Flush();
    return 0;
}

} // namespace

int SetColumnCosts(TQData& data) { return ColumnCosts(data, false); }

int SetMultiPeriodColumnCosts(TQData& data) { return ColumnCosts(data, true); }
