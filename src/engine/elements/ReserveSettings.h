// The reserve settings and obligations that load areas, regions and combined
// areas/regions share (columns of the same names in their three tables).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReserveSettings {
    bool m_enforceReserve = false;          // EnforceReserve holds 1
    bool m_largestOnLineUnit = false;
    float m_capMultiplier = 1.0f;
    bool m_ifApplyUC = false;
    bool m_ifApplyED = false;
    bool m_shapeAdderFlag = false;
    float m_shapeAdderMultiplier = 0.0f;
    std::int32_t m_shapeAdderID = 0;
    std::string m_shapeFile;                // ShapeFile of its AreaRegionReserveShape row
    std::vector<float> m_reserveShape = std::vector<float>(8784, 0.0f);  // MW adder per hour of year

    float m_commitmentReserve = 0.0f;
    float m_baseLoadPercent = 0.0f;
    float m_mwReserve = 0.0f;
    float m_spinPortion = 0.0f;
    float m_reserveFactor = 0.0f;           // BaseLoadPercent x CommitmentReserve
    float m_generationPercent = 0.0f;
    float m_spinObligation = 0.0f;
    float m_nonSpinObligation = 0.0f;
    float m_capacityObligation = 0.0f;
    // The previous hour's load and capacity obligation (kept by the hand-off).
    double m_prevHourLoad = 0.0;
    float m_prevCapacityObligation = 0.0f;
};
