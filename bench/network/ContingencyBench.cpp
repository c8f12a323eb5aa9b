// Contingency rows on the ACTIVSg2000 grid (MATPOWER case and contingency
// table from ../shared/data/matpower): every branch monitored, one contingency
// per branch outage row of the table, checking the branches that share a bus
// with its branches. Prints the base-table and all-contingency-rows times on
// one thread and on all, the LODF and islanding counts, the largest
// difference of sampled rows from a refactorisation of B without the tripped
// branches (cut-off parts grounded), and the loss matrix time on the grid.
//
//   network_contingency_bench [case.m contab.m]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Log.h"
#include "engine/network/ContingencyGSF.h"
#include "engine/network/LossModel.h"
#include "engine/network/NetworkModel.h"
#include "engine/sparse/SparseMatrix.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Rows of numbers of one "name = [ ... ];" block of a MATPOWER file; symbolic
// entries (CT_TBRCH, BR_STATUS, CT_REP) read as 0 except CT_TBRCH, read as 2.
std::vector<std::vector<double>> MatrixBlock(const std::string& path, const std::string& name) {
    // Reads line by line. The rows must start on the line after the header and end before the line
    // with the closing bracket, since neither of those two lines is parsed. A block that is not
    // found gives an empty result.
    std::ifstream in(path);
    std::vector<std::vector<double>> rows;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside) {
            if (line.find(name + " = [") != std::string::npos) inside = true;
            continue;
        }
        if (line.find("];") != std::string::npos) break;
        const size_t comment = line.find('%');
        // Cuts the trailing comment first, so that its words are not read as fields.
        if (comment != std::string::npos) line.resize(comment);
        std::replace(line.begin(), line.end(), ';', ' ');
        std::istringstream fields(line);
        std::vector<double> row;
        std::string field;
        while (fields >> field) row.push_back(field == "CT_TBRCH" ? 2.0 : std::atof(field.c_str()));
        // Blank lines and lines with only a comment yield no fields and must not count as rows,
        // because LoadGrid numbers the branches by row.
        if (!row.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

// Keeps the network together with the map from file rows to branches. Rows out of service keep a
// place in the map, so that the row numbers in the contingency table still fit. With row 2 of
// three out of service the map is 0, -1, 1.
struct Grid {
    NetworkData net;
    std::vector<int> branchOfRow;  // MATPOWER branch row (from 1) -> branch index, -1 out of service
};

void LoadGrid(Grid& grid, const std::string& casePath) {
    NetworkData& net = grid.net;
    // The grid needs no areas of its own here, so one region and one load area, both at index 0,
    // take in every bus.
    NetworkRegion region;
    region.Name = "R";
    net.m_regions.push_back(region);
    NetworkLoadArea area;
    area.Name = "A";
    area.m_region = 0;
    net.m_loadAreas.push_back(area);
    for (const auto& row : MatrixBlock(casePath, "mpc.bus")) {
        NetworkBus bus;
        bus.BusID = static_cast<int>(row[0]);
        bus.Name = std::to_string(bus.BusID);
        // Only the reference type 3 is kept apart; the other bus types are all stored as 1.
        bus.Type = static_cast<int>(row[1]) == 3 ? 3 : 1;
        bus.m_loadArea = 0;
        bus.m_priceMonitored = 1;
        // The index is the list size before the bus is appended, so it is the position the bus
        // will get. The load entry and the key map use it ahead of the append at the end of the
        // loop.
        const int index = static_cast<int>(net.m_buses.size());
        if (bus.Type == 3) net.m_swingBus = index;
        net.m_busKey[bus.BusID] = index;
        // Buses with zero or negative demand get no load entry.
        if (row[2] > 0) {
            NetworkBusLoad load;
            load.BusID = bus.BusID;
            load.m_busIndex = index;
            load.m_loadArea = 0;
            load.MW = static_cast<float>(row[2]);
            load.m_nilaFactor = 1.0f;
            bus.m_busLoad = static_cast<int>(net.m_busLoads.size());
            net.m_busLoads.push_back(load);
        }
        net.m_buses.push_back(bus);
    }
    for (const auto& row : MatrixBlock(casePath, "mpc.branch")) {
        if (row.size() < 11 || row[10] == 0) {
            grid.branchOfRow.push_back(-1);
            continue;
        }
        Branch br;
        // Taken before the row is added to the map, so the id is the file's row number from 1,
        // out-of-service rows included. It is not the index in m_branches: after one skipped row,
        // row 3 has id 3 and index 1.
        br.BranchID = static_cast<int>(grid.branchOfRow.size()) + 1;
        br.FromBus = static_cast<int>(row[0]);
        br.ToBus = static_cast<int>(row[1]);
        br.CKT = "1";
        // All circuits are named "1", so the id in the key is what tells parallel branches between
        // the same buses apart.
        br.m_nameKey = std::to_string(br.FromBus) + "_" + std::to_string(br.ToBus) + "_" + std::to_string(br.BranchID);
        br.m_fromBusIndex = net.BusIndexOf(br.FromBus);
        br.m_toBusIndex = net.BusIndexOf(br.ToBus);
        br.R = static_cast<float>(row[2]);
        br.SetReactance(static_cast<float>(row[3]));
        br.RateA = br.RateB = br.RateC = static_cast<float>(row[5]);
        br.m_monitored = br.m_recorded = 1;
        // The map and both end buses record the position the branch is about to take, so these
        // lines must come before the append.
        grid.branchOfRow.push_back(static_cast<int>(net.m_branches.size()));
        net.m_buses[static_cast<size_t>(br.m_fromBusIndex)].m_branches.push_back(static_cast<int>(net.m_branches.size()));
        net.m_buses[static_cast<size_t>(br.m_toBusIndex)].m_branches.push_back(static_cast<int>(net.m_branches.size()));
        net.m_branches.push_back(br);
    }
}

// One contingency per table label of branch outages.
void AddContingencies(Grid& grid, const std::string& contabPath) {
    NetworkData& net = grid.net;
    // Rows that share a label are gathered into one contingency with several outages. The map is
    // ordered, so the contingencies are stored by rising label on every load.
    std::map<int, std::vector<int>> tripped;
    for (const auto& row : MatrixBlock(contabPath, "chgtab")) {
        if (row.size() < 7 || row[2] != 2.0) continue;
        const int r = static_cast<int>(row[3]);
        // Skips outages of rows that do not exist or are out of service. A label left without a
        // valid outage never enters the map and makes no contingency.
        if (r < 1 || r > static_cast<int>(grid.branchOfRow.size()) || grid.branchOfRow[static_cast<size_t>(r - 1)] < 0) continue;
        tripped[static_cast<int>(row[0])].push_back(grid.branchOfRow[static_cast<size_t>(r - 1)]);
    }
    for (const auto& [label, branches] : tripped) {
        Contingency cont;
        cont.ID = label;
        cont.Name = "C" + std::to_string(label);
        cont.m_outagedBranches = branches;
        std::vector<int> checked;
        for (int b : branches) {
            cont.m_outagedBranchIds.push_back(net.m_branches[static_cast<size_t>(b)].BranchID);
            for (int bus : {net.m_branches[static_cast<size_t>(b)].m_fromBusIndex, net.m_branches[static_cast<size_t>(b)].m_toBusIndex}) {
                for (int other : net.m_buses[static_cast<size_t>(bus)].m_branches) {
                    // A branch can be met from both of its ends or from several outages, and the
                    // tripped ones are met as well. The tests keep each neighbour once and the
                    // outaged branches out.
                    if (std::find(branches.begin(), branches.end(), other) == branches.end() &&
                        std::find(checked.begin(), checked.end(), other) == checked.end()) {
                        checked.push_back(other);
                    }
                }
            }
        }
        for (int c : checked) {
            ContingencyCheckLine line;
            line.m_elementIndex = c;
            line.m_selected = 1;
            line.CheckLineType = kCheckLineBranch;
            line.Rating = -1.0f;
            cont.m_checkLines.push_back(line);
            cont.m_checkLineIds.push_back(net.m_branches[static_cast<size_t>(c)].BranchID);
        }
        net.m_contingencies.push_back(std::move(cont));
    }
}

// Whether removing the branches splits the network (union-find).
bool Splits(const NetworkData& net, const std::vector<int>& removed) {
    // Counts the connected parts without the removed branches and again with all branches, and
    // compares. In a triangle, losing one branch leaves 1 part in both counts; in a chain of three
    // buses it leaves 2 against 1, a split.
    std::vector<int> parent(net.m_buses.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&parent](int v) {
        while (parent[static_cast<size_t>(v)] != v) v = parent[static_cast<size_t>(v)] = parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
        return v;
    };
    // Each bus starts as its own part, and each branch that joins two parts lowers the count by
    // one.
    int parts = static_cast<int>(net.m_buses.size());
    for (size_t i = 0; i < net.m_branches.size(); ++i) {
        if (std::find(removed.begin(), removed.end(), static_cast<int>(i)) != removed.end()) continue;
        const int a = root(net.m_branches[i].m_fromBusIndex), b = root(net.m_branches[i].m_toBusIndex);
        if (a != b) {
            parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
            --parts;
        }
    }
    // The intact grid is counted too, so parts that were already separate are not blamed on the
    // outage.
    int before = static_cast<int>(net.m_buses.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (const Branch& br : net.m_branches) {
        const int a = root(br.m_fromBusIndex), b = root(br.m_toBusIndex);
        if (a != b) {
            parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
            --before;
        }
    }
    return parts != before;
}

// Largest difference of a contingency's check rows (bus columns) from a
// refactorised B without its branches; parts cut off are grounded.
double CheckAgainstRefactorisation(NetworkData& net, const Contingency& cont) {
    // The outages are marked on the shared network for the rebuild of B. These marks and the
    // temporary reference buses are undone at the end, so later checks and timings see the grid
    // unchanged.
    for (int b : cont.m_outagedBranches) net.m_branches[static_cast<size_t>(b)].m_trippedByContingency = 1;
    std::vector<int> grounded;
    {
        // Groups the buses over the branches still in service. The lower root always wins, so the
        // root of a part is its lowest bus index.
        std::vector<int> parent(net.m_buses.size());
        std::iota(parent.begin(), parent.end(), 0);
        auto root = [&parent](int v) {
            while (parent[static_cast<size_t>(v)] != v) v = parent[static_cast<size_t>(v)] = parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
            return v;
        };
        for (const Branch& br : net.m_branches) {
            if (br.m_trippedByContingency != 0) continue;
            const int a = root(br.m_fromBusIndex), b = root(br.m_toBusIndex);
            if (a != b) parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
        }
        std::vector<char> hasReference(net.m_buses.size(), 0);
        for (size_t j = 0; j < net.m_buses.size(); ++j) {
            if (net.m_buses[j].m_reference != 0) hasReference[static_cast<size_t>(root(static_cast<int>(j)))] = 1;
        }
        // A part without a reference bus would make B singular, so the first bus met in each such
        // part becomes its reference. Marking the root at once stops the other buses of that part
        // from being chosen too.
        for (size_t j = 0; j < net.m_buses.size(); ++j) {
            const int r = root(static_cast<int>(j));
            if (hasReference[static_cast<size_t>(r)] == 0) {
                hasReference[static_cast<size_t>(r)] = 1;
                grounded.push_back(static_cast<int>(j));
                net.m_buses[j].m_reference = 1;
            }
        }
    }
    std::unique_ptr<SparseMatrix> matrix;
    double worst = 0.0;
    if (BuildContBMatrix(net, matrix, true) == 0) {
        const size_t n = net.m_buses.size();
        for (const ContingencyCheckLine& line : cont.m_checkLines) {
            // Check lines without a row in the table have nothing to compare.
            if (line.m_gsfRow < 0) continue;
            const Branch& br = net.m_branches[static_cast<size_t>(line.m_elementIndex)];
            std::vector<double> rhs(n, 0.0), theta(n, 0.0);
            // Since B is symmetric, one solve with +1 and -1 at the branch ends gives the whole
            // row: the angle at a bus divided by the reactance is the branch flow per unit
            // injected there. An angle of 0.03 with X = 0.1 means a factor of 0.3. This takes one
            // solve per check line instead of one per bus.
            rhs[static_cast<size_t>(br.m_fromBusIndex)] += 1.0;
            rhs[static_cast<size_t>(br.m_toBusIndex)] -= 1.0;
            // Reference buses have a fixed angle, so their right-hand side must be zero.
            for (size_t j = 0; j < n; ++j) {
                if (net.m_buses[j].m_reference != 0) rhs[j] = 0.0;
            }
            matrix->Solve(rhs.data(), theta.data());
            for (int c = 0; c < net.m_layout.InjectionColumns(); ++c) {
                const int bus = net.m_layout.m_injectionBuses[static_cast<size_t>(c)];
                // An injection at a reference bus is absorbed on the spot and moves no flow. This
                // also holds for the grounded buses of cut-off parts.
                const double expected = net.m_buses[static_cast<size_t>(bus)].m_reference != 0 ? 0.0 : theta[static_cast<size_t>(bus)] / br.X;
                worst = std::max(worst, std::fabs(expected - net.m_gsf[line.m_gsfRow][static_cast<size_t>(c)]));
            }
        }
    } else {
        // A failed rebuild must not pass as a perfect match, so it returns a value far above the
        // tolerance.
        worst = 1e9;
    }
    for (int bus : grounded) net.m_buses[static_cast<size_t>(bus)].m_reference = 0;
    for (int b : cont.m_outagedBranches) net.m_branches[static_cast<size_t>(b)].m_trippedByContingency = 0;
    return worst;
}

}  // namespace

// The two paths are taken only as a pair; with a single argument both defaults apply. Missing data
// counts as a skip and returns 0.
int main(int argc, char** argv) {
    const std::string folder = std::string(TQ_SHARED_DATA_DIR) + "/matpower/";
    const std::string casePath = argc > 2 ? argv[1] : folder + "case_ACTIVSg2000.m";
    const std::string contabPath = argc > 2 ? argv[2] : folder + "contab_ACTIVSg2000.m";
    if (!std::filesystem::exists(casePath) || !std::filesystem::exists(contabPath)) {
        std::printf("Skipped: %s or %s is not present.\n", casePath.c_str(), contabPath.c_str());
        return 0;
    }
    const std::filesystem::path temp = std::filesystem::temp_directory_path() / "tq_contingency_bench";
    std::filesystem::create_directories(temp);
    OpenLogFile((temp / "log.txt").string());
    // The standard lets this function return 0 when the count is unknown.
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    GSFMatrix reference;
    double baseOne = 0.0;
    // The grid is loaded afresh for each thread count, because the builds add rows to its table
    // and the checks work on the network itself.
    for (int threads : {1, static_cast<int>(hw)}) {
        Grid grid;
        LoadGrid(grid, casePath);
        AddContingencies(grid, contabPath);
        NetworkData& net = grid.net;
        net.m_params.m_threadCount = threads;
        net.m_sysTopo.Initialize(net);
        PrepareMonitoredElements(net, false, false);
        PrepareInjectionBuses(net, false);
        // The size is read from m_layout, so this follows the two preparation calls.
        net.m_gsf.Resize(net.m_layout.BranchRows(), net.m_layout.m_totalColumns);
        auto start = Clock::now();
        if (BuildBaseGSF(net) != 0) return 1;
        const double base = Seconds(start);
        // BuildContGSF appends to the same table, so the base count has to be taken before it
        // runs; the growth is the number of contingency rows.
        const int baseRows = net.m_gsf.RowCount();
        start = Clock::now();
        if (BuildContGSF(net) != 0) return 1;
        const double rows = Seconds(start);
        const int contRows = net.m_gsf.RowCount() - baseRows;
        if (threads == 1) baseOne = base;
        std::printf("%2d thread(s): %zu buses, %zu branches, %zu contingencies\n", threads, net.m_buses.size(), net.m_branches.size(),
                    net.m_contingencies.size());
        std::printf("  base table (%d rows x %d columns): %.3f s\n", baseRows, net.m_layout.m_totalColumns, base);
        std::printf("  contingency rows (%d rows, %.1fx the base rows): %.3f s, ratio to the base table %.2f\n", contRows,
                    static_cast<double>(contRows) / baseRows, rows, rows / base);
        if (threads == 1) {
            // A copy for the run on all threads, which must reproduce the table exactly, not just
            // within a tolerance.
            reference = net.m_gsf;
            int islanding = 0;
            for (const Contingency& cont : net.m_contingencies) islanding += Splits(net, cont.m_outagedBranches) ? 1 : 0;
            std::printf("  LODF contingencies %zu, islanding contingencies %d\n", net.m_contingencies.size() - islanding, islanding);
            double worst = 0.0;
            int checked = 0, checkedIslanding = 0;
            // Samples every seventh contingency, up to 60, to spread the checks over the table: 0,
            // 7, 14 and at most up to 413.
            for (size_t c = 0; c < net.m_contingencies.size() && checked < 60; c += 7) {
                const Contingency& cont = net.m_contingencies[c];
                worst = std::max(worst, CheckAgainstRefactorisation(net, cont));
                ++checked;
                checkedIslanding += Splits(net, cont.m_outagedBranches) ? 1 : 0;
            }
            // Islanding cases may be rare in the sample, so this goes through the list from the
            // start until ten have been checked or none are left.
            for (size_t c = 0; c < net.m_contingencies.size() && checkedIslanding < 10; ++c) {
                if (!Splits(net, net.m_contingencies[c].m_outagedBranches)) continue;
                worst = std::max(worst, CheckAgainstRefactorisation(net, net.m_contingencies[c]));
                ++checked;
                ++checkedIslanding;
            }
            std::printf("  check of %d contingencies (%d islanding) against a refactorised B: largest difference %.2e %s\n",
                        checked, checkedIslanding, worst, worst < 1e-4 ? "(ok)" : "(MISMATCH)");
        } else {
            std::printf("  table equal to the one-thread table: %s\n", net.m_gsf == reference ? "yes" : "NO");
        }
        if (threads == 1) {
            net.m_params.m_caseFolder = temp.string() + "/";
            net.m_params.m_useLossModel = true;
            // Branches with practically no resistance are left out of the loss model.
            for (Branch& br : net.m_branches) br.m_lossModeled = br.R > 1e-10f ? 1 : 0;
            start = Clock::now();
            if (LossModel::CalculateLossMatrix(net) != 0) return 1;
            const double loss = Seconds(start);
            std::printf("  loss matrix (%d bus entries): %.3f s, ratio to the base table %.2f\n", net.m_layout.InjectionColumns(),
                        loss, loss / baseOne);
        }
        // With one hardware thread the second entry of the list is also 1 and would only repeat
        // the run.
        if (hw == 1) break;
    }
    // The log lies inside the folder, so it is closed before the folder is deleted.
    CloseLogFile();
    std::filesystem::remove_all(temp);
    return 0;
}
