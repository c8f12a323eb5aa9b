/*
 * Checks the rules and layers behind the map, then the path of a solution index from result file
 * to drawing. ComputeSolutionIndex reads an hourly branch file and stores an index and a show flag
 * per line in the Branch table; DrawSolutionIndex later reads that table and fills a LayerSet. The
 * two share nothing but the database, so a drawing shows whatever index was stored last. The
 * fixtures build on each other: one places the six-bus network on the map, the next adds result
 * files and requests.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/gis/MapLayers.h"
#include "app/core/gis/MapRules.h"
#include "app/core/gis/SolutionIndex.h"
#include "app/network/NetworkFixture.h"
#include "app/results/ResultFixture.h"

namespace tq::app::gis {
namespace {

// The pairs 700 and 699, and 70 and 69, sit on both sides of a class limit, and the lower limit
// belongs to the upper class. An empty result means that the line is not drawn, so the boxes
// decide both colour and visibility, except for a DC line.
TEST(GisRules, VoltageClassesAndColours) {
    struct Case {
        double kv;
        RGBColor color;
    };
    const Case cases[] = {{765, {0, 255, 0}},   {700, {0, 255, 0}}, {699, {255, 128, 0}}, {500, {255, 128, 0}},
                          {300, {255, 0, 0}},   {200, {0, 0, 255}}, {70, {0, 0, 0}},      {69, {255, 255, 0}},
                          {0, {255, 255, 0}}};
    VoltageChecks all;
    all.fill(true);
    for (const Case& c : cases) {
        const auto color = LineColor(c.kv, false, all);
        ASSERT_TRUE(color.has_value()) << c.kv;
        EXPECT_EQ(*color, c.color) << c.kv;
    }
    // Defaults: only the three upper classes are drawn; a DC line always, in black.
    const VoltageChecks def = DefaultVoltageChecks();
    EXPECT_TRUE(LineColor(345, false, def).has_value());
    EXPECT_FALSE(LineColor(230, false, def).has_value());
    EXPECT_FALSE(LineColor(69, false, def).has_value());
    EXPECT_EQ(LineColor(69, true, def), (RGBColor{0, 0, 0}));
    VoltageChecks none{};
    EXPECT_FALSE(LineColor(345, false, none).has_value());
    EXPECT_EQ(LineColor(345, true, none), (RGBColor{0, 0, 0}));
}

// The width is 1 + 2 * index with the index held to 0..1: 0.5 gives 2, 2.0 gives 3 and -0.5 gives
// 1. The label shows the same upper limit, so an index of 2 reads "1.0000". Label sizes change
// just above 150, 250 and 350.
TEST(GisRules, WidthsLabelsAndZoom) {
    EXPECT_DOUBLE_EQ(IndexLineWidth(2.0), 3.0);
    EXPECT_DOUBLE_EQ(IndexLineWidth(-0.5), 1.0);
    EXPECT_DOUBLE_EQ(IndexLineWidth(0.5), 2.0);
    EXPECT_EQ(IndexLabel(2.0), "1.0000");
    EXPECT_EQ(IndexLabel(0.25), "0.2500");
    const std::pair<double, double> sizes[] = {{10, 8}, {150, 8}, {150.01, 6}, {250, 6}, {300, 1}, {350, 1}, {351, 0.5}};
    for (const auto& [zoom, size] : sizes) EXPECT_DOUBLE_EQ(LabelSizeForZoom(zoom), size) << zoom;
    EXPECT_NEAR(ZoomMiles(1.0, 0.0), 69.17, 1e-9);
    // A degree of longitude shrinks with the cosine of the latitude: 2 degrees at latitude 60 are
    // as wide as 1 degree at the equator.
    EXPECT_NEAR(ZoomMiles(2.0, 60.0), 69.17, 1e-9);
}

// A folder per process for the layer files, removed with its contents after each test.
class GisLayerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / ("tq_gis_layers_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::filesystem::path m_dir;
};

// One feature of each kind used by the branch layer goes through the file, with styles away from
// plain solid black. The label has an apostrophe and a dollar sign, which the stored form must
// give back unchanged.
TEST_F(GisLayerFiles, SavedLayerReopensWithSameFeaturesAndStyles) {
    MapLayer layer{"Branch.tab", {}};
    MapFeature line;
    line.points = {{-97.5, 30.25}, {-96.0, 32.75}};
    line.color = {255, 128, 0};
    line.width = 2.5;
    line.pattern = kPatternDashed;
    layer.features.push_back(line);
    layer.features.push_back(BusSymbol({-97.5, 30.25}, kOutageSymbolSize, {255, 0, 0}));
    MapFeature label = BusNameLabel({-96.0, 32.75}, "O'Brien ($35.46)");
    label.underline = true;
    layer.features.push_back(label);
    const std::string path = (m_dir / "Branch.tab").string();
    SaveLayer(path, layer);
    // Saving again replaces, never appends.
    SaveLayer(path, layer);
    // A count of 3 after two saves shows that the second replaced the first.
    const MapLayer back = LoadLayer(path);
    EXPECT_EQ(back.name, "Branch.tab");
    ASSERT_EQ(back.features.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(back.features[i], layer.features[i]) << i;

    EXPECT_THROW(LoadLayer((m_dir / "Missing.tab").string()), std::runtime_error);
}

// Position 1 is the top, while DrawOrder lists from the bottom up, so the top layer is painted
// last. Ensure adds below the layers already there.
TEST(GisLayers, MovedLayerDrawsOnTop) {
    LayerSet set;
    set.Ensure("Branch.tab");
    set.Ensure("Bus.tab");
    set.Ensure("Contour.tab");
    EXPECT_EQ(set.Position("Contour.tab"), 3);
    EXPECT_EQ(set.DrawOrder().back()->name, "Branch.tab");
    // The move gives Contour, Branch, Bus from the top; removing Bus leaves Contour and Branch.
    ASSERT_TRUE(set.Move("Contour.tab", 1));
    EXPECT_EQ(set.Position("Contour.tab"), 1);
    EXPECT_EQ(set.DrawOrder().back()->name, "Contour.tab");
    EXPECT_EQ(set.DrawOrder().front()->name, "Bus.tab");
    EXPECT_FALSE(set.Move("None", 1));
    EXPECT_TRUE(set.Remove("Bus.tab"));
    EXPECT_EQ(set.Layers().size(), 2u);
    // A created layer goes on top; one already there stays where it is.
    set.EnsureOnTop("Bus.tab");
    // Branch already exists, so the call must not move it: the order stays Bus, Contour, Branch.
    set.EnsureOnTop("Branch.tab");
    EXPECT_EQ(set.Position("Bus.tab"), 1);
    EXPECT_EQ(set.Position("Contour.tab"), 2);
    EXPECT_EQ(set.Position("Branch.tab"), 3);
}

// The six-bus network with places: buses 101..104 in Texas, 201 and 202 in
// Oklahoma; bus 103 has no longitude.
class GisNetwork : public test::NetworkCase {
protected:
    // The base set-up comes first because it provides the database. The statements build on each
    // other: bus 101 ends at (-98, 31), while 201 and 202 are moved to longitude -96 by the second
    // one. All six branches start flagged, with an index of 0.5 and a rating of 100.
    void SetUp() override {
        NetworkCase::SetUp();
        m_db.ExecuteScript(
            "UPDATE Bus SET Latitude = 30.0 + BusID % 100, Longitude = -97.0 - BusID % 100;"
            "UPDATE Bus SET Latitude = 35.0 + BusID % 100, Longitude = -96.0 WHERE BusID > 200;"
            "UPDATE Bus SET Longitude = 0 WHERE BusID = 103;"
            "UPDATE Branch SET GIShow = -1, GISindex = 0.5, RateA = 100;");
    }
    // Counts line pieces alone, as symbols and texts share the layer. The set must already have a
    // branch layer, since the result of Find is used unchecked.
    int Lines(const LayerSet& set) const {
        int n = 0;
        for (const MapFeature& f : set.Find(kBranchLayer)->features) n += f.kind == FeatureKind::Line;
        return n;
    }
};

TEST_F(GisNetwork, DrawsFlaggedLinesByClassWithSubsections) {
    VoltageChecks all;
    all.fill(true);
    IndexDrawOptions options;
    options.checks = all;
    LayerSet set;
    // Branches 2 and 3 touch bus 103 (no place): not drawn.
    EXPECT_EQ(DrawSolutionIndex(m_db, options, set), 4);
    EXPECT_EQ(Lines(set), 4);

    // The pieces run from the place of bus 101 to that of bus 102. Branch 1 now gives three lines
    // and the other three drawn branches one each, hence 6.
    m_db.ExecuteScript(
        "INSERT INTO BranchSubsection (BranchID, FromLongitude, FromLatitude, ToLongitude, ToLatitude) VALUES"
        "(1,-98,31,-98.5,31.5),(1,-98.5,31.5,-98.8,31.8),(1,-98.8,31.8,-99,32);");
    LayerSet sub;
    options.showValue = true;
    options.showBusName = true;
    // Only bus 101 has a price, so its label is "A ($35.46)" on the branch layer while "B" on the
    // bus layer stays bare.
    options.priceLabel = [](long long bus) { return bus == 101 ? std::string(" ($35.46)") : std::string(); };
    DrawSolutionIndex(m_db, options, sub);
    EXPECT_EQ(Lines(sub), 6);
    const auto& f = sub.Find(kBranchLayer)->features;
    // Branch 1 (230 kV, blue, index 0.5): three pieces, width 2, value at the last piece's midpoint.
    EXPECT_EQ(f[0].color, (RGBColor{0, 0, 255}));
    EXPECT_DOUBLE_EQ(f[0].width, 2.0);
    EXPECT_EQ(f[2].points.back(), (MapPoint{-99, 32}));
    EXPECT_EQ(f[3].kind, FeatureKind::Text);
    // The last piece runs from (-98.8, 31.8) to (-99, 32), so its midpoint is (-98.9, 31.9).
    EXPECT_EQ(f[3].text, "0.5000");
    EXPECT_EQ(f[3].points[0], (MapPoint{-98.9, 31.9}));
    EXPECT_EQ(f[6].text, "A ($35.46)");
    EXPECT_EQ(sub.Find(kBusLayer)->features.front().text, "B");

    // Default classes: only the DC line 102-104 (black) and the 345 kV line 104-201 are drawn.
    LayerSet def;
    // Default options show neither values nor bus names, so fewer features lie between the lines:
    // the 345 kV line is at 0 and the DC line at 3.
    EXPECT_EQ(DrawSolutionIndex(m_db, IndexDrawOptions{}, def), 2);
    EXPECT_EQ(def.Find(kBranchLayer)->features[0].color, (RGBColor{255, 0, 0}));
    EXPECT_EQ(def.Find(kBranchLayer)->features[3].color, (RGBColor{0, 0, 0}));

    // "Refreshing..." is told once the query finds flagged lines, and not
    // at all when none is flagged.
    for (const bool flagged : {true, false}) {
        m_db.Execute(flagged ? "UPDATE Branch SET GIShow = -1" : "UPDATE Branch SET GIShow = 0");
        std::vector<std::string> told;
        IndexDrawOptions statusOptions;
        statusOptions.status = [&told](const std::string& t) { told.push_back(t); };
        LayerSet none;
        DrawSolutionIndex(m_db, statusOptions, none);
        EXPECT_EQ(told, flagged ? std::vector<std::string>{"Refreshing..."} : std::vector<std::string>{});
    }
}

// An hourly branch file for 2006-01-01 .. 2006-01-03 (D = 3) with K = 4 and
// the given branches; hour h of branch b holds values(b, h).
class GisIndex : public GisNetwork {
protected:
    // Writes the header, the branch list and then, hour by hour, the values of each branch in list
    // order. values must return four floats, to match K = 4. The hour h runs on through the
    // trials, 72 per trial, so h = 72 is the first hour of trial 2. The branches written are 1, 4
    // and 6 of the case, and the other three are left out on purpose.
    std::string WriteFile(int trials, const std::function<std::vector<float>(int, long long)>& values) {
        testing::ResultBytes bytes;
        bytes.Header(2006, 1, 1, 2006, 1, 3).I32(3);
        bytes.Branch(101, 102, "1", 100).Branch(102, 104, "1", 100).Branch(201, 202, "1", 50);
        for (long long h = 0; h < 3 * 24 * trials; ++h)
            for (int b = 0; b < 3; ++b) bytes.Floats(values(b, h));
        const std::string path = (m_folder / "HourlyBranch_2006.bin").string();
        bytes.Save(path);
        return path;
    }
    // A valid request for the single day 1/1/2006; tests change a field or two to widen the range
    // or to spoil it.
    IndexRequest Request(GisFeature feature, const std::string& path) {
        IndexRequest r;
        r.feature = feature;
        r.path = path;
        r.lines = VariableMap::Fixed(4);
        r.startMonth = r.endMonth = 1;
        r.startDay = r.endDay = 1;
        r.startYear = r.endYear = 2006;
        return r;
    }
    // Reads the index from the database, because that is where the calculation leaves its result.
    double Index(int branch) {
        return m_db.Scalar("SELECT GISindex FROM Branch WHERE BranchID = ?1", {branch}).AsDouble();
    }
    bool Shown(int branch) {
        return m_db.Scalar("SELECT GIShow FROM Branch WHERE BranchID = ?1", {branch}).AsInt64() != 0;
    }
};

TEST_F(GisIndex, FlowShadowAndCongestionIndexes) {
    // Branch 1 at its rating, branch 4 at twice, branch 6 congested 6 of 24 hours.
    const std::string path = WriteFile(1, [](int b, long long h) -> std::vector<float> {
        // The flow changes sign every hour. A plain mean would be 0, so an index near 1 shows that
        // magnitudes are averaged.
        if (b == 0) return {h % 2 ? 100.f : -100.f, 2.f, 0.f, 0.f};
        if (b == 1) return {200.f, 4.f, 0.f, 0.f};
        return {0.f, -1.f, h % 4 == 0 ? 5.f : 0.f, 0.f};
    });
    std::string error;
    // The progress counts the file's 3 lines, the 24 hours read, then the 3 lines stored.
    testing::ProgressSteps steps;
    IndexRequest counted = Request(GisFeature::LineFlow, path);
    counted.progress = steps.Callback();
    ASSERT_TRUE(ComputeSolutionIndex(m_db, counted, error)) << error;
    auto expected = testing::ProgressSteps::Counting(3);
    for (const auto& step : testing::ProgressSteps::Counting(24)) expected.push_back(step);
    for (const auto& step : testing::ProgressSteps::Counting(3)) expected.push_back(step);
    EXPECT_EQ(steps.seen, expected);
    // At exactly its rating the line must stay just below 1, so the index is not the bare quotient
    // 100 / 100.
    EXPECT_LT(Index(1), 1.0);
    EXPECT_GT(Index(1), 0.999999);
    EXPECT_NEAR(Index(4), 2.0, 1e-6);
    EXPECT_TRUE(Shown(6));
    // Set-up flagged all branches, so the calculation must also clear the flag of lines the file
    // doesn't have.
    EXPECT_FALSE(Shown(2));  // not in the file
    EXPECT_FALSE(Shown(5));

    ASSERT_TRUE(ComputeSolutionIndex(m_db, Request(GisFeature::CongestionHours, path), error)) << error;
    // The third value is above 0 at h = 0, 4, 8, 12, 16 and 20: 6 of 24 hours, or 0.25.
    EXPECT_DOUBLE_EQ(Index(6), 0.25);
    EXPECT_DOUBLE_EQ(Index(1), 0.0);

    ASSERT_TRUE(ComputeSolutionIndex(m_db, Request(GisFeature::ShadowPrice, path), error)) << error;
    // Shadow prices are scaled by the largest one, here 4: 4 / 4, 2 / 4 and -1 / 4, with the sign
    // kept.
    EXPECT_DOUBLE_EQ(Index(4), 1.0);
    EXPECT_DOUBLE_EQ(Index(1), 0.5);
    EXPECT_DOUBLE_EQ(Index(6), -0.25);

    // Branch 4 at index 2: width 3, label "1.0000".
    ASSERT_TRUE(ComputeSolutionIndex(m_db, Request(GisFeature::LineFlow, path), error)) << error;
    IndexDrawOptions options;
    options.showValue = true;
    LayerSet set;
    DrawSolutionIndex(m_db, options, set);
    const auto& f = set.Find(kBranchLayer)->features;
    const auto dc = std::find_if(f.begin(), f.end(), [](const MapFeature& x) {
        return x.kind == FeatureKind::Line && x.color == RGBColor{0, 0, 0};
    });
    ASSERT_NE(dc, f.end());
    EXPECT_DOUBLE_EQ(dc->width, 3.0);
    // The value label directly follows its line in the layer, so the next feature belongs to this
    // line.
    EXPECT_EQ((dc + 1)->text, "1.0000");
}

// With a largest price of 0 there is nothing to scale by. The call still succeeds, and it clears
// the flags of the lines in the file as well.
TEST_F(GisIndex, AllShadowPricesZeroClearsEveryLine) {
    const std::string path = WriteFile(1, [](int, long long) { return std::vector<float>{10.f, 0.f, 0.f, 0.f}; });
    std::string error;
    ASSERT_TRUE(ComputeSolutionIndex(m_db, Request(GisFeature::ShadowPrice, path), error)) << error;
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM Branch WHERE GIShow <> 0").AsInt64(), 0);
}

// The case has circuit "a" and the file "A". If they didn't match, the line would be hidden and
// its index would stay at the 0.5 of the set-up, so Shown is the check that tells.
TEST_F(GisIndex, CircuitOfTheFileMatchesTheCaseWithoutRegardToCase) {
    m_db.Execute("UPDATE Branch SET CKT = 'a' WHERE BranchID = 1");
    testing::ResultBytes bytes;
    bytes.Header(2006, 1, 1, 2006, 1, 1).I32(1).Branch(101, 102, "A", 100);
    for (int h = 0; h < 24; ++h) bytes.Floats({50.f, 0.f, 0.f, 0.f});
    const std::string path = (m_folder / "HourlyBranch_2006.bin").string();
    bytes.Save(path);
    std::string error;
    ASSERT_TRUE(ComputeSolutionIndex(m_db, Request(GisFeature::LineFlow, path), error)) << error;
    EXPECT_TRUE(Shown(1));
    EXPECT_NEAR(Index(1), 0.5, 1e-6);
}

TEST_F(GisIndex, TrialThreeStartsTwoTrialsOnAndBadRequestsStoreNothing) {
    // Flow = 100 x trial in every hour of trial t, circuit "1" followed by NUL.
    const std::string path = WriteFile(3, [](int, long long h) {
        // Whole-number division gives the trial: h = 144 to 215 yields 144 / 72 + 1 = 3, a flow of
        // 300 and an index of 3 at a rating of 100. Reading from the wrong trial would give 1 or
        // 2.
        return std::vector<float>{static_cast<float>(100 * (h / 72 + 1)), 0.f, 0.f, 0.f};
    });
    IndexRequest r = Request(GisFeature::LineFlow, path);
    r.monteCarlo = true;
    r.trial = 3;
    r.endDay = 3;
    std::string error;
    ASSERT_TRUE(ComputeSolutionIndex(m_db, r, error)) << error;
    EXPECT_NEAR(Index(1), 3.0, 1e-6);

    // End before start, trial "All", a missing file: refused, the stored index kept.
    IndexRequest bad = r;
    // Each bad request starts as a copy of the good one, so it has a single fault.
    bad.startDay = 3;
    bad.endDay = 2;
    EXPECT_FALSE(ComputeSolutionIndex(m_db, bad, error));
    EXPECT_NE(error.find("before"), std::string::npos);
    bad = r;
    bad.trial = 0;
    EXPECT_FALSE(ComputeSolutionIndex(m_db, bad, error));
    bad = r;
    bad.path = (m_folder / "HourlyBranch_2007.bin").string();
    EXPECT_FALSE(ComputeSolutionIndex(m_db, bad, error));
    EXPECT_NE(error.find("HourlyBranch_2007.bin"), std::string::npos);
    // A range beyond the trial's records.
    bad = r;
    // The range now ends on 2/3/2006, while the file stops at 1/3/2006.
    bad.endMonth = 2;
    EXPECT_FALSE(ComputeSolutionIndex(m_db, bad, error));
    // Index and flag are still those of the good run, so a refused request must not change the
    // table, not even to clear it.
    EXPECT_NEAR(Index(1), 3.0, 1e-6);
    EXPECT_TRUE(Shown(1));
}

}  // namespace
}  // namespace tq::app::gis
