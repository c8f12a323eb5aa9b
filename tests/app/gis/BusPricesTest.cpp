#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/core/gis/BusPrices.h"
#include "app/results/ResultFixture.h"

namespace tq::app::gis {
namespace {

TEST(GisBusPrices, PriceFormat) {
    const std::pair<double, const char*> cases[] = {{35.456, "35.46"}, {40, "40."},   {0.5, ".5"},  {0, "."},
                                                    {35.4, "35.4"},    {-2.25, "-2.25"}, {0.004, "."}, {99.999, "100."},
                                                    // an exact half rounds away from zero; just below it does not
                                                    {12.125, "12.13"}, {0.625, ".63"}, {-0.375, "-.38"},
                                                    {2.675, "2.67"}, {12.115, "12.12"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatPrice(value), text) << value;
}

TEST(GisBusPrices, ListedBusesGetTheirAverage) {
    const auto dir = std::filesystem::temp_directory_path() / ("tq_gis_prices_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / kBusPriceListFile) << "3,101\n205, 300\n";
    // One day, buses 101, 205, 206 with K = 2 (LMP, load); 300 is not in the file.
    testing::ResultBytes bytes;
    bytes.Header(2006, 1, 1, 2006, 1, 1).I32(3).Bus(101, 345, "A").Bus(205, 230, "B").Bus(206, 230, "C");
    for (int h = 0; h < 24; ++h)
        bytes.Floats({999.f, h < 12 ? 30.f : 50.f, 7.f, h < 12 ? 35.456f : 35.456f, 1.f, 1.f, 1.f});
    bytes.Save((dir / "HourlyBus_2006.bin").string());

    BusPriceList list;
    ASSERT_TRUE(list.Read((dir / kBusPriceListFile).string()));
    ASSERT_EQ(list.Entries().size(), 3u);
    std::string error;
    ASSERT_TRUE(list.Compute((dir / "HourlyBus_2006.bin").string(), 2, error)) << error;
    EXPECT_EQ(list.Label(101), "($40.)");
    EXPECT_EQ(list.Label(205), "($35.46)");
    EXPECT_EQ(list.Label(206), "");  // not listed
    EXPECT_EQ(list.Label(300), "");  // listed, not in the file

    // The sums and the average are single precision: after 2^24 the hours'
    // 1.0 are lost, as the float sum loses them.
    std::ofstream(dir / kBusPriceListFile, std::ios::trunc) << "1,101\n";
    testing::ResultBytes big;
    big.Header(2006, 1, 1, 2006, 1, 1).I32(1).Bus(101, 345, "A");
    for (int h = 0; h < 24; ++h) big.Floats({0.f, h == 0 ? 16777216.f : 1.f});
    big.Save((dir / "HourlyBus_2006.bin").string());
    ASSERT_TRUE(list.Read((dir / kBusPriceListFile).string()));
    ASSERT_TRUE(list.Compute((dir / "HourlyBus_2006.bin").string(), 1, error)) << error;
    EXPECT_EQ(list.Label(101), "($699050.69)");

    // A short or unreadable list leaves nothing.
    std::ofstream(dir / kBusPriceListFile, std::ios::trunc) << "4,101,205\n";
    EXPECT_FALSE(list.Read((dir / kBusPriceListFile).string()));
    EXPECT_TRUE(list.Entries().empty());
    EXPECT_FALSE(list.Read((dir / "missing.txt").string()));
    // Items are whole numbers: a fraction is rounded, anything else is bad
    // content and leaves the list empty.
    const std::pair<const char*, std::vector<long long>> lists[] = {
        {"2, 101.6 ,205\n", {102, 205}}, {"2,1e2\n300\n", {100, 300}}, {"1,101abc\n", {}},
        {"1,abc\n", {}},                 {"1,0x10\n", {}},             {"1.2,101\n", {101}},
        {"1,3000000000\n", {}},
    };
    for (const auto& [text, ids] : lists) {
        std::ofstream(dir / kBusPriceListFile, std::ios::trunc) << text;
        EXPECT_EQ(list.Read((dir / kBusPriceListFile).string()), !ids.empty()) << text;
        std::vector<long long> read;
        for (const auto& e : list.Entries()) read.push_back(e.busId);
        EXPECT_EQ(read, ids) << text;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tq::app::gis
