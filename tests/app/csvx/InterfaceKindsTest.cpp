// Interfaces: the general list (updated by identifier) and the branch
// assignments (per interface named in the file, interfaces created on the way).
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>
#include <tuple>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

const char* const kGeneralHead[] = {
    "\"INTERFACE_GENERAL\",\"Please don't change this row, otherwise this file may not be valid anymore!\"",
    "\"ID does not need to be continuous, but must be unique integer numbers.\"",
    "\"ID should not be changed for an existing interface.\"",
    "\"It is highly recommended to use a new ID number for a new interface. Don't try to reuse old ID numbers.\"",
    "\"ID\",\"Name\",\"Monitored\",\"Penalty\",\"Commitment\",\"Dispatch\""};
const char* const kAssignmentHead[] = {
    "\"INTERFACEBRANCHASSIGNMENT\",\"x\"", "\"note\"", "\"note\"",
    "\"Interface-Name\",\"Br-From_Bus_Num\",\"Br-From_Bus_Name\",\"Br-From_Bus_kV\",\"Br-To_Bus_Num\","
    "\"Br-To_Bus_Name\",\"Br-To_Bus_kV\",\"Br-CKT\",\"Br-Normal_Direction\",\"Br-Coefficient\""};

// Gives the interface tests one small known case and builders for files whose head is already
// right, so a test spells out just its records. The expected texts depend on the identifiers, bus
// numbers and circuits set here; a change to the rows changes log texts, new identifiers and
// progress counts further down.
class InterfaceExchange : public CsvxCase {
protected:
    // Interface A (4) holds branches 2 and 3, B (7) holds branch 1. Branch 2 has its circuit
    // stored as ' 1 ' with blanks on purpose: an export has to keep them, while a record that says
    // "1" still has to find the branch. The highest identifier is 7, which is why a created
    // interface is expected to get 8.
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM Interface; DELETE FROM InterfaceBranches; DELETE FROM InterfaceLimitMonthly;"
            "DELETE FROM Branch; DELETE FROM Bus;"
            "INSERT INTO Bus (BusID, Name, BaseKV) VALUES (101, 'NORTH', 230), (102, 'SOUTH', 230), (103, 'EAST', 138);"
            "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) VALUES (1, 101, 102, '1'), (2, 102, 103, ' 1 '),"
            " (3, 101, 103, '2');"
            "INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch)"
            " VALUES (4, 'A', -1, 250.5, -1, 0), (7, 'B', 0, 10, 0, -1);"
            "INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient)"
            " VALUES (4, 2, -1, 1), (4, 3, 0, 0.5), (7, 1, -1, 1);");
    }
    // The file name is fixed because the tests look for it, with a line number, in the error text.
    std::string General(const std::vector<std::string>& records) {
        std::vector<std::string> lines(std::begin(kGeneralHead), std::end(kGeneralHead));
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile("InterfaceGeneral.csv", lines);
    }
    std::string Assignment(const std::vector<std::string>& records) {
        std::vector<std::string> lines(std::begin(kAssignmentHead), std::end(kAssignmentHead));
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile("InterfaceBranchAssignment.csv", lines);
    }
    // "id:direction:coefficient" of an interface's branches, by branch.
    std::string Branches(long long interfaceId) {
        std::string out;
        // A bound identifier and a fixed order by branch make the text comparable as a whole. The
        // stored flag is turned into T or F, so -1 reads as T, and a blank follows each entry,
        // which is why the expected texts end in one: branch 2 reversed with 0.5 gives "2:F:0.5 ".
        for (const auto& r : csvx::QueryRows(m_db, "SELECT BranchID, UseDefaultDirection, Coefficient FROM "
                                                   "InterfaceBranches WHERE InterfaceID = ?1 ORDER BY BranchID",
                                             {interfaceId}))
            out += r[0].AsText() + ":" + (r[1].AsBool() ? "T" : "F") + ":" + r[2].AsText() + " ";
        return out;
    }
};

// Exports and then imports into the same case, so a field that is written one way and read another
// shows up as a difference between the two dumps. The lines of the files are checked afterwards,
// because a mistake made alike in both directions would leave the dumps equal.
TEST_F(InterfaceExchange, BothKindsReadBackTheirOwnFilesUnchanged) {
    for (const char* kind : {"InterfaceGeneralCsv", "InterfaceBranchAssignmentCsv"}) {
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file);
        EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
        // The file is printed along with the difference, since a failing round trip can seldom be
        // understood from the rows alone.
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    const auto general = FileLines(Path("InterfaceGeneralCsv.csv"));
    // Five head lines and the two interfaces of the case make seven.
    ASSERT_EQ(general.size(), 7u);
    EXPECT_EQ(general[4], kGeneralHead[4]);
    // Monitored is written as the words YES and NO, whereas Commitment and Dispatch are written as
    // #TRUE# and #FALSE#. A stored -1 is the true value in both forms.
    EXPECT_EQ(general[5], "4,\"A\",\"YES\",250.5,#TRUE#,#FALSE#");
    EXPECT_EQ(general[6], "7,\"B\",\"NO\",10,#FALSE#,#TRUE#");
    const auto assignment = FileLines(Path("InterfaceBranchAssignmentCsv.csv"));
    // Four head lines and three assignments make seven, ordered by interface and then by branch.
    ASSERT_EQ(assignment.size(), 7u);
    // The circuit keeps its blanks, " 1 ", exactly as the branch stores it.
    EXPECT_EQ(assignment[4], "\"A\",102,\"SOUTH\",230,103,\"EAST\",138,\" 1 \",#TRUE#,1");
    EXPECT_EQ(assignment[5], "\"A\",101,\"NORTH\",230,103,\"EAST\",138,\"2\",#FALSE#,0.5");
    EXPECT_EQ(assignment[6], "\"B\",101,\"NORTH\",230,102,\"SOUTH\",230,\"1\",#TRUE#,1");
}

// The file stands for the whole list: interface 4 is updated, 9 to 12 are added, and 7 goes
// because no record names it. That differs from the branch assignments, which leave an interface
// alone when the file does not name it.
TEST_F(InterfaceExchange, GeneralUpdatesByIdentifierAddsNewOnesAndRemovesTheRest) {
    // The name " A2 " and the word " YES " carry blanks that the import has to remove. The second
    // record has an empty identifier and is passed over without making the import fail.
    const std::string file = General({"4,\" A2 \",\" YES \",300,#FALSE#,#TRUE#", "\"\",\"skipped\",\"YES\",1,#TRUE#,#TRUE#",
                                      "9,\"C\",\"NO\",5,#TRUE#,#TRUE#", "10,\"D\",\"no\",5,#TRUE#,#TRUE#",
                                      "11,\"E\",\" No \",5,#TRUE#,#TRUE#", "12,\"F\",\"yes\",5,#TRUE#,#TRUE#"});
    ASSERT_EQ(Import("InterfaceGeneralCsv", file), Outcome::Imported);
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Interface");
    const auto rows = csvx::QueryRows(m_db, "SELECT InterfaceID, InterfaceName, Monitored, Penalty, Commitment, "
                                            "Dispatch FROM Interface ORDER BY InterfaceID");
    ASSERT_EQ(rows.size(), 5u);  // 7 is gone, the blank identifier skipped
    // The blanks around the name are gone, and the identifier 4 is the same, so this is the old
    // row with new values.
    EXPECT_EQ(rows[0][1].AsText(), "A2");
    EXPECT_TRUE(rows[0][2].AsBool());
    EXPECT_EQ(rows[0][3].AsDouble(), 300);
    EXPECT_FALSE(rows[0][4].AsBool());
    EXPECT_TRUE(rows[0][5].AsBool());
    // Rows 1 to 3 are the interfaces 9, 10 and 11, in the order of their identifiers.
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(rows[i][2].AsBool()) << rows[i][1].AsText();  // NO in any case
    EXPECT_TRUE(rows[4][2].AsBool());

    // Monitored is YES in any case, blanks around; Y, TRUE and -1 are not.
    for (const char* word : {"Y", "TRUE", "-1"}) {
        // Each pass imports a file with interface 9 alone, so the row is written anew by the word
        // under test.
        ASSERT_EQ(Import("InterfaceGeneralCsv", General({"9,\"C\",\"" + std::string(word) + "\",5,#TRUE#,#TRUE#"})),
                  Outcome::Imported)
            << word;
        // The import succeeds with such a word and stores No; an unknown word is not an error
        // here.
        EXPECT_FALSE(m_db.Scalar("SELECT Monitored FROM Interface WHERE InterfaceID = 9").AsBool()) << word;
    }
}

TEST_F(InterfaceExchange, CommitmentDispatchAndDirectionTakeAnyNumber) {
    // Converted as the columns convert: a number is Yes unless it is 0.
    ASSERT_EQ(Import("InterfaceGeneralCsv", General({"4,\"A\",\"YES\",1,2,0", "7,\"B\",\"NO\",1,0.5,-3"})),
              Outcome::Imported);
    EXPECT_EQ(csvx::QueryRows(m_db, "SELECT Commitment, Dispatch FROM Interface ORDER BY InterfaceID").size(), 2u);
    // Both flags of both rows are read as one text. The 2, 0.5 and -3 of the file become -1 and
    // the 0 stays 0, giving "-1/0" for interface 4 and "-1/-1" for 7. The 0.5 matters: cutting it
    // to a whole number first would give 0, which is No.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Commitment || '/' || Dispatch, ' ') FROM "
                          "(SELECT Commitment, Dispatch FROM Interface ORDER BY InterfaceID)").AsText(),
              "-1/0 -1/-1");
    // The bus names are left empty and the branches are still found by numbers, voltage and
    // circuit. The circuit "1" of the second record has to match the stored ' 1 ' of branch 2.
    ASSERT_EQ(Import("InterfaceBranchAssignmentCsv",
                     Assignment({"\"A\",101,\"\",230,102,\"\",230,\"1\",2,1",
                                 "\"A\",102,\"\",230,103,\"\",138,\"1\",0,0.5"})),
              Outcome::Imported);
    // Direction 2 is stored as Yes and 0 as No. Branch 3, which belonged to the interface before,
    // is gone because the file does not list it.
    EXPECT_EQ(Branches(4), "1:T:1 2:F:0.5 ");
}

TEST_F(InterfaceExchange, AFailingRecordLeavesEverythingAsItWas) {
    // One dump serves all the cases below, which works because a failed import has to leave the
    // case as it was; the next one starts from the same data.
    const std::string before = Dump();
    struct Case {
        const char* kind;
        std::string file;
        const char* where;
        const char* title;  // of the error box
    };
    const std::vector<Case> cases = {
        {"InterfaceGeneralCsv", General({"1,\"X\",\"NO\",1,#TRUE#,#TRUE#", "4,\"A\",\"NO\",abc,#TRUE#,#TRUE#"}),
         "InterfaceGeneral.csv line 7", "Import Interface"},
        {"InterfaceGeneralCsv", General({"1,\"X\",\"NO\",1,#TRUE#,#TRUE#", "x4,\"A\",\"NO\",1,#TRUE#,#TRUE#"}),
         "InterfaceGeneral.csv line 7", "Import Interface"},
        {"InterfaceBranchAssignmentCsv",
         Assignment({"\"New\",101,\"\",230,102,\"\",230,\"1\",#TRUE#,2", "\"A\",101,\"\",230,103,\"\",138,\"2\",#TRUE#,x"}),
         "InterfaceBranchAssignment.csv line 6", "Import Interface Branch Assignments"},
        {"InterfaceRampingCsv",
         WriteFile("r.csv", {"\"INTERFACE_RAMPING\",\"x\"", "\"n\"", "\"\"", "\"h\"", "4,\"A\",\"YES\",1,abc,1,1,1"}),
         "r.csv line 5", "Import Interface"},
        {"InterfaceTransitionRateCsv", WriteFile("t.csv", {"Name, Block Key, B1, B2, B3, B4, B5, B6, B7", "A,1,x,1,1,1,1,1,1"}),
         "t.csv line 2", "Import Data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Import(c.kind, c.file), Outcome::Failed) << c.kind;
        // The file name and line tell which record stopped the import, so a wrong count of head
        // lines is caught here.
        EXPECT_NE(m_prompt.Messages().back().find(c.where), std::string::npos) << m_prompt.Messages().back();
        // A result of 0 from rfind with start 0 means that the message begins with this text.
        EXPECT_EQ(m_prompt.Messages().back().rfind("System error:", 0), 0u);
        // The titles are not the same for all kinds: the transition rates report their errors
        // under "Import Data".
        EXPECT_EQ(m_prompt.Shown().back().title, c.title) << c.kind;
        EXPECT_EQ(DumpDifference(before, Dump()), "") << c.kind;
    }
}

TEST_F(InterfaceExchange, AssignmentReplacesTheBranchesOfTheInterfacesItNames) {
    // Each record shows one rule. The second runs from 103 to 102 while branch 2 is stored from
    // 102 to 103, so its #TRUE# is saved as No. The third names branch 1 again and replaces the
    // 0.25 of the first by 0.75. The fourth creates an interface, and the fifth asks for a circuit
    // that does not exist.
    const std::string file = Assignment({
        "\"A\",101,\"NORTH\",230,102,\"SOUTH\",230,\"1\",#TRUE#,0.25",
        "\" A \",103,\"EAST\",138,102,\"SOUTH\",230,\"1\",#TRUE#,3",   // swapped: direction flipped
        "\"A\",101,\"NORTH\",230,102,\"SOUTH\",230,\"1\",#FALSE#,0.75",  // repeat: the later record wins
        "\"NEW\",101,\"NORTH\",230,103,\"EAST\",138,\"2\",#TRUE#,1",
        "\"GHOST\",101,\"NORTH\",230,102,\"SOUTH\",230,\"9\",#TRUE#,1",
    });
    // Rejected does not mean undone: the one bad record is logged and the good ones are kept, as
    // the checks below show. The No answers the question whether to look at the log.
    ASSERT_EQ(Import("InterfaceBranchAssignmentCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().text, "Errors in importing! Do you want to see what went wrong?");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Interface Branch Assignments");
    EXPECT_EQ(Branches(4), "1:F:0.75 2:F:3 ");  // branch 3 removed
    EXPECT_EQ(Branches(7), "1:T:1 ");           // not named: kept
    EXPECT_EQ(LogText(), "InterfaceBranchAssignment.csv line 9: \"Interface GHOST: Branch 101_230_9 doesn't exist in the "
                         "case database.\"\r\n");
    // An interface whose single record finds no branch is not created, so a misspelt branch leaves
    // no empty interface behind.
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Interface WHERE InterfaceName = 'GHOST'").AsInt64(), 0);
    const auto created = m_db.Scalar("SELECT InterfaceID FROM Interface WHERE InterfaceName = 'NEW'");
    ASSERT_FALSE(created.IsNull());
    // The new identifier follows the highest one in the case, 7.
    EXPECT_EQ(created.AsInt64(), 8);
    EXPECT_EQ(Branches(8), "3:T:1 ");
    EXPECT_TRUE(m_db.Scalar("SELECT Commitment FROM Interface WHERE InterfaceID = 8").AsBool());  // defaults
    // A created interface also gets its limit rows, one for MAX and one for MIN. The table was
    // emptied in SetUp, so the two rows come from this import.
    EXPECT_EQ(csvx::QueryRows(m_db, "SELECT Year, Mode, V1, V12 FROM InterfaceLimitMonthly WHERE InterfaceID = 8 "
                                    "ORDER BY Mode")
                  .size(),
              2u);
    // V6 is taken as a sample of the twelve months. The starting limits are 99999 upwards and
    // -99999 downwards, both for year 0.
    EXPECT_EQ(m_db.Scalar("SELECT V6 FROM InterfaceLimitMonthly WHERE InterfaceID = 8 AND Year = 0 AND Mode = 'MAX'")
                  .AsDouble(),
              99999);
    EXPECT_EQ(m_db.Scalar("SELECT V6 FROM InterfaceLimitMonthly WHERE InterfaceID = 8 AND Year = 0 AND Mode = 'MIN'")
                  .AsDouble(),
              -99999);
}

// The to-bus number is read as soon as a branch touches the from-bus, in
// either direction, whatever its circuit; a from-bus no branch touches
// leaves it unread and the record is logged.
TEST_F(InterfaceExchange, AssignmentReadsTheToBusOfABranchTouchingTheFromBus) {
    // The x stands where the to-bus number belongs. Whether it causes a failure or just a log line
    // depends on whether it is read at all, so the outcome tells how far the search for the branch
    // went. The circuit 9 in the first two records exists on no branch and does not prevent the
    // reading.
    const struct {
        const char* record;
        Outcome outcome;
    } cases[] = {
        {"\"A\",101,\"\",230,x,\"\",230,\"9\",#TRUE#,1", Outcome::Failed},  // 101 is a from-bus
        {"\"A\",103,\"\",138,x,\"\",230,\"9\",#TRUE#,1", Outcome::Failed},  // 103 is a to-bus
        {"\"A\",999,\"\",138,x,\"\",230,\"1\",#TRUE#,1", Outcome::Rejected},
    };
    // The cases can share one database because none of them changes it, which the dump at the end
    // of each pass confirms.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const std::string before = Dump();
        const bool asks = c.outcome == Outcome::Rejected;  // the question that offers the log
        EXPECT_EQ(Import("InterfaceBranchAssignmentCsv", Assignment({c.record}),
                         asks ? std::vector<MsgResult>{MsgResult::No} : std::vector<MsgResult>{}),
                  c.outcome);
        // A failure has to name both the line, 5, and the column, so that the user can find the
        // bad field.
        if (c.outcome == Outcome::Failed) {
            EXPECT_EQ(m_prompt.Messages().back().rfind("System error:InterfaceBranchAssignment.csv line 5", 0), 0u)
                << m_prompt.Messages().back();
            EXPECT_NE(m_prompt.Messages().back().find("Br-To_Bus_Num"), std::string::npos) << m_prompt.Messages().back();
        } else {
            // The text has the from-bus, voltage and circuit of the record but not the x, in
            // keeping with the to-bus being left unread.
            EXPECT_EQ(LogText(), "InterfaceBranchAssignment.csv line 5: \"Interface A: Branch 999_138_1 doesn't exist "
                                 "in the case database.\"\r\n");
        }
        // This holds for the rejected record as well: interface A is named in the file but keeps
        // its old branches, since no record of it found one.
        EXPECT_EQ(DumpDifference(before, Dump()), "");
    }
}

// The bar starts at the number of interfaces; a record that finds it full
// doubles the maximum and leaves the value where it is.
TEST_F(InterfaceExchange, AssignmentBarDoublesAtItsMaximumInsteadOfAdvancing) {
    // Four equal records are enough to pass the maximum of 2, the number of interfaces in the
    // case. As a repeated branch is allowed, they do not disturb the import.
    const std::string record = "\"A\",101,\"\",230,102,\"\",230,\"1\",#TRUE#,1";
    // The hook collects the states as they are reported, so it has to be set before the import
    // starts.
    m_env.progress = [this](const csvx::ProgressState& s) { m_progress.push_back(s); };
    ASSERT_EQ(Import("InterfaceBranchAssignmentCsv", Assignment({record, record, record, record})), Outcome::Imported)
        << m_prompt.Messages().back();
    std::string seen;
    for (const auto& state : m_progress)
        if (state.visible) seen += std::to_string(state.value) + "/" + std::to_string(state.maximum) + " ";
    // The first two records give 1/2 and 2/2. The third finds the bar full and makes it 2/4, the
    // fourth gives 3/4. The closing 4/4 belongs to no record: the bar is filled at the end.
    EXPECT_EQ(seen, "0/2 1/2 2/2 2/4 3/4 4/4 ");
    ASSERT_FALSE(m_progress.empty());
    // The last state reported has to hide the bar, otherwise it would stay on the screen after the
    // import.
    EXPECT_FALSE(m_progress.back().visible);
}

TEST_F(InterfaceExchange, AssignmentRefusesACaseWithoutBranchesBeforeTheLog) {
    // The interfaces stay in the case, so the refusal can come from nothing but the empty Branch
    // table.
    m_db.ExecuteScript("DELETE FROM Branch;");
    const std::string before = Dump();
    const std::string file = Assignment({"\"A\",101,\"NORTH\",230,102,\"SOUTH\",230,\"1\",#TRUE#,1"});
    EXPECT_EQ(Import("InterfaceBranchAssignmentCsv", file), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "Table 'Branch' of the case database is empty. Importing aborted!");
    // The missing log shows the order of the steps: the check for branches comes before the log is
    // made. With branches present the log would exist, even if empty.
    EXPECT_FALSE(std::filesystem::exists(Path("Import_Log.txt")));
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // The empty case is told before the file's keyword is looked at.
    const std::string other = WriteFile("o.csv", {"\"OTHER\",\"x\"", "a", "b", "h"});
    EXPECT_EQ(Import("InterfaceBranchAssignmentCsv", other), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "Table 'Branch' of the case database is empty. Importing aborted!");
}

// With branches in the case the log is made anew before the keyword check:
// a file of another kind leaves an empty log.
TEST_F(InterfaceExchange, AssignmentMakesItsLogBeforeTheKeywordCheck) {
    // An old log with a line in it is put in place first; without it, an empty log could not be
    // told from one that was never remade.
    WriteFile("Import_Log.txt", {"an earlier import's line"});
    const std::string other = WriteFile("o.csv", {"\"OTHER\",\"x\"", "a", "b", "h"});
    EXPECT_EQ(Import("InterfaceBranchAssignmentCsv", other), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "Selected file is not in the proper format!");
    EXPECT_EQ(LogText(), "");
}

// A case without interfaces takes the first interface's name as read; the
// later records find it by the trimmed name.
TEST_F(InterfaceExchange, AssignmentToACaseWithoutInterfacesKeepsTheFirstNameAsRead) {
    // The assignments go together with the interfaces, so the import starts from a case in which
    // no name can be found.
    m_db.ExecuteScript("DELETE FROM InterfaceBranches; DELETE FROM Interface;");
    // The first record creates the interface as " A ", blanks included. The second says "A" and
    // has to find that row instead of adding another. The third creates its interface when one
    // already exists, so its name is stored trimmed.
    const std::string file = Assignment({"\" A \",101,\"NORTH\",230,102,\"SOUTH\",230,\"1\",#TRUE#,1",
                                         "\"A\",101,\"NORTH\",230,103,\"EAST\",138,\"2\",#FALSE#,2",
                                         "\" B \",101,\"NORTH\",230,103,\"EAST\",138,\"2\",#TRUE#,1"});
    ASSERT_EQ(Import("InterfaceBranchAssignmentCsv", file), Outcome::Imported) << m_prompt.Messages().back();
    // The brackets make the blanks around a name visible in the result.
    std::string names;
    for (const auto& r : csvx::QueryRows(m_db, "SELECT InterfaceName FROM Interface ORDER BY InterfaceID"))
        names += "[" + r[0].AsText() + "]";
    EXPECT_EQ(names, "[ A ][B]");
}

TEST_F(InterfaceExchange, RampingAndTransitionRatesReadBackTheirOwnFilesUnchanged) {
    // The rates of B are inserted before those of A, so the file shows whether the export sorts by
    // name. Interface 4 has two ramping rows that differ in the hour of reference, which the round
    // trip has to keep apart.
    m_db.ExecuteScript(
        "DELETE FROM InterfaceRampingRate; DELETE FROM InterfaceTransitionRate;"
        "INSERT INTO InterfaceRampingRate (InterfaceID, IfUseRampingPenalty, HourReference, RampUpLimit, RampUpPenalty,"
        " RampDownLimit, RampDownPenalty) VALUES (4, -1, 1, 50, 10, 40, 12.5), (4, 0, 2, 60, 0, 0, 0),"
        " (7, 0, 3, 1, 2, 3, 4);"
        "INSERT INTO InterfaceTransitionRate (Name, BlockKey, B1, B2, B3, B4, B5, B6, B7) VALUES"
        " ('B', 2, 0.5, 1, 2, 3, 4, 5, 6), ('A', 1, 0.125, 0, 0, 0, 0, 0, 7);");
    for (const char* kind : {"InterfaceRampingCsv", "InterfaceTransitionRateCsv"}) {
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file);
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    // This format has a single head line and unquoted names, unlike the other interface files, and
    // A comes before B although it was inserted after it.
    EXPECT_EQ(FileLines(Path("InterfaceTransitionRateCsv.csv")),
              (std::vector<std::string>{"Name, Block Key, B1, B2, B3, B4, B5, B6, B7", "A,1,0.125,0,0,0,0,0,7",
                                        "B,2,0.5,1,2,3,4,5,6"}));
    const auto ramping = FileLines(Path("InterfaceRampingCsv.csv"));
    // Four head lines and three ramping rows make seven.
    ASSERT_EQ(ramping.size(), 7u);
    // The third head line is a quoted empty text, not a blank line; dropping it would move the
    // records up by one line.
    EXPECT_EQ(ramping[2], "\"\"");
    EXPECT_EQ(ramping[4], "4,\"A\",\"YES\",1,50,10,40,12.5");
}

TEST_F(InterfaceExchange, RampingSkipsUnknownIdentifiersAndTransitionRatesStopAtAnUnknownName) {
    // " yes " is accepted with its blanks and in small letters. The last record has a blank
    // identifier and an x for its hour of reference; the import still succeeds, so the record is
    // passed over before that field is converted.
    const std::string ramping = WriteFile("r.csv", {"\"INTERFACE_RAMPING\",\"x\"", "\"n\"", "\"\"", "\"header\"",
                                                    "4,\"A\",\" yes \",1,1,1,1,1", "4,\"A\",\"NO\",2,2,2,2,2",
                                                    "4,\"A\",\"NO\",2,3,3,3,3",
                                                    "99,\"Z\",\"NO\",1,2,2,2,2", "\" \",\"Z\",\"NO\",x,2,2,2,2"});
    // The line of an interface the case does not have is passed over without a
    // log line, and the import says it succeeded; a second line of one
    // interface and hour of reference gives a second row.
    ASSERT_EQ(Import("InterfaceRampingCsv", ramping), Outcome::Imported) << m_prompt.Shown().back().text;
    EXPECT_EQ(m_prompt.Shown().back().text, "Importing successful!");
    EXPECT_EQ(LogText(), "");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Interface Ramping Rate");
    // Ordering by rowid keeps the order of insertion, so the two rows for hour 2 appear as the
    // file has them, 2.0 before 3.0. The limits are stored as reals, hence the ".0" in the text.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(IfUseRampingPenalty || ':' || HourReference || ':' || RampUpLimit) FROM "
                          "(SELECT * FROM InterfaceRampingRate WHERE InterfaceID = 4 ORDER BY rowid)")
                  .AsText(),
              "-1:1:1.0,0:2:2.0,0:2:3.0");
    // All three rows belong to interface 4; the records for 99 and for the blank identifier added
    // none.
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM InterfaceRampingRate").AsInt64(), 3);

    // A case without interfaces: the rates are emptied, the records unread, and no box follows the file dialog.
    m_db.ExecuteScript("DELETE FROM Interface;");
    // Counting the boxes shown so far lets the check below look at those of this import alone.
    const std::size_t shown = m_prompt.Shown().size();
    EXPECT_EQ(Import("InterfaceRampingCsv", ramping), Outcome::Imported);
    ASSERT_EQ(m_prompt.Shown().size(), shown + 2);  // the question and the open dialog
    EXPECT_EQ(m_prompt.Shown()[shown].text, "Continue to import may change all the existing data!\r\nAre you sure to continue?");
    // The old rates are removed even though no record is read, so this import is not without
    // effect.
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM InterfaceRampingRate").AsInt64(), 0);
    EXPECT_EQ(LogText(), "");
    // The interfaces are put back because the transition rates are matched by interface name.
    m_db.ExecuteScript("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch)"
                       " VALUES (4, 'A', -1, 250.5, -1, 0), (7, 'B', 0, 10, 0, -1);");

    // This row has a block key that no file below contains. If a stopped import kept its emptying
    // of the table, the missing row would show in the dump.
    m_db.ExecuteScript("INSERT INTO InterfaceTransitionRate (Name, BlockKey, B1) VALUES ('A', 9, 1);");
    const std::string before = Dump();
    // The first line is passed over whatever it says. A and B are good records and stand before
    // NOPE, so the stop comes after rows have already been taken.
    const std::string rates = WriteFile("t.csv", {"anything", "A,1,1,2,3,4,5,6,7", "B,1,1,2,3,4,5,6,7",
                                                  "NOPE,1,1,2,3,4,5,6,7", "A,2,1,2,3,4,5,6,7"});
    EXPECT_EQ(Import("InterfaceTransitionRateCsv", rates), Outcome::Failed);
    // An unknown name stops this import with a plain message that has no line number, whereas the
    // ramping import passes over an unknown identifier in silence.
    EXPECT_EQ(m_prompt.Shown().back().text, "No found interface: NOPE");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::None);
    EXPECT_EQ(DumpDifference(before, Dump()), "");  // nothing kept of a stopped import
    // Names are matched as written: a blank inside the quotes names no interface.
    EXPECT_EQ(Import("InterfaceTransitionRateCsv", WriteFile("b.csv", {"h", "A,1,1,2,3,4,5,6,7", "\" B\",1,1,2,3,4,5,6,7"})),
              Outcome::Failed);
    // Of the two blanks before B, one belongs to the message and one to the name as it stands in
    // the file.
    EXPECT_EQ(m_prompt.Shown().back().text, "No found interface:  B");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // The SQL text falls in the field of B1, where a number belongs. The import has to fail on it,
    // and the equal dump shows that the Interface table kept its rows.
    const std::string injected = WriteFile("i.csv", {"h", "A,1,1);DELETE FROM Interface;--,2,3,4,5,6,7"});
    EXPECT_EQ(Import("InterfaceTransitionRateCsv", injected), Outcome::Failed);
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // An empty file has no line 1 to pass over: the error report, nothing changed.
    EXPECT_EQ(Import("InterfaceTransitionRateCsv", WriteFile("e.csv", {})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:", 0), 0u) << m_prompt.Messages().back();
    // The empty file fails while its first line is being read, before the old rates could be lost.
    EXPECT_NE(m_prompt.Messages().back().find("Input past end of file"), std::string::npos) << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Data");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // A file of its header alone empties the rates.
    EXPECT_EQ(Import("InterfaceTransitionRateCsv", WriteFile("h.csv", {"Name, Block Key"})), Outcome::Imported);
    // No records means no rates: a file with a head and nothing else is a valid, empty list. This
    // is the difference from the file without any line.
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM InterfaceTransitionRate").AsInt64(), 0);
}

// Adds monthly and hourly limits to the interfaces of the base fixture. Both kinds of limit are
// found by interface name in the file and updated by key, so the rows a file does not mention are
// expected to stay.
class InterfaceLimitExchange : public InterfaceExchange {
protected:
    // The base SetUp has to run first, since it empties the monthly table and creates the
    // interfaces 4 and 7. The limit row for 99 has no interface: an export leaves it out, and a
    // later import must not remove it. The 12.5 in the last month shows that fractions are kept.
    void SetUp() override {
        InterfaceExchange::SetUp();
        m_db.ExecuteScript(
            "INSERT INTO InterfaceLimitMonthly (InterfaceID, Year, Mode, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12)"
            " VALUES (4, 0, 'MAX', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5), (4, 0, 'MIN', -1, -1, -1, -1, -1, -1, -1,"
            " -1, -1, -1, -1, -1), (7, 2030, 'MAX', 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9), (99, 0, 'MAX', 0, 0, 0, 0, 0, 0,"
            " 0, 0, 0, 0, 0, 0);");
        // The column list and the values are built in one loop so that they stay in step: Hour1
        // gets 101 and Hour24 gets 124. Different values per hour reveal a shifted column.
        std::string hours, values;
        for (int h = 1; h <= 24; ++h) {
            hours += ", Hour" + std::to_string(h);
            values += ", " + std::to_string(100 + h);
        }
        // Interface 4 has MAX and MIN on the same day, so the mode has to be part of the key; 7
        // has a single row on another day.
        for (const auto& [id, day, mode] : {std::tuple{4, 5, "MAX"}, std::tuple{4, 5, "MIN"}, std::tuple{7, 1, "MAX"}})
            m_db.Execute("INSERT INTO InterfaceLimitHourly (InterfaceID, Date, Mode" + hours + ") VALUES (?1, ?2, ?3" +
                             values + ")",
                         {id, db::Value(OleDateTime(2021, 3, day)), mode});
    }
    std::string Monthly(const std::vector<std::string>& records) {
        std::vector<std::string> lines{"\"INTERFACELIMITSCHEDULE_MONTHLY\",\"x\"", "\"n\"", "\"n\"", "\"header\""};
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile("InterfaceLimitMonthly.csv", lines);
    }
    // Differs from Monthly in its keyword and file name; a record here needs 24 values after the
    // mode instead of 12.
    std::string Hourly(const std::vector<std::string>& records) {
        std::vector<std::string> lines{"\"INTERFACELIMITSCHEDULE_HOURLY\",\"x\"", "\"n\"", "\"n\"", "\"header\""};
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile("InterfaceLimitHourly.csv", lines);
    }
    // Each value is preceded by its comma, so the result can be added straight after the mode:
    // Values("7", 3) gives ",7,7,7".
    static std::string Values(const std::string& v, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += "," + v;
        return out;
    }
};

TEST_F(InterfaceLimitExchange, BothKindsReadBackTheirOwnFilesUnchanged) {
    for (const char* kind : {"InterfaceLimitMonthlyCsv", "InterfaceLimitHourlyCsv"}) {
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file);
        // The dumps also cover the limit row of 99, which the file does not contain: equal dumps
        // mean that the import did not clear the table first.
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    const auto monthly = FileLines(Path("InterfaceLimitMonthlyCsv.csv"));
    ASSERT_EQ(monthly.size(), 7u);  // the row of a missing interface is not written
    // The monthly file has the interface name and no identifier, so a limit is tied to its
    // interface by the name alone.
    EXPECT_EQ(monthly[3], "\"Interface Name\",\"Year\",\"Mode\",\"Jan\",\"Feb\",\"Mar\",\"Apr\",\"May\",\"Jun\","
                          "\"Jul\",\"Aug\",\"Sep\",\"Oct\",\"Nov\",\"Dec\"");
    EXPECT_EQ(monthly[4], "\"A\",0,\"MAX\",1,2,3,4,5,6,7,8,9,10,11,12.5");
    const auto hourly = FileLines(Path("InterfaceLimitHourlyCsv.csv"));
    // Four head lines and three hourly rows make seven.
    ASSERT_EQ(hourly.size(), 7u);
    // The first 32 characters reach exactly to the end of 103, the third hour. The date is written
    // as month/day/year without leading zeros, so 3/5/2021 is 5 March.
    EXPECT_EQ(hourly[4].substr(0, 32), "\"A\",\"3/5/2021\",\"MAX\",101,102,103");
}

// Limits, ramping rates and penalties are singles (seven significant
// digits stored and written); the transition rates' blocks are doubles.
TEST_F(InterfaceLimitExchange, LimitsRampsAndPenaltiesAreSinglesTransitionBlocksDoubles) {
    // Twelve equal values with nine digits each: 12.3456789 has to be stored as 12.34568, and the
    // check reads the first and last month.
    ASSERT_EQ(Import("InterfaceLimitMonthlyCsv", Monthly({"\"A\",2040,\"MAX\"" + Values("12.3456789", 12)})),
              Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(m_db.Scalar("SELECT V1 || '|' || V12 FROM InterfaceLimitMonthly WHERE Year = 2040").AsText(),
              "12.34568|12.34568");
    // These values are written by SQL, past the import, so they hold more digits than a single
    // has. What the files show is then the work of the export.
    m_db.ExecuteScript(
        "DELETE FROM InterfaceRampingRate; DELETE FROM InterfaceTransitionRate;"
        "INSERT INTO InterfaceRampingRate (InterfaceID, IfUseRampingPenalty, HourReference, RampUpLimit, RampUpPenalty,"
        " RampDownLimit, RampDownPenalty) VALUES (4, -1, 1, 50.123456789, 10, 40, 0.333333333333);"
        "INSERT INTO InterfaceTransitionRate (Name, BlockKey, B1, B2, B3, B4, B5, B6, B7) VALUES"
        " ('A', 1, 0.123456789012, 0, 0, 0, 0, 0, 7);"
        "UPDATE Interface SET Penalty = 1000.123456789 WHERE InterfaceID = 4;");
    // 50.123456789 becomes 50.12346 and 1000.123456789 becomes 1000.123, seven significant digits
    // wherever the decimal point stands. The transition rate 0.123456789012 has twelve digits and
    // has to come through whole.
    const Travel cases[] = {
        {"InterfaceRampingCsv", "4,\"A\",\"YES\",1,50.12346,10,40,0.3333333",
         "SELECT RampUpLimit || '|' || RampDownPenalty FROM InterfaceRampingRate", "50.12346|0.3333333"},
        {"InterfaceTransitionRateCsv", "A,1,0.123456789012,", "SELECT B1 FROM InterfaceTransitionRate", "0.123456789012"},
        {"InterfaceGeneralCsv", ",1000.123,", "SELECT Penalty FROM Interface WHERE InterfaceID = 4", "1000.123"},
    };
    for (const Travel& c : cases) ExpectTravel(c);
}

TEST_F(InterfaceLimitExchange, RecordsUpdateByKeyAddTheRestAndLogUnknownNames) {
    // The first two records have the same key, so the second must update the row that the first
    // has just added. The third would set the limits of A for year 0 to 1 if its name were
    // trimmed.
    const std::string monthly = Monthly({"\"A\",2025,\"MAX\"" + Values("60", 12), "\"A\",2025,\"MAX\"" + Values("70", 12),
                                         "\" A\",0,\"MAX\"" + Values("1", 12)});
    // As with the assignments, Rejected leaves the good records in place and just reports the one
    // that was logged.
    ASSERT_EQ(Import("InterfaceLimitMonthlyCsv", monthly, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Interface Limit Schedules");
    // A blank inside the quotes names no interface.
    EXPECT_EQ(LogText(), "InterfaceLimitMonthly.csv line 7: \" A\",\"0\",\" -- this row's InterfaceName cannot be found in the database\"\r\n");
    // The later record of a key wins; rows not in the file are kept.
    const auto rows = csvx::QueryRows(m_db, "SELECT Year, Mode, V1, V12 FROM InterfaceLimitMonthly WHERE "
                                            "InterfaceID = 4 ORDER BY Year, Mode");
    // Year 0 with MAX and MIN was there before, and 2025 is new; two separate rows for 2025 would
    // make it four.
    ASSERT_EQ(rows.size(), 3u);
    // Mode and last month are joined into one text. The 12.5 is still the value from SetUp, so the
    // record for " A" changed nothing.
    EXPECT_EQ(rows[0][1].AsText() + rows[0][3].AsText(), "MAX12.5");
    EXPECT_EQ(rows[1][1].AsText() + rows[1][3].AsText(), "MIN-1");
    EXPECT_EQ(rows[2][0].AsInt64(), 2025);
    EXPECT_EQ(rows[2][3].AsDouble(), 70);
    // A monthly mode matches only with its letter case: "max" makes a new row,
    // which the table's key refuses.
    const std::string before = Dump();
    EXPECT_EQ(Import("InterfaceLimitMonthlyCsv", Monthly({"\"A\",0,\"max\"" + Values("50", 12)})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:InterfaceLimitMonthly.csv line 5", 0), 0u)
        << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // An hourly mode matches without case and takes the file's letters.
    const std::string hourly = Hourly({"\"A\",\"3/5/2021\",\"min\"" + Values("7", 24),
                                       "\"B\",#2021-03-02#,\"MAX\"" + Values("8", 24)});
    ASSERT_EQ(Import("InterfaceLimitHourlyCsv", hourly), Outcome::Imported);
    // The row is found by its new value in Hour1. Its mode now reads "min", in the letters of the
    // file, and the 7 is a real, hence "7.0".
    EXPECT_EQ(m_db.Scalar("SELECT Mode || Hour24 FROM InterfaceLimitHourly WHERE InterfaceID = 4 AND Hour1 = 7")
                  .AsText(),
              "min7.0");
    // Three rows from SetUp and the one added for B; the update of the MIN row added none.
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM InterfaceLimitHourly").AsInt64(), 4);
}

TEST_F(InterfaceLimitExchange, ACaseWithoutInterfacesAndFailingRecords) {
    const std::string before = Dump();
    // In the hourly file the first record is good and would overwrite the MAX row of 5 March 2021,
    // while the second has a date that cannot be read. The equal dump shows that the first change
    // is taken back with the failure.
    for (const auto& [kind, file] :
         {std::pair{"InterfaceLimitMonthlyCsv", Monthly({"\"A\",2025,\"MAX\"" + Values("1", 12),
                                                         "\"A\",0,\"MAX\"" + Values("1", 11) + ",x"})},
          std::pair{"InterfaceLimitMonthlyCsv", Monthly({"\"A\",2025,\"MAXI\"" + Values("1", 12)})},
          std::pair{"InterfaceLimitHourlyCsv", Hourly({"\"A\",\"3/5/2021\",\"MAX\"" + Values("1", 24),
                                                       "\"A\",\"someday\",\"MAX\"" + Values("1", 24)})}}) {
        EXPECT_EQ(Import(kind, file), Outcome::Failed) << kind;
        // The prefix stops at "InterfaceLimit" because the monthly and the hourly file names share
        // that much.
        EXPECT_EQ(m_prompt.Messages().back().rfind("System error:InterfaceLimit", 0), 0u) << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind;
    }
    m_db.ExecuteScript("DELETE FROM Interface;");
    for (const char* kind : {"InterfaceLimitMonthlyCsv", "InterfaceLimitHourlyCsv"}) {
        // The boxes of the imports above are cleared, so the count of one below stands for this
        // start alone.
        m_prompt.ClearShown();
        const auto* e = csvx::ExchangeCatalogue().FindKind(kind);
        // The import is started directly from its catalogue entry, without the Import helper,
        // because it is expected to end before a question or a file dialog needs an answer.
        EXPECT_EQ(csvx::StartImport(m_env, *e, e->item), Outcome::Message);  // before the question
        ASSERT_EQ(m_prompt.Shown().size(), 1u);
        EXPECT_EQ(m_prompt.Shown()[0].text, "No interface was defined! Please define interfaces first!");
        ASSERT_EQ(Export(kind, Path("empty.csv")), Outcome::Exported);
        // An export is still allowed without interfaces. It has no rows to write, which leaves the
        // four head lines.
        EXPECT_EQ(FileLines(Path("empty.csv")).size(), 4u);
    }
}

}  // namespace
}  // namespace tq::test
