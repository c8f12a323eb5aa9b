// The bus view's chart and hourly exports on small written result files:
// the exact CSV text of both layouts and of the several-variable export,
// the chart requests (aggregation, LMP breakdown, several variables, Monte
// Carlo trials) and the refusals, none of which writes a file.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ResultFixture.h"
#include "app/core/results/ElementReplays.h"
#include "app/core/results/ElementViews.h"
#include "app/core/results/OutputRecording.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/prompt/Prompt.h"

namespace tq::app {
namespace {

// Runs the bus view's exports and plots on result files small enough to work out by hand. The
// fixture sets up a folder, an in-memory case and time-of-use rules; WriteRun has to come next,
// because it writes the files and creates the list and options that View passes on. Services
// supplies a scripted prompt and recorders for charts and opened files, so a test can check what
// was shown and in which order. Later tests drive the same exports and plots from macro blocks and
// read the log.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::vector<std::string> out;
    std::size_t at = 0;
    // A closing \r\n adds no empty last line, so a file of 30 ended lines gives 30. Text after the
    // last pair is kept as a line of its own.
    while (at < text.size()) {
        const std::size_t e = text.find("\r\n", at);
        if (e == std::string::npos) {
            out.push_back(text.substr(at));
            break;
        }
        out.push_back(text.substr(at, e - at));
        at = e + 2;
    }
    return out;
}

// The dates are chosen for their weekdays: 1/1/2012 is a Sunday and off-peak throughout, 1/2/2012
// is a Monday with on-peak hours. Changing the dates or the windows changes the TOU column in the
// expected lines.
class BusViewTest : public ::testing::Test {
public:
    void SetUp() override {
        // The process ID and test name keep parallel runs apart, and a folder left by an earlier
        // run is removed before this one is made.
        dir = std::filesystem::temp_directory_path() /
              ("tq_busview_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        context.CaseConnection.Open(":memory:", db::OpenMode::Create);
        context.CaseConnection.ExecuteScript(
            "CREATE TABLE Region(RegionID INTEGER, RegionName TEXT);"
            "INSERT INTO Region VALUES (1,'R1');"
            "CREATE TABLE LoadArea(LoadAreaID INTEGER, LoadAreaName TEXT, RegionID INTEGER);"
            "CREATE TABLE Bus(BusID INTEGER, Name TEXT, LoadAreaID INTEGER);"
            "INSERT INTO LoadArea VALUES (3,'North',1),(9,'South',1);"
            "INSERT INTO Bus VALUES (101,'BUS_A',3),(102,'BUS_B',9);"
            "CREATE TABLE Holiday(Date TEXT);"
            "CREATE TABLE SimulationControl(ParameterID INTEGER, Name TEXT, Value INTEGER);");
        context.CasePath = dir.string();
        // Weekdays on-peak from hour 7 to 22; weekends off-peak.
        tou.SetWindows(7, 23, 0, 0, 0, 0, 6, false);
        // With no holidays, Monday 1/2/2012 counts as a plain weekday, which the on-peak check
        // relies on.
        tou.SetHolidays({});
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Two buses over 1/1/2012-1/2/2012, K = 4 (LMP, congestion, loss, load);
    // `trials` trials one after another.
    void WriteRun(int trials) {
        testing::WriteText((dir / "SimulationControl.txt").string(),
                           testing::ControlText(trials > 1 ? 1 : 0, trials, "1/1/2012", "1/2/2012", "11110000"));
        settings = StudySettings::Read(dir.string(), ElementKind::Bus);
        testing::ResultBytes h;
        h.Header(2012, 1, 1, 2012, 1, 2).I32(2).Bus(101, 138, "BUS_A").Bus(102, 230, "BUS_B");
        for (int t = 0; t < trials; ++t)
            for (int r = 0; r < 48; ++r) {
                // r counts the hours from 0 over both days, and each trial is raised by 1000. In
                // the first hour of trial 2, x is 1000, so the LMPs are 1030 and 1040.
                const float x = static_cast<float>(r + 1000 * t);
                // Nine figures for each hour: one leading value, then LMP, congestion, loss and
                // load for each of the two buses in directory order.
                h.Floats({20 + x, 30 + x, 2, 1, 100 + x, 40 + x, 3, 0.5f, 200});
            }
        h.Save(settings.HourlyPath(2012));
        model = std::make_unique<ElementListModel>(ElementKind::Bus);
        // The list spells the first name in lower case while the file has BUS_A. This shows where
        // a name comes from: the one-variable export uses the list's spelling, the
        // several-variable export writes BUS_A.
        model->SetAvailable({{{"101", "bus_a", "138", "NA"}, ""}, {{"102", "BUS_B", "230", "NA"}, ""}});
        model->Add({0, 1});
        // A new options object starts with the first variable checked. Calling WriteRun again
        // therefore also undoes what a test changed in the list and the options.
        options = std::make_unique<PlotOptions>(ElementKind::Bus, settings.map, settings.TrialChoices());
    }

    // Takes days of January 2012, both included, so View(1, 2) covers 48 hours. It dereferences
    // the list and the options, so WriteRun must have run before.
    ViewState View(int startDay = 1, int endDay = 1) {
        return ViewState{settings, *options, *model, 2012, OleDateTime(2012, 1, startDay), OleDateTime(2012, 1, endDay)};
    }
    ViewServices Services() {
        // The file opener just notes the path, so no program is started. Callbacks left empty here
        // are set by the tests that watch them.
        ViewServices s{context, prompt, charts, tou, [this](const std::string& p) { opened.push_back(p); }, {}, {}, {}};
        return s;
    }
    // Sets the boxes directly and goes round the rules of PressBox, so a test can reach the view
    // with any combination of variables.
    void Check(std::initializer_list<int> boxes) {
        options->checked.assign(options->checked.size(), false);
        for (int b : boxes) options->checked[static_cast<std::size_t>(b)] = true;
    }

    std::filesystem::path dir;
    AppContext context;
    TimeOfUse tou;
    ScriptedPrompt prompt;
    RecordedChartWindows charts;
    StudySettings settings;
    std::unique_ptr<ElementListModel> model;
    std::unique_ptr<PlotOptions> options;
    std::vector<std::string> opened;
};

// Exports twice: first with a path from the save dialog and one line per hour, then with a preset
// path and one line per bus.
TEST_F(BusViewTest, OneVariableExportInBothLayouts) {
    WriteRun(1);
    const std::string out = (dir / "HourlyData_Bus_2012.csv").string();
    prompt.QueuePath(out);
    ViewServices s = Services();
    std::string written;
    ASSERT_TRUE(bus_view::ExportHourly(View(), s, &written));
    EXPECT_EQ(written, out);
    EXPECT_EQ(opened, std::vector<std::string>{out});
    auto lines = Lines(out);
    // Six heading lines, then one line for each hour of the day.
    ASSERT_EQ(lines.size(), 6u + 24u);
    EXPECT_EQ(lines[0], "Bus Hourly 'LMP ($/MWh)' Data for Year 2012");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "(From the first hour of 1/1/2012 to the last hour of 1/1/2012. Column identifier -- Bus Name)");
    EXPECT_EQ(lines[4], ",,BusNumber,101,102");
    EXPECT_EQ(lines[5], "Date,Hour,TOU,bus_a,BUS_B");  // names match without case
    EXPECT_EQ(lines[6], "1/1/2012,1,OffPeak,30,40");
    // Hour 24 is record 23, so the LMPs are 30 + 23 and 40 + 23.
    EXPECT_EQ(lines[29], "1/1/2012,24,OffPeak,53,63");

    // Hours as columns on the second (weekday) day, a bus not in the file.
    model->SetAvailable({{{"102", "BUS_B", "230", "NA"}, ""}, {{"105", "GONE", "69", "NA"}, ""}});
    // Setting the available rows has also dropped the old selection, so the list now holds just
    // these two buses.
    model->Add({0, 1});
    options->hourlyLayout = 1;
    Check({3});
    s.autoOutputPath = (dir / "auto.csv").string();
    ASSERT_TRUE(bus_view::ExportHourly(View(2, 2), s));
    EXPECT_EQ(opened.size(), 1u);  // automatic output opens nothing
    lines = Lines(s.autoOutputPath);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Bus Hourly 'Load (MW)' Data for Year 2012");
    // Hour columns are named by the start of the hour, so the first one of the day reads 12 AM.
    EXPECT_EQ(lines[4].rfind("BusNumber, BusName,1/2/2012 12 AM,", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5].rfind("102, BUS_B,200,200,", 0), 0u);
    std::string zeros;
    for (int i = 0; i < 24; ++i) zeros += ",0";
    // A bus that the result file doesn't hold gets a zero for each of the 24 hours, and the export
    // still succeeds.
    EXPECT_EQ(lines[6], "105, GONE" + zeros);
}

// A finished export hides its bar and gives the pointer back before the file
// opens; a file that cannot be written is told under the hourglass.
TEST_F(BusViewTest, TheFileOpensAfterTheBarAndThePointer) {
    WriteRun(1);
    // The exports of one and of several variables must both keep the same order of events.
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several);
        Check(several ? std::initializer_list<int>{0, 3} : std::initializer_list<int>{0});
        const std::string out = (dir / "order.csv").string();
        prompt.QueuePath(out);
        ViewServices s = Services();
        std::vector<std::string> events;
        s.hourglass = [&](bool on) { events.push_back(on ? "on" : "off"); };
        s.progressEnd = [&] { events.push_back("bar"); };
        s.openFile = [&](const std::string&) { events.push_back("open"); };
        ASSERT_TRUE(bus_view::ExportHourly(View(), s));
        EXPECT_EQ(events, (std::vector<std::string>{"on", "bar", "off", "open"}));
    }
    Check({0});
    prompt.ClearShown();
    // The folder doesn't exist, so the failure comes after the path was chosen, when the file is
    // to be created.
    prompt.QueuePath((dir / "no-such-folder" / "x.csv").string());
    ViewServices s = Services();
    std::vector<std::string> events;
    // Each event carries the number of messages shown so far. "on0" followed by "off1" means that
    // the message came while the hourglass was on.
    s.hourglass = [&](bool on) { events.push_back(std::string(on ? "on" : "off") + std::to_string(prompt.Messages().size())); };
    s.openFile = [&](const std::string&) { events.push_back("open"); };
    EXPECT_FALSE(bus_view::ExportHourly(View(), s));
    EXPECT_EQ(events, (std::vector<std::string>{"on0", "off1"}));
}

// With LMP, congestion and loss all checked, the export adds an energy column, which is the LMP
// less the other two. For bus 101 in the first hour of 1/2/2012 that is 54 - 2 - 1 = 51.
TEST_F(BusViewTest, SeveralVariablesWithAndWithoutTheLmpBreakdown) {
    WriteRun(1);
    ViewServices s = Services();
    s.autoOutputPath = (dir / "vars.csv").string();
    Check({0, 1, 2, 3});
    ASSERT_TRUE(bus_view::ExportHourly(View(2, 2), s));
    auto lines = Lines(s.autoOutputPath);
    ASSERT_EQ(lines.size(), 1u + 48u);  // hour by hour, buses in directory order
    EXPECT_EQ(lines[0],
              "Date, Hour, TOU, BusID, BusName, Area , LMP ($/MWh), LMP - Energy ($/MWh),LMP - Congestion "
              "($/MWh),LMP - Loss ($/MWh),Load (MW)");
    EXPECT_EQ(lines[1], "1/2/2012,1,OffPeak,101,BUS_A,North,54,51,2,1,124");
    EXPECT_EQ(lines[2], "1/2/2012,1,OffPeak,102,BUS_B,South,64,60.5,3,0.5,200");
    EXPECT_EQ(lines[15], "1/2/2012,8,OnPeak,101,BUS_A,North,61,58,2,1,131");

    // Without congestion there is no breakdown: the energy column disappears and the checked
    // variables are written as they stand.
    Check({0, 2, 3});
    ASSERT_TRUE(bus_view::ExportHourly(View(), s));
    lines = Lines(s.autoOutputPath);
    EXPECT_EQ(lines[0], "Date, Hour, TOU, BusID, BusName, Area ,LMP ($/MWh),LMP - Loss ($/MWh),Load (MW)");
    EXPECT_EQ(lines[1], "1/1/2012,1,OffPeak,101,BUS_A,North,30,1,100");
}

// Plots three times on one fixture and changes the list and options in between, so the order of
// the parts matters. Each plot adds one request to the recorded charts.
TEST_F(BusViewTest, ChartsOfAggregationBreakdownVariablesAndTrials) {
    WriteRun(3);
    ViewServices s = Services();
    options->trial = "2";
    options->aggregation = kAverage;
    ASSERT_TRUE(bus_view::Plot(View(), s));
    ASSERT_EQ(charts.shown.size(), 1u);
    // Read before the next Plot, which adds to the recorded charts and may move the element this
    // refers to.
    const PlotRequest& avg = charts.shown[0];
    EXPECT_EQ(avg.names, std::vector<std::string>{"Average of Bus 'bus_a' and 'BUS_B'"});
    EXPECT_EQ(avg.DataPoints(), 24);
    EXPECT_EQ(avg.mainTitle, "LMP ($/MWh)");
    EXPECT_EQ(avg.subTitle, "Average");
    // The mean of both buses in the first hour of trial 2: (1030 + 1040) / 2.
    EXPECT_FLOAT_EQ(avg.curves[0][0], 1035.0f);  // trial 2 starts 48 records on

    // One marked bus with the LMP breakdown: the reference and congestion
    // curves add up to the LMP.
    model->TogglePlot(1);
    options->aggregation = kNoAggregation;
    // In the bus view this box asks for the LMP breakdown, which adds two curves to the bus's own.
    options->limit.checked = true;
    options->trial = "1";
    ASSERT_TRUE(bus_view::Plot(View(1, 2), s));
    const PlotRequest& lmp = charts.shown.back();
    ASSERT_EQ(lmp.names, (std::vector<std::string>{"bus_a", "Reference", "Congest Cost"}));
    EXPECT_EQ(lmp.DataPoints(), 48);
    for (int h = 0; h < 48; ++h) EXPECT_FLOAT_EQ(lmp.curves[1][h] + lmp.curves[2][h], lmp.curves[0][h]);

    // Several variables of one bus: the multi-axis window.
    model->RemoveAll();
    model->Add({0});
    Check({0, 3});
    s.autoOutputPath = (dir / "bus.bmp").string();
    ASSERT_TRUE(bus_view::Plot(View(), s));
    const PlotRequest& multi = charts.shown.back();
    EXPECT_TRUE(multi.multiY);
    EXPECT_EQ(multi.labels, (std::vector<std::string>{"LMP ($/MWh)", "Load (MW)"}));
    EXPECT_EQ(multi.plotInfo, "Bus: ID - 101 , Name - bus_a , BaseKV - 138");
    // The load of bus 101 in hour 6: record 5 gives 100 + 5.
    EXPECT_FLOAT_EQ(multi.curves[1][5], 105.0f);
    EXPECT_EQ(multi.outputPath, s.autoOutputPath);
}

// Every case must end with exactly one message, no file and no chart. An export or plot that went
// on after its first refusal would show up as a second message or as output.
TEST_F(BusViewTest, RefusalsInTheirOrderWriteNothing) {
    WriteRun(3);
    struct Case {
        std::function<void(BusViewTest&)> setup;
        bool plot;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](BusViewTest& t) { t.model->RemoveAll(); }, true, "Please select buses to plot!"},
        {[](BusViewTest& t) { t.model->RemoveAll(); }, false, "Please select buses to export."},
        {[](BusViewTest&) {}, true, "Plot Start Date cannot be later than the Plot End Data"},
        {[](BusViewTest&) {}, false, "Export Start Date cannot be later than the Export End Data."},
        {[](BusViewTest& t) { t.Check({}); }, true, "No variable is selected."},
        {[](BusViewTest& t) { t.Check({}); }, false, "No variable is selected."},
        {[](BusViewTest& t) { t.Check({0, 1}); }, true, "Only one bus can be selected with plotting multiple variables."},
        {[](BusViewTest& t) { t.options->trial = "All"; }, true, "Cannot plot hourly Monte Carlo simulation variables!"},
        {[](BusViewTest& t) { t.options->trial = "All"; }, false, "13 Type mismatch: trial 'All' is not a single trial."},
        {[](BusViewTest& t) { t.Check({5}); }, false, "The variable 'Unserved Load (MWh)' was not recorded in this run."},
        {[](BusViewTest& t) { t.Check({7}); }, true, "The variable 'Delivery Factor' was not recorded in this run."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Rebuilds the files, list and options, so a case starts from two plotted buses and the
        // first variable, whatever the case before it changed.
        WriteRun(3);
        cases[i].setup(*this);
        // The two date cases are recognised by their message text and get a range from 1/2 back to
        // 1/1; the others get one valid day. A changed wording of those messages has to keep
        // "later than" or change this line too.
        const bool reversed = cases[i].message.find("later than") != std::string::npos;
        ViewServices s = Services();
        // With a preset path no save dialog comes up, and the test knows which file must not
        // exist.
        s.autoOutputPath = (dir / "refused.csv").string();
        prompt.ClearShown();
        const ViewState view = reversed ? View(2, 1) : View();
        const bool ok = cases[i].plot ? bus_view::Plot(view, s) : bus_view::ExportHourly(view, s);
        EXPECT_FALSE(ok) << i;
        EXPECT_EQ(prompt.Messages(), std::vector<std::string>{cases[i].message}) << i;
        EXPECT_FALSE(std::filesystem::exists(s.autoOutputPath)) << i;
        EXPECT_TRUE(charts.shown.empty()) << i;
    }
}

// 16385 buses are one more than an Excel sheet has columns, the smallest number that goes over the
// limit in the question.
TEST_F(BusViewTest, BusesAsColumnsBeyond16384AsksAPlainYesNoQuestion) {
    WriteRun(1);
    std::vector<ElementRow> many;
    for (int i = 0; i < 16385; ++i) many.push_back({{std::to_string(1000 + i), "B" + std::to_string(i), "138", "NA"}, ""});
    model->SetAvailable(std::move(many));
    // All positions go over in one call. Adding the rows one at a time with rising positions would
    // miss some, because the rest of the available list moves up after each.
    std::vector<int> all(16385);
    for (int i = 0; i < 16385; ++i) all[static_cast<std::size_t>(i)] = i;
    model->Add(all);
    ASSERT_EQ(model->Selected().size(), 16385u);
    ViewServices s = Services();
    s.autoOutputPath = (dir / "wide.csv").string();
    // The queued No ends the export before a file is made, so the question has to come ahead of
    // the writing.
    prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(bus_view::ExportHourly(View(), s));
    ASSERT_EQ(prompt.Shown().size(), 1u);
    const ShownPrompt& asked = prompt.Shown()[0];
    EXPECT_EQ(asked.text,
              "Only up to 16384 variables can be displayed with 'Hours as column'. \r\n"
              "Some columns may not be displayed in Excel. Continue?");
    EXPECT_EQ(asked.buttons, MsgButtons::YesNo);
    EXPECT_EQ(asked.icon, MsgIcon::None);
    EXPECT_FALSE(std::filesystem::exists(s.autoOutputPath));
}

// The refusal comes late: the plot's block is already in the recording when the message is shown,
// so the macro holds "Plot" although no chart appears.
TEST_F(BusViewTest, EveryTrialAtOnceIsRefusedAfterTheChartIsRecorded) {
    WriteRun(3);
    options->trial = "All";
    const std::filesystem::path macro = dir / "all.rec";
    context.RecordingStream = std::make_shared<std::ofstream>(macro, std::ios::binary);
    context.IsRecording = true;
    ViewServices s = Services();
    std::vector<std::pair<bool, std::size_t>> hook;  // on/off, messages shown by then
    s.hourglass = [&](bool on) { hook.emplace_back(on, prompt.Messages().size()); };
    EXPECT_FALSE(bus_view::Plot(View(), s));
    // The recording ends before the macro is read back, so the text below is complete.
    context.StopRecording();
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"Cannot plot hourly Monte Carlo simulation variables!"});
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::Information);
    EXPECT_EQ(prompt.Shown()[0].title, "Bus Plot");
    // The box is shown under the hourglass, which goes after it.
    EXPECT_EQ(hook, (std::vector<std::pair<bool, std::size_t>>{{true, 0}, {false, 1}}));
    std::ifstream in(macro, std::ios::binary);
    const std::string recorded((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(recorded.find("Plot"), std::string::npos) << recorded;
    EXPECT_TRUE(charts.shown.empty());
}

// An export of all trials fails later than the other refusals: the save dialog comes first and the
// error after it. The loop checks this for one and for several variables, which differ in when the
// block is recorded.
TEST_F(BusViewTest, EveryTrialAtOnceEndsTheHourlyExportWithTheErrorReportAfterItsFileIsChosen) {
    WriteRun(3);
    options->trial = "All";
    for (const bool several : {false, true}) {
        if (several) Check({0, 1});
        else Check({0});
        const std::string out = (dir / "all.csv").string();
        const std::filesystem::path macro = dir / "all.rec";
        // Opening the stream again empties the file, so the second round doesn't find the block of
        // the first.
        context.RecordingStream = std::make_shared<std::ofstream>(macro, std::ios::binary);
        context.IsRecording = true;
        prompt.ClearShown();
        prompt.QueuePath(out);
        ViewServices s = Services();
        // How much of the recording block stands when the hourglass comes on.
        std::streamoff recordedAtHourglass = -1;
        // Notes the position in the recording when the hourglass comes on. 0 means that nothing
        // was recorded by then; the starting -1 would remain if it never came on.
        s.hourglass = [&](bool on) {
            if (on) recordedAtHourglass = context.RecordingStream->tellp();
        };
        EXPECT_FALSE(bus_view::ExportHourly(View(), s));
        context.StopRecording();
        const auto& shown = prompt.Shown();
        // Two entries in this order: the save dialog, then the error, which has neither icon nor
        // title.
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].kind, ShownPrompt::Kind::SaveFile);
        EXPECT_EQ(shown[1].text, "13 Type mismatch: trial 'All' is not a single trial.");
        EXPECT_EQ(shown[1].icon, MsgIcon::None);
        EXPECT_EQ(shown[1].title, "");
        EXPECT_FALSE(std::filesystem::exists(out));
        // One variable: the hourglass, then the block; several: the block first.
        std::ifstream in(macro, std::ios::binary);
        const std::string recorded((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(recorded.find("Hourly"), std::string::npos) << several;
        if (several)
            EXPECT_GT(recordedAtHourglass, 0);
        else
            EXPECT_EQ(recordedAtHourglass, 0);
    }
}

// Returns the bytes unchanged. A missing file also reads as an empty string, so a comparison with
// "" holds for both a missing and an empty log.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The macro is rewritten before each run. The runs show in turn a skipped block, two blocks that
// succeed, a date outside the file, a variable that wasn't recorded and a block without a year.
// Plain file names in a block end up in the case folder.
TEST_F(BusViewTest, ReplayedBusBlocksExportAndPlotWithoutDialogs) {
    WriteRun(1);
    ReplayRegistry registry;
    RegisterElementReplays(registry, context, prompt, charts);
    const std::string macro = (dir / "m.rec").string();
    // Nothing written before the summary file exists: the block is skipped.
    testing::WriteText(macro, "<BUS Start>\r\n\t@Export:\r\n\t\tHourly\r\n<BUS End>\r\n");
    EXPECT_FALSE(RunAutomaticOutput(context, registry, macro, false));
    EXPECT_EQ(ReadAll((dir / "OutputRecording_Log.txt").string()),
              "Binary files for BUS data do not exist. Output for BUS cannot be completed.\r\n");
    testing::ResultBytes sum;
    sum.Header(2012, 1, 1, 2012, 1, 2).I32(2).Bus(101, 138, "BUS_A").Bus(102, 230, "BUS_B").Floats({1, 2});
    // Once the summary file stands beside the hourly one, the same kind of block is no longer
    // skipped.
    sum.Save(settings.SummaryPath(2012));

    prompt.ClearShown();
    testing::WriteText(
        macro,
        "<BUS Start>\r\n\t@Year:\r\n\t\t2012\r\n\t@MC Trial:\r\n\t\t1\r\n\t@Start Date:\r\n\t\t1/1/2012\r\n"
        "\t@End Date:\r\n\t\t1/1/2012\r\n\t@Column:\r\n\t\tElement\r\n\t@Export:\r\n\t\tHourly\r\n"
        "\t@File Name:\r\n\t\tHourlyData_Bus_2012.csv\r\n\t@Variable:\r\n\t\tLMP ($/MWh)\r\n\t\tLoad (MW)\r\n"
        "\t@Item:\r\n\t\t101\t,BUS_A\t,138\t,NA\t,Yes\r\n\t\t102\t,BUS_B\t,230\t,NA\t,Yes\r\n<BUS End>\r\n"
        "<BUS Start>\r\n\t@Year:\r\n\t\t2012\r\n\t@Start Date:\r\n\t\t1/2/2012\r\n\t@End Date:\r\n\t\t1/2/2012\r\n"
        "\t@Aggregation Option:\r\n\t\tSum\r\n\t@Export:\r\n\t\tPlot\r\n\t@File Name:\r\n\t\tBus_1.bmp\r\n"
        "\t@Variable:\r\n\t\tLMP ($/MWh)\r\n\t@Item:\r\n\t\tall\r\n\t\t101\t,BUS_A\r\n<BUS End>\r\n");
    EXPECT_TRUE(RunAutomaticOutput(context, registry, macro, false))
        << ReadAll((dir / "OutputRecording_Log.txt").string());
    EXPECT_TRUE(prompt.Messages().empty()) << (prompt.Messages().empty() ? "" : prompt.Messages()[0]);
    EXPECT_TRUE(opened.empty());
    const auto lines = Lines((dir / "HourlyData_Bus_2012.csv").string());
    // Two variables give the several-variable layout: one heading, then 24 hours of two buses.
    ASSERT_EQ(lines.size(), 49u);
    EXPECT_EQ(lines[1], "1/1/2012,1,OffPeak,101,BUS_A,North,30,100");
    ASSERT_EQ(charts.shown.size(), 1u);
    EXPECT_EQ(charts.shown[0].names, std::vector<std::string>{"Sum of Bus 'BUS_A' and 'BUS_B'"});
    // 1/2/2012 starts at record 24, so the sum is (30 + 24) + (40 + 24). BUS_B takes part because
    // of the item "all", although the block lists just bus 101.
    EXPECT_FLOAT_EQ(charts.shown[0].curves[0][0], 54.0f + 64.0f);
    EXPECT_EQ(charts.shown[0].outputPath, (dir / "Bus_1.bmp").string());

    // A recorded date outside the year's file ends the replay with its
    // description; the log stays as it was.
    testing::WriteText(macro, "<BUS Start>\r\n\t@Year:\r\n\t\t2012\r\n\t@Start Date:\r\n\t\t1/3/2012\r\n"
                              "\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n\t\ty.csv\r\n\t@Variable:\r\n"
                              "\t\tLMP ($/MWh)\r\n\t@Item:\r\n\t\tALL\r\n<BUS End>\r\n");
    const ReplayOutcome outside = RunAutomaticOutput(context, registry, macro, false);
    EXPECT_FALSE(outside);
    EXPECT_NE(outside.error.find("The date 1/3/2012 lies outside 1/1/2012 to 1/2/2012 of the year 2012."),
              std::string::npos)
        << outside.error;
    // The line about the skipped block is gone by now, and the date error is in the outcome, not
    // in the log.
    EXPECT_EQ(ReadAll((dir / "OutputRecording_Log.txt").string()), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "y.csv"));

    // A block whose variable was not recorded is refused with a message.
    testing::WriteText(macro, "<BUS Start>\r\n\t@Year:\r\n\t\t2012\r\n\t@Start Date:\r\n\t\t1/1/2012\r\n\t@End Date:\r\n\t\t1/1/2012\r\n"
                              "\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n\t\tx.csv\r\n"
                              "\t@Variable:\r\n\t\tDelivery Factor\r\n\t@Item:\r\n\t\tALL\r\n<BUS End>\r\n");
    // The outcome isn't checked here; what counts is the message and that no file appears.
    RunAutomaticOutput(context, registry, macro, false);
    EXPECT_EQ(prompt.Messages().back(), "The variable 'Delivery Factor' was not recorded in this run.");
    EXPECT_FALSE(std::filesystem::exists(dir / "x.csv"));

    // A block without "Year" sets the year list to 0: the export finds no
    // file of that year, tells it, and the replay goes on.
    testing::WriteText(macro, "<BUS Start>\r\n\t@Start Date:\r\n\t\t1/1/2012\r\n\t@End Date:\r\n\t\t1/1/2012\r\n"
                              "\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n\t\tz.csv\r\n"
                              "\t@Variable:\r\n\t\tLMP ($/MWh)\r\n\t@Item:\r\n\t\tALL\r\n<BUS End>\r\n");
    EXPECT_TRUE(RunAutomaticOutput(context, registry, macro, false));
    EXPECT_NE(prompt.Messages().back().find("HourlyBus_0.bin"), std::string::npos) << prompt.Messages().back();
    EXPECT_FALSE(std::filesystem::exists(dir / "z.csv"));
}

// A block without a date keeps the zero date, which the date boxes cannot
// take: the Run button shows the error's description alone, the later
// block does not run and the log stays empty and closed.
TEST_F(BusViewTest, ABlockWithoutADateEndsTheReplayWithItsError) {
    WriteRun(1);
    testing::ResultBytes sum;
    sum.Header(2012, 1, 1, 2012, 1, 2).I32(2).Bus(101, 138, "BUS_A").Bus(102, 230, "BUS_B").Floats({1, 2});
    sum.Save(settings.SummaryPath(2012));
    testing::WriteText((dir / "TQStatus.txt").string(), std::string(4, '\0'));
    ReplayRegistry registry;
    RegisterElementReplays(registry, context, prompt, charts);
    std::vector<std::string> notepad;
    // The first callback runs the macro as the program would, on the joined folder and file name.
    // The second keeps the paths it is given, so the test can tell that none was opened after an
    // error.
    OutputRecording form(
        context, prompt,
        [&](const std::string& folder, const std::string& file, bool afterRun, bool) {
            return RunAutomaticOutput(context, registry, folder + file, afterRun);
        },
        [&](const std::string& path) { notepad.push_back(path); });
    // Builds one block around the given date lines. A missing date is thus a missing heading, not
    // a heading with an empty value.
    const auto block = [](const std::string& dates, const std::string& file) {
        return "<BUS Start>\r\n\t@Year:\r\n\t\t2012\r\n" + dates + "\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n\t\t" +
               file + "\r\n\t@Variable:\r\n\t\tLMP ($/MWh)\r\n\t@Item:\r\n\t\tALL\r\n<BUS End>\r\n";
    };
    const std::string start = "\t@Start Date:\r\n\t\t1/1/2012\r\n", end = "\t@End Date:\r\n\t\t1/1/2012\r\n";
    // Neither date, the start alone, the end alone: one missing date is enough to end the replay.
    for (const std::string& dates : {std::string(), start, end}) {
        SCOPED_TRACE(dates);
        // The second block has both dates and could run by itself, so a missing later.csv shows
        // that the replay stopped at the first.
        testing::WriteText((dir / "m.rec").string(), block(dates, "first.csv") + block(start + end, "later.csv"));
        form.Load();
        // The run callback joins folder and name without a separator, so the slash has to be part
        // of the folder.
        form.folder = dir.string() + "/";
        form.fileName = "m.rec";
        prompt.ClearShown();
        form.Run();
        ASSERT_EQ(prompt.Shown().size(), 1u);
        EXPECT_EQ(prompt.Shown()[0].text, "The date 12/30/1899 lies outside 1/1/2012 to 1/2/2012 of the year 2012.");
        EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::None);
        EXPECT_FALSE(std::filesystem::exists(dir / "first.csv"));
        EXPECT_FALSE(std::filesystem::exists(dir / "later.csv"));
        EXPECT_EQ(ReadAll((dir / "OutputRecording_Log.txt").string()), "");
        EXPECT_TRUE(notepad.empty());
    }
    // The same macro with both dates runs both blocks.
    testing::WriteText((dir / "m.rec").string(), block(start + end, "first.csv") + block(start + end, "later.csv"));
    prompt.ClearShown();
    // The form is used again without a new Load, which shows that the errors in the loop don't
    // keep it from running.
    form.Run();
    EXPECT_EQ(prompt.Messages().back(), "Output is successfully compeleted.");
    EXPECT_TRUE(std::filesystem::exists(dir / "first.csv"));
    EXPECT_TRUE(std::filesystem::exists(dir / "later.csv"));
}

// With the last argument of RegisterElementReplays set to true, a message goes to the log with the
// block's name in front and the prompt stays silent. This suits a run that nobody is there to
// answer.
TEST_F(BusViewTest, WithoutAWindowBoxesBecomeLogLinesNamingTheBlock) {
    WriteRun(1);
    testing::ResultBytes sum;
    sum.Header(2012, 1, 1, 2012, 1, 2).I32(2).Bus(101, 138, "BUS_A").Bus(102, 230, "BUS_B").Floats({1, 2});
    sum.Save(settings.SummaryPath(2012));
    ReplayRegistry registry;
    auto shown = std::make_shared<RecordedChartWindows>();
    RegisterElementReplays(registry, context, prompt, shown, true);
    const std::string macro = (dir / "m.rec").string();
    // The block has dates, a file name and items but no variable, so the export refuses it with
    // the text the view would otherwise show in a box.
    testing::WriteText(macro, "<BUS Start>\r\n\t@Year:\r\n\t\t2012\r\n\t@Start Date:\r\n\t\t1/1/2012\r\n\t@End Date:\r\n\t\t1/1/2012\r\n"
                              "\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n\t\tx.csv\r\n"
                              "\t@Item:\r\n\t\tALL\r\n<BUS End>\r\n");
    EXPECT_FALSE(RunAutomaticOutput(context, registry, macro, false));
    EXPECT_EQ(ReadAll((dir / "OutputRecording_Log.txt").string()), "BUS block: No variable is selected.\r\n");
    // A block that can't be replayed in this build is logged and makes the run fail; it isn't
    // passed over in silence.
    testing::WriteText(macro, "<GSF Start>\r\n\t@Export:\r\n\t\tReport\r\n<GSF End>\r\n");
    EXPECT_FALSE(RunAutomaticOutput(context, registry, macro, false));
    // The whole log is compared, so this also shows that the line from the BUS run was not kept.
    EXPECT_EQ(ReadAll((dir / "OutputRecording_Log.txt").string()), "GSF output is not available in this build.\r\n");
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "x.csv"));
}

// A name with a comma would split into two columns if written bare. It is put in quotes and its
// own quotes are doubled, so A,"B" becomes "A,""B""".
TEST_F(BusViewTest, NamesHoldingCommasOrQuotesAreQuoted) {
    WriteRun(1);
    testing::ResultBytes h;
    h.Header(2012, 1, 1, 2012, 1, 2).I32(1).Bus(101, 138, "A,\"B\"");
    for (int r = 0; r < 48; ++r) h.Floats({0, 5, 0, 0, 0, 0, 0, 0, 0});
    // Replaces the hourly file from WriteRun with one whose directory holds the single awkward
    // name; the list below carries the same spelling.
    h.Save(settings.HourlyPath(2012));
    model->SetAvailable({{{"101", "A,\"B\"", "138", "NA"}, ""}});
    model->Add({0});
    ViewServices s = Services();
    s.autoOutputPath = (dir / "q.csv").string();
    ASSERT_TRUE(bus_view::ExportHourly(View(), s));
    const auto lines = Lines(s.autoOutputPath);
    EXPECT_EQ(lines[5], "Date,Hour,TOU,\"A,\"\"B\"\"\"");
    EXPECT_EQ(lines[6], "1/1/2012,1,OffPeak,5");
}

}  // namespace
}  // namespace tq::app
