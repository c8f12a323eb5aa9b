/*
 * Turns the call result and the two statuses of a solve into error log lines and a go-on-or-stop
 * verdict. The checks run in a fixed order: the call result, then the iteration limit, which
 * returns at once, then the solution status, then the model status, so one bad solve can log
 * several lines. Once a check has set the result to 1, no later check sets it back.
 */
#include "engine/lp/XASolveStatus.h"

#include <cstdio>
#include <string>

#include "common/Log.h"

namespace {

// Null means the status has no text, and the caller then logs nothing. Status 4 is not here
// because its line carries the instance name, which the caller adds.
const char* ModelStatusText(short modelStatus) {
  switch (modelStatus) {
  case 3: return "modsts == 3: Unbound solution";
  case 5: return "modsts == 5: Callback function indicates infeasible solution";
  case 6: return "modsts == 6: Intermediate infeasible solution";
  case 7: return "modsts == 7: Intermediate nonoptimal solution";
  case 9: return "modsts == 9: Intermediate non-integer solution";
  case 10: return "modsts == 10: Integer infeasible";
  case 13: return "modsts == 13: More memory required to load/solve model";
  case 32: return "modsts == 32: Integer branch and bound process currently active, model has not completed solving";
  case 99: return "modsts == 99: Currently solving model, model has not completed solving";
  default: return nullptr;
  }
}

} // namespace

XASolveVerdict XACheckSolveStatus(std::string_view instanceName, short callResult, short modelStatus,
                                  short solutionStatus, bool monteCarlo, std::string_view where,
                                  const std::vector<std::string>& conflictNames) {
  // An infeasible or unbounded hour: a line of its own after the status
  // line says when, in which pass, and what conflicts.
  const auto explain = [&](const char* what) {
    if (where.empty()) return;
    std::string text = std::string(what) + " on " + std::string(where);
    for (std::size_t k = 0; k < conflictNames.size(); ++k) {
      text += (k == 0 ? "; conflicting rows and columns: " : ", ") + conflictNames[k];
    }
    LogError(text);
  };
  XASolveVerdict v;
  if (callResult > 0) {
    LogError("XASOLV error!");
    if (!monteCarlo) v.result = 1;
  }
  // Must come before the general test on the solution status, which 2 would also meet. A failed
  // call noted above keeps its result of 1 on this early return.
  if (solutionStatus == 2 && modelStatus == 7) {
    LogError("modsts == 2: Max iteration limit reached");
    v.iterationLimit = true;
    return v;
  }
  if (solutionStatus >= 2) {
    char text[80];
    std::snprintf(text, sizeof text, "Abnormal termination during optimization - solsts =  %d", solutionStatus);
    LogError(text);
    if (!monteCarlo) v.result = 1;
  }
  if (modelStatus == 4) {
    LogError(std::string(instanceName) + " modsts == 4: Infeasible solution");
    explain("No solution");
  } else if (const char* text = ModelStatusText(modelStatus)) {
    LogError(text);
    if (modelStatus == 3) explain("Unbounded solution");
  }
  // Works on the number, not on the text: status 8 logs no line, yet it still gives 1 outside a
  // Monte Carlo run.
  if (modelStatus > 2 && !monteCarlo) v.result = 1;
  return v;
}
