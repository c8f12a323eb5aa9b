/*
 * Reads hourly interface limits, one row holding an interface, a date and 24 values kept in an
 * array.
 */
#include "engine/dbaccess/RstInterfaceLmtHourly.h"

RstInterfaceLmtHourly::RstInterfaceLmtHourly(tq::db::Connection& database) : EngineRecordset(database) {
    // InterfaceID, Date and 24 hours make 26; Mode and Monitored are selected but not bound.
    m_nFields = 26;
    // The array has no initializer in the class, so without this loop its values would be
    // indeterminate until a fetch.
    for (float& value : m_Hour) value = -999.0f;
}

std::string RstInterfaceLmtHourly::GetDefaultSQL() const {
    // A filter has to use the alias ILH for the limit table's columns.
    return "SELECT ILH.InterfaceID, ILH.Date, ILH.Hour1, ILH.Hour2, ILH.Hour3, ILH.Hour4, ILH.Hour5, ILH.Hour6, ILH.Hour7, ILH.Hour8, ILH.Hour9, ILH.Hour10, ILH.Hour11, ILH.Hour12, ILH.Hour13, ILH.Hour14, ILH.Hour15, ILH.Hour16, ILH.Hour17, ILH.Hour18, ILH.Hour19, ILH.Hour20, ILH.Hour21, ILH.Hour22, ILH.Hour23, ILH.Hour24, ILH.Mode, Interface.Monitored FROM InterfaceLimitHourly AS ILH INNER JOIN Interface ON ILH.InterfaceID = Interface.InterfaceID";
}

void RstInterfaceLmtHourly::DoFieldExchange(FieldExchange& fx) {
    fx.Long("InterfaceID", m_InterfaceID);
    fx.Date("Date", m_Date);
    static const char* const kColumns[] = {"Hour1", "Hour2", "Hour3", "Hour4", "Hour5", "Hour6", "Hour7", "Hour8", "Hour9", "Hour10", "Hour11", "Hour12", "Hour13", "Hour14", "Hour15", "Hour16", "Hour17", "Hour18", "Hour19", "Hour20", "Hour21", "Hour22", "Hour23", "Hour24"};
    // Hour1 goes to m_Hour[0] and Hour24 to m_Hour[23]; the bound 24 must match both arrays.
    for (int i = 0; i < 24; ++i) fx.Single(kColumns[i], m_Hour[i]);
}
