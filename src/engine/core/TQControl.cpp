/*
 * Gives the array members their defaults and derives the values that depend on parameter rows, so
 * that a source value and its derived ones change together. ComputeStudyHours and
 * ApplyMonteCarloVariables work from members, which must be filled before they are called.
 * SetXaDebugFromDate overwrites the last date as well, so a separate last date has to be stored
 * after it.
 */
#include "engine/core/TQControl.h"

#include <cmath>

#include "engine/core/DateSpan.h"

TQControl::TQControl() {
    for (bool& flag : m_outputGenerator) flag = true;
    for (bool& flag : m_outputBus) flag = true;
    for (bool& flag : m_outputBranch) flag = true;
    for (bool& flag : m_outputContingencyLine) flag = true;
    for (bool& flag : m_outputAreaRegionZone) flag = true;
    for (bool& flag : m_mcVariables) flag = false;
    for (int& type : m_asTypes) type = -1;
    for (float& penalty : m_asPenalties) penalty = 500.0f;
    // Fills m_stageWindow, which has no initializer of its own; the default of 1 day gives 2, 48,
    // 3 and 72.
    SetLookAheadDays(m_lookAheadDays);
}

void TQControl::SetMarketType(int rowValue) {
    m_marketType = rowValue == 3 ? 1 : rowValue;
}

void TQControl::SetFirstWeekendDay(int rowValue) {
    m_firstWeekendDay = rowValue == 0 ? 7 : 6;
}

void TQControl::SetLookAheadHours(int hours) {
    m_lookAheadHours = hours;
    m_lookAheadOn = hours != 0;
}

void TQControl::SetUseLossModel(double rowNumber) {
    m_useLossModel = std::trunc(rowNumber) != 0.0;
    m_lossModelValue = m_useLossModel ? 2.0f : 0.0f;
}

void TQControl::SetLookAheadDays(int days) {
    m_lookAheadDays = days;
    m_stageWindow[0] = days + 1;
    m_stageWindow[1] = (days + 1) * 24;
    m_stageWindow[2] = days + 2;
    m_stageWindow[3] = (days + 2) * 24;
}

void TQControl::SetXaDebugFromDate(const CalendarDate& date) {
    m_xaDebugFromDate = date;
    m_xaDebugToDate = date;
}

void TQControl::SetAncillaryServiceTypes(const bool typeFlags[6], const float penaltyOfType[6]) {
    m_asTypeCount = 0;
    // Clears all slots first, so that a second call with fewer types leaves no old entries behind.
    for (int i = 0; i < 6; ++i) {
        m_asTypes[i] = -1;
        m_asPenalties[i] = 500.0f;
    }
    for (int type = 0; type < 6; ++type) {
        if (!typeFlags[type]) continue;
        // Packs the chosen types to the front: flags on for types 1 and 4 give 1, 4, then -1 in
        // the rest, with a count of 2.
        m_asTypes[m_asTypeCount] = type;
        m_asPenalties[m_asTypeCount] = penaltyOfType[type];
        ++m_asTypeCount;
    }
    m_asEnabled = m_asTypeCount > 0;
}

void TQControl::ComputeStudyHours() {
    m_numStudyHours = (DaysBetween(m_startDate, m_endDate) + 1) * 24;
}

void TQControl::ApplyMonteCarloVariables() {
    if (!m_mcVariables[2]) m_loadUncertaintyModel = 0;
}
