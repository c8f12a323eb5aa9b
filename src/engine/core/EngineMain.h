// The engine program: command line, loading, the run-mode dispatch and the
// full run's start-up order, the status files and the normal end. main() is a
// thin caller that registers the subsystems' implementations.
#pragma once

class TQData;
struct EngineServices;

// Runs the engine with the command line `argv` (argv[0] the program) and
// returns the exit code: 0 success, 1 failure. Run modes 1 and 3 return 0
// once loading has succeeded; their outcome is in their status file.
int EngineMain(int argc, const char* const argv[], EngineServices& services);

// Opens the unit-commitment status file of the study for the mode of
// "Read Commitment" (save or read). 0, or 1 after logging why it cannot serve.
int OpenCommitStatusFile(TQData& data);
