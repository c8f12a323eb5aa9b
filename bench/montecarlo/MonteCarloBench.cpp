// Monte Carlo trial draws at scale: 5,000 two-state thermal units and 200
// interfaces with three limit states over a leap year (8,784 hours), ten
// trials, each with its trial log written to a temporary folder. Prints the
// milliseconds per trial and the size of a trial log.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"

int main() {
    namespace fs = std::filesystem;
    // The process id keeps simultaneous runs out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("tq_montecarlo_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);

    TQData data;
    ::TQControl& control = data.TQControl;
    control.m_caseFolder = folder.string() + "/";
    control.m_startDate = CalendarDate(2020, 1, 1);
    control.m_endDate = CalendarDate(2020, 12, 31);
    // 366 days of 24 hours; it has to agree with the two dates above.
    control.m_numStudyHours = 8784;
    control.m_monteCarlo = true;
    control.m_mcVariables[0] = true;
    control.m_interfaceLimitTransitionRate = true;
    data.TGenV.resize(5000);
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        ThermalUnit& unit = data.TGenV[i];
        unit.GeneratorName = "Unit" + std::to_string(i);
        // The first state's mean time is chosen so that f is the share of time spent in the
        // second, zero-capacity state. Unit 0 has f = 0.02 and d = 10, so 0.98 * 10 / 0.02 = 490,
        // and 10 / (490 + 10) is 2 %. Over the units f runs from 0.02 to 0.119 and d from 10 to
        // 99.
        const float f = 0.02f + 0.001f * static_cast<float>(i % 100);
        const float d = 10.0f + static_cast<float>(i % 90);
        unit.OutageStateCapacity = {1.0f, 0.0f};
        unit.m_stateHoldTime = {(1.0f - f) * d / f, d};
        // With two states, leaving one always means entering the other.
        unit.m_transitionProbability = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    }
    data.InterfaceV.resize(200);
    for (std::size_t i = 0; i < data.InterfaceV.size(); ++i) {
        Interface& item = data.InterfaceV[i];
        item.m_interfaceName = "Interface" + std::to_string(i);
        item.m_stateLevels = {1.0f, 0.6f, 0.0f};
        item.m_meanStateDuration = {300.0f, 24.0f, 6.0f};
        // Row i holds the chances of the next state after state i. Each row sums to 1 and its
        // diagonal is 0, as the time spent in a state comes from the mean durations.
        item.m_transitionProbabilities = {{0.0f, 0.7f, 0.3f}, {0.8f, 0.0f, 0.2f}, {1.0f, 0.0f, 0.0f}};
    }
    data.m_randomGenerator.Seed(100);

    constexpr int kTrials = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int trial = 1; trial <= kTrials; ++trial) {
        if (data.DrawTrial(trial) != 0) {
            std::fprintf(stderr, "trial %d failed\n", trial);
            return 1;
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Only the first trial's log is measured, and it must be read before the folder is removed.
    const auto logBytes = fs::file_size(folder / "LogFile_1.csv");
    std::size_t changes = 0;
    for (const ThermalUnit& unit : data.TGenV) changes += unit.OutageHistory.size();
    std::printf("Monte Carlo draws: 5000 units, 200 interfaces, 8784 h, %d trials\n", kTrials);
    std::printf("  %.1f ms per trial (target under 500 ms)\n", ms / kTrials);
    std::printf("  trial log: %.2f MB (%ju bytes); unit state changes in the last trial: %zu\n",
                static_cast<double>(logBytes) / 1e6, static_cast<std::uintmax_t>(logBytes), changes);
    fs::remove_all(folder);
    return 0;
}
