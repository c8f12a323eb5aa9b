// Element lists, variable options, element queries and refreshes, and
// selection files of the network-element result views.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <functional>

#include <gtest/gtest.h>

#include "ResultFixture.h"
#include "app/core/results/ElementListModel.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/PlotOptions.h"
#include "app/core/results/SelectionFile.h"
#include "app/core/shell/PublicText.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {
namespace {

// Tests the element lists from rows built in memory up to rows read from result files. The list
// model tests move rows between the available and selected lists, where at most ten are plotted.
// The query and refresh tests share a fixture with an in-memory case database and a temporary
// study folder: a test writes result bytes there, refreshes a model and compares its cells.
// Selection files are saved and loaded through the same folder. Messages go to a scripted prompt,
// so a test can count them.
std::vector<ElementRow> BusRows(int n, int first = 101) {
    std::vector<ElementRow> rows;
    for (int i = 0; i < n; ++i) rows.push_back({{std::to_string(first + i), "BUS " + std::to_string(i), "138", "NA"}, ""});
    return rows;
}

std::vector<std::string> Plots(const ElementListModel& m) {
    std::vector<std::string> out;
    for (const auto& r : m.Selected()) out.push_back(r.plot);
    return out;
}

// Follows the cap of ten through adding, toggling and removing. Toggling row 0 off leaves nine
// marks and toggling row 11 on makes ten again, so row 10 can't be switched on after that.
TEST(ElementListModel, AtMostTenArePlotted) {
    ElementListModel m(ElementKind::Bus);
    m.SetAvailable(BusRows(12));
    // Add takes positions in the available list, not bus numbers. An added row leaves that list,
    // so position 0 is the next bus in each round.
    for (int i = 0; i < 12; ++i) m.Add({0});
    std::vector<std::string> expected(10, "Yes");
    expected.push_back("No");
    expected.push_back("No");
    EXPECT_EQ(Plots(m), expected);
    EXPECT_EQ(m.PlotCount(), 10);
    m.TogglePlot(0);  // Yes -> No
    m.TogglePlot(11);  // No -> Yes
    EXPECT_EQ(m.Selected()[11].plot, "Yes");
    m.TogglePlot(10);  // at ten: stays No
    EXPECT_EQ(m.Selected()[10].plot, "No");
    m.TogglePlot(std::nullopt);
    EXPECT_EQ(m.PlotCount(), 10);
    m.Remove({10});  // a "No": count unchanged
    EXPECT_EQ(m.PlotCount(), 10);
    // Position 1 still holds a "Yes", so the count falls to 9. Two of the twelve rows have now
    // gone back, which gives the labels 10 and 2.
    m.Remove({1});
    EXPECT_EQ(m.PlotCount(), 9);
    EXPECT_EQ(m.SelectedLabel(), "10 Selected Buses:");
    EXPECT_EQ(m.AvailableLabel(), "2 Available Buses:");
    m.RemoveAll();
    EXPECT_EQ(m.PlotCount(), 0);
    EXPECT_EQ(m.SelectedLabel(), "No Selected Buses:");
}

// Adding everything at once marks the tail, unlike adding row by row, which marks the first ten.
// Of 15 rows, positions 0 to 4 stay "No".
TEST(ElementListModel, AddAllMarksTheLastTenOfTheAvailableList) {
    ElementListModel m(ElementKind::Bus);
    m.SetAvailable(BusRows(15));
    m.AddAll();
    ASSERT_EQ(m.Selected().size(), 15u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(m.Selected()[static_cast<std::size_t>(i)].plot, i >= 5 ? "Yes" : "No") << i;
    EXPECT_EQ(m.AvailableLabel(), "No Available Buses:");
}

// A zero count reads "No" in the label, and the noun follows the kind. The sort direction flips
// with each click even when the column changes.
TEST(ElementListModel, LabelsOfEachKindAndTheSortToggle) {
    ElementListModel lines(ElementKind::Line);
    EXPECT_EQ(lines.AvailableLabel(), "No Available Lines:");
    ElementListModel interfaces(ElementKind::Interface);
    std::vector<ElementRow> rows;
    for (int i = 0; i < 12; ++i) rows.push_back({{std::to_string(i), "IF " + std::to_string(i), "1", "2"}, ""});
    interfaces.SetAvailable(rows);
    interfaces.AddAll();
    EXPECT_EQ(interfaces.SelectedLabel(), "12 Selected Interfaces:");

    ElementListModel m(ElementKind::Bus);
    m.SetAvailable(BusRows(3, 19));  // 19, 20, 21 as text: "19" < "20" < "21"
    std::vector<ElementRow> mixed = BusRows(1, 100);
    mixed.push_back(BusRows(1, 20)[0]);
    m.SetAvailable(mixed);
    EXPECT_EQ(m.Available()[0].cells[0], "100");  // identifiers as text: 100 before 20
    m.SortBy(false, 1);  // ascending
    EXPECT_EQ(m.Available()[0].cells[1], "BUS 0");
    m.SortBy(false, 0);  // descending
    EXPECT_EQ(m.Available()[0].cells[0], "20");
    m.SortBy(false, 2);  // a third click on any column: ascending
    m.SortBy(false, 0);
    // The fifth click: the third was ascending and the fourth descending, so this one is ascending
    // again and "100" leads.
    m.SortBy(false, 0);
    EXPECT_EQ(m.Available()[0].cells[0], "100");
}

// Every column sorts by its text, figures too: "100" comes before "20" and
// "NA" after the digits; the second click reverses the whole order.
TEST(ElementListModel, ColumnsSortFiguresAsText) {
    ElementListModel lines(ElementKind::Line);
    // Looked up by heading; a negative result means no such column and must not be used as an
    // index.
    const int tch = ColumnOf(ElementKind::Line, "TCH(Hr)");
    ASSERT_GE(tch, 0);
    std::vector<ElementRow> rows;
    const char* hours[] = {"3.5", "100", "NA", "20", "0"};
    for (int i = 0; i < 5; ++i)
        rows.push_back({{std::to_string(i + 1), "10" + std::to_string(i), "B" + std::to_string(i), "200", "T", "1",
                         hours[i], "0"},
                        ""});
    lines.SetAvailable(rows);
    const auto column = [&lines, tch] {
        std::vector<std::string> out;
        for (const auto& r : lines.Available()) out.push_back(r.cells[static_cast<std::size_t>(tch)]);
        return out;
    };
    lines.SortBy(false, tch);  // first click: ascending
    // By character code "1" < "2" < "3" < "N", so 100 stands before 3.5 although it is the larger
    // figure.
    EXPECT_EQ(column(), (std::vector<std::string>{"0", "100", "20", "3.5", "NA"}));
    lines.SortBy(false, tch);  // then descending
    EXPECT_EQ(column(), (std::vector<std::string>{"NA", "3.5", "20", "100", "0"}));
}

// Each case adds some rows and passes the checked variables, the kind of change and the box's
// former state. The former state matters because some changes leave the box as it was.
TEST(ElementListModel, LimitBoxRuleOfEachKind) {
    struct Case {
        ElementKind kind;
        std::vector<bool> boxes;
        int plotted;
        // True after a plot mark was toggled, false after the lists changed. A shifter with one
        // row and its third variable shows the box after a list change but hides it after a
        // toggle.
        bool toggled;
        LimitBoxState expected;
    };
    // The box starts fully on, so a false in a result comes from the rule and was not carried
    // over.
    const LimitBoxState on{true, true, true};
    const Case cases[] = {
        {ElementKind::Bus, {true}, 1, false, {true, true, true}},   // no change after list changes
        {ElementKind::Bus, {true}, 2, true, {false, true, true}},
        {ElementKind::Line, {true}, 1, false, {true, true, true}},
        {ElementKind::Line, {true}, 2, false, {true, false, true}},
        {ElementKind::Contingency, {true}, 2, false, {false, true, true}},
        {ElementKind::Nomogram, {false}, 1, true, {false, true, true}},
        {ElementKind::Interface, {true}, 2, false, {false, true, false}},
        {ElementKind::Shifter, {false, false, true}, 1, false, {true, true, true}},
        {ElementKind::Shifter, {false, false, true}, 1, true, {false, true, true}},
        {ElementKind::Shifter, {true}, 2, false, {true, true, true}},  // a list change does not hide it
        {ElementKind::DCLine, {false, true, false}, 1, false, {true, true, true}},
        {ElementKind::DCLine, {false, false, true}, 2, true, {false, true, true}},
        {ElementKind::Generator, {true}, 1, false, {true, true, true}},
        {ElementKind::Generator, {true}, 2, false, {false, true, true}},  // hidden, still checked
        {ElementKind::Generator, {false}, 1, false, {false, true, true}},
    };
    for (const Case& c : cases) {
        ElementListModel m(c.kind);
        // Nine cells let one row shape serve the different kinds; the first cell is numbered to
        // keep the rows distinct.
        std::vector<ElementRow> rows(3, ElementRow{std::vector<std::string>(9, "x"), ""});
        for (int i = 0; i < 3; ++i) rows[static_cast<std::size_t>(i)].cells[0] = std::to_string(i);
        m.SetAvailable(rows);
        for (int i = 0; i < c.plotted; ++i) m.Add({0});
        const LimitBoxState s = m.LimitBox(c.boxes, c.toggled, on);
        EXPECT_EQ(s.visible, c.expected.visible) << static_cast<int>(c.kind) << c.plotted << c.toggled;
        EXPECT_EQ(s.enabled, c.expected.enabled) << static_cast<int>(c.kind) << c.plotted << c.toggled;
        EXPECT_EQ(s.checked, c.expected.checked) << static_cast<int>(c.kind) << c.plotted << c.toggled;
    }
    // A hidden box of the shifter and DC-line views: a change of the lists
    // shows it for one plotted element with the first or third variable, and
    // otherwise leaves it hidden.
    const LimitBoxState hidden{false, true, false};
    struct Shown {
        std::vector<bool> boxes;
        int plotted;
        bool visible;
    };
    const Shown shown[] = {{{true}, 1, true}, {{false, false, true}, 1, true}, {{false, true, false}, 1, false},
                           {{true}, 2, false}, {{true}, 0, false}};
    // Five cases for two kinds, each with a fresh model so that no selection carries over.
    for (const ElementKind kind : {ElementKind::Shifter, ElementKind::DCLine})
        for (const Shown& c : shown) {
            ElementListModel m(kind);
            std::vector<ElementRow> rows(3, ElementRow{std::vector<std::string>(9, "x"), ""});
            for (int i = 0; i < 3; ++i) rows[static_cast<std::size_t>(i)].cells[0] = std::to_string(i);
            m.SetAvailable(rows);
            for (int i = 0; i < c.plotted; ++i) m.Add({0});
            EXPECT_EQ(m.LimitBox(c.boxes, false, hidden).visible, c.visible) << static_cast<int>(kind) << c.plotted;
        }
}

// One options object goes through a chain of presses, so each check depends on the state left
// before it. PressBox takes the variable, its new state and the number of selected elements, and
// returns false when it refuses.
TEST(PlotOptions, MonteCarloAllAndSeveralVariables) {
    ScriptedPrompt prompt;
    const std::vector<std::string> trials = {"1", "2", "All"};
    PlotOptions line(ElementKind::Line, VariableMap::FromFlags("1111", 4), trials);
    // Variable 0 is checked from the start, so this press makes two, and with two the average and
    // the hourly layout are switched off.
    EXPECT_TRUE(line.PressBox(1, true, 1, prompt));
    EXPECT_FALSE(line.aggregationEnabled[kAverage]);
    EXPECT_FALSE(line.hourlyLayoutEnabled);
    // Refused while two variables are checked: the trial goes back to "1" and plotting stays
    // enabled.
    line.ChooseTrial("All", prompt);
    EXPECT_EQ(prompt.Messages().back(), "Only one variable can be selected with Monte Carlo 'All'.");
    EXPECT_EQ(line.trial, "1");
    EXPECT_TRUE(line.plotEnabled);
    EXPECT_TRUE(line.PressBox(1, false, 1, prompt));
    EXPECT_TRUE(line.aggregationEnabled[kAverage]);
    line.ChooseTrial("All", prompt);
    EXPECT_EQ(line.trial, "All");
    EXPECT_FALSE(line.plotEnabled);
    EXPECT_FALSE(line.hourlyExportEnabled);
    EXPECT_FALSE(line.PressBox(2, true, 1, prompt));  // only one variable with "All"
    EXPECT_FALSE(line.checked[2]);
    // Variable 0 has to be cleared first; then variable 2 is accepted under "All" because it is
    // the single one checked.
    EXPECT_TRUE(line.PressBox(0, false, 1, prompt));
    EXPECT_TRUE(line.PressBox(2, true, 1, prompt));

    PlotOptions interface(ElementKind::Interface, VariableMap::Fixed(6), trials);
    // Unlike a line, an interface keeps its hourly export under "All" and loses just the plot.
    interface.ChooseTrial("All", prompt);
    EXPECT_FALSE(interface.plotEnabled);
    EXPECT_TRUE(interface.hourlyExportEnabled);

    // Two selected lines keep one variable; the bus view keeps both.
    PlotOptions two(ElementKind::Line, VariableMap::FromFlags("1111", 4), trials);
    // The new press wins: variable 0 is cleared and variable 1 stays.
    two.PressBox(1, true, 2, prompt);
    EXPECT_EQ(two.CheckedVariables(), std::vector<int>{1});
    PlotOptions bus(ElementKind::Bus, VariableMap::FromFlags("11111111", 8), trials);
    bus.PressBox(1, true, 2, prompt);
    EXPECT_EQ(bus.CheckedVariables(), (std::vector<int>{0, 1}));

    // Unrecorded variables start disabled and unchecked.
    PlotOptions sparse(ElementKind::Bus, VariableMap::FromFlags("01010000", 8), trials);
    // The flags record variables 1 and 3, so box 0, which starts checked in a full map, is off
    // here.
    EXPECT_FALSE(sparse.enabled[0]);
    EXPECT_FALSE(sparse.checked[0]);
    EXPECT_TRUE(sparse.enabled[3]);

    // The limit box of one interface: flow and Max MW keep it, a shadow price not.
    PlotOptions one(ElementKind::Interface, VariableMap::Fixed(6), {"1"});
    one.limit.checked = true;
    one.PressBox(4, true, 1, prompt);
    EXPECT_TRUE(one.limit.enabled);
    one.PressBox(1, true, 1, prompt);
    EXPECT_FALSE(one.limit.enabled);
    EXPECT_FALSE(one.limit.checked);
}

// Gives each test an empty folder and a small case. Region 1 holds area 3, region 2 areas 7 and 9.
// Buses 101 and 104 lie in area 3, 102 in area 7, 103 in area 9. Branches 1 and 2 run from 101 to
// 102, branch 3 from 102 to 103. The expected IDs in the query tests follow from these rows.
class ElementQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID and test name keep parallel runs apart; leftovers under the same name are
        // removed before the folder is made.
        dir = std::filesystem::temp_directory_path() /
              ("tq_elq_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        db.Open(":memory:", db::OpenMode::Create);
        db.ExecuteScript(
            "CREATE TABLE Region(RegionID INTEGER, RegionName TEXT);"
            "CREATE TABLE LoadArea(LoadAreaID INTEGER, LoadAreaName TEXT, RegionID INTEGER);"
            "CREATE TABLE Bus(BusID INTEGER, Name TEXT, LoadAreaID INTEGER);"
            "CREATE TABLE Branch(BranchID INTEGER, FromBus INTEGER, ToBus INTEGER, CKT TEXT);"
            "CREATE TABLE Interface(InterfaceID INTEGER, InterfaceName TEXT);"
            "CREATE TABLE InterfaceBranches(InterfaceID INTEGER, BranchID INTEGER);"
            "CREATE TABLE InterfaceLimitMonthly(InterfaceID INTEGER, Year INTEGER);"
            "INSERT INTO Region VALUES (1,'R1'),(2,'R2');"
            "INSERT INTO LoadArea VALUES (3,'A3',1),(7,'A7',2),(9,'A9',2);"
            "INSERT INTO Bus VALUES (101,'BUS A',3),(102,'BUS B',7),(103,'BUS C',9),(104,'BUS D',3);"
            "INSERT INTO Branch VALUES (1,101,102,'1'),(2,101,102,'2'),(3,102,103,'a');"
            "INSERT INTO Interface VALUES (5,'IF A'),(6,'IF B');"
            "INSERT INTO InterfaceBranches VALUES (5,1),(6,2);"
            "INSERT INTO InterfaceLimitMonthly VALUES (6,0);");
        // StudySettings::Read takes its settings from this folder, so the file has to be there
        // before a test reads them.
        testing::WriteText((dir / "SimulationControl.txt").string(),
                           testing::ControlText(0, 1, "1/1/2015", "12/31/2015", "10010000"));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Runs a built query and returns its first column. The parameters must stand in the order of
    // the question marks; sorting the result makes the tests independent of row order.
    std::vector<long> Ids(const SqlQuery& q) {
        std::vector<long> out;
        db::Statement st = db.Prepare(q.sql);
        st.BindAll(q.params);
        while (st.Step()) out.push_back(static_cast<long>(st.GetInt64(0)));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::filesystem::path dir;
    db::Connection db;
};

// The bus builder takes areas, regions and IDs to leave out. The branch builder takes a switch
// between areas (true) and regions (false), a filter for each end, and IDs to leave out.
TEST_F(ElementQueriesTest, BusAndBranchQueriesBindTheirIDs) {
    const SqlQuery all = BuildBusQuery({}, {}, {});
    EXPECT_EQ(all.sql.find("WHERE"), std::string::npos);
    EXPECT_EQ(Ids(all), (std::vector<long>{101, 102, 103, 104}));
    // Areas 3 and 7 hold buses 101, 102 and 104; without 104 two are left. The three parameters
    // are two areas and one excluded bus.
    const SqlQuery areas = BuildBusQuery({false, {3, 7}}, {}, {104});
    EXPECT_NE(areas.sql.find("(LoadArea.LoadAreaID IN (?,?))"), std::string::npos);
    EXPECT_EQ(areas.params.size(), 3u);
    EXPECT_EQ(Ids(areas), (std::vector<long>{101, 102}));
    EXPECT_EQ(Ids(BuildBusQuery({}, {false, {2}}, {})), (std::vector<long>{102, 103}));
    EXPECT_EQ(Ids(BuildBranchQuery(true, {false, {3}}, {}, {})), (std::vector<long>{1, 2}));
    // Both ends must lie in region 2. Branches 1 and 2 end there but start at bus 101 in region 1,
    // so branch 3 is left.
    EXPECT_EQ(Ids(BuildBranchQuery(false, {false, {2}}, {false, {2}}, {})), (std::vector<long>{3}));
    EXPECT_EQ(Ids(BuildBranchQuery(true, {}, {}, {2})), (std::vector<long>{1, 3}));
    EXPECT_EQ(Ids(PlainBranchQuery()), (std::vector<long>{1, 2, 3}));
}

// A mask made from 48.7 has two places before the point, so 5.25 becomes 05.25. The lists sort by
// text, and the padding makes that order agree with the size of figures that share a mask and
// aren't negative.
TEST_F(ElementQueriesTest, MaskedValues) {
    EXPECT_EQ(FormatWithMask(5.25, GetNumberMask(48.7f)), "05.25");
    EXPECT_EQ(FormatWithMask(56, "0000"), "0056");
    EXPECT_EQ(FormatWithMask(5.25, "0,000.00"), "0,005.25");
    EXPECT_EQ(FormatWithMask(1234.5, "0,000.00"), "1,234.50");
}

// Refreshes one list without a summary file, with one, and for all trials. Buses come from the
// hourly file's directory, are kept if the case has them, and take their averages from the summary
// file.
TEST_F(ElementQueriesTest, BusRefreshListsDirectoryBusesOfTheQueryWithAverages) {
    const StudySettings s = StudySettings::Read(dir.string(), ElementKind::Bus);
    testing::ResultBytes h;
    // Base kV reads as a Single's text: seven digits.
    h.Header(2015, 1, 1, 2015, 12, 31).I32(3).Bus(101, 1.0f / 3, "BUS A").Bus(103, 230, "BUS C").Bus(999, 69, "GONE");
    h.Save(s.HourlyPath(2015));
    ScriptedPrompt prompt;
    ElementListModel m(ElementKind::Bus);
    std::string error;
    // No summary file: the message once and "NA".
    ASSERT_TRUE(RefreshBuses(db, {s, 2015, "1"}, {}, {}, m, prompt, error)) << error;
    EXPECT_EQ(prompt.Messages(),
              std::vector<std::string>{"The results are from an old version. Average LMP are not available."});
    ASSERT_EQ(m.Available().size(), 2u);  // bus 999 is not in the case
    EXPECT_EQ(m.Available()[1].cells, (std::vector<std::string>{"103", "BUS C", "230", "NA"}));
    EXPECT_EQ(m.Available()[0].cells[2], "0.3333333");
    testing::ResultBytes sum;
    sum.Header(2015, 1, 1, 2015, 12, 31).I32(3).Bus(101, 138, "BUS A").Bus(103, 230, "BUS C").Bus(999, 69, "GONE");
    // One average per bus in directory order, so 1.0 belongs to bus 999 and is dropped with it.
    // The 48.7 sets the width of the mask.
    sum.Floats({5.25f, 48.7f, 1.0f});
    sum.Save(s.SummaryPath(2015));
    prompt.ClearShown();
    ASSERT_TRUE(RefreshBuses(db, {s, 2015, "1"}, {}, {}, m, prompt, error)) << error;
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_EQ(m.Available()[0].cells[3], "05.25");
    EXPECT_EQ(m.Available()[1].cells[3], "48.70");
    // With all trials there is no single average to list, so the cell reads "NA" although the
    // summary file exists, and no message is shown.
    ASSERT_TRUE(RefreshBuses(db, {s, 2015, "All"}, {}, {}, m, prompt, error)) << error;
    EXPECT_EQ(m.Available()[0].cells[3], "NA");
    EXPECT_TRUE(prompt.Messages().empty());
}

// Nomograms are listed from the files alone. Shifters also need the case, where the bus pair and
// circuit lead to the branch number.
TEST_F(ElementQueriesTest, NomogramAndShifterRefreshes) {
    StudySettings s = StudySettings::Read(dir.string(), ElementKind::Nomogram);
    testing::ResultBytes h;
    h.Header(2015, 1, 1, 2015, 12, 31).I32(2).Nomogram(1, "N1", 100).Nomogram(2, "N2", 200);
    h.Save(s.HourlyPath(2015));
    testing::ResultBytes sum = h;
    // Five figures for each nomogram. The first is padded to the width of 1234, so 56 reads 0056;
    // the second is listed times 1000, so 0.5 reads 500.00 and 0.002 reads 002.00.
    sum.Floats({56, 0.5f, 0, 0, 0, 1234, 0.002f, 0, 0, 0});
    sum.Save(s.SummaryPath(2015));
    ScriptedPrompt prompt;
    ElementListModel m(ElementKind::Nomogram);
    std::string error;
    ASSERT_TRUE(RefreshNomograms({s, 2015, "1"}, m, prompt, error)) << error;
    EXPECT_EQ(m.Available()[0].cells, (std::vector<std::string>{"1", "N1", "0056", "500.00"}));
    EXPECT_EQ(m.Available()[1].cells[3], "002.00");

    s = StudySettings::Read(dir.string(), ElementKind::Shifter);
    testing::ResultBytes sh;
    // Circuit 2 is written before circuit 1, yet the list comes in branch order.
    sh.Header(2015, 1, 1, 2015, 12, 31).I32(3).Shifter(101, 102, "2").Shifter(101, 102, "1").Shifter(102, 103, "A");
    sh.Save(s.HourlyPath(2015));
    ElementListModel shifters(ElementKind::Shifter);
    ASSERT_TRUE(RefreshShifters(db, {s, 2015, "1"}, true, {}, {}, shifters, error)) << error;
    ASSERT_EQ(shifters.Available().size(), 3u);
    EXPECT_EQ(shifters.Available()[0].cells, (std::vector<std::string>{"1", "101", "BUS A", "102", "BUS B", "1"}));
    EXPECT_EQ(shifters.Available()[1].cells[0], "2");
    EXPECT_EQ(shifters.Available()[2].cells[0], "3");  // circuit "a" in the case, "A" in the file
    // The hourglass is on while the directory is matched, not for a file
    // without elements.
    std::vector<bool> pointer;
    const std::function<void(bool)> hourglass = [&pointer](bool on) { pointer.push_back(on); };
    ASSERT_TRUE(RefreshShifters(db, {s, 2015, "1"}, true, {}, {}, shifters, error, hourglass)) << error;
    EXPECT_EQ(pointer, (std::vector<bool>{true, false}));
    testing::ResultBytes none;
    none.Header(2015, 1, 1, 2015, 12, 31).I32(0);
    none.Save(s.HourlyPath(2015));
    pointer.clear();
    ASSERT_TRUE(RefreshShifters(db, {s, 2015, "1"}, true, {}, {}, shifters, error, hourglass)) << error;
    EXPECT_TRUE(pointer.empty());
    EXPECT_TRUE(shifters.Available().empty());
}

// Three names, one warning. " IF A " is found despite its blanks and has no limit row; IF B has a
// row for year 0, which is enough for 2015; IF C isn't in the case and passes silently.
TEST_F(ElementQueriesTest, InterfaceMonthlyLimitWarning) {
    ScriptedPrompt prompt;
    CheckInterfaceLimits(db, " IF A ", 2015, prompt);
    CheckInterfaceLimits(db, "IF B", 2015, prompt);
    CheckInterfaceLimits(db, "IF C", 2015, prompt);
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"Warning: No Monthly Limit defined for InterfaceID 5"});
}

class SelectionFileTest : public ElementQueriesTest {};

// Loading matches records to available rows by the key fields in the heading and moves the matches
// across. A record without a match is skipped, while a short record or a missing file is an error.
TEST_F(SelectionFileTest, SaveAndLoad) {
    const std::string path = (dir / "sel.SEL").string();
    ElementListModel m(ElementKind::Bus);
    m.SetAvailable(BusRows(3));
    m.Add({0});
    m.Add({0});
    m.TogglePlot(1);
    std::string error;
    ASSERT_TRUE(SaveSelection(path, m, error)) << error;
    // Binary mode keeps the \r\n pairs as written, so the comparison covers the line ends too.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "\"FORMAT: BusID, Plot.\"\r\n\"101\",\"Yes\"\r\n\"102\",\"No\"\r\n");

    // Hand-edited: " yES " is Yes, bus 205 missing is dropped, twelve Yes give ten.
    std::string edited = "\"FORMAT: BusID, Plot.\"\r\n\"205\",\"Yes\"\r\n\"102\",\"  yES \"\r\n";
    // Buses 110 to 121 all ask for a plot. Bus 102 already holds one of the ten places, so 110 to
    // 118 stay "Yes" and 119 to 121 become "No".
    for (int i = 0; i < 12; ++i) edited += "\"" + std::to_string(110 + i) + "\",\"Yes\"\r\n";
    testing::WriteText(path, edited);
    ElementListModel b(ElementKind::Bus);
    b.SetAvailable(BusRows(30));
    ASSERT_TRUE(LoadSelection(path, b, error)) << error;
    ASSERT_EQ(b.Selected().size(), 13u);
    EXPECT_EQ(b.Selected()[0].cells[0], "102");
    EXPECT_EQ(b.Selected()[0].plot, "Yes");
    EXPECT_EQ(b.PlotCount(), 10);
    EXPECT_EQ(b.Selected()[12].plot, "No");
    EXPECT_EQ(b.Available().size(), 17u);

    // A bus file in an interface view matches nothing.
    ElementListModel i(ElementKind::Interface);
    // The number 101 equals the one in the file, but the heading names BusID, so no interface may
    // be picked by it. The load still succeeds.
    i.SetAvailable({{{"101", "IF A", "1", "2"}, ""}});
    testing::WriteText(path, "\"FORMAT: BusID, Plot.\"\r\n\"101\",\"Yes\"\r\n");
    ASSERT_TRUE(LoadSelection(path, i, error));
    EXPECT_TRUE(i.Selected().empty());

    // A line needs its circuit.
    ElementListModel l(ElementKind::Line);
    // Two parallel lines that differ in their circuit. The file asks for circuits 2 and 3; the
    // first picks row 2, the second has no line.
    l.SetAvailable({{{"1", "101", "A", "102", "B", "1", "0", "0"}, ""}, {{"2", "101", "A", "102", "B", "2", "0", "0"}, ""}});
    testing::WriteText(path, "\"FORMAT: FromBusID, ToBusID, CKT, Plot.\"\r\n\"101\",\"102\",\"2\",\"Yes\"\r\n\"101\",\"102\",\"3\",\"Yes\"\r\n");
    ASSERT_TRUE(LoadSelection(path, l, error));
    ASSERT_EQ(l.Selected().size(), 1u);
    EXPECT_EQ(l.Selected()[0].cells[0], "2");

    // A record with too few fields names the file and line.
    testing::WriteText(path, "\"FORMAT: FromBusID, ToBusID, CKT, Plot.\"\r\n\"101\",\"102\"\r\n");
    EXPECT_FALSE(LoadSelection(path, l, error));
    EXPECT_NE(error.find("line 2"), std::string::npos);
    EXPECT_FALSE(LoadSelection((dir / "none.SEL").string(), l, error));
}

}  // namespace
}  // namespace tq::app
