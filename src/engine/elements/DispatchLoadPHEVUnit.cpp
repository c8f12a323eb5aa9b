/*
 * Selects and reads the VOM and FOM cost schedules of the charging load, each through its own slot
 * of m_monthlyRow, which the update and the read must share.
 */
#include "engine/elements/DispatchLoadPHEVUnit.h"

#include "engine/elements/MonthlyRows.h"

void DispatchLoadPHEVUnit::UpdateVOMRow(int year) { UpdateMonthlyRow(m_monthlyVOM, m_monthlyRow[0], year); }
void DispatchLoadPHEVUnit::UpdateFOMRow(int year) { UpdateMonthlyRow(m_monthlyFOM, m_monthlyRow[1], year); }
float DispatchLoadPHEVUnit::GetMonthlyVOM(int month) const {
    return MonthlyValue(m_monthlyVOM, m_monthlyRow[0], month);
}
float DispatchLoadPHEVUnit::GetMonthlyFOM(int month) const {
    return MonthlyValue(m_monthlyFOM, m_monthlyRow[1], month);
}

bool DispatchLoadPHEVUnit::CheckMonthlyVariables() {
    if (!CheckRequiredSchedules({{m_monthlyVOM, "No VOM cost defined for Dispatch Load PHEV unit: "}, {m_monthlyFOM, "No FOM cost defined for Dispatch Load PHEV unit: "}}, GeneratorName)) return false;
    // The slots start at -1; this gives both schedules row 0 to begin with.
    m_monthlyRow.fill(0);
    return true;
}
