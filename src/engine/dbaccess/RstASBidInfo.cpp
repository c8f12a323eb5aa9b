/*
 * Maps ancillary-service bid rows onto members. The constructor sets the field count, the default
 * query picks and orders the rows, and the exchange pairs column names with members in select-list
 * order.
 */
#include "engine/dbaccess/RstASBidInfo.h"

RstASBidInfo::RstASBidInfo(tq::db::Connection& database) : EngineRecordset(database) {
    // Counts the bindings below, not the selected columns: the query also selects ServiceStatus as
    // an eighth, which has no member.
    m_nFields = 7;
}

std::string RstASBidInfo::GetDefaultSQL() const {
    // The inner joins drop a bid whose unit has no matching bus, load area or region.
    return "SELECT ASBidInfo.GeneratorKey, ASBidInfo.ASType, Generator.GeneratorType, ASBidInfo.Available, ASBidInfo.BidAmount, ASBidInfo.[BidPrice($/MWh)], ASBidInfo.PeakHour, Generator.ServiceStatus FROM (ASBidInfo INNER JOIN (Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) ON ASBidInfo.GeneratorKey = Generator.GeneratorKey) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID WHERE (Bus.Type <= 3 AND Generator.ServiceStatus <> 0 AND Region.ExternalSys = 0) ORDER BY ASBidInfo.GeneratorKey, ASBidInfo.ASType";
}

void RstASBidInfo::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Long("ASType", m_ASType);
    fx.Long("GeneratorType", m_GeneratorType);
    fx.Bool("Available", m_Available);
    fx.Single("BidAmount", m_BidAmount);
    fx.Single("BidPrice($/MWh)", m_BidPrice);
    fx.Bool("PeakHour", m_PeakHour);
}
