// "Data Sanity Checking" as a user runs it: opened by its form name, the run
// on its worker thread, the log opened at the end; and on a case the engine
// loads, the repairs leave a case it loads without skipping a row.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ui/PointerPrompt.h"
#include "app/ui/Screenshot.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/scenario/DataIntegrityForm.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

namespace tq::test {
namespace {

// Answers No to every question and records what it was shown.
class AnswerNoPrompt : public app::ScriptedPrompt {
public:
    app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                              const std::string& title) override {
        if (buttons == app::MsgButtons::YesNo) {
            QueueAnswer(app::MsgResult::No);
            ++questions;
        }
        return ScriptedPrompt::MessageBox(text, buttons, icon, title);
    }
    int questions = 0;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using DataIntegrityUi = NetworkFormsUi;

TEST_F(DataIntegrityUi, OpensTickedWithTheStartYearAndRunsOnItsThread) {
    m_context.CaseName = "Case A";
    m_context.ProjectName = "P";
    Db().ExecuteScript("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType, LoadAreaID) "
                       "VALUES (1, 'U1', 101, 2, 1);");
    std::vector<std::string> opened;
    ui::DataIntegrityForm form(nullptr, m_context, m_prompt, [&](const std::string& p) { opened.push_back(p); });
    EXPECT_EQ(form.windowTitle(), "Data Sanity Checking");
    for (int b = 0; b < app::kDataIntegrityBoxCount; ++b) EXPECT_TRUE(form.Box(b)->isChecked()) << b;
    const std::pair<int, const char*> named[] = {{app::kChkUnitCommon, "ChkUnitCommon"},
                                                 {app::kChkHourlyResource, "chkHourlyResource"},
                                                 {app::kChkTranScheduling, "chkTranScheduling"},
                                                 {app::kChkPricingZone, "chkPricingZone"}};
    for (const auto& [b, name] : named) EXPECT_EQ(form.findChild<QCheckBox*>(name), form.Box(b)) << name;
    EXPECT_FALSE(form.BaseYear()->text().isEmpty());

    // The key filter: letters and the minus sign are swallowed.
    form.BaseYear()->clear();
    QTest::keyClicks(form.BaseYear(), "20a-2.0");
    EXPECT_EQ(form.BaseYear()->text(), "202.0");

    // A refused base year: the message, no run, no log.
    form.BaseYear()->setText("999");
    form.RunButton()->click();
    EXPECT_FALSE(form.Running());
    EXPECT_EQ(FirstMessage(), "Invalid Base Year input.");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "DataChecking_Log.txt"));

    ClickButton(&form, "cmdUnSelectAll");
    for (int b = 0; b < app::kDataIntegrityBoxCount; ++b) EXPECT_FALSE(form.Box(b)->isChecked()) << b;
    form.Box(app::kChkRegion)->setChecked(true);
    form.RunButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 20000);
    EXPECT_EQ(form.Status()->text(), "Checking is done.");
    ASSERT_EQ(opened.size(), 1u);
    const std::string log = ReadFile(opened[0]);
    EXPECT_NE(log.find("Case 'Case A' in Project 'P'\r\n\r\n\r\nRegion Data Checking...\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Warning: Internal Region is NOT loss modeled"), std::string::npos) << log;
    // The findings are read in the log alone: the dialog holds no list of them.
    EXPECT_EQ(form.findChild<QPlainTextEdit*>(), nullptr);
    // A run with Warning clear writes no warning into the log.
    form.WarningBox()->setChecked(false);
    form.RunButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 20000);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(ReadFile(opened[1]).find("Warning: "), std::string::npos);
    EXPECT_NE(ReadFile(opened[1]).find("Region Data Checking..."), std::string::npos);
}

// The hourglass comes on with Run: a refused base year is told under it;
// a finished run opens its log under it, an error gives the pointer back
// before its message; the pointer is normal after every run.
TEST_F(DataIntegrityUi, TheHourglassCoversTheRunUntilTheLogOpens) {
    Db().ExecuteScript("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType, LoadAreaID) "
                       "VALUES (1, 'U1', 101, 2, 1);");
    PointerPrompt prompt;
    std::vector<bool> openedBusy;
    ui::DataIntegrityForm form(nullptr, m_context, prompt, [&](const std::string&) {
        openedBusy.push_back(QApplication::overrideCursor() != nullptr);
    });
    form.BaseYear()->setText("3001");
    form.RunButton()->click();
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0], std::make_pair(std::string("Invalid Base Year input."), true));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    form.BaseYear()->setText("2020");
    ClickButton(&form, "cmdUnSelectAll");
    form.Box(app::kChkRegion)->setChecked(true);
    form.RunButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 20000);
    EXPECT_EQ(openedBusy, std::vector<bool>{true});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A transition rate of a block no unit has ends the common check with an error.
    Db().ExecuteScript("INSERT INTO GenTransitionRate (GenKey, BlockKey, B1) VALUES (1, 9, 0.5);");
    form.Box(app::kChkUnitCommon)->setChecked(true);
    form.RunButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 20000);
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[1].first.rfind("Data Sanity Checking Error: ", 0), 0u) << prompt.shown[1].first;
    EXPECT_FALSE(prompt.shown[1].second);
    EXPECT_EQ(openedBusy.size(), 1u);  // the log of a failed run is not opened
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DataIntegrityUi, FormScreenshot) {
    Db().ExecuteScript("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType, LoadAreaID) "
                       "VALUES (1, 'U1', 101, 2, 1);");
    ui::DataIntegrityForm form(nullptr, m_context, m_prompt, {});
    ShowForScreenshot(form, "data_sanity_checking");
    form.reject();
}

TEST(DataIntegrityEndToEnd, RepairsLeaveACaseTheEngineLoadsWhole) {
    CaseBuilder c(CaseLayout::Network);
    MakeNetworkCaseLoadable(c);
    c.Exec("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status, X, RateA, R) VALUES (9, 102, 999, '1', -1, "
           "0.1, 500, 0.01)");
    c.Exec("INSERT INTO BranchMER (BranchID, Mode) VALUES (9, 1)");
    c.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored) VALUES (1, 'I1', 0)");
    c.Exec("INSERT INTO InterfaceBranches (InterfaceID, BranchID) VALUES (1, 9), (1, 1)");
    c.Exec("INSERT INTO GenMaint (ID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, MaintEnd) VALUES "
           "(1, 77, '2020-03-01 00:00:00', '2020-03-10 00:00:00', 2, '2020-03-02 00:00:00', '2020-03-03 00:00:00')");
    // The start-up rows the check adds take the units' start-up costs.
    c.Exec("UPDATE Generator SET StartupCost = 0 WHERE StartupCost IS NULL");
    c.Close();

    app::AppContext context;
    context.CaseConnection.Open(c.DatabasePath());
    context.CasePath = c.Folder();
    context.CaseName = "Network";
    context.ProjectName = "P";
    AnswerNoPrompt prompt;
    app::FormOpeners openers;
    ui::RegisterScenarioForms(nullptr, context, prompt, openers);
    std::vector<std::string> opened;
    WhenShown<ui::DataIntegrityForm>([](ui::DataIntegrityForm& form) {
        EXPECT_FALSE(form.BaseYear()->text().isEmpty());
        form.RunButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 30000);
        EXPECT_EQ(form.Status()->text(), "Checking is done.");
        form.reject();
    });
    ASSERT_TRUE(openers.Has("frmDataIntegrity"));
    openers.Open(app::FormRequest{"frmDataIntegrity", "Data Sanity Checking", {}}, prompt);
    context.CaseConnection.Close();

    const std::string log = ReadFile(c.Folder() + "/DataChecking_Log.txt");
    for (const char* line : {"    Action: Delete records of INVALID GeneratorKey: 77",
                             "    Action: Invalid branch is deleted: 102_999_1", "Checking"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(log.find("Error has"), std::string::npos);

    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    const std::string engineLog = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    EXPECT_EQ(engineLog.find("the row is skipped"), std::string::npos) << engineLog;
    EXPECT_EQ(engineLog.find("Out of bound Bus ID"), std::string::npos) << engineLog;
    EXPECT_EQ(run.console.find("the row is skipped"), std::string::npos) << run.console;
    EXPECT_NE(engineLog.find("Data extraction on network branch successful."), std::string::npos) << engineLog;
}

}  // namespace
}  // namespace tq::test
