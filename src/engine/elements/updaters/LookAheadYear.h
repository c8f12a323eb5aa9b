// The look-ahead year: system load, the scheduled output of hydro,
// pumped-storage and hourly-resource units, the net load left for thermal
// units and the class of every hour of every day (1 valley, 2 shoulder, 3
// peak) that the commitment pipeline orders its units by.
#pragma once

#include <array>
#include <vector>

class TQData;

// The monthly hydro and pumped-storage allocation of a month, as the
// scheduling subsystem registers it (0 on success). Until one is registered
// the allocation fails loudly.
using MonthlyHydroAllocation = int (*)(int month, int year, TQData& data);
void SetMonthlyHydroAllocation(MonthlyHydroAllocation allocation);  // nullptr: back to the placeholder
int HydroPSDispatchMonth(int month, int year, TQData& data);

// Classes of the 24 hours of a day from its net loads: the valley hours
// (below the lowest load plus a fifth of the day's range) 1, the highest hour
// and its two neighbours 3, and, once that peak's slopes are flattened, the
// next highest hour and its neighbours 3; the others 2.
std::array<int, 24> ClassifyDayHours(const std::array<double, 24>& netLoads);
