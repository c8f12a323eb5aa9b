// The loss coefficient matrix of one network state. Per modelling island: the
// Jacobian J of the branch susceptances with the island's reference bus held
// fixed, and L = sum over loss-modelled branches of G (e_from - e_to)(...)^T
// with G = R / X^2, so that an angle pattern theta loses theta' L theta. For a
// unit injection at entry i, theta_i = J^-1 (e_i + f) (f: the withdrawal at
// the distributed reference buses), and C(i, j) = theta_j' L theta_i is read
// from u_i = J^-1 (L theta_i). One factorisation per island serves every
// right-hand side; the right-hand sides are solved in batches.
#include <cmath>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "common/Log.h"
#include "common/OpenForWriting.h"
#include "engine/network/FilePtr.h"
#include "engine/network/ExtFlow.h"
#include "engine/network/LossModel.h"
#include "engine/network/NetworkModel.h"
#include "engine/sparse/SparseMatrix.h"

namespace {

// Right-hand sides handled per solve. The two work blocks in Coefficients hold this many vectors
// of the island's size, so it also sets their memory use.
constexpr int kBatch = 64;

// One sparse row of L: (local bus, value) in order of first appearance.
using SparseRow = std::vector<std::pair<int, double>>;

// The work on one island, to be called in order: BuildJacobian, BuildLossRows, Coefficients. The
// object keeps references to the network, the island and the numbering, so all three must outlive
// it.
class IslandLosses {
public:
    IslandLosses(const NetworkData& net, const ModelingIsland& island, const std::vector<int>& local)
        : m_net(net), m_island(island), m_local(local), m_size(static_cast<int>(island.m_buses.size())) {}

    // 0 with J factored; 1 after the error line.
    int BuildJacobian();
    // False when the island has no loss-modelled branch.
    bool BuildLossRows();
    void Coefficients(const std::vector<int>& injectionColumns, const std::vector<double>& externalAngles,
                      std::vector<std::vector<float>>& c, std::vector<float>& e);

private:
    // The numbering covers the buses of all islands at once, so a position alone does not show
    // that a bus belongs here; the island id has to match too.
    bool InIsland(int bus) const {
        return bus >= 0 && m_net.m_buses[static_cast<size_t>(bus)].m_islandId == m_island.m_id && m_local[static_cast<size_t>(bus)] >= 0;
    }
    // theta = J^-1 rhs for `count` right-hand sides stored one after the other.
    void Solve(std::vector<double>& block, int count) { m_jacobian->Solve(block.data(), count); }
    // Computes g = L theta. The two must be different arrays, as later rows still read theta after
    // g[k] is written.
    void ApplyL(const double* theta, double* g) const {
        for (int k = 0; k < m_size; ++k) {
            double sum = 0.0;
            for (const auto& [other, value] : m_rows[static_cast<size_t>(k)]) sum += value * theta[other];
            g[k] = sum;
        }
    }
    // The product f' u: what the withdrawals at the distributed reference buses add to every
    // coefficient read from u.
    double Withdrawal(const double* u) const {
        double c = 0.0;
        for (int i = 0; i < m_size; ++i) c += m_f[static_cast<size_t>(i)] * u[i];
        return c;
    }

    const NetworkData& m_net;
    const ModelingIsland& m_island;
    // Network bus index to position within its island, from 0; -1 for a bus in no island.
    const std::vector<int>& m_local;
    int m_size;
    std::unique_ptr<SparseMatrix> m_jacobian;
    std::vector<SparseRow> m_rows;
    // One withdrawal per local bus, negative; all 0 without a distributed reference.
    std::vector<double> m_f;
};

int IslandLosses::BuildJacobian() {
    m_jacobian = SparseMatrix::Create(m_size);
    if (m_jacobian == nullptr) {
        LogError("Failed to Create Base Jacobian Matrix object.");
        return 1;
    }
    m_jacobian->Clear();
    const bool monteCarlo = m_net.m_params.m_monteCarlo;
    for (const Branch& br : m_net.m_branches) {
        // Branches without loss modelling count here too, as they shape the angles. DC lines do
        // not, since their flow does not follow from an angle difference.
        if (br.m_type == kBranchDCLine || !br.IsModeled(0, monteCarlo)) continue;
        if (!InIsland(br.m_fromBusIndex) || !InIsland(br.m_toBusIndex)) continue;
        // Matrix rows and columns count from 1, local positions from 0: the bus at position 0 has
        // row 1.
        const int i = m_local[static_cast<size_t>(br.m_fromBusIndex)] + 1;
        const int j = m_local[static_cast<size_t>(br.m_toBusIndex)] + 1;
        // A reactance near 0 is raised to 1e-6, which caps the susceptance at 1e6 and avoids a
        // division by zero.
        const double x = std::fabs(br.X) < 1e-6 ? 1e-6 : br.X;
        const double y = 1.0 / x;
        const bool fromRef = m_net.m_buses[static_cast<size_t>(br.m_fromBusIndex)].m_reference != 0;
        const bool toRef = m_net.m_buses[static_cast<size_t>(br.m_toBusIndex)].m_reference != 0;
        // With X = 0.1, y is 10: two ordinary ends get +10 on both diagonals and -10 off them.
        // When one end is a reference bus, only the other end's diagonal gets +10, which leaves
        // the reference uncoupled from the rest.
        if (fromRef) {
            *m_jacobian->GetElement(j, j) += y;
        } else if (toRef) {
            *m_jacobian->GetElement(i, i) += y;
        } else {
            *m_jacobian->GetElement(i, i) += y;
            *m_jacobian->GetElement(j, j) += y;
            *m_jacobian->GetElement(i, j) -= y;
            *m_jacobian->GetElement(j, i) -= y;
        }
    }
    // The reference gets no off-diagonal terms, so its row needs a diagonal of its own or the
    // matrix would be singular. Setting it rather than adding makes its angle equal its right-hand
    // side.
    const int s = m_local[static_cast<size_t>(m_island.m_swingBus)] + 1;
    *m_jacobian->GetElement(s, s) = 1.0;
    if (m_jacobian->Factor() != kSparseOkay) {
        LogError("Error in factorizing Jacobian matrix.");
        m_jacobian.reset();
        return 1;
    }
    return 0;
}

bool IslandLosses::BuildLossRows() {
    m_rows.assign(static_cast<size_t>(m_size), {});
    bool any = false;
    const bool monteCarlo = m_net.m_params.m_monteCarlo;
    // A reference bus becomes -1 and so gets neither a row nor a column entry in L; its angle
    // cannot affect the losses.
    auto end = [this](int bus) { return m_net.m_buses[static_cast<size_t>(bus)].m_reference != 0 ? -1 : m_local[static_cast<size_t>(bus)]; };
    // Adds to an existing entry if there is one, so parallel branches accumulate. A linear search
    // will do, since a row holds just the bus itself and its neighbours.
    auto add = [this](int k, int at, double value) {
        SparseRow& row = m_rows[static_cast<size_t>(k)];
        for (auto& entry : row) {
            if (entry.first == at) {
                entry.second += value;
                return;
            }
        }
        row.emplace_back(at, value);
    };
    for (const Branch& br : m_net.m_branches) {
        if (br.m_type == kBranchDCLine || !br.IsModeled(0, monteCarlo) || br.m_lossModeled == 0) continue;
        if (!InIsland(br.m_fromBusIndex) || !InIsland(br.m_toBusIndex)) continue;
        any = true;
        // R = 0.01 and X = 0.1 give G = 1. The casts keep the square of X in double precision.
        const double g = static_cast<double>(br.R) / (static_cast<double>(br.X) * br.X);
        const int a = end(br.m_fromBusIndex);
        const int b = end(br.m_toBusIndex);
        // Row k = G (e_k - e_other) for each non-reference end k.
        for (int k : {a, b}) {
            if (k < 0) continue;
            // For k = a this adds +G at a and -G at b, for k = b it adds -G at a and +G at b, so L
            // stays symmetric. With one end a reference, only +G on the other end's diagonal is
            // left.
            const double x = k == a ? g : -g;
            if (a >= 0) add(k, a, x);
            if (b >= 0) add(k, b, -x);
        }
    }
    return any;
}

// Adds this island's part to c and e. Each injection pattern is solved for its angles, multiplied
// by L and solved again; since J is symmetric, the result read at bus j, plus the withdrawal term,
// is the coefficient with an injection at j. Load areas take the same path with a weighted pattern
// in place of a single bus. BuildJacobian and BuildLossRows must have succeeded before.
void IslandLosses::Coefficients(const std::vector<int>& injectionColumns, const std::vector<double>& externalAngles,
                                std::vector<std::vector<float>>& c, std::vector<float>& e) {
    const NetworkData& net = m_net;
    const int h = m_island.m_id;
    const int t = static_cast<int>(net.m_layout.m_injectionBuses.size());
    const int areas = static_cast<int>(net.m_loadAreas.size());
    const bool distributed = net.m_params.m_distributedReference;
    const bool withExternal = !externalAngles.empty();
    // Rows are stored from the diagonal on, so C(2, 5) lies in c[2][3]. The caller must keep j at
    // or above i.
    auto setC = [&c](int i, int j, double value) {
        c[static_cast<size_t>(i)][static_cast<size_t>(j - i)] = static_cast<float>(value);
    };
    m_f.assign(static_cast<size_t>(m_size), 0.0);
    if (distributed) {
        double total = 0.0;
        std::vector<char> used(m_f.size(), 0);
        for (const DistributedReferenceBus& ref : net.m_distributedReference) {
            if (ref.m_busIndex < 0 || net.m_buses[static_cast<size_t>(ref.m_busIndex)].m_islandId != h) continue;
            const size_t l = static_cast<size_t>(m_local[static_cast<size_t>(ref.m_busIndex)]);
            m_f[l] = -ref.m_weight;
            used[l] = 1;
            total += ref.m_weight;
        }
        // Each withdrawal divided once by the island's total weight.
        if (total != 0.0) {
            // Weights of 3 and 1 total 4 and give the withdrawals -0.75 and -0.25.
            for (size_t l = 0; l < m_f.size(); ++l) {
                if (used[l] != 0) m_f[l] /= total;
            }
        }
        // The swing bus's angle is held fixed, so its own share must not appear on the right-hand
        // side. Its weight stays in the total, and the other shares remain fractions of the whole.
        m_f[static_cast<size_t>(m_local[static_cast<size_t>(m_island.m_swingBus)])] = 0.0;
    }
    const size_t m = static_cast<size_t>(m_size);
    std::vector<double> theta(m * kBatch), u(m * kBatch);
    // Injection buses, in batches.
    for (size_t first = 0; first < injectionColumns.size(); first += kBatch) {
        // 150 columns go through as batches of 64, 64 and 22.
        const int count = static_cast<int>(std::min<size_t>(kBatch, injectionColumns.size() - first));
        for (int q = 0; q < count; ++q) {
            // Starting from the withdrawals and adding 1 also suits an injection at a distributed
            // reference bus: with a share of 0.25, its entry becomes 0.75.
            std::copy(m_f.begin(), m_f.end(), theta.begin() + static_cast<std::ptrdiff_t>(q * m));
            const int bus = net.m_layout.m_injectionBuses[static_cast<size_t>(injectionColumns[first + static_cast<size_t>(q)])];
            // If the bus is the reference, this only sets its own angle, which L does not read, so
            // the product with L is the same as without it.
            theta[static_cast<size_t>(q) * m + static_cast<size_t>(m_local[static_cast<size_t>(bus)])] += 1.0;
        }
        Solve(theta, count);
        // From here to the second solve, u holds L theta. The external sum below needs it in that
        // state, as the solve overwrites it.
        for (int q = 0; q < count; ++q) ApplyL(&theta[static_cast<size_t>(q) * m], &u[static_cast<size_t>(q) * m]);
        for (int q = 0; q < count; ++q) {
            if (!withExternal) break;
            const int w = injectionColumns[first + static_cast<size_t>(q)];
            // E is single precision: each double product is added to it in turn.
            float sum = e[static_cast<size_t>(w)];
            for (size_t i = 0; i < m; ++i) {
                // Position i in u belongs to m_buses[i] of the island, while the external angles
                // are indexed by network bus.
                sum = static_cast<float>(static_cast<double>(sum) +
                                         externalAngles[static_cast<size_t>(m_island.m_buses[i])] * u[static_cast<size_t>(q) * m + i]);
            }
            e[static_cast<size_t>(w)] = sum;
        }
        Solve(u, count);
        for (int q = 0; q < count; ++q) {
            const int w = injectionColumns[first + static_cast<size_t>(q)];
            const double* uq = &u[static_cast<size_t>(q) * m];
            // The same for every coefficient of this injection, so it is computed once per vector
            // and not once per pair.
            const double shift = distributed ? Withdrawal(uq) : 0.0;
            for (int v : injectionColumns) {
                // The matrix is symmetric and only its upper half is stored. The pair is covered
                // when the lower column takes the role of w.
                if (v < w) continue;
                const int bus = net.m_layout.m_injectionBuses[static_cast<size_t>(v)];
                setC(w, v, uq[m_local[static_cast<size_t>(bus)]] + shift);
            }
        }
    }
    // Load areas: the listed bus-load records of the island, with weights.
    auto externalArea = [&net](int a) {
        // An area whose region is outside the region list counts as not external and is kept.
        const int region = net.m_loadAreas[static_cast<size_t>(a)].m_region;
        return region >= 0 && region < static_cast<int>(net.m_regions.size()) && net.m_regions[static_cast<size_t>(region)].ExternalSys != 0;
    };
    std::vector<std::vector<int>> records(static_cast<size_t>(areas));
    std::vector<int> listed;  // record positions, area after area
    std::vector<double> weight(net.m_busLoads.size(), 0.0);
    for (int a = 0; a < areas; ++a) {
        if (externalArea(a)) continue;
        double sum = 0.0;
        for (size_t r = 0; r < net.m_busLoads.size(); ++r) {
            const NetworkBusLoad& load = net.m_busLoads[r];
            // Written as a negated comparison so that a NaN load is dropped together with zero and
            // negative ones.
            if (load.m_loadArea != a || !(load.MW > 0) || load.m_busIndex < 0) continue;
            if (net.m_buses[static_cast<size_t>(load.m_busIndex)].m_islandId != h) continue;
            records[static_cast<size_t>(a)].push_back(static_cast<int>(r));
            listed.push_back(static_cast<int>(r));
            weight[r] = static_cast<double>(load.MW) * load.m_nilaFactor;
            sum += weight[r];
        }
        if (records[static_cast<size_t>(a)].empty()) continue;
        // Weights are normalised over the records of this island alone, so an area spread over two
        // islands has weights adding up to 1 in each. Records weighing 30 and 10 get 0.75 and
        // 0.25.
        if (sum > 0) {
            for (int r : records[static_cast<size_t>(a)]) weight[static_cast<size_t>(r)] /= sum;
        } else {
            int buses = 0;
            for (const NetworkBus& bus : net.m_buses) buses += bus.m_loadArea == a ? 1 : 0;
            for (int r : records[static_cast<size_t>(a)]) weight[static_cast<size_t>(r)] = buses > 0 ? 1.0 / buses : 0.0;
        }
    }
    // Response of every area at every listed record.
    std::vector<std::vector<double>> response(net.m_busLoads.size());
    std::vector<double> single(m), gsingle(m);
    for (int a = 0; a < areas; ++a) {
        if (records[static_cast<size_t>(a)].empty()) continue;
        // The pattern is the withdrawals plus the area's weights, an injection of 1 in total
        // spread over its buses.
        single = m_f;
        for (int r : records[static_cast<size_t>(a)]) {
            const int bus = net.m_busLoads[static_cast<size_t>(r)].m_busIndex;
            // An injection at a reference bus moves no other angle, so it is left out of the
            // right-hand side.
            if (net.m_buses[static_cast<size_t>(bus)].m_reference != 0) continue;
            single[static_cast<size_t>(m_local[static_cast<size_t>(bus)])] += weight[static_cast<size_t>(r)];
        }
        Solve(single, 1);
        ApplyL(single.data(), gsingle.data());
        Solve(gsingle, 1);
        const double shift = distributed ? Withdrawal(gsingle.data()) : 0.0;
        for (int r : listed) {
            std::vector<double>& values = response[static_cast<size_t>(r)];
            // Areas without records on this island stay at 0 here, so the sums below can run over
            // all areas.
            values.resize(static_cast<size_t>(areas), 0.0);
            const int bus = net.m_busLoads[static_cast<size_t>(r)].m_busIndex;
            values[static_cast<size_t>(a)] = gsingle[static_cast<size_t>(m_local[static_cast<size_t>(bus)])] + shift;
        }
        for (int w : injectionColumns) {
            const int bus = net.m_layout.m_injectionBuses[static_cast<size_t>(w)];
            // Area columns follow the t injection columns: with t = 3, area 0 is column 3. Every w
            // is below t, so the pair lies in the stored upper half.
            setC(w, t + a, gsingle[static_cast<size_t>(m_local[static_cast<size_t>(bus)])] + shift);
        }
    }
    for (int a = 0; a < areas; ++a) {
        for (int r : records[static_cast<size_t>(a)]) {
            const int bus = net.m_busLoads[static_cast<size_t>(r)].m_busIndex;
            // Without a distributed reference, the response at a reference bus is 0 and the record
            // adds nothing. With one, the response is the withdrawal term, and the record's weight
            // is needed for that term to count in full.
            if (net.m_buses[static_cast<size_t>(bus)].m_reference != 0 && !distributed) continue;
            const std::vector<double>& values = response[static_cast<size_t>(r)];
            for (int b = a; b < areas; ++b) {
                float& target = c[static_cast<size_t>(t + a)][static_cast<size_t>(b - a)];
                // Adds instead of setting, both over the area's records and over islands, so c has
                // to start at zero. The running sum is rounded to single precision after each
                // product.
                target = static_cast<float>(target + values[static_cast<size_t>(b)] * weight[static_cast<size_t>(r)]);
            }
        }
    }
}

// Angles of the external systems' injections (empty when there are none or
// parameter 440 is set); `failed` when the B matrix could not be built.
std::vector<double> ExternalAngles(NetworkData& net, bool& failed) {
    failed = false;
    // An empty result with failed still false means that there is no external part; the caller
    // then goes on and leaves E at 0 for the island.
    if (!net.HasExternalElements() || net.m_params.m_resetBaseFlowToZero) return {};
    ExtFlow::ScaleInitialGeneration(net);
    std::vector<double> injections;
    ExtFlow::CalcExternalInjections(net, injections);
    std::unique_ptr<SparseMatrix> matrix;
    std::vector<double> angles(net.m_buses.size(), 0.0);
    // The injections and angles cover the whole network by bus index, unlike the island solves
    // with their local positions.
    if (BuildBMatrix(net, matrix, true, false) != 0 || matrix->Solve(injections.data(), angles.data()) != kSparseOkay) {
        failed = true;
        return {};
    }
    for (size_t j = 0; j < angles.size(); ++j) {
        if (net.m_buses[j].m_reference != 0) angles[j] = 0.0;
    }
    return angles;
}

// A file that cannot be created is not reported: the matrix is written, and
// the comparison before the next run finds no fitting reference buses.
void WriteReferenceBuses(const NetworkData& net, int injectionBuses) {
    FileWriter out;
    std::string openError;
    if (!out.TryOpen(net.m_params.m_caseFolder + LossModel::kReferenceFile, WriteMode::Truncate, openError)) return;
    if (net.m_params.m_distributedReference) {
        // The first line holds the number of reference buses and of injection buses, then one line
        // follows per reference bus. Two references and 120 injection buses start with 2 , 120.
        // Without a distributed reference, the swing bus is written alone with weight 1.00.
        out << net.m_distributedReference.size() << " , " << injectionBuses << "\n";
        for (const DistributedReferenceBus& ref : net.m_distributedReference) out << ref.m_busIndex << " , " << ref.m_weight << "\n";
    } else {
        out << "1 , " << injectionBuses << "\n" << net.m_swingBus << " , 1.00\n";
    }
}

}  // namespace

// Groups the injection columns by island, lets each usable island add its part to shared arrays,
// then writes the matrix file. An island that is skipped or fails leaves its coefficients at 0 and
// does not change the result; 1 is returned only when the matrix file cannot be opened or written.
int LossModel::CalculateLossMatrix(NetworkData& net) {
    // Start and end are taken in whole seconds; the time shown is their difference.
    const std::time_t start = std::time(nullptr);
    const GSFLayout& layout = net.m_layout;
    const int t = layout.InjectionColumns();
    const int areas = static_cast<int>(net.m_loadAreas.size());
    if (net.m_sysTopo.Islands().empty()) {
        net.m_sysTopo.SetOwner(net);
        net.m_sysTopo.buildTopo();
    }
    const auto& islands = net.m_sysTopo.Islands();
    std::vector<std::vector<int>> columnsOf(islands.size());
    for (size_t k = 0; k < islands.size(); ++k) {
        // External islands keep an empty column list, and the main loop passes over them.
        if (islands[k].m_external != 0) continue;
        for (int c = 0; c < t; ++c) {
            const int bus = layout.m_injectionBuses[static_cast<size_t>(c)];
            if (net.m_buses[static_cast<size_t>(bus)].m_islandId == islands[k].m_id) columnsOf[k].push_back(c);
        }
    }
    std::vector<int> local(net.m_buses.size(), -1);
    for (const ModelingIsland& island : islands) {
        // Positions start again at 0 in each island; they become the rows of that island's
        // matrices.
        for (size_t p = 0; p < island.m_buses.size(); ++p) local[static_cast<size_t>(island.m_buses[p])] = static_cast<int>(p);
    }
    std::cout << "Loss Matrix Calculation in Progress..." << std::flush;
    std::vector<float> e(static_cast<size_t>(t), 0.0f);
    std::vector<std::vector<float>> c(static_cast<size_t>(t + areas));
    // Only the upper half is kept: with 3 injection columns and 2 areas, the rows hold 5, 4, 3, 2
    // and 1 values.
    for (int r = 0; r < t + areas; ++r) c[static_cast<size_t>(r)].assign(static_cast<size_t>(t + areas - r), 0.0f);
    for (size_t k = 0; k < islands.size(); ++k) {
        const ModelingIsland& island = islands[k];
        // An island of one bus has no branch to lose power on, and without a swing bus there is no
        // angle to hold fixed.
        if (island.m_external != 0 || columnsOf[k].empty() || island.m_buses.size() <= 1 || island.m_swingBus < 0) continue;
        IslandLosses losses(net, island, local);
        if (losses.BuildJacobian() != 0) continue;
        // Tested before the external angles are formed, so an island without loss branches does
        // not pay for that solve.
        if (!losses.BuildLossRows()) continue;
        // The external angles are formed for each island that has loss
        // branches; without them the island contributes nothing.
        bool externalFailed = false;
        const std::vector<double> externalAngles = ExternalAngles(net, externalFailed);
        if (externalFailed) continue;
        losses.Coefficients(columnsOf[k], externalAngles, c, e);
    }
    const long long seconds = static_cast<long long>(std::time(nullptr) - start);
    const std::string path = net.m_params.m_caseFolder + kMatrixFile;
    std::string openError;
    FilePtr file(OpenStdioForWriting(path, "wb", openError));
    if (!file) {
        LogOpenError(openError);
        LogError("Can't open file: " + path);
        return 1;
    }
    // The file holds 4-byte values: this head with the bus ids, the rows of C, then E. With 3
    // injection columns and 2 areas, that is 5 + 15 + 3 values, or 92 bytes.
    std::vector<std::int32_t> head = {1, t};
    for (int bus : layout.m_injectionBuses) head.push_back(net.m_buses[static_cast<size_t>(bus)].BusID);
    bool ok = std::fwrite(head.data(), 4, head.size(), file.get()) == head.size();
    // Once a write falls short, ok stays false and the remaining writes are passed over.
    for (const auto& row : c) ok = ok && std::fwrite(row.data(), 4, row.size(), file.get()) == row.size();
    ok = ok && std::fwrite(e.data(), 4, e.size(), file.get()) == e.size();
    // The close comes first in the test so that it happens even after a failed write, and because
    // buffered data may fail only then. Releasing the pointer keeps the file from being closed
    // twice.
    if (std::fclose(file.release()) != 0 || !ok) {
        LogError("Can't write file: " + path);
        return 1;
    }
    std::cout << "\nLoss Matrix Calculation Time: " << seconds << " s\n" << std::flush;
    LogQuiet("Loss Matrix Calculation Time: " + std::to_string(seconds) + " s.");
    // Written last, so a failed matrix write leaves the reference file as it was.
    WriteReferenceBuses(net, t);
    return 0;
}
