// The cost of emission accounting in a pass: the RTS-GMLC demo case run by the
// engine program once as built (no emissions) and once with its thermal
// units' emission rates under the iterative emission model in one pass
// (SO2, NOx and CO2 accounted every hour, the iteration's snapshots and its
// yearly report). Prints the summed hour times and the CPU time of both runs
// (the run of least CPU of three alternating runs each) and the CPU share the
// emission run adds (target at most 5 %).
//
//   emission_pass_bench [end date M/D/2020]   (default 12/31/2020)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 3;

// Runs argv (no shell) in `folder` with its console into `consoleFile`; the
// exit code, or -1; `cpuSeconds` the child's user and system time.
int Run(const std::vector<std::string>& args, const std::string& folder, const std::string& consoleFile,
        double* cpuSeconds = nullptr) {
    std::vector<std::string> texts = args;
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return -1;
    if (cpuSeconds != nullptr) {
        *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return WEXITSTATUS(status);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Pass {
    int exitCode = -1;
    int hours = 0;
    double milliseconds = 0.0;  // summed "Hour <h> done in <ms> ms" lines
    double cpuSeconds = 0.0;    // the whole run
    std::string firstError;
};

Pass RunEngine(const std::string& caseFolder, const std::string& console) {
    Pass pass;
    pass.exitCode = Run({TARVOLEN_PATH, caseFolder + "TQ Case Template.mdb"}, caseFolder, console, &pass.cpuSeconds);
    std::istringstream lines(ReadText(caseFolder + "Tarvolen_Log.txt"));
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
    if (Run({TQ_PYTHON3_PATH, repo + "/examples/rts-gmlc/build_case.py", plain, "--data", data, "--tqschema",
             TQSCHEMA_PATH, "--end", end},
            work, work + "/build.txt") != 0) {
        std::printf("   case build failed:\n%s\n", ReadText(work + "/build.txt").c_str());
        return 1;
    }
    fs::copy(plain, emission, fs::copy_options::recursive);
    if (Run({TQ_PYTHON3_PATH, repo + "/bench/montecarlo/add_emissions.py", emission, "--data", data}, work,
            work + "/emissions.txt") != 0) {
        std::printf("   adding the emission data failed:\n%s\n", ReadText(work + "/emissions.txt").c_str());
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
