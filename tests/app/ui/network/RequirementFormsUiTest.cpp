// The region and combined editors on the requirement panel: the rename
// written before the percent checks, the service rows, the shape buttons
// and how the editors look.
#include <filesystem>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTableView>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QDialog>
#include <fstream>

#include <gtest/gtest.h>

#include "app/ui/NetworkUiFixture.h"
#include "app/ui/PointerPrompt.h"
#include "app/ui/Screenshot.h"
#include "app/ui/network/AreaForms.h"
#include "app/ui/network/NetworkForms.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/network/RequirementPanel.h"

namespace fs = std::filesystem;
using namespace tq;
using tq::test::ClickButton;

namespace {

// Fixture for the tests below, with a known state on top of the base network: no service rows in
// AreaRegionAS, one combined region C1 with ID 1, and fixed percent fields on the regions. Tests
// drive the real forms through their object names, queue the answers to prompts beforehand, then
// read the database and the recorded messages to see what happened.
class RequirementFormsUi : public tq::test::NetworkFormsUi {
protected:
    void SetUp() override {
        NetworkFormsUi::SetUp();
        // The base set-up comes first, because this script needs its tables and regions. Emptying
        // AreaRegionAS lets a test see that rows there come from a save. The percent fields hold
        // fractions, so a BaseLoadPercent of 1 appears in the editor as 100. The Temporal_Data row
        // for South is the second place a region rename has to reach.
        Db().ExecuteScript(
            "DELETE FROM AreaRegionAS; DELETE FROM CombinedAreaRegion;"
            "INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name, ShapeAdderID) VALUES (1, 'C1', 1);"
            "UPDATE Region SET ShapeAdderID = 1, CommitmentReserve = 0.1, BaseLoadPercent = 1, SpinPortion = 1;"
            "INSERT INTO Temporal_Data (Name, Type) VALUES ('South', 'REGION');");
    }
    template <class W>
    W* Child(QWidget& form, const char* name) {
        // A missing widget is reported with its object name. ASSERT_NE cannot be used here,
        // because it returns without a value and this function has to return a pointer.
        W* w = form.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

// Apply works in two stages: the name is written first, then the percent boxes are checked, and
// only after that come the other values. The first Apply therefore keeps the new name but not the
// reserve of 77, and the second one, with the bad box corrected, writes the rest.
TEST_F(RequirementFormsUi, RegionRenameStaysWhenAPercentCheckFails) {
    ui::RegionEditForm form(*m_env, 2, "South");
    ASSERT_TRUE(form.Loaded());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS WHERE Type = 2 AND ID = 2"), 0);  // added on save
    EXPECT_EQ(Child<QLineEdit>(form, "TxtBaseLoad")->text(), "100");
    // The blanks around the name are trimmed on save: the checks below look for "Southern" in both
    // Region and Temporal_Data.
    form.NameBox()->setText(" Southern ");
    // 100.5 lies just above the upper limit, so this one box makes Apply return false. The 77
    // typed next is a valid value whose absence from the table shows that the save stopped at the
    // check.
    Child<QLineEdit>(form, "TxtAS_FD_Generation")->setText("100.5");
    Child<QLineEdit>(form, "TxtMWReserve")->setText("77");
    EXPECT_FALSE(form.Apply());
    EXPECT_EQ(FirstMessage(), "Please set a number between 0 and 100 for AS load following down generation percent!");
    EXPECT_EQ(Text("SELECT RegionName FROM Region WHERE RegionID = 2"), "Southern");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data WHERE Name = 'Southern' AND Type = 'REGION'"), 1);
    // COALESCE turns a NULL reserve into 0, so the check holds whether the column was never filled
    // or holds zero.
    EXPECT_EQ(Count("SELECT COALESCE(MWReserve, 0) FROM Region WHERE RegionID = 2"), 0);
    // Fixed, OK writes the rest: base load 10 -> 0.1, ReserveSelect 0, and
    // an external flag cleared keeps losses modelled.
    m_prompt.ClearShown();
    // The limit itself is accepted: 100 is stored as a GenerationPercent of 1 in the row with
    // ASType 2.
    Child<QLineEdit>(form, "TxtAS_FD_Generation")->setText("100");
    Child<QLineEdit>(form, "TxtBaseLoad")->setText("10");
    // Text that is no number in a megawatt box is not refused; it is stored as 0 in the ASType 1
    // row.
    Child<QLineEdit>(form, "Txt_AS_RD_MW")->setText("abc");
    // A bad shape multiplier gives a message but does not stop the save, unlike a bad percent:
    // Apply still returns true.
    Child<QLineEdit>(form, "TextShapeAdder")->setText("x");
    // These values are put in the table behind the open form, and both differ from what is
    // expected after the save. Finding 0 and a nonzero flag later thus proves that Apply wrote the
    // two columns rather than leaving them alone.
    Db().Execute("UPDATE Region SET ReserveSelect = 2, ExtLossModeled = 0 WHERE RegionID = 2");
    ASSERT_TRUE(form.Apply());
    EXPECT_EQ(FirstMessage(), "Invalid Shape Adder Multiplier!");
    EXPECT_EQ(m_prompt.Shown().front().title, "Reserve shape check");
    EXPECT_NEAR(Db().Scalar("SELECT BaseLoadPercent FROM Region WHERE RegionID = 2").AsDouble(), 0.1, 1e-6);
    // The 77 was typed before the refused Apply and not entered again, so the boxes keep their
    // text through a failed save.
    EXPECT_EQ(Count("SELECT MWReserve FROM Region WHERE RegionID = 2"), 77);
    EXPECT_EQ(Count("SELECT ReserveSelect FROM Region WHERE RegionID = 2"), 0);
    EXPECT_NE(Count("SELECT ExtLossModeled FROM Region WHERE RegionID = 2"), 0);
    EXPECT_EQ(Count("SELECT MWReserve FROM AreaRegionAS WHERE Type = 2 AND ID = 2 AND ASType = 1"), 0);
    EXPECT_EQ(Count("SELECT GenerationPercent FROM AreaRegionAS WHERE Type = 2 AND ID = 2 AND ASType = 2"), 1);
    // A region gone: the editor says so and is not shown.
    m_prompt.ClearShown();
    ui::RegionEditForm gone(*m_env, 99, "Gone");
    EXPECT_FALSE(gone.Loaded());
    EXPECT_EQ(FirstMessage(), "Error has been detected in database!");
    EXPECT_EQ(m_prompt.Shown().front().icon, app::MsgIcon::None);
}

// Every percent box of the panel has its up-down control in the three
// editors: the arrows step the box by one within 0 to 100.
TEST_F(RequirementFormsUi, PercentBoxesStepWithTheirUpDownControls) {
    ui::RegionEditForm region(*m_env, 2, "South");
    ui::CombinedEditForm combined(*m_env, 1, "C1");
    ui::LoadAreaForm area(*m_env);
    // Ties an up-down control to the line edit it must change, both by object name, because the
    // names do not follow one pattern across the three editors.
    struct Pair {
        QDialog* form;
        std::string upDown, box;
    };
    std::vector<Pair> pairs;
    // The casts give the braced list one element type; pointers to different form classes would
    // leave the loop with no type to deduce. Region and combined editors share these control
    // names, while the load area editor has its own, added after the loop.
    for (QDialog* f : {static_cast<QDialog*>(&region), static_cast<QDialog*>(&combined)}) {
        pairs.push_back({f, "UpDownBaseLoad", "TxtBaseLoad"});
        pairs.push_back({f, "UpDownReserve", "TxtReserve"});
        pairs.push_back({f, "UpDownRev_Generation", "TxtRev_Generation"});
    }
    pairs.push_back({&area, "UpDown1", "TxtBaseLoad"});
    pairs.push_back({&area, "UpDown2", "TxtReserve"});
    pairs.push_back({&area, "UpDownGeneration", "TxtRevGeneration"});
    // Six services with two boxes in three editors give 36 pairs. With the nine pairs above that
    // makes 45, and the six steps below are run on each of them.
    for (QDialog* f : {static_cast<QDialog*>(&region), static_cast<QDialog*>(&combined), static_cast<QDialog*>(&area)})
        for (const char* x : {"RD", "FD", "RU", "SR", "NS", "FU"}) {
            pairs.push_back({f, std::string("UpDown_AS_") + x, std::string("TxtAS_") + x + "_BaseLoad"});
            pairs.push_back({f, std::string("UpDown_AS_") + x + "_Generation", std::string("TxtAS_") + x + "_Generation"});
        }
    struct Step {
        const char* before;
        const char* arrow;
        const char* after;
    };
    // The steps cover the middle of the range, both limits and odd input. At 100 and 0 the arrow
    // leaves the box as it is, text that is no number counts as 0 and so goes up to 1, and a
    // fraction is kept, 12.5 going down to 11.5.
    const Step steps[] = {{"50", "up", "51"}, {"50", "down", "49"}, {"100", "up", "100"}, {"0", "down", "0"},
                          {"abc", "up", "1"}, {"12.5", "down", "11.5"}};
    for (const Pair& p : pairs) {
        // The pairs run through the same lines, so the trace adds the form and the control to a
        // failure message; without it a failed step could not be placed.
        SCOPED_TRACE(p.form->objectName().toStdString() + " " + p.upDown);
        auto* control = p.form->findChild<QWidget*>(QString::fromStdString(p.upDown));
        auto* box = p.form->findChild<QLineEdit*>(QString::fromStdString(p.box));
        ASSERT_NE(control, nullptr);
        ASSERT_NE(box, nullptr);
        for (const Step& s : steps) {
            box->setText(s.before);
            // The control is made of two tool buttons whose object names are "up" and "down", so
            // the step's arrow text is also the name to look up.
            control->findChild<QToolButton*>(s.arrow)->click();
            EXPECT_EQ(box->text().toStdString(), s.after) << s.before << " " << s.arrow;
        }
    }
}

// With four boxes empty at once, the single message looked at shows which check comes first: base
// load. It also shows that an empty percent is refused and not read as 0, while a typed 0 passes.
TEST_F(RequirementFormsUi, CombinedEditorFirstCheckAndEmptyMembers) {
    Db().Execute("INSERT INTO CombinedAreaRegionDefinition (CombinedAreaRegionID, Type, AreaOrRegionID) VALUES (1, 1, 1)");
    ui::CombinedEditForm form(*m_env, 1, "C1");
    ASSERT_TRUE(form.Loaded());
    for (const char* name : {"TxtBaseLoad", "TxtReserve", "TxtRev_Generation", "txtSpinPortion"})
        Child<QLineEdit>(form, name)->setText("");
    EXPECT_FALSE(form.Apply());
    EXPECT_EQ(FirstMessage(), "Please set a number between 0 and 100 for base load percent!");
    for (const char* name : {"TxtBaseLoad", "TxtReserve", "TxtRev_Generation", "txtSpinPortion"})
        Child<QLineEdit>(form, name)->setText("0");
    // The member row inserted at the top is there so that clearing has something to remove. The
    // table is looked at after Apply, when no definition row may be left for the combined region.
    form.Button("btnRegionDeleteAll")->click();
    ASSERT_TRUE(form.Apply());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CombinedAreaRegionDefinition WHERE CombinedAreaRegionID = 1"), 0);
}

// The total block's frame: captioned in the region and combined editors,
// without a caption in the load area editor and in the group editor.
TEST_F(RequirementFormsUi, TotalBlockFrameCaptions) {
    // Climbs from the base load box through its parents to the nearest group box and returns that
    // caption. The text for a missing frame differs from an empty caption, so a form without the
    // frame cannot pass as one whose frame has no caption.
    const auto totalFrame = [](QWidget& form) {
        QWidget* w = form.findChild<QLineEdit*>("TxtBaseLoad");
        while (w != nullptr && qobject_cast<QGroupBox*>(w) == nullptr) w = w->parentWidget();
        return w ? static_cast<QGroupBox*>(w)->title() : QString("<no frame>");
    };
    ui::RegionEditForm region(*m_env, 2, "South");
    EXPECT_EQ(totalFrame(region), "Regional Reserve");
    ui::CombinedEditForm combined(*m_env, 1, "C1");
    EXPECT_EQ(totalFrame(combined), "Combined Areas and Regions Reserve");
    ui::LoadAreaForm area(*m_env);
    EXPECT_EQ(totalFrame(area), "");
    ui::ReserveGroupForm group(*m_env, 1, "North");
    // The group editor is checked through the reserve panel itself, which is a group box and has a
    // title of its own.
    auto* reserve = group.findChild<ui::ReservePanel*>();
    ASSERT_NE(reserve, nullptr);
    EXPECT_EQ(reserve->title(), "");
}

TEST_F(RequirementFormsUi, ShapeButtonsCreateAndOpenShapes) {
    std::vector<app::FormRequest> opened;
    // The test registers its own opener under the form's name, so a request to edit a shape is
    // recorded with its members instead of showing a window.
    m_openers.Register("ShapeEditForm", [&](const app::FormRequest& r) { opened.push_back(r); });
    ui::CombinedEditForm form(*m_env, 1, "C1");
    // The answer has to be queued before the click, because the click runs the whole command,
    // including the question for the name, before it returns.
    m_prompt.QueueText(std::string("Peak"));
    ClickButton(&form, "CmdNewShape_AS_SR");
    EXPECT_TRUE(fs::exists(m_folder / "Shape_Peak.dat"));
    EXPECT_EQ(Child<QComboBox>(form, "Combo_AS_SR_Shape_Adder")->currentText(), "Peak");
    // A shape made from a service's button joins the lists of the services, such as RD, but not
    // the list of the total block. findText returns -1 when there is no such entry.
    EXPECT_EQ(Child<QComboBox>(form, "ComboShapeAdder")->findText("Peak"), -1);
    EXPECT_NE(Child<QComboBox>(form, "Combo_AS_RD_Shape_Adder")->findText("Peak"), -1);
    // The total block's button refuses the same name although its own list does not offer Peak:
    // the existing shape file counts, not the list.
    m_prompt.QueueText(std::string("Peak"));
    ClickButton(&form, "CmdNewShapeFile");
    EXPECT_EQ(m_prompt.Messages().back(), "Shape File already exists");
    // A name with a slash cannot be part of a single file name; no shape row may be left behind
    // for it.
    m_prompt.QueueText(std::string("a/b"));
    ClickButton(&form, "CmdNewShapeFile");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionReserveShape WHERE ShapeName = 'a/b'"), 0);
    ClickButton(&form, "CmdEditShape_AS_SR");
    // One request in total also shows that creating a shape, or being refused one, does not open
    // the shape editor.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].Member("ShapeName"), "Peak");
    EXPECT_EQ(opened[0].Member("setType"), "2");
    // Comparing as paths and not as strings keeps a difference in separators from failing the
    // test.
    EXPECT_EQ(fs::path(opened[0].Member("ShapeFile")), m_folder / "Shape_Peak.dat");
    EXPECT_EQ(opened[0].Member("activeid"),
              Text("SELECT ID FROM AreaRegionReserveShape WHERE ShapeName = 'Peak'"));
    ASSERT_TRUE(form.Apply());
    // Saving stores the chosen shape by its ID. In AreaRegionAS the combined region's rows have
    // Type 3, where the region's rows above have Type 2, and ASType 4 is the SR service.
    EXPECT_EQ(Count("SELECT ShapeAdderID FROM AreaRegionAS WHERE Type = 3 AND ID = 1 AND ASType = 4"),
              Count("SELECT ID FROM AreaRegionReserveShape WHERE ShapeName = 'Peak'"));
}

TEST_F(RequirementFormsUi, RegionAndCombinedEditorsScreenshot) {
    ui::RegionEditForm region(*m_env, 1, "North");
    ShowForScreenshot(region, "region_editor");
    ui::CombinedEditForm combined(*m_env, 1, "C1");
    // The tab index starts at 0, so this picture shows the fourth service tab and not the one the
    // editor opens on.
    combined.Reserve()->Tabs()->setCurrentIndex(3);
    ShowForScreenshot(combined, "combined_editor");
}

}  // namespace

namespace {


TEST_F(RequirementFormsUi, RegionListColumnsAndAdjustLoad) {
    std::vector<app::FormRequest> opened;
    m_openers.Register("frmAreaLoadAdjust", [&](const app::FormRequest& r) { opened.push_back(r); });
    // The values are written before the list is built, so that its first filling already shows
    // them.
    Db().Execute("UPDATE Region SET CapMultiplier = 1, ShapeAdderID = 77 WHERE RegionID = 1");
    ui::RegionListForm list(*m_env);
    QTreeWidget* view = list.List();
    ASSERT_EQ(view->columnCount(), 16);
    EXPECT_TRUE(view->isColumnHidden(1));
    QTreeWidgetItem* north = view->topLevelItem(0);
    ASSERT_EQ(north->text(0), "North");
    EXPECT_EQ(north->text(9), "100.0");
    EXPECT_EQ(north->text(14), "NA");
    // North must be the only selected row, since the command takes its region from the list and
    // passes that name and ID in the request.
    view->clearSelection();
    north->setSelected(true);
    ClickButton(&list, "cmdLoadAdjust");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].Member("ActiveRegionName"), "North");
    EXPECT_EQ(opened[0].Member("ActiveRegionID"), "1");
    // The rows are removed behind the list, so Refresh is needed before it shows no region. The
    // buttons that work on a region must then be disabled.
    Db().Execute("DELETE FROM Region");
    list.Refresh();
    for (const char* b : {"cmdDel", "cmdEdit", "cmdGroup", "cmdLoadAdjust"})
        EXPECT_FALSE(list.findChild<QPushButton*>(b)->isEnabled()) << b;
}

TEST_F(RequirementFormsUi, LoadAreaEditorButtonsAndNoArea) {
    std::vector<app::FormRequest> opened;
    // Three form names share one recorder, so opened.back() tells which form the latest click
    // asked for, and an unchanged size tells that a click opened nothing.
    for (const char* f : {"LoadAreaEditForm", "frmLoadAreaLoadCreating", "Region"})
        m_openers.Register(f, [&](const app::FormRequest& r) { opened.push_back(r); });
    Db().Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (3, 2025, 'Load_S1_2025.dat')");
    {
        // The inner block ends this form's life before the areas are deleted further down, so the
        // second form is the only one working on the empty tables.
        ui::LoadAreaForm form(*m_env);
        ASSERT_EQ(form.Editor().currentName, "S1");
        ASSERT_EQ(form.Years()->count(), 1);
        form.Years()->setCurrentRow(0);
        ClickButton(&form, "cmdEdit");
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].form, "LoadAreaEditForm");
        EXPECT_EQ(opened[0].Member("activearea"), "S1");
        EXPECT_EQ(opened[0].Member("activeyear"), "2025");
        EXPECT_EQ(opened[0].Member("activeid"), "3");
        // The year's load file with its folder.
        EXPECT_EQ(opened[0].Member("CurrentCombinedHistoricalLoadFile"), m_context.CasePath + "/Load_S1_2025.dat");
        // A year whose row is gone: the error without an icon, no editor.
        Db().Execute("DELETE FROM LoadAreaLoad WHERE LoadAreaID = 3");
        m_prompt.ClearShown();
        ClickButton(&form, "cmdEdit");
        EXPECT_EQ(opened.size(), 1u);
        ASSERT_EQ(m_prompt.Shown().size(), 1u);
        EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::None);
        ClickButton(&form, "cmdCreateAllLoad");
        EXPECT_EQ(opened.back().form, "frmLoadAreaLoadCreating");
        // A new area asks about its region; Yes opens the region list.
        m_prompt.QueueText(std::string(" EAST "));
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        ClickButton(&form, "cmdNewArea");
        EXPECT_EQ(opened.back().form, "Region");
        EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadArea WHERE LoadAreaName = 'EAST' AND RegionID = 0"), 1);
        // Cancel answers an empty name: New shows its message with the error
        // icon, Rename the same text without an icon; nothing changes.
        const long long areas = Count("SELECT COUNT(*) FROM LoadArea");
        // A refused rename does not save the boxes of the area shown.
        const std::string shownId = std::to_string(form.Editor().currentId);
        // The 77 is typed but not saved, which makes it a marker: finding it in the shown area's
        // row would mean that a refused command had stored the boxes.
        form.findChild<QLineEdit*>("TxtMWReserve")->setText("77");
        for (const char* button : {"cmdNewArea", "cmdRename"}) {
            m_prompt.ClearShown();
            // An empty optional stands for Cancel in the name prompt, as opposed to a text the
            // user confirmed.
            m_prompt.QueueText(std::nullopt);
            ClickButton(&form, button);
            ASSERT_FALSE(m_prompt.Shown().empty()) << button;
            EXPECT_EQ(m_prompt.Shown().back().text, "The area name cannot be empty.") << button;
            EXPECT_EQ(m_prompt.Shown().back().icon,
                      std::string(button) == "cmdNewArea" ? app::MsgIcon::Critical : app::MsgIcon::None);
            EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadArea WHERE MWReserve = 77 AND LoadAreaID = " + shownId), 0)
                << button;
        }
        EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadArea"), areas);
        ClickButton(&form, "cmdExit");
    }
    // The service rows are deleted together with the areas, so the count of 0 at the end shows
    // that opening and leaving the editor without an area creates none.
    Db().ExecuteScript("DELETE FROM LoadArea; DELETE FROM AreaRegionAS;");
    ui::LoadAreaForm empty(*m_env);
    // With no area the tree still has its root entry, "Area", but nothing below it.
    ASSERT_EQ(empty.Areas()->topLevelItemCount(), 1);
    EXPECT_EQ(empty.Areas()->topLevelItem(0)->text(0), "Area");
    EXPECT_EQ(empty.Areas()->topLevelItem(0)->childCount(), 0);
    for (const char* b : {"cmdNew", "cmdBusID", "cmdGenerator", "cmdDelete", "cmdAutoMW"})
        EXPECT_FALSE(empty.findChild<QPushButton*>(b)->isEnabled()) << b;
    ClickButton(&empty, "cmdExit");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS"), 0);
}

TEST_F(RequirementFormsUi, LoadAreaEditorScreenshot) {
    ui::LoadAreaForm form(*m_env);
    ShowForScreenshot(form, "load_area_editor");
}

}  // namespace

namespace {

TEST_F(RequirementFormsUi, BusAssignmentExecuteFilter) {
    Db().ExecuteScript(
        "UPDATE Bus SET PSSEAreaID = 3 WHERE BusID IN (101, 102); UPDATE Bus SET PSSEAreaID = 5 WHERE BusID = 104;"
        "INSERT INTO PSSEArea (PSSEAreaID, PSSEAreaName) VALUES (3, 'Three'), (5, 'Five');");
    ui::AssignmentForm form(*m_env, app::AssignmentDialog::Kind::BusToArea, 3, "S1");
    QListWidget* areas = form.AreaFilter();
    // The three entries are "All" and the two areas inserted above. The names are in alphabetical
    // order, so Five comes before Three although its ID is higher.
    ASSERT_EQ(areas->count(), 3);
    areas->item(0)->setSelected(false);  // "All"
    areas->item(1)->setSelected(true);   // Five
    // The left list is filled while the hourglass shows; the pointer is back after.
    bool filledUnderHourglass = false;
    // rowsInserted is emitted while the list is being filled, so the lambda sees the pointer at
    // that moment; after the click it would already be normal. Passing the form as context ends
    // the connection with the form.
    QObject::connect(form.Lists()->Left()->model(), &QAbstractItemModel::rowsInserted, &form,
                     [&] { filledUnderHourglass = QApplication::overrideCursor() != nullptr; });
    ClickButton(&form, "cmdGO");
    EXPECT_TRUE(filledUnderHourglass);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(form.Lists()->Left()->topLevelItemCount(), 1);
    // Of the buses given an area above, only 104 belongs to Five. 101 and 102 are in Three and
    // must be filtered out.
    EXPECT_EQ(form.Lists()->Left()->topLevelItem(0)->text(0), "104");
    EXPECT_EQ(form.Lists()->Left()->topLevelItem(0)->text(4), "345");
    EXPECT_EQ(form.Dialog().LeftLabel(), "Please select from 1 buses:");
    form.findChild<QLineEdit*>("txtBusIDto")->setText("abc");
    ClickButton(&form, "cmdGO");
    EXPECT_EQ(m_prompt.Messages().back(), "The field should be numeric !");
    // The range is checked before the list is refilled, so a refused box leaves the earlier result
    // standing.
    EXPECT_EQ(form.Lists()->Left()->topLevelItemCount(), 1);
    // The refused box takes the focus with its text selected.
    auto* to = form.findChild<QLineEdit*>("txtBusIDto");
    // The form's own focusWidget is asked rather than the application's, so the check does not
    // depend on the window being the active one.
    EXPECT_EQ(form.focusWidget(), to);
    EXPECT_EQ(to->selectedText(), "abc");
    ShowForScreenshot(form, "bus_assignment");
    form.close();
}

TEST_F(RequirementFormsUi, BusAssignmentScreenshot) {
    ui::AssignmentForm form(*m_env, app::AssignmentDialog::Kind::GeneratorToArea, 1, "N1");
    ShowForScreenshot(form, "generator_assignment");
    form.close();
}

}  // namespace

namespace {

TEST_F(RequirementFormsUi, ComponentFilterBuilderImportAndScreenshot) {
    ui::RegisterNetworkForms(nullptr, m_context, m_prompt, m_openers);
    QString built;
    // The dialog is modal and Open returns only when it is closed. The code that works it
    // therefore has to be set up before Open, must end by closing the dialog, and hands its
    // findings out through captured variables.
    tq::test::WhenShown<QDialog>([&](QDialog& d) {
        auto* field = d.findChild<QComboBox*>("comboField");
        auto* relation = d.findChild<QComboBox*>("comboRelation");
        auto* value = d.findChild<QComboBox*>("comboValue");
        auto* connective = d.findChild<QComboBox*>("comboWithNextFilter");
        field->setCurrentText("VoltageLevel");
        relation->setCurrentText(">=");
        value->setCurrentText("230");
        connective->setCurrentText("AND");
        ClickButton(&d, "cmdInsert");
        // The relation is not set again here, yet the second condition comes out with "=", so the
        // earlier ">=" does not carry over to the next one.
        field->setCurrentText("FromRegion");
        value->setCurrentText("North");
        connective->setCurrentText("None");
        ClickButton(&d, "cmdInsert");
        built = d.findChild<QLineEdit*>("txtFilterStr")->text();
        EXPECT_FALSE(d.findChild<QPushButton*>("cmdImport")->isVisible());
        ShowForScreenshot(d, "component_filter");
        m_prompt.QueueAnswer(app::MsgResult::Yes);  // the frame asks as Cancel does
        d.reject();
    });
    m_openers.Open(app::FormRequest{"frmFilter", "Line Monitoring", {{"setType", "2"}}}, m_prompt);
    // Each insert adds a condition in brackets followed by its connective, and "None" adds
    // nothing. The voltage stands as a bare number while the region name is put in quotes.
    EXPECT_EQ(built, "(VoltageLevel>=230)AND (FromRegion='North')");

    // Bus monitoring: a bad line stops the import; the buses before it stay listed.
    const fs::path csv = m_folder / "Bus_List.csv";
    std::ofstream(csv, std::ios::binary) << "ID,Name,BaseKV\r\n101,A,230\r\n12,abc\r\n";
    // -1 cannot be a row count, so a value still at -1 after Open would show that the dialog was
    // never worked.
    int before = -1, after = -1, shownRows = -1;
    QString candidatesAtOpening, selectedAtOpening;
    tq::test::WhenShown<QDialog>([&](QDialog& d) {
        const auto views = d.findChildren<QTableView*>();
        before = views[1]->model()->rowCount();
        candidatesAtOpening = d.findChild<QLabel*>("LabelListView1")->text();
        selectedAtOpening = d.findChild<QLabel*>("LabelListView2")->text();
        // The import asks a question first and then for the file, so both answers are queued
        // before the click.
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        m_prompt.QueuePath(csv.string());
        ClickButton(&d, "cmdImport");
        after = views[1]->model()->rowCount();
        // The header counts the rows the view knows of. It would lag behind the model if the
        // import changed the rows without the model's signals.
        shownRows = views[1]->verticalHeader()->count();  // the view was told of the change
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        d.reject();
    });
    m_openers.Open(app::FormRequest{"frmFilter", "Bus Monitoring", {{"setType", "1"}}}, m_prompt);
    EXPECT_NE(before, -1);
    // Bus monitoring counts the buses the case monitors as soon as it opens.
    EXPECT_EQ(candidatesAtOpening, "Candidates:  0");
    EXPECT_EQ(selectedAtOpening, QString("Selected:  %1").arg(before));
    // The bus read before the bad line is the only one left: the import replaces the earlier
    // selection and does not add to it.
    EXPECT_EQ(after, 1);
    EXPECT_EQ(shownRows, 1);
    const auto shown = m_prompt.Messages();
    ASSERT_GE(shown.size(), 2u);
    // Closing the dialog asks a question, which is the last message, so the import's error is the
    // one before it.
    const std::string last = shown[shown.size() - 2];  // before the frame's question
    EXPECT_EQ(last.rfind("System error:", 0), 0u) << last;
    EXPECT_NE(last.find("line 3"), std::string::npos) << last;
    // Neither the failed import nor the closing of the dialogs may leave a transaction open.
    EXPECT_EQ(Db().TransDepth(), 0);
}

}  // namespace

namespace {

TEST_F(RequirementFormsUi, GroupListShowsTheAssignedRegion) {
    ui::ReserveGroupForm form(*m_env, 1, "North");
    Db().ExecuteScript(
        "INSERT INTO ReserveGroup (GroupID, Name) VALUES (1, 'G1'), (2, 'G2');"
        "UPDATE LoadArea SET ReserveGroupID = 1 WHERE LoadAreaID = 1;");
    // The form was built before G1 and G2 were inserted. Adding G3 through the command refills the
    // list, which is how the two others get into it.
    m_prompt.QueueText(std::string("G3"));
    form.AddGroupCommand();
    QTreeWidget* groups = form.Groups();
    ASSERT_EQ(groups->columnCount(), 2);
    ASSERT_GE(groups->topLevelItemCount(), 2);
    EXPECT_EQ(groups->topLevelItem(0)->text(0), "G1");
    EXPECT_EQ(groups->topLevelItem(0)->text(1), "North");
    EXPECT_EQ(groups->topLevelItem(1)->text(1), "None");
    // At 15 twips to the pixel, 1800 gives 120, and 1400 gives 93.3, which is cut to 93.
    EXPECT_EQ(groups->columnWidth(0), 120);  // 1800 and 1400 twips
    EXPECT_EQ(groups->columnWidth(1), 93);
    // The group list stays sorted by name; a header click sorts nothing.
    QTest::mouseClick(groups->header()->viewport(), Qt::LeftButton, {},
                      QPoint(groups->header()->sectionPosition(1) + 5, 5));
    EXPECT_EQ(groups->topLevelItem(0)->text(0), "G1");
    EXPECT_EQ(groups->sortColumn(), 0);
    // Several rows may be selected; Delete acts on the current one, the new G3.
    EXPECT_EQ(groups->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Selecting G1 does not make it the current row, so the selection and the current row now
    // differ. If Delete went by the selection, G1 would be missing from the names read below.
    groups->topLevelItem(0)->setSelected(true);
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    form.findChild<QPushButton*>("cmdDelGroup")->click();
    EXPECT_EQ(Db().Scalar("SELECT group_concat(Name) FROM (SELECT Name FROM ReserveGroup ORDER BY Name)").AsText(),
              "G1,G2");
}

}  // namespace

namespace {

// A stored selection that cannot be read is told with its description (no
// icon) and the dialog still opens, inside its transaction.
TEST_F(RequirementFormsUi, ComponentFilterOpensAfterASelectionError) {
    ui::RegisterNetworkForms(nullptr, m_context, m_prompt, m_openers);
    // The table is dropped before the dialog opens, so reading the owner's stored buses fails
    // during opening.
    Db().ExecuteScript("DROP TABLE Ownership_Bus;");
    const int base = Db().TransDepth();
    bool opened = false;
    int depth = -1;
    tq::test::WhenShown<QDialog>([&](QDialog& d) {
        opened = true;
        depth = Db().TransDepth();
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        d.reject();
    });
    m_openers.Open(app::FormRequest{"frmFilter", "Select Bus for Owner", {{"setType", "7"}, {"setArg", "1"}}},
                   m_prompt);
    EXPECT_TRUE(opened);
    // The dialog opens one transaction of its own despite the error, and the depth is back at its
    // starting value once it has been cancelled.
    EXPECT_EQ(depth, base + 1);
    ASSERT_FALSE(m_prompt.Shown().empty());
    // The first message is the reading error; the question asked on closing comes later.
    EXPECT_NE(m_prompt.Shown().front().text.find("Ownership_Bus"), std::string::npos)
        << m_prompt.Shown().front().text;
    EXPECT_EQ(m_prompt.Shown().front().icon, app::MsgIcon::None);
    EXPECT_EQ(Db().TransDepth(), base);
}

// A write of OK that fails is told under the hourglass, the normal pointer
// comes back after it, and the dialog stays open for Cancel.
TEST_F(RequirementFormsUi, ComponentFilterOkErrorShownUnderTheHourglass) {
    // This prompt notes with each message whether the hourglass was showing. The forms are
    // registered afresh with it in a separate set of openers, so that the dialog uses this prompt
    // and not the fixture's.
    tq::test::PointerPrompt pointer;
    app::FormOpeners openers;
    ui::RegisterNetworkForms(nullptr, m_context, pointer, openers);
    const int base = Db().TransDepth();
    bool openAfterOk = false;
    tq::test::WhenShown<QDialog>([&](QDialog& d) {
        // The table goes only after the dialog has read its selection, so opening succeeds and the
        // write of OK fails. As the drop belongs to the dialog's transaction, Cancel undoes it,
        // and the last check finds the table again.
        Db().Execute("DROP TABLE Ownership_Bus");  // inside the dialog's transaction
        ClickButton(&d, "cmdOK");
        openAfterOk = d.isVisible();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        pointer.QueueAnswer(app::MsgResult::Yes);
        d.reject();
    });
    openers.Open(app::FormRequest{"frmFilter", "Select Bus for Owner", {{"setType", "7"}, {"setArg", "1"}}}, pointer);
    EXPECT_TRUE(openAfterOk);
    ASSERT_GE(pointer.shown.size(), 2u);
    EXPECT_NE(pointer.shown[0].first.find("Ownership_Bus"), std::string::npos) << pointer.shown[0].first;
    EXPECT_TRUE(pointer.shown[0].second);
    EXPECT_FALSE(pointer.shown[1].second);  // Cancel's question
    EXPECT_EQ(Db().TransDepth(), base);
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Ownership_Bus'").AsInt64(), 1);
}

TEST_F(RequirementFormsUi, OwnerBusFilterShowsTwoCandidateColumns) {
    ui::RegisterNetworkForms(nullptr, m_context, m_prompt, m_openers);
    // Column widths in pixels (twips / 15) of both lists, per mode.
    struct Case {
        const char* mode;
        const char* caption;
        std::vector<int> left, right;
    };
    // For buses the candidate list has one column fewer than the selected list; for lines both
    // have the same six. The vectors are compared whole, so a missing or extra column fails as
    // well as a wrong width.
    const Case cases[] = {
        {"7", "Select Bus for Owner", {50, 73}, {50, 73, 60}},
        {"8", "Select Line for Owner", {46, 73, 46, 73, 33, 53}, {46, 73, 46, 73, 33, 53}},
    };
    for (const Case& c : cases) {
        std::vector<int> left, right;
        tq::test::WhenShown<QDialog>([&](QDialog& d) {
            // The widths are copied out while the dialog is still open, because the views are not
            // available after Open returns. The candidates are the first view and the selected
            // items the second.
            const auto views = d.findChildren<QTableView*>();
            for (int i = 0; i < views[0]->model()->columnCount(); ++i) left.push_back(views[0]->columnWidth(i));
            for (int i = 0; i < views[1]->model()->columnCount(); ++i) right.push_back(views[1]->columnWidth(i));
            m_prompt.QueueAnswer(app::MsgResult::Yes);
            d.reject();
        });
        m_openers.Open(app::FormRequest{"frmFilter", c.caption, {{"setType", c.mode}, {"setArg", "1"}}}, m_prompt);
        EXPECT_EQ(left, c.left) << c.mode;
        EXPECT_EQ(right, c.right) << c.mode;
    }
}

}  // namespace

#include "app/schema/DatabaseDump.h"

namespace {

// The check compares a dump of the database taken before with one taken after, so a write to any
// dumped table shows up and not just one to the areas.
TEST_F(RequirementFormsUi, BrowsingTheAreasAndClosingWritesNothing) {
    // The service rows an area gets on its first showing are made beforehand.
    for (long long id : {1, 2, 3}) app::ReserveRequirements(app::ReserveOwner::LoadArea).LoadServices(Db(), id, 1);
    const std::string before = tq::schema::DumpDatabase(Db());
    ui::LoadAreaForm form(*m_env);
    // Going back to area 1 means that area 3 too is left by browsing, and area 1 is then left by
    // the exit button. Both ways of leaving an area must write nothing.
    for (long long id : {1, 2, 3, 1}) ASSERT_TRUE(form.ShowArea(id));
    ClickButton(&form, "cmdExit");
    EXPECT_EQ(tq::schema::DumpDatabase(Db()), before);
    EXPECT_TRUE(m_prompt.Shown().empty());
}

}  // namespace

#include "app/ui/network/ConnViewerForm.h"
#include <QComboBox>

namespace {

// A refresh on a number no bus has shows no message; the bus shown before
// stays the element "Edit" would open.
TEST_F(RequirementFormsUi, ViewerRefreshOnABusThatDoesNotExistSaysNothing) {
    ui::ConnViewerForm viewer(*m_env);
    const auto kindBefore = m_env->viewerItem.kind;
    const auto busBefore = m_env->viewerItem.busId;
    auto* info = viewer.findChild<QTextEdit*>("txtInfo");
    ASSERT_NE(info, nullptr);
    const QString infoBefore = info->toPlainText();
    // The texts must not be empty at the start; otherwise finding them unchanged later would prove
    // nothing.
    ASSERT_FALSE(infoBefore.isEmpty());
    m_prompt.ClearShown();
    // The number is typed into the box and not picked from its list, so the refresh has to work
    // from the text alone.
    viewer.findChild<QComboBox*>("cmbIdList")->setEditText("999");
    ClickButton(&viewer, "cmdRefresh");
    EXPECT_TRUE(m_prompt.Shown().empty());
    EXPECT_EQ(info->toPlainText(), infoBefore);  // the main bus's texts stay
    EXPECT_EQ(m_env->viewerItem.kind, kindBefore);
    EXPECT_EQ(m_env->viewerItem.busId, busBefore);
}

// A picked ID: a text that is no number is refused; any number is looked up
// as it is, so one no bus has (a fraction too) is not found.
TEST_F(RequirementFormsUi, ViewerIdPickMessages) {
    ui::ConnViewerForm viewer(*m_env);
    const struct {
        const char* text;
        std::string shown;
        app::MsgIcon icon;
    } cases[] = {
        {"12x", "Input in Bus ID is not valid.", app::MsgIcon::Critical},
        {" 12.5 ", "Warning: No bus found with ID=12.5. Please check your bus data.", app::MsgIcon::None},
        {"999", "Warning: No bus found with ID=999. Please check your bus data.", app::MsgIcon::None},
    };
    for (const auto& c : cases) {
        // Clearing first makes the count of one hold for the single pick, so a pick that gave two
        // messages would fail.
        m_prompt.ClearShown();
        EXPECT_FALSE(viewer.PickId(c.text)) << c.text;
        ASSERT_EQ(m_prompt.Shown().size(), 1u) << c.text;
        EXPECT_EQ(m_prompt.Messages().back(), c.shown);
        EXPECT_EQ(m_prompt.Shown().back().icon, c.icon) << c.text;
    }
}

}  // namespace

namespace {

TEST_F(RequirementFormsUi, AssignmentNeedsBuses) {
    Db().Execute("DELETE FROM Bus");
    ui::LoadAreaForm form(*m_env);
    form.AssignCommand(app::AssignmentDialog::Kind::BusToArea);
    EXPECT_EQ(m_prompt.Messages().back(), "There is no bus available to assign!");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Information);
    // With no node selected there is no area to assign to. For generators the missing area is what
    // is reported, although the bus table is still empty, so the message about buses does not come
    // first for this kind.
    form.SelectNode(-1);
    form.AssignCommand(app::AssignmentDialog::Kind::GeneratorToArea);
    EXPECT_EQ(m_prompt.Messages().back(), "please select load area first");
}

}  // namespace
