// The base map and the contour mask: multi-ring regions in layer files,
// point-in-region, outline simplification and clipping, the mask by shape
// option, the layer order, and the base layers the build made from the
// Digital Chart of the World (cities in their states and provinces).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/core/gis/BaseMap.h"
#include "app/core/gis/Contour.h"
#include "app/core/gis/SolutionIndex.h"
#include "engine/fixtures/ProgramRun.h"

namespace tq::app::gis {
namespace {

namespace fs = std::filesystem;

// Gives a closed ring of five points, the last equal to the first. The clipping test compares
// whole rings, so the starting corner and the direction matter too.
std::vector<MapPoint> Square(double x1, double y1, double x2, double y2) {
    return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
}

// Adds the rings in the order given. None is marked as a hole; whether a ring cuts or fills
// follows only from how many rings surround a point.
MapFeature Region(std::initializer_list<std::vector<MapPoint>> rings) {
    MapFeature f;
    f.kind = FeatureKind::Region;
    for (const auto& r : rings) AddRing(f, r);
    return f;
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of different names don't get in each
        // other's way. The folder is also removed before use, in case an aborted run left files in
        // it.
        m_folder = fs::temp_directory_path() /
                   ("tq_basemap_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    fs::path m_folder;
};

using BaseMapGeometry = TempFolder;

TEST_F(BaseMapGeometry, RingsSurviveTheLayerFileAndFillEvenOdd) {
    // An outer square with a square hole, and a second island.
    MapLayer layer{"Rings", {Region({Square(0, 0, 10, 10), Square(2, 2, 4, 4), Square(20, 0, 21, 1)})}};
    // Gives the feature a set pattern, so the comparison after loading covers the style as well as
    // the points.
    layer.features[0].pattern = kPatternHollow;
    const std::string path = (m_folder / "Rings.tab").string();
    SaveLayer(path, layer);
    const MapLayer back = LoadLayer(path);
    ASSERT_EQ(back.features.size(), 1u);
    EXPECT_EQ(back.features[0], layer.features[0]);
    ASSERT_EQ(FeatureRings(back.features[0]).size(), 3u);
    EXPECT_EQ(FeatureRings(back.features[0])[1], Square(2, 2, 4, 4));

    // An odd number of rings around a point means inside. (1,1) lies in the outer square only,
    // which is one ring, so it is inside; (3,3) lies in the outer square and the hole, which makes
    // two, so it is outside.
    struct Case {
        MapPoint p;
        bool inside;
    };
    for (const Case& c : {Case{{1, 1}, true}, Case{{3, 3}, false}, Case{{5, 5}, true}, Case{{20.5, 0.5}, true},
                          Case{{15, 5}, false}, Case{{-1, 5}, false}})
        EXPECT_EQ(RegionContains(back.features[0], c.p), c.inside) << c.p.x << "," << c.p.y;
    // FeatureAt numbers the features from 1 and keeps 0 for no hit, so the point in the hole gives
    // 0 and the point on the island gives 1.
    EXPECT_EQ(FeatureAt(back, {3, 3}), 0);
    EXPECT_EQ(FeatureAt(back, {20.5, 0.5}), 1);

    // A line is no region.
    MapFeature line = back.features[0];
    // The points stay the same and only the kind changes, so the refusal can come from nothing but
    // the kind.
    line.kind = FeatureKind::Line;
    EXPECT_FALSE(RegionContains(line, {1, 1}));
}

TEST_F(BaseMapGeometry, BaseLayersThatAreMissingOrShortAreRefusedByName) {
    LayerSet layers;
    // The map already holds a layer before the base map is loaded, so the end of the test can
    // check where the new layers go.
    layers.Ensure(kBusLayer);
    // Tries to load the base map into the shared layer set and returns the error text, or an empty
    // string on success. A call that succeeds adds the two layers to the set, so the order of the
    // calls below matters.
    auto message = [&] {
        try {
            LoadBaseMap(m_folder.string(), layers);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_NE(message().find("USA.tab"), std::string::npos);
    MapLayer usa{kUsaLayer, {}};
    // Unit squares side by side: square k covers x from k to k + 1, so a point's x tells which
    // feature it must hit.
    for (int k = 0; k < 51; ++k) usa.features.push_back(Region({Square(k, 0, k + 1, 1)}));
    SaveLayer((m_folder / "USA.tab").string(), usa);
    EXPECT_NE(message().find("Canada.tab"), std::string::npos);
    EXPECT_EQ(layers.Layers().size(), 1u);  // nothing placed while one is missing
    // One province where twelve are needed: the file can be read, but it must be refused by its
    // count.
    MapLayer canada{kCanadaLayer, {Region({Square(0, 0, 1, 1)})}};
    SaveLayer((m_folder / "Canada.tab").string(), canada);
    const std::string shortLayer = message();
    EXPECT_NE(shortLayer.find("Canada.tab"), std::string::npos);
    EXPECT_NE(shortLayer.find("12 expected"), std::string::npos) << shortLayer;
    // Starts at 1 because the first square is already there, which makes twelve in all.
    for (int k = 1; k < 12; ++k) canada.features.push_back(Region({Square(k, 0, k + 1, 1)}));
    SaveLayer((m_folder / "Canada.tab").string(), canada);
    EXPECT_EQ(message(), "");
    // The base layers go under what the map already holds.
    ASSERT_EQ(layers.Layers().size(), 3u);
    // Positions count from 1 at the top, so the bus layer lies above both base layers.
    EXPECT_EQ(layers.Position(kBusLayer), 1);
    // x = 43.5 falls in square 43, counted from 0, which is feature 44 counted from 1.
    EXPECT_EQ(FeatureAt(*layers.Find(kUsaLayer), {43.5, 0.5}), 44);
}

TEST(BaseMapOutline, SimplifiedRingStaysWithinTheTolerance) {
    // A finely drawn wavy circle.
    std::vector<MapPoint> ring;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        // Twelve waves of 5 % around a unit circle. Their height is five times the tolerance, so
        // simplifying may thin out the points but must not flatten the waves.
        const double r = 1 + 0.05 * std::sin(12 * a);
        ring.push_back({r * std::cos(a), r * std::sin(a)});
    }
    ring.push_back(ring.front());
    const double tolerance = 0.01;
    const std::vector<MapPoint> simple = SimplifyRing(ring, tolerance);
    ASSERT_GE(simple.size(), 4u);
    // The ring has 4001 points, so at most 799 may be left. Without this limit a function that
    // returns its input would pass.
    EXPECT_LT(simple.size(), ring.size() / 5);
    EXPECT_EQ(simple.front(), simple.back());
    // Distance from a point to the simplified outline: the point is projected onto each segment, t
    // is held between 0 and 1 so that the foot stays on the segment, and the shortest distance
    // wins.
    auto distance = [&](MapPoint p) {
        double best = 1e9;
        for (std::size_t i = 0; i + 1 < simple.size(); ++i) {
            const MapPoint a = simple[i], b = simple[i + 1];
            const double dx = b.x - a.x, dy = b.y - a.y;
            double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
            t = std::clamp(t, 0.0, 1.0);
            best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
        }
        return best;
    };
    // Checks the points of the original ring, dropped ones included, against the new outline. The
    // extra 1e-12 only allows for rounding in the distance.
    for (const MapPoint& p : ring) ASSERT_LE(distance(p), tolerance + 1e-12) << p.x << "," << p.y;
    // A sliver smaller than the tolerance shrinks to nothing.
    EXPECT_LT(SimplifyRing(Square(0, 0, 0.001, 0.001), tolerance).size(), 4u);
}

TEST(BaseMapOutline, RingsAreClippedToTheMaskRectangle) {
    // Half outside the west side: what is left lies inside, closed.
    const std::vector<MapPoint> clipped = ClipRing(Square(-175, 50, -165, 55), -170, 15, -50, 85);
    // The part left of a rectangle is again a rectangle: four corners and the closing point.
    ASSERT_GE(clipped.size(), 5u);
    EXPECT_EQ(clipped.front(), clipped.back());
    for (const MapPoint& p : clipped) {
        // The rectangle's west side is at -170 and the square ends at -165, so only this strip of
        // five degrees may remain.
        EXPECT_GE(p.x, -170);
        EXPECT_LE(p.x, -165);
    }
    const MapFeature half = Region({clipped});
    EXPECT_TRUE(RegionContains(half, {-167, 52}));
    EXPECT_FALSE(RegionContains(half, {-172, 52}));
    // A ring wholly outside gives no points at all, while one wholly inside comes back unchanged,
    // with the same first point and direction.
    EXPECT_TRUE(ClipRing(Square(-180, 50, -175, 55), -170, 15, -50, 85).empty());
    EXPECT_EQ(ClipRing(Square(-100, 30, -90, 40), -170, 15, -50, 85), Square(-100, 30, -90, 40));
}

// Two "states" and one "province" as small squares.
struct SmallBaseMap {
    // The two states meet only in the corner (-95, 35), so cutting one out must leave the other
    // covered.
    MapLayer usa{kUsaLayer, {Region({Square(-100, 30, -95, 35)}), Region({Square(-95, 35, -90, 40)})}};
    MapLayer canada{kCanadaLayer, {Region({Square(-80, 45, -75, 50)})}};
};

TEST(ContourMask, CutByShapeOption) {
    const SmallBaseMap base;
    // One point inside each small region, and one in the ocean that lies within the mask rectangle
    // but in no region.
    const MapPoint first{-97, 32}, second{-92, 37}, province{-77, 47}, ocean{-140, 30};
    struct Case {
        int shape;
        std::vector<int> states, provinces;
        bool first, second, province;  // covered by the mask
    };
    // Shape 0 keeps the mask whole, 1 cuts out each region of both layers, and 2 cuts out the
    // selected ones. Indices past the end of a layer, such as state 50 of two, are passed over, so
    // that row behaves as if nothing were selected.
    const Case cases[] = {
        {0, {0, 1}, {0}, true, true, true},     // the rectangle whole, whatever is selected
        {1, {}, {}, false, false, false},       // every state and province cut out
        {2, {0}, {}, false, true, true},        // the selected state only
        {2, {1}, {0}, true, false, false},      // a state and a province
        {2, {}, {}, true, true, true},          // nothing selected
        {2, {50}, {11}, true, true, true},      // selections beyond the small base layers
    };
    for (const Case& c : cases) {
        AreaSelection sel;
        for (int k : c.states) sel.SetState(k);
        for (int k : c.provinces) sel.SetCanada(k);
        // CutMask changes the mask it is given, so each case starts from a new template.
        MapLayer mask = MaskTemplate();
        CutMask(mask, c.shape, &base.usa, &base.canada, sel);
        const std::string at = "shape " + std::to_string(c.shape);
        EXPECT_EQ(MaskCovers(mask, first), c.first) << at;
        EXPECT_EQ(MaskCovers(mask, second), c.second) << at;
        EXPECT_EQ(MaskCovers(mask, province), c.province) << at;
        EXPECT_TRUE(MaskCovers(mask, ocean)) << at;
        // The template starts at -170, so a point at -175 is uncovered whatever the shape.
        EXPECT_FALSE(MaskCovers(mask, {-175, 30})) << at;  // outside the rectangle
    }
    // No base map: the mask stays whole.
    MapLayer mask = MaskTemplate();
    // Shape 1 would cut out the most, so a whole mask here shows that null layers are accepted and
    // simply cut nothing.
    CutMask(mask, 1, nullptr, nullptr, AreaSelection{});
    EXPECT_TRUE(MaskCovers(mask, first));
}

TEST(ContourMask, LayerOrderByShapeOption) {
    auto names = [](const LayerSet& set) {
        std::vector<std::string> out;
        for (const MapLayer& l : set.Layers()) out.push_back(l.name);
        return out;
    };
    // Ensure appends each new name at the end, so the list given is the order from top to bottom.
    auto make = [](std::initializer_list<const char*> order) {
        LayerSet set;
        for (const char* name : order) set.Ensure(name);
        return set;
    };
    using V = std::vector<std::string>;
    LayerSet set = make({kUsaLayer, kCanadaLayer, kMaskLayer, kContourLayer, kBranchLayer, kBusLayer});
    OrderMapLayers(set, 0);  // the contour over the whole mask
    EXPECT_EQ(names(set), (V{kBusLayer, kBranchLayer, kUsaLayer, kCanadaLayer, kContourLayer, kMaskLayer}));
    for (int shape : {1, 2}) {  // the mask hides the contour outside its holes
        // The same set is used again, so shape 1 starts from the order of shape 0, and shape 2
        // starts from an order that is already right and must stay so.
        OrderMapLayers(set, shape);
        EXPECT_EQ(names(set), (V{kBusLayer, kBranchLayer, kUsaLayer, kCanadaLayer, kMaskLayer, kContourLayer}));
    }
    // Without the mask ("Last Result") and without one of the network
    // layers the same moves hold: "Branch.tab" to 2, "USA" after the
    // network layers found, the contour to n - 1 (shape 0) or n.
    struct Case {
        std::vector<const char*> before;
        int shape;
        V after;
    };
    // The first case, step by step, with n = 4: the bus layer goes to 1, giving bus, contour, USA,
    // Canada; one network layer was found, so USA goes to 2, giving bus, USA, contour, Canada; the
    // contour belongs at n - 1 = 3 and is already there. With shape 1 it moves on to 4.
    const Case cases[] = {
        {{kContourLayer, kUsaLayer, kCanadaLayer, kBusLayer}, 0, {kBusLayer, kUsaLayer, kContourLayer, kCanadaLayer}},
        {{kContourLayer, kUsaLayer, kCanadaLayer, kBusLayer}, 1, {kBusLayer, kUsaLayer, kCanadaLayer, kContourLayer}},
        {{kUsaLayer, kCanadaLayer, kBranchLayer}, 0, {kBranchLayer, kUsaLayer, kCanadaLayer}},
        {{kCanadaLayer, kUsaLayer, kContourLayer, kMaskLayer}, 2, {kUsaLayer, kCanadaLayer, kMaskLayer, kContourLayer}},
        // "Canada" stays where it is.
        {{kUsaLayer, kContourLayer, kCanadaLayer, kBusLayer}, 2, {kBusLayer, kUsaLayer, kCanadaLayer, kContourLayer}},
        {{kCanadaLayer, kContourLayer, kUsaLayer}, 0, {kUsaLayer, kContourLayer, kCanadaLayer}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        LayerSet one;
        for (const char* name : cases[i].before) one.Ensure(name);
        OrderMapLayers(one, cases[i].shape);
        EXPECT_EQ(names(one), cases[i].after) << "case " << i;
    }
}

// The base layers made by the build in the program folder.
class BuiltBaseMap : public ::testing::Test {
protected:
    // Loads the layers once for all tests of the suite. The error is kept as text instead of
    // thrown, so that SetUp can report it in each test.
    static void SetUpTestSuite() {
        s_layers = new LayerSet;
        try {
            LoadBaseMap(TQ_INSTALL_DIR, *s_layers);
        } catch (const std::exception& e) {
            s_error = e.what();
        }
    }
    // A fatal failure here keeps the test body from running, which is why Usa() and Canada() can
    // dereference the result of Find without a check.
    void SetUp() override { ASSERT_TRUE(s_error.empty()) << s_error; }
    static void TearDownTestSuite() {
        delete s_layers;
        s_layers = nullptr;
    }
    static const MapLayer& Usa() { return *s_layers->Find(kUsaLayer); }
    static const MapLayer& Canada() { return *s_layers->Find(kCanadaLayer); }
    static LayerSet* s_layers;
    static std::string s_error;
};
LayerSet* BuiltBaseMap::s_layers = nullptr;
std::string BuiltBaseMap::s_error;

TEST_F(BuiltBaseMap, FeaturesInTheOrderOfTheSelectionBoxes) {
    ASSERT_EQ(Usa().features.size(), 51u);
    ASSERT_EQ(Canada().features.size(), 12u);
    for (std::size_t k = 0; k < 51; ++k) {
        // The order is part of the contract: a selection box passes on its index, and the mask
        // cuts out the feature with that index. A layer in another order would cut out the wrong
        // state.
        EXPECT_EQ(Usa().features[k].text, kStateCodes[k]);
        EXPECT_EQ(Usa().features[k].kind, FeatureKind::Region);
        EXPECT_EQ(Usa().features[k].pattern, kPatternHollow);
    }
    for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(Canada().features[k].text, kProvinceCodes[k]);
    // Simplified: a few tens of thousands of points, not the chart's millions.
    std::size_t points = 0;
    for (const MapLayer* l : {&Usa(), &Canada()})
        for (const MapFeature& f : l->features) points += f.points.size();
    // The upper limit catches outlines that were not simplified, the lower one outlines that were
    // simplified too far.
    EXPECT_LT(points, 400000u);
    EXPECT_GT(points, 5000u);
    // The mask template beside them: one rectangle.
    const MapLayer mask = LoadLayer((fs::path(TQ_INSTALL_DIR) / "OCEAN_LL_orig.tab").string());
    // The installed mask file and the template built in code must agree, as the tests cut the
    // template.
    ASSERT_EQ(mask.features.size(), 1u);
    EXPECT_EQ(mask.features[0], MaskTemplate().features[0]);
}

TEST_F(BuiltBaseMap, CitiesLieInTheirStatesAndProvinces) {
    struct City {
        const char* name;
        double lat, lon;
        int state, province;  // feature numbers, 0 for none
    };
    // The numbers are those of FeatureAt, counted from 1, so Texas is 44 here but index 43 in a
    // selection. The last two places lie in neither layer, which catches regions that spill over a
    // border or into the sea.
    const City cities[] = {
        {"Austin", 30.267, -97.743, 44, 0},       {"Tulsa", 36.154, -95.993, 37, 0},
        {"Phoenix", 33.448, -112.074, 4, 0},      {"Washington", 38.895, -77.036, 8, 0},
        {"Anchorage", 61.218, -149.900, 1, 0},    {"Honolulu", 21.307, -157.858, 12, 0},
        {"Denver", 39.739, -104.990, 6, 0},       {"Cheyenne", 41.140, -104.820, 51, 0},
        {"Toronto", 43.653, -79.383, 0, 7},       {"Iqaluit", 63.749, -68.522, 0, 12},
        {"Yellowknife", 62.454, -114.372, 0, 12}, {"Vancouver", 49.283, -123.121, 0, 2},
        {"Halifax", 44.649, -63.575, 0, 6},       {"Mexico City", 19.433, -99.133, 0, 0},
        {"Pacific", 35.0, -140.0, 0, 0},
    };
    for (const City& c : cities) {
        // The table gives latitude first, but a map point is x, y, so the two are swapped here.
        EXPECT_EQ(FeatureAt(Usa(), {c.lon, c.lat}), c.state) << c.name;
        EXPECT_EQ(FeatureAt(Canada(), {c.lon, c.lat}), c.province) << c.name;
    }
}

TEST_F(BuiltBaseMap, MaskOfTexasAndOntario) {
    const MapPoint austin{-97.743, 30.267}, tulsa{-95.993, 36.154}, toronto{-79.383, 43.653},
        mexico{-99.133, 19.433}, dallas{-96.797, 32.777};
    AreaSelection sel;
    // Selections count from 0: 43 is feature 44, where Austin lies, and 6 is feature 7, where
    // Toronto lies.
    sel.SetState(43);  // TX
    sel.SetCanada(6);  // ON
    MapLayer mask = MaskTemplate();
    CutMask(mask, 2, &Usa(), &Canada(), sel);
    EXPECT_FALSE(MaskCovers(mask, austin));
    EXPECT_FALSE(MaskCovers(mask, dallas));
    EXPECT_FALSE(MaskCovers(mask, toronto));
    EXPECT_TRUE(MaskCovers(mask, tulsa));
    EXPECT_TRUE(MaskCovers(mask, mexico));

    MapLayer all = MaskTemplate();
    // The selection of Texas and Ontario is passed again, but shape 1 takes no notice of it: Tulsa
    // is uncovered too.
    CutMask(all, 1, &Usa(), &Canada(), sel);
    EXPECT_FALSE(MaskCovers(all, tulsa));
    EXPECT_FALSE(MaskCovers(all, {-68.522, 63.749}));  // Iqaluit, Nunavut under NT
    EXPECT_TRUE(MaskCovers(all, mexico));

    MapLayer whole = MaskTemplate();
    // Shape 0 ignores the selection the other way round, so even Austin in the selected Texas
    // stays covered.
    CutMask(whole, 0, &Usa(), &Canada(), sel);
    EXPECT_TRUE(MaskCovers(whole, austin));
}

TEST(BaseMapTool, BadInputExitsNamingTheFile) {
    const fs::path work = fs::temp_directory_path() / "tq_basemap_tool";
    const fs::path out = work / "program";
    fs::remove_all(work);
    fs::create_directories(out);
    const fs::path bad = work / "not-a-chart.nc";
    std::ofstream(bad) << "this is no netCDF file\n";
    // Runs the tool as a program of its own, as only its exit code, its console text and its
    // output folder count here.
    const ProgramOutcome run = RunProgram(TQBASEMAP_PATH, work.string(), {bad.string(), out.string()});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.console.find(bad.string()), std::string::npos) << run.console;
    // The output folder must stay empty, so that a failed run can't leave a partial layer that a
    // later step would take for a finished one.
    EXPECT_TRUE(fs::is_empty(out));
    // A missing file too.
    const ProgramOutcome missing =
        RunProgram(TQBASEMAP_PATH, work.string(), {(work / "none.nc").string(), out.string()});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.console.find("none.nc"), std::string::npos) << missing.console;
    EXPECT_TRUE(fs::is_empty(out));
    fs::remove_all(work);
}

}  // namespace
}  // namespace tq::app::gis
