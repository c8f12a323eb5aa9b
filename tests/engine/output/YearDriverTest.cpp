// An in-process year driver on the tiny fixture: pools for flows and prices,
// the accumulator, the hour writers, the summaries and the closing, the way
// the year loops call them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "OutputFixture.h"
#include "common/results/ResultFileLayout.h"
#include "engine/output/BinaryWriteBuffer.h"
#include "engine/output/writers/TQOutputAccumulator.h"
#include "engine/pipeline/FlowPools.h"
#include "engine/pipeline/PricePool.h"

using namespace tq::results;

namespace {

// Runs two days of 2013 with `workers` pool workers; when `failAtHour` is
// above 0 the branch file's stream stops taking bytes from that hour on.
// Returns the result of the closing.
int RunDays(OutputFixture& f, int workers, int failAtHour = 0) {
    TQData& d = f.Data();
    d.TQControl.m_startDate = CalendarDate(2013, 1, 1);
    d.TQControl.m_endDate = CalendarDate(2013, 1, 2);
    EXPECT_EQ(d.SetPoolWorkerCount(workers), 0);
    // One row per line and one column per bus; the loop below gives each bus the column of its own
    // position, matching the order of the injections.
    d.m_network.m_gsf.Resize(2, 3);
    d.m_network.m_gsf.Row(0) = {0.5f, -0.25f, 0.125f};
    d.m_network.m_gsf.Row(1) = {0.1f, 0.2f, -0.3f};
    for (std::size_t b = 0; b < d.BusV.size(); ++b) {
        d.BusV[b].m_injectionColumn = static_cast<int>(b);
        d.BusV[b].m_loadArea = 0;
        d.m_network.m_layout.m_injectionBuses.push_back(static_cast<int>(b));
    }
    BuildKeyIndex({1, 2, 3}, d.m_minBusID, d.m_maxBusID, d.m_busIndex);
    TQOutputAccumulator acc(d);
    d.m_outputAccumulator = &acc;
    acc.ResetYearlySums();
    std::vector<float> injections(3), flows(2);
    FlowInputs in;
    in.injections = &injections;
    in.busColumns = 3;
    d.m_lineWorkItems.clear();
    // Each task keeps the address of its element in flows, so that vector must not be resized
    // while the tasks are in use.
    for (int r = 0; r < 2; ++r) {
        LineFlowTask t;
        t.data = &d;
        t.row = r;
        t.result = &flows[static_cast<std::size_t>(r)];
        d.m_lineWorkItems.push_back(t);
    }
    // The year is part of the file names, so it is set before the files are opened.
    d.m_year = 2013;
    EXPECT_EQ(d.OpenOutputFiles(), 0);
    EXPECT_EQ(d.WriteOutputHeaders(), 0);
    int hourOfRun = 0;
    for (int day = 1; day <= 2; ++day) {
        // hourOfRun runs on across the days, from 0 to 47: a failAtHour of 10 strikes on day 1 at
        // hour 11.
        for (int hour = 1; hour <= 24; ++hour, ++hourOfRun) {
            d.m_month = 1;
            d.m_day = day;
            d.m_hour = hour;
            if (failAtHour > 0 && hourOfRun == failAtHour) {
                // Bytes still buffered for the old stream are flushed before it closes. The slot
                // then gets a read-only stream on the same path, so later writes to it fail while
                // the file itself stays in place.
                ResultFileSlot& slot = d.m_outputFiles.Slot(ResultFile::HourlyBranch);
                FlushWriteBuffer();
                std::fclose(slot.file);
                slot.file = std::fopen(slot.path.c_str(), "rb");
            }
            // The hour's dispatch, as the test sets it.
            for (int b = 0; b < 3; ++b) injections[static_cast<std::size_t>(b)] = 0.01f * static_cast<float>((hourOfRun * 7 + b * 3) % 11) - 0.05f;
            d.TGenV[0].m_output = 0.5f + 0.01f * static_cast<float>(hour);
            // The pool fills flows through the task pointers, so it has to run before the flow is
            // copied to the monitored line.
            RunDispatchFlowPool(d, in);
            acc.m_monitoredLines[0].m_flow = flows[0];
            // Hours 5, 10, 15 and 20 of each day get a nonzero dual, so the price terms below vary
            // between hours.
            acc.m_monitoredLines[0].m_dualP = hour % 5 == 0 ? 4.0f : 0.0f;
            PriceInputs prices;
            prices.systemEnergyPrice = 20.0f + static_cast<float>(hour);
            prices.referencePriceDone = true;
            prices.terms = {{0, acc.m_monitoredLines[0].m_dualP, -1}, {1, 0.5, -1}};
            RunBusPricePool(d, prices);
            acc.m_systemEnergyPrice = prices.systemEnergyPrice;
            EXPECT_EQ(acc.run(true), 0) << f.Log();
            // Expected to be 0 even after the stream was swapped: a failed write is to show only
            // in the result of the closing.
            EXPECT_EQ(d.WriteHourlyOutput(), 0);
        }
    }
    EXPECT_EQ(d.WriteYearlySummaries(), 0);
    return d.CloseOutputFiles();
}

// Keyed by file name, so two runs compare equal whatever order the directory is listed in.
std::map<std::string, std::string> Files(const OutputFixture& f) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(f.Folder().Path())) {
        files[entry.path().filename().string()] = f.Read(entry.path().filename().string());
    }
    return files;
}

}  // namespace

TEST(YearDriver, FilesAreTheSameBytesForAnyWorkerCount) {
    std::map<std::string, std::string> reference;
    // The run with 0 workers must stay first, as it supplies the reference for the others.
    for (int workers : {0, 1, 10}) {
        OutputFixture f;
        ASSERT_EQ(RunDays(f, workers), 0) << f.Log();
        const std::map<std::string, std::string> files = Files(f);
        EXPECT_EQ(files.size(), static_cast<std::size_t>(kResultFileCount));
        if (workers == 0) {
            reference = files;
            // The bound is 276 bytes, with 48 for two days of 24 hours; it keeps the comparison
            // from passing on files that hold no hourly data.
            EXPECT_GT(files.at("HourlyBus_2013.bin").size(), 24u + 4u + 2u * 28u + 48u * 4u);
        } else {
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing the binary contents of
            // every file.
            EXPECT_TRUE(files == reference) << workers << " workers";
        }
    }
}

TEST(YearDriver, AWriteFailureMidYearFailsTheRunNamingTheFile) {
    OutputFixture f;
    EXPECT_EQ(RunDays(f, 1, 10), 1);
    EXPECT_NE(f.Log().find("Error: Can't write file: " + f.Folder().File("HourlyBranch_2013.bin")), std::string::npos)
        << f.Log();
}
