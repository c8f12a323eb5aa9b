// The nomogram view on a small written result file: the chart with the
// hourly limit, names matched without case, the hourly exports and the
// replayed blocks (missing files, CONGESTED).
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <tuple>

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

// Runs the nomogram views and the macro replay against result files written by hand, and compares
// charts, export text, messages and callbacks with expected values. The fixture writes a control
// file and a one-day hourly file, reads the settings from that folder, and builds the element list
// and the plot options on top of them. A test then changes the list, the boxes or the files,
// passes View() and Services() to a view function, and looks at what the scripted prompt, the
// recorded charts and the output file hold. Files are read back as raw bytes, so the expected
// texts include their \r\n line ends.
std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class NomogramViewTest : public ::testing::Test {
public:
    // The order matters: the control file must exist before StudySettings::Read, the hourly path
    // comes from the settings, and the plot options are built from the settings' variable map and
    // trial choices.
    void SetUp() override {
        // The process id and the test's name go into the folder name, so tests running side by
        // side do not share or delete each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("tq_nomoview_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The database lives in memory with two empty tables, so the result files in the folder
        // carry the data the tests compare.
        context.CaseConnection.Open(":memory:", db::OpenMode::Create);
        context.CaseConnection.ExecuteScript(
            "CREATE TABLE Holiday(Date TEXT);"
            "CREATE TABLE SimulationControl(ParameterID INTEGER, Name TEXT, Value INTEGER);");
        context.CasePath = dir.string();
        tou.SetWindows(7, 23, 0, 0, 0, 0, 6, false);
        tou.SetHolidays({});
        testing::WriteText((dir / "SimulationControl.txt").string(),
                           testing::ControlText(0, 1, "1/1/2012", "1/1/2012"));
        settings = StudySettings::Read(dir.string(), ElementKind::Nomogram);
        // After the header come the number of nomograms and one directory record for each: its
        // number, a 50-byte name and its limit. North's record is spelled out field by field to
        // put bytes behind the NUL; the length 10 keeps them in the string (5 letters, the NUL, 4
        // more). South's comes from the helper.
        testing::ResultBytes h;
        // The name field holds bytes after its NUL that mean nothing.
        h.Header(2012, 1, 1, 2012, 1, 1).I32(2).I32(1).Field(std::string("North\0junk", 10), 50).F32(100);
        h.Nomogram(2, "South", 80);
        // One record per hour, four floats per nomogram: flow, shadow price, congestion cost and
        // hourly limit. North's flow is 50 plus the record index, its cost is 9 in record 1 alone,
        // and its limit falls from 100 to 90 at record 12; South stays at 10, 0, 0, 80.
        for (int r = 0; r < 24; ++r) {
            const float x = static_cast<float>(r);
            h.Floats({50 + x, 2, r == 1 ? 9.0f : 0.0f, r < 12 ? 100.0f : 90.0f, 10, 0, 0, 80});
        }
        h.Save(settings.HourlyPath(2012));
        model = std::make_unique<ElementListModel>(ElementKind::Nomogram);
        // The list spells the names NORTH and south while the file has North and South, so a view
        // that compared case would find neither.
        model->SetAvailable({{{"1", "NORTH", "01", "9.00"}, ""}, {{"2", "south", "00", "0.00"}, ""}});
        // Both rows are selected and start out marked for plotting; TogglePlot(1) in the chart
        // test takes the second mark away again.
        model->Add({0, 1});
        options = std::make_unique<PlotOptions>(ElementKind::Nomogram, settings.map, settings.TrialChoices());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Built anew at each call from the current settings, options and model, so a test may replace
    // those members and the next View() follows. Start and end are the same day, which gives 24
    // hourly records.
    ViewState View() {
        return ViewState{settings, *options, *model, 2012, OleDateTime(2012, 1, 1), OleDateTime(2012, 1, 1)};
    }
    // With a path in out the export writes there without a dialog; with an empty one it asks the
    // prompt, so the test has to queue a path first. Callbacks such as hourglass, openFile and
    // progressEnd are set on the returned object.
    ViewServices Services(const std::string& out = {}) {
        return ViewServices{context, prompt, charts, tou, {}, {}, out, {}};
    }

    std::filesystem::path dir;
    AppContext context;
    TimeOfUse tou;
    ScriptedPrompt prompt;
    RecordedChartWindows charts;
    StudySettings settings;
    // The model and the options are held by pointer because they can be built only after SetUp has
    // read the settings.
    std::unique_ptr<ElementListModel> model;
    std::unique_ptr<PlotOptions> options;
};

TEST_F(NomogramViewTest, ChartFollowsTheHourlyLimitAndAggregates) {
    ViewServices s = Services();
    // Takes south out of the chart, which leaves NORTH's flow and, with the limit box checked,
    // NORTH's limit as a second curve.
    model->TogglePlot(1);
    options->limit.checked = true;
    ASSERT_TRUE(nomogram_view::Plot(View(), s));
    const PlotRequest& r = charts.shown.back();
    ASSERT_EQ(r.names, (std::vector<std::string>{"NORTH", "Limit of Nomogram 'NORTH'"}));
    EXPECT_EQ(r.DataPoints(), 24);
    // Point 3 is the record of the fourth hour: 50 + 3 = 53.
    EXPECT_FLOAT_EQ(r.curves[0][3], 53.0f);
    EXPECT_FLOAT_EQ(r.curves[1][11], 100.0f);
    EXPECT_FLOAT_EQ(r.curves[1][12], 90.0f);  // a step where the limit changes

    // Marks south again for the sum. The limit box is still checked, yet the aggregated chart has
    // a single curve; its first point is 50 + 10 = 60.
    model->TogglePlot(1);
    options->aggregation = kSum;
    ASSERT_TRUE(nomogram_view::Plot(View(), s));
    EXPECT_EQ(charts.shown.back().names, std::vector<std::string>{"Sum of Nomogram 'NORTH' and 'south'"});
    EXPECT_FLOAT_EQ(charts.shown.back().curves[0][0], 60.0f);
}

TEST_F(NomogramViewTest, HourlyExportsAndTheirRefusals) {
    ViewServices s = Services((dir / "n.csv").string());
    int pointerCalls = 0;  // the hourly exports keep the normal pointer
    s.hourglass = [&](bool) { ++pointerCalls; };
    // The boxes stand for flow, shadow price and congestion cost in that order, so this exports
    // the cost of both nomograms, one column each.
    options->checked = {false, false, true};
    ASSERT_TRUE(nomogram_view::ExportHourly(View(), s));
    std::string text = Text(s.autoOutputPath);
    // Cutting the text at hour 3 compares the heading and two rows. Hours are printed from 1, so
    // the cost of 9 in record 1 appears in the row of hour 2.
    EXPECT_EQ(text.substr(0, text.find("1/1/2012,3,")),
              "Nomogram Hourly 'Congestion Cost ($)' Data for Year 2012\r\n\r\n"
              "(From the first hour of 1/1/2012 to the last hour of 1/1/2012. Column identifier -- NomogramName)"
              "\r\n\r\nDate, Hour, TOU,NORTH,south\r\n1/1/2012,1,OffPeak,0,0\r\n1/1/2012,2,OffPeak,9,0\r\n");

    // Two boxes with two selected nomograms are refused; once Remove takes south out, the same
    // boxes give one column per variable. The second export replaces the file at the same path, so
    // its text starts with the new heading.
    options->checked = {true, true, false};
    prompt.ClearShown();
    EXPECT_FALSE(nomogram_view::ExportHourly(View(), s));
    EXPECT_EQ(prompt.Messages(),
              std::vector<std::string>{"Only one item can be selected with exporting multiple variables."});
    model->Remove({1});
    ASSERT_TRUE(nomogram_view::ExportHourly(View(), s));
    text = Text(s.autoOutputPath);
    EXPECT_EQ(text.substr(0, text.find("1/1/2012,2,")),
              "Nomogram 'NORTH' Hourly Data for Year 2012\r\nFrom the first hour of 1/1/2012 to the last hour of "
              "1/1/2012\r\n\r\nDate, Hour, TOU,Nomogram Flow (MW),Shadow Price ($/MW)\r\n1/1/2012,1,OffPeak,50,2\r\n");
    EXPECT_EQ(pointerCalls, 0);
}

// An export that fails tells its error with the normal pointer: the summary
// gives back its hourglass first, the hourly exports never show one.
TEST_F(NomogramViewTest, ExportErrorsAreToldWithTheNormalPointer) {
    using Hook = std::vector<std::pair<bool, std::size_t>>;  // on/off, messages shown by then
    // Several variables need a single selected nomogram, so this resets the selection and checks
    // every box. Those changes stay in the fixture for whatever runs next, which is why the
    // selection is built again before the failing round.
    const auto several = [&](ViewServices& s) {
        model->RemoveAll();
        model->Add({0});
        options->checked.assign(options->checked.size(), true);
        return nomogram_view::ExportHourly(View(), s);
    };
    // Each entry names an export, runs it, and lists the pointer changes expected of it. For the
    // yearly one, {false, 0} means the pointer was given back while no message had been shown yet.
    const std::vector<std::tuple<const char*, std::function<bool(ViewServices&)>, Hook>> exports = {
        {"hourly", [&](ViewServices& s) { return nomogram_view::ExportHourly(View(), s); }, {}},
        {"several", several, {}},
        {"yearly", [&](ViewServices& s) { return nomogram_view::ExportSummary(View(), s, false, false); },
         {{true, 0}, {false, 0}}},
    };
    // A written hourly export leaves the pointer alone as well.
    options->checked.assign(options->checked.size(), false);
    options->checked[0] = true;
    for (const auto& [name, run, expected] : exports) {
        // The summary does change the pointer, so it is left out of this round, which covers the
        // hourly exports that succeed.
        if (std::string(name) == "yearly") continue;
        SCOPED_TRACE(std::string("written ") + name);
        ViewServices s = Services((dir / "written.csv").string());
        Hook hook;
        s.hourglass = [&](bool on) { hook.emplace_back(on, prompt.Messages().size()); };
        prompt.ClearShown();
        EXPECT_TRUE(run(s)) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
        EXPECT_EQ(hook, expected);
    }
    // With the hourly file gone all three exports fail, and each has to tell exactly one error
    // that names the file.
    std::filesystem::remove(settings.HourlyPath(2012));
    model->RemoveAll();
    model->Add({0, 1});
    options->checked.assign(options->checked.size(), false);
    options->checked[0] = true;
    for (const auto& [name, run, expected] : exports) {
        SCOPED_TRACE(name);
        ViewServices s = Services((dir / "out.csv").string());
        Hook hook;
        s.hourglass = [&](bool on) { hook.emplace_back(on, prompt.Messages().size()); };
        prompt.ClearShown();
        EXPECT_FALSE(run(s));
        ASSERT_EQ(prompt.Messages().size(), 1u);
        EXPECT_NE(prompt.Messages()[0].find("HourlyNomogram_2012.bin"), std::string::npos) << prompt.Messages()[0];
        EXPECT_EQ(hook, expected);
    }
}

// The bar of an hourly export goes after the file opens with one variable
// and before it with several; an export that fails hides its bar (and gives
// the pointer back) before it tells the error.
TEST_F(NomogramViewTest, ExportBarAroundTheOpeningAndTheErrors) {
    std::vector<std::string> events;
    // Each event carries the number of messages shown so far. With "bar@0" the bar was hidden
    // before the error box; "bar@1" would mean it was still up behind the box.
    const auto hooked = [&](ViewServices& s) {
        s.openFile = [&](const std::string&) { events.push_back("open"); };
        s.progressEnd = [&] { events.push_back("bar@" + std::to_string(prompt.Messages().size())); };
        s.hourglass = [&](bool on) {
            events.push_back(std::string(on ? "on@" : "off@") + std::to_string(prompt.Messages().size()));
        };
    };
    struct Case {
        const char* name;
        std::vector<bool> boxes;
        bool summary;
        bool fileThere;
        std::vector<std::string> events;
    };
    // With the file there, a single variable reports the opening and no earlier hiding of the bar,
    // while several variables hide the bar first. Without the file nothing is opened, so no case
    // of that kind has an "open" event.
    const Case cases[] = {
        {"one variable", {true, false, false}, false, true, {"open"}},
        {"several variables", {true, true, false}, false, true, {"bar@0", "open"}},
        {"one variable, no file", {true, false, false}, false, false, {"bar@0"}},
        {"several variables, no file", {true, true, false}, false, false, {"bar@0"}},
        {"yearly, no file", {true, false, false}, true, false, {"on@0", "bar@0", "off@0"}},
    };
    const std::string bin = settings.HourlyPath(2012);
    // The cases remove the hourly file, so a copy is kept to restore it from. The target is
    // removed first in each round because copy_file reports an error when it already exists.
    const std::string kept = bin + ".kept";
    std::filesystem::copy_file(bin, kept);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(bin);
        if (c.fileThere) std::filesystem::copy_file(kept, bin);
        model->RemoveAll();
        model->Add({0});
        options->checked = c.boxes;
        events.clear();
        prompt.ClearShown();
        ViewServices s = Services();
        hooked(s);
        prompt.QueuePath((dir / "out.csv").string());
        const bool done = c.summary ? nomogram_view::ExportSummary(View(), s, false, false)
                                    : nomogram_view::ExportHourly(View(), s);
        EXPECT_EQ(done, c.fileThere);
        EXPECT_EQ(prompt.Messages().size(), c.fileThere ? 0u : 1u);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(NomogramViewTest, ReplayedBlocksWithoutFilesAndWithCongestedItems) {
    ReplayRegistry registry;
    RegisterElementReplays(registry, context, prompt, charts);
    const std::string macro = (dir / "m.rec").string();
    const std::string plot =
        "<Nomogram Start>\r\n\t@Year:\r\n\t\t2012\r\n"
        "\t@Start Date:\r\n\t\t1/1/2012\r\n\t@End Date:\r\n\t\t1/1/2012\r\n"
        "\t@Show Limit:\r\n\t\t1\r\n\t@Export:\r\n\t\tPlot\r\n"
        "\t@File Name:\r\n\t\tN.bmp\r\n\t@Variable:\r\n\t\tNomogram Flow (MW)\r\n\t@Item:\r\n\t\tCONGESTED\r\n"
        "<Nomogram End>\r\n";
    testing::WriteText(macro, plot + "<BUS Start>\r\n<BUS End>\r\n");
    // No summary file: the block is skipped with its line and the next runs.
    EXPECT_FALSE(RunAutomaticOutput(context, registry, macro, false));
    // The first 99 characters are the nomogram's line (85), its line end (2) and the first 12 of
    // the next line, which shows that the BUS block ran too and noted its own missing files.
    EXPECT_EQ(Text((dir / kReplayLogName).string()).substr(0, 99),
              "Binary files for Nomogram data do not exist. Output for Nomogram cannot be completed.\r\nBinary files");
    // The summary file has the same header and directory, then five floats per nomogram. Only
    // North's are not all zero, so CONGESTED picks North and leaves South out.
    testing::ResultBytes sum;
    sum.Header(2012, 1, 1, 2012, 1, 1).I32(2).Nomogram(1, "North", 100).Nomogram(2, "South", 80);
    sum.Floats({1, 0.009f, 0, 0, 0, 0, 0, 0, 0, 0});
    sum.Save(settings.SummaryPath(2012));
    testing::WriteText(macro, plot);
    // The replay counts as complete although no chart appears: the refusal went to the prompt, not
    // to the log.
    EXPECT_TRUE(RunAutomaticOutput(context, registry, macro, false)) << Text((dir / kReplayLogName).string());
    // The congested nomogram is selected without a Plot mark, so the chart
    // is refused with its message.
    EXPECT_TRUE(charts.shown.empty());
    EXPECT_EQ(prompt.Messages().back(), "Please select nomograms to plot!");
    // An hourly export of the congested ones holds North only.
    testing::WriteText(macro, "<Nomogram Start>\r\n"
                              "\t@Year:\r\n\t\t2012\r\n\t@Start Date:\r\n\t\t1/1/2012\r\n\t@End Date:\r\n\t\t1/1/2012\r\n"
                              "\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n\t\tN.csv\r\n"
                              "\t@Variable:\r\n\t\tShadow Price ($/MW)\r\n\t@Item:\r\n\t\tcongested\r\n"
                              "<Nomogram End>\r\n");
    EXPECT_TRUE(RunAutomaticOutput(context, registry, macro, false));
    EXPECT_NE(Text((dir / "N.csv").string()).find("Date, Hour, TOU,North\r\n1/1/2012,1,OffPeak,2\r\n"),
              std::string::npos);
}

TEST_F(NomogramViewTest, MonthlySummaryOnTheDirectoryLimit) {
    ViewServices s = Services((dir / "m.csv").string());
    // The two flags are monthly and study; with both false the summary is the yearly one.
    ASSERT_TRUE(nomogram_view::ExportSummary(View(), s, true, false));
    const std::string text = Text(s.autoOutputPath);
    // North's loading is the mean of flow / 100 over the day, about 0.615, although the hourly
    // limit drops to 90 at noon. The tiny addend has to be in the expected value too, because the
    // text is compared digit for digit.
    double loading = 0;
    for (int h = 0; h < 24; ++h) loading += (50.0 + h) / (100 + 0.00000001);
    // One congested hour (cost 9 > 0), cost in k$, loading on the directory limit 100.
    EXPECT_NE(text.find("Nomogram Monthly summary for 2012\r\n(From 1/1/2012 to 1/1/2012)\r\n\r\n"
                        "=====================On-Peak and Off-Peak Mixed======================\r\nMonth:,Jan\r\n"
                        "Nomogram Name,Average Power Flow (MW),Shadow Price ($/MW),Congestion Cost (k$),"
                        "Congestion Hours (Hrs),Loading Factor\r\nNorth,61.5,2,0.009,1," +
                        GeneralDouble(loading / 24) + "\r\nSouth,10,0,0,0," + GeneralDouble(10 / (80 + 0.00000001)) + "\r\n"),
              std::string::npos)
        << text;
    // Without Monte Carlo the offered names keep the "_" before ".csv".
    ViewServices dialog = Services();
    // No output path is set here, so each summary asks for one, and the last box shown holds the
    // file name it proposed.
    for (const auto& [monthly, study, name] :
         std::vector<std::tuple<bool, bool, std::string>>{{false, true, "StudySummary_Nomogram_.csv"},
                                                          {true, false, "MonthSummary_Nomogram_.csv"},
                                                          {false, false, "YearSummary_Nomogram_.csv"}}) {
        prompt.QueuePath((dir / "d.csv").string());
        ASSERT_TRUE(nomogram_view::ExportSummary(View(), dialog, monthly, study));
        EXPECT_EQ(prompt.Shown().back().proposedName, name);
    }
}

// Several variables of a nomogram named twice in the file come from its
// first directory record.
TEST_F(NomogramViewTest, SeveralVariablesFromTheFirstRecordOfTheName) {
    // Replaces the fixture's file with one whose two names differ only in case. The second record
    // has 70 and 3 where the first has 50 and 2, so the export shows which record was read.
    testing::ResultBytes h;
    h.Header(2012, 1, 1, 2012, 1, 1).I32(2).Nomogram(1, "North", 100).Nomogram(2, "north", 90);
    for (int r = 0; r < 24; ++r) h.Floats({50, 2, 0, 100, 70, 3, 0, 90});
    h.Save(settings.HourlyPath(2012));
    model->RemoveAll();
    model->Add({0});
    options->checked = {true, true, false};
    ViewServices s = Services((dir / "several.csv").string());
    ASSERT_TRUE(nomogram_view::ExportHourly(View(), s));
    const std::string text = Text(s.autoOutputPath);
    EXPECT_NE(text.find("Shadow Price ($/MW)\r\n1/1/2012,1,OffPeak,50,2\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(",70,3"), std::string::npos) << text;
}

// The summaries give the pointer back before their file is opened.
TEST_F(NomogramViewTest, SummariesOpenTheirFileWithTheNormalPointer) {
    for (const auto& [monthly, study] : std::vector<std::pair<bool, bool>>{{true, false}, {false, false}, {false, true}}) {
        SCOPED_TRACE(study ? "study" : monthly ? "monthly" : "yearly");
        ViewServices s = Services();
        std::vector<std::string> events;
        s.hourglass = [&](bool on) { events.push_back(on ? "on" : "off"); };
        s.openFile = [&](const std::string& path) { events.push_back("open " + path); };
        const std::string path = (dir / "opened.csv").string();
        prompt.QueuePath(path);
        ASSERT_TRUE(nomogram_view::ExportSummary(View(), s, monthly, study));
        // The pointer has to be back before the file opens, so "off" must stand between "on" and
        // the path.
        EXPECT_EQ(events, (std::vector<std::string>{"on", "off", "open " + path}));
    }
}

// A nomogram missing from a year's file keeps the name an earlier file gave
// it: under "All" the second trial's first year names it after the first
// trial's second year did.
TEST_F(NomogramViewTest, SummaryRowsKeepTheNameAnEarlierFileGave) {
    // Two trials over two years. The settings are read again and the options rebuilt from them, as
    // the trial choices, "All" among them, depend on this file.
    testing::WriteText((dir / "SimulationControl.txt").string(), testing::ControlText(1, 2, "1/1/2012", "1/1/2013"));
    settings = StudySettings::Read(dir.string(), ElementKind::Nomogram);
    testing::ResultBytes first;
    first.Header(2012, 1, 1, 2012, 1, 1).I32(1).Nomogram(1, "North", 100);
    // 48 records are 24 hours for each of the two trials. The 2012 file knows one nomogram and so
    // has four floats per record; the 2013 file knows two and has eight.
    for (int r = 0; r < 48; ++r) first.Floats({50, 2, 0, 100});
    first.Save(settings.HourlyPath(2012));
    testing::ResultBytes second;
    second.Header(2013, 1, 1, 2013, 1, 1).I32(2).Nomogram(1, "North", 100).Nomogram(2, "South", 80);
    for (int r = 0; r < 48; ++r) second.Floats({50, 2, 0, 100, 10, 0, 0, 80});
    second.Save(settings.HourlyPath(2013));
    options = std::make_unique<PlotOptions>(ElementKind::Nomogram, settings.map, settings.TrialChoices());
    options->trial = "All";
    ViewServices s = Services((dir / "y.csv").string());
    ASSERT_TRUE(nomogram_view::ExportSummary(View(), s, false, false)) << prompt.Messages().back();
    const std::string text = Text(s.autoOutputPath);
    const std::size_t draw2 = text.find("Monte Carlo Simulation Draw #2");
    ASSERT_NE(draw2, std::string::npos) << text;
    // Each piece runs up to the next 2013 heading, so it holds just the 2012 section of its trial.
    const std::string trial1 = text.substr(0, text.find("Nomogram Year 2013 Summary"));
    const std::string trial2 = text.substr(draw2, text.find("Nomogram Year 2013 Summary", draw2) - draw2);
    EXPECT_NE(trial1.find("Nomogram Year 2012 Summary"), std::string::npos) << text;
    // In the first trial no file read so far has named the second nomogram, so its row starts with
    // an empty name. By the second trial the 2013 file has named it South, and the same row
    // carries that name with its zeros.
    EXPECT_NE(trial1.find("\r\n,0,0,0,0,0\r\n"), std::string::npos) << trial1;
    EXPECT_EQ(trial1.find("South"), std::string::npos) << trial1;
    EXPECT_NE(trial2.find("Nomogram Year 2012 Summary"), std::string::npos) << text;
    EXPECT_NE(trial2.find("\r\nSouth,0,0,0,0,0\r\n"), std::string::npos) << trial2;
}

}  // namespace
}  // namespace tq::app
