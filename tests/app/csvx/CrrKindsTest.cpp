// Congestion revenue rights: the rights, the list of sources and sinks, and
// the pairs of each right (each replaces its tables).
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

const char* const kGeneralHead[] = {"\"CRR_DEFINITION\",\"x\"", "\"note\"", "\"note\"", "\"note\"",
                                    "\"CRR_ID\",\"CRR_Title\",\"Start_Date\",\"End_Date\",\"MW\",\"Pattern\",\"Type\""};
const char* const kListHead[] = {"\"CRR_SOURCESINK_LIST\",\"x\"", "\"note\"",
                                 "\"Type\",\"PNode_ID\",\"PNode_Name\",\"PNode_Type\",\"PNode_Description\""};
const char* const kPairHead[] = {"\"CRR_SOURCESINK_PAIR\",\"x\"", "\"note\"", "\".\"",
                                 "\"CRR_ID\",\"CRR_Title\",\"Type\",\"PNode_ID\",\"PNode_Weight\",\"PNode_Name\""};

const char* const kDefHead[] = {"\"CRR_SOURCESINK_DEFINITION\",\"x\"", "\"note\"",
                                "\"Type\",\"PNode_ID\",\"PNode_Name\",\"TQ_Element_ID\",\"TQ_Element_Name\","
                                "\"TQ_Element_Type\",\"TQ_Element_Weight\""};

// Gives the tests a small set of rights, nodes and pairs in the database, one builder for each
// kind of file, and Rows to compare table contents as text. The builders only write files; nothing
// reaches the database until a test imports the returned path.
class CrrExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        // The rows cover the odd cases: right 1 has a null type and a pair to sink 9, which has no
        // row; source 3 has a null description; sink 4 has a single space as its description; the
        // last pair belongs to right 8, which does not exist. Tests rely on these identifiers, so
        // a change here shifts expected text in several of them.
        m_db.ExecuteScript(
            "DELETE FROM FTR; DELETE FROM FTR_Source; DELETE FROM FTR_Sink; DELETE FROM FTR_Element;"
            "INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType) VALUES"
            " (1, 'West', '2011-03-01 00:00:00', '2011-03-31 00:00:00', 10, 'PeakWD', NULL),"
            " (2, 'North to South', '2010-01-01 00:00:00', '2010-12-31 00:00:00', 50.5, 'Onpeak', 'Obligation');"
            "INSERT INTO FTR_Source (ID, Name, SubType, Description) VALUES (3, 'HUB N', 'HUB', NULL), (7, 'GEN A', 'G', 'unit');"
            "INSERT INTO FTR_Sink (ID, Name, SubType, Description) VALUES (4, 'LAP S', 'LAP', ' ');"
            "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES"
            " (1, 'Sink', 9, 1), (2, 'Sink', 4, 1), (2, 'Source', 3, 0.25), (2, 'Source', 7, 0.75), (8, 'Source', 7, 1);");
    }
    // The head arrives as a pointer and a count because an array loses its length when passed this
    // way. The file name matters to the tests, since it appears in log lines and error messages.
    std::string File(const char* const* head, std::size_t count, const std::string& name,
                     const std::vector<std::string>& records) {
        std::vector<std::string> lines(head, head + count);
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile(name, lines);
    }
    // std::size must be taken here, where the head is still an array. Tests that need several
    // files at once pass their own names, so that one does not replace another.
    std::string General(const std::vector<std::string>& records, const std::string& name = "CRR_General.csv") {
        return File(kGeneralHead, std::size(kGeneralHead), name, records);
    }
    std::string List(const std::vector<std::string>& records, const std::string& name = "CRR_PNodeList.csv") {
        return File(kListHead, std::size(kListHead), name, records);
    }
    std::string Pairs(const std::vector<std::string>& records, const std::string& name = "CRR_SourceSink_Pair.csv") {
        return File(kPairHead, std::size(kPairHead), name, records);
    }
    // The pair reader's first question answered No: sources and sinks by name.
    Outcome ImportPairsByName(const std::string& file, const std::vector<MsgResult>& later) {
        const auto* e = csvx::ExchangeCatalogue().FindKind("CRRPairCsv");
        // No selects the lookup by name. The answers in later queue up behind it, so a caller
        // lists just the replies to questions that follow, such as No to opening the log file.
        m_prompt.QueueAnswer(MsgResult::No);
        m_prompt.QueuePath(file);
        for (auto a : later) m_prompt.QueueAnswer(a);
        return csvx::StartImport(m_env, *e, e->item);
    }
    std::string Definition(const std::vector<std::string>& records,
                           const std::string& name = "CRR_SourceSink_Definition.csv") {
        return File(kDefHead, std::size(kDefHead), name, records);
    }
    // Needs sources 3 and 7 and sink 4 from SetUp. The element type tells which table an
    // identifier belongs to: 1 is a bus, 2 a load area, 3 a pricing zone. Source 3 thus holds bus
    // 101 and area 1, while element 55 of source 7 is a bus without a row. Bus 103 alone starts
    // with its price flag set.
    void AddElements() {
        m_db.ExecuteScript(
            "DELETE FROM Bus; DELETE FROM LoadArea; DELETE FROM PricingZone;"
            "DELETE FROM FTR_Source_Element; DELETE FROM FTR_Sink_Element;"
            "INSERT INTO Bus (BusID, Name, ClearingPriceMonitored) VALUES (101, 'NORTH', 0), (102, 'SOUTH', 0),"
            " (103, 'EAST', -1);"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'AREA 1');"
            "INSERT INTO PricingZone (PricingZoneID, PricingZoneName) VALUES (6, 'ZONE');"
            "INSERT INTO FTR_Source_Element (SourceID, ElementID, ElementType, Weight) VALUES (3, 101, 1, 2),"
            " (3, 1, 2, 2), (7, 6, 3, 0.5), (7, 55, 1, 1);"
            "INSERT INTO FTR_Sink_Element (SinkID, ElementID, ElementType, Weight) VALUES (4, 103, 1, 1);");
    }
    // Puts a comma after each value and a space after each record, so "11,N1,G, , " is one record
    // whose last value is a single space. A null prints as "null" and so differs from an empty
    // text, which leaves two commas side by side. Callers need an ORDER BY when more than one
    // record can come back.
    std::string Rows(const std::string& sql) {
        std::string out;
        for (const auto& r : csvx::QueryRows(m_db, sql)) {
            for (const auto& v : r) out += (v.IsNull() ? "null" : v.AsText()) + ",";
            out += " ";
        }
        return out;
    }
};

// The pair of right 8 has to go first: the export leaves out pairs of a missing right, so reading
// the file back would lose that row and the dumps would differ.
TEST_F(CrrExchange, EveryKindReadsBackItsOwnFileUnchanged) {
    // A null type or description comes back as the text of the null marker; the rest is unchanged.
    m_db.ExecuteScript("UPDATE FTR SET FTRType = 'Option' WHERE FTRType IS NULL;"
                       "UPDATE FTR_Source SET Description = 'x' WHERE Description IS NULL;"
                       "DELETE FROM FTR_Element WHERE FTRID = 8;");
    // The dump is taken anew for each kind, so a difference is blamed on the kind that caused it.
    // Since an import replaces its tables, equal dumps show that the export wrote every value the
    // import needs.
    for (const char* kind : {"CRR_GeneralCsv", "CRRSourceSinkListCsv", "CRRPairCsv"}) {
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file);
        EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    // Seven lines are the five of the head and one for each of the two rights; indexes count from
    // 0, so records start at index 5.
    const auto general = FileLines(Path("CRR_GeneralCsv.csv"));
    ASSERT_EQ(general.size(), 7u);
    // The heads used for importing hold just "note" on this line and are still read, so the reader
    // does not depend on its wording.
    EXPECT_EQ(general[2], "\"Start Date and End Date need to be #mm/dd/yyyy#  format.\"");
    EXPECT_EQ(general[4], kGeneralHead[4]);
    // Numbers stand bare, texts in quotes and dates between # signs with the year first. The
    // reader takes this form as well as month/day/year.
    EXPECT_EQ(general[5], "1,\"West\",#2011-03-01#,#2011-03-31#,10,\"PeakWD\",\"Option\"");
    EXPECT_EQ(general[6], "2,\"North to South\",#2010-01-01#,#2010-12-31#,50.5,\"Onpeak\",\"Obligation\"");
    const auto list = FileLines(Path("CRRSourceSinkListCsv.csv"));
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[2], kListHead[2]);
    // Sources come before sinks in the list, and each line repeats its side in the first column
    // because both tables share one file.
    EXPECT_EQ(list[3], "\"Source\",3,\"HUB N\",\"HUB\",\"x\"");
    EXPECT_EQ(list[4], "\"Source\",7,\"GEN A\",\"G\",\"unit\"");
    // A description of one space survives the round trip even though texts are trimmed on reading,
    // because an empty description is stored as one space.
    EXPECT_EQ(list[5], "\"Sink\",4,\"LAP S\",\"LAP\",\" \"");
    const auto pairs = FileLines(Path("CRRPairCsv.csv"));
    ASSERT_EQ(pairs.size(), 8u);
    EXPECT_EQ(pairs[3], kPairHead[3]);
    EXPECT_EQ(pairs[4], "1,\"West\",\"Sink\",9,1,\"\"");  // a deleted sink: no name
    EXPECT_EQ(pairs[5], "2,\"North to South\",\"Sink\",4,1,\"LAP S\"");
    EXPECT_EQ(pairs[6], "2,\"North to South\",\"Source\",3,0.25,\"HUB N\"");
    EXPECT_EQ(pairs[7], "2,\"North to South\",\"Source\",7,0.75,\"GEN A\"");
}

// Titles and patterns lose their outer spaces, and a pattern takes its standard spelling whatever
// its case: " onpeak " becomes Onpeak and "ALL" becomes All. Both date forms end up as the same
// stored text, so #1/31/2010# gives 2010-01-31 00:00:00.
TEST_F(CrrExchange, GeneralNormalisesPatternsAndTakesBothDateForms) {
    const std::string file = General({
        "5,\" Q1 \",#1/31/2010#,#2010-02-28#,1.5,\" onpeak \",\"Option\"",
        "5,\"Again\",#12/1/2010#,#12/31/2010#,2,\"PeakWD\",\"\"",  // a repeated identifier is kept
        "6,\"It's\",#2012-01-01#,#2012-01-02#,3,\"ALL\",\"Obligation\"",
    });
    ASSERT_EQ(Import("CRR_GeneralCsv", file), Outcome::Imported);
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Data");
    // Ordered by rowid because two records share identifier 5 and sorting by ID would not settle
    // their order. The seeded rights 1 and 2 are absent, as the import replaces the table. The
    // empty type of the second record is stored as an empty text, not as null.
    EXPECT_EQ(Rows("SELECT ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType FROM FTR ORDER BY rowid"),
              "5,Q1,2010-01-31 00:00:00,2010-02-28 00:00:00,1.5,Onpeak,Option, "
              "5,Again,2010-12-01 00:00:00,2010-12-31 00:00:00,2,PeakWD,, "
              "6,It's,2012-01-01 00:00:00,2012-01-02 00:00:00,3,All,Obligation, ");
}

// The type word is matched without regard to case or outer spaces. A record of type "Both" is
// passed over and the import still counts as a success, unlike the import of pairs by name, where
// the same word gives a log entry and a partial result.
TEST_F(CrrExchange, ListSkipsOtherTypesAndFillsEmptyDescriptions) {
    const std::string file = List({"\" source \",11,\" N1 \",\"G\",\"\"", "\"Both\",12,\"N2\",\"G\",\"d\"",
                                   "\"SINK\",13,\"N3\",\"LAP\",\" load \""});
    ASSERT_EQ(Import("CRRSourceSinkListCsv", file), Outcome::Imported);
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    EXPECT_EQ(Rows("SELECT ID, Name, SubType, Description FROM FTR_Source"), "11,N1,G, , ");
    EXPECT_EQ(Rows("SELECT ID, Name, SubType, Description FROM FTR_Sink"), "13,N3,LAP,load, ");
    // No sources: the file ends after its head, whatever the sinks hold.
    m_db.ExecuteScript("DELETE FROM FTR_Source;");
    ASSERT_EQ(Export("CRRSourceSinkListCsv", Path("out.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("out.csv")).size(), 3u);
}

TEST_F(CrrExchange, PairsByNameMatchExactlyAndLogTheRest) {
    m_db.ExecuteScript("INSERT INTO FTR_Source (ID, Name, SubType) VALUES (8, 'GEN A', 'G');");  // the first one wins
    // The identifier column is 0 throughout, so an identifier in the result can only come from the
    // name. The last record has "x" where a number belongs and still does not fail the import,
    // since the name is looked up before that column is read.
    const std::string file = Pairs({
        "3,\"\",\" source \",0,0.5,\" GEN A \"",
        "3,\"\",\"Sink\",0,1,\"LAP S\"",
        "3,\"\",\"Sink\",0,1,\"lap s\"",    // case counts
        "3,\"\",\"Both\",0,1,\"GEN A\"",    // neither type
        "x,\"\",\"Source\",0,1,\"NONE\"",   // not found: the rest of the record is not read
    });
    // Rejected here does not mean that nothing was stored: the records that matched are kept and
    // the others are logged. The queued No answers the question whether to open the log file.
    ASSERT_EQ(ImportPairsByName(file, {MsgResult::No}), Outcome::Rejected);
    // rfind with start position 0 can match at the beginning only, so this checks a prefix without
    // searching the whole text.
    EXPECT_EQ(m_prompt.Shown().front().text.rfind("Import will change the CRRs source and sink pair", 0), 0u);
    EXPECT_EQ(m_prompt.Shown().back().text, "Importing was partially complete. Please refer message in log file.\r\n"
                                            "Do you want to open log file?");
    // " GEN A " is trimmed and resolves to 7, not to the later source 8 of the same name; "LAP S"
    // resolves to 4. The type words are stored as Source and Sink whatever their case in the file.
    EXPECT_EQ(Rows("SELECT FTRID, ElementType, ElementID, ElementWeight FROM FTR_Element ORDER BY rowid"),
              "3,Source,7,0.5, 3,Sink,4,1, ");
    EXPECT_EQ(LogText(), "CRR_SourceSink_Pair.csv line 7: Accounding to the name, PNode cannot be found: lap s\r\n"
                         "CRR_SourceSink_Pair.csv line 8: Accounding to the name, PNode cannot be found: GEN A\r\n"
                         "CRR_SourceSink_Pair.csv line 9: Accounding to the name, PNode cannot be found: NONE\r\n");
    // By identifier nothing is looked up.
    ASSERT_EQ(Import("CRRPairCsv", Pairs({"9,\"\",\"sink\",99,2,\"\""}, "ById.csv")), Outcome::Imported);
    // Sink 99 has no row in FTR_Sink and is stored all the same. The two pairs of the earlier
    // import are gone, because this one replaced the table.
    EXPECT_EQ(Rows("SELECT FTRID, ElementType, ElementID, ElementWeight FROM FTR_Element"), "9,Sink,99,2, ");
    // A pair of a right the case lacks is not written.
    ASSERT_EQ(Export("CRRPairCsv", Path("out.csv")), Outcome::Exported);
    // Right 9 is not in FTR, so just the four head lines are left.
    EXPECT_EQ(FileLines(Path("out.csv")).size(), 4u);
}

// The log is made anew only once the chosen file is open.
TEST_F(CrrExchange, AFileThatCannotBeOpenedLeavesTheLogAlone) {
    for (const char* kind : {"CRR_GeneralCsv", "CRRSourceSinkListCsv", "CRRPairCsv", "CRRDefCsv", "CRRDefUpdateCsv"}) {
        // Written again for each kind, so every kind starts from the same log and a change made by
        // one cannot carry over to the next.
        WriteFile("Import_Log.txt", {"earlier"});
        EXPECT_EQ(Import(kind, Path("missing.csv")), Outcome::Failed) << kind;
        EXPECT_EQ(LogText(), "earlier\r\n") << kind;
    }
}

TEST_F(CrrExchange, CancelAndFailingRecordsLeaveEverythingAsItWas) {
    // One dump serves the whole test: if the cancelled import or any failing case changed
    // something, the comparison after the next case would show it.
    const std::string before = Dump();
    // Cancel answers the first question of the pair import, so no path is queued.
    m_prompt.QueueAnswer(MsgResult::Cancel);
    const auto* pairs = csvx::ExchangeCatalogue().FindKind("CRRPairCsv");
    EXPECT_EQ(csvx::StartImport(m_env, *pairs, pairs->item), Outcome::Cancelled);
    // The where text is searched for in the last message; it holds the file name and line, and for
    // widths also the name of the column.
    struct Case {
        const char* kind;
        std::string file;
        const char* where;
    };
    // All files are written while this list is built, before the first import, so each needs a
    // name of its own. In G1, L1 and P1 a good record precedes the bad one, which shows that
    // records already read are undone. The others fail on their first record: 30 February, an
    // empty MW, or a text of 61 characters. P2 shows that a type word which is neither Source nor
    // Sink is still measured against its column.
    const std::vector<Case> cases = {
        {"CRR_GeneralCsv", General({"1,\"A\",#2010-01-01#,#2010-01-31#,1,\"All\",\"\"",
                                    "2,\"B\",1/31/2010,#2010-01-31#,1,\"All\",\"\""}, "G1.csv"),
         "G1.csv line 7"},
        {"CRR_GeneralCsv", General({"1,\"A\",#2010-02-30#,#2010-01-31#,1,\"All\",\"\""}, "G2.csv"), "G2.csv line 6"},
        {"CRR_GeneralCsv", General({"1,\"A\",#2010-01-01#,#2010-01-31#,\"\",\"All\",\"\""}, "G3.csv"), "G3.csv line 6"},
        {"CRRSourceSinkListCsv", List({"\"Source\",1,\"N\",\"G\",\"\"", "\"Sink\",x,\"N\",\"G\",\"\""}, "L1.csv"),
         "L1.csv line 5"},
        {"CRRPairCsv", Pairs({"1,\"\",\"Sink\",4,1,\"\"", "1,\"\",\"Sink\",4,w,\"\""}, "P1.csv"), "P1.csv line 6"},
        // A text wider than its column.
        {"CRR_GeneralCsv", General({"1,\"" + std::string(61, 'A') + "\",#2010-01-01#,#2010-01-31#,1,\"All\",\"\""}, "G4.csv"),
         "G4.csv line 6, The field Name is too small"},
        {"CRR_GeneralCsv", General({"1,\"A\",#2010-01-01#,#2010-01-31#,1,\"" + std::string(61, 'P') + "\",\"\""}, "G5.csv"),
         "G5.csv line 6, The field TimePattern is too small"},
        {"CRRSourceSinkListCsv", List({"\"Sink\",1,\"N\",\"G\",\"" + std::string(61, 'D') + "\""}, "L2.csv"),
         "L2.csv line 4, The field Description is too small"},
        {"CRRPairCsv", Pairs({"1,\"\",\"" + std::string(61, 'S') + "\",4,1,\"\""}, "P2.csv"),
         "P2.csv line 5, The field ElementType is too small"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Import(c.kind, c.file), Outcome::Failed) << c.kind;
        EXPECT_NE(m_prompt.Messages().back().find(c.where), std::string::npos) << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << c.kind;
    }
}

TEST_F(CrrExchange, ElementsReadBackTheirOwnFileUnchanged) {
    AddElements();
    // The import sets the price flag of the buses it reads. Bus 101 is flagged beforehand, as 103
    // already is, or the dumps would differ by that flag although the elements came back
    // unchanged.
    m_db.ExecuteScript("UPDATE Bus SET ClearingPriceMonitored = -1 WHERE BusID = 101;");
    const std::string file = Path("def.csv");
    ASSERT_EQ(Export("CRRDefCsv", file), Outcome::Exported);
    auto lines = FileLines(file);
    // Three head lines, four source elements and one sink element.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], kDefHead[2]);
    // The type number is written as a word: 1 as BUS, 2 as LOADAREA and 3 as HUB. The name comes
    // from the table that the type points to, so identifier 1 on the next line is AREA 1 and not a
    // bus.
    EXPECT_EQ(lines[3], "\"Source\",3,\"HUB N\",101,\"NORTH\",\"BUS\",2");
    EXPECT_EQ(lines[4], "\"Source\",3,\"HUB N\",1,\"AREA 1\",\"LOADAREA\",2");
    EXPECT_EQ(lines[5], "\"Source\",7,\"GEN A\",6,\"ZONE\",\"HUB\",0.5");
    EXPECT_EQ(lines[6], "\"Source\",7,\"GEN A\",55,\"\",\"BUS\",1");  // no such bus: no name
    EXPECT_EQ(lines[7], "\"Sink\",4,\"LAP S\",103,\"EAST\",\"BUS\",1");
    // Elements are stored as read, also the element of no bus: the file reads back unchanged.
    const std::string before = Dump();
    ASSERT_EQ(Import("CRRDefCsv", file), Outcome::Imported) << ReadFile(file) << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    EXPECT_EQ(DumpDifference(before, Dump()), "") << ReadFile(file);
    // Without source elements the file ends after its head.
    m_db.ExecuteScript("DELETE FROM FTR_Source_Element;");
    // Sink 4 still has its element at this point, but the export stops before it gets to the
    // sinks.
    ASSERT_EQ(Export("CRRDefCsv", file), Outcome::Exported);
    EXPECT_EQ(FileLines(file).size(), 3u);
}

TEST_F(CrrExchange, ElementsReplaceBothTablesAndFlagTheirBuses) {
    AddElements();
    // Nodes 20 and 21 exist in neither node table, so a successful record shows that elements are
    // stored without checking their node. Side and element words are matched without regard to
    // case or outer spaces.
    const std::string file = Definition({
        "\"source\",20,\"\",102,\"\",\" bus \",1",
        "\"Sink\",21,\"\",1,\"\",\" LoadArea \",3",
        "\"SINK\",21,\"\",6,\"\",\"Hub\",0.25",
        "\"Both\",22,\"\",101,\"\",\"BUS\",1",   // neither side: skipped
        "\"Source\",23,\"\",101,\"\",\"NODE\",1",  // unknown element word: logged and skipped
    });
    ASSERT_EQ(Import("CRRDefCsv", file, {MsgResult::No}), Outcome::Rejected);
    // The elements seeded for sources 3 and 7 are gone: both tables are replaced even though one
    // record was rejected.
    EXPECT_EQ(Rows("SELECT SourceID, ElementID, ElementType, Weight FROM FTR_Source_Element"), "20,102,1,1, ");
    // The words return to their numbers, LoadArea to 2 and Hub to 3. The import keeps the file's
    // order within a side.
    EXPECT_EQ(Rows("SELECT SinkID, ElementID, ElementType, Weight FROM FTR_Sink_Element ORDER BY rowid"),
              "21,1,2,3, 21,6,3,0.25, ");
    EXPECT_EQ(LogText(), "CRR_SourceSink_Definition.csv line 8: \"Unknown TQ_Element_Type 'NODE' of Source 23, element "
                         "101: record skipped.\"\r\n");
    // 102 is flagged now; 103 is an element no more but keeps its flag.
    EXPECT_EQ(Rows("SELECT BusID, ClearingPriceMonitored != 0 FROM Bus ORDER BY BusID"), "101,0, 102,1, 103,1, ");
}

TEST_F(CrrExchange, AFailingElementLeavesEverythingAsItWas) {
    AddElements();
    const std::string before = Dump();
    // The list holds plain character pointers; each becomes a temporary string that lives for one
    // turn of the loop. The first has a node identifier that is no number, the second an empty
    // weight.
    for (const std::string& bad : {"\"Source\",x,\"\",102,\"\",\"BUS\",1", "\"Sink\",1,\"\",102,\"\",\"BUS\",\"\""}) {
        // The good record ahead of the bad one would add source 20 and flag bus 102, so an
        // unchanged dump shows that both the elements and the flags are undone.
        const std::string file = Definition({"\"Source\",20,\"\",102,\"\",\"BUS\",1", bad});
        EXPECT_EQ(Import("CRRDefCsv", file), Outcome::Failed);
        EXPECT_EQ(m_prompt.Messages().back().rfind("ImportCRRDef error:", 0), 0u) << m_prompt.Messages().back();
        EXPECT_NE(m_prompt.Messages().back().find("line 5"), std::string::npos) << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(before, Dump()), "");
    }
}

// Adds buses, loads and bus load distributions to the seeded case for the update file, which
// rebuilds nodes, elements and seasonal distributions in one import.
class CrrUpdate : public CrrExchange {
protected:
    void SetUp() override {
        CrrExchange::SetUp();
        // The four distributions differ in their names, since the name decides what the import
        // does with them. Bus 3 has no load, so that one must be created; bus 9 appears in no
        // update file and is there to show that its flag stays. Bus 1 has load "2", not "1", which
        // tells a kept load identifier from a newly made one.
        m_db.ExecuteScript(
            "DELETE FROM Bus; DELETE FROM PSSELoad; DELETE FROM BusLoadDistDef; DELETE FROM BusLoadDist;"
            "INSERT INTO Bus (BusID, Name, PSSEAreaID, PSSEZoneID, ClearingPriceMonitored) VALUES (1, 'B1', 4, 5, 0),"
            " (2, 'B2', 4, 5, 0), (3, 'B3', 4, 6, 0), (9, 'B9', 7, 8, -1);"
            "INSERT INTO PSSELoad (BusID, Name, LoadID, Status, PL) VALUES (1, 'B1', '2', -1, 10), (2, 'B2', '1', -1, 5);"
            "INSERT INTO BusLoadDistDef (Name) VALUES ('Season1_OnPeak'), ('S2_2011_OffPeak'), ('Base2010'), ('Winter');"
            "INSERT INTO BusLoadDist (Name, BusID, LoadID, PTotal, Status) VALUES ('Season1_OnPeak', 1, '2', 0.5, -1),"
            " ('Base2010', 2, '1', 0.7, -1), ('Winter', 2, '1', 0.9, -1);");
    }
    // The head is a single line here, so record n of the list is line n + 1 of the file.
    std::string Update(const std::vector<std::string>& records, const std::string& name = "update.csv") {
        std::vector<std::string> lines{"\"APNode\",\"x\",\"Bus\",\"Factor\",\"SubType\",\"Season\",\"TOU\""};
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile(name, lines);
    }
};

TEST_F(CrrUpdate, RebuildsSourcesAndSinksAndTheSeasonalDistributions) {
    // Rows of one node, season and time of use form one source or sink, wherever they stand in the
    // file: the fourth row joins the first two past the OFF row between them.
    const std::string file = Update({
        "\"GEN_A\",\"\",1,3,\"G\",\"2010S1\",\"ON\"",
        "\"GEN_A\",\"\",2,1,\"G\",\"2010S1\",\"ON\"",
        "\"GEN_A\",\"\",2,0,\"G\",\"2010S1\",\"OFF\"",
        "\"GEN_A\",\"\",1,1,\"G\",\"2010S1\",\"ON\"",      // repeated bus: factors add up (4 of 5)
        "\"X_DLAP_N\",\"\",2,1,\"DEFAULT_LAP\",\"2010S1\",\"all\"",
        "\"X_DLAP_N\",\"\",3,3,\"DEFAULT_LAP\",\"2010S1\",\"all\"",
        "\"Y_SLAP_M\",\"\",3,1,\"DEFAULT_LAP\",\"2010S2\",\"OFF\"",
        "\"Z_DLAP_Q\",\"\",1,1,\"OTHER\",\"2010S1\",\"ON\"",    // not a DEFAULT_LAP: feeds no distribution
        "\"GEN_B\",\"\",1,1,\"G\",\"2010S1\",\"MID\"",        // unknown time of use: logged, skipped
    });
    ASSERT_EQ(Import("CRRDefUpdateCsv", file, {MsgResult::No}), Outcome::Rejected);
    // The stored name joins node, season and time of use, as in GEN_A_2010S1On, while the
    // description keeps the plain node name. Identifiers count from 1 separately for sources and
    // sinks. The OFF source gets its row even though it ends up without elements.
    EXPECT_EQ(Rows("SELECT ID, Name, SubType, Description FROM FTR_Source ORDER BY ID"),
              "1,GEN_A_2010S1On,G,GEN_A, 2,GEN_A_2010S1Off,G,GEN_A, ");
    // A node with time of use "all" keeps its plain name. Z_DLAP_Q is a sink although its subtype
    // is OTHER, so DEFAULT_LAP is not what makes a node a sink.
    EXPECT_EQ(Rows("SELECT ID, Name, SubType, Description FROM FTR_Sink ORDER BY ID"),
              "1,X_DLAP_N,DEFAULT_LAP,X_DLAP_N, 2,Y_SLAP_M_2010S2Off,DEFAULT_LAP,Y_SLAP_M, 3,Z_DLAP_Q_2010S1On,OTHER,Z_DLAP_Q, ");
    // Bus 1 collects 3 + 1 = 4 and bus 2 has 1, so the weights are 4/5 = 0.8 and 1/5 = 0.2. The
    // repeated bus keeps the place of its first row.
    EXPECT_EQ(Rows("SELECT SourceID, ElementID, ElementType, Weight FROM FTR_Source_Element ORDER BY rowid"),
              "1,1,1,0.8, 1,2,1,0.2, ");  // the OFF source sums to 0: no elements
    // X_DLAP_N has 1 and 3, giving 0.25 and 0.75; a node with one bus gets weight 1. The same
    // shares of X_DLAP_N then go into the distributions below. There the old row of bus 1 with
    // load "2" is not deleted but stays with share 0, and the new rows follow the old ones.
    EXPECT_EQ(Rows("SELECT SinkID, ElementID, Weight FROM FTR_Sink_Element ORDER BY rowid"),
              "1,2,0.25, 1,3,0.75, 2,3,1, 3,1,1, ");
    // Season1_OnPeak (season 1, on peak) takes X_DLAP_N; S2_2011_OffPeak takes season 1 as well (1 comes
    // first); Base2010 is zeroed; Winter names no season.
    EXPECT_EQ(Rows("SELECT Name, BusID, LoadID, PTotal, Status != 0 FROM BusLoadDist ORDER BY rowid"),
              "Season1_OnPeak,1,2,0,1, Base2010,2,1,0,1, Winter,2,1,0.9,1, Season1_OnPeak,2,1,0.25,1, "
              "Season1_OnPeak,3,1,0.75,1, S2_2011_OffPeak,2,1,0.25,1, S2_2011_OffPeak,3,1,0.75,1, ");
    // Bus 3 had no load: one load "1" in service, in its area and zone, added once.
    EXPECT_EQ(Rows("SELECT BusID, Name, LoadID, Status != 0, PSSELoadAreaID, PSSELoadZoneID, Owner, PercentNILA "
                   "FROM PSSELoad WHERE BusID = 3"),
              "3,B3,1,1,4,6,1,100, ");
    EXPECT_EQ(LogText(),
              "update.csv line 10: \"Unknown time of use 'MID' of APNode GEN_B at bus 1: row skipped.\"\r\n"
              "\"BusID 2 doesn't exist in ANNode X_DLAP_N for Season1_OnPeak bus load distribution but defined in "
              "PSSELoad table.\"\r\n"
              "\"BusID 3 doesn't exist in ANNode X_DLAP_N for Season1_OnPeak bus load distribution and not defined "
              "in PSSELoad table.\"\r\n"
              "\"BusID 2 doesn't exist in ANNode X_DLAP_N for S2_2011_OffPeak bus load distribution but defined in "
              "PSSELoad table.\"\r\n"
              "\"BusID 3 doesn't exist in ANNode X_DLAP_N for S2_2011_OffPeak bus load distribution but defined in "
              "PSSELoad table.\"\r\n"
              // "2010S2" holds the season number 1 as well (in 2010), so Y_SLAP_M meets bus 3 set already.
              "\"BusID 3 already defined before ANNode Y_SLAP_M for S2_2011_OffPeak bus load distribution.\"\r\n");
    // Buses 1, 2 and 3 gain the flag as elements of the rebuilt nodes. Bus 9 is in none of them
    // and keeps the flag it had.
    EXPECT_EQ(Rows("SELECT BusID, ClearingPriceMonitored != 0 FROM Bus ORDER BY BusID"), "1,1, 2,1, 3,1, 9,1, ");
}

// A node's name, subtype or description wider than its column stops the
// import with nothing changed.
TEST_F(CrrUpdate, TextsWiderThanTheirColumnsStopTheImport) {
    // The width is checked on the stored name, not on the text in the file: the suffix "_2010S1On"
    // has 9 characters, so 52 gives 61 and fails, while 51 gives exactly 60.
    const std::string name(52, 'G');  // with "_2010S1On" a name of 61 characters
    const std::vector<std::pair<std::string, std::string>> cases{
        {"\"" + name + "\",\"\",1,1,\"G\",\"2010S1\",\"ON\"", "The field Name is too small"},
        {"\"GEN_A\",\"\",1,1,\"" + std::string(61, 'T') + "\",\"2010S1\",\"ON\"", "The field SubType is too small"},
    };
    for (const auto& [record, why] : cases) {
        const std::string before = Dump();
        EXPECT_EQ(Import("CRRDefUpdateCsv", Update({record})), Outcome::Failed) << record;
        EXPECT_EQ(m_prompt.Messages().back().rfind("ImportCRRDef error:", 0), 0u) << m_prompt.Messages().back();
        EXPECT_NE(m_prompt.Messages().back().find(why), std::string::npos) << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(before, Dump()), "");
    }
    // Sixty characters fit.
    ASSERT_EQ(Import("CRRDefUpdateCsv", Update({"\"" + std::string(51, 'G') + "\",\"\",1,1,\"G\",\"2010S1\",\"ON\""})),
              Outcome::Imported)
        << m_prompt.Messages().back();
}

// Factors are singles: read as singles, summed and scaled in single
// precision, and the scaled factors stored as their seven-digit values.
TEST_F(CrrUpdate, FactorsAreScaledInSinglePrecision) {
    // As a single, 2.000000001 is just 2, so GEN_A sums to 3 and its weights are 1/3 and 2/3.
    const std::string file = Update({"\"GEN_A\",\"\",1,1,\"G\",\"2010S1\",\"ON\"",
                                     "\"GEN_A\",\"\",2,2.000000001,\"G\",\"2010S1\",\"ON\"",
                                     "\"X_DLAP_N\",\"\",1,0.1,\"DEFAULT_LAP\",\"2010S1\",\"all\"",
                                     "\"X_DLAP_N\",\"\",1,0.1,\"DEFAULT_LAP\",\"2010S1\",\"all\"",
                                     "\"X_DLAP_N\",\"\",2,0.4,\"DEFAULT_LAP\",\"2010S1\",\"all\""});
    // Each row is well formed, yet the result is Rejected: buses new to a seasonal distribution
    // leave log entries, as in the rebuild test above.
    ASSERT_EQ(Import("CRRDefUpdateCsv", file, {MsgResult::No}), Outcome::Rejected) << m_prompt.Messages().back();
    // Two thirds as a single is about 0.66666669, which ends in 7 at seven digits. For the sink
    // below, the sum is held as about 0.60000002, so the quotient falls on the single just under,
    // about 0.66666663, and ends in 6. Arithmetic in double precision would give 0.6666667 for
    // both.
    EXPECT_EQ(Rows("SELECT SourceID, ElementID, Weight FROM FTR_Source_Element ORDER BY rowid"),
              "1,1,0.3333333, 1,2,0.6666667, ");
    // 0.4 / (0.1 + 0.1 + 0.4) in single precision.
    EXPECT_EQ(Rows("SELECT SinkID, ElementID, Weight FROM FTR_Sink_Element ORDER BY rowid"), "1,1,0.3333333, 1,2,0.6666666, ");
    // The distribution takes the very shares of the sink. Bus 1 had a row in it before and still
    // has just one, now with the new share.
    EXPECT_EQ(Rows("SELECT BusID, PTotal FROM BusLoadDist WHERE Name = 'Season1_OnPeak' ORDER BY rowid"),
              "1,0.3333333, 2,0.6666666, ");
}

TEST_F(CrrUpdate, ABadRowChangesNothingAndAHeaderOnlyFileEmptiesTheSourcesAndSinks) {
    const std::string before = Dump();
    EXPECT_EQ(Import("CRRDefUpdateCsv", Update({"\"A\",\"\",1,1,\"G\",\"S1\",\"ON\"", "\"A\",\"\",x,1,\"G\",\"S1\",\"ON\""}, "bad.csv")),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("ImportCRRDef error:", 0), 0u) << m_prompt.Messages().back();
    EXPECT_NE(m_prompt.Messages().back().find("bad.csv line 3"), std::string::npos) << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // The header alone: the loop reads no record.
    EXPECT_EQ(Import("CRRDefUpdateCsv", Update({})), Outcome::Imported);
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    // Counts cannot be negative, so a sum of 0 proves each of the four tables empty.
    EXPECT_EQ(Rows("SELECT (SELECT COUNT(*) FROM FTR_Source) + (SELECT COUNT(*) FROM FTR_Sink) + (SELECT COUNT(*) FROM "
                   "FTR_Source_Element) + (SELECT COUNT(*) FROM FTR_Sink_Element)"),
              "0, ");
}

}  // namespace
}  // namespace tq::test
