// Addressing and reading of the hourly and summary result files, on files
// written by the fixture writer.
#include <filesystem>

#include <gtest/gtest.h>

#include "ResultFixture.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "app/prompt/Prompt.h"

namespace tq::app {
namespace {

using testing::ResultBytes;

// Gives each test an empty folder of its own; the process id and the test name in its path keep
// tests that run in parallel from sharing files.
class ResultFileAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tq_resaccess_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

results::DateHeader Header(int y1, int m1, int d1, int y2, int m2, int d2) {
    results::DateHeader h;
    h.startYear = y1, h.startMonth = m1, h.startDay = d1, h.endYear = y2, h.endMonth = m2, h.endDay = d2;
    return h;
}

// The sum of both indexes is the zero-based hour record in a file that holds its trials one after
// another.
TEST(ResultAddressing, HourAndTrialIndexes) {
    struct Case {
        results::DateHeader file;
        int month, day, year, trial;
        std::int64_t expected;
    };
    // The first row starts two days into the file, 2 x 24 = 48. A leap year has 366 x 24 = 8784
    // hours, so trial 3 starts at 2 x 8784 = 17568. In the last row 15 June to 31 December is 16 +
    // 184 = 200 days, so a trial's length comes from the file's own period and not from a full
    // year.
    const Case cases[] = {
        {Header(2015, 3, 3, 2015, 10, 10), 3, 5, 2015, 1, 48},      // plot from 5 March
        {Header(2015, 3, 3, 2015, 10, 10), 3, 3, 2015, 1, 0},
        {Header(2016, 1, 1, 2016, 12, 31), 1, 1, 2016, 2, 8784},    // 3 trials of a leap year: trial 2
        {Header(2016, 1, 1, 2016, 12, 31), 1, 1, 2016, 3, 17568},
        {Header(2015, 6, 15, 2015, 12, 31), 6, 15, 2015, 2, 200 * 24},  // D 200
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrialHourOffset(c.file, c.trial) + StartHourIndex(c.file, c.month, c.day, c.year), c.expected);
}

TEST(ResultAddressing, RecordSizesAndOffsetsOfEveryKind) {
    // 10,000 buses with K 8: 320,004-byte records, 2,810,915,136 bytes a leap year.
    EXPECT_EQ(HourRecordBytes(ElementKind::Bus, 10000, 0, 8), 320004);
    // The record is 4 + 10,000 x 8 x 4 bytes, and the year's product is above 2,147,483,647, the
    // largest signed 32-bit value.
    EXPECT_EQ(HourRecordBytes(ElementKind::Bus, 10000, 0, 8) * 8784, 2810915136LL);
    EXPECT_EQ(HourRecordBytes(ElementKind::Bus, 7, 0, 0), 4);  // K 0: the leading value alone
    // Contingencies C 2, o (1, 2), m (3, 1): directory 620 bytes.
    EXPECT_EQ(DirectoryBytes(ElementKind::Contingency, 2, 3, 4), 620);
    // The 36 bytes are six date numbers and three counts. A record has no leading value here: 4
    // monitored entries x 2 values x 4 bytes = 32 bytes, so record 5 starts at 656 + 160 = 816.
    EXPECT_EQ(HourRecordOffset(ElementKind::Contingency, 2, 3, 4, 2, 5), 36 + 620 + 16 * 2 * 5);
    struct Case {
        ElementKind kind;
        std::int64_t n;
        int k;
        std::int64_t position;  // the 1-based file position of record i
    };
    // Above 2 GiB for every kind (the products overflowed 32 bits).
    const std::int64_t i = 9000000;
    // In each row the first product is the directory, whose entry size is that of the fixture's
    // writer (a bus has 4 + 4 + 20 = 28 bytes). The closing 29 is the 28-byte header, six dates
    // and a count, plus one for the 1-based position. Only the bus record has the extra leading
    // value, hence 8 x 100 + 1.
    const Case cases[] = {
        {ElementKind::Bus, 100, 8, 28 * 100 + (8 * 100 + 1) * 4 * i + 29},
        {ElementKind::Line, 100, 4, 14 * 100 + 4 * 4 * 100 * i + 29},
        {ElementKind::Interface, 100, 6, 54 * 100 + 24 * 100 * i + 29},
        {ElementKind::Nomogram, 100, 4, 58 * 100 + 16 * 100 * i + 29},
        {ElementKind::Shifter, 100, 4, 26 * 100 + 16 * 100 * i + 29},
        {ElementKind::DCLine, 100, 4, 10 * 100 + 16 * 100 * i + 29},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HourRecordOffset(c.kind, c.n, 0, 0, c.k, i) + 1, c.position);
        EXPECT_GT(c.position, 4LL << 30);
    }
}

TEST_F(ResultFileAccessTest, ReadsElementsOfEveryDirectoryKind) {
    // Two buses, K 2; three hours; the bus name of 20 characters has no NUL.
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    ResultBytes b;
    b.Header(2015, 3, 3, 2015, 3, 3).I32(2).Bus(101, 138, "BUS A").Bus(102, 230, twenty);
    // Each hour is the leading value and then two values per bus, so record 2 gives the second bus
    // 20 + 2 and 21 + 2.
    for (int h = 0; h < 3; ++h) b.Floats({900.0f + h, 10.0f + h, 11.0f + h, 20.0f + h, 21.0f + h});
    b.Save(Path("HourlyBus_2015.bin"));
    ResultFileAccess bus;
    std::string error;
    ASSERT_TRUE(bus.OpenHourly(Path("HourlyBus_2015.bin"), ElementKind::Bus, 2, error)) << error;
    EXPECT_EQ(bus.Directory().buses[1].name, twenty);
    std::vector<float> v;
    ASSERT_TRUE(bus.ReadElement(2, 1, v, error)) << error;
    EXPECT_EQ(v, (std::vector<float>{22, 23}));
    // The variable position counts from 1 while element and record count from 0: position 2 of the
    // first bus is 11 + h.
    ASSERT_TRUE(bus.ReadSeries(0, 2, 0, 3, v, error)) << error;
    EXPECT_EQ(v, (std::vector<float>{11, 12, 13}));
    EXPECT_FALSE(bus.ReadElement(3, 0, v, error));  // past the end
    EXPECT_NE(error.find("HourlyBus_2015.bin"), std::string::npos);

    // Contingencies: C 2, o (1, 2), m (3, 1), K 2: record i at 36 + 620 + 16 x K x i.
    ResultBytes c;
    c.Header(2015, 1, 1, 2015, 1, 1).I32(2).I32(3).I32(4);
    // An outage entry has no limit, so the four bytes Branch wrote last are cut off again. Since
    // C++17 the chain before resize is evaluated before its argument, so the size read already
    // includes the branch.
    c.I32(1).Field("C1", 255).I32(1).Branch(1, 2, "1", 0).data.resize(c.data.size() - 4);
    c.I32(3).Branch(1, 3, "1", 100).Branch(2, 3, "1", 110).Branch(3, 4, "2", 120);
    // A DC line entry has the same ten bytes as a branch without its limit. The directory is 2 x
    // 267 fixed bytes, 3 x 10 for outages and 4 x 14 for monitored branches, 620 in all.
    c.I32(2).Field("C2", 255).I32(2).DCLine(1, 2, "1").DCLine(2, 3, "1").I32(1).Branch(4, 5, "1", 130);
    ASSERT_EQ(c.data.size(), 36u + 620u);
    for (int h = 0; h < 2; ++h)
        for (int m = 0; m < 4; ++m) c.Floats({100.0f * h + m, -1.0f});
    c.Save(Path("HourlyContingency_2015.bin"));
    ResultFileAccess con;
    ASSERT_TRUE(con.OpenHourly(Path("HourlyContingency_2015.bin"), ElementKind::Contingency, 2, error)) << error;
    EXPECT_EQ(con.RecordOffset(1), 36 + 620 + 16 * 2 * 1);
    // Monitored branches are numbered across contingencies: element 3 is the one under C2, after
    // the three under C1, and in hour 1 it holds 100 + 3.
    ASSERT_TRUE(con.ReadElement(1, 3, v, error)) << error;
    EXPECT_EQ(v, (std::vector<float>{103, -1}));

    // Interfaces with a 50-character name; summary values by trial.
    const std::string fifty(50, 'X');
    ResultBytes s;
    s.Header(2015, 1, 1, 2015, 12, 31).I32(2).Named(7, "IF A").Named(8, fifty);
    // Each list is one trial, five values per interface. Trial 2 gives the second interface 16 to
    // 20, so its value 2 is 17; the block read takes value 1 of both interfaces in trial 1, which
    // are 1 and 6.
    s.Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).Floats({11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    s.Save(Path("SummaryInterface_2015.bin"));
    ResultFileAccess sum;
    ASSERT_TRUE(sum.OpenSummary(Path("SummaryInterface_2015.bin"), ElementKind::Interface, error)) << error;
    EXPECT_EQ(sum.Directory().named[1].name, fifty);
    float f = 0;
    ASSERT_TRUE(sum.ReadSummary(2, 1, 2, f, error)) << error;
    EXPECT_EQ(f, 17);
    ASSERT_TRUE(sum.ReadSummaryBlock(1, 1, v, error)) << error;
    EXPECT_EQ(v, (std::vector<float>{1, 6}));
}

TEST_F(ResultFileAccessTest, ReachesRecordsBeyondFourGiBInASparseFile) {
    // 10,000 buses, K 8, 3 trials of a leap year: record 8,783 of trial 3.
    const std::string p = Path("HourlyBus_2016_MonteCarlo.bin");
    ResultBytes b;
    b.Header(2016, 1, 1, 2016, 12, 31).I32(10000);
    for (int i = 0; i < 10000; ++i) b.Bus(i + 1, 138, "B" + std::to_string(i + 1));
    b.Save(p);
    const results::DateHeader h = Header(2016, 1, 1, 2016, 12, 31);
    // This is 2 x 8784 + 8783 = 26351, the last record of the file, so the offset is about 8.4
    // billion bytes.
    const std::int64_t record = TrialHourOffset(h, 3) + 8783;
    const std::int64_t at = HourRecordOffset(ElementKind::Bus, 10000, 0, 0, 8, record);
    ASSERT_GT(at, 4LL << 30);
    const std::int64_t element = 9876;
    // The 4 skips the record's leading value, and each bus before this one takes 32 bytes.
    // PutFloats opens the file without creating it, so Save has to come first.
    testing::PutFloats(p, at + 4 + element * 8 * 4, {42.5f, 1, 2, 3, 4, 5, 6, 7.25f});
    // Completes the last record behind the written bus. The unwritten ranges are holes that read
    // as zeros and need hardly any disk space.
    testing::ExtendTo(p, HourRecordOffset(ElementKind::Bus, 10000, 0, 0, 8, 3 * 8784));
    ResultFileAccess bus;
    std::string error;
    ASSERT_TRUE(bus.OpenHourly(p, ElementKind::Bus, 8, error)) << error;
    std::vector<float> v;
    ASSERT_TRUE(bus.ReadElement(record, element, v, error)) << error;
    EXPECT_EQ(v.front(), 42.5f);
    EXPECT_EQ(v.back(), 7.25f);
}

TEST(RecordValues, UnrecordedVariablesReadZeroAndPrintNA) {
    const std::vector<float> v = {1.5f, 2.5f};
    EXPECT_EQ(RecordValue(v, 2), 2.5f);
    // Position -1 is what the variable map gives for a variable the run did not record; the number
    // falls back to 0, and the text is NA so that it cannot be taken for a real zero.
    EXPECT_EQ(RecordValue(v, -1), 0.0f);
    EXPECT_EQ(RecordValueText(2.5f, 2), "2.5");
    EXPECT_EQ(RecordValueText(1.5e-5f, 1), "1.5E-05");
    EXPECT_EQ(RecordValueText(0.0f, -1), "NA");
}

class StudySettingsTest : public ResultFileAccessTest {};

TEST_F(StudySettingsTest, TrialsYearsAndVariableMap) {
    struct Case {
        int mc, trials;
        std::vector<std::string> choices;
        bool enabled;
        std::string hourlyName;
    };
    // With Monte Carlo off, the 50 trials are ignored and the box is disabled. A trial count of 0
    // gives the same single choice as 1, and "All" appears only in the row with several trials.
    const Case cases[] = {
        {0, 50, {"1"}, false, "HourlyBus_2012.bin"},
        {1, 1, {"1"}, true, "HourlyBus_2012_MonteCarlo.bin"},
        {1, 0, {"1"}, true, "HourlyBus_2012_MonteCarlo.bin"},
        {1, 3, {"1", "2", "3", "All"}, true, "HourlyBus_2012_MonteCarlo.bin"},
    };
    for (const Case& c : cases) {
        testing::WriteText(Path("SimulationControl.txt"),
                           testing::ControlText(c.mc, c.trials, "7/1/2012", "6/30/2014", "10010000"));
        const StudySettings s = StudySettings::Read(dir.string(), ElementKind::Bus);
        EXPECT_EQ(s.TrialChoices(), c.choices) << c.mc << " " << c.trials;
        EXPECT_EQ(s.TrialBoxEnabled(), c.enabled);
        EXPECT_EQ(std::filesystem::path(s.HourlyPath(2012)).filename().string(), c.hourlyName);
        // The run from July 2012 to June 2014 covers three calendar years, the two partial ones
        // included.
        EXPECT_EQ(s.Years(), (std::vector<int>{2012, 2013, 2014}));
        // The flags 10010000 record variables 1 and 4. They are stored without gaps, so variable 4
        // is at position 2, and the others map to -1.
        EXPECT_EQ(s.map.Position(1), 1);
        EXPECT_EQ(s.map.Position(4), 2);
        for (int v : {2, 3, 5, 6, 7, 8}) EXPECT_EQ(s.map.Position(v), -1);
        EXPECT_EQ(s.map.values, 2);
    }
    // Reads the control file left by the loop's last row. ControlText writes no flags for
    // shifters, and the map then holds four values in their own order.
    const StudySettings shifter = StudySettings::Read(dir.string(), ElementKind::Shifter);
    EXPECT_EQ(shifter.map.values, 4);
    EXPECT_EQ(shifter.map.Position(3), 3);
}

TEST_F(StudySettingsTest, YearSelectionLimitsTheDatesToTheFilePeriod) {
    testing::WriteText(Path("SimulationControl.txt"), testing::ControlText(0, 1, "7/1/2012", "6/30/2014"));
    const StudySettings s = StudySettings::Read(dir.string(), ElementKind::Bus);
    ResultBytes b;
    // The file needs no buses: its header alone gives the period. It ends on 30 June, so the
    // selected dates stop there too.
    b.Header(2014, 1, 1, 2014, 6, 30).I32(0).Save(s.HourlyPath(2014));
    YearSelection y;
    std::string error;
    ASSERT_TRUE(SelectYear(s, 2014, y, error)) << error;
    EXPECT_EQ(y.fileStart, OleDateTime(2014, 1, 1));
    EXPECT_EQ(y.fileEnd, OleDateTime(2014, 6, 30));
    // 2013 lies within the study, but no file was written for it; the error has to name the
    // missing file.
    EXPECT_FALSE(SelectYear(s, 2013, y, error));
    EXPECT_NE(error.find("HourlyBus_2013.bin"), std::string::npos);
    EXPECT_FALSE(s.SummaryFileExists(2014));
}

TEST(ShifterType, OnlyOneAndTwoAreTaken) {
    ScriptedPrompt prompt;
    ElementKind kind = ElementKind::Shifter;
    EXPECT_TRUE(SetShifterType(kind, 2, prompt));
    EXPECT_EQ(ShifterKindName(kind), "DCLine");
    // A refused type leaves the kind from the call before, DCLine, in place. The single message
    // expected at the end also shows that the accepted call reported nothing.
    EXPECT_FALSE(SetShifterType(kind, 3, prompt));
    EXPECT_EQ(kind, ElementKind::DCLine);
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"Error Occured. Wrong Type for Plotting."});
}

}  // namespace
}  // namespace tq::app
