// The rows of table Bus.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

// Holds the current bus row in public members that DoFieldExchange binds by column name. Other
// recordsets join on BusID and test Type against 3, so a caller that wants the same set of buses
// has to apply that test to m_Type itself.
class RstBus : public EngineRecordset {
public:
    explicit RstBus(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_BusID = 0;
    std::string m_Name;
    float m_BaseKV = 0.0f;
    int m_Type = 0;
    float m_GL = 0.0f;
    float m_BL = 0.0f;
    std::int32_t m_PSSEAreaID = 0;
    std::int32_t m_PSSEZoneID = 0;
    float m_VM = 0.0f;
    float m_VA = 0.0f;
    std::int32_t m_Owner = 0;
    std::int32_t m_LoadAreaID = 0;
    std::int32_t m_PricingZoneID = 0;
    float m_PZLMPWeight = 0.0f;
    bool m_ClearingPriceMonitored = false;
};
