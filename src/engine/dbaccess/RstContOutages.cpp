/*
 * Maps the elements that a contingency takes out onto four members; a contingency with several
 * elements yields several consecutive rows.
 */
#include "engine/dbaccess/RstContOutages.h"

RstContOutages::RstContOutages(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 4;
}

std::string RstContOutages::GetDefaultSQL() const {
    // Ordering by ContingencyID first keeps those rows together. Inactive contingencies give no
    // rows at all.
    return "SELECT ContingencyDefinition.ContingencyID, ContingencyDefinition.BranchID, ContingencyDefinition.OutageType, ContingencyDefinition.LoadID FROM Contingency INNER JOIN ContingencyDefinition ON Contingency.ID = ContingencyDefinition.ContingencyID WHERE Contingency.Active <> 0 ORDER BY ContingencyDefinition.ContingencyID, ContingencyDefinition.BranchID";
}

void RstContOutages::DoFieldExchange(FieldExchange& fx) {
    fx.Long("ContingencyID", m_ContingencyID);
    fx.Long("BranchID", m_BranchID);
    fx.Long("OutageType", m_OutageType);
    fx.Text("LoadID", m_LoadID);
}
