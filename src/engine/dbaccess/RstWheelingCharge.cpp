/*
 * Loads monitored wheeling charges into plain members: the query names the columns, and the field
 * exchange ties each one to its member by the same name.
 */
#include "engine/dbaccess/RstWheelingCharge.h"

RstWheelingCharge::RstWheelingCharge(tq::db::Connection& database) : EngineRecordset(database) {
    // Must equal the sixteen columns selected and the sixteen exchanged below.
    m_nFields = 16;
}

std::string RstWheelingCharge::GetDefaultSQL() const {
    // Rows with Monitored at zero are filtered out here, so a caller using this query never meets
    // them and needs no test of its own.
    return "SELECT ID, Name, Monitored, IfExempt, ForwardTariff, BackwardTariff, Commitment, Dispatch, ForwardMW2, BackwardMW2, ForwardTariff2, BackwardTariff2, ForwardMW3, BackwardMW3, ForwardTariff3, BackwardTariff3 FROM WheelingCharge WHERE Monitored <> 0 ORDER BY ID";
}

void RstWheelingCharge::DoFieldExchange(FieldExchange& fx) {
    fx.Long("ID", m_ID);
    fx.Text("Name", m_Name);
    fx.Bool("Monitored", m_Monitored);
    fx.Bool("IfExempt", m_IfExempt);
    fx.Single("ForwardTariff", m_ForwardTariff);
    fx.Single("BackwardTariff", m_BackwardTariff);
    fx.Bool("Commitment", m_Commitment);
    fx.Bool("Dispatch", m_Dispatch);
    fx.Single("ForwardMW2", m_ForwardMW2);
    fx.Single("BackwardMW2", m_BackwardMW2);
    fx.Single("ForwardTariff2", m_ForwardTariff2);
    fx.Single("BackwardTariff2", m_BackwardTariff2);
    fx.Single("ForwardMW3", m_ForwardMW3);
    fx.Single("BackwardMW3", m_BackwardMW3);
    fx.Single("ForwardTariff3", m_ForwardTariff3);
    fx.Single("BackwardTariff3", m_BackwardTariff3);
}
