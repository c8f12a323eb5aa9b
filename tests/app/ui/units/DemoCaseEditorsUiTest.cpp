// The editors on the RTS-GMLC demo case in the main window: every registered
// form opened and closed leaves the case as it was; each unit editor's OK
// without an edit writes back exactly what it read; a thermal unit with
// empty fields opens showing them empty (a picture in the Xvfb run); and
// (slow) a unit saved without changes runs as before. While the engine runs a
// day of it, unload, destroy, every other shortcut button and the output row
// are off and do nothing; outputs named after the case's own files are
// refused by a replay and the command line, and asked about by a save dialog.
// Skipped without the public data.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseInputFiles.h"
#include "app/core/shell/MenuTable.h"
#include "app/core/shell/ChildProcess.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/core/units/UnitTypes.h"
#include "app/prompt/Prompt.h"
#include "app/schema/DatabaseDump.h"
#include "app/ui/MainWindowDriver.h"
#include "app/ui/Screenshot.h"
#include "app/ui/allforms/AllForms.h"
#include "app/ui/DemoCaseDriving.h"
#include "app/ui/shell/DateField.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/db/Recordset.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/fixtures/RtsCase.h"

namespace fs = std::filesystem;
using namespace tq;
using namespace tq::test::demo;

namespace {

// The demo case over three days of July 2020, built once for the tests of
// this file; each test works on its own copy in a project.
const std::string& DemoCase() {
    static std::string folder;
    if (folder.empty()) folder = BuildDemoCase(TempDir("tq_demo_case_"), "rts", "7/1/2020", "7/3/2020");
    return folder;
}

class DemoCaseUi : public DemoProjectWindow {
protected:
    void SetUp() override {
        if (!fs::is_directory(RtsDataFolder() + "/SourceData"))
            GTEST_SKIP() << "RTS-GMLC data not found at " << RtsDataFolder();
        const std::string demo = DemoCase();
        ASSERT_FALSE(demo.empty());
        MakeProject("tq_demo_ui_");
        if (HasFatalFailure()) return;
        fs::copy(demo, m_project + "/C1", fs::copy_options::recursive);
        m_caseDb = m_project + "/C1/" + app::kCaseDBName;
        ShowWindow();
        OpenProjectAndCase(*m_window, m_prompt, m_project + "/TQ Project.mdb", m_caseDb);
    }
    // The case as stored (what other connections see).
    std::string Dump() const { return schema::DumpDatabase(m_caseDb); }
    long long KeyOf(const std::string& unit) {
        return m_context.CaseConnection.Scalar("SELECT GeneratorKey FROM Generator WHERE GeneratorName = ?1", {unit})
            .AsInt64();
    }
    // Opens the editor of the unit as "Edit" in the generator list does;
    // `driven` runs once it shows.
    bool OpenUnitEditor(long long key, const std::function<void(QDialog&)>& driven) {
        db::Connection& db = m_context.CaseConnection;
        const int type = static_cast<int>(db.Scalar("SELECT GeneratorType FROM Generator WHERE GeneratorKey = ?1", {key})
                                              .AsInt64());
        const app::UnitType* unitType = app::FindUnitType(type);
        if (!unitType) return false;
        m_context.CurrentGenerator[0] = key;
        m_context.CurrentGenerator[4] = type;
        return OpenForm(app::FormRequest{unitType->editorForm, "Edit", {}}, driven);
    }
    // Opens a form as its menu entry does; `driven` runs once it shows.
    bool OpenForm(const app::FormRequest& request, const std::function<void(QDialog&)>& driven) {
        return DriveModal([&] { m_openers.Open(request, m_prompt); }, driven);
    }

    // A virtual supply bid (the demo case has none) whose numbers single
    // precision would change, and an interface of two branches with a
    // coefficient and a penalty single precision would change and an empty flag.
    void AddVirtualBid() {
        db::Connection& db = m_context.CaseConnection;
        const long long key = db.Scalar("SELECT MAX(GeneratorKey) + 1 FROM Generator").AsInt64();
        db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorID, BusID, GeneratorType, SubType, "
                   "LoadAreaID, InitialDispatch, ServiceStatus) SELECT ?1, 'VB_SUPPLY', '1', MIN(BusID), 9, "
                   "'VirtualBid Supply', (SELECT MIN(LoadAreaID) FROM LoadArea), 0, -1 FROM Bus",
                   {key});
        db.Execute("INSERT INTO VirtualBid (GeneratorKey, Type, Value) VALUES (?1, 'VBType', 1), (?1, 'Cap0', "
                   "3582.8748), (?1, 'Price0', 2.11399), (?1, 'Cap1', 100.1), (?1, 'Price1', 25.123456789)",
                   {key});
    }
    void AddInterface() {
        db::Connection& db = m_context.CaseConnection;
        db.Execute("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch) "
                   "VALUES (1, 'IF_DEMO', -1, 1234.5678, NULL, 0)");
        db.Execute("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) "
                   "SELECT 1, BranchID, -(BranchID % 2), 0.95 FROM Branch ORDER BY BranchID LIMIT 2");
    }

    std::string m_caseDb;
};

// Closes whatever modal form is open: reject first (the form's own Cancel
// path), then, for a form that stays, hides it.
void CloseModalForms(int& tries) {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    auto* d = qobject_cast<QDialog*>(w);
    if (d && ++tries < 20)
        d->reject();
    else
        w->hide();
}

}  // namespace

// Opening and closing every registered form on the demo case writes
// nothing: the case's dump is the same after each.
TEST_F(DemoCaseUi, EveryFormOpenedAndClosedLeavesTheCaseAsItWas) {
    if (HasFatalFailure()) return;
    db::Connection watch(m_caseDb, db::OpenMode::ReadOnly);
    const auto version = [&] { return watch.Scalar("PRAGMA data_version").AsInt64(); };
    std::string before = Dump();
    long long seen = version();
    // Every form the application registers, opened as each menu entry
    // naming it opens it (its caption and members), as the form that opens
    // it with members of its own does, or else by its name alone. Forms that
    // start a program or a download do not do so by being opened: none is
    // left out.
    const std::map<std::string, std::vector<app::FormRequest>> byCaller = {
        {"frmPSOption2",
         {{"frmPSOption2", "Monthly Mode", {{"setType", "1"}}},
          {"frmPSOption2", "Hourly Capacity Distribution", {{"setType", "2"}}}}},
        {"frmEmissionRate",
         {{"frmEmissionRate", "Emission Data", {{"setType", "1"}}},
          {"frmEmissionRate", "Rate and Group", {{"setType", "2"}}}}},
    };
    std::vector<app::FormRequest> requests;
    // The one exception: the result viewers of the Reports menu need a
    // successful run's files, which the demo case has not (the menu refuses
    // them with "Simulation is not conducted or not successful!"); opened
    // anyway they stop on the missing files before showing.
    std::set<std::string> needRun;
    for (const std::string& name : m_openers.Names()) {
        bool named = false;
        for (const app::MenuEntry& entry : app::MenuEntries())
            if (entry.form == name && entry.action != app::MenuAction::Shell) {
                requests.push_back({name, app::PlainCaption(entry.caption), entry.members});
                if (entry.action == app::MenuAction::Report) needRun.insert(name);
                named = true;
            }
        if (const auto it = byCaller.find(name); it != byCaller.end()) {
            requests.insert(requests.end(), it->second.begin(), it->second.end());
            named = true;
        }
        if (!named) requests.push_back({name, name, {}});
    }
    int opened = 0;
    std::set<std::string> forms;
    for (const app::FormRequest& request : requests) {
        const std::string name = request.form + " (" + request.caption + ")";
        forms.insert(request.form);
        ++opened;
        SCOPED_TRACE(name);
        int tries = 0;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&tries] { CloseModalForms(tries); });
        closer.start();
        try {
            m_openers.Open(request, m_prompt);
        } catch (const std::exception& e) {
            EXPECT_EQ(needRun.count(request.form), 1u) << name << " did not open: " << e.what();
        }
        closer.stop();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_window.get() && w->isVisible()) w->close();
        QTest::qWait(0);
        EXPECT_EQ(m_context.CaseConnection.TransDepth(), 0) << name << " left a transaction open";
        while (m_context.CaseConnection.TransDepth() > 0) m_context.CaseConnection.RollbackTrans();
        if (version() == seen) continue;
        seen = version();
        const std::string after = Dump();
        EXPECT_TRUE(after == before) << name << " changed the case";
        before = after;
    }
    EXPECT_GT(forms.size(), 100u);
    EXPECT_GE(opened, static_cast<int>(forms.size()));
}

// Each unit editor's OK without an edit writes back exactly what it read
// (a thermal unit once it has been saved), a thermal unit with empty dates included (its number fields, and an hourly
// resource's initial dispatch, must hold numbers to pass the editor's checks).
TEST_F(DemoCaseUi, UnitEditorsOkWithoutEditsKeepEveryByte) {
    if (HasFatalFailure()) return;
    db::Connection& db = m_context.CaseConnection;
    AddVirtualBid();
    const char* thermal = "GeneratorKey IN (SELECT GeneratorKey FROM Generator WHERE GeneratorType = 1)";
    db.Execute(std::string("UPDATE Generator SET \"FOR\" = COALESCE(\"FOR\", 0), OutageDuration = "
                           "COALESCE(OutageDuration, 0), InitialDispatch = COALESCE(InitialDispatch, 0), "
                           "MinimumUpTime = COALESCE(MinimumUpTime, 0), MinimumDownTime = COALESCE(MinimumDownTime, 0) "
                           "WHERE ") + thermal);
    db.Execute("UPDATE Generator SET InitialDispatch = COALESCE(InitialDispatch, 0) WHERE GeneratorType = 4");
    db.Execute(std::string("UPDATE IOCurve SET SpinMW = COALESCE(SpinMW, 0), SummerCapMultiplier = "
                           "COALESCE(SummerCapMultiplier, 1), RampRate = COALESCE(RampRate, 0), RampDownRate = "
                           "COALESCE(RampDownRate, 0), \"Estimated CF\" = COALESCE(\"Estimated CF\", 0), STCAP = "
                           "COALESCE(STCAP, 0) WHERE ") + thermal);
    // The nuclear unit's flat heat-rate curve is one block, which the
    // editor's rule that incremental heat rates rise accepts.
    std::vector<std::pair<std::string, long long>> units = {{"123_STEAM_3", KeyOf("123_STEAM_3")},
                                                            {"101_CT_1", KeyOf("101_CT_1")},
                                                            {"121_NUCLEAR_1", KeyOf("121_NUCLEAR_1")}};
    for (const app::UnitType& t : app::UnitTypes()) {
        const db::Value key =
            db.Scalar("SELECT MIN(GeneratorKey) FROM Generator WHERE GeneratorType = ?1", {static_cast<long long>(t.code)});
        if (!key.IsNull()) units.emplace_back(t.word, key.AsInt64());
    }
    ASSERT_GE(units.size(), 5u);
    for (const auto& [unit, key] : units) {
        SCOPED_TRACE(unit);
        // A thermal unit's save stores its curve as shown (no template, blocks
        // above the count 0, its capacities the blocks' sum): once it has been
        // saved, a further OK writes back exactly what it read.
        if (db.Scalar("SELECT GeneratorType FROM Generator WHERE GeneratorKey = ?1", {key}).AsInt64() == 1)
            EXPECT_TRUE(OpenUnitEditor(key, [](QDialog& form) { ClickOk(form); }));
        const std::string before = Dump();
        m_prompt.ClearShown();
        EXPECT_TRUE(OpenUnitEditor(key, [](QDialog& form) { ClickOk(form); }));
        EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{});
        EXPECT_EQ(db.TransDepth(), 0);
        EXPECT_TRUE(Dump() == before) << unit << " changed on OK without an edit";
    }
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM Generator WHERE GeneratorName = '123_STEAM_3' AND CommissionDate IS NULL "
                        "AND RetirementDate IS NULL")
                  .AsInt64(),
              1);
}

namespace {

void Type(QWidget& form, const char* field, const QString& text) {
    auto* e = form.findChild<QLineEdit*>(field);
    ASSERT_NE(e, nullptr) << field;
    e->setText(text);
}

// Runs `driven` on the modal form the click opens over `outer`.
void OnFormOpenedBy(QWidget& outer, const char* button, const std::function<void(QDialog&)>& driven) {
    EXPECT_TRUE(DriveModal([&] { Click(outer, button); }, driven, &outer)) << button;
}

// An editor that holds the case from opening to OK or Cancel, how a user
// changes something in it and the question its Cancel then asks.
struct LevelForm {
    const char* form;
    const char* inner;  // the button of `form` opening the editor, or nullptr
    const char* question;
    std::function<void(QDialog&)> change;
};

const std::vector<LevelForm>& LevelForms() {
    static const std::vector<LevelForm> forms = {
        {"frmOverLoadPenalty", nullptr, "You will lose all the changes you have made. Are you sure to continue?",
         [](QDialog& f) {
             Click(f, "cmdShowList");
             Type(f, "txtPenalty", "250");
             Click(f, "cmdApply");
         }},
        {"MonitoredLine", nullptr, "You will lose all the changes you have made!\r\nAre you sure to continue?",
         [](QDialog& f) { Click(f, "btnDeleteAll"); }},
        {"frmBusEdit", nullptr, "You will lose all the changes you have made.\r\nAre you sure to continue?",
         [](QDialog& f) {
             f.findChild<QCheckBox*>("ChkMonitor")->setChecked(true);
             Click(f, "cmdApply");
         }},
        {"frmTariff", nullptr, "You will lose all the changes you have made. Are you sure to continue?",
         [](QDialog& f) {
             Click(f, "cmdShowList");
             Type(f, "txtTariff1", "2");
             Type(f, "txtTariff2", "3");
             Click(f, "cmdApply");
         }},
        {"frmMonitoredInterface", "cmdAllotBranch",
         "You will lose all the changes you have made!\r\nAre you sure to continue?",
         [](QDialog& f) { Type(f, "txtPenalty", "250"); }},
    };
    return forms;
}

}  // namespace

// The constraint editors ask whether to lose the changes, changed or not,
// on Cancel and when the window frame or Escape closes them: the question
// closed unanswered keeps the editor open and Yes discards everything.
TEST_F(DemoCaseUi, ConstraintAndTariffEditorsAskOnCancel) {
    if (HasFatalFailure()) return;
    AddInterface();
    for (const LevelForm& editor : LevelForms()) {
        for (const bool change : {false, true}) {
            for (const bool frame : {false, true}) {
                SCOPED_TRACE(std::string(editor.form) + (change ? " changed" : " unchanged") +
                             (frame ? " closed by its frame" : " cancelled"));
                const std::string before = Dump();
                const auto close = [&](QDialog& form) {
                    if (frame) form.reject();
                    else Click(form, "cmdCancel");
                };
                const auto drive = [&](QDialog& form) {
                    if (change) editor.change(form);
                    m_prompt.ClearShown();
                    close(form);
                    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{editor.question});
                    EXPECT_TRUE(form.isVisible());
                    m_prompt.QueueAnswer(app::MsgResult::Yes);
                    close(form);
                    EXPECT_FALSE(form.isVisible());
                };
                EXPECT_TRUE(OpenForm(app::FormRequest{editor.form, editor.form, {}}, [&](QDialog& form) {
                    if (editor.inner)
                        OnFormOpenedBy(form, editor.inner, drive);
                    else
                        drive(form);
                }));
                EXPECT_EQ(m_context.CaseConnection.TransDepth(), 0);
                EXPECT_TRUE(Dump() == before);
            }
        }
    }
}

// OK without an edit writes back exactly what the constraint and tariff
// editors read; the line monitoring writes every branch's flag, so an empty
// flag becomes "not monitored".
TEST_F(DemoCaseUi, ConstraintAndTariffEditorsOkWithoutEditsKeepEveryByte) {
    if (HasFatalFailure()) return;
    AddInterface();
    m_context.CaseConnection.Execute("UPDATE Branch SET LineFlowMonitored = NULL WHERE BranchID = (SELECT MIN(BranchID) "
                                     "FROM Branch)");
    for (const LevelForm& editor : LevelForms()) {
        SCOPED_TRACE(editor.form);
        const std::string before = Dump();
        m_prompt.ClearShown();
        EXPECT_TRUE(OpenForm(app::FormRequest{editor.form, editor.form, {}}, [&](QDialog& form) {
            if (editor.inner)
                OnFormOpenedBy(form, editor.inner, [](QDialog& inner) { Click(inner, "cmdOK"); });
            else
                Click(form, "cmdOK");
        }));
        EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{});
        EXPECT_EQ(m_context.CaseConnection.TransDepth(), 0);
        if (std::string(editor.form) == "MonitoredLine") {
            db::Connection& db = m_context.CaseConnection;
            EXPECT_EQ(db.Scalar("SELECT LineFlowMonitored FROM Branch WHERE BranchID = (SELECT MIN(BranchID) FROM "
                                "Branch)")
                          .AsText(),
                      "0");
            db.Execute(
                "UPDATE Branch SET LineFlowMonitored = NULL WHERE BranchID = (SELECT MIN(BranchID) FROM Branch)");
        }
        EXPECT_TRUE(Dump() == before) << editor.form << " changed on OK without an edit";
    }
}

// The fuel price editor's OK without an edit writes back exactly what it
// read (the area and region lists, which save row by row, are in the sweep).
TEST_F(DemoCaseUi, FuelEditorOkWithoutEditsKeepsEveryByte) {
    if (HasFatalFailure()) return;
    db::Connection& db = m_context.CaseConnection;
    db::Recordset fuel;
    fuel.Open(db, "SELECT FuelID, FuelName, FuelGroupID FROM Fuel ORDER BY FuelID LIMIT 1");
    ASSERT_FALSE(fuel.IsEOF());
    const std::vector<app::FormRequest> forms = {
        {"FuelCostForm", "Cost",
         {{"activeFuelID", fuel.GetValue(0).AsText()},
          {"activeFuelName", fuel.GetValue(1).AsText()},
          {"activeFuelGroupID", fuel.GetValue(2).AsText()},
          {"newOrEdit", "0"}}},
    };
    for (const app::FormRequest& form : forms) {
        SCOPED_TRACE(form.form);
        const std::string before = Dump();
        m_prompt.ClearShown();
        EXPECT_TRUE(OpenForm(form, [](QDialog& dialog) { ClickOk(dialog); }));
        EXPECT_EQ(db.TransDepth(), 0);
        EXPECT_TRUE(Dump() == before) << form.form << " changed on OK without an edit: "
                                      << ::testing::PrintToString(m_prompt.Messages());
    }
}

// A thermal unit of the demo case opens with its empty fields empty: no
// zero date, no invented number.
TEST_F(DemoCaseUi, ThermalUnitWithEmptyFieldsScreenshot) {
    if (HasFatalFailure()) return;
    const long long key = KeyOf("123_STEAM_3");
    db::Connection& db = m_context.CaseConnection;
    const bool noSpin = db.Scalar("SELECT SpinMW FROM IOCurve WHERE GeneratorKey = ?1", {key}).IsNull();
    EXPECT_TRUE(OpenUnitEditor(key, [&](QDialog& form) {
        ShowForScreenshot(form, "ThermalGeneratorDemoCase");
        for (const char* date : {"DTPicker1", "DTPicker2"}) {
            auto* field = form.findChild<ui::DateField*>(date);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), "") << date;
            EXPECT_TRUE(field->IsEmpty()) << date;
        }
        if (noSpin) EXPECT_EQ(form.findChild<QLineEdit*>("TxtSpinMW")->text(), "");
        m_prompt.QueueAnswer(app::MsgResult::Yes);  // the frame asks as Cancel does
        form.reject();
    }));
}

namespace {

// The generator results of a run: the unit count of the hourly file and
// the bytes of every result file of the case folder.
struct RunResults {
    std::size_t units = 0;
    std::map<std::string, std::string> files;
};

RunResults RunThreeDays(const std::string& caseFolder, const std::string& caseDb) {
    RunResults out;
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, caseFolder, {caseDb});
    EXPECT_EQ(run.exitCode, 0) << run.console;
    const app::StudySettings gen = app::StudySettings::Read(caseFolder, app::ElementKind::Generator);
    app::ResultFileAccess hourly;
    std::string error;
    EXPECT_TRUE(hourly.OpenHourly(gen.HourlyPath(2020), app::ElementKind::Generator, gen.map.values, error)) << error;
    out.units = hourly.Directory().generators.size();
    for (const auto& entry : fs::recursive_directory_iterator(caseFolder)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".bin" && ext != ".BIN" && ext != ".res") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        out.files[fs::relative(entry.path(), caseFolder).string()] = bytes.str();
    }
    return out;
}

}  // namespace

// 123_STEAM_3 saved without changes stays in the study: a three-day run
// has all 155 units and the same results as before the save. Slow: runs
// only with TQ_SLOW_TESTS=1.
TEST_F(DemoCaseUi, AUnitSavedWithoutChangesRunsAsBeforeSlow) {
    const char* slow = std::getenv("TQ_SLOW_TESTS");
    if (!slow || std::string(slow) != "1") GTEST_SKIP() << "slow: set TQ_SLOW_TESTS=1";
    if (HasFatalFailure()) return;
    const std::string caseFolder = m_project + "/C1";
    const RunResults before = RunThreeDays(caseFolder, m_caseDb);
    EXPECT_EQ(before.units, 155u);
    ASSERT_FALSE(before.files.empty());
    EXPECT_TRUE(OpenUnitEditor(KeyOf("123_STEAM_3"), [](QDialog& form) { ClickOk(form); }));
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{});
    const RunResults after = RunThreeDays(caseFolder, m_caseDb);
    EXPECT_EQ(after.units, 155u);
    EXPECT_EQ(after.files.size(), before.files.size());
    for (const auto& [name, bytes] : before.files) {
        const auto it = after.files.find(name);
        ASSERT_NE(it, after.files.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name << " differs after the save";
    }
}

namespace {

// The shortcut bar's categories and buttons, each off.
void ExpectShortcutBarOff(ui::TarvolenWindow& window, const std::string& when) {
    for (int i = 0; i < app::kShortcutCategories; ++i)
        EXPECT_FALSE(window.ShortcutCategory(i)->isEnabled()) << when << ": category " << i;
    for (int i = 0; i < app::kShortcutButtons; ++i)
        EXPECT_FALSE(window.ShortcutButton(i)->isEnabled())
            << when << ": button " << i << " " << window.ShortcutButton(i)->text().toStdString();
}

}  // namespace

TEST_F(DemoCaseUi, UnloadDestroyAndTheShortcutBarAreOffWhileTheEngineRuns) {
    if (HasFatalFailure()) return;
    // One day of the demo case, run by the engine from the programs folder.
    m_context.CaseConnection.Execute(
        "UPDATE SimulationControl SET Value = '7/1/2020' WHERE Name = 'Simulation End Date'");
    fs::create_directories(m_context.folders.programs);
    fs::copy_file(TARVOLEN_PATH, m_context.folders.programs + "/Tarvolen");
    app::Tarvolen& logic = m_window->Logic();
    // Simulation > Start Simulation, "Go" with the case's own period.
    bool pressed = false;
    QTimer::singleShot(200, [&] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        auto* go = form->findChild<QPushButton*>("cmdUpdate");
        ASSERT_NE(go, nullptr);
        pressed = true;
        go->click();
    });
    const int rowBefore = logic.Menus().checkedCategory;
    const std::string firstButton = m_window->ShortcutButton(0)->text().toStdString();
    m_window->Action("mnuStartSimulationItem")->trigger();
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(logic.RunBusy()) << ::testing::PrintToString(m_prompt.Messages());
    QTest::qWait(300);

    // The row shown before the run stays until the run has ended, off like
    // the rest of the bar.
    EXPECT_EQ(logic.Menus().checkedCategory, rowBefore);
    EXPECT_EQ(m_window->ShortcutButton(0)->text().toStdString(), firstButton);
    ExpectShortcutBarOff(*m_window, "row before the run");
    EXPECT_FALSE(m_window->menuBar()->isEnabled());
    EXPECT_FALSE(m_window->Tree()->isEnabled());
    // A click on the output row, the project row or its unload and destroy
    // does nothing: no warning, no question, the case stays open and whole.
    QTest::mouseClick(m_window->ShortcutButton(0), Qt::LeftButton);
    logic.ShortcutClick(0);
    logic.CategoryClick(0);
    EXPECT_EQ(logic.Menus().checkedCategory, rowBefore);
    for (const char* command : {"mnuCaseRemoveItem", "mnuCaseDeleteItem", "mnuProjectRemoveItem", "mnuPlotBus"})
        logic.RunCommand(command);
    m_window->Refresh();
    ExpectShortcutBarOff(*m_window, "after the clicks");
    EXPECT_TRUE(logic.CaseIsOpen());
    EXPECT_TRUE(fs::is_regular_file(m_caseDb));
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{});

    // The run ends normally and the bar comes back.
    for (int i = 0; i < 3000 && logic.RunBusy(); ++i) QTest::qWait(200);
    ASSERT_FALSE(logic.RunBusy());
    const auto shown = m_prompt.Messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("Simulation successfully completed on ", 0), 0u) << shown.back();
    EXPECT_TRUE(m_window->menuBar()->isEnabled());
    EXPECT_TRUE(m_window->Tree()->isEnabled());
    // Then the output row is checked and shown.
    EXPECT_EQ(logic.Menus().checkedCategory, 5);
    EXPECT_EQ(m_window->ShortcutButton(0)->text().toStdString(), "bus");
    EXPECT_TRUE(m_window->ShortcutButton(0)->isEnabled());
    logic.CategoryClick(0);
    EXPECT_TRUE(m_window->ShortcutButton(6)->isEnabled());  // "c unld"
    EXPECT_TRUE(m_window->ShortcutButton(7)->isEnabled());  // "c dsty"
}

// The demo case's own files, each named as the output of a replay block, of
// a command-line export and in a save dialog: the replay and the command
// line refuse it naming it, the dialog asks with No as the default, and no
// file changes.
TEST_F(DemoCaseUi, OutputsNamedAfterTheCasesFilesAreRefused) {
    if (HasFatalFailure()) return;
    const std::string folder = m_project + "/C1";
    db::Connection& db = m_context.CaseConnection;
    const auto first = [&](const std::string& sql) {
        db::Statement st(db, sql);
        return st.Step() ? st.GetText(0) : std::string();
    };
    std::map<std::string, std::string> names = {
        {"load", first("SELECT LoadFile FROM LoadAreaLoad WHERE LoadFile <> '' ORDER BY LoadAreaID")},
        {"shape", first("SELECT ShapeFile FROM Shape WHERE ShapeFile <> 'Shape_None.dat' ORDER BY ShapeID")},
        {"reserve shape", "Shape_None.dat"},
        {"hydro", first("SELECT CurveFile FROM HydroCurve ORDER BY CurveID")},
        {"inflow", "Inflow_Hydro.dat"},
        {"commitment", "UC_1-7-2020_1-7-2020.SAV"},
        {"substation", "SubStationOutage.DAT"},
        {"log", "Import_Log.txt"},
    };
    // What the demo case does not hold yet, the application would write.
    if (names["hydro"].empty()) {
        db.Execute("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (901, 'Lake', 'Hydro_Lake.csv')");
        names["hydro"] = "Hydro_Lake.csv";
    }
    std::map<std::string, std::string> before;
    for (const auto& [kind, name] : names) {
        ASSERT_FALSE(name.empty()) << kind;
        const fs::path file = fs::path(folder) / name;
        if (!fs::exists(file)) std::ofstream(file, std::ios::binary) << kind << " bytes\r\n";
        before[name] = ReadWholeFile(file);
    }
    std::string macro;
    for (const auto& [kind, name] : names) {
        SCOPED_TRACE(kind + ": " + name);
        const std::string path = folder + "/" + name;
        const std::string problem = app::NamedOutputProblem(path);
        EXPECT_NE(problem.find(name), std::string::npos) << problem;
        // The command line.
        const ProgramOutcome cli = RunProgram(TQEXCHANGE_PATH, folder + "/",
                                              {"csv-export", folder, "Fuel", "Fuel List", path});
        EXPECT_EQ(cli.exitCode, 1) << cli.console;
        EXPECT_NE(cli.console.find(name), std::string::npos) << cli.console;
        const ProgramOutcome raw = RunProgram(TQEXCHANGE_PATH, folder + "/",
                                              {"export-raw", folder, path, "--date", "7/1/2020", "--hour", "4370"});
        EXPECT_EQ(raw.exitCode, 1) << raw.console;
        EXPECT_NE(raw.console.find("is a file of the case"), std::string::npos) << raw.console;
        // The save dialog's second question, No being the default.
        app::ScriptedPrompt dialog;
        dialog.QueueAnswer(app::MsgResult::No);
        EXPECT_FALSE(app::ConfirmSaveOverCaseFile(dialog, path));
        ASSERT_EQ(dialog.Shown().size(), 1u);
        EXPECT_EQ(dialog.Shown()[0].buttons, app::MsgButtons::YesNoDefaultNo);
        EXPECT_NE(dialog.Shown()[0].text.find(name), std::string::npos);
        macro += "<BUS Start>\r\n\t@Year:\r\n\t\t2020\r\n\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n\t\t" + name +
                 "\r\n\t@Variable:\r\n\t\tLMP ($/MWh)\r\n\t@Item:\r\n\t\tALL\r\n<BUS End>\r\n";
    }
    // A file the case does not read passes, and the dialog does not ask.
    EXPECT_EQ(app::NamedOutputProblem(folder + "/HourlyData_Bus_2020.csv"), "");
    app::ScriptedPrompt quiet;
    EXPECT_TRUE(app::ConfirmSaveOverCaseFile(quiet, folder + "/HourlyData_Bus_2020.csv"));
    EXPECT_TRUE(quiet.Shown().empty());
    // The replay, as after a run: every block is skipped naming its file.
    std::ofstream(folder + "/names.rec", std::ios::binary) << macro;
    ASSERT_TRUE(m_openers.services.runAutomaticOutput);
    const app::ReplayOutcome outcome = m_openers.services.runAutomaticOutput(folder + "/", "names.rec", false, true);
    EXPECT_EQ(outcome.skippedBlocks, static_cast<int>(names.size())) << ReadWholeFile(outcome.logPath);
    const std::string log = ReadWholeFile(folder + "/OutputRecording_Log.txt");
    for (const auto& [name, bytes] : before) {
        EXPECT_NE(log.find(name), std::string::npos) << name << "\n" << log;
        EXPECT_EQ(ReadWholeFile(fs::path(folder) / name), bytes) << name;
    }
}
