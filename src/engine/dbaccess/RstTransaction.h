// RstTransaction: The multi-market transactions (TransMultiControlArea) whose seller and buyer, blanks trimmed and letter case ignored, name a region, with the regions' IDs, by TransID.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstTransaction : public EngineRecordset {
public:
    explicit RstTransaction(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::string m_TransName;
    std::int32_t m_FromRegionID = 0;
    std::int32_t m_ToRegionID = 0;
    OleDateTime m_BeginDate;
    std::int32_t m_BeginHour = 0;
    OleDateTime m_EndDate;
    std::int32_t m_EndHour = 0;
    float m_AmountMin = 0.0f;
    float m_AmountMax = 0.0f;
    float m_ContractPrice = 0.0f;
    float m_WheelingCharge = 0.0f;
};
