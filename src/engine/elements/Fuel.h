// Fuel records: Fuel (one fuel in one price year), the fuel assignment and
// fuel-switching records of thermal units and the fuel groups of the Monte
// Carlo price variation. Plain records, stored by value.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/elements/TemporalDataSeries.h"

class CalendarDate;

// 12 months x 31 days; entry (month - 1) x 31 + (day - 1); -99 = no daily price.
using DailyFuelPriceTable = std::array<float, 372>;

struct Fuel {
    std::string FuelName;
    std::int32_t FuelID = -1;
    std::int32_t FuelGroupID = -1;
    std::int16_t Year = 0;                  // 1899 = the record of every year without a later one
    std::array<float, 13> Price{};          // by month, [1..12]
    bool HasDailyPrice = false;
    // Shared by the copies of the data object until one of them writes it
    // (a FUEL_PRICE item): that copy then takes a table of its own.
    std::shared_ptr<DailyFuelPriceTable> DailyPrice;
    bool HasTemporalData = false;
    TemporalDataSeries FuelPriceSeries;     // FUEL_PRICE items

    // The month's price as read (and as FUEL_PRICE items set it), kept apart
    // from Price, whose month slot carries the day's price once the hourly
    // update has run.
    std::array<float, 13> m_monthPrice{};
    bool m_monthPriceKept = false;

    // Position of a day in DailyPrice: (month - 1) x 31 + day - 1; -1 for a
    // month or day outside the table.
    static int DailySlot(int month, int day);
    // The month's price (1..12): as read or as a FUEL_PRICE item set it, never
    // a day's price.
    float MonthPrice(int month) const;
    // The day's daily price, or a negative value when the day has none.
    float DayPrice(int month, int day) const;
    // Every hour: the month slot of Price takes the day's daily price when
    // the day has one (the month's price otherwise); a FUEL_PRICE item that
    // applies at hour `hour` of `today` sets the day's daily price (when the
    // fuel has a daily table) and the month's price.
    void UpdateHourly(bool isPeakHour, const CalendarDate& today, int hour);

private:
    void KeepMonthPrices();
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

// The fuel groups with their key table, as the price operations read them.
struct FuelGroupTable {
    const std::vector<FuelGroupRecord>* groups = nullptr;
    int minID = 0;
    const std::vector<int>* index = nullptr;  // ID - minID -> position, -1 none

    // The current trial's price factor of group `groupID`; 1 without a group.
    double Factor(int groupID) const;
};

// Moves `cursor` over the price records first..last of one fuel to the
// latest one whose Year is not after `year` (the first when all are later),
// walking forward from the cursor (from `first` when it is -1). A year before
// the cursor's record starts the walk again at `first` (a new trial).
void SelectFuelRecord(const std::vector<Fuel>& fuels, int first, int last, int& cursor, int year);
