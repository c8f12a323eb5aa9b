// The CSV exchange of unit data on a large grid: ACTIVSg10k imported from its
// MATPOWER case (as exchange_import_bench does, with default unit data), then
// every unit kind with a writer exported and read back. Prints per kind the
// time of the export and of the import against a floor of the same run:
// for the export, the kind's tables read by plain SELECTs and the same bytes
// written at once; for the import, the file's lines read and as many rows
// inserted by one prepared statement in one transaction. Also printed: the
// export against a floor that reads every row its lines take values from
// (the looked-up tables' columns it writes), and both against writing or
// reading the file's bytes alone.
//
// Built as csv_network_exchange_bench it measures the bus and branch files
// and the area range form; as csv_constraint_exchange_bench the branch
// owners, the contingencies of the case's change table (contab_*.m) and an
// N-1 list of 200 branches.
//
//   csv_exchange_bench [case.m]   (default: the shared ACTIVSg10k case)
//   csv_constraint_exchange_bench [case.m [contab.m]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MatpowerCase.h"
#include "app/core/csvx/Catalogue.h"
#include "app/core/csvx/ExchangeFile.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/prompt/Prompt.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

class QuietHost : public tq::exchange::ExchangeHost {
public:
    void ShowStatus(const std::string&) override {}
    void ShowMessage(const std::string& text, tq::app::MsgIcon = tq::app::MsgIcon::None) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
};

// Yes to the confirmation, No to every later question, the file to every dialog.
class BenchPrompt : public tq::app::Prompt {
public:
    std::string file;
    std::string last;
    tq::app::MsgResult MessageBox(const std::string& text, tq::app::MsgButtons buttons, tq::app::MsgIcon,
                                  const std::string&) override {
        last = text;
        if (buttons == tq::app::MsgButtons::OK) return tq::app::MsgResult::OK;
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        return lower.find("continue") != std::string::npos ? tq::app::MsgResult::Yes : tq::app::MsgResult::No;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> OpenFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        return file;
    }
    std::optional<std::string> SaveFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        return file;
    }
    std::optional<std::string> FolderDialog(const std::string&, const std::string&) override { return std::nullopt; }
};

#if defined(TQ_BENCH_CONSTRAINT)
// The constraint build measures its kinds in its own order (MeasureConstraintKinds).
#elif defined(TQ_BENCH_NETWORK)
// The network build measures the bus and branch files and the area range form.
bool IsMeasured(const tq::csvx::CatalogueEntry& e) {
    return e.kind == "BusGeneralCsv" || e.kind == "BranchXABCCsv" || e.kind == "BranchRatingCsv";
}
#else
bool IsUnitCategory(const std::string& c) {
    for (const char* u : {"Generator", "Thermal", "Hydro", "Pumped Storage", "Hourly Resource", "CSP Storage",
                          "Dispatchable Load PHEV", "Compressed Air Energy Storage", "Virtual Bid", "Fuel", "Emission"})
        if (c == u) return true;
    return false;
}
#endif

// The plain table names of a catalogue entry ("IOCurve, Generator" → both).
std::vector<std::string> Tables(const tq::csvx::CatalogueEntry& e) {
    std::vector<std::string> out;
    std::string t = e.tables;
    const auto paren = t.find('(');
    if (paren != std::string::npos) t.resize(paren);
    for (auto& piece : tq::csvx::SplitPlain(t)) {
        std::string name(tq::csvx::SplitPlain(piece)[0]);
        name.erase(0, name.find_first_not_of(" ["));
        while (!name.empty() && (name.back() == ' ' || name.back() == ']')) name.pop_back();
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

// A floor's time and the part of it that only writes or reads the file.
struct Floor {
    double total = 0, file = 0;
};

Floor ExportFloor(tq::db::Connection& db, const std::vector<std::string>& tables, const std::string& bytes,
                  const std::string& path) {
    const auto start = Clock::now();
    for (const auto& table : tables) {
        tq::db::Statement st =
            db.Prepare(table.starts_with("SELECT ") ? table : "SELECT * FROM \"" + table + "\"");
        const int n = st.ColumnCount();
        while (st.Step())
            for (int i = 0; i < n; ++i) (void)st.GetValue(i);
    }
    const auto write = Clock::now();
    std::ofstream(path, std::ios::binary) << bytes;
    const auto end = Clock::now();
    return {Seconds(start, end), Seconds(write, end)};
}

// rows: the rows the import writes when they outnumber the file's lines
// (the monitored lines an N-1 list makes).
Floor ImportFloor(tq::db::Connection& db, const std::string& path, long long rows = 0) {
    const auto start = Clock::now();
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const double read = Seconds(start, Clock::now());
    std::size_t width = 1;
    for (const auto& l : lines) width = std::max(width, tq::csvx::SplitPlain(l).size());
    width = std::min<std::size_t>(width, 60);
    std::string cols, marks;
    for (std::size_t i = 0; i < width; ++i) {
        cols += (i ? ", c" : "c") + std::to_string(i);
        marks += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    db.Execute("CREATE TABLE bench_floor (" + cols + ")");
    db.BeginTrans();
    {
        tq::db::Statement insert = db.Prepare("INSERT INTO bench_floor VALUES (" + marks + ")");
        const long long count = std::max<long long>(rows, static_cast<long long>(lines.size()));
        for (long long k = 0; k < count && !lines.empty(); ++k) {
            auto f = tq::csvx::SplitPlain(lines[static_cast<std::size_t>(k) % lines.size()]);
            f.resize(width);
            insert.Reset();
            for (std::size_t i = 0; i < width; ++i) insert.BindText(static_cast<int>(i + 1), f[i]);
            insert.Execute();
        }
    }
    db.CommitTrans();
    db.Execute("DROP TABLE bench_floor");
    return {Seconds(start, Clock::now()), read};
}

// The rows a writer's lines take their values from, where they are more
// than the rows of the tables the catalogue names (those its reader
// writes): of the looked-up tables only the columns written or joined on.
std::vector<std::string> SourceTables(const tq::csvx::CatalogueEntry& e) {
    const std::string branches = "SELECT BranchID, FromBus, ToBus, CKT FROM Branch";
    if (e.kind == "BranchOwnershipCsv")
        return {"Ownership_Branch", "SELECT ID, Name FROM Owner", branches, "SELECT BusID, Name FROM Bus"};
    if (e.kind == "BranchOutageDefinitionCsv")
        return {"ContingencyDefinition", "SELECT ID, Name FROM Contingency", branches,
                "SELECT BusID, Name, BaseKV FROM Bus"};
    if (e.kind == "N1ContingencyCsv")
        return {"ContingencyDefinition", branches, "SELECT BusID, Name, BaseKV FROM Bus"};
    return Tables(e);
}

#ifdef TQ_BENCH_CONSTRAINT
// The constraint kinds in an order where each finds what it needs:
// two owners of every branch; the contingency list's branch outages as
// contingency names and branch outage definitions; then, on a case without
// them, an N-1 list of 200 branches (every other one of the 200 monitored
// by each: 39,800 monitored lines).
template <class Measure>
void MeasureConstraintKinds(tq::db::Connection& db, const matpower::Case& mpc,
                            const std::vector<matpower::Change>& contab, const Measure& measure) {
    const auto& catalogue = tq::csvx::ExchangeCatalogue();
    db.BeginTrans();
    db.ExecuteScript(
        "DELETE FROM Owner; DELETE FROM Ownership_Branch;"
        "INSERT INTO Owner (ID, Name, Type) VALUES (1, 'Utility A', 1), (2, 'IPP B', 0);"
        "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) SELECT 1, BranchID, 60 FROM Branch;"
        "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) SELECT 2, BranchID, 40 FROM Branch;");
    db.CommitTrans();
    measure(*catalogue.FindKind("BranchOwnershipCsv"), 0);

    // The change table's branch rows by the keys the RAW file gave them.
    std::map<std::string, long long> branchOfKey;
    {
        tq::db::Statement st = db.Prepare("SELECT FromBus, ToBus, trim(CKT), BranchID FROM Branch ORDER BY rowid");
        while (st.Step())
            branchOfKey.emplace(st.GetText(0) + "_" + st.GetText(1) + "_" + st.GetText(2), st.GetInt64(3));
    }
    const auto keys = matpower::BranchKeys(mpc);
    long long contingencies = 0, outages = 0, missing = 0;
    db.BeginTrans();
    {
        db.ExecuteScript("DELETE FROM Contingency; DELETE FROM ContingencyDefinition; DELETE FROM ContingencyCheckLines;");
        tq::db::Statement contingency = db.Prepare("INSERT OR IGNORE INTO Contingency (ID, Name) VALUES (?1, ?2)");
        tq::db::Statement outage =
            db.Prepare("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, Status, OutageType) VALUES (?1, ?2, 0, 2)");
        for (const matpower::Change& c : contab) {
            if (c.table != "CT_TBRCH" || c.column != "BR_STATUS" || c.row < 1 ||
                c.row > static_cast<long long>(keys.size())) {
                ++missing;
                continue;
            }
            const auto& k = keys[static_cast<std::size_t>(c.row - 1)];
            const auto found = branchOfKey.find(std::to_string(k.from) + "_" + std::to_string(k.to) + "_" + k.ckt);
            if (found == branchOfKey.end()) {
                ++missing;
                continue;
            }
            contingency.Reset();
            contingency.BindAll({c.label, "CTG " + std::to_string(c.label)});
            contingency.Execute();
            outage.Reset();
            outage.BindAll({c.label, found->second});
            outage.Execute();
            ++outages;
        }
        contingencies = db.Scalar("SELECT count(*) FROM Contingency").AsInt64();
    }
    db.CommitTrans();
    std::printf("contingency list: %lld contingencies, %lld branch outages, %lld rows not mapped\n", contingencies,
                outages, missing);
    measure(*catalogue.FindKind("ContingencyNameCsv"), 0);
    measure(*catalogue.FindKind("BranchOutageDefinitionCsv"), 0);

    // The N-1 list: 200 single-branch contingencies written out and read
    // back in the recreate mode, which monitors every other branch of the list.
    db.BeginTrans();
    db.ExecuteScript(
        "DELETE FROM Contingency; DELETE FROM ContingencyDefinition; DELETE FROM ContingencyCheckLines;"
        "INSERT INTO Contingency (ID, Name) SELECT BranchID, 'N1 ' || BranchID FROM (SELECT BranchID FROM Branch"
        " WHERE FromBus IN (SELECT BusID FROM Bus) AND ToBus IN (SELECT BusID FROM Bus) ORDER BY BranchID LIMIT 200);"
        "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, Status, OutageType) SELECT ID, ID, 0, 2 FROM Contingency;");
    db.CommitTrans();
    measure(*catalogue.FindKind("N1ContingencyCsv"), 200LL * 199);
    std::printf("N-1 list: %lld contingencies, %lld monitored lines\n",
                static_cast<long long>(db.Scalar("SELECT count(*) FROM Contingency").AsInt64()),
                static_cast<long long>(db.Scalar("SELECT count(*) FROM ContingencyCheckLines").AsInt64()));
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : std::string(TQ_SHARED_DATA_DIR) + "/matpower/case_ACTIVSg10k.m";
    if (!std::filesystem::exists(path)) {
        std::printf("csv_exchange_bench: %s not found; nothing to measure\n", path.c_str());
        return 0;
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tq_csv_exchange_bench";
    std::filesystem::remove_all(folder);
    tq::schema::CreateCaseDatabase(folder.string());
    const matpower::Case mpc = matpower::ReadCase(path);
#ifdef TQ_BENCH_CONSTRAINT
    const std::string contabPath = argc > 2 ? argv[2] : std::string(TQ_SHARED_DATA_DIR) + "/matpower/contab_ACTIVSg10k.m";
    if (!std::filesystem::exists(contabPath)) {
        std::printf("csv_constraint_exchange_bench: %s not found; nothing to measure\n", contabPath.c_str());
        return 0;
    }
    const std::vector<matpower::Change> contab = matpower::ReadContab(contabPath);
#endif
    const std::string raw = (folder / "case.raw").string();
    std::ofstream(raw, std::ios::binary) << matpower::ToRaw30(mpc);
    tq::db::Connection db((folder / "TQ Case Template.mdb").string());
    {
        QuietHost host;
        tq::exchange::ExchangeContext context{db, folder.string(), host};
        tq::exchange::ImportPSSE import(context);
        import.ImportPSSERAW(raw, "30");
    }
    std::printf("%s: %lld units\n", path.c_str(), static_cast<long long>(db.Scalar("SELECT count(*) FROM Generator").AsInt64()));
    BenchPrompt prompt;
    tq::csvx::ExchangeEnv env{db, prompt, folder.string(), {}, {}, {}, {}};
    // Per kind: the export against the floor of the catalogue's tables (as
    // the unit kinds measure it), against the floor of the rows its lines
    // take their values from, and against writing its bytes alone; the
    // import against the floor and against reading the file's lines alone.
    double exportSum = 0, exportFloorSum = 0, sourceFloorSum = 0, writeSum = 0;
    double importSum = 0, importFloorSum = 0, readSum = 0;
    std::printf("%-30s %7s %7s %6s %7s %6s %6s %7s %7s %6s %6s %8s\n", "kind", "export", "floor", "ratio", "source",
                "ratio", "/write", "import", "floor", "ratio", "/read", "bytes");
    // Exports the kind, reads its file back, and prints both against their floors.
    const auto measure = [&](const tq::csvx::CatalogueEntry& e, long long rowsWritten) {
        prompt.file = (folder / (e.kind + ".csv")).string();
        auto t = Clock::now();
        const auto exported = tq::csvx::StartExport(env, e, e.item);
        const double ex = Seconds(t, Clock::now());
        std::stringstream bytes;
        bytes << std::ifstream(prompt.file, std::ios::binary).rdbuf();
        const Floor exFloor = ExportFloor(db, Tables(e), bytes.str(), prompt.file + ".floor");
        const Floor sourceFloor = ExportFloor(db, SourceTables(e), bytes.str(), prompt.file + ".floor");
        t = Clock::now();
        const auto imported = tq::csvx::StartImport(env, e, e.item);
        const double im = Seconds(t, Clock::now());
        const Floor imFloor = ImportFloor(db, prompt.file, rowsWritten);
        exportSum += ex;
        exportFloorSum += exFloor.total;
        sourceFloorSum += sourceFloor.total;
        writeSum += exFloor.file;
        importSum += im;
        importFloorSum += imFloor.total;
        readSum += imFloor.file;
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("%-30s %7.4f %7.4f %6.2f %7.4f %6.2f %6.1f %7.4f %7.4f %6.2f %6.1f %8zu%s\n", e.kind.c_str(), ex,
                    exFloor.total, ratio(ex, exFloor.total), sourceFloor.total, ratio(ex, sourceFloor.total),
                    ratio(ex, exFloor.file), im, imFloor.total, ratio(im, imFloor.total), ratio(im, imFloor.file),
                    bytes.str().size(),
                    exported != tq::csvx::Outcome::Exported || imported == tq::csvx::Outcome::Failed
                        ? ("  (" + prompt.last + ")").c_str()
                        : "");
    };
#ifdef TQ_BENCH_CONSTRAINT
    MeasureConstraintKinds(db, mpc, contab, measure);
#else
    for (const auto& e : tq::csvx::ExchangeCatalogue().Entries()) {
#ifdef TQ_BENCH_NETWORK
        if (!IsMeasured(e) || !e.writer || !e.reader) continue;
#else
        if (!IsUnitCategory(e.category) || !e.writer || !e.reader) continue;
#endif
        measure(e, 0);
    }
#endif
    std::printf("total export %.3f s, floor %.3f s, ratio %.2f (target <= 2); source floor %.3f s, ratio %.2f; "
                "writing alone %.3f s, ratio %.1f\n",
                exportSum, exportFloorSum, exportSum / std::max(exportFloorSum, 1e-9), sourceFloorSum,
                exportSum / std::max(sourceFloorSum, 1e-9), writeSum, exportSum / std::max(writeSum, 1e-9));
    std::printf("total import %.3f s, floor %.3f s, ratio %.2f (target <= 3); reading alone %.3f s, ratio %.1f\n",
                importSum, importFloorSum, importSum / std::max(importFloorSum, 1e-9), readSum,
                importSum / std::max(readSum, 1e-9));
#ifdef TQ_BENCH_NETWORK
    // The range form: two attributes of every area over 2020 in 6-hour runs,
    // against the same rows inserted by one bound statement.
    {
        std::vector<std::string> areas;
        {
            tq::db::Statement st = db.Prepare("SELECT LoadAreaName FROM LoadArea ORDER BY LoadAreaID");
            while (st.Step()) areas.push_back(st.GetText(0));
        }
        const std::string file = (folder / "range.csv").string();
        long long rows = 0;
        {
            std::ofstream out(file, std::ios::binary);
            out << "TEMPORAL_DATA\r\nName,Type,Attribute,FromDate,FromHour,ToDate,ToHour,Value\r\n";
            static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            for (const auto& area : areas)
                for (const char* attribute : {"AREA_LOAD_MULTIPLIER", "AREA_LOAD_ADDER"})
                    for (int m = 1, run = 0; m <= 12; ++m)
                        for (int d = 1; d <= days[m - 1]; ++d)
                            for (int h = 1; h <= 24; h += 6, ++run) {
                                const std::string date = std::to_string(m) + "/" + std::to_string(d) + "/2020";
                                out << area << ",AREA," << attribute << "," << date << "," << h << "," << date << ","
                                    << h + 5 << "," << (run % 2 ? 1.5 : 2.5) << "\r\n";
                                rows += 6;
                            }
        }
        const auto* e = tq::csvx::ExchangeCatalogue().FindKind("TemporalDataCsv");
        prompt.file = file;
        auto t = Clock::now();
        const auto imported = tq::csvx::StartImport(env, *e, "Area");
        const double im = Seconds(t, Clock::now());
        t = Clock::now();
        db.Execute("CREATE TABLE bench_floor (Name, Type, Attribute, Date, Hour, Value)");
        db.BeginTrans();
        {
            tq::db::Statement insert = db.Prepare("INSERT INTO bench_floor VALUES (?1, 'AREA', ?2, ?3, ?4, ?5)");
            for (long long i = 0; i < rows; ++i) {
                insert.Reset();
                insert.BindAll({areas.empty() ? std::string() : areas[static_cast<std::size_t>(i) % areas.size()],
                                std::string("AREA_LOAD_MULTIPLIER"), std::string("2020-01-01 00:00:00"),
                                static_cast<long long>(i % 24 + 1), 1.5});
                insert.Execute();
            }
        }
        db.CommitTrans();
        db.Execute("DROP TABLE bench_floor");
        const double floor = Seconds(t, Clock::now());
        std::printf("range import of %zu areas x 2 attributes over 2020 (%lld rows): %.3f s, floor %.3f s, ratio %.2f "
                    "(target <= 3)%s\n",
                    areas.size(), rows, im, floor, im / std::max(floor, 1e-9),
                    imported == tq::csvx::Outcome::Imported ? "" : ("  (" + prompt.last + ")").c_str());
    }
#endif
    std::filesystem::remove_all(folder);
    return 0;
}
