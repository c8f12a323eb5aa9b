// The virtual bid editor: block order, price order by bid kind and the rows
// a save leaves.
#include "app/core/shell/AppContext.h"
#include "app/core/units/UnitRows.h"
#include "app/core/units/VirtualBidEditor.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;

class VirtualBids : public tq::test::UnitsCase {
protected:
    void SetUp() override {
        UnitsCase::SetUp();
        m_key = AddUnit(Db(), m_prompt, {"VB 1", "1", 102, 9})->key;
        m_context.CurrentGenerator[0] = m_key;
    }
    long long m_key = 0;
};

TEST_F(VirtualBids, PricesFollowTheBidKind) {
    struct Case {
        int kind;
        std::vector<const char*> prices;
        const char* message;  // "" accepted
    } cases[] = {
        {1, {"10", "20", "20"}, "Please make sure that supply bid prices do monotonically increase."},
        {1, {"10", "20", "30"}, ""},
        {2, {"30", "20", "10"}, ""},
        {2, {"30", "30"}, "Please make sure that demand bid prices do monotonically decrease."},
        {0, {"30", "40", "10"}, ""},
        {1, {"10", ""}, "Please fill out information for all checked blocks."},
        {1, {"10", "."}, "The price of Block 2 is not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prices.size());
        VirtualBidEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        e.f.kind = c.kind;
        for (std::size_t i = 0; i < c.prices.size(); ++i) {
            ASSERT_TRUE(e.CheckBlock(static_cast<int>(i), true));
            e.f.cap[i] = "5";
            e.f.price[i] = c.prices[i];
        }
        m_prompt.ClearShown();
        EXPECT_EQ(e.Validate(), *c.message == 0);
        EXPECT_EQ(m_prompt.Messages().empty() ? "" : m_prompt.Messages().back(), c.message);
    }
}

TEST_F(VirtualBids, UncheckedGapComparesWithTheNearestCheckedBlock) {
    VirtualBidEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    e.f.kind = 1;
    for (int i = 0; i < 3; ++i) {
        e.CheckBlock(i, true);
        e.f.cap[static_cast<std::size_t>(i)] = "1";
    }
    e.f.price = {"10", "", "20"};
    e.CheckBlock(1, false);  // the middle block goes; its empty text is not compared
    EXPECT_TRUE(e.Validate()) << ::testing::PrintToString(m_prompt.Messages());
    e.f.price[2] = "5";
    EXPECT_FALSE(e.Validate());
}

TEST_F(VirtualBids, PreviousBlockFirstAndThreeBlocksLeaveSevenRows) {
    VirtualBidEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    EXPECT_EQ(e.f.kind, 1);  // the added unit's "VBType" 1
    EXPECT_FALSE(e.CheckBlock(2, true));
    EXPECT_EQ(m_prompt.Messages().back(), "Previous block must be used first.");
    EXPECT_FALSE(e.f.used[2]);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(e.CheckBlock(i, true));
        e.f.cap[static_cast<std::size_t>(i)] = std::to_string(10 * (i + 1));
        e.f.price[static_cast<std::size_t>(i)] = std::to_string(20 + i);
    }
    ASSERT_TRUE(e.Ok());
    EXPECT_EQ(Text("SELECT group_concat(Type || '=' || Value, ' ') FROM VirtualBid WHERE GeneratorKey = ?1", {m_key}),
              "VBType=1.0 CAP0=10.0 PRICE0=20.0 CAP1=20.0 PRICE1=21.0 CAP2=30.0 PRICE2=22.0");
    EXPECT_EQ(m_context.CurrentGenerator[15].AsText(), "NORTH");
    // Read again: the blocks, case-blind.
    Db().Execute("UPDATE VirtualBid SET Type = 'Cap1' WHERE Type = 'CAP1'");
    VirtualBidEditor again(m_context, m_prompt);
    ASSERT_TRUE(again.Load());
    EXPECT_TRUE(again.f.used[1]);
    EXPECT_EQ(again.f.cap[1], "20");
    EXPECT_FALSE(again.f.used[3]);
}

// OK stores the area whose name the list shows: of two areas of one name,
// the first in the list.
TEST_F(VirtualBids, TheAreaIsTheFirstOfItsName) {
    Db().Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (50, 'TWIN'), (60, 'TWIN')");
    VirtualBidEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    int second = -1;
    for (std::size_t i = 0; i < e.areas.size(); ++i)
        if (e.areas[i].first == 60) second = static_cast<int>(i);
    ASSERT_GE(second, 0);
    e.f.area = second;
    ASSERT_TRUE(e.Ok()) << ::testing::PrintToString(m_prompt.Messages());
    EXPECT_EQ(Count("SELECT LoadAreaID FROM Generator WHERE GeneratorKey = ?1", {m_key}), 50);
}

TEST_F(VirtualBids, WithoutAKindTheTypeRowTakesTheColumnDefaultAndSubTypeStays) {
    Db().Execute("DELETE FROM VirtualBid");
    Db().Execute("INSERT INTO VirtualBid (GeneratorKey, Type, Value) VALUES (?1, 'CAP1', 5), (?1, 'PRICE1', 9)", {m_key});
    VirtualBidEditor e(m_context, m_prompt);
    m_prompt.ClearShown();
    ASSERT_TRUE(e.Load());
    EXPECT_EQ(e.f.kind, 0);
    EXPECT_EQ(m_prompt.Messages().back(), "Previous block must be used first.");  // block 2 without block 1
    EXPECT_FALSE(e.f.used[1]);
    // Refused at load, its boxes still show the stored values and take typing;
    // a refused click disables them.
    EXPECT_TRUE(e.f.boxesEnabled[1]);
    EXPECT_EQ(e.f.cap[1], "5");
    EXPECT_FALSE(e.f.boxesEnabled[0]);
    EXPECT_FALSE(e.CheckBlock(1, true));
    EXPECT_FALSE(e.f.boxesEnabled[1]);
    ASSERT_TRUE(e.Ok());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VirtualBid WHERE GeneratorKey = ?1", {m_key}), 1);
    EXPECT_EQ(Text("SELECT quote(Value) FROM VirtualBid WHERE Type = 'VBType'"), "0.0");
    EXPECT_EQ(Text("SELECT SubType FROM Generator WHERE GeneratorKey = ?1", {m_key}), "VirtualBid Supply");
    // Opened again, the type row of 0 shows neither kind; OK keeps the row.
    const long long row = Count("SELECT rowid FROM VirtualBid WHERE Type = 'VBType'");
    VirtualBidEditor again(m_context, m_prompt);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.f.kind, 0);
    ASSERT_TRUE(again.Ok());
    EXPECT_EQ(Count("SELECT rowid FROM VirtualBid WHERE Type = 'VBType'"), row);
}

// OK without an edit leaves the unit's rows as stored (every digit, the type
// words as written, an empty long name); an edited block rewrites the bid
// and keeps the other block's stored numbers.
TEST_F(VirtualBids, OkWithoutEditsKeepsTheStoredBid) {
    Db().Execute("DELETE FROM VirtualBid");
    Db().Execute("UPDATE Generator SET LongName = NULL WHERE GeneratorKey = ?1", {m_key});
    Db().Execute("INSERT INTO VirtualBid (GeneratorKey, Type, Value) VALUES (?1, 'VBType', 1), (?1, 'Cap0', 3582.8748), "
                 "(?1, 'Price0', 2.11399), (?1, 'CAP1', 100.1), (?1, 'PRICE1', 25.123456789)",
                 {m_key});
    const auto rows = [&] {
        return Text("SELECT GROUP_CONCAT(Type || '=' || Value, ' ') FROM (SELECT Type, Value FROM VirtualBid WHERE "
                    "GeneratorKey = ?1 ORDER BY Type COLLATE BINARY)",
                    {m_key});
    };
    const std::string before = rows();
    {
        VirtualBidEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        ASSERT_TRUE(e.Ok());
    }
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(Db().Scalar("SELECT LongName FROM Generator WHERE GeneratorKey = ?1", {m_key}).IsNull());
    // The sub type follows the kind the form shows, also on an OK without edits.
    Db().Execute("UPDATE Generator SET SubType = 'VirtualBid Demand' WHERE GeneratorKey = ?1", {m_key});
    {
        VirtualBidEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        ASSERT_TRUE(e.Ok());
    }
    EXPECT_EQ(Text("SELECT SubType FROM Generator WHERE GeneratorKey = ?1", {m_key}), "VirtualBid Supply");
    EXPECT_EQ(rows(), before);
    {
        VirtualBidEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        e.f.price[1] = "30";
        ASSERT_TRUE(e.Ok());
    }
    EXPECT_EQ(rows(), "CAP0=3582.8748 CAP1=100.1 PRICE0=2.11399 PRICE1=30.0 VBType=1.0");
}

}  // namespace
