/*
 * Tracks which row of each monthly cost schedule is in force: an update passes a schedule and its
 * slot of m_monthlyRow to UpdateMonthlyRow, and the matching getter reads through the same slot,
 * so both must use the same index.
 */
#include "engine/elements/HourlyResourceUnit.h"

#include "engine/elements/MonthlyRows.h"

HourlyResourceUnit::HourlyResourceUnit() = default;

void HourlyResourceUnit::UpdateVOMRow(int year) { UpdateMonthlyRow(m_monthlyVOM, m_monthlyRow[0], year); }
void HourlyResourceUnit::UpdateFOMRow(int year) { UpdateMonthlyRow(m_monthlyFOM, m_monthlyRow[1], year); }
void HourlyResourceUnit::UpdateDispatchCostRow(int year) {
    UpdateMonthlyRow(m_monthlyDispatchCost, m_monthlyRow[2], year);
}
float HourlyResourceUnit::GetMonthlyVOM(int month) const {
    return MonthlyValue(m_monthlyVOM, m_monthlyRow[0], month);
}
float HourlyResourceUnit::GetMonthlyFOM(int month) const {
    return MonthlyValue(m_monthlyFOM, m_monthlyRow[1], month);
}
float HourlyResourceUnit::GetMonthlyDispatchCost(int month) const {
    return MonthlyValue(m_monthlyDispatchCost, m_monthlyRow[2], month);
}

bool HourlyResourceUnit::CheckMonthlyVariables() {
    if (!CheckRequiredSchedules({{m_monthlyVOM, "No VOM cost defined for hourly resource unit: "}, {m_monthlyFOM, "No FOM cost defined for hourly resource unit: "}}, GeneratorName)) return false;
    // Dispatch cost is not among the required schedules, yet its slot becomes 0 too.
    m_monthlyRow.fill(0);
    return true;
}
