// RstWheelingCharge: The monitored wheeling charges of table WheelingCharge, by ID.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstWheelingCharge : public EngineRecordset {
public:
    explicit RstWheelingCharge(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_ID = 0;
    std::string m_Name;
    // The default query returns rows with a nonzero flag only, so false is just the value before a
    // read.
    bool m_Monitored = false;
    // Starts out true, unlike m_Monitored, so an object that has read no row counts as exempt.
    bool m_IfExempt = true;
    float m_ForwardTariff = 0.0f;
    float m_BackwardTariff = 0.0f;
    // This flag and m_Dispatch also start out true.
    bool m_Commitment = true;
    bool m_Dispatch = true;
    float m_ForwardMW2 = 0.0f;
    float m_BackwardMW2 = 0.0f;
    float m_ForwardTariff2 = 0.0f;
    float m_BackwardTariff2 = 0.0f;
    float m_ForwardMW3 = 0.0f;
    float m_BackwardMW3 = 0.0f;
    float m_ForwardTariff3 = 0.0f;
    float m_BackwardTariff3 = 0.0f;
};
