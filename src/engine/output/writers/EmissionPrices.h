// Emission lookups shared by the hour's unit results, the daily credit-cost
// step, the emission model and the dispatch's emission costs: the rates of a
// fuel and of a unit's emission curve in a year (engine/elements), the type
// of an emission group, the credit cost in force on a day, and a unit's
// price of an emission type from its group memberships.
#pragma once

#include "engine/elements/EmissionRates.h"

class CalendarDate;
class TQData;
struct EmissionRequirement;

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

// The last such membership's credit cost x share, in double precision (the
// product of the two floats, unrounded).
double UnitLastCreditPrice(const TQData& data, const UnitEmissionData& unit, int typeID);
