// Column bounds of the hourly dispatch LP, and the shed-load flags of bus
// loads and load areas that the balance rows rely on.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/lp/XALP.h"
#include "engine/pipeline/MultiPeriod.h"

namespace {

// Sets the limits of the LP columns for one hour, mostly as MW divided by the MVA base.
// SetColumnBounds picks the thermal bounds by pass, dispatch or commitment, and then goes through
// the other resources, loads, DC lines, phase shifters and virtual bids. These bounds are
// collected in one XAColumnRuns object and flushed before the CAES units, whose items are added
// one at a time. Shed flags are renewed on the way, and SetColumnCosts prices shedding by them, so
// it has to run after this code.
constexpr double kPi = 3.1415926;

void ThermalCommitmentBounds(TQData& data, XAColumnRuns& runs) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const float base = BaseMVA(data);
    for (int i = 0; i < data.m_thermalCount; ++i) {
        ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        if (t.m_commitStatus <= 0) continue;
        // A pipelined run keeps the units of its thermal black list out of
        // the commitment.
        const bool blackListed = data.TQControl.m_lookAheadLogic && IsBlackListed(data, i);
        const int first = t.m_blockColumns[0];
        // The energy cap is already divided by the base, while the segment width is in MW and
        // still has to be.
        const double firstWidth = t.m_energyCapActive ? double(t.m_energyCap) : t.m_firstSegmentWidth / base;
        // A black-listed unit keeps its column but with an upper limit of zero, so the LP can give
        // it no capacity.
        runs.Add(XALP::kMax, first, blackListed ? 0.0 : firstWidth);
        MarkColumn(data, first);
        if (t.m_secondSegmentWidth > 0.0) {
            runs.Add(XALP::kMax, t.m_blockColumns[1], blackListed ? 0.0 : t.m_secondSegmentWidth / base);
            MarkColumn(data, t.m_blockColumns[1]);
        }
        if (!data.TQControl.m_asEnabled && t.m_providesReserve) {
            // Reserve type 1 means spinning, 2 non-spinning and 3 both; the column of a kind the
            // unit does not offer is fixed at zero.
            if (!blackListed && (t.m_reserveType == 1 || t.m_reserveType == 3)) {
                runs.Add(XALP::kMax, t.m_spinColumn, t.m_rampSpinCapability / base);
            } else {
                runs.Add(XALP::kFix, t.m_spinColumn, 0.0);
            }
            if (!blackListed && (t.m_reserveType == 2 || t.m_reserveType == 3)) {
                runs.Add(XALP::kMax, t.m_nonSpinColumn, t.m_offlineCapability / base);
            } else {
                runs.Add(XALP::kFix, t.m_nonSpinColumn, 0.0);
            }
        }
    }
}

void ThermalDispatchBounds(TQData& data, XAColumnRuns& runs) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const float base = BaseMVA(data);
    for (int i = 0; i < data.m_thermalCount; ++i) {
        ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        if (t.m_commitStatus <= 110) continue;
        if (t.m_commitStatus > kCommitNonSpin) {
            // Block 0 is the minimum output and gets no bound here, so its capacity is taken off
            // the cap before the higher blocks share the rest.
            float rest = t.m_energyCap - t.m_minCapacity / base;
            const int blocks = std::min(t.m_blockCount, 7);
            for (int k = 1; k < blocks; ++k) {
                const int column = t.m_blockColumns[std::size_t(k)];
                // A block without a column is passed over before it can use up part of the
                // remaining cap.
                if (column < 0) continue;
                float bound = t.m_blockMW[std::size_t(k)] / base;
                if (t.m_energyCapActive) {
                    // Blocks fill in order until the cap is used up. With a cap of 1.5, a minimum
                    // of 50 MW and a base of 100, the rest is 1.0; three blocks of 60 MW then get
                    // 0.6, 0.4 and 0.
                    if (bound > rest) {
                        bound = rest;
                        rest = 0.0f;
                    } else {
                        rest = std::max(0.0f, rest - bound);
                    }
                }
                runs.Add(XALP::kMax, column, bound);
                MarkColumn(data, column);
            }
        }
        if (!data.TQControl.m_asEnabled && t.m_providesReserve) {
            // Only a unit that is fully on may hold reserve in this pass; for other statuses that
            // reach this point both reserve columns are fixed at zero.
            const bool on = t.m_commitStatus == kCommitOn;
            if (on && (t.m_reserveType == 1 || t.m_reserveType == 3)) {
                runs.Add(XALP::kMax, t.m_spinColumn, t.m_rampSpinCapability / base);
            } else {
                runs.Add(XALP::kFix, t.m_spinColumn, 0.0);
            }
            if (on && (t.m_reserveType == 2 || t.m_reserveType == 3)) {
                runs.Add(XALP::kMax, t.m_nonSpinColumn, t.m_offlineCapability / base);
            } else {
                runs.Add(XALP::kFix, t.m_nonSpinColumn, 0.0);
            }
        }
    }
}

void SpillableBound(TQData& data, XAColumnRuns& runs, const UnitColumns& u) {
    if (u.m_output < 0) return;
    // A negative schedule is fixed and cannot be curtailed; a schedule of zero or more is an upper
    // limit, and the LP may take less.
    if (u.m_scheduledOutput < 0.0f) runs.Add(XALP::kFix, u.m_output, u.m_scheduledOutput);
    else runs.Add(XALP::kMax, u.m_output, u.m_scheduledOutput);
    MarkColumn(data, u.m_output);
}

} // namespace

int SetColumnBounds(TQData& data) {
    const TQControl& c = data.TQControl;
    DispatchRecords& dr = data.m_dispatchRecords;
    // MW values over the MVA base in single precision.
    const float base = BaseMVA(data);
    // Hours count from 1 and the day arrays from 0; the clamp keeps the index within 0 to 23.
    const int hour = std::clamp(data.m_hour, 1, 24) - 1;
    // The bounds up to the CAES units go as lists of one reserved row each.
    XAColumnRuns runs(*data.xalp, c.m_multiPeriod);

    if (data.m_dispatchMode) ThermalDispatchBounds(data, runs);
    else ThermalCommitmentBounds(data, runs);

    if (c.m_enableSpillage) {
        for (int i = 0; i < data.m_hydroCount; ++i) {
            if (data.HydroGenV[std::size_t(i)].Spillage) SpillableBound(data, runs, dr.m_hydro[std::size_t(i)]);
        }
        for (int i = 0; i < data.m_hourlyResourceCount; ++i) {
            if (data.HourlyResourceV[std::size_t(i)].Spillage) SpillableBound(data, runs, dr.m_hourlyResource[std::size_t(i)]);
        }
    }
    if (!c.m_asEnabled) {
        for (int i = 0; i < data.m_hydroCount; ++i) {
            const UnitColumns& u = dr.m_hydro[std::size_t(i)];
            if (!u.m_providesReserve) continue;
            const HydroUnit& h = data.HydroGenV[std::size_t(i)];
            // The contribution is a share of capacity: 200 MW at a base of 100 and a share of 0.5
            // allows 1.0 of spinning reserve. Non-spinning reserve is held at zero.
            runs.Add(XALP::kMax, u.m_spin, h.Capacity / base * h.ReserveContribution);
            runs.Add(XALP::kMax, u.m_nonSpin, 0.0);
        }
        for (int i = 0; i < data.m_psUnitCount; ++i) {
            const UnitColumns& u = dr.m_pumpedStorage[std::size_t(i)];
            if (!u.m_providesReserve) continue;
            const PumpedStorageUnit& p = data.PSGenV[std::size_t(i)];
            runs.Add(XALP::kMax, u.m_spin, p.GCap / base * p.ReserveContribution);
            runs.Add(XALP::kMax, u.m_nonSpin, 0.0);
        }
    }
    // Pumped-storage adjustments of the repeat pass under option 4.
    for (int i = 0; i < data.m_psUnitCount; ++i) {
        if (!PumpedStorageAdjusted(data, i)) continue;
        const UnitColumns& u = dr.m_pumpedStorage[std::size_t(i)];
        for (int k = 0; k < 4; ++k) {
            const int column = u.m_adjust[std::size_t(k)];
            const float limit = u.m_adjustLimit[std::size_t(k)];
            MarkColumn(data, column);
            runs.Add(limit > 0.0f ? XALP::kMax : XALP::kFix, column, limit);
            // This fix at zero is added after the column's own limit, so the order of the two
            // calls matters.
            if (c.m_lookAheadLogic && c.m_passType > 1) runs.Add(XALP::kFix, column, 0.0);
        }
    }
    for (int i = 0; i < data.m_energyStorageCount; ++i) {
        const UnitColumns& u = dr.m_energyStorage[std::size_t(i)];
        MarkColumn(data, u.m_output);
        const double minimum = EnergyStorageLowerBound(data, i);
        // A range needs the schedule to lie above the lower bound; otherwise the output is fixed
        // at the schedule, as the two limits would meet or cross.
        if (u.m_scheduledOutput > minimum) {
            runs.Add(XALP::kMax, u.m_output, u.m_scheduledOutput);
            runs.Add(XALP::kMin, u.m_output, minimum);
        } else {
            runs.Add(XALP::kFix, u.m_output, u.m_scheduledOutput);
        }
    }
    for (int i = 0; i < data.m_phevLoadCount; ++i) {
        const UnitColumns& u = dr.m_phev[std::size_t(i)];
        MarkColumn(data, u.m_output);
        runs.Add(XALP::kMax, u.m_output, u.m_chargingLoad);
    }
    // Bus loads: with many records only loads above the MW threshold may shed.
    const bool many = data.m_busLoadCount > 200;
    dr.m_busShedColumn.clear(); // taken again from the new flags
    for (auto& b : dr.m_busLoads) {
        const float load = b.m_dayLoad[std::size_t(hour)];
        // Loads are stored over the base, so the product is MW and can be compared with the
        // threshold. At a base of 100, a load of 0.02 is 2 MW and is not flagged under a threshold
        // of 5.
        b.m_shedFlag = many ? load * base > c.m_param9002 : load > 0.0f;
        if (!b.m_shedFlag) continue;
        MarkColumn(data, b.m_shedColumn);
        runs.Add(XALP::kMax, b.m_shedColumn, load);
    }
    for (auto& z : dr.m_loadAreas) {
        const float load = z.m_areaLevelLoad[std::size_t(hour)];
        z.m_shedFlag = !(load < 1e-6f);
        if (!z.m_shedFlag) continue;
        MarkColumn(data, z.m_shedColumn);
        runs.Add(XALP::kMax, z.m_shedColumn, load);
    }
    // DC lines: each segment carries its share of the line's MW level.
    for (int i = 0; i < data.m_internalDCLineCount; ++i) {
        const DCLine& line = data.InternalDCLineV[std::size_t(i)];
        const int b = line.m_branchIndex;
        // A line without a valid branch gets level zero, which leaves its flow no room to move.
        const float level = (b >= 0 && std::size_t(b) < data.BranchV.size()) ? data.BranchV[std::size_t(b)].DCLineMWLevel : 0.0f;
        // At least one section is assumed, which keeps the division below from dividing by zero. A
        // level of 400 MW over 2 sections at a base of 100 gives 2.0 each.
        const int segments = std::max<int>(1, line.m_sections);
        const float f = level / float(segments) / base;
        for (int p : dr.m_network.m_dcColumn[std::size_t(i)]) {
            // With DC line control the flow may take any value between -|f| and |f|; without it
            // both limits equal f, so the flow is pinned to its level and direction.
            if (c.m_dcLineControl != 0) {
                runs.Add(XALP::kMin, p, -std::fabs(f));
                runs.Add(XALP::kMax, p, std::fabs(f));
            } else {
                runs.Add(XALP::kMin, p, f);
                runs.Add(XALP::kMax, p, f);
            }
            // The two parts take |F|: a negative level must not make them infeasible.
            runs.Add(XALP::kMax, p + 1, std::fabs(f));
            runs.Add(XALP::kMax, p + 2, std::fabs(f));
            MarkColumn(data, p);
            MarkColumn(data, p + 1);
            MarkColumn(data, p + 2);
        }
    }
    // Phase shifters.
    for (int i = 0; i < data.m_internalShifterCount; ++i) {
        const PhaseShifter& ps = data.InternalShifterV[std::size_t(i)];
        const int column = dr.m_network.m_shifterColumn[std::size_t(i)];
        if (ps.m_branchIndex < 0 || std::size_t(ps.m_branchIndex) >= data.BranchV.size()) continue;
        const Branch& br = data.BranchV[std::size_t(ps.m_branchIndex)];
        const double x = br.X;
        // With this option the column measures the change from the earlier shift, so that shift is
        // taken off both limits.
        const double prev = c.m_parStartPrevAngle ? dr.m_shifters[std::size_t(i)].m_shift : 0.0;
        // Degrees become radians and are divided by the reactance. Limits of -30 and 30 degrees
        // with X = 0.1 give about -5.236 and 5.236; an earlier shift of 1.0 moves them to -6.236
        // and 4.236.
        const double lower = br.PhaseShiftLB * kPi / 180.0 / x - prev;
        double upper = br.PhaseShiftUB * kPi / 180.0 / x - prev;
        // Crossed limits would make the LP infeasible, so the upper one is moved just above the
        // lower.
        if (float(lower) > float(upper)) upper = lower + 1e-6;
        MarkColumn(data, column);
        runs.Add(XALP::kMin, column, lower);
        runs.Add(XALP::kMax, column, upper);
    }
    // Virtual bids: the blocks in the dispatch pass, the whole bid in the commitment pass.
    if (c.m_marketType == 1) {
        for (int i = 0; i < data.m_virtualBidCount; ++i) {
            const VirtualBidCurve& curve = data.VirtualBidV[std::size_t(i)].m_bidCurve;
            const int first = dr.m_virtualBid[std::size_t(i)].m_output;
            if (first < 0) continue;
            if (data.m_dispatchMode) {
                for (int k = 0; k < std::min(curve.BlockCount, 10); ++k) {
                    // SetColumnCosts skips blocks by this same test and uses the same column
                    // offset, so the two must change together. Column first is the whole bid, and
                    // block k sits at first + k + 1.
                    if (!(curve.BlockCap[std::size_t(k)] >= 1e-6f)) continue;
                    MarkColumn(data, first + k + 1);
                    runs.Add(XALP::kMax, first + k + 1, curve.BlockCap[std::size_t(k)] / base);
                }
            } else {
                MarkColumn(data, first);
                runs.Add(XALP::kMax, first, curve.TotalBlockCap / base);
            }
        }
    }
    runs.Flush();
    // CAES units: the schedule is cut back to the stored energy; four
    // adjustment columns and the storage row.
    for (int i = 0; i < data.m_caesCount; ++i) {
        CAESUnit& unit = data.CAESV[std::size_t(i)];
        UnitColumns& u = dr.m_caes[std::size_t(i)];
        // A is the energy that can still be generated before the minimum storage is reached, and V
        // the pumping that still fits below the maximum.
        const float A = (unit.m_storageLevel - unit.MinStorage) / base;
        const float G = unit.MaxGenCap / base, P = unit.MaxPumpCap / base;
        const float V = (unit.MaxStorage - unit.m_storageLevel) * unit.m_pumpRequired / base;
        float S = u.m_scheduledOutput;
        // The cut is written back to both the dispatch record and the unit. A level of 180 with a
        // minimum of 100 at a base of 100 leaves 0.8, so a schedule of 1.0 becomes 0.8.
        if (S > A) {
            S = A;
            u.m_scheduledOutput = A;
            unit.m_output = A;
        }
        const std::string row(RowName(data, u.m_row));
        const auto column = [&](int k) { return u.m_adjust[std::size_t(k)]; };
        for (int k = 0; k < 4; ++k) MarkColumn(data, column(k));
        // A negative schedule is pumping. Columns 0 and 1 undo scheduled pumping or generation and
        // can go no further than the schedule itself; columns 2 and 3 add pumping or generation.
        // In the row, less pumping and more generation count +1, the opposite moves -1.
        if (S < 0) AddColumnItem(data, "MAX", column(0), -S);
        else AddColumnItem(data, "FIX", column(0), 0.0);
        AddColumnItem(data, row, column(0), 1.0);
        if (S > 0) AddColumnItem(data, "MAX", column(1), S);
        else AddColumnItem(data, "FIX", column(1), 0.0);
        AddColumnItem(data, row, column(1), -1.0);
        float up = P + S;
        // When the remaining storage is tighter than the pump, it sets the limit: with S = -0.4, P
        // = 1.0 and V = 0.7, only 0.3 more pumping fits, not 0.6.
        if (P > V) up = S < 0 ? V + S : V;
        if (up < 1e-6f) up = 0.0f;
        AddColumnItem(data, "MAX", column(2), up);
        AddColumnItem(data, row, column(2), -1.0);
        float z = G - S;
        // Added generation may not take the total past the stored energy: S = 0.5, G = 1.5 and A =
        // 1.2 give 0.7 instead of 1.0.
        if (S > 0 && S + z > A) z = A - S;
        if (z > A) z = A;
        // Tiny or negative remainders become zero, so the upper limit never falls below zero.
        if (z < 1e-6f) z = 0.0f;
        AddColumnItem(data, "MAX", column(3), z);
        AddColumnItem(data, row, column(3), 1.0);
        // The row limits the net of all four columns, which their separate bounds do not: upward
        // to the smaller of A and G, less the schedule.
        AddXAItem(data, row, "MAX", A > G ? G - S : A - S);
        AddXAItem(data, row, "MIN", V > P + S ? -P - S : -(V + S));
    }
    return 0;
}
