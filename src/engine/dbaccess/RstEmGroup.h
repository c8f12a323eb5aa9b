// RstEmGroup: The members of user-defined emission groups that are in-service units on buses of Type 3 or less outside external regions, by EmGroupID and EmissionID.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstEmGroup : public EngineRecordset {
public:
    explicit RstEmGroup(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_EmGroupID = 0;
    std::int32_t m_EmissionID = 0;
    std::int32_t m_GeneratorKey = 0;
    float m_Percentage = 0.0f;
};
