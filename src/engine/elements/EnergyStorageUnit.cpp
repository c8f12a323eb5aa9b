/*
 * Keeps three monthly cost schedules with one row slot each: VOM in 0, FOM in 1 and dispatch cost
 * in 2. An update and a read of the same schedule must use the same slot.
 */
#include "engine/elements/EnergyStorageUnit.h"

#include "engine/elements/MonthlyRows.h"

void EnergyStorageUnit::UpdateVOMRow(int year) { UpdateMonthlyRow(m_monthlyVOM, m_monthlyRow[0], year); }
void EnergyStorageUnit::UpdateFOMRow(int year) { UpdateMonthlyRow(m_monthlyFOM, m_monthlyRow[1], year); }
void EnergyStorageUnit::UpdateDispatchCostRow(int year) {
    UpdateMonthlyRow(m_monthlyDispatchCost, m_monthlyRow[2], year);
}
float EnergyStorageUnit::GetMonthlyVOM(int month) const {
    return MonthlyValue(m_monthlyVOM, m_monthlyRow[0], month);
}
float EnergyStorageUnit::GetMonthlyFOM(int month) const {
    return MonthlyValue(m_monthlyFOM, m_monthlyRow[1], month);
}
float EnergyStorageUnit::GetMonthlyDispatchCost(int month) const {
    return MonthlyValue(m_monthlyDispatchCost, m_monthlyRow[2], month);
}

bool EnergyStorageUnit::CheckMonthlyVariables() {
    // Dispatch cost is left out of the check, so a unit without that schedule can still pass.
    if (!CheckRequiredSchedules({{m_monthlyVOM, "No VOM cost defined for energy storage unit: "}, {m_monthlyFOM, "No FOM cost defined for energy storage unit: "}}, GeneratorName)) return false;
    m_monthlyRow.fill(0);
    return true;
}
