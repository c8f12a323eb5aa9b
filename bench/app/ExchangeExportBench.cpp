// The RAW export of one hour on a large grid: ACTIVSg10k converted to a
// version-30 RAW file and imported, an 8,784-hour generator result file
// (sparse but for the exported hour), area and shifter files and the hour's
// bus angles; then the V30 export, timed per section. The floor, in the same
// run: the same rows selected and the same kind of lines formatted into memory.
//
//   exchange_export_bench [case.m]   (default: the shared ACTIVSg10k case)
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "MatpowerCase.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ExportFormat.h"
#include "app/core/psse/ExportPSSE.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/psse/HourFiles.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tq::exchange;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Marks the first status text of each section (the text before its count).
class TimingHost : public ExchangeHost {
public:
    void ShowStatus(const std::string& text) override {
        std::string key = text;
        while (!key.empty() && (std::isdigit(static_cast<unsigned char>(key.back())) || key.back() == '.' || key.back() == ' '))
            key.pop_back();
        if (marks.empty() || marks.back().first != key) marks.emplace_back(key, Clock::now());
    }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    std::vector<std::pair<std::string, Clock::time_point>> marks;
};

// The same rows formatted into memory: bus, load, generator and branch lines.
double FloorMs(tq::db::Connection& db, std::size_t& bytes) {
    const auto start = Clock::now();
    std::string out;
    const char* queries[] = {
        "SELECT BusID, Name, BaseKV, Type, GL, BL, VM, VA, PSSEAreaID, PSSEZoneID, Owner FROM Bus ORDER BY BusID",
        "SELECT BusID, LoadID, Status, PSSELoadAreaID, PSSELoadZoneID, PL, QL, IP, IQ, YP, YQ, Owner FROM PSSELoad "
        "ORDER BY BusID, LoadID",
        "SELECT Generator.BusID, Generator.GeneratorID, InitialDispatch, QG_qgen, QT_qmax, QB_qmin, VS, IREG_igregbus, "
        "MBASE_mbase, ZR_zgenr, ZX_zgenx, RT_rtr, XT_xtr, GTAP_gtap, ServiceStatus, RMPCT, PSSEMaxCap, PSSEMinCap "
        "FROM Generator LEFT JOIN NT_Generator ON Generator.GeneratorKey = NT_Generator.GeneratorKey "
        "ORDER BY Generator.BusID, Generator.GeneratorID",
        "SELECT FromBus, ToBus, CKT, R, X, B, RateA, RateB, RateC, GI, BI, GJ, BJ, Status, Length FROM Branch "
        "WHERE COALESCE(DCLineNumber, 0) = 0 AND COALESCE(Ratio, 0) = 0 ORDER BY FromBus, ToBus, CKT",
    };
    for (const char* sql : queries) {
        tq::db::Statement st = db.Prepare(sql);
        while (st.Step()) {
            std::string line = RightW(st.GetInt64(0), 5) + "," + QuotedLeftW(st.GetText(1), 8);
            for (int c = 2; c < st.ColumnCount(); ++c) line += "," + FixedW(st.GetDouble(c), 5, 10);
            out += line;
            out += "\r\n";
        }
    }
    bytes = out.size();
    return Ms(start, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path =
        argc > 1 ? argv[1] : std::string(TQ_SHARED_DATA_DIR) + "/matpower/case_ACTIVSg10k.m";
    if (!std::filesystem::exists(path)) {
        std::printf("skipped: %s is not present\n", path.c_str());
        return 0;
    }
    const matpower::Case mpc = matpower::ReadCase(path);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tq_exchange_export_bench";
    std::filesystem::remove_all(folder);
    tq::schema::CreateCaseDatabase(folder.string());
    tq::db::Connection db((folder / "TQ Case Template.mdb").string());
    TimingHost host;
    ExchangeContext context{db, folder.string(), host};
    {
        const std::string raw = (folder / "case.raw").string();
        std::FILE* f = std::fopen(raw.c_str(), "wb");
        const std::string text = matpower::ToRaw30(mpc);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        ImportPSSE import(context);
        import.ImportPSSERAW(raw, "30");
        if (import.Failed()) {
            std::printf("import failed: %s\n", import.ErrorMessage().c_str());
            return 1;
        }
    }
    // Result files of 2016 (a leap year: 8,784 hours) with hour 4000 filled.
    const int hour = 4000;
    {
        std::FILE* f = std::fopen((folder / "SimulationControl.txt").string().c_str(), "wb");
        const std::string control = hourfiles::ControlFile();
        std::fwrite(control.data(), 1, control.size(), f);
        std::fclose(f);
    }
    std::vector<hourfiles::Unit> units;
    std::vector<float> record(1, 25.0f);
    {
        tq::db::Statement st = db.Prepare("SELECT BusID, GeneratorID, InitialDispatch FROM Generator ORDER BY GeneratorKey");
        while (st.Step()) {
            units.push_back({"U", static_cast<std::int32_t>(st.GetInt64(0)), st.GetText(1)});
            record.insert(record.end(), {static_cast<float>(st.GetDouble(2) * 0.9), 0.0f, 1.0f});
        }
    }
    const auto file = [&](tq::results::ResultFile kind) {
        return (folder / tq::results::ResultFileName(kind, 2016, false)).string();
    };
    hourfiles::File gen;
    gen.header = {2016, 1, 1, 2016, 12, 31};
    gen.count = static_cast<std::int32_t>(units.size());
    gen.directory = hourfiles::GeneratorDirectory(units);
    gen.recordBytes = record.size() * 4;
    gen.records.push_back({static_cast<std::uint64_t>(hour), record});
    gen.Write(file(tq::results::ResultFile::HourlyGenerator), 8784);
    hourfiles::File shifter;
    shifter.header = gen.header;
    shifter.Write(file(tq::results::ResultFile::HourlyShifter), 0);
    const int areas = static_cast<int>(db.Scalar("SELECT COUNT(*) FROM LoadArea").AsInt64());
    hourfiles::File area;
    area.header = gen.header;
    area.count = areas;
    area.directory = hourfiles::AreaDirectory(areas);
    area.recordBytes = 4ull * static_cast<unsigned>(areas);
    area.records.push_back({static_cast<std::uint64_t>(hour), std::vector<float>(static_cast<std::size_t>(areas), 1000.0f)});
    area.Write(file(tq::results::ResultFile::HourlyArea), 8784);
    std::vector<hourfiles::Angle> angles;
    {
        tq::db::Statement st = db.Prepare("SELECT BusID, Type FROM Bus WHERE Type <> 4 ORDER BY BusID");
        while (st.Step()) angles.push_back({static_cast<std::int32_t>(st.GetInt64(0)), -1.5f, static_cast<std::int32_t>(st.GetInt64(1))});
    }
    hourfiles::WriteBusAngles((folder / "BusAngle.bin").string(), angles);

    std::printf("case %s: %zu buses, %zu units, %d load areas\n", path.c_str(), angles.size(), units.size(), areas);
    host.marks.clear();
    ExportPSSE exporter(context);
    const auto start = Clock::now();
    const int result = exporter.OutputPSSERAW((folder / "out.raw").string(), {2016, 6, 15}, hour, "V30");
    const auto end = Clock::now();
    std::printf("V30 export: result %d, %.1f ms, %ju bytes\n", result, Ms(start, end),
                static_cast<std::uintmax_t>(std::filesystem::file_size(folder / "out.raw")));
    for (std::size_t i = 0; i < host.marks.size(); ++i) {
        const auto next = i + 1 < host.marks.size() ? host.marks[i + 1].second : end;
        std::printf("  %-52s %9.1f ms\n", host.marks[i].first.c_str(), Ms(host.marks[i].second, next));
    }
    std::size_t bytes = 0;
    const double floor = FloorMs(db, bytes);
    std::printf("floor (same rows selected and formatted into memory): %.1f ms, %zu bytes; export/floor %.2f\n", floor,
                bytes, Ms(start, end) / floor);
    db.Close();
    std::filesystem::remove_all(folder);
    return result;
}
