/*
 * Checks the text file that stores each unit's commitment hour by hour, so that a later run can
 * replay it. Open takes the mode, the study dates that make up the file's name and the case's
 * units. In save mode the unit list is written first and hour lines follow. In read mode Open
 * checks the saved period, fills in the position of each case unit in the file and moves to the
 * study's first day, after which ReadHourLine returns the codes of one line per call. Errors
 * return 1 and are logged, which the tests see through ConsoleCapture.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/CommitStatusFile.h"
#include "engine/core/DateSpan.h"

namespace {

// Captures the console copy of the log lines while it lives.
class ConsoleCapture {
public:
    ConsoleCapture() { SetLogConsole(&m_text); }
    // The log holds a pointer to m_text, so it has to be detached before the stream is destroyed.
    ~ConsoleCapture() { SetLogConsole(nullptr); }
    std::string Text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
};

TEST(CommitStatusFile, NameCarriesTheStudyDatesWithoutLeadingZeros) {
    EXPECT_EQ(CommitStatusFileName("/case/", CalendarDate(2020, 1, 1), CalendarDate(2020, 12, 31)),
              "/case/UC_1-1-2020_31-12-2020.SAV");
}

TEST(CommitStatusFile, CodesBothWays) {
    // status, reason, written code, status and reason read back
    struct Case { int status, reason, code, readStatus, readReason; } cases[] = {
        {200, 0, 1, 200, 0},     {200, 10, 2, 200, 10},   {200, 20, 3, 200, 20},
        {200, 30, 4, 200, 30},   {200, 40, 5, 200, 40},   {200, 150, 9, 200, 150},
        {200, 15, 15, 200, 15},  {200, 25, 25, 200, 25},  {200, 35, 35, 200, 35},
        {200, 45, 45, 200, 45},  {200, 160, 160, 200, 160}, {200, 170, 170, 200, 170},
        {200, 55, 1, 200, 0},    {0, 20, 0, 0, 0},        {100, 10, 0, 0, 0},
        {-100, 0, 0, 0, 0},
    };
    // Saving loses detail on purpose of the table: a status other than 200 is written as 0 and its
    // reason is gone, and reason 55, which has no code of its own, is written as 1 and comes back
    // as 0.
    for (const Case& c : cases) {
        EXPECT_EQ(CommitCodeOf(c.status, c.reason), c.code) << c.status << "/" << c.reason;
        // -7 is no status or reason in the table, so a value left unset by the decoder shows up.
        int status = -7, reason = -7;
        EXPECT_TRUE(DecodeCommitCode(c.code, status, reason));
        EXPECT_EQ(status, c.readStatus) << "code " << c.code;
        EXPECT_EQ(reason, c.readReason) << "code " << c.code;
    }
    int status = 100, reason = 30;
    EXPECT_FALSE(DecodeCommitCode(7, status, reason));  // not a code of the file: unchanged
    EXPECT_EQ(status, 100);
    EXPECT_EQ(reason, 30);

    // Code 9 alone would decode to status 200 and reason 150; the false flag overrides it with
    // -100 and 0.
    ApplyCommitCode(9, false, status, reason);  // out of service or unavailable
    EXPECT_EQ(status, -100);
    EXPECT_EQ(reason, 0);
    // Positions count from 1, so position 3 is the last of the three codes.
    EXPECT_EQ(CodeAtPosition({1, 0, 9}, 3), 9);
    EXPECT_EQ(CodeAtPosition({1, 0, 9}, 4), 0);  // no field there
}

TEST(CommitStatusFile, ReadModeIsAnyTextButZero) {
    // Saving needs exactly the text "0"; a blank beside it or a second zero already means reading.
    EXPECT_TRUE(CommitStatusFile::IsSaveMode("0"));
    for (const char* text : {"00", " 0", "", "1", "0 "}) EXPECT_FALSE(CommitStatusFile::IsSaveMode(text)) << text;
}

const std::vector<CommitUnitIdentity> kUnits = {
    {"Alpha", 101, "1"}, {"Beta", 102, "2"}, {"Gamma", 103, "1"}};

TEST(CommitStatusFile, SavesAndReplaysTheHourLines) {
    TempFolder folder;
    const CalendarDate start(2021, 7, 5), end(2021, 7, 6);
    {
        // The writing object lives in its own block and is closed before the file's bytes are
        // compared.
        CommitStatusFile file;
        std::vector<int> positions;
        ASSERT_EQ(file.Open(folder.Path(), "0", start, end, kUnits, positions), 0);
        file.WriteUnitList(kUnits);
        file.WriteUnitList(kUnits);  // the header writer of a later year: no second block
        file.WriteHourLine(5, 7, 2021, 14, {CommitCodeOf(200, 0), CommitCodeOf(0, 0), CommitCodeOf(200, 150)});
        file.Close();
    }
    // Lines end in CR LF. The hour line is day-month-year-hour, a colon and one code per unit in
    // the order of the unit list, each with a comma after it.
    EXPECT_EQ(folder.Read("UC_5-7-2021_6-7-2021.SAV"),
              "5-7-2021\r\n6-7-2021\r\n3\r\nAlpha,101,1\r\nBeta,102,2\r\nGamma,103,1\r\n"
              "5-7-2021-14:1,0,9,\r\n");

    // The case lists its units in another order and has one the file lacks.
    const std::vector<CommitUnitIdentity> caseUnits = {
        {"Gamma", 103, "1"}, {"Delta", 104, "1"}, {"Alpha", 101, "1"}, {"Alpha", 101, "1"}};
    CommitStatusFile file;
    std::vector<int> positions;
    ASSERT_EQ(file.Open(folder.Path(), "1", start, end, caseUnits, positions), 0);
    // Gamma is the file's third unit and Alpha its first. Delta is not in the file and gets 0, and
    // so does the second Alpha, since the first one has already taken the line.
    EXPECT_EQ(positions, (std::vector<int>{3, 0, 1, 0}));  // the first match takes a line
    std::vector<int> codes;
    ASSERT_EQ(file.ReadHourLine(codes), 0);
    // The codes stay in the file's order, not the case's, so a unit's code has to be looked up
    // through its position.
    EXPECT_EQ(codes, (std::vector<int>{1, 0, 9}));
}

// A year's file, one hour line per hour, each line naming its own date and hour.
std::string YearFile(int year, int units) {
    // These lines end in a bare LF, unlike the saved ones, so the reader has to accept both
    // endings.
    std::string text = "1-1-" + std::to_string(year) + "\n31-12-" + std::to_string(year) + "\n" +
                       std::to_string(units) + "\n";
    for (int u = 1; u <= units; ++u) text += "U" + std::to_string(u) + "," + std::to_string(u) + ",1\n";
    const int days = DaysBetween(CalendarDate(year, 1, 1), CalendarDate(year, 12, 31)) + 1;
    for (int d = 0; d < days; ++d) {
        // Turns the day of the year into month and day by taking off whole months: day 60 of 2021
        // becomes 29, then 1, which is 1 March.
        int month = 1, day = d + 1;
        while (day > DaysInMonth(year, month)) day -= DaysInMonth(year, month++);
        for (int hour = 1; hour <= 24; ++hour) {
            // The two codes are the line's own month and hour, so the codes read back tell which
            // line was reached.
            text += std::to_string(day) + "-" + std::to_string(month) + "-" + std::to_string(year) + "-" +
                    std::to_string(hour) + ":" + std::to_string(month) + "," + std::to_string(hour) + ",\n";
        }
    }
    return text;
}

TEST(CommitStatusFile, ReadingMarchSkipsJanuaryAndFebruary) {
    // A leap year and a common one: 60 days or 1440 hour lines lie before 1 March 2020, 59 days or
    // 1416 lines before 1 March 2021.
    for (int year : {2020, 2021}) {
        TempFolder folder;
        CommitStatusFile file;
        std::vector<int> positions;
        ConsoleCapture console;
        // The study's dates name the file: a full-year file copied under them.
        folder.Write("UC_1-3-" + std::to_string(year) + "_31-3-" + std::to_string(year) + ".SAV",
                     YearFile(year, 2));
        ASSERT_EQ(file.Open(folder.Path(), "", CalendarDate(year, 3, 1), CalendarDate(year, 3, 31),
                            {{"U1", 1, "1"}, {"U2", 2, "1"}}, positions),
                  0)
            << console.Text();
        std::vector<int> codes;
        ASSERT_EQ(file.ReadHourLine(codes), 0);
        EXPECT_EQ(codes, (std::vector<int>{3, 1})) << "year " << year << ": first line is 1 March hour 1";
    }
}

TEST(CommitStatusFile, ASavedPeriodThatDoesNotCoverTheStudyIsRefused) {
    TempFolder folder;
    // The name fits the study, but the saved period inside starts on 1 March, a month after the
    // study does. It is the dates in the file that decide.
    folder.Write("UC_1-2-2021_31-3-2021.SAV", "1-3-2021\r\n30-6-2021\r\n0\r\n");
    CommitStatusFile file;
    std::vector<int> positions;
    ConsoleCapture console;
    EXPECT_EQ(file.Open(folder.Path(), "1", CalendarDate(2021, 2, 1), CalendarDate(2021, 3, 31), {}, positions), 1);
    EXPECT_NE(console.Text().find("The period of saved unit commitment status of '" + folder.Path() +
                                  "UC_1-2-2021_31-3-2021.SAV' can not totally cover the period of present "
                                  "simulation."),
              std::string::npos);

    // The same object can be opened again after a refusal. The console text still holds the first
    // message, so the second is found by its own file name.
    EXPECT_EQ(file.Open(folder.Path(), "1", CalendarDate(2022, 1, 1), CalendarDate(2022, 1, 2), {}, positions), 1);
    EXPECT_NE(console.Text().find("UC_1-1-2022_2-1-2022.SAV' can not be found."), std::string::npos);
}

TEST(CommitStatusFile, MalformedLinesAreErrorsNamingFileAndLine) {
    struct Case { const char* hourLine; const char* why; } cases[] = {
        {"1-1-2021-1 1,0,", "has no ':'"},
        {"1-1-2021-1:1,x,", "is not an integer"},
        {"1-1-2021-1:1,,0,", "is not an integer"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        folder.Write("UC_1-1-2021_1-1-2021.SAV",
                     std::string("1-1-2021\n1-1-2021\n1\nA,1,1\n") + c.hourLine + "\n");
        CommitStatusFile file;
        std::vector<int> positions;
        ConsoleCapture console;
        // Open succeeds because hour lines are parsed when they are read. Two dates, the unit
        // count and one unit come first, which makes the hour line number 5.
        ASSERT_EQ(file.Open(folder.Path(), "1", CalendarDate(2021, 1, 1), CalendarDate(2021, 1, 1),
                            {{"A", 1, "1"}}, positions),
                  0);
        std::vector<int> codes;
        EXPECT_EQ(file.ReadHourLine(codes), 1) << c.hourLine;
        // A line with one bad field yields no codes, even where the first field was a valid 1.
        EXPECT_TRUE(codes.empty());
        const std::string text = console.Text();
        EXPECT_NE(text.find("UC_1-1-2021_1-1-2021.SAV' line 5"), std::string::npos) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        EXPECT_EQ(file.ReadHourLine(codes), 1);  // past the end: an error, not a read past it
    }

    TempFolder folder;
    folder.Write("UC_1-1-2021_1-1-2021.SAV", "1-1-2021\n1-1-2021\nthree\n");
    CommitStatusFile file;
    std::vector<int> positions;
    ConsoleCapture console;
    // The unit count is needed to find the unit list, so a bad one already fails Open.
    EXPECT_EQ(file.Open(folder.Path(), "1", CalendarDate(2021, 1, 1), CalendarDate(2021, 1, 1), {}, positions), 1);
    EXPECT_NE(console.Text().find("line 3: \"three\" is not a unit count."), std::string::npos) << console.Text();
}

// The codes are the comma-ended fields between the hour's ':' and the next
// ':' or the line's end: the text after the last ',' is no code.
TEST(CommitStatusFile, HourLineCodesAreTheCommaEndedFields) {
    // In the last row the 4 is followed by ':' and not by ',', so only the 3 counts. The row
    // before it ends the 4 with a comma and keeps both.
    struct Case { const char* hourLine; std::vector<int> codes; } cases[] = {
        {"1-1-2021-1:1,0,9,", {1, 0, 9}},
        {"1-1-2021-1:1,0,9", {1, 0}},
        {"1-1-2021-1:2", {}},
        {"1-1-2021-1:", {}},
        {"1-1-2021-1:3,4,:5,6,", {3, 4}},
        {"1-1-2021-1:3,4:5,6,", {3}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        folder.Write("UC_1-1-2021_1-1-2021.SAV",
                     std::string("1-1-2021\n1-1-2021\n1\nA,1,1\n") + c.hourLine + "\n");
        CommitStatusFile file;
        std::vector<int> positions;
        ConsoleCapture console;
        ASSERT_EQ(file.Open(folder.Path(), "1", CalendarDate(2021, 1, 1), CalendarDate(2021, 1, 1),
                            {{"A", 1, "1"}}, positions),
                  0);
        std::vector<int> codes;
        // A line that has its ':' but no comma-ended field is still a good line with zero codes.
        EXPECT_EQ(file.ReadHourLine(codes), 0) << c.hourLine << console.Text();
        EXPECT_EQ(codes, c.codes) << c.hourLine;
    }
}

}  // namespace
