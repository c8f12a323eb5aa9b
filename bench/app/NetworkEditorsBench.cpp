// The network editors' two hot paths: the island check on synthetic meshed
// networks of 10,000 and 20,000 buses (ms per test, and the ratio of the
// larger to the smaller), and filling and ">>" of 50,000 buses in the
// component filter's lists (ms, and the ratio to sorting their keys in the
// same run).
#include "ImportedGrid.h"
#include "MatpowerCase.h"
#include "app/core/network/AssignmentDialogs.h"
#include "app/core/network/CheckIslanding.h"
#include "app/core/network/ComponentFilter.h"
#include "app/core/network/GridEditorData.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/prompt/Prompt.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <filesystem>
#include <fstream>
#include <string>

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
    // The two ends of branch k are from[k] and to[k], so both lists must grow together. Bus
    // numbers run without gaps from 1000 to 1000 + n - 1.
    std::vector<std::int32_t> buses, from, to;
};

// Lays the buses out row by row on a square of side ceil(sqrt(n)), joins each to its right and
// lower neighbour, then adds n / 50 chords. For n = 10,000 the side is 100, giving 9,900 + 9,900
// grid branches and 200 chords, 20,000 in all. The seed fixes the random sequence, so repeated
// runs measure the same network.
Mesh MakeMesh(int n, unsigned seed) {
    Mesh m;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (int i = 0; i < n; ++i) m.buses.push_back(1000 + i);
    for (int i = 0; i < n; ++i) {
        const int r = i / side, c = i % side;
        // The test on c keeps a row's last bus from being joined to the first bus of the next row;
        // the test on i stops at the last bus when the final row is short. With n = 20,000 the
        // side is 142 and the last row holds only 120 buses.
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

// Times 2,000 island tests on one mesh. Building the mesh and the network happens before the clock
// starts, so the result is the cost of the searches alone, with the small cost of drawing the
// branches.
double IslandMsPerTest(int n) {
    const Mesh m = MakeMesh(n, 7);
    tq::app::CheckIslanding g;
    g.BuildNetwork(m.buses, m.from, m.to);
    std::mt19937 rng(11);
    // Both bounds of the distribution are inclusive, hence the - 1.
    std::uniform_int_distribution<std::size_t> pick(0, m.from.size() - 1);
    const int tests = 2000;
    int islanded = 0;
    const auto t0 = Clock::now();
    for (int t = 0; t < tests; ++t) {
        const std::size_t a = pick(rng), b = pick(rng);
        // Each test passes two randomly drawn branches, as a list of from buses and a matching
        // list of to buses. Only a result of exactly 1 is counted as islanded, and the count is
        // printed so that the calls have a visible result.
        islanded += g.IsIslanded({m.from[a], m.from[b]}, {m.to[a], m.to[b]}) == 1;
    }
    const auto t1 = Clock::now();
    std::printf("IsIslanded %6d buses, %6zu branches: %8.3f ms per test (%d of %d islanded)\n", n, m.from.size(),
                Ms(t0, t1) / tests, islanded, tests);
    return Ms(t0, t1) / tests;
}

// Returns the smallest of the times that f itself reports, which lets f leave its preparation out
// of the measurement. The start value of 1e300 is larger than any real time, so the first run
// replaces it.
template <class F>
double Best(int runs, F f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) best = std::min(best, f());
    return best;
}

// "Execute Filter" of the bus assignment over 50,000 buses against a plain
// SELECT of the same rows and columns.
void ExecuteFilterBench() {
    const auto folder = std::filesystem::temp_directory_path() / "tq_network_editors_bench_filter";
    // The folder name is fixed, so what an earlier run left there is removed before the database
    // is created.
    std::filesystem::remove_all(folder);
    tq::schema::CreateCaseDatabase(folder.string());
    tq::db::Connection db((folder / "TQ Case Template.mdb").string());
    {
        // All 50,000 rows go in under one transaction, and the block closes the statement and the
        // transaction before the dialog uses the connection.
        tq::db::Transaction tx(db);
        db.ExecuteScript("DELETE FROM Bus; DELETE FROM LoadArea; DELETE FROM PSSEArea;"
                         "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (1, 'A', 1);");
        tq::db::Statement ins = db.Prepare("INSERT INTO Bus (BusID, Name, BaseKV, PSSEAreaID, PSSEZoneID, LoadAreaID) "
                                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        const double kv[4] = {115, 230, 345, 500};
        // The remainders spread the buses over four voltages, areas 1 to 20 and zones 1 to 7.
        // Every third bus is put in load area 1, which makes 16,666 of them and leaves 33,334 for
        // the plain SELECT below.
        for (long long i = 1; i <= 50000; ++i) {
            ins.Reset();
            ins.BindAll({i, "Bus " + std::to_string(i), kv[i % 4], i % 20 + 1, i % 7 + 1, i % 3 == 0 ? 1LL : 0LL});
            ins.Step();
        }
        tx.Commit();
    }
    tq::app::AssignmentDialog dialog(db, tq::app::AssignmentDialog::Kind::BusToArea, 1);
    tq::app::ScriptedPrompt prompt;
    // The voltage bounds 115 and 500 and the bus bounds 1 and 50000 are the extremes of the data
    // inserted above, so these ranges leave out no bus.
    const tq::app::AssignmentFilter all{{0}, {0}, "115", "500", "1", "50000"};
    std::size_t rows = 0;
    const double filter = Best(5, [&] {
        const auto t0 = Clock::now();
        dialog.ExecuteFilter(all, prompt);
        rows = dialog.lists.left.size();
        return Ms(t0, Clock::now());
    });
    const double plain = Best(5, [&] {
        const auto t0 = Clock::now();
        // Preparing the statement counts in the time. Every column value is fetched, because
        // stepping alone would leave out the cost of reading the fields.
        tq::db::Statement st = db.Prepare("SELECT BusID, BusID, Name, PSSEAreaID, PSSEZoneID, BaseKV FROM Bus "
                                          "WHERE LoadAreaID <> 1 ORDER BY BusID");
        std::size_t n = 0;
        while (st.Step())
            for (int c = 0; c < st.ColumnCount(); ++c) n += st.GetValue(c).IsNull() ? 0 : 1;
        if (n == 0) std::printf("?");
        return Ms(t0, Clock::now());
    });
    std::printf("Execute Filter, 50,000 buses (%zu listed): %.2f ms; plain SELECT of the same rows: %.2f ms; ratio %.2f "
                "(target at most 3)\n",
                rows, filter, plain, filter / plain);
    dialog.Cancel();
}

// "Connection Counting" of ACTIVSg10k against one joined SELECT plus writing
// the same bytes.
void ConnectionCountingBench(const std::string& path) {
    // A missing case file skips only this measurement; main goes on with the others and the exit
    // code is unaffected.
    if (!std::filesystem::exists(path)) {
        std::printf("Connection Counting: %s not found; nothing to measure\n", path.c_str());
        return;
    }
    const auto folder = std::filesystem::temp_directory_path() / "tq_network_editors_bench_count";
    std::filesystem::remove_all(folder);
    tq::schema::CreateCaseDatabase(folder.string());
    tq::db::Connection db((folder / "TQ Case Template.mdb").string());
    // The import runs once, before any clock starts, and both measurements then read the same
    // database.
    imported_grid::ImportRaw30(db, folder.string(), matpower::ReadCase(path), (folder / "case.raw").string());
    std::string written;
    const double count = Best(5, [&] {
        const auto t0 = Clock::now();
        written = tq::app::WriteBusConnectionCounting(db, folder.string());
        return Ms(t0, Clock::now());
    });
    std::string bytes;
    {
        // The finished report is loaded here, in binary so that its line ends stay as they are,
        // and the comparison below then times only the writing of these bytes, not their reading.
        std::ifstream in(written, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const double floor = Best(5, [&] {
        const auto t0 = Clock::now();
        // The status test stands in the ON clause, not in a WHERE, so a bus whose branches are all
        // out of service still yields a row. Joining on FromBus alone lists a branch once, at its
        // from end.
        tq::db::Statement st = db.Prepare(
            "SELECT Bus.BusID, Bus.Name, Branch.FromBus, Branch.ToBus, Branch.CKT FROM Bus LEFT JOIN Branch ON "
            "Branch.FromBus = Bus.BusID AND Branch.Status <> 0 ORDER BY Bus.BusID");
        std::size_t n = 0;
        while (st.Step())
            for (int c = 0; c < st.ColumnCount(); ++c) n += st.GetValue(c).IsNull() ? 0 : 1;
        std::ofstream out(folder / "copy.csv", std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (n == 0) std::printf("?");
        return Ms(t0, Clock::now());
    });
    std::printf("Connection Counting, %lld buses (%zu bytes): %.2f ms; one joined SELECT + writing the bytes: %.2f ms; "
                "ratio %.2f (target at most 2)\n",
                static_cast<long long>(db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64()), bytes.size(), count, floor,
                count / floor);
}

}  // namespace

int main(int argc, char** argv) {
    ExecuteFilterBench();
    ConnectionCountingBench(argc > 1 ? argv[1] : std::string(TQ_SHARED_DATA_DIR) + "/matpower/case_ACTIVSg10k.m");
    const double small = IslandMsPerTest(10000);
    const double large = IslandMsPerTest(20000);
    // If the cost per test grows in proportion to the network, doubling the buses gives a ratio
    // near 2; the target leaves some room above that.
    std::printf("IsIslanded ratio 20,000 / 10,000 buses: %.2f (target at most 2.5)\n", large / small);

    const int n = 50000;
    std::vector<tq::app::FilterItem> items(n);
    std::mt19937 rng(3);
    std::vector<long long> keys(n);
    std::iota(keys.begin(), keys.end(), 1);
    // The items are built in this shuffled order, so the filter and the plain sort start from the
    // same disorder.
    std::shuffle(keys.begin(), keys.end(), rng);
    for (int i = 0; i < n; ++i) items[i] = {keys[i], std::to_string(keys[i]), {"Bus " + std::to_string(keys[i]), "230"}};

    tq::db::Connection db(":memory:", tq::db::OpenMode::Create);
    db.ExecuteScript("CREATE TABLE Bus (BusID INTEGER, ClearingPriceMonitored INTEGER);");
    double best = 1e300, bestSort = 1e300;
    for (int round = 0; round < 5; ++round) {
        // AddCandidates is given the list by move, so each round needs its own copy, made before
        // the clock starts.
        std::vector<tq::app::FilterItem> copy = items;
        const auto t0 = Clock::now();
        {
            // The filter lives only inside this block, so its construction and destruction both
            // fall between t0 and t1.
            tq::app::ComponentFilter f(db, 1);
            f.AddCandidates(std::move(copy));
            f.MoveAllToSelection();
            // A selection that does not hold all n items ends the program with exit code 1 instead
            // of printing a time for incomplete work.
            if (f.selection.Size() != static_cast<std::size_t>(n)) return 1;
        }
        const auto t1 = Clock::now();
        // Sorting needs the shuffled order again in every round, so it works on a fresh copy that
        // is made outside the timed span.
        std::vector<long long> k = keys;
        const auto t2 = Clock::now();
        std::sort(k.begin(), k.end());
        const auto t3 = Clock::now();
        // The two minima are kept separately and may come from different rounds.
        best = std::min(best, Ms(t0, t1));
        bestSort = std::min(bestSort, Ms(t2, t3));
    }
    std::printf("Filter fill + \">>\" of %d buses: %.2f ms; sorting their keys: %.2f ms; ratio %.1f (target at most 10)\n",
                n, best, bestSort, best / bestSort);
    return 0;
}
