// The data sanity check on the small network case: the run and its log, and
// each category's findings and repairs on rows made for the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/scenario/DataIntegrity.h"
#include "app/network/NetworkFixture.h"
#include "app/prompt/Prompt.h"
#include "engine/fixtures/CaseBuilder.h"

namespace tq::test {
namespace {

using app::DataIntegrity;
using app::DataIntegrityState;

// Splits a log on CR LF. Binary mode keeps the line ends as written, so a bare LF stays inside its
// line and makes the exact comparisons fail. Empty lines in the middle are kept, while a closing
// CR LF adds no empty entry: "a", CR LF, CR LF, "b", CR LF gives "a", "" and "b". A file that
// cannot be opened gives an empty list.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));  // a line without CR LF shows as itself
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // Steps over both characters of the line end. When CR LF closes the text, start now equals
        // the text size and the loop ends without adding an empty line.
        start = end + 2;
    }
    return lines;
}

// Fixture that puts one checker on the network case's database and folder. A test changes rows
// with Exec, queues its answers on m_prompt, then either calls Run, which applies the ticked boxes
// and turns exceptions into a message, or calls one category through Lines, where an exception
// reaches the test itself.
class DataIntegrityTest : public NetworkCase {
protected:
    void SetUp() override {
        NetworkCase::SetUp();
        // Built after the base SetUp, because it takes the database and the folder that the base
        // class provides. The case and project names come back in the second line of the log's
        // head.
        m_check = std::make_unique<DataIntegrity>(m_db, m_prompt,
                                                  app::DataIntegrityCase{m_folder.string(), "Case A", "Project P"});
    }
    void TearDown() override {
        // The checker goes first, so that it does not outlive anything the base class takes down
        // after it.
        m_check.reset();
        NetworkCase::TearDown();
    }

    // The lines one check writes after the log's head, with the reference
    // lists loaded as a run loads them.
    template <class F>
    std::vector<std::string> Lines(F check) {
        // The order matters: the log must be open before the reference lists load, since an empty
        // list writes an error line, and the lists must be loaded before a category looks up its
        // IDs. The category heading is written by Run, so the lines returned here begin with the
        // category's own sub-headings or findings. If the check throws, CloseLog is not reached
        // and the exception goes to the caller; a later call starts again with OpenLog.
        m_check->OpenLog();
        m_check->LoadReferenceLists();
        check(*m_check);
        // Closed before it is read, so that no line is still waiting in a buffer when the file is
        // opened again.
        m_check->CloseLog();
        std::vector<std::string> lines = ReadLines(m_folder / "DataChecking_Log.txt");
        // The head is three lines: the title with its date, the case and project, and an empty
        // line. The loop that follows matches "Error: No " without indentation, so a category's
        // own finding such as "    Error: No bid curve is found" stays in the result. Every call
        // needs the full head to be present, as the erase steps over three lines unconditionally.
        lines.erase(lines.begin(), lines.begin() + 3);
        // The reference lists' own error lines, when a list is empty.
        while (!lines.empty() && lines.front().rfind("Error: No ", 0) == 0) lines.erase(lines.begin());
        return lines;
    }
    // Reads the single value of a query as an integer. Besides row counts, the tests use it for
    // stored fields such as StartupFuelID.
    long long Count(const std::string& sql) { return m_db.Scalar(sql).AsInt64(); }
    // Takes a whole script, so one call can hold several statements separated by semicolons. They
    // run in the order written, which the tests use to set a general value first and the
    // exceptions to it afterwards.
    void Exec(const std::string& sql) { m_db.ExecuteScript(sql); }
    // The checks in this test look at whether a file is there, so the content is a placeholder.
    // The stream is a temporary and closes at the end of the statement, which puts the file on
    // disk before the check runs.
    void WriteFile(const std::string& name) { std::ofstream(m_folder / name) << "x\n"; }

    // Holds the answers a test queues and the messages a check shows. It is declared before
    // m_check, which is built on it, so it is also destroyed after it.
    app::ScriptedPrompt m_prompt;
    std::unique_ptr<DataIntegrity> m_check;
};

// Counts the lines that begin with the given text. rfind with position 0 tests the start of the
// line and nothing further on, so the indentation is part of the match: "    Error: " counts
// findings but not the unindented errors of the reference lists.
std::size_t Occurrences(const std::vector<std::string>& lines, const std::string& start) {
    std::size_t n = 0;
    for (const std::string& l : lines)
        if (l.rfind(start, 0) == 0) ++n;
    return n;
}

// ------------------------------------------------------------ run and log

TEST_F(DataIntegrityTest, RunWritesTheHeadAndEveryTickedCategoryInOrder) {
    // The network case has no generator of its own, and an empty generator list would add an error
    // line under the head. One unit keeps the log of an unticked run at exactly three lines.
    Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, ServiceStatus, "
         "LoadAreaID) VALUES (1, 'U1', 101, '1', 2, -1, 1)");
    DataIntegrityState state;  // nothing ticked
    std::vector<std::string> statuses;
    // With no box ticked the run still succeeds: it writes the head and reports the closing
    // status, but no category status.
    ASSERT_TRUE(m_check->Run(state, [&](const std::string& s) { statuses.push_back(s); }));
    std::vector<std::string> lines = ReadLines(m_check->LogPath());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Data Sanity Checking on ", 0), 0u);
    EXPECT_EQ(lines[1], "Case 'Case A' in Project 'Project P'");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(statuses, std::vector<std::string>{"Checking is done."});

    // Bus and Region: the bus heading has no empty line before it.
    state.boxes[app::kChkBus] = true;
    state.boxes[app::kChkRegion] = true;
    statuses.clear();
    ASSERT_TRUE(m_check->Run(state, [&](const std::string& s) { statuses.push_back(s); }));
    lines = ReadLines(m_check->LogPath());
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[3], "Bus Data Checking...");
    EXPECT_EQ(statuses, (std::vector<std::string>{"Bus Data Checking...", "Region Data Checking...", "Checking is done."}));
    // The region heading is searched for rather than expected at a fixed index, because the number
    // of bus findings before it depends on the network's data. The assertion after it guards the
    // two iterator steps that follow.
    const auto region = std::find(lines.begin(), lines.end(), "Region Data Checking...");
    ASSERT_NE(region, lines.end());
    // From the second category on, a heading has an empty line before it. The first heading, at
    // index 3, relies on the empty line that ends the head, at index 2.
    EXPECT_EQ(*(region - 1), "");
    EXPECT_EQ(*(region + 1), "    Warning: Internal Region is NOT loss modeled for region: 'North'");
}

// The Error and Warning boxes choose the kinds of findings a run writes to
// its log.
TEST_F(DataIntegrityTest, TheMessageSelectionChoosesWhatTheLogHolds) {
    Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, ServiceStatus, "
         "LoadAreaID) VALUES (1, 'U1', 101, '1', 2, -1, 1)");
    // Type 3 marks a swing bus. Taking it away gives the bus category exactly one error, while the
    // region category supplies warnings, so both boxes have something to hold back.
    Exec("UPDATE Bus SET Type = 1 WHERE Type = 3");  // no swing bus: an error
    DataIntegrityState state;
    state.boxes[app::kChkBus] = true;
    state.boxes[app::kChkRegion] = true;  // warnings
    ASSERT_TRUE(m_check->Run(state));
    const std::vector<std::string> all = ReadLines(m_check->LogPath());
    const std::size_t errors = Occurrences(all, "    Error: "), warnings = Occurrences(all, "    Warning: ");
    // Fixes the starting point. If the full run had no error or no warning, the loop below could
    // pass without a box having filtered anything.
    ASSERT_EQ(errors, 1u);
    ASSERT_GE(warnings, 2u);
    struct Case {
        bool errors, warnings;
    };
    // The first pair repeats the run above, which was made with the state's default values. It
    // must give the same counts, which shows that both kinds are on by default.
    const Case cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.errors) + std::to_string(c.warnings));
        state.errors = c.errors;
        state.warnings = c.warnings;
        ASSERT_TRUE(m_check->Run(state));
        const std::vector<std::string> lines = ReadLines(m_check->LogPath());
        // The expected counts come from the full run: with errors off and warnings on, the log
        // must be exactly one line shorter and still hold each warning. Comparing the total size
        // as well catches a line that vanished without being a finding.
        EXPECT_EQ(Occurrences(lines, "    Error: "), c.errors ? errors : 0u);
        EXPECT_EQ(Occurrences(lines, "    Warning: "), c.warnings ? warnings : 0u);
        // Headings, sub-headings and every other line stay whatever is chosen.
        EXPECT_EQ(lines.size(), all.size() - (c.errors ? 0 : errors) - (c.warnings ? 0 : warnings));
        EXPECT_EQ(Occurrences(lines, "  Bus Type Varification:"), 1u);
    }
}

// The base year must lie between 1000 and 3000, but this is tested up front when the availability
// box is ticked and not otherwise. A refused run returns false, shows one message and creates no
// log. A year that passes unread at the start can still stop the run later, when a check first
// needs it.
TEST_F(DataIntegrityTest, BaseYearIsValidatedWhenAvailabilityIsTicked) {
    struct Case {
        const char* year;
        bool availability;
        bool common;
        bool runs;
    };
    // The limits themselves pass and their neighbours do not: 1000 and 3000 run, 999 and 3001 are
    // refused. An empty year is refused too. The same "999" and "" run when availability is off,
    // and "abc" runs with the common check alone because the unit at this point is not thermal, so
    // nothing reads the year.
    const Case cases[] = {
        {"999", true, false, false}, {"3001", true, false, false}, {"", true, false, false},
        {"abc", false, true, true},   {"2020", true, true, true},   {"1000", true, false, true},
        {"3000", true, false, true},  {"", false, false, true},    {"999", false, false, true},
    };
    for (const Case& c : cases) {
        // The presence of the log is what tells a started run from a refused one, so the log of
        // the previous row has to go first. Removing a file that is not there is no error.
        std::filesystem::remove(m_check->LogPath());
        // Clears the messages of the previous row, so that a refused run can be compared with
        // exactly one message.
        m_prompt.ClearShown();
        DataIntegrityState state;
        state.baseYear = c.year;
        state.boxes[app::kChkUnitAvailability] = c.availability;
        state.boxes[app::kChkUnitCommon] = c.common;
        // The same database serves all rows of the table, so the unit is inserted on the first
        // pass and the condition skips it afterwards. Without the condition the key would be
        // inserted again on each pass.
        Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType, LoadAreaID) "
             "SELECT 1, 'U1', 101, 2, 1 WHERE NOT EXISTS (SELECT 1 FROM Generator)");
        EXPECT_EQ(m_check->Run(state), c.runs) << c.year;
        EXPECT_EQ(std::filesystem::exists(m_check->LogPath()), c.runs) << c.year;
        if (!c.runs) EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"Invalid Base Year input."}) << c.year;
    }
    // The common check alone starts on any year; it fails through the error
    // path once a thermal unit's maintenance needs the year.
    m_prompt.ClearShown();
    // Turns the unit into a thermal one, type 1, and gives it a maintenance row. Now the common
    // check has to compare the schedule with the base year, which "abc" cannot supply.
    Exec("UPDATE Generator SET GeneratorType = 1;"
         "INSERT INTO GenMaint (ID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, MaintEnd) VALUES "
         "(1, 1, '2020-03-01 00:00:00', '2020-03-10 00:00:00', 5, '2020-03-02 00:00:00', '2020-03-06 00:00:00');");
    DataIntegrityState state;
    state.baseYear = "abc";
    state.boxes[app::kChkUnitCommon] = true;
    // The exception does not leave Run: it comes back as false with a single message that carries
    // the fixed prefix and the error's text.
    EXPECT_FALSE(m_check->Run(state));
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_EQ(m_prompt.Messages()[0].rfind("Data Sanity Checking Error: ", 0), 0u) << m_prompt.Messages()[0];
    const std::vector<std::string> lines = ReadLines(m_check->LogPath());
    // The sub-heading was written before the year was read, so its presence shows both where the
    // run stopped and that the log up to that point was kept.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Unit maintenance..."), lines.end());
}

// The year field accepts digits, the decimal point and the control codes 8 and 127, backspace and
// delete in ASCII; letters, the minus sign and the space are refused. The second half tests the
// state a dialog starts from, which depends on whether the case has a study period.
TEST_F(DataIntegrityTest, KeyFilterAndInitialState) {
    for (int key : {int('0'), int('9'), int('.'), 8, 127}) EXPECT_TRUE(app::BaseYearKeyAllowed(key)) << key;
    for (int key : {int('a'), int('-'), int(' '), int('Z')}) EXPECT_FALSE(app::BaseYearKeyAllowed(key)) << key;

    // The start and end dates lie in different years, so the result 2012 shows that the base year
    // is taken from the start date. A case with a start date also begins with every box ticked.
    Exec("DELETE FROM SimulationControl; INSERT INTO SimulationControl (ParameterID, Name, Value) "
         "VALUES (11, 'Simulation Start Date', '3/1/2012'), (12, 'Simulation End Date', '2/28/2013')");
    DataIntegrityState state = DataIntegrity::InitialState(m_db);
    EXPECT_EQ(state.baseYear, "2012");
    EXPECT_TRUE(std::all_of(state.boxes.begin(), state.boxes.end(), [](bool b) { return b; }));
    // Without the study dates there is no year to propose, and then the boxes start unticked
    // instead of ticked.
    Exec("DELETE FROM SimulationControl");
    state = DataIntegrity::InitialState(m_db);
    EXPECT_EQ(state.baseYear, "");
    EXPECT_TRUE(std::none_of(state.boxes.begin(), state.boxes.end(), [](bool b) { return b; }));
}

// Branch data is required by the run as a whole. When it is missing, the reference lists report
// what is empty, one closing line says so, and no ticked category starts. This counts as a
// finished run, not a failed one, so Run returns true and shows the reason in the log alone.
TEST_F(DataIntegrityTest, MissingBranchesStopEveryCategory) {
    Exec("DELETE FROM Branch");
    DataIntegrityState state;
    state.SelectAll(true);
    // The state has no base year here, and a ticked availability box would have the run refused
    // before a log exists. Both unit boxes are taken out so that the run gets as far as the
    // reference lists.
    state.boxes[app::kChkUnitCommon] = state.boxes[app::kChkUnitAvailability] = false;
    ASSERT_TRUE(m_check->Run(state));
    const std::vector<std::string> lines = ReadLines(m_check->LogPath());
    // Compares everything after the three head lines. Because the list must match to its end, it
    // also proves that no category heading follows the closing line.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"Error: No Branch data in present database.",
                                        "Error: No Generator data in present database.",
                                        "Data requirement cannot be meet for present database. Please supply "
                                        "necessary data in the system."}));
}

// An exception in the middle of a category must reach the user as one message and must not cost
// the lines already written. The unit is of type 2, so the maintenance part has nothing to test
// for it, and the run fails at the transition rate row, which names block 9 and has no row for
// block 0 beside it.
TEST_F(DataIntegrityTest, AnErrorShowsTheMessageAndKeepsTheLogSoFar) {
    Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType, LoadAreaID) "
         "VALUES (1, 'U1', 101, 2, 1);"
         "INSERT INTO GenTransitionRate (GenKey, BlockKey, B1) VALUES (1, 9, 0.5);");
    DataIntegrityState state;
    state.baseYear = "2020";
    state.boxes[app::kChkUnitCommon] = true;
    EXPECT_FALSE(m_check->Run(state));
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_EQ(m_prompt.Messages()[0].rfind("Data Sanity Checking Error: ", 0), 0u);
    // The message must name the table, so that the user can tell which data stopped the run.
    EXPECT_NE(m_prompt.Messages()[0].find("GenTransitionRate"), std::string::npos);
    const std::vector<std::string> lines = ReadLines(m_check->LogPath());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Unit maintenance..."), lines.end());
}

// ------------------------------------------------------------ common units

TEST_F(DataIntegrityTest, CommonUnitChecks) {
    // Each row is made for one finding. 'A' and 'A ' count as the same name, and '1' and '1 ' on
    // bus 101 as the same unit ID, because trailing spaces do not count. Unit 3 names load area 9,
    // which does not exist. Unit 4 is in service on the inactive bus 104, has a comma and a quote
    // in its name, and is commissioned in 2021 but retired in 2020. Branch 1, a transformer by its
    // ratio of 1.05, is out of service at a bus with units.
    Exec("UPDATE Bus SET Type = 4 WHERE BusID = 104;"
         "UPDATE Branch SET Ratio = 1.05, Status = 0 WHERE BranchID = 1;"
         "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, ServiceStatus, "
         "LoadAreaID, CommissionDate, RetirementDate) VALUES "
         "(1, 'A', 101, '1', 1, -1, 1, NULL, NULL), (2, 'A ', 101, '1 ', 1, -1, 1, NULL, NULL),"
         "(3, 'B', 102, '1', 1, -1, 9, NULL, NULL), (4, 'C,''x', 104, '1', 2, -1, 1, '2021-01-01 00:00:00', "
         "'2020-01-01 00:00:00');"
         "INSERT INTO GenMaint (ID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, MaintEnd) VALUES "
         "(1, 1, '2020-03-01 00:00:00', '2020-03-10 00:00:00', 5, '2020-03-02 00:00:00', '2020-03-06 00:00:00'),"
         "(2, 77, '2020-03-01 00:00:00', '2020-03-02 00:00:00', 5, '2020-03-02 00:00:00', '2020-03-06 00:00:00'),"
         "(3, 3, '2019-03-01 00:00:00', '2019-03-10 00:00:00', 5, '2019-03-02 00:00:00', '2019-03-06 00:00:00');");
    // In the maintenance part, key 77 gets two lines: one because no unit has the key, and one
    // because a window from 3/1 to 3/2 cannot hold 5 days. Unit 1 is scheduled in March 2020 and
    // stays silent. Unit 2 has no schedule and unit 3 has one in 2019, so both are reported for
    // base year 2020. Unit 4 is of type 2 and is not asked for a schedule.
    const std::vector<std::string> lines = Lines([](DataIntegrity& c) { c.CheckUnitCommon("2020"); });
    const std::vector<std::string> expected = {
        "  Name duplicate...",
        "    Error: DUPLICATE generator name: 'A '",
        "  Duplicate for combination of bus ID and unit ID...",
        "    Error: DUPLICATE combination of Bus ID and Unit ID. GeneratorName: A  Bus ID: 101 Unit ID: 1 ",
        "  Bus connection of in-Service generator...",
        "    Warning: The INACTIVE bus is connecting the In-Service generator: C,'x Bus ID: 104 Unit ID: 1",
        "  Unit name checking...",
        "    Warning: Generator name includes single quote for geneartor [C,'x] at bus [104]",
        "    Warning: Generator name includes comma for geneartor [C,'x] at bus [104]",
        "  LoadArea assignment checking...",
        "    Error: INVALID LoadAreaID for generator[B] at bus [102] with Unit ID [ 1]",
        "  CommissionDate and RetirementDate...",
        "    Error: generator [C,'x] at bus [104] with Unit ID [ 1] has INVALID Commission Date=1/1/2021 and "
        "Retirement Date=1/1/2020",
        "  Step-up transformer connection...",
        "    Warning: The step-up transformer with connecting generators is NOT in service for transformer branch.  "
        "from bus name:A to bus name: B CKT:1 in bus ID format: 101_102_1",
        "  Unit maintenance...",
        "    Action: Delete records of INVALID GeneratorKey: 77",
        "    Error: NOT reasonable windowStart='3/1/2020', WindowEnd='3/2/2020', Duration='5' for generator: "
        "GeneratorKey=77",
        "    Warning: No maintenance schedule in base year for generator: A , GeneratorKey=2",
        "    Warning: No maintenance schedule in base year for generator: B, GeneratorKey=3",
    };
    // The comparison covers the order as well as the text, so a sub-heading that moves or a
    // finding written under another sub-heading fails here.
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenMaint WHERE GeneratorKey = 77"), 0);
    // The rows of units 1 and 3 remain. A schedule in the wrong year is only worth a warning and
    // is not deleted.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenMaint"), 2);
}

// The maintenance rows of a key no unit has are deleted after the base-year
// test: a base year that cannot be read ends the check with them still there.
TEST_F(DataIntegrityTest, InvalidMaintenanceRowsGoAfterTheBaseYearTest) {
    // Key 77 has two rows whose windows are long enough for their duration, so the missing unit is
    // the one thing wrong with them.
    Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, ServiceStatus, "
         "LoadAreaID) VALUES (1, 'A', 101, '1', 1, -1, 1);"
         "INSERT INTO GenMaint (ID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, MaintEnd) VALUES "
         "(1, 1, '2020-03-01 00:00:00', '2020-03-10 00:00:00', 5, '2020-03-02 00:00:00', '2020-03-06 00:00:00'),"
         "(2, 77, '2020-03-01 00:00:00', '2020-03-10 00:00:00', 5, '2020-03-02 00:00:00', '2020-03-06 00:00:00'),"
         "(3, 77, '2020-04-01 00:00:00', '2020-04-10 00:00:00', 5, '2020-04-02 00:00:00', '2020-04-06 00:00:00');");
    // The category is called directly, without Run around it, so the exception comes out to the
    // test. The helper's next call opens the log again and starts from a new head.
    EXPECT_THROW(Lines([](DataIntegrity& c) { c.CheckUnitCommon(""); }), std::exception);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenMaint WHERE GeneratorKey = 77"), 2);
    const std::vector<std::string> lines = Lines([](DataIntegrity& c) { c.CheckUnitCommon("2020"); });
    // One action line is written for each row of the invalid key, not one for the key.
    EXPECT_EQ(Occurrences(lines, "    Action: Delete records of INVALID GeneratorKey: 77"), 2u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenMaint WHERE GeneratorKey = 77"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenMaint"), 1);
}

// Block 0 of a unit holds its derating percentages, and the rows from 1 up hold the transition
// rates of each block. The percentages must fall strictly, so 0.5 followed by 0.5 is an error for
// unit 1, but they need not start at 1.0: unit 3 starts at 0.8 without a finding. Each percentage
// needs a rate row, and a block's rate to itself must be zero. Unit 3 breaks both rules, with no
// row for block 2 and B3 = 0.5 in the row of block 3.
TEST_F(DataIntegrityTest, CapacityBlockTables) {
    Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType, LoadAreaID) VALUES "
         "(1, 'U1', 101, 2, 1), (2, 'U2', 101, 2, 1), (3, 'U3', 101, 2, 1);"
         // Percentages 1.0, 0.5, 0.5, 0: the order test fails once.
         "INSERT INTO GenTransitionRate (GenKey, BlockKey, B1, B2, B3, B4) VALUES (1, 0, 1.0, 0.5, 0.5, 0),"
         "(1, 1, 0, 0.1, 0, 0), (1, 2, 0.1, 0, 0, 0), (1, 3, 0, 0.1, 0, 0), (1, 4, 0, 0, 0.1, 0);"
         // 1.0, 0.6, 0.3, 0 with rows for blocks 1 to 4: nothing.
         "INSERT INTO GenTransitionRate (GenKey, BlockKey, B1, B2, B3, B4) VALUES (2, 0, 1.0, 0.6, 0.3, 0),"
         "(2, 1, 0, 0.1, 0, 0), (2, 2, 0.1, 0, 0, 0), (2, 3, 0, 0.1, 0, 0), (2, 4, 0, 0, 0.1, 0);"
         // 0.8, 0.4, 0 (f = 3) with rows for blocks 1 and 3 only: block 2 missing;
         // block 3's own rate is on the diagonal.
         "INSERT INTO GenTransitionRate (GenKey, BlockKey, B1, B2, B3) VALUES (3, 0, 0.8, 0.4, 0),"
         "(3, 1, 0, 0.2, 0), (3, 3, 0, 0, 0.5);");
    const std::vector<std::string> lines = Lines([](DataIntegrity& c) { c.CheckUnitCommon("2020"); });
    // The three units are of type 2, so the maintenance part writes nothing for them, and what
    // follows its sub-heading comes from the block tables alone. The step past the heading needs
    // the heading to be in the log.
    const auto first = std::find(lines.begin(), lines.end(), "  Unit maintenance...") + 1;
    EXPECT_EQ(std::vector<std::string>(first, lines.end()),
              (std::vector<std::string>{
                  "    Error: Derating percentage for generator key: 1 -- U1",
                  "    Error: Non-zero diagonal element for generator key: 3 -- U3",
                  "    Error: Dimensions of capacity derating and transition rate matrix do not match for generator "
                  "key: 3 -- U3",
              }));
}

// A unit counts as available when it is in service for some part of the base year. 'Late' starts
// on the first day after 2020 and 'Old' retires on the last day before it, so both are reported.
// 'Gone' retires on 12/31/2020, still inside the year, and is not. 'Off' would also start too
// late, but it is not in service and therefore not tested.
TEST_F(DataIntegrityTest, BaseYearAvailability) {
    Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, ServiceStatus, "
         "LoadAreaID, CommissionDate, RetirementDate) VALUES "
         "(1, 'Late', 101, '1', 2, -1, 1, '2021-01-01 00:00:00', NULL),"
         "(2, 'Gone', 101, '2', 2, -1, 1, NULL, '2020-12-31 00:00:00'),"
         "(3, 'Old', 101, '3', 2, -1, 1, NULL, '2019-12-31 00:00:00'),"
         "(4, 'Off', 101, '4', 2, 0, 1, '2030-01-01 00:00:00', NULL)");
    // The year is given with spaces around it and appears without them in the findings, so it is
    // trimmed first. An empty date is written as nothing, which leaves "RetirementDate= is".
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckUnitAvailability(" 2020 "); }),
              (std::vector<std::string>{
                  "    Warning: In-service generator Late at bus 101 having generator ID1 with CommissionDate=1/1/2021 "
                  "and RetirementDate= is not available in base year 2020",
                  "    Warning: In-service generator Old at bus 101 having generator ID3 with CommissionDate= and "
                  "RetirementDate=12/31/2019 is not available in base year 2020",
              }));
}

// ------------------------------------------------------------- thermal

TEST_F(DataIntegrityTest, ThermalUnitChecksAndStartupRows) {
    // U1 has fuel 0, which is invalid even though the Fuel table has a row for it, and equal heat
    // rates 10 and 10, which do not rise. Its blocks add up to 50 + 25 + 25 = 100 against 100.005,
    // close enough to pass; U2 has 100.02 and does not. U2 also has a capacity factor above 1 and
    // asks for a bid curve that does not exist. U3 has no curve at all. U3 and U4 already have
    // start-up rows, so rows are added for U1 and U2 alone.
    Exec("INSERT INTO Fuel (FuelID, FuelName) VALUES (0, 'None'), (2, 'Gas');"
         "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, FuelID, "
         "PSSEMaxCap, PSSEMinCap, StartupCost, LoadAreaID) VALUES "
         "(1, 'U1', 101, '1', 1, 0, 100.005, 50, 300, 1), (2, 'U2', 101, '2', 1, 2, 100.02, 50, 0, 1),"
         "(3, 'U3', 102, '1', 1, 2, 100, 50, 10, 1), (4, 'U4', 102, '2', 1, 2, 500, 50, 10, 1);"
         // U4: a Null block capacity leaves the sum unknown, so no maximum line.
         "INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, MinInput, IncCap2, IncCap3, IncHR2, IncHR3, "
         "\"Estimated CF\", UseBid) VALUES (1, 3, 50, 500, 25, 25, 10, 10, 0.5, 0),"
         "(2, 3, 50, 500, 25, 25, 9, 10, 1.2, -1), (4, 3, 50, 0, 25, NULL, 9, 10, 0.5, 0);"
         "INSERT INTO GenStartupCost (GeneratorKey, StartupCostFixed, ColdStartCost, StartupFuelID, Alpha) "
         "VALUES (3, 1, 0, 2, 1), (4, 1, 0, 2, 1);"
         "INSERT INTO BidHourlyCurve (GenKey, Curve) VALUES (99, 'missing.dat');");
    // Key 99 of the hourly curves belongs to no unit, so its name is empty in the text, which
    // explains the two spaces in "for  with". Both its key and its missing file are reported; the
    // first finding does not end the test of the row.
    const std::vector<std::string> lines = Lines([](DataIntegrity& c) { c.CheckThermalUnits(); });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "  Fuel Assignment:",
                         "    Error: INVALID FuelID for generator: U1 at Bus 101 with generator ID1",
                         "  IO Curve:",
                         "    Error: Heat Reat of IO curve is NOT incremental for generator: U1 with generator Key=1",
                         "    Warning: PSSE Max capacity is NOT equal to sum of block capacities of IO curve for "
                         "generator: '2_U2'",
                         "    Error: INVALID estimated capacity factor for generator: U2 with generator Key=2",
                         "    Error: No bid curve is found for generator: U2 with generator Key=2",
                         "    Error: NO IO curve is defined for generator: U3 with generator Key=3",
                         "  Start-up Cost:",
                         "    Action: Add startup cost data for thermal unit: U1 with generator Key=1",
                         "    Action: Add startup cost data for thermal unit: U2 with generator Key=2",
                         "  Hourly Curve Bid Adder:",
                         "    Error: INVALID Generator ID for  with generator Key=99",
                         "    Error: Curve does not exist in current case directory: 'missing.dat' for generator:  "
                         "with generator Key=99",
                     }));
    // The added rows take fuel 1 as their start-up fuel, whatever the unit's
    // fuel, and the unit's start-up cost as their fixed cost.
    EXPECT_EQ(Count("SELECT StartupFuelID FROM GenStartupCost WHERE GeneratorKey = 2"), 1);
    EXPECT_EQ(Count("SELECT StartupFuelID FROM GenStartupCost WHERE GeneratorKey = 1"), 1);
    // A start-up cost of 0 is a value like any other and is copied. An empty one is different and
    // ends the run, as a later test shows.
    EXPECT_EQ(Count("SELECT StartupCostFixed FROM GenStartupCost WHERE GeneratorKey = 2"), 0);
    EXPECT_EQ(Count("SELECT StartupCostFixed FROM GenStartupCost WHERE GeneratorKey = 1"), 300);
}

// The block sum is taken in single precision and the capacities and the
// capacity factor are the single values their columns hold: a bound of 0.01
// passes, the two units above 2^24 differ by their last blocks.
TEST_F(DataIntegrityTest, ThermalCurveBoundsInSinglePrecision) {
    struct Case {
        const char* values;  // MinCap, IncCap2, IncCap3, Estimated CF, PSSEMaxCap
        bool maxLine, cfLine;
    };
    // The first four rows test the bounds: 100.005 and 99.995 are within 0.01 of the sum 100,
    // while 100.011 is not, and the capacity factor passes from 0.01 to 1 inclusive. The last two
    // tell single from double precision. In single precision 16777216 + 1 rounds back to 16777216,
    // so the sum never grows: it differs by 2 from 16777218 and equals 16777216. In double
    // precision the two results would be the other way round.
    const Case cases[] = {
        {"50, 25, 25, 0.01, 100.005", false, false},
        {"50, 25, 25, 0.0099, 100.011", true, true},
        {"50, 25, 25, 1, 99.995", false, false},
        {"50, 25, 25, 1.001, 100", false, true},
        {"16777216, 1, 1, 0.5, 16777218", true, false},
        {"16777216, 1, 1, 0.5, 16777216", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        // One value list has to fill both the generator and its curve, so it goes through a
        // temporary table first. The start-up rows are deleted with the rest, because each check
        // adds one for the unit. The fuel is inserted only while the table is empty, so that the
        // loop does not add it again.
        Exec("DELETE FROM Generator; DELETE FROM IOCurve; DELETE FROM GenStartupCost;"
             "INSERT INTO Fuel (FuelID, FuelName) SELECT 2, 'Gas' WHERE NOT EXISTS (SELECT 1 FROM Fuel);"
             "CREATE TEMP TABLE IF NOT EXISTS v (MinCap REAL, Inc2 REAL, Inc3 REAL, CF REAL, MaxCap REAL);"
             "DELETE FROM v; INSERT INTO v VALUES (" +
             std::string(c.values) +
             ");"
             "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, FuelID, "
             "PSSEMaxCap, PSSEMinCap, StartupCost, LoadAreaID) SELECT 1, 'U1', 101, '1', 1, 2, MaxCap, MinCap, 0, 1 "
             "FROM v;"
             "INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, MinInput, IncCap2, IncCap3, IncHR2, IncHR3, "
             "\"Estimated CF\", UseBid) SELECT 1, 3, MinCap, 0, Inc2, Inc3, 9, 10, CF, 0 FROM v;");
        const std::vector<std::string> lines = Lines([](DataIntegrity& d) { d.CheckThermalUnits(); });
        const auto has = [&](const char* start) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.rfind(start, 0) == 0; });
        };
        EXPECT_EQ(has("    Warning: PSSE Max capacity is NOT equal"), c.maxLine);
        EXPECT_EQ(has("    Error: INVALID estimated capacity factor"), c.cfLine);
        // Both minimum capacities come from the same column of the temporary table, so this
        // warning would mean that the two were read differently.
        EXPECT_FALSE(has("    Warning: PSSE Min capacity"));
    }
}

// Start-up rows are added unit by unit, with no transaction around them all. U1 gets its row, the
// empty cost of U2 raises an error, and U3 is not reached although its own data is complete. What
// was done before the error stays in both the database and the log.
TEST_F(DataIntegrityTest, AThermalUnitWithoutStartupCostEndsTheRunWithTheRowsBeforeItKept) {
    Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, FuelID, "
         "StartupCost, LoadAreaID) VALUES (1, 'U1', 101, '1', 1, 1, 300, 1), (2, 'U2', 101, '2', 1, 1, NULL, 1),"
         "(3, 'U3', 101, '3', 1, 1, 20, 1)");
    DataIntegrityState state;
    state.boxes[app::kChkThermal] = true;
    // The status callback may be empty: the run then reports no progress but works the same.
    EXPECT_FALSE(m_check->Run(state, {}));
    ASSERT_FALSE(m_prompt.Messages().empty());
    EXPECT_EQ(m_prompt.Messages().back().rfind("Data Sanity Checking Error: ", 0), 0u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenStartupCost WHERE GeneratorKey = 1"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenStartupCost WHERE GeneratorKey IN (2, 3)"), 0);
    const std::vector<std::string> lines = ReadLines(m_check->LogPath());
    // U2 leaves no action line behind, so its cost was read before the line for it was written.
    EXPECT_EQ(lines.back(), "    Action: Add startup cost data for thermal unit: U1 with generator Key=1");
}

// Covers both price tables. In the monthly one, fuel 2 has a zero in month 12 and fuel 5 does not
// exist. In the daily one, a finding needs a zero, not an empty field, on one of the days 1 to 30.
// The number of days in the month plays no part: a zero on Day30 of month 2 is reported, and a
// zero on Day31 of month 1 is not.
TEST_F(DataIntegrityTest, DailyFuelPricesAreTestedOnDaysOneToThirty) {
    Exec("DELETE FROM FuelCostSchedule; DELETE FROM FuelCostDaily;"
         "INSERT INTO Fuel (FuelID, FuelName) VALUES (2, 'Gas');"
         "INSERT INTO FuelCostSchedule (FuelID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12) VALUES "
         "(2, 2020, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0), (5, 2020, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);");
    // Month 1: only Day31 zero; month 2: Day30 zero; month 3: Day1 zero;
    // month 4: no zero, Day31 empty; month 5: Day30 empty, Day31 zero.
    const struct {
        int month;
        int zeroDay;   // 0: none
        int emptyDay;  // 0: none
    } rows[] = {{1, 31, 0}, {2, 30, 0}, {3, 1, 0}, {4, 0, 31}, {5, 31, 30}};
    for (const auto& r : rows) {
        // Builds the column list and the value list side by side, so that the two stay in step.
        // For month 5 the values are 29 ones, then NULL for Day30 and 0 for Day31. The empty day
        // is tested first and would win if both fell on the same day.
        std::string days, values;
        for (int d = 1; d <= 31; ++d) {
            days += ", Day" + std::to_string(d);
            values += d == r.emptyDay ? ", NULL" : d == r.zeroDay ? ", 0" : ", 1";
        }
        Exec("INSERT INTO FuelCostDaily (FuelID, Year, Month" + days + ") VALUES (2, 2020, " +
             std::to_string(r.month) + values + ")");
    }
    // Months 1, 4 and 5 are absent: their zeros fall on Day31, and an empty day is not taken for a
    // zero.
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckFuels(); }),
              (std::vector<std::string>{
                  "    Error: zero monthly fuel price for fuel: Gas in year 2020",
                  "    Error: Invalid FuelID in FuelCostSchedule table: 5",
                  "    Error: zero daily fuel price for fuel: Gas in year 2020 month 2",
                  "    Error: zero daily fuel price for fuel: Gas in year 2020 month 3",
              }));
}

// --------------------------------------------------- hydro, storage, shapes

TEST_F(DataIntegrityTest, HydroUnitsAndUnusedCurves) {
    // Two curves name shared.dat and one names alone.dat, so the test can tell whether a file is
    // deleted along with a curve while another curve still needs it.
    WriteFile("shared.dat");
    WriteFile("alone.dat");
    // After the last update, unit 1 uses curve 3 and key 9 uses curve 1, which leaves curves 2 and
    // 4 unused. Unit 1 has ScheduleMode 0, and its curve still counts as used. Unit 2 names curve
    // 51, which does not exist; H3 has no Hydro row at all; and key 9 names a file that is not in
    // the folder.
    Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID) VALUES "
         "(1, 'H1', 101, '1', 2, 1), (2, 'H2', 101, '2', 2, 1), (3, 'H3', 102, '1', 2, 1);"
         "INSERT INTO Hydro (GeneratorKey, CurveID, ScheduleMode) VALUES (1, 50, 0), (2, 51, 1), (9, 1, 1);"
         "INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (1, 'C1', 'missing.dat'),"
         "(2, 'Unused A', 'shared.dat'), (3, 'Used B', 'shared.dat'), (4, 'Unused C', 'alone.dat');"
         "UPDATE Hydro SET CurveID = 3 WHERE GeneratorKey = 1;");
    // The answer must be queued before the check, because the question about unused curves comes
    // up while the check runs.
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckHydroUnits(); }),
              (std::vector<std::string>{
                  "    Error: NO data in Hydro Table for hydro generator: H3 at bus 102with generator Key =3",
                  "    Error: NO valid curve is defined for hydro generator with using given schedule: H2 with "
                  "generator Key=2",
                  "    Error: Curve file cannot be found in current case folder for Curve 'missing.dat' of hydro "
                  "generator with using given schedule: GeneratorKey=9",
                  "    Action: Hydro curve is removed from database and its DAT file: Unused A",
                  "    Action: Hydro curve is removed from database and its DAT file: Unused C",
              }));
    // Curves 1 and 3 remain. Curve 1 is kept although its file is missing, since a Hydro row still
    // refers to it.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM HydroCurve"), 2);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "shared.dat"));  // still named by 'Used B'
    EXPECT_FALSE(std::filesystem::exists(m_folder / "alone.dat"));
}

// An unused curve is logged, then its file deleted, then its row: a file
// that cannot be deleted ends the check with the line written and the row
// still there, the curves before it gone.
TEST_F(DataIntegrityTest, AnUndeletableCurveFileKeepsItsRow) {
    WriteFile("first.dat");
    // A directory that is not empty cannot be removed by a plain file removal, so it stands in for
    // a file that refuses to go.
    std::filesystem::create_directories(m_folder / "busy.dat");
    WriteFile("busy.dat/inside.txt");
    Exec("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (1, 'A first', 'first.dat'),"
         "(2, 'B busy', 'busy.dat');");
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    // The steps of the Lines helper are written out here because the check throws: the log still
    // has to be closed and read afterwards.
    m_check->OpenLog();
    m_check->LoadReferenceLists();
    EXPECT_THROW(m_check->CheckHydroUnits(), std::exception);
    m_check->CloseLog();
    const std::vector<std::string> lines = ReadLines(m_folder / "DataChecking_Log.txt");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "    Action: Hydro curve is removed from database and its DAT file: A first");
    EXPECT_EQ(lines.back(), "    Action: Hydro curve is removed from database and its DAT file: B busy");
    // The first curve had its line, file and row dealt with before the second was begun, so the
    // failure of the second does not bring the first one back.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM HydroCurve WHERE CurveID = 1"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM HydroCurve WHERE CurveID = 2"), 1);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "first.dat"));
}

// A shape counts as used when an hourly resource or an energy storage unit refers to it. Shape 2
// is used by storage alone and shape 3 by nobody, and both name s1.dat. The check runs twice on
// the same data, first with the answer No and then with Yes, so the second run finds what the
// first one left.
TEST_F(DataIntegrityTest, ShapesUsedByStorageStayAndNoKeepsUnused) {
    WriteFile("s1.dat");
    Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID) VALUES "
         "(1, 'W1', 101, '1', 4, 1), (2, 'W2', 101, '2', 4, 1);"
         "INSERT INTO HourlyResource (GeneratorKey, CommitmentShapeID, DispatchShapeID) VALUES (1, 1, 7);"
         "INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (1, 'S1', 'gone.dat'), (2, 'Storage', 's1.dat'),"
         "(3, 'Free', 's1.dat');"
         "INSERT INTO EnergyStorage (GeneratorKey, InCurve) VALUES (5, 2);");
    // No leaves all three rows in place and writes no action line; the findings about W1 and W2 do
    // not depend on the answer.
    m_prompt.QueueAnswer(app::MsgResult::No);
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckHourlyResourceUnits(); }),
              (std::vector<std::string>{
                  "    Error: NO data in HourlyResource Table for Hourly Resource generator:W2 at bus 101 having "
                  "generator ID2, GenKey: 2",
                  "    Error: Commitment Shape file 'gone.dat' cannot be found for Hourly Resource generator: W1",
                  "    Error: Dispatch Shape with ShapeID='7' cannot be found in Shape table for Hourly Resource "
                  "generator: W1",
              }));
    // One question covers all unused shapes together, whatever their number.
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_EQ(m_prompt.Messages()[0], "Unused shapes exist in database.\r\nDelete the unused shapes from database and "
                                      "their DAT files in current case directory?");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Shape"), 3);

    m_prompt.QueueAnswer(app::MsgResult::Yes);
    // The second run repeats the findings of the first, as nothing was repaired, so only the last
    // line is compared.
    const std::vector<std::string> lines = Lines([](DataIntegrity& c) { c.CheckHourlyResourceUnits(); });
    EXPECT_EQ(lines.back(), "    Action: Shape is removed from database and its DAT file: Free");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Shape WHERE ShapeID = 3"), 0);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "s1.dat"));  // the storage unit's shape names it
}

// Units are tested for their storage row and monthly schedules, plants for efficiency and capacity
// factor. P2 has no PumpedStorage row. P1 has a schedule of type 7 whose twelve months add up to
// zero, which gives the warning about storage levels; in the row for year 1 the empty month makes
// the SQL sum Null, and Null is not equal to zero.
TEST_F(DataIntegrityTest, PumpedStorageUnitsAndPlants) {
    Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID) VALUES "
         "(1, 'P1', 101, '1', 3, 1), (2, 'P2', 101, '2', 3, 1);"
         "INSERT INTO PumpedStorage (GeneratorKey, PlantID, CycleEfficiency) VALUES (1, 1, 0.75);"
         "INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits, PlantEfficiency, PlantCapFactor) VALUES "
         "(1, 'Big', 1, 0.75, 0.2), (2, 'Hot', 0, 0.95, 0.35), (3, 'Low', 0, 0.6, 0.05);"
         "INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, v1, v2, v3, v4, v5, v6, v7, v8, v9, "
         "v10, v11, v12) VALUES (1, 1, 0, 1,1,1,1,1,1,1,1,1,1,1,1), (1, 2, 0, 1,1,1,1,1,1,1,1,1,1,1,1),"
         "(1, 7, 0, 0,0,0,0,0,0,0,0,0,0,0,0),"
         // A Null month leaves the sum unknown: no second warning.
         "(1, 7, 1, NULL,0,0,0,0,0,0,0,0,0,0,0);");
    // The typical ranges include their ends: 'Hot' is reported for efficiency 0.95 but not for
    // capacity factor 0.35, and 'Low' for capacity factor 0.05 but not for efficiency 0.6.
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckPumpedStorageUnits(); }),
              (std::vector<std::string>{
                  "    Error: NO data in PumpedStorage Table for pumped storage generator:P2 at bus 101 having "
                  "generator ID2",
                  "    Warning: Monthly storage levels are zero for pumped storage generator: P1 with generator Key=1",
                  "    Error: NO monthly capacity factor for pumped storage generator: P1 with generator Key=1",
                  "    Warning: Plant Efficiency '0.95' is NOT in typicall range 0.6~0.9 for pumped storage plant: "
                  "'Hot'",
                  "    Warning: Plant capacity factor '0.05' is NOT in typicall range 0.1~0.35 for pumped storage "
                  "plant: 'Low'",
              }));
}

// ------------------------------------------------------------------ network

TEST_F(DataIntegrityTest, BusChecks) {
    // The general updates come first and the exceptions after them, since a later statement
    // overrides an earlier one. With all branches out of service, each active bus stands alone.
    // Bus 104 is inactive and so is missing from that list. Buses 101 and 201 are both swing
    // buses, where one is allowed, and 103 points to a load area that does not exist.
    Exec("UPDATE Branch SET Status = 0; UPDATE Bus SET Type = 1;"
         "UPDATE Bus SET Type = 3 WHERE BusID IN (101, 201); UPDATE Bus SET Type = 4 WHERE BusID = 104;"
         "UPDATE Bus SET Type = 2, Name = 'B,''q' WHERE BusID = 102; UPDATE Bus SET LoadAreaID = 9 WHERE BusID = 103;"
         "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType, LoadAreaID) VALUES "
         "(1, 'G', 101, 1, 1);"
         "INSERT INTO DistributedReference (BusID) VALUES (999);");
    // The pricing zone sub-heading has nothing under it: sub-headings are written whether or not
    // there are findings. Bus 102 is of type 2 without a unit, and its one name gives two
    // warnings, one for the comma and one for the quote.
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckBuses(); }),
              (std::vector<std::string>{
                  "  Single Active Bus Islanding:",
                  "    Warning: Single active bus islanding. No active branch is connecting to the active bus: 101",
                  "    Warning: Single active bus islanding. No active branch is connecting to the active bus: 102",
                  "    Warning: Single active bus islanding. No active branch is connecting to the active bus: 103",
                  "    Warning: Single active bus islanding. No active branch is connecting to the active bus: 201",
                  "    Warning: Single active bus islanding. No active branch is connecting to the active bus: 202",
                  "  LoadArea Assignment for Bus:",
                  "    Error: Invalid LoadArea Assignment for bus: C with bus ID103",
                  "  Pricing Zone Assignment for Bus:",
                  "  Bus Type Varification:",
                  "    Error: More than ONE swing buses in present case: 101 , 201",
                  "    Warning: Wrong type for generator bus: 101",
                  "    Warning: Wrong type for non-generator bus: 102",
                  "    Warning: Bus name 'B,'q' includes comma for bus: 102",
                  "    Warning: Bus name 'B,'q' includes single quote for bus: 102",
                  "    Warning: Bus ID in Distributed Reference Bus list is not valid: 999",
              }));
}

// The first update gives the network's own branches values that raise no finding, so what is
// reported comes from the rows made here. Branch 5 has a phase shift limit of -30, which makes it
// a phase shifter, and a cost of 0. Branch 7 ends at bus 999, which does not exist, and one row in
// each of six tables refers to it. Branch 9 repeats a circuit between 201 and 202.
TEST_F(DataIntegrityTest, BranchToAMissingBusGoesWithItsReferences) {
    Exec("UPDATE Branch SET R = 0.01, X = 0.1, RateA = 100, RateB = 100, RateC = 100, Ratio = 0, Penalty = 1000, "
         "DerateA = 1, DerateB = 1, DerateC = 1, Cost = 1, PhaseShiftUB = 0, PhaseShiftLB = 0, PhaseShiftMWUB = 0, "
         "PhaseShiftMWLB = 0, DCLineNumber = 0;"
         "UPDATE Branch SET PhaseShiftLB = -30, Cost = 0 WHERE BranchID = 5;"
         "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status, R, X, RateA, RateB, RateC, Penalty, DerateA, "
         "DerateB, DerateC, Cost) VALUES (7, 101, 999, '1', -1, -1, 0.1, 100, 100, 100, 1000, 1, 1, 1, 1),"
         "(8, 102, 101, '1', -1, 0.01, 0.1, 100, 100, 100, 1000, 1, 1, 1, 1),"
         "(9, 201, 202, '1', -1, 0.01, 0.1, 100, 100, 100, 1000, 1, 1, 1, 1);"
         "INSERT INTO BranchMER (BranchID, Mode) VALUES (7, 1);"
         "INSERT INTO InterfaceBranches (InterfaceID, BranchID) VALUES (1, 7);"
         "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (1, 7, 2);"
         "INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, CheckLineType) VALUES (1, 7, 1);"
         "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) VALUES (1, 7, 100);"
         "INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID) VALUES (1, 7);");
    // Branch 8 runs from 102 to 101 with the same circuit as branch 1 from 101 to 102 and is not
    // reported, so duplicates are looked for in the direction as stored. Branch 7 gets all its
    // findings before it is deleted.
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckBranches(); }),
              (std::vector<std::string>{
                  "    Error: Cost <= 0 for Phase Shift Branch: D_E_1 with bus ID 104_201_1",
                  "    Error: To Bus is not in bus list for Branch: 101_999_1",
                  "    Warning: R is negative for Branch: 101_999_1",
                  "    Action: Invalid branch is deleted: 101_999_1",
                  "    Error: Duplicate branch : E_F_1 with bus ID 201_202_1",
              }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE BranchID = 7"), 0);
    for (const char* table : {"BranchMER", "InterfaceBranches", "ContingencyDefinition", "ContingencyCheckLines",
                              "Ownership_Branch"})
        EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE BranchID = 7"), 0) << table;
    // Tested apart from the loop because this table calls the column TQBranchID.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits WHERE TQBranchID = 7"), 0);
}

// A penalty of 0 or less is reported; an empty one gives no finding, even on
// a monitored branch or one a contingency check line names.
TEST_F(DataIntegrityTest, OnlyAPenaltyOfZeroOrLessIsReported) {
    // Branches 1 and 6 are monitored, one with an empty penalty and one with 1000. Branch 2 has an
    // empty penalty and is named by a check line. Branch 5 is the only one with a penalty of 0,
    // and it is not monitored.
    Exec("UPDATE Branch SET R = 0.01, X = 0.1, RateA = 100, RateB = 100, RateC = 100, Ratio = 0, Penalty = NULL, "
         "DerateA = 1, DerateB = 1, DerateC = 1, Cost = 1, PhaseShiftUB = 0, PhaseShiftLB = 0, PhaseShiftMWUB = 0, "
         "PhaseShiftMWLB = 0, LineFlowMonitored = 0;"
         "UPDATE Branch SET LineFlowMonitored = -1 WHERE BranchID IN (1, 6);"
         "UPDATE Branch SET Penalty = 1000 WHERE BranchID = 6;"
         "UPDATE Branch SET Penalty = 0 WHERE BranchID = 5;"
         // A check line of type 2 names an interface, not a branch.
         "INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, CheckLineType) VALUES (1, 2, 1), (1, 3, 2);");
    // Branch 5 is reported all the same, so the finding depends on the value of the penalty and
    // not on the monitoring flag.
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckBranches(); }),
              (std::vector<std::string>{
                  "    Error: Line flow violation penalty <=0 for Branch: D_E_1 with bus ID 104_201_1",
              }));
}

// The triangle's monitored lines: an empty penalty gives no finding, a
// penalty of 0 a line for each, a positive one none.
TEST(DataIntegrityTriangle, ListsTheMonitoredLinesWhosePenaltyIsZero) {
    CaseBuilder c;
    c.BuildTriangleCase(2020);
    // Each call builds a new prompt and a new checker, so no reference list or open log is carried
    // from one penalty to the next. Unlike the fixture's helper, this one does not drop the errors
    // of empty reference lists, so an empty result means that the log holds nothing but its head.
    const auto branchLines = [&] {
        app::HeadlessPrompt prompt([](const std::string&) {});
        DataIntegrity check(c.Db(), prompt, app::DataIntegrityCase{c.Folder(), "Triangle", "Project P"});
        check.OpenLog();
        check.LoadReferenceLists();
        check.CheckBranches();
        check.CloseLog();
        std::vector<std::string> lines = ReadLines(check.LogPath());
        lines.erase(lines.begin(), lines.begin() + 3);
        return lines;
    };
    EXPECT_EQ(branchLines(), std::vector<std::string>{});
    // Changes all three branches at once; the findings then come one for each line of the
    // triangle.
    c.Exec("UPDATE Branch SET Penalty = 0");
    EXPECT_EQ(branchLines(), (std::vector<std::string>{
                                 "    Error: Line flow violation penalty <=0 for Branch: B1_B2_1 with bus ID 1_2_1",
                                 "    Error: Line flow violation penalty <=0 for Branch: B2_B3_1 with bus ID 2_3_1",
                                 "    Error: Line flow violation penalty <=0 for Branch: B1_B3_1 with bus ID 1_3_1",
                             }));
    c.Exec("UPDATE Branch SET Penalty = 1000");
    EXPECT_EQ(branchLines(), std::vector<std::string>{});
}

// Load 1 on bus 101 has PL + IP + YP = -5 + 0 + 0, below zero. The load on 104 is active while its
// bus is of type 4, inactive. The load on 999 is out of service, but a bus that does not exist is
// reported whatever the status.
TEST_F(DataIntegrityTest, LoadsAndTransmissionScheduling) {
    Exec("UPDATE Bus SET Type = 1; UPDATE Bus SET Type = 4 WHERE BusID = 104;"
         "INSERT INTO PSSELoad (BusID, LoadID, Status, PL, IP, YP) VALUES (101, '1', -1, -5, 0, 0),"
         "(104, '1', -1, 10, 0, 0), (999, '2', 0, 10, 0, 0);");
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckLoads(); }),
              (std::vector<std::string>{
                  "    Warning: Active power load (PL+IP+YP) < 0 for Load at bus: 101 with load ID 1",
                  "    Warning: Active Load is not connecting to active bus for Load at bus: 104 with load ID 1",
                  "    Error: Load Bus is not in bus list for Load at bus: 999 with load ID 2",
              }));
    // With an empty table the check writes a line that is neither an error nor a warning, so the
    // log shows that the category was looked at.
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckTransmissionScheduling(); }),
              std::vector<std::string>{"    No transmission scheduling is defined."});
    // Branch 1 starts its outage a day after it ends. Branch 2 starts and ends on the same day,
    // which is allowed. Branch 42 does not exist and has two rows with different modes; each gets
    // its own action line, and the empty dates add no finding.
    Exec("INSERT INTO BranchMER (BranchID, Mode, Date1, Date2) VALUES (1, 1, '2020-05-02 00:00:00', "
         "'2020-05-01 00:00:00'), (2, 1, '2020-05-01 00:00:00', '2020-05-01 00:00:00'), (42, 1, NULL, NULL),"
         "(42, 0, NULL, NULL);");
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckTransmissionScheduling(); }),
              (std::vector<std::string>{
                  "    Error: INVALID Date setting StartDate='5/2/2020' and EndDate='5/1/2020' for maintenance of "
                  "branch: 101_102_1",
                  "    Action: Delete INVALID Branch ID '42' of transmission scheduling.",
                  "    Action: Delete INVALID Branch ID '42' of transmission scheduling.",
              }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BranchMER"), 2);
}

// -------------------------------------------------------------- constraints

TEST_F(DataIntegrityTest, InterfaceScopesLimitsAndOrphanMembers) {
    // Making region 2 external splits the network, so branch 5, from bus 104 to 201, crosses
    // between the two sides, while branch 1 lies inside. In month 3 of 2020 the maximum of
    // interface 1 is 1 and the minimum 2; in the other months it is 9 against 2. Year 2021 has a
    // minimum alone, and interface 2 has a maximum alone. Interface 3 has neither members nor
    // limits.
    Exec("UPDATE Region SET ExternalSys = -1 WHERE RegionID = 2;"
         "INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty) VALUES (1, 'In''side', -1, 10),"
         "(2, 'Cross', -1, -1), (3, 'Empty', -1, 10);"
         "INSERT INTO InterfaceBranches (InterfaceID, BranchID) VALUES (1, 1), (1, 77), (2, 5), (2, 77);"
         "INSERT INTO InterfaceLimitMonthly (InterfaceID, Year, Mode, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, "
         "V12) VALUES (1, 2020, 'MAX', 9,9,1,9,9,9,9,9,9,9,9,9), (1, 2020, 'MIN', 2,2,2,2,2,2,2,2,2,2,2,2),"
         "(1, 2021, 'MIN', 2,2,2,2,2,2,2,2,2,2,2,2), (2, 2020, 'MAX', 9,9,9,9,9,9,9,9,9,9,9,9);");
    // Branch 77 is a member of both interfaces but appears once, under the first: when the check
    // reaches 'Cross', its row for that branch is already gone. The limits are compared by year,
    // so one year can lack a maximum while another is complete.
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckInterfaces(); }),
              (std::vector<std::string>{
                  "    Action: Delete INVALID Branch ID '77' for interface: In'side",
                  "    Error: MAX < MIN in Month '3' Year '2020' for Interface: In'side",
                  "    Error: No MAX limit of Year '2021' for Interface: In'side",
                  "    Warning: Monitoring CROSSING interface: Cross",
                  "    Error: Limit violation penalty < 0 for Interface: Cross",
                  "    Error: No MIN limit of Year '2020' for Interface: Cross",
                  "    Warning: Monitoring NODEFINE interface: Empty",
                  "    Error: No monthly limit schedule for Interface: Empty",
              }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM InterfaceBranches WHERE BranchID = 77"), 0);
    // The name holds a single quote, so the lookup must treat it as a value and not as part of the
    // SQL text. The scope is also asked for from outside the check here.
    EXPECT_EQ(m_check->ClassifyInterfaceScope("In'side"), app::InterfaceScope::Internal);
    // The limit modes are matched as written: a lone 'max' row is neither.
    Exec("INSERT INTO InterfaceLimitMonthly (InterfaceID, Year, Mode, V1) VALUES (3, 2022, 'max', 1);");
    const std::vector<std::string> again = Lines([](DataIntegrity& c) { c.CheckInterfaces(); });
    EXPECT_EQ(Occurrences(again, "    Error: No MIN limit of Year '2022'"), 0u);
    EXPECT_EQ(Occurrences(again, "    Error: No MAX limit of Year '2022'"), 0u);
    // The 'max' row still counts as a schedule: the interface now has a limit row, so the finding
    // from the first run does not come back.
    EXPECT_EQ(Occurrences(again, "    Error: No monthly limit schedule for Interface: Empty"), 0u);
}

TEST_F(DataIntegrityTest, ContingencyMembersAndNomogramItems) {
    Exec("INSERT INTO Contingency (ID, Name) VALUES (1, 'C1'), (2, 'C2');"
         "INSERT INTO BranchGroup (ID, Name, BranchID) VALUES (3, 'G3', 1);"
         "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (1, 1, 2), (1, -7, 2),"
         "(1, 555, 1), (2, 88, 2), (2, -3, 2);"
         "INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, CheckLineType) VALUES (1, 1, 1), (1, 99, 2),"
         "(2, 88, 1);"
         "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType, LoadAreaID) VALUES "
         "(1, 'G', 101, 1, 1);"
         "INSERT INTO NomogramList (ID, Name) VALUES (1, 'N1');"
         "INSERT INTO NomogramDef (ID, ItemID, Type) VALUES (1, 1, 0), (1, 42, 5), (1, 42, 3), (1, 9, 1), (1, 999, 2);");
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckContingencies(); }),
              (std::vector<std::string>{
                  "    Action: Delete INVALID Tripped Branch Group ID '7' for contingency: C1",
                  "    Action: Delete INVALID Tripped Branch ID '88' for contingency: C2",
                  "    Action: Delete INVALID Monitored Branch ID '88' for contingency: C2",
                  "    Error: Same branch exists in the contingency list and monitoring list in one contingency "
                  "constraint: C1 -- 101_102_1",
              }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ContingencyDefinition"), 3);  // 1, 555 (unit) and group -3
    // Item 42 appears twice, with types 3 and 5. The type decides which list the ID is looked up
    // in, and only the row of type 3 is deleted, so a deletion has to match the type as well as
    // the ID.
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckNomograms(); }),
              (std::vector<std::string>{
                  "    Action: Delete INVALID Generator ID '42' for nomogram: N1",
                  "    Action: Delete INVALID Interface ID '9' for nomogram: N1",
                  "    Action: Delete INVALID Load Bus ID '999' for nomogram: N1",
              }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NomogramDef"), 2);  // the unit and the area item
}

// Each repair writes its action line before it deletes: a deletion that
// fails ends the check with the line written and the row still there.
TEST_F(DataIntegrityTest, ActionLinesComeBeforeTheirDeletions) {
    // One row of the table describes one repair: the data it finds, the table whose deletion is
    // made to fail, the category to call and the line that must be last in the log.
    struct Case {
        const char* rows;   // what the repair finds
        const char* table;  // where its deletion fails
        std::function<void(DataIntegrity&)> check;
        const char* action;
    };
    const Case cases[] = {
        {"INSERT INTO BranchMER (BranchID, Mode) VALUES (42, 0);", "BranchMER",
         [](DataIntegrity& c) { c.CheckTransmissionScheduling(); },
         "    Action: Delete INVALID Branch ID '42' of transmission scheduling."},
        {"INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty) VALUES (1, 'I', 0, 10);"
         "INSERT INTO InterfaceBranches (InterfaceID, BranchID) VALUES (1, 77);",
         "InterfaceBranches", [](DataIntegrity& c) { c.CheckInterfaces(); },
         "    Action: Delete INVALID Branch ID '77' for interface: I"},
        {"INSERT INTO Contingency (ID, Name) VALUES (1, 'C1');"
         "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (1, 88, 2);",
         "ContingencyDefinition", [](DataIntegrity& c) { c.CheckContingencies(); },
         "    Action: Delete INVALID Tripped Branch ID '88' for contingency: C1"},
        {"INSERT INTO NomogramList (ID, Name) VALUES (1, 'N1');"
         "INSERT INTO NomogramDef (ID, ItemID, Type) VALUES (1, 999, 2);",
         "NomogramDef", [](DataIntegrity& c) { c.CheckNomograms(); },
         "    Action: Delete INVALID Load Bus ID '999' for nomogram: N1"},
        {"INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (50, 101, 999, '1', 0);", "Branch",
         [](DataIntegrity& c) { c.CheckBranches(); }, "    Action: Invalid branch is deleted: 101_999_1"},
    };
    // The rows of earlier cases stay in the database, as their deletion was refused. This does not
    // disturb the later cases, because each one calls a different category.
    for (const Case& c : cases) {
        Exec(c.rows);
        // Counted after the rows are inserted and before the check, so an equal count at the end
        // means that nothing was deleted.
        const long long before = Count(std::string("SELECT COUNT(*) FROM ") + c.table);
        // The trigger turns each deletion from this table into an SQL error, and ABORT takes back
        // whatever the statement had done. Other tables still accept deletions, so the failure
        // comes at the chosen place.
        Exec(std::string("CREATE TRIGGER Refuse BEFORE DELETE ON ") + c.table +
             " BEGIN SELECT RAISE(ABORT, 'locked'); END;");
        m_check->OpenLog();
        m_check->LoadReferenceLists();
        EXPECT_THROW(c.check(*m_check), std::exception) << c.table;
        // The check ended with an exception, so the log is closed here by hand before it is read.
        m_check->CloseLog();
        const std::vector<std::string> lines = ReadLines(m_folder / "DataChecking_Log.txt");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.action);
        EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + c.table), before) << c.table;
        // Dropped within the loop, because the next case creates a trigger of the same name and
        // must fail at its own table.
        Exec("DROP TRIGGER Refuse;");
    }
}

// The detail tables are tested only when at least one post-contingency event exists. The circuit
// row points to an unknown contingency and an unknown branch from the start, yet the first call
// writes nothing, not even a sub-heading.
TEST_F(DataIntegrityTest, PostContingencyRowsAreReportedOnlyWithEvents) {
    Exec("INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID) VALUES (5, 77);");
    EXPECT_TRUE(Lines([](DataIntegrity& c) { c.CheckPostContingencies(); }).empty());
    // Adding event 1 switches the tests on, and the circuit row from before is now reported twice,
    // once for contingency 5 and once for branch 77. The load row has a valid event and a valid
    // bus, so its target bus 999 is the one finding. The monitored area rows are linked by their
    // own ID: area 3 exists, while the detail row names area 4.
    Exec("INSERT INTO PostContingency (ID) VALUES (1);"
         "INSERT INTO PostContingencyLoads (ContingencyID, BusID, ToBusID) VALUES (1, 101, 999);"
         "INSERT INTO PostContingencyMonTerr (ID) VALUES (3);"
         "INSERT INTO PostContingencyMonTerrDetails (MonTerrID, TQBranchID) VALUES (4, 1);");
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckPostContingencies(); }),
              (std::vector<std::string>{
                  "  Post-contingency Branch...",
                  "    Error: INVALID Contingency ID: 5",
                  "    Error: INVALID Branch ID '77' for Contingency: ContingencyID=5",
                  "  Post-contingency Load...",
                  "    Error: INVALID To Bus ID '999' for Contingency: ContingencyID=1",
                  "  Post-contingency units...",
                  "  Post-contingency Monitored Area...",
                  "    Error: INVALID Post-Contingency Monitored Area ID: 4",
              }));
}

// ----------------------------------------------------------------- areas

TEST_F(DataIntegrityTest, LoadProfilesOutsideTheStudyYears) {
    // The study runs from 2015 to 2016, so the profiles of 2014 and 2017 are outside it and those
    // of the two study years are not. Load area 2 names a file one folder up. The row of 2017 is
    // inserted before that of 2014, which lets the expected log show that removal goes by year.
    Exec("DELETE FROM SimulationControl; INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES "
         "(11, 'Simulation Start Date', '1/1/2015'), (12, 'Simulation End Date', '12/31/2016');"
         "DELETE FROM LoadAreaLoad;"
         "INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (1, 2017, 'L17.dat'), (1, 2014, 'L14.dat'),"
         "(1, 2015, 'L15.dat'), (1, 2016, 'L16.dat'), (2, 2016, '../outside.dat');");
    for (const char* f : {"L14.dat", "L15.dat", "L16.dat", "L17.dat"}) WriteFile(f);
    // The file really exists in the parent folder. If it is still reported as not found, the name
    // was refused for its path and not because the file is missing.
    std::ofstream(m_folder.parent_path() / "outside.dat") << "keep\n";

    // Answering No must leave all five rows; the second pass then starts from the same data.
    m_prompt.QueueAnswer(app::MsgResult::No);
    std::vector<std::string> lines = Lines([](DataIntegrity& c) { c.CheckLoadAreas(); });
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadAreaLoad"), 5);

    m_prompt.QueueAnswer(app::MsgResult::Yes);
    lines = Lines([](DataIntegrity& c) { c.CheckLoadAreas(); });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "    Warning: File name is not inside the case folder ('..' refused): ../outside.dat",
                         "    Warning: Load data file '../outside.dat' cannot be found in case folder for LoadArea: 'N2'",
                         "    Error: NO Load data file is defined for LoadArea: 'S1'",
                         "    Action: Load profiles is removed from database and its DAT file: L14.dat",
                         "    Action: Load profiles is removed from database and its DAT file: L17.dat",
                     }));
    // The two study years of area 1 and the row of area 2 remain. The last one has a file name
    // that was refused, but its year lies inside the study, so it is not removed.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadAreaLoad"), 3);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "L14.dat"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "L17.dat"));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "L15.dat"));
    EXPECT_TRUE(std::filesystem::exists(m_folder.parent_path() / "outside.dat"));
    // This file lies outside the case folder, so the test clears it away itself.
    std::filesystem::remove(m_folder.parent_path() / "outside.dat");
}

// Region and owner checks share one test. A region is reported when it is internal and its losses
// are not modelled; external regions are left out. The owner check does nothing until an owner
// exists, after which it writes a sub-heading for each kind of ownership.
TEST_F(DataIntegrityTest, RegionsAndOwnership) {
    Exec("UPDATE Region SET ExternalSys = -1, ExtLossModeled = 0 WHERE RegionID = 2;"
         "INSERT INTO Ownership_Bus (OwnerID, BusID, Percentage) VALUES (1, 101, 100.5), (1, 102, 100), (2, 999, 50);");
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckOwners(); }), std::vector<std::string>{});  // no owner
    EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckRegions(); }),
              std::vector<std::string>{"    Warning: Internal Region is NOT loss modeled for region: 'North'"});
    // A Null in either field gives no finding.
    for (const char* blank : {"ExternalSys", "ExtLossModeled"}) {
        // Each pass first puts both regions back to the state that gives the warning for 'North'
        // and then empties one field. The missing warning is therefore due to that field alone.
        Exec(std::string("UPDATE Region SET ExternalSys = -1, ExtLossModeled = 0;"
                         "UPDATE Region SET ExternalSys = 0, ExtLossModeled = 0 WHERE RegionName = 'North';"
                         "UPDATE Region SET ") +
             blank + " = NULL WHERE RegionName = 'North'");
        EXPECT_EQ(Lines([](DataIntegrity& c) { c.CheckRegions(); }), std::vector<std::string>{}) << blank;
    }
    // One owner is enough to switch the check on for rows that were there all along. The share of
    // 100.5 is above 100 and invalid, while exactly 100 passes. The row of owner 2 gives two
    // findings, one for the unknown owner and one for bus 999.
    Exec("INSERT INTO Owner (ID, Name) VALUES (1, 'O1');");
    const std::vector<std::string> lines = Lines([](DataIntegrity& c) { c.CheckOwners(); });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "  Branch Ownership...",
                         "  Bus Ownership...",
                         "    Error: INVALID Percentage '100.5' for OwnerID=1 and BusID=101",
                         "    Error: INVALID owner ID for OwnerID=2",
                         "    Error: INVALID bus ID for BusID=999",
                         "  Generator Ownership...",
                         "  Interface Ownership...",
                         "  Nomogram Ownership...",
                         "  LoadArea Ownership...",
                     }));
}

}  // namespace
}  // namespace tq::test
