// Bid modifiers of the thermal units by hour of the day, day of the week and
// month.
#include <string>

#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstBidModifier.h"

// Loads bid modifier rows into the records of the thermal units. A filter built from the study
// controls selects the rows, the thermal key index turns each row's generator key into a position
// in BidModifierV, and the row's seven values are spread over one period of the array its pattern
// selects. The thermal units and their index must be in place first, as a row without a slot is
// passed over. Returns 1 when the recordset does not open or a Seq is out of range.
int DBReader::GetBidModifier(TQData* data) {
    RstBidModifier rs(Database());
    std::string filter = data->TQControl.m_noBusTypeFilter == 1 ? "" : "Bus.Type <= 3 AND ";
    rs.m_strFilter = filter + "Generator.ServiceStatus <> 0 AND Generator.GeneratorType = 1 AND Region.ExternalSys = 0 AND "
                              "Generator.DevStatus <= " + std::to_string(data->TQControl.m_devStatusLimit);
    rs.m_strSort = "BidModifier.GeneratorKey";
    if (!OpenRecordsetReported(rs)) return 1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int unit = LookupKeyIndex(rs.m_GeneratorKey, data->m_minThermalKey, data->m_maxThermalKey, data->m_thermalKeyIndex);
        if (unit < 0 || unit >= static_cast<int>(data->BidModifierV.size())) continue;
        BidModifier& record = data->BidModifierV[unit];
        // Seq counts from 1 and the arrays from 0, so Seq 24 of an hourly row lands in period 23.
        const int period = rs.m_Seq - 1;
        const int type = rs.m_ModifierType == 0 ? 0 : 1;
        const float values[7] = {rs.m_V1, rs.m_V2, rs.m_V3, rs.m_V4, rs.m_V5, rs.m_V6, rs.m_V7};
        // Pattern 1 has 7 periods, so its Seq 8 gives period 7 and ends the load. An unknown
        // pattern gives 0 and is skipped before that range check.
        const int periods = rs.m_PatternType == 0 ? 24 : rs.m_PatternType == 1 ? 7 : rs.m_PatternType == 2 ? 12 : 0;
        if (periods == 0) continue;
        if (period < 0 || period >= periods) {
            LogError("In Table BidModifier, generator " + std::to_string(rs.m_GeneratorKey) + ": Seq " +
                     std::to_string(rs.m_Seq) + " is outside 1 to " + std::to_string(periods) + ".");
            return 1;
        }
        for (int b = 0; b < 7; ++b) {
            if (rs.m_PatternType == 0) record.m_hourlyModifier[type][b][period] = values[b];
            else if (rs.m_PatternType == 1) record.m_dayOfWeekModifier[type][b][period] = values[b];
            else record.m_monthlyModifier[type][b][period] = values[b];
        }
    }
    rs.Close();
    LogInfo("Data extraction on bids and bid modifiers successful.");
    return 0;
}
