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

// An answer is a number only when it is written as one: hexadecimal,
// infinity and "not a number" are refused and leave the cell.
TEST(ScheduleGridTest, AnswersThatAreNoDecimalNumbersAreRefused) {
    ScheduleGrid g;
    g.Reset({{1, "Upper"}}, 2);
    g.ShowInputType(0);
    for (const char* typed : {"0x10", "inf", "nan", "1,5", "5 MW", "."}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(g.EnterValue(0, 0, typed), "Please input numeric value!");
        EXPECT_EQ(g.Cells()[0][0], "0");
    }
    const std::pair<const char*, const char*> taken[] = {{" 4 ", "4"}, {"1e3", "1000"}, {"+2.5", "2.5"}, {".5", "0.5"}};
    for (const auto& [typed, shown] : taken) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(g.EnterValue(0, 1, typed), "");
        EXPECT_EQ(g.Cells()[0][1], shown);
    }
}

TEST(ScheduleGridTest, DailyGridsPerStageAndLongTermValues) {
    std::vector<HydroPlantItem> plants = {{1, "Upper"}, {2, "Lower"}};
    ScheduleGrid lt;
    lt.Reset(plants, 3);
    lt.ShowInputType(0);
    lt.EnterValue(-1, 2, "6");  // stage 3 inflow of every plant
    lt.ShowInputType(-1);
    std::vector<ScheduleGrid> days(3);
    for (int s = 0; s < 3; ++s) {
        days[static_cast<size_t>(s)].Reset(plants, s + 1);
        days[static_cast<size_t>(s)].ShowInputType(0);
    }
    // An edit of stage 2 survives stage 3 and back; "For Selected Stage" copies long-term values.
    days[1].EnterValue(0, 1, "4");
    days[1].ShowInputType(-1);
    days[2].FillFromStage(lt, 2);
    EXPECT_EQ(days[2].Cells()[1], (std::vector<std::string>{"6", "6", "6"}));
    days[1].ShowInputType(0);
    EXPECT_EQ(days[1].Cells()[0][1], "4");
    std::vector<ScheduleGrid> back(3);
    for (int s = 0; s < 3; ++s) back[static_cast<size_t>(s)].Reset(plants, s + 1);
    ReadMidtermInput(MidtermInputOf(days), back);
    EXPECT_EQ(back[1].Data()[0].Values[0], (std::vector<float>{0, 4}));
    EXPECT_EQ(back[2].Data()[1].Values[0], (std::vector<float>{6, 6, 6}));
    // The stage field reads as an Integer does: half to even; no number,
    // no stage.
    const std::string inflow = "SELVANEMIDTERMINPUT\r\nhead\r\n" + std::string(kHydroTypeLabels[0]);
    for (auto& g : back) g.Reset(plants, g.NumPeriods());
    ReadMidtermInput(inflow + ",Upper,1, 2.5 ,7,8,\r\n" + inflow + ",Lower,2,2.6,1,2,3,\r\n" + inflow +
                         ",Lower,2,two,5,5,\r\n",
                     back);
    EXPECT_EQ(back[1].Data()[0].Values[0], (std::vector<float>{7, 8}));
    EXPECT_EQ(back[2].Data()[1].Values[0], (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(back[1].Data()[1].Values[0], (std::vector<float>{0, 0}));

    auto storage = ReadHorizonStorage("Type, Name, ID,ST1,ST2,\r\nHydro Outflow,A,1,1,2,\r\n"
                                      "Hydro Storage,A,1,100,90,\r\nHydro Storage,B,2,50,55,\r\n", 2);
    EXPECT_EQ(storage[1], (std::vector<float>{100, 90}));
    EXPECT_EQ(storage[2], (std::vector<float>{50, 55}));
    // The reading ends at a missing or non-numeric field and at a record
    // beyond the limit; what was read until then stays.
    struct Case {
        const char* text;
        std::size_t limit;
        bool complete;
        std::map<long, std::vector<float>> read;
    };
    const Case cases[] = {
        {"Hydro Storage,A,1,100,90,\r\nHydro Storage,B,2,50,x,\r\nHydro Storage,C,3,1,2,\r\n", 9, false,
         {{1, {100, 90}}, {2, {50}}}},
        {"Hydro Storage,A,1,100\r\nHydro Storage,B,2,50,55,\r\n", 9, false, {{1, {100}}}},
        {"Hydro Storage,A,one,100,90,\r\n", 9, false, {}},
        {"Hydro Storage,A,1,100,90,\r\nHydro Storage,B,2,50,55,\r\n", 1, false, {{1, {100, 90}}}},
        {"Hydro Storage,A,1,100,90,\r\nHydro Storage,B,2,50,55,\r\n", 2, true, {{1, {100, 90}}, {2, {50, 55}}}},
    };
    for (const auto& c : cases) {
        bool complete = !c.complete;
        EXPECT_EQ(ReadHorizonStorage(c.text, 2, &complete, c.limit), c.read) << c.text;
        EXPECT_EQ(complete, c.complete) << c.text;
    }
}
