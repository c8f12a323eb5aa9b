// The status handling that follows every XASOLV of a dispatch or hydro model:
// the solver's call result and statuses become log lines and a decision.
#pragma once

#include <string_view>

struct XASolveVerdict {
  int result = 0;              // 0: the hour may go on; 1: it must stop
  bool iterationLimit = false; // solution status 2 with model status 7: resume
};

// Logs, as errors: "XASOLV error!" for a failed call; "modsts == 2: Max
// iteration limit reached" for the iteration limit (nothing else is logged
// then, and the caller resumes the solve); "Abnormal termination during
// optimization - solsts =  <n>" for any other solution status of 2 or more;
// the text of the model status (3 to 99; status 4 as "<name> modsts == 4:
// Infeasible solution"). The result is 1 for a failed call, an abnormal
// solution status or a model status above 2, except in a Monte Carlo run,
// where it is always 0.
XASolveVerdict XACheckSolveStatus(std::string_view instanceName, short callResult, short modelStatus,
                                  short solutionStatus, bool monteCarlo);
