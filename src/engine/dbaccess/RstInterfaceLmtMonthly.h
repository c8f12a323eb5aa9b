// RstInterfaceLmtMonthly: The monthly interface limits (InterfaceLimitMonthly joined with Interface); the reader filters by mode and sorts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstInterfaceLmtMonthly : public EngineRecordset {
public:
    explicit RstInterfaceLmtMonthly(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_InterfaceID = 0;
    int m_Year = 0;
    std::string m_Mode;
    float m_V[12];  // V1 .. V12
};
