#include "app/core/hydrothermal/ScheduleGrid.h"

#include <gtest/gtest.h>

using namespace tq::app::hydro;

TEST(ScheduleGridTest, SwitchingTypesKeepsEditsAndFillsRowsAndColumns) {
    ScheduleGrid g;
    g.Reset({{1, "Upper"}, {2, "Lower"}}, 3);
    g.ShowInputType(0);
    EXPECT_EQ(g.EnterValue(0, 1, "5"), "");
    g.ShowInputType(1);
    EXPECT_EQ(g.Cells()[0][1], "0");
    g.ShowInputType(0);
    EXPECT_EQ(g.Cells()[0][1], "5");
    // Stage 3's header goes to every plant; a name cell to every stage.
    EXPECT_EQ(g.EnterValue(-1, 2, "7"), "");
    EXPECT_EQ(g.EnterValue(1, -1, "2.5"), "");
    EXPECT_EQ(g.Cells()[0][2], "7");
    EXPECT_EQ(g.Cells()[1], (std::vector<std::string>{"2.5", "2.5", "2.5"}));
    EXPECT_EQ(g.EnterValue(0, 0, "-1"), "Please input positive value!");
    EXPECT_EQ(g.EnterValue(0, 0, "x"), "Please input numeric value!");
    EXPECT_EQ(g.EnterValue(0, 0, "0"), "");
    g.ShowInputType(-1);
    auto lines = SplitLines(LongtermInputText(g.Data(), 3));
    EXPECT_EQ(lines[0], "SELVANELONGTERMINPUT");
    EXPECT_EQ(lines[2], "Hydro Inflow (kcfs),Upper,1,0,5,7,");
    EXPECT_EQ(lines[3], "Hydro Inflow (kcfs),Lower,2,2.5,2.5,2.5,");

    ScheduleGrid back;
    back.Reset({{2, "Lower"}, {3, "New"}}, 3);
    back.ReadLongtermInput(LongtermInputText(g.Data(), 3));
    EXPECT_EQ(back.Data()[0].Values[0], (std::vector<float>{2.5f, 2.5f, 2.5f}));
    EXPECT_EQ(back.Data()[1].Values[0], (std::vector<float>{0, 0, 0}));  // a new plant gets zeros
}
