// The post-contingency event list, event editor and monitored territories
// offscreen on the six-bus case, and their screenshots.
#include <regex>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/shell/MenuTable.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/postcont/PostContForms.h"

using namespace tq;
using tq::test::ClickButton;
using tq::test::WhenShown;

namespace {

using PostContFormsUi = tq::test::NetworkFormsUi;

// Replaces the selection with the rows whose first column equals the text exactly, blanks and case
// included. Rows that share the text are all marked, and a text no row has leaves nothing
// selected.
void SelectFirstColumn(QTreeWidget* list, const QString& text) {
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == text) list->topLevelItem(i)->setSelected(true);
}

}  // namespace

// Follows a menu entry through to its dialog: the entry's form name is both the key in the
// registry and the object name the opened dialog must carry.
TEST_F(PostContFormsUi, MenuFormsOpenFromTheRegistry) {
    ui::RegisterPostContForms(nullptr, m_context, m_prompt, m_openers);
    for (const char* menu : {"mnuPostContingencyDefinition", "mnuPostContMonArea", "menuGSFOutput", "mnuPostContingencyAnalysis"}) {
        SCOPED_TRACE(menu);
        const app::MenuEntry* entry = app::FindMenuEntry(menu);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(m_openers.Has(entry->form));
        QString shown;
        // Set up before Open, because the dialog is handled while Open runs; rejecting it lets
        // Open return. If no dialog came up, the string would stay empty and the comparison below
        // would fail.
        WhenShown<QDialog>([&](QDialog& d) {
            shown = d.objectName();
            d.reject();
        });
        m_openers.Open(app::FormRequest{entry->form, entry->caption, entry->members}, m_prompt);
        EXPECT_EQ(shown.toStdString(), entry->form);
    }
}

// An event made in the editor opens 101-102; the list shows it ticked and
// its check box writes Active.
TEST_F(PostContFormsUi, EditorAddsAnEventThatTheListShows) {
    auto list = ui::MakePostContDefForm(nullptr, m_context, m_prompt);
    auto* view = list->findChild<QTreeWidget*>("ListView1");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->topLevelItemCount(), 0);
    EXPECT_FALSE(list->findChild<QPushButton*>("cmdEdit")->isEnabled());
    // This runs inside the click on cmdAdd further down, while the editor is open, and cmdApply
    // ends it. The list is examined only after that click returns.
    WhenShown<QDialog>([&](QDialog& d) {
        EXPECT_EQ(d.objectName().toStdString(), "frmEditPostContingency");
        EXPECT_EQ(d.findChild<QLineEdit*>("txtName")->text().toStdString(), "Contingency # 1");
        auto* branches = d.findChild<QTreeWidget*>("lstBranches");
        SelectFirstColumn(branches, "101");
        ClickButton(&d, "cmdAddBranch");
        EXPECT_EQ(d.findChild<QTreeWidget*>("lstPostContBranches")->topLevelItemCount(), 1);
        // The case has six branches; the one added leaves the candidate list, so five remain.
        EXPECT_EQ(branches->topLevelItemCount(), 5);
        ClickButton(&d, "cmdApply");
    });
    ClickButton(list.get(), "cmdAdd");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits WHERE ContingencyID = 1 AND TQBranchID = 1"), 1);
    ASSERT_EQ(view->topLevelItemCount(), 1);
    QTreeWidgetItem* item = view->topLevelItem(0);
    EXPECT_EQ(item->text(0).toStdString(), "Contingency # 1");
    EXPECT_EQ(item->text(1).toStdString(), "Yes");
    // Changing the check state in code fires the same item signal as a user's click, so the form
    // writes Active and rewrites the second column without any button.
    item->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Count("SELECT Active FROM PostContingency WHERE ID = 1"), 0);
    EXPECT_EQ(item->text(1).toStdString(), "No");

    // A failed write of Active, by the check box or Select All, shows the
    // error's number, a blank and its description.
    Db().Execute("CREATE TRIGGER no_update BEFORE UPDATE ON PostContingency BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // Accepts a text only if all that stands before its first blank is digits or minus signs. In
    // "19 locked" the first blank and the first character outside that set are both at index 2, so
    // they agree; in "Error 19 locked" the set is left at index 0 but the blank is at 5. The
    // trigger's own word must follow the blank.
    const auto numbered = [&] {
        const std::string text = m_prompt.Messages().back();
        const std::size_t blank = text.find(' ');
        return blank != std::string::npos && blank > 0 &&
               text.find_first_not_of("-0123456789") == blank && text.find("locked", blank) != std::string::npos;
    };
    item->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(numbered()) << m_prompt.Messages().back();
    // Drops the check box's message, so that the one examined next can come only from Select All.
    m_prompt.ClearShown();
    ClickButton(list.get(), "cmdSelectAll");
    EXPECT_TRUE(numbered()) << m_prompt.Messages().back();
    Db().Execute("DROP TRIGGER no_update");
    item = view->topLevelItem(0);

    // Delete asks, then removes the event and its circuit.
    view->setCurrentItem(item);
    item->setSelected(true);
    // Answers the question that Delete asks; it must be queued before the click.
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(list.get(), "cmdDel");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits"), 0);
}

// The circuit list sorts on header clicks by the text of the column (bus 9
// after 201 ascending, on top descending), and the selection of the sorted
// list still names its own branch.
TEST_F(PostContFormsUi, EditorListsSortAsTextsAndKeepTheirSelection) {
    // Bus 9 tells the two orders apart: as a number it would come before 101, but as text "9"
    // follows "201" because the first characters decide.
    Db().Execute("INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (9,'Nine',230,1)");
    Db().Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status, DCLineNumber, PhaseShiftUB, "
                 "PhaseShiftLB) VALUES (7, 9, 101, '1', -1, 0, 0, 0)");
    auto list = ui::MakePostContDefForm(nullptr, m_context, m_prompt);
    WhenShown<QDialog>([&](QDialog& d) {
        auto* branches = d.findChild<QTreeWidget*>("lstBranches");
        // The six branches of the case and the one inserted above.
        ASSERT_EQ(branches->topLevelItemCount(), 7);
        // As texts: "9" after "201".
        emit branches->header()->sectionClicked(0);
        EXPECT_EQ(branches->topLevelItem(0)->text(0).toStdString(), "101");
        EXPECT_EQ(branches->topLevelItem(6)->text(0).toStdString(), "9");
        // A second click on the same column turns the order round, so the first and last rows
        // change places.
        emit branches->header()->sectionClicked(0);
        EXPECT_EQ(branches->topLevelItem(0)->text(0).toStdString(), "9");
        EXPECT_EQ(branches->topLevelItem(6)->text(0).toStdString(), "101");
        // Only the two candidate lists sort on a header click.
        auto* transfers = d.findChild<QTreeWidget*>("lstPostContBuses");
        ASSERT_NE(transfers, nullptr);
        EXPECT_FALSE(transfers->isSortingEnabled());
        emit branches->header()->sectionClicked(2);  // ToBusID, ascending again
        EXPECT_EQ(branches->topLevelItem(6)->text(2).toStdString(), "202");
        branches->clearSelection();
        // The row is picked by its place after sorting. The check for branch 6 at the end shows
        // that the form takes the branch from the row itself and not from its position in the
        // order of loading.
        branches->topLevelItem(6)->setSelected(true);  // 201-202, branch 6
        ClickButton(&d, "cmdAddBranch");
        ClickButton(&d, "cmdApply");
    });
    ClickButton(list.get(), "cmdAdd");
    // Makes sure there is a single row, so that the query after it can mean no other circuit.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits WHERE ContingencyID = 1"), 1);
    EXPECT_EQ(Count("SELECT TQBranchID FROM PostContingencyCircuits WHERE ContingencyID = 1"), 6);
}

// Adds, edits, renames and applies territories in turn. The selection the form leaves after one
// step decides whether the next step has to select a row itself.
TEST_F(PostContFormsUi, TerritoryEditOpensTheFilterInMode3) {
    std::vector<std::pair<std::string, std::string>> members;
    // Takes the place of the filter form and keeps the request's members, so the test can compare
    // what would have been passed on.
    m_openers.Register("frmFilter", [&](const app::FormRequest& r) { members = r.members; });
    auto form = ui::MakePostContMonDefForm(nullptr, m_context, m_prompt, m_openers);
    auto* view = form->findChild<QTreeWidget*>("ListView2");
    // The case already holds one territory, Default, so the one added next gets ID 2.
    ASSERT_EQ(view->topLevelItemCount(), 1);
    m_prompt.QueueText("Watched");
    ClickButton(form.get(), "cmdAddMon");
    ASSERT_EQ(view->topLevelItemCount(), 2);
    // The form selects the new row by itself, which is why Edit can be clicked straight away.
    ASSERT_EQ(view->selectedItems().size(), 1);
    EXPECT_EQ(view->selectedItems().front()->text(0).toStdString(), "Watched");
    ClickButton(form.get(), "cmdEditMon");
    EXPECT_EQ(members, (std::vector<std::pair<std::string, std::string>>{{"setType", "3"}, {"setArg", "2"}}));
    // A rename remembers the old name: the refreshed list selects its first
    // item, not the territory added last.
    m_prompt.QueueText("Zulu");
    ClickButton(form.get(), "cmdAddMon");
    // Adding Zulu moved the selection to it, so Watched has to be chosen again before the rename.
    SelectFirstColumn(view, "Watched");
    m_prompt.QueueText("Yankee");
    ClickButton(form.get(), "cmdRenameMon");
    ASSERT_EQ(view->selectedItems().size(), 1);
    // The names now sort as Default, Yankee, Zulu, so the first row is neither the renamed
    // territory nor the last one added.
    EXPECT_EQ(view->selectedItems().front(), view->topLevelItem(0));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerr WHERE Name = 'Yankee'"), 1);
    // The rename left Default selected; without this line Apply to All would give the event the
    // wrong territory.
    SelectFirstColumn(view, "Yankee");
    Db().Execute("INSERT INTO PostContingency (ID, Name, Active, MonTerrID) VALUES (1, 'A', -1, 0)");
    ClickButton(form.get(), "cmdApplyAll");
    // The rename kept the ID, so Yankee is still territory 2, and the event's 0 becomes 2.
    EXPECT_EQ(Count("SELECT MonTerrID FROM PostContingency WHERE ID = 1"), 2);
}

// The selected name is looked up: of two territories with one name, Edit,
// Apply to All and Rename act on the first (lowest ID), whichever is chosen.
TEST_F(PostContFormsUi, TerritoriesSharingANameActOnTheFirst) {
    // The higher ID is inserted first, so the order of insertion cannot pass for the order of IDs.
    Db().ExecuteScript(
        "INSERT INTO PostContingencyMonTerr (ID, Name, UsingSQLFilter, SQLFilter) VALUES (7, 'Twin', 0, ''), "
        "(4, 'Twin', 0, '');"
        "INSERT INTO PostContingency (ID, Name, Active, MonTerrID) VALUES (1, 'A', -1, 0);");
    std::vector<std::pair<std::string, std::string>> members;
    m_openers.Register("frmFilter", [&](const app::FormRequest& r) { members = r.members; });
    auto form = ui::MakePostContMonDefForm(nullptr, m_context, m_prompt, m_openers);
    auto* view = form->findChild<QTreeWidget*>("ListView2");
    // Walks up from the bottom and stops at the first match, so exactly one Twin is selected, the
    // lower of the two rows. SelectFirstColumn would mark both. It is called again before each
    // button, since an action may refresh the list.
    const auto chooseLastTwin = [&] {
        view->clearSelection();
        for (int i = view->topLevelItemCount() - 1; i >= 0; --i)
            if (view->topLevelItem(i)->text(0) == "Twin") {
                view->topLevelItem(i)->setSelected(true);
                break;
            }
    };
    chooseLastTwin();
    ClickButton(form.get(), "cmdEditMon");
    EXPECT_EQ(members, (std::vector<std::pair<std::string, std::string>>{{"setType", "3"}, {"setArg", "4"}}));
    chooseLastTwin();
    ClickButton(form.get(), "cmdApplyAll");
    EXPECT_EQ(Count("SELECT MonTerrID FROM PostContingency WHERE ID = 1"), 4);
    chooseLastTwin();
    m_prompt.QueueText("Single");
    ClickButton(form.get(), "cmdRenameMon");
    EXPECT_EQ(Count("SELECT ID FROM PostContingencyMonTerr WHERE Name = 'Single'"), 4);
    // Only the row with ID 4 took the new name; the other Twin is left with ID 7.
    EXPECT_EQ(Count("SELECT ID FROM PostContingencyMonTerr WHERE Name = 'Twin'"), 7);
}

// One event is active and the other is not, so the picture shows both states of the check box.
TEST_F(PostContFormsUi, ScreenshotPostContEventList) {
    Db().ExecuteScript(
        "INSERT INTO PostContingency (ID, Name, Active, MonTerrID) VALUES (1, 'Loss of 101-102', -1, 1),"
        "(2, 'Unit 10 out', 0, 1);");
    auto form = ui::MakePostContDefForm(nullptr, m_context, m_prompt);
    ShowForScreenshot(*form, "frmPostContDef");
    form->close();
}

// The event has a circuit and a load transfer, so the editor's lists have rows to show in the
// picture.
TEST_F(PostContFormsUi, ScreenshotPostContEventEditor) {
    Db().ExecuteScript(
        "INSERT INTO PostContingency (ID, Name, Active, MonTerrID, Frequency, Duration) VALUES "
        "(1, 'Loss of 101-102', -1, 1, 1, 0);"
        "INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID, FromBus, ToBus, CktID, Operation) VALUES "
        "(1, 1, 101, 102, '1', 0);"
        "INSERT INTO PostContingencyLoads (ContingencyID, BusID, ToBusID, LoadChangeInPer) VALUES (1, 103, 104, 50);");
    // Names the event to open. Declared before the form, the string is destroyed after it, so a
    // pointer the form keeps stays valid.
    std::string name = "Loss of 101-102";
    auto form = ui::MakePostContEditForm(nullptr, m_context, m_prompt, &name);
    ASSERT_NE(form, nullptr);
    // The event's MonTerrID of 1 is shown as the territory's name.
    EXPECT_EQ(form->findChild<QComboBox*>("cmbMonTerr")->currentText().toStdString(), "Default");
    ShowForScreenshot(*form, "frmEditPostContingency");
    form->close();
}

// Select All writes one statement and ticks the items in place: the
// selection stays. A failed write shows "<error number> <error description>"
// alone, and the list and its buttons stay as they were.
TEST_F(PostContFormsUi, SelectAllTicksInPlaceAndAFailureChangesNothing) {
    Db().Execute("INSERT INTO PostContingency (ID, Name, Active, MonTerrID) VALUES (1, 'A', 0, 0), (2, 'B', 0, 0)");
    auto form = ui::MakePostContDefForm(nullptr, m_context, m_prompt);
    ASSERT_NE(form, nullptr);
    auto* view = form->findChild<QTreeWidget*>("ListView1");
    ASSERT_EQ(view->topLevelItemCount(), 2);
    // The pointer is compared after Select All: a list that had been filled anew would have other
    // items, and the current one would no longer be this one.
    QTreeWidgetItem* second = view->topLevelItem(1);
    view->setCurrentItem(second);
    ClickButton(form.get(), "cmdSelectAll");
    // Counts any value other than zero as active; the rows in these tests use -1 for it.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency WHERE Active <> 0"), 2);
    EXPECT_EQ(view->currentItem(), second);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(view->topLevelItem(i)->checkState(0), Qt::Checked);
        EXPECT_EQ(view->topLevelItem(i)->text(1).toStdString(), "Yes");
    }

    // With the table under another name the update must fail, while the rows already in the list
    // stay there.
    Db().Execute("ALTER TABLE PostContingency RENAME TO PostContingencyGone");
    // Counted beforehand, so the check below can ask for exactly one new message.
    const std::size_t shown = m_prompt.Messages().size();
    ClickButton(form.get(), "cmdUnselectAll");
    ASSERT_EQ(m_prompt.Messages().size(), shown + 1);
    // An optional minus, digits, one blank and then some text: "1 no such table" passes, a bare
    // number or a text without one does not.
    EXPECT_TRUE(std::regex_search(m_prompt.Messages().back(), std::regex("^-?[0-9]+ \\S"))) << m_prompt.Messages().back();
    EXPECT_EQ(view->topLevelItemCount(), 2);
    // Still "Yes" although Unselect All was clicked, because the write behind it failed.
    EXPECT_EQ(view->topLevelItem(0)->text(1).toStdString(), "Yes");
    for (const char* name : {"cmdDel", "cmdEdit", "cmdDelAll", "cmdSelectAll", "cmdUnselectAll"})
        EXPECT_TRUE(form->findChild<QPushButton*>(name)->isEnabled()) << name;
    Db().Execute("ALTER TABLE PostContingencyGone RENAME TO PostContingency");

    // A list that cannot be read again after a change: the list's error, and
    // the buttons keep the state they had.
    Db().Execute("ALTER TABLE PostContingency RENAME COLUMN Name TO NameGone");
    // Confirms the deletion. Deleting all rows does not need the renamed column, so it succeeds,
    // and only reading the list again by Name fails.
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(form.get(), "cmdDelAll");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency"), 0);
    EXPECT_EQ(m_prompt.Messages().back().rfind("Error in ContingencyListRefresh!", 0), 0u) << m_prompt.Messages().back();
    for (const char* name : {"cmdDel", "cmdEdit", "cmdDelAll", "cmdSelectAll", "cmdUnselectAll"})
        EXPECT_TRUE(form->findChild<QPushButton*>(name)->isEnabled()) << name;
    Db().Execute("ALTER TABLE PostContingency RENAME COLUMN NameGone TO Name");
}

// Both lists look the selected item up by its trimmed name: a name that no
// row has closes the list after "Error has been detected in database!" (the
// event list then also tells that no event is selected), and nothing is
// edited, renamed, deleted or given.
TEST_F(PostContFormsUi, ASelectedNameNoRowHasClosesTheList) {
    // Trimming turns ' Padded ' into 'Padded' and 'Side ' into 'Side', and neither is stored, so
    // the lookup finds no row although the list shows one.
    Db().ExecuteScript(
        "INSERT INTO PostContingency (ID, Name, Active, MonTerrID) VALUES (1, ' Padded ', -1, 0);"
        "INSERT INTO PostContingencyMonTerr (ID, Name, UsingSQLFilter, SQLFilter) VALUES (2, 'Side ', 0, '');");
    // Each button gets a new form, because the click closes the one it is in.
    for (const char* button : {"cmdEdit", "cmdDel"}) {
        SCOPED_TRACE(button);
        auto form = ui::MakePostContDefForm(nullptr, m_context, m_prompt);
        // The form has to be visible first; otherwise the check that it is hidden after the click
        // would hold without any closing.
        form->show();
        SelectFirstColumn(form->findChild<QTreeWidget*>("ListView1"), " Padded ");
        m_prompt.ClearShown();
        ClickButton(form.get(), button);
        EXPECT_EQ(m_prompt.Messages(), (std::vector<std::string>{"Error has been detected in database!",
                                                                  "No Contingency selected! Please select one first"}));
        EXPECT_FALSE(form->isVisible());
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency"), 1);
    for (const char* button : {"cmdRenameMon", "cmdDelMon", "cmdEditMon", "cmdApplyAll"}) {
        SCOPED_TRACE(button);
        auto form = ui::MakePostContMonDefForm(nullptr, m_context, m_prompt, m_openers);
        form->show();
        SelectFirstColumn(form->findChild<QTreeWidget*>("ListView2"), "Side ");
        m_prompt.ClearShown();
        ClickButton(form.get(), button);
        EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"Error has been detected in database!"});
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
        EXPECT_FALSE(form->isVisible());
    }
    // Both names are still there, the trailing blank included, so nothing was renamed or deleted;
    // the event's 0 below shows that no territory was applied.
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(Name, '|') FROM PostContingencyMonTerr"), "Default|Side ");
    EXPECT_EQ(Count("SELECT MonTerrID FROM PostContingency"), 0);
}

// OK with an empty name says so and puts the focus into the name box.
TEST_F(PostContFormsUi, AnEmptyNameTakesTheFocus) {
    std::string name;
    auto form = ui::MakePostContEditForm(nullptr, m_context, m_prompt, &name);
    ASSERT_NE(form, nullptr);
    auto* box = form->findChild<QLineEdit*>("txtName");
    box->clear();
    auto* ok = form->findChild<QPushButton*>("cmdApply");
    // Puts the focus on the button first, so the name box can have it afterwards only if the
    // handler moved it there.
    ok->setFocus();
    ok->click();
    EXPECT_EQ(m_prompt.Messages().back(), "Please give a name to the current contingency!");
    // Asks the form for its own focus child, which Qt keeps even while the window is not shown or
    // active.
    EXPECT_EQ(form->focusWidget(), box);
    form->close();
}

// The sorted lists order names as texts without regard to letter case, as
// the other sorted list views do.
TEST_F(PostContFormsUi, TerritoryAndEventListsSortNamesCaseBlind) {
    // In each list a small "beta" tells the orders apart. By character code capitals come first,
    // giving Alpha, Default, beta and Alpha, Charlie, beta; without regard to case, beta moves to
    // second place in both.
    Db().ExecuteScript(
        "INSERT INTO PostContingencyMonTerr (ID, Name, UsingSQLFilter, SQLFilter) VALUES (2, 'beta', 0, ''), "
        "(3, 'Alpha', 0, '');"
        "INSERT INTO PostContingency (ID, Name, Active, MonTerrID) VALUES (1, 'beta', -1, 1), (2, 'Alpha', 0, 1), "
        "(3, 'Charlie', 0, 1);");
    const auto names = [](QTreeWidget* view) {
        std::vector<std::string> out;
        for (int i = 0; i < view->topLevelItemCount(); ++i) out.push_back(view->topLevelItem(i)->text(0).toStdString());
        return out;
    };
    auto territories = ui::MakePostContMonDefForm(nullptr, m_context, m_prompt, m_openers);
    EXPECT_EQ(names(territories->findChild<QTreeWidget*>("ListView2")),
              (std::vector<std::string>{"Alpha", "beta", "Default"}));
    auto events = ui::MakePostContDefForm(nullptr, m_context, m_prompt);
    EXPECT_EQ(names(events->findChild<QTreeWidget*>("ListView1")),
              (std::vector<std::string>{"Alpha", "beta", "Charlie"}));
}

TEST_F(PostContFormsUi, ScreenshotPostContTerritories) {
    auto form = ui::MakePostContMonDefForm(nullptr, m_context, m_prompt, m_openers);
    ShowForScreenshot(*form, "frmPostContMonDef");
    form->close();
}

TEST_F(PostContFormsUi, ImportDialogImportsAndDeletes) {
    ui::RegisterPostContForms(nullptr, m_context, m_prompt, m_openers);
    EXPECT_TRUE(m_openers.Has("frmPostContImportPSSE"));
    auto form = ui::MakePostContImportForm(nullptr, m_context, m_prompt);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the import reads it.
    std::ofstream(m_folder / "Test.sub") << "END\n";
    // The first END closes the contingency, the second the file. Its one line opens circuit 1
    // between 101 and 102, which is branch 1 of the case.
    std::ofstream(m_folder / "Test.con") << "CONTINGENCY A\n OPEN LINE FROM BUS 101 TO BUS 102 CIRCUIT 1\nEND\nEND\n";
    // Enter in a path box presses no button: nothing is browsed or imported.
    form->show();
    auto* sub = form->findChild<QLineEdit*>("txtSubFile");
    sub->setFocus();
    m_prompt.ClearShown();
    // Return in a Qt dialog normally presses a default button. An empty prompt list and an empty
    // event table show that here neither Browse nor Import was set off.
    QTest::keyClick(sub, Qt::Key_Return);
    EXPECT_TRUE(m_prompt.Shown().empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency"), 0);
    // No path is typed or queued before this click, so the import uses the paths the form fills in
    // itself.
    ClickButton(form.get(), "cmdImport");
    EXPECT_EQ(m_prompt.Messages().back(), "Data has been successfully imported.");
    // The buses and circuit number of the text file were matched to the case's own branch ID.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits WHERE TQBranchID = 1"), 1);
    ClickButton(form.get(), "cmdDelAll");
    EXPECT_EQ(m_prompt.Messages().back(), "Data has been successfully deleted!");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency"), 0);
}

TEST_F(PostContFormsUi, ScreenshotPostContImportPSSE) {
    auto form = ui::MakePostContImportForm(nullptr, m_context, m_prompt);
    ShowForScreenshot(*form, "frmPostContImportPSSE");
    form->close();
}
