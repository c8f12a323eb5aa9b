/*
 * Checks how a downloaded load forecast is spliced into the yearly load files of eleven zones.
 * SetUp writes a flat 2025 file for each zone, WriteForecast makes a table of six days, and
 * LocalDownloader copies that table in place of a download. UpdateLoadForecast covers the whole
 * path with download and messages, while ApplyLoadForecast starts from a file already on disk. The
 * tests compare zone files line by line before and after, since a failure must leave them as they
 * were.
 */
#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/MarketForecast.h"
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

// The order matches the columns of the forecast table, so North at index 9 gets the values of
// column z = 9.
const char* const kZones[] = {"Capital", "Central",  "Dunwoodie", "Genessee", "Hudson Valley", "Long Island",
                              "Mohawk Valley", "Millwood", "NYCity", "North", "West"};

// Copies a prepared file: the network is never used in tests.
struct LocalDownloader : ForecastDownloader {
    bool Download(const std::string& url, const std::string& file) override {
        urls.push_back(url);
        if (url.find(available) == std::string::npos) return false;
        fs::copy_file(source, file, fs::copy_options::overwrite_existing);
        return true;
    }
    std::string source, available;
    std::vector<std::string> urls;
};

class MarketForecastTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process number and test name make the folder unique, so tests running side by side do
        // not delete each other's files.
        m_dir = fs::temp_directory_path() / ("tq_forecast_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        for (const char* z : kZones) {
            std::ofstream out(m_dir / ("Load_" + std::string(z) + "_2025.dat"), std::ios::binary);
            char head[32];
            for (int m = 1; m <= 12; ++m)
                for (int d = 1; d <= DaysInMonth(2025, m); ++d)
                    for (int half = 1; half <= 2; ++half) {
                        // Seven digits of date and half day plus 13 blanks fill 20 columns; twelve
                        // values of five digits bring the record to 80.
                        std::snprintf(head, sizeof head, "%02d%02d%02d%d", m, d, 25, half);
                        out << head << std::string(13, ' ');
                        for (int k = 0; k < 12; ++k) out << "00100";
                        out << "\r\n";
                    }
        }
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Six days from 3/10/2025; hour h of zone z holds 1000 + 10 z + h.
    std::string WriteForecast(const std::string& name, bool goodHeader = true) {
        // With goodHeader false just the last column name is misspelt, so a check that stops early
        // would accept the file.
        std::ofstream out(m_dir / name, std::ios::binary);
        out << "\"Time Stamp\",\"Capitl\",\"Centrl\",\"Dunwod\",\"Genese\",\"Hud Vl\",\"Longil\",\"Mhk Vl\",\"Millwd\","
               "\"N.Y.C.\",\"North\",\"" << (goodHeader ? "West" : "Wst") << "\"\n";
        for (int d = 0; d < 6; ++d)
            for (int h = 0; h < 24; ++h) {
                char stamp[64];
                std::snprintf(stamp, sizeof stamp, "\"03/%02d/2025 %02d:00\"", 10 + d, h);
                out << stamp;
                for (int z = 0; z < 11; ++z) out << "," << 1000 + 10 * z + h;
                out << "\n";
            }
        return (m_dir / name).string();
    }
    // The carriage return stays at the end of each line, which is why records are cut to 80
    // characters before parsing.
    std::vector<std::string> Lines(const std::string& zone) {
        std::ifstream in(m_dir / ("Load_" + zone + "_2025.dat"), std::ios::binary);
        std::vector<std::string> lines;
        std::string l;
        while (std::getline(in, l)) lines.push_back(l);
        return lines;
    }

    fs::path m_dir;
};

TEST_F(MarketForecastTest, SplicesTwelveRecordsPerZone) {
    const auto before = Lines("North");
    LocalDownloader dl;
    dl.source = WriteForecast("source.csv");
    dl.available = "20250309";  // tomorrow's file is not published yet
    ScriptedPrompt prompt;
    ASSERT_TRUE(UpdateLoadForecast(prompt, dl, m_dir.string(), "https://forecast.example/public/csv/isolf/", 2025, 3, 9));
    // Tomorrow's file is tried first, then today's.
    EXPECT_EQ(dl.urls, (std::vector<std::string>{"https://forecast.example/public/csv/isolf/20250310isolf.csv",
                                                 "https://forecast.example/public/csv/isolf/20250309isolf.csv"}));
    EXPECT_EQ(prompt.Messages().back(), "Data is successfully updated.");
    for (const char* z : kZones) {
        const auto after = Lines(z);
        ASSERT_EQ(after.size(), before.size()) << z;
        int differ = 0;
        for (std::size_t i = 0; i < after.size(); ++i) differ += after[i] != before[i];
        // Six days with two records each make 12. The forecast values start at 1000 against 100 in
        // the files, so each replaced record differs.
        EXPECT_EQ(differ, 12) << z;
        EXPECT_FALSE(fs::exists(m_dir / ("Load_" + std::string(z) + "_2025.dat_")));
    }
    const auto north = Lines("North");
    // March 10 is day 69 of 2025, so its first record has index (69 - 1) * 2 = 136.
    const std::size_t first = (DayOfYear(2025, 3, 10) - 1) * 2;
    EXPECT_EQ(north[first].substr(0, 7), "0310251");
    // North in hour 11 holds 1000 + 90 + 11 = 1101. The second record starts with hour 12, so a
    // shift by one hour would show at this boundary.
    EXPECT_EQ(ParseEEILine(north[first].substr(0, 80))[11], 1000.0f + 90 + 11);  // hour 11 in the "...1" record
    EXPECT_EQ(ParseEEILine(north[first + 1].substr(0, 80))[0], 1000.0f + 90 + 12);  // hour 12 in the "...2" record
}

TEST_F(MarketForecastTest, BadFilesTouchNothing) {
    const auto before = Lines("West");
    EXPECT_EQ(ApplyLoadForecast(m_dir.string(), WriteForecast("bad.csv", false), 2025), "Format not match!");
    EXPECT_EQ(Lines("West"), before);
    {
        // Told in a plain box, without an icon, and no zone file changes.
        LocalDownloader dl;
        dl.source = WriteForecast("bad2.csv", false);
        // This text occurs in both addresses, so the download succeeds and the header is what
        // fails.
        dl.available = "isolf";
        ScriptedPrompt prompt;
        EXPECT_FALSE(UpdateLoadForecast(prompt, dl, m_dir.string(), "https://x/", 2025, 3, 9));
        ASSERT_EQ(prompt.Shown().size(), 1u);
        EXPECT_EQ(prompt.Shown()[0].text, "Format not match!");
        EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::None);
        EXPECT_EQ(Lines("West"), before);
    }

    // A missing zone file: no zone file changes, no temporary file stays.
    fs::remove(m_dir / "Load_West_2025.dat");
    const auto capital = Lines("Capital");
    // West is the last zone and Capital the first. An update that wrote zone after zone would have
    // changed Capital before noticing the gap.
    EXPECT_NE(ApplyLoadForecast(m_dir.string(), WriteForecast("good.csv"), 2025), "");
    EXPECT_EQ(Lines("Capital"), capital);
    for (const auto& e : fs::directory_iterator(m_dir)) EXPECT_NE(e.path().string().back(), '_') << e.path();

    { std::ofstream(m_dir / "short.csv") << "\"Time Stamp\",\"Capitl\"\n"; }
    EXPECT_EQ(ApplyLoadForecast(m_dir.string(), (m_dir / "short.csv").string(), 2025), "Format not match!");

    LocalDownloader none;
    none.available = "never";
    ScriptedPrompt prompt;
    // Only the earlier copy of the day after today goes before its download.
    for (const char* f : {"20250310isolf.csv", "20250309isolf.csv"}) std::ofstream(m_dir / f) << "old";
    EXPECT_FALSE(UpdateLoadForecast(prompt, none, m_dir.string(), "https://x/", 2025, 3, 9));
    EXPECT_TRUE(prompt.Shown().empty());  // silent
    // The old copy of the 10th is removed before its download is tried, so it cannot pass for a
    // fresh one; that of the 9th remains.
    EXPECT_FALSE(fs::exists(m_dir / "20250310isolf.csv"));
    EXPECT_TRUE(fs::exists(m_dir / "20250309isolf.csv"));
    EXPECT_FALSE(UpdateLoadForecast(prompt, none, m_dir.string(), "http://x/", 2025, 3, 9));
    // Both addresses come from the https call. The http one is turned down before the downloader
    // is asked.
    EXPECT_TRUE(none.urls.size() == 2u);
}

}  // namespace
