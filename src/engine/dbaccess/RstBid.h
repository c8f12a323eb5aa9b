// The base bids (BidCurve) of the units.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstBid : public EngineRecordset {
public:
    explicit RstBid(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_GeneratorKey = 0;
    float m_MinInputBid = 0.0f;
    float m_Bid2 = 0.0f;
    float m_Bid3 = 0.0f;
    float m_Bid4 = 0.0f;
    float m_Bid5 = 0.0f;
    float m_Bid6 = 0.0f;
    float m_Bid7 = 0.0f;
    float m_MUTBid = 0.0f;
    float m_MDTBid = 0.0f;
    float m_StartupCostBid = 0.0f;
};
