// The heat-rate curves of the units (readers filter thermal units).
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

// One unit's curve as a fixed-width row. The first block is MinCap with MinInput, and blocks 2 to
// 7 are IncCap and IncHR pairs.
class RstIOCurve : public EngineRecordset {
public:
    explicit RstIOCurve(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_GeneratorKey = 0;
    int m_NumBlock = 0;
    std::int32_t m_IOCurveTemplateID = 0;
    float m_MinCap = 0.0f;
    float m_MinInput = 0.0f;
    float m_IncCap2 = 0.0f;
    float m_IncHR2 = 0.0f;
    float m_IncCap3 = 0.0f;
    float m_IncHR3 = 0.0f;
    float m_IncCap4 = 0.0f;
    float m_IncHR4 = 0.0f;
    float m_IncCap5 = 0.0f;
    float m_IncHR5 = 0.0f;
    float m_IncCap6 = 0.0f;
    float m_IncHR6 = 0.0f;
    float m_IncCap7 = 0.0f;
    float m_IncHR7 = 0.0f;
    float m_SummerCapMultiplier = 0.0f;
    int m_CommitmentType = 0;
    // Bound to the column "Estimated CF"; the member name leaves out the space.
    float m_EstimatedCF = 0.0f;
    bool m_UseBid = false;
    int m_STCAP = 0;
    // Bound through fx.Int, whereas m_RampDownRate goes through fx.Single, so a type change here
    // needs a matching change in DoFieldExchange.
    int m_RampRate = 0;
    float m_RampDownRate = 0.0f;
    bool m_QuickStart = false;
    int m_SpinMW = 0;
    std::int32_t m_ReserveTypeProvided = 3;
};
