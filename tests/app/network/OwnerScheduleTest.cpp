/*
 * Checks the owner list commands and the saving of the branch schedule on a fresh case database.
 * The owner commands return a message when they refuse a name and an empty text on success, but
 * throw when the name is too long to store. The schedule save replaces the whole table and numbers
 * the rows anew, or leaves the table as it was if a row is bad.
 */
#include "app/core/network/OwnerScheduleCommands.h"
#include "app/network/NetworkFixture.h"
#include "common/db/Statement.h"

#include <gtest/gtest.h>

namespace {

using namespace tq::app;

class OwnerScheduleTest : public tq::test::NetworkCase {
protected:
    long long Count(const std::string& sql) { return m_db.Scalar(sql).AsInt64(); }
};

TEST_F(OwnerScheduleTest, OwnerListCommands) {
    // The table is emptied first so that the ids checked below start at 1.
    m_db.Execute("DELETE FROM Owner");
    EXPECT_TRUE(ListOwners(m_db).empty());  // the four buttons disabled
    long long id = 0;
    // The name is stored without its outer blanks, which is why "Utility A" on the next call
    // counts as a duplicate.
    EXPECT_EQ(AddOwner(m_db, " Utility A ", &id), "");
    EXPECT_EQ(id, 1);
    EXPECT_EQ(AddOwner(m_db, "Utility A"), "Owner Name already exists, please choose another one.");
    // Fifty characters is the longest name accepted; the 51st makes the add throw and leaves no
    // row, so two owners remain.
    EXPECT_EQ(AddOwner(m_db, std::string(50, 'x')), "");
    EXPECT_THROW(AddOwner(m_db, std::string(51, 'y')), std::runtime_error);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Owner"), 2);
    EXPECT_EQ(AddOwner(m_db, "B", &id), "");
    // The long name took id 2, and neither the duplicate nor the failed add used up a number.
    EXPECT_EQ(id, 3);
    EXPECT_EQ(RenameOwner(m_db, "B", "Utility A"), "Owner Name already exists, please choose another one.");
    EXPECT_EQ(RenameOwner(m_db, "Nobody", "C"), "Database error. Old name not found!");
    // The old name is looked up before the new one is written.
    EXPECT_EQ(RenameOwner(m_db, "Nobody", std::string(51, 'z')), "Database error. Old name not found!");
    EXPECT_THROW(RenameOwner(m_db, "B", std::string(51, 'z')), std::runtime_error);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Owner WHERE Name = 'B'"), 1);
    EXPECT_EQ(RenameOwner(m_db, "B", "O'Brien"), "");
    // This owner has the highest id, 3, yet is listed first, so the list does not follow the ids.
    EXPECT_EQ(ListOwners(m_db).front().second, "O'Brien");
    // Two owners of one name (as an import may leave them): only the first is renamed.
    m_db.Execute("INSERT INTO Owner (ID, Name, Type) VALUES (7, 'Twin', 0), (8, 'Twin', 0)");
    EXPECT_EQ(RenameOwner(m_db, "Twin", "Single"), "");
    EXPECT_EQ(Count("SELECT ID FROM Owner WHERE Name = 'Single'"), 7);
    EXPECT_EQ(Count("SELECT ID FROM Owner WHERE Name = 'Twin'"), 8);
    m_db.Execute("DELETE FROM Owner WHERE ID IN (7, 8)");

    // Owner 3 gets a row in all three ownership tables. Owner 1 gets a generator row that must
    // survive the deletion of owner 3.
    m_db.ExecuteScript(
        "INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) VALUES (3, 1, 100), (1, 1, 100);"
        "INSERT INTO Ownership_Bus (OwnerID, BusID, Percentage) VALUES (3, 101, 100);"
        "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) VALUES (3, 1, 100);");
    EXPECT_EQ(DeleteOwnerQuestion("O'Brien"), "Are you sure you want to delete Owner 'O'Brien'?");
    DeleteOwner(m_db, 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Ownership_Gen"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Ownership_Bus") + Count("SELECT COUNT(*) FROM Ownership_Branch"), 0);
    DeleteOwner(m_db, 1);
    DeleteOwner(m_db, 2);
    EXPECT_TRUE(ListOwners(m_db).empty());
    EXPECT_EQ(AddOwner(m_db, "Again", &id), "");
    // Numbering starts at 1 again once the table is empty; ids of deleted owners are not held
    // back.
    EXPECT_EQ(id, 1);
}

TEST_F(OwnerScheduleTest, ScheduleSavedInScreenOrderAllOrNothing) {
    // A row from an earlier save, on a branch the new list does not mention, shows that saving
    // replaces the table instead of adding to it.
    m_db.Execute("INSERT INTO BranchMER (ID, BranchID, Mode, Date1, Date2) VALUES (9, 6, 1, '2020-01-01 00:00:00', "
                 "'2020-01-02 00:00:00')");
    // The first field is the branch, not the row id. Ids come from the position in the list, so
    // branches 3, 1, 2 are stored as rows 1, 2, 3.
    const std::vector<ScheduleRow> rows = {
        {3, 2, "2025-06-01 00:00:00", 1, "2025-06-30", 24},
        {1, 1, "3/1/2025", 5, "3/2/2025", 7},
        {2, 3, "1/1/2025", 1, "12/31/2099", 24},
    };
    SaveSchedule(m_db, rows);
    tq::db::Statement st = m_db.Prepare("SELECT ID, BranchID, Date1, Hour1, Date2 FROM BranchMER ORDER BY ID");
    std::vector<std::string> got;
    while (st.Step())
        got.push_back(st.GetText(0) + ":" + st.GetText(1) + ":" + st.GetText(2) + ":" + st.GetText(3) + ":" + st.GetText(4));
    // Dates are read month first and stored in one form: "3/1/2025" becomes "2025-03-01 00:00:00".
    EXPECT_EQ(got, (std::vector<std::string>{"1:3:2025-06-01 00:00:00:1:2025-06-30 00:00:00",
                                             "2:1:2025-03-01 00:00:00:5:2025-03-02 00:00:00",
                                             "3:2:2025-01-01 00:00:00:1:2099-12-31 00:00:00"}));
    // An unreadable date throws, the three rows saved before are still there, and no transaction
    // is left open.
    EXPECT_THROW(SaveSchedule(m_db, {{1, 1, "soon", 1, "later", 24}}), std::invalid_argument);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BranchMER"), 3);
    EXPECT_EQ(m_db.TransDepth(), 0);
    // An empty list is a valid save and clears the table.
    SaveSchedule(m_db, {});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BranchMER"), 0);
}

}  // namespace
