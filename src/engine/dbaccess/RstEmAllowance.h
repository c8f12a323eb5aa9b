// RstEmAllowance: The emission allowances (EmissionAllowance); its reader filters them by group mode and study years.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstEmAllowance : public EngineRecordset {
public:
    explicit RstEmAllowance(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_EmGroupID = 0;
    std::int32_t m_EmGroupType = 0;
    std::int32_t m_EmType = 0;
    bool m_Enforced = false;
    float m_Allowance = 0.0f;
    OleDateTime m_StartDate;
    OleDateTime m_EndDate;
    float m_Tolerance = 0.0f;
    float m_CreditCost = 0.0f;
};
