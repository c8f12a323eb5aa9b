// What every Temporal_Data reader shares: the item built from a row and the
// roll of a series to the study year.
#pragma once

#include <string>

#include "common/OleDateTime.h"
#include "engine/elements/TemporalDataSeries.h"

// The item of a row: its Hour and Value, `text` as the item's text, dated at
// the row's day (`rowDate`'s year, month and day) at Hour - 1 o'clock for
// hours 1 to 24 and at 00:00 for any other hour (0 off-peak, 25 peak). A row
// date that is not valid, or a day that does not exist, gives an item whose
// date is not valid: it never applies.
TemporalDataItem MakeTemporalDataItem(const OleDateTime& rowDate, int hour, double value,
                                      std::string text = {});

// Rebuilds `series` for the study year `year`:
// - items whose date is not valid are kept;
// - years below 9900 are kept when not later than `year`, dropped otherwise;
// - year 9999 applies every year: re-dated to `year` (month, day, hour kept);
// - years 9900 to 9998 apply from 2000 + the last two digits on: dropped
//   before that, otherwise re-dated to `year`; when an item already kept has
//   the same date, that item takes this one's value and this one is dropped.
// A re-dating onto a day `year` does not have (29 February) leaves the date
// not valid. The result is sorted by date, earliest first; items of equal
// date keep their order and items whose date is not valid go to the end.
void RollTemporalDataToYear(TemporalDataSeries& series, int year);
