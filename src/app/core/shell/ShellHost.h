// What the shell's logic needs of the window around it, and the registry of
// the forms that menus open. The desktop application implements both with Qt;
// tests fake them.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tq::app {

class Prompt;

// How a replay of an output recording ended: every block run with nothing
// logged, run with notes in the replay log, or ended early by an error (the
// blocks after it did not run). `needsAttention` is set by a note the user
// should read (no congested element: the window opens the log); `error`
// describes an early end.
struct ReplayOutcome {
    enum Kind { Completed, Noted, EndedEarly };
    Kind kind = Completed;
    bool needsAttention = false;
    std::string error;
    std::string logPath;  // the replay log
    int skippedBlocks = 0;  // blocks that did not run (their output file refused)
    int failedBlocks = 0;   // unattended: blocks that could not run or whose step failed
    std::vector<std::string> problems;  // the log lines of the skipped and the failed blocks
    explicit operator bool() const { return kind == Completed; }
};

class ShellHost {
public:
    virtual ~ShellHost() = default;
    // Status panels 1-3 of the main window.
    virtual void SetStatusPanel(int panel, const std::string& text, bool visible) = 0;
    // The progress bar: percent 0-100; hidden when visible is false.
    virtual void SetProgress(int percent, bool visible) = 0;
    // The hourglass pointer on (true) or off.
    virtual void SetBusy(bool busy) = 0;
    // The tree, the information panel, the menus or the revision grid changed:
    // the window redraws them from the model.
    virtual void Refresh() = 0;
    // Ends the program at once (Exit).
    virtual void Quit(int exitCode) = 0;
    // Lets the window process its events for about ms milliseconds.
    virtual void Pause(int ms) = 0;
    // Runs long work while the window stays live: the window runs it on a
    // worker thread, refuses the commands that could disturb it, keeps
    // processing its events and returns when the work has ended (an
    // exception of the work is thrown again here). The work reaches the
    // window and the user only through the GUI thread. False, with nothing
    // run, while another such run is going on. A host without a window runs
    // the work at once.
    virtual bool RunOffGuiThread(const std::function<void()>& work) {
        work();
        return true;
    }
};

// A request to open one form: its name, the caption of the command that
// asked, and the public members set before it is shown.
struct FormRequest {
    std::string form;
    std::string caption;
    std::vector<std::pair<std::string, std::string>> members;

    std::string Member(const std::string& name) const {
        for (const auto& [k, v] : members)
            if (k == name) return v;
        return {};
    }
};

// Work of other subsystems that the shell calls. Each is empty until the
// subsystem registers it; the shell then reports "<what> is not available in
// this build.".
struct ShellServices {
    // Runs a case-management macro file on the open case; 0 when done. host
    // is the main window (status panel 3, hourglass).
    std::function<long(const std::string& macroFile, ShellHost& host)> runCaseMngtMacro;
    // Applies a scenario database to a case database, writing its lines to
    // log; the number of errors.
    std::function<long(const std::string& caseDatabase, const std::string& scenarioDatabase, std::ostream& log)>
        applyScenario;
    // Replays an output-recording macro (folder with its closing "/", file).
    // Unattended (batch runs, the command line): the forms' boxes become
    // lines of the replay log and their questions are answered No.
    std::function<ReplayOutcome(const std::string& folder, const std::string& file, bool calledBySimulation,
                                bool unattended)>
        runAutomaticOutput;
    // Lets the user choose and order scenarios of the project; selected holds
    // the current choice and receives the new one. False when closed without
    // saving.
    std::function<bool(std::vector<std::string>& selected)> selectScenarios;
};

// Forms by name. Opening a form nobody registered shows
// "<caption> is not available in this build." and gives false.
class FormOpeners {
public:
    using Opener = std::function<void(const FormRequest&)>;
    void Register(const std::string& form, Opener opener) { m_openers[form] = std::move(opener); }
    bool Has(const std::string& form) const { return m_openers.count(form) != 0; }
    // Every registered form, by name.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& [name, opener] : m_openers) names.push_back(name);
        return names;
    }
    bool Open(const FormRequest& request, Prompt& prompt) const;

    ShellServices services;

private:
    std::map<std::string, Opener> m_openers;
};

}  // namespace tq::app
