// The dated fuel periods of units (GenMultiFuel).
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "common/OleDateTime.h"
#include "engine/dbaccess/EngineRecordset.h"

class RstThermMultiFuel : public EngineRecordset {
public:
    explicit RstThermMultiFuel(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_GeneratorKey = 0;
    std::int32_t m_FuelID = 0;
    OleDateTime m_FromDate;
    OleDateTime m_ToDate;
};
