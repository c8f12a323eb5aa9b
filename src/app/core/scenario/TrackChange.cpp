/*
 * Runs change tracking for the open case: a copy of the case database is taken at the start, and
 * at the end the engine is given the case and that copy and writes a database named after the
 * change. The list in m_rows is the working state. Load fills it from the table, the commands edit
 * it and WriteBack stores it again, while files are copied or deleted at once. A row whose
 * periodEnd is kTracking marks the running change and links StartTrack to EndTrack. ReviewPath and
 * CreateScenario later find the change's file through the row's name.
 */
#include "app/core/scenario/TrackChange.h"

#include <algorithm>
#include <filesystem>

#include "app/core/scenario/CaseMngtMacro.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/CaseFiles.h"
#include "common/OleDateTime.h"
#include "common/OpenForWriting.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace fs = std::filesystem;

// A number outside 0 to 5 gives the comment, so column 6 needs no case of its own and no number is
// refused.
std::string TrackedChange::Column(int column) const {
    switch (column) {
        case 0: return name;
        case 1: return periodStart;
        case 2: return periodEnd;
        case 3: return author;
        case 4: return recoveryTime;
        case 5: return originalDb;
        default: return comment;
    }
}

TrackChange::TrackChange(AppContext& context, Prompt& prompt, std::function<void(const std::string&)> openFile)
    : m_context(context), m_prompt(prompt), m_openFile(std::move(openFile)) {}

std::string TrackChange::CaseDatabase() const { return m_context.CasePath + "/" + kCaseDBName; }
// The name is fixed, so a case folder has room for one tracking copy at a time.
std::string TrackChange::CopyPath() const { return m_context.CasePath + "/" + kTrackCopyName; }

// The start times are stored as text, so each is parsed once into a number to sort by. Rows with
// the values 42005, unreadable and 41000 come out as 41000, 42005, unreadable.
std::optional<std::size_t> TrackChange::Load() {
    struct Keyed {
        TrackedChange row;
        bool valid;
        double when;
    };
    std::vector<Keyed> keyed;
    db::Statement st = m_context.CaseConnection.Prepare(
        "SELECT Name, PeriodStart, PeriodEnd, Author, RecoveryTime, OriginalDB, Comment FROM TrackChange ORDER BY rowid");
    while (st.Step()) {
        TrackedChange r{st.GetText(0), st.GetText(1), st.GetText(2), st.GetText(3), st.GetText(4), st.GetText(5), st.GetText(6)};
        const OleDateTime when = ParseDateText(r.periodStart);
        const bool valid = when.GetStatus() == OleDateTime::Status::Valid;
        keyed.push_back({std::move(r), valid, valid ? when.Value() : 0.0});
    }
    // Two unreadable rows compare as equal in both directions, which the sort needs for a
    // consistent order. Being stable, it then leaves them in rowid order. The 0.0 stored for them
    // is not used as a time.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.valid != b.valid) return a.valid;
        return a.valid && a.when < b.when;
    });
    m_rows.clear();
    for (auto& k : keyed) m_rows.push_back(std::move(k.row));
    // Searched after the sort, so that the index fits the new order of m_rows.
    return TrackingRow();
}

std::optional<std::size_t> TrackChange::TrackingRow() const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].periodEnd == kTracking) return i;
    return std::nullopt;
}

// Expects that no row is Tracking, which the caller ensures by enabling the command from
// TrackingRow. Nothing is written to the table here; the new row lasts only if WriteBack runs.
void TrackChange::StartTrack() {
    std::vector<std::string> names;
    for (const auto& r : m_rows) names.push_back(r.name);
    const auto answer = m_prompt.InputBox("Enter change name:", {}, ProposeName("Change_", names));
    // Cancel and a blank entry both end the command silently. The blanks are trimmed for this test
    // alone; the name is kept as typed.
    if (!answer || TrimBlanks(*answer).empty()) return;
    const std::string name = *answer;
    // The name must be unique because it also names the change's file, <name>.mdb in the case
    // folder.
    if (std::find(names.begin(), names.end(), name) != names.end()) {
        m_prompt.MessageBox("The given change name exists in the change list.\r\nPlease provide an unique one.",
                            MsgButtons::OK, MsgIcon::Exclamation);
        if (focusStart) focusStart();
        return;
    }
    if (const std::string problem = FileNameProblem(name); !problem.empty()) {
        m_prompt.MessageBox(problem, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // The copy comes before the row. If it fails, the list must not show a tracked change that
    // EndTrack could not compare with anything.
    try {
        BackupDatabase(CaseDatabase(), CopyPath());
    } catch (const std::exception& e) {
        m_prompt.MessageBox("The tracking copy of the case could not be made: " + ErrorDescription(e), MsgButtons::OK,
                            MsgIcon::Critical);
        return;
    }
    // The values follow the field order of TrackedChange. The second "N/A" is originalDb, and
    // Delete reads it as "no backup to remove".
    m_rows.push_back({name, FormatGeneralDate(Now()), kTracking, m_context.CurrentUser, "N/A", "N/A", ""});
}

// Works in three stages: the optional backup of the tracking copy, the engine's comparison, and
// the end time in the row. Each early return leaves periodEnd at kTracking, so the command can be
// repeated.
void TrackChange::EndTrack(const DiffEngineFn& engine, const std::function<void(const std::string&)>& progress,
                           const std::function<void(bool)>& hourglass) {
    if (m_rows.empty()) return;
    const auto tracking = TrackingRow();
    if (!tracking) {
        m_prompt.MessageBox("No change is tracked.", MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    TrackedChange& row = m_rows[*tracking];
    // StartTrack checked the names it added, but rows may also come from the table, and the name
    // becomes part of a path below.
    if (const std::string problem = FileNameProblem(row.name); !problem.empty()) {
        m_prompt.MessageBox(problem, MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    std::string backup;
    if (m_prompt.MessageBox("Do you want to backup the original database\r\nthat corresponds with the change '" +
                                row.name + "'",
                            MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::Yes) {
        const auto chosen = m_prompt.SaveFileDialog("Save As", "(*.mdb)|*.mdb", m_context.CasePath,
                                                    "TQ Case Template_" + row.name + ".mdb");
        // Cancelling the file dialog gives up the whole command, not just the backup. Answering No
        // to the question goes on without one.
        if (!chosen) return;
        const std::string file = GetFileName(StoredPath(*chosen));
        // The backup would otherwise be written over the open case's own database.
        if (file == kCaseDBName) {
            m_prompt.MessageBox("Database 'TQ Case Template.mdb' is exclusively used by TarvolenPlease use another name.",
                                MsgButtons::OK, MsgIcon::Exclamation);
            return;
        }
        // The row stores just the file name, so the backup has to lie in the case folder to be
        // found again. Comparing with equivalent accepts another spelling of the same folder. A
        // folder that does not exist gives false and is refused too.
        std::error_code ec;
        if (FileNameProblem(file) != "" ||
            !fs::equivalent(fs::path(StoredPath(*chosen)).parent_path(), m_context.CasePath, ec)) {
            m_prompt.MessageBox("The backup must be saved in the case folder '" + m_context.CasePath + "'.",
                                MsgButtons::OK, MsgIcon::Exclamation);
            return;
        }
        backup = file;
    }
    if (!backup.empty()) {
        try {
            // A copy onto itself would empty the tracking copy.
            std::error_code same;
            // For a backup file that does not exist yet this gives false instead of throwing, and
            // the copy goes ahead.
            if (fs::equivalent(CopyPath(), m_context.CasePath + "/" + backup, same))
                throw std::runtime_error("The tracking copy '" + CopyPath() + "' cannot be copied onto itself.");
            CopyFileContents(CopyPath(), m_context.CasePath + "/" + backup);
        } catch (const std::exception& e) {
            m_prompt.MessageBox(ErrorDescription(e), MsgButtons::OK, MsgIcon::Critical);
            return;
        }
        row.originalDb = backup;  // the backup is the entry's as soon as it is written
    }
    // The hourglass from the comparison until the change is ended.
    HourglassOn busy(hourglass);
    int result = 2;
    try {
        if (!IsRegularFile(CopyPath())) throw std::runtime_error("The tracking copy '" + CopyPath() + "' does not exist.");
        // The case as it is now goes first and the copy from the start of tracking second. For a
        // change named "Change_3" the result is Change_3.mdb in the case folder.
        result = engine(CaseDatabase(), CopyPath(), m_context.CasePath + "/" + row.name + ".mdb", "Change", progress);
    } catch (const std::exception& e) {
        // The command ends with the error: the change stays tracked.
        m_prompt.MessageBox(ErrorDescription(e), MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    // Results 0 and 1 both mean that the change database was saved, 1 with errors in the log. With
    // any other value the row must stay Tracking.
    if (result != 0 && result != 1) {
        m_prompt.MessageBox("The change '" + row.name + "' was not saved; it is still tracked.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        return;
    }
    if (result == 0) {
        m_prompt.MessageBox("The change is successfully saved.", MsgButtons::OK, MsgIcon::Information);
    } else if (m_prompt.MessageBox("The change is successfully saved.\r\nHowever, errors have been identified.\r\nOpen "
                                   "log file '" +
                                       m_context.CasePath + "/Diff_Checking_log.txt' ?",
                                   MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::Yes &&
               m_openFile) {
        m_openFile(m_context.CasePath + "/Diff_Checking_log.txt");
    }
    // Replacing kTracking is what ends the change: from here TrackingRow no longer finds this row
    // and ReviewPath accepts it.
    row.periodEnd = FormatGeneralDate(Now());
    busy.Release();
}

// Without a valid selection the name stays empty and goes through the file check below; only an
// empty list returns without a message.
std::optional<std::string> TrackChange::ReviewPath(std::optional<std::size_t> selected) {
    if (m_rows.empty()) return std::nullopt;
    const std::string name = selected && *selected < m_rows.size() ? m_rows[*selected].name : std::string();
    if (selected && *selected < m_rows.size() && m_rows[*selected].periodEnd == kTracking) {
        m_prompt.MessageBox("The selected change is being tracked. No change record can be listed.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        if (focusReview) focusReview();
        return std::nullopt;
    }
    const std::string path = m_context.CasePath + "/" + name + ".mdb";
    if (!FileNameProblem(name).empty() || !IsRegularFile(path)) {
        m_prompt.MessageBox("Error: The change file '" + path + "'\r\ndoes not exist.", MsgButtons::OK,
                            MsgIcon::Critical);
        return std::nullopt;
    }
    return path;
}

// Removes the change's file, then its backup if it has one, and last the row. Errors from the file
// system go into ec and do not keep the row in the list.
void TrackChange::Delete(std::optional<std::size_t> selected) {
    if (m_rows.empty() || !selected || *selected >= m_rows.size()) return;
    const TrackedChange row = m_rows[*selected];
    if (!m_prompt.Question("The selected change file '" + row.name + "' will be permanently deleted.\r\nContinue?",
                           MsgIcon::Exclamation))
        return;
    std::error_code ec;
    if (FileNameProblem(row.name).empty()) fs::remove(m_context.CasePath + "/" + row.name + ".mdb", ec);
    if (row.originalDb != "N/A" && !row.originalDb.empty()) {
        std::string path, error;
        // The stored name comes from the table, so it must resolve to a file of the case folder
        // and must not be the case database itself. A refusal spares the file, but the row is
        // still removed.
        if (!ResolveCaseFile(m_context.CasePath + "/", row.originalDb, path, error) ||
            GetFileName(StoredPath(path)) == kCaseDBName) {
            m_prompt.MessageBox("The original case '" + row.originalDb + "' is not deleted: it is no file of the case "
                                "folder.",
                                MsgButtons::OK, MsgIcon::Exclamation);
        } else if (IsRegularFile(path)) {
            fs::remove(path, ec);
        }
    }
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(*selected));
}

// Copies the change's file to the scenario's path and enters it in the project database. A change
// "Change_3" made into "Summer" gives a Scenario row "Summer" whose CaseSource is the case folder.
// The list of changes stays as it is.
void TrackChange::CreateScenario(std::optional<std::size_t> selected) {
    if (m_rows.empty() || !selected || *selected >= m_rows.size()) return;
    const TrackedChange row = m_rows[*selected];
    if (row.periodEnd == kTracking) {
        m_prompt.MessageBox("The selected change is being tracked. No scenario can be created.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        return;
    }
    const auto answer = m_prompt.InputBox("Enter scenario name:");
    if (!answer || TrimBlanks(*answer).empty()) return;
    const std::string name = *answer;
    try {
        if (const std::string problem = FileNameProblem(name); !problem.empty()) throw std::runtime_error(problem);
        db::Connection projectDb(m_context.ProjectDatabasePath(), db::OpenMode::ReadWrite);
        // Names are read afresh from the project database, since this class holds no scenario
        // list.
        for (const auto& r : ReadScenarioRows(projectDb))
            if (r.name == name) {
                m_prompt.MessageBox("Scenario name '" + name + "' exists in the project scenario list.\r\nPlease redo.",
                                    MsgButtons::OK, MsgIcon::Exclamation);
                return;
            }
        const std::string from = m_context.CasePath + "/" + row.name + ".mdb";
        if (!FileNameProblem(row.name).empty() || !IsRegularFile(from))
            throw std::runtime_error("The change file '" + from + "' does not exist.");
        // The file is copied before the row is inserted, so a failed copy leaves no scenario entry
        // without its file.
        CopyFileContents(from, ScenarioFilePath(m_context, name));
        projectDb.Execute(
            "INSERT INTO Scenario (Name, CreatedDate, Author, CaseSource, Comment) VALUES (?1, ?2, ?3, ?4, '')",
            {name, FormatGeneralDate(Now()), m_context.CurrentUser, m_context.CasePath});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e), MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    m_prompt.MessageBox("The scenario is created.", MsgButtons::OK, MsgIcon::Information);
}

// Confirming an empty text clears the comment.
void TrackChange::EditComment(std::optional<std::size_t> selected) {
    if (!selected || *selected >= m_rows.size()) return;
    const auto text = m_prompt.InputBox("Input comments:", {}, m_rows[*selected].comment);
    // Cancel keeps the comment as it was.
    if (text) m_rows[*selected].comment = *text;
}

// Works on m_rows itself, so an index taken before the sort may point to another row afterwards.
void TrackChange::Sort(int column) { m_sort.Sort(m_rows, column); }

// Deleting and inserting share one transaction, and Commit comes last, so a failed insert does not
// cost the stored list. Errors are not caught here but go to the caller.
void TrackChange::WriteBack() {
    db::Connection& c = m_context.CaseConnection;
    db::Transaction tx(c);
    c.Execute("DELETE FROM TrackChange");
    for (const auto& r : m_rows)
        c.Execute(
            "INSERT INTO TrackChange (Name, PeriodStart, PeriodEnd, Author, RecoveryTime, OriginalDB, Comment) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
            {r.name, r.periodStart, r.periodEnd, r.author, r.recoveryTime, r.originalDb, r.comment});
    tx.Commit();
}

}  // namespace tq::app
