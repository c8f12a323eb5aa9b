/*
 * Reads the hourly resource rows of units with GeneratorType 4. GetDefaultSQL assembles the query
 * from pieces according to two settings of the data object, so SetData has to come before the
 * query is built. The select list is the same in both forms, which lets one DoFieldExchange serve
 * them.
 */
#include "engine/dbaccess/RstHourly.h"

#include "engine/core/TQData.h"

RstHourly::RstHourly(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 12;
}

std::string RstHourly::GetDefaultSQL() const {
    // Parameter 18 set to 1 drops the join to Bus and its Type condition.
    const bool anyBusType = m_data != nullptr && m_data->TQControl.m_noBusTypeFilter == 1;
    // With no data object the limit is 0, so units with a DevStatus above 0 are left out.
    const int devStatusLimit = m_data != nullptr ? m_data->TQControl.m_devStatusLimit : 0;
    std::string sql = "SELECT HourlyResource.GeneratorKey, HourlyResource.CommitmentMultiplier, HourlyResource.CommitmentShapeID, HourlyResource.DispatchMultiplier, HourlyResource.DispatchShapeID, HourlyResource.CommitmentVariation, HourlyResource.CommitmentPdf, HourlyResource.DispatchVariation, HourlyResource.DispatchPdf, HourlyResource.Capacity, HourlyResource.Spillage, HourlyResource.Type FROM ";
    // Both branches end in a closing parenthesis, and the next piece starts with a space and INNER
    // JOIN, so either one continues into valid SQL.
    if (anyBusType)
        sql += "(Generator INNER JOIN HourlyResource ON Generator.GeneratorKey = HourlyResource.GeneratorKey)";
    else
        sql += "((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN HourlyResource ON Generator.GeneratorKey = HourlyResource.GeneratorKey)";
    sql += " INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID WHERE (";
    // Has to follow the same flag as the join above: naming Bus.Type without Bus in the FROM
    // clause would make the query fail.
    if (!anyBusType) sql += "Bus.Type <= 3 AND ";
    // The limit closes the condition opened by WHERE. A limit of 2 gives "Generator.DevStatus <=
    // 2) ORDER BY HourlyResource.GeneratorKey".
    sql += "Region.ExternalSys = 0 AND Generator.GeneratorType = 4 AND Generator.ServiceStatus <> 0 AND Generator.DevStatus <= " +
           std::to_string(devStatusLimit) + ") ORDER BY HourlyResource.GeneratorKey";
    return sql;
}

void RstHourly::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Single("CommitmentMultiplier", m_CommitmentMultiplier);
    fx.Long("CommitmentShapeID", m_CommitmentShapeID);
    fx.Single("DispatchMultiplier", m_DispatchMultiplier);
    fx.Long("DispatchShapeID", m_DispatchShapeID);
    fx.Single("CommitmentVariation", m_CommitmentVariation);
    fx.Int("CommitmentPdf", m_CommitmentPdf);
    fx.Single("DispatchVariation", m_DispatchVariation);
    fx.Int("DispatchPdf", m_DispatchPdf);
    fx.Single("Capacity", m_Capacity);
    fx.Bool("Spillage", m_Spillage);
    fx.Long("Type", m_Type);
}
