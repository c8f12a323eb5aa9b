// The pipeline stage threads on a week of the RTS-GMLC demo case, in one run
// of this program: builds the case once with its builder, then runs the
// engine program with parameter 1106 off, and on with 0 and 1 look-ahead
// days, each threaded and serial (the same stage threads one at a time), and
// prints the wall times (best of three runs), the threaded / serial ratio,
// whether threaded and serial runs wrote the same files, and the core count.
//
//   stage_bench
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchProgram.h"
#include "common/db/Connection.h"

namespace {

constexpr int kDays = 7;
constexpr int kRepeats = 3;

// The hours the result-writing stage (or the plain hour loop) ran.
int WrittenHours(const std::string& path, const std::string& head) {
    std::ifstream in(path);
    int hours = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(head, 0) == 0 && line.find(" done in ") != std::string::npos) ++hours;
    }
    return hours;
}

std::string FirstError(const std::string& path) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.find("Error: ") != std::string::npos) return line;
    }
    return "(no error line)";
}

// The result files of a run folder (name, bytes).
std::vector<std::pair<std::string, std::string>> ResultFiles(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".bin" && entry.path().extension() != ".csv") continue;
        files.emplace_back(name, ReadBenchFile(entry.path().string()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

void SetParameter(const std::string& database, int id, const std::string& value) {
    tq::db::Connection db(database);
    db.Execute("DELETE FROM SimulationControl WHERE ParameterID = ?", {id});
    db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (?, ?, ?)",
               {id, "P" + std::to_string(id), value});
}

struct Setting {
    const char* name;
    bool pipeline;
    int lookAheadDays;
    bool serial;
};

}  // namespace

int main() {
    const std::string repo = TQ_REPO_DIR;
    const std::string data = std::filesystem::path(repo).parent_path() / "shared" / "data" / "rts-gmlc";
    std::printf("== Pipeline stage threads, RTS-GMLC, a week (7/1/2020 - 7/7/2020), %u cores\n",
                std::thread::hardware_concurrency());
    if (!std::filesystem::exists(data + "/SourceData")) {
        std::printf("   skipped: no data at %s\n", data.c_str());
        return 0;
    }
    const std::string work = std::filesystem::temp_directory_path() / ("tq-stage-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const std::string built = work + "/case/";
    const BenchRunOutcome build =
        RunBenchProgram({TQ_PYTHON3_PATH, repo + "/examples/rts-gmlc/build_case.py", built, "--start", "7/1/2020", "--end",
                         "7/" + std::to_string(kDays) + "/2020", "--tqschema", TQSCHEMA_PATH},
                        work, work + "/build.txt");
    if (build.exitCode != 0) {
        std::printf("   case build failed (see %s/build.txt)\n", work.c_str());
        return 1;
    }
    const Setting settings[] = {
        {"1106 off", false, 0, false},
        {"N = 0, threaded", true, 0, false},
        {"N = 0, serial", true, 0, true},
        {"N = 1, threaded", true, 1, false},
        {"N = 1, serial", true, 1, true},
    };
    double seconds[5] = {};
    for (std::size_t i = 0; i < 5; ++i) {
        const Setting& s = settings[i];
        const std::string folder = work + "/run" + std::to_string(i) + "/";
        std::filesystem::copy(built, folder, std::filesystem::copy_options::recursive);
        const std::string database = folder + "TQ Case Template.mdb";
        SetParameter(database, 1106, s.pipeline ? "1" : "0");
        SetParameter(database, 1108, std::to_string(s.lookAheadDays));
        if (s.serial) setenv("TQ_PIPELINE_SERIAL", "1", 1);
        // The best of three runs: the week is short and the machine shared.
        BenchRunOutcome run;
        double best = 0.0;
        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            run = RunBenchProgram({TARVOLEN_PATH, database}, folder, folder + "console.txt");
            if (run.exitCode != 0) break;
            best = repeat == 0 ? run.seconds : std::min(best, run.seconds);
        }
        unsetenv("TQ_PIPELINE_SERIAL");
        if (run.exitCode != 0) {
            std::printf("   %-18s the run stopped: %s\n", s.name, FirstError(folder + "Tarvolen_Log.txt").c_str());
            std::filesystem::remove_all(work);
            return 1;
        }
        run.seconds = best;
        seconds[i] = run.seconds;
        const std::string writer = !s.pipeline ? "Hour " : s.lookAheadDays > 0 ? "DispatchData_LookAhead " : "DispatchData ";
        std::printf("   %-18s %8.2f s  (%d hours written)\n", s.name, run.seconds,
                    WrittenHours(folder + "Tarvolen_Log.txt", writer));
    }
    const auto same = [&](int a, int b) {
        return ResultFiles(work + "/run" + std::to_string(a) + "/") == ResultFiles(work + "/run" + std::to_string(b) + "/");
    };
    std::printf("   threaded and serial result files identical: N = 0 %s, N = 1 %s\n", same(1, 2) ? "yes" : "NO",
                same(3, 4) ? "yes" : "NO");
    std::printf("   N = 0 threaded / serial %6.2f\n", seconds[1] / seconds[2]);
    std::printf("   N = 1 threaded / serial %6.2f  (target below 0.7 on 4 cores)\n", seconds[3] / seconds[4]);
    std::filesystem::remove_all(work);
    return 0;
}
