/*
 * Loads the fuel percentages of generating units into one flat row object. GetDefaultSQL supplies
 * the joined, filtered query, and DoFieldExchange binds the selected columns to the members. The
 * select list, the exchange calls and the field count describe the same row, so a change to one
 * has to be carried into the others.
 */
#include "engine/dbaccess/RstFuelAssignment.h"

RstFuelAssignment::RstFuelAssignment(tq::db::Connection& database) : EngineRecordset(database) {
    // Equals the number of fx calls below: one key, seven PctPrim and seven PctSecd columns, 1 + 7
    // + 7 = 15.
    m_nFields = 15;
}

std::string RstFuelAssignment::GetDefaultSQL() const {
    // The inner joins drop a unit whose bus, load area or region row is missing, even though no
    // column is taken from those tables. RstFuelSwitch applies the same conditions and the same
    // GeneratorKey order.
    return "SELECT FuelAssignment.GeneratorKey, FuelAssignment.PctPrim_MinCap, FuelAssignment.PctPrim_IncCap2, FuelAssignment.PctPrim_IncCap3, FuelAssignment.PctPrim_IncCap4, FuelAssignment.PctPrim_IncCap5, FuelAssignment.PctPrim_IncCap6, FuelAssignment.PctPrim_IncCap7, FuelAssignment.PctSecd_MinCap, FuelAssignment.PctSecd_IncCap2, FuelAssignment.PctSecd_IncCap3, FuelAssignment.PctSecd_IncCap4, FuelAssignment.PctSecd_IncCap5, FuelAssignment.PctSecd_IncCap6, FuelAssignment.PctSecd_IncCap7 FROM ((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN FuelAssignment ON Generator.GeneratorKey = FuelAssignment.GeneratorKey) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID WHERE (Bus.Type <= 3 AND Generator.ServiceStatus <> 0 AND Generator.GeneratorType = 1 AND Region.ExternalSys = 0) ORDER BY FuelAssignment.GeneratorKey";
}

void RstFuelAssignment::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Single("PctPrim_MinCap", m_PctPrim_MinCap);
    fx.Single("PctPrim_IncCap2", m_PctPrim_IncCap2);
    fx.Single("PctPrim_IncCap3", m_PctPrim_IncCap3);
    fx.Single("PctPrim_IncCap4", m_PctPrim_IncCap4);
    fx.Single("PctPrim_IncCap5", m_PctPrim_IncCap5);
    fx.Single("PctPrim_IncCap6", m_PctPrim_IncCap6);
    fx.Single("PctPrim_IncCap7", m_PctPrim_IncCap7);
    fx.Single("PctSecd_MinCap", m_PctSecd_MinCap);
    fx.Single("PctSecd_IncCap2", m_PctSecd_IncCap2);
    fx.Single("PctSecd_IncCap3", m_PctSecd_IncCap3);
    fx.Single("PctSecd_IncCap4", m_PctSecd_IncCap4);
    fx.Single("PctSecd_IncCap5", m_PctSecd_IncCap5);
    fx.Single("PctSecd_IncCap6", m_PctSecd_IncCap6);
    fx.Single("PctSecd_IncCap7", m_PctSecd_IncCap7);
}
