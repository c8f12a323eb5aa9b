/*
 * Helps readers of unit tables in two independent steps. One composes the SQL text that selects a
 * kind's rows; the other turns the identifier found in such a row into a position, using the
 * key-to-index tables held in TQData. Load areas and regions must therefore be loaded before the
 * second step runs.
 */
#include "engine/readers/StorageUnitPlace.h"

#include "engine/core/TQData.h"
#include "engine/readers/ReaderSkip.h"

// The result can be negative, so test it before using it as an index. Under modes other than 1 and
// 2 `id` is ignored and nothing is logged.
int ResolveIndexAreaRegion(const TQData& data, const char* table, int row, int scheduleMode, int id, int current) {
    int position = current;
    if (scheduleMode == 1) {
        position = LookupKeyIndex(id, data.m_minLoadAreaID, data.m_maxLoadAreaID, data.m_loadAreaIndex);
        if (position < 0) LogSkippedRow(table, row, "IndexAreaRegion (load area)", std::to_string(id));
    } else if (scheduleMode == 2) {
        position = LookupKeyIndex(id, data.m_minRegionID, data.m_maxRegionID, data.m_regionIndex);
        if (position < 0) LogSkippedRow(table, row, "IndexAreaRegion (region)", std::to_string(id));
    }
    return position;
}

std::string UnitTableQuery(const TQData& data, const std::string& table, const std::string& columns, int type) {
    std::string sql = "SELECT " + columns + " FROM ";
    // Here Generator joins LoadArea through its own LoadAreaID and Bus is not part of the query,
    // so `columns` must not name Bus fields. In the other branch the load area comes from the
    // unit's bus.
    if (data.TQControl.m_noBusTypeFilter == 1)
        sql += "(Region INNER JOIN (LoadArea INNER JOIN Generator ON LoadArea.LoadAreaID = Generator.LoadAreaID) ON "
               "Region.RegionID = LoadArea.RegionID) INNER JOIN " + table + " ON Generator.GeneratorKey = " + table +
               ".GeneratorKey WHERE (Region.ExternalSys = 0 AND Generator.ServiceStatus <> 0 AND Generator.GeneratorType = " +
               std::to_string(type) + ")";
    else
        sql += "(Region INNER JOIN (LoadArea INNER JOIN (Bus INNER JOIN Generator ON Bus.BusID = Generator.BusID) ON "
               "LoadArea.LoadAreaID = Bus.LoadAreaID) ON Region.RegionID = LoadArea.RegionID) INNER JOIN " + table +
               " ON Generator.GeneratorKey = " + table +
               ".GeneratorKey WHERE (Bus.Type <> 4 AND Region.ExternalSys = 0 AND Generator.ServiceStatus <> 0 AND "
               "Generator.GeneratorType = " + std::to_string(type) + ")";
    return sql + " ORDER BY Generator.GeneratorKey";
}
