/*
 * Reads 24 hourly values per generator and mode for pumped-storage units. The query does the whole
 * selection through its joins and WHERE clause, so the exchange only copies the 26 columns, in
 * select order, into the members.
 */
#include "engine/dbaccess/RstPSHourlyCap.h"

RstPSHourlyCap::RstPSHourlyCap(tq::db::Connection& database) : EngineRecordset(database) {
    // GeneratorKey and Mode plus 24 hours make 26.
    m_nFields = 26;
}

std::string RstPSHourlyCap::GetDefaultSQL() const {
    // The table name contains spaces and so needs its brackets wherever it appears. A null in a
    // filtered column fails its comparison, which drops the row. Sorting is by GeneratorKey alone,
    // so rows of one generator with different modes stay together but come in no fixed order among
    // themselves.
    return "SELECT [PS Option2 Hourly Cap].GeneratorKey, [PS Option2 Hourly Cap].Mode, [PS Option2 Hourly Cap].Hour1, [PS Option2 Hourly Cap].Hour2, [PS Option2 Hourly Cap].Hour3, [PS Option2 Hourly Cap].Hour4, [PS Option2 Hourly Cap].Hour5, [PS Option2 Hourly Cap].Hour6, [PS Option2 Hourly Cap].Hour7, [PS Option2 Hourly Cap].Hour8, [PS Option2 Hourly Cap].Hour9, [PS Option2 Hourly Cap].Hour10, [PS Option2 Hourly Cap].Hour11, [PS Option2 Hourly Cap].Hour12, [PS Option2 Hourly Cap].Hour13, [PS Option2 Hourly Cap].Hour14, [PS Option2 Hourly Cap].Hour15, [PS Option2 Hourly Cap].Hour16, [PS Option2 Hourly Cap].Hour17, [PS Option2 Hourly Cap].Hour18, [PS Option2 Hourly Cap].Hour19, [PS Option2 Hourly Cap].Hour20, [PS Option2 Hourly Cap].Hour21, [PS Option2 Hourly Cap].Hour22, [PS Option2 Hourly Cap].Hour23, [PS Option2 Hourly Cap].Hour24 FROM ((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN [PS Option2 Hourly Cap] ON Generator.GeneratorKey = [PS Option2 Hourly Cap].GeneratorKey) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID WHERE (Bus.Type <= 3 AND Region.ExternalSys = 0 AND Generator.GeneratorType = 3 AND Generator.ServiceStatus <> 0) ORDER BY [PS Option2 Hourly Cap].GeneratorKey";
}

void RstPSHourlyCap::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Long("Mode", m_Mode);
    // The hour columns are exchanged as whole numbers through Long, unlike the Single capacities
    // in RstPStorage.
    fx.Long("Hour1", m_Hour1);
    fx.Long("Hour2", m_Hour2);
    fx.Long("Hour3", m_Hour3);
    fx.Long("Hour4", m_Hour4);
    fx.Long("Hour5", m_Hour5);
    fx.Long("Hour6", m_Hour6);
    fx.Long("Hour7", m_Hour7);
    fx.Long("Hour8", m_Hour8);
    fx.Long("Hour9", m_Hour9);
    fx.Long("Hour10", m_Hour10);
    fx.Long("Hour11", m_Hour11);
    fx.Long("Hour12", m_Hour12);
    fx.Long("Hour13", m_Hour13);
    fx.Long("Hour14", m_Hour14);
    fx.Long("Hour15", m_Hour15);
    fx.Long("Hour16", m_Hour16);
    fx.Long("Hour17", m_Hour17);
    fx.Long("Hour18", m_Hour18);
    fx.Long("Hour19", m_Hour19);
    fx.Long("Hour20", m_Hour20);
    fx.Long("Hour21", m_Hour21);
    fx.Long("Hour22", m_Hour22);
    fx.Long("Hour23", m_Hour23);
    fx.Long("Hour24", m_Hour24);
}
