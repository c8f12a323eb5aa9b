/*
 * Reads which fuels a generator may use between two dates.
 */
#include "engine/dbaccess/RstThermMultiFuel.h"

RstThermMultiFuel::RstThermMultiFuel(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 4;
}

std::string RstThermMultiFuel::GetDefaultSQL() const {
    // FromDate is not part of the sort, so several periods of one fuel arrive in no set order.
    return "SELECT GeneratorKey, FuelID, FromDate, ToDate FROM GenMultiFuel ORDER BY GeneratorKey, FuelID";
}

void RstThermMultiFuel::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Long("FuelID", m_FuelID);
    fx.Date("FromDate", m_FromDate);
    fx.Date("ToDate", m_ToDate);
}
