// The map view's contour calculator at full size: 5,000 buses over the
// United States, resolution 0.04 degree, radius 5000 (held to 5 degrees),
// against writing as many one-colour cells in the same format (target: at
// most 5 x).
//
//   gis_bench [buses]   (default 5000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/core/gis/Contour.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tq::app::gis;

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    const fs::path dir = fs::temp_directory_path() / ("tq_gis_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "case");
    {
        std::ofstream out(dir / "case" / kBusValueFile);
        out << "ID, Latitude, Longitude, Value\n";
        unsigned long long seed = 12345;
        auto next = [&] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(seed >> 11) / static_cast<double>(1ULL << 53);
        };
        for (int i = 0; i < n; ++i)
            out << i + 1 << "," << 25 + 24 * next() << "," << -125 + 58 * next() << "," << -10000 + 20000 * next()
                << "\n";
        std::ofstream(dir / "work" / kGridColorFile) << GridColorConfigText(ColorRamp{});
    }
    const auto t0 = Clock::now();
    std::string error;
    const int rc = RunDorimble({"Dorimble", (dir / "work").string(), (dir / "case").string(), "0.04", "5000", "5"}, error);
    const double run = std::chrono::duration<double>(Clock::now() - t0).count();
    if (rc != 0) {
        std::fprintf(stderr, "gis_bench: %s\n", error.c_str());
        return 1;
    }
    std::ifstream cells(dir / "work" / kCellFile);
    long long count = 0;
    cells >> count;
    // The baseline: the full grid's cells, unmerged, written in one colour.
    const long long grid = static_cast<long long>((58 + 10) / 0.04) * static_cast<long long>((24 + 10) / 0.04);
    const auto t1 = Clock::now();
    {
        std::string text = std::to_string(grid) + "\n";
        char buf[160];
        for (long long i = 0; i < grid; ++i) {
            std::snprintf(buf, sizeof buf, "%lld,%.9g,%.9g,%.9g,%.9g,0,255,0\n", i, -130 + (i % 1700) * 0.04,
                          20 + (i / 1700) * 0.04, -130 + (i % 1700) * 0.04 + 0.04, 20 + (i / 1700) * 0.04 + 0.04);
            text += buf;
        }
        std::ofstream(dir / "work" / "baseline.csv") << text;
    }
    const double base = std::chrono::duration<double>(Clock::now() - t1).count();
    std::printf("Dorimble %d buses, 0.04 degree, radius 5: %.2f s, %lld merged cells of a %lld-cell grid\n", n, run,
                count, grid);
    std::printf("writing %lld one-colour cells: %.2f s; ratio %.2f (target <= 5)\n", grid, base, run / base);
    fs::remove_all(dir);
    return 0;
}
