// The area, region, owner, schedule and distribution editors offscreen on the
// six-bus case, and every form of the family opened through the registry.
#include <filesystem>
#include <fstream>
#include <optional>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/shell/CsvImport.h"
#include "app/core/shell/MenuTable.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/PointerPrompt.h"
#include "app/ui/network/AreaForms.h"
#include "app/ui/network/NetworkForms.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/network/OwnerForms.h"

namespace fs = std::filesystem;
using namespace tq;
using tq::test::ClickButton;
using tq::test::WhenShown;

namespace {

using AreaFormsUi = tq::test::NetworkFormsUi;

void SelectRows(QTreeWidget* list, std::initializer_list<int> rows) {
    list->clearSelection();
    for (int r : rows) list->topLevelItem(r)->setSelected(true);
}

QStringList Texts(QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
    return out;
}

}  // namespace

// Every form of the family opens from its menu entry's form name and closes
// again through its window frame.
TEST_F(AreaFormsUi, EveryMenuFormOpensFromTheRegistry) {
    ui::RegisterNetworkForms(nullptr, m_context, m_prompt, m_openers);
    const std::pair<const char*, const char*> forms[] = {
        {"mnuRegion", "Region"},
        {"mnuEditLoadArea", "frmLoadArea"},
        {"mnuAreasAndRegions", "CombinedAreaRegion"},
        {"mnuOwner", "frmEditOwner"},
        {"mnuTransSched", "frmTransSched"},
        {"mnuBusLoadDistribution", "frmBusLoadDistribution"},
        {"mnuNetworkBusItem", "Bus"},
        {"mnuNetworkBranchItem", "Branch"},
        {"menuLoad", "frmLoad"},
        {"mnuEditNetworkConnViewer", "frmConnViewer"},
        {"mnuAutomaticDownload", "AutomaticDownload"},
    };
    for (const auto& [menu, name] : forms) {
        SCOPED_TRACE(menu);
        const app::MenuEntry* entry = app::FindMenuEntry(menu);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(m_openers.Has(entry->form));
        QString shown;
        WhenShown<QDialog>([&](QDialog& d) {
            shown = d.objectName();
            if (shown == "frmTransSched") m_prompt.QueueAnswer(app::MsgResult::Yes);  // "You may lose the changes."
            d.close();
            if (d.isVisible()) d.reject();
        });
        m_openers.Open(app::FormRequest{entry->form, entry->caption, entry->members}, m_prompt);
        EXPECT_EQ(shown, name);
        EXPECT_EQ(Db().TransDepth(), 0);
    }
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
}

TEST_F(AreaFormsUi, RegionListDeletesARegionAndReleasesItsAreas) {
    ui::RegionListForm form(*m_env);
    ASSERT_EQ(Texts(form.List()), (QStringList{"North", "South"}));
    // Column widths as the lists give them in twips; the last column is not
    // stretched to the list's width.
    {
        ui::CombinedListForm combined(*m_env);
        ui::TransSchedForm schedule(*m_env);
        const std::vector<std::pair<int, int>> regionTwips{{0, 1600}, {7, 1350}, {15, 1400}};
        const std::vector<std::pair<int, int>> combinedTwips{{0, 1600}, {2, 1500}, {3, 1180}, {4, 1000},
                                                             {5, 1650}, {6, 1500}};
        const std::vector<std::pair<int, int>> scheduleTwips{{1, 1200}, {2, 1200}, {3, 1200}, {4, 1200},
                                                             {5, 600},  {6, 600},  {7, 1100}, {8, 800},
                                                             {9, 1100}, {10, 800}};
        for (const auto& [list, twips] : {std::pair{form.List(), regionTwips}, {combined.List(), combinedTwips},
                                          {schedule.List(), scheduleTwips}}) {
            EXPECT_FALSE(list->header()->stretchLastSection());
            for (const auto& [column, width] : twips) EXPECT_EQ(list->columnWidth(column), width / 15) << column;
        }
    }
    // The first header click sorts ascending, then each click reverses, whichever column.
    emit form.List()->header()->sectionClicked(0);
    EXPECT_EQ(Texts(form.List()), (QStringList{"North", "South"}));
    emit form.List()->header()->sectionClicked(2);
    emit form.List()->header()->sectionClicked(0);
    EXPECT_EQ(Texts(form.List()), (QStringList{"North", "South"}));
    emit form.List()->header()->sectionClicked(0);
    EXPECT_EQ(Texts(form.List()), (QStringList{"South", "North"}));
    emit form.List()->header()->sectionClicked(0);
    SelectRows(form.List(), {0});
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdDel");
    EXPECT_EQ(m_prompt.Messages().back(), "Are you sure you want to delete Region 'North'?");
    EXPECT_EQ(m_prompt.Shown().back().title, "Confirm delete");
    EXPECT_EQ(m_prompt.Shown().back().buttons, app::MsgButtons::YesNo);
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::None);
    EXPECT_EQ(Texts(form.List()), QStringList{"South"});
    // The first remaining row is the selected one.
    ASSERT_EQ(form.List()->selectedItems().size(), 1);
    EXPECT_EQ(form.List()->selectedItems().front()->text(0), "South");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadArea WHERE RegionID = 0"), 2);
    SelectRows(form.List(), {0});
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdDel");
    EXPECT_FALSE(form.findChild<QPushButton*>("cmdEdit")->isEnabled());
}

TEST_F(AreaFormsUi, RegionEditorMovesTheFirstSelectedAreaAndChecksTheName) {
    ui::RegionEditForm form(*m_env, 2, "South");
    ui::TwoListWidget* lists = form.Lists();
    // Left: N1, N2 (North); right: S1.
    ASSERT_EQ(Texts(lists->Left()), (QStringList{"N1", "N2"}));
    EXPECT_EQ(lists->Left()->columnWidth(0), 1250 / 15);
    EXPECT_EQ(lists->Right()->columnWidth(0), 1250 / 15);
    SelectRows(lists->Left(), {0, 1});
    lists->Button(">")->click();
    EXPECT_EQ(Texts(lists->Left()), QStringList{"N2"});
    EXPECT_EQ(Texts(lists->Right()), (QStringList{"N1", "S1"}));  // sorted: the moved area takes its place

    struct Case {
        std::string name;
        const char* message;
    };
    const Case cases[] = {
        {std::string(25, 'x'), "Region name should be less than 24 charactors."},
        {"North", "Region Name already exists, please choose another one."},
        {std::string(24, 'y'), ""},
    };
    for (const Case& c : cases) {
        m_prompt.ClearShown();
        form.NameBox()->setText(QString::fromStdString(c.name));
        EXPECT_EQ(form.Apply(), std::string(c.message).empty()) << c.name;
        EXPECT_EQ(FirstMessage(), c.message);
    }
    EXPECT_EQ(Text("SELECT RegionName FROM Region WHERE RegionID = 2"), std::string(24, 'y'));
    // Losses are a choice only for an external region.
    EXPECT_FALSE(form.LossBox()->isEnabled());
    form.ExternalBox()->setChecked(true);
    form.LossBox()->setChecked(false);
    ASSERT_TRUE(form.Apply());
    EXPECT_EQ(Text("SELECT ExternalSys || ',' || ExtLossModeled FROM Region WHERE RegionID = 2"), "-1,0");
    form.ExternalBox()->setChecked(false);
    EXPECT_TRUE(form.LossBox()->isChecked());
    // Ticking the external box ticks the losses too.
    form.LossBox()->setChecked(false);
    form.ExternalBox()->setChecked(true);
    EXPECT_TRUE(form.LossBox()->isEnabled());
    EXPECT_TRUE(form.LossBox()->isChecked());
    form.ExternalBox()->setChecked(false);
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(LoadAreaID) FROM LoadArea WHERE RegionID = 2 ORDER BY LoadAreaID"), "1,3");

    // Area lists that cannot be read: the list of the other regions' areas
    // fails first and ends the loading with the error's description alone.
    Db().Execute("ALTER TABLE LoadArea RENAME TO LoadAreaGone");
    m_prompt.ClearShown();
    {
        ui::RegionEditForm unreadable(*m_env, 2, std::string(24, 'y'));
        EXPECT_EQ(unreadable.Lists()->Left()->topLevelItemCount(), 0);
        EXPECT_EQ(unreadable.Lists()->Right()->topLevelItemCount(), 0);
        EXPECT_TRUE(unreadable.Loaded());
    }
    Db().Execute("ALTER TABLE LoadAreaGone RENAME TO LoadArea");
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    EXPECT_EQ(FirstMessage().find("In fill list 2"), std::string::npos) << FirstMessage();
    EXPECT_NE(FirstMessage().find("LoadArea"), std::string::npos) << FirstMessage();
    EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::None);
}

TEST_F(AreaFormsUi, LoadAreaEditorDefaultsMWAndYearDelete) {
    {
        Db().Execute("DELETE FROM LoadArea");
        ui::LoadAreaForm empty(*m_env);
        EXPECT_EQ(empty.PercentileBox()->text(), "0.5");
        EXPECT_EQ(empty.findChild<QLineEdit*>("TxtReserve")->text(), "10");
        EXPECT_EQ(empty.findChild<QLineEdit*>("TxtBaseLoad")->text(), "100");
        EXPECT_FALSE(empty.findChild<QPushButton*>("cmdBusID")->isEnabled());
        empty.accept();
    }
    Db().ExecuteScript(
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID, CommitmentReserve, BaseLoadPercent, MCPercentile) "
        "VALUES (4, 'North', 1, 0.1, 1.0, 0.5);"
        "INSERT INTO LoadAreaLoad (LoadAreaID, Year) VALUES (4, 2025), (4, 2026);"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, LoadAreaID, PSSEMaxCap) VALUES (1, 'U1', 4, 150), "
        "(2, 'U2', 4, 420);");
    std::ofstream(m_folder / "Load_North_2025.dat") << "x\n";
    std::ofstream(m_folder / "Load_North_2026.dat") << "x\n";
    ui::LoadAreaForm form(*m_env);
    form.ShowArea(4);
    ASSERT_EQ(form.CurrentArea(), 4);
    ASSERT_EQ(form.Years()->count(), 2);
    form.findChild<QPushButton*>("cmdAutoMW")->click();
    EXPECT_EQ(form.findChild<QLineEdit*>("TxtMWReserve")->text(), "420");
    form.Years()->setCurrentRow(0);
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdDeleteTime");
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(Year) FROM LoadAreaLoad WHERE LoadAreaID = 4"), "2026");
    EXPECT_FALSE(fs::exists(m_folder / "Load_North_2025.dat"));
    EXPECT_TRUE(fs::exists(m_folder / "Load_North_2026.dat"));
    // No other year is selected after the delete: the buttons stay enabled,
    // the third panel keeps its text, and a second Delete does nothing.
    EXPECT_EQ(form.Years()->currentItem(), nullptr);
    EXPECT_TRUE(form.findChild<QPushButton*>("cmdDeleteTime")->isEnabled());
    EXPECT_TRUE(form.findChild<QPushButton*>("cmdEdit")->isEnabled());
    EXPECT_EQ(form.findChild<QLabel*>("Panel3")->text(), "Year: 2025");
    const std::size_t asked = m_prompt.Messages().size();
    ClickButton(&form, "cmdDeleteTime");
    EXPECT_EQ(m_prompt.Messages().size(), asked);
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(Year) FROM LoadAreaLoad WHERE LoadAreaID = 4"), "2026");
    // A refused value keeps its column and shows its message; the other
    // fields are saved when another area is picked.
    m_prompt.ClearShown();
    form.PercentileBox()->setText("-1");
    EXPECT_TRUE(form.ShowArea(0));
    EXPECT_EQ(form.CurrentArea(), 0);
    EXPECT_EQ(FirstMessage(), "Invalid Variation for Load!");
    EXPECT_NEAR(Db().Scalar("SELECT MCPercentile FROM LoadArea WHERE LoadAreaID = 4").AsDouble(), 0.5, 1e-9);
    form.ShowArea(4);
    form.PercentileBox()->setText("0.9");
    EXPECT_TRUE(form.ShowArea(0));
    EXPECT_EQ(Db().Scalar("SELECT MWReserve FROM LoadArea WHERE LoadAreaID = 4").AsDouble(), 420.0);
    EXPECT_NEAR(Db().Scalar("SELECT MCPercentile FROM LoadArea WHERE LoadAreaID = 4").AsDouble(), 0.9, 1e-9);
}

// Leaving an area saves it first: each refused field's box comes while that
// area is still on the form, in the order of the fields, before the next
// node is loaded (also when the tree is rebuilt).
TEST_F(AreaFormsUi, LoadAreaSaveBoxesComeWhileTheSavedAreaIsShown) {
    struct LookingPrompt : app::ScriptedPrompt {
        std::function<std::string()> look;
        std::vector<std::string> seen;
        app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                                  const std::string& title) override {
            seen.push_back(text + " | " + (look ? look() : std::string()));
            return ScriptedPrompt::MessageBox(text, buttons, icon, title);
        }
    } prompt;
    ui::NetworkEnv env(nullptr, m_context, prompt, m_openers);
    ui::LoadAreaForm form(env);
    prompt.look = [&] { return form.findChild<QLabel*>("Panel1")->text().toStdString(); };
    ASSERT_TRUE(form.ShowArea(1));
    form.PercentileBox()->setText("-1");
    form.findChild<QLineEdit*>("TxtMWReserve")->setText("-5");
    EXPECT_TRUE(form.ShowArea(3));
    EXPECT_EQ(prompt.seen,
              (std::vector<std::string>{"Invalid MW Reserve! | Area: N1", "Invalid Variation for Load! | Area: N1"}));
    EXPECT_EQ(prompt.Shown().front().title, "Reserve inputs check");
    EXPECT_EQ(prompt.Shown().back().title, "Monte Carlo inputs check");
    EXPECT_EQ(form.CurrentArea(), 3);
    prompt.seen.clear();
    form.PercentileBox()->setText("-2");
    form.findChild<QPushButton*>("cmdSystemSelection")->click();
    EXPECT_EQ(prompt.seen, std::vector<std::string>{"Invalid Variation for Load! | Area: S1"});
    // Only Close saves on leaving: the close box and Escape leave the area
    // shown as it was stored.
    ASSERT_TRUE(form.ShowArea(2));
    const double stored = Db().Scalar("SELECT MCPercentile FROM LoadArea WHERE LoadAreaID = 2").AsDouble();
    form.PercentileBox()->setText("0.7");
    form.reject();
    EXPECT_EQ(Db().Scalar("SELECT MCPercentile FROM LoadArea WHERE LoadAreaID = 2").AsDouble(), stored);
    ui::LoadAreaForm again(env);
    ASSERT_TRUE(again.ShowArea(2));
    again.PercentileBox()->setText("0.7");
    again.findChild<QPushButton*>("cmdExit")->click();
    EXPECT_NEAR(Db().Scalar("SELECT MCPercentile FROM LoadArea WHERE LoadAreaID = 2").AsDouble(), 0.7, 1e-6);
}

TEST_F(AreaFormsUi, CombinedEditorMovesOnlyTheKindBesideTheButtons) {
    Db().ExecuteScript(
        "INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name) VALUES (1, 'C1');"
        "INSERT INTO CombinedAreaRegionDefinition (CombinedAreaRegionID, Type, AreaOrRegionID) VALUES (1, 2, 1), "
        "(1, 1, 2), (1, 2, 2);");
    ui::CombinedEditForm form(*m_env, 1, "C1");
    ASSERT_EQ(Texts(form.AssignedList()), (QStringList{"N1", "N2", "South"}));  // sorted by name
    form.Button("btnAreaDeleteAll")->click();
    EXPECT_EQ(Texts(form.AssignedList()), QStringList{"South"});
    EXPECT_EQ(Texts(form.AreaList()).size(), 3);
    SelectRows(form.RegionList(), {0});  // North
    form.Button("btnRegionAdd")->click();
    EXPECT_EQ(Texts(form.AssignedList()), (QStringList{"North", "South"}));  // a moved row takes its place
    ASSERT_TRUE(form.Apply());
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(Type || ':' || AreaOrRegionID) FROM CombinedAreaRegionDefinition"), "1:1,1:2");
    // The combined editor's "MW" takes no action: the box keeps its text and
    // nothing is shown, whatever units the members hold.
    Db().ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, LoadAreaID, PSSEMaxCap) VALUES (1, 'U1', 2, 150), "
        "(2, 'U2', 3, 420);");
    auto* mw = form.findChild<QLineEdit*>("TxtMWReserve");
    mw->setText("12");
    m_prompt.ClearShown();
    form.findChild<QPushButton*>("cmdAutoMW")->click();
    EXPECT_EQ(mw->text(), "12");
    EXPECT_TRUE(m_prompt.Shown().empty());
}

// The group's fields read top to bottom: base load, reserve, MW reserve,
// then "Enforce Reserve".
TEST_F(AreaFormsUi, ReserveGroupFieldsInTheirOrder) {
    ui::ReserveGroupForm form(*m_env, 1, "North");
    auto* layout = qobject_cast<QFormLayout*>(form.Reserve()->layout());
    ASSERT_NE(layout, nullptr);
    std::vector<int> rows;
    for (const char* name : {"TxtBaseLoad", "TxtReserve", "TxtMWReserve", "ChkEnforceReserve"}) {
        QWidget* w = form.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        int row = -1;
        for (int r = 0; r < layout->rowCount() && row < 0; ++r)
            for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
                QLayoutItem* item = layout->itemAt(r, role);
                if (item == nullptr) continue;
                if (item->widget() == w) row = r;
                if (QLayout* inner = item->layout())
                    for (int i = 0; i < inner->count(); ++i)
                        if (inner->itemAt(i)->widget() == w) row = r;
            }
        rows.push_back(row);
    }
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3}));
}

// A refused Add keeps the list and its highlighted row; the refused name is
// the current group, so Edit opens the group of that name.
TEST_F(AreaFormsUi, ReserveGroupRefusedAddKeepsTheSelection) {
    Db().ExecuteScript("INSERT INTO ReserveGroup (GroupID, Name) VALUES (1, 'G1'), (2, 'G2');");
    ui::ReserveGroupForm form(*m_env, 1, "North");
    QTreeWidget* groups = form.Groups();
    ASSERT_EQ(groups->topLevelItemCount(), 2);
    groups->setCurrentItem(groups->topLevelItem(1));  // G2
    m_prompt.QueueText(std::string(" G1 "));
    form.AddGroupCommand();
    EXPECT_EQ(FirstMessage(), "Group Name already exists, please choose another one.");
    ASSERT_EQ(groups->selectedItems().size(), 1);
    EXPECT_EQ(groups->selectedItems().front()->text(0), "G2");
    ASSERT_TRUE(form.EditCommand());
    EXPECT_EQ(form.findChild<QLabel*>("TxtGroupName")->text(), "G1");
    // An empty answer leaves no current group and the highlight where it is.
    form.findChild<QPushButton*>("cmdCancel")->click();
    m_prompt.ClearShown();
    m_prompt.QueueText(std::string(""));
    form.AddGroupCommand();
    EXPECT_EQ(groups->selectedItems().size(), 1);
    EXPECT_FALSE(form.EditCommand());
    EXPECT_EQ(FirstMessage(), "Please select a group to edit!");
    // The name is tested as written: another letter case passes the test and
    // is refused by the table with the database's error; no row is added.
    m_prompt.ClearShown();
    m_prompt.QueueText(std::string("g1"));
    form.AddGroupCommand();
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_NE(FirstMessage(), "Group Name already exists, please choose another one.");
    EXPECT_NE(FirstMessage().find("UNIQUE"), std::string::npos) << FirstMessage();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ReserveGroup"), 2);
    ASSERT_TRUE(form.EditCommand());
    EXPECT_EQ(form.findChild<QLabel*>("TxtGroupName")->text(), "G1");
}

// "<" beside the regions moves the first selected region only; the other
// selected rows stay selected, so a second "<" moves the next region.
// Deleting a combined area/region keeps its service rows, and a new one is
// numbered past it, so it does not take them over.
TEST_F(AreaFormsUi, CombinedMovesKeepTheSelectionAndNewRowsTakeNewNumbers) {
    Db().ExecuteScript(
        "INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name) VALUES (1, 'C1');"
        "INSERT INTO CombinedAreaRegionDefinition (CombinedAreaRegionID, Type, AreaOrRegionID) VALUES (1, 1, 1), "
        "(1, 1, 2), (1, 2, 3);");
    {
        ui::CombinedEditForm form(*m_env, 1, "C1");
        ASSERT_EQ(Texts(form.AssignedList()), (QStringList{"North", "S1", "South"}));
        SelectRows(form.AssignedList(), {0, 1, 2});
        form.Button("btnRegionDelete")->click();
        EXPECT_EQ(Texts(form.AssignedList()), (QStringList{"S1", "South"}));
        EXPECT_EQ(form.AssignedList()->selectedItems().size(), 2);
        EXPECT_TRUE(form.RegionList()->selectedItems().isEmpty());  // the moved row arrives unselected
        form.Button("btnRegionDelete")->click();
        EXPECT_EQ(Texts(form.AssignedList()), QStringList{"S1"});
        EXPECT_EQ(Texts(form.RegionList()), (QStringList{"North", "South"}));
        ASSERT_EQ(form.AssignedList()->selectedItems().size(), 1);
        // A header sort keeps the selection as it is now, in every list.
        form.AssignedList()->clearSelection();
        ASSERT_TRUE(form.AssignedList()->selectedItems().isEmpty());
        SelectRows(form.AreaList(), {0});
        ASSERT_TRUE(form.AssignedList()->selectedItems().isEmpty());
        form.AreaList()->header()->sectionClicked(0);
        EXPECT_TRUE(form.AssignedList()->selectedItems().isEmpty());
        ASSERT_EQ(form.AreaList()->selectedItems().size(), 1);
    }
    Db().Execute("INSERT INTO AreaRegionAS (ID, Type, ASType, MWReserve) VALUES (1, 3, 1, 7)");
    ui::CombinedListForm list(*m_env);
    ASSERT_EQ(Texts(list.List()), QStringList{"C1"});
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    list.DeleteCommand();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CombinedAreaRegion"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CombinedAreaRegionDefinition"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS WHERE Type = 3 AND ID = 1"), 1);
    m_prompt.QueueText(std::string("C2"));
    list.AddCommand();
    EXPECT_GT(Count("SELECT CombinedAreaRegionID FROM CombinedAreaRegion WHERE Name = 'C2'"), 1);
    EXPECT_EQ(Text("SELECT CommitmentReserve || ',' || BaseLoadPercent || ',' || SpinPortion FROM CombinedAreaRegion"),
              "0.1,1.0,1.0");
    ASSERT_EQ(list.List()->selectedItems().size(), 1);
    EXPECT_EQ(list.List()->selectedItems().front()->text(0), "C2");
}

// The group editor: its frames and boxes carry their names; a move keeps
// the other selected areas selected; after OK the refilled list has no
// current group until a row is clicked, and "Edit" then shows its areas as
// stored.
TEST_F(AreaFormsUi, GroupListRefilledAfterOkHasNoCurrentGroup) {
    ui::ReserveGroupForm form(*m_env, 1, "North");
    for (const char* name : {"Frame1", "Frame3"}) EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
    for (const char* name : {"TxtBaseLoad", "TxtReserve", "TxtMWReserve"})
        EXPECT_NE(form.findChild<QLineEdit*>(name), nullptr) << name;
    EXPECT_NE(form.findChild<QCheckBox*>("ChkEnforceReserve"), nullptr);
    ASSERT_NE(form.findChild<QLabel*>("txtName"), nullptr);
    EXPECT_EQ(form.findChild<QLabel*>("txtName")->text(), "North");
    for (const char* name : {"btnAdd", "btnAddall", "btnDelete", "btnDeleteAll"})
        EXPECT_NE(form.findChild<QPushButton*>(name), nullptr) << name;
    m_prompt.QueueText(std::string("G1"));
    form.AddGroupCommand();
    ASSERT_TRUE(form.EditCommand());
    EXPECT_EQ(form.findChild<QLabel*>("TxtRegionName")->text(), "North");
    QTreeWidget* left = form.Lists()->Left();
    ASSERT_EQ(Texts(left), (QStringList{"N1", "N2"}));
    SelectRows(left, {0, 1});
    ClickButton(&form, "btnAdd");
    EXPECT_EQ(Texts(form.Lists()->Right()), QStringList{"N1"});
    ASSERT_EQ(left->selectedItems().size(), 1);
    EXPECT_TRUE(form.Lists()->Right()->selectedItems().isEmpty());
    ClickButton(&form, "btnAdd");
    EXPECT_EQ(Texts(form.Lists()->Right()), (QStringList{"N1", "N2"}));
    ASSERT_TRUE(form.Apply());
    EXPECT_FALSE(form.Editing());
    // The list was filled again with no row selected and no current group.
    m_prompt.ClearShown();
    EXPECT_FALSE(form.EditCommand());
    EXPECT_EQ(FirstMessage(), "Please select a group to edit!");
    form.Groups()->itemClicked(form.Groups()->topLevelItem(0), 0);  // G1
    ASSERT_TRUE(form.EditCommand());
    EXPECT_EQ(form.findChild<QLabel*>("TxtGroupName")->text(), "G1");
    EXPECT_EQ(Texts(form.Lists()->Right()), (QStringList{"N1", "N2"}));
    // Cancel goes back to the list without saving; a click on a group makes it current.
    form.Lists()->Button("<<")->click();
    ClickButton(&form, "cmdCancel");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadArea WHERE ReserveGroupID > 0"), 2);
    m_prompt.QueueText(std::string("G2"));
    form.AddGroupCommand();
    QTreeWidget* groups = form.Groups();
    groups->itemClicked(groups->topLevelItem(0), 0);  // G1
    ASSERT_TRUE(form.EditCommand());
    EXPECT_EQ(form.findChild<QLabel*>("TxtGroupName")->text(), "G1");
    // After OK the list is filled again with no row selected and no current
    // group: Delete asks for one; a click makes G1 current again.
    ASSERT_TRUE(form.Apply());
    EXPECT_TRUE(groups->selectedItems().isEmpty());
    m_prompt.ClearShown();
    ClickButton(&form, "cmdDelGroup");
    EXPECT_EQ(FirstMessage(), "Please select a group to delete!");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ReserveGroup"), 2);
    groups->itemClicked(groups->topLevelItem(0), 0);  // G1
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdDelGroup");
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(Name) FROM ReserveGroup"), "G2");
}

// The current group is the one last clicked or added: a selection moved
// without a click (the arrow keys) or cleared leaves it as it was.
TEST_F(AreaFormsUi, GroupSelectionWithoutAClickKeepsTheCurrentGroup) {
    ui::ReserveGroupForm form(*m_env, 1, "North");
    for (const char* name : {"G1", "G2"}) {
        m_prompt.QueueText(std::string(name));
        form.AddGroupCommand();
    }
    QTreeWidget* groups = form.Groups();
    ASSERT_EQ(groups->topLevelItemCount(), 2);
    const struct {
        int clicked;
        int selectedAfter;  // -1: no row selected
        const char* edited;
    } cases[] = {{0, 1, "G1"}, {1, 0, "G2"}, {0, -1, "G1"}};
    for (const auto& c : cases) {
        ClickButton(&form, "cmdCancel");
        groups->itemClicked(groups->topLevelItem(c.clicked), 0);
        groups->clearSelection();
        if (c.selectedAfter >= 0) {
            groups->setCurrentItem(groups->topLevelItem(c.selectedAfter));
            groups->topLevelItem(c.selectedAfter)->setSelected(true);
        }
        ASSERT_TRUE(form.EditCommand()) << c.edited;
        EXPECT_EQ(form.findChild<QLabel*>("TxtGroupName")->text(), c.edited);
    }
}

TEST_F(AreaFormsUi, ReserveGroupsNeedAGroupToEdit) {
    ui::ReserveGroupForm form(*m_env, 1, "North");
    EXPECT_FALSE(form.EditCommand());
    EXPECT_EQ(FirstMessage(), "Please select a group to edit!");
    EXPECT_EQ(m_prompt.Shown().front().title, "Group not selected");
    // A name a group has is refused by the name test as written; in another
    // letter case it is refused by the table's index (which takes names
    // without regard to case) with the database's message.
    const std::pair<const char*, const char*> names[] = {{"G1", ""},
                                                         {"G1", "Group Name already exists, please choose another one."},
                                                         {"g1", "UNIQUE constraint failed"}};
    for (const auto& [name, message] : names) {
        m_prompt.ClearShown();
        m_prompt.QueueText(std::string(name));
        form.AddGroupCommand();
        if (*message) EXPECT_NE(FirstMessage().find(message), std::string::npos) << FirstMessage();
        else EXPECT_EQ(FirstMessage(), "");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ReserveGroup"), 1);
    m_prompt.QueueText(std::string("G1"));
    form.AddGroupCommand();
    // An empty answer ends the command and leaves no current group.
    m_prompt.QueueText(std::string("  "));
    form.AddGroupCommand();
    m_prompt.ClearShown();
    EXPECT_FALSE(form.EditCommand());
    EXPECT_EQ(FirstMessage(), "Please select a group to edit!");
    m_prompt.QueueText(std::string("G1"));
    form.AddGroupCommand();
    ASSERT_TRUE(form.EditCommand());  // the refused name's group, G1
    EXPECT_TRUE(form.Editing());
    ASSERT_NE(form.findChild<QLabel*>("TxtGroupName"), nullptr);
    EXPECT_EQ(form.findChild<QLabel*>("TxtGroupName")->text(), "G1");
    form.Lists()->Button(">>")->click();
    // The percent boxes step with their up-down controls and are checked on
    // OK; the MW box is not (a text counts 0).
    auto* base = form.findChild<QLineEdit*>("TxtBaseLoad");
    auto* reserve = form.findChild<QLineEdit*>("TxtReserve");
    ASSERT_NE(base, nullptr);
    ASSERT_NE(reserve, nullptr);
    form.findChild<QWidget*>("UpDownBaseLoad")->findChild<QToolButton*>("down")->click();
    EXPECT_EQ(base->text(), "99");
    form.findChild<QWidget*>("UpDownReserve")->findChild<QToolButton*>("up")->click();
    EXPECT_EQ(reserve->text(), "11");
    reserve->setText("abc");
    m_prompt.ClearShown();
    EXPECT_FALSE(form.Apply());
    EXPECT_EQ(FirstMessage(), "Please set a number between 0 and 100 for reserve percent!");
    EXPECT_TRUE(form.Editing());
    reserve->setText("100");
    form.findChild<QLineEdit*>("TxtMWReserve")->setText("x");
    ClickButton(&form, "cmdHelp");
    EXPECT_EQ(m_prompt.Messages().back(), "Reserve = (Base Load Percent)% * (Reserve Percent)% * Load(MW) + (MW Reserve)");
    ASSERT_TRUE(form.Apply());
    EXPECT_FALSE(form.Editing());  // back to the group list
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(LoadAreaID) FROM LoadArea WHERE ReserveGroupID = "
                   "(SELECT GroupID FROM ReserveGroup WHERE Name = 'G1')"),
              "1,2");
    EXPECT_EQ(Text("SELECT BaseLoadPercent || ',' || CommitmentReserve || ',' || MWReserve FROM ReserveGroup "
                   "WHERE Name = 'G1'"),
              "0.99,1.0,0.0");
}

TEST_F(AreaFormsUi, BusAssignmentOkAndCancel) {
    Db().Execute("UPDATE Bus SET LoadAreaID = 0 WHERE BusID = 202");
    {
        ui::AssignmentForm form(*m_env, app::AssignmentDialog::Kind::BusToArea, 3, "S1");
        EXPECT_EQ(form.windowTitle(), "Assign buses to Load Area: S1");
        // Both lists: the columns' widths, the name centred.
        for (QTreeWidget* list : {form.Lists()->Left(), form.Lists()->Right()}) {
            EXPECT_EQ(list->columnWidth(0), 650 / 15);
            EXPECT_EQ(list->columnWidth(1), 1280 / 15);
            EXPECT_EQ(list->headerItem()->textAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        }
        ASSERT_GT(form.Lists()->Right()->topLevelItemCount(), 0);
        EXPECT_EQ(form.Lists()->Right()->topLevelItem(0)->textAlignment(1) & Qt::AlignHorizontal_Mask,
                  Qt::AlignHCenter);
        form.Lists()->Button(">>")->click();
        EXPECT_EQ(form.Dialog().LeftLabel(), "No bus to select:");
        ClickButton(&form, "cmdClear");
        EXPECT_EQ(form.Dialog().LeftLabel(), "Please select from 0 buses:");
        form.Lists()->Button("<<")->click();
        ClickButton(&form, "cmdOK");  // an empty right list releases every bus of the area
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE LoadAreaID = 3"), 0);
    {
        ui::AssignmentForm form(*m_env, app::AssignmentDialog::Kind::BusToArea, 1, "N1");
        form.Lists()->Button(">>")->click();
        form.close();  // the frame: Cancel
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE LoadAreaID = 1"), 3);
    EXPECT_EQ(Db().TransDepth(), 0);
}

// The bus lists keep their selected rows through a move into them and a
// header sort: "<" then moves the row that was selected before ">".
TEST_F(AreaFormsUi, BusAssignmentListsKeepTheirSelection) {
    Db().Execute("UPDATE Bus SET LoadAreaID = 0 WHERE BusID = 202");
    ui::AssignmentForm form(*m_env, app::AssignmentDialog::Kind::BusToArea, 3, "S1");
    QTreeWidget* left = form.Lists()->Left();
    QTreeWidget* right = form.Lists()->Right();
    ASSERT_EQ(left->topLevelItemCount(), 1);
    ASSERT_EQ(right->topLevelItemCount(), 1);
    const auto selected = [](QTreeWidget* list) {
        QStringList texts;
        for (QTreeWidgetItem* item : list->selectedItems()) texts << item->text(0);
        return texts;
    };
    const auto click = [](QTreeWidget* list, int row) {
        list->topLevelItem(row)->setSelected(true);
        emit list->itemClicked(list->topLevelItem(row), 0);
    };
    click(right, 0);  // 201
    click(left, 0);   // 202
    // The lists are drawn again while the hourglass shows; the pointer is back after.
    bool drawnUnderHourglass = false;
    QObject::connect(right->model(), &QAbstractItemModel::rowsInserted, &form,
                     [&] { drawnUnderHourglass = QApplication::overrideCursor() != nullptr; });
    form.Lists()->Button(">")->click();
    EXPECT_TRUE(drawnUnderHourglass);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(right->topLevelItemCount(), 2);
    EXPECT_EQ(selected(right), QStringList{"201"}) << "the moved row arrives unselected";
    emit right->header()->sectionClicked(0);
    emit right->header()->sectionClicked(0);  // descending
    EXPECT_EQ(right->topLevelItem(0)->text(0), "202");
    EXPECT_EQ(selected(right), QStringList{"201"});
    form.Lists()->Button("<")->click();
    ASSERT_EQ(right->topLevelItemCount(), 1);
    EXPECT_EQ(right->topLevelItem(0)->text(0), "202");
    ASSERT_EQ(left->topLevelItemCount(), 1);
    EXPECT_EQ(left->topLevelItem(0)->text(0), "201");
    form.close();
}

// The CSV import's "?" says what the import does; its file choosers start in
// the case folder.
TEST_F(AreaFormsUi, CsvImportHelpAndFolders) {
    ui::RegisterNetworkForms(nullptr, m_context, m_prompt, m_openers);
    m_prompt.QueuePath(std::nullopt);
    WhenShown<QDialog>([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "CSV2MDB");
        ClickButton(&d, "cmdHelp");
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == "...") {
                b->click();  // cancelled
                break;
            }
        d.reject();
    });
    m_openers.Open(app::FormRequest{"CSV2MDB", "Import CSV to MDB", {}}, m_prompt);
    ASSERT_GE(m_prompt.Shown().size(), 2u);
    EXPECT_EQ(m_prompt.Shown()[0].text, app::CsvImportHelpText());
    EXPECT_EQ(m_prompt.Shown()[0].text.rfind("The function imports the data of Excel CSV file into Access database.", 0),
              0u);
    // The save-style pick of the CSV file asks nothing about replacing it.
    EXPECT_EQ(m_prompt.Shown()[1].kind, app::ShownPrompt::Kind::PickFile);
    EXPECT_EQ(m_prompt.Shown()[1].title, "");
    EXPECT_EQ(m_prompt.Shown()[1].folder, m_context.CasePath);
}

// The region and combined lists: their captions, a row added selected, and
// a command without a selected row named as the list says.
TEST_F(AreaFormsUi, NamedListsCaptionsSelectionAndNoSelectionMessages) {
    for (const bool combined : {false, true}) {
        SCOPED_TRACE(combined ? "combined" : "region");
        std::unique_ptr<ui::NamedListForm> form;
        if (combined) form = std::make_unique<ui::CombinedListForm>(*m_env);
        else form = std::make_unique<ui::RegionListForm>(*m_env);
        for (const auto& [name, caption] : {std::pair<const char*, const char*>{"cmdAdd", "Add "},
                                            {"cmdDel", "Delete "}, {"cmdEdit", "Edit"}, {"cmdExit", "Exit"}}) {
            auto* b = form->findChild<QPushButton*>(name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_EQ(b->text(), caption);
        }
        bool label = false;
        for (QLabel* l : form->findChildren<QLabel*>()) label = label || l->text() == "Region List:";
        EXPECT_TRUE(label);
        // Nothing selected: each command that needs a row says so.
        form->List()->clearSelection();
        m_prompt.ClearShown();
        form->EditCommand();
        form->DeleteCommand();
        const char* none = combined ? "No Combined Areas and Regions is selected! Please select one first"
                                    : "No Region selected! Please select one first";
        EXPECT_EQ(m_prompt.Messages(), (std::vector<std::string>{none, none}));
        // A row added is the one selected, not the first.
        m_prompt.QueueText(std::string(" Zeta "));
        form->AddCommand();
        ASSERT_EQ(form->List()->selectedItems().size(), 1);
        EXPECT_EQ(form->List()->selectedItems().front()->text(0), "Zeta");
        // The input box carries the program's own title; a name taken says so
        // in a plain box.
        const char* ask = combined ? "Please input combined areas and regions name:" : "Please input region name:";
        const char* taken = combined ? "Combined Areas and Regions Name already exists, please choose another one."
                                     : "Region Name already exists, please choose another one.";
        m_prompt.ClearShown();
        m_prompt.QueueText(std::string("Zeta"));
        form->AddCommand();
        ASSERT_EQ(m_prompt.Shown().size(), 2u);
        EXPECT_EQ(m_prompt.Shown()[0].text, ask);
        EXPECT_EQ(m_prompt.Shown()[0].title, "");
        EXPECT_EQ(m_prompt.Shown()[1].text, taken);
        EXPECT_EQ(m_prompt.Shown()[1].icon, app::MsgIcon::None);
        EXPECT_EQ(m_prompt.Shown()[1].title, "");
        // A refused name and an empty answer end the command: the list is not
        // filled again and keeps the row selected before.
        for (const char* answer : {"Zeta", "  "}) {
            SCOPED_TRACE(answer);
            SelectRows(form->List(), {0});
            const QString before = form->List()->selectedItems().front()->text(0);
            m_prompt.QueueText(std::string(answer));
            form->AddCommand();
            ASSERT_EQ(form->List()->selectedItems().size(), 1);
            EXPECT_EQ(form->List()->selectedItems().front()->text(0), before);
        }
    }
}

// Define Group shows the group editor in place of the region list, which
// comes back when the editor closes.
TEST_F(AreaFormsUi, RegionListStepsAsideForTheGroupEditor) {
    ui::RegionListForm form(*m_env);
    form.show();
    SelectRows(form.List(), {0});
    bool listShownUnder = true;
    QString editor;
    WhenShown<QDialog>([&](QDialog& d) {
        editor = d.windowTitle();
        listShownUnder = form.isVisible();
        d.reject();
    });
    ClickButton(&form, "cmdGroup");
    EXPECT_EQ(editor, "Reserve Sharing Group Editor");
    EXPECT_FALSE(listShownUnder);
    EXPECT_TRUE(form.isVisible());
}

// The region list's captions follow the form's height; the list keeps its font.
TEST_F(AreaFormsUi, RegionListCaptionsScaleWithTheHeight) {
    ui::RegionListForm form(*m_env);
    form.show();
    auto* add = form.findChild<QPushButton*>("cmdAdd");
    auto* exitButton = form.findChild<QPushButton*>("cmdExit");
    auto* label = form.findChild<QLabel*>();
    ASSERT_TRUE(add && exitButton && label);
    const double button = add->font().pointSizeF();
    const double labelSize = label->font().pointSizeF();
    const double list = form.List()->font().pointSizeF();
    const struct {
        double factor;
    } cases[] = {{2.0}, {0.5}, {1.0}};
    const int height = form.height();
    for (const auto& c : cases) {
        form.resize(form.width(), static_cast<int>(height * c.factor));
        QApplication::processEvents();
        const double f = static_cast<double>(form.height()) / height;
        EXPECT_NEAR(add->font().pointSizeF(), button * f, 0.01) << c.factor;
        EXPECT_NEAR(exitButton->font().pointSizeF(), button * f, 0.01) << c.factor;
        EXPECT_NEAR(label->font().pointSizeF(), labelSize * f, 0.01) << c.factor;
        EXPECT_DOUBLE_EQ(form.List()->font().pointSizeF(), list) << c.factor;
    }
}

// The two-list editors sort their lists by a column-header click: ascending
// first, then alternately.
TEST_F(AreaFormsUi, TwoListHeadersSortAscendingThenDescending) {
    ui::RegionEditForm form(*m_env, 2, "South");
    QTreeWidget* left = form.Lists()->Left();
    ASSERT_EQ(Texts(left), (QStringList{"N1", "N2"}));
    left->header()->sectionClicked(0);
    EXPECT_EQ(Texts(left), (QStringList{"N1", "N2"}));
    left->header()->sectionClicked(0);
    EXPECT_EQ(Texts(left), (QStringList{"N2", "N1"}));
    // The moves still take the row shown.
    SelectRows(left, {0});
    form.Lists()->Button(">")->click();
    EXPECT_EQ(Texts(form.Lists()->Right()), (QStringList{"N2", "S1"}));  // sorted: the moved row takes its place

    Db().Execute("INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name) VALUES (1, 'C1')");
    ui::CombinedEditForm combined(*m_env, 1, "C1");
    EXPECT_EQ(combined.windowTitle(), "One Combined Areas and Regions Editor");
    QStringList labels;
    for (QLabel* l : combined.findChildren<QLabel*>()) labels << l->text();
    for (const char* l : {"Areas not assigned:", "Areas and regions assigned:", "Regions not assigned:"})
        EXPECT_TRUE(labels.contains(l)) << l;
    EXPECT_EQ(combined.AssignedList()->headerItem()->text(1), "Area/Region");
    EXPECT_EQ(combined.AssignedList()->headerItem()->text(2), "Assigned Region");
    EXPECT_EQ(combined.RegionList()->headerItem()->text(1), "External");
    EXPECT_EQ(combined.RegionList()->topLevelItem(0)->text(1), "No");
    combined.AreaList()->header()->sectionClicked(1);  // by region: North, North, South
    combined.AreaList()->header()->sectionClicked(1);
    EXPECT_EQ(Texts(combined.AreaList()), (QStringList{"S1", "N1", "N2"}));
    SelectRows(combined.RegionList(), {1});  // South
    combined.Button("btnRegionAdd")->click();
    ASSERT_EQ(combined.AssignedList()->topLevelItemCount(), 1);
    EXPECT_EQ(combined.AssignedList()->topLevelItem(0)->text(1), "Region");
    EXPECT_EQ(combined.AssignedList()->topLevelItem(0)->text(2), "South");
}

// The group editor's "?" and the assignment dialogs' captions and progress bar.
TEST_F(AreaFormsUi, GroupHelpAndAssignmentProgress) {
    ui::ReserveGroupForm groups(*m_env, 1, "North");
    EXPECT_EQ(groups.windowTitle(), "Reserve Sharing Group Editor");
    ClickButton(&groups, "cmdHelp");
    ASSERT_FALSE(m_prompt.Shown().empty());
    EXPECT_EQ(m_prompt.Shown().back().text, "Reserve = (Base Load Percent)% * (Reserve Percent)% * Load(MW) + (MW Reserve)");
    EXPECT_EQ(m_prompt.Shown().back().title, "Definition of reserve");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::None);

    {
        ui::AssignmentForm units(*m_env, app::AssignmentDialog::Kind::GeneratorToArea, 1, "N1");
        EXPECT_EQ(units.windowTitle(), "Generator Assignment For: N1");
        // Both unit lists: "Name" 1600, "ID" 400, "BusID" 650, "PsseAID" 850, "PsseZID" 850, "kV" 500 twips.
        const auto lists = units.findChildren<QTreeWidget*>();
        ASSERT_EQ(lists.size(), 2);
        for (const QTreeWidget* list : lists) {
            const int twips[] = {1600, 400, 650, 850, 850, 500};
            for (int c = 0; c < 6; ++c) EXPECT_EQ(list->columnWidth(c), twips[c] / 15) << c;
        }
        ClickButton(&units, "cmdReset");
        EXPECT_EQ(units.Dialog().LeftLabel(), "No generator to select:");
        // The move buttons and the count labels by their names.
        for (const auto& [name, caption] : {std::pair{"btnAdd", ">"}, {"btnAddall", ">>"}, {"btnDelete", "<"},
                                            {"btnDeleteAll", "<<"}}) {
            auto* b = units.findChild<QPushButton*>(name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_EQ(b->text(), caption);
        }
        ASSERT_NE(units.findChild<QLabel*>("Label1"), nullptr);
        EXPECT_EQ(units.findChild<QLabel*>("Label1")->text(), "No generator to select:");
        ASSERT_NE(units.findChild<QLabel*>("Label2"), nullptr);
    }
    ui::AssignmentForm buses(*m_env, app::AssignmentDialog::Kind::BusToArea, 1, "N1");
    auto* bar = buses.findChild<QProgressBar*>("ProgressBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisibleTo(&buses));
    std::vector<std::pair<std::size_t, std::size_t>> steps;
    buses.Dialog().Ok([&](std::size_t done, std::size_t total) { steps.push_back({done, total}); });
    const std::size_t members = static_cast<std::size_t>(Count("SELECT COUNT(*) FROM Bus WHERE LoadAreaID = 1"));
    ASSERT_EQ(steps.size(), members + 1);
    EXPECT_EQ(steps.front(), std::make_pair(std::size_t{1}, members));
    EXPECT_EQ(steps.back(), std::make_pair(std::size_t{0}, std::size_t{0}));
}

// A list that cannot be read: its description, no icon; the buttons keep
// the state they had.
TEST_F(AreaFormsUi, OwnerListThatCannotBeReadKeepsTheButtons) {
    Db().Execute("INSERT INTO Owner (ID, Name, Type) VALUES (1, 'First', 0)");
    ui::OwnerForm form(*m_env);
    ASSERT_GT(form.List()->topLevelItemCount(), 0);
    Db().Execute("ALTER TABLE Owner RENAME TO OwnerGone");
    m_prompt.ClearShown();
    form.Refresh();
    Db().Execute("ALTER TABLE OwnerGone RENAME TO Owner");
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    EXPECT_NE(m_prompt.Messages().back().find("Owner"), std::string::npos) << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::None);
    EXPECT_EQ(form.List()->topLevelItemCount(), 0);
    for (const char* name : {"cmdDel", "cmdEditBus", "cmdEditBranch", "cmdEditGen"})
        EXPECT_TRUE(form.findChild<QPushButton*>(name)->isEnabled()) << name;
}

// The load area editor's bus assignment dialog loads under the hourglass
// and is shown with the normal pointer.
TEST_F(AreaFormsUi, BusAssignmentDialogLoadsUnderTheHourglass) {
    const auto busy = [] {
        return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    Db().ExecuteScript(
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (4, 'North', 1);"
        "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (901, 'B901', 230, 4);");
    ui::LoadAreaForm form(*m_env);
    ASSERT_TRUE(form.ShowArea(4));
    // Children added to the dialog while it is being built tell the pointer of its loading.
    struct Watch : QObject {
        std::function<bool()> busy;
        std::vector<bool> loading;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::ChildAdded && dynamic_cast<ui::AssignmentForm*>(watched))
                loading.push_back(busy());
            return false;
        }
    } watch;
    watch.busy = busy;
    qApp->installEventFilter(&watch);
    bool shownBusy = true;
    std::string caption;
    WhenShown<ui::AssignmentForm>([&](ui::AssignmentForm& dialog) {
        shownBusy = busy();
        caption = dialog.windowTitle().toStdString();
        static_cast<QDialog&>(dialog).reject();
    });
    ClickButton(&form, "cmdBusID");
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(caption, "Assign buses to Load Area: North");
    ASSERT_FALSE(watch.loading.empty());
    EXPECT_TRUE(std::all_of(watch.loading.begin(), watch.loading.end(), [](bool b) { return b; }));
    EXPECT_FALSE(shownBusy);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The owner's assignment dialogs run under the hourglass from before they
// load until they close; the pointer is normal again afterwards.
TEST_F(AreaFormsUi, OwnerAssignmentDialogsRunUnderTheHourglass) {
    const auto busy = [] {
        return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    Db().Execute("DELETE FROM Owner");
    Db().Execute("INSERT INTO Owner (ID, Name, Type) VALUES (4, 'O4', 0)");
    ui::OwnerForm form(*m_env);
    std::vector<std::string> modes;
    bool allBusy = true;
    m_openers.Register("frmFilter", [&](const app::FormRequest& r) {
        modes.push_back(r.Member("setType") + ":" + r.Member("setArg"));
        allBusy = allBusy && busy();
    });
    ClickButton(&form, "cmdEditBus");
    ClickButton(&form, "cmdEditBranch");
    EXPECT_EQ(modes, (std::vector<std::string>{"7:4", "8:4"}));
    EXPECT_TRUE(allBusy);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    bool shownBusy = false;
    std::string caption;
    WhenShown<ui::AssignmentForm>([&](ui::AssignmentForm& dialog) {
        shownBusy = busy();
        caption = dialog.windowTitle().toStdString();
        static_cast<QDialog&>(dialog).reject();
    });
    ClickButton(&form, "cmdEditGen");
    EXPECT_TRUE(shownBusy);
    EXPECT_EQ(caption, "Generator Assignment For: O4");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(AreaFormsUi, OwnersFromFirstToLast) {
    Db().Execute("DELETE FROM Owner");
    ui::OwnerForm form(*m_env);
    EXPECT_FALSE(form.findChild<QPushButton*>("cmdEditGen")->isEnabled());
    m_prompt.QueueText(std::string("  First  "));
    ClickButton(&form, "cmdAdd");
    EXPECT_EQ(Text("SELECT ID || ':' || Name FROM Owner"), "1:First");
    // The input box has no title of its own.
    const auto input = std::find_if(m_prompt.Shown().begin(), m_prompt.Shown().end(), [](const app::ShownPrompt& p) {
        return p.kind == app::ShownPrompt::Kind::Input;
    });
    ASSERT_NE(input, m_prompt.Shown().end());
    EXPECT_EQ(input->text, "Please input owner name(<=49 charactors):");
    EXPECT_EQ(input->title, "");
    for (const char* name : {"cmdDel", "cmdEditBus", "cmdEditBranch", "cmdEditGen"})
        EXPECT_TRUE(form.findChild<QPushButton*>(name)->isEnabled()) << name;
    m_prompt.QueueText(std::string("First"));
    ClickButton(&form, "cmdAdd");
    EXPECT_EQ(m_prompt.Messages().back(), "Owner Name already exists, please choose another one.");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::None);
    // A refused or empty name, added or as a new name, leaves the list and its selection as they were.
    auto* list = form.findChild<QTreeWidget*>("ListView1");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->columnWidth(0), 1850 / 15);
    auto* label = form.findChild<QLabel*>("Label1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Owner List:");
    m_prompt.QueueText(std::string("Second"));
    ClickButton(&form, "cmdAdd");
    ASSERT_EQ(list->selectedItems().size(), 1);
    for (const char* answer : {"First", "   "}) {
        m_prompt.QueueText(std::string(answer));
        ClickButton(&form, "cmdAdd");
        ASSERT_EQ(list->selectedItems().size(), 1) << answer;
        EXPECT_EQ(list->selectedItems().front()->text(0), "Second") << answer;
        m_prompt.QueueText(std::string(answer));
        emit list->itemDoubleClicked(list->selectedItems().front(), 0);
        ASSERT_EQ(list->selectedItems().size(), 1) << answer;
        EXPECT_EQ(list->selectedItems().front()->text(0), "Second") << answer;
    }
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(Name) FROM (SELECT Name FROM Owner ORDER BY ID)"), "First,Second");
    // The first header click sorts ascending, the next one descending.
    for (const char* top : {"First", "Second"}) {
        emit list->header()->sectionClicked(0);
        EXPECT_EQ(list->topLevelItem(0)->text(0), top);
    }
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);  // Second
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdDel");
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdDel");
    {
        const app::ShownPrompt& asked = m_prompt.Shown().back();
        EXPECT_EQ(asked.text, "Are you sure you want to delete Owner 'First'?");
        EXPECT_EQ(asked.buttons, app::MsgButtons::YesNo);
        EXPECT_EQ(asked.icon, app::MsgIcon::None);
        EXPECT_EQ(asked.title, "Confirm delete");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Owner"), 0);
    for (const char* name : {"cmdDel", "cmdEditBus", "cmdEditBranch", "cmdEditGen"})
        EXPECT_FALSE(form.findChild<QPushButton*>(name)->isEnabled()) << name;
}

TEST_F(AreaFormsUi, ScheduleSavesTheRowsInScreenOrder) {
    Db().ExecuteScript(
        "INSERT INTO BranchMER (ID, BranchID, Mode, Date1, Hour1, Date2, Hour2) VALUES "
        "(7, 1, 1, '2020-03-01 00:00:00', 1, '2020-03-02 00:00:00', 24),"
        "(8, 2, 1, '2020-01-01 00:00:00', 1, '2020-01-02 00:00:00', 24),"
        "(9, 6, 1, '2020-02-01 00:00:00', 1, '2020-02-02 00:00:00', 24);");
    {
        ui::TransSchedForm form(*m_env);
        ASSERT_EQ(form.List()->topLevelItemCount(), 3);
        EXPECT_EQ(form.findChild<QComboBox*>("cmbHour2")->currentText(), "24");
        // The editing frame's boxes have no labels; only the chosen buses'
        // "ID=" and "KV=" texts show.
        QGroupBox* editing = nullptr;
        for (QGroupBox* g : form.findChildren<QGroupBox*>())
            if (g->title() == "For Editing") editing = g;
        ASSERT_NE(editing, nullptr);
        for (QLabel* l : editing->findChildren<QLabel*>())
            EXPECT_TRUE(l->text().isEmpty() || l->text().startsWith("ID=") || l->text().startsWith("KV="))
                << l->text().toStdString();
        // The four bus labels by their names: the first bus "A" (101, 230 kV)
        // and its first to-bus "B" (102, 230 kV).
        const std::pair<const char*, const char*> busLabels[] = {
            {"LabelName1", "ID=101"}, {"LabelKV1", "KV=230"}, {"LabelName2", "ID=102"}, {"LabelKV2", "KV=230"}};
        for (const auto& [name, text] : busLabels) {
            auto* label = editing->findChild<QLabel*>(name);
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(label->text(), text) << name;
        }
        // The list is sorted as text by the branch; a header click sorts by
        // that column, the first click ascending, the next one newest first.
        EXPECT_EQ(form.List()->topLevelItem(2)->text(0), "6");
        emit form.List()->header()->sectionClicked(7);
        EXPECT_EQ(form.List()->topLevelItem(0)->text(0), "2");
        emit form.List()->header()->sectionClicked(7);
        EXPECT_EQ(form.List()->topLevelItem(0)->text(0), "1");
        ASSERT_TRUE(form.OkCommand());
    }
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(ID || ':' || BranchID) FROM (SELECT * FROM BranchMER ORDER BY ID)"),
              "1:1,2:6,3:2");
    Db().Execute("UPDATE Region SET ExternalSys = -1 WHERE RegionID = 1");
    {
        ui::TransSchedForm form(*m_env);
        // "Add" starts from the first branch whose from-bus lies in the study
        // system, with no row of the list highlighted.
        ASSERT_EQ(form.List()->selectedItems().size(), 1);
        form.AddCommand();
        EXPECT_TRUE(form.List()->selectedItems().isEmpty());
        EXPECT_EQ(form.FromBox()->currentText(), "E");
        EXPECT_EQ(form.ToBox()->currentText(), "F");
        EXPECT_EQ(form.CktBox()->currentText(), "1");
        form.ModeBox()->setCurrentText("1");
        form.Date1()->setDate(QDate(2021, 5, 2));
        form.Date2()->setDate(QDate(2021, 5, 1));
        EXPECT_FALSE(form.DoneCommand());
        EXPECT_EQ(m_prompt.Messages().back(), "Date1 should be no later than Date2 for Mode=1(Maintenance).");
        EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Exclamation);
        form.Date2()->setDate(QDate(2021, 5, 3));
        ASSERT_TRUE(form.DoneCommand());
        EXPECT_EQ(form.List()->topLevelItemCount(), 4);
        QStringList branches;
        for (int i = 0; i < 4; ++i) branches << form.List()->topLevelItem(i)->text(0);
        EXPECT_EQ(branches, (QStringList{"1", "2", "6", "6"}));
        // "Done" selects the row it added.
        ASSERT_EQ(form.List()->selectedItems().size(), 1);
        EXPECT_EQ(form.List()->selectedItems().front()->text(7), "5/2/2021");
        // With no row selected, Edit tells the list's error; Delete asks first,
        // then tells it and keeps every row.
        form.List()->clearSelection();
        const std::size_t before = m_prompt.Messages().size();
        form.EditCommand();
        ASSERT_EQ(m_prompt.Messages().size(), before + 1);
        EXPECT_EQ(m_prompt.Messages().back(), "Index out of bounds");
        EXPECT_TRUE(form.findChild<QPushButton*>("cmdAdd")->isEnabled());
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        form.DeleteCommand();
        ASSERT_EQ(m_prompt.Messages().size(), before + 3);
        EXPECT_EQ(m_prompt.Messages()[before + 1], "Are you sure you want to delete the selected row?");
        EXPECT_EQ(m_prompt.Messages().back(), "Index out of bounds");
        EXPECT_EQ(form.List()->topLevelItemCount(), 4);
        while (form.List()->topLevelItemCount() > 0) {
            form.List()->topLevelItem(0)->setSelected(true);
            m_prompt.QueueAnswer(app::MsgResult::Yes);
            form.DeleteCommand();
        }
        ASSERT_TRUE(form.OkCommand());  // an empty list empties the table
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BranchMER"), 0);
    // With no branch in the study system "Add" tells so with the normal
    // pointer back, and stays in browsing.
    Db().Execute("UPDATE Region SET ExternalSys = -1");
    tq::test::PointerPrompt pointer;
    ui::NetworkEnv env(nullptr, m_context, pointer, m_openers);
    ui::TransSchedForm form(env);
    form.AddCommand();
    ASSERT_EQ(pointer.shown.size(), 1u);
    EXPECT_EQ(pointer.shown[0], std::make_pair(std::string("There is no branch defined. Please check your branch data."), false));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(form.findChild<QPushButton*>("cmdAdd")->isEnabled());
}

TEST_F(AreaFormsUi, DistributionNamesAndPeriodsAreCheckedAndSavedOnClose) {
    {
        ui::BusLoadDistForm form(*m_env);
        form.show();
        struct Case {
            std::string name;
            bool added;
        };
        const Case cases[] = {{"base", false}, {std::string(51, 'n'), false}, {std::string(50, 'n'), true},
                              {"Summer", true}, {"Summer", false}};
        for (const Case& c : cases) {
            m_prompt.ClearShown();
            m_prompt.QueueText(c.name);
            const int before = form.Names()->count();
            form.Names()->setFocus();
            form.AddCommand();
            // Only a name already in the list sends the focus to "Add".
            EXPECT_EQ(form.focusWidget() == form.findChild<QPushButton*>("cmdAdd"), c.name == "Summer" && !c.added)
                << c.name;
            ASSERT_FALSE(m_prompt.Shown().empty());
            EXPECT_EQ(m_prompt.Shown().front().title, "");  // an input box without a title of its own
            EXPECT_EQ(form.Names()->count() - before, c.added ? 1 : 0) << c.name;
            EXPECT_EQ(m_prompt.Messages().empty(), c.added) << c.name;
        }
        EXPECT_EQ(FirstMessage(), "The provided name exists in the current name list.\r\nPlease give a new name.");
        form.Names()->setCurrentRow(1);  // Summer
        form.Month(1)->setChecked(true);
        form.Period(1)->setChecked(true);  // on-peak
        form.AddPeriodCommand();
        EXPECT_EQ(form.Periods()->item(0)->text(), "Jan - Onpeak");
        form.close();  // the frame: Close writes the periods
    }
    EXPECT_EQ(Text("SELECT Name || ':' || Month || ':' || TOU FROM BusLoadDistDef"), "Summer:1:1");
    // Deleting the only distribution empties both lists and the power-flow
    // label; the frame keeps the caption it showed.
    ui::BusLoadDistForm form(*m_env);
    ASSERT_EQ(form.Names()->count(), 1);
    form.Names()->setCurrentRow(0);
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    form.DeleteCommand();
    EXPECT_EQ(form.Names()->count(), 0);
    EXPECT_EQ(form.Periods()->count(), 0);
    EXPECT_EQ(form.findChild<QLabel*>("lblPowerFlow")->text(), "");
    EXPECT_EQ(form.findChild<QGroupBox*>("framePF")->title(), "Summer");
}

TEST_F(AreaFormsUi, DistributionAnswersAndRefusalsLeaveTheListsAsTheyWere) {
    ui::BusLoadDistForm form(*m_env);
    // A case without distributions: the file label keeps its caption, and it
    // is the frame's only label.
    EXPECT_EQ(form.findChild<QLabel*>("lblPowerFlow")->text(), "Power Flow Case:");
    const auto labels = form.findChild<QGroupBox*>("framePF")->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->objectName(), "lblPowerFlow");
    for (const char* name : {"Winter", "Summer"}) {
        m_prompt.QueueText(name);
        form.AddCommand();
    }
    // A distribution shown replaces the caption with its (still empty) file name.
    EXPECT_EQ(form.findChild<QLabel*>("lblPowerFlow")->text(), "");
    form.Names()->setCurrentRow(0);  // Winter
    form.Month(1)->setChecked(true);
    form.Month(2)->setChecked(true);
    form.AddPeriodCommand();
    ASSERT_EQ(form.Periods()->count(), 4);
    form.Periods()->setCurrentRow(2);  // Feb - Onpeak
    // An empty or blank answer to the name prompt, and a refused period, change nothing.
    m_prompt.ClearShown();
    for (const char* answer : {"", "   "}) {
        m_prompt.QueueText(answer);
        form.AddCommand();
    }
    form.AddPeriodCommand();  // January and February are taken
    EXPECT_EQ(m_prompt.Messages(),
              (std::vector<std::string>{"The selected time peroid(s) has been assigned to other load distribution."}));
    EXPECT_EQ(form.Names()->count(), 2);
    EXPECT_EQ(form.Names()->currentRow(), 0);
    EXPECT_EQ(form.Periods()->count(), 4);
    EXPECT_EQ(form.Periods()->currentRow(), 2);
}

TEST_F(AreaFormsUi, CombinedRegionsAndTheirAreasExcludeEachOther) {
    Db().Execute("INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name) VALUES (1, 'C1')");
    ui::CombinedEditForm form(*m_env, 1, "C1");
    ASSERT_EQ(Texts(form.AreaList()), (QStringList{"N1", "N2", "S1"}));
    ASSERT_EQ(Texts(form.RegionList()), (QStringList{"North", "South"}));
    form.Button("btnAreaAddall")->click();
    EXPECT_EQ(Texts(form.AssignedList()), (QStringList{"N1", "N2", "S1"}));
    // South over its assigned area S1: No keeps both as they were, Yes takes S1 out.
    for (const app::MsgResult answer : {app::MsgResult::No, app::MsgResult::Yes}) {
        SelectRows(form.RegionList(), {1});
        m_prompt.QueueAnswer(answer);
        form.Button("btnRegionAdd")->click();
    }
    EXPECT_EQ(Texts(form.AssignedList()), (QStringList{"N1", "N2", "South"}));
    EXPECT_EQ(Texts(form.AreaList()), QStringList{"S1"});
    EXPECT_EQ(form.AreaList()->topLevelItem(0)->text(1), "South");
    EXPECT_EQ(m_prompt.Shown().front().title, "Confirm delete");
    EXPECT_EQ(m_prompt.Shown().front().icon, app::MsgIcon::None);
    // An area of an assigned region is refused, singly and by ">>"; the
    // box offers Cancel, Try Again and Continue and its answer is not used.
    m_prompt.ClearShown();
    SelectRows(form.AreaList(), {0});
    m_prompt.QueueAnswer(app::MsgResult::Cancel);
    form.Button("btnAreaAdd")->click();
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    EXPECT_EQ(m_prompt.Shown()[0].text, "This area's region is alreaded added!");
    EXPECT_EQ(m_prompt.Shown()[0].title, "Confirm");
    EXPECT_EQ(m_prompt.Shown()[0].buttons, app::MsgButtons::CancelTryContinue);
    EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::None);
    m_prompt.QueueAnswer(app::MsgResult::OK);
    form.Button("btnAreaAddall")->click();
    EXPECT_EQ(m_prompt.Messages().back(), "S1's region is alreaded added!");
    EXPECT_EQ(Texts(form.AreaList()), QStringList{"S1"});
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
}

// The editor's three lists take their widths; a member region that has
// become external goes back to the free regions marked "Yes".
TEST_F(AreaFormsUi, CombinedEditorListWidthsAndExternalText) {
    Db().ExecuteScript(
        "INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name) VALUES (1, 'C1');"
        "INSERT INTO CombinedAreaRegionDefinition (CombinedAreaRegionID, Type, AreaOrRegionID) VALUES (1, 1, 2);"
        "UPDATE Region SET ExternalSys = -1 WHERE RegionID = 2;");
    ui::CombinedEditForm form(*m_env, 1, "C1");
    const std::pair<QTreeWidget*, std::vector<int>> lists[] = {
        {form.AreaList(), {1250, 1400}}, {form.AssignedList(), {1250, 1000, 1400}}, {form.RegionList(), {1250, 1400}}};
    for (const auto& [list, twips] : lists)
        for (std::size_t c = 0; c < twips.size(); ++c)
            EXPECT_EQ(list->columnWidth(static_cast<int>(c)), twips[c] / 15) << list->objectName().toStdString() << c;
    ASSERT_EQ(Texts(form.RegionList()), QStringList{"North"});
    EXPECT_EQ(form.RegionList()->topLevelItem(0)->text(1), "No");
    SelectRows(form.AssignedList(), {0});
    form.Button("btnRegionDelete")->click();
    ASSERT_EQ(Texts(form.RegionList()), (QStringList{"North", "South"}));
    EXPECT_EQ(form.RegionList()->topLevelItem(1)->text(1), "Yes");
}

// A member list that cannot be read is told with "In fill list 2" and the
// error's number; the free areas and regions are still offered.
TEST_F(AreaFormsUi, CombinedEditorFillsTheFreeListsAfterAFailedMemberList) {
    Db().ExecuteScript(
        "INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name) VALUES (1, 'C1');"
        "DROP TABLE CombinedAreaRegionDefinition;");
    ui::CombinedEditForm form(*m_env, 1, "C1");
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_EQ(m_prompt.Messages()[0].rfind("In fill list 2", 0), 0u) << m_prompt.Messages()[0];
    EXPECT_TRUE(Texts(form.AssignedList()).isEmpty());
    EXPECT_EQ(Texts(form.AreaList()), (QStringList{"N1", "N2", "S1"}));
    EXPECT_EQ(Texts(form.RegionList()), (QStringList{"North", "South"}));
}

// Adding all regions asks about their assigned areas once; No ends the click
// and keeps the regions added before it. A member whose area or region is
// gone is not listed.
TEST_F(AreaFormsUi, CombinedRegionsAddAllAsksOnce) {
    Db().ExecuteScript(
        "INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name) VALUES (1, 'C1');"
        "INSERT INTO CombinedAreaRegionDefinition (CombinedAreaRegionID, Type, AreaOrRegionID) VALUES (1, 2, 3), "
        "(1, 1, 77), (1, 2, 88);");
    ui::CombinedEditForm form(*m_env, 1, "C1");
    ASSERT_EQ(Texts(form.AssignedList()), QStringList{"S1"});
    m_prompt.QueueAnswer(app::MsgResult::No);
    form.Button("btnRegionAddall")->click();
    EXPECT_EQ(Texts(form.AssignedList()), (QStringList{"North", "S1"}));
    EXPECT_EQ(Texts(form.RegionList()), QStringList{"South"});
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    form.Button("btnRegionAddall")->click();
    EXPECT_EQ(Texts(form.AssignedList()), (QStringList{"North", "South"}));
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
    ASSERT_TRUE(form.Apply());
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(Type || ':' || AreaOrRegionID) FROM CombinedAreaRegionDefinition"), "1:1,1:2");
}

namespace {

// Answers the one-value dialog from a queue and keeps each request it saw.
class YearPrompt : public app::ScriptedPrompt {
public:
    std::vector<app::InputRequest> requests;
    std::vector<std::optional<std::string>> answers;
    std::optional<std::string> Input1(const app::InputRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) return std::nullopt;
        const auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

}  // namespace

// The commands that need a region or a group say so when none is selected
// (a double click on an empty region list included).
TEST_F(AreaFormsUi, RegionAndGroupCommandsAskForASelection) {
    {
        Db().Execute("DELETE FROM Region");
        ui::RegionListForm form(*m_env);
        ASSERT_EQ(form.List()->topLevelItemCount(), 0);
        form.show();
        QTest::mouseDClick(form.List()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"No Region selected! Please select one first"});
        form.close();
    }
    m_prompt.ClearShown();
    ui::ReserveGroupForm groups(*m_env, 1, "North");
    ClickButton(&groups, "cmdDelGroup");
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    EXPECT_EQ(m_prompt.Shown()[0].text, "Please select a group to delete!");
    EXPECT_EQ(m_prompt.Shown()[0].title, "Group not selected");
}

// The load area editor's status bar shows the area, its region and the
// selected year in three panels; a new study year is picked from the
// dialog's list of years 1990-2040.
TEST_F(AreaFormsUi, LoadAreaStatusPanelsAndTheYearList) {
    Db().Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (1, 2025, 'Load_N1_2025.dat')");
    YearPrompt prompt;
    ui::NetworkEnv env(nullptr, m_context, prompt, m_openers);
    ui::LoadAreaForm form(env);
    ASSERT_TRUE(form.ShowArea(1));
    const auto panel = [&](int i) { return form.findChild<QLabel*>(QString("Panel%1").arg(i))->text().toStdString(); };
    ASSERT_NE(form.findChild<QStatusBar*>("StatusBar1"), nullptr);
    EXPECT_EQ(panel(1), "Area: N1");
    EXPECT_EQ(panel(2), "Region: North");
    EXPECT_EQ(panel(3), "");
    form.Years()->setCurrentRow(0);
    EXPECT_EQ(panel(3), "Year: 2025");

    prompt.answers = {std::string("2031"), std::nullopt};
    ClickButton(&form, "cmdNew");
    ClickButton(&form, "cmdNew");  // cancelled: nothing more
    ASSERT_EQ(prompt.requests.size(), 2u);
    const app::InputRequest& r = prompt.requests[0];
    EXPECT_EQ(r.formIndex, 5);
    EXPECT_EQ(r.caption, "N1--Select year");
    EXPECT_EQ(r.prompt, "Year :");
    EXPECT_EQ(r.kind, 1);
    ASSERT_EQ(r.items.size(), 51u);
    EXPECT_EQ(r.items.front(), "1990");
    EXPECT_EQ(r.items.back(), "2040");
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(Year) FROM LoadAreaLoad WHERE LoadAreaID = 1"), "2025,2031");
    EXPECT_TRUE(prompt.Messages().empty());
    // The new year is listed, not selected; the year selected before stays
    // selected with its panel and its Edit and Delete.
    ASSERT_EQ(form.Years()->count(), 2);
    EXPECT_EQ(form.Years()->item(1)->text(), "2031");
    EXPECT_FALSE(form.Years()->item(1)->isSelected());
    EXPECT_EQ(form.Years()->currentRow(), 0);
    EXPECT_TRUE(form.Years()->item(0)->isSelected());
    EXPECT_EQ(panel(3), "Year: 2025");
    EXPECT_TRUE(form.findChild<QPushButton*>("cmdEdit")->isEnabled());
    EXPECT_TRUE(form.findChild<QPushButton*>("cmdDeleteTime")->isEnabled());
    form.accept();
}
