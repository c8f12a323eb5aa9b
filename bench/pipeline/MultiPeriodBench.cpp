// A week of the RTS-GMLC demo case with multi-period commitment (parameter
// 57) off and on, in one run of this program: builds the case once with its
// builder, runs the engine program on a copy for each setting and prints the
// milliseconds per simulated day of each and their ratio. The day time is the
// run's wall time less the load and set-up time of the hour-by-hour run (its
// wall time less the sum of its hour lines), the same case loading both;
// each setting runs three times and its fastest run counts.
//
//   multi_period_bench
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "BenchProgram.h"
#include "common/db/Connection.h"

namespace {

constexpr int kDays = 7;

void SetMultiPeriod(const std::string& database, bool on) {
    tq::db::Connection db(database);
    db.Execute("DELETE FROM SimulationControl WHERE ParameterID = 57");
    db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (57, 'Multi-Period Commitment', ?)",
               {std::string(on ? "1" : "0")});
}

}  // namespace

int main() {
    const std::string repo = TQ_REPO_DIR;
    const std::string data = std::filesystem::path(repo).parent_path() / "shared" / "data" / "rts-gmlc";
    std::printf("== Multi-period commitment, RTS-GMLC, a week (7/1/2020 - 7/7/2020)\n");
    if (!std::filesystem::exists(data + "/SourceData")) {
        std::printf("   skipped: no data at %s\n", data.c_str());
        return 0;
    }
    const std::string work = std::filesystem::temp_directory_path() / ("tq-mp-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const std::string built = work + "/case/";
    const BenchRunOutcome build = RunBenchProgram({TQ_PYTHON3_PATH, repo + "/examples/rts-gmlc/build_case.py", built, "--start", "7/1/2020",
                               "--end", "7/" + std::to_string(kDays) + "/2020", "--tqschema", TQSCHEMA_PATH},
                              work, work + "/build.txt");
    if (build.exitCode != 0) {
        std::printf("   case build failed:\n%s\n", ReadBenchFile(work + "/build.txt").c_str());
        return 1;
    }
    // Each setting runs three times; the fastest run counts (the machine is
    // shared, a day lasts some tens of milliseconds).
    constexpr int kRepeats = 3;
    BenchRunOutcome runs[2];
    EngineLogFigures logs[2];
    for (int on = 0; on < 2; ++on) {
        const std::string folder = work + (on ? "/on/" : "/off/");
        std::filesystem::copy(built, folder, std::filesystem::copy_options::recursive);
        SetMultiPeriod(folder + "TQ Case Template.mdb", on == 1);
        for (int k = 0; k < kRepeats; ++k) {
            const BenchRunOutcome run =
                RunBenchProgram({TARVOLEN_PATH, folder + "TQ Case Template.mdb"}, folder, work + "/console.txt",
                                {"TQ_PASS_FIGURES=1"});
            const EngineLogFigures log = ReadEngineLog(ReadBenchFile(folder + "Tarvolen_Log.txt"));
            if (run.exitCode != 0) {
                std::printf("   parameter 57 %s: the run stopped: %s\n", on ? "on" : "off", log.firstError.c_str());
                std::filesystem::remove_all(work);
                return 1;
            }
            if (k == 0 || run.seconds < runs[on].seconds) {
                runs[on] = run;
                logs[on] = log;
            }
        }
    }
    const double setup = runs[0].seconds - logs[0].hourMilliseconds / 1000.0;
    const double offDay = logs[0].hourMilliseconds / kDays;
    const double onDay = (runs[1].seconds - setup) * 1000.0 / kDays;
    std::printf("   load and set-up        %8.2f s\n", setup);
    std::printf("   57 off: per day        %8.1f ms  (%d hours, %.1f LP solves per day)\n", offDay, logs[0].hours,
                double(logs[0].Solves()) / kDays);
    std::printf("   57 on:  per day        %8.1f ms  (%d commit steps, %d dispatch steps, %.1f LP solves per day)\n",
                onDay, logs[1].commitSteps, logs[1].dispatchSteps, double(logs[1].Solves()) / kDays);
    std::printf("   ratio on / off         %8.2f  (target at most 2.5)\n", onDay / offDay);
    std::printf("   LP solves on / off     %8.2f\n", logs[0].Solves() > 0 ? double(logs[1].Solves()) / logs[0].Solves() : 0.0);
    std::filesystem::remove_all(work);
    return 0;
}
