#include "common/Log.h"

#include "common/OpenForWriting.h"

#include <iostream>
#include <mutex>
#include <string>

namespace {

// The process-wide output state: one mutex guarding whole lines, the log file
// and the console stream. Destroyed at a normal end of the process, which
// writes out whatever the log file still buffers.
struct LogState {
    std::mutex mutex;
    FileWriter file;
    std::ostream* console = nullptr;  // nullptr = standard output
    bool openErrorLogged = false;     // since the log was last opened
};

LogState& State() {
    static LogState state;
    return state;
}

std::ostream& Console(LogState& state) {
    return state.console != nullptr ? *state.console : std::cout;
}

enum class Target { LogOnly, LogAndConsole, ConsoleOnly };

// Writes one line under the mutex: the log copy first, then the console copy.
// A log file that is not open (or has failed) loses its copy silently.
void WriteLine(const std::string& line, Target target, bool flush) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (target != Target::ConsoleOnly && state.file.is_open() && state.file.good()) {
        state.file << line << '\n';
        if (flush) state.file.flush();
    }
    if (target != Target::LogOnly) {
        std::ostream& console = Console(state);
        console << line << '\n';
        if (flush) console.flush();
    }
}

}  // namespace

void LogError(std::string_view message) {
    std::string line;
    line.reserve(message.size() + 8);
    line.append("Error: ").append(message).append(" ");
    WriteLine(line, Target::LogAndConsole, false);
}

void LogPrefixedError(std::string_view prefix, std::string_view message) {
    std::string line;
    line.reserve(prefix.size() + message.size() + 8);
    line.append(prefix).append("Error: ").append(message).append(" ");
    WriteLine(line, Target::LogAndConsole, false);
}

void LogWarning(std::string_view message) {
    std::string line;
    line.reserve(message.size() + 10);
    line.append("Warning: ").append(message).append(" ");
    WriteLine(line, Target::LogOnly, false);
}

void LogInfo(std::string_view message) {
    WriteLine(std::string(message), Target::LogAndConsole, true);
}

void LogQuiet(std::string_view message) {
    WriteLine(std::string(message), Target::LogOnly, true);
}

void LogConsole(std::string_view message) {
    WriteLine(std::string(message), Target::ConsoleOnly, true);
}

bool OpenLogFile(const std::string& path, std::string* error) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.file.is_open()) state.file.close();
    state.file.clear();
    state.openErrorLogged = false;
    std::string why;
    const bool opened = state.file.TryOpen(path, WriteMode::Truncate, why);
    if (!opened && error) *error = why;
    return opened;
}

void LogOpenError(std::string_view message) {
    std::string line;
    line.reserve(message.size() + 8);
    line.append("Error: ").append(message).append(" ");
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.openErrorLogged = true;
    if (state.file.is_open() && state.file.good()) {
        state.file << line << '\n';
        state.file.flush();
    }
    Console(state) << line << '\n' << std::flush;
}

bool OpenErrorLogged() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.openErrorLogged;
}

void CloseLogFile() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.file.is_open()) state.file.close();
    state.file.clear();
}

void FlushLog() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.file.is_open()) state.file.flush();
    Console(state).flush();
}

void SetLogConsole(std::ostream* console) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.console = console;
}
