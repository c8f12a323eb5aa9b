/*
 * Runs the database readers on small cases built for each test and checks what they store in
 * TQData, print to the console and write to SimulationControl.txt. The parameter tests go through
 * LoadParameters, which fills the SimulationControl table, closes the fixture and has a new
 * DBReader read the table into the fixture's own data object, where the checks look. The loader
 * tests start one level higher, with CaseDatabaseLoader or EngineMain, and check how far a load
 * gets and which step reports a failure. At both levels 0 means that the load went through and 1
 * that it stopped.
 */
#include <gtest/gtest.h>

#include <utime.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <tuple>

#include "engine/core/TQData.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/core/EngineMain.h"
#include "engine/core/EngineServices.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/dbaccess/DBReader.h"

namespace {

using Rows = std::vector<std::tuple<int, std::string, std::string>>;

// Loads `rows` as the whole SimulationControl table through the reader.
int LoadParameters(CaseBuilder& fixture, const Rows& rows) {
    fixture.SetParameters(rows);
    fixture.Close();
    DBReader reader;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function returning
    // int does not allow. After a failed open the read below is therefore still tried.
    EXPECT_EQ(reader.OpenDatabase(&fixture.Data()), 0);
    return reader.GetSimControl(&fixture.Data());
}

TEST(SimControlTest, DecodesEachParameterByItsRule) {
    struct Case {
        int id;
        // The text just as the table holds it, so leading spaces, trailing letters and empty text
        // are part of the case.
        const char* value;
        // A predicate instead of an expected value, because the members differ in type and some
        // parameters set several of them.
        std::function<bool(const TQData&)> check;
    };
    // The cases sit where a rule changes its answer. Parameter 21 is on for "1" but not for "1.0"
    // or "01", so its text counts and not its number; 76 is off at 0.9 and on at 1, while 409 is
    // already on at 0.1. Numbers may have spaces before and letters after them, and whole-number
    // parameters drop the fraction: " 12.7" and "12abc" both give 12 for 22, and "2.7" gives 2 for
    // 432. A negative number need not fail: -0.4 becomes 0.4 for 402, and -1 ends as 0 for 9002.
    const std::vector<Case> cases = {
        {16, "3", [](const TQData& d) { return d.TQControl.m_marketType == 1; }},
        {16, "2", [](const TQData& d) { return d.TQControl.m_marketType == 2; }},
        {84, "0", [](const TQData& d) { return d.TQControl.m_firstWeekendDay == 7; }},
        {84, "1", [](const TQData& d) { return d.TQControl.m_firstWeekendDay == 6; }},
        {21, "1", [](const TQData& d) { return d.TQControl.m_monteCarlo; }},
        {21, "1.0", [](const TQData& d) { return !d.TQControl.m_monteCarlo; }},
        {21, "01", [](const TQData& d) { return !d.TQControl.m_monteCarlo; }},
        {76, "0.9", [](const TQData& d) { return !d.TQControl.m_busLoadDistribution; }},
        {76, "1", [](const TQData& d) { return d.TQControl.m_busLoadDistribution; }},
        {409, "0.1", [](const TQData& d) { return d.TQControl.m_updateGSFHourly; }},
        {409, "0", [](const TQData& d) { return !d.TQControl.m_updateGSFHourly; }},
        {41, "1", [](const TQData& d) { return d.TQControl.m_ratingN0UC == 1; }},
        {41, "A", [](const TQData& d) { return d.TQControl.m_ratingN0UC == 2; }},
        {41, "", [](const TQData& d) { return d.TQControl.m_ratingN0UC == 2; }},
        {22, " 12.7", [](const TQData& d) { return d.TQControl.m_numTrials == 12; }},
        {31, "750.5", [](const TQData& d) { return d.TQControl.m_loadSheddingPenalty == 750.5f; }},
        {49, "0", [](const TQData& d) { return !d.TQControl.m_screenContingencies; }},
        {49, "1", [](const TQData& d) { return d.TQControl.m_screenContingencies; }},
        {22, "12abc", [](const TQData& d) { return d.TQControl.m_numTrials == 12; }},
        {26, " 1", [](const TQData& d) { return d.TQControl.m_oneTransContingency == 1; }},
        {31, "0", [](const TQData& d) { return d.TQControl.m_loadSheddingPenalty == 0.0f; }},
        {205, "111", [](const TQData& d) {
             // Each character sets the flag at its own position: "111" turns on flags 0 to 2, and
             // those past the end of the text stay off.
             const auto& f = d.TQControl.m_outputAreaRegionZone;
             return f[0] && f[1] && f[2] && !f[3] && !f[28];
         }},
        {402, "-0.4", [](const TQData& d) { return d.TQControl.m_lossParam402 == 0.4f; }},
        {405, "0.25", [](const TQData& d) { return d.TQControl.m_lossQuadraticFactor == 0.25; }},
        {432, "2.7", [](const TQData& d) { return d.TQControl.m_hydroDispatchFlag == 2; }},
        {53, "2", [](const TQData& d) { return d.m_psOption == 2; }},
        {1108, "2", [](const TQData& d) {
             // The window holds two pairs whose second number is 24 times the first: for a value
             // of 2 they are 3 with 72 and 4 with 96.
             const auto& c = d.TQControl;
             return c.m_lookAheadDays == 2 && c.m_stageWindow[0] == 3 && c.m_stageWindow[1] == 72 &&
                    c.m_stageWindow[2] == 4 && c.m_stageWindow[3] == 96;
         }},
        {9003, "3/4/2012", [](const TQData& d) {
             // One row sets both ends of the range, and the month comes first: 3/4/2012 is 4
             // March.
             return d.TQControl.m_xaDebugFromDate == CalendarDate(2012, 3, 4) &&
                    d.TQControl.m_xaDebugToDate == CalendarDate(2012, 3, 4);
         }},
        {9004, "  folder name", [](const TQData& d) { return d.TQControl.m_xaDebugFolder == "folder"; }},
        {9002, "-1", [](const TQData& d) { return d.TQControl.m_param9002 == 0.0f; }},
        {301, "5", [](const TQData& d) { return d.TQControl.m_lookAheadOn && d.TQControl.m_lookAheadHours == 5; }},
        {9998, "anything", [](const TQData&) { return true; }},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that a member set by one parameter cannot satisfy the
        // check of the next.
        CaseBuilder fixture{CaseLayout::Template};
        EXPECT_EQ(LoadParameters(fixture, {{11, "Simulation Start Date", "1/1/2012"},
                                           {12, "Simulation End Date", "12/31/2012"},
                                           {c.id, "P", c.value}}),
                  0);
        // A failing case does not end the loop, so the message has to tell which id and text it
        // was.
        EXPECT_TRUE(c.check(fixture.Data())) << "parameter " << c.id << " = \"" << c.value << "\"";
    }
}

// Rows the reader knows and ignores: their texts, numbers or not, are
// dropped and the members keep their initial values.
TEST(SimControlTest, IgnoredRowsLeaveTheirMembersAndNeverStopTheLoad) {
    for (int id : {705, 706, 901, 907, 1110, 1111, 1112}) {
        // One text that would read as a number and one that would not; the second would end the
        // load if the row were treated like the number rows tested further down.
        for (const char* text : {"3", "not a number"}) {
            CaseBuilder fixture{CaseLayout::Template};
            EXPECT_EQ(LoadParameters(fixture, {{11, "Simulation Start Date", "1/1/2012"},
                                               {12, "Simulation End Date", "12/31/2012"},
                                               {id, "P", text}}),
                      0)
                << "parameter " << id << " = \"" << text << "\"";
            // The expected 1 differs from the "3" in the row, so a row that was stored here after
            // all would show.
            EXPECT_EQ(fixture.Data().TQControl.m_lookAhead1112, 1) << "parameter " << id << " = \"" << text << "\"";
        }
    }
}

TEST(SimControlTest, DerivedValuesFollowTheRows) {
    CaseBuilder fixture{CaseLayout::Template};
    // One table for all the checks below, since the values under test come from several rows
    // together or from a calculation.
    ASSERT_EQ(LoadParameters(fixture, {{11, "Start", "1/1/2012"},
                                       {12, "End", "12/31/2012"},
                                       {25, "MC", "11011"},
                                       {33, "Load model", "2"},
                                       {401, "Loss", "0"},
                                       {403, "DistRef", "1"},
                                       {801, "AS", "010100"},
                                       {802, "", "1"}, {803, "", "2"}, {804, "", "3"},
                                       {805, "", "4"}, {806, "", "5"}, {807, "", "6"}}),
              0);
    const ::TQControl& c = fixture.Data().TQControl;
    EXPECT_EQ(c.m_startDate, CalendarDate(2012, 1, 1));
    // Both end days count in full: 2012 is a leap year, and 366 * 24 = 8784.
    EXPECT_EQ(c.m_numStudyHours, 8784);
    // Not a plain copy of its row: the load model row holds 2, yet with "11011" in row 25 the
    // member ends at 0.
    EXPECT_EQ(c.m_loadUncertaintyModel, 0);
    // False although row 403 holds 1; row 401 is 0 in the same table.
    EXPECT_FALSE(c.m_distributedReference);
    // "010100" has its ones at positions 1 and 3, counted from 0. The types are stored without
    // gaps, so entry 0 holds 1 and entry 1 holds 3.
    EXPECT_EQ(c.m_asTypeCount, 2);
    EXPECT_EQ(c.m_asTypes[0], 1);
    EXPECT_EQ(c.m_asTypes[1], 3);
    // Rows 802 to 807 hold the penalties for positions 0 to 5, and only those of chosen types are
    // kept, in the same order as the types. Position 1 takes the 2 of row 803 and position 3 takes
    // the 4 of row 805.
    EXPECT_EQ(c.m_asPenalties[0], 2.0f);
    EXPECT_EQ(c.m_asPenalties[1], 4.0f);
    EXPECT_TRUE(c.m_asEnabled);
    EXPECT_NE(fixture.ConsoleText().find("Data extraction on simulation control successful."), std::string::npos);
}

TEST(SimControlTest, MalformedAncillaryServiceTypesFailTheLoad) {
    // The first text has five characters; the second has the required six but one is neither 0 nor
    // 1. Length and content thus fail with separate messages.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"11111", "Error: Ancillary service type index does not have 6 bits."},
        {"0101x0", "Error: Ancillary service type index contains non-binary bits."},
    };
    for (const auto& [text, message] : cases) {
        CaseBuilder fixture{CaseLayout::Template};
        EXPECT_EQ(LoadParameters(fixture, {{11, "Start", "1/1/2012"}, {801, "AS", text}}), 1);
        // The added line break requires the message to end there, with nothing after it on the
        // line.
        EXPECT_NE(fixture.ConsoleText().find(std::string(message) + "\n"), std::string::npos) << fixture.ConsoleText();
        // Told on the console alone.
        EXPECT_EQ(fixture.LogText().find("Ancillary service type index"), std::string::npos) << fixture.LogText();
        EXPECT_FALSE(fixture.Files().Exists("SimulationControl.txt"));
    }
}

// A number row whose text holds no number, a 0/1 switch holding another
// number or a negative penalty ends the load with a line naming the
// parameter; nothing is echoed, so no run starts on a value read as 0.
TEST(SimControlTest, AValueThatCannotBeUsedEndsTheLoadNamingTheParameter) {
    struct Case {
        int id;
        const char* name;
        const char* value;
        // Start of the reason given after the value; it tells apart text that is no number, a
        // switch out of range and a negative penalty.
        const char* why;
    };
    // Numbers that do not fit count as no number: 1e400 is too large for a double and 99999999999
    // for a 32-bit integer. Empty and blank texts fail as well, while "12abc" in the decoding test
    // passes because it starts with digits. A penalty of 0 is accepted there too, so only values
    // below 0 are refused.
    const std::vector<Case> cases = {
        {31, "Load Shedding Penalty", "-5000", "and a penalty cannot be negative"},
        {31, "Load Shedding Penalty", "abc", "which is not a number"},
        {31, "Load Shedding Penalty", "1e400", "which is not a number"},
        {32, "Area-Level Load Shedding Penalty", "-1", "and a penalty cannot be negative"},
        {22, "Number of Monte Carlo Trials", "", "which is not a number"},
        {22, "Number of Monte Carlo Trials", "x", "which is not a number"},
        {22, "Number of Monte Carlo Trials", "99999999999", "which is not a number"},
        {26, "One Transmission Contingency at a time", "x", "which is not a number"},
        {49, "Screen Contingency Constraints", "2", "which is neither 0 nor 1"},
        {432, "Hydro Dispatch Flag", "one", "which is not a number"},
        {601, "Penalty of Shifter MW Bounds", "-10", "and a penalty cannot be negative"},
        {805, "Penalty for Ancillary service -3", "-500", "and a penalty cannot be negative"},
        {1108, "Look Ahead Days", " ", "which is not a number"},
    };
    for (const Case& c : cases) {
        CaseBuilder fixture{CaseLayout::Template};
        EXPECT_EQ(LoadParameters(fixture, {{11, "Simulation Start Date", "1/1/2012"},
                                           {12, "Simulation End Date", "12/31/2012"},
                                           {c.id, c.name, c.value}}),
                  1)
            << c.id << " = '" << c.value << "'";
        // Builds for instance "Error: parameter 49 (Screen Contingency Constraints) has the value
        // '2', which is neither 0 nor 1". The name is the one stored in the row, so the same
        // c.name goes into the table and into the expected line. More text may follow the reason,
        // since the line is only searched for.
        const std::string line = "Error: parameter " + std::to_string(c.id) + " (" + c.name + ") has the value '" +
                                 c.value + "', " + c.why;
        EXPECT_NE(fixture.ConsoleText().find(line), std::string::npos) << fixture.ConsoleText();
        EXPECT_EQ(fixture.ConsoleText().find("Data extraction on simulation control successful."), std::string::npos);
        EXPECT_FALSE(fixture.Files().Exists("SimulationControl.txt"));
    }
}

TEST(SimControlTest, EmptyTableFailsTheLoad) {
    CaseBuilder fixture{CaseLayout::Template};
    // An empty table is an error in itself and does not lead to a run on initial values.
    EXPECT_EQ(LoadParameters(fixture, {}), 1);
    EXPECT_NE(fixture.ConsoleText().find("Error: SimulationControl table empty."), std::string::npos);
}

TEST(SimControlTest, EchoFileListsNamedRowsInParameterOrderThenTheProgramLines) {
    CaseBuilder fixture{CaseLayout::Template};
    // Row 12 is inserted before row 11 and must come out after it. Row 13 has a name of blanks
    // only and is left out, while 14 and 15 share a name and both stay, so a name does not have to
    // be unique.
    ASSERT_EQ(LoadParameters(fixture, {{12, "End ", "12/31/2012"},
                                       {11, "Simulation Start Date", "1/1/2012"},
                                       {13, "   ", "blank name"},
                                       {14, "Twice", "a"},
                                       {15, "Twice", "b"},
                                       {201, "Hour Var Selection Generator", "1111101111111111"},
                                       {205, "Hour Var Selection ARZ", "11111111111111111111111111111"}}),
              0);
    const std::string text = fixture.Files().Read("SimulationControl.txt");
    // Names stand in quotes with their trailing space kept, as in "End ", values stand without
    // quotes, and lines end in CR LF.
    const std::string expected =
        "\"Simulation Start Date\" 1/1/2012\r\n"
        "\"End \" 12/31/2012\r\n"
        "\"Twice\" a\r\n"
        "\"Twice\" b\r\n"
        "\"Hour Var Selection Generator\" 1111101111111111\r\n"
        "\"Hour Var Selection ARZ\" 11111111111111111111111111111\r\n";
    // ASSERT, because the substr below throws when the text is shorter than the expected part.
    ASSERT_EQ(text.substr(0, expected.size()), expected);
    const std::string programs = text.substr(expected.size());
    // The search begins at the slash, which leaves open what is written in front of the program
    // name.
    EXPECT_NE(programs.find("/TQ Last Modified Date\" "), std::string::npos) << programs;
    EXPECT_NE(programs.find("/Tarvolen Last Modified Date\" "), std::string::npos) << programs;
    EXPECT_EQ(text.find("blank name"), std::string::npos);
}

// A program file found in the working directory: its modification time as
// the 24-character ctime text, the day of the month as two digits.
TEST(SimControlTest, EchoFileGivesAProgramFilesTimeAsCtimeText) {
    namespace fs = std::filesystem;
    CaseBuilder fixture{CaseLayout::Template};
    // The working directory belongs to the whole process, so it is kept here to be put back after
    // the load.
    const fs::path previous = fs::current_path();
    fs::current_path(fixture.Folder());
    { std::ofstream("TQ") << "x"; }
    utimbuf times{};
    times.actime = times.modtime = 315662400;  // 2 January 1980, 12:00 UTC
    ASSERT_EQ(utime("TQ", &times), 0);
    // The result is held until the directory has been put back, because a failing ASSERT leaves
    // the test at once.
    const int loaded = LoadParameters(fixture, {{11, "Start", "1/1/2012"}});
    fs::current_path(previous);
    ASSERT_EQ(loaded, 0);
    const std::string text = fixture.Files().Read("SimulationControl.txt");
    // Noon UTC may fall on another day in local time, so the pattern leaves weekday and hour open
    // and takes days 1 to 3. The zero before the day is required: the C function ctime itself
    // would put a space there.
    EXPECT_TRUE(std::regex_search(text, std::regex("/TQ Last Modified Date\" [A-Z][a-z]{2} Jan 0[1-3] "
                                                   "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] 1980\r\n")))
        << text;
}

TEST(SimControlTest, HolidaysAndShiftFactorHoursAreRead) {
    CaseBuilder fixture{CaseLayout::Template};
    auto& w = fixture.Db();
    // The two holidays use different notations, month/day/year and year-month-day, and both must
    // give the right date.
    w.Execute("INSERT INTO Holiday (Name, Date) VALUES ('Independence Day', '7/4/2010')");
    w.Execute("INSERT INTO Holiday (Name, Date) VALUES ('Christmas', '2010-12-25')");
    w.Execute("INSERT INTO GSFRecordTime (Date, Hour) VALUES ('2010-07-01 00:00:00', 15)");
    // No other reader method has run when the holidays are checked, so GetSimControl is what reads
    // them.
    ASSERT_EQ(LoadParameters(fixture, {{11, "Start", "1/1/2010"}}), 0);
    const auto& holidays = fixture.Data().TQControl.Holidays;
    ASSERT_EQ(holidays.size(), 2u);
    EXPECT_EQ(holidays[0], CalendarDate(2010, 7, 4));
    EXPECT_EQ(holidays[1], CalendarDate(2010, 12, 25));

    // The hours come through a call of their own. It needs a second reader, since the one in
    // LoadParameters is gone once that function returns.
    DBReader reader;
    ASSERT_EQ(reader.OpenDatabase(&fixture.Data()), 0);
    ASSERT_EQ(reader.GetGSFRecordTime(&fixture.Data()), 0);
    ASSERT_EQ(fixture.Data().GSFRecordTimes.size(), 1u);
    EXPECT_EQ(fixture.Data().GSFRecordTimes[0].first, CalendarDate(2010, 7, 1));
    // The hour stays 15 as stored, and the midnight time in the date text leaves no trace in the
    // calendar date.
    EXPECT_EQ(fixture.Data().GSFRecordTimes[0].second, 15);
}

TEST(SimControlTest, AHolidayThatIsNoDateNamesTheTable) {
    CaseBuilder fixture{CaseLayout::Template};
    fixture.Db().Execute("INSERT INTO Holiday (Name, Date) VALUES ('Odd', 'someday')");
    // Unlike an unusable parameter, which makes the load return 1, a bad date reaches the caller
    // as an exception. FAIL is reached only when nothing was thrown; the error text must hold both
    // the table and the value.
    try {
        LoadParameters(fixture, {{11, "Start", "1/1/2010"}});
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Holiday"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("someday"), std::string::npos);
    }
}

TEST(CaseLoaderTest, MissingDatabaseEndsTheRunWithoutAStatusFile) {
    CaseBuilder fixture{CaseLayout::Template};
    const std::string missing = fixture.Files().File("missing.mdb");
    EngineServices services;
    CaseDatabaseLoader loader(*services.loader);
    // The new loader is built from the one that services already holds, so the pointer can be
    // replaced only after that. Both objects live until the test ends, well past the EngineMain
    // call.
    services.loader = &loader;
    const char* argv[] = {"Tarvolen", missing.c_str()};
    EXPECT_EQ(EngineMain(2, argv, services), 1);
    EXPECT_NE(fixture.ConsoleText().find("Error: Database can't be opened. "), std::string::npos) << fixture.ConsoleText();
    // The line that follows a successful open must be missing, which shows that the run ended at
    // the open itself.
    EXPECT_EQ(fixture.ConsoleText().find("Tarvolen database object created successfully."), std::string::npos);
    EXPECT_FALSE(fixture.Files().Exists("TQStatus.txt"));
}

TEST(CaseLoaderTest, ParameterFailureStopsTheLoadBeforeLaterReaders) {
    CaseBuilder fixture{CaseLayout::Template};
    // Five digits instead of six, a failure that GetSimControl reports by returning 1.
    fixture.SetParameters({{801, "AS", "11111"}});
    fixture.Close();
    EngineServices services;
    CaseDatabaseLoader loader(*services.loader);
    EXPECT_EQ(loader.RetrieveSystemData(fixture.Data()), 1);
    const std::string console = fixture.ConsoleText();
    // These checks enclose the point where the load stops: the database was opened and reading had
    // begun, but simulation control did not finish and no mention of the fuel reader appears.
    EXPECT_NE(console.find("Tarvolen database object created successfully."), std::string::npos);
    EXPECT_NE(console.find("Retrieving system data..."), std::string::npos);
    EXPECT_EQ(console.find("Data extraction on simulation control successful."), std::string::npos);
    EXPECT_EQ(console.find("GetFuelData"), std::string::npos);
}

// Readers that stop the load on a table they cannot open tell it with the
// database's own text alone, not through the step's handler.
TEST(CaseLoaderTest, ATableThatCannotBeOpenedIsToldByItsOwnText) {
    const struct {
        const char* table;
        // The words the step's handler would add to its message; they serve only to check that
        // this message is absent.
        const char* step;
    } cases[] = {
        {"TransMultiControlArea", "transaction data"},
        {"TransInternalP2P_LoadGroup", "transaction data"},
        {"InterfaceRampingRate", "interface data"},
        {"WheelingChargeDefinition", "interface data"},
        {"RampingRatePenalty", "base bid data"},
    };
    for (const auto& [table, step] : cases) {
        CaseBuilder fixture{CaseLayout::Template};
        // A full case, so that the table dropped next is the one thing the load can fail on.
        fixture.BuildTriangleCase(2010);
        fixture.Db().Execute(std::string("DROP TABLE ") + table);
        fixture.Close();
        EngineServices services;
        CaseDatabaseLoader loader(*services.loader);
        EXPECT_EQ(loader.RetrieveSystemData(fixture.Data()), 1) << table;
        const std::string console = fixture.ConsoleText();
        // The table's name must appear, which ties the failure to the dropped table and not to
        // some other step.
        EXPECT_NE(console.find(table), std::string::npos) << console;
        EXPECT_EQ(console.find(std::string("Unknown exception in getting ") + step), std::string::npos) << console;
    }
}

TEST(CaseLoaderTest, AMissingTableEndsTheStepWithItsActivity) {
    // The opposite of the test above: here the step's handler does report. Its message names the
    // activity under way and not the table, so the table alone does not tell which text to expect.
    const struct {
        const char* table;
        const char* message;
    } cases[] = {
        {"GSFRecordTime", "Error: Unknown exception in getting sumulation control data. "},
        // The reserve shapes do not catch a database error either.
        {"AreaRegionReserveShape", "Error: Unknown exception in getting region and area data. "},
        // The distribution readers fail under the step that closes the database.
        {"GenerationDistribution", "Error: Unknown exception in closing Tarvolen database. "},
    };
    for (const auto& c : cases) {
        CaseBuilder fixture{CaseLayout::Template};
        // A case every reader before the distribution tables accepts.
        fixture.BuildTriangleCase(2010);
        fixture.Db().Execute(std::string("DROP TABLE ") + c.table);
        fixture.Close();
        EngineServices services;
        CaseDatabaseLoader loader(*services.loader);
        EXPECT_EQ(loader.RetrieveSystemData(fixture.Data()), 1) << c.table;
        EXPECT_NE(fixture.ConsoleText().find(c.message), std::string::npos) << fixture.ConsoleText();
    }
}

}  // namespace
