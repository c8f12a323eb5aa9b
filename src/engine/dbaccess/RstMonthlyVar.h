// The monthly variable schedules of the units.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstMonthlyVar : public EngineRecordset {
public:
    explicit RstMonthlyVar(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    int m_GeneratorType = 0;
    std::int32_t m_GeneratorKey = 0;
    int m_DataTypeID = 0;
    int m_Year = 0;
    float m_V1 = 0.0f;
    float m_V2 = 0.0f;
    float m_V3 = 0.0f;
    float m_V4 = 0.0f;
    float m_V5 = 0.0f;
    float m_V6 = 0.0f;
    float m_V7 = 0.0f;
    float m_V8 = 0.0f;
    float m_V9 = 0.0f;
    float m_V10 = 0.0f;
    float m_V11 = 0.0f;
    float m_V12 = 0.0f;
};
