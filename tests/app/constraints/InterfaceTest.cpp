/*
 * Checks the interface list and its branch, monthly limit and hourly limit dialogs against a
 * database that the base fixture has filled. A test queues answers in a ScriptedPrompt, calls the
 * list or dialog method that takes them, then reads the prompt's messages and dumps tables as text
 * with '|' between the columns. Answers have to be queued before the call that asks for them. The
 * dialogs make their changes on the shared m_db in a transaction, so the tests also check that
 * TransDepth is back at 0 once a dialog has ended.
 */
#include "app/constraints/ConstraintFixture.h"
#include "app/core/constraints/Interfaces.h"
#include "app/prompt/Prompt.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tq::test {
namespace {

using app::MsgResult;

class InterfaceTest : public ConstraintCase {};

TEST_F(InterfaceTest, ListShowsDefinedAndScope) {
    // The new row has no branches, so it is the one that must show "NoDefine" and count as not
    // defined. The fixture's three interfaces come before it in the list.
    m_db.Execute("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored) VALUES (4, 'Empty', 0)");
    app::InterfaceList list(m_db, m_folder.string());
    // The size is asserted, not just expected, because the loop below indexes four rows.
    ASSERT_EQ(list.Rows().size(), 4u);
    const char* scopes[] = {"Internal", "External", "Crossing", "NoDefine"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.Rows()[i].scope, scopes[i]) << i;
    EXPECT_TRUE(list.Rows()[0].defined);
    EXPECT_FALSE(list.Rows()[3].defined);
    EXPECT_EQ(list.Rows()[0].penalty, "1000");
    // Nothing has been clicked yet: a new list starts on its first row.
    EXPECT_EQ(list.CurrentName(), "I1");
}

// A refused Add is told as the error's number, a blank and its description.
TEST_F(InterfaceTest, ARefusedAddIsToldWithTheErrorsNumber) {
    app::ScriptedPrompt prompt;
    app::InterfaceList list(m_db, m_folder.string());
    // The trigger makes the INSERT itself fail, so Add gets past its own name check and has to
    // report a database error.
    m_db.Execute("CREATE TRIGGER NoAdd BEFORE INSERT ON Interface BEGIN SELECT RAISE(ABORT, 'add refused'); END");
    prompt.QueueText(std::string("I9"));
    EXPECT_FALSE(list.Add(prompt));
    ASSERT_EQ(prompt.Messages().size(), 1u);
    const std::string m = prompt.Messages().back();
    const std::size_t blank = m.find(' ');
    ASSERT_NE(blank, std::string::npos) << m;
    const long number = std::strtol(m.substr(0, blank).c_str(), nullptr, 10);
    EXPECT_NE(number, 0) << m;
    // strtol stops at the first character it can't use and would read "12x" as 12. This check
    // proves that nothing but digits and a minus sign stands before the blank.
    EXPECT_EQ(m.find_first_not_of("-0123456789"), blank) << m;
    EXPECT_NE(m.find("add refused"), std::string::npos) << m;
}

TEST_F(InterfaceTest, AddCreatesMonitoredInterfaceWithYearZeroLimitsEvenAfterCancel) {
    app::ScriptedPrompt prompt;
    app::InterfaceList list(m_db, m_folder.string());
    // I1 is in the fixture, so the name is refused and no id comes back.
    prompt.QueueText(std::string("I1"));
    EXPECT_FALSE(list.Add(prompt));
    EXPECT_EQ(prompt.Messages().back(), "Interface name is not unique, please choose another one!");
    prompt.QueueText(std::string("I4"));
    const auto id = list.Add(prompt);
    // Asserted because the id is dereferenced on the next line and again further down.
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, 4);

    EXPECT_EQ(list.Rows().back().name, "I4");
    EXPECT_TRUE(list.Rows().back().monitored);
    EXPECT_FALSE(list.Rows().back().defined);
    {
        // The name is compared exactly: another letter case is a new interface.
        app::InterfaceList other(m_db, m_folder.string());
        prompt.QueueText(std::string("i4"));
        EXPECT_TRUE(other.Add(prompt));
        // The limits go first, since the subquery finds their id through the Interface row; the
        // other way round it would find nothing and leave them behind. COLLATE BINARY keeps 'I4'
        // out of the match whatever collation the column has.
        m_db.Execute("DELETE FROM InterfaceLimitMonthly WHERE InterfaceID = (SELECT InterfaceID FROM Interface "
                     "WHERE InterfaceName = 'i4' COLLATE BINARY)");
        m_db.Execute("DELETE FROM Interface WHERE InterfaceName = 'i4' COLLATE BINARY");
    }
    {
        // Only an empty answer (or Cancel) ends Add; a name of blanks is a name.
        app::InterfaceList other(m_db, m_folder.string());
        const struct {
            std::optional<std::string> answer;
            bool added;
        } cases[] = {{std::nullopt, false}, {std::string(), false}, {std::string("  "), true}};
        for (const auto& c : cases) {
            prompt.QueueText(c.answer);
            EXPECT_EQ(other.Add(prompt).has_value(), c.added) << c.answer.value_or("(cancel)");
        }
        // One row with both blanks in place shows that the name is stored untrimmed.
        EXPECT_EQ(Dump("SELECT COUNT(*) FROM Interface WHERE InterfaceName = '  '"), std::vector<std::string>{"1"});
        m_db.Execute("DELETE FROM InterfaceLimitMonthly WHERE InterfaceID = (SELECT InterfaceID FROM Interface "
                     "WHERE InterfaceName = '  ')");
        m_db.Execute("DELETE FROM Interface WHERE InterfaceName = '  '");
    }
    {
        // Add has already stored a MAX and a MIN row for year 0, so the dialog opens with two
        // rows.
        app::MonthlyLimitDialog monthly(m_db, "I4", id, prompt);
        EXPECT_EQ(monthly.Rows().size(), 2u);
        // Yes confirms that the changes are to be dropped, and Cancel then reports the dialog
        // closed.
        prompt.QueueAnswer(MsgResult::Yes);
        EXPECT_TRUE(monthly.Cancel(prompt));
    }
    EXPECT_EQ(m_db.TransDepth(), 0);
    // The year 0 pair outlives the cancelled dialog, so it doesn't depend on the dialog being
    // confirmed.
    EXPECT_EQ(Dump("SELECT Year, Mode, V1, V6, V12 FROM InterfaceLimitMonthly WHERE InterfaceID = 4 ORDER BY Mode"),
              (std::vector<std::string>{"0|MAX|99999|99999|99999", "0|MIN|-99999|-99999|-99999"}));
    // The branch dialog's OK with no branch stores none: "Defined" stays No.
    {
        app::InterfaceBranchDialog branches(m_db, *id, "I4");
        // OK also saves the penalty and refuses a text that is no number, so a numeric one is set
        // here.
        branches.penalty = "1000";
        EXPECT_TRUE(branches.Ok(prompt));
        EXPECT_FALSE(branches.Defined());
    }
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM InterfaceBranches WHERE InterfaceID = 4"), std::vector<std::string>{"0"});
}

TEST_F(InterfaceTest, DeleteRemovesExactlyItsRows) {
    // Interfaces 2 and 3 get a row in each of these tables: a delete that reaches too far loses
    // the 3s, one that stops short leaves the 2s. The BRANCH row shares ID 2 with the interface
    // and differs in its type.
    m_db.ExecuteScript(
        "INSERT INTO InterfaceLimitMonthly (InterfaceID, Year, Mode) VALUES (2, 0, 'MAX'), (3, 0, 'MAX');"
        "INSERT INTO InterfaceLimitHourly (InterfaceID, Date, Mode) VALUES (2, '2020-01-01 00:00:00', 'MAX'),"
        "(3, '2020-01-01 00:00:00', 'MAX');"
        "INSERT INTO Ownership_Interface (OwnerID, InterfaceID, Percentage) VALUES (1, 2, 100), (1, 3, 100);"
        "INSERT INTO Temporal_Data (ID, Name, Type) VALUES (2, 'I2', 'INTERFACE'), (2, 'x', 'BRANCH'),"
        "(3, 'I3', 'INTERFACE');");
    app::ScriptedPrompt prompt;
    app::InterfaceList list(m_db, m_folder.string());
    // The second argument is a row index, so 1 means I2. After No the list still has its three
    // rows.
    prompt.QueueAnswer(MsgResult::No);
    list.Delete(prompt, 1);
    EXPECT_EQ(list.Rows().size(), 3u);
    prompt.QueueAnswer(MsgResult::Yes);
    list.Delete(prompt, 1);
    EXPECT_EQ(prompt.Shown().back().text, "Are you sure you want to delete [I2]?");
    EXPECT_EQ(Dump("SELECT InterfaceID FROM Interface"), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(Dump("SELECT InterfaceID FROM InterfaceBranches"), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(Dump("SELECT InterfaceID FROM InterfaceLimitMonthly"), std::vector<std::string>{"3"});
    EXPECT_EQ(Dump("SELECT InterfaceID FROM InterfaceLimitHourly"), std::vector<std::string>{"3"});
    EXPECT_EQ(Dump("SELECT InterfaceID FROM Ownership_Interface"), std::vector<std::string>{"3"});
    // 'x' has the deleted ID 2 but type BRANCH, so it must stay: the delete has to match ID and
    // type together.
    EXPECT_EQ(Dump("SELECT Name FROM Temporal_Data ORDER BY Name"), (std::vector<std::string>{"I3", "x"}));
}

TEST_F(InterfaceTest, CloseLogHasNoTrailingEmptyLine) {
    app::ScriptedPrompt prompt;
    app::InterfaceList list(m_db, m_folder.string());
    std::string opened;
    // The callback receives the log's path in place of a viewer, so the test can read the file
    // itself.
    list.openLog = [&](const std::string& p) { opened = p; };
    prompt.QueueAnswer(MsgResult::Yes);
    // I2 is external and monitored, which holds the list open. The queued Yes accepts the offer to
    // see the log.
    EXPECT_FALSE(list.Close(prompt));
    // Binary mode keeps the "\r\n" pairs as they are in the file; text mode on Windows would turn
    // them into "\n".
    std::ifstream in(opened, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "The following EXTERNAL interfaces were selected to be monitored:\r\n    'I2'\r\n");
    // SetMonitored takes a row index and stores the flag at once, as the query shows. With no
    // external interface monitored any more, Close succeeds without a queued answer.
    list.SetMonitored(1, false);
    EXPECT_EQ(Dump("SELECT Monitored FROM Interface WHERE InterfaceID = 2"), std::vector<std::string>{"0"});
    EXPECT_TRUE(list.Close(prompt));
}

TEST_F(InterfaceTest, BranchAssignmentFiltersMovesAndCoefficients) {
    app::ScriptedPrompt prompt;
    app::InterfaceBranchDialog d(m_db, 1, "I1");
    // The constructor has opened the dialog's transaction.
    EXPECT_EQ(m_db.TransDepth(), 1);
    ASSERT_EQ(d.selected.size(), 1u);
    // Candidates stay empty until ShowBranch runs the current filter.
    EXPECT_TRUE(d.candidates.empty());
    d.filter.method = 4;
    d.filter.fromArea = "N1";
    d.filter.toArea = app::kNonSelectedFromArea;
    d.ShowBranch(prompt);
    ASSERT_EQ(d.candidates.size(), 1u);
    EXPECT_EQ(d.candidates[0].id, 4);
    // The same area on both sides is refused with a message instead of being searched.
    d.filter.toArea = "N1";
    d.ShowBranch(prompt);
    EXPECT_EQ(prompt.Messages().back(), "FromArea and ToArea cannot be the same!");
    EXPECT_EQ(prompt.Shown().back().title, "Show Tariffs");
    d.filter.method = 0;
    d.ShowBranch(prompt);
    EXPECT_EQ(d.candidates.size(), 6u);  // the selected branch 2 too
    // Branch 2 is already selected and branch 3 is not, so one MoveRight covers both the duplicate
    // and the ordinary move.
    for (auto& c : d.candidates) c.selected = c.id == 2 || c.id == 3;
    // The direction is read at the time of the move, so it has to be set before MoveRight.
    d.defaultDirection = false;
    d.MoveRight();
    // Six candidates less the moved 3 leave five, and the selection grows from one to two.
    EXPECT_EQ(d.candidates.size(), 5u);  // 2 stays, 3 moved
    ASSERT_EQ(d.selected.size(), 2u);
    EXPECT_EQ(d.selected[1].coeff, "1");
    EXPECT_FALSE(d.selected[1].direction);
    // The cases share one row and depend on their order: "0" is stored first, so the refused "-1"
    // and "abc" must leave "0" standing. Zero itself is accepted without a message.
    const struct {
        const char* typed;
        const char* coeff;
        const char* message;
    } cases[] = {{"0", "0", nullptr}, {"-1", "0", "Please input positive value."},
                 {"abc", "0", "Please input numeric value."}, {"2.5", "2.5", nullptr}};
    for (const auto& c : cases) {
        // Old messages are cleared so that an accepted value can be told by an empty message list.
        prompt.ClearShown();
        prompt.QueueText(std::string(c.typed));
        d.EditCoefficient(prompt, 1);
        EXPECT_EQ(d.selected[1].coeff, c.coeff);
        EXPECT_EQ(prompt.Messages().empty() ? "" : prompt.Messages().back(), c.message ? c.message : "");
    }
    // A penalty that is no number fails after the branches are committed:
    // the penalty and flags keep their stored values, the dialog stays open
    // and a second OK writes them.
    const auto stored = Dump("SELECT Penalty, Commitment FROM Interface WHERE InterfaceID = 1");
    d.penalty = "abc";
    d.commitment = false;
    EXPECT_FALSE(d.Ok(prompt));
    EXPECT_EQ(prompt.Messages().back(), "Type mismatch: the penalty 'abc' is not a number.");
    // The dialog is still open here, yet its transaction has ended, because the branches were
    // committed before the penalty was read.
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Dump("SELECT BranchID FROM InterfaceBranches WHERE InterfaceID = 1 ORDER BY rowid"),
              (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(Dump("SELECT Penalty, Commitment FROM Interface WHERE InterfaceID = 1"), stored);
    // Exponent form counts as a number: "1e3" is stored as 1000.
    d.penalty = "1e3";
    d.commitment = false;
    ASSERT_TRUE(d.Ok(prompt));
    EXPECT_TRUE(d.Defined());
    EXPECT_EQ(m_db.TransDepth(), 0);
    // Branch 2 keeps its default direction, stored as -1, and coefficient 1. Branch 3 was moved
    // with defaultDirection false, stored as 0, and edited to 2.5.
    EXPECT_EQ(Dump("SELECT BranchID, UseDefaultDirection, Coefficient FROM InterfaceBranches WHERE InterfaceID = 1 "
                   "ORDER BY rowid"),
              (std::vector<std::string>{"2|-1|1", "3|0|2.5"}));
    EXPECT_EQ(Dump("SELECT Penalty, Commitment FROM Interface WHERE InterfaceID = 1"),
              std::vector<std::string>{"1000|0"});
}

// The penalty and the coefficients are single-precision columns: a value
// stored from a single shows as the single's text, in the list too.
TEST_F(InterfaceTest, PenaltyAndCoefficientShowTheirSinglesText) {
    // SQLite keeps a REAL as a double, in which 0.1f is about 0.10000000149. The list and the
    // dialog must still show "0.1".
    const tq::db::Value tenth(0.1f);
    m_db.Execute("UPDATE Interface SET Penalty = ?1 WHERE InterfaceID = 1", {tenth});
    m_db.Execute("UPDATE InterfaceBranches SET Coefficient = ?1 WHERE InterfaceID = 1", {tenth});
    app::InterfaceList list(m_db, m_folder.string());
    EXPECT_EQ(list.Rows()[0].penalty, "0.1");
    app::InterfaceBranchDialog d(m_db, 1, "I1");
    EXPECT_EQ(d.penalty, "0.1");
    ASSERT_FALSE(d.selected.empty());
    EXPECT_EQ(d.selected[0].coeff, "0.1");
    // Abandon takes no prompt, so no answer has to be queued to close the dialog.
    d.Abandon();
}

// Stored branches that cannot be read: the dialog opens and tells the
// error; OK refuses with it and leaves the stored branches as they are.
TEST_F(InterfaceTest, BranchesThatCannotBeReadAreNotReplaced) {
    const auto before = Dump("SELECT * FROM InterfaceBranches ORDER BY rowid");
    // With the table renamed, the dialog's read of the branches fails and the error text names the
    // missing table.
    m_db.Execute("ALTER TABLE InterfaceBranches RENAME TO Away");
    app::ScriptedPrompt prompt;
    {
        app::InterfaceBranchDialog d(m_db, 1, "I1");
        EXPECT_NE(d.loadError.find("InterfaceBranches"), std::string::npos) << d.loadError;
        // An OK that went on would replace the stored branches with the empty list that the failed
        // read left.
        EXPECT_FALSE(d.Ok(prompt));
        ASSERT_FALSE(prompt.Messages().empty());
        EXPECT_EQ(prompt.Messages().back(), d.loadError);
        EXPECT_TRUE(d.IsOpen());
        // The dialog has to be gone before the table gets its name back, so that the rename is not
        // made while the dialog is still open.
        d.Abandon();
    }
    m_db.Execute("ALTER TABLE Away RENAME TO InterfaceBranches");
    EXPECT_EQ(Dump("SELECT * FROM InterfaceBranches ORDER BY rowid"), before);
    EXPECT_EQ(m_db.TransDepth(), 0);
}

TEST_F(InterfaceTest, BranchAssignmentCancelAndFrameRollBack) {
    app::ScriptedPrompt prompt;
    const auto before = Dump("SELECT * FROM InterfaceBranches ORDER BY rowid");
    {
        app::InterfaceBranchDialog d(m_db, 1, "I1");
        d.MoveAllLeft();
        d.penalty = "5";
        // No means that the user doesn't want to leave after all: the dialog stays open with its
        // edits.
        prompt.QueueAnswer(MsgResult::No);
        EXPECT_FALSE(d.Cancel(prompt));
        EXPECT_TRUE(d.IsOpen());
        prompt.QueueAnswer(MsgResult::Yes);
        EXPECT_TRUE(d.Cancel(prompt));
    }
    EXPECT_EQ(m_db.TransDepth(), 0);
    {
        app::InterfaceBranchDialog d(m_db, 1, "I1");
        d.MoveAllLeft();
        // This delete goes straight to the database while the dialog is open. Its rows can come
        // back only through a rollback, which the destructor has to do when the block ends.
        m_db.Execute("DELETE FROM InterfaceBranches WHERE InterfaceID = 1");
    }  // closed by the frame
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Dump("SELECT * FROM InterfaceBranches ORDER BY rowid"), before);
}

TEST_F(InterfaceTest, MonthlyScheduleAddDeleteAndRowSelector) {
    // Writes the MAX and MIN rows of year 0 before the dialog opens, so the new year's rows come
    // after them.
    app::WriteDefaultMonthlyLimits(m_db, 1);
    app::ScriptedPrompt prompt;
    {
        // No id is passed, only the name; the rows saved below still land under InterfaceID 1.
        app::MonthlyLimitDialog d(m_db, "I1", std::nullopt, prompt);
        EXPECT_EQ(d.Caption(), "Limit Schedule for Interface 'I1'");
        prompt.QueueText(std::string("2025"));
        d.Add(prompt);
        prompt.QueueText(std::string("2025"));
        d.Add(prompt);
        EXPECT_EQ(prompt.Messages().back(), "The year is duplicate, please choose another one!");
        prompt.QueueText(std::nullopt);
        d.Add(prompt);
        // Year 0 and 2025 have two rows each, MAX before MIN. The duplicate year and the cancelled
        // prompt have added nothing.
        ASSERT_EQ(d.Rows().size(), 4u);
        d.Delete(prompt, 0);
        EXPECT_EQ(prompt.Messages().back(), "cannot delete the  year 0 data!");
        prompt.QueueText(std::string("300"));
        // Column -1 is the row selector: the number goes to the twelve months of that row.
        d.EditCell(prompt, 2, -1);  // 2025 MAX
        EXPECT_EQ(prompt.Shown().back().text, "Apply this number to the selected year:");
        prompt.QueueText(std::string("-300"));
        // Column 0 is the year and the months start at column 2, so column 3 is Feb, stored in V2.
        d.EditCell(prompt, 3, 3);  // 2025 MIN, Feb
        EXPECT_EQ(prompt.Shown().back().text, "Apply this number to Feb :");
        prompt.QueueText(std::string("x"));
        d.EditCell(prompt, 3, 4);
        EXPECT_EQ(prompt.Messages().back(), "Please input proper data type!");
        d.EditCell(prompt, 3, 0);
        EXPECT_EQ(prompt.Messages().back(), "You cannot change the Year!");
        d.Delete(prompt, 1);  // year 0 MIN: refused
        d.Ok();
    }
    EXPECT_EQ(m_db.TransDepth(), 0);
    // The selector edit shows as 300 in V1, V2 and V12 of the MAX row. The single cell edit
    // changed V2 of the MIN row and left its neighbours at -99999.
    EXPECT_EQ(Dump("SELECT Year, Mode, V1, V2, V12 FROM InterfaceLimitMonthly WHERE InterfaceID = 1 ORDER BY Year, Mode"),
              (std::vector<std::string>{"0|MAX|99999|99999|99999", "0|MIN|-99999|-99999|-99999",
                                        "2025|MAX|300|300|300", "2025|MIN|-99999|-300|-99999"}));
    {
        app::MonthlyLimitDialog d(m_db, "I1", std::nullopt, prompt);
        // Delete removes one row, not the year's pair: four rows become three.
        d.Delete(prompt, 2);  // 2025 MAX without its MIN
        EXPECT_EQ(d.Rows().size(), 3u);
    }  // the frame: rolled back
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM InterfaceLimitMonthly WHERE InterfaceID = 1"), std::vector<std::string>{"4"});
}

TEST_F(InterfaceTest, HourlyLimitsAddMoveAndCancelSemantics) {
    app::ScriptedPrompt prompt;
    {
        app::HourlyLimitDialog d(m_db, "I1", prompt);
        prompt.QueueDate(std::nullopt);  // cancelled date: nothing added
        d.Add(prompt);
        EXPECT_TRUE(d.Rows().empty());
        prompt.QueueDate(app::PickedDate{2025, 3, 1});
        // One Add makes two rows, the first with the typed number and the second with its sign
        // turned. So 500 gives 500 and -500, and the -500 typed for the next day gives -500 and
        // 500, as the checks on the h values show.
        prompt.QueueText(std::string("500"));
        d.Add(prompt);
        prompt.QueueDate(app::PickedDate{2025, 3, 2});
        prompt.QueueText(std::string("-500"));
        d.Add(prompt);
        prompt.QueueDate(app::PickedDate{2025, 3, 2});
        // The date is taken, which is enough for the refusal; no limit has been queued for this
        // call.
        d.Add(prompt);
        EXPECT_EQ(prompt.Messages().back(), "Invalid Input! The date for Upper Limit is already defined.");
        prompt.QueueDate(app::PickedDate{2025, 3, 9});
        prompt.QueueText(std::string("abc"));
        d.Add(prompt);
        EXPECT_EQ(prompt.Messages().back(), "Incorrect Format.");
        // Two accepted dates make four rows; the taken date and the limit "abc" have added none.
        ASSERT_EQ(d.Rows().size(), 4u);
        EXPECT_EQ(d.Rows()[0].mode, "MAX");
        EXPECT_EQ(d.Rows()[0].h[0], 500);
        EXPECT_EQ(d.Rows()[1].h[23], -500);
        EXPECT_EQ(d.Rows()[2].h[5], -500);
        EXPECT_EQ(d.Rows()[3].h[5], 500);
        // The 3/1 MIN row onto 3/2, which holds a MIN row.
        prompt.QueueDate(app::PickedDate{2025, 3, 2});
        d.EditCell(prompt, 1, 0);
        EXPECT_EQ(prompt.Messages().back(), "Invalid Input! The date for Lower limit is already defined.");
        prompt.QueueDate(std::nullopt);
        d.EditCell(prompt, 1, 0);
        // A cancelled date leaves the cell as it was. Dates show as month/day/year without leading
        // zeros.
        EXPECT_EQ(d.Rows()[1].date, "3/1/2025");
        prompt.QueueText(std::string("42"));
        // The hours start at column 2, so column 5 is Hour4 and lands in h[3].
        d.EditCell(prompt, 0, 5);
        EXPECT_EQ(prompt.Shown().back().text, "Input the limit for Hour4");
        EXPECT_EQ(d.Rows()[0].h[3], 42);
        // The prompt offers the cell's text as the grid shows it.
        prompt.QueueText(std::string("0.1"));
        d.EditCell(prompt, 0, 5);
        prompt.QueueText(std::string(""));
        d.EditCell(prompt, 0, 5);
        // The empty answer brings up one more box after the input box, which is why the input box
        // is the last but one.
        EXPECT_EQ(prompt.Shown().at(prompt.Shown().size() - 2).proposedName, "0.1");
        prompt.QueueAnswer(MsgResult::No);  // No commits
        // The question here is whether to drop the changes: No keeps them and still closes the
        // dialog, unlike the branch dialog, where No leaves it open.
        d.Cancel(prompt);
    }
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM InterfaceLimitHourly"), std::vector<std::string>{"4"});
    {
        app::HourlyLimitDialog d(m_db, "I1", prompt);
        d.Delete(0);
        prompt.QueueAnswer(MsgResult::Yes);
        d.Cancel(prompt);
    }
    // The deleted row is back, so the Yes has rolled the change back.
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM InterfaceLimitHourly"), std::vector<std::string>{"4"});
}

}  // namespace
}  // namespace tq::test
