// The fuel-switching records of in-service internal thermal units on buses of Type 3 or less.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstFuelSwitch : public EngineRecordset {
public:
    explicit RstFuelSwitch(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_GeneratorKey = 0;
    std::int32_t m_SecondaryFuel = 0;
    bool m_FSWEnabled = false;
    float m_CAP_Multiplier = 0.0f;
    float m_HR_Multiplier = 0.0f;
    float m_FSW_TOL = 0.0f;
};
