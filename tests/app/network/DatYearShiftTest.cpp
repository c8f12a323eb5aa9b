/*
 * Shifts hourly load files from a base year to a new year so that weekdays stay in step, and
 * checks the files, the log, the status line and the message boxes. WriteYear makes input whose
 * values name their own day and hour, so an output line shows where it came from. The scripted
 * prompt takes its answers in the order the run asks for them: first the backup question, then, if
 * something was logged, whether to open the log. The last test covers the number formatting,
 * parsing and array helpers.
 */
#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/DatYearShift.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

using namespace tq::app;
namespace fs = std::filesystem;

class DatYearShiftTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("tq_datshift_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Hour h of day d holds d * 100 + h: every day tells where it came from.
    void WriteYear(const std::string& name, int year, bool header = false) {
        std::ofstream out(m_dir / name, std::ios::binary);
        if (header) out << "** comment\r\n";
        char head[32];
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= DaysInMonth(year, m); ++d)
                for (int half = 1; half <= 2; ++half) {
                    // A line is month, day, two-digit year and half of the day, 13 blanks, then
                    // twelve values of five characters: 7 + 13 + 60 = 80. The second half carries
                    // hours 13 to 24, so 2 January holds 201 to 212 and then 213 to 224.
                    std::snprintf(head, sizeof head, "%02d%02d%02d%d", m, d, year % 100, half);
                    out << head << std::string(13, ' ');
                    const int doy = DayOfYear(year, m, d);
                    for (int k = 1; k <= 12; ++k) out << FormatEEIValue(doy * 100 + (half - 1) * 12 + k, 5);
                    out << "\r\n";
                }
    }
    std::vector<std::string> Lines(const std::string& name) {
        std::ifstream in(m_dir / name, std::ios::binary);
        std::vector<std::string> lines;
        // getline takes off only the line feed, so each text still ends in CR; the 81 characters
        // and the trailing CR expected below come from that.
        std::string l;
        while (std::getline(in, l)) lines.push_back(l);
        return lines;
    }
    std::string Bytes(const std::string& name) {
        std::ifstream in(m_dir / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path m_dir;
    ScriptedPrompt m_prompt;
};

TEST_F(DatYearShiftTest, WeekdaysAreKept) {
    WriteYear("Load_North_2015.DAT", 2015, true);
    WriteYear("Peak.dat", 2016);
    const std::string before = Bytes("Load_North_2015.DAT");
    m_prompt.QueueAnswer(MsgResult::Yes);
    m_prompt.QueueAnswer(MsgResult::No);  // do not open the log
    auto r = ShiftDatFiles(m_prompt, m_dir.string(), 2015, 2016);
    EXPECT_TRUE(r.ran);
    ASSERT_EQ(r.written.size(), 1u);  // Peak.dat belongs to 2016: skipped
    const auto lines = Lines("Load_North_2016.DAT");
    // Two lines for each of the 366 days; the comment line of the input is not carried over.
    ASSERT_EQ(lines.size(), 732u);
    // 1 January 2016 (a Friday) takes 2 January 2015 (a Friday).
    EXPECT_EQ(lines[0].substr(0, 20), "0101161             ");
    // 201 is hour 1 of day 2. The next line's last value, 224, is hour 24 of the same day.
    EXPECT_EQ(ParseEEILine(lines[0].substr(0, 80))[0], 201.0f);
    EXPECT_EQ(ParseEEILine(lines[1].substr(0, 80))[11], 224.0f);
    EXPECT_EQ(Bytes("Load_North_2015.DAT"), before);
    // Message 0 is the backup question, so the mismatch is message 1.
    EXPECT_EQ(m_prompt.Messages().at(1),
              "Selected base year doesn't correpond to the selected dat file: " + (m_dir / "Peak.dat").string());
    const auto log = Lines("DatShift_Log.txt");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "For '" + (m_dir / "Peak.dat").string() + "', creating new load profile was failed.\r");
}

TEST_F(DatYearShiftTest, LeapBaseToCommonYearAndNames) {
    WriteYear("Shape.DAT", 2016);
    // One answer is enough: no file is skipped, so nothing is logged and the run does not ask
    // about the log.
    m_prompt.QueueAnswer(MsgResult::Yes);
    const auto r = ShiftDatFiles(m_prompt, m_dir.string(), 2016, 2017);
    ASSERT_EQ(r.written.size(), 1u);
    const auto lines = Lines("Shape_2017.DAT");
    ASSERT_EQ(lines.size(), 730u);
    for (const std::string& l : lines) ASSERT_EQ(l.size(), 81u);  // 80 characters and CR
    EXPECT_EQ(m_prompt.Messages().back(), "Load creation has been completed.");
    // Any base/new pair fits the extended series.
    std::vector<float> base(24 * 366, 1.0f);
    // The base years cover each weekday on which a year can start, leap and common alike. The
    // series is 366 days long for common years too, and the result has the new year's length.
    for (int b = 2000; b <= 2030; ++b)
        for (int n = 2000; n <= 2030; n += 3) EXPECT_EQ(ShiftYearSeries(base, b, n).size(), 24u * DaysInYear(n));
    EXPECT_EQ(ShiftedDatFileName("Load_A_2015.DAT", 2015, 2016), "Load_A_2016.DAT");
    // Only a year at the end of the name is replaced. The 2015 inside X20150 stays, and a name
    // without an ending year gets the new one appended.
    EXPECT_EQ(ShiftedDatFileName("X20150_2015.dat", 2015, 2016), "X20150_2016.dat");
    EXPECT_EQ(ShiftedDatFileName("X20150.dat", 2015, 2016), "X20150_2016.dat");
}

TEST_F(DatYearShiftTest, EmptyFolderExistingTargetAndDecline) {
    // The status line: each text with the number of boxes shown before it.
    std::vector<std::pair<std::string, std::size_t>> statuses;
    const auto status = [&](const std::string& text) { statuses.push_back({text, m_prompt.Messages().size()}); };
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(ShiftDatFiles(m_prompt, m_dir.string(), 2015, 2016, status).ran);
    EXPECT_FALSE(fs::exists(m_dir / "DatShift_Log.txt"));
    EXPECT_TRUE(statuses.empty());  // declined: nothing processed

    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(ShiftDatFiles(m_prompt, m_dir.string(), 2015, 2016, status).ran);
    EXPECT_EQ(fs::file_size(m_dir / "DatShift_Log.txt"), 0u);
    EXPECT_EQ(m_prompt.Messages().back(), "Load creation has been completed.");
    // "Processing" after the backup question, "finished" before the closing message.
    const std::size_t shown = m_prompt.Messages().size();
    EXPECT_EQ(statuses, (std::vector<std::pair<std::string, std::size_t>>{
                            {"Processing Dat File...", shown - 1}, {"Dat Shifiting finished!", shown - 1}}));

    // A shift whose output would replace another input skips that file.
    WriteYear("A_2015.DAT", 2015);
    WriteYear("A_2016.DAT", 2016);
    const std::string before = Bytes("A_2016.DAT");
    m_prompt.QueueAnswer(MsgResult::Yes);
    m_prompt.QueueAnswer(MsgResult::No);  // do not open the log
    const auto r = ShiftDatFiles(m_prompt, m_dir.string(), 2015, 2016);
    // A_2015.DAT is skipped because its output would be A_2016.DAT, and A_2016.DAT because it
    // belongs to another base year.
    EXPECT_EQ(r.skipped.size(), 2u);
    EXPECT_EQ(Bytes("A_2016.DAT"), before);

    // A short file ends the run with the error.
    fs::remove(m_dir / "A_2016.DAT");
    { std::ofstream(m_dir / "A_2015.DAT", std::ios::binary) << "0101151             00001\r\n"; }
    m_prompt.QueueAnswer(MsgResult::Yes);
    statuses.clear();
    EXPECT_FALSE(ShiftDatFiles(m_prompt, m_dir.string(), 2015, 2016, status).ran);
    // rfind from position 0 tests the start of the text; what follows the prefix is left open.
    EXPECT_EQ(m_prompt.Messages().back().rfind("Create Load Error: ", 0), 0u);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses.back(), std::make_pair(std::string("Dat Shifiting finished!"), m_prompt.Messages().size() - 1));

    // A folder whose log cannot be created ends the same way: the label never keeps "Processing".
    m_prompt.QueueAnswer(MsgResult::Yes);
    statuses.clear();
    EXPECT_FALSE(ShiftDatFiles(m_prompt, (m_dir / "missing").string(), 2015, 2016, status).ran);
    EXPECT_EQ(m_prompt.Messages().back().rfind("Create Load Error: ", 0), 0u);
    EXPECT_EQ(statuses, (std::vector<std::pair<std::string, std::size_t>>{
                            {"Dat Shifiting finished!", m_prompt.Messages().size() - 1}}));
}

// A prompt that keeps, for each box, the log as it stands while the box is shown.
class LogReadingPrompt : public ScriptedPrompt {
public:
    explicit LogReadingPrompt(fs::path log) : m_log(std::move(log)) {}
    // Reads the file through a stream of its own, so text still waiting in the writer's buffer is
    // missing from the copy. Each call adds one log and one message, so the same index fits both
    // lists.
    MsgResult MessageBox(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title) override {
        std::ifstream in(m_log, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        logs.push_back(s.str());
        return ScriptedPrompt::MessageBox(text, buttons, icon, title);
    }
    std::vector<std::string> logs;

private:
    fs::path m_log;
};

// An error ends the run with the log closed: what it holds is there while the error shows.
TEST_F(DatYearShiftTest, ErrorShownAfterTheLogIsClosed) {
    WriteYear("A.DAT", 2014);  // another base year: skipped and logged
    { std::ofstream(m_dir / "B.DAT", std::ios::binary) << "0101151             00001\r\n"; }  // too short
    LogReadingPrompt prompt(m_dir / "DatShift_Log.txt");
    prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_FALSE(ShiftDatFiles(prompt, m_dir.string(), 2015, 2016).ran);
    // The backup question, the mismatch of A.DAT and the error of B.DAT. Three boxes also show
    // that the run does not ask about the log after an error.
    ASSERT_EQ(prompt.Messages().size(), 3u);
    EXPECT_EQ(prompt.Messages()[2].rfind("Create Load Error: ", 0), 0u);
    EXPECT_EQ(prompt.logs[2], "For '" + (m_dir / "A.DAT").string() + "', creating new load profile was failed.\r\n");
}

TEST(LoadModule, LinesValuesAndFiles) {
    // Width 5 gives whole numbers and width 12 three decimals, both padded with zeros after the
    // sign. At width 5 a half goes to the even neighbour: 2.5 becomes 2.
    EXPECT_EQ(FormatEEIValue(12, 5), "00012");
    EXPECT_EQ(FormatEEIValue(-12, 5), "-0012");
    EXPECT_EQ(FormatEEIValue(2.5, 5), "00002");
    EXPECT_EQ(FormatEEIValue(1234.5678, 12), "00001234.568");
    EXPECT_EQ(FormatEEIValue(-0.5, 12), "-0000000.500");
    // Width 12 rounds the single's third decimal a half away from zero.
    for (const auto& [value, text] : {std::pair{0.0625, "00000000.063"}, std::pair{-0.0625, "-0000000.063"},
                                      std::pair{1.1875, "00000001.188"}, std::pair{2.0005, "00000002.000"},
                                      std::pair{99999.5, "00099999.500"}, std::pair{0.0, "00000000.000"}})
        EXPECT_EQ(FormatEEIValue(value, 12), text) << value;
    // The wide layout: 20 characters of heading and twelve values of 12 make 164. ParseEEILine
    // must read this as well as the 80-character lines.
    std::string line = "0131081             ";
    for (int k = 1; k <= 12; ++k) line += FormatEEIValue(k * 1.5, 12);
    EXPECT_EQ(line.size(), 164u);
    const auto v = ParseEEILine(line);
    EXPECT_FLOAT_EQ(v[0], 1.5f);
    EXPECT_FLOAT_EQ(v[11], 18.0f);
    // A value padded with blanks on both sides still reads as 7.
    EXPECT_EQ(ParseEEILine("0131081             -0012  7  00000000000000000000000000000000000000000000000000")[1], 7.0f);
    EXPECT_EQ(GetEEIDate(line), "01/31/08");
    EXPECT_THROW(ParseEEILine("0131081"), std::invalid_argument);

    std::vector<float> values = {5, 1, 4, 1, 3};
    std::vector<int> index = {1, 2, 3, 4, 5};
    // Both bounds are inclusive. The index array moves along with the values: 5 stood first, so
    // its index 1 ends up last. The order of the two equal ones is not pinned.
    QuickSort(values, index, 0, 4);
    EXPECT_EQ(values, (std::vector<float>{1, 1, 3, 4, 5}));
    EXPECT_EQ(index[4], 1);
    // Among equal values the first position is returned, here 1 and not 2.
    EXPECT_EQ(FindMaximum({1, 7, 7, 2}, 0, 3), std::make_pair(7.0f, 1));
    EXPECT_EQ(FindMinimum({3, 1, 1, 2}, 0, 3), std::make_pair(1.0f, 1));
    EXPECT_DOUBLE_EQ(SumArray({1, 2, 3}, 1, 2), 5.0);
}

}  // namespace
