/*
 * Forwards the solver calls to the XASolverContext that each XALP record owns through its solver
 * slot. XAINIT fills the slot and XADONE empties it; the calls that build, solve or read a model
 * go through only while it is filled. Without a solver, calls with a result code record
 * kXANotStarted and return 1, while the plain queries return an empty or default value and leave
 * the error code alone.
 */
#include "engine/lp/XA.h"

#include <new>
#include <unistd.h>

#include <ClpConfig.h>

#include "common/Log.h"
#include "engine/lp/XASolverContext.h"

namespace {

// Records the code as well as returning 1, so that XALastMessage can explain the failure although
// no solver exists to hold a text.
short NotStarted(XALP& lp) {
  lp.ParameterBlock[0] = kXANotStarted;
  return 1;
}

// Memory of this machine in thousands of bytes (0 when unknown).
long long MachineMemoryKB() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // The product is widened before multiplying because `long` may have 32 bits. The unit is 1000
  // bytes, not 1024: 1000000 pages of 4096 bytes give 4096000.
  return (long long)pages * (long long)pageSize / 1000;
}

} // namespace

XACommand XACommand::Flagged(Kind k, bool on) {
  XACommand c;
  c.kind = k;
  c.flag = on;
  return c;
}

XACommand XACommand::Numbered(Kind k, double n) {
  XACommand c;
  c.kind = k;
  c.number = n;
  return c;
}

XACommand XACommand::Listing(std::string folder, std::string baseName) {
  XACommand c;
  c.kind = Kind::Listing;
  c.folder = std::move(folder);
  c.baseName = std::move(baseName);
  return c;
}

short XAINIT(XALP& lp, int memoryKB) {
  const long long machine = MachineMemoryKB();
  // An unknown machine size of 0 skips the upper limit, but a figure of 0 or less still fails. The
  // figure is only checked here and is not handed to the solver context.
  if (memoryKB <= 0 || (machine > 0 && memoryKB > machine)) {
    lp.SolverSlot().reset();
    lp.ParameterBlock[0] = kXANoMemory;
    return 1;
  }
  try {
    // The new context is built before the old one is released, so a restart without XADONE briefly
    // holds both.
    lp.SolverSlot() = std::make_unique<XASolverContext>();
  } catch (const std::bad_alloc&) {
    lp.ParameterBlock[0] = kXANoMemory;
    return 1;
  }
  lp.ParameterBlock[0] = kXAOk;
  return 0;
}

short XADONE(XALP& lp) {
  // Resetting an empty slot does nothing, so ending a context twice also succeeds.
  lp.SolverSlot().reset();
  lp.ParameterBlock[0] = kXAOk;
  return 0;
}

short XACLP(XALP& lp, const XACommand& command) {
  if (!lp.Solver()) return NotStarted(lp);
  return lp.Solver()->Command(lp, command);
}

// Major 2 and minor 5 would give 205; the argument is ignored.
short XAVERSION(int) { return short(CLP_VERSION_MAJOR * 100 + CLP_VERSION_MINOR); }

short XARCCI(XALP& lp, int itemCount, int rowLimit, int columnLimit, int nonZeroLimit) {
  if (!lp.Solver()) return NotStarted(lp);
  return lp.Solver()->Open(lp, itemCount, rowLimit, columnLimit, nonZeroLimit);
}

short XARCCIPass(XALP& lp, int kind, int rowLimit, int columnLimit, int nonZeroLimit) {
  if (!lp.Solver()) return NotStarted(lp);
  return lp.Solver()->OpenPass(lp, kind, rowLimit, columnLimit, nonZeroLimit);
}

short XARCCM(XALP& lp, int itemCount) {
  if (!lp.Solver()) return NotStarted(lp);
  return lp.Solver()->AddItems(lp, itemCount);
}

short XAMODEL(XALP& lp) {
  if (!lp.Solver()) return NotStarted(lp);
  return lp.Solver()->CheckModel(lp);
}

short XASOLV(XALP& lp, short* modelStatus, short* solutionStatus) {
  if (!lp.Solver()) {
    // 0 is none of the XAModelStatus values, so a caller that skips the return code cannot take an
    // old status for an optimum. Either pointer may be null on this path.
    if (modelStatus) *modelStatus = 0;
    if (solutionStatus) *solutionStatus = 0;
    return NotStarted(lp);
  }
  return lp.Solver()->Solve(lp, modelStatus, solutionStatus);
}

short XAACTC(XALP& lp, std::string_view name, double* value) {
  if (!lp.Solver()) return NotStarted(lp);
  return lp.Solver()->Activity(lp, name, value);
}

short XADUALC(XALP& lp, std::string_view name, double* value) {
  if (!lp.Solver()) return NotStarted(lp);
  return lp.Solver()->Dual(lp, name, value);
}

short XAVAR(XALP& lp, int mode, std::string_view column, XAVarResult* result) {
  if (!lp.Solver()) return NotStarted(lp);
  // The solver check comes first because Fail is called on the solver.
  if (mode != -2) {
    return lp.Solver()->Fail(lp, kXABadArgument, "XAVAR mode " + std::to_string(mode) + " is not supported");
  }
  return lp.Solver()->Variable(lp, column, result);
}

short XAColumnResults(XALP& lp, const int* positions, int count, double* values, double* reducedCosts) {
  if (!lp.Solver()) return NotStarted(lp);
  return lp.Solver()->ColumnResults(lp, positions, count, values, reducedCosts);
}

short XAVAR(XALP& lp, int mode, std::string_view column, double outputs[8]) {
  XAVarResult r;
  // Passing an XAVarResult pointer selects the other overload. On failure the caller's array keeps
  // its old contents.
  const short rc = XAVAR(lp, mode, column, &r);
  if (rc != 0) return rc;
  outputs[0] = r.value;
  outputs[1] = r.reducedCost;
  outputs[2] = r.status;
  outputs[3] = r.cost;
  outputs[4] = r.lower;
  outputs[5] = r.upper;
  outputs[6] = r.index;
  outputs[7] = 0;
  return 0;
}

std::string XALastMessage(const XALP& lp) {
  // These three codes get fixed texts because they can be set while the slot is empty; other codes
  // use the solver's own message when there is a solver.
  switch (lp.ErrorCode()) {
  case kXAOk:
    return "No error";
  case kXANotStarted:
    return "The solver context has not been started (XAINIT)";
  case kXANoMemory:
    return "Not enough memory for the solver context";
  default:
    break;
  }
  if (lp.Solver()) return lp.Solver()->LastMessage();
  return "Solver error " + std::to_string(lp.ErrorCode());
}

short XAMSG(XALP& lp) {
  // Logging does not clear the error code, and the result is 0 even when the text reports an
  // error.
  LogInfo(XALastMessage(lp));
  return 0;
}

std::vector<std::string> XAConflictNames(const XALP& lp) {
  if (!lp.Solver()) return {};
  return lp.Solver()->ConflictNames();
}

// An empty string also comes back when no solver is started, so it does not prove that a solve
// took place.
std::string XANonFiniteResult(const XALP& lp) { return lp.Solver() ? lp.Solver()->NonFiniteResult() : std::string(); }

XAModelSize XAGetModelSize(const XALP& lp) {
  if (!lp.Solver()) return {};
  return lp.Solver()->ModelSize();
}

int XALastIterationCount(const XALP& lp) { return lp.Solver() ? lp.Solver()->LastIterations() : 0; }

int XARebuildCount(const XALP& lp) { return lp.Solver() ? lp.Solver()->Rebuilds() : 0; }

double XAFloorSolveSeconds(XALP& lp, int kind) { return lp.Solver() ? lp.Solver()->FloorSolveSeconds(kind) : -1.0; }
