/*
 * Turns clicks and menu commands into changes of the tree, the information panel, the menus and
 * the one open case. A click passes through SelectionSequence, which saves the node left, reads
 * the registry row of the new one into m_panel, copies it to m_context and, for a case, checks the
 * locks before the database is opened. Commands go through RunCommand, which opens a form or calls
 * a method of the class. Paths and case keys are built from m_context, so it has to be filled
 * before they are used. Rebuilding the tree selects the root, which closes the open case.
 */
#include "app/core/shell/Tarvolen.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseUsers.h"
#include "app/core/shell/ChildProcess.h"
#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/Registry.h"
#include "app/core/shell/ResultChecks.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "app/schema/UpdateCaseDatabase.h"
#include "common/CaseLock.h"
#include "common/TextCase.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;

namespace tq::app {

Tarvolen::Tarvolen(AppContext& context, Prompt& prompt, ShellHost& host, FormOpeners& openers)
    : m_context(context), m_prompt(prompt), m_host(host), m_openers(openers) {}

Tarvolen::~Tarvolen() {
    try {
        // An exception leaving a destructor would end the program, so a failed removal from the
        // user list is swallowed.
        if (!m_registeredCase.empty()) UnregisterCaseUser(m_registeredCase);
    } catch (...) {
        // The list is cleaned by the next reader: this process is gone then.
    }
}

void Tarvolen::RefreshView() { m_host.Refresh(); }

void Tarvolen::ReportError(const std::string& text, const std::string& title) {
    m_prompt.MessageBox(text, MsgButtons::OK, MsgIcon::Information, title);
}

void Tarvolen::SetStatus(int panel, const std::string& text, bool visible) {
    // Panels count from 1, the arrays from 0: panel 2 is text[1]. The text is kept while a panel
    // is hidden, so callers can pass the stored text back to change the visibility alone.
    m_status.text[static_cast<std::size_t>(panel - 1)] = text;
    m_status.visible[static_cast<std::size_t>(panel - 1)] = visible;
    m_host.SetStatusPanel(panel, text, visible);
}

bool Tarvolen::CaseIsOpen() const { return m_context.CaseConnection.IsOpen(); }

// ---------------------------------------------------------------- load

void Tarvolen::Load() {
    try {
        m_context.CaseOpenMode = 1;
        // The set-up reports its own error; the load goes on after it.
        ShowingErrors(m_prompt, ErrorWording::NumberAndDescription, [this] { InitApplication(m_context); });
        // InitTreeView reads the Workspace table, so the tables are ensured before it runs.
        EnsureWorkspaceTables(m_context.SystemConnection);
        m_versionLabel = VersionLabel(m_context.folders.install);
        ShowRootPage();
        DisableCaseMenus(m_menus);
        InitTreeView();
        SetCategory(0);
    } catch (const std::exception& e) {
        m_prompt.MessageBox("Error occured. " + std::to_string(ErrorNumber(e)) + " : " + ErrorDescription(e));
    }
    RefreshView();
}

void Tarvolen::Unload() {
    try {
        // The exclusive flag lies in the case database, so it is put back to 0 while the
        // connection is still open; CloseCase comes after. A failure is told and does not stop the
        // closing.
        if (CaseIsOpen() && m_exclusive)
            m_context.CaseConnection.Execute("UPDATE MSysInfo SET Value = '0' WHERE ID = 1");
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorText(e));
    }
    m_exclusive = false;
    CloseCase();
}

void Tarvolen::ShowRootPage() {
    ShowInfoPanel("Tarvolen");
    // Hides the three panels but hands each its own text again, so the texts are still there for a
    // later show.
    for (int p = 1; p <= 3; ++p) SetStatus(p, m_status.text[static_cast<std::size_t>(p - 1)], false);
    m_host.SetProgress(0, false);
}

void Tarvolen::ShowInfoPanel(const std::string& kind) {
    // A placeholder node has the kind "Others": the panel and the case menu then stay as they
    // were.
    if (kind != "Tarvolen" && kind != "Workspace" && kind != "Project" && kind != "Case") return;
    m_panel.kind = kind;
    m_menus.caseMenuEnabled = kind == "Project" || kind == "Case";
}

// ---------------------------------------------------------------- cases open and closed

void Tarvolen::OpenCase() {
    const std::string path = m_context.CaseDatabasePath();
    m_context.CaseConnection.Open(path, db::OpenMode::ReadWrite);
    RegisterCaseUser(path);
    // Remembered only once the registration has succeeded. CloseCase and the destructor use this
    // copy, because the context may name another case by then: SelectCaseNode fills it with the
    // new case before it closes the old one.
    m_registeredCase = path;
}

void Tarvolen::CloseCase() {
    // The history was shown from the case connection, so it closes first. Selections call this
    // method whether or not a case is open.
    m_history.Close();
    m_context.CaseConnection.Close();
    m_exclusive = false;
    m_menus.accessExclusively = false;
    if (!m_registeredCase.empty()) {
        try {
            UnregisterCaseUser(m_registeredCase);
        } catch (const std::exception& e) {
            m_prompt.MessageBox(ErrorText(e));
        }
        // Forgotten even when the removal failed, so the destructor does not try the same path
        // again.
        m_registeredCase.clear();
    }
}

void Tarvolen::ReinitApplication() {
    CloseCase();
    m_context.SystemConnection.Close();
    ShowingErrors(m_prompt, ErrorWording::NumberAndDescription, [this] { InitApplication(m_context); });
}

// Gives 0 when the case may be opened and a positive number when it is held by another user. The
// flag in row 1 of MSysInfo does not decide alone: when it is 1, the test enters itself in the
// user list and DecideLock judges that list against this computer's name. The decision can also
// ask for the flag to be cleared.
int Tarvolen::TestLockMode(const std::string& caseDatabasePath) {
    // The table test's own failure is the caller's.
    {
        // The block closes this read-only probe before the read-write connection opens. A database
        // without MSysInfo has no flag and counts as free.
        db::Connection probe(caseDatabasePath, db::OpenMode::ReadOnly);
        if (!db::TableExists(probe, "MSysInfo")) return 0;
    }
    // When this window already holds the case, the list entry is its own and must outlive the
    // test.
    const bool alreadyHeld = m_registeredCase == caseDatabasePath;
    bool registered = false;
    int result = 0;
    try {
        db::Connection own(caseDatabasePath, db::OpenMode::ReadWrite);
        db::Value value = own.Scalar("SELECT Value FROM MSysInfo WHERE ID = 1");
        // A NULL value counts as 0. With a flag of 1, an error while registering or deciding
        // leaves the result at 1, so the case is refused rather than opened.
        const int flag = value.IsNull() ? 0 : static_cast<int>(std::lround(static_cast<float>(value.AsDouble())));
        result = flag;  // what a later failure returns
        if (flag == 1) {
            // The test's own connection enters the list, as a second user would.
            std::vector<std::string> users = RegisterCaseUser(caseDatabasePath);
            registered = true;
            LockDecision decision = DecideLock(flag, users, m_context.ComputerName);
            if (decision.clearFlag) own.Execute("UPDATE MSysInfo SET Value = '0' WHERE ID = 1");
            result = decision.result;
        } else {
            result = 0;
        }
    } catch (const std::exception& e) {
        m_prompt.MessageBox("TestLockMode" + ErrorDescription(e));
    }
    // A refused test takes its entry out again. After a 0 the entry stays, and SelectCaseNode goes
    // on to OpenCase, which registers the same path.
    if (registered && result > 0 && !alreadyHeld) UnregisterCaseUser(caseDatabasePath);
    return result;
}

// ---------------------------------------------------------------- the tree

void Tarvolen::InitTreeView() {
    try {
        m_tree.Clear();
        // Clear has freed the nodes that these two pointed to. m_currentNodeImage is kept, so
        // SaveNodeLeft still runs the save for the kind selected last when the root is selected
        // below.
        m_currentNode = nullptr;
        m_popupNode = nullptr;
        TreeNode* root = m_tree.AddRoot();
        db::Statement st = m_context.SystemConnection.Prepare("SELECT WorkspaceID, Name FROM Workspace ORDER BY Name");
        // The rows are read to the end first; AddProjectNodes then runs its own queries on the
        // same connection.
        std::vector<std::pair<long, std::string>> workspaces;
        while (st.Step()) workspaces.push_back({static_cast<long>(st.GetInt64(0)), st.GetText(1)});
        for (const auto& [id, name] : workspaces) {
            m_tree.AddChild(root, "A" + std::to_string(id), name, kWorkspaceImage);
            AddProjectNodes(id);
        }
        // Runs SelectRoot, so a rebuild also closes the open case and disables the case menus.
        // Node pointers taken before the rebuild are of no use to callers afterwards.
        SelectionSequence(root);
    } catch (const std::exception& e) {
        ReportError(ErrorText(e), "InitTreeView");
    }
    RefreshView();
}

// Expects a workspace node without children. Placeholder keys count from 1, so a second call on a
// filled node would meet "BufferB1A2" again and AddChild would throw. Project 17 in workspace 2
// gets the key "B17A2"; the workspace part keeps keys apart when a project belongs to several
// workspaces.
void Tarvolen::AddProjectNodes(long workspaceId) {
    const std::string wsKey = "A" + std::to_string(workspaceId);
    try {
        TreeNode* ws = m_tree.FindByKey(wsKey);
        if (!ws) return;
        for (const ProjectEntry& p : WorkspaceProjects(m_context.SystemConnection, workspaceId)) {
            const std::string key = "B" + std::to_string(p.projectId) + wsKey;
            if (!m_tree.FindByKey(key)) m_tree.AddChild(ws, key, p.name, kProjectImage);
        }
        int j = 1;
        // Each project gets one placeholder, so that it has something to expand before its cases
        // are read; NodeExpand takes it away. AddChild grows the project's list here, not the one
        // being walked.
        for (const auto& child : ws->children) {
            TreeNode* placeholder = m_tree.AddChild(child.get(), "BufferB" + std::to_string(j++) + wsKey,
                                                    kPlaceholderText, kNoImage);
            placeholder->expanded = true;
        }
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::to_string(ErrorNumber(e)) + " Error has been detected while adding projects - " +
                                ErrorDescription(e),
                            MsgButtons::OK, MsgIcon::None, "Add Projects");
    }
}

void Tarvolen::AddCaseNodes(long projectId) {
    // The keys use the context's workspace, so WorkspaceID must be set before the call. Project 17
    // in workspace 2 is looked up as "B17A2", and its case 5 becomes "C5A2".
    const std::string projectKey = "B" + std::to_string(projectId) + "A" + std::to_string(m_context.WorkspaceID);
    // A project database that cannot be opened is the caller's error.
    { db::Connection probe(m_context.ProjectDatabasePath(), db::OpenMode::ReadWrite); }
    try {
        // Without a project node the cases are still registered, but no nodes are added for them.
        TreeNode* project = m_tree.FindByKey(projectKey);
        // Each case's node as it is registered: those before an error stay.
        RegisterProjectCases(m_context.SystemConnection, m_context.ProjectDatabasePath(), projectId,
                             [&](const CaseEntry& c) {
                                 const std::string key =
                                     "C" + std::to_string(c.caseId) + "A" + std::to_string(m_context.WorkspaceID);
                                 if (project && !m_tree.FindByKey(key)) m_tree.AddChild(project, key, c.name, kCaseImage);
                             });
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::to_string(ErrorNumber(e)) + " Error has been detected while adding cases - " +
                                ErrorDescription(e),
                            MsgButtons::OK, MsgIcon::None, "Add Cases");
    }
}

void Tarvolen::NodeExpand(TreeNode* node) {
    if (!node || !m_tree.Contains(node)) return;
    node->expanded = true;
    // The placeholder is the single child of a project not yet opened, so looking at the first
    // child is enough. SelectionSequence then fills in the real children. It can also remove node
    // or rebuild the tree, so node is not used after it.
    if (TreeNode* first = node->FirstChild(); first && first->text == kPlaceholderText) m_tree.Remove(first);
    SelectionSequence(node);
    RefreshView();
}

// Moves the tree's selection without running SelectionSequence: the open case, the panel and
// m_currentNode stay. Selected() and m_currentNode can therefore differ until the next ordinary
// click.
std::string Tarvolen::RightClick(TreeNode* node) {
    m_popupNode = node;
    if (node) m_tree.SetSelected(node);
    RefreshView();
    return GetNodeKind(node);
}

void Tarvolen::NodeClick(TreeNode* node) {
    SelectionSequence(node);
    RefreshView();
}

void Tarvolen::SaveNodeLeft() {
    // Goes by the remembered image and not by m_currentNode, which a rebuild sets to null. After
    // the root there is nothing to save.
    switch (m_currentNodeImage) {
        case kWorkspaceImage: SaveWorkspaceInfo(); break;
        case kProjectImage: SaveProjectInfo(); break;
        case kCaseImage: SaveCaseInfo(); break;
        default: break;
    }
}

// Makes node the current one. Contains compares addresses without reading node, so a pointer to a
// node that has left the tree is turned away. m_currentNode and its image change last, after the
// selection has succeeded; an error leaves them as they were, although the case open before may be
// closed by then.
void Tarvolen::SelectionSequence(TreeNode* node) {
    if (!node || !m_tree.Contains(node)) return;
    const std::string kind = GetNodeKind(node);
    ShowInfoPanel(kind);
    try {
        if (kind == "Tarvolen") {
            SelectRoot(node);
        } else if (kind == "Workspace") {
            SelectWorkspace(node);
        } else if (kind == "Project") {
            if (!SelectProjectNode(node)) {
                m_host.SetBusy(false);
                return;
            }
        } else if (kind == "Case") {
            if (!SelectCaseNode(node)) {
                m_host.SetBusy(false);
                return;
            }
            // SelectCaseNode works on its own copy of the pointer and may have moved to a sibling
            // case; the tree's selection tells which one was opened.
            node = m_tree.Selected() ? m_tree.Selected() : node;
        } else {
            return;
        }
        // The steps above can change the tree, so the node is checked once more before it is
        // stored.
        if (!m_tree.Contains(node)) return;
        m_tree.SetSelected(node);
        m_currentNode = node;
        m_currentNodeImage = node->image;
        m_host.SetBusy(false);
    } catch (const std::exception& e) {
        m_host.SetBusy(false);
        ReportError(ErrorText(e), "Update Project/Case Tree View");
    }
}

void Tarvolen::SelectRoot(TreeNode*) {
    // The save runs while the case is still open. DisableCaseMenus comes before SetCategory(0),
    // which copies the state of the case commands to the shortcut buttons.
    SaveNodeLeft();
    DisableCaseMenus(m_menus);
    CloseCase();
    SetStatus(1, "Tarvolen", true);
    SetStatus(2, m_status.text[1], false);
    SetCategory(0);
}

void Tarvolen::SelectWorkspace(TreeNode* node) {
    CloseCase();
    SaveNodeLeft();
    // The node is read next, so it must have outlived the save.
    if (!m_tree.Contains(node)) return;
    // The row is found by the node's text, not by its key; the key is renewed below from the
    // identifier that was read.
    GetWorkspaceInfo(node->text);
    m_context.WorkspaceName = m_panel.workspaceName;
    m_context.WorkspaceID = m_panel.workspaceId;
    // The old children go before AddProjectNodes runs, or the placeholder keys would clash. The
    // key is set before it too, because AddProjectNodes finds the workspace node by that key.
    m_tree.RemoveChildren(node);
    m_tree.SetKey(node, "A" + std::to_string(m_context.WorkspaceID));
    AddProjectNodes(m_context.WorkspaceID);
    SetStatus(1, node->text, true);
    SetStatus(2, m_status.text[1], false);
    SetCategory(0);
}

// False tells SelectionSequence not to make the node current: it has left the tree, or the user
// agreed to delete the records of a project whose folder is missing.
bool Tarvolen::SelectProjectNode(TreeNode* node) {
    CloseCase();
    SaveNodeLeft();
    if (!m_tree.Contains(node)) return false;
    GetProjectInfo(node->key);
    // ProjectFolderExists and AddCaseNodes build their paths from the context, so the project is
    // copied there before either is called.
    m_context.ProjectName = m_panel.projectName;
    m_context.ProjectLocation = m_panel.projectLocation;
    m_context.ProjectID = m_panel.projectId;
    if (!ProjectFolderExists()) {
        if (m_prompt.Question("The selected project doesn't exsit on hard drive!\r\nDo you want to delete related "
                              "information from database?",
                              MsgIcon::None)) {
            ProjectTarget target{m_context.ProjectID, m_context.ProjectName, m_context.ProjectLocation};
            RemoveProjectFromRegistry(target, true);
            m_panel.txtProjectAuthor.clear();
            m_panel.txtProjectName.clear();
            m_panel.txtProjectDate.clear();
            m_panel.txtProjectDescripation.clear();
            return false;
        }
    }
    m_tree.RemoveChildren(node);
    // A project can stand under several workspaces, so the workspace is taken from the parent
    // node: its key "A2" gives 2. AddCaseNodes needs this number for the keys of the cases.
    m_context.WorkspaceID = std::strtol(node->parent->key.substr(1).c_str(), nullptr, 10);
    m_context.WorkspaceName = node->parent->text;
    AddCaseNodes(m_context.ProjectID);
    EnableProjectMenus(m_menus);
    SetStatus(1, node->text, true);
    SetStatus(2, m_status.text[1], false);
    SetCategory(0);
    return true;
}

bool Tarvolen::ProjectFolderExists() {
    try {
        // is_directory gives false for a missing path and throws on other errors; such an error is
        // told and counts as no folder.
        return fs::is_directory(m_context.ProjectFolder());
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorText(e), MsgButtons::OK, MsgIcon::None, "Does Project Exist?");
        return false;
    }
}

bool Tarvolen::CaseFileExists() {
    try {
        return fs::exists(m_context.CaseDatabasePath());
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorText(e));
        return false;
    }
}

// Opens the case of a node, or a sibling when the case file is gone and the user agrees to drop
// its records. The order matters: save the node left, load the new case into the context, close
// the old case, test the locks, open, upgrade, show the history. After false the tree may have
// been rebuilt, so the caller must not use node.
bool Tarvolen::SelectCaseNode(TreeNode* node) {
    SaveNodeLeft();
    if (!m_tree.Contains(node)) return false;
    m_host.SetBusy(true);
    if (!GetCaseInfo(node->key)) return false;
    std::string projectText = node->parent ? node->parent->text : m_context.ProjectName;
    CloseCase();
    bool removed = false;
    if (!CaseFileExists()) {
        if (m_prompt.MessageBox("The selected case doesn't exsit on hard drive!\r\nDo you want to delete related "
                                "information from Database?",
                                MsgButtons::YesNo, MsgIcon::Information) == MsgResult::Yes) {
            // The replacement is the project's first case, picked while node is still in the tree.
            // With the cases Base and Peak, dropping Peak moves on to Base; dropping Base gives no
            // replacement, because the first child is then the case itself.
            TreeNode* sibling = node->parent ? node->parent->FirstChild() : nullptr;
            if (sibling && (sibling->text.empty() || sibling->text == node->text)) sibling = nullptr;
            RemoveCaseFromRegistry(CaseOfNode(node));
            if (sibling) {
                node = sibling;
                // From here on the context must name the sibling, since the lock tests and
                // OpenCase take the path from it.
                if (!GetCaseInfo(node->key)) return false;
            } else {
                removed = true;
            }
        }
    }
    EnableCaseMenus(m_menus);
    // RunCommand adds a case only from a selected project, so this command is switched off again
    // after EnableCaseMenus.
    m_menus.itemEnabled["mnuCaseNewItem"] = false;
    SetStatus(1, projectText, true);
    SetStatus(2, m_status.text[1], true);
    if (removed) return false;
    SetStatus(2, node->text, true);
    // A case a running study (or a tool changing it) holds is not opened for
    // editing: the refusal names the holder as the exclusive-use one names
    // the user.
    if (const std::string holder = CaseHolder(m_context.CaseDatabasePath()); !holder.empty()) {
        m_prompt.MessageBox("The selected case is used exclusively by the following user.\r\n" + holder +
                                "\r\nNo access is allowed at this moment.",
                            MsgButtons::OK, MsgIcon::Exclamation);
        InitTreeView();
        return false;
    }
    // The user list is read again for the message, and its first entry is named. InitTreeView
    // frees node, so both refusals return at once.
    if (TestLockMode(m_context.CaseDatabasePath()) > 0) {
        std::vector<std::string> users = ReadCaseUsers(m_context.CaseDatabasePath());
        m_prompt.MessageBox("The selected case is used exclusively by the following user.\r\n" +
                                (users.empty() ? std::string() : users.front()) +
                                "\r\nNo access is allowed at this moment.",
                            MsgButtons::OK, MsgIcon::Exclamation);
        InitTreeView();
        return false;
    }
    OpenCase();
    // The mode is 1 when the project differs from that of the case opened last, or when the mode
    // stood at 3; otherwise it is 2. After a case of project P, another case of P gets 2 and a
    // case of Q gets 1. m_lastCaseProject is renewed further down, after this comparison.
    m_context.CaseOpenMode = (m_lastCaseProject != m_context.ProjectName || m_context.CaseOpenMode == 3) ? 1 : 2;
    schema::UpgradeHost host;
    host.prompt = &m_prompt;
    host.caseFolder = m_context.CasePath;
    host.projectFolder = m_context.ProjectFolder();
    host.dataFolder = m_context.folders.user;
    host.currentUser = m_context.CurrentUser;
    // Each of the two callbacks changes one half of panel 3, its text or its visibility, and
    // passes the other half on as stored.
    host.setStatusText = [this](const std::string& t) { SetStatus(3, t, m_status.visible[2]); };
    host.showStatus = [this](bool v) { SetStatus(3, m_status.text[2], v); };
    host.openInNotepad = [](const std::string& p) { OpenInNotepad(p); };
    // Needs the connection made by OpenCase, and runs before the history is shown, so the grid
    // reads the database as the upgrade left it.
    schema::UpdateCaseDatabase(m_context.CaseConnection, host, static_cast<int>(m_context.CaseOpenMode));
    m_exclusive = false;
    m_menus.accessExclusively = false;
    m_host.SetBusy(false);
    m_context.StopRecording();
    m_context.IsAutoOutput = false;
    m_lastCaseProject = m_context.ProjectName;
    SetCategory(2);
    m_history.Show(m_context.CaseConnection, m_prompt);
    m_tree.SetSelected(node);
    return true;
}

// SelectWorkspace takes the name and the identifier from the panel after this call. A read error
// is told here and does not reach it.
void Tarvolen::GetWorkspaceInfo(const std::string& name) {
    try {
        db::Recordset rs;
        rs.Open(m_context.SystemConnection, "SELECT * FROM Workspace WHERE Name = ?1", {name});
        if (rs.IsEOF()) return;
        m_panel.txtWorkspaceName = rs.GetText("Name");
        m_panel.txtWorkspaceAuthor = rs.GetText("Author");
        m_panel.txtWorkspaceDate = FormatShortDate(rs.GetDate("Date"));
        m_panel.txtWorkspaceDescription = rs.GetText("Description");
        m_panel.workspaceName = m_panel.txtWorkspaceName;
        m_panel.workspaceId = static_cast<long>(rs.GetLong("WorkspaceID"));
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorText(e), MsgButtons::OK, MsgIcon::None, "Get Workspace Info");
    }
}

void Tarvolen::GetProjectInfo(const std::string& key) {
    try {
        ReadProjectInfo(KeyIdentifier(key));
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorText(e), MsgButtons::OK, MsgIcon::None, "Get Project Info");
    }
}

// Differs from GetProjectInfo in the title of its box and in giving a result: false when the read
// threw, true even when no row was found.
bool Tarvolen::FindCurrentProject(long projectId) {
    try {
        ReadProjectInfo(projectId);
        return true;
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorText(e), MsgButtons::OK, MsgIcon::None, "Find Current Project");
        return false;
    }
}

// Without a row nothing in the panel changes, projectId included. GetCaseInfo sets that field to 0
// beforehand and so can tell that the project is missing. Errors are thrown to the two callers,
// which tell them under their own titles.
void Tarvolen::ReadProjectInfo(long projectId) {
    db::Recordset rs;
    rs.Open(m_context.SystemConnection, "SELECT * FROM Projects WHERE ProjectID = ?1", {projectId});
    if (rs.IsEOF()) return;
    m_panel.txtProjectName = rs.GetText("ProjectName");
    m_panel.txtProjectAuthor = rs.GetText("Author");
    m_panel.txtProjectLocation = rs.GetText("Location");
    m_panel.txtProjectDate = FormatShortDate(rs.GetDate("DateOfCreation"));
    m_panel.txtProjectDescripation = rs.GetText("Description");
    m_panel.projectName = m_panel.txtProjectName;
    m_panel.projectLocation = m_panel.txtProjectLocation;
    m_panel.projectId = projectId;
}

// Reads a case and then its project, first into the panel and from there into the context. Gives
// false, after a message, when either is not registered or a read failed. The case fields of the
// context are filled last, once the project is known.
bool Tarvolen::GetCaseInfo(const std::string& key) {
    try {
        db::Recordset rs;
        rs.Open(m_context.SystemConnection, "SELECT * FROM Cases WHERE CaseID = ?1", {KeyIdentifier(key)});
        if (rs.IsEOF()) throw std::runtime_error("The case of the node " + key + " is not registered.");
        m_panel.txtCaseName = rs.GetText("CaseName");
        m_panel.txtCaseAuthor = rs.GetText("Author");
        // Selecting a case makes its author the current user, which replaces a name given through
        // ChangeUser.
        m_context.CurrentUser = m_panel.txtCaseAuthor;
        m_panel.txtCaseCreation = FormatShortDate(rs.GetDate("DateOfCreation"));
        m_panel.txtLastSimulation = FormatShortDate(rs.GetDate("DateOfLastSimulation"));
        const long projectId = static_cast<long>(rs.GetLong("ProjectID"));
        m_panel.projectId = 0;  // set again by the project's row
        // The case's folder lies in its project's: without the project the
        // case is not opened. A failed read was told under its own title.
        if (!FindCurrentProject(projectId)) return false;
        if (m_panel.projectId != projectId)
            throw std::runtime_error("The project of the case " + m_panel.txtCaseName + " is not registered.");
        // ProjectFolder() is built from these fields, so they are set before caseFolder is: the
        // case Base gets the project folder followed by "/Base".
        m_context.ProjectName = m_panel.projectName;
        m_context.ProjectID = m_panel.projectId;
        m_context.ProjectLocation = m_panel.projectLocation;
        m_panel.caseName = m_panel.txtCaseName;
        m_panel.caseId = KeyIdentifier(key);
        m_panel.caseProjectId = projectId;
        m_panel.caseFolder = m_context.ProjectFolder() + "/" + m_panel.caseName;
        m_context.CaseName = m_panel.caseName;
        m_context.CaseID = m_panel.caseId;
        m_context.CasePath = m_panel.caseFolder;
    } catch (const std::exception& e) {
        // Told once, under its own title; the case is then not opened.
        m_prompt.MessageBox(ErrorText(e), MsgButtons::OK, MsgIcon::None, "Get Case Info");
        return false;
    }
    return true;
}

namespace {

// The registered project of an identifier; an empty target when none.
ProjectTarget ProjectById(db::Connection& systemDb, long projectId) {
    ProjectTarget t;
    db::Recordset rs;
    rs.Open(systemDb, "SELECT * FROM Projects WHERE ProjectID = ?1", {projectId});
    if (rs.IsEOF()) return t;
    t.projectId = projectId;
    t.name = rs.GetText("ProjectName");
    t.location = rs.GetText("Location");
    return t;
}

}  // namespace

// Reads the registry instead of the panel, so the answer fits a node that was merely
// right-clicked. A null node or one of another kind gives an empty target.
ProjectTarget Tarvolen::ProjectOfNode(const TreeNode* node) {
    if (GetNodeKind(node) != "Project") return {};
    return ProjectById(m_context.SystemConnection, KeyIdentifier(node->key));
}

// The project in the target comes from the ProjectID of the case's row, not from the parent node.
// A case without a row gives an empty target.
CaseTarget Tarvolen::CaseOfNode(const TreeNode* node) {
    CaseTarget t;
    if (GetNodeKind(node) != "Case") return t;
    db::Recordset rs;
    rs.Open(m_context.SystemConnection, "SELECT * FROM Cases WHERE CaseID = ?1", {KeyIdentifier(node->key)});
    if (rs.IsEOF()) return t;
    t.caseId = KeyIdentifier(node->key);
    t.name = rs.GetText("CaseName");
    t.project = ProjectById(m_context.SystemConnection, static_cast<long>(rs.GetLong("ProjectID")));
    return t;
}

void Tarvolen::SelectProject(const std::string& workspace, const std::string& project) {
    try {
        TreeNode* root = m_tree.Root();
        TreeNode* ws = root ? root->ChildByText(workspace) : nullptr;
        if (!ws) return;
        // Selecting the workspace replaces its project nodes, so the project is looked up after it
        // and not before.
        SelectionSequence(ws);
        if (TreeNode* p = ws->ChildByText(project)) NodeExpand(p);
    } catch (const std::exception&) {
        m_prompt.MessageBox("Error has been detected while selecting project. Please check.");
    }
    RefreshView();
}

void Tarvolen::SelectCase(const std::string& workspace, const std::string& project, const std::string& caseName) {
    try {
        TreeNode* root = m_tree.Root();
        TreeNode* ws = root ? root->ChildByText(workspace) : nullptr;
        if (!ws) return;
        SelectionSequence(ws);
        TreeNode* p = ws->ChildByText(project);
        if (!p) {
            // Without a node for the project, the projects are refreshed, the window gets about
            // 100 ms for its events and the method ends with the case unselected.
            CallProjectRefresh();
            m_host.Pause(100);
            return;
        }
        NodeExpand(p);
        // NodeExpand selects the project, which can take p out of the tree when its folder is
        // missing, so p is read only if it is still there.
        TreeNode* c = m_tree.Contains(p) ? p->ChildByText(caseName) : nullptr;
        if (!c) {
            CallProjectRefresh();
            m_host.Pause(100);
            return;
        }
        SelectionSequence(c);
    } catch (const std::exception&) {
        m_prompt.MessageBox("Error has been detected while selecting case. Please check.");
    }
    RefreshView();
}

void Tarvolen::NameBoxLostFocus() {
    // Runs the whole selection again for the current node: what was typed is saved by SaveNodeLeft
    // and the panel is then read anew. For a case node this also closes the case and opens it
    // again.
    if (m_currentNode && m_tree.Contains(m_currentNode)) SelectionSequence(m_currentNode);
    RefreshView();
}

// ---------------------------------------------------------------- shortcut bar

void Tarvolen::SetCategory(int index) {
    m_menus.checkedCategory = index;
    m_menus.buttons = ShortcutButtonsOf(index);
    m_menus.buttonEnabled.fill(true);
    // In category 0, buttons 4 to 7 follow the case commands: button 4 has the state of
    // mnuCaseNewItem, button 7 that of mnuCaseDeleteItem. The states are copied, so a change of
    // the menus shows on the buttons only after another call.
    if (index == 0) {
        const char* caseItems[4] = {"mnuCaseNewItem", "mnuCaseLoadItem", "mnuCaseRemoveItem", "mnuCaseDeleteItem"};
        for (int i = 0; i < 4; ++i) m_menus.buttonEnabled[static_cast<std::size_t>(4 + i)] = m_menus.ItemEnabled(caseItems[i]);
    }
}

void Tarvolen::SetRunBusy(bool busy) { m_menus.runBusy = busy; }

void Tarvolen::CategoryClick(int index) {
    if (index < 0 || index >= kShortcutCategories || m_menus.runBusy) return;
    switch (index) {
        // The im/ex and simu boxes lay out no buttons: the row shown stays
        // until the command checks its own category.
        case 3:
            m_menus.checkedCategory = 3;
            RunCommand("mnuTQImEx");
            // Still 3 when the command ended without choosing a category, as after an error; -1
            // then stands for no category.
            if (m_menus.checkedCategory == 3) m_menus.checkedCategory = -1;
            break;
        case 4:
            m_menus.checkedCategory = 4;
            RunCommand("mnuStartSimulationItem");
            // While a run started by the command is going on, the box stays checked.
            if (m_menus.checkedCategory == 4 && !m_menus.runBusy) m_menus.checkedCategory = -1;
            break;
        default: SetCategory(index); break;
    }
    RefreshView();
}

void Tarvolen::ShortcutClick(int button) {
    const int category = m_menus.checkedCategory;
    // Categories 3 and 4 leave the buttons of an earlier category on show, so clicks on them are
    // ignored, as they are with no category (-1).
    if (category < 0 || category == 3 || category == 4 || button < 0 || button >= kShortcutButtons ||
        m_menus.runBusy)
        return;
    const ShortcutButton& b = m_menus.buttons[static_cast<std::size_t>(button)];
    if (b.command.empty() || !m_menus.buttonEnabled[static_cast<std::size_t>(button)]) return;
    RunCommand(b.command);
}

// ---------------------------------------------------------------- commands

void Tarvolen::OpenMenuForm(const MenuEntry& entry) {
    OpenWithHourglass(FormRequest{entry.form, PlainCaption(entry.caption), entry.members}, entry.busy, entry.loadOnly,
                      entry.wait);
}

// Works in two phases: loading, until the window is shown, and the time until Open returns. busy
// puts the hourglass on for the first; unless loadOnly is set, m_mainWindowBusy marks the second.
// With busy alone the calls are SetBusy(true), at the showing SetBusy(false) and
// m_mainWindowBusy(true), and at the end m_mainWindowBusy(false) and SetBusy(false).
bool Tarvolen::OpenWithHourglass(const FormRequest& request, bool busy, bool loadOnly, bool wait) {
    if (busy) m_host.SetBusy(true);
    if (wait) SetStatus(3, "Please wait...", true);
    bool loaded = false, mainBusy = false;
    const auto endLoad = [&] {
        // endLoad can be called twice, through m_windowShown and by the line after Open, which
        // covers a form that showed no window. The second call must do nothing, or the main window
        // would be marked busy again.
        if (loaded) return;
        loaded = true;
        if (wait) SetStatus(3, "", false);
        if (!busy) return;
        m_host.SetBusy(false);
        if (!loadOnly && m_mainWindowBusy) {
            m_mainWindowBusy(true);
            mainBusy = true;
        }
    };
    const auto end = [&] {
        // endLoad refers to locals of this function, so the callback is taken back before they go
        // out of scope, on the exception path as well.
        if (m_windowShown) m_windowShown({});
        if (mainBusy) m_mainWindowBusy(false);
        if (busy) m_host.SetBusy(false);
    };
    if (m_windowShown) m_windowShown(endLoad);
    bool opened = false;
    try {
        opened = m_openers.Open(request, m_prompt);
    } catch (...) {
        end();
        throw;
    }
    endLoad();
    end();
    return opened;
}

// Ids whose menu entry has an action other than Shell open their form straight from the menu
// table; the rest are compared one by one below. An id with an empty branch is accepted and does
// nothing, while one without a branch ends in the throw. Exceptions of a command are told here and
// do not reach the caller.
void Tarvolen::RunCommand(const std::string& id) {
    if (m_menus.runBusy) return;  // the run ends first
    try {
        const MenuEntry* entry = FindMenuEntry(id);
        if (entry && entry->action != MenuAction::Shell) {
            if (entry->action == MenuAction::Report) {
                // Reports need a successful simulation, and those with a resultKind need their
                // result files too. CheckResultFiles is handed the prompt, so no message follows
                // here when it refuses.
                if (!IsSimulationSuccessful(m_context, "")) {
                    m_prompt.MessageBox("Simulation is not conducted or not successful!", MsgButtons::OK,
                                        MsgIcon::Exclamation);
                    return;
                }
                if (!entry->resultKind.empty() && !CheckResultFiles(m_context, entry->resultKind, m_prompt)) return;
            }
            OpenMenuForm(*entry);
            // CategoryClick finds category 2 checked after this and so leaves it in place.
            if (id == "mnuTQImEx") SetCategory(2);
            // A run started by the form checks it when the run has ended.
            if (id == "mnuStartSimulationItem" && !m_menus.runBusy) SetCategory(5);
            RefreshView();
            return;
        }
        auto openShellForm = [&](const std::string& form, const std::string& caption,
                                 std::vector<std::pair<std::string, std::string>> members = {}) {
            return m_openers.Open(FormRequest{form, caption, std::move(members)}, m_prompt);
        };
        if (id == "mnuWSNew") {
            openShellForm("WorkspaceNew", "New WorkSpace");
            // The tree is read again whatever the form gave back, which also closes the open case.
            InitTreeView();
        } else if (id == "mnuWSDelete" || id == "pop.ws.unload") {
            if (m_prompt.MessageBox("All workpsace-project relation info will be deleted. Do you want to continue?",
                                    MsgButtons::YesNo) == MsgResult::Yes)
                UnloadWorkspace();
            InitTreeView();
        } else if (id == "pop.ws.edit") {
            TreeNode* node = m_tree.Selected();
            if (GetNodeKind(node) != "Workspace") return;
            // A right click selects the node without filling the context, so the workspace is
            // taken from the node itself: the key "A2" gives 2.
            m_context.WorkspaceID = std::strtol(node->key.substr(1).c_str(), nullptr, 10);
            m_context.WorkspaceName = node->text;
            OpenWithHourglass(FormRequest{"frmAssignProj", "Edit Workspace", {}}, true, true, false);
            InitTreeView();
        } else if (id == "pop.ws.cancel") {
        } else if (id == "mnuExportWSProj") {
            ExportRelations(true);
        } else if (id == "mnuProjCase") {
            ExportRelations(false);
        } else if (id == "mnuProjectNewItem") {
            openShellForm("ProjectNew", "New Project");
            InitTreeView();
        } else if (id == "mnuProjectLoadItem") {
            ProjectLoad();
        } else if (id == "mnuProjectRemoveItem") {
            ProjectUnload();
        } else if (id == "mnuProjectRefresh") {
            ProjectRefresh();
        } else if (id == "mnuProjectDeleteItem") {
            ProjectDestroy();
        } else if (id == "mnuCaseNewItem") {
            TreeNode* node = m_tree.Selected();
            if (GetNodeKind(node) != "Project") return;
            m_context.ProjectName = std::string(TrimBlanks(node->text));
            m_context.ProjectLocation = std::string(TrimBlanks(m_panel.txtProjectLocation));
            m_context.ProjectID = KeyIdentifier(node->key);
            openShellForm("CaseNew", "Add New Case", {{"key", node->key}});
        } else if (id == "mnuCaseLoadItem") {
            CaseLoad();
        } else if (id == "mnuCaseRemoveItem") {
            CaseUnload();
        } else if (id == "mnuCaseDeleteItem") {
            CaseDestroy();
        } else if (id == "mnuCaseCreateRTItem") {
            openShellForm("CreateRTDialog", "Create RT");
        } else if (id == "munCaseDefinition" || id == "munCaseDefinition2") {
            OpenWithHourglass(FormRequest{"frmCaseDefinition", "Case Definition", {}}, true, false, false);
        } else if (id == "mnuCaseOpenExclusively") {
            AccessExclusively();
        } else if (id == "mnuUser") {
            ChangeUser();
        } else if (id == "mnuExit") {
            // Quit ends the program at once, so the system database is closed before it.
            m_context.SystemConnection.Close();
            m_host.Quit(0);
        } else if (id == "mnuRunCaseMngtMacro") {
            CaseManagementMacro();
        } else if (id == "mnuNetworkGenerator") {
        } else if (id == "mnuCRRAllocation") {
            // Unlike the reports from the menu table, this one may go on without a successful
            // simulation if the user agrees.
            if (!IsSimulationSuccessful(m_context, "") &&
                !m_prompt.Question("Simulation is not conducted or not successful!\r\nContinue?", MsgIcon::Exclamation))
                return;
            openShellForm("ReportCRRFTR", "CRR Allocation");
        } else if (id == "menuBatchMode") {
            // A batch run leaves no case open: the tree is built anew.
            openShellForm("frmBatchMode", "Batch Mode Simulation");
            InitTreeView();
        } else if (id == "mnuHelpContents") {
            // The help document opens with the desktop's program; a failure is not reported.
            OpenWithDesktop(m_context.InstallFile("Tarvolen.pdf"));
        } else if (id == "mnuAbout") {
            openShellForm("AboutTQ", "About Tarvolen");
        } else if (id == "pop.info.add") {
            RevisionAddRecord();
        } else {
            throw std::logic_error("Unknown command " + id);
        }
    } catch (const std::exception& e) {
        // The error may have come while a form was loading or a case was being selected, with the
        // hourglass still on.
        m_host.SetBusy(false);
        m_prompt.MessageBox(ErrorText(e));
    }
    RefreshView();
}

void Tarvolen::ChangeUser() {
    auto answer = m_prompt.InputBox("Current user:", "", m_context.CurrentUser);
    // Closing the box, an empty text and blanks alone all keep the old name. An accepted name is
    // stored as typed, with any blanks around it.
    if (!answer || TrimBlanks(*answer).empty()) {
        m_prompt.MessageBox("User name does not change.", MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    m_context.CurrentUser = *answer;
}

void Tarvolen::AccessExclusively() {
    if (!CaseIsOpen()) return;  // nothing to hold without an open case
    // The command is a switch: when the case is already held, the flag goes back to 0 and panel 2
    // shows the plain case name again.
    if (m_exclusive) {
        m_exclusive = false;
        m_menus.accessExclusively = false;
        m_context.CaseConnection.Execute("UPDATE MSysInfo SET Value = '0' WHERE ID = 1");
        SetStatus(2, m_context.CaseName, true);
        return;
    }
    // The user list is judged before the flag is set. DecideExclusive can ask for the user's
    // consent, refuse, or both; the question comes first, and No ends the command without a
    // further message.
    std::vector<std::string> users = ReadCaseUsers(m_context.CaseDatabasePath());
    const ExclusiveDecision decision = DecideExclusive(users, m_context.ComputerName);
    if (decision.askFirst && !m_prompt.Question("The Access database of current case is possibly used by other "
                                                "applications.\r\nContinue anyway?",
                                                MsgIcon::Exclamation))
        return;
    if (decision.refuse) {
        m_prompt.MessageBox("The case cannot be accessed exclusively because of the existing access by the "
                            "following user.\r\n" +
                                DistinctUserLines(users),
                            MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    m_exclusive = true;
    m_menus.accessExclusively = true;
    // This is the value that TestLockMode reads when the case is selected from another running
    // program.
    m_context.CaseConnection.Execute("UPDATE MSysInfo SET Value = '1' WHERE ID = 1");
    m_prompt.MessageBox("The current database is exclusively used by this PC and cannot be accessed by other Tarvolen "
                        "application.",
                        MsgButtons::OK, MsgIcon::Information);
    // Marks the held case with a star: "Base" becomes "* Base".
    SetStatus(2, "* " + m_status.text[1], true);
}

void Tarvolen::ExportRelations(bool workspaces) {
    const std::string name = workspaces ? "Workspace_Project Relation Info.csv" : "Project_Case Relation Info.csv";
    auto path = m_prompt.SaveFileDialog("Save As", "(*.csv)|*.csv", m_context.folders.user, name);
    if (!path) return;
    try {
        if (workspaces) WriteWorkspaceProjectExport(m_context.SystemConnection, *path);
        else WriteProjectCaseExport(m_context.SystemConnection, *path);
    } catch (const std::exception& e) {
        // A file the system will not let us write (error 70).
        if (VbErrorNumber(ErrorDescription(e)) == 70) {
            m_prompt.MessageBox("Selected output file has been opened. Please close it or choose another output name.");
            return;
        }
        m_prompt.MessageBox(std::string("Error has been detected while creating ") +
                            (workspaces ? "workspace-project" : "project-case") + " relation Info. Error: " +
                            ErrorDescription(e));
        return;
    }
    // Reached only after a complete export, since a cancelled dialog and both kinds of failure
    // return above.
    OpenInExcel(*path, m_prompt);
}

void Tarvolen::CaseManagementMacro() {
    auto path = m_prompt.OpenFileDialog("Open", "(*.txt)|*.txt", m_context.CasePath);
    if (!path) return;
    // The service is an empty std::function until it is registered. Calling it then would throw
    // std::bad_function_call, which the silent handler below would hide from the user.
    if (!m_openers.services.runCaseMngtMacro) {
        m_prompt.MessageBox("Case Management Macro is not available in this build.", MsgButtons::OK,
                            MsgIcon::Information);
        return;
    }
    // The macro reports its own steps; an error of the command ends it silently.
    try {
        // A result of 0 means done, and the rebuild of the tree then also closes the open case.
        // After another number the tree and the case stay.
        if (m_openers.services.runCaseMngtMacro(*path, m_host) == 0) InitTreeView();
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------- revision grid

void Tarvolen::RevisionDoubleClick(std::size_t row, int column) {
    try {
        // The edit is given the case name as well as the cell. An error is told, and the view is
        // redrawn either way.
        m_history.EditCell(row, column, m_context.CaseName, m_prompt);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorText(e));
    }
    RefreshView();
}

void Tarvolen::RevisionHeaderClick(int column) {
    // Has no error box, unlike the methods that edit, add or delete records: an exception would
    // reach the caller.
    m_history.SortByColumn(column);
    RefreshView();
}

void Tarvolen::RevisionAddRecord() {
    try {
        // The record is entered under the current user: the author set by GetCaseInfo, or the name
        // that ChangeUser put in its place.
        m_history.AddRecord(m_context.CurrentUser);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorText(e));
    }
    RefreshView();
}

void Tarvolen::RevisionDeleteRecords(const std::vector<std::size_t>& rows) {
    try {
        m_history.DeleteRecords(rows);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorText(e));
    }
    // Redrawn after an error as well, because some of the rows may be gone by then.
    RefreshView();
}

}  // namespace tq::app
