/*
 * Builds the services of a run on the stack of one function and passes them to EngineMain. Several
 * constructors take the service now in a slot of EngineServices, and the new object then replaces
 * it there, so the order of the lines decides which service wraps which.
 */
#include "engine/core/wiring/EngineProgram.h"

#include "engine/core/EngineLoops.h"
#include "engine/core/EngineMain.h"
#include "engine/core/EngineServices.h"
#include "engine/core/wiring/EngineLoopSteps.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/dispatch/DispatchSolverService.h"
#include "engine/hydro/HydroServices.h"
#include "engine/network/service/EngineNetworkService.h"
#include "engine/pipeline/MultiPeriodService.h"
#include "engine/pipeline/StagePipeline.h"

int RunEngineProgram(int argc, const char* const argv[], EngineLoopSteps& steps) {
    EngineServices services;
    PostLoadPreparation preparation(steps);
    CaseDatabaseLoader loader(preparation);
    services.loader = &loader;
    EngineNetworkService network(*services.network);
    services.network = &network;
    RegisterHydroScheduling();
    HydroSolverService hydroSolver(*services.solver);
    // The dispatch solver is built on the hydro solver, which is built on the solver first found
    // in the slot.
    DispatchSolverService solver(hydroSolver);
    services.solver = &solver;
    // The commitment pipeline's stage threads (parameter 1106).
    StagePipeline stagePipeline(solver, network, *services.pipeline);
    stagePipeline.ReadOptionsFromEnvironment();
    services.pipeline = &stagePipeline;
    MultiPeriodPipelineService multiPeriodPipeline(*services.pipeline);
    services.pipeline = &multiPeriodPipeline;
    // Created last so that the loops receive the multi-period pipeline, the outermost one, and not
    // the stage pipeline beneath it.
    EngineLoops loops(steps, *services.pipeline);
    services.loops = &loops;
    return EngineMain(argc, argv, services);
}
