// Emission option 2: every study year is simulated in passes. Each regular
// pass rewrites the year's result files; a pass that does not meet the
// allowances raises the cost adders for the next; a converged year is run
// once more with loads up 1 % for the marginal emission rates when asked,
// without writing results.
#include <cstdio>
#include <string>

#include "common/Log.h"
#include "engine/core/EmissionIterationSteps.h"
#include "engine/core/GuardedStep.h"
#include "engine/core/LoopSteps.h"
#include "engine/core/TQData.h"

namespace {

// Clears the pass flags of the data object however the passes end.
struct PassFlags {
    TQData& data;
    PassFlags(TQData& d, EmissionIterationSteps& steps) : data(d) { data.m_emissionSteps = &steps; }
    // Runs on every return path, including the early error returns, so the data object keeps no
    // pointer to the steps and hourly results are switched on again after a marginal pass.
    ~PassFlags() {
        data.m_emissionSteps = nullptr;
        data.m_writeHourResults = true;
    }
};

}  // namespace

// Runs each study year as a series of passes. The first applies the annual update and saves a
// starting point; later ones go back to it and simulate the same months again. Any step that fails
// ends the whole run with 1.
int TQData::RunEmissionIterations(EmissionIterationSteps& emission) {
    ::TQControl& control = TQControl;
    LoopSteps& steps = *m_loopSteps;
    if (GuardedStep("monte carlo initialization", [&] { return InitTrialZero(); }) != 0) return 1;
    if (PrepareRun() != 0) return 1;
    control.m_writesResults = true;
    control.m_passType = 2;
    m_stageNumber = 1;
    // Both states must exist before the loop, because the first pass of every year begins by
    // restoring the base state.
    if (emission.SaveIterationState(*this) != 0 || emission.SaveMERBaseState(*this) != 0) return 1;

    const PassFlags flags(*this, emission);
    // The extra pass leaves room for the marginal run: with a maximum of 5, a year that converges
    // in its fifth pass still has a sixth.
    const int passes = control.m_maxEmissionIterations + (control.m_marginalEmission ? 1 : 0);
    char line[160];
    for (int year = control.m_startDate.GetYear(); year <= control.m_endDate.GetYear(); ++year) {
        m_year = year;
        bool merPass = false;
        for (int pass = 0; pass < passes; ++pass) {
            if (merPass) {
                std::snprintf(line, sizeof line, "\n---------Year: %d, Calculating Marginal Emission Rate----- \n", year);
            } else {
                std::snprintf(line, sizeof line, "\n---------Year: %d, Emission Iteration: %d--------- \n", year, pass + 1);
            }
            LogInfo(line);
            if (pass == 0) {
                if (RunAnnualUpdate(year) != 0) return 1;
                // The order matters: the base state is restored after the annual update, and only
                // then is the iteration state saved, as the point that later passes of this year
                // return to.
                if (emission.RestoreMERBaseState(*this) != 0 || emission.SaveIterationState(*this) != 0 ||
                    emission.StartYear(*this) != 0) {
                    return 1;
                }
            } else {
                if (emission.RestoreIterationState(*this) != 0 || emission.ResetAccumulators(*this) != 0) return 1;
                if (merPass) {
                    if (emission.PerturbLoadForMER(*this, year) != 0) return 1;
                    if (control.m_lookAheadOn && steps.LookAheadLoadPersistence(*this, year) != 0) return 1;
                }
            }
            // The marginal pass opens no files, so those of the converged pass remain the year's
            // results.
            if (!merPass && GuardedStep("opening hourly output files", [&] {
                    if (steps.OpenOutputFiles(*this) != 0) return 1;
                    return steps.WriteOutputHeaders(*this);
                }) != 0) {
                return 1;
            }
            m_writeHourResults = !merPass;
            // Needed in every pass, since each one simulates the year again from its first month.
            ResetStorageForYear();
            if (RunYearMonths(year) != 0) return 1;

            if (merPass) {
                if (emission.FinishMERPass(*this) != 0) return 1;
                break;
            }
            if (GuardedStep("closing hourly output files", [&] {
                    if (steps.WriteYearlySummaries(*this) != 0) return 1;
                    return steps.CloseOutputFiles(*this);
                }) != 0) {
                return 1;
            }
            bool converged = false;
            // Judged only after the summaries are written and the files closed, so the files are
            // complete whether or not another pass follows.
            if (emission.FinishPass(*this, converged) != 0) return 1;
            if (!converged) {
                if (emission.UpdateCostAdders(*this) != 0) return 1;
                continue;
            }
            std::snprintf(line, sizeof line, "Emission iteration completes for Year %d. Total iteration number is: %d ",
                          year, emission.IterationNumber());
            LogConsole(line);
            // Saved before the marginal pass raises the loads, so that the next year does not
            // start from the raised ones.
            if (emission.SaveMERBaseState(*this) != 0) return 1;
            if (!control.m_marginalEmission) break;
            if (emission.StoreBaseEmission(*this) != 0) return 1;
            // The loop goes on, and its next turn takes the marginal branches and then leaves the
            // year.
            merPass = true;
        }
    }
    return 0;
}
