// Nomograms: the list updated by name with new identifiers after the largest,
// and the items checked whole before they replace the definitions.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

// Drives the two nomogram kinds of the exchange catalogue against a small case that is rebuilt
// before each test. The general kind merges its records into NomogramList and keeps the good ones
// beside a bad one, while the definition kind swaps the whole of NomogramDef or leaves it alone. A
// test writes its input with File, runs Import or Export from the base fixture, then compares the
// outcome, the message box, the log and the tables. Steps inside one test share the database, so
// later expectations such as the next free identifier build on the imports before them.
class NomogramExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        // Identifiers 3 and 7 leave a gap, so a new nomogram numbered 8 proves that the largest is
        // followed and the gap is not filled. Bus 102 has a name but no PSSELoad row, which is why
        // SOUTH fails later as an item of type 2 while NORTH is accepted.
        m_db.ExecuteScript(
            "DELETE FROM NomogramList; DELETE FROM NomogramDef; DELETE FROM Generator; DELETE FROM Interface;"
            "DELETE FROM Bus; DELETE FROM PSSELoad; DELETE FROM LoadArea;"
            "INSERT INTO Generator (GeneratorKey, GeneratorName) VALUES (10, 'GEN_A'), (11, 'GEN_B');"
            "INSERT INTO Interface (InterfaceID, InterfaceName) VALUES (4, 'IF_A');"
            "INSERT INTO Bus (BusID, Name) VALUES (101, 'NORTH'), (102, 'SOUTH');"
            "INSERT INTO PSSELoad (BusID, LoadID) VALUES (101, '1');"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'AREA1');"
            "INSERT INTO NomogramList (ID, Name, Active, C, C2, Penalty, Penalty2) VALUES"
            " (3, 'N1', -1, 100, 110, 1000, 1100), (7, 'N2', 0, 5.5, 6, 0, 0);"
            "INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (3, 10, 0, 'GEN_A', 1),"
            " (3, 4, 1, 'IF_A', -0.5), (3, 101, 2, 'NORTH', 2), (7, 1, 3, 'AREA1', 1), (7, 11, 5, 'GEN_B', 0.25);");
    }
    std::string File(const char* name, const char* keyword, const std::vector<std::string>& records) {
        std::vector<std::string> lines{std::string("\"") + keyword + "\"", "\"header\""};
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile(name, lines);
    }
};

TEST_F(NomogramExchange, BothKindsReadBackTheirOwnFilesUnchanged) {
    for (const char* kind : {"NomogramGeneralCsv", "NomogramDefinitionCsv"}) {
        // Taken anew for each kind, so a difference is charged to the kind that caused it.
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file);
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    // Active -1 is written as YES and 0 as NO. C, C2, Penalty and Penalty2 follow in that order,
    // and no identifier is written, so the import has only the name to find its row by.
    EXPECT_EQ(FileLines(Path("NomogramGeneralCsv.csv")),
              (std::vector<std::string>{"\"NOMOGRAM_GENERAL\"",
                                        "\"Name\",\"Monitored\",\"Limit_UC\",\"Limit_ED\",\"Penalty_UC($/MWh)\","
                                        "\"Penalty_ED($/MWh)\"",
                                        "\"N1\",\"YES\",100,110,1000,1100", "\"N2\",\"NO\",5.5,6,0,0"}));
    const auto items = FileLines(Path("NomogramDefinitionCsv.csv"));
    // Two head lines and five definitions; the check stops the test before items[6] could be read
    // out of range.
    ASSERT_EQ(items.size(), 7u);
    // The item goes out as type and name without its ItemID 10, so the unchanged dump also shows
    // that the import finds the key again from the name.
    EXPECT_EQ(items[2], "\"N1\",0,\"GEN_A\",1");
    EXPECT_EQ(items[6], "\"N2\",5,\"GEN_B\",0.25");
}

TEST_F(NomogramExchange, GeneralUpdatesByNameAndNumbersNewOnesAfterTheLargest) {
    const std::string fifty(50, 'x');
    const std::string file = File("g.csv", "NOMOGRAM_GENERAL",
                                  {"\"N2\",\" yes \",1,2,3,4", "\"" + fifty + "\",\"NO\",0,0,0,0",
                                   "\"" + fifty + "y\",\"NO\",abc,0,0,0", "\"NEW\",\"NO\",9,9,9,9"});
    ASSERT_EQ(Import("NomogramGeneralCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().text, "Errors in importing! Do you want to see what went wrong?");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Nomogram");
    EXPECT_EQ(LogText(), "g.csv line 5: Nomogram Name is longer than 50 characters: " + fifty + "y\r\n");
    const auto rows = csvx::QueryRows(m_db, "SELECT ID, Name, Active, C, Penalty2 FROM NomogramList ORDER BY ID");
    // N1 and N2 from the set-up plus the two accepted new names, ordered by ID, so rows[1] is N2.
    ASSERT_EQ(rows.size(), 4u);
    // An update keeps the identifier, which the rows in NomogramDef refer to.
    EXPECT_EQ(rows[1][0].AsInt64(), 7);
    EXPECT_TRUE(rows[1][2].AsBool());
    EXPECT_EQ(rows[1][4].AsDouble(), 4);
    // Numbering goes on from 7 to 8, and NEW gets 9 because the refused record between them uses
    // up no number.
    EXPECT_EQ(rows[2][0].AsInt64(), 8);
    EXPECT_EQ(rows[2][1].AsText(), fifty);
    EXPECT_EQ(rows[3][0].AsInt64(), 9);
    EXPECT_FALSE(rows[3][2].AsBool());
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM NomogramDef").AsInt64(), 5);  // items untouched
    // A name is matched as written: with a blank before it, it is a new nomogram.
    ASSERT_EQ(Import("NomogramGeneralCsv", File("b.csv", "x NOMOGRAM_GENERAL x", {"\" N1\",\"NO\",1,1,1,1"})),
              Outcome::Imported)
        << m_prompt.Messages().back();
    // N1 keeps its limit of 100, and the name with the blank gets 10, the number after 9. The
    // ordered inner query fixes the order in which group_concat meets the rows.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ID || '|' || Name || '|' || C, ';') FROM (SELECT * FROM NomogramList "
                          "WHERE ID IN (3, 10) ORDER BY ID)")
                  .AsText(),
              "3|N1|100.0;10| N1|1.0");
    // Only YES (any case, blanks around) is Yes: Y, TRUE and -1 are No.
    for (const char* word : {"Y", "TRUE", "-1"}) {
        // Every row is set to true first, so the 0 read back must come from this import and not
        // from the word tried before.
        m_db.Execute("UPDATE NomogramList SET Active = -1");
        EXPECT_EQ(Import("NomogramGeneralCsv",
                         File("y.csv", "NOMOGRAM_GENERAL", {"\"N2\",\"" + std::string(word) + "\",9,9,9,9"})),
                  Outcome::Imported)
            << word;
        EXPECT_EQ(m_db.Scalar("SELECT Active FROM NomogramList WHERE Name = 'N2'").AsInt64(), 0) << word;
    }
}

TEST_F(NomogramExchange, DefinitionReplacesEverythingOnlyWhenEveryRecordResolves) {
    const std::string before = Dump();
    const std::string bad = File("d.csv", "NOMOGRAM",
                                 {"\"N1\",0,\"gen_a\",2", "\"N1\",1,\" IF_A\",1", "\"N9\",5,\"x\",1", "\"N1\",2,\"SOUTH\",1"});
    // Nothing is stored: the import ends as refused.
    ASSERT_EQ(Import("NomogramDefinitionCsv", bad, {MsgResult::No}), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().text, "Errors in importing! Data were not imported. Please correct records at "
                                            "first. Do you want to see what went wrong?");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    const auto log = FileLines(Path("Import_Log.txt"));
    // One heading line and one line for each of the three refused records.
    ASSERT_EQ(log.size(), 4u);  // " IF_A" names no interface: a blank inside the quotes counts
    EXPECT_EQ(log[0], "NomogramID    NomogramName  ItemID        ItemName      ItemC         : Error description");
    // The 53 characters end just after the nomogram name, which leaves the padded fields out of
    // the comparison. Column 3 is the item name; an unknown nomogram is reported at column 1
    // instead.
    EXPECT_EQ(log[1].substr(0, 53), "d.csv line 4, column 3: Error is found in record: N1 ");
    // Counted from the word Error, the text up to N9 is 28 characters, exactly two zones, so the
    // next field starts a full zone later, at 42, after 14 blanks. The 5 and the x take one
    // character each and need 13 blanks to fill theirs.
    EXPECT_EQ(log[2], "d.csv line 5, column 1: Error is found in record: N9" + std::string(14, ' ') + "5" + std::string(13, ' ') +
                          "x" + std::string(13, ' ') + "1");  // each item at the next 14-column zone
    EXPECT_EQ(log[3].substr(0, 53), "d.csv line 6, column 3: Error is found in record: N1 ");

    // Line 1 need only hold the keyword: a general file passes the item
    // reader's keyword test, another file does not; a failing number leaves
    // all as it was.
    EXPECT_EQ(Import("NomogramDefinitionCsv", File("o.csv", "BRANCH", {})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "The selected import file is not in proper format.");
    for (const char* keyword : {"NOMOGRAM", "NOMOGRAM_GENERAL"}) {
        EXPECT_EQ(Import("NomogramDefinitionCsv", File("n.csv", keyword, {"\"N1\",0,\"GEN_A\",x"})), Outcome::Failed);
        EXPECT_EQ(m_prompt.Messages().back(),
                  "System error:n.csv line 3, ItemCoefficient: Type mismatch: 'x' is not a number");
    }
    // Covers the keyword refusal and both conversion errors at once, since none of them may have
    // touched the tables.
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // An item type outside 0 to 5 only needs its nomogram: it is stored
    // without an item.
    const std::string good = File("ok.csv", "NOMOGRAM", {"\"N1\",0,\"gen_a\",2", "\"N2\",3,\"area1\",-1",
                                                       "\"N2\",6,\"whatever\",1.5"});
    ASSERT_EQ(Import("NomogramDefinitionCsv", good), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Nomogram Definition");
    const auto rows = csvx::QueryRows(m_db, "SELECT ID, ItemID, Type, ItemName, ItemC FROM NomogramDef ORDER BY rowid");
    // The five definitions of the set-up are gone, including those of N1 that the file does not
    // mention. Ordering by rowid gives the rows in the order of the file.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1].AsInt64(), 10);
    EXPECT_EQ(rows[0][3].AsText(), "GEN_A");  // the name as the case writes it
    // N2 is stored as its identifier 7, and area1 as load area 1.
    EXPECT_EQ(rows[1][0].AsInt64(), 7);
    EXPECT_EQ(rows[1][1].AsInt64(), 1);
    EXPECT_EQ(rows[2][0].AsInt64(), 7);
    EXPECT_TRUE(rows[2][1].IsNull());
    EXPECT_EQ(rows[2][3].AsText(), "N/A");  // the column's default
    EXPECT_EQ(rows[2][4].AsDouble(), 1.5);
    // An item given twice is stored twice; a file of its two head lines
    // alone empties every definition.
    ASSERT_EQ(Import("NomogramDefinitionCsv", File("two.csv", "NOMOGRAM", {"\"N1\",0,\"gen_a\",2", "\"N1\",0,\"gen_a\",2"})),
              Outcome::Imported)
        << m_prompt.Messages().back();
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM NomogramDef").AsInt64(), 2);
    // With no records there is none that could fail to resolve, so the replacement goes ahead with
    // an empty set.
    ASSERT_EQ(Import("NomogramDefinitionCsv", File("head.csv", "NOMOGRAM", {})), Outcome::Imported)
        << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM NomogramDef").AsInt64(), 0);
}

}  // namespace
}  // namespace tq::test
