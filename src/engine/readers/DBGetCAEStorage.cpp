// Compressed-air energy-storage units.
#include <algorithm>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/readers/StorageUnitPlace.h"
#include "engine/readers/UnitBaseStep.h"

// Loads the compressed-air storage units in two steps. The shared base reader first creates CAESV
// and its key index, and the look-ahead arrays are sized from the stage window. The CAEStorage
// rows are then matched to those units by generator key and supply storage, pumping, fuel and
// scheduling data. The fuel index must already be filled, because a unit whose fuel has no cost
// records ends the load with 1.
int DBReader::GetCAEStorage(TQData* data) {
    if (ReadUnitBaseRows(*this, data, kGenCAES, data->CAESV, data->m_caesCount, data->m_minCAESKey, data->m_maxCAESKey,
                         data->m_caesKeyIndex) != 0)
        return 1;
    // Clamped before use as a size: a negative window converted directly to size_t would ask for
    // an enormous array.
    const auto days = static_cast<std::size_t>(std::max(data->TQControl.m_stageWindow[2], 0));
    const auto hours = static_cast<std::size_t>(std::max(data->TQControl.m_stageWindow[3], 0));
    for (CAESUnit& unit : data->CAESV) {
        unit.m_lookAheadDays1.assign(days, 0.0f);
        unit.m_lookAheadDays2.assign(days, 0.0f);
        unit.m_lookAheadHours1.assign(hours, 0.0f);
        unit.m_lookAheadHours2.assign(hours, 0.0f);
        unit.m_lookAheadHours3.assign(hours, 0.0f);
        unit.m_lookAheadDay24.assign(24, 0.0f);
    }

    EngineRecordset rs(Database());
    rs.Open(UnitTableQuery(*data, "CAEStorage",
                           "CAEStorage.GeneratorKey, CAEStorage.MaxStorage, CAEStorage.MinStorage, "
                           "CAEStorage.InitialStorage, CAEStorage.MaxGenCap, CAEStorage.MinGenCap, CAEStorage.MaxPumpCap, "
                           "CAEStorage.MinPumpCap, CAEStorage.MaxPumpPrice, CAEStorage.CostBenefitRatio, "
                           "CAEStorage.SpinReserve, CAEStorage.PumpRequired, CAEStorage.HeatRate, CAEStorage.RampRate, "
                           "CAEStorage.StartupCost, CAEStorage.FuelID, CAEStorage.ScheduleMode, CAEStorage.IndexAreaRegion",
                           kGenCAES));
    // The row number exists for the messages. It starts at 1 and also advances over skipped rows,
    // so it matches the position in the query result.
    for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
        const int key = static_cast<int>(rs.GetLong("GeneratorKey"));
        const int i = LookupKeyIndex(key, data->m_minCAESKey, data->m_maxCAESKey, data->m_caesKeyIndex);
        if (i < 0) continue;  // not a loaded CAES unit (out of service, above the DevStatus limit)
        CAESUnit& unit = data->CAESV[i];
        auto single = [&](const char* column) { return static_cast<float>(rs.GetNumber(column)); };
        auto whole = [&](const char* column) { return static_cast<std::int32_t>(rs.GetLong(column)); };
        unit.MaxStorage = single("MaxStorage");
        unit.MinStorage = single("MinStorage");
        unit.InitialStorage = single("InitialStorage");
        // Both levels start from InitialStorage, so it has to be read before them.
        unit.m_storageLevel = unit.InitialStorage;
        unit.m_storageLevelDayStart = unit.InitialStorage;
        unit.MaxGenCap = single("MaxGenCap");
        unit.MinGenCap = single("MinGenCap");
        unit.MaxPumpCap = single("MaxPumpCap");
        unit.MinPumpCap = single("MinPumpCap");
        unit.MaxPumpPrice = single("MaxPumpPrice");
        // The table holds a percentage: 80 becomes 0.8.
        unit.CostBenefitRatio = single("CostBenefitRatio") / 100.0f;
        unit.SpinReserve = single("SpinReserve");
        const float pumpRequired = single("PumpRequired");
        // Written as a negated comparison so that a NaN, for which every ordering test is false,
        // is refused as well.
        if (!(pumpRequired > 0.0f)) {
            // The storage factor is 1 / PumpRequired: zero has none, and a
            // negative one would make compressing air produce energy.
            LogError(checked_read::ValueLine("CAEStorage", "PumpRequired",
                                             "generator " + unit.GeneratorName + " (row " + std::to_string(row) + ")",
                                             rs.GetFieldValue("PumpRequired").AsText(), "which is not above 0"));
            return 1;
        }
        unit.m_pumpRequired = pumpRequired;
        // A PumpRequired of 0.8 gives a ratio of 1.25. The check above guarantees a positive
        // divisor.
        unit.m_pumpRatio = 1.0f / pumpRequired;
        unit.HeatRate = single("HeatRate");
        unit.RampRate = single("RampRate");
        unit.StartupCost = single("StartupCost");
        unit.FuelID = whole("FuelID");
        // Two indexes over the same fuel IDs give the first and last cost record of the fuel. Both
        // must be found, since the unit keeps them as a pair.
        const int first = LookupKeyIndex(unit.FuelID, data->m_minFuelID, data->m_maxFuelID, data->m_fuelFirstIndex);
        const int last = LookupKeyIndex(unit.FuelID, data->m_minFuelID, data->m_maxFuelID, data->m_fuelLastIndex);
        if (first < 0 || last < 0) {
            LogError("Fuel cost data not set up yet for . Unit GeneratorKey " + std::to_string(unit.GeneratorKey) + " '" +
                     unit.GeneratorName + "' has FuelID (CAEStorage.FuelID) " + std::to_string(unit.FuelID) +
                     ", which has no row in table FuelCostSchedule.");
            // Stops at the first unit without fuel costs. Units from earlier rows are already
            // filled and later ones are not, so the list is incomplete after a result of 1.
            return 1;
        }
        unit.m_fuelFirstRecord = first;
        unit.m_fuelLastRecord = last;
        unit.ScheduleMode = whole("ScheduleMode");
        // ScheduleMode is an input here and must be assigned first. The value the unit already
        // holds is passed along with the one from the row.
        unit.IndexAreaRegion = ResolveIndexAreaRegion(*data, "CAEStorage", row, unit.ScheduleMode,
                                                      whole("IndexAreaRegion"), unit.IndexAreaRegion);
    }
    rs.Close();
    return 0;
}
