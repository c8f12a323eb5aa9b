// The maintenance windows of the units (GenMaint).
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "common/OleDateTime.h"
#include "engine/dbaccess/EngineRecordset.h"

class RstMaintenanceSchedule : public EngineRecordset {
public:
    explicit RstMaintenanceSchedule(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_GeneratorKey = 0;
    OleDateTime m_MaintStart;
    OleDateTime m_MaintEnd;
    float m_DeratedCap = 0.0f;
    std::int32_t m_MaintStartHour = 0;
    std::int32_t m_MaintEndHour = 0;
};
