// The engine program as the build provides it: every subsystem's service
// registered around the given loop steps, then the engine run over the
// command line. main() calls it with the engine's own steps; tests may pass
// steps that watch the run.
#pragma once

class EngineLoopSteps;

// The exit code of the run: 0 success, 1 failure.
int RunEngineProgram(int argc, const char* const argv[], EngineLoopSteps& steps);
