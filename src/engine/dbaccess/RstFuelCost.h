// The monthly fuel price schedule with the fuel name and group.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstFuelCost : public EngineRecordset {
public:
    explicit RstFuelCost(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    int m_Year = 0;
    std::int32_t m_FuelID = 0;
    std::int32_t m_FuelGroupID = 0;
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
    std::string m_FuelName;
};
