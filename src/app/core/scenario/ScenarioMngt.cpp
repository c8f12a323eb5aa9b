/*
 * Manages the project's scenario list: creating a scenario as the difference between a case and an
 * earlier copy of it, importing, exporting, deleting and refreshing. Load reads the Scenario table
 * into m_rows, the commands work on that vector, and WriteBack replaces the table with it, so list
 * changes last only once WriteBack has run, while file changes take effect at once. Creation spans
 * two calls: StartCreation takes the snapshot and adds a row marked Creating, and EndCreation has
 * the engine build the scenario file from it. Rows are addressed by index, which erasing and
 * sorting make stale.
 */
#include "app/core/scenario/ScenarioMngt.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/core/scenario/CaseMngtMacro.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/schema/UpgradeSteps.h"
#include "common/CaseFiles.h"
#include "common/OpenForWriting.h"
#include "common/TextCase.h"
#include "common/ReplaceFile.h"

namespace tq::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNameExists = "The given scenario name exists in the scenario list.\r\nPlease provide an unique one.";

// Whether the file opens as a scenario database (of any layout).
bool IsScenarioDatabase(const std::string& path) {
    // A file that cannot be opened or read as a database counts as no scenario instead of raising
    // an error.
    try {
        db::Connection db(path, db::OpenMode::ReadOnly);
        return schema::upgrade::IsScenarioFile(db);
    } catch (const std::exception&) {
        return false;
    }
}

// The name of a scenario file: its file name less the last four characters.
std::string NameOfFile(const std::string& path) {
    // The extension is assumed to be a dot and three letters: "Base.mdb" gives "Base". A file name
    // of four characters or fewer gives an empty name.
    const std::string file = GetFileName(StoredPath(path));
    return file.size() > 4 ? file.substr(0, file.size() - 4) : std::string();
}

std::string Now_() { return FormatGeneralDate(Now()); }

}  // namespace

ScenarioMngt::ScenarioMngt(AppContext& context, Prompt& prompt, std::function<void(const std::string&)> openFile)
    : m_context(context), m_prompt(prompt), m_openFile(std::move(openFile)) {}

// The case database is the edited side of the difference and CopyPath the state before the edits;
// EndCreation passes them to the engine in that order.
std::string ScenarioMngt::CaseDatabase() const { return m_context.CasePath + "/" + kCaseDBName; }
std::string ScenarioMngt::CopyPath() const { return m_context.CasePath + "/" + kScenarioCopyName; }

void ScenarioMngt::Open(const std::string& path) const {
    if (m_openFile) m_openFile(path);
}

void ScenarioMngt::Load() {
    db::Connection projectDb(m_context.ProjectDatabasePath(), db::OpenMode::ReadWrite);
    m_rows = ReadScenarioRows(projectDb);
}

// Compares with exact letter case and gives the first match. The index holds until rows are erased
// or sorted.
std::optional<std::size_t> ScenarioMngt::FindRow(const std::string& name) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].name == name) return i;
    return std::nullopt;
}

// Gives the index of the row to select: the new one, or the one already being created in this
// case. An empty result means that nothing was started.
std::optional<std::size_t> ScenarioMngt::StartCreation() {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (IsCreating(m_rows[i]) && m_rows[i].caseSource == m_context.CasePath) {
            m_prompt.MessageBox(
                "There is a scenario under creating in current case.\r\nOnly one scenario can be created at a time in "
                "each case.",
                MsgButtons::OK, MsgIcon::Exclamation);
            if (focusStart) focusStart();
            return i;
        }
    std::vector<std::string> names;
    for (const auto& r : m_rows) names.push_back(r.name);
    // Cancel and an answer of blanks both end the command without a message.
    const auto answer = m_prompt.InputBox("Enter scenario name:", {}, ProposeName("Scenario_", names));
    if (!answer || TrimBlanks(*answer).empty()) return std::nullopt;
    const std::string name = *answer;
    if (FindRow(name)) {
        m_prompt.MessageBox(kNameExists, MsgButtons::OK, MsgIcon::Exclamation);
        if (focusStart) focusStart();
        return std::nullopt;
    }
    if (const std::string problem = FileNameProblem(name); !problem.empty()) {
        m_prompt.MessageBox(problem, MsgButtons::OK, MsgIcon::Exclamation);
        return std::nullopt;
    }
    try {
        // The working copy is a consistent snapshot even while the case is open.
        BackupDatabase(CaseDatabase(), CopyPath());
    } catch (const std::exception& e) {
        m_prompt.MessageBox("The working copy of the case could not be made: " + ErrorDescription(e), MsgButtons::OK,
                            MsgIcon::Critical);
        return std::nullopt;
    }
    // Added after the copy succeeded, so a row marked Creating has its snapshot. The case path in
    // the source column ties the row to this case until EndCreation rewrites it.
    m_rows.push_back({name, kCreating, m_context.CasePath, m_context.CurrentUser, "N/A"});
    return m_rows.size() - 1;
}

// Works in a fixed order: check the row, ask what to do with the case, build the scenario file,
// put the original database back if asked, then mark the row finished. Each early return leaves
// the row as it was, still Creating if it was so before.
void ScenarioMngt::EndCreation(std::optional<std::size_t> selected, const DiffEngineFn& engine,
                               const std::function<void(const std::string&)>& progress) {
    if (m_rows.empty()) return;
    if (!selected || *selected >= m_rows.size() || TrimBlanks(m_rows[*selected].name).empty()) {
        m_prompt.MessageBox("No scenario is selected.", MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // A reference into m_rows, used up to the end of the method; the callbacks run in between must
    // not add, remove or reorder rows.
    ScenarioRow& row = m_rows[*selected];
    // Also turns away finished scenarios: their source reads "Created from [<case path>]" and so
    // no longer equals the case path.
    if (ToUpperAscii(row.caseSource) != ToUpperAscii(m_context.CasePath)) {
        m_prompt.MessageBox(
            "The selected scenario is not consistent with current case.\r\nPlease locate the corresponding case.",
            MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // Asked before the build, so that Cancel leaves files and row untouched. The answer is acted
    // on only once the scenario file exists.
    const MsgResult answer = m_prompt.MessageBox(
        "Do you want to keep the scenario in current case or recovery to original database?\r\nYes: Keep the scenario "
        "in current case.\r\nNo: Recovery to original database. \r\nCancel: Exit.",
        MsgButtons::YesNoCancel, MsgIcon::Exclamation);
    if (answer == MsgResult::Cancel) return;
    if (const std::string problem = FileNameProblem(row.name); !problem.empty()) {
        m_prompt.MessageBox(problem, MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    // The hourglass from the build until the row is updated; an error is
    // told before the pointer comes back.
    bool busy = false;
    // Passes on changes of state only, so a failure before the hourglass was turned on does not
    // turn it off.
    const auto pointer = [this, &busy](bool on) {
        if (busy == on) return;
        busy = on;
        if (hourglass) hourglass(on);
    };
    int result = 2;
    try {
        // Without the snapshot there is no base to compare with. The throw leads to the same
        // message as a failure of the engine.
        if (!IsRegularFile(CopyPath()))
            throw std::runtime_error("The working copy '" + CopyPath() + "' does not exist.");
        fs::create_directories(ScenarioFolder(m_context));
        pointer(true);
        // The changed database goes first and the base second; swapped, the scenario would
        // describe the way back to the original.
        result = engine(CaseDatabase(), CopyPath(), ScenarioFilePath(m_context, row.name), "Scenario", progress);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e), MsgButtons::OK, MsgIcon::Critical);
        pointer(false);
        return;
    }
    if (result != 0 && result != 1) {
        // Nothing was built: the case, its working copy and the row stay.
        pointer(false);
        m_prompt.MessageBox("The scenario '" + row.name + "' was not created; nothing was saved.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        return;
    }
    // Replaces the edited case with the snapshot, after which the edits live on in the scenario
    // file. With Yes the snapshot stays in the case folder until the next StartCreation overwrites
    // it.
    if (answer == MsgResult::No) {
        try {
            // The case must be closed while its file is replaced. The former state is noted so
            // that a case that was closed is not opened; the callbacks, where set, stand in for
            // the bare connection.
            const bool wasOpen = m_context.CaseConnection.IsOpen();
            if (m_closeCase) m_closeCase();
            else m_context.CaseConnection.Close();
            fs::rename(CopyPath(), CaseDatabase());
            if (wasOpen) {
                if (m_openCase) m_openCase();
                else m_context.CaseConnection.Open(CaseDatabase(), db::OpenMode::ReadWrite);
            }
        } catch (const std::exception& e) {
            // The command ends here: the row stays Creating and a later End
            // Creation builds the scenario again.
            m_prompt.MessageBox(ErrorDescription(e), MsgButtons::OK, MsgIcon::Critical);
            pointer(false);
            return;
        }
    }
    // Reached only when the build and any recovery succeeded. Replacing the Creating mark lets
    // ExportList include the row and StartCreation run again in this case.
    row.createdDate = Now_();
    row.caseSource = "Created from [" + row.caseSource + "]";
    pointer(false);
    if (result == 0) {
        // Result 0 means nothing was removed; with 1 the log is offered, and any answer but No
        // opens it.
        m_prompt.MessageBox("The scenario is successfully created.", MsgButtons::OK, MsgIcon::Information);
    } else if (m_prompt.MessageBox("The scenario is successfully created.\r\nHowever, errors have been identified.\r\n"
                                   "Open log file '" +
                                       m_context.CasePath + "/Diff_Checking_log.txt' ?",
                                   MsgButtons::YesNo, MsgIcon::Exclamation) != MsgResult::No) {
        Open(m_context.CasePath + "/Diff_Checking_log.txt");
    }
}

// Without a valid selection the name is empty and goes through the same check as a real one.
std::optional<std::string> ScenarioMngt::ReviewPath(std::optional<std::size_t> selected) {
    const std::string name = selected && *selected < m_rows.size() ? m_rows[*selected].name : std::string();
    const std::string missing = MissingScenarioFileText(m_context, name);
    if (!missing.empty()) {
        m_prompt.MessageBox(missing, MsgButtons::OK, MsgIcon::Critical);
        return std::nullopt;
    }
    return ScenarioFilePath(m_context, name);
}

// The file goes first and the row second, so a file that cannot be deleted keeps its row. A name
// that makes no file name loses just its row.
void ScenarioMngt::Delete(std::optional<std::size_t> selected) {
    if (!selected || *selected >= m_rows.size()) return;
    const std::string name = m_rows[*selected].name;
    if (!m_prompt.Question("The selected scenario file '" + name + "' will be permanently deleted.\r\nContinue?",
                           MsgIcon::Exclamation))
        return;
    if (FileNameProblem(name).empty()) {
        std::error_code ec;
        const std::string path = ScenarioFilePath(m_context, name);
        // remove also gives false for a file that is not there, so existence is asked first; a
        // missing file is no error and its row is still dropped.
        if (IsRegularFile(path) && !fs::remove(path, ec)) {
            m_prompt.MessageBox("The scenario file '" + path + "' could not be deleted: " + ec.message(),
                                MsgButtons::OK, MsgIcon::Critical);
            return;
        }
    }
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(*selected));
}

// Reads the whole folder before it touches m_rows. A row whose name is found keeps its date,
// source, author and comment.
void ScenarioMngt::Refresh() {
    try {
        const std::string folder = ScenarioFolder(m_context);
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Every file is examined; one that is no database ends the
            // command with the list unchanged.
            if (!entry.is_regular_file()) continue;
            db::Connection db(entry.path().string(), db::OpenMode::ReadOnly);
            if (schema::upgrade::IsScenarioFile(db)) found.push_back(NameOfFile(entry.path().string()));
        }
        // In name order without regard to case, as the folder lists them on
        // Windows, on every file system.
        std::sort(found.begin(), found.end(),
                  [](const std::string& a, const std::string& b) { return ListTextLess(a, b); });
        // Runs parallel to m_rows by index, so no row may be erased before all names are matched.
        // With rows A, B, C and files A, C, D it ends as true, false, true: B is erased and D
        // appended.
        std::vector<bool> kept(m_rows.size(), false);
        std::vector<std::string> added;
        for (const auto& name : found) {
            bool listed = false;
            for (std::size_t i = 0; i < m_rows.size(); ++i)
                if (m_rows[i].name == name) kept[i] = listed = true;
            if (!listed) added.push_back(name);
        }
        // Backwards, so that an erase does not shift the rows still to be checked against kept.
        for (std::size_t i = m_rows.size(); i-- > 0;)
            if (!kept[i]) m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(i));
        for (const auto& name : added)
            m_rows.push_back({name, Now_(), "Refresh from scenario directory", m_context.CurrentUser, "N/A"});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e), MsgButtons::OK, MsgIcon::Critical);
    }
}

// Copies the chosen file to a temporary name in the scenario folder and converts it there, then
// renames it into place. The row is added last, when the converted file is in place.
void ScenarioMngt::ImportOne() {
    const auto chosen =
        m_prompt.OpenFileDialog("Scenario File Selection", "(*.mdb)|*.mdb", ScenarioFolder(m_context));
    if (!chosen) return;
    if (!IsScenarioDatabase(*chosen)) {
        m_prompt.MessageBox("The selected file is not a valid scenario.", MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    m_context.CaseOpenMode = 3;
    const std::string name = NameOfFile(*chosen);
    if (FindRow(name)) {
        m_prompt.MessageBox(kNameExists, MsgButtons::OK, MsgIcon::Exclamation);
        if (focusStart) focusStart();
        return;
    }
    const std::string target = ScenarioFilePath(m_context, name);
    const std::string temp = target + ".import";
    std::error_code ec;
    // A conversion that stops is rolled back: the copy takes its place in
    // the folder as it was chosen, without a list row.
    bool copied = false;
    // Takes an error code because it runs inside the catch handlers, where a second exception
    // would hide the first. A copy that did not complete is removed instead of kept.
    const auto keepCopy = [&] {
        if (copied) fs::rename(temp, target, ec);
        else fs::remove(temp, ec);
    };
    try {
        fs::create_directories(ScenarioFolder(m_context));
        CopyFileContents(*chosen, temp);
        // Set only after the copy returned, so keepCopy never puts a partial file in place.
        copied = true;
        {
            // The block closes the database before the rename, which Windows could refuse for an
            // open file.
            db::Connection db(temp, db::OpenMode::ReadWrite);
            schema::upgrade::ConvertScenarioFile(db, target);
        }
        fs::rename(temp, target);
    } catch (const schema::upgrade::StructureFailure& e) {
        keepCopy();
        // A StructureFailure shows its own text unaltered and without an icon, whereas other
        // errors go through ErrorDescription.
        m_prompt.MessageBox(e.what(), MsgButtons::OK);
        return;
    } catch (const std::exception& e) {
        keepCopy();
        m_prompt.MessageBox(ErrorDescription(e), MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    m_rows.push_back({name, Now_(), "Import from [" + *chosen + "]", m_context.CurrentUser, "N/A"});
}

// Works in two passes: the first reads and checks each line and writes the log, the second copies
// files and changes rows. One faulty line therefore stops the import before anything is copied,
// while names already in the list merely lead to a question.
void ScenarioMngt::ImportList() {
    const auto chosen = m_prompt.OpenFileDialog("Open", "(*.csv)|*.csv", ScenarioFolder(m_context),
                                                "Scenario_List.csv");
    if (!chosen) return;
    struct Line {
        std::string name, source, file, comment;
    };
    std::vector<Line> lines;
    const std::string logPath = m_context.CasePath + "/Import_Log.txt";
    try {
        FileWriter log(logPath);
        std::ifstream in(*chosen, std::ios::binary);
        if (!in) throw std::runtime_error("The list file '" + *chosen + "' cannot be read.");
        bool exists = false, error = false;
        std::string text;
        long lineNo = 0;
        // The first line holds the column titles and is dropped; counting it makes the numbers in
        // messages match the lines of the file.
        std::getline(in, text);
        ++lineNo;
        while (std::getline(in, text)) {
            ++lineNo;
            // The file is read in binary mode, so the '\r' of a Windows line end is still there
            // and would end up in the last field.
            if (!text.empty() && text.back() == '\r') text.pop_back();
            const std::vector<std::string> fields = SplitText(text, ',');
            // Ends the whole import at once, unlike the problems below, which are logged so that
            // one run reports them together.
            if (fields.size() < 3)
                throw std::runtime_error("line " + std::to_string(lineNo) + " of '" + *chosen +
                                         "' does not hold a name, a source and a directory.");
            // The file is named by the first field as written; the list row
            // and the copy in the scenario folder by the trimmed name.
            Line line{std::string(TrimBlanks(fields[0])), fields[1],
                      StoredPath(fields[2]) + "/" + fields[0] + ".mdb", std::string()};
            if (fields.size() >= 4) {
                const std::size_t k = fields[3].size();
                line.comment = text.substr(text.size() - std::min(k, text.size()));
            }
            if (const std::string problem = FileNameProblem(line.name); !problem.empty()) {
                log << "Error: line " << lineNo << " of '" << *chosen << "': " << problem << "\r\n";
                error = true;
                // The name makes no file name, so the remaining checks are skipped; the error flag
                // already rules out the second pass.
                continue;
            }
            if (FindRow(line.name)) {
                log << "Warning: scenario '" << line.name << "' exists in current project.\r\n";
                exists = true;
            }
            if (!IsRegularFile(line.file)) {
                log << "Error: scenario file '" << line.name << ".mdb' does not exist in directory '" << fields[2]
                    << "'.\r\n";
                error = true;
            }
            lines.push_back(std::move(line));
        }
        // Closed before the user can be offered the log, so that its whole text is in the file.
        log.close();
        if (error) {
            if (m_prompt.MessageBox("errors have been found in the import list. Import terminates.\r\nOpen the "
                                    "following log file?",
                                    MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::Yes)
                Open(logPath);
            return;
        }
        // Yes is also right when no listed name is affected: if a name stands twice in the file,
        // the second line finds the row made by the first and replaces it.
        MsgResult replace = MsgResult::Yes;
        if (exists) {
            replace = m_prompt.MessageBox(
                "Scenarios in the import list exist in the current project.\r\nClick Yes to replace the existing "
                "ones.\r\nClick No to import the new scenario only.\r\nClick Cancel to terminate the operation.",
                MsgButtons::YesNoCancel, MsgIcon::Exclamation);
            if (replace == MsgResult::Cancel) return;
        }
        fs::create_directories(ScenarioFolder(m_context));
        for (const Line& line : lines) {
            if (auto at = FindRow(line.name)) {
                if (replace == MsgResult::No) continue;
                // A replaced scenario moves to the end of the list, since its new row is appended
                // below.
                m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(*at));
            }
            const std::string& from = line.file;
            const std::string to = ScenarioFilePath(m_context, line.name);
            std::error_code ec;
            // When the list names the scenario folder itself, source and target are one file and
            // nothing is copied. If the target does not exist yet, equivalent gives false and the
            // copy is made.
            if (!fs::equivalent(from, to, ec)) CopyFileContents(from, to);
            m_rows.push_back({line.name, Now_(), line.source, m_context.CurrentUser, line.comment});
        }
        m_prompt.MessageBox("Import is successfully completed.", MsgButtons::OK, MsgIcon::Information);
    } catch (const std::exception& e) {
        m_prompt.MessageBox("ImportList: " + ErrorDescription(e));
    }
}

// Writes the columns in the order ImportList reads them, with a title line first. Scenarios still
// being created are left out, as their file is not built yet.
void ScenarioMngt::ExportList() {
    const auto creating = std::count_if(m_rows.begin(), m_rows.end(), [](const ScenarioRow& r) { return IsCreating(r); });
    if (creating > 0 &&
        !m_prompt.Question(std::string(creating == 1 ? "There is a scenario still under creating."
                                                     : "There are scenarios still under creating.") +
                               "\r\nIf export, the creating scenario will be ignored.\r\nContinue export?.",
                           MsgIcon::Exclamation))
        return;
    const auto path = m_prompt.SaveFileDialog("Save As", "*.csv|*.csv", m_context.CasePath,
                                              m_context.ProjectName + "_Scenario_List.csv");
    if (!path) return;
    try {
        OutputFile outFile(*path);
        std::ostream& out = outFile.Stream();
        if (!out) throw std::runtime_error("The file '" + *path + "' cannot be written.");
        out << "Scenario Name,Source Information,Directory,Comment\r\n";
        for (const auto& r : m_rows)
            if (!IsCreating(r))
                out << r.name << "," << r.caseSource << "," << ScenarioFolder(m_context) << "," << r.comment << "\r\n";
        outFile.Commit();
        // A stream records a failed write without throwing, so its state is asked again once
        // everything is written and committed.
        if (!out) throw std::runtime_error("The file '" + *path + "' cannot be written.");
    } catch (const std::exception& e) {
        m_prompt.MessageBox("ExportList: " + ErrorDescription(e));
        return;
    }
    // The spreadsheet callback takes precedence; the general one is used where none is set.
    if (openSheet) openSheet(*path);
    else Open(*path);
}

void ScenarioMngt::EditComment(std::optional<std::size_t> selected) {
    if (!selected || *selected >= m_rows.size()) return;
    const auto text = m_prompt.InputBox("Input comments:", {}, m_rows[*selected].comment);
    // Cancel gives no value and so empties the comment, the same as confirming an empty text.
    m_rows[*selected].comment = text.value_or(std::string());
}

// Reorders m_rows itself, so an index taken before the call may point to another scenario
// afterwards. The direction alternates with each call, even when the column changes.
void ScenarioMngt::Sort(int column) { m_sort.Sort(m_rows, column); }

// Replaces the whole table, so a change made there by others since Load is lost. Loading again
// gives the rows by name, not in the order of the last sort.
void ScenarioMngt::WriteBack() {
    db::Connection projectDb(m_context.ProjectDatabasePath(), db::OpenMode::ReadWrite);
    WriteScenarioRows(projectDb, m_rows);
}

}  // namespace tq::app
