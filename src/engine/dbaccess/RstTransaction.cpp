/*
 * Reads multi-market transactions from the case database, one row at a time, into plain members,
 * with the query text and the member bindings kept in step by column name.
 */
#include "engine/dbaccess/RstTransaction.h"

RstTransaction::RstTransaction(tq::db::Connection& database) : EngineRecordset(database) {
    // Eleven columns are selected and eleven are exchanged below; adding or dropping one means
    // changing all three places.
    m_nFields = 11;
}

std::string RstTransaction::GetDefaultSQL() const {
    // Region is joined twice because seller and buyer each need their own ID.
    return "SELECT T.TransName, R1.RegionID AS FromRegionID, R2.RegionID AS ToRegionID, T.BeginDate, T.BeginHour, T.EndDate, T.EndHour, T.AmountMin, T.AmountMax, T.ContractPrice, T.WheelingCharge FROM ((TransMultiControlArea AS T INNER JOIN Region AS R1 ON TRIM(T.Seller) = TRIM(R1.RegionName) COLLATE NOCASE) INNER JOIN Region AS R2 ON TRIM(T.Buyer) = TRIM(R2.RegionName) COLLATE NOCASE) ORDER BY T.TransID";
}

void RstTransaction::DoFieldExchange(FieldExchange& fx) {
    fx.Text("TransName", m_TransName);
    fx.Long("FromRegionID", m_FromRegionID);
    fx.Long("ToRegionID", m_ToRegionID);
    fx.Date("BeginDate", m_BeginDate);
    fx.Long("BeginHour", m_BeginHour);
    fx.Date("EndDate", m_EndDate);
    fx.Long("EndHour", m_EndHour);
    fx.Single("AmountMin", m_AmountMin);
    fx.Single("AmountMax", m_AmountMax);
    fx.Single("ContractPrice", m_ContractPrice);
    fx.Single("WheelingCharge", m_WheelingCharge);
}
