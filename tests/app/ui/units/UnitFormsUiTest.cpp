// The unit forms offscreen on a small built case: the generator list with
// its add dialog and the thermal unit editor behind "Edit", and a picture of
// each form (and each tab of the editor).
#include <QApplication>
#include <QDialog>
#include <QChart>
#include <QTableWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/ui/Screenshot.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/units/UnitRows.h"
#include "app/prompt/Prompt.h"
#include "app/schema/DatabaseDump.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/PointerPrompt.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/DateField.h"
#include "app/ui/units/MoreUnitForms.h"
#include "app/ui/units/UnitEditorForms.h"
#include "app/ui/units/UnitForms.h"
#include "app/ui/units/UnitFormsImpl.h"
#include "engine/fixtures/CaseBuilder.h"

using namespace tq;
using tq::test::ClickButton;

namespace {

class UnitFormsUi : public ::testing::Test {
protected:
    void SetUp() override {
        m_case = std::make_unique<CaseBuilder>(CaseLayout::Network);
        m_case->Exec("DELETE FROM Fuel");
        m_case->AddFuel(3, "Coal", 2015, 2.0);
        m_case->AddLoadFile(1, "A1", 100.0, 2015);
        m_case->SetParameter(11, "1/1/2015");
        tq::db::Connection& db = m_case->Db();
        m_key = app::AddUnit(db, m_prompt, {"Coal 1", "1", 101, 1})->key;
        app::AddUnit(db, m_prompt, {"Hydro 1", "1", 102, 2});
        m_context.CaseConnection = std::move(db);
        m_context.CasePath = m_case->Folder();
        m_context.MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        m_env = std::make_unique<ui::UnitsEnv>(ui::UnitsEnv{nullptr, m_context, m_prompt, m_openers});
        ui::RegisterUnitForms(nullptr, m_context, m_prompt, m_openers);
    }
    void TearDown() override {
        m_env.reset();
        m_context.CaseConnection.Close();
    }
    tq::db::Connection& Db() { return m_context.CaseConnection; }

    std::unique_ptr<CaseBuilder> m_case;
    app::AppContext m_context;
    app::ScriptedPrompt m_prompt;
    app::FormOpeners m_openers;
    std::unique_ptr<ui::UnitsEnv> m_env;
    long long m_key = 0;
};

TEST_F(UnitFormsUi, ListEditsAThermalUnitThroughItsEditor) {
    ui::GeneratorListForm list(*m_env);
    ASSERT_EQ(list.View()->topLevelItemCount(), 2);
    EXPECT_EQ(list.CountLabel()->text(), "Total # of generators in the list : 2");
    EXPECT_EQ(list.View()->currentItem()->text(0), "Coal 1");
    tq::test::WhenShown<ui::ThermalGeneratorForm>([](ui::ThermalGeneratorForm& form) {
        auto* name = form.findChild<QLineEdit*>("TxtUnitName");
        ASSERT_NE(name, nullptr);
        name->setText("Coal 1b");
        auto* fr = form.findChild<QLineEdit*>("TxtFOR");
        fr->setText("0.1");
        for (const char* box : {"TxtRampRate", "TxtRampDownRate", "TxtSpinMW", "TxtSummer", "TxtEstCF", "TxtSCATP",
                                "TxtMUTBid", "TxtMDTBid", "TxtStartCostBid"})
            form.findChild<QLineEdit*>(box)->setText("1");
        ClickButton(&form, "cmdApply");
    });
    ClickButton(&list, "btnEDIT");
    EXPECT_EQ(list.View()->topLevelItem(0)->text(0), "Coal 1b") << ::testing::PrintToString(m_prompt.Messages());
    EXPECT_EQ(Db().Scalar("SELECT \"FOR\" FROM Generator WHERE GeneratorKey = ?1", {m_key}).AsText(), "0.1");
    EXPECT_EQ(Db().TransDepth(), 0);

    // "Edit" on the hydro unit opens its own editor.
    list.View()->itemClicked(list.View()->topLevelItem(1), 0);
    bool hydroShown = false;
    tq::test::WhenShown<ui::HydroGeneratorForm>([&hydroShown](ui::HydroGeneratorForm& form) {
        hydroShown = true;
        ClickButton(&form, "cmdCancel");
    });
    ClickButton(&list, "btnEDIT");
    EXPECT_TRUE(hydroShown);
}

namespace {

// Fills the thermal editor's empty number boxes with 1.
void FillEmptyNumbers(QWidget& form) {
    for (const char* name : {"TxtFOR", "TxtOutDur", "TxtInitD", "TxtSpinMW", "TxtMDT", "TxtMUT", "TxtSummer",
                             "TxtRampRate", "TxtRampDownRate", "TxtEstCF", "TxtSCATP", "TxtMUTBid", "TxtMDTBid",
                             "TxtStartCostBid"}) {
        auto* box = form.findChild<QLineEdit*>(name);
        ASSERT_NE(box, nullptr) << name;
        if (box->text().trimmed().isEmpty()) box->setText("1");
    }
}

}  // namespace

// A unit as added leaves most fields empty: it opens with empty dates (not
// the zero date); OK refuses the first empty number field, and Cancel asks,
// changed or not, and leaves the case as it was.
TEST_F(UnitFormsUi, ThermalUnitWithEmptyFieldsIsRefusedAndCancelAsks) {
    Db().Execute("UPDATE IOCurve SET MinCap = 2.11399, IncCap2 = 3582.8748, NumBlock = 2, IncHR2 = 10.1 "
                 "WHERE GeneratorKey = ?1",
                 {m_key});
    Db().Execute("UPDATE Generator SET CommissionDate = NULL, RetirementDate = NULL WHERE GeneratorKey = ?1", {m_key});
    const std::string before = schema::DumpDatabase(Db());
    m_context.CurrentGenerator[0] = m_key;
    {
        ui::ThermalGeneratorForm form(*m_env);
        ASSERT_TRUE(form.Loaded());
        for (const char* date : {"DTPicker1", "DTPicker2"}) {
            auto* field = form.findChild<ui::DateField*>(date);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), "") << date;
        }
        EXPECT_EQ(form.findChild<QLineEdit*>("txtMinCap")->text(), "2.11399");
        m_prompt.ClearShown();
        ClickButton(&form, "cmdApply");
        EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"Spinning Reserve should be a number!"});
        EXPECT_NE(form.result(), QDialog::Accepted);
        m_prompt.ClearShown();
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        ClickButton(&form, "cmdClose");
        ASSERT_EQ(m_prompt.Shown().size(), 1u);
        EXPECT_EQ(m_prompt.Shown()[0].text, "You will lose all the changes you have made. Are you sure to continue?");
        EXPECT_EQ(m_prompt.Shown()[0].title, "Please confirm");
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    {
        // The window frame asks as Cancel does; No keeps the editor open.
        ui::ThermalGeneratorForm form(*m_env);
        ASSERT_TRUE(form.Loaded());
        form.show();
        m_prompt.ClearShown();
        m_prompt.QueueAnswer(app::MsgResult::No);
        form.reject();
        EXPECT_EQ(m_prompt.Shown().size(), 1u);
        EXPECT_TRUE(form.isVisible());
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        form.reject();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(Db().TransDepth(), 0);
    EXPECT_EQ(schema::DumpDatabase(Db()), before);
}

// The general checks leave the tab and the focus as they were; the minimum
// input bid check puts the cursor into "Min. Input Bid ($):" (on its tab).
TEST_F(UnitFormsUi, ThermalChecksMoveTheFocusOnlyWhereTheyName) {
    struct Case {
        const char* box;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"TxtRampRate", "x", "Ramping Up Rate should be a number!"},
        {"TxtRampDownRate", "", "Ramping Down Rate should be a number!"},
        {"TxtSpinMW", "x", "Spinning Reserve should be a number!"},
        {"TxtMUTBid", "x", "Bid Minimum Up Time should be a number!"},
        {"TxtEstCF", "x", "Estimated Capacity Factor should be a number!"},
        {"TxtSCATP", "1h", "Startup Cost Allocation Time Period should be a number!"},
    };
    m_context.CurrentGenerator[0] = m_key;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        ui::ThermalGeneratorForm form(*m_env);
        ASSERT_TRUE(form.Loaded());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.Tabs()->setCurrentIndex(3);
        FillEmptyNumbers(form);
        auto* box = form.findChild<QLineEdit*>(c.box);
        ASSERT_NE(box, nullptr);
        box->setText(c.text);
        auto* ok = form.findChild<QPushButton*>("cmdApply");
        ok->setFocus();
        ClickButton(&form, "cmdApply");
        EXPECT_EQ(m_prompt.Messages().back(), c.message);
        EXPECT_EQ(form.Tabs()->currentIndex(), 3);
        EXPECT_EQ(form.focusWidget(), ok);
        EXPECT_NE(form.result(), QDialog::Accepted);
        m_prompt.QueueAnswer(app::MsgResult::Yes);  // Cancel asks
        ClickButton(&form, "cmdClose");
    }
    {
        ui::ThermalGeneratorForm form(*m_env);
        ASSERT_TRUE(form.Loaded());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        FillEmptyNumbers(form);
        form.findChild<QCheckBox*>("ChkUseBid")->click();
        auto* bid = form.findChild<QLineEdit*>("txtMinInputBid");
        ASSERT_TRUE(bid->isEnabled());
        bid->setText("5");
        form.Tabs()->setCurrentIndex(0);
        ClickButton(&form, "cmdApply");
        EXPECT_EQ(m_prompt.Messages().back(), "Min input bid must be zero, if Min capacity and Min fuel input are zero.");
        EXPECT_EQ(form.Tabs()->currentIndex(), 1);
        EXPECT_EQ(form.focusWidget(), bid);
        EXPECT_FALSE(bid->hasSelectedText());
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        ClickButton(&form, "cmdClose");
    }
    EXPECT_EQ(Db().Scalar("SELECT RampRate FROM IOCurve WHERE GeneratorKey = ?1", {m_key}).IsNull(), true);
}

// "Capacity (MW):" shows the unit's stored capacity and stays so while the
// blocks change; the accrued capacities follow a block capacity that is left.
TEST_F(UnitFormsUi, ThermalCapacityShowsTheLoadedBlocks) {
    m_context.CurrentGenerator[0] = m_key;
    ui::ThermalGeneratorForm form(*m_env);
    ASSERT_TRUE(form.Loaded());
    auto* capacity = form.findChild<QLineEdit*>("TxtCAP");
    ASSERT_NE(capacity, nullptr);
    EXPECT_TRUE(capacity->isReadOnly());
    const QString loaded = capacity->text();
    EXPECT_EQ(loaded, "0");
    form.findChild<QLineEdit*>("txtMinCap")->setText("20");
    auto* blocks = form.findChild<QComboBox*>("cmbNumBlock");
    blocks->setCurrentIndex(2);
    blocks->activated(2);
    const auto caps = form.findChildren<QLineEdit*>("TxtCapacity");
    const auto accrued = form.findChildren<QLineEdit*>("TxtAccCap");
    ASSERT_GE(caps.size(), 3);
    ASSERT_GE(accrued.size(), 3);
    caps[0]->setText("30");
    caps[1]->setText("2.5");
    caps[1]->editingFinished();
    EXPECT_EQ(capacity->text(), loaded);
    EXPECT_EQ(accrued[1]->text(), "52.5");
    // A sum of singles shows as a single: 20 + 30.1 + 2.2 is not 52.300000000000004.
    caps[0]->setText("30.1");
    caps[1]->setText("2.2");
    caps[1]->editingFinished();
    EXPECT_EQ(accrued[1]->text(), "52.3");
    // Fewer blocks: the accrued capacity of a block above the count is 0.
    blocks->setCurrentIndex(1);
    blocks->activated(1);
    EXPECT_EQ(accrued[1]->text(), "0");
    EXPECT_EQ(accrued[2]->text(), "0");
    EXPECT_EQ(capacity->text(), loaded);
    // It does not look typed into: the window's background, passed over by
    // Tab; it carries no tool tip of its own.
    EXPECT_EQ(capacity->palette().color(QPalette::Base), capacity->palette().color(QPalette::Window));
    EXPECT_NE(capacity->palette().color(QPalette::Base), caps[0]->palette().color(QPalette::Base));
    EXPECT_FALSE(capacity->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(capacity->toolTip().isEmpty());
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdClose");
}

// The maintenance grid: an empty date cell shows empty, a cancelled
// calendar writes nothing, a picked date is shown, and the Delete key
// changes no cell (cells change only through a double-click); Cancel of the
// editor takes it all back.
// A first region without a usable year: loading gives the pointer back
// (the opening's hourglass too) before it tells so; the scheduling stays off.
TEST_F(UnitFormsUi, MaintenanceRegionWithoutLoadsGivesThePointerBackBeforeItsMessage) {
    Db().Execute("DELETE FROM LoadAreaLoad");
    tq::test::PointerPrompt prompt;
    ui::UnitsEnv env{nullptr, m_context, prompt, m_openers};
    {
        ui::BusyPointer opening;  // the main window's hourglass while the form loads
        ui::MaintenanceForm scheduler(env);
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].first, "There is no area or enough area load information in selected region.");
        EXPECT_FALSE(prompt.shown[0].second);
        EXPECT_EQ(prompt.Shown().back().icon, app::MsgIcon::Exclamation);
        EXPECT_FALSE(scheduler.Scheduler().ScheduleEnabled());
        EXPECT_FALSE(scheduler.findChild<QPushButton*>("cmdSchedule")->isEnabled());
        EXPECT_FALSE(scheduler.findChild<QPushButton*>("cmdOK")->isEnabled());
        prompt.QueueAnswer(app::MsgResult::Yes);
        scheduler.close();
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Db().TransDepth(), 0);
}

TEST_F(UnitFormsUi, MaintenanceGridKeepsEmptyDatesEmpty) {
    Db().Execute("INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, "
                 "MaintEnd, DeratedCap, ScheduleOption) VALUES (1, 1, ?1, NULL, '2015-05-31', 14, NULL, NULL, 0, "
                 "'TQ')",
                 {m_key});
    const std::string before = schema::DumpDatabase(Db());
    const auto windowStart = [this] {
        const auto v = Db().Scalar("SELECT WindowStart FROM GenMaint WHERE ID = 1");
        return v.IsNull() ? std::string("NULL") : v.AsText();
    };
    m_context.CurrentGenerator[0] = m_key;
    {
        ui::ThermalGeneratorForm form(*m_env);
        ASSERT_TRUE(form.Loaded());
        auto* grid = form.findChild<QTableWidget*>("mtnDataGrid1");
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 0)->text(), "");
        EXPECT_EQ(grid->item(0, 1)->text(), "5/31/2015");
        EXPECT_EQ(grid->item(0, 4)->text(), "");
        m_prompt.QueueDate(std::nullopt);
        emit grid->cellDoubleClicked(0, 0);
        EXPECT_EQ(schema::DumpDatabase(Db()), before) << "a cancelled calendar wrote";
        m_prompt.QueueDate(app::PickedDate{2015, 3, 2});
        emit grid->cellDoubleClicked(0, 0);
        EXPECT_EQ(grid->item(0, 0)->text(), "3/2/2015");
        EXPECT_EQ(windowStart(), "2015-03-02 00:00:00");
        form.show();
        form.findChild<QTabWidget*>("SSTab1")->setCurrentIndex(3);
        QApplication::setActiveWindow(&form);
        // The columns keep their shares of the grid's width; the monthly
        // grid's months (width - 400 twips) / 13 each.
        grid->resize(600, 200);
        EXPECT_EQ(grid->columnWidth(0), 72);
        EXPECT_EQ(grid->columnWidth(2), 54);
        EXPECT_EQ(grid->columnWidth(8), 66);
        form.findChild<QTabWidget*>("SSTab1")->setCurrentIndex(2);
        auto* monthly = form.findChild<QTableWidget*>("costDataGrid");
        monthly->resize(677, 200);
        EXPECT_EQ(monthly->columnWidth(1), 50);
        EXPECT_EQ(monthly->columnWidth(12), 50);
        form.findChild<QTabWidget*>("SSTab1")->setCurrentIndex(3);
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        QTest::keyClick(grid, Qt::Key_Delete);
        EXPECT_EQ(grid->item(0, 0)->text(), "3/2/2015");
        EXPECT_EQ(windowStart(), "2015-03-02 00:00:00");
        m_prompt.QueueAnswer(app::MsgResult::Yes);  // lose the changes
        ClickButton(&form, "cmdClose");
    }
    EXPECT_EQ(schema::DumpDatabase(Db()), before);
}

// The arrow keys and the mouse select the same unit; a double click opens
// the unit's editor.
TEST_F(UnitFormsUi, KeyboardAndMouseSelectTheUnitEditOpens) {
    ui::GeneratorListForm list(*m_env);
    list.show();
    QTreeWidget* view = list.View();
    auto* label = list.findChild<QLabel*>("Label3");
    ASSERT_EQ(view->currentItem()->text(0), "Coal 1");
    // Column widths as given in twips: 1800, 900, 500, 800, 1000, 1100, 1100.
    const int widths[] = {120, 60, 33, 53, 66, 73, 73};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(view->columnWidth(c), widths[c]) << c;
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentItem()->text(0), "Hydro 1");
    EXPECT_EQ(label->text().trimmed(), "Hydro 1");
    EXPECT_EQ(m_context.CurrentGenerator[1].AsText(), "Hydro 1");
    bool thermal = false;
    tq::test::WhenShown<ui::ThermalGeneratorForm>([&](ui::ThermalGeneratorForm& form) {
        thermal = true;
        m_prompt.QueueAnswer(app::MsgResult::Yes);  // Cancel asks
        ClickButton(&form, "cmdClose");
    });
    const QRect row = view->visualItemRect(view->topLevelItem(0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(label->text().trimmed(), "Coal 1");
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(thermal);
}

// The main window as the list sees it: what its third status panel shows.
class StatusPanelHost : public QWidget, public app::ShellHost {
public:
    std::vector<std::string> panel3;  // each text shown, "" when hidden
    void Pause(int) override {}
    void Quit(int) override {}
    void Refresh() override {}
    void SetBusy(bool) override {}
    void SetProgress(int, bool) override {}
    void SetStatusPanel(int panel, const std::string& text, bool visible) override {
        if (panel == 3) panel3.push_back(visible ? text : "");
    }
};

// Enter in the list opens the current unit's editor; the editor loads under
// the hourglass with "Please wait..." in the main window's status bar, and
// both are gone once it has loaded.
TEST_F(UnitFormsUi, EnterEditsTheUnitWhichLoadsUnderPleaseWait) {
    StatusPanelHost host;
    ui::UnitsEnv env{&host, m_context, m_prompt, m_openers};
    ui::GeneratorListForm list(env);
    EXPECT_EQ(list.findChild<QLabel*>("Label3")->font().pointSize(), 10);
    int loads = 0;
    m_openers.Register("ThermalGenerator", [&](const app::FormRequest&) {
        ++loads;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        ASSERT_FALSE(host.panel3.empty());
        EXPECT_EQ(host.panel3.back(), "Please wait...");
    });
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    list.View()->setFocus();
    // Enter must not reach the dialog's default button ("Add").
    QTimer::singleShot(0, &list, [] {
        if (auto* add = dynamic_cast<ui::AddGeneratorDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "Enter opened the add dialog";
            add->reject();
        }
    });
    QTest::keyClick(list.View(), Qt::Key_Return);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_FALSE(host.panel3.empty());
    EXPECT_EQ(host.panel3.back(), "");
    list.close();
}

// "Connectivity" shows the hourglass from the viewer's load until the viewer
// has closed, and hands it the current unit's bus.
TEST_F(UnitFormsUi, ConnectivityKeepsTheHourglassUntilTheViewerCloses) {
    ui::GeneratorListForm list(*m_env);
    ASSERT_NE(list.findChild<QLabel*>("Label2"), nullptr);
    EXPECT_EQ(list.findChild<QLabel*>("Label2")->text(), "Selected Generator:");
    std::string bus;
    m_openers.Register("frmConnViewer", [&](const app::FormRequest& r) {
        bus = r.Member("ConnViewerBusID");
        // The viewer's own modal loop runs under the hourglass too.
        QDialog viewer;
        QTimer::singleShot(0, &viewer, [&viewer] {
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            viewer.reject();
        });
        viewer.exec();
    });
    ClickButton(&list, "cmdConnView");
    EXPECT_EQ(bus, "101");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(UnitFormsUi, ThermalEditorOpensTheFuelDialogsAndCancelUndoesThem) {
    app::FormRequest cost;
    m_openers.Register("FuelCostForm", [&cost](const app::FormRequest& r) { cost = r; });
    m_openers.Register("AllFuelEditForm", [this](const app::FormRequest&) {
        Db().Execute("INSERT INTO Fuel (FuelID, FuelName) VALUES (9, 'Oil')");
    });
    m_context.CurrentGenerator[0] = m_key;
    {
        ui::ThermalGeneratorForm form(*m_env);
        ASSERT_TRUE(form.Loaded());
        ClickButton(&form, "cmdNewFuel");
        auto* fuels = form.findChild<QComboBox*>("cmbFuel");
        EXPECT_GE(fuels->findText("Oil"), 0);
        EXPECT_EQ(fuels->currentText(), "Coal");
        ClickButton(&form, "cmdCost");
        EXPECT_EQ(cost.Member("activeFuelID"), "3");
        EXPECT_EQ(cost.Member("activeFuelName"), "Coal");
        EXPECT_EQ(cost.Member("newOrEdit"), "0");
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        ClickButton(&form, "cmdClose");
    }
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM Fuel WHERE FuelID = 9").AsInt64(), 0);
    EXPECT_EQ(Db().TransDepth(), 0);
}

TEST_F(UnitFormsUi, TheViewersPickedUnitIsCurrentAndOneListAtATime) {
    tq::test::WhenShown<ui::GeneratorListForm>([this](ui::GeneratorListForm& list) {
        EXPECT_EQ(list.View()->currentItem()->text(0), "Hydro 1");
        EXPECT_EQ(m_context.CurrentGenerator[1].AsText(), "Hydro 1");
        // A second list is refused while this one is open.
        EXPECT_TRUE(m_openers.Open(app::FormRequest{"Generator", "Generator", {}}, m_prompt));
        EXPECT_EQ(m_prompt.Messages().back(), "Generator window is already open.");
        ClickButton(&list, "btnCLOSE");
    });
    ASSERT_TRUE(m_openers.Open(app::FormRequest{"Generator", "Generator", {{"BusID", "102"}, {"GeneratorID", "1 "}}},
                               m_prompt));
    EXPECT_FALSE(m_context.GeneratorEditorOpen);
}

// "Bid Pattern" on a thermal unit: the bid pattern form loads while the list
// is still on screen; the list is hidden while the form is shown and comes
// back, still open, when it closes.
TEST_F(UnitFormsUi, BidPatternLoadsThenTheListStepsAside) {
    bool visibleAtLoad = false, visibleWhileShown = true;
    m_openers.Register("frmBidPattern", [&](const app::FormRequest&) {
        ui::GeneratorListForm* list = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = dynamic_cast<ui::GeneratorListForm*>(w)) list = l;
        ASSERT_NE(list, nullptr);
        QDialog form;
        form.setObjectName("frmBidPattern");
        visibleAtLoad = list->isVisible();
        QTimer::singleShot(0, &form, [&] {
            visibleWhileShown = list->isVisible();
            form.reject();
        });
        form.exec();
    });
    tq::test::WhenShown<ui::GeneratorListForm>([&](ui::GeneratorListForm& list) {
        ASSERT_EQ(list.View()->currentItem()->text(0), "Coal 1");
        ClickButton(&list, "cmdBidPattern");
        EXPECT_TRUE(visibleAtLoad);
        EXPECT_FALSE(visibleWhileShown);
        EXPECT_TRUE(list.isVisible());
        ClickButton(&list, "btnCLOSE");
    });
    ASSERT_TRUE(m_openers.Open(app::FormRequest{"Generator", "Generator", {}}, m_prompt));
    EXPECT_FALSE(m_context.GeneratorEditorOpen);
}

TEST_F(UnitFormsUi, AddDialogRefusesThenAdds) {
    ui::GeneratorListForm list(*m_env);
    tq::test::WhenShown<ui::AddGeneratorDialog>([this](ui::AddGeneratorDialog& dialog) {
        ASSERT_EQ(dialog.TypeBox()->count(), 8);
        ASSERT_GT(dialog.BusList()->topLevelItemCount(), 0);
        // The further bus drop-down is there and stays empty.
        auto* busBox = dialog.findChild<QComboBox*>("cmbBus");
        ASSERT_NE(busBox, nullptr);
        EXPECT_EQ(busBox->count(), 0);
        dialog.NameBox()->setText("Coal 1");
        dialog.IdBox()->setText("2");
        dialog.Ok();
        EXPECT_EQ(m_prompt.Messages().back(), "Generator name or BusID/CKT duplication!Try again or cancel to exit!");
        dialog.NameBox()->setText("Peaker");
        dialog.Ok();
    });
    ClickButton(&list, "btnADD");
    ASSERT_EQ(list.View()->topLevelItemCount(), 3);
    EXPECT_EQ(list.View()->topLevelItem(2)->text(0), "Peaker");
    EXPECT_EQ(list.View()->topLevelItem(2)->text(3), "Thermal");
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM IOCurve").AsInt64(), 2);
}

// The bus list keeps its rows in the order of a column's text (letter case
// aside); a header click sorts by its column, ascending at the first click
// (also on the column already sorted), then alternately.
TEST_F(UnitFormsUi, AddDialogBusListSortsByTextAndAlternatesFromAscending) {
    for (const auto& [id, name] : {std::pair{9, "Beta"}, {1000, "alpha"}})
        Db().Execute("INSERT INTO Bus (BusID, Name, Type, LoadAreaID, BaseKV, VM) SELECT ?1, ?2, 1, LoadAreaID, 230, 1 "
                     "FROM Bus WHERE BusID = 101",
                     {static_cast<long long>(id), std::string(name)});
    ui::AddGeneratorDialog dialog(*m_env, false, 0);
    QTreeWidget* buses = dialog.BusList();
    const auto column = [buses](int c) {
        QStringList texts;
        for (int i = 0; i < buses->topLevelItemCount(); ++i) texts << buses->topLevelItem(i)->text(c);
        return texts;
    };
    const QStringList ids = column(0);
    ASSERT_GE(ids.size(), 4);
    QStringList byText = ids;
    std::sort(byText.begin(), byText.end());
    EXPECT_EQ(ids, byText);  // "1000" before "9"
    EXPECT_EQ(buses->currentItem()->text(0), ids.front());
    // Per click: the column, and whether the first of each pair comes first.
    const struct {
        int column;
        bool ascending;
    } clicks[] = {{0, true}, {0, false}, {1, true}, {1, false}};
    for (const auto& click : clicks) {
        emit buses->header()->sectionClicked(click.column);
        const QStringList now = column(click.column);
        const auto [first, second] = click.column == 0 ? std::pair{"1000", "9"} : std::pair{"alpha", "Beta"};
        ASSERT_GE(now.indexOf(first), 0);
        ASSERT_GE(now.indexOf(second), 0);
        EXPECT_EQ(now.indexOf(first) < now.indexOf(second), click.ascending) << "column " << click.column;
    }
}

TEST_F(UnitFormsUi, GeneratorFormsScreenshot) {
    {
        ui::GeneratorListForm list(*m_env);
        ShowForScreenshot(list, "Generator");
        list.close();
    }
    {
        ui::AddGeneratorDialog dialog(*m_env, false, 0);
        ShowForScreenshot(dialog, "AddGenerator");
        dialog.close();
    }
    {
        ui::DispatchLoadDRForm dr(nullptr);
        ShowForScreenshot(dr, "DispatchLoadDR");
        dr.close();
    }
    {
        Db().Execute("UPDATE Generator SET PSSEMaxCap = 150 WHERE GeneratorKey = ?1", {m_key});
        Db().Execute("INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, "
                     "MaintEnd, DeratedCap, ScheduleOption) VALUES (1, 1, ?1, '2015-03-01', '2015-05-31', 14, "
                     "'2015-03-01', '2015-03-01', 0, 'TQ')",
                     {m_key});
        ui::MaintenanceForm scheduler(*m_env);
        ASSERT_TRUE(scheduler.Scheduler().ScheduleEnabled());
        ASSERT_EQ(scheduler.Chart()->series().size(), 4);
        scheduler.Schedule();
        EXPECT_EQ(scheduler.Chart()->series().size(), 4);
        ShowForScreenshot(scheduler, "frmMaintenance");
        m_prompt.QueueAnswer(app::MsgResult::Yes);  // the frame asks as Cancel does
        scheduler.close();
    }
    {
        ui::IOTemplateForm templates(*m_env);
        EXPECT_EQ(templates.Grid()->rowCount(), 1);
        EXPECT_EQ(templates.Grid()->columnWidth(2), 650 / 15);
        EXPECT_EQ(templates.Grid()->columnWidth(15), 650 / 15);
        ShowForScreenshot(templates, "frmIOTemplate");
        templates.close();
    }
    {
        ui::GenMultiFuelForm fuels(*m_env, m_key);
        fuels.Periods().Add();
        ShowForScreenshot(fuels, "frmGenMultiFuel");
        // The fuel name half the grid's width, each date a fifth.
        auto* grid = fuels.findChild<QTableWidget*>("mtnDataGrid1");
        grid->resize(500, 200);
        EXPECT_EQ(grid->columnWidth(0), 250);
        EXPECT_EQ(grid->columnWidth(1), 100);
        EXPECT_EQ(grid->columnWidth(2), 100);
        m_prompt.QueueAnswer(app::MsgResult::Yes);  // the frame asks as Cancel does
        fuels.close();
    }
    EXPECT_EQ(Db().TransDepth(), 0);
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM IOTemplate").AsInt64(), 0);
    m_context.CurrentGenerator[0] = m_key;
    ui::ThermalGeneratorForm form(*m_env);
    ASSERT_TRUE(form.Loaded());
    const char* names[] = {"ThermalGenerator_General", "ThermalGenerator_Bids", "ThermalGenerator_Monthly",
                           "ThermalGenerator_Maintenance", "ThermalGenerator_FuelSwitch", "ThermalGenerator_Startup"};
    for (int t = 0; t < form.Tabs()->count(); ++t) {
        form.Tabs()->setCurrentIndex(t);
        ShowForScreenshot(form, names[t]);
    }
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    form.close();
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
}

// The monthly grid is reopened on its first row (Year 0) after a year is
// added or deleted and after a type is chosen: "Delete" right after that
// refuses, whichever row was current before.
TEST_F(UnitFormsUi, MonthlyGridStandsOnItsYearZeroRowAfterAddAndDelete) {
    m_context.CurrentGenerator[0] = m_key;
    ui::ThermalGeneratorForm form(*m_env);
    ASSERT_TRUE(form.Loaded());
    auto* grid = form.findChild<QTableWidget*>("costDataGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->currentRow(), 0);
    for (const char* year : {"2013", "2012"}) {
        m_prompt.QueueText(year);
        ClickButton(&form, "costADD");
    }
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(1, 0)->text(), "2012");
    grid->setCurrentCell(2, 0);
    m_prompt.QueueText("2014");
    ClickButton(&form, "costADD");
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->currentRow(), 0) << "the added year's grid is reopened";
    m_prompt.ClearShown();
    ClickButton(&form, "costDEL");
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_EQ(m_prompt.Messages().back(), "You can't delete this basic Year record!");
    EXPECT_EQ(grid->rowCount(), 4);
    grid->setCurrentCell(2, 0);
    ClickButton(&form, "costDEL");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(2, 0)->text(), "2014");
    EXPECT_EQ(grid->currentRow(), 0);
    grid->setCurrentCell(1, 0);
    auto* type = form.findChild<QComboBox*>("cmbCostType");
    emit type->activated(1);
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->currentRow(), 0);
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdClose");
}

}  // namespace

// The unit's maintenance and fuel-period grids always have a current row
// while they hold rows: "Delete" right after opening or adding takes a row
// (the one just added) without a click on the grid.
TEST_F(UnitFormsUi, GridDeleteTakesTheCurrentRowWithoutAClick) {
    {
        ui::GenMultiFuelForm fuels(*m_env, m_key);
        ClickButton(&fuels, "cmdAdd");
        ClickButton(&fuels, "cmdAdd");
        const long long added = Db().Scalar("SELECT MAX(GenMultiFuelID) FROM GenMultiFuel").AsInt64();
        ClickButton(&fuels, "cmdDelete");
        EXPECT_EQ(fuels.Grid()->rowCount(), 1);
        EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM GenMultiFuel WHERE GenMultiFuelID = ?1", {added}).AsInt64(), 0)
            << "the row just added is the current one";
        ClickButton(&fuels, "cmdOK");
    }
    Db().Execute("INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, ScheduleOption, "
                 "MaintStart, MaintStartHour, MaintEnd, MaintEndHour, DeratedCap) VALUES (7, 1, ?1, '2015-03-01', "
                 "'2015-03-10', 2, 'TQ', '2015-03-01', 1, '2015-03-01', 24, 0)",
                 {m_key});
    m_context.CurrentGenerator[0] = m_key;
    ui::ThermalGeneratorForm form(*m_env);
    ASSERT_TRUE(form.Loaded());
    auto* grid = form.findChild<QTableWidget*>("mtnDataGrid1");
    ASSERT_EQ(grid->rowCount(), 1);
    ClickButton(&form, "mtnDEL");
    EXPECT_EQ(grid->rowCount(), 0) << "the only row is current after loading";
    ClickButton(&form, "mtnADD");
    ClickButton(&form, "mtnADD");
    ClickButton(&form, "mtnDEL");
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM GenMaint WHERE ID = 9").AsInt64(), 0) << "the row just added goes";
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdClose");
}

