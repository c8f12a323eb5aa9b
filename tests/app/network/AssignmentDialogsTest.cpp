#include "app/core/network/AssignmentDialogs.h"
#include "app/network/NetworkFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace tq::app;

class AssignmentTest : public tq::test::NetworkCase {
protected:
    long long Count(const std::string& sql) { return m_db.Scalar(sql).AsInt64(); }
};

TEST_F(AssignmentTest, BusDialogListsLabelsAndSave) {
    m_db.ExecuteScript(
        "INSERT INTO Bus (BusID, Name, LoadAreaID) VALUES (205, 'X', 5), (301, 'Free', 0), (302, 'Free2', 0);");
    {
        AssignmentDialog d(m_db, AssignmentDialog::Kind::BusToArea, 3);
        ASSERT_EQ(d.lists.right.size(), 2u);  // 201, 202
        ASSERT_EQ(d.lists.left.size(), 2u);   // 301, 302
        EXPECT_EQ(d.LeftLabel(), "Please select from 2 buses:");
        EXPECT_EQ(d.RightLabel(), "2 buses selected:");
        EXPECT_EQ(d.MoveSelectedRight(), "Please select a bus from the left list first.");
        d.lists.left[1].selected = true;
        d.ClickLeft(1);
        EXPECT_EQ(d.MoveSelectedRight(), "");
        EXPECT_EQ(d.lists.right.back().key, 302);
        d.MoveAllRight();
        EXPECT_EQ(d.LeftLabel(), "No bus to select:");
        d.ResetFilter();
        EXPECT_EQ(d.LeftLabel(), "Please select from 0 buses:");
        // Bus 205 of area 5 joins area 3 (found by a filter in the form).
        d.lists.right.push_back(ListRow{"205", "X", 205, false});
        d.Ok();
        EXPECT_FALSE(d.IsOpen());
    }
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Count("SELECT LoadAreaID FROM Bus WHERE BusID = 205"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE LoadAreaID = 3"), 5);

    {
        AssignmentDialog d(m_db, AssignmentDialog::Kind::BusToArea, 3);
        d.MoveAllLeft();
        d.Ok();  // an empty right list releases every bus of the area
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE LoadAreaID = 3"), 0);
}

TEST_F(AssignmentTest, CancelAndClosingUndoEverythingSinceOpening) {
    {
        AssignmentDialog d(m_db, AssignmentDialog::Kind::BusToArea, 1);
        d.MoveAllLeft();
        // A failed OK: the write of a missing table stands in for any error.
        m_db.Execute("UPDATE Bus SET Name = 'changed'");
        EXPECT_THROW(m_db.Execute("UPDATE NoSuchTable SET x = 1"), std::exception);
        EXPECT_TRUE(d.IsOpen());
        d.Cancel();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE LoadAreaID = 1"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE Name = 'changed'"), 0);
    {
        AssignmentDialog d(m_db, AssignmentDialog::Kind::BusToArea, 1);
        d.MoveAllLeft();
        m_db.Execute("UPDATE Bus SET LoadAreaID = 0");
    }  // closed through the frame: Cancel
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE LoadAreaID = 1"), 3);
    EXPECT_EQ(m_db.TransDepth(), 0);
}

TEST_F(AssignmentTest, OwnerAndAreaUnitSaves) {
    m_db.ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, LoadAreaID) VALUES (1,'G1',101,1),(2,'G2',101,0),"
        "(3,'G3',104,0),(4,'G4',201,3);"
        "INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) VALUES (0,1,100),(0,2,100),(0,3,100),(8,1,50);");
    {
        AssignmentDialog d(m_db, AssignmentDialog::Kind::GeneratorToOwner, 7);
        EXPECT_EQ(d.LeftLabel(), "Please select from 3 generators:");
        EXPECT_EQ(d.RightLabel(), "No generator is selected:");
        d.MoveAllRight();
        EXPECT_EQ(d.LeftLabel(), "No generator to select:");
        d.Ok();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Ownership_Gen WHERE OwnerID = 7 AND Percentage = 100"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Ownership_Gen WHERE OwnerID = 8"), 1);
    {
        AssignmentDialog d(m_db, AssignmentDialog::Kind::GeneratorToArea, 2);
        ASSERT_EQ(d.lists.left.size(), 2u);
        d.lists.left[0].selected = true;
        d.MoveSelectedRight();
        d.Ok();
    }
    EXPECT_EQ(Count("SELECT LoadAreaID FROM Generator WHERE GeneratorKey = 2"), 2);
    EXPECT_EQ(Count("SELECT LoadAreaID FROM Generator WHERE GeneratorKey = 3"), 0);
}

}  // namespace
