// Adjusting a region's areas to a regional forecast.
#include "app/core/fuels/RegionalLoadAdjust.h"
#include "app/fuels/FuelsFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tq::test {
namespace {

using tq::app::MsgResult;

// Reads in binary mode, so two files compare byte for byte, line ends included. A file that can't
// be opened gives an empty string, not an error.
std::string ReadAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class RegionalAdjust : public FuelsCase {
protected:
    // The base fixture is set up first because the statements below need its database. Both tables
    // are then emptied, so region 1 holds exactly A1 and A2, and region 2 holds B1.
    void SetUp() override {
        FuelsCase::SetUp();
        Db().Execute("DELETE FROM LoadArea");
        Db().Execute("DELETE FROM LoadAreaLoad");
        AddAreaProfile(1, "A1", 1, 2010, DailyShape(2010));
        // A2 has half the load of A1, which gives the region a peak of 102 + 51 = 153 in the
        // checks below.
        AddAreaProfile(2, "A2", 1, 2010, DailyShape(2010, 0.5f));
        AddAreaProfile(3, "B1", 2, 2010, DailyShape(2010));
        AddAreaProfile(1, "A1", 1, 2011, DailyShape(2011), false);  // A2 has no 2011 file
        // In 2012 both areas name the same file. Each area has an entry, yet the year must not be
        // offered, because adjusting needs a separate file for each area.
        Db().Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (1, 2012, 'shared.dat'), "
                     "(2, 2012, 'shared.dat')");
    }
    // Gives a new tool for region 1 with its lists already filled, so a test can go straight to
    // Select with an index into Areas(). Changes to the tables must be made before this call to
    // show up in those lists.
    std::unique_ptr<app::RegionalLoadAdjust> Tool() {
        auto t = std::make_unique<app::RegionalLoadAdjust>(Db(), m_prompt, Folder(), 1, "R1");
        t->FillAreasAndYears();
        return t;
    }
    // The folder is listed in no particular order. The tests therefore compare the result only
    // with an empty list or with a single name.
    std::vector<std::string> TempFilesOnDisk() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Folder()))
            if (e.path().filename().string().rfind("Temp_", 0) == 0) names.push_back(e.path().filename().string());
        return names;
    }
};

// Of the three years in the tables only 2010 stays: 2011 lacks A2 and 2012 shares one file.
TEST_F(RegionalAdjust, OnlyYearsWithOneFileForEveryAreaAreOffered) {
    auto t = Tool();
    EXPECT_EQ(t->Areas(), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(t->Years(), std::vector<int>{2010});
    // Region 9 has no areas at all, so the lists stay empty and there is nothing to adjust.
    app::RegionalLoadAdjust empty(Db(), m_prompt, Folder(), 9, "None");
    empty.FillAreasAndYears();
    EXPECT_FALSE(empty.CanAdjust());
}

TEST_F(RegionalAdjust, InputChecksComeBeforeAnyFile) {
    auto t = Tool();
    ASSERT_TRUE(t->Select(0, 2010));
    EXPECT_FLOAT_EQ(t->areaBefore.peak, 102.0f);
    EXPECT_FLOAT_EQ(t->regionBefore.peak, 153.0f);
    EXPECT_FALSE(t->Adjust(false));
    EXPECT_EQ(m_prompt.Messages().back(),
              "Targeted statistics are the same as the original statistics!\r\nNo need to adjust load curves!");
    // The peak stays at 100 %, so 140 % energy multiplies the load factor by 1.4 and takes it over
    // 1. UpdateTargets has to run after each change of a percentage, as it carries the percentages
    // over into the targets.
    t->energyPct = "140";
    t->UpdateTargets();
    EXPECT_FALSE(t->Adjust(false));
    EXPECT_EQ(m_prompt.Messages().back(), "Target load factor is higher than 1. Load curve adjustment not possible!");
    // The text goes straight into the target box, with no UpdateTargets after it. The 140 % energy
    // target still stands, so this message also shows that the number check comes before the load
    // factor check.
    t->targetPeak = "x";
    EXPECT_FALSE(t->Adjust(false));
    EXPECT_EQ(m_prompt.Messages().back(), "Targeted peak must be a number!");
    EXPECT_TRUE(TempFilesOnDisk().empty());
}

// At 100 % the targets equal the region's statistics whenever the regional
// energy has at most seven significant digits, however its box writes it.
TEST_F(RegionalAdjust, UnchangedTargetsAreRefusedByValue) {
    const std::string same =
        "Targeted statistics are the same as the original statistics!\r\nNo need to adjust load curves!";
    const std::string overOne = "Target load factor is higher than 1. Load curve adjustment not possible!";
    // The first three energies survive being written with seven digits, so the targets equal the
    // statistics and the run stops there. 12345678 has eight digits, its target differs from it,
    // and the run goes on to the load factor check.
    const std::vector<std::pair<double, std::string>> cases = {
        {1000.0, same}, {10000000.0, same}, {12345670.0, same}, {12345678.0, overOne}};
    for (const auto& [energy, message] : cases) {
        SCOPED_TRACE(energy);
        auto t = Tool();
        ASSERT_TRUE(t->Select(0, 2010));
        // Set between the two calls on purpose: Select fills the statistics from the files, and
        // UpdateTargets works out the targets from them.
        t->regionBefore.energy = energy;
        t->UpdateTargets();
        EXPECT_FALSE(t->Adjust(false));
        EXPECT_EQ(m_prompt.Messages().back(), message);
    }
    EXPECT_TRUE(TempFilesOnDisk().empty());
}

TEST_F(RegionalAdjust, CancelLeavesNoTemporaryFileAndOkReplacesWithHistory) {
    const std::string before = ReadAll(FilePath("Load_A1_2010.dat"));
    // This file has the name pattern of the tool's own temporary files but was not written by it.
    // It must outlive both Cancel and OK, so clearing up has to go by the files the tool made and
    // not by the prefix.
    std::ofstream(FilePath("Temp_A1_1999.dat")) << "someone else's";
    {
        auto t = Tool();
        ASSERT_TRUE(t->Select(0, 2010));
        t->peakPct = "110";
        t->energyPct = "105";
        t->UpdateTargets();
        ASSERT_TRUE(t->Adjust(false)) << m_prompt.Messages().back();
        EXPECT_EQ(m_prompt.Messages().back(), "Load curve adjusted!");
        EXPECT_EQ(t->TempFiles().size(), 2u);
        // The energy is compared as a ratio with a small tolerance, since the adjusted curve only
        // comes close to the requested 105 %.
        EXPECT_NEAR(t->regionAfter.energy / t->regionBefore.energy, 1.05, 0.001);
        t->Close();  // Cancel
    }
    EXPECT_EQ(TempFilesOnDisk(), std::vector<std::string>{"Temp_A1_1999.dat"});
    EXPECT_EQ(ReadAll(FilePath("Load_A1_2010.dat")), before);

    auto t = Tool();
    // A2 is the selected area this time, but the file of A1 must change as well: OK replaces the
    // files of the whole region, not just the one shown.
    ASSERT_TRUE(t->Select(1, 2010));
    t->energyPct = "95";
    t->UpdateTargets();
    ASSERT_TRUE(t->Adjust(true));
    // OK asks before it replaces files, so the answer has to be queued before the call.
    m_prompt.QueueAnswer(MsgResult::Yes);
    // A fixed time makes the history text exact: no leading zeros in the date or the hour, and two
    // blanks between them.
    ASSERT_TRUE(t->Ok(OleDateTime(2024, 3, 5, 9, 4, 0)));
    t->Close();
    EXPECT_NE(ReadAll(FilePath("Load_A1_2010.dat")), before);
    EXPECT_EQ(Text("SELECT SourceLoadFiles FROM LoadAreaLoad WHERE LoadAreaID = 2 AND Year = 2010"),
              "N/A Adjusted on 3/5/2024  9:04:00 AM;");
    EXPECT_EQ(TempFilesOnDisk(), std::vector<std::string>{"Temp_A1_1999.dat"});
}

TEST_F(RegionalAdjust, AFailedAreaKeepsItsEarlierTemporaryFileAndOkCopiesIt) {
    // Selects the area and year again before each run, so the targets come from the files as they
    // are on disk at that moment.
    const auto adjust = [&](app::RegionalLoadAdjust& t, const char* pct) {
        EXPECT_TRUE(t.Select(0, 2010));
        t.peakPct = pct;
        t.UpdateTargets();
        return t.Adjust(false);
    };
    // 365 days of 24 hours make 8760 values; 2010 is no leap year.
    const std::vector<float> zero(8760, 0.0f);
    auto t = Tool();
    // A2's profile is zero: it fails, and the region's adjusted curve is drawn only when the last
    // area of the query has a temporary file.
    app::WriteEEIYearFile(FilePath("Load_A2_2010.dat"), 2010, zero, app::EEIWidthRule::Always5);
    // The failure of A2 makes the whole run return false, yet the temporary file A1 got in the
    // same run is kept.
    EXPECT_FALSE(adjust(*t, "110"));
    EXPECT_EQ(m_prompt.Shown().back().title, "Load Curve Adjustment not Successful");
    EXPECT_EQ(TempFilesOnDisk(), std::vector<std::string>{"Temp_A1_2010.dat"});
    EXPECT_TRUE(t->ShowRegion());
    EXPECT_TRUE(t->adjustedCurve.empty());
    // With a profile A2 is adjusted; when it fails later its earlier result stays and OK copies it.
    app::WriteEEIYearFile(FilePath("Load_A2_2010.dat"), 2010, DailyShape(2010, 0.5f), app::EEIWidthRule::Always5);
    EXPECT_TRUE(adjust(*t, "110"));
    // Kept as the reference for the 110 % result. The 120 % run below must neither overwrite nor
    // delete it when A2 fails, and OK must then copy exactly these bytes.
    const std::string earlier = ReadAll(FilePath("Temp_A2_2010.dat"));
    app::WriteEEIYearFile(FilePath("Load_A2_2010.dat"), 2010, zero, app::EEIWidthRule::Always5);
    EXPECT_FALSE(adjust(*t, "120"));
    EXPECT_EQ(ReadAll(FilePath("Temp_A2_2010.dat")), earlier);
    EXPECT_TRUE(t->ShowRegion());
    EXPECT_FALSE(t->adjustedCurve.empty());
    m_prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(t->Ok(OleDateTime(2024, 3, 5, 9, 4, 0)));
    EXPECT_EQ(ReadAll(FilePath("Load_A2_2010.dat")), earlier);
}

TEST_F(RegionalAdjust, AMissingAreaFileLeavesTheRegionalStatisticsAtZero) {
    auto t = Tool();
    // Removed only after the tool has filled its lists. The table still names the file, so Select
    // gets as far as reading and fails there.
    std::filesystem::remove(FilePath("Load_A2_2010.dat"));
    EXPECT_FALSE(t->Select(0, 2010));
    EXPECT_EQ(m_prompt.Messages().back(), "File " + FilePath("Load_A2_2010.dat") + " not found!");
    EXPECT_GT(t->areaBefore.peak, 0.0f);  // A1 was read before
    // The load factor and the regional values are still zero although A1 has been read: they are
    // filled only once the files of both areas are in.
    EXPECT_EQ(t->areaBefore.loadFactor, 0.0);
    EXPECT_EQ(t->regionBefore.peak, 0.0f);
    EXPECT_EQ(t->regionBefore.energy, 0.0);
}

// A year the table holds no file for is told, and the statistics, curves,
// targets and shares shown for the last selection stay.
TEST_F(RegionalAdjust, AYearWithoutFilesLeavesTheStatisticsAsShown) {
    auto t = Tool();
    ASSERT_TRUE(t->Select(1, 2010));
    EXPECT_TRUE(t->FilesListed());
    t->peakPct = "110";
    t->UpdateTargets();
    const app::LoadStats area = t->areaBefore, region = t->regionBefore;
    const std::vector<float> curve = t->curve;
    const std::string title = t->chartTitle, target = t->targetPeak;
    ASSERT_FALSE(curve.empty());
    // Area and year both differ from the first selection. Had the statistics been refilled, the
    // peak of A1, twice that of A2, would give it away.
    EXPECT_FALSE(t->Select(0, 2013));
    EXPECT_FALSE(t->FilesListed());
    EXPECT_EQ(m_prompt.Shown().back().text, "Error in Table LoadAreaLoad!");
    EXPECT_EQ(m_prompt.Shown().back().title, "Load Curve Adjustment");
    EXPECT_EQ(t->areaBefore.peak, area.peak);
    EXPECT_EQ(t->areaBefore.energy, area.energy);
    EXPECT_EQ(t->regionBefore.peak, region.peak);
    EXPECT_EQ(t->regionBefore.energy, region.energy);
    EXPECT_EQ(t->curve, curve);
    EXPECT_EQ(t->chartTitle, title);
    EXPECT_EQ(t->peakPct, "110");
    EXPECT_EQ(t->targetPeak, target);
}

// A run shows its results before "Load curve adjusted!"; a run stopped by a
// missing area file leaves the shown results and curves as they were.
TEST_F(RegionalAdjust, ResultsShowBeforeTheClosingMessageAndAStoppedRunChangesNone) {
    auto t = Tool();
    ASSERT_TRUE(t->Select(0, 2010));
    std::size_t messagesAtResults = 0;
    // Stores the message count as it will be once one more message has come. With 3 messages so
    // far it stores 4, which equals the final count only if exactly one message follows the
    // results. Shown after the message, the results would store one too many.
    t->showResults = [&] { messagesAtResults = m_prompt.Messages().size() + 1; };
    t->peakPct = "110";
    t->UpdateTargets();
    ASSERT_TRUE(t->Adjust(false));
    EXPECT_EQ(messagesAtResults, m_prompt.Messages().size()) << "the results first, then the message";
    EXPECT_EQ(m_prompt.Messages().back(), "Load curve adjusted!");
    const app::LoadStats area = t->areaAfter, region = t->regionAfter;
    const std::vector<float> adjusted = t->adjustedCurve;
    ASSERT_FALSE(adjusted.empty());

    // Back to 0, a value the callback can't store, so a 0 afterwards proves that the results were
    // not shown again.
    messagesAtResults = 0;
    // Adjust reads the area files itself, so a file that vanishes after Select still stops the
    // run.
    std::filesystem::remove(FilePath("Load_A2_2010.dat"));
    t->peakPct = "120";
    t->UpdateTargets();
    EXPECT_FALSE(t->Adjust(false));
    EXPECT_EQ(m_prompt.Messages().back(), "File " + FilePath("Load_A2_2010.dat") + " not found!");
    EXPECT_EQ(messagesAtResults, 0u);
    EXPECT_EQ(t->areaAfter.peak, area.peak);
    EXPECT_EQ(t->areaAfter.energy, area.energy);
    EXPECT_EQ(t->regionAfter.peak, region.peak);
    EXPECT_EQ(t->adjustedCurve, adjusted);
}

TEST_F(RegionalAdjust, AnAreaNameThatCannotNameAFileIsRefused) {
    // The area name becomes part of the temporary file's name, where '../x' would lead out of the
    // folder. Select still succeeds, since it finds the load file through the table.
    Db().Execute("UPDATE LoadArea SET LoadAreaName = '../x' WHERE LoadAreaID = 2");
    auto t = Tool();
    ASSERT_TRUE(t->Select(0, 2010));
    t->peakPct = "110";
    t->UpdateTargets();
    EXPECT_FALSE(t->Adjust(false));
    EXPECT_NE(m_prompt.Messages().back().find("'../x' cannot name a file"), std::string::npos);
    // Not even A1, whose name is fine, may leave a temporary file behind.
    EXPECT_TRUE(TempFilesOnDisk().empty());
}

}  // namespace
}  // namespace tq::test
