/*
 * Takes one run of the open case from its first checks to its last bookkeeping. Start checks the
 * case, writes the control file and launches the engine; Tick polls the child process; EngineEnded
 * judges the result and launches the scripts; Finish ends the run. m_phase decides what a tick
 * does, and m_runner holds first the engine and then the scripts. Once the window is marked busy,
 * failures go through EngineEnded to Finish, the one place that releases it. The free functions
 * build date texts, the control file and the replay recording without a run object.
 */
#include "app/core/simsetup/SimulationRun.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ResultChecks.h"
#include "app/core/simsetup/PreDataCheck.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/core/simsetup/SimsetupText.h"
#include "app/core/simsetup/SimulationConfig.h"
#include "app/schema/SimulationControlFile.h"
#include "common/CaseLock.h"
#include "common/OpenForReading.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/ReplaceFile.h"

namespace tq::app {

namespace fs = std::filesystem;

namespace {

// Converts to local time; tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon
// 0 is January 2024.
OleDateTime FromTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    OleDateTime d;
    d.SetDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return d;
}

// A missing row and a row with empty text both return "", so callers that treat them differently
// must look at exists, which each call overwrites.
std::string RowValue(db::Connection& db, long id, bool& exists) {
    db::Statement st = db.Prepare("SELECT Value FROM SimulationControl WHERE ParameterID = ?1 LIMIT 1");
    st.Bind(1, db::Value(id));
    exists = st.Step();
    return exists ? st.GetText(0) : std::string();
}

}  // namespace

std::string NowDateText() { return FormatShortDate(Today()); }

std::string NowTimeText() {
    int y, mo, d, h, mi, s;
    Now().GetParts(y, mo, d, h, mi, s);
    // Hours 0 and 12 both show as 12: 0:05 gives 12:05 AM, 12:05 gives 12:05 PM and 13:05 gives
    // 1:05 PM.
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h12, mi, s, h < 12 ? "AM" : "PM");
    return buf;
}

std::string FileDateText(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return FormatGeneralDate(FromTime(st.st_mtime));
}

namespace {

std::string BirthDateText(const std::string& path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) return {};
    // The returned mask, not the requested one, tells whether stx_btime was filled; file systems
    // that keep no birth time leave the bit clear.
    const std::time_t t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    return FormatGeneralDate(FromTime(t));
}

}  // namespace

// The labels are fixed: the engine's lines say Tarvolen.exe even when engine names another
// program, whose dates are then shown. A missing program leaves its label without a date.
std::vector<std::string> ProgramDateLines(const std::string& programs, const std::string& engine, bool created) {
    const std::string tq = programs + "/TQ", eng = programs + "/" + engine;
    std::vector<std::string> lines;
    if (created) lines.push_back("\"TQ.exe Created Date\" " + BirthDateText(tq));
    lines.push_back("\"TQ.exe Last Modified Date\" " + FileDateText(tq));
    if (created) lines.push_back("\"Tarvolen.exe Created Date\" " + BirthDateText(eng));
    lines.push_back("\"Tarvolen.exe Last Modified Date\" " + FileDateText(eng));
    return lines;
}

void WriteRunControlFile(db::Connection& db, const std::string& casePath, const std::vector<std::string>& programLines) {
    std::vector<schema::ParameterDef> rows;
    db::Statement st = db.Prepare("SELECT ParameterID, Name, Value, Comments FROM SimulationControl ORDER BY ParameterID");
    while (st.Step()) {
        // The script list keeps one name a line in the table; the file has
        // one line a row, so its line breaks become blanks there.
        std::string value = st.GetText(2);
        // CR and LF each become one blank, so "a.py\r\nb.py" gets two blanks between the names.
        for (char& ch : value)
            if (ch == '\r' || ch == '\n') ch = ' ';
        rows.push_back({st.GetInt64(0), st.GetText(1), value, st.GetText(3)});
    }
    schema::WriteSimulationControlFile(casePath + "/" + schema::kSimulationControlFileName, rows, programLines);
}

// Cutting at each double quote yields the paths and the gaps between them; gaps trim to nothing
// and are skipped. The list "/c/a.rec" "/c/b.rec" thus gives two files, joined in list order. A
// list without quotes counts as one path.
std::string AssembleRecording(const std::string& list, const std::string& caseFolder) {
    const std::string target = caseFolder + "/TempOutputRecording.rec";
    OutputFile output(target);
    std::ostream& out = output.Stream();
    std::size_t pos = 0;
    while (pos <= list.size()) {
        const auto q = list.find('"', pos);
        const std::string piece = Trim(list.substr(pos, q == std::string::npos ? std::string::npos : q - pos));
        if (!piece.empty()) {
            FileReader in(piece);
            if (!in) throw std::runtime_error("Cannot read '" + piece + "'.");
            std::string line;
            while (std::getline(in, line)) {
                // The CR is dropped before CR LF is written, so sources with either line ending
                // come out alike and none gets a doubled CR.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                out << line << "\r\n";
            }
        }
        if (q == std::string::npos) break;
        pos = q + 1;
    }
    // Commit is reached only if no write has failed so far; otherwise the exception leaves it
    // uncalled.
    if (!out) throw std::runtime_error("Cannot write '" + target + "'.");
    output.Commit();
    return target;
}

SimulationRun::SimulationRun(AppContext& context, Prompt& prompt, RunHost& host, ProgramLauncher& launcher)
    : m_context(context), m_prompt(prompt), m_host(host), m_launcher(launcher) {}

// Defined here because the header only forward declares ScriptRunner, and unique_ptr needs the
// complete type to delete it.
SimulationRun::~SimulationRun() = default;

long SimulationRun::Elapsed() const { return m_runner ? m_runner->Elapsed() : 0; }

std::string SimulationRun::EngineProgram() const {
    bool exists = false;
    const std::string value = Trim(RowValue(m_context.CaseConnection, 9990, exists));
    if (!exists) return "Tarvolen";
    // The value is appended to the programs folder, so separators and dot names are refused to
    // keep the path directly inside it. A row that exists but is empty is an error and does not
    // fall back to the default.
    if (value.empty() || value == "." || value == ".." || value.find('/') != std::string::npos ||
        value.find('\\') != std::string::npos || !fs::is_regular_file(m_context.folders.programs + "/" + value))
        throw std::runtime_error("SimulationControl row 9990 '" + value +
                                 "' does not name a program in the programs folder '" + m_context.folders.programs +
                                 "'.");
    return value;
}

void SimulationRun::WriteControlFile(const std::string& engine) const {
    WriteRunControlFile(m_context.CaseConnection, m_context.CasePath,
                        ProgramDateLines(m_context.folders.programs, engine, false));
}

// A busy case or a declined Monte Carlo question sets Finished directly and skips Finish, so no
// dates are stamped; the window is not yet busy and needs no release. A failed data check does go
// through Finish.
bool SimulationRun::Start(const RunRequest& request) {
    m_request = request;
    // A study already running on the case (or a tool changing it) keeps its
    // files: nothing is written or deleted before the engine would start.
    if (const std::string holder = CaseHolder(m_context.CaseDatabasePath()); !holder.empty()) {
        m_prompt.MessageBox(CaseInUseMessage("The simulation", m_context.CaseDatabasePath(), holder), MsgButtons::OK,
                            MsgIcon::Critical);
        m_phase = Phase::Finished;
        return false;
    }
    db::Connection& db = m_context.CaseConnection;
    bool exists = false;
    const std::string monte = Trim(RowValue(db, 21, exists));
    const auto trials = ParseWholeNumber(RowValue(db, 22, exists));
    // The question appears from 11 trials on; 10 trials, or a count that does not parse, pass
    // without it.
    if (monte == "1" && trials && *trials > 10) {
        const std::string text =
            "You have chosen to run a large number (>10) of Monte Carlo simulations!\r\n"
            "This may take an extremely long time and your hard drive may not have the required size to hold the "
            "result files.\r\n"
            "It is strongly recommended you reconsider your choice if you have a large system!\r\n"
            "However, if you decide to go with it, please click the 'Yes' button.";
        if (m_prompt.MessageBox(text, MsgButtons::YesNo, MsgIcon::Exclamation, "Monte Carlo Simulation Conformation") !=
            MsgResult::Yes) {
            m_phase = Phase::Finished;
            return false;
        }
    }
    if (!CheckInputData(db, m_context.CasePath)) {
        if (m_prompt.MessageBox("Simulation aborted! Do you want to review the log file?", MsgButtons::YesNo,
                                MsgIcon::Exclamation) == MsgResult::Yes)
            OpenInNotepad(m_context.CasePath + "/PreDataCheck.txt");
        m_request.marketType = 0;
        Finish();
        return false;
    }
    // m_busy records that the two host calls below were made, so that Finish knows to undo them.
    m_busy = true;
    m_host.SetRunBusy(true);
    m_host.ShowRunPanel(true);
    std::string engine;
    try {
        // The engine is settled first because the control file records that program's date; a
        // refused row 9990 leaves the control file unwritten.
        engine = EngineProgram();
        WriteControlFile(engine);
        std::error_code ec;
        // Clears the status file of an earlier run before the engine starts; with an error code
        // argument a missing file does not throw.
        fs::remove(m_context.CasePath + "/TQStatus.txt", ec);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(e.what(), MsgButtons::OK, MsgIcon::Critical);
        // m_engineStarted is not set yet, so EngineEnded takes the failure path: the failure
        // question follows this message and Finish releases the window.
        EngineEnded();
        return false;
    }
    // The status callback captures this, so the run must stay at its address as long as the runner
    // exists.
    m_runner = std::make_unique<ScriptRunner>(
        m_launcher,
        std::vector<std::vector<std::string>>{{m_context.folders.programs + "/" + engine, m_context.CaseDatabasePath()}},
        "Simulation has been running for ", 0, [this](const std::string& t) { m_host.SetRunStatus(t, true); });
    m_runner->Start();
    if (!m_runner->Errors().empty()) {
        m_prompt.MessageBox(m_runner->Errors().front(), MsgButtons::OK, MsgIcon::Critical);
        EngineEnded();
        return false;
    }
    m_engineStarted = true;
    m_phase = Phase::Engine;
    // An engine that has already ended is handled now instead of at the next tick. Start still
    // returns true, so the outcome has to be read from Finished and Succeeded.
    if (m_runner->Done()) EngineEnded();
    return true;
}

// The phase is tested again at the end because EngineEnded may have moved the run to Scripts or
// straight to Finished. An idle run does nothing and returns true.
bool SimulationRun::Tick() {
    if (m_phase == Phase::Engine) {
        if (!m_runner->Tick()) EngineEnded();
    } else if (m_phase == Phase::Scripts) {
        if (!m_runner->Tick()) {
            m_prompt.MessageBox("Simulation successfully completed on " + NowDateText() + " at " + NowTimeText() + "!",
                                MsgButtons::OK, MsgIcon::Exclamation);
            Finish();
        }
    }
    return m_phase != Phase::Finished;
}

void SimulationRun::EngineEnded() {
    // A failed test of the engine's process ends the wait; the control file
    // goes so that the run counts as failed.
    if (m_runner && m_runner->TestFailed()) {
        std::error_code ec;
        fs::remove(m_context.CasePath + "/" + schema::kSimulationControlFileName, ec);
    }
    try {
        m_succeeded = m_engineStarted && IsSimulationSuccessfulIn(m_context.CasePath);
    } catch (const std::exception&) {
        m_succeeded = false;  // a status file shorter than its integer
    }
    if (!m_succeeded) {
        FailureMessage();
        Finish();
        return;
    }
    db::Connection& db = m_context.CaseConnection;
    bool exists = false;
    const std::string replay = Trim(RowValue(db, 75, exists));
    // A missing row and "0" both mean no replay. A replay that throws is reported, and the scripts
    // still follow.
    if (exists && replay != "0") {
        try {
            // A list of full paths holds a folder separator; anything else
            // is one file name in the case folder.
            std::string recording = replay.find('/') != std::string::npos
                                        ? AssembleRecording(replay, m_context.CasePath)
                                        : m_context.CasePath + "/" + replay;
            m_host.ReplayOutput(GetFilePath(recording), GetFileName(recording), false);
        } catch (const std::exception& e) {
            m_prompt.MessageBox(e.what(), MsgButtons::OK, MsgIcon::Critical);
        }
    }
    const std::string scripts = RowValue(db, 56, exists);
    std::vector<std::vector<std::string>> commands;
    // Other market types keep an empty command list. A runner is created even then, so that the
    // completion message and Finish come from Tick in both cases.
    if (exists && Trim(scripts) != "0" && (m_request.marketType == 1 || m_request.marketType == 2))
        commands = ScriptCommands(scripts, "");
    const long elapsed = Elapsed();
    m_runner = std::make_unique<ScriptRunner>(m_launcher, std::move(commands),
                                              "Python post processing has been running for ", elapsed,
                                              [this](const std::string& t) { m_host.SetRunStatus(t, true); });
    // The names are stored without a folder, as picked in the case folder.
    m_runner->SetWorkingFolder(m_context.CasePath);
    m_runner->Start();
    // Start errors of scripts are shown but leave m_succeeded as it is, so the run still counts as
    // successful.
    for (const std::string& e : m_runner->Errors()) m_prompt.MessageBox(e, MsgButtons::OK, MsgIcon::Critical);
    m_phase = Phase::Scripts;
    // With nothing left to wait for, one tick is made here, which reports completion and finishes
    // the run.
    if (m_runner->Done()) Tick();
}

void StampConfigurationDates(AppContext& context, Prompt& prompt, RunHost& host) {
    try {
        // The main window shows the date once the system database holds it,
        // before the project database is opened.
        StampLastSimulation(context.SystemConnection, context.CaseID, context.ProjectDatabasePath(), context.CaseName,
                            [&host] { host.LastSimulationStamped(); });
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what(), MsgButtons::OK, MsgIcon::Critical);
    }
}

void SimulationRun::FailureMessage() {
    if (m_prompt.MessageBox("Simulation failed on " + NowDateText() + " at " + NowTimeText() +
                                ".\r\nDo you want to open 'Tarvolen_Log.txt' file?",
                            MsgButtons::OKCancel, MsgIcon::Exclamation) == MsgResult::OK)
        OpenInNotepad(m_context.CasePath + "/Tarvolen_Log.txt");
}

void SimulationRun::Finish() {
    m_phase = Phase::Finished;
    // False after a failed data check, when the window was never made busy.
    if (m_busy) {
        m_host.ShowRunPanel(false);
        m_host.SetRunBusy(false);
        m_busy = false;
    }
    // The dates are stamped after every run command that went past the
    // Monte Carlo question, a stopped data check and a failed run included.
    StampConfigurationDates(m_context, m_prompt, m_host);
    // Comes last because CreateRTCase switches to another case, and the stamping above must still
    // address the case that ran.
    if (m_request.go && m_succeeded && m_request.marketType == 3 && m_request.rtStatus == 0) m_host.CreateRTCase();
}

}  // namespace tq::app
