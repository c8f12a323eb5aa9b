/*
 * Drives AssignmentDialog against the fixture database as a user would: open it on an area or
 * owner, move rows between the left and right lists, then press Ok, Cancel or just close it.
 * Writes made while it is open are kept by Ok and undone by Cancel or destruction, so the tables
 * are checked after the dialog's block has ended. A second group runs ExecuteFilter, which refills
 * the left list and leaves out keys already on the right.
 */
#include "app/core/network/AssignmentDialogs.h"
#include "app/network/NetworkFixture.h"
#include "app/prompt/Prompt.h"

#include <gtest/gtest.h>
#include <stdexcept>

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
        // Setting the selected flag is not enough: ClickLeft has to name this list as the source
        // before a move to the right is accepted.
        d.ClickLeft(1);
        EXPECT_EQ(d.MoveSelectedRight(), "");
        EXPECT_EQ(d.lists.right.back().key, 302);
        // "<" likewise needs a click on the right list first.
        d.lists.right.front().selected = true;
        EXPECT_EQ(d.MoveSelectedLeft(), "Please select a bus from the right list first.");
        d.ClickRight(0);
        EXPECT_EQ(d.MoveSelectedLeft(), "");
        EXPECT_EQ(d.lists.left.back().key, 201);
        d.MoveAllRight();
        EXPECT_EQ(d.LeftLabel(), "No bus to select:");
        d.ResetFilter();
        EXPECT_EQ(d.LeftLabel(), "Please select from 0 buses:");
        // The reset's wording lasts until a move counts the lists again.
        d.lists.right.front().selected = true;
        d.ClickRight(0);
        EXPECT_EQ(d.MoveSelectedLeft(), "");
        EXPECT_EQ(d.LeftLabel(), "Please select from 1 buses:");
        d.lists.left.front().selected = true;
        d.ClickLeft(0);
        EXPECT_EQ(d.MoveSelectedRight(), "");
        EXPECT_EQ(d.LeftLabel(), "No bus to select:");
        // Bus 205 of area 5 joins area 3 (found by a filter in the form).
        d.lists.right.push_back(ListRow{"205", "X", 205, false});
        // Ok writes by the keys on the right list and does not ask where a row came from, so 205
        // leaves area 5 for area 3 although the left list never offered it.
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
        // Cancel also takes back the UPDATE run outside the dialog, because it was made on the
        // same connection after the dialog opened. The failed statement must not have ended that
        // unit of work on its own.
        d.Cancel();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE LoadAreaID = 1"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE Name = 'changed'"), 0);
    {
        AssignmentDialog d(m_db, AssignmentDialog::Kind::BusToArea, 1);
        d.MoveAllLeft();
        // Neither Ok nor Cancel is called in this block, so the destructor has to undo this write.
        // Without that, area 1 would be left with no buses.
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
        // Units 1, 2 and 3 have a row for owner 0 and are offered. Unit 4 has no ownership row and
        // is not; unit 1 counts once although owner 8 also holds 50 percent of it.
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
        // No ClickLeft comes first here, unlike in the bus dialog, yet the checks below expect
        // unit 2 to have moved. Unit 3 stays behind and keeps area 0.
        d.MoveSelectedRight();
        d.Ok();
    }
    EXPECT_EQ(Count("SELECT LoadAreaID FROM Generator WHERE GeneratorKey = 2"), 2);
    EXPECT_EQ(Count("SELECT LoadAreaID FROM Generator WHERE GeneratorKey = 3"), 0);
}

}  // namespace

namespace {

class AssignmentFilterTest : public tq::test::NetworkCase {
protected:
    // The base SetUp runs first, as it prepares the database changed here. The area names run
    // against their numbers (5 is A, 7 is B, 3 is C), which tells sorting by name from sorting by
    // number.
    void SetUp() override {
        NetworkCase::SetUp();
        m_db.ExecuteScript(
            "UPDATE Bus SET PSSEAreaID = 3, PSSEZoneID = 1 WHERE BusID IN (101, 102);"
            "UPDATE Bus SET PSSEAreaID = 5, PSSEZoneID = 2 WHERE BusID IN (103, 201);"
            "UPDATE Bus SET PSSEAreaID = 7, PSSEZoneID = 2 WHERE BusID IN (104, 202);"
            "INSERT INTO PSSEArea (PSSEAreaID, PSSEAreaName) VALUES (3, 'C'), (5, 'A'), (7, 'B');");
    }
    static std::vector<long long> Keys(const std::vector<tq::app::ListRow>& rows) {
        std::vector<long long> k;
        for (const auto& r : rows) k.push_back(r.key);
        return k;
    }
};

TEST_F(AssignmentFilterTest, BusFilterAreasRangesAndChecks) {
    using namespace tq::app;
    AssignmentDialog d(m_db, AssignmentDialog::Kind::BusToArea, 3);  // right: 201, 202
    const AssignmentFilterChoices c = d.FilterChoices();
    ASSERT_EQ(c.areas.size(), 3u);
    EXPECT_EQ(c.areas[0].second, "A");  // by name
    EXPECT_EQ(c.kv, (std::vector<std::string>{"115", "230", "345"}));
    EXPECT_EQ(c.busMin, "101");
    EXPECT_EQ(c.busMax, "202");
    ScriptedPrompt prompt;
    // Areas 3 and 5 cover buses 101, 102, 103 and 201, and the 0 in the second list stands for no
    // restriction. With 201 on the right, three rows remain for the left.
    AssignmentFilter f{{3, 5}, {0}, "115", "345", "101", "202"};
    std::vector<int> progress;
    ASSERT_TRUE(d.ExecuteFilter(f, prompt, [&](int p) { progress.push_back(p); }));
    EXPECT_EQ(progress, (std::vector<int>{5, 90, 100}));  // the bar under the lists
    EXPECT_EQ(Keys(d.lists.left), (std::vector<long long>{101, 102, 103}));  // 201 is already on the right
    ASSERT_EQ(d.lists.left[0].more.size(), 3u);
    EXPECT_EQ(d.lists.left[0].more[2], "230");
    // "All" wins; a kV range from above to refuses and keeps the left list.
    f.areas = {0, 3};
    f.kvFrom = "345";
    f.kvTo = "115";
    EXPECT_FALSE(d.ExecuteFilter(f, prompt));
    EXPECT_EQ(prompt.Messages().back(), "KV 'from' cannot be greater than 'to' ");
    EXPECT_EQ(d.focusField, "ComboKVfrm");
    EXPECT_EQ(d.lists.left.size(), 3u);
    // Bus numbers the wrong way round: the message, and the query still runs.
    f.kvFrom = "115";
    f.kvTo = "345";
    f.busFrom = "200";
    f.busTo = "100";
    // Unlike the reversed kV range, this one returns true: the query looks for numbers from 200 up
    // to 100, finds none and so empties the left list.
    EXPECT_TRUE(d.ExecuteFilter(f, prompt));
    EXPECT_EQ(prompt.Messages().back(), "Pleae check BusID to make 'to' value is greated than 'from' value");
    EXPECT_EQ(d.focusField, "txtBusIDto");
    EXPECT_TRUE(d.lists.left.empty());
    // Text that is no number never reaches the query.
    f.busFrom = "1) OR (1=1";
    f.busTo = "300";
    // The left list is empty by now, so a marker row is added; without it an untouched list could
    // not be told from a cleared one.
    d.lists.left.push_back(ListRow{"9", "kept", 9, false});
    EXPECT_FALSE(d.ExecuteFilter(f, prompt));
    EXPECT_EQ(prompt.Messages().back(), "The field should be numeric !");
    EXPECT_EQ(d.focusField, "txtBusIDfrm");
    EXPECT_EQ(d.lists.left.size(), 1u);
    // The checks run to-box first: numeric, then positive.
    f.busFrom = "-5";
    f.busTo = "x";
    // Both boxes are wrong here. The text "x" in the to-box is reported before the negative number
    // in the from-box, and only once the to-box holds 300 does the sign check speak.
    EXPECT_FALSE(d.ExecuteFilter(f, prompt));
    EXPECT_EQ(d.focusField, "txtBusIDto");
    f.busTo = "300";
    EXPECT_FALSE(d.ExecuteFilter(f, prompt));
    EXPECT_EQ(prompt.Messages().back(), "The field should be positive!");
    EXPECT_EQ(d.focusField, "txtBusIDfrm");
    f = {{}, {}, "115", "345", "101", "202"};
    ASSERT_TRUE(d.ExecuteFilter(f, prompt));
    EXPECT_EQ(d.focusField, "");
    EXPECT_EQ(Keys(d.lists.left), (std::vector<long long>{101, 102, 103, 104}));
    // A kV text that is no number fails the search as the database fails it;
    // the left list stays.
    for (const char* kv : {"abc", "", "1a"}) {
        f.kvFrom = kv;
        try {
            // The call is expected to throw before it touches the four rows of the search above.
            // If it returns, the failure is recorded and the loop goes on.
            d.ExecuteFilter(f, prompt);
            ADD_FAILURE() << kv;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("'" + std::string(kv) + "' is not a number"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(d.lists.left.size(), 4u) << kv;
    }
}

TEST_F(AssignmentFilterTest, GeneratorFilterAndMovesLeaveOutTheRightListByKey) {
    using namespace tq::app;
    m_db.ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorID, BusID, LoadAreaID) VALUES "
        "(1, 'G', '1', 101, 1), (2, 'G', '1', 103, 0), (3, 'H', '1', 999, 0), (4, 'K', '2', 201, 3);");
    AssignmentDialog d(m_db, AssignmentDialog::Kind::GeneratorToArea, 1);
    EXPECT_EQ(Keys(d.lists.right), (std::vector<long long>{1}));
    EXPECT_EQ(Keys(d.lists.left), (std::vector<long long>{2}));  // unit 3 has no bus row
    ScriptedPrompt prompt;
    // The filter goes by the unit's bus and not by its present area, so unit 4 on bus 201 is
    // offered now although area 3 holds it.
    ASSERT_TRUE(d.ExecuteFilter({{0}, {0}, "115", "345", "101", "202"}, prompt));
    // Same name as the right list's unit, other key: still offered.
    EXPECT_EQ(Keys(d.lists.left), (std::vector<long long>{2, 4}));
    d.lists.left.push_back(d.lists.right[0]);  // a unit already on the right
    // The doubled unit 1 must not appear twice on the right: the move skips a key already there
    // and still empties the left list.
    d.MoveAllRight();
    EXPECT_EQ(Keys(d.lists.right), (std::vector<long long>{1, 2, 4}));
    EXPECT_TRUE(d.lists.left.empty());
}

}  // namespace
