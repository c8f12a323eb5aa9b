// A year of hourly results of a synthetic case (10,000 buses with 4 bus
// variables, 2,000 units with 12 unit variables, 2,000 monitored lines with 3
// line variables, 50 areas with 16 area variables) through the output
// accumulator's steps and TQData::WriteHourlyOutput into a temporary folder,
// then the same number of bytes by plain sequential writes (into one file,
// and into files of the same sizes as the result files); prints MB/s, the
// ratios and the accumulation ms per hour.
//
//   output_writers_bench [hours]   (default 8760)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "engine/core/TQData.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void Select(bool* flags, int n, int count) {
    for (int i = 0; i < n; ++i) flags[i] = i < count;
}

std::uintmax_t FolderBytes(const std::filesystem::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) bytes += e.is_regular_file() ? e.file_size() : 0;
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const int hours = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8760;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tq_output_writers_bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    TQData d;
    d.SetPoolWorkerCount(0);
    ::TQControl& c = d.TQControl;
    c.m_caseFolder = folder.string() + "/";
    c.m_startDate = CalendarDate(2021, 1, 1);
    c.m_endDate = CalendarDate(2021, 12, 31);
    Select(c.m_outputBus, 8, 4);
    Select(c.m_outputGenerator, 27, 12);
    Select(c.m_outputBranch, 4, 3);
    Select(c.m_outputContingencyLine, 3, 0);
    Select(c.m_outputAreaRegionZone, 29, 16);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int r = 0; r < 5; ++r) {
        Region region;
        region.m_regionName = "R" + std::to_string(r);
        d.RegionV.push_back(region);
    }
    for (int a = 0; a < 50; ++a) {
        LoadArea area;
        area.m_loadAreaName = "A" + std::to_string(a);
        area.m_regionPosition = a / 10;
        d.LoadAreaV.push_back(area);
    }
    for (int b = 0; b < 10000; ++b) {
        Bus bus;
        bus.BusID = b + 1;
        bus.Name = "B" + std::to_string(b);
        bus.m_priceMonitored = 1;
        bus.m_injectionColumn = b;
        bus.m_loadArea = b % 50;
        d.BusV.push_back(bus);
        d.m_network.m_layout.m_injectionBuses.push_back(b);
    }
    for (int l = 0; l < 2000; ++l) {
        Branch branch;
        branch.FromBus = l + 1;
        branch.ToBus = l + 2;
        branch.CKT = "1";
        d.BranchV.push_back(branch);
        MonitoredLine line;
        line.m_branchIndex = l;
        line.m_limit = 1.0f;
        d.m_network.m_layout.m_monitoredLines.push_back(line);
    }
    for (int i = 0; i < 2000; ++i) {
        ThermalUnit unit;
        unit.GeneratorName = "G" + std::to_string(i);
        unit.BusID = 1 + i * 5;
        unit.LoadAreaIndex = i % 50;
        d.TGenV.push_back(unit);
    }
    TQOutputAccumulator acc(d);
    d.m_outputAccumulator = &acc;
    d.m_year = 2021;
    // The writers' time covers everything that moves bytes to the files:
    // opening and headers, the hours, the summaries and the closing.
    double accumulateSeconds = 0.0, writeSeconds = 0.0;
    const Clock::time_point start = Clock::now();
    const Clock::time_point opened = Clock::now();
    if (d.OpenOutputFiles() != 0 || d.WriteOutputHeaders() != 0) return 1;
    writeSeconds += Seconds(opened);
    for (int hour = 0; hour < hours; ++hour) {
        d.m_month = 1 + (hour / 24) % 12;
        d.m_day = 1 + (hour / 24) % 28;
        d.m_hour = hour % 24 + 1;
        for (Bus& bus : d.BusV) bus.m_lmp = 20.0f + 10.0f * u(rng);
        for (ThermalUnit& unit : d.TGenV) unit.m_output = u(rng);
        for (LineHour& line : acc.m_monitoredLines) line.m_flow = u(rng);
        const Clock::time_point a = Clock::now();
        acc.calcBus();
        acc.calcTransmission();
        acc.calcARSZO();
        acc.accumulateYearlySums();
        accumulateSeconds += Seconds(a);
        const Clock::time_point w = Clock::now();
        if (d.WriteHourlyOutput() != 0) return 1;
        writeSeconds += Seconds(w);
    }
    const Clock::time_point closing = Clock::now();
    if (d.WriteYearlySummaries() != 0 || d.CloseOutputFiles() != 0) return 1;
    writeSeconds += Seconds(closing);
    const double totalSeconds = Seconds(start);
    std::vector<std::uintmax_t> sizes;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.is_regular_file()) sizes.push_back(e.file_size());
    }
    const double bytes = static_cast<double>(FolderBytes(folder));
    // The floors start as the writers did: without dirty pages of their own.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    // The same bytes by plain sequential writes of 64 KiB blocks: into one
    // file, and into as many files of the same sizes as the writers made.
    std::vector<char> block(1 << 16, 'x');
    const auto plainWrite = [&](const std::filesystem::path& path, std::uintmax_t size) {
        std::FILE* f = std::fopen(path.string().c_str(), "wb");
        if (f == nullptr) return false;
        for (std::uintmax_t left = size; left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size()));
            if (std::fwrite(block.data(), 1, n, f) != n) break;
            left -= n;
        }
        return std::fclose(f) == 0;
    };
    const Clock::time_point p = Clock::now();
    if (!plainWrite(folder / "plain.bin", static_cast<std::uintmax_t>(bytes))) return 1;
    const double plainSeconds = Seconds(p);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const Clock::time_point q = Clock::now();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (!plainWrite(folder / ("plain" + std::to_string(i) + ".bin"), sizes[i])) return 1;
    }
    const double sameFilesSeconds = Seconds(q);
    const double mb = bytes / 1e6;
    std::printf("output_writers_bench: %d hours, %.1f MB of result files in %zu files\n", hours, mb, sizes.size());
    std::printf("writers:                 %.1f MB/s (write time %.2f s, whole loop %.2f s)\n", mb / writeSeconds,
                writeSeconds, totalSeconds);
    std::printf("plain write, one file:   %.1f MB/s (%.2f s)\n", mb / plainSeconds, plainSeconds);
    std::printf("plain write, same files: %.1f MB/s (%.2f s)\n", mb / sameFilesSeconds, sameFilesSeconds);
    std::printf("ratio writers/plain (one file): %.2f\n", plainSeconds / writeSeconds);
    std::printf("ratio writers/plain (same files): %.2f\n", sameFilesSeconds / writeSeconds);
    std::printf("accumulation steps: %.3f ms per hour\n", 1000.0 * accumulateSeconds / hours);
    std::filesystem::remove_all(folder);
    return 0;
}
