// The cost of emission accounting in a pass: the RTS-GMLC demo case run by the
// engine program once as built (no emissions) and once with its thermal
// units' emission rates under the iterative emission model in one pass
// (SO2, NOx and CO2 accounted every hour, the iteration's snapshots and its
// yearly report). Prints the summed hour times and the CPU time of both runs
// (the run of least CPU of three alternating runs each) and the CPU share the
// emission run adds (target at most 5 %).
//
//   emission_pass_bench [end date M/D/2020]   (default 12/31/2020)
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "BenchProgram.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 3;

struct Pass {
    int exitCode = -1;
    int hours = 0;
    double milliseconds = 0.0;  // summed "Hour <h> done in <ms> ms" lines
    double cpuSeconds = 0.0;    // the whole run
    std::string firstError;
};

Pass RunEngine(const std::string& caseFolder, const std::string& console) {
    Pass pass;
    const BenchRunOutcome run = RunBenchProgram({TARVOLEN_PATH, caseFolder + "TQ Case Template.mdb"}, caseFolder, console);
    pass.exitCode = run.exitCode;
    pass.cpuSeconds = run.cpuSeconds;
    std::istringstream lines(ReadBenchFile(caseFolder + "Tarvolen_Log.txt"));
    for (std::string line; std::getline(lines, line);) {
        int hour = 0;
        double ms = 0.0;
        if (std::sscanf(line.c_str(), "Hour %d done in %lf ms", &hour, &ms) == 2) {
            ++pass.hours;
            pass.milliseconds += ms;
        } else if (pass.firstError.empty() && line.rfind("Error: ", 0) == 0) {
            pass.firstError = line;
        }
    }
    return pass;
}

void Print(const char* title, const Pass& pass) {
    std::printf("   %-20s %5d hours  %7.1f s of hours  %6.3f ms per hour  %7.1f s CPU  exit %d\n", title, pass.hours,
                pass.milliseconds / 1000.0, pass.hours > 0 ? pass.milliseconds / pass.hours : 0.0, pass.cpuSeconds,
                pass.exitCode);
    if (pass.exitCode != 0) std::printf("      stopped at: %s\n", pass.firstError.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string end = argc > 1 ? argv[1] : "12/31/2020";
    const std::string repo = TQ_REPO_DIR;
    const std::string data = (fs::path(repo).parent_path() / "shared" / "data" / "rts-gmlc").string();
    std::printf("emission_pass_bench: RTS-GMLC 1/1/2020 to %s\n", end.c_str());
    if (!fs::exists(data + "/SourceData/gen.csv")) {
        std::printf("   skipped: no RTS-GMLC data at %s\n", data.c_str());
        return 0;
    }
    const std::string work = (fs::temp_directory_path() / ("tq-emission-bench-" + std::to_string(getpid()))).string();
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string plain = work + "/plain/", emission = work + "/emission/";
    if (RunBenchProgram({TQ_PYTHON3_PATH, repo + "/examples/rts-gmlc/build_case.py", plain, "--data", data,
                         "--tqschema", TQSCHEMA_PATH, "--end", end},
                        work, work + "/build.txt")
            .exitCode != 0) {
        std::printf("   case build failed:\n%s\n", ReadBenchFile(work + "/build.txt").c_str());
        return 1;
    }
    fs::copy(plain, emission, fs::copy_options::recursive);
    if (RunBenchProgram({TQ_PYTHON3_PATH, repo + "/bench/montecarlo/add_emissions.py", emission, "--data", data}, work,
                        work + "/emissions.txt")
            .exitCode != 0) {
        std::printf("   adding the emission data failed:\n%s\n", ReadBenchFile(work + "/emissions.txt").c_str());
        return 1;
    }
    // Alternate runs, the fastest of each kept: the machine's other load
    // moves single runs by more than the effect measured.
    Pass off, on;
    for (int round = 0; round < kRounds; ++round) {
        const Pass a = RunEngine(plain, work + "/plain.txt");
        const Pass b = RunEngine(emission, work + "/emission.txt");
        if (round == 0 || a.cpuSeconds < off.cpuSeconds) off = a;
        if (round == 0 || b.cpuSeconds < on.cpuSeconds) on = b;
    }
    Print("emissions off", off);
    Print("option 2, one pass", on);
    const bool reported = fs::exists(emission + "YearlyEM_Year2020_Iter1.csv");
    std::printf("   yearly emission report written: %s\n", reported ? "yes" : "no");
    if (off.exitCode == 0 && on.exitCode == 0 && off.cpuSeconds > 0.0) {
        std::printf("   emission accounting adds %.2f %% CPU to a pass (target at most 5 %%)\n",
                    100.0 * (on.cpuSeconds / off.cpuSeconds - 1.0));
    }
    fs::remove_all(work);
    return off.exitCode == 0 && on.exitCode == 0 ? 0 : 1;
}
