// The date-keyed values of one element and keyword, in ascending date order
// once the loader has rolled them to the study year (items of equal date keep
// no particular order; items whose date is not valid stand at the end), and
// the lookups the hourly updates make over them.
#pragma once

#include <deque>

#include "engine/elements/TemporalDataItem.h"

using TemporalDataSeries = std::deque<TemporalDataItem>;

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
FindTemporalDataItemResult FindTemporalDataItem(bool isPeakHour, const OleDateTime& when,
                                                const TemporalDataSeries& series);

// Whether `item` applies at `when` on its own (the rule the two per-entry
// lookups use): an hourly item from its date on, an off-peak or peak item from
// its date on in hours of its kind.
bool TemporalDataItemApplies(bool isPeakHour, const OleDateTime& when, const TemporalDataItem& item);

// For interface ramp series: the applying item of each slot 1 to 23, in slot
// order (every item of the series is visited; a later applying item of a slot
// replaces an earlier one). Slot 0 is never filled.
TemporalDataSeries FindTemporalDataItemsBySlot(bool isPeakHour, const OleDateTime& when,
                                               const TemporalDataSeries& series);
