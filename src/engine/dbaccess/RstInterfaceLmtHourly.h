// RstInterfaceLmtHourly: The hourly interface limits (InterfaceLimitHourly joined with Interface); the reader filters by mode and sorts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstInterfaceLmtHourly : public EngineRecordset {
public:
    explicit RstInterfaceLmtHourly(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_InterfaceID = 0;
    OleDateTime m_Date;
    float m_Hour[24];  // Hour1 .. Hour24
};
