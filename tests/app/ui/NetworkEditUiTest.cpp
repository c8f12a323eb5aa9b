// The bus, branch and load editors offscreen: the Edit menu end to end on a
// case the engine then loads, and the grid commands on a small network.
#include <regex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ChildProcess.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/network/NetworkFixture.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/MainWindowDriver.h"
#include "app/ui/network/ConnViewerForm.h"
#include "app/ui/network/GridEditorForm.h"
#include "app/ui/network/NetworkForms.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/shell/QtPrompt.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "common/db/Connection.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

namespace fs = std::filesystem;
using namespace tq;
using tq::test::ClickButton;
using tq::test::WhenShown;

namespace {

int FindRow(const ui::GridEditorForm& form, const std::string& key) {
    for (int r = 0; r < form.RowCount(); ++r)
        if (form.Row(r)[0] == key) return r;
    return -1;
}

std::string Dump(const std::string& database) {
    const app::ProcessResult r = app::RunAndCapture({TQSCHEMA_PROGRAM, "dump", database}, 60000);
    EXPECT_EQ(r.exitCode, 0) << r.error;
    return r.output;
}

fs::path TempDir(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

// Edit > Network > Bus in the main window: bus 102 deleted with its
// components, then Update and Close (the engine loads the case whole), or
// Undo and Close (the case's dump is unchanged).
TEST(NetworkEditUi, BusDeletedFromTheEditMenu) {
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "Undo" : "Update");
        const fs::path root = TempDir("tq_netui_");
        const std::string project = (root / "P1").string();
        ASSERT_EQ(app::RunAndCapture({TQSCHEMA_PROGRAM, "create-project", project + "/TQ Project.mdb"}, 60000).exitCode, 0);
        {
            CaseBuilder c(CaseLayout::Network);
            tq::test::MakeNetworkCaseLoadable(c);
            c.Close();
            fs::copy(c.Folder(), project + "/C1", fs::copy_options::recursive);
        }
        const std::string caseDb = project + "/C1/" + app::kCaseDBName;
        const std::string before = Dump(caseDb);

        app::AppContext context;
        context.folders.programs = (root / "bin").string();
        context.folders.install = TQ_INSTALL_DIR;
        context.folders.user = (root / "home").string();
        app::ScriptedPrompt prompt;
        app::FormOpeners openers;
        auto window = std::make_unique<ui::TarvolenWindow>(context, prompt, openers);
        ui::RegisterNetworkForms(window.get(), context, prompt, openers);
        window->show();
        window->LoadWindow();
        OpenProjectAndCase(*window, prompt, project + "/TQ Project.mdb", caseDb);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(window->Action("mnuNetworkBusItem")->isEnabled());

        bool driven = false;
        WhenShown<ui::GridEditorForm>([&](ui::GridEditorForm& form) {
            EXPECT_EQ(form.windowTitle(), "Bus Editor");
            const int row = FindRow(form, "102");
            ASSERT_GE(row, 0);
            form.SelectRow(row);
            prompt.QueueAnswer(app::MsgResult::Yes);  // delete its connected components too
            ClickButton(&form, "cmdDelete");
            EXPECT_EQ(FindRow(form, "102"), -1);
            ClickButton(&form, undo ? "cmdUndo" : "cmdUpdate");
            EXPECT_EQ(FindRow(form, "102") >= 0, undo);
            ClickButton(&form, "cmdClose");  // nothing left to save: no question
            driven = true;
        });
        window->Action("mnuNetworkBusItem")->trigger();
        EXPECT_TRUE(driven);
        EXPECT_EQ(prompt.PendingAnswers(), 0u);
        window->close();
        window.reset();
        context.CaseConnection.Close();

        if (undo) {
            EXPECT_EQ(Dump(caseDb), before);
        } else {
            {
                db::Connection check(caseDb, db::OpenMode::ReadOnly);
                EXPECT_EQ(check.Scalar("SELECT GROUP_CONCAT(BranchID) FROM Branch").AsText(), "3");
                EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM PSSELoad WHERE BusID = 102").AsInt64(), 0);
            }
            const ProgramOutcome run = RunProgram(TARVOLEN_PATH, project + "/C1", {caseDb});
            const fs::path logFile = fs::path(project) / "C1" / "Tarvolen_Log.txt";
            ASSERT_TRUE(fs::exists(logFile)) << run.console;
            std::ifstream in(logFile);
            const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(log.find("Data extraction on network branch successful."), std::string::npos) << log;
            for (const std::string& text : {log, run.console}) {
                EXPECT_EQ(text.find("the row is skipped"), std::string::npos) << text;
                EXPECT_EQ(text.find("Out of bound Bus ID"), std::string::npos) << text;
            }
        }
        fs::remove_all(root);
    }
}

// The grid commands on the six-bus network, each editor opened directly.
using GridEditorUi = tq::test::NetworkFormsUi;

TEST_F(GridEditorUi, FindMovesOnAndReportsWhatItCannotFind) {
    ui::GridEditorForm form(*m_env, app::GridKind::Bus);
    EXPECT_EQ(form.findChild<QLabel*>("lblGridCaption")->text(), QString("Bus Data (%1)").arg(form.RowCount()));
    auto* fields = form.findChild<QComboBox*>("cmbFields");
    auto* text = form.findChild<QLineEdit*>("txtSearchText");
    struct Step {
        int column;
        const char* text;
        int row;              // the current row afterwards
        const char* message;  // "" none
    };
    // Rows in BusID order: 101 102 103 104 201 202; BaseKV 230 230 115 345 230 115.
    const Step steps[] = {
        {2, "230", 0, ""},  {2, "230", 1, ""},  {2, "230", 4, ""},
        {2, "999", 0, "Search text is not found."},
        {2, "abc", 0, "Search text should be number for selected field."},
        {1, "d", 3, ""},
    };
    // Find moves the current row only: the row selected before stays the
    // only selected one (a later Delete acts on it).
    form.SelectRow(5);
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.text));
        m_prompt.ClearShown();
        fields->setCurrentIndex(s.column);
        text->setText(s.text);
        ClickButton(&form, "cmdFind");
        EXPECT_EQ(form.CurrentRow(), s.row);
        const auto messages = m_prompt.Messages();
        EXPECT_EQ(messages.empty() ? "" : messages.front(), s.message);
        EXPECT_EQ(form.SelectedRows(), std::vector<int>{5});
    }
    // An empty text does nothing: the grid stays on its row, or on none.
    for (const bool onARow : {true, false}) {
        if (onARow) form.MoveToRow(3);
        else form.Grid()->selectionModel()->clearCurrentIndex();
        m_prompt.ClearShown();
        text->clear();
        ClickButton(&form, "cmdFind");
        EXPECT_EQ(form.CurrentRow(), onARow ? 3 : -1);
        EXPECT_TRUE(m_prompt.Shown().empty());
    }
    // Enter in the search box finds once, as the button does.
    form.show();
    fields->setCurrentIndex(2);
    text->setText("115");
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(form.CurrentRow(), 2);
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(form.CurrentRow(), 5);
    ClickButton(&form, "cmdClose");
}

// A grid that cannot be read is told (by the load editor with the error's
// number); the editor stays open, empty, and clears its open flag when it
// closes.
TEST_F(GridEditorUi, AGridThatCannotBeReadIsToldAndTheEditorStaysOpen) {
    struct Case {
        app::GridKind kind;
        const char* table;
        bool numbered;
        bool app::AppContext::*flag;
    };
    const Case cases[] = {{app::GridKind::Bus, "Owner", false, &app::AppContext::BusEditorOpen},
                          {app::GridKind::Load, "Region", true, &app::AppContext::LoadEditorOpen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        m_prompt.ClearShown();
        Db().Execute(std::string("ALTER TABLE ") + c.table + " RENAME TO Kept");
        {
            ui::GridEditorForm form(*m_env, c.kind);
            EXPECT_TRUE(m_context.*c.flag);
            EXPECT_EQ(form.RowCount(), 0);
            const auto messages = m_prompt.Messages();
            ASSERT_FALSE(messages.empty());
            const std::string& told = messages.back();
            EXPECT_NE(told.find(c.table), std::string::npos) << told;
            EXPECT_EQ(std::regex_search(told, std::regex("^-?[0-9]+ ")), c.numbered) << told;
            ClickButton(&form, "cmdClose");
        }
        EXPECT_FALSE(m_context.*c.flag);
        Db().Execute(std::string("ALTER TABLE Kept RENAME TO ") + c.table);
    }
}

// The three editors mark the find and viewer messages alike: the number
// message with the error icon, the others with the warning icon.
TEST_F(GridEditorUi, FindAndConnectivityMessagesCarryTheirIconsInEveryEditor) {
    for (const app::GridKind kind : {app::GridKind::Bus, app::GridKind::Branch, app::GridKind::Load}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ui::GridEditorForm form(*m_env, kind);
        form.findChild<QComboBox*>("cmbFields")->setCurrentIndex(0);  // an ID column: numbers only
        auto* text = form.findChild<QLineEdit*>("txtSearchText");
        struct Step {
            const char* text;
            app::MsgIcon icon;
        };
        for (const Step& s : {Step{"abc", app::MsgIcon::Critical}, Step{"99999", app::MsgIcon::Exclamation}}) {
            m_prompt.ClearShown();
            text->setText(s.text);
            ClickButton(&form, "cmdFind");
            ASSERT_EQ(m_prompt.Shown().size(), 1u) << s.text;
            EXPECT_EQ(m_prompt.Shown()[0].icon, s.icon) << s.text;
        }
        m_prompt.ClearShown();
        m_context.ConnViewerOpen = true;
        ClickButton(&form, "cmdConnView");
        m_context.ConnViewerOpen = false;
        ASSERT_EQ(m_prompt.Shown().size(), 1u);
        EXPECT_EQ(m_prompt.Shown()[0].text, "Connectivity Viewer window is already open.");
        EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::Exclamation);
        ClickButton(&form, kind == app::GridKind::Branch ? "costCLOSE" : "cmdClose");
    }
}

TEST_F(GridEditorUi, HeaderClicksSortAscendingThenAlternate) {
    ui::GridEditorForm form(*m_env, app::GridKind::Bus);
    const auto column = [&](int c) {
        std::vector<std::string> v;
        for (int r = 0; r < form.RowCount(); ++r) v.push_back(form.Row(r)[static_cast<std::size_t>(c)]);
        return v;
    };
    form.HeaderClicked(2);
    EXPECT_EQ(column(2), (std::vector<std::string>{"115", "115", "230", "230", "230", "345"}));
    form.HeaderClicked(2);
    EXPECT_EQ(column(2), (std::vector<std::string>{"345", "230", "230", "230", "115", "115"}));
    // The re-sorted rows stand on their first row, whichever row was current.
    form.SelectRow(4);
    form.HeaderClicked(1);
    EXPECT_EQ(column(1), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(form.findChild<QComboBox*>("cmbFields")->currentText(), "Name");
    EXPECT_EQ(form.CurrentRow(), 0);
}

TEST_F(GridEditorUi, CellDialogChecksTheAnswerBeforeWriting) {
    struct Case {
        int column;
        const char* answer;  // nullptr: the dialog is not shown
        const char* message;
        const char* stored;  // the bus 101 field afterwards
        const char* field;
        app::MsgIcon icon = app::MsgIcon::None;  // the message's
    };
    const Case cases[] = {
        {0, nullptr, "Existing BusID cannot be changed.", "101", "BusID", app::MsgIcon::Information},
        {3, "0", "Please input a positive value.", "", "Type", app::MsgIcon::Exclamation},
        {3, "x", "Please input a numeric value.", "", "Type", app::MsgIcon::Exclamation},
        {3, "2", "", "2", "Type"},
        {1, "North 1", "", "North 1", "Name"},
        {10, "1", "", "-1", "ClearingPriceMonitored"},
        {10, "x", "Please input a numeric value.", "-1", "ClearingPriceMonitored", app::MsgIcon::None},
        // Type and Monitored take one character.
        {3, "34", "", "3", "Type"},
        {10, "0-", "", "0", "ClearingPriceMonitored"},
    };
    ui::GridEditorForm form(*m_env, app::GridKind::Bus);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        m_prompt.ClearShown();
        if (c.answer) m_prompt.QueueText(std::string(c.answer));
        form.EditCell(FindRow(form, "101"), c.column);
        const auto messages = m_prompt.Messages();
        EXPECT_EQ(messages.empty() ? "" : messages.front(), c.message);
        for (const app::ShownPrompt& p : m_prompt.Shown()) {
            if (p.kind == app::ShownPrompt::Kind::Message) EXPECT_EQ(p.icon, c.icon);
            // The dialog opens empty, not with the cell's value.
            if (p.kind == app::ShownPrompt::Kind::Input) EXPECT_EQ(p.proposedName, "");
        }
        EXPECT_EQ(Db()
                      .Scalar(std::string("SELECT IFNULL(") + c.field + ", '') FROM Bus WHERE BusID = 101")
                      .AsText(),
                  c.stored);
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
    }
    EXPECT_TRUE(form.HasChanges());
    m_prompt.QueueAnswer(app::MsgResult::No);  // "Save updates?"
    ClickButton(&form, "cmdClose");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE Name = 'North 1'"), 0);
}

// A NILA value that is no number gives the load grid the focus back; a
// negative one is refused and the focus stays where it was.
TEST_F(GridEditorUi, LoadCellThatIsNoNumberGivesTheGridTheFocus) {
    Db().Execute("INSERT OR IGNORE INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (101, '1', -1, 5)");
    ui::GridEditorForm form(*m_env, app::GridKind::Load);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* grid = form.findChild<QWidget*>("DataGrid1");
    auto* search = form.findChild<QWidget*>("txtSearchText");
    ASSERT_TRUE(grid && search);
    const struct {
        int column;
        const char* answer;
        const char* message;
        bool gridFocused;
    } cases[] = {{11, "abc", "Please input positive numeric value,", true},
                 {12, "-1", "Please input positive value.", false},
                 {12, "x", "Please input positive numeric value,", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        search->setFocus();
        ASSERT_TRUE(search->hasFocus());
        m_prompt.ClearShown();
        m_prompt.QueueText(std::string(c.answer));
        form.EditCell(0, c.column);
        ASSERT_FALSE(m_prompt.Messages().empty());
        EXPECT_EQ(m_prompt.Messages().front(), c.message);
        EXPECT_EQ(grid->hasFocus(), c.gridFocused);
    }
    EXPECT_FALSE(form.HasChanges());
    form.hide();
}

// The branch editor asks again after a refused answer: a CKT longer than
// two characters after its message with "Enter branch identifier CKT:",
// other columns with their own prompt and no message; an empty answer to a repeated prompt stands for the
// cell's value, which must pass as well.
TEST_F(GridEditorUi, BranchCellAsksAgainUntilTheAnswerPasses) {
    Db().Execute("UPDATE Branch SET Penalty = 0");
    ui::GridEditorForm form(*m_env, app::GridKind::Branch);
    const int row = 0;
    const std::string id = form.Row(row)[0];
    struct Case {
        int column;
        std::vector<std::optional<std::string>> answers;
        std::vector<std::string> shown;  // inputs and messages in order
        const char* field;
        const char* stored;
    };
    const Case cases[] = {
        {7,
         {"ABC", "XY"},
         {"Enter branch CKT (max two characters):", "CKT cannot be longer than two characters.",
          "Enter branch identifier CKT:"},
         "CKT",
         "XY"},
        {25,
         {"-5", std::nullopt, "7"},
         {"Enter a positive real number for Penalty:", "Enter a positive real number for Penalty:",
          "Enter a positive real number for Penalty:"},
         "Penalty",
         "7.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        m_prompt.ClearShown();
        for (const auto& a : c.answers) m_prompt.QueueText(a);
        form.EditCell(FindRow(form, id), c.column);
        std::vector<std::string> shown;
        for (const auto& p : m_prompt.Shown()) shown.push_back(p.text);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
        EXPECT_EQ(
            Db().Scalar(std::string("SELECT CAST(") + c.field + " AS TEXT) FROM Branch WHERE BranchID = " + id).AsText(),
            c.stored);
    }
    m_prompt.QueueAnswer(app::MsgResult::No);  // "Update?"
    ClickButton(&form, "costCLOSE");
}

// The bus editor's lists over the PSS/E area, zone, owner and load-area
// cells: one shows over the current cell of its column, and a choice writes
// the ID of the chosen name.
TEST_F(GridEditorUi, BusLookupListsShowOverTheirCells) {
    ui::GridEditorForm form(*m_env, app::GridKind::Bus);
    form.show();
    const int row = FindRow(form, "101");
    QTableView* grid = form.Grid();
    grid->setCurrentIndex(grid->model()->index(row, 9));
    QComboBox* areas = form.Lookup(9);
    ASSERT_NE(areas, nullptr);
    EXPECT_EQ(areas->objectName(), "Combo_LoadArea");
    EXPECT_TRUE(areas->isVisible());
    EXPECT_EQ(areas->currentText(), "N1");
    EXPECT_FALSE(form.Lookup(6)->isVisible());
    form.ChooseLookup(9, areas->findText("S1"));
    EXPECT_EQ(Count("SELECT LoadAreaID FROM Bus WHERE BusID = 101"), 3);
    EXPECT_TRUE(form.HasChanges());
    EXPECT_FALSE(areas->isVisible());
    // A double click on such a cell opens no dialog.
    m_prompt.ClearShown();
    form.EditCell(FindRow(form, "101"), 9);
    EXPECT_TRUE(m_prompt.Shown().empty());
    m_prompt.QueueAnswer(app::MsgResult::No);  // "Save updates?"
    ClickButton(&form, "cmdClose");
}

// Of two lookup entries with one name (in any letter case), either writes
// the first one's ID: the name is looked up from the top of the list.
TEST_F(GridEditorUi, BusLookupOfATwinNameWritesTheFirstOnesId) {
    Db().Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (9, 'n2', 1)");
    for (const std::size_t twin : {1u, 0u}) {
        SCOPED_TRACE(twin);
        ui::GridEditorForm form(*m_env, app::GridKind::Bus);
        form.show();
        QComboBox* list = form.Lookup(9);
        std::vector<int> twins;
        for (int i = 0; i < list->count(); ++i)
            if (list->itemText(i).compare("N2", Qt::CaseInsensitive) == 0) twins.push_back(i);
        ASSERT_EQ(twins.size(), 2u);
        const auto choices = app::GridLookupChoices(Db(), 9);
        const long long first = choices[static_cast<std::size_t>(twins[0])].second;
        EXPECT_NE(first, choices[static_cast<std::size_t>(twins[1])].second);
        form.Grid()->setCurrentIndex(form.Grid()->model()->index(FindRow(form, "101"), 9));
        ASSERT_EQ(list->currentText(), "N1");
        form.ChooseLookup(9, twins[twin]);
        EXPECT_EQ(Count("SELECT LoadAreaID FROM Bus WHERE BusID = 101"), first);
        m_prompt.QueueAnswer(app::MsgResult::No);  // "Save updates?"
        ClickButton(&form, "cmdClose");
    }
}

// The bus and load editors leave the normal pointer when they unload, also
// after an hourglass they did not set; the branch editor leaves the pointer
// as it found it.
TEST_F(GridEditorUi, BusAndLoadEditorsLeaveTheNormalPointer) {
    for (const app::GridKind kind : {app::GridKind::Bus, app::GridKind::Load, app::GridKind::Branch}) {
        SCOPED_TRACE(static_cast<int>(kind));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        {
            ui::GridEditorForm form(*m_env, kind);
            form.CloseCommand();
        }
        const bool busy = QApplication::overrideCursor() != nullptr;
        EXPECT_EQ(busy, kind == app::GridKind::Branch);
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
}

// A scroll of the grid hides the list shown over a lookup cell.
TEST_F(GridEditorUi, BusLookupListHidesWhenTheGridScrolls) {
    Db().Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                 "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) SELECT 300 + i, 'X', 230, 1 FROM n");
    ui::GridEditorForm form(*m_env, app::GridKind::Bus);
    form.resize(900, 400);
    form.show();
    QApplication::processEvents();
    QTableView* grid = form.Grid();
    grid->setCurrentIndex(grid->model()->index(0, 7));
    ASSERT_TRUE(form.Lookup(7)->isVisible());
    QScrollBar* bar = grid->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_FALSE(form.Lookup(7)->isVisible());
    ClickButton(&form, "cmdClose");  // nothing changed: no question
}

// A choice in a lookup list requeries the buses: the grid is back in bus
// order, the chosen bus is the current row (none selected) and keeps its
// place among the rows in view.
TEST_F(GridEditorUi, LookupChoiceKeepsTheBusInItsPlaceOnScreen) {
    Db().Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                 "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) SELECT 300 + i, 'X', 230, 1 FROM n");
    ui::GridEditorForm form(*m_env, app::GridKind::Bus);
    form.resize(900, 400);
    form.show();
    QApplication::processEvents();
    QTableView* grid = form.Grid();
    form.HeaderClicked(0);
    form.HeaderClicked(0);  // descending: bus 330 from the top to the bottom half
    const int row = FindRow(form, "330");
    grid->scrollTo(grid->model()->index(row - 3, 0), QAbstractItemView::PositionAtTop);
    grid->setCurrentIndex(grid->model()->index(row, 9));
    ASSERT_EQ(grid->rowAt(0), row - 3);
    form.ChooseLookup(9, form.Lookup(9)->findText("S1"));
    EXPECT_EQ(Count("SELECT LoadAreaID FROM Bus WHERE BusID = 330"), 3);
    const int now = FindRow(form, "330");
    EXPECT_EQ(form.Row(0)[0], "101");
    EXPECT_EQ(form.CurrentRow(), now);
    EXPECT_TRUE(form.SelectedRows().empty());
    EXPECT_EQ(grid->rowAt(0), now - 3);
    EXPECT_FALSE(form.Lookup(9)->isVisible());
    m_prompt.QueueAnswer(app::MsgResult::No);  // "Save updates?"
    ClickButton(&form, "cmdClose");
}

// The branch grid keeps BranchID hidden and out of the search list; the
// search and a header click name the other columns by their own captions.
TEST_F(GridEditorUi, BranchIdHiddenAndOutOfTheSearchList) {
    ui::GridEditorForm form(*m_env, app::GridKind::Branch);
    EXPECT_TRUE(form.Grid()->isColumnHidden(0));
    auto* fields = form.findChild<QComboBox*>("cmbFields");
    ASSERT_EQ(fields->count(), 29);
    EXPECT_EQ(fields->itemText(0), "FrBusID");
    EXPECT_EQ(fields->currentText(), "FrBusID");
    form.HeaderClicked(2);
    EXPECT_EQ(fields->currentText(), "FrBusName");
    fields->setCurrentIndex(fields->findText("ToBusID"));
    form.findChild<QLineEdit*>("txtSearchText")->setText("103");
    ClickButton(&form, "cmdFind");
    ASSERT_GE(form.CurrentRow(), 0);
    EXPECT_EQ(form.Row(form.CurrentRow())[4], "103");
    ClickButton(&form, "costCLOSE");  // nothing changed: no question
}

TEST_F(GridEditorUi, UpdateCommitsAndCloseAnsweredNoDiscardsTheRest) {
    {
        ui::GridEditorForm form(*m_env, app::GridKind::Branch);
        EXPECT_EQ(form.windowTitle(), "Branch Editor");
        // Only the bus grid has a caption; the branch grid shows none.
        auto* caption = form.findChild<QLabel*>("lblGridCaption");
        ASSERT_NE(caption, nullptr);
        EXPECT_TRUE(caption->isHidden());
        EXPECT_TRUE(caption->text().isEmpty());

        ClickButton(&form, "costUPDATE");  // nothing changed: nothing to commit
        EXPECT_FALSE(form.HasChanges());
        form.SelectRow(0);  // branch 101-102
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        ClickButton(&form, "costDEL");
        EXPECT_EQ(m_prompt.Messages().back(), "Delete '101_102_1' ?");
        ClickButton(&form, "costUPDATE");
        form.SelectRow(0);
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        ClickButton(&form, "costDEL");
        m_prompt.QueueAnswer(app::MsgResult::No);  // "Update?"
        form.close();  // the frame: Close with its question
        EXPECT_EQ(m_prompt.Messages().back(), "Update?");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch"), 5);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE BranchID = 1"), 0);
    EXPECT_EQ(Db().TransDepth(), 0);
}

// A bus kept at its own delete question still counts as a change: the grid
// is requeried and Close asks "Save updates?".
TEST_F(GridEditorUi, BusKeptAtItsDeleteQuestionStillAsksOnClose) {
    const long long buses = Count("SELECT COUNT(*) FROM Bus");
    {
        ui::GridEditorForm form(*m_env, app::GridKind::Bus);
        form.SelectRow(1);
        m_prompt.QueueAnswer(app::MsgResult::No);  // keep the bus
        ClickButton(&form, "cmdDelete");
        ASSERT_FALSE(m_prompt.Messages().empty());
        EXPECT_NE(m_prompt.Messages().back().find("Are you sure to delete the selected bus?"), std::string::npos);
        EXPECT_TRUE(form.HasChanges());
        EXPECT_EQ(form.CurrentRow(), 0);  // requeried
        m_prompt.QueueAnswer(app::MsgResult::No);  // "Save updates?"
        form.close();
        EXPECT_EQ(m_prompt.Messages().back(), "Save updates?");
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus"), buses);
    EXPECT_EQ(Db().TransDepth(), 0);
}

// Every requery leaves the grid on its first row with nothing selected:
// on opening, after a deletion, and after Update and Undo, in each editor.
TEST_F(GridEditorUi, ARequeriedGridStandsOnItsFirstRow) {
    Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (101, '1', -1, 5), (102, '1', -1, 5), "
                 "(103, '1', -1, 5), (104, '1', -1, 5)");
    struct Case {
        app::GridKind kind;
        const char *remove, *update, *undo;
    };
    for (const Case& c : {Case{app::GridKind::Bus, "cmdDelete", "cmdUpdate", "cmdUndo"},
                          Case{app::GridKind::Branch, "costDEL", "costUPDATE", "costCANCEL"},
                          Case{app::GridKind::Load, "cmdDelete", "cmdUpdate", "cmdUndo"}}) {
        SCOPED_TRACE(c.remove + std::to_string(static_cast<int>(c.kind)));
        ui::GridEditorForm form(*m_env, c.kind);
        ASSERT_GE(form.RowCount(), 3);
        EXPECT_EQ(form.CurrentRow(), 0);
        EXPECT_TRUE(form.SelectedRows().empty());
        for (const char* button : {c.update, c.undo}) {
            SCOPED_TRACE(button);
            form.SelectRow(1);
            m_prompt.QueueAnswer(app::MsgResult::Yes);
            ClickButton(&form, c.remove);
            ASSERT_TRUE(form.HasChanges());
            EXPECT_EQ(form.CurrentRow(), 0) << "after the delete";
            EXPECT_TRUE(form.SelectedRows().empty()) << "after the delete";
            ClickButton(&form, button);
            EXPECT_EQ(form.CurrentRow(), 0);
            EXPECT_TRUE(form.SelectedRows().empty());
        }
    }
}

// The branch editor's "Update?" on closing with a change is a real Yes/No
// question: its close box and Escape leave it open with the change still
// pending (neither saved nor discarded) until Yes or No answers it.
TEST_F(GridEditorUi, UpdateQuestionWaitsForYesOrNo) {
    ui::QtPrompt boxes;  // real message boxes
    ui::NetworkEnv env(nullptr, m_context, boxes, m_openers);
    const auto nextBox = [] {
        QMessageBox* box = nullptr;
        static_cast<void>(QTest::qWaitFor(
            [&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr; }, 5000));
        return box;
    };
    for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        const long long before = Count("SELECT COUNT(*) FROM Branch");
        std::string deleted, asked;
        bool stayedOpen = false;
        long long pendingRows = -1;
        int pendingDepth = 0;
        {
            ui::GridEditorForm form(env, app::GridKind::Branch);
            form.SelectRow(0);
            QTimer::singleShot(0, [&] {
                QMessageBox* box = nextBox();
                ASSERT_NE(box, nullptr);
                deleted = box->text().toStdString();
                box->button(QMessageBox::Yes)->click();
            });
            ClickButton(&form, "costDEL");
            QTimer::singleShot(0, [&] {
                QMessageBox* box = nextBox();
                ASSERT_NE(box, nullptr);
                asked = box->text().toStdString();
                box->close();
                QTest::keyClick(box, Qt::Key_Escape);
                stayedOpen = box->isVisible();
                pendingRows = Count("SELECT COUNT(*) FROM Branch");
                pendingDepth = Db().TransDepth();
                box->button(answer)->click();
            });
            form.close();  // the frame: Close with its question
        }
        EXPECT_EQ(deleted.rfind("Delete '", 0), 0u) << deleted;
        EXPECT_EQ(asked, "Update?");
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(pendingRows, before - 1) << "the deletion still pending while the question is up";
        EXPECT_GT(pendingDepth, 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch"), answer == QMessageBox::Yes ? before - 1 : before);
        EXPECT_EQ(Db().TransDepth(), 0);
    }
}

TEST_F(GridEditorUi, ShiftClickSelectsTheRangeEitherWay) {
    Db().Execute(
        "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (301,'G',1,1),(302,'H',1,1),(303,'I',1,1)");
    ui::GridEditorForm form(*m_env, app::GridKind::Bus);
    form.show();
    QTableView* grid = form.Grid();
    const auto at = [&](int row) { return grid->visualRect(grid->model()->index(row, 1)).center(); };
    for (const auto& [first, second] : {std::pair{3, 7}, std::pair{7, 3}}) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(first));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(second));
        EXPECT_EQ(form.SelectedRows(), (std::vector<int>{3, 4, 5, 6, 7}));
    }
    ClickButton(&form, "cmdClose");
}

TEST_F(GridEditorUi, LoadEditorStatusTakesMinusOneAndZero) {
    Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (101, '1', -1, 5)");
    ui::GridEditorForm form(*m_env, app::GridKind::Load);
    struct Case {
        const char* answer;
        const char* message;
        long long stored;
    };
    for (const Case& c : {Case{"0", "", 0}, Case{"-1", "", -1}, Case{"2", "Please input -1 (Yes) or 0 (No).", -1}}) {
        m_prompt.ClearShown();
        m_prompt.QueueText(std::string(c.answer));
        form.EditCell(0, 7);
        const auto messages = m_prompt.Messages();
        EXPECT_EQ(messages.empty() ? "" : messages.front(), c.message) << c.answer;
        EXPECT_EQ(Count("SELECT Status FROM PSSELoad WHERE BusID = 101"), c.stored) << c.answer;
    }
    m_prompt.ClearShown();
    form.EditCell(0, 2);
    EXPECT_EQ(m_prompt.Messages(), (std::vector<std::string>{"Bus information cannot be modified."}));
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdClose");
    EXPECT_EQ(Count("SELECT Status FROM PSSELoad WHERE BusID = 101"), -1);
}

// A value beyond a single's range is refused with the grid's message, a
// name longer than its field with the error's number and description; the
// cell keeps its value. A number is stored as the single the field holds.
TEST_F(GridEditorUi, LoadEditorRefusesWhatTheFieldCannotTake) {
    Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, Name, Status, PL) VALUES (101, '1', 'L', -1, 5)");
    ui::GridEditorForm form(*m_env, app::GridKind::Load);
    struct Case {
        int column;
        std::string answer;
        const char* message;  // a part of the message shown, "" for none
        app::MsgIcon icon;
        const char* check;
        tq::db::Value stored;
    };
    const Case cases[] = {
        {8, "1e39", "Please check the type or value of your input!", app::MsgIcon::Information,
         "SELECT PL FROM PSSELoad", 5.0},
        {6, std::string(256, 'x'), "too small", app::MsgIcon::None, "SELECT Name FROM PSSELoad", std::string("L")},
        {6, std::string(255, 'x'), "", app::MsgIcon::None, "SELECT Name FROM PSSELoad", std::string(255, 'x')},
        {8, "0.1", "", app::MsgIcon::None, "SELECT PL FROM PSSELoad", static_cast<double>(0.1f)},
    };
    for (const Case& c : cases) {
        m_prompt.ClearShown();
        m_prompt.QueueText(c.answer);
        form.EditCell(0, c.column);
        std::vector<app::ShownPrompt> shown;
        for (const app::ShownPrompt& p : m_prompt.Shown())
            if (p.kind == app::ShownPrompt::Kind::Message) shown.push_back(p);
        if (*c.message) {
            ASSERT_EQ(shown.size(), 1u) << c.answer;
            EXPECT_NE(shown.front().text.find(c.message), std::string::npos) << shown.front().text;
            EXPECT_EQ(shown.front().icon, c.icon);
        } else {
            EXPECT_TRUE(shown.empty()) << c.answer;
        }
        const tq::db::Value v = Db().Scalar(c.check);
        if (c.stored.Type() == tq::db::ValueType::Real) EXPECT_EQ(v.AsDouble(), c.stored.AsDouble()) << c.answer;
        else EXPECT_EQ(v.AsText(), c.stored.AsText()) << c.answer.size();
    }
    m_prompt.QueueAnswer(app::MsgResult::No);
    ClickButton(&form, "cmdClose");
}

// The LoadID and Status boxes hold two characters: a longer answer arrives
// cut to its first two.
TEST_F(GridEditorUi, LoadEditorIdAndStatusBoxesHoldTwoCharacters) {
    Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (101, '1', 0, 5)");
    ui::GridEditorForm form(*m_env, app::GridKind::Load);
    struct Case {
        int column;
        const char* answer;
        const char* check;
        const char* stored;
    };
    for (const Case& c : {Case{5, "ABC", "SELECT LoadID FROM PSSELoad WHERE BusID = 101", "AB"},
                          Case{7, "-1x", "SELECT Status FROM PSSELoad WHERE BusID = 101", "-1"}}) {
        m_prompt.ClearShown();
        m_prompt.QueueText(std::string(c.answer));
        form.EditCell(0, c.column);
        EXPECT_TRUE(m_prompt.Messages().empty()) << c.answer;
        EXPECT_EQ(Db().Scalar(c.check).AsText(), c.stored) << c.answer;
    }
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdClose");
}

// The load picked in the viewer becomes the current row, not a selected one,
// so Delete (which asks first, even over an empty grid) removes nothing.
TEST_F(GridEditorUi, LoadEditorOpensOnTheViewersLoadAndAsksBeforeDelete) {
    {
        ui::GridEditorForm empty(*m_env, app::GridKind::Load);
        ASSERT_EQ(empty.RowCount(), 0);
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        ClickButton(&empty, "cmdDelete");
        EXPECT_EQ(m_prompt.Messages(), (std::vector<std::string>{"Delete the selected load?"}));
        ClickButton(&empty, "cmdClose");
    }
    Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (101, '1', -1, 5), (102, '1', -1, 5), "
                 "(102, '2', -1, 5)");
    m_env->viewerItem = app::ViewerItem{"Load", 102, "", "2 "};
    ui::GridEditorForm form(*m_env, app::GridKind::Load);
    m_env->viewerItem = app::ViewerItem{};
    EXPECT_EQ(form.CurrentRow(), 2);
    EXPECT_TRUE(form.SelectedRows().empty());
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdDelete");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PSSELoad"), 3);
    EXPECT_FALSE(form.HasChanges());
    ClickButton(&form, "cmdClose");
}

// The branch editor opens on the branch picked in the viewer (circuits
// compared trimmed); a picked branch it does not list leaves it on no row,
// so Duplicate asks for a branch.
TEST_F(GridEditorUi, BranchEditorOpensOnTheViewersBranchOrOnNoRow) {
    struct Case {
        app::ViewerItem item;
        int row;  // the current row, -1 for none
    };
    const Case cases[] = {
        {app::ViewerItem{"Branch", 0, "", "", 102, 103, " 1"}, 1},
        {app::ViewerItem{"Branch", 0, "", "", 102, 103, "9"}, -1},
        {app::ViewerItem{}, 0},
    };
    for (const Case& c : cases) {
        m_env->viewerItem = c.item;
        ui::GridEditorForm form(*m_env, app::GridKind::Branch);
        m_env->viewerItem = app::ViewerItem{};
        EXPECT_EQ(form.CurrentRow(), c.row) << c.item.ckt;
        if (c.row >= 0) {
            EXPECT_EQ(form.Row(c.row)[1] + "-" + form.Row(c.row)[4], c.item.kind.empty() ? "101-102" : "102-103");
        } else {
            m_prompt.ClearShown();
            ClickButton(&form, "cmdDuplicate");
            EXPECT_EQ(FirstMessage(), "Please select a branch.");
        }
        ClickButton(&form, "costCLOSE");
    }
}

// A changed load cell is written into its row in place: a sorted grid keeps
// its order, current row and selection. Delete and add requery the loads,
// which then stand on their first row with nothing selected.
TEST_F(GridEditorUi, LoadGridKeepsItsOrderOnAnEditAndRequeriesOnDeleteAndAdd) {
    Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (101, '1', -1, 5), (102, '1', -1, 1), "
                 "(103, '1', -1, 3), (104, '1', -1, 4)");
    ui::GridEditorForm form(*m_env, app::GridKind::Load);
    const auto buses = [&] {
        std::vector<std::string> v;
        for (int r = 0; r < form.RowCount(); ++r) v.push_back(form.Row(r)[0]);
        return v;
    };
    form.HeaderClicked(8);  // PL ascending
    ASSERT_EQ(buses(), (std::vector<std::string>{"102", "103", "104", "101"}));
    form.SelectRow(3);
    m_prompt.QueueText(std::string("0.5"));
    form.EditCell(3, 8);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PSSELoad WHERE BusID = 101 AND PL = 0.5"), 1);
    EXPECT_EQ(buses(), (std::vector<std::string>{"102", "103", "104", "101"}));
    EXPECT_EQ(form.CurrentRow(), 3);
    EXPECT_EQ(form.SelectedRows(), std::vector<int>{3});
    EXPECT_EQ(std::stod(form.Row(3)[8]), 0.5);
    struct Step {
        const char* button;
        std::vector<std::string> texts;
    };
    for (const Step& s : {Step{"cmdDelete", {}}, Step{"cmdAdd", {"102", "2"}}}) {
        SCOPED_TRACE(s.button);
        form.HeaderClicked(8);
        form.SelectRow(2);
        if (s.texts.empty()) m_prompt.QueueAnswer(app::MsgResult::Yes);
        for (const std::string& t : s.texts) m_prompt.QueueText(t);
        ClickButton(&form, s.button);
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
        EXPECT_EQ(form.CurrentRow(), 0);
        EXPECT_TRUE(form.SelectedRows().empty());
        EXPECT_EQ(form.Row(0)[0], "101");  // back in the order of bus and load
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PSSELoad"), 4);
    m_prompt.QueueAnswer(app::MsgResult::No);
    ClickButton(&form, "cmdClose");
}

// A changed bus or branch cell is written into its row in place: the grid
// sorted by a header keeps its order, and the edited record stays the
// current, selected row (its new value would sort it elsewhere).
TEST_F(GridEditorUi, SortedBusAndBranchGridsStayOnTheEditedRecord) {
    // Resistances that sort the branches against their from-bus order.
    Db().Execute("UPDATE Branch SET R = 1000000 - FromBus * 10 - ToBus * 0.001");
    struct Case {
        app::GridKind kind;
        int column;
        int clicks;          // on the header: 1 ascending, 2 descending
        const char* answer;  // sorts first
        const char* close;
    };
    for (const Case& c : {Case{app::GridKind::Bus, 1, 2, "Z North", "cmdClose"},
                          Case{app::GridKind::Branch, 8, 1, "0.0001", "costCLOSE"}}) {
        SCOPED_TRACE(c.column);
        ui::GridEditorForm form(*m_env, c.kind);
        const auto keys = [&] {
            std::vector<std::string> v;
            for (int r = 0; r < form.RowCount(); ++r) v.push_back(form.Row(r)[0]);
            return v;
        };
        const std::vector<std::string> unsorted = keys();
        for (int i = 0; i < c.clicks; ++i) form.HeaderClicked(c.column);
        const std::vector<std::string> sorted = keys();
        ASSERT_NE(sorted, unsorted);
        const int last = form.RowCount() - 1;
        form.SelectRow(last);
        m_prompt.QueueText(std::string(c.answer));
        form.EditCell(last, c.column);
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
        EXPECT_EQ(keys(), sorted);
        EXPECT_EQ(form.CurrentRow(), last);
        EXPECT_EQ(form.SelectedRows(), std::vector<int>{last});
        EXPECT_EQ(form.Row(last)[0], sorted.back());
        const std::string cell = form.Row(last)[static_cast<std::size_t>(c.column)];
        if (c.kind == app::GridKind::Bus) EXPECT_EQ(cell, c.answer);
        else EXPECT_NEAR(std::stod(cell), 0.0001, 1e-9);
        EXPECT_TRUE(form.HasChanges());
        m_prompt.QueueAnswer(app::MsgResult::No);
        ClickButton(&form, c.close);
    }
}

// A cell the case refuses is told by the error's number, a blank and its
// description, without an icon, in the bus and the load editor.
TEST_F(GridEditorUi, ARefusedCellShowsTheErrorsNumber) {
    Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (101, '1', -1, 5)");
    Db().ExecuteScript(
        "CREATE TRIGGER NoBus BEFORE UPDATE ON Bus BEGIN SELECT RAISE(ABORT, 'cell refused'); END;"
        "CREATE TRIGGER NoLoad BEFORE UPDATE ON PSSELoad BEGIN SELECT RAISE(ABORT, 'cell refused'); END;");
    struct Case {
        app::GridKind kind;
        int column;
    };
    for (const Case& c : {Case{app::GridKind::Bus, 1}, Case{app::GridKind::Load, 6}}) {
        ui::GridEditorForm form(*m_env, c.kind);
        m_prompt.ClearShown();
        m_prompt.QueueText(std::string("Renamed"));
        form.EditCell(c.kind == app::GridKind::Bus ? FindRow(form, "101") : 0, c.column);
        ASSERT_EQ(m_prompt.Messages().size(), 1u) << c.column;
        const app::ShownPrompt& m = m_prompt.Shown().back();
        const std::size_t blank = m.text.find(' ');
        ASSERT_NE(blank, std::string::npos) << m.text;
        EXPECT_GT(blank, 0u);
        EXPECT_EQ(m.text.find_first_not_of("-0123456789"), blank) << m.text;
        EXPECT_NE(m.text.find("cell refused"), std::string::npos) << m.text;
        EXPECT_EQ(m.icon, app::MsgIcon::None);
        m_prompt.QueueAnswer(app::MsgResult::No);
        form.CloseCommand();
    }
}

// "Bus Selection": the buses chosen in the component filter join the grid's
// selection; the filter's own level changes nothing in the case.
TEST_F(GridEditorUi, BusSelectionSelectsTheChosenBuses) {
    ui::RegisterNetworkForms(nullptr, m_context, m_prompt, m_openers);
    bool driven = false;
    WhenShown<ui::GridEditorForm>([&](ui::GridEditorForm& editor) {
        editor.SelectRow(0);
        WhenShown<QDialog>([&](QDialog& filter) {
            EXPECT_EQ(filter.windowTitle(), "Bus Selection ");
            // The count labels stay empty until the first search or move.
            auto* candidates = filter.findChild<QLabel*>("LabelListView1");
            auto* selected = filter.findChild<QLabel*>("LabelListView2");
            ASSERT_TRUE(candidates && selected);
            EXPECT_EQ(candidates->text(), "");
            EXPECT_EQ(selected->text(), "");
            const struct {
                const char* step;
                const char* candidates;
                const char* selected;
            } steps[] = {{"Search", "Candidates:  6", "Selected:  0"},  // an empty query lists every bus
                         {">>", "Candidates:  0", "Selected:  6"}};
            for (const auto& s : steps) {
                for (QPushButton* b : filter.findChildren<QPushButton*>())
                    if (b->text() == s.step) b->click();
                EXPECT_EQ(candidates->text(), s.candidates) << s.step;
                EXPECT_EQ(selected->text(), s.selected) << s.step;
            }
            for (QPushButton* b : filter.findChildren<QPushButton*>())
                if (b->text() == "OK") b->click();
        });
        ClickButton(&editor, "cmdBusSelection");
        EXPECT_EQ(editor.SelectedRows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(editor.CurrentRow(), 5);  // the last bus looked up
        EXPECT_FALSE(editor.HasChanges());
        // A cancelled selection looks up bus 0, which no row holds: the
        // selected rows stay, the grid is on no row.
        editor.SelectRow(2);
        WhenShown<QDialog>([&](QDialog& filter) {
            m_prompt.QueueAnswer(app::MsgResult::Yes);  // "You will lose all the changes..."
            filter.reject();
        });
        ClickButton(&editor, "cmdBusSelection");
        EXPECT_EQ(editor.SelectedRows(), std::vector<int>{2});
        EXPECT_EQ(editor.CurrentRow(), -1);
        ClickButton(&editor, "cmdClose");
        driven = true;
    });
    m_openers.Open(app::FormRequest{"Bus", "Bus", {}}, m_prompt);
    EXPECT_TRUE(driven);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE ClearingPriceMonitored <> 0"), 0);
    EXPECT_EQ(Db().TransDepth(), 0);
}

// The editors' viewer command keeps the hourglass while the viewer is open,
// and Bus Selection while the component filter is. Neither leaves a busy
// pointer behind. After the viewer only the branch editor
// requeries its grid and counts as changed.
TEST_F(GridEditorUi, ViewerAndBusSelectionShowTheHourglassWhileOpen) {
    ui::RegisterNetworkForms(nullptr, m_context, m_prompt, m_openers);
    struct Case {
        const char* editor;
        const char* button;
        const char* form;
        int busColumn, nameColumn;  // the first row's bus and its name in the grid; -1: not checked
        bool hourglass;             // while the form is open
    };
    Db().Execute("INSERT OR IGNORE INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (101, '1', -1, 5)");
    for (const Case& c : {Case{"Bus", "cmdConnView", "frmConnViewer", 0, 1, true},
                          Case{"frmLoad", "cmdConnView", "frmConnViewer", 0, 1, true},
                          Case{"Branch", "cmdConnView", "frmConnViewer", 1, 2, true},
                          Case{"Bus", "cmdBusSelection", "frmFilter", -1, -1, true}}) {
        SCOPED_TRACE(std::string(c.editor) + " " + c.button);
        const bool branch = std::string(c.editor) == "Branch";
        bool opened = false, busy = false;
        std::string bus;
        m_openers.Register(c.form, [&](const app::FormRequest&) {
            opened = true;
            busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            if (!bus.empty()) Db().Execute("UPDATE Bus SET Name = 'Seen' WHERE BusID = " + bus);
        });
        WhenShown<ui::GridEditorForm>([&](ui::GridEditorForm& editor) {
            editor.SelectRow(0);
            if (c.busColumn >= 0) bus = editor.Row(0)[static_cast<std::size_t>(c.busColumn)];
            ClickButton(&editor, c.button);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            if (c.busColumn >= 0) {
                EXPECT_EQ(editor.Row(0)[static_cast<std::size_t>(c.nameColumn)] == "Seen", branch);
                EXPECT_EQ(editor.HasChanges(), branch);
            }
            if (editor.HasChanges()) m_prompt.QueueAnswer(app::MsgResult::No);  // the viewer may have written
            ClickButton(&editor, branch ? "costCLOSE" : "cmdClose");
        });
        m_openers.Open(app::FormRequest{c.editor, c.editor, {}}, m_prompt);
        EXPECT_TRUE(opened);
        EXPECT_EQ(busy, c.hourglass);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        ui::RegisterNetworkForms(nullptr, m_context, m_prompt, m_openers);
    }
}

// The viewer opened from the branch editor writes inside the editor's level:
// the editor then counts as changed, and Close answered No undoes the switch.
TEST_F(GridEditorUi, ViewerStatusChangesBelongToTheBranchEditor) {
    ui::RegisterNetworkForms(nullptr, m_context, m_prompt, m_openers);
    bool viewed = false;
    WhenShown<ui::GridEditorForm>([&](ui::GridEditorForm& editor) {
        editor.SelectRow(0);  // 101-102 (rows by from-bus): the viewer shows bus 101
        EXPECT_EQ(editor.Row(0)[1], "101");
        WhenShown<QDialog>([&](QDialog& viewer) {
            if (auto* form = dynamic_cast<ui::ConnViewerForm*>(&viewer)) {
                EXPECT_EQ(form->Bus().busId, 101);
                form->StatusBox(1)->click();  // branch 1 (to 102) out of service
                viewed = true;
            }
            viewer.reject();
        });
        ClickButton(&editor, "cmdConnView");
        EXPECT_EQ(Count("SELECT Status FROM Branch WHERE BranchID = 1"), 0);
        EXPECT_TRUE(editor.HasChanges());
        m_prompt.QueueAnswer(app::MsgResult::No);
        ClickButton(&editor, "costCLOSE");
        EXPECT_EQ(m_prompt.Messages().back(), "Update?");
    });
    m_openers.Open(app::FormRequest{"Branch", "Branch", {}}, m_prompt);
    ASSERT_TRUE(viewed);
    EXPECT_EQ(Count("SELECT Status FROM Branch WHERE BranchID = 1"), -1);
    EXPECT_FALSE(m_context.ConnViewerOpen);
}

// Add in each editor: the answers are checked before a row is written, and
// the requeried grid stands on its first row.
TEST_F(GridEditorUi, AddChecksTheAnswersAndPlacesTheGrid) {
    struct Case {
        app::GridKind kind;
        std::vector<std::string> answers;
        std::vector<std::string> messages;
        const char* count;  // SQL counting the rows the add should have written
        long long rows;
        const char* newKey;  // the new row's first cell; nullptr: nothing added
    };
    const Case cases[] = {
        {app::GridKind::Bus, {"abc"}, {"The assigned bus number is not valid."}, "SELECT COUNT(*) FROM Bus", 6, nullptr},
        {app::GridKind::Bus, {"101"}, {"The assigned new bus number exists in current case. please choose another one."},
         "SELECT COUNT(*) FROM Bus", 6, nullptr},
        {app::GridKind::Bus, {" 301 "}, {}, "SELECT COUNT(*) FROM Bus WHERE Name = 'Bus301' AND LoadAreaID = 1", 1, "301"},
        {app::GridKind::Branch, {"999", "101", "202"}, {"The selected bus is not existing. Please select again."},
         "SELECT COUNT(*) FROM Branch WHERE FromBus = 101 AND ToBus = 202 AND CKT = 'NA' AND DerateA = 1", 1, "7"},
        {app::GridKind::Branch, {"101", "0"}, {}, "SELECT COUNT(*) FROM Branch", 7, nullptr},  // the one above kept
        {app::GridKind::Load, {"102", "L1"}, {}, "SELECT COUNT(*) FROM PSSELoad WHERE BusID = 102 AND LoadID = 'L1'", 1,
         "102"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.front());
        ui::GridEditorForm form(*m_env, c.kind);
        m_prompt.ClearShown();
        for (const std::string& a : c.answers) m_prompt.QueueText(a);
        ClickButton(&form, c.kind == app::GridKind::Branch ? "costADD" : "cmdAdd");
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
        EXPECT_EQ(m_prompt.Messages(), c.messages);
        EXPECT_EQ(Count(c.count), c.rows);
        EXPECT_EQ(form.HasChanges(), c.newKey != nullptr);
        if (c.newKey) {
            // Every list stands on its first row again, nothing selected:
            // a Delete right after removes nothing the user did not pick.
            EXPECT_EQ(form.CurrentRow(), 0);
            EXPECT_TRUE(form.SelectedRows().empty());
            bool listed = false;
            for (int r = 0; r < form.RowCount(); ++r) listed = listed || form.Row(r)[0] == c.newKey;
            EXPECT_TRUE(listed) << c.newKey;
            m_prompt.QueueAnswer(app::MsgResult::Yes);  // keep it
        }
        form.close();
    }
    // The same load again is a duplicate.
    ui::GridEditorForm form(*m_env, app::GridKind::Load);
    m_prompt.ClearShown();
    m_prompt.QueueText(std::string("102"));
    m_prompt.QueueText(std::string("L1"));
    ClickButton(&form, "cmdAdd");
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"The load record is duplicate!"});
    // The identifier is compared trimmed and stored as given.
    const std::pair<const char*, const char*> ids[] = {{"5", ""}, {" 5", "The load record is duplicate!"}, {"6 ", ""}};
    for (const auto& [id, message] : ids) {
        m_prompt.ClearShown();
        m_prompt.QueueText(std::string("102"));
        m_prompt.QueueText(std::string(id));
        ClickButton(&form, "cmdAdd");
        const auto messages = m_prompt.Messages();
        EXPECT_EQ(messages.empty() ? "" : messages.front(), message) << id;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PSSELoad WHERE BusID = 102 AND LoadID IN ('5', '6 ')"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PSSELoad WHERE BusID = 102 AND LoadID = ' 5'"), 0);
    m_prompt.QueueAnswer(app::MsgResult::No);
    form.close();
}

// "Filter": the record filter's conditions show only the matching rows; an
// unknown value type is refused with the dialog left open.
TEST_F(GridEditorUi, RecordFilterShowsOnlyMatchingRows) {
    ui::GridEditorForm form(*m_env, app::GridKind::Bus);
    struct Step {
        const char* column;
        const char* op;
        const char* value;
        const char* connective;
        const char* column2;
        const char* op2;
        const char* value2;
        int rows;
    };
    const Step steps[] = {
        {"BaseKV", ">=", "230", "None", "", "", "", 4},
        {"BaseKV", ">=", "230", "AND", "LoadAreaName", "=", "N1", 2},
        {"Name", "=", "F", "OR", "BusID", "=", "101", 2},
    };
    for (const Step& s : steps) {
        WhenShown<QDialog>([&](QDialog& d) {
            const auto set = [&](const char* name, const char* text) {
                auto* c = d.findChild<QComboBox*>(name);
                ASSERT_NE(c, nullptr) << name;
                c->setCurrentText(text);
            };
            const auto column = [&](const char* name, const char* text) {  // a user's pick of a column
                auto* c = d.findChild<QComboBox*>(name);
                ASSERT_NE(c, nullptr) << name;
                c->setCurrentText(text);
                emit c->activated(c->currentIndex());
            };
            // A typed column shows its text box, a column with a list its
            // value list.
            QLineEdit* texts[2] = {d.findChild<QLineEdit*>("Text1"), d.findChild<QLineEdit*>("Text2")};
            QComboBox* lists[2] = {d.findChild<QComboBox*>("Combo5"), d.findChild<QComboBox*>("Combo6")};
            if (!(texts[0] && texts[1] && lists[0] && lists[1])) {
                ADD_FAILURE() << "no value controls";
                d.reject();
                return;
            }
            const auto value = [&](int i, const char* text) {
                if (lists[i]->isHidden()) texts[i]->setText(text);
                else lists[i]->setCurrentText(text);
            };
            column("Combo1", s.column);
            if (std::string(s.column) == "BaseKV") {  // a typed column: its text box, no list
                EXPECT_FALSE(texts[0]->isHidden());
                EXPECT_TRUE(lists[0]->isHidden());
            }
            set("Combo2", s.op);
            value(0, s.value);
            // Another typed column keeps what was typed.
            column("Combo1", "VM");
            EXPECT_EQ(texts[0]->text().toStdString(), s.value);
            column("Combo1", s.column);
            for (QRadioButton* r : d.findChildren<QRadioButton*>())
                if (r->text() == s.connective) r->setChecked(true);
            // "None" leaves the second condition out of reach.
            EXPECT_EQ(d.findChild<QComboBox*>("Combo3")->isEnabled(), std::string(s.connective) != "None");
            column("Combo3", s.column2);
            if (std::string(s.column2) == "LoadAreaName") {  // the lookup's names are offered, none picked
                EXPECT_TRUE(texts[1]->isHidden());
                EXPECT_EQ(lists[1]->count(), 3);
                EXPECT_EQ(lists[1]->currentIndex(), -1);
            }
            set("Combo4", s.op2);
            value(1, s.value2);
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text().remove('&') == "OK") b->click();
            if (d.isVisible()) d.reject();
        });
        ClickButton(&form, "CmdFilter");
        EXPECT_EQ(form.RowCount(), s.rows) << s.column << s.op << s.value << " " << s.connective;
    }
    // "Remove Filter" shows every row again.
    const long long all = Count("SELECT COUNT(*) FROM Bus");
    WhenShown<QDialog>([](QDialog& d) { ClickButton(&d, "CmdRemove"); });
    ClickButton(&form, "CmdFilter");
    EXPECT_EQ(form.RowCount(), all);
    ClickButton(&form, "cmdClose");
}

// The connector buttons: "None" disables the second condition, "AND" and
// "OR" enable it, and every choice disables the second value list until a
// column with a list is chosen again.
TEST_F(GridEditorUi, RecordFilterConnectorsDisableTheSecondValueList) {
    ui::GridEditorForm form(*m_env, app::GridKind::Bus);
    WhenShown<QDialog>([&](QDialog& d) {
        auto* column = d.findChild<QComboBox*>("Combo3");
        auto* list = d.findChild<QComboBox*>("Combo6");
        const auto option = [&](int i) { return d.findChild<QRadioButton*>(QString("Option1_%1").arg(i)); };
        if (!(column && list && option(0) && option(1) && option(2))) {
            ADD_FAILURE() << "no second condition";
            d.reject();
            return;
        }
        EXPECT_TRUE(option(0)->isChecked());
        EXPECT_FALSE(column->isEnabled());
        option(1)->click();
        EXPECT_TRUE(column->isEnabled());
        EXPECT_FALSE(list->isEnabled());
        column->setCurrentText("LoadAreaName");
        emit column->activated(column->currentIndex());
        EXPECT_TRUE(list->isEnabled());
        option(2)->click();
        EXPECT_TRUE(column->isEnabled());
        EXPECT_FALSE(list->isEnabled());
        emit column->activated(column->currentIndex());
        EXPECT_TRUE(list->isEnabled());
        // A click on the connector already chosen disables the list too.
        option(2)->click();
        EXPECT_TRUE(option(2)->isChecked());
        EXPECT_TRUE(column->isEnabled());
        EXPECT_FALSE(list->isEnabled());
        emit column->activated(column->currentIndex());
        EXPECT_TRUE(list->isEnabled());
        option(0)->click();
        EXPECT_FALSE(column->isEnabled());
        EXPECT_FALSE(list->isEnabled());
        ClickButton(&d, "CmdCancel");
    });
    ClickButton(&form, "CmdFilter");
    ClickButton(&form, "cmdClose");
}

TEST_F(GridEditorUi, DuplicateAsksForADCLineAndCopiesTheCurrentBranch) {
    // Column widths in twips, whatever the headers need; a column the editor
    // gives no width keeps the grid's default.
    const int defaultWidth = QTableView().horizontalHeader()->defaultSectionSize();
    const std::vector<std::pair<int, int>> busTwips{{0, 800},  {1, 1000}, {2, 800},  {5, 800},
                                                    {6, 1400}, {9, 1400}, {10, 1000}};
    const std::vector<std::pair<int, int>> loadTwips{{0, 1000}, {1, 1000}, {11, 1000}, {12, 0}};
    for (const auto& [kind, twips] : {std::pair{app::GridKind::Bus, busTwips}, {app::GridKind::Load, loadTwips}}) {
        ui::GridEditorForm grid(*m_env, kind);
        for (const auto& [column, width] : twips)
            EXPECT_EQ(grid.Grid()->columnWidth(column), width ? width / 15 : defaultWidth) << column;
        ClickButton(&grid, "cmdClose");
    }
    ui::GridEditorForm form(*m_env, app::GridKind::Branch);
    EXPECT_TRUE(form.Grid()->isColumnHidden(0));  // BranchID
    for (const auto& [column, width] : {std::pair{6, 0}, {7, 800}, {17, 800}, {18, 0}})
        EXPECT_EQ(form.Grid()->columnWidth(column), width ? width / 15 : defaultWidth) << column;
    int dcRow = -1;
    for (int r = 0; r < form.RowCount(); ++r)
        if (form.Row(r)[0] == "4") dcRow = r;
    ASSERT_GE(dcRow, 0);
    form.SelectRow(dcRow);
    m_prompt.QueueAnswer(app::MsgResult::No);  // "The selected DC line will be duplicated."
    ClickButton(&form, "cmdDuplicate");
    EXPECT_FALSE(form.HasChanges());
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    m_prompt.QueueText(std::string("201"));
    m_prompt.QueueText(std::string("103"));
    ClickButton(&form, "cmdDuplicate");
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
    EXPECT_EQ(form.CurrentRow(), 0);
    EXPECT_TRUE(form.SelectedRows().empty());
    EXPECT_EQ(Count("SELECT DCLineNumber FROM Branch WHERE BranchID = 7 AND FromBus = 201 AND ToBus = 103"), 2);
    m_prompt.QueueAnswer(app::MsgResult::No);  // "Update?"
    ClickButton(&form, "costCLOSE");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch"), 6);
}

namespace {

// Answers the one-value dialog from a queue and keeps each request it saw.
class ListPrompt : public app::ScriptedPrompt {
public:
    std::vector<app::InputRequest> requests;
    std::vector<std::string> answers;
    std::optional<std::string> Input1(const app::InputRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) return std::nullopt;
        const std::string a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

}  // namespace

// The ends of a new branch: below 50,000 buses chosen from the bus list, the
// to-bus list without the from-bus; from 50,000 buses on typed after a notice
// (Add and Duplicate each with their own), equal ends allowed, the to-bus
// asked even after a from-bus of 0, and a row only when both are given.
TEST_F(GridEditorUi, BranchEndsAreListedOrTypedByTheNumberOfBuses) {
    ListPrompt prompt;
    ui::NetworkEnv env(nullptr, m_context, prompt, m_openers);
    {
        ui::GridEditorForm form(env, app::GridKind::Branch);
        prompt.answers = {"102", "201"};
        ClickButton(&form, "costADD");
        ASSERT_EQ(prompt.requests.size(), 2u);
        EXPECT_EQ(prompt.requests[0].formIndex, 12);
        EXPECT_EQ(prompt.requests[0].caption, "Add a New Branch");
        EXPECT_EQ(prompt.requests[0].prompt, "New branch FromBusID:");
        EXPECT_EQ(prompt.requests[1].prompt, "New branch ToBusID:");
        const auto& all = prompt.requests[0].items;
        const auto& to = prompt.requests[1].items;
        EXPECT_EQ(all.size(), static_cast<std::size_t>(Count("SELECT COUNT(*) FROM Bus")));
        EXPECT_EQ(to.size() + 1, all.size());
        EXPECT_EQ(std::count(to.begin(), to.end(), "102"), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE FromBus = 102 AND ToBus = 201"), 1);
        prompt.QueueAnswer(app::MsgResult::No);  // not kept
        form.close();
    }
    // 50,000 buses.
    Db().Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000 - (SELECT COUNT(*) FROM Bus)) "
        "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) SELECT 900000 + i, 'X', 230, 1 FROM n");
    ASSERT_EQ(Count("SELECT COUNT(*) FROM Bus"), 50000);
    const long long branches = Count("SELECT COUNT(*) FROM Branch");
    struct Case {
        const char* button;
        std::vector<std::string> answers;
        const char* notice;
        long long added;
    } cases[] = {
        {"costADD", {"0", "101"}, "Too many buses to list. Please make sure that the FromBusID and ToBusID are valid.", 0},
        {"costADD", {"101", "101"}, "Too many buses to list. Please make sure that the FromBusID and ToBusID are valid.", 1},
        {"cmdDuplicate", {"101", "102"}, "Too many buses to list. Please make sure that the FromBusID and ToBusID are valid!", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.front() + " " + c.button);
        ui::GridEditorForm form(env, app::GridKind::Branch);
        if (std::string(c.button) == "cmdDuplicate")
            form.SelectRow(FindRow(form, Text("SELECT MIN(BranchID) FROM Branch WHERE COALESCE(DCLineNumber, 0) = 0 AND "
                                              "COALESCE(PhaseShiftUB, 0) = 0 AND COALESCE(PhaseShiftLB, 0) = 0 AND "
                                              "COALESCE(PhaseShiftMWUB, 0) = 0 AND COALESCE(PhaseShiftMWLB, 0) = 0")));
        prompt.requests.clear();
        prompt.ClearShown();
        prompt.answers = c.answers;
        const long long before = Count("SELECT COUNT(*) FROM Branch");
        ClickButton(&form, c.button);
        ASSERT_EQ(prompt.requests.size(), 2u);
        for (const app::InputRequest& r : prompt.requests) {
            EXPECT_EQ(r.formIndex, 13);
            EXPECT_TRUE(r.items.empty());
        }
        ASSERT_FALSE(prompt.Shown().empty());
        EXPECT_EQ(prompt.Shown().front().text, c.notice);
        EXPECT_EQ(prompt.Shown().front().title, "Add a New Branch");
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch") - before, c.added);
        if (c.added) prompt.QueueAnswer(app::MsgResult::No);
        form.close();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch"), branches);
}
