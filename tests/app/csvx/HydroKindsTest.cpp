// Hydro general information, plants, region scheduling, monthly variables
// and the daily pattern that rewrites curve files.
#include "CsvxFixture.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

// Tests the hydro exchange kinds by driving Export and Import against a small fixed database and
// checking what reaches the files, tables, log, message boxes and progress bar. SetUp puts the
// same rows in place for each test, and the tests then write short CSV files or export them from
// those rows. The general, plant, region and monthly kinds move data between a CSV file and
// tables, while the daily pattern reads a CSV file and rewrites the curve files named in
// HydroCurve. An import ends as Imported, as Rejected when lines were logged, or as Failed when it
// stopped with an error, and much of the checking concerns what each outcome leaves behind. Order
// matters within a test, since later steps often build on the tables and files left by earlier
// ones.
class HydroExchange : public CsvxCase {
protected:
    // The base SetUp comes first, then the script replaces the rows these tests depend on. H20 is
    // the complete unit, with curve 5, multiplier 2, plant 7 and rows in the region and monthly
    // tables. H21 has multiplier 0, which the division test needs, and no plant. U10 has
    // GeneratorType 1, so it serves as a unit that exists but is not hydro. The date in parameter
    // 11 makes 2020, a leap year, the year that the daily pattern writes.
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM Generator; DELETE FROM Hydro; DELETE FROM HydroCurve; DELETE FROM HydroPlant;"
            "DELETE FROM HydroSchedRegion; DELETE FROM MonthlyVariableSchedule; DELETE FROM Region;"
            "INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1, 'North', 0);"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, BusID, GeneratorID) VALUES"
            " (20, 'H20', 2, 101, '1'), (21, 'H21', 2, 101, '2'), (10, 'U10', 1, 101, '1');"
            "INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (5, 'River', 'river.dat'), (6, 'Lake', 'lake.dat');"
            "INSERT INTO Hydro (GeneratorKey, CurveID, Multiplier, PlantID, ScheduleMode, Capacity, Spillage, RampUpRate,"
            " RampDownRate, ReserveContribution) VALUES (20, 5, 2, 7, 1, 100, -1, 20, 20, 1), (21, 6, 0, 0, 2, 50, 0, 10, 10,"
            " 0.5);"
            "INSERT INTO HydroPlant (PlantID, PlantName, NumUnits, MaxHydroCap, MinHydroCap, StartVolume, EndVolume,"
            " Efficiency, LoadAreaID, PlantType, RampingRate) VALUES (7, 'Dam', 2, 10, 1, 500, 400, 0.9, 4, 0, 9999);"
            "INSERT INTO HydroSchedRegion (GeneratorKey, RegionID, Weight) VALUES (20, 1, 0.75);"
            "INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10,"
            " V11, V12) VALUES (20, 5, 2020, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);"
            "UPDATE SimulationControl SET Value = '2020-01-01 00:00:00' WHERE ParameterID = 11;");
    }
    // Builds one daily pattern line: the quoted unit name, the month, then the same value for all
    // 24 hours. The name goes in unchanged, so a caller can pass blanks inside it, as in " H20".
    std::string Pattern(const std::string& unit, const std::string& month, const std::string& value) {
        std::string line = "\"" + unit + "\"," + month;
        for (int h = 0; h < 24; ++h) line += "," + value;
        return line;
    }
};

TEST_F(HydroExchange, EveryKindReadsBackItsOwnFileUnchanged) {
    for (const char* kind : {"HydroGeneralCsv", "HydroMonthlyVarScheduleCsv", "HydroPlantInfoCsv", "HydroRegionSchedulingCsv"}) {
        // The dump is taken anew for each kind, so a difference is blamed on the kind that caused
        // it and not on an earlier round.
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file) << LogText();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    // Index 3 is the first data line, after three head lines. The fields follow the H20 row:
    // schedule mode 1, multiplier 2, capacity 100, then Spillage -1 written as #TRUE#.
    EXPECT_EQ(FileLines(Path("HydroGeneralCsv.csv"))[3], "\"H20\",\"River\",1,2,100,#TRUE#,20,20,1");
    EXPECT_EQ(FileLines(Path("HydroMonthlyVarScheduleCsv.csv"))[0], "\"HYDROMONTHLYVAR\"");
    // The region file has four head lines, so its first data line is at index 4, one further than
    // in the general file.
    EXPECT_EQ(FileLines(Path("HydroRegionSchedulingCsv.csv"))[4], "20,\"H20\",101,\"1\",1,\"North\",0.75");
}

TEST_F(HydroExchange, GeneralChecksAndSpillage) {
    const std::string file = WriteFile(
        "g.csv", {"\"HYDROGENERAL\",\"x\"", "note", "h", "\"H20\",\"NA\",3,-1,1,#TRUE#,1,1,1",
                  "\"U10\",\"NA\",3,1,1,#TRUE#,1,1,1", "\"H20\",\"Ocean\",3,1.5,1,#true#,1,1,1"});
    EXPECT_EQ(Import("HydroGeneralCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(FileLines(Path("Import_Log.txt")),
              (std::vector<std::string>{"g.csv line 4: \"Hydro Unit 'H20' : Multiplier should be a non-negative value\"",
                                        "g.csv line 5: \"Hydro Genertor 'U10' cannot be found in TQ database\"",
                                        "g.csv line 6: \"Curve 'Ocean' of Hydro Unit 'H20' cannot be found in TQ "
                                        "database.\""}));
    // The unknown curve stores 0; "#true#" is False; the unit keeps its plant.
    EXPECT_EQ(m_db.Scalar("SELECT CurveID || ':' || Multiplier || ':' || Spillage || ':' || PlantID FROM Hydro "
                          "WHERE GeneratorKey = 20")
                  .AsText(),
              "0:1.5:0:7");
    // This title ends in "Data", while the format failure below uses the title without it. The two
    // are separate texts and both are pinned here.
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Hydro General Data");
    // Another kind's file: the format message under its own title.
    EXPECT_EQ(Import("HydroGeneralCsv", WriteFile("x.csv", {"\"HYDROPLANT\",\"x\"", "n", "h"})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().text, "Selected file is not in the proper format!");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Hydro General");
    // A plant file of its four head lines alone empties the plants and succeeds.
    ASSERT_EQ(Import("HydroPlantInfoCsv", WriteFile("p.csv", {"\"HYDROPLANT\",\"x\"", "\"n\"", "\"n\"", "\"h\""})),
              Outcome::Imported)
        << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Shown().back().text, "Importing successful!");
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM HydroPlant").AsInt64(), 0);
}

// Hydro general: unit and curve names are taken as written; the closing box
// comes over the full bar; the writer's bar counts the hydro units, and a
// unit without a Hydro row writes no line. Region scheduling: the pointer
// comes back after the closing box.
TEST_F(HydroExchange, GeneralNamesBarsAndRegionPointer) {
    // Pairing each bar state with the number of prompts shown by then lets the test order the bar
    // against the message boxes, which a list of states alone could not do.
    std::vector<std::pair<csvx::ProgressState, std::size_t>> bar;  // state, prompts shown so far
    m_env.progress = [&](const csvx::ProgressState& st) { bar.emplace_back(st, m_prompt.Shown().size()); };
    const std::string file = WriteFile(
        "g.csv", {"\"HYDROGENERAL\",\"x\"", "note", "h", "\" H20\",\"NA\",3,1,1,#TRUE#,1,1,1",
                  "\"H21\",\"Lake \",3,1,1,#TRUE#,1,1,1", "\"H21 \",\"NA\",3,1,1,#TRUE#,1,1,1"});
    EXPECT_EQ(Import("HydroGeneralCsv", file, {MsgResult::No}), Outcome::Rejected);
    // Leading and trailing blanks both count: ' H20' and 'H21 ' match no unit, and 'Lake ' does
    // not match the curve Lake. Trimming names on import would make all three lines succeed.
    EXPECT_EQ(FileLines(Path("Import_Log.txt")),
              (std::vector<std::string>{"g.csv line 4: \"Hydro Genertor ' H20' cannot be found in TQ database\"",
                                        "g.csv line 5: \"Curve 'Lake ' of Hydro Unit 'H21' cannot be found in TQ "
                                        "database.\"",
                                        "g.csv line 6: \"Hydro Genertor 'H21 ' cannot be found in TQ database\""}));
    // H21 started with curve 6. Its line was logged for the curve name but still applied, so the
    // unmatched name left 0 here.
    EXPECT_EQ(m_db.Scalar("SELECT CurveID FROM Hydro WHERE GeneratorKey = 21").AsInt64(), 0);
    const std::size_t shown = m_prompt.Shown().size();
    ASSERT_GE(bar.size(), 2u);
    // The last state is the hidden bar, so the one before it is the last visible state. It was
    // recorded with one prompt fewer than the final count, which means the closing box appeared
    // while the bar stood full. The size check above keeps this index in range.
    const auto& [full, before] = bar[bar.size() - 2];
    EXPECT_TRUE(full.visible && full.value == full.maximum);
    EXPECT_EQ(before, shown - 1);
    EXPECT_FALSE(bar.back().first.visible);
    EXPECT_EQ(bar.back().second, shown);

    // H22 is a hydro unit by type but has no Hydro row. That separates the two counts below: the
    // bar runs to 3 for H20, H21 and H22, while the file has 5 lines, three head lines and two
    // units.
    m_db.ExecuteScript("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (22, 'H22', 2);");
    bar.clear();
    ASSERT_EQ(Export("HydroGeneralCsv", Path("g2.csv")), Outcome::Exported);
    std::vector<std::pair<int, int>> seen;
    for (const auto& [st, n] : bar)
        if (st.visible) seen.emplace_back(st.value, st.maximum);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(FileLines(Path("g2.csv")).size(), 5u);

    std::vector<std::string> events;
    m_env.hourglass = [&](bool on) { events.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size())); };
    ASSERT_EQ(Export("HydroRegionSchedulingCsv", Path("r.csv")), Outcome::Exported);
    // Clearing the prompts of the export makes the numbers in the events count from this import
    // alone. The pointer goes on after two prompts, and off after the third, the closing box.
    m_prompt.ClearShown();
    events.clear();
    EXPECT_EQ(Import("HydroRegionSchedulingCsv", Path("r.csv")), Outcome::Imported);
    EXPECT_EQ(m_prompt.Shown().back().text, "Importing successful!");
    EXPECT_EQ(events, (std::vector<std::string>{"on@2", "off@3"}));
}

// Daily pattern: the unit's name is taken as written and the closing box
// comes over the full bar. Monthly export: the bar counts every unit as the
// hydro units are collected.
TEST_F(HydroExchange, DailyPatternNameAndBars) {
    std::vector<std::pair<csvx::ProgressState, std::size_t>> bar;  // state, prompts shown so far
    m_env.progress = [&](const csvx::ProgressState& st) { bar.emplace_back(st, m_prompt.Shown().size()); };
    EXPECT_EQ(Import("HydroDailyPatternCsv", WriteFile("d.csv", {"h", Pattern(" H20", "0", "100")}), {MsgResult::No}),
              Outcome::Rejected);
    // The whole log is compared as raw text here, so the CR LF line ending is checked too, which
    // the comparisons by line do not show.
    EXPECT_EQ(LogText(), "d.csv line 2: Hydro Genertor ' H20' cannot be found in TQ database\r\n");
    const std::size_t shown = m_prompt.Shown().size();
    ASSERT_GE(bar.size(), 2u);
    const auto& [full, before] = bar[bar.size() - 2];
    EXPECT_TRUE(full.visible && full.value == full.maximum);
    EXPECT_EQ(before, shown - 1);
    EXPECT_FALSE(bar.back().first.visible);
    EXPECT_EQ(bar.back().second, shown);

    bar.clear();
    ASSERT_EQ(Export("HydroMonthlyVarScheduleCsv", Path("m.csv")), Outcome::Exported);
    std::vector<std::pair<int, int>> seen;
    for (const auto& [st, n] : bar)
        if (st.visible) seen.emplace_back(st.value, st.maximum);
    // The maximum is 3 because U10 is counted along with H20 and H21, although it is not a hydro
    // unit. The file itself has 3 lines for another reason: two head lines and the single monthly
    // row of H20.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    ASSERT_FALSE(bar.empty());
    EXPECT_FALSE(bar.back().first.visible);
    EXPECT_EQ(FileLines(Path("m.csv")).size(), 3u);
}

TEST_F(HydroExchange, NumbersAreSinglePrecision) {
    // General data, region weights and monthly values: stored as single-precision reals.
    ASSERT_EQ(Import("HydroGeneralCsv", WriteFile("g.csv", {"\"HYDROGENERAL\",\"x\"", "note", "h",
                                                            "\"H21\",\"NA\",3,0.123456789,1,#FALSE#,1,1,1"})),
              Outcome::Imported)
        << LogText();
    // A single holds about seven significant digits, so 0.123456789 comes back as 0.1234568. If
    // the value were stored as a double, the longer text would appear here.
    EXPECT_EQ(m_db.Scalar("SELECT Multiplier FROM Hydro WHERE GeneratorKey = 21").AsText(), "0.1234568");
    ASSERT_EQ(Import("HydroMonthlyVarScheduleCsv",
                     WriteFile("m.csv", {"\"HYDROMONTHLYVAR\"", "h", "\"H21\",\"x\",1,2021,0.123456789,1,1,1,1,1,1,1,1,1,1,1"})),
              Outcome::Imported)
        << LogText();
    EXPECT_EQ(m_db.Scalar("SELECT V1 FROM MonthlyVariableSchedule WHERE GeneratorKey = 21").AsText(), "0.1234568");
    // Plant figures, the area's number included.
    ASSERT_EQ(Import("HydroPlantInfoCsv", WriteFile("p.csv", {"\"HYDROPLANT\",\"x\"", "n", "n", "h",
                                                             "8,\"Dam\",2,10,1,500,400,0.123456789,4.123456789"})),
              Outcome::Imported);
    // The query needs no WHERE because the plant import replaces the table: plant 7 is gone and
    // plant 8 is the only row.
    EXPECT_EQ(m_db.Scalar("SELECT Efficiency || ' ' || LoadAreaID FROM HydroPlant").AsText(), "0.1234568 4.123457");
    // Written back as single-precision reals: the multiplier and the months.
    m_db.Execute("UPDATE Hydro SET Multiplier = 0.987654321 WHERE GeneratorKey = 20");
    m_db.Execute("UPDATE MonthlyVariableSchedule SET V2 = 0.987654321 WHERE GeneratorKey = 20");
    ASSERT_EQ(Export("HydroGeneralCsv", Path("g2.csv")), Outcome::Exported);
    // H20 was not in the imported g.csv, yet it still has its line. The general import updates the
    // units it is given and leaves the others, unlike the plant import.
    EXPECT_EQ(FileLines(Path("g2.csv"))[3], "\"H20\",\"River\",1,0.9876543,100,#TRUE#,20,20,1");
    ASSERT_EQ(Export("HydroMonthlyVarScheduleCsv", Path("m2.csv")), Outcome::Exported);
    EXPECT_NE(ReadFile(Path("m2.csv")).find(",2020,1,0.9876543,3,"), std::string::npos) << ReadFile(Path("m2.csv"));
}

// The year is judged by how it is written and not only by its value: "0010" passes while "10" is
// refused, though both are the number 10. A plain "0" passes too, and the five digits of "20100"
// do not.
TEST_F(HydroExchange, MonthlyYears) {
    for (const char* year : {"0", "0010", "2021"}) {
        const std::string f = WriteFile("m.csv", {"\"HYDROMONTHLYVAR\"", "h", std::string("\"H21\",\"x\",1,") + year + ",1,1,1,1,1,1,1,1,1,1,1,1"});
        EXPECT_EQ(Import("HydroMonthlyVarScheduleCsv", f), Outcome::Imported) << year;
    }
    for (const char* year : {"10", "20100"}) {
        const std::string f = WriteFile("m.csv", {"\"HYDROMONTHLYVAR\"", "h", std::string("\"H21\",\"x\",1,") + year + ",1,1,1,1,1,1,1,1,1,1,1,1"});
        EXPECT_EQ(Import("HydroMonthlyVarScheduleCsv", f, {MsgResult::No}), Outcome::Rejected) << year;
        EXPECT_NE(LogText().find(": Error in data item 'Year' input"), std::string::npos);
    }
}

TEST_F(HydroExchange, MonthlyValueBeyondTheSingleRangeStopsTheImport) {
    // Negative values are logged and skipped; a value no single can hold,
    // of either sign, is a system error and nothing is stored.
    struct Case {
        const char* value;
        Outcome outcome;
    };
    // The largest single is about 3.4e38, so 1e39 overflows with either sign. The case -1e39 shows
    // that the range failure wins over the check for negative values, which would only have logged
    // the line. A failed import asks no question, so those cases queue no answers.
    for (const Case& c : {Case{"-1", Outcome::Rejected}, Case{"-1e39", Outcome::Failed}, Case{"1e39", Outcome::Failed}}) {
        const std::string before = Dump();
        const std::string f = WriteFile(
            "m.csv", {"\"HYDROMONTHLYVAR\"", "h", std::string("\"H21\",\"x\",1,2021,1,1,1,") + c.value + ",1,1,1,1,1,1,1,1"});
        // No to the question that offers the log.
        const std::vector<MsgResult> answers =
            c.outcome == Outcome::Rejected ? std::vector<MsgResult>{MsgResult::No} : std::vector<MsgResult>{};
        EXPECT_EQ(Import("HydroMonthlyVarScheduleCsv", f, answers), c.outcome) << c.value;
        EXPECT_EQ(DumpDifference(before, Dump()), "") << c.value;
        if (c.outcome == Outcome::Failed)
            EXPECT_EQ(m_prompt.Shown().back().text.rfind("System error:", 0), 0u) << m_prompt.Shown().back().text;
        else
            EXPECT_NE(LogText().find(": Except the first two, a data item should be a non-negative value"), std::string::npos);
    }
}

TEST_F(HydroExchange, DailyPatternRewritesTheStudyYearOfTheCurveFile) {
    // Month 0, multiplier 2, all 100: every hour of 2020 becomes 50.
    WriteFile("river.dat", {"**, 2019, ", "010119" "1             " + std::string(60, '1')});
    const std::string header = "Name,Month,H1";
    EXPECT_EQ(Import("HydroDailyPatternCsv", WriteFile("p.csv", {header, Pattern("H20", "0", "100")})), Outcome::Imported)
        << LogText();
    auto lines = FileLines(Path("river.dat"));
    // The 2019 section stays; the study year's section follows it.
    ASSERT_EQ(lines.size(), 2u + 1u + 732u);
    EXPECT_EQ(lines[2], "**, 2020, ");
    // The head reads as month 01, day 01, year 20 and half 1. The value is 100 divided by the
    // multiplier 2, padded with zeros to five characters.
    EXPECT_EQ(lines[3], "0101201             " + [] {
        std::string v;
        for (int i = 0; i < 12; ++i) v += "00050";
        return v;
    }());
    EXPECT_EQ(lines[4].substr(0, 20), "0101202             ");
    EXPECT_EQ(lines.back().substr(0, 7), "1231202");

    // Month 2 of leap 2020: days 32 to 60 only; 10.5 → 10 and 11.5 → 12 before the division.
    EXPECT_EQ(Import("HydroDailyPatternCsv", WriteFile("p.csv", {header, Pattern("H20", "2", "10.5")})), Outcome::Imported);
    lines = FileLines(Path("river.dat"));
    // Data starts at index 3 with two lines per day, so day d of the year begins at 3 + 2 * (d -
    // 1). January 31 is day 31, giving 3 + 2 * 30. Its 50 from the first import must survive,
    // since month 2 may touch only its own days.
    EXPECT_EQ(lines[3 + 2 * 30].substr(20, 5), "00050");  // January 31
    EXPECT_EQ(lines[3 + 2 * 31].substr(0, 6), "020120");  // February 1
    // 10.5 rounds to the even 10, and 10 / 2 gives 5.
    EXPECT_EQ(lines[3 + 2 * 31].substr(20, 5), "00005");
    EXPECT_EQ(lines[3 + 2 * 59].substr(0, 6), "022920");
    EXPECT_EQ(lines[3 + 2 * 59].substr(20, 5), "00005");
    EXPECT_EQ(lines[3 + 2 * 60].substr(20, 5), "00050");  // March 1
    EXPECT_EQ(Import("HydroDailyPatternCsv", WriteFile("p.csv", {header, Pattern("H20", "3", "11.5")})), Outcome::Imported);
    // 11.5 rounds to 12, and 12 / 2 gives 6. March 1 is day 61 in a leap year, so it has the same
    // index as above.
    EXPECT_EQ(FileLines(Path("river.dat"))[3 + 2 * 60].substr(20, 5), "00006");

    // Month 13 and an unknown unit: logged, files unchanged.
    const std::string river = ReadFile(Path("river.dat"));
    EXPECT_EQ(Import("HydroDailyPatternCsv", WriteFile("p.csv", {header, Pattern("H20", "13", "1"), Pattern("H99", "1", "1")}),
                     {MsgResult::No}),
              Outcome::Rejected);
    EXPECT_EQ(FileLines(Path("Import_Log.txt")),
              (std::vector<std::string>{"p.csv line 2: Hydro Genertor 'H20' Month value is wrong",
                                        "p.csv line 3: Hydro Genertor 'H99' cannot be found in TQ database"}));
    EXPECT_EQ(ReadFile(Path("river.dat")), river);

    // A missing curve file and a multiplier of 0 stop the import with a
    // system error, the missing file before the month is looked at.
    EXPECT_EQ(Import("HydroDailyPatternCsv", WriteFile("p.csv", {header, Pattern("H20", "4", "7"), Pattern("H21", "13", "1")})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().text.rfind("System error:", 0), 0u);
    EXPECT_NE(m_prompt.Shown().back().text.find("lake.dat"), std::string::npos) << m_prompt.Shown().back().text;
    // With the file in place the import gets as far as H21's multiplier of 0. The good H20 line
    // before it must not reach river.dat either, so curve files change together or not at all.
    WriteFile("lake.dat", {"**, 2020, "});
    const std::string lake = ReadFile(Path("lake.dat"));
    EXPECT_EQ(Import("HydroDailyPatternCsv", WriteFile("p.csv", {header, Pattern("H20", "4", "7"), Pattern("H21", "1", "1")})),
              Outcome::Failed);
    EXPECT_NE(m_prompt.Shown().back().text.find("Division by zero"), std::string::npos) << m_prompt.Shown().back().text;
    EXPECT_EQ(ReadFile(Path("river.dat")), river);
    EXPECT_EQ(ReadFile(Path("lake.dat")), lake);

    // A system error after a good line leaves every curve file as it was.
    EXPECT_EQ(Import("HydroDailyPatternCsv", WriteFile("p.csv", {header, Pattern("H20", "4", "7"), Pattern("H20", "x", "1")})),
              Outcome::Failed);
    EXPECT_EQ(ReadFile(Path("river.dat")), river);
    // The temporary file beside the curve file must not be left behind by a failed import.
    EXPECT_FALSE(std::filesystem::exists(Path("river.dat.tqnew")));
    EXPECT_EQ(m_prompt.Shown().back().text.rfind("System error:", 0), 0u);
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Hydro Monthly Schedules");

    // A unit whose curve is gone, then no curve at all, then no Hydro row at all.
    const auto logged = [&](const char* script) {
        m_db.ExecuteScript(script);
        EXPECT_EQ(Import("HydroDailyPatternCsv", WriteFile("p.csv", {header, Pattern("H20", "1", "1")}), {MsgResult::No}),
                  Outcome::Rejected);
        const auto log = FileLines(Path("Import_Log.txt"));
        // An empty log becomes an empty string, so the comparison fails with a readable message
        // instead of indexing past the end.
        return log.empty() ? std::string() : log[0];
    };
    EXPECT_EQ(logged("DELETE FROM HydroCurve WHERE CurveID = 5;"),
              "p.csv line 2: CurveID '5' of Hydro Unit 'H20' cannot be found in TQ database.");
    EXPECT_EQ(logged("DELETE FROM HydroCurve;"), "p.csv line 2: Curve '5' of Hydro Unit 'H20' cannot be found in TQ database.");
    EXPECT_EQ(logged("DELETE FROM Hydro WHERE GeneratorKey = 20;"), "p.csv line 2: Hydro Unit 'H20' does not have a curve.");
    EXPECT_EQ(logged("DELETE FROM Hydro;"), "p.csv line 2: Hydro Unit 'H20' cannot be found in TQ database.");
}

}  // namespace
}  // namespace tq::test
