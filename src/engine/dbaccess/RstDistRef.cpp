/*
 * Maps reference buses and their weights onto two members.
 */
#include "engine/dbaccess/RstDistRef.h"

RstDistRef::RstDistRef(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 2;
}

std::string RstDistRef::GetDefaultSQL() const {
    // There is no join to Bus, so a BusID without a bus row still comes through.
    return "SELECT BusID, Weight FROM DistributedReference ORDER BY BusID";
}

void RstDistRef::DoFieldExchange(FieldExchange& fx) {
    fx.Long("BusID", m_BusID);
    fx.Double("Weight", m_Weight);
}
