// The Monte Carlo draws of a trial, element by element: a unit's outage
// history with its total outage time held near its forced outage rate and
// moved out of its maintenance windows, an interface's limit-state history,
// and the trial's load pattern. Every draw takes the next integer r of the
// drawing object's generator and uses U = r / 32767 in single precision, in a
// fixed order, so a seed gives the same histories on every run.
//
// Histories hold study hours (1 = hour 1 of the study start date). TQData's
// SampleUnitOutages, SampleInterfaceStates and DrawLoadPattern run these over
// the case and write the trial log (MonteCarloDraws.cpp).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/StateSchedule.h"

class RandomGenerator;
struct LoadPatternProbability;

// The transition model of an element: mean hours in each state and the
// probability of each move (row: from, column: to).
struct StateModel {
    const std::vector<float>& m_meanTime;
    const std::vector<std::vector<float>>& m_probability;
    int m_states = 0;
};

// r / 32767 for the next integer r.
float DrawUnit(RandomGenerator& generator);
// The same, raised to 0.000001 when smaller (for a logarithm).
float DrawDurationUnit(RandomGenerator& generator);
// Hours of a drawn duration as an integer, capped at 1e9 (a state that is
// never left has an unbounded mean time).
int DurationHours(float hours);

// The state after `current` for the draw `k`: the first j whose cumulative
// probability (sum before j, returned in `before`) + p(current, j) + 0.000001
// reaches k; the number of states when none does.
int ChooseNextState(const StateModel& model, int current, float k, float* before = nullptr);

// Starts a trial's history from the previous trial's: a last change beyond
// the study (hour > studyHours) carries over as the single change
// (state, hour - studyHours); otherwise the history is emptied and the element
// starts in state 0 at hour 1. Returns the start state; `hour` the start hour.
int StartStateHistory(StateHistory& history, int studyHours, int& hour);

// Outage hours up to `limitHour` of a history: for every change but the last
// into a state other than 0, the hours to the next change (cut at limitHour);
// `outages` their number.
long long OutageHours(const StateHistory& history, int limitHour, int& outages);

// The hour of a change back into state 0 when the span since the previous
// change is scaled by `factor`: previousHour + floor(span x factor + 0.49),
// and at least previousHour + 1.
int ScaledChangeHour(int previousHour, int hour, float factor);

// What the outage-time adjustment of a two-state unit did.
struct OutageAdjustment {
    int m_target = 0;      // outage hours aimed at
    long long m_final = 0; // outage hours after the adjustment
    float m_factor = 0.0f; // the last scale factor
    int m_passes = 0;
    int m_outages = 0;
};

// A unit's outage history of a trial (before maintenance): durations drawn
// until the hours outside maintenance are covered; a long first duration is
// drawn again in studies of 720 hours or more; a two-state unit's outage time
// is then scaled towards its target (within 5 %, at most 11 passes).
OutageAdjustment SampleOutageHistory(RandomGenerator& generator, const StateModel& model, int studyHours,
                                     int maintenanceHours, StateHistory& history);

// A maintenance window as OLE day values (start, end).
using MaintenanceSpan = std::pair<double, double>;
// Moves every change from a window's first study hour on past the window
// (whole days, study from `studyStart` to `studyEnd`), window by window, then
// keeps the changes up to the first beyond the study.
void ShiftForMaintenance(StateHistory& history, const std::vector<MaintenanceSpan>& windows, double studyStart,
                         double studyEnd, int studyHours);

// An interface's limit-state history of a trial, with its draw lines
// appended to `log` (`index` the interface position).
void SampleLimitStateHistory(RandomGenerator& generator, const StateModel& model, int index, int studyHours,
                             StateHistory& history, std::string& log);

// The pattern chosen by the draw `k` (cumulative probability + 0.000001
// reaching k), or -1.
int ChooseLoadPattern(const std::vector<LoadPatternProbability>& patterns, float k);

// One trial-log line per change ("<trial>,<kind>,<name>,<state>,<hour>"), with
// the data-error line after a state beyond the model.
void AppendHistoryLines(std::string& log, int trial, const char* kind, const std::string& name,
                        const StateHistory& history, int states);

inline constexpr const char* kTrialLogHeader = "Trial, Type, Name, CurState, RN1, Duration, TotHour, RN2, NextState";
