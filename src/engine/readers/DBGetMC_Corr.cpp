// Monte Carlo correlation pairs.
#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstMC_Corr.h"
#include "engine/readers/ReaderSkip.h"

namespace {
// The position of a side's identifier: load area (1) or fuel group (2); other
// types keep the identifier. -1 when the identifier names nothing.
int SidePosition(const TQData& data, int type, int id) {
    if (type == 1) return LookupKeyIndex(id, data.m_minLoadAreaID, data.m_maxLoadAreaID, data.m_loadAreaIndex);
    if (type == 2) return LookupKeyIndex(id, data.m_minFuelGroupID, data.m_maxFuelGroupID, data.m_fuelGroupIndex);
    return id;
}
}  // namespace

int DBReader::GetMC_Corr(TQData* data) {
    RstMC_Corr rs(Database());
    if (!OpenRecordsetReported(rs)) return 1;
    data->MCCorrelationV.clear();
    for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
        MCCorrelation pair;
        pair.m_aTypeID = rs.m_ATypeID;
        pair.m_bTypeID = rs.m_BTypeID;
        pair.m_aID = SidePosition(*data, rs.m_ATypeID, rs.m_AID);
        pair.m_bID = SidePosition(*data, rs.m_BTypeID, rs.m_BID);
        pair.m_colValue = rs.m_ColValue;
        // A side of another type keeps its identifier as read, whatever it is.
        const bool aBad = (rs.m_ATypeID == 1 || rs.m_ATypeID == 2) && pair.m_aID < 0;
        const bool bBad = (rs.m_BTypeID == 1 || rs.m_BTypeID == 2) && pair.m_bID < 0;
        if (aBad || bBad) {
            LogSkippedRow("MonCarCorrelation", row, aBad ? "AID" : "BID", std::to_string(aBad ? rs.m_AID : rs.m_BID));
            continue;
        }
        data->MCCorrelationV.push_back(pair);
    }
    rs.Close();
    data->m_mcCorrelationCount = static_cast<int>(data->MCCorrelationV.size());
    LogInfo("Data extraction on Monte Carlo Correlation definition successful.");
    return 0;
}
