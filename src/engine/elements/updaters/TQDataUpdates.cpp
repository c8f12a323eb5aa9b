// The data object's yearly and monthly updates.
#include "engine/core/TQData.h"
#include "engine/elements/updaters/MonthlyUpdater.h"
#include "engine/elements/updaters/YearlyUpdater.h"

int TQData::UpdateAnnualData() { return YearlyUpdater().update(m_year, *this); }

int TQData::UpdateMonthlyData() { return MonthlyUpdater().update(m_month, m_year, *this); }
