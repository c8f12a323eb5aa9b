/*
 * Reads the interfaces with their monitoring, penalty, commitment and dispatch settings, binding
 * six columns without adjusting the values.
 */
#include "engine/dbaccess/RstInterface.h"

RstInterface::RstInterface(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 6;
}

std::string RstInterface::GetDefaultSQL() const {
    // The query stops after the table name, so a filter and sort can follow it.
    return "SELECT InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch FROM Interface";
}

void RstInterface::DoFieldExchange(FieldExchange& fx) {
    fx.Long("InterfaceID", m_InterfaceID);
    fx.Text("InterfaceName", m_InterfaceName);
    fx.Bool("Monitored", m_Monitored);
    fx.Single("Penalty", m_Penalty);
    fx.Bool("Commitment", m_Commitment);
    fx.Bool("Dispatch", m_Dispatch);
}
