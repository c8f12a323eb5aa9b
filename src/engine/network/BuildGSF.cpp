// The shift-factor build driver: start-up load or calculation, hourly
// recalculation, and the rows derived from branch rows (interfaces, nomograms).
#include <algorithm>
#include <cmath>
#include <utility>

#include "common/Log.h"
#include "engine/network/ContingencyGSF.h"
#include "engine/network/NetworkModel.h"
#include "engine/network/RowParts.h"
#include "engine/sparse/SparseMatrix.h"

namespace {

// Stops at the shorter of the two rows, so target columns past the end of the source keep their
// values and nothing is resized.
void AddScaledRow(std::vector<float>& target, const std::vector<float>& source, float scale) {
    const size_t n = std::min(target.size(), source.size());
    for (size_t c = 0; c < n; ++c) target[c] += scale * source[c];
}

}  // namespace

// Gives each unit that has a generation distribution one factor per table row, the ratio-weighted
// sum of its entries' columns. Ratios of 0.6 and 0.4 over factors 0.5 and 0.25 give 0.3 + 0.1 =
// 0.4. The ratios are used as they stand, without normalising. It reads the finished main table,
// so BuildGSF calls it last.
void BuildUnitDistributionGSF(NetworkData& net, bool withVirtualBids) {
    const GSFMatrix& table = net.m_gsf;  // read only
    const int rows = table.RowCount();
    const int lastKind = withVirtualBids ? kUnitVirtualBid : kUnitCAES;
    for (NetworkUnit& unit : net.m_units) {
        // A skipped unit keeps whatever m_gsf it already had.
        if (unit.m_kind > lastKind || unit.m_generationDistribution.empty()) continue;
        // Starting from zeros keeps a repeated hourly call from adding to the previous hour's
        // factors.
        unit.m_gsf.assign(static_cast<size_t>(rows), 0.0f);
        for (const GenerationDistributionEntry& entry : unit.m_generationDistribution) {
            int column = -1;
            if (entry.Type == "BUS") {
                if (entry.m_busIndex >= 0 && entry.m_busIndex < static_cast<int>(net.m_buses.size())) {
                    column = net.m_buses[static_cast<size_t>(entry.m_busIndex)].m_injectionColumn;
                }
            } else if (entry.Type == "AREA") {
                if (entry.m_loadArea >= 0 && entry.m_loadArea < static_cast<int>(net.m_loadAreas.size())) {
                    column = net.m_loadAreas[static_cast<size_t>(entry.m_loadArea)].m_column;
                }
            }
            if (column < 0) continue;  // no column in the layout: contributes nothing
            for (int r = 0; r < rows; ++r) {
                unit.m_gsf[static_cast<size_t>(r)] += entry.m_ratio * table[r][static_cast<size_t>(column)];
            }
        }
    }
}

namespace {

// Every distribution table: `rows` rows of one zero column per load area.
void ResetDistributionTables(NetworkData& net, int rows) {
    for (BusLoadDistribution& dist : net.m_loadDistributions) {
        // The max matters because a negative count cast to size_t would ask for an enormous table.
        dist.m_gsfRows.assign(static_cast<size_t>(std::max(rows, 0)), std::vector<float>(net.m_loadAreas.size(), 0.0f));
    }
}

// The distributions follow the main table's row count; the base one (the
// last) takes the main table's load-area columns.
void SyncDistributionTables(NetworkData& net) {
    const size_t rows = static_cast<size_t>(net.m_gsf.RowCount());
    const size_t areas = net.m_loadAreas.size();
    for (BusLoadDistribution& dist : net.m_loadDistributions) {
        // Resizing keeps the rows already calculated and only adds zero rows or drops rows at the
        // end.
        if (dist.m_gsfRows.size() != rows) dist.m_gsfRows.resize(rows, std::vector<float>(areas, 0.0f));
    }
    if (net.m_loadDistributions.empty()) return;
    BusLoadDistribution& base = net.m_loadDistributions.back();
    for (size_t r = 0; r < rows; ++r) {
        base.m_gsfRows[r].resize(areas, 0.0f);
        for (size_t k = 0; k < areas; ++k) {
            const int column = net.m_loadAreas[k].m_column;
            const std::vector<float>& row = std::as_const(net.m_gsf)[static_cast<int>(r)];
            // An area without a column, or with one beyond the row's end, gets 0 instead of an
            // out-of-range read.
            base.m_gsfRows[r][k] = column >= 0 && column < static_cast<int>(row.size()) ? row[static_cast<size_t>(column)] : 0.0f;
        }
    }
}

}  // namespace

// Mode 0 is the start-up path and mode 1 the hourly one; the result is 0 on success and 1 on
// failure. The distribution tables are zeroed first because both paths write into them, and
// synchronised afterwards because the base table copies finished rows of the main one.
int BuildGSF(NetworkData& net, int mode) {
    const bool distributions = net.m_params.m_busLoadDistribution;
    if (distributions) ResetDistributionTables(net, net.m_layout.m_totalRows);
    int result = 0;
    if (mode == 0) {
        result = LoadOrCalculateGSF(net);
    } else if (mode == 1) {
        result = UpdateGSF(net);
    } else {
        LogError("Error in Building GSF");
        return 1;
    }
    if (result != 0) return 1;
    if (distributions) SyncDistributionTables(net);
    if (net.m_hasGenerationDistribution) BuildUnitDistributionGSF(net);
    return 0;
}

int LoadOrCalculateGSF(NetworkData& net) {
    net.m_gsf.Clear();
    // While this flag is set, CalculateGSF prepares the monitored elements and BuildNomogramGSF
    // appends rows. It is cleared on success, so that hourly updates overwrite the nomogram rows
    // instead of adding more.
    net.m_gsfFirstBuild = true;
    const GSFLayout& layout = net.m_layout;
    if (layout.m_totalRows == 0) {
        // Even without any shift-factor rows, recorded lines still get a freshly built B matrix.
        if (!layout.m_recordedLines.empty()) {
            net.m_bMatrix.m_matrix.reset();
            BuildBMatrix(net, net.m_bMatrix.m_matrix, true, false);
        }
        net.m_gsfFirstBuild = false;
        return 0;
    }
    // Only branch and interface rows are sized here: 100 branch rows and 5 interfaces give 105.
    // Nomogram rows are appended later in the calculation.
    net.m_gsf.Resize(layout.BranchRows() + static_cast<int>(net.m_interfaces.size()), layout.m_totalColumns);
    bool loaded = false;
    if (net.m_params.m_flag1001 == 0) {
        // A failed load is not an error; it falls through to the full calculation below.
        if (LoadGSFBinary(net) != 0) {
            LogInfo("Recalculating GSF...");
        } else {
            loaded = true;
            LogInfo("GSF is loaded successfully from stored binary file.");
            // Loading skips CalculateGSF, so the matrix needed by recorded lines or by the load
            // distributions has to be built here.
            if (!net.m_layout.m_recordedLines.empty() || net.m_params.m_busLoadDistribution) {
                net.m_bMatrix.m_matrix.reset();
                BuildBMatrix(net, net.m_bMatrix.m_matrix, true, false);
            }
            if (net.m_params.m_busLoadDistribution) {
                if (net.m_bMatrix.m_matrix == nullptr || !net.m_bMatrix.m_matrix->IsFactored()) {
                    LogError("Error in building B matrix.");
                    return 1;
                }
                // Stops before the last distribution, the base one, whose values
                // SyncDistributionTables copies from the main table. With three distributions, 0
                // and 1 are built. Writing d + 1 on the left also keeps an empty list from
                // wrapping below zero.
                for (size_t d = 0; d + 1 < net.m_loadDistributions.size(); ++d) {
                    if (BuildDistributionAreaGSF(net, *net.m_bMatrix.m_matrix, static_cast<int>(d)) != 0) return 1;
                }
            }
        }
    }
    if (!loaded) {
        LogInfo("Building GSF (Generation Shift Factors) ...");
        if (CalculateGSF(net) != 0) return 1;
        // A result that cannot be stored fails the whole build, even though the table in memory is
        // complete.
        if (WriteGSFBinary(net, std::string()) != 0) return 1;
    }
    SetNoNILAAdderFlag(net);
    SetConformingLoadFlag(net);
    net.m_gsfFirstBuild = false;
    return 0;
}

// The order is a chain of dependencies: interface rows add up branch rows, and nomogram rows add
// up interface rows, so each stage needs the one before it finished. Rounding to zero comes last,
// so the sums are taken from unrounded values.
int CalculateGSF(NetworkData& net) {
    if (BuildBaseGSF(net) != 0) return 1;
    BuildInterfaceGSF(net);
    if (BuildContGSF(net) != 0) return 1;
    if (net.m_gsfFirstBuild && PrepareMonitoredElements(net, false, true) != 0) return 1;
    BuildNomogramGSF(net, true);
    const GSFLayout& layout = net.m_layout;
    const size_t cleanColumns = static_cast<size_t>(layout.InjectionColumns()) + net.m_dcLines.size() +
                                net.m_phaseShifters.size();
    for (int r = 0; r < net.m_gsf.RowCount(); ++r) {
        std::vector<float>& row = net.m_gsf[r];
        const size_t end = std::min(cleanColumns, row.size());
        for (size_t c = 0; c < end; ++c) {
            // Drops numerical noise: 0.0000005 becomes 0 while 0.00001 stays. Columns after the
            // injection, DC line and phase shifter ones are left as calculated.
            if (std::fabs(row[c]) < 1e-6f) row[c] = 0.0f;
        }
    }
    return 0;
}

// Runs the same calculation as start-up, but without storing the result. A layout without rows
// counts as success.
int UpdateGSF(NetworkData& net) {
    if (net.m_layout.m_totalRows <= 0) return 0;
    LogInfo("Updating GSF (Generation Shift Factors) ....");
    return CalculateGSF(net);
}

namespace {

// Interface i's row: its members' branch rows, weighted, in member order; the
// same in every bus-load distribution's own table.
void BuildOneInterfaceRow(NetworkData& net, size_t i, int branchRows) {
    // Interface rows follow the branch rows directly: with 100 branch rows, interface 3 is row
    // 103.
    const int row = branchRows + static_cast<int>(i);
    std::vector<float>& target = net.m_gsf[row];
    // The row still holds the previous hour's sum on an update, so it must be cleared before
    // adding.
    std::fill(target.begin(), target.end(), 0.0f);
    for (const InterfaceMember& member : net.m_interfaces[i].m_members) {
        if (member.m_branchIndex < 0 || member.m_branchIndex >= static_cast<int>(net.m_branches.size())) continue;
        const int memberRow = net.m_branches[static_cast<size_t>(member.m_branchIndex)].m_gsfRow;
        // A member without a branch row adds nothing. The upper bound also keeps the sources among
        // the branch rows, which no thread writes here, so parallel parts cannot read a row that
        // is being filled.
        if (memberRow < 0 || memberRow >= branchRows) continue;
        // Direction and coefficient multiply: direction -1 with coefficient 0.5 turns a factor of
        // 0.2 into -0.1.
        AddScaledRow(target, std::as_const(net.m_gsf)[memberRow], member.m_direction * member.m_coefficient);
    }
    if (!net.m_params.m_busLoadDistribution) return;
    for (BusLoadDistribution& dist : net.m_loadDistributions) {
        if (row >= static_cast<int>(dist.m_gsfRows.size())) continue;
        std::vector<float>& own = dist.m_gsfRows[static_cast<size_t>(row)];
        std::fill(own.begin(), own.end(), 0.0f);
        for (const InterfaceMember& member : net.m_interfaces[i].m_members) {
            if (member.m_branchIndex < 0 || member.m_branchIndex >= static_cast<int>(net.m_branches.size())) continue;
            const int memberRow = net.m_branches[static_cast<size_t>(member.m_branchIndex)].m_gsfRow;
            // Besides the main table's bounds, the member row must exist in this distribution's
            // own table, whose length may differ.
            if (memberRow < 0 || memberRow >= branchRows || memberRow >= static_cast<int>(dist.m_gsfRows.size())) continue;
            AddScaledRow(own, dist.m_gsfRows[static_cast<size_t>(memberRow)], member.m_direction * member.m_coefficient);
        }
    }
}

}  // namespace

int BuildInterfaceGSF(NetworkData& net) {
    const int branchRows = net.m_layout.BranchRows();
    // Capped by the rows the table really has after the branch rows, and never below zero, so no
    // interface can index past the end.
    const int interfaces = std::max(0, std::min(static_cast<int>(net.m_interfaces.size()), net.m_gsf.RowCount() - branchRows));
    // Each interface's rows are sums of branch rows in member order: parts of
    // the interfaces on threads give the same values.
    ForRowParts(interfaces, RowPartThreads(net.m_params.m_threadCount, interfaces, 16), [&net, branchRows](int first, int last) {
        for (int i = first; i < last; ++i) BuildOneInterfaceRow(net, static_cast<size_t>(i), branchRows);
    });
    return 0;
}


// Sums each nomogram's interface rows, scaled by the element coefficients, into a fresh row.
// Appending needs both `append` and the first-build flag; otherwise the row replaces the one at
// m_gsfRow, and a nomogram whose m_gsfRow is out of range is passed over.
int BuildNomogramGSF(NetworkData& net, bool append) {
    for (const NetworkNomogram& nomogram : net.m_nomograms) {
        std::vector<float> row(static_cast<size_t>(net.m_layout.m_totalColumns), 0.0f);
        for (const NomogramElement& element : nomogram.m_elements) {
            // Only elements of kind 1 are taken as interfaces; other kinds leave the row
            // unchanged.
            if (element.m_kind != 1) continue;
            if (element.m_interfaceIndex < 0 || element.m_interfaceIndex >= static_cast<int>(net.m_interfaces.size())) continue;
            const int source = net.m_interfaces[static_cast<size_t>(element.m_interfaceIndex)].m_gsfRow;
            if (source < 0 || source >= net.m_gsf.RowCount()) continue;
            AddScaledRow(row, std::as_const(net.m_gsf)[source], element.m_coefficient);
        }
        if (append && net.m_gsfFirstBuild) {
            // A row is appended even when no element contributed, so there is one per nomogram, in
            // list order.
            net.m_gsf.AppendRow(std::move(row));
        } else if (nomogram.m_gsfRow >= 0 && nomogram.m_gsfRow < net.m_gsf.RowCount()) {
            net.m_gsf[nomogram.m_gsfRow] = std::move(row);
        }
    }
    return 0;
}
