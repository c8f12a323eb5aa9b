// Small rules of the time loops, kept apart so they can be checked on their
// own: the price capture of a first pass, the hour timing line, the Monte
// Carlo outage redraw rule of a commitment stage and the hour typing of a day
// by net load.
#pragma once

#include <array>
#include <string>

class TQData;

// An LMP recorded for a day's re-dispatch: floor(100 x + 0.49) / 100.
float CapturePrice(float lmp);

// The timing line of an hour: the log line, and the console line (empty when
// the hour took at most 1000 ms). `islands` of 2 or more add the island count.
void FormatHourTiming(int hour, double milliseconds, int islands, std::string& logLine, std::string& consoleLine);

// Whether a commitment stage redraws the hour's Monte Carlo outages: B the bid
// mark-up model, M its mark-up pass, H hydro-thermal coordination, L the
// pipeline (LookAhead Logic), T the pass type, F the final pass.
bool ShouldRedrawOutages(int psOption, bool bidMarkup, bool markupPass, bool htc, bool lookAheadLogic, int passType,
                         bool finalPass);

// Types of the 24 hours of a day by net load: 1 off-peak (below the minimum
// plus a fifth of the day's range), 3 the peak hours, 2 the others.
std::array<int, 24> ClassifyDayHours(const std::array<float, 24>& netLoad);

// A benchmark switch of the environment: on when the variable is set, not
// empty and not "0". TQ_PASS_FIGURES asks for the figure lines of each hour's
// passes and, at the end of the trials, of the run's LP solves and dispatch
// steps.
bool EnvironmentSwitch(const char* name);

// Benchmarks only: with TQ_LP_FLOOR set in the environment, after each hour
// the final LP of each pass that kept one (commitment, dispatch) is re-solved
// on a copy from the previous hour's final basis of its kind, the solve alone
// timed. The hour's timing line leaves that time out.
bool LPFloorWanted();
struct LPFloorTally {
    long long hours = 0;  // hours with at least one pass timed
    double seconds = 0.0; // their floor time, all timed passes
};
// Times the hour's floor and adds it to the tally; returns the wall time it took.
double TallyLPFloor(TQData& data);
LPFloorTally GetLPFloorTally();
