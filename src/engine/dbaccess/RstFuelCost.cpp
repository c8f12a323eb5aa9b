/*
 * Reads fuel price rows, twelve values to a row, and adds the group and name from Fuel. After the
 * columns are bound, a fetch also puts a floor under the year.
 */
#include "engine/dbaccess/RstFuelCost.h"

RstFuelCost::RstFuelCost(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 16;
}

std::string RstFuelCost::GetDefaultSQL() const {
    // The inner join leaves out schedule rows without a matching fuel. No ORDER BY is given, so
    // row order is not guaranteed.
    return "SELECT FuelCostSchedule.Year, FuelCostSchedule.FuelID, Fuel.FuelGroupID, FuelCostSchedule.V1, FuelCostSchedule.V2, FuelCostSchedule.V3, FuelCostSchedule.V4, FuelCostSchedule.V5, FuelCostSchedule.V6, FuelCostSchedule.V7, FuelCostSchedule.V8, FuelCostSchedule.V9, FuelCostSchedule.V10, FuelCostSchedule.V11, FuelCostSchedule.V12, Fuel.FuelName FROM Fuel INNER JOIN FuelCostSchedule ON Fuel.FuelID = FuelCostSchedule.FuelID";
}

void RstFuelCost::DoFieldExchange(FieldExchange& fx) {
    fx.Int("Year", m_Year);
    fx.Long("FuelID", m_FuelID);
    fx.Long("FuelGroupID", m_FuelGroupID);
    fx.Single("V1", m_V1);
    fx.Single("V2", m_V2);
    fx.Single("V3", m_V3);
    fx.Single("V4", m_V4);
    fx.Single("V5", m_V5);
    fx.Single("V6", m_V6);
    fx.Single("V7", m_V7);
    fx.Single("V8", m_V8);
    fx.Single("V9", m_V9);
    fx.Single("V10", m_V10);
    fx.Single("V11", m_V11);
    fx.Single("V12", m_V12);
    fx.Text("FuelName", m_FuelName);
    // Must follow the Year binding, which fills m_Year. Years 0 and 1850 both become 1899, while
    // 1900 stays.
    if (fx.IsFetch() && m_Year < 1900) m_Year = 1899;
}
