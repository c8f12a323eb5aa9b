// Upgrades cases of the oldest layout (no version rows) of N and 2N units,
// branches and schedule rows and prints the time of each upgrade and their
// ratio: no step may grow with the square of the rows. Each step commits on
// its own, so on a slow disk the syncs weigh in the clock time; the processor
// time shows the work. TMPDIR chooses where the cases are written.
//
//   schema_upgrade_bench [N]      (default 5000)
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/schema/CaseSchema.h"
#include "app/schema/LegacyLayouts.h"
#include "app/schema/ParameterCatalogue.h"
#include "app/schema/UpdateCaseDatabase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;
using tq::db::Connection;

namespace {

void Insert(tq::db::Statement& st, const tq::db::Params& values) {
    st.BindAll(values);
    st.Execute();
    st.Reset();
}

// A case of the oldest layout: n units (a fifth each thermal with curve and
// bid, hydro, pumped storage, hourly resource, thermal again), n buses with a
// load each, n branches, 2n interface-year limits, n maintenance rows and 4n
// monthly schedule rows.
void WriteCase(const fs::path& folder, int n) {
    fs::create_directories(folder);
    Connection db((folder / tq::schema::kCaseDatabaseName).string(), tq::db::OpenMode::Create);
    tq::db::Transaction tr(db);
    for (const auto& t : tq::schema::TablesAsOf(1)) tq::schema::CreateTableAsOf(db, t, 1);
    for (const auto& p : tq::schema::ParameterCatalogue())
        if (p.id < 9998) db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (?1, ?2, ?3)",
                                    {p.id, p.name, p.value});
    const int areas = 20;
    for (int a = 1; a <= areas; ++a) {
        db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (?1, ?2, 1)",
                   {a, "Area" + std::to_string(a)});
    }
    db.Execute("INSERT INTO Region (RegionID, RegionName) VALUES (1, 'R')");
    db.Execute("INSERT INTO Fuel (FuelID, FuelName) VALUES (1, 'Coal')");
    auto bus = db.Prepare("INSERT INTO Bus (BusID, Name, LoadAreaID) VALUES (?1, ?2, ?3)");
    auto load = db.Prepare("INSERT INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (?1, '1', -1, 10)");
    auto branch = db.Prepare("INSERT INTO Branch (BranchID, FromBus, ToBus, X, RateA, Status) VALUES (?1, ?2, ?3, 0.1, 100, -1)");
    auto gen = db.Prepare(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType, FuelID, StartupCost, LoadAreaID) "
        "VALUES (?1, ?2, ?3, ?4, 1, 100, ?5)");
    auto curve = db.Prepare("INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, MinHR, RampRate, EcoMin, EcoMax) "
                            "VALUES (?1, 3, 50, 10, 100, 60, 150)");
    auto bid = db.Prepare("INSERT INTO BidCurve (GeneratorKey, Bid1, Bid2) VALUES (?1, 2, 3)");
    auto ps = db.Prepare("INSERT INTO PumpedStorage (GeneratorKey, CycleEfficiency, PCap, GCap) VALUES (?1, 0.75, 100, 90)");
    auto maint = db.Prepare("INSERT INTO MaintenanceSchedule (GeneratorKey, DateStart, DateEnd, Fixed, DeratedCapacity) "
                            "VALUES (?1, '2010-03-20 00:00:00', '2010-04-05 00:00:00', -1, 0)");
    auto sched = db.Prepare("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1) VALUES (?1, ?2, ?3, 1)");
    auto limit = db.Prepare("INSERT INTO InterfaceLimitSchedule (InterfaceID, Year, V1) VALUES (?1, ?2, 100)");
    for (int i = 1; i <= n; ++i) {
        const int area = 1 + i % areas;
        Insert(bus, {i, "B" + std::to_string(i), area});
        Insert(load, {i});
        Insert(branch, {i, i, i % n + 1});
        const int type = (i % 5 == 0) ? 1 : (i % 5);
        Insert(gen, {i, "G" + std::to_string(i), i, type, area});
        if (type == 1) {
            Insert(curve, {i});
            Insert(bid, {i});
        }
        if (type == 3) {
            Insert(ps, {i});
        }
        Insert(maint, {i});
        for (int k = 0; k < 4; ++k) {
            Insert(sched, {i, k == 0 ? 5 : 1, 2010 + k});
        }
    }
    for (int i = 1; i <= n / 10; ++i) {
        db.Execute("INSERT INTO Interface (InterfaceID, InterfaceName) VALUES (?1, ?2)", {i, "IF" + std::to_string(i)});
        db.Execute("INSERT INTO InterfaceBranches (InterfaceID, BranchID) VALUES (?1, ?1)", {i});
        for (int y = 0; y < 20; ++y) {
            Insert(limit, {i, 2010 + y});
        }
    }
    tr.Commit();
}

struct Timing {
    double wall = 0;  // seconds on the clock, the disk's syncs included
    double cpu = 0;   // seconds of processor time of this process
};

Timing Upgrade(const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    const auto result =
        tq::schema::UpgradeCaseFile((folder / tq::schema::kCaseDatabaseName).string(), 2, tq::schema::UpgradeFolders{}, true);
    Timing t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    if (result.outcome != tq::schema::UpgradeOutcome::Completed) {
        std::fprintf(stderr, "upgrade %s\n", tq::schema::UpgradeOutcomeText(result.outcome));
        for (const auto& m : result.messages) std::fprintf(stderr, "%s\n", m.c_str());
        std::exit(1);
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    if (n <= 0) {
        std::fprintf(stderr, "usage: schema_upgrade_bench [N]\n");
        return 2;
    }
    const fs::path root = fs::temp_directory_path() / "tq_schema_upgrade_bench";
    fs::remove_all(root);
    Timing seconds[2];
    for (int k = 0; k < 2; ++k) {
        const int size = n * (k + 1);
        const fs::path folder = root / ("case" + std::to_string(size));
        WriteCase(folder, size);
        seconds[k] = Upgrade(folder);
        std::printf("oldest-layout case of %d units, %d branches, %d schedule rows: upgrade %.3f s (processor %.3f s)\n",
                    size, size, 4 * size, seconds[k].wall, seconds[k].cpu);
    }
    std::printf("ratio 2N/N: %.2f (processor %.2f)\n", seconds[1].wall / seconds[0].wall, seconds[1].cpu / seconds[0].cpu);
    fs::remove_all(root);
    return 0;
}
