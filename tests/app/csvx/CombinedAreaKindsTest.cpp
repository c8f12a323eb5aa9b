// Combined areas and regions: reserve settings and members.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

// Exercises the two exchange files of combined areas, the general settings and the member
// assignment, through export, import and the text of prompts and log. The set-up refills the
// tables before each test, so a test can count on two combined areas and five member rows. Tests
// with a table of cases wrap each case in a transaction that is rolled back, which lets the cases
// share that starting state. Outcomes are checked together with the stored rows, because a
// Rejected import still keeps its good records while a Failed one leaves the case as it was.
class CombinedAreaExchange : public CsvxCase {
protected:
    // The base set-up has to run first, since the script works on the database it provides.
    void SetUp() override {
        CsvxCase::SetUp();
        // The rows hold the edge cases: combined area 3 points at shape 1, though only shape 4
        // exists, and has a member load area 99 that is not in LoadArea. In the definition rows
        // Type 1 means a region and Type 2 a load area. The load area named 'region' lets a later
        // test tell a member's type from its name.
        m_db.ExecuteScript(
            "DELETE FROM Region; DELETE FROM LoadArea; DELETE FROM CombinedAreaRegion;"
            "DELETE FROM CombinedAreaRegionDefinition; DELETE FROM AreaRegionReserveShape;"
            "INSERT INTO AreaRegionReserveShape (ID, ShapeName) VALUES (4, 'Peak');"
            "INSERT INTO Region (RegionID, RegionName) VALUES (1, 'East'), (2, 'West');"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (5, 'North'), (6, 'region');"
            "INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name, EnforceReserve, IfApplyUC, IfApplyED,"
            " CommitmentReserve, BaseLoadPercent, GenerationPercent, MWReserve, SpinPortion, LargestOnLineUnit,"
            " CapMultiplier, ShapeAdderFlag, ShapeAdderMultiplier, ShapeAdderID) VALUES"
            " (1, 'EastNorth', -1, 0, -1, 0.05, 0.1, 0, 30, 0.25, 0, 1.5, -1, 1, 4),"
            " (3, 'All', 0, -1, -1, 0.07, 0, 0.02, 0, 0.5, -1, 1, 0, 1.2, 1);"
            "INSERT INTO CombinedAreaRegionDefinition (CombinedAreaRegionID, Type, AreaOrRegionID) VALUES"
            " (1, 1, 1), (1, 2, 5), (3, 1, 1), (3, 1, 2), (3, 2, 99);");
    }
};

TEST_F(CombinedAreaExchange, KindsReadBackTheirOwnFiles) {
    // Taken before any export or import, so the comparison near the end covers the effect of both
    // round trips at once.
    const std::string before = Dump();
    const std::string general = Path("CombinedAreaRegionGeneralCsv.csv");
    // Fractions are written as percentages: the 0.07 of combined area 3 becomes 7 and its
    // multiplier 1.2 becomes 120, while CapMultiplier stays 1. Flags stored as -1 come out as YES
    // or #TRUE#, and 0 as NO or #FALSE#.
    ASSERT_EQ(Export("CombinedAreaRegionGeneralCsv", general), Outcome::Exported);
    // The shape identifier 1 names no shape: written "N/A", which names no
    // shape either, so the record is logged and stored without a shape.
    EXPECT_EQ(FileLines(general)[6], "3,\"All\",\"NO\",\"YES\",\"YES\",7,0,2,0,50,\"YES\",1,#FALSE#,120,\"N/A\"");
    // The answer No goes to the question whether to see what went wrong. Rejected here means that
    // something was logged, not that nothing was stored.
    EXPECT_EQ(Import("CombinedAreaRegionGeneralCsv", general, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().text, "Errors in importing! Do you want to see what went wrong?");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Combined Area Region General Data");
    EXPECT_NE(LogText().find("Error for Shape file name--"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("N/A"), std::string::npos) << LogText();
    // Combined area 3 went from shape 1 to 0, which shows that its record was stored in spite of
    // the logged error.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(CombinedAreaRegionID || ':' || ShapeAdderID, ' ') FROM "
                          "CombinedAreaRegion").AsText(), "1:4 3:0");
    // Puts back the one value the general import changed, so that the dump comparison below can
    // show only what the assignment import does.
    m_db.Execute("UPDATE CombinedAreaRegion SET ShapeAdderID = 1 WHERE CombinedAreaRegionID = 3");
    const std::string assignment = Path("CombinedAreaRegionAssignmentCsv.csv");
    ASSERT_EQ(Export("CombinedAreaRegionAssignmentCsv", assignment), Outcome::Exported);
    // This import ends as Imported, not Rejected: the export had already left out load area 99, so
    // the reader meets no unknown name.
    EXPECT_EQ(Import("CombinedAreaRegionAssignmentCsv", assignment), Outcome::Imported) << m_prompt.Messages().back();
    // The member of a load area that is gone is left out and so dropped.
    const std::string diff = DumpDifference(before, Dump());
    // (the dump comparison is by line: the one missing row is its first difference)
    EXPECT_EQ(diff.substr(0, diff.find("\n  + ")), "table CombinedAreaRegionDefinition\n  -   row 3 | 2 | 99") << diff;
    // Index 5 is the first record, after five heading lines. The stored 0.05, 0.1 and 0.25 read 5,
    // 10 and 25, but the 30 of MWReserve is written unscaled.
    EXPECT_EQ(FileLines(Path("CombinedAreaRegionGeneralCsv.csv"))[5],
              "1,\"EastNorth\",\"YES\",\"NO\",\"YES\",5,10,0,30,25,\"NO\",1.5,#TRUE#,100,\"Peak\"");
    // Five heading lines and four members make nine; the fifth definition row, the one with load
    // area 99, has no line.
    EXPECT_EQ(FileLines(Path("CombinedAreaRegionAssignmentCsv.csv")).size(), 9u);
    EXPECT_EQ(FileLines(Path("CombinedAreaRegionAssignmentCsv.csv"))[6], "1,\"EastNorth\",\"Area\",\"North\"");
}

TEST_F(CombinedAreaExchange, NewIdentifiersPercentagesTypesAndLoggedMembers) {
    // The flags are spelled "yes", " YES" and "Y" on purpose, next to one plain "YES", to show
    // which spellings count. This file is imported only after the refused ones below.
    const std::string general = WriteFile(
        "g.csv", {"\"CombinedAreaRegion_General\",\"x\"", "a", "b", "\"\"", "h",
                  "7,\"New\",\"yes\",\"YES\",\" YES\",5,0,0,1,0,\"Y\",1,#FALSE#,100,\"Peak\""});
    // A text where a number stands refuses the file, naming line and column.
    const std::string empty = Dump();
    // Each pair is a record and the text its refusal must contain. In the first, abc is the
    // seventh field; in the second, the alphabet gives a name of 26 characters, one over the
    // limit.
    for (const auto& [record, named] :
         {std::pair{"7,\"New\",\"NO\",\"YES\",\"NO\",5,abc,0,1,0,\"NO\",1,#FALSE#,100,\"Peak\"",
                    "g2.csv line 6, column 7: Type mismatch: 'abc' is not a number"},
          // A name wider than the table's Name (25 characters).
          std::pair{"7,\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\",\"NO\",\"YES\",\"NO\",5,0,0,1,0,\"NO\",1,#FALSE#,100,\"Peak\"",
                    "The field Name is too small to accept the amount of data: 26 characters, at most 25 are allowed."}}) {
        const std::string bad = WriteFile("g2.csv", {"\"CombinedAreaRegion_General\",\"x\"", "a", "b", "\"\"", "h", record});
        EXPECT_EQ(Import("CombinedAreaRegionGeneralCsv", bad, {MsgResult::No}), Outcome::Failed);
        // The error is the next-to-last prompt shown, because one more prompt follows it.
        EXPECT_NE(m_prompt.Shown()[m_prompt.Shown().size() - 2].text.find(named), std::string::npos)
            << m_prompt.Shown()[m_prompt.Shown().size() - 2].text;
        // A refused file must change nothing at all, not just leave out the bad record.
        EXPECT_EQ(DumpDifference(empty, Dump()), "");
    }
    // An identifier the table lacks is logged, yet the record is added and the outcome stays
    // Imported, unlike an unknown shape, which gives Rejected.
    ASSERT_EQ(Import("CombinedAreaRegionGeneralCsv", general), Outcome::Imported);
    EXPECT_EQ(LogText(), "\"CombinedAreaRegionID: 7 not found in the CombinedAreaRegion table\"\r\n");
    // The percentage 5 is stored as 0.05 and the shape name Peak as its identifier 4.
    EXPECT_EQ(m_db.Scalar("SELECT Name || '|' || EnforceReserve || '|' || IfApplyUC || '|' || CommitmentReserve || '|' "
                          "|| BaseLoadPercent || '|' || ShapeAdderID || '|' || IfApplyED || '|' || LargestOnLineUnit "
                          "FROM CombinedAreaRegion WHERE CombinedAreaRegionID = 7")
                  .AsText(),
              // Only YES as it stands is Yes: yes, " YES" and Y are No.
              "New|0|-1|0.05|0.0|4|0|0");

    // The first member has the type "region" in small letters, which is not taken as Region: it is
    // looked up among the load areas and finds number 6, named 'region'. The last one, "west",
    // does find region 2, as names ignore letter case.
    const std::string members = WriteFile(
        "m.csv", {"\"CombinedAreaRegion_Assignment\",\"x\"", "a", "b", "\"\"", "h", "7,\"New\",\"region\",\"region\"",
                  "7,\"New\",\"Region\",\"Nowhere\"", "8,\"Gone\",\"Region\",\"East\"", "7,\"New\",\"Region\",\"west\""});
    ASSERT_EQ(Import("CombinedAreaRegionAssignmentCsv", members, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Combined Area Region Assignment Data");
    // The exact match also shows that the log holds the latest import only: the line about
    // identifier 7 from the general import is gone.
    EXPECT_EQ(LogText(), "m.csv line 7: \"RegionName: Nowhere not found in the Region table\"\r\n"
                         "m.csv line 8: \"Gone not found in the CombinedAreaRegion table\"\r\n");
    // The two good members are stored although the import was Rejected. The five rows of the
    // set-up are gone, so the file replaces the whole list rather than adding to it.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(CombinedAreaRegionID || ':' || Type || ':' || AreaOrRegionID, ' ') FROM "
                          "CombinedAreaRegionDefinition")
                  .AsText(),
              "7:2:6 7:1:2");

    // Shapes and members are named as the file writes them, letter case
    // aside: a blank inside the quotes is part of the name.
    const std::string spaced = WriteFile(
        "g3.csv", {"\"CombinedAreaRegion_General\",\"x\"", "a", "b", "\"\"", "h",
                   "7,\"New\",\"NO\",\"YES\",\"NO\",5,0,0,1,0,\"NO\",1,#FALSE#,100,\"peak\"",
                   "7,\"New\",\"NO\",\"YES\",\"NO\",5,0,0,1,0,\"NO\",1,#FALSE#,100,\" Peak\""});
    ASSERT_EQ(Import("CombinedAreaRegionGeneralCsv", spaced, {MsgResult::No}), Outcome::Rejected);
    EXPECT_NE(LogText().find("Error for Shape file name--"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("line 7"), std::string::npos) << LogText();
    EXPECT_EQ(LogText().find("line 6"), std::string::npos) << LogText();
    const std::string spacedMembers = WriteFile(
        "m2.csv", {"\"CombinedAreaRegion_Assignment\",\"x\"", "a", "b", "\"\"", "h", "7,\"New\",\"Region\",\" west\""});
    ASSERT_EQ(Import("CombinedAreaRegionAssignmentCsv", spacedMembers, {MsgResult::No}), Outcome::Rejected);
    // The two blanks after the colon are the message's own and the one that belongs to the name "
    // west".
    EXPECT_EQ(LogText(), "m2.csv line 6: \"RegionName:  west not found in the Region table\"\r\n");
}

// The combined area or region is found by the value of its identifier field:
// one with a fraction finds none. The general file then adds one under the
// nearest whole number, a half to the even one, unless the case has it; the
// member file logs the record and goes on.
TEST_F(CombinedAreaExchange, IdentifierWithAFraction) {
    // The rest of a valid general record, the same for each case, so that only the identifier
    // decides the result.
    const std::string tail = ",\"NO\",\"YES\",\"NO\",5,0,0,1,0,\"NO\",1,#FALSE#,100,\"Peak\"";
    // 2.5 and 0.5 are halves and go to the even numbers 2 and 0, both free, so a record is added.
    // 3.0 equals 3 and renames the existing one without a log line. 3.4 equals none, but its
    // nearest whole number 3 is taken, so the file is refused. In that case the log member holds
    // text expected in a prompt, not in the log.
    const struct {
        const char* id;
        const char* combined;  // CombinedAreaRegionID:Name after the import; empty: refused, nothing changed
        const char* log;
    } cases[] = {
        {"2.5", "1:EastNorth 2:New 3:All", "\"CombinedAreaRegionID: 2.5 not found in the CombinedAreaRegion table\"\r\n"},
        {"0.5", "0:New 1:EastNorth 3:All", "\"CombinedAreaRegionID: 0.5 not found in the CombinedAreaRegion table\"\r\n"},
        {"3.0", "1:EastNorth 3:New", ""},
        {"3.4", "", "CombinedAreaRegionID: '3.4' adds 3, which the CombinedAreaRegion table holds already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Without the transaction, the rows added for 2.5 would still be there when 0.5 is
        // checked.
        m_db.BeginTrans();
        const std::string before = Dump();
        const std::string file = WriteFile("g.csv", {"\"CombinedAreaRegion_General\",\"x\"", "a", "b", "\"\"", "h",
                                                     std::string(c.id) + ",\"New\"" + tail});
        const bool refused = *c.combined == '\0';
        const Outcome outcome = refused ? Import("CombinedAreaRegionGeneralCsv", file, {MsgResult::No})
                                        : Import("CombinedAreaRegionGeneralCsv", file);
        if (!refused) {
            EXPECT_EQ(outcome, Outcome::Imported);
            // The inner query sorts by identifier, so that the joined text does not depend on the
            // order in which rows were stored.
            EXPECT_EQ(m_db.Scalar("SELECT group_concat(CombinedAreaRegionID || ':' || Name, ' ') FROM (SELECT "
                                  "CombinedAreaRegionID, Name FROM CombinedAreaRegion ORDER BY CombinedAreaRegionID)")
                          .AsText(),
                      c.combined);
            EXPECT_EQ(LogText(), c.log);
        } else {
            EXPECT_EQ(outcome, Outcome::Failed);
            const auto& shown = m_prompt.Shown();
            // Guards the index below: with fewer than two prompts the unsigned subtraction would
            // wrap round to a huge number.
            ASSERT_GE(shown.size(), 2u);
            EXPECT_NE(shown[shown.size() - 2].text.find(c.log), std::string::npos) << shown[shown.size() - 2].text;
            EXPECT_EQ(DumpDifference(before, Dump()), "");
        }
        m_db.RollbackTrans();
    }

    const std::string members = WriteFile(
        "m.csv", {"\"CombinedAreaRegion_Assignment\",\"x\"", "a", "b", "\"\"", "h", "3.5,\"All\",\"Region\",\"East\"",
                  "3.0,\"All\",\"Region\",\"West\""});
    // Runs after the last rollback, so against the rows of the set-up, where 3 is still named All.
    Import("CombinedAreaRegionAssignmentCsv", members, {MsgResult::No});
    EXPECT_EQ(LogText(), "m.csv line 6: \"All not found in the CombinedAreaRegion table\"\r\n");
    // 3.5 is not rounded to a neighbour, so East is not stored. 3.0 is matched by value, and
    // typeof shows that the integer 3 is stored rather than the number as written.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(CombinedAreaRegionID || ':' || Type || ':' || AreaOrRegionID || ':' || "
                          "typeof(CombinedAreaRegionID), ' ') FROM CombinedAreaRegionDefinition")
                  .AsText(),
              "3:1:2:integer");
}

// The identifier of either file is a number: a text that starts with one is
// refused. A new combined area may take any name but another one's (blanks
// around and case aside).
TEST_F(CombinedAreaExchange, IdentifiersAreNumbersAndOnlyAnotherOnesNameIsRefused) {
    const std::string general = "\"CombinedAreaRegion_General\",\"x\"";
    const std::string assignment = "\"CombinedAreaRegion_Assignment\",\"x\"";
    // Builds a complete general record in which only identifier and name vary, so a refusal can
    // come from nothing else.
    const auto generalLine = [](const std::string& id, const std::string& name) {
        return id + ",\"" + name + "\",\"YES\",\"YES\",\"YES\",5,0,0,0,0,\"NO\",1,0,100,\"Peak\"";
    };
    // The queries run after the import and before the rollback. A refused file leaves 2 combined
    // areas or 5 members, the numbers of the set-up; the accepted name raises the count to 3. That
    // name ends in two non-ASCII bytes in place of the h, so it is a different name from
    // EastNorth.
    const struct {
        const char* what;
        bool general;
        std::vector<std::string> records;
        Outcome outcome;
        const char* check;   // a query
        const char* result;  // its text after the import
    } cases[] = {
        {"an identifier followed by text is refused", true, {generalLine("3x", "All2")},
         Outcome::Failed, "SELECT group_concat(CombinedAreaRegionID || Name) FROM CombinedAreaRegion", "1EastNorth,3All"},
        {"a name that only looks like another's", true, {generalLine("7", "EastNort\xD0\xBD")}, Outcome::Imported,
         "SELECT count(*) FROM CombinedAreaRegion", "3"},
        {"another's name, case and blanks aside", true, {generalLine("7", " eastnorth ")}, Outcome::Failed,
         "SELECT count(*) FROM CombinedAreaRegion", "2"},
        {"a member whose identifier is no number is refused", false,
         {"abc,\"EastNorth\",\"Region\",\"West\""}, Outcome::Failed,
         "SELECT count(*) FROM CombinedAreaRegionDefinition", "5"},
        {"a member given twice", false, {"1,\"EastNorth\",\"Region\",\"West\"", "1,\"EastNorth\",\"Region\",\"West\""},
         Outcome::Failed, "SELECT count(*) FROM CombinedAreaRegionDefinition", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_db.BeginTrans();
        std::vector<std::string> lines{c.general ? general : assignment, "a", "b", "\"\"", "h"};
        lines.insert(lines.end(), c.records.begin(), c.records.end());
        const std::string before = Dump();
        const Outcome got = Import(c.general ? "CombinedAreaRegionGeneralCsv" : "CombinedAreaRegionAssignmentCsv",
                                   WriteFile("c.csv", lines),
                                   c.outcome == Outcome::Rejected ? std::vector<MsgResult>{MsgResult::No}
                                                                  : std::vector<MsgResult>{});
        EXPECT_EQ(got, c.outcome) << m_prompt.Messages().back();
        EXPECT_EQ(m_db.Scalar(c.check).AsText(), c.result);
        // Goes further than the query, which sees one table: a Failed import may leave no trace in
        // the whole dump.
        if (c.outcome == Outcome::Failed) EXPECT_EQ(DumpDifference(before, Dump()), "");
        m_db.RollbackTrans();
    }
}

// A writer that fails shows the error; the member writer still opens what it wrote.
TEST_F(CombinedAreaExchange, FailingWritersAndTheSpreadsheet) {
    struct Case {
        const char* kind;
        const char* dropped;
        const char* title;
        bool opens;
    };
    // Each kind loses a table its writer needs for looking up names, which makes the export fail.
    for (const Case& c : {Case{"CombinedAreaRegionGeneralCsv", "AreaRegionReserveShape", "Export CombinedAreasRegionsGeneral", false},
                          Case{"CombinedAreaRegionAssignmentCsv", "Region", "Export AreasRegionsAssignment", true}}) {
        m_db.BeginTrans();
        // Dropped inside the transaction, so that the rollback brings the table back for the next
        // case.
        m_db.Execute(std::string("DROP TABLE ") + c.dropped);
        // Forgets files opened earlier, since the check below compares the whole list.
        m_excel.clear();
        const std::string path = Path("fail.csv");
        EXPECT_EQ(Export(c.kind, path), Outcome::Failed) << c.kind;
        EXPECT_EQ(m_prompt.Shown().back().title, c.title);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(m_prompt.Messages().back().rfind("System error: ", 0), 0u) << m_prompt.Messages().back();
        EXPECT_EQ(m_excel, c.opens ? std::vector<std::string>{path} : std::vector<std::string>{}) << c.kind;
        m_db.RollbackTrans();
    }
}

}  // namespace
}  // namespace tq::test
