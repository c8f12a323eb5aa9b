// Region: a group of load areas (table Region); the level at which an
// external system is marked and at which reserve requirements can be set.
// Stored by value in TQData::RegionV in RegionID order; copies are deep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/elements/AreaReserveSeries.h"
#include "engine/elements/HourlyResultBlock.h"
#include "engine/elements/ReserveSettings.h"
#include "engine/elements/LossInterface.h"
#include "engine/elements/SummaryResultBlock.h"
#include "engine/elements/TemporalDataSeries.h"

struct Region : ReserveSettings {
    // ---- Identity ----
    std::int32_t m_regionID = -1;
    std::string m_regionName;
    bool m_externalSys = false;             // an external system
    bool m_extLossModeled = false;

    // ---- Members ----
    int m_areaCount = 0;
    std::vector<int> m_areaPositions;       // first m_areaCount entries: its load areas in LoadAreaV

    // ---- Load ----
    std::vector<double> m_monthLoad = std::vector<double>(744, 0.0);
    std::vector<double> m_monthNetLoad = std::vector<double>(744, 0.0);

    // ---- Results ----
    HourlyResultBlock m_hourlyResult;
    SummaryResultBlock m_yearlyResult;

    // ---- Temporal_Data (type "REGION") ----
    float m_reserveProfileMW = 0.0f;
    float m_windCoefficient = 1.0f;
    float m_solarCoefficient = 1.0f;
    bool m_hasTemporalData = false;
    TemporalDataSeries m_reserveProfileSeries;
    TemporalDataSeries m_spinReservePercentProfileSeries;
    ASRequirementSeries m_asRequirementSeries;
    TemporalDataSeries m_windCoefficientFactorSeries;
    TemporalDataSeries m_solarCoefficientFactorSeries;

    LossInterface m_lossInterface;
    std::vector<int> m_combinedPositions;   // positions in CombinedAreaRegionV that list the region

    // ---- The hour ----
    double m_hourLoad = 0.0;                // MW (reserve-obligation step)
    float m_scheduledExportMin = 0.0f;      // scheduled net export of the hour, per unit
    float m_scheduledExportMax = 0.0f;

    // Each month: the wind and solar coefficients of the month (items that
    // apply at hour 1 of its first day; a value 0 counts).
    void UpdateMonthly(bool isPeakHour, int month, int year);
    // Every hour: the reserve profile, spin portion and requirement entries
    // (row = load-area count + the region's position).
    void UpdateHourly(const AreaHourContext& hour, int row);
};
