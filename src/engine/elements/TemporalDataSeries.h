// The date-keyed values of one element and keyword, in ascending date order
// once the loader has rolled them to the study year (items of equal date keep
// no particular order; items whose date is not valid stand at the end), and
// the lookups the hourly updates make over them.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "engine/elements/TemporalDataItem.h"

struct ReserveDistributionEntry;

// Where the hourly lookup of a series stood at its last query, so that a walk
// through the hours of a year costs O(1) per hour instead of a walk from the
// front each time. It gives exactly the front walk's result: it moves forward
// with the clock, seeks again (by bisection) when the clock goes back (a new
// trial, a new year, a repeated day), and falls back to the front walk for a
// series that is not in date order. It belongs to one series (it is copied
// with it) and notices when the series was refilled.
class TemporalDataCursor {
public:
    FindTemporalDataItemResult Find(bool isPeakHour, const OleDateTime& when,
                                    const std::deque<TemporalDataItem>& items);
    void Reset() { m_state = State::Unchecked; }

private:
    enum class State { Unchecked, Ordered, Unordered };
    bool Matches(const std::deque<TemporalDataItem>& items) const;
    void Check(const std::deque<TemporalDataItem>& items);
    void Seek(const OleDateTime& when, const std::deque<TemporalDataItem>& items);
    void Advance(const OleDateTime& when, const std::deque<TemporalDataItem>& items);
    static std::ptrdiff_t LastOfKind(const std::deque<TemporalDataItem>& items, std::size_t end, bool peak);

    State m_state = State::Unchecked;
    // What the series looked like when it was checked.
    std::size_t m_size = 0;
    double m_firstDate = 0.0, m_lastDate = 0.0;
    // The query time of the last call and, for it: m_reached = the number of
    // leading items whose date is valid and not later than it (invalid dates
    // count as passed); m_stop = the first hourly item of valid date not
    // earlier than it (or the size); the last item before m_reached that an
    // off-peak hour and a peak hour takes (-1 none).
    double m_when = 0.0;
    bool m_hasWhen = false;
    std::size_t m_reached = 0;
    std::size_t m_stop = 0;
    std::ptrdiff_t m_lastOffPeak = -1;
    std::ptrdiff_t m_lastPeak = -1;
};

// A series: its items, and the cursor of its hourly lookup.
struct TemporalDataSeries : std::deque<TemporalDataItem> {
    using std::deque<TemporalDataItem>::deque;
    mutable TemporalDataCursor m_cursor;
};

// Date comparisons of the lookups: equal when both dates are valid and within
// half a second of each other, or both are not valid; earlier and later are
// false whenever either date is not valid.
bool TemporalDatesEqual(const OleDateTime& a, const OleDateTime& b);
bool TemporalDateEarlier(const OleDateTime& a, const OleDateTime& b);

// The item that applies at `when` (the clock's day at hour - 1 o'clock). Among
// hourly items the latest one not later than `when` (one dated exactly at
// `when` ends the walk); an off-peak item (hour 0) applies from its date in
// off-peak hours, a peak item (hour 25) in peak hours; the walk stops at the
// first hourly item dated after `when`, and the last item taken wins.
// Answered through the series' cursor: one series must not be looked up from
// two threads at once (every data object copy has its own series).
FindTemporalDataItemResult FindTemporalDataItem(bool isPeakHour, const OleDateTime& when,
                                                const TemporalDataSeries& series);
// The calling convention of every hourly update around the lookup: a series
// that is empty, or whose first item is dated after `when`, is skipped; when
// an item applies its value goes to `value` and the result is true; otherwise
// `value` keeps what it held.
bool LookupTemporalValue(bool isPeakHour, const OleDateTime& when, const TemporalDataSeries& series, float& value);

// The same rule as a plain walk from the front (no cursor).
FindTemporalDataItemResult FindTemporalDataItemFrontWalk(bool isPeakHour, const OleDateTime& when,
                                                         const std::deque<TemporalDataItem>& series);

// Whether `item` applies at `when` on its own (the rule the two per-entry
// lookups use): an hourly item from its date on, an off-peak or peak item from
// its date on in hours of its kind.
bool TemporalDataItemApplies(bool isPeakHour, const OleDateTime& when, const TemporalDataItem& item);

// For interface ramp series: the applying item of each slot 1 to 23, in slot
// order (every item of the series is visited; a later applying item of a slot
// replaces an earlier one). Slot 0 is never filled.
TemporalDataSeries FindTemporalDataItemsBySlot(bool isPeakHour, const OleDateTime& when,
                                               const TemporalDataSeries& series);

// For a unit's RESERVE_DISTRIBUTION series: one item per entry, in entry
// order, named as the entry and holding the value that applies now for that
// name: the entry's own percentage unless an item of the series naming it
// applies (the last such item in series order wins; when two entries share a
// name, the later entry takes the items).
TemporalDataSeries FindTemporalDataItemsByName(bool isPeakHour, const OleDateTime& when,
                                               const TemporalDataSeries& series,
                                               const std::vector<ReserveDistributionEntry>& entries);
