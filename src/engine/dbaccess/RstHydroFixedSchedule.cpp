/*
 * Reads dated values of hydro curves, keyed by CurveID. The default source is the bare table name,
 * so it sets neither filter nor order.
 */
#include "engine/dbaccess/RstHydroFixedSchedule.h"

RstHydroFixedSchedule::RstHydroFixedSchedule(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 4;
}

std::string RstHydroFixedSchedule::GetDefaultSQL() const {
    return "[HydroFixedSchedule]";
}

void RstHydroFixedSchedule::DoFieldExchange(FieldExchange& fx) {
    fx.Long("CurveID", m_CurveID);
    fx.Int("Year", m_Year);
    fx.Date("Date_Time", m_Date_Time);
    fx.Single("Value1", m_Value1);
}
