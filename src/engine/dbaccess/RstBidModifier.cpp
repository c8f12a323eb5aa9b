/*
 * Maps bid modifier rows onto members: a unit key, three byte-sized selectors and seven values,
 * which make up the 11 counted fields.
 */
#include "engine/dbaccess/RstBidModifier.h"

RstBidModifier::RstBidModifier(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 11;
}

std::string RstBidModifier::GetDefaultSQL() const {
    // Without an ORDER BY, the rows of one unit may arrive in any Seq order, so code that depends
    // on the sequence has to go by m_Seq. Units are not filtered by service status.
    return "SELECT BidModifier.GeneratorKey, BidModifier.PatternType, BidModifier.Seq, BidModifier.ModifierType, BidModifier.V1, BidModifier.V2, BidModifier.V3, BidModifier.V4, BidModifier.V5, BidModifier.V6, BidModifier.V7 FROM ((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN BidModifier ON Generator.GeneratorKey = BidModifier.GeneratorKey) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID";
}

void RstBidModifier::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Byte("PatternType", m_PatternType);
    fx.Byte("Seq", m_Seq);
    fx.Byte("ModifierType", m_ModifierType);
    fx.Single("V1", m_V1);
    fx.Single("V2", m_V2);
    fx.Single("V3", m_V3);
    fx.Single("V4", m_V4);
    fx.Single("V5", m_V5);
    fx.Single("V6", m_V6);
    fx.Single("V7", m_V7);
}
