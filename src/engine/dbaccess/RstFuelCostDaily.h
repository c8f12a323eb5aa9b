// The daily fuel prices.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

// One fuel's prices for one month, refilled through DoFieldExchange. A caller that needs a row
// after the next fetch has to copy its values.
class RstFuelCostDaily : public EngineRecordset {
public:
    explicit RstFuelCostDaily(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    // Zero until a row is loaded; after a fetch it is 1899 or later because of the floor in
    // DoFieldExchange.
    int m_Year = 0;
    int m_Month = 0;
    std::int32_t m_FuelID = 0;
    float m_Day1 = 0.0f;
    float m_Day2 = 0.0f;
    float m_Day3 = 0.0f;
    float m_Day4 = 0.0f;
    float m_Day5 = 0.0f;
    float m_Day6 = 0.0f;
    float m_Day7 = 0.0f;
    float m_Day8 = 0.0f;
    float m_Day9 = 0.0f;
    float m_Day10 = 0.0f;
    float m_Day11 = 0.0f;
    float m_Day12 = 0.0f;
    float m_Day13 = 0.0f;
    float m_Day14 = 0.0f;
    float m_Day15 = 0.0f;
    float m_Day16 = 0.0f;
    float m_Day17 = 0.0f;
    float m_Day18 = 0.0f;
    float m_Day19 = 0.0f;
    float m_Day20 = 0.0f;
    float m_Day21 = 0.0f;
    float m_Day22 = 0.0f;
    float m_Day23 = 0.0f;
    float m_Day24 = 0.0f;
    float m_Day25 = 0.0f;
    float m_Day26 = 0.0f;
    float m_Day27 = 0.0f;
    float m_Day28 = 0.0f;
    float m_Day29 = 0.0f;
    float m_Day30 = 0.0f;
    // Present whatever the month, since the row has a fixed 31 day columns; for February, Day29 to
    // Day31 go beyond a 28-day month.
    float m_Day31 = 0.0f;
};
