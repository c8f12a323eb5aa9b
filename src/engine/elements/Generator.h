// Generator: the common first part of every unit record. ThermalUnit and the
// records of the other unit kinds begin with a complete Generator and add their
// own members after it; units of external systems are plain Generator records.
// Plain record, stored by value; copies are deep.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/OleDateTime.h"
#include "engine/elements/TemporalDataSeries.h"

class CalendarDate;
struct LoadArea;
struct Region;

// One GenerationReserveDistribution row of a unit.
struct ReserveDistributionEntry {
    std::string Type;            // "AREA" or "REGION"
    std::string Name;            // load area or region name
    std::int32_t RegionIndex = -1;
    std::int32_t AreaIndex = -1;
    float Percentage = 0;
    bool IfExempt = false;
};

// One GenerationDistribution row of a unit.
struct GenerationDistributionItem {
    std::string Type;            // text as stored: "BUS" or "AREA" (others kept)
    std::string Name;
    std::int32_t BusID = -1;     // BUS rows
    std::int32_t AreaIndex = -1; // AREA rows: load-area position
    float Share = 0;             // Percentage / the unit's total
};

// Load-dependent capacity deration of a unit (GenCapacityDeration).
struct CapacityDerationCurve {
    std::string m_areaName;
    std::vector<std::pair<float, float>> m_points;  // (area load, capacity multiplier), at most 5
};

// Unit kinds (GeneratorType column).
enum GeneratorKind : std::int32_t {
    kGenThermal = 1,
    kGenHydro = 2,
    kGenPumpedStorage = 3,
    kGenHourlyResource = 4,
    kGenEnergyStorage = 5,
    kGenDispatchLoad = 6,
    kGenCAES = 8,
    kGenVirtualBid = 9,
};

// The 38 Temporal_Data series of every unit, in member order, and the
// keyword that fills each (kGeneratorSeriesKeywords[i] fills m_series[i]).
constexpr int kGeneratorSeriesCount = 38;
inline constexpr const char* kGeneratorSeriesKeywords[kGeneratorSeriesCount] = {
    "CAPACITY_DERATION",
    "MINCAP",
    "MINFUELINPUT",
    "INCCAP2",
    "INCHR2",
    "INCCAP3",
    "INCHR3",
    "INCCAP4",
    "INCHR4",
    "INCCAP5",
    "INCHR5",
    "INCCAP6",
    "INCHR6",
    "INCCAP7",
    "INCHR7",
    "MUSTRUN",
    "HEATRATE_PERFORMANCE_FACTOR",
    "REDISPATCH_PRICE",
    "AS_RDR_AVAILABLE",
    "AS_RDR_BIDAMOUNT",
    "AS_RDR_BIDPRICE",
    "AS_RUR_AVAILABLE",
    "AS_RUR_BIDAMOUNT",
    "AS_RUR_BIDPRICE",
    "AS_SR_AVAILABLE",
    "AS_SR_BIDAMOUNT",
    "AS_SR_BIDPRICE",
    "AS_NSR_AVAILABLE",
    "AS_NSR_BIDAMOUNT",
    "AS_NSR_BIDPRICE",
    "AS_FDR_AVAILABLE",
    "AS_FDR_BIDAMOUNT",
    "AS_FDR_BIDPRICE",
    "AS_FUR_AVAILABLE",
    "AS_FUR_BIDAMOUNT",
    "AS_FUR_BIDPRICE",
    "RESERVE_CONTRIBUTION",
    "RESERVE_DISTRIBUTION",
};

struct Generator {
    // ---- Identity: the Generator-table columns ----
    std::int32_t GeneratorKey = -1;
    std::string GeneratorName;
    std::int32_t BusID = -1;
    std::string GeneratorID = std::string(1, static_cast<char>(255));
    std::int32_t GeneratorType = 0;
    OleDateTime CommissionDate;
    OleDateTime RetirementDate;
    float InitialDispatch = 0;      // MW
    std::int32_t LoadAreaID = -1;
    float MaxCap = 0;               // PSSEMaxCap, MW
    float MinCap = 0;               // PSSEMinCap, MW
    bool SaveToBinary = true;
    std::string m_workText;

    // ---- Reserve and generation distribution ----
    std::vector<ReserveDistributionEntry> ReserveDistribution;
    std::vector<std::int32_t> ReserveAreaIndexes;
    std::vector<float> ReserveAreaShares;
    std::int32_t ReserveAreaCount = 0;
    std::vector<GenerationDistributionItem> GenerationDistribution;
    std::vector<float> m_distributionGSF;  // one value per shift-factor row

    // ---- Working values of commitment, dispatch and results ----
    std::vector<float> m_lookAheadValues;  // look-ahead window hours, zeros at load
    float m_output = 0;                    // per unit, this hour
    float m_prevOutput = 0;
    bool InService = false;

    // ---- Location ----
    std::int32_t RegionIndex = -1;
    std::int32_t LoadAreaIndex = -1;
    std::int32_t m_pricingZone = -1;       // position of the pricing zone of its bus, -1 none

    // ---- Ownership ----
    std::vector<std::int32_t> m_ownerPositions;
    std::vector<float> m_ownerShares;

    // ---- Month service ----
    std::int32_t MonthServiceStartHour = 0;
    std::int32_t MonthServiceEndHour = 0;

    // ---- Outage model ----
    std::vector<std::vector<float>> m_transitionRates;        // rate rows, only while loading
    std::vector<std::vector<float>> m_transitionProbability;  // states x states
    std::vector<float> OutageStateCapacity;                   // capacity fraction per state
    std::vector<float> m_stateHoldTime;                       // mean hours per state
    std::vector<std::pair<std::int32_t, std::int32_t>> OutageHistory;
    std::int32_t OutageState = 0;
    std::string DerationAreaName;
    CapacityDerationCurve m_capacityDeration;
    std::array<float, 6> ASRampCapability{};

    // ---- Time-varying data ----
    float CapacityDeration = 1.0f;
    bool HasTemporalData = false;
    std::array<TemporalDataSeries, kGeneratorSeriesCount> m_series;
    bool ChangedThisHour = false;

    // In service on `date` (at 00:00): not before CommissionDate and not
    // after RetirementDate (a date that is not valid never decides).
    bool IsInServiceOn(const CalendarDate& date) const;
    // InService for the day (every unit of every kind, at each day start).
    void UpdateInService(const CalendarDate& date);
    // Builds ReserveAreaIndexes/Shares/Count from ReserveDistribution: an
    // area list ("AREA" first entry) sums each area's percentages; a region
    // list spreads each entry's percentage evenly over its region's load
    // areas. Areas in the order of their first appearance. False (lists
    // untouched) when the list is empty or no area results.
    bool ExpandReserveDistribution(const std::vector<Region>& regions);
    // The hourly form for region lists: each entry's percentage is spread
    // over its region's areas by their load in hour `hourIndex` of the year
    // (0-based). False (lists untouched) for an empty or area list, and when
    // a region of the list has no load in the hour (the shares stay).
    bool DistributeReserveByLoad(const std::vector<Region>& regions, const std::vector<LoadArea>& areas,
                                 int hourIndex);
};
