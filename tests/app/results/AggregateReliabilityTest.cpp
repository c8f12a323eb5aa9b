// Load profiles of the daily-peak LOLE and the rows of the unserved-load file.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/core/fuels/LoadModule.h"
#include "app/core/results/AggregateReliability.h"
#include "common/db/Connection.h"

namespace tq::app {
namespace {

// One EEI line: MMDDYY, the half-day digit, the head padded to 20, 12 fields of 5.
std::string EEILine(int month, int day, int yy, int half, const std::vector<float>& values) {
    // Seven digits and the blanks make 20 characters, and the 21st place is for the closing zero
    // byte. With twelve fields of 5 a full line is 80 characters.
    char head[21];
    std::snprintf(head, sizeof head, "%02d%02d%02d%d             ", month, day, yy, half);
    std::string line(head, 20);
    for (float v : values) line += FormatEEIValue(v, 5);
    return line;
}

// Fixture with an in-memory database of regions, areas and load file names, and a folder of its
// own that holds the load files. The areas differ on purpose: North is complete, South is too
// short, Outside belongs to an external region and O'Brien names a file outside the folder.
class AggregateReliabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tq_aggrel_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left behind by an earlier run with the same process number would bring stale
        // load files into the test.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        db.Open(":memory:", db::OpenMode::Create);
        db.ExecuteScript(
            "CREATE TABLE Region(RegionID INTEGER, RegionName TEXT, ExternalSys INTEGER);"
            "CREATE TABLE LoadArea(LoadAreaID INTEGER, LoadAreaName TEXT, RegionID INTEGER);"
            "CREATE TABLE LoadAreaLoad(LoadAreaID INTEGER, Year INTEGER, SourceLoadFiles TEXT, LoadFile TEXT);"
            "INSERT INTO Region VALUES (1,'R1',0),(2,'Ext',-1);"
            "INSERT INTO LoadArea VALUES (3,'North',1),(4,'South',1),(5,'Outside',2),(6,'O''Brien',1);"
            "INSERT INTO LoadAreaLoad VALUES (3,2020,'N/A','north.txt'),(4,2020,'N/A','south.txt'),"
            "(5,2020,'N/A','outside.txt'),(6,2020,'N/A','../escape.txt');");
        // North: 31 Dec 2019 (skipped), 1 and 2 January 2020, 3 January (after the period).
        std::vector<float> day1a(12, 100), day1b(12, 100), day2a(12, 100), day2b(12, 100);
        // A line holds half a day, so index 4 of the first half is hour 5 of the period, and index
        // 3 of the last half is 36 + 3 = 39, which is hour 40.
        day1a[4] = 300;   // hour 5
        day2b[3] = 250;   // hour 40
        day2b[8] = 250;   // hour 45: equal, later
        // The days outside the period carry 999, far above the other loads, so a line taken by
        // mistake would change the profile and its peaks.
        Write("north.txt", {EEILine(12, 31, 19, 1, std::vector<float>(12, 999)),
                            EEILine(12, 31, 19, 2, std::vector<float>(12, 999)), EEILine(1, 1, 20, 1, day1a),
                            EEILine(1, 1, 20, 2, day1b), EEILine(1, 2, 20, 1, day2a), EEILine(1, 2, 20, 2, day2b),
                            EEILine(1, 3, 20, 1, std::vector<float>(12, 999))});
        Write("south.txt", {EEILine(1, 1, 20, 1, std::vector<float>(12, 10)),
                            EEILine(1, 1, 20, 2, std::vector<float>(12, 10)),
                            EEILine(1, 2, 20, 1, std::vector<float>(12, 10))});  // one line short
        period = ExportPeriod{2020, 1, 1, 2020, 1, 2};
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Write(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream out(dir / name, std::ios::binary);
        for (const auto& l : lines) out << l << "\r\n";
    }
    std::string Folder() const { return dir.string() + "/"; }

    std::filesystem::path dir;
    db::Connection db;
    ExportPeriod period;
};

TEST_F(AggregateReliabilityTest, AreaRowOfTwoDaysAndTwoTrials) {
    std::vector<float> profile;
    std::string error;
    ASSERT_TRUE(AggregateLoadProfile(db, Folder(), 1, "North", period, profile, error)) << error;
    ASSERT_EQ(profile.size(), 48u);
    EXPECT_FLOAT_EQ(profile[0], 100);
    EXPECT_FLOAT_EQ(profile[4], 300);
    EXPECT_FLOAT_EQ(profile[47], 100);
    // These are zero-based hours, one for each day. The second day reaches 250 at both 39 and 44,
    // and the earlier one is kept.
    EXPECT_EQ(mc::DailyPeakHours(profile), (std::vector<long>{4, 39}));

    std::vector<std::vector<float>> unserved(2, std::vector<float>(48, 0.0f));
    // Hour 4 is the peak of the first day, but hour 29 is not the peak of the second, which is 39.
    // Only the first counts as a daily-peak day.
    unserved[0][4] = 2.0f;
    unserved[0][29] = 1.0f;
    // The first trial has 2 loss hours, 2 incidents, 1 peak day and 3 MWh, the second has none, so
    // the means are 1, 1, 0.5 and 1.5. Each error is relative: the deviation over the mean and
    // over the root of the number of trials, for the energy 1.5 / 1.5 / 1.4142 = 0.7071.
    EXPECT_EQ(ReliabilityRow(db, Folder(), 1, "North", period, unserved, error),
              "North,1,0.7071068,1,0.7071068,0.5,0.7071068,1.5,0.7071068,");
    EXPECT_EQ(error, "");
    // Pricing zones have no profile and no daily-peak days.
    EXPECT_EQ(ReliabilityRow(db, Folder(), 2, "Zone", period, unserved, error),
              "Zone,1,0.7071068,1,0.7071068,0,0,1.5,0.7071068,");
}

TEST_F(AggregateReliabilityTest, UnservedLoadFileOfTwoRows) {
    // Cells [hour][trial][row]: North as in the two-day case, South (short load file) none.
    std::vector<float> cells(48 * 2 * 2, 0.0f);
    // Returns a reference, so the lines below can write through it. Hour 29 of the first trial for
    // North is at (29 * 2 + 0) * 2 + 0 = 116.
    auto cell = [&](long l, int t, int j) -> float& { return cells[static_cast<std::size_t>((l * 2 + t) * 2 + j)]; };
    cell(4, 0, 0) = 2.0f;
    cell(29, 0, 0) = 1.0f;
    std::vector<std::string> errors;
    // An area whose profile fails does not stop the file: its row is cut to the name and a comma,
    // and its message is added to errors.
    const std::string text =
        UnservedLoadFileText(db, Folder(), 1, "Area", period, {"North", "South"}, cells, 2, errors);
    EXPECT_EQ(text,
              "1/1/2020-1/2/2020,LOLE for All Hours, ,LOLE for All Hours, ,LOLE for Daily Peak Hours, ,EENS for All "
              "Hours\r\nArea,hours/period,Std Error,incident days/period,Std Error,days/period,Std Error,MWh/period,"
              "Std Error\r\nNorth,1,0.7071068,1,0.7071068,0.5,0.7071068,1.5,0.7071068,\r\nSouth,\r\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("south.txt"), std::string::npos);
}

TEST_F(AggregateReliabilityTest, FailuresTakeTheRowsErrorPath) {
    std::vector<std::vector<float>> unserved(1, std::vector<float>(48, 0.0f));
    std::string error;
    struct Case {
        int kind;
        const char* name;
        const char* says;
    };
    const Case cases[] = {
        {1, "South", "south.txt holds 36 hourly loads"},  // short file
        {1, "Nowhere", "Load area 'Nowhere' is not in table LoadArea."},
        {1, "O'Brien", "escape.txt"},  // outside the case folder: refused, name bound
        {3, "R1", ""},  // a region fails with any failing area (short South, outside O'Brien)
    };
    for (const Case& c : cases) {
        // A failed row keeps its name and one comma, so the rows of the file still match the list
        // of areas.
        EXPECT_EQ(ReliabilityRow(db, Folder(), c.kind, c.name, period, unserved, error), std::string(c.name) + ",");
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    // North works in the tests above, so taking away its load file is the only cause of this
    // failure.
    std::filesystem::remove(dir / "north.txt");
    EXPECT_EQ(ReliabilityRow(db, Folder(), 1, "North", period, unserved, error), "North,");
    EXPECT_NE(error.find("Can't open file"), std::string::npos) << error;
    // No row of the year.
    ExportPeriod later{2021, 1, 1, 2021, 1, 1};
    // The table has load files for 2020 only, so the failure comes from the lookup and names the
    // table, before the short file of South matters.
    EXPECT_EQ(ReliabilityRow(db, Folder(), 1, "South", later, unserved, error), "South,");
    EXPECT_NE(error.find("LoadAreaLoad"), std::string::npos) << error;
}

TEST_F(AggregateReliabilityTest, SystemSumsAreasOfInternalRegions) {
    // One failing area fails the whole sum, so South with its short file and O'Brien with its
    // outside path have to go first.
    db.ExecuteScript("DELETE FROM LoadArea WHERE LoadAreaID IN (4, 6);");
    // The file of the external area is left without any hours. The sum below would fail if that
    // area were read.
    Write("outside.txt", {});
    std::vector<float> profile;
    std::string error;
    ASSERT_TRUE(AggregateLoadProfile(db, Folder(), 4, "System", period, profile, error)) << error;
    EXPECT_FLOAT_EQ(profile[4], 300);  // North only: the external region's area is left out
    // The new area shares the load file of North, so each hour of the region doubles: 300 + 300 =
    // 600 at the peak and 100 + 100 = 200 elsewhere.
    db.ExecuteScript("INSERT INTO LoadArea VALUES (7,'North2',1);"
                     "INSERT INTO LoadAreaLoad VALUES (7,2020,'N/A','north.txt');");
    ASSERT_TRUE(AggregateLoadProfile(db, Folder(), 3, "R1", period, profile, error)) << error;
    EXPECT_FLOAT_EQ(profile[4], 600);
    EXPECT_FLOAT_EQ(profile[0], 200);
}

}  // namespace
}  // namespace tq::app
