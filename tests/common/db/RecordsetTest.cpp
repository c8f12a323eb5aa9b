/*
 * Exercises Recordset, a cursor over the rows of a query, on a small in-memory table that is
 * rebuilt for each test. Reading, searching, filtering and sorting need only an open query, and
 * work on the rows fetched by it until a requery. Writing also needs a table and a key, named
 * through SetUpdateTable or taken care of by OpenTable. SetValue collects changes for the current
 * or a new row, Update sends them to the database and CancelUpdate drops them; moving off a new
 * row sends it as well.
 */
#include "common/db/Recordset.h"

#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/TempFolder.h"

#include <gtest/gtest.h>

namespace tq::db {
namespace {

class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A memory database lives only as long as its connection, so no test sees the rows of
        // another.
        m_db.Open(":memory:", OpenMode::Create);
        // The rows get the keys 1 to 4 in this order. The tests lean on their differences: 'bravo'
        // is in lower case, Charlie has no Capacity, only Alpha has a Retired date, and each Area
        // occurs twice.
        m_db.ExecuteScript(
            "CREATE TABLE Unit (UnitID INTEGER PRIMARY KEY AUTOINCREMENT, "
            "Name TEXT COLLATE NOCASE NOT NULL, Area INTEGER, Capacity REAL, "
            "Online INTEGER NOT NULL DEFAULT -1, Retired TEXT, Note TEXT DEFAULT 'N/A');"
            "INSERT INTO Unit (Name, Area, Capacity, Online, Retired) VALUES "
            "('Alpha', 2, 100.5, -1, '2010-06-30 00:00:00'),"
            "('bravo', 1, 50, 0, NULL),"
            "('Charlie', 2, NULL, -1, NULL),"
            "('Delta', 1, 75, 0, NULL);");
    }
    // Walks the rows in the filter and order now in force and leaves the cursor at the end, so a
    // caller must move before it reads a field.
    std::vector<std::string> Names(Recordset& rs) {
        std::vector<std::string> names;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) names.push_back(rs.GetText("Name"));
        return names;
    }
    Connection m_db;
};

TEST_F(RecordsetTest, NavigatesAndReadsTypedFields) {
    Recordset rs;
    rs.Open(m_db, "SELECT * FROM Unit WHERE UnitID >= ? ORDER BY UnitID", {1});
    EXPECT_EQ(rs.RecordCount(), 4u);
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_EQ(rs.GetText("name"), "Alpha");  // field names without regard to case
    EXPECT_EQ(rs.GetLong(0), 1);
    EXPECT_DOUBLE_EQ(rs.GetDouble("Capacity"), 100.5);
    EXPECT_TRUE(rs.GetBool("Online"));
    EXPECT_EQ(rs.GetDate("Retired"), OleDateTime(2010, 6, 30));
    rs.MoveNext();
    EXPECT_FALSE(rs.GetBool("ONLINE"));
    EXPECT_TRUE(rs.IsNull("Retired"));
    EXPECT_TRUE(rs.GetDate("Retired").IsNull());
    rs.MoveLast();
    EXPECT_EQ(rs.GetText("Name"), "Delta");
    // Stepping off the last row is allowed and gives the end position. Reading there, or stepping
    // on once more, throws.
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_THROW(rs.GetText("Name"), DbError);
    EXPECT_THROW(rs.MoveNext(), DbError);
    // From the end, the first step back lands on Delta and the second on Charlie.
    rs.MovePrevious();
    rs.MovePrevious();
    EXPECT_EQ(rs.GetText("Name"), "Charlie");
    EXPECT_TRUE(rs.IsNull("Capacity"));
    // A Null number reads as 0, so only IsNull tells it from a stored zero.
    EXPECT_DOUBLE_EQ(rs.GetDouble("Capacity"), 0.0);
    rs.MoveFirst();
    rs.MovePrevious();
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_THROW(rs.GetValue("Nope"), DbError);
    try {
        rs.MoveFirst();
        // The error must name the field that could not be converted.
        rs.GetLong("Name");  // text that is not a number
        ADD_FAILURE() << "converted";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("Name"), std::string::npos) << e.what();
    }
    // Positions count from 0 in the order of the columns: UnitID, Name, Area, Capacity. An unknown
    // name gives -1 here, whereas GetValue throws.
    EXPECT_EQ(rs.FieldIndex("capacity"), 3);
    EXPECT_EQ(rs.FieldIndex("Nope"), -1);

    Recordset none;
    none.Open(m_db, "SELECT * FROM Unit WHERE Area = ?", {99});
    // An empty result is at its beginning and its end at once.
    EXPECT_TRUE(none.IsEOF());
    EXPECT_TRUE(none.IsBOF());
    EXPECT_EQ(none.RecordCount(), 0u);
}

TEST_F(RecordsetTest, FindFromCurrentNextAndFirst) {
    Recordset rs;
    rs.Open(m_db, "SELECT * FROM Unit ORDER BY UnitID");
    EXPECT_TRUE(rs.Find("Area", 2));  // the current row itself counts
    EXPECT_EQ(rs.GetText("Name"), "Alpha");
    // Starts behind the current row; with the default start it would find Alpha again.
    EXPECT_TRUE(rs.Find("Area", 2, Recordset::FindStart::Next));
    EXPECT_EQ(rs.GetText("Name"), "Charlie");
    // A forward search without a match leaves the cursor at the end, and a backward one, further
    // down, before the first row.
    EXPECT_FALSE(rs.Find("Area", 2, Recordset::FindStart::Next));
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_TRUE(rs.Find("Name", "BRAVO", Recordset::FindStart::First));  // text without case
    EXPECT_EQ(rs.GetLong("UnitID"), 2);
    // Searching backwards, First means the last row. Delta is therefore found before bravo, which
    // has the same Area, and the text "1" matches the number 1.
    EXPECT_TRUE(rs.Find("Area", "1", Recordset::FindStart::First, false));  // backward, text
    EXPECT_EQ(rs.GetText("Name"), "Delta");
    EXPECT_FALSE(rs.Find("Capacity", 1e9, Recordset::FindStart::First, false));
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_TRUE(rs.Find("Area", 2));  // from BOF, forward
    EXPECT_EQ(rs.GetText("Name"), "Alpha");
    rs.MoveLast();
    rs.MoveNext();
    EXPECT_TRUE(rs.Find("Area", 2, Recordset::FindStart::Current, false));  // from EOF, backward
    EXPECT_EQ(rs.GetText("Name"), "Charlie");
    // The condition is called with the recordset placed on the row to test, so it can use the
    // normal field readers.
    EXPECT_TRUE(rs.Find([](const Recordset& r) { return r.IsNull("Capacity"); },
                        Recordset::FindStart::First));
    EXPECT_EQ(rs.GetText("Name"), "Charlie");
}

TEST_F(RecordsetTest, FilterSortAndBookmarks) {
    Recordset rs;
    rs.Open(m_db, "SELECT * FROM Unit ORDER BY UnitID");
    rs.SetFilter("Area", 1);
    EXPECT_EQ(Names(rs), (std::vector<std::string>{"bravo", "Delta"}));
    // Replaces the filter before it and does not narrow it, or Alpha of area 2 could not appear.
    // Charlie's Null reads as 0 and bravo has 50, so both fail the test for more than 60.
    rs.SetFilter([](const Recordset& r) { return r.GetDouble("Capacity") > 60; });
    EXPECT_EQ(Names(rs), (std::vector<std::string>{"Alpha", "Delta"}));
    rs.ClearFilter();
    EXPECT_EQ(rs.RecordCount(), 4u);

    struct Case { const char* sort; std::vector<std::string> expected; };
    const Case cases[] = {
        {"Name", {"Alpha", "bravo", "Charlie", "Delta"}},  // text without case
        {"Name DESC", {"Delta", "Charlie", "bravo", "Alpha"}},
        {"Area, Capacity desc", {"Delta", "bravo", "Alpha", "Charlie"}},  // Null first
        {"[Area] DESC, Name ASC", {"Alpha", "Charlie", "bravo", "Delta"}},
    };
    for (const Case& c : cases) {
        // Each sort takes the place of the one before, so the cases do not depend on their order.
        rs.SetSort(c.sort);
        EXPECT_EQ(Names(rs), c.expected) << c.sort;
    }
    EXPECT_THROW(rs.SetSort("Nope"), DbError);

    rs.SetSort("Name");
    rs.SetFilter("Area", 2);  // filter and sort together
    EXPECT_EQ(Names(rs), (std::vector<std::string>{"Alpha", "Charlie"}));
    rs.MoveLast();
    // A bookmark stands for a row and not for a position. It stays usable through the changes of
    // filter and sort below, as long as the row itself is visible.
    const Recordset::Bookmark charlie = rs.GetBookmark();
    rs.MoveFirst();
    rs.MoveToBookmark(charlie);
    EXPECT_EQ(rs.GetText("Name"), "Charlie");
    rs.SetFilter("Area", 1);
    EXPECT_THROW(rs.MoveToBookmark(charlie), DbError);  // filtered out
    rs.ClearSort();
    rs.ClearFilter();
    rs.MoveToBookmark(charlie);
    EXPECT_EQ(rs.GetText("Name"), "Charlie");
}

TEST_F(RecordsetTest, RequerySeesNewRowsAndKeepsTheFilter) {
    Recordset rs;
    rs.Open(m_db, "SELECT * FROM Unit WHERE Area = ?", {1});
    rs.SetSort("Name DESC");
    m_db.Execute("INSERT INTO Unit (Name, Area) VALUES (?, ?)", {"Echo", 1});
    // The rows were fetched at Open, so the new one stays unseen until Requery runs the query
    // again.
    EXPECT_EQ(rs.RecordCount(), 2u);
    rs.Requery();
    // Requery reused the parameter 1 and the descending sort without being given them again.
    EXPECT_EQ(Names(rs), (std::vector<std::string>{"Echo", "Delta", "bravo"}));
}

TEST_F(RecordsetTest, AddNewReadsBackTheAutoNumberAndDefaults) {
    Recordset rs;
    rs.OpenTable(m_db, "Unit", "Area = ?", {2}, "UnitID");
    rs.AddNew();
    rs.SetValue("name", "O'Hare's \"unit\"");
    // Area 3 lies outside the condition that opened the set. The new row stays in it all the same,
    // which makes three rows with Alpha and Charlie.
    rs.SetValue("Area", 3);
    rs.SetValue("Retired", OleDateTime(2020, 1, 2, 3, 4, 5));
    rs.Update();
    // After Update the new row is current and holds what the database stored, including the key 5
    // that the caller never set.
    EXPECT_EQ(rs.GetLong("UnitID"), 5);
    EXPECT_TRUE(rs.GetBool("Online"));  // the column's default, read back
    EXPECT_EQ(rs.GetText("Note"), "N/A");
    EXPECT_EQ(rs.RecordCount(), 3u);
    EXPECT_EQ(m_db.Scalar("SELECT Name FROM Unit WHERE UnitID = 5").AsText(),
              "O'Hare's \"unit\"");
    EXPECT_EQ(m_db.Scalar("SELECT Retired FROM Unit WHERE UnitID = 5").AsText(),
              "2020-01-02 03:04:05");

    // A deleted AutoNumber is never given again.
    rs.Delete();
    rs.AddNew();
    rs.SetValue("Name", "Foxtrot");
    rs.Update();
    EXPECT_EQ(rs.GetLong("UnitID"), 6);

    // Moving off a new row writes it, as ADO does.
    rs.AddNew();
    rs.SetValue("Name", "Golf");
    rs.MoveFirst();
    // Name compares without case, so 'golf' finds the stored 'Golf'.
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Unit WHERE Name = 'golf'").AsInt64(), 1);
    // A cancelled one is not.
    rs.AddNew();
    rs.SetValue("Name", "Hotel");
    rs.CancelUpdate();
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Unit WHERE Name = 'Hotel'").AsInt64(), 0);
    // A failed insert keeps the edit, so nothing typed is lost.
    rs.AddNew();
    rs.SetValue("Area", 9);
    EXPECT_THROW(rs.Update(), DbError);  // Name is NOT NULL
    EXPECT_TRUE(rs.IsEditing());
    // Only the missing name is added; the Area of 9 set before the failure must still be part of
    // the second attempt.
    rs.SetValue("Name", "India");
    rs.Update();
    EXPECT_EQ(rs.GetLong("Area"), 9);
}

TEST_F(RecordsetTest, EditUpdatesByKeyAndDeleteKeepsTheWalkGoing) {
    Recordset rs;
    rs.Open(m_db, "SELECT UnitID, Name, Capacity * 2 AS Double FROM Unit ORDER BY UnitID");
    EXPECT_THROW(rs.SetValue("Name", "x"), DbError);  // no update table yet
    // The key column has to be among the selected ones, since its value is what finds the row to
    // change.
    rs.SetUpdateTable("Unit", {"UnitID"});
    rs.MoveNext();
    rs.SetValue("Name", "Bravo 2");
    EXPECT_EQ(rs.GetText("Name"), "Bravo 2");  // the edit shows before Update
    rs.Update();
    EXPECT_EQ(m_db.Scalar("SELECT Name FROM Unit WHERE UnitID = 2").AsText(), "Bravo 2");
    EXPECT_THROW(rs.SetValue("Double", 1), DbError);  // not a column of Unit

    // Delete every row of area 2 while walking; the walk visits each row once.
    Recordset walk;
    // With no condition and no parameters the set holds the whole table, in the order of the key.
    walk.OpenTable(m_db, "Unit", {}, {}, "UnitID");
    std::vector<std::string> seen;
    while (!walk.IsEOF()) {
        seen.push_back(walk.GetText("Name"));
        if (walk.GetLong("Area") == 2) {
            walk.Delete();
            EXPECT_THROW(walk.GetText("Name"), DbError);  // the deleted row is current
        }
        // From a deleted row this goes to the one that followed it. After Alpha is deleted the
        // next is Bravo 2, neither skipped nor visited twice.
        walk.MoveNext();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Alpha", "Bravo 2", "Charlie", "Delta"}));
    EXPECT_EQ(walk.RecordCount(), 2u);
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Unit").AsInt64(), 2);

    // A row deleted behind the recordset's back is reported, not silently skipped.
    rs.MoveFirst();  // Alpha, deleted above
    // This set still holds its own copy of Alpha, so the edit is accepted. Only Update, finding no
    // row with key 1, can notice the loss.
    rs.SetValue("Name", "Ghost");
    EXPECT_THROW(rs.Update(), DbError);
}

TEST_F(RecordsetTest, UpdateTableNamesAreCheckedAgainstTheCatalog) {
    Recordset rs;
    rs.Open(m_db, "SELECT * FROM Unit");
    try {
        rs.SetUpdateTable("unit");  // exact names only
        ADD_FAILURE() << "accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::TableMissing);
    }
    try {
        // The name is looked up among the table's columns and refused as unknown, so the SQL
        // inside it never runs; the four rows counted below confirm it.
        rs.SetUpdateTable("Unit", {"UnitID; DROP TABLE Unit"});
        ADD_FAILURE() << "accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::ColumnMissing);
    }
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Unit").AsInt64(), 4);
    m_db.ExecuteScript("CREATE TABLE Loose (a INTEGER, b TEXT)");
    Recordset loose;
    loose.Open(m_db, "SELECT * FROM Loose");
    EXPECT_THROW(loose.SetUpdateTable("Loose"), DbError);  // no primary key
    // Naming a key by hand takes the place of the missing primary key.
    loose.SetUpdateTable("Loose", {"a"});
    loose.AddNew();
    loose.SetValue("a", 1);
    loose.Update();
    EXPECT_EQ(loose.GetLong("a"), 1);
}

TEST_F(RecordsetTest, ReadOnlyConnectionRefusesRecordsetWrites) {
    test::TempFolder folder;
    // A file is needed here, as a memory database would vanish with the connection that filled it.
    // The block below closes the writer before the read-only open.
    const std::string path = folder.File("ro.mdb");
    {
        Connection db(path, OpenMode::Create);
        db.ExecuteScript("CREATE TABLE p (id INTEGER PRIMARY KEY, v TEXT);"
                         "INSERT INTO p VALUES (1, 'a');");
    }
    Connection ro(path, OpenMode::ReadOnly);
    Recordset rs;
    rs.OpenTable(ro, "p");
    // Changing a value touches only the pending edit, so it succeeds even here; the refusal comes
    // when Update tries to write.
    rs.SetValue("v", "b");
    try {
        rs.Update();
        ADD_FAILURE() << "write accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::ReadOnly);
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
    // Drops the pending edit left by the failed Update, so the stored value shows again.
    rs.CancelUpdate();
    EXPECT_EQ(rs.GetText("v"), "a");
}

}  // namespace
}  // namespace tq::db
