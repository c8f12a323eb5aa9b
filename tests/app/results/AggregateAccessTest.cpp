// Reading aggregate hourly files written by the fixture writer, and the
// Monte Carlo statistics and reliability indices over their trials.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "ResultFixture.h"
#include "app/core/results/AggregateAccess.h"
#include "app/core/results/MonteCarloStatistics.h"

namespace tq::app {
namespace {

// Value of variable position p (1-based) of element e (0-based) in hour l of trial t.
float Cell(int t, long l, int e, int p) { return static_cast<float>(t * 10000 + l * 100 + e * 10 + p); }

class AggregateAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = (std::filesystem::temp_directory_path() /
                ("tq_aggacc_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin"))
                   .string();
        // Variables 5, 9 and 11 recorded: K 3, position 2 is "Unserved Load (MWh)".
        vars = ExpandVariables(ExpandedKind::Aggregate, "00001000101", "0", "", "");
        ASSERT_EQ(vars.values, 3);
        testing::ResultBytes b;
        b.Header(2020, 1, 1, 2020, 1, 2).I32(2);
        b.I32(1).Field("North", 20).Field("R1", 20);
        b.I32(2).Field(" South", 20).Field("R1", 20);
        for (int t = 1; t <= 3; ++t)
            for (long l = 0; l < 48; ++l)
                for (int e = 0; e < 2; ++e)
                    for (int p = 1; p <= 3; ++p) b.F32(Cell(t, l, e, p));
        b.Save(path);
    }
    void TearDown() override { std::filesystem::remove(path); }
    std::string path;
    ExpandedVariables vars;
};

TEST_F(AggregateAccessTest, RecordsTrialsAndNames) {
    AggregateFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, *AggregateKindOf(1), vars, error)) << error;
    ASSERT_EQ(file.Count(), 2);
    EXPECT_EQ(file.Elements()[0].region, "R1");
    EXPECT_EQ(file.Find("south"), 1);
    EXPECT_EQ(file.Find("West"), -1);
    std::vector<std::vector<float>> series;
    ASSERT_TRUE(ReadTrialSeries(file, 1, 9, 1, 2, 2020, 24, 3, series, error)) << error;
    ASSERT_EQ(series.size(), 3u);
    EXPECT_FLOAT_EQ(series[0][0], Cell(1, 24, 1, 2));
    EXPECT_FLOAT_EQ(series[2][23], Cell(3, 47, 1, 2));
    // An unrecorded variable reads 0.
    ASSERT_TRUE(ReadTrialSeries(file, 0, 2, 1, 1, 2020, 2, 1, series, error)) << error;
    EXPECT_FLOAT_EQ(series[0][1], 0.0f);
    // Outside the file, or past its period: refused.
    EXPECT_FALSE(ReadTrialSeries(file, 0, 9, 1, 3, 2020, 24, 1, series, error));
    EXPECT_FALSE(ReadTrialSeries(file, 0, 9, 1, 2, 2020, 25, 1, series, error));
    EXPECT_NE(error.find("pass the end"), std::string::npos) << error;
    // A trial the file does not hold: the short read names the file.
    EXPECT_FALSE(ReadTrialSeries(file, 0, 9, 1, 1, 2020, 24, 4, series, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

TEST_F(AggregateAccessTest, HistogramAndVariationOverTheFile) {
    AggregateFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, *AggregateKindOf(1), vars, error)) << error;
    std::vector<std::vector<float>> series;
    ASSERT_TRUE(ReadTrialSeries(file, 0, 11, 1, 1, 2020, 48, 3, series, error)) << error;
    std::vector<float> values;
    std::vector<long> loss, occ;
    for (const auto& trial : series) {
        mc::TrialSeries s;
        for (float x : trial) s.Add(x);
        values.push_back(mc::TrialValue(s, 11, 48));
        loss.push_back(s.lossHours);
        occ.push_back(s.occurrences);
    }
    // "Load (MWh)" is summed: trial t = 48 x (10000 t + 3) + 100 x (0 + ... + 47).
    for (int t = 1; t <= 3; ++t)
        EXPECT_FLOAT_EQ(values[static_cast<std::size_t>(t - 1)], 48.0f * (10000 * t + 3) + 100.0f * 1128);
    EXPECT_EQ(loss[0], 48);
    EXPECT_EQ(occ[0], 1);
    const mc::Histogram h = mc::ComputeHistogram(values, 11, loss, occ, 48);
    EXPECT_FLOAT_EQ(h.median, values[1]);
    EXPECT_EQ(h.counts.front(), 1);
    EXPECT_EQ(h.counts.back(), 1);
    EXPECT_EQ(h.counts[5], 1);
    EXPECT_FLOAT_EQ(mc::RunningMeans(values)[2], (values[0] + values[1] + values[2]) / 3);
}

}  // namespace
}  // namespace tq::app
