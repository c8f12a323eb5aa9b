/*
 * Maps emission allowance rows onto nine members, each with a group, an emission type, a date
 * range and a cost. Rows with Enforced off are returned too.
 */
#include "engine/dbaccess/RstEmAllowance.h"

RstEmAllowance::RstEmAllowance(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 9;
}

std::string RstEmAllowance::GetDefaultSQL() const {
    // Brackets are needed around the names that contain parentheses or a percent sign; the
    // bindings below give the same names without brackets.
    return "SELECT EmissionAllowance.EmGroupID, EmissionAllowance.EmGroupType, EmissionAllowance.EmType, EmissionAllowance.Enforced, EmissionAllowance.[Allowance(Ton)], EmissionAllowance.StartDate, EmissionAllowance.EndDate, EmissionAllowance.[Tolerance(%)], EmissionAllowance.CreditCost FROM EmissionAllowance";
}

void RstEmAllowance::DoFieldExchange(FieldExchange& fx) {
    fx.Long("EmGroupID", m_EmGroupID);
    fx.Long("EmGroupType", m_EmGroupType);
    fx.Long("EmType", m_EmType);
    fx.Bool("Enforced", m_Enforced);
    fx.Single("Allowance(Ton)", m_Allowance);
    fx.Date("StartDate", m_StartDate);
    fx.Date("EndDate", m_EndDate);
    fx.Single("Tolerance(%)", m_Tolerance);
    fx.Single("CreditCost", m_CreditCost);
}
