/*
 * Ties the unit's VOM schedule to slot 0 of m_monthlyRow and its FOM schedule to slot 1, so
 * updates and reads stay on the same row.
 */
#include "engine/elements/CAESUnit.h"

#include "engine/elements/MonthlyRows.h"

void CAESUnit::UpdateVOMRow(int year) { UpdateMonthlyRow(m_monthlyVOM, m_monthlyRow[0], year); }
void CAESUnit::UpdateFOMRow(int year) { UpdateMonthlyRow(m_monthlyFOM, m_monthlyRow[1], year); }
float CAESUnit::GetMonthlyVOM(int month) const { return MonthlyValue(m_monthlyVOM, m_monthlyRow[0], month); }
float CAESUnit::GetMonthlyFOM(int month) const { return MonthlyValue(m_monthlyFOM, m_monthlyRow[1], month); }

bool CAESUnit::CheckMonthlyVariables() {
    if (!CheckRequiredSchedules({{m_monthlyVOM, "No VOM cost defined for CAEStorage unit: "}, {m_monthlyFOM, "No FOM cost defined for CAEStorage unit: "}}, GeneratorName)) return false;
    // Reached only when the check passes; a failed one leaves the slots unchanged.
    m_monthlyRow.fill(0);
    return true;
}
