/*
 * Binds the fifteen columns of PumpedStoragePlant, one plant per row. PlantID is also a column of
 * PumpedStorage, which RstPStorage reads, so the two recordsets can be matched on it.
 */
#include "engine/dbaccess/RstPSPlant.h"

RstPSPlant::RstPSPlant(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 15;
}

std::string RstPSPlant::GetDefaultSQL() const {
    // Names the whole table, so plants are delivered without any filter on status or region.
    return "[PumpedStoragePlant]";
}

void RstPSPlant::DoFieldExchange(FieldExchange& fx) {
    fx.Long("PlantID", m_PlantID);
    fx.Text("PlantName", m_PlantName);
    fx.Long("NumUnits", m_NumUnits);
    fx.Single("MaxPondSize", m_MaxPondSize);
    fx.Single("MinPondSize", m_MinPondSize);
    fx.Single("StartVolume", m_StartVolume);
    fx.Single("EndVolume", m_EndVolume);
    fx.Single("PlantEfficiency", m_PlantEfficiency);
    fx.Single("CostBenefitRatio", m_CostBenefitRatio);
    fx.Single("PlantCapFactor", m_PlantCapFactor);
    fx.Long("ScheduleMode", m_ScheduleMode);
    fx.Long("ScheduleCycle", m_ScheduleCycle);
    fx.Long("LoadCurveID", m_LoadCurveID);
    fx.Long("PriceCurveID", m_PriceCurveID);
    fx.Bool("FixedPumping", m_FixedPumping);
}
