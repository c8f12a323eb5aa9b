// The main window's logic: its load, the workspace/project/case tree and its
// selection sequence, opening a case with the exclusive-use test and the
// schema upgrade, the information panel, the menus and shortcut bar, and the
// workspace, project and case commands. The Qt window draws what this holds
// and hands every event back; tests drive it directly.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/core/shell/MenuTable.h"
#include "app/core/shell/RevisionHistory.h"
#include "app/core/shell/ShellTree.h"

namespace tq::app {

struct AppContext;
class Prompt;
class ShellHost;
class FormOpeners;
struct FormRequest;

// The fields of the information panel, as the boxes show them; the window
// writes what the user types back into them.
struct InfoPanel {
    std::string kind = "Tarvolen";  // "Tarvolen", "Workspace", "Project", "Case"
    std::string txtWorkspaceName, txtWorkspaceAuthor, txtWorkspaceDate, txtWorkspaceDescription;
    std::string txtProjectName, txtProjectAuthor, txtProjectLocation, txtProjectDate, txtProjectDescripation;
    std::string txtCaseName, txtCaseAuthor, txtCaseCreation, txtLastSimulation;
    // What the panel was filled from.
    long workspaceId = 0;
    std::string workspaceName;
    long projectId = 0;
    std::string projectName, projectLocation;
    long caseId = 0;
    std::string caseName, caseFolder;
    long caseProjectId = 0;
};

struct StatusPanels {
    std::array<std::string, 3> text{};
    std::array<bool, 3> visible{};
};

// A project or case picked by a tree node, read from the registry.
struct ProjectTarget {
    long projectId = 0;
    std::string name, location;
    std::string Folder() const { return location + "/" + name; }
};
struct CaseTarget {
    long caseId = 0;
    std::string name;
    ProjectTarget project;
    std::string Folder() const { return project.Folder() + "/" + name; }
};

class Tarvolen {
public:
    Tarvolen(AppContext& context, Prompt& prompt, ShellHost& host, FormOpeners& openers);
    ~Tarvolen();

    // The window's load and unload (closing the window).
    void Load();
    void Unload();

    // Public members other forms call.
    void InitTreeView();
    void SelectProject(const std::string& workspace, const std::string& project);
    void SelectCase(const std::string& workspace, const std::string& project, const std::string& caseName);
    void CallProjectRefresh();

    // Tree events.
    void NodeClick(TreeNode* node);  // the selection sequence
    void NodeExpand(TreeNode* node);
    // Right button: the node under the pointer becomes the tree's selected
    // item and the pop-up node; gives the pop-up menu's kind.
    std::string RightClick(TreeNode* node);
    // The name box of the project or case page lost the focus.
    void NameBoxLostFocus();

    // A menu, pop-up or shortcut command by id (MenuTable). Pop-up commands
    // act on the node under the pointer, which RightClick made the tree's
    // selected item.
    void RunCommand(const std::string& id);
    void CategoryClick(int index);
    void ShortcutClick(int button);
    // The engine runs (true) or has ended: while it runs no menu command,
    // category or shortcut button does anything, so that the case it writes
    // into stays open and whole.
    void SetRunBusy(bool busy);
    // How the window tells that a form opened from a menu has shown: watch(f)
    // calls f once when the next window of the program shows; watch({})
    // forgets it. Without a watch a form counts as loaded when it closes.
    void SetWindowShownWatch(std::function<void(std::function<void()>)> watch) { m_windowShown = std::move(watch); }
    // The hourglass over the main window alone (not over the form it opened).
    void SetMainWindowPointer(std::function<void(bool busy)> pointer) { m_mainWindowBusy = std::move(pointer); }
    bool RunBusy() const { return m_menus.runBusy; }

    // Revision grid events.
    void RevisionDoubleClick(std::size_t row, int column);
    void RevisionHeaderClick(int column);
    void RevisionAddRecord();
    void RevisionDeleteRecords(const std::vector<std::size_t>& rows);

    ShellTree& Tree() { return m_tree; }
    InfoPanel& Panel() { return m_panel; }
    const MenuState& Menus() const { return m_menus; }
    const StatusPanels& Status() const { return m_status; }
    RevisionHistory& History() { return m_history; }
    const std::string& VersionText() const { return m_versionLabel; }
    TreeNode* CurrentNode() const { return m_currentNode; }
    AppContext& Context() { return m_context; }
    Prompt& GetPrompt() { return m_prompt; }
    ShellHost& Host() { return m_host; }
    FormOpeners& Openers() { return m_openers; }
    bool CaseIsOpen() const;

    // Helpers shared by the commands and forms of the shell.
    ProjectTarget ProjectOfNode(const TreeNode* node);
    CaseTarget CaseOfNode(const TreeNode* node);
    // Closes the case connection (and gives up this process's entry in its
    // user list).
    void CloseCase();
    // Opens the case connection on the case database of CasePath and
    // registers this process as its user.
    void OpenCase();
    // 1 when another TQ holds the case exclusively; clears a stale flag.
    int TestLockMode(const std::string& caseDatabasePath);
    // Closes both connections and runs InitApplication again.
    void ReinitApplication();
    void ShowRootPage();
    void SetStatus(int panel, const std::string& text, bool visible);
    void SetCategory(int index);

    // Commands (public for the forms and tests).
    void UnloadWorkspace();
    void SaveWorkspaceInfo();
    void ProjectLoad();
    void ProjectRefresh();
    // Refresh's steps: the project's row and cases registered anew from its
    // folder. Throws at the first step that fails.
    void RefreshProjectRegistration();
    bool RefreshAllowed();
    // Unload and Destroy act on the project node selected in the tree; with
    // another node selected they do nothing.
    void ProjectUnload();
    void ProjectDestroy();
    bool ProjectNodeSelected();
    void SaveProjectInfo();
    void CaseLoad();
    void CaseUnload();
    void CaseDestroy();
    void SaveCaseInfo();
    void AccessExclusively();
    void ChangeUser();
    void ExportRelations(bool workspaces);
    void CaseManagementMacro();

private:
    void SelectionSequence(TreeNode* node);
    void SaveNodeLeft();
    void SelectRoot(TreeNode* node);
    void SelectWorkspace(TreeNode* node);
    bool SelectProjectNode(TreeNode* node);
    bool SelectCaseNode(TreeNode* node);
    // Whether the current project's folder, and the case database of
    // CasePath, exist; an error is told and counts as missing.
    bool ProjectFolderExists();
    bool CaseFileExists();
    void ShowInfoPanel(const std::string& kind);
    void AddProjectNodes(long workspaceId);
    void AddCaseNodes(long projectId);
    void GetWorkspaceInfo(const std::string& name);
    void GetProjectInfo(const std::string& key);
    // The project of a case into the panel; false after the error was shown.
    bool FindCurrentProject(long projectId);
    // The project row's fields into the panel; throws on a database error.
    void ReadProjectInfo(long projectId);
    // False (after its "Get Case Info" box) when the case's row or project
    // cannot be read.
    bool GetCaseInfo(const std::string& key);
    void RemoveProjectFromRegistry(const ProjectTarget& project, bool hadCases);
    void RemoveCaseFromRegistry(const CaseTarget& target);
    void OpenMenuForm(const MenuEntry& entry);
    // Opens a form with the hourglass: on everything while it loads, then
    // (unless loadOnly) on the main window until it closes; "Please wait..."
    // in panel 3 while it loads when wait.
    bool OpenWithHourglass(const FormRequest& request, bool busy, bool loadOnly, bool wait);
    void RefreshView();
    void ReportError(const std::string& text, const std::string& title);

    AppContext& m_context;
    Prompt& m_prompt;
    ShellHost& m_host;
    std::function<void(std::function<void()>)> m_windowShown;
    std::function<void(bool)> m_mainWindowBusy;
    FormOpeners& m_openers;
    ShellTree m_tree;
    InfoPanel m_panel;
    MenuState m_menus;
    StatusPanels m_status;
    RevisionHistory m_history;
    std::string m_versionLabel;
    TreeNode* m_currentNode = nullptr;
    int m_currentNodeImage = 0;
    TreeNode* m_popupNode = nullptr;
    std::string m_lastCaseProject;
    bool m_exclusive = false;
    std::string m_registeredCase;  // case database this process is listed as a user of
};

}  // namespace tq::app
