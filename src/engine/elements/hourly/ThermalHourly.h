// The hourly operations of a thermal unit: its date-keyed series, maintenance
// state, outage state, start-up cost, capacity split into effective blocks
// with their costs, spin, quick-start and ramp values, and block offers.
#pragma once

class CalendarDate;
class TQData;
struct Generator;
struct ThermalUnit;

// Series 1 to 17, 19 to 36 and 38 of the unit at (day, hour); `position` is
// the unit's position among the thermal units.
void UpdateThermalHourly(TQData& data, ThermalUnit& unit, int position, const CalendarDate& day, int hour);

// 2 not in maintenance, 1 derated, 0 out; leaves the maintenance cursor on the
// covering window.
int GetMaintenanceState(ThermalUnit& unit, const CalendarDate& today, int hour);

// The state of the last outage-history entry that has started by `hourOfRun`.
void SelectOutageState(Generator& unit, int hourOfRun);

// Start-up cost after the hours off line, with the emission cost of the
// start-up fuel over the unit's emission-group memberships (`position`: the
// unit's position among the thermal units, -1 for none); returns the
// absolute change.
double UpdateStartupCost(ThermalUnit& unit, const TQData& data, int position = -1);

// The emission cost ($) of `fuelAmount` of fuel `fuelID` burnt by thermal unit
// `position` in the clock's year: over its emission-group memberships, the
// fuel's rate of the group's type x the group's credit cost x the share.
double StartupFuelEmissionCost(const TQData& data, int position, int fuelID, double fuelAmount);

struct ThermalHourFlags {
    bool m_summer = false;
    bool m_spin = true;
    bool m_thirtyMinuteSpin = false;
    bool m_outageState = false;
};

// Available capacity, effective blocks and the costs of the hour;
// `maxCapacity` receives the hour's maximum capacity (both copies).
void UpdateHourlyCapacityAndCost(ThermalUnit& unit, const TQData& data, const ThermalHourFlags& flags,
                                 float& maxCapacity);
// The capacity part alone, from `maxCapacity` and the current outage state.
void ScaleBlocksToAvailableCapacity(ThermalUnit& unit, float maxCapacity);
// The effective blocks for an available capacity (the minimum block, then
// the increments scaled to fill it).
void ScaleBlocksToCapacity(ThermalUnit& unit, float available);

// Offer fields from the cost model or the unit's bid (`position` = its
// position in the thermal table and in the bid table).
void UpdateHourlyOffer(ThermalUnit& unit, const TQData& data, int month, int dayType, int hour, int position,
                       const CalendarDate& periodStart, const CalendarDate& today);
