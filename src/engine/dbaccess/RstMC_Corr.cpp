/*
 * Reads correlation pairs from MonCarCorrelation, each row carrying four columns for side A, the
 * same four for side B, and then the value.
 */
#include "engine/dbaccess/RstMC_Corr.h"

RstMC_Corr::RstMC_Corr(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 9;
}

std::string RstMC_Corr::GetDefaultSQL() const {
    // Without an ORDER BY, SQL promises no particular row order.
    return "SELECT ATypeID, ATypeName, AID, AName, BTypeID, BTypeName, BID, BName, ColValue FROM MonCarCorrelation";
}

void RstMC_Corr::DoFieldExchange(FieldExchange& fx) {
    fx.Long("ATypeID", m_ATypeID);
    fx.Text("ATypeName", m_ATypeName);
    fx.Long("AID", m_AID);
    fx.Text("AName", m_AName);
    fx.Long("BTypeID", m_BTypeID);
    fx.Text("BTypeName", m_BTypeName);
    fx.Long("BID", m_BID);
    fx.Text("BName", m_BName);
    fx.Single("ColValue", m_ColValue);
}
