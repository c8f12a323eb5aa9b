// The hourly, daily and monthly steps of the network-side elements and of the
// reserve settings, on a whole data object, for the hourly driver and the
// day and month loops. Each takes the clock's day and hour of day (1..24)
// and the data object's peak flag of the hour (m_isPeakHour).
#pragma once

class CalendarDate;
class TQData;

// Every load area, region and combined area/region, in that order: reserve
// profile, spin portion and requirement entries of the hour.
void UpdateAreaRegionsHourly(TQData& data, const CalendarDate& day, int hour);

// Every fuel record with daily prices or FUEL_PRICE items (the others have
// nothing to change): the month's price slot of the hour.
void UpdateFuelPricesHourly(TQData& data, const CalendarDate& day, int hour);

// Every load area: the day's load multiplier and adder (market type 2 only).
void ApplyAreaLoadModifiers(TQData& data, const CalendarDate& day);

// Every region: the month's wind and solar coefficients.
void UpdateRegionsMonthly(TQData& data, int month, int year);

// Every interface: the limits of the hour from its tables and series, in per
// unit, scaled by its Monte Carlo limit state, kept as the hour's limits;
// then every wheeling charge's tariffs into its tier interfaces; then every
// nomogram's series and its limits in force back to the bases.
void UpdateTransmissionLimitsHourly(TQData& data, const CalendarDate& day, int hour);
