/*
 * Tests a hydrothermal scheduler and its companion that groups thermal units into blocks. The
 * schedule tests write a complete set of input files into a temporary folder with the
 * application's own text builders, solve, and parse the solution with the application's reader.
 * They then recompute storage and area balances from the flows read back, so a wrong flow, storage
 * or thermal value shows up as an imbalance. The block tests call the grouping directly and also
 * start the built program on a file. In both modes the folder is the first argument, and the next
 * one selects scheduling (0) or block forming (1).
 */
#include "tools/selvane/Selvane.h"

#include "app/core/hydrothermal/CoordinationFiles.h"
#include "app/core/shell/ChildProcess.h"
#include "engine/core/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <sstream>

using namespace tq::app::hydro;
using tq::selvane::FormBlocks;
using tq::selvane::Run;

namespace {

// Runs the program in-process, putting the folder in front of the given arguments. Standard output
// is dropped; errText, when given, is overwritten with this run's error text rather than appended
// to.
int RunIn(const TempFolder& dir, std::vector<std::string> args, std::string* errText = nullptr) {
    args.insert(args.begin(), dir.Path());
    std::ostringstream out, err;
    int rc = Run(args, out, err);
    if (errText) *errText = err.str();
    return rc;
}

// perType is indexed without a check, so it must hold at least kNumHydroTypes series, in the order
// of the type index. Inflow comes first and head second.
PlantStageData Data(long id, const std::string& name, std::vector<std::vector<float>> perType) {
    PlantStageData p;
    p.PlantID = id;
    p.PlantName = name;
    for (int k = 0; k < kNumHydroTypes; ++k) p.Values[k] = perType[k];
    return p;
}

// One area, one plant (head 100 ft, efficiency 1, inflow 1 kcfs, storage
// 100 kaf at both ends), two days of 4,100 and 3,800 MWh, a 3,900 MWh/day
// block at 20 $/MWh and a 10,000 MWh/day block at 50 $/MWh.
void WriteTwoDayCase(const TempFolder& dir) {
    dir.Write("Selvane_SimuControl.txt", SimuControlText(Horizon::MidTerm, false, false));
    dir.Write("Selvane_StageDuration.csv", StageDurationText(Horizon::MidTerm, {1, 1}));
    // Block capacities are in MW while the loads here are MWh per day: 162.5 MW x 24 h gives the
    // 3,900 MWh/day block.
    std::vector<ThermalBlock> blocks = {{1, 1, 162.5f, 20}, {2, 1, 10000.0f / 24, 50}};
    dir.Write("Selvane_SysInfoPara.csv", SysInfoText({1}, {{1, 1}}, blocks));
    dir.Write("Selvane_AreaLoad.csv", AreaLoadText(Horizon::MidTerm, {{1, {4100, 3800}}}, 2));
    dir.Write("Selvane_HydroPlant.csv",
              HydroPlantText({{1, 10, 0, true, 100, true, 100, 1, 1, 0}}));
    dir.Write("Selvane_Thermal.csv", ThermalText(Horizon::MidTerm, blocks, {1, 1}));
    dir.Write("Selvane_StageData.csv",
              MidtermStageDataText({Data(1, "Dam", {{1, 1}, {100, 100}, {1000, 1000}, {0, 0},
                                                    {100, 100}, {0, 0}})},
                                   2));
}

// The 0.0 start value makes the sum run in double; an integer 0 would truncate after every
// addition.
double Sum(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

}  // namespace

TEST(SelvaneSchedule, TwoDayCaseReachesTheKnownOptimum) {
    TempFolder dir;
    WriteTwoDayCase(dir);
    auto r = tq::selvane::SolveSchedule(dir.Path());
    // Equal start and end storage leaves two days of 1 kcfs to release: 2 x 0.0847 x 100 x 24 =
    // 406.56 MWh. The remaining 7,900 - 406.56 = 7,493.44 MWh at 20 $/MWh costs 149,868.8 $. Day 1
    // needs at least 200 MWh of hydro to keep the dear block idle, which this water covers.
    EXPECT_NEAR(r.Objective, 149868.8, 0.01);

    auto read = ReadSolutionText(r.SolutionText, 2, 1, 0, 2);
    ASSERT_TRUE(read.Complete) << read.Problem;
    ASSERT_TRUE(StoresFilled(read.Stores, 2));
    const auto& s = read.Stores;
    EXPECT_EQ(Sum(s.Thermal[1].Values), 0.0);  // the 50 $ block stays idle
    const double load[2] = {4100, 3800};
    double v = 100;
    for (int t = 0; t < 2; ++t) {
        // Power in MW is 0.0847 x flow in kcfs x head in ft x efficiency; the 24 turns it into the
        // day's MWh.
        double hydro = 0.0847 * s.Outflow[0].Values[t] * 100 * 1 * 24;
        EXPECT_NEAR(s.Thermal[0].Values[t] + hydro, load[t], 1e-3) << "day " << t + 1;
        EXPECT_LE(s.Thermal[0].Values[t], 3900 + 1e-6);
        // One kcfs for an hour is 3.6 million cubic feet and one kaf is 43.56 million, so a day at
        // 1 kcfs moves about 1.98 kaf. The running total also catches errors that build up over
        // the stages.
        v += (1 - s.Outflow[0].Values[t] - s.Spillage[0].Values[t]) * 24 * 3.6 / 43.56;
        EXPECT_NEAR(s.Storage[0].Values[t], v, 1e-3);
    }
    EXPECT_NEAR(s.Storage[0].Values[1], 100, 1e-3);
    EXPECT_NE(r.SolutionText.find("Water Continuity Epsilon,0\r\nEnergy Balance Epsilon,0\r\n"),
              std::string::npos);
}

// Two areas joined by a limited exchange, an upstream and a downstream plant
// with a two-hour cascading delay, one short-term day.
TEST(SelvaneSchedule, ShortTermCascadeWithDelayKeepsWaterAndEnergyBalance) {
    TempFolder dir;
    dir.Write("Selvane_SimuControl.txt", SimuControlText(Horizon::ShortTerm, true, true));
    dir.Write("Selvane_StageDuration.csv", StageDurationText(Horizon::ShortTerm, {}));
    std::vector<ThermalBlock> blocks = {{1, 1, 300, 10}, {2, 2, 250, 80}};
    dir.Write("Selvane_SysInfoPara.csv", SysInfoText({1, 2}, {{1, 1}, {2, 2}}, blocks));
    std::vector<double> load1(24), load2(24);
    // Area 1 climbs from 200 to 315 MW, past its 300 MW block in the last three hours. Area 2 runs
    // from 150 to 260 MW twice, past its 250 MW block at each peak. Thermal alone therefore cannot
    // serve either area all day.
    for (int h = 0; h < 24; ++h) {
        load1[h] = 200 + 5 * h;
        load2[h] = 150 + (h % 12) * 10;
    }
    dir.Write("Selvane_AreaLoad.csv", AreaLoadText(Horizon::ShortTerm, {{1, load1}, {2, load2}}, 24));
    // The limits checked below come from these rows: outflow at most 8 for the upper plant and at
    // least 0.5 for the lower, hourly changes of 2 and 3, and end storages of 48 and 30.
    dir.Write("Selvane_HydroPlant.csv", HydroPlantText({{1, 8, 0, true, 50, true, 48, 0.9, 1, 2},
                                                        {2, 6, 0.5, true, 30, true, 30, 0.85, 2, 3}}));
    dir.Write("Selvane_Thermal.csv", ThermalText(Horizon::ShortTerm, blocks, {}));
    auto hourly = [](float v) { return std::vector<float>(24, v); };
    dir.Write("Selvane_StageData.csv",
              ShortTermStageDataText({Data(1, "Upper", {hourly(3), hourly(120), hourly(60), hourly(10),
                                                        hourly(20), hourly(0)}),
                                      Data(2, "Lower", {hourly(1), hourly(80), hourly(40), hourly(5),
                                                        hourly(20), hourly(0)})}));
    dir.Write(kCascadeFile, CascadeFileText({{"Lower", 2, "Upper", 1, "1", "2"}}));
    dir.Write(kExchangeFile, ExchangeFileText({{"A", 1, "B", 2, "1", "60", "1", "1", "0.5"}}));

    ASSERT_EQ(RunIn(dir, {"0", "10", "0"}), 0);
    const std::string first = dir.Read(kSolutionFile);
    ASSERT_EQ(RunIn(dir, {"0", "10", "0"}), 0);
    EXPECT_EQ(dir.Read(kSolutionFile), first);  // same inputs, same bytes

    auto read = ReadSolutionText(first, 2, 2, 1, 24);
    ASSERT_TRUE(read.Complete) << read.Problem;
    ASSERT_TRUE(StoresFilled(read.Stores, 24));
    const auto& s = read.Stores;
    const double k = 3.6 / 43.56;
    double v1 = 50, v2 = 30;
    for (int t = 0; t < 24; ++t) {
        const double q1 = s.Outflow[0].Values[t], s1 = s.Spillage[0].Values[t];
        const double q2 = s.Outflow[1].Values[t], s2 = s.Spillage[1].Values[t];
        v1 += (3 - q1 - s1) * k;
        // Both outflow and spillage of the upper plant reach the lower one two hours later: hour 3
        // receives what left in hour 1. Nothing arrives in hours 1 and 2, and releases of the last
        // two hours do not arrive within the day.
        double upstream = t >= 2 ? s.Outflow[0].Values[t - 2] + s.Spillage[0].Values[t - 2] : 0.0;
        v2 += (1 - q2 - s2 + upstream) * k;
        EXPECT_NEAR(s.Storage[0].Values[t], v1, 1e-3) << "hour " << t + 1;
        EXPECT_NEAR(s.Storage[1].Values[t], v2, 1e-3) << "hour " << t + 1;
        EXPECT_GE(q2, 0.5 - 1e-6);
        EXPECT_LE(q1, 8 + 1e-6);
        // The first hour has no predecessor to compare with. The change limit is checked on
        // outflow alone, not on spillage.
        if (t > 0) {
            EXPECT_LE(std::fabs(q1 - s.Outflow[0].Values[t - 1]), 2 + 1e-6);
            EXPECT_LE(std::fabs(q2 - s.Outflow[1].Values[t - 1]), 3 + 1e-6);
        }
        // A positive transfer leaves area 1 and enters area 2, hence the opposite signs in the two
        // balances below.
        const double x = s.Transfer[0].Values[t];
        EXPECT_LE(x, 60 * 0.5 + 1e-6);  // upper limit x short-term CF
        EXPECT_EQ(s.Transfer[0].ID, 1);
        EXPECT_EQ(s.Transfer[0].ToID, 2);
        const double h1 = 0.0847 * q1 * 120 * 0.9, h2 = 0.0847 * q2 * 80 * 0.85;
        EXPECT_NEAR(s.Thermal[0].Values[t] + h1 - x, load1[t], 1e-3) << "hour " << t + 1;
        EXPECT_NEAR(s.Thermal[1].Values[t] + h2 + x, load2[t], 1e-3) << "hour " << t + 1;
    }
    // The upper plant must end 2 kaf below its start, so besides its 72 kcfs-hours of inflow it
    // releases 2 x 43.56 / 3.6 = 24.2 more.
    EXPECT_NEAR(s.Storage[0].Values[23], 48, 1e-3);
    EXPECT_NEAR(s.Storage[1].Values[23], 30, 1e-3);
    EXPECT_NE(first.find("Energy Balance Epsilon,0\r\n"), std::string::npos);
}

TEST(SelvaneSchedule, BadInputExitsOneNamingFileAndLine) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::string expected;
    } cases[] = {
        {"hydro line of 8 fields", "Selvane_HydroPlant.csv", "head\r\n1,10,0,100,100,1,1,0\r\n",
         "Selvane_HydroPlant.csv, line 2"},
        {"non-number in the load", "Selvane_AreaLoad.csv", "AreaID\r\n1,4100,lots,\r\n",
         "Selvane_AreaLoad.csv, line 2"},
        {"short thermal line", "Selvane_Thermal.csv", "head\r\n1,1,20,3900\r\n",
         "Selvane_Thermal.csv, line 2"},
    };
    for (const auto& c : cases) {
        // A fresh folder per case keeps the check for an absent solution file independent of the
        // other cases.
        TempFolder dir;
        WriteTwoDayCase(dir);
        dir.Write(c.file, c.text);
        std::string err;
        EXPECT_EQ(RunIn(dir, {"0", "10", "0"}, &err), 1) << c.name;
        EXPECT_NE(err.find(c.expected), std::string::npos) << c.name << ": " << err;
        EXPECT_FALSE(dir.Exists(kSolutionFile)) << c.name;
    }
    // With no input at all, scheduling names the control file, and block forming must also exit
    // with 1.
    TempFolder empty;
    std::string err;
    EXPECT_EQ(RunIn(empty, {"0", "10", "0"}, &err), 1);
    EXPECT_NE(err.find("Selvane_SimuControl.txt"), std::string::npos);
    EXPECT_EQ(RunIn(empty, {"1", "0", "1"}, &err), 1);
}

// CF is a percentage, so the six units carry 80 + 100 + 50 + 270 + 60 + 72 = 632 MW derated, which
// every grouping must preserve. Asking for 10 blocks yields 6, one per unit at most.
TEST(SelvaneBlocks, AtMostBBlocksCarryingTheDeratedTotal) {
    std::vector<tq::selvane::ThermalUnit> units = {
        {100, 80, 30}, {200, 50, 10}, {50, 100, 20}, {300, 90, 40}, {80, 75, 10}, {120, 60, 25}};
    double total = 0;
    for (const auto& u : units) total += u.Capacity * u.CF / 100;
    for (int b : {1, 2, 3, 6, 10}) {
        auto blocks = FormBlocks(units, b);
        ASSERT_EQ(blocks.size(), std::min<size_t>(b, units.size())) << b;
        double sum = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            sum += blocks[i].Capacity;
            if (i) {
                EXPECT_GE(blocks[i].Cost, blocks[i - 1].Cost) << b;  // cheapest first
            }
        }
        EXPECT_NEAR(sum, total, 1e-9) << b;
    }
    // 50 MW at 10 and 100 MW at 40 average to 30. Weighting by rated capacity would give 25, so
    // the two rules cannot be confused.
    auto one = FormBlocks({{100, 50, 10}, {100, 100, 40}}, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].Cost, (50 * 10 + 100 * 40) / 150.0, 1e-9);  // weighted by derated MW
    EXPECT_TRUE(FormBlocks({}, 3).empty());
}

TEST(SelvaneBlocks, ProgramWritesPairsFromTheAggregationFile) {
    TempFolder dir;
    dir.Write("AggragThermal_HYLT.DAT", "100,80,30\r\n200,50,10\r\n50,100,20\r\n300,90,40\r\n");
    auto result = tq::app::RunAndCapture({SELVANE_PATH, dir.Path(), "1", "3", "1"}, 30000);
    ASSERT_TRUE(result.started) << result.error;
    ASSERT_EQ(result.exitCode, 0) << result.output;
    auto lines = SplitLines(dir.Read("AggrgedTH_HYST.DAT"));
    ASSERT_EQ(lines.size(), 3u);
    double sum = 0;
    // The first field of each output line is the block's derated capacity; the three must add up
    // to the 500 MW of the four input units.
    for (const auto& l : lines) sum += std::stod(SplitFields(l)[0]);
    EXPECT_NEAR(sum, 80 + 100 + 50 + 270, 1e-9);

    // A single non-numeric field in a later row is enough to make the whole run fail.
    dir.Write("AggragThermal_HYLT.DAT", "100,80,30\r\n200,x,10\r\n");
    result = tq::app::RunAndCapture({SELVANE_PATH, dir.Path(), "1", "3", "1"}, 30000);
    EXPECT_EQ(result.exitCode, 1);
}
