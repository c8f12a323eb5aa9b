// Fuel reader: the monthly price schedule of every fuel by year, the daily
// prices, the fuel assignment and fuel-switching records of the thermal
// units, the fuel groups and the FUEL_PRICE Temporal_Data.
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "common/TextCase.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/RstFuelAssignment.h"
#include "engine/dbaccess/RstFuelCost.h"
#include "engine/dbaccess/RstFuelCostDaily.h"
#include "engine/dbaccess/RstFuelGroup.h"
#include "engine/dbaccess/RstFuelSwitch.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/TemporalDataRoll.h"

namespace {

// Turns a database error on opening into a log line and false, which the readers below pass on as
// return code 1. Other exception types still reach the caller.
bool OpenOrLog(EngineRecordset& rs) {
    try {
        rs.Open();
    } catch (const tq::db::DbError& e) {
        LogError(e.what());
        return false;
    }
    return true;
}

// Key table over `keys` in which a repeated key keeps its later row.
void BuildKeyTableLaterWins(std::string_view table, std::string_view keyColumn, const std::vector<int>& keys,
                            int& minKey, int& maxKey, std::vector<int>& index) {
    // The span is checked before BuildKeyIndex sets the range and the table from the same keys.
    checked_read::CheckKeySpan(table, keyColumn, keys);
    BuildKeyIndex(keys, minKey, maxKey, index);
    // Writes every key again in ascending row order, so the last write for a repeated key stands.
    // For keys 5, 7, 5 the smallest key is 5, slot 0 ends as 2 and slot 2 as 1. The callers return
    // early on an empty table, so there is at least one key here.
    for (std::size_t i = 0; i < keys.size(); ++i) index[keys[i] - minKey] = static_cast<int>(i);
}

// Attaches daily prices to the fuel records already in FuelV. It needs the first and last index
// tables that GetFuelData builds before calling it. An empty table is accepted, but one row with
// an unknown fuel or a bad month fails the whole fuel load.
int GetFuelCostDaily(DBReader& reader, TQData* data) {
    RstFuelCostDaily rs(reader.Database());
    if (!OpenOrLog(rs)) return 1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int first = LookupKeyIndex(rs.m_FuelID, data->m_minFuelID, data->m_maxFuelID, data->m_fuelFirstIndex);
        if (first < 0) {
            LogError("Fuel not defined for thermal unit in Fuel table. FuelCostDaily names FuelID " +
                     std::to_string(rs.m_FuelID) + ", which is no fuel of the Fuel table.");
            return 1;
        }
        // The month becomes part of an array index below, so a value outside 1 to 12 must not get
        // past this point.
        if (rs.m_Month < 1 || rs.m_Month > 12) {
            LogError("FuelCostDaily: Month " + std::to_string(rs.m_Month) + " of fuel " + std::to_string(rs.m_FuelID) +
                     " is not a month.");
            return 1;
        }
        // The records of one fuel lie side by side in FuelV, one per schedule row, so first to
        // last covers all its years. The slot is valid because the lookup above found the fuel.
        const int last = data->m_fuelLastIndex[rs.m_FuelID - data->m_minFuelID];
        for (int j = first; j <= last; ++j) {
            Fuel& fuel = data->FuelV[j];
            // A row whose year matches no record of the fuel falls through the loop and is dropped
            // without a message.
            if (fuel.Year != rs.m_Year) continue;
            // The table is created by the first row for this fuel and year; rows for other months
            // then add to it. Every day starts at -99, so a month without a row stays recognisable
            // as unset.
            if (!fuel.DailyPrice) {
                fuel.DailyPrice = std::make_shared<DailyFuelPriceTable>();
                fuel.DailyPrice->fill(-99.0f);
                fuel.HasDailyPrice = true;
            }
            const float days[31] = {rs.m_Day1,  rs.m_Day2,  rs.m_Day3,  rs.m_Day4,  rs.m_Day5,  rs.m_Day6,  rs.m_Day7,  rs.m_Day8,
                                    rs.m_Day9,  rs.m_Day10, rs.m_Day11, rs.m_Day12, rs.m_Day13, rs.m_Day14, rs.m_Day15, rs.m_Day16,
                                    rs.m_Day17, rs.m_Day18, rs.m_Day19, rs.m_Day20, rs.m_Day21, rs.m_Day22, rs.m_Day23, rs.m_Day24,
                                    rs.m_Day25, rs.m_Day26, rs.m_Day27, rs.m_Day28, rs.m_Day29, rs.m_Day30, rs.m_Day31};
            // Each month takes 31 slots whatever its real length. 5 March goes to 2 * 31 + 4 = 66,
            // and 31 December to 11 * 31 + 30 = 371, the highest index used.
            for (int d = 0; d < 31; ++d) (*fuel.DailyPrice)[(rs.m_Month - 1) * 31 + d] = days[d];
            break;
        }
    }
    rs.Close();
    return 0;
}

// Loads the fuel shares of the thermal units, one record per row, and indexes them by
// GeneratorKey. An empty result is an error here, and the message names the first thermal unit
// without a row or, if there is none, describes the joins that matched nothing.
int GetFuelAssignment(DBReader& reader, TQData* data) {
    CheckUnitJoinColumns(reader.Database());
    RstFuelAssignment rs(reader.Database());
    if (!OpenOrLog(rs)) return 1;
    if (rs.IsEOF()) {
        rs.Close();
        const std::string unit = FirstRecordWithoutRow(reader.Database(), kLoadedThermalUnits, "FuelAssignment", "GeneratorKey");
        LogError("Fuel Assignment table empty." +
                 (unit.empty() ? " " + UnitJoinsMatchingNothing(reader.Database())
                               : " Table FuelAssignment has no row for thermal unit " + unit + "."));
        return 1;
    }
    data->FuelAssignmentV.clear();
    std::vector<int> keys;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        FuelAssignmentRecord record;
        record.GeneratorKey = rs.m_GeneratorKey;
        // Element 0 is the share for the minimum capacity block, and elements 1 to 6 are the
        // blocks IncCap2 to IncCap7. PctSecd uses the same order, so equal positions in both
        // arrays belong to the same block.
        record.PctPrim = {rs.m_PctPrim_MinCap,  rs.m_PctPrim_IncCap2, rs.m_PctPrim_IncCap3, rs.m_PctPrim_IncCap4,
                          rs.m_PctPrim_IncCap5, rs.m_PctPrim_IncCap6, rs.m_PctPrim_IncCap7};
        record.PctSecd = {rs.m_PctSecd_MinCap,  rs.m_PctSecd_IncCap2, rs.m_PctSecd_IncCap3, rs.m_PctSecd_IncCap4,
                          rs.m_PctSecd_IncCap5, rs.m_PctSecd_IncCap6, rs.m_PctSecd_IncCap7};
        keys.push_back(record.GeneratorKey);
        data->FuelAssignmentV.push_back(record);
    }
    rs.Close();
    // Counts rows, so a repeated GeneratorKey is counted each time although the key table leads
    // only to its last record.
    data->m_fuelAssignmentCount = static_cast<int>(keys.size());
    BuildKeyTableLaterWins("FuelAssignment", "GeneratorKey", keys, data->m_minFuelAssignmentKey, data->m_maxFuelAssignmentKey, data->m_fuelAssignmentIndex);
    return 0;
}

// Loads the fuel-switching records in the same way as the fuel assignments; an empty result is
// again an error.
int GetFuelSwitch(DBReader& reader, TQData* data) {
    RstFuelSwitch rs(reader.Database());
    if (!OpenOrLog(rs)) return 1;
    if (rs.IsEOF()) {
        rs.Close();
        // Rows of units that are not thermal are named as such; else the first unit without a row.
        std::string detail = ThermalRowDetail(reader.Database(), "FuelSwitch");
        if (detail.empty()) detail = UnitJoinsMatchingNothing(reader.Database());
        LogError(WithDetail("Fuel Switching table empty.", detail));
        return 1;
    }
    data->FuelSwitchV.clear();
    std::vector<int> keys;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        FuelSwitchRecord record;
        record.GeneratorKey = rs.m_GeneratorKey;
        record.SecondaryFuel = rs.m_SecondaryFuel;
        // Switching needs a secondary fuel: a row with the flag set but SecondaryFuel 0 is stored
        // as disabled.
        record.FSWEnabled = (rs.m_FSWEnabled && rs.m_SecondaryFuel > 0) ? 1 : 0;
        record.CAP_Multiplier = rs.m_CAP_Multiplier;
        record.HR_Multiplier = rs.m_HR_Multiplier;
        record.FSW_TOL = rs.m_FSW_TOL;
        keys.push_back(record.GeneratorKey);
        data->FuelSwitchV.push_back(record);
    }
    rs.Close();
    data->m_fuelSwitchCount = static_cast<int>(keys.size());
    BuildKeyTableLaterWins("FuelSwitch", "GeneratorKey", keys, data->m_minFuelSwitchKey, data->m_maxFuelSwitchKey, data->m_fuelSwitchIndex);
    return 0;
}

// Loads the Monte Carlo settings of the fuel groups. At least one group is required, so an empty
// table fails the fuel load.
int GetFuelGroup(DBReader& reader, TQData* data) {
    RstFuelGroup rs(reader.Database());
    if (!OpenOrLog(rs)) return 1;
    if (rs.IsEOF()) {
        LogError("Fuel table empty. Table FuelGroup has no row.");
        return 1;
    }
    data->FuelGroupV.clear();
    std::vector<int> keys;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        FuelGroupRecord record;
        record.FuelGroupID = rs.m_FuelGroupID;
        record.MCPercentile = rs.m_MCPercentile;
        record.MCVariation = rs.m_MCVariation;
        record.MCDistribution = rs.m_MCDistribution;
        keys.push_back(record.FuelGroupID);
        data->FuelGroupV.push_back(record);
    }
    rs.Close();
    data->m_fuelGroupCount = static_cast<int>(keys.size());
    BuildKeyTableLaterWins("FuelGroup", "FuelGroupID", keys, data->m_minFuelGroupID, data->m_maxFuelGroupID, data->m_fuelGroupIndex);
    return 0;
}

// FUEL_PRICE changes; a row names the fuel (blanks at either end ignored) and
// goes to the fuel's earliest-year record. Hours 0 and 25 are dated at 00:00.
int GetFuelTemporalData(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    rs.Open("SELECT Name, Date, Hour, Value, Attribute, Type FROM Temporal_Data WHERE (Type = 'FUEL') "
            "ORDER BY Attribute, Name, Date, Hour");
    // Temporal fuel data is optional, so no rows is a normal result and not an error.
    if (rs.IsEOF()) return 0;
    std::unordered_map<std::string, int> byName;
    // emplace keeps the first entry for a name. FuelV is sorted by fuel and then year, so that
    // entry is the earliest-year record, and later years of the same fuel do not replace it.
    for (std::size_t j = 0; j < data->FuelV.size(); ++j) byName.emplace(std::string(TrimBlanks(data->FuelV[j].FuelName)), static_cast<int>(j));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string name = rs.GetFieldValue("Name").AsText();
        const auto found = byName.find(std::string(TrimBlanks(name)));
        if (found == byName.end()) {
            LogQuiet("The fuel in Temporal_Data table can not be found : " + name);
            continue;
        }
        Fuel& fuel = data->FuelV[found->second];
        // Set before the attribute is checked, so a fuel whose rows all name other attributes is
        // still passed to the roll below, although those rows add nothing to its series.
        fuel.HasTemporalData = true;
        const std::string attribute = rs.GetFieldValue("Attribute").AsText();
        if (attribute != "FUEL_PRICE") {
            LogQuiet("The Attribute can not be found in Temporal_Data table: " + attribute);
            continue;
        }
        const tq::db::Value date = rs.GetFieldValue("Date");
        // A null date does not drop the row; the item is added with an invalid date.
        fuel.FuelPriceSeries.push_back(MakeTemporalDataItem(date.IsNull() ? OleDateTime::Invalid() : date.AsDate(),
                                                            static_cast<int>(rs.GetLong("Hour")),
                                                            rs.GetNumber("Value")));
    }
    rs.Close();
    const int year = data->TQControl.m_startDate.GetYear();
    // Runs only after all rows are in, because the roll works on a fuel's complete series and uses
    // the year of the start date.
    for (Fuel& fuel : data->FuelV)
        if (fuel.HasTemporalData) RollTemporalDataToYear(fuel.FuelPriceSeries, year);
    return 0;
}

}  // namespace

// Builds FuelV from the monthly price schedule, one record per fuel and year, then the index
// tables over it, and then runs the other fuel readers on top. Returns 1 as soon as any step
// fails, and what the earlier steps stored stays in data.
int DBReader::GetFuelData(TQData* data) {
    RstFuelCost rs(Database());
    rs.m_strFilter = "FuelCostSchedule.Year <= " + std::to_string(data->TQControl.m_endDate.GetYear());
    // Both sort columns matter: the key range comes from the first and last record, each fuel's
    // records must be adjacent for the first and last indices, and the name lookup for temporal
    // data relies on the earliest year coming first.
    rs.m_strSort = "FuelCostSchedule.FuelID, FuelCostSchedule.Year";
    if (!OpenOrLog(rs)) return 1;
    if (rs.IsEOF()) {
        LogError("FuelCost table empty. Table FuelCostSchedule has no row of a fuel up to the year " +
                 std::to_string(data->TQControl.m_endDate.GetYear()) + ".");
        return 1;
    }
    data->FuelV.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Fuel fuel;
        fuel.FuelID = rs.m_FuelID;
        fuel.FuelGroupID = rs.m_FuelGroupID;
        fuel.Year = static_cast<std::int16_t>(rs.m_Year);
        // Element 0 is a filler, so Price can be indexed directly by month number, 1 to 12.
        fuel.Price = {0.0f,     rs.m_V1, rs.m_V2, rs.m_V3,  rs.m_V4,  rs.m_V5, rs.m_V6,
                      rs.m_V7,  rs.m_V8, rs.m_V9, rs.m_V10, rs.m_V11, rs.m_V12};
        fuel.FuelName = rs.m_FuelName;
        data->FuelV.push_back(std::move(fuel));
    }
    rs.Close();
    data->m_fuelCount = static_cast<int>(data->FuelV.size());
    data->m_minFuelID = data->FuelV.front().FuelID;
    data->m_maxFuelID = data->FuelV.back().FuelID;
    checked_read::CheckKeyRange("Fuel", "FuelID", data->m_minFuelID, data->m_maxFuelID);
    const std::size_t slots = static_cast<std::size_t>(data->m_maxFuelID - data->m_minFuelID + 1);
    // IDs inside the range that no record uses keep -1, which marks them as unknown fuels.
    data->m_fuelFirstIndex.assign(slots, -1);
    data->m_fuelLastIndex.assign(slots, -1);
    int previous = -1;
    // Records with FuelID 3, 3, 5 give three slots: first becomes 0, -1, 2 and last becomes 1, -1,
    // 2.
    for (int j = 0; j < data->m_fuelCount; ++j) {
        const int slot = data->FuelV[j].FuelID - data->m_minFuelID;
        if (data->FuelV[j].FuelID != previous) {
            data->m_fuelFirstIndex[slot] = j;
            previous = data->FuelV[j].FuelID;
        }
        data->m_fuelLastIndex[slot] = j;
    }

    // The order counts: the daily prices need the index tables built above, and the chain stops at
    // the first reader that fails, so the later ones do not run.
    if (GetFuelCostDaily(*this, data) != 0 || GetFuelAssignment(*this, data) != 0 || GetFuelSwitch(*this, data) != 0 ||
        GetFuelGroup(*this, data) != 0 || GetFuelTemporalData(*this, data) != 0)
        return 1;
    LogInfo("Data extraction on fuel successful.");
    return 0;
}
