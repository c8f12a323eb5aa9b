// The XA layer: the twelve calls through which the engine builds, solves and
// reads its linear programs, on COIN-OR CLP. Every call but XAVERSION takes the
// model's context record (XALP) first and returns a 16-bit result: 0 when the
// call worked; otherwise non-zero with the code left in the context's
// parameter block (XAErrorCode) and a text for XAMSG. Whether a model solved to
// optimality is a separate matter: XASOLV's model and solution statuses.
//
// Item convention (XARCCM): an item is (row name, column name, value).
//   ("MIN"|"MAX"|"FIX"|"OBJ", column, v)  lower bound / upper bound / fixed
//                                         value / cost of the column
//   (row, "MIN"|"MAX"|"FIX", v)           row at least / at most / equal to v
//   (row, column, v)                      coefficient of the column in the row
// Rows and columns have separate name spaces. A column starts at [0, +inf)
// with cost 0; a row is free until given a bound. A later item for the same
// (row, column) pair replaces the earlier one, a value of 0 included; "FIX"
// sets both bounds, a later "MIN" or "MAX" changes one of them. Values of
// magnitude 1e30 and above are infinite (bounds only).
//
// Warm starts: a model stays loaded in its solver between solves; bounds,
// right-hand sides and costs change in place and a re-solve starts by dual
// simplex from the current basis (keeping the factorisation when only those
// changed). A model opened again with XARCCI takes over the previous basis by
// row and column name. Presolve is never used, so duals are those of the model.
//
// Signs (model's own sense, minimising or maximising):
//   dual of a row      = change of the objective per unit increase of the row's
//                        right-hand side (a balance row "load = generation" of a
//                        minimised dispatch has a positive price);
//   reduced cost of c  = cost of c - (duals)' (column c).
//
// A context belongs to one thread at a time; different contexts may be used by
// different threads at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/lp/XALP.h"

// Codes left in the parameter block's first word.
enum XAErrorCode : int {
  kXAOk = 0,
  kXANotStarted = 1,      // no XAINIT on this context (or XADONE since)
  kXANoModel = 2,         // no model open (XARCCI)
  kXABadName = 3,         // empty name, name over 10 characters or reserved pair
  kXABadValue = 4,        // NaN, or an infinite value where only bounds take one
  kXAUnknownName = 5,     // read of a row or column the model does not hold
  kXANoSolution = 6,      // read before the row or column was solved
  kXABadCommand = 7,      // setting rejected (bad value, missing listing folder)
  kXABadArgument = 8,     // item count outside the buffers, null output
  kXASolverFailed = 9,    // the solver threw or failed to set up the model
  kXANoMemory = 104,      // XAINIT: not enough memory
};

// Model statuses (modsts) reported by XASOLV.
enum XAModelStatus : short {
  kXAModelOptimal = 1,
  kXAModelUnbounded = 3,
  kXAModelInfeasible = 4,
  kXAModelIntermediateNonOptimal = 7,
};
// Solution statuses (solsts): 0 or 1 normal; 2 iteration limit (with modsts 7);
// above 2 abnormal termination.
enum XASolutionStatus : short {
  kXASolutionNormal = 1,
  kXASolutionIterationLimit = 2,
  kXASolutionAbnormal = 3,
};

// Bits of XAVAR's status word (outputs[2]).
enum XAVarStatusBit : int {
  kXAVarBasic = 1,          // bit 0: basic column, the marginal one
  kXAVarFixed = 2,          // bit 1: lower bound equals upper bound
  kXAVarAtLower = 4,        // nonbasic at its lower bound
  kXAVarAtUpper = 8,        // nonbasic at its upper bound
  kXAVarFixedByItem = 4096, // bit 12: fixed by a "FIX" item still in force
};

// XAVAR's eight outputs.
struct XAVarResult {
  double value = 0;        // [0]
  double reducedCost = 0;  // [1]
  int status = 0;          // [2] XAVarStatusBit bits
  double cost = 0;         // [3]
  double lower = 0;        // [4]
  double upper = 0;        // [5]
  int index = -1;          // [6] the column's position in the model
};

// A setting sent with XACLP: the typed form of the solver's command text.
struct XACommand {
  enum class Kind {
    Visible,         // no-op (the solver has no window)
    MaxCpu,          // number: threads per solve; only 1 is accepted
    Mute,            // flag: silence the solver's own log
    Maximize,        // flag: maximise instead of minimise
    Eliminate,       // flag: presolve; only off is accepted
    Markowitz,       // number: accepted, the factorisation chooses its pivots
    Scale,           // flag: scaling of the model
    FeasDuals,       // flag: accepted; duals at an optimum are feasible
    IterationLimit,  // number: simplex iterations per solve call (> 0)
    PrimalTolerance, // number in (0, 1)
    DualTolerance,   // number in (0, 1)
    Listing,         // folder + base name: write a listing of every solve
    ListingOff,      // no listing; solver log muted; debug off
    Debug,           // flag: solver log on (to the listing log when listing)
  };
  Kind kind = Kind::Visible;
  bool flag = false;
  double number = 0;
  std::string folder;   // Listing: an existing folder
  std::string baseName; // Listing: file-name prefix ("xa_", "hydro_xa_")

  static XACommand Visible(bool on) { return Flagged(Kind::Visible, on); }
  static XACommand MaxCpu(int n) { return Numbered(Kind::MaxCpu, n); }
  static XACommand Mute(bool on) { return Flagged(Kind::Mute, on); }
  static XACommand Maximize(bool on) { return Flagged(Kind::Maximize, on); }
  static XACommand Eliminate(bool on) { return Flagged(Kind::Eliminate, on); }
  static XACommand Markowitz(int n) { return Numbered(Kind::Markowitz, n); }
  static XACommand Scale(bool on) { return Flagged(Kind::Scale, on); }
  static XACommand FeasDuals(bool on) { return Flagged(Kind::FeasDuals, on); }
  static XACommand IterationLimit(int n) { return Numbered(Kind::IterationLimit, n); }
  static XACommand PrimalTolerance(double t) { return Numbered(Kind::PrimalTolerance, t); }
  static XACommand DualTolerance(double t) { return Numbered(Kind::DualTolerance, t); }
  static XACommand Listing(std::string folder, std::string baseName);
  static XACommand ListingOff() { return Flagged(Kind::ListingOff, false); }
  static XACommand Debug(bool on) { return Flagged(Kind::Debug, on); }

private:
  static XACommand Flagged(Kind k, bool on);
  static XACommand Numbered(Kind k, double n);
};

// Starts the context with a memory figure in thousands of bytes. 0: ready;
// 1: failed (kXANoMemory when the figure exceeds this machine's memory or the
// allocation failed). A started context may be started again (XADONE first).
short XAINIT(XALP& lp, int memoryKB);
// Ends the context: the model, its basis and the settings are dropped.
short XADONE(XALP& lp);
// Sends one setting. 0: accepted.
short XACLP(XALP& lp, const XACommand& command);
// The layer's version v (shown as v / 100 and v % 100).
short XAVERSION(int zero = 0);
// Opens a new empty model and loads the first `itemCount` items of the
// buffers into it. The limits are size hints. The previous model's basis is
// kept to start the first solve of the new one (by row and column name).
short XARCCI(XALP& lp, int itemCount, int rowLimit, int columnLimit, int nonZeroLimit);
// Opens a new empty pass on the context's kept model of kind `kind` (0 to
// 15; the dispatch context uses its pass flag). A kept model gives every row
// and column a handle when it is first named and keeps it; at each solve it is
// brought to exactly the LP the pass's items describe (a column the pass did
// not name is fixed at 0 at cost 0, a row it did not name is free, what it did
// not send takes its fresh default), new names are appended, the rest changes
// in place and the basis of the kind's previous solve stays. Reads see only
// what the pass named. A plain XARCCI afterwards starts a plain model again.
short XARCCIPass(XALP& lp, int kind, int rowLimit, int columnLimit, int nonZeroLimit);
// Adds the first `itemCount` items of the buffers to the open model, in
// order. All or nothing: a bad item leaves the model as it was and fails.
short XARCCM(XALP& lp, int itemCount);
// Checks the open model. 0: a model is open and usable.
short XAMODEL(XALP& lp);
// Solves the open model. Non-zero only when the call itself failed.
short XASOLV(XALP& lp, short* modelStatus, short* solutionStatus);
// Activity of a column (its value) or, when no column has that name, of a row;
// "OBJ" gives the objective value.
short XAACTC(XALP& lp, std::string_view name, double* value);
// Dual of a row or, when no row has that name, the reduced cost of a column.
short XADUALC(XALP& lp, std::string_view name, double* value);
// Value, status word and bounds of a column (`mode` -2: the only mode).
short XAVAR(XALP& lp, int mode, std::string_view column, XAVarResult* result);
short XAVAR(XALP& lp, int mode, std::string_view column, double outputs[8]);
// Values and reduced costs of the columns at positions `positions` of
// lp.ColumnTable, in order, in one call (no name is looked up where the
// kept model knows the position). 0: all read; 1: a column the open model
// does not hold, or has not solved (nothing is written from it on).
short XAColumnResults(XALP& lp, const int* positions, int count, double* values, double* reducedCosts);
// Logs the text of the last error of the context.
short XAMSG(XALP& lp);

// The text XAMSG logs (tests, error reports).
std::string XALastMessage(const XALP& lp);
// After an XASOLV whose model has no solution (infeasible or unbounded): the
// names of the rows and columns behind it, at most ten; empty otherwise.
std::vector<std::string> XAConflictNames(const XALP& lp);
// After a solve: the first column or row whose result (value or dual) is not
// a finite number ("OBJ": the objective); empty when all are finite.
std::string XANonFiniteResult(const XALP& lp);

// For tests of that check, a stand-in for a solver that returns a number that
// is not finite: while set, every optimal solve of any context whose model
// holds `name`, from the `fromSolve`-th such solve on (counted from 1), leaves
// `value` as that name's solved result (part Value: a column's value or a
// row's activity; Dual: a column's reduced cost or a row's dual; "OBJ": the
// objective). An empty name ends it. The engine never sets it.
enum class XASolvedPart { Value, Dual };
void XASetSolvedResultForTest(const std::string& name, XASolvedPart part, double value, int fromSolve = 1);

// Counts of the open model (0 when none): rows, columns, non-zeros held.
struct XAModelSize {
  int rows = 0;
  int columns = 0;
  long long nonZeros = 0;
};
XAModelSize XAGetModelSize(const XALP& lp);
// Simplex iterations of the last XASOLV.
int XALastIterationCount(const XALP& lp);
// Solver models built from scratch by this context so far (a kept model whose
// structure does not change is never rebuilt).
int XARebuildCount(const XALP& lp);
// Benchmarks: seconds of one re-solve of the context's kept model of `kind`
// (its last LP), on a copy, from the basis that model had at the previous
// call for that kind; -1 at the first call or without a kept model.
double XAFloorSolveSeconds(XALP& lp, int kind);
