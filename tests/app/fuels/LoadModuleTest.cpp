// The EEI layout: fields, widths, checked lines, the one writing path and
// the section reader; the array helpers.
#include "app/core/fuels/LoadModule.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using namespace tq::app;

// The running test's name goes into the directory, so two tests that both use a name such as
// "shape.dat" don't overwrite each other. Call it only inside a running test, as
// current_test_info() is null elsewhere. A second call with the same name gives the same path.
std::filesystem::path TempFile(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::temp_directory_path() / ("tq_eei_" + std::string(info->name()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

// Binary mode keeps each "\r\n" as two characters, which the offsets in the tests count on. A file
// that can't be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opening truncates, so a test can reuse one path for several contents. The stream closes on
// return, so the text is on disk before the code under test opens the file.
void WriteAll(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A plain year: n lines from 1 January, width 5, each value its hour number mod 1000.
std::string PlainYear(int year, int lines) {
    std::vector<float> hours(24 * static_cast<std::size_t>(DaysInYear(year)));
    // Hour 1 holds 1, hour 999 holds 999 and hour 1000 holds 0, so no value needs more than three
    // of the five places.
    for (std::size_t h = 0; h < hours.size(); ++h) hours[h] = static_cast<float>((h + 1) % 1000);
    const std::string text = FormatEEIYear(year, hours, EEIWidthRule::Always5);
    std::string out;
    std::size_t pos = 0;
    for (int i = 0; i < lines && pos < text.size(); ++i) {
        // The 2 takes in the line end itself. This relies on "\r\n" closing each line: without it
        // find gives npos, and npos + 2 wraps round to 1.
        const std::size_t end = text.find("\r\n", pos) + 2;
        out += text.substr(pos, end - pos);
        pos = end;
    }
    return out;
}

TEST(LoadModule, FieldsAtBothWidths) {
    // Whole numbers round ties to even: 12.5 gives 12 but 13.5 gives 14. A minus sign takes one
    // place of the width, so -3 is "-0003", and it stays even when the whole part is zero, as in
    // "-0000000.500". Width 12 leaves eight places before the point and three decimals.
    const std::tuple<double, int, const char*> cases[] = {
        {12.5, 5, "00012"},          {13.5, 5, "00014"},          {-3, 5, "-0003"},
        {0, 12, "00000000.000"},     {-1234.5, 12, "-0001234.500"}, {250, 5, "00250"},
        {1234.5678, 12, "00001234.568"}, {-0.5, 12, "-0000000.500"},
    };
    for (const auto& [value, width, text] : cases) EXPECT_EQ(FormatEEIValue(value, width), text) << value;
    // The text overload drops blanks around the number but refuses trailing letters: "12a" must
    // throw, not be read as 12.
    EXPECT_EQ(FormatEEIValue(std::string_view("250"), 5), "00250");
    EXPECT_EQ(FormatEEIValue(std::string_view(" 12.5 "), 12), "00000012.500");
    EXPECT_THROW(FormatEEIValue(std::string_view("12a"), 5), std::invalid_argument);
}

TEST(LoadModule, WidthFromTheLineLengthAndMissingFieldsZero) {
    const std::string head = EEIHead(2008, 1, 1, 1);
    std::string five = head, twelve = head;
    for (int i = 1; i <= 12; ++i) {
        five += FormatEEIValue(i, 5);
        // A quarter is exact in binary and fits three decimals, so the parsed 12.25 can be
        // compared for equality.
        twelve += FormatEEIValue(i + 0.25, 12);
    }
    // The head takes 20 characters, so twelve fields give 20 + 12 * 5 = 80 or 20 + 12 * 12 = 164.
    ASSERT_EQ(five.size(), 80u);
    ASSERT_EQ(twelve.size(), 164u);
    EXPECT_EQ(ParseEEILine(five)[11], 12.0f);
    // One blank at the end makes 81 characters, which must still count as width 5.
    EXPECT_EQ(ParseEEILine(five + " ")[11], 12.0f);
    EXPECT_EQ(ParseEEILine(twelve)[11], 12.25f);
    // 75 characters are the head and eleven fields of five, so index 10 is the last value present
    // and index 11 falls back to 0.
    const std::string shortLine = five.substr(0, 75);  // the twelfth field cut off
    EXPECT_EQ(ParseEEILine(shortLine)[10], 11.0f);
    EXPECT_EQ(ParseEEILine(shortLine)[11], 0.0f);
    EXPECT_EQ(EEILineProblem(five + " "), "");
    EXPECT_EQ(EEILineProblem(twelve), "");
}

TEST(LoadModule, AMalformedLineIsReportedNotReadWrong) {
    const std::string good = EEIHead(2008, 1, 1, 1) + std::string(60, '0');
    // Each line is paired with the exact problem text. The head is MMDDYY and then the half-day
    // digit, so "0101083" fails on the 3 and "130108" on month 13. Characters 25 to 29 are field
    // 2, since field 1 starts at 20.
    const std::pair<std::string, std::string> cases[] = {
        {good + std::string(20, '0'), "a length of 100 characters gives no field width of 5 or 12"},
        {"01010831            " + std::string(60, '0'), "the half-day digit is neither 1 nor 2"},
        {"1301081             " + std::string(60, '0'), "the head holds no valid date"},
        {"AB01081             " + std::string(60, '0'), "the head does not begin with the date MMDDYY"},
        {good.substr(0, 25) + "12a45" + good.substr(30), "field 2 ('12a45') is not a number"},
        {"0101081", "the line is shorter than its 20-character head"},
    };
    for (const auto& [line, problem] : cases) {
        EXPECT_EQ(EEILineProblem(line), problem) << line;
        try {
            ParseEEILineChecked(line, "'Load_A_2008.dat'", 7);
            // Reached only if nothing was thrown; without it a line wrongly accepted would pass
            // unnoticed.
            ADD_FAILURE() << line;
        } catch (const EEIFormatError& e) {
            // The checked parser wraps the same text that EEILineProblem returns, adding the file
            // name as passed, the line number and a full stop.
            EXPECT_EQ(std::string(e.what()), "'Load_A_2008.dat' line 7: " + problem + ".");
        }
    }
    // A file with such a line stops the reader with the file and line named.
    const auto path = TempFile("bad.dat");
    std::string text = PlainYear(2008, 732);
    text.insert(text.find("\r\n") + 2 + 80, "0000000000");  // line 2 grows to 90 characters
    WriteAll(path, text);
    try {
        ReadEEIFile(path.string());
        ADD_FAILURE();
    } catch (const EEIFormatError& e) {
        // Only the end of the path is compared, because the temporary directory differs between
        // machines.
        EXPECT_NE(std::string(e.what()).find("bad.dat' line 2: a length of 90"), std::string::npos) << e.what();
    }
}

TEST(LoadModule, WritersChooseTheWidthThatHoldsTheLine) {
    // EEILineWidth gets a bare pointer without a count, so the short lists are padded with zeros
    // to the twelve hours of a line.
    const auto widthOf = [](std::vector<float> v, EEIWidthRule rule) {
        v.resize(12, 0.0f);
        return EEILineWidth(v.data(), rule);
    };
    EXPECT_EQ(widthOf({1, 2}, EEIWidthRule::EditorSave), 5);
    // A fraction needs the decimals of width 12. The next two need it for size: 100000 has six
    // digits, and -10000 has five digits and a sign.
    EXPECT_EQ(widthOf({1, 2.5f}, EEIWidthRule::EditorSave), 12);
    EXPECT_EQ(widthOf({100000}, EEIWidthRule::EditorSave), 12);
    EXPECT_EQ(widthOf({-10000}, EEIWidthRule::ProfileSave), 12);
    // Always5 accepts the loss of the fraction; only a value too long for five places makes it
    // widen, as the 123456.4 below does.
    EXPECT_EQ(widthOf({2.5f}, EEIWidthRule::Always5), 5);
    EXPECT_EQ(widthOf({1}, EEIWidthRule::Always12), 12);
    // Rounded where the writer rounds, but never a field wider than its width.
    std::vector<float> v(12, 0.0f);
    v[0] = 123456.4f;
    const std::string line = FormatEEILine(2009, 3, 5, 1, v.data(), EEIWidthRule::Always5);
    EXPECT_EQ(line.size(), 164u);
    EXPECT_EQ(line.substr(0, 7), "0305091");
    // Always5 still rounds to a whole number after widening, hence ".000" and not the fraction of
    // 123456.4.
    EXPECT_EQ(line.substr(20, 12), "00123456.000");
    // Ten digits exceed the eight places before the point at width 12, so no width is left and the
    // call must throw.
    v[0] = 1.0e9f;
    EXPECT_THROW(EEILineWidth(v.data(), EEIWidthRule::EditorSave), EEIFormatError);
}

TEST(LoadModule, AValueNoWidthHoldsStopsTheWriteAndLeavesTheFile) {
    const auto path = TempFile("keep.dat");
    WriteAll(path, "old");
    std::vector<float> hours(8784, 1.0f);
    // Nine digits and a sign don't fit width 12 either. Index 13 of the day lies in its second
    // twelve hours, so the message names the PM row.
    hours[24 * 40 + 13] = -2.0e8f;  // 10 February, hour 14
    try {
        WriteEEIYearFile(path.string(), 2008, hours, EEIWidthRule::EditorSave);
        ADD_FAILURE();
    } catch (const EEIFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("Row 02/10/2008 PM"), std::string::npos) << e.what();
    }
    // The bad row is the 82nd of the year, so the good rows before it must not have reached the
    // file either.
    EXPECT_EQ(ReadAll(path), "old");
}

TEST(LoadModule, SectionedFilesRoundTripAndPlainFilesTakeTheHeadYear) {
    const auto path = TempFile("shape.dat");
    std::vector<EEISection> sections = {{2008, std::vector<float>(8784)}, {2009, std::vector<float>(8760)}};
    // Halves survive both float and three decimals, so the vectors can be compared exactly after
    // the round trip. Each line of 2008 holds some halves and is written at width 12, while 2009
    // is whole and takes width 5: one file mixes both.
    for (std::size_t h = 0; h < 8784; ++h) sections[0].hours[h] = static_cast<float>(h % 97) + (h % 2 ? 0.5f : 0.0f);
    for (std::size_t h = 0; h < 8760; ++h) sections[1].hours[h] = static_cast<float>(h % 89);
    WriteEEISectionedFile(path.string(), sections, EEIWidthRule::EditorSave);
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.substr(0, 10), "**, 2008, ");
    EXPECT_NE(text.find("\r\n**, 2009, \r\n"), std::string::npos);
    const EEIFileContents back = ReadEEIFile(path.string());
    ASSERT_TRUE(back.sectioned);
    ASSERT_EQ(back.sections.size(), 2u);
    EXPECT_EQ(back.sections[0].hours, sections[0].hours);
    EXPECT_EQ(back.sections[1].hours, sections[1].hours);

    WriteAll(path, PlainYear(1999, 730));
    const EEIFileContents plain = ReadEEIFile(path.string());
    EXPECT_FALSE(plain.sectioned);
    ASSERT_EQ(plain.sections.size(), 1u);
    // The head holds only "99", which the reader must turn into 1999.
    EXPECT_EQ(plain.sections[0].year, 1999);
    EXPECT_EQ(plain.sections[0].hours[8759], 760.0f);  // 8760 mod 1000

    // A partial section reads without error; the rest of its year is 0.
    WriteAll(path, "junk before\r\n**, 2010, \r\n" + PlainYear(2010, 10));
    const EEIFileContents partial = ReadEEIFile(path.string());
    // Text before the first section line is skipped and makes no section of its own.
    ASSERT_EQ(partial.sections.size(), 1u);
    // Ten lines of twelve hours fill indexes 0 to 119; index 120 is the first one not covered.
    EXPECT_EQ(partial.sections[0].hours[119], 120.0f);
    EXPECT_EQ(partial.sections[0].hours[120], 0.0f);
}

TEST(LoadModule, CheckEEIFileCountsQualifyingLines) {
    const auto path = TempFile("check.dat");
    // A leap year needs 366 * 2 = 732 lines and others 730. The year is reported even when the
    // file is invalid.
    const std::tuple<std::string, bool, int> cases[] = {
        {PlainYear(2008, 732), true, 2008},
        {PlainYear(2008, 730), false, 2008},
        {PlainYear(1999, 730), true, 1999},
        {"**, 2008, \r\n" + PlainYear(2008, 732), false, 2020},  // "20" of the section line
    };
    for (const auto& [text, valid, year] : cases) {
        WriteAll(path, text);
        const EEIFileCheck check = CheckEEIFile(path.string());
        EXPECT_EQ(check.valid, valid) << year;
        EXPECT_EQ(check.year, year);
    }
    std::string shortHundredth = PlainYear(2008, 732);
    std::size_t pos = 0;
    for (int i = 0; i < 99; ++i) pos = shortHundredth.find("\r\n", pos) + 2;
    shortHundredth.erase(pos + 70, 10);
    WriteAll(path, shortHundredth);
    EXPECT_FALSE(CheckEEIFile(path.string()).valid);

    // The importers' check shows an unreadable or empty file's error and
    // gives an invalid file of year 0.
    for (const auto& file : {path, path.parent_path() / "missing.dat"}) {
        WriteAll(path, "");
        // A new prompt for each file, so exactly one message can be expected each time.
        ScriptedPrompt prompt;
        const EEIFileCheck check = CheckEEIFile(file.string(), prompt);
        EXPECT_FALSE(check.valid);
        EXPECT_EQ(check.year, 0);
        ASSERT_EQ(prompt.Messages().size(), 1u);
        EXPECT_NE(prompt.Messages()[0].find(file.string()), std::string::npos) << prompt.Messages()[0];
        EXPECT_EQ(prompt.Shown()[0].buttons, MsgButtons::OK);
    }
}

TEST(LoadModule, ArrayHelpers) {
    std::vector<float> v = {30, 10, 20};
    std::vector<int> index = {1, 2, 3};
    // Both bounds are inclusive. The index array moves with the values: 10 stood at position 2, so
    // the sorted index starts with 2.
    QuickSort(v, index, 0, 2);
    EXPECT_EQ(v, (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(index, (std::vector<int>{2, 3, 1}));
    // Among equal values the first one wins, and the position returned counts from 0.
    EXPECT_EQ(FindMaximum({3, 7, 7}, 0, 2), (std::pair<float, int>{7.0f, 1}));
    EXPECT_EQ(FindMinimum({5, 2, 2}, 0, 2), (std::pair<float, int>{2.0f, 1}));
    // A first index beyond the last is an empty range with sum 0, not an error.
    EXPECT_EQ(SumArray({1, 2, 3}, 2, 1), 0.0);
}

}  // namespace
}  // namespace tq::test
