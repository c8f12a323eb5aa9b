// The files of a case folder that an output named by a user, a macro or a
// command line may not replace: every file the engine or the application
// reads from the folder, and the logs.
//
// On top of the files every output spares (IsProtectedCaseFile: the
// databases, the engine's control, status, result and log files), a folder
// that holds a case database keeps
//  - by their fixed patterns: the load, shape, inflow, hydro and
//    substation-outage files (*.dat), the commitment files (*.sav), the
//    engine's cache keys (*.bin.key), the output recordings (*.rec) and the
//    logs (*log.txt, PreDataCheck.txt, Multi-Market Transactions.txt);
//  - by their names in the case database: the area load files, the shape,
//    reserve shape and converter shape files, the hydro curve files, the
//    hourly bid curve files and the commitment file of the parameters.
//
// The application's and the engine's own writers of these files go on
// writing them; a replay block or a command-line export naming one is
// refused (NamedOutputProblem), and a save dialog asks first
// (ConfirmSaveOverCaseFile).
#pragma once

#include <string>
#include <vector>

namespace tq::app {

class Prompt;

// True when `path` (its links resolved) is a file its case folder reads or
// a log of it, as above; false for a folder that holds no case database.
bool IsCaseInputFile(const std::string& path);

// Why an output named by a user, a macro or a command line may not be
// written at `path`: OutputPathProblem's reasons, or a file of the case as
// above (the message names it); "" when it may.
std::string NamedOutputProblem(const std::string& path, const std::vector<std::string>& allowedFolders = {});

// A save dialog's choice of a file its case reads: asks whether to replace
// it, No being the default. True when the path may be written (not such a
// file, or the user answered Yes).
bool ConfirmSaveOverCaseFile(Prompt& prompt, const std::string& path);

}  // namespace tq::app
