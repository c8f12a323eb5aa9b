// Replaying output-recording macros: the registry of replay steps by block
// type (each subsystem registers its own), the replay log
// OutputRecording_Log.txt, and the run of a macro without dialogs.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "app/core/results/MacroFormat.h"
#include "app/core/shell/ShellHost.h"
#include "common/OpenForWriting.h"

namespace tq::app {

struct AppContext;

// The replay log of one run; a step writes a line for every output it
// could not produce.
class ReplayLog {
public:
    // Creates (replaces) the log file, opened as every written file is; a
    // log that cannot be opened keeps its lines in memory only, and the
    // replay does not start (OpenError).
    explicit ReplayLog(std::string path);
    void Line(const std::string& text);
    // A line the user should read: the log is opened at the end of a replay
    // in the window.
    void Notice(const std::string& text) {
        Line(text);
        m_attention = true;
    }
    bool Problems() const { return !m_lines.empty(); }
    bool NeedsAttention() const { return m_attention; }
    const std::vector<std::string>& Lines() const { return m_lines; }
    const std::string& Path() const { return m_path; }
    // Why the log could not be opened ("" when it is open).
    const std::string& OpenError() const { return m_openError; }

private:
    std::string m_path;
    FileWriter m_out;
    std::string m_openError;
    std::vector<std::string> m_lines;
    bool m_attention = false;
};

// What a replay step gets besides the block's settings.
struct ReplayContext {
    ReplayLog& log;
    bool afterRun = false;  // replay after a simulation run
    bool unattended = false;  // batch run or command line: boxes become log lines
    // Shows progress: the status panel text (after a run) and the form's label.
    std::function<void(const std::string& panel, const std::string& label)> status;
    // Lines of a block that could not produce its output (already in the
    // log); unattended, the block counts as failed and the replay goes on.
    std::vector<std::string> notCompleted;
};

using ReplayStep = std::function<void(const AutoSettings&, ReplayContext&)>;

class ReplayRegistry {
public:
    // The block values of the replays run with these steps: what a block
    // reset leaves ("Show Limit", the report flags and formats) carries
    // into later replays.
    AutoSettings& Values() const { return m_values; }
    void Register(const std::string& blockType, ReplayStep step) { m_steps[blockType] = std::move(step); }
    const ReplayStep* Find(const std::string& blockType) const {
        const auto it = m_steps.find(blockType);
        return it == m_steps.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, ReplayStep> m_steps;
    mutable AutoSettings m_values;
};

// "OutputRecording_Log.txt"
inline constexpr const char* kReplayLogName = "OutputRecording_Log.txt";

// Replays the macro at `macroPath`: sets IsAutoOutput while it runs,
// creates <CasePath>/OutputRecording_Log.txt, and at each block end runs the
// registered step; a block of a type without a step is read and dropped.
// A block whose output file holds ".." is skipped with a log line; so is a
// block whose output lies outside the
// case folder, unless `allowOutside` (an interactive Run) is given and
// answers yes: it is asked once, at the first such block, and its answer
// holds for the replay. A value that does not convert, a missing macro or
// a step that throws ends the replay early: the outcome carries the error
// for its box, the log keeps what came before, and the later blocks do not
// run; unattended, the error is also logged and the failed block counted.
// A block that could not produce its output (its line in notCompleted) is
// counted as failed in an unattended replay, which goes on. Every block's output is checked as it
// resolves (links followed): a control character in its name, a target
// outside the allowed folders, a folder, or one of the case's own files
// (its database, SimulationControl.txt, result files, this macro or its
// log) skips the block with a log line naming it and the macro line. The
// outcome counts skipped and failed blocks.
ReplayOutcome RunAutomaticOutput(AppContext& context, const ReplayRegistry& registry, const std::string& macroPath,
                                 bool afterRun,
                                 const std::function<void(const std::string&, const std::string&)>& status = {},
                                 bool unattended = false,
                                 const std::function<bool(const std::string& path)>& allowOutside = {});
// The question of an interactive Run before the first output outside the
// case folder.
std::string OutsideOutputQuestion(const std::string& path, const std::string& caseFolder);

}  // namespace tq::app
