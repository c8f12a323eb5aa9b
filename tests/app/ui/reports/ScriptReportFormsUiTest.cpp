// The script-driven report forms with a launcher that stands in for the
// interpreter: it records the argv and writes (or not) the workbook.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "../NetworkUiFixture.h"
#include "../Screenshot.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/results/ResultFixture.h"
#include "app/ui/reports/ScriptReportForms.h"

namespace tq::test {
namespace {

class FakeScript : public app::ProgramLauncher {
public:
    std::unique_ptr<app::RunningProgram> Start(const std::vector<std::string>& argv, std::string&) override {
        started.push_back(argv);
        if (!output.empty()) std::ofstream(output) << "xlsx";
        struct P : app::RunningProgram {
            int left;
            int exitCode;
            bool Poll(int& code) override {
                code = exitCode;
                return left-- <= 0;
            }
        };
        auto p = std::make_unique<P>();
        p->left = seconds;
        p->exitCode = exitCode;
        return p;
    }
    std::vector<std::vector<std::string>> started;
    std::string output;  // the workbook the script writes ("" none)
    int seconds = 0;
    int exitCode = 0;  // below 0: the wait on the program failed
};

class ScriptReportsUi : public NetworkFormsUi {
protected:
    void SetUp() override {
        NetworkFormsUi::SetUp();
        m_app = m_folder / "app";
        std::filesystem::create_directories(m_app);
        m_context.folders.programs = m_app.string();
        m_context.CaseName = "Six";
        app::testing::WriteText((m_folder / "SimulationControl.txt").string(),
                                app::testing::ControlText(1, 5, "1/1/2010", "12/31/2010"));
        Db().ExecuteScript(
            "DELETE FROM Owner; INSERT INTO Owner (ID, Name) VALUES (1,'A'),(2,'B'),(3,'C');"
            "DELETE FROM Generator; INSERT INTO Generator (GeneratorKey, GeneratorName, SubType) VALUES "
            "(1,'U1','CT'),(2,'U2','ST'),(3,'U3','CT');"
            "DELETE FROM SimulationControl WHERE ParameterID = 112;");
    }
    void Put(const std::string& name) { std::ofstream(m_app / name) << "#"; }
    template <class Form>
    void Hook(Form& form) {
        form.host.launcher = &m_script;
        form.host.pause = [] {};
        form.host.openWorkbook = [this](const std::string& p) { m_opened = p; };
    }
    std::string Workbook(const std::string& name) const { return (m_folder / (name + ".xlsx")).string(); }

    std::filesystem::path m_app;
    FakeScript m_script;
    std::string m_opened;
};

TEST_F(ScriptReportsUi, SummaryReportRunsMarlowenWithItsArguments) {
    ui::SummaryReportForm form(m_context, m_prompt);
    Hook(form);
    auto* trials = form.findChild<QComboBox*>("cmbMonteCarlo");
    EXPECT_EQ(trials->count(), 5);
    EXPECT_TRUE(trials->isEnabled());
    EXPECT_EQ(form.findChild<QLineEdit*>("txtFileName")->text(), "Sum_Six");
    EXPECT_EQ(form.findChild<QLineEdit*>("txtTemplateDir")->text().toStdString(),
              m_app.string() + "/Report_Default_Template.xlsx");
    // No script: the warning, nothing started.
    EXPECT_EQ(form.Generate(), "");
    EXPECT_EQ(FirstMessage(), "Please copy Marlowen.py to Tarvolen setup directory!");
    Put("Marlowen.py");
    m_prompt.ClearShown();
    EXPECT_EQ(form.Generate(), "");
    EXPECT_EQ(FirstMessage(),
              "Please copy Report_Default_Template.xlsx to Tarvolen setup directory or select user-customized template!");
    Put("Report_Default_Template.xlsx");
    // The script ends without a workbook.
    m_prompt.ClearShown();
    m_script.seconds = 12;
    EXPECT_EQ(form.Generate(), "");
    EXPECT_EQ(FirstMessage(),
              "Something wrong with the summary report program has been detected. Please see the log file for details.");
    EXPECT_EQ(form.findChild<QLabel*>("labStatus")->text(), "Python finished in00:00:12.");
    ASSERT_EQ(m_script.started.size(), 1u);
    // A wait that fails: its own message, the label keeps the elapsed time, no workbook is looked for.
    m_prompt.ClearShown();
    m_script.seconds = 3;
    m_script.exitCode = -1;
    m_script.output = Workbook("Sum_Six");
    EXPECT_EQ(form.Generate(), "");
    EXPECT_EQ(FirstMessage(),
              "Error has been detected while generating summary report. Please see the log file for details.");
    EXPECT_EQ(form.findChild<QLabel*>("labStatus")->text(), "Python processing for 00:00:03");
    EXPECT_EQ(m_opened, "");
    std::filesystem::remove(Workbook("Sum_Six"));
    m_script.started.pop_back();
    m_script.exitCode = 0;
    m_script.output.clear();
    EXPECT_EQ(m_script.started[0].back(), "SYSTEM");
    EXPECT_EQ(m_script.started[0][1], (m_app / "Marlowen.py").string());
    // Owners A and C checked: they end the command line, and the block is recorded.
    form.findChild<QRadioButton*>("optOwner")->setChecked(true);
    auto* owners = form.findChild<QListWidget*>("lstOwner");
    owners->item(0)->setCheckState(Qt::Checked);
    owners->item(2)->setCheckState(Qt::Checked);
    auto recording = std::make_shared<std::ostringstream>();
    m_context.IsRecording = true;
    m_context.RecordingStream = recording;
    m_script.output = Workbook("Sum_Six");
    m_script.seconds = 0;
    form.findChild<QLineEdit*>("txtFileName")->setText("  Sum_Six ");
    EXPECT_EQ(form.Generate(), Workbook("Sum_Six"));
    EXPECT_EQ(m_opened, Workbook("Sum_Six"));
    const auto& argv = m_script.started.back();
    EXPECT_EQ(std::vector<std::string>(argv.end() - 3, argv.end()), (std::vector<std::string>{"Sum_Six", "A", "C"}));
    EXPECT_NE(recording->str().find("\t@Item:\r\n\t\tA\r\n\t\tC\r\n<Summary Report End>"), std::string::npos);
    m_context.IsRecording = false;
    m_context.RecordingStream.reset();
    // An existing workbook: No keeps it and starts nothing.
    m_prompt.QueueAnswer(app::MsgResult::No);
    const auto runs = m_script.started.size();
    EXPECT_EQ(form.Generate(), "");
    EXPECT_EQ(m_script.started.size(), runs);
    EXPECT_TRUE(std::filesystem::exists(Workbook("Sum_Six")));
    // A name that leaves the case folder is refused.
    form.findChild<QLineEdit*>("txtFileName")->setText("../x");
    m_prompt.ClearShown();
    EXPECT_EQ(form.Generate(), "");
    EXPECT_NE(FirstMessage().find("not a plain file name"), std::string::npos);
}

TEST_F(ScriptReportsUi, ReplayedSummaryBlockWritesTheCaseWorkbookWithoutDialogs) {
    Put("Marlowen.py");
    std::ofstream(m_folder / "Report_Default_Template.xlsx") << "t";
    app::SummaryReportSettings s;
    s.trial = "2";
    s.templateDir = ".\\Report_Default_Template.xlsx";
    s.fileName = "x";
    ui::SummaryReportForm form(m_context, m_prompt);
    Hook(form);
    form.Apply(s);
    std::ofstream(Workbook("x")) << "old";
    m_script.output = Workbook("x");
    m_context.IsAutoOutput = true;
    EXPECT_EQ(form.Generate(), Workbook("x"));
    m_context.IsAutoOutput = false;
    EXPECT_TRUE(m_prompt.Shown().empty());
    EXPECT_EQ(m_opened, "");
    EXPECT_EQ(m_script.started.at(0)[3], (m_folder / "Report_Default_Template.xlsx").string());
    EXPECT_EQ(form.findChild<QComboBox*>("cmbMonteCarlo")->currentText(), "2");
    // A successful unattended run opens its log and writes nothing to it.
    ASSERT_TRUE(std::filesystem::exists(m_folder / "Summary Report_Log.txt"));
    EXPECT_EQ(std::filesystem::file_size(m_folder / "Summary Report_Log.txt"), 0u);
    // Automatic mode logs a missing script in four lines.
    std::filesystem::remove(m_app / "Marlowen.py");
    m_context.IsAutoOutput = true;
    EXPECT_EQ(form.Generate(), "");
    m_context.IsAutoOutput = false;
    std::ifstream log(m_folder / "Summary Report_Log.txt");
    int lines = 0;
    for (std::string l; std::getline(log, l);) ++lines;
    EXPECT_EQ(lines, 4);
}

TEST_F(ScriptReportsUi, SummaryTemplateDialogLeavesItsFileInTheBox) {
    ui::SummaryReportForm form(m_context, m_prompt);
    auto* templ = form.findChild<QLineEdit*>("txtTemplateDir");
    auto* choose = form.findChild<QPushButton*>("cmdTemp");
    // A first cancel: the dialog holds no file yet.
    m_prompt.QueuePath(std::nullopt);
    choose->click();
    EXPECT_EQ(templ->text(), "");
    m_prompt.QueuePath(std::string("/t/a.xlsx"));
    choose->click();
    EXPECT_EQ(templ->text(), "/t/a.xlsx");
    // A typed path, then a cancel: the box gets the dialog's file back.
    templ->setText("/t/typed.xlsx");
    m_prompt.QueuePath(std::nullopt);
    choose->click();
    EXPECT_EQ(templ->text(), "/t/a.xlsx");
}

TEST_F(ScriptReportsUi, GenerationReportRunsTrevasco) {
    ui::GenerationReportForm form(m_context, m_prompt);
    Hook(form);
    EXPECT_EQ(form.windowTitle(), "Generation  Report ");
    QStringList labels;
    for (const QLabel* l : form.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("Generation Subtype"));
    EXPECT_TRUE(labels.contains("Generation Report File Name: "));
    EXPECT_FALSE(labels.contains("Monte Carlo"));  // the trial box has no caption here
    // The form names one button, "Generate Report"; the window's close box closes it.
    const auto buttons = form.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), "Generate Report");
    EXPECT_TRUE(form.findChild<QLabel*>("labStatus")->isHidden());
    // Opening writes nothing: the missing row 112 is added by the first run.
    EXPECT_EQ(Text("SELECT COUNT(*) FROM SimulationControl WHERE ParameterID = 112"), "0");
    EXPECT_FALSE(form.findChild<QCheckBox*>("CheckIfUsePython")->isChecked());
    auto* subtypes = form.findChild<QListWidget*>("lstGen");
    ASSERT_EQ(subtypes->count(), 2);
    EXPECT_EQ(form.Generate(), "");
    EXPECT_EQ(FirstMessage(), "No generation subtypes are seleced!");
    form.findChild<QCheckBox*>("CheckAll")->setChecked(true);
    form.findChild<QRadioButton*>("optArea")->setChecked(true);
    m_prompt.ClearShown();
    EXPECT_EQ(form.Generate(), "");
    EXPECT_EQ(FirstMessage(), "No areas are seleced!");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM SimulationControl WHERE ParameterID = 112"), "0");
    auto* areas = form.findChild<QListWidget*>("lstRegion");
    ASSERT_EQ(areas->count(), 3);
    areas->item(0)->setSelected(true);
    areas->item(2)->setSelected(true);
    form.findChild<QCheckBox*>("CheckIfUsePython")->setChecked(true);
    m_prompt.ClearShown();
    EXPECT_EQ(form.Generate(), "");
    EXPECT_EQ(FirstMessage(), "Please add Trevasco.py to Tarvolen setup directory!");
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 112"), "1");
    Put("Trevasco.py");
    m_script.output = Workbook("GenerationBySubtype");
    EXPECT_EQ(form.Generate(), Workbook("GenerationBySubtype"));
    EXPECT_EQ(form.findChild<QLabel*>("labStatus")->text(), "Python finished in 00:00:00.");
    EXPECT_EQ(m_script.started.back(),
              (std::vector<std::string>{app::PythonProgram(), (m_app / "Trevasco.py").string(), m_folder.string(),
                                        "GenerationBySubtype", "Area", "N1", "S1", "change", "CT", "ST"}));
}

// "Use Python Script File" is ticked when the stored value is the number 1,
// whatever its spelling; Null or any other value leaves it unticked.
TEST_F(ScriptReportsUi, GenerationReportTicksPythonBoxForTheNumberOne) {
    struct Case {
        const char* value;  // nullptr: Null
        bool ticked;
    };
    const Case cases[] = {{"1", true}, {"1.0", true}, {" 1", true}, {"1E0", true}, {"0", false},
                          {"2", false}, {"", false}, {"yes", false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "Null");
        Db().ExecuteScript("DELETE FROM SimulationControl WHERE ParameterID = 112;");
        Db().Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (112, 'GenerationBySubtype "
                     "Report If Use Python Script File', ?)",
                     {c.value ? db::Value(std::string(c.value)) : db::Value()});
        ui::GenerationReportForm form(m_context, m_prompt);
        EXPECT_EQ(form.findChild<QCheckBox*>("CheckIfUsePython")->isChecked(), c.ticked);
    }
}

// The file name loses its blanks at either end only (a tab stays and is
// refused in a file name); the scope options
// enable the region list for "Region" and "Area" and disable it for
// "Whole System", whose command line still carries the regions selected.
TEST_F(ScriptReportsUi, GenerationReportTrimsBlanksAndKeepsRegionSelections) {
    Put("Trevasco.py");
    ui::GenerationReportForm form(m_context, m_prompt);
    Hook(form);
    auto* list = form.findChild<QListWidget*>("lstRegion");
    EXPECT_FALSE(list->isEnabled());
    form.findChild<QRadioButton*>("optRegion")->setChecked(true);
    EXPECT_TRUE(list->isEnabled());
    ASSERT_GT(list->count(), 0);
    list->item(0)->setSelected(true);
    const std::string region = list->item(0)->text().toStdString();
    form.findChild<QRadioButton*>("optWholeSystem")->setChecked(true);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_TRUE(list->item(0)->isSelected());
    form.findChild<QListWidget*>("lstGen")->item(1)->setSelected(true);
    // A tab is no blank: the name keeps it and is refused, nothing starts.
    form.findChild<QLineEdit*>("txtFileName")->setText("  \tGen  ");
    m_script.output = Workbook("Gen");
    EXPECT_EQ(form.Generate(), "");
    EXPECT_NE(form.Failure().find("control character"), std::string::npos) << form.Failure();
    EXPECT_TRUE(m_script.started.empty());
    form.findChild<QLineEdit*>("txtFileName")->setText("  Gen  ");
    EXPECT_EQ(form.Generate(), Workbook("Gen")) << form.Failure();
    ASSERT_EQ(m_script.started.size(), 1u);
    EXPECT_EQ(m_script.started.back(),
              (std::vector<std::string>{app::PythonProgram(), (m_app / "Trevasco.py").string(), m_folder.string(),
                                        "Gen", "Total", region, "change", "ST"}));
    EXPECT_EQ(m_opened, Workbook("Gen"));
}

// A replayed report that writes no workbook fails its block when the
// replay is unattended (the boxes go to the log): the entry point throws
// naming what failed, so the command line exits 1. A folder at the
// workbook's name is neither deleted nor written, in every mode.
TEST_F(ScriptReportsUi, UnattendedReportsWithoutAWorkbookFailTheirBlock) {
    Put("Marlowen.py");
    Put("Trevasco.py");
    std::ofstream(m_folder / "Report_Default_Template.xlsx") << "t";
    std::filesystem::create_directories(Workbook("Folder") + "/inside");
    std::vector<std::string> logged;
    const app::ReplayBoxSink log = [&logged](const std::string& text) { logged.push_back(text); };
    const app::ReportEntryPoints points = ui::ScriptReportEntryPoints(m_context, m_prompt);
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string named;  // part of the failure
    };
    const Case cases[] = {
        {"a folder at the summary workbook",
         [&] {
             app::SummaryReportSettings s;
             s.templateDir = ".\\Report_Default_Template.xlsx";
             s.fileName = "Folder";
             s.logBox = log;
             points.summaryReport(s);
         },
         "\"" + Workbook("Folder") + "\" is a folder"},
        {"a folder at the generation workbook",
         [&] {
             app::GenerationBySubtypeSettings s;
             s.scope = "Whole System";
             s.generators = {"CT"};
             s.fileName = "Folder";
             s.logBox = log;
             points.generationBySubtype(s);
         },
         "\"" + Workbook("Folder") + "\" is a folder"},
        {"no subtype of the case selected",
         [&] {
             app::GenerationBySubtypeSettings s;
             s.scope = "Whole System";
             s.generators = {"No Such Subtype"};
             s.fileName = "Gen";
             s.logBox = log;
             points.generationBySubtype(s);
         },
         "No generation subtypes are seleced!"},
        {"a region scope with no region selected",
         [&] {
             app::GenerationBySubtypeSettings s;
             s.scope = "Region Report";
             s.regions = {"Nowhere"};
             s.generators = {"CT"};
             s.fileName = "Gen";
             s.logBox = log;
             points.generationBySubtype(s);
         },
         "No regions are seleced!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logged.clear();
        m_context.IsAutoOutput = true;
        std::string failure;
        try {
            c.run();
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
        m_context.IsAutoOutput = false;
        EXPECT_NE(failure.find(c.named), std::string::npos) << failure;
        EXPECT_TRUE(m_prompt.Shown().empty());
        EXPECT_TRUE(std::filesystem::is_directory(Workbook("Folder") + "/inside"));
        EXPECT_FALSE(std::filesystem::exists(Workbook("Gen")));
    }
    // Interactively the folder is named in a box, not deleted, and nothing starts.
    ui::SummaryReportForm form(m_context, m_prompt);
    Hook(form);
    form.findChild<QLineEdit*>("txtFileName")->setText("Folder");
    EXPECT_EQ(form.Generate(), "");
    EXPECT_NE(FirstMessage().find("is a folder"), std::string::npos) << FirstMessage();
    EXPECT_TRUE(m_script.started.empty());
    EXPECT_TRUE(std::filesystem::is_directory(Workbook("Folder") + "/inside"));
}

// The summary form's controls take the font at load times the smaller of
// the width and height ratios; the text boxes keep theirs.
TEST_F(ScriptReportsUi, SummaryFormFontsFollowItsSize) {
    ui::SummaryReportForm form(m_context, m_prompt);
    const QSize load = form.size();
    const qreal base = form.font().pointSizeF();
    ASSERT_GT(base, 0);
    struct Case {
        int width, height;
        double ratio;
    };
    const Case cases[] = {{load.width() * 3 / 2, load.height() * 3 / 2, 1.5},
                          {load.width() * 2, load.height() * 5 / 4, 1.25},
                          {load.width(), load.height() * 2, 1.0},
                          {load.width() * 3 / 4, load.height(), 0.75}};
    for (const Case& c : cases) {
        const QSize before = form.size();
        form.resize(c.width, c.height);
        QResizeEvent event(form.size(), before);
        QApplication::sendEvent(&form, &event);
        const double expected = base * std::min(static_cast<double>(form.width()) / load.width(),
                                                static_cast<double>(form.height()) / load.height());
        EXPECT_NEAR(expected, base * c.ratio, base * 0.01) << c.width << "x" << c.height;
        for (const char* name : {"cmdZOZIReport", "cmdExit", "optOwner", "lstOwner", "cmbMonteCarlo", "labStatus"})
            EXPECT_DOUBLE_EQ(form.findChild<QWidget*>(name)->font().pointSizeF(), expected) << name;
        for (const char* name : {"txtFileName", "txtTemplateDir"})
            EXPECT_DOUBLE_EQ(form.findChild<QWidget*>(name)->font().pointSizeF(), base) << name;
    }
}

TEST_F(ScriptReportsUi, Screenshot_frmZOZIReport) {
    ui::SummaryReportForm form(m_context, m_prompt);
    ShowForScreenshot(form, "frmZOZIReport");
    form.close();
}

TEST_F(ScriptReportsUi, Screenshot_frmGenReportBySubType) {
    ui::GenerationReportForm form(m_context, m_prompt);
    ShowForScreenshot(form, "frmGenReportBySubType");
    form.close();
}

}  // namespace
}  // namespace tq::test
