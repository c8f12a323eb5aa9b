#include <gtest/gtest.h>

#include "app/core/gis/ContourConfig.h"

namespace tq::app::gis {
namespace {

TEST(GisContourConfig, TextAndRoundTrip) {
    ContourConfig c;
    c.variable = "LMP ($/MWh)";
    c.year = "2006";
    c.trial = "1";
    const std::string text = ContourConfigText(c);
    // Text lines end in CR LF.
    const std::string head = "Component\r\n Bus\r\nVariable\r\n LMP ($/MWh)\r\nYear\r\n 2006\r\nMonte Carlo\r\n 1\r\n"
                             "individual Hour\r\n 1\r\nPeriod Average\r\n  0\r\nResolution Degree\r\n 2\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("Maximum Value\r\n 10000\r\nMaximum Red\r\n 255\r\n"), std::string::npos);
    EXPECT_NE(text.find("Minimum Value\r\n -10000\r\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    std::size_t bare = 0;
    for (std::size_t i = 0; i < text.size(); ++i) bare += text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
    EXPECT_EQ(bare, 0u);
    EXPECT_EQ(text.find("Selected States"), std::string::npos);  // shape 1

    c.shape = 2;
    c.states = {0, 43};
    c.provinces = {8};
    c.individualHour = false;
    c.sliders = {7, 4, 0, 10};
    c.ramp.values[2] = 12.5;
    c.ramp.colors[3] = {1, 2, 3};
    const ContourConfig back = ParseContourConfig(ContourConfigText(c));
    EXPECT_FALSE(back.individualHour);
    EXPECT_EQ(back.sliders, c.sliders);
    EXPECT_EQ(back.ramp.values, c.ramp.values);
    EXPECT_EQ(back.ramp.colors, c.ramp.colors);
    EXPECT_EQ(back.shape, 2);
    EXPECT_EQ(back.states, (std::vector<int>{0, 43}));
    EXPECT_EQ(back.provinces, (std::vector<int>{8}));
    EXPECT_TRUE(back.statesRead && back.provincesRead);
    // A file without the selection keys says so: the selections stay as they are.
    const ContourConfig noSelection = ParseContourConfig("Shape Selection\n 2\n");
    EXPECT_EQ(noSelection.shape, 2);
    EXPECT_FALSE(noSelection.statesRead || noSelection.provincesRead);

    // Unknown keys skipped with their value, area indexes that are no number or out of range ignored.
    std::string error = "stale";
    const ContourConfig odd =
        ParseContourConfig("Colour Scheme\n Normal Value\nSelected Canada\n 3 12 40 x\n", {}, &error);
    EXPECT_EQ(odd.ramp.values[2], 0);
    EXPECT_EQ(odd.provinces, (std::vector<int>{3}));
    EXPECT_EQ(error, "");

    // The value lines of the breakpoints read are kept as they stand, for
    // the boxes; a missing key leaves "".
    const ContourConfig texts = ParseContourConfig("Maximum Value\r\n 10000.50\r\nBreaklow Value\n -5e3\n");
    EXPECT_EQ(texts.valueTexts, (std::array<std::string, 5>{" 10000.50", "", "", " -5e3", ""}));
    EXPECT_EQ(texts.ramp.values[0], static_cast<double>(10000.5f));
    EXPECT_EQ(texts.ramp.values[3], -5000);
}

// A number value that is no number ends the reading with an error naming
// its line and key; what was read before it stays, nothing after it is read.
TEST(GisContourConfig, ValueThatIsNoNumberEndsTheReading) {
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {{"Normal Value", "abc"}, {"Maximum Value", ""},       {"Breaklow Red", "red"},
                          {"Brightness", "5x"},    {"Shape Selection", "two"}, {"Minimum Value", "-"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string text = std::string("Maximum Value\r\n 900\r\nFuzzy Degree\r\n 7\r\n") + c.key + "\r\n " +
                                 c.value + "\r\nMinimum Value\r\n -900\r\nShape Selection\r\n 0\r\n";
        std::string error;
        const ContourConfig got = ParseContourConfig(text, {}, &error);
        EXPECT_EQ(error, std::string("line 6: the value of \"") + c.key + "\" is no number: \"" + c.value + "\"");
        EXPECT_EQ(got.sliders[2], 7);
        EXPECT_EQ(got.ramp.values[4], -10000);  // after the bad line: not read
        EXPECT_EQ(got.shape, 1);
    }
    std::string error = "stale";
    const ContourConfig good = ParseContourConfig("Maximum Value\r\n 900\r\nMinimum Value\r\n -900\r\n", {}, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(good.ramp.values[4], -900);
}

}  // namespace
}  // namespace tq::app::gis
