/*
 * Adapts the scheduling routines to the call shapes the engine expects: the loop steps take month,
 * year and day from the clock in `data`, which must be set first, and return the called routine's
 * result unchanged.
 */
#include "engine/hydro/HydroServices.h"

#include "engine/core/TQData.h"
#include "engine/elements/updaters/LookAheadYear.h"
#include "engine/hydro/EnergySchedules.h"
#include "engine/hydro/HydroLP.h"

int HydroSolverService::OpenHydroContext(TQData& data) { return HydroLP::HOLAXA(data); }

void RegisterHydroScheduling() { SetMonthlyHydroAllocation(AllocateHydroPSMonth); }

int HydroPSDispatchStep(TQData& data) { return HydroPSDispatchMonth(data.m_month, data.m_year, data); }

int PHEVDispatchStep(TQData& data) { return DispatchableLoadPHEVDispatch(data.m_month, data.m_year, data); }

int AdjustPSPriceDayStep(TQData& data) { return AdjustPSPriceLines(data, data.m_day); }

int HydroReDispatchDayStep(TQData& data) { return ReDispatchHydroByPrice(data, data.m_day, data.m_month); }
