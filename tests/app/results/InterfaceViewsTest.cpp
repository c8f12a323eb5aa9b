// The interface view on small written result files: ramp pseudo-interface
// IDs in the list, the chart's hourly Max/Min MW limits, the hourly export
// with limits, and the export of all Monte Carlo trials with its statistics
// file.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ResultFixture.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/ElementViews.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"

namespace tq::app {
namespace {

// Writes a small hourly result file for one interface and its ramp pseudo-interface, runs the
// interface list, chart and export functions on it and compares the text they give. WriteRun must
// come first in a test, because it creates the model and options that View dereferences. A test
// then selects rows, sets options and passes View and Services to an interface_view function.
// Results come back as files in the test's own directory, as requests in the chart recorder or as
// messages in the prompt. FileLines cuts at CRLF and adds no empty entry for a final CRLF, so the
// line counts compared are exact.
std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t e = text.find("\r\n", at);
        out.push_back(text.substr(at, e == std::string::npos ? std::string::npos : e - at));
        if (e == std::string::npos) break;
        at = e + 2;
    }
    return out;
}

class InterfaceViewTest : public ::testing::Test {
public:
    void SetUp() override {
        // The process ID and test name keep tests that run in parallel processes out of each
        // other's files.
        dir = std::filesystem::temp_directory_path() /
              ("tq_ifview_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier run that died could hold old results under the same name,
        // so it is emptied first.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        context.CasePath = dir.string();
        tou.SetWindows(7, 23, 0, 0, 0, 0, 6, false);
        tou.SetHolidays({});
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Interface 12 "North_West" and its second ramp; `trials` trials, the
    // flow of trial t in hour h is 100 t + h.
    void WriteRun(int trials) {
        // The control file has to exist before StudySettings::Read, and the settings give both the
        // hourly path and the trial choices used below.
        testing::WriteText((dir / "SimulationControl.txt").string(),
                           testing::ControlText(trials > 1 ? 1 : 0, trials, "1/1/2012", "1/1/2012"));
        settings = StudySettings::Read(dir.string(), ElementKind::Interface);
        testing::ResultBytes h;
        // Both records carry ID 12 in the file; the second differs by its name only, and the list
        // is expected to show it under another ID.
        h.Header(2012, 1, 1, 2012, 1, 1).I32(2).Named(12, "North_West").Named(12, "North_West_2_Ramp");
        for (int t = 1; t <= trials; ++t)
            for (int r = 0; r < 24; ++r)
                h.Floats({100.0f * static_cast<float>(t) + static_cast<float>(r), 1, 0, 0, r < 12 ? 500.0f : 400.0f,
                          -450, 5, 0, 0, 0, 10, -10});
        h.Save(settings.HourlyPath(2012));
        // A second call in the same test starts with an empty model and fresh options, so no
        // selection from the previous run is carried over.
        model = std::make_unique<ElementListModel>(ElementKind::Interface);
        options = std::make_unique<PlotOptions>(ElementKind::Interface, settings.map, settings.TrialChoices());
    }
    ViewState View() {
        return ViewState{settings, *options, *model, 2012, OleDateTime(2012, 1, 1), OleDateTime(2012, 1, 1)};
    }
    // With an empty `out` the exports ask the prompt for a path, so the test has to queue one
    // there or set autoOutputPath before exporting.
    ViewServices Services(const std::string& out = {}) {
        return ViewServices{context, prompt, charts, tou, {}, {}, out, {}};
    }

    std::filesystem::path dir;
    AppContext context;
    TimeOfUse tou;
    ScriptedPrompt prompt;
    RecordedChartWindows charts;
    StudySettings settings;
    // The model and options stay null until WriteRun has run.
    std::unique_ptr<ElementListModel> model;
    std::unique_ptr<PlotOptions> options;
};

TEST_F(InterfaceViewTest, RampEntriesChartLimitsAndTheHourlyExport) {
    WriteRun(1);
    std::string error;
    ASSERT_TRUE(RefreshInterfaces({settings, 2012, "1"}, *model, prompt, error)) << error;
    ASSERT_EQ(model->Available().size(), 2u);
    // The ramp is listed under 22001 although its record says 12, while a name without the ramp
    // ending, as in the check below, keeps its own ID.
    EXPECT_EQ(model->Available()[1].cells,
              (std::vector<std::string>{"22001", "North_West_2_Ramp", "NA", "NA"}));
    EXPECT_EQ(InterfaceDisplayId(5, "A_B"), 5);
    model->Add({0});
    options->limit.checked = true;
    ViewServices s = Services();
    ASSERT_TRUE(interface_view::Plot(View(), s));
    const PlotRequest& r = charts.shown.back();
    ASSERT_EQ(r.names, (std::vector<std::string>{"North_West", "Max Limit of Interface 'North_West'",
                                                 "Min Limit of Interface 'North_West'"}));
    // Curve indexes count hours from 0: 11 is the last hour with limit 500 and 12 the first with
    // 400.
    EXPECT_FLOAT_EQ(r.curves[1][11], 500.0f);
    EXPECT_FLOAT_EQ(r.curves[1][12], 400.0f);  // the hourly limit steps
    EXPECT_FLOAT_EQ(r.curves[2][0], -450.0f);

    s.autoOutputPath = (dir / "i.csv").string();
    ASSERT_TRUE(interface_view::ExportHourly(View(), s));
    const auto lines = FileLines(s.autoOutputPath);
    // Five heading lines come before the 24 hours. The hour column counts from 1, so the first
    // data row is index 0 of trial 1: flow 100 * 1 + 0 = 100.
    ASSERT_EQ(lines.size(), 5u + 24u);
    EXPECT_EQ(lines[0], "Interface Hourly 'Power Flow (MW)' Data for Year 2012");
    EXPECT_EQ(lines[4], "Date, Hour, TOU,North_West,Max Limit, Min Limit");
    EXPECT_EQ(lines[5], "1/1/2012,1,OffPeak,100,500,-450");
}

TEST_F(InterfaceViewTest, SeveralVariablesOfAnInterfaceTheFileLacksExportZeros) {
    WriteRun(1);
    // ID 77 is not in the file written above. The export still succeeds without a message and
    // fills its columns with 0.
    model->SetAvailable({{{"77", "Gone", "NA", "NA"}, ""}});
    model->Add({0});
    // Two checked variables change the layout: the interface moves into the title, each variable
    // gets a column, and there are four heading lines instead of five.
    options->checked.assign(options->checked.size(), false);
    options->checked[0] = options->checked[1] = true;
    ViewServices s = Services((dir / "several.csv").string());
    ASSERT_TRUE(interface_view::ExportHourly(View(), s));
    EXPECT_TRUE(prompt.Messages().empty());
    const auto lines = FileLines(s.autoOutputPath);
    ASSERT_EQ(lines.size(), 4u + 24u);
    EXPECT_EQ(lines[0], "Interface 'Gone' Hourly Data for Year 2012");
    EXPECT_EQ(lines[1], "From the first hour of 1/1/2012 to the last hour of 1/1/2012");
    EXPECT_EQ(lines[4], "1/1/2012,1,OffPeak,0,0");
}

TEST_F(InterfaceViewTest, AllTrialsWithTheirStatistics) {
    // One count lies below ten trials and one above, because the confidence interval is given up
    // beyond ten.
    for (int trials : {3, 12}) {
        WriteRun(trials);
        // The capitals differ from the file's "North_West", yet the flows are still found; the
        // export's header repeats the list's spelling.
        model->SetAvailable({{{"12", "NORTH_WEST", "NA", "NA"}, ""}, {{"22001", "North_West_2_Ramp", "NA", "NA"}, ""}});
        model->Add({0, 1});
        options->trial = "All";
        ViewServices s = Services((dir / "HourlyData_Interface_2012_AllTrial.csv").string());
        ASSERT_TRUE(interface_view::ExportHourly(View(), s)) << trials;
        const auto lines = FileLines(s.autoOutputPath);
        ASSERT_EQ(lines.size(), 2u + 24u);
        if (trials == 3) {
            EXPECT_EQ(lines[0], "Name,NORTH_WEST,NORTH_WEST,NORTH_WEST,North_West_2_Ramp,North_West_2_Ramp,"
                                "North_West_2_Ramp,");
            EXPECT_EQ(lines[1], "Trial,T1,T2,T3,T1,T2,T3,");
            // The columns run through all trials of one interface before the next: flows 100, 200,
            // 300, then the ramp's constant 5 three times.
            EXPECT_EQ(lines[2], "1,100,200,300,5,5,5,");
        }
        // The statistics go to a second file beside the export, with "_Stat" put before the
        // extension.
        const auto stat = FileLines((dir / "HourlyData_Interface_2012_AllTrial_Stat.csv").string());
        ASSERT_EQ(stat.size(), 6u + 24u);
        EXPECT_EQ(stat[0], "Interface Hourly 'Power Flow (MW)' Statistics for Year 2012");
        EXPECT_EQ(stat[4].substr(0, 63), " ,Mean,Median,Mode,StdDev,Range,Min,Max,Sum,Count,Cnf_Intvl_90%");
        // The comma is kept in `last`, so the comparison covers the whole last cell and not just
        // its ending.
        const std::string last = stat[6].substr(stat[6].rfind(','));
        if (trials == 3) {
            // The flows 100, 200 and 300 have mean and median 200 and no repeated value. Their
            // deviation with divisor n - 1 is sqrt(20000 / 2) = 100, which begins with the "10"
            // compared here; divisor n would give about 81.6.
            EXPECT_EQ(stat[6].substr(0, 16), "1,200,200,N/A,10") << stat[6];  // the flows: no mode
            EXPECT_NE(last, ",N/A");
        } else {
            EXPECT_EQ(last, ",N/A");  // no confidence interval beyond ten trials
        }
    }
}

TEST_F(InterfaceViewTest, SummariesLoadTheLargerHourlyLimit) {
    WriteRun(3);
    model->SetAvailable({{{"12", "North_West", "NA", "NA"}, ""}, {{"22001", "North_West_2_Ramp", "NA", "NA"}, ""}});
    model->Add({0, 1});
    options->trial = "All";
    // The save dialog offers the name with two underscores.
    struct NamePrompt : ScriptedPrompt {
        std::string offered;
        std::optional<std::string> SaveFileDialog(const std::string& t, const std::string& f, const std::string& i,
                                                  const std::string& name) override {
            offered = name;
            return ScriptedPrompt::SaveFileDialog(t, f, i, name);
        }
    } names;
    names.QueuePath((dir / "s.csv").string());
    ViewServices dialog{context, names, charts, tou, {}, {}, {}, {}};
    ASSERT_TRUE(interface_view::ExportSummary(View(), dialog, false, true));
    EXPECT_EQ(names.offered, "StudySummary_Interface__All.csv");
    const auto study = FileLines((dir / "s.csv").string());
    EXPECT_EQ(study[0], "===============================");
    EXPECT_EQ(study[1], "Monte Carlo Simulation Draw #1");
    EXPECT_EQ(study[3], "Interface Study Summary");
    // Trial 1: flows 100..123 over limits 500 (12 hours) and 400.
    double loading = 0;
    // The divisor is the larger size of the two limits in that hour: 500 against 450 gives 500,
    // but 400 against 450 gives 450. The small addend keeps a zero limit from dividing by zero.
    for (int h = 0; h < 24; ++h) loading += (100.0 + h) / ((h < 12 ? 500.0 : 450.0) + 0.00000001);
    // The mean flow is 100 + 23 / 2 = 111.5. The row stands at index 8 because the draw's own
    // heading comes before the summary title.
    EXPECT_EQ(study[8], "North_West,111.5,1,0,0," + GeneralDouble(loading / 24));

    options->trial = "1";
    ViewServices s = Services((dir / "y.csv").string());
    ASSERT_TRUE(interface_view::ExportSummary(View(), s, false, false));
    // A single trial has no draw heading, so the title is the first line.
    const auto year = FileLines(s.autoOutputPath);
    EXPECT_EQ(year[0], "Interface Year 2012 Summary");
    EXPECT_EQ(year[3], "=====================On-Peak and Off-Peak Mixed======================");
    EXPECT_EQ(year[4], "Interface Name,Average Power Flow (MW),Shadow Price ($/MW),Congestion Cost (k$),Congestion "
                       "Hours (Hrs),Loading Factor");
    // The ramp's limits are 10 and -10; its cost of 0 leaves no congested hour.
    EXPECT_EQ(year[6], "North_West_2_Ramp,5,0,0,0," + GeneralDouble(5 / (10 + 0.00000001)));
}

// Each interface summary hides its bar and gives the pointer back before its
// file opens in Excel.
TEST_F(InterfaceViewTest, SummaryHidesItsBarAndGivesThePointerBackBeforeTheFileOpens) {
    WriteRun(1);
    model->SetAvailable({{{"12", "North_West", "NA", "NA"}, ""}});
    model->Add({0});
    // The pairs are monthly, yearly and study, in the order of ExportSummary's last two arguments.
    for (const auto& [monthly, study] : std::vector<std::pair<bool, bool>>{{true, false}, {false, false}, {false, true}}) {
        std::vector<std::string> steps;
        ViewServices s = Services();
        s.openFile = [&steps](const std::string&) { steps.push_back("open"); };
        s.hourglass = [&steps](bool on) { steps.push_back(on ? "busy" : "normal"); };
        s.progressEnd = [&steps] { steps.push_back("bar hidden"); };
        // Services() sets no output path, so each export takes one queued answer from the prompt.
        prompt.QueuePath((dir / "s.csv").string());
        ASSERT_TRUE(interface_view::ExportSummary(View(), s, monthly, study));
        EXPECT_EQ(steps, (std::vector<std::string>{"busy", "bar hidden", "normal", "open"})) << monthly << study;
    }
}

}  // namespace
}  // namespace tq::app
