/*
 * Reads simulation parameters as number, name, value and comment; the value stays text, so
 * converting it is up to the reader.
 */
#include "engine/dbaccess/RstSimulationCtrl.h"

RstSimulationCtrl::RstSimulationCtrl(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 4;
}

std::string RstSimulationCtrl::GetDefaultSQL() const { return "[SimulationControl]"; }

void RstSimulationCtrl::DoFieldExchange(FieldExchange& fx) {
    fx.Long("ParameterID", m_ParameterID);
    fx.Text("Name", m_Name);
    fx.Text("Value", m_Value);
    fx.Text("Comments", m_Comments);
}
