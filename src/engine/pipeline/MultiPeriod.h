// Multi-period commitment (parameter 57): every day's thermal units are
// committed over a horizon of N hourly steps (parameter 58) before any step is
// dispatched. The day runs a black list from trial commitments at the
// horizon's peak and valley, a commitment pass at base costs, start-up and
// capacity-factor adders drawn from it, a second pass with them, the reserve
// make-up and the minimum up/down repair over the horizon, then a dispatch
// pass on that commitment; only steps 1 to 24 are dispatched, accumulated and
// written, later steps only commit.
//
// Each operation works on one TQData (its MultiPeriodState m_mpState, its
// element records and its dispatch context) and returns 0, or 1 after its
// error line, unless said otherwise.
#pragma once

#include <string>
#include <vector>

class TQData;

// ---- Horizon state ----
// Sizes every per-step array of every record to N (new values 0). Refuses an
// N below 24 with an error naming parameter 58.
int AllocateMultiPeriodArrays(TQData& data);
int ClearMultiPeriodArrays(TQData& data);
// Status and reason of every thermal unit for the current step: -100 black
// listed (with `useBlackList`), out of service, on maintenance or not
// available; 200 must run; 100 available, or 0 in pass 1 while the minimum
// down time of the day start still runs.
int InitMultiPeriodStatus(TQData& data, bool useBlackList);
int StorePeriodCommitment(TQData& data);
int LoadPeriodCommitment(TQData& data);
int StorePeriodDispatch(TQData& data);
int LoadPeriodCapacity(TQData& data);
int StorePeriodReserveAccounts(TQData& data);
int ClearUncommittedStatus(TQData& data);
int SaveThermalCommitState(TQData& data);
int RestoreThermalCommitState(TQData& data);
int SaveStorageState(TQData& data);
int RestoreStorageState(TQData& data);
int SetCommitChangeFlags(TQData& data, bool value);
int MultiPeriod_handOff(TQData& data);
// Unit lists: true when `unit` is listed / was appended (a listed unit is not
// appended again).
bool IsInUnitList(const std::vector<int>& list, int unit);
bool AddToUnitList(std::vector<int>& list, int unit);
bool IsBlackListed(const TQData& data, int unit);
bool AddToBlackList(TQData& data, int unit);

// ---- Commitment order and adders ----
// 1 base load (MinimumUpTime above parameter 92), 3 peaker (at most
// parameter 91), else 2.
int MultiPeriodClassOf(const TQData& data, int unit);
int ResetCommitmentAdders(TQData& data);
int InitCommitmentOrderCost(TQData& data);
int CalcStartupCostAdder(TQData& data);
int CalcCapacityFactorAdder(TQData& data);
int CalcRampTimeAdder(TQData& data);
int CalcMinUpTimeAdder(TQData& data);
// The unit's order cost: the fields the option bits select.
double MultiPeriodOrderCost(const TQData& data, int unit, int options, bool withMinUpTime);
int MultiPeriod_ConstructCommitmentOrder(TQData& data);
// The LP of a multi-period step: the bounds and objective coefficients that
// InitializeDispatch takes in this mode.
int MultiPeriod_FixCommitment(TQData& data);
int MultiPeriod_AdjustThermalBlockCosts(TQData& data);
// The commitment-step cost of each thermal unit's capacity column (index
// parallel to TGenV; 0 for a unit without one).
std::vector<double> MultiPeriodCommitmentCosts(const TQData& data);

// ---- Steps of the day ----
int RunMultiPeriodSimulation(TQData& data);
int RunMultiPeriodDay(TQData& data, int day, int month, int year, int firstDay, int firstMonth);
// The timing lines of a step ("Commit Process", "Dispatch Process"): the
// console's has " ms " before the island note, the log's " ms".
void FormatMultiPeriodTiming(const char* label, int year, int month, int day, int hour, double milliseconds, int islands,
                             std::string& logLine, std::string& consoleLine);
int MultiPeriod_Commit(TQData& data);
int MultiPeriod_Dispatch(TQData& data);
int MultiPeriod_BuildThermalBlackList(TQData& data);
bool MultiPeriod_CheckPMin(TQData& data);
// Applies the codes of one status-file hour line to the thermal units that
// have a file position (must-run units in service stay at 200).
void ReplayMultiPeriodCodes(TQData& data, const std::vector<int>& codes);

// ---- Reserve ----
int MultiPeriod_Reserve(TQData& data);
int MultiPeriod_MakeupReserve(TQData& data);
int MultiPeriod_MakeupNonSpinReserve(TQData& data, bool lowCongestion);
int MultiPeriod_MakeupSpinReserve(TQData& data, bool lowCongestion);
bool MultiPeriod_FindPeakUnits(const TQData& data, const std::vector<int>& units, int step, int peakStep,
                               std::vector<int>& candidates);
// The minimum up and down time repair over the horizon, then every step
// status 100 becomes 0.
int MultiPeriod_AdjustMinUpDownTimes(TQData& data);
