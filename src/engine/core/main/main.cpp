// Tarvolen, the simulation engine: registers the subsystems' implementations
// and runs the engine over the command line.
#include <cstdio>
#include <exception>
#include <string>

#include "common/Log.h"
#include "engine/core/EngineMain.h"
#include "engine/core/EngineLoops.h"
#include "engine/core/EngineServices.h"
#include "engine/core/wiring/EngineLoopSteps.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/dispatch/DispatchSolverService.h"
#include "engine/hydro/HydroServices.h"
#include "engine/network/service/EngineNetworkService.h"
#include "engine/pipeline/StagePipeline.h"
#include "engine/pipeline/MultiPeriodService.h"

int main(int argc, char* argv[]) {
    // `Tarvolen --version` prints the build's version (the About box shows it).
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("%s\n", TQ_VERSION);
        return 0;
    }
    EngineServices services;
    EngineLoopSteps loopSteps;
    PostLoadPreparation preparation(loopSteps);
    CaseDatabaseLoader loader(preparation);
    services.loader = &loader;
    EngineNetworkService network(*services.network);
    services.network = &network;
    RegisterHydroScheduling();
    HydroSolverService hydroSolver(*services.solver);
    DispatchSolverService solver(hydroSolver);
    services.solver = &solver;
    // The commitment pipeline's stage threads (parameter 1106).
    StagePipeline stagePipeline(solver, network, *services.pipeline);
    stagePipeline.ReadOptionsFromEnvironment();
    services.pipeline = &stagePipeline;
    MultiPeriodPipelineService multiPeriodPipeline(*services.pipeline);
    services.pipeline = &multiPeriodPipeline;
    EngineLoops loops(loopSteps, *services.pipeline);
    services.loops = &loops;
    int exitCode = 1;
    try {
        exitCode = EngineMain(argc, argv, services);
    } catch (const std::exception& error) {
        LogError(std::string("Unknown exception: ") + error.what());
        exitCode = 1;
    }
    // Whatever the outcome, the log is written out before the process ends.
    FlushLog();
    CloseLogFile();
    return exitCode;
}
