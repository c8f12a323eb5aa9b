/*
 * Builds its default query from the run's control settings and reads the matching pumped-storage
 * units. SetData has to be called before the query text is requested, because GetDefaultSQL looks
 * at m_data each time. Without it the strictest path applies: the bus filter is on and the status
 * limit is 0.
 */
#include "engine/dbaccess/RstPStorage.h"

#include "engine/core/TQData.h"

RstPStorage::RstPStorage(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 11;
}

std::string RstPStorage::GetDefaultSQL() const {
    // Parameter 18 set to 1 drops the join to Bus and its Type condition.
    const bool anyBusType = m_data != nullptr && m_data->TQControl.m_noBusTypeFilter == 1;
    // A limit of 2, for example, ends up as "Generator.DevStatus <= 2" in the text.
    const int devStatusLimit = m_data != nullptr ? m_data->TQControl.m_devStatusLimit : 0;
    std::string sql = "SELECT PumpedStorage.GeneratorKey, PumpedStorage.CycleEfficiency, PumpedStorage.PCap, PumpedStorage.GCap, PumpedStorage.WeeklyEnergy, PumpedStorage.PCapMin, PumpedStorage.GCapMin, PumpedStorage.PumpingPrice, PumpedStorage.GeneratingPrice, PumpedStorage.PlantID, PumpedStorage.ReserveContribution FROM ";
    // The two FROM forms must open and close their own parentheses, as the LoadArea join is
    // appended to either one. The short form also admits generators with no Bus row.
    if (anyBusType)
        sql += "(Generator INNER JOIN PumpedStorage ON Generator.GeneratorKey = PumpedStorage.GeneratorKey)";
    else
        sql += "((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN PumpedStorage ON Generator.GeneratorKey = PumpedStorage.GeneratorKey)";
    sql += " INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID WHERE (";
    // Has to follow the same flag as the join above; naming Bus.Type without joining Bus would
    // make the statement invalid.
    if (!anyBusType) sql += "Bus.Type <= 3 AND ";
    sql += "Region.ExternalSys = 0 AND Generator.GeneratorType = 3 AND Generator.ServiceStatus <> 0 AND Generator.DevStatus <= " +
           std::to_string(devStatusLimit) + ") ORDER BY PumpedStorage.GeneratorKey";
    return sql;
}

void RstPStorage::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Single("CycleEfficiency", m_CycleEfficiency);
    fx.Single("PCap", m_PCap);
    fx.Single("GCap", m_GCap);
    fx.Single("WeeklyEnergy", m_WeeklyEnergy);
    fx.Single("PCapMin", m_PCapMin);
    fx.Single("GCapMin", m_GCapMin);
    fx.Single("PumpingPrice", m_PumpingPrice);
    fx.Single("GeneratingPrice", m_GeneratingPrice);
    fx.Long("PlantID", m_PlantID);
    fx.Single("ReserveContribution", m_ReserveContribution);
}
