// The single-hour post-contingency form offscreen: hour of year both ways,
// the number boxes refused before anything starts, and its screenshot.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/postcont/PostContRun.h"
#include "app/core/psse/ACLoadFlowStep.h"

#include "app/core/simsetup/ScriptRunner.h"
#include "app/ui/FormCaptions.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/postcont/PostContForms.h"

using namespace tq;
using tq::test::ClickButton;

namespace {

class NoLauncher : public app::ProgramLauncher {
public:
    int started = 0;
    std::unique_ptr<app::RunningProgram> Start(const std::vector<std::string>&, std::string& error) override {
        ++started;
        error = "/p/Tarvolen: No such file or directory";
        return nullptr;
    }
};

class RecordingRunner : public exchange::ProgramRunner {
public:
    std::vector<std::vector<std::string>> runs;
    bool Run(const std::vector<std::string>& argv, int& exitCode, std::string&) override {
        runs.push_back(argv);
        exitCode = 1;
        return true;
    }
};

// An engine that ends at its third poll.
class EndingLauncher : public app::ProgramLauncher {
public:
    class Program : public app::RunningProgram {
    public:
        bool Poll(int& exitCode) override {
            exitCode = 0;
            return ++polls >= 3;
        }
        int polls = 0;
    };
    int started = 0;
    std::unique_ptr<app::RunningProgram> Start(const std::vector<std::string>&, std::string&) override {
        ++started;
        return std::make_unique<Program>();
    }
};

// The main window's third status panel: each text shown, "" when hidden.
class PanelHost : public QWidget, public app::ShellHost {
public:
    std::vector<std::string> panel3;
    void Pause(int) override {}
    void Quit(int) override {}
    void Refresh() override {}
    void SetBusy(bool) override {}
    void SetProgress(int, bool) override {}
    void SetStatusPanel(int panel, const std::string& text, bool visible) override {
        if (panel == 3) panel3.push_back(visible ? text : "");
    }
};

}  // namespace

using SingleHourPostContUi = tq::test::NetworkFormsUi;

TEST_F(SingleHourPostContUi, HourOfYearAndBoxes) {
    Db().Execute("UPDATE SimulationControl SET Value = '1/1/2015' WHERE Name = 'Simulation Start Date'");
    NoLauncher launcher;
    auto form = ui::MakePostContingencyForm(nullptr, m_context, m_prompt, m_openers, launcher, nullptr, 10);
    ASSERT_NE(form, nullptr);
    auto* hour = form->findChild<QLineEdit*>("txtHour");
    auto* date = tq::test::DateFieldNamed(form.get(), "DTPicker1");
    ASSERT_NE(date, nullptr);
    auto* clock = form->findChild<QComboBox*>("comboHour");
    EXPECT_EQ(hour->text().toStdString(), "1");
    EXPECT_EQ(clock->currentText().toStdString(), "12:00");
    // 12:00 PM of day 32 is hour 757, and back.
    date->setDate(QDate(2015, 2, 1));
    form->findChild<QRadioButton*>("HourOpt1")->setChecked(true);
    EXPECT_EQ(hour->text().toStdString(), "757");
    hour->setText("24");
    emit hour->editingFinished();
    EXPECT_EQ(date->date(), QDate(2015, 1, 1));
    EXPECT_EQ(clock->currentText().toStdString(), "11:00");
    EXPECT_TRUE(form->findChild<QRadioButton*>("HourOpt1")->isChecked());
    hour->setText("8761");
    emit hour->editingFinished();
    EXPECT_EQ(m_prompt.Messages().back(), "The hour of year is out of range. Please correct.");
    EXPECT_EQ(date->date(), QDate(2015, 1, 1));
    // A text that is no number is an error; a fraction goes to the nearest
    // whole hour, halves to the even one (25.5 is hour 26: 1:00 AM of 2 January).
    hour->setText("abc");
    emit hour->editingFinished();
    EXPECT_EQ(m_prompt.Messages().back(), "Err=Type mismatch");
    EXPECT_EQ(date->date(), QDate(2015, 1, 1));
    hour->setText("25.5");
    emit hour->editingFinished();
    EXPECT_EQ(date->date(), QDate(2015, 1, 2));
    EXPECT_EQ(clock->currentText().toStdString(), "1:00");
    EXPECT_TRUE(form->findChild<QRadioButton*>("HourOpt0")->isChecked());
    // A multiplier that is no number is refused before anything starts, but
    // after the overwrite question and the hour's check.
    std::ofstream(m_folder / "SimulationControl.txt", std::ios::binary)
        << "\"Simulation Start Date\" 1/1/2015\r\n\"Simulation End Date\" 12/31/2015\r\n"
        << "\"Hour Var Selection Generator\" 11111111111111111111111111\r\n";
    std::ofstream(form->findChild<QLineEdit*>("txtOutput")->text().toStdString(), std::ios::binary) << "old";
    form->findChild<QLineEdit*>("TxtMultiplier")->setText("1..2");
    m_prompt.ClearShown();
    m_prompt.QueueAnswer(app::MsgResult::OK);
    ClickButton(form.get(), "cmdGo");
    ASSERT_EQ(m_prompt.Shown().size(), 2u);
    EXPECT_EQ(m_prompt.Shown()[0].text, "This operation will overwrite the existing result files. Continue?");
    EXPECT_EQ(m_prompt.Shown()[1].text, "The value of 'Line Rating Multiplier' is not a number. Please correct.");
    EXPECT_EQ(m_prompt.Shown()[1].icon, app::MsgIcon::Exclamation);
    EXPECT_EQ(launcher.started, 0);
    // The question tests the report path exactly as typed: blanks around it
    // name another file.
    auto* output = form->findChild<QLineEdit*>("txtOutput");
    const std::string report = output->text().toStdString();
    std::ofstream((m_folder / " blank.xlsx ").string(), std::ios::binary) << "old";
    const struct {
        std::string text;
        bool asked;
    } outputs[] = {{report + " ", false},
                   {" " + report, false},
                   {(m_folder / "blank.xlsx").string(), false},
                   {(m_folder / " blank.xlsx ").string(), true}};
    for (const auto& o : outputs) {
        output->setText(QString::fromStdString(o.text));
        m_prompt.ClearShown();
        if (o.asked) m_prompt.QueueAnswer(app::MsgResult::OK);
        ClickButton(form.get(), "cmdGo");
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
        ASSERT_EQ(m_prompt.Shown().size(), o.asked ? 2u : 1u) << "[" << o.text << "]";
        EXPECT_EQ(m_prompt.Shown().back().text, "The value of 'Line Rating Multiplier' is not a number. Please correct.");
        if (o.asked)
            EXPECT_EQ(m_prompt.Shown()[0].text, "This operation will overwrite the existing result files. Continue?");
    }
    m_prompt.ClearShown();
    EXPECT_EQ(launcher.started, 0);
    for (const char* name : {"frameVLimit", "LabelVmax", "LabelVmin", "txtVmax", "txtVmin"}) {
        ASSERT_NE(form->findChild<QWidget*>(name), nullptr) << name;
        EXPECT_FALSE(form->findChild<QWidget*>(name)->isEnabled()) << name;
    }
    // The form's own captions and buttons, nothing more (closing is the
    // window's own).
    const tq::test::Captions captions = tq::test::FormCaptions(form.get());
    using V = std::vector<std::string>;
    EXPECT_EQ(captions.labels, (V{"Start Date:", "Start Time:", "Hour of Year:", "Line Rating Multiplier:",
                                  "Overload Threshold (%):", "Vmax: ", "Vmin: "}));
    EXPECT_EQ(captions.frames, (V{"", "Load Flow Selection", "Rating Setting", "Voltage Limits",
                                  "Post-Contingency Report File (*.xls)"}));
    EXPECT_EQ(captions.buttons, (V{"...", "GO", "View Report", "Setting", "PSLF Contingency Comparison"}));
}

TEST_F(SingleHourPostContUi, ACRunWritesItsParametersAndNeedsAnEvent) {
    std::ofstream(m_folder / "SimulationControl.txt", std::ios::binary)
        << "\"Simulation Start Date\" 1/1/2015\r\n\"Simulation End Date\" 12/31/2015\r\n"
        << "\"Hour Var Selection Generator\" 11111111111111111111111111\r\n";
    Db().Execute("UPDATE SimulationControl SET Value = '1/1/2015' WHERE Name = 'Simulation Start Date'");
    NoLauncher launcher;
    RecordingRunner runner;
    auto form = ui::MakePostContingencyForm(nullptr, m_context, m_prompt, m_openers, launcher, nullptr, 10, &runner);
    ASSERT_NE(form, nullptr);
    auto* ac = form->findChild<QRadioButton*>("optAC");
    ASSERT_TRUE(ac->isEnabled());
    ac->setChecked(true);
    for (const char* name : {"frameVLimit", "LabelVmax", "LabelVmin", "txtVmax", "txtVmin"}) {
        EXPECT_TRUE(form->findChild<QWidget*>(name)->isEnabled()) << name;
    }
    form->findChild<QRadioButton*>("optRate2")->setChecked(true);

    // An existing result file: OK/Cancel with Cancel the default, question
    // icon; Cancel ends before anything runs.
    const std::string output = form->findChild<QLineEdit*>("txtOutput")->text().toStdString();
    std::ofstream(output, std::ios::binary) << "old";
    m_prompt.QueueAnswer(app::MsgResult::Cancel);
    ClickButton(form.get(), "cmdGo");
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    EXPECT_EQ(m_prompt.Shown()[0].text, "This operation will overwrite the existing result files. Continue?");
    EXPECT_EQ(m_prompt.Shown()[0].buttons, app::MsgButtons::OKCancelDefaultCancel);
    EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::Question);
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(launcher.started, 0);
    std::filesystem::remove(output);
    m_prompt.ClearShown();

    // The case lacks its PSS/E records: the message, then the Open dialog
    // (cancelled here) and nothing runs.
    Db().Execute("DELETE FROM NT_GenInfo WHERE ID = 0");
    m_prompt.QueuePath(std::nullopt);
    ClickButton(form.get(), "cmdGo");
    ASSERT_GE(m_prompt.Messages().size(), 2u);
    EXPECT_NE(m_prompt.Messages().end()[-2].find("There is not enough information of PSSE raw data"), std::string::npos);
    EXPECT_EQ(m_prompt.Messages().back(), "ACCC: Cancel was selected.");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::None);
    EXPECT_TRUE(runner.runs.empty());

    // With them but without an event: ACPara.DAT of thirteen lines, the
    // warning; the status file of an earlier run is gone as before a DC run.
    Db().Execute("INSERT INTO NT_GenInfo (ID, Name, Value) VALUES (0, 'RAW', 'ring.raw')");
    std::ofstream(m_folder / "TQStatus_PostCont.txt", std::ios::binary) << "0\r\n";
    ClickButton(form.get(), "cmdGo");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "TQStatus_PostCont.txt"));
    EXPECT_EQ(m_prompt.Messages().back(), "No transmission line trip in post contingency was defined.");
    std::ifstream in(m_folder / "ACPara.DAT", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\r\nTolerance,"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\r\nRating,3\r\nLineRatingMultiplier,"), std::string::npos) << text.str();
    EXPECT_FALSE(std::filesystem::exists(m_folder / "PostContList.DAT"));
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(launcher.started, 0);
    EXPECT_TRUE(form->findChild<QPushButton*>("cmdGo")->isEnabled());

    // A DC run whose engine cannot be started: "Err=", the error's number,
    // a blank and the description.
    form->findChild<QRadioButton*>("optDC")->setChecked(true);
    m_prompt.QueueAnswer(app::MsgResult::OK);
    ClickButton(form.get(), "cmdGo");
    // A missing engine is VB's "File not found".
    EXPECT_EQ(m_prompt.Messages().back(),
              "Err=53 File not found (Cannot start /p/Tarvolen: No such file or directory)");
}

TEST_F(SingleHourPostContUi, ScreenshotPostContingency) {
    NoLauncher launcher;
    auto form = ui::MakePostContingencyForm(nullptr, m_context, m_prompt, m_openers, launcher, nullptr, 10);
    ASSERT_NE(form, nullptr);
    ShowForScreenshot(*form, "frmPostContingency");
    form->close();
}

// A DC run without an active event is not refused before it starts: GO
// goes on to check the hour; View Report of results that hold no event
// writes the workbook.
TEST_F(SingleHourPostContUi, NoActiveEventIsNotRefusedBeforehand) {
    Db().Execute("UPDATE SimulationControl SET Value = '1/1/2015' WHERE Name = 'Simulation Start Date'");
    NoLauncher launcher;
    auto form = ui::MakePostContingencyForm(nullptr, m_context, m_prompt, m_openers, launcher, nullptr, 10);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(Db().Scalar("SELECT COUNT(*) FROM PostContingency WHERE Active <> 0").AsInt64(), 0);
    ClickButton(form.get(), "cmdGo");
    for (const std::string& m : m_prompt.Messages()) EXPECT_EQ(m.find("no active"), std::string::npos) << m;
    // Without SimulationControl.txt the hour check fails: its read error, then the unknown-error box.
    ASSERT_GE(m_prompt.Messages().size(), 2u);
    EXPECT_EQ(m_prompt.Messages().end()[-2].rfind("Error Occured. Err=", 0), 0u);
    EXPECT_EQ(m_prompt.Messages().back(), "Unknown error in hourly snapshot of power flow.");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Critical);
    // The engine's results of a run without events: an empty file.
    std::ofstream(m_folder / "PostContResults.bin", std::ios::binary).close();
    ClickButton(form.get(), "cmdView");
    EXPECT_TRUE(std::filesystem::exists(m_folder / "PostContResults.xlsx"));
}

// A DC run counts its seconds in the main window's third panel, which keeps
// the last count after the outcome box; GO is off during the run (a second
// run would overwrite the first one's files) and back once it has ended.
TEST_F(SingleHourPostContUi, DCRunLeavesItsLastCountInThePanel) {
    std::ofstream(m_folder / "SimulationControl.txt", std::ios::binary)
        << "\"Simulation Start Date\" 1/1/2015\r\n\"Simulation End Date\" 12/31/2015\r\n"
        << "\"Hour Var Selection Generator\" 11111111111111111111111111\r\n";
    Db().Execute("UPDATE SimulationControl SET Value = '1/1/2015' WHERE Name = 'Simulation Start Date'");
    EndingLauncher launcher;
    PanelHost host;
    auto form = ui::MakePostContingencyForm(nullptr, m_context, m_prompt, m_openers, launcher, &host, 10);
    ASSERT_NE(form, nullptr);
    form->findChild<QRadioButton*>("optDC")->setChecked(true);
    std::filesystem::remove(form->findChild<QLineEdit*>("txtOutput")->text().toStdString());
    ClickButton(form.get(), "cmdGo");
    ASSERT_EQ(launcher.started, 1) << (m_prompt.Messages().empty() ? "" : m_prompt.Messages().back());
    auto* go = form->findChild<QPushButton*>("cmdGo");
    EXPECT_FALSE(go->isEnabled());
    for (int i = 0; i < 500 && !go->isEnabled(); ++i) QTest::qWait(5);
    ASSERT_TRUE(go->isEnabled());
    // The stand-in writes no status file: the failure text.
    EXPECT_EQ(m_prompt.Messages().back().rfind("Simulation failed on ", 0), 0u);
    // The engine is polled at GO and once a second; the poll that finds it
    // ended counts nothing.
    EXPECT_EQ(host.panel3, (std::vector<std::string>{"Simulation has been running for 0 seconds",
                                                     "Simulation has been running for 1 seconds"}));
}
