// Nomograms: the active nomograms, their items and their Temporal_Data.
#include <memory>
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/RstNomogram.h"
#include "engine/dbaccess/RstNomogramDetail.h"
#include "engine/dbaccess/TemporalDataRoll.h"
#include "engine/readers/ConstraintLookups.h"

namespace {

// Unit kinds passed to FindUnitByKey when an item is resolved. Reserve items search a shorter list
// than generator items, so a key can be valid for one and invalid for the other.
const std::vector<int> kGeneratorItemKinds = {1, 2, 3, 4, 5, 6, 8, 9};
const std::vector<int> kReserveItemKinds = {1, 2, 3, 4};

}  // namespace

// Loads the nomograms with an ID index, resolves each detail row to the position of the unit,
// interface, load or area it names, then reads the time-dependent limits. Those objects must
// already be loaded. An item that cannot be resolved is logged and left out, while a failed open
// or temporal read returns 1.
int DBReader::GetNomogram(TQData* data) {
    auto nomograms = std::make_unique<RstNomogram>(Database());
    auto details = std::make_unique<RstNomogramDetail>(Database());
    try {
        nomograms->Open();
        details->Open();
    } catch (const tq::db::DbError& e) {
        LogError(e.what());
        return 1;
    }
    data->m_nomogramCount = 0;
    const int count = GetRecordCount(*nomograms);
    const float baseMVA = data->TQControl.m_baseMVA;
    if (count > 0) {
        // The last row supplies the largest ID and the first row the smallest, which holds only if
        // the recordset is sorted by ascending ID.
        nomograms->MoveLast();
        data->m_nomogramCount = count;
        data->m_maxNomogramID = nomograms->m_ID;
        nomograms->MoveFirst();
        data->m_minNomogramID = nomograms->m_ID;
        // The range is checked before it is used to size the index below.
        checked_read::CheckKeyRange("NomogramList", "ID", data->m_minNomogramID, data->m_maxNomogramID);
        data->NomogramV.assign(static_cast<size_t>(count), Nomogram());
        // One index entry per ID in the range, with -1 for IDs that have no nomogram. IDs 5 to 9
        // need 5 entries, and ID 7 lands in entry 2. The subtraction is done in long long so that
        // a wide range cannot overflow int.
        data->m_nomogramIndexByID.assign(
            static_cast<size_t>(static_cast<long long>(data->m_maxNomogramID) - data->m_minNomogramID + 1), -1);
        for (int i = 0; i < count && !nomograms->IsEOF(); ++i, nomograms->MoveNext()) {
            Nomogram& n = data->NomogramV[static_cast<size_t>(i)];
            n.m_id = nomograms->m_ID;
            n.m_name = nomograms->m_Name;
            // Limits are divided by the system base, so 500 on a base of 100 becomes 5. The same
            // value goes into two fields; penalties are stored as read.
            n.m_c = n.m_cmtLimit = nomograms->m_C / baseMVA;
            n.m_c2 = n.m_dspLimit = nomograms->m_C2 / baseMVA;
            n.m_penalty = nomograms->m_Penalty;
            n.m_penalty2 = nomograms->m_Penalty2;
            n.m_itemCount = 0;
            data->m_nomogramIndexByID[static_cast<size_t>(n.m_id - data->m_minNomogramID)] = i;
        }
    }
    if (data->m_nomogramCount > 0) {
        for (; !details->IsEOF(); details->MoveNext()) {
            const int position =
                LookupKeyIndex(details->m_ID, data->m_minNomogramID, data->m_maxNomogramID, data->m_nomogramIndexByID);
            // Detail rows of a nomogram that was not loaded are skipped silently.
            if (position < 0) continue;
            Nomogram& n = data->NomogramV[static_cast<size_t>(position)];
            const int type = details->m_Type;
            const int itemID = details->m_ItemID;
            const std::string& itemName = details->m_ItemName;
            // This range check is what allows the default case below to treat the remaining type
            // as an area.
            if (type < kNomogramGenerator || type > kNomogramReserveUp) {
                LogWarning("Unknown element type in Nomogram: " + n.m_name + "\n");
                continue;
            }
            int index = -1;
            int kind = 0;
            const char* invalid = nullptr;
            switch (type) {
                case kNomogramGenerator:
                case kNomogramReserveDown:
                case kNomogramReserveUp: {
                    const UnitKeyRef unit = FindUnitByKey(*data, itemID,
                                                       type == kNomogramGenerator ? kGeneratorItemKinds : kReserveItemKinds);
                    index = unit.m_position;
                    // Reserve items store their unit kind plus 10, so kind 3 becomes 13 and can be
                    // told from a generator item of kind 3. Up and down reserve share the offset;
                    // the direction is kept in m_itemTypes.
                    kind = type == kNomogramGenerator ? unit.m_kind : 10 + unit.m_kind;
                    invalid = "Invalid generator '";
                    break;
                }
                case kNomogramInterface:
                    index = InterfacePosition(*data, itemID);
                    invalid = "Invalid Interface '";
                    break;
                case kNomogramLoadBus:
                    index = BusLoadPositionOfBus(*data, itemID);
                    invalid = "Invalid load '";
                    break;
                default:
                    index = LoadAreaPosition(*data, itemID);
                    invalid = "Invalid area '";
                    break;
            }
            if (index < 0) {
                LogWarning(std::string(invalid) + itemName + "' in Nomogram '" + n.m_name + "'. It may not be in-service.");
                continue;
            }
            // These five vectors run in parallel: entry i of each describes the same item, so they
            // must be extended together and m_itemCount must match their length.
            n.m_itemTypes.push_back(type);
            n.m_itemUnitKinds.push_back(kind);
            n.m_itemIDs.push_back(itemID);
            n.m_itemIndices.push_back(index);
            n.m_itemC.push_back(details->m_ItemC);
            ++n.m_itemCount;
        }
    }
    nomograms->Close();
    details->Close();
    // Runs last because it finds nomograms by name in the NomogramV filled above.
    if (GetNomogramTemporalData(data) != 0) return 1;
    LogInfo("Data extraction on nomogram successful.");
    return 0;
}

// Adds the NOMOGRAM rows of Temporal_Data to four series per nomogram and rolls them to the
// study's start year. No rows at all is a success; unknown names and attributes are logged and
// skipped.
int DBReader::GetNomogramTemporalData(TQData* data) {
    EngineRecordset rs(Database());
    rs.Open(std::string("SELECT Name, Date, Hour, Value, Attribute ") + "FROM Temporal_Data " +
            "Where Type = 'NOMOGRAM'" + "Order By Attribute, Name, Date, Hour");
    if (rs.IsEOF()) {
        rs.Close();
        return 0;
    }
    std::unordered_map<std::string, int> byName;
    // With duplicate names the first nomogram receives the rows, since emplace does not replace an
    // entry.
    for (size_t i = 0; i < data->NomogramV.size(); ++i) byName.emplace(data->NomogramV[i].m_name, static_cast<int>(i));
    const float baseMVA = data->TQControl.m_baseMVA;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string name = rs.GetFieldValue("Name").AsText();
        const auto found = byName.find(name);
        if (found == byName.end()) {
            LogQuiet("The nomogram in Temporal_Data table can not be found : " + name);
            continue;
        }
        Nomogram& n = data->NomogramV[static_cast<size_t>(found->second)];
        n.m_hasTemporalData = true;
        const std::string attribute = rs.GetFieldValue("Attribute").AsText();
        double value = rs.GetNumber("Value");
        TemporalDataSeries* series = nullptr;
        if (attribute == "CMTLIMIT") {
            series = &n.m_cmtLimitSeries;
            // Limit values get the same division by the base as the fixed limits in GetNomogram,
            // so the two can be compared directly. Penalty values are not scaled.
            value /= baseMVA;
        } else if (attribute == "DSPLIMIT") {
            series = &n.m_dspLimitSeries;
            value /= baseMVA;
        } else if (attribute == "CMT_PENALTY") {
            series = &n.m_cmtPenaltySeries;
        } else if (attribute == "DSP_PENALTY") {
            series = &n.m_dspPenaltySeries;
        } else {
            LogQuiet("The Attribute of NOMOGRAM can not be found in Temporal_Data table: " + attribute);
            continue;
        }
        series->push_back(MakeTemporalDataItem(rs.GetDateOrInvalid("Date"),
                                               static_cast<int>(rs.GetLong("Hour")), value));
    }
    rs.Close();
    const int year = data->TQControl.m_startDate.GetYear();
    for (Nomogram& n : data->NomogramV) {
        // Nomograms that no row matched are passed over; for the others, series that stayed empty
        // are rolled as well.
        if (!n.m_hasTemporalData) continue;
        for (TemporalDataSeries* s : {&n.m_cmtLimitSeries, &n.m_dspLimitSeries, &n.m_cmtPenaltySeries, &n.m_dspPenaltySeries})
            RollTemporalDataToYear(*s, year);
    }
    return 0;
}
