// The main window's workspace, project and case commands.
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/Registry.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "common/TextCase.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

namespace fs = std::filesystem;

namespace tq::app {

// ---------------------------------------------------------------- workspaces

void Tarvolen::UnloadWorkspace() {
    // Acts on the tree's selected node, not on the current one. There is no catch here, so a
    // database error leaves through the caller before the node is removed and before the root page
    // is shown.
    TreeNode* node = m_tree.Selected();
    if (GetNodeKind(node) != "Workspace") return;
    if (node->text == "Default") {
        m_prompt.MessageBox("Default workspace cannot be deleted. Plese choose unload projects intead.");
    } else {
        // The node's key is one character followed by the WorkspaceID, so dropping the first
        // character of a key such as x12 leaves 12.
        const long id = std::strtol(node->key.substr(1).c_str(), nullptr, 10);
        // The workspace row and its project relations go in one transaction. The projects' own
        // rows are not touched, and the tree node is removed only once the commit has passed.
        db::Transaction tx(m_context.SystemConnection);
        m_context.SystemConnection.Execute("DELETE FROM Workspace WHERE WorkspaceID = ?1", {id});
        m_context.SystemConnection.Execute("DELETE FROM WSProjRelation WHERE WorkspaceID = ?1", {id});
        tx.Commit();
        m_tree.Remove(node);
        m_prompt.MessageBox("Selected workspace was removed from workspace!", MsgButtons::OK, MsgIcon::Information);
    }
    ShowRootPage();
}

// Stores the name and description typed into the workspace page. Without a workspace in the panel,
// or with an empty name box, nothing is saved, not even a changed description.
void Tarvolen::SaveWorkspaceInfo() {
    try {
        if (m_panel.workspaceId == 0 || m_panel.txtWorkspaceName.empty()) return;
        // A name that differs only in letter case counts as unchanged and the current spelling is
        // put back: with North current, typing NORTH stores North again and only the description
        // can change.
        if (EqualsNoCase(m_panel.txtWorkspaceName, m_context.WorkspaceName)) {
            m_panel.txtWorkspaceName = m_context.WorkspaceName;
        } else if (GetNodeKind(m_currentNode) == "Workspace" && m_tree.Contains(m_currentNode)) {
            // The node shows the new name before it is stored.
            m_currentNode->text = std::string(TrimBlanks(m_panel.txtWorkspaceName));
        }
        const std::string stored(TrimBlanks(m_panel.txtWorkspaceName));
        // Both texts are checked against their column widths before the UPDATE runs.
        CheckTextWidth("system", "Workspace", "Name", stored);
        CheckTextWidth("system", "Workspace", "Description", m_panel.txtWorkspaceDescription);
        m_context.SystemConnection.Execute("UPDATE Workspace SET Description = ?1, Name = ?2 WHERE WorkspaceID = ?3",
                                           {m_panel.txtWorkspaceDescription, stored, m_panel.workspaceId});
        // Set only after the UPDATE has succeeded, because the next save compares the typed name
        // with this one.
        m_context.WorkspaceName = stored;
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorText(e), MsgButtons::OK, MsgIcon::None, "Save Modified Workspace Info");
    }
}

// ---------------------------------------------------------------- projects

void Tarvolen::ProjectLoad() {
    // The chosen file only points out the folder: the database opened below is always
    // kProjectDBName in that folder, whichever .mdb was picked.
    auto path = m_prompt.OpenFileDialog("Open", "*.mdb|*.mdb", {}, kProjectDBName);
    if (!path) return;
    try {
        const std::string folder = GetParentFolder(*path);
        const std::string dbPath = folder + "/" + kProjectDBName;
        db::Connection projectDb(dbPath, db::OpenMode::ReadWrite);
        // A project is recognised by its folder, not by its name. Zero means that no registered
        // project lies there; any other value ends the load before something is written.
        if (FindProjectByFolder(m_context.SystemConnection, folder) != 0) {
            m_prompt.MessageBox("The selected project is already in the workspace!\r\nTo replace, delete it first and "
                                "open again!",
                                MsgButtons::OK, MsgIcon::Exclamation, "Open an existing project");
            return;
        }
        // The project is registered with its cases; no workspace shows it
        // until the workspace editor adds it. What an error interrupts stays
        // written.
        const long projectId = RegisterProject(m_context.SystemConnection, projectDb, folder, m_context.CurrentUser);
        // The location is the folder above the project, and the name is what follows the
        // separator. For D:/work/Dam the location is D:/work, 7 characters long, so the name
        // starts at position 8 and is Dam.
        m_context.ProjectLocation = GetParentFolder(folder);
        m_context.ProjectName = folder.substr(m_context.ProjectLocation.size() + 1);
        m_context.ProjectID = projectId;
        // The cases are copied from the project's own database into the system database under the
        // new ProjectID, which is why the project has to be registered first.
        for (const CaseRow& row : ReadProjectCases(projectDb)) InsertSystemCase(m_context.SystemConnection, row, projectId);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return;
    }
    // Reached only when the registration and each case went through; the cancelled dialog, a known
    // project and an error all return earlier and leave the tree as it was.
    InitTreeView();
}

// Refresh acts on the current project while a workspace or project node is
// selected; with the root or a case node selected it does nothing.
bool Tarvolen::RefreshAllowed() {
    const std::string kind = GetNodeKind(m_tree.Selected());
    // The kind of the selected node only permits the refresh. Which project is refreshed comes
    // from the context, so a selected workspace node refreshes the project that is current at that
    // moment.
    if (kind != "Workspace" && kind != "Project") return false;
    return m_context.ProjectID != 0 && !m_context.ProjectName.empty();
}

// The menu's form of the refresh: it tells an error itself and then sets up the application and
// the tree again in either case, since a refresh that broke off may already have deleted the case
// rows and closed the case.
void Tarvolen::ProjectRefresh() {
    if (!RefreshAllowed()) return;
    try {
        RefreshProjectRegistration();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorText(e), MsgButtons::OK, MsgIcon::None, "Refresh Project");
    }
    ReinitApplication();
    InitTreeView();
}

void Tarvolen::CallProjectRefresh() {
    // A failure ends the refresh and goes to the caller's own report.
    if (!RefreshAllowed()) return;
    // An exception from here also skips the two calls below, so after a failure the caller has to
    // deal with a closed case connection and a tree that was not rebuilt.
    RefreshProjectRegistration();
    ReinitApplication();
    InitTreeView();
}

// Takes the project's own database as the source and writes its row and cases into the system
// database again. The caller must have passed RefreshAllowed, and must run ReinitApplication and
// InitTreeView afterwards to bring the tree in line.
void Tarvolen::RefreshProjectRegistration() {
    // Folder and id are copied on entry, so the steps after ShowRootPage and CloseCase still work
    // on the project that was current when the refresh began.
    const std::string folder = m_context.ProjectFolder();
    long projectId = m_context.ProjectID;
    // The project's case rows go first; a later step that fails leaves them
    // gone (the next selection of the project registers them anew).
    m_context.SystemConnection.Execute("DELETE FROM Cases WHERE ProjectID = ?1", {projectId});
    ShowRootPage();
    CloseCase();
    {
        // The connection lives only in this block, so the project database is closed again before
        // the caller sets up the application afresh.
        db::Connection projectDb(folder + "/" + kProjectDBName, db::OpenMode::ReadWrite);
        ProjectRow row = ReadOrCreateProjectRow(projectDb, folder, m_context.CurrentUser);
        // The row is looked up by folder and not by the id held in the context. A row that is
        // found keeps its ProjectID and takes new values; without one the project is inserted and
        // gets a new id.
        const long found = FindProjectByFolder(m_context.SystemConnection, folder);
        if (found != 0) {
            m_context.SystemConnection.Execute(
                "UPDATE Projects SET ProjectName = ?1, Author = ?2, DateOfCreation = ?3, Description = ?4, "
                "Location = ?5 WHERE ProjectID = ?6",
                {row.name, row.author, row.created, row.description, row.location, found});
            projectId = found;
        } else {
            m_context.SystemConnection.Execute(
                "INSERT INTO Projects (ProjectName, Author, DateOfCreation, Description, Location) VALUES (?1, ?2, ?3, "
                "?4, ?5)",
                {row.name, row.author, row.created, row.description, row.location});
            // Must be read directly after the INSERT, because the case rows inserted below on the
            // same connection would change it.
            projectId = static_cast<long>(m_context.SystemConnection.LastInsertId());
        }
        // The id may differ from the one on entry. If project 4 was current and its folder is now
        // registered as 9, the rows of 4 were deleted above and the cases are inserted under 9.
        m_context.ProjectID = projectId;
        for (const CaseRow& c : ReadProjectCases(projectDb)) InsertSystemCase(m_context.SystemConnection, c, projectId);
    }
}

// Removes rows of the system database only; the project's folder and its own database stay as they
// are. The case rows go before the project row, so an error in between leaves a project without
// cases rather than cases without a project.
void Tarvolen::RemoveProjectFromRegistry(const ProjectTarget& project, bool hadCases) {
    if (hadCases) m_context.SystemConnection.Execute("DELETE FROM Cases WHERE ProjectID = ?1", {project.projectId});
    m_context.SystemConnection.Execute("DELETE FROM Projects WHERE ProjectID = ?1", {project.projectId});
}

// Unload and Destroy act only on a selected project node; otherwise they do
// nothing.
bool Tarvolen::ProjectNodeSelected() { return GetNodeKind(m_tree.Selected()) == "Project"; }

void Tarvolen::ProjectUnload() {
    if (!ProjectNodeSelected()) return;
    TreeNode* node = m_tree.Selected();
    // Names and id are copied out of the node before the question is asked, so nothing below has
    // to look the project up again through the tree.
    const ProjectTarget target = ProjectOfNode(node);
    if (m_prompt.MessageBox("Project '" + node->text +
                                "' WILL BE removed from the workspace.\r\n\r\nBut the related directories/files WILL "
                                "NOT BE physically destroyed.\r\n\r\nYou can load the project again at any time "
                                "later. Continue?",
                            MsgButtons::YesNo, MsgIcon::Information,
                            "Unload project : remove a project from the workspace") != MsgResult::Yes)
        return;
    try {
        // The open case is closed only when it belongs to the project being unloaded; unloading
        // another project leaves it open here.
        if (m_context.ProjectID == target.projectId) CloseCase();
        // The node's children tell whether there are case rows to delete, so this has to come
        // before the node is removed from the tree.
        RemoveProjectFromRegistry(target, !node->children.empty());
        m_tree.Remove(node);
        m_prompt.MessageBox("Selected project was removed from workspace!", MsgButtons::OK, MsgIcon::Information);
        ShowRootPage();
        ReinitApplication();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorText(e), MsgButtons::OK, MsgIcon::None, "Remove Project From Database");
    }
    // Runs after a failure too: the tree is then built again from what is really registered,
    // whichever step the error interrupted.
    InitTreeView();
}

void Tarvolen::ProjectDestroy() {
    if (!ProjectNodeSelected()) return;
    TreeNode* node = m_tree.Selected();
    // A copy and not a pointer into the tree, since the folder and id are still needed while the
    // rows and the folder are being removed.
    const ProjectTarget target = ProjectOfNode(node);
    if (m_prompt.MessageBox("Are you sure that you want to delete the project PHYSICALLY and PERMANENTLY from your "
                            "system?",
                            MsgButtons::YesNo, MsgIcon::Exclamation,
                            "Destroy project : remove a project from the workspace and delete related "
                            "directories/files") != MsgResult::Yes)
        return;
    if (m_prompt.MessageBox("The project will be deleted PHYSICALLY and PERMANENTLY and cannot be recovered.\r\n"
                            "Continue?",
                            MsgButtons::YesNo, MsgIcon::Exclamation, "Destroy project") != MsgResult::Yes)
        return;
    // Stays empty on success; any text in it is the reason shown to the user below.
    std::string failure;
    try {
        // An id of 0 means that the node has no registered project behind it. Stopping here keeps
        // a folder from being deleted on the strength of a node alone.
        if (target.projectId == 0) throw std::runtime_error("The project of the selected node is not registered.");
        // The folder is passed with its parent folder and the database name expected in it,
        // together with a callback that removes the registry rows and closes the case.
        DestroyRegisteredFolder(target.Folder(), target.location, kProjectDBName, [&] {
            // The connections are closed also when the rows could not be deleted.
            std::exception_ptr failure;
            // An error is held back until CloseCase has run and is then thrown again, so the
            // failed deletion is still reported. This failure is an exception pointer of the
            // callback, not the outer text of the same name.
            try {
                // Passes true without looking at the node's children: a DELETE that matches no
                // case rows does no harm, and rows the tree does not show go as well.
                RemoveProjectFromRegistry(target, true);
            } catch (...) {
                failure = std::current_exception();
            }
            CloseCase();
            if (failure) std::rethrow_exception(failure);
        });
    } catch (const std::exception& e) {
        failure = ErrorDescription(e);
    }
    // The outcome is told first; the application is set up afresh after it.
    if (!failure.empty()) {
        m_prompt.MessageBox("The project could not be destroyed: " + failure, MsgButtons::OK, MsgIcon::Critical,
                            "Destroy project");
    } else {
        m_prompt.MessageBox("Selected project was removed and deleted successfully!", MsgButtons::OK,
                            MsgIcon::Information);
    }
    // The root is selected: the destroyed project's page is not saved.
    m_currentNode = nullptr;
    m_currentNodeImage = 0;
    ShowRootPage();
    ReinitApplication();
    InitTreeView();
}

// Saves the name and description of the project page. A new name moves the folder first, then goes
// into the system database and the project's own database; when a later step throws, the catch
// uses the renamed flag to move the folder back.
void Tarvolen::SaveProjectInfo() {
    if (m_panel.projectId == 0 || m_panel.txtProjectName.empty()) return;
    // The old name is the folder's name on disk and the key of the row in the project database.
    // The context's name comes first and the panel's is used when the context has none.
    const std::string oldName = m_context.ProjectName.empty() ? m_panel.projectName : m_context.ProjectName;
    const std::string location = m_panel.projectLocation;
    std::string newName(TrimBlanks(m_panel.txtProjectName));
    bool renamed = false;
    try {
        if (!EqualsNoCase(m_panel.txtProjectName, oldName)) {
            // A name of blanks only is not a rename: the old name returns to the box and the save
            // goes on, so a changed description is still stored.
            if (newName.empty()) {
                m_panel.txtProjectName = oldName;
                newName = oldName;
            } else {
                // The name becomes a folder name and a column value, so it must pass as both
                // before anything on disk is touched.
                if (const std::string problem = FolderNameProblem(newName); !problem.empty())
                    throw std::runtime_error(problem);
                CheckTextWidth("system", "Projects", "ProjectName", newName);
                // Needed because a rename can silently replace an existing empty folder on POSIX
                // systems.
                if (fs::exists(location + "/" + newName))
                    throw std::runtime_error("The folder " + location + "/" + newName + " already exists.");
                std::error_code ec;
                // The form with an error code does not throw, which lets the lines below tell a
                // folder in use from other failures.
                fs::rename(location + "/" + oldName, location + "/" + newName, ec);
                // A folder in use cannot be renamed now; any other failure is an error.
                const bool inUse = ec == std::errc::device_or_resource_busy || ec == std::errc::permission_denied ||
                                   ec == std::errc::operation_not_permitted || ec == std::errc::text_file_busy;
                if (ec && !inUse)
                    throw std::runtime_error("Cannot rename " + location + "/" + oldName + " to " + location + "/" +
                                             newName + ": " + ec.message());
                // Nothing has been written to a database yet, so returning here leaves files and
                // rows as they were; the description typed along with the name is not stored
                // either.
                if (ec) {
                    m_prompt.MessageBox("Cannot rename the project at this time due to a sharing violation of the "
                                        "project directory!\r\nPlease try again at a later time (preferably after a "
                                        "reboot)!",
                                        MsgButtons::OK, MsgIcon::None, "Change Project Name");
                    m_panel.txtProjectName = oldName;
                    return;
                }
                renamed = true;
            }
        } else {
            newName = std::string(TrimBlanks(m_panel.txtProjectName));
        }
        // Starts after the folder has been moved. The system row is changed first but committed
        // last, so an error in the project database leaves the commit unreached.
        db::Transaction tx(m_context.SystemConnection);
        m_context.SystemConnection.Execute(
            "UPDATE Projects SET Description = ?1, ProjectName = ?2 WHERE ProjectID = ?3",
            {m_panel.txtProjectDescripation, newName, m_panel.projectId});
        {
            // Opened under the new folder name. The block closes the connection before the commit,
            // and an exception closes it before the catch moves the folder back, which an open
            // file inside could prevent.
            db::Connection projectDb(location + "/" + newName + "/" + kProjectDBName, db::OpenMode::ReadWrite);
            // The row is found by the old name, because the ProjectID in the panel belongs to the
            // system database.
            projectDb.Execute("UPDATE Projects SET Description = ?1, ProjectName = ?2 WHERE ProjectName = ?3",
                              {m_panel.txtProjectDescripation, newName, oldName});
        }
        tx.Commit();
        // The node follows only after the commit, so a failed save leaves the old name in the
        // tree.
        if (renamed && GetNodeKind(m_currentNode) == "Project" && m_tree.Contains(m_currentNode))
            m_currentNode->text = newName;
        m_context.ProjectName = newName;
        m_panel.projectName = newName;
    } catch (const std::exception& e) {
        // Undoes the move only if it took place. The error code of the move back is not looked at,
        // so the box below tells the error that stopped the save.
        if (renamed) {
            std::error_code ec;
            fs::rename(location + "/" + newName, location + "/" + oldName, ec);
        }
        m_panel.txtProjectName = oldName;
        m_prompt.MessageBox(ErrorText(e), MsgButtons::OK, MsgIcon::None, "Save Modified Project Info");
    }
}

// ---------------------------------------------------------------- cases

void Tarvolen::CaseLoad() {
    if (m_context.ProjectID == 0) return;  // no current project
    auto path = m_prompt.OpenFileDialog("Open", "*.mdb|*.mdb", m_context.ProjectFolder(), kCaseDBName);
    if (!path) {
        // Every error of Load is told, the cancelled dialog's included.
        m_prompt.MessageBox("Cancel was selected.");
        return;
    }
    try {
        const std::string folder = GetParentFolder(*path);
        // The case folder must lie directly in the current project's folder. With the project
        // D:/work/Dam, a file in D:/work/Dam/Run1 is accepted, while one in D:/work/Dam/old/Run1
        // has the parent D:/work/Dam/old and is refused.
        if (GetParentFolder(folder) != m_context.ProjectFolder()) {
            m_prompt.MessageBox("You cannot load a case which was not originally created in this project!",
                                MsgButtons::OK, MsgIcon::Critical, "Case selection validation");
            return;
        }
        // The folder's name is the case's name; the name of the chosen file plays no part.
        const std::string name = GetFileName(folder);
        db::Value found = m_context.SystemConnection.Scalar(
            "SELECT CaseID FROM Cases WHERE CaseName = ?1 AND ProjectID = ?2", {name, m_context.ProjectID});
        // A null result means no row matched, so the case is not yet registered for this project.
        if (!found.IsNull()) {
            m_prompt.MessageBox("This case is already loaded!", MsgButtons::OK, MsgIcon::Exclamation,
                                "Case selection validation");
            return;
        }
        db::Connection projectDb(m_context.ProjectDatabasePath(), db::OpenMode::ReadWrite);
        db::Recordset rs;
        rs.Open(projectDb, "SELECT * FROM Cases WHERE CaseName = ?1", {name});
        CaseRow row;
        row.name = name;
        // A row in the project database supplies the author, dates and description as they were.
        // Without one, as after CaseUnload has deleted it, a new row is made with the name as
        // description, the current user as author and today in all three dates.
        if (!rs.IsEOF()) {
            row = {rs.GetText("CaseName"), rs.GetValue("Description"), rs.GetValue("Author"),
                   rs.GetValue("DateOfCreation"), rs.GetValue("DateOfLastAccess"), rs.GetValue("DateOfLastSimulation")};
        } else {
            row.description = name;
            row.author = m_context.CurrentUser;
            row.created = row.lastAccess = row.lastSimulation = Today();
            projectDb.Execute(
                "INSERT INTO Cases (CaseName, Description, Author, DateOfCreation, DateOfLastAccess, "
                "DateOfLastSimulation) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                {row.name, row.description, row.author, row.created, row.lastAccess, row.lastSimulation});
        }
        // The system row comes last, from either branch. If this fails, a row just added to the
        // project database remains, and the next load finds it and takes the first branch.
        InsertSystemCase(m_context.SystemConnection, row, m_context.ProjectID);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return;
    }
    InitTreeView();
}

// Removes the case from the system database, the project database and the tree, leaving its files
// alone. It throws on the first failure, so the rows deleted by then stay deleted and the tree
// nodes remain until the caller rebuilds the tree.
void Tarvolen::RemoveCaseFromRegistry(const CaseTarget& target) {
    if (target.caseId == 0) throw std::runtime_error("The case of the selected node is not registered.");
    // Only the open case itself has to be closed; unloading another one does not disturb it.
    if (m_context.CaseID == target.caseId) CloseCase();
    m_context.SystemConnection.Execute("DELETE FROM Cases WHERE CaseID = ?1", {target.caseId});
    db::Connection projectDb(target.project.Folder() + "/" + kProjectDBName, db::OpenMode::ReadWrite);
    projectDb.Execute("DELETE FROM Cases WHERE CaseName = ?1", {target.name});
    // Each node of this case goes, not just the selected one. The image is tested as well because
    // ids of different tables can be equal: project 5 and case 5 share the number but not the
    // image.
    for (TreeNode* node : m_tree.AllNodes())
        if (node->image == kCaseImage && KeyIdentifier(node->key) == target.caseId) m_tree.Remove(node);
}

void Tarvolen::CaseUnload() {
    TreeNode* node = m_tree.Selected();
    if (GetNodeKind(node) != "Case") return;
    if (m_prompt.MessageBox("Case '" + node->text +
                                "' WILL BE removed from the workspace.\r\n\r\nBut the related directory/files WILL "
                                "NOT BE physically destroyed.\r\n\r\nYou can load the case again at any time later. "
                                "Continue?",
                            MsgButtons::YesNo, MsgIcon::Information,
                            "Unload case : remove a case from the project") != MsgResult::Yes)
        return;
    try {
        // The target is worked out inside the try, so an error while reading the case from the
        // registry is told in the same box.
        RemoveCaseFromRegistry(CaseOfNode(node));
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorText(e), MsgButtons::OK, MsgIcon::None, "Remove Case From Database");
    }
    InitTreeView();
}

void Tarvolen::CaseDestroy() {
    TreeNode* node = m_tree.Selected();
    if (GetNodeKind(node) != "Case") return;
    // Read before the two questions; both answers must be Yes before anything is closed or
    // deleted.
    const CaseTarget target = CaseOfNode(node);
    if (m_prompt.MessageBox("Are you sure you want to delete the case PHYSICALLY and PERMANENTLY from your system?",
                            MsgButtons::YesNo, MsgIcon::Critical,
                            "Destroy case : remove a case from the workspace and delete related directories/files") !=
        MsgResult::Yes)
        return;
    if (m_prompt.MessageBox("The case will be deleted PHYSICALLY and PERMANENTLY and cannot be recovered.\r\n"
                            "Continue?",
                            MsgButtons::YesNo, MsgIcon::Exclamation, "Destroy case") != MsgResult::Yes)
        return;
    std::string failure;
    const std::string folder = target.Folder();
    try {
        if (target.caseId == 0) throw std::runtime_error("The case of the selected node is not registered.");
        // Closes whichever case is open, without comparing ids, before the folder is handed over
        // for deletion.
        CloseCase();
        DestroyRegisteredFolder(folder, target.project.Folder(), kCaseDBName, [&] {
            // The system row and the project database's row, each also when
            // the other could not be deleted.
            std::exception_ptr failure;
            try {
                m_context.SystemConnection.Execute("DELETE FROM Cases WHERE CaseID = ?1", {target.caseId});
            } catch (...) {
                failure = std::current_exception();
            }
            // Attempted even when the system row could not be deleted. The connection is local to
            // this try, so the project database is closed again before the callback ends.
            try {
                db::Connection projectDb(target.project.Folder() + "/" + kProjectDBName, db::OpenMode::ReadWrite);
                projectDb.Execute("DELETE FROM Cases WHERE CaseName = ?1", {target.name});
            } catch (...) {
                // Only the first error is kept: if both deletions fail, the one of the system
                // database is reported.
                if (!failure) failure = std::current_exception();
            }
            if (failure) std::rethrow_exception(failure);
        });
    } catch (const std::exception& e) {
        failure = ErrorDescription(e);
    }
    // The outcome is told first; the application is set up afresh after it.
    if (!failure.empty())
        m_prompt.MessageBox("The case could not be destroyed: " + failure, MsgButtons::OK, MsgIcon::Critical,
                            "Destroy case");
    else
        m_prompt.MessageBox("All files under '" + target.name + "' have been successfully deleted.", MsgButtons::OK,
                            MsgIcon::Information);
    ShowRootPage();
    ReinitApplication();
    // Failed or not, the tree comes back with the case's project selected.
    InitTreeView();
    // Has to follow InitTreeView, which builds the nodes this selects from.
    SelectProject(m_context.WorkspaceName, m_context.ProjectName);
}

// Saves only a changed name; other fields of the case page are not stored here. The folder is
// renamed first, then the case, project and system databases are updated, and a later error moves
// the folder back.
void Tarvolen::SaveCaseInfo() {
    if (m_panel.caseProjectId == 0 || m_panel.caseId == 0 || m_context.CasePath.empty()) return;
    const std::string projectFolder = m_context.ProjectFolder();
    const std::string oldFolder = projectFolder + "/" + m_panel.caseName;
    std::error_code probe;
    // The error code separates two outcomes: a missing case database leaves it clear and ends the
    // save silently, while one that cannot be examined sets it and is told to the user.
    const bool caseExists = fs::exists(oldFolder + "/" + kCaseDBName, probe);
    if (probe) {
        m_prompt.MessageBox(ErrorText(fs::filesystem_error("Cannot read", oldFolder + "/" + kCaseDBName, probe)),
                            MsgButtons::OK, MsgIcon::None, "Save Modified Case Info");
        return;
    }
    if (!caseExists) return;
    const std::string newName(TrimBlanks(m_panel.txtCaseName));
    // Compared after trimming, so Run1 with a blank behind it, or RUN1, counts as the same name
    // and nothing is renamed.
    if (EqualsNoCase(newName, m_panel.caseName)) return;
    if (newName.empty()) {
        m_panel.txtCaseName = m_context.CaseName;
        return;
    }
    const std::string newFolder = projectFolder + "/" + newName;
    bool renamed = false;
    try {
        // The checks from here to the folder test change nothing, so a refused name leaves the
        // case open and its folder in place.
        if (const std::string problem = FolderNameProblem(newName); !problem.empty()) throw std::runtime_error(problem);
        CheckTextWidth("system", "Cases", "CaseName", newName);
        db::Connection projectDb(projectFolder + "/" + kProjectDBName, db::OpenMode::ReadWrite);
        if (!projectDb.Scalar("SELECT CaseName FROM Cases WHERE CaseName = ?1", {newName}).IsNull()) {
            m_prompt.MessageBox("Entered case name has already been defined for another case. Please check.");
            m_panel.txtCaseName = m_context.CaseName;
            return;
        }
        // A name can be free in the Cases table while its folder still exists, for example after
        // CaseUnload, which deletes the rows but keeps the files.
        if (fs::exists(newFolder)) throw std::runtime_error("The folder " + newFolder + " already exists.");
        // The case is being left: its database is closed before its folder moves.
        CloseCase();
        std::error_code ec;
        fs::rename(oldFolder, newFolder, ec);
        if (ec) throw std::runtime_error("Cannot rename " + oldFolder + " to " + newFolder + ": " + ec.message());
        // Set only once the folder has really moved, so the catch never moves a folder that stayed
        // where it was.
        renamed = true;
        const std::string oldPath = oldFolder + "/" + kCaseDBName;
        const std::string newPath = newFolder + "/" + kCaseDBName;
        // Opened at the new place. As a local of the try block it is closed before the catch runs,
        // so it does not hold the folder while that is moved back.
        db::Connection caseDb(newPath, db::OpenMode::ReadWrite);
        db::Transaction caseTx(caseDb);
        // The case database may record its own full path. Only values equal to the whole old path
        // are replaced, and a database without this table is passed over.
        if (db::TableExists(caseDb, "_Info_CaseDefinition"))
            caseDb.Execute("UPDATE _Info_CaseDefinition SET Value = ?1 WHERE Value = ?2", {newPath, oldPath});
        db::Transaction projectTx(projectDb);
        // The project database's row is found by the old name, so the panel's caseName must still
        // hold it here; the system row below is found by its CaseID.
        projectDb.Execute("UPDATE Cases SET CaseName = ?1 WHERE CaseName = ?2", {newName, m_panel.caseName});
        db::Transaction systemTx(m_context.SystemConnection);
        m_context.SystemConnection.Execute("UPDATE Cases SET CaseName = ?1 WHERE CaseID = ?2",
                                           {newName, m_panel.caseId});
        // All updates have been executed before the first commit, so an UPDATE that fails leaves
        // each of the three databases uncommitted.
        caseTx.Commit();
        projectTx.Commit();
        systemTx.Commit();
        if (GetNodeKind(m_currentNode) == "Case" && m_tree.Contains(m_currentNode)) m_currentNode->text = newName;
        // Panel and context take the new name and folder only after all commits; the next save
        // builds the old folder from this caseName.
        m_panel.caseName = newName;
        m_panel.caseFolder = newFolder;
        m_context.CaseName = newName;
        m_context.CasePath = newFolder;
    } catch (const std::exception& e) {
        if (renamed) {
            std::error_code ec;
            fs::rename(newFolder, oldFolder, ec);
        }
        // The box returns to the name the panel was filled with, which is also the folder's name
        // once the move has been undone.
        m_panel.txtCaseName = m_panel.caseName;
        m_prompt.MessageBox(ErrorText(e), MsgButtons::OK, MsgIcon::None, "Save Modified Case Info");
    }
}

}  // namespace tq::app
