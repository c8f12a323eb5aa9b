// The network imports on a large grid: ACTIVSg10k converted to a version-30
// RAW file and to an EPC file whose lines are written as three sections each,
// imported into a fresh case. Prints rows per second for each section and,
// as the floor, the same rows written by prepared inserts in one transaction.
//
//   exchange_import_bench [case.m]   (default: the shared ACTIVSg10k case)
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MatpowerCase.h"
#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tq::exchange;

// Whole and part seconds from a to b, with a the earlier time.
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Records when each section began (a status text that is not a progress count).
class TimingHost : public ExchangeHost {
public:
    // Texts ending in a digit or "!" and texts containing "counted" are taken as progress, and
    // their time stays with the section already open. "Importing bus data..." starts a new
    // section. The empty test comes first because back() must not be called on an empty string.
    void ShowStatus(const std::string& text) override {
        if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text.back())) || text.back() == '!' ||
                              text.find("counted") != std::string::npos))
            return;
        // The text is stored unchanged because Report looks sections up by their exact wording.
        marks.emplace_back(text, Clock::now());
    }
    void ShowMessage(const std::string& text, tq::app::MsgIcon = tq::app::MsgIcon::None) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    std::vector<std::pair<std::string, Clock::time_point>> marks;
};

// Owns a fresh case folder in the temp directory and deletes it when it goes out of scope.
// Connections to its database must be closed before that. Two live objects must not share a name,
// as the constructor clears the folder first.
struct Folder {
    std::filesystem::path path;
    explicit Folder(const std::string& name) {
        path = std::filesystem::temp_directory_path() / ("tq_exchange_bench_" + name);
        std::filesystem::remove_all(path);
        tq::schema::CreateCaseDatabase(path.string());
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string Database() const { return (path / "TQ Case Template.mdb").string(); }
};

// Rows of each table written by the import.
long long Rows(tq::db::Connection& db, const std::string& table, const std::string& where = "") {
    return db.Scalar("SELECT COUNT(*) FROM " + table + (where.empty() ? "" : " WHERE " + where)).AsInt64();
}

// The same rows of `tables` copied into a fresh case with prepared inserts in
// one transaction: the floor an import's section can approach.
using Part = std::pair<std::string, std::string>;  // table, condition ("" for every row)

// Reads all rows into memory before the clock starts, so the time covers preparing, binding,
// inserting and committing, not the reading. The source database is left unchanged.
double FloorSeconds(tq::db::Connection& from, const std::vector<Part>& parts, long long& rows) {
    // Declared before the connection, so it is destroyed after it: the database is closed by the
    // time its folder is deleted.
    Folder fresh("floor");
    tq::db::Connection to(fresh.Database());
    rows = 0;
    // Indexed by part, then row, then column. Entry t belongs to inserts[t], so both must grow by
    // one for every part, even when its table has no rows.
    std::vector<std::vector<std::vector<tq::db::Value>>> data;
    std::vector<std::string> inserts;
    for (const auto& [table, where] : parts) {
        tq::db::Statement all =
            from.Prepare("SELECT * FROM " + tq::db::QuoteIdentifier(table) + (where.empty() ? "" : " WHERE " + where));
        std::string cols;
        std::string marks;
        // Builds the column list and one placeholder per column; three columns give "?, ?, ?".
        // Names and values follow the same column order, which BindAll relies on.
        for (int c = 0; c < all.ColumnCount(); ++c) {
            cols += (c ? ", " : "") + tq::db::QuoteIdentifier(all.ColumnName(c));
            marks += (c ? ", ?" : "?");
        }
        inserts.push_back("INSERT INTO " + tq::db::QuoteIdentifier(table) + " (" + cols + ") VALUES (" + marks + ")");
        data.emplace_back();
        while (all.Step()) {
            std::vector<tq::db::Value> row;
            for (int c = 0; c < all.ColumnCount(); ++c) row.push_back(all.GetValue(c));
            data.back().push_back(std::move(row));
        }
    }
    const auto start = Clock::now();
    to.BeginTrans();
    for (std::size_t t = 0; t < parts.size(); ++t) {
        tq::db::Statement insert = to.Prepare(inserts[t]);
        for (const auto& row : data[t]) {
            // The statement was run for the row before, so it is reset before new values are
            // bound.
            insert.Reset();
            insert.BindAll(row);
            insert.Execute();
            ++rows;
        }
    }
    // The commit is inside the timed span, so the floor includes the cost of storing the rows.
    to.CommitTrans();
    return Seconds(start, Clock::now());
}

// The rows each section writes, by its status text.
using Sections = std::map<std::string, std::vector<Part>>;

// Seconds of each section of one run, by its status text.
std::map<std::string, double> SectionTimes(const TimingHost& host, Clock::time_point end) {
    // Times are added up by text, so a section shown twice, for 0.2 and 0.3 s, counts as 0.5. Time
    // before the first mark belongs to no section.
    std::map<std::string, double> times;
    for (std::size_t i = 0; i < host.marks.size(); ++i) {
        const auto next = i + 1 < host.marks.size() ? host.marks[i + 1].second : end;
        times[host.marks[i].first] += Seconds(host.marks[i].second, next);
    }
    return times;
}

// Keeps the smallest time of each section on its own: 0.5, 0.4 and 0.6 s leave 0.4. The result may
// therefore mix sections from different runs and add up to less than any single run took.
void Keep(std::map<std::string, double>& best, const std::map<std::string, double>& run) {
    for (const auto& [text, s] : run) {
        const auto found = best.find(text);
        if (found == best.end() || s < found->second) best[text] = s;
    }
}

void Report(const char* format, const std::map<std::string, double>& best, const Sections& sections,
            tq::db::Connection& db, int runs) {
    std::printf("%s import, per section (fastest of %d runs):\n", format, runs);
    double total = 0;
    double floorTotal = 0;
    long long totalRows = 0;
    // The map is sorted by text, so the lines print in alphabetical order and not in the order of
    // the import.
    for (const auto& [text, parts] : sections) {
        const auto found = best.find(text);
        // A section the import did not report is left out of the time, floor and row totals alike,
        // which keeps the total ratio fair.
        if (found == best.end()) continue;
        const double s = found->second;
        long long rows = 0;
        double floor = 0;
        // The floor is repeated as often as the import and its fastest run kept, so both sides are
        // measured alike. FloorSeconds sets rows afresh at every call, so the count does not pile
        // up.
        for (int r = 0; r < runs; ++r) {
            const double f = FloorSeconds(db, parts, rows);
            if (r == 0 || f < floor) floor = f;
        }
        total += s;
        floorTotal += floor;
        totalRows += rows;
        // With 10,000 rows in 0.5 s and a floor of 0.1 s this prints 20,000 and 100,000 rows/s and
        // a ratio of 5.00.
        std::printf("  %-36s %8lld rows %9.4f s %10.0f rows/s   floor %10.0f rows/s   ratio %.2f\n", text.c_str(),
                    rows, s, rows / s, rows / floor, s / floor);
    }
    // The total ratio divides the summed times, so long sections weigh more than short ones; it is
    // not the mean of the ratios above.
    std::printf("  %-36s %8lld rows %9.4f s %10.0f rows/s   floor %10.0f rows/s   ratio %.2f\n", "sections above",
                totalRows, total, totalRows / total, totalRows / floorTotal, total / floorTotal);
    // The steps around the sections: clearing, default data.
    for (const auto& [text, s] : best)
        if (sections.find(text) == sections.end()) std::printf("  %-36s %9.4f s\n", text.c_str(), s);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path =
        argc > 1 ? argv[1] : std::string(TQ_SHARED_DATA_DIR) + "/matpower/case_ACTIVSg10k.m";
    if (!std::filesystem::exists(path)) {
        std::printf("exchange_import_bench: %s not found; nothing to measure\n", path.c_str());
        return 0;
    }
    const auto t0 = Clock::now();
    const matpower::Case mpc = matpower::ReadCase(path);
    std::printf("%s: %zu buses, %zu generators, %zu branches (read in %.2f s)\n", path.c_str(), mpc.bus.size(),
                mpc.gen.size(), mpc.branch.size(), Seconds(t0, Clock::now()));

    constexpr int kRuns = 3;
    // Both texts are made once, ahead of the runs, so the conversion is in none of the import
    // times.
    const std::string rawText = matpower::ToRaw30(mpc);
    const std::string epcText = matpower::ToEpc(mpc);
    for (const bool epc : {false, true}) {
        std::map<std::string, double> best;
        std::unique_ptr<Folder> last;
        std::unique_ptr<tq::db::Connection> lastDb;
        for (int run = 0; run < kRuns; ++run) {
            // The connection goes first, because destroying the Folder deletes the database file
            // it has open. The same order holds at the end of the block, where lastDb, declared
            // later, is destroyed first.
            lastDb.reset();
            last.reset();
            last = std::make_unique<Folder>(std::string(epc ? "epc" : "raw") + std::to_string(run));
            const std::string file = (last->path / (epc ? "case.epc" : "case.raw")).string();
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete before the import opens it.
            std::ofstream(file, std::ios::binary) << (epc ? epcText : rawText);
            lastDb = std::make_unique<tq::db::Connection>(last->Database());
            // A new host for every run starts with no marks, so times of different runs are not
            // added together.
            TimingHost host;
            ExchangeContext context{*lastDb, last->path.string(), host};
            const auto start = Clock::now();
            int warnings = 0;
            bool failed = false;
            if (epc) {
                ImportPSLF_Old import(context);
                warnings = import.ImportPSLFEPC(file, 0, "17");
                failed = import.Failed();
            } else {
                ImportPSSE import(context);
                warnings = import.ImportPSSERAW(file, "30");
                failed = import.Failed();
            }
            // Taken after the import object has left its scope, so its construction and
            // destruction count in the run's time.
            const auto end = Clock::now();
            std::printf("%s run %d: %.3f s in all, %d warnings%s\n", epc ? "EPC (lines in three sections)" : "RAW v30",
                        run + 1, Seconds(start, end), warnings, failed ? ", FAILED" : "");
            Keep(best, SectionTimes(host, end));
        }
        // The case of the last run is still open here and supplies the rows for the floor; earlier
        // ones are already deleted.
        tq::db::Connection& db = *lastDb;
        if (!epc) {
            // The keys must equal the import's status texts letter for letter, or the section
            // drops out of the table and is listed among the other steps. The Ratio conditions
            // split Branch into lines and transformers so that no row is counted in both.
            const Sections sections{
                {"Importing bus data...", {{"Bus", ""}}},
                {"Importing load data...", {{"PSSELoad", ""}}},
                {"Importing generator data...", {{"Generator", ""}, {"NT_Generator", ""}}},
                {"Importing non-xfmr branch data...", {{"Branch", "Ratio = 0"}, {"NT_Branch", ""}}},
                {"Importing transformer data...", {{"Branch", "Ratio <> 0"}, {"NT_Transformer", ""}}},
            };
            Report("RAW v30", best, sections, db, kRuns);
        } else {
            // Lines are read as three records each and written as one row.
            std::printf("  (%lld line records read)\n", Rows(db, "Branch", "Ratio IS NULL") * 3);
            // After the EPC import, lines are picked by a null Ratio and transformers by a Ratio
            // of 1, so the conditions of the RAW table cannot be reused: "Ratio = 0" does not
            // match null.
            const Sections sections{
                {"Importing bus data...", {{"Bus", ""}}},
                {"Importing branch data...", {{"Branch", "Ratio IS NULL"}}},
                {"Importing transformer data...", {{"Branch", "Ratio = 1"}}},
                {"Importing generator data...", {{"Generator", ""}}},
                {"Importing load data...", {{"PSSELoad", ""}}},
            };
            Report("EPC", best, sections, db, kRuns);
        }
        lastDb.reset();
    }
    return 0;
}
