// The fuel groups, by FuelGroupID.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstFuelGroup : public EngineRecordset {
public:
    explicit RstFuelGroup(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_FuelGroupID = 0;
    std::string m_FuelGroupName;
    float m_MCVariation = 0.0f;
    float m_MCPercentile = 0.0f;
    int m_MCDistribution = 0;
};
