/*
 * Turns a date and hour into a moment and uses it to look up the date-keyed series behind a unit's
 * ancillary-service offers and reserve-distribution percentages. The appliers write only where a
 * lookup yields a value, so earlier values stay in force otherwise. The data object's peak flag
 * steers the lookups and selects which offer table is written beside the current one. The closing
 * predicates tell callers whether branch availability can change within the run.
 */
#include "engine/elements/hourly/HourlySeries.h"

#include <cmath>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"

OleDateTime HourMoment(const CalendarDate& day, int hour) {
    OleDateTime when;
    // Hours run from 1 to 24 and clock hours from 0 to 23, so hour 24 becomes 23 o'clock of the
    // same day.
    when.SetDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour - 1);
    return when;
}

bool SeriesValueAt(const TemporalDataSeries& series, bool isPeakHour, const OleDateTime& when, float& value) {
    return LookupTemporalValue(isPeakHour, when, series, value);
}

int ServicePosition(const TQData& data, int typeCode) {
    if (typeCode < 0 || typeCode >= 6) return -1;
    return data.TQASSchedule.GetASPositionOfType()[typeCode];
}

namespace {

// Service type codes of the keyword groups RDR, RUR, SR, NSR, FDR, FUR.
constexpr int kOfferServiceType[6] = {0, 2, 3, 4, 1, 5};
constexpr int kFirstOfferSeries = 18;  // AS_RDR_AVAILABLE (series 19)

void WriteOffer(std::vector<ASResource>& table, int unit, int service, int field, float value) {
    if (unit < 0 || unit >= static_cast<int>(table.size())) return;
    std::vector<ASOffer>& offers = table[static_cast<size_t>(unit)].m_offers;
    if (service < 0 || service >= static_cast<int>(offers.size())) return;
    ASOffer& offer = offers[static_cast<size_t>(service)];
    switch (field) {
        // The flag arrives as a float: 1 means available, and a value such as 0.5 counts as not
        // available.
        case 0: offer.m_available = std::fabs(value - 1.0f) < 1e-6f; break;
        case 1: offer.m_amount = value; break;
        default: offer.m_price = value; break;
    }
}

}  // namespace

void ApplyOfferSeries(TQData& data, Generator& unit, int unitPosition, const OleDateTime& when) {
    for (int group = 0; group < 6; ++group) {
        for (int field = 0; field < 3; ++field) {
            float value = 0;
            // Three series per group: group 2 (SR) with field 1 (amount) reads index 18 + 6 + 1 =
            // 25, which is series 26.
            const TemporalDataSeries& series = unit.m_series[static_cast<size_t>(kFirstOfferSeries + 3 * group + field)];
            if (!SeriesValueAt(series, data.m_isPeakHour, when, value)) continue;
            const int service = ServicePosition(data, kOfferServiceType[group]);
            if (service < 0) continue;
            WriteOffer(data.m_asResources, unitPosition, service, field, value);
            WriteOffer(data.m_isPeakHour ? data.m_asResourcesPeak : data.m_asResourcesOffPeak, unitPosition, service, field, value);
        }
    }
}

void ApplyReserveDistributionSeries(const TQData& data, Generator& unit, const OleDateTime& when) {
    const TemporalDataSeries& series = unit.m_series[37];
    if (series.empty() || !when.IsValid() || TemporalDateEarlier(when, series.front().m_date)) return;
    const TemporalDataSeries items = FindTemporalDataItemsByName(data.m_isPeakHour, when, series, unit.ReserveDistribution);
    // Items pair with entries by position; entries beyond the shorter list keep their percentage.
    for (size_t i = 0; i < unit.ReserveDistribution.size() && i < items.size(); ++i) {
        unit.ReserveDistribution[i].Percentage = static_cast<float>(items[i].m_value);
    }
}

bool HasBranchWindows(const TQData& data) {
    return data.TQControl.m_hasBranchMaintenance != 0 || data.TQControl.m_hasBranchMER != 0;
}

bool HasTransOutages(const TQData& data) {
    return data.m_hourlyState.m_hasTransOutages || !data.TransOutageEventV.empty();
}

bool HasAvailabilitySources(const TQData& data) { return HasBranchWindows(data) || HasTransOutages(data); }
