/*
 * Reads the monthly interface limits one row at a time, binding fifteen selected columns in select
 * order.
 */
#include "engine/dbaccess/RstInterfaceLmtMonthly.h"

RstInterfaceLmtMonthly::RstInterfaceLmtMonthly(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 15;
    // m_V has no initializer in the class, so without this loop it would hold indeterminate values
    // until a row is read.
    for (float& value : m_V) value = 0.0f;
}

std::string RstInterfaceLmtMonthly::GetDefaultSQL() const {
    return "SELECT ILM.InterfaceID, ILM.[Year], ILM.Mode, ILM.V1, ILM.V2, ILM.V3, ILM.V4, ILM.V5, ILM.V6, ILM.V7, ILM.V8, ILM.V9, ILM.V10, ILM.V11, ILM.V12 FROM InterfaceLimitMonthly AS ILM INNER JOIN Interface ON ILM.InterfaceID = Interface.InterfaceID";
}

void RstInterfaceLmtMonthly::DoFieldExchange(FieldExchange& fx) {
    fx.Long("InterfaceID", m_InterfaceID);
    fx.Int("Year", m_Year);
    fx.Text("Mode", m_Mode);
    static const char* const kColumns[] = {"V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8", "V9", "V10", "V11", "V12"};
    // V1 goes to m_V[0] and V12 to m_V[11]; the bound of 12 must match both arrays.
    for (int i = 0; i < 12; ++i) fx.Single(kColumns[i], m_V[i]);
}
