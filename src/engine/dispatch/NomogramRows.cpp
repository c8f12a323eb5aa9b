// Nomograms: a weighted combination of flows (one shift-factor row) plus
// explicit terms for chosen units, loads and reserve awards, held below the
// pass's limit with a penalised slack.
#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/LimitViolation.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DeviceRows.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"

namespace {

// Nomogram rows: the reference bus of the unit's island, in every pass.
InjectionWalk NomogramWalk() {
    InjectionWalk walk;
    walk.swingInCommitment = false;
    return walk;
}

// Kinds of unit in a nomogram item. Reserve items carry 10 plus the kind, so 11 is a thermal award
// and 12 a hydro award.
enum UnitKind { kThermal = 1, kHydro = 2, kPumped = 3, kHourly = 4, kStorage = 5, kPHEV = 6, kCAES = 8, kBid = 9 };

// What the term helpers need while one nomogram's row is built. It refers to the data and to the
// shift-factor row instead of holding copies, so it must not outlive either; the row builder makes
// a new one for each nomogram.
struct RowContext {
    TQData& data;
    const std::vector<float>& gsf;
    int gsfRow;
    std::string row;

    // A column outside the row, -1 included, has shift factor 0, so callers can pass a failed
    // lookup straight through.
    double Entry(int column) const {
        return column >= 0 && std::size_t(column) < gsf.size() ? double(gsf[std::size_t(column)]) : 0.0;
    }
    int BusIndex(int busId) const { return LookupKeyIndex(busId, data.m_minBusID, data.m_maxBusID, data.m_busIndex); }
    int BusColumn(int bus) const {
        return bus >= 0 && std::size_t(bus) < data.BusV.size() ? data.BusV[std::size_t(bus)].m_injectionColumn : -1;
    }
    // With a distributed reference no bus counts as the reference. Storage, PHEV and CAES items
    // ask this and leave out their term at such a bus.
    bool Reference(int bus) const {
        if (data.TQControl.m_distributedReference || bus < 0 || std::size_t(bus) >= data.BusV.size()) return false;
        const ::Bus& b = data.BusV[std::size_t(bus)];
        return b.m_reference != 0 || b.m_isSwing;
    }
    // Shift factor of a unit: its own factors when distributed, else its bus's.
    double UnitFactor(const Generator& g) const {
        if (!g.GenerationDistribution.empty()) {
            // A distributed unit with no factor stored for this row gets 0; it does not fall back
            // to its bus.
            return std::size_t(gsfRow) < g.m_distributionGSF.size() ? double(g.m_distributionGSF[std::size_t(gsfRow)]) : 0.0;
        }
        return Entry(BusColumn(BusIndex(g.BusID)));
    }
    // For unit outputs the callers pass the whole coefficient, shift factor plus item weight, not
    // the weight alone.
    void Set(int column, double value) { AddColumnItem(data, row, column, value); }
};

// Hours run from 1 to 24 and are clamped: hour 0 reads the entry of hour 1, hour 25 that of hour
// 24.
float HourValue(const std::array<float, 24>& values, int hour) { return values[std::size_t(std::clamp(hour, 1, 24) - 1)]; }

// The offer columns of a unit's reserve-award element: regulation down for a
// down term (the first such service), regulation up and spin for an up term.
void ReserveTerms(RowContext& r, int firstColumn, const std::vector<ASOffer>* offers, bool upTerm, double factor) {
    const TQControl& c = r.data.TQControl;
    if (!c.m_asEnabled || firstColumn < 0) return;
    // Only when some zone requires a service of the term's direction.
    if (!(upTerm ? r.data.m_asUpRequired : r.data.m_asDownRequired)) return;
    // s is at once the service's position in the type list, in the unit's offers and among its
    // award columns, so the three must keep the same order.
    for (int s = 0; s < c.m_asTypeCount && s < 6; ++s) {
        const int type = c.m_asTypes[s];
        const bool wanted = upTerm ? (type == 2 || type == 3) : type == 0;
        if (!wanted) continue;
        const bool offered = offers && std::size_t(s) < offers->size() && (*offers)[std::size_t(s)].m_available;
        // A down award lowers the combination: with factor 0.5, an up award at position 2 puts 0.5
        // on firstColumn + 2, a down award there puts -0.5.
        if (offered) r.Set(firstColumn + s, upTerm ? factor : -factor);
        // A down term ends at the first service of its type, offered or not; an up term goes on,
        // since it can take both regulation up and spin.
        if (!upTerm) return;
    }
}

} // namespace

// Sums the part of a nomogram that is data in this pass, weight times value for each item. Its
// conditions are the counterpart of those in AddNomogramConstraints, so change the two together,
// or an output may be counted twice or left out. An item of a kind without a case adds 0.
float CalcNomogramFixedTerm(const TQData& data, int k) {
    const Nomogram& n = data.NomogramV[std::size_t(k)];
    const DispatchRecords& dr = data.m_dispatchRecords;
    const TQControl& c = data.TQControl;
    // MW values are divided by the MVA base in single precision.
    const float base = BaseMVA(data);
    double sum = 0.0;
    for (int e = 0; e < n.m_itemCount; ++e) {
        const int type = n.m_itemTypes[std::size_t(e)];
        const int index = n.m_itemIndices[std::size_t(e)];
        const double factor = n.m_itemC[std::size_t(e)];
        if (index < 0) continue;
        double value = 0.0;
        if (type == kNomogramGenerator) {
            const auto i = std::size_t(index);
            switch (n.m_itemUnitKinds[std::size_t(e)]) {
            case kThermal:
                if (i < dr.m_thermal.size() && data.m_dispatchMode && dr.m_thermal[i].m_commitStatus > 0) {
                    // In dispatch the explicit terms start at block 1, so the first block of a
                    // committed unit enters here. In commitment that block has a column of its own
                    // and adds nothing here.
                    value = dr.m_thermal[i].m_blockMW[0] / base;
                }
                break;
            case kHydro:
                if (i < dr.m_hydro.size() && !(c.m_enableSpillage && data.HydroGenV[i].Spillage)) {
                    // Without spillage the schedule is taken as fixed. A spilling unit gets an
                    // output column instead, in the second pass of the row builder.
                    value = dr.m_hydro[i].m_scheduledOutput;
                }
                break;
            case kHourly:
                if (i < dr.m_hourlyResource.size() && !(c.m_enableSpillage && data.HourlyResourceV[i].Spillage)) {
                    value = dr.m_hourlyResource[i].m_scheduledOutput;
                }
                break;
            case kPumped:
                if (i < dr.m_pumpedStorage.size()) value = dr.m_pumpedStorage[i].m_scheduledOutput;
                break;
            case kCAES:
                if (i < data.CAESV.size()) value = data.CAESV[i].m_output;
                break;
            case kBid:
                if (i < data.VirtualBidV.size() && data.m_dispatchMode && c.m_marketType == 1) {
                    const VirtualBidUnit& v = data.VirtualBidV[i];
                    const float mw = v.m_bidCurve.TotalBlockCap / base;
                    // The output just decides whether the bid counts; the amount is the whole
                    // capacity of its curve. With 50 MW on a base of 100 the value is 0.5, or -0.5
                    // for type 2.
                    if (v.m_output >= 1e-6f) value = v.m_vbType == 2 ? -mw : mw;
                }
                break;
            default:
                break;
            }
        } else if (type == kNomogramLoadBus && std::size_t(index) < dr.m_busLoads.size()) {
            value = HourValue(dr.m_busLoads[std::size_t(index)].m_dayLoad, data.m_hour);
        } else if (type == kNomogramLoadArea && std::size_t(index) < dr.m_loadAreas.size()) {
            value = HourValue(dr.m_loadAreas[std::size_t(index)].m_areaLevelLoad, data.m_hour);
        }
        sum += factor * value;
    }
    return float(sum);
}

// Builds one row per nomogram: shift-factor terms plus weighted items, minus a slack, at most the
// limit less the base line flow and the fixed term. The general shift-factor terms go in first;
// the unit outputs that follow give their columns a full value that includes the shift factor
// again.
int AddNomogramConstraints(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const NetworkNames& nn = dr.m_network;
    const TQControl& c = data.TQControl;
    const InjectionWalk walk = NomogramWalk();
    for (int k = 0; k < data.m_nomogramCount && std::size_t(k) < nn.m_nomogramRow.size(); ++k) {
        const Nomogram& n = data.NomogramV[std::size_t(k)];
        const int rowPosition = nn.m_nomogramRow[std::size_t(k)];
        const int slack = nn.m_nomogramColumn[std::size_t(k)];
        if (rowPosition < 0 || n.m_gsfRow < 0) continue;
        const float fixed = CalcNomogramFixedTerm(data, k);
        data.NomogramV[std::size_t(k)].m_fixedTerm = fixed;
        MarkRow(data, rowPosition);
        RowContext r{data, std::as_const(data).m_network.m_gsf.Row(n.m_gsfRow), n.m_gsfRow, std::string(RowName(data, rowPosition))};
        // Shift-factor terms of every LP injection.
        AddViolationCoefficients(data, r.row, n.m_gsfRow, nullptr, -1, false, LimitViolation::MonitoredLine, walk);

        // Dispatch sets blocks 1 to 6 at most, as block 0 is in the fixed term: a unit of 4 blocks
        // gets columns 1, 2 and 3. Commitment sets block 0 and, when the second segment has width,
        // block 1.
        auto thermalColumns = [&](int i, double value) {
            const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
            if (data.m_dispatchMode) {
                for (int b = 1; b < std::min(t.m_blockCount, 7); ++b) r.Set(t.m_blockColumns[std::size_t(b)], value);
            } else {
                r.Set(t.m_blockColumns[0], value);
                if (t.m_secondSegmentWidth > 0.0) r.Set(t.m_blockColumns[1], value);
            }
        };
        // Adjustment columns 0 and 3 count with the unit's sign, columns 1 and 2 against it.
        auto fourColumns = [&](const std::array<std::int32_t, 4>& a, double v) {
            r.Set(a[0], v), r.Set(a[1], -v), r.Set(a[2], -v), r.Set(a[3], v);
        };
        auto kindOf = [&](int e) { return n.m_itemUnitKinds[std::size_t(e)]; };
        // Explicit terms, first pass: thermal outputs and reserve awards.
        for (int e = 0; e < n.m_itemCount; ++e) {
            const int type = n.m_itemTypes[std::size_t(e)];
            const int i = n.m_itemIndices[std::size_t(e)];
            const double factor = n.m_itemC[std::size_t(e)];
            const bool thermal = type == kNomogramGenerator ? kindOf(e) == kThermal : kindOf(e) == 10 + kThermal;
            if (!thermal || i < 0 || i >= data.m_thermalCount) continue;
            if (dr.m_thermal[std::size_t(i)].m_commitStatus <= 0) continue;
            if (type == kNomogramGenerator) {
                thermalColumns(i, r.UnitFactor(data.TGenV[std::size_t(i)]) + factor);
            } else if (type == kNomogramReserveDown || type == kNomogramReserveUp) {
                // Thermal units lead the resource list, so unit i finds its offers at position i.
                const auto* offers = std::size_t(i) < data.m_asResources.size() ? &data.m_asResources[std::size_t(i)].m_offers : nullptr;
                ReserveTerms(r, dr.m_thermal[std::size_t(i)].m_asColumn, offers, type == kNomogramReserveUp, factor);
            }
        }
        // Second pass: the other units' outputs and the hydro and
        // pumped-storage reserve awards (dispatch pass).
        for (int e = 0; e < n.m_itemCount; ++e) {
            const int type = n.m_itemTypes[std::size_t(e)];
            const int i = n.m_itemIndices[std::size_t(e)];
            const double factor = n.m_itemC[std::size_t(e)];
            if (i < 0) continue;
            const auto u = std::size_t(i);
            if (type == kNomogramGenerator) {
                switch (kindOf(e)) {
                case kHydro:
                    if (c.m_enableSpillage && u < data.HydroGenV.size() && data.HydroGenV[u].Spillage) {
                        r.Set(dr.m_hydro[u].m_output, r.UnitFactor(data.HydroGenV[u]) + factor);
                    }
                    break;
                case kPumped:
                    // The schedule is already in the fixed term, so these columns carry just the
                    // departures from it.
                    if (u < data.PSGenV.size() && PumpedStorageAdjusted(data, i)) {
                        fourColumns(dr.m_pumpedStorage[u].m_adjust, r.UnitFactor(data.PSGenV[u]) + factor);
                    }
                    break;
                case kHourly:
                    if (c.m_enableSpillage && u < data.HourlyResourceV.size() && data.HourlyResourceV[u].Spillage) {
                        r.Set(dr.m_hourlyResource[u].m_output, r.UnitFactor(data.HourlyResourceV[u]) + factor);
                    }
                    break;
                case kStorage:
                    if (u < data.EnergyStorageV.size() && !r.Reference(r.BusIndex(data.EnergyStorageV[u].BusID))) {
                        r.Set(dr.m_energyStorage[u].m_output, r.UnitFactor(data.EnergyStorageV[u]) + factor);
                    }
                    break;
                case kPHEV:
                    if (u < data.PHEVLoadV.size() && !r.Reference(r.BusIndex(data.PHEVLoadV[u].BusID))) {
                        r.Set(dr.m_phev[u].m_output, r.UnitFactor(data.PHEVLoadV[u]) + factor);
                    }
                    break;
                case kCAES:
                    if (u < data.CAESV.size() && !r.Reference(r.BusIndex(data.CAESV[u].BusID))) {
                        fourColumns(dr.m_caes[u].m_adjust, r.UnitFactor(data.CAESV[u]) + factor);
                    }
                    break;
                default:
                    break;
                }
            } else if ((type == kNomogramReserveDown || type == kNomogramReserveUp) && data.m_dispatchMode) {
                const bool up = type == kNomogramReserveUp;
                // The resources' offers: thermal units, then hydro, then pumped storage.
                const auto offersOf = [&](std::size_t resource) {
                    return resource < data.m_asResources.size() ? &data.m_asResources[resource].m_offers : nullptr;
                };
                // Offsets into that list: with 10 thermal and 4 hydro units, hydro unit 2 is at 12
                // and pumped-storage unit 1 at 15.
                const std::size_t T = data.TGenV.size(), H = data.HydroGenV.size();
                if (kindOf(e) == 10 + kHydro && u < dr.m_hydro.size()) {
                    ReserveTerms(r, dr.m_hydro[u].m_asColumn, offersOf(T + u), up, factor);
                } else if (kindOf(e) == 10 + kPumped && u < dr.m_pumpedStorage.size()) {
                    ReserveTerms(r, dr.m_pumpedStorage[u].m_asColumn, offersOf(T + H + u), up, factor);
                }
            }
        }
        // Virtual-bid elements.
        if (c.m_marketType == 1) {
            for (int e = 0; e < n.m_itemCount; ++e) {
                const int i = n.m_itemIndices[std::size_t(e)];
                if (n.m_itemTypes[std::size_t(e)] != kNomogramGenerator || kindOf(e) != kBid || i < 0 ||
                    i >= data.m_virtualBidCount)
                    continue;
                const VirtualBidUnit& v = data.VirtualBidV[std::size_t(i)];
                // Type 2 enters with the opposite sign, shift factor and weight alike, as it does
                // in the fixed term.
                const double value = (r.UnitFactor(v) + n.m_itemC[std::size_t(e)]) * (v.m_vbType == 2 ? -1.0 : 1.0);
                const int first = dr.m_virtualBid[std::size_t(i)].m_output;
                if (first < 0) continue;
                if (data.m_dispatchMode) {
                    // The column at first serves the commitment pass; the blocks follow it, block
                    // 0 at first + 1. A block below 1e-6 is skipped without moving the later ones.
                    for (int b = 0; b < std::min(v.m_bidCurve.BlockCount, 10); ++b) {
                        if (v.m_bidCurve.BlockCap[std::size_t(b)] >= 1e-6f) r.Set(first + b + 1, value);
                    }
                } else {
                    r.Set(first, value);
                }
            }
        }
        // Load elements: a load counts against the flow.
        for (int e = 0; e < n.m_itemCount; ++e) {
            const int type = n.m_itemTypes[std::size_t(e)];
            const int i = n.m_itemIndices[std::size_t(e)];
            const double factor = n.m_itemC[std::size_t(e)];
            if (i < 0) continue;
            if (type == kNomogramLoadBus && i < data.m_busLoadCount) {
                const BusLoadDispatch& b = dr.m_busLoads[std::size_t(i)];
                if (!b.m_shedFlag) continue;
                const BusLoad& rec = data.BusLoadV[std::size_t(i)];
                int column = r.BusColumn(rec.m_busPosition);
                // When the bus has no column, the load area's serves instead. Areas come after the
                // injection buses, DC lines and phase shifters, so with 100, 2 and 3 of these,
                // area 4 is column 109.
                if (column < 0 && rec.m_loadAreaPosition >= 0) {
                    column = int(data.m_network.m_layout.m_injectionBuses.size()) + data.m_internalDCLineCount +
                             data.m_internalShifterCount + rec.m_loadAreaPosition;
                }
                // Shed load acts as an injection, hence the shift factor, and takes back load that
                // the fixed term counted in full: load 1.0, shed 0.1 and weight 0.5 give 0.5 -
                // 0.05 = 0.45, the weight on the 0.9 still served.
                r.Set(b.m_shedColumn, r.Entry(column) - factor);
            } else if (type == kNomogramLoadArea && i < data.m_loadAreaCount) {
                const int column = int(data.m_network.m_layout.m_injectionBuses.size()) + data.m_internalDCLineCount +
                                   data.m_internalShifterCount + i;
                r.Set(dr.m_loadAreas[std::size_t(i)].m_shedColumn, r.Entry(column) - factor);
            }
        }
        // Slack and limit of the pass.
        MarkColumn(data, slack);
        AddColumnItem(data, r.row, slack, -1.0);
        // The penalty makes the limit soft: the slack may exceed it at a cost, which differs by
        // pass.
        AddColumnItem(data, "OBJ", slack, data.m_dispatchMode ? n.m_penalty2 : n.m_penalty);
        const float limit = data.m_dispatchMode ? n.m_dspLimit : n.m_cmtLimit;
        const float baseLine = std::size_t(k) < dr.m_nomogramFlows.size() ? dr.m_nomogramFlows[std::size_t(k)].m_baseLineFlow : 0.0f;
        AddXAItem(data, r.row, "MAX", limit - baseLine - fixed);
    }
    return 0;
}
