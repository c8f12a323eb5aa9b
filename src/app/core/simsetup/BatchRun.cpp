/*
 * Keeps an editable list of simulation cases, stores it as a CSV file and runs the listed cases
 * one after another. Start opens the log and enters StartCase, which opens a case's database and
 * launches its simulation; the caller then calls Tick repeatedly, and when a simulation ends Tick
 * passes through EndCase to StartCase for the next row. Errors inside a case are counted and
 * logged without stopping the batch, while a case database that cannot be opened ends it. Both
 * ways out go through Finish. The row index, the runner and the shared context's case path and
 * connection carry the state between these calls.
 */
#include "app/core/simsetup/BatchRun.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/Registry.h"
#include "app/core/shell/ResultChecks.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/core/simsetup/SimsetupText.h"
#include "app/core/simsetup/SimulationRun.h"
#include "common/OpenForReading.h"
#include "common/db/Connection.h"
#include "common/ReplaceFile.h"

namespace tq::app {

namespace fs = std::filesystem;

// Walks the line once with a flag for being inside quotes, so commas there stay in the field and a
// doubled quote yields one. For example, a, "b ""x"", c",d gives three fields: a, then b "x", c,
// then d. An empty line gives one empty field, because the last field is pushed unconditionally.
std::vector<std::string> SplitCsvLine(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && Trim(field).empty()) {
            field.clear();
            quoted = true;
        } else if (c == ',') {
            out.push_back(Trim(field));
            field.clear();
        } else if (c != '\r' && c != '\n') {
            field += c;
        }
    }
    out.push_back(Trim(field));
    return out;
}

BatchRun::BatchRun(AppContext& context, Prompt& prompt, RunHost& host, ProgramLauncher& launcher)
    : m_context(context), m_prompt(prompt), m_host(host), m_launcher(launcher) {}

// Destroying a unique_ptr needs the complete type, and ScriptRunner's header is included here.
BatchRun::~BatchRun() = default;

// Returns a message for the user when the file is refused, and nullopt otherwise. An empty path
// also gives nullopt but adds no row.
std::optional<std::string> BatchRun::Add(const std::string& databasePath) {
    if (databasePath.empty()) return std::nullopt;
    const fs::path p(databasePath);
    std::string name = p.filename().string();
    // The name is compared in upper case, so any letter case is accepted. Taking unsigned char
    // keeps toupper defined for bytes above 127.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    if (name != "TQ CASE TEMPLATE.MDB") return std::string("The selected file is not a valid Tarvolen case.");
    // Case and project names come from the two enclosing folders: /jobs/P1/CaseA/TQ Case
    // Template.mdb gives case CaseA in project P1.
    rows.push_back({p.parent_path().filename().string(), p.parent_path().parent_path().filename().string(), databasePath});
    return std::nullopt;
}

// An index outside the list erases nothing, but the selection is cleared either way.
void BatchRun::Remove() {
    if (selected >= 0 && static_cast<std::size_t>(selected) < rows.size()) rows.erase(rows.begin() + selected);
    selected = -1;
}

// A move rebuilds the list, which then has no selected row; nothing happens
// when the first row (Move Up) or the last row (Move Dn) is selected.
void BatchRun::MoveUp() {
    if (rows.empty() || selected == 0) return;
    if (selected > 0 && static_cast<std::size_t>(selected) < rows.size())
        std::swap(rows[static_cast<std::size_t>(selected)], rows[static_cast<std::size_t>(selected - 1)]);
    selected = -1;
}

void BatchRun::MoveDown() {
    if (rows.empty() || static_cast<std::size_t>(selected + 1) == rows.size()) return;
    if (selected >= 0 && static_cast<std::size_t>(selected) + 1 < rows.size())
        std::swap(rows[static_cast<std::size_t>(selected)], rows[static_cast<std::size_t>(selected + 1)]);
    selected = -1;
}

void BatchRun::Save(const std::string& path) const {
    OutputFile outFile(path);
    std::ostream& out = outFile.Stream();
    if (!out) throw std::runtime_error("Cannot write '" + path + "'.");
    out << "Case, Project, Full Path\r\n";
    // The column order must match the one Load expects, since Load assigns fields by position.
    for (const BatchRow& r : rows)
        out << CsvField(r.caseName) << "," << CsvField(r.project) << "," << CsvField(r.fullPath) << "\r\n";
    outFile.Commit();
    if (!out) throw std::runtime_error("Cannot write '" + path + "'.");
}

// A wrong header is reported through the return value; an unreadable or cut-off file throws.
std::optional<std::string> BatchRun::Load(const std::string& path) {
    FileReader in(path);
    if (!in) throw std::runtime_error("Cannot read '" + path + "'.");
    // The file is one run of comma-separated fields, whatever its line
    // breaks: three headers, then three fields a row.
    std::vector<std::string> fields;
    std::string line;
    while (std::getline(in, line)) {
        // A blank line would otherwise contribute one empty field and shift every later column.
        if (Trim(line).empty()) continue;
        for (std::string& f : SplitCsvLine(line)) fields.push_back(f);
    }
    if (fields.size() < 3) throw std::runtime_error("'" + path + "' ends before its three headers.");
    for (std::size_t i = 0; i < 3; ++i)
        std::transform(fields[i].begin(), fields[i].end(), fields[i].begin(),
                       [](unsigned char c) { return std::toupper(c); });
    if (fields[0] != "CASE" || fields[1] != "PROJECT" || fields[2] != "FULL PATH")
        return std::string("This is not the proper data file.");
    // The old list is dropped only after the headers have passed, so a rejected file leaves it
    // untouched.
    rows.clear();
    selected = -1;
    std::size_t i = 3;
    // Takes complete triples only. With 10 fields, rows start at 3 and 6 and the loop stops at i =
    // 9, leaving one field over, which is reported below.
    for (; i + 2 < fields.size(); i += 3) rows.push_back({fields[i], fields[i + 1], fields[i + 2]});
    // The rows read so far stay listed.
    if (i < fields.size())
        throw std::runtime_error("'" + path + "' ends inside a row: " + std::to_string(fields.size() - i) +
                                 " of its three fields.");
    return std::nullopt;
}

std::string BatchRun::HelpText() {
    return "Before the batch mode simulation, please be aware of the following items: \r\n"
           "- Make sure that all the listed cases are well set up and can be successfully simulated.\r\n"
           "- The total simulation of all the cases may last long time.\r\n"
           "- Check the hard disk space for the possible large amount of output data from the simulations.\r\n";
}

std::string BatchRun::LogPath() const { return m_context.folders.user + "/BatchSimulation.txt"; }

// Returns true only if a simulation is still under way on return. False covers an empty list, a
// batch already running, a log that cannot be opened, and a batch that ended within this call.
bool BatchRun::Start() {
    if (rows.empty() || m_running) return false;
    m_errors = 0;
    Hourglass(true);
    std::error_code ec;
    fs::create_directories(m_context.folders.user, ec);
    std::string error;
    if (!m_log.TryOpen(LogPath(), WriteMode::Truncate, error)) {
        Hourglass(false);
        m_prompt.MessageBox(error, MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    // Must be set before StartCase, which may reach Finish and clear it again.
    m_running = true;
    m_index = 0;
    StartCase();
    return m_running;
}

void BatchRun::CaseError(const std::string& description) {
    ++m_errors;
    m_log << "Error has been detected while running simulation for " << m_context.CasePath << ".\r\n";
    m_log.flush();
    // An error inside a case is shown when it happens, under the run's
    // hourglass; the run goes on with the next row once the box is answered.
    if (!description.empty())
        m_prompt.MessageBox("Error has been detected while running batch simulation. Error: " + description);
}

// Loops until a simulation is left running in the background or the rows run out. Cases that fail
// to launch, or are done at once, are handled inside the loop rather than by recursion.
void BatchRun::StartCase() {
    while (m_index < rows.size()) {
        const BatchRow& row = rows[m_index];
        m_context.CasePath = fs::path(row.fullPath).parent_path().string();
        try {
            m_context.CaseConnection.Close();
            // Checked before opening so that a missing database gives a clear message. This
            // failure ends the whole batch, unlike those in the next try block.
            if (!fs::is_regular_file(m_context.CasePath + "/" + m_context.CaseDBName))
                throw std::runtime_error("Cannot open '" + m_context.CasePath + "/" + m_context.CaseDBName + "'.");
            m_context.CaseConnection.Open(m_context.CasePath + "/" + m_context.CaseDBName);
        } catch (const std::exception& e) {
            Finish(e.what());
            return;
        }
        SetProgress("Simulating '" + row.caseName + "' ......");
        try {
            WriteRunControlFile(m_context.CaseConnection, m_context.CasePath,
                                ProgramDateLines(m_context.folders.programs, "Tarvolen", true));
            std::error_code ec;
            // Removes a status file left by an earlier run, so it cannot be mistaken for this
            // run's result. The error code overload keeps a missing file from throwing.
            fs::remove(m_context.CasePath + "/TQStatus.txt", ec);
            m_runner = std::make_unique<ScriptRunner>(
                m_launcher,
                std::vector<std::vector<std::string>>{
                    {m_context.folders.programs + "/Tarvolen", m_context.CasePath + "/" + m_context.CaseDBName}},
                "Simulation has been running for ", 0, [this](const std::string& t) { m_host.SetRunStatus(t, true); });
            m_runner->Start();
            if (!m_runner->Errors().empty()) throw std::runtime_error(m_runner->Errors().front());
        } catch (const std::exception& e) {
            CaseError(e.what());
            m_runner.reset();
            ++m_index;
            continue;
        }
        // EndCase has already advanced the index, so the loop just continues with the next row.
        if (m_runner->Done()) {
            EndCase();
            continue;
        }
        return;
    }
    Finish({});
}

// Relies on the case path and connection that StartCase set, so it must run before the next case
// is opened. A result check that throws counts as a failed simulation.
void BatchRun::EndCase() {
    bool ok = false;
    try {
        ok = IsSimulationSuccessfulIn(m_context.CasePath);
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok) {
        try {
            const std::string v = Trim(
                m_context.CaseConnection.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 75").AsText());
            std::string name;
            // Quotes are stripped wherever they stand in the value. An empty result or 0 means
            // there is nothing to replay.
            for (char c : v)
                if (c != '"') name += c;
            name = Trim(name);
            if (!name.empty() && name != "0") {
                // A name containing a slash is used as a path as it stands; a bare name is looked
                // for in the case folder, so "run1.out" in /jobs/P1/CaseA becomes
                // /jobs/P1/CaseA/run1.out.
                const std::string recording = name.find('/') != std::string::npos ? name : m_context.CasePath + "/" + name;
                m_host.ReplayOutput(GetFilePath(recording), GetFileName(recording), true);
            }
        } catch (const std::exception& e) {
            CaseError(e.what());
        }
    } else {
        // The empty description logs and counts the failure without opening a message box.
        CaseError({});
    }
    m_runner.reset();
    ++m_index;
}

// Returns whether the batch is still running, so the caller knows when to stop ticking.
bool BatchRun::Tick() {
    if (!m_running) return false;
    // A tick that comes while a box of this run is open waits for it.
    if (m_inTick) return true;
    m_inTick = true;
    if (m_runner && !m_runner->Tick()) {
        EndCase();
        StartCase();
    }
    m_inTick = false;
    return m_running;
}

// An empty argument means the rows ran out; otherwise it is the error that stopped the batch.
// State, log and connection are released before any box opens, so a tick arriving meanwhile finds
// the batch stopped. The case path is cleared only when the rows ran out.
void BatchRun::Finish(const std::string& fatal) {
    m_running = false;
    m_runner.reset();
    Hourglass(false);
    SetProgress({});
    m_log.close();
    m_context.CaseConnection.Close();
    if (fatal.empty()) m_context.CasePath.clear();
    // The main window's message panel keeps the last elapsed time.
    if (!fatal.empty()) {
        m_prompt.MessageBox(fatal, MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    if (m_errors > 0) {
        m_prompt.MessageBox(
            "Error has been detected while running simulation. Please check the BatchSimulation log file under the "
            "software deployment path.");
    } else {
        m_prompt.MessageBox("Simulation is successfully completed.", MsgButtons::OK, MsgIcon::Information);
    }
}

void BatchRun::Hourglass(bool on) {
    if (hourglass) hourglass(on);
}

// Stores the text before notifying, so the member is already current when the callback runs; an
// empty text clears the display state at the end.
void BatchRun::SetProgress(std::string text) {
    m_progress = std::move(text);
    if (progressShown) progressShown(m_progress);
}

}  // namespace tq::app
