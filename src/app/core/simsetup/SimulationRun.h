// One run of the open case after its settings were saved with "Go": the
// Monte Carlo confirmation, the data check, SimulationControl.txt, the
// engine as a child process watched by a one-second tick, the success test,
// the output replay, the scripts, the messages, the date stamps and the
// real-time companion case. The window's timer calls Tick(); nothing here
// sleeps or runs a nested event loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

struct AppContext;
class Prompt;
class ProgramLauncher;
class ScriptRunner;

// What the run needs of the main window.
class RunHost {
public:
    virtual ~RunHost() = default;
    // Busy: menus, tree and shortcut bar disabled (true) or enabled again.
    virtual void SetRunBusy(bool busy) = 0;
    // Panel 3 of the status bar.
    virtual void SetRunStatus(const std::string& text, bool visible) = 0;
    // Panel 3 shown or hidden with the text it holds.
    virtual void ShowRunPanel(bool visible) { SetRunStatus("", visible); }
    // Replays an output recording (folder with its closing "/", file name);
    // unattended in batch runs (the forms' boxes become log lines).
    virtual void ReplayOutput(const std::string& folder, const std::string& file, bool unattended) = 0;
    // Creates and switches to the real-time companion case.
    virtual void CreateRTCase() = 0;
    // The dates of last simulation were stamped (the window shows today).
    virtual void LastSimulationStamped() {}
};

struct RunRequest {
    bool go = true;       // caption "Go" (else the settings were only saved)
    int marketType = 0;   // row 16 as saved
    int rtStatus = 0;     // row 17 as it stood when saved
};

class SimulationRun {
public:
    SimulationRun(AppContext& context, Prompt& prompt, RunHost& host, ProgramLauncher& launcher);
    ~SimulationRun();

    // Steps up to the engine's start. False when no engine is running
    // afterwards (declined, data check failed, program refused or not
    // started); the run is then finished.
    bool Start(const RunRequest& request);
    // One second passed: false once the run has finished (the post-run
    // steps done).
    bool Tick();

    bool Finished() const { return m_phase == Phase::Finished; }
    bool EngineStarted() const { return m_engineStarted; }
    bool Succeeded() const { return m_succeeded; }
    long Elapsed() const;

    // The engine program: "Tarvolen", or row 9990 when it exists; that row
    // must name a bare program file in the programs folder. Throws
    // std::runtime_error naming the row otherwise.
    std::string EngineProgram() const;
    // Writes SimulationControl.txt of the case folder with the two program
    // lines. Throws std::runtime_error naming the file on failure.
    void WriteControlFile(const std::string& engine) const;

private:
    enum class Phase { Idle, Engine, Scripts, Finished };
    void EngineEnded();
    void Finish();
    void FailureMessage();

    AppContext& m_context;
    Prompt& m_prompt;
    RunHost& m_host;
    ProgramLauncher& m_launcher;
    RunRequest m_request;
    Phase m_phase = Phase::Idle;
    bool m_engineStarted = false;
    bool m_succeeded = false;
    bool m_busy = false;
    std::unique_ptr<ScriptRunner> m_runner;
};

// "m/d/yyyy" and "h:mm:ss AM" of the present moment, as the messages show them.
std::string NowDateText();
std::string NowTimeText();
// Modification time of a file as a general date ("" when missing).
std::string FileDateText(const std::string& path);
// The program lines of SimulationControl.txt: "TQ.exe Last Modified Date" and
// "Tarvolen.exe Last Modified Date" (with created, each preceded by its
// "... Created Date" line: the file's birth time, else its modification time).
std::vector<std::string> ProgramDateLines(const std::string& programs, const std::string& engine, bool created);
// Writes SimulationControl.txt of a case folder from its SimulationControl
// table. Throws std::runtime_error naming the file on failure.
void WriteRunControlFile(db::Connection& caseConnection, const std::string& casePath,
                         const std::vector<std::string>& programLines);
// The bookkeeping that ends the configuration's command, "OK" or "Go": the
// case's dates of last simulation and last access become today in the
// system and project databases and the window shows the date. A failure is
// shown (critical icon).
void StampConfigurationDates(AppContext& context, Prompt& prompt, RunHost& host);
// Builds TempOutputRecording.rec from a list of quoted paths; its path.
// Throws std::runtime_error naming a file that cannot be read or written.
std::string AssembleRecording(const std::string& list, const std::string& caseFolder);

}  // namespace tq::app
