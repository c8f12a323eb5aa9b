// The market editors' forms on the six-bus case: each opens, shows its data,
// drives its model and saves its picture.
#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/ui/ColumnWidths.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/PointerPrompt.h"
#include "app/ui/Screenshot.h"
#include "app/ui/market/MarketForms.h"
#include "app/ui/shell/BusyPointer.h"

namespace tq::test {

// Opens the market editors on a seeded case, works their widgets and checks the lists, the
// messages and the tables behind them. SetUp gives two pricing zones, generators G5 and G6,
// wheeling charges W_A and W_B and bus 101 as the reference bus; tests that need another case
// change it with a script before they build the form. The tariff dialog keeps its changes in a
// transaction that OK commits and Cancel, answered with Yes, takes back. Prompts are answered
// through queued replies, which must be waiting before the click that asks.
class MarketFormsUi : public NetworkFormsUi {
protected:
    void SetUp() override {
        NetworkFormsUi::SetUp();
        // PricingZone is emptied first so that the two zones have IDs 1 and 2 and a new one gets
        // 3. W_A is the charge with definitions and an exempt generator, G5 at 0.25; W_B has
        // neither, which is why tests that want an empty exemption list open charge 2. The
        // generators lie in different load areas, 1 and 3.
        Db().ExecuteScript(
            "DELETE FROM PricingZone; INSERT INTO PricingZone (PricingZoneID, PricingZoneName) VALUES (1,'North'),"
            "(2,'South');"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID, "
            "PSSEMaxCap, InitialDispatch, ServiceStatus) VALUES (5,'G5',101,'1',1,1,100,20,-1),(6,'G6',201,'1',2,3,50,"
            "10,-1);"
            "INSERT INTO WheelingCharge (ID, Name, Monitored, ForwardTariff) VALUES (1,'W_A',-1,2),(2,'W_B',0,0);"
            "INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (1,11,1),(1,22,3);"
            "INSERT INTO WheelingExempt (ID, GeneratorKey, ExemptPercentage) VALUES (1,5,0.25);"
            "INSERT INTO DistributedReference (BusID, Weight) VALUES (101, 1); UPDATE Bus SET Type = 1;");
    }
    ui::MarketEnv Env() { return ui::MarketEnv{nullptr, m_context, m_prompt, m_openers}; }
};

TEST_F(MarketFormsUi, RegisteredUnderTheMenuNames) {
    ui::RegisterMarketForms(nullptr, m_context, m_prompt, m_openers);
    for (const char* name : {"VirtualBidCreateRTCase", "frmBidMarkupSetting", "frmEditPricingZone", "frmTariff", "frmMonitoredWheelCharge", "frmEditDistrRefBus"})
        EXPECT_TRUE(m_openers.Has(name)) << name;
}

// The lists and the branch grid show their columns at the forms' widths in
// twips (15 to a pixel), the last column not stretched.
TEST_F(MarketFormsUi, ListsTakeTheirTwipWidths) {
    ui::PricingZoneForm zones(Env());
    ui::DistrRefBusForm reference(Env());
    ui::TariffForm tariff(Env());
    struct Case {
        const char* name;
        std::vector<int> pixels;
        std::vector<int> shown;
        bool stretches;
    };
    const auto* grid = tariff.findChild<QTableWidget*>("DataGrid1");
    ASSERT_NE(grid, nullptr);
    // Column 11 of DataGrid1 is expected at 0 because it is hidden; the tariff tests read the
    // row's key from it.
    const std::vector<Case> cases = {
        {"ListView1", {123}, ColumnPixels(zones.List()), LastColumnStretches(zones.List())},
        {"lvwAvailableBus", {66, 80, 66}, ColumnPixels(reference.Available()), LastColumnStretches(reference.Available())},
        {"lvwSelectedBus", {53, 66, 53, 53}, ColumnPixels(reference.Selected()), LastColumnStretches(reference.Selected())},
        {"DataGrid1", {60, 60, 33, 40, 40, 66, 66, 66, 66, 46, 46, 0}, ColumnPixels(grid), LastColumnStretches(grid)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.shown, c.pixels) << c.name;
        EXPECT_FALSE(c.stretches) << c.name;
    }
}

TEST_F(MarketFormsUi, PricingZoneFormScreenshot) {
    ui::PricingZoneForm form(Env());
    ASSERT_EQ(form.List()->topLevelItemCount(), 2);
    // The click on Add asks for the name at once, so the answer must be waiting.
    m_prompt.QueueText("West");
    ClickButton(&form, "cmdAdd");
    ASSERT_EQ(form.List()->topLevelItemCount(), 3);
    EXPECT_EQ(form.List()->topLevelItem(2)->text(0), "West");
    EXPECT_TRUE(form.List()->topLevelItem(2)->isSelected());
    // Count returns the value the query yields, so it reads the new ID here: the next after 1 and
    // 2.
    EXPECT_EQ(Count("SELECT PricingZoneID FROM PricingZone WHERE PricingZoneName = 'West'"), 3);
    ShowForScreenshot(form, "market_pricing_zone");
}

TEST_F(MarketFormsUi, DistrRefBusFormScreenshot) {
    ui::DistrRefBusForm form(Env());
    ASSERT_EQ(form.Selected()->topLevelItemCount(), 1);
    form.Search();
    EXPECT_GT(form.Available()->topLevelItemCount(), 0);
    form.Available()->topLevelItem(form.Available()->topLevelItemCount() - 1)->setSelected(true);  // not 101
    ClickButton(&form, "cmdAdd");
    EXPECT_EQ(form.Selected()->topLevelItemCount(), 2);
    EXPECT_EQ(form.findChild<QLabel*>("labSelectedBus")->text(), "Distributed Reference Buses: 2");
    ShowForScreenshot(form, "market_distributed_reference_bus");
    ClickButton(&form, "cmdOK");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DistributedReference"), 2);
}

// A header click moves the rows and keeps them selected, in the clicked list
// and in the other one.
TEST_F(MarketFormsUi, DistrRefBusSortKeepsTheSelectedRows) {
    ui::DistrRefBusForm form(Env());
    form.Search();
    QTreeWidget* available = form.Available();
    ASSERT_GT(available->topLevelItemCount(), 1);
    QTreeWidgetItem* last = available->topLevelItem(available->topLevelItemCount() - 1);
    last->setSelected(true);
    // The bus text is kept, not the item pointer, since a sort may rebuild the rows and leave the
    // pointer dangling.
    const QString bus = last->text(0);
    form.Selected()->topLevelItem(0)->setSelected(true);
    // The first click sorts ascending and the second descending, and the selection must survive
    // each.
    for (int click = 0; click < 2; ++click) {
        emit available->header()->sectionClicked(0);
        ASSERT_EQ(available->selectedItems().size(), 1) << click;
        EXPECT_EQ(available->selectedItems()[0]->text(0), bus) << click;
        EXPECT_EQ(form.Selected()->selectedItems().size(), 1) << click;
    }
    EXPECT_EQ(available->topLevelItem(0)->text(0), bus);  // descending after the second click
    // ">" moves the selected candidate; the reference row stays selected.
    const QString reference = form.Selected()->selectedItems()[0]->text(0);
    ClickButton(&form, "cmdAdd");
    EXPECT_TRUE(available->selectedItems().empty());
    ASSERT_EQ(form.Selected()->selectedItems().size(), 1);
    EXPECT_EQ(form.Selected()->selectedItems()[0]->text(0), reference);
}

TEST_F(MarketFormsUi, TariffFormScreenshot) {
    {
        ui::TariffForm form(Env());
        ClickButton(&form, "cmdShowList");
        EXPECT_EQ(form.Grid()->rowCount(), 6);
        form.findChild<QLineEdit*>("txtTariff1")->setText("1.5");
        form.findChild<QLineEdit*>("txtTariff2")->setText("2");
        ClickButton(&form, "cmdApply");
        // Column 9 shows TariffFrom and column 10 TariffTo.
        EXPECT_EQ(form.Grid()->item(0, 9)->text(), "1.5");
        // Apply has already written to the tables, so the query sees six rows while the dialog is
        // open.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE TariffFrom = 1.5"), 6);
        ShowForScreenshot(form, "market_tariff");
        // Cancel asks before it drops the changes; Yes rolls them back, and the count after the
        // block is 0.
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        ClickButton(&form, "cmdCancel");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE TariffFrom = 1.5"), 0);
    {
        ui::TariffForm form(Env());
        form.Method()->setCurrentIndex(1);
        ClickButton(&form, "cmdShowList");
        EXPECT_EQ(form.Grid()->rowCount(), 3);
        // A tariff typed into a cell reaches the table through OK without Apply, for that one
        // branch.
        form.Grid()->item(0, 10)->setText("4");
        ClickButton(&form, "cmdOK");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE TariffTo = 4"), 1);
    // Neither Cancel nor OK may leave a transaction open behind the dialog.
    EXPECT_EQ(Db().TransDepth(), 0);
}

TEST_F(MarketFormsUi, TariffTieTickCountsOnlyAtTheNextShow) {
    ui::TariffForm form(Env());
    form.Method()->setCurrentIndex(4);
    // Area 1 is the second area, Area 2 the first: the tie between them runs
    // from Area 2 to Area 1.
    auto* first = form.findChild<QComboBox*>("cmbFromArea");
    ASSERT_GT(first->count(), 1);
    // The areas are chosen against the direction of the tie: from Area 1 to Area 2, while it runs
    // from Area 2 to Area 1.
    first->setCurrentIndex(1);
    form.findChild<QComboBox*>("cmbToArea")->setCurrentIndex(0);
    ClickButton(&form, "cmdShowList");
    const int both = form.Grid()->rowCount();
    ASSERT_GT(both, 0);
    // Ticking leaves the rows shown and Apply as they are.
    form.findChild<QCheckBox*>("chkUniDirection")->setChecked(true);
    EXPECT_EQ(form.Grid()->rowCount(), both);
    EXPECT_TRUE(form.findChild<QPushButton*>("cmdApply")->isEnabled());
    ClickButton(&form, "cmdShowList");
    // With the tick, the row whose direction is the reverse of the choice falls out, so fewer
    // remain.
    EXPECT_LT(form.Grid()->rowCount(), both);
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdCancel");
}

// Apply sets the tariffs on the rows where they stand: a grid sorted by a
// heading keeps its order, and the first row becomes the current one.
TEST_F(MarketFormsUi, TariffApplyKeepsTheSortAndReturnsToTheFirstRow) {
    ui::TariffForm form(Env());
    QTableWidget* grid = form.Grid();
    ClickButton(&form, "cmdShowList");
    // Column 11 holds a key of the branch, so the list of its texts tells the order of the rows
    // apart from the values shown in them.
    const auto keys = [&] {
        std::vector<QString> v;
        for (int r = 0; r < grid->rowCount(); ++r) v.push_back(grid->item(r, 11)->text());
        return v;
    };
    const std::vector<QString> byBranch = keys();
    ASSERT_GT(byBranch.size(), 1u);
    // The current cell is put on the last row so that a return to the first can be seen.
    grid->setCurrentCell(grid->rowCount() - 1, 9);
    emit grid->horizontalHeader()->sectionClicked(1);  // ToBus
    const std::vector<QString> sorted = keys();
    // If the sort happened to leave the order as it was, the check after Apply could not tell a
    // kept sort from a lost one.
    ASSERT_NE(sorted, byBranch);
    EXPECT_EQ(grid->currentRow(), 0);  // the re-sorted rows stand on their first row
    grid->setCurrentCell(grid->rowCount() - 1, 9);
    form.findChild<QLineEdit*>("txtTariff1")->setText("2.5");
    form.findChild<QLineEdit*>("txtTariff2")->setText("3");
    ClickButton(&form, "cmdApply");
    EXPECT_EQ(keys(), sorted);
    for (int r = 0; r < grid->rowCount(); ++r) {
        EXPECT_EQ(grid->item(r, 9)->text(), "2.5");
        EXPECT_EQ(grid->item(r, 10)->text(), "3");
    }
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), 9);
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdCancel");
}

// Show and Apply set the columns' widths again and stand on the first row;
// picking the entry already shown, of the method or of a parameter, empties
// the grid and disables Apply.
TEST_F(MarketFormsUi, TariffShowAndApplySetTheWidthsAndRepickingResets) {
    ui::TariffForm form(Env());
    QTableWidget* grid = form.Grid();
    const int fromBusWidth = grid->columnWidth(0);
    auto* apply = form.findChild<QPushButton*>("cmdApply");
    // Show runs first because Apply works on the rows it lists; the tariff boxes are filled only
    // for the second step.
    for (const char* step : {"cmdShowList", "cmdApply"}) {
        if (std::string(step) == "cmdApply") {
            form.findChild<QLineEdit*>("txtTariff1")->setText("1");
            form.findChild<QLineEdit*>("txtTariff2")->setText("1");
        }
        grid->setColumnWidth(0, fromBusWidth + 40);
        if (grid->rowCount() > 0) grid->setCurrentCell(grid->rowCount() - 1, 0);
        ClickButton(&form, step);
        EXPECT_EQ(grid->columnWidth(0), fromBusWidth) << step;
        EXPECT_TRUE(grid->isColumnHidden(11)) << step;
        ASSERT_GT(grid->rowCount(), 1) << step;
        EXPECT_EQ(grid->currentRow(), 0) << step;
    }
    struct Case {
        const char* combo;
        int method;
    };
    // The first case picks the method again, the other two a parameter of method 1 and of method
    // 5.
    for (const Case& c : {Case{"cmbSelect", 1}, Case{"cmbArea", 1}, Case{"cmbFromRegion", 5}}) {
        form.Method()->setCurrentIndex(c.method);
        if (c.method == 5) form.findChild<QComboBox*>("cmbToRegion")->setCurrentIndex(1);
        ClickButton(&form, "cmdShowList");
        ASSERT_GT(form.Grid()->rowCount(), 0) << c.combo;
        ASSERT_TRUE(apply->isEnabled()) << c.combo;
        auto* combo = form.findChild<QComboBox*>(c.combo);
        // Setting the current index to itself sends no signal, whereas a user who picks the shown
        // entry sets off activated; emitting it stands for that pick.
        emit combo->activated(combo->currentIndex());
        EXPECT_EQ(form.Grid()->rowCount(), 0) << c.combo;
        EXPECT_FALSE(apply->isEnabled()) << c.combo;
    }
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdCancel");
}

// Every branch shows in DataGrid1, the branches of the other methods in
// DataGrid2; one grid is visible at a time. Voltages and tariffs show as
// single-precision numbers, and a voltage picked finds its buses.
TEST_F(MarketFormsUi, TariffGridsByMethodAndSingleTexts) {
    // Values that show the rounding: in single precision, written with seven digits, 0.123456789
    // becomes 0.1234568 and 12345.678 becomes 12345.68, while 13.8 stays free of trailing digits.
    Db().ExecuteScript("UPDATE Bus SET BaseKV = 13.8; UPDATE Branch SET TariffFrom = 0.123456789, TariffTo = 12345.678;");
    ui::TariffForm form(Env());
    // A child of a hidden window is never visible, so the isVisible checks need the form shown.
    form.show();
    auto* all = form.findChild<QTableWidget*>("DataGrid1");
    auto* some = form.findChild<QTableWidget*>("DataGrid2");
    ASSERT_NE(all, nullptr);
    ASSERT_NE(some, nullptr);
    EXPECT_EQ(all->rowCount(), 0);
    EXPECT_EQ(some->rowCount(), 0);
    struct Case {
        int method;
        QTableWidget* shown;
        QTableWidget* hidden;
    };
    // Method 0 comes twice, first and last, so the way back from DataGrid2 to DataGrid1 is
    // covered; 3 to 1 stays within DataGrid2.
    for (const Case& c : {Case{0, all, some}, Case{3, some, all}, Case{1, some, all}, Case{0, all, some}}) {
        form.Method()->setCurrentIndex(c.method);
        ClickButton(&form, "cmdShowList");
        EXPECT_EQ(form.Grid(), c.shown) << c.method;
        EXPECT_TRUE(c.shown->isVisible()) << c.method;
        EXPECT_FALSE(c.hidden->isVisible()) << c.method;
        ASSERT_GT(c.shown->rowCount(), 0) << c.method;
        EXPECT_EQ(c.shown->item(0, 3)->text(), "13.8") << c.method;
        EXPECT_EQ(c.shown->item(0, 9)->text(), "0.1234568") << c.method;
        EXPECT_EQ(c.shown->item(0, 10)->text(), "12345.68") << c.method;
    }
    auto* kv = form.findChild<QComboBox*>("cmbKV");
    ASSERT_EQ(kv->count(), 1);
    EXPECT_EQ(kv->itemText(0), "13.8");
    form.Method()->setCurrentIndex(3);
    ClickButton(&form, "cmdShowList");
    // 13.8 has no exact binary form, so single- and double-precision values of it differ; the
    // search must still find all six branches.
    EXPECT_EQ(some->rowCount(), 6);
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdCancel");
}

// The tariff dialog checks its input before the hourglass: every refusal is
// shown with the normal pointer, and no command leaves the hourglass behind.
TEST_F(MarketFormsUi, TariffRefusalsComeBeforeTheHourglass) {
    struct Case {
        int method;       // selection method
        const char* t1;   // normal-flow tariff ("" : not applied)
        const char* t2;
        const char* message;
    };
    const Case cases[] = {
        {4, "", "", "Area 1 and Area 2 cannot be the same!"},
        {0, "x", "1", "One or both of the tariffs are not real numbers!"},
        {0, "1", "-2", "One or both of the tariffs are negative numbers!"},
    };
    // Each case has its own prompt, so the size check counts the messages of that case alone;
    // Env() would hand the form the shared m_prompt.
    for (const Case& c : cases) {
        PointerPrompt prompt;
        ui::TariffForm form(ui::MarketEnv{nullptr, m_context, prompt, m_openers});
        form.Method()->setCurrentIndex(c.method);
        if (c.method == 4) {
            form.findChild<QComboBox*>("cmbFromArea")->setCurrentIndex(0);
            form.findChild<QComboBox*>("cmbToArea")->setCurrentIndex(0);
        }
        ClickButton(&form, "cmdShowList");
        if (*c.t1) {
            form.findChild<QLineEdit*>("txtTariff1")->setText(c.t1);
            form.findChild<QLineEdit*>("txtTariff2")->setText(c.t2);
            ClickButton(&form, "cmdApply");
        }
        ASSERT_EQ(prompt.shown.size(), 1u) << c.message;
        // Each record pairs the message with whether the hourglass was up when it was shown.
        EXPECT_EQ(prompt.shown[0].first, c.message);
        EXPECT_FALSE(prompt.shown[0].second) << c.message;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.message;
        prompt.QueueAnswer(app::MsgResult::Yes);
        ClickButton(&form, "cmdCancel");
    }
}

// The menu's hourglass stays over the tariff dialog until a step of the
// dialog gives the normal pointer back (a refused Show does not), or until
// the dialog goes.
TEST_F(MarketFormsUi, TariffDialogKeepsTheMenuHourglassUntilGivenBack) {
    // With show true a successful Show ends the hourglass while the dialog is open; with false
    // nothing does before the destructor.
    for (const bool show : {true, false}) {
        {
            ui::TariffForm form(Env());
            // The pointer is handed over as a temporary, so the dialog is left as its owner and
            // the hourglass lasts until the dialog releases it.
            form.HoldMenuPointer(std::make_shared<ui::BusyPointer>());
            EXPECT_NE(QApplication::overrideCursor(), nullptr);
            form.Method()->setCurrentIndex(4);
            form.findChild<QComboBox*>("cmbFromArea")->setCurrentIndex(0);
            form.findChild<QComboBox*>("cmbToArea")->setCurrentIndex(0);
            m_prompt.QueueAnswer(app::MsgResult::OK);
            ClickButton(&form, "cmdShowList");  // refused: the hourglass stays
            EXPECT_NE(QApplication::overrideCursor(), nullptr);
            if (show) {
                form.Method()->setCurrentIndex(0);
                ClickButton(&form, "cmdShowList");
                EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            }
        }
        // Outside the block the dialog is destroyed, and with it the last hold on the hourglass.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << show;
    }
}

// OK refused by a check keeps the editor open; OK ended by an error closes
// it after the message, with nothing written.
TEST_F(MarketFormsUi, WheelingEditorOkAfterARefusalAndAfterAnError) {
    // staysOpen tells the two ends apart: a failed check returns to the editor, while text that is
    // no number raises an error that closes it.
    const struct {
        const char* box;
        const char* text;
        const char* message;
        bool staysOpen;
    } cases[] = {
        {"TxtWheelingChargeName", "", "The wheeling charge name is empty!", true},
        {"TxtForwardMW2", "abc", "13 Type mismatch", false},
    };
    for (const auto& c : cases) {
        ui::WheelingChargeEditForm editor(Env(), "W_A", false);
        ASSERT_TRUE(editor.Loaded());
        editor.show();
        auto* box = editor.findChild<QLineEdit*>(c.box);
        ASSERT_NE(box, nullptr) << c.box;
        box->setText(c.text);
        // Earlier rounds leave their messages in m_prompt; cleared, it can only hold those of this
        // OK.
        m_prompt.ClearShown();
        ClickButton(&editor, "CmdOK");
        ASSERT_FALSE(m_prompt.Messages().empty()) << c.box;
        // rfind with position 0 finds a match only at the start, so this compares the beginning
        // and lets the message go on after it.
        EXPECT_EQ(m_prompt.Messages().back().rfind(c.message, 0), 0u) << m_prompt.Messages().back();
        EXPECT_EQ(editor.isVisible(), c.staysOpen) << c.box;
        // The row must still carry the old name after both endings; the first round tried to empty
        // it.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM WheelingCharge WHERE ID = 1 AND Name = 'W_A'"), 1);
    }
}

TEST_F(MarketFormsUi, WheelingFormsScreenshot) {
    ui::MonitoredWheelChargeForm form(Env());
    ASSERT_EQ(form.Charges()->topLevelItemCount(), 2);
    EXPECT_EQ(form.Charges()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(form.Charges()->topLevelItem(0)->text(4), "North");
    EXPECT_EQ(form.findChild<QLabel*>("LabelWheelingNumber")->text(), "Branch Number: 1");
    // The tick is stored as it changes; no OK is clicked before the query reads 0.
    form.Charges()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Count("SELECT Monitored FROM WheelingCharge WHERE ID = 1"), 0);
    ShowForScreenshot(form, "market_wheeling_monitoring");

    ui::WheelingChargeEditForm editor(Env(), "W_A", false);
    ASSERT_TRUE(editor.Loaded());
    EXPECT_EQ(editor.findChild<QLabel*>("Label9")->text(),
              "Branches and directions for this wheeling charge: (Branch Number 1)");
    // The form's own labels only: the ten tariff boxes carry none.
    std::set<std::string> labels;
    // Labels without an object name are collected as a set, so order and repeats do not matter but
    // any extra text makes the comparison fail.
    for (const QLabel* l : editor.findChildren<QLabel*>())
        if (l->objectName().isEmpty() && !l->text().isEmpty()) labels.insert(l->text().toStdString());
    ASSERT_NE(editor.findChild<QLabel*>("Label1"), nullptr);
    // The caption ends in the fixed letter W because the name field holds the rest of the name,
    // such as _A for W_A.
    EXPECT_EQ(editor.findChild<QLabel*>("Label1")->text(), "Wheeling Charge Name: W");
    EXPECT_EQ(labels, (std::set<std::string>{"Type of Wheeling Interface:",
                                             "From Areas/Regions:", "To Areas/Regions:", "Areas:", "Regions:"}));
    ShowForScreenshot(editor, "market_wheeling_charge_edit");

    // Charge 1 has one exempt generator in the case, G5, so the grid opens with one row.
    ui::GeneratorExemptForm exempt(Env(), 1);
    EXPECT_EQ(exempt.findChild<QTableWidget*>("MSFlexGridGeneratorExempt")->rowCount(), 1);
    ShowForScreenshot(exempt, "market_generator_exempt");
}

// Two areas of one name: each entry of "Areas:" filters by its own area.
TEST_F(MarketFormsUi, ExemptAreaEntriesOfOneNameFilterTheirOwnArea) {
    // Areas 1 and 2 now share the name N, and G7 is added in area 2, so a filter by name would
    // return G5 and G7 for either entry.
    Db().ExecuteScript(
        "UPDATE LoadArea SET LoadAreaName = 'N' WHERE LoadAreaID IN (1, 2);"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID, "
        "PSSEMaxCap) VALUES (7,'G7',104,'1',1,2,10);");
    // Charge 2 has no exempt generators, so none is missing from the list on offer.
    ui::GeneratorExemptForm exempt(Env(), 2);
    auto* areas = exempt.findChild<QListWidget*>("AreaList");
    auto* generators = exempt.findChild<QTreeWidget*>("ListViewGenerators");
    ASSERT_NE(areas, nullptr);
    ASSERT_NE(generators, nullptr);
    ASSERT_EQ(areas->count(), 4);
    ASSERT_EQ(areas->item(1)->text(), "N");
    ASSERT_EQ(areas->item(2)->text(), "N");
    // Each call first clears the earlier selection, then selects the given rows and refreshes. The
    // names come back as a set, so the order of the list plays no part.
    const auto listed = [&](std::initializer_list<int> rows) {
        for (int i = 0; i < areas->count(); ++i) areas->item(i)->setSelected(false);
        for (int r : rows) areas->item(r)->setSelected(true);
        exempt.findChild<QPushButton*>("cmdRefreshgenerator")->click();
        std::set<std::string> names;
        for (int i = 0; i < generators->topLevelItemCount(); ++i)
            names.insert(generators->topLevelItem(i)->text(0).toStdString());
        return names;
    };
    const std::set<std::string> first = listed({1}), second = listed({2});
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(second.size(), 1u);
    EXPECT_NE(first, second);
    EXPECT_EQ(listed({1, 2}), (std::set<std::string>{"G5", "G7"}));
    // Row 0 is All: G6 in area 3 appears as well.
    EXPECT_EQ(listed({0}), (std::set<std::string>{"G5", "G6", "G7"}));
}

// The generator list takes several rows but ">" moves its current item
// only; one click on a percentage cell opens the cell's editor.
TEST_F(MarketFormsUi, ExemptGeneratorsMoveOneAtATimeAndPercentagesOpenOnAClick) {
    Db().ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID, "
        "PSSEMaxCap) VALUES (7,'G7',101,'2',1,1,30);");
    ui::GeneratorExemptForm exempt(Env(), 2);
    exempt.show();
    auto* generators = exempt.findChild<QTreeWidget*>("ListViewGenerators");
    auto* grid = exempt.findChild<QTableWidget*>("MSFlexGridGeneratorExempt");
    ASSERT_NE(generators, nullptr);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(generators->selectionMode(), QAbstractItemView::ExtendedSelection);
    ASSERT_EQ(generators->topLevelItemCount(), 3);
    generators->topLevelItem(0)->setSelected(true);
    // The Select flag makes row 2 current without clearing row 0, so two rows are selected and one
    // is current; moving the whole selection would give two grid rows.
    generators->setCurrentItem(generators->topLevelItem(2), 0, QItemSelectionModel::Select);
    const QString moved = generators->topLevelItem(2)->text(0);
    ClickButton(&exempt, "amdAdd");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), moved);
    EXPECT_EQ(generators->topLevelItemCount(), 2);

    // Column 3 is the percentage, where a click opens the editor; column 0 is the counter-check,
    // where none may appear.
    for (int column : {3, 0}) {
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QLineEdit* editor = nullptr;
        // Editors of a Qt view are children of its viewport. One that was closed is deleted later
        // and may linger, so only a visible one counts.
        for (auto* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_EQ(editor != nullptr, column == 3) << column;
        if (editor) {
            EXPECT_EQ(editor->objectName(), "GridText");
            EXPECT_EQ(editor->text(), "0");
        }
        // Leaving the cell closes the editor before the next round looks for one.
        grid->setCurrentCell(-1, -1);
    }
    // A digit typed on the percentage cell opens GridText with the digit as
    // its whole text.
    grid->setFocus();
    grid->setCurrentCell(0, 3);
    QTest::keyClick(grid, Qt::Key_7, {}, -1);
    QLineEdit* typed = nullptr;
    for (auto* e : grid->viewport()->findChildren<QLineEdit*>("GridText"))
        if (e->isVisible()) typed = e;
    ASSERT_NE(typed, nullptr);
    // A digit that was appended to the old 0 would give 07 or 70.
    EXPECT_EQ(typed->text(), "7");
}

// With every region an external system the two lists stay empty, "All"
// included, and every generator is offered.
TEST_F(MarketFormsUi, ExemptListsStayEmptyWithoutInternalRegions) {
    // -1 is stored for yes, here in the flag that takes a region's entries out of the lists.
    Db().ExecuteScript("UPDATE Region SET ExternalSys = -1;");
    ui::GeneratorExemptForm exempt(Env(), 2);
    EXPECT_EQ(exempt.findChild<QListWidget*>("AreaList")->count(), 0);
    EXPECT_EQ(exempt.findChild<QListWidget*>("RegionList")->count(), 0);
    exempt.findChild<QPushButton*>("cmdRefreshgenerator")->click();
    // Empty lists mean no filter, so G5 and G6 both show.
    EXPECT_EQ(exempt.findChild<QTreeWidget*>("ListViewGenerators")->topLevelItemCount(), 2);
}

TEST_F(MarketFormsUi, WithoutChargesTheListsAndLabelsStayEmpty) {
    Db().ExecuteScript("DELETE FROM WheelingChargeDefinition; DELETE FROM WheelingCharge;");
    ui::MonitoredWheelChargeForm form(Env());
    EXPECT_EQ(form.Charges()->topLevelItemCount(), 0);
    EXPECT_EQ(form.findChild<QLabel*>("LabelWheelingName")->text(), "");
    EXPECT_EQ(form.findChild<QLabel*>("LabelWheelingNumber")->text(), "");
    EXPECT_FALSE(form.findChild<QPushButton*>("cmdEdit")->isEnabled());
    EXPECT_FALSE(form.findChild<QPushButton*>("cmdDelete")->isEnabled());
}

// Of two charges of one name, the first listed is the selected one.
TEST_F(MarketFormsUi, OnlyTheFirstItemOfTheCurrentNameIsSelected) {
    // The model keeps the current charge by name, so W_A now matches two items and a selection by
    // name alone would mark both.
    Db().ExecuteScript("INSERT INTO WheelingCharge (ID, Name, Monitored) VALUES (3, 'W_A', 0);");
    ui::MonitoredWheelChargeForm form(Env());
    ASSERT_EQ(form.Charges()->topLevelItemCount(), 3);
    ASSERT_EQ(form.Model().currentName, "W_A");
    ASSERT_EQ(form.Charges()->selectedItems().size(), 1);
    EXPECT_EQ(form.Charges()->selectedItems()[0], form.Charges()->topLevelItem(0));
}

// Edit goes by the selected item: with none selected it says so and opens
// no editor, whatever charge was current before.
TEST_F(MarketFormsUi, EditWithoutASelectedChargeSaysSo) {
    ui::MonitoredWheelChargeForm form(Env());
    ASSERT_EQ(form.Model().currentName, "W_A");
    bool edited = false;
    // The hook must be in place before the click, as it is what closes the editor with CmdExit
    // once it appears. It captures edited by reference and stays set for both clicks on Edit.
    WhenShown<ui::WheelingChargeEditForm>([&](ui::WheelingChargeEditForm& editor) {
        edited = true;
        ClickButton(&editor, "CmdExit");
    });
    // The selection goes while the model may still hold W_A as current, which is the case to be
    // told apart.
    form.Charges()->clearSelection();
    ClickButton(&form, "cmdEdit");
    EXPECT_FALSE(edited);
    ASSERT_FALSE(m_prompt.Messages().empty());
    EXPECT_EQ(m_prompt.Messages().back(), "No wheeling charge is selected! Please select one first");

    // The selected item's charge becomes the current one and is edited.
    form.Charges()->topLevelItem(1)->setSelected(true);
    // Read before the click, since editing may list the charges again and replace the items.
    const std::string second = form.Charges()->topLevelItem(1)->text(0).toStdString();
    ClickButton(&form, "cmdEdit");
    EXPECT_TRUE(edited);
    EXPECT_EQ(form.Model().currentName, second);
}

TEST_F(MarketFormsUi, AddingAChargeOpensItsEditorOnce) {
    ui::MonitoredWheelChargeForm form(Env());
    bool edited = false;
    WhenShown<ui::WheelingChargeEditForm>([&](ui::WheelingChargeEditForm& editor) {
        edited = true;
        // The typed C is stored as W_C, and the editor's name field leaves out the leading W.
        EXPECT_EQ(editor.Model().nameText, "_C");
        ClickButton(&editor, "CmdExit");
    });
    m_prompt.QueueText("C");
    ClickButton(&form, "cmdAdd");
    EXPECT_TRUE(edited);
    EXPECT_EQ(form.Charges()->topLevelItemCount(), 3);
    // warning is set once the first Add is done; the second Add is then expected to open no
    // editor.
    EXPECT_TRUE(form.Model().warning);
    EXPECT_EQ(form.Model().currentName, "W_C");
    // The second Add does not open the editor.
    m_prompt.QueueText("D");
    ClickButton(&form, "cmdAdd");
    EXPECT_EQ(form.Charges()->topLevelItemCount(), 4);
    EXPECT_EQ(Count("SELECT Monitored FROM WheelingCharge WHERE Name = 'W_D'"), -1);
    // W_C was listed again after its editor closed; W_D shows its name and tick alone.
    for (int i = 0; i < form.Charges()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = form.Charges()->topLevelItem(i);
        if (item->text(0) == "W_C") EXPECT_EQ(item->text(1), "No");
        if (item->text(0) != "W_D") continue;
        EXPECT_EQ(item->checkState(0), Qt::Checked);
        for (int c = 1; c < 8; ++c) EXPECT_EQ(item->text(c), "") << c;
        EXPECT_TRUE(item->isSelected());
    }
}

TEST_F(MarketFormsUi, BidMarkupSettingFormScreenshot) {
    ui::BidMarkupSettingForm form(Env());
    auto* rsi = form.findChild<QLineEdit*>("txt_B");
    ASSERT_NE(rsi, nullptr);
    EXPECT_EQ(rsi->text(), "-0.53");
    ShowForScreenshot(form, "market_bid_markup");
    // The blanks are there to be trimmed: the text stored is 0.2 without them.
    rsi->setText(" 0.2 ");
    ClickButton(&form, "cmdSave");
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 732"), "0.2");
}

}  // namespace tq::test
