// Region settings and multi-market transactions.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

// Checks what exporting and importing regions and multi-market transactions does to the files,
// tables, logs and prompts, down to exact texts. Each test starts from the same rows, which SetUp
// puts in place of whatever the base fixture left in the three tables. A test then changes rows
// with SQL or writes a file by hand, calls Export or Import, and reads the result back. An outcome
// of Rejected still leaves the good records stored, while Failed leaves the database as it was.
class RegionExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        // Flags are stored as -1 and 0, and percentages as fractions, such as 0.07 for the 7 in
        // the file. The gap between ids 3 and 8 lets the numbering test tell "above the largest"
        // from "first free".
        m_db.ExecuteScript(
            "DELETE FROM Region; DELETE FROM AreaRegionReserveShape; DELETE FROM TransMultiControlArea;"
            "INSERT INTO AreaRegionReserveShape (ID, ShapeName, ShapeFile) VALUES (2, 'Peak', 'peak.dat');"
            "INSERT INTO Region (RegionID, RegionName, CommitmentReserve, BaseLoadPercent, MWReserve, ReserveSelect,"
            " EnforceReserve, ExternalSys, SpinPortion, ExtLossModeled, LargestOnLineUnit, CapMultiplier, IfApplyUC,"
            " IfApplyED, ShapeAdderFlag, ShapeAdderMultiplier, ShapeAdderID) VALUES"
            " (3, 'East', 0.07, 0.1, 25, 0, -1, 0, 0.15, -1, 0, 1.2, -1, 0, -1, 1.05, 2),"
            " (8, 'West', 0, 0, 0, 1, 0, -1, 0.5, 0, -1, 1, 0, -1, 0, 1, 1);"
            "INSERT INTO TransMultiControlArea (TransID, TransName, Seller, Buyer, BeginDate, BeginHour, EndDate,"
            " EndHour, AmountMin, AmountMax, ContractPrice, WheelingCharge, Comments) VALUES"
            " (1, 'T1', 'East', 'West', '2020-01-01 00:00:00', 7, '2020-01-31 00:00:00', 22, 0, 100, 25.5, 1.5, 'firm'),"
            " (2, 'T2', 'West', 'East', '2020-02-01 00:00:00', 0, '2020-02-01 00:00:00', 23, 10, 10, 30, 0, 'NA');");
    }
};

TEST_F(RegionExchange, RegionKindsReadBackTheirOwnFilesUnchanged) {
    // A region without a shape is written "N/A", which names no shape when read
    // back: the region keeps shape 0, with an error line and the errors question.
    m_db.Execute("UPDATE Region SET ShapeAdderID = 0 WHERE RegionID = 8");
    for (const char* kind : {"RegionGeneralCsv", "MultiMarketTransactionsCsv"}) {
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        const bool regions = std::string(kind) == "RegionGeneralCsv";
        // Only the region import is given an answer, the No to the errors question that West's
        // "N/A" raises. The dump was taken before the export, so the comparison below covers both
        // directions.
        EXPECT_EQ(Import(kind, file, regions ? std::vector<MsgResult>{MsgResult::No} : std::vector<MsgResult>{}), regions ? Outcome::Rejected : Outcome::Imported)
            << kind << ": " << m_prompt.Messages().back();
        if (regions) {
            EXPECT_EQ(m_prompt.Shown().back().title, "Import Region General Data");
            EXPECT_NE(LogText().find("Error for Shape file name-- N/A           for Region    West"), std::string::npos)
                << LogText();
        }
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    const auto region = FileLines(Path("RegionGeneralCsv.csv"));
    ASSERT_EQ(region.size(), 7u);
    // Five head lines come first, so East is at index 5. Fractions become percentages: 0.07 gives
    // 7, 0.15 gives 15 and the shape multiplier 1.05 gives 105, while 25 and 1.2 stay as stored.
    // ReserveSelect 0 is written "Capacity Reserve", and West's 1 "Spinning Reserve".
    EXPECT_EQ(region[5], "\"East\",\"YES\",7,\"NO\",10,25,\"Capacity Reserve\",15,\"YES\",\"NO\",1.2,\"YES\",105,"
                         "\"Peak\",\"YES\",\"NO\"");
    EXPECT_EQ(region[6].substr(0, 50), "\"West\",\"NO\",0,\"YES\",0,0,\"Spinning Reserve\",50,\"NO\"");
    // This kind has four head lines, so T1 is at index 4. Midnight dates are written without a
    // time; the hour has its own column.
    EXPECT_EQ(FileLines(Path("MultiMarketTransactionsCsv.csv"))[4],
              "\"T1\",\"East\",\"West\",\"1/1/2020\",7,\"1/31/2020\",22,0,100,25.5,1.5,\"firm\"");
}

// A null text is written as the quoted write writes a null value.
TEST_F(RegionExchange, NullTextsAreWrittenAsNull) {
    m_db.Execute("UPDATE TransMultiControlArea SET Comments = NULL WHERE TransID = 2");
    m_db.Execute("UPDATE Region SET RegionName = NULL WHERE RegionID = 8");
    ASSERT_EQ(Export("MultiMarketTransactionsCsv", Path("t.csv")), Outcome::Exported);
    const std::string line = FileLines(Path("t.csv"))[5];
    EXPECT_EQ(line.substr(line.size() - 7), ",#NULL#") << line;
    ASSERT_EQ(Export("RegionGeneralCsv", Path("r.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("r.csv"))[6].substr(0, 12), "#NULL#,\"NO\",");
}

// A transaction's amounts, price and charge are singles: written in their
// seven-digit form.
TEST_F(RegionExchange, TransactionNumbersAreWrittenAsSingles) {
    // 0.1f widened to double is about 0.10000000149, so a writer that printed the full double
    // would give a long tail instead of 0.1.
    m_db.Execute("UPDATE TransMultiControlArea SET AmountMin = ?1, AmountMax = ?2, ContractPrice = ?3, "
                 "WheelingCharge = ?4 WHERE TransID = 1",
                 {static_cast<double>(0.1f), static_cast<double>(100.3f), static_cast<double>(25.7f),
                  static_cast<double>(1.1f)});
    ASSERT_EQ(Export("MultiMarketTransactionsCsv", Path("t.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("t.csv"))[4],
              "\"T1\",\"East\",\"West\",\"1/1/2020\",7,\"1/31/2020\",22,0.1,100.3,25.7,1.1,\"firm\"");
}

TEST_F(RegionExchange, NewRegionsAreNumberedAboveTheLargest) {
    const std::string tail = ",\"NO\",5,\"NO\",0,0,\"spinning\",0,\"NO\",\"NO\",1,\"NO\",100,\"Peak\",\"YES\",\"YES\"";
    // "east" differs from the stored "East" only in case and comes last, so it shows that a match
    // updates the old row and takes no new id.
    const std::string file = WriteFile("r.csv", {"\"Region_General\",\"x\"", "a", "b", "\"\"", "h", "\"No\"\"rth\"" + tail,
                                                 "\"South\"" + tail, "\"east\"" + tail});
    ASSERT_EQ(Import("RegionGeneralCsv", file), Outcome::Imported);
    // East keeps its id and spelling, but ReserveSelect goes from 0 to 1 and the reserve from 0.07
    // to 0.05. West is not in the file and stays as it was. The new regions follow id 8 as 9 and
    // 10 in file order, and the quote is dropped from the stored North.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(RegionID || ':' || RegionName || ':' || ReserveSelect || ':' || "
                          "CommitmentReserve, ' ') FROM (SELECT * FROM Region ORDER BY RegionID)")
                  .AsText(),
              "3:East:1:0.05 8:West:1:0.0 9:North:1:0.05 10:South:1:0.05");
    EXPECT_EQ(LogText(), "\"Region: No\"\"rth not found in the Region table\"\r\n\"Region: South not found in the Region "
                         "table\"\r\n");
}

TEST_F(RegionExchange, TransactionHoursPeriodsAndNumbering) {
    const std::string file = WriteFile(
        "t.csv", {"\"MM_TRANSACTIONS\",\"x\"", "a", "\"\"", "h",
                  "\"Bad\",\"S\",\"B\",\"3/1/2020\",10,\"3/1/2020\",9,0,1,1,1,\"\"",
                  "\" A \",\" S \",\"B\",\"3/1/2020\",7,\"3/1/2020\",\"07:30\",0,1,1,1,\"\"",
                  "\"\",\"S\",\"B\",\"3/1/2020\",7,\"3/2/2020\",7,0,1,1,1,\"\"",
                  "\"B\",\"S\",\"B\",\"3/1/2020 10:00\",\"13:00\",\"3/2/2020\",100,0,1,1,1,\"x\"",
                  "\"C\",\"S\",\"B\",\"3/1/2020\",1,\"3/2/2020\",1,5,1,1,1,\"\"",
                  "\"D\",\"S\",\"B\",\"3/1/2020\",1,\"3/2/2020\",1,0,1,1,1,\"\""});
    ASSERT_EQ(Import("MultiMarketTransactionsCsv", file,
                     {MsgResult::No}),
              Outcome::Rejected);
    EXPECT_EQ(ReadFile(Path("Multi-Market Transactions.txt")),
              "t.csv line 5: Begin Date > End Date for Transaction Name = 'Bad'\r\n"
              "t.csv line 9: Min Amount > Max Amount for Transaction Name = 'C'\r\n");
    // The import replaces the table: T1 and T2 are gone and numbering starts again at 1. Skipped
    // and refused records use up no number, so D gets 3. Names are trimmed, and an empty comment
    // becomes NA.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(TransID || ':' || TransName || ':' || Seller || ':' || BeginHour || ':' "
                          "|| EndHour || ':' || BeginDate || ':' || Comments, ' ') FROM (SELECT * FROM "
                          "TransMultiControlArea ORDER BY TransID)")
                  .AsText(),
              "1:A:S:7:7:2020-03-01 00:00:00:NA 2:B:S:13:100:2020-03-01 00:00:00:x 3:D:S:1:1:2020-03-01 00:00:00:NA");
}

// A name, party or comment longer than its column is refused naming the
// column; one that just fits is stored whole.
TEST_F(RegionExchange, TransactionTextsLongerThanTheirColumnsAreRefused) {
    struct Case {
        std::string name, seller, comments;
        const char* refused;  // the column named, or nullptr when the record is stored
    };
    const std::string fifty(50, 'n'), fiftyOne(51, 'n');
    const Case cases[] = {
        {fifty, fifty, std::string(250, 'c'), nullptr},
        {fiftyOne, "S", "", "TransName"},
        {"A", fiftyOne, "", "Seller"},
        {"A", "S", std::string(251, 'c'), "Comments"},
    };
    // The case that fits runs first and leaves its row in the table, so each refused import after
    // it has something to lose.
    for (const Case& c : cases) {
        const std::string file =
            WriteFile("w.csv", {"\"MM_TRANSACTIONS\",\"x\"", "a", "\"\"", "h",
                                "\"" + c.name + "\",\"" + c.seller + "\",\"B\",\"3/1/2020\",1,\"3/1/2020\",2,0,1,1,1,\"" +
                                    c.comments + "\""});
        if (c.refused == nullptr) {
            ASSERT_EQ(Import("MultiMarketTransactionsCsv", file), Outcome::Imported);
            EXPECT_EQ(m_db.Scalar("SELECT TransName || ':' || Seller || ':' || length(Comments) FROM "
                                  "TransMultiControlArea").AsText(),
                      c.name + ":" + c.seller + ":250");
            continue;
        }
        const std::string before = Dump();
        // Unlike a bad hour or amount, which costs only its own record, a text that is too long
        // stops the whole import.
        EXPECT_EQ(Import("MultiMarketTransactionsCsv", file), Outcome::Failed) << c.refused;
        EXPECT_NE(m_prompt.Messages().back().find("w.csv line 5"), std::string::npos) << m_prompt.Messages().back();
        EXPECT_NE(m_prompt.Messages().back().find(c.refused), std::string::npos) << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << c.refused;
    }
}

}  // namespace
}  // namespace tq::test
