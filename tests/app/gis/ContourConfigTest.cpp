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
    EXPECT_EQ(text.substr(0, 120),
              std::string("Component\n Bus\nVariable\n LMP ($/MWh)\nYear\n 2006\nMonte Carlo\n 1\nindividual Hour\n 1\n"
                          "Period Average\n  0\nResolution Degree\n 2\n")
                  .substr(0, 120));
    EXPECT_NE(text.find("Maximum Value\n 10000\nMaximum Red\n 255\n"), std::string::npos);
    EXPECT_NE(text.find("Minimum Value\n -10000\n"), std::string::npos);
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
    const ContourConfig bare = ParseContourConfig("Shape Selection\n 2\n");
    EXPECT_EQ(bare.shape, 2);
    EXPECT_FALSE(bare.statesRead || bare.provincesRead);

    // Unknown keys skipped with their value, no-number values and indexes out of range ignored.
    const ContourConfig odd =
        ParseContourConfig("Colour Scheme\n Normal Value\nNormal Value\n abc\nSelected Canada\n 3 12 40 x\n");
    EXPECT_EQ(odd.ramp.values[2], 0);
    EXPECT_EQ(odd.provinces, (std::vector<int>{3}));

    // The value lines of the breakpoints read are kept as they stand, for
    // the boxes; a value that is no number and a missing key leave "".
    const ContourConfig texts =
        ParseContourConfig("Maximum Value\r\n 10000.50\r\nBreaklow Value\n -5e3\nNormal Value\n abc\n");
    EXPECT_EQ(texts.valueTexts, (std::array<std::string, 5>{" 10000.50", "", "", " -5e3", ""}));
    EXPECT_EQ(texts.ramp.values[0], static_cast<double>(10000.5f));
    EXPECT_EQ(texts.ramp.values[3], -5000);
}

}  // namespace
}  // namespace tq::app::gis
