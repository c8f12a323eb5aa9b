// Ancillary services: the generators' bids and the requirements of load
// areas, regions and combined areas/regions (both replace the whole table).
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

const char* const kBidHead[] = {
    "\"ANCILLARY_SERVICE_BID\",\"Please don't change this row, otherwise this file may not be valid anymore!\"",
    "\"\",\"types\"", "\"\",\"note\"", "\"\",\"\"",
    "\"GeneratorName\",\"GeneratorKey\",\"ASTypeID\",\"ASTypeName\",\"Available\",\"BidAmount(MW)\",\"BidPrice($MWh)\","
    "\"OnPeakHour\""};
const char* const kRequirementHead[] = {
    "\"ANCILLARY_SERVICE_REQUIREMENT\",\"x\"", "\"\",\"\",\"types\"", "\"\"",
    "\"Name\",\"Area/Region\",\"ASType\",\"Enforced\",\"Ratio of Load\",\"Ratio of Generation\",\"AS Adder (MW)\","
    "\"IfUseLargestOnlineUnit\",\"UnitCapMultiplier\",\"IfUseShapeAdder\",\"ShapeAdderMultiplier\",\"ShapeName\""};

// Gives the tests a small set of units, areas and shapes, and builds import files by putting
// records under the right head lines. Expected line numbers in messages and logs therefore count
// the head lines too.
class AncillaryServiceExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        // The tables are emptied first so that the expected rows are exactly these. UNIT B has the
        // lower key and its bid is inserted first, which lets the export show that it sorts by
        // name. The shape ids 2, -1 and 1 cover a named shape, no shape and the shape called
        // "None".
        m_db.ExecuteScript(
            "DELETE FROM ASBidInfo; DELETE FROM AreaRegionAS; DELETE FROM Generator; DELETE FROM LoadArea;"
            "DELETE FROM Region; DELETE FROM CombinedAreaRegion; DELETE FROM AreaRegionReserveShape;"
            "INSERT INTO Generator (GeneratorKey, GeneratorName) VALUES (10, 'UNIT B'), (11, 'UNIT A');"
            "INSERT INTO ASBidInfo (GeneratorKey, ASType, Available, BidAmount, [BidPrice($/MWh)], PeakHour) VALUES"
            " (10, 4, -1, 20.5, 3.25, 0), (11, 3, 0, 10, 7, -1), (11, 1, -1, 5, 1.5, 0);"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'NORTH'), (2, 'SOUTH');"
            "INSERT INTO Region (RegionID, RegionName) VALUES (5, 'WEST');"
            "INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name, ShapeAdderMultiplier, ShapeAdderID)"
            " VALUES (3, 'POOL', 1, 1);"
            "INSERT INTO AreaRegionReserveShape (ID, ShapeName, ShapeFile) VALUES (1, 'None', 'Shape_None.dat'),"
            " (2, 'Peak', 'Shape_Peak.dat');"
            "INSERT INTO AreaRegionAS (ID, Type, ASType, EnforceReserve, LargestOnLineUnit, ShapeAdderFlag,"
            " BaseLoadPercent, GenerationPercent, MWReserve, CapMultiplier, ShapeAdderMultiplier, ShapeAdderID) VALUES"
            " (1, 1, 4, -1, 0, -1, 0.25, 0.125, 50, 1.5, 2, 2), (5, 2, 3, 0, -1, 0, 0.5, 0, 0, 0, 1, -1),"
            " (3, 3, 1, -1, -1, -1, 0, 0, 10, 0, 1, 1);");
    }
    // The count is passed separately because the head array arrives as a pointer and has lost its
    // size.
    std::string File(const char* const* head, std::size_t count, const std::string& name,
                     const std::vector<std::string>& records) {
        std::vector<std::string> lines(head, head + count);
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile(name, lines);
    }
    // The file name can be chosen because it appears in the error texts and the log.
    std::string Bids(const std::vector<std::string>& records, const std::string& name = "AncillaryService_Bid.csv") {
        return File(kBidHead, std::size(kBidHead), name, records);
    }
    std::string Requirements(const std::vector<std::string>& records,
                             const std::string& name = "AS_Requirement_Area_Region.csv") {
        return File(kRequirementHead, std::size(kRequirementHead), name, records);
    }
    // Puts a comma after each value and a blank after each row, so two rows read "1,1,2,0,
    // 1,1,2,5, ". NULL is written as "null" to tell it from an empty text.
    std::string Rows(const std::string& sql) {
        std::string out;
        for (const auto& r : csvx::QueryRows(m_db, sql)) {
            for (const auto& v : r) out += (v.IsNull() ? "null" : v.AsText()) + ",";
            out += " ";
        }
        return out;
    }
};

TEST_F(AncillaryServiceExchange, BothKindsReadBackTheirOwnFilesUnchanged) {
    for (const char* kind : {"ASBidCsv", "ASRequirementCsv"}) {
        // The dump is taken before the export, so the comparison below covers the export and the
        // import together.
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file);
        EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    const auto bids = FileLines(Path("ASBidCsv.csv"));
    // Five head lines and three bids.
    ASSERT_EQ(bids.size(), 8u);
    EXPECT_EQ(bids[1], "\"\",\"ASType: 1-Regulation Down  2-Load Following Down  3-Regulation Up  4-Spinning Reserve  "
                       "5-nonSpinng Reserve  6-Load Following Up   \"");
    EXPECT_EQ(bids[4], kBidHead[4]);
    // Bids are written by unit name and then by service type, so key 11 comes before key 10 and
    // type 1 before type 3. A stored -1 becomes "YES" and 0 becomes "NO".
    EXPECT_EQ(bids[5], "\"UNIT A\",11,1,\"RD\",\"YES\",5,1.5,\"NO\"");
    EXPECT_EQ(bids[6], "\"UNIT A\",11,3,\"RU\",\"NO\",10,7,\"YES\"");
    EXPECT_EQ(bids[7], "\"UNIT B\",10,4,\"SR\",\"YES\",20.5,3.25,\"NO\"");
    const auto requirements = FileLines(Path("ASRequirementCsv.csv"));
    ASSERT_EQ(requirements.size(), 7u);
    EXPECT_EQ(requirements[3], kRequirementHead[3]);
    // The stored types 1, 2 and 3 are written as "Area", "Region" and "Combined", and shape id 2
    // as its name "Peak".
    EXPECT_EQ(requirements[4], "\"NORTH\",\"Area\",4,\"YES\",0.25,0.125,50,\"NO\",1.5,\"YES\",2,\"Peak\"");
    // Shape id -1 means no shape and is written as "N/A", which is not the same as the shape
    // called "None" in the next line.
    EXPECT_EQ(requirements[5], "\"WEST\",\"Region\",3,\"NO\",0.5,0,0,\"YES\",0,\"NO\",1,\"N/A\"");
    EXPECT_EQ(requirements[6], "\"POOL\",\"Combined\",1,\"YES\",0,0,10,\"YES\",0,\"YES\",1,\"None\"");
}

TEST_F(AncillaryServiceExchange, BidsReplaceTheTableSkippingUnnamedRecords) {
    // The third record has "LFD" beside type 3 and is stored as type 3: the number decides, and
    // the name is not checked against it.
    const std::string file = Bids({
        "\"UNIT A\",11,2,\"LFD\",\" yes \",1,2,\"Yes\"",
        "\"\",10,4,\"SR\",\"YES\",1,2,\"NO\"",          // no generator name: skipped
        "\"UNIT A\",11,3,\"LFD\",\"no\",1,2,\"NO\"",
        // Only YES (any case, blanks around) is Yes: Y, TRUE and -1 are No.
        "\"UNIT A\",11,4,\"SR\",\"Y\",1,2,\"TRUE\"",
        "\"UNIT A\",11,5,\"NSR\",\"-1\",1,2,\"\"",
    });
    ASSERT_EQ(Import("ASBidCsv", file), Outcome::Imported);
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Ancillary Service - Bid");
    // Comparing with 0 turns a stored flag into 1 or 0, whatever nonzero value stands for Yes.
    // Four of the five records are stored, the unnamed one being left out.
    EXPECT_EQ(Rows("SELECT GeneratorKey, ASType, Available != 0, BidAmount, [BidPrice($/MWh)], PeakHour != 0 "
                   "FROM ASBidInfo ORDER BY rowid"),
              "11,2,1,1,2,1, 11,3,0,1,2,0, 11,4,0,1,2,0, 11,5,0,1,2,0, ");
    ASSERT_EQ(Export("ASBidCsv", Path("out.csv")), Outcome::Exported);
    // Five head lines and the four stored bids.
    EXPECT_EQ(FileLines(Path("out.csv")).size(), 9u);
    // A key no unit has is stored as read (the engine's bid query joins the
    // units and passes it over) and is not written back.
    ASSERT_EQ(Import("ASBidCsv", Bids({"\"GHOST\",99,5,\"NSR\",\"YES\",3,4,\"NO\""})), Outcome::Imported);
    EXPECT_EQ(Rows("SELECT GeneratorKey, ASType FROM ASBidInfo"), "99,5, ");
    ASSERT_EQ(Export("ASBidCsv", Path("ghost.csv")), Outcome::Exported);
    // Just the head lines: the bid of key 99 finds no unit and is not written.
    EXPECT_EQ(FileLines(Path("ghost.csv")).size(), 5u);
    // A service type is the nearest whole number, a half going to the even one.
    ASSERT_EQ(Import("ASBidCsv", Bids({"\"UNIT A\",11,2.5,\"LFD\",\"NO\",1,2,\"NO\"",
                                       "\"UNIT A\",11, 3.5 ,\"RU\",\"NO\",1,2,\"NO\"",
                                       "\"UNIT A\",11,5.51,\"NSR\",\"NO\",1,2,\"NO\""})),
              Outcome::Imported)
        << m_prompt.Messages().back();
    // 2.5 goes down to 2 and 3.5 up to 4, both to the even neighbour; 5.51 is past the half and
    // becomes 6. The blanks around 3.5 do no harm.
    EXPECT_EQ(Rows("SELECT ASType FROM ASBidInfo ORDER BY rowid"), "2, 4, 6, ");
    // So is a generator key; a bid given twice for one key and type is stored twice.
    ASSERT_EQ(Import("ASBidCsv", Bids({"\"UNIT A\",11.5,2,\"LFD\",\"NO\",1,2,\"NO\"",
                                       "\"UNIT A\",10.5,2,\"LFD\",\"NO\",1,2,\"NO\"",
                                       "\"UNIT A\",10,2,\"LFD\",\"YES\",3,4,\"NO\""})),
              Outcome::Imported)
        << m_prompt.Messages().back();
    // 11.5 becomes 12, a key no unit has, and 10.5 becomes 10. The last two rows therefore share
    // key 10 and type 2, and both are kept.
    EXPECT_EQ(Rows("SELECT GeneratorKey, ASType, BidAmount FROM ASBidInfo ORDER BY rowid"), "12,2,1, 10,2,1, 10,2,3, ");
    // A text that is no number ends the import, naming line and column.
    const std::string imported = Dump();
    EXPECT_EQ(Import("ASBidCsv", Bids({"\"UNIT A\",x,2,\"LFD\",\"NO\",1,2,\"NO\""})), Outcome::Failed);
    EXPECT_NE(m_prompt.Messages().back().find("line 6, GeneratorKey: "), std::string::npos) << m_prompt.Messages().back();
    // The bids of the import before must still be there, although an import replaces the whole
    // table.
    EXPECT_EQ(DumpDifference(imported, Dump()), "");
    // A unit without a name writes its bids with the null mark, so they read back.
    ASSERT_EQ(Import("ASBidCsv", Bids({"\"UNIT A\",11,2,\"LFD\",\"NO\",1,2,\"NO\""})), Outcome::Imported);
    m_db.Execute("UPDATE Generator SET GeneratorName = NULL WHERE GeneratorKey = 11");
    ASSERT_EQ(Export("ASBidCsv", Path("unnamed.csv")), Outcome::Exported);
    // The mark stands without quotes. An empty quoted name would make the import skip the record,
    // and the bid would be lost on the way back.
    EXPECT_EQ(FileLines(Path("unnamed.csv"))[5], "#NULL#,11,2,\"LFD\",\"NO\",1,2,\"NO\"");
    const std::string unnamed = Dump();
    ASSERT_EQ(Import("ASBidCsv", Path("unnamed.csv")), Outcome::Imported);
    EXPECT_EQ(DumpDifference(unnamed, Dump()), "");
    // A file of its head lines alone empties the bids; a shorter one is read past its end.
    ASSERT_EQ(Import("ASBidCsv", Bids({})), Outcome::Imported);
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ASBidInfo"), "0, ");
    std::vector<std::string> shortFile = FileLines(Bids({}));
    // Four lines are left where five head lines are read, so the import runs into the end of the
    // file before it reaches a record.
    shortFile.pop_back();
    EXPECT_EQ(Import("ASBidCsv", WriteFile("short.csv", shortFile)), Outcome::Failed);
    EXPECT_NE(m_prompt.Messages().back().find("System error:"), std::string::npos) << m_prompt.Messages().back();
    EXPECT_NE(m_prompt.Messages().back().find("Input past end of file"), std::string::npos);
}

TEST_F(AncillaryServiceExchange, RequirementNamesAreMatchedAsWrittenAndServiceTypesRounded) {
    const std::string file = Requirements({
        "\" NORTH\",\"Area\",1,\"NO\",0,0,0,\"NO\",0,\"NO\",1,\"\"",           // a blank before the name: unmatched
        "\"WEST \",\"Region\",1,\"NO\",0,0,0,\"NO\",0,\"NO\",1,\"\"",          // a blank after it: unmatched
        "\"NORTH\",\"Area\",2.5,\"NO\",0,0,0,\"NO\",0,\"NO\",1,\" Peak\"",     // shape with a blank: none
        "\"POOL\",\"Combined\",3.5,\"NO\",0,0,0,\"NO\",0,\"NO\",1,\"Peak\"",
    });
    // Rejected does not mean that nothing was stored: the matching records are in the table, and
    // the unmatched ones are in the log. The queued No declines to open that log.
    ASSERT_EQ(Import("ASRequirementCsv", file, {MsgResult::No}), Outcome::Rejected) << m_prompt.Messages().back();
    // NORTH has type 2.5 rounded to 2 and no shape, since " Peak" with its blank matches none and
    // gives -1. POOL has 3.5 rounded to 4 and shape 2.
    EXPECT_EQ(Rows("SELECT ID, Type, ASType, ShapeAdderID FROM AreaRegionAS ORDER BY rowid"), "1,1,2,-1, 3,3,4,2, ");
    const auto log = FileLines(Path("Import_Log.txt"));
    // One log line for each of the two unmatched names; the shape that was not found adds none.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("Unmatched name : ' NORTH'"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("Unmatched name : 'WEST '"), std::string::npos) << log[1];
    // A requirement given twice for one element and service is stored twice.
    ASSERT_EQ(Import("ASRequirementCsv", Requirements({"\"NORTH\",\"Area\",2,\"NO\",0,0,0,\"NO\",0,\"NO\",1,\"\"",
                                                       "\"NORTH\",\"Area\",2,\"YES\",0,0,5,\"NO\",0,\"NO\",1,\"\""})),
              Outcome::Imported)
        << m_prompt.Messages().back();
    EXPECT_EQ(Rows("SELECT ID, Type, ASType, MWReserve FROM AreaRegionAS ORDER BY rowid"), "1,1,2,0, 1,1,2,5, ");
}

TEST_F(AncillaryServiceExchange, RequirementsLogUnmatchedNamesAndResolveShapes) {
    // Letter case is ignored in the name, the kind and the shape, so the first record finds area 2
    // and shape 2. The fourth has "x" as a ratio, yet it is logged and does not end the import:
    // once the name is unmatched, the ratio is not read as a number.
    const std::string file = Requirements({
        "\"south\",\"AREA\",5,\"YES\",0.5,0,1,\"NO\",0,\"NO\",1,\"peak\"",
        "\"WEST\",\"Region\",6,\"NO\",0,0,0,\"NO\",0,\"NO\",1,\"n/a\"",
        "\"POOL\",\"Combined\",2,\"NO\",0,0,0,\"NO\",0,\"NO\",1,\"Missing\"",
        "\"NORTH\",\" Area\",1,\"NO\",x,0,0,\"NO\",0,\"NO\",1,\"\"",    // kind with a blank: unmatched
        "\"EAST\",\"Area\",1,\"NO\",0,0,0,\"NO\",0,\"NO\",1,\"\"",      // no such area
    });
    ASSERT_EQ(Import("ASRequirementCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().text, "Errors in importing! Do you want to see what went wrong?");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Ancillary Service - Requirement");
    // "n/a" and the unknown shape "Missing" both end as -1, and their records are stored.
    EXPECT_EQ(Rows("SELECT ID, Type, ASType, ShapeAdderID FROM AreaRegionAS ORDER BY rowid"),
              "2,1,5,2, 5,2,6,-1, 3,3,2,-1, ");
    EXPECT_EQ(LogText(),
              "AS_Requirement_Area_Region.csv line 8: \"Unmatched name : 'NORTH'at record: \",\"NORTH\",\" Area\",\"1\","
              "\"NO\",\"x\",\"0\",\"0\",\"NO\"\r\n"
              "AS_Requirement_Area_Region.csv line 9: \"Unmatched name : 'EAST'at record: \",\"EAST\",\"Area\",\"1\","
              "\"NO\",\"0\",\"0\",\"0\",\"NO\"\r\n");
}

// Line 1's first field is compared once the lines before the records are
// read: a file shorter than them ends in the system error, whatever its
// keyword; a whole file of another kind gets the format message.
TEST_F(AncillaryServiceExchange, TheKeywordIsComparedAfterTheHeadLines) {
    struct Case {
        const char* kind;
        std::vector<std::string> lines;
        const char* box;  // the box begins so
    };
    // A bid file needs five head lines and a requirement file four. The first three files are
    // shorter, with 3, 2 and no lines, and end in the system error. The last two have just enough
    // lines, so their wrong keyword gets compared.
    const Case cases[] = {
        {"ASBidCsv", {"\"OTHER\",\"x\"", "\"\"", "\"\""}, "System error:"},
        {"ASRequirementCsv", {"\"OTHER\",\"x\"", "\"\""}, "System error:"},
        {"ASRequirementCsv", {}, "System error:"},
        {"ASRequirementCsv", {"\"OTHER\",\"x\"", "\"\"", "\"\"", "\"h\""}, "Selected file is not in the proper format!"},
        {"ASBidCsv", {"\"OTHER\",\"x\"", "\"\"", "\"\"", "\"\"", "\"h\""}, "Selected file is not in the proper format!"},
    };
    const std::string before = Dump();
    for (const Case& c : cases) {
        EXPECT_EQ(Import(c.kind, WriteFile("k.csv", c.lines)), Outcome::Failed) << c.kind << " " << c.lines.size();
        // Only the beginning of the message is compared, since the system error goes on with
        // details.
        EXPECT_EQ(m_prompt.Messages().back().rfind(c.box, 0), 0u) << c.kind << ": " << m_prompt.Messages().back();
    }
    // One check after the loop is enough, because a change made by an earlier case would still
    // show here.
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(AncillaryServiceExchange, AFailingRecordLeavesEverythingAsItWas) {
    const std::string before = Dump();
    struct Case {
        const char* kind;
        std::string file;
        const char* where;
    };
    // Two of the files begin with a good record, so an import that stored rows as it went would
    // leave traces. In the third, the service type "y" fails although no area is called EAST: the
    // type is read before the name is looked up, unlike the ratio, which an unmatched record may
    // have wrong.
    const std::vector<Case> cases = {
        {"ASBidCsv", Bids({"\"UNIT A\",11,2,\"\",\"YES\",1,2,\"NO\"", "\"UNIT A\",11,3,\"\",\"YES\",\"\",2,\"NO\""}),
         "AncillaryService_Bid.csv line 7"},
        {"ASBidCsv", Bids({"\"UNIT A\",x,2,\"\",\"YES\",1,2,\"NO\""}, "Bid2.csv"), "Bid2.csv line 6"},
        {"ASRequirementCsv",
         Requirements({"\"NORTH\",\"Area\",1,\"NO\",0,0,0,\"NO\",0,\"NO\",1,\"\"",
                       "\"EAST\",\"Area\",y,\"NO\",0,0,0,\"NO\",0,\"NO\",1,\"\""}),
         "AS_Requirement_Area_Region.csv line 6"},
        {"ASRequirementCsv",
         Requirements({"\"NORTH\",\"Area\",1,\"NO\",0,0,0,\"NO\",abc,\"NO\",1,\"\""}, "Requirement2.csv"),
         "Requirement2.csv line 5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Import(c.kind, c.file), Outcome::Failed) << c.kind;
        EXPECT_NE(m_prompt.Messages().back().find(c.where), std::string::npos) << m_prompt.Messages().back();
        EXPECT_EQ(m_prompt.Messages().back().rfind("System error:", 0), 0u);
        // An equal dump shows that the old rows are back as well, not just that the new ones are
        // missing.
        EXPECT_EQ(DumpDifference(before, Dump()), "") << c.kind;
    }
}

}  // namespace
}  // namespace tq::test
