// The solver service of the engine's start-up with the real dispatch context;
// the hydro context stays with the service it is given.
#pragma once

#include "engine/core/EngineServices.h"

class DispatchSolverService : public SolverService {
public:
    explicit DispatchSolverService(SolverService& hydro) : m_hydro(hydro) {}
    int OpenDispatchContext(TQData& data) override;  // HOLAXA
    int OpenHydroContext(TQData& data) override { return m_hydro.OpenHydroContext(data); }

private:
    SolverService& m_hydro;
};
