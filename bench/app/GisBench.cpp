// The map view's contour calculator at full size: 5,000 buses over the
// United States, resolution 0.04 degree, radius 5000 (held to 5 degrees),
// against writing as many one-colour cells in the same format (target: at
// most 5 x); and the line flow index of a 2,000-branch year against reading
// the year's records (target: at most 2 x).
//
//   gis_bench [buses]   (default 5000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/core/gis/Contour.h"
#include "app/core/gis/SolutionIndex.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/results/ResultFixture.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tq::app::gis;

namespace {

// A case of `branches` lines and its hourly branch file of 2006 (K = 4),
// then the index against reading the same records.
void IndexFigures(const fs::path& dir, int branches) {
    // A folder of its own below the work folder keeps this case apart from the contour files, and
    // the caller's removal of the work folder takes it along.
    const std::string folder = (dir / "index").string();
    fs::create_directories(folder);
    tq::schema::CreateCaseDatabase(folder);
    tq::db::Connection db;
    db.Open(folder + "/TQ Case Template.mdb");
    {
        // One transaction covers the delete and the inserts, so SQLite syncs once at the commit
        // and not once per row. The inner block also ends the statement before the index
        // calculation uses the connection.
        tq::db::Transaction t(db);
        db.Execute("DELETE FROM Branch");
        tq::db::Statement add(db, "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (?1, ?2, ?3, '1', -1)");
        // Branch b joins bus b to bus 100000 + b, so branch 7 runs from 7 to 100007. No two
        // branches share a bus pair, and the file header below repeats the same pairs and circuit,
        // which lets the file's branches be matched with the table's rows.
        for (int b = 1; b <= branches; ++b) {
            add.Reset();
            add.BindInt64(1, b);
            add.BindInt64(2, b);
            add.BindInt64(3, 100000 + b);
            add.Execute();
        }
        t.Commit();
    }
    // 8760 is 365 x 24, which fits because 2006 is not a leap year. The hour count must agree with
    // the dates in the file header.
    const int hours = 8760, k = 4;
    const std::string path = folder + "/HourlyBranch_2006.bin";
    {
        tq::app::testing::ResultBytes head;
        head.Header(2006, 1, 1, 2006, 12, 31).I32(branches);
        for (int b = 1; b <= branches; ++b) head.Branch(b, 100000 + b, "1", 100.0f + static_cast<float>(b % 50));
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << head.data;
        // One hour is branches x k floats: 2000 x 4 x 4 bytes = 32,000 bytes, or about 280 million
        // bytes for the year. The buffer is reused from hour to hour, and the fourth value of a
        // branch stays at the zero it was created with.
        std::vector<float> record(static_cast<std::size_t>(branches * k));
        for (int h = 0; h < hours; ++h) {
            for (int b = 0; b < branches; ++b) {
                // The first value runs from -100 to 99, so both signs occur: hour 1, branch
                // position 2 gives (7 + 26) % 200 - 100 = -67. The third is nonzero in one hour
                // out of 11, which gives a reader both zero and nonzero cases.
                record[static_cast<std::size_t>(b * k)] = static_cast<float>((h * 7 + b * 13) % 200) - 100.0f;
                record[static_cast<std::size_t>(b * k + 1)] = static_cast<float>((h + b) % 5);
                record[static_cast<std::size_t>(b * k + 2)] = (h + b) % 11 == 0 ? 3.0f : 0.0f;
            }
            out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size() * 4));
        }
    }
    // The request spans the same dates as the file, so that the index has to go through the whole
    // year, as the plain read below does.
    tq::app::gis::IndexRequest r;
    r.feature = tq::app::gis::GisFeature::LineFlow;
    r.path = path;
    r.lines = tq::app::VariableMap::Fixed(k);
    r.startMonth = 1, r.startDay = 1, r.startYear = 2006;
    r.endMonth = 12, r.endDay = 31, r.endYear = 2006;
    // Both minima start far above a real duration, so the first round replaces them. Taking the
    // best of three rounds reduces the effect of a cold cache and of other work on the machine.
    double best = 1e9, bestRead = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto t0 = Clock::now();
        {
            // The file object lives in this block, so opening and closing it count towards the
            // reading time.
            tq::app::ResultFileAccess file;
            std::string error;
            std::vector<float> values;
            if (!file.OpenHourly(path, tq::app::ElementKind::Line, k, error)) {
                std::fprintf(stderr, "gis_bench: %s\n", error.c_str());
                return;
            }
            // The sum gives the loop a result that is used. With 8760 values of at most 100 in
            // size it cannot reach 1e300, so the line below does not print, yet the compiler has
            // to keep the computation.
            double sum = 0;
            for (int h = 0; h < hours; ++h) {
                file.ReadRecord(h, values, error);
                sum += values[0];
            }
            if (sum == 1e300) std::printf("%g\n", sum);
        }
        bestRead = std::min(bestRead, std::chrono::duration<double>(Clock::now() - t0).count());
        t0 = Clock::now();
        std::string error;
        // A failure leaves before the figures are printed, since a time from a calculation that
        // stopped early would look like a good ratio.
        if (!tq::app::gis::ComputeSolutionIndex(db, r, error)) {
            std::fprintf(stderr, "gis_bench: %s\n", error.c_str());
            return;
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::printf("line flow index of %d branches over a year (%lld MB): %.3f s; reading its records: %.3f s; "
                "ratio %.2f (target <= 2)\n",
                branches, static_cast<long long>(fs::file_size(path) >> 20), best, bestRead, best / bestRead);
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    // The process number in the name keeps two runs at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("tq_gis_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "case");
    {
        std::ofstream out(dir / "case" / kBusValueFile);
        out << "ID, Latitude, Longitude, Value\n";
        // A linear congruential generator with a fixed seed, so repeated runs measure the same
        // buses. The top 53 bits divided by 2^53 fill a double's precision and give a number from
        // 0 up to but not including 1.
        unsigned long long seed = 12345;
        auto next = [&] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(seed >> 11) / static_cast<double>(1ULL << 53);
        };
        // Latitudes fall in 25 to 49, longitudes in -125 to -67 and values in -10000 to 10000. The
        // grid size used for the baseline below is worked out from these same spans, so the two
        // must be changed together.
        for (int i = 0; i < n; ++i)
            out << i + 1 << "," << 25 + 24 * next() << "," << -125 + 58 * next() << "," << -10000 + 20000 * next()
                << "\n";
        std::ofstream(dir / "work" / kGridColorFile) << GridColorConfigText(ColorRamp{});
    }
    const auto t0 = Clock::now();
    std::string error;
    // The first element takes the place of a program name, as in argv; the work folder and the
    // case folder follow. The timer covers the whole call, file work included.
    const int rc = RunDorimble({"Dorimble", (dir / "work").string(), (dir / "case").string(), "0.04", "5000", "5"}, error);
    const double run = std::chrono::duration<double>(Clock::now() - t0).count();
    if (rc != 0) {
        std::fprintf(stderr, "gis_bench: %s\n", error.c_str());
        return 1;
    }
    // The cell file starts with its number of cells, so one extraction is enough for the report.
    // It happens after the timer has stopped.
    std::ifstream cells(dir / "work" / kCellFile);
    long long count = 0;
    cells >> count;
    // The baseline: the full grid's cells, unmerged, written in one colour.
    const long long grid = static_cast<long long>((58 + 10) / 0.04) * static_cast<long long>((24 + 10) / 0.04);
    // The grid is the bus area widened by 5 degrees on each side: 68 / 0.04 = 1700 columns by 34 /
    // 0.04 = 850 rows, 1,445,000 cells. The 1700 in the loop below is that column count and has to
    // follow the spans and the resolution.
    const auto t1 = Clock::now();
    {
        std::string text = std::to_string(grid) + "\n";
        char buf[160];
        // Cell i lies in column i % 1700 and row i / 1700, counted from -130, 20. Cell 1701 is
        // thus column 1, row 1, with corners at -129.96, 20.04 and -129.92, 20.08.
        for (long long i = 0; i < grid; ++i) {
            std::snprintf(buf, sizeof buf, "%lld,%.9g,%.9g,%.9g,%.9g,0,255,0\n", i, -130 + (i % 1700) * 0.04,
                          20 + (i / 1700) * 0.04, -130 + (i % 1700) * 0.04 + 0.04, 20 + (i / 1700) * 0.04 + 0.04);
            text += buf;
        }
        // Written in one piece, and closed when the statement ends, so flushing the stream falls
        // inside the baseline time.
        std::ofstream(dir / "work" / "baseline.csv") << text;
    }
    const double base = std::chrono::duration<double>(Clock::now() - t1).count();
    std::printf("Dorimble %d buses, 0.04 degree, radius 5: %.2f s, %lld merged cells of a %lld-cell grid\n", n, run,
                count, grid);
    std::printf("writing %lld one-colour cells: %.2f s; ratio %.2f (target <= 5)\n", grid, base, run / base);
    IndexFigures(dir, 2000);
    fs::remove_all(dir);
    return 0;
}
