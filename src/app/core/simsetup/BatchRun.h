// Batch runs: a list of case databases run one after another without
// questions. The list is edited, saved and loaded as a CSV file; a run
// advances by the window's one-second tick, shows an error inside a case when
// it happens, writes failures to BatchSimulation.txt in the per-user data
// folder and ends with one message.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/OpenForWriting.h"

namespace tq::app {

struct AppContext;
class Prompt;
class ProgramLauncher;
class RunHost;
class ScriptRunner;

struct BatchRow {
    std::string caseName, project, fullPath;
};

class BatchRun {
public:
    BatchRun(AppContext& context, Prompt& prompt, RunHost& host, ProgramLauncher& launcher);
    ~BatchRun();

    std::vector<BatchRow> rows;
    int selected = -1;

    // Appends the case of a picked database; its refusal message otherwise.
    std::optional<std::string> Add(const std::string& databasePath);
    void Remove();
    void MoveUp();
    void MoveDown();
    // Writes the list file (fields holding a comma or quote are quoted).
    // Throws std::runtime_error naming the file when it cannot be written.
    void Save(const std::string& path) const;
    // Reads a list file, its fields taken three at a time across its lines;
    // "This is not the proper data file." (list kept) when the first three
    // are not the headers. Throws std::runtime_error naming the file when it
    // cannot be read, has fewer than three fields, or ends inside a row (the
    // rows before it stay listed).
    std::optional<std::string> Load(const std::string& path);

    static std::string HelpText();

    // Starts a run (false when the list is empty); Tick() once a second
    // until it returns false. The final message is shown at the end.
    bool Start();
    bool Tick();
    bool Running() const { return m_running; }
    int ErrorCount() const { return m_errors; }
    std::string LogPath() const;
    const std::string& Progress() const { return m_progress; }
    // Told each new progress text when it is set (the case being run, empty
    // at the end before the closing message).
    std::function<void(const std::string&)> progressShown;
    // The hourglass on (true) for the length of a run and off (false) at its
    // end; off while a box of the run waits for an answer.
    std::function<void(bool)> hourglass;

private:
    void StartCase();
    void EndCase();
    void CaseError(const std::string& description);
    void Finish(const std::string& fatal);
    void SetProgress(std::string text);
    void Hourglass(bool on);

    AppContext& m_context;
    Prompt& m_prompt;
    RunHost& m_host;
    ProgramLauncher& m_launcher;
    bool m_running = false;
    std::size_t m_index = 0;
    int m_errors = 0;
    bool m_inTick = false;
    FileWriter m_log;
    std::string m_progress;
    std::unique_ptr<ScriptRunner> m_runner;
};

// Fields of one CSV line (quoted fields keep commas; "" is a quote), each trimmed.
std::vector<std::string> SplitCsvLine(const std::string& line);

}  // namespace tq::app
