/*
 * Reads the fuel groups with their three MC settings, sorted by FuelGroupID, and binds the five
 * selected columns straight to members without adjusting the values.
 */
#include "engine/dbaccess/RstFuelGroup.h"

RstFuelGroup::RstFuelGroup(tq::db::Connection& database) : EngineRecordset(database) {
    // Has to stay equal to the five exchange calls below.
    m_nFields = 5;
}

std::string RstFuelGroup::GetDefaultSQL() const {
    return "SELECT FuelGroupID, FuelGroupName, MCVariation, MCPercentile, MCDistribution FROM FuelGroup ORDER BY FuelGroupID";
}

void RstFuelGroup::DoFieldExchange(FieldExchange& fx) {
    fx.Long("FuelGroupID", m_FuelGroupID);
    fx.Text("FuelGroupName", m_FuelGroupName);
    fx.Single("MCVariation", m_MCVariation);
    fx.Single("MCPercentile", m_MCPercentile);
    fx.Int("MCDistribution", m_MCDistribution);
}
