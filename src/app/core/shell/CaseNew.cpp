/*
 * Makes a new case folder in the current project, fills its database and registers the case in two
 * databases. CreateCase checks the input, then fills the folder either with the installed template
 * database or with the files ReferenceFilesToCopy picks from a reference case. Only then does it
 * close the open case and open the new one, because the information tables are written through the
 * context's case connection. The registry rows follow, and the tree selection comes last.
 * DeleteTempCaseFiles stands apart from that path.
 */
#include "app/core/shell/CaseNew.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/Registry.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/ShellTree.h"
#include "app/core/shell/Tarvolen.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaSql.h"
#include "common/OpenForWriting.h"
#include "common/TextCase.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

namespace fs = std::filesystem;

namespace tq::app {

namespace {

// Files of folder matching a pattern (case-insensitive, as the file system
// the cases came from compares), in name order.
std::vector<std::string> Matching(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception, so callers see it as a folder without matches.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) names.push_back(name);
    }
    // The order in which a directory is listed is unspecified; sorting makes the copy order
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the table from the schema declaration, so its columns are stated in one place. A name the
// declaration lacks is a programming error and throws; CreateCase's handler then shows it like any
// other failure.
void CreateDeclaredTable(db::Connection& caseDb, const char* name) {
    const schema::TableDef* table = schema::FindCaseTable(name);
    if (!table) throw std::logic_error(std::string("The case declaration has no ") + name);
    caseDb.ExecuteScript(schema::CreateTableSql(*table));
}

}  // namespace

// Collects patterns by chosen group, then expands them in that order. With all three options off,
// only the *.dat files and the case database are left. Patterns are matched without regard to
// letter case, and the names come back as the folder spells them.
std::vector<std::string> ReferenceFilesToCopy(const std::string& referenceFolder, const CaseNewInput& input) {
    std::vector<std::string> patterns = {"*.dat", kCaseDBName};
    if (input.copyText)
        for (const char* p : {"*.csv", "*.txt", "*.raw", "*.sel", "*.xlsx", "*.rec"}) patterns.push_back(p);
    if (input.copyInputBinaries)
        // The engine takes GSF.bin and BaseFlow.bin only with their
        // fingerprint files, which come along with them.
        for (const char* p : {"GSF.bin", "GSF.bin.key", "CMatrixForLoss.bin", "BusAngle.bin", "BaseFlow.bin",
                              "BaseFlow.bin.key", "GenForLoss.bin", "PostContResults.bin"})
            patterns.push_back(p);
    if (input.copyOutputBinaries)
        for (const char* p : {"H*.bin", "S*.bin"}) patterns.push_back(p);
    std::vector<std::string> files;
    for (const auto& pattern : patterns)
        for (const auto& name : Matching(referenceFolder, pattern)) {
            // The status file (a text file) says whether the results are there:
            // it goes only when they go too.
            if (EqualsNoCase(name, "TQStatus.txt") && !input.copyOutputBinaries) continue;
            // A name that fits more than one pattern is listed once, at its first place, so it is
            // not copied twice.
            if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
        }
    return files;
}

// Looks the database up by listing the folder rather than testing one path, since on a
// case-sensitive file system the exact spelling may not exist. The result carries the spelling
// found on disk, so it can be opened as it stands.
std::string ReferenceCaseDatabase(const std::string& reference) {
    // The path as typed, followed directly by the database's name: a folder
    // typed without its final "/" names no database.
    const fs::path candidate(reference + kCaseDBName);
    const std::string folder = candidate.parent_path().string();
    for (const auto& f : Matching(folder.empty() ? "." : folder, "*"))
        if (EqualsNoCase(f, candidate.filename().string())) return (fs::path(folder) / f).string();
    return {};
}

// Uses a connection of its own, which ends with the function. CreateCase passes the path of the
// reference database as the name, so the history line tells where the case came from.
void AddReferenceCaseHistory(const std::string& databasePath, const std::string& name, const std::string& user) {
    db::Connection caseDb(databasePath, db::OpenMode::ReadWrite);
    caseDb.Execute("INSERT INTO ScenarioHistory (Name, AppendTime, Author, Comment) VALUES (?1, ?2, ?3, 'Reference Case')",
                   {name, FormatGeneralDate(Now()), user});
}

void DeleteTempCaseFiles(const std::string& caseFolder) {
    // The error code is ignored on purpose: a work database that is not there is the normal case,
    // and one that cannot be removed does not stop the other from being tried.
    std::error_code ec;
    for (const char* f : {"TQ Case Template_TrackChange.mdb", "TQ Case Template_ScenarioCreation.mdb"})
        fs::remove(fs::path(caseFolder) / f, ec);
}

bool CreateCase(Tarvolen& window, const CaseNewInput& input, const std::function<void()>& unloadForm) {
    AppContext& context = window.Context();
    Prompt& prompt = window.GetPrompt();
    // Trimming comes before the tests, so a name or creator made of blanks only is refused as
    // empty, and the folder and the registry rows all get the same trimmed name.
    const std::string name(TrimBlanks(input.name)), creator(TrimBlanks(input.creator));
    const std::string description(TrimBlanks(input.description));
    const std::string reference(TrimBlanks(input.referenceFolder));
    if (name.empty()) return prompt.MessageBox("Please enter a case name.", MsgButtons::OK, MsgIcon::Exclamation), false;
    if (creator.empty())
        return prompt.MessageBox("Please enter a case creator (name).", MsgButtons::OK, MsgIcon::Exclamation), false;
    if (const std::string problem = FolderNameProblem(name); !problem.empty())
        return prompt.MessageBox(problem, MsgButtons::OK, MsgIcon::Exclamation), false;
    const std::string projectFolder = context.ProjectFolder();
    const std::string caseFolder = projectFolder + "/" + name;
    const long projectId = KeyIdentifier(input.projectKey);
    try {
        // The widths are checked before anything is created. The calls give no result to test, so
        // a text that is too long can only be reported by an exception, which the handler below
        // turns into a message.
        CheckTextWidth("system", "Cases", "CaseName", name);
        CheckTextWidth("system", "Cases", "Author", creator);
        db::Connection projectDb(projectFolder + "/" + kProjectDBName, db::OpenMode::ReadWrite);
        // Two tests are needed: the folder may exist without being registered, and a registered
        // name may differ only in letter case. With "Base" registered, "BASE" finds no folder on a
        // case-sensitive file system but is still refused by the row comparison.
        bool duplicate = fs::exists(caseFolder);
        for (const CaseRow& row : ReadProjectCases(projectDb))
            if (EqualsNoCase(row.name, name)) duplicate = true;
        if (duplicate) {
            prompt.MessageBox("A case with specified name already exists in the project directory! \r\n(You may check "
                              "this fact by using the file explorer). Please use another name!\r\n",
                              MsgButtons::OK, MsgIcon::Exclamation, "Case Name Duplication");
            return false;
        }
        // Stays empty for a brand-new case; the steps after the copy use that to decide whether to
        // record a reference.
        std::string referenceDb;
        if (reference.empty()) {
            if (prompt.MessageBox("You did not select a reference case.\r\nContinue to create a brand new case without "
                                  "any reference?",
                                  MsgButtons::YesNo, MsgIcon::Exclamation, "Add a new case") != MsgResult::Yes) {
                prompt.MessageBox("Please define a reference case path and try again!", MsgButtons::OK,
                                  MsgIcon::Information, "Add a new case");
                return false;
            }
            if (!CreateFolderPath(caseFolder, prompt)) return false;
            fs::copy_file(context.InstallFile(kCaseDBName), caseFolder + "/" + kCaseDBName);
        } else {
            // Resolved before the folder is made, so a mistyped reference leaves no empty case
            // folder behind to block the next try as a duplicate.
            referenceDb = ReferenceCaseDatabase(reference);
            if (referenceDb.empty()) {
                prompt.MessageBox("Please make sure that the selected reference case does exist!", MsgButtons::OK,
                                  MsgIcon::Exclamation, "Add a new case");
                return false;
            }
            // File names are appended directly to this string, so it must end with "/".
            const std::string referenceFolder = GetParentFolder(referenceDb) + "/";
            if (!CreateFolderPath(caseFolder, prompt)) return false;
            window.Host().SetBusy(true);
            // The case database takes its own name whatever letter case the
            // reference folder gives it.
            for (const std::string& file : ReferenceFilesToCopy(referenceFolder, input))
                CopyFileContents(referenceFolder + file,
                                 caseFolder + "/" + (EqualsNoCase(file, kCaseDBName) ? std::string(kCaseDBName) : file));
            window.Host().SetBusy(false);
        }
        // A copied file can bring read-only permissions along from its source, and the database
        // must be writable for the steps below. Only the owner's read and write bits are added;
        // the others stay as they were.
        fs::permissions(caseFolder + "/" + kCaseDBName, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add);
        // The order matters: the old case is closed while CasePath still names it, and OpenCase
        // takes no argument, so the path has to be set before it is called. The connection used
        // below belongs to the new case only after that.
        window.CloseCase();
        context.CasePath = caseFolder;
        window.OpenCase();
        db::Connection& caseDb = context.CaseConnection;
        if (!referenceDb.empty()) AddReferenceCaseHistory(caseFolder + "/" + kCaseDBName, referenceDb, context.CurrentUser);
        // A definition table that has a CaseName column is dropped with its rows, and the next
        // step makes it again from the declaration, because the insert below needs the columns
        // Type and Value. A table without that column is kept, including rows copied from the
        // reference case.
        if (db::TableExists(caseDb, "_Info_CaseDefinition") && db::ColumnExists(caseDb, "CaseName", "_Info_CaseDefinition"))
            caseDb.Execute("DROP TABLE _Info_CaseDefinition");
        if (!db::TableExists(caseDb, "_Info_CaseDefinition")) CreateDeclaredTable(caseDb, "_Info_CaseDefinition");
        if (!referenceDb.empty())
            caseDb.Execute("INSERT INTO _Info_CaseDefinition (Type, Value) VALUES ('Reference Case', ?1)", {referenceDb});
        if (!db::TableExists(caseDb, "_Info_RevisionHistory")) CreateDeclaredTable(caseDb, "_Info_RevisionHistory");
        std::string caseDescription;
        {
            // The first row by ID decides the description. The recordset lives only in this block,
            // so it is gone before the case is registered.
            db::Recordset rs;
            rs.Open(caseDb, "SELECT * FROM _Info_RevisionHistory ORDER BY ID");
            if (rs.IsEOF()) {
                // Without any revision yet, a first one is written. A blank description falls back
                // to the case name: name "Peak" with no description is stored as "Peak".
                caseDescription = description.empty() ? name : description;
                caseDb.Execute(
                    "INSERT INTO _Info_RevisionHistory (Description, Date, Author, Organization) VALUES (?1, ?2, ?3, 'NA')",
                    {caseDescription, Today(), creator});
            } else {
                // A history copied from the reference case is kept. A typed description replaces
                // the text of its first row; a blank one lets the new case take over the
                // reference's text.
                caseDescription = rs.GetText("Description");
                if (!description.empty()) {
                    caseDb.Execute("UPDATE _Info_RevisionHistory SET Description = ?1 WHERE ID = ?2",
                                   {description, rs.GetValue("ID")});
                    caseDescription = description;
                }
            }
        }
        // One row feeds both registries, so name, author, dates and description agree between
        // them. The project's identifier goes only to the system database, as the project's own
        // database has no need to say which project it is.
        CaseRow row{name, caseDescription, creator, Today(), Today(), OleDateTime(1900, 1, 1)};
        InsertSystemCase(context.SystemConnection, row, projectId);
        projectDb.Execute(
            "INSERT INTO Cases (CaseName, Author, DateOfCreation, Description, DateOfLastAccess, DateOfLastSimulation) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            {row.name, row.author, row.created, row.description, row.lastAccess, row.lastSimulation});
    } catch (const std::exception& e) {
        // Copying may have thrown while the busy state was on, which skips the call that ends it.
        // Clearing it here covers that case and does nothing harmful for the earlier or later
        // steps.
        window.Host().SetBusy(false);
        prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    if (unloadForm) unloadForm();
    window.SelectCase(context.WorkspaceName, context.ProjectName, name);
    return true;
}

}  // namespace tq::app
