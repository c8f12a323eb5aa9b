/*
 * Works out an interface's limits for one hour and sizes its ramp entries. SetHourlyLimits starts
 * from the month's value and lets a dated hourly row, found through a cursor, replace it;
 * UpdateHourly lays date-keyed values over the result. UpdateHourly has to come second, because an
 * hourly row would otherwise replace its value. Each limit table has its own cursor, which
 * remembers its place between calls.
 */
#include "engine/elements/Interface.h"

#include <algorithm>
#include <utility>

#include "common/Log.h"

void Interface::ResizeRampEntries(int count) {
    const auto n = static_cast<size_t>(count);
    // Runs only on the step from no entries to some, so later resizing leaves the recorded flows
    // alone.
    if (m_rampEntryCount == 0 && count > 0) {
        m_dayFlows.resize(24, 0.0f);
        m_previousDayFlows.resize(24, 0.0f);
    }
    m_ifUseRampingPenalty.resize(n, false);
    m_hourReference.resize(n, 0);
    m_rampUpLimit.resize(n, 0.0f);
    m_rampDownLimit.resize(n, 0.0f);
    m_rampUpPenalty.resize(n, 0.0f);
    m_rampDownPenalty.resize(n, 0.0f);
    m_rampUpPrice.resize(n, 0.0f);
    m_rampDownPrice.resize(n, 0.0f);
    m_rampEntryCount = count;
}


// ---- Hourly limit tables ----

const InterfaceHourlyLimitRow* HourlyLimitCursor::Find(const std::vector<InterfaceHourlyLimitRow>& rows,
                                                       const CalendarDate& day) {
    // The row count is the only sign of a changed table, so dates must not be edited in place once
    // searched. The initial size of -1 forces this check on the first call.
    if (rows.size() != m_checkedSize) {
        m_checkedSize = rows.size();
        m_ordered = std::is_sorted(rows.begin(), rows.end(),
                                   [](const InterfaceHourlyLimitRow& a, const InterfaceHourlyLimitRow& b) {
                                       return a.m_date < b.m_date;
                                   });
        m_hasDay = false;
    }
    if (!m_ordered) {
        for (const InterfaceHourlyLimitRow& row : rows)
            if (row.m_date == day) return &row;
        return nullptr;
    }
    if (m_hasDay && day == m_day) return m_match < rows.size() ? &rows[m_match] : nullptr;  // the same day again
    // Example with rows dated 1, 3 and 5 March: asking for the 3rd bisects to position 1; the 4th
    // walks on to 2 and has no match; the 5th matches at 2 without a new search; going back to the
    // 2nd bisects again.
    if (!m_hasDay || day < m_day) {
        // Bisect for the first row not earlier than the day.
        m_position = static_cast<std::size_t>(
            std::lower_bound(rows.begin(), rows.end(), day,
                             [](const InterfaceHourlyLimitRow& row, const CalendarDate& d) { return row.m_date < d; }) -
            rows.begin());
    }
    while (m_position < rows.size() && rows[m_position].m_date < day) ++m_position;
    m_day = day;
    m_hasDay = true;
    // Stopping at the first row not earlier than the day means that the first of several rows with
    // one date wins.
    m_match = m_position < rows.size() && rows[m_position].m_date == day ? m_position : rows.size();
    return m_match < rows.size() ? &rows[m_match] : nullptr;
}

namespace {

// Yields 0 when no row is in force or the month is out of range.
float MonthOfRow(const std::vector<InterfaceLimitRow>& rows, int row, int month) {
    if (row < 0 || row >= static_cast<int>(rows.size()) || month < 1 || month > 12) return 0.0f;
    return rows[static_cast<std::size_t>(row)].Month(month);
}

// Hours count from 1, so hour 1 becomes 00:00 and hour 24 becomes 23:00 of the same day.
OleDateTime HourTime(const CalendarDate& day, int hour) {
    OleDateTime when;
    when.SetDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour - 1);
    return when;
}

void SetRowMonths(std::vector<InterfaceLimitRow>& rows, int row, float value) {
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    for (float& v : rows[static_cast<std::size_t>(row)].m_values) v = value;
}

}  // namespace

void Interface::SetHourlyLimits(const CalendarDate& day, int hour) {
    const int month = day.GetMonth();
    const bool validHour = hour >= 1 && hour <= 24;
    m_maxLimit = MonthOfRow(m_monthlyMaxLimits, m_maxLimitRow, month);
    // A row found for the day replaces the month's value even where its hour holds 0. The two
    // limits are chosen separately, so one may be hourly and the other monthly.
    if (const InterfaceHourlyLimitRow* row = m_maxHourlyCursor.Find(m_maxHourlyLimits, day); row && validHour)
        m_maxLimit = row->m_hour[hour - 1];
    m_minLimit = MonthOfRow(m_monthlyMinLimits, m_minLimitRow, month);
    if (const InterfaceHourlyLimitRow* row = m_minHourlyCursor.Find(m_minHourlyLimits, day); row && validHour)
        m_minLimit = row->m_hour[hour - 1];
    // Compared in double so that the small tolerance is not lost to float rounding; equal limits
    // pass. A minimum of 500 with a maximum of 400 opens both.
    if (m_minLimit > static_cast<double>(m_maxLimit) + 1e-6) {
        LogWarning(" *** Interface " + m_interfaceName +
                   " Min Limit > Max Limit at this hour.The program set the Max/Min Limits to 99999/-99999 for this hour.");
        m_maxLimit = 99999.0f;
        m_minLimit = -99999.0f;
    }
}

void Interface::UpdateHourly(bool isPeakHour, const CalendarDate& day, int hour) {
    if (!m_hasTemporalData) return;
    const OleDateTime when = HourTime(day, hour);
    if (!when.IsValid()) return;
    float value = 0.0f;
    if (LookupTemporalValue(isPeakHour, when, m_maxLimitSeries, value)) {
        m_maxLimit = value;
        // Writing all twelve months carries the value into later SetHourlyLimits calls; without a
        // row in force only this hour changes.
        SetRowMonths(m_monthlyMaxLimits, m_maxLimitRow, value);
    }
    if (LookupTemporalValue(isPeakHour, when, m_minLimitSeries, value)) {
        m_minLimit = value;
        SetRowMonths(m_monthlyMinLimits, m_minLimitRow, value);
    }
    if (LookupTemporalValue(isPeakHour, when, m_overLoadCostSeries, value)) m_penaltyForward = value;
    const std::pair<const TemporalDataSeries*, std::vector<float>*> ramps[] = {
        {&m_rampUpLimitSeries, &m_rampUpLimit},
        {&m_rampDownLimitSeries, &m_rampDownLimit},
        {&m_rampUpPenaltySeries, &m_rampUpPenalty},
        {&m_rampDownPenaltySeries, &m_rampDownPenalty},
    };
    for (const auto& [series, list] : ramps) {
        // The front item is taken as the earliest, so an hour before it leaves the list as it is.
        if (series->empty() || TemporalDateEarlier(when, series->front().m_date)) continue;
        for (const TemporalDataItem& item : FindTemporalDataItemsBySlot(isPeakHour, when, *series)) {
            for (int j = 0; j < m_rampEntryCount && j < static_cast<int>(list->size()); ++j) {
                const auto k = static_cast<std::size_t>(j);
                // One item can serve several entries: with hour references 1, 2, 1, an item of
                // slot 1 sets entries 0 and 2, provided their penalty flags are on.
                if (k < m_ifUseRampingPenalty.size() && m_ifUseRampingPenalty[k] && k < m_hourReference.size() &&
                    m_hourReference[k] == item.m_slot)
                    (*list)[k] = static_cast<float>(item.m_value);
            }
        }
    }
}
