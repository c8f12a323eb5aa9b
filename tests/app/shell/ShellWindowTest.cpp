// The main window's logic: start, tree, case opening with the exclusive-use
// test and the upgrade, revision history, menus and the registry commands.
#include <unistd.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "CaseHeldElsewhere.h"
#include "ShellFixture.h"
#include "TestFiles.h"
#include "app/core/shell/CaseUsers.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/ShellForms.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"

namespace fs = std::filesystem;
using namespace tq::app;
using namespace tq::app::testing;
using tq::db::Connection;

namespace {

bool HasMessage(const std::vector<std::string>& messages, const std::string& text) {
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}

std::string Flag(const std::string& caseFolder) {
    Connection c(caseFolder + "/" + kCaseDBName);
    return c.Scalar("SELECT Value FROM MSysInfo WHERE ID = 1").AsText();
}

void SetFlag(const std::string& caseFolder, const std::string& value) {
    Connection c(caseFolder + "/" + kCaseDBName);
    c.Execute("UPDATE MSysInfo SET Value = ?1 WHERE ID = 1", {value});
}

}  // namespace

class ShellWindowTest : public ShellFixture {};

TEST_F(ShellWindowTest, StartCreatesTheDefaultWorkspaceAndReadsTheVersion) {
    // A system database without Workspace and WSProjRelation.
    fs::create_directories(context.folders.user);
    fs::copy_file(root / "install" / kSystemDBName, context.SystemDatabasePath());
    {
        Connection s(context.SystemDatabasePath());
        s.Execute("DROP TABLE Workspace");
        s.Execute("DROP TABLE WSProjRelation");
    }
    fs::remove(root / "install" / "About.txt");
    context.CurrentUser.clear();
    Tarvolen& w = StartWindow();
    // The user is the case's author once a case is opened, or the User command's answer.
    EXPECT_EQ(context.CurrentUser, "");
    Connection& s = context.SystemConnection;
    EXPECT_EQ(s.Scalar("SELECT COUNT(*) FROM Workspace").AsInt64(), 1);
    EXPECT_EQ(s.Scalar("SELECT Name FROM Workspace WHERE WorkspaceID = 1").AsText(), "Default");
    EXPECT_EQ(s.Scalar("SELECT Date FROM Workspace").AsText(), "2000-01-01 00:00:00");
    EXPECT_EQ(s.Scalar("SELECT Author FROM Workspace").AsText(), "");
    EXPECT_EQ(s.Scalar("SELECT Description FROM Workspace").AsText(),
              "This is the default workspace to place newly added project.");
    EXPECT_TRUE(tq::db::TableExists(s, "WSProjRelation"));
    EXPECT_EQ(w.VersionText(), "About.txt is missing!");
    EXPECT_EQ(GetNodeKind(w.Tree().Selected()), "Tarvolen");
    EXPECT_EQ(w.Status().text[0], "Tarvolen");
}

TEST_F(ShellWindowTest, FirstStartCopiesTheSystemDatabaseAndShowsTheVersion) {
    Tarvolen& w = StartWindow();
    EXPECT_TRUE(fs::exists(context.SystemDatabasePath()));
    EXPECT_EQ(w.VersionText(), "Version 1.2.3");
}

TEST_F(ShellWindowTest, ASystemDatabaseThatCannotBeHadIsToldByItsSetUpAndThenByTheLoad) {
    fs::remove(root / "install" / kSystemDBName);
    StartWindow();
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
    // The set-up's own box: "<number> <description>"; the load goes on and
    // fails on the closed system connection with its own wording.
    EXPECT_EQ(messages[0].rfind(std::to_string(tq::db::kUnspecifiedErrorNumber) + " The system database template ", 0), 0u);
    EXPECT_EQ(messages[1].rfind("Error occured. ", 0), 0u);
    EXPECT_FALSE(context.SystemConnection.IsOpen());
}

TEST_F(ShellWindowTest, TreeKeysPlaceholdersAndCaseRegistration) {
    StartWindow();
    RegisterProject("P1", {"C1"});
    window->InitTreeView();
    TreeNode* ws = Node({"Default"});
    ASSERT_NE(ws, nullptr);
    EXPECT_EQ(ws->key, "A1");
    TreeNode* p = Node({"Default", "P1"});
    ASSERT_NE(p, nullptr);
    const long projectId = context.SystemConnection.Scalar("SELECT ProjectID FROM Projects").AsInt64();
    EXPECT_EQ(p->key, "B" + std::to_string(projectId) + "A1");
    ASSERT_EQ(p->children.size(), 1u);
    EXPECT_EQ(p->children[0]->text, "Buffer_ZUQ");
    EXPECT_EQ(p->children[0]->key, "BufferB1A1");

    // A case only in the system database gets no node; one only in the
    // project database is registered on selection.
    context.SystemConnection.Execute("INSERT INTO Cases (CaseName, ProjectID) VALUES ('Ghost', ?1)", {projectId});
    Click({"Default", "P1"});
    p = Node({"Default", "P1"});
    ASSERT_EQ(p->children.size(), 1u);
    EXPECT_EQ(p->children[0]->text, "C1");
    const long caseId =
        context.SystemConnection.Scalar("SELECT CaseID FROM Cases WHERE CaseName = 'C1'").AsInt64();
    EXPECT_EQ(p->children[0]->key, "C" + std::to_string(caseId) + "A1");
    EXPECT_EQ(window->Status().text[0], "P1");
    EXPECT_TRUE(window->Menus().ItemEnabled("mnuCaseNewItem"));
    EXPECT_FALSE(window->Menus().ItemEnabled("mnuCaseRemoveItem"));
    // A click selects a project without expanding it; expanding shows its cases.
    window->InitTreeView();
    window->NodeClick(Node({"Default", "P1"}));
    p = Node({"Default", "P1"});
    EXPECT_EQ(window->CurrentNode(), p);
    EXPECT_FALSE(p->expanded);
    window->NodeExpand(p);
    EXPECT_TRUE(Node({"Default", "P1"})->expanded);
}

TEST_F(ShellWindowTest, TheCaseMenuIsOnForProjectAndCasePagesOnly) {
    StartWindow();
    RegisterProject("P1", {"C1"});
    window->InitTreeView();
    EXPECT_FALSE(window->Menus().caseMenuEnabled);
    const std::vector<std::pair<std::vector<std::string>, bool>> steps = {
        {{"Default", "P1"}, true}, {{"Default", "P1", "C1"}, true}, {{"Default"}, false}, {{"Default", "P1"}, true}};
    for (const auto& [path, on] : steps) {
        Click(path);
        EXPECT_EQ(window->Menus().caseMenuEnabled, on) << path.back();
    }
    window->InitTreeView();
    EXPECT_FALSE(window->Menus().caseMenuEnabled);
}

TEST_F(ShellWindowTest, ACaseRegistrationErrorKeepsTheCasesRegisteredBeforeIt) {
    StartWindow();
    RegisterProject("P1", {"A1", "B1", "C1"});
    // The system database refuses the second case of the project's list.
    context.SystemConnection.Execute(
        "CREATE TRIGGER RefuseB1 BEFORE INSERT ON Cases WHEN NEW.CaseName = 'B1' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    window->InitTreeView();
    Click({"Default", "P1"});
    ASSERT_FALSE(prompt.Shown().empty());
    EXPECT_EQ(prompt.Shown().back().title, "Add Cases");
    EXPECT_NE(prompt.Shown().back().text.find(" Error has been detected while adding cases - "), std::string::npos);
    // The row and node of the case before the error stay; none after it.
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName = 'A1'").AsInt64(), 1);
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName = 'C1'").AsInt64(), 0);
    TreeNode* p = Node({"Default", "P1"});
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->children.size(), 1u);
    EXPECT_EQ(p->children[0]->text, "A1");
}

TEST_F(ShellWindowTest, EmptyRegistryExportsNotesAndHeaderOnly) {
    StartWindow();
    const std::string path = (root / "ws.csv").string();
    prompt.QueuePath(path);
    window->RunCommand("mnuExportWSProj");
    // The save dialog has no title of its own; it offers the export's name.
    EXPECT_EQ(LastDialog().title, "Save As");
    EXPECT_EQ(LastDialog().proposedName, "Workspace_Project Relation Info.csv");
    EXPECT_EQ(ReadWholeFile(path),
              "Note1: Only valid projects in the availble workspaces are counted in this Info.\r\n"
              "Note2: This table is only for informational usage.\r\n\r\nWorkspace Name,Project Name\r\n");
    RegisterProject("P,1", {"C\"1"});
    window->InitTreeView();
    Click({"Default", "P,1"});
    prompt.QueuePath(path);
    window->RunCommand("mnuProjCase");
    EXPECT_NE(ReadWholeFile(path).find("\"P,1\",\"C\"\"1\"\r\n"), std::string::npos);
}

// A file that cannot be written for want of permission is told as a file
// held open; other failures name the export.
TEST_F(ShellWindowTest, ARelationExportThatCannotWriteItsFileSaysWhy) {
    const std::string denied = "/sys/tq_relation_probe.csv";
    {
        std::ofstream probe(denied);
        if (probe) {
            fs::remove(denied);
            GTEST_SKIP() << "/sys takes new files here";
        }
    }
    StartWindow();
    struct Case {
        const char* command;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"mnuExportWSProj", denied,
         "Selected output file has been opened. Please close it or choose another output name."},
        {"mnuProjCase", "/sys/tq_relation_probe2.csv",
         "Selected output file has been opened. Please close it or choose another output name."},
        {"mnuExportWSProj", (root / "no such folder" / "ws.csv").string(),
         "Error has been detected while creating workspace-project relation Info. Error: "},
        {"mnuProjCase", (root / "no such folder" / "pc.csv").string(),
         "Error has been detected while creating project-case relation Info. Error: "},
    };
    for (const Case& c : cases) {
        prompt.QueuePath(c.path);
        window->RunCommand(c.command);
        const std::vector<std::string> messages = Messages();
        ASSERT_FALSE(messages.empty()) << c.command;
        EXPECT_EQ(messages.back().substr(0, c.message.size()), c.message) << c.command << " " << c.path;
        EXPECT_FALSE(fs::exists(c.path)) << c.path;
    }
}

TEST_F(ShellWindowTest, OpeningACaseUpgradesShowsHistoryAndHoldsTheCase) {
    StartWindow();
    RegisterProject("P1", {"C1", "C2"});
    RegisterProject("P2", {"D1"});
    window->InitTreeView();
    Click({"Default", "P1"});
    Click({"Default", "P1", "C1"});
    ASSERT_TRUE(window->CaseIsOpen()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(context.CaseOpenMode, 1);
    EXPECT_EQ(window->Status().text[1], "C1");
    EXPECT_EQ(window->Status().text[0], "P1");
    EXPECT_EQ(window->Panel().kind, "Case");
    EXPECT_TRUE(window->History().IsOpen());
    EXPECT_FALSE(window->Menus().ItemEnabled("mnuCaseNewItem"));
    EXPECT_TRUE(window->Menus().ItemEnabled("mnuCaseDeleteItem"));
    EXPECT_EQ(window->Menus().checkedCategory, 2);
    const std::string c1 = work + "/P1/C1";
    EXPECT_EQ(ReadCaseUsers(c1 + "/" + kCaseDBName).size(), 1u);

    // Upgrade modes: 1, then 2 in the same project, then 1 after a project switch.
    Click({"Default", "P1", "C2"});
    EXPECT_EQ(context.CaseOpenMode, 2);
    EXPECT_TRUE(ReadCaseUsers(c1 + "/" + kCaseDBName).empty());
    Click({"Default", "P2"});
    EXPECT_FALSE(window->CaseIsOpen());
    Click({"Default", "P2", "D1"});
    EXPECT_EQ(context.CaseOpenMode, 1);

    // Case menus with a case open: "c new"/"c load" off, "c unld"/"c dsty" on.
    window->CategoryClick(0);
    EXPECT_FALSE(window->Menus().buttonEnabled[4]);
    EXPECT_FALSE(window->Menus().buttonEnabled[5]);
    EXPECT_TRUE(window->Menus().buttonEnabled[6]);
    EXPECT_TRUE(window->Menus().buttonEnabled[7]);

    // Workspace > Unload answered No: the tree is built anew and the case
    // closes with it; the root leaves Case > Unload and Destroy as they were.
    prompt.QueueAnswer(MsgResult::No);
    window->RunCommand("mnuWSDelete");
    EXPECT_FALSE(window->CaseIsOpen());
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Workspace").AsInt64(), 1);
    EXPECT_TRUE(window->Menus().ItemEnabled("mnuCaseRemoveItem"));
    EXPECT_TRUE(window->Menus().ItemEnabled("mnuCaseDeleteItem"));
    window->CategoryClick(0);
    EXPECT_TRUE(window->Menus().buttonEnabled[6]);
    EXPECT_TRUE(window->Menus().buttonEnabled[7]);
}

// A case whose registry row is gone is told once, under "Get Case Info",
// and nothing is opened.
TEST_F(ShellWindowTest, ACaseWithoutItsRowIsToldOnceAndNotOpened) {
    StartWindow();
    RegisterProject("P1", {"C1", "C2"});
    window->InitTreeView();
    Click({"Default", "P1"});
    context.SystemConnection.Execute("DELETE FROM Cases WHERE CaseName = 'C2'");
    prompt.ClearShown();
    Click({"Default", "P1", "C2"});
    ASSERT_EQ(prompt.Shown().size(), 1u) << ::testing::PrintToString(Messages());
    EXPECT_EQ(prompt.Shown()[0].title, "Get Case Info");
    EXPECT_FALSE(window->CaseIsOpen());

    // The project of the case cannot be read: told once, by the project
    // read under its own title; nothing is opened.
    context.SystemConnection.Execute("ALTER TABLE Projects RENAME TO ProjectsAway");
    prompt.ClearShown();
    Click({"Default", "P1", "C1"});
    context.SystemConnection.Execute("ALTER TABLE ProjectsAway RENAME TO Projects");
    std::vector<std::string> titles;  // the project page left is saved first and fails too
    for (const auto& shown : prompt.Shown()) titles.push_back(shown.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Save Modified Project Info", "Find Current Project"}));
    EXPECT_FALSE(window->CaseIsOpen());

    // The project's row is gone: told once under "Get Case Info".
    context.SystemConnection.Execute("DELETE FROM Projects WHERE ProjectName = 'P1'");
    prompt.ClearShown();
    Click({"Default", "P1", "C1"});
    ASSERT_EQ(prompt.Shown().size(), 1u) << ::testing::PrintToString(Messages());
    EXPECT_EQ(prompt.Shown()[0].title, "Get Case Info");
    EXPECT_FALSE(window->CaseIsOpen());
}

// A refresh that fails inside SelectCase ends there and is told by
// SelectCase; Project > Refresh tells its own failure as "<number> -
// <description>" titled "Refresh Project".
TEST_F(ShellWindowTest, FailedRefreshIsToldByItsCaller) {
    StartWindow();
    RegisterProject("P1", {"C1"});
    window->InitTreeView();
    Click({"Default", "P1"});
    context.SystemConnection.Execute(
        "CREATE TRIGGER no_delete BEFORE DELETE ON Cases BEGIN SELECT RAISE(ABORT, 'locked'); END");
    prompt.ClearShown();
    window->SelectCase("Default", "P1", "Missing");
    ASSERT_EQ(prompt.Shown().size(), 1u) << ::testing::PrintToString(Messages());
    EXPECT_EQ(Messages().back(), "Error has been detected while selecting case. Please check.");

    Click({"Default", "P1"});
    prompt.ClearShown();
    window->RunCommand("mnuProjectRefresh");
    ASSERT_EQ(prompt.Shown().size(), 1u) << ::testing::PrintToString(Messages());
    EXPECT_EQ(prompt.Shown()[0].title, "Refresh Project");
    EXPECT_NE(Messages().back().find(" - "), std::string::npos);
    EXPECT_NE(Messages().back().find("locked"), std::string::npos);
}

// Workspace > New and Batch Mode Simulation build the tree anew when their
// form closes, which closes the open case; Workspace > Unload asks Yes/No; a
// project command without a selected project says so.
TEST_F(ShellWindowTest, ClosedFormsRebuildTheTreeAndCommandsSayWhatTheyNeed) {
    StartWindow();
    RegisterProject("P1", {"C1"});
    window->InitTreeView();
    Click({"Default", "P1"});
    Click({"Default", "P1", "C1"});
    ASSERT_TRUE(window->CaseIsOpen()) << ::testing::PrintToString(Messages());

    // Workspace > New cancelled, Batch Mode Simulation closed without a run.
    for (const char* command : {"mnuWSNew", "menuBatchMode"}) {
        Click({"Default", "P1"});
        Click({"Default", "P1", "C1"});
        ASSERT_TRUE(window->CaseIsOpen()) << command;
        openers.Register(command == std::string("mnuWSNew") ? "WorkspaceNew" : "frmBatchMode",
                         [this](const FormRequest& r) { opened.push_back(r.form); });
        window->RunCommand(command);
        EXPECT_FALSE(window->CaseIsOpen()) << command;
        EXPECT_EQ(window->Tree().Selected(), window->Tree().Root()) << command;
    }
    // Project > Unload and Destroy with the case selected: nothing asked,
    // nothing removed.
    Click({"Default", "P1"});
    Click({"Default", "P1", "C1"});
    prompt.ClearShown();
    window->RunCommand("mnuProjectRemoveItem");
    window->RunCommand("mnuProjectDeleteItem");
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Projects").AsInt64(), 1);
    EXPECT_TRUE(window->CaseIsOpen());

    // A workspace added shows in the tree built anew.
    openers.Register("WorkspaceNew", [this](const FormRequest&) { CreateWorkspace(context, prompt, "Studies", "me", ""); });
    window->RunCommand("mnuWSNew");
    EXPECT_NE(Node({"Studies"}), nullptr);
    // A batch run leaves no case open: the tree is built anew.
    Click({"Default", "P1"});
    Click({"Default", "P1", "C1"});
    ASSERT_TRUE(window->CaseIsOpen());
    openers.Register("frmBatchMode", [this](const FormRequest&) {
        context.CaseConnection.Close();
        context.CasePath.clear();
    });
    window->RunCommand("menuBatchMode");
    EXPECT_EQ(window->Tree().Selected(), window->Tree().Root());

    // Workspace > Unload asks Yes/No.
    window->RightClick(Node({"Studies"}));
    prompt.ClearShown();
    prompt.QueueAnswer(MsgResult::No);
    window->RunCommand("pop.ws.unload");
    ASSERT_FALSE(prompt.Shown().empty());
    EXPECT_EQ(prompt.Shown().front().text,
              "All workpsace-project relation info will be deleted. Do you want to continue?");
    EXPECT_EQ(prompt.Shown().front().buttons, MsgButtons::YesNo);
    EXPECT_EQ(prompt.Shown().front().icon, MsgIcon::None);
    EXPECT_NE(Node({"Studies"}), nullptr);
}

TEST_F(ShellWindowTest, ExclusiveUseDecidesTheOpening) {
    StartWindow();
    RegisterProject("P1", {"C1"});
    window->InitTreeView();
    const std::string c1 = work + "/P1/C1";
    const std::string db = c1 + "/" + kCaseDBName;
    struct Case { const char* what; const char* flag; std::vector<std::string> others; bool opens; };
    const Case cases[] = {
        {"flag 1, nobody else", "1", {}, true},
        {"flag 1, another host", "1", {"otherhost"}, false},
        {"flag 0, another host", "0", {"otherhost"}, true},
    };
    for (const auto& c : cases) {
        Click({"Default"});
        SetFlag(c1, c.flag);
        fs::remove(CaseUsersFile(db));
        for (const auto& h : c.others) std::ofstream(CaseUsersFile(db), std::ios::app) << h << " 1\n";
        prompt.ClearShown();
        Click({"Default", "P1"});
        Click({"Default", "P1", "C1"});
        EXPECT_EQ(window->CaseIsOpen(), c.opens) << c.what;
        if (c.opens) {
            EXPECT_EQ(Flag(c1), c.flag == std::string("1") && c.others.empty() ? "0" : c.flag) << c.what;
        } else {
            EXPECT_TRUE(HasMessage(Messages(),
                                   "The selected case is used exclusively by the following user.\r\notherhost\r\nNo "
                                   "access is allowed at this moment."))
                << c.what;
            EXPECT_EQ(GetNodeKind(window->Tree().Selected()), "Tarvolen");
        }
    }
    // A case a running study holds is not opened for editing: the refusal
    // names the study as the exclusive-use one names the user.
    {
        Click({"Default"});
        SetFlag(c1, "0");
        fs::remove(CaseUsersFile(db));
        const CaseHeldElsewhere study(db);
        ASSERT_FALSE(study.Holder().empty());
        prompt.ClearShown();
        Click({"Default", "P1"});
        Click({"Default", "P1", "C1"});
        EXPECT_FALSE(window->CaseIsOpen());
        EXPECT_TRUE(HasMessage(Messages(), "The selected case is used exclusively by the following user.\r\n" +
                                               study.Holder() + "\r\nNo access is allowed at this moment."));
        EXPECT_EQ(GetNodeKind(window->Tree().Selected()), "Tarvolen");
    }
    fs::remove(CaseUsersFile(db));
    // No MSysInfo: the case always opens.
    Click({"Default"});
    { Connection c(db); c.Execute("DROP TABLE MSysInfo"); }
    Click({"Default", "P1"});
    Click({"Default", "P1", "C1"});
    EXPECT_TRUE(window->CaseIsOpen());
}

TEST_F(ShellWindowTest, AccessExclusivelyAndASecondProcess) {
    StartWindow();
    RegisterProject("P1", {"C1"});
    window->InitTreeView();
    const std::string c1 = work + "/P1/C1";
    Click({"Default", "P1"});
    Click({"Default", "P1", "C1"});
    window->RunCommand("mnuCaseOpenExclusively");
    EXPECT_TRUE(window->Menus().accessExclusively);
    EXPECT_EQ(Flag(c1), "1");
    EXPECT_EQ(window->Status().text[1], "* C1");
    EXPECT_EQ(ReadCaseUsers(c1 + "/" + kCaseDBName).size(), 1u);

    // Another TQ process on this host is refused while this one holds the case.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        AppContext other;
        other.ComputerName = HostName();
        ScriptedPrompt otherPrompt;
        RecordingHost otherHost;
        FormOpeners otherOpeners;
        Tarvolen second(other, otherPrompt, otherHost, otherOpeners);
        const int result = second.TestLockMode(c1 + "/" + kCaseDBName);
        char byte = static_cast<char>(result);
        (void)!write(pipeFds[1], &byte, 1);
        _exit(0);
    }
    close(pipeFds[1]);
    char result = -1;
    ASSERT_EQ(read(pipeFds[0], &result, 1), 1);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadCaseUsers(c1 + "/" + kCaseDBName).size(), 1u);

    // Unchecking clears the flag; closing the window clears it too.
    window->RunCommand("mnuCaseOpenExclusively");
    EXPECT_EQ(Flag(c1), "0");
    EXPECT_EQ(window->Status().text[1], "C1");
    window->RunCommand("mnuCaseOpenExclusively");
    window->Unload();
    EXPECT_EQ(Flag(c1), "0");
    EXPECT_TRUE(ReadCaseUsers(c1 + "/" + kCaseDBName).empty());
}

TEST_F(ShellWindowTest, RevisionHistoryRowsSortAndLockedColumns) {
    StartWindow();
    RegisterProject("P1", {"C1"});
    window->InitTreeView();
    Click({"Default", "P1"});
    Click({"Default", "P1", "C1"});
    context.CurrentUser = "Ann";
    const std::size_t before = window->History().RowCount();
    window->RevisionAddRecord();
    ASSERT_EQ(window->History().RowCount(), before + 1);
    // Newest first: today's row leads.
    EXPECT_EQ(window->History().Cell(0, 1), FormatShortDate(Today()));
    EXPECT_EQ(window->History().Cell(0, 2), "Ann");
    window->RevisionDoubleClick(0, 1);
    window->RevisionDoubleClick(0, 2);
    EXPECT_EQ(Messages(), (std::vector<std::string>(2, "The date info and author info cannot be modified.")));
    EXPECT_EQ(prompt.Shown().back().title, "Edit info data for case C1");
    EXPECT_EQ(prompt.Shown().back().icon, MsgIcon::Exclamation);
    prompt.QueueText(std::string());  // an empty answer changes nothing
    window->RevisionDoubleClick(0, 5);
    EXPECT_EQ(window->History().Cell(0, 5), "");
    prompt.QueueText(std::string("note"));
    window->RevisionDoubleClick(0, 5);
    EXPECT_EQ(window->History().Cell(0, 5), "note");
    const bool asc[3] = {true, false, true};
    for (bool a : asc) {
        window->RevisionHeaderClick(2);
        EXPECT_EQ(window->History().SortAscending(), !a);
    }
    window->RevisionDeleteRecords({0});
    EXPECT_EQ(window->History().RowCount(), before);
}

TEST_F(ShellWindowTest, ReportGuardsOnANeverRunCase) {
    StartWindow();
    RegisterProject("P1", {"C1"});
    window->InitTreeView();
    Click({"Default", "P1"});
    Click({"Default", "P1", "C1"});
    prompt.ClearShown();
    window->RunCommand("mnuPlotBus");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Simulation is not conducted or not successful!"}));
    EXPECT_TRUE(opened.empty());
    prompt.QueueAnswer(MsgResult::Yes);
    window->RunCommand("mnuCRRAllocation");
    EXPECT_EQ(Messages().back(), "Simulation is not conducted or not successful!\r\nContinue?");
    EXPECT_EQ(opened, (std::vector<std::string>{"ReportCRRFTR"}));
    // An unregistered form.
    window->RunCommand("mnuEditFuelItem");
    EXPECT_EQ(Messages().back(), "Fuel is not available in this build.");
    // User: a blank answer or Cancel keeps the user, with a warning; any
    // other answer is taken as typed.
    const std::string user = context.CurrentUser;
    for (std::optional<std::string> blank : {std::optional<std::string>("  "), std::optional<std::string>()}) {
        prompt.QueueText(blank);
        window->RunCommand("mnuUser");
        EXPECT_EQ(prompt.Shown().back().text, "User name does not change.");
        EXPECT_EQ(prompt.Shown().back().icon, MsgIcon::Exclamation);
        EXPECT_EQ(context.CurrentUser, user);
    }
    prompt.QueueText(std::string(" Bea "));
    window->RunCommand("mnuUser");
    EXPECT_EQ(context.CurrentUser, " Bea ");
    // Import & Export leaves the edit category checked; Start Simulation the output one.
    // While their forms are open the row shown before stays laid out.
    window->CategoryClick(6);
    std::vector<std::string> rowWhileOpen;
    for (const char* form : {"frmTQImEx", "SimulationControl"})
        openers.Register(form, [&](const FormRequest&) { rowWhileOpen.push_back(window->Menus().buttons[0].caption); });
    window->CategoryClick(3);
    EXPECT_EQ(window->Menus().checkedCategory, 2);
    window->CategoryClick(6);
    window->CategoryClick(4);
    EXPECT_EQ(rowWhileOpen, (std::vector<std::string>{"summ", "summ"}));
    window->CategoryClick(4);
    EXPECT_EQ(window->Menus().checkedCategory, 5);
    EXPECT_EQ(window->Menus().buttons[0].caption, "bus");
}

// The hourglass and "Please wait..." of a menu's form: everywhere while the
// form loads; then, for some commands, over the main window alone until the
// form closes.
TEST_F(ShellWindowTest, TheHourglassLastsWhileTheFormLoadsOrOnTheMainWindowUntilItCloses) {
    StartWindow();
    RegisterProject("P1", {"C1"});
    window->InitTreeView();
    Click({"Default", "P1"});
    Click({"Default", "P1", "C1"});
    ASSERT_TRUE(window->CaseIsOpen());
    std::function<void()> whenShown;
    bool mainBusy = false;
    window->SetWindowShownWatch([&](std::function<void()> shown) { whenShown = std::move(shown); });
    window->SetMainWindowPointer([&](bool busy) { mainBusy = busy; });
    struct Case {
        const char* command;
        const char* form;
        bool wait;            // "Please wait..." while it loads
        bool busyWhileShown;  // the main window's hourglass until it closes
    };
    for (const Case& c : {Case{"mnuEditGenerationItem", "Generator", true, false}, Case{"mnuMonitoredLine", "frmFilter", true, false},
                          Case{"mnuMaintenance", "frmMaintenance", false, false},
                          Case{"mnuTariff", "frmTariff", false, true}, Case{"mnuTransSched", "frmTransSched", false, true},
                          Case{"mnuNetworkBusItem", "Bus", false, true}, Case{"munCaseDefinition", "frmCaseDefinition", false, true}}) {
        bool busyLoading = false, busyShown = true, mainBusyShown = !c.busyWhileShown;
        std::string waitLoading, waitShown;
        openers.Register(c.form, [&](const FormRequest&) {
            busyLoading = host.busy;
            waitLoading = host.texts[2];
            if (whenShown) whenShown();  // the form shows
            busyShown = host.busy;
            mainBusyShown = mainBusy;
            waitShown = host.texts[2];
        });
        window->RunCommand(c.command);
        EXPECT_TRUE(busyLoading) << c.command;
        EXPECT_FALSE(busyShown) << c.command;
        EXPECT_EQ(mainBusyShown, c.busyWhileShown) << c.command;
        EXPECT_EQ(waitLoading, c.wait ? "Please wait..." : "") << c.command;
        EXPECT_EQ(waitShown, "") << c.command;
        EXPECT_FALSE(host.busy) << c.command;
        EXPECT_FALSE(mainBusy) << c.command;
        EXPECT_FALSE(whenShown) << c.command;
    }
    // The workspace editor: the hourglass only while it loads.
    Click({"Default"});
    bool busyShown = true, mainBusyShown = true;
    openers.Register("frmAssignProj", [&](const FormRequest&) {
        EXPECT_TRUE(host.busy);
        if (whenShown) whenShown();
        busyShown = host.busy;
        mainBusyShown = mainBusy;
    });
    window->RunCommand("pop.ws.edit");
    EXPECT_FALSE(busyShown);
    EXPECT_FALSE(mainBusyShown);
}

// The name's width counts characters: 50 accented letters (100 bytes) fit.
TEST_F(ShellWindowTest, WorkspaceNameWidthCountsCharacters) {
    StartWindow();
    std::string accented;
    for (int i = 0; i < 50; ++i) accented += "\u00c9";
    EXPECT_FALSE(CreateWorkspace(context, prompt, accented + "\u00c9", "me", ""));
    EXPECT_NE(Messages().back().find("51 characters, at most 50"), std::string::npos);
    EXPECT_TRUE(CreateWorkspace(context, prompt, accented, "me", ""));
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT Name FROM Workspace WHERE WorkspaceID > 1").AsText(), accented);
}

TEST_F(ShellWindowTest, WorkspaceCommands) {
    StartWindow();
    EXPECT_FALSE(CreateWorkspace(context, prompt, std::string(51, 'W'), "me", ""));
    EXPECT_NE(Messages().back().find("Name"), std::string::npos);
    EXPECT_TRUE(CreateWorkspace(context, prompt, "Studies", "me", ""));
    EXPECT_FALSE(CreateWorkspace(context, prompt, "STUDIES", "me", ""));
    EXPECT_EQ(Messages().back(), "The workspace with the same name already exists there! ");
    EXPECT_FALSE(CreateWorkspace(context, prompt, "1st", "me", ""));
    window->InitTreeView();
    // The default workspace is never unloaded.
    window->RightClick(Node({"Default"}));
    prompt.QueueAnswer(MsgResult::Yes);
    window->RunCommand("pop.ws.unload");
    EXPECT_TRUE(HasMessage(Messages(), "Default workspace cannot be deleted. Plese choose unload projects intead."));
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Workspace").AsInt64(), 2);
    // The pop-up acts on the node under the pointer, not the workspace clicked last.
    Click({"Default"});
    window->RightClick(Node({"Studies"}));
    prompt.QueueAnswer(MsgResult::Yes);
    window->RunCommand("pop.ws.unload");
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Workspace").AsInt64(), 1);

    // The workspace editor's Ok adds no existing membership.
    RegisterProject("P1", {});
    window->InitTreeView();
    Click({"Default", "P1"});
    AssignProj editor(context, prompt);
    context.WorkspaceID = 1;
    editor.Ok();
    editor.Ok();
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM WSProjRelation").AsInt64(), 1);
    ASSERT_EQ(editor.Rows().size(), 1u);
    EXPECT_EQ(editor.Label(), "Available projects under this workspace:");
    // Unload Proj takes the unloaded rows out of the list and refills nothing:
    // the label and the button stay as the fill left them, and a refused
    // delete stops there with its number and description.
    RegisterProject("P2", {});
    editor.FillProjectList();
    ASSERT_EQ(editor.Rows().size(), 2u);
    context.SystemConnection.Execute(
        "CREATE TRIGGER RefuseP2 BEFORE DELETE ON WSProjRelation WHEN OLD.ProjectID = "
        "(SELECT ProjectID FROM Projects WHERE ProjectName = 'P2') BEGIN SELECT RAISE(ABORT, 'refused'); END");
    prompt.ClearShown();
    EXPECT_EQ(editor.UnloadProjects({"P1", "P2"}), 1);
    EXPECT_NE(Messages().back().find("refused"), std::string::npos);
    ASSERT_EQ(editor.Rows().size(), 1u);
    EXPECT_EQ(editor.Rows()[0].name, "P2");
    context.SystemConnection.Execute("DROP TRIGGER RefuseP2");
    EXPECT_EQ(editor.UnloadProjects({"P2"}), 1);
    EXPECT_TRUE(editor.Rows().empty());
    EXPECT_EQ(editor.Label(), "Available projects under this workspace:");
    EXPECT_TRUE(editor.UnloadEnabled());
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM WSProjRelation").AsInt64(), 0);
}

TEST_F(ShellWindowTest, TheWorkspacePageSavesWhatWasTypedAndARefusedSaveIsTold) {
    StartWindow();
    ASSERT_TRUE(CreateWorkspace(context, prompt, "Blank", "me", ""));
    ASSERT_TRUE(CreateWorkspace(context, prompt, "Other", "me", ""));
    window->InitTreeView();
    // A name of blanks is stored trimmed, as typed.
    Click({"Blank"});
    TreeNode* blank = Node({"Blank"});
    window->Panel().txtWorkspaceName = "   ";
    window->NodeClick(window->Tree().Root());
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Workspace WHERE Name = ''").AsInt64(), 1);
    EXPECT_EQ(blank->text, "");
    // A refused save is told; the node already shows the new name.
    context.SystemConnection.Execute(
        "CREATE TRIGGER RefuseRename BEFORE UPDATE ON Workspace WHEN NEW.Name = 'Renamed' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Click({"Other"});
    TreeNode* other = Node({"Other"});
    window->Panel().txtWorkspaceName = " Renamed ";
    window->NodeClick(window->Tree().Root());
    EXPECT_EQ(prompt.Shown().back().title, "Save Modified Workspace Info");
    EXPECT_EQ(other->text, "Renamed");
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Workspace WHERE Name = 'Other'").AsInt64(), 1);

    // Load Project: a membership refused after the registration keeps the registration.
    const std::string folder = MakeProjectFolder("Newcomer");
    context.SystemConnection.Execute(
        "CREATE TRIGGER RefuseMember BEFORE INSERT ON WSProjRelation BEGIN SELECT RAISE(ABORT, 'refused'); END");
    context.WorkspaceID = 1;
    AssignProj editor(context, prompt);
    editor.FillProjectList();
    prompt.QueuePath(folder + "/" + kProjectDBName);
    editor.LoadProject();
    EXPECT_EQ(Messages().back().rfind("Error: refused", 0), 0u);
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Projects WHERE ProjectName = 'Newcomer'").AsInt64(), 1);
}

TEST_F(ShellWindowTest, ProjectLoadAndRefreshKeepWhatTheyWroteBeforeAnError) {
    StartWindow();
    const std::string folder = MakeProjectFolder("Half");
    {
        Connection p(folder + "/" + kProjectDBName);
        for (const char* c : {"C1", "C2"})
            p.Execute("INSERT INTO Cases (CaseName, Description, Author, DateOfCreation, DateOfLastAccess, "
                      "DateOfLastSimulation) VALUES (?1, ?1, 'a', '2020-01-01 00:00:00', '2020-01-01 00:00:00', "
                      "'1900-01-01 00:00:00')",
                      {std::string(c)});
    }
    Connection& s = context.SystemConnection;
    s.Execute("CREATE TRIGGER RefuseC2 BEFORE INSERT ON Cases WHEN NEW.CaseName = 'C2' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    prompt.QueuePath(folder + "/" + kProjectDBName);
    window->RunCommand("mnuProjectLoadItem");
    EXPECT_NE(Messages().back().find("refused"), std::string::npos);
    EXPECT_EQ(s.Scalar("SELECT COUNT(*) FROM Projects WHERE ProjectName = 'Half'").AsInt64(), 1);
    const long firstId = s.Scalar("SELECT CaseID FROM Cases WHERE CaseName = 'C1'").AsInt64();
    EXPECT_EQ(s.Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName = 'C2'").AsInt64(), 0);
    // Refresh acts only while a workspace or project node is selected: with
    // the root selected nothing changes.
    prompt.ClearShown();
    window->RunCommand("mnuProjectRefresh");
    EXPECT_TRUE(prompt.Shown().empty());
    EXPECT_EQ(s.Scalar("SELECT CaseID FROM Cases WHERE CaseName = 'C1'").AsInt64(), firstId);
    // With the workspace selected, Refresh deletes the project's case rows
    // first and registers them anew up to the error.
    Click({"Default"});
    prompt.ClearShown();
    window->RunCommand("mnuProjectRefresh");
    EXPECT_EQ(prompt.Shown().back().title, "Refresh Project");
    EXPECT_EQ(s.Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName = 'C1'").AsInt64(), 1);
    EXPECT_NE(s.Scalar("SELECT CaseID FROM Cases WHERE CaseName = 'C1'").AsInt64(), firstId);

    // New project: a refused membership leaves the registered project and its folder.
    s.Execute("CREATE TRIGGER RefuseMember BEFORE INSERT ON WSProjRelation BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(CreateProject(context, prompt, "Fresh", work, "me", "", 1));
    EXPECT_EQ(s.Scalar("SELECT COUNT(*) FROM Projects WHERE ProjectName = 'Fresh'").AsInt64(), 1);
    EXPECT_TRUE(fs::exists(work + "/Fresh/" + kProjectDBName));
}

TEST_F(ShellWindowTest, ProjectCommands) {
    StartWindow();
    const std::string caseDir = MakeCaseFolder(work, "CaseHere");
    EXPECT_FALSE(CreateProject(context, prompt, "P", caseDir, "me", "", 1));
    EXPECT_EQ(Messages().back(),
              "You cannot create a Tarvolen project in the selected directory! -- It is a Tarvolen case directory!");
    EXPECT_TRUE(CreateProject(context, prompt, "NewP", work, "me", "", 1));
    EXPECT_TRUE(fs::exists(work + "/NewP/" + kProjectDBName));
    EXPECT_FALSE(CreateProject(context, prompt, "NewP", work, "me", "", 1));

    // Load of a database made by `tqschema create-project` (no Projects row):
    // the project and its cases are registered, and no workspace shows it
    // until the workspace editor adds it.
    const std::string folder = MakeProjectFolder("Loaded");
    MakeCaseFolder(folder, "C1");
    window->InitTreeView();
    prompt.QueuePath(folder + "/" + kProjectDBName);
    window->RunCommand("mnuProjectLoadItem");
    EXPECT_EQ(LastDialog().proposedName, kProjectDBName);  // the chooser offers the project database
    EXPECT_EQ(Node({"Default", "Loaded"}), nullptr);
    const long loadedId = context.SystemConnection
                              .Scalar("SELECT ProjectID FROM Projects WHERE ProjectName = 'Loaded'")
                              .AsInt64();
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM WSProjRelation WHERE ProjectID = ?1", {loadedId})
                  .AsInt64(),
              0);
    prompt.QueuePath(folder + "/" + kProjectDBName);
    window->RunCommand("mnuProjectLoadItem");
    EXPECT_EQ(Messages().back(), "The selected project is already in the workspace!\r\nTo replace, delete it first and open again!");
    const auto showInDefault = [&] {
        context.WorkspaceID = 1;
        AssignProj editor(context, prompt);
        prompt.QueuePath(folder + "/" + kProjectDBName);
        editor.LoadProject();
        window->InitTreeView();
    };
    showInDefault();
    ASSERT_NE(Node({"Default", "Loaded"}), nullptr) << ::testing::PrintToString(Messages());

    // Case > Load, twice; each Load builds the tree anew (root selected).
    Click({"Default", "Loaded"});
    prompt.QueuePath(folder + "/C1/" + kCaseDBName);
    window->RunCommand("mnuCaseLoadItem");
    EXPECT_EQ(LastDialog().proposedName, kCaseDBName);
    EXPECT_EQ(LastDialog().folder, folder);
    EXPECT_EQ(window->Tree().Selected(), window->Tree().Root());
    Click({"Default", "Loaded"});
    EXPECT_NE(Node({"Default", "Loaded", "C1"}), nullptr);
    // So does Project > Refresh.
    window->RunCommand("mnuProjectRefresh");
    EXPECT_EQ(window->Tree().Selected(), window->Tree().Root());
    Click({"Default", "Loaded"});
    ASSERT_NE(Node({"Default", "Loaded", "C1"}), nullptr);
    prompt.QueuePath(folder + "/C1/" + kCaseDBName);
    window->RunCommand("mnuCaseLoadItem");
    EXPECT_EQ(Messages().back(), "This case is already loaded!");
    Click({"Default", "Loaded"});
    prompt.QueuePath(caseDir + "/" + kCaseDBName);
    window->RunCommand("mnuCaseLoadItem");
    EXPECT_EQ(Messages().back(), "You cannot load a case which was not originally created in this project!");
    // A cancelled dialog is told as Load's other errors are.
    prompt.QueuePath(std::nullopt);
    window->RunCommand("mnuCaseLoadItem");
    EXPECT_EQ(Messages().back(), "Cancel was selected.");

    // A symlinked case folder pointing out of the project is not followed.
    const std::string outside = MakeCaseFolder(work, "Outside");
    fs::create_directory_symlink(outside, folder + "/Linked");
    prompt.QueuePath(folder + "/Linked/" + kCaseDBName);
    window->InitTreeView();
    Click({"Default", "Loaded"});
    window->RunCommand("mnuCaseLoadItem");
    Click({"Default", "Loaded"});
    window->RightClick(Node({"Default", "Loaded", "Linked"}));
    prompt.QueueAnswer(MsgResult::Yes);
    prompt.QueueAnswer(MsgResult::Yes);
    window->RunCommand("mnuCaseDeleteItem");
    EXPECT_TRUE(fs::exists(outside + "/" + kCaseDBName));
    EXPECT_TRUE(fs::is_symlink(folder + "/Linked"));
    // A failed destroy, like one that succeeds, ends with the project selected.
    EXPECT_EQ(Messages().back().rfind("The case could not be destroyed: ", 0), 0u);
    ASSERT_NE(Node({"Default", "Loaded"}), nullptr);
    EXPECT_EQ(window->Tree().Selected(), Node({"Default", "Loaded"}));

    // "p dsty" runs Project > Unload, as "p unld" does: the files stay.
    window->InitTreeView();
    Click({"Default", "Loaded"});
    window->CategoryClick(0);
    EXPECT_EQ(window->Menus().buttons[3].caption, std::string("p dsty"));
    prompt.QueueAnswer(MsgResult::Yes);
    window->ShortcutClick(3);
    EXPECT_TRUE(HasMessage(Messages(), "Selected project was removed from workspace!"));
    EXPECT_TRUE(fs::exists(folder + "/" + kProjectDBName));
    EXPECT_EQ(Node({"Default", "Loaded"}), nullptr);

    // Destroy of a project with everything in it.
    prompt.QueuePath(folder + "/" + kProjectDBName);
    window->RunCommand("mnuProjectLoadItem");
    showInDefault();
    Click({"Default", "Loaded"});
    prompt.QueueAnswer(MsgResult::Yes);
    prompt.QueueAnswer(MsgResult::Yes);
    window->RunCommand("mnuProjectDeleteItem");
    EXPECT_TRUE(HasMessage(Messages(), "Selected project was removed and deleted successfully!"));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(outside + "/" + kCaseDBName));
    EXPECT_EQ(Node({"Default", "Loaded"}), nullptr);
    // Nothing is told after the success: the page of the project is not saved.
    EXPECT_EQ(Messages().back(), "Selected project was removed and deleted successfully!");

    // Destroy whose registry step fails goes on: the folder is deleted, the
    // failure is told and no success is.
    window->InitTreeView();
    ASSERT_NE(Node({"Default", "NewP"}), nullptr);
    Click({"Default", "NewP"});
    window->RightClick(Node({"Default", "NewP"}));
    context.SystemConnection.Execute("CREATE TRIGGER no_delete BEFORE DELETE ON Projects BEGIN SELECT RAISE(ABORT, 'locked'); END");
    const std::size_t before = Messages().size();
    prompt.QueueAnswer(MsgResult::Yes);
    prompt.QueueAnswer(MsgResult::Yes);
    window->RunCommand("mnuProjectDeleteItem");
    const std::vector<std::string> all = Messages();
    const std::vector<std::string> told(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_FALSE(fs::exists(work + "/NewP"));
    EXPECT_EQ(told.back().rfind("The project could not be destroyed: ", 0), 0u) << ::testing::PrintToString(told);
    EXPECT_FALSE(HasMessage(told, "Selected project was removed and deleted successfully!"));
    EXPECT_FALSE(window->CaseIsOpen());
    context.SystemConnection.Execute("DROP TRIGGER no_delete");
    // Every question of Destroy Project and Destroy Case is a Yes/No question.
    int destroyQuestions = 0;
    for (const auto& shown : prompt.Shown()) {
        if (shown.title.rfind("Destroy ", 0) != 0 || shown.buttons == MsgButtons::OK) continue;
        ++destroyQuestions;
        EXPECT_EQ(shown.buttons, MsgButtons::YesNo) << shown.text;
    }
    EXPECT_EQ(destroyQuestions, 6);
}

TEST_F(ShellWindowTest, CaseDestroyGoesOnWhenARegistryStepFails) {
    StartWindow();
    RegisterProject("P1", {"C1", "C2"});
    window->InitTreeView();
    const std::string c1 = work + "/P1/C1";
    Click({"Default", "P1"});
    Click({"Default", "P1", "C1"});
    ASSERT_TRUE(window->CaseIsOpen());
    context.SystemConnection.Execute("CREATE TRIGGER no_delete BEFORE DELETE ON Cases BEGIN SELECT RAISE(ABORT, 'locked'); END");
    prompt.ClearShown();
    prompt.QueueAnswer(MsgResult::Yes);
    prompt.QueueAnswer(MsgResult::Yes);
    window->RunCommand("mnuCaseDeleteItem");
    context.SystemConnection.Execute("DROP TRIGGER no_delete");
    // The system row stays; the folder and the project database's row go.
    EXPECT_FALSE(fs::exists(c1));
    {
        Connection projectDb(work + "/P1/" + kProjectDBName);
        EXPECT_EQ(projectDb.Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName = 'C1'").AsInt64(), 0);
    }
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName = 'C1'").AsInt64(), 1);
    EXPECT_EQ(Messages().back().rfind("The case could not be destroyed: ", 0), 0u);
    EXPECT_FALSE(HasMessage(Messages(), "All files under 'C1' have been successfully deleted."));
}

TEST_F(ShellWindowTest, CaseRenameWhenTheSelectionLeaves) {
    StartWindow();
    RegisterProject("P1", {"C1", "C2"});
    window->InitTreeView();
    Click({"Default", "P1"});
    Click({"Default", "P1", "C1"});
    { Connection c(work + "/P1/C1/" + kCaseDBName);
      c.Execute("INSERT INTO _Info_CaseDefinition (Type, Value) VALUES ('Reference Case', ?1)",
                {work + "/P1/C1/" + kCaseDBName}); }
    // A name taken by another case (letter case aside) is refused.
    window->Panel().txtCaseName = "c2";
    Click({"Default", "P1", "C2"});
    EXPECT_TRUE(HasMessage(Messages(), "Entered case name has already been defined for another case. Please check."));
    EXPECT_TRUE(fs::exists(work + "/P1/C1"));
    Click({"Default", "P1", "C1"});
    window->Panel().txtCaseName = "Renamed";
    Click({"Default", "P1"});
    EXPECT_FALSE(fs::exists(work + "/P1/C1"));
    ASSERT_TRUE(fs::exists(work + "/P1/Renamed/" + kCaseDBName));
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName = 'Renamed'").AsInt64(), 1);
    Connection c(work + "/P1/Renamed/" + kCaseDBName);
    EXPECT_EQ(c.Scalar("SELECT Value FROM _Info_CaseDefinition").AsText(), work + "/P1/Renamed/" + kCaseDBName);
    ASSERT_NE(Node({"Default", "P1", "Renamed"}), nullptr);
    // A failed rename changes nothing.
    Click({"Default", "P1", "Renamed"});
    fs::create_directory(work + "/P1/Taken");
    window->Panel().txtCaseName = "Taken";
    Click({"Default", "P1"});
    EXPECT_TRUE(fs::exists(work + "/P1/Renamed/" + kCaseDBName));
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName = 'Taken'").AsInt64(), 0);
}

// The project page: a new name renames the folder when the selection
// leaves; a folder that cannot be renamed for another reason than its use is
// told as an error of the save, not as a sharing violation.
TEST_F(ShellWindowTest, ProjectRenameWhenTheSelectionLeaves) {
    StartWindow();
    RegisterProject("P1", {"C1"});
    RegisterProject("Q1", {});
    window->InitTreeView();
    Click({"Default", "P1"});
    window->Panel().txtProjectName = "P2";
    Click({"Default"});
    EXPECT_TRUE(fs::exists(work + "/P2/" + kProjectDBName));
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Projects WHERE ProjectName = 'P2'").AsInt64(), 1);

    Click({"Default", "Q1"});
    fs::rename(work + "/Q1", work + "/Q1moved");  // gone from under the page
    window->Panel().txtProjectName = "Q2";
    prompt.ClearShown();
    Click({"Default"});
    ASSERT_FALSE(prompt.Shown().empty());
    EXPECT_EQ(prompt.Shown().front().title, "Save Modified Project Info");
    EXPECT_NE(prompt.Shown().front().text.find(" - "), std::string::npos);
    EXPECT_FALSE(HasMessage(Messages(), "Cannot rename the project at this time due to a sharing violation of the "
                                        "project directory!\r\nPlease try again at a later time (preferably after a "
                                        "reboot)!"));
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Projects WHERE ProjectName = 'Q2'").AsInt64(), 0);
}

TEST_F(ShellWindowTest, MissingFoldersOfferedForRemoval) {
    StartWindow();
    RegisterProject("P1", {"C1", "C2"});
    RegisterProject("Gone", {});
    window->InitTreeView();
    // A missing case whose project has another case: Yes opens that other case.
    Click({"Default", "P1"});
    fs::remove_all(work + "/P1/C2");
    prompt.QueueAnswer(MsgResult::Yes);
    Click({"Default", "P1", "C2"});
    EXPECT_EQ(context.CaseName, "C1");
    EXPECT_TRUE(window->CaseIsOpen());
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName = 'C2'").AsInt64(), 0);
    EXPECT_EQ(Node({"Default", "P1", "C2"}), nullptr);
    // No for a missing case goes on; the opening then fails and is told by
    // the selection sequence, and the node is not remembered.
    Click({"Default", "P1"});
    TreeNode* project = window->CurrentNode();
    fs::remove_all(work + "/P1/C1");
    prompt.ClearShown();
    prompt.QueueAnswer(MsgResult::No);
    Click({"Default", "P1", "C1"});
    ASSERT_EQ(prompt.Shown().size(), 2u) << ::testing::PrintToString(Messages());
    EXPECT_EQ(prompt.Shown()[1].title, "Update Project/Case Tree View");
    EXPECT_EQ(prompt.Shown()[1].icon, MsgIcon::Information);
    EXPECT_NE(prompt.Shown()[1].text.find(" - "), std::string::npos);
    EXPECT_FALSE(window->CaseIsOpen());
    EXPECT_EQ(window->CurrentNode(), project);
    EXPECT_FALSE(host.busy);
    // A project whose folder is gone: Yes removes it from the registry.
    fs::remove_all(work + "/Gone");
    prompt.QueueAnswer(MsgResult::Yes);
    Click({"Default", "Gone"});
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Projects WHERE ProjectName = 'Gone'").AsInt64(), 0);
    EXPECT_EQ(prompt.PendingAnswers(), 0u);
}

TEST_F(ShellWindowTest, TimeOfUseFromTheOpenCase) {
    StartWindow();
    RegisterProject("P1", {"C1"});
    window->InitTreeView();
    Click({"Default", "P1"});
    Click({"Default", "P1", "C1"});
    Connection& c = context.CaseConnection;
    for (auto [name, value] : {std::pair<const char*, const char*>{"Week Day On-Peak Start Hour", "8"},
                               {"Week Day On-Peak End Hour", "23"}, {"Weekend Definition", "1"}})
        c.Execute("UPDATE SimulationControl SET Value = ?1 WHERE Name = ?2", {value, name});
    c.Execute("INSERT INTO Holiday (Name, Date) VALUES ('Independence Day', '7/5/2010')");
    // A date stored with a time of day is a holiday for the whole day.
    c.Execute("INSERT INTO Holiday (Name, Date) VALUES ('Christmas Eve', '12/24/2010 10:00 AM')");
    TimeOfUse tou;
    tou.LoadHolidays(c);
    tou.LoadSettings(c);
    EXPECT_EQ(tou.FirstWeekendDay(), 6);
    EXPECT_TRUE(tou.IsHoliday(OleDateTime(2010, 7, 5)));
    EXPECT_TRUE(tou.IsHoliday(OleDateTime(2010, 12, 24)));
    EXPECT_FALSE(tou.IsHoliday(OleDateTime(2010, 12, 25)));
    EXPECT_FALSE(tou.IsOnPeakHour(12, 358, 2010, 8));  // Friday 24 December: the holiday window
    EXPECT_TRUE(tou.IsOnPeakHour(12, 357, 2010, 8));   // Thursday 23 December
    EXPECT_TRUE(tou.IsOnPeakHour(7, 187, 2010, 8));    // Tuesday 6 July
    EXPECT_FALSE(tou.IsOnPeakHour(7, 187, 2010, 23));
    EXPECT_FALSE(tou.IsOnPeakHour(7, 186, 2010, 8));   // the holiday: window 1 to 1
}

TEST_F(ShellWindowTest, EngineVersionFromTheEngineProgram) {
    fs::create_directories(context.folders.programs);
    EXPECT_EQ(EngineVersion(context.folders.programs), "");
    const std::string engine = context.folders.programs + "/Tarvolen";
    WriteFile(engine, "#!/bin/sh\n[ \"$1\" = --version ] && echo 7.1.2 && exit 0\nexit 1\n");
    fs::permissions(engine, fs::perms::owner_all);
    EXPECT_EQ(EngineVersion(context.folders.programs), "7.1.2");
    EXPECT_EQ(EngineVersionLabel(EngineVersion(context.folders.programs)), "Engine Version: 7.1.2\r\n");
}
