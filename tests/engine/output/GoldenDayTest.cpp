// One day of a tiny case (two buses, one line, one unit) with the dispatch
// results set by the test: the hourly and summary bytes equal their
// annotated hex, and every file reads back through the reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HexFile.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/core/TQData.h"
#include "engine/core/TempFolder.h"
#include "engine/output/writers/TQOutputAccumulator.h"

using namespace tq::results;

namespace {

std::string Golden(const std::string& name) { return ReadHexFile(std::string(TQ_TEST_DATA_DIR) + "/" + name); }

}  // namespace

// Runs the write sequence of a study year: open, headers, 24 accumulated and written hours,
// summaries, close. The files are read only after closing, first against the golden bytes and then
// through the reader's own record sizes.
TEST(GoldenDay, HourlyAndSummaryBytes) {
    TempFolder folder;
    auto owner = std::make_unique<TQData>();
    TQData& d = *owner;
    ::TQControl& c = d.TQControl;
    c.m_caseFolder = folder.Path();
    c.m_startDate = CalendarDate(2013, 7, 15);
    c.m_endDate = CalendarDate(2013, 7, 15);
    c.m_saveGeneratorKey = false;
    // Clearing every flag first keeps the record layout independent of the defaults.
    for (bool& f : c.m_outputBus) f = false;
    for (bool& f : c.m_outputGenerator) f = false;
    for (bool& f : c.m_outputBranch) f = false;
    for (bool& f : c.m_outputAreaRegionZone) f = false;
    // The selection texts given to the reader below repeat these choices: ones at 0 and 4 for
    // generators, at 0 and 3 for buses, and both for branches. A change here needs the same change
    // there, and new golden files.
    c.m_outputBus[0] = c.m_outputBus[3] = true;
    c.m_outputGenerator[0] = c.m_outputGenerator[4] = true;
    c.m_outputBranch[0] = c.m_outputBranch[1] = true;
    for (int b = 0; b < 2; ++b) {
        Bus bus;
        bus.BusID = b + 1;
        bus.BaseKV = 100.0f;
        bus.Name = "B" + std::to_string(b + 1);
        bus.m_priceMonitored = 1;
        bus.m_injectionColumn = b;
        bus.m_lmp = b == 0 ? 25.0f : 30.0f;
        d.BusV.push_back(bus);
    }
    BuildKeyIndex({1, 2}, d.m_minBusID, d.m_maxBusID, d.m_busIndex);
    Branch branch;
    branch.FromBus = 1;
    branch.ToBus = 2;
    branch.CKT = "1";
    d.BranchV.push_back(branch);
    MonitoredLine line;
    // Position in BranchV, not an ID.
    line.m_branchIndex = 0;
    line.m_limit = 1.0f;
    d.m_network.m_layout.m_monitoredLines.push_back(line);
    ThermalUnit unit;
    unit.GeneratorName = "G1";
    unit.GeneratorKey = 7;
    unit.BusID = 1;
    unit.GeneratorID = "1";
    // The two dates enclose the study day, so the unit is in service for all 24 hours.
    unit.CommissionDate = OleDateTime(2000, 1, 1);
    unit.RetirementDate = OleDateTime(2050, 1, 1);
    unit.m_output = 0.4f;
    d.TGenV.push_back(unit);
    // Built once buses, line and unit are in place, since the hour loop writes straight into its
    // first monitored line and first thermal unit.
    TQOutputAccumulator acc(d);
    // d now points at a local object, so the writing calls have to happen while acc is alive.
    d.m_outputAccumulator = &acc;
    acc.ResetYearlySums();

    // Set before opening, because the files are looked up below under the year 2013.
    d.m_year = 2013;
    ASSERT_EQ(d.OpenOutputFiles(), 0);
    ASSERT_EQ(d.WriteOutputHeaders(), 0);
    for (int hour = 1; hour <= 24; ++hour) {
        d.m_month = 7;
        d.m_day = 15;
        d.m_hour = hour;
        // These assignments take the place of a solved dispatch and are repeated before each
        // accumulation. A status of 200 in both hours means no start.
        acc.m_systemEnergyPrice = 20.0f;
        acc.m_monitoredLines[0].m_flow = 0.5f;
        acc.m_monitoredLines[0].m_dualP = 2.0f;
        acc.m_units[kUnitThermal][0].m_status = 200;
        acc.m_units[kUnitThermal][0].m_previousStatus = 200;
        // Accumulation comes before writing so that the hour's results are ready. Passing true
        // also counts the hour in the yearly sums that the summaries use.
        ASSERT_EQ(acc.run(true), 0);
        ASSERT_EQ(d.WriteHourlyOutput(), 0);
    }
    ASSERT_EQ(d.WriteYearlySummaries(), 0);
    ASSERT_EQ(d.CloseOutputFiles(), 0);

    const std::string header = Golden("day_header.hex");
    const struct {
        ResultFile file;
        const char* golden;
    } cases[] = {
        {ResultFile::HourlyBus, "day_hourly_bus.hex"},
        {ResultFile::HourlyBranch, "day_hourly_branch.hex"},
        {ResultFile::HourlyGenerator, "day_hourly_generator.hex"},
        {ResultFile::SummaryBranch, "day_summary_branch.hex"},
        {ResultFile::SummaryBus, "day_summary_bus.hex"},
        {ResultFile::SummaryGenerator, "day_summary_generator.hex"},
    };
    for (const auto& k : cases) {
        // The whole file is compared, so extra bytes at the end fail as well as wrong ones.
        EXPECT_EQ(folder.Read(ResultFileName(k.file, 2013, false)), header + Golden(k.golden)) << k.golden;
    }
    // Every binary file reads back: its records fill it exactly.
    OutputSelection selection = OutputSelection::FromTexts("100010", "10010", "11", "", "", 0, 0);
    // Covers all result files, including those with no golden body above; the ones without a
    // directory are skipped.
    for (int i = 0; i < kResultFileCount; ++i) {
        const ResultFileInfo& info = ResultFileInfoAt(i);
        if (info.directory == DirectoryKind::None) continue;
        const std::string bytes = folder.Read(ResultFileName(info.file, 2013, false));
        ResultDirectory dir;
        std::string error;
        ASSERT_TRUE(ParseResultDirectory(bytes, info.directory, info.name, dir, error)) << error;
        const std::uint64_t record = RecordBytes(info.file, dir, selection);
        // Zero means the selection leaves no data for this file, which must then end right after
        // its directory.
        if (record == 0) {
            EXPECT_EQ(dir.DataOffset(), bytes.size()) << info.name;
            continue;
        }
        // A summary holds one record for the year, every other kind one per hour of the single
        // day.
        const std::uint64_t expected = info.kind == ResultFileKind::Summary ? 1u : 24u;
        EXPECT_EQ(RecordCount(dir, record), expected) << info.name;
        // Rules out a partial record or stray bytes after the last one.
        EXPECT_EQ(dir.DataOffset() + expected * record, bytes.size()) << info.name;
    }
}
