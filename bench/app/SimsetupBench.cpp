// Simulation set-up file work at full size:
//  1. the merge of two halves of a leap year's HourlyBus file (about 1 GB
//     each), in MB/s, and its ratio to a plain copy of the same bytes in the
//     same run (target >= 0.8);
//  2. an LMP congestion report of 10 buses on a 5,000 x 30,000 shift-factor
//     file with every line binding, its time and ratio to one sequential read
//     of the file (target <= 1.5).
//
//   simsetup_bench [MB per merged file] [work folder]   (defaults: 1024, a temporary folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/core/simsetup/MergeCases.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Reads the clock itself, so the result is the time from a up to this call.
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// Collects binary output in memory and passes it on in large blocks, with numbers in the machine's
// own byte order. A file is complete only once its Writer has been destroyed, which is why the
// functions and blocks below let it go out of scope before the file is read.
struct Writer {
    std::ofstream out;
    std::vector<char> buf;
    explicit Writer(const std::string& path) : out(path, std::ios::binary | std::ios::trunc) {}
    void I32(std::int32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    // Fixed-width text: longer input is cut, shorter input is filled with zero bytes. "B12" at
    // width 20 becomes 3 characters and 17 zeros; text that fills the width has no terminator.
    void Field(const std::string& t, std::size_t w) {
        std::string f = t.substr(0, w);
        f.resize(w, '\0');
        Raw(f.data(), w);
    }
    void Raw(const void* p, std::size_t n) {
        const char* c = static_cast<const char*>(p);
        buf.insert(buf.end(), c, c + n);
        // The size is tested after the append, so the buffer can pass 8 MB by one piece before it
        // is written out.
        if (buf.size() > (8u << 20)) Flush();
    }
    void Flush() {
        out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
        buf.clear();
    }
    // Runs before the members are destroyed, so the stream is still open for the last partial
    // block.
    ~Writer() { Flush(); }
};

// Six 32-bit integers, 24 bytes: the first day as year, month, day, then the last day in the same
// order.
void Header(Writer& w, int y1, int m1, int d1, int y2, int m2, int d2) {
    for (int v : {y1, m1, d1, y2, m2, d2}) w.I32(v);
}

// Creates a case folder whose parameters 11 and 12 hold the given start and end dates, and returns
// its path. The UPDATE statements rely on the template already having these rows, as they would
// otherwise change nothing.
std::string MakeCase(const fs::path& folder, const std::string& start, const std::string& end) {
    tq::schema::CreateCaseDatabase(folder.string());
    tq::db::Connection c(folder.string() + "/TQ Case Template.mdb");
    c.Execute("UPDATE SimulationControl SET Value = ?1 WHERE ParameterID = 11", {start});
    c.Execute("UPDATE SimulationControl SET Value = ?1 WHERE ParameterID = 12", {end});
    c.Execute("UPDATE SimulationControl SET Value = '0' WHERE ParameterID = 21");
    // The length is passed explicitly because streaming the literal as text would stop at its
    // first zero byte. The temporary stream closes at the end of the statement.
    std::ofstream(folder / "TQStatus.txt", std::ios::binary).write("\0\0\0\0", 4);
    std::ofstream(folder / "SimulationControl.txt", std::ios::binary)
        << "\"Monte Carlo Simulation\" 0\r\n\"Hour Var Selection Bus\" 1\r\n\"Hour Var Selection Line\" 1100\r\n";
    return folder.string();
}

// Layout: the date header, the bus count, 28 bytes per bus (number, voltage, name), then one
// record per hour. Ten buses give 24 + 4 + 280 = 308 bytes ahead of the hourly records.
void BusFile(const std::string& path, int m1, int d1, int m2, int d2, int buses, int hours) {
    Writer w(path);
    Header(w, 2020, m1, d1, 2020, m2, d2);
    w.I32(buses);
    for (int b = 0; b < buses; ++b) {
        w.I32(b + 1);
        w.F32(230);
        w.Field("B" + std::to_string(b + 1), 20);
    }
    // A record has one value more than there are buses, so 10 buses take 11 floats or 44 bytes an
    // hour. The same record is repeated, as just the volume matters here.
    std::vector<float> rec(static_cast<std::size_t>(buses) + 1, 1.0f);
    for (int h = 0; h < hours; ++h) w.Raw(rec.data(), rec.size() * 4);
}

// Has the same head as the hourly file, but a single value per bus follows instead of hourly
// records.
void SummaryBusFile(const std::string& path, int m1, int d1, int m2, int d2, int buses) {
    Writer w(path);
    Header(w, 2020, m1, d1, 2020, m2, d2);
    w.I32(buses);
    for (int b = 0; b < buses; ++b) {
        w.I32(b + 1);
        w.F32(230);
        w.Field("B" + std::to_string(b + 1), 20);
    }
    for (int b = 0; b < buses; ++b) w.F32(20.0f);
}

// Reads the file from start to end and discards the data, which tends to leave it in the system's
// file cache. The LMP part below also times this very call as its sequential read.
void DropCache(const std::string& path) {
    // Keep the comparison fair: both runs read what the other just read.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buf(8 << 20);
    // The last, short block makes read() fail although bytes arrived; gcount() keeps the loop
    // going for it. The next pass gets nothing and ends the loop, and so does a file that could
    // not be opened.
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double mbPerFile = argc > 1 ? std::atof(argv[1]) : 1024.0;
    fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "tq_simsetup_bench";
    // The work folder is deleted with all its contents here and again at the end, so an argument
    // must name a folder that holds nothing else.
    fs::remove_all(work);
    fs::create_directories(work);

    // ---- merge ----
    const int hoursA = 4368, hoursB = 4416;
    // Inverts the record size: 1024 MB over 4368 hours of 4-byte values gives 61455 values an
    // hour, less the extra one, so 61454 buses. The lower limit of 1 covers tiny or non-numeric
    // arguments.
    const int buses = std::max(1, static_cast<int>(mbPerFile * 1048576.0 / (4.0 * hoursA)) - 1);
    // The two periods meet without gap or overlap: 182 days give 4368 hours and 184 days give
    // 4416, the record counts passed to BusFile.
    const std::string a = MakeCase(work / "A", "1/1/2020", "6/30/2020");
    const std::string b = MakeCase(work / "B", "7/1/2020", "12/31/2020");
    const std::string target = (work / "T").string();
    tq::schema::CreateCaseDatabase(target);
    BusFile(a + "/HourlyBus_2020.bin", 1, 1, 6, 30, buses, hoursA);
    BusFile(b + "/HourlyBus_2020.bin", 7, 1, 12, 31, buses, hoursB);
    SummaryBusFile(a + "/SummaryBus_2020.bin", 1, 1, 6, 30, buses);
    SummaryBusFile(b + "/SummaryBus_2020.bin", 7, 1, 12, 31, buses);
    const double bytes = static_cast<double>(fs::file_size(a + "/HourlyBus_2020.bin") + fs::file_size(b + "/HourlyBus_2020.bin"));

    tq::app::AppContext context;
    context.CasePath = target;
    tq::app::ScriptedPrompt prompt;
    double copyBest = 1e30, mergeBest = 1e30;
    for (int round = 0; round < 2; ++round) {
        // Both inputs are read once before the copy, so the copy is not charged for a first read
        // that the merge after it would be spared.
        DropCache(a + "/HourlyBus_2020.bin");
        DropCache(b + "/HourlyBus_2020.bin");
        auto t0 = Clock::now();
        fs::copy_file(a + "/HourlyBus_2020.bin", work / "copyA.bin", fs::copy_options::overwrite_existing);
        fs::copy_file(b + "/HourlyBus_2020.bin", work / "copyB.bin", fs::copy_options::overwrite_existing);
        copyBest = std::min(copyBest, Seconds(t0));
        // Removed outside both timings, which frees the space of two large files before the merge
        // writes its own output.
        fs::remove(work / "copyA.bin");
        fs::remove(work / "copyB.bin");

        // A new object per round, so no state of the previous merge carries over.
        tq::app::MergeCases merge(context, prompt);
        // All kinds are switched off and the first alone switched on, since the two source cases
        // hold nothing but bus files.
        merge.kinds.fill(false);
        merge.kinds[0] = true;
        // The dates repeat those given to MakeCase and the file headers and must be changed
        // together with them.
        merge.rows = {{a, "1/1/2020", "6/30/2020", "N/A", "N/A"}, {b, "7/1/2020", "12/31/2020", "N/A", "N/A"}};
        t0 = Clock::now();
        const bool ok = merge.Merge();
        mergeBest = std::min(mergeBest, Seconds(t0));
        if (!ok) {
            std::fprintf(stderr, "merge failed: %s\n", prompt.Messages().back().c_str());
            return 1;
        }
    }
    const double mb = bytes / 1048576.0;
    // The ratio is copy time over merge time, so higher is better: a 2.0 s copy and a 2.5 s merge
    // give 0.80.
    std::printf("merge of two HourlyBus halves: %.0f MB (%d buses), merge %.2f s = %.0f MB/s, plain copy %.2f s = %.0f "
                "MB/s, ratio %.2f (target >= 0.8)\n",
                mb, buses, mergeBest, mb / mergeBest, copyBest, mb / copyBest, copyBest / mergeBest);
    // The large inputs and the merged case are dropped before the second part writes its own big
    // file.
    fs::remove_all(work / "A");
    fs::remove_all(work / "B");
    fs::remove_all(work / "T");

    // ---- LMP report on a 5,000 x 30,000 shift-factor file ----
    const int L = 5000, J = 30000;
    const std::string cp = (work / "G").string();
    tq::schema::CreateCaseDatabase(cp);
    {
        std::ofstream(cp + "/SimulationControl.txt", std::ios::binary)
            << "\"Monte Carlo Simulation\" 0\r\n\"Hour Var Selection Line\" 1100\r\n"
               "\"Hour Var Selection Con. Mon. Line\" 100\r\n";
        tq::db::Connection c(cp + "/TQ Case Template.mdb");
        c.Execute("UPDATE SimulationControl SET Value = '1/1/2020' WHERE ParameterID = 11");
        // This writer and the two after it live until the end of the block; their last bytes reach
        // the disk there, before the file is measured or read.
        Writer g(cp + "/GSF.bin");
        // Ten leading integers, with the line count in third place and the bus count in seventh.
        for (int v : {1, 0, L, 0, 0, 0, J, 0, 0, 0}) g.I32(v);
        // Line l runs from bus l + 1 to bus l + 2 with circuit "1", 51 bytes each. The
        // HourlyBranch file below repeats these end points, so the lines of both files correspond.
        for (int l = 0; l < L; ++l) {
            g.I32(l + 1);
            g.Field("F", 20);
            g.I32(l + 2);
            g.Field("T", 20);
            g.Field("1", 3);
        }
        for (int j = 0; j < J; ++j) {
            // Here the name comes before the voltage, the reverse of the HourlyBus layout.
            g.I32(j + 1);
            g.Field("B" + std::to_string(j + 1), 20);
            g.F32(230);
        }
        std::vector<float> row(J);
        // One row per line, written row by row so that memory holds a single row of 120,000 bytes
        // besides the write buffer. The factors run from 0 to 0.99: r = 3 and j = 98 give 101 %
        // 100 = 1, so 0.01. All rows together take 600,000,000 bytes.
        for (int r = 0; r < L; ++r) {
            for (int j = 0; j < J; ++j) row[static_cast<std::size_t>(j)] = static_cast<float>((r + j) % 100) / 100.0f;
            g.Raw(row.data(), row.size() * 4);
        }
        Writer br(cp + "/HourlyBranch_2020.bin");
        Header(br, 2020, 1, 1, 2020, 1, 1);
        br.I32(L);
        for (int l = 0; l < L; ++l) {
            br.I32(l + 1);
            br.I32(l + 2);
            br.Field("1", 2);
            br.F32(100);
        }
        // Two values per line and hour, all 5.0.
        std::vector<float> rec(static_cast<std::size_t>(2 * L), 5.0f);
        for (int h = 0; h < 24; ++h) br.Raw(rec.data(), rec.size() * 4);
        Writer bus(cp + "/HourlyBus_2020.bin");
        Header(bus, 2020, 1, 1, 2020, 1, 1);
        // Ten buses numbered 1000 to 10000, which all exist among the 30,000 of the shift-factor
        // file. They make up the list the report is ticked from.
        bus.I32(10);
        for (int i = 0; i < 10; ++i) {
            bus.I32(1000 * (i + 1));
            bus.F32(230);
            bus.Field("B" + std::to_string(1000 * (i + 1)), 20);
        }
        std::vector<float> brec(11, 1.0f);
        for (int h = 0; h < 24; ++h) bus.Raw(brec.data(), brec.size() * 4);
        // These files have a valid header and no elements; the contingency file carries three zero
        // counts where the other two have one.
        for (const char* kind : {"Interface", "Nomogram", "Contingency"}) {
            Writer e(cp + "/Hourly" + std::string(kind) + "_2020.bin");
            Header(e, 2020, 1, 1, 2020, 1, 1);
            e.I32(0);
            if (std::string(kind) == "Contingency") {
                e.I32(0);
                e.I32(0);
            }
        }
    }
    const std::string gsf = cp + "/GSF.bin";
    double readBest = 1e30, reportBest = 1e30;
    tq::db::Connection db(cp + "/TQ Case Template.mdb");
    for (int round = 0; round < 2; ++round) {
        auto t0 = Clock::now();
        DropCache(gsf);
        readBest = std::min(readBest, Seconds(t0));
        // The tool is built and opened anew in each round, outside the timing. Its list is read
        // after Open().
        tq::app::SingleHourTool tool(db, cp);
        tool.Open();
        // Noon on 1 January 2020, inside the single day the hourly files cover; another date would
        // find no data.
        tool.month = 1, tool.day = 1, tool.clock = 12, tool.pm = true;
        std::vector<std::size_t> ticked;
        for (std::size_t i = 0; i < tool.lmpList.size(); ++i) ticked.push_back(i);
        std::vector<tq::app::SingleHourTool::Notice> messages;
        t0 = Clock::now();
        // A notice counts as a failure even if the report was written, because its time would then
        // not stand for a complete report.
        if (!tool.WriteLMPReport(cp + "/LMP_Report.csv", ticked, messages) || !messages.empty()) {
            std::fprintf(stderr, "report failed: %s\n", messages.empty() ? "" : messages.front().text.c_str());
            return 1;
        }
        reportBest = std::min(reportBest, Seconds(t0));
    }
    // The ratio is report time over read time, so lower is better, the opposite of the merge
    // figure.
    std::printf("LMP report, 10 buses, %d x %d shift factors (%.0f MB), %d binding lines: %.2f s; one sequential read "
                "%.2f s; ratio %.2f (target <= 1.5)\n",
                L, J, static_cast<double>(fs::file_size(gsf)) / 1048576.0, L, reportBest, readBest, reportBest / readBest);
    fs::remove_all(work);
    return 0;
}
