/*
 * Reads the loads attached to buses, leaving the selection of rows to whoever opens the recordset,
 * since the default query has joins but no WHERE clause.
 */
#include "engine/dbaccess/RstPSSELoad.h"

RstPSSELoad::RstPSSELoad(tq::db::Connection& database) : EngineRecordset(database) {
    // One less than the sixteen selected columns. Bus.Type has to stay last so that the bound
    // columns run without a gap.
    m_nFields = 15;
}

std::string RstPSSELoad::GetDefaultSQL() const {
    // Loads with no matching bus, load area or region are dropped by the inner joins. The trailing
    // space lets a clause be appended directly.
    return "SELECT PSSELoad.BusID, PSSELoad.Name, PSSELoad.LoadID, PSSELoad.Status, PSSELoad.PSSELoadAreaID,  PSSELoad.PSSELoadZoneID, PSSELoad.PL, PSSELoad.QL, PSSELoad.IP, PSSELoad.IQ, PSSELoad.YP, PSSELoad.YQ,  PSSELoad.Owner, PSSELoad.PercentNILA, PSSELoad.MWAdderNILA, Bus.Type  FROM ((Bus INNER JOIN PSSELoad ON Bus.BusID = PSSELoad.BusID)  INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID=Region.RegionID) ON Bus.LoadAreaID=LoadArea.LoadAreaID) ";
}

void RstPSSELoad::DoFieldExchange(FieldExchange& fx) {
    fx.Long("BusID", m_BusID);
    fx.Text("Name", m_Name);
    fx.Text("LoadID", m_LoadID);
    fx.Bool("Status", m_Status);
    fx.Long("PSSELoadAreaID", m_PSSELoadAreaID);
    fx.Long("PSSELoadZoneID", m_PSSELoadZoneID);
    fx.Single("PL", m_PL);
    fx.Single("QL", m_QL);
    fx.Single("IP", m_IP);
    fx.Single("IQ", m_IQ);
    fx.Single("YP", m_YP);
    fx.Single("YQ", m_YQ);
    fx.Long("Owner", m_Owner);
    fx.Single("PercentNILA", m_PercentNILA);
    fx.Single("MWAdderNILA", m_MWAdderNILA);
}
