// MonthlyUpdater: prepares a data object for one simulated month: the month's
// hourly loads of load areas and regions, every unit's VOM cost of the month,
// thermal fuel prices and the monthly fuel-switch check, monthly operating
// constraint counters, month-dependent capacities of hydro and hourly-resource
// units, the in-service hours of the month of the other unit kinds and the
// interfaces' monthly limits. Stateless.
#pragma once

#include <utility>

class CalendarDate;
class OleDateTime;
class TQData;

class MonthlyUpdater {
public:
    // Month 1..12 of `year`. Returns 0.
    int update(int month, int year, TQData& data);
    // The month's hours of every load area's year loads into its month array
    // (from slot 0), and of every region that is not an external system the
    // sum of its areas' loads into both month arrays. Returns 0.
    int PrepareMonthLoads(int month, int year, TQData& data);
};

// In-service hours of a month, counted from its first hour (end exclusive):
// from the later of the month's first day and the commission date to the end
// of the earlier of its last day and the retirement date; (0, 0) when the unit
// retires before the month or is commissioned after it. A date that is not
// valid never limits the service.
std::pair<int, int> ComputeMonthServiceHours(const CalendarDate& firstDay, const CalendarDate& lastDay,
                                             const OleDateTime& commission, const OleDateTime& retirement);
