// The fuel shares of in-service internal thermal units on buses of Type 3 or less.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstFuelAssignment : public EngineRecordset {
public:
    explicit RstFuelAssignment(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_GeneratorKey = 0;
    float m_PctPrim_MinCap = 100.0f;
    float m_PctPrim_IncCap2 = 100.0f;
    float m_PctPrim_IncCap3 = 100.0f;
    float m_PctPrim_IncCap4 = 100.0f;
    float m_PctPrim_IncCap5 = 100.0f;
    float m_PctPrim_IncCap6 = 100.0f;
    float m_PctPrim_IncCap7 = 100.0f;
    float m_PctSecd_MinCap = 0.0f;
    float m_PctSecd_IncCap2 = 0.0f;
    float m_PctSecd_IncCap3 = 0.0f;
    float m_PctSecd_IncCap4 = 0.0f;
    float m_PctSecd_IncCap5 = 0.0f;
    float m_PctSecd_IncCap6 = 0.0f;
    float m_PctSecd_IncCap7 = 0.0f;
};
