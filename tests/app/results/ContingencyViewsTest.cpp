// The view of lines monitored under contingency on a small written result
// file: the list from the contingency directory (lines and interfaces),
// the hourly export's layout, the chart with the rating limits, and a
// replayed CONGESTED block.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ResultFixture.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/ElementReplays.h"
#include "app/core/results/ElementViews.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"

namespace tq::app {
namespace {

// Splits on \r\n alone, so a bare \n would stay inside a line and make a comparison fail. A
// closing \r\n adds no empty last line, and a file that cannot be opened gives an empty list.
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

// Writes a one-day case into its own directory before every test: an in-memory case database, the
// control file, and an hourly result file with three monitored elements. The tests then call the
// view functions with View() and Services() and read back the files, charts and messages.
class ContingencyViewTest : public ::testing::Test {
public:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // files. Leftovers of an earlier run under the same name are removed first.
        dir = std::filesystem::temp_directory_path() /
              ("tq_conview_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        context.CaseConnection.Open(":memory:", db::OpenMode::Create);
        context.CaseConnection.ExecuteScript(
            "CREATE TABLE Bus(BusID INTEGER, Name TEXT, LoadAreaID INTEGER);"
            "CREATE TABLE Branch(BranchID INTEGER, FromBus INTEGER, ToBus INTEGER, CKT TEXT);"
            "CREATE TABLE Interface(InterfaceID INTEGER, InterfaceName TEXT);"
            "CREATE TABLE Holiday(Date TEXT);"
            "CREATE TABLE SimulationControl(ParameterID INTEGER, Name TEXT, Value INTEGER);"
            "INSERT INTO Bus VALUES (101,'A',3),(102,'B',3),(103,'C',3);"
            "INSERT INTO Branch VALUES (7,101,102,'1'),(8,102,103,'A');"
            "INSERT INTO Interface VALUES (5,'IF A');");
        context.CasePath = dir.string();
        tou.SetWindows(7, 23, 0, 0, 0, 0, 6, false);
        tou.SetHolidays({});
        // StudySettings::Read below takes its settings from this file, so it must exist first. The
        // last text holds one flag for each of the three recorded variables.
        testing::WriteText((dir / "SimulationControl.txt").string(),
                           testing::ControlText(0, 1, "1/1/2012", "1/1/2012", "11111111", "1111", "111"));
        settings = StudySettings::Read(dir.string(), ElementKind::Contingency);
        // Two contingencies: the first outages 101-102 and watches 102-103
        // (50 MW) and interface 5 (300 MW), the second watches 101-102.
        testing::ResultBytes d;
        // The directory opens with 2 contingencies and ends its counts with 3, the monitored
        // elements of both contingencies together. The progress test gets its totals from these
        // two numbers.
        d.Header(2012, 1, 1, 2012, 1, 1).I32(2).I32(1).I32(3);
        d.I32(1).Field("Loss of A", 255).I32(1).I32(101).I32(102).Field("1", 2).I32(2);
        // A monitored interface is stored as its negative ID, with 0 as the other end and "-1" as
        // the circuit. The line's circuit is "a" here but 'A' in the Branch table, and the list
        // still has to find branch 8.
        d.I32(102).I32(103).Field("a", 2).F32(50).I32(-5).I32(0).Field("-1", 2).F32(300);
        d.I32(2).Field("Loss of B", 255).I32(0).I32(1).I32(101).I32(102).Field("1", 2).F32(100);
        // Kept without hourly values, so that a test can append other data to the same directory
        // and save it as a summary or a different hourly file.
        directory = d;
        testing::ResultBytes h = d;
        // Each hour holds three values for each element in directory order. The flow is 10 x (e +
        // 1) + r, so the first hour reads 10, 20, 30. The third value, the congestion cost, is 7
        // once: for the first element in the third hour.
        for (int r = 0; r < 24; ++r)
            for (int e = 0; e < 3; ++e)
                h.Floats({10.0f * static_cast<float>(e + 1) + static_cast<float>(r), 1,
                          e == 0 && r == 2 ? 7.0f : 0.0f});
        h.Save(settings.HourlyPath(2012));
        model = std::make_unique<ElementListModel>(ElementKind::Contingency);
        // The options are built from the map in settings, so settings must have been read by then.
        // A test that reads them again has to rebuild the options too.
        options = std::make_unique<PlotOptions>(ElementKind::Contingency, settings.map, settings.TrialChoices());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Built anew at each call, so whatever a test has changed in settings, options or model by
    // then takes effect. Both dates are the single day of the file.
    ViewState View() {
        return ViewState{settings, *options, *model, 2012, OleDateTime(2012, 1, 1), OleDateTime(2012, 1, 1)};
    }
    // With a path, the export writes there without asking. With none, the path has to come from
    // the prompt, where a test queues it. Callbacks are left empty for the tests to fill in.
    ViewServices Services(const std::string& out = {}) {
        return ViewServices{context, prompt, charts, tou, {}, {}, out, {}};
    }

    std::filesystem::path dir;
    testing::ResultBytes directory;
    AppContext context;
    TimeOfUse tou;
    ScriptedPrompt prompt;
    RecordedChartWindows charts;
    StudySettings settings;
    std::unique_ptr<ElementListModel> model;
    std::unique_ptr<PlotOptions> options;
};

TEST_F(ContingencyViewTest, ListExportAndChartOfMonitoredLines) {
    std::string error;
    ASSERT_TRUE(RefreshContingencies(context.CaseConnection, {settings, 2012, "1"}, "ALL", *model, prompt, error))
        << error;
    ASSERT_EQ(model->Available().size(), 3u);
    // The key joins the contingency number and the branch number, 1 and 8. An interface uses its
    // name instead, and shows ID 5 without the minus sign of the file.
    EXPECT_EQ(model->Available()[0].cells,
              (std::vector<std::string>{"1-8", "Loss of A", "102", "B", "103", "C", "a", "NA", "NA"}));
    EXPECT_EQ(model->Available()[1].cells,
              (std::vector<std::string>{"1-IF A", "Loss of A", "5", "IF A", "0", "0", "-1", "NA", "NA"}));
    ASSERT_TRUE(
        RefreshContingencies(context.CaseConnection, {settings, 2012, "1"}, "Loss of B", *model, prompt, error));
    ASSERT_EQ(model->Available().size(), 1u);
    // The key joins contingency name, both bus numbers and circuit, so the same line under two
    // contingencies gives two different keys.
    EXPECT_EQ(MonitoredLineKey(model->Available()[0]), "Loss of B_101_102_1");
    // Only the entry "ALL" as written lists every contingency; another text
    // names one contingency, matched as written.
    for (const char* filter : {"all", " ALL", "loss of b"}) {
        ASSERT_TRUE(RefreshContingencies(context.CaseConnection, {settings, 2012, "1"}, filter, *model, prompt, error));
        EXPECT_TRUE(model->Available().empty()) << filter;
    }

    // The filters tried above left the list empty, so it is filled again before rows 0 and 1 are
    // selected.
    ASSERT_TRUE(RefreshContingencies(context.CaseConnection, {settings, 2012, "1"}, "ALL", *model, prompt, error));
    model->Add({0, 1});
    ViewServices s = Services((dir / "c.csv").string());
    ASSERT_TRUE(contingency_view::ExportHourly(View(), s));
    const auto lines = FileLines(s.autoOutputPath);
    // Seven heading lines come before the 24 hours, so hour h stands in lines[6 + h].
    ASSERT_EQ(lines.size(), 7u + 24u);
    EXPECT_EQ(lines[0], "Line Hourly 'Power Flow (MW)' Data for Year 2012");
    EXPECT_EQ(lines[4], ",,,Loss of A,Loss of A");
    // One heading line identifies the columns by number and the next by name. The interface
    // appears as 5_0_-1 and as IF A_0_-1.
    EXPECT_EQ(lines[5], ", ,,102_103_a,5_0_-1");
    EXPECT_EQ(lines[6], "Date, Hour, TOU,B_C_a,IF A_0_-1");
    EXPECT_EQ(lines[7], "1/1/2012,1,OffPeak,10,20");

    // Takes the interface, row 1, out of the plot, so the names expected below belong to the line
    // alone.
    model->TogglePlot(1);
    // The limit adds two flat curves, one for each flow direction, at 50 and -50 MW from the
    // directory. They share one name.
    options->limit.checked = true;
    ASSERT_TRUE(contingency_view::Plot(View(), s));
    const PlotRequest& r = charts.shown.back();
    ASSERT_EQ(r.names, (std::vector<std::string>{"Line 'Loss of A_102_103_a'", "Limit of Line 'Loss of A_102_103_a'",
                                                 "Limit of Line 'Loss of A_102_103_a'"}));
    EXPECT_FLOAT_EQ(r.curves[1][0], 50.0f);
    EXPECT_FLOAT_EQ(r.curves[2][0], -50.0f);
}

// Trial "All" of a Monte Carlo run has no hours to export: refused before
// any file is asked for, after the several-variable export's own check of
// the selected rows.
TEST_F(ContingencyViewTest, HourlyExportOfAllTrialsIsRefused) {
    std::string error;
    ASSERT_TRUE(RefreshContingencies(context.CaseConnection, {settings, 2012, "1"}, "ALL", *model, prompt, error));
    // Set in memory only; the control file and the result file stay those of a single run. That is
    // enough, because the export must refuse before it writes anything.
    settings.monteCarlo = true;
    settings.trials = 2;
    options->trial = "All";
    const std::string allTrials = "Cannot plot hourly Monte Carlo simulation variables for All trials!";
    const std::string oneItem = "Only one item can be selected with exporting multiple variables.";
    struct Case {
        std::vector<int> rows;
        std::vector<bool> boxes;
        std::string message;
    };
    // The number of checked boxes decides the message. With one box, any selection gets the
    // all-trials message. With two or more, a selection of two rows is refused first for its row
    // count, and a single row gets through to the all-trials check.
    const Case cases[] = {
        {{0}, {true, false, false}, allTrials},
        {{0, 1}, {true, false, false}, allTrials},
        {{0}, {true, true, false}, allTrials},
        {{0, 1}, {true, true, false}, oneItem},
        {{0, 1}, {true, true, true}, oneItem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rows) + ::testing::PrintToString(c.boxes));
        // Selection and shown messages are reset for each case, because the expectation compares
        // the whole message list and not just its last entry.
        model->RemoveAll();
        model->Add(c.rows);
        options->checked = c.boxes;
        prompt.ClearShown();
        ViewServices s = Services((dir / "all.csv").string());
        EXPECT_FALSE(contingency_view::ExportHourly(View(), s));
        EXPECT_EQ(prompt.Messages(), std::vector<std::string>{c.message});
        // The refusal must also leave no empty file behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "all.csv"));
    }
}

TEST_F(ContingencyViewTest, ReplayedCongestedBlock) {
    testing::ResultBytes sum = directory;
    // Only the first element gets summary values other than zero; its 0.007 agrees with the single
    // hourly cost of 7 if read in thousands. CONGESTED picks its items from this summary, so the
    // export must hold one column.
    sum.Floats({1, 0.007f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    sum.Save(settings.SummaryPath(2012));
    ReplayRegistry registry;
    // The replays must be registered before the macro runs, so that its Contingency block finds a
    // handler.
    RegisterElementReplays(registry, context, prompt, charts);
    const std::string macro = (dir / "m.rec").string();
    testing::WriteText(macro, "<Contingency Start>\r\n"
                              "\t@Year:\r\n\t\t2012\r\n\t@Start Date:\r\n\t\t1/1/2012\r\n\t@End Date:\r\n\t\t1/1/2012\r\n"
                              "\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n\t\tC.csv\r\n"
                              "\t@Variable:\r\n\t\tCongestion Cost ($)\r\n\t@Item:\r\n\t\tCONGESTED\r\n"
                              "<Contingency End>\r\n");
    EXPECT_TRUE(RunAutomaticOutput(context, registry, macro, false));
    // The macro gives a bare file name. The output lands in dir, which is both the case path and
    // the directory of the macro.
    const auto lines = FileLines((dir / "C.csv").string());
    ASSERT_EQ(lines.size(), 7u + 24u);
    EXPECT_EQ(lines[4], ",,,Loss of A");
    EXPECT_EQ(lines[9], "1/1/2012,3,OffPeak,7");
}

TEST_F(ContingencyViewTest, MonthlySummaryOfAOneDayFile) {
    // Congestion cost not recorded: its columns read "NA".
    testing::WriteText((dir / "SimulationControl.txt").string(),
                       testing::ControlText(0, 1, "1/1/2012", "1/1/2012", "11111111", "1111", "110"));
    // Read again so that the recorded variables follow the new control file. The hourly file is
    // then replaced with two values for each element instead of three, and the options are rebuilt
    // from the new map.
    settings = StudySettings::Read(dir.string(), ElementKind::Contingency);
    testing::ResultBytes h = directory;
    for (int r = 0; r < 24; ++r)
        for (int e = 0; e < 3; ++e) h.Floats({-10.0f * static_cast<float>(e + 1), 2});
    h.Save(settings.HourlyPath(2012));
    options = std::make_unique<PlotOptions>(ElementKind::Contingency, settings.map, settings.TrialChoices());
    // The second row's line is no longer watched under "Gone": zero IDs and empty names.
    model->SetAvailable({{{"2-7", "Loss of B", "101", "A", "102", "B", "1", "NA", "NA"}, ""},
                         {{"3-8", "Gone", "102", "B", "103", "C", "A", "NA", "NA"}, ""}});
    // Rows are placed in the list directly, without a refresh, because no refresh would produce
    // "Gone", which is not in the directory.
    model->Add({0, 1});
    ViewServices s = Services((dir / "m.csv").string());
    ASSERT_TRUE(contingency_view::ExportSummary(View(), s, true));
    const auto lines = FileLines(s.autoOutputPath);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Line Monthly summary for 2012");
    EXPECT_EQ(lines[1], "(From 1/1/2012 to 1/1/2012)");
    EXPECT_EQ(lines[3], "======================On-Peak and Off-Peak Mixed======================");
    EXPECT_EQ(lines[4], "Month:,Jan");
    // The stored flow is -30 and the summary shows 30, so the sign is dropped. The last column
    // divides by the limit of 100 plus a tiny amount, and the expected text is formatted from the
    // same expression. The blank after the circuit comes from its two-character field.
    EXPECT_EQ(lines[6], "Loss of B,101,A,102,B,1 ,30,2,NA,NA," + GeneralDouble(30 / (100 + 0.000001)));
    EXPECT_EQ(lines[7], "Gone,0,,0,,,0,0,NA,NA,0");

    // A section that cannot be written is told and nothing counts as written.
    std::filesystem::create_directories(dir / "taken.csv");
    ViewServices taken = Services((dir / "taken.csv").string());
    EXPECT_FALSE(contingency_view::ExportSummary(View(), taken, false));
    ASSERT_FALSE(prompt.Messages().empty());
    // Only the start of the message is compared, since the text after "Err=" depends on the
    // failure.
    EXPECT_EQ(prompt.Messages().back().rfind("Error occured in PlotContingency:MonthYearOutput().\r\nErr=", 0), 0u);
}

// The exports show their walk of the directory on the bar before the
// hours: the hourly export of one variable every monitored element, the
// export of several variables the elements up to the row's own, the
// summaries the contingencies.
TEST_F(ContingencyViewTest, TheDirectoryWalkShowsOnTheBarBeforeTheHours) {
    using Step = std::pair<std::int64_t, std::int64_t>;
    // walk holds the steps expected before the hours, as pairs of done and total.
    struct Case {
        const char* name;
        std::vector<int> rows;  // available rows: 0 "1-8", 1 "1-IF A", 2 "2-7"
        std::vector<bool> boxes;
        bool summary;
        std::vector<Step> walk;
    };
    // With several variables, the walk ends at the selected element: row 0 stops after 1 of 3,
    // while row 2 needs all three. The summary counts the 2 contingencies instead of the elements.
    const Case cases[] = {
        {"one variable", {0, 1}, {true, false, false}, false, {{1, 3}, {2, 3}, {3, 3}}},
        {"several, the first element", {0}, {true, true, false}, false, {{1, 3}}},
        {"several, the last element", {2}, {true, true, false}, false, {{1, 3}, {2, 3}, {3, 3}}},
        {"monthly summary", {0, 2}, {true, false, false}, true, {{1, 2}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Filled again for every case, so that the row numbers in the table refer to the full list
        // and not to what the previous selection left.
        ASSERT_TRUE(RefreshContingencies(context.CaseConnection, {settings, 2012, "1"}, "ALL", *model, prompt, error));
        model->Add(c.rows);
        options->checked = c.boxes;
        ViewServices s = Services((dir / "walk.csv").string());
        std::vector<Step> steps;
        s.progress = [&](std::int64_t done, std::int64_t total) { steps.emplace_back(done, total); };
        ASSERT_TRUE(c.summary ? contingency_view::ExportSummary(View(), s, true)
                              : contingency_view::ExportHourly(View(), s));
        // The 24 hourly steps follow the walk directly and start again at 1 with their own total,
        // so the number of walk steps is also the index of the first hour step.
        ASSERT_EQ(steps.size(), c.walk.size() + 24u);
        EXPECT_EQ(std::vector<Step>(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(c.walk.size())),
                  c.walk);
        EXPECT_EQ(steps[c.walk.size()], Step(1, 24));
        EXPECT_EQ(steps.back(), Step(24, 24));
    }
}

// The bar goes before the section is written, and the pointer comes back
// before the written file opens.
TEST_F(ContingencyViewTest, SummaryHidesItsBarAndGivesThePointerBackBeforeTheFileOpens) {
    model->SetAvailable({{{"2-7", "Loss of B", "101", "A", "102", "B", "1", "NA", "NA"}, ""}});
    model->Add({0});
    for (const bool monthly : {true, false}) {
        // Two different names are needed: with one name, the file from the monthly pass would
        // already exist when the bar ends in the yearly pass.
        const std::string out = (dir / (monthly ? "m.csv" : "y.csv")).string();
        prompt.QueuePath(out);
        ViewServices s = Services();
        std::vector<std::string> steps;
        s.hourglass = [&](bool on) { steps.push_back(on ? "busy" : "normal"); };
        // Records whether the output file exists at the moment the bar is taken away. A plain
        // "bar" in the expected list means that writing had not begun.
        s.progressEnd = [&] { steps.push_back(std::filesystem::exists(out) ? "bar after" : "bar"); };
        s.openFile = [&](const std::string& p) { steps.push_back("open " + p); };
        ASSERT_TRUE(contingency_view::ExportSummary(View(), s, monthly));
        // One comparison fixes the whole order, and also shows that each callback comes exactly as
        // often as listed.
        EXPECT_EQ(steps, (std::vector<std::string>{"busy", "bar", "normal", "open " + out})) << monthly;
    }
}

}  // namespace
}  // namespace tq::app
