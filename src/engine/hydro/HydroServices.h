// The scheduling subsystem as the engine program binds it: the hydro solver
// context of the start-up and the monthly allocation of the yearly update.
#pragma once

#include "engine/core/EngineServices.h"

// Opens the hydro re-dispatch context (HydroLP::HOLAXA); the dispatch
// context stays with the service it is given.
class HydroSolverService : public SolverService {
public:
    explicit HydroSolverService(SolverService& dispatch) : m_dispatch(dispatch) {}
    int OpenDispatchContext(TQData& data) override { return m_dispatch.OpenDispatchContext(data); }
    int OpenHydroContext(TQData& data) override;

private:
    SolverService& m_dispatch;
};

// Registers the monthly hydro and pumped-storage allocation with the
// elements' seam (HydroPSDispatchMonth), once per process.
void RegisterHydroScheduling();

// The loop steps of the scheduling subsystem (the clock of `data` gives the
// month, year and day). Each returns 0, or 1 after its error line.
int HydroPSDispatchStep(TQData& data);       // the month's allocation through the seam
int PHEVDispatchStep(TQData& data);          // the month's dispatchable loads
int AdjustPSPriceDayStep(TQData& data);      // price lines of the day
int HydroReDispatchDayStep(TQData& data);    // the day's hydro re-dispatch
