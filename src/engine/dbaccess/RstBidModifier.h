// The bid modifiers of the units.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstBidModifier : public EngineRecordset {
public:
    explicit RstBidModifier(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_GeneratorKey = 0;
    std::uint8_t m_PatternType = 0;
    std::uint8_t m_Seq = 0;
    std::uint8_t m_ModifierType = 0;
    float m_V1 = 0.0f;
    float m_V2 = 0.0f;
    float m_V3 = 0.0f;
    float m_V4 = 0.0f;
    float m_V5 = 0.0f;
    float m_V6 = 0.0f;
    float m_V7 = 0.0f;
};
