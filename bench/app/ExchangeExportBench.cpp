// The RAW and EPC exports of one hour on a large grid: ACTIVSg10k converted to
// a version-30 RAW file (and to an EPC file, imported and kept by the record
// store), an 8,784-hour generator result file (sparse but for the exported
// hour), area, shifter and DC-line files and the hour's bus angles; then the
// V30 and the EPC export, timed per section. The floor, in the same run: the
// same rows selected and the same kind of lines formatted into memory.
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
#include "app/core/pslf/EpcRecordWriter.h"
#include "app/core/pslf/ExportPSLF.h"
#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ExportFormat.h"
#include "app/core/psse/ExportPSSE.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/psse/HourFiles.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tq::exchange;

// The result keeps its fraction, so 1,500 microseconds give 1.5. Pass the earlier time first, or
// the result is negative.
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Marks the first status text of each section (the text before its count).
class TimingHost : public ExchangeHost {
public:
    // Turns a stream of progress texts into one mark per section. "Bus 100..." and "Bus 200..."
    // both shrink to "Bus", so the second adds nothing and the section keeps its first time.
    void ShowStatus(const std::string& text) override {
        // The text without its counts.
        std::string key;
        // The cast matters for text outside ASCII: isdigit is undefined for a negative char.
        for (char ch : text)
            if (!std::isdigit(static_cast<unsigned char>(ch))) key += ch;
        while (!key.empty() && (key.back() == '.' || key.back() == ' ')) key.pop_back();
        // Only the latest mark is compared, so a section that comes back after another one gets a
        // second mark and a second printed line.
        if (marks.empty() || marks.back().first != key) marks.emplace_back(key, Clock::now());
    }
    // Messages go to stderr, which keeps them apart from the timings on stdout.
    void ShowMessage(const std::string& text, tq::app::MsgIcon = tq::app::MsgIcon::None) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    // Section names with their start times, in the order they were shown. An end time is not
    // stored; PrintSections takes the next mark's start for it.
    std::vector<std::pair<std::string, Clock::time_point>> marks;
};

// The same rows formatted into memory: bus, load, generator and branch lines.
double FloorMs(tq::db::Connection& db, std::size_t& bytes) {
    const auto start = Clock::now();
    std::string out;
    // The loop below reads column 0 as a whole number, column 1 as text and the rest as doubles,
    // whatever they hold. A new query must therefore put a whole number first. The lines cost
    // about what formatting costs but are not meant to be read as a RAW file.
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
            // The line starts with the number set to width 5 and the text quoted to width 8; the
            // remaining columns follow as fixed numbers.
            std::string line = RightW(st.GetInt64(0), 5) + "," + QuotedLeftW(st.GetText(1), 8);
            for (int c = 2; c < st.ColumnCount(); ++c) line += "," + FixedW(st.GetDouble(c), 5, 10);
            out += line;
            out += "\r\n";
        }
    }
    // The size is handed back so that main can print it beside the export's file size, which shows
    // whether both handled a similar amount of text.
    bytes = out.size();
    return Ms(start, Clock::now());
}

// The EPC floor: the same stored records and case rows selected, every
// record split into its fields and formatted into memory.
double EpcFloorMs(tq::db::Connection& db, std::size_t& bytes) {
    const auto start = Clock::now();
    std::string out;
    // Pairs a query for the stored records with the record kind that FormatEpcRecord is told to
    // write. The query must return the record text as its first column.
    const struct {
        const char* sql;
        const char* kind;
    } queries[] = {
        {"SELECT Record FROM EPC_Bus ORDER BY BusID", "bus"},
        {"SELECT Record FROM EPC_Branch ORDER BY FromBus, ToBus, CKT, Section", "branch"},
        {"SELECT Record FROM EPC_Transformer ORDER BY XfrmID, WindingID", "transformer"},
        {"SELECT Record FROM EPC_Generator ORDER BY Name", "generator"},
        {"SELECT Record FROM EPC_Load ORDER BY BusID, LoadID", "load"},
    };
    // These rows are only stepped through and their first column read: they add the cost of
    // selecting the case tables and put nothing in the output text.
    const char* caseRows[] = {
        "SELECT BusID, Name, BaseKV, Type, VM, VA, PSSEAreaID, PSSEZoneID, Owner FROM Bus ORDER BY BusID",
        "SELECT FromBus, ToBus, CKT, Status, R, X, B, RateA, RateB, RateC, Length FROM Branch ORDER BY FromBus, ToBus, CKT",
        "SELECT BusID, GeneratorID, GeneratorName, PSSEMaxCap, PSSEMinCap FROM Generator ORDER BY BusID, GeneratorID",
        "SELECT BusID, LoadID, Name, PL, QL, IP, IQ, YP, YQ FROM PSSELoad ORDER BY BusID, LoadID",
    };
    double sum = 0;
    for (const char* sql : caseRows) {
        tq::db::Statement st = db.Prepare(sql);
        while (st.Step()) sum += st.GetDouble(0);
    }
    // The version must match the one main passes to SavePSLFEpcRecords and to the export, or the
    // floor would format records with other field counts than the export does.
    const tq::exchange::EpcFieldCounts counts = tq::exchange::EpcFieldCounts::ForVersion("16");
    tq::exchange::ExportFields fields;
    for (const auto& q : queries) {
        tq::db::Statement st = db.Prepare(q.sql);
        while (st.Step()) {
            // The one fields object is reused for all records, and empty fields are skipped below.
            // Without this call a value from the record before would show up where the present
            // record has none.
            fields.Clear();
            // The number 93 appears as the size of the set, as the limit for the parser and as the
            // end of the copy loop; change all of them together. Fields are numbered from 1, not
            // 0.
            tq::exchange::FieldSet parsed(93);
            tq::exchange::NetworkDataExIm::ParseRecordFields(st.GetText(0), parsed, 93, 0);
            for (int k = 1; k <= 93; ++k)
                if (!parsed[k].IsEmpty()) fields.SetText(k, parsed[k].Text());
            out += tq::exchange::FormatEpcRecord(fields, q.kind, counts);
            out += "\r\n";
        }
    }
    bytes = out.size() + (sum == 0 ? 0 : 0);
    return Ms(start, Clock::now());
}

// Binary mode writes the bytes as they are, so line ends in the text are not converted on Windows.
void WriteText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Result files of 2016 (a leap year: 8,784 hours) with `hour` filled: every
// unit at 90% of its initial dispatch, every area at 1000 MW, the DC lines
// at their MW level; the bus angles of the hour. Returns the bus count.
std::size_t WriteHourFiles(tq::db::Connection& db, const std::filesystem::path& folder, int hour) {
    // The tables read below are filled by the import, so this function must run after it. The
    // files it writes must be in place before the export starts.
    WriteText((folder / "SimulationControl.txt").string(), hourfiles::ControlFile());
    std::vector<hourfiles::Unit> units;
    // The record holds one leading value and then three per unit, so unit i (from 0) starts at
    // float 1 + 3i. Two units give 7 floats, and recordBytes becomes 28.
    std::vector<float> record(1, 25.0f);
    {
        // One loop fills both the unit list and the record, so the directory and the values stay
        // in the same order. Splitting it into two queries would need the same ORDER BY in both.
        tq::db::Statement st = db.Prepare("SELECT BusID, GeneratorID, InitialDispatch FROM Generator ORDER BY GeneratorKey");
        while (st.Step()) {
            units.push_back({"U", static_cast<std::int32_t>(st.GetInt64(0)), st.GetText(1)});
            // A unit with an initial dispatch of 100 MW gets 90, 0 and 1.
            record.insert(record.end(), {static_cast<float>(st.GetDouble(2) * 0.9), 0.0f, 1.0f});
        }
    }
    const auto file = [&](tq::results::ResultFile kind) {
        return (folder / tq::results::ResultFileName(kind, 2016, false)).string();
    };
    hourfiles::File gen;
    // The first and last day of the year; the other result files copy this header so that all
    // cover the same span. 366 days of 24 hours make the 8,784 hours passed to Write.
    gen.header = {2016, 1, 1, 2016, 12, 31};
    gen.count = static_cast<std::int32_t>(units.size());
    gen.directory = hourfiles::GeneratorDirectory(units);
    gen.recordBytes = record.size() * 4;
    // The single record is tagged with its hour; the other hours get no values from here.
    gen.records.push_back({static_cast<std::uint64_t>(hour), record});
    gen.Write(file(tq::results::ResultFile::HourlyGenerator), 8784);
    hourfiles::File shifter;
    shifter.header = gen.header;
    // The shifter file carries a header but no units and no records, hence the hour count of 0.
    shifter.Write(file(tq::results::ResultFile::HourlyShifter), 0);
    const int areas = static_cast<int>(db.Scalar("SELECT COUNT(*) FROM LoadArea").AsInt64());
    hourfiles::File area;
    area.header = gen.header;
    area.count = areas;
    area.directory = hourfiles::AreaDirectory(areas);
    // One four-byte float per area: 10 areas make 40 bytes, which matches the ten values pushed
    // below. Both must follow the same area count.
    area.recordBytes = 4ull * static_cast<unsigned>(areas);
    area.records.push_back({static_cast<std::uint64_t>(hour), std::vector<float>(static_cast<std::size_t>(areas), 1000.0f)});
    area.Write(file(tq::results::ResultFile::HourlyArea), 8784);
    std::vector<hourfiles::DCLine> dcLines;
    std::vector<float> flows;
    {
        // A row whose DCLineNumber is null is left out as well, since a comparison with null is
        // not true in SQL.
        tq::db::Statement st = db.Prepare("SELECT FromBus, ToBus, DCLineMWLevel FROM Branch WHERE DCLineNumber <> 0");
        while (st.Step()) {
            dcLines.push_back({static_cast<std::int32_t>(st.GetInt64(0)), static_cast<std::int32_t>(st.GetInt64(1)), "1"});
            // Four floats per line, with the MW level first, which is why recordBytes is 16 times
            // the number of lines.
            flows.insert(flows.end(), {static_cast<float>(st.GetDouble(2)), 0.0f, 0.0f, 0.0f});
        }
    }
    hourfiles::File dc;
    dc.header = gen.header;
    dc.count = static_cast<std::int32_t>(dcLines.size());
    dc.directory = hourfiles::DCLineDirectory(dcLines);
    dc.recordBytes = 16 * dcLines.size();
    // Without DC lines there is no record to store, and the file is then written with 0 hours like
    // the shifter file.
    if (!flows.empty()) dc.records.push_back({static_cast<std::uint64_t>(hour), flows});
    dc.Write(file(tq::results::ResultFile::HourlyDCLine), dcLines.empty() ? 0 : 8784);
    std::vector<hourfiles::Angle> angles;
    {
        // Buses of type 4, isolated in the PSS/E numbering, get no angle. The count returned,
        // which main prints as the number of buses, can thus be smaller than the Bus table.
        tq::db::Statement st = db.Prepare("SELECT BusID, Type FROM Bus WHERE Type <> 4 ORDER BY BusID");
        while (st.Step()) angles.push_back({static_cast<std::int32_t>(st.GetInt64(0)), -1.5f, static_cast<std::int32_t>(st.GetInt64(1))});
    }
    hourfiles::WriteBusAngles((folder / "BusAngle.bin").string(), angles);
    hourfiles::WriteGenForLoss((folder / "GenForLoss.bin").string(), 0.0f, {});
    return angles.size();
}

// A section lasts until the next one starts, and the last until end. Marks at 0, 40 and 100 ms
// with an end at 130 print 40, 60 and 30. Time before the first mark is not shown.
void PrintSections(const TimingHost& host, Clock::time_point end) {
    for (std::size_t i = 0; i < host.marks.size(); ++i) {
        const auto next = i + 1 < host.marks.size() ? host.marks[i + 1].second : end;
        std::printf("  %-52s %9.1f ms\n", host.marks[i].first.c_str(), Ms(host.marks[i].second, next));
    }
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
    // The import and the export share this context, so both report to the same host and work on
    // the same open database.
    ExchangeContext context{db, folder.string(), host};
    {
        const std::string raw = (folder / "case.raw").string();
        std::FILE* f = std::fopen(raw.c_str(), "wb");
        const std::string text = matpower::ToRaw30(mpc);
        std::fwrite(text.data(), 1, text.size(), f);
        // The file must be closed before the import opens it; otherwise its last buffered part
        // might not be on disk yet.
        std::fclose(f);
        ImportPSSE import(context);
        import.ImportPSSERAW(raw, "30");
        if (import.Failed()) {
            std::printf("import failed: %s\n", import.ErrorMessage().c_str());
            return 1;
        }
    }
    // The hour must fall on the date given to the exports. 15 June is day 167 of 2016, and the 166
    // days before it take 3,984 hours, so hour 4000 lies within that day. Change the hour and both
    // dates together.
    const int hour = 4000;
    const std::size_t buses = WriteHourFiles(db, folder, hour);
    const long long unitCount = db.Scalar("SELECT COUNT(*) FROM Generator").AsInt64();
    const long long areas = db.Scalar("SELECT COUNT(*) FROM LoadArea").AsInt64();

    std::printf("case %s: %zu buses, %lld units, %lld load areas\n", path.c_str(), buses, unitCount, areas);
    // Drops the marks left by the import, so that PrintSections lists the export's sections alone.
    host.marks.clear();
    ExportPSSE exporter(context);
    // The exporter is built before the clock starts; the span covers the OutputPSSERAW call.
    const auto start = Clock::now();
    const int result = exporter.OutputPSSERAW((folder / "out.raw").string(), {2016, 6, 15}, hour, "V30");
    const auto end = Clock::now();
    std::printf("V30 export: result %d, %.1f ms, %ju bytes\n", result, Ms(start, end),
                static_cast<std::uintmax_t>(std::filesystem::file_size(folder / "out.raw")));
    PrintSections(host, end);
    std::size_t bytes = 0;
    const double floor = FloorMs(db, bytes);
    std::printf("floor (same rows selected and formatted into memory): %.1f ms, %zu bytes; export/floor %.2f\n", floor,
                bytes, Ms(start, end) / floor);
    // The database is closed before its folder is deleted, since Windows refuses to delete an open
    // file.
    db.Close();
    std::filesystem::remove_all(folder);
    // A V30 export that returns anything but 0 ends the program here with that value, and the EPC
    // half is not run.
    if (result != 0) return result;

    // The EPC export: the case imported from the EPC text and the same file
    // kept by the record store.
    const std::filesystem::path epcFolder = std::filesystem::temp_directory_path() / "tq_exchange_export_bench_epc";
    std::filesystem::remove_all(epcFolder);
    tq::schema::CreateCaseDatabase(epcFolder.string());
    tq::db::Connection edb((epcFolder / "TQ Case Template.mdb").string());
    TimingHost ehost;
    ExchangeContext econtext{edb, epcFolder.string(), ehost};
    {
        const std::string epc = (epcFolder / "case.epc").string();
        WriteText(epc, matpower::ToEpc(mpc));
        ImportPSLF_Old import(econtext);
        import.ImportPSLFEPC(epc, 0, "17");
        // A second object reads the same file for the record store, so each step has its own
        // failure state and message; both are checked below. The case import is told version 17,
        // the store version 16.
        ImportPSLF_Old store(econtext);
        store.SavePSLFEpcRecords(epc, "16");
        if (import.Failed() || store.Failed()) {
            std::printf("EPC import or store failed: %s %s\n", import.ErrorMessage().c_str(), store.ErrorMessage().c_str());
            return 1;
        }
    }
    WriteHourFiles(edb, epcFolder, hour);
    // As with the RAW half, the marks of the import and the store are cleared before the timed
    // export.
    ehost.marks.clear();
    ExportPSLF epcExport(econtext);
    const auto epcStart = Clock::now();
    const int epcResult = epcExport.ExportPLSF((epcFolder / "out.epc").string(), {2016, 6, 15}, hour, "16");
    const auto epcEnd = Clock::now();
    std::printf("EPC export: result %d, %.1f ms, %ju bytes\n", epcResult, Ms(epcStart, epcEnd),
                static_cast<std::uintmax_t>(std::filesystem::file_size(epcFolder / "out.epc")));
    PrintSections(ehost, epcEnd);
    // The variable bytes is overwritten here, so the RAW floor's size has to be printed before
    // this call.
    const double epcFloor = EpcFloorMs(edb, bytes);
    std::printf("floor (same records selected, split and formatted in memory): %.1f ms, %zu bytes; export/floor %.2f\n",
                epcFloor, bytes, Ms(epcStart, epcEnd) / epcFloor);
    edb.Close();
    std::filesystem::remove_all(epcFolder);
    return epcResult;
}
