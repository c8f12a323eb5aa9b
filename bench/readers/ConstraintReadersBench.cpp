// Loads the interfaces and contingencies of a synthetic case: 1,000 buses in a
// chain, 2,000 branches, 200 interfaces of 10 branches each, and 500
// contingencies with one outaged branch and 50 check lines each, with one
// Temporal_Data rating row per contingency.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/schema/TemplateDatabases.h"
#include "common/Log.h"
#include "common/db/Connection.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"

namespace {

// Branch b joins bus (b - 1) % 1000 + 1 to bus b % 1000 + 1, so branch 1000 runs from bus 1000
// back to bus 1, and branches 1001 to 2000 repeat the bus pairs of the first thousand.
constexpr int kBuses = 1000;
constexpr int kBranches = 2000;
constexpr int kInterfaces = 200;
constexpr int kContingencies = 500;
constexpr int kCheckLines = 50;

// Owns the case folder from constructor to destructor. The network is described twice, as rows in
// the constructor and as vectors in FillNetwork, and the two must agree on IDs and end buses.
struct SyntheticCase {
    std::string m_folder;
    std::string m_path;

    SyntheticCase() {
        m_folder = (std::filesystem::temp_directory_path() / "tq_constraint_bench/").string();
        // A run that ended before the destructor leaves its folder behind, and the inserts below
        // need to start from a new database.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        tq::schema::CreateCaseDatabase(m_folder);
        m_path = m_folder + "TQ Case Template.mdb";
        tq::db::Connection db(m_path, tq::db::OpenMode::ReadWrite);
        // One transaction spans all 30,900 inserts.
        db.Execute("BEGIN");
        for (int b = 1; b <= kBranches; ++b)
            db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (?1, ?2, ?3, '1', -1)",
                       {b, (b - 1) % kBuses + 1, b % kBuses + 1});
        for (int i = 1; i <= kInterfaces; ++i) {
            db.Execute("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty) VALUES (?1, ?2, -1, 1)",
                       {i, "I" + std::to_string(i)});
            // Interface 1 takes branches 11 to 20, interface 199 takes 1991 to 2000, and interface
            // 200 wraps round to 1 to 10, so each branch belongs to exactly one interface.
            for (int k = 0; k < 10; ++k)
                db.Execute("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) "
                           "VALUES (?1, ?2, -1, 1)",
                           {i, (i * 10 + k) % kBranches + 1});
            db.Execute("INSERT INTO InterfaceLimitMonthly (InterfaceID, [Year], Mode, V1) VALUES (?1, 0, 'MAX', 100)", {i});
        }
        for (int c = 1; c <= kContingencies; ++c) {
            db.Execute("INSERT INTO Contingency (ID, Name, Active) VALUES (?1, ?2, -1)", {c, "C" + std::to_string(c)});
            db.Execute("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (?1, ?2, 2)",
                       {c, c % kBranches + 1});
            // The step of 13 covers at most 637 over the 50 lines, less than kBranches, so a
            // contingency never lists a branch twice: contingency 1 gets branches 8, 21, and so on
            // up to 645.
            for (int k = 0; k < kCheckLines; ++k)
                db.Execute("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) "
                           "VALUES (?1, ?2, -1, 1)",
                           {c, (c * 7 + k * 13) % kBranches + 1});
            // The date is the start date FillNetwork sets. Only the contingency name before the
            // colon differs from row to row.
            db.Execute("INSERT INTO Temporal_Data (Name, Type, Attribute, Date, Hour, Value) VALUES "
                       "(?1, 'CONTINGENCY', 'RATING', '2015-01-01 00:00:00', 1, 50)",
                       {"C" + std::to_string(c) + ": 1_2_1"});
        }
        db.Execute("COMMIT");
    }
    ~SyntheticCase() { std::filesystem::remove_all(m_folder); }

    // The bus and branch tables the earlier readers would have loaded.
    void FillNetwork(TQData& data) const {
        data.TQControl.m_databasePath = m_path;
        data.TQControl.m_startDate = CalendarDate(2015, 1, 1);
        std::vector<int> busIDs, branchIDs;
        data.BusV.resize(kBuses);
        for (int b = 0; b < kBuses; ++b) {
            data.BusV[static_cast<size_t>(b)].BusID = b + 1;
            busIDs.push_back(b + 1);
        }
        BuildKeyIndex(busIDs, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
        data.BranchV.resize(kBranches);
        // Counts from 0 where the constructor counts from 1: b = 999 gives branch 1000, from bus
        // 1000 to bus 1, as in its row. Each bus index is the bus ID less 1, its position in BusV.
        for (int b = 0; b < kBranches; ++b) {
            Branch& branch = data.BranchV[static_cast<size_t>(b)];
            branch.BranchID = b + 1;
            branch.FromBus = b % kBuses + 1;
            branch.ToBus = (b + 1) % kBuses + 1;
            branch.m_fromBusIndex = b % kBuses;
            branch.m_toBusIndex = (b + 1) % kBuses;
            branch.CKT = "1";
            branchIDs.push_back(b + 1);
        }
        BuildKeyIndex(branchIDs, data.m_minBranchID, data.m_maxBranchID, data.m_branchIndex);
    }
};

void BM_LoadInterfacesAndContingencies(benchmark::State& state) {
    // Static, so the database is written once, before the timed loop, and deleted at program exit,
    // after the log in its folder is closed.
    static SyntheticCase synthetic;
    OpenLogFile(synthetic.m_folder + "Tarvolen_Log.txt");
    // Each iteration starts from an empty TQData, so its time also includes FillNetwork and
    // opening the database.
    for (auto _ : state) {
        TQData data;
        synthetic.FillNetwork(data);
        DBReader reader;
        // The calls run in this order and stop at the first nonzero result. SkipWithError does not
        // leave the loop itself, hence the break.
        if (reader.OpenDatabase(&data) != 0 || reader.GetInterface(&data) != 0 || reader.GetContingency(&data) != 0) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(data.ContingencyV.data());
        state.counters["interfaces"] = data.m_interfaceCount;
        state.counters["contingencies"] = data.m_contingencyCount;
    }
    CloseLogFile();
}
BENCHMARK(BM_LoadInterfacesAndContingencies)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
