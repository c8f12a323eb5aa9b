/*
 * Builds dated items from database rows and then fits a whole series to one study year. The first
 * function encodes the hour in the item's date; the roll reads the year of that date to decide
 * whether to keep, re-date or merge the item. Survivors are gathered in a second list, sorted, and
 * moved back into the series.
 */
#include "engine/dbaccess/TemporalDataRoll.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

TemporalDataItem MakeTemporalDataItem(const OleDateTime& rowDate, int hour, double value, std::string text) {
    TemporalDataItem item;
    item.m_hour = hour;
    item.m_value = value;
    item.m_attributeText = std::move(text);
    int year = 0, month = 0, day = 0, h = 0, minute = 0, second = 0;
    if (!rowDate.GetParts(year, month, day, h, minute, second)) {
        item.m_date = OleDateTime::Invalid();
        return item;
    }
    // Hour 1 becomes 00:00 and hour 24 becomes 23:00; hour 25 falls to 00:00, and m_hour still
    // tells it apart.
    const int clockHour = (hour >= 1 && hour <= 24) ? hour - 1 : 0;
    item.m_date = OleDateTime(year, month, day, clockHour, 0, 0);
    return item;
}

namespace {

// Whole seconds of a valid date, the key under which equal dates meet.
std::int64_t SecondKey(const OleDateTime& date) {
    // Rounding absorbs the small errors of a day fraction, so equal clock times give equal keys.
    return static_cast<std::int64_t>(std::llround(date.Linear() * 86400.0));
}

OleDateTime Redated(const OleDateTime& date, int year) {
    int y = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    date.GetParts(y, month, day, hour, minute, second);
    return OleDateTime(year, month, day, hour, 0, 0);  // Invalid for a day the year lacks
}

}  // namespace

void RollTemporalDataToYear(TemporalDataSeries& series, int year) {
    if (series.empty()) return;
    std::vector<TemporalDataItem> rolled;
    rolled.reserve(series.size());
    // Position of the first kept item of each date; kInvalidKey for the first
    // kept item whose date is not valid.
    constexpr std::int64_t kInvalidKey = INT64_MIN;
    std::unordered_map<std::int64_t, std::size_t> firstOfDate;
    auto keep = [&](TemporalDataItem&& item) {
        const std::int64_t key = item.m_date.IsValid() ? SecondKey(item.m_date) : kInvalidKey;
        // emplace leaves an existing entry alone, so the map goes on pointing at the first item of
        // a date.
        firstOfDate.emplace(key, rolled.size());
        rolled.push_back(std::move(item));
    };

    for (TemporalDataItem& item : series) {
        if (!item.m_date.IsValid()) {
            keep(std::move(item));
            continue;
        }
        const int itemYear = item.m_date.GetYear();
        if (itemYear < 9900) {
            if (itemYear <= year) keep(std::move(item));
            continue;
        }
        if (itemYear == 9999) {
            item.m_date = Redated(item.m_date, year);
            keep(std::move(item));
            continue;
        }
        // For 9925 the limit is 9925 - 7900 = 2025: a study year of 2024 drops the item, 2025
        // keeps it.
        if (year < itemYear - 7900) continue;
        item.m_date = Redated(item.m_date, year);
        const std::int64_t key = item.m_date.IsValid() ? SecondKey(item.m_date) : kInvalidKey;
        const auto found = firstOfDate.find(key);
        if (found != firstOfDate.end()) {
            // Only the value is taken over; the kept item's hour and text stay.
            rolled[found->second].m_value = item.m_value;
            continue;
        }
        keep(std::move(item));
    }

    // Sorting must wait until here, because the positions in firstOfDate refer to the unsorted
    // list.
    std::stable_sort(rolled.begin(), rolled.end(), [](const TemporalDataItem& a, const TemporalDataItem& b) {
        const bool aValid = a.m_date.IsValid(), bValid = b.m_date.IsValid();
        if (aValid != bValid) return aValid;  // dates that are not valid last
        if (!aValid) return false;
        return a.m_date.Linear() < b.m_date.Linear();
    });
    series.assign(std::make_move_iterator(rolled.begin()), std::make_move_iterator(rolled.end()));
}
