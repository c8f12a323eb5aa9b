/*
 * Checks the one-line viewer's arithmetic without drawing: slot positions, page buttons, hits on
 * bars and symbols, and stepping back between buses. A database test then covers switching a
 * branch in and out.
 */
#include "app/core/network/ConnectivityLayout.h"
#include "app/network/NetworkFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace tq::app;

TEST(ConnectivityLayout, SlotsPagesAndHits) {
    std::vector<int> ys;
    // Slots start at 1620 and lie 840 apart, eight to a page.
    for (int k = 1; k <= 8; ++k) ys.push_back(SlotY(k));
    EXPECT_EQ(ys, (std::vector<int>{1620, 2460, 3300, 4140, 4980, 5820, 6660, 7500}));
    EXPECT_EQ(PageCount(9), 2);
    EXPECT_EQ(PageCount(8), 1);
    EXPECT_EQ(PageCount(0), 1);
    const PageButtons p2 = SetPage(2, 2);
    EXPECT_TRUE(p2.up);
    EXPECT_FALSE(p2.down);
    EXPECT_EQ(p2.label, "Page\r\n2/2");
    EXPECT_FALSE(SetPage(1, 2).up);
    EXPECT_TRUE(SetPage(1, 2).down);

    // Nine branches: page 2 holds only slot 1.
    EXPECT_EQ(FarBusBarHit(viewer::kBarX, SlotY(1), 2, 9), 8);
    EXPECT_EQ(FarBusBarHit(viewer::kBarX, SlotY(2), 2, 9), -1);
    EXPECT_EQ(FarBusBarHit(viewer::kBarX + 150, SlotY(3) + 210, 1, 9), 2);
    EXPECT_EQ(FarBusBarHit(viewer::kBarX + 151, SlotY(3), 1, 9), -1);
    EXPECT_EQ(FarBusBarHit(viewer::kBarX, SlotY(3) + 211, 1, 9), -1);

    // The load symbol's triangle of slot 1.
    const double x = viewer::kX0, y = SlotY(1);
    // Three corners, then the tested point. Edges and corners count as inside.
    EXPECT_TRUE(IsPointInTriangle(x - 1000, y, x - 580, y - 210, x - 580, y + 210, x - 700, y));
    EXPECT_TRUE(IsPointInTriangle(x - 1000, y, x - 580, y - 210, x - 580, y + 210, x - 580, y + 210));
    EXPECT_FALSE(IsPointInTriangle(x - 1000, y, x - 580, y - 210, x - 580, y + 210, x - 579, y));
    EXPECT_FALSE(IsPointInTriangle(x - 1000, y, x - 580, y - 210, x - 580, y + 210, x - 1001, y));

    ViewerNavigation nav;
    nav.Show(101);
    nav.Show(102);  // bar of a slot: to that bus
    nav.Backward();
    EXPECT_EQ(nav.Current(), 101);
    // Going back twice returns to 102: only the previous bus is remembered, and the two change
    // places.
    nav.Backward();
    EXPECT_EQ(nav.Current(), 102);
}

class ViewerStatusTest : public tq::test::NetworkCase {};

TEST_F(ViewerStatusTest, UntickingSwitchesBothDirections) {
    m_db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (7, 102, 101, '1', -1), "
                 "(8, 101, 102, '2', -1)");
    // Branch 1 and its reverse, branch 7, change; branch 8 is circuit 2 and stays in.
    EXPECT_EQ(SetBranchStatus(m_db, 101, 102, "1", false), 2);
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM Branch WHERE Status = 0").AsInt64(), 3);  // 5 was out already
    EXPECT_EQ(m_db.Scalar("SELECT Status FROM Branch WHERE BranchID = 8").AsInt64(), -1);
    SetBranchStatus(m_db, 102, 101, "1", true);
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM Branch WHERE Status <> 0").AsInt64(), 7);
}

}  // namespace
