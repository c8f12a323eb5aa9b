// The network editors' two hot paths: the island check on synthetic meshed
// networks of 10,000 and 20,000 buses (ms per test, and the ratio of the
// larger to the smaller), and filling and ">>" of 50,000 buses in the
// component filter's lists (ms, and the ratio to sorting their keys in the
// same run).
#include "app/core/network/CheckIslanding.h"
#include "app/core/network/ComponentFilter.h"
#include "common/db/Connection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// A square grid mesh with a few random chords: every branch lies in a loop,
// so every test searches until it finds the way around.
struct Mesh {
    std::vector<std::int32_t> buses, from, to;
};

Mesh MakeMesh(int n, unsigned seed) {
    Mesh m;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (int i = 0; i < n; ++i) m.buses.push_back(1000 + i);
    for (int i = 0; i < n; ++i) {
        const int r = i / side, c = i % side;
        if (c + 1 < side && i + 1 < n) {
            m.from.push_back(1000 + i);
            m.to.push_back(1000 + i + 1);
        }
        if (r + 1 < side && i + side < n) {
            m.from.push_back(1000 + i);
            m.to.push_back(1000 + i + side);
        }
    }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, n - 1);
    for (int k = 0; k < n / 50; ++k) {
        m.from.push_back(1000 + pick(rng));
        m.to.push_back(1000 + pick(rng));
    }
    return m;
}

double IslandMsPerTest(int n) {
    const Mesh m = MakeMesh(n, 7);
    tq::app::CheckIslanding g;
    g.BuildNetwork(m.buses, m.from, m.to);
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::size_t> pick(0, m.from.size() - 1);
    const int tests = 2000;
    int islanded = 0;
    const auto t0 = Clock::now();
    for (int t = 0; t < tests; ++t) {
        const std::size_t a = pick(rng), b = pick(rng);
        islanded += g.IsIslanded({m.from[a], m.from[b]}, {m.to[a], m.to[b]}) == 1;
    }
    const auto t1 = Clock::now();
    std::printf("IsIslanded %6d buses, %6zu branches: %8.3f ms per test (%d of %d islanded)\n", n, m.from.size(),
                Ms(t0, t1) / tests, islanded, tests);
    return Ms(t0, t1) / tests;
}

}  // namespace

int main() {
    const double small = IslandMsPerTest(10000);
    const double large = IslandMsPerTest(20000);
    std::printf("IsIslanded ratio 20,000 / 10,000 buses: %.2f (target at most 2.5)\n", large / small);

    const int n = 50000;
    std::vector<tq::app::FilterItem> items(n);
    std::mt19937 rng(3);
    std::vector<long long> keys(n);
    std::iota(keys.begin(), keys.end(), 1);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (int i = 0; i < n; ++i) items[i] = {keys[i], std::to_string(keys[i]), {"Bus " + std::to_string(keys[i]), "230"}};

    tq::db::Connection db(":memory:", tq::db::OpenMode::Create);
    db.ExecuteScript("CREATE TABLE Bus (BusID INTEGER, ClearingPriceMonitored INTEGER);");
    double best = 1e300, bestSort = 1e300;
    for (int round = 0; round < 5; ++round) {
        std::vector<tq::app::FilterItem> copy = items;
        const auto t0 = Clock::now();
        {
            tq::app::ComponentFilter f(db, 1);
            f.AddCandidates(std::move(copy));
            f.MoveAllToSelection();
            if (f.selection.Size() != static_cast<std::size_t>(n)) return 1;
        }
        const auto t1 = Clock::now();
        std::vector<long long> k = keys;
        const auto t2 = Clock::now();
        std::sort(k.begin(), k.end());
        const auto t3 = Clock::now();
        best = std::min(best, Ms(t0, t1));
        bestSort = std::min(bestSort, Ms(t2, t3));
    }
    std::printf("Filter fill + \">>\" of %d buses: %.2f ms; sorting their keys: %.2f ms; ratio %.1f (target at most 10)\n",
                n, best, bestSort, best / bestSort);
    return 0;
}
