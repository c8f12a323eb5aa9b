// A short study of a lossy two-bus case with the loss model on, run in
// process through the engine's own start-up, loops, hourly driver and
// dispatch. Every solve of an hour is recorded: the day's commitment count as
// the loss model sees it, the flag that starts the loss estimates from 0, and
// the load area's delivery factor in the loss model, in the dispatch's area
// record and in the area's price.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/core/wiring/EngineLoopSteps.h"
#include "engine/core/wiring/EngineProgram.h"
#include "engine/fixtures/CaseBuilder.h"

namespace {

struct Solve {
    int day = 0, hour = 0;
    bool estimatesFromZero = false;  // TQData::m_useEstimatedLosses at the solve
    int countBefore = 0, countAfter = 0;
    double lossModelFactor = 1.0;    // the loss model's load-area factor
    double dispatchFactor = 1.0;     // the dispatch's area record
    double secondStateFactor = 1.0;  // the area's factor with the second reference bus
    double areaPriceLoss = 0.0;
    double energyPrice = 0.0;
};

class RecordingEngineSteps : public EngineLoopSteps {
public:
    int UCEDForEnergyAndAS(TQData& data) override {
        Solve s;
        s.day = data.m_day;
        s.hour = data.m_hour;
        s.estimatesFromZero = data.m_useEstimatedLosses;
        s.countBefore = data.m_hourlyState.m_dispatchCount;
        const int result = EngineLoopSteps::UCEDForEnergyAndAS(data);
        s.countAfter = data.m_hourlyState.m_dispatchCount;
        if (!data.m_network.m_loadAreas.empty()) s.lossModelFactor = data.m_network.m_loadAreas[0].m_deliveryFactor;
        if (!data.m_dispatchRecords.m_loadAreas.empty()) {
            s.dispatchFactor = data.m_dispatchRecords.m_loadAreas[0].m_deliveryFactor;
        }
        const std::vector<NetworkLoadArea>& second = data.m_network.m_states[1].m_loadAreas;
        if (!second.empty()) s.secondStateFactor = second[0].m_deliveryFactor;
        if (!data.LoadAreaV.empty()) s.areaPriceLoss = data.LoadAreaV[0].m_areaPriceLoss;
        s.energyPrice = data.m_dispatchRecords.m_systemEnergyPrice;
        solves.push_back(s);
        return result;
    }
    std::vector<Solve> solves;
};

// Two days of the smallest case with resistance on its branch, the load at
// the far bus and the loss model on; the units committed by the commitment
// pass or all committed (parameter 71). With `secondReference` a third bus
// of Type 0 hangs off bus 2 on a lossy branch of its own.
void BuildLossyCase(CaseBuilder& c, bool commitAll, bool secondReference = false) {
    c.BuildMinimalCase(2020);
    if (secondReference) {
        c.AddBus(3, 0);
        c.AddBranch(2, 2, 3, 0.01);
    }
    c.SetParameter(12, "1/2/2020");
    c.SetParameter(71, commitAll ? "1" : "0");
    c.SetParameter(401, "1");
    c.Exec("UPDATE Branch SET R = 0.02");
    c.AddBusLoad(2, "1", 100);
    for (int key : {10, 11}) {
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    }
    c.Close();
}

// The study run in process by the engine program with recording steps.
struct StudyRun {
    int exitCode = -1;
    std::string console;
    std::vector<Solve> solves;
};

StudyRun RunStudy(const CaseBuilder& c) {
    std::ostringstream console;
    SetLogConsole(&console);
    RecordingEngineSteps steps;
    const std::string database = c.DatabasePath();
    const char* argv[] = {"Tarvolen", database.c_str()};
    StudyRun run;
    run.exitCode = RunEngineProgram(2, argv, steps);
    FlushLog();
    CloseLogFile();
    SetLogConsole(nullptr);
    run.console = console.str();
    run.solves = std::move(steps.solves);
    return run;
}

}  // namespace

TEST(LossyStudy, TheDispatchPricesAreasOnTheLossModelsFactorsAndCountsTheDaysCommitments) {
    for (const bool commitAll : {false, true}) {
        SCOPED_TRACE(commitAll ? "all committed" : "commitment pass");
        CaseBuilder c;
        BuildLossyCase(c, commitAll);
        const StudyRun run = RunStudy(c);
        ASSERT_EQ(run.exitCode, 0) << run.console;

        // The first hour of the study is solved twice: first with the loss
        // estimates started from 0, then again with the loss model's losses.
        ASSERT_EQ(run.solves.size(), 49u);
        EXPECT_TRUE(run.solves[0].estimatesFromZero);
        EXPECT_FALSE(run.solves[1].estimatesFromZero);
        EXPECT_EQ(run.solves[1].hour, 1);

        int previousDay = 0;
        for (std::size_t k = 0; k < run.solves.size(); ++k) {
            const Solve& s = run.solves[k];
            SCOPED_TRACE("day " + std::to_string(s.day) + " hour " + std::to_string(s.hour) + " solve " +
                         std::to_string(k));
            const bool firstOfDay = s.day != previousDay;
            previousDay = s.day;
            // The daily update starts each day's count from 0; every
            // commitment pass raises it, and with all units committed none runs.
            if (commitAll) {
                EXPECT_EQ(s.countAfter, 0);
            } else {
                if (firstOfDay) {
                    EXPECT_EQ(s.countBefore, 0);
                } else {
                    EXPECT_GT(s.countBefore, 0);
                }
                EXPECT_GT(s.countAfter, s.countBefore);
            }
            if (s.day == 1 && s.hour == 1) continue;
            // From the second hour on the area's factor is above 1 (its load
            // lies at the receiving end of the lossy branch), and the dispatch
            // and its area price read the loss model's factor.
            EXPECT_GT(s.lossModelFactor, 1.0 + 1e-4);
            EXPECT_FLOAT_EQ(static_cast<float>(s.dispatchFactor), static_cast<float>(s.lossModelFactor));
            EXPECT_NEAR(s.areaPriceLoss, (s.dispatchFactor - 1.0) * 2.0 * s.energyPrice, 1e-6 * std::fabs(s.energyPrice));
        }
    }
}

// With a second reference bus the economic dispatch prices on that bus's
// set: the swap must bring the factors the hour's update computed on the
// second network state, not the ones kept at start-up (all 1).
TEST(LossyStudy, ThePricingReferenceSetCarriesTheHoursFactors) {
    CaseBuilder c;
    BuildLossyCase(c, false, true);
    const StudyRun run = RunStudy(c);
    ASSERT_EQ(run.exitCode, 0) << run.console;
    ASSERT_EQ(run.solves.size(), 49u);
    for (std::size_t k = 2; k < run.solves.size(); ++k) {
        const Solve& s = run.solves[k];
        SCOPED_TRACE("day " + std::to_string(s.day) + " hour " + std::to_string(s.hour));
        EXPECT_GT(std::fabs(s.secondStateFactor - 1.0), 1e-5);
        EXPECT_GT(std::fabs(s.secondStateFactor - s.lossModelFactor), 1e-5);
        // The area is priced on the second state's factor; the dispatch's
        // own record keeps the first loss model's.
        EXPECT_NEAR(s.areaPriceLoss, (s.secondStateFactor - 1.0) * 2.0 * s.energyPrice, 1e-6 * std::fabs(s.energyPrice));
        EXPECT_FLOAT_EQ(static_cast<float>(s.dispatchFactor), static_cast<float>(s.lossModelFactor));
    }
}
