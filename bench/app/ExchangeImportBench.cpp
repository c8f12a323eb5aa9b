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

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Records when each section began (a status text that is not a progress count).
class TimingHost : public ExchangeHost {
public:
    void ShowStatus(const std::string& text) override {
        if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text.back())) || text.back() == '!' ||
                              text.find("counted") != std::string::npos))
            return;
        marks.emplace_back(text, Clock::now());
    }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    std::vector<std::pair<std::string, Clock::time_point>> marks;
};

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
double FloorSeconds(tq::db::Connection& from, const std::vector<std::string>& tables, long long& rows) {
    Folder fresh("floor");
    tq::db::Connection to(fresh.Database());
    rows = 0;
    std::vector<std::vector<std::vector<tq::db::Value>>> data;
    std::vector<std::string> inserts;
    for (const std::string& table : tables) {
        tq::db::Statement all = from.Prepare("SELECT * FROM " + tq::db::QuoteIdentifier(table));
        std::string cols;
        std::string marks;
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
    for (std::size_t t = 0; t < tables.size(); ++t) {
        tq::db::Statement insert = to.Prepare(inserts[t]);
        for (const auto& row : data[t]) {
            insert.Reset();
            insert.BindAll(row);
            insert.Execute();
            ++rows;
        }
    }
    to.CommitTrans();
    return Seconds(start, Clock::now());
}

void Report(const char* format, TimingHost& host, Clock::time_point end,
            const std::map<std::string, std::pair<long long, std::vector<std::string>>>& sections,
            tq::db::Connection& db) {
    std::printf("%s import, per section:\n", format);
    double total = 0;
    double floorTotal = 0;
    long long totalRows = 0;
    for (std::size_t i = 0; i < host.marks.size(); ++i) {
        const auto& [text, at] = host.marks[i];
        const auto next = i + 1 < host.marks.size() ? host.marks[i + 1].second : end;
        const auto found = sections.find(text);
        if (found == sections.end()) continue;
        const double s = Seconds(at, next);
        long long floorRows = 0;
        const double floor = FloorSeconds(db, found->second.second, floorRows);
        const long long rows = found->second.first;
        total += s;
        floorTotal += floor;
        totalRows += rows;
        std::printf("  %-36s %8lld rows %9.3f s %12.0f rows/s   floor %12.0f rows/s   ratio %.2f\n", text.c_str(),
                    rows, s, rows / s, floorRows / floor, s / floor);
    }
    std::printf("  %-36s %8lld rows %9.3f s %12.0f rows/s   floor %12.0f rows/s   ratio %.2f\n", "sections above",
                totalRows, total, totalRows / total, totalRows / floorTotal, total / floorTotal);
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

    {
        Folder folder("raw");
        const std::string raw = (folder.path / "case.raw").string();
        std::ofstream(raw, std::ios::binary) << matpower::ToRaw30(mpc);
        tq::db::Connection db(folder.Database());
        TimingHost host;
        ExchangeContext context{db, folder.path.string(), host};
        ImportPSSE import(context);
        const auto start = Clock::now();
        const int warnings = import.ImportPSSERAW(raw, "30");
        const auto end = Clock::now();
        std::printf("RAW v30: %.3f s in all, %d warnings%s\n", Seconds(start, end), warnings,
                    import.Failed() ? ", FAILED" : "");
        const std::map<std::string, std::pair<long long, std::vector<std::string>>> sections{
            {"Importing bus data...", {Rows(db, "Bus", "BusID < 999000"), {"Bus"}}},
            {"Importing load data...", {Rows(db, "PSSELoad"), {"PSSELoad"}}},
            {"Importing generator data...", {Rows(db, "Generator") * 2, {"Generator", "NT_Generator"}}},
            {"Importing non-xfmr branch data...", {Rows(db, "NT_Branch") * 2, {"NT_Branch"}}},
            {"Importing transformer data...", {Rows(db, "Branch", "Ratio <> 0") + Rows(db, "NT_Transformer"),
                                               {"NT_Transformer"}}},
        };
        Report("RAW v30", host, end, sections, db);
    }
    {
        Folder folder("epc");
        const std::string epc = (folder.path / "case.epc").string();
        std::ofstream(epc, std::ios::binary) << matpower::ToEpc(mpc);
        tq::db::Connection db(folder.Database());
        TimingHost host;
        ExchangeContext context{db, folder.path.string(), host};
        ImportPSLF_Old import(context);
        const auto start = Clock::now();
        const int warnings = import.ImportPSLFEPC(epc, 0, "17");
        const auto end = Clock::now();
        std::printf("EPC (lines in three sections): %.3f s in all, %d warnings%s\n", Seconds(start, end), warnings,
                    import.Failed() ? ", FAILED" : "");
        const std::map<std::string, std::pair<long long, std::vector<std::string>>> sections{
            {"Importing bus data...", {Rows(db, "Bus"), {"Bus"}}},
            {"Importing branch data...", {Rows(db, "Branch", "Ratio IS NULL OR Ratio = 0") * 3, {"Branch"}}},
            {"Importing transformer data...", {Rows(db, "Branch", "Ratio = 1"), {"Branch"}}},
            {"Importing generator data...", {Rows(db, "Generator"), {"Generator"}}},
            {"Importing load data...", {Rows(db, "PSSELoad"), {"PSSELoad"}}},
        };
        Report("EPC", host, end, sections, db);
    }
    return 0;
}
