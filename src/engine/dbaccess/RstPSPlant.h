// RstPSPlant: The pumped-storage plants (PumpedStoragePlant).
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

// Plant-level data, kept apart from the unit-level figures of RstPStorage.
class RstPSPlant : public EngineRecordset {
public:
    explicit RstPSPlant(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_PlantID = 0;
    // Starts as a single space, not as an empty string, so an empty() test on a freshly built
    // object returns false.
    std::string m_PlantName = " ";
    std::int32_t m_NumUnits = 0;
    float m_MaxPondSize = 0.0f;
    float m_MinPondSize = 0.0f;
    float m_StartVolume = 0.0f;
    float m_EndVolume = 0.0f;
    float m_PlantEfficiency = 0.0f;
    float m_CostBenefitRatio = 0.0f;
    float m_PlantCapFactor = 0.0f;
    std::int32_t m_ScheduleMode = 0;
    std::int32_t m_ScheduleCycle = 0;
    std::int32_t m_LoadCurveID = 0;
    std::int32_t m_PriceCurveID = 0;
    bool m_FixedPumping = false;
};
