// RstInterfaceBranches: The member branches of the interfaces (InterfaceBranches joined with Interface); the reader filters and sorts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstInterfaceBranches : public EngineRecordset {
public:
    explicit RstInterfaceBranches(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_InterfaceID = 0;
    std::int32_t m_BranchID = 0;
    bool m_UseDefaultDirection = false;
    float m_Coefficient = 1.0f;
};
