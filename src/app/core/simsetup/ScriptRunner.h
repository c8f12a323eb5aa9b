// Programs run one after another while the window's one-second timer
// advances them: the engine of a run, then the post-processing scripts.
// Nothing here sleeps or blocks; Tick() is one second passing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tq::app {

// A started program, polled without blocking.
class RunningProgram {
public:
    virtual ~RunningProgram() = default;
    // True once it has ended (exitCode then set), or once the test of it
    // failed (Failed() then true).
    virtual bool Poll(int& exitCode) = 0;
    virtual bool Failed() const { return false; }
};

// Starts programs; tests substitute programs that end after some ticks.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // nullptr with error set when the program cannot be started.
    virtual std::unique_ptr<RunningProgram> Start(const std::vector<std::string>& argv, std::string& error) = 0;
    // The same with folder as the program's current folder (stand-ins that
    // have no folder start it as Start does).
    virtual std::unique_ptr<RunningProgram> StartIn(const std::vector<std::string>& argv, const std::string& folder,
                                                    std::string& error) {
        (void)folder;
        return Start(argv, error);
    }
};

// Starts real processes through ChildProcess (argv, never a shell).
ProgramLauncher& SystemLauncher();

// The Python interpreter: $TQ_PYTHON, else python3 from PATH.
std::string PythonProgram();

// Runs argv lists in order. The elapsed count goes on from startSeconds and
// is shown as "<label>hh:mm:ss" after every second a program was running.
class ScriptRunner {
public:
    ScriptRunner(ProgramLauncher& launcher, std::vector<std::vector<std::string>> commands, std::string label,
                 long startSeconds, std::function<void(const std::string&)> status);
    // The programs' current folder (empty: the application's).
    void SetWorkingFolder(std::string folder) { m_folder = std::move(folder); }
    // Starts the first program. A program that cannot start is reported to
    // error (the "Cannot start ..." text) and skipped.
    void Start();
    // One second passed; false once every program has ended.
    bool Tick();
    bool Done() const { return m_next >= m_commands.size() && !m_current; }
    long Elapsed() const { return m_elapsed; }
    const std::vector<std::string>& Errors() const { return m_errors; }
    // True when the test of a program failed (the wait for it ended).
    bool TestFailed() const { return m_testFailed; }

private:
    void Advance();  // polls the current program, starting the next ones as they end

    ProgramLauncher& m_launcher;
    std::vector<std::vector<std::string>> m_commands;
    std::string m_label;
    long m_elapsed;
    std::function<void(const std::string&)> m_status;
    std::string m_folder;
    std::size_t m_next = 0;
    std::unique_ptr<RunningProgram> m_current;
    std::vector<std::string> m_errors;
    bool m_testFailed = false;
};

// The scripts of a list (one name per line, names in folder): each
// non-empty trimmed line once, as "python <folder>/<name>", or as "python
// <name>" when folder is empty (the script then lies in the programs'
// working folder).
std::vector<std::vector<std::string>> ScriptCommands(const std::string& list, const std::string& folder);

}  // namespace tq::app
