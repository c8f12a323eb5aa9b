// Branch reader: the branches whose two end buses are loaded, their key
// table, the branch lists of the buses, the classification into AC branches,
// phase shifters and DC lines with their entries, the parallel phase-shifter
// pairs, and the branches' Temporal_Data.
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstBranch.h"
#include "engine/dbaccess/TemporalDataRoll.h"

namespace {

// Builds the branch side of the network. Rows are copied into BranchV and indexed by BranchID,
// then tied to their end buses, then classified, with phase shifters and DC lines getting entries
// in separate internal and external lists. Parallel shifters are paired from the finished internal
// list, and dated changes are attached last through the name keys. Positions in BranchV are the
// shared currency between these steps, so the vector must not be reordered once they have been
// handed out. Buses, load areas and regions have to be loaded beforehand.
constexpr double kPi = 3.1415926;

// Whether the region of the bus at `busIndex` is an external system.
bool BusInExternalRegion(const TQData& data, int busIndex) {
    // The path runs from bus to load area to region, and a break anywhere in it answers false. A
    // bus that cannot be traced to a region therefore counts as not external when branches are
    // classified.
    if (busIndex < 0 || busIndex >= static_cast<int>(data.BusV.size())) return false;
    const int area = LookupKeyIndex(data.BusV[busIndex].LoadAreaID, data.m_minLoadAreaID, data.m_maxLoadAreaID,
                                    data.m_loadAreaIndex);
    if (area < 0 || area >= static_cast<int>(data.LoadAreaV.size())) return false;
    const int region = data.LoadAreaV[area].m_regionPosition;
    if (region < 0 || region >= static_cast<int>(data.RegionV.size())) return false;
    return data.RegionV[region].m_externalSys;
}

// Buses 101 and 205 with circuit 1 give "101_205_1". Direction is part of the key: the same
// circuit entered from 205 to 101 has a different one, and the Name column of Temporal_Data must
// follow the branch row.
std::string BranchNameKey(int fromBus, int toBus, const std::string& ckt) {
    return std::to_string(fromBus) + "_" + std::to_string(toBus) + "_" + ckt;
}

// Hands back a pointer into the branch itself, so the branch must stay where it is while the
// pointer is used. An unknown attribute gives nullptr, which the caller must test before
// appending.
TemporalDataSeries* BranchSeries(Branch& branch, const std::string& attribute) {
    if (attribute == "RATEA") return &branch.m_rateASeries;
    if (attribute == "RATEB") return &branch.m_rateBSeries;
    if (attribute == "RATEC") return &branch.m_rateCSeries;
    if (attribute == "PAR_MW_UP") return &branch.m_parMWUpSeries;
    if (attribute == "PAR_MW_LB") return &branch.m_parMWLbSeries;
    if (attribute == "PAR_ANGLE_UP") return &branch.m_parAngleUpSeries;
    if (attribute == "PAR_ANGLE_LB") return &branch.m_parAngleLbSeries;
    if (attribute == "OVER_LOAD_COST") return &branch.m_overLoadCostSeries;
    return nullptr;
}

// The date-keyed changes of branch ratings, phase-shift limits and overload
// cost (Temporal_Data rows of Type BRANCH). A row names its branch by
// "<FromBus>_<ToBus>_<CKT>"; the first branch in BranchID order of that name
// takes it. Rows of hours 0 and 25 are dated at 00:00 of their day.
int GetBranchTemporalData(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    rs.Open("SELECT Name, Date, Hour, Value, Attribute FROM Temporal_Data WHERE Type = 'BRANCH' "
            "ORDER BY Attribute, Name, Date, Hour");
    // Having no dated rows is a normal case, and leaving here avoids building the name map.
    if (rs.IsEOF()) {
        rs.Close();
        return 0;
    }
    std::unordered_map<std::string, int> byName;
    for (std::size_t i = 0; i < data->BranchV.size(); ++i) byName.emplace(data->BranchV[i].m_nameKey, static_cast<int>(i));

    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string name = rs.GetFieldValue("Name").AsText();
        const auto found = byName.find(name);
        if (found == byName.end()) {
            LogQuiet("The branch in Temporal_Data table can not be found : " + name);
            continue;
        }
        Branch& branch = data->BranchV[found->second];
        // Set as soon as the name matches, before the attribute is looked at. A branch can thus be
        // listed as having temporal data while its series are empty.
        branch.m_hasTemporalData = 1;
        const std::string attribute = rs.GetFieldValue("Attribute").AsText();
        TemporalDataSeries* series = BranchSeries(branch, attribute);
        if (series == nullptr) {
            LogQuiet("The Attribute can not be found in Temporal_Data table: " + attribute);
            continue;
        }
        // A null date is stored as an invalid date and not converted, so the row still reaches the
        // series.
        const tq::db::Value date = rs.GetFieldValue("Date");
        series->push_back(MakeTemporalDataItem(date.IsNull() ? OleDateTime::Invalid() : date.AsDate(),
                                               static_cast<int>(rs.GetLong("Hour")),
                                               rs.GetNumber("Value")));
    }
    rs.Close();

    // Rolling waits until all rows are appended, so each series is passed on complete and in the
    // query's order of date and hour. The target is the year in which the study starts.
    const int year = data->TQControl.m_startDate.GetYear();
    for (std::size_t i = 0; i < data->BranchV.size(); ++i) {
        Branch& branch = data->BranchV[i];
        if (!branch.m_hasTemporalData) continue;
        data->m_temporalBranchList.push_back(static_cast<int>(i));
        for (TemporalDataSeries* series :
             {&branch.m_rateASeries, &branch.m_rateBSeries, &branch.m_rateCSeries, &branch.m_parMWUpSeries,
              &branch.m_parMWLbSeries, &branch.m_parAngleUpSeries, &branch.m_parAngleLbSeries,
              &branch.m_overLoadCostSeries})
            RollTemporalDataToYear(*series, year);
    }
    return 0;
}

}  // namespace

// Runs in passes over BranchV because each one needs the result of the one before: key index, bus
// positions, classification, shifter pairs, dated changes. An empty table or a failed open returns
// 1 at once, while bad end buses are collected and reported through the return value at the end.
int DBReader::GetBranchData(TQData* data) {
    RstBranch rs(Database());
    if (!OpenRecordsetReported(rs)) return 1;
    if (GetRecordCount(rs) == 0) {
        LogError("Branch table empty. Table Branch has no row whose FromBus and ToBus are buses of Type 3 or less.");
        return 1;
    }

    data->BranchV.clear();
    std::vector<int> keys;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Branch branch;
        branch.BranchID = rs.m_BranchID;
        branch.FromBus = rs.m_FromBus;
        branch.ToBus = rs.m_ToBus;
        branch.m_nameKey = BranchNameKey(rs.m_FromBus, rs.m_ToBus, rs.m_CKT);
        branch.Status = rs.m_Status ? 1 : 0;
        branch.CKT = rs.m_CKT;
        branch.R = rs.m_R;
        branch.SetReactance(rs.m_X);
        // Keeps the row's own reactance, since X is set through SetReactance and the later
        // formulas use X.
        branch.m_xAsRead = rs.m_X;
        branch.B = rs.m_B;
        branch.RateA = rs.m_RateA;
        branch.RateB = rs.m_RateB;
        branch.RateC = rs.m_RateC;
        branch.Ratio = rs.m_Ratio;
        branch.Angle = rs.m_Angle;
        branch.GI = rs.m_GI;
        branch.BI = rs.m_BI;
        branch.GJ = rs.m_GJ;
        branch.BJ = rs.m_BJ;
        branch.DerateA = rs.m_DerateA;
        branch.DerateB = rs.m_DerateB;
        branch.DerateC = rs.m_DerateC;
        // Three rules hold afterwards: a branch out of service is neither monitored nor recorded,
        // a monitored one is also recorded, and one that is in service but not monitored can still
        // be recorded alone.
        if (!rs.m_Status) {
            branch.m_monitored = branch.m_recorded = 0;
        } else if (rs.m_LineFlowMonitored) {
            branch.m_monitored = branch.m_recorded = 1;
        } else {
            branch.m_monitored = 0;
            branch.m_recorded = rs.m_LineFlowRecorded ? 1 : 0;
        }
        branch.PhaseShiftUB = rs.m_PhaseShiftUB;
        branch.PhaseShiftLB = rs.m_PhaseShiftLB;
        branch.PhaseShiftMWUB = rs.m_PhaseShiftMWUB;
        branch.PhaseShiftMWLB = rs.m_PhaseShiftMWLB;
        branch.m_phaseShifterWithMWLimits = 0;
        branch.DCLineNumber = rs.m_DCLineNumber;
        branch.DCLineMWLevel = rs.m_DCLineMWLevel;
        branch.BusIDofRectifier = rs.m_BusIDofRectifier;
        branch.BusIDofInverter = rs.m_BusIDofInverter;
        branch.TariffFrom = rs.m_TariffFrom;
        branch.TariffTo = rs.m_TariffTo;
        branch.Penalty = rs.m_Penalty;
        branch.Cost = rs.m_Cost;
        keys.push_back(branch.BranchID);
        data->BranchV.push_back(std::move(branch));
    }
    rs.Close();
    data->m_branchCount = static_cast<int>(data->BranchV.size());
    // The keys must stay in step with BranchV, keys[i] being the BranchID of BranchV[i], because
    // the index built from them is used to address that vector.
    checked_read::CheckKeySpan("Branch", "BranchID", keys);
    BuildKeyIndex(keys, data->m_minBranchID, data->m_maxBranchID, data->m_branchIndex);

    // End buses and the branch lists of the buses.
    bool failed = false;
    // A bad end bus does not stop the loop, so one run logs all such branches. The branch stays in
    // BranchV, which keeps the positions already indexed valid.
    for (std::size_t i = 0; i < data->BranchV.size(); ++i) {
        Branch& branch = data->BranchV[i];
        if (branch.FromBus < data->m_minBusID || branch.FromBus > data->m_maxBusID || branch.ToBus < data->m_minBusID ||
            branch.ToBus > data->m_maxBusID) {
            LogQuiet("Error: Out of bound Bus ID for branch: From Bus ID " + std::to_string(branch.FromBus) +
                     " to Bus ID " + std::to_string(branch.ToBus));
            failed = true;
            continue;
        }
        branch.m_fromBusIndex = LookupKeyIndex(branch.FromBus, data->m_minBusID, data->m_maxBusID, data->m_busIndex);
        branch.m_toBusIndex = LookupKeyIndex(branch.ToBus, data->m_minBusID, data->m_maxBusID, data->m_busIndex);
        // The range test above catches IDs beyond the lowest and highest bus. This one catches
        // gaps between them, such as a bus left out by the bus filter.
        if (branch.m_fromBusIndex < 0 || branch.m_toBusIndex < 0) {
            LogQuiet("Error: Invalid bus index from Bus ID " + std::to_string(branch.FromBus) + " to Bus ID " +
                     std::to_string(branch.ToBus) + " from BusIndex " + std::to_string(branch.m_fromBusIndex) +
                     " To BusIndex " + std::to_string(branch.m_toBusIndex));
            failed = true;
            continue;
        }
        // Both end buses list the branch, so it can be found from either side. The lists hold
        // positions in BranchV, not BranchIDs.
        data->BusV[branch.m_fromBusIndex].m_branches.push_back(static_cast<int>(i));
        data->BusV[branch.m_toBusIndex].m_branches.push_back(static_cast<int>(i));
    }

    // Classification and the shifter and DC-line entries.
    data->m_acBranchList.clear();
    data->InternalShifterV.clear();
    data->ExternalShifterV.clear();
    data->InternalDCLineV.clear();
    data->ExternalDCLineV.clear();
    const double baseMVA = data->TQControl.m_baseMVA;
    const bool lossModel = data->TQControl.m_useLossModel;
    for (std::size_t i = 0; i < data->BranchV.size(); ++i) {
        Branch& branch = data->BranchV[i];
        // External needs both ends in external regions and internal needs neither. A tie line with
        // one end in each is neither of the two: m_external is 0, yet its shifter or DC line entry
        // goes to the external list.
        branch.m_external = (BusInExternalRegion(*data, branch.m_fromBusIndex) &&
                             BusInExternalRegion(*data, branch.m_toBusIndex)) ? 1 : 0;
        const bool internal = !BusInExternalRegion(*data, branch.m_fromBusIndex) &&
                              !BusInExternalRegion(*data, branch.m_toBusIndex);
        branch.m_dcLineEntry = -1;
        branch.m_phaseShifterEntry = -1;
        const int position = static_cast<int>(i);
        if (branch.DCLineNumber != 0) {
            branch.m_type = kBranchDCLine;
            // A DC line out of service keeps its type but has no entry, so m_dcLineEntry stays -1
            // and its ratings stay as read.
            if (!branch.Status) continue;
            if (internal) {
                DCLine line;
                line.m_branchIndex = position;
                line.m_cost = branch.Cost;
                // Toward zero; an angle of 101 or more counts as 101 before the
                // conversion, so that no value outside int is converted.
                const double angle = branch.Angle;
                int sections = angle >= 101.0 ? 101 : (angle > 0.0 ? static_cast<int>(angle) : 0);
                // For a DC line the Angle column carries the number of sections. An angle of 250
                // arrives here as 101 and is cut to 100 with a message, while exactly 100 passes
                // silently.
                if (sections > DCLine::kMaxSections) {
                    sections = DCLine::kMaxSections;
                    LogQuiet("The maximum number of HVDC sections is exceeded. Maximum = 100");
                } else if (sections <= 0) {
                    // An angle of 0.6 truncates to 0 and becomes 1 here, which also keeps the
                    // divisions by the section count below away from zero.
                    sections = 1;
                    LogQuiet("The number of HVDC sections is not set. Set to default = 1");
                }
                line.m_sections = static_cast<std::int16_t>(sections);
                // A level of 500 MW over 4 sections gives 125 MW in each.
                line.m_sectionMW = branch.DCLineMWLevel / static_cast<float>(sections);
                // The factors 1, 3, 5 and so on are the steps between consecutive squares, so the
                // sections rise like straight pieces of a quadratic curve. With X of 0.08 and 4
                // sections the values are 0.02, 0.06, 0.10 and 0.14. Without the loss model they
                // are all 0.
                for (int s = 0; s < sections; ++s)
                    line.m_sectionReactance[s] =
                        lossModel ? static_cast<float>(2 * s + 1) * branch.X / static_cast<float>(sections) : 0.0f;
                branch.m_dcLineEntry = static_cast<int>(data->InternalDCLineV.size());
                data->InternalDCLineV.push_back(line);
            } else {
                // An external line records just its branch position; cost and sections are not
                // filled in for it.
                DCLine line;
                line.m_branchIndex = position;
                branch.m_dcLineEntry = static_cast<int>(data->ExternalDCLineV.size());
                data->ExternalDCLineV.push_back(line);
            }
            // The DC level replaces all three ratings read from the table, for internal and
            // external lines alike.
            branch.RateA = branch.RateB = branch.RateC = branch.DCLineMWLevel;
            continue;
        }
        // The list takes each branch that is not a DC line, including phase shifters and branches
        // out of service. Code that walks it must look at Status and m_type itself.
        data->m_acBranchList.push_back(position);
        branch.m_type = kBranchAC;
        // Limits of 0 and 0 mean that the branch cannot shift. Limits of -30 and 0 still make it a
        // phase shifter, provided it is in service.
        if ((branch.PhaseShiftLB == 0.0f && branch.PhaseShiftUB == 0.0f) || !branch.Status) continue;
        if (branch.PhaseShiftUB >= branch.PhaseShiftLB) {
            branch.m_type = kBranchPhaseShifter;
            PhaseShifter shifter;
            shifter.m_branchIndex = position;
            if (internal) {
                // MW limits take effect only on a monitored shifter, and one limit other than zero
                // is enough.
                if ((branch.PhaseShiftMWLB != 0.0f || branch.PhaseShiftMWUB != 0.0f) && branch.m_monitored)
                    branch.m_phaseShifterWithMWLimits = 1;
                // The angle in radians over the reactance is the per-unit flow the shift causes:
                // 30 degrees with X of 0.1 gives about 5.24.
                shifter.m_angleFlow = static_cast<float>(branch.Angle * kPi / 180.0 / branch.X);
                // The divisor is the MW moved by one degree of shift. With X of 0.1 and a base of
                // 100 MVA it is about 17.45, so a Cost of 34.9 becomes about 2 per MW.
                shifter.m_costTerm = static_cast<float>(branch.Cost / ((kPi / 180.0) / branch.X * baseMVA));
                branch.m_phaseShifterEntry = static_cast<int>(data->InternalShifterV.size());
                data->InternalShifterV.push_back(shifter);
            } else {
                branch.m_phaseShifterEntry = static_cast<int>(data->ExternalShifterV.size());
                data->ExternalShifterV.push_back(shifter);
            }
        } else {
            // Reversed limits are only warned about: the branch stays an AC branch without a
            // shifter entry and the load goes on.
            LogWarning("PSUB < PSLB: From Bus " + std::to_string(branch.FromBus) + " To Bus " +
                       std::to_string(branch.ToBus) + " CKT " + branch.CKT);
        }
    }
    data->m_acBranchCount = static_cast<int>(data->m_acBranchList.size());
    data->m_internalShifterCount = static_cast<int>(data->InternalShifterV.size());
    data->m_externalShifterCount = static_cast<int>(data->ExternalShifterV.size());
    data->m_internalDCLineCount = static_cast<int>(data->InternalDCLineV.size());
    data->m_externalDCLineCount = static_cast<int>(data->ExternalDCLineV.size());

    // Parallel internal phase shifters.
    data->ParallelShifterV.clear();
    const auto& shifters = data->InternalShifterV;
    // Starting b after a visits each pair once. Writing the bound as a + 1 < size matters for an
    // empty list, where size - 1 would wrap around to a huge unsigned value.
    for (std::size_t a = 0; a + 1 < shifters.size(); ++a) {
        const Branch& first = data->BranchV[shifters[a].m_branchIndex];
        for (std::size_t b = a + 1; b < shifters.size(); ++b) {
            const Branch& second = data->BranchV[shifters[b].m_branchIndex];
            ParallelShifterPair pair;
            pair.m_first = static_cast<int>(a);
            pair.m_second = static_cast<int>(b);
            // The sign tells whether the two shifters are entered in the same direction (1) or
            // opposite ones (-1). The pair holds positions in InternalShifterV, and three shifters
            // side by side give three pairs.
            if (first.FromBus == second.FromBus && first.ToBus == second.ToBus) {
                pair.m_sign = 1.0f;
                data->ParallelShifterV.push_back(pair);
            } else if (first.FromBus == second.ToBus && first.ToBus == second.FromBus) {
                pair.m_sign = -1.0f;
                data->ParallelShifterV.push_back(pair);
            }
        }
    }
    data->m_parallelShifterCount = static_cast<int>(data->ParallelShifterV.size());

    // Comes after BranchV is final, as the rows are matched through m_nameKey and positions in it
    // are stored.
    if (GetBranchTemporalData(*this, data) != 0) return 1;
    LogInfo("Data extraction on network branch successful.");
    return failed ? 1 : 0;
}
