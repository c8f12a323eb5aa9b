// The post-contingency import and GSF report at scale:
// - DOUBLE over 1,000 branches of ACTIVSg10k (499,500 events, 999,000
//   circuit rows) through the PSS/E contingency import, against inserting
//   the same rows with prepared statements in one transaction;
// - a 300-row GSF report (20 injections) from a synthetic 2,000 x 20,000 GSF.bin (160 MB),
//   against reading those rows with plain reads, and the report's lists
//   against reading the file's directory.
// Prints the times and their ratios (target: each at most 2).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "MatpowerCase.h"
#include "app/core/postcont/GSFReport.h"
#include "app/core/postcont/PSSEContingencyImport.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "app/prompt/Prompt.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Creates a case database in its own subfolder of root and returns that folder; the callers open
// the database file inside it.
fs::path NewCase(const fs::path& root, const char* name) {
    const fs::path folder = root / name;
    tq::schema::CreateCaseDatabase(folder.string());
    return folder;
}

// Replaces the network tables with all buses of the case and at most the first `branches` branch
// rows. Every bus goes into area 1, so the AREA 1 line of the contingency file covers every branch
// inserted here.
void FillNetwork(tq::db::Connection& db, const matpower::Case& c, std::size_t branches) {
    tq::db::Transaction tr(db);
    db.ExecuteScript("DELETE FROM Bus; DELETE FROM Branch;");
    tq::db::Statement bus(db, "INSERT INTO Bus (BusID, Name, BaseKV, PSSEAreaID) VALUES (?1, ?2, ?3, 1)");
    for (const auto& row : c.bus) {
        bus.Reset();
        // In MATPOWER's column order, row[0] is the bus number and row[9] the base voltage in kV,
        // so a bus row needs at least ten columns.
        bus.BindAll({static_cast<long long>(row[0]), "B" + std::to_string(static_cast<long long>(row[0])), row[9]});
        bus.Execute();
    }
    tq::db::Statement br(db, "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (?1, ?2, ?3, ?4, -1)");
    for (std::size_t i = 0; i < branches && i < c.branch.size(); ++i) {
        // BranchID is the row's position plus one, and the circuit identifier cycles from 1 to 90:
        // row 0 gets "1", row 89 gets "90" and row 90 gets "1" again.
        br.Reset();
        // Parallel circuits of one pair get their own identifiers.
        br.BindAll({static_cast<long long>(i + 1), static_cast<long long>(c.branch[i][0]),
                    static_cast<long long>(c.branch[i][1]), std::to_string(i % 90 + 1)});
        br.Execute();
    }
    tr.Commit();
}

// Writes a small pair of PSS/E input files and times only their import; opening the database and
// writing the files come before the clock starts.
double ImportMs(const fs::path& folder) {
    tq::db::Connection db((folder / "TQ Case Template.mdb").string());
    // Each unnamed stream closes its file at the end of its own statement, so both files are
    // complete on disk before the import opens them.
    std::ofstream(folder / "t.sub") << "END\n";
    std::ofstream(folder / "t.con") << "DOUBLE BRANCH IN AREA 1\nEND\n";
    tq::app::ScriptedPrompt prompt;
    const auto t0 = Clock::now();
    bool partial = false;
    tq::app::ImportPSSEContingencies(db, prompt, folder.string(), (folder / "t.sub").string(),
                                     (folder / "t.con").string(), &partial);
    const auto t1 = Clock::now();
    // The row counts are queried after t1 and do not add to the time. With 1,000 branches there
    // are 1,000 * 999 / 2 = 499,500 pairs, and two circuits for each pair make 999,000 rows.
    std::printf("DOUBLE import: %lld events, %lld circuit rows in %.0f ms%s\n",
                static_cast<long long>(db.Scalar("SELECT COUNT(*) FROM PostContingency").AsInt64()),
                static_cast<long long>(db.Scalar("SELECT COUNT(*) FROM PostContingencyCircuits").AsInt64()),
                Ms(t0, t1), partial ? " (partial)" : "");
    return Ms(t0, t1);
}

// Gives the yardstick for ImportMs: the same number of events and circuit rows, written with two
// prepared statements. It expects a database filled by FillNetwork and not yet used by the import.
double PlainInsertMs(const fs::path& folder) {
    tq::db::Connection db((folder / "TQ Case Template.mdb").string());
    struct B {
        long long id, from, to;
        std::string ckt;
    };
    std::vector<B> set;
    // The branches are read into memory before the clock starts, so only inserting is measured.
    tq::db::Statement sel(db, "SELECT BranchID, FromBus, ToBus, CKT FROM Branch ORDER BY BranchID");
    while (sel.Step()) set.push_back({sel.GetInt64(0), sel.GetInt64(1), sel.GetInt64(2), sel.GetText(3)});
    const auto t0 = Clock::now();
    // The transaction opens after t0 and commits before t1, so the cost of the commit is part of
    // the result.
    tq::db::Transaction tr(db);
    tq::db::Statement ev(db, "INSERT INTO PostContingency (ID, Name, Description, Frequency, Duration, Active, "
                             "MonTerrID) VALUES (?1, ?2, '', 0, 0, -1, 0)");
    tq::db::Statement ck(db, "INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID, FromBus, ToBus, CktID, "
                             "Operation) VALUES (?1, ?2, ?3, ?4, ?5, 0)");
    long long id = 0;
    // Starting q at p + 1 takes each unordered pair once and never pairs a branch with itself.
    for (std::size_t p = 0; p < set.size(); ++p)
        for (std::size_t q = p + 1; q < set.size(); ++q) {
            ++id;
            ev.Reset();
            ev.BindInt64(1, id);
            ev.BindText(2, "Contingency_" + std::to_string(id));
            ev.Execute();
            // Both circuit rows carry the event's id, which ties them to the row just inserted
            // into PostContingency.
            for (const B* b : {&set[p], &set[q]}) {
                ck.Reset();
                ck.BindAll({id, b->id, b->from, b->to, b->ckt});
                ck.Execute();
            }
        }
    tr.Commit();
    const auto t1 = Clock::now();
    std::printf("Plain prepared inserts: %lld events in %.0f ms\n", id, Ms(t0, t1));
    return Ms(t0, t1);
}

// Writes a header of ten 32-bit integers, a 51-byte entry for each row, a 28-byte entry for each
// column, and then the matrix row by row as 4-byte floats. For 2,000 x 20,000 the matrix starts at
// 40 + 102,000 + 560,000 = 662,040 bytes and takes 160,000,000 bytes. Numbers are written in the
// machine's own byte order.
void WriteBigGSF(const fs::path& path, int rows, int cols) {
    std::ofstream out(path, std::ios::binary);
    auto i32 = [&](std::int32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    // Writes exactly w bytes: longer text is cut and shorter text is filled with zero bytes, which
    // keeps every entry the same size.
    auto text = [&](const std::string& s, std::size_t w) {
        std::string f(w, '\0');
        std::memcpy(f.data(), s.data(), std::min(w, s.size()));
        out.write(f.data(), static_cast<std::streamsize>(w));
    };
    // The row count is the third header integer and the column count the seventh.
    for (std::int32_t v : {1, 0, rows, 0, 0, 0, cols, 0, 0, 0}) i32(v);
    for (int r = 0; r < rows; ++r) i32(10000 + r), text("F", 20), i32(20000 + r), text("T", 20), text("1", 3);
    for (int c = 0; c < cols; ++c) {
        i32(100000 + c), text("Bus", 20);
        const float kv = 230.0f;
        out.write(reinterpret_cast<const char*>(&kv), 4);
    }
    // One row buffer of 80,000 bytes is refilled for each row, so the whole matrix is never held
    // in memory.
    std::vector<float> row(static_cast<std::size_t>(cols));
    for (int r = 0; r < rows; ++r) {
        // The values repeat every 997 cells and lie between 0 and 0.996; row 2, column 1000 gives
        // 1002 % 997 = 5, hence 0.005.
        for (int c = 0; c < cols; ++c) row[static_cast<std::size_t>(c)] = 0.001f * static_cast<float>((r + c) % 997);
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size() * 4));
    }
}

}  // namespace

int main() {
    // The process id in the name keeps runs going on at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("tq_postcont_bench_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string data = std::string(TQ_SHARED_DATA_DIR) + "/matpower/case_ACTIVSg10k.m";
    const matpower::Case grid = matpower::ReadCase(data);
    // The import and the plain inserts each get their own database with the same network, so
    // neither finds the rows the other has written.
    const fs::path a = NewCase(root, "import"), b = NewCase(root, "plain");
    for (const fs::path& f : {a, b}) {
        // The connection closes at the end of each pass, before ImportMs or PlainInsertMs opens
        // the same database.
        tq::db::Connection db((f / "TQ Case Template.mdb").string());
        FillNetwork(db, grid, 1000);
    }
    const double import = ImportMs(a);
    const double plain = PlainInsertMs(b);
    std::printf("DOUBLE import / plain inserts: %.2f (target at most 2)\n", import / plain);
    fs::remove_all(a);
    fs::remove_all(b);

    // The GSF report.
    const fs::path g = NewCase(root, "gsf");
    const int rows = 2000, cols = 20000;
    WriteBigGSF(g / "GSF.bin", rows, cols);
    tq::db::Connection db((g / "TQ Case Template.mdb").string());
    auto t0 = Clock::now();
    tq::app::GSFReport report;
    const std::string message = report.Load(db, g.string());
    auto t1 = Clock::now();
    tq::app::GSFDirectory dir;
    std::string error;
    dir.Load((g / "GSF.bin").string(), error);
    auto t2 = Clock::now();
    std::printf("GSF lists: %.0f ms, directory read: %.0f ms, ratio %.2f (target at most 2)%s\n", Ms(t0, t1),
                Ms(t1, t2), Ms(t0, t1) / Ms(t1, t2), message.empty() ? "" : " (load failed)");
    // The marks are spread over the whole file: rows 0 to 1,794 in steps of 6 and columns 0 to
    // 19,000 in steps of 1,000, both inside the dimensions written above.
    for (int i = 0; i < 300; ++i) report.lists[0][static_cast<std::size_t>(i * 6)].report = true;
    for (int i = 0; i < 20; ++i) report.lists[4][static_cast<std::size_t>(i * 1000)].report = true;
    report.constraintsAsRows = true;
    t0 = Clock::now();
    report.Write((g / "GSF_Report.csv").string(), "Default");
    t1 = Clock::now();
    {
        std::ifstream in(g / "GSF.bin", std::ios::binary);
        std::vector<float> row(static_cast<std::size_t>(cols));
        double sum = 0;
        for (int i = 0; i < 300; ++i) {
            // These are the rows marked for the report, i * 6, read in full: 300 rows of 80,000
            // bytes, or 24 MB. RowOffset takes the position in the file from the directory loaded
            // earlier.
            in.seekg(dir.counts.RowOffset(i * 6));
            in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size() * 4));
            // The sum is printed with the times, so the values read are put to use.
            sum += row[0];
        }
        t2 = Clock::now();
        std::printf("GSF report of 300 rows x 20,000 columns: %.0f ms, plain reads of those rows: %.0f ms (%g), "
                    "ratio %.2f\n",
                    Ms(t0, t1), Ms(t1, t2), sum, Ms(t0, t1) / Ms(t1, t2));
    }
    fs::remove_all(root);
    return 0;
}
