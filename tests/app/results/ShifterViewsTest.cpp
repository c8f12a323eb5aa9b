// The phase shifter and DC line views on small written result files: the
// chart with the shifter's angle limits (none for DC lines), the hourly
// exports and the replayed PAR and HVDC blocks.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "ResultFixture.h"
#include "app/core/results/ElementReplays.h"
#include "app/core/results/ElementViews.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/prompt/Prompt.h"

namespace tq::app {
namespace {

// Reads in binary mode so that the "\r\n" line ends the tests compare arrive unchanged. A file
// that cannot be opened gives an empty string, so a missing output shows up as a failed comparison
// rather than an exception.
std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every test gets its own folder, an in-memory case database, and one day of hourly results for
// one shifter and one DC line. The tests then change the options, the list or the control file and
// call the shifter_view functions through View() and Services().
class ShifterViewTest : public ::testing::Test {
public:
    // The order matters: the control file must exist before the study settings are read, and the
    // settings give both the result file paths and the variable map and trial choices of the
    // options.
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir = std::filesystem::temp_directory_path() /
              ("tq_shiftview_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run can leave a folder under the same process id, and its old outputs must not
        // be read as new ones.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        context.CaseConnection.Open(":memory:", db::OpenMode::Create);
        // Branch 7 joins buses 101 and 102 and is the shifter; branch 8 joins 102 and 103 and is
        // the DC line. Its circuit is 'A' here but "a" in the result file, which lets a test match
        // the two without regard to case. Holiday stays empty.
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
            "INSERT INTO Branch VALUES (7,101,102,'1'),(8,102,103,'A');");
        context.CasePath = dir.string();
        tou.SetWindows(7, 23, 0, 0, 0, 0, 6, false);
        tou.SetHolidays({});
        // A study of a single day, 1/1/2012, which is also the period of both result files.
        testing::WriteText((dir / "SimulationControl.txt").string(),
                           testing::ControlText(0, 1, "1/1/2012", "1/1/2012"));
        shifter = StudySettings::Read(dir.string(), ElementKind::Shifter);
        dc = StudySettings::Read(dir.string(), ElementKind::DCLine);
        testing::ResultBytes h;
        // Circuit "1" followed by a NUL; limits 1, 2, 3, 4 (angles, flows).
        h.Header(2012, 1, 1, 2012, 1, 1).I32(1).Shifter(101, 102, "1");
        // The angle rises by one each hour, from 0.5 in hour 1 to 23.5 in hour 24, so a value
        // tells which hour it came from and the day's average is 12. Flow 40, cost 3 and revenue 4
        // stay constant, which makes daily sums easy to check: 72 and 96.
        for (int r = 0; r < 24; ++r) h.Floats({0.5f + static_cast<float>(r), 40, 3, 4});
        h.Save(shifter.HourlyPath(2012));
        testing::ResultBytes d;
        d.Header(2012, 1, 1, 2012, 1, 1).I32(1).DCLine(102, 103, "a");
        // In order: flow, losses, cost and revenue, the same in each of the 24 hours.
        for (int r = 0; r < 24; ++r) d.Floats({100, 2, 30, 40});
        d.Save(dc.HourlyPath(2012));
        model = std::make_unique<ElementListModel>(ElementKind::Shifter);
        model->SetAvailable({{{"7", "101", "A", "102", "B", "1"}, ""}});
        // Moves the first available row to the selected list; the views work on the selected rows.
        model->Add({0});
        options = std::make_unique<PlotOptions>(ElementKind::Shifter, shifter.map, shifter.TrialChoices());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The options and the list are looked up at each call, so a test may replace either pointer
    // first and the next view uses the new one. The year and both dates stay at 1/1/2012.
    ViewState View(const StudySettings& s) {
        return ViewState{s, *options, *model, 2012, OleDateTime(2012, 1, 1), OleDateTime(2012, 1, 1)};
    }
    // With a path the export writes there without asking. With the default empty path it asks the
    // prompt, so the test must queue an answer with QueuePath first.
    ViewServices Services(const std::string& out = {}) {
        return ViewServices{context, prompt, charts, tou, {}, {}, out, {}};
    }

    std::filesystem::path dir;
    AppContext context;
    TimeOfUse tou;
    // Answers the save dialogs from the queued paths and keeps the dialogs and messages shown, for
    // the tests to check.
    ScriptedPrompt prompt;
    RecordedChartWindows charts;
    StudySettings shifter, dc;
    // Held by pointer because both are built in SetUp from settings read there, and some tests
    // build them again for another element kind.
    std::unique_ptr<ElementListModel> model;
    std::unique_ptr<PlotOptions> options;
};

TEST_F(ShifterViewTest, AngleLimitsForShiftersNoneForDCLines) {
    ViewServices s = Services();
    // The limit box stays checked for the DC line plot further down, so the single curve there
    // shows that the kind, not the box, leaves the limits out.
    options->limit.checked = true;
    ASSERT_TRUE(shifter_view::Plot(View(shifter), s));
    const PlotRequest& r = charts.shown.back();
    ASSERT_EQ(r.names, (std::vector<std::string>{"Line '101_102_1'", "Max Angle of Shifter '101_102_1'",
                                                 "Min Angle of Shifter '101_102_1'"}));
    // The third hour: 0.5 + 2 = 2.5.
    EXPECT_FLOAT_EQ(r.curves[0][2], 2.5f);
    // The limit curves come from the first two limits in the file's shifter record: 1 is the
    // maximum angle and 2 the minimum.
    EXPECT_FLOAT_EQ(r.curves[1][0], 1.0f);
    EXPECT_FLOAT_EQ(r.curves[2][0], 2.0f);

    model->SetAvailable({{{"8", "102", "B", "103", "C", "A"}, ""}});  // circuit without case
    model->Add({0});
    // The list says circuit "A" and the file "a". The plot still finds the line, and its name
    // takes the list's spelling.
    ASSERT_TRUE(shifter_view::Plot(View(dc), s));
    EXPECT_EQ(charts.shown.back().names, std::vector<std::string>{"Line '102_103_A'"});
    EXPECT_FLOAT_EQ(charts.shown.back().curves[0][0], 100.0f);
}

TEST_F(ShifterViewTest, HourlyExportsOfOneAndSeveralVariables) {
    ViewServices s = Services((dir / "s.csv").string());
    ASSERT_TRUE(shifter_view::ExportHourly(View(shifter), s));
    std::string text = Text(s.autoOutputPath);
    // Cutting before hour 2 leaves the titles, the column heads and the first data row to compare.
    // If hour 2 were missing, the whole text would be compared and the test would fail.
    EXPECT_EQ(text.substr(0, text.find("1/1/2012,2,")),
              "Line Hourly 'Angle (degree)' Data for Year 2012\r\n\r\n(From the first hour of 1/1/2012 to the last "
              "hour of 1/1/2012. Column identifier -- FrBusID_ToBusID_CKT)\r\n\r\nDate, Hour, TOU,101_102_1\r\n"
              "1/1/2012,1,OffPeak,0.5\r\n");
    // Flow and revenue, the second and fourth variables. With more than one variable the layout
    // turns round: the shifter goes into the title and each variable gets a column, so hour 1
    // reads 40 and 4.
    options->checked = {false, true, false, true};
    ASSERT_TRUE(shifter_view::ExportHourly(View(shifter), s));
    text = Text(s.autoOutputPath);
    EXPECT_EQ(text.substr(0, text.find("1/1/2012,2,")),
              "Shifter '101_102_1' Hourly Data for Year 2012\r\nFrom the first hour of 1/1/2012 to the last hour of "
              "1/1/2012\r\n\r\nDate, Hour, TOU,Line Flow (MW),PAR Revenue ($)\r\n1/1/2012,1,OffPeak,40,4\r\n");
}

TEST_F(ShifterViewTest, ReplayedParAndHvdcBlocks) {
    ReplayRegistry registry;
    RegisterElementReplays(registry, context, prompt, charts);
    // Without its result file the HVDC block has to fail, while the PAR block after it can still
    // run.
    std::filesystem::remove(dc.HourlyPath(2012));
    const std::string macro = (dir / "m.rec").string();
    // The HVDC block stands first on purpose: the PAR output can then exist only if the replay
    // goes on after a failed block. Both file names lack a folder and end up in the case folder.
    testing::WriteText(macro,
                       "<HVDC Start>\r\n\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n\t\tD.csv\r\n<HVDC End>\r\n"
                       "<PAR Start>\r\n"
                       "\t@Year:\r\n\t\t2012\r\n\t@Start Date:\r\n\t\t1/1/2012\r\n\t@End Date:\r\n\t\t1/1/2012\r\n"
                       "\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n\t\tP.csv\r\n\t@Variable:\r\n"
                       "\t\tLine Flow (MW)\r\n\t@Item:\r\n\t\tALL\r\n<PAR End>\r\n");
    // One failed block makes the whole run return false, even though the other block wrote its
    // file.
    EXPECT_FALSE(RunAutomaticOutput(context, registry, macro, false));
    // The whole log is compared, so the PAR block that succeeded must add no line of its own.
    EXPECT_EQ(Text((dir / kReplayLogName).string()),
              "Binary files for HVDC data do not exist. Output for HVDC cannot be completed.\r\n");
    EXPECT_NE(Text((dir / "P.csv").string()).find("Date, Hour, TOU,101_102_1\r\n1/1/2012,1,OffPeak,40\r\n"),
              std::string::npos);
}

TEST_F(ShifterViewTest, SummariesOfShiftersAndDCLines) {
    // DC line: flow 100, losses 2, cost 30 and revenue 40 each hour.
    model->SetAvailable({{{"8", "102", "B", "103", "C", "a"}, ""}});
    model->Add({0});
    // The options must be rebuilt for the DC line, since SetUp made them from the shifter's
    // variable map.
    options = std::make_unique<PlotOptions>(ElementKind::DCLine, dc.map, dc.TrialChoices());
    ViewServices s = Services((dir / "m.csv").string());
    ASSERT_TRUE(shifter_view::ExportSummary(View(dc), s, true, false));
    auto text = Text(s.autoOutputPath);
    // Flow is averaged and the rest summed over 24 hours: losses 2 * 24 = 48, cost 30 * 24 = 720 $
    // = 0.72 K$, revenue 40 * 24 = 960 $ = 0.96 K$.
    EXPECT_EQ(text.substr(0, text.find("\r\n\r\n======================On-Peak Only")),
              "Line Monthly summary for 2012\r\n(From 1/1/2012 to 1/1/2012)\r\n\r\n"
              "======================On-Peak and Off-Peak Mixed======================\r\nMonth:,Jan\r\n"
              "From_Bus_ID,From_Bus_Name,To_Bus_ID,To_Bus_Name,CKT,Average Flow (MW), Total Losses (MWh), HVDC "
              "Operation Cost (K$), HVDC Revenue (K$)\r\n102,B,103,C,a,100,48,0.72,0.96,\r\n");
    // The two flags are monthly and study; with both false the summary is yearly.
    ASSERT_TRUE(shifter_view::ExportSummary(View(dc), s, false, true));
    text = Text(s.autoOutputPath);
    EXPECT_NE(text.find("DCLine Study Summary\r\n(From 1/1/2012 to 1/1/2012)\r\n\r\n"), std::string::npos);
    // The study summary shows the same sums in millions: 720 $ = 0.00072 M$ and 960 $ = 0.00096
    // M$.
    EXPECT_NE(text.find("HVDC Operation Cost (M$), HVDC Revenue (M$)\r\n102,B,103,C,a,100,48,0.00072,0.00096,\r\n"),
              std::string::npos);

    // Shifter: the circuit "1" and a NUL is written "1"; angles average.
    model->SetAvailable({{{"7", "101", "A", "102", "B", "1"}, ""}});
    model->Add({0});
    options = std::make_unique<PlotOptions>(ElementKind::Shifter, shifter.map, shifter.TrialChoices());
    ASSERT_TRUE(shifter_view::ExportSummary(View(shifter), s, false, false));
    text = Text(s.autoOutputPath);
    // The angles 0.5 to 23.5 average to 12. Cost 3 * 24 = 72 $ and revenue 4 * 24 = 96 $ are so
    // small in M$ that they are written with an exponent.
    EXPECT_NE(text.find("Average Angle (Degree),Average Flow (MW), PAR Operation Cost (M$), PAR Revenue (M$)\r\n"
                        "101,A,102,B,1,12,40,7.2E-05,9.6E-05,\r\n"),
              std::string::npos)
        << text;

    // The save dialog offers "<kind>Summary_<ElementKind>.csv": no year.
    ViewServices dialog = Services();
    for (const auto& [monthly, study, name] :
         std::vector<std::tuple<bool, bool, std::string>>{{false, true, "StudySummary_Shifter.csv"},
                                                          {true, false, "MonthlySummary_Shifter.csv"},
                                                          {false, false, "YearlySummary_Shifter.csv"}}) {
        // Each export takes one answer from the queue, so a path is queued for every round.
        prompt.QueuePath((dir / "d.csv").string());
        ASSERT_TRUE(shifter_view::ExportSummary(View(shifter), dialog, monthly, study));
        EXPECT_EQ(prompt.Shown().back().proposedName, name);
    }

    // A section that cannot be written is told under the section writer's name.
    std::filesystem::create_directories(dir / "taken.csv");
    // The path is that of a folder, so opening it as an output file fails.
    ViewServices taken = Services((dir / "taken.csv").string());
    EXPECT_FALSE(shifter_view::ExportSummary(View(shifter), taken, false, false));
    ASSERT_FALSE(prompt.Messages().empty());
    // Only the start is compared; the system's own text after "Err=" may differ.
    EXPECT_EQ(prompt.Messages().back().rfind("Error occured in DedoZUD_IZIV:MonthYearOutput().\r\nErr=", 0), 0u);
}

TEST_F(ShifterViewTest, ALineKeepsItsIdentityInLaterTrialsOfAllTrials) {
    // Two trials over 12/31/2011 to 1/1/2012; the 2011 file lacks the shifter.
    testing::WriteText((dir / "SimulationControl.txt").string(),
                       testing::ControlText(1, 2, "12/31/2011", "1/1/2012"));
    // The control file was just replaced, so the settings are read again; the ones from SetUp
    // still describe one day and one trial.
    const StudySettings mc = StudySettings::Read(dir.string(), ElementKind::Shifter);
    testing::ResultBytes first, second;
    first.Header(2011, 12, 31, 2011, 12, 31).I32(1).Shifter(101, 103, "X");
    second.Header(2012, 1, 1, 2012, 1, 1).I32(1).Shifter(101, 102, "1");
    // Each file holds one day for two trials: 2 * 24 = 48 records, trial after trial.
    for (int r = 0; r < 48; ++r) {
        first.Floats({1, 1, 1, 1});
        second.Floats({2, 2, 0, 0});
    }
    first.Save(mc.HourlyPath(2011));
    second.Save(mc.HourlyPath(2012));
    options = std::make_unique<PlotOptions>(ElementKind::Shifter, mc.map, mc.TrialChoices());
    options->trial = "All";
    ViewServices s = Services((dir / "y.csv").string());
    ASSERT_TRUE(shifter_view::ExportSummary(View(mc), s, false, false)) << prompt.Messages().size();
    const std::string text = Text(s.autoOutputPath);
    // Starts the second trial's part of the text, so that the search below finds its first
    // section, which is the one for 2011.
    const std::string draw2 = text.substr(text.find("Monte Carlo Simulation Draw #2"));
    const std::string mixed = "Mixed======================\r\nFrom_Bus_ID,From_Bus_Name,To_Bus_ID,To_Bus_Name,CKT,"
                              "Average Angle (Degree),Average Flow (MW), PAR Operation Cost (M$), PAR Revenue (M$)\r\n";
    // Trial 1's 2011 row has no identity; trial 2's keeps the one 2012 gave.
    EXPECT_EQ(text.substr(text.find(mixed) + mixed.size(), 16), "0,,0,,,0,0,0,0,\r");
    // The figures are still zero because the 2011 file has no such shifter. The identity was
    // learned from the 2012 file during trial 1 and carries over.
    EXPECT_EQ(draw2.substr(draw2.find(mixed) + mixed.size(), 22), "101,A,102,B,1,0,0,0,0,");
}

TEST_F(ShifterViewTest, ASummaryEndedByAnErrorIsNotOpened) {
    // The study runs into 2013, whose file is missing: 2012's section is
    // written, the error is told, and the file does not open.
    testing::WriteText((dir / "SimulationControl.txt").string(), testing::ControlText(0, 1, "1/1/2012", "1/1/2013"));
    const StudySettings two = StudySettings::Read(dir.string(), ElementKind::Shifter);
    std::vector<std::string> opened;
    // No automatic output path is given, so the export goes through the dialog, the route on which
    // a finished file would be opened.
    ViewServices s{context, prompt, charts, tou, [&opened](const std::string& p) { opened.push_back(p); }, {}, {}, {}};
    prompt.QueuePath((dir / "y.csv").string());
    EXPECT_FALSE(shifter_view::ExportSummary(View(two), s, false, false));
    ASSERT_FALSE(prompt.Messages().empty());
    EXPECT_NE(prompt.Messages().back().find("HourlyShifter_2013.bin"), std::string::npos) << prompt.Messages().back();
    // What was written before the failure stays in the file.
    EXPECT_NE(Text((dir / "y.csv").string()).find("Line Year 2012 Summary"), std::string::npos);
    EXPECT_TRUE(opened.empty());
}

// Each summary gives the pointer back before its file opens in Excel.
TEST_F(ShifterViewTest, PointerComesBackBeforeTheSummaryFileOpens) {
    // The pairs are monthly, yearly and study, in that order.
    for (const auto& [monthly, study] : std::vector<std::pair<bool, bool>>{{true, false}, {false, false}, {false, true}}) {
        std::vector<std::string> steps;
        ViewServices s = Services();
        s.openFile = [&steps](const std::string&) { steps.push_back("open"); };
        // Both callbacks append to the same list, which is what makes their relative order
        // visible.
        s.hourglass = [&steps](bool on) { steps.push_back(on ? "busy" : "normal"); };
        prompt.QueuePath((dir / "s.csv").string());
        ASSERT_TRUE(shifter_view::ExportSummary(View(shifter), s, monthly, study));
        // An exact match also rules out a second hourglass or a file opened twice.
        EXPECT_EQ(steps, (std::vector<std::string>{"busy", "normal", "open"})) << monthly << study;
    }
}

}  // namespace
}  // namespace tq::app
