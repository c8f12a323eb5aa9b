#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "OutputFixture.h"
#include "common/BinaryWriters.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/output/writers/TQOutputAccumulator.h"

using namespace tq::results;

namespace {

std::vector<float> Block(OutputFixture& f, ResultFile file, int trial, std::uint64_t recordBytes,
                         bool monteCarlo = false) {
    const std::string bytes = f.Read(ResultFileName(file, 2013, monteCarlo));
    ResultDirectory dir;
    std::string error;
    EXPECT_TRUE(ParseResultDirectory(bytes, ResultFileInfoOf(file).directory, "summary", dir, error)) << error;
    std::vector<float> values;
    EXPECT_TRUE(ReadRecord(bytes, dir, recordBytes, static_cast<std::uint64_t>(trial), values, error)) << error;
    return values;
}

// Writes the summaries of Monte Carlo trial `trial` (the headers with the first).
void WriteTrialSummaries(TQData& d, int trial) {
    ASSERT_EQ(d.OpenOutputFiles(), 0);
    if (trial == 1) ASSERT_EQ(d.WriteOutputHeaders(), 0);
    ASSERT_EQ(d.WriteYearlySummaries(), 0);
    ASSERT_EQ(d.CloseOutputFiles(), 0);
}

}  // namespace

TEST(YearlySums, LineSumsAndAverages) {
    OutputFixture f;
    TQData& d = f.Data();
    d.TQControl.m_baseMVA = 50.0f;
    TQOutputAccumulator acc(d);
    d.m_outputAccumulator = &acc;
    acc.ResetYearlySums();
    for (int hour = 0; hour < 744; ++hour) {
        LineHour& line = acc.m_monitoredLines[0];
        line.m_flow = 1.0f;
        line.m_shadowPrice = hour < 12 ? 15.5f : (hour == 12 ? 1e-7f : 0.0f);
        line.m_congestionCost = hour < 12 ? 1000.0f : 0.0f;
        acc.accumulateYearlySums();
    }
    EXPECT_EQ(acc.m_summaryHours, 744);
    EXPECT_EQ(acc.m_lineSums[0].m_congestedHours, 12);
    d.m_year = 2013;
    ASSERT_EQ(d.OpenOutputFiles(), 0);
    ASSERT_EQ(d.WriteOutputHeaders(), 0);
    ASSERT_EQ(d.WriteYearlySummaries(), 0);
    ASSERT_EQ(d.CloseOutputFiles(), 0);
    const std::vector<float> lines = Block(f, ResultFile::SummaryBranch, 0, 2 * 5 * 4);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], 12.0f);
    EXPECT_FLOAT_EQ(lines[1], 0.012f);
    EXPECT_FLOAT_EQ(lines[2], 100.0f);  // the constant 100, not the MVA base
    EXPECT_FLOAT_EQ(lines[3], 0.25f);
    for (int k = 5; k < 10; ++k) EXPECT_EQ(lines[static_cast<std::size_t>(k)], 0.0f);  // recorded-only line
}

TEST(YearlySums, UnitsAreasAndTrials) {
    OutputFixture f;
    TQData& d = f.Data();
    d.TQControl.m_monteCarlo = true;
    TQOutputAccumulator acc(d);
    d.m_outputAccumulator = &acc;
    d.m_year = 2013;
    for (int trial = 1; trial <= 3; ++trial) {
        d.m_trial = trial;
        acc.ResetYearlySums();
        d.VirtualBidV[0].m_vbType = 2;
        d.VirtualBidV[0].m_output = 0.1f;  // a demand bid of 10 MW
        d.BusV[0].m_lmp = 10.0f * static_cast<float>(trial);
        acc.accumulateYearlySums();
        acc.accumulateYearlySums();
        ASSERT_NO_FATAL_FAILURE(WriteTrialSummaries(d, trial));
    }
    EXPECT_EQ(acc.m_unitSums[kUnitVirtualBid][0].m_energySum, -20.0f);
    // One directory, three blocks: 28 + 40 n bytes for n = 2 recorded buses.
    EXPECT_EQ(f.Read(ResultFileName(ResultFile::SummaryBus, 2013, true)).size(), 28u + 40u * 2u);
    const std::string bytes = f.Read(ResultFileName(ResultFile::SummaryBus, 2013, true));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 28 + 2 * 28;
    for (int trial = 0; trial < 3; ++trial) EXPECT_EQ(LoadFloat32LE(p + trial * 8), 10.0f * static_cast<float>(trial + 1));
    // Units: 12 values each, areas and regions 15.
    EXPECT_EQ(f.Read(ResultFileName(ResultFile::SummaryGenerator, 2013, true)).size(), 24u + 4u + 3u * 26u + 3u * 3u * 48u);
    EXPECT_EQ(f.Read(ResultFileName(ResultFile::SummaryArea, 2013, true)).size(), 24u + 4u + 2u * 44u + 3u * 2u * 60u);
}

TEST(YearlySums, LoadCongestionPaymentsOnlyForTheRegionNamedExactlyBRELK) {
    for (const char* name : {"BRELK", "brelk", "BRELK2"}) {
        OutputFixture f;
        TQData& d = f.Data();
        d.RegionV[0].m_regionName = name;
        d.m_network.m_gsf.Resize(1, 2);
        d.m_network.m_gsf.Row(0) = {0.5f, 0.25f};
        d.BranchV[0].m_gsfRow = 0;
        d.m_network.m_loadAreas.resize(3);
        d.m_network.m_loadAreas[0].m_column = 0;
        d.LoadAreaV[0].m_hourlyResult.m_servedLoad = 2.0f;
        TQOutputAccumulator acc(d);
        acc.ResetYearlySums();
        acc.m_monitoredLines[0].m_shadowPrice = 10.0f;
        acc.accumulateYearlySums();
        const double expected = std::string(name) == "BRELK" ? 0.5 * 10.0 * 200.0 : 0.0;
        EXPECT_DOUBLE_EQ(acc.m_lineSums[0].m_loadCongestionPayment[0], expected) << name;
        EXPECT_DOUBLE_EQ(d.LoadAreaV[0].m_yearlyResult.m_loadCongestionPayment, expected) << name;
    }
}

// A line's flow sum takes every hour, congested or not, and starts again
// with each trial; its other sums only the congested hours.
TEST(YearlySums, LineFlowAveragesCountEveryHourAndStartAgainEachTrial) {
    OutputFixture f;
    TQData& d = f.Data();
    d.TQControl.m_monteCarlo = true;
    TQOutputAccumulator acc(d);
    d.m_outputAccumulator = &acc;
    d.m_year = 2013;
    for (int trial = 1; trial <= 2; ++trial) {
        d.m_trial = trial;
        acc.ResetYearlySums();
        LineHour& line = acc.m_monitoredLines[0];
        const float flows[4] = {0.5f * float(trial), -0.25f, 1.0f, 0.125f};
        for (int hour = 0; hour < 4; ++hour) {
            line.m_flow = flows[hour];
            line.m_shadowPrice = hour == 1 ? 8.0f : 0.0f;  // congested in one hour only
            line.m_congestionCost = hour == 1 ? 500.0f : 0.0f;
            acc.accumulateYearlySums();
        }
        ASSERT_NO_FATAL_FAILURE(WriteTrialSummaries(d, trial));
    }
    for (int trial = 1; trial <= 2; ++trial) {
        SCOPED_TRACE(trial);
        const std::vector<float> lines = Block(f, ResultFile::SummaryBranch, trial - 1, 2 * 5 * 4, true);
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[0], 1.0f);                    // congested hours
        EXPECT_FLOAT_EQ(lines[1], 500.0f / 1e6f);     // congestion cost, M$
        const float sum = 0.5f * float(trial) + -0.25f + 1.0f + 0.125f;
        EXPECT_FLOAT_EQ(lines[2], sum * 100.0f / 4.0f);  // average flow of all four hours
        EXPECT_FLOAT_EQ(lines[3], 8.0f / 4.0f);
    }
}

// The hour count that divides the averages: the yearly sums count a written
// hour when the pumped-storage option is below 4 or the bid mark-up model is
// off; option 4 with the model on leaves it to the generator step, and a
// larger option with the model on counts it nowhere.
TEST(YearlySums, WhichHoursTheYearlySumsCount) {
    const struct {
        int psOption;
        bool bidMarkup;
        int counted;
    } cases[] = {{3, false, 1}, {3, true, 1}, {4, false, 1}, {4, true, 0}, {5, false, 1}, {5, true, 0}};
    for (const auto& c : cases) {
        OutputFixture f;
        TQData& d = f.Data();
        d.m_psOption = c.psOption;
        d.TQControl.m_bidMarkupModel = c.bidMarkup;
        TQOutputAccumulator acc(d);
        acc.ResetYearlySums();
        acc.accumulateYearlySums();
        EXPECT_EQ(acc.m_summaryHours, c.counted) << "option " << c.psOption << ", mark-up " << c.bidMarkup;
    }
}

// With the loss model on, the load congestion payments use the shift factors
// of the first loss model, or of the second when the network has a
// loss-reference bus; the area's load then leaves out its estimated losses.
TEST(YearlySums, LoadCongestionPaymentsWithTheLossModelUseTheReferenceModesTable) {
    for (int referenceBus : {0, 1}) {
        OutputFixture f;
        TQData& d = f.Data();
        d.TQControl.m_useLossModel = true;
        d.m_hasAltSwingBus = referenceBus;
        d.RegionV[0].m_regionName = "BRELK";
        d.m_network.m_gsf.Resize(1, 2);
        d.m_network.m_gsf.Row(0) = {0.9f, 0.9f};
        for (int m = 0; m < 2; ++m) {
            GSFMatrix& table = d.m_lossModels[static_cast<std::size_t>(m)].m_storedGSF;
            table.Resize(1, 2);
            table.Row(0) = {m == 0 ? 0.5f : 0.3f, 0.25f};
        }
        d.BranchV[0].m_gsfRow = 0;
        d.m_network.m_loadAreas.resize(3);
        d.m_network.m_loadAreas[0].m_column = 0;
        d.LoadAreaV[0].m_hourlyResult.m_servedLoad = 2.0f;
        d.LoadAreaV[0].m_hourlyResult.m_estimatedLosses = 7.0f;
        TQOutputAccumulator acc(d);
        acc.ResetYearlySums();
        acc.m_monitoredLines[0].m_shadowPrice = 10.0f;
        acc.accumulateYearlySums();
        const float expected = (referenceBus != 0 ? 0.3f : 0.5f) * 10.0f * 200.0f;
        EXPECT_EQ(acc.m_lineSums[0].m_loadCongestionPayment[0], expected) << referenceBus;
        EXPECT_EQ(d.LoadAreaV[0].m_yearlyResult.m_loadCongestionPayment, expected) << referenceBus;
    }
}

// A year closed before any hour was accumulated divides by zero: the
// averages are not numbers, the totals stay 0.
TEST(YearlySums, AYearWithoutHoursDividesByZero) {
    OutputFixture f;
    TQData& d = f.Data();
    TQOutputAccumulator acc(d);
    d.m_outputAccumulator = &acc;
    acc.ResetYearlySums();
    d.m_year = 2013;
    ASSERT_EQ(d.OpenOutputFiles(), 0);
    ASSERT_EQ(d.WriteOutputHeaders(), 0);
    ASSERT_EQ(d.WriteYearlySummaries(), 0);
    ASSERT_EQ(d.CloseOutputFiles(), 0);
    const std::vector<float> lines = Block(f, ResultFile::SummaryBranch, 0, 2 * 5 * 4);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], 0.0f);
    EXPECT_EQ(lines[1], 0.0f);
    EXPECT_TRUE(std::isnan(lines[2]));
    EXPECT_TRUE(std::isnan(lines[3]));
    const std::vector<float> buses = Block(f, ResultFile::SummaryBus, 0, 2 * 4);
    ASSERT_EQ(buses.size(), 2u);
    EXPECT_TRUE(std::isnan(buses[0]));
}
