// The configuration form and the run, offscreen in the real main window: a
// small built case is registered and opened, Simulation > Start Simulation
// shows the form, Go starts a stand-in engine, the window is busy while it
// runs and reports the outcome afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ResultChecks.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/schema/TemplateDatabases.h"
#include "app/ui/DateFieldTesting.h"
#include "app/ui/shell/DateField.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "app/ui/simsetup/SimsetupDialogs.h"
#include "app/ui/simsetup/SimsetupForms.h"
#include "app/ui/QtTestEnvironment.h"
#include "app/ui/MainWindowDriver.h"
#include "common/db/Connection.h"
#include "engine/fixtures/CaseBuilder.h"
#include "../../simsetup/BinaryFixture.h"

namespace fs = std::filesystem;
using namespace tq;
using tq::test::TypeDate;

namespace {

[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new QtTestEnvironment("app_ui_simsetup_test"));

fs::path TempDir(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Registers and opens a small built case, starts a run from the form with
// `engine` copied in as the programs folder's Tarvolen, and waits for its end.
// Returns the messages shown; `check` looks at the case folder before it goes.
void StartSimulation(const std::string& engine, int waitSeconds,
                     const std::function<void(app::AppContext&, const std::string&)>& check,
                     std::vector<std::string>& shown) {
    const fs::path root = TempDir("tq_simsetup_ui_");
    const std::string project = (root / "P1").string();
    const std::string caseFolder = project + "/C1";
    fs::create_directories(caseFolder);
    schema::CreateProjectDatabase(project + "/TQ Project.mdb");
    {
        // The smallest case the engine runs: two buses, a line, two thermal
        // units with their fuel, loads and schedules.
        CaseBuilder built;
        built.BuildMinimalCase(2020);
        built.AddBusLoad(1, "1", 60);
        built.AddBusLoad(2, "1", 40);
        for (int key : {10, 11})
            built.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, "
                       "V8, V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                       {key});
        built.Close();
        for (const auto& entry : fs::directory_iterator(built.Folder()))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), caseFolder + "/" + entry.path().filename().string());
    }
    const std::string caseDb = caseFolder + "/" + app::kCaseDBName;

    app::AppContext context;
    context.folders.programs = (root / "bin").string();
    context.folders.install = TQ_INSTALL_DIR;
    context.folders.user = (root / "home").string();
    fs::create_directories(context.folders.programs);
    fs::copy_file(engine, context.folders.programs + "/Tarvolen");
    std::ofstream(caseFolder + "/StandIn.txt") << "sleep 2000 status 0";

    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    auto window = std::make_unique<ui::TarvolenWindow>(context, prompt, openers);
    ui::SimsetupForms forms(*window, context, prompt, openers);
    window->show();
    window->LoadWindow();
    OpenProjectAndCase(*window, prompt, project + "/TQ Project.mdb", caseDb);
    QTreeWidget* tree = window->Tree();
    if (::testing::Test::HasFatalFailure()) return;

    // The form: set the period and press Go.
    bool sawForm = false;
    QTimer::singleShot(200, [&] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->objectName(), "SimulationControl");
        auto* go = form->findChild<QPushButton*>("cmdUpdate");
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->text(), "Go");
        // Every date field takes a whole typed date, the month's two digits
        // included; the period is then typed as a user would.
        std::vector<ui::DateField*> dates;
        for (QLineEdit* line : form->findChildren<QLineEdit*>())
            if (auto* d = dynamic_cast<ui::DateField*>(line)) dates.push_back(d);
        EXPECT_GE(dates.size(), 2u);
        for (ui::DateField* d : dates) {
            for (const auto& [typed, month, day] : {std::tuple{"12/31/2020", 12, 31}, std::tuple{"6/30/2020", 6, 30},
                                                    std::tuple{"2020-11-05", 11, 5}}) {
                TypeDate(d, typed);
                EXPECT_EQ(d->date(), QDate(2020, month, day)) << d->objectName().toStdString() << " " << typed;
            }
            TypeDate(d, "13/45/2020");  // no date: the last one stays
            EXPECT_EQ(d->date(), QDate(2020, 11, 5)) << d->objectName().toStdString();
        }
        ASSERT_NE(form->findChild<ui::DateField*>("DTPickerStr"), nullptr);
        ASSERT_NE(form->findChild<ui::DateField*>("DTPickerEnd"), nullptr);
        TypeDate(form->findChild<ui::DateField*>("DTPickerStr"), "1/1/2020");
        TypeDate(form->findChild<ui::DateField*>("DTPickerEnd"), "1/2/2020");
        sawForm = true;
        // A picture of the form for a person to look at, when asked for.
        if (const char* shot = std::getenv("TQ_SIMSETUP_SCREENSHOT")) form->grab().save(shot);
        go->click();
    });
    prompt.QueueAnswer(app::MsgResult::Cancel);  // a failure asks whether to open the log
    // Panel 3 is shown with what it holds until the first second has passed.
    window->SetStatusPanel(3, "Earlier text", false);
    window->Action("mnuStartSimulationItem")->trigger();
    ASSERT_TRUE(sawForm);
    if (forms.Running()) {
        EXPECT_FALSE(window->StatusLabel(3)->isHidden());
        EXPECT_EQ(window->StatusLabel(3)->text(), "Earlier text");
    }
    {
        db::Connection c(caseDb, db::OpenMode::ReadOnly);
        EXPECT_EQ(c.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 11").AsText(), "1/1/2020");
        EXPECT_EQ(c.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 12").AsText(), "1/2/2020");
    }
    QTest::qWait(1300);
    if (forms.Running()) {
        EXPECT_FALSE(tree->isEnabled());
        EXPECT_EQ(window->StatusLabel(3)->text(), "Simulation has been running for 00:00:01");
    }
    for (int i = 0; i < 10 * waitSeconds && forms.Running(); ++i) QTest::qWait(100);
    EXPECT_FALSE(forms.Running());
    EXPECT_TRUE(tree->isEnabled());
    EXPECT_TRUE(window->StatusLabel(3)->isHidden());
    EXPECT_EQ(window->Logic().Menus().checkedCategory, 5);
    const std::string today = OleDateTime(app::Today()).ToDbText().substr(0, 10);
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT DateOfLastSimulation FROM Cases WHERE CaseName = 'C1'").AsText().substr(0, 10),
              today);
    {
        db::Connection p(project + "/TQ Project.mdb", db::OpenMode::ReadOnly);
        EXPECT_EQ(p.Scalar("SELECT DateOfLastSimulation FROM Cases WHERE CaseName = 'C1'").AsText().substr(0, 10), today);
    }
    check(context, caseFolder);
    shown = prompt.Messages();
    window->close();
    window.reset();
    fs::remove_all(root);
}

}  // namespace

TEST(SimsetupUi, StartSimulationRunsTheEngineAndReportsSuccess) {
    std::vector<std::string> shown;
    StartSimulation(TQ_STANDIN_ENGINE, 10, [](app::AppContext&, const std::string&) {}, shown);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("Simulation successfully completed on ", 0), 0u) << shown.back();
}

// The engine itself on the same case: a success with its bus results, or,
// while parts of the engine are not in this build, the failure message and
// the engine's log line saying so.
TEST(SimsetupUi, TheRealEngineSucceedsOrSaysWhatIsMissing) {
    bool succeeded = false;
    std::string log;
    std::vector<std::string> shown;
    StartSimulation(
        TQ_ENGINE_PROGRAM, 120,
        [&](app::AppContext& context, const std::string& folder) {
            std::ifstream in(folder + "/Tarvolen_Log.txt");
            log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            app::ScriptedPrompt quiet;
            succeeded = app::IsSimulationSuccessfulIn(folder) && app::CheckResultFiles(context, "Bus", quiet);
        },
        shown);
    ASSERT_FALSE(shown.empty());
    if (succeeded) {
        EXPECT_EQ(shown.back().rfind("Simulation successfully completed on ", 0), 0u) << shown.back();
    } else {
        EXPECT_EQ(shown.back().rfind("Simulation failed on ", 0), 0u) << shown.back();
        EXPECT_NE(log.find("is not available in this build."), std::string::npos) << log;
    }
}

// The Monte Carlo form's correlation grid, offscreen: the boxes decide the
// types and pairs shown; Add, Update (through the input box) and Delete write
// the table at once.
TEST(SimsetupUi, MonteCarloCorrelationGrid) {
    const fs::path root = TempDir("tq_simsetup_mc_");
    schema::CreateCaseDatabase(root.string());
    db::Connection c((root / app::kCaseDBName).string());
    c.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'North'), (2, 'South')");
    c.Execute("INSERT INTO FuelGroup (FuelGroupID, FuelGroupName) VALUES (70000, 'Gas')");
    if (c.Scalar("SELECT 1 FROM SimulationControl WHERE ParameterID = 25").IsNull())
        c.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (25, 'Monte Carlo Variable Selection', '00110')");
    else c.Execute("UPDATE SimulationControl SET Value = '00110' WHERE ParameterID = 25");
    app::ScriptedPrompt prompt;
    prompt.QueueText("0.8");   // Update
    prompt.QueueText("2");     // Update, refused
    bool sawForm = false;
    QTimer::singleShot(200, [&] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->objectName(), "frmMonteCarloSetting");
        const auto button = [&](const char* name) { return form->findChild<QPushButton*>(name); };
        auto* aType = form->findChild<QComboBox*>("cmb_A_Type");
        auto* aName = form->findChild<QComboBox*>("cmb_A_Name");
        auto* bType = form->findChild<QComboBox*>("cmb_B_Type");
        auto* bName = form->findChild<QComboBox*>("cmb_B_Name");
        auto* value = form->findChild<QLineEdit*>("txtCorrelaValue");
        auto* grid = form->findChild<QTableWidget*>("dgdMCCorrelation");
        auto* fuel = form->findChild<QCheckBox*>("chkFuel");
        ASSERT_TRUE(aType && aName && bType && bName && value && grid && fuel && button("cmdAdd"));
        for (const auto& [column, twips] : {std::pair{1, 1095}, {3, 1400}, {5, 1150}, {7, 1400}, {8, 850}})
            EXPECT_EQ(grid->columnWidth(column), twips / 15) << column;
        EXPECT_EQ(aType->count(), 2);
        EXPECT_EQ(aName->currentText().toStdString(), "North");
        EXPECT_EQ(grid->horizontalHeaderItem(8)->text().toStdString(), "Correlation");
        EXPECT_TRUE(grid->isColumnHidden(0));
        // "Random Start" disables the seed and its label; "Start With Seed" enables both.
        for (const bool randomStart : {true, false}) {
            form->findChild<QRadioButton*>(randomStart ? "optRandomStart" : "optStartSeed")->setChecked(true);
            EXPECT_EQ(form->findChild<QLabel*>("lblSeed")->isEnabled(), !randomStart);
            EXPECT_EQ(form->findChild<QLineEdit*>("txtNumSeed")->isEnabled(), !randomStart);
        }
        // The seed and the correlation value take digits and the full stop, no sign.
        for (const char* box : {"txtNumSeed", "txtCorrelaValue"}) {
            QLineEdit* edit = form->findChild<QLineEdit*>(box);
            edit->clear();
            QTest::keyClicks(edit, "-0.5");
            EXPECT_EQ(edit->text().toStdString(), "0.5") << box;
        }
        value->setText("0");
        // Enter in a box presses no button: no pair is added, the form stays.
        auto* seedBox = form->findChild<QLineEdit*>("txtNumSeed");
        seedBox->setFocus();
        QTest::keyClick(seedBox, Qt::Key_Return);
        QTest::keyClick(value, Qt::Key_Return);
        EXPECT_EQ(grid->rowCount(), 0);
        EXPECT_TRUE(form->isVisible());
        // The pair's lists and value box stand without captions of their own.
        for (QGroupBox* frame : form->findChildren<QGroupBox*>())
            if (frame->title() == "Components Correlation") EXPECT_TRUE(frame->findChildren<QLabel*>().isEmpty());
        // North-South, then North-Gas; the mirror of the first is refused.
        bName->setCurrentText("South");
        value->setText("0.5");
        button("cmdAdd")->click();
        bType->setCurrentText("FuelGroup");
        EXPECT_GE(bName->findText("Gas"), 0);
        bName->setCurrentText("Gas");
        value->setText("0.3");
        button("cmdAdd")->click();
        aName->setCurrentText("South");
        bType->setCurrentText("AreaLoad");
        bName->setCurrentText("North");
        button("cmdAdd")->click();
        ASSERT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(grid->item(1, 7)->text().toStdString(), "Gas");
        // The row added last stays the current one, also after a refused Add.
        EXPECT_EQ(grid->currentRow(), 1);
        grid->setCurrentCell(0, 8);
        button("cmdUpdate")->click();
        EXPECT_EQ(grid->item(0, 8)->text().toStdString(), "0.8");
        button("cmdUpdate")->click();
        EXPECT_EQ(grid->item(0, 8)->text().toStdString(), "0.8");
        // Without Fuel only the area pair shows and only AreaLoad is offered.
        fuel->setChecked(false);
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(aType->count(), 1);
        // The reopened pairs stand on their first row: Delete removes it.
        EXPECT_EQ(grid->currentRow(), 0);
        button("cmdDelete")->click();
        EXPECT_EQ(grid->rowCount(), 0);
        sawForm = true;
        static_cast<QDialog*>(form)->reject();
    });
    ui::ShowMonteCarloSettings(nullptr, c, prompt);
    ASSERT_TRUE(sawForm);
    EXPECT_EQ(prompt.Messages(), (std::vector<std::string>{"The coorelation is already existing.",
                                                          "Please input number between 1 and 0."}));
    // Close keeps the table's changes: the fuel pair is left, the area pair is gone.
    EXPECT_EQ(c.Scalar("SELECT count(*) FROM MonCarCorrelation").AsInt64(), 1);
    EXPECT_EQ(c.Scalar("SELECT BName FROM MonCarCorrelation").AsText(), "Gas");
    fs::remove_all(root);
}

// A refused Save of the Monte Carlo and time-of-use forms, an empty holiday
// name and a correlation out of range put the focus on the box concerned.
TEST(SimsetupUi, RefusalsPutTheFocusOnTheirBox) {
    const fs::path root = TempDir("tq_simsetup_focus_");
    schema::CreateCaseDatabase(root.string());
    db::Connection c((root / app::kCaseDBName).string());
    c.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'North')");
    app::ScriptedPrompt prompt;
    const auto pressed = [](QWidget* form, const char* text) {
        for (QPushButton* b : form->findChildren<QPushButton*>())
            if (b->text() == text) return b->click(), true;
        return false;
    };
    QString focused[4];
    QTimer::singleShot(200, [&] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->objectName(), "frmMonteCarloSetting");
        for (const auto& [button, text] : {std::pair{"CmdSave", "Save"}, {"cmdClose", "Close"}}) {
            auto* b = form->findChild<QPushButton*>(button);
            ASSERT_NE(b, nullptr) << button;
            EXPECT_EQ(b->text().toStdString(), text);
        }
        form->findChild<QCheckBox*>("chkOneGenCont")->setChecked(true);
        form->findChild<QLineEdit*>("txtMaxGenOutage")->setText("0");
        ASSERT_TRUE(pressed(form, "Save"));
        focused[0] = form->focusWidget() ? form->focusWidget()->objectName() : QString();
        auto* value = form->findChild<QLineEdit*>("txtCorrelaValue");
        value->setFocus();
        value->setText("1.5");
        emit value->editingFinished();
        focused[1] = form->focusWidget() ? form->focusWidget()->objectName() : QString();
        static_cast<QDialog*>(form)->reject();
    });
    ui::ShowMonteCarloSettings(nullptr, c, prompt);
    EXPECT_EQ(focused[0], "txtMaxGenOutage");
    EXPECT_EQ(focused[1], "txtCorrelaValue");
    ASSERT_GE(prompt.Shown().size(), 2u);
    EXPECT_EQ(prompt.Shown().back().text, "Please input number between 1 and 0.");
    EXPECT_EQ(prompt.Shown().back().icon, app::MsgIcon::Critical);
    QTimer::singleShot(200, [&] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->objectName(), "frmHoliday");
        for (const auto& [option, text] : {std::pair{"optSunOnly", "Sunday"}, {"optSatAndSun", "Saturday && Sunday"}}) {
            auto* box = form->findChild<QRadioButton*>(option);
            ASSERT_NE(box, nullptr) << option;
            EXPECT_EQ(box->text().toStdString(), text);
        }
        // The holiday list, the date picker and the four buttons by their names.
        EXPECT_NE(form->findChild<QTreeWidget*>("ListView1"), nullptr);
        EXPECT_NE(form->findChild<ui::DateField*>("DateStart"), nullptr);
        for (const auto& [button, text] :
             {std::pair{"cmdAdd", "Add"}, {"cmdDelete", "Delete"}, {"cmdSave", "Save"}, {"cmdNotes", "?"}}) {
            auto* b = form->findChild<QPushButton*>(button);
            ASSERT_NE(b, nullptr) << button;
            EXPECT_EQ(b->text().toStdString(), text);
        }
        ASSERT_TRUE(pressed(form, "Add"));  // no name
        focused[2] = form->focusWidget() ? form->focusWidget()->objectName() : QString();
        auto* start = form->findChild<QComboBox*>("cmbWeekendStart");
        auto* end = form->findChild<QComboBox*>("cmbWeekendEnd");
        ASSERT_TRUE(start && end);
        start->setCurrentIndex(9);
        end->setCurrentIndex(8);
        ASSERT_TRUE(pressed(form, "Save"));
        focused[3] = form->focusWidget() ? form->focusWidget()->objectName() : QString();
        static_cast<QDialog*>(form)->reject();
    });
    ui::ShowTimeOfUse(nullptr, c, prompt);
    EXPECT_EQ(focused[2], "txtName");
    EXPECT_EQ(focused[3], "cmbWeekendStart");
    EXPECT_EQ(prompt.Messages().back(), "Start hour cannot be later than end hour.");
    fs::remove_all(root);
}

// The look-ahead hour boxes take any typed text; OK refuses a text that is no
// number (information icon, focus on the base-load MUT box) and a negative
// hour (no icon, focus left where it was), writing nothing.
TEST(SimsetupUi, LookAheadBoxesTakeAnyTextAndOkRefusesIt) {
    const fs::path root = TempDir("tq_simsetup_lookahead_");
    schema::CreateCaseDatabase(root.string());
    db::Connection c((root / app::kCaseDBName).string());
    app::ScriptedPrompt prompt;
    const auto table = [&] {
        return c.Scalar("SELECT group_concat(ParameterID || '=' || Value, ';') FROM SimulationControl").AsText();
    };
    const std::string stored = table();
    struct Case {
        const char* box;
        const char* typed;
        std::string message;
        app::MsgIcon icon;
        QString focus;
    };
    const Case cases[] = {
        {"TxtPeakerMUT", "2h", "Peaker unit MUT must be a positive integer!", app::MsgIcon::Information,
         "TxtBaseLoadMUT"},
        {"TxtBaseLoadMDT", "-1", "Baseload unit MDT must be non-negative!", app::MsgIcon::None, "TxtBaseLoadMDT"},
    };
    for (const Case& k : cases) {
        QString shown, focused;
        QTimer::singleShot(200, [&] {
            QWidget* form = QApplication::activeModalWidget();
            ASSERT_NE(form, nullptr);
            ASSERT_EQ(form->objectName(), "frmLookAheadSetting");
            auto* box = form->findChild<QLineEdit*>(k.box);
            ASSERT_NE(box, nullptr) << k.box;
            box->setFocus();
            box->clear();
            QTest::keyClicks(box, k.typed);
            shown = box->text();
            auto* ok = form->findChild<QPushButton*>("CmdOK");
            ASSERT_NE(ok, nullptr);
            ok->click();
            focused = form->focusWidget() ? form->focusWidget()->objectName() : QString();
            static_cast<QDialog*>(form)->reject();
        });
        const std::size_t before = prompt.Shown().size();
        ui::ShowLookAheadSettings(nullptr, c, prompt);
        EXPECT_EQ(shown.toStdString(), k.typed);
        ASSERT_EQ(prompt.Shown().size(), before + 1) << k.box;
        EXPECT_EQ(prompt.Shown().back().text, k.message);
        EXPECT_EQ(prompt.Shown().back().icon, k.icon);
        EXPECT_EQ(focused, k.focus);
    }
    EXPECT_EQ(table(), stored);
    // A database that refuses the write: the error is told and the dialog
    // stays open.
    db::Connection readOnly((root / app::kCaseDBName).string(), db::OpenMode::ReadOnly);
    bool stillOpen = false;
    QTimer::singleShot(200, [&] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        form->findChild<QPushButton*>("CmdOK")->click();
        stillOpen = form->isVisible();
        static_cast<QDialog*>(form)->reject();
    });
    const std::size_t before = prompt.Shown().size();
    ui::ShowLookAheadSettings(nullptr, readOnly, prompt);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(prompt.Shown().size(), before + 1);
    EXPECT_EQ(table(), stored);
    fs::remove_all(root);
}

// The hour converter's boxes take digits and the full stop only; an hour
// past the year's end is refused with the form's warning, a year the picker
// cannot show with the error.
TEST(SimsetupUi, HourConverterTakesDigitsAndRefusesAnHourPastTheYear) {
    app::ScriptedPrompt prompt;
    bool sawForm = false;
    QTimer::singleShot(200, [&] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->objectName(), "frmHourFormatConverter");
        auto* year = form->findChild<QLineEdit*>("txtYear");
        auto* hour = form->findChild<QLineEdit*>("txtHourOfYear");
        ASSERT_NE(year, nullptr);
        ASSERT_NE(hour, nullptr);
        EXPECT_EQ(hour->text(), "1");
        year->clear();
        QTest::keyClicks(year, "-2001");
        EXPECT_EQ(year->text(), "2001");
        // Enter in a box presses no button: the typed hour stays.
        hour->clear();
        QTest::keyClicks(hour, "500");
        hour->setFocus();
        QTest::keyClick(hour, Qt::Key_Return);
        EXPECT_EQ(hour->text(), "500");
        EXPECT_TRUE(form->isVisible());
        hour->clear();
        QTest::keyClicks(hour, "8761");
        form->findChild<QPushButton*>("cmdConvert2")->click();
        // A year the picker cannot show: the error, and neither the date nor
        // the clock hour changes.
        auto* clock = form->findChild<QComboBox*>("comboHour");
        ASSERT_NE(clock, nullptr);
        year->setText("10000");
        hour->setText("30");
        form->findChild<QPushButton*>("cmdConvert2")->click();
        EXPECT_EQ(clock->currentText(), "12:00");
        EXPECT_EQ(form->findChild<QLineEdit*>("DTPicker1")->text(), "1/1/2001");
        hour->setText("8760");
        year->setText("2001");
        form->findChild<QPushButton*>("cmdConvert2")->click();
        EXPECT_EQ(clock->currentText(), "11:00");
        EXPECT_EQ(form->findChild<QLineEdit*>("DTPicker1")->text(), "12/31/2001");
        sawForm = true;
        static_cast<QDialog*>(form)->reject();
    });
    ui::ShowHourConverter(nullptr, prompt);
    ASSERT_TRUE(sawForm);
    EXPECT_EQ(prompt.Messages(), (std::vector<std::string>{"The hour of year is out of range. Please correct.",
                                                           "Err=Invalid property value"}));
}

// The analytical tool offscreen: the two drop-down lists show the elements
// and constraints as one-line texts, the options are those of the opening,
// and the lists keep the year of the last analysis when another date is
// picked; an analysis takes the picked year for them.
TEST(SimsetupUi, AnalyticalToolListsKeepTheYearOfTheLastAnalysis) {
    using tq::app::testing::Bytes;
    const fs::path root = TempDir("tq_debugtool_");
    schema::CreateCaseDatabase(root.string());
    const std::string caseDb = (root / app::kCaseDBName).string();
    {
        db::Connection c(caseDb);
        c.Execute("UPDATE SimulationControl SET Value = '6/1/2020' WHERE Name = 'Simulation Start Date'");
    }
    std::ofstream((root / "SimulationControl.txt").string(), std::ios::binary)
        << "\"Monte Carlo Simulation\" 0\r\n\"Hour Var Selection Line\" 1111\r\n";
    auto save = [&](const char* name, int year, const std::function<void(Bytes&)>& directory) {
        Bytes b;
        b.Header(year, year == 2020 ? 6 : 1, 1, year, 12, 31);
        directory(b);
        b.Save((root / name).string());
    };
    save("HourlyBus_2020.bin", 2020, [](Bytes& b) { b.I32(1).I32(100).F32(230).Field("B100", 20); });
    save("HourlyBus_2021.bin", 2021, [](Bytes& b) {
        b.I32(2).I32(300).F32(115).Field("B300", 20).I32(1200).F32(115).Field("B1200", 20);
    });
    save("HourlyBranch_2020.bin", 2020, [](Bytes& b) { b.I32(1).I32(100).I32(200).Field("1", 2).F32(500); });
    save("HourlyBranch_2021.bin", 2021, [](Bytes& b) { b.I32(1).I32(300).I32(400).Field("2", 2).F32(500); });

    app::AppContext context;
    context.CasePath = root.string();
    context.CaseConnection.Open(caseDb);
    // Each box notes whether the hourglass showed while it did.
    struct CursorPrompt : app::ScriptedPrompt {
        std::vector<std::pair<std::string, bool>> boxes;
        app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                                  const std::string& title) override {
            const QCursor* cursor = QApplication::overrideCursor();
            boxes.emplace_back(text, cursor && cursor->shape() == Qt::WaitCursor);
            return ScriptedPrompt::MessageBox(text, buttons, icon, title);
        }
    } prompt;
    prompt.QueuePath((root / "LMP_Report.csv").string());
    prompt.QueuePath((root / "LMP_Report2.csv").string());
    bool sawForm = false;
    QTimer::singleShot(200, [&] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->objectName(), "DebugTool");
        auto* lmpLines = form->findChild<QComboBox*>("CombLMP");
        auto* flowLines = form->findChild<QComboBox*>("CombConstr");
        auto* bus = form->findChild<QRadioButton*>("OptBus");
        auto* area = form->findChild<QRadioButton*>("optArea");
        auto* line = form->findChild<QRadioButton*>("OptLine");
        auto* lmpList = form->findChild<QTreeWidget*>("lvwLMP");
        auto* hour = form->findChild<QLineEdit*>("txtHour");
        auto* date = tq::test::DateFieldNamed(form, "DTPicker1");
        ASSERT_TRUE(lmpLines && flowLines && bus && area && line && lmpList && hour && date);
        // At opening: Bus and Line, their lists and one-line texts from the
        // files of the study start's year.
        EXPECT_TRUE(bus->isChecked());
        EXPECT_TRUE(line->isChecked());
        EXPECT_EQ(lmpList->columnCount(), 3);
        EXPECT_EQ(lmpList->headerItem()->text(2), "BasekV");
        ASSERT_EQ(lmpLines->count(), 1);
        EXPECT_EQ(lmpLines->currentText(), "100      B100  230 kV");
        ASSERT_EQ(flowLines->count(), 1);
        EXPECT_EQ(flowLines->currentText(), "100 _ 200 _ 1");
        // Another date only shows its hour of the year; a refilled list
        // still reads the 2020 files.
        TypeDate(date, "1/1/2021");
        EXPECT_EQ(hour->text(), "1");
        // No area file: the area list stays empty and nothing is reported.
        const std::size_t shown = prompt.Messages().size();
        area->click();
        EXPECT_EQ(lmpLines->count(), 0);
        EXPECT_EQ(lmpList->topLevelItemCount(), 0);
        EXPECT_EQ(prompt.Messages().size(), shown);
        bus->click();
        ASSERT_EQ(lmpLines->count(), 1);
        EXPECT_EQ(lmpLines->itemText(0), "100      B100  230 kV");
        // No generator files: the check reports them, the list is left empty
        // with the generator captions and the drop-down keeps its lines.
        form->findChild<QRadioButton*>("OptGenerator")->click();
        EXPECT_GT(prompt.Messages().size(), shown);
        EXPECT_EQ(lmpList->topLevelItemCount(), 0);
        EXPECT_EQ(lmpList->headerItem()->text(1), "GeneratorName");
        ASSERT_EQ(lmpLines->count(), 1);
        EXPECT_EQ(lmpLines->itemText(0), "100      B100  230 kV");
        bus->click();
        // An analysis takes the picked year: the next refill reads 2021.
        form->findChild<QPushButton*>("CongReport")->click();
        area->click();
        bus->click();
        ASSERT_EQ(lmpLines->count(), 2);
        EXPECT_EQ(lmpLines->itemText(0), "300      B300  115 kV");
        // The report takes the ticked entries in the list's own (sorted)
        // order, not in the order of the file.
        ASSERT_EQ(lmpList->topLevelItemCount(), 2);
        EXPECT_EQ(lmpList->topLevelItem(0)->text(0), "1200");
        for (int i = 0; i < 2; ++i) lmpList->topLevelItem(i)->setCheckState(0, Qt::Checked);
        form->findChild<QPushButton*>("CongReport")->click();
        std::ifstream report((root / "LMP_Report2.csv").string());
        std::string header;
        for (int i = 0; i < 5; ++i) std::getline(report, header);
        EXPECT_EQ(header, ", , , ,B1200(1200) ,B1200(1200) ,B300(300) ,B300(300) ,\r");
        // The sections without hourly files report under the hourglass; it
        // is back when the report has ended.
        int sectionBoxes = 0;
        for (const auto& [text, busy] : prompt.boxes)
            if (text.rfind("Error: ", 0) == 0) {
                ++sectionBoxes;
                EXPECT_TRUE(busy) << text;
            }
        EXPECT_GT(sectionBoxes, 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        sawForm = true;
        form->findChild<QPushButton*>("cmdClose")->click();
    });
    ui::ShowDebugTool(nullptr, context, prompt);
    EXPECT_TRUE(sawForm);
    context.CaseConnection.Close();
    fs::remove_all(root);
}

// The merge list's header click sorts the case folders by their text with
// letter case aside, and a selected case stays selected where it moves to.
TEST(SimsetupUi, MergeListSortKeepsTheSelection) {
    const fs::path root = TempDir("tq_merge_sort_");
    for (const char* name : {"b", "C", "a"}) {
        fs::create_directories(root / name);
        schema::CreateCaseDatabase((root / name).string());
        std::ofstream((root / name / "TQStatus.txt").string(), std::ios::binary) << std::string(4, '\0');
        std::ofstream((root / name / "SimulationControl.txt").string()) << "\"Monte Carlo Simulation\" 0\r\n";
    }
    app::AppContext context;
    context.CasePath = (root / "open").string();
    context.ProjectLocation = root.string();
    app::ScriptedPrompt prompt;
    for (const char* name : {"b", "C", "a"}) prompt.QueuePath((root / name / app::kCaseDBName).string());
    bool sawForm = false;
    QTimer::singleShot(200, [&] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        auto* list = form->findChild<QTreeWidget*>("ListView1");
        ASSERT_NE(list, nullptr);
        // The thirteen file-selection boxes, all checked on opening.
        const std::pair<const char*, const char*> boxes[] = {
            {"chkBus", "Bus"},         {"chkBranch", "Branch"},       {"chkGenerator", "Generator"},
            {"chkInterface", "Interface"}, {"chkContingency", "Contingency"}, {"chkNomogram", "Nomogram"},
            {"chkDCLine", "DC Line"},  {"chkPhaseShifter", "Phase Shifter"}, {"chkLoadArea", "Load Area"},
            {"chkRegion", "Region"},   {"chkOwner", "Owner"},         {"chkPricingZone", "Pricing Zone"},
            {"chkSystem", "System"}};
        for (const auto& [name, text] : boxes) {
            auto* box = form->findChild<QCheckBox*>(name);
            if (!box) {
                ADD_FAILURE() << name;
                continue;
            }
            EXPECT_EQ(box->text().toStdString(), text) << name;
            EXPECT_TRUE(box->isChecked()) << name;
        }
        EXPECT_NE(form->findChild<QCheckBox*>("chkMCSimulation"), nullptr);
        auto* label = form->findChild<QLabel*>("Label2");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), "Combine results from the following cases in the sequence of appearance : ");
        for (int i = 0; i < 3; ++i) form->findChild<QPushButton*>("cmdAdd")->click();
        EXPECT_EQ(label->text().toStdString(), "Combine results from the following 3 case(s) in the sequence of appearance:");
        sawForm = true;
        if (list->topLevelItemCount() != 3) {
            ADD_FAILURE() << "cases not added";
            static_cast<QDialog*>(form)->reject();
            return;
        }
        const auto order = [&] {
            std::string s;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                s += fs::path(list->topLevelItem(i)->text(0).toStdString()).filename().string();
            return s;
        };
        const auto selected = [&] {
            std::string s;
            for (QTreeWidgetItem* item : list->selectedItems())
                s += fs::path(item->text(0).toStdString()).filename().string();
            return s;
        };
        list->clearSelection();
        list->topLevelItem(1)->setSelected(true);  // "C"
        const std::pair<const char*, const char*> clicks[] = {{"abC", "C"}, {"Cba", "C"}, {"abC", "C"}};
        for (const auto& [expected, still] : clicks) {
            list->header()->sectionClicked(0);
            EXPECT_EQ(order(), expected);
            EXPECT_EQ(selected(), still);
        }
        static_cast<QDialog*>(form)->reject();
    });
    ui::ShowMergeCases(nullptr, context, prompt);
    EXPECT_TRUE(sawForm);
    fs::remove_all(root);
}

// The ramping-minute boxes in parameter order, each beside its caption.
TEST(SimsetupUi, RampingMinuteBoxesStandBesideTheirCaptions) {
    const fs::path root = TempDir("tq_simsetup_ramping_");
    schema::CreateCaseDatabase(root.string());
    db::Connection c((root / app::kCaseDBName).string());
    app::ScriptedPrompt prompt;
    const std::pair<const char*, const char*> rows[] = {
        {"TxtRD", "Ramping Minutes for Regulation Down:"},  {"TxtFD", "Ramping Minutes for Load Following Down:"},
        {"TxtRU", "Ramping Minutes for Regulation Up:"},    {"TxtSR", "Ramping Minutes for Spin Reserve:"},
        {"TxtNS", "Ramping Minutes for Non-Spin Reserve:"}, {"TxtFU", "Ramping Minutes for Load Following Up:"}};
    bool sawForm = false;
    QTimer::singleShot(200, [&] {
        QWidget* form = QApplication::activeModalWidget();
        sawForm = form != nullptr;
        if (!form) return;
        EXPECT_EQ(form->objectName().toStdString(), "FrmASRamping");
        auto* layout = qobject_cast<QFormLayout*>(form->layout());
        for (int i = 0; i < 6; ++i) {
            auto* box = form->findChild<QLineEdit*>(rows[i].first);
            if (!box || !layout) {
                ADD_FAILURE() << rows[i].first;
                continue;
            }
            auto* label = qobject_cast<QLabel*>(layout->labelForField(box));
            EXPECT_EQ(label ? label->text().toStdString() : std::string(), rows[i].second);
            int row = -1;
            QFormLayout::ItemRole role{};
            layout->getWidgetPosition(box, &row, &role);
            EXPECT_EQ(row, i) << rows[i].first;
        }
        for (const auto& [button, text] : {std::pair{"cmdOk", "OK"}, {"CmdCencel", "Cancel"}}) {
            auto* b = form->findChild<QPushButton*>(button);
            EXPECT_TRUE(b && b->text().toStdString() == text) << button;
        }
        static_cast<QDialog*>(form)->reject();
    });
    ui::ShowASRamping(nullptr, c, prompt);
    EXPECT_TRUE(sawForm);
    fs::remove_all(root);
}

// The area loss and hydro-thermal dialogs carry only their own texts: the
// formula's lines beside the factor boxes, no captions of their own before
// the two method lists.
TEST(SimsetupUi, AreaLossAndHtcDialogsShowOnlyTheirTexts) {
    const fs::path root = TempDir("tq_simsetup_labels_");
    schema::CreateCaseDatabase(root.string());
    db::Connection c((root / app::kCaseDBName).string());
    app::ScriptedPrompt prompt;
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"frmDeleteLossSettings",
         {"Area loss caalculation formula:", "(a * c * c + b * c + (1 - a - b)) * base case loss", "a - Quadratic factor",
          "b - Linear factor", "c - Actual load / base case load"}},
        {"frmHTCSettings", {}},
    };
    for (const auto& [name, texts] : expected) {
        std::vector<std::string> shown;
        bool sawForm = false;
        QTimer::singleShot(200, [&] {
            QWidget* form = QApplication::activeModalWidget();
            sawForm = form != nullptr;
            if (!form) return;
            EXPECT_EQ(form->objectName().toStdString(), name);
            for (QLabel* l : form->findChildren<QLabel*>()) shown.push_back(l->text().toStdString());
            static_cast<QDialog*>(form)->reject();
        });
        if (name == "frmHTCSettings") ui::ShowHTCSettings(nullptr, c);
        else ui::ShowAreaLossSettings(nullptr, c, prompt);
        ASSERT_TRUE(sawForm) << name;
        EXPECT_EQ(shown, texts) << name;
    }
    fs::remove_all(root);
}

// The three setting dialogs name their boxes and buttons; the hourly output
// boxes follow their groups' index order, and OK stores every group at its
// full length from a short or long selection.
TEST(SimsetupUi, SettingDialogsNameTheirControls) {
    const fs::path root = TempDir("tq_simsetup_names_");
    schema::CreateCaseDatabase(root.string());
    db::Connection c((root / app::kCaseDBName).string());
    app::ScriptedPrompt prompt;
    struct Case {
        std::string form;
        std::vector<std::pair<std::string, std::string>> buttons;  // name, caption
    };
    const std::vector<Case> cases = {
        {"frmHourVarSetting",
         {{"cmdSelectAll", "Select All"}, {"cmdUnSelectAll", "Unselect All"}, {"cmdOk", "OK"}, {"cmdCancel", "Cancel"}}},
        {"frmDeleteLossSettings", {{"CmdSave", "Save"}}},
        {"frmHTCSettings", {{"CmdSave", "Save"}}},
    };
    std::array<std::string, 5> selection = {"1111101111111111", "1", std::string(27, '1'), "", std::string(29, '1')};
    for (const Case& k : cases) {
        bool sawForm = false;
        QTimer::singleShot(200, [&] {
            QWidget* form = QApplication::activeModalWidget();
            sawForm = form != nullptr;
            if (!form) return;
            EXPECT_EQ(form->objectName().toStdString(), k.form);
            for (const auto& [name, text] : k.buttons) {
                auto* b = form->findChild<QPushButton*>(QString::fromStdString(name));
                EXPECT_TRUE(b && b->text().toStdString() == text) << k.form << " " << name;
            }
            if (k.form != "frmHourVarSetting") return static_cast<QDialog*>(form)->reject();
            const std::vector<std::tuple<std::string, int, std::string>> groups = {
                {"ChkHourGen", 26, "LMP ($/MWh)"},
                {"ChkHourBus", 8, "LMP ($/MWh)"},
                {"ChkHourLine", 4, "Power Flow (MW)"},
                {"ChkHourConMonLine", 3, "Power Flow (MW)"},
                {"chkARZ", 28, "Avg LMP Weighted by Gen ($/MWh)"},
            };
            for (const auto& [name, count, first] : groups) {
                auto* box0 = form->findChild<QCheckBox*>(QString::fromStdString(name) + "_0");
                EXPECT_TRUE(box0 && box0->text().toStdString() == first) << name;
                EXPECT_TRUE(form->findChild<QCheckBox*>(QString("%1_%2").arg(QString::fromStdString(name)).arg(count - 1)))
                    << name;
                EXPECT_FALSE(form->findChild<QCheckBox*>(QString("%1_%2").arg(QString::fromStdString(name)).arg(count)))
                    << name;
            }
            auto* gen5 = form->findChild<QCheckBox*>("ChkHourGen_5");
            auto* gen4 = form->findChild<QCheckBox*>("ChkHourGen_4");
            EXPECT_TRUE(gen4 && gen4->isChecked());
            EXPECT_TRUE(gen5 && !gen5->isChecked());
            if (auto* ok = form->findChild<QPushButton*>("cmdOk")) ok->click();
            else static_cast<QDialog*>(form)->reject();
        });
        if (k.form == "frmHourVarSetting") ui::ShowHourVarSetting(nullptr, selection);
        else if (k.form == "frmHTCSettings") ui::ShowHTCSettings(nullptr, c);
        else ui::ShowAreaLossSettings(nullptr, c, prompt);
        ASSERT_TRUE(sawForm) << k.form;
    }
    EXPECT_EQ(selection[0], "11111011111111110000000000");
    EXPECT_EQ(selection[1], "10000000");
    EXPECT_EQ(selection[2], "1111");
    EXPECT_EQ(selection[3], "000");
    EXPECT_EQ(selection[4], std::string(28, '1'));
    fs::remove_all(root);
}

// The holiday list: a row added (or refused) leaves the selected holiday
// selected, and Delete removes the selected one.
TEST(SimsetupUi, HolidayAddKeepsTheSelectedRow) {
    const fs::path root = TempDir("tq_simsetup_holiday_");
    schema::CreateCaseDatabase(root.string());
    db::Connection c((root / app::kCaseDBName).string());
    c.Execute("UPDATE SimulationControl SET Value = '6/1/2020' WHERE Name = 'Simulation Start Date'");
    c.Execute("DELETE FROM Holiday");
    c.Execute("INSERT INTO Holiday (Name, Date) VALUES ('Easter', '4/12/2020'), ('Christmas', '12/25/2020')");
    app::ScriptedPrompt prompt;
    std::vector<std::string> after;
    bool sawForm = false;
    QTimer::singleShot(200, [&] {
        QWidget* form = QApplication::activeModalWidget();
        sawForm = form != nullptr;
        if (!form) return;
        const auto press = [&](const char* text) {
            for (QPushButton* b : form->findChildren<QPushButton*>())
                if (b->text() == text) return b->click();
        };
        auto* list = form->findChild<QTreeWidget*>();
        auto* name = form->findChild<QLineEdit*>("txtName");
        const auto selectedName = [&] {
            const auto items = list->selectedItems();
            return items.isEmpty() ? std::string() : items.front()->text(0).toStdString();
        };
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == "Easter") list->setCurrentItem(list->topLevelItem(i));
        name->setText("Boxing Day");
        press("Add");
        EXPECT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(selectedName(), "Easter");
        press("Add");  // refused: already listed
        EXPECT_EQ(selectedName(), "Easter");
        press("Delete");
        for (int i = 0; i < list->topLevelItemCount(); ++i) after.push_back(list->topLevelItem(i)->text(0).toStdString());
        static_cast<QDialog*>(form)->reject();
    });
    ui::ShowTimeOfUse(nullptr, c, prompt);
    ASSERT_TRUE(sawForm);
    EXPECT_EQ(after, (std::vector<std::string>{"Boxing Day", "Christmas"}));
    EXPECT_EQ(prompt.Messages(), (std::vector<std::string>{"The new holiday is already in the holiday list."}));
    fs::remove_all(root);
}

// The Python command started again while the scripts of the first one run
// starts its own script at once; the first one's wait goes on afterwards,
// and both end.
TEST(SimsetupUi, PythonCommandStartedAgainRunsItsScriptToo) {
    const fs::path root = TempDir("tq_python_ui_");
    const fs::path caseFolder = root / "C1";
    fs::create_directories(caseFolder);
    {
        std::ofstream status(caseFolder / "TQStatus.txt", std::ios::binary);
        const char zero[4] = {0, 0, 0, 0};
        status.write(zero, 4);
    }
    std::ofstream(caseFolder / "SimulationControl.txt") << "\"Monte Carlo Simulation\" 0\r\n";
    for (const char* script : {"a.py", "b.py"}) std::ofstream(caseFolder / script) << "\n";
    // The interpreter notes the script it was given and waits for the file
    // "release" in its working folder.
    const fs::path interpreter = root / "python";
    std::ofstream(interpreter) << "#!/bin/sh\necho \"$1\" >> started.txt\n"
                                  "while [ ! -e release ]; do sleep 0.05; done\n";
    fs::permissions(interpreter, fs::perms::owner_all, fs::perm_options::add);
    ASSERT_EQ(setenv("TQ_PYTHON", interpreter.c_str(), 1), 0);
    const auto started = [&] {
        std::ifstream in(caseFolder / "started.txt");
        std::string all, line;
        while (std::getline(in, line)) all += line + ";";
        return all;
    };
    {
        app::AppContext context;
        context.CasePath = caseFolder.string();
        app::ScriptedPrompt prompt;
        app::FormOpeners openers;
        auto window = std::make_unique<ui::TarvolenWindow>(context, prompt, openers);
        ui::SimsetupForms forms(*window, context, prompt, openers);
        for (const char* script : {"a.py", "b.py"}) {
            prompt.QueuePath((caseFolder / script).string());
            openers.Open(app::FormRequest{"PythonPostProcessing", "Python Post Processing", {}}, prompt);
            EXPECT_TRUE(forms.Running()) << script;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return started().find(std::string(script) + ";") != std::string::npos; }, 15000))
                << script << ": " << started();
        }
        EXPECT_EQ(prompt.PendingAnswers(), 0u);
        std::ofstream(caseFolder / "release") << "";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !forms.Running(); }, 30000));
        EXPECT_EQ(started(), "a.py;b.py;");
        EXPECT_TRUE(prompt.Messages().empty()) << ::testing::PrintToString(prompt.Messages());
    }
    unsetenv("TQ_PYTHON");
    fs::remove_all(root);
}

// The batch form at opening: its caption labels and buttons by name.
TEST(SimsetupUi, BatchFormNamesItsControls) {
    app::AppContext context;
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    auto window = std::make_unique<ui::TarvolenWindow>(context, prompt, openers);
    ui::SimsetupForms forms(*window, context, prompt, openers);
    const std::vector<std::pair<std::string, std::string>> labels = {{"Label1", "Case List:"}, {"lblProg", "Progress"}};
    const std::vector<std::pair<std::string, std::string>> buttons = {
        {"cmdAdd", "Add"},   {"cmdRemove", "Remove"}, {"cmdMoveUp", "Move Up"}, {"cmdMoveDown", "Move Dn"},
        {"cmdLoad", "Load"}, {"cmdSave", "Save"},     {"cmdRun", "Run"},        {"cmdHelp", "?"},
        {"cmdClose", "Close"}};
    bool sawForm = false;
    QTimer::singleShot(200, [&] {
        QWidget* form = QApplication::activeModalWidget();
        sawForm = form != nullptr;
        if (!form) return;
        EXPECT_EQ(form->objectName().toStdString(), "frmBatchMode");
        for (const auto& [name, text] : labels) {
            auto* l = form->findChild<QLabel*>(QString::fromStdString(name));
            EXPECT_TRUE(l && l->text().toStdString() == text) << name;
        }
        for (const auto& [name, text] : buttons) {
            auto* b = form->findChild<QPushButton*>(QString::fromStdString(name));
            EXPECT_TRUE(b && b->text().toStdString() == text) << name;
        }
        EXPECT_EQ(form->findChildren<QPushButton*>().size(), buttons.size());
        static_cast<QDialog*>(form)->reject();
    });
    openers.Open(app::FormRequest{"frmBatchMode", "Batch Mode Simulation", {}}, prompt);
    EXPECT_TRUE(sawForm);
}
