/*
 * Connects a virtual-bid unit to the shared monthly-schedule helpers. Each schedule has a current
 * row in m_monthlyRow, slot 0 for VOM and slot 1 for FOM; the update methods set it for a year and
 * the getters read a month through it.
 */
#include "engine/readers/VirtualBidUnit.h"

#include "common/Log.h"
#include "engine/elements/MonthlyRows.h"

void VirtualBidUnit::UpdateVOMRow(int year) { UpdateMonthlyRow(m_monthlyVOM, m_monthlyRow[0], year); }
void VirtualBidUnit::UpdateFOMRow(int year) { UpdateMonthlyRow(m_monthlyFOM, m_monthlyRow[1], year); }
float VirtualBidUnit::GetMonthlyVOM(int month) const {
    return MonthlyValue(m_monthlyVOM, m_monthlyRow[0], month);
}
float VirtualBidUnit::GetMonthlyFOM(int month) const {
    return MonthlyValue(m_monthlyFOM, m_monthlyRow[1], month);
}

bool VirtualBidUnit::CheckMonthlyVariables() {
    if (!CheckRequiredSchedules({{m_monthlyVOM, "No VOM cost defined for VirtualBid unit: "},
                                 {m_monthlyFOM, "No FOM cost defined for VirtualBid unit: "}},
                                GeneratorName))
        return false;
    // Reached only when the check passes; after a failure the row positions stay as they were.
    m_monthlyRow.fill(0);
    return true;
}
