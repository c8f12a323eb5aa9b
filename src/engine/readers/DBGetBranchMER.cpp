// Branch maintenance, expansion and retirement windows (BranchMER).
#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/RstBranchMER.h"

// Copies the BranchMER rows, ordered by branch and dates, into BranchMERV and sets the count and
// the two control flags from the result. The table is optional, so a failed open is answered with
// a warning, cleared flags and a result of 0.
int DBReader::GetBranchMER(TQData* data) {
    RstBranchMER rs(Database());
    rs.m_strSort = "BranchMER.BranchID, BranchMER.Date1, BranchMER.Date2";
    data->BranchMERV.clear();
    try {
        rs.Open();
    } catch (const tq::db::DbError&) {
        // A case without the table has no windows.
        data->m_branchMERCount = 0;
        data->TQControl.m_hasBranchMER = 0;
        data->TQControl.m_hasBranchMaintenance = 0;
        LogWarning("No [BranchMER] table found. Please check your input data.");
        return 0;
    }
    for (; !rs.IsEOF(); rs.MoveNext()) {
        BranchMERWindow window;
        window.m_branchID = rs.m_BranchID;
        window.m_mode = rs.m_Mode;
        window.m_date1 = rs.m_Date1;
        window.m_hour1 = rs.m_Hour1;
        // Only mode 1 has an end date and hour; for other modes the window keeps its defaults
        // there.
        if (rs.m_Mode == 1) {
            window.m_date2 = rs.m_Date2;
            window.m_hour2 = rs.m_Hour2;
        }
        data->BranchMERV.push_back(window);
    }
    rs.Close();
    data->m_branchMERCount = static_cast<int>(data->BranchMERV.size());
    // Both flags follow the count, so an empty table leaves the same state as no table.
    data->TQControl.m_hasBranchMER = data->m_branchMERCount > 0 ? 1 : 0;
    data->TQControl.m_hasBranchMaintenance = data->TQControl.m_hasBranchMER;
    LogInfo("Data extraction on branch maintenance successful.");
    return 0;
}
