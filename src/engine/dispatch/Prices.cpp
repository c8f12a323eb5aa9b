// Shadow prices of the network rows, energy prices and locational prices.
#include <set>
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/lp/XA.h"
#include "engine/lp/XALP.h"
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
    for (std::size_t k = 0; k < layout.m_monitoredLines.size(); ++k) {
        const int row = BranchRow(data, layout.m_monitoredLines[k].m_branchIndex);
        if (RowInUse(data, nn.m_monitoredRow[k])) add(row, dr.m_monitoredFlows[k].m_shadowPriceForward);
        if (nn.m_monitoredRow[k] >= 0 && RowInUse(data, nn.m_monitoredRow[k] + 1)) {
            add(row, dr.m_monitoredFlows[k].m_shadowPriceBackward);
        }
    }
    for (int k = 0; k < data.m_interfaceCount; ++k) {
        // One row carries both sides: its dual is counted once.
        if (!RowInUse(data, nn.m_interfaceRow[std::size_t(k)])) continue;
        const ConstraintFlow& f = dr.m_interfaceFlows[std::size_t(k)];
        add(data.InterfaceV[std::size_t(k)].m_gsfRow, double(f.m_shadowPriceForward) + double(f.m_shadowPriceBackward));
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
        f.m_shadowPriceForward = f.m_shadowPriceBackward = 0.0f;
        if (!RowInUse(data, row)) continue;
        float dual = 0.0f;
        read.Read(RowName(data, row), "DualSolution()-5", dual);
        // One row for both sides: a positive dual is its lower side binding.
        (dual > 0.0f ? f.m_shadowPriceBackward : f.m_shadowPriceForward) = dual;
    }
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
    if (in.islandCount <= 1) {
        if (c.m_multipleControlAreas == 0) {
            double f = dr.m_systemEnergyPrice;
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
    if (c.m_useLossModel && data.m_hasAltSwingBus == 1 && dr.m_dispatchPricing) {
        LogError("prices at the pricing reference bus is not available in this build.");
        return 1;
    }
    in.systemEnergyPrice = dr.m_systemEnergyPrice;
    in.referenceBus = data.m_network.m_swingBus >= 0 ? data.m_network.m_swingBus : data.m_swingBusIndex;
    in.terms = CongestionTerms(data);
    RunBusPricePool(data, in);

    // Pumped-storage buses of pumping plants under the protection scheme:
    // the contingency part of the congestion price comes off, once per bus.
    if (c.m_spsInPumpingMode && data.m_psOption == 4 && dr.m_finalDayPass) {
        std::set<int> corrected;
        for (int i = 0; i < data.m_psUnitCount; ++i) {
            const PumpedStorageUnit& unit = data.PSGenV[std::size_t(i)];
            const int plant = LookupKeyIndex(unit.PlantID, data.m_minPSPlantID, data.m_maxPSPlantID, data.m_psPlantIndex);
            if (plant < 0) {
                LogQuiet("Error: PSPlant ID " + std::to_string(unit.PlantID) + " not found!");
                return 1;
            }
            bool pumps = false;
            for (int u : data.PSPlantV[std::size_t(plant)].m_unitIndex) {
                const auto& a = dr.m_pumpedStorage[std::size_t(u)].m_adjustResult;
                if (a[0] + data.PSGenV[std::size_t(u)].m_output - a[1] - a[2] + a[3] < 0.0f) pumps = true;
            }
            const int bus = LookupKeyIndex(unit.BusID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
            if (!pumps || bus < 0 || !corrected.insert(bus).second) continue;
            const int column = data.BusV[std::size_t(bus)].m_injectionColumn;
            if (column < 0) continue;
            double s = 0.0;
            for (std::size_t ci = 0; ci < data.ContingencyV.size(); ++ci) {
                const Contingency& ct = data.ContingencyV[ci];
                for (std::size_t l = 0; l < ct.m_checkLines.size(); ++l) {
                    if (!ct.m_checkLines[l].m_selected || ct.m_checkLines[l].m_gsfRow < 0) continue;
                    const auto& row = data.m_network.m_gsf.Row(ct.m_checkLines[l].m_gsfRow);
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
    }
    if (data.m_dispatchMode) {
        in.areaColumns.resize(std::size_t(data.m_loadAreaCount), -1);
        in.areaDeliveryFactors.resize(std::size_t(data.m_loadAreaCount), 1.0f);
        for (int a = 0; a < data.m_loadAreaCount; ++a) {
            if (std::size_t(a) < data.m_network.m_loadAreas.size()) {
                in.areaColumns[std::size_t(a)] = data.m_network.m_loadAreas[std::size_t(a)].m_column;
            }
            in.areaDeliveryFactors[std::size_t(a)] = dr.m_loadAreas[std::size_t(a)].m_deliveryFactor;
        }
        RunAreaPricePool(data, in);
    }
    return read.Result();
}
