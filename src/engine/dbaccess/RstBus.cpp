/*
 * Maps the Bus table onto 15 members. The default query is a bare table name, so this class sets
 * no filter or order of its own.
 */
#include "engine/dbaccess/RstBus.h"

RstBus::RstBus(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 15;
}

std::string RstBus::GetDefaultSQL() const {
    // Buses with Type above 3 are not excluded here, although RstBranch drops branches that end on
    // them.
    return "[Bus]";
}

void RstBus::DoFieldExchange(FieldExchange& fx) {
    fx.Long("BusID", m_BusID);
    fx.Text("Name", m_Name);
    fx.Single("BaseKV", m_BaseKV);
    fx.Int("Type", m_Type);
    fx.Single("GL", m_GL);
    fx.Single("BL", m_BL);
    fx.Long("PSSEAreaID", m_PSSEAreaID);
    fx.Long("PSSEZoneID", m_PSSEZoneID);
    fx.Single("VM", m_VM);
    fx.Single("VA", m_VA);
    fx.Long("Owner", m_Owner);
    fx.Long("LoadAreaID", m_LoadAreaID);
    fx.Long("PricingZoneID", m_PricingZoneID);
    fx.Single("PZLMPWeight", m_PZLMPWeight);
    fx.Bool("ClearingPriceMonitored", m_ClearingPriceMonitored);
}
