/*
 * Replaces a check line's rating and overload cost with the values its own time series hold for a
 * given day and hour; a series that is empty, starts later or has no match leaves its value alone.
 */
#include "engine/network/Contingency.h"

#include <utility>

#include "common/OleDateTime.h"

void ContingencyCheckLine::UpdateHourly(bool isPeakHour, const CalendarDate& day, int hour) {
    if (m_hasTemporalData == 0) return;
    OleDateTime when;
    // Hours count from 1 here: hour 1 becomes 0.
    if (!when.SetDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour - 1)) return;
    const std::pair<const TemporalDataSeries*, float*> targets[] = {{&m_ratingSeries, &Rating},
                                                                    {&m_overLoadCostSeries, &m_overloadCost}};
    for (const auto& [series, target] : targets) {
        if (series->empty() || TemporalDateEarlier(when, series->front().m_date)) continue;
        const FindTemporalDataItemResult found = FindTemporalDataItem(isPeakHour, when, *series);
        if (found.m_found) *target = found.m_value;
    }
}
