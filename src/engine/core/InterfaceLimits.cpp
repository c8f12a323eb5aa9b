#include "engine/core/InterfaceLimits.h"

#include <stdexcept>
#include <string>

namespace {

void SelectRow(const std::vector<InterfaceLimitRow>& rows, int& selected, int year) {
    if (selected < 0) selected = 0;
    int next = selected;
    while (next < static_cast<int>(rows.size()) && rows[next].m_year <= year) {
        selected = next;
        ++next;
    }
}

// A table is empty when its mode has no row in the case at all; it then
// reads as 0 MW.
float MonthValue(const std::vector<InterfaceLimitRow>& rows, int selected, int month) {
    if (rows.empty()) return 0.0f;
    const int row = selected < 0 ? 0 : selected;
    return rows.at(static_cast<size_t>(row)).Month(month);
}

}  // namespace

void InterfaceLimits::SelectLimitYear(int& year) {
    SelectRow(m_monthlyMaxLimits, m_maxLimitRow, year);
    SelectRow(m_monthlyMinLimits, m_minLimitRow, year);
}

void InterfaceLimits::UpdateMonthlyLimits(int& month) {
    if (month < 1 || month > 12) {
        throw std::invalid_argument("Interface limits: month " + std::to_string(month) +
                                    " is outside 1 to 12.");
    }
    m_maxLimit = MonthValue(m_monthlyMaxLimits, m_maxLimitRow, month);
    m_minLimit = MonthValue(m_monthlyMinLimits, m_minLimitRow, month);
}

void InterfaceLimits::ApplyLimitState(int hour) {
    if (m_stateLevels.empty() || StateSchedule.empty()) return;
    for (const StateChange& change : StateSchedule) {
        if (change.m_hour > hour) return;
        if (change.m_hour == hour) {
            // A state without a level (a data error the trial log marks) is
            // not applied: the state in force and the limits stay as they are.
            if (change.m_state < 0 || change.m_state >= static_cast<int>(m_stateLevels.size())) return;
            m_currentState = change.m_state;
            const float level = m_stateLevels[static_cast<size_t>(change.m_state)];
            m_maxLimit *= level;
            m_minLimit *= level;
            return;
        }
    }
}

void InterfaceLimits::ResetLimitRows() {
    m_maxLimitRow = 0;
    m_minLimitRow = 0;
}
