/*
 * Follows a file name of a case down to the hourly values of a year. ResolveCaseFile makes a path
 * of the name, CaseTextFile splits the file into lines, ParseLoadLineValues cuts a line into
 * twelve values, and ReadShapeFileYear fills a buffer with them. The pieces are tried alone first
 * and then together through ShapeFileYear, which writes real files to a TempFolder. Buffers often
 * start with a marker value, so that a slot left alone can be told from one set to 0.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <sstream>

#include <string>
#include <vector>

#include "SystemFixture.h"
#include "common/Log.h"
#include "common/CaseFiles.h"
#include "engine/dbaccess/LoadFileReader.h"

namespace {

TEST(ResolveCaseFile, KeepsNamesInsideTheCaseFolder) {
    struct Case {
        const char* name;
        bool accepted;
        const char* path;  // when accepted
    };
    // A backslash counts as a separator, so "..\x.dat" is refused like "../x.dat", while "." stays
    // in the path as written. The empty name is accepted and gives the folder itself, which leaves
    // the refusal to the open.
    const Case cases[] = {
        {"Load2010.dat", true, "/case/Load2010.dat"},
        {"Loads\\Area1.dat", true, "/case/Loads/Area1.dat"},
        {"sub/./x.dat", true, "/case/sub/./x.dat"},
        {"", true, "/case/"},
        {"../x.dat", false, ""},
        {"sub/../../x.dat", false, ""},
        {"..\\x.dat", false, ""},
        {"/etc/passwd", false, ""},
        {"\\\\server\\share\\x.dat", false, ""},
        {"C:\\Loads\\x.dat", false, ""},
    };
    for (const Case& c : cases) {
        std::string path, error;
        EXPECT_EQ(ResolveCaseFile("/case/", c.name, path, error), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(path, c.path);
            EXPECT_TRUE(error.empty());
        } else {
            EXPECT_NE(error.find(c.name), std::string::npos) << "the error names the file: " << error;
        }
    }
}

TEST(CaseTextFile, ReadsLfAndCrlfAlikeAndOpensOnlyRegularFiles) {
    TempFolder folder;
    folder.Write("lf.txt", "one\ntwo\n\nlast");
    folder.Write("crlf.txt", "one\r\ntwo\r\n\r\nlast");
    for (const char* name : {"lf.txt", "crlf.txt"}) {
        CaseTextFile file;
        ASSERT_TRUE(file.Open(folder.File(name)));
        std::vector<std::string> lines;
        std::string line;
        while (file.ReadLine(line)) lines.push_back(line);
        EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "last"})) << name;
        // The reader stands at the end of the file here, so Rewind has to undo that state and
        // restart the line count too.
        file.Rewind();
        ASSERT_TRUE(file.ReadLine(line));
        EXPECT_EQ(line, "one");
        EXPECT_EQ(file.LineNumber(), 1);
    }
    ::mkdir(folder.File("sub").c_str(), 0755);
    // A folder or a device can be opened at system level, so Open has to test for a regular file
    // as well.
    CaseTextFile file;
    EXPECT_FALSE(file.Open(folder.File("sub")));
    EXPECT_FALSE(file.Open(folder.Path()));
    EXPECT_FALSE(file.Open(folder.File("missing.dat")));
    EXPECT_FALSE(file.Open("/dev/null"));
}

TEST(LoadLine, FieldWidthFollowsTheLengthOfTheDataPart) {
    float values[12];
    // Twelve 5-character integers (60 characters after column 20).
    std::string narrow = LineHead(7);
    for (int k = 0; k < 12; ++k) narrow += "  " + std::to_string(100 + k);
    ASSERT_TRUE(ParseLoadLineValues(narrow, values));
    EXPECT_EQ(values[0], 100.0f);
    EXPECT_EQ(values[11], 111.0f);
    EXPECT_EQ(LoadLineMonth(narrow), 7);
    // Twelve 12-character decimals.
    std::string wide = LineHead(2);
    char field[16];
    for (int k = 0; k < 12; ++k) {
        std::snprintf(field, sizeof field, "%12.4f", k + 0.25);
        wide += field;
    }
    ASSERT_TRUE(ParseLoadLineValues(wide, values));
    EXPECT_FLOAT_EQ(values[0], 0.25f);
    EXPECT_FLOAT_EQ(values[11], 11.25f);
    // A blank field yields 0; a line of only its 20 head characters reads as
    // twelve blank fields; a shorter line has no values.
    std::string blanks = LineHead(1) + std::string(5, ' ') + "   -7";
    // The 10 characters of data hold two narrow fields; the ten fields after them lie past the end
    // of the line and read as 0.
    ASSERT_TRUE(ParseLoadLineValues(blanks, values));
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[1], -7.0f);
    EXPECT_EQ(values[2], 0.0f);
    // With 5 in the slots beforehand, the zeros expected below prove that blank fields are written
    // and not skipped.
    for (float& v : values) v = 5.0f;
    ASSERT_EQ(LineHead(3).size(), 20u);
    ASSERT_TRUE(ParseLoadLineValues(LineHead(3), values));
    for (float v : values) EXPECT_EQ(v, 0.0f);
    for (float& v : values) v = 5.0f;
    EXPECT_FALSE(ParseLoadLineValues(LineHead(3).substr(0, 19), values));
    EXPECT_EQ(values[0], 5.0f);
    EXPECT_FALSE(ParseLoadLineValues("0101", values));
}

TEST(LoadLine, LineEndCountsTowardsTheFieldWidth) {
    // A data part of 61 characters: twelve 5-character integers and one more
    // character. Counted with a line end it is 62 long (12-character fields);
    // without one (a last line, a cut line) it is 61 long (5-character fields).
    const std::string line = LineHead(1) + "    1    2    3    4    5    6    7    8    9   10   11   12X";
    // With 12 characters a field, the second one starts at data offset 12, within the columns of
    // the third number, and conversion stops after the first number found: 3. The twelfth would
    // start at 132, past the 61 characters, hence 0. With 5 characters they hold 2 and 12, and the
    // X is left over.
    const struct {
        bool lineEnded;
        float second;
        float last;
    } cases[] = {{true, 3.0f, 0.0f}, {false, 2.0f, 12.0f}};
    for (const auto& c : cases) {
        float values[12];
        ASSERT_TRUE(ParseLoadLineValues(line, values, c.lineEnded));
        EXPECT_EQ(values[0], 1.0f) << c.lineEnded;
        EXPECT_EQ(values[1], c.second) << c.lineEnded;  // "    3    4  " or "    2"
        EXPECT_EQ(values[11], c.last) << c.lineEnded;   // past the line, or "   12"
    }
    // 60 characters are narrow either way.
    float values[12];
    ASSERT_TRUE(ParseLoadLineValues(line.substr(0, 80), values, true));
    EXPECT_EQ(values[11], 12.0f);
}

TEST(CaseTextFile, LineLimitCutsLongLinesIntoPieces) {
    TempFolder folder;
    folder.Write("lines.txt", "abcdefg\r\nxy\nabc\r\nlast");
    CaseTextFile file;
    ASSERT_TRUE(file.Open(folder.File("lines.txt")));
    file.SetLineLimit(4);  // three characters and the line end, or four without it
    // A limit of 4 splits "abcdefg" into "abcd" and "efg", and both keep line number 1. "abc" and
    // its CRLF still come as one piece, so the two bytes of the CRLF count as one.
    const struct {
        const char* text;
        bool ended;
        int lineNumber;
    } pieces[] = {{"abcd", false, 1}, {"efg", true, 1}, {"xy", true, 2}, {"abc", true, 3}, {"last", false, 4}};
    std::string line;
    for (const auto& piece : pieces) {
        ASSERT_TRUE(file.ReadLine(line)) << piece.text;
        EXPECT_EQ(line, piece.text);
        EXPECT_EQ(file.LastLineEnded(), piece.ended) << piece.text;
        EXPECT_EQ(file.LineNumber(), piece.lineNumber) << piece.text;
    }
    // "last" fills the limit exactly at the end of the file; no empty piece may follow it.
    EXPECT_FALSE(file.ReadLine(line));
    // Whole lines: only the last one comes without its line end.
    file.Rewind();
    file.SetLineLimit(0);
    const char* whole[] = {"abcdefg", "xy", "abc", "last"};
    for (const char* text : whole) {
        ASSERT_TRUE(file.ReadLine(line));
        EXPECT_EQ(line, text);
        EXPECT_EQ(file.LastLineEnded(), std::string(text) != "last") << text;
    }
}

class ShapeFileYear : public ::testing::Test {
protected:
    // A file with sections 2010, 2008, 2015 (values 2010..., 2008..., 2015...).
    std::string Sections(const std::string& lineEnd) const {
        std::string text;
        for (int year : {2010, 2008, 2015})
            text += "**, " + std::to_string(year) + ", " + lineEnd + NarrowYearLines(DaysInYearOf(year), year * 10, lineEnd);
        return text;
    }
    static int DaysInYearOf(int year) { return (year % 4 == 0) ? 366 : 365; }
    // The buffer has the slots of a leap year whatever the year, since ReadShapeFileYear gets a
    // bare pointer and no size. Slots it leaves alone stay at -1.
    std::vector<float> Read(const std::string& name, int year, bool* ok = nullptr) const {
        std::vector<float> values(kHoursInLeapYear, -1.0f);
        const bool result = ReadShapeFileYear(folder.Path(), year, name, values.data());
        if (ok) *ok = result;
        return values;
    }
    TempFolder folder;
};

TEST_F(ShapeFileYear, ChoosesTheSectionOfTheYearOrTheLatestEarlierOrTheEarliest) {
    folder.Write("shape.dat", Sections("\n"));
    // 2012 has no section and takes 2010. 2006 precedes them all and takes 2008, the earliest by
    // year though not the first in the file.
    const struct {
        int startYear;
        int section;
    } cases[] = {{2012, 2010}, {2006, 2008}, {2017, 2015}, {2015, 2015}};
    for (const auto& c : cases) {
        bool ok = false;
        const std::vector<float> values = Read("shape.dat", c.startYear, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(values[0], c.section * 10.0f) << c.startYear;  // line 0 of the section
        EXPECT_EQ(values[12], c.section * 10.0f + 1) << c.startYear;
    }
}

TEST_F(ShapeFileYear, CrlfFileReadsAsItsLfCopy) {
    folder.Write("lf.dat", Sections("\n"));
    folder.Write("crlf.dat", Sections("\r\n"));
    // 2012 and 2016 are leap years served by sections of 365 days: 2010 is followed by another
    // section, 2015 by the end of the file. Whole buffers are compared, so the last 24 slots must
    // agree too.
    EXPECT_EQ(Read("lf.dat", 2012), Read("crlf.dat", 2012));
    EXPECT_EQ(Read("lf.dat", 2016), Read("crlf.dat", 2016));
}

TEST_F(ShapeFileYear, OneYearFilesFillTheYearAndLeaveTheRestAlone) {
    // No section line and a leap year: all 8784 slots.
    folder.Write("leap.dat", NarrowYearLines(366, 1));
    std::vector<float> values = Read("leap.dat", 2012);
    EXPECT_EQ(values[0], 1.0f);
    // 366 days make 732 lines and line n carries 1 + n, so the last slot holds 732.
    EXPECT_EQ(values[8783], 732.0f);
    // A non-leap year leaves slots 8760 to 8783 untouched.
    folder.Write("plain.dat", NarrowYearLines(365, 1));
    values = Read("plain.dat", 2011);
    EXPECT_EQ(values[8759], 730.0f);
    EXPECT_EQ(values[8760], -1.0f);
    EXPECT_EQ(values[8783], -1.0f);
}

TEST_F(ShapeFileYear, ALineLongerThanTheReadLimitGoesOnAsTheNextLine) {
    // The first line is 999 characters of a wide line (twelve 12-character
    // fields and blanks) followed by a narrow day line: its last 80 characters
    // are read as the second line of the year, so 729 further lines complete it.
    std::string wide = LineHead(1);
    char field[16];
    for (int k = 0; k < 12; ++k) {
        std::snprintf(field, sizeof field, "%12.2f", 0.5 + k);
        wide += field;
    }
    wide.resize(kShapeFileLineLimit, ' ');
    const std::string tail = NarrowYearLines(1, 77).substr(0, 80);  // "01..." with twelve 77s
    std::string rest = NarrowYearLines(365, 1);
    rest = rest.substr(rest.find('\n') + 1);
    rest = rest.substr(rest.find('\n') + 1);  // lines 3 to 730: values 3 to 730
    // "extra" comes after the 730 lines that a year of 365 days takes and must not make the read
    // fail.
    folder.Write("long.dat", wide + tail + "\n" + rest + "extra\n");
    bool ok = false;
    const std::vector<float> values = Read("long.dat", 2011, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(values[0], 0.5f);
    EXPECT_EQ(values[11], 11.5f);
    EXPECT_EQ(values[12], 77.0f);
    EXPECT_EQ(values[24], 3.0f);
    EXPECT_EQ(values[8759], 730.0f);
}

TEST_F(ShapeFileYear, ShortMissingOrRefusedFilesAreReported) {
    SetLogConsole(nullptr);
    std::ostringstream console;
    // The log now writes to a local stream, which has to be detached before the test returns. The
    // checks in between are EXPECTs, which do not leave the test early.
    SetLogConsole(&console);
    // A day line is 80 characters and a line feed. Ten of them fill 120 slots; running out of data
    // is reported, yet the call succeeds and the other slots keep their -1.
    folder.Write("short.dat", NarrowYearLines(365, 1).substr(0, 81 * 10));  // ten lines
    bool ok = false;
    std::vector<float> values = Read("short.dat", 2011, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(values[119], 10.0f);
    EXPECT_EQ(values[120], -1.0f);
    EXPECT_NE(console.str().find("Error: EOF encountered reading load file data: " + folder.File("short.dat") + " "),
              std::string::npos);

    Read("missing.dat", 2011, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(console.str().find("Error: Can't open file: " + folder.File("missing.dat") + " "), std::string::npos);

    Read("../outside.dat", 2011, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(console.str().find("../outside.dat"), std::string::npos);

    folder.Write("bad.dat", "**\n" + NarrowYearLines(365, 1));
    Read("bad.dat", 2011, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(console.str().find("line 1 of file: " + folder.File("bad.dat")), std::string::npos);
    SetLogConsole(nullptr);
}

}  // namespace
