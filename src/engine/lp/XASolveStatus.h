// The status handling that follows every XASOLV of a dispatch or hydro model:
// the solver's call result and statuses become log lines and a decision.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
// where it is always 0. When `where` (date, hour and pass) is given, an
// infeasible or unbounded model's line is followed by the error line
// "No solution on <where>" (or "Unbounded solution on <where>"), which goes
// on with "; conflicting rows and columns: <names>" when the solver named some.
XASolveVerdict XACheckSolveStatus(std::string_view instanceName, short callResult, short modelStatus,
                                  short solutionStatus, bool monteCarlo, std::string_view where = {},
                                  const std::vector<std::string>& conflictNames = {});
