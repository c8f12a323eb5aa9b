// Shift-factor set-up on synthetic meshed networks: B-matrix build and
// factorisation, and the full shift-factor table with every branch monitored,
// on one thread and on all of them. A sample of rows is checked against an
// independent solve (dense LU at 2,000 buses, conjugate gradients at 10,000).
// Then the network of the hour on the same table: its capture (factorisation
// and the start-up factors the cleaning zeroed), the memory it keeps, and one
// branch out and back.
//
//   network_gsf_bench [buses branches]...   (default: 2000 3000 10000 13000)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Log.h"
#include "engine/network/NetworkModel.h"
#include "engine/network/NetworkOfHour.h"
#include "engine/sparse/SparseMatrix.h"

namespace {

using Clock = std::chrono::steady_clock;

// A steady clock does not jump when the system time is changed, so a difference of two readings is
// a true elapsed time.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Buses on a grid; a random spanning tree over grid neighbours, then extra
// branches between near neighbours up to the branch count. Bus 1 is the swing;
// every bus has a unit, so every bus has a column.
void Synthetic(NetworkData& net, int buses, int branches, unsigned seed) {
    // The generator is used raw, with remainders instead of library distributions, so one seed
    // draws the same sequence with whichever standard library is in use.
    std::mt19937 rng(seed);
    // For 2,000 buses the square root is 44.7 and the width 45: bus index j lies in column j % 45
    // and row j / 45, and the last row may be short.
    const int width = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(buses))));
    NetworkRegion region;
    region.Name = "R";
    net.m_regions.push_back(region);
    NetworkLoadArea area;
    area.Name = "A";
    area.m_region = 0;
    net.m_loadAreas.push_back(area);
    for (int j = 0; j < buses; ++j) {
        NetworkBus bus;
        bus.BusID = j + 1;
        bus.Name = "B" + std::to_string(j + 1);
        bus.Type = j == 0 ? 3 : 1;
        bus.m_loadArea = 0;
        net.m_buses.push_back(bus);
        net.m_busKey[j + 1] = j;
    }
    // Index 0 is the swing throughout: Multiply, SolveCG, DenseLU and the row check in Run name it
    // as a literal 0, so moving the swing means changing them too.
    net.m_swingBus = 0;
    // Takes zero-based bus indices and stores both these and the one-based bus IDs. A pair drawn
    // twice becomes two parallel branches, whose susceptances the check solvers add up.
    auto add = [&net, &rng](int f, int t) {
        Branch br;
        br.BranchID = static_cast<int>(net.m_branches.size()) + 1;
        br.FromBus = f + 1;
        br.ToBus = t + 1;
        br.CKT = "1";
        br.m_nameKey = std::to_string(f + 1) + "_" + std::to_string(t + 1) + "_1";
        br.m_fromBusIndex = f;
        br.m_toBusIndex = t;
        // The remainder runs from 0 to 999, so the reactance passed lies between 0.005 and 0.1049.
        // It has to stay above zero because the solvers divide by X.
        br.SetReactance(0.005f + static_cast<float>(rng() % 1000) * 1e-4f);
        br.m_monitored = 1;
        br.m_recorded = 1;
        br.RateA = br.RateB = br.RateC = 100;
        net.m_branches.push_back(br);
    };
    // Each bus is joined to one with a lower index, so by induction every bus reaches bus 0.
    // Without that path the grounded matrix would be singular.
    for (int j = 1; j < buses; ++j) {
        const int left = (j % width) > 0 ? j - 1 : -1;
        const int up = j - width >= 0 ? j - width : -1;
        // In the first row or column one neighbour is -1 and the maximum picks the other. With
        // width 45, bus 45 can only join bus 0, while bus 46 joins 45 or 1 by a random bit.
        int to = left >= 0 && up >= 0 ? ((rng() & 1) ? left : up) : std::max(left, up);
        add(to, j);
    }
    const int offsets[] = {1, width, width + 1, width - 1, 2, 2 * width};
    // The tree already gave buses - 1 branches: with 2,000 buses and 3,000 branches, 1,001 are
    // added here. A smaller branch count than the tree's adds nothing and leaves the tree as it
    // is.
    while (static_cast<int>(net.m_branches.size()) < branches) {
        const int f = static_cast<int>(rng() % static_cast<unsigned>(buses));
        const int t = f + offsets[rng() % 6];
        // A far end beyond the last bus is dropped and drawn again, so the loop still ends on the
        // exact branch count.
        if (t < buses) add(f, t);
    }
    for (int j = 0; j < buses; ++j) {
        NetworkUnit unit;
        unit.m_busIndex = j;
        unit.MaxCap = 100;
        net.m_units.push_back(unit);
        if (j % 3 == 1) {
            NetworkBusLoad load;
            load.BusID = j + 1;
            load.m_busIndex = j;
            load.m_loadArea = 0;
            load.MW = 10.0f + static_cast<float>(j % 11);
            load.m_nilaFactor = 1.0f;
            // The position is taken before the load is appended, so it is the index the load is
            // about to get.
            net.m_buses[static_cast<size_t>(j)].m_busLoad = static_cast<int>(net.m_busLoads.size());
            net.m_busLoads.push_back(load);
        }
    }
}

// y = B x over the non-swing buses (swing entries stay 0).
void Multiply(const NetworkData& net, const std::vector<double>& x, std::vector<double>& y) {
    std::fill(y.begin(), y.end(), 0.0);
    for (const Branch& br : net.m_branches) {
        // The matrix is never formed: each branch adds its own flow at one end and takes it off at
        // the other, so a product costs one pass over the branches.
        const double b = 1.0 / br.X;
        const int f = br.m_fromBusIndex, t = br.m_toBusIndex;
        const double d = b * (x[static_cast<size_t>(f)] - x[static_cast<size_t>(t)]);
        y[static_cast<size_t>(f)] += d;
        y[static_cast<size_t>(t)] -= d;
    }
    // Dropping the swing row keeps the residual and search direction at 0 there. Together with a
    // zero in x[0], this makes the product that of the grounded matrix.
    y[0] = 0.0;
}

// Conjugate gradients on the grounded Laplacian (symmetric positive definite).
std::vector<double> SolveCG(const NetworkData& net, std::vector<double> rhs) {
    const size_t n = rhs.size();
    rhs[0] = 0.0;
    std::vector<double> x(n, 0.0), r = rhs, p = rhs, ap(n);
    double rr = 0;
    for (double v : r) rr += v * v;
    // The test is on squared norms, so 1e-26 means a residual 1e-13 of the starting one. A zero
    // right-hand side gives rr = 0, skips the loop and returns zeros.
    const double stop = rr * 1e-26;
    for (int it = 0; it < 20000 && rr > stop; ++it) {
        Multiply(net, p, ap);
        double pap = 0;
        for (size_t i = 0; i < n; ++i) pap += p[i] * ap[i];
        const double alpha = rr / pap;
        double rrNew = 0;
        for (size_t i = 0; i < n; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * ap[i];
            rrNew += r[i] * r[i];
        }
        // This needs the old rr for its ratio, so rr may only be replaced afterwards.
        for (size_t i = 0; i < n; ++i) p[i] = r[i] + (rrNew / rr) * p[i];
        rr = rrNew;
    }
    x[0] = 0.0;
    return x;
}

// Dense LU with partial pivoting of the grounded B matrix (row-major n x n).
struct DenseLU {
    // Members are initialised in the order of declaration, and the sizes of a and piv are computed
    // from n, so n must stay first.
    int n = 0;
    std::vector<double> a;
    std::vector<int> piv;
    explicit DenseLU(const NetworkData& net) : n(static_cast<int>(net.m_buses.size())), a(static_cast<size_t>(n) * n, 0.0), piv(static_cast<size_t>(n)) {
        auto at = [this](int r, int c) -> double& { return a[static_cast<size_t>(r) * n + c]; };
        for (const Branch& br : net.m_branches) {
            const double b = 1.0 / br.X;
            const int f = br.m_fromBusIndex, t = br.m_toBusIndex;
            at(f, f) += b;
            at(t, t) += b;
            at(f, t) -= b;
            at(t, f) -= b;
        }
        // Clearing the swing's row and column and putting 1 on the diagonal cuts it off from the
        // other equations; its entry in a solution is then just its right-hand side.
        for (int k = 0; k < n; ++k) at(0, k) = at(k, 0) = 0.0;
        at(0, 0) = 1.0;
        for (int c = 0; c < n; ++c) {
            int p = c;
            for (int r = c + 1; r < n; ++r) {
                if (std::fabs(at(r, c)) > std::fabs(at(p, c))) p = r;
            }
            piv[static_cast<size_t>(c)] = p;
            if (p != c) {
                for (int k = 0; k < n; ++k) std::swap(at(c, k), at(p, k));
            }
            const double inv = 1.0 / at(c, c);
            for (int r = c + 1; r < n; ++r) {
                const double f = at(r, c) * inv;
                // The network matrix is sparse, so many multipliers are zero; skipping them saves
                // the whole inner loop, and the entry is already zero.
                if (f == 0.0) continue;
                // The multiplier takes the place of the entry just eliminated, where Solve reads
                // it. The update below starts at c + 1 so as not to overwrite it.
                at(r, c) = f;
                double* rowR = &at(r, 0);
                const double* rowC = &at(c, 0);
                for (int k = c + 1; k < n; ++k) rowR[k] -= f * rowC[k];
            }
        }
    }
    // Works on its own copy of the right-hand side, which becomes the solution. The factors stay
    // unchanged, so each further sample costs about n squared steps instead of n cubed.
    std::vector<double> Solve(std::vector<double> x) const {
        for (int c = 0; c < n; ++c) {
            std::swap(x[static_cast<size_t>(c)], x[static_cast<size_t>(piv[static_cast<size_t>(c)])]);
            for (int r = c + 1; r < n; ++r) x[static_cast<size_t>(r)] -= a[static_cast<size_t>(r) * n + c] * x[static_cast<size_t>(c)];
        }
        // Back substitution goes from the last row up, because row r needs the finished values of
        // the rows after it.
        for (int r = n - 1; r >= 0; --r) {
            double s = x[static_cast<size_t>(r)];
            for (int k = r + 1; k < n; ++k) s -= a[static_cast<size_t>(r) * n + k] * x[static_cast<size_t>(k)];
            x[static_cast<size_t>(r)] = s / a[static_cast<size_t>(r) * n + r];
        }
        return x;
    }
};

// A failed step or a mismatch ends the whole process with status 1, so the sizes after it are not
// run.
void Run(int buses, int branches) {
    std::printf("Network: %d buses, %d branches (all monitored)\n", buses, branches);
    NetworkData net;
    Synthetic(net, buses, branches, 20240611u);
    net.m_sysTopo.Initialize(net);
    PrepareMonitoredElements(net, false, false);
    PrepareInjectionBuses(net, false);
    std::printf("  table: %d rows x %d columns (%.0f MB)\n", net.m_layout.m_totalRows, net.m_layout.m_totalColumns,
                4.0 * net.m_layout.m_totalRows * net.m_layout.m_totalColumns / 1e6);

    auto start = Clock::now();
    std::unique_ptr<SparseMatrix> b;
    if (BuildBMatrix(net, b, false, false) != 0) std::exit(1);
    const double build = Seconds(start);
    start = Clock::now();
    if (b->Factor() != kSparseOkay) std::exit(1);
    const double factor = Seconds(start);
    // Refactorisation with the ordering kept (the hourly case).
    start = Clock::now();
    if (b->Factor() != kSparseOkay) std::exit(1);
    const double refactor = Seconds(start);
    std::printf("  B matrix: build %.2f ms, order+factor %.2f ms, refactor %.2f ms\n", build * 1e3, factor * 1e3,
                refactor * 1e3);

    // The library may report 0 when the number of hardware threads is unknown; it then counts as
    // one.
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    for (int threads : {1, static_cast<int>(hw)}) {
        net.m_params.m_threadCount = threads;
        // Sized before the clock starts, so allocation stays out of the figure. The table of the
        // last pass is the one checked and captured below.
        net.m_gsf.Resize(net.m_layout.m_totalRows, net.m_layout.m_totalColumns);
        start = Clock::now();
        if (BuildBaseGSF(net) != 0) std::exit(1);
        std::printf("  full shift-factor table, %2d thread(s): %.3f s\n", threads, Seconds(start));
        // With one hardware thread the second pass would repeat the first.
        if (hw == 1) break;
    }

    // Sample rows against an independent solve: row r = B^-1 (e_f - e_t) / X
    // (B is symmetric), read at every injection bus.
    const int samples = 12;
    std::unique_ptr<DenseLU> dense;
    // The dense matrix takes 8 n² bytes: 72 MB at 3,000 buses, but 800 MB at 10,000, where the
    // iterative solve is used instead.
    if (buses <= 3000) {
        start = Clock::now();
        dense = std::make_unique<DenseLU>(net);
        std::printf("  dense LU for the check: %.2f s\n", Seconds(start));
    }
    double worst = 0;
    std::mt19937 rng(5);
    for (int s = 0; s < samples; ++s) {
        // Drawn from the branch rows only, since the right-hand side is built from a single
        // branch. A row may be drawn twice.
        const int r = static_cast<int>(rng() % static_cast<unsigned>(net.m_layout.BranchRows()));
        const Branch& br = net.m_branches[static_cast<size_t>(net.m_layout.m_gsfBranches[static_cast<size_t>(r)])];
        std::vector<double> rhs(static_cast<size_t>(buses), 0.0);
        rhs[static_cast<size_t>(br.m_fromBusIndex)] += 1.0;
        rhs[static_cast<size_t>(br.m_toBusIndex)] -= 1.0;
        const std::vector<double> y = dense ? dense->Solve(rhs) : SolveCG(net, rhs);
        for (int c = 0; c < net.m_layout.InjectionColumns(); ++c) {
            const int bus = net.m_layout.m_injectionBuses[static_cast<size_t>(c)];
            // The swing's factor is 0 by definition. It can't be read from y, because the dense
            // solve leaves +1 or -1 there when the branch touches the swing.
            const double expected = bus == 0 ? 0.0 : y[static_cast<size_t>(bus)] / br.X;
            worst = std::max(worst, std::fabs(expected - net.m_gsf[r][static_cast<size_t>(c)]));
        }
    }
    std::printf("  check of %d sampled rows against %s: largest difference %.2e %s\n", samples,
                dense ? "a dense LU solve" : "conjugate gradients", worst, worst < 1e-5 ? "(ok)" : "(MISMATCH)");
    if (worst >= 1e-5) std::exit(1);

    // The table as a calculation leaves it: cleaned below 1e-6 in the bus columns.
    for (int r = 0; r < net.m_gsf.RowCount(); ++r) {
        std::vector<float>& row = net.m_gsf[r];
        for (int c = 0; c < net.m_layout.InjectionColumns(); ++c) {
            // Done after the check, so the sampled rows were compared uncleaned. The bound is
            // strict: a factor of exactly the threshold is kept.
            if (std::fabs(row[static_cast<size_t>(c)]) < 1e-6f) row[static_cast<size_t>(c)] = 0.0f;
        }
    }
    NetworkOfHour tables;
    start = Clock::now();
    if (tables.Capture(net) != 0) std::exit(1);
    const double capture = Seconds(start);
    // The start-up rows are solved for their cleaned factors when an update
    // first needs them; asked for here, they are sought now.
    start = Clock::now();
    // Asked for before the first Refresh, so the search is timed by itself and does not swell the
    // figure for the branch going out.
    const std::size_t cleanedFactors = tables.CleanedFactors();
    const double search = Seconds(start);
    const double cells = static_cast<double>(net.m_layout.m_totalRows) * net.m_layout.m_totalColumns;
    std::printf("  network of the hour: capture %.3f s, cleaned factors sought (at the first update) %.3f s; keeps %.0f MB "
                "(the table %.0f MB, shared with the table captured; %zu cleaned factors, %.2f%% of it)\n",
                capture, search, static_cast<double>(tables.KeptBytes()) / 1e6, 4.0 * cells / 1e6, cleanedFactors,
                100.0 * static_cast<double>(cleanedFactors) / cells);
    Branch& br = net.m_branches[static_cast<size_t>(branches / 3)];
    for (bool out : {true, false}) {
        br.m_availableThisHour = out ? 0 : 1;
        // A reactance of 1e9 leaves a susceptance of 1e-9, next to nothing beside the 10 to 200 of
        // the other branches. The saved reactance brings the branch back.
        br.X = out ? 1e9f : br.m_savedReactance;
        // The topology is rebuilt after the branch has changed and before the clock starts, so
        // only Refresh is timed.
        net.m_sysTopo.buildTopo();
        start = Clock::now();
        if (tables.Refresh(net) != 0) std::exit(1);
        std::printf("  network of the hour, one branch %s: %.3f s (%s)\n", out ? "out" : "back", Seconds(start),
                    tables.LastPath() == NetworkOfHour::Path::LowRank ? "rank update"
                    : tables.LastPath() == NetworkOfHour::Path::StartUp ? "start-up table" : "other");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<int, int>> sizes;
    // Arguments are read in pairs; a last one without a partner is ignored, so a single argument
    // gives the default sizes.
    for (int i = 1; i + 1 < argc; i += 2) sizes.emplace_back(std::atoi(argv[i]), std::atoi(argv[i + 1]));
    if (sizes.empty()) sizes = {{2000, 3000}, {10000, 13000}};
    std::ostringstream console;  // the engine's log lines stay out of the figures
    // The log keeps a pointer to this stream, so the stream must outlive the runs below.
    SetLogConsole(&console);
    for (const auto& [buses, branches] : sizes) Run(buses, branches);
    return 0;
}
