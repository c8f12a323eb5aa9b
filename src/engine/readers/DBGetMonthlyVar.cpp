// Monthly variable schedules of every unit kind, the pumped-storage
// defaults taken from the plants and the plants' monthly storage levels and
// capacity factors.
#include <cmath>
#include <string>

#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstMonthlyVar.h"

namespace {

template <class Unit>
Unit* Find(std::vector<Unit>& units, int key, int minKey, int maxKey, const std::vector<int>& index) {
    // The position is checked against the vector as well as the key range, so a key that was never
    // loaded gives nullptr. The pointer refers into the vector and lasts only until that vector is
    // resized.
    const int position = LookupKeyIndex(key, minKey, maxKey, index);
    return position >= 0 && position < static_cast<int>(units.size()) ? &units[position] : nullptr;
}

// The schedule of `dataType` of a unit whose kind keeps VOM and FOM (and
// optionally dispatch cost); nullptr for a type the kind does not take.
template <class Unit>
std::vector<MonthlyVariable>* CostSchedule(Unit* unit, int dataType) {
    // Accepting nullptr here lets callers pass the result of Find straight in; a missing unit then
    // ends as a missing schedule.
    if (unit == nullptr) return nullptr;
    if (dataType == 1) return &unit->m_monthlyVOM;
    if (dataType == 2) return &unit->m_monthlyFOM;
    return nullptr;
}

template <class Unit>
std::vector<MonthlyVariable>* CostOrDispatchSchedule(Unit* unit, int dataType) {
    // Only type 9 is handled here; everything else, including a null unit, falls through to
    // CostSchedule.
    if (unit != nullptr && dataType == 9) return &unit->m_monthlyDispatchCost;
    return CostSchedule(unit, dataType);
}

// MonthValue is used from 1 to 12, so the loop starts at 1. A month within 0.000001 of zero counts
// as zero.
bool AllZero(const MonthlyVariable& row) {
    for (int m = 1; m <= 12; ++m)
        if (std::fabs(row.MonthValue[m]) > 0.000001f) return false;
    return true;
}

}  // namespace

// Routes each row of twelve monthly values to one schedule of one unit, chosen by generator type
// and then data type. Afterwards it fills zero pumped-storage rows from the plants and builds the
// plants' monthly figures. The units, the plants and their key indexes must be loaded first.
int DBReader::GetMonthlyVar(TQData* data) {
    RstMonthlyVar rs(Database());
    std::string filter = data->TQControl.m_noBusTypeFilter == 1 ? "" : "Bus.Type <= 3 AND ";
    CheckWholeColumn(Database(), "MonthlyVariableSchedule", "GeneratorKey");
    CheckWholeColumn(Database(), "MonthlyVariableSchedule", "Year");
    // Rows up to the end year are read, with no lower bound, so values set before the study begins
    // are loaded too.
    rs.m_strFilter = filter + "Generator.ServiceStatus <> 0 AND Region.ExternalSys = 0 AND MonthlyVariableSchedule.[Year] <= " +
                     std::to_string(data->TQControl.m_endDate.GetYear()) + " AND Generator.DevStatus <= " +
                     std::to_string(data->TQControl.m_devStatusLimit);
    // Sorting by year last puts each schedule in ascending year order. The pumped-storage code
    // below relies on this when it takes front() as the earliest row.
    rs.m_strSort = "Generator.GeneratorKey, MonthlyVariableSchedule.DataTypeID, MonthlyVariableSchedule.[Year]";
    if (!OpenRecordsetReported(rs)) return 1;
    // An empty result is an error here and stops the read with 1.
    if (rs.IsEOF()) {
        LogError("MonthlyVariableSchedule table empty. Table MonthlyVariableSchedule has no row of a unit in service up "
                 "to the year " + std::to_string(data->TQControl.m_endDate.GetYear()) + ".");
        return 1;
    }
    TQData& d = *data;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        MonthlyVariable row;
        row.Year = static_cast<std::int16_t>(rs.m_Year);
        const float values[12] = {rs.m_V1, rs.m_V2, rs.m_V3, rs.m_V4,  rs.m_V5,  rs.m_V6,
                                  rs.m_V7, rs.m_V8, rs.m_V9, rs.m_V10, rs.m_V11, rs.m_V12};
        for (int m = 1; m <= 12; ++m) row.MonthValue[m] = values[m - 1];
        const int key = rs.m_GeneratorKey;
        const int type = rs.m_DataTypeID;
        // Stays nullptr when the unit is not loaded or its kind does not take the data type; such
        // a row is dropped without a message.
        std::vector<MonthlyVariable>* schedule = nullptr;
        switch (rs.m_GeneratorType) {
        case kGenThermal:
            schedule = CostSchedule(Find(d.TGenV, key, d.m_minThermalKey, d.m_maxThermalKey, d.m_thermalKeyIndex), type);
            break;
        case kGenHydro: {
            HydroUnit* unit = Find(d.HydroGenV, key, d.m_minHydroKey, d.m_maxHydroKey, d.m_hydroKeyIndex);
            if (unit == nullptr) break;
            switch (type) {
            case 3: schedule = &unit->m_monthlyMinCap; break;
            case 4: schedule = &unit->m_monthlyMaxCap; break;
            case 5: schedule = &unit->m_monthlyEnergy; break;
            case 6: schedule = &unit->m_monthlyKLoadFollowing; break;
            case 10: schedule = &unit->m_monthlyPValue; break;
            // Types not listed above, such as VOM, FOM and dispatch cost, go through the shared
            // helper.
            default: schedule = CostOrDispatchSchedule(unit, type);
            }
            break;
        }
        case kGenPumpedStorage: {
            PumpedStorageUnit* unit = Find(d.PSGenV, key, d.m_minPSKey, d.m_maxPSKey, d.m_psKeyIndex);
            // Types 7 and 8 exist for pumped storage only. A null unit fails both tests and
            // reaches CostSchedule, which returns nullptr for it.
            if (unit != nullptr && type == 7) schedule = &unit->m_monthlyStorageLevel;
            else if (unit != nullptr && type == 8) schedule = &unit->m_monthlyCapacityFactor;
            else schedule = CostSchedule(unit, type);
            break;
        }
        case kGenHourlyResource:
            schedule = CostOrDispatchSchedule(Find(d.HourlyResourceV, key, d.m_minHourlyResourceKey,
                                                   d.m_maxHourlyResourceKey, d.m_hourlyResourceKeyIndex), type);
            break;
        case kGenEnergyStorage:
            schedule = CostOrDispatchSchedule(Find(d.EnergyStorageV, key, d.m_minEnergyStorageKey,
                                                   d.m_maxEnergyStorageKey, d.m_energyStorageKeyIndex), type);
            break;
        case kGenDispatchLoad:
            schedule = CostSchedule(Find(d.PHEVLoadV, key, d.m_minPHEVKey, d.m_maxPHEVKey, d.m_phevKeyIndex), type);
            break;
        case kGenCAES:
            schedule = CostOrDispatchSchedule(Find(d.CAESV, key, d.m_minCAESKey, d.m_maxCAESKey, d.m_caesKeyIndex), type);
            break;
        case kGenVirtualBid:
            schedule = CostSchedule(Find(d.VirtualBidV, key, d.m_minVirtualBidKey, d.m_maxVirtualBidKey,
                                         d.m_virtualBidKeyIndex), type);
            break;
        default:
            // An unknown generator type aborts the whole read, unlike an unknown data type, which
            // loses just its row. Schedules filled before this row remain in the data.
            LogError("Invalid Genertator type for generator " + std::to_string(key) +
                     ". Table Generator, column GeneratorType: GeneratorKey " + std::to_string(key) + " has type " +
                     std::to_string(rs.m_GeneratorType) + ", whose MonthlyVariableSchedule rows the engine does not read.");
            return 1;
        }
        if (schedule != nullptr) schedule->push_back(row);
    }
    rs.Close();

    // Pumped-storage units without a storage level or capacity factor take
    // their plant's values.
    for (PumpedStorageUnit& unit : d.PSGenV) {
        // Units whose plant is not found keep their values as read.
        const int plant = LookupKeyIndex(unit.PlantID, d.m_minPSPlantID, d.m_maxPSPlantID, d.m_psPlantIndex);
        if (plant < 0 || plant >= static_cast<int>(d.PSPlantV.size())) continue;
        const PSPlant& p = d.PSPlantV[plant];
        // The plant value replaces only an existing first row whose twelve months are all zero; a
        // unit with no row stays without one. The start volume is shared equally, so 1200 over 4
        // units gives 300 per unit in every month. The NumUnits test prevents a division by zero.
        if (!unit.m_monthlyStorageLevel.empty() && AllZero(unit.m_monthlyStorageLevel.front()) && p.NumUnits > 0)
            for (int m = 1; m <= 12; ++m) unit.m_monthlyStorageLevel.front().MonthValue[m] = p.StartVolume / p.NumUnits;
        // The capacity factor is copied whole, not divided, since it is a ratio and not a quantity
        // to share out.
        if (!unit.m_monthlyCapacityFactor.empty() && AllZero(unit.m_monthlyCapacityFactor.front()))
            for (int m = 1; m <= 12; ++m) unit.m_monthlyCapacityFactor.front().MonthValue[m] = p.PlantCapFactor;
    }

    // Plant months: storage levels summed over the member units, capacity
    // factors averaged over them (a unit without a row counts as 0).
    for (PSPlant& plant : d.PSPlantV) {
        // This loop must follow the one above, so that the sums include the values the units took
        // from their plants. The totals are cleared first because the code below adds to them.
        plant.m_storageLevelByMonth.fill(0.0f);
        plant.m_capacityFactorByMonth.fill(0.0f);
        for (const int position : plant.m_unitIndex) {
            if (position < 0 || position >= static_cast<int>(d.PSGenV.size())) continue;
            const PumpedStorageUnit& unit = d.PSGenV[position];
            for (int m = 1; m <= 12; ++m) {
                // Only the first row of a unit is used. Unit months run from 1 to 12 and plant
                // months from 0 to 11, hence m - 1.
                if (!unit.m_monthlyStorageLevel.empty())
                    plant.m_storageLevelByMonth[m - 1] += unit.m_monthlyStorageLevel.front().MonthValue[m];
                if (!unit.m_monthlyCapacityFactor.empty())
                    plant.m_capacityFactorByMonth[m - 1] += unit.m_monthlyCapacityFactor.front().MonthValue[m];
            }
        }
        // The divisor is the plant's NumUnits, not the number of members found. Factors of 0.3 and
        // 0.6 in a plant of 3 units give 0.9 / 3 = 0.3.
        if (!plant.m_unitIndex.empty() && plant.NumUnits > 0)
            for (float& factor : plant.m_capacityFactorByMonth) factor /= static_cast<float>(plant.NumUnits);
    }
    LogInfo("Data extraction on unit monthly variables successful.");
    return 0;
}
