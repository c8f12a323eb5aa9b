// The map view on a real run: the RTS-GMLC case over three days with every
// bus price-monitored, run by the engine program; the line flow index
// against the hourly branch results, the drawn lines inside the system's
// box, and a contour of the LMP at one hour through the real calculator.
// Slow: it runs only with TQ_SLOW_TESTS=1 (ctest entry app_gis_rts, label
// "slow") and is skipped without the public data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/core/gis/Contour.h"
#include "app/core/gis/ContourData.h"
#include "app/core/gis/Maintenance.h"
#include "app/core/gis/MapLayers.h"
#include "app/core/gis/SolutionIndex.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/fixtures/RtsCase.h"

namespace tq::app::gis {
namespace {

namespace fs = std::filesystem;

TEST(GisRtsSlow, IndexLinesAndContourOfARealRun) {
    const char* slow = std::getenv("TQ_SLOW_TESTS");
    if (!slow || std::string(slow) != "1") GTEST_SKIP() << "slow: set TQ_SLOW_TESTS=1";
    const std::string data = RtsDataFolder();
    if (!fs::is_directory(data + "/SourceData")) GTEST_SKIP() << "RTS-GMLC data not found at " << data;
    const fs::path root = fs::temp_directory_path() / ("tq_gis_rts_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "work");
    const std::string rts = (root / "rts").string();
    const ProgramOutcome built =
        BuildRtsCase(root.string(), rts + "/", data, {"--start", "1/1/2020", "--end", "1/3/2020"});
    ASSERT_EQ(built.exitCode, 0) << built.console;
    {
        db::Connection c(rts + "/TQ Case Template.mdb");
        // The three days with the case's 138 and 230 kV classes ticked draw
        // every line of the case.
        MaintenanceOptions mtn;
        mtn.checks = VoltageChecks{false, false, false, true, true, false};
        mtn.from = OleDateTime(2020, 1, 1);
        mtn.to = OleDateTime(2020, 1, 3);
        LayerSet ticked;
        EXPECT_EQ(DrawMaintenance(c, mtn, ticked), c.Scalar("SELECT COUNT(*) FROM Branch").AsInt64());
        c.Execute("UPDATE Bus SET ClearingPriceMonitored = -1");
    }
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, rts, {rts + "/TQ Case Template.mdb"});
    ASSERT_EQ(run.exitCode, 0) << run.console;
    db::Connection db(rts + "/TQ Case Template.mdb");

    // "Update Index": the line flow index of the three days.
    const StudySettings line = StudySettings::Read(rts, ElementKind::Line);
    IndexRequest r;
    r.feature = GisFeature::LineFlow;
    r.path = line.HourlyPath(2020);
    r.lines = line.map;
    r.startMonth = r.endMonth = 1;
    r.startDay = 1;
    r.endDay = 3;
    r.startYear = r.endYear = 2020;
    std::string error;
    ASSERT_TRUE(ComputeSolutionIndex(db, r, error)) << error;
    ResultFileAccess hourly;
    ASSERT_TRUE(hourly.OpenHourly(r.path, ElementKind::Line, line.map.values, error)) << error;
    const auto& entries = hourly.Directory().branches;
    ASSERT_GT(entries.size(), 100u);
    int sampled = 0;
    for (std::size_t i = 0; i < entries.size(); i += 17) {
        std::vector<float> flows;
        ASSERT_TRUE(hourly.ReadSeries(static_cast<std::int64_t>(i), line.map.Position(1), 0, 72, flows, error)) << error;
        double sum = 0;
        for (float f : flows) sum += std::fabs(f);
        const double expected = sum / 72.0 / (entries[i].rating + 0.000001);
        const auto& b = entries[i].branch;
        const double stored =
            db.Scalar("SELECT GISindex FROM Branch WHERE FromBus = ?1 AND ToBus = ?2 AND CKT = ?3",
                      {static_cast<long long>(b.fromBus), static_cast<long long>(b.toBus), b.circuit})
                .AsDouble();
        EXPECT_NEAR(stored, expected, 1e-9 + 1e-5 * expected) << b.fromBus << "-" << b.toBus;
        ++sampled;
    }
    EXPECT_GT(sampled, 5);

    // The flagged lines of every voltage class lie inside the system's box
    // (its buses span longitudes -118.9 .. -113.1, latitudes 32.8 .. 36.4).
    IndexDrawOptions options;
    options.checks.fill(true);
    LayerSet layers;
    EXPECT_GT(DrawSolutionIndex(db, options, layers), 100);
    int points = 0;
    for (const MapFeature& f : layers.Find(kBranchLayer)->features) {
        if (f.kind != FeatureKind::Line) continue;
        for (const MapPoint& p : f.points) {
            EXPECT_TRUE(p.x > -119 && p.x < -113 && p.y > 32 && p.y < 37) << p.x << ", " << p.y;
            ++points;
        }
    }
    EXPECT_GT(points, 200);

    // "Get data": the LMP of 1 January 2020, hour 12; "Draw" with the real calculator.
    std::vector<GisBus> buses = ReadGisBusList(db);
    ASSERT_EQ(buses.size(), 73u);
    const StudySettings bus = StudySettings::Read(rts, ElementKind::Bus);
    BusValueRequest v;
    v.path = bus.HourlyPath(2020);
    v.map = bus.map;
    v.variable = 1;
    v.start = v.end = OleDateTime(2020, 1, 1);
    v.hour = 12;
    ASSERT_TRUE(CollectBusValues(buses, v, error)) << error;
    std::ofstream(fs::path(rts) / kBusValueFile) << BusValueFileText(buses);
    std::vector<double> values;
    for (const GisBus& b : buses) values.push_back(b.value);
    ColorRamp ramp;
    const auto breaks = BreakpointsFromValues(values);
    std::copy(breaks.begin(), breaks.end(), ramp.values.begin());
    const std::string work = (root / "work").string();
    std::ofstream(fs::path(work) / kGridColorFile) << GridColorConfigText(ramp);
    const ProgramOutcome drawn = RunProgram(DORIMBLE_PATH, work, {work, rts, "0.04", "5000", "5"});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.console;
    std::vector<ContourBusEntry> squares;
    MapLayer contour = ReadContourLayer(work + "/" + kCellFile, work + "/" + kBusColorFile, 25, 0.04, squares);
    contour.name = kContourLayer;
    SaveLayer(rts + "/" + kContourLayer, contour);
    const MapLayer saved = LoadLayer(rts + "/" + kContourLayer);
    EXPECT_EQ(squares.size(), 73u);
    ASSERT_GT(saved.features.size(), 73u);  // cells, then the 73 bus squares
    EXPECT_EQ(saved.features, contour.features);
    db.Close();
    fs::remove_all(root);
}

}  // namespace
}  // namespace tq::app::gis
