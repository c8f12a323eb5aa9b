// RstHydroSchedRegion: The scheduling regions of in-service hydro units on buses of Type 3 or less outside external regions, by GeneratorKey.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstHydroSchedRegion : public EngineRecordset {
public:
    explicit RstHydroSchedRegion(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_GeneratorKey = 0;
    std::int32_t m_RegionID = 0;
    double m_Weight = 100.0;
};
