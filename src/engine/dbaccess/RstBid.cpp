/*
 * Maps the base bid curve of a unit onto members, one joined row at a time. The field count, the
 * select list and the bindings all cover the same 11 columns, so a column added to one has to be
 * added to the others.
 */
#include "engine/dbaccess/RstBid.h"

RstBid::RstBid(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 11;
}

std::string RstBid::GetDefaultSQL() const {
    // There is no WHERE or ORDER BY: bids of out-of-service units come too, and row order is not
    // fixed.
    return "SELECT BidCurve.GeneratorKey, BidCurve.MinInputBid, BidCurve.Bid2, BidCurve.Bid3, BidCurve.Bid4, BidCurve.Bid5, BidCurve.Bid6, BidCurve.Bid7, BidCurve.MUTBid, BidCurve.MDTBid, BidCurve.StartupCostBid FROM ((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN BidCurve ON Generator.GeneratorKey = BidCurve.GeneratorKey) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID";
}

void RstBid::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Single("MinInputBid", m_MinInputBid);
    fx.Single("Bid2", m_Bid2);
    fx.Single("Bid3", m_Bid3);
    fx.Single("Bid4", m_Bid4);
    fx.Single("Bid5", m_Bid5);
    fx.Single("Bid6", m_Bid6);
    fx.Single("Bid7", m_Bid7);
    fx.Single("MUTBid", m_MUTBid);
    fx.Single("MDTBid", m_MDTBid);
    fx.Single("StartupCostBid", m_StartupCostBid);
}
