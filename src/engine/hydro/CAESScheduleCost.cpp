/*
 * Replays a storage schedule hour by hour, adds up the energy beyond the storage limits with its
 * cost, and turns the average price of that energy into a corrected first entry of the daily
 * maximum pumping prices. Negative net output pumps and positive output generates.
 */
#include "engine/hydro/CAESScheduleCost.h"

#include <algorithm>
#include <cstdio>

#include "common/Log.h"

int CAES_CalcScheduleCost(TQData*, const std::vector<float>& prices, const std::vector<float>& netOutputs,
                          std::vector<float>& dailyMaxPumpPrices, std::vector<float>&, float startLevel, float,
                          float, float maxStorage, float minStorage, float chargingFactor, int hours, int, int,
                          int) {
    if (hours > 240) {
        LogError("The max num of hours should less than 240.");
        return 1;
    }
    if (hours <= 0) return 0;
    // Hours beyond the shorter vector are not replayed.
    const int n = std::min<int>(hours, static_cast<int>(std::min(prices.size(), netOutputs.size())));
    float level = startLevel;
    bool spill = false, shortage = false;
    int exception = -1;
    float spilled = 0, spillCost = 0, extra = 0, extraCost = 0;
    for (int i = 0; i < n; ++i) {
        const float x = netOutputs[static_cast<std::size_t>(i)];
        const float p = prices[static_cast<std::size_t>(i)];
        if (x < 0.0f) {
            // x is negative, so this raises the level: x = -50 with factor 0.8 adds 40.
            level = level - chargingFactor * x;
            // The 0.1 margin flags an hour near the limit, while only energy truly past it is
            // priced below. The first flagged hour of either kind is kept.
            if (static_cast<double>(level) > static_cast<double>(maxStorage) - 0.1) {
                spill = true;
                if (exception < 0) exception = i;
            }
            if (level > maxStorage) {
                // The level is not cut back to the maximum, so the overrun carries on; the min
                // stops an hour from counting earlier excess again. With maximum 100, factor 1 and
                // level 95, pumping 20 and then 10 counts 15 and then 10.
                const float amount = std::min(level - maxStorage, -x);
                spilled += amount;
                spillCost += amount * p;
            }
        } else {
            level = level - x;
            if (static_cast<double>(level) < static_cast<double>(minStorage) + 0.1) {
                shortage = true;
                if (exception < 0) exception = i;
            }
            if (level < minStorage) {
                const float amount = std::min(minStorage - level, x);
                extra += amount;
                extraCost += amount * p;
            }
        }
    }
    // Share of the window before the first flagged hour: hour index 12 of 24 gives 0.5. The floor
    // of 0.2 keeps the spill divisor bounded, and the share stays below 1, so 1 - timeEffect is
    // positive.
    float timeEffect = static_cast<float>(exception) / static_cast<float>(hours);
    if (timeEffect < 0.2f) timeEffect = 0.2f;
    if (!spill && !shortage) return 0;
    if (dailyMaxPumpPrices.empty()) return 0;
    float& price = dailyMaxPumpPrices[0];
    char line[160];
    // A window with both flags is treated as a spill.
    if (!spill) {
        // A level that came near the minimum without passing it has no
        // shortage to price: the price stays.
        if (extra <= 0.0f) return 0;
        // Average price 30, shortage 10, maximum 100, timeEffect 0.5 and factor 0.8 give 30 * 1.2
        // / 0.8 = 45.
        float v = (extraCost / extra) * ((extra / maxStorage) / (1.0f - timeEffect) + 1.0f) / chargingFactor;
        std::snprintf(line, sizeof line, "CAES ExtraEnergyNeededCost: %f ExtraEnergyNeeded: %f TimeException: %d TimeEffect: %f",
                      static_cast<double>(extraCost), static_cast<double>(extra), exception, static_cast<double>(timeEffect));
        LogQuiet(line);
        // One call raises the price by at most 20 percent, and the result is never below 1.
        if (v > 1.2f * price) v = 1.2f * price;
        price = v < 1.0f ? 1.0f : v;
        return 1;
    }
    if (spilled <= 0.0f) return 0;
    // Here the excess term divides instead: the same numbers give 30 / 1.2 / 0.8 = 31.25.
    float v = (spillCost / spilled) / ((spilled / maxStorage) / timeEffect + 1.0f) / chargingFactor;
    if (v > 5.0f * price) v = 5.0f * price;
    std::snprintf(line, sizeof line, "CAES SpillageEnergyCost: %f SpillageEnergy: %f TimeException: %d TimeEffect: %f",
                  static_cast<double>(spillCost), static_cast<double>(spilled), exception, static_cast<double>(timeEffect));
    LogQuiet(line);
    price = v;
    return 2;
}
