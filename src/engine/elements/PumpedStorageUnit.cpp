/*
 * Binds each of the unit's four monthly schedules to a fixed slot of m_monthlyRow and leaves
 * searching and reading to the MonthlyRows functions. CheckMonthlyVariables resets the slots, the
 * update methods then move them to the simulated year, and the getters read from there.
 */
#include "engine/elements/PumpedStorageUnit.h"

#include "engine/elements/MonthlyRows.h"

// Sized for the longest cases: 31 x 24 = 744 hours and 366 x 24 = 8784.
PumpedStorageUnit::PumpedStorageUnit() : m_monthHourly(744, 0.0f), m_yearHourly(8784, 0.0f) {
    SaveToBinary = true;
}

void PumpedStorageUnit::UpdateStorageLevelRow(int year) {
    UpdateMonthlyRow(m_monthlyStorageLevel, m_monthlyRow[0], year);
}
void PumpedStorageUnit::UpdateCapacityFactorRow(int year) {
    UpdateMonthlyRow(m_monthlyCapacityFactor, m_monthlyRow[1], year);
}
void PumpedStorageUnit::UpdateVOMRow(int year) { UpdateMonthlyRow(m_monthlyVOM, m_monthlyRow[2], year); }
void PumpedStorageUnit::UpdateFOMRow(int year) { UpdateMonthlyRow(m_monthlyFOM, m_monthlyRow[3], year); }

float PumpedStorageUnit::GetMonthlyStorageLevel(int month) const {
    return MonthlyValue(m_monthlyStorageLevel, m_monthlyRow[0], month);
}
float PumpedStorageUnit::GetMonthlyCapacityFactor(int month) const {
    return MonthlyValue(m_monthlyCapacityFactor, m_monthlyRow[1], month);
}
float PumpedStorageUnit::GetMonthlyVOM(int month) const {
    return MonthlyValue(m_monthlyVOM, m_monthlyRow[2], month);
}
float PumpedStorageUnit::GetMonthlyFOM(int month) const {
    return MonthlyValue(m_monthlyFOM, m_monthlyRow[3], month);
}

bool PumpedStorageUnit::CheckMonthlyVariables() {
    if (!CheckRequiredSchedules({
        {m_monthlyVOM, "No VOM cost defined for storage unit: "},
        {m_monthlyFOM, "No FOM cost defined for storage unit: "},
        {m_monthlyCapacityFactor, "No Capacity Factor defined for storage unit: "},
        {m_monthlyStorageLevel, "No Storage Level defined for storage unit: "},
        }, GeneratorName))
        return false;
    // Row 0 exists in every schedule by now. Starting from 0 also matters because an update from
    // -1 only sets 0 without comparing years.
    m_monthlyRow.fill(0);
    return true;
}
