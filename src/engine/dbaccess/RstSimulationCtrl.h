// The rows of table SimulationControl: one simulation parameter each.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstSimulationCtrl : public EngineRecordset {
public:
    explicit RstSimulationCtrl(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_ParameterID = 0;
    std::string m_Name;
    std::string m_Value;
    std::string m_Comments;
};
