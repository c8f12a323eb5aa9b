/*
 * Maps contingency headers onto six members, with no filter and no order.
 */
#include "engine/dbaccess/RstContingency.h"

RstContingency::RstContingency(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 6;
}

std::string RstContingency::GetDefaultSQL() const {
    // Inactive rows come too, so a contingency read here may have no rows in RstContOutages or
    // RstContCheckLines, which skip inactive ones.
    return "SELECT Contingency.ID, Contingency.Name, Contingency.Active, Contingency.Commitment, Contingency.Dispatch, Contingency.MaxLimit FROM Contingency";
}

void RstContingency::DoFieldExchange(FieldExchange& fx) {
    fx.Long("ID", m_ID);
    fx.Text("Name", m_Name);
    fx.Bool("Active", m_Active);
    fx.Bool("Commitment", m_Commitment);
    fx.Bool("Dispatch", m_Dispatch);
    fx.Single("MaxLimit", m_MaxLimit);
}
