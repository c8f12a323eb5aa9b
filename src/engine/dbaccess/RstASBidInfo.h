// RstASBidInfo: The ancillary-service bids of in-service units on buses of Type 3 or less outside external regions, by GeneratorKey and ASType.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstASBidInfo : public EngineRecordset {
public:
    explicit RstASBidInfo(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_GeneratorKey = 0;
    std::int32_t m_ASType = 0;
    std::int32_t m_GeneratorType = 0;
    bool m_Available = false;
    float m_BidAmount = 0.0f;
    float m_BidPrice = 0.0f;
    bool m_PeakHour = false;
};
