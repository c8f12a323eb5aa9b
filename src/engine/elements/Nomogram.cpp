/*
 * Feeds dated values into the base limits and penalties; limits reach the hour's working fields
 * only through a later ApplyBaseLimits.
 */
#include "engine/elements/Nomogram.h"

#include "common/CalendarDate.h"

void Nomogram::UpdateHourly(bool isPeakHour, const CalendarDate& day, int hour) {
    if (!m_hasTemporalData) return;
    OleDateTime when;
    // Hour 1 maps to 00:00; a failed conversion leaves all four values unchanged.
    if (!when.SetDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour - 1)) return;
    const std::pair<const TemporalDataSeries*, float*> targets[] = {
        {&m_cmtLimitSeries, &m_c}, {&m_dspLimitSeries, &m_c2}, {&m_cmtPenaltySeries, &m_penalty},
        {&m_dspPenaltySeries, &m_penalty2}};
    for (const auto& [series, target] : targets) LookupTemporalValue(isPeakHour, when, *series, *target);
}
