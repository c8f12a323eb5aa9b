// CombinedAreaRegion: a named group of load areas and regions with a reserve
// requirement of its own (tables CombinedAreaRegion and
// CombinedAreaRegionDefinition). Stored by value in
// TQData::CombinedAreaRegionV in CombinedAreaRegionID order; copies are deep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/elements/AreaReserveSeries.h"
#include "engine/elements/HourlyResultBlock.h"
#include "engine/elements/ReserveSettings.h"
#include "engine/elements/SummaryResultBlock.h"
#include "engine/elements/TemporalDataSeries.h"

struct CombinedAreaRegion : ReserveSettings {
    // ---- Identity ----
    std::int32_t m_combinedAreaRegionID = -1;
    std::string m_name;
    bool m_areasOnly = true;                // false once a region member is read

    // ---- Members, in definition-row order ----
    int m_areaCount = 0;
    std::vector<int> m_areaPositions;           // in LoadAreaV
    int m_memberRegionCount = 0;
    std::vector<int> m_memberRegionPositions;   // in RegionV

    // ---- Load ----
    std::vector<double> m_monthLoad = std::vector<double>(744, 0.0);
    std::vector<double> m_monthNetLoad = std::vector<double>(744, 0.0);

    // ---- Results ----
    HourlyResultBlock m_hourlyResult;
    SummaryResultBlock m_yearlyResult;

    // ---- Temporal_Data (type "COMBINED") ----
    float m_reserveProfileMW = 0.0f;
    bool m_hasTemporalData = false;
    TemporalDataSeries m_reserveProfileSeries;
    TemporalDataSeries m_spinReservePercentProfileSeries;
    ASRequirementSeries m_asRequirementSeries;

    double m_hourLoad = 0.0;                // MW of the hour (reserve-obligation step)

    // Every hour: the reserve profile, spin portion and requirement entries
    // (row = load-area count + region count + 1 + its position).
    void UpdateHourly(const AreaHourContext& hour, int row);
};
