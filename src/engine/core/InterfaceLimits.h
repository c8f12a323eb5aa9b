// The limits of an interface (a monitored group of branches whose weighted
// flow is held between a MAX and a MIN limit) and their selection over time:
// the row of the year in the monthly limit tables, the month's values from it,
// and the Monte Carlo state changes of the transition-rate model. The
// interface record derives from this, so the operations read as members of
// the interface.
#pragma once

#include <vector>

#include "engine/core/StateSchedule.h"

// One row of InterfaceLimitMonthly: Year, then V1..V12 (MW, January..December).
struct InterfaceLimitRow {
    int m_year = 0;
    float m_values[12] = {};

    float Month(int month) const { return m_values[month - 1]; }
};

class InterfaceLimits {
public:
    // Selects, in both monthly tables, the row of the latest Year not after
    // `year` (walking forward from the current selection; a table whose first
    // row is later keeps its first row). Called at every year start.
    void SelectLimitYear(int& year);
    // The month's values (1..12) of the selected rows become the current
    // limits (MW). Called at every month start after SelectLimitYear.
    void UpdateMonthlyLimits(int& month);
    // Applies the state change of study hour `hour`, if the state history has
    // one exactly then: the state comes into force and both limits are scaled
    // by its level. Called every hour of a Monte Carlo run with the
    // transition-rate model, after the hourly update.
    void ApplyLimitState(int hour);
    // Both selections back to the first row (every trial start).
    void ResetLimitRows();

    std::vector<InterfaceLimitRow> m_monthlyMaxLimits;  // Mode MAX rows, Year ascending
    std::vector<InterfaceLimitRow> m_monthlyMinLimits;  // Mode MIN rows, Year ascending
    int m_maxLimitRow = -1;
    int m_minLimitRow = -1;
    float m_maxLimit = 0.0f;
    float m_minLimit = 0.0f;
    std::vector<float> m_stateLevels;  // limit factor per state; state 0 is normal
    StateHistory StateSchedule;        // the trial's state changes
    int m_currentState = 0;
};
