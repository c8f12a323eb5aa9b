/*
 * Reads twelve monthly values per schedule row, together with the type of the generator they
 * belong to. The exchange binds the columns in select order and then normalizes the year on
 * fetched rows.
 */
#include "engine/dbaccess/RstMonthlyVar.h"

RstMonthlyVar::RstMonthlyVar(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 16;
}

std::string RstMonthlyVar::GetDefaultSQL() const {
    // GeneratorType comes from Generator and the other fifteen columns from the schedule.
    // Generators without a matching Bus, LoadArea or Region row drop out through the inner joins.
    return "SELECT Generator.GeneratorType, MonthlyVariableSchedule.GeneratorKey, MonthlyVariableSchedule.DataTypeID, MonthlyVariableSchedule.Year, MonthlyVariableSchedule.V1, MonthlyVariableSchedule.V2, MonthlyVariableSchedule.V3, MonthlyVariableSchedule.V4, MonthlyVariableSchedule.V5, MonthlyVariableSchedule.V6, MonthlyVariableSchedule.V7, MonthlyVariableSchedule.V8, MonthlyVariableSchedule.V9, MonthlyVariableSchedule.V10, MonthlyVariableSchedule.V11, MonthlyVariableSchedule.V12 FROM ((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN MonthlyVariableSchedule ON Generator.GeneratorKey = MonthlyVariableSchedule.GeneratorKey) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID";
}

void RstMonthlyVar::DoFieldExchange(FieldExchange& fx) {
    fx.Int("GeneratorType", m_GeneratorType);
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Int("DataTypeID", m_DataTypeID);
    fx.Int("Year", m_Year);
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
    // Every year below 1900 collapses to 1899, so 0 and 1850 both read as 1899 while 1900 stays.
    // Readers can therefore test for one value. The fetch check keeps other exchanges from
    // altering m_Year.
    if (fx.IsFetch() && m_Year < 1900) m_Year = 1899;
}
