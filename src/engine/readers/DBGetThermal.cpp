// Thermal unit reader: the thermal units of the Generator table with their
// classes, fuel links and checks, and the side tables read with them: start-up
// costs, multi-fuel periods, plants, operation constraints, the initial
// commitment state, outage transitions and capacity deration.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstThermMultiFuel.h"
#include "engine/readers/UnitBaseStep.h"

namespace {

// Gives the TGenV position of a generator key; callers treat a negative result as a unit the run
// has not loaded. It depends on the key range and index that ReadUnitBaseRows fills at the start
// of GetThermal.
int ThermalPosition(const TQData& data, int key) {
    return LookupKeyIndex(key, data.m_minThermalKey, data.m_maxThermalKey, data.m_thermalKeyIndex);
}

// First and last FuelV positions of a fuel with cost rows; false when it has none.
bool FuelRecords(const TQData& data, int fuelID, int& first, int& last) {
    first = LookupKeyIndex(fuelID, data.m_minFuelID, data.m_maxFuelID, data.m_fuelFirstIndex);
    if (first < 0) return false;
    // The last position uses the same offset from the smallest fuel ID. Reading it is valid only
    // after the first lookup has succeeded, which shows that the fuel ID lies inside the range.
    last = data.m_fuelLastIndex[fuelID - data.m_minFuelID];
    return true;
}

// Tests the range alone. With prices for fuels 1 and 4, fuel 3 passes here but fails in
// FuelRecords; GetThermal uses that difference to tell a fuel that is not set from one that lacks
// prices.
bool InFuelRange(const TQData& data, int fuelID) {
    return fuelID >= data.m_minFuelID && fuelID <= data.m_maxFuelID;
}

// Units by name, the first unit of each name.
std::unordered_map<std::string, int> ThermalByName(const TQData& data) {
    std::unordered_map<std::string, int> byName;
    // emplace leaves an existing entry alone, so a repeated name keeps its first position.
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) byName.emplace(data.TGenV[i].GeneratorName, static_cast<int>(i));
    return byName;
}

// Turns a database error on opening into a log line and a false result, which the callers pass on
// as 1. Other exceptions still go through, as do errors raised later while rows are read.
bool OpenPlain(EngineRecordset& rs, const std::string& sql) {
    try {
        rs.Open(sql);
    } catch (const tq::db::DbError& e) {
        LogError(e.what());
        return false;
    }
    return true;
}

// Puts start-up costs, fuel and times on the units already loaded. It runs before the fuel checks
// in GetThermal, because those replace or verify the StartupFuelID set here.
int GetGenStartupCost(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    if (!OpenPlain(rs, "SELECT GeneratorKey, StartupCostFixed, ColdStartCost, StartupFuelID, Alpha, StartupTime "
                       "FROM GenStartupCost ORDER BY GeneratorKey"))
        return 1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int unit = ThermalPosition(*data, static_cast<int>(rs.GetLong("GeneratorKey")));
        // Rows of generators that are not loaded thermal units are passed over without a message.
        if (unit < 0) continue;
        ThermalUnit& t = data->TGenV[unit];
        t.StartupCost = static_cast<float>(rs.GetNumber("StartupCostFixed"));
        // The two cost fields start out equal; GetThermal sets both to 0 if the start-up fuel
        // turns out to be outside the fuel range.
        t.FixedStartupCost = t.StartupCost;
        t.ColdStartFuel = static_cast<float>(rs.GetNumber("ColdStartCost"));
        // A single-precision column, cut to its whole part (a value beyond
        // the whole-number range is refused naming the row).
        const float startupFuel = rs.GetSingle("StartupFuelID");
        // The limit of 2.0e9 stays below the largest 32-bit integer, 2147483647, so the direct
        // cast is defined: 12.7 becomes 12. A larger value, or one that is not a number, fails the
        // comparison and goes to GetTruncated.
        t.StartupFuelID = std::fabs(startupFuel) < 2.0e9f ? static_cast<std::int32_t>(std::trunc(startupFuel))
                                                          : rs.GetTruncated("StartupFuelID");
        t.CoolingTimeConstant = static_cast<float>(rs.GetNumber("Alpha"));
        t.StartupTime = static_cast<float>(rs.GetNumber("StartupTime"));
    }
    return 0;
}

// Attaches dated fuel periods to the units. GetThermal clears HasMultiFuel for every unit before
// this runs, so the flag ends up true only for units with a row here.
int GetGenMultiFuel(DBReader& reader, TQData* data) {
    RstThermMultiFuel rs(reader.Database());
    if (!OpenRecordsetReported(rs)) return 1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        int first = -1, last = -1;
        // Only the existence of prices matters here; the two positions are not kept. The check
        // precedes the unit lookup, so a fuel without prices stops the load even when the row's
        // unit is not loaded.
        if (!FuelRecords(*data, rs.m_FuelID, first, last)) {
            LogError("Fuel cost not defined for thermal unit in GenMultiFuel table. Its row of GeneratorKey " +
                     std::to_string(rs.m_GeneratorKey) + " names FuelID " + std::to_string(rs.m_FuelID) +
                     ", which has no row in table FuelCostSchedule.");
            return 1;
        }
        const int unit = ThermalPosition(*data, rs.m_GeneratorKey);
        if (unit < 0) continue;
        ThermalUnit& t = data->TGenV[unit];
        t.HasMultiFuel = true;
        t.m_multiFuel.push_back({rs.m_FuelID, rs.m_FromDate, rs.m_ToDate});
    }
    return 0;
}

// Builds the thermal plants from the assignment rows. The rows are collected first because the
// index can be sized only when the smallest and largest plant IDs are known; a second pass then
// links the units.
int GetThermalPlant(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    if (!OpenPlain(rs, "SELECT ThermalPlant.PlantID AS PlantID, ThermalPlant.PlantName AS PlantName, "
                       "ThermalPlantAssignment.GeneratorKey AS GeneratorKey, ThermalPlantAssignment.StandAlone AS StandAlone "
                       "FROM (Generator INNER JOIN ThermalPlantAssignment ON Generator.GeneratorKey = ThermalPlantAssignment.GeneratorKey) "
                       "INNER JOIN ThermalPlant ON ThermalPlantAssignment.PlantID = ThermalPlant.PlantID "
                       "WHERE Generator.ServiceStatus <> 0 ORDER BY ThermalPlant.PlantID"))
        return 1;
    struct Row { int plant, key, standAlone; };
    std::vector<Row> rows;
    // The set removes repeated plant IDs and keeps them ascending, which gives the plant order and
    // the two range ends directly.
    std::set<int> ids;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Row row{static_cast<int>(rs.GetLong("PlantID")),
                static_cast<int>(rs.GetLong("GeneratorKey")),
                static_cast<int>(rs.GetLong("StandAlone"))};
        ids.insert(row.plant);
        rows.push_back(row);
    }
    // Without assignments the method returns before clearing, so the plant data already held stays
    // as it is.
    if (rows.empty()) return 0;
    data->ThermalPlantV.clear();
    for (int id : ids) {
        ThermalPlant plant;
        plant.m_plantID = id;
        data->ThermalPlantV.push_back(plant);
    }
    data->m_minPlantID = *ids.begin();
    data->m_maxPlantID = *ids.rbegin();
    data->m_thermalPlantCount = static_cast<int>(data->ThermalPlantV.size());
    checked_read::CheckKeyRange("ThermalPlant", "PlantID", data->m_minPlantID, data->m_maxPlantID);
    // The index covers the whole ID span: plants 10 and 12 give three elements, 0, 0 and 1. A gap
    // holds 0, which is also the first plant's position, so this index must be used only with IDs
    // known to have a plant, as those of the collected rows are.
    data->m_plantIndex.assign(static_cast<std::size_t>(data->m_maxPlantID - data->m_minPlantID + 1), 0);
    for (std::size_t p = 0; p < data->ThermalPlantV.size(); ++p)
        data->m_plantIndex[data->ThermalPlantV[p].m_plantID - data->m_minPlantID] = static_cast<int>(p);
    for (const Row& row : rows) {
        const int unit = ThermalPosition(*data, row.key);
        // The query does not filter by generator type, so keys outside the thermal units are
        // dropped here. A plant whose rows are all dropped stays in the list with no units.
        if (unit < 0) continue;
        data->TGenV[unit].m_plantID = row.plant;
        data->TGenV[unit].m_standAlone = row.standAlone;
        ThermalPlant& plant = data->ThermalPlantV[data->m_plantIndex[row.plant - data->m_minPlantID]];
        plant.m_units.push_back(unit);
        ++plant.m_unitCount;
    }
    return 0;
}

// Sorts the limits of each unit into three groups by DataType: starts, energy and run hours. In
// each group the period, limit and counter lists are parallel, so an entry must be added to all
// three together.
int GetThermalOperationConstraint(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    rs.Open("SELECT GeneratorName, Value, TimePeriod, DataType FROM ThermalOperationConstraint");
    if (rs.IsEOF()) return 0;
    const auto byName = ThermalByName(*data);
    const float baseMVA = data->TQControl.m_baseMVA;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string name = rs.GetFieldValue("GeneratorName").AsText();
        // This table names units by name and not by key; rows with an unknown name are skipped
        // before their period is examined.
        const auto found = byName.find(name);
        if (found == byName.end()) continue;
        ThermalUnit& t = data->TGenV[found->second];
        const int value = rs.GetTruncated("Value");
        const std::string text = rs.GetFieldValue("TimePeriod").AsText();
        const int dataType = static_cast<int>(rs.GetLong("DataType"));
        // An empty TimePeriod cannot be parsed: the load step's handler reports
        // it ("Unknown exception in getting thermal generator data.").
        if (text.empty())
            throw std::runtime_error("In Table ThermalOperationConstraint, Generator " + name + " has no TimePeriod.");
        TimePeriod period;
        // The first character is the period type and the rest its number: "A12" gives "A" and 12.
        // A single character gives 0, as does a remainder that atoi cannot read as a number.
        period.m_periodType = text.substr(0, 1);
        period.m_periodNumber = text.size() > 1 ? std::atoi(text.c_str() + 1) : 0;
        if (dataType == 1) {
            t.m_startLimitPeriods.push_back(period);
            t.m_startLimits.push_back(value);
            t.m_startCounts.push_back(0);
        } else if (dataType == 2) {
            t.m_energyLimitPeriods.push_back(period);
            // Energy limits are stored divided by the system base: a value of 5000 on a base of
            // 100 becomes 50. Starts and run hours keep their whole numbers, and a DataType other
            // than 1, 2 or 3 adds nothing.
            t.m_energyLimits.push_back(static_cast<float>(value) / baseMVA);
            t.m_energyCounts.push_back(0.0f);
        } else if (dataType == 3) {
            t.m_runHourLimitPeriods.push_back(period);
            t.m_runHourLimits.push_back(value);
            t.m_runHourCounts.push_back(0);
        }
    }
    return 0;
}

// Overwrites the initial commitment state of the units that have a row; the others keep what they
// held. GetThermal calls it only when updating the initial commitment is switched on.
int GetThermalInitCommitStatus(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    if (!OpenPlain(rs, "SELECT GeneratorKey, InitialCommitStatus, InitialAccumulateCommitHours "
                       "FROM ThermalInitCommitStatus ORDER BY GeneratorKey"))
        return 1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int unit = ThermalPosition(*data, static_cast<int>(rs.GetLong("GeneratorKey")));
        if (unit < 0) continue;
        data->TGenV[unit].InitialCommitStatus = static_cast<int>(rs.GetLong("InitialCommitStatus"));
        data->TGenV[unit].InitialAccumulateCommitHours =
            static_cast<int>(rs.GetLong("InitialAccumulateCommitHours"));
    }
    return 0;
}

// Multi-state outage model of every unit. A unit whose model cannot be built
// (a zero outage duration, a forced outage rate of 1, a state without a rate
// row or with rates summing to 0) gets an error line naming it and the load
// fails: hold times and probabilities would be infinite or undefined.
int GetGenTransitionRate(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    // The order by BlockKey is essential: rate rows are appended as they come, and their position
    // in the list is later taken as the number of the state they leave.
    rs.Open("SELECT GenTransitionRate.* FROM GenTransitionRate LEFT JOIN Generator ON GenTransitionRate.GenKey = "
            "Generator.GeneratorKey WHERE Generator.ServiceStatus <> 0 AND Generator.GeneratorType = 1 "
            "ORDER BY GenTransitionRate.GenKey, GenTransitionRate.BlockKey");
    if (rs.IsEOF()) LogInfo("No generator transition rate is found.");
    std::unordered_map<int, int> byKey;
    for (std::size_t i = 0; i < data->TGenV.size(); ++i) byKey.emplace(data->TGenV[i].GeneratorKey, static_cast<int>(i));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const auto found = byKey.find(static_cast<int>(rs.GetLong("GenKey")));
        if (found == byKey.end()) continue;
        ThermalUnit& t = data->TGenV[found->second];
        std::vector<float> values;
        for (int k = 1; k <= 7; ++k) values.push_back(static_cast<float>(rs.GetNumber("B" + std::to_string(k))));
        // Block 0 carries the capacities of the states, while each other block carries the rates
        // from one state to the seven possible targets.
        if (rs.GetLong("BlockKey") == 0)
            t.OutageStateCapacity.insert(t.OutageStateCapacity.end(), values.begin(), values.end());
        else
            t.m_transitionRates.push_back(values);
    }
    rs.Close();

    // A bad unit only sets this flag, so the loop goes on and one run reports the problems of all
    // units before the load fails.
    bool failed = false;
    for (ThermalUnit& t : data->TGenV) {
        if (t.OutageStateCapacity.empty()) {
            // A unit with no capacity row and a forced outage rate of practically zero gets no
            // outage model at all.
            if (t.FOR < 1e-6f) continue;
            // Both conditions protect the divisions below, by the duration and by 1 minus the
            // forced outage rate.
            if (t.OutageDuration <= 0 || t.FOR >= 1.0f) {
                LogError("Thermal unit " + t.GeneratorName +
                         ": FOR and OutageDuration give no outage model (OutageDuration must be above 0 and FOR below 1).");
                failed = true;
                continue;
            }
            t.OutageStateCapacity = {1, 0, 0, 0, 0, 0, 0};
            // The failure rate is chosen so that the long-run share of time on outage equals FOR.
            // With FOR 0.1 and a duration of 50 it is 0.1 / (0.9 * 50) = 0.00222, the return rate
            // is 1 / 50 = 0.02, and 0.00222 / (0.00222 + 0.02) is 0.1 again. The mean times in the
            // two states are then 450 and 50.
            const double rate = t.FOR / ((1.0 - t.FOR) * t.OutageDuration);
            t.m_transitionRates.push_back({0, static_cast<float>(rate), 0, 0, 0, 0, 0});
            t.m_transitionRates.push_back({static_cast<float>(1.0 / t.OutageDuration), 0, 0, 0, 0, 0, 0});
        }
        // The first zero capacity is the last real state and the rest is padding: 1, 0.6, 0, 0, 0,
        // 0, 0 is cut to 1, 0.6, 0, so there are three states. The two-state model above is cut to
        // 1, 0 in the same way. Without a zero the list stays whole.
        const auto zero = std::find(t.OutageStateCapacity.begin(), t.OutageStateCapacity.end(), 0.0f);
        if (zero != t.OutageStateCapacity.end()) t.OutageStateCapacity.erase(zero + 1, t.OutageStateCapacity.end());
        const std::size_t n = t.OutageStateCapacity.size();
        t.m_stateHoldTime.assign(n, 0.0f);
        t.m_transitionProbability.assign(n, std::vector<float>(n, 0.0f));
        for (std::size_t k = 0; k < n; ++k) {
            double sum = 0.0;
            if (k < t.m_transitionRates.size())
                for (float r : t.m_transitionRates[k]) sum += r;
            // The missing-row test comes first, so the sum is judged only for a row that exists.
            // Writing the second test as a negation also catches a sum that is not a number.
            if (k >= t.m_transitionRates.size() || !(sum > 0.0)) {
                LogError("Thermal unit " + t.GeneratorName + ": outage state " + std::to_string(k) +
                         " has no transition rates in GenTransitionRate.");
                failed = true;
                break;
            }
            // The mean time in a state is the inverse of its total leaving rate, and each rate's
            // share of that total is the chance of going to its target. Rates of 0.01 and 0.03
            // give a hold time of 25 and probabilities of 0.25 and 0.75.
            t.m_stateHoldTime[k] = static_cast<float>(1.0 / sum);
            for (std::size_t m = 0; m < n; ++m) t.m_transitionProbability[k][m] = static_cast<float>(t.m_transitionRates[k][m] / sum);
        }
        // The raw rates serve only to build the hold times and probabilities, so they are released
        // once the unit is done.
        t.m_transitionRates.clear();
    }
    if (failed) return 1;
    LogInfo("Data extraction on unit transition rate successful.");
    return 0;
}

// Gives units a curve of capacity multipliers against the load of a named area. The areas are
// looked up in LoadAreaV, which must be filled beforehand.
int GetGenCapacityDeration(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    rs.Open("SELECT GenCapacityDeration.* FROM Generator INNER JOIN GenCapacityDeration ON Generator.GeneratorName = "
            "GenCapacityDeration.UnitName WHERE Generator.ServiceStatus <> 0 AND Generator.GeneratorType = 1");
    if (rs.IsEOF()) {
        LogInfo("No generator Capacity Deration is found.");
        return 0;
    }
    const auto byName = ThermalByName(*data);
    std::unordered_map<std::string, int> areaByName;
    for (std::size_t a = 0; a < data->LoadAreaV.size(); ++a) areaByName.emplace(data->LoadAreaV[a].m_loadAreaName, static_cast<int>(a));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const auto found = byName.find(rs.GetFieldValue("UnitName").AsText());
        if (found == byName.end()) continue;
        CapacityDerationCurve curve;
        for (int k = 1; k <= 5; ++k) {
            const float load = static_cast<float>(rs.GetNumber("L" + std::to_string(k)));
            const float multiplier = static_cast<float>(rs.GetNumber("M" + std::to_string(k)));
            // Only points with both numbers above 0 are kept, so a curve may have fewer than five
            // points, or none.
            if (load > 0.0f && multiplier > 0.0f) curve.m_points.emplace_back(load, multiplier);
        }
        curve.m_areaName = rs.GetFieldValue("AreaName").AsText();
        // A curve whose area is unknown is dropped whole, and the unit keeps its previous deration
        // data.
        if (areaByName.find(curve.m_areaName) == areaByName.end()) continue;
        ThermalUnit& t = data->TGenV[found->second];
        // The area name must be copied before the next line moves the curve away. If a unit has
        // several usable rows, the last one read stays.
        t.DerationAreaName = curve.m_areaName;
        t.m_capacityDeration = std::move(curve);
    }
    return 0;
}

}  // namespace

// Loads the thermal units in stages that depend on each other: base columns and key index, thermal
// columns, start-up data, fuel checks, then the side tables. Fuel prices, fuel switches and fuel
// assignments must already be in the data, because the checks look up positions in them.
int DBReader::GetThermal(TQData* data) {
    if (ReadUnitBaseRows(*this, data, kGenThermal, data->TGenV, data->m_thermalCount, data->m_minThermalKey,
                         data->m_maxThermalKey, data->m_thermalKeyIndex) != 0)
        return 1;
    // Unlike the pumped-storage reader, this one treats an empty unit list as a failure.
    if (data->m_thermalCount == 0) {
        LogError("No thermal generator found in Generator table.");
        return 1;
    }

    // The thermal columns of the same rows.
    RstGenerator rs(Database());
    rs.SetData(data);
    // These rows are matched to TGenV by position and not by key, so this filter and sort must
    // select the same units in the same order as the base read did.
    rs.m_strFilter = UnitKindFilter(*data, kGenThermal);
    rs.m_strSort = "Generator.GeneratorKey";
    rs.Open();
    TQControl& control = data->TQControl;
    // Both windows reach two days past the look-ahead: 7 days give 7 * 24 + 48 = 216 hours and 9
    // days.
    const int windowHours = control.m_lookAheadDays * 24 + 48;
    const int windowDays = control.m_lookAheadDays + 2;
    for (std::size_t i = 0; !rs.IsEOF() && i < data->TGenV.size(); rs.MoveNext(), ++i) {
        ThermalUnit& t = data->TGenV[i];
        t.FuelID = rs.m_FuelID;
        t.CurrentFuelID = rs.m_FuelID;
        t.HasMultiFuel = false;
        // A missing or negative minimum time counts as 1, and the classes below are derived from
        // the corrected values.
        t.MinimumDownTime = rs.m_MinimumDownTime <= 0.0f ? 1.0f : rs.m_MinimumDownTime;
        t.MinimumUpTime = rs.m_MinimumUpTime <= 0.0f ? 1.0f : rs.m_MinimumUpTime;
        // Class 3 needs both times at or below the peaker limits and class 1 both at or above the
        // base-load limits; a unit that is short in one and long in the other gets 2. The peaker
        // test comes first and wins if the limits overlap.
        if (t.MinimumUpTime <= static_cast<float>(control.m_lookAheadPeakerMUT) &&
            t.MinimumDownTime <= static_cast<float>(control.m_lookAheadPeakerMDT))
            t.CommitmentClass = 3;
        else if (t.MinimumUpTime >= static_cast<float>(control.m_lookAheadBaseLoadMUT) &&
                 t.MinimumDownTime >= static_cast<float>(control.m_lookAheadBaseLoadMDT))
            t.CommitmentClass = 1;
        else
            t.CommitmentClass = 2;
        // This second class looks at the minimum up time alone. With limits of 24 and 6, an up
        // time of 30 gives 1, exactly 24 gives 2 and exactly 6 gives 3.
        if (t.MinimumUpTime > static_cast<float>(control.m_intermediateMaxMUT)) t.LoadClass = 1;
        else if (t.MinimumUpTime <= static_cast<float>(control.m_peakerMaxMUT)) t.LoadClass = 3;
        else t.LoadClass = 2;
        // The control data keeps the largest minimum times seen so far, cut to whole numbers: an
        // up time of 8.5 raises a maximum of 6 to 8. They only grow here, starting from the value
        // already set.
        if (t.MinimumUpTime >= static_cast<float>(control.m_maxMinimumUpTime))
            control.m_maxMinimumUpTime = static_cast<int>(t.MinimumUpTime);
        if (t.MinimumDownTime >= static_cast<float>(control.m_maxMinimumDownTime))
            control.m_maxMinimumDownTime = static_cast<int>(t.MinimumDownTime);
        t.MustRun = rs.m_MustRun;
        t.FOR = rs.m_FOR;
        t.OutageDuration = static_cast<std::int16_t>(rs.m_OutageDuration);
        // A zero outage duration has no failure rate: left at 0 and reported
        // when the outage model is built.
        t.FailureRate = t.OutageDuration != 0 ? t.FOR / static_cast<float>(t.OutageDuration) : 0.0f;
        t.HeatRatePerformanceFactor = 1.0f;
        // Fourteen hourly and three daily series are created at full window length and filled with
        // zeros; a negative length becomes 0 before the cast.
        t.m_lookAheadHourly.assign(14, std::vector<float>(static_cast<std::size_t>(std::max(windowHours, 0)), 0.0f));
        t.m_lookAheadDaily.assign(3, std::vector<float>(static_cast<std::size_t>(std::max(windowDays, 0)), 0.0f));
    }
    rs.Close();

    // This has to come before the fuel loop, which needs the start-up fuel and may set the
    // start-up costs back to 0.
    if (GetGenStartupCost(*this, data) != 0) return 1;

    // Fuels of every unit; a fuel without prices stops the run naming the unit.
    const auto noFuelCost = [](const ThermalUnit& t, const char* which, int fuel, const std::string& dangling = {}) {
        // Only logs; the callers return 1 themselves. If a dangling reference was found, its text
        // replaces the description of the single unit.
        LogError(WithDetail("Fuel cost not defined for thermal unit.",
                            dangling.empty() ? "Unit GeneratorKey " + std::to_string(t.GeneratorKey) + " '" +
                                                   t.GeneratorName + "' has " + which + " " + std::to_string(fuel) +
                                                   ", which has no row in table FuelCostSchedule."
                                             : dangling));
    };
    // Each unit gets the first and last price positions of up to three fuels: slot 0 for the main
    // fuel, 1 for the secondary and 2 for start-up. The main fuel must have prices.
    for (ThermalUnit& t : data->TGenV) {
        int first = -1, last = -1;
        if (!FuelRecords(*data, t.CurrentFuelID, first, last)) {
            noFuelCost(t, "FuelID", t.CurrentFuelID,
                       DanglingReference(Database(), "FuelCostSchedule", "FuelID", "SELECT FuelID FROM Fuel",
                                         "fuel's FuelID"));
            return 1;
        }
        t.m_fuelFirstPos[0] = first;
        t.m_fuelLastPos[0] = last;
        t.FuelSwitchIndex = LookupKeyIndex(t.GeneratorKey, data->m_minFuelSwitchKey, data->m_maxFuelSwitchKey,
                                           data->m_fuelSwitchIndex);
        // A fuel switch record is optional; without one the secondary fuel and the switch flag
        // stay as they were.
        if (t.FuelSwitchIndex >= 0) {
            t.SecondaryFuelID = data->FuelSwitchV[t.FuelSwitchIndex].SecondaryFuel;
            t.FuelSwitchEnabled = data->FuelSwitchV[t.FuelSwitchIndex].FSWEnabled != 0;
        }
        // A secondary fuel outside the range of priced fuels is taken as not set and leaves slot 1
        // alone. One inside the range must have prices, or the load stops.
        if (InFuelRange(*data, t.SecondaryFuelID)) {
            if (!FuelRecords(*data, t.SecondaryFuelID, first, last)) {
                noFuelCost(t, "secondary fuel (FuelSwitch.SecondaryFuel)", t.SecondaryFuelID);
                return 1;
            }
            t.m_fuelFirstPos[1] = first;
            t.m_fuelLastPos[1] = last;
        }
        t.FuelAssignIndex = LookupKeyIndex(t.GeneratorKey, data->m_minFuelAssignmentKey, data->m_maxFuelAssignmentKey,
                                           data->m_fuelAssignmentIndex);
        // The assignment record is required for every unit, with or without fuel switching, and
        // the share lookup below relies on its position being valid.
        if (t.FuelAssignIndex < 0) {
            const std::string dangling =
                DanglingReference(Database(), "FuelAssignment", "GeneratorKey", kThermalKeys, "thermal unit's key");
            LogError(WithDetail("FuelAssignIndex not defined for thermal unit.",
                                dangling.empty() ? "Unit GeneratorKey " + std::to_string(t.GeneratorKey) + " '" +
                                                       t.GeneratorName + "' has no row in table FuelAssignment."
                                                 : dangling));
            return 1;
        }
        // All blocks start as not switching. With switching enabled, a block is marked when its
        // two shares together exceed 0.1: 0.06 and 0.05 mark it, 0.05 and 0.03 do not.
        t.SwitchBlock.fill(false);
        if (t.FuelSwitchEnabled) {
            const FuelAssignmentRecord& shares = data->FuelAssignmentV[t.FuelAssignIndex];
            for (int k = 0; k < 7; ++k) t.SwitchBlock[k] = static_cast<double>(shares.PctPrim[k] + shares.PctSecd[k]) > 0.1;
        }
        // A start-up fuel outside the range falls back to the main fuel, and the costs read from
        // GenStartupCost are dropped with it. The price check that follows then succeeds, since
        // the main fuel has already passed it; it can fail only for a fuel inside the range that
        // has no prices.
        if (!InFuelRange(*data, t.StartupFuelID)) {
            t.StartupFuelID = t.CurrentFuelID;
            t.StartupCost = 0.0f;
            t.FixedStartupCost = 0.0f;
        }
        if (!FuelRecords(*data, t.StartupFuelID, first, last)) {
            LogError("Startup fuel cost not defined for thermal unit. Unit GeneratorKey " + std::to_string(t.GeneratorKey) +
                     " '" + t.GeneratorName + "' has start-up fuel (GenStartupCost.StartupFuelID) " +
                     std::to_string(t.StartupFuelID) + ", which has no row in table FuelCostSchedule.");
            return 1;
        }
        t.m_fuelFirstPos[2] = first;
        t.m_fuelLastPos[2] = last;
    }

    // The side tables come after the fuel loop and find their units through the finished key index
    // or the unit names. The first nonzero result ends the load.
    if (GetGenMultiFuel(*this, data) != 0) return 1;
    if (GetThermalPlant(*this, data) != 0) return 1;
    if (GetThermalOperationConstraint(*this, data) != 0) return 1;
    if (control.m_updateInitialCommitment && GetThermalInitCommitStatus(*this, data) != 0) return 1;
    // Outage models and capacity deration are read for Monte Carlo runs only, and deration needs
    // its own switch as well. In other runs a unit with unusable outage data does not stop the
    // load.
    if (control.m_monteCarlo) {
        if (GetGenTransitionRate(*this, data) != 0) return 1;
        if (control.m_unitCapTemperatureDeration && GetGenCapacityDeration(*this, data) != 0) return 1;
    }
    LogInfo("Data extraction on thermal unit successful.");
    return 0;
}
