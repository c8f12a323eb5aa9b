// Energy-storage units. Storage rows are paired with their units by
// GeneratorKey (not by position), so a unit left out by the development-status
// limit, or a unit without a row, cannot shift the rows onto other units.
#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/readers/ReaderSkip.h"
#include "engine/readers/StorageUnitPlace.h"
#include "engine/readers/UnitBaseStep.h"

// Loads the energy-storage units in two passes. ReadUnitBaseRows first fills the unit list, its
// count and the key range and table that go with it. The second pass reads the EnergyStorage rows
// and uses that key table to find the unit each row belongs to, so the passes cannot be swapped.
// Only a failed base read returns 1; a row that matches no unit is logged and the method still
// returns 0.
int DBReader::GetEnergyStorage(TQData* data) {
    if (ReadUnitBaseRows(*this, data, kGenEnergyStorage, data->EnergyStorageV, data->m_energyStorageCount,
                         data->m_minEnergyStorageKey, data->m_maxEnergyStorageKey, data->m_energyStorageKeyIndex) != 0)
        return 1;
    // Set for the whole list before any storage row is read, so a unit without a row has a zero
    // schedule too.
    for (EnergyStorageUnit& unit : data->EnergyStorageV) unit.m_daySchedule.fill(0.0f);

    EngineRecordset rs(Database());
    rs.Open(UnitTableQuery(*data, "EnergyStorage", "EnergyStorage.*", kGenEnergyStorage));
    // The row number advances in the loop header, so it also counts rows left by continue and a
    // logged number is the row's position in the query result.
    for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
        const int key = static_cast<int>(rs.GetLong("GeneratorKey"));
        const int i = LookupKeyIndex(key, data->m_minEnergyStorageKey, data->m_maxEnergyStorageKey,
                                     data->m_energyStorageKeyIndex);
        if (i < 0) {
            LogSkippedRow("EnergyStorage", row, "GeneratorKey", std::to_string(key));
            continue;
        }
        EnergyStorageUnit& unit = data->EnergyStorageV[i];
        auto single = [&](const char* column) { return static_cast<float>(rs.GetNumber(column)); };
        auto whole = [&](const char* column) { return static_cast<std::int32_t>(rs.GetLong(column)); };
        const int shapeID = whole("InCurve");
        // InCurve holds a position in the shape table, not the ID from the database. An unknown ID
        // is logged and leaves a negative value here, while the rest of the row is still read.
        unit.InCurve = LookupKeyIndex(shapeID, data->m_minShapeID, data->m_maxShapeID, data->m_shapeIndex);
        if (unit.InCurve < 0) LogSkippedRow("EnergyStorage", row, "InCurve", std::to_string(shapeID));
        unit.InMultiplier = single("InMultiplier");
        unit.StorageMAX = single("StorageMAX");
        unit.StorageMin = single("StorageMin");
        unit.StorageEfficiency = single("StorageEfficiency");
        unit.Gen_Max = single("Gen_Max");
        unit.Gen_Min = single("Gen_Min");
        unit.PumpLoss = single("PumpLoss");
        unit.TankLoss = single("TankLoss");
        unit.StartupLoss = single("StartupLoss");
        unit.RedispatchPrice = single("RedispatchPrice");
        unit.MaxToStorage = single("MaxToStorage");
        unit.MaxFromStorage = single("MaxFromStorage");
        unit.MaxSpin = single("MaxSpin");
        unit.ScheduleMode = whole("ScheduleMode");
        // Uses the ScheduleMode stored just above, so that assignment must stay ahead of this
        // call.
        unit.IndexAreaRegion = ResolveIndexAreaRegion(*data, "EnergyStorage", row, unit.ScheduleMode,
                                                      whole("IndexAreaRegion"), unit.IndexAreaRegion);
        unit.InitialStorage = single("InitialStorage");
    }
    rs.Close();
    return 0;
}
