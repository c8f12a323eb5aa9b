// RstMC_Corr: The Monte Carlo correlation pairs (MonCarCorrelation), in table order.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

// One row describes one pair. Each side has a type and an item, both given as a number and a name,
// so a reader can match on either form.
class RstMC_Corr : public EngineRecordset {
public:
    explicit RstMC_Corr(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_ATypeID = 0;
    std::string m_ATypeName;
    std::int32_t m_AID = 0;
    std::string m_AName;
    std::int32_t m_BTypeID = 0;
    std::string m_BTypeName;
    std::int32_t m_BID = 0;
    std::string m_BName;
    float m_ColValue = 0.0f;
};
