// Reading the solved dispatch LP back into the records.
#include <cmath>
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/lp/XA.h"
#include "engine/lp/XALP.h"

namespace {

// Reads of one GetDispResults call; a failed read is reported with its tag,
// leaves the target as it was and makes the call's result 1.
class Reader {
public:
    // The LP reference is bound once, so data.xalp must already point at the solved LP and stay in
    // place while the Reader is in use.
    explicit Reader(TQData& data) : m_lp(*data.xalp) {}

    bool Value(std::string_view name, const char* tag, double& out) {
        if (XAACTC(m_lp, name, &out) == 0) return true;
        Fail(tag);
        return false;
    }
    bool Dual(std::string_view name, const char* tag, double& out) {
        if (XADUALC(m_lp, name, &out) == 0) return true;
        Fail(tag);
        return false;
    }
    bool Var(std::string_view name, const char* tag, XAVarResult& out) {
        if (XAVAR(m_lp, -2, name, &out) == 0) return true;
        Fail(tag);
        return false;
    }
    // Value of the column at `position` when it is in use; `fallback` otherwise.
    double ColumnDouble(int position, const char* tag, double fallback) {
        // A negative position means no column was registered. The test has to come before the
        // cast, which would turn -1 into a huge index.
        if (position < 0) return fallback;
        const XANameEntry& entry = m_lp.ColumnTable[std::size_t(position)];
        if (entry.inUse == 0) return fallback;
        double v = fallback;
        // A failed read hands back the fallback as an unused column does, so the value alone does
        // not tell the two apart; only Result() does.
        if (!Value(entry.Name(), tag, v)) return fallback;
        return v;
    }
    float Column(int position, const char* tag, float fallback) {
        return float(ColumnDouble(position, tag, fallback));
    }
    int Result() const { return m_result; }

private:
    void Fail(const char* tag) {
        m_lp.ReportError(tag);
        // Nothing sets this back to 0, so one failed read marks the whole call while the remaining
        // reads still go on.
        m_result = 1;
    }
    XALP& m_lp;
    int m_result = 0;
};

// The dump column of the energy balance that holds the unit's bus: "DUMP"
// of the single system, "DUMP%d" of its modelling island; empty when that
// balance has none.
std::string DumpColumnOf(const TQData& data, const Generator& unit) {
    const auto& islands = data.m_dispatchRecords.m_islands;
    // These conditions mirror step 1 of GetDispResults, which reads a "DUMP" column in the same
    // cases and numbers the island columns the same way.
    if (data.m_network.m_sysTopo.Islands().size() <= 1) {
        return data.TQControl.m_multipleControlAreas == 0 ? "DUMP" : "";
    }
    const int bus = LookupKeyIndex(unit.BusID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
    if (bus < 0 || std::size_t(bus) >= data.BusV.size()) return "";
    const int island = data.BusV[std::size_t(bus)].m_islandIndex;
    // The suffix is the island's index, so the index has to be valid and the island must have a
    // balance row before a name is built from it.
    if (island < 0 || std::size_t(island) >= islands.size() || !islands[std::size_t(island)].m_hasBalanceRow) return "";
    return "DUMP" + std::to_string(island);
}

// Pumping that the step cancels puts that energy back on the system: the
// balance of the unit's bus must be able to dump it, beyond the surplus its
// right-hand side allows for, or the next solve has no solution.
void RoomToDumpCancelledPumping(TQData& data, Reader& read, const Generator& unit, double cancelled) {
    // A cancellation of zero or less takes no pumping off the system, so the bound stays as it is.
    if (cancelled <= 0.0) return;
    const std::string dump = DumpColumnOf(data, unit);
    XAVarResult var;
    if (dump.empty() || !read.Var(dump, "GetDispResults()-7.2", var)) return;
    // The bound grows from the upper limit just read: with upper 0.5 and 0.2 of pumping cancelled,
    // the new maximum is 0.7.
    AddXAItem(data, "MAX", dump, var.upper + cancelled);
}

// Pumped-storage rule of the repeat pass under option 4: a scheduled unit
// solved at a partial output gets its adjustment columns fixed so that its
// total dispatch is 0 in the next solve. True when the LP was changed.
bool PumpedStorageStep(TQData& data, Reader& read) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const double base = BaseMVA(data);
    // At most one unit changes the LP per call. The first that needs it returns true, and the
    // units after it keep their old adjustment results until a later call reaches them.
    for (int i = 0; i < data.m_psUnitCount; ++i) {
        const PumpedStorageUnit& unit = data.PSGenV[std::size_t(i)];
        const int plantIndex = LookupKeyIndex(unit.PlantID, data.m_minPSPlantID, data.m_maxPSPlantID, data.m_psPlantIndex);
        if (plantIndex < 0) continue;
        const PSPlant& plant = data.PSPlantV[std::size_t(plantIndex)];
        // PumpedStorageAdjusted picks its units by the same mode limit; the two must agree on
        // which units have their schedule adjusted.
        if (plant.ScheduleMode < 4) continue;
        UnitColumns& u = dr.m_pumpedStorage[std::size_t(i)];
        // Positions in m_adjust, with the signs of the net output below: UP takes back scheduled
        // pumping, UG takes back scheduled generation, AP adds pumping and AG adds generation.
        enum { UP = 0, UG = 1, AP = 2, AG = 3 };
        u.m_adjustResult.fill(0.0f);
        XAVarResult var[4];
        // Marks the columns that were in use and read without error; any other keeps the 0 filled
        // in above and drops out of the net output.
        bool read4[4] = {false, false, false, false};
        for (int k : {UP, AP, UG, AG}) {
            const int column = u.m_adjust[std::size_t(k)];
            if (ColumnInUse(data, column)) read4[k] = read.Var(ColumnName(data, column), "GetDispResults()-7.1", var[k]);
        }
        const float s = u.m_scheduledOutput;
        // Records the value as the result as well as pinning the column, so the record agrees with
        // the next solve. AddColumnItem ignores a negative column, in which case only the record
        // changes.
        auto fix = [&](int k, float v) {
            u.m_adjustResult[std::size_t(k)] = v;
            AddColumnItem(data, "FIX", u.m_adjust[std::size_t(k)], v);
        };
        // True when the solved value can be taken as it is: the plant does not demand fixed
        // pumping, or the column is already fixed.
        auto free = [&](int k) { return !plant.FixedPumping || (var[k].status & (kXAVarFixedByItem | kXAVarFixed)) != 0; };
        if (read4[UP]) {
            if (free(UP)) {
                u.m_adjustResult[UP] = float(var[UP].value);
            } else if (s < -0.01f) {
                // Fixed pumping is cancelled whole: a schedule of -0.3 gives 0.3 here, and the two
                // add up to 0.
                u.m_adjustResult[UP] = -s;
                // Bounds that already meet need no new item; without this test the same fix would
                // ask for another solve again.
                if (std::fabs(var[UP].lower - var[UP].upper) > 1e-6) {
                    AddColumnItem(data, "FIX", u.m_adjust[UP], -s);
                    // Only the part the solve had not yet cancelled needs new room: schedule -0.3
                    // with a column value of 0.1 asks for 0.2.
                    RoomToDumpCancelledPumping(data, read, unit, -double(s) - var[UP].value);
                    dr.m_resolveRequested = true;
                    return true;
                }
            }
        }
        if (read4[AP]) {
            if (free(AP)) {
                u.m_adjustResult[AP] = float(var[AP].value);
            } else if (var[AP].value > 1e-6) {
                // A fixed-pumping unit may not pump beyond its schedule, so the column is pinned
                // at 0 and the LP solved again. Its recorded result is still the 0 from the fill.
                AddColumnItem(data, "FIX", u.m_adjust[AP], 0.0);
                dr.m_resolveRequested = true;
                LogQuiet("Additional Pumping for FixedPumping PS " + std::to_string(i) + "  " + unit.GeneratorName + "  " +
                         Num(var[AP].value) + "   0  " + std::to_string(var[AP].status) + "  1");
                return true;
            }
        }
        // The generation columns are taken over only once neither pumping rule above has asked for
        // a new solve.
        if (read4[UG]) u.m_adjustResult[UG] = float(var[UG].value);
        if (read4[AG]) u.m_adjustResult[AG] = float(var[AG].value);
        const float up = u.m_adjustResult[UP], ug = u.m_adjustResult[UG], ap = u.m_adjustResult[AP],
                    ag = u.m_adjustResult[AG];
        // Net output per unit, positive when generating and negative when pumping. A schedule of
        // 0.5 with 0.2 taken back by UG leaves 0.3.
        const double e = double(up) + s - ug - ap + ag;
        // Both capacities are divided by the MVA base to compare with the LP values: 150 MW on a
        // base of 100 is 1.5.
        const double g = unit.GCap / base, p = unit.PCap / base;
        // Zero and full output are accepted; anything between, with a margin of 1e-6, is
        // cancelled. With g = 1, s = 0.5 and ug = 0.2 the net is 0.3, so UG is fixed at 0.5 and
        // the other three at 0, which makes the net 0.
        if (e > 1e-6 && e < g - 1e-6) {
            if (double(s) + ag >= g + 1e-6) {
                fix(AP, 0.0f);
                fix(AG, 0.0f);
                if (s >= 0.0f) {
                    fix(UG, s);
                    fix(UP, 0.0f);
                } else {
                    fix(UG, 0.0f);
                    fix(UP, -s);
                }
            } else if (s >= 1e-6f) {
                fix(UG, s), fix(UP, 0.0f), fix(AP, 0.0f), fix(AG, 0.0f);
            } else {
                fix(UP, -s), fix(UG, 0.0f), fix(AP, 0.0f), fix(AG, 0.0f);
            }
            dr.m_resolveRequested = true;
            return true;
        }
        // The same rule on the pumping side. With p = 0.8, s = -0.5 and no adjustments the net is
        // -0.5, so UP is fixed at 0.5 and the net becomes 0.
        if (e < -1e-6 && -e < p - 1e-6) {
            if (double(s) - ap <= -p - 1e-6) {
                fix(AP, 0.0f);
                fix(AG, 0.0f);
                if (s >= 0.0f) {
                    fix(UP, 0.0f);
                    fix(UG, s);
                } else {
                    fix(UG, 0.0f);
                    fix(UP, -s);
                }
            } else if (s < 0.0f) {
                fix(AG, 0.0f), fix(UG, 0.0f), fix(AP, 0.0f), fix(UP, -s);
            } else {
                fix(UP, 0.0f), fix(AP, 0.0f), fix(AG, 0.0f), fix(UG, s);
            }
            // The whole net pumping disappears from the balance, so all of it needs dump room. The
            // generating case above needs none, because it takes energy off the system.
            RoomToDumpCancelledPumping(data, read, unit, -e);
            dr.m_resolveRequested = true;
            return true;
        }
    }
    return false;
}

} // namespace

// Reads the records from the LP step by step. When the pumped-storage step changes the LP the call
// returns 0 at once with m_resolveRequested set; the later steps have not run, and their records
// still hold earlier values until the LP is solved and read again.
int GetDispResults(TQData& data) {
    const TQControl& c = data.TQControl;
    DispatchRecords& dr = data.m_dispatchRecords;
    const double base = BaseMVA(data);
    Reader read(data);
    // Has to come first: the steps below index the island and unit records by position without
    // checking their size.
    SizeDispatchRecords(data);

    // 1. Dump energy.
    const int islandCount = int(data.m_network.m_sysTopo.Islands().size());
    if (islandCount <= 1 && c.m_multipleControlAreas == 0) {
        double v = dr.m_islands[0].m_dumpEnergy;
        if (read.Value("DUMP", "GetDispResults()-2", v)) dr.m_islands[0].m_dumpEnergy = float(v);
    } else if (islandCount > 1) {
        for (std::size_t k = 0; k < dr.m_islands.size(); ++k) {
            // An island without a balance row has no dump column to read, and its record keeps its
            // value.
            if (!dr.m_islands[k].m_hasBalanceRow) continue;
            double v = dr.m_islands[k].m_dumpEnergy;
            if (read.Value("DUMP" + std::to_string(k), "GetDispResults()-4", v)) dr.m_islands[k].m_dumpEnergy = float(v);
        }
    }
    // 2. Pumped storage under option 4 in the repeat pass. A day's first
    // pass has no adjustment columns: its flows and reserves must not see
    // what the previous day's repeat pass took of the schedules.
    if (data.m_psOption == 4 && dr.m_finalDayPass && PumpedStorageStep(data, read)) return 0;
    if (data.m_psOption == 4 && !dr.m_finalDayPass) {
        for (UnitColumns& u : dr.m_pumpedStorage) u.m_adjustResult.fill(0.0f);
    }

    // 3. Nomograms whose row is in the model: row activity + slack + the
    // fixed and base-line terms of the hour.
    for (int k = 0; k < data.m_nomogramCount; ++k) {
        const int row = dr.m_network.m_nomogramRow[std::size_t(k)];
        // A nomogram whose row is not in the model keeps the flow it had.
        if (!RowInUse(data, row)) continue;
        double activity = 0.0;
        if (!read.Value(RowName(data, row), "GetDispResults()-5A", activity)) continue;
        // Without a slack column the term is 0, and the flow is then the row activity plus the two
        // constant terms.
        const double slack = read.ColumnDouble(dr.m_network.m_nomogramColumn[std::size_t(k)], "GetDispResults()-5B", 0.0);
        Nomogram& n = data.NomogramV[std::size_t(k)];
        n.m_flow = float(activity + slack + n.m_fixedTerm + dr.m_nomogramFlows[std::size_t(k)].m_baseLineFlow);
    }
    // 4. Thermal units. A unit has block columns for its first NumBlock
    // blocks (at most 7) from the registration of its names on: the block
    // count is read from them, not from the unit's record, which only a unit
    // without block columns (none at the registration, or come since) needs.
    // The outputs go to the records in a walk of their own: unit records of
    // several KB each are each a cache and TLB miss, and a walk without name
    // look-ups in between keeps many of those misses in flight at once.
    const std::vector<XANameEntry>& columns = data.xalp->ColumnTable;
    auto inUse = [&columns](int column) { return column >= 0 && columns[std::size_t(column)].inUse != 0; };
    // Kept per thread so that its memory is reused from call to call; the assign below clears what
    // an earlier call left in it.
    thread_local std::vector<float> outputs;
    outputs.assign(std::size_t(std::max(data.m_thermalCount, 0)), 0.0f);
    for (int i = 0; i < data.m_thermalCount; ++i) {
        ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        // Cleared only in a dispatch pass, so a commitment pass leaves the marks of the last
        // dispatch standing.
        if (data.m_dispatchMode) t.m_isMarginal = 0;
        // A unit that is not committed gets zero reserves whatever m_asEnabled says, and its
        // output stays at the 0 the buffer was filled with.
        if (t.m_commitStatus <= 0) {
            t.m_spinReserve = t.m_nonSpinReserve = 0.0f;
            continue;
        }
        float& out = outputs[std::size_t(i)];
        if (data.m_dispatchMode) {
            if (t.m_blockColumns[0] >= 0 || data.TGenV[std::size_t(i)].NumBlock >= 1) {
                // The first block is not read from the LP here: its MW count in full and the loop
                // starts at block 1. With 50 MW on a base of 100 and blocks at 0.2 and 0.1, the
                // output is 0.8.
                double output = double(t.m_blockMW[0]) / base;
                for (std::size_t k = 1; k < t.m_blockColumns.size(); ++k) {
                    const int column = t.m_blockColumns[k];
                    if (!inUse(column)) continue;
                    XAVarResult v;
                    // A block that cannot be read is left out of the sum; the unit still gets the
                    // output of its other blocks.
                    if (!read.Var(columns[std::size_t(column)].Name(), "GetDispResults()-6", v)) continue;
                    output += v.value;
                    // One basic block column is enough to mark the unit as marginal; the sum still
                    // goes on over the remaining blocks.
                    if (v.status & kXAVarBasic) t.m_isMarginal = 1;
                }
                out = float(output);
            }
        } else {
            // In a commitment pass the first column is itself read from the LP, and the second
            // counts only when its segment is at least 1e-6 wide.
            double output = read.ColumnDouble(t.m_blockColumns[0], "GetDispResults()-7", 0.0);
            if (t.m_secondSegmentWidth >= 1e-6) output += read.ColumnDouble(t.m_blockColumns[1], "GetDispResults()-7", 0.0);
            out = float(output);
        }
        // With m_asEnabled set, the reserves of committed units are not touched here.
        if (!c.m_asEnabled) {
            t.m_spinReserve = read.Column(t.m_spinColumn, "GetDispResults()-7", 0.0f);
            t.m_nonSpinReserve = read.Column(t.m_nonSpinColumn, "GetDispResults()-7", 0.0f);
        }
    }
    // Writes every thermal unit, so one that was switched off loses the output of an earlier
    // solve.
    for (int i = 0; i < data.m_thermalCount; ++i) data.TGenV[std::size_t(i)].m_output = outputs[std::size_t(i)];
    // 5. Reserve of pumped storage and hydro.
    if (!c.m_asEnabled) {
        for (auto* units : {&dr.m_pumpedStorage, &dr.m_hydro}) {
            for (auto& u : *units) {
                u.m_spinReserve = read.Column(u.m_spin, "GetDispResults()-7", 0.0f);
                u.m_nonSpinReserve = read.Column(u.m_nonSpin, "GetDispResults()-7", 0.0f);
            }
        }
    }
    // 6. Spillage.
    dr.m_totalSpillage = 0.0f;
    if (c.m_enableSpillage) {
        for (int i = 0; i < data.m_hydroCount; ++i) {
            const UnitColumns& u = dr.m_hydro[std::size_t(i)];
            // A unit that may not spill, or has no column in use, keeps its output and adds
            // nothing to the total.
            if (!data.HydroGenV[std::size_t(i)].Spillage || !ColumnInUse(data, u.m_output)) continue;
            const float v = read.Column(u.m_output, "GetDispResults()-7.1", data.HydroGenV[std::size_t(i)].m_output);
            data.HydroGenV[std::size_t(i)].m_output = v;
            // Spillage is what was available less what was dispatched: 0.6 available and 0.45 used
            // add 0.15. With m_bankHydroSpillage set the output is still updated but the total is
            // not.
            if (!c.m_bankHydroSpillage) dr.m_totalSpillage += u.m_availableOutput - v;
        }
        for (int i = 0; i < data.m_hourlyResourceCount; ++i) {
            const UnitColumns& u = dr.m_hourlyResource[std::size_t(i)];
            if (!data.HourlyResourceV[std::size_t(i)].Spillage || !ColumnInUse(data, u.m_output)) continue;
            const float v = read.Column(u.m_output, "GetDispResults()-7.1", data.HourlyResourceV[std::size_t(i)].m_output);
            data.HourlyResourceV[std::size_t(i)].m_output = v;
            dr.m_totalSpillage += u.m_availableOutput - v;
        }
    }
    // 7. Energy storage, PHEV loads, CAES.
    for (int i = 0; i < data.m_energyStorageCount; ++i) {
        auto& unit = data.EnergyStorageV[std::size_t(i)];
        // The unit's own output is the fallback, so a unit without a column keeps it.
        unit.m_output = read.Column(dr.m_energyStorage[std::size_t(i)].m_output, "GetDispResults()-7.1", unit.m_output);
    }
    for (int i = 0; i < data.m_phevLoadCount; ++i) {
        UnitColumns& u = dr.m_phev[std::size_t(i)];
        if (!ColumnInUse(data, u.m_output)) continue;
        double v = 0;
        // On a failed read neither the curtailment nor the output changes, which keeps the two
        // consistent with each other.
        if (!read.Value(ColumnName(data, u.m_output), "GetDispResults()-7.1", v)) continue;
        u.m_curtailment = float(v);
        // The column holds the curtailed part, not the load: charging 0.5 with 0.1 curtailed
        // leaves an output of 0.4.
        data.PHEVLoadV[std::size_t(i)].m_output = u.m_chargingLoad - float(v);
    }
    for (auto& u : dr.m_caes) {
        for (int k = 0; k < 4; ++k) {
            // Cleared before the read, so a column that is absent or fails does not keep the value
            // of an earlier solve.
            u.m_adjustResult[std::size_t(k)] = 0.0f;
            const int column = u.m_adjust[std::size_t(k)];
            XAVarResult v;
            if (ColumnInUse(data, column) && read.Var(ColumnName(data, column), "GetDispResults()-7.1", v)) {
                u.m_adjustResult[std::size_t(k)] = float(v.value);
            }
        }
    }
    // 8. Virtual bids.
    if (c.m_marketType == 1) {
        for (int i = 0; i < data.m_virtualBidCount; ++i) {
            VirtualBidUnit& v = data.VirtualBidV[std::size_t(i)];
            UnitColumns& u = dr.m_virtualBid[std::size_t(i)];
            // A commitment pass has the whole bid in one column; a dispatch pass has one column
            // per block, placed right after it.
            if (!data.m_dispatchMode) {
                v.m_output = read.Column(u.m_output, "GetDispResults()-7", 0.0f);
                continue;
            }
            u.m_isMarginal = 0;
            double output = 0.0;
            // Block k sits at m_output + k + 1, so a base of 200 gives 201, 202 and so on for at
            // most ten blocks. The test on m_output is needed: a base of -1 would make the first
            // block column 0, which belongs to something else.
            for (int k = 0; k < std::min(v.m_bidCurve.BlockCount, 10) && u.m_output >= 0; ++k) {
                const int column = u.m_output + k + 1;
                if (!ColumnInUse(data, column)) continue;
                XAVarResult var;
                if (!read.Var(ColumnName(data, column), "GetDispResults()-6", var)) continue;
                output += var.value;
                if (var.status & kXAVarBasic) {
                    u.m_isMarginal = 1;
                    // The sum ends with the first basic block; the blocks after it are not read.
                    break;
                }
            }
            v.m_output = float(output);
        }
    }
    // 9. Bus loads.
    float unserved = 0.0f;
    for (auto& b : dr.m_busLoads) {
        b.m_shedLoad = read.Column(b.m_shedColumn, "GetDispResults()-8", 0.0f);
        unserved += b.m_shedLoad;
    }
    // Sets the total afresh from the bus loads, so it must come before the load areas of step 12,
    // which add to it.
    dr.m_totalUnservedEnergy = unserved;
    // 10. DC lines.
    for (int i = 0; i < data.m_internalDCLineCount; ++i) {
        const DCLine& line = data.InternalDCLineV[std::size_t(i)];
        FlowControlResult& r = dr.m_dcLines[std::size_t(i)];
        const auto& columns = dr.m_network.m_dcColumn[std::size_t(i)];
        const auto& rows = dr.m_network.m_dcRow[std::size_t(i)];
        r.m_operationCost = r.m_congestionRevenue = 0.0f;
        // Makes one entry per segment column, whatever an earlier call left there.
        r.m_segmentFlows.assign(columns.size(), 0.0);
        for (std::size_t s = 0; s < columns.size(); ++s) {
            const double flow = read.ColumnDouble(columns[s], "GetDispResults()-9", 0.0);
            r.m_segmentFlows[s] = flow;
            // Cleared for each segment so that one without a row does not use its neighbour's
            // price. The record ends up with the price of the last segment.
            r.m_shadowPrice = 0.0f;
            if (s < rows.size() && RowInUse(data, rows[s])) {
                double d = 0;
                if (read.Dual(RowName(data, rows[s]), "GetDispResults()-9.1", d)) r.m_shadowPrice = float(d);
            }
            // Each segment is weighted by its own price, with signs dropped: 0.4 at price 5 and
            // -0.2 at price 10 give 2 + 2 = 4.
            r.m_congestionRevenue = float(r.m_congestionRevenue + std::fabs(r.m_shadowPrice) * std::fabs(flow));
            r.m_operationCost = float(r.m_operationCost + std::fabs(line.m_cost * flow));
        }
    }
    // 11. Phase shifters.
    for (int i = 0; i < data.m_internalShifterCount; ++i) {
        const PhaseShifter& ps = data.InternalShifterV[std::size_t(i)];
        FlowControlResult& r = dr.m_shifters[std::size_t(i)];
        const int column = dr.m_network.m_shifterColumn[std::size_t(i)];
        const int row = dr.m_network.m_shifterRow[std::size_t(i)];
        // A shifter without a column counts as a shift of 0, so its revenue and cost come out as 0
        // too.
        r.m_shift = read.ColumnDouble(column, "GetDispResults()-10", 0.0);
        r.m_shadowPrice = 0.0f;
        if (RowInUse(data, row)) {
            double d = 0;
            if (read.Dual(RowName(data, row), "GetDispResults()-10.1", d)) r.m_shadowPrice = float(d);
        }
        const double rate = ps.m_costTerm;
        if (c.m_parStartPrevAngle) {
            r.m_congestionRevenue = float(std::fabs(r.m_shift) * std::fabs(r.m_shadowPrice));
            r.m_operationCost = float(std::fabs(r.m_shift) * rate);
        } else {
            r.m_congestionRevenue = float(std::fabs(r.m_shadowPrice * r.m_shift));
            r.m_operationCost = float(std::fabs(rate * r.m_shift));
        }
    }
    // 12. Load areas (the reduced cost of the shed column over the full
    // violation rows).
    for (std::size_t a = 0; a < dr.m_loadAreas.size(); ++a) {
        ZoneDispatch& z = dr.m_loadAreas[a];
        // An area without a shed column in use sheds nothing; its m_unservedEnergyPrice is left as
        // it was.
        if (!ColumnInUse(data, z.m_shedColumn)) {
            z.m_shedLoad = 0.0f;
            continue;
        }
        z.m_shedLoad = read.Column(z.m_shedColumn, "GetDispResults()-11", 0.0f);
        dr.m_totalUnservedEnergy += z.m_shedLoad;
        double reduced = 0;
        if (read.Dual(ColumnName(data, z.m_shedColumn), "GetDispResults()-11.1", reduced)) {
            // The violation rows may leave out the shed column's coefficients, so the LP's reduced
            // cost is first converted to that of the full rows. With a penalty of 1000 and a
            // converted cost of 960 the price is 40.
            z.m_unservedEnergyPrice = double(c.m_penalty32) - LoadAreaShedReducedCost(data, int(a), reduced);
        }
    }
    // 13. Transactions between control areas (per unit; 0 when inactive).
    if (c.m_multipleControlAreas != 0) {
        const auto& columns = dr.m_network.m_transactionColumn;
        for (std::size_t k = 0; k < data.MultiMarketTransactionV.size(); ++k) {
            MultiMarketTransaction& t = data.MultiMarketTransactionV[k];
            // The size test guards the index, as there can be more transactions than registered
            // columns. An inactive transaction is set to 0 rather than keeping an old flow.
            const bool inLP = t.m_active && k < columns.size() && ColumnInUse(data, columns[k]);
            t.m_flow = inLP ? read.Column(columns[k], "GetDispResults()-12", 0.0f) : 0.0f;
        }
    }
    // The result is 1 if any read failed, although all the steps have run and filled what they
    // could.
    return read.Result();
}
