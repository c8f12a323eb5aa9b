// The CSV exchange of unit data on a large grid: ACTIVSg10k imported from its
// MATPOWER case (as exchange_import_bench does, with default unit data), then
// every unit kind with a writer exported and read back. Prints per kind the
// time of the export and of the import against a floor of the same run:
// for the export, the kind's tables read by plain SELECTs and the same bytes
// written at once; for the import, the file's lines read and as many rows
// inserted by one prepared statement in one transaction.
//
//   csv_exchange_bench [case.m]   (default: the shared ACTIVSg10k case)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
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

#ifdef TQ_BENCH_NETWORK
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

double ExportFloor(tq::db::Connection& db, const tq::csvx::CatalogueEntry& e, const std::string& bytes,
                   const std::string& path) {
    const auto start = Clock::now();
    for (const auto& table : Tables(e)) {
        tq::db::Statement st = db.Prepare("SELECT * FROM \"" + table + "\"");
        const int n = st.ColumnCount();
        while (st.Step())
            for (int i = 0; i < n; ++i) (void)st.GetValue(i);
    }
    std::ofstream(path, std::ios::binary) << bytes;
    return Seconds(start, Clock::now());
}

double ImportFloor(tq::db::Connection& db, const std::string& path) {
    const auto start = Clock::now();
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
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
        for (const auto& l : lines) {
            auto f = tq::csvx::SplitPlain(l);
            f.resize(width);
            insert.Reset();
            for (std::size_t i = 0; i < width; ++i) insert.BindText(static_cast<int>(i + 1), f[i]);
            insert.Execute();
        }
    }
    db.CommitTrans();
    db.Execute("DROP TABLE bench_floor");
    return Seconds(start, Clock::now());
}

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
    double exportSum = 0, exportFloorSum = 0, importSum = 0, importFloorSum = 0;
    std::printf("%-36s %8s %8s %6s %8s %8s %6s %8s\n", "kind", "export", "floor", "ratio", "import", "floor", "ratio",
                "bytes");
    for (const auto& e : tq::csvx::ExchangeCatalogue().Entries()) {
#ifdef TQ_BENCH_NETWORK
        if (!IsMeasured(e) || !e.writer || !e.reader) continue;
#else
        if (!IsUnitCategory(e.category) || !e.writer || !e.reader) continue;
#endif
        prompt.file = (folder / (e.kind + ".csv")).string();
        auto t = Clock::now();
        const auto exported = tq::csvx::StartExport(env, e, e.item);
        const double ex = Seconds(t, Clock::now());
        std::stringstream bytes;
        bytes << std::ifstream(prompt.file, std::ios::binary).rdbuf();
        const double exFloor = ExportFloor(db, e, bytes.str(), prompt.file + ".floor");
        t = Clock::now();
        const auto imported = tq::csvx::StartImport(env, e, e.item);
        const double im = Seconds(t, Clock::now());
        const double imFloor = ImportFloor(db, prompt.file);
        exportSum += ex;
        exportFloorSum += exFloor;
        importSum += im;
        importFloorSum += imFloor;
        std::printf("%-36s %8.4f %8.4f %6.2f %8.4f %8.4f %6.2f %8zu%s\n", e.kind.c_str(), ex, exFloor,
                    exFloor > 0 ? ex / exFloor : 0.0, im, imFloor, imFloor > 0 ? im / imFloor : 0.0, bytes.str().size(),
                    exported != tq::csvx::Outcome::Exported || imported == tq::csvx::Outcome::Failed
                        ? ("  (" + prompt.last + ")").c_str()
                        : "");
    }
    std::printf("total export %.3f s, floor %.3f s, ratio %.2f (target <= 2)\n", exportSum, exportFloorSum,
                exportSum / std::max(exportFloorSum, 1e-9));
    std::printf("total import %.3f s, floor %.3f s, ratio %.2f (target <= 3)\n", importSum, importFloorSum,
                importSum / std::max(importFloorSum, 1e-9));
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
