/*
 * Reads the hydro settings of units with GeneratorType 2, sorted by GeneratorKey. The query is put
 * together as in RstHourly: the data object decides whether Bus is joined and how high DevStatus
 * may go, and the nine bound columns do not depend on that choice.
 */
#include "engine/dbaccess/RstHydro.h"

#include "engine/core/TQData.h"

RstHydro::RstHydro(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 9;
}

std::string RstHydro::GetDefaultSQL() const {
    // Parameter 18 set to 1 drops the join to Bus and its Type condition.
    const bool anyBusType = m_data != nullptr && m_data->TQControl.m_noBusTypeFilter == 1;
    // A missing data object gives the limit 0 together with the Bus join.
    const int devStatusLimit = m_data != nullptr ? m_data->TQControl.m_devStatusLimit : 0;
    std::string sql = "SELECT Hydro.GeneratorKey, Hydro.CurveID, Hydro.ScheduleMode, Hydro.Multiplier, Hydro.Capacity, Hydro.Spillage, Hydro.RampUpRate, Hydro.RampDownRate, Hydro.ReserveContribution FROM ";
    // A unit whose BusID matches no Bus row is returned in the first form and dropped in the
    // second.
    if (anyBusType)
        sql += "(Generator INNER JOIN Hydro ON Generator.GeneratorKey = Hydro.GeneratorKey)";
    else
        sql += "((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN Hydro ON Generator.GeneratorKey = Hydro.GeneratorKey)";
    sql += " INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID WHERE (";
    // Added under the same flag as the join, since the condition needs Bus in the FROM clause.
    if (!anyBusType) sql += "Bus.Type <= 3 AND ";
    // The limit is inclusive: with 1, units of DevStatus 0 and 1 pass and 2 does not.
    sql += "Region.ExternalSys = 0 AND Generator.GeneratorType = 2 AND Generator.ServiceStatus <> 0 AND Generator.DevStatus <= " +
           std::to_string(devStatusLimit) + ") ORDER BY Hydro.GeneratorKey";
    return sql;
}

void RstHydro::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Long("CurveID", m_CurveID);
    fx.Long("ScheduleMode", m_ScheduleMode);
    fx.Single("Multiplier", m_Multiplier);
    fx.Single("Capacity", m_Capacity);
    fx.Bool("Spillage", m_Spillage);
    fx.Single("RampUpRate", m_RampUpRate);
    fx.Single("RampDownRate", m_RampDownRate);
    fx.Single("ReserveContribution", m_ReserveContribution);
}
