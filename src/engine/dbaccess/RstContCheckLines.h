// RstContCheckLines: The check lines (ContingencyCheckLines) of the active contingencies, by contingency and element.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstContCheckLines : public EngineRecordset {
public:
    explicit RstContCheckLines(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_ContingencyID = 0;
    std::int32_t m_BranchID = 0;
    float m_Rating = -1.0f;
    std::int32_t m_CheckLineType = 1;
};
