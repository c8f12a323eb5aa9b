// The rows of table CombinedAreaRegion.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

// Holds one combined area or region: its reserve and percentage settings, the switches that go
// with them, and a reference to a shape adder. DoFieldExchange binds the 15 members.
class RstCombinedAreaRegion : public EngineRecordset {
public:
    explicit RstCombinedAreaRegion(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_CombinedAreaRegionID = 0;
    std::string m_Name;
    float m_CommitmentReserve = 0.0f;
    float m_BaseLoadPercent = 0.0f;
    float m_GenerationPercent = 0.0f;
    float m_MWReserve = 0.0f;
    bool m_EnforceReserve = false;
    bool m_IfApplyUC = false;
    bool m_IfApplyED = false;
    float m_SpinPortion = 0.0f;
    bool m_LargestOnLineUnit = false;
    float m_CapMultiplier = 0.0f;
    // Starts at 1, as does the multiplier, while the flag starts false; the other numbers start at
    // 0.
    std::int32_t m_ShapeAdderID = 1;
    float m_ShapeAdderMultiplier = 1.0f;
    bool m_ShapeAdderFlag = false;
};
