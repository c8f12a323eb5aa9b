// The shared helpers: calendar and time of use, texts and paths, conversion
// helpers, the success test and result-file checks, and the lock decisions.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "app/core/shell/CaseUsers.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ResultChecks.h"
#include "app/core/shell/ShellErrors.h"

namespace fs = std::filesystem;
using namespace tq::app;
using namespace tq::app::testing;

// A handler that shows "<error number> <error description>": VB's number and
// text of the failure, what our description names kept in brackets.
TEST(ErrorHelpers, NumberedErrorTextsCarryVbNumbers) {
    // The number follows from the wording and its context. "No such file or directory" gives 53
    // for a file being read or started, but 76 where a temporary file beside the output cannot be
    // created. A description that already opens with VB's text, such as "Division by zero", gets
    // the number alone, without brackets. One that matches nothing known gets -2147467259.
    const struct {
        std::string description, shown;
    } cases[] = {
        {"Cannot read \"a.bin\": No such file or directory.",
         "53 File not found (Cannot read \"a.bin\": No such file or directory.)"},
        {"Can't open file: /r/HourlyBranch_2012.bin: No such file or directory",
         "53 File not found (Can't open file: /r/HourlyBranch_2012.bin: No such file or directory)"},
        {"Cannot create a temporary file beside \"/no/out.csv\": No such file or directory",
         "76 Path not found (Cannot create a temporary file beside \"/no/out.csv\": No such file or directory)"},
        {"The folder of the output file \"/no/out.csv\" does not exist.",
         "76 Path not found (The folder of the output file \"/no/out.csv\" does not exist.)"},
        {"Cannot write \"out.csv\": Permission denied", "70 Permission denied (Cannot write \"out.csv\": Permission denied)"},
        {"Cannot write \"out.csv\": No space left on device",
         "75 Path/File access error (Cannot write \"out.csv\": No space left on device)"},
        {"Can't read 4 bytes at offset 9 of h.bin: the file ends before them.",
         "62 Input past end of file (Can't read 4 bytes at offset 9 of h.bin: the file ends before them.)"},
        {"Input past end of file: a.bin ends inside a record", "62 Input past end of file: a.bin ends inside a record"},
        {"Type mismatch: trial 'All' is not a single trial.", "13 Type mismatch: trial 'All' is not a single trial."},
        {"Division by zero", "11 Division by zero"},
        {"Cannot start /p/Tarvolen: No such file or directory",
         "53 File not found (Cannot start /p/Tarvolen: No such file or directory)"},
        {"Line '1_2_1' is not in h.bin.", "-2147467259 Line '1_2_1' is not in h.bin."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberedErrorText(c.description), c.shown) << c.description;
        // A handler that shows the description alone: the same text without the number.
        EXPECT_EQ(std::to_string(VbErrorNumber(c.description)) + " " + VbDescribedText(c.description), c.shown)
            << c.description;
    }
}

// 1900 is divisible by 100 but not by 400, so its February has 28 days; 2000 has 29. In 2004 day
// 61 is 31 + 29 + 1, the first of March, and day 60 is the 29th of February. Day 366 of 2005 lies
// past the end of the year: the month comes back as 1 and the day unchanged as 366.
TEST(CalendarHelpers, NumbersOfDaysMonthsAndWeekdays) {
    // Hours count from 1, so 24 still belongs to day 1 and 25 opens day 2. Weekdays run from 1 for
    // Monday: January 1 was a Monday in 1990 and a Saturday, 6, in 2000.
    struct Case { const char* what; int got; int want; };
    const Case cases[] = {
        {"GetDaysInMonth(2,1900)", GetDaysInMonth(2, 1900), 28},
        {"GetDaysInMonth(2,2000)", GetDaysInMonth(2, 2000), 29},
        {"GetDaysInMonth(13,2000)", GetDaysInMonth(13, 2000), 0},
        {"GetDayOfYear(3,1,2004)", GetDayOfYear(3, 1, 2004), 61},
        {"GetMonthOfDay(60,2004)", GetMonthOfDay(60, 2004), 2},
        {"GetDayOfMonth(60,2004)", GetDayOfMonth(60, 2004), 29},
        {"GetMonthOfDay(366,2005)", GetMonthOfDay(366, 2005), 1},
        {"GetDayOfMonth(366,2005)", GetDayOfMonth(366, 2005), 366},
        {"GetDayOfHour(24)", GetDayOfHour(24), 1},
        {"GetDayOfHour(25)", GetDayOfHour(25), 2},
        {"GetDayOfWeek(1,1,1990)", GetDayOfWeek(1, 1, 1990), 1},
        {"GetDayOfWeek(1,1,2000)", GetDayOfWeek(1, 1, 2000), 6},
        {"GetDaysInYear(2000)", GetDaysInYear(2000), 366},
        {"GetDayOfYearOfDate(12/31/2001)", GetDayOfYearOfDate("12/31/2001"), 365},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // Month 13 throws here, whereas GetDaysInMonth answers 0 for it, so callers cannot treat a bad
    // month the same way with both.
    EXPECT_THROW(GetDayOfYear(13, 1, 2000), std::out_of_range);
}

TEST(CalendarHelpers, TextsOfDatesAndHours) {
    // Hour numbers run from 1 to 24 and the label names the start of the hour: 1 is "12 AM" and 13
    // is "12 PM". Hour 25 counted from 1/1/2010 is therefore the first hour of the next day. Month
    // 13 has an empty name and does not throw.
    struct Case { std::string got; const char* want; };
    // Output arguments of SplitDate, overwritten by each call below.
    std::string m, d, y;
    const Case cases[] = {
        {FormatHourAMPM(1), "12 AM"},
        {FormatHourAMPM(12), "11 AM"},
        {FormatHourAMPM(13), "12 PM"},
        {FormatHourAMPM(24), "11 PM"},
        {GetDateHourLabel(OleDateTime(2010, 1, 1), 25), "1/2/2010 12 AM"},
        {GetDateOfDay(60, 2004), "2/29/2004"},
        {GetMonthName(1), "JAN"},
        {GetMonthName(13), ""},
        {FormatTimeStamp("3/4/2011 5:06:07 AM", 1), "03042011-050607"},
        {FormatTimeStamp("3/4/2011", 2), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    struct Split { const char* text; const char* year; };
    // Two-digit years are expanded to four digits: 99 falls in the 1900s and 50 in the 2000s. A
    // four-digit year passes through unchanged.
    for (const Split& s : {Split{"1/2/99", "1999"}, Split{"1/2/50", "2050"}, Split{"1/2/2005", "2005"}}) {
        SplitDate(s.text, m, d, y);
        EXPECT_EQ(m, "1");
        EXPECT_EQ(d, "2");
        EXPECT_EQ(y, s.year) << s.text;
    }
    // Only "/" separates the parts; a date written with dashes throws and is not returned half
    // filled.
    EXPECT_THROW(SplitDate("1-2-2005", m, d, y), std::invalid_argument);
    // A run of more digits than an int holds is no date (and no overflow).
    EXPECT_FALSE(ParseDateText("1/2/20121012012").IsValid());
    EXPECT_FALSE(ParseDateText("99999999999999999999/1/2000").IsValid());
    // The counterpart of the two refusals above: the same form of date with a normal year is
    // accepted.
    EXPECT_TRUE(ParseDateText("1/2/2012").IsValid());
    // Positions count from 1, as in VB. In "1/2/3" the search starts at the "2" in position 3 and
    // finds the slash in position 4. A result of 0 means that there is none.
    EXPECT_EQ(FindSlash("1/2/3", 3), 4);
    EXPECT_EQ(FindSlash("12", 1), 0);
}

TEST(CalendarHelpers, OnPeakHoursByWindowWeekendAndHoliday) {
    TimeOfUse tou;
    tou.SetHolidays({OleDateTime(2010, 7, 7)});  // a Wednesday
    // The first three pairs are the weekday, weekend and holiday windows. The seventh value is the
    // first weekday number treated as weekend, so 7 means Sunday only and 6 adds Saturday. The
    // last value switches the holiday window on.
    tou.SetWindows(8, 23, 10, 20, 9, 12, 7, false);
    // Monday 2010-07-05 (day 186): hours 8 to 22 on-peak.
    for (int h = 1; h <= 24; ++h) EXPECT_EQ(tou.IsOnPeakHour(7, 186, 2010, h), h >= 8 && h <= 22) << h;
    // Saturday 2010-07-10 (day 191): weekday window with "Sunday only", weekend window with Saturday too.
    EXPECT_TRUE(tou.IsOnPeakHour(7, 191, 2010, 8));
    tou.SetWindows(8, 23, 10, 20, 9, 12, 6, false);
    EXPECT_FALSE(tou.IsOnPeakHour(7, 191, 2010, 8));
    EXPECT_TRUE(tou.IsOnPeakHour(7, 191, 2010, 10));
    // Equal start and end: no on-peak hour.
    tou.SetWindows(5, 5, 5, 5, 1, 1, 6, false);
    for (int h = 1; h <= 24; ++h) EXPECT_FALSE(tou.IsOnPeakHour(7, 186, 2010, h));
    // With parameter 90 on, a Wednesday holiday inside the holiday window is "PeakWE".
    tou.SetWindows(8, 23, 10, 20, 9, 12, 6, true);
    const OleDateTime start(2010, 7, 7);
    // Hour 10 lies in the holiday window of 9 to 12 and is labelled by its start, 9 AM.
    EXPECT_EQ(tou.GetHourLabel(start, 10, "AMPM"), "7/7/2010,9 AM,PeakWE");
    // Hour 13 would be on-peak by the weekday window of 8 to 23. The holiday window replaces that
    // one, and 13 is past its end.
    EXPECT_EQ(tou.GetHourLabel(start, 13, "Integer"), "7/7/2010,13,OffPeak");
    // The day before is an ordinary Tuesday, so the same hour falls under the weekday window and
    // gets the weekday label.
    EXPECT_EQ(tou.GetHourLabel(start.AddDays(-1), 10, "Integer"), "7/6/2010,10,PeakWD");
    // A format name other than the known ones gives an empty label and no error.
    EXPECT_EQ(tou.GetHourLabel(start, 10, "Other"), "");
    TimeOfUse unloaded;
    // Until SetHolidays has been called, the question throws. Answering "no" would hide a calendar
    // that was never loaded.
    EXPECT_THROW(unloaded.IsHoliday(start), std::logic_error);
}

TEST(TextHelpers, PathsTextsAndMasks) {
    // The argument is passed by reference and trimmed in place: the function returns the part
    // before the colon, and the caller's own text loses its outer blanks.
    std::string text = " 13:00 ";
    EXPECT_EQ(GetTextBeforeColon(text), "13");
    EXPECT_EQ(text, "13:00");
    text = " 13:05 ";
    EXPECT_EQ(GetTextAfterColon(text), "05");
    // Some results are easy to misjudge. A name without a dot is returned whole as its own
    // extension. GetZeroMask(-5) gives two zeros because the sign counts as a character.
    // GetNumberMask(999.5f) has four whole digits, as 1000 would, while 999.0f has three. The text
    // with a null character is built with an explicit length, since it would otherwise end at the
    // null. An empty database text counts as "NA", just like a null.
    struct Case { std::string got; const char* want; };
    const Case cases[] = {
        {GetFilePath("/a/b.txt"), "/a/"},
        {GetFilePath("b.txt"), ""},
        {GetFileName("/a/b.txt"), "b.txt"},
        {GetFileName("b.txt"), "b.txt"},
        {GetFileExtension("b.txt"), "txt"},
        {GetFileExtension("noext"), "noext"},
        {RemoveNullChars(std::string("a\0b", 3)), "ab"},
        {GetZeroMask(100), "000"},
        {GetZeroMask(-5), "00"},
        {GetNumberMask(12.5f), "00.00"},
        {GetNumberMask(999.5f), "0,000.00"},
        {GetNumberMask(999.0f), "000.00"},
        {GetNumberMask(1234567.0f), "0,000,000.00"},
        {BoolToYesNo(true), "Yes"},
        {FormatTwoDigits(9), "09"},
        {FormatTwoDigits(10), "10"},
        {FormatTwoDigits(0), "00"},
        {GetParentFolder("/a/b"), "/a"},
        {GetParentFolder("/a"), ""},
        {GetParentFolder("ab"), ""},
        {NullToNA(tq::db::Value("")), "NA"},
        {NullToEmpty(tq::db::Value("")), ""},
        {NullToNA(tq::db::Value()), "NA"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    // Empty parts are kept, so a text with n separators gives n + 1 parts: "a," gives two, and an
    // empty text gives one empty part.
    EXPECT_EQ(SplitText("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(SplitText("a,", ','), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(SplitText("", ','), (std::vector<std::string>{""}));
    // Letter case is ignored but blanks are not, so callers have to trim first.
    EXPECT_TRUE(IsYes("yes"));
    EXPECT_FALSE(IsYes(" yes"));
    // A file that does not exist counts as not open and raises no error.
    EXPECT_FALSE(IsFileOpen("/no/such/file"));
    // The limit itself is still allowed: 100 passes for VOM and 100.5 does not. A kind without a
    // limit never exceeds, however large the value.
    EXPECT_FALSE(ExceedsCostLimit(100, "VOM"));
    EXPECT_TRUE(ExceedsCostLimit(100.5, "VOM"));
    EXPECT_FALSE(ExceedsCostLimit(1e9, "Other"));
    // Each kind at its limit passes and just above it exceeds; the value is
    // taken in single precision, and kinds match as written.
    const std::pair<const char*, double> limits[] = {{"VOM", 100},      {"FOM", 10000},
                                                     {"MinGen", 1000},  {"MaxCap", 1000},
                                                     {"MonthEnergy", 1e6}, {"Pvalue", 1}};
    // The factor 1.001 is a step that survives rounding to single precision even at the largest
    // limit, where it gives 1001000 against 1000000.
    for (const auto& [kind, limit] : limits) {
        EXPECT_FALSE(ExceedsCostLimit(limit, kind)) << kind;
        EXPECT_TRUE(ExceedsCostLimit(limit * 1.001, kind)) << kind;
    }
    // Neighbouring single-precision values just above 1 lie about 0.00000012 apart, so this excess
    // of 0.00000001 is rounded away before the comparison.
    EXPECT_FALSE(ExceedsCostLimit(1.00000001, "Pvalue"));  // 1 as a Single
    EXPECT_FALSE(ExceedsCostLimit(2, "pvalue"));
    EXPECT_FALSE(ExceedsCostLimit(200, "vom"));
    EXPECT_EQ(EngineVersionLabel(""), "Engine Version: No version info available.");
    EXPECT_EQ(EngineVersionLabel("1.0"), "Engine Version: 1.0\r\n");
    EXPECT_EQ(VersionLabel("/no/such/folder"), "About.txt is missing!");
    // The function returns the complaint as text, and an empty result means that the name is fine.
    // A blank inside the name is allowed; an empty name, the two dot names, a slash and a control
    // character are not.
    for (const char* bad : {"", ".", "..", "a/b", "a\tb"}) EXPECT_NE(FolderNameProblem(bad), "") << bad;
    EXPECT_EQ(FolderNameProblem("Case 1"), "");
}

TEST(TextHelpers, FieldChecksAndFolders) {
    ScriptedPrompt prompt;
    // Blanks around the number are tolerated, and a valid field shows no message.
    EXPECT_TRUE(CheckNumeric(" 12.5 ", prompt));
    EXPECT_FALSE(CheckNumeric("x", prompt));
    // The C library's number parsing accepts the first three words and would read "1e" as 1 with
    // text left over. None of them is a number a user may type here.
    for (const char* word : {"inf", "-nan", "0x10", "1e"}) EXPECT_FALSE(IsNumericText(word)) << word;
    EXPECT_TRUE(IsNumericText("-1.5E3"));
    EXPECT_FALSE(CheckPositive("-1", prompt));
    // Text that is not a number throws instead of showing a message, so CheckNumeric has to come
    // first.
    EXPECT_THROW(CheckPositive("x", prompt), std::invalid_argument);
    // Exactly two messages: one for "x" in CheckNumeric and one for "-1" in CheckPositive. The
    // accepted values and the call that threw added none.
    EXPECT_EQ(prompt.Messages(), (std::vector<std::string>{"The field should be numeric !", "The field should be positive!"}));
    // A lone "/" contains no folder name, so there is nothing to create.
    EXPECT_FALSE(CreateFolderPath("/", prompt));
    EXPECT_EQ(prompt.Messages().back(), "You cannot create a folder without specifying the name!");
    // The process number keeps test runs going on at the same time apart. The folder is removed
    // first, in case an earlier process with the same number left one.
    const fs::path base = fs::temp_directory_path() / ("tq_shell_folder_test_" + std::to_string(getpid()));
    fs::remove_all(base);
    // Neither X nor its parent exists yet, so one call has to create every level of the path.
    EXPECT_TRUE(CreateFolderPath((base / "X" / "Y").string(), prompt));
    EXPECT_TRUE(fs::is_directory(base / "X" / "Y"));
    std::array<tq::db::Value, 16> gen{};
    gen[14] = "Area";
    // The reset fills the name field with a prompt for the user but keeps entry 14, so the area
    // chosen before carries over to the next generator.
    ResetCurrentGenerator(gen);
    EXPECT_EQ(gen[1].AsText(), "Enter Generator Name");
    EXPECT_EQ(gen[14].AsText(), "Area");
    fs::remove_all(base);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own along with the
// shared root folder, context and prompt.
class ResultChecksTest : public ShellFixture {};

TEST_F(ResultChecksTest, SuccessTestByStatusFile) {
    const fs::path f = root / "case";
    fs::create_directories(f);
    context.CasePath = f.string();
    // The status field has three meanings: a null pointer for no file, an empty string for a file
    // of 0 bytes, and otherwise the number to store.
    struct Case { const char* what; const char* status; bool control; bool want; };
    const Case cases[] = {{"absent", nullptr, true, false},
                          {"0 bytes", "", true, false},
                          {"int32 1", "1", true, false},
                          {"int32 0 without SimulationControl.txt", "0", false, false},
                          {"int32 0 with it", "0", true, true}};
    for (const auto& c : cases) {
        // Both files are removed before each case, so that no result depends on what the case
        // before it wrote.
        fs::remove(f / "TQStatus.txt");
        fs::remove(f / "SimulationControl.txt");
        // The status is stored as a 4-byte binary integer, not as a digit in text.
        if (c.status) WriteFile(f / "TQStatus.txt", *c.status ? Int32Bytes(std::atoi(c.status)) : "");
        if (c.control) WriteFile(f / "SimulationControl.txt", "\"Monte Carlo Simulation\" 0\r\n");
        EXPECT_EQ(IsSimulationSuccessful(context, ""), c.want) << c.what;
    }
}

TEST_F(ResultChecksTest, ResultFilesOfEveryStudyYear) {
    // The files are listed year by year with both end years included. Bus has an hourly and a
    // summary file for each year, Area only the hourly one.
    EXPECT_EQ(RequiredResultFiles("Bus", 2010, 2012, false),
              (std::vector<std::string>{"HourlyBus_2010.bin", "SummaryBus_2010.bin", "HourlyBus_2011.bin",
                                        "SummaryBus_2011.bin", "HourlyBus_2012.bin", "SummaryBus_2012.bin"}));
    EXPECT_EQ(RequiredResultFiles("Area", 2010, 2012, false),
              (std::vector<std::string>{"HourlyArea_2010.bin", "HourlyArea_2011.bin", "HourlyArea_2012.bin"}));
    // A Monte Carlo run puts its suffix between the year and the extension, so its files are not
    // mistaken for those of a plain run.
    EXPECT_EQ(RequiredResultFiles("Generator", 2010, 2010, true),
              (std::vector<std::string>{"HourlyGenerator_2010_MonteCarlo.bin", "SummaryGenerator_2010_MonteCarlo.bin"}));

    const fs::path f = root / "case";
    fs::create_directories(f);
    context.CasePath = f.string();
    // The study years come from SimulationControl.txt, so without it the check cannot tell which
    // files to look for and says so.
    EXPECT_FALSE(CheckResultFiles(context, "Bus", prompt));
    EXPECT_EQ(Messages().back(),
              "'SimulationControl.txt' file is missing. Simulation solution cannot be loaded.Please rerun the case.");
    WriteFile(f / "SimulationControl.txt",
              "\"Monte Carlo Simulation\" 0\r\n\"Simulation Start Date\" 1/1/2010\r\n\"Simulation End Date\" "
              "12/31/2012\r\n\"Save Generator Key for Output\" 1\r\n");
    // The files are empty, yet the check passes: it asks whether they are there, not what they
    // contain.
    for (const auto& name : RequiredResultFiles("Area", 2010, 2012, false)) WriteFile(f / name, "");
    EXPECT_TRUE(CheckResultFiles(context, "Area", prompt));
    // A side effect of the check: the option in the control file is carried over into the context.
    EXPECT_TRUE(context.SaveGeneratorKey);
    EXPECT_FALSE(CheckResultFiles(context, "Bus", prompt));
    EXPECT_EQ(Messages().back(),
              "Simulation binary files are not correct or missing. Please rerun the case or load corresponding "
              "bineary file.");
    // Without its study dates the file names no year that a run wrote.
    WriteFile(f / "SimulationControl.txt", "\"Monte Carlo Simulation\" 0\r\n");
    // The Area files from above are still on disk. The refusal comes from the missing dates alone.
    EXPECT_FALSE(CheckResultFiles(context, "Area", prompt));
    EXPECT_EQ(Messages().back(),
              "Simulation binary files are not correct or missing. Please rerun the case or load corresponding "
              "bineary file.");
    // The header is six 32-bit integers in a row, 24 bytes in all, returned in the order in which
    // they are stored.
    std::istringstream header(Int32Bytes(2010) + Int32Bytes(1) + Int32Bytes(2) + Int32Bytes(2010) + Int32Bytes(12) +
                              Int32Bytes(31));
    EXPECT_EQ(ReadResultHeader(header), (std::array<std::int32_t, 6>{2010, 1, 2, 2010, 12, 31}));
    std::istringstream shortHeader("abc");
    // Three bytes do not fill even the first integer, so the reader throws and returns no partly
    // filled header.
    EXPECT_THROW(ReadResultHeader(shortHeader), std::runtime_error);
}

TEST_F(ResultChecksTest, SnapshotHours) {
    const fs::path f = root / "case";
    fs::create_directories(f);
    context.CasePath = f.string();
    // Writes a study that starts on January 2, so that hour 25 of the year is its first hour and
    // hour 1 falls on the day before. The flags are one character per recorded variable.
    auto control = [&](const std::string& flags) {
        WriteFile(f / "SimulationControl.txt", "\"Simulation Start Date\" 1/2/2010\r\n\"Simulation End Date\" "
                                               "12/31/2010\r\n\"Hour Var Selection Generator\" " + flags + "\r\n");
    };
    control("11111111111111111111111111");
    EXPECT_EQ(CheckSnapshotHour(context, 2010, 25, prompt), 0);  // first hour of the start date
    EXPECT_EQ(CheckSnapshotHour(context, 2010, 1, prompt), 1);   // the day before
    // Only the fifth character is 0; it is the one that stands for generation.
    control("11110111111111111111111111");
    EXPECT_EQ(CheckSnapshotHour(context, 2010, 25, prompt), 2);  // generation not recorded
    fs::remove(f / "SimulationControl.txt");
    // Besides the code 3, a missing file also puts up a message, which the next check looks at.
    EXPECT_EQ(CheckSnapshotHour(context, 2010, 25, prompt), 3);  // no file
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix and leaves the rest of the message open.
    EXPECT_EQ(Messages().back().rfind("Error Occured. Err=", 0), 0u);
}

TEST(LockDecisions, OpeningAndAccessExclusively) {
    const std::string me = "thishost";
    // A set flag is taken as left over, and is cleared, when the list is empty, starts with a
    // blank entry or names this host just once. Another host, or this host a second time, means
    // that someone else has the case, giving result 1 with the flag kept. With flag 0 the case
    // opens whoever is listed, and there is nothing to clear.
    struct Case { const char* what; int flag; std::vector<std::string> users; int result; bool clear; };
    const Case cases[] = {
        {"flag 1, only this host", 1, {me}, 0, true},
        {"flag 1, nobody", 1, {}, 0, true},
        {"flag 1, first entry blank", 1, {" "}, 0, true},
        {"flag 1, another host", 1, {"other", me}, 1, false},
        {"flag 1, this host twice", 1, {me, me}, 1, false},
        {"flag 0, another host", 0, {"other"}, 0, false},
    };
    for (const auto& c : cases) {
        LockDecision d = DecideLock(c.flag, c.users, me);
        EXPECT_EQ(d.result, c.result) << c.what;
        EXPECT_EQ(d.clearFlag, c.clear) << c.what;
    }
    // Access Exclusively: {users, asked first, refused}.
    struct Hold { std::vector<std::string> users; bool ask, refuse; };
    // Up to two entries of this host pass in silence, and a third leads to a question first.
    // Another host means refusal, unless the first entry is blank, in which case the rest of the
    // list is not considered.
    const Hold holds[] = {
        {{}, false, false},
        {{" ", "other"}, false, false},  // a blank first entry: nobody uses the file
        {{me, me}, false, false},
        {{me, me, me}, true, false},
        {{me, "other"}, false, true},
        {{me, me, me, "other"}, true, true},  // asked, and then refused
    };
    for (const auto& h : holds) {
        const ExclusiveDecision d = DecideExclusive(h.users, me);
        EXPECT_EQ(d.askFirst, h.ask) << h.users.size();
        EXPECT_EQ(d.refuse, h.refuse) << h.users.size();
    }
    // A repeated user is listed once, at the place of the first mention, and every line ends in CR
    // LF, the last one too.
    EXPECT_EQ(DistinctUserLines({"a", "b", "a"}), "a\r\nb\r\n");
}

TEST(CaseUserList, OneLinePerProcessAndStaleLinesDropped) {
    // No database is created under this name: the user list is a file of its own whose path is
    // derived from it.
    const fs::path f = fs::temp_directory_path() / ("tq_shell_users_test_" + std::to_string(getpid()) + ".mdb");
    fs::remove(CaseUsersFile(f.string()));
    const std::string host = HostName();
    EXPECT_EQ(RegisterCaseUser(f.string()), (std::vector<std::string>{host}));
    // Registering again from the same process adds no second line; otherwise one program opening a
    // case twice would look like two users.
    EXPECT_EQ(RegisterCaseUser(f.string()), (std::vector<std::string>{host}));
    // A line of this host whose process is gone, and one of another host.
    {
        // Opened for appending, so that the line this process registered stays in the file. The
        // process number 999999999 is above what Linux hands out, so no running process can have
        // it.
        std::ofstream out(CaseUsersFile(f.string()), std::ios::app);
        out << host << " 999999999\n" << "otherhost 1\n";
    }
    // Only lines of this host can be checked against running processes. The dead one is dropped,
    // while the other host's line has to be believed and stays.
    EXPECT_EQ(ReadCaseUsers(f.string()), (std::vector<std::string>{host, "otherhost"}));
    // Removes this process's own line only; the other host's entry must survive, or its user would
    // vanish from the list.
    UnregisterCaseUser(f.string());
    EXPECT_EQ(ReadCaseUsers(f.string()), (std::vector<std::string>{"otherhost"}));
    fs::remove(CaseUsersFile(f.string()));
}
