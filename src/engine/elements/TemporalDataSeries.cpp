/*
 * Answers which dated item of a series holds at a given hour. LookupTemporalValue screens out
 * queries that cannot match, then FindTemporalDataItem passes the rest to the cursor kept inside
 * the series. The cursor checks the date order once per filling, then either bisects or steps
 * forward from its last position, and must give the same answer as FindTemporalDataItemFrontWalk,
 * which it also uses for unordered series. The two per-entry lookups at the end visit the whole
 * series and leave the cursor alone.
 */
#include "engine/elements/TemporalDataSeries.h"

#include <array>
#include <optional>
#include <unordered_map>

#include "engine/elements/Generator.h"

bool TemporalDatesEqual(const OleDateTime& a, const OleDateTime& b) {
    if (!a.IsValid() || !b.IsValid()) return !a.IsValid() && !b.IsValid();
    return a == b;
}

bool TemporalDateEarlier(const OleDateTime& a, const OleDateTime& b) {
    // a < b: not within half a second, and before.
    return a.IsValid() && b.IsValid() && b.Linear() - a.Linear() >= OleDateTime::kHalfSecond;
}

namespace {

// `when` is later than or equal to the item's date (both valid).
bool ReachedDate(const OleDateTime& when, const OleDateTime& date) {
    return when.IsValid() && date.IsValid() && when >= date;
}

bool IsHourly(const TemporalDataItem& item) { return item.m_hour >= 1 && item.m_hour <= 24; }

// Each call overwrites the last one, which is how the last item taken wins in a walk. The double
// value is narrowed to float here.
void Take(FindTemporalDataItemResult& result, const TemporalDataItem& item) {
    result.m_found = true;
    result.m_value = static_cast<float>(item.m_value);
    result.m_attributeText = item.m_attributeText;
}

}  // namespace

// At 14:00, with a peak item dated 00:00 that day and hourly items of hours 13 and 16, a peak
// query takes the peak item, replaces it with hour 13 (12:00) and stops at hour 16 (15:00). The
// cursor has to reproduce this rule, so a change here needs the same change in Find, Seek and
// Advance.
FindTemporalDataItemResult FindTemporalDataItemFrontWalk(bool isPeakHour, const OleDateTime& when,
                                                         const std::deque<TemporalDataItem>& series) {
    FindTemporalDataItemResult result;
    for (const TemporalDataItem& item : series) {
        if (IsHourly(item)) {
            // An exact hit ends the walk, so items of the same date that stand after it are not
            // looked at.
            if (item.m_date.IsValid() && when.IsValid() && when == item.m_date) {
                Take(result, item);
                break;
            }
            if (TemporalDateEarlier(item.m_date, when)) Take(result, item);
            if (TemporalDateEarlier(when, item.m_date)) break;
        } else if (item.m_hour <= 0) {
            // Off-peak and peak items dated after `when` are passed over without ending the walk;
            // only hourly items end it.
            if (!isPeakHour && ReachedDate(when, item.m_date)) Take(result, item);
        } else {
            if (isPeakHour && ReachedDate(when, item.m_date)) Take(result, item);
        }
    }
    return result;
}

FindTemporalDataItemResult FindTemporalDataItem(bool isPeakHour, const OleDateTime& when,
                                                const TemporalDataSeries& series) {
    // m_cursor is mutable, so a lookup on a const series still moves the cursor.
    return series.m_cursor.Find(isPeakHour, when, series);
}

bool LookupTemporalValue(bool isPeakHour, const OleDateTime& when, const TemporalDataSeries& series, float& value) {
    // An invalid front date does not count as later than `when`, so such a series goes on to the
    // lookup, which then finds nothing.
    if (series.empty() || !when.IsValid() || TemporalDateEarlier(when, series.front().m_date)) return false;
    const FindTemporalDataItemResult found = FindTemporalDataItem(isPeakHour, when, series);
    if (found.m_found) value = found.m_value;
    return found.m_found;
}

// ---- Cursor ----

bool TemporalDataCursor::Matches(const std::deque<TemporalDataItem>& items) const {
    // Only the size and the two end dates are compared. After changing dates or hours in the
    // middle of a series, call Reset(); changed values need none, because the cursor holds
    // positions and not values.
    if (items.size() != m_size) return false;
    if (items.empty()) return true;
    return items.front().m_date.Value() == m_firstDate && items.back().m_date.Value() == m_lastDate;
}

void TemporalDataCursor::Check(const std::deque<TemporalDataItem>& items) {
    m_size = items.size();
    m_firstDate = items.empty() ? 0.0 : items.front().m_date.Value();
    m_lastDate = items.empty() ? 0.0 : items.back().m_date.Value();
    // The stored positions refer to the former contents, so the next query has to seek.
    m_hasWhen = false;
    // In order: valid dates ascending, then the items whose date is not valid.
    bool ordered = true;
    bool seenInvalid = false;
    const TemporalDataItem* previous = nullptr;
    for (const TemporalDataItem& item : items) {
        if (!item.m_date.IsValid()) {
            seenInvalid = true;
            continue;
        }
        // Equal dates count as ordered. A valid date behind an invalid one does not, because Seek
        // relies on the valid dates forming one leading block.
        if (seenInvalid || (previous != nullptr && item.m_date < previous->m_date)) {
            ordered = false;
            break;
        }
        previous = &item;
    }
    m_state = ordered ? State::Ordered : State::Unordered;
}

// Scans backwards from `end` (exclusive) for the last valid item that an hour of the given kind
// can take. Hourly items serve both kinds.
std::ptrdiff_t TemporalDataCursor::LastOfKind(const std::deque<TemporalDataItem>& items, std::size_t end,
                                              bool peak) {
    for (std::size_t i = end; i-- > 0;) {
        const TemporalDataItem& item = items[i];
        if (!item.m_date.IsValid()) continue;
        if (IsHourly(item) || (peak ? item.m_hour >= 25 : item.m_hour <= 0)) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

void TemporalDataCursor::Seek(const OleDateTime& when, const std::deque<TemporalDataItem>& items) {
    // Valid dates lead, in ascending order: bisect them.
    std::size_t validCount = items.size();
    while (validCount > 0 && !items[validCount - 1].m_date.IsValid()) --validCount;
    // Both bisections work on the half-open range lo to hi. With items on days 1, 2, 2, 5 and
    // `when` on day 2, the first gives 3 (three items reached) and the second gives 1 (the first
    // item of day 2).
    std::size_t lo = 0, hi = validCount;
    while (lo < hi) {  // first valid item later than `when`
        const std::size_t mid = lo + (hi - lo) / 2;
        if (items[mid].m_date <= when) lo = mid + 1;
        else hi = mid;
    }
    // Once all valid dates are reached, the invalid ones behind them count as passed too, just as
    // Advance steps over them.
    m_reached = lo == validCount ? items.size() : lo;
    lo = 0;
    hi = validCount;
    while (lo < hi) {  // first valid item not earlier than `when`
        const std::size_t mid = lo + (hi - lo) / 2;
        if (items[mid].m_date < when) lo = mid + 1;
        else hi = mid;
    }
    // The bisection may land on an off-peak or peak item, which cannot end the walk, so the stop
    // moves on to the next hourly one.
    m_stop = lo;
    while (m_stop < validCount && !IsHourly(items[m_stop])) ++m_stop;
    if (m_stop >= validCount) m_stop = items.size();
    m_lastOffPeak = LastOfKind(items, m_reached, false);
    m_lastPeak = LastOfKind(items, m_reached, true);
}

namespace {

// The date comparisons of OleDateTime on linear values (`when` valid): later
// means later by half a second or more.
bool LaterThan(const OleDateTime& date, double whenLinear) {
    return date.Linear() - whenLinear >= OleDateTime::kHalfSecond;
}

}  // namespace

// Steps both positions forward, which needs a `when` not earlier than the last query; Find sends
// the other cases to Seek. No position moves back, so a pass through the year visits each item
// once per position.
void TemporalDataCursor::Advance(const OleDateTime& when, const std::deque<TemporalDataItem>& items) {
    const std::size_t n = items.size();
    const double w = when.Linear();
    while (m_reached < n) {
        const TemporalDataItem& item = items[m_reached];
        if (item.m_date.IsValid()) {
            if (LaterThan(item.m_date, w)) break;
            const auto i = static_cast<std::ptrdiff_t>(m_reached);
            // An hourly item replaces the last item of both kinds, since it applies in peak and
            // off-peak hours alike.
            if (IsHourly(item)) m_lastOffPeak = m_lastPeak = i;
            else if (item.m_hour <= 0) m_lastOffPeak = i;
            else m_lastPeak = i;
        }
        ++m_reached;
    }
    while (m_stop < n) {
        const TemporalDataItem& item = items[m_stop];
        // An hourly item dated at `when` itself stays the stop, so that Find can see the exact
        // hit.
        if (IsHourly(item) && item.m_date.IsValid() && w - item.m_date.Linear() < OleDateTime::kHalfSecond) break;
        ++m_stop;
    }
}

FindTemporalDataItemResult TemporalDataCursor::Find(bool isPeakHour, const OleDateTime& when,
                                                    const std::deque<TemporalDataItem>& items) {
    if (m_state == State::Unchecked || !Matches(items)) Check(items);
    // With an invalid `when` the front walk takes nothing, and the cursor keeps its position for
    // the next valid query.
    if (m_state == State::Unordered || !when.IsValid()) return FindTemporalDataItemFrontWalk(isPeakHour, when, items);
    const double w = when.Linear();
    // Going back by less than half a second counts as the same time and needs no new seek.
    if (!m_hasWhen || m_when - w >= OleDateTime::kHalfSecond) Seek(when, items);
    else Advance(when, items);
    m_when = w;
    m_hasWhen = true;

    FindTemporalDataItemResult result;
    // The exact hit must come before the last-item answer. If an hourly item of hour 1 and an
    // off-peak item share a date at 00:00 and the off-peak one stands second, the front walk ends
    // at the hourly item, while m_lastOffPeak points to the other.
    if (m_stop < items.size() && items[m_stop].m_date == when) {
        Take(result, items[m_stop]);
        return result;
    }
    const std::ptrdiff_t last = isPeakHour ? m_lastPeak : m_lastOffPeak;
    if (last >= 0) Take(result, items[static_cast<std::size_t>(last)]);
    return result;
}

// ---- Per-entry lookups ----

bool TemporalDataItemApplies(bool isPeakHour, const OleDateTime& when, const TemporalDataItem& item) {
    if (!ReachedDate(when, item.m_date)) return false;
    if (IsHourly(item)) return true;
    return item.m_hour <= 0 ? !isPeakHour : isPeakHour;
}

TemporalDataSeries FindTemporalDataItemsBySlot(bool isPeakHour, const OleDateTime& when,
                                               const TemporalDataSeries& series) {
    std::array<std::optional<TemporalDataItem>, 24> slots;
    for (const TemporalDataItem& item : series) {
        // Drops slot 0 and the -1 of invalid dates, and keeps the index inside the 24 places.
        if (item.m_slot < 1 || item.m_slot > 23) continue;
        if (TemporalDataItemApplies(isPeakHour, when, item)) slots[static_cast<std::size_t>(item.m_slot)] = item;
    }
    TemporalDataSeries result;
    // Slots without an item leave no gap: if only slots 3 and 7 apply, they stand at positions 0
    // and 1, so the slot has to be read from m_slot.
    for (int slot = 1; slot <= 23; ++slot) {
        if (slots[static_cast<std::size_t>(slot)]) result.push_back(*slots[static_cast<std::size_t>(slot)]);
    }
    return result;
}

TemporalDataSeries FindTemporalDataItemsByName(bool isPeakHour, const OleDateTime& when,
                                               const TemporalDataSeries& series,
                                               const std::vector<ReserveDistributionEntry>& entries) {
    TemporalDataSeries result;
    std::unordered_map<std::string, std::size_t> position;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        TemporalDataItem item;
        item.m_attributeText = entries[k].Name;
        item.m_value = entries[k].Percentage;
        result.push_back(std::move(item));
        // A repeated name overwrites the position, so the earlier entry keeps its own percentage.
        position[entries[k].Name] = k;
    }
    for (const TemporalDataItem& item : series) {
        const auto found = position.find(item.m_attributeText);
        if (found == position.end()) continue;
        // The whole item is replaced, date and hour included. Entries A 60 and B 40 with an
        // applying item B 55 give A 60 and B 55; the others are not rescaled.
        if (TemporalDataItemApplies(isPeakHour, when, item)) result[found->second] = item;
    }
    return result;
}
