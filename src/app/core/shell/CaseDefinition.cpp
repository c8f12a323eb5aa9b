/*
 * Keeps a case definition (one reference database and a list of scenario names) in memory, and
 * rebuilds the open case's database from it. Loading, picking and importing fill the two members;
 * picks and imports reach the stored table only when Create runs, while clearing the reference or
 * the scenarios deletes the stored rows at once. Create makes its checks before it touches
 * anything, then copies the reference over the case, applies the scenarios in list order, reopens
 * the case and records author, dates and definition. Messages go through the window's prompt, and
 * progress reaches the form through the statusChanged callback.
 */
#include "app/core/shell/CaseDefinition.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseNew.h"
#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/Registry.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaSql.h"
#include "common/OpenForWriting.h"
#include "common/TextCase.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/ReplaceFile.h"

namespace fs = std::filesystem;

namespace tq::app {

namespace {

// Builds the table from the schema declaration, so its columns are kept in one place. A name the
// schema lacks throws, which Create reports like any other failure.
void CreateDeclaredTable(db::Connection& caseDb, const char* name) {
    const schema::TableDef* table = schema::FindCaseTable(name);
    if (!table) throw std::logic_error(std::string("The case declaration has no ") + name);
    caseDb.ExecuteScript(schema::CreateTableSql(*table));
}

// "Type, Name" lines: the type before the first ",", the rest after it.
bool SplitDefinitionLine(std::string line, std::string& type, std::string& value) {
    // ImportFile reads in binary mode, so the '\r' of a CRLF line end is still there and would
    // become part of the name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto comma = line.find(',');
    type = std::string(TrimBlanks(line.substr(0, comma)));
    // Only the first comma separates, so 'Scenario,Dry,Low' gives the name 'Dry,Low'. A line
    // without a comma is all type and has an empty value.
    value = comma == std::string::npos ? std::string() : std::string(TrimBlanks(line.substr(comma + 1)));
    // False tells the caller to skip the line: it is blank, has no type, or starts with '#' as a
    // remark.
    return !type.empty() && type[0] != '#';
}

}  // namespace

std::string CaseDefinitionForm::ScenarioDatabase(const std::string& name) const {
    return m_window.Context().ProjectFolder() + "/Scenario/" + name + ".mdb";
}

// The path ends in project folder, case folder and database file, so one step up names the case
// and two steps up the project: '/w/North/Base/' plus the file name gives 'Base' and 'North'.
std::string CaseDefinitionForm::ReferenceCase() const { return GetFileName(GetParentFolder(m_reference)); }

std::string CaseDefinitionForm::ReferenceProject() const {
    return GetFileName(GetParentFolder(GetParentFolder(m_reference)));
}

void CaseDefinitionForm::EnsureCaseOpen() {
    AppContext& context = m_window.Context();
    if (!m_window.CaseIsOpen()) {
        // The path is rebuilt from the project folder and case name before opening; a case that is
        // already open keeps the path it has.
        context.CasePath = context.ProjectFolder() + "/" + context.CaseName;
        m_window.OpenCase();
    }
}

void CaseDefinitionForm::Load() {
    EnsureCaseOpen();
    db::Connection& caseDb = m_window.Context().CaseConnection;
    // Cleared before the table is looked for, so a case without a stored definition shows an empty
    // one and not that of the case loaded before.
    m_reference.clear();
    m_scenarios.clear();
    if (!db::TableExists(caseDb, "_Info_CaseDefinition")) return;
    // Index is quoted because it is an SQL keyword. The highest number comes first, so a single
    // step takes the newest reference if several are stored.
    db::Statement ref = caseDb.Prepare(
        "SELECT Value FROM _Info_CaseDefinition WHERE Type = 'Reference Case' ORDER BY \"Index\" DESC");
    if (ref.Step()) m_reference = ref.GetText(0);
    db::Statement sc =
        caseDb.Prepare("SELECT Value FROM _Info_CaseDefinition WHERE Type = 'Scenario' ORDER BY \"Index\" DESC");
    while (sc.Step()) m_scenarios.push_back(sc.GetText(0));
}

// Checks the name and that it is another case, but not that the file exists; Create checks that. A
// refused path leaves the current reference as it was.
bool CaseDefinitionForm::SetReference(const std::string& path) {
    Prompt& prompt = m_window.GetPrompt();
    if (!EqualsNoCase(GetFileName(path), kCaseDBName)) {
        prompt.MessageBox("Please select a valid Tarvolen case database.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    if (EqualsNoCase(path, m_window.Context().CasePath + "/" + kCaseDBName)) {
        prompt.MessageBox("The reference case cannot be current case self.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    m_reference = path;
    return true;
}

bool CaseDefinitionForm::EditReference() {
    auto path = m_window.GetPrompt().PickFileDialog("", "*.mdb|*.mdb", m_window.Context().CasePath, kCaseDBName);
    // Cancelling the dialog keeps the current reference.
    if (!path) return false;
    return SetReference(*path);
}

void CaseDefinitionForm::DeleteAllReference() {
    m_reference.clear();
    // The deletion needs an open connection, and the form can be in use while the case is closed.
    EnsureCaseOpen();
    m_window.Context().CaseConnection.Execute("DELETE FROM _Info_CaseDefinition WHERE Type = 'Reference Case'");
}

void CaseDefinitionForm::EditScenarios() {
    auto& service = m_window.Openers().services.selectScenarios;
    if (!service) {
        m_window.GetPrompt().MessageBox("Scenario selection is not available in this build.", MsgButtons::OK,
                                        MsgIcon::Information);
        return;
    }
    // The service edits a copy, so the form's own list is intact if the service throws.
    std::vector<std::string> selected = m_scenarios;
    service(selected);
    m_scenarios.clear();
    // The selection counts only if its last entry has a name. An empty list, or one ending in an
    // empty name, clears the scenarios and goes on to delete the stored rows as well.
    if (!selected.empty() && !selected.back().empty()) {
        m_scenarios = selected;
        return;
    }
    EnsureCaseOpen();
    m_window.Context().CaseConnection.Execute("DELETE FROM _Info_CaseDefinition WHERE Type = 'Scenario'");
}

void CaseDefinitionForm::ExportFile(const std::string& path) {
    // ImportFile drops the first line unread, so this header must stay even when there is nothing
    // else to write.
    std::string out = "Type, Name\r\n";
    if (!m_reference.empty()) out += "Reference," + m_reference + "\r\n";
    for (const auto& s : m_scenarios) out += "Scenario," + s + "\r\n";
    WriteOutputFile(path, out);
}

void CaseDefinitionForm::Export() {
    Prompt& prompt = m_window.GetPrompt();
    auto path = prompt.SaveFileDialog("Save As", "*.csv|*.csv", m_window.Context().CasePath, "Case_Definition.csv");
    if (!path) return;
    // Covers both the writing and the opening in Excel, so a failure of either is shown and does
    // not leave the form.
    try {
        ExportFile(*path);
        OpenInExcel(*path, prompt);
    } catch (const std::exception& e) {
        prompt.MessageBox(ErrorDescription(e), MsgButtons::OK, MsgIcon::Exclamation);
    }
}

bool CaseDefinitionForm::ImportFile(const std::string& path) {
    Prompt& prompt = m_window.GetPrompt();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("File not found: " + path);
    // The lines are held because they are gone through twice: first to check them, then to take
    // the scenarios.
    std::vector<std::string> lines;
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) lines.push_back(line);
    std::string type, value, reference;
    int references = 0;
    for (const auto& l : lines) {
        if (!SplitDefinitionLine(l, type, value)) continue;
        if (EqualsNoCase(type, "REFERENCE")) {
            // A second reference row refuses the whole file, even if it repeats the first.
            if (++references > 1) {
                prompt.MessageBox("No more than one reference case cannot be specified.", MsgButtons::OK,
                                  MsgIcon::Exclamation);
                return false;
            }
            // An empty value fails here too. A relative path would be looked up from the program's
            // working directory, hence the full path that the help text asks for.
            if (!fs::exists(value)) {
                prompt.MessageBox("The specified reference case cannot be found.", MsgButtons::OK, MsgIcon::Exclamation);
                return false;
            }
            // Held in a local until all rows are checked, so that a file refused further down
            // changes nothing.
            reference = value;
        } else if (EqualsNoCase(type, "SCENARIO") && !fs::exists(ScenarioDatabase(value))) {
            prompt.MessageBox("The following scenario cannot be found in current project.\r\n" + value, MsgButtons::OK,
                              MsgIcon::Exclamation);
        }
    }
    // From here on the file replaces the whole definition: without a reference row the current
    // reference becomes empty.
    m_reference = reference;
    // The second pass applies the same test again and leaves out the scenarios the first pass
    // reported, keeping the others in file order.
    m_scenarios.clear();
    for (const auto& l : lines)
        if (SplitDefinitionLine(l, type, value) && EqualsNoCase(type, "SCENARIO") && fs::exists(ScenarioDatabase(value)))
            m_scenarios.push_back(value);
    prompt.MessageBox("The case definition file has been imported successfully!");
    return true;
}

void CaseDefinitionForm::Import() {
    Prompt& prompt = m_window.GetPrompt();
    auto path = prompt.OpenFileDialog("Open", "(*.csv)|*.csv", m_window.Context().ProjectFolder() + "/Scenario",
                                      "Case_Definition.csv");
    if (!path) return;
    try {
        // The result is not needed, as ImportFile has already shown its own message for a refused
        // file; only exceptions are left to report.
        ImportFile(*path);
    } catch (const std::exception& e) {
        prompt.MessageBox(ErrorDescription(e), MsgButtons::OK, MsgIcon::Exclamation);
    }
}

void CaseDefinitionForm::SetStatus(std::string text) {
    m_status = std::move(text);
    // Calling an empty std::function throws, so a form that has not set the callback is passed
    // over.
    if (statusChanged) statusChanged();
}

void CaseDefinitionForm::SetCloseEnabled(bool enabled) {
    m_closeEnabled = enabled;
    if (statusChanged) statusChanged();
}

bool CaseDefinitionForm::Create() {
    AppContext& context = m_window.Context();
    Prompt& prompt = m_window.GetPrompt();
    SetCloseEnabled(false);
    // Enables "Close" again in its destructor, so every return below and any exception do so
    // without a call of their own.
    struct Reenable {
        CaseDefinitionForm& form;
        ~Reenable() { form.SetCloseEnabled(true); }
    } reenable{*this};
    if (prompt.MessageBox("The database in current case will be permanently deleted.\r\nNew database will be created "
                          "based on the reference case and scenarios.\r\nContinue?",
                          MsgButtons::YesNo, MsgIcon::Exclamation) != MsgResult::Yes)
        return false;
    if (m_reference.empty()) {
        prompt.MessageBox("No reference case is assigned.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    // Checked again because Load and ImportFile set the reference without going through
    // SetReference, and the file may have gone since it was chosen. The case's own database must
    // not pass, as it is about to be replaced.
    if (!fs::exists(m_reference) || EqualsNoCase(m_reference, context.CasePath + "/" + kCaseDBName)) {
        prompt.MessageBox("Please select a valid reference case.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    // All missing scenarios are gathered, so that one message names them together.
    std::string missing;
    for (const auto& s : m_scenarios)
        if (!fs::exists(ScenarioDatabase(s))) missing += context.ProjectFolder() + "/Scenario/" + s + "\r\n";
    if (!missing.empty()) {
        prompt.MessageBox("The following scenarios cannot be found. Case cannot be created.\r\n" + missing,
                          MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    auto& apply = m_window.Openers().services.applyScenario;
    // The service is required only if there are scenarios; a definition with a reference alone can
    // be created without it.
    if (!m_scenarios.empty() && !apply) {
        prompt.MessageBox("Applying scenarios is not available in this build. Case cannot be created.", MsgButtons::OK,
                          MsgIcon::Exclamation);
        return false;
    }
    const std::string caseDb = context.CasePath + "/" + kCaseDBName;
    // Declared outside the try block so that the handler can still close it.
    FileWriter log;
    int failedScenarios = 0;
    try {
        // The log first: one that cannot be opened leaves the case as it was.
        log.open(context.CasePath + "/CaseMngt_Log.txt");
        m_window.Host().SetBusy(true);
        // The connection has to be closed before the database file under it is replaced.
        m_window.CloseCase();
        SetStatus("Copying reference case ......");
        // Copied beside the case first, so that a failed copy leaves the case
        // as it was; whatever stood at that name (a link too) goes first.
        const std::string incoming = caseDb + ".incoming";
        fs::remove(incoming);
        // copy_file without options fails if the target exists, so the removal above is needed
        // after an earlier attempt left its copy behind.
        fs::copy_file(m_reference, incoming);
        // The copy takes over the permissions of the reference; a read-only one would otherwise
        // refuse the scenario changes and the updates below.
        fs::permissions(incoming, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
        // Both names are in the same folder, so the rename swaps the file in one step. The old
        // database is gone after this, and an error further down does not bring it back.
        fs::rename(incoming, caseDb);
        log << "Create new case based on reference case: " << m_reference << "\r\n";
        for (const auto& s : m_scenarios) {
            SetStatus("Processing scenario: " + s + " ......");
            // Counts scenarios with errors, not the errors: results of 0, 2 and 5 make 2. A
            // scenario with errors does not stop those after it, and each works on what the
            // earlier ones left.
            if (apply(caseDb, ScenarioDatabase(s), log) > 0) ++failedScenarios;
        }
        DeleteTempCaseFiles(context.CasePath);
        SetStatus({});
        // Opened only after the scenarios are applied, since the service works on the file by its
        // path. The connection used below belongs to the new database.
        m_window.OpenCase();
        db::Connection& c = context.CaseConnection;
        const std::string author(TrimBlanks(LoginUserName()));
        m_window.Panel().txtCaseAuthor = author;
        // The reference may bring its history under the old table name. With a DateOfCreation
        // column it is dropped and the declared table takes its place; without one it is renamed
        // and given the note columns it lacks, unless the new name is already in use.
        if (db::TableExists(c, "Info_RevisionHistory")) {
            if (db::ColumnExists(c, "DateOfCreation", "Info_RevisionHistory")) {
                c.Execute("DROP TABLE Info_RevisionHistory");
                if (!db::TableExists(c, "_Info_RevisionHistory")) CreateDeclaredTable(c, "_Info_RevisionHistory");
            } else if (!db::TableExists(c, "_Info_RevisionHistory")) {
                c.Execute("ALTER TABLE Info_RevisionHistory RENAME TO _Info_RevisionHistory");
                for (const char* col : {"Note1", "Note2"})
                    if (!db::ColumnExists(c, col, "_Info_RevisionHistory"))
                        c.Execute(std::string("ALTER TABLE _Info_RevisionHistory ADD COLUMN ") + col +
                                  " TEXT(255) COLLATE NOCASE");
            }
        } else if (!db::TableExists(c, "_Info_RevisionHistory")) {
            CreateDeclaredTable(c, "_Info_RevisionHistory");
        }
        m_window.Panel().txtCaseCreation = FormatShortDate(Today());
        // ?2 is used twice, so creation and last access get the same date.
        context.SystemConnection.Execute(
            "UPDATE Cases SET Author = ?1, DateOfCreation = ?2, DateOfLastAccess = ?2, DateOfLastSimulation = ?3 "
            "WHERE CaseID = ?4",
            {author, Today(), OleDateTime(1900, 1, 1), context.CaseID});
        {
            // The project database has its own Cases table, in which the row is found by case
            // name, not by the CaseID used above. The block closes this connection before the work
            // goes on.
            db::Connection projectDb(context.ProjectDatabasePath(), db::OpenMode::ReadWrite);
            projectDb.Execute(
                "UPDATE Cases SET Author = ?1, DateOfCreation = ?2, DateOfLastAccess = ?2, DateOfLastSimulation = ?3 "
                "WHERE CaseName = ?4",
                {author, Today(), OleDateTime(1900, 1, 1), context.CaseName});
        }
        if (db::TableExists(c, "CaseDef")) c.Execute("DROP TABLE CaseDef");
        // The copy brings the reference case's own definition along, which has to go before this
        // case's rows are written.
        if (db::TableExists(c, "_Info_CaseDefinition")) c.Execute("DELETE FROM _Info_CaseDefinition");
        else CreateDeclaredTable(c, "_Info_CaseDefinition");
        c.Execute("INSERT INTO _Info_CaseDefinition (\"Index\", Type, Value) VALUES (1, 'Reference Case', ?1)",
                  {m_reference});
        for (const auto& s : m_scenarios)
            c.Execute("INSERT INTO _Info_CaseDefinition (Type, Value) VALUES ('Scenario', ?1)", {s});
        log << "The case has been created successfully!\r\n";
        log.close();
        SetStatus("Running database check for the created case...");
        m_window.Host().SetBusy(false);
        m_window.SelectCase(context.WorkspaceName, context.ProjectName, context.CaseName);
    } catch (const std::exception& e) {
        // The log may be what failed to open, so it is closed only if it is open.
        if (log.is_open()) log.close();
        m_window.Host().SetBusy(false);
        prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    // Scenario errors change only the message: the case has been rebuilt, so the result is true
    // either way.
    if (failedScenarios == 0)
        prompt.MessageBox("The case has been created successfully.", MsgButtons::OK, MsgIcon::Information);
    else
        prompt.MessageBox("Errors (count: " + std::to_string(failedScenarios) +
                              ") have been found when scenarios are applied. Please refer to the CaseMngt_Log.txt log "
                              "file for details.");
    SetStatus("Case definition has been completed.");
    return true;
}

std::string CaseDefinitionForm::InfoText() {
    return "Specification:\r\n"
           "- After clicking 'Create', the database of current case will be permanently deleted.\r\n"
           "  And a new database will be created based on the reference case and selected scenarios.\r\n"
           "- The reference case can be located in any project.\r\n"
           "- Scenarios must be selected from current project.\r\n"
           "- When importing case definition, full path of the reference case must be specified.\r\n";
}

}  // namespace tq::app
