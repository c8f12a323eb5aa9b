// The CRR workbench on the six-bus case: two CRRs from bus 101 to bus 202.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

#include "../NetworkUiFixture.h"
#include "../PointerPrompt.h"
#include "../ColumnWidths.h"
#include "../Screenshot.h"
#include "app/core/market/ExternalLMP.h"
#include "app/core/reports/CrrForm.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/results/ResultFixture.h"
#include "app/schema/DatabaseDump.h"
#include "app/ui/reports/CrrReportForm.h"

namespace tq::test {
namespace {

class CrrFormUi : public NetworkFormsUi {
protected:
    void SetUp() override {
        NetworkFormsUi::SetUp();
        Db().ExecuteScript(
            "DELETE FROM FTR; DELETE FROM FTR_Element; DELETE FROM FTR_Source; DELETE FROM FTR_Sink;"
            "DELETE FROM FTR_Source_Element; DELETE FROM FTR_Sink_Element; DELETE FROM Holiday;"
            "INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType) VALUES "
            "(1,'CRR1','2010-01-06','2010-01-06',10,'All','Obligation'),"
            "(2,'CRR2','2010-01-06','2010-01-07',5,'Offpeak','Option');"
            "INSERT INTO FTR_Source (ID, Name) VALUES (1,'S1');"
            "INSERT INTO FTR_Sink (ID, Name) VALUES (1,'K1');"
            "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (1,1,101,1);"
            "INSERT INTO FTR_Sink_Element (SinkID, ElementType, ElementID, Weight) VALUES (1,1,202,1);"
            "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES "
            "(1,'Source',1,1),(1,'Sink',1,1),(2,'Source',1,1),(2,'Sink',1,1);"
            "UPDATE SimulationControl SET Value = '7' WHERE Name IN ('Week Day On-Peak Start Hour', "
            "'Weekend On-Peak Start Hour') OR ParameterID = 85;"
            "UPDATE SimulationControl SET Value = '23' WHERE Name IN ('Week Day On-Peak End Hour', "
            "'Weekend On-Peak End Hour') OR ParameterID = 86;"
            "UPDATE SimulationControl SET Value = '0' WHERE Name = 'Weekend Definition' OR ParameterID = 90;");
        app::testing::WriteText((m_folder / "SimulationControl.txt").string(),
                                app::testing::ControlText(0, 1, "1/1/2010", "1/31/2010", "11000000"));
        app::testing::ResultBytes b;
        b.Header(2010, 1, 1, 2010, 1, 31).I32(2).Bus(101, 230, "A").Bus(202, 230, "F");
        for (int h = 0; h < 31 * 24; ++h) b.Floats({0, 30, 2, 40, 5});
        b.Save((m_folder / "HourlyBus_2010.bin").string());
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
};

TEST_F(CrrFormUi, ValuesTheSelectedCrrsAndRecordsOneBlock) {
    ui::CrrReportForm form(m_context, m_prompt, &m_openers);
    std::string opened;
    form.openReport = [&](const std::string& p) { opened = p; };
    ASSERT_EQ(form.Available().size(), 2u);
    EXPECT_EQ(form.Available()[0].startDate, "1/6/2010");
    // Both lists' columns at their twips (15 to a pixel), the last not stretched.
    for (const char* name : {"ListView1", "ListView2"}) {
        auto* list = form.findChild<QTreeWidget*>(name);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(ColumnPixels(list), (std::vector<int>{33, 93, 66, 66, 40, 46, 46})) << name;
        EXPECT_FALSE(LastColumnStretches(list)) << name;
    }
    // A run without trials: the trial list is off at load; choosing
    // "External Imported" and then "Tarvolen Simulated" again enables it.
    auto* trials = form.findChild<QComboBox*>("cmbMonteCarlo");
    EXPECT_FALSE(trials->isEnabled());
    form.findChild<QRadioButton*>("optExternalLMP")->setChecked(true);
    form.findChild<QRadioButton*>("optTQLMP")->setChecked(true);
    EXPECT_TRUE(trials->isEnabled());
    EXPECT_EQ(trials->count(), 1);
    // Nothing selected: the check refuses.
    EXPECT_EQ(form.RunValuation(), "");
    EXPECT_EQ(FirstMessage(), "Please select the CRR for export results.");
    // ">" moves the highlighted entry, which arrives unselected.
    auto* availableList = form.findChild<QTreeWidget*>("ListView1");
    auto* selectedList = form.findChild<QTreeWidget*>("ListView2");
    availableList->topLevelItem(0)->setSelected(true);
    form.findChild<QPushButton*>("cmdAdd")->click();
    ASSERT_EQ(selectedList->topLevelItemCount(), 1);
    EXPECT_FALSE(selectedList->topLevelItem(0)->isSelected());
    EXPECT_TRUE(selectedList->selectedItems().isEmpty());
    form.AddAll();
    EXPECT_EQ(form.Selected().size(), 2u);
    // The lists' captions stand beside their counts, which show the number alone.
    EXPECT_EQ(form.findChild<QLabel*>("lblNumSeleCRR")->text(), "2");
    EXPECT_EQ(form.findChild<QLabel*>("lblNumAvalCRR")->text(), "0");
    QStringList captions;
    for (const QLabel* label : form.findChildren<QLabel*>()) captions << label->text();
    EXPECT_TRUE(captions.contains("Available CRR/FTR: ") && captions.contains("Selected CRR/FTR: "));
    // Report dates 1/1 - 1/31 cover both CRRs.
    const std::string out = (m_folder / "CRR_General_Daily_Report.csv").string();
    m_prompt.QueuePath(out);
    auto recording = std::make_shared<std::ostringstream>();
    m_context.IsRecording = true;
    m_context.RecordingStream = recording;
    EXPECT_EQ(form.RunValuation(), out);
    m_context.IsRecording = false;
    m_context.RecordingStream.reset();
    EXPECT_EQ(opened, out);
    // The report's save dialog: no title of its own, the period's name.
    for (const auto& shown : m_prompt.Shown())
        if (shown.kind == app::ShownPrompt::Kind::SaveFile) {
            EXPECT_EQ(shown.text, "");
            EXPECT_EQ(shown.proposedName, "CRR_General_Daily_Report.csv");
        }
    const std::string text = Read(out);
    EXPECT_NE(text.find("\r\n\r\n0,1,CRR1,1/6/2010,10,30,40,720,30,40,480,30,40,240\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("0,2,CRR2,1/7/2010,5,0,0,0,0,0,0,30,40,120\r\n"), std::string::npos) << text;
    const std::string block = recording->str();
    EXPECT_EQ(block.rfind("<CRR Start>\r\n", 0), 0u);
    EXPECT_EQ(block.substr(block.size() - 11), "<CRR End>\r\n");
    EXPECT_NE(block.find("\t\t1\t,CRR1\t,1/6/2010\t,1/6/2010\t,10\t,All\t,Obligation\r\n"), std::string::npos);
    EXPECT_EQ(form.Message(), "Calculating was completed.");
}

TEST_F(CrrFormUi, AReplayedBlockWritesItsFileWithoutADialog) {
    ui::CrrReportForm form(m_context, m_prompt, &m_openers);
    app::CRRReportSettings s;
    s.simulatedLMP = true;
    s.startDate = OleDateTime(2010, 1, 6);
    s.endDate = OleDateTime(2010, 1, 6);
    s.trial = "1";
    s.daily = true;
    s.rows = {{"1", "CRR1", "1/6/2010", "1/6/2010", "10", "All", "Obligation"}};
    s.action = "CRR Report";
    s.outputPath = (m_folder / "x.csv").string();
    form.Apply(s);
    m_context.IsAutoOutput = true;
    EXPECT_EQ(form.RunValuation(), s.outputPath);
    m_context.IsAutoOutput = false;
    EXPECT_TRUE(m_prompt.Shown().empty());
    EXPECT_NE(Read(s.outputPath).find("0,1,CRR1,1/6/2010,10,30,40,720"), std::string::npos);
}

// A replayed date outside the report boxes' range (the study for simulated
// prices, 1950 to 2050 for imported ones) ends the replay with its date.
TEST_F(CrrFormUi, AReplayedDateOutsideTheReportBoxesEndsTheReplay) {
    struct Case {
        bool external;
        OleDateTime start, end;
        std::string error;  // empty: the dates are taken as they are
    };
    const Case cases[] = {
        {false, OleDateTime(2009, 12, 31), OleDateTime(2010, 1, 6), "The date 12/31/2009 lies outside the report dates."},
        {false, OleDateTime(2010, 1, 6), OleDateTime(2010, 2, 1), "The date 2/1/2010 lies outside the report dates."},
        {true, OleDateTime(1949, 12, 31), OleDateTime(2010, 1, 6), "The date 12/31/1949 lies outside the report dates."},
        {true, OleDateTime(2010, 1, 6), OleDateTime(2051, 1, 1), "The date 1/1/2051 lies outside the report dates."},
        {true, OleDateTime(2009, 12, 1), OleDateTime(2010, 2, 1), ""},
        {false, OleDateTime(2010, 1, 1), OleDateTime(2010, 1, 31), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ui::CrrReportForm form(m_context, m_prompt, &m_openers);
        app::CRRReportSettings s;
        s.simulatedLMP = !c.external;
        s.externalLMP = c.external;
        s.startDate = c.start;
        s.endDate = c.end;
        s.trial = "1";
        s.daily = true;
        if (c.error.empty()) {
            form.Apply(s);
            EXPECT_EQ(DateFieldNamed(&form, "dtpReportStartDate")->OleDate(), c.start);
            EXPECT_EQ(DateFieldNamed(&form, "dtpReportEndDate")->OleDate(), c.end);
            continue;
        }
        try {
            form.Apply(s);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    EXPECT_TRUE(m_prompt.Shown().empty());
}

// The definitions are read before the file dialog: an incomplete CRR stops
// the report with its question and no file is asked for.
TEST_F(CrrFormUi, AnIncompleteCrrWritesTheLog) {
    Db().ExecuteScript("DELETE FROM FTR_Element WHERE FTRID = 1 AND ElementType = 'Source';");
    ui::CrrReportForm form(m_context, m_prompt, &m_openers);
    form.AddAll();
    m_prompt.QueueAnswer(app::MsgResult::No);
    EXPECT_EQ(form.RunValuation(), "");  // no path queued: a file dialog would fail the test
    EXPECT_EQ(FirstMessage(), "GetSelectedFTR wrong. Please refer to the following log file.\r\n" +
                                  (m_folder / "OutputCRR_Log.txt").string() + "\r\nDo you want to open log file?");
    EXPECT_EQ(Read((m_folder / "OutputCRR_Log.txt").string()), "CRR ID_1 , Name_CRR1: No source definition.\r\n");
}

// The optimisation reads the definitions in its trial: a CRR with two sinks
// is refused there, the run ends with its partial question and the report
// file (header only) is opened all the same. A bus element missing from the
// bus file is asked about as the prices are read.
TEST_F(CrrFormUi, OptimizationRefusalAndMissingBusQuestions) {
    Db().ExecuteScript("INSERT INTO FTR_Sink (ID, Name) VALUES (2,'K2');"
                       "INSERT INTO FTR_Sink_Element (SinkID, ElementType, ElementID, Weight) VALUES (2,1,202,1);"
                       "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (1,'Sink',2,1);");
    ui::CrrReportForm form(m_context, m_prompt, &m_openers);
    std::vector<std::string> opened;
    form.openReport = [&](const std::string& p) { opened.push_back(p); };
    form.AddAll();
    const std::string out = (m_folder / "CRR_Optimization_Daily_Report.csv").string();
    m_prompt.QueuePath(out);
    m_prompt.QueueAnswer(app::MsgResult::No);
    EXPECT_EQ(form.RunOptimization(), out);
    const auto messages = m_prompt.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rfind("For optimization, only one sink is allowed for each CRR.", 0), 0u) << messages[0];
    EXPECT_EQ(messages[1].rfind("Output CRR was partially completed.", 0), 0u) << messages[1];
    EXPECT_EQ(opened, std::vector<std::string>{out});

    // A source bus the bus file lacks: the question comes from the price reading.
    Db().ExecuteScript("DELETE FROM FTR_Element WHERE FTRID = 1 AND ElementID = 2 AND ElementType = 'Sink';"
                       "UPDATE FTR_Source_Element SET ElementID = 999;");
    m_prompt.ClearShown();
    const std::string valued = (m_folder / "CRR_General_Daily_Report.csv").string();
    m_prompt.QueuePath(valued);
    m_prompt.QueueAnswer(app::MsgResult::No);
    EXPECT_EQ(form.RunValuation(), valued);
    EXPECT_EQ(FirstMessage().rfind("GetBusLMPCong wrong. Please refer to the following log file.", 0), 0u)
        << FirstMessage();
}

TEST_F(CrrFormUi, CongestionCostAsksForThePNodeFile) {
    app::testing::WriteText((m_folder / "SimulationControl.txt").string(),
                            app::testing::ControlText(0, 1, "1/1/2010", "1/31/2010", "11000000") +
                                "\"Hour Var Selection Generator\" 00001000000000000000000000\r\n");
    app::testing::ResultBytes gen;
    gen.Header(2010, 1, 1, 2010, 1, 31).I32(1).Field("U1", 20).I32(101).Field("1", 2);
    for (int h = 0; h < 31 * 24; ++h) gen.Floats({0, 100});
    gen.Save((m_folder / "HourlyGenerator_2010.bin").string());
    ui::CrrReportForm form(m_context, m_prompt, &m_openers);
    form.openReport = [](const std::string&) {};
    form.AddAll();
    const std::string out = (m_folder / "Congestion_Payment_Daily_Report.csv").string();
    m_prompt.QueuePath(out);
    m_prompt.QueueAnswer(app::MsgResult::No);
    EXPECT_EQ(form.RunCongestionCost(), out);
    EXPECT_NE(Read(out).find("0,1,CRR1,1/6/2010,2400,30,40,7200,30,40,4800,30,40,2400\r\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "Congestion_Payment_Daily_Report_Hourly_Detail.csv"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "Congestion_Payment_Daily_Report_PNode_Hourly_LMP.csv"));
}

TEST_F(CrrFormUi, AFailedCongestionCostIsToldWithItsPrefixAndClearsTheStatus) {
    // Generation is recorded but its result file is missing: the run fails
    // after "Retrieving Simulation Data ...".
    app::testing::WriteText((m_folder / "SimulationControl.txt").string(),
                            app::testing::ControlText(0, 1, "1/1/2010", "1/31/2010", "11000000") +
                                "\"Hour Var Selection Generator\" 00001000000000000000000000\r\n");
    ui::CrrReportForm form(m_context, m_prompt, &m_openers);
    form.openReport = [](const std::string&) {};
    form.AddAll();
    m_prompt.QueuePath((m_folder / "Congestion_Payment_Daily_Report.csv").string());
    m_prompt.QueueAnswer(app::MsgResult::No);
    EXPECT_EQ(form.RunCongestionCost(), "");
    EXPECT_EQ(m_prompt.Messages().back().rfind("CRRReport Error: ", 0), 0u) << m_prompt.Messages().back();
    EXPECT_EQ(form.Message(), "");
}

// The runs show the hourglass only from their own step on: a refusal or a
// question from reading the definitions or the prices comes with the normal
// pointer, and the end of the run restores it, except that the selling
// option's closing question still comes under it.
TEST_F(CrrFormUi, RefusalsAndQuestionsBeforeTheHourglass) {
    using Shown = std::vector<std::pair<std::string, bool>>;  // start of the message, hourglass on
    struct Case {
        const char* script;                       // the change to the case, kept for the next cases
        std::string (ui::CrrReportForm::*run)();  // the button
        Shown expected;
    };
    const Case cases[] = {
        {"INSERT INTO FTR_Sink (ID, Name) VALUES (2,'K2');"
         "INSERT INTO FTR_Sink_Element (SinkID, ElementType, ElementID, Weight) VALUES (2,1,202,1);"
         "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (1,'Sink',2,1);",
         &ui::CrrReportForm::RunOptimization,
         {{"For optimization, only one sink is allowed for each CRR.", false},
          {"Output CRR was partially completed.", false}}},
        {"DELETE FROM FTR_Element WHERE FTRID = 1 AND ElementID = 2 AND ElementType = 'Sink';"
         "UPDATE FTR_Source_Element SET ElementID = 999;",
         &ui::CrrReportForm::RunValuation, {{"GetBusLMPCong wrong.", false}}},
        {"DELETE FROM FTR_Element WHERE FTRID = 1 AND ElementType = 'Source';", &ui::CrrReportForm::RunSelling,
         {{"GetBusLMPCong wrong.", false}, {"Output CRR was partially completed.", true}}},
    };
    for (const Case& c : cases) {
        Db().ExecuteScript(c.script);
        PointerPrompt prompt;
        ui::CrrReportForm form(m_context, prompt, &m_openers);
        form.openReport = [](const std::string&) {};
        form.AddAll();
        prompt.QueuePath((m_folder / "Report.csv").string());
        for (int i = 0; i < 3; ++i) prompt.QueueAnswer(app::MsgResult::No);
        EXPECT_NE((form.*c.run)(), "") << c.expected[0].first;
        ASSERT_EQ(prompt.shown.size(), c.expected.size()) << c.expected[0].first;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(prompt.shown[i].first.rfind(c.expected[i].first, 0), 0u) << prompt.shown[i].first;
            EXPECT_EQ(prompt.shown[i].second, c.expected[i].second) << prompt.shown[i].first;
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.expected[0].first;
    }
}

// The selling option and the optimisation ask about their partial result
// first and only then tell that the calculation is completed.
TEST_F(CrrFormUi, SellingTellsTheEndAfterItsLogQuestion) {
    struct LabelPrompt : PointerPrompt {
        std::function<std::string()> label;
        std::vector<std::string> labels;  // the form's status text at each message
        app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                                  const std::string& title) override {
            labels.push_back(label ? label() : "");
            return PointerPrompt::MessageBox(text, buttons, icon, title);
        }
    };
    Db().ExecuteScript("DELETE FROM FTR_Element WHERE FTRID = 1 AND ElementType = 'Source';");
    LabelPrompt prompt;
    ui::CrrReportForm form(m_context, prompt, &m_openers);
    prompt.label = [&form] { return form.Message(); };
    form.openReport = [](const std::string&) {};
    form.AddAll();
    prompt.QueuePath((m_folder / "Report.csv").string());
    for (int i = 0; i < 3; ++i) prompt.QueueAnswer(app::MsgResult::No);
    EXPECT_NE(form.RunSelling(), "");
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_EQ(prompt.shown.back().first.rfind("Output CRR was partially completed.", 0), 0u);
    EXPECT_NE(prompt.labels.back(), "Calculating was completed.");
    EXPECT_EQ(form.Message(), "Calculating was completed.");

    // The optimisation: a CRR with two sinks fails its trial.
    Db().ExecuteScript("INSERT INTO FTR_Sink (ID, Name) VALUES (2,'K2');"
                       "INSERT INTO FTR_Sink_Element (SinkID, ElementType, ElementID, Weight) VALUES (2,1,202,1);"
                       "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (2,'Sink',2,1);");
    prompt.shown.clear();
    prompt.labels.clear();
    prompt.QueuePath((m_folder / "Optimized.csv").string());
    for (int i = 0; i < 3; ++i) prompt.QueueAnswer(app::MsgResult::No);
    EXPECT_NE(form.RunOptimization(), "");
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown.back().first.rfind("Output CRR was partially completed.", 0), 0u);
    EXPECT_NE(prompt.labels.back(), "Calculating was completed.");
    EXPECT_EQ(form.Message(), "Calculating was completed.");
}

TEST_F(CrrFormUi, AllocateNeedsOneCrr) {
    ui::CrrReportForm form(m_context, m_prompt, &m_openers);
    form.AddAll();
    EXPECT_EQ(form.RunAllocation(), "");
    EXPECT_EQ(FirstMessage(), "Please select ONE item at a time.");
}

TEST_F(CrrFormUi, AClickOnTheSelectedListShowsTheLastSelectedEntryInListOrder) {
    ui::CrrReportForm form(m_context, m_prompt, &m_openers);
    form.AddAll();
    auto* list = form.findChild<QTreeWidget*>("ListView2");
    auto* mw = form.findChild<QLineEdit*>("txtMW");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Selecting alone shows nothing; a click shows the settings.
    list->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(mw->text().toStdString(), "");
    // CRR2 was selected first, CRR1 then: the later one in the list shows.
    list->topLevelItem(0)->setSelected(true);
    emit list->itemClicked(list->topLevelItem(0), 0);
    EXPECT_EQ(form.findChild<QGroupBox*>("Frame_CRRSetting")->title().toStdString(), "Setting of CRR: CRR2");
    EXPECT_EQ(mw->text().toStdString(), "5");
    EXPECT_EQ(form.findChild<QComboBox*>("cmbHourSelection")->currentText().toStdString(), "Offpeak");
}

// The date boxes always hold a date: the CRR dates today's until a click
// shows an entry's, the report dates the study's. A date text that reads as no
// date leaves its box as it is, and an emptied box goes back to its date, so
// "Set" and the reports take the boxes as they stand and ask nothing.
TEST_F(CrrFormUi, TheDateBoxesAlwaysHoldADate) {
    Db().Execute("UPDATE FTR SET StartDate = '' WHERE ID = 2");
    const std::string before = schema::DumpDatabase(m_context.CaseConnection);
    ui::CrrReportForm form(m_context, m_prompt, &m_openers);
    form.AddAll();
    auto* list = form.findChild<QTreeWidget*>("ListView2");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    ASSERT_EQ(list->topLevelItem(1)->text(1), "CRR2");
    const QDate today = QDate::currentDate();
    struct Box {
        const char* name;
        QDate atLoad, afterClicks;
    };
    const std::vector<Box> boxes = {
        {"dtpCRRStartDate", today, QDate(2010, 1, 6)},  // CRR1's start stays: CRR2 has none
        {"dtpCRREndDate", today, QDate(2010, 1, 7)},
        {"dtpReportStartDate", QDate(2010, 1, 1), QDate(2010, 1, 1)},
        {"dtpReportEndDate", QDate(2010, 1, 31), QDate(2010, 1, 31)},
    };
    for (const Box& b : boxes) {
        ui::DateField* field = DateFieldNamed(&form, b.name);
        ASSERT_NE(field, nullptr) << b.name;
        EXPECT_EQ(field->date(), b.atLoad) << b.name;
    }
    // "Set" before any click writes the boxes' dates.
    list->topLevelItem(0)->setSelected(true);
    form.findChild<QLineEdit*>("txtMW")->setText("3");
    ClickButton(&form, "cmdChangeCRR");
    EXPECT_EQ(list->topLevelItem(0)->text(2).toStdString(), app::FormatDateMDY(app::Today()));
    list->topLevelItem(0)->setText(2, "1/6/2010");
    emit list->itemClicked(list->topLevelItem(0), 0);
    list->topLevelItem(0)->setSelected(false);
    list->topLevelItem(1)->setSelected(true);
    emit list->itemClicked(list->topLevelItem(1), 0);
    for (const Box& b : boxes) {
        ui::DateField* field = DateFieldNamed(&form, b.name);
        EXPECT_EQ(field->date(), b.afterClicks) << b.name;
        TypeDate(field, "");
        EXPECT_EQ(field->date(), b.afterClicks) << b.name << " emptied";
    }
    ClickButton(&form, "cmdChangeCRR");
    EXPECT_EQ(list->topLevelItem(1)->text(2).toStdString(), "1/6/2010");
    EXPECT_EQ(list->topLevelItem(1)->text(3).toStdString(), "1/7/2010");
    // A typed date is taken whole.
    TypeDate(DateFieldNamed(&form, "dtpCRRStartDate"), "01/07/2010");
    ClickButton(&form, "cmdChangeCRR");
    EXPECT_EQ(list->topLevelItem(1)->text(2).toStdString(), "1/7/2010");
    EXPECT_TRUE(m_prompt.Messages().empty());
    form.close();
    EXPECT_TRUE(schema::DumpDatabase(m_context.CaseConnection) == before) << "the form changed the case";
}

// Row 90's value is compared as a number with 1: the pattern list follows
// the same ERCOT mode as the reports' time-of-use settings.
TEST_F(CrrFormUi, ErcotModeReadsRow90AsANumber) {
    for (const auto& [value, patterns] : {std::pair{"1", 4}, std::pair{"1.0", 4}, std::pair{"0", 3}, std::pair{"2", 3}}) {
        Db().Execute("UPDATE SimulationControl SET Value = ? WHERE ParameterID = 90", {std::string(value)});
        ui::CrrReportForm form(m_context, m_prompt, &m_openers);
        EXPECT_EQ(form.findChild<QComboBox*>("cmbHourSelection")->count(), patterns) << value;
    }
}

TEST_F(CrrFormUi, ErcotPatternsTrialsAndExternalDates) {
    Db().ExecuteScript("UPDATE SimulationControl SET Value = '1' WHERE ParameterID = 90;");
    app::testing::WriteText((m_folder / "SimulationControl.txt").string(),
                            app::testing::ControlText(1, 5, "1/1/2010", "1/31/2010", "11000000"));
    ui::CrrReportForm form(m_context, m_prompt, &m_openers);
    auto* pattern = form.findChild<QComboBox*>("cmbHourSelection");
    ASSERT_EQ(pattern->count(), 4);
    EXPECT_EQ(pattern->itemText(1), "PeakWD");
    auto* trials = form.findChild<QComboBox*>("cmbMonteCarlo");
    ASSERT_EQ(trials->count(), 6);
    EXPECT_EQ(trials->itemText(5), "All");
    EXPECT_TRUE(trials->isEnabled());
    auto* start = DateFieldNamed(&form, "dtpReportStartDate");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->minimumDate(), QDate(2010, 1, 1));
    form.findChild<QRadioButton*>("optExternalLMP")->setChecked(true);
    EXPECT_EQ(start->minimumDate(), QDate(1950, 1, 1));
    EXPECT_EQ(start->maximumDate(), QDate(2050, 12, 31));
    EXPECT_FALSE(trials->isEnabled());
    EXPECT_FALSE(form.findChild<QPushButton*>("cmdAllocateCRR")->isEnabled());
    // A date before the study, taken for imported prices, moves to the
    // study's first day when simulated prices are chosen again.
    TypeDate(start, "12/1/2009");
    EXPECT_EQ(start->date(), QDate(2009, 12, 1));
    // Allocate CRR needs one trial, not "All".
    form.findChild<QRadioButton*>("optTQLMP")->setChecked(true);
    EXPECT_EQ(start->date(), QDate(2010, 1, 1));
    trials->setCurrentText("All");
    form.AddAll();
    auto* selected = form.findChild<QTreeWidget*>("ListView2");
    // Header clicks sort ascending and descending in turn, whichever column is clicked.
    auto names = [selected] {
        return std::make_pair(selected->topLevelItem(0)->text(1), selected->topLevelItem(1)->text(1));
    };
    selected->header()->sectionClicked(1);
    EXPECT_EQ(names(), std::make_pair(QString("CRR1"), QString("CRR2")));
    selected->header()->sectionClicked(1);
    EXPECT_EQ(names(), std::make_pair(QString("CRR2"), QString("CRR1")));
    selected->header()->sectionClicked(4);  // MW: 10 before 5 as text, ascending
    EXPECT_EQ(names(), std::make_pair(QString("CRR1"), QString("CRR2")));
    selected->header()->sectionClicked(0);  // ID, descending now
    EXPECT_EQ(names(), std::make_pair(QString("CRR2"), QString("CRR1")));
    // Texts compare without regard to case: "all" before "Offpeak".
    selected->topLevelItem(1)->setText(5, "all");
    selected->header()->sectionClicked(5);
    EXPECT_EQ(names(), std::make_pair(QString("CRR1"), QString("CRR2")));
    selected->header()->sectionClicked(5);
    EXPECT_EQ(names(), std::make_pair(QString("CRR2"), QString("CRR1")));
    delete selected->takeTopLevelItem(0);
    EXPECT_EQ(form.RunAllocation(), "");
    EXPECT_EQ(FirstMessage(), "Allocate CRR works on one trial: please choose a trial number.");
}

TEST_F(CrrFormUi, ImportedPricesValueTheCrrReport) {
    ui::CrrReportForm form(m_context, m_prompt, &m_openers);
    form.AddAll();
    form.findChild<QRadioButton*>("optExternalLMP")->setChecked(true);
    // No imported price database yet: the run stops before the file dialog.
    EXPECT_EQ(form.RunValuation(), "");
    EXPECT_EQ(FirstMessage(), app::kCrrNoExternalPrices);
    // A small store: S1 and K1 on 1/6/2010 only, with other prices than the
    // result files, so the rows can only come from the store.
    app::market::ExternalLMP import(Db(), m_prompt, m_folder.string());
    for (const auto& [node, total, congestion] :
         {std::tuple<std::string, int, int>{"S1", 31, 2}, std::tuple<std::string, int, int>{"K1", 45, 6}}) {
        std::ostringstream csv;
        csv << "Date,Hour,TotalLMP,Energy,Losses,Congestion\n";
        for (int h = 1; h <= 24; ++h) csv << "1/6/2010," << h << ',' << total << ",0,0," << congestion << "\n";
        const std::string file = (m_folder / (node + "_LMP.csv")).string();
        app::testing::WriteText(file, csv.str());
        ASSERT_TRUE(import.ImportFile(node, file));
    }
    const std::string out = (m_folder / "external.csv").string();
    m_prompt.QueuePath(out);
    EXPECT_EQ(form.RunValuation(), out);
    std::string text = Read(out);
    // 10 MW x (6 - 2) x 24 hours; on-peak hours 7..22.
    EXPECT_NE(text.find("\r\n\r\n0,1,CRR1,1/6/2010,10,31,45,960,31,45,640,31,45,320\r\n"), std::string::npos)
        << text;
    // The off-peak Option on its day with prices and on the day without imported rows.
    EXPECT_NE(text.find("0,2,CRR2,1/6/2010,5,0,0,0,0,0,0,31,45,160\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("0,2,CRR2,1/7/2010,5,0,0,0,0,0,0,0,0,0\r\n"), std::string::npos) << text;
    // A sink whose name cannot be a table contributes zeros instead of failing the run.
    Db().ExecuteScript("UPDATE FTR_Sink SET Name = 'sqlite_k' WHERE ID = 1;");
    m_prompt.QueuePath(out);
    EXPECT_EQ(form.RunValuation(), out);
    text = Read(out);
    EXPECT_NE(text.find("0,1,CRR1,1/6/2010,10,31,0,-480,"), std::string::npos) << text;
}

// An error while the definitions are read ends the report in its handler with
// the error's description; the log is replaced before the definitions are read.
TEST_F(CrrFormUi, DefinitionErrorsShowTheirDescription) {
    const std::string logPath = (m_folder / "OutputCRR_Log.txt").string();
    struct Case {
        const char* sql;
        bool logIsFolder;
        const char* message;
    } const cases[] = {
        {"UPDATE FTR SET FTRMW = 40000 WHERE ID = 2", false, "CRR_Report Error: Overflow (the MW \"40000\""},
        {"", true, "CRR_Report Error: Path/File access error (Cannot write"},
        // The on-peak settings are read before the definitions: the log stays.
        {"DELETE FROM SimulationControl WHERE Name = 'Weekend Definition'", false,
         "CRR_Report Error: SimulationControl has no row 'Weekend Definition'"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(logPath);
        if (c.logIsFolder)
            std::filesystem::create_directory(logPath);
        else
            app::testing::WriteText(logPath, "a line of an earlier run\r\n");
        if (*c.sql) Db().Execute(c.sql);
        m_prompt.ClearShown();
        ui::CrrReportForm form(m_context, m_prompt, &m_openers);
        form.AddAll();
        EXPECT_EQ(form.RunValuation(), "") << c.message;  // no path queued: a file dialog would fail the test
        ASSERT_EQ(m_prompt.Shown().size(), 1u) << c.message;
        EXPECT_EQ(FirstMessage().rfind(c.message, 0), 0u) << FirstMessage();
        EXPECT_EQ(m_prompt.Shown().front().icon, app::MsgIcon::None) << c.message;
        const bool settings = std::string(c.message).find("SimulationControl") != std::string::npos;
        if (!c.logIsFolder) EXPECT_EQ(Read(logPath), settings ? "a line of an earlier run\r\n" : "") << c.message;
        Db().Execute("UPDATE FTR SET FTRMW = 5 WHERE ID = 2");
    }
}

TEST_F(CrrFormUi, AFailingRunOnTheWorkerIsReportedAndGivesTheButtonsBack) {
    ui::CrrReportForm form(m_context, m_prompt, &m_openers);
    form.AddAll();
    auto* report = form.findChild<QPushButton*>("cmdReport");
    auto* allocate = form.findChild<QPushButton*>("cmdAllocateCRR");
    ASSERT_NE(report, nullptr);
    allocate->setEnabled(false);  // a button off before the run stays off
    m_prompt.QueuePath((m_folder / "no such folder" / "r.csv").string());
    EXPECT_EQ(form.RunValuation(), "");
    EXPECT_EQ(FirstMessage().rfind("CRR_Report Error: Path not found (The folder of the output file", 0), 0u)
        << FirstMessage();
    EXPECT_FALSE(form.Running());
    EXPECT_TRUE(report->isEnabled());
    EXPECT_FALSE(allocate->isEnabled());
    // The next run works and its last status is shown when it returns.
    const std::string out = (m_folder / "r.csv").string();
    m_prompt.QueuePath(out);
    EXPECT_EQ(form.RunValuation(), out);
    EXPECT_EQ(form.Message(), "Calculating was completed.");
}

TEST_F(CrrFormUi, Screenshot_ReportCRRFTR) {
    ui::CrrReportForm form(m_context, m_prompt, &m_openers);
    ShowForScreenshot(form, "ReportCRRFTR");
    form.close();
}

}  // namespace
}  // namespace tq::test
