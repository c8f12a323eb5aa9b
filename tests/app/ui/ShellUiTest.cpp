// The shell's forms offscreen: the splash hands over once, the main window
// runs a first case end to end with the real forms and a scripted prompt, and
// the TQ program's command-line mode gives its exit codes.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseUsers.h"
#include "app/core/shell/ChildProcess.h"
#include "app/core/shell/MenuTable.h"
#include "app/core/shell/Registry.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/ui/network/NetworkForms.h"
#include "app/ui/shell/ShellDialogs.h"
#include "app/ui/shell/SplashForm.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "app/ui/QtTestEnvironment.h"
#include "app/ui/MainWindowDriver.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;
using namespace tq;

namespace {

[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new QtTestEnvironment("app_ui_test"));

void App() {}

// Each caller gets its own new folder, so tests and parallel runs never share files. The caller
// has to remove it; nothing here does so on scope exit.
fs::path TempDir(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "XXXXXX")).string();
    // mkdtemp overwrites the six X characters in this buffer with the name it picked and creates
    // the folder, so the string must be writable and is returned afterwards as the real path. A
    // null result means no folder was made, and the throw ends the test before it can write
    // anywhere else.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Gives the program's exit code, or -1 if it could not be started. The tests expect 0 or 1, so a
// missing executable fails both kinds of check instead of passing for a program that ran and
// reported failure.
int RunProgram(const std::vector<std::string>& argv) {
    app::ProcessResult r = app::RunAndCapture(argv, 60000);
    return r.started ? r.exitCode : -1;
}

}  // namespace

TEST(SplashUi, AClickWithinTheFirstSecondOpensOneMainWindow) {
    App();
    int windows = 0;
    // The callback counts its calls instead of setting a flag, because a flag could not tell one
    // handover from two.
    ui::SplashForm splash([&] { ++windows; });
    splash.Start();
    // 100 ms is far below the splash timer's 1000 ms interval, so a window counted right after the
    // click can only come from the click.
    QTest::qWait(100);
    QTest::mouseClick(&splash, Qt::LeftButton);
    EXPECT_EQ(windows, 1);
    // 100 + 1300 = 1400 ms have passed since Start by the end of this wait. A timer still armed
    // after the click would have fired at about 1000 ms and raised the count to 2.
    QTest::qWait(1300);  // the timer cannot open a second one
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(splash.Ended());

    int byTimer = 0;
    // This splash is never clicked, which leaves the timer as the only way to the callback.
    ui::SplashForm waited([&] { ++byTimer; });
    waited.Start();
    // qWait keeps the event loop running, which a timer needs in order to fire; a plain sleep
    // would leave the count at 0. The 1400 ms leave a margin of 400 ms over the interval.
    QTest::qWait(1400);
    EXPECT_EQ(byTimer, 1);
}

// The menus and the labels of the information panel carry their control names.
TEST(MainWindowUi, MenusAndPanelLabelsCarryTheirNames) {
    App();
    app::AppContext context;
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    // The window is neither shown nor loaded in this test, so the names, titles and fonts checked
    // below must be in place once the constructor has returned.
    ui::TarvolenWindow window(context, prompt, openers);
    // The ampersand is Qt's marker for the keyboard mnemonic and is part of what title() returns,
    // so it belongs in the expected text. The last three menus have no mnemonic.
    const std::pair<const char*, const char*> menus[] = {
        {"menuEdit", "&Edit"},         {"menuImport", "&Im/Ex"}, {"menuSimulation", "&Simulation"},
        {"menuReport", "&Output"},     {"menuUtility", "&Utility"}, {"mnuWorkspace", "Workspace"},
        {"mnuProject", "Project"},     {"menuCase", "Case"}};
    for (const auto& [name, title] : menus) {
        // findChild searches the whole tree below the menu bar, so a submenu is found the same way
        // as a top-level menu.
        auto* menu = window.menuBar()->findChild<QMenu*>(name);
        ASSERT_NE(menu, nullptr) << name;
        EXPECT_EQ(menu->title(), title) << name;
    }
    EXPECT_EQ(window.findChild<QLabel*>("lblTarvolen")->text(), "Tarvolen");
    EXPECT_EQ(window.findChild<QLabel*>("lblZUQ")->text(), "ZUQ");
    // The window's parts by their control names.
    EXPECT_EQ(window.objectName(), "Tarvolen");
    EXPECT_EQ(window.windowTitle(), "ZUQ Tarvolen");
    // A typed findChild returns null both when the name is missing and when the control has
    // another class, so each of these checks covers name and type together.
    EXPECT_NE(window.findChild<QTreeWidget*>("TreeView1"), nullptr);
    EXPECT_NE(window.findChild<QWidget*>("picContainer_0"), nullptr);
    EXPECT_NE(window.findChild<QTableWidget*>("bncDataGrid"), nullptr);
    EXPECT_NE(window.findChild<QLabel*>("lblVersion"), nullptr);
    EXPECT_EQ(window.statusBar()->objectName(), "StatusBar1");
    EXPECT_NE(window.findChild<QProgressBar*>("ProgressBar2"), nullptr);
    // The shortcut bar: seven category boxes and ten command buttons.
    for (int i = 0; i < app::kShortcutCategories; ++i) {
        // The same box must be reached by its numbered name and by its index. Comparing pointers,
        // not captions, shows that name i and index i mean one control.
        QCheckBox* box = window.findChild<QCheckBox*>(QString("chkShortcutMain_%1").arg(i));
        ASSERT_NE(box, nullptr) << i;
        EXPECT_EQ(box, window.ShortcutCategory(i));
    }
    for (int i = 0; i < app::kShortcutButtons; ++i)
        EXPECT_EQ(window.findChild<QPushButton*>(QString("cmdShortcutSub_%1").arg(i)), window.ShortcutButton(i)) << i;
    // Field labels at 10 points, the boxes at 9; a project's date is never typed.
    for (QLabel* label : window.findChildren<QLabel*>("lblName")) EXPECT_EQ(label->font().pointSize(), 10);
    for (const char* box : {"txtProjectName", "txtCaseName", "txtWorkspaceDate", "txtLastSimulation"})
        EXPECT_EQ(window.findChild<QLineEdit*>(box)->font().pointSize(), 9) << box;
    EXPECT_FALSE(window.findChild<QLineEdit*>("txtProjectDate")->isEnabled());
    // Each page has its own row labels: the captions of one name over the pages.
    const std::pair<const char*, QStringList> labels[] = {
        {"lblName", {"Workspace Name:", "Project Name:", "Case Name:"}},
        {"lblCreator", {"Workspace Creator:", "Project Creator:", "Case Creator:"}},
        {"lblDateCreated", {"Date Created:", "Date Created:", "Date Created:"}},
        {"lblDescription", {"Description:", "Description:"}},
        {"lblSimOrLocation", {"Project Location:", "Last Simulation:"}}};
    // Captions are compared as sorted lists because the order in which findChildren meets the
    // pages is not what matters here. Duplicates still count: "Date Created:" must turn up three
    // times and "Description:" exactly twice.
    for (const auto& [name, texts] : labels) {
        QStringList shown;
        for (QLabel* label : window.findChildren<QLabel*>(name)) shown << label->text();
        shown.sort();
        // The table is const, so the expected captions are copied before they are sorted.
        QStringList expected = texts;
        expected.sort();
        EXPECT_EQ(shown, expected) << name;
    }
    // These lookups need no window. The name returned for "Workspace" is the one
    // TreePopupsCarryTheirItemNames expects on the menu of a workspace node.
    EXPECT_EQ(app::PopupMenuName("Workspace"), "mnuPopUpWS");
    EXPECT_EQ(app::PopupMenuName("Info"), "menuInfo");
    EXPECT_EQ(app::FindMenuEntry("menuPythonPostProcess")->caption, "Python Post Processing");

    // Start is not called on this splash, and its callback is empty: only what the constructor
    // builds is examined.
    ui::SplashForm splash([] {});
    EXPECT_EQ(splash.findChild<QLabel*>("lblProductName")->text(), QApplication::applicationName());
    EXPECT_EQ(splash.objectName(), "frmSplash");
    EXPECT_NE(splash.findChild<QFrame*>("Frame1"), nullptr);
    QTimer* splashTimer = splash.findChild<QTimer*>("Timer1");
    ASSERT_NE(splashTimer, nullptr);
    // The waits of the splash test depend on this interval. If it changes, the 100 ms before the
    // click and the 1400 ms totals there have to be checked again.
    EXPECT_EQ(splashTimer->interval(), 1000);

    // The new-workspace and new-case dialogs: each control by its name and
    // caption; every check box starts unchecked.
    struct Dialog {
        const char* form;  // the form's name, "" when not checked
        // The call is stored, not made, because showing the dialog blocks until it is closed. The
        // loop below first queues the code that inspects and closes it.
        std::function<void()> show;
        std::vector<std::pair<const char*, const char*>> controls;  // name, caption ("" for a box)
    };
    const Dialog dialogs[] = {
        {"WorkspaceNew", [&] { ui::ShowWorkspaceNew(&window, context, prompt); },
         {{"Text1", ""}, {"Text3", ""}, {"Text4", ""}, {"Command1", "OK"}, {"Command2", "Cancel"}}},
        {"CaseNew", [&] { ui::ShowCaseNew(&window, window.Logic(), ""); },
         {{"txtCaseName", ""}, {"txtAuthor", ""}, {"txtDescription", ""}, {"TxtRefCase", ""},
          {"cmdBrowse", "Browse"}, {"chkCSV", "Copy text files (txt, csv, raw, etc.)"},
          {"chkInputBin", "Copy input binary files (GSF, External System, Loss Matrix)"},
          {"chkOutputBin", "Copy hourly output/result binary files"}, {"cmdOK", "&OK"}, {"cmdCancel", "&Cancel"}}},
    };
    // One probe serves both dialogs. It runs inside the dialog's own event loop while show() is
    // still waiting, and by rejecting the form it lets show() return.
    for (const Dialog& d : dialogs) {
        bool seen = false;
        // This must be queued before show() is called. The zero-delay timer fires once the modal
        // loop is running; queued afterwards, it would come too late, as show() would still be
        // waiting for someone to close the dialog.
        QTimer::singleShot(0, [&] {
            QWidget* form = QApplication::activeModalWidget();
            // A failed ASSERT leaves only this lambda, not the test. The seen flag then stays
            // false and the check after show() reports the dialog as well.
            ASSERT_NE(form, nullptr);
            seen = true;
            if (*d.form) EXPECT_EQ(form->objectName(), d.form);
            for (const auto& [name, caption] : d.controls) {
                QWidget* control = form->findChild<QWidget*>(name);
                EXPECT_NE(control, nullptr) << name;
                // A check box goes through two checks, since QCheckBox is also a QAbstractButton:
                // it must be unchecked here and carry its caption on the next line. A control that
                // is no button must be a line edit, and its empty caption in the table is not
                // compared.
                if (auto* box = qobject_cast<QCheckBox*>(control)) EXPECT_FALSE(box->isChecked()) << name;
                if (auto* button = qobject_cast<QAbstractButton*>(control)) EXPECT_EQ(button->text(), caption) << name;
                else if (control) EXPECT_NE(qobject_cast<QLineEdit*>(control), nullptr) << name;
            }
            static_cast<QDialog*>(form)->reject();
        });
        d.show();
        // Without this check a dialog that never appeared would pass unnoticed, because all other
        // checks sit inside the probe.
        EXPECT_TRUE(seen);
    }
}

// The year shift of load files opens by its name with both year lists on
// 2000 (2000 to 2050), an empty folder box and the status label hidden.
TEST(MainWindowUi, DatYearShiftOpensWithItsNamesAndDefaults) {
    App();
    app::AppContext context;
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    // A bare widget is enough as parent, since the form is reached through the table of openers
    // and needs no main window.
    QWidget parent;
    // The openers table starts empty; this call has to come before Open, which looks the form up
    // by its name.
    ui::RegisterNetworkForms(&parent, context, prompt, openers);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_EQ(form->objectName(), "frmDatYearShift");
        EXPECT_EQ(form->windowTitle(), "Shift Dat File Year ");
        for (const char* name : {"cmbBaseYear", "cmbNewYear"}) {
            auto* box = form->findChild<QComboBox*>(name);
            ASSERT_NE(box, nullptr) << name;
            // 2000 to 2050 with both ends included is 2050 - 2000 + 1 = 51 entries, so the last
            // one has index 50.
            EXPECT_EQ(box->count(), 51) << name;
            EXPECT_EQ(box->itemText(50), "2050") << name;
            EXPECT_EQ(box->currentText(), "2000") << name;
        }
        auto* folder = form->findChild<QLineEdit*>("txtDir");
        ASSERT_NE(folder, nullptr);
        EXPECT_TRUE(folder->text().isEmpty());
        EXPECT_TRUE(folder->isEnabled());
        // The check means something only while the dialog is on screen: isVisible is also false
        // for every child of a hidden window.
        EXPECT_FALSE(form->findChild<QLabel*>("labStatus")->isVisible());
        const std::pair<const char*, const char*> buttons[] = {
            {"cmdLoadDat", "Load Dat File"}, {"cmdShift", "Shift"}, {"cmdClose", "Close"}};
        for (const auto& [name, caption] : buttons) {
            auto* button = form->findChild<QAbstractButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(button->text(), caption) << name;
        }
        // Closing through the form's own button, not with reject(), also shows that Close ends the
        // dialog; otherwise Open below would not return.
        form->findChild<QAbstractButton*>("cmdClose")->click();
    });
    openers.Open(app::FormRequest{"frmDatYearShift", "Shift for Dat Files", {}}, prompt);
    EXPECT_TRUE(seen);
}

// The workspace editor of a workspace without projects: its name, caption,
// list columns and buttons; Unload Proj stays off. The new-project form
// likewise, closed by Cancel without a row.
TEST(MainWindowUi, WorkspaceEditorAndNewProjectFormCarryTheirNames) {
    App();
    const fs::path root = TempDir("tq_ui_ws_");
    app::AppContext context;
    context.folders.install = TQ_INSTALL_DIR;
    // The user folder lies inside the temporary root, so what the application stores for a user
    // ends up there and not in the home of whoever runs the tests.
    context.folders.user = (root / "home").string();
    app::InitApplication(context);
    app::EnsureWorkspaceTables(context.SystemConnection);
    // No main window exists here to select a workspace, so the current one is set by hand. The
    // name matches the caption expected below, "Edit Workspace: Default".
    context.WorkspaceID = 1;
    context.WorkspaceName = "Default";
    app::ScriptedPrompt prompt;
    bool seen = false;
    // Queued ahead of ShowAssignProj, which does not return before the form is closed. The click
    // on Exit at the end of this lambda is what closes it.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_EQ(form->objectName(), "frmAssignProj");
        EXPECT_EQ(form->windowTitle(), "Edit Workspace: Default");
        EXPECT_EQ(form->findChild<QLabel*>("Label1")->text(), "No available projects under this workspace!");
        auto* list = form->findChild<QTreeWidget*>("ListView1");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->headerItem()->text(0), "ProjectName");
        EXPECT_EQ(list->headerItem()->text(1), "Author");
        EXPECT_EQ(list->headerItem()->text(2), "ProjectDescription");
        EXPECT_EQ(list->topLevelItemCount(), 0);
        const std::pair<const char*, const char*> buttons[] = {
            {"cmdLoad", "Load Project"}, {"cmdUnloadProj", "Unload Proj"}, {"cmdOk", "Ok"}, {"cmdCancel", "Exit"}};
        for (const auto& [name, caption] : buttons) {
            auto* button = form->findChild<QAbstractButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(button->text(), caption) << name;
        }
        // With an empty list there is nothing to unload, so the button must be disabled as soon as
        // the form opens.
        EXPECT_FALSE(form->findChild<QAbstractButton*>("cmdUnloadProj")->isEnabled());
        form->findChild<QAbstractButton*>("cmdCancel")->click();
    });
    ui::ShowAssignProj(nullptr, context, prompt);
    EXPECT_TRUE(seen);

    // The new-project form: its name, boxes and buttons; the first workspace chosen.
    seen = false;
    // Both probes share the seen flag. It has just been set back to false, because the true left
    // by the first form would otherwise hide a second form that never opened.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_EQ(form->objectName(), "ProjectNew");
        EXPECT_EQ(form->windowTitle(), "New Project");
        for (const char* box : {"Text1", "Text2", "Text3", "Text4"})
            EXPECT_NE(form->findChild<QLineEdit*>(box), nullptr) << box;
        auto* workspaces = form->findChild<QComboBox*>("cmbWS");
        ASSERT_NE(workspaces, nullptr);
        // The index is checked as well as the text: an unselected combo box has index -1, and a
        // new project would then have no workspace chosen.
        EXPECT_EQ(workspaces->currentIndex(), 0);
        EXPECT_EQ(workspaces->currentText(), "Default");
        EXPECT_EQ(form->findChild<QAbstractButton*>("Command1")->text(), "OK");
        QAbstractButton* cancel = form->findChild<QAbstractButton*>("Command2");
        EXPECT_EQ(cancel->text(), "Cancel");
        cancel->click();
    });
    ui::ShowProjectNew(nullptr, context, prompt);
    EXPECT_TRUE(seen);
    // The count is read from the database itself after the form has closed, so a row written when
    // the form opened or was cancelled would show up here.
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Projects").AsInt64(), 0);
    // The database lies under the folder removed next, so the connection is closed first.
    context.SystemConnection.Close();
    // With an error code, remove_all reports a failure without throwing, so a leftover file does
    // not fail a test whose checks have passed.
    std::error_code ec;
    fs::remove_all(root, ec);
}

// The tree's pop-up menus of the root and of a workspace: the menu's name and
// its items' names in order ("Cancel" has none).
TEST(MainWindowUi, TreePopupsCarryTheirItemNames) {
    App();
    const fs::path root = TempDir("tq_ui_pop_");
    app::AppContext context;
    context.folders.install = TQ_INSTALL_DIR;
    context.folders.user = (root / "home").string();
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    {
        // The window lives in its own block and is destroyed before the folder with its user data
        // is removed.
        ui::TarvolenWindow window(context, prompt, openers);
        // The tree has to be on screen and filled before visualItemRect can give a usable
        // position, hence show and LoadWindow before any pop-up is asked for.
        window.show();
        window.LoadWindow();
        struct Popup {
            // A function, not a stored pointer: handling a node can rebuild the tree, which
            // deletes its items. Each item is therefore looked up just before it is used.
            std::function<QTreeWidgetItem*()> item;
            QString menu;
            QStringList items;
        };
        QTreeWidget* tree = window.Tree();
        const Popup popups[] = {
            {[&] { return tree->topLevelItem(0); }, "mnuWorkspace", {"mnuWSNew", "mnuWSDelete", "mnuExportWSProj"}},
            {[&] { return tree->topLevelItem(0)->child(0); }, "mnuPopUpWS", {"mnuLoadProj", "mnuDeleteWS", ""}},
        };
        for (const Popup& p : popups) {
            QTreeWidgetItem* item = p.item();
            ASSERT_NE(item, nullptr) << p.menu.toStdString();
            // visualItemRect is in viewport coordinates, which is also what the tree's context
            // menu signal carries. The centre of the row is a point that belongs to this item and
            // to no neighbour.
            const QPoint at = tree->visualItemRect(item).center();
            QString shownMenu;
            QStringList shownItems;
            // A menu is a pop-up and not a modal window, so the probe asks for activePopupWidget
            // here. It copies the names out, because the menu may be gone by the time they are
            // compared.
            QTimer::singleShot(0, [&] {
                QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
                shownMenu = menu->objectName();
                for (QAction* a : menu->actions()) shownItems << a->objectName();
                // Closing the menu without choosing an item ends its event loop, and none of its
                // commands runs.
                menu->close();
            });
            // Emitting the signal takes the place of a right click. The call returns after the
            // probe has closed the menu, so both results are filled in for the comparisons below;
            // if no menu came up they stay empty and the comparisons fail.
            emit tree->customContextMenuRequested(at);
            EXPECT_EQ(shownMenu, p.menu);
            EXPECT_EQ(shownItems, p.items) << p.menu.toStdString();
        }
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

// Create RT: the dialog's controls carry their names and captions; a project
// with one case offers it as the day-ahead case and "RTCase" as the real-time
// case.
TEST(MainWindowUi, CreateRTDialogControlsCarryTheirNames) {
    App();
    const fs::path root = TempDir("tq_ui_rt_");
    const std::string project = (root / "P1").string();
    // A fatal check, since the insert and the dialog below both need this project database.
    ASSERT_EQ(RunProgram({TQSCHEMA_PROGRAM, "create-project", project + "/TQ Project.mdb"}), 0);
    {
        // The connection is confined to this block and is closed before the window works with the
        // project.
        db::Connection p(project + "/TQ Project.mdb");
        // Only a row in the project's Cases table is added, with no case folder beside it. That
        // row is what the day-ahead list must offer.
        p.Execute("INSERT INTO Cases (CaseName, Description, Author) VALUES ('DA', 'DA', 'a')");
    }
    app::AppContext context;
    // The location is the parent folder and the name is the folder inside it: root and "P1"
    // together lead to the database created above.
    context.ProjectLocation = root.string();
    context.ProjectName = "P1";
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    // The window is not loaded and no node is clicked, so the project comes from the context
    // filled in above.
    ui::TarvolenWindow window(context, prompt, openers);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_EQ(form->objectName(), "CreateRTDialog");
        EXPECT_EQ(form->windowTitle(), "Create real-time case:");
        auto* dayAhead = form->findChild<QComboBox*>("DayAheadCombo");
        auto* realTime = form->findChild<QComboBox*>("RealTimeCombo");
        ASSERT_NE(dayAhead, nullptr);
        ASSERT_NE(realTime, nullptr);
        EXPECT_EQ(dayAhead->currentText(), "DA");
        EXPECT_EQ(realTime->currentText(), "RTCase");
        // "RTCase" is only a suggestion; the box must accept another name typed by the user.
        EXPECT_TRUE(realTime->isEditable());
        auto* create = form->findChild<QAbstractButton*>("CreateCommand");
        auto* cancel = form->findChild<QAbstractButton*>("CancelButton");
        ASSERT_NE(create, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(create->text(), "Create RT Case");
        EXPECT_EQ(cancel->text(), "Cancel");
        cancel->click();
    });
    ui::ShowCreateRT(&window, window.Logic());
    // If the command gave a message in place of the dialog, the prompt has recorded it, and
    // printing it tells why the form was not seen.
    EXPECT_TRUE(seen) << ::testing::PrintToString(prompt.Messages());
    std::error_code ec;
    fs::remove_all(root, ec);
}

// A form opened from a menu shows the normal pointer; the main window keeps
// the hourglass until the form closes for some commands.
TEST(MainWindowUi, AMenuFormShowsTheNormalPointerAndTheMainWindowTheHourglassUntilItCloses) {
    App();
    app::AppContext context;
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    ui::TarvolenWindow window(context, prompt, openers);
    window.show();
    struct Case {
        const char* command;
        const char* form;
        // What the main window's own cursor must be while the form is open: true for the
        // hourglass, false for the normal pointer.
        bool busyWhileShown;
    };
    for (const Case& c : {Case{"mnuEditGenerationItem", "Generator", false}, Case{"mnuTariff", "frmTariff", true}}) {
        // The start values are the opposite of what is expected. For mnuTariff, mainBusyShown
        // starts as false and must become true; overrideShown must drop from true to false, and
        // "?" must become empty. A form that never opened therefore fails every check.
        bool overrideShown = true, mainBusyShown = !c.busyWhileShown;
        std::string waitShown = "?";
        // A plain dialog is registered under the real form's name, so RunCommand takes its usual
        // way through the openers without building that form. The lambda refers to variables of
        // this loop pass and is used only by the command run in the same pass.
        openers.Register(c.form, [&](const app::FormRequest&) {
            QDialog dialog(&window);
            QTimer::singleShot(0, &dialog, [&] {
                // Two separate cursors are looked at. An override cursor applies to the whole
                // application and would put the hourglass on the form too; the main window's own
                // cursor leaves the form's pointer alone.
                overrideShown = QApplication::overrideCursor() != nullptr;
                mainBusyShown = window.cursor().shape() == Qt::WaitCursor;
                waitShown = window.StatusLabel(3)->text().toStdString();
                dialog.accept();
            });
            dialog.exec();
        });
        // Returns after the dialog has closed, so the checks below see the values taken while it
        // was open and then the state it left behind.
        window.Logic().RunCommand(c.command);
        EXPECT_FALSE(overrideShown) << c.command;
        EXPECT_EQ(mainBusyShown, c.busyWhileShown) << c.command;
        EXPECT_EQ(waitShown, "") << c.command;
        // Qt keeps override cursors on a stack. Null means that each one set during the command
        // has been taken off again.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.command;
        EXPECT_NE(window.cursor().shape(), Qt::WaitCursor) << c.command;
    }
}

// Follows one case from creation to command-line run. The steps build on each other: load the
// project, show it in the workspace, load the case, click it, lock it, close the window. Most
// failures print the prompt's messages, as the application reports there what it refused.
TEST(MainWindowUi, FirstCaseEndToEnd) {
    App();
    const fs::path root = TempDir("tq_ui_");
    const std::string project = (root / "P1").string();
    ASSERT_EQ(RunProgram({TQSCHEMA_PROGRAM, "create-project", project + "/TQ Project.mdb"}), 0);
    // The case folder goes inside the project folder, so the project has to be created first.
    ASSERT_EQ(RunProgram({TQSCHEMA_PROGRAM, "create-case", project + "/C1"}), 0);
    const std::string caseDb = project + "/C1/" + app::kCaseDBName;

    app::AppContext context;
    context.folders.programs = (root / "bin").string();
    context.folders.install = TQ_INSTALL_DIR;
    context.folders.user = (root / "home").string();
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    // Held by pointer so that the window can be destroyed in mid-test, before the separate program
    // opens the same case.
    auto window = std::make_unique<ui::TarvolenWindow>(context, prompt, openers);
    window->show();
    window->LoadWindow();
    ASSERT_TRUE(fs::exists(root / "home" / app::kSystemDBName));
    QTreeWidget* tree = window->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Tarvolen");
    // The Case submenu is off on the root page; the version label shows with every page.
    QMenu* caseMenu = window->menuBar()->findChild<QMenu*>("menuCase");
    ASSERT_NE(caseMenu, nullptr);
    EXPECT_EQ(caseMenu->title(), "Case");
    // A menu's entry in its parent is its menuAction, and that is where enabling and disabling
    // shows.
    EXPECT_FALSE(caseMenu->menuAction()->isEnabled());
    auto* version = window->findChild<QLabel*>("lblVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->isVisible());

    // Project > Load, then Case > Load on the project node.
    prompt.QueuePath(project + "/TQ Project.mdb");
    // The path was queued first because the command asks for it while trigger() is still running.
    window->Action("mnuProjectLoadItem")->trigger();
    // Registered, shown in no workspace until the workspace editor adds it.
    QTreeWidgetItem* ws = tree->topLevelItem(0)->child(0);
    ASSERT_NE(ws, nullptr);
    EXPECT_EQ(ws->text(0), "Default");
    // Expanding runs the node's selection sequence, which rebuilds the tree.
    tree->expandItem(ws);
    // Items are fetched again after every step that rebuilds the tree. The old pointer refers to a
    // deleted item, so reading ws without this line would be undefined behaviour.
    ws = tree->topLevelItem(0)->child(0);
    EXPECT_EQ(ws->childCount(), 0);
    EXPECT_EQ(window->StatusLabel(1)->text(), "Default");
    ShowProjectInDefault(*window, [&] { prompt.QueuePath(project + "/TQ Project.mdb"); });
    // A fatal failure inside the helper leaves only the helper. Without this return the test would
    // go on with a project node that does not exist.
    if (HasFatalFailure()) return;
    ws = tree->topLevelItem(0)->child(0);
    tree->expandItem(ws);
    ws = tree->topLevelItem(0)->child(0);
    ASSERT_EQ(ws->childCount(), 1) << ::testing::PrintToString(prompt.Messages());
    // Selecting the project is what makes it current: panel 1 changes from "Default" to "P1" and
    // the Case submenu becomes enabled.
    ClickItem(tree, ws->child(0));
    EXPECT_EQ(window->StatusLabel(1)->text(), "P1");
    EXPECT_TRUE(caseMenu->menuAction()->isEnabled());
    EXPECT_TRUE(version->isVisible());
    prompt.QueuePath(caseDb);
    window->Action("mnuCaseLoadItem")->trigger();
    ws = tree->topLevelItem(0)->child(0);
    tree->expandItem(ws);
    ws = tree->topLevelItem(0)->child(0);
    ClickItem(tree, ws->child(0));
    // The click leaves the project collapsed; expanding it shows its case.
    EXPECT_FALSE(tree->topLevelItem(0)->child(0)->child(0)->isExpanded());
    tree->expandItem(tree->topLevelItem(0)->child(0)->child(0));
    QTreeWidgetItem* projectItem = tree->topLevelItem(0)->child(0)->child(0);
    ASSERT_EQ(projectItem->childCount(), 1) << ::testing::PrintToString(prompt.Messages());
    EXPECT_EQ(projectItem->child(0)->text(0), "C1");

    // Click the case: panel 2 shows it, the grid its history, case menus on.
    ClickItem(tree, projectItem->child(0));
    EXPECT_TRUE(window->Logic().CaseIsOpen()) << ::testing::PrintToString(prompt.Messages());
    EXPECT_EQ(window->StatusLabel(2)->text(), "C1");
    EXPECT_FALSE(window->StatusLabel(2)->isHidden());
    {
        db::Connection c(caseDb, db::OpenMode::ReadOnly);
        // The expected number of rows is counted through a separate read-only connection, so the
        // grid is compared with the file and not with the window's own data.
        EXPECT_EQ(window->RevisionGrid()->rowCount(), c.Scalar("SELECT COUNT(*) FROM _Info_RevisionHistory").AsInt64());
    }
    // With a case selected, commands that act on a case are on, while New, which needs a project
    // node, is off.
    EXPECT_TRUE(window->Action("mnuPlotBus")->isEnabled());
    EXPECT_TRUE(window->Action("mnuCaseDeleteItem")->isEnabled());
    EXPECT_FALSE(window->Action("mnuCaseNewItem")->isEnabled());

    // Case > Case Definition: the form and its controls carry their names;
    // closed with Escape it writes nothing.
    bool sawDefinition = false;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        sawDefinition = true;
        EXPECT_EQ(form->objectName(), "frmCaseDefinition");
        EXPECT_EQ(form->windowTitle(), "Case Definition");
        for (const char* name : {"ListView1", "ListView2", "lblStatus", "cmdEditRefCase", "cmdDeleteAllRefCase",
                                 "cmdEditScenario", "cmdInfo"})
            EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;
        // reject() is what Escape triggers in a QDialog, and it ends the loop that the menu action
        // is waiting in.
        form->reject();
    });
    window->Action("munCaseDefinition")->trigger();
    EXPECT_TRUE(sawDefinition) << ::testing::PrintToString(prompt.Messages());

    // Access Exclusively: "* C1", flag "1", one line in the user list.
    window->Action("mnuCaseOpenExclusively")->trigger();
    EXPECT_EQ(window->StatusLabel(2)->text(), "* C1");
    EXPECT_TRUE(window->Action("mnuCaseOpenExclusively")->isChecked());
    // Opens a new connection on each call, so it reads what has really reached the file and leaves
    // nothing open on the case between calls.
    auto flag = [&] {
        db::Connection c(caseDb, db::OpenMode::ReadOnly);
        return c.Scalar("SELECT Value FROM MSysInfo WHERE ID = 1").AsText();
    };
    EXPECT_EQ(flag(), "1");
    EXPECT_EQ(app::ReadCaseUsers(caseDb).size(), 1u);

    // Closing the window clears both.
    window->close();
    // The flag goes back from "1" to "0", and the list of users is deleted as a file, not merely
    // emptied.
    EXPECT_EQ(flag(), "0");
    EXPECT_FALSE(fs::exists(app::CaseUsersFile(caseDb)));
    // Destroying the window lets go of the case before the program below opens it from another
    // process.
    window.reset();

    // The program itself in command-line mode on that case.
    EXPECT_EQ(RunProgram({TQ_PROGRAM, "\"" + caseDb + "\",2"}), 0);
    // Folder C9 was never created, so the program starts but cannot open the case. The 1 is its
    // own exit code; a program that did not start would give -1.
    EXPECT_EQ(RunProgram({TQ_PROGRAM, project + "/C9/TQ Case Template.mdb,2"}), 1);
    fs::remove_all(root);
}
