#include "engine/elements/TemporalDataSeries.h"

#include <array>
#include <optional>

bool TemporalDatesEqual(const OleDateTime& a, const OleDateTime& b) {
    if (!a.IsValid() || !b.IsValid()) return !a.IsValid() && !b.IsValid();
    return a == b;
}

bool TemporalDateEarlier(const OleDateTime& a, const OleDateTime& b) {
    return a.IsValid() && b.IsValid() && a < b;
}

namespace {

// `when` is later than or equal to the item's date (both valid).
bool ReachedDate(const OleDateTime& when, const OleDateTime& date) {
    return when.IsValid() && date.IsValid() && when >= date;
}

void Take(FindTemporalDataItemResult& result, const TemporalDataItem& item) {
    result.m_found = true;
    result.m_value = static_cast<float>(item.m_value);
    result.m_attributeText = item.m_attributeText;
}

}  // namespace

FindTemporalDataItemResult FindTemporalDataItem(bool isPeakHour, const OleDateTime& when,
                                                const TemporalDataSeries& series) {
    FindTemporalDataItemResult result;
    for (const TemporalDataItem& item : series) {
        if (item.m_hour >= 1 && item.m_hour <= 24) {
            if (item.m_date.IsValid() && when.IsValid() && when == item.m_date) {
                Take(result, item);
                break;
            }
            if (TemporalDateEarlier(item.m_date, when)) Take(result, item);
            if (TemporalDateEarlier(when, item.m_date)) break;
        } else if (item.m_hour <= 0) {
            if (!isPeakHour && ReachedDate(when, item.m_date)) Take(result, item);
        } else {
            if (isPeakHour && ReachedDate(when, item.m_date)) Take(result, item);
        }
    }
    return result;
}

bool TemporalDataItemApplies(bool isPeakHour, const OleDateTime& when, const TemporalDataItem& item) {
    if (!ReachedDate(when, item.m_date)) return false;
    if (item.m_hour >= 1 && item.m_hour <= 24) return true;
    return item.m_hour <= 0 ? !isPeakHour : isPeakHour;
}

TemporalDataSeries FindTemporalDataItemsBySlot(bool isPeakHour, const OleDateTime& when,
                                               const TemporalDataSeries& series) {
    std::array<std::optional<TemporalDataItem>, 24> slots;
    for (const TemporalDataItem& item : series) {
        if (item.m_slot < 1 || item.m_slot > 23) continue;
        if (TemporalDataItemApplies(isPeakHour, when, item)) slots[static_cast<std::size_t>(item.m_slot)] = item;
    }
    TemporalDataSeries result;
    for (int slot = 1; slot <= 23; ++slot) {
        if (slots[static_cast<std::size_t>(slot)]) result.push_back(*slots[static_cast<std::size_t>(slot)]);
    }
    return result;
}
