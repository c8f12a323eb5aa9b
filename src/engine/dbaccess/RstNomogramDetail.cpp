/*
 * Reads the items that belong to active nomograms, grouped by nomogram ID and then ordered by
 * item.
 */
#include "engine/dbaccess/RstNomogramDetail.h"

RstNomogramDetail::RstNomogramDetail(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 5;
}

std::string RstNomogramDetail::GetDefaultSQL() const {
    // The inner join leaves out items with no NomogramList row, and an active nomogram without
    // items yields no row at all.
    return "SELECT NomogramDef.ID, NomogramDef.ItemID, NomogramDef.Type, NomogramDef.ItemName, NomogramDef.ItemC FROM NomogramList INNER JOIN NomogramDef ON NomogramList.ID = NomogramDef.ID WHERE NomogramList.Active <> 0 ORDER BY NomogramDef.ID, NomogramDef.ItemID";
}

void RstNomogramDetail::DoFieldExchange(FieldExchange& fx) {
    fx.Long("ID", m_ID);
    fx.Long("ItemID", m_ItemID);
    fx.Int("Type", m_Type);
    fx.Text("ItemName", m_ItemName);
    fx.Single("ItemC", m_ItemC);
}
