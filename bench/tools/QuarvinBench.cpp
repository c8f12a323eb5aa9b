// Quarvin on ACTIVSg2000 and ACTIVSg10k converted to version-30 RAW files
// (units at their bus's stored voltage, the swing at its stored voltage and
// angle, every other bus flat): the times of reading, building, the symbolic
// analysis, the numeric refactorisations and solves and writing, the
// iterations and the largest deviation from the stored voltages. The floor,
// in the same run: one numeric refactorisation and solve of the Jacobian.
//
//   quarvin_bench [case.m ...]   (default: the shared ACTIVSg2000 and 10k)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "MatpowerCase.h"
#include "tools/quarvin/Quarvin.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

int RunCase(const std::string& path) {
    if (!std::filesystem::exists(path)) {
        std::printf("skipped: %s is not present\n", path.c_str());
        return 0;
    }
    const matpower::Case stored = matpower::ReadCase(path);
    const matpower::Case flat = matpower::FlatStart(stored);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tq_quarvin_bench";
    std::filesystem::create_directories(folder);
    const std::string raw = (folder / "case.raw").string();
    std::ofstream(raw, std::ios::binary) << matpower::ToRaw30(flat);
    std::ofstream((folder / tq::quarvin::kParameterFile).string(), std::ios::binary) << "MaxIteration,20\r\nTolerance,0.001\r\n";

    std::vector<std::string> log;
    const auto start = Clock::now();
    const tq::quarvin::Parameters par = tq::quarvin::ReadParameters((folder / tq::quarvin::kParameterFile).string(), log);
    const tq::quarvin::Network net = tq::quarvin::ReadRaw(raw, log);
    const auto read = Clock::now();
    const tq::quarvin::Solution sol = tq::quarvin::Solve(net, par, log);
    const auto solved = Clock::now();
    if (!sol.converged) {
        std::printf("%s: did not solve: %s\n", path.c_str(), sol.failure.c_str());
        return 1;
    }
    tq::quarvin::WriteSolution((folder / tq::quarvin::kSolutionFile).string(), net, sol);
    const auto written = Clock::now();
    double worstVm = 0, worstVa = 0;
    for (std::size_t i = 0; i < stored.bus.size(); ++i) {
        worstVm = std::max(worstVm, std::fabs(sol.vm[i] - stored.bus[i][7]));
        worstVa = std::max(worstVa, std::fabs(sol.va[i] - stored.bus[i][8]));
    }
    const double solveMs = Ms(read, solved);
    std::printf("%s: %zu buses, %zu branches, %d iterations, worst mismatch %.5f MW/Mvar\n", path.c_str(),
                net.buses.size(), net.branches.size(), sol.iterations, sol.worstMismatch);
    std::printf("  read %.1f ms, build %.1f ms, symbolic %.1f ms, numeric %.1f ms, solves %.1f ms, write %.1f ms\n",
                Ms(start, read), sol.buildMs, sol.symbolicMs, sol.numericMs, sol.solveMs, Ms(solved, written));
    std::printf("  whole solution %.1f ms; whole program %.1f ms\n", solveMs, Ms(start, written));
    std::printf("  largest deviation from the stored voltages: %.2e pu, %.2e deg\n", worstVm, worstVa);
    std::printf("  floor (one numeric refactorisation and solve): %.2f ms; solution/floor %.1f\n", sol.quickestStepMs,
                solveMs / sol.quickestStepMs);
    std::filesystem::remove_all(folder);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> cases(argv + 1, argv + argc);
    if (cases.empty())
        for (const char* name : {"case_ACTIVSg2000.m", "case_ACTIVSg10k.m"})
            cases.push_back(std::string(TQ_SHARED_DATA_DIR) + "/matpower/" + name);
    int result = 0;
    for (const std::string& c : cases) result |= RunCase(c);
    return result;
}
