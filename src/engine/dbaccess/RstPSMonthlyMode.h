// RstPSMonthlyMode: The option-2 monthly modes of in-service pumped-storage units on buses of Type 3 or less outside external regions, by GeneratorKey.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstPSMonthlyMode : public EngineRecordset {
public:
    explicit RstPSMonthlyMode(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_GeneratorKey = 0;
    std::int32_t m_Year = 0;
    std::int32_t m_Jan = 1;
    std::int32_t m_Feb = 1;
    std::int32_t m_Mar = 1;
    std::int32_t m_Apr = 1;
    std::int32_t m_May = 1;
    std::int32_t m_June = 1;
    std::int32_t m_July = 1;
    std::int32_t m_Aug = 1;
    std::int32_t m_Sept = 1;
    std::int32_t m_Oct = 1;
    std::int32_t m_Nov = 1;
    std::int32_t m_Dec = 1;
};
