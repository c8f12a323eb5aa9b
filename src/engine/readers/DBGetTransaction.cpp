// Transactions: multi-market transactions between regions and internal
// point-to-point transactions between generator and load groups.
#include <memory>
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstTransaction.h"
#include "engine/readers/ConstraintLookups.h"

namespace {

// 00:00 of the day of `dateTime`; not valid when the day does not convert.
OleDateTime DayStart(const OleDateTime& dateTime) {
    // The round trip through CalendarDate is what drops the time of day: 14:30 on a given day
    // comes back as 00:00 of that same day.
    CalendarDate day;
    day.SetFromOleDateTime(dateTime);
    // A negative year is the sign of a failed conversion, so it is tested before the day is turned
    // back into a date.
    if (day.GetYear() < 0) return OleDateTime::Invalid();
    return day.ToOleDateTime();
}

}  // namespace

// Returns 1 when the table cannot be opened. The old list is cleared only after a successful open,
// so a failure leaves the earlier transactions and their count in place.
int DBReader::GetTransMM(TQData* data) {
    auto rs = std::make_unique<RstTransaction>(Database());
    if (!OpenRecordsetReported(*rs)) return 1;
    data->MultiMarketTransactionV.clear();
    for (; !rs->IsEOF(); rs->MoveNext()) {
        MultiMarketTransaction t;
        t.m_transName = rs->m_TransName;
        // Both region IDs are resolved against what data already holds, so the regions have to be
        // loaded before this runs.
        t.m_fromRegion = RegionPosition(*data, rs->m_FromRegionID);
        t.m_toRegion = RegionPosition(*data, rs->m_ToRegionID);
        // These dates are copied as the recordset gives them, unlike those of the internal
        // transactions, which pass through DayStart.
        t.m_beginDate = rs->m_BeginDate;
        t.m_beginHour = rs->m_BeginHour;
        t.m_endDate = rs->m_EndDate;
        t.m_endHour = rs->m_EndHour;
        t.m_amountMin = rs->m_AmountMin;
        t.m_amountMax = rs->m_AmountMax;
        t.m_contractPrice = rs->m_ContractPrice;
        t.m_wheelingCharge = rs->m_WheelingCharge;
        data->MultiMarketTransactionV.push_back(std::move(t));
    }
    rs->Close();
    // Taken from the finished vector, so count and list agree, and an empty table gives 0.
    data->m_multiMarketTransactionCount = static_cast<int>(data->MultiMarketTransactionV.size());
    LogInfo("Data extraction on multi-market transaction successful.");
    return 0;
}

// The order of the five calls matters. Members are attached to groups that the definition readers
// have created, and the transactions, read last, store positions in both group lists. The chain
// stops at the first failure, so later readers do not run and their lists keep what they held.
int DBReader::GetTransInternalP2P(TQData* data) {
    // A table that cannot be opened ends the load (its error text logged).
    if (GetTransGenGroupDef(data) != 0 || GetTransGenGroup(data) != 0 || GetTransLoadGroupDef(data) != 0 ||
        GetTransLoadGroup(data) != 0 || GetTransInternalP2PList(data) != 0)
        return 1;
    LogInfo("Data extraction on Internal Transactions successful.");
    return 0;
}

// Clears the list before opening the table, so a failed open leaves no groups. The members stay
// empty until GetTransGenGroup fills them.
int DBReader::GetTransGenGroupDef(TQData* data) {
    data->TransGenGroupV.clear();
    EngineRecordset rs(Database());
    if (!OpenRecordsetReported(rs, "Select * FROM TransInternalP2P_GenGroup_Def ORDER BY GenGroupID")) return 1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        TransGenGroup group;
        group.m_genGroupID = static_cast<int>(rs.GetLong("GenGroupID"));
        group.m_genGroupName = rs.GetFieldValue("GenGroupName").AsText();
        data->TransGenGroupV.push_back(std::move(group));
    }
    rs.Close();
    return 0;
}

int DBReader::GetTransGenGroup(TQData* data) {
    EngineRecordset rs(Database());
    // The inner join drops members whose generator has no row in Generator, and the status test
    // drops those with status 0 or null.
    if (!OpenRecordsetReported(rs, std::string("SELECT TGG.GenGroupID, TGG.GeneratorKey, Generator.GeneratorType ") +
                                       " FROM (TransInternalP2P_GenGroup AS TGG " +
                                       " INNER JOIN Generator ON TGG.GeneratorKey=Generator.GeneratorKey) " +
                                       " WHERE Generator.ServiceStatus <> 0 " + " ORDER BY TGG.GenGroupID, TGG.GeneratorKey"))
        return 1;
    // Members go to the first group of an ID.
    std::unordered_map<int, int> firstGroup;
    // emplace keeps an entry that is already there. With group IDs 5, 5, 7 at positions 0, 1, 2
    // the map holds 5 at 0 and 7 at 2.
    for (size_t i = 0; i < data->TransGenGroupV.size(); ++i)
        firstGroup.emplace(data->TransGenGroupV[i].m_genGroupID, static_cast<int>(i));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int groupID = static_cast<int>(rs.GetLong("GenGroupID"));
        const int type = static_cast<int>(rs.GetLong("GeneratorType"));
        const int key = static_cast<int>(rs.GetLong("GeneratorKey"));
        // Only types 1 to 4 are looked up. A member of another type gets position -1 but is still
        // appended and counted, so users of m_memberIndices have to expect negative entries.
        const int position = type >= 1 && type <= 4 ? UnitPositionOfKind(*data, type, key) : -1;
        const auto found = firstGroup.find(groupID);
        if (found == firstGroup.end()) continue;
        TransGenGroup& group = data->TransGenGroupV[static_cast<size_t>(found->second)];
        // Position and type share one subscript, and m_memberCount is the length of both lists, so
        // the three must change together.
        group.m_memberIndices.push_back(position);
        group.m_memberTypes.push_back(type);
        ++group.m_memberCount;
    }
    rs.Close();
    return 0;
}

int DBReader::GetTransLoadGroupDef(TQData* data) {
    data->TransLoadGroupV.clear();
    EngineRecordset rs(Database());
    if (!OpenRecordsetReported(rs, "Select * FROM TransInternalP2P_LoadGroup_Def ORDER BY LoadGroupID")) return 1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        TransLoadGroup group;
        group.m_loadGroupID = static_cast<int>(rs.GetLong("LoadGroupID"));
        group.m_loadGroupName = rs.GetFieldValue("LoadGroupName").AsText();
        data->TransLoadGroupV.push_back(std::move(group));
    }
    rs.Close();
    return 0;
}

// Needs TransLoadGroupV from GetTransLoadGroupDef. Rows whose group ID is not defined there are
// skipped.
int DBReader::GetTransLoadGroup(TQData* data) {
    EngineRecordset rs(Database());
    if (!OpenRecordsetReported(rs, "SELECT * FROM TransInternalP2P_LoadGroup ORDER BY LoadGroupID, BusID")) return 1;
    std::unordered_map<int, int> firstGroup;
    for (size_t i = 0; i < data->TransLoadGroupV.size(); ++i)
        firstGroup.emplace(data->TransLoadGroupV[i].m_loadGroupID, static_cast<int>(i));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const auto found = firstGroup.find(static_cast<int>(rs.GetLong("LoadGroupID")));
        if (found == firstGroup.end()) continue;
        TransLoadGroup& group = data->TransLoadGroupV[static_cast<size_t>(found->second)];
        // The result of BusPosition is stored as it comes, so m_busCount counts the rows of the
        // group.
        group.m_busIndices.push_back(BusPosition(*data, static_cast<int>(rs.GetLong("BusID"))));
        ++group.m_busCount;
    }
    rs.Close();
    return 0;
}

int DBReader::GetTransInternalP2PList(TQData* data) {
    data->InternalTransactionV.clear();
    EngineRecordset rs(Database());
    if (!OpenRecordsetReported(rs, "Select * FROM TransInternalP2P ORDER BY TransID")) return 1;
    // An empty table is a normal case: the list is already cleared and the load goes on with 0.
    if (rs.IsEOF()) {
        LogInfo("No internal transaction defined.");
        rs.Close();
        return 0;
    }
    // Transactions refer to the last group of an ID.
    std::unordered_map<int, int> lastGen, lastLoad;
    // Plain assignment overwrites, where the emplace in GetTransGenGroup keeps. IDs 5, 5, 7 at
    // positions 0, 1, 2 give 5 at 1 here; with unique IDs both maps agree.
    for (size_t i = 0; i < data->TransGenGroupV.size(); ++i)
        lastGen[data->TransGenGroupV[i].m_genGroupID] = static_cast<int>(i);
    for (size_t i = 0; i < data->TransLoadGroupV.size(); ++i)
        lastLoad[data->TransLoadGroupV[i].m_loadGroupID] = static_cast<int>(i);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        InternalTransaction t;
        t.m_transID = static_cast<int>(rs.GetLong("TransID"));
        t.m_transName = rs.GetFieldValue("TransName").AsText();
        t.m_transType = static_cast<int>(rs.GetLong("TransType"));
        const int genGroupID = static_cast<int>(rs.GetLong("GenGroupID"));
        const int loadGroupID = static_cast<int>(rs.GetLong("LoadGroupID"));
        // A group ID that names no group leaves the transaction without that group.
        const auto gen = lastGen.find(genGroupID);
        const auto load = lastLoad.find(loadGroupID);
        // These are positions in TransGenGroupV and TransLoadGroupV, not group IDs, so neither
        // list may be reordered or shortened afterwards.
        t.m_genGroup = gen == lastGen.end() ? -1 : gen->second;
        t.m_loadGroup = load == lastLoad.end() ? -1 : load->second;
        // The date is cut to its day because the hour is kept in a field of its own.
        t.m_beginDate = DayStart(rs.GetDateOrInvalid("BeginDate"));
        t.m_beginHour = static_cast<int>(rs.GetLong("BeginHour"));
        t.m_endDate = DayStart(rs.GetDateOrInvalid("EndDate"));
        t.m_endHour = static_cast<int>(rs.GetLong("EndHour"));
        t.m_amountMin = static_cast<float>(rs.GetNumber("AmountMin"));
        t.m_amountMax = static_cast<float>(rs.GetNumber("AmountMax"));
        t.m_contractPrice = static_cast<float>(rs.GetNumber("ContractPrice"));
        data->InternalTransactionV.push_back(std::move(t));
    }
    rs.Close();
    return 0;
}
