/*
 * Ties each monthly schedule of a hydro unit to one slot of m_monthlyRow. The update methods hand
 * schedule and slot to UpdateMonthlyRow for a year, and the getters read a month through the same
 * slot. A passed CheckMonthlyVariables puts every slot at row 0 as the starting point.
 */
#include "engine/elements/HydroUnit.h"

#include "engine/elements/MonthlyRows.h"

// Sized for the longest month (31 x 24 = 744) and a leap year (366 x 24 = 8784), so an hour index
// of a shorter month or year also fits.
HydroUnit::HydroUnit() : m_monthHourly(744, 0.0f), m_yearHourly(8784, 0.0f) {}

void HydroUnit::UpdateVOMRow(int year) { UpdateMonthlyRow(m_monthlyVOM, m_monthlyRow[0], year); }
void HydroUnit::UpdateFOMRow(int year) { UpdateMonthlyRow(m_monthlyFOM, m_monthlyRow[1], year); }
void HydroUnit::UpdateMinCapRow(int year) { UpdateMonthlyRow(m_monthlyMinCap, m_monthlyRow[2], year); }
void HydroUnit::UpdateMaxCapRow(int year) { UpdateMonthlyRow(m_monthlyMaxCap, m_monthlyRow[3], year); }
void HydroUnit::UpdateEnergyRow(int year) { UpdateMonthlyRow(m_monthlyEnergy, m_monthlyRow[4], year); }
void HydroUnit::UpdateKLoadFollowingRow(int year) {
    UpdateMonthlyRow(m_monthlyKLoadFollowing, m_monthlyRow[5], year);
}
void HydroUnit::UpdateDispatchCostRow(int year) {
    UpdateMonthlyRow(m_monthlyDispatchCost, m_monthlyRow[6], year);
}

float HydroUnit::GetMonthlyVOM(int month) const { return MonthlyValue(m_monthlyVOM, m_monthlyRow[0], month); }
float HydroUnit::GetMonthlyFOM(int month) const { return MonthlyValue(m_monthlyFOM, m_monthlyRow[1], month); }
float HydroUnit::GetMonthlyMinCap(int month) const {
    return MonthlyValue(m_monthlyMinCap, m_monthlyRow[2], month);
}
float HydroUnit::GetMonthlyMaxCap(int month) const {
    return MonthlyValue(m_monthlyMaxCap, m_monthlyRow[3], month);
}
float HydroUnit::GetMonthlyEnergy(int month) const {
    return MonthlyValue(m_monthlyEnergy, m_monthlyRow[4], month);
}
float HydroUnit::GetMonthlyKLoadFollowing(int month) const {
    return MonthlyValue(m_monthlyKLoadFollowing, m_monthlyRow[5], month);
}
float HydroUnit::GetMonthlyDispatchCost(int month) const {
    return MonthlyValue(m_monthlyDispatchCost, m_monthlyRow[6], month);
}
// Slot 7 has no update method in this struct; CheckMonthlyVariables sets it to 0 with the rest.
float HydroUnit::GetMonthlyPValue(int month) const {
    return MonthlyValue(m_monthlyPValue, m_monthlyRow[7], month);
}

bool HydroUnit::CheckMonthlyVariables() {
    // KLoadFollowing, dispatch cost and P value are left out of the list, so a unit without them
    // still passes. On failure the slots keep their former values.
    if (!CheckRequiredSchedules({
        {m_monthlyVOM, "No VOM cost defined for hydro unit: "},
        {m_monthlyFOM, "No FOM cost defined for hydro unit: "},
        {m_monthlyMinCap, "No Min Cap defined for hydro unit: "},
        {m_monthlyMaxCap, "No Max Cap defined for hydro unit: "},
        {m_monthlyEnergy, "No Monthly Energy defined for hydro unit: "},
        }, GeneratorName))
        return false;
    m_monthlyRow.fill(0);
    return true;
}
