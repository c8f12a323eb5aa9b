/*
 * Reads which regions a hydro unit is scheduled for, and with what weight. A unit with several
 * region rows comes back as several consecutive rows, because the query sorts by GeneratorKey.
 */
#include "engine/dbaccess/RstHydroSchedRegion.h"

RstHydroSchedRegion::RstHydroSchedRegion(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 3;
}

std::string RstHydroSchedRegion::GetDefaultSQL() const {
    // The filter is fixed: unlike RstHydro it has no DevStatus limit and does not drop the Bus
    // condition, so the two recordsets can return different sets of units.
    return "SELECT HydroSchedRegion.GeneratorKey, HydroSchedRegion.RegionID, HydroSchedRegion.Weight FROM ((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN HydroSchedRegion ON Generator.GeneratorKey = HydroSchedRegion.GeneratorKey) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID WHERE (Bus.Type <= 3 AND Region.ExternalSys = 0 AND Generator.GeneratorType = 2 AND Generator.ServiceStatus <> 0) ORDER BY HydroSchedRegion.GeneratorKey";
}

void RstHydroSchedRegion::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Long("RegionID", m_RegionID);
    fx.Double("Weight", m_Weight);
}
