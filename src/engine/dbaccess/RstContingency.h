// RstContingency: The active-or-not contingencies of table Contingency.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

// Holds one contingency row. m_ID is the key that the outage and check-line rows carry as
// ContingencyID, and m_Active has to be tested by the caller.
class RstContingency : public EngineRecordset {
public:
    explicit RstContingency(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_ID = 0;
    std::string m_Name;
    bool m_Active = false;
    bool m_Commitment = false;
    bool m_Dispatch = false;
    float m_MaxLimit = 0.0f;
};
