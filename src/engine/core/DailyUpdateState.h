// What the daily update keeps on a data object from one day to the next: the
// summer flag, the trace switch, the last clearing of the remembered limit
// violations, the day's loss estimates and bus shares of the area-level load,
// and the loads of recently prepared days (so that a day prepared again
// starts from its loads as they stood before its first preparation).
#pragma once

#include <array>
#include <map>
#include <vector>

#include "common/CalendarDate.h"

struct PreparedDayLoads {
    // Per load area, the 24 hours of the day: before the first preparation
    // and as the last preparation left them.
    std::vector<std::array<float, 24>> m_before, m_after;
};

struct DailyUpdateState {
    bool m_summerPeriod = false;
    // Set only by the look-ahead commitment around its own daily updates.
    bool m_traceDailyUpdate = false;
    CalendarDate m_violationResetDate;
    std::vector<std::array<float, 24>> m_dayLoss;           // per load area, MW
    std::vector<std::array<float, 24>> m_busAreaLevelLoad;  // per bus load, pu
    // Keyed by the OLE day number of the prepared day; only recent days kept.
    std::map<long, PreparedDayLoads> m_preparedDays;
};
