/*
 * Reads the fuel-switching settings of generating units, sorted by GeneratorKey. The query does
 * the filtering, and the exchange copies the six selected columns without adjusting them.
 */
#include "engine/dbaccess/RstFuelSwitch.h"

RstFuelSwitch::RstFuelSwitch(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 6;
}

std::string RstFuelSwitch::GetDefaultSQL() const {
    // A unit without a FuelSwitch row gives no result row, so a missing key means no settings were
    // stored or the unit failed the filter. The filter matches that of RstFuelAssignment.
    return "SELECT FuelSwitch.GeneratorKey, FuelSwitch.SecondaryFuel, FuelSwitch.FSWEnabled, FuelSwitch.CAP_Multiplier, FuelSwitch.HR_Multiplier, FuelSwitch.FSW_TOL FROM ((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN FuelSwitch ON Generator.GeneratorKey = FuelSwitch.GeneratorKey) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID WHERE (Bus.Type <= 3 AND Generator.ServiceStatus <> 0 AND Generator.GeneratorType = 1 AND Region.ExternalSys = 0) ORDER BY FuelSwitch.GeneratorKey";
}

void RstFuelSwitch::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Long("SecondaryFuel", m_SecondaryFuel);
    fx.Bool("FSWEnabled", m_FSWEnabled);
    fx.Single("CAP_Multiplier", m_CAP_Multiplier);
    fx.Single("HR_Multiplier", m_HR_Multiplier);
    fx.Single("FSW_TOL", m_FSW_TOL);
}
