/*
 * Drives the tariff dialog model against the fixture's database, from choosing branches to
 * closing. A test sets the selection fields, calls Show to fill the rows, and then Apply writes
 * two tariffs to those rows and stays disabled until the next Show. Changes from several rounds
 * stay revocable until Ok keeps them; a confirmed Cancel or plain destruction rolls them back. The
 * scripted prompt records each message and must have its answer queued before a call that asks.
 */
#include "MarketFixture.h"

#include "app/core/market/Tariff.h"

using tq::app::MsgResult;
using tq::app::market::Tariff;

namespace tq::test {

class TariffTest : public MarketCase {
protected:
    // Zeroing the tariffs lets later checks treat a nonzero value as something the dialog wrote.
    void SetUp() override {
        MarketCase::SetUp();
        // Branch 7 runs N2 -> N1, branch 8 has a bus without an area.
        m_db.ExecuteScript(
            "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (301,'X',230,99);"
            "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (7,104,101,'2',-1),(8,301,101,'1',-1);"
            "UPDATE Branch SET TariffFrom = 0, TariffTo = 0;");
    }
    // Keeps the display order, so comparisons check the sorting as well as the selection.
    static std::vector<long long> Ids(const Tariff& t) {
        std::vector<long long> ids;
        for (const auto& r : t.Rows()) ids.push_back(r.branchId);
        return ids;
    }
    using L = std::vector<long long>;
};

TEST_F(TariffTest, SelectionMethods) {
    std::vector<int> steps;
    Tariff t(m_db, m_prompt, [&](int step, const std::string& text) {
        steps.push_back(step);
        EXPECT_EQ(text, "Loading tariff data...");
    });
    // The constructor itself loads the data and reports progress, so steps is filled by now;
    // back() on an empty vector would be undefined.
    EXPECT_EQ(steps.back(), 10);
    EXPECT_EQ(t.Areas(), (std::vector<std::string>{"N1", "N2", "S1"}));
    EXPECT_EQ(t.Regions(), (std::vector<std::string>{"North", "South"}));
    struct Case {
        int method;
        std::string a, b;
        bool uni;
        L ids;
    };
    // Methods 1 and 2 want both ends inside: the N1-N2 ties 4 and 7 are missing for N1 but present
    // for North. Methods 4 and 5 take ties in either direction unless uni is set; then N1 to N2
    // drops branch 7, which runs the other way.
    const std::vector<Case> cases{
        {0, "", "", false, {1, 2, 3, 4, 5, 6, 7}},
        {1, "N1", "", false, {1, 2, 3}},
        {2, "North", "", false, {1, 2, 3, 4, 7}},
        {3, "115", "", false, {}},
        {3, "230", "", false, {1, 6}},
        {4, "N1", "N2", false, {4, 7}},
        {4, "N1", "N2", true, {4}},
        {5, "South", "North", false, {5}},
        {5, "North", "South", true, {5}},
    };
    // Branch 7 stays out of the 230 list although its to-bus 101 has that voltage, and so does
    // branch 8, whose buses are both at 230 but one has no area.
    m_db.Execute("UPDATE Bus SET BaseKV = 230 WHERE BusID IN (101, 102, 201, 202)");
    for (const Case& c : cases) {
        t.method = c.method;
        // One table column serves every method because each reads its own field; the others then
        // hold unsuitable values, such as "North" as an area, which must not matter.
        t.area = t.fromArea = t.region = t.fromRegion = t.kv = c.a;
        t.toArea = t.toRegion = c.b;
        t.uniDirection = c.uni;
        t.ResetBranchGrid();
        EXPECT_FALSE(t.ApplyEnabled());
        // An empty result, as for 115, still counts as a successful Show and enables Apply.
        ASSERT_TRUE(t.Show()) << c.method;
        EXPECT_TRUE(t.ApplyEnabled());
        EXPECT_EQ(Ids(t), c.ids) << c.method << " " << c.a << " " << c.b;
    }
    t.method = 4;
    t.fromArea = t.toArea = "N1";
    EXPECT_FALSE(t.Show());
    EXPECT_EQ(m_prompt.Shown().back().text, "Area 1 and Area 2 cannot be the same!");
    EXPECT_EQ(m_prompt.Shown().back().title, "Show Tariffs");
    t.method = 5;
    t.fromRegion = t.toRegion = "South";
    EXPECT_FALSE(t.Show());
    EXPECT_EQ(LastMessage(), "Region 1 and Region 2 cannot be the same!");
    t.Ok();
}

TEST_F(TariffTest, ApplyRefusesAndWritesTheShownRows) {
    Tariff t(m_db, m_prompt);
    t.method = 4;
    t.fromArea = "N1";
    t.toArea = "N2";
    ASSERT_TRUE(t.Show());
    // A refused Apply leaves the button enabled, so the values can be corrected without another
    // Show.
    EXPECT_FALSE(t.Apply("-1", "2"));
    EXPECT_EQ(LastMessage(), "One or both of the tariffs are negative numbers!");
    EXPECT_EQ(m_prompt.Shown().back().title, "Apply Tariffs");
    EXPECT_FALSE(t.Apply("1", "two"));
    EXPECT_EQ(LastMessage(), "One or both of the tariffs are not real numbers!");
    EXPECT_TRUE(t.ApplyEnabled());
    // Blanks around a number are accepted.
    ASSERT_TRUE(t.Apply("1.5", " 2.25 "));
    EXPECT_FALSE(t.ApplyEnabled());
    EXPECT_FALSE(t.Apply("3", "3"));  // disabled until the next Show
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(BranchID || ':' || TariffFrom || '/' || TariffTo) FROM Branch "
                   "WHERE TariffFrom <> 0"),
              "4:1.5/2.25,7:1.5/2.25");
    // Apply updates the rows in memory too, without a new Show.
    EXPECT_DOUBLE_EQ(t.Rows()[0].frTariff, 1.5);

    // Cell edits: only the two tariff columns.
    EXPECT_FALSE(t.EditCell(0, 0, "5"));
    // Row 1 is branch 7 and column 10 its TariffTo. The comparison is in single precision because
    // 0.1 has no exact binary form and may come back rounded to a float.
    EXPECT_TRUE(t.EditCell(1, 10, "0.1"));
    EXPECT_FLOAT_EQ(static_cast<float>(m_db.Scalar("SELECT TariffTo FROM Branch WHERE BranchID = 7").AsDouble()),
                    0.1f);

    t.method = 0;
    ASSERT_TRUE(t.Show());
    // Zero passes, since just negative values are refused.
    ASSERT_TRUE(t.Apply("4", "0"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE TariffFrom = 4"), 7);
    EXPECT_EQ(Count("SELECT TariffFrom FROM Branch WHERE BranchID = 8"), 0);  // never listed
    t.Ok();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE TariffFrom = 4"), 7);
}

TEST_F(TariffTest, CancelUndoesEveryChangeOfTheDialog) {
    {
        Tariff t(m_db, m_prompt);
        t.method = 1;
        t.area = "N1";
        ASSERT_TRUE(t.Show());
        ASSERT_TRUE(t.Apply("1", "1"));
        t.method = 1;
        t.area = "S1";
        ASSERT_TRUE(t.Show());
        ASSERT_TRUE(t.Apply("2", "2"));
        // Three branches inside N1 and one inside S1: the second Show does not undo the first
        // Apply.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE TariffFrom > 0"), 4);
        m_prompt.QueueAnswer(MsgResult::No);
        EXPECT_FALSE(t.Cancel());
        EXPECT_TRUE(t.IsOpen());
        m_prompt.QueueAnswer(MsgResult::Yes);
        EXPECT_TRUE(t.Cancel());
        EXPECT_EQ(m_prompt.Shown().back().text,
                  "You will lose all the changes you have made. Are you sure to continue?");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE TariffFrom > 0"), 0);
    // Depth 0 shows that the dialog left no transaction open.
    EXPECT_EQ(m_db.TransDepth(), 0);
    {
        Tariff t(m_db, m_prompt);  // destroyed without OK: rolled back
        ASSERT_TRUE(t.Show());
        ASSERT_TRUE(t.Apply("9", "9"));
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE TariffFrom > 0"), 0);
    EXPECT_EQ(m_db.TransDepth(), 0);
}

// The pickers list every area and region row by name: a name two rows
// carry is listed twice.
TEST_F(TariffTest, PickersListEveryRow) {
    m_db.ExecuteScript(
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (98,'N2',1);"
        "INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (9,'north',0);");
    Tariff t(m_db, m_prompt);
    EXPECT_EQ(t.Areas(), (std::vector<std::string>{"N1", "N2", "N2", "S1"}));
    // The order of "North" and "north" is left open, so just the count and the last entry are
    // checked.
    ASSERT_EQ(t.Regions().size(), 3u);
    EXPECT_EQ(t.Regions()[2], "South");
    t.Ok();
}

// A heading click sorts numbers by value and texts without regard to letter
// case (equal texts keep their order).
TEST_F(TariffTest, HeadingSortIsCaseBlindForTexts) {
    m_db.ExecuteScript(
        "UPDATE Branch SET CKT = CASE BranchID WHEN 1 THEN 'b' WHEN 2 THEN 'A' WHEN 3 THEN 'C' WHEN 4 THEN 'a' "
        "WHEN 5 THEN 'B' WHEN 6 THEN 'c' ELSE 'D' END;");
    Tariff t(m_db, m_prompt);
    t.method = 0;
    ASSERT_TRUE(t.Show());
    ASSERT_EQ(Ids(t), (L{1, 2, 3, 4, 5, 6, 7}));
    // Column 2 is CKT. Ignoring case, the order is A(2) a(4) b(1) B(5) C(3) c(6) D(7).
    t.SortBy(2);
    EXPECT_EQ(Ids(t), (L{2, 4, 1, 5, 3, 6, 7}));
    t.SortBy(0);
    for (std::size_t i = 1; i < t.Rows().size(); ++i) EXPECT_LE(t.Rows()[i - 1].fromBus, t.Rows()[i].fromBus);
}

// Cancel asks also when nothing was changed: No keeps the dialog open.
TEST_F(TariffTest, CancelWithoutAChangeAsksToo) {
    Tariff t(m_db, m_prompt);
    ASSERT_TRUE(t.Show());
    t.SortBy(9);
    // Empties the record so that the final comparison sees the two Cancel questions alone.
    m_prompt.ClearShown();
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(t.Cancel());
    EXPECT_TRUE(t.IsOpen());
    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(t.Cancel());
    EXPECT_FALSE(t.IsOpen());
    EXPECT_EQ(m_prompt.Messages(),
              std::vector<std::string>(2, "You will lose all the changes you have made. Are you sure to continue?"));
    EXPECT_EQ(m_db.TransDepth(), 0);
}

}  // namespace tq::test
