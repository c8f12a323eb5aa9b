// The rows of table LoadArea.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

// Holds a single row: the next fetch writes over the same members, so a reader has to copy what it
// wants to keep before moving on.
class RstLoadArea : public EngineRecordset {
public:
    explicit RstLoadArea(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_LoadAreaID = 0;
    std::string m_LoadAreaName;
    float m_CommitmentReserve = 0.0f;
    std::int32_t m_RegionID = 0;
    float m_BaseLoadPercent = 0.0f;
    float m_GenerationPercent = 0.0f;
    float m_MWReserve = 0.0f;
    bool m_LargestOnLineUnit = false;
    // Starts at 1, the neutral value for a factor, as do the scalar and the other multiplier
    // below.
    float m_CapMultiplier = 1.0f;
    std::int32_t m_ReserveGroupID = 0;
    bool m_EnforceReserve = false;
    bool m_IfApplyUC = false;
    bool m_IfApplyED = false;
    float m_SpinPortion = 1.0f;
    float m_MCVariation = 0.0f;
    float m_MCPercentile = 0.0f;
    int m_MCDistribution = 0;
    // This and the next two members start at 900, 1000 and 1 instead of zero, and keep those
    // values until an exchange replaces them.
    float m_Cost_LB = 900.0f;
    float m_Cost_UB = 1000.0f;
    std::int32_t m_Cost_Blocks = 1;
    float m_BaseLoadMW = 0.0f;
    float m_LoadProfileScalar = 1.0f;
    float m_LossPercentage = 0.0f;
    std::int32_t m_ShapeAdderID = 1;
    float m_ShapeAdderMultiplier = 1.0f;
    bool m_ShapeAdderFlag = false;
};
