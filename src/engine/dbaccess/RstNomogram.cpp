/*
 * Reads the nomograms switched on in NomogramList, sorted by ID. RstNomogramDetail applies the
 * same Active condition and leads its sort with the same ID, so both can be walked in step.
 */
#include "engine/dbaccess/RstNomogram.h"

RstNomogram::RstNomogram(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 7;
}

std::string RstNomogram::GetDefaultSQL() const {
    return "SELECT ID, Name, C, C2, Active, Penalty, Penalty2 FROM NomogramList WHERE NomogramList.Active <> 0 ORDER BY ID";
}

void RstNomogram::DoFieldExchange(FieldExchange& fx) {
    fx.Long("ID", m_ID);
    fx.Text("Name", m_Name);
    fx.Single("C", m_C);
    fx.Single("C2", m_C2);
    fx.Bool("Active", m_Active);
    fx.Single("Penalty", m_Penalty);
    fx.Single("Penalty2", m_Penalty2);
}
