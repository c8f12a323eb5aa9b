/*
 * Checks how bus prices reach the contour map: which buses the database yields, how five
 * breakpoints come out of a set of values, how one figure per bus is read from an hourly binary
 * result file, and how the figures are written as text. The file tests build a small result file
 * in a temporary folder named after the process id, so that test processes running side by side
 * don't share it. One request is changed field by field between calls, so a check there also
 * depends on the fields set before it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <unistd.h>

#include "app/core/gis/ContourData.h"
#include "app/network/NetworkFixture.h"
#include "app/results/ResultFixture.h"

namespace tq::app::gis {
namespace {

namespace fs = std::filesystem;

using GisContourBuses = test::NetworkCase;

// The contour's buses: price-monitored and placed, both.
TEST_F(GisContourBuses, PriceMonitoredPlacedBusesOnly) {
    // A count of 6 means that all buses of the fixture network qualify; the first two rows each
    // meet just one of the two conditions.
    const std::pair<const char*, std::size_t> cases[] = {
        {"UPDATE Bus SET ClearingPriceMonitored = 0, Latitude = 30, Longitude = -97", 0},
        {"UPDATE Bus SET ClearingPriceMonitored = -1, Latitude = 0, Longitude = 0", 0},
        {"UPDATE Bus SET ClearingPriceMonitored = -1, Latitude = 30, Longitude = -97", 6},
    };
    for (const auto& [sql, count] : cases) {
        SCOPED_TRACE(sql);
        m_db.Execute(sql);
        EXPECT_EQ(ReadGisBusList(m_db).size(), count);
    }
}

TEST(GisContourData, BreakpointsFromTheDistribution) {
    std::vector<double> values(100);
    std::iota(values.begin(), values.end(), 1.0);
    // Descending input shows that the caller needn't sort. For n = 100 the results are the values
    // of rank 98, 90, 50, 10 and 2, largest first.
    std::reverse(values.begin(), values.end());
    EXPECT_EQ(BreakpointsFromValues(values), (std::array<double, 5>{98, 90, 50, 10, 2}));
    // Few values: positions held to 1..n.
    EXPECT_EQ(BreakpointsFromValues({5, 7, 6}), (std::array<double, 5>{7, 7, 6, 5, 5}));
    // With no values there is no rank to pick, and the result is five zeros.
    EXPECT_EQ(BreakpointsFromValues({}), (std::array<double, 5>{}));
}

TEST(GisContourData, ValuesOfAnHourOfTrialThreeAndPeriods) {
    const fs::path dir = fs::temp_directory_path() / ("tq_gis_values_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "HourlyBus_2006_MonteCarlo.bin").string();
    // 365 days, 3 trials, buses 101 "Alpha" and 102 "Beta", K = 2 (LMP, load).
    testing::ResultBytes bytes;
    bytes.Header(2006, 1, 1, 2006, 12, 31).I32(2).Bus(101, 345, "ALPHA").Bus(102, 345, "Other");
    bytes.Save(path);
    // The header and the bus count take 28 bytes and each bus entry another 28, so head is 84. A
    // record is one leading float plus two per bus: 5 floats, 20 bytes.
    const std::int64_t head = 28 + 28 * 2, record = 4 * (1 + 2 * 2);
    testing::ExtendTo(path, head + record * 3 * 365 * 24);
    // Trial 3 begins after two trials of 365 * 24 = 8760 hours, at record 17520. Bus 102 gets 99
    // here, so the 0 expected for it below shows that its data was passed over.
    for (int h = 0; h < 24; ++h)
        testing::PutFloats(path, head + record * (2 * 24 * 365 + h), {0.f, 10.f + h + 0.125f, 1.f, 99.f, 1.f});

    std::vector<GisBus> buses{{101, "Alpha", 345, -97, 30, 0}, {102, "Beta", 345, -96, 31, 0}};
    BusValueRequest r;
    r.path = path;
    r.map = VariableMap::Fixed(2);
    r.start = r.end = OleDateTime(2006, 1, 1);
    r.hour = 12;
    r.monteCarlo = true;
    r.trial = 3;
    std::string error;
    ASSERT_TRUE(CollectBusValues(buses, r, error)) << error;
    EXPECT_DOUBLE_EQ(buses[0].value, 21.12);  // record 17520 + 11, rounded to two decimals
    EXPECT_DOUBLE_EQ(buses[1].value, 0.0);    // another name in the file

    r.period = ContourPeriod::AllHours;
    ASSERT_TRUE(CollectBusValues(buses, r, error)) << error;
    // The hours 0 to 23 average 11.5, and the .125 must count as .12: an unrounded 21.625 would
    // miss the tolerance.
    EXPECT_NEAR(buses[0].value, 10 + 11.5 + 0.12, 1e-9);
    r.period = ContourPeriod::OnPeak;
    // No hour is on peak now, so the on-peak mean has nothing to divide by and must be 0, while
    // off peak covers all 24 hours.
    r.onPeak = [](int, int, int, int) { return false; };
    ASSERT_TRUE(CollectBusValues(buses, r, error)) << error;
    EXPECT_DOUBLE_EQ(buses[0].value, 0.0);
    r.period = ContourPeriod::OffPeak;
    ASSERT_TRUE(CollectBusValues(buses, r, error)) << error;
    EXPECT_NEAR(buses[0].value, 21.62, 1e-9);

    // The period's dates in the wrong order stop either time option.
    r.periodStart = OleDateTime(2006, 1, 1);
    r.periodEnd = OleDateTime(2005, 12, 31);
    for (ContourPeriod p : {ContourPeriod::OffPeak, ContourPeriod::IndividualHour}) {
        r.period = p;
        EXPECT_FALSE(CollectBusValues(buses, r, error));
        EXPECT_EQ(error, "Export Start Date cannot be later than the Export End Data.");
    }
    // Equal dates are valid, which leaves trial 0 as the sole reason for the next refusal; the
    // trial is then set right before the variable map is changed.
    r.periodEnd = r.periodStart;
    r.trial = 0;
    EXPECT_FALSE(CollectBusValues(buses, r, error));
    r.trial = 1;
    r.map = VariableMap::FromFlags("01", 2);
    EXPECT_FALSE(CollectBusValues(buses, r, error));

    fs::remove_all(dir);
}

// The exchange file: CR LF lines, coordinates as single-precision texts (7
// digits), the value as a double-precision one (15 digits).
TEST(GisContourData, BusValueFileWritesSingleCoordinatesAndDoubleValues) {
    EXPECT_EQ(BusValueFileText({{7, "A", 345, -97.5f, 30.25f, 12.5}, {8, "B", 138, -96.1f, 30.1f, 0.1 + 0.2}}),
              "ID, Latitude, Longitude, Value\r\n"
              "7,30.25,-97.5,12.5\r\n"
              "8,30.1,-96.1,0.3\r\n");
}

// Names are compared whole (case aside), and every hour of the range is
// read: a file that ends inside the day fails even for an earlier hour.
TEST(GisContourData, NamesComparedWholeAndEveryHourOfTheRangeRead) {
    const fs::path dir = fs::temp_directory_path() / ("tq_gis_whole_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "HourlyBus_2006.bin").string();
    testing::ResultBytes bytes;
    bytes.Header(2006, 1, 1, 2006, 1, 1).I32(2).Bus(101, 345, "ALPHA").Bus(102, 345, "Beta");
    for (int h = 0; h < 24; ++h) bytes.Floats({0.f, 5.f, 7.f});
    bytes.Save(path);
    std::vector<GisBus> buses{{101, "Alpha", 345, -97, 30, 0}, {102, "Beta ", 345, -96, 31, 0}};
    BusValueRequest r;
    r.path = path;
    r.map = VariableMap::Fixed(1);
    r.start = r.end = OleDateTime(2006, 1, 1);
    r.hour = 1;
    std::string error;
    ASSERT_TRUE(CollectBusValues(buses, r, error)) << error;
    EXPECT_DOUBLE_EQ(buses[0].value, 5.0);
    EXPECT_DOUBLE_EQ(buses[1].value, 0.0);  // "Beta " is not "Beta"
    // Hour 1 is still in the file, but the day is cut after 13 of its 24 records.
    fs::resize_file(path, 28 + 28 * 2 + 4 * 3 * 13);  // 13 hours left
    // A marker no read would produce, to show that a failed call leaves the old value in place.
    buses[0].value = -1;
    EXPECT_FALSE(CollectBusValues(buses, r, error));
    EXPECT_FALSE(error.empty());
    EXPECT_DOUBLE_EQ(buses[0].value, -1.0);  // values untouched
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tq::app::gis
