// Dispatchable loads (plug-in electric vehicle charging and the like).
#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/readers/StorageUnitPlace.h"
#include "engine/readers/UnitBaseStep.h"

// Loads the plug-in vehicle loads in two passes. The shared base step fills the unit vector and
// key index first, and any nonzero result from it ends the load with 1. The second pass then looks
// up each DispatchableLoad_PHEV row by GeneratorKey and adds the charging fields to the unit
// already there.
int DBReader::GetDispatchableLoadPHEV(TQData* data) {
    if (ReadUnitBaseRows(*this, data, kGenDispatchLoad, data->PHEVLoadV, data->m_phevLoadCount, data->m_minPHEVKey,
                         data->m_maxPHEVKey, data->m_phevKeyIndex) != 0)
        return 1;
    EngineRecordset rs(Database());
    rs.Open(UnitTableQuery(*data, "DispatchableLoad_PHEV", "DispatchableLoad_PHEV.*", kGenDispatchLoad));
    // The loop header advances row, so skipped rows are counted too and the number given to
    // ResolveIndexAreaRegion is the position in the recordset.
    for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
        const int key = static_cast<int>(rs.GetLong("GeneratorKey"));
        const int i = LookupKeyIndex(key, data->m_minPHEVKey, data->m_maxPHEVKey, data->m_phevKeyIndex);
        if (i < 0) continue;  // not a loaded dispatchable load (out of service, above the DevStatus limit)
        DispatchLoadPHEVUnit& unit = data->PHEVLoadV[i];
        auto single = [&](const char* column) { return static_cast<float>(rs.GetNumber(column)); };
        unit.DailyEnergyReqmt = single("DailyEnergyReqmt");
        unit.MaxChargingCap = single("MaxChargingCap");
        unit.MaxDispatchPrice = single("MaxDispatchPrice");
        // Stored as a percentage in the table and as a fraction in the unit: 25 becomes 0.25.
        unit.MinChargingReqmt = single("MinChargingReqmt") / 100.0f;
        unit.ChargingStartTime = single("ChargingStartTime");
        unit.ChargingEndTime = single("ChargingEndTime");
        unit.ReservePercent = single("ReservePercent") / 100.0f;
        unit.ScheduleMode = static_cast<std::int32_t>(rs.GetLong("ScheduleMode"));
        // The last argument is the value the unit held before this assignment.
        unit.IndexAreaRegion =
            ResolveIndexAreaRegion(*data, "DispatchableLoad_PHEV", row, unit.ScheduleMode,
                                   static_cast<int>(rs.GetLong("IndexAreaRegion")), unit.IndexAreaRegion);
    }
    rs.Close();
    return 0;
}
