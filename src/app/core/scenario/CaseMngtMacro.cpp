/*
 * Reads a text file of case-creation and scenario-append tasks, checks them against the disk and
 * the system database, and carries them out in file order. ReadCaseMngtMacro turns the blocks of
 * the file into task records, CheckCaseMngtMacro collects findings on them, and RunCaseMngtMacro
 * calls both before it starts the first task, so one finding in one task stops the whole run. New
 * cases are made by CreateCaseFromMacro, while scenarios go to the apply function given by the
 * caller. The Write functions produce the block layout that the reader parses, so the two sides
 * must change together.
 */
#include "app/core/scenario/CaseMngtMacro.h"

#include <filesystem>
#include <fstream>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseNew.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/Registry.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "common/CaseFiles.h"
#include "common/OleDateTime.h"
#include "common/OpenForWriting.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"

namespace tq::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCrLf = "\r\n";

bool SameTextIgnoringCase(const std::string& a, const std::string& b) { return ToUpperAscii(a) == ToUpperAscii(b); }

// The folder holding the project database, without its closing "/".
std::string ProjectFolderOf(const CaseMngtTask& task) {
    std::string folder = GetFilePath(task.ProjectDbPath);
    // GetFilePath keeps the closing separator: "D:/Grid/a.mdb" gives "D:/Grid/" and then
    // "D:/Grid", the form looked up in the registry. An empty path is left alone, since pop_back
    // on an empty string is undefined.
    if (!folder.empty()) folder.pop_back();
    return folder;
}

}  // namespace

std::string StoredPath(const std::string& text) {
    std::string path = text;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Works line by line as a small state machine: the last element of tasks is the one being filled,
// open tells whether a block is running, and key names the field that the following value lines
// belong to. Each end line appends a fresh task, so one surplus element stands at the back until
// it is dropped after the loop.
std::vector<CaseMngtTask> ReadCaseMngtMacro(const std::string& path) {
    // Binary mode hands "\r" through unchanged; the loop below strips it, so files with LF and
    // with CRLF line ends read the same.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MacroReadError("The macro file '" + path + "' cannot be read.");
    std::vector<CaseMngtTask> tasks(1);
    bool open = false;
    long openedAt = 0;
    std::string key;
    std::string raw;
    long lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line;
        for (char c : raw)
            if (c != '\t' && c != '\r') line += c;
        line = std::string(TrimBlanks(line));
        // Tested before start, end and key lines, so a commented-out start line opens no block.
        if (line.rfind("//", 0) == 0) continue;
        const std::string lower = ToLowerAscii(line);
        CaseMngtTask& task = tasks.back();
        if (lower.find("start>") != std::string::npos) {
            if (open)
                throw MacroReadError("The macro file '" + path + "' line " + std::to_string(lineNo) +
                                     ": a block starts before the block of line " + std::to_string(openedAt) +
                                     " has ended.");
            std::string keyword;
            // The keyword runs from the second character to the first blank: in "<case creation
            // start>" the blank is at index 5, and the four characters from index 1 give "CASE".
            // An unknown keyword leaves TaskKind empty; check and run then do nothing for that
            // task, but it still counts in the task numbers.
            const std::size_t space = line.find(' ', 1);
            if (space != std::string::npos) keyword = ToUpperAscii(TrimBlanks(line.substr(1, space - 1)));
            if (keyword == "CASE") task.TaskKind = "CASE_CREATION";
            else if (keyword == "SCENARIO") task.TaskKind = "SCENARIO_APPEND";
            task.TargetCaseName.clear();
            task.ProjectDbPath.clear();
            task.ReferenceCaseDbPath.clear();
            task.CaseCreator.clear();
            task.TargetCaseDbPath.clear();
            // The list starts with one blank slot, which the first listed path overwrites. Other
            // code reads front() without testing for an empty list, so the slot must exist.
            task.ScenarioPaths.assign(1, std::string());
            open = true;
            openedAt = lineNo;
            continue;
        }
        if (lower.find("end>") != std::string::npos) {
            // An end line closes the current task, also outside a block: a
            // stray one leaves a task of no kind.
            if (task.ScenarioPaths.size() > 1) task.ScenarioPaths.pop_back();
            tasks.emplace_back();
            // Without this, value lines right after the next start line would land in the field
            // last named in the block just ended.
            key.clear();
            open = false;
            continue;
        }
        if (!open) continue;
        if (line.find('@') != std::string::npos) {
            // Cuts the first and the last character, so "@Case Name:" becomes "case name"; without
            // the colon the last letter would be lost and the key not recognised. The length test
            // keeps size() - 2 from wrapping round on a one-character line. Lines below an unknown
            // key are ignored.
            key = line.size() >= 2 ? ToLowerAscii(line.substr(1, line.size() - 2)) : std::string();
            continue;
        }
        const std::string value = StoredPath(line);
        // Name and creator are kept as written, while paths go through StoredPath. For the
        // single-valued keys each further line replaces the one before, and a blank line counts as
        // an empty value.
        if (key == "case name") task.TargetCaseName = line;
        else if (key == "project path") task.ProjectDbPath = value;
        else if (key == "reference case path") task.ReferenceCaseDbPath = value;
        else if (key == "case creator") task.CaseCreator = line;
        else if (key == "case path") task.TargetCaseDbPath = value;
        else if (key == "scenario path list") {
            // Fills the blank slot at the back and adds the next one, which keeps the list ready
            // for a further path.
            task.ScenarioPaths.back() = value;
            task.ScenarioPaths.emplace_back();
        }
    }
    if (open)
        throw MacroReadError("The macro file '" + path + "' line " + std::to_string(openedAt) +
                             ": the block has no end line.");
    // Drops the task begun after the last end line. A file without an end line has just this one
    // element, so the list becomes empty and is refused.
    tasks.pop_back();
    if (tasks.empty()) throw MacroReadError("The macro file '" + path + "' holds no complete task block.");
    return tasks;
}

// CreateCaseFromMacro builds the case folder separately from the same two parts, so a change of
// layout has to be made in both places.
std::string NewCaseDatabasePath(const CaseMngtTask& task) {
    return GetFilePath(task.ProjectDbPath) + task.TargetCaseName + "/" + kCaseDBName;
}

// Goes through the tasks in order and remembers which case databases the earlier ones would
// create. A later task may therefore name a case that is not on disk yet, while naming it ahead of
// its creating task is a finding.
MacroCheck CheckCaseMngtMacro(const std::vector<CaseMngtTask>& tasks, AppContext& context) {
    MacroCheck check;
    std::vector<std::string> created;
    const auto createdEarlier = [&](const std::string& path) {
        for (const auto& c : created)
            if (SameTextIgnoringCase(c, path)) return true;
        return false;
    };
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        const CaseMngtTask& task = tasks[t];
        const std::string head = "Task " + std::to_string(t + 1) + ": ";
        bool failed = false;
        const auto finding = [&](const std::string& text) {
            check.lines.push_back(head + text);
            failed = true;
        };
        if (task.TaskKind == "CASE_CREATION") {
            // The registry is asked only when the file exists, so a missing project gives one
            // finding and not two. A result of 0 from the lookup means that no project is
            // registered for the folder.
            if (!IsRegularFile(task.ProjectDbPath)) {
                finding("Project dose not exist. '" + task.ProjectDbPath + "'");
            } else if (!SameTextIgnoringCase(GetFileName(task.ProjectDbPath), kProjectDBName) ||
                       FindProjectByFolder(context.SystemConnection, ProjectFolderOf(task)) == 0) {
                finding("The project is not registered. '" + task.ProjectDbPath + "'");
            }
            // The disk is looked at only when the name is usable as a folder name. What counts is
            // the case database itself: a folder of that name without one is no finding.
            if (const std::string problem = FolderNameProblem(task.TargetCaseName); !problem.empty())
                finding(problem + " '" + task.TargetCaseName + "'");
            else if (IsRegularFile(NewCaseDatabasePath(task)))
                finding("The new case already exists in the project. '" + task.TargetCaseName + "'");
            // An empty reference is allowed, because the case is then made from the installed
            // template.
            if (!task.ReferenceCaseDbPath.empty() && !createdEarlier(task.ReferenceCaseDbPath) &&
                !IsRegularFile(task.ReferenceCaseDbPath))
                finding("The reference case does not exist. '" + task.ReferenceCaseDbPath + "'");
            // A blank first slot means that no scenario was listed, which is fine for a new case.
            // The append branch below has no such exception and tests the blank path like the
            // others.
            if (!task.ScenarioPaths.front().empty())
                for (const auto& s : task.ScenarioPaths)
                    if (!IsRegularFile(s)) finding("The scenario does not exists. '" + s + "'");
            // Recorded even when this task has findings, so later tasks that build on the case are
            // not reported for the same cause.
            created.push_back(NewCaseDatabasePath(task));
        } else if (task.TaskKind == "SCENARIO_APPEND") {
            if (!IsRegularFile(task.TargetCaseDbPath) && !createdEarlier(task.TargetCaseDbPath))
                finding("The case does not exists. '" + task.TargetCaseDbPath + "'");
            for (const auto& s : task.ScenarioPaths)
                if (!IsRegularFile(s)) finding("The scenario does not exists. '" + s + "'");
        }
        check.lines.emplace_back();
        // The index goes in once, however many findings the task has; index 0 belongs to the lines
        // headed "Task 1".
        if (failed) check.failedTasks.push_back(t);
    }
    return check;
}

// Works in the order tests, files, database rows. A failing copy therefore leaves no row behind,
// but the folder and the files copied so far stay on disk.
void CreateCaseFromMacro(const CaseMngtTask& task, AppContext& context) {
    if (const std::string problem = FolderNameProblem(task.TargetCaseName); !problem.empty())
        throw std::runtime_error(problem + " '" + task.TargetCaseName + "'");
    const long projectId = FindProjectByFolder(context.SystemConnection, ProjectFolderOf(task));
    if (projectId == 0) throw std::runtime_error("The project is not registered. '" + task.ProjectDbPath + "'");
    const fs::path folder = fs::path(GetFilePath(task.ProjectDbPath) + task.TargetCaseName);
    // An existing folder is no error here, so a case can be made in a folder that holds no
    // database yet.
    fs::create_directories(folder);
    if (!task.ReferenceCaseDbPath.empty()) {
        const fs::path from = fs::path(GetFilePath(task.ReferenceCaseDbPath));
        bool database = false;
        // Copies from the whole folder of the reference, not just the database named in the task:
        // each *.dat and *.mdb directly in it goes over under its own name, and subfolders are
        // skipped. The extension is lowered first, so "BASE.MDB" is taken too.
        for (const auto& entry : fs::directory_iterator(from)) {
            if (!entry.is_regular_file()) continue;
            const std::string ext = ToLowerAscii(entry.path().extension().string());
            if (ext != ".dat" && ext != ".mdb") continue;
            if (ext == ".mdb") database = true;
            CopyFileContents(entry.path(), folder / entry.path().filename());
        }
        // Known only after the loop, so *.dat files may already be in the new folder when this
        // throws.
        if (!database) throw std::runtime_error("No database file (*.mdb) in the folder '" + from.string() + "'.");
    } else {
        CopyFileContents(context.InstallFile(kCaseDBName), folder / kCaseDBName);
    }
    // Filled by position, so the values must follow the order in which CaseRow declares its
    // fields.
    CaseRow row{task.TargetCaseName, task.TargetCaseName, task.CaseCreator, Today(), Today(), OleDateTime(1900, 1, 1)};
    // Opened ahead of the transaction, so a project database that cannot be opened fails before
    // the system database is written.
    db::Connection projectDb(task.ProjectDbPath, db::OpenMode::ReadWrite);
    db::Transaction tx(context.SystemConnection);
    InsertSystemCase(context.SystemConnection, row, projectId);
    projectDb.Execute(
        "INSERT INTO Cases (CaseName, Author, DateOfCreation, Description, DateOfLastAccess, DateOfLastSimulation) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        {row.name, row.author, row.created, row.description, row.lastAccess, row.lastSimulation});
    // The transaction belongs to the system database alone. The project row is inserted before
    // this line, so when that insert throws, the commit of the system row is not reached.
    tx.Commit();
}

void WriteMacroHeader(std::ostream& out, const std::string& caseName, const std::string& projectName,
                      const std::string& createdTime) {
    out << "//Creation Source: Case '" << caseName << "' in Project '" << projectName << "'" << kCrLf;
    out << "//Creation Time: " << createdTime << kCrLf << kCrLf;
}

// Each value stands on its own line under an "@...:" key, as the reader expects; the leading tabs
// are stripped again on reading. An empty reference leaves a blank line that reads back as an
// empty path, and an empty scenario list leaves out its key altogether.
void WriteCaseCreationBlock(std::ostream& out, const std::string& caseName, const std::string& projectDbPath,
                            const std::string& referenceDbPath, const std::string& creator,
                            const std::vector<std::string>& scenarios) {
    out << "<case creation start>" << kCrLf;
    out << "\t@case name:" << kCrLf << "\t\t" << caseName << kCrLf;
    out << "\t@project path:" << kCrLf << "\t\t" << projectDbPath << kCrLf;
    out << "\t@reference case path:" << kCrLf << "\t\t" << referenceDbPath << kCrLf;
    out << "\t@case creator:" << kCrLf << "\t\t" << creator << kCrLf;
    if (!scenarios.empty()) {
        out << "\t@scenario path list:" << kCrLf;
        for (const auto& s : scenarios) out << "\t\t" << s << kCrLf;
    }
    out << "<case creation end>" << kCrLf;
}

// The word after "<" selects the task kind on reading, so it must stay "scenario". Unlike in the
// creation block, the list key is written even when there are no scenarios.
void WriteScenarioAppendBlock(std::ostream& out, const std::string& caseDbPath,
                              const std::vector<std::string>& scenarios) {
    out << "<scenario append start>" << kCrLf;
    out << "\t@case path:" << kCrLf << "\t\t" << caseDbPath << kCrLf;
    out << "\t@scenario path list:" << kCrLf;
    for (const auto& s : scenarios) out << "\t\t" << s << kCrLf;
    out << "<scenario append end>" << kCrLf;
}

// Goes through reading, checking and running, each with its own handler. The result 0 does not
// mean success: it is also returned for a missing macro file, for tasks with errors and for an
// exception while the tasks run, which are told to the user in a box.
long RunCaseMngtMacro(const std::string& macroPath, AppContext& context, Prompt& prompt, const ApplyScenarioFn& apply,
                      ShellHost* host, const std::function<void(const std::string&)>& openLog) {
    // Panel 3 and the hourglass while the tasks run; off again on every way
    // out, before the closing box.
    struct Busy {
        ShellHost* host = nullptr;
        bool on = false;
        void Start() {
            // The flag makes Start and Stop harmless when repeated, so the explicit Stop before a
            // box and the one in the destructor do not switch the host off twice. Without a host
            // nothing happens.
            if (!host || on) return;
            host->SetStatusPanel(3, "", true);
            host->SetBusy(true);
            on = true;
        }
        void Show(const std::string& text) {
            if (host && on) host->SetStatusPanel(3, text, true);
        }
        void Stop() {
            if (!host || !on) return;
            host->SetStatusPanel(3, "", false);
            host->SetBusy(false);
            on = false;
        }
        ~Busy() { Stop(); }
    } busy{host};
    const auto show = [&](const std::string& text) { busy.Show(text); };
    if (!IsRegularFile(macroPath)) {
        prompt.MessageBox("The following selected filePlease select a valid file.", MsgButtons::OK, MsgIcon::Critical);
        return 0;
    }
    std::vector<CaseMngtTask> tasks;
    try {
        tasks = ReadCaseMngtMacro(macroPath);
    } catch (const std::exception& e) {
        prompt.MessageBox("ReadCaseMngtMacro: " + std::string(e.what()));
        return 1;
    }
    const std::string checkLog = context.CasePath + "/CaseManagementMacro_Log.txt";
    try {
        const MacroCheck check = CheckCaseMngtMacro(tasks, context);
        {
            // The inner scope destroys the writer before the question below, so the log is
            // finished when openLog gets its path.
            FileWriter log(checkLog);
            for (const auto& line : check.lines) log << line << kCrLf;
        }
        if (!check.failedTasks.empty()) {
            if (prompt.MessageBox("errors have been found in the macro. Open the following log file?\r\n" + checkLog,
                                  MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::Yes &&
                openLog)
                openLog(checkLog);
            return 1;
        }
    } catch (const std::exception& e) {
        prompt.MessageBox("RunCaseMngtMacro: " + ErrorDescription(e));
        return 1;
    }
    const std::string runLog = context.CasePath + "/CaseMngt_Log.txt";
    FileWriter log;
    std::string logError;
    const bool logOpen = log.TryOpen(runLog, WriteMode::Truncate, logError);
    std::vector<std::string> failed;
    try {
        // The failed open is thrown here, inside the try, so that it reaches the user through the
        // same box as other errors of the run.
        if (!logOpen) throw std::runtime_error(logError);
        log << "Reference Base Case: " << context.CasePath << kCrLf;
        log << "Append scenario on " << FormatGeneralDate(Now()) << kCrLf << kCrLf;
        busy.Start();
        for (std::size_t t = 0; t < tasks.size(); ++t) {
            const CaseMngtTask& task = tasks[t];
            const std::string taskName = "Task " + std::to_string(t + 1);
            std::string target;
            if (task.TaskKind == "CASE_CREATION") {
                show("Creating case '" + task.TargetCaseName + "'");
                target = NewCaseDatabasePath(task);
                try {
                    CreateCaseFromMacro(task, context);
                } catch (const std::exception& e) {
                    const std::string text = ErrorDescription(e);
                    log << taskName << ": the case '" << task.TargetCaseName << "' was not created: " << text << kCrLf;
                    prompt.MessageBox(text);
                    failed.push_back(taskName);
                    // The task goes on with whatever was created: a reference
                    // row that cannot be written ends the run, a scenario that
                    // cannot be applied is told by the apply.
                }
                if (!task.ReferenceCaseDbPath.empty())
                    AddReferenceCaseHistory(target, task.ReferenceCaseDbPath, context.CurrentUser);
                // A creation without scenarios is done here; with scenarios it goes on to the same
                // apply loop as an append task, with the new database as target.
                if (task.ScenarioPaths.front().empty()) continue;
            } else if (task.TaskKind == "SCENARIO_APPEND") {
                target = task.TargetCaseDbPath;
            } else {
                continue;
            }
            long errors = 0;
            for (const auto& s : task.ScenarioPaths) {
                show("Applying scenario '" + GetFileName(s) + "' on case '" + target);
                log << "Append Scenario '" << s << "' on Case '" << target << "'" << kCrLf;
                // Errors are summed over the scenarios, so one that fails does not keep the next
                // from being applied, and the loop adds its task to the failed list once.
                errors += apply(target, s, log);
            }
            if (errors > 0) {
                log << taskName << ": errors in applying scenarios on case '" << target << "'" << kCrLf;
                failed.push_back(taskName);
            }
        }
        if (failed.empty()) log << "Append scenario successfully!" << kCrLf;
        else {
            std::string names;
            for (const auto& f : failed) names += (names.empty() ? "" : ", ") + f;
            log << "Tasks with errors: " << names << kCrLf;
        }
        log << std::string(105, '#') << kCrLf;
        // Closed before any box, so a log the user asks to open is complete.
        log.close();
        busy.Stop();
        if (failed.empty()) {
            prompt.MessageBox("Macro is successfully completed.", MsgButtons::OK, MsgIcon::Information);
        } else {
            std::string names;
            for (const auto& f : failed) names += (names.empty() ? "" : ", ") + f;
            // The question is asked even when no openLog was given; a yes then has no effect.
            if (prompt.MessageBox("Macro is completed with errors in " + names + ".\r\nOpen the following log file?\r\n" +
                                      runLog,
                                  MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::Yes &&
                openLog)
                openLog(runLog);
        }
    } catch (const std::exception& e) {
        // An exception that gets here ends the run: the remaining tasks are skipped and the log
        // stays without its closing summary.
        log.close();
        busy.Stop();
        prompt.MessageBox("RunCaseMngtMacro: " + ErrorDescription(e));
    }
    return 0;
}

}  // namespace tq::app
