// Fuel records: Fuel (one fuel in one price year), the fuel assignment and
// fuel-switching records of thermal units and the fuel groups of the Monte
// Carlo price variation. Plain records, stored by value.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/elements/TemporalDataSeries.h"

// 12 months x 31 days; entry (month - 1) x 31 + (day - 1); -99 = no daily price.
using DailyFuelPriceTable = std::array<float, 372>;

struct Fuel {
    std::string FuelName;
    std::int32_t FuelID = -1;
    std::int32_t FuelGroupID = -1;
    std::int16_t Year = 0;                  // 1899 = the record of every year without a later one
    std::array<float, 13> Price{};          // by month, [1..12]
    bool HasDailyPrice = false;
    // Shared, not duplicated, by the copies of the data object.
    std::shared_ptr<DailyFuelPriceTable> DailyPrice;
    bool HasTemporalData = false;
    TemporalDataSeries FuelPriceSeries;     // FUEL_PRICE items
};

struct FuelAssignmentRecord {
    std::int32_t GeneratorKey = -1;
    std::array<float, 7> PctPrim{1, 1, 1, 1, 1, 1, 1};  // percent of the block's fuel, primary
    std::array<float, 7> PctSecd{};                       // secondary
};

struct FuelSwitchRecord {
    std::int32_t GeneratorKey = -1;
    std::int32_t SecondaryFuel = -1;
    std::int32_t FSWEnabled = 0;            // forced to 0 when SecondaryFuel <= 0
    float CAP_Multiplier = 0;
    float HR_Multiplier = 0;
    float FSW_TOL = 0;
};

struct FuelGroupRecord {
    std::int32_t FuelGroupID = -1;
    double m_mcDeviate = 0;
    double m_priceMultiplier = 0;
    float MCPercentile = 0;
    float MCVariation = 0;
    std::int32_t MCDistribution = 0;
};
