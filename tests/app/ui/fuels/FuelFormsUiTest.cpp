// The fuel, emission and EEI forms offscreen on a small case: opened from
// their menu entries through the registry, driven through their buttons, and
// shown for the screenshot run.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

#include <tuple>

#include <gtest/gtest.h>

#include "app/ui/Screenshot.h"
#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/MenuTable.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/core/fuels/AreaLoadProfile.h"
#include "app/ui/fuels/FuelForms.h"
#include "app/ui/fuels/LoadForms.h"
#include <QLineEdit>
#include <QScrollBar>
#include <QRadioButton>
#include <filesystem>
#include <set>
#include <fstream>
#include <QToolButton>
#include "app/core/simsetup/GeneralNumber.h"
#include "common/CalendarDate.h"
#include "engine/fixtures/CaseBuilder.h"

using namespace tq;
using tq::test::ClickButton;
using tq::test::WhenShown;

namespace {

// Each test gets a case of its own: SetUp fills a database and a folder through the builder,
// closes it, and opens the same database again in the application context. The forms then read and
// write through that context, and the tests compare what the forms show with what Count finds in
// the tables.
class FuelFormsUi : public ::testing::Test {
protected:
    void SetUp() override {
        m_case = std::make_unique<CaseBuilder>();
        m_case->AddFuelGroup(3);
        m_case->AddFuel(2, "Coal", 0, 3.0, 3);
        m_case->Exec("INSERT INTO FuelCostDaily (Year, Month, FuelID, Day1) VALUES (2020, 1, 2, 2.5)");
        m_case->Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, FuelID) VALUES (10, 'U10', 1, 2)");
        // Generator 10 burns fuel 2 and this row names fuel 1 as its second fuel. The test that
        // deletes every fuel clears both tables first.
        m_case->Exec("INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel) VALUES (10, 1)");
        // Type 1 is what the emission form shows as "Unit Based"; type 0 shows as "Fuel Based".
        m_case->Exec("UPDATE EmissionType SET Type = 1 WHERE ID = 2");
        m_case->Exec("INSERT INTO EmissionGroupDef (EmGroupID, EmGroupName, EmissionID) VALUES (1, 'CO2 cap', 2)");
        m_case->Exec("INSERT INTO EmissionGroup (EmGroupID, EmissionID, GeneratorKey, Percentage) VALUES (1, 2, 10, 1)");
        m_folder = m_case->Folder();
        // 8784 is 366 times 24, the hours of a leap year, which suits both years used here, 2008
        // and 2020.
        std::vector<float> hours(8784);
        // The comparison counts as 0 or 1, so the load is 100 from hour 8 to hour 19 of each day
        // and 60 otherwise. Hour 30, for example, is hour 6 of the second day and gets 60.
        for (std::size_t h = 0; h < hours.size(); ++h) hours[h] = 60.0f + 40.0f * static_cast<float>((h % 24) >= 8 && (h % 24) < 20);
        // This file has a year section, for 2008; the load file of area 7 below is written as a
        // plain year file. The tests read both kinds back.
        app::WriteEEISectionedFile(m_folder + "/Shape1.dat", {{2008, hours}}, app::EEIWidthRule::Always5);
        // The builder's own areas go, so that area 7 is the only one and the tests can expect
        // exact lists and row counts.
        m_case->Exec("DELETE FROM LoadArea");
        m_case->Exec("DELETE FROM LoadAreaLoad");
        // A region 1 that is already there is kept, where a plain INSERT could fail on the
        // duplicate key.
        m_case->Exec("INSERT OR IGNORE INTO Region (RegionID, RegionName) VALUES (1, 'R1')");
        m_case->Exec("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (7, 'Z7', 1)");
        // The table holds the bare file name; the file itself is written into the case folder a
        // few lines below, before a form asks for it.
        m_case->Exec("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (7, 2020, 'Load_Z7_2020.dat')");
        m_case->Exec("UPDATE Generator SET LoadAreaID = 7 WHERE GeneratorKey = 10");
        m_case->Exec("INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, IncCap2, IncCap3, IncCap4, IncCap5, IncCap6, "
                     "IncCap7) VALUES (10, 2, 50, 40, 0, 0, 0, 0, 0)");
        app::WriteEEIYearFile(m_folder + "/Load_Z7_2020.dat", 2020, hours, app::EEIWidthRule::Always5);
        m_case->Exec("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (4, 'Spring', 'Shape1.dat')");
        m_case->Exec("INSERT INTO EmissionRate (GeneratorKey, Year, FuelID, EmissionType, EmissionRate, CostAdder) "
                     "VALUES (10, 0, 2, 0, 1, 0), (10, 0, 2, 1, 2, 0), (10, 0, 2, 2, 3, 0)");
        // The builder lets go of the database before the context opens the same file.
        m_case->Close();
        m_context.CaseConnection.Open(m_case->DatabasePath());
        m_context.CasePath = m_folder;
        m_context.MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // The emission rate requests name no generator; the tests open those forms with this unit
        // current and then look for the rows of generator 10.
        m_context.CurrentGenerator[0] = db::Value(10);
        // There are two ways to a form: the environment lets a test build one directly with
        // MakeFuelForm, while the registration below lets it open one by name, as the menus do.
        m_env = std::make_unique<ui::FuelEnv>(ui::FuelEnv{nullptr, m_context, m_prompt, m_openers});
        ui::RegisterFuelForms(nullptr, m_context, m_prompt, m_openers);
    }
    void TearDown() override { m_context.CaseConnection.Close(); }
    // Reads the first value of a query as a whole number, so it serves for a single ID as well as
    // for a COUNT.
    long long Count(const std::string& sql) { return m_context.CaseConnection.Scalar(sql).AsInt64(); }

    // Members are destroyed in reverse order: the environment goes before the openers, the prompt
    // and the context it was made from, and the case goes last.
    std::unique_ptr<CaseBuilder> m_case;
    std::string m_folder;
    app::AppContext m_context;
    app::ScriptedPrompt m_prompt;
    app::FormOpeners m_openers;
    std::unique_ptr<ui::FuelEnv> m_env;
};

// The path from menu to form is followed as the shell takes it: the menu table gives form, caption
// and members, the registry opens the form, and the object name of the dialog that appears is
// compared.
TEST_F(FuelFormsUi, MenuEntriesOpenTheirForms) {
    const std::pair<const char*, const char*> menus[] = {
        {"mnuEditFuelItem", "AllFuelEditForm"}, {"mnuEmissionDef", "frmEmissionDef"}, {"mnuEditEEIData", "ShapeEditForm"}};
    for (const auto& [menu, name] : menus) {
        SCOPED_TRACE(menu);
        const app::MenuEntry* entry = app::FindMenuEntry(menu);
        ASSERT_NE(entry, nullptr);
        QString shown;
        // The handler is set up before Open, because a modal form keeps Open from returning until
        // it is closed; accept() closes it. If no dialog shows, `shown` stays empty and the
        // comparison fails.
        WhenShown<QDialog>([&](QDialog& d) {
            shown = d.objectName();
            d.accept();
        });
        m_openers.Open(app::FormRequest{entry->form, entry->caption, entry->members}, m_prompt);
        EXPECT_EQ(shown, name);
    }
    const app::MenuEntry* adjust = app::FindMenuEntry("menuAreaLoadAdjust");
    ASSERT_NE(adjust, nullptr);
    QString shown;
    WhenShown<QDialog>([&](QDialog& d) {
        shown = d.objectName();
        d.accept();
    });
    m_openers.Open(app::FormRequest{adjust->form, adjust->caption, adjust->members}, m_prompt);
    EXPECT_EQ(shown, "frmLoadDataAdjust");
    // These forms are only looked up in the registry, not opened.
    for (const char* form : {"FuelCostForm", "frmDailyFuelPrice", "frmFuelGroup", "frmEmissionRate", "LoadAreaEditForm",
                             "frmAreaLoadAdjust", "frmLoadAreaLoadCreating", "CurveEditForm", "frmEmisRate"})
        EXPECT_TRUE(m_openers.Has(form)) << form;
}

// The monthly targets grid: a key press edits any cell (the area name kept
// for the adjustment), a click edits a month cell, the Apply cell toggles.
TEST_F(FuelFormsUi, MonthlyTargetsGridEditing) {
    {
        // The block closes the stream, so the whole file is on disk before the form loads it.
        std::ofstream csv(m_folder + "/targets.csv");
        // One data line gives one grid row. The grid has the Apply tick in column 2, so the first
        // month, third in the file, stands in column 3.
        csv << "Area,Type,1,2,3,4,5,6,7,8,9,10,11,12\nA1,MONTHLYPEAK,1,2,3,4,5,6,7,8,9,10,11,12\n";
    }
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"frmLoadDataAdjust", "", {}});
    ASSERT_NE(form, nullptr);
    m_prompt.QueuePath(m_folder + "/targets.csv");
    ClickButton(form.get(), "cmdLoad");
    auto* grid = form->findChild<QTableWidget*>("PeakAndEnergyGrid");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 1);
    // The area name centred, the month values right-aligned.
    EXPECT_EQ(grid->item(0, 0)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The mask leaves only the horizontal part of the alignment, so the vertical flags do not
    // matter to the comparison.
    EXPECT_EQ(grid->item(0, 3)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_TRUE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->item(0, 2)->flags() & Qt::ItemIsEditable);
    // A redraw would bring back "A1" if the typed name lived only in the cell, so the next check
    // shows that the edit reached the targets themselves.
    grid->item(0, 0)->setText("B2");
    ClickButton(form.get(), "CmdCheckAll");  // the grid drawn again from the targets
    EXPECT_EQ(grid->item(0, 0)->text(), "B2");
    // The mark is read from the grid after everything has been ticked, so the test does not depend
    // on which character the form uses.
    const QString tick = grid->item(0, 2)->text();
    // Three states of the cell are clicked in turn: ticked becomes a blank, a blank becomes
    // ticked, and a foreign text counts as not ticked.
    emit grid->cellClicked(0, 2);  // a click toggles the tick
    EXPECT_EQ(grid->item(0, 2)->text(), " ");
    emit grid->cellClicked(0, 2);
    EXPECT_EQ(grid->item(0, 2)->text(), tick);
    grid->item(0, 2)->setText("x");  // typed over: no longer ticked, so a click ticks it
    emit grid->cellClicked(0, 2);
    EXPECT_EQ(grid->item(0, 2)->text(), tick);
    // The form is shown before the month cell is clicked, since the cell editor is a widget inside
    // the visible grid. Column 5 is the third month.
    form->show();
    emit grid->cellClicked(0, 5);
    EXPECT_NE(grid->viewport()->findChild<QLineEdit*>(), nullptr);  // the cell's editor is open
    form->close();
}

// The monthly adjustment's boxes at opening, and the folder: the folder box
// takes typing, but only "..." chooses the folder the adjustment works in.
TEST_F(FuelFormsUi, MonthlyAdjustFolderComesOnlyFromTheBrowseButton) {
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"frmLoadDataAdjust", "", {}});
    ASSERT_NE(form, nullptr);
    const std::vector<std::pair<const char*, QString>> boxes = {
        {"TxtYear", "2020"}, {"TxtPeakAdjust", "100"}, {"TxtEnergyAdjust", "100"}, {"TxtDirectory", ""}};
    for (const auto& [name, text] : boxes) {
        SCOPED_TRACE(name);
        auto* box = form->findChild<QLineEdit*>(name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), text);
        EXPECT_FALSE(box->isReadOnly());
    }
    auto* dir = form->findChild<QLineEdit*>("TxtDirectory");
    dir->setText(QString::fromStdString(m_folder));  // an existing folder, typed
    ClickButton(form.get(), "CmdAdjust");
    // The whole list is compared: the command stops at this one message although the typed folder
    // exists.
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"Please select load data directory!"});
}

// One click runs through two dialogs: Add takes the name from the prompt's queue and then opens
// the price editor, where the handler chooses the group and confirms. Only after that does the
// click return and the list show the result.
TEST_F(FuelFormsUi, AddingAFuelOpensThePriceEditorInNewMode) {
    auto list = ui::MakeFuelForm(*m_env, app::FormRequest{"AllFuelEditForm", "Fuel", {}});
    m_prompt.QueueText("Gas");
    // No grid can have -1 rows, so a handler that never ran is not taken for an empty grid.
    int rows = -1;
    WhenShown<QDialog>([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "FuelCostForm");
        rows = d.findChild<QTableWidget*>("DataGrid1")->rowCount();
        d.findChild<QComboBox*>("cmbFuelGroup")->setCurrentIndex(1);  // G3
        ClickButton(&d, "cmdOK");
    });
    ClickButton(list.get(), "btnAdd");
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Count("SELECT FuelGroupID FROM Fuel WHERE FuelName = 'Gas'"), 3);
    // Two fuels were there before and "Gas" is the third. The current row is used for the check,
    // so the new fuel must also be the selected one, wherever the list puts it.
    auto* table = list->findChild<QTableWidget*>("ListViewFuel");
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(table->currentRow(), 0)->text(), "Gas");
    EXPECT_EQ(table->item(table->currentRow(), 1)->text(), "G3");
}

// Deleting every fuel leaves an empty list without a selection; the label
// keeps the name of the fuel deleted last, and both commands then refuse.
TEST_F(FuelFormsUi, DeletingEveryFuelLeavesTheListWithoutSelection) {
    m_context.CaseConnection.Execute("DELETE FROM FuelSwitch");
    m_context.CaseConnection.Execute("DELETE FROM Generator");
    auto list = ui::MakeFuelForm(*m_env, app::FormRequest{"AllFuelEditForm", "Fuel", {}});
    auto* table = list->findChild<QTableWidget*>("ListViewFuel");
    auto* label = list->findChild<QLabel*>("Label2");
    ASSERT_NE(list->findChild<QLabel*>("Label1"), nullptr);
    EXPECT_EQ(list->findChild<QLabel*>("Label1")->text(), "Fuel List:");
    // The second list exists in the form but stays without items.
    auto* spare = list->findChild<QListWidget*>("ListView1");
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(spare->count(), 0);
    std::string last;
    while (table->rowCount() > 0) {
        // The name is read before the click, because the label has to keep the name of the fuel
        // that goes in the last round.
        last = label->text().toStdString();
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        const int before = table->rowCount();
        ClickButton(list.get(), "btnDelete");
        // Each round has to remove exactly one row. If a deletion were refused, this ASSERT would
        // end the test, where the loop would otherwise never finish.
        ASSERT_EQ(table->rowCount(), before - 1);
    }
    // Without this check, a label that was empty throughout would pass the comparison below.
    EXPECT_FALSE(last.empty());
    EXPECT_EQ(label->text().toStdString(), last);
    m_prompt.ClearShown();
    // With no row left there is nothing to select, so each command answers with its own message
    // and asks no question.
    ClickButton(list.get(), "btnDelete");
    ClickButton(list.get(), "btnEditCost");
    EXPECT_EQ(m_prompt.Messages(), (std::vector<std::string>{"Please select the fuel to be deleted.",
                                                             "Please select one Fuel Name to edit!"}));
}

// An error inside Add is shown as its number and description, without an
// icon; the price editor does not open.
TEST_F(FuelFormsUi, AnAddThatFailsShowsTheNumberedError) {
    auto list = ui::MakeFuelForm(*m_env, app::FormRequest{"AllFuelEditForm", "Fuel", {}});
    // The table is renamed after the form has loaded, so the list opens normally and only Add runs
    // into the missing table.
    m_context.CaseConnection.Execute("ALTER TABLE FuelGroup RENAME TO FuelGroupAway");
    m_prompt.QueueText("Gas");
    m_prompt.ClearShown();
    ClickButton(list.get(), "btnAdd");
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    const app::ShownPrompt& box = m_prompt.Shown().back();
    // Everything up to the first blank is taken as the number: "-5 no such table" would give "-5".
    // A text without a blank is taken whole and then fails the check for digits and minus signs.
    const std::string number = box.text.substr(0, box.text.find(' '));
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("-0123456789"), std::string::npos) << box.text;
    // The description has to name the missing table, which shows that it comes from the database
    // error and not from a general text.
    EXPECT_NE(box.text.find("FuelGroup"), std::string::npos) << box.text;
    EXPECT_EQ(box.icon, app::MsgIcon::None);
}

// A database error while a form loads shows its description; the fuel list
// shows it with the error icon, the fuel group and emission forms without one.
TEST_F(FuelFormsUi, ALoadErrorShowsTheIconOfItsForm) {
    // One row for each form: the table taken away before the form is built, and the icon its
    // message must carry.
    struct Case {
        const char* form;
        const char* table;
        app::MsgIcon icon;
    };
    const Case cases[] = {{"AllFuelEditForm", "FuelGroup", app::MsgIcon::Critical},
                          {"frmFuelGroup", "FuelGroup", app::MsgIcon::None},
                          {"frmEmissionDef", "EmissionType", app::MsgIcon::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        // The table is away only while the form is built, so the error can come only from loading.
        // It gets its name back before the checks, since an ASSERT may leave the test there and
        // the next round may need the same table.
        m_context.CaseConnection.Execute(std::string("ALTER TABLE ") + c.table + " RENAME TO Away");
        m_prompt.ClearShown();
        auto form = ui::MakeFuelForm(*m_env, app::FormRequest{c.form, "", {}});
        m_context.CaseConnection.Execute(std::string("ALTER TABLE Away RENAME TO ") + c.table);
        ASSERT_EQ(m_prompt.Shown().size(), 1u);
        EXPECT_NE(m_prompt.Shown()[0].text.find(c.table), std::string::npos) << m_prompt.Shown()[0].text;
        // The text may name the table but must not contain the statement that failed.
        EXPECT_EQ(m_prompt.Shown()[0].text.find("SELECT"), std::string::npos) << "the description alone";
        EXPECT_EQ(m_prompt.Shown()[0].icon, c.icon);
        EXPECT_EQ(m_prompt.Shown()[0].buttons, app::MsgButtons::OK);
    }
}

// The close box asks as Cancel does; Yes rolls the added year back.
TEST_F(FuelFormsUi, ThePriceEditorsCloseBoxAsksAndRollsBack) {
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"FuelCostForm", "",
                                                          {{"activeFuelID", "2"}, {"activeFuelName", "Coal"},
                                                           {"activeFuelGroupID", "3"}, {"newOrEdit", "0"}}});
    m_prompt.QueueText("2030");
    ClickButton(form.get(), "cmdAdd");
    // The added year shows in the grid at once, next to the one row the fuel had. It is the change
    // that the question below is about.
    EXPECT_EQ(form->findChild<QTableWidget*>("DataGrid1")->rowCount(), 2);
    m_prompt.ClearShown();
    // The answer is queued before reject(), because the question comes up inside that call.
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    form->reject();
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"Discard all the changes?"});
    // The count comes from the database, not from the grid: the row for 2030 is gone and the
    // earlier one is still there.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelCostSchedule WHERE FuelID = 2"), 1);
    // A transaction left open by the form would show here as a depth above 0.
    EXPECT_EQ(m_context.CaseConnection.TransDepth(), 0);
}

// The grid opens on its first row: Delete with nothing clicked takes it (here
// the year 0 row, which is refused).
TEST_F(FuelFormsUi, ThePriceEditorOpensOnItsFirstRow) {
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"FuelCostForm", "",
                                                          {{"activeFuelID", "2"}, {"activeFuelName", "Coal"},
                                                           {"activeFuelGroupID", "3"}, {"newOrEdit", "0"}}});
    auto* grid = form->findChild<QTableWidget*>("DataGrid1");
    ASSERT_NE(grid, nullptr);
    // Nothing has been clicked yet, so the row must be current from the form's own loading; Delete
    // below relies on it.
    EXPECT_EQ(grid->currentRow(), 0);
    m_prompt.ClearShown();
    ClickButton(form.get(), "cmdDelete");
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"cannot delete the year 0 data!"});
    // The refusal leaves the row in place, so the grid still has its single row.
    EXPECT_EQ(grid->rowCount(), 1);
    // Closing asks whether to discard the changes, and Yes lets the form go.
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    form->reject();
}

// The daily price grid follows its record set as well: the first row is
// current on opening (Delete takes it at once), an added row comes last and
// is current, and deleting the last row leaves the new last row current.
TEST_F(FuelFormsUi, TheDailyPriceGridFollowsItsCurrentRow) {
    std::string days;
    // Builds the text ", 1" 31 times, one price for each day. The INSERT below names no columns,
    // so its values must match the table in number and order: year, month, fuel, then the days.
    for (int d = 1; d <= 31; ++d) days += ", 1";
    m_context.CaseConnection.Execute("DELETE FROM FuelCostDaily WHERE FuelID = 2");
    m_context.CaseConnection.Execute("INSERT INTO FuelCostDaily VALUES (0, 1, 2" + days + "), (2025, 3, 2" + days + ")");
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"frmDailyFuelPrice", "", {{"activeFuelID", "2"}}});
    auto* grid = form->findChild<QTableWidget*>("DataGrid1");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 0);
    // Unlike the fuel price editor, this one lets the year 0 row go.
    ClickButton(form.get(), "cmdDelete");
    ASSERT_EQ(grid->rowCount(), 1);
    // The row of 2025 has moved up to index 0, and the current row stays valid instead of pointing
    // past the end.
    EXPECT_EQ(grid->item(0, 0)->text().toStdString(), "2025");
    EXPECT_EQ(grid->currentRow(), 0);
    // Add asks three times, and the queue answers in this order: the year 2030, the month 4 and
    // the price 2.5.
    for (const char* answer : {"2030", "4", "2.5"}) m_prompt.QueueText(answer);
    ClickButton(form.get(), "cmdAdd");
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->item(1, 0)->text().toStdString(), "2030");
    // The current row was the last one, so after the deletion the row before it, 2025, takes its
    // place.
    ClickButton(form.get(), "cmdDelete");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->item(0, 0)->text().toStdString(), "2025");
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    form->reject();
    // Discarding undoes both deletions and the added row, so the table has its two original rows
    // again.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelCostDaily WHERE FuelID = 2"), 2);
}

// The older emission rate grid follows its record set: the first row is
// current on opening (Delete takes it), an added year row comes last and is
// current, and deleting the last row leaves the new last row current.
TEST_F(FuelFormsUi, TheOlderEmissionGridFollowsItsCurrentRow) {
    m_context.CaseConnection.Execute(
        "INSERT INTO EmissionRate (GeneratorKey, Year, FuelID, EmissionType, EmissionRate, CostAdder) "
        "VALUES (10, 0, 2, 0, 1, 0), (10, 2025, 2, 0, 1, 0)");
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"frmEmisRate", "", {}});
    auto* grid = form->findChild<QTableWidget*>("DataGrid1");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->currentRow(), 0);
    m_prompt.ClearShown();
    ClickButton(form.get(), "cmdDelete");
    // Year 0 is refused here as well, which also proves that the first row was the current one.
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"cannot delete the year 0 data!"});
    m_prompt.QueueText("2030");
    ClickButton(form.get(), "cmdAddS");
    // A year takes one row of the grid, even year 0, for which the table holds several rates.
    // Years 0 and 2025 make two rows, and 2030 becomes the third at index 2.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->item(2, 0)->text().toStdString(), "2030");
    // The row of 2030 is not protected as year 0 is, so it goes, and the current row falls back to
    // index 1.
    ClickButton(form.get(), "cmdDelete");
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->item(1, 0)->text().toStdString(), "2025");
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    form->reject();
}

// Entering prices month after month: the cell entered stays current and the
// columns keep their places, so the next double-click lands on the month the
// user sees; the price shows as typed.
TEST_F(FuelFormsUi, APriceEntryKeepsTheCellAndTheColumns) {
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"FuelCostForm", "",
                                                          {{"activeFuelID", "2"}, {"activeFuelName", "Coal"},
                                                           {"activeFuelGroupID", "3"}, {"newOrEdit", "0"}}});
    auto* grid = form->findChild<QTableWidget*>("DataGrid1");
    ASSERT_NE(grid, nullptr);
    // Collects the left edge of each column. Two equal lists mean that no column has changed its
    // place or, apart from the last, its width.
    const auto positions = [grid] {
        std::vector<int> p;
        for (int c = 0; c < grid->columnCount(); ++c) p.push_back(grid->horizontalHeader()->sectionPosition(c));
        return p;
    };
    // Each month (grid width - 450 twips) / 13 wide.
    form->show();
    // At 15 twips to the pixel, 450 twips are 30 pixels, so a month is (680 - 30) / 13 = 50 pixels
    // wide.
    grid->resize(680, 200);
    EXPECT_EQ(grid->columnWidth(1), 50);
    const std::vector<int> before = positions();
    for (int c = 2; c < 13; ++c) EXPECT_EQ(grid->columnWidth(c), grid->columnWidth(1)) << c;
    // The entries run from the last month back to the first, so a grid that jumped to its start
    // after an entry would be caught. The first price has six decimals, which shows that the text
    // is not rounded.
    for (const auto& [column, typed] : {std::pair{12, "4.664664"}, std::pair{11, "12.125"}, std::pair{1, "3.1"}}) {
        grid->setCurrentCell(0, column);
        m_prompt.QueueText(typed);
        // The price is asked for during the double-click, so its answer has to be in the queue
        // first.
        emit grid->cellDoubleClicked(0, column);
        EXPECT_EQ(grid->currentRow(), 0);
        EXPECT_EQ(grid->currentColumn(), column);
        EXPECT_EQ(grid->item(0, column)->text().toStdString(), typed);
        EXPECT_EQ(positions(), before) << typed;
    }
    // An added year is the current row, in the month column the user was at.
    m_prompt.QueueText("2030");
    // The last price went into column 1, and that is the column the new row has to keep.
    ClickButton(form.get(), "cmdAdd");
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 1);
    form->reject();

    // The daily prices: Year, Month and every day 5 % of the grid's width.
    auto daily = ui::MakeFuelForm(*m_env, app::FormRequest{"frmDailyFuelPrice", "",
                                                           {{"activeFuelID", "2"}, {"activeFuelName", "Coal"},
                                                            {"activeFuelGroupID", "3"}}});
    daily->show();
    auto* days = daily->findChild<QTableWidget*>("DataGrid1");
    // 5 % of 600 is 30 pixels. Columns 0 and 1 are Year and Month, column 2 is the first day and
    // column 32 the 31st, so both ends of the days are measured.
    days->resize(600, 200);
    for (int c : {0, 1, 2, 32}) EXPECT_EQ(days->columnWidth(c), 30) << c;
}

TEST_F(FuelFormsUi, TheEeiEditorWritesItsFileOnClose) {
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"ShapeEditForm", "",
                                                          {{"ShapeFile", m_folder + "/Shape1.dat"}, {"setType", "1"}}});
    auto* view = form->findChild<QTableView*>("MSFlexGrid1");
    // A row holds twelve hours, so each day takes two rows, and the 366 days of 2008 give 732.
    ASSERT_EQ(view->model()->rowCount(), 732);
    // Title column 1400 twips, each hour (10640 - 1400 - 350) / 12 twips.
    EXPECT_EQ(view->verticalHeader()->width(), 93);
    // In twips, 10640 - 1400 - 350 = 8890, and a twelfth of that is about 741. At 15 twips to the
    // pixel this is a little over 49, and the fraction is dropped; the title's 1400 twips become
    // 93 in the same way.
    EXPECT_EQ(view->columnWidth(0), 49);
    EXPECT_EQ(view->columnWidth(11), 49);
    // Row 1 is the second half of 1 January. The two blanks at the end belong to the title and are
    // compared too.
    EXPECT_EQ(view->model()->headerData(1, Qt::Vertical).toString(), "01/01/08 PM  ");
    m_prompt.QueueText("12.5");
    emit view->doubleClicked(view->model()->index(0, 0));
    EXPECT_EQ(view->model()->data(view->model()->index(0, 0)).toString(), "12.5");
    // Leaving the form is what writes the file; up to here the new value is only in the grid.
    ClickButton(form.get(), "cmdExit");
    const auto back = app::ReadEEIFile(m_folder + "/Shape1.dat");
    ASSERT_EQ(back.sections.size(), 1u);
    // 12.5 has an exact binary form, so the value can be compared for equality after its way
    // through the text file.
    EXPECT_EQ(back.sections[0].hours[0], 12.5f);

    // A file that cannot be read: "Error: " and its description; the caption
    // names it, and closing writes nothing.
    const std::string none = m_folder + "/None.dat";
    auto missing = ui::MakeFuelForm(*m_env, app::FormRequest{"ShapeEditForm", "", {{"ShapeFile", none}, {"setType", "2"}}});
    // rfind with position 0 finds the text only at the very start, so this checks the prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(m_prompt.Messages().back().rfind("Error: ", 0), 0u) << m_prompt.Messages().back();
    EXPECT_EQ(missing->windowTitle().toStdString(), "EEI Data: " + none);
    ClickButton(missing.get(), "cmdExit");
    EXPECT_FALSE(std::filesystem::exists(none));
}

TEST_F(FuelFormsUi, ScreenshotsOfTheFuelEmissionAndEeiForms) {
    // Each request carries the members its form needs to open on the data from SetUp. The form's
    // name also serves as the name of its picture.
    const std::vector<app::FormRequest> requests = {
        {"AllFuelEditForm", "", {}},
        {"FuelCostForm", "", {{"activeFuelID", "2"}, {"activeFuelName", "Coal"}, {"activeFuelGroupID", "3"}}},
        {"frmDailyFuelPrice", "", {{"activeFuelID", "2"}}},
        {"frmFuelGroup", "", {{"ActiveFuelGroupName", "G3"}}},
        {"frmEmissionDef", "", {}},
        {"frmEmissionRate", "", {{"setType", "1"}}},
        {"ShapeEditForm", "", {{"ShapeFile", m_folder + "/Shape1.dat"}, {"setType", "2"}}},
        {"LoadAreaEditForm", "", {{"activearea", "Z7"}, {"activeyear", "2020"}, {"activeid", "7"}}},
        {"frmAreaLoadAdjust", "", {{"ActiveRegionName", "R1"}, {"ActiveRegionID", "1"}}},
        {"frmLoadDataAdjust", "", {}},
        {"frmLoadAreaLoadCreating", "", {}},
        {"CurveEditForm", "", {{"CurveName", "Spring"}, {"activeid", "4"}}},
        {"frmEmisRate", "", {}},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.form);
        auto form = ui::MakeFuelForm(*m_env, r);
        ASSERT_NE(form, nullptr);
        // The supply is switched on before the picture is taken, so that both curves are on it.
        if (r.form == "LoadAreaEditForm") ClickButton(form.get(), "cmdDemand");  // with the supply
        ShowForScreenshot(*form, r.form);
        // The price and older emission rate editors' close box asks as their
        // Cancel does.
        const bool asks = r.form == "FuelCostForm" || r.form == "frmDailyFuelPrice" || r.form == "frmEmisRate";
        // The answer is queued only for the forms that ask. For another form it would stay in the
        // queue and answer some later question.
        if (asks) m_prompt.QueueAnswer(app::MsgResult::Yes);
        form->reject();
        if (asks) {
            EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"Discard all the changes?"});
            // The expected question is removed again, so the last check of the test sees only
            // messages nobody expected.
            m_prompt.ClearShown();
        }
    }
    // The hours are read from the area's file in the same way for both dialogs, which take the
    // profile directly and not through a request.
    std::vector<float> profile = app::ReadEEIFile(m_folder + "/Load_Z7_2020.dat").sections[0].hours;
    {
        ui::LoadAdjustDialog adjust(*m_env, profile);
        ShowForScreenshot(adjust, "LoadAdjustForm");
    }
    {
        ui::ImportLoadDialog import(*m_env, 7, 2020, m_folder + "/Load_Z7_2020.dat", m_folder + "/Load_Z7_2020.dat",
                                    profile);
        ShowForScreenshot(import, "ImportLoadForm");
    }
    // The streamed part is evaluated only when the check fails, and then the list has at least one
    // message, so front() is valid.
    EXPECT_TRUE(m_prompt.Messages().empty()) << m_prompt.Messages().front();
}

// Follows one change through all its stations: the adjustment dialog works out new hours, Accept
// hands them to the editor, the editor counts as changed, and Save writes the file and clears that
// mark.
TEST_F(FuelFormsUi, TheAreaEditorAdjustsAcceptsAndSaves) {
    ui::LoadAreaEditDialog editor(*m_env, 7, "Z7", 2020);
    EXPECT_EQ(editor.windowTitle(), "Load Area: Z7--2020");
    auto* supply = editor.findChild<QPushButton*>("cmdDemand");
    ClickButton(&editor, "cmdDemand");
    EXPECT_EQ(supply->text(), "Hide Supply");
    // The energy is the sum of all hourly loads. The lambda is called on the spot, so the sum is
    // taken before the adjustment changes the hours.
    const double before = [&] {
        double e = 0;
        for (float v : editor.Profile().Grid().Hours()) e += v;
        return e;
    }();
    WhenShown<QDialog>([&](QDialog& d) {
        ASSERT_EQ(d.objectName(), "LoadAdjustForm");
        EXPECT_EQ(d.findChild<QLineEdit*>("TxtEnergyPct")->text(), "100%");
        // The scroll bar counts downwards from the top: position 5 stands for 100 - 5 = 95 per
        // cent.
        d.findChild<QScrollBar*>("VScrollEnergy")->setValue(5);  // 95 %
        EXPECT_EQ(d.findChild<QLineEdit*>("TxtEnergyPct")->text(), "95 %");
        // The order matters: Adjust works out the new profile, and Accept takes it over into the
        // editor and closes the dialog.
        ClickButton(&d, "cmdAdjust");
        ClickButton(&d, "cmdAccept");
    });
    editor.Adjust();
    EXPECT_EQ(m_prompt.Messages().back(), "Adjustment successful!");
    EXPECT_TRUE(editor.Profile().DataChanged());
    double after = 0;
    for (float v : editor.Profile().Grid().Hours()) after += v;
    // Comparing the ratio instead of the sums keeps the tolerance independent of the size of the
    // load.
    EXPECT_NEAR(after / before, 0.95, 0.001);
    EXPECT_EQ(supply->text(), "Hide Supply");  // the redraw shows the load alone; the button keeps its caption
    // The click goes by the button's state, not by what the chart shows: from "Hide Supply" it
    // turns to "Show Supply".
    ClickButton(&editor, "cmdDemand");
    EXPECT_EQ(supply->text(), "Show Supply");
    ClickButton(&editor, "cmdSave");
    EXPECT_EQ(m_prompt.Messages().back(), "Load profile saved!");
    EXPECT_FALSE(editor.Profile().DataChanged());
    const auto saved = app::ReadEEIFile(m_folder + "/Load_Z7_2020.dat");
    // The area's file has to stay a plain year file without sections, as it was before the save.
    EXPECT_FALSE(saved.sectioned);
    double onDisk = 0;
    for (float v : saved.sections[0].hours) onDisk += v;
    // The sum now comes from the file, and the allowance is twice as wide as for the values in
    // memory.
    EXPECT_NEAR(onDisk / before, 0.95, 0.002);
}

// Scrolling the grid moves the chart's week; "Show Supply" and "Hide
// Supply" draw again from the week the last drawing started at.
TEST_F(FuelFormsUi, TheSupplyButtonDrawsFromTheLastChartStart) {
    ui::LoadAreaEditDialog editor(*m_env, 7, "Z7", 2020);
    editor.show();
    auto* grid = editor.findChild<QTableView*>("MSFlexGrid1");
    auto* pan = editor.findChild<QScrollBar*>("chartPan");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(pan, nullptr);
    // A scroll bar limits setValue to its range, and the range is known only after the layout has
    // run, so the pending events are handled first.
    QApplication::processEvents();
    int top = 0;
    for (const char* caption : {"Hide Supply", "Show Supply"}) {
        // The grid moves on by 40 in each round, since a scroll bar set to the value it already
        // has reports no change and the chart would not follow.
        top += 40;
        grid->verticalScrollBar()->setValue(top);
        // Makes sure that scrolling really moved the chart; otherwise the 0 expected after the
        // click would prove nothing.
        ASSERT_GT(pan->value(), 0);
        ClickButton(&editor, "cmdDemand");
        EXPECT_EQ(editor.findChild<QPushButton*>("cmdDemand")->text(), caption);
        // The pan counts from the start of the last drawing, so 0 means that the week reached by
        // scrolling has been given up.
        EXPECT_EQ(pan->value(), 0) << caption;
    }
    editor.reject();
}

TEST_F(FuelFormsUi, TheAreaEditorImportsThroughTheImportDialog) {
    // A flat 42 occurs nowhere in the area's own profile of 60 and 100, so an imported hour is
    // easy to tell from an old one.
    std::vector<float> source(8784, 42.0f);
    const std::filesystem::path path = std::filesystem::path(m_folder) / "source2020.dat";
    app::WriteEEIYearFile(path.string(), 2020, source, app::EEIWidthRule::Always5);
    ui::LoadAreaEditDialog editor(*m_env, 7, "Z7", 2020);
    m_prompt.QueuePath(path.string());
    WhenShown<QDialog>([&](QDialog& d) {
        ASSERT_EQ(d.objectName(), "ImportLoadForm");
        // The way of importing must be chosen before OK is pressed, because OK closes the dialog
        // with the option set at that moment.
        d.findChild<QRadioButton*>("ReplaceOption")->setChecked(true);
        ClickButton(&d, "OKButton");
    });
    editor.Import();
    // The context remembers the folder of the chosen file, without the file name.
    EXPECT_EQ(m_context.LastLoadImportFolder, path.parent_path().string());
    EXPECT_TRUE(editor.Profile().DataChanged());
    EXPECT_EQ(editor.Profile().Grid().Value(100, 3), 42.0f);
    const std::string history =
        m_context.CaseConnection.Scalar("SELECT SourceLoadFiles FROM LoadAreaLoad WHERE LoadAreaID = 7").AsText();
    // Only the start of the history is compared: the path followed by the mark for a replacing
    // import. What comes after " on " is left open.
    EXPECT_EQ(history.rfind(path.string() + " REP on ", 0), 0u) << history;
    m_prompt.QueueAnswer(app::MsgResult::No);  // Exit asks; nothing more to save
    ClickButton(&editor, "cmdExit");
}

TEST_F(FuelFormsUi, TheEmissionDialogSavesTheMonitorFlags) {
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"frmEmissionDef", "", {}});
    auto* types = form->findChild<QTableWidget*>("lvwEmissionType");
    ASSERT_EQ(types->rowCount(), 3);
    // Changing the check state from code has to reach the form just as a click does: the text in
    // column 3 turns to "No".
    types->item(2, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(types->item(2, 3)->text(), "No");
    ClickButton(form.get(), "cmdSave");
    // The flags are stored as one text with a digit for each type in list order, so "110" means
    // that the first two are monitored and the third is not.
    EXPECT_EQ(m_context.CaseConnection.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 705").AsText(),
              "110");
}

// A click anywhere in the type list switches the basis of the clicked type,
// the ID cell included; a click on a check box sets only the monitor flag.
// The group list shows its ID (hidden) and name.
TEST_F(FuelFormsUi, TypeListClicksSwitchTheBasisAndCheckBoxesTheMonitor) {
    // Gives all types the same known start, shown as "Fuel Based" and "Yes", so each expected text
    // below follows from the clicks alone.
    m_context.CaseConnection.Execute("UPDATE EmissionType SET Type = 0, Monitor = -1");
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"frmEmissionDef", "", {}});
    form->show();
    auto* types = form->findChild<QTableWidget*>("lvwEmissionType");
    ASSERT_EQ(types->rowCount(), 3);
    auto* groups = form->findChild<QTableWidget*>("lvwEmissionGroup");
    ASSERT_EQ(groups->columnCount(), 2);
    EXPECT_EQ(groups->horizontalHeaderItem(1)->text(), "Name");
    EXPECT_TRUE(groups->isColumnHidden(0));
    // The point lies 4 pixels from the right edge of the cell. In the ID column this keeps clear
    // of the check box, so the click counts as one on the cell.
    const auto cellPoint = [&](int row, int column) {
        const QRect cell = types->visualRect(types->model()->index(row, column));
        return QPoint(cell.right() - 4, cell.center().y());
    };
    // Asks the style where it draws the check box of such an item instead of assuming a pixel
    // position. The features and the text are filled in because the style uses them to place the
    // box.
    const auto checkPoint = [&](int row) {
        QStyleOptionViewItem option;
        option.initFrom(types);
        option.rect = types->visualRect(types->model()->index(row, 0));
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = types->item(row, 0)->text();
        return types->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, types).center();
    };
    struct Click {
        QPoint at;
        int row;
        const char* basis;
        const char* monitor;
    };
    // Traced in order: row 0 goes to unit based and back, row 1 goes to unit based, the check box
    // in row 2 turns off only the monitor, and the last click changes only the basis of that row.
    const std::vector<Click> clicks{{cellPoint(0, 1), 0, "Unit Based", "Yes"},
                                    {cellPoint(0, 0), 0, "Fuel Based", "Yes"},
                                    {cellPoint(1, 0), 1, "Unit Based", "Yes"},
                                    {checkPoint(2), 2, "Fuel Based", "No"},
                                    {cellPoint(2, 3), 2, "Unit Based", "No"}};
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        // Real mouse events go to the viewport, the widget that holds the cells, so the choice
        // between box and cell is made just as it is for a user.
        QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, clicks[i].at);
        EXPECT_EQ(types->item(clicks[i].row, 2)->text(), clicks[i].basis) << "click " << i;
        EXPECT_EQ(types->item(clicks[i].row, 3)->text(), clicks[i].monitor) << "click " << i;
    }
    ClickButton(form.get(), "cmdSave");
    // The inner query sorts the rows by ID before they are joined. Row 0 was switched twice and is
    // back at 0, the other two once each, which gives "0,1,1".
    EXPECT_EQ(m_context.CaseConnection.Scalar("SELECT group_concat(Type) FROM (SELECT Type FROM EmissionType ORDER BY ID)")
                  .AsText(),
              "0,1,1");
}

// Of several selected types, Delete takes the first in list order; the
// others stay selected, so the next Delete takes the next of them.
TEST_F(FuelFormsUi, TheEmissionTypeListKeepsItsSelectionAcrossDelete) {
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"frmEmissionDef", "", {}});
    auto* types = form->findChild<QTableWidget*>("lvwEmissionType");
    ASSERT_EQ(types->rowCount(), 3);
    // Three types are added after the three existing ones, so T4, T5 and T6 stand in rows 3, 4 and
    // 5.
    for (const char* name : {"T4", "T5", "T6"}) {
        m_prompt.QueueText(std::string(name));
        ClickButton(form.get(), "cmdAdd_Type");
    }
    ASSERT_EQ(types->rowCount(), 6);
    // Adds the row to the selection and keeps what is already selected; selectRow could replace
    // the earlier choice.
    const auto select = [&](int row) {
        types->selectionModel()->select(types->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    select(3);
    select(5);
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(form.get(), "cmdDelete_Type");
    ASSERT_EQ(types->rowCount(), 5);
    ASSERT_EQ(types->selectionModel()->selectedRows().size(), 1);
    // T4 went first, so the rows below moved up by one and T6 is now in row 4. The selection is
    // checked by name because it has to follow the item, not the row number.
    EXPECT_EQ(types->item(types->selectionModel()->selectedRows()[0].row(), 1)->text().toStdString(), "T6");
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(form.get(), "cmdDelete_Type");
    ASSERT_EQ(types->rowCount(), 4);
    // The second Delete took T6. T5 was never selected and is still there, now last in row 3.
    EXPECT_EQ(types->item(3, 1)->text().toStdString(), "T5");
    EXPECT_TRUE(types->selectionModel()->selectedRows().empty());
}

TEST_F(FuelFormsUi, TheUnitEmissionDialogStoresNormalisedShares) {
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"frmEmissionRate", "", {{"setType", "1"}}});
    auto* groups = form->findChild<QTableWidget*>("EmissionGroupGrid");
    ASSERT_EQ(groups->rowCount(), 1);
    EXPECT_EQ(groups->item(0, 1)->text(), "CO2");
    // The unit belongs to a single group, so its share of 0.4 is divided by a total of 0.4 and
    // stored as 1.
    groups->item(0, 2)->setText("0.4");
    auto* curves = form->findChild<QTableWidget*>("MSFGEmissionForSingleUnit");
    for (int c : {0, 1, 2, 17}) EXPECT_EQ(curves->item(0, c)->textAlignment(), int(Qt::AlignCenter)) << c;
    curves->item(0, 4)->setText("80");  // Cap1 of the primary CO2 curve
    ClickButton(form.get(), "cmdOK");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(m_context.CaseConnection.Scalar("SELECT Percentage FROM EmissionGroup WHERE GeneratorKey = 10").AsDouble(),
              1.0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionRateForSingleUnit WHERE GeneratorKey = 10 AND MinCap = 80"), 1);
    // Together with the line above: the edited curve gives one row, and the curves left alone give
    // none.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionRateForSingleUnit WHERE GeneratorKey = 10"), 1);
}

// The grids' editors take only digits, letters, "-", "." and "/" as typed
// characters; every other character is dropped. Backspace and Delete erase,
// so a mistyped character can be taken back in either editor.
TEST_F(FuelFormsUi, TheGridEditorsTakeOnlyTheirKeys) {
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"frmEmissionRate", "", {{"setType", "1"}}});
    form->show();
    // The two grids are taken through the same keys; only the column to edit and the object name
    // of the editor differ.
    for (const auto& [gridName, column, editorName] :
         {std::tuple{"MSFGEmissionForSingleUnit", 4, "GridText"}, std::tuple{"EmissionGroupGrid", 2, "EmissionGroupText"}}) {
        SCOPED_TRACE(gridName);
        auto* grid = form->findChild<QTableWidget*>(gridName);
        ASSERT_NE(grid, nullptr);
        grid->setCurrentCell(0, column);
        grid->editItem(grid->item(0, column));
        auto* editor = grid->viewport()->findChild<QLineEdit*>(editorName);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // The blank, the comma and the per cent sign are dropped, and the rest stays in order: "1
        // 2,5x-.7/%" becomes "125x-.7/". Letters are let through, so the text need not be a
        // number.
        QTest::keyClicks(editor, "1 2,5x-.7/%");
        EXPECT_EQ(editor->text(), "125x-.7/");
        // Backspace takes the "/" from the end; Delete, after Home, takes the "1" from the start.
        QTest::keyClick(editor, Qt::Key_Backspace);
        EXPECT_EQ(editor->text(), "125x-.7");
        QTest::keyClick(editor, Qt::Key_Home);
        QTest::keyClick(editor, Qt::Key_Delete);
        EXPECT_EQ(editor->text(), "25x-.7");
        // Enter and Escape are dropped too: the box stays open with its text,
        // which goes back into the cell when the current cell changes.
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->text(), "25x-.7");
        // A dialog closes on Escape, so the form still being there shows that the key went no
        // further than the editor.
        EXPECT_TRUE(form->isVisible());
        // Leaving the cell is what writes the text back. The group grid has only row 0, so there
        // this call leaves no cell current, which has the same effect.
        grid->setCurrentCell(1, column);
        EXPECT_EQ(grid->item(0, column)->text(), "25x-.7");
        // Closes any editor the move has opened before the next grid is tried.
        grid->setCurrentCell(-1, -1);
    }
    form->reject();
}

// One click on a curve cell or on a share cell opens the cell's editor
// (`GridText`, `EmissionGroupText`) with its text; the type and fuel cells
// stay closed.
TEST_F(FuelFormsUi, OneClickOpensTheEmissionCellEditors) {
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"frmEmissionRate", "", {{"setType", "1"}}});
    form->show();
    // One click to try: the grid, the cell, and whether an editor should open there.
    struct Case {
        const char* grid;
        int row, column;
        bool opens;
    };
    for (const Case& c : {Case{"MSFGEmissionForSingleUnit", 0, 4, true}, Case{"MSFGEmissionForSingleUnit", 1, 2, true},
                          Case{"MSFGEmissionForSingleUnit", 0, 0, false}, Case{"EmissionGroupGrid", 0, 2, true},
                          Case{"EmissionGroupGrid", 0, 1, false}}) {
        auto* grid = form->findChild<QTableWidget*>(c.grid);
        // visualRect gives the cell's place within the viewport, the same coordinates mouseClick
        // expects; the form is shown first so that the cells have their places.
        const QRect cell = grid->visualRect(grid->model()->index(c.row, c.column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QLineEdit* editor = nullptr;
        // Qt may delete a closed editor a little later, so one from an earlier case can still be
        // among the children. Only a visible one counts as open.
        for (auto* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        EXPECT_EQ(editor != nullptr, c.opens) << c.grid << " " << c.column;
        if (editor) EXPECT_EQ(editor->text(), grid->item(c.row, c.column)->text()) << c.grid << " " << c.column;
        if (editor)
            EXPECT_EQ(editor->objectName(),
                      QString(c.grid) == "EmissionGroupGrid" ? "EmissionGroupText" : "GridText")
                << c.grid;
        // Leaves the cell, so that an editor still open from this case is not taken for one opened
        // by the next click.
        grid->setCurrentCell(-1, -1);
    }
    form->reject();
}

// Clicking a row's group chooser makes that row current: "Delete" removes it.
TEST_F(FuelFormsUi, DeleteRemovesTheRowWhoseChooserWasUsed) {
    // The new groups belong to emission 2 like the first one, so the choosers of the added rows
    // have something to offer.
    m_context.CaseConnection.Execute("INSERT INTO EmissionGroupDef (EmGroupID, EmGroupName, EmissionID) VALUES "
                                     "(2, 'CO2 two', 2), (3, 'CO2 three', 2)");
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"frmEmissionRate", "", {{"setType", "1"}}});
    form->show();
    ClickButton(form.get(), "CmdAddEmissionGroup");
    ClickButton(form.get(), "CmdAddEmissionGroup");
    auto* groups = form->findChild<QTableWidget*>("EmissionGroupGrid");
    ASSERT_EQ(groups->rowCount(), 3);
    // Row 0 is made current on purpose: if the click on the chooser in row 1 did not move it,
    // Delete would take the wrong row.
    groups->setCurrentCell(0, 2);
    auto* chooser = qobject_cast<QComboBox*>(groups->cellWidget(1, 0));
    ASSERT_NE(chooser, nullptr);
    // Choosing the text from code does not make the row current by itself here; the mouse click
    // below is what the test is about.
    chooser->setCurrentText("CO2 two");
    QTest::mouseClick(chooser, Qt::LeftButton);
    // The click may have opened the chooser's list, which then takes the keys. Escape goes to that
    // list if there is one and to the chooser itself otherwise.
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : chooser, Qt::Key_Escape);
    EXPECT_EQ(groups->currentRow(), 1);
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(form.get(), "CmdDeleteEmissionGroup");
    ASSERT_EQ(groups->rowCount(), 2);
    // The row set to "CO2 two" is gone. The first row keeps its group, and the added row that was
    // never set moves up to index 1.
    EXPECT_EQ(qobject_cast<QComboBox*>(groups->cellWidget(0, 0))->currentText(), "CO2 cap");
    EXPECT_EQ(qobject_cast<QComboBox*>(groups->cellWidget(1, 0))->currentText(), "None");
    form->reject();
}

// After an import the curve editor's grid frame names the curve's file.
TEST_F(FuelFormsUi, TheCurveEditorNamesItsFileAfterAnImport) {
    std::vector<float> hours(8784, 5.0f);
    app::WriteEEIYearFile(m_folder + "/Import2008.dat", 2008, hours, app::EEIWidthRule::Always5);
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"CurveEditForm", "", {{"activeid", "4"}, {"CurveName", "Spring"}}});
    // Gathers the titles of all frames, so the test need not know which frame carries the file
    // name.
    const auto frameTitles = [&] {
        QStringList titles;
        for (const QGroupBox* box : form->findChildren<QGroupBox*>()) titles << box->title();
        return titles;
    };
    EXPECT_TRUE(frameTitles().contains("Hourly Schedule Profile"));
    m_prompt.QueuePath(m_folder + "/Import2008.dat");
    ClickButton(form.get(), "cmdImport");
    // The title names Shape1.dat, the file that belongs to the curve, and not Import2008.dat, from
    // which the values came.
    EXPECT_TRUE(frameTitles().contains("Curve file: Shape1.dat")) << frameTitles().join("|").toStdString();
    m_prompt.QueueAnswer(app::MsgResult::No);  // the imported values are not saved
    ClickButton(form.get(), "cmdExit");
}

// Without a usable year the regional adjustment keeps to its upper part: no
// chart frame, no Adjust; with one, the selected area's curve shows.
TEST_F(FuelFormsUi, TheRegionalAdjustmentShowsItsChartOnlyWithACurve) {
    // isVisibleTo asks whether the frame would show if the form did. The forms in this test are
    // never shown, so isVisible would be false for both.
    const auto chartShown = [](const QDialog& form) {
        for (const QGroupBox* box : form.findChildren<QGroupBox*>())
            if (box->title().startsWith("Load profile for the selected area")) return box->isVisibleTo(&form);
        return false;
    };
    // Region 9 has no areas, so there is no year to choose and nothing to draw.
    auto empty = ui::MakeFuelForm(*m_env, app::FormRequest{"frmAreaLoadAdjust", "", {{"ActiveRegionName", "R9"},
                                                                                     {"ActiveRegionID", "9"}}});
    EXPECT_FALSE(chartShown(*empty));
    EXPECT_FALSE(empty->findChild<QPushButton*>("CmdAdjust")->isEnabled());
    auto region = ui::MakeFuelForm(*m_env, app::FormRequest{"frmAreaLoadAdjust", "", {{"ActiveRegionName", "R1"},
                                                                                      {"ActiveRegionID", "1"}}});
    EXPECT_TRUE(chartShown(*region)) << ::testing::PrintToString(m_prompt.Messages());
    EXPECT_TRUE(region->findChild<QPushButton*>("CmdAdjust")->isEnabled());
    // 4100 twips high without the chart, 8430 with it.
    EXPECT_EQ(empty->height(), 4100 / 15);
    // A pixel is 15 twips, and whole-number division drops the rest: 4100 / 15 gives 273, 8430 /
    // 15 gives 562.
    EXPECT_EQ(region->height(), 8430 / 15);

    // The percentages' arrows step within 50 to 150 and recompute the
    // targets; a typed percentage waits for the arrows.
    auto* peakPct = region->findChild<QLineEdit*>("TxtPeakPct");
    auto* energyPct = region->findChild<QLineEdit*>("TxtEnergyPct");
    ASSERT_NE(peakPct, nullptr);
    ASSERT_NE(energyPct, nullptr);
    EXPECT_EQ(peakPct->text(), "100");
    const QString oldPeak = region->findChild<QLineEdit*>("TxtOldPeak")->text();
    auto* targetPeak = region->findChild<QLineEdit*>("TxtTargetPeak");
    // At 100 per cent the target equals the original, which gives the starting point for the steps
    // below.
    EXPECT_EQ(targetPeak->text(), oldPeak);
    const auto arrow = [&](const char* upDown, const char* which) {
        region->findChild<QWidget*>(upDown)->findChild<QToolButton*>(which)->click();
    };
    // Typing alone leaves the target as it was. The arrow then starts from the typed 110, goes to
    // 111 and works out the target: an original peak of 100 would give 111.
    peakPct->setText("110");
    EXPECT_EQ(targetPeak->text(), oldPeak);
    arrow("PeakUpDown", "up");
    EXPECT_EQ(peakPct->text(), "111");
    // The expected text goes through the same number format as the form's, so the comparison does
    // not fail over decimals.
    EXPECT_EQ(targetPeak->text().toStdString(),
              app::GeneralSingle(static_cast<float>(oldPeak.toDouble() * 111 / 100.0)));
    // At either end of the range, 150 and 50, a further step leaves the value where it is.
    peakPct->setText("150");
    arrow("PeakUpDown", "up");
    EXPECT_EQ(peakPct->text(), "150");
    energyPct->setText("50");
    arrow("EnergyUpDown", "down");
    EXPECT_EQ(energyPct->text(), "50");
}

// A region with areas but no usable year lists neither; a run of "Adjust"
// leaves a typed percentage in its box.
TEST_F(FuelFormsUi, TheRegionalAdjustmentListsUsableChoicesAndKeepsTypedBoxes) {
    // Area 8 lies in region 2 and has no row in LoadAreaLoad, so the region has an area but no
    // year for it.
    m_context.CaseConnection.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (8, 'Z8', 2)");
    auto noYear = ui::MakeFuelForm(*m_env, app::FormRequest{"frmAreaLoadAdjust", "", {{"ActiveRegionName", "R2"},
                                                                                      {"ActiveRegionID", "2"}}});
    auto* areas = noYear->findChild<QComboBox*>("cmbArea");
    ASSERT_NE(areas, nullptr);
    EXPECT_EQ(areas->count(), 0);
    // The two choosers differ: the area list is empty but still enabled, while the year list is
    // disabled.
    EXPECT_TRUE(areas->isEnabled());
    EXPECT_FALSE(noYear->findChild<QComboBox*>("cmbYear")->isEnabled());

    auto region = ui::MakeFuelForm(*m_env, app::FormRequest{"frmAreaLoadAdjust", "", {{"ActiveRegionName", "R1"},
                                                                                      {"ActiveRegionID", "1"}}});
    auto* peakPct = region->findChild<QLineEdit*>("TxtPeakPct");
    region->findChild<QWidget*>("PeakUpDown")->findChild<QToolButton*>("up")->click();
    ASSERT_EQ(peakPct->text(), "101");
    peakPct->setText("120");  // typed: the targets stay those of 101
    m_prompt.ClearShown();
    ClickButton(region.get(), "CmdAdjust");
    ASSERT_FALSE(m_prompt.Messages().empty());
    EXPECT_EQ(m_prompt.Messages().back(), "Load curve adjusted!");
    EXPECT_EQ(peakPct->text(), "120");
    // The result box has been filled, so the run did its work and did not merely report success.
    EXPECT_NE(region->findChild<QLineEdit*>("txtResultPeak")->text(), "0");
}

// A year whose files have gone from LoadAreaLoad is told; the form keeps
// the statistics, the typed percentage and the chart it showed.
TEST_F(FuelFormsUi, TheRegionalAdjustmentKeepsItsFormWhenTheYearHasNoFiles) {
    auto region = ui::MakeFuelForm(*m_env, app::FormRequest{"frmAreaLoadAdjust", "", {{"ActiveRegionName", "R1"},
                                                                                      {"ActiveRegionID", "1"}}});
    auto* year = region->findChild<QComboBox*>("cmbYear");
    ASSERT_GT(year->count(), 0);
    auto* peakPct = region->findChild<QLineEdit*>("TxtPeakPct");
    peakPct->setText("120");
    // The boxes cover the history, the original and the target figures; their texts are compared
    // as a list, before against after.
    const QStringList boxes{"txtHistPeak", "txtHistEnergy", "TxtOldPeak", "TxtOldEnergy", "TxtTargetPeak"};
    QStringList before;
    for (const QString& b : boxes) before << region->findChild<QLineEdit*>(b)->text();
    // Guards the comparison: if the boxes held only zeros from the start, "unchanged" would prove
    // nothing.
    ASSERT_NE(before[0], "0");
    QStringList titles;
    for (const QGroupBox* box : region->findChildren<QGroupBox*>()) titles << box->title();
    // The rows vanish while the form is open, so the year chooser still offers a year that no
    // longer has files.
    m_context.CaseConnection.Execute("DELETE FROM LoadAreaLoad");
    m_prompt.ClearShown();
    // This is the signal for a choice made by the user, which comes even when the same year is
    // picked again; setting the index from code would not send it.
    emit year->activated(0);
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"Error in Table LoadAreaLoad!"});
    QStringList after;
    for (const QString& b : boxes) after << region->findChild<QLineEdit*>(b)->text();
    EXPECT_EQ(after, before);
    EXPECT_EQ(peakPct->text(), "120");
    QStringList titlesAfter;
    for (const QGroupBox* box : region->findChildren<QGroupBox*>()) titlesAfter << box->title();
    // The chart's frame keeps its title too, so the form has not gone over to the state without a
    // curve.
    EXPECT_EQ(titlesAfter, titles);
}

// The percentages are texts, taken as typed: one read from the area list's
// file keeps its fraction through a click on its row and "Apply Selected";
// the up-down arrows step to the next whole number within 0 to 200; a text
// that is no number reaches the list as typed.
TEST_F(FuelFormsUi, TheLoadCreationTakesThePercentagesAsTyped) {
    {
        std::ofstream csv(m_folder + "/Load_Profile_Creation.csv");
        csv << "LoadAreaID,LoadAreaName,RegionName,Peak,Energy\n7,Z7,R1,102.5,98.25\n";
    }
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"frmLoadAreaLoadCreating", "", {}});
    auto* peak = form->findChild<QLineEdit*>("txtPeak");
    auto* energy = form->findChild<QLineEdit*>("txtEnergy");
    ASSERT_NE(peak, nullptr);
    ASSERT_NE(energy, nullptr);
    // The boxes start at 100 whatever the file says; only a click on a row of the list fills them
    // from it.
    EXPECT_EQ(peak->text(), "100");
    m_prompt.QueuePath(m_folder + "/Load_Profile_Creation.csv");
    ClickButton(form.get(), "cmdImport");
    auto* list = form->findChild<QTableWidget*>("lvwLoadArea");
    ASSERT_EQ(list->rowCount(), 1);
    list->selectRow(0);  // a click selects its row
    // The signal is sent by hand after the row has been selected, as a real click would do both.
    // The fractions 102.5 and 98.25 must arrive unrounded.
    emit list->cellClicked(0, 1);
    EXPECT_EQ(peak->text(), "102.5");
    EXPECT_EQ(energy->text(), "98.25");
    // "Apply Selected" goes by the ticks, not by the highlighted row, so the box in column 0 is
    // ticked first.
    list->item(0, 0)->setCheckState(Qt::Checked);
    ClickButton(form.get(), "cmdApply");
    EXPECT_EQ(list->item(0, 3)->text(), "102.5");
    EXPECT_EQ(list->item(0, 4)->text(), "98.25");

    const auto arrow = [&](const char* upDown, const char* which) {
        form->findChild<QWidget*>(upDown)->findChild<QToolButton*>(which)->click();
    };
    // One press of an arrow: the text typed before it and the text expected after it.
    struct Step {
        const char* upDown;
        const char* which;
        QString before;
        QString after;
    };
    // The step goes to the neighbouring whole number and does not add 1: 102.5 goes up to 103 and
    // down to 102. At 200 and at 0 the value stays.
    for (const Step& s : {Step{"UpDown1", "up", "102.5", "103"}, Step{"UpDown1", "down", "102.5", "102"},
                          Step{"UpDown1", "up", "200", "200"}, Step{"UpDown1", "down", "0", "0"},
                          // no number: from the arrows' last value, 0
                          Step{"UpDown1", "up", "abc", "1"}, Step{"UpDown2", "up", "98.25", "99"}}) {
        QLineEdit* box = std::string(s.upDown) == "UpDown1" ? peak : energy;
        box->setText(s.before);
        arrow(s.upDown, s.which);
        EXPECT_EQ(box->text(), s.after) << s.upDown << " " << s.which << " from " << s.before.toStdString();
    }

    peak->setText("1o5");
    // The tick is removed first, to show that "Apply All" reaches the row without it.
    list->item(0, 0)->setCheckState(Qt::Unchecked);
    ClickButton(form.get(), "cmdApplyAll");
    EXPECT_EQ(list->item(0, 3)->text(), "1o5");
    EXPECT_EQ(list->item(0, 0)->checkState(), Qt::Unchecked);  // "Apply All" keeps the ticks as they are

    // A cancelled import keeps the ticks; a click that leaves no item
    // selected keeps the boxes' texts.
    list->item(0, 0)->setCheckState(Qt::Checked);
    // An empty optional plays the file dialog being cancelled.
    m_prompt.QueuePath(std::nullopt);
    ClickButton(form.get(), "cmdImport");
    EXPECT_EQ(list->item(0, 0)->checkState(), Qt::Checked);
    // With nothing selected, the click has no row to read from, so the typed 77 has to stay.
    list->clearSelection();
    peak->setText("77");
    emit list->cellClicked(0, 1);
    EXPECT_EQ(peak->text(), "77");
}

// The area list keeps its items sorted by its column's text without regard to
// letter case; header clicks share one direction: ascending at the first
// click, then alternating whatever column is clicked.
TEST_F(FuelFormsUi, TheLoadCreationListSortsWithOneDirection) {
    // At opening too: the areas as their names sort without regard to case.
    m_context.CaseConnection.Execute(
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (8, 'b8', 1), (9, 'A9', 1)");
    {
        // A comparison by character codes would put the capital Z before the small b and give "A9
        // Z7 b8".
        auto opened = ui::MakeFuelForm(*m_env, app::FormRequest{"frmLoadAreaLoadCreating", "", {}});
        auto* list = opened->findChild<QTableWidget*>("lvwLoadArea");
        QString names;
        for (int i = 0; i < list->rowCount(); ++i) names += list->item(i, 1)->text() + " ";
        EXPECT_EQ(names.trimmed().toStdString(), "A9 b8 Z7");
    }
    {
        std::ofstream csv(m_folder + "/Load_Profile_Creation.csv");
        // The lines are neither in name order nor in ID order, so the list has to sort them
        // itself: by name A, b, C, which are the IDs 10, 2 and 3.
        csv << "LoadAreaID,LoadAreaName,RegionName,Peak,Energy\n2,b,R1,100,100\n10,A,R2,100,100\n3,C,R1,100,100\n";
    }
    auto form = ui::MakeFuelForm(*m_env, app::FormRequest{"frmLoadAreaLoadCreating", "", {}});
    m_prompt.QueuePath(m_folder + "/Load_Profile_Creation.csv");
    ClickButton(form.get(), "cmdImport");
    auto* list = form->findChild<QTableWidget*>("lvwLoadArea");
    ASSERT_EQ(list->rowCount(), 3);
    const auto column = [&](int c) {
        QString s;
        for (int i = 0; i < list->rowCount(); ++i) s += list->item(i, c)->text() + " ";
        return s.trimmed();
    };
    EXPECT_EQ(column(1).toStdString(), "A b C");
    // Area 3 selected and current: its item keeps both wherever it moves.
    list->setCurrentCell(2, 1);
    // Reads the selection through the IDs, so the check holds whichever row the item has moved to.
    const auto selectedIds = [&] {
        QString s;
        for (int i = 0; i < list->rowCount(); ++i)
            if (list->item(i, 0)->isSelected()) s += list->item(i, 0)->text() + " ";
        return s.trimmed().toStdString();
    };
    struct HeaderClick {
        int column;
        const char* shown;
    };
    // IDs sort as texts, so "10" comes before "2". The clicks run ascending, descending,
    // ascending, descending. In the last one R2 comes first with ID 10, and the two R1 rows keep
    // the order they had.
    for (const HeaderClick& k : {HeaderClick{0, "10 2 3"}, HeaderClick{1, "3 2 10"}, HeaderClick{1, "10 2 3"}, HeaderClick{2, "10 2 3"}}) {
        emit list->horizontalHeader()->sectionClicked(k.column);
        EXPECT_EQ(column(0).toStdString(), k.shown) << "click on column " << k.column;
        EXPECT_EQ(selectedIds(), "3") << "click on column " << k.column;
        // The current row number changes with the order, but it must still lead to the item with
        // ID 3.
        EXPECT_EQ(list->item(list->currentRow(), 0)->text(), "3") << "click on column " << k.column;
    }
}


// The fixed labels and frame captions of the group and adjustment dialogs
// are the forms' own; their boxes carry no captions of their own.
TEST_F(FuelFormsUi, TheGroupAndAdjustmentDialogsShowOnlyTheirOwnLabels) {
    // Takes the labels without an object name and the titles of the frames, the latter in brackets
    // so that the two kinds cannot be confused. It is a set, so a text that occurs twice, like
    // "x", counts once.
    const auto fixedTexts = [](const QWidget& form) {
        std::set<std::string> texts;
        for (const QLabel* l : form.findChildren<QLabel*>())
            if (l->objectName().isEmpty() && !l->text().isEmpty()) texts.insert(l->text().toStdString());
        for (const QGroupBox* b : form.findChildren<QGroupBox*>())
            if (!b->title().isEmpty()) texts.insert("[" + b->title().toStdString() + "]");
        return texts;
    };
    using Texts = std::set<std::string>;
    auto group = ui::MakeFuelForm(*m_env, app::FormRequest{"frmFuelGroup", "", {{"ActiveFuelGroupName", "G3"}}});
    ASSERT_NE(group, nullptr);
    Texts groupTexts = fixedTexts(*group);
    // This title depends on the opened group, so it is taken out before the fixed texts are
    // compared; nothing else may remain.
    std::erase_if(groupTexts, [](const std::string& t) { return t.starts_with("[Fuel Group:"); });
    EXPECT_EQ(groupTexts, Texts{});
    // The note has an object name and is therefore not among the collected texts, so it is checked
    // on its own.
    const auto* note = group->findChild<QLabel*>("Label7");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "*  Probability Distribution Function Options: 0 - Uniform; 1 - Normal; 2 - LogNormal");

    auto regional = ui::MakeFuelForm(*m_env, app::FormRequest{"frmAreaLoadAdjust", "", {{"ActiveRegionName", "R1"},
                                                                                        {"ActiveRegionID", "1"}}});
    ASSERT_NE(regional, nullptr);
    Texts regionalTexts = fixedTexts(*regional);
    std::erase_if(regionalTexts, [](const std::string& t) { return t.starts_with("Load Curve for Area"); });
    // The comparison is exact both ways: an extra caption fails as well as a missing one.
    EXPECT_EQ(regionalTexts, (Texts{"Max adjustment at:", "Original Statistics         %", "Target Statistics",
                                    "Result Statistics", "x", "=", "[Original Area Load Statistics]",
                                    "[Regional Load Adjustment Conditions and Targets]",
                                    "[Adjusted Area Load Characteristics]",
                                    "[Load profile for the selected area and year]"}));
    // Each target row reads as an equation: original x percent = target.
    {
        auto* targets = regional->findChild<QLineEdit*>("TxtOldPeak")->parentWidget();
        auto* grid = qobject_cast<QGridLayout*>(targets->layout());
        ASSERT_NE(grid, nullptr);
        // Gives row and column of a widget in the grid; the spans are not needed.
        const auto columnOf = [grid](QWidget* w) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(grid->indexOf(w), &row, &column, &rowSpan, &columnSpan);
            return std::make_pair(row, column);
        };
        for (const char* old : {"TxtOldPeak", "TxtOldEnergy"}) {
            const auto [row, column] = columnOf(regional->findChild<QLineEdit*>(old));
            std::vector<std::string> signs;
            // Goes to the right from the original value and collects only unnamed labels, so the
            // boxes and named labels in between are passed over. An empty cell has no item, and an
            // item without a widget is skipped too.
            for (int c = column + 1; c < grid->columnCount(); ++c)
                if (auto* item = grid->itemAtPosition(row, c); item && item->widget())
                    if (auto* l = qobject_cast<QLabel*>(item->widget()); l && l->objectName().isEmpty())
                        signs.push_back(l->text().toStdString());
            // The order counts here, unlike in the set above: first the times sign, then the
            // equals sign.
            EXPECT_EQ(signs, (std::vector<std::string>{"x", "="})) << old;
        }
    }

    std::vector<float> profile = app::ReadEEIFile(m_folder + "/Load_Z7_2020.dat").sections[0].hours;
    // This dialog is built directly from the hours of the area's file; all its captions are fixed,
    // so nothing has to be taken out before the comparison.
    ui::LoadAdjustDialog adjust(*m_env, profile);
    EXPECT_EQ(fixedTexts(adjust),
              (Texts{"Maximum adjustment for:", "[Load characteristics before adjustment]", "[Adjustment targets]",
                     "[Load characteristics after adjustment]", "[Adjustment criteria]", "[Weekly Load Profile]"}));
}


}  // namespace
