// The date-keyed lookups every unit's hourly update makes: the moment of the
// hour, one series' value at it, the ancillary-service offer series and the
// reserve-distribution percentages.
#pragma once

#include "common/OleDateTime.h"

class CalendarDate;
class TQData;
struct Generator;
struct TemporalDataSeries;

// The day at hour - 1 o'clock (not valid when the parts do not convert back).
OleDateTime HourMoment(const CalendarDate& day, int hour);

// The value of the item of `series` that applies at `when`; false (value
// untouched) for an empty series, one whose first item is later, or when no
// item applies.
bool SeriesValueAt(const TemporalDataSeries& series, bool isPeakHour, const OleDateTime& when, float& value);

// Series 19 to 36 of a unit (AS_RDR_AVAILABLE .. AS_FUR_BIDPRICE) into its
// offers at position `unitPosition` of the schedule: the current offers and
// those of the hour's kind (peak or off-peak). A service that is not
// modelled is ignored.
void ApplyOfferSeries(TQData& data, Generator& unit, int unitPosition, const OleDateTime& when);

// Series 38 (RESERVE_DISTRIBUTION): every entry's percentage at `when`.
void ApplyReserveDistributionSeries(const TQData& data, Generator& unit, const OleDateTime& when);

// The schedule's position of a service type code (0 RDR, 1 FDR, 2 RUR, 3 SR,
// 4 NSR, 5 FUR), negative when it is not modelled.
int ServicePosition(const TQData& data, int typeCode);

// Branch maintenance windows were loaded (the reader's flag or the
// parameter's).
bool HasBranchWindows(const TQData& data);
// Transmission outage events were loaded.
bool HasTransOutages(const TQData& data);
// Branch availability can change within the run: windows or transmission
// outage events.
bool HasAvailabilitySources(const TQData& data);
