/*
 * Reads daily fuel prices from a single table, one row holding a year, a month, a fuel and 31 day
 * values. The columns are bound by name to separate members, and a fetch then applies the same
 * year floor as RstFuelCost.
 */
#include "engine/dbaccess/RstFuelCostDaily.h"

RstFuelCostDaily::RstFuelCostDaily(tq::db::Connection& database) : EngineRecordset(database) {
    // Three key columns plus 31 day columns, 3 + 31 = 34.
    m_nFields = 34;
}

std::string RstFuelCostDaily::GetDefaultSQL() const {
    // Neither filtered nor sorted, so a reader that depends on date or fuel order has to ask for
    // it.
    return "SELECT Year, Month, FuelID, Day1, Day2, Day3, Day4, Day5, Day6, Day7, Day8, Day9, Day10, Day11, Day12, Day13, Day14, Day15, Day16, Day17, Day18, Day19, Day20, Day21, Day22, Day23, Day24, Day25, Day26, Day27, Day28, Day29, Day30, Day31 FROM FuelCostDaily";
}

void RstFuelCostDaily::DoFieldExchange(FieldExchange& fx) {
    fx.Int("Year", m_Year);
    fx.Int("Month", m_Month);
    fx.Long("FuelID", m_FuelID);
    fx.Single("Day1", m_Day1);
    fx.Single("Day2", m_Day2);
    fx.Single("Day3", m_Day3);
    fx.Single("Day4", m_Day4);
    fx.Single("Day5", m_Day5);
    fx.Single("Day6", m_Day6);
    fx.Single("Day7", m_Day7);
    fx.Single("Day8", m_Day8);
    fx.Single("Day9", m_Day9);
    fx.Single("Day10", m_Day10);
    fx.Single("Day11", m_Day11);
    fx.Single("Day12", m_Day12);
    fx.Single("Day13", m_Day13);
    fx.Single("Day14", m_Day14);
    fx.Single("Day15", m_Day15);
    fx.Single("Day16", m_Day16);
    fx.Single("Day17", m_Day17);
    fx.Single("Day18", m_Day18);
    fx.Single("Day19", m_Day19);
    fx.Single("Day20", m_Day20);
    fx.Single("Day21", m_Day21);
    fx.Single("Day22", m_Day22);
    fx.Single("Day23", m_Day23);
    fx.Single("Day24", m_Day24);
    fx.Single("Day25", m_Day25);
    fx.Single("Day26", m_Day26);
    fx.Single("Day27", m_Day27);
    fx.Single("Day28", m_Day28);
    fx.Single("Day29", m_Day29);
    fx.Single("Day30", m_Day30);
    fx.Single("Day31", m_Day31);
    // Limited to fetches so that other exchange passes leave m_Year as it was set. A fetched 1899
    // or less ends as 1899, which makes early years indistinguishable after loading.
    if (fx.IsFetch() && m_Year < 1900) m_Year = 1899;
}
