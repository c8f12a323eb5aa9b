// The rows of table CombinedAreaRegionDefinition: the members of each combined
// area/region (Type 1 a region, 2 a load area).
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstCombinedAreaRegionDefinition : public EngineRecordset {
public:
    explicit RstCombinedAreaRegionDefinition(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_CombinedAreaRegionID = 0;
    std::int32_t m_Type = 0;
    std::int32_t m_AreaOrRegionID = 0;
};
