// The EEI data editor's file handling and the half-day grid.
#include "app/core/fuels/EeiSections.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using namespace tq::app;

// Exercises an EeiSections editor on real shape files in a temp directory of the test's own. A
// test writes a file, loads it, answers the editor's questions through texts and paths queued
// beforehand in a scripted prompt, then stores by a year switch, a write or Close, and checks the
// bytes on disk. The grid holds one year at a time, so what a test sees in the file depends on
// when the grid was last stored into its section. Later tests cover CSV import and export, the
// grid's row and hour arithmetic, and reading an edited file back through the engine.
class EeiEditor : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory carries the test's name, so tests of this fixture do not touch each
        // other's files; current_test_info is only set while a test runs.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() / ("tq_eei_editor_" + std::string(info->name()));
        // Leftovers of an earlier run that never reached TearDown must go first, or a test could
        // read old files.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    // Binary mode keeps each "\r\n" as two bytes, which the size and text comparisons count on.
    static std::string ReadAll(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Each day runs 1 to 24 times scale, so a value tells its hour: hours[13] is 14 at scale 1.
    // The length follows the year, 8784 for 2008 and 8760 for 2009.
    static std::vector<float> Ramp(int year, float scale = 1.0f) {
        std::vector<float> h(24 * static_cast<std::size_t>(DaysInYear(year)));
        for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<float>(i % 24 + 1) * scale;
        return h;
    }
    EeiSections Editor() {
        EeiSections e(m_prompt, m_dir.string());
        // The callback does nothing, so a test can make the editor show a file without any effect.
        e.showFile = [](const std::string&) {};
        return e;
    }

    std::filesystem::path m_dir;
    // Shared by all editors of one test: answers queued after an editor is made still reach it,
    // and messages pile up until ClearShown.
    ScriptedPrompt m_prompt;
};

TEST_F(EeiEditor, APlainFileIsWrittenBackAsOneSection) {
    WriteEEIYearFile(Path("Shape1.dat"), 2008, Ramp(2008), EEIWidthRule::Always5);
    // Taken before the editor runs, since Close rewrites the file.
    const std::string plain = ReadAll(Path("Shape1.dat"));
    auto editor = Editor();
    editor.LoadFile(Path("Shape1.dat"));
    ASSERT_EQ(editor.Years(), std::vector<int>{2008});
    EXPECT_EQ(editor.YearTexts(), std::vector<std::string>{"2008"});
    // Two rows a day: 366 days give 732.
    EXPECT_EQ(editor.Grid().Rows(), 732);
    EXPECT_EQ(editor.Grid().DateRowTitle(1), "01/01/08 PM  ");
    // Row 61 is the odd half of day 61 / 2 + 1 = 31, hence PM.
    EXPECT_EQ(editor.Grid().DayRowTitle(61), "Day: 31 (1/31/2008) PM");
    ASSERT_TRUE(editor.Close());
    // Close writes even without an edit, and adds only the section line; the data lines stay byte
    // for byte.
    EXPECT_EQ(ReadAll(Path("Shape1.dat")), "**, 2008, \r\n" + plain);

    // A plain file's year is 2000 + the digits of its last line.
    WriteEEIYearFile(Path("Shape99.dat"), 1999, Ramp(1999), EEIWidthRule::Always5);
    // The digits 99 give 2099 although the data was written for 1999. Both years have 365 days, so
    // the 730 rows still fit.
    editor.LoadFile(Path("Shape99.dat"));
    EXPECT_EQ(editor.Years(), std::vector<int>{2099});
    EXPECT_EQ(editor.Grid().Rows(), 730);
}

TEST_F(EeiEditor, EditsSurviveAYearSwitchAndChooseTheirWidth) {
    WriteEEISectionedFile(Path("Shape2.dat"), {{2008, Ramp(2008)}, {2009, Ramp(2009)}}, EEIWidthRule::Always5);
    auto editor = Editor();
    editor.LoadFile(Path("Shape2.dat"));
    ASSERT_EQ(editor.Years(), (std::vector<int>{2008, 2009}));
    // The year list shows the years as the section lines give them.
    EXPECT_EQ(editor.YearTexts(), (std::vector<std::string>{" 2008", " 2009"}));
    // The answer must be queued before EditCell asks for it.
    m_prompt.QueueText("2.5");
    ASSERT_TRUE(editor.Grid().EditCell(m_prompt, 0, 1, "Enter new Shape data below:",
                                       "Adding New Shape Data Message Box", "Please input numeric value!"));
    m_prompt.QueueText("100000");
    // Row 2 is the morning of 2 January. Six digits cannot fit a field of width 5, so this line
    // has to be written wide.
    ASSERT_TRUE(editor.Grid().EditCell(m_prompt, 2, 0, "", "", ""));
    m_prompt.QueueText("-3");
    ASSERT_TRUE(editor.Grid().EditCell(m_prompt, 4, 0, "", "", ""));
    // The ramp never goes below 1, so only the typed -3 can be the lowest.
    EXPECT_EQ(editor.Grid().LowestValue(), -3.0f);
    m_prompt.QueueText("abc");
    EXPECT_FALSE(editor.Grid().EditCell(m_prompt, 4, 0, "", "", "Please input numeric value!"));
    EXPECT_EQ(m_prompt.Messages().back(), "Please input numeric value!");
    // Blanks alone are an answer, and no number; only an empty one is silent.
    const std::size_t shown = m_prompt.Messages().size();
    m_prompt.QueueText("   ");
    EXPECT_FALSE(editor.Grid().EditCell(m_prompt, 4, 0, "", "", "Please input numeric value!"));
    ASSERT_EQ(m_prompt.Messages().size(), shown + 1);
    m_prompt.QueueText("");
    EXPECT_FALSE(editor.Grid().EditCell(m_prompt, 4, 0, "", "", "Please input numeric value!"));
    EXPECT_EQ(m_prompt.Messages().size(), shown + 1);
    // None of the refused answers touched the cell.
    EXPECT_EQ(editor.Grid().CellText(4, 0), "-3");
    // The argument is a position in Years(), not a year. Switching stores the 2008 grid into its
    // section before 2009 is shown.
    editor.SelectYear(1);
    EXPECT_EQ(editor.Grid().Year(), 2009);
    editor.SelectYear(0);
    EXPECT_EQ(editor.Grid().CellText(0, 1), "2.5");
    ASSERT_TRUE(editor.Close());
    // The lines end in "\r\n"; getline takes the "\n" and the loop cuts the "\r", so the sizes
    // below count text only.
    std::istringstream in(ReadAll(Path("Shape2.dat")));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line.substr(0, line.size() - 1));
    // One section line and 732 half-days for 2008, then one section line and 730 for 2009.
    ASSERT_EQ(lines.size(), 1u + 732 + 1 + 730);
    // lines[0] is the section line, so grid row r is at r + 1. A line is a head of 20 characters
    // and 12 values: 20 + 12 * 12 = 164 wide, 20 + 12 * 5 = 80 narrow.
    EXPECT_EQ(lines[1].size(), 164u);  // 1 and 2.5
    EXPECT_EQ(lines[2].size(), 80u);
    EXPECT_EQ(lines[3].size(), 164u);  // 100000
    EXPECT_EQ(lines[5].size(), 80u);   // -3 fits width 5
    // The first value starts at column 20; the zeros go between the sign and the digit.
    EXPECT_EQ(lines[5].substr(20, 5), "-0003");
    // The second section line follows 1 + 732 lines.
    EXPECT_EQ(lines[733], "**, 2009, ");
}

// A cell shows its answer as typed; a typed "." makes its line width 12 when
// the grid is stored, even for a whole value. Shown again, the cell holds its
// value's text, and the next store chooses by that.
TEST_F(EeiEditor, TypedTextsShowAsTypedAndChooseTheWidthOfTheirLine) {
    WriteEEISectionedFile(Path("Shape3.dat"), {{2008, Ramp(2008)}, {2009, Ramp(2009)}}, EEIWidthRule::Always5);
    // Reads the file anew on each call, so it shows the last write. The "\r" is not counted, and
    // index r + 1 belongs to grid row r.
    const auto lineLengths = [&] {
        std::istringstream in(ReadAll(Path("Shape3.dat")));
        std::string line;
        std::vector<std::size_t> sizes;
        while (std::getline(in, line)) sizes.push_back(line.size() - 1);
        return sizes;
    };
    auto editor = Editor();
    editor.LoadFile(Path("Shape3.dat"));
    m_prompt.QueueText(" 12.0 ");
    ASSERT_TRUE(editor.Grid().EditCell(m_prompt, 1, 3, "", "", "Please input numeric value!"));
    m_prompt.QueueText("1e1");
    ASSERT_TRUE(editor.Grid().EditCell(m_prompt, 2, 3, "", "", "Please input numeric value!"));
    EXPECT_EQ(editor.Grid().CellText(1, 3), "12.0");
    EXPECT_EQ(editor.Grid().CellText(2, 3), "1e1");
    EXPECT_EQ(editor.Grid().Value(2, 3), 10.0f);
    // Leaving 2008 stores its grid while the cells still hold the typed texts, so the widths are
    // chosen from "12.0" and "1e1".
    editor.SelectYear(1);
    editor.WriteFile();
    auto sizes = lineLengths();
    EXPECT_EQ(sizes[2], 164u);  // "12.0"
    EXPECT_EQ(sizes[3], 80u);   // "1e1" holds no "."
    // Coming back fills the cells from the stored values, and the typed ".0" is lost.
    editor.SelectYear(0);
    EXPECT_EQ(editor.Grid().CellText(1, 3), "12");
    // WriteFile stores the shown grid first, so the line is judged again, now by "12", and shrinks
    // to width 5.
    editor.WriteFile();
    sizes = lineLengths();
    EXPECT_EQ(sizes[2], 80u);
    // The general text decides for values read from the file too: 5E-05 holds no ".".
    std::vector<float> tiny(24 * 366, 1.0f);
    // Index 0 falls in the first half-day line and index 12 in the second, so each line has one
    // special value to decide its width.
    tiny[0] = 5e-05f;
    tiny[12] = 0.5f;
    WriteEEISectionedFile(Path("Shape4.dat"), {{2008, tiny}}, EEIWidthRule::EditorSave);
    std::istringstream in(ReadAll(Path("Shape4.dat")));
    std::string line;
    // Skips the section line; the next getline gets the first data line.
    std::getline(in, line);
    std::getline(in, line);
    EXPECT_EQ(line.size() - 1, 80u);
    std::getline(in, line);
    EXPECT_EQ(line.size() - 1, 164u);
}

// Storing the grid into its year shows the hourglass, on Save, a change of
// year and Close alike; the hourglass is off again before anything else.
TEST_F(EeiEditor, StoringTheGridHoldsTheHourglass) {
    WriteEEISectionedFile(Path("Shape3.dat"), {{2008, Ramp(2008)}, {2009, Ramp(2009)}}, EEIWidthRule::Always5);
    auto editor = Editor();
    // Records each switch of the pointer in order, so a missing "off" or an extra store would
    // show.
    std::vector<bool> pointer;
    editor.hourglass = [&](bool on) { pointer.push_back(on); };
    editor.LoadFile(Path("Shape3.dat"));
    // Loading fills the grid but stores nothing.
    EXPECT_TRUE(pointer.empty());
    editor.StoreGrid();
    editor.SelectYear(1);
    ASSERT_TRUE(editor.Close());
    // One on and off pair each for StoreGrid, SelectYear and Close.
    EXPECT_EQ(pointer, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(EeiEditor, OpenRefusesLoadFilesAndAFailedOpenKeepsThePresentFile) {
    WriteEEIYearFile(Path("Shape3.dat"), 2008, Ramp(2008), EEIWidthRule::Always5);
    // The content is no shape data, so being told about load profiles instead of a bad line shows
    // that the name decides. The temporary stream closes at the end of the statement, so the file
    // is complete before the editor opens it.
    std::ofstream(Path("LoadArea1_2008.dat")) << "x";
    std::ofstream(Path("Broken.dat")) << "0101081             " << std::string(60, '1') << "\r\n0101082   bad\r\n";
    auto editor = Editor();
    editor.LoadFile(Path("Shape3.dat"));
    m_prompt.QueuePath(Path("LoadArea1_2008.dat"));
    // Empties the record so that front() below is the first prompt of this Open.
    m_prompt.ClearShown();
    EXPECT_FALSE(editor.Open());
    // The main window's file dialog in its save form, with the platform's title.
    ASSERT_FALSE(m_prompt.Shown().empty());
    EXPECT_EQ(m_prompt.Shown().front().kind, ShownPrompt::Kind::PickFile);
    EXPECT_EQ(m_prompt.Shown().front().text, "");
    EXPECT_EQ(m_prompt.Messages().back(),
              "Load profile is not allowed to be editted here.\r\nPlease use 'Load Area Editor'.");
    EXPECT_EQ(ReadAll(Path("LoadArea1_2008.dat")), "x");
    m_prompt.QueuePath(Path("Broken.dat"));
    EXPECT_FALSE(editor.Open());
    EXPECT_NE(m_prompt.Messages().back().find("Broken.dat' line 2"), std::string::npos) << m_prompt.Messages().back();
    // Both failed opens leave the file and its year in place.
    EXPECT_EQ(editor.File(), Path("Shape3.dat"));
    EXPECT_EQ(editor.Years(), std::vector<int>{2008});

    // A name that does not exist cannot be read; it becomes the edited file
    // and takes the data shown when the editor closes.
    m_prompt.QueuePath(Path("New.dat"));
    // Open succeeds although it shows an error, because the new name is taken over.
    EXPECT_TRUE(editor.Open());
    EXPECT_EQ(m_prompt.Messages().back().rfind("Error: ", 0), 0u) << m_prompt.Messages().back();
    EXPECT_EQ(editor.File(), Path("New.dat"));
    ASSERT_TRUE(editor.Close());
    // Shape3.dat began as a plain file without a section line, while the closed file has one. The
    // two can only match if Shape3.dat was itself saved in sections before the editor moved on.
    EXPECT_EQ(ReadAll(Path("New.dat")), ReadAll(Path("Shape3.dat")));
}

TEST_F(EeiEditor, ImportSplitsSectionsByTheDatesYear) {
    // One year of hours from 1 July 2008 to 30 June 2009. HourInYear runs on over New Year, so
    // only the date can tell the import where to split.
    std::string csv = "Date,HourInDay,HourInYear,Value\r\n";
    int n = 0;
    for (int y = 2008; y <= 2009; ++y)
        for (int m = (y == 2008 ? 7 : 1); m <= (y == 2008 ? 12 : 6); ++m)
            for (int d = 1; d <= DaysInMonth(y, m); ++d)
                for (int h = 1; h <= 24; ++h)
                    csv += std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y) + "," +
                           std::to_string(h) + "," + std::to_string(++n) + "," + std::to_string(h) + "\r\n";
    // Binary, so that the "\r\n" already in the text is not changed on Windows.
    std::ofstream(Path("in.csv"), std::ios::binary) << csv;
    WriteEEIYearFile(Path("Shape4.dat"), 2008, Ramp(2008), EEIWidthRule::Always5);
    auto editor = Editor();
    editor.LoadFile(Path("Shape4.dat"));
    m_prompt.QueuePath(Path("in.csv"));
    ASSERT_TRUE(editor.ImportCsv()) << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Shown().back().proposedName, "EEI_Data.csv");
    ASSERT_EQ(editor.Years(), (std::vector<int>{2008, 2009}));
    EXPECT_EQ(editor.Sections()[0].hours[0], 1.0f);  // the first imported line is the section's first half-day
    // Index 13 is hour 14 of 1 January 2009, and each value equals its hour of the day.
    EXPECT_EQ(editor.Sections()[1].hours[13], 14.0f);
    // Each line keeps the date it was imported with: the 2008 section starts on 1 July.
    EXPECT_EQ(editor.Grid().DateRowTitle(0), "07/01/08 AM  ");
    // July to December has 184 days, so the section holds 368 rows and the last is 367.
    EXPECT_EQ(editor.Grid().DateRowTitle(367), "12/31/08 PM  ");
    EXPECT_EQ(editor.Grid().DateRowTitle(368), "");  // past the lines the section holds
    m_prompt.QueuePath(Path("out.csv"));
    ASSERT_TRUE(editor.ExportCsv(false));
    const std::string exported = ReadAll(Path("out.csv"));
    // In the day layout the number after the date is 1 for 1 July: it counts from the section's
    // first day, not from 1 January. The hour values follow it.
    EXPECT_NE(exported.find("\r\n07/01/08,1,1,2,3,"), std::string::npos);
    EXPECT_NE(exported.find("\r\n01/01/09,1,1,2,3,"), std::string::npos);
    EXPECT_EQ(exported.find("01/01/08"), std::string::npos);
    ASSERT_TRUE(editor.Close());
    const std::string text = ReadAll(Path("Shape4.dat"));
    // The section line takes 12 bytes. The 7 characters after it are month, day, year and a
    // half-day digit, 1 for AM and 2 for PM.
    EXPECT_EQ(text.substr(0, 12 + 7), "**, 2008, \r\n0701081");
    EXPECT_NE(text.find("\r\n1231082"), std::string::npos);
    EXPECT_NE(text.find("**, 2009, \r\n0101091"), std::string::npos);
    // Read again, the file shows and keeps the same heads.
    auto again = Editor();
    again.LoadFile(Path("Shape4.dat"));
    EXPECT_EQ(again.Grid().DateRowTitle(1), "07/01/08 PM  ");
    ASSERT_TRUE(again.Close());
    EXPECT_EQ(ReadAll(Path("Shape4.dat")), text);
}

TEST_F(EeiEditor, ExportThenImportReproducesValuesAndHeadsInBothLayouts) {
    // The factor gives fractions, so a round trip that rounded to whole numbers would fail.
    std::vector<float> h = Ramp(2009, 1.25f);
    h[5] = 1234.567f;
    WriteEEISectionedFile(Path("Shape5.dat"), {{2009, h}}, EEIWidthRule::EditorSave);
    const std::string written = ReadAll(Path("Shape5.dat"));
    // Both passes start from the same file, so each has to leave it exactly as it was written.
    for (bool oneColumn : {true, false}) {
        SCOPED_TRACE(oneColumn);
        auto editor = Editor();
        editor.LoadFile(Path("Shape5.dat"));
        m_prompt.QueueText("7");
        editor.Grid().EditCell(m_prompt, 0, 0, "", "", "");  // not stored: the export leaves it out
        m_prompt.QueuePath(Path("out.csv"));
        ASSERT_TRUE(editor.ExportCsv(oneColumn));
        EXPECT_EQ(m_prompt.Messages().back(), "Export successfully!");
        const std::string csv = ReadAll(Path("out.csv"));
        // The one-column header is 31 characters long; the 32nd is the "\r", which proves nothing
        // follows Value.
        EXPECT_EQ(csv.substr(0, oneColumn ? 32 : 17), oneColumn ? "Date,HourInDay,HourInYear,Value\r" : "Date,DayInYear,H1");
        // 5 March 2009 is day 31 + 28 + 5 = 64.
        EXPECT_NE(csv.find(oneColumn ? "03/05/09," : "\r\n03/05/09,64,"), std::string::npos);
        m_prompt.QueuePath(Path("out.csv"));
        ASSERT_TRUE(editor.ImportCsv());
        // Still 1.25 and not the typed 7, as the export took the stored section rather than the
        // grid.
        EXPECT_EQ(editor.Sections()[0].hours[0], 1.25f);
        EXPECT_EQ(editor.Sections()[0].hours[5], 1234.567f);
        // Hour 24 of 31 December: 24 * 1.25 = 30.
        EXPECT_EQ(editor.Sections()[0].hours[8759], 30.0f);
        // Close stores the grid, so the first cell is put back to its old value before the files
        // are compared.
        editor.Grid().SetValue(0, 0, 1.25f);
        ASSERT_TRUE(editor.Close());
        EXPECT_EQ(ReadAll(Path("Shape5.dat")), written);
    }
}

TEST_F(EeiEditor, AnImportErrorShowsItsNumberAndLeavesTheYears) {
    // Every line after the header is a data line: a blank line, a line of
    // commas, an empty or a missing value stop the import like a bad date.
    const std::string head = "Date,HourInDay,HourInYear,Value\r\n";
    const struct {
        std::string body;
        std::string told;
    } cases[] = {
        {"not a date,1,1,5\r\n", "line 2: 'not a date' is not a date."},
        {"1/1/2008,1,1,5\r\n\r\n1/1/2008,2,2,5\r\n", "line 3: '' is not a date."},
        {"1/1/2008,1,1,5\r\n,,,\r\n", "line 3: '' is not a date."},
        {"1/1/2008,1,1,\r\n", "line 2: field 4 ('') is not a number."},
        {"1/1/2008,1,1\r\n", "line 2: field 4 is missing."},
    };
    WriteEEIYearFile(Path("Shape8.dat"), 2008, Ramp(2008), EEIWidthRule::Always5);
    auto editor = Editor();
    editor.LoadFile(Path("Shape8.dat"));
    // One editor serves all cases, so a failed import must leave it fit for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        std::ofstream(Path("bad.csv"), std::ios::binary) << head << c.body;
        m_prompt.QueuePath(Path("bad.csv"));
        EXPECT_FALSE(editor.ImportCsv());
        const std::string shown = m_prompt.Messages().back();
        // The message is an error number, the quoted path, then the place and the cause.
        EXPECT_NE(shown.find(" '" + Path("bad.csv") + "' " + c.told), std::string::npos) << shown;
        // The number may be negative. The cast is needed because isdigit is undefined for negative
        // char values.
        EXPECT_TRUE(shown[0] == '-' || std::isdigit(static_cast<unsigned char>(shown[0]))) << shown;
        EXPECT_EQ(editor.Years(), std::vector<int>{2008});
    }
}

TEST_F(EeiEditor, APartialSectionStoresWithoutError) {
    // The loop leaves a comma after the 24th value, so the import also has to accept an empty
    // field at the end.
    std::string day = "01/01/10,1,";
    for (int h = 0; h < 24; ++h) day += "1,";
    std::ofstream(Path("part.csv"), std::ios::binary) << "Date,DayInYear,H1,H2,H3,H4,H5,H6,H7,H8,H9,H10,H11,H12,H13,"
                                                         "H14,H15,H16,H17,H18,H19,H20,H21,H22,H23,H24\r\n"
                                                      << day << "\r\n";
    WriteEEIYearFile(Path("Shape6.dat"), 2008, Ramp(2008), EEIWidthRule::Always5);
    auto editor = Editor();
    editor.LoadFile(Path("Shape6.dat"));
    m_prompt.QueuePath(Path("part.csv"));
    ASSERT_TRUE(editor.ImportCsv());
    ASSERT_TRUE(editor.Close());
    // The imported day replaces the whole 2008 year: a section line of 12 bytes and two half-day
    // lines of 80 characters plus "\r\n".
    EXPECT_EQ(ReadAll(Path("Shape6.dat")).size(), 12u + 2 * 82);
}

// These conversions are static, so no file or fixture is needed. A row covers 12 hours: row 14
// starts at hour 14 * 12 = 168, and 173.9 still lies within it. HourOfCell counts from 1, so row
// 1, column 0 is 12 + 0 + 1 = 13.
TEST(HalfDayGridCoupling, ChartWindowAndTopRowFollowEachOther) {
    EXPECT_EQ(HalfDayGrid::WindowStartForTopRow(14), 168);
    EXPECT_EQ(HalfDayGrid::TopRowForWindowStart(168.0), 14);
    EXPECT_EQ(HalfDayGrid::TopRowForWindowStart(173.9), 14);
    EXPECT_EQ(HalfDayGrid::HourOfCell(1, 0), 13);
    EXPECT_EQ(HalfDayGrid::ColumnTitle(0), "H01");
    EXPECT_EQ(HalfDayGrid::ColumnTitle(11), "H12");
}

}  // namespace
}  // namespace tq::test

#include "engine/dbaccess/LoadFileReader.h"

namespace tq::test {
namespace {

TEST_F(EeiEditor, TheEngineReadsTheStudyYearFromAFileTheEditorWrote) {
    // 2009 is scaled by 2, so reading the wrong section would show at once: its first hour is 2,
    // not 1.
    WriteEEISectionedFile(Path("Shape7.dat"), {{2008, Ramp(2008)}, {2009, Ramp(2009, 2.0f)}}, EEIWidthRule::Always5);
    auto editor = Editor();
    editor.LoadFile(Path("Shape7.dat"));
    editor.SelectYear(1);
    // Row 1, column 11 is index 1 * 12 + 11 = 23, which held 48 before.
    editor.Grid().SetValue(1, 11, 2.5f);  // 1 January 2009, hour 24
    ASSERT_TRUE(editor.Close());
    // Sized for a leap year and filled with -1, a value the file does not hold, so untouched
    // entries can be told apart.
    std::vector<float> values(8784, -1.0f);
    ASSERT_TRUE(ReadShapeFileYear(m_dir.string() + "/", 2009, "Shape7.dat", values.data()));
    EXPECT_EQ(values[0], 2.0f);
    EXPECT_EQ(values[23], 2.5f);
    EXPECT_EQ(values[8759], 48.0f);
    // 2009 has 8760 hours; the reader must not write past them.
    EXPECT_EQ(values[8760], -1.0f);
}

}  // namespace
}  // namespace tq::test
