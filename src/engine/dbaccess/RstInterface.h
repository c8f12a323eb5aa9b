// RstInterface: The interfaces of table Interface; the reader filters and sorts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstInterface : public EngineRecordset {
public:
    explicit RstInterface(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_InterfaceID = 0;
    std::string m_InterfaceName;
    bool m_Monitored = false;
    float m_Penalty = 0.0f;
    bool m_Commitment = true;
    bool m_Dispatch = true;
};
