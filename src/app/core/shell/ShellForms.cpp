/*
 * Creates workspaces and projects and manages which projects belong to the open workspace. The
 * system database holds the Workspace and Projects tables, and WSProjRelation links the two by
 * their IDs. The create functions check all input before writing, show a message for the first
 * problem and give false. In AssignProj, LoadProject finds out whether the chosen folder is
 * already registered and leaves that in m_needsRegistration and m_loadedFolder for Ok, which
 * registers if needed, links the project and refills the list.
 */
#include "app/core/shell/ShellForms.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/Registry.h"
#include "app/core/shell/ShellErrors.h"
#include "common/TextCase.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;

namespace tq::app {

namespace {

bool StartsWithDigit(const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

}  // namespace

bool CreateWorkspace(AppContext& context, Prompt& prompt, const std::string& nameIn, const std::string& creatorIn,
                     const std::string& descriptionIn) {
    const std::string name(TrimBlanks(nameIn)), creator(TrimBlanks(creatorIn)), description(TrimBlanks(descriptionIn));
    // The comma operator shows the message and then yields false as the function's result; the
    // checks below use the same form.
    if (name.empty()) return prompt.MessageBox("Please enter a workspace name!"), false;
    if (creator.empty()) return prompt.MessageBox("Please enter a workspace creator!"), false;
    if (StartsWithDigit(name)) return prompt.MessageBox("The first character of the workspace name should be a letter!"), false;
    try {
        if (!db::TableExists(context.SystemConnection, "Workspace"))
            return prompt.MessageBox("Please contact ZUQ support to update the TQ System database at first!"), false;
        // A null result means that no workspace has this name yet. The check runs before the
        // insert, so a duplicate is turned away without writing.
        if (!context.SystemConnection.Scalar("SELECT WorkspaceID FROM Workspace WHERE Name = ?1", {name}).IsNull()) {
            prompt.MessageBox("The workspace with the same name already exists there! ", MsgButtons::OK,
                              MsgIcon::Exclamation, "Consistence check");
            return false;
        }
        const std::string stored = description.empty() ? name : description;
        // The widths are checked on the trimmed values that will be stored. The calls return
        // nothing that is used here, so a refusal can only arrive as an exception, which the
        // handler below shows.
        CheckTextWidth("system", "Workspace", "Name", name);
        CheckTextWidth("system", "Workspace", "Author", creator);
        CheckTextWidth("system", "Workspace", "Description", stored);
        context.SystemConnection.Execute("INSERT INTO Workspace (Name, Author, Date, Description) VALUES (?1, ?2, ?3, ?4)",
                                         {name, creator, Today(), stored});
    } catch (const std::exception& e) {
        prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    return true;
}

std::string AssignProj::Caption() const { return "Edit Workspace: " + m_context.WorkspaceName; }

void AssignProj::FillProjectList() {
    m_rows.clear();
    db::Statement st = m_context.SystemConnection.Prepare(
        "SELECT Projects.ProjectName, Projects.Description, Workspace.Name, Projects.Author FROM (WSProjRelation "
        "INNER JOIN Workspace ON WSProjRelation.WorkspaceID = Workspace.WorkspaceID) INNER JOIN Projects "
        "ON Projects.ProjectID = WSProjRelation.ProjectID WHERE Workspace.WorkspaceID = ?1 "
        "ORDER BY Projects.ProjectName");
    // The result columns count from 0, so 3 is the author and 1 the description; column 2, the
    // workspace name, is not read. The project name is trimmed because LoadProject and
    // UnloadProjects compare it with exact text.
    st.Bind(1, m_context.WorkspaceID);
    while (st.Step()) m_rows.push_back({std::string(TrimBlanks(st.GetText(0))), st.GetText(3), st.GetText(1)});
    m_label = m_rows.empty() ? "No available projects under this workspace!" : "Available projects under this workspace:";
    m_unloadEnabled = !m_rows.empty();
}

// Cancelling the dialog changes nothing. The folder that holds the chosen database is taken as the
// project, and its last part as the project's name, so a file in /data/North means project North.
void AssignProj::LoadProject() {
    auto path = m_prompt.OpenFileDialog("Open", "*.mdb|*.mdb", {}, kProjectDBName);
    if (!path) return;
    try {
        const std::string folder = GetParentFolder(*path);
        const std::string name = GetFileName(folder);
        // The comparison is by name alone, so a folder elsewhere with the same name as a listed
        // project is refused too.
        for (const Row& r : m_rows)
            if (r.name == name) {
                m_prompt.MessageBox("This project is already loaded under this workspace! ");
                return;
            }
        m_loadedFolder = folder;
        const long byFolder = FindProjectByFolder(m_context.SystemConnection, folder);
        // FindProjectByFolder gives 0 for a folder that is not registered. In that case the
        // context keeps its present project until Ok has registered the new one.
        m_needsRegistration = byFolder == 0;
        if (byFolder != 0) m_context.ProjectID = byFolder;
    } catch (const std::exception& e) {
        m_prompt.MessageBox("Error: " + ErrorDescription(e));
        return;
    }
    Ok();
}

void AssignProj::Ok() {
    // A registration an error interrupts keeps what it wrote before the error.
    try {
        if (m_needsRegistration) {
            db::Connection projectDb(m_loadedFolder + "/" + kProjectDBName, db::OpenMode::ReadWrite);
            // The folder is looked up again just before registering, so a project that has been
            // registered since LoadProject looked is reused instead of being entered twice.
            long id = FindProjectByFolder(m_context.SystemConnection, m_loadedFolder);
            if (id == 0) {
                id = RegisterProject(m_context.SystemConnection, projectDb, m_loadedFolder, m_context.CurrentUser);
                // The location is the directory above the project folder: /data/North is kept as
                // location /data and name North.
                m_context.ProjectLocation = GetParentFolder(m_loadedFolder);
                m_context.ProjectName = GetFileName(m_loadedFolder);
            }
            m_context.ProjectID = id;
            // Cleared only once registration has succeeded. After an error it stays true, so
            // another call to Ok tries again.
            m_needsRegistration = false;
        }
        // The link is added only when this workspace and project are not yet paired, so repeated
        // calls add no second row. A ProjectID of 0 means there is no project to link.
        if (m_context.ProjectID != 0 &&
            m_context.SystemConnection
                .Scalar("SELECT PKey FROM WSProjRelation WHERE WorkspaceID = ?1 AND ProjectID = ?2",
                        {m_context.WorkspaceID, m_context.ProjectID})
                .IsNull())
            m_context.SystemConnection.Execute(
                "INSERT INTO WSProjRelation (WorkspaceID, ProjectID, Comments) VALUES (?1, ?2, '')",
                {m_context.WorkspaceID, m_context.ProjectID});
    } catch (const std::exception& e) {
        m_prompt.MessageBox("Error: " + ErrorDescription(e));
    }
    // Runs after a reported error too, so the list shows what the database holds by then. It
    // stands outside the try block, so an error in the refill itself goes to the caller.
    FillProjectList();
}

// Returns how many names were handled before the end or the first error. With three names and an
// error on the last, the result is 2. Only links are deleted here; the Projects rows and the
// folders on disk stay.
int AssignProj::UnloadProjects(const std::vector<std::string>& names) {
    int removed = 0;
    try {
        for (const std::string& n : names) {
            // Trimmed in the same way as the names in m_rows, so that the search for the row to
            // erase can match.
            const std::string name(TrimBlanks(n));
            const long id = FirstProjectByName(m_context.SystemConnection, name);
            m_context.SystemConnection.Execute("DELETE FROM WSProjRelation WHERE ProjectID = ?1", {id});
            const auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.name == name; });
            if (row != m_rows.end()) m_rows.erase(row);
            ++removed;
        }
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorNumberAndDescription(e));
    }
    return removed;
}

// Gives ID and name pairs in name order, the ID being what CreateProject takes as workspaceId. The
// list is empty when there are no workspaces.
std::vector<std::pair<long, std::string>> WorkspaceChoices(AppContext& context) {
    std::vector<std::pair<long, std::string>> choices;
    db::Statement st = context.SystemConnection.Prepare("SELECT WorkspaceID, Name FROM Workspace ORDER BY Name");
    while (st.Step()) choices.push_back({static_cast<long>(st.GetInt64(0)), st.GetText(1)});
    return choices;
}

bool CreateProject(AppContext& context, Prompt& prompt, const std::string& nameIn, const std::string& locationIn,
                   const std::string& creatorIn, const std::string& descriptionIn, long workspaceId) {
    const std::string name(TrimBlanks(nameIn)), creator(TrimBlanks(creatorIn)), description(TrimBlanks(descriptionIn));
    // Trailing slashes are dropped so that "/data/" and "/data" give the same stored location and
    // folder path. The size test keeps "/" itself from becoming empty.
    std::string location(TrimBlanks(locationIn));
    while (location.size() > 1 && location.back() == '/') location.pop_back();
    if (name.empty()) return prompt.MessageBox("Please enter a project name!"), false;
    if (location.empty()) return prompt.MessageBox("Please enter or assign a directory name for the project!"), false;
    if (creator.empty()) return prompt.MessageBox("Please enter a project creator!"), false;
    if (StartsWithDigit(name)) return prompt.MessageBox("The first character of the project name should be a letter!"), false;
    if (const std::string problem = FolderNameProblem(name); !problem.empty()) return prompt.MessageBox(problem), false;
    // The project database file in the installation serves as the template for the new one. It is
    // looked for before anything is written, so a missing template leaves no row or folder behind.
    const std::string templ = context.InstallFile(kProjectDBName);
    if (!fs::exists(templ))
        return prompt.MessageBox("TQ Project databse cannot be found under installation path. Please check!"), false;
    const std::string folder = location + "/" + name;
    const std::string first = "You cannot create a Tarvolen project in the selected directory!";
    // This and the next test look at the chosen location itself, so that a project is not nested
    // inside a case or another project.
    if (fs::exists(location + "/" + kCaseDBName)) {
        prompt.MessageBox(first + " -- It is a Tarvolen case directory!", MsgButtons::OK, MsgIcon::Exclamation,
                          "Consistence check");
        return false;
    }
    if (fs::exists(location + "/" + kProjectDBName)) {
        prompt.MessageBox(first + " -- It is a Tarvolen project directory!", MsgButtons::OK, MsgIcon::Exclamation,
                          "Consistence check");
        return false;
    }
    // Only the database file is tested, so a folder of that name without one does not stop the
    // creation here.
    if (fs::exists(folder + "/" + kProjectDBName)) {
        prompt.MessageBox("The named new project exists and cannot be created.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    try {
        // Looks in the system database, which can still list a project at this path when its
        // database file is gone from disk.
        if (FindProjectByFolder(context.SystemConnection, folder) != 0) {
            prompt.MessageBox(first + " -- The project with the same name already exists there! ", MsgButtons::OK,
                              MsgIcon::Exclamation, "Consistence check");
            return false;
        }
        const std::string stored = description.empty() ? name : description;
        CheckTextWidth("system", "Projects", "ProjectName", name);
        CheckTextWidth("system", "Projects", "Author", creator);
        CheckTextWidth("system", "Projects", "Description", stored);
        CheckTextWidth("system", "Projects", "Location", location);
        // The steps done before an error stay done.
        context.SystemConnection.Execute(
            "INSERT INTO Projects (ProjectName, Author, DateOfCreation, Description, Location) VALUES (?1, ?2, ?3, ?4, ?5)",
            {name, creator, Today(), stored, location});
        // Must be read before any other insert on this connection, as it gives the ID of the
        // latest one. The link to the workspace needs it at the end.
        const long projectId = static_cast<long>(context.SystemConnection.LastInsertId());
        if (!CreateFolderPath(folder, prompt)) return false;
        // Without a copy option, copy_file throws when the target exists, so a database that has
        // appeared since the check above is not overwritten.
        fs::copy_file(templ, folder + "/" + kProjectDBName);
        // The copy can take over the template's permissions. If that file is read-only, the new
        // database could not be opened for writing below, so the owner's rights are added.
        fs::permissions(folder + "/" + kProjectDBName, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add);
        {
            // The project's own database gets the same description of itself as the system
            // database, in its own Projects table. The block limits the connection's lifetime to
            // this one insert.
            db::Connection projectDb(folder + "/" + kProjectDBName, db::OpenMode::ReadWrite);
            projectDb.Execute(
                "INSERT INTO Projects (ProjectName, Author, DateOfCreation, Description, Location) VALUES (?1, ?2, ?3, "
                "?4, ?5)",
                {name, creator, Today(), stored, location});
        }
        context.SystemConnection.Execute("INSERT INTO WSProjRelation (WorkspaceID, ProjectID) VALUES (?1, ?2)",
                                         {workspaceId, projectId});
    } catch (const std::exception& e) {
        prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    return true;
}

}  // namespace tq::app
