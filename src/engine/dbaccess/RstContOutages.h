// RstContOutages: The outage elements (ContingencyDefinition) of the active contingencies, by contingency and element.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstContOutages : public EngineRecordset {
public:
    explicit RstContOutages(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_ContingencyID = 0;
    std::int32_t m_BranchID = 0;
    std::int32_t m_OutageType = 2;
    std::string m_LoadID;
};
