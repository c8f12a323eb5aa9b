// Shadow prices of the network rows, energy prices and locational prices.
#include <algorithm>
#include <string>
#include <utility>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/lp/XA.h"
#include "engine/lp/XALP.h"
#include "engine/network/PricingReference.h"
#include "engine/pipeline/PricePool.h"

namespace {

class DualReader {
public:
    explicit DualReader(TQData& data) : m_data(data) {}
    // The row's dual into `out` (kept on failure).
    void Read(std::string_view row, const char* tag, float& out) {
        double v = 0.0;
        if (XADUALC(*m_data.xalp, row, &v) == 0) {
            out = float(v);
        } else {
            m_data.xalp->ReportError(tag);
            m_result = 1;
        }
    }
    bool Read(std::string_view row, const char* tag, double& out) {
        if (XADUALC(*m_data.xalp, row, &out) == 0) return true;
        m_data.xalp->ReportError(tag);
        m_result = 1;
        return false;
    }
    // The dual of the row at a name position when it is in use, else 0.
    void InUse(int position, const char* tag, float& out) {
        if (!RowInUse(m_data, position)) {
            out = 0.0f;
            return;
        }
        Read(RowName(m_data, position), tag, out);
    }
    int Result() const { return m_result; }

private:
    TQData& m_data;
    int m_result = 0;
};

int BranchRow(const TQData& data, int branch) {
    return (branch >= 0 && std::size_t(branch) < data.BranchV.size()) ? data.BranchV[std::size_t(branch)].m_gsfRow : -1;
}

bool PriceOutputSelected(const TQControl& c) {
    for (int i = 0; i < 3; ++i) {
        if (c.m_outputGenerator[i] || c.m_outputBus[i]) return true;
    }
    for (int i : {0, 1, 2, 3, 16, 17}) {
        if (c.m_outputAreaRegionZone[i]) return true;
    }
    return false;
}

// The rows present in the model with their shadow prices, in family order.
std::vector<CongestionTerm> CongestionTerms(const TQData& data) {
    const DispatchRecords& dr = data.m_dispatchRecords;
    const NetworkNames& nn = dr.m_network;
    const GSFLayout& layout = data.m_network.m_layout;
    std::vector<CongestionTerm> terms;
    auto add = [&](int row, double price, int nomogram = -1) {
        if (row >= 0) terms.push_back({row, price, nomogram});
    };
    // A line's branch record (a cache miss each on large grids) is read only
    // for a line with a row in the model.
    for (std::size_t k = 0; k < layout.m_monitoredLines.size(); ++k) {
        const int base = nn.m_monitoredRow[k];
        const bool forward = RowInUse(data, base);
        const bool backward = base >= 0 && RowInUse(data, base + 1);
        if (!forward && !backward) continue;
        const int row = BranchRow(data, layout.m_monitoredLines[k].m_branchIndex);
        if (forward) add(row, dr.m_monitoredFlows[k].m_shadowPriceForward);
        if (backward) add(row, dr.m_monitoredFlows[k].m_shadowPriceBackward);
    }
    for (int k = 0; k < data.m_interfaceCount; ++k) {
        // One row carries both sides: its dual is counted once.
        if (!RowInUse(data, nn.m_interfaceRow[std::size_t(k)])) continue;
        const ConstraintFlow& f = dr.m_interfaceFlows[std::size_t(k)];
        add(data.InterfaceV[std::size_t(k)].m_gsfRow, double(f.m_shadowPriceForward) + double(f.m_shadowPriceBackward));
    }
    // Ramp steps of interfaces: both sides' prices on the interface's row.
    for (int k : data.m_rampPenaltyInterfaces) {
        if (k < 0 || k >= data.m_interfaceCount) continue;
        const Interface& f = data.InterfaceV[std::size_t(k)];
        const std::vector<float>& up = f.m_rampUpPrice;
        const std::vector<float>& down = f.m_rampDownPrice;
        for (std::size_t m = 0; m < up.size() && m < down.size(); ++m) {
            if (m >= f.m_ifUseRampingPenalty.size() || !f.m_ifUseRampingPenalty[m]) continue;
            add(f.m_gsfRow, double(down[m]) + double(up[m]));
        }
    }
    for (std::size_t c = 0; c < data.ContingencyV.size(); ++c) {
        const Contingency& ct = data.ContingencyV[c];
        for (std::size_t l = 0; l < ct.m_checkLines.size(); ++l) {
            if (!ct.m_checkLines[l].m_selected) continue;
            const int base = nn.m_checkLineRow[c][l];
            if (RowInUse(data, base)) add(ct.m_checkLines[l].m_gsfRow, dr.m_checkLineFlows[c][l].m_shadowPriceForward);
            if (base >= 0 && RowInUse(data, base + 1)) {
                add(ct.m_checkLines[l].m_gsfRow, dr.m_checkLineFlows[c][l].m_shadowPriceBackward);
            }
        }
    }
    for (std::size_t k = 0; k < layout.m_tariffBranches.size(); ++k) {
        if (RowInUse(data, nn.m_tariffRow[k])) {
            add(BranchRow(data, layout.m_tariffBranches[k].m_branchIndex), dr.m_tariffFlows[k].m_shadowPriceForward);
        }
    }
    for (int k = 0; k < data.m_nomogramCount; ++k) {
        if (RowInUse(data, nn.m_nomogramRow[std::size_t(k)])) {
            add(data.NomogramV[std::size_t(k)].m_gsfRow, dr.m_nomogramFlows[std::size_t(k)].m_shadowPriceForward, k);
        }
    }
    return terms;
}

// The steps' prices of every interface with ramp steps: 0, then the dual of
// each row of an enabled step that is in the LP.
void ReadInterfaceRampDuals(TQData& data, DualReader& read) {
    const NetworkNames& nn = data.m_dispatchRecords.m_network;
    const std::size_t interfaces = std::size_t(std::max(data.m_interfaceCount, 0));
    for (int k : data.m_rampPenaltyInterfaces) {
        if (k < 0 || std::size_t(k) >= interfaces || std::size_t(k) >= nn.m_interfaceRampRow.size()) continue;
        Interface& f = data.InterfaceV[std::size_t(k)];
        std::vector<float>& up = f.m_rampUpPrice;
        std::vector<float>& down = f.m_rampDownPrice;
        const std::size_t steps = std::size_t(std::max(f.m_rampEntryCount, 0));
        up.assign(steps, 0.0f);
        down.assign(steps, 0.0f);
        const int first = nn.m_interfaceRampRow[std::size_t(k)];
        if (first < 0) continue;
        for (std::size_t m = 0; m < steps; ++m) {
            if (m >= f.m_ifUseRampingPenalty.size() || !f.m_ifUseRampingPenalty[m]) continue;
            read.InUse(first + 2 * int(m), "DualSolution()-5", up[m]);
            read.InUse(first + 2 * int(m) + 1, "DualSolution()-5", down[m]);
        }
    }
}

// The bus of a nomogram's unit element (kinds 1 to 6, 8 and 9), -1 when
// the element names no unit of those kinds.
int NomogramUnitBus(const TQData& data, int kind, int index) {
    auto busOf = [&](const auto& units) {
        if (index < 0 || std::size_t(index) >= units.size()) return -1;
        return LookupKeyIndex(units[std::size_t(index)].BusID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
    };
    switch (kind) {
        case 1: return busOf(data.TGenV);
        case 2: return busOf(data.HydroGenV);
        case 3: return busOf(data.PSGenV);
        case 4: return busOf(data.HourlyResourceV);
        case 5: return busOf(data.EnergyStorageV);
        case 6: return busOf(data.PHEVLoadV);
        case 8: return busOf(data.CAESV);
        case 9: return busOf(data.VirtualBidV);
        default: return -1;
    }
}

// The pricing reference bus b (Type 0), priced on the working shift factors:
// energy part from the base energy price `f` (one island) or its island's
// price, plus its region's price with several control areas; congestion
// part from the rows in the model and the nomogram elements at b; loss part
// from its delivery factor. Its price becomes the system energy price, then
// the pricing-reference set is swapped in (the caller swaps it back). 1 when
// the set does not fit.
int PricePricingReferenceBus(TQData& data, PriceInputs& in, double f) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const TQControl& c = data.TQControl;
    const int b = data.m_altSwingBusIndex;
    if (b < 0 || std::size_t(b) >= data.BusV.size()) return 0;
    Bus& bus = data.BusV[std::size_t(b)];

    double energy = f;
    if (in.islandCount > 1) {
        energy = 0.0;
        for (std::size_t k = 0; k < in.islandNumbers.size(); ++k) {
            if (in.islandNumbers[k] == bus.m_islandId) {
                energy = k < in.islandPrices.size() ? in.islandPrices[k] : 0.0;
                break;
            }
        }
    }
    const int area = bus.m_loadArea;
    if (c.m_multipleControlAreas != 0 && area >= 0 && area < data.m_loadAreaCount) {
        const int region = data.LoadAreaV[std::size_t(area)].m_regionPosition;
        if (region >= 0 && std::size_t(region) < in.regionPrices.size()) energy += in.regionPrices[std::size_t(region)];
    }

    double congestion = 0.0;
    const int column = bus.m_injectionColumn;
    if (column >= 0) {
        for (const CongestionTerm& term : in.terms) {
            const std::vector<float>& row = std::as_const(data).m_network.m_gsf.Row(term.row);
            if (std::size_t(column) < row.size()) congestion += row[std::size_t(column)] * term.shadowPrice;
        }
    }
    // Every element of every nomogram: a unit at b adds its factor times the
    // nomogram's shadow price, a bus load at b that can be shed takes it off.
    if (c.m_distributedReference || !bus.m_isSwing) {
        const auto& loads = dr.m_busLoads;
        for (int k = 0; k < data.m_nomogramCount && std::size_t(k) < data.NomogramV.size(); ++k) {
            const Nomogram& n = data.NomogramV[std::size_t(k)];
            const double shadow =
                std::size_t(k) < dr.m_nomogramFlows.size() ? dr.m_nomogramFlows[std::size_t(k)].m_shadowPriceForward : 0.0;
            for (std::size_t e = 0; e < n.m_itemTypes.size(); ++e) {
                const double factor = e < n.m_itemC.size() ? n.m_itemC[e] : 0.0f;
                const int index = e < n.m_itemIndices.size() ? n.m_itemIndices[e] : -1;
                if (n.m_itemTypes[e] == kNomogramGenerator) {
                    const int kind = e < n.m_itemUnitKinds.size() ? n.m_itemUnitKinds[e] : 0;
                    if (NomogramUnitBus(data, kind, index) == b) congestion += factor * shadow;
                } else if (n.m_itemTypes[e] == kNomogramLoadBus && index >= 0 && std::size_t(index) < loads.size() &&
                           std::size_t(index) < data.BusLoadV.size() && loads[std::size_t(index)].m_shedFlag &&
                           data.BusLoadV[std::size_t(index)].m_busPosition == b) {
                    congestion -= factor * shadow;
                }
            }
        }
    }
    const double loss = c.m_useLossModel ? (double(bus.m_deliveryFactor) - 1.0) * 2.0 * energy : 0.0;
    bus.m_lmpCongestion = float(congestion);
    bus.m_lmpLoss = float(loss);
    bus.m_lmp = float(congestion + energy + loss);

    if (SwapPricingReferenceSet(data.m_network, data.BusV, in.areaDeliveryFactors) != 0) return 1;
    dr.m_pricingSetActive = true;
    dr.m_systemEnergyPrice = bus.m_lmp;
    in.systemEnergyPrice = bus.m_lmp;
    in.referencePriceDone = true;
    return 0;
}

} // namespace

int DualSolution(TQData& data) {
    const StepTimer timer(true);
    DispatchRecords& dr = data.m_dispatchRecords;
    const NetworkNames& nn = dr.m_network;
    DualReader read(data);
    for (std::size_t k = 0; k < nn.m_tariffRow.size(); ++k) {
        if (nn.m_tariffRow[k] >= 0) read.Read(RowName(data, nn.m_tariffRow[k]), "DualSolution()-1", dr.m_tariffFlows[k].m_shadowPriceForward);
    }
    for (std::size_t k = 0; k < nn.m_nomogramRow.size(); ++k) {
        if (nn.m_nomogramRow[k] >= 0) {
            read.Read(RowName(data, nn.m_nomogramRow[k]), "DualSolution()-2", dr.m_nomogramFlows[k].m_shadowPriceForward);
        }
    }
    for (std::size_t k = 0; k < nn.m_monitoredRow.size(); ++k) {
        const int row = nn.m_monitoredRow[k];
        if (row < 0) continue;
        read.InUse(row, "DualSolution()-3", dr.m_monitoredFlows[k].m_shadowPriceForward);
        read.InUse(row + 1, "DualSolution()-4", dr.m_monitoredFlows[k].m_shadowPriceBackward);
    }
    for (std::size_t k = 0; k < nn.m_interfaceRow.size(); ++k) {
        ConstraintFlow& f = dr.m_interfaceFlows[k];
        const int row = nn.m_interfaceRow[k];
        if (row < 0) {
            f.m_shadowPriceForward = f.m_shadowPriceBackward = 0.0f;
            continue;
        }
        // "IP%d" holds both limits of the interface; "IM%d" (the next name)
        // has a dual only when it is in the LP.
        read.InUse(row, "DualSolution()-5", f.m_shadowPriceForward);
        read.InUse(row + 1, "DualSolution()-6", f.m_shadowPriceBackward);
    }
    ReadInterfaceRampDuals(data, read);
    for (std::size_t c = 0; c < nn.m_checkLineRow.size(); ++c) {
        const Contingency& ct = data.ContingencyV[c];
        for (std::size_t l = 0; l < nn.m_checkLineRow[c].size(); ++l) {
            const int row = nn.m_checkLineRow[c][l];
            if (row < 0 || !ct.m_checkLines[l].m_selected) continue;
            read.InUse(row, "DualSolution()-7", dr.m_checkLineFlows[c][l].m_shadowPriceForward);
            read.InUse(row + 1, "DualSolution()-8", dr.m_checkLineFlows[c][l].m_shadowPriceBackward);
        }
    }
    return read.Result();
}

int Perturbation(TQData& data) {
    const StepTimer timer(true);
    const TQControl& c = data.TQControl;
    DispatchRecords& dr = data.m_dispatchRecords;
    if (!PriceOutputSelected(c)) return 0;
    DualReader read(data);
    PriceInputs in;
    const auto& islands = data.m_network.m_sysTopo.Islands();
    in.islandCount = std::max<int>(1, int(islands.size()));
    in.regionPrices.assign(std::size_t(data.m_regionCount), 0.0);
    auto readRegions = [&] {
        for (int r = 0; r < data.m_regionCount; ++r) {
            if (data.RegionV[std::size_t(r)].m_externalSys) continue;
            double v = 0.0;
            if (read.Read("EBR" + std::to_string(r), "Perturbation()-2", v)) {
                in.regionPrices[std::size_t(r)] = v;
                dr.m_systemEnergyPrice = float(v);
            }
        }
    };
    double f = 0.0;  // the base energy price (one island, one control area)
    if (in.islandCount <= 1) {
        if (c.m_multipleControlAreas == 0) {
            f = dr.m_systemEnergyPrice;
            if (read.Read("EBA", "Perturbation()-1", f)) dr.m_systemEnergyPrice = float(f);
        } else {
            readRegions();
        }
    } else {
        for (std::size_t k = 0; k < islands.size(); ++k) {
            in.islandNumbers.push_back(islands[k].m_id);
            double v = 0.0;
            if (k < dr.m_islands.size() && dr.m_islands[k].m_hasBalanceRow &&
                read.Read("EBI" + std::to_string(k), "Perturbation()-3", v)) {
                if (k == 0) dr.m_systemEnergyPrice = float(v);
            }
            in.islandPrices.push_back(v);
        }
        if (c.m_multipleControlAreas != 0) readRegions();
    }
    in.systemEnergyPrice = dr.m_systemEnergyPrice;
    in.referenceBus = data.m_network.m_swingBus >= 0 ? data.m_network.m_swingBus : data.m_swingBusIndex;
    in.terms = CongestionTerms(data);
    in.areaColumns.resize(std::size_t(data.m_loadAreaCount), -1);
    in.areaDeliveryFactors.resize(std::size_t(data.m_loadAreaCount), 1.0f);
    for (int a = 0; a < data.m_loadAreaCount; ++a) {
        if (std::size_t(a) < data.m_network.m_loadAreas.size()) {
            in.areaColumns[std::size_t(a)] = data.m_network.m_loadAreas[std::size_t(a)].m_column;
        }
        in.areaDeliveryFactors[std::size_t(a)] = dr.m_loadAreas[std::size_t(a)].m_deliveryFactor;
    }
    // The economic dispatch with a pricing reference bus: that bus's price
    // becomes the system energy price, and every other price is taken on the
    // shift factors and delivery factors with it as the reference.
    if (c.m_useLossModel && data.m_hasAltSwingBus == 1 && dr.m_dispatchPricing) {
        if (PricePricingReferenceBus(data, in, f) != 0) return 1;
    }
    struct RestoreReferenceSet {
        TQData& data;
        PriceInputs& in;
        ~RestoreReferenceSet() {
            DispatchRecords& records = data.m_dispatchRecords;
            if (!records.m_pricingSetActive) return;
            SwapPricingReferenceSet(data.m_network, data.BusV, in.areaDeliveryFactors);
            records.m_pricingSetActive = false;
        }
    } restore{data, in};
    // On the table the prices are taken on (the pricing reference set's, when swapped in).
    DropTermsThatAddNothing(data, in);
    RunBusPricePool(data, in);

    // Pumped-storage buses of pumping plants under the protection scheme:
    // the contingency part of the congestion price comes off, once for every
    // such unit at the bus. Every unit needs its plant, whether or not the
    // scheme is on.
    const bool sps = c.m_spsInPumpingMode && data.m_psOption == 4 && dr.m_finalDayPass;
    for (int i = 0; i < data.m_psUnitCount; ++i) {
        const PumpedStorageUnit& unit = data.PSGenV[std::size_t(i)];
        const int plant = LookupKeyIndex(unit.PlantID, data.m_minPSPlantID, data.m_maxPSPlantID, data.m_psPlantIndex);
        if (plant < 0) {
            LogQuiet("Error: PSPlant ID " + std::to_string(unit.PlantID) + " not found! Table PumpedStorage, column "
                     "PlantID: the row of GeneratorKey " + std::to_string(unit.GeneratorKey) + " '" + unit.GeneratorName +
                     "' names no row of PumpedStoragePlant.");
            return 1;
        }
        if (!sps) continue;
        bool pumps = false;
        for (int u : data.PSPlantV[std::size_t(plant)].m_unitIndex) {
            const auto& a = dr.m_pumpedStorage[std::size_t(u)].m_adjustResult;
            if (a[0] + data.PSGenV[std::size_t(u)].m_output - a[1] - a[2] + a[3] < 0.0f) pumps = true;
        }
        const int bus = LookupKeyIndex(unit.BusID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
        if (!pumps || bus < 0) continue;
        const int column = data.BusV[std::size_t(bus)].m_injectionColumn;
        if (column < 0) continue;
        double s = 0.0;
        for (std::size_t ci = 0; ci < data.ContingencyV.size(); ++ci) {
            const Contingency& ct = data.ContingencyV[ci];
            for (std::size_t l = 0; l < ct.m_checkLines.size(); ++l) {
                if (!ct.m_checkLines[l].m_selected || ct.m_checkLines[l].m_gsfRow < 0) continue;
                const auto& row = std::as_const(data).m_network.m_gsf.Row(ct.m_checkLines[l].m_gsfRow);
                const double g = std::size_t(column) < row.size() ? row[std::size_t(column)] : 0.0;
                const int base = dr.m_network.m_checkLineRow[ci][l];
                if (RowInUse(data, base)) s += g * dr.m_checkLineFlows[ci][l].m_shadowPriceForward;
                if (base >= 0 && RowInUse(data, base + 1)) s += g * dr.m_checkLineFlows[ci][l].m_shadowPriceBackward;
            }
        }
        Bus& b = data.BusV[std::size_t(bus)];
        b.m_lmp = float(b.m_lmp - s);
        b.m_lmpCongestion = float(b.m_lmpCongestion - s);
    }
    if (data.m_dispatchMode) RunAreaPricePool(data, in);
    return read.Result();
}
