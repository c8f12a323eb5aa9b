// Emission lookups shared by the hour's unit results, the daily credit-cost
// step and the emission model: rates of a fuel and of a unit's emission
// curve in a year, the type of an emission group, the credit cost in force on
// a day, and a unit's price of an emission type from its group memberships.
// Every list lookup keeps the last matching row, as the tables are ordered.
#pragma once

#include <vector>

class CalendarDate;
class TQData;
struct EmissionRequirement;
struct FuelEmissionRate;
struct UnitEmissionCurve;
struct UnitEmissionData;

// The EmissionRate (lb/MMBtu) of the last row of `typeID` and `fuelID` whose
// Year is not after `year`; 0 when none.
float FuelEmissionRateOf(const std::vector<FuelEmissionRate>& rates, int typeID, int fuelID, int year);

// The unit's last emission curve of the type and fuel with Year not after
// `year`; nullptr when none.
const UnitEmissionCurve* FindUnitEmissionCurve(const UnitEmissionData& unit, int typeID, int fuelID, int year);

// lb of `mw` walked over the curve's segments (the part beyond its last
// segment emits nothing).
float CurveEmission(const UnitEmissionCurve& curve, float mw);

// The emission type ID of group `group` (group modes 0-2: one group per
// owner and type; mode 3: the defined group's type); -1 when out of range.
int EmissionGroupTypeID(const TQData& data, int group);

// The credit cost of the first credit-cost period of `r` holding `date`; 0
// when no period holds it.
float CreditCostInForce(const EmissionRequirement& r, const CalendarDate& date);

// A unit's price ($/lb) of emission type `typeID`: summed over its
// memberships of groups of that type, credit cost x share (`summed`), or the
// last such membership's alone. 0 when it has none or no credit costs yet.
float UnitCreditPrice(const TQData& data, const UnitEmissionData& unit, int typeID, bool summed);
