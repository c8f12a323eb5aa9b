// The charts the interface, nomogram, contingency and phase-shifter forms
// make with their limit box on a real two-day run of a network that has
// each of them, as their windows show them; and their exports recorded in
// the window and replayed by the program.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "../../results/NetworkRunCase.h"
#include "../Screenshot.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ChildProcess.h"
#include "app/prompt/Prompt.h"
#include "app/ui/results/ElementViewForm.h"
#include "app/ui/results/ElementWidgets.h"
#include "app/ui/results/PlotWindow.h"
#include "engine/fixtures/CaseRun.h"

namespace tq::ui {
namespace {

// Simulates one network case for the whole suite, then checks the charts and CSV exports that the
// element view forms make from its results. The suite setup keeps the run's exit code and log in
// static members, and each test's SetUp stops on a failed run before it opens the case database.
// One test plots each element kind and inspects the recorded chart request. The other records
// exports made through the forms, lets the program replay them in a child process and compares the
// files through Bytes. Bytes reads in binary mode, so line ends count too, and a file that cannot
// be opened yields an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class NetworkViewRun : public ::testing::Test {
protected:
    // Nothing is asserted here; the exit code and output are stored so that every test can report
    // a failed run itself.
    static void SetUpTestSuite() {
        builder = new CaseBuilder;
        app::testing::BuildNetworkCase(*builder, false);
        const CaseRun run = RunCase(TARVOLEN_PATH, *builder);
        exitCode = run.exitCode;
        runText = run.log + run.console;
    }
    static void TearDownTestSuite() {
        delete builder;
        builder = nullptr;
    }
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs and calls Close on a
        // connection that was not opened.
        ASSERT_EQ(exitCode, 0) << runText;
        context.CasePath = builder->Folder();
        context.CaseName = "Network";
        // Read-only, so no test can change the database that the others share.
        context.CaseConnection.Open(builder->DatabasePath(), db::OpenMode::ReadOnly);
    }
    void TearDown() override { context.CaseConnection.Close(); }
    static CaseBuilder* builder;
    static int exitCode;
    static std::string runText;
    app::AppContext context;
    app::ScriptedPrompt prompt;
    app::RecordedChartWindows charts;
};
CaseBuilder* NetworkViewRun::builder = nullptr;
// Starts as a failure code, so SetUp passes only after a run has stored 0.
int NetworkViewRun::exitCode = -1;
std::string NetworkViewRun::runText;

TEST_F(NetworkViewRun, Screenshot_LimitCurvesOfEachKind) {
    struct Case {
        app::ElementKind kind;
        const char* name;
        const char* limitCurve;  // the start of the limit curve's name
    };
    // The expected names belong to the first element in each form's list, the one selected below.
    // The shifter entry stops after the opening quote and so accepts whichever shifter comes
    // first.
    for (const Case& c : {Case{app::ElementKind::Interface, "PlotInterface_Limits", "Max Limit of Interface 'IF1'"},
                          Case{app::ElementKind::Nomogram, "PlotNomogram_Limit", "Limit of Nomogram 'NG1'"},
                          Case{app::ElementKind::Contingency, "PlotContingency_Rating", "Limit of Line 'C1_2_3_1'"},
                          Case{app::ElementKind::Shifter, "PlotShifter_AngleLimits", "Max Angle of Shifter '"}}) {
        SCOPED_TRACE(c.name);
        ElementViewForm form(c.kind, context, prompt, charts, {});
        ASSERT_GT(form.Lists()->AvailableList()->topLevelItemCount(), 0);
        form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
        form.Lists()->AddButton()->click();
        form.Options().limit.enabled = form.Options().limit.checked = true;
        // The recorder is shared by all four kinds, so the click is judged by growth of exactly
        // one, not by the total.
        const std::size_t before = charts.shown.size();
        form.PlotButton()->click();
        ASSERT_EQ(charts.shown.size(), before + 1) << ::testing::PrintToString(prompt.Messages());
        const app::PlotRequest& chart = charts.shown.back();
        EXPECT_GE(chart.NumPlot(), 2) << "the limit curves";
        // Two days of 24 hourly values give 48 points.
        EXPECT_EQ(chart.DataPoints(), 48);
        bool named = false;
        // Searching backwards from position 0 can match only at the start, so a name may continue
        // after the expected text but not have anything before it.
        for (const std::string& n : chart.names) named = named || n.rfind(c.limitCurve, 0) == 0;
        EXPECT_TRUE(named) << ::testing::PrintToString(chart.names);
        PlotWindow w(chart, prompt);
        ShowForScreenshot(w, c.name);
        w.close();
    }
}

// Exports of the other kinds recorded in the window (contingency
// Monthly, interface and shifter Hourly, nomogram Study) and replayed by
// the program: the same bytes.
TEST_F(NetworkViewRun, WindowRecordingOfEachKindReplayedByTheProgram) {
    // The recording lies in the case folder, and the program is later given only its bare file
    // name.
    const std::string macro = context.CasePath + "/kinds.rec";
    auto recording = std::make_shared<std::ofstream>(macro, std::ios::binary);
    context.IsRecording = true;
    context.RecordingStream = recording;
    struct Export {
        app::ElementKind kind;
        const char* button;
        const char* file;
    };
    std::map<std::string, std::string> window;
    for (const Export& e : {Export{app::ElementKind::Contingency, "Monthly", "w_contingency_monthly.csv"},
                            Export{app::ElementKind::Interface, "Hourly", "w_interface_hourly.csv"},
                            Export{app::ElementKind::Shifter, "Hourly", "w_shifter_hourly.csv"},
                            Export{app::ElementKind::Nomogram, "Study", "w_nomogram_study.csv"}}) {
        ElementViewForm form(e.kind, context, prompt, charts, {});
        form.Lists()->AddAllButton()->click();
        const std::string path = context.CasePath + "/" + e.file;
        // The path is queued before the click because the export asks the prompt for its file
        // during the click.
        prompt.QueuePath(path);
        // Any text other than Monthly or Study falls through to ExportButton, which is how the
        // Hourly rows get there.
        const std::string button = e.button;
        (button == "Monthly" ? form.MonthlyButton() : button == "Study" ? form.StudyButton() : form.ExportButton())
            ->click();
        window[path] = Bytes(path);
        EXPECT_FALSE(window[path].empty()) << path << " " << ::testing::PrintToString(prompt.Messages());
        // With the window's file gone, the comparison at the end can only read what the replay
        // wrote.
        std::filesystem::remove(path);
    }
    context.IsRecording = false;
    // The context and the local pointer both own the stream. Only when both have let go is the
    // file flushed and closed, which must happen before the program reads it.
    context.RecordingStream.reset();
    recording.reset();
    // This process gives up its connection while the child works on the same database.
    context.CaseConnection.Close();
    const app::ProcessResult r =
        app::RunAndCapture({TQ_PROGRAM, "\"" + builder->DatabasePath() + "\",1,kinds.rec"}, 120000);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // A file the replay did not write reads as empty and so differs from the non-empty bytes kept
    // from the window.
    for (const auto& [path, bytes] : window) EXPECT_EQ(Bytes(path), bytes) << path;
    // Restores the state SetUp left, so TearDown again has an open connection to close.
    context.CaseConnection.Open(builder->DatabasePath(), db::OpenMode::ReadOnly);
}

}  // namespace
}  // namespace tq::ui
