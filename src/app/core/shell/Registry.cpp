/*
 * Keeps the system database's list of workspaces, projects and cases in step with the project
 * databases, and exports it as CSV. A project is registered by first settling its own row in the
 * project database and then copying that row to the system database; its cases follow through
 * RegisterProjectCases, which needs the resulting ProjectID. The lookups by folder and by name
 * give 0 for no match. Both exports differ only in header and query and share WriteExport.
 */
#include "app/core/shell/Registry.h"

#include <fstream>
#include <functional>
#include <stdexcept>

#include "app/core/shell/Module1.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaSql.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"
#include "common/db/Statement.h"
#include "common/ReplaceFile.h"
#include "common/TextCase.h"

namespace tq::app {

// Each table is checked on its own, so repeated calls are harmless and a database holding just one
// of the two gains the other.
void EnsureWorkspaceTables(db::Connection& systemDb) {
    for (const char* name : {"Workspace", "WSProjRelation"}) {
        if (db::TableExists(systemDb, name)) continue;
        const schema::TableDef* table = schema::FindTable(schema::SystemTables(), name);
        if (!table) throw std::logic_error(std::string("The system declaration has no ") + name);
        systemDb.ExecuteScript(schema::CreateTableSql(*table));
        // The default row goes in only right after its table is created. An existing table is left
        // as it is, even when it has no rows.
        if (std::string(name) == "Workspace")
            systemDb.Execute(
                "INSERT INTO Workspace (WorkspaceID, Name, Date, Author, Description) VALUES (1, 'Default', ?1, '', "
                "'This is the default workspace to place newly added project.')",
                {OleDateTime(2000, 1, 1)});
    }
}

void CheckTextWidth(const std::string& declaration, const std::string& table, const std::string& column,
                    const std::string& value) {
    // Any declaration name other than "project" or "case" selects the system tables.
    const auto& tables = declaration == "project" ? schema::ProjectTables()
                         : declaration == "case"  ? schema::CaseTables()
                                                  : schema::SystemTables();
    const schema::TableDef* t = schema::FindTable(tables, table);
    const schema::ColumnDef* c = t ? t->FindColumn(column) : nullptr;
    // An undeclared column is a mistake in the calling code, hence logic_error, while a value that
    // is too long is a runtime_error the user can correct.
    if (!c) throw std::logic_error("No declared column " + table + "." + column);
    const int width = schema::TextWidth(*c);
    const std::size_t length = CharacterCount(value);
    // Characters are compared, not bytes, and a value of exactly the declared width passes: for
    // width 50, 50 characters fit and 51 throw.
    if (static_cast<int>(length) > width)
        throw std::runtime_error("The field " + column + " is too small to accept the amount of data: " +
                                 std::to_string(length) + " characters, at most " + std::to_string(width) +
                                 " are allowed.");
}

std::vector<ProjectEntry> WorkspaceProjects(db::Connection& systemDb, long workspaceId) {
    std::vector<ProjectEntry> projects;
    // The inner join leaves out relation rows whose project no longer exists. PKey settles the
    // order of projects with equal names.
    db::Statement st = systemDb.Prepare(
        "SELECT Projects.ProjectID, Projects.ProjectName FROM WSProjRelation INNER JOIN Projects "
        "ON WSProjRelation.ProjectID = Projects.ProjectID WHERE WSProjRelation.WorkspaceID = ?1 "
        "ORDER BY Projects.ProjectName, WSProjRelation.PKey");
    st.Bind(1, workspaceId);
    while (st.Step()) projects.push_back({static_cast<long>(st.GetInt64(0)), st.GetText(1)});
    return projects;
}

std::vector<CaseRow> ReadProjectCases(db::Connection& projectDb) {
    std::vector<CaseRow> rows;
    db::Recordset rs;
    rs.Open(projectDb, "SELECT * FROM Cases ORDER BY CaseName");
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.push_back({rs.GetText("CaseName"), rs.GetValue("Description"), rs.GetValue("Author"),
                        rs.GetValue("DateOfCreation"), rs.GetValue("DateOfLastAccess"),
                        rs.GetValue("DateOfLastSimulation")});
    return rows;
}

// The ID is read straight after the insert on the same connection; another insert in between would
// change it.
long InsertSystemCase(db::Connection& systemDb, const CaseRow& row, long projectId) {
    systemDb.Execute(
        "INSERT INTO Cases (CaseName, Description, Author, DateOfCreation, DateOfLastAccess, DateOfLastSimulation, "
        "ProjectID) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        {row.name, row.description, row.author, row.created, row.lastAccess, row.lastSimulation, projectId});
    return static_cast<long>(systemDb.LastInsertId());
}

std::vector<CaseEntry> RegisterProjectCases(db::Connection& systemDb, const std::string& projectDbPath,
                                            long projectId, const std::function<void(const CaseEntry&)>& registered) {
    // Opened before the transaction begins, so a project database that cannot be opened leaves the
    // system database untouched.
    db::Connection projectDb(projectDbPath, db::OpenMode::ReadWrite);
    std::vector<CaseEntry> entries;
    // One commit for the project's new rows, not one per case; the rows
    // registered before a failure stay registered.
    db::Transaction tx(systemDb);
    try {
        for (const CaseRow& row : ReadProjectCases(projectDb)) {
            // The name is looked up within this project only, so equal case names in different
            // projects stay separate. The lookup runs on the connection that holds the transaction
            // and therefore sees the rows added earlier in this loop.
            db::Value id = systemDb.Scalar("SELECT CaseID FROM Cases WHERE CaseName = ?1 AND ProjectID = ?2",
                                           {row.name, projectId});
            // A case already present keeps its ID and its stored fields; nothing is updated from
            // the project database.
            const long caseId =
                id.IsNull() ? InsertSystemCase(systemDb, row, projectId) : static_cast<long>(id.AsInt64());
            entries.push_back({caseId, row.name});
            // Called for every case, whether new or already present, while the transaction is
            // still open. The reference is good only during the call, since the next push_back may
            // move the entries. An exception from the callback takes the same path as a database
            // error.
            if (registered) registered(entries.back());
        }
    } catch (...) {
        // The inner try keeps a failing commit from replacing the error that led here; the throw
        // below then passes on that first error.
        try {
            tx.Commit();
        } catch (const std::exception&) {
            // The database undid the transaction itself; the first error is the one told.
        }
        throw;
    }
    tx.Commit();
    return entries;
}

ProjectRow ReadOrCreateProjectRow(db::Connection& projectDb, const std::string& projectFolder,
                                  const std::string& author) {
    ProjectRow row;
    row.location = GetParentFolder(projectFolder);
    // Skips the parent and the "/" after it: with the parent "/work", "/work/Alpha" is cut at 6
    // and gives "Alpha". With an empty parent there is no separator to skip, so the whole text is
    // the name.
    row.name = projectFolder.substr(row.location.size() + (row.location.empty() ? 0 : 1));
    db::Recordset rs;
    // The rowid is selected by name because * does not bring it along, and the UPDATE below needs
    // it to reach the very row read here. Only the first row is used.
    rs.Open(projectDb, "SELECT rowid AS RowKey, * FROM Projects");
    if (rs.IsEOF()) {
        row.author = author;
        row.created = Today();
        row.description = row.name;
        projectDb.Execute(
            "INSERT INTO Projects (ProjectName, Location, Author, DateOfCreation, Description) VALUES (?1, ?2, ?3, ?4, ?5)",
            {row.name, row.location, row.author, row.created, row.description});
        return row;
    }
    // An existing row keeps its author, date and description, and the author argument is ignored.
    // Name and location are taken from the folder, so a project that was moved or renamed on disk
    // is followed.
    row.author = rs.GetValue("Author");
    row.created = rs.GetValue("DateOfCreation");
    row.description = rs.GetValue("Description");
    projectDb.Execute("UPDATE Projects SET ProjectName = ?1, Location = ?2 WHERE rowid = ?3",
                      {row.name, row.location, rs.GetValue("RowKey")});
    return row;
}

// The joined path is compared here rather than in SQL, so case matters: "/work" and "Alpha" match
// "/work/Alpha" but not "/work/alpha". With duplicates the lowest ProjectID wins.
long FindProjectByFolder(db::Connection& systemDb, const std::string& folder) {
    db::Statement st = systemDb.Prepare("SELECT ProjectID, Location, ProjectName FROM Projects ORDER BY ProjectID");
    while (st.Step())
        if (st.GetText(1) + "/" + st.GetText(2) == folder) return static_cast<long>(st.GetInt64(0));
    return 0;
}

long FirstProjectByName(db::Connection& systemDb, const std::string& name) {
    db::Value id = systemDb.Scalar("SELECT ProjectID FROM Projects WHERE ProjectName = ?1 ORDER BY ProjectID", {name});
    return id.IsNull() ? 0 : static_cast<long>(id.AsInt64());
}

// Adds a row without looking for an existing one, so a caller that wants one row per folder must
// ask FindProjectByFolder first. The project database is written before the system database, and
// no transaction spans the two.
long RegisterProject(db::Connection& systemDb, db::Connection& projectDb, const std::string& folder,
                     const std::string& author) {
    ProjectRow row = ReadOrCreateProjectRow(projectDb, folder, author);
    systemDb.Execute(
        "INSERT INTO Projects (ProjectName, Author, DateOfCreation, Description, Location) VALUES (?1, ?2, ?3, ?4, ?5)",
        {row.name, row.author, row.created, row.description, row.location});
    return static_cast<long>(systemDb.LastInsertId());
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        // A quote inside a quoted field is doubled, so a"b becomes "a""b".
        if (c == '"') out += "\"\"";
        else out.push_back(c);
    }
    return out + "\"";
}

namespace {

// The query must give the two exported columns first and in header order, as only columns 0 and 1
// are read. The header is written as given, without quoting.
void WriteExport(db::Connection& systemDb, const std::string& path, const char* header, const char* sql) {
    OutputFile output(path);
    std::ostream& out = output.Stream();
    out << "Note1: Only valid projects in the availble workspaces are counted in this Info.\r\n"
        << "Note2: This table is only for informational usage.\r\n"
        << "\r\n"
        << header << "\r\n";
    db::Statement st = systemDb.Prepare(sql);
    while (st.Step()) out << CsvField(st.GetText(0)) << "," << CsvField(st.GetText(1)) << "\r\n";
    // Stream errors stick, so one test after the last row covers all the writes, and a failed
    // export throws before it is committed.
    if (!out) throw std::runtime_error("Cannot write " + path);
    output.Commit();
}

}  // namespace

// A project in two workspaces gives two lines, and a workspace without projects gives none.
void WriteWorkspaceProjectExport(db::Connection& systemDb, const std::string& path) {
    WriteExport(systemDb, path, "Workspace Name,Project Name",
                "SELECT Workspace.Name AS WorkspaceName, Projects.ProjectName FROM (WSProjRelation INNER JOIN Projects "
                "ON WSProjRelation.ProjectID = Projects.ProjectID) INNER JOIN Workspace "
                "ON Workspace.WorkspaceID = WSProjRelation.WorkspaceID ORDER BY Workspace.Name, ProjectName");
}

// The inner join means a project without cases does not appear, nor does a case whose project row
// is gone.
void WriteProjectCaseExport(db::Connection& systemDb, const std::string& path) {
    WriteExport(systemDb, path, "Project Name,Case Name",
                "SELECT Projects.ProjectName, Cases.CaseName FROM Cases INNER JOIN Projects "
                "ON Cases.ProjectID = Projects.ProjectID ORDER BY ProjectName, Cases.CaseName");
}

}  // namespace tq::app
