// Base shift factors: the branch rows of the shift-factor table, one solve of
// the factored B matrix per column. Columns are solved in fixed batches; worker
// threads take whole batches and write only their own columns, so the table is
// the same for any number of threads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <numeric>
#include <sstream>
#include <thread>

#include "common/Log.h"
#include "engine/network/ColumnInjections.h"
#include "engine/network/NetworkModel.h"
#include "engine/sparse/SparseMatrix.h"

// Groups buses with a union-find over the branches BuildBMatrix stamps, and labels each group with
// its lowest bus index. Branches 4-7 and then 2-7 first hang 7 under 4, then 4 under 2, so all
// three buses end with label 2. A bus without such a branch keeps its own index.
std::vector<int> MatrixIslandLabels(const NetworkData& net) {
    const int n = static_cast<int>(net.m_buses.size());
    std::vector<int> parent(static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&parent](int v) {
        while (parent[static_cast<size_t>(v)] != v) {
            // Shortens the path while walking up, so later lookups take fewer steps.
            parent[static_cast<size_t>(v)] = parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
            v = parent[static_cast<size_t>(v)];
        }
        return v;
    };
    for (const Branch& br : net.m_branches) {
        if (br.m_type == kBranchDCLine || !br.IsModeled(0, net.m_params.m_monteCarlo)) continue;
        if (br.m_fromBusIndex < 0 || br.m_fromBusIndex >= n || br.m_toBusIndex < 0 || br.m_toBusIndex >= n) continue;
        const int a = root(br.m_fromBusIndex);
        const int b = root(br.m_toBusIndex);
        // The larger root goes under the smaller one. A parent index thus never exceeds its
        // child's, which rules out cycles and makes the final root the lowest index.
        if (a != b) parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    }
    for (int v = 0; v < n; ++v) parent[static_cast<size_t>(v)] = root(v);
    return parent;
}

namespace {

constexpr int kBatchColumns = 32;

// One column to solve: where its result goes and its right-hand side.
struct ColumnTask {
    int m_column = -1;
    // A bus may occur more than once; its values are summed when the right-hand side is filled.
    std::vector<std::pair<int, double>> m_rhs;  // (bus index, value)
    // Left at -1, it switches the range check off for the column.
    int m_injectionBus = -1;   // injection-bus column: its bus (range report)
    int m_ownRow = -1;         // DC line: row set to 1; phase shifter: row less 1
    float m_ownRowAdjust = 0;
    bool m_ownRowSet = false;
};

// Per-row copy of what the solve loops read. m_branch points into net.m_branches, so that vector
// must not be resized while the rows are in use.
struct RowInfo {
    int m_from = 0;
    int m_to = 0;
    double m_x = 1;
    bool m_active = false;
    const Branch* m_branch = nullptr;
};

// Every group of buses joined by modelled AC branches holds a reference bus;
// otherwise the matrix of the current branch states is singular.
bool EveryIslandGrounded(const NetworkData& net) {
    const std::vector<int> label = MatrixIslandLabels(net);
    const size_t n = label.size();
    // Indexed by label. A label is itself a bus index, so n entries are enough.
    std::vector<char> grounded(n, 0);
    for (size_t j = 0; j < n; ++j) {
        if (net.m_buses[j].m_reference != 0) grounded[static_cast<size_t>(label[j])] = 1;
    }
    for (size_t j = 0; j < n; ++j) {
        if (!grounded[static_cast<size_t>(label[j])]) return false;
    }
    return true;
}

// Keeps a copy of the island ids and reference flags that the rebuilt matrix is based on.
void RecordTopology(NetworkData& net) {
    for (NetworkBus& bus : net.m_buses) {
        bus.m_recordedIslandId = bus.m_islandId;
        bus.m_recordedReference = bus.m_reference;
    }
}

// Entry r describes table row r, in the order of m_gsfBranches. DC lines count as inactive because
// their flow does not follow from bus angles; their own column gets its value separately.
std::vector<RowInfo> BranchRowInfo(const NetworkData& net) {
    std::vector<RowInfo> rows;
    rows.reserve(net.m_layout.m_gsfBranches.size());
    for (int index : net.m_layout.m_gsfBranches) {
        const Branch& br = net.m_branches[static_cast<size_t>(index)];
        RowInfo info;
        info.m_branch = &br;
        info.m_from = br.m_fromBusIndex;
        info.m_to = br.m_toBusIndex;
        info.m_x = br.X;
        info.m_active = br.m_type != kBranchDCLine && br.IsModeled(0, net.m_params.m_monteCarlo);
        rows.push_back(info);
    }
    return rows;
}

// A setting of zero or less means one thread per hardware thread. hardware_concurrency may return
// 0, hence the lower bound of 1. More threads than batches would have nothing to do.
int ThreadCount(const NetworkData& net, int batches) {
    int threads = net.m_params.m_threadCount;
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(1, std::min(threads, batches));
}

// Solves the tasks and writes their columns into the branch rows of the table.
int SolveColumns(NetworkData& net, SparseMatrix& matrix, const std::vector<ColumnTask>& tasks, GSFMatrix& table) {
    if (tasks.empty()) return 0;
    const int n = matrix.Size();
    const std::vector<RowInfo> rows = BranchRowInfo(net);
    std::vector<int> swingBuses;
    for (int j = 0; j < n; ++j) {
        if (net.m_buses[static_cast<size_t>(j)].m_reference != 0) swingBuses.push_back(j);
    }
    // Rounds up: 70 tasks make 3 batches, of 32, 32 and 6 columns.
    const int batches = (static_cast<int>(tasks.size()) + kBatchColumns - 1) / kBatchColumns;
    const int threadCount = ThreadCount(net, batches);
    std::vector<std::unique_ptr<SparseSolveContext>> contexts;
    // Worker 0 solves through the matrix itself and every other worker through its own context, so
    // no two threads call Solve on the same object.
    for (int w = 1; w < threadCount; ++w) {
        contexts.push_back(matrix.MakeSolveContext());
        if (contexts.back() == nullptr) {
            LogError("Unable to prepare the shift-factor solves.");
            return 1;
        }
    }
    // Messages are collected per batch, not per thread, so their order in the log does not depend
    // on which worker took the batch.
    std::vector<std::vector<std::string>> reports(static_cast<size_t>(batches));
    // Uses char because vector<bool> packs its flags into shared words, and setting neighbouring
    // flags from two threads would be a data race.
    std::vector<char> failed(static_cast<size_t>(batches), 0);
    // The rows' values, taken once here: the workers write and check their
    // columns through these (a writing access to the table per row and column
    // would mark the table changed each time, from every thread).
    std::vector<float*> rowValues(static_cast<size_t>(table.RowCount()));
    // The pointers hold only while no row is resized. The table needs at least as many rows as
    // there are branch rows, since the workers index it by branch row.
    for (int r = 0; r < table.RowCount(); ++r) rowValues[static_cast<size_t>(r)] = table[r].data();
    std::atomic<int> nextBatch{0};

    auto worker = [&](int w) {
        // `block` holds one column after another, n values each. Both buffers are reused for all
        // batches of a worker.
        std::vector<double> block(static_cast<size_t>(n) * kBatchColumns);
        std::vector<double> angles(static_cast<size_t>(n) * kBatchColumns);  // bus-major
        // The atomic increment hands out each batch number once; a worker stops when it draws a
        // number past the last batch.
        for (int batch = nextBatch++; batch < batches; batch = nextBatch++) {
            const int first = batch * kBatchColumns;
            const int count = std::min(kBatchColumns, static_cast<int>(tasks.size()) - first);
            // The buffer still holds the previous batch's solution, so the columns about to be
            // used must be cleared before values are added.
            std::fill(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n) * count, 0.0);
            for (int j = 0; j < count; ++j) {
                for (const auto& [bus, value] : tasks[static_cast<size_t>(first + j)].m_rhs) {
                    block[static_cast<size_t>(j) * n + static_cast<size_t>(bus)] += value;
                }
            }
            const int status = w == 0 ? matrix.Solve(block.data(), count)
                                      : contexts[static_cast<size_t>(w - 1)]->Solve(block.data(), count);
            if (status != kSparseOkay) {
                // The other batches still run. This batch's columns keep their earlier values, and
                // the function returns 1 at the end.
                failed[static_cast<size_t>(batch)] = 1;
                continue;
            }
            for (int j = 0; j < count; ++j) {
                double* x = block.data() + static_cast<size_t>(j) * n;
                // The identity row of a swing bus copies its right-hand side value into the
                // solution. Its angle has to be the zero reference, so that value is discarded.
                for (int s : swingBuses) x[s] = 0.0;
                // Transposes to bus order, so that each branch row below reads two contiguous runs
                // of `count` angles.
                for (int bus = 0; bus < n; ++bus) angles[static_cast<size_t>(bus) * count + static_cast<size_t>(j)] = x[bus];
            }
            for (size_t r = 0; r < rows.size(); ++r) {
                const RowInfo& row = rows[r];
                float* out = rowValues[r];
                if (!row.m_active) {
                    // The zeros must be written, because the table may still hold factors from
                    // when the branch was in service.
                    for (int j = 0; j < count; ++j) out[static_cast<size_t>(tasks[static_cast<size_t>(first + j)].m_column)] = 0.0f;
                    continue;
                }
                const double* af = angles.data() + static_cast<size_t>(row.m_from) * count;
                const double* at = angles.data() + static_cast<size_t>(row.m_to) * count;
                for (int j = 0; j < count; ++j) {
                    // Branch flow for the column's injection: end angles 0.06 and 0.02 with X =
                    // 0.1 give 0.4.
                    out[static_cast<size_t>(tasks[static_cast<size_t>(first + j)].m_column)] =
                        static_cast<float>((af[j] - at[j]) / row.m_x);
                }
            }
            for (int j = 0; j < count; ++j) {
                const ColumnTask& task = tasks[static_cast<size_t>(first + j)];
                const size_t column = static_cast<size_t>(task.m_column);
                // Runs after all rows are written, since it replaces or corrects the value the
                // loop above stored. A DC line's own row becomes 1; a phase shifter's solved 0.7
                // becomes -0.3.
                if (task.m_ownRow >= 0) {
                    float& value = rowValues[static_cast<size_t>(task.m_ownRow)][column];
                    value = task.m_ownRowSet ? task.m_ownRowAdjust : value + task.m_ownRowAdjust;
                }
                if (task.m_injectionBus < 0) continue;
                for (size_t r = 0; r < rows.size(); ++r) {
                    const float value = rowValues[r][column];
                    // Allows 5 percent above a magnitude of 1. Larger factors are reported but
                    // stay in the table.
                    if (std::fabs(value) <= 1.05f) continue;
                    std::ostringstream line;
                    line << "GSF not in right range: Branch Name = " << rows[r].m_branch->m_nameKey
                         << " Inj Bus ID = " << net.m_buses[static_cast<size_t>(task.m_injectionBus)].BusID
                         << " GSF = " << value;
                    reports[static_cast<size_t>(batch)].push_back(line.str());
                }
            }
        }
    };
    if (threadCount == 1) {
        worker(0);
    } else {
        std::vector<std::thread> threads;
        std::vector<std::exception_ptr> errors(static_cast<size_t>(threadCount));
        for (int w = 0; w < threadCount; ++w) {
            threads.emplace_back([&, w] {
                try {
                    worker(w);
                } catch (...) {
                    // An exception leaving a thread function would end the program, so it is
                    // stored and rethrown on the calling thread.
                    errors[static_cast<size_t>(w)] = std::current_exception();
                }
            });
        }
        // All threads are joined before an error is rethrown: they use this function's locals by
        // reference, and destroying a joinable thread terminates the program.
        for (std::thread& t : threads) t.join();
        for (const std::exception_ptr& error : errors) {
            if (error) std::rethrow_exception(error);
        }
    }
    for (const auto& batchReports : reports) {
        for (const std::string& line : batchReports) LogQuiet(line);
    }
    if (std::find(failed.begin(), failed.end(), 1) != failed.end()) {
        LogError("Error in solving the shift-factor columns.");
        return 1;
    }
    return 0;
}

// Columns outside a row, including -1 for none, are ignored, and rows beyond the table's end are
// not touched.
void ZeroColumn(GSFMatrix& table, int column, int rowCount) {
    for (int r = 0; r < rowCount && r < table.RowCount(); ++r) {
        if (column >= 0 && column < static_cast<int>(table[r].size())) table[r][static_cast<size_t>(column)] = 0.0f;
    }
}

void ZeroColumn(NetworkData& net, int column, int rowCount) { ZeroColumn(net.m_gsf, column, rowCount); }

}  // namespace

// Builds and factors the B matrix, gathers one task per injection bus, DC line and phase shifter,
// and solves them together. The area columns then reuse the same factors. The layout and table
// size must be set beforehand. On a return of 1 the table may be partly updated.
int BuildBaseGSF(NetworkData& net) {
    // A reference to the network's own slot, so the factored matrix remains available there after
    // the return.
    std::unique_ptr<SparseMatrix>& slot = net.m_bMatrix.m_matrix;
    slot.reset();
    // Factoring is left to the next step, so that a singular matrix leads to a topology rebuild
    // instead of an immediate error.
    if (BuildBMatrix(net, slot, false, true) != 0) {
        LogError("Error in building B matrix.");
        return 1;
    }
    // Rounding can let a singular matrix factor without an error, so the islands are checked as
    // well.
    if (slot->Factor() != kSparseOkay || !EveryIslandGrounded(net)) {
        LogError("New island was found. Re-build topo for system");
        slot.reset();
        net.m_sysTopo.SetOwner(net);
        net.m_sysTopo.buildTopo();
        RecordTopology(net);
        // Stamped again because the reference flags decide which rows are identity rows. There is
        // no second retry: a factoring failure now ends the build.
        if (BuildBMatrix(net, slot, true, true) != 0) {
            LogError("Error in building B matrix.");
            return 1;
        }
    }
    const GSFLayout& layout = net.m_layout;
    const int branchRows = layout.BranchRows();
    // With no branch rows the function ends here, after the matrix has been built and factored but
    // before the area columns and load shares.
    if (branchRows == 0) return 0;
    if (net.m_gsf.RowCount() < branchRows) {
        LogError("Shift-factor table has fewer rows than branch rows.");
        return 1;
    }
    const bool distributed = UseDistributedReference(net);
    std::vector<ColumnTask> tasks;
    tasks.reserve(static_cast<size_t>(layout.m_totalColumns));
    // Injection buses, island by island (each column is independent).
    const auto& islands = net.m_sysTopo.Islands();
    // Holds injection column numbers, not bus indices; the bus is looked up through
    // m_injectionBuses.
    std::vector<std::vector<int>> busesOfIsland(islands.size());
    for (int c = 0; c < layout.InjectionColumns(); ++c) {
        const int bus = layout.m_injectionBuses[static_cast<size_t>(c)];
        const int k = net.m_buses[static_cast<size_t>(bus)].m_islandIndex;
        // The stored island index is accepted only if the island at that position also carries the
        // bus's island id.
        if (k >= 0 && k < static_cast<int>(islands.size()) && islands[static_cast<size_t>(k)].m_id == net.m_buses[static_cast<size_t>(bus)].m_islandId) {
            busesOfIsland[static_cast<size_t>(k)].push_back(c);
        } else {
            ZeroColumn(net, c, branchRows);  // a bus outside every island gets no factors
        }
    }
    for (size_t k = 0; k < islands.size(); ++k) {
        if (busesOfIsland[k].empty()) continue;
        // Computed once per island and copied into the task of each of its columns. Without a
        // distributed reference it is empty, and the swing bus takes up the injection.
        const auto withdrawal = distributed ? IslandWithdrawal(net, islands[k].m_id) : std::vector<std::pair<int, double>>{};
        for (int c : busesOfIsland[k]) {
            const int bus = layout.m_injectionBuses[static_cast<size_t>(c)];
            // With a single reference, power injected at the reference bus is also taken out
            // there, so no branch flow changes and the column is zero without a solve.
            if (net.m_buses[static_cast<size_t>(bus)].m_reference != 0 && !net.m_params.m_distributedReference) {
                ZeroColumn(net, c, branchRows);
                continue;
            }
            ColumnTask task;
            task.m_column = c;
            task.m_injectionBus = bus;
            task.m_rhs = withdrawal;
            // Appended to the withdrawal, so a bus that also has a withdrawal entry gets the sum
            // of both values.
            task.m_rhs.emplace_back(bus, 1.0);
            tasks.push_back(std::move(task));
        }
    }
    for (const DCLine& line : net.m_dcLines) {
        const Branch& br = net.m_branches[static_cast<size_t>(line.m_branchIndex)];
        if (!br.IsModeled(0, net.m_params.m_monteCarlo)) {
            ZeroColumn(net, line.m_column, branchRows);
            continue;
        }
        ColumnTask task;
        task.m_column = line.m_column;
        task.m_rhs = BranchEndsPattern(net, br, -1.0);
        // A branch without its own shift-factor row gets -1, which skips the own-row step.
        task.m_ownRow = br.m_gsfRowNeeded != 0 ? br.m_gsfRow : -1;
        task.m_ownRowAdjust = 1.0f;
        task.m_ownRowSet = true;
        tasks.push_back(std::move(task));
    }
    for (const PhaseShifter& shifter : net.m_phaseShifters) {
        const Branch& br = net.m_branches[static_cast<size_t>(shifter.m_branchIndex)];
        if (!br.IsModeled(0, net.m_params.m_monteCarlo)) {
            ZeroColumn(net, shifter.m_column, branchRows);
            continue;
        }
        ColumnTask task;
        task.m_column = shifter.m_column;
        task.m_rhs = BranchEndsPattern(net, br, 1.0);
        task.m_ownRow = br.m_gsfRowNeeded != 0 ? br.m_gsfRow : -1;
        // m_ownRowSet stays false, so the -1 is added to the solved value instead of replacing it.
        task.m_ownRowAdjust = -1.0f;
        tasks.push_back(std::move(task));
    }
    if (SolveColumns(net, *slot, tasks, net.m_gsf) != 0) return 1;
    if (BuildAreaGSF(net, *slot) != 0) return 1;
    if (net.m_params.m_busLoadDistribution) {
        // Stops before the last distribution, which is not built here. Writing d + 1 on the left
        // avoids the unsigned wrap that size() - 1 would give for an empty list.
        for (size_t d = 0; d + 1 < net.m_loadDistributions.size(); ++d) {
            const int result = BuildDistributionAreaGSF(net, *slot, static_cast<int>(d));
            LogConsole("");
            if (result != 0) return 1;
        }
    }
    return 0;
}

namespace {

// Load-area columns of the branch rows into `table` (column of area k:
// `columnOf(k)`), weighted by `loadOf` (AreaColumnWeights); shares are
// written only when `writeShares`.
template <class LoadOf, class ColumnOf>
int AreaColumns(NetworkData& net, SparseMatrix& factored, GSFMatrix& table, LoadOf loadOf, ColumnOf columnOf,
                bool writeShares) {
    const GSFLayout& layout = net.m_layout;
    const int branchRows = layout.BranchRows();
    // The interface rows follow the branch rows. They are cleared too, although the solve below
    // writes only branch rows.
    const int zeroRows = branchRows + static_cast<int>(net.m_interfaces.size());
    const int n = static_cast<int>(net.m_buses.size());
    std::vector<ColumnTask> tasks;
    for (size_t k = 0; k < net.m_loadAreas.size(); ++k) {
        const NetworkLoadArea& area = net.m_loadAreas[k];
        const bool external = area.m_region >= 0 && area.m_region < static_cast<int>(net.m_regions.size()) &&
                              net.m_regions[static_cast<size_t>(area.m_region)].ExternalSys != 0;
        // Columns of areas in external regions are neither cleared nor solved.
        if (external) continue;
        const int column = columnOf(static_cast<int>(k));
        ZeroColumn(table, column, zeroRows);
        std::vector<double> rhs;
        int chosen = 0;
        // Fills `rhs` with one weight per bus. A negative result skips the area; zero and positive
        // results choose between the two ways of storing shares below.
        const int weights = AreaColumnWeights(net, static_cast<int>(k), loadOf, rhs, chosen);
        if (weights < 0) continue;  // an area without buses keeps its zero column
        if (writeShares && weights == 0) {
            for (NetworkBusLoad& load : net.m_busLoads) {
                if (load.m_loadArea != static_cast<int>(k) || load.m_busIndex < 0) continue;
                const double value = rhs[static_cast<size_t>(load.m_busIndex)];
                // Loads whose bus has no positive weight keep their previous share.
                if (value > 0) load.m_share = static_cast<float>(value);
            }
        } else if (writeShares) {
            // Here the shares go through each bus's own load entry, and zero weights are written
            // as well.
            for (int j = 0; j < n; ++j) {
                const NetworkBus& bus = net.m_buses[static_cast<size_t>(j)];
                if (bus.m_loadArea != static_cast<int>(k)) continue;
                if (bus.m_busLoad >= 0 && bus.m_busLoad < static_cast<int>(net.m_busLoads.size())) {
                    net.m_busLoads[static_cast<size_t>(bus.m_busLoad)].m_share = static_cast<float>(rhs[static_cast<size_t>(j)]);
                }
            }
        }
        ColumnTask task;
        task.m_column = column;
        task.m_rhs = AreaColumnPattern(net, rhs, chosen);
        tasks.push_back(std::move(task));
    }
    // Tested after the loop so that the shares are updated even when there are no branch rows to
    // solve.
    if (branchRows == 0) return 0;
    return SolveColumns(net, factored, tasks, table);
}

}  // namespace

// Weights each area's buses by the MW of their loads, writes to the area's column in the main
// table and stores the resulting shares. `factored` must already be factored.
int BuildAreaGSF(NetworkData& net, SparseMatrix& factored) {
    return AreaColumns(
        net, factored, net.m_gsf, [](const NetworkBusLoad& load) { return load.MW; },
        [&net](int k) { return net.m_loadAreas[static_cast<size_t>(k)].m_column; }, true);
}

// Same calculation for one alternative load distribution, in a table of its own where column k is
// area k. Load shares are left alone. An index out of range counts as nothing to do and returns 0.
int BuildDistributionAreaGSF(NetworkData& net, SparseMatrix& factored, int distribution) {
    if (distribution < 0 || distribution >= static_cast<int>(net.m_loadDistributions.size())) return 0;
    BusLoadDistribution& dist = net.m_loadDistributions[static_cast<size_t>(distribution)];
    const size_t areas = net.m_loadAreas.size();
    // Adds missing area columns as zeros; values already present are kept.
    for (auto& row : dist.m_gsfRows) row.resize(areas, 0.0f);
    GSFMatrix table(std::move(dist.m_gsfRows));
    const int result = AreaColumns(
        net, factored, table,
        [&dist](const NetworkBusLoad& load) {
            auto found = dist.m_busLoad.find(load.BusID);
            // A bus missing from the distribution weighs nothing.
            return found == dist.m_busLoad.end() ? 0.0f : found->second;
        },
        [](int k) { return k; }, false);
    // The rows were moved into `table`, so they must be moved back whatever the result; otherwise
    // the distribution would lose them.
    dist.m_gsfRows = table.TakeRows();
    return result;
}
