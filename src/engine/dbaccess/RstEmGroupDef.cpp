/*
 * Maps group names onto members, keyed by EmGroupID and EmissionID together.
 */
#include "engine/dbaccess/RstEmGroupDef.h"

RstEmGroupDef::RstEmGroupDef(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 3;
}

std::string RstEmGroupDef::GetDefaultSQL() const {
    // Units are not looked at, so a group can appear here while RstEmGroup yields no member for
    // it.
    return "SELECT EmissionGroupDef.EmGroupID, EmissionGroupDef.EmissionID, EmissionGroupDef.EmGroupName FROM EmissionGroupDef ORDER BY EmissionGroupDef.EmGroupID, EmissionGroupDef.EmissionID";
}

void RstEmGroupDef::DoFieldExchange(FieldExchange& fx) {
    fx.Long("EmGroupID", m_EmGroupID);
    fx.Long("EmissionID", m_EmissionID);
    fx.Text("EmGroupName", m_EmGroupName);
}
