/*
 * Checks the text rows that AppendMonteCarloRows adds to two reports, the load shedding summary
 * and the random outage listing. McCase builds a tiny case in memory, opens both reports in a
 * temporary folder and creates the accumulator over that data. A test then sets the hour's results
 * by hand, appends once and reads the rows back through Report. Results are per unit on a base of
 * 100 MVA, so 0.005 stands for 0.5 MW in the reports.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/RunFiles.h"
#include "engine/core/TQData.h"
#include "engine/core/TempFolder.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

// Members are destroyed in reverse order: the accumulator goes before the data it was built on,
// and the folder goes last, after the run files.
struct McCase {
    TempFolder folder;
    TQData d;
    RunFiles files;
    std::unique_ptr<TQOutputAccumulator> acc;

    explicit McCase(int lines = 1) {
        d.TQControl.m_monteCarlo = true;
        d.TQControl.m_baseMVA = 100.0f;
        d.m_trial = 2;
        d.m_year = 2012;
        d.m_month = 7;
        d.m_day = 15;
        // Hour 14 is printed as 13 in the expected rows.
        d.m_hour = 14;
        for (int b = 0; b < 2; ++b) {
            Bus bus;
            bus.BusID = b + 1;
            bus.Name = "Bus" + std::to_string(b + 1);
            bus.m_loadArea = 0;
            d.BusV.push_back(bus);
        }
        for (int l = 0; l < lines; ++l) {
            Branch branch;
            branch.m_fromBusIndex = 0;
            branch.m_toBusIndex = 1;
            branch.CKT = std::to_string(l + 1);
            d.BranchV.push_back(branch);
            MonitoredLine line;
            line.m_branchIndex = l;
            d.m_network.m_layout.m_monitoredLines.push_back(line);
        }
        LoadArea area;
        area.m_loadAreaName = "A1";
        d.LoadAreaV.push_back(area);
        d.m_runFiles = &files;
        files.OpenReport(RunFiles::LoadSheddingSummaryMC, folder.Path());
        files.OpenReport(RunFiles::RandomOutageSummaryMC, folder.Path());
        // Created last, because the tests index its buses and monitored lines straight away; the
        // case must have its elements by then.
        acc = std::make_unique<TQOutputAccumulator>(d);
    }
    // Rows after the header line.
    std::string Report(RunFiles::Report report) {
        // The reports are closed before reading so that buffered rows are on disk. No rows can be
        // appended after the first call.
        files.CloseAll();
        const std::string text = folder.Read(RunFiles::ReportFileName(report));
        // Without any newline, npos + 1 wraps to 0 and the whole text is returned.
        return text.substr(text.find('\n') + 1);
    }
};

}  // namespace

// 0.5 MW is above the flag's threshold of 0.1 MW, yet the summary row shows 0 and names no area.
// The flag is set by hand as no bus step runs here.
TEST(MonteCarloRows, HalfAMegawattShedRaisesTheFlagButOnlyTheListingShowsIt) {
    McCase c;
    c.acc->m_buses[0].m_unservedLoad = 0.005f;
    c.d.LoadAreaV[0].m_hourlyResult.m_unservedLoad = 0.005f;
    c.acc->m_loadShedThisHour = true;  // as the bus step raises it above 0.001 pu
    c.acc->AppendMonteCarloRows(false);
    const std::string row = c.Report(RunFiles::LoadSheddingSummaryMC);
    EXPECT_EQ(row.rfind("2,2012-7-15,13,0,,0,,0,,,,,", 0), 0u) << row;
    EXPECT_EQ(row.find("A1"), std::string::npos);
    const std::string listing = c.Report(RunFiles::RandomOutageSummaryMC);
    EXPECT_EQ(listing, ",2012-7-15,13,BUS:,[1_Bus1: 0.5],\n,,,LOADAREA:,[A1: 0.5],\n");
}

TEST(MonteCarloRows, AreasAboveOneMegawattAndTheLargestShadowPrices) {
    McCase c(20);
    c.d.LoadAreaV[0].m_hourlyResult.m_unservedLoad = 0.12f;
    c.acc->m_loadShedThisHour = true;
    for (int l = 0; l < 20; ++l) c.acc->m_monitoredLines[static_cast<std::size_t>(l)].m_shadowPrice = static_cast<float>(l);
    c.acc->m_monitoredLines[3].m_shadowPrice = -19.0f;  // ties with line 20, inserted earlier
    c.acc->AppendMonteCarloRows(false);
    const std::string row = c.Report(RunFiles::LoadSheddingSummaryMC);
    EXPECT_NE(row.find(",12,[A1: 12.],"), std::string::npos) << row;
    // Prices are ranked by magnitude and printed without sign: -19 on circuit 4 comes out as 19,
    // behind its tie on circuit 20 and ahead of 18.
    EXPECT_NE(row.find("[Bus1_Bus2_20: 19.][Bus1_Bus2_4: 19.][Bus1_Bus2_19: 18.]"), std::string::npos) << row;
    // Eleven entries at the most.
    std::size_t entries = 0;
    // Nineteen of the twenty lines have a nonzero price, so the cap is what limits the count.
    for (std::size_t at = row.find("[Bus1_Bus2_"); at != std::string::npos; at = row.find("[Bus1_Bus2_", at + 1)) ++entries;
    EXPECT_EQ(entries, 11u);
}

// The load shed flag is left alone, so the summary has no row, while the listing still prints its
// bus and area labels with nothing after them.
TEST(MonteCarloRows, ATransmissionOutageAloneWritesOnlyTheListing) {
    McCase c;
    c.d.TQControl.m_mcVariables[1] = true;
    TransOutageEvent e;
    e.m_name = "Corridor";
    e.m_state = 0;
    c.d.TransOutageEventV.push_back(e);
    c.acc->AppendMonteCarloRows(true);
    EXPECT_EQ(c.Report(RunFiles::LoadSheddingSummaryMC), "");
    EXPECT_EQ(c.Report(RunFiles::RandomOutageSummaryMC),
              ",2012-7-15,13,BUS:,\n,,,LOADAREA:,\n,,,TRANS OUTAGE:,[Corridor],\n");
}
