// Whole runs of the engine program on a congested three-bus case with LP
// commitment, with the pools' worker count taken from TQ_POOL_WORKERS: every
// result file is the same bytes for any count, and the run's closing log
// line gives the dispatch step figures with the violation rows it added.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"

namespace {

// Buses 1 (swing), 2 and 3 in a triangle; the cheap unit at bus 1, the dear
// one at bus 2, 150 MW of load at bus 3; line 1-3 rated 40 MW, so the cheap
// unit's flow is held back by a violation row in every pass.
void BuildCongestedCase(CaseBuilder& c) {
    c.SetParameter(11, "1/1/2020");
    c.SetParameter(12, "1/2/2020");
    c.SetParameter(71, "0");
    c.SetParameter(72, "0");
    c.AddRegion(1, "R1");
    c.AddLoadArea(1, "A1", 1, 150.0, 2020);
    c.AddBus(1, 3);
    c.AddBus(2, 1);
    c.AddBus(3, 1);
    c.AddBranch(1, 1, 2, 0.1);
    c.AddBranch(2, 2, 3, 0.1);
    c.AddBranch(3, 1, 3, 0.2);
    c.Exec("UPDATE Branch SET RateA = 40, RateB = 40, RateC = 40 WHERE BranchID = 3");
    c.AddBusLoad(3, "1", 150.0);
    c.AddFuel(2, "Gas", 2020, 2.0, 0);
    c.AddFuel(3, "Oil", 2020, 6.0, 0);
    c.AddThermal(10, "Cheap", 1, 2, {20, 90, 90});
    c.AddThermal(11, "Dear", 2, 3, {20, 90, 90});
    for (int key : {10, 11}) {  // no fixed O&M
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    }
}

// The figures of the "Dispatch steps:" line; rows -1 when the log has none.
struct StepLine {
    double flowSeconds = -1.0, priceSeconds = -1.0;
    long long rows = -1;
};

StepLine ReadStepLine(const std::string& log) {
    StepLine s;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::sscanf(line.c_str(), "Dispatch steps: flows %lf s, prices %lf s, %lld violation rows", &s.flowSeconds,
                    &s.priceSeconds, &s.rows);
    }
    return s;
}

}  // namespace

TEST(PoolWorkersRun, ResultsAreTheSameBytesForAnyWorkerCount) {
    // "many" is not a count: the pools keep their ten workers.
    const char* counts[] = {"10", "1", "0", "3", "many"};
    CaseRun first;
    for (const char* count : counts) {
        SCOPED_TRACE(count);
        CaseBuilder c;
        BuildCongestedCase(c);
        const CaseRun run = RunCase(TARVOLEN_PATH, c, {{"TQ_POOL_WORKERS", count}, {"TQ_PASS_FIGURES", "1"}});
        ASSERT_EQ(run.exitCode, 0) << run.log;
        EXPECT_EQ(run.log.find("Error: "), std::string::npos) << run.log;
        const StepLine steps = ReadStepLine(run.log);
        EXPECT_GT(steps.rows, 0) << run.log;
        EXPECT_GE(steps.flowSeconds, 0.0);
        EXPECT_GE(steps.priceSeconds, 0.0);
        if (count == counts[0]) {
            ASSERT_TRUE(run.files.count("HourlyBranch_2020.bin"));
            first = run;
            continue;
        }
        EXPECT_EQ(steps.rows, ReadStepLine(first.log).rows);
        ASSERT_EQ(run.files.size(), first.files.size());
        for (const auto& [name, bytes] : first.files) {
            EXPECT_TRUE(run.files.count(name) && run.files.at(name) == bytes) << name;
        }
    }
}
