// The work of the two line-flow pools of a data object. A task (LineFlowTask)
// is the flow on one shift-factor row against an injection vector, plus its
// base flow, corrected for the generator and bus-load outages of one
// contingency. Every task writes only its own slot; products are formed in
// float32 and summed in double in a fixed order, so the flows are the same
// bits for any number of workers. A sum runs only over the columns where its
// row has entries other than 0 (while the injections are finite: a term of a
// zero entry adds nothing), rows of like spans side by side; what is derived
// from the shift-factor table for this is kept while the table's stamp stays.
//
// What the dispatch supplies for a run (the injections and the unit results
// that live in its own records) comes in FlowInputs; everything else is read
// from the task's data object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TQData;
struct LineFlowTask;
struct LoadGroupRun;

struct FlowInputs {
    // One value per shift-factor column (per unit): bus columns, DC-line
    // columns, phase-shifter columns, load-area columns, in that order.
    const std::vector<float>* injections = nullptr;
    int busColumns = 0;
    int dcColumns = 0;
    int shifterColumns = 0;
    int areaColumns = 0;
    // Angle shift of each phase-shifter column, added with parameter 615.
    const std::vector<double>* shifterShift = nullptr;
    // The run's injections without the exempted generator shares (parameter
    // 410); used by tasks with an exemption entry. Null: no exemption list.
    const std::vector<float>* exemptInjections = nullptr;
    // The bus columns whose value in `injections` (in `exemptInjections`) is
    // not 0, ascending; null: every bus column. A zero adds nothing to a flow.
    const std::vector<int>* busNonZero = nullptr;
    const std::vector<int>* exemptBusNonZero = nullptr;
    // Pumped-storage units: unserved pumping - unused generation - added
    // pumping + added generation of the hour, per unit (null: all 0).
    const std::vector<float>* psAdjustment = nullptr;
    // Per contingency: 1 when the outaged units' own outputs are the lost
    // amounts, 0 when the prepared amounts (Contingency::m_outagedUnitLoss)
    // are (null: own outputs).
    const std::vector<std::uint8_t>* useUnitOutputs = nullptr;
    // Base-line pool: thermal base-line outputs (MW) and hydro base-line
    // outputs (per unit), parallel to TGenV and HydroGenV (null: 0).
    const std::vector<float>* thermalBaseLineMW = nullptr;
    const std::vector<float>* hydroBaseLine = nullptr;
    // The bus columns of `injections` hold the hour's bus loads of the
    // dispatch records (a dispatch-flow run: less their shed load) besides
    // the units. The flow runs then take the loads of each load area whose
    // bus loads keep fixed shares this hour (their shares of the area's load,
    // or else those of the day's first hour) as one term, the area's load
    // times the row's area factor, and sum the bus columns without them (a
    // few hundred unit buses in place of every load bus). The factors are
    // made once per shift-factor table and shares; which areas keep their
    // shares is found once per hour's loads. A flow so summed may differ
    // from the bus-column sum in its last bits; which way a flow is summed
    // depends on the hour's loads alone.
    bool busLoadsByArea = false;
    // Set by the flow runs on their own copy of the inputs: the area terms
    // of the rows, added to each row's bus-column sum.
    const LoadGroupRun* loadGroups = nullptr;
};

// One dispatch-flow task (the flow of a solved dispatch).
void CalcDispatchFlow(const TQData& data, const FlowInputs& in, const LineFlowTask& task);
// One base-line task (before the program is built).
void CalcBaseLineFlow(const TQData& data, const FlowInputs& in, const LineFlowTask& task);

// Every task of m_lineWorkItems on the line pool; every task of
// m_dynLineWorkItems on the dynamic line pool. 0; an empty list wakes nobody.
// With `keep`, each dispatch-flow task's bus-column sum (with the sum of its
// terms' magnitudes) and the injections it used are kept for screening.
int RunDispatchFlowPool(TQData& data, const FlowInputs& in, bool keep = false);
int RunBaseLineFlowPool(TQData& data, const FlowInputs& in);
// The listed base-line tasks of `tasks` (positions), exactly as
// RunBaseLineFlowPool computes them, on the dynamic line pool. 0.
int RunBaseLineFlowTasks(TQData& data, const FlowInputs& in, const std::vector<LineFlowTask>& tasks,
                         const std::vector<int>& positions);

// The listed tasks of m_lineWorkItems only (ascending positions), exactly as
// RunDispatchFlowPool computes them. 0.
int RunDispatchFlowTasks(TQData& data, const FlowInputs& in, const std::vector<int>& tasks);

// Screening of a flow check against the kept sums: for each listed task
// (position in m_lineWorkItems), bounds low[t] <= flow <= high[t] of the flow
// RunDispatchFlowPool would compute now, from the kept bus sum plus the terms
// of the injection columns that changed since (a task that cannot be
// estimated is computed exactly: low = high = its flow). low[t] is written to
// the task's slot; where low and high are the same bits that is the flow
// (every step from the bus sum to the flow is monotone), and the task counts
// as computed. `low` and `high` get one entry per task. False, with nothing
// written, when nothing usable is kept (no kept run, another task count, a
// shift-factor table of another stamp, or too many changed columns for the
// estimate to pay). The sums kept by one pass serve the next pass as well.
bool ScreenDispatchFlowPool(TQData& data, const FlowInputs& in, const std::vector<int>& tasks,
                            std::vector<float>& low, std::vector<float>& high);

// Every task of m_lineWorkItems, as RunDispatchFlowPool computes it, right
// after a ScreenDispatchFlowPool of the same inputs: the tasks whose flow the
// screening found exact (bounds of the same bits included) keep it, the
// others are summed and their sums kept (a run with `keep` when nothing
// usable is kept). 0.
int FinishScreenedFlows(TQData& data, const FlowInputs& in);

// Columns first .. last - 1 hold every entry other than 0 of the shift-factor
// table's row (first >= last: none). False when not known for the table as it
// is now (spans are found by the flow runs).
bool ShiftFactorRowSpan(const TQData& data, int row, int& first, int& last);
// Whether every entry of the shift-factor table's row is finite (false for a
// row the table does not have). Kept per row until the table changes; from
// the data object's owner thread only.
bool ShiftFactorRowFinite(TQData& data, int row);

// How the last flow run (dispatch or base line) of the data object that was
// given the hour's loads by area (FlowInputs::busLoadsByArea) summed them: the
// load areas taken as one term each (0: every load in its bus column) and
// how many rows have their area factors made for the current table (per set
// of shares in use, added).
struct LoadGroupUse {
    int areas = 0;
    int rowsWithFactors = 0;
};
LoadGroupUse LoadGroupsOfLastRun(const TQData& data);

// The grouped copy of the monitored rows the data object's full dispatch-flow
// runs read (null: none). Data objects whose shift-factor tables have the
// same stamp and whose runs visit the same rows read one copy while it holds
// the bus columns their injections use; an object that needs another column
// makes its own, which the others may then take.
const void* FlowGroupsOf(const TQData& data);

// The grouped copies of the process: how many are read now and their bytes,
// and how many were made since the process started.
struct FlowGroupsTally {
    int alive = 0;
    std::size_t bytes = 0;
    std::uint64_t made = 0;
};
FlowGroupsTally FlowGroupsInProcess();
