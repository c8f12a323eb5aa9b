// Interfaces: the driver of the interface steps, the interface list, the
// member branches and the monthly and hourly MAX/MIN limit tables.
#include <memory>
#include <string>

#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/CaseValueError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstInterface.h"
#include "engine/dbaccess/RstInterfaceBranches.h"
#include "engine/dbaccess/RstInterfaceLmtHourly.h"
#include "engine/dbaccess/RstInterfaceLmtMonthly.h"
#include "engine/readers/ConstraintLookups.h"
#include "engine/readers/WheelingChargeInterfaces.h"

// Runs the interface steps in a fixed order and stops with 1 at the first that fails. The list
// step comes first because it sets the count, the ID range and the index through which later rows
// find their interface. Branches and limits are then attached to the interfaces in InterfaceV,
// with the limit readers called once for MAX and once for MIN. Branches must be loaded beforehand,
// since members are stored by branch position. A failed open of the hourly limits leaves by an
// exception instead of a return code.
int DBReader::GetInterface(TQData* data) {
    if (GetInterfaceList(data) != 0) return 1;
    if (GetInterfaceBranches(data) != 0) return 1;
    if (GetInterfaceLimitMonthly(data, "MAX") != 0) return 1;
    if (GetInterfaceLimitMonthly(data, "MIN") != 0) return 1;
    if (GetInterfaceLimitHourly(data, "MAX") != 0) return 1;
    if (GetInterfaceLimitHourly(data, "MIN") != 0) return 1;
    if (GetInterfaceTemporalData(data) != 0) return 1;
    // Transition rates are read only when both the Monte Carlo option and their own switch are on.
    if (data->TQControl.m_monteCarlo && data->TQControl.m_interfaceLimitTransitionRate) {
        if (GetInterfaceTransitionRate(data) != 0) return 1;
    }
    if (data->TQControl.m_useLossModel) {
        if (GetLossInterface(data) != 0) return 1;
    }
    if (GetInterfaceRampingRate(data) != 0) return 1;
    if (GetWheelingCharge(data) != 0) return 1;
    if (GetWheelingChargeDefinition(data) != 0) return 1;
    // The wheeling interfaces are built only after both wheeling tables have been read
    // successfully.
    if (BuildWheelingChargeInterfaces(data) != 0) return 1;
    if (GetWheelingTemporalData(data) != 0) return 1;
    LogInfo("Data extraction on interface successful.");
    return 0;
}

// Loads the monitored interfaces in ID order and builds the index from ID to position in
// InterfaceV.
int DBReader::GetInterfaceList(TQData* data) {
    auto rs = std::make_unique<RstInterface>(Database());
    rs->m_strFilter = "Monitored <> 0";
    rs->m_strSort = "InterfaceID";
    if (!OpenRecordsetReported(*rs)) return 1;
    // Set to 0 before the row count is known, so an empty table leaves 0 and the branch and limit
    // steps return early.
    data->m_interfaceCount = 0;
    const int count = GetRecordCount(*rs);
    if (count == 0) {
        rs->Close();
        return 0;
    }
    // Because of the sort, the last row has the highest ID and the first row the lowest. MoveFirst
    // also puts the recordset back for the loop that fills the list.
    rs->MoveLast();
    data->m_interfaceCount = count;
    data->m_maxInterfaceID = rs->m_InterfaceID;
    rs->MoveFirst();
    data->m_minInterfaceID = rs->m_InterfaceID;
    checked_read::CheckKeyRange("Interface", "InterfaceID", data->m_minInterfaceID, data->m_maxInterfaceID);
    data->InterfaceV.assign(static_cast<size_t>(count), Interface());
    // IDs 10, 12 and 15 give 6 entries: entries 0, 2 and 5 hold positions 0, 1 and 2, and the rest
    // stay -1 for no interface. The subtraction is done in long long so that a wide ID range
    // cannot overflow an int.
    data->m_interfaceIndexByID.assign(
        static_cast<size_t>(static_cast<long long>(data->m_maxInterfaceID) - data->m_minInterfaceID + 1), -1);
    for (int i = 0; i < count && !rs->IsEOF(); ++i, rs->MoveNext()) {
        Interface& itf = data->InterfaceV[static_cast<size_t>(i)];
        itf.m_interfaceID = rs->m_InterfaceID;
        itf.m_interfaceName = rs->m_InterfaceName;
        // The table has a single penalty, which is used for both directions.
        itf.m_penaltyForward = rs->m_Penalty;
        itf.m_penaltyBackward = rs->m_Penalty;
        itf.m_commitment = rs->m_Commitment;
        itf.m_dispatch = rs->m_Dispatch;
        itf.m_branchCount = 0;
        itf.m_hasTemporalData = false;
        data->m_interfaceIndexByID[static_cast<size_t>(rs->m_InterfaceID - data->m_minInterfaceID)] = i;
    }
    rs->Close();
    return 0;
}

// Attaches the member branches to their interfaces. A branch that cannot be used is reported and
// left out, and the interface keeps its other members.
int DBReader::GetInterfaceBranches(TQData* data) {
    auto rs = std::make_unique<RstInterfaceBranches>(Database());
    rs->m_strFilter = "Interface.Monitored <> 0";
    rs->m_strSort = "InterfaceBranches.InterfaceID,InterfaceBranches.BranchID";
    if (!OpenRecordsetReported(*rs)) return 1;
    // Tested after the open, so a table that cannot be opened is an error even when there are no
    // interfaces.
    if (data->m_interfaceCount <= 0) {
        rs->Close();
        return 0;
    }
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const int position = InterfacePosition(*data, rs->m_InterfaceID);
        if (position < 0) continue;
        Interface& itf = data->InterfaceV[static_cast<size_t>(position)];
        const int branchID = rs->m_BranchID;
        // The range test is separate from the position lookup so that the warning can tell an ID
        // outside the loaded range from one inside it that has no active branch.
        if (branchID < data->m_minBranchID || branchID > data->m_maxBranchID) {
            LogWarning("Interface " + itf.m_interfaceName + " contains branch ID out of bounds: " +
                       std::to_string(branchID));
            continue;
        }
        const int branch = BranchPosition(*data, branchID);
        if (branch < 0) {
            LogWarning("Interface " + itf.m_interfaceName + " contains inactive branch ID: " +
                       std::to_string(branchID));
            continue;
        }
        // The four lists are parallel and m_branchCount is their common length, so an entry must
        // be added to all of them at once.
        itf.m_branchIDs.push_back(branchID);
        itf.m_branchIndices.push_back(branch);
        itf.m_branchDirections.push_back(rs->m_UseDefaultDirection ? 1.0f : -1.0f);
        itf.m_branchCoefficients.push_back(rs->m_Coefficient);
        ++itf.m_branchCount;
    }
    rs->Close();
    return 0;
}

// Reads the monthly limits of one mode. Any mode text other than MAX is handled as MIN.
int DBReader::GetInterfaceLimitMonthly(TQData* data, const char* mode) {
    const bool isMax = std::string(mode) == "MAX";
    auto rs = std::make_unique<RstInterfaceLmtMonthly>(Database());
    rs->m_strFilter = isMax ? "Interface.Monitored <> 0 AND ILM.Mode = 'MAX'"
                            : "Interface.Monitored <> 0 AND ILM.Mode = 'MIN'";
    rs->m_strSort = "ILM.InterfaceID,ILM.[Year]";
    if (!OpenRecordsetReported(*rs)) return 1;
    if (data->m_interfaceCount < 1) {
        rs->Close();
        return 0;
    }
    // The explicit reference return type is needed: without it the lambda would return a copy, and
    // the rows would be added to that.
    auto table = [isMax](Interface& itf) -> std::vector<InterfaceLimitRow>& {
        return isMax ? itf.m_monthlyMaxLimits : itf.m_monthlyMinLimits;
    };
    // No row of this mode at all: every table stays as it is (empty).
    if (rs->IsEOF()) {
        rs->Close();
        return 0;
    }
    for (int i = 0; i < data->m_interfaceCount; ++i) table(data->InterfaceV[static_cast<size_t>(i)]).clear();
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const int position = InterfacePosition(*data, rs->m_InterfaceID);
        if (position < 0) continue;
        InterfaceLimitRow row;
        // The recordset is sorted by year within an interface, so each table ends up in year
        // order.
        row.m_year = rs->m_Year;
        for (int m = 0; m < 12; ++m) row.m_values[m] = rs->m_V[m];
        table(data->InterfaceV[static_cast<size_t>(position)]).push_back(row);
    }
    rs->Close();
    // When the mode has rows, an interface without any gets one row of year 0
    // with every month 0 MW.
    for (int i = 0; i < data->m_interfaceCount; ++i) {
        auto& rows = table(data->InterfaceV[static_cast<size_t>(i)]);
        if (rows.empty()) rows.push_back(InterfaceLimitRow());
    }
    return 0;
}

// Reads one row of 24 limits per interface and date, in date order. Unlike the monthly reader it
// adds no filler row, so an interface without hourly rows gets nothing from it.
int DBReader::GetInterfaceLimitHourly(TQData* data, const char* mode) {
    const bool isMax = std::string(mode) == "MAX";
    auto rs = std::make_unique<RstInterfaceLmtHourly>(Database());
    rs->m_strFilter = isMax ? "Interface.Monitored <> 0 AND ILH.Mode = 'MAX'"
                            : "Interface.Monitored <> 0 AND ILH.Mode = 'MIN'";
    rs->m_strSort = "ILH.InterfaceID, ILH.Date";
    // Opened directly instead of through OpenRecordsetReported, so that the failure can be passed
    // on as a CaseValueError.
    try {
        rs->Open();
    } catch (const tq::db::DbError& error) {
        // The database's own text is the one error line; the run ends.
        throw CaseValueError(error.what());
    }
    if (data->m_interfaceCount < 1) {
        rs->Close();
        return 0;
    }
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const int position = InterfacePosition(*data, rs->m_InterfaceID);
        if (position < 0) continue;
        Interface& itf = data->InterfaceV[static_cast<size_t>(position)];
        InterfaceHourlyLimitRow row;
        // The recordset delivers the date as an OLE date-time, which is converted to the date type
        // of the limit row.
        row.m_date.SetFromOleDateTime(rs->m_Date);
        for (int h = 0; h < 24; ++h) row.m_hour[h] = rs->m_Hour[h];
        (isMax ? itf.m_maxHourlyLimits : itf.m_minHourlyLimits).push_back(row);
    }
    rs->Close();
    return 0;
}
