/*
 * Reads which branches belong to an interface, with a direction flag and a coefficient for the
 * pair.
 */
#include "engine/dbaccess/RstInterfaceBranches.h"

RstInterfaceBranches::RstInterfaceBranches(tq::db::Connection& database) : EngineRecordset(database) {
    // Counts the four bound columns, not the five selected.
    m_nFields = 4;
}

std::string RstInterfaceBranches::GetDefaultSQL() const {
    // Interface.Monitored is selected but has no member, so its value is not available from the
    // row object.
    return "SELECT InterfaceBranches.InterfaceID, InterfaceBranches.BranchID, InterfaceBranches.UseDefaultDirection, InterfaceBranches.Coefficient, Interface.Monitored FROM Interface INNER JOIN InterfaceBranches ON Interface.InterfaceID = InterfaceBranches.InterfaceID";
}

void RstInterfaceBranches::DoFieldExchange(FieldExchange& fx) {
    fx.Long("InterfaceID", m_InterfaceID);
    fx.Long("BranchID", m_BranchID);
    fx.Bool("UseDefaultDirection", m_UseDefaultDirection);
    fx.Single("Coefficient", m_Coefficient);
}
