// Contingencies: the list with its flags, and the branch outages behind the
// branch check that refuses a file naming a branch the case does not have.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>
#include <tuple>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

// Seeds a small case of three buses, three branches and two contingencies for the branch-outage,
// name and N-1 tests, and supplies a writer for branch-outage files plus a compact reading of the
// stored outages. The fixtures further down extend SetUp with their own tables, so a change to
// this seed also shifts the expected strings in their tests.
class ContingencyExchange : public CsvxCase {
protected:
    void SetUp() override {
        // The base fixture's SetUp has to come first because the script below already works on
        // m_db.
        CsvxCase::SetUp();
        // The tables are emptied before the rows go in, so that nothing but these rows can show up
        // in the expected strings. In the flag columns -1 stands for yes and 0 for no. Contingency
        // 1 has two outages of OutageType 2, which name branches; contingency 5 has one of
        // OutageType 1, whose BranchID column holds a generator key, 10. Branch 2 has blanks
        // around its circuit on purpose: exports must keep them, and imports must still match it
        // from a plain "1".
        m_db.ExecuteScript(
            "DELETE FROM Contingency; DELETE FROM ContingencyDefinition; DELETE FROM Branch; DELETE FROM Bus;"
            "INSERT INTO Bus (BusID, Name, BaseKV) VALUES (101, 'NORTH', 230), (102, 'SOUTH', 230), (103, 'EAST', 138);"
            "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) VALUES (1, 101, 102, '1'), (2, 102, 103, ' 1 '),"
            " (3, 101, 103, '2');"
            "INSERT INTO Contingency (ID, Name, Active, Commitment, Dispatch, MaxLimit) VALUES"
            " (1, 'C1', -1, -1, 0, 12.5), (5, 'UNIT ONLY', 0, -1, -1, 0);"
            "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, Status, OutageType, LoadID) VALUES"
            " (1, 2, 0, 2, 'NA'), (1, 1, 0, 2, 'NA'), (5, 10, 0, 1, 'NA');");
    }
    std::string Outages(const std::vector<std::string>& records) {
        std::vector<std::string> lines{"\"CONTINGENCY\",\"x\""};
        for (int i = 0; i < 5; ++i) lines.push_back("\"\",\"note\"");
        lines.push_back("\"\",\"\",\"Branch\"");
        lines.push_back("\"header\"");
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile("BranchOutageDefinition.csv", lines);
    }
    // Prints each stored outage as contingency:element:type followed by a blank, sorted, so that a
    // whole table compares as one string. The seed gives "1:1:2 1:2:2 5:10:1 ". LoadID is left
    // out, so two loads at the same bus print as identical entries.
    std::string Definitions() {
        std::string out;
        for (const auto& r : csvx::QueryRows(m_db, "SELECT ContingencyID, BranchID, OutageType FROM "
                                                   "ContingencyDefinition ORDER BY ContingencyID, BranchID"))
            out += r[0].AsText() + ":" + r[1].AsText() + ":" + r[2].AsText() + " ";
        return out;
    }
};

TEST_F(ContingencyExchange, BothKindsReadBackTheirOwnFilesUnchanged) {
    for (const char* kind : {"ContingencyNameCsv", "BranchOutageDefinitionCsv"}) {
        // Taken anew for each kind, so that a difference is charged to the kind whose file was
        // just read back.
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file) << LogText();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    const auto names = FileLines(Path("ContingencyNameCsv.csv"));
    // Five head lines and the two seeded contingencies make seven, so index 5 is the first record.
    // The flags -1, -1, 0 come out as YES, YES, NO.
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[5], "1,\"C1\",\"YES\",\"YES\",\"NO\",12.5");
    const auto outages = FileLines(Path("BranchOutageDefinitionCsv.csv"));
    // Eight head lines and the two branch outages of contingency 1 make ten. The unit outage of
    // contingency 5 is no branch outage and must not add a line.
    ASSERT_EQ(outages.size(), 10u);
    EXPECT_EQ(outages[6], "\"\",\"\",\"Branch\",\"Branch\",\"Branch\",\"Branch\",\"Branch\",\"Branch\",\"Branch\","
                          "\"Branch\"");
    // Branch 2 comes first, as in the seed, which inserts its outage ahead of that of branch 1.
    // The circuit is written with its stored blanks; trimming it here would make the file differ
    // from the case.
    EXPECT_EQ(outages[8], "1,\"C1\",230,138,0,102,\"SOUTH\",103,\"EAST\",\" 1 \",\"NA\"");
}

// MaxLimit is a single: seven significant digits written and stored.
// The outage, substitute-bus and nomogram item readers show their bar (maximum 100) once the
// file is chosen: a file of another kind is refused over it, then it is hidden.
TEST_F(ContingencyExchange, OutageAndNomogramItemReadersShowTheirBarFromTheChoiceOfTheFile) {
    // Each reader is paired with the exact text of its refusal, because the nomogram reader words
    // it differently from the other three.
    const std::pair<const char*, const char*> cases[] = {
        {"GeneratorOutageDefinitionCsv", "Selected file is not in the proper format!"},
        {"LoadOutageDefinitionCsv", "Selected file is not in the proper format!"},
        {"GeneratorSubstituteBusListCsv", "Selected file is not in the proper format!"},
        {"NomogramDefinitionCsv", "The selected import file is not in proper format."},
    };
    for (const auto& [kind, message] : cases) {
        std::vector<std::pair<csvx::ProgressState, std::string>> seen;  // the bar, the last box before it
        // Each report of the bar is stored together with the box that was last on screen at that
        // moment, which is how the order of bar and box can be checked afterwards. The callback
        // refers to this turn's list, so every turn has to install its own before it imports.
        m_env.progress = [&](const csvx::ProgressState& state) {
            seen.emplace_back(state, m_prompt.Messages().empty() ? std::string() : m_prompt.Messages().back());
        };
        const std::string before = Dump();
        const std::string other = WriteFile("other.csv", {"\"OTHER\",\"x\"", "a", "b", "c", "d", "e", "f", "h"});
        EXPECT_EQ(Import(kind, other), Outcome::Failed) << kind;
        EXPECT_EQ(m_prompt.Messages().back(), message) << kind;
        // At least one report for showing and one for hiding are needed. The check is an ASSERT
        // because front() and back() below must not be called on an empty list.
        ASSERT_GE(seen.size(), 2u) << kind;
        EXPECT_TRUE(seen.front().first.visible) << kind;
        EXPECT_EQ(seen.front().first.maximum, 100) << kind;
        // Three of the kinds share one refusal text, so on the second and third turn this also
        // requires that the previous turn's refusal is no longer the last box when the bar first
        // appears.
        EXPECT_NE(seen.front().second, message) << kind;  // shown before the refusal
        EXPECT_FALSE(seen.back().first.visible) << kind;
        EXPECT_EQ(seen.back().second, message) << kind;  // hidden after it
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind;
    }
}

TEST_F(ContingencyExchange, MaxLimitTravelsAsASingle) {
    // The value has more digits than a single can hold. In seven significant digits 123.456789012
    // becomes 123.4568, three before the point and four after it.
    m_db.Execute("UPDATE Contingency SET MaxLimit = 123.456789012 WHERE ID = 1");
    const std::string file = Path("ContingencyNameCsv.csv");
    ASSERT_EQ(Export("ContingencyNameCsv", file), Outcome::Exported);
    EXPECT_EQ(FileLines(file)[5], "1,\"C1\",\"YES\",\"YES\",\"NO\",123.4568");
    ASSERT_EQ(Import("ContingencyNameCsv", file), Outcome::Imported) << m_prompt.Messages().back();
    // The import stores the number as the file gives it, so the digits lost in the export do not
    // come back.
    EXPECT_EQ(m_db.Scalar("SELECT MaxLimit FROM Contingency WHERE ID = 1").AsText(), "123.4568");
    // A limit without a value is written #NULL# and reads back without one.
    m_db.Execute("UPDATE Contingency SET MaxLimit = NULL WHERE ID = 1");
    ASSERT_EQ(Export("ContingencyNameCsv", file), Outcome::Exported);
    EXPECT_EQ(FileLines(file)[5], "1,\"C1\",\"YES\",\"YES\",\"NO\",#NULL#");
    ASSERT_EQ(Import("ContingencyNameCsv", file), Outcome::Imported) << m_prompt.Messages().back();
    // An empty limit field is read as 0 in the test below; #NULL# is the text that restores a
    // missing limit, so the two must stay distinct.
    EXPECT_TRUE(m_db.Scalar("SELECT MaxLimit FROM Contingency WHERE ID = 1").IsNull());
}

TEST_F(ContingencyExchange, NamesReplaceTheListTakeOnlyYesAsYesAndReadLimitsByTheirLeadingNumber) {
    // A limit is the number its text begins with, blanks anywhere left out.
    for (const auto& [text, limit] : {std::pair{"12.5MW", 12.5}, std::pair{"1 000", 1000.0}, std::pair{"abc", 0.0}}) {
        const std::string lead = WriteFile("lead.csv", {"\"CONTINGENCY_NAME\",\"x\"", "\"\",\"n\"", "\"\",\"n\"",
                                                        "\"\",\"n\"", "\"header\"",
                                                        "2,\"A\",\"NO\",\"NO\",\"NO\",\"" + std::string(text) + "\""});
        ASSERT_EQ(Import("ContingencyNameCsv", lead), Outcome::Imported) << text;
        EXPECT_EQ(m_db.Scalar("SELECT MaxLimit FROM Contingency WHERE ID = 2").AsDouble(), limit) << text;
    }
    // The five records differ in how flags, limits and numbers are written. The last has only
    // blanks for its number and is passed over without turning the outcome into Rejected.
    const std::string file = WriteFile(
        "ContingencyName.csv",
        {"\"CONTINGENCY_NAME\",\"x\"", "\"\",\"n\"", "\"\",\"n\"", "\"\",\"n\"", "\"header\"",
         "2,\" A \",\" yes \",\"no\",\"NO\",\"12.5\"", "3,\"B\",\"NO\",\"YES\",\"Yes\",\"1000\"",
         "4,\"C\",\"Y\",\"TRUE\",\"-1\",\"\"", "6,\"D\",\"NO\",\"NO\",\"NO\",\"0\"", "\"  \",\"skipped\",\"YES\",\"YES\",\"YES\",1"});
    ASSERT_EQ(Import("ContingencyNameCsv", file), Outcome::Imported);
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Contingency Name");
    const auto rows = csvx::QueryRows(m_db, "SELECT ID, Name, Active, Commitment, Dispatch, MaxLimit FROM Contingency "
                                            "ORDER BY ID");
    // Contingencies 2, 3, 4 and 6 remain. The seeded 1 and 5 are gone because the list is
    // replaced, not merged, and the record with the blank number added nothing.
    ASSERT_EQ(rows.size(), 4u);
    // The file has " A " inside the quotes; the blanks around a name are cut off before it is
    // stored.
    EXPECT_EQ(rows[0][1].AsText(), "A");
    EXPECT_TRUE(rows[0][2].AsBool());
    EXPECT_FALSE(rows[0][3].AsBool());
    EXPECT_FALSE(rows[0][4].AsBool());
    EXPECT_FALSE(rows[1][2].AsBool());
    EXPECT_TRUE(rows[1][4].AsBool());
    // YES in any case with blanks around is Yes; any other text (Y, TRUE, -1) is No.
    for (int c = 2; c <= 4; ++c) EXPECT_FALSE(rows[2][c].AsBool()) << c;
    EXPECT_EQ(rows[0][5].AsDouble(), 12.5);
    EXPECT_EQ(rows[1][5].AsDouble(), 1000);
    // The limit of contingency 4 is an empty text, which counts as 0 and not as a missing value.
    EXPECT_EQ(rows[2][5].AsDouble(), 0);
    EXPECT_EQ(rows[3][5].AsDouble(), 0);
    // Only the contingencies are replaced: the outages keep their contingency
    // numbers, also those of numbers the file no longer gives.
    EXPECT_EQ(Definitions(), "1:1:2 1:2:2 5:10:1 ");
    // The counter goes on after the explicit identifiers.
    m_db.Execute("INSERT INTO Contingency (Name) VALUES ('next')");
    // The highest number in the file is 6, so a row inserted without a number has to receive a
    // larger one.
    EXPECT_GT(m_db.Scalar("SELECT ID FROM Contingency WHERE Name = 'next'").AsInt64(), 6);
}

TEST_F(ContingencyExchange, TheBranchCheckRefusesASwappedBranchBeforeAnythingChanges) {
    const std::string before = Dump();
    // Both records name the same two buses and circuit. The first matches branch 1, which runs
    // from 101 to 102; the second has the ends exchanged and matches nothing, so the direction of
    // a branch counts in this check.
    const std::string file = Outages({"1,\"C1\",230,230,0,101,\"NORTH\",102,\"SOUTH\",\"1\",\"NA\"",
                                      "1,\"C1\",230,230,0,102,\"SOUTH\",101,\"NORTH\",\"1\",\"NA\""});
    // The queued No answers the question whether to open the log file.
    EXPECT_EQ(Import("BranchOutageDefinitionCsv", file, {MsgResult::No}), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().text, "Error was found from import file. Import is terminated.\r\nOpen log file?");
    EXPECT_EQ(LogText(), "BranchOutageDefinition.csv line 10, column 6: 1,\"C1\",230,230,0,102,\"SOUTH\",101,\"NORTH\",\"1\",\"NA\": Branch "
              "cannot be found.\r\n");
    // The first record was good, yet it leaves no trace: one branch that is not found refuses the
    // whole file.
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(ContingencyExchange, BranchOutagesReplaceEveryBranchOutageAndLogRejectedRecords) {
    // Every record names a branch the case has, from bus to bus and by circuit, so the file gets
    // past the branch check and the record checks are what is tested here. The outcome is
    // Rejected, but unlike a Failed import it keeps the records that passed.
    const std::string file = Outages({
        "7,\"NEW\",230,230,0,101,\"NORTH\",103,\"EAST\",\"2\",\"NA\"",  // creates contingency 7
        "7,\"NEW\",230,230,0,101,\"NORTH\",103,\"EAST\",\"2\",\"NA\"",  // counted already
        "8,\"LT1\",230,230,1,101,\"NORTH\",102,\"SOUTH\",\"1\",\"NA\"",  // line type 1: contingency, no outage
        "1,\"C1\",230,230,0,101,\"\",102,\"SOUTH\",\"1\",\"NA\"",         // blank from-bus name
        "x,\"C1\",230,230,0,101,\"NORTH\",102,\"SOUTH\",\"1\",\"NA\"",    // not a number
        "1,\"C1\",230,230,0,102,\"SOUTH\",103,\"EAST\",\"1\",\"NA\"",
    });
    ASSERT_EQ(Import("BranchOutageDefinitionCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().text, "Errors in importing! Do you want to see what went wrong?");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Contingency Definition");
    // All earlier branch outages were dropped first, and 1:1:2 does not return because its record
    // has a blank bus name. 1:2:2 comes from the last record, whose circuit "1" matches the stored
    // " 1 ". 7:3:2 appears once although the file gives it twice, and the unit outage 5:10:1 is
    // untouched.
    EXPECT_EQ(Definitions(), "1:2:2 5:10:1 7:3:2 ");
    // The three columns run together: the name NEW, Active as -1 and MaxLimit as 0.0. A
    // contingency created by this import is therefore active and has a limit of zero.
    EXPECT_EQ(m_db.Scalar("SELECT Name || Active || MaxLimit FROM Contingency WHERE ID = 7").AsText(), "NEW-10.0");
    // A record refused for its line type still makes its contingency.
    EXPECT_EQ(m_db.Scalar("SELECT Name || Active || MaxLimit FROM Contingency WHERE ID = 8").AsText(), "LT1-10.0");
    const auto log = FileLines(Path("Import_Log.txt"));
    // One heading line and four refused records. The first and the last of the six records were
    // accepted and are not logged.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].substr(0, 28), "ContingencyID ContingencyNam");
    EXPECT_NE(log[1].find("NA: This line was already counted as an outage line for this contingency!"), std::string::npos);
    EXPECT_NE(log[2].find("NA: Unknown line type!"), std::string::npos);
    EXPECT_NE(log[3].find(": LineType, FromBusName,ToBusName or CKT not defined!"), std::string::npos);
    EXPECT_NE(log[4].find(": ContingencyID must be a number!"), std::string::npos);

    // The head lines alone remove every branch outage; the unit's outage stays.
    ASSERT_EQ(Import("BranchOutageDefinitionCsv", Outages({})), Outcome::Imported);
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    // The contingencies themselves are not asked for here; what has to survive is the outage of
    // another type, which this file kind does not own.
    EXPECT_EQ(Definitions(), "5:10:1 ");
    // Also where that leaves active contingencies without any outage.
    m_db.ExecuteScript("DELETE FROM ContingencyDefinition;"
                       "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (1, 2, 2);");
    ASSERT_EQ(Import("BranchOutageDefinitionCsv", Outages({})), Outcome::Imported);
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    EXPECT_EQ(Definitions(), "");
}

TEST_F(ContingencyExchange, AFailingRecordLeavesEverythingAsItWas) {
    const std::string before = Dump();
    // The first record is valid and would create contingency 9 with an outage of branch 3. The
    // second gives a contingency number far beyond 32 bits, which is an error of the import and
    // not a logged rejection, so the work already done for contingency 9 has to be undone as well.
    EXPECT_EQ(Import("BranchOutageDefinitionCsv",
                     Outages({"9,\"N\",230,230,0,101,\"NORTH\",103,\"EAST\",\"2\",\"NA\"",
                              "99999999999,\"C1\",230,230,0,101,\"NORTH\",102,\"SOUTH\",\"1\",\"NA\""})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:BranchOutageDefinition.csv line 10", 0), 0u)
        << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    m_db.ExecuteScript("DELETE FROM Bus;");
    // A second dump is needed because emptying the bus table has itself changed the case since the
    // first one.
    const std::string noBuses = Dump();
    EXPECT_EQ(Import("BranchOutageDefinitionCsv", Outages({"1,\"C1\",230,230,0,101,\"NORTH\",102,\"SOUTH\",\"1\",\"NA\""})),
              Outcome::Failed);
    // The box names both tables whichever of them is empty; here the branches are still in place.
    EXPECT_EQ(m_prompt.Messages().back(), "At least one of the following tables is empty! Import cannot proceed!\r\n"
                                          "'Branch', 'Bus'");
    EXPECT_EQ(DumpDifference(noBuses, Dump()), "");
}

// The branch check searches the case's branches: with none at all a data line
// fails the import, and the case stays as it was.
TEST_F(ContingencyExchange, TheBranchCheckOfACaseWithoutBranchesFails) {
    m_db.ExecuteScript("DELETE FROM Branch;");
    const std::string before = Dump();
    EXPECT_EQ(Import("BranchOutageDefinitionCsv",
                     Outages({"1,\"C1\",230,230,0,101,\"NORTH\",102,\"SOUTH\",\"1\",\"NA\""})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(),
              "System error:BranchOutageDefinition.csv line 9, Branch: the table holds no branch to search");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Contingency Definition");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// The branch check reads line 1 before anything: an empty file is the
// error report, not a file of another kind.
TEST_F(ContingencyExchange, AnEmptyBranchFileIsTheErrorReport) {
    const std::string before = Dump();
    // The file exists but has no lines at all, so reading its first line already runs past the
    // end.
    EXPECT_EQ(Import("BranchOutageDefinitionCsv", WriteFile("e.csv", {})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:", 0), 0u) << m_prompt.Messages().back();
    EXPECT_NE(m_prompt.Messages().back().find("Input past end of file"), std::string::npos) << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Contingency Definition");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// The base voltages of the branch-outage file are singles, whichever way the
// rows are joined (in memory, or by the database when an identifier is no
// whole number).
TEST_F(ContingencyExchange, BranchOutageBaseVoltagesAreSingles) {
    // This is the single nearest to 13.8, widened to a double. Written with seven significant
    // digits it is 13.8 again; written as a double it would drag the extra digits into the file.
    m_db.Execute("UPDATE Bus SET BaseKV = 13.800000190734863 WHERE BusID = 103");
    // The first turn adds nothing and has whole branch numbers throughout. The second adds branch
    // 7.5, which brings in the join made by the database. That branch has no outage, so both turns
    // must give the same ten lines.
    for (const char* extra : {"", "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) VALUES (7.5, 101, 103, '7');"}) {
        SCOPED_TRACE(extra);
        m_db.ExecuteScript(extra);
        const std::string file = Path("outages.csv");
        ASSERT_EQ(Export("BranchOutageDefinitionCsv", file), Outcome::Exported);
        const auto lines = FileLines(file);
        ASSERT_EQ(lines.size(), 10u) << ReadFile(file);
        // Branch 2 ends at bus 103, so the changed voltage is the second of the two in this
        // record.
        EXPECT_EQ(lines[8], "1,\"C1\",230,13.8,0,102,\"SOUTH\",103,\"EAST\",\" 1 \",\"NA\"");
    }
}

TEST_F(ContingencyExchange, AnEmptyLineAmongTheBranchLinesStopsTheImport) {
    const std::string before = Dump();
    const std::string file = Outages({"1,\"C1\",230,230,0,101,\"NORTH\",102,\"SOUTH\",\"1\",\"NA\"", "",
                                      "1,\"C1\",230,230,0,101,\"NORTH\",103,\"EAST\",\"2\",\"NA\""});
    EXPECT_EQ(Import("BranchOutageDefinitionCsv", file), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Contingency Definition");
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:BranchOutageDefinition.csv line 10", 0), 0u)
        << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// Adds generators and loads to the case for the readers and writers of generator outages, load
// outages and substitute buses, and supplies files with the head these three kinds have in common.
class OutageExchange : public ContingencyExchange {
protected:
    void SetUp() override {
        ContingencyExchange::SetUp();
        // The load outage shows how the outage table is shared: for OutageType 4 the BranchID
        // column holds a bus number, 101, and LoadID tells which load of that bus is meant. The
        // seeded unit outage of contingency 5 refers to generator 10, GEN_A, which exists from
        // here on.
        m_db.ExecuteScript(
            "DELETE FROM Generator; DELETE FROM PSSELoad;"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID) VALUES (10, 'GEN_A', 101), (11, 'GEN_B', 102);"
            "INSERT INTO PSSELoad (BusID, LoadID) VALUES (101, '1'), (101, '2');"
            "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, Status, OutageType, LoadID) VALUES"
            " (1, 101, 0, 4, '2');");
    }
    std::string File(const char* keyword, const std::vector<std::string>& records) {
        std::vector<std::string> lines{std::string("\"") + keyword + "\",\"x\"", "\"\",\"n\"", "\"\",\"n\"",
                                       "\"\",\"n\"", "\"\"", "\"header\""};
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile("outages.csv", lines);
    }
};

TEST_F(OutageExchange, BothKindsReadBackTheirOwnFilesUnchanged) {
    for (const char* kind : {"GeneratorOutageDefinitionCsv", "LoadOutageDefinitionCsv"}) {
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file) << LogText();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    // Index 6 follows the six head lines. The unit's key is taken from the BranchID column, and
    // the unit's name and the bus data are looked up through it.
    EXPECT_EQ(FileLines(Path("GeneratorOutageDefinitionCsv.csv"))[6], "5,\"UNIT ONLY\",\"GEN_A\",10,\"NORTH\",101,230");
    EXPECT_EQ(FileLines(Path("LoadOutageDefinitionCsv.csv"))[6], "1,\"C1\",101,\"NORTH\",\"2\"");
}

TEST_F(OutageExchange, RecordsAreCheckedOneByOneAndNeverCreateContingencies) {
    // The fourth record is wrong in its contingency, its unit and its bus at once, and gets a log
    // line for each, where the branch-outage reader would have created contingency 9.
    const std::string units = File("GENERATOR_OUTAGE_DEFINITION",
                                   {"1,\"C1\",\"GEN_B\",11,\"\",101,0",      // another bus than the unit's: imported
                                    "1,\"C1\",\"GEN_B\",11,\"\",101,0",      // the same again: passed over
                                    "1,\"C1\",\"X\",1,\"\",101,0",           // a branch key of the contingency, a unit type
                                    "9,\"C9\",\"X\",99,\"\",999,0",          // three lines
                                    "x,\"C1\",\"GEN_B\",11,\"\",101,0"});
    ASSERT_EQ(Import("GeneratorOutageDefinitionCsv", units, {MsgResult::No}), Outcome::Rejected);
    // 1:11:1 is stored once for its two equal records. The former unit outage 5:10:1 is gone
    // because the generator outages are replaced as a whole, while the branch outages and the load
    // outage of contingency 1 remain.
    EXPECT_EQ(Definitions(), "1:1:2 1:2:2 1:11:1 1:101:4 ");
    const auto log = FileLines(Path("Import_Log.txt"));
    // One heading, one line for the third record, three for the fourth and one for the fifth. The
    // repeated second record leaves no line, unlike a repeat in the branch-outage file, which is
    // logged.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_NE(log[1].find(": GeneratorKey can't be found!"), std::string::npos);  // key 1 is no unit
    EXPECT_NE(log[2].find("0: ContingencyID can't be found!"), std::string::npos);
    EXPECT_NE(log[3].find(": GeneratorKey can't be found!"), std::string::npos);
    EXPECT_NE(log[4].find(": BusID can't be found!"), std::string::npos);
    EXPECT_NE(log[5].find(": ContingencyID must be a number!"), std::string::npos);
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Contingency WHERE ID = 9").AsInt64(), 0);

    // Bus 101 has loads 1 and 2, and " 1 " finds the first of them once its blanks are cut off.
    // Bus 102 exists but has no load, so the third record is refused for the load and not for the
    // bus.
    const std::string loads = File("LOAD_OUTAGE_DEFINITION", {"5,\"U\",101,\"NORTH\",\" 1 \"", "5,\"U\",101,\"NORTH\",\"2\"",
                                                               "5,\"U\",102,\"SOUTH\",\"1\""});
    ASSERT_EQ(Import("LoadOutageDefinitionCsv", loads, {MsgResult::No}), Outcome::Rejected);
    // The two equal entries are the two loads of bus 101, which differ only in LoadID. The seeded
    // load outage of contingency 1 has been replaced.
    EXPECT_EQ(Definitions(), "1:1:2 1:2:2 1:11:1 5:101:4 5:101:4 ");
    EXPECT_NE(LogText().find(": Load cannot be found!"), std::string::npos);
    // Tells the two loads apart and shows that the first was stored as 1, without the blanks the
    // file had around it.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(LoadID) FROM ContingencyDefinition WHERE OutageType = 4").AsText(), "1,2");
}

TEST_F(OutageExchange, GeneratorFieldsReadAsNumbersWithBlanksAndExponents) {
    struct Case {
        std::string record;
        const char* result;  // the stored outages of contingency 5, or the log's message
    };
    // In the first case " 5 " is 5, " 1E1 " is 10 and "+101.0" is 101. An empty field or #NULL# is
    // no number and refuses the record, except for the voltage at the end, which may be empty. In
    // the last two cases 10.5 and 9.5 both become 10, the even neighbour, while 5.4 and 101.4
    // become 5 and 101.
    const std::vector<Case> cases{
        {" 5 ,\"U\",\"G\", 1E1 ,\"\",+101.0,0", "5:10:1 "},
        {"5,\"U\",\"G\",11,\"\",102,", "5:11:1 "},  // BasekV is only for the log
        {",\"U\",\"G\",11,\"\",102,0", ": ContingencyID must be a number!"},
        {"5,\"U\",\"G\",#NULL#,\"\",102,0", ": GeneratorKey must be a number!"},
        {"5,\"U\",\"G\",11,\"\",,0", ": BusID must be a number!"},
        // A fraction goes to the nearest whole number, a half to the even one.
        {"5,\"U\",\"G\",10.5,\"\",101,0", "5:10:1 "},
        {"5.4,\"U\",\"G\",9.5,\"\",101.4,0", "5:10:1 "},
    };
    for (const Case& c : cases) {
        const std::string file = File("GENERATOR_OUTAGE_DEFINITION", {c.record});
        // A message starts with a colon and a stored outage with a digit, so the first character
        // tells which of the two outcomes the case expects.
        const bool logged = c.result[0] == ':';
        // An answer is queued only where records are refused, since that is when the import asks
        // whether the log should be shown.
        ASSERT_EQ(logged ? Import("GeneratorOutageDefinitionCsv", file, {MsgResult::No})
                         : Import("GeneratorOutageDefinitionCsv", file),
                  logged ? Outcome::Rejected : Outcome::Imported)
            << c.record << ": " << m_prompt.Messages().back();
        if (logged)
            EXPECT_NE(LogText().find(c.result), std::string::npos) << c.record << "\n" << LogText();
        else
            EXPECT_EQ(csvx::QueryRows(m_db, "SELECT group_concat(ContingencyID || ':' || BranchID || ':' || OutageType, "
                                            "' ') || ' ' FROM ContingencyDefinition WHERE ContingencyID = 5")[0][0]
                          .AsText(),
                      c.result);
    }

    // The bus's BasekV, a single, is written in its seven-digit form.
    m_db.Execute("UPDATE Bus SET BaseKV = ?1 WHERE BusID = 101", {static_cast<double>(13.8f)});
    m_db.Execute("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType, LoadID) VALUES (5, 10, 1, 'NA')");
    ASSERT_EQ(Export("GeneratorOutageDefinitionCsv", Path("g.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("g.csv"))[6], "5,\"UNIT ONLY\",\"GEN_A\",10,\"NORTH\",101,13.8");
}

TEST_F(OutageExchange, SubstituteBusesRoundTripAndTheFirstRecordOfAPairWins) {
    m_db.ExecuteScript("DELETE FROM ContingencyBusList;"
                       "INSERT INTO ContingencyBusList (ContingencyID, BusID, Weight) VALUES (5, 102, 0.75), (5, 101, 0.25),"
                       " (1, 999, 1);");
    const std::string file = Path("subst.csv");
    ASSERT_EQ(Export("GeneratorSubstituteBusListCsv", file), Outcome::Exported);
    const auto lines = FileLines(file);
    // Six head lines and two rows. The order is that of the seed, so bus 102 with its weight of
    // 0.75 comes first.
    ASSERT_EQ(lines.size(), 8u);  // the row of a missing bus is not written
    EXPECT_EQ(lines[6], "5,\"UNIT ONLY\",\"SOUTH\",102,230,0.75");
    // The row for bus 999 is not in the file and would be lost when the import replaces the list.
    // It has to go before the dump is taken, or the comparison would show a difference that is no
    // error of the round trip.
    m_db.ExecuteScript("DELETE FROM ContingencyBusList WHERE BusID = 999;");
    const std::string written = Dump();
    ASSERT_EQ(Import("GeneratorSubstituteBusListCsv", file), Outcome::Imported);
    EXPECT_EQ(DumpDifference(written, Dump()), "");

    // The first two records give the same contingency and bus with different weights. The third
    // has a weight that is no number, and the fourth names neither a known contingency nor a known
    // bus.
    const std::string pairs = File("GENERATOR_OUTAGE_BUSLIST",
                                   {"1,\"C1\",\"\",101,0,0.4", "1,\"C1\",\"\",101,0,0.9", "1,\"C1\",\"\",102,0,abc",
                                    "9,\"C9\",\"\",999,0,1"});
    ASSERT_EQ(Import("GeneratorSubstituteBusListCsv", pairs, {MsgResult::No}), Outcome::Rejected);
    // The weight stays 0.4 and is not overwritten by 0.9. The rows of contingency 5 from the first
    // half of the test are gone, so this list is replaced as a whole too.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ContingencyID || ':' || BusID || ':' || Weight) FROM ContingencyBusList")
                  .AsText(),
              "1:101:0.4");
    const auto log = FileLines(Path("Import_Log.txt"));
    // One heading, one line for the weight and two for the fourth record. The second record of the
    // pair is passed over without a line.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NE(log[1].find("abc: Weight must be a number!"), std::string::npos);
    EXPECT_NE(log[2].find(": ContingencyID can't be found!"), std::string::npos);
    EXPECT_NE(log[3].find(": BusID can't be found!"), std::string::npos);

    // A weight no single holds ends the import in the system-error box, naming file, line and
    // column; nothing is stored.
    const std::string before = Dump();
    ASSERT_EQ(Import("GeneratorSubstituteBusListCsv", File("GENERATOR_OUTAGE_BUSLIST", {"1,\"C1\",\"\",101,0,1e39"})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:", 0), 0u) << m_prompt.Messages().back();
    EXPECT_NE(m_prompt.Messages().back().find("line 7, column 6"), std::string::npos) << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// A record that passes the number checks is looked up in the contingencies,
// units, buses or loads: a table without rows fails the import with the error
// box (nothing is kept); a writer whose rows look into an empty table fails too.
TEST_F(OutageExchange, ATableWithoutRowsFailsTheLookUp) {
    struct Case {
        const char* emptied;
        const char* kind;
        const char* keyword;
        const char* record;
        const char* message;  // the import's error box
    };
    // Each record names elements the full case has, so the emptied table is the sole reason for
    // the failure. The generator reader is tried with each of its three tables, which shows that
    // all of them are searched.
    const Case cases[] = {
        {"Contingency", "GeneratorOutageDefinitionCsv", "GENERATOR_OUTAGE_DEFINITION", "1,\"C1\",\"G\",10,\"\",101,0",
         "Contingency: the table holds no contingency to search"},
        {"Generator", "GeneratorOutageDefinitionCsv", "GENERATOR_OUTAGE_DEFINITION", "1,\"C1\",\"G\",10,\"\",101,0",
         "Generator: the table holds no generator to search"},
        {"Bus", "GeneratorOutageDefinitionCsv", "GENERATOR_OUTAGE_DEFINITION", "1,\"C1\",\"G\",10,\"\",101,0",
         "Bus: the table holds no bus to search"},
        {"PSSELoad", "LoadOutageDefinitionCsv", "LOAD_OUTAGE_DEFINITION", "1,\"C1\",101,\"N\",\"1\"",
         "PSSELoad: the table holds no load to search"},
        {"Contingency", "GeneratorSubstituteBusListCsv", "GENERATOR_OUTAGE_BUSLIST", "1,\"C1\",\"\",101,0,1",
         "Contingency: the table holds no contingency to search"},
        {"Bus", "GeneratorSubstituteBusListCsv", "GENERATOR_OUTAGE_BUSLIST", "1,\"C1\",\"\",101,0,1",
         "Bus: the table holds no bus to search"},
    };
    // Gives the substitute-bus writer a row to look up in the empty bus table further down.
    // Without a row it would have nothing to search for.
    m_db.ExecuteScript("INSERT INTO ContingencyBusList (ContingencyID, BusID, Weight) VALUES (1, 101, 1);");
    // Empties a table for a while: its rows are put back by `restore`.
    const auto empty = [&](const std::string& table) {
        // There is one temporary table for all callers, so each call has to be followed by restore
        // before the next: a second CREATE while `kept` exists would fail.
        m_db.ExecuteScript("CREATE TEMP TABLE kept AS SELECT * FROM " + table + "; DELETE FROM " + table + ";");
    };
    const auto restore = [&](const std::string& table) {
        m_db.ExecuteScript("INSERT INTO " + table + " SELECT * FROM kept; DROP TABLE kept;");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " without " + c.emptied);
        empty(c.emptied);
        // The dump is taken after the table was emptied, so it compares the import's own effect
        // and not the missing rows.
        const std::string before = Dump();
        // The checks between emptying and restoring are EXPECTs on purpose. An ASSERT that failed
        // would leave the test before the rows are put back.
        EXPECT_EQ(Import(c.kind, File(c.keyword, {c.record})), Outcome::Failed);
        EXPECT_EQ(m_prompt.Messages().back(), "System error:outages.csv line 7, " + std::string(c.message));
        EXPECT_EQ(m_prompt.Shown().back().title, "Import Contingency Definition");
        EXPECT_EQ(DumpDifference(before, Dump()), "");
        restore(c.emptied);
    }
    // The writers: outage rows that look into an empty table.
    for (const auto& [emptied, kind, message] :
         {std::tuple{"Generator", "GeneratorOutageDefinitionCsv", "Generator: the table holds no generator to search"},
          std::tuple{"Bus", "GeneratorOutageDefinitionCsv", "Bus: the table holds no bus to search"},
          std::tuple{"PSSELoad", "LoadOutageDefinitionCsv", "PSSELoad: the table holds no load to search"},
          std::tuple{"Bus", "GeneratorSubstituteBusListCsv", "Bus: the table holds no bus to search"}}) {
        empty(emptied);
        EXPECT_EQ(Export(kind, Path("w.csv")), Outcome::Failed) << kind << " without " << emptied;
        EXPECT_EQ(m_prompt.Messages().back(), "System error: " + std::string(message) + " for the rows");
        // The writers of generator outages, load outages and substitute buses all put this one
        // title on their error box.
        EXPECT_EQ(m_prompt.Shown().back().title, "Export Contingency Generator Outage Definitions");
        restore(emptied);
    }
}

// Adds what contingencies monitor, namely branches, branch groups and interfaces, for the two file
// kinds that exchange them. Both kinds share one table and are told apart by CheckLineType.
class MonitoredExchange : public ContingencyExchange {
protected:
    void SetUp() override {
        ContingencyExchange::SetUp();
        // CheckLineType 1 rows hold a branch number, or a branch group's number with its sign
        // turned, so -2 is group G2; CheckLineType 2 rows hold an interface number. A Rating of -1
        // is the word TQ in the files. Contingency 6 has monitored rows but no outage, which lets
        // the tests see how the exchange treats such a contingency.
        m_db.ExecuteScript(
            "DELETE FROM ContingencyCheckLines; DELETE FROM BranchGroup; DELETE FROM Interface;"
            "INSERT INTO Interface (InterfaceID, InterfaceName) VALUES (4, 'IF_A'), (6, 'IF_B');"
            "INSERT INTO BranchGroup (ID, Name, BranchID) VALUES (2, 'G2', 1), (2, 'G2', 3);"
            "INSERT INTO Contingency (ID, Name) VALUES (6, 'NO OUTAGES');"
            "INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) VALUES"
            " (1, 3, 150, 1), (1, -2, -1, 1), (5, 1, -1, 1), (1, 4, -1, 2), (5, 6, 80, 2), (6, 1, 10, 1), (6, 4, 5, 2);");
    }
    std::string Lines(const std::vector<std::string>& records) {
        std::vector<std::string> lines{"\"CONTINGENCY_MONITOR_LINES\",\"x\""};
        for (int i = 0; i < 5; ++i) lines.push_back("\"\",\"note\"");
        lines.push_back("\"\",\"\",\"Branch\"");
        lines.push_back("\"header\"");
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile("ContingencyMonitoredLines.csv", lines);
    }
    // Prints the rows of one CheckLineType as contingency:element:rating, sorted. Groups have
    // negative numbers and therefore come before the branches of their contingency.
    std::string Monitored(int type) {
        std::string out;
        for (const auto& r : csvx::QueryRows(m_db, "SELECT ContingencyID, BranchID, Rating FROM ContingencyCheckLines "
                                                   "WHERE CheckLineType = ?1 ORDER BY ContingencyID, BranchID",
                                             {type}))
            out += r[0].AsText() + ":" + r[1].AsText() + ":" + r[2].AsText() + " ";
        return out;
    }
};

TEST_F(MonitoredExchange, BothKindsReadBackTheirOwnFilesUnchanged) {
    for (const char* kind : {"ContingencyMonitoredLinesCsv", "ContingencyMonitoredInterfacesCsv"}) {
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file) << LogText();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    const auto lines = FileLines(Path("ContingencyMonitoredLinesCsv.csv"));
    // Eight head lines and three rows: two of contingency 1 and one of contingency 5. The dumps
    // above are equal nevertheless, so the import leaves the rows of contingency 6 in place
    // although the file does not mention them.
    ASSERT_EQ(lines.size(), 11u);  // contingency 6 has no outages: left out
    // A monitored branch carries line type 1, where a branch outage carries 0. Each reader refuses
    // the other's line type.
    EXPECT_EQ(lines[8], "1,\"C1\",230,138,1,101,\"NORTH\",103,\"EAST\",\"2\",\"150\"");
    // The stored element is -2, so the name of group 2 is written in place of the bus data, NA
    // fills the columns a group has no use for, and the rating -1 becomes TQ.
    EXPECT_EQ(lines[9], "1,\"C1\",\"BRANCHGROUP\",\"G2\",\"1\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"TQ\"");
    const auto interfaces = FileLines(Path("ContingencyMonitoredInterfacesCsv.csv"));
    // Five head lines and the interfaces of contingencies 1 and 5. The interface of contingency 6
    // is left out here too.
    ASSERT_EQ(interfaces.size(), 7u);
    EXPECT_EQ(interfaces[5], "1,\"C1\",\"IF_A\",\"TQ\"");
}

TEST_F(MonitoredExchange, RatingWordsLineTypesAndGroups) {
    const std::string file = Lines({
        "1,\"C1\",0,0,1,101,\"NORTH\",102,\"SOUTH\",\"1\",\" tq \"",
        "8,\"NEW\",0,0,1,102,\"SOUTH\",103,\"EAST\",\" 1 \",\"150\"",     // creates contingency 8
        "9,\"LT0\",0,0,0,101,\"NORTH\",102,\"SOUTH\",\"1\",\"TQ\"",       // line type 0: contingency, no line
        "1,\"C1\",0,0,1,101,\"NORTH\",102,\"SOUTH\",\"1\",\"TQ\"",        // counted already
        "1,\"C1\",\"BRANCHGROUP\",\"G2\",\"1\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\"",
        "1,\"C1\",\"BRANCHGROUP\",\"NOPE\",\"1\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\"",
        "1,\"C1\",\"BRANCHGROUP\",\"G2\",\"0\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\"",
    });
    ASSERT_EQ(Import("ContingencyMonitoredLinesCsv", file, {MsgResult::No}), Outcome::Rejected) << LogText();
    // The group record is stored as -2 with a rating of -1 although its rating column says NA. The
    // earlier 1:3:150 is gone because contingency 1 has outages, and 6:1:10 stays because
    // contingency 6 has none.
    EXPECT_EQ(Monitored(1), "1:-2:-1 1:1:-1 6:1:10 8:2:150 ");  // 5 had outages: its lines replaced
    // A record refused for its line type still makes its contingency.
    EXPECT_EQ(m_db.Scalar("SELECT Name || Active FROM Contingency WHERE ID = 9").AsText(), "LT0-1");
    EXPECT_EQ(m_db.Scalar("SELECT Name FROM Contingency WHERE ID = 8").AsText(), "NEW");
    const std::string log = LogText();
    EXPECT_NE(log.find(": Unknown line type!"), std::string::npos);
    EXPECT_NE(log.find(": This line was already counted for this contingency!"), std::string::npos);
    EXPECT_NE(log.find("The ContingencyID or Branch was not found in the database!"), std::string::npos);

    const std::string before = Dump();
    // NA as a rating is accepted on a group record, as above, but on a branch record it is neither
    // TQ nor a number. That ends the import with an error instead of logging the record.
    EXPECT_EQ(Import("ContingencyMonitoredLinesCsv", Lines({"1,\"C1\",0,0,1,101,\"NORTH\",102,\"SOUTH\",\"1\",\"NA\""})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:ContingencyMonitoredLines.csv line 9", 0), 0u)
        << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(MonitoredExchange, InterfacesAreMatchedByNameAndCountedOnce) {
    // Five head lines, then six records. IF_B is given twice for contingency 1 with different
    // ratings, and the first one counts.
    const std::string file = WriteFile("i.csv", {"\"CONTINGENCY_MONITOR_INTERFACES\",\"x\"", "\"\",\"n\"", "\"\",\"n\"",
                                                 "\"\",\"n\"", "\"h\"", "1,\"C1\",\"IF_B\",\"70\"", "1,\"C1\",\"IF_B\",\"TQ\"",
                                                 "1,\"C1\",\"if_a\",\"TQ\"", "7,\"N7\",\"IF_A\",\"TQ\"",
                                                 "1,\"C1\",\"IF_Z\",\"TQ\"", "1,\"C1\",\" IF_A\",\"TQ\""});
    ASSERT_EQ(Import("ContingencyMonitoredInterfacesCsv", file, {MsgResult::No}), Outcome::Rejected);
    // "if_a" names IF_A (case aside); " IF_A", with a blank inside the quotes, names none.
    EXPECT_EQ(Monitored(2), "1:4:-1 1:6:70 6:4:5 7:4:-1 ");
    const auto log = FileLines(Path("Import_Log.txt"));
    // One heading and three refused records: the repeated IF_B, the unknown IF_Z and the name with
    // the leading blank.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NE(log[1].find(": This interface was already counted for this contingency!"), std::string::npos);
    EXPECT_NE(log[2].find("IF_Z"), std::string::npos);
    EXPECT_NE(log[2].find(": The Interface Name is not found in the database!"), std::string::npos);
    EXPECT_NE(log[3].find(" IF_A"), std::string::npos);
    EXPECT_NE(log[3].find(": The Interface Name is not found in the database!"), std::string::npos);
    m_db.ExecuteScript("DELETE FROM Interface;");
    const std::string before = Dump();
    EXPECT_EQ(Import("ContingencyMonitoredInterfacesCsv", file), Outcome::Failed);
    // An empty interface table is refused with a box of its own, not with the system error that
    // the look-ups of other kinds end in.
    EXPECT_EQ(m_prompt.Messages().back(), "Interface table is empty! Import cannot proceed!");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(MonitoredExchange, GroupsAreNamedAsWrittenAndMissingKindsStopTheExchange) {
    // A group is named as the file writes it: letter case aside, blanks count.
    const std::string groups = Lines({
        "1,\"C1\",\"BRANCHGROUP\",\"g2\",\"1\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\"",
        "5,\"UNIT ONLY\",\"BRANCHGROUP\",\" G2\",\"1\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\"",
    });
    ASSERT_EQ(Import("ContingencyMonitoredLinesCsv", groups, {MsgResult::No}), Outcome::Rejected) << LogText();
    // "g2" was found and stored as -2; the record of contingency 5 was refused. Its former row 5:1
    // is gone all the same, because the old rows are removed whether or not a record replaces
    // them.
    EXPECT_EQ(Monitored(1), "1:-2:-1 6:1:10 ");
    EXPECT_NE(LogText().find("line 10"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find(": The ContingencyID or Branch was not found in the database!"), std::string::npos);

    // A group record while the case has no branch group stops the import.
    m_db.ExecuteScript("DELETE FROM BranchGroup;");
    std::string before = Dump();
    // Clears the reports of the earlier import, so that the last entry below belongs to this one.
    // After a failure the bar must still end up hidden.
    m_progress.clear();
    EXPECT_EQ(Import("ContingencyMonitoredLinesCsv", groups), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:ContingencyMonitoredLines.csv line 9", 0), 0u)
        << m_prompt.Messages().back();
    ASSERT_FALSE(m_progress.empty());
    EXPECT_FALSE(m_progress.back().visible);
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // The group is looked for before its line type is read: a group record
    // of another line type stops the import all the same.
    EXPECT_EQ(Import("ContingencyMonitoredLinesCsv",
                     Lines({"1,\"C1\",\"BRANCHGROUP\",\"G2\",\"0\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\""})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:ContingencyMonitoredLines.csv line 9", 0), 0u)
        << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // A writer meets a monitored element of a kind the case holds none of:
    // the error box, and no file is shown.
    struct Case {
        const char* kind;
        const char* emptied;
        const char* message;
    };
    // Puts back what the steps above removed: the group, and the row for branch 3, which the first
    // import replaced. The first two cases below need a stored branch and a stored group to
    // stumble over.
    m_db.ExecuteScript("INSERT INTO BranchGroup (ID, Name, BranchID) VALUES (2, 'G2', 1);"
                       "INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) VALUES "
                       "(1, 3, 150, 1);");
    for (const Case& c : {Case{"ContingencyMonitoredLinesCsv", "DELETE FROM Bus;", "monitors branch 3,"},
                          Case{"ContingencyMonitoredLinesCsv", "DELETE FROM BranchGroup;", "monitors branch group 2,"},
                          Case{"ContingencyMonitoredInterfacesCsv", "DELETE FROM Interface;", "monitors interface 4,"}}) {
        // Each case empties a table the next one needs. ROLLBACK TO brings the rows back but
        // leaves the savepoint open, so the RELEASE after it is needed to close it before the loop
        // opens another of the same name.
        m_db.Execute("SAVEPOINT emptied");
        m_db.ExecuteScript(c.emptied);
        // Cleared so that the check for emptiness further down speaks of this export alone.
        m_excel.clear();
        EXPECT_EQ(Export(c.kind, Path("out.csv")), Outcome::Failed) << c.emptied;
        EXPECT_EQ(m_prompt.Messages().back().rfind("System error: contingency 1 ", 0), 0u) << m_prompt.Messages().back();
        EXPECT_NE(m_prompt.Messages().back().find(c.message), std::string::npos) << m_prompt.Messages().back();
        EXPECT_TRUE(m_excel.empty());
        m_db.Execute("ROLLBACK TO emptied");
        m_db.Execute("RELEASE emptied");
    }

    // The interface reader shows its bar from the choice of the file: a file
    // of another kind is refused over it, then it is hidden.
    before = Dump();
    m_progress.clear();
    // Lines({}) writes a proper head, but that of the monitored lines, which the interface reader
    // must take for a file of another kind.
    EXPECT_EQ(Import("ContingencyMonitoredInterfacesCsv", Lines({})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "Selected file is not in the proper format!");
    ASSERT_FALSE(m_progress.empty());
    EXPECT_TRUE(m_progress.front().visible);
    EXPECT_EQ(m_progress.front().maximum, 100);
    EXPECT_FALSE(m_progress.back().visible);
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // A contingency number is converted only for an element that is found: a
    // number beyond 32 bits with an unknown element is logged, not an error.
    const std::string beyond = WriteFile("i.csv", {"\"CONTINGENCY_MONITOR_INTERFACES\",\"x\"", "\"\",\"n\"", "\"\",\"n\"",
                                                   "\"\",\"n\"", "\"h\"", "9999999999,\"C9\",\"IF_Z\",\"TQ\""});
    EXPECT_EQ(Import("ContingencyMonitoredInterfacesCsv", beyond, {MsgResult::No}), Outcome::Rejected)
        << m_prompt.Messages().back();
    EXPECT_NE(LogText().find(": The Interface Name is not found in the database!"), std::string::npos) << LogText();
    // The same rule for a group record: NOPE is looked for first, so 9999999999, above the 32-bit
    // limit of 2147483647, is not converted. With a branch that is found, such a number fails the
    // import, as the branch-outage test shows.
    EXPECT_EQ(Import("ContingencyMonitoredLinesCsv",
                     Lines({"9999999999,\"C9\",\"BRANCHGROUP\",\"NOPE\",\"1\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\""}),
                     {MsgResult::No}),
              Outcome::Rejected)
        << m_prompt.Messages().back();
}

TEST_F(ContingencyExchange, N1ListsBuildOneContingencyPerBranchMonitoringTheOthers) {
    m_db.ExecuteScript("DELETE FROM Contingency; DELETE FROM ContingencyDefinition; DELETE FROM ContingencyCheckLines;");
    const auto list = [&](const std::vector<std::string>& records) {
        std::vector<std::string> lines{"\"CONTINGENCY_N_1\",\"x\"", "\"\",\"n\"", "\"\",\"n\"", "\"\",\"n\"", "\"h\""};
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile("n1.csv", lines);
    };
    const std::string three = list({"101,NORTH,230,102,SOUTH,230,1", "102,SOUTH,230,103,EAST,138,1",
                                    "101,NORTH,230,103,EAST,138,2"});
    ASSERT_EQ(Import("N1ContingencyCsv", three), Outcome::Imported);  // Yes: append
    EXPECT_EQ(m_prompt.Shown().back().text, "N-1 contingency monitoring is created successfully.");
    // Numbering starts at 1 since the tables were emptied, and follows the order of the records. A
    // name is made of bus number and name at each end and the circuit, as in
    // 101-NORTH_102-SOUTH_1. Branch 2 has 1 in its name without the blanks of its stored circuit.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ID || '=' || Name) FROM Contingency ORDER BY ID").AsText(),
              "1=101-NORTH_102-SOUTH_1,2=102-SOUTH_103-EAST_1,3=101-NORTH_103-EAST_2");
    EXPECT_EQ(Definitions(), "1:1:2 2:2:2 3:3:2 ");
    // Each of the three contingencies monitors the two branches it does not take out, which gives
    // six rows, all with the rating -1 that stands for TQ.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ContingencyID || ':' || BranchID || ':' || Rating) FROM "
                          "ContingencyCheckLines ORDER BY ContingencyID, BranchID").AsText(),
              "1:2:-1.0,1:3:-1.0,2:1:-1.0,2:3:-1.0,3:1:-1.0,3:2:-1.0");

    // Written and read back in append mode: nothing added.
    const std::string before = Dump();
    ASSERT_EQ(Export("N1ContingencyCsv", Path("out.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("out.csv"))[5], "101,NORTH,230,102,SOUTH,230,1");
    ASSERT_EQ(Import("N1ContingencyCsv", Path("out.csv")), Outcome::Imported);
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // The buses' BasekV, singles, are written in their seven-digit display form.
    m_db.Execute("UPDATE Bus SET BaseKV = ?1 WHERE BusID = 102", {static_cast<double>(13.8f)});
    ASSERT_EQ(Export("N1ContingencyCsv", Path("kv.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("kv.csv"))[5], "101,NORTH,230,102,SOUTH,13.8,1");
    // Sets the voltage back, because the comparisons below still use the dump taken before it was
    // changed.
    m_db.Execute("UPDATE Bus SET BaseKV = 230 WHERE BusID = 102");

    // A swapped entry changes nothing.
    EXPECT_EQ(Import("N1ContingencyCsv", list({"102,SOUTH,230,101,NORTH,230,1"})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().text, "Certain branch(es) cannot be found in the database. Please verify.");
    // The log names the branch as from-bus, to-bus and circuit joined by underscores, which shows
    // that 102 to 101 was looked for in just that direction.
    EXPECT_EQ(LogText(), "n1.csv line 6: \"102_101_1\"\r\n");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // A file that cannot be read leaves the earlier log as it was.
    WriteFile("Import_Log.txt", {"earlier"});
    const std::string earlier = LogText();
    EXPECT_EQ(Import("N1ContingencyCsv", Path("missing.csv")), Outcome::Failed);
    // The log must not be emptied before the file has been opened, or the report of the earlier
    // import would be lost.
    EXPECT_EQ(LogText(), earlier);
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // A file without records is an error before anything changes, in either mode.
    EXPECT_EQ(Import("N1ContingencyCsv", list({})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().text.rfind("Import N-1 Contingency Error: ", 0), 0u);
    EXPECT_NE(m_prompt.Shown().back().text.find("n1.csv holds no records"), std::string::npos);
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // A single unit outage numbered as a branch is no N-1 contingency of that
    // branch: append mode gives branch 2 one of its own and leaves the unit's alone.
    m_db.ExecuteScript("INSERT INTO Contingency (ID, Name) VALUES (9, 'UNIT');"
                       "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (9, 2, 1);"
                       "INSERT INTO Contingency (ID, Name) VALUES (12, 'MIXED');"
                       "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (12, 3, 2),"
                       " (12, 10, 1);"
                       "DELETE FROM Contingency WHERE ID = 2; DELETE FROM ContingencyDefinition WHERE ContingencyID = 2;"
                       "DELETE FROM ContingencyCheckLines WHERE ContingencyID = 2;");
    ASSERT_EQ(Import("N1ContingencyCsv", list({"102,SOUTH,230,103,EAST,138,1"})), Outcome::Imported);
    // The new contingency is 13, one above the highest number in use, and the gap left by the
    // deleted 2 is not filled.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ID || '=' || Name) FROM Contingency ORDER BY ID").AsText(),
              "1=101-NORTH_102-SOUTH_1,3=101-NORTH_103-EAST_2,9=UNIT,12=MIXED,13=102-SOUTH_103-EAST_1");
    // If the unit's outage numbered 2 were taken for branch 2, contingency 9 would have been given
    // monitored branches here.
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM ContingencyCheckLines WHERE ContingencyID = 9").AsInt64(), 0);
    // The writer lists contingencies with one outage row that names a branch,
    // when that row is a branch outage: not the unit's (its row names branch
    // 2); the mixed one's unit row names no branch, so its branch is listed.
    // It walks the Contingency table: a definition row of no contingency is
    // not listed.
    m_db.Execute("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (77, 1, 2)");
    ASSERT_EQ(Export("N1ContingencyCsv", Path("out2.csv")), Outcome::Exported);
    const auto written = FileLines(Path("out2.csv"));
    // Five head lines and four records, for contingencies 1, 3, 12 and 13. Contingency 9 and the
    // definition row of 77 are the two that must be missing.
    ASSERT_EQ(written.size(), 9u);
    // Of the two outage rows of contingency 12, one is numbered 10, and the case has branches 1, 2
    // and 3. That leaves one row that names a branch, number 3.
    EXPECT_EQ(written[7], "101,NORTH,230,103,EAST,138,2");  // contingency 12
    // The circuit comes from the branch table and keeps its blanks, although the file that created
    // this contingency had a plain 1.
    EXPECT_EQ(written[8], "102,SOUTH,230,103,EAST,138, 1 ");  // contingency 13
    // Takes the stray row away again before the recreate step, whose last check lists the whole
    // outage table.
    m_db.Execute("DELETE FROM ContingencyDefinition WHERE ContingencyID = 77");

    // Recreate removes every contingency with one outage row, of whatever
    // type, and rebuilds the list; the mixed contingency stays as it was.
    m_prompt.QueueAnswer(MsgResult::No);
    m_prompt.QueuePath(list({"101,NORTH,230,103,EAST,138,2", "101,NORTH,230,102,SOUTH,230,1"}));
    const auto* e = csvx::ExchangeCatalogue().FindKind("N1ContingencyCsv");
    ASSERT_EQ(csvx::StartImport(m_env, *e, e->item), Outcome::Imported);
    // Contingencies 1, 3, 9 and 13 had one outage row each and are removed, the unit's among them.
    // Contingency 12 has two and stays, so numbering goes on at 13. The file lists branch 3 before
    // branch 1, and the new numbers follow that order.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ID || '=' || Name) FROM Contingency ORDER BY ID").AsText(),
              "12=MIXED,13=101-NORTH_103-EAST_2,14=101-NORTH_102-SOUTH_1");
    EXPECT_EQ(Definitions(), "12:3:2 12:10:1 13:3:2 14:1:2 ");
}

}  // namespace
}  // namespace tq::test
