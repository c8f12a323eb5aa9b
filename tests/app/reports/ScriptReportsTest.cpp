/*
 * Checks the texts, argument lists, recording blocks and log records that go with Python script
 * runs, and the loop that waits for a run to end. The expected strings are written out in full, so
 * any change in spacing, order or CR LF shows. The last test drives RunScript through
 * FakeLauncher, whose programs end after a set number of polls, so no real process is started.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/core/reports/ScriptReports.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/reports/ReportsFixture.h"

namespace tq::app {
namespace {

// Hours are not wrapped at a day and may take three digits: 100 * 3600 + 9 seconds gives
// 100:00:09, while 3725 = 3600 + 2 * 60 + 5 gives 01:02:05.
TEST(ScriptReports, ElapsedTexts) {
    EXPECT_EQ(ElapsedFields(3725), "01:02:05");
    EXPECT_EQ(ElapsedFields(0), "00:00:00");
    EXPECT_EQ(ElapsedFields(100 * 3600 + 9), "100:00:09");
    EXPECT_EQ(ProcessingText(3725), "Python processing for 01:02:05");
    EXPECT_EQ(GenerationFinishedText(0), "Python finished in 00:00:00.");
    EXPECT_EQ(SummaryFinishedText(12), "Python finished in00:00:12.");
}

TEST(ScriptReports, CommandLines) {
    using V = std::vector<std::string>;
    // With the flag true the item list is dropped and the single word SYSTEM takes its place.
    EXPECT_EQ(SummaryReportArgv("python3", "/app", "/c", "/t.xlsx", "Sum_X", true, {"A"}),
              (V{"python3", "/app/Marlowen.py", "/c", "/t.xlsx", "Sum_X", "SYSTEM"}));
    EXPECT_EQ(SummaryReportArgv("python3", "/app", "/c", "/t.xlsx", "Sum_X", false, {"A", "C"}),
              (V{"python3", "/app/Marlowen.py", "/c", "/t.xlsx", "Sum_X", "A", "C"}));
    EXPECT_EQ(SummaryReportArgv("python3", "/app", "/c", "/t.xlsx", "Sum_X", false, {}).back(), "Sum_X");
    // The word "change" divides the two lists, since both vary in length. "Whole System" is passed
    // as Total and "Area Report" as Area.
    EXPECT_EQ(GenerationArgv("python3", "/app", "/c", "G", "Whole System", {"R1"}, {"CT", "ST"}),
              (V{"python3", "/app/Trevasco.py", "/c", "G", "Total", "R1", "change", "CT", "ST"}));
    // Each argument is its own element, so a blank or a quote in a name needs no escaping.
    EXPECT_EQ(GenerationArgv("python3", "/app", "/c", "G", "Area Report", {"A 1", "A\"2"}, {"CT"}),
              (V{"python3", "/app/Trevasco.py", "/c", "G", "Area", "A 1", "A\"2", "change", "CT"}));
}

TEST(ScriptReports, RecordingBlocks) {
    std::ostringstream a;
    // With no items the @Item heading is still written, directly followed by the end line.
    WriteSummaryBlock(a, "/c", "1", false, "Sum_X", ".\\T.xlsx", {});
    EXPECT_EQ(a.str(),
              "<Summary Report Start>\r\n\t@Case:\r\n\t\t/c\r\n\t@MC Trial:\r\n\t\t1\r\n\t@Export:\r\n\t\tOwner "
              "Report\r\n\t@File Name:\r\n\t\tSum_X\r\n\t@Template Name:\r\n\t\t.\\T.xlsx\r\n\t@Variable:\r\n\t\tN/"
              "A\r\n\t@Item:\r\n<Summary Report End>\r\n");
    std::ostringstream b;
    // For the whole system the chosen item R1 does not appear in the block; @Variable repeats the
    // export name instead.
    WriteGenerationBlock(b, "2", "Whole System", {"R1"}, "Gen", {"CT", "ST"});
    EXPECT_EQ(b.str(),
              "<GenerationBySubtype Start>\r\n\t@MC Trial:\r\n\t\t2\r\n\t@Export:\r\n\t\tWhole System\r\n"
              "\t@Variable:\r\n\t\tWhole System\r\n\t@File Name:\r\n\t\tGen\r\n\t@Item:\r\n\t\tCT\r\n\t\tST\r\n"
              "<GenerationBySubtype End>\r\n");
}

using ScriptLog = testing::ReportCase;

TEST_F(ScriptLog, FourLineRecordAndPlainNames) {
    AppendSummaryLog(folder.string(), "The Marlowen cannot be found.", "1/6/2010");
    // Binary mode keeps the CR LF pairs as written, so the comparison covers them on every
    // platform.
    std::ifstream in(Path("Summary Report_Log.txt"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text,
              " \r\n----------------- Simulation started on 1/6/2010 ----------------------\r\nThe Marlowen cannot be "
              "found.\r\n----------------- Simulation ended on 1/6/2010  ----------------------\r\n");
    EXPECT_EQ(CheckPlainName("x"), "");
    EXPECT_NE(CheckPlainName("../x"), "");
    EXPECT_NE(CheckPlainName("a/b"), "");
    EXPECT_EQ(CheckPlainName(""), "Please provide the file name.");
}

// A program that ends after `ticks` polls.
class FakeLauncher : public ProgramLauncher {
public:
    explicit FakeLauncher(int ticks) : m_ticks(ticks) {}
    std::unique_ptr<RunningProgram> Start(const std::vector<std::string>& argv, std::string& error) override {
        started = argv;
        // A negative tick count stands for a program that cannot start: the error is set and null
        // returned, after the arguments were recorded.
        if (m_ticks < 0) {
            error = "Cannot start " + argv.front();
            return nullptr;
        }
        struct P : RunningProgram {
            int left;
            bool Poll(int& code) override {
                code = 0;
                // The count is tested before it is lowered, so 0 ends on the first poll and 12
                // gives twelve unfinished polls before the thirteenth ends.
                return left-- <= 0;
            }
        };
        auto p = std::make_unique<P>();
        p->left = m_ticks;
        return p;
    }
    std::vector<std::string> started;

private:
    int m_ticks;
};

TEST(ScriptReports, RunPollsOnceASecond) {
    FakeLauncher quick(0);
    std::vector<long> ticks;
    EXPECT_EQ(RunScript(quick, {"py"}, [&](long s) { ticks.push_back(s); }, [] {}), 0);
    // A program that has ended by the first poll reports no tick. The vector therefore enters the
    // second run empty, and its size of 12 counts that run alone.
    EXPECT_TRUE(ticks.empty());
    FakeLauncher slow(12);
    EXPECT_EQ(RunScript(slow, {"py", "x"}, [&](long s) { ticks.push_back(s); }, [] {}), 12);
    EXPECT_EQ(ticks.size(), 12u);
    EXPECT_EQ(slow.started, (std::vector<std::string>{"py", "x"}));
    FakeLauncher broken(-1);
    EXPECT_THROW(RunScript(broken, {"py"}, {}, [] {}), std::runtime_error);
}

}  // namespace
}  // namespace tq::app
