// RstEmGroupDef: The user-defined emission groups (EmissionGroupDef), by EmGroupID and EmissionID.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstEmGroupDef : public EngineRecordset {
public:
    explicit RstEmGroupDef(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_EmGroupID = 0;
    std::int32_t m_EmissionID = 0;
    std::string m_EmGroupName;
};
