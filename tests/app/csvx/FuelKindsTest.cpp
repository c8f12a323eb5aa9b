// Fuel list, fuel groups, monthly and daily prices, and the protocol every
// reader follows (question, dialog, keyword test, log, one transaction).
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

// Replaces the fuel tables' rows with a small known set, so that tests can name keys, count rows
// and compare dumps exactly.
class FuelExchange : public CsvxCase {
protected:
    void SetUp() override {
        // The base set-up runs first because the script below already uses m_db.
        CsvxCase::SetUp();
        // Gas sits in group 3 rather than 0, so a rename that reset the group would show. Coal has
        // a Year 0 row besides 2020. The seeded prices, such as 2.25 and 3.125, are exact in
        // binary and survive seven-digit writing unchanged, which the round-trip test relies on.
        // The daily row sets Day1 and Day31 and leaves the days between to the column defaults.
        m_db.ExecuteScript(
            "DELETE FROM Fuel; DELETE FROM FuelCostSchedule; DELETE FROM FuelCostDaily; DELETE FROM FuelGroup;"
            "INSERT INTO FuelGroup (FuelGroupID, FuelGroupName, MCVariation, MCPercentile, MCDistribution)"
            " VALUES (0, 'FuelGroup0', 0, 0, 0), (3, 'Gas group', 0.1, 0.9, 2);"
            "INSERT INTO Fuel (FuelID, FuelName, FuelGroupID) VALUES (1, 'Coal', 0), (2, 'Gas', 3);"
            "INSERT INTO FuelCostSchedule (FuelID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12) VALUES"
            " (1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1), (1, 2020, 2.5, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2.25),"
            " (2, 2020, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3.125);"
            "INSERT INTO FuelCostDaily (FuelID, Year, Month, Day1, Day31) VALUES (2, 2020, 2, 4.5, 7);");
    }
};

TEST_F(FuelExchange, EveryFuelKindReadsBackItsOwnFileUnchanged) {
    for (const char* kind : {"FuelListCsv", "FuelGroupCsv", "FuelCostMonthlyCsv", "FuelCostDailyCsv"}) {
        // The dump is taken anew for each kind, so a difference is pinned to the kind that caused
        // it.
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        EXPECT_EQ(m_excel.back(), file);
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file);
        EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind;
    }
    // A fuel list has three lines before its records: keyword, note and column names. The monthly
    // and group files have two, so index 3 below is their second record.
    EXPECT_EQ(FileLines(Path("FuelListCsv.csv")),
              (std::vector<std::string>{
                  "\"FUELLIST\",\"Please don't change this row, otherwise this file may not be valid anymore!\"",
                  "\"\",\"DO NOT CHANGE the FuelID field!\"", "\"FuelID\",\"Fuel Name\"", "1,\"Coal\"", "2,\"Gas\""}));
    EXPECT_EQ(FileLines(Path("FuelCostMonthlyCsv.csv"))[3], "\"Coal\",2020,2.5,2,2,2,2,2,2,2,2,2,2,2.25");
    // The stored distribution number 2 is written as its name, "LogNormal".
    EXPECT_EQ(FileLines(Path("FuelGroupCsv.csv"))[3], "3,\"Gas group\",0.1,0.9,\"LogNormal\"");
    // Single-precision prices and group figures are written with seven significant digits.
    m_db.ExecuteScript("UPDATE FuelCostSchedule SET V2 = 2.123456789; UPDATE FuelGroup SET MCVariation = 0.1 + 0.2;"
                       "UPDATE FuelCostDaily SET Day1 = 0.987654321;");
    for (const char* kind : {"FuelGroupCsv", "FuelCostMonthlyCsv", "FuelCostDailyCsv"})
        ASSERT_EQ(Export(kind, Path(std::string("s") + kind)), Outcome::Exported) << kind;
    EXPECT_EQ(FileLines(Path("sFuelCostMonthlyCsv"))[3], "\"Coal\",2020,2.5,2.123457,2,2,2,2,2,2,2,2,2,2.25");
    EXPECT_EQ(FileLines(Path("sFuelGroupCsv"))[3], "3,\"Gas group\",0.3,0.9,\"LogNormal\"");
    const std::string daily = FileLines(Path("sFuelCostDailyCsv")).at(2);
    EXPECT_NE(daily.find(",0.9876543,"), std::string::npos) << daily;
}

TEST_F(FuelExchange, FuelListRenamesByIdentifierAndAddsUnknownOnes) {
    const std::string file = WriteFile("f.csv", {"\"FUELLIST\",\"x\"", "\"\",\"note\"", "\"FuelID\",\"Fuel Name\"",
                                                 "\" 1\",\"Hard coal\"", "9001,\"Oil\"", "\"\",\"Gas\"", "5,\"  \"",
                                                 "\"2 (gas)\",\"Natural gas\"", "\"abc\",\"Wood\""});
    // Rejected does not mean undone here. The queries below find the good rows stored, and only
    // the logged row is missing.
    ASSERT_EQ(Import("FuelListCsv", file, {MsgResult::No}), Outcome::Rejected);  // No: do not open the log
    EXPECT_EQ(m_db.Scalar("SELECT FuelName FROM Fuel WHERE FuelID = 1").AsText(), "Hard coal");
    // An identifier is read for its leading number: "2 (gas)" renames fuel 2,
    // "abc" (0) names no fuel and adds one.
    EXPECT_EQ(m_db.Scalar("SELECT FuelName FROM Fuel WHERE FuelID = 2").AsText(), "Natural gas");
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Fuel WHERE FuelName = 'Wood'").AsInt64(), 1);
    // Unknown 9001 and an empty identifier add fuels under new keys, group 0, a Year-0 row of zeros.
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Fuel").AsInt64(), 5);
    // The new key is looked up by name because the file's 9001 is not used as the key.
    const auto oil = m_db.Scalar("SELECT FuelID FROM Fuel WHERE FuelName = 'Oil'").AsInt64();
    EXPECT_NE(oil, 9001);
    EXPECT_EQ(m_db.Scalar("SELECT FuelGroupID FROM Fuel WHERE FuelID = ?1", {oil}).AsInt64(), 0);
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM FuelCostSchedule WHERE FuelID = ?1 AND Year = 0 AND V1 = 0 AND V12 = 0",
                          {oil})
                  .AsInt64(),
              1);
    // The line number counts from the top of the file, header lines included, and the name is
    // logged with its blanks as read.
    EXPECT_EQ(LogText(), "f.csv line 7: \"5\",\"  \",\": Fuel name cannot be empty !\"\r\n");
    EXPECT_TRUE(m_notepad.empty());
    EXPECT_EQ(m_prompt.Shown().back().text, "Errors in importing! Do you want to see what went wrong?");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Critical);
}

// An identifier with a fraction names no fuel and adds one; an identifier
// whose number overflows shows the row's error box and leaves the row out,
// and the rows after it are applied.
TEST_F(FuelExchange, FuelListFractionAddsAFuelAndAnOverflowSkipsItsRow) {
    // 12.5 has a fraction and so matches nothing, while 1.0 is a whole number and renames fuel 1.
    // "1e999 x" starts with a number too large for a double.
    const std::string file = WriteFile("f.csv", {"\"FUELLIST\",\"x\"", "\"\",\"note\"", "\"FuelID\",\"Fuel Name\"",
                                                 "12.5,\"Peat\"", "1.0,\"Anthracite\"", "\"1e999 x\",\"Oil\"",
                                                 "2,\"Natural gas\""});
    // The outcome is Imported, not Rejected, because the overflow is reported in a box of its own
    // rather than in the log.
    ASSERT_EQ(Import("FuelListCsv", file), Outcome::Imported) << m_prompt.Messages().back();
    // Peat gets key 3, the next after the seeded 2, and group 0. Gas keeps its group 3, so a
    // rename touches the name alone.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(FuelID || ':' || FuelName || ':' || FuelGroupID, ';') FROM "
                          "(SELECT * FROM Fuel ORDER BY FuelID)")
                  .AsText(),
              "1:Anthracite:0;2:Natural gas:3;3:Peat:0");
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM FuelCostSchedule WHERE FuelID = 3 AND Year = 0").AsInt64(), 1);
    const auto& shown = m_prompt.Shown();
    // The size is asserted first, since size() - 2 on a shorter list would wrap round to a huge
    // index.
    ASSERT_GE(shown.size(), 2u);
    const auto& rowError = shown[shown.size() - 2];
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(rowError.text.rfind("6 - Overflow", 0), 0u) << rowError.text;
    EXPECT_EQ(rowError.title, "Update Fuel Tables");
    EXPECT_EQ(rowError.icon, app::MsgIcon::Information);
    EXPECT_EQ(shown.back().text, "Importing successful!");
}

TEST_F(FuelExchange, ProtocolQuestionDialogAndKeywordTests) {
    // This dump is compared again at the end of the test, so it covers every cancelled, failed and
    // empty import in between.
    const std::string before = Dump();
    // No to the question, then a cancelled dialog: nothing shown after, nothing changed.
    const auto* e = csvx::ExchangeCatalogue().FindKind("FuelListCsv");
    // Answers are queued before the call that asks for them. The No ends the first run before any
    // file dialog. The second run needs a Yes to reach the dialog, and the nullopt path stands for
    // cancelling it.
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_EQ(csvx::StartImport(m_env, *e, e->item), Outcome::Cancelled);
    EXPECT_EQ(m_prompt.Shown()[0].text,
              "Continue to import may change all the existing fuel name!\r\nAre you sure to continue?");
    EXPECT_EQ(m_prompt.Shown()[0].title, "Import Fuel Name Change List");
    m_prompt.QueueAnswer(MsgResult::Yes);
    m_prompt.QueuePath(std::nullopt);
    EXPECT_EQ(csvx::StartImport(m_env, *e, e->item), Outcome::Cancelled);
    // The dialog is still the last prompt shown, which proves that no message follows a cancel.
    EXPECT_EQ(m_prompt.Shown().back().kind, app::ShownPrompt::Kind::OpenFile);
    EXPECT_EQ(m_prompt.Shown().back().proposedName, "FuelList.csv");

    // Field test: a lower-case keyword fails.
    m_prompt.ClearShown();
    EXPECT_EQ(Import("FuelListCsv", WriteFile("l.csv", {"\"fuellist\",\"x\"", "", "", "1,\"Z\""})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "Selected file is not in the proper format!");
    // Line test (monthly prices): another keyword fails, the plain keyword passes.
    EXPECT_EQ(Import("FuelCostMonthlyCsv", WriteFile("m.csv", {"FUELCOST_DAILY", "h"})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "The selected import file is not in proper format.");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Exclamation);
    EXPECT_EQ(m_prompt.Shown().back().title, "");
    // Past the keyword test, a file without records changes nothing (no reader deletes). The
    // line test finds the keyword anywhere in line 1, letter case counting.
    const std::string unchanged = Dump();
    for (const char* line1 : {"FUELCOST_MONTHLY", "\"FUELCOST_MONTHLY\",\"x\"", "x,FUELCOST_MONTHLY_OLD"}) {
        EXPECT_EQ(Import("FuelCostMonthlyCsv", WriteFile("m2.csv", {line1, "h"})), Outcome::Imported) << line1;
        EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
        EXPECT_EQ(DumpDifference(unchanged, Dump()), "");
    }
    EXPECT_EQ(Import("FuelCostMonthlyCsv", WriteFile("m3.csv", {"fuelcost_monthly", "h"})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "The selected import file is not in proper format.");
    // A missing file is a system error.
    EXPECT_EQ(Import("FuelListCsv", Path("missing.csv")), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:", 0), 0u);
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // Nothing may be left in the queue. A leftover answer would mean that an expected question was
    // not asked.
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
}

TEST_F(FuelExchange, MonthlyPricesWithOneBadLineStoreNothing) {
    const std::string before = Dump();
    // The first record is good, the second names an unknown fuel and the third has a negative
    // price. Name and year take columns 1 and 2, so the sixth price is column 8, the number the
    // log must give.
    const std::string file =
        WriteFile("m.csv", {"\"FUELCOST_MONTHLY\",\"x\"", "\"Fuel Name\",\"Year\"",
                            "\"gas\",2021,1,1,1,1,1,1,1,1,1,1,1,1", "\"Peat\",2021,1,1,1,1,1,1,1,1,1,1,1,1",
                            "\"Coal\",2021,1,1,1,1,1,-1,1,1,1,1,1,1"});
    EXPECT_EQ(Import("FuelCostMonthlyCsv", file, {MsgResult::Yes}), Outcome::Failed);  // Yes: open the log
    EXPECT_EQ(m_prompt.Shown().back().text, "Error was found from import file.\r\nOpen log file?");
    EXPECT_EQ(m_notepad, std::vector<std::string>{Path("Import_Log.txt")});
    // Both bad lines are logged, so checking goes on after the first one. An entry repeats its
    // whole line, which lets the user find and correct it.
    EXPECT_EQ(FileLines(Path("Import_Log.txt")),
              (std::vector<std::string>{"m.csv line 4, column 1 (Fuel Name): \"Peat\",2021,1,1,1,1,1,1,1,1,1,1,1,1: : Invalid fuel name, ",
                                        "m.csv line 5, column 8: \"Coal\",2021,1,1,1,1,1,-1,1,1,1,1,1,1:  :negative value is not "
                                        "allowed"}));
    // The good gas line is absent too. This reader stores all records or none, unlike the fuel
    // list, which keeps its good rows.
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // Without the bad lines the good one is stored, the name matched as the database compares text.
    const std::string good = WriteFile("g.csv", {"\"FUELCOST_MONTHLY\",\"x\"", "h", "\"gas\",2021,0.123456789,2,3,4,5,6,7,8,9,10,11,12"});
    // The seed has no price row for 2021, so this import has to insert one, and "gas" must find
    // the fuel stored as "Gas".
    EXPECT_EQ(Import("FuelCostMonthlyCsv", good), Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT V12 FROM FuelCostSchedule WHERE FuelID = 2 AND Year = 2021").AsDouble(), 12.0);
    // Prices are single-precision reals.
    EXPECT_EQ(m_db.Scalar("SELECT V1 FROM FuelCostSchedule WHERE FuelID = 2 AND Year = 2021").AsText(), "0.1234568");
}

TEST_F(FuelExchange, SystemErrorPartWayRollsBackEverything) {
    const std::string before = Dump();
    // The Gas record is valid and comes before the faulty one, so it would remain in the table if
    // the import were not one transaction.
    std::string day = "\"Gas\",2020,3";
    for (int d = 1; d <= 31; ++d) day += ",1";
    std::string bad = "\"Coal\",2020,4";
    for (int d = 1; d <= 31; ++d) bad += d == 9 ? ",abc" : ",1";
    const std::string file = WriteFile("d.csv", {"\"FUELCOST_DAILY\",\"x\"", "h", day, bad});
    EXPECT_EQ(Import("FuelCostDailyCsv", file), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error:d.csv line 4, Day9: 'abc' is not a number");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // The progress bar has to be hidden on the failure path as well, not just after a successful
    // import.
    EXPECT_FALSE(m_progress.back().visible);
}

TEST_F(FuelExchange, DailyRowsWithNegativeValuesOrUnknownFuelsAreLogged) {
    // The negative value is put in the last day, so the row is refused only if the check covers
    // all 31 values.
    std::string neg = "\"Gas\",2020,2", unknown = "\"Peat\",2020,2", good = "\"Gas\",2020,5";
    for (int d = 1; d <= 31; ++d) {
        neg += d == 31 ? ",-1" : ",1";
        unknown += ",1";
        good += ",2";
    }
    EXPECT_EQ(Import("FuelCostDailyCsv", WriteFile("d.csv", {"\"FUELCOST_DAILY\"", "h", neg, unknown, good}),
                     {MsgResult::No}),
              Outcome::Rejected);
    // There is one log line for each refused row, in file order: first the negative value, then
    // the unknown fuel.
    const auto log = FileLines(Path("Import_Log.txt"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("\"-1\",\" :negative value is not allowed\""), std::string::npos);
    EXPECT_NE(log[1].find("\": Invalid fuel name\""), std::string::npos);
    // February keeps its seeded 4.5 although days 1 to 30 of the refused row were valid, so a row
    // is not stored in part. The good May row after it is stored.
    EXPECT_EQ(m_db.Scalar("SELECT Day1 FROM FuelCostDaily WHERE FuelID = 2 AND Month = 2").AsDouble(), 4.5);
    EXPECT_EQ(m_db.Scalar("SELECT Day31 FROM FuelCostDaily WHERE FuelID = 2 AND Month = 5").AsDouble(), 2.0);
}

TEST_F(FuelExchange, PriceRowThatDoesNotConvertShowsItsErrorAndTheNextRowFollows) {
    struct Case {
        const char* kind;
        std::string bad;   // a record whose year or month does not convert
        std::string good;  // the record after it
        const char* error;
        const char* title;
        const char* stored;  // a query on the good record's value
    };
    std::string daysOf1, daysOf2;
    // Each day text starts with a comma, so it can be appended directly to the month. Bad records
    // carry ones and good records twos, which tells in the table which of them was stored.
    for (int d = 1; d <= 31; ++d) daysOf1 += ",1", daysOf2 += ",2";
    // 70000 and 40000 do not fit a 16-bit year, whose limit is 32767, and give error 6. "March" is
    // no number at all and gives error 13.
    const Case cases[] = {
        {"FuelCostDailyCsv", "\"Gas\",70000,3" + daysOf1, "\"Gas\",2021,3" + daysOf2, "6 - Overflow",
         "Update Daily Fuel Cost", "SELECT Day31 FROM FuelCostDaily WHERE FuelID = 2 AND Year = 2021 AND Month = 3"},
        {"FuelCostDailyCsv", "\"Gas\",2021,\"March\"" + daysOf1, "\"Gas\",2021,4" + daysOf2, "13 - Type mismatch",
         "Update Daily Fuel Cost", "SELECT Day1 FROM FuelCostDaily WHERE FuelID = 2 AND Year = 2021 AND Month = 4"},
        {"FuelCostMonthlyCsv", "\"Coal\",40000,1,1,1,1,1,1,1,1,1,1,1,1", "\"Coal\",2022,2,2,2,2,2,2,2,2,2,2,2,2",
         "6 - Overflow", "Update Fuel Cost Schedule", "SELECT V12 FROM FuelCostSchedule WHERE FuelID = 1 AND Year = 2022"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        const std::string keyword = std::string(c.kind) == "FuelCostDailyCsv" ? "\"FUELCOST_DAILY\",\"x\""
                                                                               : "\"FUELCOST_MONTHLY\",\"x\"";
        // The prompt list still holds the boxes of earlier cases, so its present length marks
        // where this case's boxes begin.
        const auto shown = m_prompt.Shown().size();
        EXPECT_EQ(Import(c.kind, WriteFile("p.csv", {keyword, "h", c.bad, c.good})), Outcome::Imported);
        // The row's box, then the closing message; only the good row is stored.
        std::vector<app::ShownPrompt> boxes(m_prompt.Shown().begin() + static_cast<long>(shown), m_prompt.Shown().end());
        ASSERT_GE(boxes.size(), 2u);
        const app::ShownPrompt& error = boxes[boxes.size() - 2];
        EXPECT_EQ(error.text.rfind(c.error, 0), 0u) << error.text;
        EXPECT_NE(error.text.find("p.csv line 3"), std::string::npos) << error.text;
        EXPECT_EQ(error.title, c.title);
        EXPECT_EQ(error.icon, app::MsgIcon::Information);
        EXPECT_EQ(boxes.back().text, "Importing successful!");
        EXPECT_EQ(m_db.Scalar(c.stored).AsDouble(), 2.0);
        // These counts look for traces of the bad records by their ones. The seeded Coal row for
        // Year 0 also has V1 = 1, so it has to be left out of the second count.
        EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM FuelCostDaily WHERE Month = 3 AND Day1 = 1").AsInt64(), 0);
        EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM FuelCostSchedule WHERE V1 = 1 AND Year <> 0").AsInt64(), 0);
    }
}

// The steps build on each other: group 3 is changed again and again, and groups added on the way
// are deleted where they would disturb a later step.
TEST_F(FuelExchange, FuelGroups) {
    // Group 3 exists and is updated, and 7 is new. "normal" matches no distribution name because
    // letter case counts, while "Normal" is stored as 1. The last two rows lack an identifier or a
    // name and go to the log.
    const std::string file = WriteFile(
        "g.csv", {"\"FUELGROUP\",\"x\"", "h", "3,\"Gas 2\",\"12\",0.5,\"normal\"", "7,\"New\",1,0.123456789,\"Normal\"",
                  "\"\",\"Nameless id\",1,1,\"Uniform\"", "8,\"  \",1,1,\"Uniform\""});
    EXPECT_EQ(Import("FuelGroupCsv", file, {MsgResult::No}), Outcome::Rejected);
    // Distribution differing in case only: other columns change, the distribution stays.
    EXPECT_EQ(m_db.Scalar("SELECT FuelGroupName || '/' || MCVariation || '/' || MCDistribution FROM FuelGroup "
                          "WHERE FuelGroupID = 3")
                  .AsText(),
              "Gas 2/12.0/2");
    EXPECT_EQ(m_db.Scalar("SELECT MCDistribution FROM FuelGroup WHERE FuelGroupID = 7").AsInt64(), 1);
    EXPECT_EQ(m_db.Scalar("SELECT MCPercentile FROM FuelGroup WHERE FuelGroupID = 7").AsText(), "0.1234568");
    EXPECT_EQ(FileLines(Path("Import_Log.txt")),
              (std::vector<std::string>{"g.csv line 5: \"\",\"Nameless id\",\"1\",\"1\",\"Uniform\",\": Fuel Group ID is not "
                                        "defined\"",
                                        "g.csv line 6: \"8\",\"  \",\"1\",\"1\",\"Uniform\",\" :Fuel Group Name is not "
                                        "defined\""}));
    // Variation and percentile are the numbers their texts start with (0 when none).
    EXPECT_EQ(Import("FuelGroupCsv", WriteFile("g3.csv", {"\"FUELGROUP\",\"x\"", "h", "3,\"Gas 2\",\"12abc\",x,\"normal\""})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT MCVariation || '/' || MCPercentile FROM FuelGroup WHERE FuelGroupID = 3").AsText(),
              "12.0/0.0");
    // The identifier is matched by its leading number; a new group needs a
    // whole number there.
    EXPECT_EQ(Import("FuelGroupCsv", WriteFile("g4.csv", {"\"FUELGROUP\",\"x\"", "h", "\"3 (gas)\",\"Gas 3\",1,0.5,\"normal\""})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT FuelGroupName FROM FuelGroup WHERE FuelGroupID = 3").AsText(), "Gas 3");
    // Such a row shows its error and is left out; the next row is stored.
    EXPECT_EQ(Import("FuelGroupCsv", WriteFile("g5.csv", {"\"FUELGROUP\",\"x\"", "h", "\"9 (new)\",\"N\",1,0.5,\"normal\"",
                                                         "10,\"Ten\",1,0.5,\"Normal\""})),
              Outcome::Imported);
    // The row's own box comes just before the closing message.
    const auto& rowError = m_prompt.Shown()[m_prompt.Shown().size() - 2];
    EXPECT_EQ(rowError.text.rfind("13 - Type mismatch", 0), 0u) << rowError.text;
    EXPECT_EQ(rowError.title, "Update Fuel Group Tables");
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM FuelGroup WHERE FuelGroupID = 9").AsInt64(), 0);
    EXPECT_EQ(m_db.Scalar("SELECT FuelGroupName FROM FuelGroup WHERE FuelGroupID = 10").AsText(), "Ten");
    m_db.Execute("DELETE FROM FuelGroup WHERE FuelGroupID = 10");
    // A group added without a distribution stops the next export of the groups.
    EXPECT_EQ(Import("FuelGroupCsv", WriteFile("g6.csv", {"\"FUELGROUP\",\"x\"", "h", "9,\"N\",1,0.5,\"normal\""})),
              Outcome::Imported);
    EXPECT_TRUE(m_db.Scalar("SELECT MCDistribution FROM FuelGroup WHERE FuelGroupID = 9").IsNull());
    // The export has no name to write for a null distribution and fails as a whole.
    EXPECT_EQ(Export("FuelGroupCsv", Path("groups.csv")), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().text.rfind("System error: ", 0), 0u) << m_prompt.Shown().back().text;
    EXPECT_EQ(m_prompt.Shown().back().title, "Export Fuel Group Data");
    // Group 9 is removed before the dump below, which is the state the refused file must leave
    // untouched.
    m_db.Execute("DELETE FROM FuelGroup WHERE FuelGroupID = 9");
    // An identifier with a fraction refuses the file.
    const std::string imported = Dump();
    // For groups 3.5 fails the entire import and names the column, whereas the fuel list takes
    // 12.5 as an unknown fuel and adds it.
    for (const auto& [record, named] : {std::pair{"3.5,\"Gas 2\",1,0.5,\"normal\"", "g2.csv line 3, column 1"}}) {
        EXPECT_EQ(Import("FuelGroupCsv", WriteFile("g2.csv", {"\"FUELGROUP\",\"x\"", "h", record})), Outcome::Failed);
        EXPECT_NE(m_prompt.Messages().back().find(named), std::string::npos) << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(imported, Dump()), "");
    }
}

}  // namespace
}  // namespace tq::test
