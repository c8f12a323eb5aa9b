// A year of the RTS-GMLC demo case (without and with its storage and hydro
// models, and with every reserve product as an ancillary service) and of
// ACTIVSg2000 (every unit committed, then LP commitment), and a week of
// ACTIVSg10k (its year when asked): builds each case with
// its builder, runs the engine program on it and prints the build, load and
// year (or week) times, milliseconds per simulated hour, the LP floor (mean warm solve
// time of the run's dispatch models, from the engine's "LP solves:" log line;
// the cold first solves apart), the ratio of the hour time to it, the pass
// floor (each pass's final LP re-solved from the previous hour's final basis
// of its kind, timed by the engine) and the hour's ratio to it, solves per
// hour, the LP time per hour (all solves' time spread over the hours) with
// the hour's ratio to it, the engine's peak memory and its most threads at
// once (sampled while it runs), against the machine's cores, and the
// congestion the run shows (the line-hours at a monitored line's limit, the
// hours with a binding line and the lines most often at theirs; every case
// gives its monitored lines the builders' overloading penalty). A run that
// stops early is reported with the hours it simulated and the error line it
// stopped at. Beside the solves per hour it prints the passes per hour (the
// LP solves of the hour's passes: mean and largest) and the coefficients per
// violation row (mean), from the engine's "Pass figures" lines.
//
//   run_year_bench [rts|activsg2000|activsg10k|activsg10k-year|activsg10k-winter|activsg10k-feb29|activsg10k-lookahead]...
//
// (rts, activsg2000 and activsg10k when none is named; activsg10k-year runs
// the ACTIVSg10k year in both modes in place of its week, and projects
// nothing; activsg10k-winter runs its first quarter in both modes;
// activsg10k-feb29 runs 29 February 2016 alone with every unit committed,
// the winter day of the highest peak memory, without the pass floor unless
// TQ_LP_FLOOR is set;
// activsg10k-lookahead runs two ACTIVSg10k days with look-ahead stages.) The
// year and the quarter also print the days' first hours' share of the time
// and the worst first hour against its day's median hour, naming the days
// above 3x whose first hour needs more passes than the day's median hour;
// they time no pass floor unless TQ_LP_FLOOR is set.
// TQ_BENCH_TARVOLEN=<program> runs another build's engine on the same cases;
// TQ_FULL_VIOLATION_ROWS=1, passed on to the engine, has it build every
// violation row with every shed column (the rows' size before they left the
// columns the solutions do not need out).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchProgram.h"
#include "tools/tqsummary/ResultSummary.h"

namespace {

// The engine program of this build, or the one TQ_BENCH_TARVOLEN names (to
// measure another build's engine on the same cases).
std::string EngineProgram() {
    const char* other = std::getenv("TQ_BENCH_TARVOLEN");
    return other != nullptr && *other != '\0' ? std::string(other) : std::string(TARVOLEN_PATH);
}

// The days' first hours against the rest: their share of all the hours'
// time, and the largest ratio of a day's first hour to the median hour of
// its day (days in the log's order, each from its hour 1).
void PrintFirstHours(const EngineLogFigures& log) {
    std::vector<std::vector<double>> days;
    // Each hour's passes, by day, when the log has them.
    std::vector<std::vector<int>> dayPasses;
    const bool passes = log.havePasses && log.hourPasses.size() == log.hourTimes.size();
    for (std::size_t i = 0; i < log.hourTimes.size(); ++i) {
        if (log.hourNumbers[i] == 1 || days.empty()) {
            days.emplace_back();
            if (passes) dayPasses.emplace_back();
        }
        days.back().push_back(log.hourTimes[i]);
        if (passes) dayPasses.back().push_back(log.hourPasses[i]);
    }
    double first = 0.0, all = 0.0, worst = 0.0;
    std::size_t worstDay = 0, above3x = 0, aboveWithMorePasses = 0;
    std::string morePasses;
    for (std::size_t d = 0; d < days.size(); ++d) {
        std::vector<double> hours = days[d];
        for (double ms : hours) all += ms;
        first += hours.front();
        std::sort(hours.begin(), hours.end());
        const double median = hours.size() % 2 == 1 ? hours[hours.size() / 2]
                                                    : 0.5 * (hours[hours.size() / 2 - 1] + hours[hours.size() / 2]);
        // The run's first day starts cold: its models are built and solved
        // for the first time.
        if (d > 0 && median > 0.0 && days[d].front() / median > 3.0) {
            ++above3x;
            // A first hour that needs more passes than the day's median hour.
            if (!dayPasses.empty()) {
                std::vector<int> passes = dayPasses[d];
                std::sort(passes.begin(), passes.end());
                const double medianPasses = passes.size() % 2 == 1
                                                ? passes[passes.size() / 2]
                                                : 0.5 * (passes[passes.size() / 2 - 1] + passes[passes.size() / 2]);
                if (dayPasses[d].front() > medianPasses) {
                    char text[96];
                    std::snprintf(text, sizeof text, "%sday %zu (%.1fx, %d passes against %.1f)",
                                  morePasses.empty() ? "" : ", ", d + 1, days[d].front() / median,
                                  dayPasses[d].front(), medianPasses);
                    morePasses += text;
                    ++aboveWithMorePasses;
                }
            }
        }
        if (d > 0 && median > 0.0 && days[d].front() / median > worst) {
            worst = days[d].front() / median;
            worstDay = d + 1;
        }
    }
    if (days.empty() || all <= 0.0) return;
    std::printf("   first hours      %8.1f %% of the hours' time  (%zu days; 4.2 %% if they cost what the others do)\n",
                100.0 * first / all, days.size());
    if (worstDay > 0) {
        std::printf("   worst first hour %8.2f x its day's median hour  (day %zu of the run; the first day left out)\n",
                    worst, worstDay);
        std::printf("   days above 3x    %8zu  (first hour above 3x its day's median hour)\n", above3x);
        if (passes) {
            std::printf("   of which         %8zu  with more passes in the first hour than in the day's median hour%s%s\n",
                        aboveWithMorePasses, morePasses.empty() ? "" : ": ", morePasses.c_str());
        }
    }
}

// Passes per hour (the LP solves of the hour's passes) and the
// coefficients of a violation row as built, replays included.
void PrintPassFigures(const EngineLogFigures& log) {
    if (!log.havePasses || log.hourPasses.empty()) return;
    long long all = 0;
    int largest = 0;
    for (const int p : log.hourPasses) {
        all += p;
        largest = std::max(largest, p);
    }
    std::printf("   passes per hour  %8.2f mean, %d largest  (LP solves of the hour's passes)\n",
                static_cast<double>(all) / static_cast<double>(log.hourPasses.size()), largest);
    if (log.rowsBuilt > 0) {
        std::printf("   coefficients per violation row %8.1f mean  (%lld rows built, replays included)\n",
                    static_cast<double>(log.rowCoefficients) / static_cast<double>(log.rowsBuilt), log.rowsBuilt);
    }
}

// The congestion of each year the run wrote: line-hours at their limit (a
// shadow price not 0), hours with at least one, and the three lines most often
// at their limit.
void PrintCongestion(const std::string& caseFolder) {
    std::vector<int> years;
    for (const auto& entry : std::filesystem::directory_iterator(caseFolder)) {
        const std::string name = entry.path().filename().string();
        int year = 0;
        if (std::sscanf(name.c_str(), "HourlyBranch_%4d.bin", &year) == 1 && name.size() == 21) years.push_back(year);
    }
    std::sort(years.begin(), years.end());
    if (years.empty()) std::printf("   binding lines         n/a  (no hourly line file)\n");
    for (int year : years) {
        CongestionYear c;
        std::string error;
        if (!SummarizeCongestion(caseFolder, year, c, error)) {
            std::printf("   binding lines         n/a  (%s)\n", error.c_str());
            continue;
        }
        std::string most;
        for (const CongestedLine& line : c.most)
            most += (most.empty() ? "" : ", ") + line.name + " " + std::to_string(line.hours) + " h";
        std::printf("   binding line-hours %6d  (%d: %d hours with a binding line; most: %s)\n", c.bindingLineHours,
                    year, c.bindingHours, most.empty() ? "none" : most.c_str());
    }
}

void Bench(const char* title, const std::string& dataPath, const std::string& builder,
           const std::vector<std::string>& builderOptions = {}, const char* span = "year", bool firstHours = false) {
    std::printf("== %s\n", title);
    if (!std::filesystem::exists(dataPath)) {
        std::printf("   skipped: no data at %s\n", dataPath.c_str());
        return;
    }
    const std::string work = std::filesystem::temp_directory_path() / ("tq-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const std::string caseFolder = work + "/case/";
    std::vector<std::string> buildArguments = {TQ_PYTHON3_PATH, builder, caseFolder, "--tqschema", TQSCHEMA_PATH};
    buildArguments.insert(buildArguments.end(), builderOptions.begin(), builderOptions.end());
    const BenchRunOutcome built = RunBenchProgram(buildArguments, work, work + "/build.txt");
    if (built.exitCode != 0) {
        std::printf("   case build failed:\n%s\n", ReadBenchFile(work + "/build.txt").c_str());
        return;
    }
    const BenchRunOutcome run =
        RunBenchProgram({EngineProgram(), caseFolder + "TQ Case Template.mdb"}, caseFolder, work + "/console.txt");
    const EngineLogFigures log = ReadEngineLog(ReadBenchFile(caseFolder + "Tarvolen_Log.txt"));
    const double yearSeconds = log.hourMilliseconds / 1000.0;
    std::printf("   build            %8.2f s\n", built.seconds);
    // The hour lines leave the floor's re-solves out; so does the set-up time.
    const double floorSeconds = static_cast<double>(log.floorHours) * log.floorMean / 1000.0;
    std::printf("   load and set-up  %8.2f s%s\n", run.seconds - yearSeconds - floorSeconds,
                log.floorHours > 0 ? "  (the floor's timed re-solves left out, not the copies they work on)" : "");
    std::printf("   simulated hours  %8d%s\n", log.hours, run.exitCode == 0 ? "" : "  (the run stopped early)");
    std::printf("   %-16s %8.2f s\n", (std::string(span) + " (hours)").c_str(), yearSeconds);
    if (log.hours > 0) std::printf("   per hour         %8.3f ms\n", log.hourMilliseconds / log.hours);
    if (firstHours) PrintFirstHours(log);
    // A single winter day says nothing of a year's hour time: it is not projected.
    if (log.hours > 0 && std::string(span) != "year" && std::string(span) != "day") {
        std::printf("   year projected   %8.1f s  (8,784 hours at this hour time)\n",
                    log.hourMilliseconds / log.hours * 8784.0 / 1000.0);
    }
    if (log.haveSolves && log.warmSolves > 0) {
        std::printf("   LP floor         %8.3f ms  (mean warm solve; %lld cold solves, mean %.3f ms)\n", log.warmMean,
                    log.coldSolves, log.coldMean);
        if (log.hours > 0) {
            std::printf("   hour / LP floor  %8.2f\n", log.hourMilliseconds / log.hours / log.warmMean);
            std::printf("   solves per hour  %8.2f\n",
                        static_cast<double>(log.coldSolves + log.warmSolves) / log.hours);
            PrintPassFigures(log);
            // Every solve of the year at its own mean, spread evenly over the
            // hours: the warm solves at the warm mean plus the few cold first
            // solves at theirs. An hour with 2.19 solves can never come within
            // 2x of one solve, but it can within 2x of this.
            const double lpPerHour =
                (static_cast<double>(log.warmSolves) * log.warmMean + static_cast<double>(log.coldSolves) * log.coldMean) /
                log.hours;
            std::printf("   LP time per hour %8.3f ms  (warm solves x warm mean + cold solves x cold mean, / hours)\n",
                        lpPerHour);
            std::printf("   hour / LP time per hour %8.2f\n", log.hourMilliseconds / log.hours / lpPerHour);
        }
        if (log.floorHours > 0 && log.floorMean > 0.0 && log.hours > 0) {
            std::printf("   pass floor       %8.3f ms per hour  (each pass's final LP re-solved on a copy from the "
                        "previous hour's final basis of its kind, every pass that kept a model, %lld hours)\n",
                        log.floorMean, log.floorHours);
            std::printf("   hour / pass floor %7.2f\n", log.hourMilliseconds / log.hours / log.floorMean);
        }
    } else {
        std::printf("   LP floor              n/a  (no warm solve in the run)\n");
    }
    std::printf("   peak memory      %8.1f MB\n", run.peakKilobytes / 1024.0);
    std::printf("   peak threads     %8d  (on %u cores)\n", run.peakThreads, std::thread::hardware_concurrency());
    PrintCongestion(caseFolder);
    std::printf("   exit code        %8d\n", run.exitCode);
    if (run.exitCode != 0) std::printf("   stopped at: %s\n", log.firstError.c_str());
    std::filesystem::remove_all(work);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string repo = TQ_REPO_DIR;
    const std::string data = TQ_SHARED_DATA_DIR;
    bool rts = argc < 2, activ = argc < 2, activ10k = argc < 2, activ10kYear = false, activ10kAhead = false,
         activ10kWinter = false, activ10kFeb29 = false;
    for (int i = 1; i < argc; ++i) {
        const std::string which = argv[i];
        if (which == "rts") rts = true;
        else if (which == "activsg2000") activ = true;
        else if (which == "activsg10k") activ10k = true;
        else if (which == "activsg10k-year") activ10kYear = true;
        else if (which == "activsg10k-lookahead") activ10kAhead = true;
        else if (which == "activsg10k-winter") activ10kWinter = true;
        else if (which == "activsg10k-feb29") activ10kFeb29 = true;
        else {
            std::fprintf(stderr,
                         "usage: run_year_bench "
                         "[rts|activsg2000|activsg10k|activsg10k-year|activsg10k-winter|activsg10k-feb29|"
                         "activsg10k-lookahead]...\n");
            return 2;
        }
    }
    // The pass floor is timed by the engine when asked (TQ_LP_FLOOR=0 turns it
    // off); its re-solves are left out of the hour times it logs. The
    // ACTIVSg10k year and quarter run without it unless TQ_LP_FLOOR is set:
    // its per-hour copies of the 10k models add about 20 minutes to the year
    // (shown as load and set-up) and say nothing the week does not.
    // The engine logs each hour's passes and violation rows.
    setenv("TQ_PASS_FIGURES", "1", 1);
    const bool floorChosen = std::getenv("TQ_LP_FLOOR") != nullptr;
    setenv("TQ_LP_FLOOR", "1", 0);
    auto withoutFloor = [floorChosen](auto&& run) {
        if (!floorChosen) setenv("TQ_LP_FLOOR", "0", 1);
        run();
        if (!floorChosen) setenv("TQ_LP_FLOOR", "1", 1);
    };
    if (rts) {
        // The demo without its storage and hydro models (hydro, run of river
        // and CSP as hourly resources), then the demo itself.
        Bench("RTS-GMLC, 2020, hourly resources only", data + "/rts-gmlc/SourceData",
              repo + "/examples/rts-gmlc/build_case.py", {"--plain"});
        Bench("RTS-GMLC, 2020, storage, hydro and reserves", data + "/rts-gmlc/SourceData",
              repo + "/examples/rts-gmlc/build_case.py");
        // The demo as scripts/demo runs it: every reserve product as an
        // ancillary service.
        Bench("RTS-GMLC, 2020, storage, hydro and every reserve product as an ancillary service",
              data + "/rts-gmlc/SourceData", repo + "/examples/rts-gmlc/build_case.py", {"--ancillary-services"});
    }
    if (activ) {
        Bench("ACTIVSg2000, 2016, every unit committed", data + "/matpower/case_ACTIVSg2000.m",
              repo + "/bench/run/build_activsg2000.py");
        Bench("ACTIVSg2000, 2016, LP commitment", data + "/matpower/case_ACTIVSg2000.m",
              repo + "/bench/run/build_activsg2000.py", {"--lp-commitment"});
    }
    // ACTIVSg10k: a July week, or the year when asked.
    const std::string builder10k = repo + "/bench/run/build_activsg10k.py";
    if (activ10kYear) {
        withoutFloor([&] {
            Bench("ACTIVSg10k, 2016, every unit committed", data + "/matpower/case_ACTIVSg10k.m", builder10k, {}, "year",
                  true);
            Bench("ACTIVSg10k, 2016, LP commitment", data + "/matpower/case_ACTIVSg10k.m", builder10k,
                  {"--lp-commitment"}, "year", true);
        });
    } else if (activ10k) {
        Bench("ACTIVSg10k, 1-7 July 2016, every unit committed", data + "/matpower/case_ACTIVSg10k.m", builder10k,
              {"--start", "7/1/2016", "--end", "7/7/2016"}, "week");
        Bench("ACTIVSg10k, 1-7 July 2016, LP commitment", data + "/matpower/case_ACTIVSg10k.m", builder10k,
              {"--start", "7/1/2016", "--end", "7/7/2016", "--lp-commitment"}, "week");
    }
    // The winter quarter of ACTIVSg10k in both modes, with the share of the
    // days' first hours: its low loads are where a day's first hour cost most.
    if (activ10kWinter) {
        withoutFloor([&] {
            Bench("ACTIVSg10k, 1 January - 31 March 2016, every unit committed", data + "/matpower/case_ACTIVSg10k.m",
                  builder10k, {"--start", "1/1/2016", "--end", "3/31/2016"}, "quarter", true);
            Bench("ACTIVSg10k, 1 January - 31 March 2016, LP commitment", data + "/matpower/case_ACTIVSg10k.m",
                  builder10k, {"--start", "1/1/2016", "--end", "3/31/2016", "--lp-commitment"}, "quarter", true);
        });
    }
    // One winter day with every unit committed, for its peak memory: the
    // floor's model copies would add to it.
    if (activ10kFeb29) {
        withoutFloor([&] {
            Bench("ACTIVSg10k, 29 February 2016, every unit committed", data + "/matpower/case_ACTIVSg10k.m", builder10k,
                  {"--start", "2/29/2016", "--end", "2/29/2016"}, "day");
        });
    }
    // ACTIVSg10k in look-ahead stages (a data object per stage, in threads of
    // their own): two days, for the peak memory of the stage copies. The
    // stages log no hour lines: the whole run shows as load and set-up.
    if (activ10kAhead) {
        Bench("ACTIVSg10k, 1-2 July 2016, LP commitment, one look-ahead day", data + "/matpower/case_ACTIVSg10k.m",
              builder10k, {"--start", "7/1/2016", "--end", "7/2/2016", "--lp-commitment", "--look-ahead-days", "1"},
              "2 days");
    }
    return 0;
}
