// LoadArea: one load area of the case (table LoadArea), the unit of demand:
// its settings, the load file of each study year, its hourly load of the
// simulated year, its reserve settings and obligations, its Temporal_Data
// series and its result sums. Stored by value in TQData::LoadAreaV in
// LoadAreaID order; copies are deep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/elements/AreaReserveSeries.h"
#include "engine/elements/HourlyResultBlock.h"
#include "engine/elements/ReserveSettings.h"
#include "engine/elements/LoadPattern.h"
#include "engine/elements/LossInterface.h"
#include "engine/elements/SummaryResultBlock.h"
#include "engine/elements/TemporalDataSeries.h"

class CalendarDate;

struct LoadArea : ReserveSettings {
    // ---- Identity ----
    std::int32_t m_loadAreaID = -1;
    std::string m_loadAreaName;
    std::int32_t m_regionID = -1;
    std::int32_t m_regionPosition = -1;     // position of its region in RegionV

    // ---- Load ----
    std::vector<std::string> m_loadFiles;   // one per study year (index year - start year)
    float m_lossPercentage = 0.0f;
    float m_baseLoadMW = 0.0f;
    float m_loadProfileScalar = 0.0f;
    std::vector<float> m_hourlyLoad = std::vector<float>(8784, 0.0f);
    std::vector<float> m_monthLoad = std::vector<float>(744, 0.0f);
    std::vector<float> m_dayLoad = std::vector<float>(24, 0.0f);
    std::vector<float> m_lookAheadValues;   // one per hour of the look-ahead window
    float m_hourLoad = 0.0f;
    float m_dayPeakLoad = 0.0f;
    float m_yearPeakLoad = 0.0f;

    // ---- Monte Carlo ----
    double m_mcDraw = 0.0;
    double m_mcLoadFactor = 1.0;
    float m_mcVariation = 0.0f;
    float m_mcPercentile = 0.0f;
    std::int32_t m_mcDistribution = 0;      // 0 uniform, 1 normal, 2 lognormal
    std::vector<LoadPattern> m_loadPatterns;

    // ---- Price-responsive load ----
    float m_costLB = 0.0f;
    float m_costUB = 0.0f;
    std::int32_t m_costBlocks = 1;

    // ---- Results ----
    // Area price of the hour ($/MWh) and its congestion and loss components:
    // set by the dispatch for an area-level load column, then by the price
    // pool's area pass.
    double m_areaLevelLoadPrice = 0.0;
    double m_areaPriceCongestion = 0.0;
    double m_areaPriceLoss = 0.0;
    HourlyResultBlock m_hourlyResult;
    SummaryResultBlock m_yearlyResult;

    // ---- Temporal_Data (type "AREA") ----
    float m_reserveProfileMW = 0.0f;
    bool m_loadAdderSet = false;
    bool m_loadMultiplierSet = false;
    float m_loadAdder = 0.0f;
    float m_loadMultiplier = 0.0f;
    bool m_hasTemporalData = false;
    TemporalDataSeries m_reserveProfileSeries;
    TemporalDataSeries m_spinReservePercentProfileSeries;
    TemporalDataSeries m_areaLoadAdderSeries;
    TemporalDataSeries m_areaLoadMultiplierSeries;
    ASRequirementSeries m_asRequirementSeries;

    LossInterface m_lossInterface;
    std::vector<int> m_combinedPositions;   // positions in CombinedAreaRegionV that list the area

    // Once a day (market type 2): each hour of `date` whose AREA_LOAD_MULTIPLIER
    // or AREA_LOAD_ADDER applies with a value other than 0 becomes load x
    // multiplier + adder in m_hourlyLoad.
    void ApplyLoadModifiers(bool isPeakHour, const CalendarDate& date);
    // Every hour: the reserve profile, spin portion and requirement entries
    // (row = the area's position).
    void UpdateHourly(const AreaHourContext& hour, int row);
};
