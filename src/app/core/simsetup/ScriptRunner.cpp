/*
 * Runs a list of commands one after another without blocking the caller. Start launches the first,
 * and the caller's repeated Tick calls advance the clock, report the time and move on when the
 * current program has ended. Programs are reached through the launcher interface, whose system
 * version wraps ChildProcess. ScriptCommands builds a matching command list from lines of script
 * names.
 */
#include "app/core/simsetup/ScriptRunner.h"

#include <cstdlib>

#include "app/core/shell/ChildProcess.h"
#include "app/core/simsetup/SimsetupText.h"

namespace tq::app {

namespace {

class ChildProgram : public RunningProgram {
public:
    bool Start(const std::vector<std::string>& argv, const std::string& folder, std::string& error) {
        return m_child.Start(argv, error, false, folder);
    }
    bool Poll(int& exitCode) override { return m_child.Poll(exitCode); }
    bool Failed() const override { return m_child.Lost(); }

private:
    ChildProcess m_child;
};

class ChildLauncher : public ProgramLauncher {
public:
    std::unique_ptr<RunningProgram> Start(const std::vector<std::string>& argv, std::string& error) override {
        return StartIn(argv, {}, error);
    }
    std::unique_ptr<RunningProgram> StartIn(const std::vector<std::string>& argv, const std::string& folder,
                                            std::string& error) override {
        auto p = std::make_unique<ChildProgram>();
        // A null result is how Advance learns of a failed start; the reason travels in error.
        if (!p->Start(argv, folder, error)) return nullptr;
        return p;
    }
};

}  // namespace

ProgramLauncher& SystemLauncher() {
    // Built on the first call and kept until the program ends, so runners may hold the reference.
    static ChildLauncher launcher;
    return launcher;
}

std::string PythonProgram() {
    const char* p = std::getenv("TQ_PYTHON");
    // An empty TQ_PYTHON counts as unset.
    return p && *p ? p : "python3";
}

ScriptRunner::ScriptRunner(ProgramLauncher& launcher, std::vector<std::vector<std::string>> commands, std::string label,
                           long startSeconds, std::function<void(const std::string&)> status)
    : m_launcher(launcher), m_commands(std::move(commands)), m_label(std::move(label)), m_elapsed(startSeconds),
      m_status(std::move(status)) {}

void ScriptRunner::Start() { Advance(); }

void ScriptRunner::Advance() {
    // The loop goes on until a program is still running or the list is used up. If the second of
    // three commands cannot start, its error is recorded and the third is started in the same
    // call.
    for (;;) {
        int code = 0;
        if (m_current && !m_current->Poll(code)) return;
        // Failed must be asked before the reset, which destroys the program.
        if (m_current && m_current->Failed()) m_testFailed = true;
        m_current.reset();
        if (m_next >= m_commands.size()) return;
        // The index moves on before the start is tried, so a command that cannot start is not
        // tried again.
        const auto& argv = m_commands[m_next++];
        std::string error;
        m_current = m_folder.empty() ? m_launcher.Start(argv, error) : m_launcher.StartIn(argv, m_folder, error);
        if (!m_current) m_errors.push_back("Cannot start '" + argv.front() + "': " + error);
    }
}

bool ScriptRunner::Tick() {
    if (Done()) return false;
    // Each call counts as one second, so the shown time is right only if the caller ticks once a
    // second.
    ++m_elapsed;
    if (m_status) m_status(m_label + FormatElapsed(m_elapsed));
    Advance();
    return !Done();
}

std::vector<std::vector<std::string>> ScriptCommands(const std::string& list, const std::string& folder) {
    std::vector<std::vector<std::string>> out;
    std::size_t pos = 0;
    // With <=, a list ending in a line break yields one last empty name, which is dropped like any
    // blank line. A name with spaces stays a single argument.
    while (pos <= list.size()) {
        const auto nl = list.find('\n', pos);
        const std::string name = Trim(list.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        if (!name.empty()) out.push_back({PythonProgram(), folder.empty() ? name : folder + "/" + name});
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return out;
}

}  // namespace tq::app
