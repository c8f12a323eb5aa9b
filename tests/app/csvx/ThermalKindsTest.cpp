// Bid patterns, bid curves, start-up costs, ramping penalties, multiple fuel
// options, thermal plants, plant assignments and initial commitment status.
#include "CsvxFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

class ThermalExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM Fuel; DELETE FROM Generator; DELETE FROM BidModifier; DELETE FROM BidCurve;"
            "DELETE FROM GenStartupCost; DELETE FROM RampingRatePenalty; DELETE FROM GenMultiFuel;"
            "DELETE FROM ThermalPlant; DELETE FROM ThermalPlantAssignment; DELETE FROM ThermalInitCommitStatus;"
            "INSERT INTO Fuel (FuelID, FuelName, FuelGroupID) VALUES (1, 'Coal', 0), (2, 'Gas', 0);"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (10, 'U10', 1), (11, 'U11', 1),"
            " (20, 'H20', 2);"
            "INSERT INTO BidModifier (GeneratorKey, PatternType, Seq, ModifierType, V1, V2, V3, V4, V5, V6, V7) VALUES"
            " (10, 0, 1, 1, 1.1, 1, 1, 1, 1, 1, 1), (10, 2, 12, 0, 5, 0, 0, 0, 0, 0, 0);"
            "INSERT INTO BidCurve (GeneratorKey, MinInputBid, Bid2, Bid3, Bid4, Bid5, Bid6, Bid7, StartupCostBid, MUTBid,"
            " MDTBid) VALUES (10, 20, 21, 22, 0, 0, 0, 0, 100, 4, 4), (11, 30, NULL, NULL, NULL, NULL, NULL, NULL, 0, 1, 1);"
            "INSERT INTO GenStartupCost (GeneratorKey, StartupCostFixed, ColdStartCost, StartupFuelID, Alpha, StartupTime)"
            " VALUES (10, 500, 800, 2, 1, 3);"
            "INSERT INTO RampingRatePenalty (GeneratorKey, Type, Value) VALUES (10, 'IfUseRampingPenalty', 1),"
            " (10, 'RampingBlockCap0', 10), (10, 'RampingDownCost0', 3), (10, 'RampingUpCost0', 2);"
            "INSERT INTO GenMultiFuel (GenMultiFuelID, GeneratorKey, FuelID, FuelName, FromHour, FromDate, ToHour, ToDate)"
            " VALUES (1, 10, 2, 'Gas', 1, '2020-01-01 00:00:00', 24, '2020-03-31 00:00:00');"
            "INSERT INTO ThermalPlant (PlantID, PlantName) VALUES (1, 'Plant A'), (2, 'Plant B');"
            "INSERT INTO ThermalPlantAssignment (PlantID, GeneratorKey, StandAlone) VALUES (1, 10, 0), (1, 11, -1);"
            "INSERT INTO ThermalInitCommitStatus (GeneratorKey, InitialCommitStatus, InitialAccumulateCommitHours)"
            " VALUES (10, 200, 12), (11, 0, -5);");
    }
};

TEST_F(ThermalExchange, EveryKindReadsBackItsOwnFileUnchanged) {
    for (const char* kind : {"ThermalBidCurveCsv", "GeneratorMultiFuelOptionsCsv", "GeneratorBidPatternCsv",
                             "ThermalPlantCsv", "ThermalPlantAssignmentCsv", "GeneratorStartupCostCsv",
                             "GeneratorRampingRatePenaltyCsv", "GeneratorInitialCommitStatusCsv"}) {
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file) << LogText();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    EXPECT_EQ(FileLines(Path("GeneratorBidPatternCsv.csv"))[2], "10,\"U10\",\"Hourly\",1,\"Multiplier\",1.1,1,1,1,1,1,1");
    EXPECT_EQ(FileLines(Path("GeneratorBidPatternCsv.csv")).back(),
              "20,\"H20\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\"");
    EXPECT_EQ(FileLines(Path("ThermalBidCurveCsv.csv"))[3], "U11,30,,,,,,,0,1,1");
    EXPECT_EQ(FileLines(Path("GeneratorStartupCostCsv.csv"))[2], "U10,500,800,Gas,1,3,");
    EXPECT_EQ(FileLines(Path("GeneratorRampingRatePenaltyCsv.csv"))[2],
              "U10,Yes,10,2,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    // "NO" with 5 hours is stored as 0 and -5 and written back as "NO", 5.
    EXPECT_EQ(FileLines(Path("GeneratorInitialCommitStatusCsv.csv"))[3], "U11,NO,5");
    EXPECT_EQ(FileLines(Path("GeneratorMultiFuelOptionsCsv.csv"))[2], "\"U10\",\"Gas\",\"1/1/2020\",\"3/31/2020\"");
    // Single-precision columns are written with seven significant digits.
    m_db.ExecuteScript("UPDATE BidModifier SET V2 = 0.1 + 0.2 WHERE Seq = 1;");
    ASSERT_EQ(Export("GeneratorBidPatternCsv", Path("p.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("p.csv"))[2], "10,\"U10\",\"Hourly\",1,\"Multiplier\",1.1,0.3,1,1,1,1,1");
    ASSERT_EQ(Import("GeneratorBidPatternCsv",
                     WriteFile("p2.csv", {FileLines(Path("p.csv"))[0], FileLines(Path("p.csv"))[1],
                                          "10,\"U10\",\"Hourly\",1,\"Multiplier\",1.123456789,2x,x,1,1,1,1"})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT V1 || ' ' || V2 || ' ' || V3 FROM BidModifier").AsText(), "1.123457 2.0 0.0");
}

TEST_F(ThermalExchange, RampingPenaltyValuesAreSinglePrecision) {
    // Read and written as single-precision reals: seven significant digits.
    std::string zeros;
    for (int i = 0; i < 18; ++i) zeros += ",0";
    ASSERT_EQ(Import("GeneratorRampingRatePenaltyCsv",
                     WriteFile("r.csv", {"GENERATOR_RAMPING_RATE_PENALTY", "h", "U10,Yes,0.123456789,2.000000001,3" + zeros})),
              Outcome::Imported)
        << LogText();
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Type || '=' || Value, ' ') FROM (SELECT * FROM RampingRatePenalty "
                          "WHERE GeneratorKey = 10 ORDER BY rowid)")
                  .AsText(),
              "IfUseRampingPenalty=1.0 RampingBlockCap0=0.1234568 RampingUpCost0=2.0 RampingDownCost0=3.0");
    m_db.Execute("UPDATE RampingRatePenalty SET Value = 0.987654321 WHERE Type = 'RampingUpCost0'");
    ASSERT_EQ(Export("GeneratorRampingRatePenaltyCsv", Path("r2.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("r2.csv"))[2], "U10,Yes,0.1234568,0.9876543,3" + zeros);
}

TEST_F(ThermalExchange, BidPatternReadsAMaintenanceFileAsRecordsAndLogsUnknownWords) {
    // The maintenance file has the same keyword: its lines after line 2 are
    // read as records, and its note lines and its 11-field records stop the
    // reading at the first of them with nothing changed.
    const std::vector<std::string> maintenance{
        "\"GENERATOR_MAINTENANCE\",\"x\"", "\"Schedule Option may be TQ or USER.\"", "\"\"",
        "\"GeneratorKey\",\"Gen Name\",\"Window Start\",\"Window End\",\"Duration\",\"Schedule Option\","
        "\"M Start Date\",\"M Start Hour\",\"M End Date\",\"M End Hour\",\"Derated Cap(MW)\"",
        "10,\"U10\",\"3/1/2020\",\"5/31/2020\",14,\"TQ\",\"4/1/2020\",1,\"4/14/2020\",24,0",
        "11,\"U11\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\""};
    const std::vector<std::string> files[] = {
        maintenance, {maintenance[0], maintenance[3], maintenance[4], maintenance[5]}};
    const std::string before = Dump();
    for (const auto& lines : files) {
        EXPECT_EQ(Import("GeneratorBidPatternCsv", WriteFile("m.csv", lines)), Outcome::Failed);
        EXPECT_THAT(m_prompt.Messages().back(), ::testing::StartsWith("System error:m.csv line 3, the line has "));
        EXPECT_EQ(DumpDifference(before, Dump()), "");
    }
    const std::string file = WriteFile(
        "b.csv", {"\"GENERATOR_MAINTENANCE\",\"x\"", "\"GeneratorKey\",\"x\"", "11,\"U11\",\" daily \",3.5,\"adder\",1,2,3,4,5,6,7",
                  "11,\"U11\",\"Weekly\",3,\"Adder\",1,2,3,4,5,6,7", "20,\"H20\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\","
                  "\"NA\",\"NA\",\"NA\",\"NA\""});
    EXPECT_EQ(Import("GeneratorBidPatternCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(GeneratorKey || PatternType || Seq || ModifierType || V7) FROM BidModifier")
                  .AsText(),
              "111407.0");  // a SEQ of 3.5 stored as 4 (halves to even)
    EXPECT_EQ(FileLines(Path("Import_Log.txt")).size(), 1u);
}

// A line the reader does not store (no unit key, or "NA" for the pattern and
// the modifier) is not read by the value checks either, whatever it holds.
TEST_F(ThermalExchange, BidPatternLinesPassedOverAreNotRead) {
    const std::string file = WriteFile(
        "p.csv", {"\"GENERATOR_MAINTENANCE\",\"x\"", "\"GeneratorKey\",\"x\"",
                  "11,\"U11\",\"Daily\",3,\"Adder\",1,2,3,4,5,6,7",
                  "\" \",\"U\",\"Hourly\",nan,\"Adder\",#soon#,1e300,inf,1,1,1,1",
                  "20.5,\"H20\",\"NA\",\"NA\",\"NA\",nan,#x#,1e99,-inf,1,1,1",
                  "\"\",\"U\",\"Hourly\",1,\"Adder\",#1/1/0000#,1,1,1,1,1,1"});
    EXPECT_EQ(Import("GeneratorBidPatternCsv", file), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(GeneratorKey || PatternType || Seq || ModifierType || V7) FROM BidModifier")
                  .AsText(),
              "111307.0");
    // A line that is stored is read by them.
    const std::string before = Dump();
    EXPECT_EQ(Import("GeneratorBidPatternCsv",
                     WriteFile("q.csv", {"\"GENERATOR_MAINTENANCE\",\"x\"", "h",
                                         "11,\"U11\",\"Daily\",3,\"Adder\",nan,2,3,4,5,6,7"})),
              Outcome::Failed);
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(ThermalExchange, MultiFuelPeriodsOfOneUnitMustNotShareADay) {
    const std::string file = WriteFile(
        "f.csv", {"\"GENERATOR_OPTIONAL_FUEL\",\"x\"", "h", "\"U10\",\"Gas\",\"1/1/2021\",\"1/31/2021\"",
                  "\"U10\",\"Coal\",\"1/31/2021\",\"2/28/2021\"", "\"U11\",\"Coal\",\"1/31/2021\",\"2/28/2021\"",
                  "\"U11\",\"Coal\",\"3/5/2021\",\"3/1/2021\"", "\"U12\",\"Coal\",\"3/5/2021\",\"3/6/2021\""});
    EXPECT_EQ(Import("GeneratorMultiFuelOptionsCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(FileLines(Path("Import_Log.txt")),
              (std::vector<std::string>{
                  "f.csv line 4: \"This record has an overlapped duration with a previous input. ==> U10, Coal, "
                  "1/31/2021, 2/28/2021\"",
                  "f.csv line 6: \"The ending date of this record is earlier than its starting date. ==>U11, Coal, "
                  "3/5/2021, 3/1/2021\"",
                  "f.csv line 7: \"Generator 'U12' not found.\""}));
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(GenMultiFuelID || ':' || GeneratorKey || ':' || FromHour || ':' || ToHour)"
                          " FROM GenMultiFuel")
                  .AsText(),
              "1:10:1:24,2:11:1:24");
    // A date that does not convert is a system error; the table comes back.
    const std::string before = Dump();
    EXPECT_EQ(Import("GeneratorMultiFuelOptionsCsv",
                     WriteFile("x.csv", {"\"GENERATOR_OPTIONAL_FUEL\"", "h", "\"U10\",\"Gas\",\"13/45/2021\",\"1/1/2022\""})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error:x.csv line 3, StartDate: '13/45/2021' is not a date");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(ThermalExchange, BidCurveFileBecomesTheWholeTableButKeepsEveryBidUnit) {
    // A file that leaves out a thermal unit with a bid curve would delete it
    // (and the engine refuses a thermal unit without one): the test pass names
    // the unit and nothing changes.
    const std::string before = Dump();
    EXPECT_EQ(Import("ThermalBidCurveCsv", WriteFile("c.csv", {"THERMAL_BID_CURVE", "h", "U11,31,32,,,,,,5,2,3"}),
                     {MsgResult::No}),
              Outcome::Failed);
    EXPECT_EQ(LogText(), "c.csv: Missing UnitName: U10\r\n");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // Every bid unit named: the table is emptied and holds the file's lines
    // alone; a thermal unit without a bid curve may come in.
    m_db.ExecuteScript("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (12, 'U12', 1);");
    EXPECT_EQ(Import("ThermalBidCurveCsv", WriteFile("d.csv", {"THERMAL_BID_CURVE", "h", "U11,31,32,,,,,,5,2,3",
                                                               "U10,40,,,,,,,1,1,1", "U12,7,8,9,,,,,0,1,1"})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(GeneratorKey || ':' || MinInputBid || ':' || ifnull(Bid2, '-') || ':' || "
                          "StartupCostBid, ' ') FROM (SELECT * FROM BidCurve ORDER BY GeneratorKey)")
                  .AsText(),
              "10:40.0:-:1.0 11:31.0:32.0:5.0 12:7.0:8.0:0.0");
}

// Bid curves and start-up costs are single-precision columns: a field is
// stored as the single its text gives (seven digits), a stored double is
// written with seven significant digits, a missing value as an empty field.
TEST_F(ThermalExchange, BidAndStartupCostValuesTravelAsSingles) {
    m_db.ExecuteScript(
        "UPDATE BidCurve SET MinInputBid = 0.1, Bid2 = 12.3456789, StartupCostBid = 1234567.89, MDTBid = NULL "
        "WHERE GeneratorKey = 10;"
        "UPDATE GenStartupCost SET StartupCostFixed = 3.14159265, ColdStartCost = 0.3, Alpha = 1.23456789E-05;");
    struct Case {
        const char* kind;
        std::size_t line;
        const char* written;
        const char* query;
        const char* stored;
    };
    for (const Case& c : std::vector<Case>{
             {"ThermalBidCurveCsv", 2, "U10,0.1,12.34568,22,0,0,0,0,1234568,4,",
              "SELECT MinInputBid || ' ' || Bid2 || ' ' || StartupCostBid || ' ' || ifnull(MDTBid, '-') FROM BidCurve "
              "WHERE GeneratorKey = 10",
              "0.1 12.34568 1234568.0 -"},
             {"GeneratorStartupCostCsv", 2, "U10,3.141593,0.3,Gas,1.234568E-05,3,",
              "SELECT StartupCostFixed || ' ' || ColdStartCost || ' ' || Alpha || ' ' || StartupTime FROM GenStartupCost",
              "3.141593 0.3 1.234568e-05 3.0"}}) {
        const std::string file = Path(std::string(c.kind) + ".csv");
        ASSERT_EQ(Export(c.kind, file), Outcome::Exported) << c.kind;
        EXPECT_EQ(FileLines(file)[c.line], c.written) << c.kind;
        ASSERT_EQ(Import(c.kind, file), Outcome::Imported) << c.kind << LogText();
        EXPECT_EQ(m_db.Scalar(c.query).AsText(), c.stored) << c.kind;
    }
    // Fields with more digits than a single holds are stored as singles.
    ASSERT_EQ(Import("GeneratorStartupCostCsv",
                     WriteFile("s.csv", {"GENERATOR_STARTUP_COST", "h", "U10,0.123456789,2,Gas,1,2.00000001,"})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT StartupCostFixed || ' ' || StartupTime FROM GenStartupCost").AsText(), "0.1234568 2.0");
}

TEST_F(ThermalExchange, PlainReadersStopOrTestFirst) {
    const std::string before = Dump();
    // A plant-assignment file passes the plant reader's keyword test (its keyword holds
    // THERMAL_PLANT); its records then fail as plants and nothing changes. The keyword's
    // letter case counts.
    EXPECT_EQ(Import("ThermalPlantCsv", WriteFile("a.csv", {"THERMAL_PLANT_ASSIGNMENT", "h", "Plant A,U10,0"})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:a.csv line 3", 0), 0u) << m_prompt.Messages().back();
    EXPECT_EQ(Import("ThermalPlantCsv", WriteFile("a2.csv", {"thermal_plant", "h", "1,Plant A"})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "The selected import file is not in proper format.");
    // Assignment: both names wrong give two log lines and nothing changes.
    EXPECT_EQ(Import("ThermalPlantAssignmentCsv", WriteFile("b.csv", {"THERMAL_PLANT_ASSIGNMENT", "h", "Plant Z,U99,0"}),
                     {MsgResult::No}),
              Outcome::Failed);
    EXPECT_EQ(FileLines(Path("Import_Log.txt")),
              (std::vector<std::string>{"b.csv line 3, column 1: Invalid plant name: Plant Z,U99,0",
                                        "b.csv line 3, column 2: Invalid unit name: U99,Plant Z,0"}));
    // Bid curve: a unit that is not thermal fails the test pass.
    EXPECT_EQ(Import("ThermalBidCurveCsv", WriteFile("c.csv", {"THERMAL_BID_CURVE", "h", "H20,1,2,3,4,5,6,7,8,9,10"}),
                     {MsgResult::No}),
              Outcome::Failed);
    EXPECT_EQ(LogText(), "c.csv line 3, column 1: Invalid UnitName: H20,1,2,3,4,5,6,7,8,9,10\r\n"
                         "c.csv: Missing UnitName: U10\r\nc.csv: Missing UnitName: U11\r\n");
    // Start-up cost with an unknown fuel, ramping penalty with "yes": stop messages.
    EXPECT_EQ(Import("GeneratorStartupCostCsv", WriteFile("s.csv", {"GENERATOR_STARTUP_COST", "h", "U10,1,2,N/A,1,1,"})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "FuelName is not valid: N/A");
    std::string zeros;
    for (int i = 0; i < 21; ++i) zeros += ",0";
    EXPECT_EQ(Import("GeneratorRampingRatePenaltyCsv", WriteFile("r.csv", {"GENERATOR_RAMPING_RATE_PENALTY", "h", "U10,yes" + zeros})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "Generator IfUseRampingPenalty is not valid: yes");
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // Initial commit status: " YES" (a blank before it) is not committed.
    EXPECT_EQ(Import("GeneratorInitialCommitStatusCsv",
                     WriteFile("i.csv", {"GENERATOR_INITIAL_COMMIT_STATUS", "h", "U10,NO,5", "H20, YES,3"})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT InitialCommitStatus FROM ThermalInitCommitStatus WHERE GeneratorKey = 20").AsInt64(), 0);
    // "NO", 5 → 0 and -5; "no" is not committed either; other units keep their rows.
    EXPECT_EQ(Import("GeneratorInitialCommitStatusCsv",
                     WriteFile("i.csv", {"GENERATOR_INITIAL_COMMIT_STATUS", "h", "U10,NO,5", "H20,no,3"})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(GeneratorKey || ':' || InitialCommitStatus || ':' || "
                          "InitialAccumulateCommitHours) FROM ThermalInitCommitStatus")
                  .AsText(),
              "10:0:-5,11:0:-5,20:0:-3");
}

// The start-up cost and ramping penalty readers check each name as soon as
// the line reaches it: a short line with an unknown name gets the name's
// message, a short line with known names the system error.
TEST_F(ThermalExchange, ShortLinesAreCheckedNameFirst) {
    struct Case {
        const char* kind;
        const char* keyword;
        const char* line;
        const char* message;  // the box's text, or its start for a system error
    };
    const Case cases[] = {
        {"GeneratorStartupCostCsv", "GENERATOR_STARTUP_COST", "U99", "GeneratorName is not valid: U99"},
        {"GeneratorStartupCostCsv", "GENERATOR_STARTUP_COST", "U10,1,2", "System error:"},
        {"GeneratorStartupCostCsv", "GENERATOR_STARTUP_COST", "U10,1,2,Peat", "FuelName is not valid: Peat"},
        {"GeneratorStartupCostCsv", "GENERATOR_STARTUP_COST", "U10,1,2,Coal", "System error:"},
        {"GeneratorRampingRatePenaltyCsv", "GENERATOR_RAMPING_RATE_PENALTY", "U99", "GeneratorName is not valid: U99"},
        {"GeneratorRampingRatePenaltyCsv", "GENERATOR_RAMPING_RATE_PENALTY", "U10", "System error:"},
    };
    const std::string before = Dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.line);
        EXPECT_EQ(Import(c.kind, WriteFile("short.csv", {c.keyword, "h", c.line})), Outcome::Failed);
        const std::string shown = m_prompt.Messages().back();
        if (std::string(c.message) == "System error:")
            EXPECT_EQ(shown.rfind(c.message, 0), 0u) << shown;
        else
            EXPECT_EQ(shown, c.message);
        EXPECT_EQ(DumpDifference(before, Dump()), "");
    }
}

// A writer's bar: the number of rows as its maximum, one step per row up
// to it, then hidden.
TEST_F(ThermalExchange, WritersMoveTheBarUpToTheRowCount) {
    m_progress.clear();
    ASSERT_EQ(Export("ThermalPlantCsv", Path("p.csv")), Outcome::Exported);
    std::vector<std::string> bar;
    for (const auto& st : m_progress)
        bar.push_back(std::to_string(st.value) + "/" + std::to_string(st.maximum) + (st.visible ? "" : " hidden"));
    EXPECT_EQ(bar, (std::vector<std::string>{"0/2", "1/2", "2/2", "2/2 hidden"}));
}

// The plant and commitment status readers put the pointer back before their
// system-error box; the closing box comes after it too.
TEST_F(ThermalExchange, PlainReadersRestoreThePointerBeforeTheirBoxes) {
    std::vector<std::string> events;
    m_env.hourglass = [&](bool on) {
        events.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size()));
    };
    struct Case {
        const char* kind;
        std::vector<std::string> lines;
        Outcome outcome;
        const char* box;  // the last box begins so
    };
    const Case cases[] = {
        {"ThermalPlantCsv", {"THERMAL_PLANT", "ID, Name", "1,A", "1,B"}, Outcome::Failed, "System error:"},
        {"ThermalPlantCsv", {"THERMAL_PLANT", "ID, Name", "1,A"}, Outcome::Imported, "Importing successful!"},
        {"GeneratorInitialCommitStatusCsv", {"GENERATOR_INITIAL_COMMIT_STATUS", "h", "U10,YES,abc"}, Outcome::Failed,
         "System error:"},
        // The bid curve's second pass, the start-up cost and the ramping penalty readers.
        {"ThermalBidCurveCsv", {"THERMAL_BID_CURVE", "h", "U10,abc,1,1,1,1,1,1,1,1,1", "U11,1,1,1,1,1,1,1,1,1,1"},
         Outcome::Failed, "System error:"},
        {"ThermalBidCurveCsv", {"THERMAL_BID_CURVE", "h", "U10,1,1,1,1,1,1,1,1,1,1", "U11,1,1,1,1,1,1,1,1,1,1"},
         Outcome::Imported, "Importing successful!"},
        {"GeneratorStartupCostCsv", {"GENERATOR_STARTUP_COST", "h", "U10,abc,2,Gas,1,1,"}, Outcome::Failed,
         "System error:"},
        {"GeneratorRampingRatePenaltyCsv", {"GENERATOR_RAMPING_RATE_PENALTY", "h", "U10,Yes,abc,1,1"}, Outcome::Failed,
         "System error:"},
    };
    for (const Case& c : cases) {
        events.clear();
        m_prompt.ClearShown();
        EXPECT_EQ(Import(c.kind, WriteFile("t.csv", c.lines)), c.outcome) << c.kind;
        ASSERT_EQ(m_prompt.Shown().size(), 3u) << c.kind;
        EXPECT_EQ(m_prompt.Shown().back().text.rfind(c.box, 0), 0u) << c.kind << ": " << m_prompt.Shown().back().text;
        EXPECT_EQ(events, (std::vector<std::string>{"on@2", "off@2"})) << c.kind;
    }
    // Names are taken as written: a blank before a unit's name makes another
    // name (plant "A" is the one the file above stored).
    EXPECT_EQ(Import("ThermalPlantAssignmentCsv", WriteFile("b.csv", {"THERMAL_PLANT_ASSIGNMENT", "h", "A, U10,0"}),
                     {MsgResult::No}),
              Outcome::Failed);
    EXPECT_EQ(LogText(), "b.csv line 3, column 2: Invalid unit name:  U10,A,0\r\n");
    EXPECT_EQ(Import("GeneratorInitialCommitStatusCsv", WriteFile("i.csv", {"GENERATOR_INITIAL_COMMIT_STATUS", "h", "U10 ,YES,1"})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "GeneratorName is not valid: U10 ");
    // So do the bid curve, start-up cost and ramping penalty readers, for units and fuels.
    EXPECT_EQ(Import("ThermalBidCurveCsv",
                     WriteFile("c.csv", {"THERMAL_BID_CURVE", "h", "U10 ,1,1,1,1,1,1,1,1,1,1", "U11,1,1,1,1,1,1,1,1,1,1"}),
                     {MsgResult::No}),
              Outcome::Failed);
    EXPECT_EQ(FileLines(Path("Import_Log.txt")).front(), "c.csv line 3, column 1: Invalid UnitName: U10 ,1,1,1,1,1,1,1,1,1,1");
    EXPECT_EQ(Import("GeneratorStartupCostCsv", WriteFile("s.csv", {"GENERATOR_STARTUP_COST", "h", " U10,1,2,Gas,1,1,"})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "GeneratorName is not valid:  U10");
    EXPECT_EQ(Import("GeneratorStartupCostCsv", WriteFile("s.csv", {"GENERATOR_STARTUP_COST", "h", "U10,1,2,Gas ,1,1,"})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "FuelName is not valid: Gas ");
    EXPECT_EQ(Import("GeneratorRampingRatePenaltyCsv",
                     WriteFile("r.csv", {"GENERATOR_RAMPING_RATE_PENALTY", "h", "U10 ,Yes,0,0,0"})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "GeneratorName is not valid: U10 ");
}

}  // namespace
}  // namespace tq::test
