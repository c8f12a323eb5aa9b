// Daily, monthly and hourly updates of load areas, regions and combined
// areas/regions from their Temporal_Data series.
#include <cmath>

#include "common/CalendarDate.h"
#include "engine/elements/CombinedAreaRegion.h"
#include "engine/elements/LoadArea.h"
#include "engine/elements/Region.h"

namespace {

// Type numbers of the services in keyword order (RDR, RUR, SR, NSR, FDR, FUR).
constexpr int kServiceType[kASRequirementServiceCount] = {0, 2, 3, 4, 1, 5};

// Any kind other than the three named cases lands in the MW adder. The enforce series is numeric,
// so only a value within 1e-6 of 1 turns the flag on; 0 or 2 turns it off.
void WriteEntry(ASZoneService& entry, int kind, float value) {
    switch (kind) {
        case kASRequirementEnforce: entry.m_enforced = std::fabs(value - 1.0f) < 1e-6; break;
        case kASRequirementBaseLoadPercent: entry.m_baseLoadPercent = value; break;
        case kASRequirementPercent: entry.m_percent = value; break;
        default: entry.m_mwAdder = value; break;
    }
}

// A null table, a row outside the table or a position past the row's end drops the write silently.
// A negative position is not tested here, so the caller has to filter it out first.
void WriteRequirement(ASZoneTable* table, int row, int position, int kind, float value) {
    if (table == nullptr || row < 0 || row >= static_cast<int>(table->size())) return;
    std::vector<ASZoneService>& entries = (*table)[static_cast<std::size_t>(row)];
    if (position >= static_cast<int>(entries.size())) return;
    WriteEntry(entries[static_cast<std::size_t>(position)], kind, value);
}

}  // namespace

// Each lookup that returns false leaves its target as it was, so a value set in an earlier hour
// stays in force until another item applies.
void ApplyReserveSeries(const AreaHourContext& hour, int row, ReserveSettings& element, float& reserveProfileMW,
                        TemporalDataSeries& reserveProfile, TemporalDataSeries& spinProfile,
                        ASRequirementSeries& requirements) {
    float value = 0.0f;
    if (LookupTemporalValue(hour.isPeakHour, hour.when, reserveProfile, value)) reserveProfileMW = value;
    if (LookupTemporalValue(hour.isPeakHour, hour.when, spinProfile, value)) element.m_spinPortion = value;
    for (int service = 0; service < kASRequirementServiceCount; ++service) {
        // The loop runs in keyword order while the tables are indexed by modelled position, so the
        // type number links the two. With asTypes = {2, 3}, service 1 (RUR) is type 2 and goes to
        // position 0.
        const int position = ASPositionOfType(hour.asTypes, hour.asTypeCount, kServiceType[service]);
        if (position < 0) continue;  // not modelled: nothing is written
        for (int kind = 0; kind < kASRequirementKindCount; ++kind) {
            if (!LookupTemporalValue(hour.isPeakHour, hour.when, requirements[service][kind], value)) continue;
            WriteRequirement(hour.tables.current, row, position, kind, value);
            // Only the table matching the hour's peak flag is written; the other keeps its
            // entries.
            WriteRequirement(hour.isPeakHour ? hour.tables.peak : hour.tables.offPeak, row, position, kind, value);
        }
    }
}

void LoadArea::UpdateHourly(const AreaHourContext& hour, int row) {
    if (!m_hasTemporalData) return;
    ApplyReserveSeries(hour, row, *this, m_reserveProfileMW, m_reserveProfileSeries, m_spinReservePercentProfileSeries,
                       m_asRequirementSeries);
}

void Region::UpdateHourly(const AreaHourContext& hour, int row) {
    if (!m_hasTemporalData) return;
    ApplyReserveSeries(hour, row, *this, m_reserveProfileMW, m_reserveProfileSeries, m_spinReservePercentProfileSeries,
                       m_asRequirementSeries);
}

// The row must already count past the load areas, regions and system row: with 3 areas and 2
// regions, the first combined element is row 6, as ASCombinedZoneRow gives.
void CombinedAreaRegion::UpdateHourly(const AreaHourContext& hour, int row) {
    if (!m_hasTemporalData) return;
    ApplyReserveSeries(hour, row, *this, m_reserveProfileMW, m_reserveProfileSeries, m_spinReservePercentProfileSeries,
                       m_asRequirementSeries);
}

// Scales and shifts the day's 24 entries of m_hourlyLoad in place, so a second call for the same
// date would modify loads already modified. One peak flag serves all 24 hours.
void LoadArea::ApplyLoadModifiers(bool isPeakHour, const CalendarDate& date) {
    if (!m_hasTemporalData) return;
    const int day = DayOfYear(date.GetYear(), date.GetMonth(), date.GetDay());
    for (int h = 1; h <= 24; ++h) {
        OleDateTime when;
        const bool valid = when.SetDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), h - 1);
        // Resetting before the validity test keeps one hour's modifiers from leaking into the
        // next. After the loop these members describe hour 24 only.
        m_loadAdderSet = false;
        m_loadMultiplierSet = false;
        m_loadAdder = 0.0f;
        m_loadMultiplier = 1.0f;
        if (!valid) continue;  // no series applies in this hour
        float value = 0.0f;
        // A multiplier of 0 counts as not set, so it leaves the load unchanged instead of zeroing
        // it.
        if (LookupTemporalValue(isPeakHour, when, m_areaLoadMultiplierSeries, value) && value != 0.0f) {
            m_loadMultiplier = value;
            m_loadMultiplierSet = true;
        }
        if (LookupTemporalValue(isPeakHour, when, m_areaLoadAdderSeries, value) && value != 0.0f) {
            m_loadAdder = value;
            m_loadAdderSet = true;
        }
        const int slot = (day - 1) * 24 + h - 1;
        // Slots are zero-based hours of the year: day 2, hour 1 gives 24. The multiplier applies
        // before the adder, so 100 with 1.5 and 10 becomes 160.
        if ((m_loadAdderSet || m_loadMultiplierSet) && slot >= 0 && slot < static_cast<int>(m_hourlyLoad.size()))
            m_hourlyLoad[static_cast<std::size_t>(slot)] = m_hourlyLoad[static_cast<std::size_t>(slot)] * m_loadMultiplier + m_loadAdder;
    }
}

void Region::UpdateMonthly(bool isPeakHour, int month, int year) {
    if (!m_hasTemporalData) return;
    OleDateTime when;
    // The series are sampled once, at midnight on the first of the month; an invalid date leaves
    // both coefficients unchanged.
    if (!when.SetDateTime(year, month, 1, 0)) return;
    float value = 0.0f;
    if (LookupTemporalValue(isPeakHour, when, m_solarCoefficientFactorSeries, value)) m_solarCoefficient = value;
    if (LookupTemporalValue(isPeakHour, when, m_windCoefficientFactorSeries, value)) m_windCoefficient = value;
}
