// Wheeling charges: the charges, their side definitions, the tier interfaces
// built from them and their Temporal_Data.
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstWheelingCharge.h"
#include "engine/dbaccess/TemporalDataRoll.h"
#include "engine/readers/ConstraintLookups.h"
#include "engine/readers/WheelingChargeInterfaces.h"

// Loads wheeling charges and turns them into interfaces with limits and penalties.
// GetWheelingCharge fills WheelingChargeV and an index by ID, through which
// GetWheelingChargeDefinition attaches the area and region sides. BuildWheelingChargeInterfaces
// then works on memory alone: it counts tiers, resolves the sides to load areas, collects the
// branches between them and appends one interface per tier, so charges, definitions, buses and
// branches have to be in place first. GetWheelingTemporalData needs only the loaded charges and
// the control data; it adds dated series by charge name and rolls them to the start year.
int DBReader::GetWheelingCharge(TQData* data) {
    auto rs = std::make_unique<RstWheelingCharge>(Database());
    if (!OpenRecordsetReported(*rs)) return 1;
    const int count = GetRecordCount(*rs);
    // An empty table counts as success and leaves the charge fields of data as they were. The
    // moves to the last and first row below need at least one row.
    if (count == 0) {
        rs->Close();
        return 0;
    }
    // The IDs at the two ends are the largest and smallest only if the recordset is sorted by ID;
    // the index below depends on that.
    rs->MoveLast();
    data->m_wheelingChargeCount = count;
    data->m_maxWheelingChargeID = rs->m_ID;
    rs->MoveFirst();
    data->m_minWheelingChargeID = rs->m_ID;
    // The range is checked before it is used as a size, because the index takes one slot for every
    // ID between the two ends.
    checked_read::CheckKeyRange("WheelingCharge", "ID", data->m_minWheelingChargeID, data->m_maxWheelingChargeID);
    data->WheelingChargeV.assign(static_cast<size_t>(count), WheelingCharge());
    // IDs 3, 5 and 9 give 9 - 3 + 1 = 7 slots, with positions 0, 1 and 2 in slots 0, 2 and 6 and
    // -1 in the gaps. The difference is taken as long long so that it cannot overflow int.
    data->m_wheelingChargeIndexByID.assign(
        static_cast<size_t>(static_cast<long long>(data->m_maxWheelingChargeID) - data->m_minWheelingChargeID + 1), -1);
    // Bounded by both the count and the end of the rows: the vector is already sized, so no row
    // may go past it.
    for (int i = 0; i < count && !rs->IsEOF(); ++i, rs->MoveNext()) {
        WheelingCharge& charge = data->WheelingChargeV[static_cast<size_t>(i)];
        charge.m_id = rs->m_ID;
        charge.m_name = rs->m_Name;
        charge.m_forwardTariff = rs->m_ForwardTariff;
        charge.m_backwardTariff = rs->m_BackwardTariff;
        charge.m_dispatch = rs->m_Dispatch;
        charge.m_commitment = rs->m_Commitment;
        charge.m_forwardMW2 = rs->m_ForwardMW2;
        charge.m_backwardMW2 = rs->m_BackwardMW2;
        charge.m_forwardTariff2 = rs->m_ForwardTariff2;
        charge.m_backwardTariff2 = rs->m_BackwardTariff2;
        charge.m_forwardMW3 = rs->m_ForwardMW3;
        charge.m_backwardMW3 = rs->m_BackwardMW3;
        charge.m_forwardTariff3 = rs->m_ForwardTariff3;
        charge.m_backwardTariff3 = rs->m_BackwardTariff3;
        charge.m_ifExempt = rs->m_IfExempt;
        data->m_wheelingChargeIndexByID[static_cast<size_t>(rs->m_ID - data->m_minWheelingChargeID)] = i;
    }
    rs->Close();
    return 0;
}

int DBReader::GetWheelingChargeDefinition(TQData* data) {
    EngineRecordset rs(Database());
    if (!OpenRecordsetReported(rs, std::string("Select * From WheelingChargeDefinition ") + "Order By ID")) return 1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int position = LookupKeyIndex(static_cast<int>(rs.GetLong("ID")),
                                            data->m_minWheelingChargeID, data->m_maxWheelingChargeID,
                                            data->m_wheelingChargeIndexByID);
        // A definition whose ID belongs to no loaded charge is skipped.
        if (position < 0) continue;
        WheelingCharge& charge = data->WheelingChargeV[static_cast<size_t>(position)];
        // Type and ID are pushed as a pair; BuildWheelingChargeInterfaces reads both lists with
        // the same subscript.
        charge.m_areaRegionTypes.push_back(static_cast<int>(rs.GetLong("Type")));
        charge.m_areaRegionIDs.push_back(static_cast<int>(rs.GetLong("AreaRegionID")));
    }
    rs.Close();
    return 0;
}

namespace {

// Tests the size and not the sign, so -0.5 counts as set while 0.0000005 counts as zero.
bool IsSet(float value) { return std::fabs(value) > 1e-6f; }

// Keeps the three branch lists in step with m_branchCount. Direction is 1 for a branch that runs
// from the from side to the to side, and -1 for one that runs the other way.
void AppendTie(WheelingCharge& charge, const Branch& branch, int position, float direction) {
    charge.m_branchIDs.push_back(branch.BranchID);
    charge.m_branchIndices.push_back(position);
    charge.m_branchDirections.push_back(direction);
    ++charge.m_branchCount;
}

// Appends the interface of one tier, 1 to 3, under a new ID one above the highest so far, and
// links charge and interface both ways. The tie branches must be complete by now, because their
// lists are copied.
void AppendTierInterface(TQData& data, int chargePosition, int tier) {
    WheelingCharge& charge = data.WheelingChargeV[static_cast<size_t>(chargePosition)];
    const int position = static_cast<int>(data.InterfaceV.size());
    const int id = data.m_maxInterfaceID + 1;
    ++data.m_interfaceCount;
    data.InterfaceV.emplace_back();
    data.m_maxInterfaceID = id;
    // With no interface indexed yet, the new ID becomes the lower end as well, so the index starts
    // at slot 0.
    if (data.m_interfaceIndexByID.empty()) data.m_minInterfaceID = id;
    // With IDs 10 to 14 in use, the new ID 15 grows the index to 6 slots and its position goes
    // into slot 5.
    data.m_interfaceIndexByID.resize(static_cast<size_t>(data.m_maxInterfaceID - data.m_minInterfaceID + 1), -1);
    data.m_interfaceIndexByID[static_cast<size_t>(id - data.m_minInterfaceID)] = position;
    charge.m_tierInterfaces[tier - 1] = position;

    // Valid only until InterfaceV grows again, so it must be taken after emplace_back and not kept
    // beyond this call.
    Interface& itf = data.InterfaceV.back();
    itf.m_interfaceID = id;
    itf.m_interfaceName = charge.m_name + "_" + std::to_string(tier);
    itf.m_wheelingChargeIndex = chargePosition;
    itf.m_ifExempt = charge.m_ifExempt;
    itf.m_commitment = charge.m_commitment;
    itf.m_dispatch = charge.m_dispatch;
    itf.m_hasTemporalData = false;
    itf.m_branchCount = charge.m_branchCount;
    itf.m_branchIDs = charge.m_branchIDs;
    itf.m_branchIndices = charge.m_branchIndices;
    itf.m_branchDirections = charge.m_branchDirections;
    // Each branch weighs 1; the sign of its flow is held in the directions.
    itf.m_branchCoefficients.assign(static_cast<size_t>(charge.m_branchCount), 1.0f);

    // Tier 1 is limited to almost zero flow either way, and higher tiers widen that by the MW
    // steps, whose sign in the table does not matter. Forward steps of 100 and 50 give maximum
    // limits of 0.001, 100.001 and 150.001. Tariffs add up in the same way: 2, 1 and 3 give
    // penalties of 2, 3 and 6.
    double maxLimit = 0.001;
    double minLimit = -0.001;
    float forward = charge.m_forwardTariff;
    float backward = charge.m_backwardTariff;
    if (tier >= 2) {
        maxLimit = std::fabs(static_cast<double>(charge.m_forwardMW2)) + 0.001;
        minLimit = -0.001 - std::fabs(static_cast<double>(charge.m_backwardMW2));
        forward += charge.m_forwardTariff2;
        backward += charge.m_backwardTariff2;
    }
    if (tier >= 3) {
        maxLimit += std::fabs(static_cast<double>(charge.m_forwardMW3));
        minLimit -= std::fabs(static_cast<double>(charge.m_backwardMW3));
        forward += charge.m_forwardTariff3;
        backward += charge.m_backwardTariff3;
    }
    itf.m_penaltyForward = forward;
    itf.m_penaltyBackward = backward;
    InterfaceLimitRow maxRow, minRow;
    // The limit does not vary by month, so one row with twelve equal values is enough for each
    // direction.
    for (int m = 0; m < 12; ++m) {
        maxRow.m_values[m] = static_cast<float>(maxLimit);
        minRow.m_values[m] = static_cast<float>(minLimit);
    }
    itf.m_monthlyMaxLimits.assign(1, maxRow);
    itf.m_monthlyMinLimits.assign(1, minRow);
}

}  // namespace

// Runs as separate passes over all charges, each using the results of the one before: tiers,
// sides, ties, interfaces. It returns 0 in every case.
int BuildWheelingChargeInterfaces(TQData* data) {
    const int chargeCount = static_cast<int>(data->WheelingChargeV.size());
    // Tier counts.
    for (WheelingCharge& c : data->WheelingChargeV) {
        c.m_tierCount = 0;
        // Without a first-tier tariff the charge keeps 0 tiers, whatever its later tiers hold, and
        // the passes below skip it.
        if (!IsSet(c.m_forwardTariff) && !IsSet(c.m_backwardTariff)) continue;
        c.m_tierCount = 1;
        // Tiers count without gaps: values for tier 3 are looked at only when something of tier 2
        // is set.
        if (IsSet(c.m_forwardMW2) || IsSet(c.m_backwardMW2) || IsSet(c.m_forwardTariff2) || IsSet(c.m_backwardTariff2)) {
            c.m_tierCount = 2;
            if (IsSet(c.m_forwardMW3) || IsSet(c.m_backwardMW3) || IsSet(c.m_forwardTariff3) ||
                IsSet(c.m_backwardTariff3))
                c.m_tierCount = 3;
        }
    }
    // Sides.
    for (WheelingCharge& c : data->WheelingChargeV) {
        if (c.m_tierCount <= 0) continue;
        c.m_fromAreas.clear();
        c.m_toAreas.clear();
        for (size_t d = 0; d < c.m_areaRegionTypes.size(); ++d) {
            const int type = c.m_areaRegionTypes[d];
            const int id = c.m_areaRegionIDs[d];
            std::vector<int>* side = (type == kWheelingFromRegion || type == kWheelingFromArea) ? &c.m_fromAreas
                                     : (type == kWheelingToRegion || type == kWheelingToArea) ? &c.m_toAreas
                                                                                               : nullptr;
            // Definition types other than the four known ones belong to neither side and are
            // ignored.
            if (side == nullptr) continue;
            if (type == kWheelingFromRegion || type == kWheelingToRegion) {
                // A region stands for all the load areas that RegionLoadAreas lists for it, so
                // both kinds of definition end up as area positions.
                const std::vector<int> areas = RegionLoadAreas(*data, id);
                side->insert(side->end(), areas.begin(), areas.end());
            } else {
                const int area = LoadAreaPosition(*data, id);
                if (area >= 0) side->push_back(area);
            }
        }
        c.m_fromAreaCount = static_cast<int>(c.m_fromAreas.size());
        c.m_toAreaCount = static_cast<int>(c.m_toAreas.size());
    }
    // Tie branches: the load areas of each branch's end buses, compared by
    // LoadAreaID.
    std::vector<int> fromAreaID(data->BranchV.size(), -1), toAreaID(data->BranchV.size(), -1);
    // A bus index outside BusV yields -1 instead of reading past the vector.
    auto busAreaID = [data](int busIndex) {
        return busIndex >= 0 && busIndex < static_cast<int>(data->BusV.size())
                   ? data->BusV[static_cast<size_t>(busIndex)].LoadAreaID
                   : -1;
    };
    // Worked out once per branch, because the loops below visit each branch again for every pair
    // of areas.
    for (size_t b = 0; b < data->BranchV.size(); ++b) {
        fromAreaID[b] = busAreaID(data->BranchV[b].m_fromBusIndex);
        toAreaID[b] = busAreaID(data->BranchV[b].m_toBusIndex);
    }
    for (WheelingCharge& c : data->WheelingChargeV) {
        // A tie needs an area on both sides; a charge with one side empty gets no branches and so
        // no interfaces.
        if (c.m_tierCount <= 0 || c.m_fromAreaCount < 1 || c.m_toAreaCount < 1) continue;
        for (int from : c.m_fromAreas) {
            const int f = LoadAreaIDAt(*data, from);
            for (int to : c.m_toAreas) {
                const int t = LoadAreaIDAt(*data, to);
                for (size_t b = 0; b < data->BranchV.size(); ++b) {
                    // For a charge from area 1 to area 2, a branch from 1 to 2 is added with 1 and
                    // a branch from 2 to 1 with -1.
                    if (fromAreaID[b] == f && toAreaID[b] == t) AppendTie(c, data->BranchV[b], static_cast<int>(b), 1.0f);
                    if (fromAreaID[b] == t && toAreaID[b] == f) AppendTie(c, data->BranchV[b], static_cast<int>(b), -1.0f);
                }
            }
        }
    }
    // Tier interfaces.
    for (int i = 0; i < chargeCount; ++i) {
        // This reference stays valid through the tier loop, since AppendTierInterface grows
        // InterfaceV and not WheelingChargeV.
        const WheelingCharge& c = data->WheelingChargeV[static_cast<size_t>(i)];
        if (c.m_tierCount < 1 || c.m_branchCount <= 0) continue;
        const int tiers = c.m_tierCount;
        for (int tier = 1; tier <= tiers; ++tier) AppendTierInterface(*data, i, tier);
    }
    return 0;
}

int DBReader::GetWheelingTemporalData(TQData* data) {
    EngineRecordset rs(Database());
    // Sorting by date and hour within each attribute and name means every series is filled in time
    // order.
    rs.Open(std::string("SELECT Name, Date, Hour, Value, Attribute ") + "FROM Temporal_Data " +
            "Where Type = 'WHEELING'" + "Order By Attribute, Name, Date, Hour");
    if (rs.IsEOF()) {
        rs.Close();
        return 0;
    }
    std::unordered_map<std::string, int> byName;
    // If two charges share a name, the first one receives the rows, as emplace does not replace an
    // entry.
    for (size_t i = 0; i < data->WheelingChargeV.size(); ++i)
        byName.emplace(data->WheelingChargeV[i].m_name, static_cast<int>(i));
    const float baseMVA = data->TQControl.m_baseMVA;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string name = rs.GetFieldValue("Name").AsText();
        const auto found = byName.find(name);
        if (found == byName.end()) {
            LogQuiet("The wheeling charge in Temporal_Data table can not be found : " + name);
            continue;
        }
        WheelingCharge& c = data->WheelingChargeV[static_cast<size_t>(found->second)];
        // Set as soon as the name matches, before the attribute is known, so the flag alone does
        // not prove that a series has entries.
        c.m_hasTemporalData = true;
        const std::string attribute = rs.GetFieldValue("Attribute").AsText();
        // Ties an attribute name to the series member it fills and says whether its values are
        // divided by the base MVA.
        struct Keyword {
            const char* m_name;
            TemporalDataSeries WheelingCharge::*m_series;
            bool m_perUnit;
        };
        static const Keyword kKeywords[] = {
            {"FORWARD_TARIFF", &WheelingCharge::m_forwardTariffSeries, false},
            {"BACKWARD_TARIFF", &WheelingCharge::m_backwardTariffSeries, false},
            {"FORWARD_MW_2", &WheelingCharge::m_forwardMW2Series, true},
            {"BACKWARD_MW_2", &WheelingCharge::m_backwardMW2Series, true},
            {"FORWARD_TARIFF_2", &WheelingCharge::m_forwardTariff2Series, false},
            {"BACKWARD_TARIFF_2", &WheelingCharge::m_backwardTariff2Series, false},
            {"FORWARD_MW_3", &WheelingCharge::m_forwardMW3Series, true},
            {"BACKWARD_MW_3", &WheelingCharge::m_backwardMW3Series, true},
            {"FORWARD_TARIFF_3", &WheelingCharge::m_forwardTariff3Series, false},
            {"BACKWARD_TARIFF_3", &WheelingCharge::m_backwardTariff3Series, false},
        };
        const Keyword* keyword = nullptr;
        for (const Keyword& k : kKeywords) {
            // The match is exact and regards case, so FORWARD_TARIFF does not catch
            // FORWARD_TARIFF_2.
            if (attribute == k.m_name) {
                keyword = &k;
                break;
            }
        }
        if (keyword == nullptr) {
            LogQuiet("The Attribute can not be found in Temporal_Data table: " + attribute);
            continue;
        }
        double value = rs.GetNumber("Value");
        // MW steps are stored per unit: 200 MW on a base of 100 becomes 2. Tariffs are stored
        // unchanged.
        if (keyword->m_perUnit) value /= baseMVA;
        (c.*(keyword->m_series))
            .push_back(MakeTemporalDataItem(rs.GetDateOrInvalid("Date"),
                                            static_cast<int>(rs.GetLong("Hour")), value));
    }
    rs.Close();
    // Rolling waits until all rows are in, so each series is handled once and as a whole.
    const int year = data->TQControl.m_startDate.GetYear();
    for (WheelingCharge& c : data->WheelingChargeV) {
        if (!c.m_hasTemporalData) continue;
        for (TemporalDataSeries* s :
             {&c.m_forwardTariffSeries, &c.m_backwardTariffSeries, &c.m_forwardMW2Series, &c.m_backwardMW2Series,
              &c.m_forwardTariff2Series, &c.m_backwardTariff2Series, &c.m_forwardMW3Series, &c.m_backwardMW3Series,
              &c.m_forwardTariff3Series, &c.m_backwardTariff3Series})
            RollTemporalDataToYear(*s, year);
    }
    return 0;
}
