// The hourly dispatch snapshot dialog: hour conversions, file and load-flow
// options, and the export's checks and engine status with a fake runner.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "app/core/pslf/OutputToPSSE.h"
#include "app/core/psse/ACLoadFlowStep.h"
#include "app/prompt/Prompt.h"
#include "app/psse/ExchangeCase.h"

using namespace tq::exchange;
using Form = OutputToPSSEForm;

namespace {

// Answers the engine by writing its status file; records every start.
class FakeRunner : public ProgramRunner {
public:
    explicit FakeRunner(std::string folder) : m_folder(std::move(folder)) {}
    bool Run(const std::vector<std::string>& argv, int& exitCode, std::string& error) override {
        runs.push_back(argv);
        if (!startable) {
            error = "Tarvolen cannot be started";
            return false;
        }
        if (!status.empty()) std::ofstream(m_folder + "/" + kSingleHourStatusFile, std::ios::trunc) << status;
        exitCode = 0;
        return true;
    }
    std::string status = "0";  // "" leaves the file as the dialog wrote it
    bool startable = true;
    std::vector<std::vector<std::string>> runs;

private:
    std::string m_folder;
};

struct Dialog {
    ExchangeCase c;
    tq::app::ScriptedPrompt prompt;
    FakeRunner runner{c.context.caseFolder};
    Form form{c.context, prompt, runner, "/opt/tq/bin"};
    int pauses = 0;

    Dialog() {
        c.Db().Execute("UPDATE SimulationControl SET Value = '3/1/2024' WHERE ParameterID = 11");
        form.Load();
        form.pause = [this] { ++pauses; };
        form.checkSnapshotHour = [](int, long) { return 0; };
        form.now = [] { return std::make_pair(std::string("3/1/2024"), std::string("10:00:00 AM")); };
        c.Write("SimulationControl.txt", "\"Hour Var Selection Generator\" 11111111111110000000000000\n");
        c.Write("HourlyBus_2024.bin", "");
        c.Db().Execute("UPDATE NT_GenInfo SET Value = '0, 100' WHERE ID = 0");
    }
};

}  // namespace

// The failure message names the date and time in the system's short date
// and long time: no leading zeros, a 12-hour clock.
TEST(SnapshotDialog, FailureDateAndTimeTexts) {
    const struct {
        OleDateTime when;
        const char* date;
        const char* time;
    } cases[] = {{OleDateTime(2026, 1, 5, 13, 5, 3), "1/5/2026", "1:05:03 PM"},
                 {OleDateTime(2024, 12, 31, 0, 0, 0), "12/31/2024", "12:00:00 AM"},
                 {OleDateTime(2024, 3, 1, 12, 30, 59), "3/1/2024", "12:30:59 PM"},
                 {OleDateTime(2024, 3, 1, 9, 0, 0), "3/1/2024", "9:00:00 AM"}};
    for (const auto& c : cases) {
        const auto [date, time] = DateAndTimeTexts(c.when);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
}

TEST(SnapshotDialog, HourOfYearDateAndClockStayInStep) {
    Dialog d;
    EXPECT_EQ(d.form.date.month, 3);
    EXPECT_EQ(d.form.hourField, "1441");
    EXPECT_EQ(d.form.fileOption, Form::FileOption::PSLF18);
    d.form.date = {2024, 12, 31};
    d.form.hourCombo = "11:00";
    d.form.pm = true;
    d.form.HourControlsChanged();
    EXPECT_EQ(d.form.hourField, "8784");
    struct Case {
        const char* typed;
        int month, day;
        const char* combo;
        bool pm;
    } cases[] = {{"13", 1, 1, "12:00", true}, {"24", 1, 1, "11:00", true}, {"25", 1, 2, "12:00", false},
                 {"1", 1, 1, "12:00", false}};
    for (const Case& k : cases) {
        d.form.hourField = k.typed;
        ASSERT_TRUE(d.form.HourFieldLeft()) << k.typed;
        EXPECT_EQ(d.form.date.month * 100 + d.form.date.day, k.month * 100 + k.day) << k.typed;
        EXPECT_EQ(d.form.hourCombo, k.combo) << k.typed;
        EXPECT_EQ(d.form.pm, k.pm) << k.typed;
        EXPECT_EQ(std::to_string(d.form.SelectedHourOfYear()), k.typed);
    }
    d.form.date = {2023, 5, 5};
    d.form.hourField = "8784";
    EXPECT_FALSE(d.form.HourFieldLeft());
    EXPECT_EQ(d.prompt.Messages().back(), "The hour number of year is out of range. Please modify it.");
    EXPECT_EQ(d.form.date.month, 5);
    EXPECT_TRUE(Form::AcceptsHourKey('7'));
    EXPECT_FALSE(Form::AcceptsHourKey('x'));
}

TEST(SnapshotDialog, OptionsAndEarlyStops) {
    Dialog d;
    d.form.ChooseFileOption(Form::FileOption::PSSE30);
    d.form.ChooseLoadFlow(Form::LoadFlow::AC);
    EXPECT_TRUE(d.form.settingEnabled);
    EXPECT_TRUE(d.form.psseFrameVisible);
    d.form.ChooseFileOption(Form::FileOption::PSLF18);
    EXPECT_EQ(d.form.loadFlow, Form::LoadFlow::DC);
    EXPECT_FALSE(d.form.acEnabled);
    d.form.ChooseLoadFlow(Form::LoadFlow::AC);
    EXPECT_EQ(d.form.loadFlow, Form::LoadFlow::DC);
    // An EPC option selects "DC Load Flow" whatever was chosen before.
    d.form.ChooseFileOption(Form::FileOption::PSSE26);
    d.form.ChooseLoadFlow(Form::LoadFlow::None);
    d.form.ChooseFileOption(Form::FileOption::PSLF16);
    EXPECT_EQ(d.form.loadFlow, Form::LoadFlow::DC);
    EXPECT_FALSE(d.form.settingEnabled);

    // An existing RAW target and No: no run.
    d.form.ChooseFileOption(Form::FileOption::PSSE30);
    d.c.Write("ExportedPSSE.raw", "old");
    d.prompt.QueueAnswer(tq::app::MsgResult::No);
    EXPECT_FALSE(d.form.Export());
    EXPECT_TRUE(d.runner.runs.empty());
    EXPECT_EQ(d.c.Read("ExportedPSSE.raw"), "old");
    // The status line stays with its first text; the pointer is normal.
    EXPECT_TRUE(d.form.statusVisible);
    EXPECT_EQ(d.form.status, "Opening files ...");
    EXPECT_FALSE(d.form.busy);
    // Its question: Yes and No, warning icon, No preselected.
    EXPECT_EQ(d.prompt.Shown().back().buttons, tq::app::MsgButtons::YesNoDefaultNo);
    EXPECT_EQ(d.prompt.Shown().back().icon, tq::app::MsgIcon::Exclamation);
    // An existing EPC target: OK and Cancel, question icon, Cancel preselected.
    d.form.ChooseFileOption(Form::FileOption::PSLF18);
    d.c.Write("ExportedPSLF.epc", "old");
    d.prompt.QueueAnswer(tq::app::MsgResult::Cancel);
    EXPECT_FALSE(d.form.Export());
    EXPECT_EQ(d.prompt.Shown().back().buttons, tq::app::MsgButtons::OKCancelDefaultCancel);
    EXPECT_EQ(d.prompt.Shown().back().icon, tq::app::MsgIcon::Question);
    EXPECT_EQ(d.c.Read("ExportedPSLF.epc"), "old");
}

// A case without a start date: no date and no hour until one is given; a
// typed hour has no year to be placed in and stays as typed; Export asks
// for the date before anything else.
TEST(SnapshotDialog, WithoutAStartDateTheDateIsAskedFor) {
    Dialog d;
    d.c.Db().Execute("UPDATE SimulationControl SET Value = NULL WHERE ParameterID = 11");
    d.form.Load();
    EXPECT_FALSE(d.form.Dated());
    EXPECT_EQ(d.form.hourField, "");
    EXPECT_EQ(d.form.SelectedHourOfYear(), 0);
    d.form.hourField = "25";
    EXPECT_TRUE(d.form.HourFieldLeft());
    EXPECT_EQ(d.prompt.Messages().back(), "Please give the date of the snapshot.");
    EXPECT_FALSE(d.form.Dated());
    EXPECT_EQ(d.form.hourField, "25");
    d.prompt.ClearShown();
    d.c.Write("ExportedPSLF.epc", "old");
    EXPECT_FALSE(d.form.Export());  // no overwrite question, no reference question
    EXPECT_EQ(d.prompt.Messages(), std::vector<std::string>{"Please give the date of the snapshot."});
    EXPECT_FALSE(d.form.statusVisible);
    EXPECT_TRUE(d.runner.runs.empty());
    // The date given, the hour follows it.
    d.form.date = {2024, 3, 1};
    d.form.HourControlsChanged();
    EXPECT_EQ(d.form.hourField, "1441");
}

TEST(SnapshotDialog, ACancelledReferenceKeepsTheRecordsThereWere) {
    Dialog d;
    d.form.ChooseFileOption(Form::FileOption::PSSE30);
    d.prompt.QueueAnswer(tq::app::MsgResult::Yes);  // import a reference case
    d.prompt.QueuePath(std::nullopt);               // ... but cancel the file
    EXPECT_FALSE(d.form.Export());
    EXPECT_EQ(d.c.Scalar("SELECT Value FROM NT_GenInfo WHERE ID = 0").AsText(), "0, 100");
    EXPECT_TRUE(d.runner.runs.empty());
}

// The reference file dialog: asked for, or because the case holds none, for
// each kind of target; each is cancelled here, which ends the export.
TEST(SnapshotDialog, ReferenceFileDialogsShowTheirFilters) {
    struct Case {
        Form::FileOption option;
        bool asked;  // Yes to the question; otherwise the case holds no reference
        const char* filter;
    } cases[] = {
        {Form::FileOption::PSSE26, true, "(*.raw)|*.raw"},
        {Form::FileOption::PSSE30, false, "(*.RAW)|*.RAW"},
        {Form::FileOption::PSLF16, true, "(*.epc)|*.epc"},
        {Form::FileOption::PSLF18, false, "(*.epc)|*.epc"},
    };
    for (const Case& k : cases) {
        Dialog d;
        d.c.Db().Execute("UPDATE NT_GenInfo SET Value = NULL WHERE ID = 0");
        d.form.ChooseFileOption(k.option);
        d.prompt.QueueAnswer(k.asked ? tq::app::MsgResult::Yes : tq::app::MsgResult::No);
        d.prompt.QueuePath(std::nullopt);
        EXPECT_FALSE(d.form.Export()) << k.filter;
        ASSERT_EQ(d.prompt.Shown().back().kind, tq::app::ShownPrompt::Kind::OpenFile) << k.filter;
        EXPECT_EQ(d.prompt.Shown().back().filter, k.filter);
        EXPECT_EQ(d.prompt.Shown().back().folder, d.c.context.caseFolder);
        EXPECT_TRUE(d.runner.runs.empty());
    }
}

TEST(SnapshotDialog, TheEngineStatusDecidesAndWaitsAreBounded) {
    struct Case {
        const char* status;
        int pauses;
    } cases[] = {{"", 10}, {"1", 0}};
    for (const Case& k : cases) {
        Dialog d;
        d.form.ChooseFileOption(Form::FileOption::PSSE26);
        d.runner.status = k.status;
        d.prompt.QueueAnswer(tq::app::MsgResult::No);  // no reference import
        EXPECT_FALSE(d.form.Export());
        ASSERT_EQ(d.runner.runs.size(), 1u);
        const auto& argv = d.runner.runs[0];
        ASSERT_EQ(argv.size(), 7u);
        EXPECT_EQ(argv[0], "/opt/tq/bin/Tarvolen");
        EXPECT_EQ(argv[2] + " " + argv[3] + " " + argv[4], "3 1441 2024");
        EXPECT_EQ(d.prompt.Messages().back(), "Single Hour Snap Shot failed on 3/1/2024 at 10:00:00 AM.");
        EXPECT_EQ(d.pauses, k.pauses);
        EXPECT_FALSE(std::ifstream(d.c.context.CaseFile("ExportedPSSE.raw")).good());
    }
    // An engine that cannot be started says so with the error number, then
    // the export fails as for any engine result but 0.
    Dialog d;
    d.form.ChooseFileOption(Form::FileOption::PSSE26);
    d.runner.startable = false;
    d.prompt.QueueAnswer(tq::app::MsgResult::No);
    EXPECT_FALSE(d.form.Export());
    const auto& shown = d.prompt.Messages();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], "Err=-2147467259 Tarvolen cannot be started");
    EXPECT_EQ(shown.back(), "Single Hour Snap Shot failed on 3/1/2024 at 10:00:00 AM.");
    // Counts that cannot be read (no SimulationControl.txt) end the run in
    // the same way, before the engine starts.
    Dialog m;
    m.form.ChooseFileOption(Form::FileOption::PSSE26);
    std::remove(m.c.context.CaseFile("SimulationControl.txt").c_str());
    m.prompt.QueueAnswer(tq::app::MsgResult::No);
    EXPECT_FALSE(m.form.Export());
    const auto& told = m.prompt.Messages();
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[told.size() - 2].rfind("Err=", 0), 0u) << told[told.size() - 2];
    EXPECT_NE(told[told.size() - 2].find("SimulationControl.txt"), std::string::npos) << told[told.size() - 2];
    EXPECT_EQ(told.back(), "Single Hour Snap Shot failed on 3/1/2024 at 10:00:00 AM.");
    EXPECT_TRUE(m.runner.runs.empty());
}

TEST(SnapshotDialog, ChecksOfTheRunStopTheExport) {
    struct Case {
        int check;
        const char* start;
    } cases[] = {{1, "Failed. The specified hour is not in the original simulation period."},
                 {2, "Failed. Generator output does not include"},
                 {3, "Unknown error in hourly snapshot output of power flow."}};
    for (const Case& k : cases) {
        Dialog d;
        d.form.checkSnapshotHour = [&](int, long) { return k.check; };
        d.prompt.QueueAnswer(tq::app::MsgResult::No);
        d.c.Db().Execute("INSERT INTO EPC_GenInfo DEFAULT VALUES");
        EXPECT_FALSE(d.form.Export());
        EXPECT_EQ(d.prompt.Messages().back().rfind(k.start, 0), 0u) << d.prompt.Messages().back();
        EXPECT_TRUE(d.runner.runs.empty());
    }
    Dialog d;
    d.prompt.QueueAnswer(tq::app::MsgResult::No);
    d.c.Db().Execute("INSERT INTO EPC_GenInfo DEFAULT VALUES");
    std::remove(d.c.context.CaseFile("HourlyBus_2024.bin").c_str());
    EXPECT_FALSE(d.form.Export());
    EXPECT_EQ(d.prompt.Messages().back(),
              "The source file " + d.c.context.CaseFile("HourlyBus_2024.bin") + " does not exist.");

    // An error that reaches the export is shown with its number and description.
    Dialog e;
    e.prompt.QueueAnswer(tq::app::MsgResult::No);
    e.c.Db().Execute("INSERT INTO EPC_GenInfo DEFAULT VALUES");
    e.form.checkSnapshotHour = [](int, long) -> int { throw std::runtime_error("Overflow"); };
    EXPECT_FALSE(e.form.Export());
    EXPECT_EQ(e.prompt.Messages().back(), "OutputNetworkFile: -2147467259 Overflow");
    EXPECT_TRUE(e.runner.runs.empty());
}

TEST(SnapshotDialog, AReferenceFileReadAgainShowsItsProgressOnTheMainWindow) {
    // The main window's third status panel, hidden again afterwards.
    class WindowPanel : public RecordingHost {
    public:
        void HideStatus() override { ++hidden; }
        int hidden = 0;
    };
    Dialog d;
    WindowPanel window;
    d.form.referenceHost = &window;
    d.form.ChooseFileOption(Form::FileOption::PSSE30);
    std::string raw = "0, 100.0, 30\nFIRST\nSECOND\n";
    for (int k = 0; k < 20; ++k) raw += "0\n";
    d.prompt.QueueAnswer(tq::app::MsgResult::Yes);  // import a reference case
    d.prompt.QueuePath(d.c.Write("reference.raw", raw));
    d.form.Export();
    ASSERT_FALSE(window.statuses.empty());
    EXPECT_EQ(window.statuses.front(), "Opening PSSE RAW file... ");
    EXPECT_EQ(window.hidden, 1);
    for (const auto& text : d.c.host.statuses) EXPECT_NE(text, "Opening PSSE RAW file... ");
    EXPECT_EQ(d.c.Scalar("SELECT Value FROM NT_GenInfo WHERE ID = 1").AsText(), "FIRST");
}

TEST(SnapshotDialog, TheStatusLineAndHourglassFollowTheExport) {
    Dialog d;
    d.form.ChooseFileOption(Form::FileOption::PSSE26);
    d.runner.status = "1";
    std::vector<std::pair<bool, bool>> running;  // (lblStatus shown, hourglass)
    d.form.runningChanged = [&] { running.emplace_back(d.form.statusVisible, d.form.busy); };
    d.prompt.QueueAnswer(tq::app::MsgResult::No);  // no reference import
    EXPECT_FALSE(d.form.Export());
    // Shown from the start, the hourglass from the engine's run through the
    // failure message; the pointer is back after it and the status line
    // keeps its last text (the export ended before its file).
    EXPECT_EQ(running, (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}, {true, false}}));
    EXPECT_EQ(d.c.host.statuses, (std::vector<std::string>{"Opening files ...", "Running DC power flow ..."}));
    EXPECT_EQ(d.prompt.Messages().back(), "Single Hour Snap Shot failed on 3/1/2024 at 10:00:00 AM.");
}
