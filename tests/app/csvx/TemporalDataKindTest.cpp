// Temporal data: the list form of every item and the range form of areas.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"
#include "common/db/Statement.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

class TemporalExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript("DELETE FROM Temporal_Data; DELETE FROM LoadArea; DELETE FROM Generator;"
                           "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (4, 'North');"
                           "INSERT INTO Generator (GeneratorKey, GeneratorName) VALUES (12, 'G1');");
    }
    void Add(const std::string& name, const std::string& type, const std::string& attribute, const std::string& date,
             int hour, double value) {
        m_db.Execute("INSERT INTO Temporal_Data (Name, Type, Attribute, AttParameter, Date, Hour, Value) VALUES (?1, "
                     "?2, ?3, 'NA', ?4, ?5, ?6)",
                     {name, type, attribute, date + " 00:00:00", hour, value});
    }
    Outcome ImportItem(const std::string& item, const std::string& file, const std::vector<MsgResult>& later = {}) {
        const auto* e = csvx::ExchangeCatalogue().Find("Temporal Data", item);
        m_prompt.QueueAnswer(MsgResult::Yes);
        m_prompt.QueuePath(file);
        for (auto a : later) m_prompt.QueueAnswer(a);
        return csvx::StartImport(m_env, *e, item);
    }
    std::vector<std::string> ExportItem(const std::string& item) {
        const auto* e = csvx::ExchangeCatalogue().Find("Temporal Data", item);
        const std::string file = Path("out-" + item + ".csv");
        m_prompt.QueuePath(file);
        EXPECT_EQ(csvx::StartExport(m_env, *e, item), Outcome::Exported);
        auto lines = FileLines(file);
        return std::vector<std::string>(lines.begin() + 2, lines.end());
    }
    std::string Rows(const std::string& where = "") {
        std::string out;
        db::Statement st = m_db.Prepare("SELECT Name, Type, Attribute, coalesce(AttParameter, 'null'), Date, Hour, Value, "
                                        "ID FROM Temporal_Data " + where + " ORDER BY Name, Type, Attribute, Date, Hour");
        while (st.Step())
            for (int i = 0; i < 8; ++i) out += st.GetValue(i).AsText() + (i < 7 ? "|" : "\n");
        return out;
    }
};

TEST_F(TemporalExchange, RangeExportWritesRunsOfNonDefaultValues) {
    struct Case {
        const char* what;
        std::vector<std::tuple<std::string, int, double>> rows;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"hours 1-5, then the default",
         {{"2002-01-01", 1, 2}, {"2002-01-01", 2, 2}, {"2002-01-01", 3, 2}, {"2002-01-01", 4, 2}, {"2002-01-01", 5, 2},
          {"2002-01-01", 6, 1}},
         {"North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,1,1/1/2002,5,2"}},
        {"the default at hour 1 of the next day",
         {{"2002-01-01", 23, 2}, {"2002-01-01", 24, 2}, {"2002-01-02", 1, 1}},
         {"North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,23,1/2/2002,0,2"}},
        {"two runs",
         {{"2002-01-01", 1, 2}, {"2002-01-01", 2, 2}, {"2002-01-01", 3, 2}, {"2002-01-01", 4, 3}, {"2002-01-01", 5, 3},
          {"2002-01-01", 6, 3}},
         {"North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,1,1/1/2002,3,2", "North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,4,1/1/2002,6,3"}},
        {"the default at hour 25, the first hour of the next day",
         {{"2002-01-01", 23, 2}, {"2002-01-01", 24, 2}, {"2002-01-01", 25, 1}},
         {"North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,23,1/2/2002,0,2"}},
        {"a value single precision cannot hold",
         {{"2002-01-01", 1, 1.1}, {"2002-01-01", 2, 1.1}},
         {"North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,1,1/1/2002,1,1.1", "North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,2,1/1/2002,2,1.1"}},
    };
    for (const auto& c : cases) {
        m_db.Execute("DELETE FROM Temporal_Data");
        for (const auto& [date, hour, value] : c.rows) Add("North", "AREA", "AREA_LOAD_MULTIPLIER", date, hour, value);
        EXPECT_EQ(ExportItem("Area"), c.lines) << c.what;
    }
}

TEST_F(TemporalExchange, RangeImportExpandsRangesWithResetRows) {
    const std::string file = WriteFile(
        "t.csv", {"TEMPORAL_DATA, note", "h", "North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,1,1/1/2002,23,2",
                  "North,AREA,AREA_LOAD_ADDER,1/1/2002,1,1/1/2002,24,5", "North,AREA,AREA_LOAD_ADDER,1/2/2002,1,1/2/2002,2,6",
                  "North,AREA,AREA_LOAD_ADDER,1/5/2002,3,1/4/2002,2,6", "North,AREA,RESERVE_PROFILE,1/1/9999,1,1/1/9999,3,7"});
    ASSERT_EQ(ImportItem("Area", file), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Temporal_Data WHERE Attribute = 'AREA_LOAD_MULTIPLIER' AND Value = 2")
                  .AsInt64(),
              23);
    EXPECT_EQ(Rows("WHERE Attribute = 'AREA_LOAD_MULTIPLIER' AND Hour = 24"),
              "North|AREA|AREA_LOAD_MULTIPLIER|null|2002-01-01 00:00:00|24|1|4\n");
    // Contiguous lines get no reset between them; the last gets one after its end.
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Temporal_Data WHERE Attribute = 'AREA_LOAD_ADDER'").AsInt64(), 27);
    EXPECT_EQ(Rows("WHERE Attribute = 'AREA_LOAD_ADDER' AND Value = 0"),
              "North|AREA|AREA_LOAD_ADDER|null|2002-01-02 00:00:00|3|0|4\n");
    EXPECT_EQ(Rows("WHERE Attribute = 'RESERVE_PROFILE'"),
              "North|AREA|RESERVE_PROFILE|NA|9999-01-01 00:00:00|1|7|4\n"
              "North|AREA|RESERVE_PROFILE|null|9999-01-01 00:00:00|4|0|4\n");
}

TEST_F(TemporalExchange, RangeGivenAgainOverwritesItsHours) {
    // The same range twice, then a line over part of it: one row an hour,
    // each with the value of the last line that covers it; the reset row
    // after the first line's range, and again after the last line's.
    const std::string file =
        WriteFile("again.csv", {"TEMPORAL_DATA, note", "h", "North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,1,1/1/2002,4,2",
                                "North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,1,1/1/2002,4,3",
                                "North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,3,1/1/2002,4,5"});
    ASSERT_EQ(ImportItem("Area", file), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(Rows(),
              "North|AREA|AREA_LOAD_MULTIPLIER|null|2002-01-01 00:00:00|1|3|4\n"
              "North|AREA|AREA_LOAD_MULTIPLIER|null|2002-01-01 00:00:00|2|3|4\n"
              "North|AREA|AREA_LOAD_MULTIPLIER|null|2002-01-01 00:00:00|3|5|4\n"
              "North|AREA|AREA_LOAD_MULTIPLIER|null|2002-01-01 00:00:00|4|5|4\n"
              "North|AREA|AREA_LOAD_MULTIPLIER|null|2002-01-01 00:00:00|5|1|4\n"
              "North|AREA|AREA_LOAD_MULTIPLIER|null|2002-01-01 00:00:00|5|1|4\n");
}

// A later line finds the AREA rows of an earlier one by name and attribute
// without regard to case, and overwrites them.
TEST_F(TemporalExchange, RangeLinesFindEarlierRowsWithoutRegardToCase) {
    const std::string file =
        WriteFile("case.csv", {"TEMPORAL_DATA, note", "h", "North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,1,1/1/2002,2,2",
                               "NORTH,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,1,1/1/2002,2,3"});
    ASSERT_EQ(ImportItem("Area", file), Outcome::Imported) << m_prompt.Messages().back();
    // The second line's rows are the first line's, overwritten; each line's
    // reset row follows its range.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Name || ':' || Hour || ':' || Value, ' ') FROM (SELECT * FROM "
                          "Temporal_Data ORDER BY Hour, Name COLLATE BINARY)")
                  .AsText(),
              "North:1:3.0 North:2:3.0 NORTH:3:1.0 North:3:1.0");
}

// The list form writes each value in general number form, an exponent as
// "E-05"; the pointer is back before the error box of a failing line.
TEST_F(TemporalExchange, ListValuesInGeneralFormAndThePointerBeforeAnError) {
    Add("F1", "FUEL", "PRICE", "2010-03-03", 1, 0.00001);
    Add("F1", "FUEL", "PRICE", "2010-03-03", 2, 2);
    EXPECT_EQ(ExportItem("Fuel"), (std::vector<std::string>{"F1,FUEL,PRICE,NA,3/3/2010,1,1E-05",
                                                            "F1,FUEL,PRICE,NA,3/3/2010,2,2"}));
    std::vector<std::string> pointer;
    m_env.hourglass = [&](bool on) { pointer.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size())); };
    m_prompt.ClearShown();
    const std::string bad = WriteFile("bad.csv", {"TEMPORAL_DATA", "h", "F1,FUEL,PRICE,NA,someday,1,1"});
    EXPECT_EQ(ImportItem("Fuel", bad), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:", 0), 0u) << m_prompt.Messages().back();
    EXPECT_EQ(pointer, (std::vector<std::string>{"on@2", "off@2"}));
    m_env.hourglass = {};
}

TEST_F(TemporalExchange, ListRoundTripAndRowsOutsideTheItem) {
    Add("G1", "THERMAL", "MAX_CAP", "2010-03-01", 5, 0.123456789012345);
    Add("North", "AREA", "AREA_LOAD_ADDER", "2010-03-01", 1, 7);
    Add("L1", "BRANCH", "STATUS", "2010-03-02", 24, 0);
    m_db.Execute("UPDATE Temporal_Data SET AttParameter = NULL WHERE Type = 'BRANCH'");
    m_db.Execute("UPDATE Temporal_Data SET ID = CASE Type WHEN 'THERMAL' THEN 12 WHEN 'AREA' THEN 4 ELSE -1 END");
    std::string before = Rows();
    ExportItem("All");
    ASSERT_EQ(ImportItem("All", Path("out-All.csv")), Outcome::Imported) << m_prompt.Messages().back();
    // An empty parameter (a null written empty) comes back as an empty text.
    before.replace(before.find("STATUS|null|"), 12, "STATUS||");
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(FileLines(Path("out-All.csv"))[2], "G1,THERMAL,MAX_CAP,NA,3/1/2010,5,0.123456789012345");

    // A branch file that holds a thermal row: only the branch rows are
    // replaced, and the thermal row is added beside the thermal rows there.
    const std::string file = WriteFile("b.csv", {"TEMPORAL_DATA", "h", "L2,BRANCH,STATUS,,1/1/2011,1,1",
                                                 "G1,THERMAL,MAX_CAP,NA,1/1/2011,1,5"});
    ASSERT_EQ(ImportItem("Branch", file), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Shown().back().text, "Importing successful!");
    EXPECT_EQ(LogText(), "");
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Name || ':' || Value) FROM (SELECT Name, Value FROM Temporal_Data "
                          "ORDER BY Name, Value)").AsText(),
              "G1:0.123456789012345,G1:5.0,L2:1.0,North:7.0");

    // A file without the keyword deletes nothing.
    const std::string other = WriteFile("o.csv", {"SOMETHING", "h"});
    const std::string kept = Rows();
    EXPECT_EQ(ImportItem("Branch", other), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "The selected import file is not in proper format.");
    EXPECT_EQ(Rows(), kept);
}

// The identifiers the rows get after an import: the element's whose name
// matches without case, the first such element in table order when names
// repeat; a name no element has keeps the row's identifier, rows of other
// items keep theirs.
TEST_F(TemporalExchange, ImportedRowsTakeTheirElementsIdentifiers) {
    m_db.ExecuteScript("INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (9, 'SOUTH'), (3, 'south');"
                       "INSERT INTO Generator (GeneratorKey, GeneratorName) VALUES (15, 'g2');");
    Add("G2", "THERMAL", "MAX_CAP", "2010-03-01", 5, 1);
    Add("Ghost", "THERMAL", "MAX_CAP", "2010-03-01", 5, 1);
    m_db.Execute("UPDATE Temporal_Data SET ID = CASE Name WHEN 'G2' THEN 99 ELSE 77 END");
    const std::string file = WriteFile("a.csv", {"TEMPORAL_DATA", "h", "north,AREA,AREA_LOAD_ADDER,1/1/2011,1,1/1/2011,1,2",
                                                 "South,AREA,AREA_LOAD_ADDER,1/1/2011,1,1/1/2011,1,3",
                                                 "Nowhere,AREA,AREA_LOAD_ADDER,1/1/2011,1,1/1/2011,1,4"});
    ASSERT_EQ(ImportItem("Area", file), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Name || '=' || ifnull(ID, 'null'), ' ') FROM (SELECT Name, ID FROM "
                          "Temporal_Data WHERE Hour = 1 AND Type = 'AREA' ORDER BY Name)").AsText(),
              "north=4 Nowhere=-1 South=9");
    // Every thermal row is refilled by the rule as the case's opening does.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Name || '=' || ID, ' ') FROM (SELECT Name, ID FROM Temporal_Data "
                          "WHERE Type = 'THERMAL' ORDER BY Name)").AsText(),
              "G2=15 Ghost=77");
}

// Every row the range form writes, in the order written, held in a golden
// file: series that come back after another (their later lines overwrite
// hours and take the reset row already written), a series whose type
// changes between lines, types and names in other cases, a gap inside a
// series, a far-future line, a reversed range, an area the case lacks.
// The limits of the range form: a line of ten years of hours (87,840) and a
// file of ten such lines are taken, an hour more is refused before any row
// is written; a template range whose reset row would fall after 12/31/9999
// is refused naming its line and column.
TEST_F(TemporalExchange, RangeLimitsTakeTheirMaximumAndTemplateRangesEndInTime) {
    // Line k covers the 3,660 days (87,840 hours) from 1 January 1900 + 11 k years, for series k.
    const auto tenYears = [](int k) {
        const int year = 1900 + 11 * k;
        const OleDateTime end(OleDateTime(year, 1, 1).Value() + 3659);
        return "S" + std::to_string(k) + ",AREA,AREA_LOAD_ADDER,1/1/" + std::to_string(year) + ",1," +
               std::to_string(end.GetMonth()) + "/" + std::to_string(end.GetDay()) + "/" +
               std::to_string(end.GetYear()) + ",24,3";
    };
    std::vector<std::string> maximum{"TEMPORAL_DATA, note", "h"};
    for (int k = 0; k < 10; ++k) maximum.push_back(tenYears(k));
    const struct {
        const char* what;
        std::vector<std::string> lines;
        std::string refusal;  // empty: taken
    } cases[] = {
        {"ten years and a day on one line",
         {"TEMPORAL_DATA, note", "h", "North,AREA,AREA_LOAD_ADDER,1/1/1900,1,1/9/1910,1,3"},
         "t.csv line 3, the range from 1/1/1900 hour 1 to 1/9/1910 hour 1 holds 87841 hours, more than a line may hold "
         "(87840, ten years of hours)"},
        {"an hour beyond ten such lines",
         [&] {
             auto lines = maximum;
             lines.push_back("North,AREA,AREA_LOAD_ADDER,1/1/2020,5,1/1/2020,5,3");
             return lines;
         }(),
         "t.csv line 13, the ranges up to this line hold 878401 hours, more than an import may write (878400)"},
        {"a template range to the last hour of 9999",
         {"TEMPORAL_DATA, note", "h", "North,AREA,AREA_LOAD_ADDER,1/1/2002,1,1/1/2002,2,3",
          "North,AREA,RESERVE_PROFILE,1/1/9999,1,12/31/9999,24,7"},
         "t.csv line 4, column 6 (ToDate): '12/31/9999' hour 24 ends the range where no hour follows, so its reset row "
         "has no date (the last date is 12/31/9999)"},
        {"a template range to the hour before", {"TEMPORAL_DATA, note", "h",
                                                "North,AREA,RESERVE_PROFILE,1/1/9999,1,12/31/9999,23,7"}, ""},
        {"ten lines of ten years", maximum, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_db.BeginTrans();
        const std::string before = Dump();
        const Outcome outcome = ImportItem("Area", WriteFile("t.csv", c.lines));
        if (c.refusal.empty()) {
            EXPECT_EQ(outcome, Outcome::Imported) << m_prompt.Messages().back();
            // Every row has its date: the ranges' hours and a reset row after each range.
            EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Temporal_Data WHERE Date IS NULL").AsInt64(), 0);
        } else {
            EXPECT_EQ(outcome, Outcome::Failed);
            EXPECT_EQ(m_prompt.Messages().back(), "System error:" + c.refusal);
            EXPECT_EQ(DumpDifference(before, Dump()), "");
        }
        if (std::string(c.what) == "ten lines of ten years")
            EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Temporal_Data").AsInt64(), 878400 + 10);
        if (std::string(c.what) == "a template range to the hour before")
            EXPECT_EQ(Rows("WHERE Attribute = 'RESERVE_PROFILE'"),
                      "North|AREA|RESERVE_PROFILE|NA|9999-01-01 00:00:00|1|7|4\n"
                      "North|AREA|RESERVE_PROFILE|null|9999-12-31 00:00:00|24|0|4\n");
        m_db.RollbackTrans();
    }
}

// No key lies on the rows: a line given again, in either form, is stored
// again. An empty line stops the import in either form with the rows as
// they were.
TEST_F(TemporalExchange, LinesGivenTwiceAreStoredTwiceAndAnEmptyLineStops) {
    const std::string head = "TEMPORAL_DATA, note";
    ASSERT_EQ(ImportItem("Generator", WriteFile("l.csv", {head, "h", "G1,THERMAL,MAX_CAP,,1/1/2020,1,10",
                                                          "G1,THERMAL,MAX_CAP,,1/1/2020,1,12"})),
              Outcome::Imported)
        << m_prompt.Messages().back();
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Value) FROM (SELECT Value FROM Temporal_Data ORDER BY rowid)").AsText(),
              "10.0,12.0");
    ASSERT_EQ(ImportItem("Area", WriteFile("t.csv", {head, "h", "North,AREA,RESERVE_PROFILE,1/1/9999,1,1/1/9999,2,7",
                                                     "North,AREA,RESERVE_PROFILE,1/1/9999,1,1/1/9999,2,7"})),
              Outcome::Imported)
        << m_prompt.Messages().back();
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Temporal_Data WHERE Type = 'AREA' AND AttParameter = 'NA'").AsInt64(), 2);
    const struct {
        const char* item;
        std::vector<std::string> lines;
        const char* message;
    } empty[] = {
        {"Generator", {head, "h", "G1,THERMAL,MAX_CAP,,1/1/2020,1,10", "", "G1,THERMAL,MAX_CAP,,1/2/2020,1,10"},
         "System error:e.csv line 4, the line is empty"},
        {"Generator", {head, "h", "G1,THERMAL,MAX_CAP,,1/1/2020,1,10", ""}, "System error:e.csv line 4, the line is empty"},
        {"Area", {head, "h", "North,AREA,AREA_LOAD_ADDER,1/1/2020,1,1/1/2020,5,3", " "},
         "System error:e.csv line 4, the line is empty"},
    };
    for (const auto& c : empty) {
        const std::string before = Dump();
        EXPECT_EQ(ImportItem(c.item, WriteFile("e.csv", c.lines)), Outcome::Failed) << c.item;
        EXPECT_EQ(m_prompt.Messages().back(), c.message);
        EXPECT_EQ(DumpDifference(before, Dump()), "") << c.item;
    }
}

TEST_F(TemporalExchange, RangeImportWritesTheGoldenRows) {
    m_db.ExecuteScript("INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (9, 'SOUTH');");
    const std::string file = WriteFile(
        "r.csv", {"TEMPORAL_DATA", "h", "North,AREA,AREA_LOAD_ADDER,1/1/2002,1,1/1/2002,4,5",
                  "South,area,AREA_LOAD_ADDER,1/1/2002,2,1/1/2002,3,1.5",
                  "North,AREA,AREA_LOAD_ADDER,1/1/2002,3,1/1/2002,6,7",
                  "North,AREA,AREA_LOAD_ADDER,1/1/2002,7,1/1/2002,7,7",
                  "North,Area,AREA_LOAD_ADDER,1/1/2002,8,1/1/2002,9,8",
                  "North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,22,1/2/2002,2,2",
                  "North,AREA,AREA_LOAD_MULTIPLIER,1/2/2002,5,1/2/2002,5,3",
                  "north,AREA,AREA_LOAD_MULTIPLIER,1/2/2002,6,1/2/2002,6,3",
                  "South,AREA,AREA_LOAD_ADDER,1/1/2002,3,1/1/2002,5,2.5",
                  "North,AREA,RESERVE_PROFILE,1/1/9999,1,1/1/9999,2,4",
                  "North,AREA,AREA_LOAD_ADDER,1/3/2002,5,1/3/2002,4,9",
                  "Nowhere,AREA,AREA_LOAD_ADDER,1/1/2002,1,1/1/2002,1,6"});
    ASSERT_EQ(ImportItem("Area", file), Outcome::Imported) << m_prompt.Messages().back();
    std::string rows;
    db::Statement st = m_db.Prepare("SELECT rowid, Name, Type, Attribute, coalesce(AttParameter, 'null'), Date, Hour, "
                                    "Value, ID FROM Temporal_Data ORDER BY rowid");
    while (st.Step())
        for (int i = 0; i < 9; ++i) rows += st.GetValue(i).AsText() + (i < 8 ? "|" : "\n");
    const std::string golden = std::string(TQ_CSVX_TEST_DATA) + "/temporal_range_import.golden";
    if (std::getenv("TQ_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << rows;
    std::ifstream in(golden, std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(rows, expected.str());
}

}  // namespace
}  // namespace tq::test
