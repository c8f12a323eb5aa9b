// The hour step of the dispatch: commitment decided or replayed, dispatch
// with the commitment fixed, the security loop (one penalised row per worst
// violated limit, then a warm re-solve), the loss correction, shadow prices,
// energy prices and LMPs.
//
// The steps of other parts of the hour (region rows, ramp rows, tariff and
// flow-control rows, nomograms, quick start, reserves and ancillary services,
// result accumulation, the hourly unit updates, the commitment file) are
// called through DispatchHooks, in the order of the passes. Their
// placeholder logs "Error: <step> is not available in this build. " and
// fails; the row families fail only when the case has such elements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TQData;
struct Contingency;
struct LimitViolation;

class DispatchHooks {
public:
    virtual ~DispatchHooks() = default;
    // ---- Rows and steps of the model (0 done, 1 stop) ----
    virtual int AddRegionBalanceRows(TQData& data);
    virtual int AddInterfaceRampRows(TQData& data);
    virtual int AddPhaseShifterRows(TQData& data);
    virtual int AddDCLineRows(TQData& data);
    virtual int AddTariffFlowRows(TQData& data);
    virtual int AddNomogramConstraints(TQData& data);
    virtual int AddTransactionLimitRows(TQData& data);
    virtual int AddRampRows(TQData& data);
    virtual int PrepareQuickStartUnits(TQData& data);
    virtual int QuickStartReDispatch(TQData& data);
    // ---- Reserve and ancillary services ----
    virtual int MakeupSpinReserve(TQData& data);
    virtual int MakeupNonSpinReserve(TQData& data);
    virtual int MakeupUnitReserveLimits(TQData& data);
    virtual int EstimateTransferAfterUC(TQData& data);
    virtual int AcctCapForReserveAndReport(TQData& data);
    virtual int AdjustReserveObligation(TQData& data);
    virtual int GetUnservedReserve(TQData& data);
    virtual bool CommitForCapacityShortage(TQData& data, int pass);
    virtual int ClearASCap(TQData& data);
    virtual int MakeupAS(TQData& data);
    virtual int GetDispResultForAS(TQData& data);
    virtual int GetASPriceAndSlack(TQData& data);
    virtual int EstimateRegionLosses(TQData& data);
    // ---- Neighbours of the hour ----
    virtual int CalcReserveMargin(TQData& data);            // result accumulation
    virtual int UpdateHourlyResource(TQData& data);         // hourly unit update
    virtual int UpdateMonteCarloOutages(TQData& data);      // outage redraw of the hour
    virtual int CalcDeliveryFactors(TQData& data);          // loss model, start-date hour
    // The codes of the commitment file's next hour line (codes[k - 1] of
    // position k): 0, or 1 after the reader's error line naming the file and
    // the line.
    virtual int ReadCommitmentCodes(TQData& data, std::vector<int>& codes);
    // The unit's row of the hour in ThermalCommitRecord, or with `extraFile`
    // in ThermalExtraCommit: 0, or 1 after an error line when the row could
    // not be written.
    virtual int WriteExtraCommitment(TQData& data, int unit, bool extraFile);

protected:
    // Logs the placeholder line for `step` and returns 1.
    static int NotAvailable(const char* step);
};

// ---- Injections, flows, violations (security loop) ----
float CalcLimitExcess(float flow, float upper, float lower);
int GetBranchFlowLimits(const TQData& data, int branch, float rating, float& upper, float& lower);
int CalcBusInjections(TQData& data);
int BuildDispatchInjectionVector(TQData& data);
int BuildBaseLineInjectionVector(TQData& data);
int BaseLineDisp(TQData& data);
// The security loop of a pass, its solves counted on from the pass's count
// (at most 10000 in all).
int ContinueSecurityLoop(TQData& data, bool commitmentPass);
bool CheckConvergence(TQData& data, LimitViolation& worst);
// The same check between the solves of a security loop: flows that cannot be
// the worst violation keep an estimate (within the bound of their excess)
// until a check finds none, which computes every flow exactly. The same
// violation is chosen.
bool ScreenConvergence(TQData& data, LimitViolation& worst);
// The same check, which also lists in `more` up to `count` - 1 further
// violations above 1e-6 after the worst, the largest first (the first found
// among equals, in the order of the choice); their flows are exact.
bool ScreenLargestViolations(TQData& data, int count, LimitViolation& worst, std::vector<LimitViolation>& more);
// The rows a security loop's check adds once `violatedChecks` of its checks
// have found a violation: one for the first few, then twice as many at
// each check up to a cap, so a new pattern of flows costs a few solves, not
// one per row.
int ViolationRowsPerCheck(int violatedChecks);
int ModifyDispatch(TQData& data, const LimitViolation& violation);
// A violation row leaves out the coefficients of the shed columns of bus
// loads and load areas (each at a fixed penalty) while such a column stays
// at 0 and its reduced cost over the full rows is not negative: at 0 it
// changes no row, so the solution and its duals are then optimal for the
// full rows too. Called after each optimal solve of the dispatch LP: 0 when
// every left-out column passes; 1 when some did not, their coefficients now
// added to every violation row of the pass that holds them (the LP is to be
// solved again; they stay in the rows for the rest of the day); -1 when a
// read of the solution failed (reported).
int TakeShedColumnsTheSolutionNeeds(TQData& data);
// The reduced cost of load area `area`'s shed column over the full
// violation rows, from its reduced cost in the LP of the last solve (the
// rows may leave its coefficients out).
double LoadAreaShedReducedCost(TQData& data, int area, double reducedInLP);
// A new LP of a pass: none of its violation rows built yet.
void StartViolationRowsOfPass(TQData& data);
// Tests: violation rows with every shed column (true), or only with those
// the solutions need (false, the engine's way).
void SetFullViolationRows(bool full);
// The violation rows `data` has built (replayed ones included) and the
// coefficients they held, for the benchmarks.
struct ViolationRowTally {
    long long rows = 0;
    long long coefficients = 0;
};
ViolationRowTally GetViolationRowTally(const TQData& data);
// The violation list a day starts with: when it has been emptied for a later
// day of the same trial and year, the rows of the days before whose element's
// flow came near the limit of their side at the end of some security loop
// within the last 7 days (not in multi-period runs). Such a row does not bind where the
// flow stays within its limit, so the LP's solution is the one the day would
// reach by finding its rows again; the day's first hour is spared finding
// them one solve at a time.
void StartDayRows(TQData& data);
// At the end of a security loop: notes which rows of the day's list have
// their element's flow near the limit of their side (their days left to 7).
void NoteDayRowsNearLimit(TQData& data);
// While it lives, the violation rows this thread makes for `data` take each
// thermal unit's columns (as the row adds them, by commitment status, pass
// kind, block count and second segment) from one array read from the units'
// dispatch records at the first row that needs it, not from the records at
// every row. Only for a run of rows between which nothing changes a unit's
// status, blocks or block columns: the rows replayed at the start of a pass.
class ViolationRowRun {
public:
    explicit ViolationRowRun(const TQData& data);
    ~ViolationRowRun();
    ViolationRowRun(const ViolationRowRun&) = delete;
    ViolationRowRun& operator=(const ViolationRowRun&) = delete;

    // The innermost run of `data` on this thread, or null.
    static ViolationRowRun* Of(const TQData& data);

    // Read by the rows: unit i's columns are m_columns[m_first[i]] up to
    // m_columns[m_first[i + 1]] (none for a unit that is not committed);
    // taken for the pass kind m_dispatchMode. m_generation names them: the
    // same generation, the same columns.
    bool m_taken = false;
    bool m_dispatchMode = false;
    std::uint64_t m_generation = 0;
    std::vector<std::int32_t> m_first, m_columns;

private:
    const TQData* m_data;
    ViolationRowRun* m_outer;
};
int EstimateIslandLosses(TQData& data);
// The island estimate summed by region (the entries after the islands), with
// the loss ratio of their total. 0.
int EstimateRegionLosses(TQData& data);

// ---- Passes ----
int InitializeDispatch(TQData& data, DispatchHooks& hooks);
// Whether the model of the pass takes the thermal ramp rows: ramp limits on,
// not the study's first hour, and in a pipelined run only the later stage
// pairs; in multi-period mode not on the first step of the horizon.
bool RampRowsInModel(const TQData& data);
int RunUnitCommitment(TQData& data, DispatchHooks& hooks);
int RunEconomicDispatch(TQData& data, DispatchHooks& hooks);
// The look-ahead commitment's dispatch of a committed hour: the economic
// dispatch without the loss re-estimate and its second solve.
int RunLookAheadDispatch(TQData& data, DispatchHooks& hooks);
int RunReserveCommitment(TQData& data, DispatchHooks& hooks);
int CommitGeneratingUnit(TQData& data, DispatchHooks& hooks);
int DualSolution(TQData& data);
int Perturbation(TQData& data);
// Applies the codes of an hour line of the commitment file to every thermal
// unit with a file position (a position past the codes counts as code 0; a
// unit out of service or unavailable this hour gets -100).
void ReplayCommitmentCodes(TQData& data, const std::vector<int>& codes);
// A data line of ThermalExtraCommit / ThermalCommitRecord: quoted fields
// each followed by a comma, CR LF; quotes inside a name are doubled.
std::string ExtraCommitmentRow(int year, int month, int day, int hour, const std::string& name,
                               const std::string& generatorId);
// The hour: 0 done, 1 stop.
int UCEDForEnergyAndAS(TQData& data, DispatchHooks& hooks);

// Process-wide time spent in the flow runs (base-line flows and flow checks)
// and in the price runs (shadow prices, energy prices, LMPs), for the
// benchmarks; never read by the engine's results.
struct DispatchStepTimes {
    double flowSeconds = 0.0;
    double priceSeconds = 0.0;
};
DispatchStepTimes GetDispatchStepTimes();
// Process-wide count of the violation rows the security loops have added
// (one per worst violation found), for the benchmarks.
long long GetViolationRowCount();
