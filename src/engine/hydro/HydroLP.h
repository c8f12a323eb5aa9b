// The hydro re-dispatch program: one hydro unit's 24 outputs of a day moved
// towards the dear hours at the day's prices, keeping the day's energy, the
// unit's limits, its ramp rates (softly) and a band around each given output
// (softly). 120 columns and 48 rows in the data object's own context
// `HydroXALP`; each unit's problem reopens the model under the same names, so
// the previous basis starts the next solve.
#pragma once

#include <vector>

class TQData;

namespace HydroLP {

// Opens the data object's hydro context: limits, buffers, a maximising model
// with tolerances 1e-10 (primal) and 1e-9 (dual), one thread, no presolve or
// scaling, and the name tables. 0, or 1 after the error line.
int HOLAXA(TQData& data);

// One unit's re-dispatch (all values per unit of the MVA base). Prices are
// clamped to [1, 200] in place. 0: `adjDispatch` holds the new outputs; 1: a
// vector is not 24 long (adjDispatch untouched) or a solver call failed;
// 2: the day's energy lies outside [24 Gmin, 24 Gmax], the solve was not
// optimal, a result could not be read, or the context was spent and reopened
// (adjDispatch holds orgDispatch).
int HydroReDispatchByPrice(TQData& data, const std::vector<float>& orgDispatch, std::vector<float>& adjDispatch,
                           std::vector<float>& price, float pValue, float initialOutput, float rampUp,
                           float rampDown, float gmin, float gmax);

}  // namespace HydroLP

// The day's hydro re-dispatch of `data` (its clock day): every hydro unit in
// service whose P value of `month` is at least 1e-6 goes through the program
// with the day's first-pass outputs and prices; changed hours are stored in
// the unit's day outputs and month schedule, and taken off its load area's
// monthly load. 0.
int ReDispatchHydroByPrice(TQData& data, int day, int month);
