// The scenario engines on a large grid: ACTIVSg10k converted to a version-30
// RAW file and imported into a fresh case (A); a copy (B) with one changed row
// in every non-empty compared table. Measured: the difference of B against A,
// its application to a third copy of A, and as the floor of the same run the
// copy of every compared table of A and B into one scratch database by
// INSERT ... SELECT.
//
//   scenario_bench [case.m]   (default: the shared ACTIVSg10k case)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ImportedGrid.h"
#include "MatpowerCase.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/scenario/DatabaseMngt.h"
#include "app/core/scenario/DbCompare.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaSql.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;

using namespace imported_grid;

namespace {

// One row of every non-empty compared table changed in one of its value columns.
int ChangeOneRowPerTable(tq::db::Connection& db) {
    // The declared metadata supplies the columns tried below, so the benchmark changes values in
    // columns the comparison itself knows about.
    const tq::app::ScenarioMetadata meta = tq::app::ScenarioMetadata::Declared();
    int changed = 0;
    for (const auto& table : tq::app::ScenarioTables()) {
        const std::string t = tq::db::QuoteIdentifier(table);
        // An empty table has no row to change. It is skipped before the counter, so the returned
        // number covers just the tables that really received an UPDATE.
        if (db.Scalar("SELECT COUNT(*) FROM " + t).AsInt64() == 0) continue;
        const tq::schema::TableDef* declared = tq::schema::FindCaseTable(table);
        // Columns are tried in their listed order and the loop stops at the first usable one. A
        // table whose columns are all turned down is left as it was and is not counted.
        for (const auto& column : meta.LoadColumnCompare(table).keyColumns) {
            const tq::schema::ColumnDef* c = declared->FindColumn(column);
            // Identifiers other tables refer to stay: their change would ripple through every referring row.
            const bool identifier = column.size() >= 2 && (column.substr(column.size() - 2) == "ID" || column.find("Key") != std::string::npos);
            // The null test has to come first because the type is read through c. Names such as
            // BusID or GeneratorKey count as identifiers here; dates are passed over as well,
            // since none of the value expressions below fits them.
            if (!c || c->type == tq::schema::FieldType::DateTime || identifier) continue;
            const std::string q = tq::db::QuoteIdentifier(column);
            // Adding 1 to NULL gives NULL in SQL and would leave the row unchanged. With IFNULL a
            // stored 5 becomes 6 and a NULL becomes 1.
            std::string value = "IFNULL(" + q + ", 0) + 1";
            // Concatenation with NULL is NULL too, hence the empty-string default: 'abc' becomes
            // 'abcx' and NULL becomes 'x'.
            if (tq::schema::IsTextType(c->type)) value = "IFNULL(" + q + ", '') || 'x'";
            // Adding 1 would not reliably flip a flag, since -1 stands for yes. Non-zero turns to
            // 0 and 0 to -1; a NULL fails the WHEN test and falls to the ELSE branch, so it
            // changes as well.
            if (c->type == tq::schema::FieldType::YesNo) value = "CASE WHEN " + q + " <> 0 THEN 0 ELSE -1 END";
            // The subquery on the smallest rowid limits the update to a single row without knowing
            // the table's key.
            db.Execute("UPDATE " + t + " SET " + q + " = " + value + " WHERE rowid = (SELECT MIN(rowid) FROM " + t + ")");
            ++changed;
            break;
        }
    }
    return changed;
}

}  // namespace

// Builds both cases once, then takes the best of three runs for each measurement. A missing input
// file ends with status 0, so a machine without the data does not report a failure.
int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : std::string(TQ_SHARED_DATA_DIR) + "/matpower/case_ACTIVSg10k.m";
    if (!fs::exists(path)) {
        std::printf("scenario_bench: %s not found; nothing to measure\n", path.c_str());
        return 0;
    }
    const matpower::Case mpc = matpower::ReadCase(path);
    const fs::path folder = fs::temp_directory_path() / "tq_scenario_bench";
    // Leftovers of an earlier run must go first: the plain copy to B.mdb below throws if that file
    // already exists. The folder name is fixed, so two runs at the same time would disturb each
    // other.
    fs::remove_all(folder);
    tq::schema::CreateCaseDatabase(folder.string());
    const std::string a = (folder / "TQ Case Template.mdb").string();
    const std::string b = (folder / "B.mdb").string(), target = (folder / "Target.mdb").string();
    const std::string diff = (folder / "Scenario.mdb").string(), scratch = (folder / "Floor.mdb").string();
    const std::string raw = (folder / "case.raw").string();
    int changed = 0;
    {
        tq::db::Connection db(a);
        if (!ImportRaw30(db, folder.string(), mpc, raw)) {
            std::printf("scenario_bench: the import of %s failed\n", raw.c_str());
            return 1;
        }
        std::printf("%s: %lld buses, %lld branches, %lld units in the case\n", path.c_str(),
                    static_cast<long long>(db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64()),
                    static_cast<long long>(db.Scalar("SELECT COUNT(*) FROM Branch").AsInt64()),
                    static_cast<long long>(db.Scalar("SELECT COUNT(*) FROM Generator").AsInt64()));
        // The connection is closed before the file is copied, so B starts from a finished file
        // that this program no longer holds open.
        db.Close();
        fs::copy_file(a, b);
        tq::db::Connection bdb(b);
        // The block ends right after this step, which closes B's connection before anything is
        // timed.
        changed = ChangeOneRowPerTable(bdb);
    }
    std::printf("B: one row changed in each of %d non-empty compared tables\n", changed);

    tq::app::ScenarioEnv env;
    env.logFolder = folder.string();
    env.user = "bench";
    // Messages go to stderr, which keeps the figures on stdout readable on their own.
    env.message = [](const std::string& s) { std::fprintf(stderr, "message: %s\n", s.c_str()); };
    // TQ_BENCH_TABLES=1: the time of each table of the last run's difference.
    if (std::getenv("TQ_BENCH_TABLES")) {
        // A progress text announces a step that is just starting, so the elapsed time belongs to
        // the text before it. The lambda therefore keeps the previous text and time between calls,
        // and its first report has an empty name. Steps of 5 ms or less are shown when the
        // variable is "all".
        env.progress = [last = Clock::now(), previous = std::string()](const std::string& s) mutable {
            const auto now = Clock::now();
            if (Ms(last, now) > 5 || std::string(std::getenv("TQ_BENCH_TABLES")) == "all") std::printf("  %-60s %8.1f ms\n", previous.c_str(), Ms(last, now));
            last = now;
            previous = s;
        };
    }
    // Huge starting values let the first run replace them. The smallest of several runs is the one
    // least disturbed by other load on the machine.
    double bestFloor = 1e300, bestDiff = 1e300, bestApply = 1e300;
    long long rows = 0;
    long failures = 0;
    for (int run = 0; run < 3; ++run) {
        // Each run creates the scratch tables again, so the file of the run before is deleted
        // first, outside the timed part.
        fs::remove(scratch);
        auto t0 = Clock::now();
        {
            tq::db::Connection s(scratch, tq::db::OpenMode::Create);
            // The attached names a and b are the same strings the loop over sides uses as schema
            // prefix in its SELECT.
            s.Execute("ATTACH DATABASE ?1 AS a", {a});
            s.Execute("ATTACH DATABASE ?1 AS b", {b});
            // One transaction spans all the copies; otherwise each INSERT would commit separately
            // and the floor would mostly measure commits.
            tq::db::Transaction tr(s);
            for (const auto& table : tq::app::ScenarioTables())
                for (const char* side : {"a", "b"}) {
                    const tq::schema::TableDef* t = tq::schema::FindCaseTable(table);
                    // The declared definition is copied and renamed, so Bus arrives as a_Bus and
                    // b_Bus in one database. Indexes are cleared to keep their upkeep out of the
                    // floor.
                    tq::schema::TableDef copy = *t;
                    copy.name = std::string(side) + "_" + table;
                    copy.indexes.clear();
                    s.Execute(tq::schema::CreateTableSql(copy));
                    // SELECT * matches columns by position, so the source tables must have their
                    // columns in the declared order.
                    s.Execute("INSERT INTO " + tq::db::QuoteIdentifier(copy.name) + " SELECT * FROM " + side + "." +
                              tq::db::QuoteIdentifier(table));
                }
            tr.Commit();
        }
        // Taken after the block has ended, so the commit and the closing of the scratch database
        // are part of the floor.
        bestFloor = std::min(bestFloor, Ms(t0, Clock::now()));

        t0 = Clock::now();
        // B comes first and A second: the result holds what turns A into B.
        const int r = tq::app::CreateDifferenceDatabase(b, a, diff, "Scenario", env);
        bestDiff = std::min(bestDiff, Ms(t0, Clock::now()));
        if (r != tq::app::kDiffWritten && r != tq::app::kDiffKeysRemoved) {
            std::printf("scenario_bench: the difference failed (%d)\n", r);
            return 1;
        }
        {
            // Counted outside the timing. The change rows of a table stand in one named with a
            // trailing underscore, Bus in Bus_, and a table without such a partner adds nothing.
            tq::db::Connection d(diff, tq::db::OpenMode::ReadOnly);
            rows = 0;
            for (const auto& table : tq::app::ScenarioTables())
                if (tq::db::TableExists(d, table + "_"))
                    rows += d.Scalar("SELECT COUNT(*) FROM " + tq::db::QuoteIdentifier(table + "_")).AsInt64();
        }
        // The application alters its target, so each run starts again from an unchanged copy of A.
        fs::copy_file(a, target, fs::copy_options::overwrite_existing);
        std::ostringstream log;
        t0 = Clock::now();
        failures = tq::app::ApplyScenario(target, diff, log, env);
        bestApply = std::min(bestApply, Ms(t0, Clock::now()));
    }
    // Table Comparison of the comparison dialog: every table of both cases.
    double bestTables = 1e300;
    std::size_t lines = 0;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = Clock::now();
        // Takes the same B-then-A order as the difference; just the number of report lines is
        // kept.
        lines = tq::app::TableComparisonLines((folder / "Compare.mdb").string(), b, a).size();
        bestTables = std::min(bestTables, Ms(t0, Clock::now()));
    }
    // The 103 is fixed text, not a count taken from ScenarioTables(), and has to follow that list
    // by hand.
    std::printf("floor (INSERT ... SELECT of the 103 compared tables of A and B): %.1f ms\n", bestFloor);
    std::printf("Table Comparison: %.1f ms (%zu report lines), %.2f x floor\n", bestTables, lines,
                bestTables / bestFloor);
    // With a floor of 100 ms, a difference of 250 ms prints as 2.50 x floor. The target is printed
    // for the reader and does not affect the exit status.
    std::printf("Create Diff: %.1f ms (%lld change rows), %.2f x floor (target <= 3)\n", bestDiff, rows,
                bestDiff / bestFloor);
    std::printf("application to a third copy: %.1f ms (%ld refusals), %.2f x floor\n", bestApply, failures,
                bestApply / bestFloor);
    // Setting TQ_BENCH_KEEP to anything leaves the databases for inspection until the next start
    // clears the folder.
    if (!std::getenv("TQ_BENCH_KEEP")) fs::remove_all(folder);
    return 0;
}
