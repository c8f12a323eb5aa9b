// Contingencies: branch groups, the active contingencies with their outage
// elements, pickup buses and check lines, and the check lines' Temporal_Data.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstContCheckLines.h"
#include "engine/dbaccess/RstContOutages.h"
#include "engine/dbaccess/RstContingency.h"
#include "engine/dbaccess/TemporalDataRoll.h"
#include "engine/readers/ConstraintLookups.h"

// Loads contingencies and all that hangs on them. Branch groups come first, then the active
// contingencies are listed and indexed by ID, outage rows are resolved to units, branches and bus
// loads, and check lines are attached to the contingencies that still have an outage. Dated rating
// and cost changes are matched to the finished check lines at the end. Units, buses, loads,
// branches and interfaces must be loaded before, since rows are stored as positions in those
// lists.
int DBReader::GetBranchGroups(TQData* data) {
    data->BranchGroupV.clear();
    data->m_branchGroupIndexByID.clear();
    EngineRecordset ids(Database());
    ids.Open(std::string("SELECT DISTINCT ID ") + "FROM BranchGroup " + "Order By ID");
    for (; !ids.IsEOF(); ids.MoveNext()) {
        BranchGroup group;
        group.m_groupID = static_cast<int>(ids.GetLong("ID"));
        data->BranchGroupV.push_back(group);
    }
    ids.Close();
    // Maps each group ID to its position in BranchGroupV, so the vector must keep its order from
    // here on.
    for (size_t i = 0; i < data->BranchGroupV.size(); ++i)
        data->m_branchGroupIndexByID.emplace(data->BranchGroupV[i].m_groupID, static_cast<int>(i));
    if (data->BranchGroupV.empty()) return 0;
    // One walk over every row, grouped by ID and in BranchID order, in place of
    // one query per group.
    std::unordered_map<int, int> position(data->m_branchGroupIndexByID.begin(), data->m_branchGroupIndexByID.end());
    EngineRecordset rows(Database());
    rows.Open(std::string("SELECT Name, BranchID, ID ") + "FROM BranchGroup " + "Order By ID, BranchID");
    for (; !rows.IsEOF(); rows.MoveNext()) {
        const auto found = position.find(static_cast<int>(rows.GetLong("ID")));
        if (found == position.end()) continue;
        // A branch that is not loaded is left out of its group, so a group may end up with fewer
        // members than rows, or with none.
        const int branch = BranchPosition(*data, static_cast<int>(rows.GetLong("BranchID")));
        if (branch >= 0) data->BranchGroupV[static_cast<size_t>(found->second)].m_members.push_back(branch);
    }
    rows.Close();
    return 0;
}

namespace {

// The active contingencies, by ID and name.
constexpr const char* kActiveContingencies = "SELECT ID, Name FROM Contingency WHERE Active <> 0 ORDER BY ID";

// Kinds searched for an outaged unit, in this order.
const std::vector<int> kOutageUnitKinds = {1, 2, 3, 4, 5, 6, 8, 9};

// Reads the pickup buses of a contingency and normalises their weights.
void ReadPickupBuses(tq::db::Connection& database, TQData& data, Contingency& contingency) {
    EngineRecordset rs(database);
    rs.Open("SELECT * FROM ContingencyBusList Where ContingencyID= " + std::to_string(contingency.ID) +
            " Order By BusID");
    float sum = 0.0f;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int busID = static_cast<int>(rs.GetLong("BusID"));
        const int bus = BusPosition(data, busID);
        // Skipping ahead of the three pushes keeps IDs, positions and weights in step and leaves
        // the missing bus out of the sum.
        if (bus < 0) continue;
        const float weight = static_cast<float>(rs.GetNumber("Weight"));
        contingency.m_substituteBusIds.push_back(busID);
        contingency.m_substituteBuses.push_back(bus);
        contingency.m_substituteWeights.push_back(weight);
        sum += weight;
    }
    rs.Close();
    // Weights 1 and 3 become 0.25 and 0.75. The test for a positive sum avoids dividing by zero,
    // and in that case the weights stay as read.
    if (sum > 0.0f && std::fabs(sum - 1.0f) > 1e-6f)
        for (float& weight : contingency.m_substituteWeights) weight /= sum;
}

}  // namespace

// Opens all three recordsets before filling anything, so a missing table or an empty one is
// reported before the contingency list is built. The steps that follow depend on their order: the
// list and its index, the outages, the deactivation, the check lines, and finally the arrays sized
// by both.
int DBReader::GetContingency(TQData* data) {
    if (GetBranchGroups(data) != 0) {
        LogError("Failed to load branch group");
        return 1;
    }
    auto contingencies = std::make_unique<RstContingency>(Database());
    contingencies->m_strFilter = "Active <> 0";
    contingencies->m_strSort = "ID";
    try {
        contingencies->Open();
    } catch (const tq::db::DbError& e) {
        LogError(e.what());
        LogError("Failed to open recordset for Contingency");
        return 1;
    }
    data->m_contingencyCount = GetRecordCount(*contingencies);
    // A study without active contingencies is valid, so this returns 0 and the outage and check
    // line tables are not opened.
    if (data->m_contingencyCount == 0) {
        LogInfo("No active contingency defined.");
        contingencies->Close();
        return 0;
    }
    auto outages = std::make_unique<RstContOutages>(Database());
    try {
        outages->Open();
    } catch (const tq::db::DbError& e) {
        LogError(e.what());
        LogError("Failed to open recordset for Contingency outaged lines");
        return 1;
    }
    // Here an empty result is an error, because at least one active contingency exists and needs
    // something to take out.
    if (GetRecordCount(*outages) == 0) {
        outages->Close();
        // Name the contingency without rows and the rows whose contingency is not there.
        const std::string first = FirstRecordWithoutRow(Database(), kActiveContingencies, "ContingencyDefinition",
                                                        "ContingencyID");
        const std::string orphans = RowsMatchingNothing(Database(), "ContingencyDefinition", "ContingencyID",
                                                        "SELECT ID FROM Contingency WHERE Active <> 0",
                                                        "active contingency of table Contingency");
        LogError("Contingency Definition Table empty. Table ContingencyDefinition has no row for contingency " + first +
                 (orphans.empty() ? std::string(".") : "; " + orphans + "."));
        return 1;
    }
    auto checkLines = std::make_unique<RstContCheckLines>(Database());
    try {
        checkLines->Open();
    } catch (const tq::db::DbError& e) {
        LogError(e.what());
        LogError("Failed to open recordset for Contingency monitored lines");
        return 1;
    }
    // The same holds for check lines: active contingencies with nothing to monitor end the load.
    if (GetRecordCount(*checkLines) == 0) {
        checkLines->Close();
        const std::string first =
            FirstRecordWithoutRow(Database(), kActiveContingencies, "ContingencyCheckLines", "ContingencyID");
        LogError("Contingency Check Line Table empty. Table ContingencyCheckLines has no row for contingency " + first +
                 ".");
        return 1;
    }

    // B. The contingency list.
    contingencies->MoveLast();
    // The rows are sorted by ID, so the last one has the highest ID and the first one the lowest.
    // Going back to the first row also places the cursor for the loop that fills the list.
    data->m_maxContingencyID = contingencies->m_ID;
    contingencies->MoveFirst();
    data->m_minContingencyID = contingencies->m_ID;
    checked_read::CheckKeyRange("Contingency", "ID", data->m_minContingencyID, data->m_maxContingencyID);
    data->ContingencyV.assign(static_cast<size_t>(data->m_contingencyCount), Contingency());
    // Covers the whole ID range, with -1 marking gaps: IDs 5 to 12 need 8 slots. The subtraction
    // is done in long long, as the distance between two int values can exceed int.
    data->m_contingencyIndex.assign(
        static_cast<size_t>(static_cast<long long>(data->m_maxContingencyID) - data->m_minContingencyID + 1), -1);
    const float baseMVA = data->TQControl.m_baseMVA;
    for (int i = 0; i < data->m_contingencyCount && !contingencies->IsEOF(); ++i, contingencies->MoveNext()) {
        Contingency& c = data->ContingencyV[static_cast<size_t>(i)];
        c.ID = contingencies->m_ID;
        c.Name = contingencies->m_Name;
        c.m_active = contingencies->m_Active ? 1 : 0;
        c.m_commitment = contingencies->m_Commitment ? 1 : 0;
        c.m_dispatch = contingencies->m_Dispatch ? 1 : 0;
        // Converted to per unit on the system base: a limit of 250 on a base of 100 MVA is stored
        // as 2.5.
        c.MaxLimit = contingencies->m_MaxLimit / baseMVA;
        c.m_outageKinds = 0;
        // The slot is the ID less the lowest ID, so with a lowest ID of 5 contingency 7 uses slot
        // 2.
        data->m_contingencyIndex[static_cast<size_t>(c.ID - data->m_minContingencyID)] = i;
    }
    // Gives nullptr for an ID that is not an active contingency, which the callers use to skip the
    // row. The pointer leads into ContingencyV, so that vector must not grow while one is held.
    auto contingencyAt = [data](int id) -> Contingency* {
        const int position =
            LookupKeyIndex(id, data->m_minContingencyID, data->m_maxContingencyID, data->m_contingencyIndex);
        return position < 0 ? nullptr : &data->ContingencyV[static_cast<size_t>(position)];
    };

    // C. Outage rows.
    for (; !outages->IsEOF(); outages->MoveNext()) {
        Contingency* c = contingencyAt(outages->m_ContingencyID);
        if (c == nullptr) continue;
        const int type = outages->m_OutageType;
        // The types 1, 2 and 4 are separate bits, so a contingency with unit and load outages ends
        // with 5. The bit is set before the element is looked up and so records the kinds named,
        // not those resolved.
        c->m_outageKinds |= type;
        if (!c->m_active) continue;
        const int element = outages->m_BranchID;
        if (type == 1) {
            const UnitKeyRef unit = FindUnitByKey(*data, element, kOutageUnitKinds);
            if (!unit.Found()) {
                LogQuiet("Generator Key " + std::to_string(element) + "in contingency " + c->Name + "  is not valid!");
                continue;
            }
            // The six unit lists grow together, and one position describes the same outaged unit
            // in all of them. Loss and excess start at zero.
            c->m_outagedUnitValue.push_back(element);
            c->m_outagedUnitKind.push_back(unit.m_kind);
            c->m_outagedUnitIndex.push_back(unit.m_position);
            c->m_outagedUnitBus.push_back(BusPosition(*data, unit.m_busID));
            c->m_outagedUnitLoss.push_back(0.0f);
            c->m_outagedUnitExcess.push_back(0.0f);
            // Pickup buses matter only once a unit is lost, so they are read at the first valid
            // unit outage. The test for an empty list keeps a second unit from adding the same
            // buses again.
            if (c->m_substituteBusIds.empty()) ReadPickupBuses(Database(), *data, *c);
        } else if (type == 2) {
            const int branch = BranchPosition(*data, element);
            if (branch < 0) {
                LogQuiet("Branch Outage ID " + std::to_string(element) + "in contingency " + c->Name + " is not valid!");
                continue;
            }
            // A branch already out of service cannot be lost again, so it does not count as an
            // outage.
            if (data->BranchV[static_cast<size_t>(branch)].Status == 0) continue;
            c->m_outagedBranchIds.push_back(element);
            c->m_outagedBranches.push_back(branch);
        } else if (type == 4) {
            const int bus = BusPosition(*data, element);
            if (bus < 0) {
                LogQuiet("Bus Load ID " + std::to_string(element) + "in contingency " + c->Name + " is not valid!");
                continue;
            }
            // For a load outage the BranchID column holds the bus, and LoadID picks the load at
            // that bus. A load that is not found is skipped without a message.
            const int load = FindBusLoad(*data, element, outages->m_LoadID);
            if (load < 0) continue;
            c->m_droppedLoadBus.push_back(bus);
            c->m_droppedLoadPos.push_back(load);
            // Marks the load itself as well as the contingency, and the flag below tells the rest
            // of the program that such outages exist.
            MarkBusLoadContingencyOutage(*data, load);
            data->m_hasContingencyLoadOutage = true;
        }
    }
    outages->Close();

    // D. Deactivation and check lines.
    for (Contingency& c : data->ContingencyV)
        if (!c.HasOutage()) c.m_active = 0;
    // Contingencies left without an outage were deactivated just above. That has to come before
    // this loop, which then passes over their check lines.
    for (; !checkLines->IsEOF(); checkLines->MoveNext()) {
        Contingency* c = contingencyAt(checkLines->m_ContingencyID);
        if (c == nullptr || !c->m_active) continue;
        const int id = checkLines->m_BranchID;
        ContingencyCheckLine line;
        line.m_selected = 1;
        line.Rating = checkLines->m_Rating;
        // The sign of the ID separates two cases of a branch line: zero and above is a BranchID,
        // below zero is a branch group, so -7 stands for group 7.
        if (checkLines->m_CheckLineType == kCheckLineBranch && id >= 0) {
            const int branch = BranchPosition(*data, id);
            if (branch < 0 || data->BranchV[static_cast<size_t>(branch)].Status == 0) continue;
            bool outaged = false;
            // A branch taken out by the contingency carries no flow in it, so there is nothing to
            // check. This needs the outage rows to be complete.
            for (int b : c->m_outagedBranches) outaged = outaged || b == branch;
            if (outaged) continue;
            line.m_elementIndex = branch;
            line.CheckLineType = kCheckLineBranch;
        } else if (checkLines->m_CheckLineType == kCheckLineBranch) {
            line.m_elementIndex = 0;   // branch group -id, resolved by the network model
            line.CheckLineType = kCheckLineBranch;
        } else if (checkLines->m_CheckLineType == kCheckLineInterface) {
            // For this type the same column holds an interface ID and not a branch.
            const int itf = InterfacePosition(*data, id);
            if (itf < 0) continue;
            line.m_elementIndex = itf;
            line.CheckLineType = kCheckLineInterface;
        } else {
            continue;
        }
        // Pushed together so that one position gives both the ID and the line. The Temporal_Data
        // step relies on this to recognise group lines by their negative ID.
        c->m_checkLineIds.push_back(id);
        c->m_checkLines.push_back(std::move(line));
    }
    checkLines->Close();
    contingencies->Close();

    // E. Closing steps.
    for (Contingency& c : data->ContingencyV) {
        // One row for each check line and one column for each outaged unit, all zero: 3 lines and
        // 2 units give 3 rows of 2. The sizes are final only after both loops above.
        if (c.GeneratorOutageCount() > 0)
            c.m_unitOutageFactors.assign(static_cast<size_t>(c.CheckLineCount()),
                                         std::vector<float>(static_cast<size_t>(c.GeneratorOutageCount()), 0.0f));
    }
    // Must follow the check lines, whose names are built from the elements resolved there.
    if (GetContingencyTemporalData(data) != 0) return 1;
    LogInfo("Data extraction on contingency successful.");
    return 0;
}

// Builds a name for each check line, matches the rows by that text and appends their values to the
// rating or cost series. Rows with an unknown name or attribute are logged and dropped without
// failing the load.
int DBReader::GetContingencyTemporalData(TQData* data) {
    EngineRecordset rs(Database());
    rs.Open(std::string("SELECT Name, Date, Hour, Value, Attribute ") + "FROM Temporal_Data " +
            "Where Type = 'CONTINGENCY'" + "Order By Attribute, Name, Date, Hour");
    if (rs.IsEOF()) {
        rs.Close();
        return 0;
    }
    // Name text of every check line -> (contingency, check line) of the first
    // in search order. Check lines on a branch group have no branch of their
    // own and so no name; rows never name them.
    std::unordered_map<std::string, std::pair<int, int>> byName;
    // Two int values of at most 11 characters, two underscores and the terminator need 25 bytes,
    // so the text is not cut. The circuit is appended outside the buffer because its length is
    // open.
    char buffer[64];
    for (size_t ci = 0; ci < data->ContingencyV.size(); ++ci) {
        const Contingency& c = data->ContingencyV[ci];
        for (size_t li = 0; li < c.m_checkLines.size(); ++li) {
            const ContingencyCheckLine& line = c.m_checkLines[li];
            std::string name;
            if (line.CheckLineType == kCheckLineBranch) {
                // A group line stores 0 as its element index, so without this test it would take
                // the name of the first branch.
                if (li < c.m_checkLineIds.size() && c.m_checkLineIds[li] < 0) continue;
                if (line.m_elementIndex < 0 || line.m_elementIndex >= static_cast<int>(data->BranchV.size())) continue;
                const Branch& b = data->BranchV[static_cast<size_t>(line.m_elementIndex)];
                std::snprintf(buffer, sizeof buffer, "%d_%d_", b.FromBus, b.ToBus);
                // The two kinds are named differently. For a contingency C1, the branch from 101
                // to 205 with circuit 1 gives "C1: 101_205_1", while an interface named West gives
                // "C1_West".
                name = c.Name + ": " + buffer + b.CKT;
            } else if (line.CheckLineType == kCheckLineInterface) {
                if (line.m_elementIndex < 0 || line.m_elementIndex >= static_cast<int>(data->InterfaceV.size())) continue;
                name = c.Name + "_" + data->InterfaceV[static_cast<size_t>(line.m_elementIndex)].m_interfaceName;
            } else {
                continue;
            }
            // emplace keeps the first entry, so when two check lines share a name the rows go to
            // the earlier one.
            byName.emplace(std::move(name), std::make_pair(static_cast<int>(ci), static_cast<int>(li)));
        }
    }
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string name = rs.GetFieldValue("Name").AsText();
        const auto found = byName.find(name);
        if (found == byName.end()) {
            LogQuiet("The CONTINGENCY in Temporal_Data table can not be found : " + name);
            continue;
        }
        ContingencyCheckLine& line = data->ContingencyV[static_cast<size_t>(found->second.first)]
                                         .m_checkLines[static_cast<size_t>(found->second.second)];
        // Set before the attribute is examined, so a line can carry the flag with both series
        // empty.
        line.m_hasTemporalData = 1;
        const std::string attribute = rs.GetFieldValue("Attribute").AsText();
        TemporalDataItem item = MakeTemporalDataItem(rs.GetDateOrInvalid("Date"),
                                                     static_cast<int>(rs.GetLong("Hour")),
                                                     rs.GetNumber("Value"));
        if (attribute == "RATING")
            line.m_ratingSeries.push_back(std::move(item));
        else if (attribute == "OVER_LOAD_COST")
            line.m_overLoadCostSeries.push_back(std::move(item));
        else
            LogQuiet("The Attribute of CONTINGENCY can not be found in Temporal_Data table: " + attribute);
    }
    rs.Close();
    // Done after all rows are in, so each series is rolled once and as a whole to the year in
    // which the study starts.
    const int year = data->TQControl.m_startDate.GetYear();
    for (Contingency& c : data->ContingencyV) {
        for (ContingencyCheckLine& line : c.m_checkLines) {
            if (!line.m_hasTemporalData) continue;
            RollTemporalDataToYear(line.m_ratingSeries, year);
            RollTemporalDataToYear(line.m_overLoadCostSeries, year);
        }
    }
    return 0;
}
