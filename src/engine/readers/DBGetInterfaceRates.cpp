// Interface Temporal_Data, Monte Carlo limit-state transition rates and
// ramping limits.
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/TemporalDataRoll.h"
#include "engine/readers/ConstraintLookups.h"

namespace {

// Name -> position of the first interface of that name (exact text).
std::unordered_map<std::string, int> InterfacesByName(const TQData& data) {
    std::unordered_map<std::string, int> byName;
    // emplace leaves an existing key untouched, so when two interfaces share a name the lower
    // position stays in the map. The positions index InterfaceV, so the map is valid only while
    // that vector keeps its order.
    for (size_t i = 0; i < data.InterfaceV.size(); ++i) byName.emplace(data.InterfaceV[i].m_interfaceName, static_cast<int>(i));
    return byName;
}

}  // namespace

// Spreads the INTERFACE rows of Temporal_Data by attribute over seven series per interface, then
// rolls the series to the year in which the study starts. InterfaceV must already be filled,
// because rows are matched to it by name. Rows with an unknown name or attribute are logged and
// dropped, and an empty result counts as success.
int DBReader::GetInterfaceTemporalData(TQData* data) {
    EngineRecordset rs(Database());
    // Date and Hour come last in the sort, so the items of one attribute and interface are
    // appended in time order.
    rs.Open(std::string("SELECT Name, Date, Hour, Value, Attribute ") + "FROM Temporal_Data " +
            "Where Type = 'INTERFACE'" + "Order By Attribute, Name, Date, Hour");
    if (rs.IsEOF()) {
        rs.Close();
        return 0;
    }
    const auto byName = InterfacesByName(*data);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string name = rs.GetFieldValue("Name").AsText();
        const auto found = byName.find(name);
        if (found == byName.end()) {
            LogQuiet("The interface in Temporal_Data table can not be found : " + name);
            continue;
        }
        Interface& itf = data->InterfaceV[static_cast<size_t>(found->second)];
        // Set before the attribute is looked at, so an interface whose rows all have unknown
        // attributes still reaches the rolling loop below, with empty series.
        itf.m_hasTemporalData = true;
        const int hour = static_cast<int>(rs.GetLong("Hour"));
        TemporalDataItem item =
            MakeTemporalDataItem(rs.GetDateOrInvalid("Date"), hour, rs.GetNumber("Value"));
        const std::string attribute = rs.GetFieldValue("Attribute").AsText();
        // Ramp items address the ramp entry of their hour of day.
        const int slot = item.m_date.IsValid() ? item.m_date.GetHour() : -1;
        if (attribute == "MAXLIMIT") {
            itf.m_maxLimitSeries.push_back(item);
        } else if (attribute == "MINLIMIT") {
            itf.m_minLimitSeries.push_back(item);
        } else if (attribute == "OVER_LOAD_COST") {
            itf.m_overLoadCostSeries.push_back(item);
        } else if (attribute == "RAMP_UP_LIMIT") {
            // The slot is written for the four ramp attributes only; limit and overload cost items
            // keep whatever MakeTemporalDataItem put there. An item with an invalid date gets slot
            // -1.
            item.m_slot = slot;
            itf.m_rampUpLimitSeries.push_back(item);
        } else if (attribute == "RAMP_UP_PENALTY") {
            item.m_slot = slot;
            itf.m_rampUpPenaltySeries.push_back(item);
        } else if (attribute == "RAMP_DOWN_LIMIT") {
            item.m_slot = slot;
            itf.m_rampDownLimitSeries.push_back(item);
        } else if (attribute == "RAMP_DOWN_PENALTY") {
            item.m_slot = slot;
            itf.m_rampDownPenaltySeries.push_back(item);
        } else {
            LogQuiet("The Attribute can not be found in Temporal_Data table: " + attribute);
        }
    }
    rs.Close();
    const int year = data->TQControl.m_startDate.GetYear();
    for (Interface& itf : data->InterfaceV) {
        if (!itf.m_hasTemporalData) continue;
        // The list holds pointers, so rolling changes the interface's own series and not copies.
        // It runs after the read loop, when the series are complete.
        for (TemporalDataSeries* series : {&itf.m_maxLimitSeries, &itf.m_minLimitSeries, &itf.m_overLoadCostSeries,
                                           &itf.m_rampUpLimitSeries, &itf.m_rampDownLimitSeries,
                                           &itf.m_rampUpPenaltySeries, &itf.m_rampDownPenaltySeries})
            RollTemporalDataToYear(*series, year);
    }
    return 0;
}

// Builds a small state model per monitored interface: the limit factor of each state, the mean
// time spent in it and the probabilities of the next state. Rows are first collected for all
// interfaces, then trimmed, checked and converted in a second pass. Interfaces without state
// factors are left alone.
int DBReader::GetInterfaceTransitionRate(TQData* data) {
    EngineRecordset rs(Database());
    rs.Open(std::string("SELECT InterfaceTransitionRate.* ") +
            "FROM InterfaceTransitionRate INNER JOIN Interface ON InterfaceTransitionRate.Name = Interface.InterfaceName " +
            "WHERE Interface.Monitored <> 0 " +
            "Order By InterfaceTransitionRate.Name, InterfaceTransitionRate.BlockKey ");
    if (rs.IsEOF()) {
        rs.Close();
        LogInfo("No interface transition rate is found.");
        return 0;
    }
    static const char* const kColumns[7] = {"B1", "B2", "B3", "B4", "B5", "B6", "B7"};
    const auto byName = InterfacesByName(*data);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const auto found = byName.find(rs.GetFieldValue("Name").AsText());
        if (found == byName.end()) continue;
        Interface& itf = data->InterfaceV[static_cast<size_t>(found->second)];
        std::array<float, 7> values{};
        for (int k = 0; k < 7; ++k) values[static_cast<size_t>(k)] = static_cast<float>(rs.GetNumber(kColumns[k]));
        // The row with BlockKey 0 carries the state factors and the other rows carry transition
        // rates. Rate rows are appended in ascending BlockKey order, which is what makes
        // m_transitionRates[j] the rates out of state j, so the sort in the query must stay.
        if (rs.GetLong("BlockKey") == 0)
            itf.m_stateLevels.insert(itf.m_stateLevels.end(), values.begin(), values.end());
        else
            itf.m_transitionRates.push_back(values);
    }
    rs.Close();
    for (Interface& itf : data->InterfaceV) {
        if (itf.m_stateLevels.empty()) continue;
        // The states end with the first zero factor (kept as the last state).
        for (size_t k = 0; k < itf.m_stateLevels.size(); ++k) {
            // For example, factors 1, 0.8, 0.5, 0, 0, 0, 0 are cut to 1, 0.8, 0.5, 0, which gives
            // four states. If no factor is zero, nothing is cut.
            if (itf.m_stateLevels[k] == 0.0f) {
                itf.m_stateLevels.resize(k + 1);
                break;
            }
        }
        const size_t states = itf.m_stateLevels.size();
        // The loop below indexes one rate row per state, so too few rows would read past the end.
        // Clearing the factors leaves the interface looking like one that has no states; surplus
        // rate rows are simply not used.
        if (itf.m_transitionRates.size() < states) {
            LogWarning("Interface " + itf.m_interfaceName + " has " + std::to_string(states) +
                       " limit states but " + std::to_string(itf.m_transitionRates.size()) +
                       " transition rate rows; its limit states are not modelled.");
            itf.m_stateLevels.clear();
            continue;
        }
        itf.m_meanStateDuration.assign(states, 0.0f);
        itf.m_transitionProbabilities.assign(states, std::vector<float>(states, 0.0f));
        for (size_t j = 0; j < states; ++j) {
            double sum = 0.0;
            for (float rate : itf.m_transitionRates[j]) sum += rate;
            // This test also keeps the divisions below from dividing by zero. The state gets the
            // largest float as its duration and a probability of 1 of staying where it is.
            if (sum <= 0.0) {
                // No way out of this state: it lasts for the rest of the run.
                LogWarning("Interface " + itf.m_interfaceName + " limit state " + std::to_string(j) +
                           " has no transition rate; the state is never left.");
                itf.m_meanStateDuration[j] = std::numeric_limits<float>::max();
                itf.m_transitionProbabilities[j][j] = 1.0f;
                continue;
            }
            // The mean duration is the reciprocal of the total rate, and each probability is that
            // rate's share of the total. Rates of 0.02 and 0.03 with the rest zero sum to 0.05,
            // giving a duration of 20 and probabilities of 0.4 and 0.6.
            itf.m_meanStateDuration[j] = static_cast<float>(1.0 / sum);
            for (size_t k = 0; k < states; ++k)
                itf.m_transitionProbabilities[j][k] = static_cast<float>(itf.m_transitionRates[j][k] / sum);
        }
    }
    LogInfo("Data extraction on interface transition rate successful.");
    return 0;
}

// Loads the ramp limits and penalties per interface, one entry per hour reference, then lists the
// interfaces that have at least one active penalty. Returns 1 if the table cannot be opened; rows
// whose InterfaceID matches no interface are ignored.
int DBReader::GetInterfaceRampingRate(TQData* data) {
    EngineRecordset rs(Database());
    if (!OpenRecordsetReported(rs, std::string("Select * From InterfaceRampingRate ") + "Order By InterfaceID")) return 1;
    if (rs.IsEOF()) {
        rs.Close();
        return 0;
    }
    data->m_rampPenaltyInterfaceCount = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int position = InterfacePosition(*data, static_cast<int>(rs.GetLong("InterfaceID")));
        if (position < 0) continue;
        Interface& itf = data->InterfaceV[static_cast<size_t>(position)];
        const int reference = static_cast<int>(rs.GetLong("HourReference"));
        int entry = -1;
        // A repeated hour reference finds its existing entry, so the later row overwrites the
        // earlier one instead of adding a second entry.
        for (int j = 0; j < itf.m_rampEntryCount; ++j) {
            if (itf.m_hourReference[static_cast<size_t>(j)] == reference) {
                entry = j;
                break;
            }
        }
        if (entry < 0) {
            entry = itf.m_rampEntryCount;
            // The arrays indexed by entry must grow before the assignments below write to the new
            // last position.
            itf.ResizeRampEntries(entry + 1);
        }
        const auto e = static_cast<size_t>(entry);
        itf.m_hourReference[e] = reference;
        itf.m_ifUseRampingPenalty[e] = rs.GetLong("IfUseRampingPenalty") != 0;
        itf.m_rampUpLimit[e] = static_cast<float>(rs.GetNumber("RampUpLimit"));
        itf.m_rampUpPenalty[e] = static_cast<float>(rs.GetNumber("RampUpPenalty"));
        itf.m_rampDownLimit[e] = static_cast<float>(rs.GetNumber("RampDownLimit"));
        itf.m_rampDownPenalty[e] = static_cast<float>(rs.GetNumber("RampDownPenalty"));
        // The reference hour must fall within the current or the previous day.
        if (itf.m_ifUseRampingPenalty[e] && (reference < 1 || reference > 24)) {
            LogWarning("Interface " + itf.m_interfaceName + ": ramp step with hour reference " +
                       std::to_string(reference) + " outside 1-24 is skipped.");
            // Only the penalty flag is dropped; the limits and penalties just stored stay in the
            // entry.
            itf.m_ifUseRampingPenalty[e] = false;
        }
    }
    rs.Close();
    // The list is rebuilt from the flags after all rows are read, so an interface appears once
    // however many ramp entries it has, and positions are in ascending order.
    data->m_rampPenaltyInterfaces.clear();
    for (size_t i = 0; i < data->InterfaceV.size(); ++i) {
        Interface& itf = data->InterfaceV[i];
        for (bool uses : itf.m_ifUseRampingPenalty) {
            if (uses) {
                itf.m_usesRampingPenalty = true;
                break;
            }
        }
        if (itf.m_usesRampingPenalty) data->m_rampPenaltyInterfaces.push_back(static_cast<int>(i));
    }
    data->m_rampPenaltyInterfaceCount = static_cast<int>(data->m_rampPenaltyInterfaces.size());
    return 0;
}
