/*
 * Maps the units in emission groups, with their percentages, onto four members. The order matches
 * that of RstEmGroupDef, which holds the group names.
 */
#include "engine/dbaccess/RstEmGroup.h"

RstEmGroup::RstEmGroup(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 4;
}

std::string RstEmGroup::GetDefaultSQL() const {
    // ServiceStatus is selected as a fifth column but has no binding, hence the field count of 4.
    // Units without a matching bus, load area or region are dropped.
    return "SELECT EmissionGroup.EmGroupID, EmissionGroup.EmissionID, EmissionGroup.GeneratorKey, EmissionGroup.Percentage, Generator.ServiceStatus FROM (EmissionGroup INNER JOIN (Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) ON EmissionGroup.GeneratorKey = Generator.GeneratorKey) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID WHERE (Generator.ServiceStatus <> 0 AND Region.ExternalSys = 0 AND Bus.Type <= 3) ORDER BY EmissionGroup.EmGroupID, EmissionGroup.EmissionID";
}

void RstEmGroup::DoFieldExchange(FieldExchange& fx) {
    fx.Long("EmGroupID", m_EmGroupID);
    fx.Long("EmissionID", m_EmissionID);
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Single("Percentage", m_Percentage);
}
