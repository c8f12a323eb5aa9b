// The line view on small written result files: the list refresh with the
// year's congestion totals, the exact text of the hourly exports, the chart
// requests (labels, limits, aggregation) and the replayed line blocks.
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

// Builds a small case database and result files for three lines, then checks the line list, the
// hourly and summary exports, the charts and the macro replay. LineViewTest::SetUp writes a
// one-day run; LineSummaryTest puts a two-year run in its place through WriteYears, which must
// come before its exports. Tests fill the list with Refresh or SetAvailable, select rows with Add
// and pass View and Services to a line_view function, while replay tests write or record a macro
// and run it with RunAutomaticOutput. Results are read back from the case directory and from the
// prompt, chart and opened-file recorders.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Cuts at CRLF only, so a lone line feed stays inside its line. "a\r\n\r\nb" gives "a", an empty
// line and "b", while a final CRLF adds no entry; the exact line counts below depend on that.
std::vector<std::string> SplitLines(const std::string& text) {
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

// Google Test builds a new fixture for each test, so a test starts with its own database, prompt,
// recorders and directory.
class LineViewTest : public ::testing::Test {
public:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tq_lineview_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        context.CaseConnection.Open(":memory:", db::OpenMode::Create);
        // Branch 8 has circuit 'A' here, but the result files write "a". The list can show ID 8
        // for that line only if circuits are matched without regard to case.
        context.CaseConnection.ExecuteScript(
            "CREATE TABLE Region(RegionID INTEGER, RegionName TEXT);"
            "CREATE TABLE LoadArea(LoadAreaID INTEGER, LoadAreaName TEXT, RegionID INTEGER);"
            "CREATE TABLE Bus(BusID INTEGER, Name TEXT, LoadAreaID INTEGER);"
            "CREATE TABLE Branch(BranchID INTEGER, FromBus INTEGER, ToBus INTEGER, CKT TEXT);"
            "CREATE TABLE Holiday(Date TEXT);"
            "CREATE TABLE SimulationControl(ParameterID INTEGER, Name TEXT, Value INTEGER);"
            "INSERT INTO Region VALUES (1,'R1');"
            "INSERT INTO LoadArea VALUES (3,'A3',1);"
            "INSERT INTO Bus VALUES (101,'A',3),(102,'B',3),(103,'C',3);"
            "INSERT INTO Branch VALUES (7,101,102,'1'),(8,102,103,'A'),(9,101,103,'1');");
        context.CasePath = dir.string();
        // On-peak runs from hour 7 up to but not including 23, which makes the 16 hours that the
        // monthly summary test counts. 1/1/2012 is a Sunday and its rows are expected as OffPeak.
        tou.SetWindows(7, 23, 0, 0, 0, 0, 6, false);
        tou.SetHolidays({});
        // Flow, congestion cost and wheeling charges recorded; no shadow price.
        testing::WriteText((dir / "SimulationControl.txt").string(),
                           testing::ControlText(0, 1, "1/1/2012", "1/1/2012", "11111111", "1011"));
        settings = StudySettings::Read(dir.string(), ElementKind::Line);
        testing::ResultBytes h;
        // The last argument is the line's limit: 100, 50, and 0 for a line without one. The order
        // of the lines here fixes the order of their values in each hour.
        h.Header(2012, 1, 1, 2012, 1, 1).I32(3).Branch(101, 102, "1", 100).Branch(102, 103, "a", 50).Branch(
            101, 103, "1", 0);
        for (int r = 0; r < 24; ++r) {
            const float x = static_cast<float>(r);
            h.Floats({10 + x, r == 3 ? 5.0f : 0.0f, 1, -20 - x, 0, 2, 7, 0, 0});
        }
        h.Save(settings.HourlyPath(2012));
        model = std::make_unique<ElementListModel>(ElementKind::Line);
        options = std::make_unique<PlotOptions>(ElementKind::Line, settings.map, settings.TrialChoices());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // SetUp writes no summary file, so a test that needs congestion totals has to call this before
    // Refresh or a replay. A second call replaces the totals.
    void WriteSummary(float tch1) {
        testing::ResultBytes s;
        s.Header(2012, 1, 1, 2012, 1, 1).I32(3).Branch(101, 102, "1", 100).Branch(102, 103, "a", 50).Branch(
            101, 103, "1", 0);
        s.Floats({tch1, 0.005f, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0.0125f, 0, 0, 0});
        s.Save(settings.SummaryPath(2012));
    }
    void Refresh() {
        std::string error;
        // A failed ASSERT in a helper leaves the helper only; the calling test goes on and then
        // fails at its own checks.
        ASSERT_TRUE(RefreshLines(context.CaseConnection, {settings, 2012, "1"}, true, {}, {}, *model, prompt, error))
            << error;
    }
    ViewState View() { return ViewState{settings, *options, *model, 2012, OleDateTime(2012, 1, 1), OleDateTime(2012, 1, 1)}; }
    ViewServices Services(const std::string& out = {}) {
        // Opening a file is replaced by noting its path in `opened`, so no other program starts
        // and tests can tell whether and when a file was opened.
        return ViewServices{context, prompt, charts, tou, [this](const std::string& p) { opened.push_back(p); }, {}, out,
                            {}};
    }
    // Clears all boxes first, because the options keep their state between the exports of one
    // test. Box 0 is the flow, 1 the shadow price, 2 the congestion cost and 3 the wheeling
    // charges.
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
    // Null until SetUp has run. WriteYears later replaces the options but keeps this model, along
    // with any selection in it.
    std::unique_ptr<ElementListModel> model;
    std::unique_ptr<PlotOptions> options;
    std::vector<std::string> opened;
};

// The hourglass is on from the reading of the directory to the end: the
// old-version message comes before it.
TEST_F(LineViewTest, RefreshShowsTheHourglassAfterTheOldVersionMessage) {
    // Storing the message count at each switch shows the order: a count of 1 at "on" means the
    // message had already been shown, and 1 at "off" means no other followed.
    std::vector<std::pair<bool, std::size_t>> hook;  // on/off, messages shown by then
    std::string error;
    ASSERT_TRUE(RefreshLines(context.CaseConnection, {settings, 2012, "1"}, true, {}, {}, *model, prompt, error,
                             [&](bool on) { hook.emplace_back(on, prompt.Messages().size()); }))
        << error;
    EXPECT_EQ(hook, (std::vector<std::pair<bool, std::size_t>>{{true, 1}, {false, 1}}));
    EXPECT_EQ(model->Available().size(), 3u);
}

TEST_F(LineViewTest, RefreshListsTheFilesLinesWithTheirTotals) {
    Refresh();
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"The results are from an old version. TCC and TCH are not available."});
    ASSERT_EQ(model->Available().size(), 3u);
    // The ID and bus names come from the database, the circuit letter from the result file.
    // Without a summary file both totals read "NA".
    EXPECT_EQ(model->Available()[1].cells,
              (std::vector<std::string>{"8", "102", "B", "103", "C", "a", "NA", "NA"}));  // circuit without case
    // With the summary file in place the old-version message must no longer appear, hence the
    // cleared prompt before the second refresh.
    WriteSummary(1);
    prompt.ClearShown();
    Refresh();
    EXPECT_TRUE(prompt.Messages().empty());
    // Hours are filled with zeros to a common width, "01" beside "12", so that sorting them as
    // text agrees with their size.
    EXPECT_EQ(model->Available()[0].cells[6], "01");
    EXPECT_EQ(model->Available()[2].cells[6], "12");
    // The cost in the summary is a thousandth of what the list shows: 0.005 becomes 5.00 and
    // 0.0125 becomes 12.50, again filled to equal width.
    EXPECT_EQ(model->Available()[0].cells[7], "05.00");
    EXPECT_EQ(model->Available()[2].cells[7], "12.50");
}

TEST_F(LineViewTest, HourlyExportsOfOneAndSeveralVariables) {
    Refresh();
    model->Add({0, 1});
    ViewServices s = Services((dir / "HourlyData_Branch_2012.csv").string());
    ASSERT_TRUE(line_view::ExportHourly(View(), s));
    auto lines = SplitLines(ReadText(s.autoOutputPath));
    // Six heading lines, one more than a single header would need, since the columns are named by
    // bus IDs and then again by bus names.
    ASSERT_EQ(lines.size(), 6u + 24u);
    EXPECT_EQ(lines[0], "Line Hourly 'Power Flow (MW)' Data for Year 2012");
    EXPECT_EQ(lines[2], "(From the first hour of 1/1/2012 to the last hour of 1/1/2012. Column identifier -- "
                        "FrBusID_ToBusID_CKT)");
    EXPECT_EQ(lines[4], "Date, Hour, TOU,101_102_1,102_103_a");
    EXPECT_EQ(lines[5], " ,, ,A_B_1,B_C_a");
    EXPECT_EQ(lines[6], "1/1/2012,1,OffPeak,10,-20");
    // The last row is index 23: 10 + 23 = 33 and -20 - 23 = -43.
    EXPECT_EQ(lines[29], "1/1/2012,24,OffPeak,33,-43");
    // A path given in advance leaves the file unopened; a path chosen in the dialog is opened, as
    // the summary tests show.
    EXPECT_TRUE(opened.empty());

    // Layout 1 turns the table: one row for each line and one column for each hour. That leaves
    // four title lines, one header and two rows, seven in all.
    options->hourlyLayout = 1;
    Check({2});
    ASSERT_TRUE(line_view::ExportHourly(View(), s));
    lines = SplitLines(ReadText(s.autoOutputPath));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4].rfind("Branch (BusID), Branch (BusName),1/1/2012 12 AM,1/1/2012 1 AM,", 0), 0u) << lines[4];
    // The hour columns start at 12 AM, so the cost of index 3 stands in the fourth value, under 3
    // AM.
    EXPECT_EQ(lines[5].rfind("101_102_1,A_B_1,0,0,0,5,0", 0), 0u) << lines[5];

    // Several variables of one line.
    model->RemoveAll();
    model->Add({1});
    // The turned layout is still set, but an export of several variables keeps its dates in the
    // rows.
    Check({0, 3});
    ASSERT_TRUE(line_view::ExportHourly(View(), s));
    lines = SplitLines(ReadText(s.autoOutputPath));
    ASSERT_EQ(lines.size(), 4u + 24u);
    EXPECT_EQ(lines[0], "Line '102_103_a' Hourly Data for Year 2012");
    EXPECT_EQ(lines[1], "From the first hour of 1/1/2012 to the last hour of 1/1/2012");
    EXPECT_EQ(lines[3], "Date, Hour, TOU,Power Flow (MW),Wheeling Charges ($)");
    EXPECT_EQ(lines[4], "1/1/2012,1,OffPeak,-20,2");

    // A line the year's file does not hold stops before any file exists.
    model->SetAvailable({{{"99", "101", "A", "104", "D", "1", "NA", "NA"}, ""}});
    model->Add({0});
    // The earlier exports already made a file at the old path, so a new name is needed to show
    // that none is created.
    s.autoOutputPath = (dir / "missing.csv").string();
    prompt.ClearShown();
    EXPECT_FALSE(line_view::ExportHourly(View(), s));
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"-2147467259 Line '101_104_1' is not in " +
                                                          settings.HourlyPath(2012) + "."});
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::None);  // the export's error box: plain
    EXPECT_FALSE(std::filesystem::exists(s.autoOutputPath));
    // The year's result file gone: VB's "File not found", naming the file.
    {
        const std::string hourly = settings.HourlyPath(2012);
        std::filesystem::rename(hourly, hourly + ".away");
        prompt.ClearShown();
        EXPECT_FALSE(line_view::ExportHourly(View(), s));
        // The file is put back before the checks, so a failed one cannot leave it renamed for the
        // steps that follow.
        std::filesystem::rename(hourly + ".away", hourly);
        ASSERT_EQ(prompt.Messages().size(), 1u);
        EXPECT_EQ(prompt.Messages()[0].rfind("53 File not found (", 0), 0u) << prompt.Messages()[0];
        EXPECT_NE(prompt.Messages()[0].find("HourlyBranch_2012.bin"), std::string::npos) << prompt.Messages()[0];
    }
    // Shadow prices were not recorded: refused.
    Check({1});
    prompt.ClearShown();
    EXPECT_FALSE(line_view::ExportHourly(View(), s));
    EXPECT_EQ(prompt.Messages(),
              std::vector<std::string>{"The variable 'Shadow Price ($/MW)' was not recorded in this run."});
}

TEST_F(LineViewTest, ChartsWithLabelsLimitsAndAggregation) {
    Refresh();
    model->Add({0});
    options->limit.checked = true;
    ViewServices s = Services();
    ASSERT_TRUE(line_view::Plot(View(), s));
    // The reference is read only until the next Plot, which adds another request to the recorder
    // and may move the stored ones.
    const PlotRequest& limit = charts.shown.back();
    ASSERT_EQ(limit.names, (std::vector<std::string>{"Line '101_102_1'", "Max Limit of Line '101_102_1'",
                                                     "Min Limit of Line '101_102_1'"}));
    EXPECT_EQ(limit.DataPoints(), 24);
    EXPECT_FLOAT_EQ(limit.curves[1][5], 100.0f);
    // The file holds one limit for each line; the lower curve is that limit with its sign turned.
    EXPECT_FLOAT_EQ(limit.curves[2][5], -100.0f);

    // Row 0 is already selected. Six quote marks in the averaged name mean three lines, so it is
    // not taken twice.
    model->AddAll();
    options->limit.checked = false;
    options->showBusName = true;
    options->aggregation = kAverage;
    ASSERT_TRUE(line_view::Plot(View(), s));
    const PlotRequest& avg = charts.shown.back();
    ASSERT_EQ(avg.NumPlot(), 1);
    EXPECT_EQ(avg.names[0].rfind("Average of Line '", 0), 0u);
    EXPECT_EQ(std::count(avg.names[0].begin(), avg.names[0].end(), '\''), 6);
    EXPECT_NE(avg.names[0].find("A_B_1' and '"), std::string::npos);
    // At the first hour the mean of the three lines is (10 - 20 + 7) / 3 = -1.
    EXPECT_FLOAT_EQ(avg.curves[0][0], (10.0f - 20.0f + 7.0f) / 3.0f);

    // Several variables of one line: the multi-axis window.
    model->RemoveAll();
    model->Add({1});
    Check({0, 2});
    ASSERT_TRUE(line_view::Plot(View(), s));
    const PlotRequest& multi = charts.shown.back();
    EXPECT_TRUE(multi.multiY);
    EXPECT_EQ(multi.plotInfo, "Branch: FrBusID - 102 , FrBusName - B , ToBusID - 103 , ToBusName - C , CKT - a");
    // Bus names are still switched on from the average chart, but the multi-axis window labels its
    // curve by bus IDs.
    EXPECT_EQ(multi.names[0], "102_103_a");
}

TEST_F(LineViewTest, ReplayedLineBlocksWithCongestedItems) {
    WriteSummary(0);
    ReplayRegistry registry;
    RegisterElementReplays(registry, context, prompt, charts);
    const std::string macro = (dir / "m.rec").string();
    // The depth of the tabs matters in a macro written by hand: one before an "@" tag, two before
    // its value.
    const std::string block =
        "<TransmissionLine Start>\r\n\t@Year:\r\n\t\t2012\r\n\t@Start Date:\r\n\t\t1/1/2012\r\n\t@End Date:\r\n"
        "\t\t1/1/2012\r\n\t@Column:\r\n\t\tElement\r\n\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n\t\tL.csv\r\n"
        "\t@Variable:\r\n\t\tPower Flow (MW)\r\n\t@Item:\r\n\t\tcongested\r\n<TransmissionLine End>\r\n";
    testing::WriteText(macro, block);
    // Line 3 has 12 congestion hours.
    EXPECT_TRUE(RunAutomaticOutput(context, registry, macro, false)) << ReadText((dir / kReplayLogName).string());
    auto lines = SplitLines(ReadText((dir / "L.csv").string()));
    // ReadText gives empty text for a file that is not there, so this check stops the test before
    // lines[4] is read out of range.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4], "Date, Hour, TOU,101_103_1");
    // None congested: the log says so and nothing is written.
    std::filesystem::remove(dir / "L.csv");
    testing::ResultBytes s;
    s.Header(2012, 1, 1, 2012, 1, 1).I32(3).Branch(101, 102, "1", 100).Branch(102, 103, "a", 50).Branch(101, 103, "1", 0);
    s.Floats(std::vector<float>(15, 0.0f));
    s.Save(settings.SummaryPath(2012));
    EXPECT_FALSE(RunAutomaticOutput(context, registry, macro, false));
    EXPECT_EQ(ReadText((dir / kReplayLogName).string()), "No congested transmission branch is found. Skip output.\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "L.csv"));
}

// The items before an "ALL" or "CONGESTED" item stay in the selection, a
// "CONGESTED" item counts wherever it stands, and the congestion hours count
// as the list shows them: a half hour shows as 1.
TEST_F(LineViewTest, ReplayedItemsBeforeAllOrCongestedStaySelected) {
    // In the second case row 9 is named by itself and again through "all", so 101_103_1 appears
    // twice, whereas the 7 after "all" adds nothing. In the first case the row keeps its own
    // circuit letter "A" in the header, although the file has "a".
    struct Case {
        const char* name;
        float tch;              // line 3's congestion hours in the summary
        const char* items;      // value lines of "Item"
        const char* header;     // the hourly file's column header line (the
                                // selection as the form orders it)
    } cases[] = {
        // Line 3 is congested 12 hours; line 1 as the case says.
        {"a row, then congested", 0, "\t\t8,102,B,103,C,A\r\n\t\tCONGESTED\r\n",
         "Date, Hour, TOU,102_103_A,101_103_1"},
        {"a row, then all", 0, "\t\t9,101,A,103,C,1\r\n\t\tall\r\n\t\t7\r\n",
         "Date, Hour, TOU,101_102_1,102_103_a,101_103_1,101_103_1"},
        {"half an hour shows as one", 0.5f, "\t\tcongested\r\n", "Date, Hour, TOU,101_102_1,101_103_1"},
        {"less than half an hour shows as none", 0.49f, "\t\tcongested\r\n", "Date, Hour, TOU,101_103_1"},
        {"one and a half to two", 1.5f, "\t\tCongested\r\n", "Date, Hour, TOU,101_102_1,101_103_1"},
    };
    ReplayRegistry registry;
    RegisterElementReplays(registry, context, prompt, charts);
    const std::string macro = (dir / "m.rec").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the summary file and removes the previous output, so a header left by
        // the case before cannot pass for this one.
        WriteSummary(c.tch);
        std::filesystem::remove(dir / "L.csv");
        testing::WriteText(macro,
                           std::string("<TransmissionLine Start>\r\n\t@Year:\r\n\t\t2012\r\n\t@Start Date:\r\n"
                                       "\t\t1/1/2012\r\n\t@End Date:\r\n\t\t1/1/2012\r\n\t@Column:\r\n\t\tElement\r\n"
                                       "\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n\t\tL.csv\r\n\t@Variable:\r\n"
                                       "\t\tPower Flow (MW)\r\n\t@Item:\r\n") +
                               c.items + "<TransmissionLine End>\r\n");
        const ReplayOutcome outcome = RunAutomaticOutput(context, registry, macro, false);
        EXPECT_TRUE(outcome) << outcome.error << ReadText((dir / kReplayLogName).string());
        const auto lines = SplitLines(ReadText((dir / "L.csv").string()));
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[4], c.header);
    }
}

// Each replayed item keeps its own Plot mark, whatever place the sorted
// selection gives it: only the row marked "Yes" is charted.
TEST_F(LineViewTest, ReplayedItemsKeepTheirPlotMarks) {
    WriteSummary(0);
    ReplayRegistry registry;
    RegisterElementReplays(registry, context, prompt, charts);
    const std::string macro = (dir / "m.rec").string();
    // The items are given as 9, then 8, while the selection puts 102_103 before 101_103. Marks
    // handed out by place would chart the wrong line; the last field of each item has to travel
    // with its row.
    testing::WriteText(macro,
                       "<TransmissionLine Start>\r\n\t@Year:\r\n\t\t2012\r\n\t@Start Date:\r\n\t\t1/1/2012\r\n"
                       "\t@End Date:\r\n\t\t1/1/2012\r\n\t@Show Limit:\r\n\t\t0\r\n\t@Aggregation Option:\r\n\t\tNo Aggregation\r\n"
                       "\t@Plot Option:\r\n\t\tChronological\r\n\t@Export:\r\n\t\tPlot\r\n\t@File Name:\r\n"
                       "\t\tLine.bmp\r\n\t@Variable:\r\n\t\tPower Flow (MW)\r\n\t@Item:\r\n"
                       "\t\t9,101,A,103,C,1,0,0,Yes\r\n\t\t8,102,B,103,C,a,0,0,No\r\n<TransmissionLine End>\r\n");
    const std::size_t before = charts.shown.size();
    const ReplayOutcome outcome = RunAutomaticOutput(context, registry, macro, false);
    EXPECT_TRUE(outcome) << outcome.error << ReadText((dir / kReplayLogName).string());
    // Exactly one new request is expected, and the size check on its names then shows that the row
    // marked "No" added no curve to it.
    ASSERT_EQ(charts.shown.size(), before + 1) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    ASSERT_EQ(charts.shown.back().names.size(), 1u);
    EXPECT_NE(charts.shown.back().names[0].find("101_103_1"), std::string::npos) << charts.shown.back().names[0];
}

// A study over the turn of the year (one day in each year), `trials` Monte
// Carlo trials: line 1 flows 10 MW in 2012 (trial t: 10 t) with one
// congested hour, 30 MW in 2013; line 3 has no limit.
class LineSummaryTest : public LineViewTest {
public:
    // `circuit` is line 1's circuit in the files and in its row.
    void WriteYears(int trials, const std::string& circuit = "1") {
        testing::WriteText((dir / "SimulationControl.txt").string(),
                           testing::ControlText(trials > 1 ? 1 : 0, trials, "12/31/2012", "1/1/2013", "11111111",
                                                "1011"));
        settings = StudySettings::Read(dir.string(), ElementKind::Line);
        for (int y : {2012, 2013}) {
            testing::ResultBytes h;
            // Each year's file covers a single day, 12/31 in 2012 and 1/1 in 2013, matching the
            // range in the control file.
            h.Header(y, y == 2012 ? 12 : 1, y == 2012 ? 31 : 1, y, y == 2012 ? 12 : 1, y == 2012 ? 31 : 1)
                .I32(3)
                .Branch(101, 102, circuit, 100)
                .Branch(102, 103, "a", 50)
                .Branch(101, 103, "1", 0);
            for (int t = 1; t <= trials; ++t)
                for (int r = 0; r < 24; ++r) {
                    // Only the 2012 flow depends on the trial: trial 2 has 20 MW in 2012 and 30 MW
                    // in 2013, which gives a study mean of 25.
                    const float flow = y == 2012 ? 10.0f * static_cast<float>(t) : 30.0f;
                    h.Floats({flow, y == 2012 && r == 3 ? 5.0f : 0.0f, 1, -20, 0, 0, 7, 0, 0});
                }
            h.Save(settings.HourlyPath(y));
        }
        options = std::make_unique<PlotOptions>(ElementKind::Line, settings.map, settings.TrialChoices());
        model->SetAvailable({{{"7", "101", "A", "102", "B", circuit, "1", "5"}, ""},
                             {{"9", "101", "A", "103", "C", "1", "0", "0"}, ""}});
        model->Add({0, 1});
    }
};

// The summary record's circuit is two characters: a one-character circuit
// is written with a blank after it in the yearly, monthly and study rows,
// a two-character one as it stands.
TEST_F(LineSummaryTest, CircuitsAreWrittenTwoCharactersWide) {
    struct Case {
        std::string circuit, written;
    };
    for (const Case& c : {Case{"1", "1 "}, Case{"12", "12"}}) {
        WriteYears(1, c.circuit);
        struct Export {
            bool monthly, study;
            std::size_t row;  // the first data row
        };
        // The data start one row later in the monthly file because of its "Month:" line.
        for (const Export& e : {Export{false, false, 5}, Export{true, false, 6}, Export{false, true, 5}}) {
            ViewServices s = Services((dir / "summary.csv").string());
            ASSERT_TRUE(line_view::ExportSummary(View(), s, e.monthly, e.study));
            const auto lines = SplitLines(ReadText(s.autoOutputPath));
            ASSERT_GT(lines.size(), e.row + 1);
            // "101,A,102,B," is 12 characters long; the 13th is the comma after the circuit, which
            // shows that the field ends there and has no further blanks.
            EXPECT_EQ(lines[e.row].substr(0, 13 + c.written.size()), "101,A,102,B," + c.written + ",")
                << c.circuit << " " << e.monthly << e.study;
            EXPECT_EQ(lines[e.row + 1].substr(0, 15), "101,A,103,C,1 ,") << e.monthly << e.study;
        }
        // WriteYears selects its two rows again for the next circuit, and the model outlives the
        // loop, so the old selection is dropped here.
        model->RemoveAll();
    }
}

TEST_F(LineSummaryTest, YearlySectionsAndTheStudyMeanOverTheTurnOfTheYear) {
    WriteYears(1);
    ViewServices s = Services((dir / "YearSummary_Branch_.csv").string());
    ASSERT_TRUE(line_view::ExportSummary(View(), s, false, false));
    auto lines = SplitLines(ReadText(s.autoOutputPath));
    const std::string h12 =
        "From_Bus_ID,From_Bus_Name,To_Bus_ID,To_Bus_Name,CKT,Average Power Flow (MW),Shadow Price ($/MW),"
        "Congestion Cost (K$),Congestion Hours (Hrs),Wheeling Charges (K$),Loading Factor, Flow Limit (MW)";
    // A year takes 17 lines: five up to the first column header, two rows, and ten more for the
    // on-peak block and the one after it. Two years make 34.
    ASSERT_GE(lines.size(), 34u);
    EXPECT_EQ(lines[0], "Line Year 2012 Summary");
    EXPECT_EQ(lines[1], "(From 12/31/2012 to 12/31/2012)");
    EXPECT_EQ(lines[3], "======================On-Peak and Off-Peak Mixed======================");
    EXPECT_EQ(lines[4], h12);
    // Money is shown in thousands: the one cost of 5 becomes 0.005 and 24 hours of wheeling at 1
    // become 0.024. The loading factor is the mean flow 10 over the limit 100, with 0.000001 added
    // to the divisor.
    EXPECT_EQ(lines[5], "101,A,102,B,1 ,10,NA,0.005,1,0.024," + GeneralDouble(10 / (100 + 0.000001)) + ",100");
    // No limit: the loading is the flow times a million.
    EXPECT_EQ(lines[6], "101,A,103,C,1 ,7,NA,0,0,0," + GeneralDouble(7 / 0.000001) + ",0");
    EXPECT_EQ(lines[8], "======================On-Peak Only======================");
    EXPECT_EQ(lines[17], "Line Year 2013 Summary");  // the next year's section follows at once
    EXPECT_EQ(lines[18], "(From 1/1/2013 to 1/1/2013)");

    // The study: each year counts once; prices not recorded are 0.
    s.autoOutputPath = (dir / "StudySummary_Branch_.csv").string();
    ASSERT_TRUE(line_view::ExportSummary(View(), s, false, true));
    lines = SplitLines(ReadText(s.autoOutputPath));
    EXPECT_EQ(lines[0], "Line Study Summary");
    EXPECT_EQ(lines[1], "(From 12/31/2012 to 1/1/2013)");
    EXPECT_EQ(lines[3], "=====================On-Peak and Off-Peak Mixed======================");
    // Flow and loading are averaged over the years, (10 + 30) / 2 = 20, while cost, hours and
    // wheeling are summed: 0.005 + 0, 1 + 0 and 0.024 + 0.024 = 0.048.
    EXPECT_EQ(lines[5], "101,A,102,B,1 ,20,0,0.005,1,0.048," +
                            GeneralDouble((10 / (100 + 0.000001) + 30 / (100 + 0.000001)) / 2));

    // Monthly: one month a year, "NA" for the unrecorded price.
    s.autoOutputPath = (dir / "MonthSummary_Branch_.csv").string();
    ASSERT_TRUE(line_view::ExportSummary(View(), s, true, false));
    lines = SplitLines(ReadText(s.autoOutputPath));
    EXPECT_EQ(lines[0], "Line Monthly summary for 2012");
    EXPECT_EQ(lines[4], "Month:,Dec");
    EXPECT_EQ(lines[5], h12);
    EXPECT_EQ(lines[6], "101,A,102,B,1 ,10,NA,0.005,1,0.024," + GeneralDouble(10 / (100 + 0.000001)));
    // On-peak only: Monday's 16 on-peak hours of 7 to 22, each average
    // divided by the hours plus 0.000001; the congested hour 4 is off-peak.
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "======================On-Peak Only======================");
    // The 16 hours at 10 MW add up to 160, and their wheeling of 1 an hour gives 0.016. The small
    // addend in the divisor keeps the average slightly under 10, so the expected text is computed
    // the same way.
    EXPECT_EQ(lines[13].rfind("101,A,102,B,1 ," + GeneralDouble(160 / (16 + 0.000001)) + ",NA,0,0,0.016,", 0), 0u)
        << lines[13];
}

// A section that cannot be written is told with its writer's name and the
// export goes on with the next year (or trial); nothing counts as written.
TEST_F(LineSummaryTest, ASectionThatCannotBeWrittenIsToldAndTheNextYearFollows) {
    WriteYears(1);
    const std::filesystem::path folder = dir / "taken.csv";  // a folder: no file can take its name
    std::filesystem::create_directories(folder);
    for (const bool study : {false, true}) {
        prompt.ClearShown();
        opened.clear();
        ViewServices s = Services(folder.string());
        // Starts with text in it, so finding it empty afterwards proves that the export cleared it
        // and did not merely leave it alone.
        std::string written = "x";
        EXPECT_FALSE(line_view::ExportSummary(View(), s, false, study, &written));
        const auto messages = prompt.Messages();
        ASSERT_EQ(messages.size(), study ? 1u : 2u);  // one section per year, one per trial for the study
        // Only the beginning is compared, since the text after "Err=" depends on the error
        // reported.
        for (const auto& m : messages)
            EXPECT_EQ(m.rfind(study ? "Error occured in PlotLine:StudyOutput().\r\nErr="
                                    : "Error occured in PlotLine:MonthYearOutput().\r\nErr=",
                              0),
                      0u)
                << m;
        EXPECT_TRUE(written.empty());
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(LineSummaryTest, AllTrialsMakeOneSectionPerDraw) {
    WriteYears(3);
    options->trial = "All";
    ViewServices s = Services((dir / "study.csv").string());
    ASSERT_TRUE(line_view::ExportSummary(View(), s, false, true));
    const auto lines = SplitLines(ReadText(s.autoOutputPath));
    std::vector<std::size_t> draws;
    // Keeps the index of each draw's name line. The ruler line stands just before it and, for
    // later draws, an empty line before that, hence the - 2 below.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("Monte Carlo Simulation Draw #", 0) == 0) draws.push_back(i);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(lines[0], "===============================");
    EXPECT_EQ(lines[1], "Monte Carlo Simulation Draw #1");
    EXPECT_EQ(lines[draws[2]], "Monte Carlo Simulation Draw #3");
    EXPECT_EQ(lines[draws[1] - 2], "");  // an empty line before each later draw
    // Trial 2 flows 20 MW in 2012: the study mean (20 + 30) / 2.
    EXPECT_EQ(lines[draws[1] + 7].substr(0, 18), "101,A,102,B,1 ,25,");
    // The proposed names carry the trial text.
    options->trial = "2";
    prompt.QueuePath((dir / "x.csv").string());
    ViewServices dialog = Services();
    ASSERT_TRUE(line_view::ExportSummary(View(), dialog, false, true));
    // Only the last entry matters: the first export was given its path in advance and opens
    // nothing, while this one took its path from the dialog.
    EXPECT_EQ(opened.back(), (dir / "x.csv").string());
}

// Every trial at once is no trial number: both hourly exports ask for their
// file, then end with the error report and write nothing.
TEST_F(LineSummaryTest, HourlyExportsOfEveryTrialAtOnceEndWithTheErrorReport) {
    WriteYears(3);
    options->trial = "All";
    // One box and several boxes give different hourly layouts, so the refusal is checked for both.
    for (const bool several : {false, true}) {
        model->RemoveAll();
        model->Add({0});
        if (several) Check({0, 2});
        else Check({0});
        const std::string out = (dir / "all.csv").string();
        prompt.ClearShown();
        prompt.QueuePath(out);
        ViewServices s = Services();
        // The state is built by hand because View() asks for 1/1/2012, and the 2012 file of this
        // run holds 12/31 alone.
        EXPECT_FALSE(line_view::ExportHourly(ViewState{settings, *options, *model, 2012, OleDateTime(2012, 12, 31),
                                                       OleDateTime(2012, 12, 31)},
                                             s));
        const auto& shown = prompt.Shown();
        // The order of the two prompts is the point: the trial is refused after the path was
        // chosen, yet no file may appear at that path.
        ASSERT_EQ(shown.size(), 2u) << several;
        EXPECT_EQ(shown[0].kind, ShownPrompt::Kind::SaveFile);
        EXPECT_EQ(shown[1].text, "13 Type mismatch: trial 'All' is not a single trial.");
        EXPECT_EQ(shown[1].icon, MsgIcon::None);
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_TRUE(opened.empty());
    }
}

// A summary export gives the pointer back before its file opens, also when a
// year's file is missing and the export ends with what it wrote.
TEST_F(LineSummaryTest, PointerComesBackBeforeTheSummaryFileOpens) {
    WriteYears(1);
    // The round with both files has to come first, since removing the 2013 file is not undone.
    for (const bool missingYear : {false, true}) {
        if (missingYear) std::filesystem::remove(settings.HourlyPath(2013));
        opened.clear();
        prompt.ClearShown();
        prompt.QueuePath((dir / "year.csv").string());
        ViewServices s = Services();
        std::vector<std::string> steps;
        s.hourglass = [&](bool on) { steps.push_back(on ? "busy" : "normal"); };
        s.openFile = [&](const std::string& p) {
            opened.push_back(p);
            steps.push_back("open");
        };
        // With 2013 gone the export returns false, but the 2012 section is already written and the
        // file is still opened. A false result therefore does not mean that no file exists.
        EXPECT_EQ(line_view::ExportSummary(View(), s, false, false), !missingYear);
        EXPECT_EQ(steps, (std::vector<std::string>{"busy", "normal", "open"})) << missingYear;
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(SplitLines(ReadText(opened[0]))[0], "Line Year 2012 Summary");
        if (missingYear) {
            ASSERT_EQ(prompt.Messages().size(), 1u);
            EXPECT_EQ(prompt.Messages()[0].rfind("53 File not found", 0), 0u) << prompt.Messages()[0];
        }
    }
}

TEST_F(LineViewTest, RecordedExportsReplayToTheSameBytes) {
    WriteSummary(1);
    Refresh();
    model->Add({0, 2});
    // A setting other than the one in the first exports: if the recording left the layout out, the
    // replayed hourly file would differ.
    options->hourlyLayout = 1;
    const std::string macro = (dir / "rec.rec").string();
    // The stream and the flag are both set before the first export, so both exports land in one
    // macro.
    context.RecordingStream = std::make_shared<std::ofstream>(macro, std::ios::binary);
    context.IsRecording = true;
    ViewServices s = Services();
    // The paths come from the dialog while recording. None is queued for the replay, which has to
    // take the file names from the macro.
    prompt.QueuePath((dir / "Hourly.csv").string());
    ASSERT_TRUE(line_view::ExportHourly(View(), s));
    prompt.QueuePath((dir / "Study.csv").string());
    ASSERT_TRUE(line_view::ExportSummary(View(), s, false, true));
    // Recording has to end before the macro is read, because text still held in the stream's
    // buffer would not be in the file yet.
    context.StopRecording();
    const std::string hourly = ReadText((dir / "Hourly.csv").string());
    const std::string study = ReadText((dir / "Study.csv").string());
    // The bytes are already kept in memory; with the files gone, a replay that writes nothing
    // gives empty text and fails the comparison.
    std::filesystem::remove(dir / "Hourly.csv");
    std::filesystem::remove(dir / "Study.csv");
    const std::string recorded = ReadText(macro);
    EXPECT_NE(recorded.find("<TransmissionLine Start>"), std::string::npos);

    ReplayRegistry registry;
    RegisterElementReplays(registry, context, prompt, charts);
    EXPECT_TRUE(RunAutomaticOutput(context, registry, macro, false)) << ReadText((dir / kReplayLogName).string());
    EXPECT_EQ(ReadText((dir / "Hourly.csv").string()), hourly);
    EXPECT_EQ(ReadText((dir / "Study.csv").string()), study);
}

}  // namespace
}  // namespace tq::app
