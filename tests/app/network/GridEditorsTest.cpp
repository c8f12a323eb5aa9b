/*
 * Checks the grid editors on a small sample network in m_db: the transaction session around an
 * editor, the find, sort and cell checks of its grid, and the deletes, inserts and listing that
 * span related tables. Session tests queue their answers on a scripted prompt before the call that
 * asks for them. Database tests write rows directly, call the editor functions and read single
 * values back. An empty string from a cell check or from AddGridBus means the input was accepted.
 */
#include "app/core/network/ComponentFilter.h"
#include "app/core/network/GridEditorData.h"
#include "app/core/network/GridEditors.h"
#include <fstream>
#include <sstream>
#include "app/prompt/Prompt.h"
#include "app/network/NetworkFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace tq::app;

class GridEditorsTest : public tq::test::NetworkCase {
protected:
    // Reads one number, not necessarily a count: selecting a key column shows which row survived a
    // delete.
    long long Count(const std::string& sql) { return m_db.Scalar(sql).AsInt64(); }
};

// Each session has its own block, so its destructor has run before the checks behind the block
// read the tables.
TEST_F(GridEditorsTest, UpdateUndoAndClose) {
    ScriptedPrompt prompt;
    {
        GridEditorSession s(m_db);
        EXPECT_FALSE(s.Update());  // nothing to commit
        m_db.Execute("UPDATE Bus SET Name = 'kept' WHERE BusID = 101");
        // MarkChanged announces the direct SQL write to the session, so Update now has something
        // to commit, unlike the call above.
        s.MarkChanged();
        EXPECT_TRUE(s.Update());
        m_db.Execute("UPDATE Bus SET Name = 'undone' WHERE BusID = 102");
        s.MarkChanged();
        // Undo reaches back to the last Update: 'undone' disappears, while 'kept' is already
        // committed and is found again after the block.
        EXPECT_TRUE(s.Undo());
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE Name = 'undone'"), 0);
        // A filter dialog's writes nest in the editor's level.
        {
            ComponentFilter f(m_db, 1);
            f.Search("");
            f.MoveAllToSelection();
            // Ok ends the dialog's own level, but its writes still depend on the editor's level
            // around it. The No given to Close drops them too, so no bus stays flagged further
            // down.
            f.Ok();
        }
        s.MarkChanged();
        prompt.QueueAnswer(MsgResult::No);
        s.Close(prompt, "Save updates?");
        EXPECT_EQ(prompt.Messages().back(), "Save updates?");
    }
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE ClearingPriceMonitored <> 0"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE Name = 'kept'"), 1);
    {
        GridEditorSession s(m_db);
        m_db.Execute("DELETE FROM Branch WHERE BranchID = 6");
        s.MarkChanged();
        prompt.QueueAnswer(MsgResult::Yes);
        s.Close(prompt, "Update?");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch"), 5);
    {
        GridEditorSession s(m_db);
        m_db.Execute("DELETE FROM Branch");
        // Without a Close, leaving the block discards the pending delete, and the five branches
        // are still there.
        s.MarkChanged();
    }  // closed through the frame
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch"), 5);
}

TEST(GridEditors, FindSortRangeAndCellChecks) {
    const std::vector<std::vector<std::string>> rows = {
        {"101", "North", "230"}, {"102", "South", "115"}, {"103", "north", "230"}, {"104", "East", "345"}};
    GridFind find;
    const std::string numberMessage = "Search text should be number for selected field.";
    EXPECT_EQ(find.Find(rows, 1, true, "North", 0, numberMessage).row, 0);
    // The arguments are the same, yet the row differs: GridFind remembers the hit at row 0 and
    // continues behind it. Row 2 holds "north", so case is ignored.
    EXPECT_EQ(find.Find(rows, 1, true, "North", 0, numberMessage).row, 2);  // the next match
    auto r = find.Find(rows, 1, true, "North", 2, numberMessage);
    EXPECT_EQ(r.message, "Search text is not found.");
    EXPECT_EQ(r.row, 0);
    // With false as third argument the column is searched as numbers, and a text that is none
    // returns the caller's own message.
    EXPECT_EQ(find.Find(rows, 2, false, "abc", 1, numberMessage).message, numberMessage);
    EXPECT_EQ(find.Find(rows, 2, false, "345", 0, numberMessage).row, 3);

    HeaderSort sort;
    EXPECT_TRUE(sort.Click("BaseKV"));
    EXPECT_FALSE(sort.Click("BaseKV"));
    EXPECT_TRUE(sort.Click("Name"));
    HeaderSort fresh;
    EXPECT_TRUE(fresh.Click("BusID"));  // the load starts on BusID ascending
    EXPECT_FALSE(fresh.Click("BusID"));

    EXPECT_EQ(RangeSelection(3, 7), (std::vector<int>{3, 4, 5, 6, 7}));
    // Both ends belong to the range, and the result ascends even when the start lies below the
    // end.
    EXPECT_EQ(RangeSelection(7, 3), (std::vector<int>{3, 4, 5, 6, 7}));

    EXPECT_EQ(ValidateBusCell(0, "5"), "Existing BusID cannot be changed.");
    EXPECT_EQ(ValidateBusCell(3, "0"), "Please input a positive value.");
    EXPECT_EQ(ValidateBusCell(3, "x"), "Please input a numeric value.");
    EXPECT_EQ(ValidateBusCell(4, "-0.5"), "");
    EXPECT_EQ(ValidateBusCell(1, "any name"), "");
    // This column takes -1 and 0 but refuses 1, so a check for any number would be too weak.
    EXPECT_EQ(ValidateLoadCell(7, "-1"), "");
    EXPECT_EQ(ValidateLoadCell(7, "0"), "");
    EXPECT_NE(ValidateLoadCell(7, "1"), "");
    EXPECT_EQ(ValidateLoadCell(11, "-2"), "Please input positive value.");
    EXPECT_EQ(ValidateLoadCell(12, "ab"), "Please input positive numeric value,");
    EXPECT_EQ(ValidateLoadCell(8, "-5"), "");
}

TEST_F(GridEditorsTest, DeletingABusTakesItsConnectionsAlong) {
    // Most tables get one row tied to bus 102 and one that must survive, so the counts expose a
    // delete that takes too little or too much. IOCurve is filled by GeneratorKey alone; its row
    // has to be found through the generator.
    m_db.ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType) VALUES (1, 'G1', 102, 1), (2, 'G2', 101, 1);"
        "INSERT INTO IOCurve (GeneratorKey) VALUES (1), (2);"
        "INSERT INTO PSSELoad (BusID, LoadID, Status) VALUES (102, '1', -1), (101, '1', -1);"
        "INSERT INTO Ownership_Bus (OwnerID, BusID, Percentage) VALUES (1, 102, 100);"
        "INSERT INTO InterfaceBranches (BranchID) VALUES (1), (3);"
        "INSERT INTO DistributedReference (BusID, Weight) VALUES (102, 1), (101, 1);");
    EXPECT_TRUE(ConnectedComponentsText(m_db, 999).empty());
    EXPECT_EQ(ConnectedComponentsText(m_db, 102),
              "The following components are connecting to present bus:\r\n\r\nGENERATOR: G1\r\n\r\nLOAD: 1\r\n\r\n"
              "Branch: 101_102_1, 102_103_1, 102_104_1\r\n\r\n");
    DeleteBus(m_db, 102);
    EXPECT_FALSE(BusExists(m_db, 102));
    EXPECT_TRUE(BusExists(m_db, 101));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE FromBus = 102 OR ToBus = 102"), 0);
    // Three of the six branches touch bus 102, as the text above lists.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Generator"), 1);
    EXPECT_EQ(Count("SELECT GeneratorKey FROM IOCurve"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PSSELoad"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Ownership_Bus"), 0);
    // Branch 1 goes with the bus and takes its interface entry along; branch 3 does not touch bus
    // 102.
    EXPECT_EQ(Count("SELECT BranchID FROM InterfaceBranches"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DistributedReference"), 1);
}

TEST_F(GridEditorsTest, BranchEditorDeleteTouchesBranchOutagesOnly) {
    // Both contingency rows carry BranchID 3 and both Temporal_Data rows ID 3. They differ in
    // OutageType and Type, so a delete by number alone would take too much.
    m_db.ExecuteScript(
        "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (1, 3, 2), (1, 3, 1);"
        "INSERT INTO InterfaceBranches (BranchID) VALUES (3);"
        "INSERT INTO Temporal_Data (Name, Type, ID) VALUES ('x', 'BRANCH', 3), ('x', 'BUS', 3);");
    DeleteBranch(m_db, 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE BranchID = 3"), 0);
    EXPECT_EQ(Count("SELECT OutageType FROM ContingencyDefinition"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM InterfaceBranches"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data"), 1);
}

}  // namespace

namespace {

class ConnectionCountingTest : public tq::test::NetworkCase {};

TEST_F(ConnectionCountingTest, OneLinePerBusWithItsInServiceBranches) {
    // Status -1 means in service and 0 out of service. Buses 105 and 106 have no branch, and the
    // name of 106 holds a comma and a quote to try the quoting.
    m_db.ExecuteScript(
        "UPDATE Branch SET Status = -1, CKT = '1'; UPDATE Branch SET Status = 0 WHERE BranchID = 5;"
        "INSERT INTO Bus (BusID, Name) VALUES (105, 'G'), (106, 'a,\"b');");
    const std::string path = tq::app::WriteBusConnectionCounting(m_db, m_folder.string());
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    EXPECT_EQ(text.substr(0, text.find("\r\n") + 2), "101,A,2,101_102_1,103_101_1,\r\n");
    EXPECT_NE(text.find("\r\n104,D,1,102_104_1,\r\n"), std::string::npos);
    // A bus without branches gets a quoted name and ends right after the 0, with no trailing
    // comma. A quote inside the name is doubled.
    EXPECT_NE(text.find("\r\n105,\"G\",0\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n106,\"a,\"\"b\",0\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Name"), std::string::npos);  // no header
    // A new bus typed with zeros and blanks keeps them in its name.
    long long id = 0;
    ASSERT_EQ(tq::app::AddGridBus(m_db, " 0042 ", &id), "");
    EXPECT_EQ(id, 42);
    EXPECT_EQ(m_db.Scalar("SELECT Name FROM Bus WHERE BusID = 42").AsText(), "Bus0042");
    // The numbers the editor read when it opened refuse a number deleted since;
    // a number added since is refused by the table.
    const std::vector<long long> opened = {7, 42};
    struct Case {
        const char* answer;
        bool added;
    };
    // Bus 7 is absent from the table but listed in opened, 42 is in both and 43 in neither, so of
    // the numbers 43 alone is added.
    for (const Case& c : {Case{"7", false}, Case{"42", false}, Case{"43", true}, Case{"x", false}}) {
        m_db.Execute("DELETE FROM Bus WHERE BusID = 7");
        // Counted after the delete, so the difference below measures AddGridBus alone.
        const long long before = m_db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64();
        const std::string message = tq::app::AddGridBus(m_db, c.answer, nullptr, &opened);
        EXPECT_EQ(message.empty(), c.added) << c.answer;
        EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64() - before, c.added ? 1 : 0) << c.answer;
    }
    EXPECT_THROW(tq::app::WriteBusConnectionCounting(m_db, (m_folder / "missing" / "x").string()), std::runtime_error);
    // Any number is a bus number: zero and negatives as typed, a fraction
    // as the whole-number column takes it (a half to the even neighbour);
    // only what is no number or beyond the column is refused.
    struct Number {
        const char* answer;
        long long id;  // -1 with `added` false: refused
        bool added;
    };
    // The order matters: " -5 " is refused because -5 was added earlier in this loop, not for its
    // blanks, which " 0042 " had too. 3000000000 exceeds the signed 32-bit limit of 2147483647.
    for (const Number& c : {Number{"0", 0, true}, Number{"-5", -5, true}, Number{"8.5", 8, true},
                            Number{"9.5", 10, true}, Number{" -5 ", -1, false}, Number{"", -1, false},
                            Number{"3000000000", -1, false}}) {
        long long got = -1;
        const std::string message = tq::app::AddGridBus(m_db, c.answer, &got, &opened);
        EXPECT_EQ(message.empty(), c.added) << c.answer;
        if (!c.added) continue;
        EXPECT_EQ(got, c.id) << c.answer;
        // The name comes from the typed text, not the stored number: 8.5 is stored as bus 8 with
        // the name Bus8.5.
        EXPECT_EQ(m_db.Scalar("SELECT Name FROM Bus WHERE BusID = ?1", {c.id}).AsText(), std::string("Bus") + c.answer);
    }
}

}  // namespace

// The bus type, like the base voltage, takes any number above 0.
TEST(GridEditorBusType, APositiveNumber) {
    for (const char* ok : {"1", "4", "7"}) EXPECT_EQ(tq::app::ValidateBusCell(3, ok), "") << ok;
    EXPECT_EQ(tq::app::ValidateBusCell(3, "0"), "Please input a positive value.");
    EXPECT_EQ(tq::app::ValidateBusCell(3, "x"), "Please input a numeric value.");
}
