// Planned maintenance windows of the thermal units (GenMaint) and their hours
// inside the study period.
#include <string>

#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstMaintenanceSchedule.h"

namespace {
// Whole days of a date difference, truncated toward zero.
int WholeDays(double days) { return static_cast<int>(days); }
}  // namespace

// Attaches to each thermal unit the maintenance windows that touch the study period, then totals
// their hours clipped to that period. Rows of units that are not loaded are ignored. Returns 1 if
// the recordset cannot be opened.
int DBReader::GetMaint(TQData* data) {
    RstMaintenanceSchedule rs(Database());
    std::string filter = data->TQControl.m_noBusTypeFilter == 1 ? "" : "Bus.Type <= 3 AND ";
    rs.m_strFilter = filter + "Generator.ServiceStatus <> 0 AND Generator.GeneratorType = 1 AND Region.ExternalSys = 0 AND "
                              "Generator.DevStatus <= " + std::to_string(data->TQControl.m_devStatusLimit);
    rs.m_strSort = "GenMaint.GeneratorKey, GenMaint.MaintStart, GenMaint.MaintEnd";
    if (!OpenRecordsetReported(rs)) return 1;
    const double studyStart = data->TQControl.m_startDate.ToOleDateTime().Value();
    const double studyEnd = data->TQControl.m_endDate.ToOleDateTime().Value();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int unit = LookupKeyIndex(rs.m_GeneratorKey, data->m_minThermalKey, data->m_maxThermalKey, data->m_thermalKeyIndex);
        if (unit < 0) continue;
        MaintenanceWindow window;
        window.m_maintStart = rs.m_MaintStart;
        window.m_maintEnd = rs.m_MaintEnd;
        window.m_maintStartHour = rs.m_MaintStartHour;
        window.m_maintEndHour = rs.m_MaintEndHour;
        // A negative derated capacity is stored as 0.
        window.m_deratedCap = rs.m_DeratedCap < 0.0f ? 0.0f : rs.m_DeratedCap;
        // Keeps a window that ends no earlier than the study's first day and starts no later than
        // its last day. Both ends are inclusive, so a window ending on the start date is kept.
        if (WholeDays(window.m_maintEnd.Value() - studyStart) >= 0 && WholeDays(window.m_maintStart.Value() - studyEnd) <= 0) {
            data->TGenV[unit].m_maintWindows.push_back(window);
            data->TGenV[unit].m_hasMaintenance = true;
        }
    }
    rs.Close();

    for (ThermalUnit& t : data->TGenV) {
        t.m_maintHours = 0;
        if (!t.m_hasMaintenance) continue;
        for (const MaintenanceWindow& w : t.m_maintWindows) {
            const double start = w.m_maintStart.Value();
            const double end = w.m_maintEnd.Value();
            if (WholeDays(end - studyStart) < 0 || WholeDays(start - studyEnd) > 0) continue;
            const double from = WholeDays(start - studyStart) < 0 ? studyStart : start;
            const double to = WholeDays(end - studyEnd) > 0 ? studyEnd : end;
            // The +1 counts the last day as a full day: a window clipped to days 10 through 12
            // gives 24 * (12 - 10 + 1) = 72 hours. The separate start and end hours of the window
            // do not enter this total.
            t.m_maintHours += static_cast<int>(24.0 * (to - from + 1.0));
        }
    }
    LogInfo("Data extraction on unit maintenance successful.");
    return 0;
}
