// The cost check of a CAES unit's schedule over a look-ahead window: the
// store's level is run through the window, the energy the schedule would
// spill or lack is priced at the hours' prices, and the unit's maximum
// pumping price for the day is corrected (down for a spill, up for a
// shortage).
#pragma once

#include <vector>

class TQData;

// Returns 0 when no hour came near a limit (or the correction has no excess
// to price), 1 after raising the first daily maximum pumping price for a
// shortage (also, after logging, for a window above 240 hours: nothing
// changes then), 2 after lowering it for a spill. `data`, `work`,
// `maxGenCap`, `maxPumpCap` and the date are not used.
int CAES_CalcScheduleCost(TQData* data, const std::vector<float>& prices, const std::vector<float>& netOutputs,
                          std::vector<float>& dailyMaxPumpPrices, std::vector<float>& work, float startLevel,
                          float maxGenCap, float maxPumpCap, float maxStorage, float minStorage,
                          float chargingFactor, int hours, int year, int month, int day);
