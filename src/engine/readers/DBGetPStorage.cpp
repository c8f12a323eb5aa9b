// Pumped-storage units, their option-2 monthly modes and hourly capacity
// profiles, and the pumped-storage plants.
#include <algorithm>

#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstPSHourlyCap.h"
#include "engine/dbaccess/RstPSMonthlyMode.h"
#include "engine/dbaccess/RstPSPlant.h"
#include "engine/dbaccess/RstPStorage.h"
#include "engine/readers/ReaderSkip.h"
#include "engine/readers/UnitBaseStep.h"

namespace {

// Gives the PSGenV position of a generator key. The callers below treat a negative result as a key
// the run has not loaded. The bounds and the index come from ReadUnitBaseRows, so this works only
// after ReadPSUnits has filled them.
int PSUnitPosition(const TQData& data, int key) {
    return LookupKeyIndex(key, data.m_minPSKey, data.m_maxPSKey, data.m_psKeyIndex);
}

// Builds the units in two passes: the shared generator columns come first and create PSGenV with
// its key index, then the PumpedStorage rows are laid over them by key. Having no pumped-storage
// unit at all is a normal result and returns 0 without opening the second table.
int ReadPSUnits(DBReader& reader, TQData* data) {
    if (ReadUnitBaseRows(reader, data, kGenPumpedStorage, data->PSGenV, data->m_psUnitCount, data->m_minPSKey,
                         data->m_maxPSKey, data->m_psKeyIndex) != 0)
        return 1;
    // A negative window length is cut to 0, because the cast to size_t below would turn it into an
    // enormous allocation.
    const int hours = std::max(data->TQControl.m_stageWindow[3], 0);
    for (PumpedStorageUnit& unit : data->PSGenV) unit.m_lookAheadHours.assign(static_cast<std::size_t>(hours), 0.0f);
    if (data->m_psUnitCount == 0) return 0;

    RstPStorage rs(reader.Database());
    rs.SetData(data);
    if (!OpenRecordsetReported(rs)) return 1;
    // There must be as many PumpedStorage rows as loaded units, or the load stops before any row
    // is applied. The error detail first looks for a row whose key matches no pumped-storage
    // generator; only when that finds nothing does it compare the table with the loaded keys.
    if (reader.GetRecordCount(rs) != data->m_psUnitCount) {
        std::string detail = DanglingReference(reader.Database(), "PumpedStorage", "GeneratorKey",
                                               "SELECT GeneratorKey FROM Generator WHERE GeneratorType = 3",
                                               "pumped-storage unit's key");
        if (detail.empty())
            detail = UnitRowMismatch(reader.Database(), "PumpedStorage", "pumped-storage", UnitKeys(data->PSGenV));
        LogError(WithDetail("Missing Pumped storage data records", detail));
        return 1;
    }
    // The row counter starts at 1 and serves only the error text. Units are found by key, so the
    // order of the rows does not matter.
    for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
        const int i = PSUnitPosition(*data, rs.m_GeneratorKey);
        // Equal counts do not prove equal keys, so each row is still looked up, and here an
        // unknown key ends the load instead of being skipped.
        if (i < 0) {
            LogError("Missing Pumped storage data records. Table PumpedStorage, row " + std::to_string(row) +
                     ": GeneratorKey " + std::to_string(rs.m_GeneratorKey) + " is no pumped-storage unit the run loads.");
            return 1;
        }
        PumpedStorageUnit& unit = data->PSGenV[i];
        unit.CycleEfficiency = rs.m_CycleEfficiency;
        unit.GCap = rs.m_GCap;
        unit.PCap = rs.m_PCap;
        unit.GCapMin = rs.m_GCapMin;
        unit.PCapMin = rs.m_PCapMin;
        unit.PumpingPrice = rs.m_PumpingPrice;
        unit.GeneratingPrice = rs.m_GeneratingPrice;
        unit.PlantID = rs.m_PlantID;
        // The weekly energy is taken over only under option 2; under other options the unit keeps
        // the value it already had.
        if (data->m_psOption == 2) unit.WeeklyEnergy = rs.m_WeeklyEnergy;
        unit.ReserveContribution = rs.m_ReserveContribution;
    }
    rs.Close();
    return 0;
}

// Fills the twelve monthly modes of the units for the start year of the run. It needs the key
// index from ReadPSUnits and is called only under option 2.
int ReadPSMonthlyMode(DBReader& reader, TQData* data) {
    RstPSMonthlyMode rs(reader.Database());
    if (!OpenRecordsetReported(rs)) return 1;
    // An empty table is an error under option 2. The message names the first loaded unit as an
    // example, or gives no detail when there are no units.
    if (rs.IsEOF()) {
        const std::string unit = data->PSGenV.empty()
                                     ? std::string()
                                     : "Table PS Option2 Monthly Mode has no row for pumped-storage unit GeneratorKey " +
                                           std::to_string(data->PSGenV.front().GeneratorKey) + " '" +
                                           data->PSGenV.front().GeneratorName + "'.";
        LogError(WithDetail("Missing 'Pumped storage Option2 Monthly Mode' data records", unit));
        return 1;
    }
    const int startYear = data->TQControl.m_startDate.GetYear();
    for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
        // Year 0 applies to any year. With a start year of 2030, rows of year 0 and 2030 are used
        // and a row of 2031 is passed over without a log line. If two usable rows name the same
        // unit, the one read later replaces the earlier.
        if (rs.m_Year != 0 && rs.m_Year != startYear) continue;
        const int i = PSUnitPosition(*data, rs.m_GeneratorKey);
        if (i < 0) {
            LogSkippedRow("PS Option2 Monthly Mode", row, "GeneratorKey", std::to_string(rs.m_GeneratorKey));
            continue;
        }
        const std::int32_t modes[12] = {rs.m_Jan, rs.m_Feb, rs.m_Mar, rs.m_Apr,  rs.m_May, rs.m_June,
                                        rs.m_July, rs.m_Aug, rs.m_Sept, rs.m_Oct, rs.m_Nov, rs.m_Dec};
        // January goes to element 0 and December to element 11, so the column order in the list
        // above must stay that of the calendar.
        std::copy(std::begin(modes), std::end(modes), data->PSGenV[i].MonthlyMode.begin());
    }
    rs.Close();
    return 0;
}

// Fills the 24-hour capacity profiles, one for each of the modes 1 to 3, of the units found by
// key. Like the monthly modes, it is read only under option 2.
int ReadPSHourlyCap(DBReader& reader, TQData* data) {
    RstPSHourlyCap rs(reader.Database());
    if (!OpenRecordsetReported(rs)) return 1;
    // This count covers the whole table, before units or modes are looked at.
    if (const int rows = reader.GetRecordCount(rs); rows < 3) {
        LogError("Missing 'Pumped storage Option2 Hourly Cap' data records. Table PS Option2 Hourly Cap has " +
                 std::to_string(rows) + " row" + (rows == 1 ? "" : "s") + "; the modes 1, 2 and 3 need one each.");
        return 1;
    }
    for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
        // The mode becomes an array position below, so it is checked before use. The check also
        // precedes the unit lookup, so a bad mode stops the load even on a row whose unit is not
        // loaded, while an unknown unit with a good mode is only logged and skipped.
        if (rs.m_Mode < 1 || rs.m_Mode > 3) {
            LogError("PS Option2 Hourly Cap row " + std::to_string(row) + ": Mode " + std::to_string(rs.m_Mode) +
                     " is not 1, 2 or 3.");
            return 1;
        }
        const int i = PSUnitPosition(*data, rs.m_GeneratorKey);
        if (i < 0) {
            LogSkippedRow("PS Option2 Hourly Cap", row, "GeneratorKey", std::to_string(rs.m_GeneratorKey));
            continue;
        }
        const std::int32_t hours[24] = {rs.m_Hour1,  rs.m_Hour2,  rs.m_Hour3,  rs.m_Hour4,  rs.m_Hour5,  rs.m_Hour6,
                                        rs.m_Hour7,  rs.m_Hour8,  rs.m_Hour9,  rs.m_Hour10, rs.m_Hour11, rs.m_Hour12,
                                        rs.m_Hour13, rs.m_Hour14, rs.m_Hour15, rs.m_Hour16, rs.m_Hour17, rs.m_Hour18,
                                        rs.m_Hour19, rs.m_Hour20, rs.m_Hour21, rs.m_Hour22, rs.m_Hour23, rs.m_Hour24};
        // Modes count from 1 and positions from 0: mode 3 with Hour1 lands in HourlyCap[2][0], and
        // Hour24 in HourlyCap[2][23].
        auto& profile = data->PSGenV[i].HourlyCap[rs.m_Mode - 1];
        for (int h = 0; h < 24; ++h) profile[h] = static_cast<float>(hours[h]);
    }
    rs.Close();
    return 0;
}

// Reads the plants, then links them to the units through PlantID and sums the unit capacities.
// ReadPSUnits must have run first, since PlantID, GCap and PCap of the units come from there.
int ReadPSPlants(DBReader& reader, TQData* data) {
    RstPSPlant rs(reader.Database());
    if (!OpenRecordsetReported(rs)) return 1;
    data->m_psPlantCount = 0;
    data->PSPlantV.clear();
    data->m_psPlantIndex.clear();
    const int days = std::max(data->TQControl.m_stageWindow[2], 0);
    const int hours = std::max(data->TQControl.m_stageWindow[3], 0);
    // Remembers whether any plant uses schedule mode 4; the option may be changed after the loop
    // on that basis.
    bool hasMode4 = false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        PSPlant plant;
        plant.PlantID = rs.m_PlantID;
        plant.PlantName = rs.m_PlantName;
        plant.NumUnits = rs.m_NumUnits;
        plant.MaxPondSize = rs.m_MaxPondSize;
        plant.MinPondSize = rs.m_MinPondSize;
        plant.StartVolume = rs.m_StartVolume;
        plant.EndVolume = rs.m_EndVolume;
        plant.PlantEfficiency = rs.m_PlantEfficiency;
        plant.PlantCapFactor = rs.m_PlantCapFactor;
        plant.CostBenefitRatio = rs.m_CostBenefitRatio;
        plant.ScheduleMode = rs.m_ScheduleMode;
        plant.ScheduleCycle = rs.m_ScheduleCycle;
        plant.LoadCurveID = rs.m_LoadCurveID;
        plant.PriceCurveID = rs.m_PriceCurveID;
        plant.FixedPumping = rs.m_FixedPumping;
        // The stored unit count is only a size hint here; NumUnits is replaced further down by the
        // number of units really linked.
        plant.m_unitIndex.reserve(static_cast<std::size_t>(std::max(rs.m_NumUnits, 0)));
        plant.m_lookAheadDays1.assign(days, 0.0f);
        plant.m_lookAheadDays2.assign(days, 0.0f);
        plant.m_lookAheadDays3.assign(days, 0.0f);
        plant.m_lookAheadHours.assign(hours, 0.0f);
        if (plant.ScheduleMode == 4) hasMode4 = true;
        data->PSPlantV.push_back(std::move(plant));
    }
    rs.Close();
    data->m_psPlantCount = static_cast<int>(data->PSPlantV.size());
    if (data->m_psPlantCount > 0) {
        int lo = data->PSPlantV.front().PlantID, hi = lo;
        for (const PSPlant& p : data->PSPlantV) {
            lo = std::min(lo, p.PlantID);
            hi = std::max(hi, p.PlantID);
        }
        data->m_minPSPlantID = lo;
        data->m_maxPSPlantID = hi;
        // The range check comes before the index is sized, because its length follows the span of
        // the IDs and not the number of plants.
        checked_read::CheckKeyRange("PSPlant", "PlantID", lo, hi);
        // Gaps in the IDs hold -1. Plants 3, 5 and 6 give lo 3, hi 6 and the index 0, -1, 1, 2, so
        // a unit naming plant 4 finds no plant and is left unlinked.
        data->m_psPlantIndex.assign(static_cast<std::size_t>(hi - lo + 1), -1);
        for (int i = 0; i < data->m_psPlantCount; ++i) data->m_psPlantIndex[data->PSPlantV[i].PlantID - lo] = i;
        // Member units, in PSGenV order; the list grows with the units found.
        for (int u = 0; u < static_cast<int>(data->PSGenV.size()); ++u) {
            const int p = LookupKeyIndex(data->PSGenV[u].PlantID, lo, hi, data->m_psPlantIndex);
            if (p >= 0) data->PSPlantV[p].m_unitIndex.push_back(u);
        }
        for (PSPlant& plant : data->PSPlantV) {
            // The totals use linked units alone: two units with GCap 100 and 150 give NumUnits 2
            // and a total of 250, whatever count the table held. A plant without units ends with
            // zeros.
            plant.NumUnits = static_cast<std::int32_t>(plant.m_unitIndex.size());
            float g = 0.0f, pc = 0.0f;
            for (int u : plant.m_unitIndex) {
                g += data->PSGenV[u].GCap;
                pc += data->PSGenV[u].PCap;
            }
            plant.m_totalGCap = g;
            plant.m_totalPCap = pc;
        }
    }
    // Option 4 is kept only if at least one plant has schedule mode 4. Otherwise, also when there
    // are no plants, the option stored in the shared data becomes 3, which later code reading
    // m_psOption will see.
    if (!hasMode4 && data->m_psOption == 4) {
        LogQuiet("Warning: ALL PS plants are using peak shaving on load curve.  PSOption is set to 3!!!!!! ");
        data->m_psOption = 3;
    }
    return 0;
}

}  // namespace

// The units go first because the later steps look up their keys or use their columns. The first
// step that reports a failure ends the sequence with 1.
int DBReader::GetPStorage(TQData* data) {
    if (ReadPSUnits(*this, data) != 0) return 1;
    if (data->m_psOption == 2) {
        if (ReadPSMonthlyMode(*this, data) != 0) return 1;
        if (ReadPSHourlyCap(*this, data) != 0) return 1;
    }
    return ReadPSPlants(*this, data);
}
