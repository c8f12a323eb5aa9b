// Owners and the shares of the seven element families: every family goes
// through its own file and back, empty tables export one "N/A" line per element.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <tuple>

namespace tq::test {
namespace {

using csvx::Outcome;

// Sends the owner list and the ownership shares out to files and reads them back, through the kind
// names listed here and OwnerDefinitionCsv. The fixture seeds every family with elements and
// shares, the tests write or export a file, and Import replaces the table that belongs to the
// kind. Results are judged by reading that table with a query, by the message shown last, or by
// comparing dumps taken before and after. Where a test needs the keyword of a kind, it asks the
// exchange catalogue, so that its hand-written first line matches the kind.
const char* const kOwnershipKinds[] = {"GeneratorOwnershipCsv", "BranchOwnershipCsv",   "BusLoadOwnershipCsv",
                                       "LoadAreaOwnershipCsv",  "InterfaceOwnershipCsv", "ContingencyOwnershipCsv",
                                       "NomogramOwnershipCsv"};

class OwnershipExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        // Each family gets one element with a share and one without, so an export has to write
        // both an owner line and an "N/A" line. For contingencies the element is a monitored
        // branch: branch 2 of contingency 1 has an owner and branch 1 has none. Branch 1 has two
        // owners, entered with owner 2 first.
        m_db.ExecuteScript(
            "DELETE FROM Owner; DELETE FROM Generator; DELETE FROM Bus; DELETE FROM Branch; DELETE FROM LoadArea;"
            "DELETE FROM Interface; DELETE FROM NomogramList; DELETE FROM Contingency; DELETE FROM ContingencyCheckLines;"
            "DELETE FROM Ownership_Gen; DELETE FROM Ownership_Bus; DELETE FROM Ownership_Branch;"
            "DELETE FROM Ownership_LoadArea; DELETE FROM Ownership_Interface; DELETE FROM Ownership_Nomogram;"
            "DELETE FROM Ownership_Contingency;"
            "INSERT INTO Owner (ID, Name, Type) VALUES (1, 'UTIL', 1), (2, 'IPP CO', 0);"
            "INSERT INTO Generator (GeneratorKey, GeneratorName) VALUES (10, 'GEN_A'), (11, 'GEN_B');"
            "INSERT INTO Bus (BusID, Name) VALUES (101, 'NORTH'), (102, 'SOUTH');"
            "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) VALUES (1, 101, 102, '1'), (2, 101, 102, '2');"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'AREA1'), (2, 'AREA2');"
            "INSERT INTO Interface (InterfaceID, InterfaceName) VALUES (4, 'IF_A'), (5, 'IF_B');"
            "INSERT INTO NomogramList (ID, Name) VALUES (3, 'N1'), (4, 'N2');"
            "INSERT INTO Contingency (ID, Name) VALUES (1, 'C1');"
            "INSERT INTO ContingencyCheckLines (ContingencyID, BranchID) VALUES (1, 1), (1, 2);"
            "INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) VALUES (1, 10, 60), (2, 10, 40);"
            "INSERT INTO Ownership_Bus (OwnerID, BusID, Percentage) VALUES (2, 102, 100);"
            "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) VALUES (2, 1, 25), (1, 1, 75);"
            "INSERT INTO Ownership_LoadArea (OwnerID, LoadAreaID, Percentage) VALUES (1, 2, 100);"
            "INSERT INTO Ownership_Interface (OwnerID, InterfaceID, Percentage) VALUES (2, 4, 12.5);"
            "INSERT INTO Ownership_Nomogram (OwnerID, NomogramID, Percentage) VALUES (1, 3, 50);"
            "INSERT INTO Ownership_Contingency (OwnerID, ContingencyID, MonitoredBrID, Percentage) VALUES (1, 1, 2, 100);");
    }
};

// The "N/A" lines of elements without an owner are in the exported files too, so an unchanged dump
// also shows that the import adds no rows for them.
TEST_F(OwnershipExchange, EveryKindReadsBackItsOwnFileUnchanged) {
    std::vector<std::string> kinds(std::begin(kOwnershipKinds), std::end(kOwnershipKinds));
    // Owner definitions go last, and importing them must leave the shares that refer to the owners
    // as they are.
    kinds.push_back("OwnerDefinitionCsv");
    for (const auto& kind : kinds) {
        const std::string before = Dump();
        const std::string file = Path(kind + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file);
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    // The file carries the word for the type, not its number: 1 becomes UTILITY and 0 becomes IPP.
    EXPECT_EQ(FileLines(Path("OwnerDefinitionCsv.csv")),
              (std::vector<std::string>{
                  "\"OWNER_DEF\",\"Please don't change this row, otherwise this file may not be valid anymore!\"",
                  "\", Type: 0-IPP, 1-Utility\"", "\"\"", "\"OwnerID\",\"OwnerName\",\"OwnerType\"",
                  "1,\"UTIL\",\"UTILITY\"", "2,\"IPP CO\",\"IPP\""}));
    const auto branch = FileLines(Path("BranchOwnershipCsv.csv"));
    // Five head lines, two lines for branch 1 with its two owners and one for branch 2 without
    // any.
    ASSERT_EQ(branch.size(), 8u);
    EXPECT_EQ(branch[5], "1,101,\"NORTH\",102,\"SOUTH\",\"1\",2,\"IPP CO\",25");  // by owner name
    EXPECT_EQ(branch[7], "2,101,\"NORTH\",102,\"SOUTH\",\"2\",\"N/A\",\"N/A\",\"N/A\"");
    const auto contingency = FileLines(Path("ContingencyOwnershipCsv.csv"));
    // Five head lines and one line for each monitored branch of contingency 1.
    ASSERT_EQ(contingency.size(), 7u);
    EXPECT_EQ(contingency[3], "\"\",\"Put N/A for Owner if no assignment.\"");
    // A share here is keyed by contingency and monitored branch together, so the same contingency
    // appears on two lines with different branches. The line with an owner comes before the one
    // without, although its branch number is higher.
    EXPECT_EQ(contingency[5], "1,\"C1\",2,101,\"NORTH\",102,\"SOUTH\",\"2\",1,\"UTIL\",100");
    EXPECT_EQ(contingency[6], "1,\"C1\",1,101,\"NORTH\",102,\"SOUTH\",\"1\",\"N/A\",\"N/A\",\"N/A\"");
}

// The imports build on one another in a single database. Each share import replaces the whole of
// Ownership_Gen, so every expected list holds just the records of the latest file.
TEST_F(OwnershipExchange, RecordsSkipBlankKeysAndNotAssignedOwnersAndOwnerTypesFollowTheWord) {
    m_db.ExecuteScript("DELETE FROM Ownership_Gen;");
    ASSERT_EQ(Export("GeneratorOwnershipCsv", Path("empty.csv")), Outcome::Exported);
    const auto empty = FileLines(Path("empty.csv"));
    ASSERT_EQ(empty.size(), 7u);  // five head lines, one "N/A" line per generator
    EXPECT_EQ(empty[5], "10,\"GEN_A\",\"N/A\",\"N/A\",\"N/A\"");

    const std::string shares = WriteFile("g.csv", {"\"OWNER_GENERATOR\",\"x\"", "\"\",\"n\"", "\"\",\"n\"", "\"\"",
                                                   "\"h\"", "10,\"GEN_A\",1,\"N/A\",40", "\" \",\"\",1,\"U\",5",
                                                   "11,\"GEN_B\",2,\"NOBODY\",30"});
    // Passing over a line is no error, so the outcome is Imported and no answer to a question has
    // to be scripted.
    ASSERT_EQ(Import("GeneratorOwnershipCsv", shares), Outcome::Imported);
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Ownership of Generators");
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(OwnerID || ':' || GenKey) FROM Ownership_Gen").AsText(), "2:11");
    // A share given twice, a share of an owner or a unit the case does not
    // have and a share above 100 % are stored as read.
    for (const auto& [name, last, stored] :
         {std::tuple{"twice.csv", "11,\"GEN_B\",2,\"NOBODY\",30", "2:11:30,2:11:30"},
          std::tuple{"owner.csv", "11,\"GEN_B\",7,\"OTHER\",10", "2:11:30,7:11:10"},
          std::tuple{"unit.csv", "12,\"GEN_C\",1,\"OTHER\",150", "2:11:30,1:12:150"}}) {
        // The first record is the same in all three files and only the last one varies. A single
        // 2:11:30 at the head of each expected list shows that the rows of the file before were
        // removed.
        const std::string file = WriteFile(name, {"\"OWNER_GENERATOR\",\"x\"", "\"\",\"n\"", "\"\",\"n\"", "\"\"", "\"h\"",
                                                  "11,\"GEN_B\",2,\"NOBODY\",30", last});
        EXPECT_EQ(Import("GeneratorOwnershipCsv", file), Outcome::Imported) << name << ": " << m_prompt.Messages().back();
        // The cast keeps decimals out of the text, giving 30 and not 30.0, and ordering by rowid
        // keeps the order of the file.
        EXPECT_EQ(m_db.Scalar("SELECT group_concat(OwnerID || ':' || GenKey || ':' || CAST(Percentage AS INTEGER)) "
                              "FROM (SELECT * FROM Ownership_Gen ORDER BY rowid)")
                      .AsText(),
                  stored)
            << name;
    }
    // Shares of one unit are stored as read, whatever they add up to.
    const std::string over = WriteFile("over.csv", {"\"OWNER_GENERATOR\",\"x\"", "\"\",\"n\"", "\"\",\"n\"", "\"\"",
                                                    "\"h\"", "11,\"GEN_B\",2,\"NOBODY\",30", "11,\"GEN_B\",1,\"OTHER\",80"});
    ASSERT_EQ(Import("GeneratorOwnershipCsv", over), Outcome::Imported) << m_prompt.Messages().back();
    // 30 and 80 for generator 11 make 110.
    EXPECT_EQ(m_db.Scalar("SELECT sum(Percentage) FROM Ownership_Gen WHERE GenKey = 11").AsDouble(), 110);
    // A file of the five head lines alone empties the table.
    const std::string head =
        WriteFile("head.csv", {"\"OWNER_GENERATOR\",\"x\"", "\"\",\"n\"", "\"\",\"n\"", "\"\"", "\"h\""});
    ASSERT_EQ(Import("GeneratorOwnershipCsv", head), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Ownership_Gen").AsInt64(), 0);

    // Names and types are taken without the blanks around them, and the case of the type does not
    // matter, so " ipp " gives 0. The empty text and "0" both give 1, although the head line of an
    // exported file uses 0 for IPP: it is the word that counts. The last line has no number and is
    // passed over.
    const std::string owners = WriteFile("o.csv", {"\"OWNER_DEF\",\"x\"", "\"n\"", "\"\"", "\"h\"", "1,\" A \",\" ipp \"",
                                                   "2,\"B\",\"UTILITY\"", "3,\"C\",\"\"", "4,\"D\",\"0\"", "\"\",\"E\",\"IPP\""});
    ASSERT_EQ(Import("OwnerDefinitionCsv", owners), Outcome::Imported);
    // Each entry runs ID, name and type together, so 1A0 is owner 1, named A, of type 0.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ID || Name || Type) FROM Owner").AsText(), "1A0,2B1,3C1,4D1");
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Ownership_Branch").AsInt64(), 2);  // shares stay
}

// Keys and owners with a fraction are taken rounded half to even; a line the
// reader passes over (no element, or "N/A" for the owner or the share)
// is not read at all, whatever its other fields hold.
TEST_F(OwnershipExchange, KeysRoundHalfToEvenAndPassedOverLinesAreNotRead) {
    // Each line holds at least one field that would not convert, such as abc or zz, beside the
    // reason to pass it over: a blank key, an "N/A" owner, or an "N/A" share in the last two. If
    // the reader converted a field before testing for these, the import would fail and not just
    // skip the line.
    const std::vector<std::string> passedOver = {"\" \",\"x\",abc,\"U\",zz", "abc,\"GEN_A\",\"N/A\",\"U\",40",
                                                 "xyz,\"GEN_A\",1,\"N/A\",40", "10,\"GEN_A\",q,\"U\",\"N/A\""};
    // One kind with its records but no head lines, a query that turns the stored keys into a
    // single text, and the text expected from it.
    struct Case {
        const char* kind;
        std::vector<std::string> lines;
        const char* query;
        const char* stored;
    };
    // Pairs are chosen so that one value rounds down and the other up. For generators, key 10.5
    // gives 10 and owner 1.5 gives 2, then 11.5 gives 12 and 0.5 gives 0, hence 2:10 and 0:12.
    // Rounding halves upward would give 11 and 1 instead. For contingencies the branch number
    // follows the same rule: 2.5 gives 2 and 3.5 gives 4.
    const Case cases[] = {
        {"GeneratorOwnershipCsv",
         {"10.5,\"GEN_A\",1.5,\"U\",40", "11.5,\"GEN_B\",0.5,\"U\",60"},
         "SELECT group_concat(OwnerID || ':' || GenKey) FROM (SELECT * FROM Ownership_Gen ORDER BY rowid)",
         "2:10,0:12"},
        {"ContingencyOwnershipCsv",
         {"0.5,\"C\",2.5,101,\"A\",102,\"B\",\"1\",2.5,\"U\",100",
          "1.5,\"C\",3.5,101,\"A\",102,\"B\",\"1\",1.5,\"U\",100"},
         "SELECT group_concat(OwnerID || ':' || ContingencyID || ':' || MonitoredBrID) FROM (SELECT * FROM "
         "Ownership_Contingency ORDER BY rowid)",
         "2:0:2,2:2:4"},
        {"OwnerDefinitionCsv", {"2.5,\"B\",\"IPP\"", "3.5,\"C\",\"UTILITY\""},
         "SELECT group_concat(ID || Name) FROM (SELECT * FROM Owner ORDER BY ID)", "2B,4C"},
    };
    for (const Case& c : cases) {
        // The kind has to be one the catalogue knows, since its keyword is read straight from the
        // entry found.
        const auto* e = csvx::ExchangeCatalogue().FindKind(c.kind);
        const bool shares = std::string(c.kind) != "OwnerDefinitionCsv";
        std::vector<std::string> lines = {"\"" + e->keyword + "\",\"x\"", "\"\"", "\"\"", "\"\""};
        // Share files need a fifth head line. Without it the first record would be taken as part
        // of the head; with it in an owner file, the heading would stand where a record belongs.
        if (shares) lines.push_back("\"h\"");
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        // The passed-over lines have the five fields of a generator share, so they go only into
        // that file. They stand after the good records and must add nothing to the expected text.
        if (std::string(c.kind) == "GeneratorOwnershipCsv") lines.insert(lines.end(), passedOver.begin(), passedOver.end());
        ASSERT_EQ(Import(c.kind, WriteFile("round.csv", lines)), Outcome::Imported) << c.kind << ": "
                                                                                      << m_prompt.Messages().back();
        EXPECT_EQ(m_db.Scalar(c.query).AsText(), c.stored) << c.kind;
    }
}

TEST_F(OwnershipExchange, AFailingRecordLeavesEverythingAsItWas) {
    const std::string before = Dump();
    // The share "n/a" in small letters is not the "N/A" that passes a line over, so it is read as
    // a number and fails. In the second file the owner x fails in the same way.
    for (const auto& [kind, first, line] :
         {std::tuple{"BusLoadOwnershipCsv", "102,\"SOUTH\",2,\"IPP CO\",50", "101,\"NORTH\",1,\"UTIL\",\"n/a\""},
          std::tuple{"InterfaceOwnershipCsv", "5,\"IF_B\",2,\"IPP CO\",50", "4,\"IF_A\",x,\"UTIL\",5"}}) {
        const auto* e = csvx::ExchangeCatalogue().FindKind(kind);
        const std::string file = WriteFile("bad.csv", {"\"" + e->keyword + "\",\"x\"", "\"\"", "\"\"", "\"\"", "\"h\"",
                                                       first, line});
        EXPECT_EQ(Import(kind, file), Outcome::Failed) << kind;
        // Searching backwards from position 0 can match only at the start of the text, so this is
        // a test of how the message begins.
        EXPECT_EQ(m_prompt.Messages().back().rfind("System error:bad.csv line 7", 0), 0u) << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind;
    }
}

// A record with more than one field that does not convert is refused for
// the first the reader converts: the owner, the element's keys, the share.
TEST_F(OwnershipExchange, TheFirstFieldConvertedNamesTheFault) {
    // The share abc is bad in every line, so it would be named if it were converted early. The
    // first line names BusID because 1e10 is refused as a key although it is written as a number.
    // The second has a good key and a bad owner, and the third has a good contingency and owner
    // but the bad branch y.
    for (const auto& [kind, line, named] :
         {std::tuple{"BusLoadOwnershipCsv", "1e10,\"NORTH\",1,\"UTIL\",\"abc\"", "BusID"},
          std::tuple{"BusLoadOwnershipCsv", "101,\"NORTH\",x,\"UTIL\",\"abc\"", "OwnerID"},
          std::tuple{"ContingencyOwnershipCsv", "1,\"C\",y,1,\"A\",2,\"B\",\"1\",1,\"U\",\"abc\"", "BranchID"}}) {
        const auto* e = csvx::ExchangeCatalogue().FindKind(kind);
        const std::string file = WriteFile("bad.csv", {"\"" + e->keyword + "\",\"x\"", "\"\"", "\"\"", "\"\"", "\"h\"", line});
        const std::string before = Dump();
        EXPECT_EQ(Import(kind, file), Outcome::Failed) << line;
        const std::string shown = m_prompt.Messages().back();
        EXPECT_NE(shown.find(named), std::string::npos) << shown;
        // Finding the expected name is not enough, as a message could list several fields; the
        // share must not be mentioned at all.
        EXPECT_EQ(shown.find("Percentage"), std::string::npos) << shown;
        EXPECT_EQ(DumpDifference(before, Dump()), "") << line;
    }
}

// An owner name longer than the column's 50 characters is refused naming the
// file, line and column; a name of 50 characters is stored whole.
TEST_F(OwnershipExchange, OwnerNamesLongerThanTheColumnAreRefused) {
    const std::string head[] = {"\"OWNER_DEF\",\"x\"", "\"n\"", "\"\"", "\"h\""};
    // Exactly 50 characters, the longest name that is taken. The length read back below shows that
    // nothing was cut off.
    const std::string fits = WriteFile("o.csv", {head[0], head[1], head[2], head[3],
                                                 "7,\"" + std::string(50, 'x') + "\",\"IPP\""});
    ASSERT_EQ(Import("OwnerDefinitionCsv", fits), Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT length(Name) FROM Owner WHERE ID = 7").AsInt64(), 50);

    // Taken after the first import, so it contains owner 7. The failing file may neither remove
    // that owner nor add owner 8.
    const std::string before = Dump();
    const std::string tooLong = WriteFile("o.csv", {head[0], head[1], head[2], head[3], "8,\"A\",\"IPP\"",
                                                    "9,\"" + std::string(51, 'x') + "\",\"IPP\""});
    EXPECT_EQ(Import("OwnerDefinitionCsv", tooLong), Outcome::Failed);
    const std::string shown = m_prompt.Messages().back();
    EXPECT_EQ(shown.rfind("System error:o.csv line 6", 0), 0u) << shown;
    EXPECT_NE(shown.find("Name"), std::string::npos) << shown;
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// A share is written as its column holds it: seven significant digits for the
// single-precision generator and load-bus shares, in full for the
// double-precision ones.
TEST_F(OwnershipExchange, SharesAreWrittenWithThePrecisionOfTheirColumn) {
    // Each entry gives the kind, an update that sets a share with many digits, and the full line
    // the export should then contain. 33.3333333333 comes out as 33.33333 for generators and load
    // buses, while load areas, interfaces, nomograms and contingencies keep all digits given.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"GeneratorOwnershipCsv", "UPDATE Ownership_Gen SET Percentage = 33.3333333333 WHERE OwnerID = 1",
         "10,\"GEN_A\",1,\"UTIL\",33.33333"},
        {"BusLoadOwnershipCsv", "UPDATE Ownership_Bus SET Percentage = 33.3333333333", "102,\"SOUTH\",2,\"IPP CO\",33.33333"},
        {"LoadAreaOwnershipCsv", "UPDATE Ownership_LoadArea SET Percentage = 33.3333333333",
         "2,\"AREA2\",1,\"UTIL\",33.3333333333"},
        {"InterfaceOwnershipCsv", "UPDATE Ownership_Interface SET Percentage = 12.3456789012",
         "4,\"IF_A\",2,\"IPP CO\",12.3456789012"},
        {"NomogramOwnershipCsv", "UPDATE Ownership_Nomogram SET Percentage = 66.6666666667",
         "3,\"N1\",1,\"UTIL\",66.6666666667"},
        {"ContingencyOwnershipCsv", "UPDATE Ownership_Contingency SET Percentage = 0.123456789",
         "1,\"C1\",2,101,\"NORTH\",102,\"SOUTH\",\"2\",1,\"UTIL\",0.123456789"},
    };
    for (const auto& [kind, update, line] : cases) {
        // Each update changes only the table of its own kind, so the cases do not influence one
        // another.
        m_db.Execute(update);
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        const auto lines = FileLines(file);
        // The line may stand anywhere in the file; this checks how the number is written, not the
        // order of the records.
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << kind << "\n" << ReadFile(file);
    }
}

}  // namespace
}  // namespace tq::test
