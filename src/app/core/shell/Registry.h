// The registry of workspaces, projects and cases in the system database and
// in each project's database. Every value is bound; names compare without
// regard to case, as the columns are declared.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/OleDateTime.h"
#include "common/db/Value.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

// Creates Workspace (with its row 1 "Default") and WSProjRelation when the
// system database lacks them.
void EnsureWorkspaceTables(db::Connection& systemDb);

// Throws std::runtime_error naming the column when value is wider than the
// declared width of table.column in the system ("system") or project
// ("project") or case ("case") declaration.
void CheckTextWidth(const std::string& declaration, const std::string& table, const std::string& column,
                    const std::string& value);

struct ProjectEntry {
    long projectId = 0;
    std::string name;
};
// The projects of a workspace, by name.
std::vector<ProjectEntry> WorkspaceProjects(db::Connection& systemDb, long workspaceId);

// A case row of a project database.
struct CaseRow {
    std::string name;
    db::Value description, author, created, lastAccess, lastSimulation;
};
std::vector<CaseRow> ReadProjectCases(db::Connection& projectDb);

struct CaseEntry {
    long caseId = 0;
    std::string name;
};
// The cases of a project database in name order, each registered in the
// system database under projectId when it is not there yet; `registered`
// is told each case as it is registered. On an error the cases registered
// before it stay registered.
std::vector<CaseEntry> RegisterProjectCases(db::Connection& systemDb, const std::string& projectDbPath,
                                            long projectId,
                                            const std::function<void(const CaseEntry&)>& registered = {});
// Adds a system Cases row; gives its CaseID.
long InsertSystemCase(db::Connection& systemDb, const CaseRow& row, long projectId);

// The one row of a project database's Projects table. A database without a
// row gets one for its folder (name, location, author, today), so that its
// cases belong to it.
struct ProjectRow {
    std::string name, location;
    db::Value author, created, description;
};
ProjectRow ReadOrCreateProjectRow(db::Connection& projectDb, const std::string& projectFolder,
                                  const std::string& author);
// The system Projects row whose Location + "/" + ProjectName is folder
// (exact text); 0 when there is none.
long FindProjectByFolder(db::Connection& systemDb, const std::string& folder);
// The first system Projects row of that name; 0 when there is none.
long FirstProjectByName(db::Connection& systemDb, const std::string& name);
// Registers the project at folder in the system database: rewrites its
// project database row with the folder's name and location and adds a
// system Projects row from it. Gives the new ProjectID.
long RegisterProject(db::Connection& systemDb, db::Connection& projectDb, const std::string& folder,
                     const std::string& author);

// Writes the relation exports: two notes, an empty line, the header, then
// one line per row. A field holding "," or '"' is quoted.
void WriteWorkspaceProjectExport(db::Connection& systemDb, const std::string& path);
void WriteProjectCaseExport(db::Connection& systemDb, const std::string& path);
// A CSV field, quoted when it holds "," or '"'.
std::string CsvField(const std::string& text);

}  // namespace tq::app
