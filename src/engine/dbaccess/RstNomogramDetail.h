// RstNomogramDetail: The items (NomogramDef) of the active nomograms, by nomogram and item.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstNomogramDetail : public EngineRecordset {
public:
    explicit RstNomogramDetail(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_ID = 0;
    std::int32_t m_ItemID = 0;
    int m_Type = 0;
    std::string m_ItemName;
    float m_ItemC = 0.0f;
};
