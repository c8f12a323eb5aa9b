// The emission iteration's passes on recording stand-ins: the pass lines,
// result files only in regular passes, the completion line, the marginal-rate
// pass, the iteration limit with its warning, and a failing step.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/Log.h"
#include "engine/core/EmissionIterationSteps.h"
#include "engine/core/TQData.h"
#include "engine/core/TempFolder.h"
#include "engine/loops/RecordingSteps.h"
#include "TestFiles.h"

namespace {

// Converges at the end of pass `convergeAt` (1-based) or at the limit.
class RecordingEmission final : public EmissionIterationSteps {
public:
    // Compared with the pass just finished, so 2 means pass 1 is not converged and pass 2 is. A
    // value above the limit, such as 9, leaves the end of the year to the limit alone.
    int convergeAt = 2;
    int limit = 5;
    std::string failing;
    std::vector<std::string> calls;
    // StartYear sets it to 0 and FinishPass raises it, so during a pass it still holds the number
    // of passes already finished.
    int iteration = 0;
    // Counts over the whole run: StartYear does not clear it, so a marginal-rate pass adds its
    // hours to those of the regular passes.
    int hours = 0;

    int SaveIterationState(TQData&) override { return Call("SaveIterationState"); }
    int RestoreIterationState(TQData&) override { return Call("RestoreIterationState"); }
    int SaveMERBaseState(TQData&) override { return Call("SaveMERBaseState"); }
    int RestoreMERBaseState(TQData&) override { return Call("RestoreMERBaseState"); }
    int StartYear(TQData&) override {
        iteration = 0;
        return Call("StartYear");
    }
    int ResetAccumulators(TQData&) override { return Call("ResetAccumulators"); }
    int PerturbLoadForMER(TQData&, int) override { return Call("PerturbLoadForMER"); }
    // Counts without going through Call, so the hourly calls do not swamp the sequence in `calls`.
    // For the same reason `failing` cannot select this step.
    int AccumulateHourlyEmission(TQData&) override {
        ++hours;
        return 0;
    }
    // Sets `converged` before Call decides the return value, so the flag is filled in even when
    // this step is told to fail. With convergeAt 9 and limit 3, passes 1 and 2 give false and pass
    // 3 gives true.
    int FinishPass(TQData&, bool& converged) override {
        ++iteration;
        converged = iteration >= convergeAt || iteration == limit;
        return Call("FinishPass");
    }
    int UpdateCostAdders(TQData&) override { return Call("UpdateCostAdders"); }
    int StoreBaseEmission(TQData&) override { return Call("StoreBaseEmission"); }
    int FinishMERPass(TQData&) override { return Call("FinishMERPass"); }
    int IterationNumber() const override { return iteration; }

    int Count(const std::string& name) const {
        int n = 0;
        for (const std::string& call : calls) n += call == name ? 1 : 0;
        return n;
    }

private:
    // Records the name before deciding the result, so a failing step still appears in `calls`. The
    // names must match `failing` exactly; 1 is the failure code the engine is expected to pass on.
    int Call(const std::string& name) {
        calls.push_back(name);
        return name == failing ? 1 : 0;
    }
};

// One complete run with its own folder. Member order matters: `data` keeps a pointer to `steps`,
// and since members are destroyed in reverse order, `data` goes before what it points to.
struct EmissionRun {
    TempFolder folder;
    RecordingSteps steps;
    RecordingEmission emission;
    TQData data;
    std::ostringstream console;
    // Neither success (0) nor failure (1), so a test that never calls Run cannot match either
    // expected code.
    int exitCode = -1;

    // Sets up a study of two days, so each pass covers 48 hours. Tests that need other settings
    // change the public members before calling Run.
    EmissionRun(int maxIterations, bool marginal) {
        data.TQControl.m_startDate = CalendarDate(2020, 1, 1);
        data.TQControl.m_endDate = CalendarDate(2020, 1, 2);
        // Works from the two dates above, so it follows them; a test that moves the end date has
        // to call it again.
        data.TQControl.ComputeStudyHours();
        data.TQControl.m_caseFolder = folder.Path();
        data.TQControl.m_modelEmission = 2;
        data.TQControl.m_maxEmissionIterations = maxIterations;
        data.TQControl.m_marginalEmission = marginal;
        data.m_loopSteps = &steps;
        emission.limit = maxIterations;
    }
    // The log file and console are global to the logger, so both are released before returning:
    // `console` dies with this object, and Log() reads the file after it has been closed.
    void Run() {
        OpenLogFile(folder.File("Tarvolen_Log.txt"));
        SetLogConsole(&console);
        exitCode = data.RunEmissionIterations(emission);
        SetLogConsole(nullptr);
        CloseLogFile();
    }
    std::string Log() const { return ReadWholeFile(folder.File("Tarvolen_Log.txt")); }
};

TEST(EmissionIteration, PassesUntilConvergenceRewriteTheYearsFilesAndEndWithTheCompletionLine) {
    EmissionRun run(5, false);
    run.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Log();
    const std::string log = run.Log();
    EXPECT_NE(log.find("\n---------Year: 2020, Emission Iteration: 1--------- \n"), std::string::npos) << log;
    EXPECT_NE(log.find("\n---------Year: 2020, Emission Iteration: 2--------- \n"), std::string::npos);
    EXPECT_EQ(log.find("Emission Iteration: 3"), std::string::npos);
    EXPECT_NE(run.console.str().find("Emission iteration completes for Year 2020. Total iteration number is: 2 \n"),
              std::string::npos)
        << run.console.str();
    // Two passes but a single annual update: the year's data is loaded before the passes and not
    // again for each one.
    EXPECT_EQ(run.steps.Count("UpdateAnnualData"), 1);
    // One open and one close for each of the two passes, which is how the second pass replaces the
    // first one's files.
    EXPECT_EQ(run.steps.Count("OpenOutputFiles"), 2);
    EXPECT_EQ(run.steps.Count("CloseOutputFiles"), 2);
    // 2 passes x 2 days x 24 hours = 96.
    EXPECT_EQ(run.steps.Count("WriteHourlyOutput"), 96);
    EXPECT_EQ(run.steps.Count("PHEVDispatch"), 2);
    EXPECT_EQ(run.emission.hours, 96);
    // The full order of calls. Cost adders are updated only after a pass that has not converged,
    // followed by restoring the state and clearing the totals for the next pass. The converged
    // pass ends with SaveMERBaseState, even though no marginal-rate pass was asked for here.
    EXPECT_EQ(run.emission.calls,
              (std::vector<std::string>{"SaveIterationState", "SaveMERBaseState", "RestoreMERBaseState",
                                        "SaveIterationState", "StartYear", "FinishPass", "UpdateCostAdders",
                                        "RestoreIterationState", "ResetAccumulators", "FinishPass", "SaveMERBaseState"}));
    // The steps object belongs to the caller, so the data must not keep a pointer to it after the
    // run.
    EXPECT_EQ(run.data.m_emissionSteps, nullptr);
}

TEST(EmissionIteration, TheMarginalRatePassRaisesLoadsAndWritesNoResults) {
    EmissionRun run(5, true);
    run.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Log();
    const std::string log = run.Log();
    EXPECT_NE(log.find("\n---------Year: 2020, Calculating Marginal Emission Rate----- \n"), std::string::npos) << log;
    // Three passes run, two regular and one marginal, but only the regular ones open files.
    EXPECT_EQ(run.steps.Count("OpenOutputFiles"), 2);
    EXPECT_EQ(run.steps.Count("WriteHourlyOutput"), 96);
    // 3 passes x 48 hours: the marginal pass accumulates its hours like the others, although it
    // writes only as many as two passes would (96).
    EXPECT_EQ(run.steps.Count("AccumulateHour"), 144);
    EXPECT_EQ(run.emission.hours, 144);
    EXPECT_EQ(run.emission.Count("StoreBaseEmission"), 1);
    EXPECT_EQ(run.emission.Count("PerturbLoadForMER"), 1);
    EXPECT_EQ(run.emission.Count("FinishMERPass"), 1);
    EXPECT_EQ(run.emission.calls.back(), "FinishMERPass");
    // Hourly writing is enabled again once the marginal pass is over, so a later pass would not
    // silently lose its results.
    EXPECT_TRUE(run.data.m_writeHourResults);

    // One iteration at most: the single pass counts as converged and the
    // rates follow.
    EmissionRun single(1, true);
    // Out of reach in one pass, so only the limit can end the iteration.
    single.emission.convergeAt = 9;
    single.Run();
    ASSERT_EQ(single.exitCode, 0);
    EXPECT_EQ(single.emission.Count("FinishPass"), 1);
    EXPECT_EQ(single.emission.Count("FinishMERPass"), 1);
}

TEST(EmissionIteration, TheIterationLimitEndsTheYearAsConverged) {
    EmissionRun run(3, false);
    run.emission.convergeAt = 9;
    run.Run();
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.emission.Count("FinishPass"), 3);
    // One fewer than the passes: after the last pass there is no next one to use new adders.
    EXPECT_EQ(run.emission.Count("UpdateCostAdders"), 2);
    EXPECT_EQ(run.steps.Count("OpenOutputFiles"), 3);
    EXPECT_NE(run.console.str().find("Emission iteration completes for Year 2020. Total iteration number is: 3 \n"),
              std::string::npos)
        << run.console.str();
    // Stopping at the limit is reported by the same completion line as convergence, with no
    // warning text in the log.
    const std::string log = run.Log();
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
}

TEST(EmissionIteration, AFailingStepEndsTheRun) {
    // UpdateCostAdders is reached only because the default convergeAt of 2 leaves pass 1
    // unconverged.
    for (const std::string step : {"StartYear", "FinishPass", "UpdateCostAdders", "SaveIterationState"}) {
        EmissionRun run(5, true);
        run.emission.failing = step;
        run.Run();
        EXPECT_EQ(run.exitCode, 1) << step;
    }
    EmissionRun run(5, false);
    run.steps.failing = "CloseOutputFiles";
    run.Run();
    EXPECT_EQ(run.exitCode, 1);
    // The files are closed before FinishPass, so a failed close ends the run before the pass is
    // evaluated.
    EXPECT_EQ(run.emission.Count("FinishPass"), 0);
}

// An emission pass is the plain hour loop: each day once, whatever the
// pumped-storage option, the coordination or the loss model would repeat.
TEST(EmissionIteration, EveryPassRunsEachDayAndHourOnce) {
    struct Case {
        const char* name;
        bool priceCurve, coordination, lossModel;
    };
    for (const Case& c : {Case{"pumped-storage option 4", true, false, false},
                          Case{"hydro-thermal coordination", false, true, false},
                          Case{"loss model saving the commitment", false, false, true}}) {
        SCOPED_TRACE(c.name);
        // A limit of 1 gives a single pass of 48 hours, so any count above 48 below means that a
        // day or hour was repeated.
        EmissionRun run(1, false);
        TQControl& control = run.data.TQControl;
        if (c.priceCurve) {
            run.data.m_psOption = 4;
            run.data.m_psUnitCount = 1;
        }
        control.m_hydroThermalCoordination = c.coordination;
        control.m_htcIterations = 2;
        control.m_useLossModel = c.lossModel;
        control.m_readCommitment = "0";
        run.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Log();
        EXPECT_EQ(run.steps.Count("UpdateHourlyData"), 48);
        EXPECT_EQ(run.steps.Count("UCEDForEnergyAndAS"), 48);
        EXPECT_EQ(run.steps.Count("WriteHourlyOutput"), 48);
        // These steps belong to the repeated day loops, so in an emission pass they must not run
        // at all, not just run less often.
        EXPECT_EQ(run.steps.Count("AdjustPSPriceDay"), 0);
        EXPECT_EQ(run.steps.Count("HydroReDispatchDay"), 0);
        EXPECT_EQ(run.steps.Count("InitializeCommitStatus"), 0);
    }
}

// The look-ahead hears of the first hour of each month's days; the
// marginal-rate pass computes its load persistence again.
TEST(EmissionIteration, LookAheadStartsEachMonthAndTheMarginalPassRenewsItsPersistence) {
    EmissionRun run(1, true);
    run.data.TQControl.m_endDate = CalendarDate(2020, 2, 1);
    // The constructor computed the hours for two days; the study now has 32 days and reaches into
    // a second month.
    run.data.TQControl.ComputeStudyHours();
    run.data.TQControl.m_lookAheadOn = true;
    run.data.TQControl.m_commitAll = false;
    run.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Log();
    // The same two month starts appear twice: once for the regular pass and once for the marginal
    // pass.
    EXPECT_EQ(run.steps.lookAheadFirstHours, (std::vector<std::string>{"1-1", "2-1", "1-1", "2-1"}));
    // Initialized once for both passes; the marginal pass gets only the persistence call checked
    // next.
    EXPECT_EQ(run.steps.Count("InitializeLookAhead"), 1);
    EXPECT_EQ(run.steps.Count("LookAheadLoadPersistence"), 1);
}

TEST(EmissionIteration, HoursAreReportedOnTheConsoleAndStepsByTheirPassNames) {
    EmissionRun run(1, false);
    run.Run();
    ASSERT_EQ(run.exitCode, 0);
    // The hour is padded to two characters, hence the two spaces before 1.
    EXPECT_NE(run.console.str().find("Hour  1 done in "), std::string::npos) << run.console.str();
    EXPECT_NE(run.console.str().find("Hour 24 done in "), std::string::npos);
    EXPECT_NE(run.Log().find("Hour 24 done in "), std::string::npos);

    const struct {
        const char* step;
        const char* message;
    } cases[] = {
        {"UCEDForEnergyAndAS", "Error: Unknown exception in SC UC and ED. "},
        {"WriteHourlyOutput", "Error: Unknown exception in output prosessor. "},
    };
    for (const auto& c : cases) {
        EmissionRun failing(1, false);
        // Throws instead of returning an error code: the engine has to catch the exception, log
        // the message for that step and still return 1.
        failing.steps.throwing = c.step;
        failing.Run();
        EXPECT_EQ(failing.exitCode, 1) << c.step;
        EXPECT_NE(failing.Log().find(c.message), std::string::npos) << failing.Log();
    }
}

}  // namespace
