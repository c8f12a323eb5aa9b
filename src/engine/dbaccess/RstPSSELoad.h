// The loads of table PSSELoad with their bus, load area and region joined in,
// so that readers can filter on Bus.Type and Region.ExternalSys. The query's
// last column, Bus.Type, is not bound.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstPSSELoad : public EngineRecordset {
public:
    explicit RstPSSELoad(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_BusID = 0;
    std::string m_Name;
    std::string m_LoadID;
    bool m_Status = false;
    std::int32_t m_PSSELoadAreaID = 0;
    std::int32_t m_PSSELoadZoneID = 0;
    float m_PL = 0.0f;
    float m_QL = 0.0f;
    float m_IP = 0.0f;
    float m_IQ = 0.0f;
    float m_YP = 0.0f;
    float m_YQ = 0.0f;
    std::int32_t m_Owner = 0;
    float m_PercentNILA = 0.0f;
    float m_MWAdderNILA = 0.0f;
};
