// RstNomogram: The active nomograms of table NomogramList, by ID.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

// The Active column is both filtered on and bound, so the default query delivers only rows where
// it is non-zero.
class RstNomogram : public EngineRecordset {
public:
    explicit RstNomogram(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_ID = 0;
    std::string m_Name;
    float m_C = 0.0f;
    float m_C2 = 0.0f;
    // False here is just the state before the first row is read.
    bool m_Active = false;
    float m_Penalty = 0.0f;
    float m_Penalty2 = 0.0f;
};
