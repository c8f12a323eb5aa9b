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
#include "engine/elements/SummaryResultBlock.h"
#include "engine/elements/TemporalDataSeries.h"

struct CombinedAreaRegion {
    // ---- Identity ----
    std::int32_t m_combinedAreaRegionID = -1;
    std::string m_name;
    bool m_areasOnly = true;                // false once a region member is read

    // ---- Reserve settings ----
    bool m_enforceReserve = false;          // EnforceReserve holds 1
    bool m_largestOnLineUnit = false;
    float m_capMultiplier = 1.0f;
    bool m_ifApplyUC = false;
    bool m_ifApplyED = false;
    bool m_shapeAdderFlag = false;
    float m_shapeAdderMultiplier = 0.0f;
    std::int32_t m_shapeAdderID = 0;
    std::string m_shapeFile;
    std::vector<float> m_reserveShape = std::vector<float>(8784, 0.0f);

    float m_commitmentReserve = 0.0f;
    float m_baseLoadPercent = 0.0f;
    float m_mwReserve = 0.0f;
    float m_spinPortion = 0.0f;
    float m_reserveFactor = 0.0f;           // BaseLoadPercent x CommitmentReserve
    float m_generationPercent = 0.0f;
    float m_spinObligation = 0.0f;
    float m_nonSpinObligation = 0.0f;
    float m_capacityObligation = 0.0f;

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
};
