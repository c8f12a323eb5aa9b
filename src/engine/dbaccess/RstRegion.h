// The rows of table Region.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

// Load areas refer to these rows through their RegionID, which is the key the joins in the other
// recordsets use.
class RstRegion : public EngineRecordset {
public:
    explicit RstRegion(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_RegionID = 0;
    std::string m_RegionName;
    float m_CommitmentReserve = 0.0f;
    float m_BaseLoadPercent = 0.0f;
    float m_GenerationPercent = 0.0f;
    float m_MWReserve = 0.0f;
    bool m_LargestOnLineUnit = false;
    // The factors start at 1 and the reserves and percentages at 0, values that stand until a row
    // is exchanged.
    float m_CapMultiplier = 1.0f;
    int m_ReserveSelect = 0;
    bool m_EnforceReserve = false;
    bool m_IfApplyUC = false;
    bool m_IfApplyED = false;
    bool m_ExternalSys = false;
    float m_SpinPortion = 1.0f;
    bool m_ExtLossModeled = false;
    std::int32_t m_ShapeAdderID = 1;
    float m_ShapeAdderMultiplier = 1.0f;
    bool m_ShapeAdderFlag = false;
};
