// The hourly dispatch LP of a data object: its solver context (start, names,
// items, solve), the commitment status and order of thermal units, the hour's
// transmission limits, the column bounds and costs, the balance rows, the
// read-back of the solution, the conditional constraints, and the post-load
// steps (bus-load shares, plant lists, commit-all).
//
// Each operation works on one TQData and touches only that object and its
// dispatch context `xalp`. Steps return 0 (done) or 1 (stop) unless noted.
#pragma once

#include <string_view>
#include <vector>

class TQData;
struct ConditionalConstraintTerm;

// ---- Records ----
// Sizes the dispatch records of `data` to its element counts (keeps what is
// there when the counts did not change).
void SizeDispatchRecords(TQData& data);

// ---- Solver context ----
// Starts the dispatch context: size estimate, names, buffers, XAINIT, settings.
int HOLAXA(TQData& data);
void EstimateXAProblemSize(TQData& data);
int RegisterXANames(TQData& data);
// Opens the LP of a pass on the kept model of the pass kind (m_dispatchMode).
int CallXARCCI(TQData& data);
// Appends one item (buffer sent first when full; overflow ends the process).
void AddXAItem(TQData& data, std::string_view row, std::string_view column, double value);
// Sends the buffered items. A failed transfer is remembered: the next
// SolveDispatch of the pass then fails without solving.
int Finalize(TQData& data);
int SolveDispatch(TQData& data);
// The registered name at a table position, and marking it in use.
std::string_view ColumnName(const TQData& data, int position);
std::string_view RowName(const TQData& data, int position);
void MarkColumn(TQData& data, int position);
void MarkRow(TQData& data, int position);
bool ColumnInUse(const TQData& data, int position);
bool RowInUse(const TQData& data, int position);

// The compact layout of thermal columns: on exactly when commit-all is on,
// Monte Carlo off, no multiple-control-area transactions and no branch
// maintenance windows. Decided once after loading, for the whole process.
void DecideCompactLP(const TQData& data);
bool IsCompactLP();
void SetCompactLP(bool on); // tests

// ---- Commitment status and order ----
int ApplyCommitAll(TQData& data);
void InitializeCommitStatus(TQData& data);
bool CheckOperationLimits(TQData& data, int unit);
bool LoadStaysBelow(int n, float reference, const std::vector<float>& loads, int hour, int hoursInMonth);
int UpdateCommitHistory(TQData& data);
double RoundToDigits(double value, int n);
double RoundToDigits(float value, int n);
void SortIndicesWithTieBreak(std::vector<double>& values, std::vector<int>& indices, int n);
int ConstructCommitmentOrder(TQData& data);

// ---- Limits ----
void SetTransmissionLimits(TQData& data);
void ApplyConditionalConstraints(TQData& data);
double EvaluateConditionalTerm(const ConditionalConstraintTerm& term, const TQData& data);
void ApplyConditionalTerm(const ConditionalConstraintTerm& term, TQData& data, bool hasSum, float sum);

// ---- Columns and rows ----
int SetColumnBounds(TQData& data);
// Makes a block price curve non-decreasing (positions 1..count-1; position 0
// is never compared). 0 unchanged, 1 changed, 2 could not be made monotone
// within `maxPasses` passes (the costs are then left as they were).
int AdjustBlockCosts(float* costs, const float* blockMW, int& count, int maxPasses = 100000);
int SetColumnCosts(TQData& data);
// The costs of the multi-period LP's columns (its thermal commitment-step
// costs are written over them by the multi-period order).
int SetMultiPeriodColumnCosts(TQData& data);
int AddSystemEnergyBalance(TQData& data);
int AddIslandEnergyBalances(TQData& data);

// ---- Solution ----
int GetDispResults(TQData& data);

// ---- Post-load preparation ----
int CalcPSSELoadDistribution(TQData& data);
int RegisterPlantToAreaAndRegion(TQData& data);  // topology check, then BuildPlantLists
int BuildPlantLists(TQData& data);
