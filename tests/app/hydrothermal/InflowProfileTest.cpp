/*
 * Covers hourly inflow profiles kept as text with twelve values per half-day line. ParseInflowFile
 * turns the text into a grid of cells, two rows a day, on which edits, import, export and saving
 * then work. A faulty file still yields a profile, with complete false, a problem text and the
 * cells read so far, so the flag has to be checked before the values are relied on.
 * ReadHourlyInflow works from the text directly and finds its lines by their dates.
 */
#include "app/core/hydrothermal/InflowProfile.h"
#include "app/core/hydrothermal/CoordinationFiles.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace tq::app::hydro;

namespace {

// lines half-day lines from 1 Jan 2011, hour h holding h / 10.
std::string InflowText(int lines, const std::string& extraHead = "") {
    std::string t;
    int hour = 0;
    for (int i = 0; i < lines; ++i) {
        // The date head is the same on every line, so the later dates in the row labels can only
        // come from the line's position. The extra text goes on the first line alone.
        t += (i == 0 ? "010111" + extraHead : "010111") + ":";
        for (int c = 0; c < 12; ++c) t += (c ? "," : "") + std::to_string(++hour / 10.0).substr(0, 5);
        t += "\r\n";
    }
    return t;
}

}  // namespace

TEST(InflowProfileTest, DaysFromTheLineCount) {
    auto year = ParseInflowFile(InflowText(730), "Inflow_A.dat");
    ASSERT_TRUE(year.complete) << year.problem;
    EXPECT_EQ(year.numDays, 365);
    EXPECT_EQ(year.NumOfData(), 8760);
    EXPECT_EQ(year.cells.size() + 1, 731u);  // with the header row of the grid
    EXPECT_EQ(year.RowLabel(729), "12/31/2011 (PM)");
    EXPECT_EQ(year.RowLabel(0), "1/1/2011 (AM)");

    // Halves round to the even day. Two days need four lines, so the fifth is surplus and the file
    // is complete; seven lines round up to four days, which need eight, so one is missing.
    auto five = ParseInflowFile(InflowText(5), "Inflow_A.dat");  // 2.5 days round to 2
    ASSERT_TRUE(five.complete);
    EXPECT_EQ(five.numDays, 2);
    EXPECT_EQ(SplitLines(InflowSaveText(five)).size(), 5u);  // the fifth line is kept

    auto seven = ParseInflowFile(InflowText(7), "Inflow_A.dat");  // 3.5 days round to 4
    EXPECT_FALSE(seven.complete);
    EXPECT_EQ(seven.problem, "Inflow_A.dat, line 8 is missing");
    // What was read stays shown in the grid's whole layout; the rest reads 0.
    ASSERT_EQ(seven.cells.size(), 8u);
    // Row 6, column 11 is hour 6 * 12 + 12 = 84, hence 8.4.
    EXPECT_EQ(seven.cells[6][11], "8.4");
    EXPECT_EQ(seven.cells[7][0], "");
    EXPECT_EQ(seven.Values().size(), 96u);
    EXPECT_EQ(seven.Values()[95], 0.0f);
    std::string shortLine = InflowText(4);
    // The second line end is searched for, and the six characters before it are ",2.400", the
    // comma and the value of hour 24.
    shortLine.replace(shortLine.find("\r\n", shortLine.find("\r\n") + 1) - 6, 6, "");  // line 2 loses its last value
    auto cut = ParseInflowFile(shortLine, "Inflow_A.dat");
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ(cut.problem, "Inflow_A.dat, line 2 holds fewer than twelve values");
    ASSERT_EQ(cut.cells.size(), 4u);
    EXPECT_EQ(cut.cells[1][10], "2.3");
    EXPECT_EQ(cut.cells[1][11], "");
    EXPECT_EQ(cut.cells[2][0], "");
    // Values are held as single-precision numbers, as loaded and as edited;
    // a value that is none stops the reading there.
    std::string odd = InflowText(2);
    odd.replace(odd.find("0.300"), 5, "0.30000001");
    odd.replace(odd.find("0.500"), 5, "x");
    auto single = ParseInflowFile(odd, "Inflow_A.dat");
    EXPECT_FALSE(single.complete);
    EXPECT_EQ(single.problem, "Inflow_A.dat, line 1: value 5 \"x\" is not a number");
    EXPECT_EQ(single.cells[0][0], "0.1");
    EXPECT_EQ(single.cells[0][2], "0.3");
    EXPECT_EQ(single.cells[0][4], "");
    // An incomplete profile can still be edited. The value is shown with seven significant digits.
    EXPECT_EQ(SetInflowValue(single, 0, 5, "1.23456789"), "");
    EXPECT_EQ(single.cells[0][5], "1.234568");
    EXPECT_FALSE(ParseInflowFile(InflowText(2 * 1366), "x").complete);
}

TEST(InflowProfileTest, SaveKeepsHeadsEditsAndExport) {
    auto p = ParseInflowFile(InflowText(4, "  extra note "), "Inflow_A.dat");
    ASSERT_TRUE(p.complete);
    EXPECT_EQ(SetInflowValue(p, 0, 0, "-1"), "Please input positive value!");
    EXPECT_EQ(SetInflowValue(p, 0, 0, "abc"), "Please input numeric value!");
    EXPECT_EQ(SetInflowValue(p, 0, 0, "\"5\""), "Please input numeric value!");
    EXPECT_EQ(SetInflowValue(p, 0, 0, " 2.5 "), "");
    EXPECT_EQ(p.cells[0][0], "2.5");
    // Zero is accepted although the message asks for a positive value; only numbers below zero are
    // refused.
    EXPECT_EQ(SetInflowValue(p, 0, 0, "0"), "");
    auto saved = SplitLines(InflowSaveText(p));
    // Blanks inside the head are kept and the one before the colon is dropped. The twentieth
    // character is the zero just entered.
    EXPECT_EQ(saved[0].substr(0, 20), "010111  extra note:0");
    auto exported = SplitLines(InflowExportText(p));
    ASSERT_EQ(exported.size(), 1u + 48u);
    EXPECT_EQ(exported[0], "\"Date\",\"Hour\",\"Value\"");
    // The hour column counts through the whole profile: the last hour of the second day is 48, not
    // 24.
    EXPECT_EQ(exported[48], "\"1/2/2011 \",\"48\",\"4.8\"");
    // Import: fewer values replace the first hours only; a non-number is refused.
    EXPECT_EQ(ImportInflowCsv(p, "\"Date\",\"Hour\",\"Value\"\r\n\"d\",\"1\",\"7\"\r\n\"d\",\"2\",\"8\"\r\n"), "");
    EXPECT_EQ(p.Values()[1], 8.0f);
    EXPECT_FLOAT_EQ(p.Values()[2], 0.3f);
    // The refused import changes nothing, so hour 1 still holds the 7 of the import before.
    EXPECT_NE(ImportInflowCsv(p, "h\r\nd,1,x\r\n"), "");
    EXPECT_EQ(p.Values()[0], 7.0f);
}

TEST(InflowProfileTest, StageHoursAndFileNames) {
    auto p = ParseInflowFile(InflowText(6), "Inflow_A.dat");
    // Six lines cover 1 to 3 January. Three days from the 2nd start at hour 25 and run one day
    // past the end, and that day is filled with zeros.
    auto hours = InflowHours(p, OleDateTime(2011, 1, 2), 3);
    ASSERT_EQ(hours.size(), 72u);
    EXPECT_FLOAT_EQ(hours[0], 2.5f);  // hour 25
    EXPECT_EQ(hours[48], 0.0f);       // past the profile
    EXPECT_EQ(InflowFileName("Dam"), "Inflow_Dam.dat");
    // A name holding a path gets an empty file name, which callers must treat as a refusal.
    EXPECT_EQ(InflowFileName("../Dam"), "");
}

TEST(InflowProfileTest, HourlyInflowOfAStageByLineDates) {
    std::string t;
    for (int day = 1; day <= 5; ++day)
        for (int half = 0; half < 2; ++half) {
            char head[8];
            std::snprintf(head, sizeof head, "0101%02d", 11);
            // Index 3 is the last digit of the day, so day 2 gives 010211. One digit limits this
            // helper loop to days below 10.
            head[3] = static_cast<char>('0' + day);
            t += std::string(head) + " x:";
            // The value encodes day and hour: 201 is hour 1 of the 2nd and 324 is hour 24 of the
            // 3rd, so the checks below show which lines were picked.
            for (int c = 0; c < 12; ++c) t += (c ? "," : "") + std::to_string(day * 100 + half * 12 + c + 1);
            t += "\r\n";
        }
    auto hours = ReadHourlyInflow(t, OleDateTime(2011, 1, 2), OleDateTime(2011, 1, 3), 2);
    ASSERT_EQ(hours.size(), 48u);
    EXPECT_EQ(hours[0], 201.0f);
    EXPECT_EQ(hours[47], 324.0f);
}
