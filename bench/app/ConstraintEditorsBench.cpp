// The constraint editors on a large grid: ACTIVSg10k converted to a
// version-30 RAW file and imported, two regions (one external) over its
// areas, 2,000 contingencies (2 outages, 5 monitored branches each) and 2,000
// interfaces (10 branches each). Prints the list loads (the contingency list
// with its island graph, the interface list) against plain SELECTs of the
// same rows in the same run, and the penalty Apply on every branch against
// one UPDATE of the Branch table.
//
//   constraint_editors_bench [case.m]   (default: the shared ACTIVSg10k case)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "ImportedGrid.h"
#include "MatpowerCase.h"
#include "app/core/constraints/ContingencyList.h"
#include "app/core/constraints/Interfaces.h"
#include "app/core/constraints/Penalties.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/prompt/Prompt.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

using namespace imported_grid;

namespace {

// Reads every row and column of each query (the floor a list load is
// measured against).
double PlainSelects(tq::db::Connection& db, const std::vector<std::string>& queries) {
    // The clock starts before the first Prepare, so preparing the queries counts toward the floor
    // as well as stepping through their rows.
    const auto t0 = Clock::now();
    long long cells = 0;
    for (const std::string& q : queries) {
        tq::db::Statement st = db.Prepare(q);
        // GetValue is called for every column, nulls included, so each value is fetched and not
        // just stepped over; the sum counts the non-null ones.
        while (st.Step())
            for (int c = 0; c < st.ColumnCount(); ++c) cells += st.GetValue(c).IsNull() ? 0 : 1;
    }
    const double ms = Ms(t0, Clock::now());
    // The count starts at zero and only grows, so this never prints. It gives the count a use
    // after the loop, so the reads feed a result that is looked at.
    if (cells < 0) std::printf("?");
    return ms;
}

// Smallest of several runs, which leaves out runs slowed by other work on the machine. The
// callable returns its own milliseconds, so it decides what is timed: runs of 14, 11 and 12 ms
// give 11, and any setup outside its clock readings costs nothing.
template <class F>
double Best(int runs, F f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) best = std::min(best, f());
    return best;
}

}  // namespace

// Everything up to the commit is untimed setup. The three comparisons then run on the same
// connection and data, so both sides of a ratio see the same rows. The targets are only printed: a
// ratio above 3 does not change the exit code.
int main(int argc, char** argv) {
    const std::string path =
        argc > 1 ? argv[1] : std::string(TQ_SHARED_DATA_DIR) + "/matpower/case_ACTIVSg10k.m";
    // A missing case file ends with exit code 0, so a machine without the shared data does not
    // report a failure.
    if (!std::filesystem::exists(path)) {
        std::printf("constraint_editors_bench: %s not found; nothing to measure\n", path.c_str());
        return 0;
    }
    const auto folder = std::filesystem::temp_directory_path() / "tq_constraint_editors_bench";
    // A run that was cut short leaves its folder behind; it is cleared so that the database starts
    // from the template.
    std::filesystem::remove_all(folder);
    tq::schema::CreateCaseDatabase(folder.string());
    tq::db::Connection db((folder / "TQ Case Template.mdb").string());
    ImportRaw30(db, folder.string(), matpower::ReadCase(path), (folder / "case.raw").string());
    // Two regions over the load areas, the second external.
    db.ExecuteScript("DELETE FROM Region; INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES "
                     "(1, 'Inside', 0), (2, 'Outside', -1); UPDATE LoadArea SET RegionID = 1 + (LoadAreaID % 2);");
    // With no load areas in the case, the UPDATE above matched no rows. Two areas are then made,
    // one per region, and buses are split by parity: bus 7 goes to area 1 + 1 = 2, bus 8 to area
    // 1.
    if (db.Scalar("SELECT COUNT(*) FROM LoadArea").AsInt64() == 0) {
        db.ExecuteScript("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (1, 'A1', 1), (2, 'A2', 2);"
                         "UPDATE Bus SET LoadAreaID = 1 + (BusID % 2);");
    }
    std::vector<long long> branches;
    {
        tq::db::Statement st = db.Prepare("SELECT BranchID FROM Branch ORDER BY BranchID");
        while (st.Step()) branches.push_back(st.GetInt64(0));
    }
    std::printf("%s: %lld buses, %zu branches, %lld load areas\n", path.c_str(),
                static_cast<long long>(db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64()), branches.size(),
                static_cast<long long>(db.Scalar("SELECT COUNT(*) FROM LoadArea").AsInt64()));
    // The fixed seed repeats the same draws from run to run, so timings of the same build compare
    // like with like.
    std::mt19937 rng(5);
    // Draws a position in the list, not a BranchID, so gaps in the IDs do no harm. Both bounds are
    // inclusive, hence the minus one.
    std::uniform_int_distribution<std::size_t> pick(0, branches.size() - 1);
    {
        // One transaction for all the rows: 2,000 x (1 + 2 + 5) for contingencies and 2,000 x (1 +
        // 10) for interfaces, 38,000 inserts in total.
        tq::db::Transaction tx(db);
        tq::db::Statement c = db.Prepare("INSERT INTO Contingency (ID, Name, Active) VALUES (?1, ?2, -1)");
        tq::db::Statement d = db.Prepare("INSERT INTO ContingencyDefinition (ContingencyID, BranchID) VALUES (?1, ?2)");
        tq::db::Statement m = db.Prepare("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID) VALUES (?1, ?2)");
        tq::db::Statement i = db.Prepare("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty) "
                                         "VALUES (?1, ?2, -1, 1000)");
        tq::db::Statement b = db.Prepare("INSERT INTO InterfaceBranches (InterfaceID, BranchID, "
                                         "UseDefaultDirection, Coefficient) VALUES (?1, ?2, -1, 1)");
        for (int k = 1; k <= 2000; ++k) {
            c.Reset();
            c.BindAll({k, "Contingency # " + std::to_string(k)});
            c.Execute();
            for (int n = 0; n < 2; ++n) {
                d.Reset();
                // Draws are independent, so a branch can come up twice in one contingency, or be
                // both an outage and a monitored branch.
                d.BindAll({k, branches[pick(rng)]});
                d.Execute();
            }
            for (int n = 0; n < 5; ++n) {
                m.Reset();
                m.BindAll({k, branches[pick(rng)]});
                m.Execute();
            }
            i.Reset();
            i.BindAll({k, "Interface " + std::to_string(k)});
            i.Execute();
            for (int n = 0; n < 10; ++n) {
                b.Reset();
                b.BindAll({k, branches[pick(rng)]});
                b.Execute();
            }
        }
        // Committed before any measurement, so the list loads do not run inside this open
        // transaction.
        tx.Commit();
    }
    constexpr int kRuns = 3;
    const double contingencyList = Best(kRuns, [&] {
        const auto t0 = Clock::now();
        tq::app::ContingencyList list(db, folder.string());
        // The elapsed time is computed before the list is destroyed, so only its construction is
        // measured.
        return Ms(t0, Clock::now());
    });
    const double contingencyPlain = Best(kRuns, [&] {
        return PlainSelects(db, {"SELECT * FROM Contingency", "SELECT * FROM ContingencyDefinition",
                                 "SELECT * FROM ContingencyCheckLines", "SELECT * FROM Bus", "SELECT * FROM Branch",
                                 "SELECT * FROM LoadArea", "SELECT * FROM Region"});
    });
    std::printf("Contingency list load (island graph included): %8.1f ms; plain SELECTs %8.1f ms; ratio %.2f "
                "(target at most 3)\n",
                contingencyList, contingencyPlain, contingencyList / contingencyPlain);
    const double interfaceList = Best(kRuns, [&] {
        const auto t0 = Clock::now();
        tq::app::InterfaceList list(db, folder.string());
        return Ms(t0, Clock::now());
    });
    const double interfacePlain = Best(kRuns, [&] {
        return PlainSelects(db, {"SELECT * FROM Interface", "SELECT * FROM InterfaceBranches", "SELECT * FROM Branch",
                                 "SELECT * FROM Bus", "SELECT * FROM LoadArea", "SELECT * FROM Region"});
    });
    std::printf("Interface list load:                           %8.1f ms; plain SELECTs %8.1f ms; ratio %.2f "
                "(target at most 3)\n",
                interfaceList, interfacePlain, interfaceList / interfacePlain);
    // Messages go to standard error and stay out of the figures on standard output.
    tq::app::HeadlessPrompt quiet([](const std::string& text) { std::fprintf(stderr, "message: %s\n", text.c_str()); });
    const double apply = Best(kRuns, [&] {
        // Each run makes a new dialog and sets it up before the clock starts, so only Apply is
        // timed.
        tq::app::OverloadPenalty dialog(db);
        dialog.ChooseMethod(0);
        dialog.Show(quiet);
        dialog.penalty = "250";
        const auto t0 = Clock::now();
        dialog.Apply(quiet);
        const double ms = Ms(t0, Clock::now());
        // Called after the elapsed time is taken, so its cost is not in the figure.
        dialog.Abandon();
        return ms;
    });
    const double update = Best(kRuns, [&] {
        // The transaction is opened before the clock starts and rolled back after it stops. The
        // figure is thus the UPDATE alone, without a commit, and each run starts from the same
        // table contents.
        tq::db::Transaction tx(db);
        const auto t0 = Clock::now();
        db.Execute("UPDATE Branch SET Penalty = ?1", {250.0});
        const double ms = Ms(t0, Clock::now());
        tx.Rollback();
        return ms;
    });
    std::printf("Penalty Apply on every branch:                 %8.1f ms; one UPDATE    %8.1f ms; ratio %.2f "
                "(target at most 3)\n",
                apply, update, apply / update);
    // The database file lies in the folder, so the connection is closed before the folder is
    // removed.
    db.Close();
    std::filesystem::remove_all(folder);
    return 0;
}
