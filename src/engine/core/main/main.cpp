// Tarvolen, the simulation engine: runs the engine program (every subsystem's
// implementation registered) over the command line.
#include <cstdio>
#include <exception>
#include <string>

#include "common/HugePages.h"
#include "common/Log.h"
#include "engine/core/CaseValueError.h"
#include "engine/core/wiring/EngineLoopSteps.h"
#include "engine/core/wiring/EngineProgram.h"

int main(int argc, char* argv[]) {
    // The shift-factor tables and the solver's matrices (and the copies the
    // solver makes of them at each change) are allocated afresh many times
    // in a run: on huge pages they fault in a page of 2 MB at a time, not of
    // 4 KB. Results do not depend on where memory lies.
    RestartOnHugePages(argv);
    // `Tarvolen --version` prints the build's version (the About box shows it).
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("%s\n", TQ_VERSION);
        return 0;
    }
    EngineLoopSteps loopSteps;
    int exitCode = 1;
    try {
        exitCode = RunEngineProgram(argc, argv, loopSteps);
    } catch (const CaseValueError& error) {
        LogError(error.what());
        exitCode = 1;
    } catch (const std::exception& error) {
        LogError(std::string("Unknown exception: ") + error.what());
        exitCode = 1;
    }
    // Whatever the outcome, the log is written out before the process ends.
    FlushLog();
    CloseLogFile();
    return exitCode;
}
