/*
 * Keeps a list of available and a list of selected scenarios, plus the project's cases with a tick
 * each, and runs or scripts the selection on cases. Load and LoadCases fill the lists; the move
 * methods pass rows between them. The order of the selected list is the order in which scenarios
 * are applied, logged and written to a macro. Apply and GenerateMacro start with CheckSelection,
 * which also collects the ticked cases, while Append checks its own files and works on the open
 * case. The work on a database is done by the injected m_apply, whose result above zero counts as
 * a failure.
 */
#include "app/core/scenario/ScenarioAppend.h"

#include <algorithm>
#include <fstream>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaSql.h"
#include "app/schema/TemplateDatabases.h"
#include "common/CaseFiles.h"
#include "common/OpenForWriting.h"
#include "common/TextCase.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/ReplaceFile.h"

namespace tq::app {

// Context and prompt are kept as references, so both must outlive this object. openFile may be
// empty; it is tested before each call.
ScenarioAppend::ScenarioAppend(AppContext& context, Prompt& prompt, ApplyScenarioFn apply,
                               std::function<void(const std::string&)> openFile)
    : m_context(context), m_prompt(prompt), m_apply(std::move(apply)), m_openFile(std::move(openFile)) {}

// The project database is read again at each call, so rows moved earlier are forgotten. With
// formType 2 and handed {"B", "", "C"} in a project holding A, B and C, B is selected, A is
// available and C appears in neither list.
void ScenarioAppend::Load(int formType, const std::vector<std::string>& handed) {
    m_available.clear();
    m_selected.clear();
    db::Connection projectDb(m_context.ProjectDatabasePath(), db::OpenMode::ReadOnly);
    std::vector<ScenarioRow> rows = ReadScenarioRows(projectDb, true);
    if (formType != 2) {
        m_available = std::move(rows);
        return;
    }
    // A scenario named anywhere in the handed list is not available, even
    // after its first blank entry; only the names before it are selected.
    std::vector<std::string> wanted;
    for (const auto& h : handed) {
        if (TrimBlanks(h).empty()) break;
        wanted.push_back(h);
    }
    for (const auto& r : rows)
        if (std::find(handed.begin(), handed.end(), r.name) == handed.end()) m_available.push_back(r);
    // The outer loop runs over the names, not the rows, so the selection keeps the handed order. A
    // name without a row is dropped without a message, and the break takes one row per name.
    for (const auto& w : wanted)
        for (const auto& r : rows)
            if (r.name == w) {
                m_selected.push_back(r);
                break;
            }
}

// The list is emptied first, so ticks set by the user are lost on a reload. The query is bound to
// the open project's ID, and the case whose name equals the context's CaseName starts ticked.
void ScenarioAppend::LoadCases() {
    m_cases.clear();
    try {
        db::Statement st =
            m_context.SystemConnection.Prepare("SELECT CaseName FROM Cases WHERE ProjectID = ?1 ORDER BY CaseName");
        st.Bind(1, m_context.ProjectID);
        while (st.Step()) m_cases.push_back({st.GetText(0), st.GetText(0) == m_context.CaseName});
    } catch (const std::exception& e) {
        // The tree keeps the cases read so far; the error is told in a plain box.
        m_prompt.MessageBox(ErrorDescription(e));
        // Returning here keeps a failed read from also being reported as a project without cases.
        return;
    }
    if (m_cases.empty())
        m_prompt.MessageBox("No case exists in current project.", MsgButtons::OK, MsgIcon::Exclamation);
}

void ScenarioAppend::TickAll(bool ticked) {
    for (auto& c : m_cases) c.ticked = ticked;
}

namespace {

// Takes rows by value because it sorts them and drops duplicates; a position given twice would
// otherwise copy its row twice and erase a neighbour. Positions past the end are ignored. Example:
// from {A, B, C, D} with rows {3, 1, 1} becomes {1, 3}, so B and D are appended to the target and
// A and C stay.
void MoveRows(std::vector<ScenarioRow>& from, std::vector<ScenarioRow>& to, std::vector<std::size_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (std::size_t r : rows)
        if (r < from.size()) to.push_back(from[r]);
    // Erasing runs from the highest position down, since each erase shifts the rows behind it and
    // would make the larger positions still to come wrong.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it < from.size()) from.erase(from.begin() + static_cast<std::ptrdiff_t>(*it));
}

// Rows are taken from the back, so their order is reversed: {A, B, C} arrives as C, B, A behind
// what the target already holds. For the selected list this also sets the order of application.
void MoveAll(std::vector<ScenarioRow>& from, std::vector<ScenarioRow>& to) {
    while (!from.empty()) {
        to.push_back(from.back());
        from.pop_back();
    }
}

}  // namespace

void ScenarioAppend::Add(const std::vector<std::size_t>& rows) { MoveRows(m_available, m_selected, rows); }
void ScenarioAppend::AddAll() { MoveAll(m_available, m_selected); }
void ScenarioAppend::Remove(const std::vector<std::size_t>& rows) { MoveRows(m_selected, m_available, rows); }
void ScenarioAppend::RemoveAll() { MoveAll(m_selected, m_available); }

// Returns the position where the row now stands, so that a caller can keep it highlighted. The
// first row and a position past the end come back unchanged.
std::size_t ScenarioAppend::MoveUp(std::size_t row) {
    if (row == 0 || row >= m_selected.size()) return row;
    std::swap(m_selected[row], m_selected[row - 1]);
    return row - 1;
}

std::size_t ScenarioAppend::MoveDown(std::size_t row) {
    if (row + 1 >= m_selected.size()) return row;
    std::swap(m_selected[row], m_selected[row + 1]);
    return row + 1;
}

// With no row chosen, or a position past the end, the name stays empty and is still handed to
// MissingScenarioFileText, whose text decides between the error box and the path.
std::optional<std::string> ScenarioAppend::OpenPath(std::optional<std::size_t> availableRow) {
    const std::string name = availableRow && *availableRow < m_available.size() ? m_available[*availableRow].name : "";
    const std::string missing = MissingScenarioFileText(m_context, name);
    if (!missing.empty()) {
        m_prompt.MessageBox(missing, MsgButtons::OK, MsgIcon::Critical);
        return std::nullopt;
    }
    return ScenarioFilePath(m_context, name);
}

// A case's database lies in a folder named after the case, directly under the project folder.
// CheckSelection, Apply and GenerateMacro share this rule, so what was checked is what is used.
std::string ScenarioAppend::CaseDatabase(const std::string& caseName) const {
    return m_context.ProjectFolder() + "/" + caseName + "/" + kCaseDBName;
}

// The checks run in a fixed order: a selection exists, its files exist, a case is ticked, the case
// databases exist. The first that fails shows its box and ends the call, and cases is then left
// empty.
int ScenarioAppend::CheckSelection(std::vector<std::string>& cases) {
    cases.clear();
    if (m_selected.empty()) {
        m_prompt.MessageBox("No scenario is selected.", MsgButtons::OK, MsgIcon::Critical);
        return 1;
    }
    std::string missing;
    for (const auto& s : m_selected) {
        const std::string path = ScenarioFilePath(m_context, s.name);
        // A name that FileNameProblem objects to is listed like a missing file. All such paths are
        // gathered first, so one box names them together.
        if (!FileNameProblem(s.name).empty() || !IsRegularFile(path)) missing += "\r\n" + path;
    }
    if (!missing.empty()) {
        m_prompt.MessageBox("The following files do not exist. Program terminates." + missing, MsgButtons::OK,
                            MsgIcon::Critical);
        return 1;
    }
    for (const auto& c : m_cases)
        if (c.ticked) cases.push_back(c.name);
    if (cases.empty()) {
        m_prompt.MessageBox("No case is selected for appending scenario.", MsgButtons::OK, MsgIcon::Exclamation);
        return 1;
    }
    // The text in missing is reused here; it is still empty, because a missing scenario file has
    // already ended the call.
    for (const auto& c : cases) {
        const std::string path = CaseDatabase(c);
        if (!FolderNameProblem(c).empty() || !IsRegularFile(path)) missing += "\r\n" + path;
    }
    if (!missing.empty()) {
        m_prompt.MessageBox("The following cases do not exist. Program terminates." + missing, MsgButtons::OK,
                            MsgIcon::Critical);
        cases.clear();
        return 1;
    }
    return 0;
}

void ScenarioAppend::AskOpenLog(const std::string& log) {
    if (m_prompt.MessageBox("Errors happened during appending process.\r\nOpen the following log file?\r\n" + log,
                            MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::Yes &&
        m_openFile)
        m_openFile(log);
}

// Does nothing when the system database is closed or already has the table.
void ScenarioAppend::CheckDepenRelationshipTable() {
    db::Connection& systemDb = m_context.SystemConnection;
    if (!systemDb.IsOpen() || db::TableExists(systemDb, "Depen_Relationship")) return;
    // The table and its seed rows are committed together. A table left without its rows would pass
    // the TableExists test next time and not be filled.
    db::Transaction tr(systemDb);
    systemDb.Execute(schema::CreateTableSql(*schema::FindTable(schema::SystemTables(), "Depen_Relationship")));
    for (const auto& s : schema::SystemSeeds())
        if (s.table == "Depen_Relationship") schema::InsertSeedRows(systemDb, schema::SystemTables(), s);
    tr.Commit();
}

// Runs one m_apply per pair of case and scenario, so 2 cases with 3 scenarios make 6 runs and the
// result lies between -1 and 6. A pair that reports errors is noted and the loop goes on; an
// exception ends the whole run and gives the failures counted up to then.
long ScenarioAppend::Apply(const std::function<void(const std::string&)>& label) {
    std::vector<std::string> cases;
    if (CheckSelection(cases) != 0) return -1;
    HourglassOn busy(hourglass);
    const std::string logPath = m_context.CasePath + "/CaseMngt_Log.txt";
    long failures = 0;
    try {
        FileWriter log;
        std::string logError;
        // TryOpen reports failure by its result, so the fixed text thrown here replaces the detail
        // in logError. The handler below recognises the error by the start of that text; change
        // both together.
        if (!log.TryOpen(logPath, WriteMode::Truncate, logError))
            throw std::runtime_error("The log file or the database was set as read only. Please check.");
        log << "Reference Base Case: " << m_context.CasePath << "\r\n";
        log << "Append scenario on " << FormatGeneralDate(Now()) << "\r\n\r\n";
        CheckDepenRelationshipTable();
        // One flag per case and scenario, kept because the summary at the end of the log is
        // written after the runs are over.
        std::vector<std::vector<bool>> failed(cases.size(), std::vector<bool>(m_selected.size(), false));
        for (std::size_t c = 0; c < cases.size(); ++c) {
            const std::string caseDb = CaseDatabase(cases[c]);
            // Cases form the outer loop, so one case receives its scenarios in list order before
            // the next case is touched.
            for (std::size_t k = 0; k < m_selected.size(); ++k) {
                const std::string& name = m_selected[k].name;
                log << "Apply Scenario " << k + 1 << " - '" << name << ".mdb' on Case '" << caseDb << "'\r\n";
                if (label) label("Applying scenario '" + name + "' on case '" + cases[c] + "'");
                const long errors = m_apply(caseDb, ScenarioFilePath(m_context, name), log);
                if (errors > 0) {
                    log << "Errors in applying scenario " << k + 1 << " - '" << name << ".mdb' on Case '" << caseDb
                        << "'\r\n";
                    failed[c][k] = true;
                    ++failures;
                }
                log << " \r\n";
            }
        }
        log << std::string(105, '-') << "\r\n";
        log << "Total case number is " << cases.size() << ", total scenario number is  " << m_selected.size()
            << ", and apply scenario with error number is " << failures << ".\r\n \r\n";
        for (std::size_t c = 0; c < cases.size(); ++c) {
            log << "Result on applying scenario on case '" << CaseDatabase(cases[c]) << "':\r\n";
            for (std::size_t k = 0; k < m_selected.size(); ++k)
                log << std::string(28, ' ') << "Apply Scenario " << k + 1 << " - '" << m_selected[k].name << ".mdb"
                    << (failed[c][k] ? "' has error!" : "' success!") << "\r\n";
            log << " \r\n";
        }
        // Closed before the test, so that a write error showing up only when buffered text is
        // flushed is still caught, and before AskOpenLog offers the file to the user.
        log.close();
        if (!log) throw std::runtime_error("The log file or the database was set as read only. Please check.");
    } catch (const std::exception& e) {
        // The file access error is told in words; any other error as its
        // number immediately followed by its description.
        const std::string text = ErrorDescription(e);
        // rfind with start position 0 can match only at the beginning, which makes this a prefix
        // test.
        const bool readOnly = text.rfind("The log file or the database was set as read only.", 0) == 0;
        m_prompt.MessageBox(readOnly ? text : std::to_string(ErrorNumber(e)) + text);
        return failures;
    }
    if (failures > 0) AskOpenLog(logPath);
    else m_prompt.MessageBox("Scenarios are successfully appended.", MsgButtons::OK, MsgIcon::Exclamation);
    // The progress texts stay up while the closing box is shown.
    if (label) label("");
    return failures;
}

// Unlike Apply it leaves the ticks in m_cases aside and needs just the open case's database and
// the selected files. The result counts scenarios with errors, not the single errors m_apply
// reports for them.
long ScenarioAppend::Append() {
    const std::string caseDb = m_context.CasePath + "/" + kCaseDBName;
    std::string missing;
    if (!IsRegularFile(caseDb)) missing += "\r\n" + caseDb;
    for (const auto& s : m_selected)
        if (!FileNameProblem(s.name).empty() || !IsRegularFile(ScenarioFilePath(m_context, s.name)))
            missing += "\r\n" + ScenarioFilePath(m_context, s.name);
    if (!missing.empty()) {
        m_prompt.MessageBox("The following files do not exist. Program terminates." + missing, MsgButtons::OK,
                            MsgIcon::Critical);
        return -1;
    }
    HourglassOn busy(hourglass);
    const std::string logPath = m_context.CasePath + "/CaseMngt_Log.txt";
    long errors = 0;
    try {
        FileWriter log(logPath);
        log << "Referece Base Case: " << m_context.CasePath << "\r\n";
        log << "Append scenario on " << FormatGeneralDate(Now()) << "\r\n\r\n";
        for (const auto& s : m_selected) {
            log << "Append Scenario '" << s.name << ".mdb' on Case '" << caseDb << "'\r\n";
            if (m_apply(caseDb, ScenarioFilePath(m_context, s.name), log) > 0) ++errors;
        }
        log << "Append scenario successfully!\r\n" << std::string(105, '#') << "\r\n";
    } catch (const std::exception& e) {
        // The busy object would otherwise live until the method returns, and so through the error
        // box.
        busy.Release();
        m_prompt.MessageBox(ErrorDescription(e));
        return errors;
    }
    if (errors > 0) AskOpenLog(logPath);
    else m_prompt.MessageBox("Scenarios are successfully appended.", MsgButtons::OK, MsgIcon::Exclamation);
    return errors;
}

// Writes one block per ticked case, each with the full paths of the selected scenarios; no
// database is changed here.
void ScenarioAppend::GenerateMacro() {
    std::vector<std::string> cases;
    if (CheckSelection(cases) != 0) return;
    const auto path = m_prompt.SaveFileDialog("Save As", "*.txt|*.txt", m_context.CasePath,
                                              "Case_Management_Macro.txt");
    // No path means the dialog was cancelled, which ends quietly; a blank path gets a message
    // instead.
    if (!path) return;
    if (TrimBlanks(*path).empty()) {
        m_prompt.MessageBox("Please provide a valid file.", MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    try {
        OutputFile outFile(*path);
        std::ostream& out = outFile.Stream();
        if (!out) throw std::runtime_error("The file '" + *path + "' cannot be written.");
        WriteMacroHeader(out, m_context.CaseName, m_context.ProjectName, FormatGeneralDate(Now()));
        std::vector<std::string> scenarios;
        for (const auto& s : m_selected) scenarios.push_back(ScenarioFilePath(m_context, s.name));
        for (const auto& c : cases) {
            WriteScenarioAppendBlock(out, CaseDatabase(c), scenarios);
            out << "\r\n";
        }
        // Commit comes after the last block, and the stream is tested once more behind it, so a
        // failed write leads to the error box and not to the question about opening the macro.
        outFile.Commit();
        if (!out) throw std::runtime_error("The file '" + *path + "' cannot be written.");
    } catch (const std::exception& e) {
        m_prompt.MessageBox("GenerateMacro: " + ErrorDescription(e));
        return;
    }
    if (m_prompt.MessageBox("The following macro is created. Open it?\r\n" + *path, MsgButtons::YesNo,
                            MsgIcon::Information) == MsgResult::Yes &&
        m_openFile)
        m_openFile(*path);
}

std::vector<std::string> ScenarioAppend::SelectedNames() const {
    std::vector<std::string> names;
    for (const auto& s : m_selected) names.push_back(s.name);
    // Load with formType 2 stops at the first blank name, so this single empty entry reads back as
    // an empty selection.
    if (names.empty()) names.emplace_back();
    return names;
}

}  // namespace tq::app
