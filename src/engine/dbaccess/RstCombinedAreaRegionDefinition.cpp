/*
 * Maps membership rows onto three members. AreaOrRegionID can be read only together with Type,
 * since the same number may be a region or a load area.
 */
#include "engine/dbaccess/RstCombinedAreaRegionDefinition.h"

RstCombinedAreaRegionDefinition::RstCombinedAreaRegionDefinition(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 3;
}

std::string RstCombinedAreaRegionDefinition::GetDefaultSQL() const {
    return "[CombinedAreaRegionDefinition]";
}

void RstCombinedAreaRegionDefinition::DoFieldExchange(FieldExchange& fx) {
    fx.Long("CombinedAreaRegionID", m_CombinedAreaRegionID);
    fx.Long("Type", m_Type);
    fx.Long("AreaOrRegionID", m_AreaOrRegionID);
}
