/*
 * Checks the contour from its inputs to its display: the colour ramp, the run that turns bus
 * values into coloured cells, and the reading of those cells back as a map layer. The fixture
 * keeps two folders, one with the ramp configuration and the results, the other with the bus
 * values. RunDorimble takes its arguments as a command line would and reports by exit code and
 * error text, so the configuration and the bus values must be on disk before it is called. The
 * display test writes its own cell and bus files and needs no run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/core/gis/Contour.h"

namespace tq::app::gis {
namespace {

namespace fs = std::filesystem;

// Legend positions run from 0 (Minimum) to 40 (Maximum) with a breakpoint at every 10. Position 35
// is halfway from yellow to red: green is 127.5, rounded to 128. Values outside the breakpoints
// take the colour of the nearer end.
TEST(GisContourRamp, LegendBandsAndValues) {
    const ColorRamp ramp;
    const std::pair<double, RGBColor> legend[] = {{40, {255, 0, 0}},   {30, {255, 255, 0}}, {20, {0, 255, 0}},
                                                  {10, {0, 255, 255}}, {0, {0, 0, 255}},    {35, {255, 128, 0}}};
    for (const auto& [y, color] : legend) EXPECT_EQ(ramp.AtPosition(y), color) << y;
    EXPECT_EQ(ramp.AtValue(20000), (RGBColor{255, 0, 0}));
    EXPECT_EQ(ramp.AtValue(-20000), (RGBColor{0, 0, 255}));
    EXPECT_EQ(ramp.AtValue(0), (RGBColor{0, 255, 0}));
    ColorRamp flat;
    flat.values = {5, 5, 5, 5, 5};
    EXPECT_FALSE(flat.Drawable());
    // A flat ramp paints every value, even one a rounding puts just beside
    // it, in the Normal colour (not the blue of the Minimum, which would
    // hide the blue 230 kV lines).
    for (double v : {5.0, 5.0 - 1e-9, 5.0 + 1e-9, 7.0}) EXPECT_EQ(flat.AtValue(v), (RGBColor{0, 255, 0})) << v;
}

// Gives each test fresh work and case folders, with the default ramp already written to the work
// folder. Anything a stopped run with the same process id left behind is deleted first, because
// some tests check that an output file does not exist.
class GisContourRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("tq_gis_contour_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "work");
        fs::create_directories(m_dir / "case");
        std::ofstream(m_dir / "work" / kGridColorFile) << GridColorConfigText(ColorRamp{});
    }
    void TearDown() override { fs::remove_all(m_dir); }
    void Buses(const std::string& lines) {
        std::ofstream(m_dir / "case" / kBusValueFile) << "ID, Latitude, Longitude, Value\n" << lines;
    }
    // Resolution and radius stay text, so that a test can also pass something that is no number.
    int Run(const std::string& resolution, const std::string& radius, std::string& error) {
        return RunDorimble({"Dorimble", (m_dir / "work").string(), (m_dir / "case").string(), resolution, radius, "5"},
                           error);
    }
    // A file that can't be opened reads as empty text, so the absence of an output has to be
    // checked with fs::exists instead.
    std::string Read(const char* name) {
        std::ifstream in(m_dir / "work" / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path m_dir;
};

TEST_F(GisContourRun, ConfigurationTextAndRoundTrip) {
    const std::string text = GridColorConfigText(ColorRamp{});
    EXPECT_EQ(text,
              "Id, Value, Red, Green, Blue\r\n 0,10000,255,0,0\r\n 1,5000,255,255,0\r\n 2,0,0,255,0\r\n"
              " 3,-5000,0,255,255\r\n 4,-10000,0,0,255\r\n");
    // Breakpoints are single-precision values: seven significant digits.
    ColorRamp fine;
    // Seven significant digits turn 1234.5678901 into 1234.568.
    fine.values[1] = 1234.5678901;
    EXPECT_NE(GridColorConfigText(fine).find("\r\n 1,1234.568,255,255,0\r\n"), std::string::npos)
        << GridColorConfigText(fine);
    // The ramp has the ids 0 to 4, so a line with id 7 has no breakpoint to set.
    std::ofstream(m_dir / "work" / kGridColorFile, std::ios::app) << " 7,1,1,1,1\n";  // ignored
    const ColorRamp back = ReadGridColorConfig((m_dir / "work" / kGridColorFile).string());
    EXPECT_EQ(back.values, ColorRamp{}.values);
    EXPECT_EQ(back.colors, ColorRamp{}.colors);
}

// With a single bus there is nothing to average: each cell in reach has its value 5000, which is
// the second breakpoint, yellow. The bus file gives latitude first, while the output gives
// longitude first and puts the id in quotes.
TEST_F(GisContourRun, OneBusColoursEveryCellInReach) {
    Buses("7,30.0,-97.0,5000\n");
    std::string error;
    ASSERT_EQ(Run("0.5", "5000", error), 0) << error;  // the radius is held to 5 degrees
    std::istringstream buses(Read(kBusColorFile));
    std::string line;
    std::getline(buses, line);
    EXPECT_EQ(line, "1");
    std::getline(buses, line);
    EXPECT_EQ(line, "0,\"7\",5000,-97,30,255,255,0");
    const std::string cells = Read(kCellFile);
    std::istringstream in(cells);
    std::getline(in, line);
    const int count = std::stoi(line);
    EXPECT_GT(count, 10);
    int seen = 0;
    while (std::getline(in, line)) {
        ++seen;
        EXPECT_NE(line.find(",255,255,0"), std::string::npos) << line;
        double i, x1, y1, x2, y2;
        char c;
        std::istringstream f(line);
        f >> i >> c >> x1 >> c >> y1 >> c >> x2 >> c >> y2;
        // Five degrees around latitude 30 is 25 to 35; one cell of 0.5 degree is allowed beyond
        // that, since a cell at the rim can stick out.
        EXPECT_GE(y1, 25 - 0.5);
        EXPECT_LE(y2, 35 + 0.5);
        // Left edges lie on whole multiples of the resolution. For negative longitudes fmod gives
        // -0.0, which compares equal to 0.0.
        EXPECT_DOUBLE_EQ(std::fmod(x1 / 0.5, 1.0), 0.0);
    }
    EXPECT_EQ(seen, count);
    // One run row by row: the widest row is one merged cell 10 degrees wide.
    // A second run gives the same bytes.
    ASSERT_EQ(Run("0.5", "5000", error), 0);
    // Equal bytes also show that the second run replaced the file instead of adding to it.
    EXPECT_EQ(Read(kCellFile), cells);
}

TEST_F(GisContourRun, CellBetweenTwoBusesTakesTheirMean) {
    Buses("1,30.0,-97.0,10\n2,30.0,-96.0,20\n");
    ContourSettings s;
    s.resolution = 1;
    s.radius = 2;
    ColorRamp ramp;
    ramp.values = {20, 17.5, 15, 12.5, 10};
    const auto buses = ReadBusValues((m_dir / "case" / kBusValueFile).string());
    const ContourResult r = ComputeContour(buses, ramp, s);
    // The cell -97..-96 x 29..30 is centred between them (equal distances): 15, green, and its
    // neighbours lean to the nearer bus, so it stays a cell of its own.
    bool found = false;
    // At a resolution of 1 the edges are whole degrees, so they can be compared exactly. Had the
    // cell been merged with a neighbour in its row, x1 or x2 would differ and nothing would be
    // found.
    for (const ContourCell& c : r.cells)
        if (c.y1 == 29 && c.x1 == -97 && c.x2 == -96) {
            found = true;
            EXPECT_EQ(c.color, (RGBColor{0, 255, 0}));
        }
    EXPECT_TRUE(found);
    ASSERT_EQ(r.buses.size(), 2u);
    EXPECT_EQ(r.buses[1].color, (RGBColor{255, 0, 0}));
    EXPECT_EQ(ramp.AtValue(15), (RGBColor{0, 255, 0}));
}

// The second bus lacks its longitude and value. The first is complete, yet neither output may
// appear, so the input has to be read in full before anything is written.
TEST_F(GisContourRun, BadInputExitsNonZeroWritingNothing) {
    Buses("1,30.0,-97.0,10\n2,30.0\n");
    std::string error;
    EXPECT_NE(Run("0.5", "2", error), 0);
    EXPECT_NE(error.find(std::string(kBusValueFile) + " line 3"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(m_dir / "work" / kCellFile));
    EXPECT_FALSE(fs::exists(m_dir / "work" / kBusColorFile));
    // A good bus file again, so that the resolution is the one thing wrong in the next run.
    Buses("1,30.0,-97.0,10\n");
    EXPECT_NE(Run("zero", "2", error), 0);
    EXPECT_NE(RunDorimble({"Dorimble"}, error), 0);
}

}  // namespace
}  // namespace tq::app::gis

namespace tq::app::gis {
namespace {

TEST_F(GisContourRun, DisplayReadsCellsAndBusSquaresBrightened) {
    const auto cells = m_dir / "work" / kCellFile, buses = m_dir / "work" / kBusColorFile;
    // The second cell has a red of 300. Brightening by 20 gives 250 to 255, 100 to 120 and 0 to
    // 20, and the limit of 255 holds without brightening too.
    std::ofstream(cells) << "2\n0,-98,30,-97.5,30.5,250,100,0\n1,-97.5,30,-97,30.5,300,0,0\n";
    std::ofstream(buses) << "1\n0,\"B 7\",12.5,-97.25,30.25,0,0,255\n";
    std::vector<ContourBusEntry> list;
    const MapLayer layer = ReadContourLayer(cells.string(), buses.string(), 20, 0.05, list);
    ASSERT_EQ(layer.features.size(), 3u);
    EXPECT_EQ(layer.features[0].kind, FeatureKind::Region);
    EXPECT_EQ(layer.features[0].color, (RGBColor{255, 120, 20}));
    EXPECT_EQ(layer.features[1].color, (RGBColor{255, 20, 20}));
    // Regions come first, then the bus squares. A size of 0.05 puts the corners 0.005 from the bus
    // in each direction.
    const auto& square = layer.features[2].points;
    EXPECT_NEAR(square[0].x, -97.255, 1e-12);
    EXPECT_NEAR(square[2].y, 30.255, 1e-12);
    // A list of its own, so that the first one still holds just the entries of the first read.
    std::vector<ContourBusEntry> plain;
    EXPECT_EQ(ReadContourLayer(cells.string(), buses.string(), 0, 0.05, plain).features[1].color,
              (RGBColor{255, 0, 0}));

    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, "B 7");
    const ContourBusEntry* hover = HoverBus(list, -97.2505, 30.2495);
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->value, 12.5);
    EXPECT_EQ(HoverBus(list, -97.26, 30.25), nullptr);
    EXPECT_EQ(HoverBus(list, -97.2511, 30.25), nullptr);
    // Of several within 0.001 degree each way the last in the list wins.
    std::vector<ContourBusEntry> two{{"101", 30.5, -97.0, 30.0, {}}, {"102", 31.5, -97.0008, 30.0, {}}};
    // At -97.0001 bus 101 is the nearer one, yet 102 wins by its place in the list. At -96.9995
    // bus 102 is 0.0013 away and out of reach, which leaves 101.
    const struct {
        double lon;
        const char* id;  // nullptr: none
    } cases[] = {{-97.0001, "102"}, {-96.9995, "101"}, {-96.9991, "101"}, {-97.0017, "102"}, {-97.002, nullptr}};
    for (const auto& c : cases) {
        const ContourBusEntry* b = HoverBus(two, c.lon, 30.0);
        EXPECT_EQ(b ? b->id : std::string("none"), c.id ? c.id : "none") << c.lon;
    }

    // An index outside the count names the file and the record.
    std::ofstream(buses, std::ios::trunc) << "1\n4,\"B 7\",12.5,-97.25,30.25,0,0,255\n";
    // FAIL is needed after the call, or a read that throws nothing would pass. The cell file is
    // still good, so the error can only come from the bus file.
    try {
        ReadContourLayer(cells.string(), buses.string(), 0, 0.05, list);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(std::string(kBusColorFile) + ": record 0"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tq::app::gis
