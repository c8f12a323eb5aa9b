// The constraint editors' forms offscreen on the six-bus case with the
// constraint data of the core tests: the menu entries open them, their
// buttons drive the core, and closing by the frame (after its question, where
// Cancel asks) leaves no transaction open.
#include <algorithm>
#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <QTest>
#include <gtest/gtest.h>

#include "app/constraints/ConstraintFixture.h"
#include "app/core/shell/MenuTable.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/PointerPrompt.h"
#include "app/ui/Screenshot.h"
#include "app/ui/constraints/ConstraintForms.h"

using namespace tq;
using tq::test::ClickButton;
using tq::test::WhenShown;

namespace {

class ConstraintFormsUi : public tq::test::NetworkFormsUi {
protected:
    void SetUp() override {
        NetworkFormsUi::SetUp();
        tq::test::AddConstraintData(Db());
        Db().ExecuteScript(
            "INSERT INTO Contingency (ID, Name, Active) VALUES (1, 'C1', -1), (2, 'C2', 0);"
            "INSERT INTO ContingencyDefinition (ContingencyID, BranchID) VALUES (1, 1), (2, 1);"
            "INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating) VALUES (1, 2, 250), (2, 6, -1);"
            "INSERT INTO NomogramList (ID, Name, C, C2, Active, Penalty, Penalty2) VALUES (1, 'N1', 9999, 9999, -1,"
            " 1000, 1000);"
            "INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (1, 1, 1, 'I1', 1), (1, 1, 0, 'g1', 2);"
            "INSERT INTO InterfaceLimitMonthly (InterfaceID, Year, Mode) VALUES (1, 0, 'MAX'), (1, 0, 'MIN');"
            "INSERT INTO InterfaceLimitHourly (InterfaceID, Date, Mode, Hour1) VALUES "
            "(1, '2025-03-01 00:00:00', 'MAX', 500), (1, '2025-03-01 00:00:00', 'MIN', -500);");
    }
};

TEST_F(ConstraintFormsUi, MenuFormsOpenAndTheFrameEndsTheirTransaction) {
    ui::RegisterConstraintForms(nullptr, m_context, m_prompt, m_openers);
    const std::pair<const char*, const char*> menus[] = {
        {"mnuContingency", "Contingency"},          {"mnuMonitoredInterface", "frmMonitoredInterface"},
        {"mnuNomogram", "frmNomogramList"},         {"mnuPenalty", "frmOverLoadPenalty"},
        {"mnuAreaRegionLossMon", "frmAreaRegionInterface"},
    };
    for (const auto& [menu, name] : menus) {
        SCOPED_TRACE(menu);
        const app::MenuEntry* entry = app::FindMenuEntry(menu);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->form, name);
        ASSERT_TRUE(m_openers.Has(entry->form));
    }
    for (const char* name : {"Contingency", "frmMonitoredInterface", "frmNomogramList", "frmOverLoadPenalty",
                             "frmAreaRegionInterface", "AddContingency", "MonitoredLine", "frmBusEdit"}) {
        SCOPED_TRACE(name);
        QString shown;
        // The editors with a Cancel that asks ask by the frame as well.
        const std::string form = name;
        const bool asks = form == "frmOverLoadPenalty" || form == "MonitoredLine" || form == "frmBusEdit";
        WhenShown<QDialog>([&](QDialog& d) {
            shown = d.objectName();
            EXPECT_LE(Db().TransDepth(), 1);
            m_prompt.ClearShown();
            if (asks) m_prompt.QueueAnswer(app::MsgResult::Yes);
            d.close();
            EXPECT_EQ(m_prompt.Shown().size(), asks ? 1u : 0u);
        });
        m_openers.Open(app::FormRequest{name, "", {}}, m_prompt);
        EXPECT_EQ(shown, name);
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
        EXPECT_EQ(Db().TransDepth(), 0);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Contingency"), 2);  // the add dialog's row is gone
    EXPECT_TRUE(m_openers.Has("frmNewInterface"));
}

// The new-interface prompt hands over the name cut of its end spaces (a tab
// stays) and the Monitored box; Cancel, the frame and Escape hand over nothing.
TEST_F(ConstraintFormsUi, NewInterfacePromptHandsOverNameAndMonitored) {
    struct Case {
        QString typed;
        bool check;
        const char* close;  // "ok", "cancel", "frame", "escape"
        std::optional<std::string> name;
        bool monitored;
    };
    const Case cases[] = {
        {"  North Tie  ", true, "ok", "North Tie", true},
        {"\tA B\t ", false, "ok", "\tA B\t", false},
        {"   ", true, "ok", "", true},
        {"X", true, "cancel", std::nullopt, false},
        {"X", false, "frame", std::nullopt, false},
        {"X", true, "escape", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.close);
        SCOPED_TRACE(c.typed.toStdString());
        WhenShown<QDialog>([&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "New Interface");
            auto* name = d.findChild<QLineEdit*>("txtName");
            auto* check = d.findChild<QCheckBox*>("Check1");
            auto* ok = d.findChild<QPushButton*>("cmdOK");
            auto* cancel = d.findChild<QPushButton*>("cmdCancel");
            ASSERT_TRUE(name && check && ok && cancel);
            EXPECT_EQ(check->text(), "Monitored");
            EXPECT_FALSE(check->isChecked());
            EXPECT_EQ(ok->text(), "OK");
            EXPECT_EQ(cancel->text(), "Cancel");
            name->setText(c.typed);
            check->setChecked(c.check);
            const std::string how = c.close;
            if (how == "ok") ok->click();
            else if (how == "cancel") cancel->click();
            else if (how == "frame") d.close();
            else QTest::keyClick(&d, Qt::Key_Escape);
        });
        const auto answer = ui::AskNewInterface(nullptr);
        ASSERT_EQ(answer.has_value(), c.name.has_value());
        if (!answer) continue;
        EXPECT_EQ(answer->name, *c.name);
        EXPECT_EQ(answer->monitored, c.monitored);
    }
    EXPECT_EQ(Db().TransDepth(), 0);
}

// Selects row 0 alone, whatever modifier keys an earlier test left down.
void SelectFirstRow(QTableWidget* grid) {
    grid->selectionModel()->select(grid->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The substitute bus list's ">" moves the selected buses; ">>" and "<<"
// stand on the form and do nothing.
TEST_F(ConstraintFormsUi, SubstituteBusListMovesOnlyWithItsSingleArrows) {
    ui::SubstituteBusForm form(nullptr, Db(), 1, m_prompt);
    auto* buses = form.findChild<QTableWidget*>("MSFlexGrid_Bus");
    auto* substitutes = form.findChild<QTableWidget*>("MSFlexGrid_BusList");
    ASSERT_NE(buses, nullptr);
    ASSERT_NE(substitutes, nullptr);
    const int busRows = buses->rowCount();
    const int substituteRows = substitutes->rowCount();
    ASSERT_GT(busRows, 0);
    SelectFirstRow(buses);
    for (const char* button : {"cmdAddAll", "cmdDelAll"}) {
        SCOPED_TRACE(button);
        ClickButton(&form, button);
        EXPECT_EQ(buses->rowCount(), busRows);
        EXPECT_EQ(substitutes->rowCount(), substituteRows);
    }
    SelectFirstRow(buses);
    ClickButton(&form, "cmdAdd");
    EXPECT_EQ(buses->rowCount(), busRows - 1);
    EXPECT_EQ(substitutes->rowCount(), substituteRows + 1);
    EXPECT_TRUE(m_prompt.Shown().empty());
    // A cell edited in place takes digits, letters, "-", "." and "/" only.
    QTableWidgetItem* weight = substitutes->item(0, 3);
    ASSERT_NE(weight, nullptr);
    substitutes->setCurrentItem(weight);
    substitutes->editItem(weight);
    auto* editor = substitutes->findChild<QLineEdit*>("GridText");
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClicks(editor, "0 ,5;x-./");
    EXPECT_EQ(editor->text(), "05x-./");
}

// A click on a cell of the substitute grid edits it in place; a move
// between the grids leaves no cell in edit.
TEST_F(ConstraintFormsUi, SubstituteGridCellEditedOnAClick) {
    ui::SubstituteBusForm form(nullptr, Db(), 1, m_prompt);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* buses = form.findChild<QTableWidget*>("MSFlexGrid_Bus");
    auto* substitutes = form.findChild<QTableWidget*>("MSFlexGrid_BusList");
    const auto openEditor = [substitutes]() -> QLineEdit* {
        for (QLineEdit* e : substitutes->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    };
    ASSERT_GT(buses->rowCount(), 0);
    SelectFirstRow(buses);
    ClickButton(&form, "cmdAdd");
    ASSERT_GT(substitutes->rowCount(), 0);
    EXPECT_EQ(openEditor(), nullptr);
    const QRect cell = substitutes->visualRect(substitutes->model()->index(0, 3));
    QTest::mouseClick(substitutes->viewport(), Qt::LeftButton, {}, cell.center());
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "0");
    form.reject();
}

// A move leaves both grids on their header row: a second press of the same
// arrow moves nothing until a row is picked again.
TEST_F(ConstraintFormsUi, SubstituteBusMoveLeavesNoRowPicked) {
    ui::SubstituteBusForm form(nullptr, Db(), 1, m_prompt);
    auto* buses = form.findChild<QTableWidget*>("MSFlexGrid_Bus");
    auto* substitutes = form.findChild<QTableWidget*>("MSFlexGrid_BusList");
    ASSERT_GT(buses->rowCount(), 1);
    for (QTableWidget* grid : {buses, substitutes}) EXPECT_FALSE(grid->selectionModel()->hasSelection());
    SelectFirstRow(buses);
    ClickButton(&form, "cmdAdd");
    ASSERT_GT(substitutes->rowCount(), 0);
    SelectFirstRow(substitutes);
    ClickButton(&form, "cmdDel");
    for (const char* button : {"cmdAdd", "cmdDel"}) {
        SCOPED_TRACE(button);
        const int busRows = buses->rowCount(), substituteRows = substitutes->rowCount();
        if (std::string(button) == "cmdAdd") SelectFirstRow(buses);
        else SelectFirstRow(substitutes);
        ClickButton(&form, button);
        for (QTableWidget* grid : {buses, substitutes}) {
            EXPECT_FALSE(grid->selectionModel()->hasSelection());
            EXPECT_FALSE(grid->currentIndex().isValid());
        }
        ClickButton(&form, button);
        EXPECT_EQ(buses->rowCount() + substitutes->rowCount(), busRows + substituteRows);
        EXPECT_EQ(buses->rowCount(), std::string(button) == "cmdAdd" ? busRows - 1 : busRows + 1);
    }
}

TEST_F(ConstraintFormsUi, ContingencyListAddsTogglesAndEdits) {
    ui::ContingencyListForm form(nullptr, m_context, m_prompt);
    QTreeWidget* list = form.List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Sorted by name; the first header click sorts ascending, the next one
    // (on any column) reverses.
    const auto first = [list] { return list->topLevelItem(0)->text(0).toStdString(); };
    EXPECT_EQ(first(), "C1");
    emit list->header()->sectionClicked(0);
    EXPECT_EQ(first(), "C1");
    emit list->header()->sectionClicked(0);
    EXPECT_EQ(first(), "C2");
    emit list->header()->sectionClicked(0);
    m_prompt.QueueText(std::string("O'Hare"));
    ClickButton(&form, "cmdAdd");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(Count("SELECT ID FROM Contingency WHERE Name = 'O''Hare'"), 3);
    // Unchecking C1 switches its monitoring off at once.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == "C1") list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Count("SELECT Active FROM Contingency WHERE Name = 'C1'"), 0);
    // Edit C2: the editor shows its members; a rating change is saved by OK.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setSelected(list->topLevelItem(i)->text(0) == "C2");
    WhenShown<ui::ContingencyEditorForm>([&](ui::ContingencyEditorForm& ed) {
        EXPECT_EQ(ed.Member(0)->topLevelItemCount(), 1);
        EXPECT_EQ(ed.Member(3)->topLevelItemCount(), 1);
        m_prompt.QueueText(std::string("300"));
        emit ed.Member(3)->itemDoubleClicked(ed.Member(3)->topLevelItem(0), 0);
        ClickButton(&ed, "cmdApply");
    });
    ClickButton(&form, "cmdEdit");
    EXPECT_EQ(Count("SELECT Rating FROM ContingencyCheckLines WHERE ContingencyID = 2"), 300);
}

// A refused monitoring switch is told by the error's number and description,
// without an icon; a refused Add ends without a message.
TEST_F(ConstraintFormsUi, ContingencyListTellsARefusedSwitchButNotARefusedAdd) {
    ui::ContingencyListForm form(nullptr, m_context, m_prompt);
    QTreeWidget* list = form.List();
    Db().ExecuteScript(
        "CREATE TRIGGER NoSwitch BEFORE UPDATE ON Contingency BEGIN SELECT RAISE(ABORT, 'switch refused'); END;"
        "CREATE TRIGGER NoAdd BEFORE INSERT ON Contingency BEGIN SELECT RAISE(ABORT, 'add refused'); END;");
    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Yes");  // the row kept its flag
    ClickButton(&form, "cmdCheckAll");
    ASSERT_EQ(m_prompt.Shown().size(), 2u);
    for (const app::ShownPrompt& m : m_prompt.Shown()) {
        EXPECT_EQ(m.icon, app::MsgIcon::None);
        const std::size_t blank = m.text.find(' ');
        ASSERT_NE(blank, std::string::npos) << m.text;
        EXPECT_GT(blank, 0u);
        EXPECT_EQ(m.text.find_first_not_of("-0123456789"), blank) << m.text;
        EXPECT_NE(m.text.find("switch refused"), std::string::npos) << m.text;
    }
    m_prompt.ClearShown();
    m_prompt.QueueText(std::string("C3"));
    ClickButton(&form, "cmdAdd");
    EXPECT_TRUE(m_prompt.Messages().empty());
    EXPECT_EQ(list->topLevelItemCount(), 2);
    // A refused duplicate is told with the critical icon and ends there: the
    // list is not read again, its selection stays. A list that cannot be
    // read again after an Add says so.
    Db().Execute("DROP TABLE ContingencyCheckLines");
    m_prompt.ClearShown();
    list->clearSelection();
    list->topLevelItem(1)->setSelected(true);
    m_prompt.QueueText(std::string("C1 copy"));
    ClickButton(&form, "cmdDuplicate");
    ASSERT_EQ(m_prompt.Shown().size(), 2u);  // the name, then the error
    EXPECT_NE(m_prompt.Shown()[1].text.find("add refused"), std::string::npos) << m_prompt.Shown()[1].text;
    EXPECT_EQ(m_prompt.Shown()[1].icon, app::MsgIcon::Critical);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front(), list->topLevelItem(1));
    Db().Execute("DROP TRIGGER NoAdd");
    m_prompt.ClearShown();
    m_prompt.QueueText(std::string("C3"));
    ClickButton(&form, "cmdAdd");
    ASSERT_EQ(m_prompt.Shown().size(), 2u);  // the name, then the refresh's error
    EXPECT_EQ(m_prompt.Shown()[1].text.rfind("Error in ContingencyListRefresh!", 0), 0u) << m_prompt.Shown()[1].text;
    EXPECT_EQ(m_prompt.Shown()[1].icon, app::MsgIcon::None);
}

// A cancelled or refused Add, Duplicate or Delete leaves the list as it is:
// the selected row stays selected. "Select All" keeps it too.
TEST_F(ConstraintFormsUi, ContingencyListKeepsItsSelectionAfterARefusal) {
    ui::ContingencyListForm form(nullptr, m_context, m_prompt);
    QTreeWidget* list = form.List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // C2 becomes the current contingency (Delete answered No), then C1 is selected.
    list->topLevelItem(1)->setSelected(true);
    m_prompt.QueueAnswer(app::MsgResult::No);
    ClickButton(&form, "cmdDel");
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    struct Step {
        const char* button;
        std::optional<std::string> text;
        std::optional<app::MsgResult> answer;
    };
    const Step steps[] = {
        {"cmdAdd", std::nullopt, std::nullopt},           // cancelled
        {"cmdAdd", std::string("C2"), std::nullopt},      // a name in use
        {"cmdDuplicate", std::string("  "), std::nullopt},  // an empty name
        {"cmdDuplicate", std::string("C2"), std::nullopt},  // a name in use
        {"cmdDel", std::nullopt, app::MsgResult::No},     // not confirmed
        {"cmdCheckAll", std::nullopt, std::nullopt},
    };
    for (const Step& step : steps) {
        if (std::string(step.button) != "cmdDel" && std::string(step.button) != "cmdCheckAll")
            m_prompt.QueueText(step.text);
        if (step.answer) m_prompt.QueueAnswer(*step.answer);
        ClickButton(&form, step.button);
        ASSERT_EQ(list->selectedItems().size(), 1) << step.button;
        EXPECT_EQ(list->selectedItems().front()->text(0), "C1") << step.button;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Contingency"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Contingency WHERE Active = 0"), 0);
    EXPECT_EQ(list->topLevelItem(1)->text(1), "Yes");
}

// OK of the add-contingency dialog with an empty name says so and puts the
// focus into the name box.
TEST_F(ConstraintFormsUi, AddContingencyWithoutANameFocusesTheName) {
    ui::AddContingencyForm form(nullptr, Db(), m_prompt);
    auto* box = form.findChild<QLineEdit*>("txtName");
    box->clear();
    auto* ok = form.findChild<QPushButton*>("cmdApply");
    ok->setFocus();
    ok->click();
    EXPECT_EQ(m_prompt.Messages().back(), "Please give a name to the current contingency!");
    EXPECT_EQ(form.focusWidget(), box);
}

// A third branch is refused and the candidate stays selected; opening and
// cancelling leaves the Contingency table as it was.
TEST_F(ConstraintFormsUi, AddContingencyRefusesAThirdBranchKeepingTheSelection) {
    const long long before = Count("SELECT COUNT(*) FROM Contingency");
    {
        ui::AddContingencyForm form(nullptr, Db(), m_prompt);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Contingency"), before);
        auto* left = form.findChild<QTreeWidget*>("ListView1");
        ASSERT_GE(left->topLevelItemCount(), 3);
        for (int i = 0; i < 2; ++i) {
            left->clearSelection();
            left->topLevelItem(0)->setSelected(true);
            ClickButton(&form, "cmdAdd");
        }
        left->clearSelection();
        left->topLevelItem(0)->setSelected(true);
        const QString picked = left->topLevelItem(0)->text(0) + left->topLevelItem(0)->text(2);
        m_prompt.ClearShown();
        ClickButton(&form, "cmdAdd");
        EXPECT_EQ(FirstMessage(), "Contingency cannot be beyond N-2 !");
        EXPECT_EQ(m_prompt.Shown().front().title, "Add Contingency");
        ASSERT_EQ(left->selectedItems().size(), 1);
        EXPECT_EQ(left->selectedItems().front()->text(0) + left->selectedItems().front()->text(2), picked);
        form.reject();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Contingency"), before);
}

// Moves into a two-list chooser the candidate that sorts last, then the one
// that sorts first (their from-bus texts differ), and returns the chosen
// list's from-bus column as shown.
std::vector<std::string> PickLastThenFirst(QWidget& form, const char* addButton) {
    auto* left = form.findChild<QTreeWidget*>("ListView1");
    auto* right = form.findChild<QTreeWidget*>("ListView2");
    const int last = left->topLevelItemCount() - 1;
    EXPECT_GT(last, 0);
    EXPECT_NE(left->topLevelItem(last)->text(0), left->topLevelItem(0)->text(0));
    for (const int row : {last, 0}) {
        left->clearSelection();
        left->topLevelItem(row)->setSelected(true);
        ClickButton(&form, addButton);
    }
    std::vector<std::string> shown;
    for (int i = 0; i < right->topLevelItemCount(); ++i) shown.push_back(right->topLevelItem(i)->text(0).toStdString());
    return shown;
}

// OK writes the chosen branches in the chosen list's shown order (sorted by
// the from-bus column), not in the order they were picked: the add-contingency
// dialog (whose lists take their widths and whose chosen list's headers sort
// nothing) and the interface branch assignment.
TEST_F(ConstraintFormsUi, ChosenBranchesAreWrittenInTheirShownOrder) {
    const auto written = [&](const std::string& sql) {
        std::vector<std::string> out;
        tq::db::Statement st = Db().Prepare(sql);
        while (st.Step()) out.push_back(std::to_string(st.GetInt64(0)));
        return out;
    };
    {
        ui::AddContingencyForm form(nullptr, Db(), m_prompt);
        auto* right = form.findChild<QTreeWidget*>("ListView2");
        ASSERT_NE(right, nullptr);
        for (const char* name : {"ListView1", "ListView2"})
            for (const auto& [c, twips] : {std::pair{0, 1000}, {1, 1000}, {2, 900}, {3, 900}, {4, 500}})
                EXPECT_EQ(form.findChild<QTreeWidget*>(name)->columnWidth(c), twips / 15) << name << " " << c;
        const std::vector<std::string> shown = PickLastThenFirst(form, "cmdAdd");
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_LT(QString::fromStdString(shown[0]), QString::fromStdString(shown[1]));
        EXPECT_FALSE(right->header()->sectionsClickable());
        ClickButton(&form, "cmdApply");
        EXPECT_EQ(written("SELECT Branch.FromBus FROM ContingencyDefinition d JOIN Branch USING (BranchID) "
                          "WHERE d.ContingencyID = (SELECT MAX(ID) FROM Contingency) ORDER BY d.rowid"),
                  shown);
    }
    ui::InterfaceBranchForm form(nullptr, Db(), 1, "I1", m_prompt);
    ClickButton(&form, "cmdDelAll");
    ClickButton(&form, "cmdShowList");
    const std::vector<std::string> shown = PickLastThenFirst(form, "cmdAdd");
    ASSERT_EQ(shown.size(), 2u);
    ClickButton(&form, "cmdOK");
    EXPECT_EQ(written("SELECT Branch.FromBus FROM InterfaceBranches i JOIN Branch USING (BranchID) "
                      "WHERE i.InterfaceID = 1 ORDER BY i.rowid"),
              shown);
    EXPECT_EQ(Db().TransDepth(), 0);
}

// The interface branch filter's from/to lists end with their "Non Selected"
// entry only when their table has rows.
TEST_F(ConstraintFormsUi, InterfaceBranchTieListsEndWithNonSelectedOnlyWhenFilled) {
    const auto last = [](QWidget& form, const char* name) {
        auto* box = form.findChild<QComboBox*>(name);
        return box && box->count() > 0 ? box->itemText(box->count() - 1).toStdString() : std::string();
    };
    {
        ui::InterfaceBranchForm branches(nullptr, Db(), 1, "I1", m_prompt);
        EXPECT_EQ(last(branches, "cmbFromArea"), " - Non Selected To Area - ");
        EXPECT_EQ(last(branches, "cmbToArea"), " - Non Selected From Area - ");
        EXPECT_EQ(last(branches, "cmbFromRegion"), " - Non Selected To Region - ");
        EXPECT_EQ(last(branches, "cmbToRegion"), " - Non Selected From Region - ");
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        branches.close();
    }
    Db().Execute("DELETE FROM LoadArea");
    ui::InterfaceBranchForm branches(nullptr, Db(), 1, "I1", m_prompt);
    for (const char* name : {"cmbArea", "cmbFromArea", "cmbToArea"})
        EXPECT_EQ(branches.findChild<QComboBox*>(name)->count(), 0) << name;
    EXPECT_EQ(last(branches, "cmbToRegion"), " - Non Selected From Region - ");
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    branches.close();
}

// Branch Assignment holds the hourglass from the branch check until its
// dialog closes (over the list while the dialog is shown); without any
// branch the pointer is back before the box.
TEST_F(ConstraintFormsUi, BranchAssignmentHoldsTheHourglassUntilItsDialogCloses) {
    tq::test::PointerPrompt prompt;
    {
        ui::InterfaceListForm list(nullptr, m_context, prompt);
        auto* view = list.findChild<QTreeWidget*>("ListView1");
        ASSERT_NE(view, nullptr);
        view->topLevelItem(0)->setSelected(true);
        bool shown = false;
        WhenShown<ui::InterfaceBranchForm>([&](ui::InterfaceBranchForm& form) {
            shown = true;
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(list.cursor().shape(), Qt::WaitCursor);
            prompt.QueueAnswer(app::MsgResult::Yes);  // the frame asks as Cancel does
            form.close();
        });
        ClickButton(&list, "cmdAllotBranch");
        EXPECT_TRUE(shown);
        EXPECT_EQ(list.cursor().shape(), Qt::ArrowCursor);
        list.close();
    }
    Db().ExecuteScript("DELETE FROM Branch;");
    {
        ui::InterfaceListForm list(nullptr, m_context, prompt);
        list.findChild<QTreeWidget*>("ListView1")->topLevelItem(0)->setSelected(true);
        prompt.shown.clear();
        ClickButton(&list, "cmdAllotBranch");
        EXPECT_EQ(prompt.shown, (std::vector<std::pair<std::string, bool>>{
                                    {"There is no branch availabe for assignment!", false}}));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        list.close();
    }
    EXPECT_EQ(Db().TransDepth(), 0);
}

// OK of the branch assignment puts the normal pointer back once the
// branches are committed: a penalty that is no number is told without the
// hourglass, and the dialog stays open with nothing left to roll back.
TEST_F(ConstraintFormsUi, BranchAssignmentOkTellsAFailedPenaltyWithTheNormalPointer) {
    tq::test::PointerPrompt prompt;
    {
        ui::InterfaceBranchForm branches(nullptr, Db(), 1, "I1", prompt);
        branches.findChild<QLineEdit*>("txtPenalty")->setText("abc");
        ClickButton(&branches, "cmdOK");
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_FALSE(prompt.shown[0].second) << prompt.shown[0].first;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(Db().TransDepth(), 0);
        prompt.QueueAnswer(app::MsgResult::Yes);
        branches.close();
    }
    EXPECT_EQ(Db().TransDepth(), 0);
}

// A branch list that cannot be read is told when the dialog opens, and the
// dialog stays usable.
TEST_F(ConstraintFormsUi, BranchAssignmentTellsAListItCannotRead) {
    Db().Execute("ALTER TABLE InterfaceBranches RENAME TO Away");
    m_prompt.ClearShown();
    {
        ui::InterfaceBranchForm branches(nullptr, Db(), 1, "I1", m_prompt);
        ASSERT_EQ(m_prompt.Messages().size(), 1u);
        EXPECT_NE(m_prompt.Messages()[0].find("InterfaceBranches"), std::string::npos) << m_prompt.Messages()[0];
        EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::None);
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        branches.close();
    }
    Db().Execute("ALTER TABLE Away RENAME TO InterfaceBranches");
    EXPECT_EQ(Db().TransDepth(), 0);
}

// An interface list that cannot be read is told by its description when
// the form loads; the form still opens, its list empty and the buttons that
// need a row disabled.
TEST_F(ConstraintFormsUi, InterfaceListThatCannotBeReadStillOpensTheForm) {
    ui::RegisterConstraintForms(nullptr, m_context, m_prompt, m_openers);
    Db().Execute("ALTER TABLE Interface RENAME TO Away");
    m_prompt.ClearShown();
    bool shown = false;
    WhenShown<QDialog>([&](QDialog& d) {
        shown = d.objectName() == "frmMonitoredInterface";
        ASSERT_EQ(m_prompt.Messages().size(), 1u);
        EXPECT_NE(m_prompt.Messages()[0].find("Interface"), std::string::npos) << m_prompt.Messages()[0];
        EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::None);
        EXPECT_EQ(d.findChild<QTreeWidget*>("ListView1")->topLevelItemCount(), 0);
        for (const char* name : {"cmdDelete", "cmdAllotBranch", "cmdEdit", "cmdHourlyLimit"})
            EXPECT_FALSE(d.findChild<QPushButton*>(name)->isEnabled()) << name;
        EXPECT_TRUE(d.findChild<QPushButton*>("cmdAdd")->isEnabled());
        d.close();
    });
    m_openers.Open(app::FormRequest{"frmMonitoredInterface", "", {}}, m_prompt);
    EXPECT_TRUE(shown);
    EXPECT_EQ(m_prompt.Messages().size(), 1u);
    Db().Execute("ALTER TABLE Away RENAME TO Interface");
}

// A monitoring switch whose statement fails keeps the row's "Monitored"
// column as stored.
TEST_F(ConstraintFormsUi, AFailedMonitoringSwitchKeepsTheMonitoredColumn) {
    ui::InterfaceListForm list(nullptr, m_context, m_prompt);
    auto* view = list.findChild<QTreeWidget*>("ListView1");
    ASSERT_NE(view, nullptr);
    QTreeWidgetItem* item = view->topLevelItem(0);
    const QString before = item->text(1);
    Db().Execute("CREATE TRIGGER NoSwitch BEFORE UPDATE ON Interface BEGIN SELECT RAISE(ABORT, 'refused'); END");
    m_prompt.ClearShown();
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_NE(m_prompt.Messages()[0].find("refused"), std::string::npos) << m_prompt.Messages()[0];
    EXPECT_EQ(item->text(1), before);
    Db().Execute("DROP TRIGGER NoSwitch");
    list.close();
}

TEST_F(ConstraintFormsUi, PenaltyFormAppliesAndCancelRestores) {
    {
        ui::PenaltyForm form(nullptr, Db(), m_prompt);
        ClickButton(&form, "cmdShowList");
        auto* grid = form.findChild<QTableWidget*>("DataGrid1");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->columnWidth(0), 60);  // 900 twips
        // A click on a heading sorts the rows ascending by that column; the
        // re-sorted rows stand on their first row.
        grid->setCurrentCell(grid->rowCount() - 1, 3);
        grid->horizontalHeader()->sectionClicked(1);
        for (int r = 1; r < grid->rowCount(); ++r)
            EXPECT_LE(grid->item(r - 1, 1)->text().toInt(), grid->item(r, 1)->text().toInt());
        EXPECT_EQ(grid->currentRow(), 0);
        // Apply writes the rows where they stand and returns to the first row.
        std::vector<QString> sorted;
        for (int r = 0; r < grid->rowCount(); ++r) sorted.push_back(grid->item(r, 0)->text() + grid->item(r, 1)->text());
        grid->setCurrentCell(grid->rowCount() - 1, 9);
        form.findChild<QLineEdit*>("txtPenalty")->setText("250");
        ClickButton(&form, "cmdApply");
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE Penalty = 250"), 6);
        for (int r = 0; r < grid->rowCount(); ++r) {
            EXPECT_EQ(grid->item(r, 0)->text() + grid->item(r, 1)->text(), sorted[static_cast<std::size_t>(r)]);
            EXPECT_EQ(grid->item(r, 9)->text(), "250");
        }
        EXPECT_EQ(grid->currentRow(), 0);
        EXPECT_EQ(grid->currentColumn(), 9);
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        ClickButton(&form, "cmdCancel");
    }
    EXPECT_EQ(Db().TransDepth(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE Penalty = 250"), 0);
}

// The interface method makes the penalty dialog 2900 twips high, the branch
// methods 7440; the first interface's penalty is shown from the start, and
// without interfaces choosing the method tells nothing.
TEST_F(ConstraintFormsUi, PenaltyFormHeightAndInterfaceChoice) {
    Db().Execute("UPDATE Interface SET Penalty = 321 WHERE InterfaceID = (SELECT InterfaceID FROM Interface "
                 "ORDER BY InterfaceName LIMIT 1)");
    {
        ui::PenaltyForm form(nullptr, Db(), m_prompt);
        EXPECT_EQ(form.height(), 7440 / 15);
        auto* method = form.findChild<QComboBox*>("cmbSelect");
        method->setCurrentIndex(6);
        EXPECT_EQ(form.height(), 2900 / 15);
        EXPECT_EQ(form.findChild<QLineEdit*>("txtInterfacePenalty")->text(), "321");
        method->setCurrentIndex(1);
        EXPECT_EQ(form.height(), 7440 / 15);
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        form.close();
    }
    Db().Execute("DELETE FROM Interface");
    m_prompt.ClearShown();
    {
        ui::PenaltyForm form(nullptr, Db(), m_prompt);
        form.findChild<QComboBox*>("cmbSelect")->setCurrentIndex(6);
        EXPECT_TRUE(m_prompt.Shown().empty());
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        form.close();
    }
    EXPECT_EQ(Db().TransDepth(), 0);
}

// Method 0 lists every branch in DataGrid1, the other branch methods list
// theirs in DataGrid2; the interfaces show neither.
TEST_F(ConstraintFormsUi, PenaltyMethodsShowTheirOwnGrid) {
    {
        ui::PenaltyForm form(nullptr, Db(), m_prompt);
        auto* method = form.findChild<QComboBox*>("cmbSelect");
        auto* all = form.findChild<QTableWidget*>("DataGrid1");
        auto* chosen = form.findChild<QTableWidget*>("DataGrid2");
        ASSERT_NE(all, nullptr);
        ASSERT_NE(chosen, nullptr);
        const struct {
            int method;
            bool allShown, chosenShown;
        } cases[] = {{1, false, true}, {3, false, true}, {6, false, false}, {5, false, true}, {0, true, false}};
        for (const auto& c : cases) {
            method->setCurrentIndex(c.method);
            EXPECT_EQ(!all->isHidden(), c.allShown) << c.method;
            EXPECT_EQ(!chosen->isHidden(), c.chosenShown) << c.method;
        }
        ClickButton(&form, "cmdShowList");
        EXPECT_GT(all->rowCount(), 0);
        method->setCurrentIndex(1);  // the first area
        EXPECT_EQ(chosen->rowCount(), 0);
        ClickButton(&form, "cmdShowList");
        EXPECT_EQ(static_cast<std::size_t>(chosen->rowCount()), form.Core().rows.size());
        // A penalty typed in the grid of the chosen area is written.
        if (chosen->rowCount() > 0) {
            chosen->item(0, 9)->setText("77");
            EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE Penalty = 77"), 1);
        }
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        form.close();
    }
    EXPECT_EQ(Db().TransDepth(), 0);
}

// Show refuses equal sides of a tie before the hourglass; a list shown
// leaves the pointer normal and Apply enabled.
TEST_F(ConstraintFormsUi, PenaltyShowRefusesEqualTieSidesBeforeTheHourglass) {
    tq::test::PointerPrompt prompt;
    {
        ui::PenaltyForm form(nullptr, Db(), prompt);
        auto* method = form.findChild<QComboBox*>("cmbSelect");
        method->setCurrentIndex(4);  // both sides start on the first area
        ClickButton(&form, "cmdShowList");
        EXPECT_EQ(prompt.shown, (std::vector<std::pair<std::string, bool>>{
                                    {"FromArea and ToArea cannot be the same!", false}}));
        EXPECT_FALSE(form.findChild<QPushButton*>("cmdApply")->isEnabled());
        method->setCurrentIndex(0);
        ClickButton(&form, "cmdShowList");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(form.findChild<QPushButton*>("cmdApply")->isEnabled());
        prompt.QueueAnswer(app::MsgResult::Yes);
        form.close();
    }
    EXPECT_EQ(Db().TransDepth(), 0);
}

// A main window that keeps what its status panel 3 and progress bar were told.
class LoadingHost : public QWidget, public app::ShellHost {
public:
    std::vector<std::pair<std::string, bool>> panel3;
    std::vector<std::pair<int, bool>> progress;
    tq::db::Connection* db = nullptr;
    std::vector<int> depthAtPanel;  // the case's transaction depth at each panel 3 call
    void SetStatusPanel(int panel, const std::string& text, bool visible) override {
        if (panel == 3) panel3.emplace_back(text, visible);
        if (panel == 3 && db) depthAtPanel.push_back(db->TransDepth());
    }
    void SetProgress(int percent, bool visible) override { progress.emplace_back(percent, visible); }
    void SetBusy(bool) override {}
    void Refresh() override {}
    void Quit(int) override {}
    void Pause(int) override {}
};

// The overload penalties and the bus clearing price tags say in the main
// window that they load, with its progress bar in ten and in three steps.
TEST_F(ConstraintFormsUi, PenaltyAndPriceTagFormsShowTheirLoading) {
    using Panel = std::vector<std::pair<std::string, bool>>;
    using Bar = std::vector<std::pair<int, bool>>;
    {
        LoadingHost host;
        ui::PenaltyForm form(&host, Db(), m_prompt);
        EXPECT_EQ(host.panel3, (Panel{{"Loading penalty data...", true}, {"", false}}));
        EXPECT_EQ(host.progress,
                  (Bar{{0, true}, {10, true}, {70, true}, {80, true}, {90, true}, {100, true}, {0, false}}));
        form.close();
    }
    {
        LoadingHost host;
        host.db = &Db();
        ui::BusPriceForm form(&host, Db(), m_prompt);
        EXPECT_EQ(host.panel3, (Panel{{"Loading penalty data...", true}, {"", false}}));
        // The loading text goes before the dialog's transaction begins.
        EXPECT_EQ(host.depthAtPanel, (std::vector<int>{0, 0}));
        EXPECT_EQ(Db().TransDepth(), 1);
        EXPECT_EQ(host.progress, (Bar{{0, true}, {33, true}, {66, true}, {100, true}, {0, false}}));
        for (const char* name : {"ListArea", "cmbRegion", "cmbFrKV", "cmbToKV"})
            EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
        form.close();
    }
    EXPECT_EQ(Db().TransDepth(), 0);
}

// A flag typed into the price tag grid is stored as the yes/no value it
// reads as; a text that is none is told, naming the bus, and the cell shows
// the stored flag again.
TEST_F(ConstraintFormsUi, BusPriceGridFlagIsReadAsYesOrNo) {
    Db().Execute("UPDATE Bus SET ClearingPriceMonitored = -1");
    ui::BusPriceForm form(nullptr, Db(), m_prompt);
    auto* grid = form.findChild<QTableWidget*>("DataGrid1");
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->rowCount(), 0);
    const std::string bus = grid->item(0, 0)->text().toStdString();
    const auto stored = [&] {
        return Db().Scalar("SELECT ClearingPriceMonitored FROM Bus WHERE BusID = " + bus).AsInt64();
    };
    grid->item(0, 3)->setText("No");
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(grid->item(0, 3)->text(), "0");
    grid->item(0, 3)->setText("yes");
    EXPECT_EQ(stored(), -1);
    EXPECT_EQ(grid->item(0, 3)->text(), "-1");
    m_prompt.ClearShown();
    grid->item(0, 3)->setText("maybe");
    EXPECT_EQ(stored(), -1);
    EXPECT_EQ(grid->item(0, 3)->text(), "-1");
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_EQ(m_prompt.Messages()[0], "Bus " + bus + ": \"maybe\" is no value of CLP Monitored (0/No,-1/Yes).");
    form.close();
}

// OK commits and closes; when the commit fails the failure is told and the
// dialog still closes, leaving no level of its own open.
TEST_F(ConstraintFormsUi, BusPriceOkClosesAndTellsAFailedCommit) {
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failed commit" : "commit");
        m_prompt.ClearShown();
        ui::BusPriceForm form(nullptr, Db(), m_prompt);
        form.show();
        ASSERT_EQ(Db().TransDepth(), 1);
        if (fail) Db().ExecuteScript("ROLLBACK");  // the database ended the transaction
        ClickButton(&form, "cmdOK");
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(Db().TransDepth(), 0);
        EXPECT_EQ(m_prompt.Messages().size(), fail ? 1u : 0u);
        if (fail) EXPECT_NE(m_prompt.Messages()[0].find("nothing was saved"), std::string::npos);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// ---------------------------------------------------------------- the look

TEST_F(ConstraintFormsUi, ContingencyFormsScreenshot) {
    ui::ContingencyListForm list(nullptr, m_context, m_prompt);
    ShowForScreenshot(list, "constraints_contingency_list");
    list.close();
    ui::ContingencyEditorForm editor(nullptr, Db(), list.Core().Graph(), "C1", m_prompt);
    ClickButton(&editor, "cmdShowAllBranch");
    ShowForScreenshot(editor, "constraints_contingency_editor");
    editor.close();
}

// A contingency without generator outages opens with the generator-outage
// controls hidden.
TEST_F(ConstraintFormsUi, GeneratorOutageControlsHiddenWithoutGeneratorOutages) {
    ui::ContingencyListForm list(nullptr, m_context, m_prompt);
    ui::ContingencyEditorForm editor(nullptr, Db(), list.Core().Graph(), "C1", m_prompt);
    auto* label = editor.findChild<QLabel*>("Label6");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Max Generation Outage (MW):");
    for (const char* name : {"cmdGenSubstituteList", "Label6", "txtGenLimit"}) {
        ASSERT_NE(editor.findChild<QWidget*>(name), nullptr) << name;
        EXPECT_FALSE(editor.findChild<QWidget*>(name)->isVisibleTo(&editor)) << name;
    }
}

// The contingency's flags and the candidate label carry their names and
// captions; the label names the candidates shown; the add dialog's flag too.
TEST_F(ConstraintFormsUi, ContingencyFlagsAndCandidateLabelAreNamed) {
    ui::ContingencyListForm list(nullptr, m_context, m_prompt);
    ui::ContingencyEditorForm editor(nullptr, Db(), list.Core().Graph(), "C1", m_prompt);
    const std::pair<const char*, const char*> flags[] = {
        {"chkActive", "Monitored"}, {"ChkCommit", "Commitment"}, {"ChkDispatch", "Dispatch"}};
    for (const auto& [name, caption] : flags) {
        auto* box = editor.findChild<QCheckBox*>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(box->text(), caption);
    }
    auto* tips = editor.findChild<QLabel*>("TipsForSelection");
    ASSERT_NE(tips, nullptr);
    ClickButton(&editor, "cmdShowAllGens");
    EXPECT_EQ(tips->text(), "Generators to select:");
    ui::AddContingencyForm add(nullptr, Db(), m_prompt);
    auto* active = add.findChild<QCheckBox*>("chkActive");
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->text(), "Active");
}

// A refused move changes no selection: the selected candidates and member
// rows stay selected. Moved rows arrive unselected.
TEST_F(ConstraintFormsUi, ContingencyEditorKeepsSelectionsAfterARefusal) {
    ui::ContingencyListForm list(nullptr, m_context, m_prompt);
    ui::ContingencyEditorForm editor(nullptr, Db(), list.Core().Graph(), "C1", m_prompt);
    ClickButton(&editor, "cmdShowAllBranch");
    QTreeWidget* candidates = editor.Candidates();
    ASSERT_GE(candidates->topLevelItemCount(), 2);
    ASSERT_EQ(editor.Member(0)->topLevelItemCount(), 1);
    editor.Member(0)->topLevelItem(0)->setSelected(true);
    candidates->topLevelItem(1)->setSelected(true);
    const QString picked = candidates->topLevelItem(1)->text(0) + candidates->topLevelItem(1)->text(3);
    m_prompt.ClearShown();
    ClickButton(&editor, "cmdAdd2");  // the generator ">" while branches are shown
    EXPECT_EQ(FirstMessage(), "Only generators can be added using this button.");
    ASSERT_EQ(candidates->selectedItems().size(), 1);
    EXPECT_EQ(candidates->selectedItems().front()->text(0) + candidates->selectedItems().front()->text(3), picked);
    EXPECT_TRUE(editor.Member(0)->topLevelItem(0)->isSelected());
    // The monitored ">" moves it: nothing is selected in the monitored list,
    // the outage list keeps its selection.
    editor.findChild<QTabWidget*>("SSTab1")->setCurrentIndex(1);
    ClickButton(&editor, "cmdAdd");
    EXPECT_TRUE(candidates->selectedItems().isEmpty());
    EXPECT_EQ(editor.Member(3)->topLevelItemCount(), 2);
    EXPECT_TRUE(editor.Member(3)->selectedItems().isEmpty());
    EXPECT_TRUE(editor.Member(0)->topLevelItem(0)->isSelected());
    editor.close();
}

// OK reads the outaged branches in the order the list shows them: a branch
// gone from the Branch table is told by its place in that list.
TEST_F(ConstraintFormsUi, ContingencySaveTellsAMissingBranchByItsShownPlace) {
    ui::ContingencyListForm list(nullptr, m_context, m_prompt);
    ui::ContingencyEditorForm editor(nullptr, Db(), list.Core().Graph(), "C1", m_prompt);
    ClickButton(&editor, "cmdShowAllBranch");
    app::ContingencyEditor& core = editor.Core();
    ASSERT_EQ(core.outBranches.size(), 1u);
    const std::string gone = core.outBranches[0][app::ContingencyEditor::FrBusID];
    // Another from bus, and no monitored branch.
    const auto key = [](const app::TextRow& r) {
        using E = app::ContingencyEditor;
        return r[E::FrBusID] + "|" + r[E::ToBusID] + "|" + r[E::CKT];
    };
    const auto other = std::find_if(core.candidates.begin(), core.candidates.end(), [&](const app::TextRow& r) {
        return r[app::ContingencyEditor::FrBusID] != gone &&
               std::none_of(core.monBranches.begin(), core.monBranches.end(),
                            [&](const app::TextRow& m) { return key(m) == key(r); });
    });
    ASSERT_NE(other, core.candidates.end());
    core.outBranches.push_back(*other);
    core.outBranches.back().selected = false;
    ClickButton(&editor, "cmdShowAllLoads");  // the lists drawn again
    QTreeWidget* outage = editor.Member(0);
    ASSERT_EQ(outage->topLevelItemCount(), 2);
    // The first row stored shown second.
    if (outage->topLevelItem(0)->text(0).toStdString() == gone) emit outage->header()->sectionClicked(0);
    if (outage->topLevelItem(0)->text(0).toStdString() == gone) emit outage->header()->sectionClicked(0);
    ASSERT_EQ(outage->topLevelItem(1)->text(0).toStdString(), gone);
    Db().Execute("DELETE FROM Branch WHERE BranchID = 1");
    m_prompt.ClearShown();
    ClickButton(&editor, "cmdApply");
    EXPECT_EQ(FirstMessage(), "BranchID not found for contingency branch # 2!");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ContingencyDefinition WHERE ContingencyID = 1"), 1);
}

// The editors' lists take the widths (twips) their forms give them; the
// contingency candidates take those of the kind shown, and interfaces keep
// the selection mode the previous kind left.
TEST_F(ConstraintFormsUi, EditorListsHaveTheirColumnWidths) {
    const auto check = [](QWidget* form, const char* name, std::vector<int> twips) {
        auto* list = form->findChild<QTreeWidget*>(name);
        ASSERT_NE(list, nullptr) << name;
        for (std::size_t c = 0; c < twips.size(); ++c)
            EXPECT_EQ(list->columnWidth(static_cast<int>(c)), twips[c] / 15) << name << " column " << c;
    };
    const std::vector<int> branch{700, 1000, 700, 700, 1000, 700, 450};
    {
        ui::ContingencyListForm list(nullptr, m_context, m_prompt);
        ui::ContingencyEditorForm editor(nullptr, Db(), list.Core().Graph(), "C1", m_prompt);
        check(&editor, "ListView1", branch);
        check(&editor, "ListView2", branch);
        check(&editor, "ListView3", {1800, 700, 1000, 800, 600, 700});
        check(&editor, "ListView4", {900, 1200, 800, 1000, 900, 1000});
        check(&editor, "ListView5", {700, 1000, 700, 700, 1000, 700, 450, 500});
        check(&editor, "ListView6", {2200, 900, 800, 800, 700});
        ClickButton(&editor, "cmdShowAllGens");
        check(&editor, "ListView1", {1800, 700, 1000, 800, 600, 1000});
        ClickButton(&editor, "cmdShowInterfaces");
        check(&editor, "ListView1", {2700, 900, 800, 800});
        EXPECT_EQ(editor.Candidates()->selectionMode(), QAbstractItemView::SingleSelection);
        ClickButton(&editor, "cmdShowAllLoads");
        check(&editor, "ListView1", {900, 1000, 800, 1000, 800, 1000});
        ClickButton(&editor, "cmdShowAllBranch");
        check(&editor, "ListView1", branch);
        ClickButton(&editor, "cmdShowInterfaces");
        EXPECT_EQ(editor.Candidates()->selectionMode(), QAbstractItemView::ExtendedSelection);
        editor.close();
        list.close();
    }
    {
        ui::InterfaceBranchForm branches(nullptr, Db(), 1, "I1", m_prompt);
        check(&branches, "ListView1", {800, 1100, 820, 1100, 500});
        check(&branches, "ListView2", {900, 1100, 820, 1100, 500, 700});
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        branches.close();
    }
    {
        ui::LineMonitoringForm lines(nullptr, Db(), m_prompt);
        check(&lines, "ListView1", {750, 1100, 820, 1100, 500});
        check(&lines, "ListView2", {750, 1100, 820, 1100, 500});
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        lines.close();
    }
    ui::NomogramEditorForm nomogram(nullptr, Db(), 1, "N1", true, m_prompt);
    check(&nomogram, "ListItem", {2400, 1000, 1000});
    for (const char* name : {"ListGenerator", "ListGeneratorAS_Down", "ListGeneratorAS_Up"})
        check(&nomogram, name, {1200, 650, 1100, 700, 650});
    check(&nomogram, "ListInterface", {3000});
    check(&nomogram, "ListLoadBus", {1500, 1500, 500});
    check(&nomogram, "lvwLoadArea", {2000, 2000});
    // Filling highlights the first unit, but nothing is picked until the user chooses.
    EXPECT_EQ(nomogram.Core().pickedUnit, -1);
    auto* units = nomogram.Pick(0);
    ASSERT_GT(units->topLevelItemCount(), 0);
    EXPECT_TRUE(units->topLevelItem(0)->isSelected());
    nomogram.close();
}

// The limit grids size their columns from the grid's width: each month
// (width - Year column - 1050 twips) / 12; the date 10 %, mode and hours 5 %.
TEST_F(ConstraintFormsUi, LimitGridsTakeTheirShareOfTheWidth) {
    {
        ui::MonthlyLimitForm monthly(nullptr, Db(), "I1", std::nullopt, m_prompt);
        monthly.show();
        auto* grid = monthly.findChild<QTableWidget*>("DataGrid1");
        grid->resize(1000, 300);
        for (int c = 2; c < 14; ++c) EXPECT_EQ(grid->columnWidth(c), (1000 - grid->columnWidth(0) - 70) / 12) << c;
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        monthly.close();
    }
    ui::HourlyLimitForm hourly(nullptr, Db(), "I1", m_prompt);
    hourly.show();
    auto* grid = hourly.findChild<QTableWidget*>("DataGrid1");
    grid->resize(1000, 300);
    EXPECT_EQ(grid->columnWidth(0), 100);
    for (int c = 1; c < 26; ++c) EXPECT_EQ(grid->columnWidth(c), 50) << c;
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    hourly.close();
    EXPECT_EQ(Db().TransDepth(), 0);
}

TEST_F(ConstraintFormsUi, InterfaceFormsScreenshot) {
    {
        ui::InterfaceListForm list(nullptr, m_context, m_prompt);
        auto* view = list.findChild<QTreeWidget*>("ListView1");
        ASSERT_NE(view, nullptr);
        for (const auto& [column, twips] : {std::pair{0, 4700}, {1, 900}, {2, 800}, {3, 1400}, {4, 800}})
            EXPECT_EQ(view->columnWidth(column), twips / 15) << column;
        ShowForScreenshot(list, "constraints_interface_list");
        list.close();
    }
    {
        ui::InterfaceBranchForm branches(nullptr, Db(), 1, "I1", m_prompt);
        ClickButton(&branches, "cmdShowList");
        ShowForScreenshot(branches, "constraints_interface_branches");
        m_prompt.QueueAnswer(app::MsgResult::Yes);  // the frame asks as Cancel does
        branches.close();
    }
    {
        ui::MonthlyLimitForm monthly(nullptr, Db(), "I1", std::nullopt, m_prompt);
        ShowForScreenshot(monthly, "constraints_monthly_limits");
        m_prompt.QueueAnswer(app::MsgResult::Yes);  // the frame asks as Cancel does
        monthly.close();
    }
    {
        ui::HourlyLimitForm hourly(nullptr, Db(), "I1", m_prompt);
        ShowForScreenshot(hourly, "constraints_hourly_limits");
        m_prompt.QueueAnswer(app::MsgResult::Yes);  // the frame asks as Cancel does
        hourly.close();
    }
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
    EXPECT_EQ(Db().TransDepth(), 0);
}

// The nomogram list is rebuilt under the hourglass; a rebuild that fails
// shows its error with the normal pointer.
// Line monitoring: a tie of one area with itself is refused before the
// hourglass; ">" moves one branch a press and the other selected candidates
// stay selected for the next press.
TEST_F(ConstraintFormsUi, LineMonitoringRefusesTiesWithoutTheHourglassAndKeepsTheSelection) {
    Db().Execute("UPDATE Branch SET LineFlowMonitored = 0");
    tq::test::PointerPrompt prompt;
    {
        ui::LineMonitoringForm lines(nullptr, Db(), prompt);
        auto* method = lines.findChild<QComboBox*>("cmbSelect");
        method->setCurrentIndex(4);  // inter-area ties, both sides the first area
        ClickButton(&lines, "cmdShowList");
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].first, "FromArea and ToArea cannot be the same!");
        EXPECT_FALSE(prompt.shown[0].second);
        EXPECT_EQ(prompt.Shown().back().title, "Show Tariffs");
        method->setCurrentIndex(0);
        ClickButton(&lines, "cmdShowList");
        auto* left = lines.findChild<QTreeWidget*>("ListView1");
        auto* right = lines.findChild<QTreeWidget*>("ListView2");
        ASSERT_GE(left->topLevelItemCount(), 3);
        const int monitored = right->topLevelItemCount();
        left->topLevelItem(0)->setSelected(true);
        left->topLevelItem(2)->setSelected(true);
        const int candidates = left->topLevelItemCount();
        ClickButton(&lines, "btnAdd");
        EXPECT_EQ(right->topLevelItemCount(), monitored + 1);
        EXPECT_EQ(left->topLevelItemCount(), candidates - 1);
        EXPECT_EQ(left->selectedItems().size(), 1);
        ClickButton(&lines, "btnAdd");
        EXPECT_EQ(right->topLevelItemCount(), monitored + 2);
        EXPECT_TRUE(left->selectedItems().isEmpty());
        prompt.QueueAnswer(app::MsgResult::Yes);
        lines.close();
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ConstraintFormsUi, NomogramListRefreshErrorComesWithTheNormalPointer) {
    tq::test::PointerPrompt prompt;
    {
        ui::NomogramListForm list(nullptr, m_context, prompt);
        Db().Execute("ALTER TABLE NomogramDef RENAME TO Away");
        ClickButton(&list, "cmdEdit");
        ASSERT_EQ(prompt.shown.size(), 2u);
        EXPECT_EQ(prompt.shown[0].first, "You must select a nomogram from the list to edit!");
        EXPECT_EQ(prompt.shown[1].first.rfind("NomogramListRefresh Error:", 0), 0u) << prompt.shown[1].first;
        EXPECT_FALSE(prompt.shown[1].second);
        Db().Execute("ALTER TABLE Away RENAME TO NomogramDef");
        list.close();
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Delete takes the deleted row out of the list and leaves Edit and Delete
// enabled, also after the last one; nothing is current then.
TEST_F(ConstraintFormsUi, NomogramDeleteTakesTheRowAndKeepsTheButtons) {
    Db().Execute("INSERT INTO NomogramList (ID, Name, C, C2, Active, Penalty, Penalty2) VALUES "
                 "(2, 'N2', 10, 20, 0, 1, 2)");
    ui::NomogramListForm list(nullptr, m_context, m_prompt);
    QTreeWidget* view = list.List();
    ASSERT_EQ(view->topLevelItemCount(), 2);
    while (!list.Core().Rows().empty()) {
        list.Core().Click(0);
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        ClickButton(&list, "cmdDel");
        EXPECT_EQ(view->topLevelItemCount(), static_cast<int>(list.Core().Rows().size()));
        EXPECT_TRUE(view->selectedItems().isEmpty());
    }
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM NomogramList").AsInt64(), 0);
    EXPECT_EQ(view->topLevelItemCount(), 0);
    EXPECT_TRUE(list.findChild<QPushButton*>("cmdEdit")->isEnabled());
    EXPECT_TRUE(list.findChild<QPushButton*>("cmdDel")->isEnabled());
    m_prompt.ClearShown();
    ClickButton(&list, "cmdDel");
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    EXPECT_EQ(m_prompt.Shown()[0].text, "Please select a nomogram to delete!");
    list.close();
}

// A monitoring switch the case refuses is reported; "Monitored" keeps the
// case's flag.
TEST_F(ConstraintFormsUi, NomogramRefusedSwitchKeepsMonitored) {
    ui::NomogramListForm list(nullptr, m_context, m_prompt);
    QTreeWidgetItem* row = list.List()->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->text(5), "Yes");
    Db().Execute("CREATE TRIGGER NoSwitch BEFORE UPDATE ON NomogramList BEGIN SELECT RAISE(ABORT, 'refused'); END");
    m_prompt.ClearShown();
    row->setCheckState(0, Qt::Unchecked);
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    EXPECT_NE(m_prompt.Shown()[0].text.find("refused"), std::string::npos) << m_prompt.Shown()[0].text;
    EXPECT_EQ(row->text(5), "Yes");
    EXPECT_EQ(Db().Scalar("SELECT Active FROM NomogramList WHERE ID = 1").AsInt64(), -1);
    Db().Execute("DROP TRIGGER NoSwitch");
    row->setCheckState(0, Qt::Checked);
    row->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(row->text(5), "No");
    list.close();
}

TEST_F(ConstraintFormsUi, NomogramFormsScreenshot) {
    ui::NomogramListForm list(nullptr, m_context, m_prompt);
    ShowForScreenshot(list, "constraints_nomogram_list");
    list.close();
    ui::NomogramEditorForm editor(nullptr, Db(), 1, "N1", true, m_prompt);
    ShowForScreenshot(editor, "constraints_nomogram_definition");
    editor.close();
}

// Add writes the new nomogram at once; after the definition's Cancel the
// row waits for the next rebuild of the list.
TEST_F(ConstraintFormsUi, NomogramAddListsTheNewRowOnlyAfterOK) {
    ui::NomogramListForm list(nullptr, m_context, m_prompt);
    auto* view = list.findChild<QTreeWidget*>("ListView1");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->columnWidth(0), 4300 / 15);
    EXPECT_EQ(view->columnWidth(3), 1050 / 15);
    const int before = view->topLevelItemCount();
    WhenShown<ui::NomogramEditorForm>([](ui::NomogramEditorForm& ed) { ClickButton(&ed, "cmdCancel"); });
    ClickButton(&list, "cmdAdd");
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM NomogramList").AsInt64(), before + 1);
    EXPECT_EQ(view->topLevelItemCount(), before);
    list.close();
    ui::NomogramListForm again(nullptr, m_context, m_prompt);
    EXPECT_EQ(again.findChild<QTreeWidget*>("ListView1")->topLevelItemCount(), before + 1);
    again.close();
}

// The loss list that cannot be filled tells the error's description and
// still opens, holding the rows filled before it.
TEST_F(ConstraintFormsUi, LossListThatCannotBeFilledSaysSoAndOpens) {
    Db().Execute("ALTER TABLE LossInterface RENAME TO LossInterfaceGone");
    m_prompt.ClearShown();
    ui::LossForm loss(nullptr, Db(), m_prompt);
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    EXPECT_NE(m_prompt.Shown()[0].text.find("LossInterface"), std::string::npos) << m_prompt.Shown()[0].text;
    EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::None);
    EXPECT_EQ(loss.findChild<QTreeWidget*>("ListView1")->topLevelItemCount(), 0);
    loss.close();
    Db().Execute("ALTER TABLE LossInterfaceGone RENAME TO LossInterface");
}

// A tick that cannot be stored tells the error and leaves "Monitored" as
// it was; a stored tick shows "Yes".
TEST_F(ConstraintFormsUi, LossTickThatFailsKeepsItsMonitoredText) {
    ui::LossForm loss(nullptr, Db(), m_prompt);
    auto* list = loss.findChild<QTreeWidget*>("ListView1");
    ASSERT_GT(list->topLevelItemCount(), 0);
    QTreeWidgetItem* item = list->topLevelItem(0);
    item->setCheckState(0, Qt::Unchecked);
    ASSERT_EQ(item->text(3), "No");
    Db().Execute("CREATE TRIGGER NoLossFlag BEFORE UPDATE ON LossInterface BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Db().Execute("CREATE TRIGGER NoLossRow BEFORE INSERT ON LossInterface BEGIN SELECT RAISE(ABORT, 'refused'); END");
    m_prompt.ClearShown();
    item->setCheckState(0, Qt::Checked);
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_NE(m_prompt.Messages()[0].find("refused"), std::string::npos) << m_prompt.Messages()[0];
    EXPECT_EQ(item->text(3), "No");
    Db().Execute("DROP TRIGGER NoLossFlag");
    Db().Execute("DROP TRIGGER NoLossRow");
    item->setCheckState(0, Qt::Unchecked);
    item->setCheckState(0, Qt::Checked);
    EXPECT_EQ(item->text(3), "Yes");
    loss.close();
}

// The item face opens, and the basic face comes back, with the first
// option chosen and the generator list shown.
TEST_F(ConstraintFormsUi, NomogramItemFaceStartsAtTheGeneratorOption) {
    ui::NomogramEditorForm editor(nullptr, Db(), 1, "N1", true, m_prompt);
    auto* first = editor.findChild<QRadioButton*>("TypeOpt0");
    auto* areas = editor.findChild<QRadioButton*>("TypeOpt3");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(areas, nullptr);
    ClickButton(&editor, "cmdAdd");
    areas->setChecked(true);
    ClickButton(&editor, "cmdCancel2");
    EXPECT_EQ(editor.Faces()->currentIndex(), 0);
    EXPECT_TRUE(first->isChecked());
    areas->setChecked(true);
    ClickButton(&editor, "cmdAdd");
    EXPECT_EQ(editor.Faces()->currentIndex(), 1);
    EXPECT_TRUE(first->isChecked());
    // The generator option's Add: no unit is picked yet.
    m_prompt.ClearShown();
    ClickButton(&editor, "cmdOK2");
    ASSERT_FALSE(m_prompt.Messages().empty());
    EXPECT_EQ(m_prompt.Messages().back(), "You must select a generator to proceed!");
    editor.close();
}

// A click on the row that filling highlighted picks it, in the pick lists
// and in the item list; Delete is offered when the nomogram opens with items.
TEST_F(ConstraintFormsUi, NomogramClickOnTheHighlightedRowPicksIt) {
    {
        ui::NomogramEditorForm editor(nullptr, Db(), 1, "N1", true, m_prompt);
        auto* del = editor.findChild<QPushButton*>("cmdDel");
        ASSERT_NE(del, nullptr);
        EXPECT_TRUE(del->isEnabled());
        for (int option : {0, 1, 2, 4, 5}) {
            SCOPED_TRACE(option);
            QTreeWidget* list = editor.Pick(option);
            ASSERT_GT(list->topLevelItemCount(), 0);
            ASSERT_TRUE(list->topLevelItem(0)->isSelected());
            editor.Core().pickedUnit = editor.Core().pickedInterface = editor.Core().pickedBus = -1;
            emit list->itemClicked(list->topLevelItem(0), 0);
            const int picked = option == 1 ? editor.Core().pickedInterface
                               : option == 2 ? editor.Core().pickedBus
                                             : editor.Core().pickedUnit;
            EXPECT_EQ(picked, list->topLevelItem(0)->data(0, Qt::UserRole).toInt());
        }
        auto* items = editor.findChild<QTreeWidget*>("ListItem");
        ASSERT_NE(items, nullptr);
        ASSERT_EQ(items->topLevelItemCount(), 2);
        ASSERT_TRUE(items->topLevelItem(0)->isSelected());
        emit items->itemClicked(items->topLevelItem(0), 0);
        m_prompt.ClearShown();
        m_prompt.QueueAnswer(app::MsgResult::No);
        ClickButton(&editor, "cmdDel");
        ASSERT_EQ(m_prompt.Shown().size(), 1u);
        EXPECT_EQ(m_prompt.Shown()[0].text, "Do you really want to delete the selected nomogram item?");
        EXPECT_EQ(items->topLevelItemCount(), 2);
        editor.close();
    }
    Db().Execute("INSERT INTO NomogramList (ID, Name, C, C2, Active, Penalty, Penalty2) VALUES (2, 'N2', 9999, 9999, "
                 "-1, 1000, 1000)");
    ui::NomogramEditorForm empty(nullptr, Db(), 2, "N2", true, m_prompt);
    EXPECT_FALSE(empty.findChild<QPushButton*>("cmdDel")->isEnabled());
    empty.close();
}

TEST_F(ConstraintFormsUi, PenaltyAndLossFormsScreenshot) {
    {
        ui::PenaltyForm penalties(nullptr, Db(), m_prompt);
        ClickButton(&penalties, "cmdShowList");
        ShowForScreenshot(penalties, "constraints_penalties");
        m_prompt.QueueAnswer(app::MsgResult::Yes);  // the frame asks as Cancel does
        penalties.close();
    }
    ui::LossForm loss(nullptr, Db(), m_prompt);
    ShowForScreenshot(loss, "constraints_loss_monitoring");
    loss.close();
    EXPECT_EQ(Db().TransDepth(), 0);
}

}  // namespace
