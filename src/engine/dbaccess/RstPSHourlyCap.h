// RstPSHourlyCap: The option-2 hourly capacity profiles of in-service pumped-storage units on buses of Type 3 or less outside external regions, by GeneratorKey.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

// One row covers one generator in one mode, so a generator with several modes spans several rows
// and a reader has to look at m_Mode as well as the key.
class RstPSHourlyCap : public EngineRecordset {
public:
    explicit RstPSHourlyCap(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_GeneratorKey = 0;
    std::int32_t m_Mode = 1;
    // The hours are separate members, not an array, so they cannot be indexed; a loop over the day
    // needs its own mapping from hour to member. Hours count from 1 to 24.
    std::int32_t m_Hour1 = 1;
    std::int32_t m_Hour2 = 1;
    std::int32_t m_Hour3 = 1;
    std::int32_t m_Hour4 = 1;
    std::int32_t m_Hour5 = 1;
    std::int32_t m_Hour6 = 1;
    std::int32_t m_Hour7 = 1;
    std::int32_t m_Hour8 = 1;
    std::int32_t m_Hour9 = 1;
    std::int32_t m_Hour10 = 1;
    std::int32_t m_Hour11 = 1;
    std::int32_t m_Hour12 = 1;
    std::int32_t m_Hour13 = 1;
    std::int32_t m_Hour14 = 1;
    std::int32_t m_Hour15 = 1;
    std::int32_t m_Hour16 = 1;
    std::int32_t m_Hour17 = 1;
    std::int32_t m_Hour18 = 1;
    std::int32_t m_Hour19 = 1;
    std::int32_t m_Hour20 = 1;
    std::int32_t m_Hour21 = 1;
    std::int32_t m_Hour22 = 1;
    std::int32_t m_Hour23 = 1;
    std::int32_t m_Hour24 = 1;
};
