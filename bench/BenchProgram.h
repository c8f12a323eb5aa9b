// Running a program of the build from a benchmark: argv through posix_spawn
// (never a shell) in a working folder, standard output and error into a
// file, with the wall time, the child's peak memory and peak thread count, optionally with
// extra environment variables and a time limit; reading a file whole; and
// the figures of the engine's log (Tarvolen_Log.txt). Header only: every
// benchmark that runs the engine program shares it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct BenchRunOutcome {
    int exitCode = -1;      // -1 when the program did not start or did not exit normally
    double seconds = 0.0;   // wall time
    long peakKilobytes = 0;
    double cpuSeconds = 0.0;  // the child's user and system time
    bool timedOut = false;    // stopped at the time limit (exitCode -1)
    int peakThreads = 0;      // most threads the child had at once (sampled every few milliseconds)
};

// The threads a running process has now (entries of /proc/<pid>/task), 0
// when it cannot be read.
inline int BenchThreadCount(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(folder.c_str());
    if (tasks == nullptr) return 0;
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(tasks);
    return count;
}

// Runs `args` (program first) in `folder`, the console into `consoleFile`.
// `environment` adds or replaces variables ("NAME=value") of this process's
// environment for the child; a `timeLimitSeconds` above 0 stops the child
// (SIGKILL) when it runs longer.
inline BenchRunOutcome RunBenchProgram(const std::vector<std::string>& args, const std::string& folder,
                                       const std::string& consoleFile,
                                       const std::vector<std::string>& environment = {},
                                       double timeLimitSeconds = 0.0) {
    std::vector<std::string> texts = args;
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        bool replaced = false;
        for (const std::string& v : variables) {
            const std::size_t equals = v.find('=');
            replaced = replaced || (equals != std::string::npos && std::strncmp(*e, v.c_str(), equals + 1) == 0);
        }
        if (!replaced) envp.push_back(*e);
    }
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    BenchRunOutcome outcome;
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return outcome;
    }
    int status = 0;
    rusage usage{};
    pid_t waited = 0;
    // Polled, to sample the child's threads on the way.
    while ((waited = wait4(child, &status, WNOHANG, &usage)) == 0) {
        outcome.peakThreads = std::max(outcome.peakThreads, BenchThreadCount(child));
        if (timeLimitSeconds > 0.0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() > timeLimitSeconds) {
            kill(child, SIGKILL);
            outcome.timedOut = true;
            waited = wait4(child, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (waited == child && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    outcome.peakKilobytes = usage.ru_maxrss;
    outcome.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return outcome;
}

inline std::string ReadBenchFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The figures of an engine run's log: the hour timing lines, the
// multi-period steps' "Commit Process" and "Dispatch Process" lines, the
// closing "LP solves:", "LP floor:" (TQ_LP_FLOOR set) and "Dispatch steps:"
// lines (these two with TQ_PASS_FIGURES=1), and the first error line.
struct EngineLogFigures {
    int hours = 0;
    int commitSteps = 0, dispatchSteps = 0;
    double hourMilliseconds = 0.0;       // all hours
    double firstHourMilliseconds = 0.0;  // the run's first hour (its models built and solved cold)
    std::vector<double> hourTimes;       // every hour line's milliseconds, in the log's order
    std::vector<int> hourNumbers;        // and its hour of the day (1-24)
    long long coldSolves = 0, warmSolves = 0;
    double coldMean = 0.0, warmMean = 0.0;
    bool haveSolves = false;
    long long floorHours = 0;
    double floorMean = 0.0;  // ms per hour
    bool haveSteps = false;
    double flowSeconds = 0.0, priceSeconds = 0.0;
    long long violationRows = 0;
    // From the engine's "Pass figures" lines (TQ_PASS_FIGURES=1), by hour
    // line: the LP solves of the hour's passes and the objective of its last
    // LP (NaN when not logged); and the violation rows built, replays
    // included, with their coefficients.
    bool havePasses = false;
    std::vector<int> hourPasses;
    std::vector<double> hourObjectives;
    long long rowsBuilt = 0, rowCoefficients = 0;
    std::string firstError;
    long long Solves() const { return coldSolves + warmSolves; }
};

inline EngineLogFigures ReadEngineLog(const std::string& log) {
    EngineLogFigures figures;
    std::istringstream lines(log);
    int passes = 0;
    double objective = std::numeric_limits<double>::quiet_NaN();
    for (std::string line; std::getline(lines, line);) {
        int hour = 0, y = 0, m = 0, d = 0, solves = 0;
        long long rows = 0, coefficients = 0;
        double ms = 0.0, value = 0.0;
        const int passFields = std::sscanf(line.c_str(),
                                           "Pass figures: %d solves, %lld violation rows, %lld coefficients, objective %lf",
                                           &solves, &rows, &coefficients, &value);
        if (passFields >= 3) {
            figures.havePasses = true;
            passes += solves;
            figures.rowsBuilt += rows;
            figures.rowCoefficients += coefficients;
            objective = passFields == 4 ? value : std::numeric_limits<double>::quiet_NaN();
        } else if (std::sscanf(line.c_str(), "Hour %d done in %lf ms", &hour, &ms) == 2) {
            figures.hourPasses.push_back(passes);
            figures.hourObjectives.push_back(objective);
            passes = 0;
            objective = std::numeric_limits<double>::quiet_NaN();
            if (figures.hours == 0) figures.firstHourMilliseconds = ms;
            figures.hourTimes.push_back(ms);
            figures.hourNumbers.push_back(hour);
            ++figures.hours;
            figures.hourMilliseconds += ms;
        } else if (std::sscanf(line.c_str(), "Commit Process - %d/%d/%d Hour %d done in %lf ms", &y, &m, &d, &hour,
                               &ms) == 5) {
            ++figures.commitSteps;
        } else if (std::sscanf(line.c_str(), "Dispatch Process - %d/%d/%d Hour %d done in %lf ms", &y, &m, &d, &hour,
                               &ms) == 5) {
            ++figures.dispatchSteps;
        } else if (std::sscanf(line.c_str(), "LP solves: %lld cold (mean %lf ms), %lld warm (mean %lf ms)",
                               &figures.coldSolves, &figures.coldMean, &figures.warmSolves, &figures.warmMean) == 4) {
            figures.haveSolves = true;
        } else if (std::sscanf(line.c_str(), "LP floor: %lld hours, mean %lf ms per hour", &figures.floorHours,
                               &figures.floorMean) == 2) {
        } else if (std::sscanf(line.c_str(), "Dispatch steps: flows %lf s, prices %lf s, %lld violation rows",
                               &figures.flowSeconds, &figures.priceSeconds, &figures.violationRows) == 3) {
            figures.haveSteps = true;
        } else if (figures.firstError.empty() && line.rfind("Error: ", 0) == 0) {
            figures.firstError = line;
        }
    }
    return figures;
}
