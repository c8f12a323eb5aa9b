// The editors of the units that are not thermal, and the type change dialog,
// offscreen on a small built case.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/units/UnitRows.h"
#include "app/prompt/Prompt.h"
#include "app/schema/DatabaseDump.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/units/UnitEditorForms.h"
#include "app/ui/units/UnitForms.h"
#include "app/ui/units/UnitFormsImpl.h"
#include "engine/fixtures/CaseBuilder.h"

using namespace tq;
using tq::test::ClickButton;

namespace {

// Fixture for the editor tests. Each test starts from a small case that holds one thermal and one
// hydro unit. A test puts the key of the unit to edit into m_context.CurrentGenerator[0] and then
// builds a form from *m_env, so the key has to be set first. Answers to prompts are queued on
// m_prompt before the click that asks for them, and the outcome is read back by SQL over the
// connection that the forms use too.
class UnitEditorFormsUi : public ::testing::Test {
protected:
    void SetUp() override {
        m_case = std::make_unique<CaseBuilder>(CaseLayout::Network);
        // The fuels are replaced by a single one, so index 0 of a fuel box can only mean "Coal"
        // with FuelID 3. The storage test relies on that number.
        m_case->Exec("DELETE FROM Fuel");
        m_case->AddFuel(3, "Coal", 2015, 2.0);
        m_case->SetParameter(11, "1/1/2015");
        // This reference is good only until the connection is moved into m_context further down.
        // From then on the tests must reach the database through Db().
        tq::db::Connection& db = m_case->Db();
        // The last number in the braces is the unit's type code and the one before it the bus: 1
        // makes a thermal unit on bus 101, 2 a hydro unit on bus 102. The other tests add their
        // units the same way, for example with 3 for pumped storage or 4 for an hourly resource.
        m_thermal = app::AddUnit(db, m_prompt, {"Coal 1", "1", 101, 1})->key;
        m_hydro = app::AddUnit(db, m_prompt, {"Hydro 1", "1", 102, 2})->key;
        m_context.CaseConnection = std::move(db);
        m_context.CasePath = m_case->Folder();
        m_context.MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // The tests change m_context.CurrentGenerator after this point, and forms built from
        // *m_env see the new value. The environment therefore has to be built on the fixture's own
        // members.
        m_env = std::make_unique<ui::UnitsEnv>(ui::UnitsEnv{nullptr, m_context, m_prompt, m_openers});
        // Enters the unit forms in m_openers, through which the PowerDat test later opens
        // "frmPowerDat" by name.
        ui::RegisterUnitForms(nullptr, m_context, m_prompt, m_openers);
    }
    // The environment goes first, because it is built on the context, and then the connection is
    // closed. Both happen while m_case still exists; as the first member declared it is also the
    // last one destroyed.
    void TearDown() override {
        m_env.reset();
        m_context.CaseConnection.Close();
    }
    tq::db::Connection& Db() { return m_context.CaseConnection; }
    // Reads the first value of a query as a whole number. Besides COUNT(*) the tests use it for
    // single columns, such as a type code or a plant number.
    long long Count(const std::string& sql, const tq::db::Params& p = {}) { return Db().Scalar(sql, p).AsInt64(); }

    std::unique_ptr<CaseBuilder> m_case;
    app::AppContext m_context;
    app::ScriptedPrompt m_prompt;
    app::FormOpeners m_openers;
    std::unique_ptr<ui::UnitsEnv> m_env;
    long long m_thermal = 0, m_hydro = 0;
};

// Takes the thermal unit to hydro and then to pumped storage through the list's type button. Each
// callback is registered before the click, since the click returns only after the dialog has
// closed and a later registration would come too late.
TEST_F(UnitEditorFormsUi, ChangeTypeThroughTheListAndBack) {
    ui::GeneratorListForm list(*m_env);
    ASSERT_EQ(list.View()->currentItem()->text(0), "Coal 1");
    // Cancel: nothing changes.
    tq::test::WhenShown<ui::ChangeTypeDialog>([](ui::ChangeTypeDialog& d) {
        // The box entry begins with the type code, so a thermal unit opens on "1 -- Thermal". The
        // index is one below the code here: index 1 is hydro and index 2 is pumped storage.
        EXPECT_EQ(d.TypeBox()->currentText(), "1 -- Thermal");
        ClickButton(&d, "cmdCancel");
    });
    ClickButton(&list, "cmdType");
    EXPECT_EQ(Count("SELECT GeneratorType FROM Generator WHERE GeneratorKey = ?1", {m_thermal}), 1);
    // To hydro.
    tq::test::WhenShown<ui::ChangeTypeDialog>([](ui::ChangeTypeDialog& d) {
        d.TypeBox()->setCurrentIndex(1);
        ClickButton(&d, "cmdOK");
    });
    ClickButton(&list, "cmdType");
    // The list must show the new type at once, without being opened again.
    EXPECT_EQ(list.View()->currentItem()->text(3), "Hydro");
    EXPECT_EQ(list.View()->currentItem()->text(4), "Hydro");
    // A type change also swaps the detail rows: the unit gains its row in Hydro and loses its
    // IOCurve rows. The generator key stays the same, which is why m_thermal still finds the unit.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Hydro WHERE GeneratorKey = ?1", {m_thermal}), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IOCurve WHERE GeneratorKey = ?1", {m_thermal}), 0);
    // And to pumped storage: the plant warning.
    tq::test::WhenShown<ui::ChangeTypeDialog>([](ui::ChangeTypeDialog& d) {
        EXPECT_EQ(d.TypeBox()->currentText(), "2 -- Hydro");
        d.TypeBox()->setCurrentIndex(2);
        ClickButton(&d, "cmdOK");
    });
    ClickButton(&list, "cmdType");
    EXPECT_EQ(list.View()->currentItem()->text(3), "Pumped");
    // Only a part of the last message is compared, so the rest of its wording may change without
    // breaking the test.
    EXPECT_NE(m_prompt.Messages().back().find("pumped storage plant later"), std::string::npos);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Hydro WHERE GeneratorKey = ?1", {m_thermal}), 0);
    // Depth 0 means that no transaction is left open after one cancelled and two accepted changes.
    EXPECT_EQ(Db().TransDepth(), 0);
}

// Type 7 has no entry in the box, so nothing is selected. Ok() must then leave Chosen() empty
// instead of handing back some default type.
TEST_F(UnitEditorFormsUi, ChangeTypeOfADemandResponseUnitSelectsNothing) {
    ui::ChangeTypeDialog d(nullptr, 7);
    EXPECT_EQ(d.TypeBox()->currentIndex(), -1);
    d.Ok();
    EXPECT_FALSE(d.Chosen());
}

TEST_F(UnitEditorFormsUi, HydroEditorSavesItsFieldsAndCancelUndoesTheGridRows) {
    // Without a schedule row the editor has to add one itself when it loads. That gives the test a
    // row that Cancel must take away again.
    Db().Execute("DELETE FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1", {m_hydro});
    m_context.CurrentGenerator[0] = m_hydro;
    {
        ui::HydroGeneratorForm form(*m_env);
        ASSERT_TRUE(form.Loaded());
        // The row added on loading is already visible here, because the query runs on the
        // connection that the form writes through. It is not final yet: after Cancel the same
        // query must give 0.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1", {m_hydro}), 1);
        // The frame takes the name of the data type shown, the first at load.
        auto* costFrame = form.findChild<QGroupBox*>("frameCost");
        ASSERT_NE(costFrame, nullptr);
        EXPECT_EQ(costFrame->title(), "Variable O&M Cost");
        // The shape box and the schedule grid take turns. In the mode shown at load the grid is
        // enabled and the shape box is not; choosing optDispatchMode0 reverses both.
        EXPECT_FALSE(form.findChild<QWidget*>("cmbShape")->isEnabled());  // Peak Shaving
        EXPECT_TRUE(form.Schedules()->isEnabled());
        form.findChild<QRadioButton*>("optDispatchMode0")->click();
        EXPECT_TRUE(form.findChild<QWidget*>("cmbShape")->isEnabled());
        EXPECT_FALSE(form.Schedules()->isEnabled());
        ClickButton(&form, "cmdCancel");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1", {m_hydro}), 0);
    EXPECT_EQ(Db().TransDepth(), 0);
    {
        ui::HydroGeneratorForm form(*m_env);
        ASSERT_TRUE(form.Loaded());
        // The second form is accepted, so the fields it changes must reach three tables: the name
        // goes to Generator, the mode to Hydro and the region weight to HydroSchedRegion.
        form.findChild<QLineEdit*>("TxtGenName")->setText("River 1");
        form.findChild<QRadioButton*>("optDispatchMode2")->click();
        // The weight has to be typed before the add button is clicked, since the button takes it
        // from this box for the region then chosen.
        form.findChild<QLineEdit*>("txtRegionWeight")->setText("0.5");
        ClickButton(&form, "cmdAddRegion");
        ClickButton(&form, "cmdOk");
        // When OK is refused, the prompt's messages are printed with the failure, as they give the
        // reason.
        EXPECT_EQ(form.result(), QDialog::Accepted) << ::testing::PrintToString(m_prompt.Messages());
    }
    EXPECT_EQ(Db().Scalar("SELECT GeneratorName FROM Generator WHERE GeneratorKey = ?1", {m_hydro}).AsText(),
              "River 1");
    // The stored mode is one higher than the number in the button's name: optDispatchMode2 is
    // saved as 3.
    EXPECT_EQ(Count("SELECT ScheduleMode FROM Hydro WHERE GeneratorKey = ?1", {m_hydro}), 3);
    EXPECT_EQ(Db().Scalar("SELECT Weight FROM HydroSchedRegion WHERE GeneratorKey = ?1", {m_hydro}).AsDouble(), 0.5);
    EXPECT_EQ(Db().TransDepth(), 0);
}

// "Delete" under the region list removes the first selected row in list
// order, whichever was selected first; the other selected rows stay selected.
TEST_F(UnitEditorFormsUi, HydroRegionDeleteTakesTheFirstSelectedRow) {
    // Inserted before the form is built, because the region box is filled on loading. With this
    // region the box offers the three entries the test needs.
    Db().Execute("INSERT INTO Region (RegionID, RegionName) VALUES (9, 'WEST')");
    m_context.CurrentGenerator[0] = m_hydro;
    ui::HydroGeneratorForm form(*m_env);
    ASSERT_TRUE(form.Loaded());
    auto* region = form.findChild<QComboBox*>("cmbRegion");
    auto* regions = form.findChild<QTreeWidget*>("lvwRegionWeight");
    ASSERT_GE(region->count(), 3);
    // Typed once for all the adds: the box keeps its text, so every region in the loop gets the
    // weight 1.
    form.findChild<QLineEdit*>("txtRegionWeight")->setText("1");
    for (int i = 0; i < 3; ++i) {
        region->setCurrentIndex(i);
        ClickButton(&form, "cmdAddRegion");
    }
    ASSERT_EQ(regions->topLevelItemCount(), 3);
    const QString first = regions->topLevelItem(0)->text(0), last = regions->topLevelItem(2)->text(0);
    // The last row is selected before the first on purpose. Code that went by the order of
    // selection would delete the wrong one. With rows A, B and C, the first Delete removes A and
    // leaves C selected; the second removes C, and B remains.
    regions->topLevelItem(2)->setSelected(true);
    regions->topLevelItem(0)->setSelected(true);
    ClickButton(&form, "cmdDeleteRegion");
    ASSERT_EQ(regions->topLevelItemCount(), 2);
    EXPECT_NE(regions->topLevelItem(0)->text(0), first);
    ASSERT_EQ(regions->selectedItems().size(), 1);
    EXPECT_EQ(regions->selectedItems()[0]->text(0), last);
    ClickButton(&form, "cmdDeleteRegion");
    ASSERT_EQ(regions->topLevelItemCount(), 1);
    EXPECT_NE(regions->topLevelItem(0)->text(0), last);
    ClickButton(&form, "cmdCancel");
}

// A double-click in the region list edits the weight of the first selected
// row; the selection stays.
TEST_F(UnitEditorFormsUi, HydroRegionWeightEditTakesTheFirstSelectedRow) {
    Db().Execute("INSERT INTO Region (RegionID, RegionName) VALUES (9, 'WEST')");
    m_context.CurrentGenerator[0] = m_hydro;
    ui::HydroGeneratorForm form(*m_env);
    ASSERT_TRUE(form.Loaded());
    auto* region = form.findChild<QComboBox*>("cmbRegion");
    auto* regions = form.findChild<QTreeWidget*>("lvwRegionWeight");
    ASSERT_GE(region->count(), 2);
    form.findChild<QLineEdit*>("txtRegionWeight")->setText("1");
    for (int i = 0; i < 2; ++i) {
        region->setCurrentIndex(i);
        ClickButton(&form, "cmdAddRegion");
    }
    ASSERT_EQ(regions->topLevelItemCount(), 2);
    // Starts from a known selection, so that exactly rows 0 and 1 are selected when the weight is
    // edited.
    regions->clearSelection();
    regions->topLevelItem(0)->setSelected(true);
    regions->topLevelItem(1)->setSelected(true);
    // The blanks around the number must be gone in the list, where the cell is expected to read
    // "0.25".
    m_prompt.QueueText(std::string(" 0.25 "));
    // The signal is sent directly for row 1 while both rows are selected. A real double-click
    // would first change the selection and so hide which row the handler picks. Row 0 must get the
    // new weight and row 1 keep its "1".
    emit regions->itemDoubleClicked(regions->topLevelItem(1), 0);
    EXPECT_EQ(regions->topLevelItem(0)->text(1), "0.25");
    EXPECT_EQ(regions->topLevelItem(1)->text(1), "1");
    EXPECT_EQ(regions->selectedItems().size(), 2);
    ClickButton(&form, "cmdCancel");
}

// The monthly grid's boxes are titled with the name as the name box holds
// it, also before the edit is saved.
TEST_F(UnitEditorFormsUi, HydroGridBoxesTakeTheTypedName) {
    m_context.CurrentGenerator[0] = m_hydro;
    ui::HydroGeneratorForm form(*m_env);
    ASSERT_TRUE(form.Loaded());
    // The name is only typed, not saved, so a title read from the database would still say "Hydro
    // 1".
    form.findChild<QLineEdit*>("TxtGenName")->setText("Renamed Dam");
    auto* grid = form.findChild<QTableWidget*>("costDataGrid");
    ASSERT_GT(grid->rowCount(), 0);
    // Column 1 is January and asks for a number. Column 0 holds the year and refuses the edit with
    // a message of its own.
    const struct {
        int column;
        const char* text;
    } clicks[] = {{1, "Apply this number to Jan :"}, {0, "You cannot change the Year!"}};
    for (const auto& c : clicks) {
        // Empties the record of shown boxes, so that front() is the first box of this click and
        // not one left from the click before.
        m_prompt.ClearShown();
        // An answer is queued only for the month. The year cell asks for nothing, and a text
        // queued for it would stay behind for a later prompt.
        if (c.column > 0) m_prompt.QueueText(std::string("5"));
        emit grid->cellDoubleClicked(0, c.column);
        ASSERT_FALSE(m_prompt.Shown().empty());
        EXPECT_EQ(m_prompt.Shown().front().text, c.text);
        EXPECT_EQ(m_prompt.Shown().front().title, "Unit: 'Renamed Dam'");
    }
    ClickButton(&form, "cmdCancel");
}

// A failing "Edit Curve" shows "Error: " and the description, without an
// icon, and leaves the editor open.
TEST_F(UnitEditorFormsUi, HydroEditCurveErrorIsShownWithoutAnIcon) {
    // The curve must exist before the form loads, or the shape box would have nothing to choose.
    Db().Execute("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (4, 'Spring', 'Shape1.dat')");
    m_context.CurrentGenerator[0] = m_hydro;
    ui::HydroGeneratorForm form(*m_env);
    ASSERT_TRUE(form.Loaded());
    // The shape box is enabled in this mode only, not in the one the form opens with.
    form.findChild<QRadioButton*>("optDispatchMode0")->click();
    auto* curves = form.findChild<QComboBox*>("cmbShape");
    ASSERT_GT(curves->count(), 0);
    curves->setCurrentIndex(0);
    // With the table under another name, the SQL behind "Edit Curve" fails for certain. The name
    // is put back straight after the click, before the form needs the table again.
    Db().Execute("ALTER TABLE HydroCurve RENAME TO Away");
    m_prompt.ClearShown();
    ClickButton(&form, "cmdEditShape");
    Db().Execute("ALTER TABLE Away RENAME TO HydroCurve");
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    // rfind with position 0 looks at the start of the text only, so this checks the prefix. The
    // description after it comes from the database and is left open.
    EXPECT_EQ(m_prompt.Shown()[0].text.rfind("Error: ", 0), 0u) << m_prompt.Shown()[0].text;
    EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::None);
    EXPECT_NE(form.result(), QDialog::Accepted);
    // The monthly grid's months each (grid width - 500 twips) / 13 wide; the
    // region list 2000 and 1200 twips.
    form.show();
    auto* grid = form.findChild<QTableWidget*>("costDataGrid");
    // The form is already visible, so the grid handles its new size at once. At 15 twips to a
    // pixel, 500 twips are about 33 pixels: 683 - 33 = 650, and 650 / 13 = 50 for each month.
    grid->resize(683, 200);
    EXPECT_EQ(grid->columnWidth(1), 50);
    EXPECT_EQ(grid->columnWidth(12), 50);
    auto* regions = form.findChild<QTreeWidget*>("lvwRegionWeight");
    // Whole-number division gives 133 pixels for the first column and 80 for the second.
    EXPECT_EQ(regions->columnWidth(0), 2000 / 15);
    EXPECT_EQ(regions->columnWidth(1), 1200 / 15);
    ClickButton(&form, "cmdCancel");
}

// A refused OK of the hydro editor puts the focus on the field its message
// names, its text selected; the other refusals leave the focus where it was.
TEST_F(UnitEditorFormsUi, HydroRefusalsFocusTheirField) {
    // Each case spoils one box of an otherwise valid unit, so the check that names that box is the
    // one that answers. The bus case is the one whose message does not move the focus.
    const struct {
        const char* box;
        const char* text;
        const char* message;
        const char* focus;  // "" the focus stays on OK
    } cases[] = {
        {"TxtGenName", "", "GerneratorName cannot be blank!", "TxtGenName"},
        {"TxtGenID", "", "GerneratorID cannot be blank!", "TxtGenID"},
        {"txtInitialDispatch", "x1", "InitialDispatch should be a number!", "txtInitialDispatch"},
        {"txtBus", "999999", "BusID is not valid!", "cmdOk"},
    };
    m_context.CurrentGenerator[0] = m_hydro;
    // A dump of the whole database catches a stray write to any table, including schedule rows
    // that the editor may add while loading.
    const std::string before = schema::DumpDatabase(Db());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        {
            // A new form for each case, so the wrong text of one case cannot cause the refusal in
            // the next.
            ui::HydroGeneratorForm form(*m_env);
            ASSERT_TRUE(form.Loaded());
            form.show();
            form.findChild<QLineEdit*>(c.box)->setText(c.text);
            // Gives the focus a known place before the click. In the bus case, finding it still on
            // cmdOk then proves that the refusal did not move it.
            form.findChild<QPushButton*>("cmdOk")->setFocus();
            ClickButton(&form, "cmdOk");
            ASSERT_FALSE(m_prompt.Messages().empty());
            EXPECT_EQ(m_prompt.Messages().back(), c.message);
            EXPECT_NE(form.result(), QDialog::Accepted);
            // This is the form's own focus widget, which is known even when the window is not the
            // active one. The test therefore does not have to wait for activation.
            auto* focused = form.focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused->objectName().toStdString(), c.focus);
            // An empty box has nothing to select, and a button is not a QLineEdit, so those cases
            // skip the check. Here it applies to the "x1" case.
            if (auto* text = qobject_cast<QLineEdit*>(focused); text && !text->text().isEmpty())
                EXPECT_TRUE(text->hasSelectedText());
            ClickButton(&form, "cmdCancel");
        }
        EXPECT_EQ(schema::DumpDatabase(Db()), before);
    }
}

// A shape made from within the form is used for both commitment and dispatch, and the unit is then
// saved with it.
TEST_F(UnitEditorFormsUi, HourlyResourceNewShapeThroughTheFormAndSave) {
    const long long wind = app::AddUnit(Db(), m_prompt, {"Wind 1", "1", 102, 4})->key;
    m_context.CurrentGenerator[0] = wind;
    {
        ui::HourlyResourceForm form(*m_env);
        ASSERT_TRUE(form.Loaded());
        // This answers the question for the new shape's name, so it must be queued before the
        // button is clicked.
        m_prompt.QueueText(std::string("Breeze"));
        ClickButton(&form, "cmd_DispatchNewShap");
        auto* shape = form.findChild<QComboBox*>("cmbShape");
        auto* dispatch = form.findChild<QComboBox*>("cmbDispatchHrShape");
        ASSERT_EQ(shape->count(), 1);
        // The new shape is offered in the box but not chosen for the user, so the test selects it
        // in both boxes before OK.
        EXPECT_EQ(shape->currentIndex(), -1);
        shape->setCurrentIndex(0);
        dispatch->setCurrentIndex(0);
        form.findChild<QComboBox*>("cmbType")->setCurrentIndex(1);
        ClickButton(&form, "cmdOK");
        EXPECT_EQ(form.result(), QDialog::Accepted) << ::testing::PrintToString(m_prompt.Messages());
    }
    // The type is saved as the box index plus one: index 1 becomes 2.
    EXPECT_EQ(Count("SELECT Type FROM HourlyResource WHERE GeneratorKey = ?1", {wind}), 2);
    EXPECT_EQ(Count("SELECT CommitmentShapeID FROM HourlyResource WHERE GeneratorKey = ?1", {wind}), 1);
    // Both boxes point to the same shape, so one row in Shape is enough.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Shape"), 1);
    EXPECT_EQ(Db().TransDepth(), 0);
}

// A refused OK puts the focus on the control its message names, its text
// selected where the check asks the field again; nothing is written.
TEST_F(UnitEditorFormsUi, HourlyResourceRefusalsFocusTheirControl) {
    const long long wind = app::AddUnit(Db(), m_prompt, {"Wind 1", "1", 102, 4})->key;
    Db().Execute("INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (3, 'Breeze', 'Shape_Breeze.dat')");
    // First gives the unit a shape and a multiplier for both uses. Each case below then breaks one
    // thing only and meets just the message it expects.
    Db().Execute("UPDATE HourlyResource SET CommitmentShapeID = 3, DispatchShapeID = 3, CommitmentMultiplier = 1, "
                 "DispatchMultiplier = 1");
    const struct {
        const char* box;  // "" none changed
        const char* text;
        int dispatchShape;  // the unit's DispatchShapeID
        const char* message;
        const char* focus;
        bool selected;
    } cases[] = {
        {"TxtGenName", "", 3, "GerneratorName is blank!", "TxtGenName", false},
        {"TxtInitialDispatch", "x1", 3, "InitialDispatch should be a number!", "TxtInitialDispatch", true},
        {"txtDispatchMlt", "", 3, "Please assign a multiplier value for economic dispatch.", "txtDispatchMlt", false},
        {"", "", 99, "Please assign a shape for economic dispatch.", "cmbDispatchHrShape", false},
    };
    m_context.CurrentGenerator[0] = wind;
    const std::string before = schema::DumpDatabase(Db());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The shape is changed in the table before the form is built, because the form takes it
        // from there on loading. No shape has the ID 99, so in that case the dispatch box comes up
        // without a choice.
        Db().Execute("UPDATE HourlyResource SET DispatchShapeID = ?1", {c.dispatchShape});
        {
            ui::HourlyResourceForm form(*m_env);
            ASSERT_TRUE(form.Loaded());
            form.show();
            // An empty box name means that the case changes no field and its fault comes from the
            // stored shape alone.
            if (*c.box) form.findChild<QLineEdit*>(c.box)->setText(c.text);
            ClickButton(&form, "cmdOK");
            ASSERT_FALSE(m_prompt.Messages().empty());
            EXPECT_EQ(m_prompt.Messages().back(), c.message);
            EXPECT_NE(form.result(), QDialog::Accepted);
            auto* focused = form.focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused->objectName().toStdString(), c.focus);
            if (auto* text = qobject_cast<QLineEdit*>(focused); text && !text->text().isEmpty())
                EXPECT_EQ(text->hasSelectedText(), c.selected);
            ClickButton(&form, "cmdCancel");
        }
        // Takes back the test's own change first. Otherwise the dump would differ from the earlier
        // one even though the form wrote nothing.
        Db().Execute("UPDATE HourlyResource SET DispatchShapeID = 3");
        EXPECT_EQ(schema::DumpDatabase(Db()), before);
    }
}

TEST_F(UnitEditorFormsUi, VirtualBidBlocksThroughTheForm) {
    const long long vb = app::AddUnit(Db(), m_prompt, {"VB 1", "1", 102, 9})->key;
    m_context.CurrentGenerator[0] = vb;
    ui::VirtualBidForm form(*m_env);
    ASSERT_TRUE(form.Loaded());
    // The blocks must be used in order. Ticking the second one while the first is unused gives a
    // message, and the tick is taken back.
    form.Block(1)->click();
    EXPECT_FALSE(form.Block(1)->isChecked());
    EXPECT_EQ(m_prompt.Messages().back(), "Previous block must be used first.");
    form.Block(0)->click();
    // Using a block opens its capacity and price boxes for input.
    EXPECT_TRUE(form.findChild<QLineEdit*>("txtCap0")->isEnabled());
    form.findChild<QLineEdit*>("txtCap0")->setText("50");
    form.findChild<QLineEdit*>("txtPrice0")->setText("30");
    form.findChild<QRadioButton*>("optDemand")->click();
    ClickButton(&form, "cmdOk");
    EXPECT_EQ(form.result(), QDialog::Accepted) << ::testing::PrintToString(m_prompt.Messages());
    // Saving writes three rows for the bid although only the first block was filled in.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VirtualBid WHERE GeneratorKey = ?1", {vb}), 3);
    EXPECT_EQ(Db().Scalar("SELECT SubType FROM Generator WHERE GeneratorKey = ?1", {vb}).AsText(), "VirtualBid Demand");
}

TEST_F(UnitEditorFormsUi, StorageFormsOpenThroughTheListAndSave) {
    const long long caes = app::AddUnit(Db(), m_prompt, {"Cavern", "1", 102, 8})->key;
    ui::GeneratorListForm list(*m_env);
    // Clicking the unit in the list makes it the current generator, which the edit button then
    // opens. The row is found by name, so the test does not depend on the list's order.
    for (int i = 0; i < list.View()->topLevelItemCount(); ++i)
        if (list.View()->topLevelItem(i)->text(0) == "Cavern") list.View()->itemClicked(list.View()->topLevelItem(i), 0);
    ASSERT_EQ(m_context.CurrentGenerator[0].AsInt64(), caes);
    tq::test::WhenShown<ui::StorageUnitForm>([](ui::StorageUnitForm& form) {
        // The same button serves units of every type, so the object name proves that the type code
        // 8 led to the right variant of the storage form.
        EXPECT_EQ(form.objectName(), "EnergyStorage_CAES");
        form.findChild<QComboBox*>("cmbFuel")->setCurrentIndex(0);
        form.findChild<QLineEdit*>("TxtHeatRate")->setText("9.5");
        ClickButton(&form, "cmdOk");
    });
    ClickButton(&list, "btnEDIT");
    // Joins both columns into one text: heat rate 9.5 and FuelID 3, the only fuel in the case,
    // give "9.5/3".
    EXPECT_EQ(Db().Scalar("SELECT HeatRate || '/' || FuelID FROM CAEStorage WHERE GeneratorKey = ?1", {caes}).AsText(),
              "9.5/3");
}

// The PHEV frame lists its fields in the order of its rows: the charging
// window between the minimum charging requirement and the reserve.
TEST_F(UnitEditorFormsUi, PhevChargingWindowStandsBeforeTheReserve) {
    m_context.CurrentGenerator[0] = app::AddUnit(Db(), m_prompt, {"Cars", "1", 102, 6})->key;
    ui::StorageUnitForm form(*m_env, *app::FindStorageKind(6));
    ASSERT_TRUE(form.Loaded());
    const char* order[] = {"txtDailyEnergyReqmt", "txtMaxChargingCap",   "txtMaxDispatchPrice", "txtMinChargingReqmt",
                           "cmbChargingStartTime", "cmbChargingEndTime", "txtReservePercent"};
    QFormLayout* frame = nullptr;
    int last = -1;
    for (const char* name : order) {
        auto* w = form.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        auto* layout = qobject_cast<QFormLayout*>(w->parentWidget()->layout());
        ASSERT_NE(layout, nullptr) << name;
        // The first field fixes the layout and all others must stand in the same one, as row
        // numbers can be compared only within a single layout.
        if (!frame) frame = layout;
        EXPECT_EQ(layout, frame) << name;
        int row = -1;
        QFormLayout::ItemRole role;
        layout->getWidgetPosition(w, &row, &role);
        // The rows must rise strictly but may have gaps, so another row in between does no harm. A
        // widget missing from the layout reports row -1 and fails here, since last also starts at
        // -1.
        EXPECT_GT(row, last) << name;
        last = row;
    }
    // A new unit of this type starts with a charging window from 18 to 6, so the end may be the
    // smaller number.
    EXPECT_EQ(form.findChild<QComboBox*>("cmbChargingStartTime")->currentText(), "18");
    EXPECT_EQ(form.findChild<QComboBox*>("cmbChargingEndTime")->currentText(), "6");
}

TEST_F(UnitEditorFormsUi, PumpedStorageAddsAPlantThroughThePlantList) {
    const long long ps = app::AddUnit(Db(), m_prompt, {"PS 1", "7", 102, 3})->key;
    // Fills in the energy and the prices, so that only the plant is still missing before OK can
    // succeed.
    Db().Execute("UPDATE PumpedStorage SET WeeklyEnergy = 0, PumpingPrice = 1, GeneratingPrice = 2");
    m_context.CurrentGenerator[0] = ps;
    ui::PumpedStorageForm form(*m_env);
    ASSERT_TRUE(form.Loaded());
    // The plant list is empty: it opens at once; Add there makes the plant.
    tq::test::WhenShown<ui::PSPlantListForm>([](ui::PSPlantListForm& list) {
        // The dialogs are nested, so the callbacks are too. This one is registered inside the
        // list's callback, before its add button opens the plant editor and waits for it to close.
        tq::test::WhenShown<ui::PSPlantEditForm>([](ui::PSPlantEditForm& edit) {
            const char* values[][2] = {{"txtPlantID", "4"},     {"txtPlantName", "Hill"}, {"txtMaxPondSize", "100"},
                                       {"txtMinPondSize", "10"}, {"txtStartVol", "10"},    {"txtPlantEff", "0.8"},
                                       {"txtPlantCapFactor", "0.2"}, {"txtRatio", "1"}};
            for (const auto& [name, value] : values) edit.findChild<QLineEdit*>(name)->setText(value);
            ClickButton(&edit, "cmdOk");
        });
        ClickButton(&list, "cmdAdd");
        // The plant editor has closed by now, and the list must already show the new plant.
        EXPECT_EQ(list.Grid()->rowCount(), 1);
        ClickButton(&list, "cmdClose");
    });
    ClickButton(&form, "CmdEditPSPlant");
    auto* plants = form.findChild<QComboBox*>("CmbPSPlant");
    // On return the box offers the plant just made. The test still chooses it itself, because a
    // generator without a plant is refused.
    ASSERT_EQ(plants->count(), 1);
    plants->setCurrentIndex(0);
    ClickButton(&form, "cmdOk");
    EXPECT_EQ(form.result(), QDialog::Accepted) << ::testing::PrintToString(m_prompt.Messages());
    EXPECT_EQ(Count("SELECT PlantID FROM PumpedStorage WHERE GeneratorKey = ?1", {ps}), 4);
    // After the save, the plant's NumUnits counts the one generator assigned to it.
    EXPECT_EQ(Count("SELECT NumUnits FROM PumpedStoragePlant WHERE PlantID = 4"), 1);
}

// The option grid's current row is the recordset's: the first row on opening
// and after Undo, the appended row (at the end, unsorted) after Add; Delete
// with no row clicked takes the current one.
// A key that is no number sends the focus to the grid; a mode out of range
// leaves it on "&Add".
TEST_F(UnitEditorFormsUi, PumpedStorageOptionAddRefusalsAndTheFocus) {
    // The option forms work on the current generator, so a pumped storage unit is made current
    // before they are opened.
    m_context.CurrentGenerator[0] = app::AddUnit(Db(), m_prompt, {"PS 1", "7", 102, 3})->key;
    const struct {
        int table;
        const char* answer;
        const char* message;
        const char* focus;
    } cases[] = {
        {1, "x", "Please input numeric value.", "DataGrid1"},
        {2, "x", "Please input numeric value.", "DataGrid1"},
        {2, "4", "Please an integer between 1 and 3.", "cmdAdd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " in table " + std::to_string(c.table));
        ui::PSOptionForm option(*m_env, *app::FindOptionTable(c.table));
        option.show();
        // Puts the focus on the add button first, so that both outcomes can be told apart: moved
        // to the grid, or left where it was.
        option.findChild<QPushButton*>("cmdAdd")->setFocus();
        m_prompt.QueueText(std::string(c.answer));
        ClickButton(&option, "cmdAdd");
        ASSERT_FALSE(m_prompt.Shown().empty());
        EXPECT_EQ(m_prompt.Shown().back().text, c.message);
        EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Information);
        // The key is checked before a row is added, so a refusal leaves the grid empty.
        EXPECT_EQ(option.Grid()->rowCount(), 0);
        ASSERT_NE(option.focusWidget(), nullptr);
        EXPECT_EQ(option.focusWidget()->objectName().toStdString(), c.focus);
        option.close();
    }
    EXPECT_EQ(Db().TransDepth(), 0);
}

TEST_F(UnitEditorFormsUi, PumpedStorageOptionRowsFollowTheCurrentRow) {
    m_context.CurrentGenerator[0] = app::AddUnit(Db(), m_prompt, {"PS 1", "7", 102, 3})->key;
    // Collects the years from column 1 in the order the grid shows them.
    const auto years = [](ui::PSOptionForm& form) {
        std::vector<std::string> out;
        for (int r = 0; r < form.Grid()->rowCount(); ++r) out.push_back(form.Grid()->item(r, 1)->text().toStdString());
        return out;
    };
    {
        ui::PSOptionForm option(*m_env, *app::FindOptionTable(1));
        // With no rows there is no current row, which the grid reports as -1.
        EXPECT_EQ(option.Grid()->currentRow(), -1);
        const struct {
            const char* year;
            int current;
        } adds[] = {{"2021", 0}, {"2022", 1}, {"2020", 2}};
        // The year 2020 is added last although it is the lowest. It must stay at the end as row 2
        // and be current there, which a sorted grid would not give.
        for (const auto& add : adds) {
            m_prompt.QueueText(std::string(add.year));
            ClickButton(&option, "cmdAdd");
            EXPECT_EQ(option.Grid()->currentRow(), add.current) << add.year;
        }
        EXPECT_EQ(years(option), (std::vector<std::string>{"2021", "2022", "2020"}));
        // Saves the three rows. The Undo that follows can then drop only 2023, and the current row
        // goes from 3 back to 0.
        ClickButton(&option, "cmdUpdate");
        m_prompt.QueueText(std::string("2023"));
        ClickButton(&option, "cmdAdd");
        ASSERT_EQ(option.Grid()->currentRow(), 3);
        ClickButton(&option, "cmdUndo");
        EXPECT_EQ(option.Grid()->rowCount(), 3);
        EXPECT_EQ(option.Grid()->currentRow(), 0);
        option.close();
    }
    // The form is opened again and finds the three saved rows, now with the first one current and
    // none clicked.
    ui::PSOptionForm option(*m_env, *app::FindOptionTable(1));
    EXPECT_EQ(option.Grid()->currentRow(), 0);
    // Yes confirms the deletion. It takes 2021, the current row, and leaves 2022 and 2020.
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&option, "cmdDelete");
    EXPECT_EQ(years(option), (std::vector<std::string>{"2022", "2020"}));
    // The deletion is not saved yet, so closing asks about it. No gives it up, and no transaction
    // may remain open afterwards.
    m_prompt.QueueAnswer(app::MsgResult::No);
    option.close();
    EXPECT_EQ(Db().TransDepth(), 0);
}

// The cycle efficiency is the plant's: clicking into it warns and moves the
// focus on to OK.
TEST_F(UnitEditorFormsUi, PumpedStorageCycleEfficiencyWarnsAndPassesTheFocusOn) {
    m_context.CurrentGenerator[0] = app::AddUnit(Db(), m_prompt, {"PS 1", "7", 102, 3})->key;
    ui::PumpedStorageForm form(*m_env);
    ASSERT_TRUE(form.Loaded());
    form.show();
    // A real mouse click and the application-wide focus checked below both need an active window,
    // so the test waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* cycle = form.findChild<QLineEdit*>("txtCycleEff");
    ASSERT_NE(cycle, nullptr);
    // Uses a true click and not a signal, because the warning comes from the box receiving the
    // focus through the mouse.
    QTest::mouseClick(cycle, Qt::LeftButton);
    ASSERT_FALSE(m_prompt.Messages().empty());
    EXPECT_EQ(m_prompt.Messages().back(),
              "Please modify pumped storage plant efficiency.\nCycle efficiency of pumped storage generators will be "
              "decided by the one of corresponding plant.");
    EXPECT_EQ(QApplication::focusWidget(), form.findChild<QPushButton*>("cmdOk"));
    form.reject();
}

// A refused OK (or "Edit Pumped Storage PLant" with no plant chosen) puts
// the focus on the field its message names, its text selected where the
// check asks the field again; nothing is written.
TEST_F(UnitEditorFormsUi, PumpedStorageRefusalsFocusTheirField) {
    const long long ps = app::AddUnit(Db(), m_prompt, {"PS 1", "7", 102, 3})->key;
    Db().Execute("INSERT INTO PumpedStoragePlant (PlantID, PlantName, PlantEfficiency, NumUnits) VALUES (4, 'Hill', "
                 "0.8, 0)");
    Db().Execute("UPDATE PumpedStorage SET WeeklyEnergy = 0, PumpingPrice = 1, GeneratingPrice = 2, PlantID = 4");
    // Sixty characters is the shortest name that breaks the rule "less than 60". The string must
    // live as long as the cases, which keep only a pointer to its text.
    const std::string longName(60, 'n');
    // The expected focus is not always the box that was changed: an empty TxtGMinCap sends it to
    // TxtPcap. Plant 99 does not exist, so the plant box has no choice, and both the OK and the
    // plant button must refuse.
    const struct {
        const char* box;  // "" none changed
        const char* text;
        int plant;          // the unit's PlantID
        const char* button;
        const char* message;
        const char* focus;
        bool selected;
    } cases[] = {
        {"TxtGenName", "", 4, "cmdOk", "Please specify generator name.", "TxtGenName", false},
        {"txtBus", " ", 4, "cmdOk", "Please specify bus ID.", "txtBus", true},
        {"txtPumpingPrice", "", 4, "cmdOk", "Please specify pumping price.", "txtPumpingPrice", false},
        {"TxtGMinCap", "", 4, "cmdOk", "Please specify pumped storage capacity.", "TxtPcap", false},
        {"TxtGenLongName", longName.c_str(), 4, "cmdOk",
         "Gernerator Long Name must be less than 60 charactors!", "TxtGenLongName", false},
        {"", "", 99, "cmdOk", "Please assign a plant for current pumped storage generator.", "CmbPSPlant", false},
        {"", "", 99, "CmdEditPSPlant", "Please assign a plant for current pumped storage generator.", "CmbPSPlant",
         false},
        {"TxtGcap", "1.2.", 4, "cmdOk", "Generating capacity field should be a number!", "TxtGcap", true},
    };
    m_context.CurrentGenerator[0] = ps;
    const std::string before = schema::DumpDatabase(Db());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Set before the form is built, as the plant box takes its choice from the table on
        // loading.
        Db().Execute("UPDATE PumpedStorage SET PlantID = ?1", {c.plant});
        ui::PumpedStorageForm form(*m_env);
        ASSERT_TRUE(form.Loaded());
        form.show();
        if (*c.box) form.findChild<QLineEdit*>(c.box)->setText(c.text);
        ClickButton(&form, c.button);
        ASSERT_FALSE(m_prompt.Messages().empty());
        EXPECT_EQ(m_prompt.Messages().back(), c.message);
        EXPECT_NE(form.result(), QDialog::Accepted);
        auto* focused = form.focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName().toStdString(), c.focus);
        if (auto* text = qobject_cast<QLineEdit*>(focused); text && !text->text().isEmpty())
            EXPECT_EQ(text->hasSelectedText(), c.selected);
        form.reject();
    }
    // Restores the plant that the cases changed, so that the dump compares only what the forms
    // might have written.
    Db().Execute("UPDATE PumpedStorage SET PlantID = 4");
    EXPECT_EQ(schema::DumpDatabase(Db()), before);
}

// A PowerDat data set of `plants` plants in the case folder, the case's buses
// in PSS/E area 1 and zone 1.
void MakePowerDat(tq::db::Connection& caseDb, const std::string& folder, int plants) {
    caseDb.Execute("INSERT INTO PSSEArea (PSSEAreaID, PSSEAreaName) VALUES (1, 'East')");
    caseDb.Execute("INSERT INTO PSSEZone (PSSEZoneID, PSSEZoneName) VALUES (1, 'Z1')");
    caseDb.Execute("UPDATE Bus SET PSSEAreaID = 1, PSSEZoneID = 1");
    // At 600 MW a unit, the buses stay below the 2000 MW at which the first capacity range begins.
    // The range test needs that range to be empty.
    caseDb.Execute("UPDATE Generator SET PSSEMaxCap = 600");
    // This connection is closed when the function returns, before a form opens the same file.
    tq::db::Connection data(folder + "/PowerDat.mdb", tq::db::OpenMode::Create);
    data.ExecuteScript(
        "CREATE TABLE Plant (PlantName TEXT, Capacity DOUBLE, PM TEXT, State TEXT, SubNERC TEXT, Company TEXT, "
        "Used BOOLEAN);"
        "CREATE TABLE MapResult (TQUnitName TEXT, BusID INTEGER, UnitID TEXT, Status BOOLEAN, Dispatch DOUBLE, "
        "Capacity DOUBLE, Matched BOOLEAN, PlantName TEXT, PM TEXT);");
    tq::db::Transaction t(data);
    // The capacity rises with the number, from 100 for "Plant 0" to 102 for "Plant 2", so no two
    // plants are alike.
    for (int i = 0; i < plants; ++i)
        data.Execute("INSERT INTO Plant VALUES (?1, ?2, 'ST', 'TX', 'ERCOT', 'Co', 0)",
                     {"Plant " + std::to_string(i), 100.0 + i});
    t.Commit();
}

TEST_F(UnitEditorFormsUi, PowerDatNeedsItsFileThenMatches) {
    // Open returns true although the file is absent: the request found its form, and the missing
    // data is reported by a message.
    EXPECT_TRUE(m_openers.Open(app::FormRequest{"frmPowerDat", "Map to RDI PowerDat", {}}, m_prompt));
    EXPECT_EQ(m_prompt.Messages().back(), "PowerDat data not found!");
    MakePowerDat(Db(), m_case->Folder(), 3);
    ui::PowerDatForm form(*m_env, m_case->Folder() + "/PowerDat.mdb");
    ASSERT_EQ(form.Buses()->model()->rowCount(), 2);
    // The signal stands for a click on the first bus and fills the unit list with the one unit
    // there.
    form.Buses()->clicked(form.Buses()->model()->index(0, 0));
    ASSERT_EQ(form.Units()->model()->rowCount(), 1);
    ClickButton(&form, "cmdSearch");
    EXPECT_EQ(form.Candidates()->model()->rowCount(), 3);
    // A list stays sorted as its header clicks left it: ascending, then
    // descending, also when the lists are drawn again.
    QHeaderView* header = form.Candidates()->horizontalHeader();
    for (const char* first : {"Plant 0", "Plant 2"}) {
        emit header->sectionClicked(1);
        EXPECT_EQ(form.Candidates()->model()->index(0, 1).data().toString(), first);
    }
    // Sorting moves the selected row and keeps it selected.
    form.Candidates()->selectRow(0);  // "Plant 2"
    // The list was left in descending order, with "Plant 2" on top. The next click sorts it
    // upwards and moves that row to 2, and another one brings it back to 0. The steps below build
    // on this descending order.
    for (int row : {2, 0}) {
        emit header->sectionClicked(1);
        const auto rows = form.Candidates()->selectionModel()->selectedRows();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].row(), row);
    }
    // A double-click, Apply and Search change only their own rows: the rows
    // selected in the other lists stay selected.
    const auto selected = [](QTableView* view) {
        std::vector<int> rows;
        for (const QModelIndex& i : view->selectionModel()->selectedRows()) rows.push_back(i.row());
        return rows;
    };
    form.Buses()->selectRow(0);
    form.Units()->selectRow(0);
    // The answer is a position in the candidate list as shown. In descending order the list reads
    // "Plant 2", "Plant 1", "Plant 0", so 2 means "Plant 1".
    m_prompt.QueueText(std::string("2"));
    form.Units()->doubleClicked(form.Units()->model()->index(0, 0));
    EXPECT_EQ(form.Units()->model()->index(0, 4).data().toString(), "Plant 1");
    EXPECT_EQ(form.Candidates()->model()->index(0, 1).data().toString(), "Plant 2");
    EXPECT_EQ(selected(form.Units()), std::vector<int>{0});
    EXPECT_EQ(selected(form.Candidates()), std::vector<int>{0});
    EXPECT_EQ(selected(form.Buses()), std::vector<int>{0});
    ClickButton(&form, "cmdApply");
    // Apply stores the match in MapResult and updates the bus's tally. The matched unit leaves the
    // unit list, which becomes empty as it was the only one.
    EXPECT_EQ(form.Buses()->model()->index(0, 7).data().toString(), "1 out of 1");
    EXPECT_EQ(form.Mapper().Data().Scalar("SELECT COUNT(*) FROM MapResult WHERE Matched <> 0").AsInt64(), 1);
    EXPECT_EQ(form.Units()->model()->rowCount(), 0);
    EXPECT_EQ(selected(form.Buses()), std::vector<int>{0});
    EXPECT_EQ(selected(form.Candidates()), std::vector<int>{0});
    ClickButton(&form, "cmdSearch");
    EXPECT_EQ(selected(form.Buses()), std::vector<int>{0});
    // A search builds the candidate list anew, so only that list loses its selection.
    EXPECT_TRUE(selected(form.Candidates()).empty());
}

// Calls `seen` when a user event reaches the object it watches.
struct UserEventSeen : QObject {
    std::function<void()> seen;
    // Returning false lets the event go on to the watched object, so watching changes nothing in
    // how it behaves.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::User) seen();
        return false;
    }
};

// Choosing a capacity range puts up the hourglass and lets the window repaint
// (events waiting are handled) before the bus list is built.
TEST_F(UnitEditorFormsUi, PowerDatRangeRepaintsBeforeTheBusList) {
    MakePowerDat(Db(), m_case->Folder(), 3);
    ui::PowerDatForm form(*m_env, m_case->Folder() + "/PowerDat.mdb");
    ASSERT_EQ(form.Mapper().buses.size(), 2u);
    auto* range = form.findChild<QComboBox*>("cmbBusCap");
    ASSERT_NE(range, nullptr);
    int seen = 0;
    // A starting value that the two buses of the case cannot give, so the check fails if the
    // callback never runs.
    std::size_t busesWhenSeen = 99;
    bool hourglassWhenSeen = false;
    UserEventSeen watch;
    // Records the state at the moment the waiting event is handled, in the middle of the range
    // change. After the handler has returned, the old bus list and the hourglass are gone.
    watch.seen = [&] {
        ++seen;
        busesWhenSeen = form.Mapper().buses.size();
        hourglassWhenSeen =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    form.installEventFilter(&watch);
    // A posted event waits in the queue until events are processed, and the test itself never does
    // so. If it has been seen after the range was chosen, the form must have handled the waiting
    // events itself. Qt owns the event from here on.
    QCoreApplication::postEvent(&form, new QEvent(QEvent::User));
    range->setCurrentIndex(0);
    // Setting the index from code does not send activated, which Qt keeps for a choice by the
    // user, so the test sends it.
    emit range->activated(0);  // "MaxCap Undefined": above 2000 MW, no bus
    EXPECT_EQ(seen, 1);
    // The repaint still found the two old buses; the empty list came after it.
    EXPECT_EQ(busesWhenSeen, 2u);
    EXPECT_TRUE(hourglassWhenSeen);
    EXPECT_EQ(form.Buses()->model()->rowCount(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    form.removeEventFilter(&watch);
}

// Opens the editors one after another with enough data to fill their fields and lists, and takes a
// picture of each.
TEST_F(UnitEditorFormsUi, UnitEditorFormsScreenshot) {
    m_context.CurrentGenerator[0] = m_hydro;
    {
        ui::HydroGeneratorForm hydro(*m_env);
        ASSERT_TRUE(hydro.Loaded());
        ShowForScreenshot(hydro, "HydroGenerator");
        hydro.close();
    }
    {
        const long long wind = app::AddUnit(Db(), m_prompt, {"Wind 1", "1", 102, 4})->key;
        m_context.CurrentGenerator[0] = wind;
        ui::HourlyResourceForm hourly(*m_env);
        ASSERT_TRUE(hourly.Loaded());
        ShowForScreenshot(hourly, "frmHourlyResource");
        hourly.close();
    }
    {
        m_context.CurrentGenerator[0] = app::AddUnit(Db(), m_prompt, {"VB 1", "1", 102, 9})->key;
        ui::VirtualBidForm bid(*m_env);
        ASSERT_TRUE(bid.Loaded());
        ShowForScreenshot(bid, "VirtualBid");
        bid.close();
    }
    {
        // The plant is there before the forms open, so the editor has one to show and the plant
        // list has a row to edit.
        Db().Execute("INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits, MaxPondSize, MinPondSize, "
                     "StartVolume, EndVolume, PlantEfficiency, PlantCapFactor, CostBenefitRatio, ScheduleMode) VALUES "
                     "(1, 'Hill', 1, 100, 10, 50, 50, 0.75, 0.2, 1, 3)");
        m_context.CurrentGenerator[0] = app::AddUnit(Db(), m_prompt, {"PS 1", "1", 102, 3})->key;
        Db().Execute("UPDATE PumpedStorage SET PlantID = 1");
        ui::PumpedStorageForm ps(*m_env);
        ASSERT_TRUE(ps.Loaded());
        ShowForScreenshot(ps, "frmPumpedStorage");
        ps.close();
        ui::PSPlantListForm plants(*m_env);
        ShowForScreenshot(plants, "frmPSPlant");
        plants.close();
        app::PSPlantRecord record = plants.Plants().Rows().at(0);
        // Marks the record as an existing plant, so the editor opens for a change and not for a
        // new entry.
        record.IsEdit = true;
        ui::PSPlantEditForm edit(*m_env, record);
        ShowForScreenshot(edit, "frmPSPlantEdit");
        edit.close();
        for (int type : {1, 2}) {
            // The keys must pass the checks of their tables: a year for table 1, and a mode from 1
            // to 3 for table 2.
            m_prompt.QueueText(std::string(type == 1 ? "2020" : "2"));
            ui::PSOptionForm option(*m_env, *app::FindOptionTable(type));
            ClickButton(&option, "cmdAdd");
            ASSERT_EQ(option.Grid()->rowCount(), 1);
            ShowForScreenshot(option, type == 1 ? "frmPSOption2_Monthly" : "frmPSOption2_Hourly");
            // The row just added is not saved, so closing asks about it. No drops it again and
            // ends the transaction.
            m_prompt.QueueAnswer(app::MsgResult::No);
            option.close();
        }
        EXPECT_EQ(Db().TransDepth(), 0);
    }
    {
        MakePowerDat(Db(), m_case->Folder(), 50);
        ui::PowerDatForm mapping(*m_env, m_case->Folder() + "/PowerDat.mdb");
        mapping.Buses()->clicked(mapping.Buses()->model()->index(0, 0));
        ClickButton(&mapping, "cmdSearch");
        ShowForScreenshot(mapping, "frmPowerDat");
        mapping.close();
    }
    for (int code : {5, 6, 8}) {
        m_context.CurrentGenerator[0] =
            app::AddUnit(Db(), m_prompt, {"ST " + std::to_string(code), "1", 102, code})->key;
        const app::StorageKind& kind = *app::FindStorageKind(code);
        ui::StorageUnitForm form(*m_env, kind);
        ASSERT_TRUE(form.Loaded()) << code;
        ShowForScreenshot(form, kind.form);
        form.close();
    }
    ui::ChangeTypeDialog change(nullptr, 2);
    ShowForScreenshot(change, "ChangeType");
    change.close();
}

// The hourly resource, virtual bid and storage editors caption their boxes
// only where their layouts do; the shape, bid and storage boxes stand in
// unnamed frames.
TEST_F(UnitEditorFormsUi, UnitEditorsShowOnlyTheirOwnLabels) {
    using Texts = std::set<std::string>;
    // Gathers the fixed texts of a form. A label with an object name is left out, as its text may
    // change while the form is in use. Frame titles go into brackets, so "[Commitment Area]"
    // cannot be mistaken for the label "Commitment Area:".
    const auto fixedTexts = [](const QWidget& form) {
        Texts texts;
        for (const QLabel* l : form.findChildren<QLabel*>())
            if (l->objectName().isEmpty() && !l->text().isEmpty()) texts.insert(l->text().toStdString());
        for (const QGroupBox* b : form.findChildren<QGroupBox*>())
            if (!b->title().isEmpty()) texts.insert("[" + b->title().toStdString() + "]");
        return texts;
    };
    const Texts general = {"Generator Name:", "Bus ID:", "Generator ID:", "Long ID:", "Long Name:",
                           "Initial Dispatch:", "Commitment Area:", "Commission Date:", "Retirement Date:"};
    // Adds the captions common to these editors to the ones given.
    const auto with = [&](Texts more) {
        more.insert(general.begin(), general.end());
        return more;
    };
    m_context.CurrentGenerator[0] = app::AddUnit(Db(), m_prompt, {"Wind 1", "1", 102, 4})->key;
    {
        ui::HourlyResourceForm hourly(*m_env);
        ASSERT_TRUE(hourly.Loaded());
        // The sets must be equal, so a caption too many fails the test just like a missing one.
        // Since it is a set, a caption that appears twice counts once.
        EXPECT_EQ(fixedTexts(hourly),
                  with({"Sub Type:", "[Hourly Shape Profile]", "[Unit Commitment]", "[Economic Dispatch]"}));
    }
    m_context.CurrentGenerator[0] = app::AddUnit(Db(), m_prompt, {"VB 1", "1", 102, 9})->key;
    {
        ui::VirtualBidForm bid(*m_env);
        ASSERT_TRUE(bid.Loaded());
        Texts expected = with({"Capacity (MW)", "Price ($/MWh)"});
        expected.erase("Sub Type:");
        EXPECT_EQ(fixedTexts(bid), expected);
    }
    // The pumped storage editor keeps its area list in the frame "Commitment Area".
    m_context.CurrentGenerator[0] = app::AddUnit(Db(), m_prompt, {"PS 1", "1", 102, 3})->key;
    {
        ui::PumpedStorageForm ps(*m_env);
        ASSERT_TRUE(ps.Loaded());
        const Texts texts = fixedTexts(ps);
        EXPECT_EQ(texts.count("[Commitment Area]"), 1u);
        EXPECT_EQ(texts.count("Commitment Area:"), 0u);
        ps.close();
    }
}

}  // namespace
