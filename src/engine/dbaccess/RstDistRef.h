// The distributed reference buses with their weights, by BusID.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstDistRef : public EngineRecordset {
public:
    explicit RstDistRef(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_BusID = 0;
    double m_Weight = 1.0;
};
