// Thermal monthly variable schedules, maintenance and operational limitations.
#include "CsvxFixture.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

class ThermalScheduleExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM Generator; DELETE FROM MonthlyVariableSchedule; DELETE FROM GenMaint;"
            "DELETE FROM ThermalOperationConstraint;"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (10, 'U10', 1), (11, 'U11', 1),"
            " (20, 'H20', 2);"
            "INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10,"
            " V11, V12) VALUES (10, 1, 2020, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5), (10, 2, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,"
            " 1, 1, 1), (20, 1, 2020, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);"
            "INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, MaintEnd,"
            " DeratedCap, ScheduleOption, MaintStartHour, MaintEndHour) VALUES (1, 1, 10, '2020-03-01 00:00:00',"
            " '2020-05-31 00:00:00', 14, '2020-04-01 00:00:00', '2020-04-14 00:00:00', 0, 'TQ', 1, 24);"
            "INSERT INTO ThermalOperationConstraint (GeneratorName, DataType, TimePeriod, Value) VALUES ('H20', 1, 'D', 2),"
            " ('U10', 2, 'M', 1000.5);");
    }
    std::string Maintenance(const std::vector<std::string>& records) {
        std::vector<std::string> lines{"\"GENERATOR_MAINTENANCE\",\"x\"", "\"Schedule Option may be TQ or USER.\"", "\"\"",
                                       "header"};
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile("m.csv", lines);
    }
    std::string Maint() {
        return m_db.Scalar("SELECT group_concat(ID || ':' || GeneratorKey || ':' || substr(WindowStart, 1, 10) || ':' || "
                           "substr(WindowEnd, 1, 10) || ':' || Duration || ':' || substr(MaintStart, 1, 10) || ':' || "
                           "substr(MaintEnd, 1, 10) || ':' || MaintStartHour || ':' || MaintEndHour, ';') FROM GenMaint")
            .AsText();
    }
};

TEST_F(ThermalScheduleExchange, EveryKindReadsBackItsOwnFileUnchanged) {
    const std::string before = Dump();
    ASSERT_EQ(Export("ThermalMonthlyVarScheduleCsv", Path("mv.csv")), Outcome::Exported);
    ASSERT_EQ(Import("ThermalMonthlyVarScheduleCsv", Path("mv.csv")), Outcome::Imported) << LogText();
    ASSERT_EQ(Export("GeneratorMaintenanceCsv", Path("gm.csv")), Outcome::Exported);
    ASSERT_EQ(Import("GeneratorMaintenanceCsv", Path("gm.csv"), {MsgResult::No}), Outcome::Imported) << LogText();
    ASSERT_EQ(Export("ThermalOperationalLimitationCsv", Path("ol.csv")), Outcome::Exported);
    ASSERT_EQ(Import("ThermalOperationalLimitationCsv", Path("ol.csv")), Outcome::Imported) << LogText();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    const auto mv = FileLines(Path("mv.csv"));
    ASSERT_EQ(mv.size(), 4u);  // the hydro unit's rows are not written
    EXPECT_EQ(mv[2], "\"U10\",\"VOMCost\",1,2020,1,2,3,4,5,6,7,8,9,10,11,12.5");
    const auto gm = FileLines(Path("gm.csv"));
    EXPECT_EQ(gm[4], "10,\"U10\",\"3/1/2020\",\"5/31/2020\",14,\"TQ\",\"4/1/2020\",1,\"4/14/2020\",24,0");
    EXPECT_EQ(gm[5], "11,\"U11\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\"");
    // The single-precision limit is written with seven significant digits.
    m_db.Execute("UPDATE ThermalOperationConstraint SET Value = 1000.123456789 WHERE GeneratorName = 'U10'");
    ASSERT_EQ(Export("ThermalOperationalLimitationCsv", Path("ol2.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("ol2.csv")).back(), "U10,2,M,1000.123");
    EXPECT_EQ(FileLines(Path("ol.csv"))[2], "H20,1,D,2");
}

TEST_F(ThermalScheduleExchange, MonthlyYearsAndValues) {
    struct Case {
        std::string year;
        bool accepted;
    };
    const Case cases[] = {{"0", true}, {"0000", true}, {"2021", true}, {"10", false}, {"2010.0", false},
                          // Four characters that read as a number are a year; 0.0 is the value 0.
                          {"2e03", true}, {"0.0", true}, {"20.5", true}};
    for (const Case& c : cases) {
        const std::string file = WriteFile("y.csv", {"\"MONTHLYVAR\",\"x\"", "h",
                                                     "\"U11\",\"x\",1," + c.year + ",1,1,1,1,1,1,1,1,1,1,1,1"});
        const Outcome o = Import("ThermalMonthlyVarScheduleCsv", file,
                                 c.accepted ? std::vector<MsgResult>{} : std::vector<MsgResult>{MsgResult::No});
        EXPECT_EQ(o, c.accepted ? Outcome::Imported : Outcome::Rejected) << c.year;
        if (!c.accepted) {
            EXPECT_NE(LogText().find(": Input item 'Year' must be a 4-digit number"), std::string::npos);
        }
    }
    // One bad line is logged; the unknown unit is logged too; the good line is stored, twice the same key updates.
    const std::string file = WriteFile(
        "v.csv", {"\"MONTHLYVAR\",\"x\"", "h", "\"U10\",\"x\",1,2020,1,1,1,1,1,1,1,1,1,1,1,-1",
                  "\"H20\",\"x\",1,2020,1,1,1,1,1,1,1,1,1,1,1,1", "\"U10\",\"x\",1,2020,7,1,1,1,1,1,1,1,1,1,1,1",
                  "\"U10\",\"x\",1,2020,8,1,1,1,1,1,1,1,1,1,1,1"});
    EXPECT_EQ(Import("ThermalMonthlyVarScheduleCsv", file, {MsgResult::No}), Outcome::Rejected);
    const auto log = FileLines(Path("Import_Log.txt"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find(": Except the first two, an input item must be a non-negative numeric value"), std::string::npos);
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(V1) FROM MonthlyVariableSchedule WHERE GeneratorKey = 10 AND Year = 2020")
                  .AsText(),
              "8.0");
}

TEST_F(ThermalScheduleExchange, MaintenanceDerivesWindowsAndDates) {
    const std::string file = Maintenance({
        "11,\"U11\",\"1/1/2019\",\"1/1/2019\",\"NA\",\" user \",\"6/2/2021\",1,\"6/4/2021\",24,5",   // user, NA window
        "10,\"U10\",\"3/1/2021\",\"6/30/2021\",10.5,\"TQ\",\"NA\",\"NA\",\"NA\",\"NA\",0",          // TQ, NA dates
        "10,\"U10\",\"12/1/2021\",\"1/31/2022\",5,\"TQ\",\"NA\",\"NA\",\"NA\",\"NA\",0",            // window over a year end
        "10,\"U10\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\"",                 // a unit without maintenance
    });
    EXPECT_EQ(Import("GeneratorMaintenanceCsv", file, {MsgResult::No, MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown()[2].text,
              "Synchronize Maintenance Window and Duration based on User-defined Maintenance Schedule?");
    // The question and the synchronise question are titled as the import, the closing boxes otherwise.
    EXPECT_EQ(m_prompt.Shown()[0].title, "Import Maintenance Data");
    EXPECT_EQ(m_prompt.Shown()[2].title, "Import Maintenance Data");
    EXPECT_EQ(m_prompt.Shown().back().text, "Errors in importing! Do you want to see what went wrong?");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Maintenance Windows Data");
    EXPECT_EQ(Maint(), "1:11:2021-01-01:2021-12-31:3:2021-06-02:2021-06-04:1:24;"
                       "2:10:2021-03-01:2021-06-30:10:2021-03-01:2021-03-10:1:24");
    EXPECT_EQ(LogText(), "m.csv line 7: \"U10\",\"12/1/2021\",\"1/31/2022\",\" : Year of WindowStart should be the same as "
                         "the WindowEnd\"\r\n");

    // USER with synchronise Yes: 1/1 to 12/31 of its year, whatever the window says.
    const std::string user = Maintenance({"10,\"U10\",\"3/1/2021\",\"3/31/2021\",2,\"USER\",\"7/1/2021\",1,\"7/2/2021\",24,0"});
    EXPECT_EQ(Import("GeneratorMaintenanceCsv", user, {MsgResult::Yes}), Outcome::Imported);
    EXPECT_EQ(Maint(), "1:10:2021-01-01:2021-12-31:2:2021-07-01:2021-07-02:1:24");
    EXPECT_EQ(m_prompt.Shown().back().text, "Importing successful!");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Maintenance Windows Data");

    // A window date that reads as no date: the system error, titled as the original titles it.
    EXPECT_EQ(Import("GeneratorMaintenanceCsv",
                     Maintenance({"10,\"U10\",\"soon\",\"3/31/2021\",2,\"TQ\",\"NA\",\"NA\",\"NA\",\"NA\",0"}),
                     {MsgResult::No}),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().text.rfind("System error:", 0), 0u) << m_prompt.Shown().back().text;
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Maintenance Need Data");
    EXPECT_EQ(Maint(), "1:10:2021-01-01:2021-12-31:2:2021-07-01:2021-07-02:1:24");

}

// The monthly reader shows the hourglass from its records to its end: the
// pointer is back before the closing box, which comes over the full bar.
TEST_F(ThermalScheduleExchange, MonthlyPointerBackBeforeTheClosingBox) {
    std::vector<std::string> pointer;
    m_env.hourglass = [&](bool on) { pointer.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size())); };
    struct Case {
        const char* line;
        Outcome outcome;
    };
    const Case cases[] = {{"\"U11\",\"x\",1,2021,1,1,1,1,1,1,1,1,1,1,1,1", Outcome::Imported},
                          {"\"U11\",\"x\",1,10,1,1,1,1,1,1,1,1,1,1,1,1", Outcome::Rejected}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        pointer.clear();
        m_prompt.ClearShown();
        std::vector<std::pair<bool, std::size_t>> bar;  // full, boxes shown
        m_env.progress = [&](const csvx::ProgressState& st) {
            bar.emplace_back(st.visible && st.value == st.maximum, m_prompt.Shown().size());
        };
        const std::vector<MsgResult> later =
            c.outcome == Outcome::Rejected ? std::vector<MsgResult>{MsgResult::No} : std::vector<MsgResult>{};
        EXPECT_EQ(Import("ThermalMonthlyVarScheduleCsv", WriteFile("p.csv", {"\"MONTHLYVAR\",\"x\"", "h", c.line}),
                         later),
                  c.outcome)
            << m_prompt.Messages().back();
        EXPECT_EQ(pointer, (std::vector<std::string>{"on@2", "off@2"}));
        ASSERT_GE(bar.size(), 2u);
        EXPECT_EQ(bar[bar.size() - 2], (std::pair<bool, std::size_t>{true, 2}));
        EXPECT_EQ(m_prompt.Shown().size(), 3u);
    }
    m_env.progress = [this](const csvx::ProgressState& st) { m_progress.push_back(st); };
}

// The hours of a user-fixed outage are numbers: "NA" there is the system
// error and the import stores nothing; a scheduler-placed outage takes "NA"
// as the whole days. The hourglass comes on once the synchronise question is
// answered, as the table is emptied.
TEST_F(ThermalScheduleExchange, MaintenanceHoursAndTheHourglass) {
    std::vector<std::string> pointer;
    m_env.hourglass = [&](bool on) { pointer.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size())); };
    struct Case {
        const char* line;
        Outcome outcome;
        const char* stored;  // GenMaint afterwards
    };
    const Case cases[] = {
        {"10,\"U10\",\"3/1/2021\",\"3/31/2021\",2,\"USER\",\"7/1/2021\",\"NA\",\"7/2/2021\",24,0", Outcome::Failed,
         "1:10:2021-03-01:2021-06-30:10:2021-03-01:2021-03-10:1:24"},
        {"10,\"U10\",\"3/1/2021\",\"3/31/2021\",2,\"USER\",\"7/1/2021\",3,\"7/2/2021\",\"NA\",0", Outcome::Failed,
         "1:10:2021-03-01:2021-06-30:10:2021-03-01:2021-03-10:1:24"},
        {"10,\"U10\",\"3/1/2021\",\"3/31/2021\",2,\"TQ\",\"3/5/2021\",\"NA\",\"3/6/2021\",\"NA\",0", Outcome::Imported,
         "1:10:2021-03-01:2021-03-31:2:2021-03-01:2021-03-02:1:24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(Import("GeneratorMaintenanceCsv",
                         Maintenance({"10,\"U10\",\"3/1/2021\",\"6/30/2021\",10,\"TQ\",\"NA\",\"NA\",\"NA\",\"NA\",0"}),
                         {MsgResult::No}),
                  Outcome::Imported);
        pointer.clear();
        m_prompt.ClearShown();
        EXPECT_EQ(Import("GeneratorMaintenanceCsv", Maintenance({c.line}), {MsgResult::No}), c.outcome);
        EXPECT_EQ(Maint(), c.stored);
        if (c.outcome == Outcome::Failed) {
            EXPECT_EQ(m_prompt.Shown().back().text.rfind("System error:", 0), 0u) << m_prompt.Shown().back().text;
        }
        // The question, the open dialog and the synchronise question come first.
        ASSERT_FALSE(pointer.empty());
        EXPECT_EQ(pointer.front(), "on@3");
    }
}

// A line the reader does not store (no unit key, or a schedule option other
// than TQ and USER) is not read by the value checks either.
TEST_F(ThermalScheduleExchange, MaintenanceLinesPassedOverAreNotRead) {
    const std::vector<std::string> records = {
        "10,\"U10\",\"3/1/2021\",\"6/30/2021\",10,\"TQ\",\"NA\",\"NA\",\"NA\",\"NA\",0",
        "\" \",\"U\",#x#,nan,inf,\"TQ\",#soon#,1e300,#x#,1.5,-nan",
        "11.5,\"U11\",#x#,nan,inf,\"NA\",#soon#,1e300,\"NA\",1.5,-nan"};
    EXPECT_EQ(Import("GeneratorMaintenanceCsv", Maintenance(records), {MsgResult::No}), Outcome::Imported)
        << m_prompt.Messages().back();
    EXPECT_EQ(Maint(), "1:10:2021-03-01:2021-06-30:10:2021-03-01:2021-03-10:1:24");
    const std::string before = Dump();
    EXPECT_EQ(Import("GeneratorMaintenanceCsv",
                     Maintenance({"10.5,\"U10\",\"3/1/2021\",\"6/30/2021\",10,\"TQ\",\"NA\",\"NA\",\"NA\",\"NA\",0"}),
                     {MsgResult::No}),
              Outcome::Failed);
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(ThermalScheduleExchange, MaintenanceReadsABidPatternFileAndStoresNoRow) {
    // The bid-pattern file has the same keyword: its records after line 4
    // carry no schedule option, so the emptied table stays empty.
    const std::string bids = WriteFile(
        "b.csv", {"\"GENERATOR_MAINTENANCE\",\"x\"",
                  "\"GeneratorKey\",\"Generator Name\",\"Pattern Type\",\"SEQ\",\"Modifier Type\",\"V1\",\"V2\","
                  "\"V3\",\"V4\",\"V5\",\"V6\",\"V7\"",
                  "10,\"U10\",\"Hourly\",1,\"Multiplier\",1.1,1,1,1,1,1,1",
                  "10,\"U10\",\"Monthly\",12,\"Adder\",5,0,0,0,0,0,0",
                  "11,\"U11\",\"Daily\",3,\"Adder\",1,2,3,4,5,6,7",
                  "20,\"H20\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\""});
    EXPECT_EQ(Import("GeneratorMaintenanceCsv", bids, {MsgResult::No}), Outcome::Imported) << LogText();
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM GenMaint").AsInt64(), 0);
    EXPECT_EQ(m_prompt.Shown().back().text, "Importing successful!");
}

TEST_F(ThermalScheduleExchange, OperationalLimitationLogsUnknownNames) {
    const std::string file = WriteFile(
        "o.csv", {"THERMAL_OPERATIONAL_LIMITATION", "h", "\"U11\",3,\"Y\",100", "U99,1,D,1"});
    EXPECT_EQ(Import("ThermalOperationalLimitationCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().text, "Error was found from import file.\r\nOpen log file?");
    EXPECT_EQ(LogText(), "o.csv line 4: Generator name cannot be found: U99,1,D,1\r\n");
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(GeneratorName || DataType || TimePeriod || Value) FROM "
                          "ThermalOperationConstraint")
                  .AsText(),
              "U113Y100.0");
}

// Monthly import: every field from the data type on must be a number (an
// empty field and #NULL# are none); the unit's name is taken as written; the
// closing box comes over the full bar, which is hidden after it. Monthly
// export: the bar counts every unit and steps once per thermal unit.
TEST_F(ThermalScheduleExchange, MonthlyFieldsNamesAndBar) {
    const std::string ones = ",1,1,1,1,1,1,1,1,1,1,1";
    struct Case {
        std::string record;
        const char* reason;  // the log's reason; null: stored
    };
    const Case cases[] = {
        {"\"U11\",\"x\",1,2021,2" + ones, nullptr},
        {"\"U11\",\"x\",1,2021," + ones, ": Except the first two, an input item must be a non-negative numeric value"},
        {"\"U11\",\"x\",1,#NULL#,2" + ones, ": Except the first two, an input item must be a non-negative numeric value"},
        {"\"U11\",\"x\",#NULL#,2021,2" + ones, ": Except the first two, an input item must be a non-negative numeric value"},
        {"\"U11\",\"x\",1,2021,2,1,1,1,1,1,1,1,1,1,1,#NULL#", ": Except the first two, an input item must be a non-negative numeric value"},
        {"\" U11\",\"x\",1,2021,2" + ones, ": Generator name is not a thermal unit of the case"},
        {"\"U11 \",\"x\",1,2021,2" + ones, ": Generator name is not a thermal unit of the case"},
    };
    for (const Case& c : cases) {
        m_db.Execute("DELETE FROM MonthlyVariableSchedule WHERE GeneratorKey = 11");
        const std::string file = WriteFile("n.csv", {"\"MONTHLYVAR\",\"x\"", "h", c.record});
        const Outcome o = Import("ThermalMonthlyVarScheduleCsv", file,
                                 c.reason ? std::vector<MsgResult>{MsgResult::No} : std::vector<MsgResult>{});
        EXPECT_EQ(o, c.reason ? Outcome::Rejected : Outcome::Imported) << c.record;
        EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = 11").AsInt64(),
                  c.reason ? 0 : 1)
            << c.record;
        if (c.reason) EXPECT_NE(LogText().find(c.reason), std::string::npos) << c.record << ": " << LogText();
    }

    std::vector<std::pair<csvx::ProgressState, std::size_t>> bar;  // state, prompts shown so far
    m_env.progress = [&](const csvx::ProgressState& st) { bar.emplace_back(st, m_prompt.Shown().size()); };
    const std::string file = WriteFile("n.csv", {"\"MONTHLYVAR\",\"x\"", "h", cases[0].record});
    ASSERT_EQ(Import("ThermalMonthlyVarScheduleCsv", file), Outcome::Imported);
    const std::size_t shown = m_prompt.Shown().size();
    ASSERT_GE(bar.size(), 2u);
    const auto& [full, before] = bar[bar.size() - 2];
    EXPECT_TRUE(full.visible && full.value == full.maximum);
    EXPECT_EQ(before, shown - 1);
    EXPECT_FALSE(bar.back().first.visible);
    EXPECT_EQ(bar.back().second, shown);

    // Three units in all, two of them thermal: maximum 3, one step per thermal unit, full, hidden.
    bar.clear();
    ASSERT_EQ(Export("ThermalMonthlyVarScheduleCsv", Path("mv.csv")), Outcome::Exported);
    std::vector<std::pair<int, int>> seen;
    for (const auto& [st, n] : bar)
        if (st.visible) seen.emplace_back(st.value, st.maximum);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    ASSERT_FALSE(bar.empty());
    EXPECT_FALSE(bar.back().first.visible);
    EXPECT_EQ(FileLines(Path("mv.csv")).size(), 5u);
}

// The operational limitation reader puts the pointer back before its
// system-error box.
TEST_F(ThermalScheduleExchange, OperationalLimitationPointerBackBeforeErrorBox) {
    std::vector<std::string> events;
    m_env.hourglass = [&](bool on) { events.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size())); };
    const std::string file = WriteFile("o.csv", {"THERMAL_OPERATIONAL_LIMITATION", "h", "U11,many,D,1"});
    EXPECT_EQ(Import("ThermalOperationalLimitationCsv", file), Outcome::Failed);
    const std::size_t shown = m_prompt.Shown().size();
    EXPECT_EQ(m_prompt.Shown().back().text.rfind("System error:", 0), 0u) << m_prompt.Shown().back().text;
    EXPECT_EQ(m_prompt.Shown().back().title, "");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "off@" + std::to_string(shown - 1));
}

}  // namespace
}  // namespace tq::test

namespace tq::test {
namespace {

// The monthly writers order their rows (unit by name or by table order, data
// type, year, table order) without asking the database to sort the joined
// rows: the file must hold the rows the joined, ordered query gives, in its
// order, also for names that differ in case only or around "_", equal names,
// Null and text years, repeated rows and rows of unknown units or types.
TEST_F(ThermalScheduleExchange, MonthlyRowsFollowTheOrderOfTheJoinedQuery) {
    m_db.ExecuteScript(
        "DELETE FROM Generator; DELETE FROM MonthlyVariableSchedule;"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (5, 'b_x', 1), (3, 'B_X', 1),"
        " (4, 'bA', 1), (9, 'Ba', 1), (2, 'a', 1), (7, 'a', 1), (8, NULL, 1), (30, 'H_b', 2), (31, 'h[', 2),"
        " (32, 'HA', 2);"
        "INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1) VALUES"
        " (5, 2, 2021, 1), (5, 1, 2021, 2), (5, 1, 2020, 3), (3, 1, NULL, 4), (3, 1, 'abc', 5), (3, 1, 2020.5, 6),"
        " (4, 1, 2020, 7), (9, 1, 2020, 8), (2, 1, 2020, 9), (7, 1, 2019, 10), (8, 1, 2020, 11), (5, 1, 2020, 12),"
        " (6, 1, 2020, 13), (5, 99, 2020, 14), (NULL, 1, 2020, 15), (4, NULL, 2020, 16), (30, 1, 2020, 17),"
        " (31, 2, 2020, 18), (32, 1, 2021, 19), (32, 1, 2020, 20), (30, 6, 0, 21);");
    for (const auto& [kind, type, byName] : {std::tuple{"ThermalMonthlyVarScheduleCsv", 1, true},
                                             std::tuple{"HydroMonthlyVarScheduleCsv", 2, false}}) {
        ASSERT_EQ(Export(kind, Path("mv.csv")), Outcome::Exported) << kind;
        const std::string t = std::to_string(type);
        const auto rows = csvx::QueryRows(
            m_db,
            "SELECT g.GeneratorName, t.DataTypeDesc, m.DataTypeID, m.Year, m.V1, m.V2, m.V3, m.V4, m.V5, m.V6, m.V7, "
            "m.V8, m.V9, m.V10, m.V11, m.V12 FROM Generator g INNER JOIN MonthlyVariableSchedule m ON m.GeneratorKey = "
            "g.GeneratorKey INNER JOIN (SELECT DataTypeID, DataTypeDesc FROM MonthlyVariableScheduleType WHERE rowid IN "
            "(SELECT min(rowid) FROM MonthlyVariableScheduleType WHERE GeneratorType = " + t +
            " GROUP BY DataTypeID)) t ON t.DataTypeID = m.DataTypeID WHERE g.GeneratorType = " + t + " ORDER BY " +
            (byName ? "g.GeneratorName, g.GeneratorKey" : "g.rowid") + ", m.DataTypeID, m.Year, m.rowid");
        std::vector<std::string> expected;
        for (const auto& r : rows) {
            std::vector<csvx::XValue> line{csvx::XValue::Of(r[0]), csvx::XValue::Of(r[1])};
            for (std::size_t i = 2; i < r.size(); ++i) line.push_back(csvx::XValue::Number(r[i]));
            expected.push_back(csvx::QuotedLine(line));
        }
        auto lines = FileLines(Path("mv.csv"));
        lines.erase(lines.begin(), lines.begin() + 2);
        EXPECT_EQ(lines, expected) << kind;
        EXPECT_EQ(lines.size(), type == 1 ? 12u : 5u) << kind;
    }
}

}  // namespace
}  // namespace tq::test
