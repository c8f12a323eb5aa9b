/*
 * Maps the lines to check under a contingency onto four members, with a rating and a check type
 * for each row.
 */
#include "engine/dbaccess/RstContCheckLines.h"

RstContCheckLines::RstContCheckLines(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 4;
}

std::string RstContCheckLines::GetDefaultSQL() const {
    // The join to Contingency serves the Active filter alone; a row whose ContingencyID matches no
    // contingency is dropped as well.
    return "SELECT ContingencyCheckLines.ContingencyID, ContingencyCheckLines.BranchID, ContingencyCheckLines.Rating, ContingencyCheckLines.CheckLineType FROM Contingency INNER JOIN ContingencyCheckLines ON Contingency.ID = ContingencyCheckLines.ContingencyID WHERE Contingency.Active <> 0 ORDER BY ContingencyCheckLines.ContingencyID, ContingencyCheckLines.BranchID";
}

void RstContCheckLines::DoFieldExchange(FieldExchange& fx) {
    fx.Long("ContingencyID", m_ContingencyID);
    fx.Long("BranchID", m_BranchID);
    fx.Single("Rating", m_Rating);
    fx.Long("CheckLineType", m_CheckLineType);
}
