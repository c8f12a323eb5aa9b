// Report runs over a full year:
//  1. the CRR valuation of 50 CRRs (each a bus-to-bus right) over 365 days
//     on a 2,000-bus HourlyBus file: time, peak memory and the ratio to one
//     read of the same hour records (target <= 3);
//  2. the congestion summary of 2,000 monitored branches on a year's
//     HourlyBranch file: time and ratio to one sequential read of its hour
//     records (target <= 2).
// Each time is the best of three runs, both files in the page cache.
//
//   reports_bench [work folder]   (default: a temporary folder, removed at the end)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ResultFilesBench.h"
#include "app/core/reports/CongestionSummary.h"
#include "app/core/reports/CrrForm.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;
using namespace result_bench;

namespace {

// On Linux ru_maxrss is in kilobytes. It is the highest value since the process started and never
// falls, so a later reading shows growth only where it passes the earlier peak.
long PeakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Collects small writes in memory and passes them to the file in blocks of about 8 MB. The
// destructor writes the remainder, so a file is complete only once its Writer is gone; main keeps
// each one in a block of its own for that reason.
class Writer {
public:
    explicit Writer(const std::string& path) : m_out(path, std::ios::binary | std::ios::trunc) {}
    ~Writer() { Flush(); }
    void I32(std::int32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    // Writes exactly w bytes, cutting longer text and filling shorter text with zero bytes: "B12"
    // at width 20 becomes three characters and 17 zeros.
    void Field(const std::string& t, std::size_t w) {
        std::string f = t.substr(0, w);
        f.resize(w, '\0');
        Raw(f.data(), w);
    }
    // Copies the bytes as they lie in memory, so numbers keep the machine's byte order.
    void Raw(const void* p, std::size_t n) {
        const char* c = static_cast<const char*>(p);
        m_buf.insert(m_buf.end(), c, c + n);
        // The size is tested after appending, so the buffer can pass the limit by the piece just
        // added.
        if (m_buf.size() > (8u << 20)) Flush();
    }
    void Flush() {
        m_out.write(m_buf.data(), static_cast<std::streamsize>(m_buf.size()));
        m_buf.clear();
    }

private:
    std::ofstream m_out;
    std::vector<char> m_buf;
};

// Reads every hour record of a file once, sequentially, in record-sized reads.
double ReadRecords(const std::string& path, std::uint64_t offset, std::uint64_t recordBytes, std::uint64_t records) {
    const auto t = Clock::now();
    std::ifstream in(path, std::ios::binary);
    // The offset skips the header and the directory, so only hour records are read.
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<char> buf(recordBytes);
    for (std::uint64_t r = 0; r < records; ++r) in.read(buf.data(), static_cast<std::streamsize>(recordBytes));
    return Seconds(t);
}

}  // namespace

int main(int argc, char** argv) {
    // A folder named on the command line is kept after the run; only the default one is removed at
    // the end.
    const bool temporary = argc < 2;
    const fs::path folder = temporary ? fs::temp_directory_path() / "tq_reports_bench" : fs::path(argv[1]);
    fs::remove_all(folder);
    tq::schema::CreateCaseDatabase(folder.string());
    tq::db::Connection db(folder.string() + "/TQ Case Template.mdb");
    const int buses = 2000, branches = 2000, hours = 8760, crrs = 50;
    // Binary mode leaves the written \r\n line ends as they are. The dates cover the 365 days of
    // 2010, which agrees with the 8,760 hours and with the dates at the head of both result files,
    // so these must change together.
    std::ofstream(folder / "SimulationControl.txt", std::ios::binary)
        << "\"Simulation Start Date\" 1/1/2010\r\n\"Simulation End Date\" 12/31/2010\r\n"
           "\"Monte Carlo Simulation\" 0\r\n\"Number of Monte Carlo Trials\" 1\r\n"
           "\"Hour Var Selection Bus\" 11100000\r\n\"Hour Var Selection Line\" 1111\r\n"
           "\"Hour Var Selection Con. Mon. Line\" 111\r\n";
    // The script ends by opening a transaction, and the COMMIT after the loops closes it, so all
    // the inserts between them form one transaction.
    db.ExecuteScript("DELETE FROM Bus; DELETE FROM Branch; DELETE FROM FTR; DELETE FROM FTR_Element;"
                     "DELETE FROM FTR_Source; DELETE FROM FTR_Sink; DELETE FROM FTR_Source_Element;"
                     "DELETE FROM FTR_Sink_Element; DELETE FROM Interface; DELETE FROM Contingency;"
                     "DELETE FROM NomogramList; BEGIN;");
    for (int b = 1; b <= buses; ++b)
        db.Execute("INSERT INTO Bus (BusID, Name) VALUES (?, ?)", {b, "B" + std::to_string(b)});
    // The branches form a ring: branch 1 joins buses 1 and 2, and branch 2000 joins bus 2000 back
    // to bus 1. The directory of the branch file below is written with the same formula.
    for (int l = 1; l <= branches; ++l)
        db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, LineFlowMonitored) VALUES (?, ?, ?, '1', -1)",
                   {l, l, l % buses + 1});
    std::vector<tq::app::CrrListEntry> entries;
    for (int c = 1; c <= crrs; ++c) {
        db.Execute("INSERT INTO FTR_Source (ID, Name) VALUES (?, ?)", {c, "S" + std::to_string(c)});
        db.Execute("INSERT INTO FTR_Sink (ID, Name) VALUES (?, ?)", {c, "K" + std::to_string(c)});
        // Right c runs from bus c * 37 % 2000 + 1 to bus c * 53 % 2000 + 1, so right 1 goes from
        // 38 to 54 and right 50 from 1851 to 651. The two buses would coincide only when 16 * c is
        // a multiple of 2000, first at c = 125, so none of the 50 rights starts and ends at one
        // bus.
        db.Execute("INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (?, 1, ?, 1)",
                   {c, c * 37 % buses + 1});
        db.Execute("INSERT INTO FTR_Sink_Element (SinkID, ElementType, ElementID, Weight) VALUES (?, 1, ?, 1)",
                   {c, c * 53 % buses + 1});
        db.Execute("INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (?, 'Source', ?, 1)",
                   {c, c});
        db.Execute("INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (?, 'Sink', ?, 1)",
                   {c, c});
        entries.push_back({c, "CRR" + std::to_string(c), "1/1/2010", "12/31/2010", "100", "All", "Obligation"});
    }
    db.ExecuteScript("COMMIT;");

    const std::string busPath = (folder / "HourlyBus_2010.bin").string();
    {
        // The header takes 7 * 4 = 28 bytes and each bus entry 4 + 4 + 20 = 28, so the hour
        // records start at byte 56,028. The record read below computes its offset from the same
        // sizes and must follow a change made here.
        Writer w(busPath);
        for (int v : {2010, 1, 1, 2010, 12, 31}) w.I32(v);
        w.I32(buses);
        for (int b = 1; b <= buses; ++b) {
            w.I32(b);
            w.F32(230);
            w.Field("B" + std::to_string(b), 20);
        }
        for (int h = 0; h < hours; ++h) {
            // Each hour holds one float of its own and then three for each bus: 6,001 floats, or
            // 24,004 bytes.
            w.F32(25);
            for (int b = 0; b < buses; ++b) {
                // The first value runs from 30 to 46 and the second from -5 to 5, both shifting
                // with bus and hour; b = 3 and h = 20 give 36 and 3.
                w.F32(30.0f + static_cast<float>((b + h) % 17));
                w.F32(static_cast<float>((b * 7 + h) % 11) - 5.0f);
                w.F32(0.5f);
            }
        }
    }
    const std::string branchPath = (folder / "HourlyBranch_2010.bin").string();
    {
        // Here the header is again 28 bytes, but a branch entry takes 4 + 4 + 2 + 4 = 14, so the
        // records start at byte 28,028. An hour is 2,000 * 4 floats, or 32,000 bytes, with no
        // leading value as in the bus file.
        Writer w(branchPath);
        for (int v : {2010, 1, 1, 2010, 12, 31}) w.I32(v);
        w.I32(branches);
        for (int l = 1; l <= branches; ++l) {
            w.I32(l);
            w.I32(l % buses + 1);
            w.Field("1", 2);
            w.F32(100);
        }
        for (int h = 0; h < hours; ++h)
            for (int l = 0; l < branches; ++l)
                for (float v : {50.0f, 1.0f, static_cast<float>((l + h) % 5) * 10.0f, 0.0f}) w.F32(v);
    }

    // 1. CRR valuation.
    const double busRead = Best([&] { return ReadRecords(busPath, 28 + 28ull * buses, (1 + 3ull * buses) * 4, hours); });
    tq::app::TimeOfUse tou;
    tou.SetWindows(7, 23, 7, 23, 7, 23, 7, false);
    tou.SetHolidays({});
    tq::app::CrrValuationRun run;
    run.casePath = folder.string();
    run.entries = entries;
    run.reportStart = OleDateTime(2010, 1, 1);
    run.reportEnd = OleDateTime(2010, 12, 31);
    run.trials = {0};
    run.outputPath = (folder / "CRR_General_Daily_Report.csv").string();
    std::string refusal;
    std::vector<std::string> log;
    // Taken just before the valuation, so that the memory already used for building the files can
    // be told apart from what the report adds.
    const long before = PeakKilobytes();
    bool ok = true;
    const double crrSeconds = Best([&] {
        const auto t0 = Clock::now();
        // The call stands before && ok, so every repetition really runs even after a failure, and
        // one failure keeps ok false.
        ok = tq::app::RunCrrValuation(db, tou, run, refusal, log) && ok;
        return Seconds(t0);
    });
    auto t = Clock::now();
    std::printf("CRR Report: %d CRRs x 365 days, %d-bus year: %.3f s, record read %.3f s, ratio %.2f (target <= 3), "
                "peak RSS %ld KB (%ld KB before)%s\n",
                crrs, buses, crrSeconds, busRead, crrSeconds / busRead, PeakKilobytes(), before, ok ? "" : " FAILED");
    {
        // Where the time goes: the definitions, the prices read, the rows.
        t = Clock::now();
        // The three stages are run once more, one by one, to show their shares. Each is timed a
        // single time, so their sum need not equal the best total printed above.
        tq::app::CrrSelection sel =
            tq::app::ReadCrrSelection(db, entries, "CRR_Report", false, run.reportStart, run.reportEnd);
        const double selSeconds = Seconds(t);
        t = Clock::now();
        tq::app::CrrPrices prices;
        std::vector<std::string> missing;
        prices.ReadBuses(folder.string(), sel, run.reportStart, run.reportEnd, 0, missing);
        const double readSeconds = Seconds(t);
        t = Clock::now();
        // The rows go to a string in memory, so this stage is timed without writing to disk.
        std::ostringstream rows;
        tq::app::WriteCrrValuation(rows, 0, sel, prices, tou, {tq::app::CrrPeriod::Daily, run.reportStart, run.reportEnd, false});
        const double rowSeconds = Seconds(t);
        std::printf("  of which: definitions %.3f s, prices read %.3f s, valuation rows %.3f s (%zu bytes)\n", selSeconds,
                    readSeconds, rowSeconds, rows.str().size());
    }

    // 2. Congestion summary.
    const double branchRead =
        Best([&] { return ReadRecords(branchPath, 28 + 14ull * branches, 4ull * branches * 4, hours); });
    // The summary object is built once, outside the clock; only the repeated Run calls are
    // measured.
    tq::app::CongestionSummary summary(db, folder.string());
    const double sumSeconds = Best([&] {
        const auto t0 = Clock::now();
        summary.Run({});
        return Seconds(t0);
    });
    std::printf("Congestion summary: %d-branch year: %.3f s, record read %.3f s, ratio %.2f (target <= 2)%s\n",
                branches, sumSeconds, branchRead, sumSeconds / branchRead,
                summary.Errors().empty() ? "" : (" ERROR " + summary.Errors().front()).c_str());
    // The database is closed before the folder that holds it may be removed.
    db.Close();
    if (temporary) fs::remove_all(folder);
    // The exit code is 0 only when every valuation succeeded and the summary reported no error. A
    // ratio above its target is printed but does not change the code.
    return ok && summary.Errors().empty() ? 0 : 1;
}
