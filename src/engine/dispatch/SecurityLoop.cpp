// The security loop's network side: bus and area injections, base-line flows,
// the flow check with its worst violation, and the penalised row that a
// violation adds to the LP.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TQ_ROW_AVX2 1
#endif

#include "common/Log.h"
#include "common/Prefetch.h"
#include "engine/core/CpuFeatures.h"
#include "engine/core/LoopRules.h"
#include "engine/core/TQData.h"
#include "engine/core/WorkerPool.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/pipeline/FlowPools.h"
#include "engine/lp/XA.h"
#include "engine/lp/XALP.h"

// Where each thermal unit and bus load reads its shift factor in a violation
// row, for the network of the pass: the unit's bus column (-1: a reference
// bus or none, kDistributed: it has its own distribution), the load's bus
// column or its area's (-1: a reference bus, or none). A row's walk skips
// what reads a zero without touching the element's records; a unit with a
// bus column gets its coefficient from that column, and the commitment
// pass's swing-bus test from `thermalAtSwing`, without reading its record.
// The hour a list was made for.
struct HourStamp {
    int year = 0, month = 0, day = 0, hour = 0;
    static HourStamp Of(const TQData& data) { return {data.m_year, data.m_month, data.m_day, data.m_hour}; }
    friend bool operator==(const HourStamp&, const HourStamp&) = default;
};

struct ViolationRowColumns {
    static constexpr int kDistributed = -2;
    bool valid = false;
    HourStamp stamp;
    bool distributedReference = false;
    int bus = 0, dc = 0, shifter = 0, area = 0, swingBus = -1;
    std::vector<int> thermal, busLoad;
    // 1: a unit without a distribution at the network's swing bus (never
    // with a distributed reference).
    std::vector<std::uint8_t> thermalAtSwing;
    // Changes whenever `thermal`, `busLoad` or `thermalAtSwing` change (not
    // when they are made again, the same, for a new hour).
    std::uint64_t generation = 0;
};

// For each shift-factor row that has had a violation row: the units (with a
// column below -1, or reading a non-zero entry) and the bus loads (reading a
// non-zero entry) its walk visits, in order. What a walk reads of the row
// and of the column lists is the table's values and the lists themselves:
// the scans are kept while the table's stamp and the lists' generation stay.
struct RowScans {
    std::uint64_t gsfStamp = 0, generation = 0;
    // A row's coefficient list as last sent in one pass kind, with what its
    // parts were made from: the units' part [0, unitsEnd) from a generation
    // of the units' columns (when `unitsKept`), the shedding bus loads' part
    // [othersEnd, busLoadsEnd) from a generation of the shed columns (when
    // `busLoadsKept`). The other parts (the other units', before the bus
    // loads; the DC lines', shifters' and areas', after them) are made again
    // at every row and compared.
    struct KeptRow {
        bool valid = false;
        bool unitsKept = false, busLoadsKept = false, swingTest = false;
        std::uint64_t unitSource = 0, shedSource = 0;
        // The list is the first `size` items of `columns` and `values`.
        std::size_t unitsEnd = 0, othersEnd = 0, busLoadsEnd = 0, size = 0;
        std::vector<int> columns;
        std::vector<double> values;
        // Where the items of each unit of the scan's `thermal` start in the
        // units' part, and its end (when `unitsKept`).
        std::vector<std::uint32_t> unitStart;
    };
    struct Scan {
        bool valid = false;
        std::vector<int> thermal, busLoad;
        // The shift factor each unit with a bus column (0 for the others) and
        // each bus load reads, in the order of `thermal` and `busLoad`.
        std::vector<double> thermalFactor, busLoadFactor;
        // A unit of `thermal` has its own distribution (its coefficient is
        // read from the unit: the units' part is never kept).
        bool distributedUnit = false;
        // By pass kind (0: commitment, 1: dispatch).
        KeptRow kept[2];
    };
    std::vector<Scan> rows;
};

// The units' columns a run of rows last took, by pass kind, and the shed
// columns the bus loads last had: each with a generation that changes when
// they do (not when they are taken again, the same).
struct KeptSources {
    std::uint64_t next = 0;
    struct UnitColumns {
        std::uint64_t generation = 0;
        std::vector<std::int32_t> first, columns;
        // Per unit, the generation at which its own columns last changed.
        std::vector<std::uint64_t> changedAt;
    } units[2];
    std::uint64_t shedGeneration = 0;
    std::vector<std::int32_t> shedColumns;
};

// An element the flow check can choose: its limits, its row position (-1:
// none; an interface's sides are its added flags), whether the row of each
// side can still be added, its flow and its flow task (-1: none).
struct CheckedElement {
    int kind = LimitViolation::None;
    int index = -1;
    int sub = -1;
    float upper = 0.0f, lower = 0.0f;
    int rowBase = -1;
    bool aboveFree = true, belowFree = true;
    const float* flow = nullptr;
    int task = -1;
};

// The flow check's tasks and elements of a pass (the screened checks between
// its solves reuse them): valid for the hour, the pass kind and the flow
// records they point into. The tasks are made in the data object's work list
// and stay there: `work` and `workCount` are where the plan left them (the
// exact check writes the list again; then the plan is made again too).
struct FlowCheckPlan {
    bool valid = false;
    HourStamp stamp;
    bool dispatchMode = false;
    std::vector<const void*> slots;
    const LineFlowTask* work = nullptr;
    std::size_t workCount = 0;
    std::vector<CheckedElement> elements;
};

// The base-line flows of the monitored lines and the selected check lines of
// a pass are read only for the row a violation adds (ModifyDispatch, and the
// rows replayed at the start of a pass): each is computed when its row is
// first added, from the base-line inputs of the pass kept here, the same bits
// as computed with the others. Until then its record holds 0. A check line
// whose contingency trips units or protects pumping reads unit outputs the
// solves change: it is computed with the others at the start of the pass.
struct DeferredBaseLine {
    bool valid = false;
    const void* table = nullptr;
    int tableRows = 0;
    std::vector<const void*> slots;
    std::vector<float> injections;
    std::vector<int> nonZero;
    std::vector<double> shifts;
    int busColumns = 0, dcColumns = 0, shifterColumns = 0, areaColumns = 0;
    // Tasks without contingency terms, and whether each is still to compute.
    // The check lines' are made at the start of the pass; a monitored line's
    // when its base-line flow is first asked for (most never are).
    std::vector<LineFlowTask> tasks;
    std::vector<std::uint8_t> pending;
    // (result slot, task) of every check-line task, sorted by slot: a row
    // finds its task without a walk over all of them.
    std::vector<std::pair<std::uintptr_t, int>> taskOfSlot;
    // Per monitored line (its flow record at the same place): the row and
    // base flow of its task as at the start of the pass (row -1: no task),
    // and its task once made (-1 before).
    struct NotedLine {
        std::int32_t row = -1;
        float baseFlow = 0.0f;
        std::int32_t task = -1;
    };
    std::vector<NotedLine> monitored;
};

// The few fields of each branch that a pass's base-line tasks and check plan
// read, taken from the branch records in one sweep at the start of the pass:
// the base flow (0 where the branch is not modelled), the shift-factor row,
// and whether its flow limits are just its rating. Reading them here spares
// a scattered load from a large branch record per task.
struct BranchPlanField {
    float baseFlow = 0.0f;
    std::int32_t row = -1;
    bool plainLimits = true;
};

struct BranchPlanFields {
    bool valid = false;
    HourStamp stamp;
    bool dispatchMode = false;
    const Branch* records = nullptr;
    std::size_t count = 0;
    std::vector<BranchPlanField> fields;
};

// The shed columns of bus loads and load areas that the violation rows hold
// (the others' coefficients are left out while the solutions do not need
// them), with the violation rows of the open pass that left some out.
struct ShedColumnsInRows {
    // 1: in the rows for the rest of the day (by bus load, by load area).
    std::vector<std::uint8_t> busLoad, area;
    // The bus loads' shed columns as the rows take them: the records' list
    // where in the rows, else -1. Made from the records' list of generation
    // `madeFrom` (unless `stale`), with a generation of its own that changes
    // when the list does.
    std::vector<std::int32_t> columns;
    std::uint64_t madeFrom = 0, generation = 0;
    bool stale = true;
    // Bus loads in the rows; the generation of an empty list of them.
    int busLoadsInRows = 0;
    std::uint64_t noneGeneration = 0;
    // The violation rows of the open pass: row position, shift-factor row.
    std::vector<std::pair<int, int>> passRows;
    // Scratch of the check after a solve.
    std::vector<int> positions, factorColumns, owners;
    std::vector<double> values, reducedCosts, duals;
    std::vector<int> dualRows;
    // `duals` and `dualRows` are those of the last solve's binding rows.
    bool dualsOfLastSolve = false;
};

struct SecurityLoopLists {
    BranchPlanFields branches;
    // Scratch of a check plan: each monitored line's shift-factor row, then
    // its task's place (-1: none).
    std::vector<int> planRows, planTasks;
    ViolationRowColumns rowColumns;
    FlowCheckPlan plan;
    DeferredBaseLine baseLine;
    RowScans scans;
    KeptSources sources;
    ShedColumnsInRows shed;
    // Violation rows built and their coefficients (benchmarks).
    ViolationRowTally tally;
};

namespace {

SecurityLoopLists& Lists(TQData& data) {
    if (!data.m_securityLoopLists) data.m_securityLoopLists = std::make_shared<SecurityLoopLists>();
    return *data.m_securityLoopLists;
}

} // namespace

namespace {

int BusOf(const TQData& data, int busId) { return LookupKeyIndex(busId, data.m_minBusID, data.m_maxBusID, data.m_busIndex); }

int BusColumn(const TQData& data, int bus) {
    return (bus >= 0 && std::size_t(bus) < data.BusV.size()) ? data.BusV[std::size_t(bus)].m_injectionColumn : -1;
}

struct Columns {
    int bus = 0, dc = 0, shifter = 0, area = 0;
    int Dc(int i) const { return bus + i; }
    int Shifter(int i) const { return bus + dc + i; }
    int Area(int a) const { return bus + dc + shifter + a; }
    int Total() const { return bus + dc + shifter + area; }
};

Columns ColumnLayout(const TQData& data) {
    Columns c;
    c.bus = int(data.m_network.m_layout.m_injectionBuses.size());
    c.dc = data.m_internalDCLineCount;
    c.shifter = data.m_internalShifterCount;
    c.area = data.m_loadAreaCount;
    return c;
}

float HourLoad(const BusLoadDispatch& b, int hour) { return b.m_dayLoad[std::size_t(std::clamp(hour, 1, 24) - 1)]; }
float AreaLoad(const ZoneDispatch& z, int hour) { return z.m_areaLevelLoad[std::size_t(std::clamp(hour, 1, 24) - 1)]; }

float PumpedAdjustment(const TQData& data, int i) {
    const auto& a = data.m_dispatchRecords.m_pumpedStorage[std::size_t(i)].m_adjustResult;
    return a[0] - a[1] - a[2] + a[3];
}

// Adds `value` where the unit injects: its own bus, or the "BUS" entries of
// its distribution (bus flavour); "AREA" entries go to `areaPart` when given.
void AddAtUnit(const TQData& data, const Generator& g, double value, std::vector<double>& bus,
               std::vector<float>* areaPart, const Columns& cols) {
    if (g.GenerationDistribution.empty()) {
        const int b = BusOf(data, g.BusID);
        if (b >= 0 && std::size_t(b) < bus.size()) bus[std::size_t(b)] += value;
        return;
    }
    for (const auto& e : g.GenerationDistribution) {
        if (e.Type == "BUS") {
            const int b = BusOf(data, e.BusID);
            if (b >= 0 && std::size_t(b) < bus.size()) bus[std::size_t(b)] += double(e.Share) * value;
        } else if (e.Type == "AREA" && areaPart && e.AreaIndex >= 0 && e.AreaIndex < cols.area) {
            (*areaPart)[std::size_t(cols.Area(e.AreaIndex))] += float(double(e.Share) * value);
        }
    }
}

// The unit values of one flavour (dispatch or base-line), each kind at its
// injection points; `areaPart` receives the "AREA" entries.
void UnitInjections(const TQData& data, bool baseLine, std::vector<double>& bus, std::vector<float>* areaPart,
                    const Columns& cols) {
    const DispatchRecords& dr = data.m_dispatchRecords;
    const bool spill = data.TQControl.m_enableSpillage;
    // MW values are divided by the MVA base in single precision.
    const float base = BaseMVA(data);
    for (int i = 0; i < data.m_phevLoadCount; ++i) {
        AddAtUnit(data, data.PHEVLoadV[std::size_t(i)], -double(data.PHEVLoadV[std::size_t(i)].m_output), bus, areaPart, cols);
    }
    // The base line of a commitment pass has no thermal part: its units are
    // not looked at.
    const int thermalUnits = baseLine && !data.m_dispatchMode ? 0 : data.m_thermalCount;
    for (int i = 0; i < thermalUnits; ++i) {
        const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        if (t.m_commitStatus <= 0) continue;
        if (baseLine) {
            AddAtUnit(data, data.TGenV[std::size_t(i)], t.m_blockMW[0] / base, bus, areaPart, cols);
        } else {
            AddAtUnit(data, data.TGenV[std::size_t(i)], data.TGenV[std::size_t(i)].m_output, bus, areaPart, cols);
        }
    }
    for (int i = 0; i < data.m_hydroCount; ++i) {
        const HydroUnit& h = data.HydroGenV[std::size_t(i)];
        if (baseLine) {
            if (spill && h.Spillage) continue;
            AddAtUnit(data, h, dr.m_hydro[std::size_t(i)].m_scheduledOutput, bus, areaPart, cols);
        } else {
            AddAtUnit(data, h, h.m_output, bus, areaPart, cols);
        }
    }
    for (int i = 0; i < data.m_psUnitCount; ++i) {
        const PumpedStorageUnit& p = data.PSGenV[std::size_t(i)];
        const double v = baseLine ? double(p.m_output) : double(p.m_output) + PumpedAdjustment(data, i);
        AddAtUnit(data, p, v, bus, areaPart, cols);
    }
    for (int i = 0; i < data.m_hourlyResourceCount; ++i) {
        const HourlyResourceUnit& h = data.HourlyResourceV[std::size_t(i)];
        if (baseLine) {
            if (spill && h.Spillage) continue;
            AddAtUnit(data, h, dr.m_hourlyResource[std::size_t(i)].m_scheduledOutput, bus, areaPart, cols);
        } else {
            AddAtUnit(data, h, h.m_output, bus, areaPart, cols);
        }
    }
    if (!baseLine) {
        for (const auto& e : data.EnergyStorageV) AddAtUnit(data, e, e.m_output, bus, areaPart, cols);
    }
    for (int i = 0; i < data.m_caesCount; ++i) {
        const CAESUnit& u = data.CAESV[std::size_t(i)];
        const auto& a = dr.m_caes[std::size_t(i)].m_adjustResult;
        const double v = baseLine ? double(u.m_output) : double(u.m_output) + a[0] - a[1] - a[2] + a[3];
        AddAtUnit(data, u, v, bus, nullptr, cols);
        if (areaPart) {
            std::vector<double> none;
            AddAtUnit(data, u, u.m_output, none, areaPart, cols);
        }
    }
    if (data.TQControl.m_marketType == 1 && !baseLine) {
        for (const auto& v : data.VirtualBidV) {
            const double value = v.m_vbType == 2 ? -double(v.m_output) : double(v.m_output);
            if (areaPart && v.m_output < 1e-6f) {
                AddAtUnit(data, v, value, bus, nullptr, cols);
            } else {
                AddAtUnit(data, v, value, bus, areaPart, cols);
            }
        }
    }
}

// With the loss model, a DC line inside one island loses its segments'
// losses at its receiving end: the from bus's column for a negative flow,
// the to bus's for a positive one.
void DCLineLossAtReceivingEnd(const TQData& data, int i, double flow, std::vector<float>& vector) {
    if (!data.TQControl.m_useLossModel) return;
    const DCLine& line = data.InternalDCLineV[std::size_t(i)];
    if (line.m_branchIndex < 0 || std::size_t(line.m_branchIndex) >= data.BranchV.size()) return;
    const Branch& br = data.BranchV[std::size_t(line.m_branchIndex)];
    if (br.m_fromBusIndex < 0 || br.m_toBusIndex < 0 ||
        data.BusV[std::size_t(br.m_fromBusIndex)].m_islandIndex != data.BusV[std::size_t(br.m_toBusIndex)].m_islandIndex) {
        return;
    }
    const auto& segments = data.m_dispatchRecords.m_dcLines[std::size_t(i)].m_segmentFlows;
    double loss = 0.0;
    for (std::size_t s = 0; s < segments.size() && s < std::size_t(DCLine::kMaxSections); ++s) {
        loss += double(line.m_sectionReactance[s]) * segments[s];
    }
    const int column = BusColumn(data, flow < 0.0 ? br.m_fromBusIndex : br.m_toBusIndex);
    if (column < 0 || std::size_t(column) >= vector.size()) return;
    float& entry = vector[std::size_t(column)];
    entry = float(flow < 0.0 ? double(entry) + loss : double(entry) - loss);
}

void FillVector(TQData& data, bool baseLine) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const Columns cols = ColumnLayout(data);
    dr.m_injectionVector.assign(std::size_t(cols.Total()), 0.0f);
    const auto& buses = data.m_network.m_layout.m_injectionBuses;
    for (int j = 0; j < cols.bus; ++j) {
        const int b = buses[std::size_t(j)];
        dr.m_injectionVector[std::size_t(j)] =
            (b >= 0 && std::size_t(b) < dr.m_busInjection.size()) ? float(dr.m_busInjection[std::size_t(b)]) : 0.0f;
    }
    if (!baseLine) {
        for (int i = 0; i < cols.dc; ++i) {
            double flow = 0.0;
            for (double f : dr.m_dcLines[std::size_t(i)].m_segmentFlows) flow += f;
            dr.m_injectionVector[std::size_t(cols.Dc(i))] = float(flow);
            DCLineLossAtReceivingEnd(data, i, flow, dr.m_injectionVector);
        }
        for (int i = 0; i < cols.shifter; ++i) {
            dr.m_injectionVector[std::size_t(cols.Shifter(i))] = float(dr.m_shifters[std::size_t(i)].m_shift);
        }
    }
    for (int a = 0; a < cols.area; ++a) {
        const ZoneDispatch& z = dr.m_loadAreas[std::size_t(a)];
        dr.m_injectionVector[std::size_t(cols.Area(a))] =
            baseLine ? -AreaLoad(z, data.m_hour) : float(z.m_shedLoad - AreaLoad(z, data.m_hour));
    }
    if (data.m_hasGenerationDistribution) {
        std::vector<double> none(dr.m_busInjection.size(), 0.0);
        UnitInjections(data, baseLine, none, &dr.m_injectionVector, cols);
    }
}

// The bus columns of `values` that are not 0, ascending. Written without a
// branch per column (about half the columns of a large grid are 0).
void NonZeroBusColumns(const std::vector<float>& values, int busColumns, std::vector<int>& columns) {
    const int n = std::max(0, std::min(busColumns, int(values.size())));
    columns.resize(std::size_t(n));
    std::size_t count = 0;
    for (int c = 0; c < n; ++c) {
        columns[count] = c;
        count += values[std::size_t(c)] != 0.0f ? 1 : 0;
    }
    columns.resize(count);
}

FlowInputs Inputs(TQData& data, std::vector<double>& shifts, std::vector<float>& psAdjust,
                  std::vector<float>& thermalMW, std::vector<float>& hydro, std::vector<int>& nonZero) {
    const Columns cols = ColumnLayout(data);
    DispatchRecords& dr = data.m_dispatchRecords;
    shifts.resize(dr.m_shifters.size());
    for (std::size_t i = 0; i < shifts.size(); ++i) shifts[i] = dr.m_shifters[i].m_shift;
    psAdjust.resize(std::size_t(data.m_psUnitCount));
    for (int i = 0; i < data.m_psUnitCount; ++i) psAdjust[std::size_t(i)] = PumpedAdjustment(data, i);
    thermalMW.assign(std::size_t(data.m_thermalCount), 0.0f);
    for (int i = 0; i < data.m_thermalCount; ++i) {
        const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        if (data.m_dispatchMode && t.m_commitStatus > 0) thermalMW[std::size_t(i)] = t.m_blockMW[0];
    }
    hydro.assign(std::size_t(data.m_hydroCount), 0.0f);
    for (int i = 0; i < data.m_hydroCount; ++i) hydro[std::size_t(i)] = dr.m_hydro[std::size_t(i)].m_scheduledOutput;
    FlowInputs in;
    in.injections = &dr.m_injectionVector;
    NonZeroBusColumns(dr.m_injectionVector, cols.bus, nonZero);
    in.busNonZero = &nonZero;
    in.busColumns = cols.bus;
    in.dcColumns = cols.dc;
    in.shifterColumns = cols.shifter;
    in.areaColumns = cols.area;
    in.shifterShift = &shifts;
    in.psAdjustment = &psAdjust;
    in.thermalBaseLineMW = &thermalMW;
    in.hydroBaseLine = &hydro;
    return in;
}

// Writes one flow task of a pool run in place, as a new one would be made.
void SetFlowTask(LineFlowTask& t, TQData& data, int row, int contingency, int checkLine, float baseFlow,
                 float* result, int marker) {
    t = LineFlowTask{};
    t.data = &data;
    t.row = row;
    t.contingency = contingency;
    t.checkLine = checkLine;
    t.baseFlow = baseFlow;
    t.result = result;
    t.exemptIndex = marker;
}

// One flow task of a pool run; a row of -1 (no shift factors) adds nothing.
void AppendFlowTask(TQData& data, std::vector<LineFlowTask>& items, int row, int contingency, int checkLine,
                    float baseFlow, float* result, int marker) {
    if (row < 0) return;
    SetFlowTask(items.emplace_back(), data, row, contingency, checkLine, baseFlow, result, marker);
}

float InterfaceBaseFlow(const TQData& data, int k) {
    return std::size_t(k) < data.m_network.m_interfaces.size() ? data.m_network.m_interfaces[std::size_t(k)].m_baseFlow
                                                                 : 0.0f;
}

bool GeneratorsOnly(const Contingency& c) {
    return c.GeneratorOutageCount() > 0 && c.OutagedBranchCount() == 0 && c.LoadOutageCount() == 0;
}

float BranchBaseFlow(const TQData& data, int branch) {
    if (branch < 0 || std::size_t(branch) >= data.BranchV.size()) return 0.0f;
    const Branch& b = data.BranchV[std::size_t(branch)];
    // No base flow adds nothing, modelled or not (a flow's sum is never -0).
    if (b.m_baseFlow == 0.0) return 0.0f;
    return b.IsModeled(1, data.TQControl.m_monteCarlo) ? float(b.m_baseFlow) : 0.0f;
}

int BranchRow(const TQData& data, int branch) {
    return (branch >= 0 && std::size_t(branch) < data.BranchV.size()) ? data.BranchV[std::size_t(branch)].m_gsfRow : -1;
}

// Takes the plan's branch fields from the records. A record is large and the
// fields lie apart in it: the cache lines of a record some places ahead are
// asked for while this one is read, and a large network's records are read
// by the workers as well (each field is written by one task: the same fields
// whoever reads them).
void TakeBranchPlanFields(TQData& data, BranchPlanFields& f) {
    constexpr int kAhead = 8;
    const int n = int(data.BranchV.size());
    f.fields.resize(std::size_t(n));
    const Branch* records = data.BranchV.data();
    BranchPlanField* fields = f.fields.data();
    auto take = [&data, records, fields](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            if (i + kAhead < end) {
                const Branch& next = records[i + kAhead];
                PrefetchFields(&next.m_type, &next.m_gsfRow, &next.m_baseFlow);
            }
            const Branch& b = records[i];
            BranchPlanField& x = fields[i];
            x.baseFlow = BranchBaseFlow(data, i);
            x.row = b.m_gsfRow;
            x.plainLimits = !(b.m_type == kBranchDCLine || (b.m_type == kBranchPhaseShifter && b.m_phaseShifterWithMWLimits));
        }
    };
    data.LinePool().RunTasks(n, take, WorkerPool::kMinSharedRecordTasks);
    f.stamp = HourStamp::Of(data);
    f.dispatchMode = data.m_dispatchMode;
    f.records = data.BranchV.data();
    f.count = n;
    f.valid = true;
}

bool BranchPlanFieldsFit(const BranchPlanFields& f, const TQData& data) {
    return f.valid && f.stamp == HourStamp::Of(data) && f.dispatchMode == data.m_dispatchMode &&
           f.records == data.BranchV.data() && f.count == data.BranchV.size();
}

// A branch's base flow and row, from the pass's fields where given.
float PlanBaseFlow(const TQData& data, const BranchPlanFields* f, int branch) {
    if (f == nullptr) return BranchBaseFlow(data, branch);
    return (branch >= 0 && std::size_t(branch) < f->count) ? f->fields[std::size_t(branch)].baseFlow : 0.0f;
}

int PlanRow(const TQData& data, const BranchPlanFields* f, int branch) {
    if (f == nullptr) return BranchRow(data, branch);
    return (branch >= 0 && std::size_t(branch) < f->count) ? f->fields[std::size_t(branch)].row : -1;
}

void PlanFlowLimits(const TQData& data, const BranchPlanFields* f, int branch, float rating, float& upper, float& lower) {
    if (f != nullptr && branch >= 0 && std::size_t(branch) < f->count && f->fields[std::size_t(branch)].plainLimits) {
        upper = rating;
        lower = -rating;
        return;
    }
    GetBranchFlowLimits(data, branch, rating, upper, lower);
}

bool InterfaceEnforced(const TQData& data, int k) {
    const Interface& f = data.InterfaceV[std::size_t(k)];
    return data.m_dispatchMode ? f.m_dispatch : f.m_commitment;
}

int InterfaceExemptMarker(const TQData& data, int k) {
    const Interface& f = data.InterfaceV[std::size_t(k)];
    return (data.TQControl.m_generatorExempt && f.m_wheelingChargeIndex >= 0 && f.m_ifExempt) ? f.m_wheelingChargeIndex
                                                                                             : -1;
}

// The injections with every exempt generator's output moved from where it
// injects to the load areas of its reserve distribution.
void ExemptInjections(const TQData& data, bool baseLine, std::vector<float>& out) {
    const DispatchRecords& dr = data.m_dispatchRecords;
    const Columns cols = ColumnLayout(data);
    const bool spill = data.TQControl.m_enableSpillage;
    out = dr.m_injectionVector;
    for (int e = 0; e < data.m_numExemptUnits; ++e) {
        const int kind = data.m_exemptUnitTypes[std::size_t(e)];
        const std::size_t i = std::size_t(data.m_exemptUnitIndexes[std::size_t(e)]);
        const Generator* g = nullptr;
        double a = 0.0;
        double sign = 1.0;
        switch (kind) {
        case kGenThermal: {
            if (i >= data.TGenV.size() || dr.m_thermal[i].m_commitStatus < 1) continue;
            g = &data.TGenV[i];
            if (baseLine) {
                if (!data.m_dispatchMode) continue;
                a = dr.m_thermal[i].m_blockMW[0] / data.TQControl.m_baseMVA;
            } else {
                a = data.TGenV[i].m_output;
            }
            break;
        }
        case kGenHydro:
            if (i >= data.HydroGenV.size()) continue;
            g = &data.HydroGenV[i];
            if (baseLine && spill && data.HydroGenV[i].Spillage) continue;
            a = baseLine ? dr.m_hydro[i].m_scheduledOutput : data.HydroGenV[i].m_output;
            break;
        case kGenPumpedStorage:
            if (i >= data.PSGenV.size()) continue;
            g = &data.PSGenV[i];
            a = data.PSGenV[i].m_output + (baseLine ? 0.0f : PumpedAdjustment(data, int(i)));
            break;
        case kGenHourlyResource:
            if (i >= data.HourlyResourceV.size()) continue;
            g = &data.HourlyResourceV[i];
            if (baseLine && spill && data.HourlyResourceV[i].Spillage) continue;
            a = baseLine ? dr.m_hourlyResource[i].m_scheduledOutput : data.HourlyResourceV[i].m_output;
            break;
        case kGenDispatchLoad:
            if (i >= data.PHEVLoadV.size()) continue;
            g = &data.PHEVLoadV[i];
            a = data.PHEVLoadV[i].m_output;
            sign = -1.0;
            break;
        case kGenCAES:
            if (i >= data.CAESV.size()) continue;
            g = &data.CAESV[i];
            a = data.CAESV[i].m_output;
            break;
        case kGenVirtualBid:
            if (!baseLine || data.TQControl.m_marketType != 1 || i >= data.VirtualBidV.size()) continue;
            g = &data.VirtualBidV[i];
            a = data.VirtualBidV[i].m_output;
            if (data.VirtualBidV[i].m_vbType == 2) sign = -1.0;
            break;
        default:
            continue;
        }
        a *= sign;
        const double w = 1.0 - (g->ReserveAreaShares.empty() ? 1.0 : double(g->ReserveAreaShares[0]));
        auto take = [&](int column, double amount) {
            if (column >= 0 && std::size_t(column) < out.size()) out[std::size_t(column)] = float(out[std::size_t(column)] - amount);
        };
        if (g->GenerationDistribution.empty()) {
            take(BusColumn(data, BusOf(data, g->BusID)), a * w);
        } else {
            for (const auto& entry : g->GenerationDistribution) {
                if (entry.Type == "BUS") take(BusColumn(data, BusOf(data, entry.BusID)), double(entry.Share) * a * w);
                else if (entry.Type == "AREA" && entry.AreaIndex >= 0) take(cols.Area(entry.AreaIndex), double(entry.Share) * a * w);
            }
        }
        for (int j = 1; j < g->ReserveAreaCount && std::size_t(j) < g->ReserveAreaIndexes.size() &&
                        std::size_t(j) < g->ReserveAreaShares.size();
             ++j) {
            take(cols.Area(g->ReserveAreaIndexes[std::size_t(j)]), -a * double(g->ReserveAreaShares[std::size_t(j)]));
        }
    }
}

} // namespace

namespace {

std::atomic<long long> s_flowNanos{0};
std::atomic<long long> s_priceNanos{0};

} // namespace

StepTimer::StepTimer(bool prices) : m_prices(prices), m_start(std::chrono::steady_clock::now().time_since_epoch().count()) {}

StepTimer::~StepTimer() {
    const long long elapsed = std::chrono::steady_clock::now().time_since_epoch().count() - m_start;
    (m_prices ? s_priceNanos : s_flowNanos).fetch_add(elapsed, std::memory_order_relaxed);
}

DispatchStepTimes GetDispatchStepTimes() {
    using Period = std::chrono::steady_clock::period;
    const double unit = double(Period::num) / double(Period::den);
    return {double(s_flowNanos.load()) * unit, double(s_priceNanos.load()) * unit};
}

float CalcLimitExcess(float flow, float upper, float lower) {
    if (flow > upper) return flow - upper;
    if (flow < lower) return flow - lower;
    return 0.0f;
}

int GetBranchFlowLimits(const TQData& data, int branch, float rating, float& upper, float& lower) {
    upper = rating;
    lower = -rating;
    if (branch < 0 || std::size_t(branch) >= data.BranchV.size()) return 0;
    const Branch& b = data.BranchV[std::size_t(branch)];
    if (b.m_type == kBranchDCLine) {
        if (data.TQControl.m_dcLineControl != 0) {
            upper = std::fabs(rating);
            lower = -std::fabs(rating);
        } else {
            upper = rating + 1e-6f;
            lower = rating;
        }
    } else if (b.m_type == kBranchPhaseShifter && b.m_phaseShifterWithMWLimits) {
        upper = std::min(b.PhaseShiftMWUB / data.TQControl.m_baseMVA, rating);
        lower = std::max(b.PhaseShiftMWLB / data.TQControl.m_baseMVA, -rating);
    }
    return 0;
}

int CalcBusInjections(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    SizeDispatchRecords(data);
    std::fill(dr.m_busInjection.begin(), dr.m_busInjection.end(), 0.0);
    for (int k = 0; k < data.m_busLoadCount; ++k) {
        const int b = data.BusLoadV[std::size_t(k)].m_busPosition;
        if (b < 0 || std::size_t(b) >= dr.m_busInjection.size()) continue;
        const BusLoadDispatch& l = dr.m_busLoads[std::size_t(k)];
        // The shed load less the hour's load, in single precision as both are.
        dr.m_busInjection[std::size_t(b)] += double(l.m_shedLoad - HourLoad(l, data.m_hour));
    }
    UnitInjections(data, false, dr.m_busInjection, nullptr, ColumnLayout(data));
    return 0;
}

int BuildDispatchInjectionVector(TQData& data) {
    FillVector(data, false);
    return 0;
}

int BuildBaseLineInjectionVector(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    SizeDispatchRecords(data);
    std::fill(dr.m_busInjection.begin(), dr.m_busInjection.end(), 0.0);
    for (int k = 0; k < data.m_busLoadCount; ++k) {
        const int b = data.BusLoadV[std::size_t(k)].m_busPosition;
        if (b >= 0 && std::size_t(b) < dr.m_busInjection.size()) {
            dr.m_busInjection[std::size_t(b)] -= HourLoad(dr.m_busLoads[std::size_t(k)], data.m_hour);
        }
    }
    UnitInjections(data, true, dr.m_busInjection, nullptr, ColumnLayout(data));
    FillVector(data, true);
    return 0;
}

namespace {

// The flow records the deferred base-line tasks point into.
std::vector<const void*> BaseLineSlots(const TQData& data) {
    const DispatchRecords& dr = data.m_dispatchRecords;
    std::vector<const void*> slots{dr.m_monitoredFlows.data(), dr.m_checkLineFlows.data()};
    for (const auto& lines : dr.m_checkLineFlows) slots.push_back(lines.data());
    return slots;
}

// The monitored line whose flow record holds `slot` as its base-line flow, or -1.
int MonitoredLineOfSlot(const TQData& data, const float& slot) {
    const std::vector<ConstraintFlow>& flows = data.m_dispatchRecords.m_monitoredFlows;
    if (flows.empty()) return -1;
    const auto key = reinterpret_cast<std::uintptr_t>(&slot);
    const auto first = reinterpret_cast<std::uintptr_t>(&flows.front().m_baseLineFlow);
    if (key < first) return -1;
    const std::uintptr_t offset = key - first;
    if (offset % sizeof(ConstraintFlow) != 0 || offset / sizeof(ConstraintFlow) >= flows.size()) return -1;
    return int(offset / sizeof(ConstraintFlow));
}

// The deferred task that writes `slot` and is still to compute, or -1. A
// monitored line's task is made here, the first time it is asked for.
int PendingBaseLineTask(TQData& data, DeferredBaseLine& d, const float& slot) {
    const int line = MonitoredLineOfSlot(data, slot);
    if (line >= 0 && std::size_t(line) < d.monitored.size()) {
        DeferredBaseLine::NotedLine& m = d.monitored[std::size_t(line)];
        if (m.row < 0) return -1;
        if (m.task < 0) {
            m.task = int(d.tasks.size());
            AppendFlowTask(data, d.tasks, m.row, -1, -1, m.baseFlow,
                           &data.m_dispatchRecords.m_monitoredFlows[std::size_t(line)].m_baseLineFlow, -1);
            d.pending.push_back(1);
        }
        return d.pending[std::size_t(m.task)] ? m.task : -1;
    }
    const auto key = reinterpret_cast<std::uintptr_t>(&slot);
    const auto first = std::lower_bound(d.taskOfSlot.begin(), d.taskOfSlot.end(), std::pair<std::uintptr_t, int>(key, -1));
    for (auto at = first; at != d.taskOfSlot.end() && at->first == key; ++at) {
        if (d.pending[std::size_t(at->second)]) return at->second;
    }
    return -1;
}

// Computes the listed deferred tasks (ascending, each still to compute).
void ComputeDeferredBaseLine(TQData& data, DeferredBaseLine& d, const std::vector<int>& tasks) {
    if (tasks.empty()) return;
    FlowInputs in;
    in.injections = &d.injections;
    in.busNonZero = &d.nonZero;
    in.busColumns = d.busColumns;
    in.dcColumns = d.dcColumns;
    in.shifterColumns = d.shifterColumns;
    in.areaColumns = d.areaColumns;
    in.shifterShift = &d.shifts;
    in.busLoadsByArea = true;
    RunBaseLineFlowTasks(data, in, d.tasks, tasks);
    for (int i : tasks) d.pending[std::size_t(i)] = 0;
}

// The base-line flow of a monitored line or check line: computed now when it
// was deferred at the start of the pass (then kept in its record).
float BaseLineFlowOf(TQData& data, float& slot) {
    if (!data.m_securityLoopLists) return slot;
    DeferredBaseLine& d = data.m_securityLoopLists->baseLine;
    const GSFMatrix& table = std::as_const(data).m_network.m_gsf;
    if (!d.valid || d.table != table.Rows().data() || d.tableRows != table.RowCount() || d.slots != BaseLineSlots(data))
        return slot;
    const int task = PendingBaseLineTask(data, d, slot);
    if (task >= 0) ComputeDeferredBaseLine(data, d, {task});
    return slot;
}

// The base-line record a violation's row reads (null: none deferred).
float* ViolationBaseLineSlot(TQData& data, const LimitViolation& v) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const std::size_t k = std::size_t(v.m_index);
    if (v.m_kind == LimitViolation::MonitoredLine && v.m_index >= 0 && k < dr.m_monitoredFlows.size())
        return &dr.m_monitoredFlows[k].m_baseLineFlow;
    if (v.m_kind == LimitViolation::ContingencyCheckLine && v.m_index >= 0 && k < dr.m_checkLineFlows.size() &&
        v.m_subIndex >= 0 && std::size_t(v.m_subIndex) < dr.m_checkLineFlows[k].size())
        return &dr.m_checkLineFlows[k][std::size_t(v.m_subIndex)].m_baseLineFlow;
    return nullptr;
}

} // namespace

int BaseLineDisp(TQData& data) {
    const StepTimer timer(false);
    // A pass starts on the network of its hour: no violation-row columns of
    // another network. The kept flow sums stay: the dispatch pass's first
    // check screens against the commitment pass's last (the screening itself
    // turns to a full run where too many columns changed, as from one hour
    // to the next).
    if (data.m_securityLoopLists) {
        data.m_securityLoopLists->rowColumns.valid = false;
        data.m_securityLoopLists->plan.valid = false;
    }
    // The shed columns the violation rows took in are taken for the day: a
    // pass that starts without rows starts without them.
    if (data.m_violationHistory.Violations.empty() && data.m_securityLoopLists) {
        ShedColumnsInRows& shed = data.m_securityLoopLists->shed;
        if (shed.busLoadsInRows > 0) shed.stale = true;
        shed.busLoadsInRows = 0;
        shed.busLoad.clear();
        shed.area.clear();
    }
    // A new day's list first: its rows' base-line flows are computed with
    // the others below.
    StartDayRows(data);
    if (BuildBaseLineInjectionVector(data) != 0) return 1;
    // The branch fields of the pass: taken again at every pass start (the
    // records change between passes: outages, derates, a new hour).
    const BranchPlanFields* branches = &Lists(data).branches;
    TakeBranchPlanFields(data, Lists(data).branches);
    DispatchRecords& dr = data.m_dispatchRecords;
    auto& items = data.m_dynLineWorkItems;
    items.clear();
    auto add = [&](int row, int contingency, int checkLine, float baseFlow, float* result, int marker) {
        AppendFlowTask(data, items, row, contingency, checkLine, baseFlow, result, marker);
    };
    const GSFLayout& layout = data.m_network.m_layout;
    for (std::size_t k = 0; k < layout.m_tariffBranches.size(); ++k) {
        const int b = layout.m_tariffBranches[k].m_branchIndex;
        add(PlanRow(data, branches, b), -1, -1, PlanBaseFlow(data, branches, b), &dr.m_tariffFlows[k].m_baseLineFlow, -1);
    }
    // Tasks read only for a violation's row wait until then (their records
    // hold 0 meanwhile): no unit outputs of the pass's solves reach them.
    DeferredBaseLine& deferred = Lists(data).baseLine;
    deferred.valid = false;
    deferred.tasks.clear();
    const bool pumpingProtection =
        data.TQControl.m_spsInPumpingMode && data.m_finalPass && data.m_psOption == 4;
    auto defer = [&](int row, float baseFlow, float* result) {
        if (row >= 0) *result = 0.0f;
        AppendFlowTask(data, deferred.tasks, row, -1, -1, baseFlow, result, -1);
    };
    // A monitored line's task is made only when its flow is asked for: here
    // its row and base flow are noted, and its record set to 0.
    {
        const std::size_t lines = layout.m_monitoredLines.size();
        deferred.monitored.resize(lines);
        const MonitoredLine* line = layout.m_monitoredLines.data();
        DeferredBaseLine::NotedLine* noted = deferred.monitored.data();
        ConstraintFlow* records = dr.m_monitoredFlows.data();
        for (std::size_t k = 0; k < lines; ++k) {
            const int b = line[k].m_branchIndex;
            const int row = PlanRow(data, branches, b);
            noted[k] = {row, row >= 0 ? PlanBaseFlow(data, branches, b) : 0.0f, -1};
            if (row >= 0) records[k].m_baseLineFlow = 0.0f;
        }
    }
    for (int k = 0; k < data.m_interfaceCount; ++k) {
        dr.m_coefficientsAdded[std::size_t(k)] = 0;
        const float baseFlow = InterfaceBaseFlow(data, k);
        add(data.InterfaceV[std::size_t(k)].m_gsfRow, -1, -1, baseFlow, &dr.m_interfaceFlows[std::size_t(k)].m_baseLineFlow,
            InterfaceExemptMarker(data, k));
    }
    for (std::size_t c = 0; c < data.ContingencyV.size(); ++c) {
        const Contingency& ct = data.ContingencyV[c];
        for (std::size_t l = 0; l < ct.m_checkLines.size(); ++l) {
            const ContingencyCheckLine& line = ct.m_checkLines[l];
            if (!line.m_selected) continue;
            float* result = &dr.m_checkLineFlows[c][l].m_baseLineFlow;
            const bool tripsUnits = GeneratorsOnly(ct);
            if (tripsUnits || pumpingProtection) {
                add(line.m_gsfRow, int(c), tripsUnits ? int(l) : -1, line.m_baseFlow, result, -1);
            } else {
                defer(line.m_gsfRow, line.m_baseFlow, result);
            }
        }
    }
    for (int k = 0; k < data.m_nomogramCount; ++k) {
        const float baseFlow = std::size_t(k) < data.m_network.m_nomograms.size()
                                   ? data.m_network.m_nomograms[std::size_t(k)].m_baseFlow
                                   : 0.0f;
        add(data.NomogramV[std::size_t(k)].m_gsfRow, -1, -1, baseFlow, &dr.m_nomogramFlows[std::size_t(k)].m_baseLineFlow,
            -1);
    }
    std::vector<double> shifts;
    std::vector<float> ps, thermal, hydro, exempt;
    std::vector<int> nonZero, exemptNonZero;
    FlowInputs in = Inputs(data, shifts, ps, thermal, hydro, nonZero);
    if (data.TQControl.m_generatorExempt && data.m_numExemptUnits > 0) {
        ExemptInjections(data, true, exempt);
        in.exemptInjections = &exempt;
        NonZeroBusColumns(exempt, in.busColumns, exemptNonZero);
        in.exemptBusNonZero = &exemptNonZero;
    }
    in.busLoadsByArea = true;
    RunBaseLineFlowPool(data, in);
    deferred.table = std::as_const(data).m_network.m_gsf.Rows().data();
    deferred.tableRows = data.m_network.m_gsf.RowCount();
    deferred.slots = BaseLineSlots(data);
    deferred.injections = dr.m_injectionVector;
    deferred.nonZero = nonZero;
    deferred.shifts = shifts;
    deferred.busColumns = in.busColumns;
    deferred.dcColumns = in.dcColumns;
    deferred.shifterColumns = in.shifterColumns;
    deferred.areaColumns = in.areaColumns;
    deferred.pending.assign(deferred.tasks.size(), 1);
    deferred.taskOfSlot.clear();
    for (std::size_t i = 0; i < deferred.tasks.size(); ++i) {
        deferred.taskOfSlot.emplace_back(reinterpret_cast<std::uintptr_t>(deferred.tasks[i].result), int(i));
    }
    // Mostly in order already (a record's slots lie in order).
    if (!std::is_sorted(deferred.taskOfSlot.begin(), deferred.taskOfSlot.end()))
        std::sort(deferred.taskOfSlot.begin(), deferred.taskOfSlot.end());
    deferred.valid = true;
    // The rows of the day's violations, replayed as the pass's model is
    // built, read theirs first: those are computed together.
    std::vector<int> replayed;
    for (const LimitViolation& v : data.m_violationHistory.Violations) {
        const float* slot = ViolationBaseLineSlot(data, v);
        const int task = slot != nullptr ? PendingBaseLineTask(data, deferred, *slot) : -1;
        if (task >= 0) replayed.push_back(task);
    }
    std::sort(replayed.begin(), replayed.end());
    replayed.erase(std::unique(replayed.begin(), replayed.end()), replayed.end());
    ComputeDeferredBaseLine(data, deferred, replayed);
    return 0;
}

namespace {

// The excess of a flow over the element's limits; 0 on a side whose row is in
// the model already.
float ElementExcess(const CheckedElement& e, float flow) {
    const float excess = CalcLimitExcess(flow, e.upper, e.lower);
    if ((excess > 0.0f && !e.aboveFree) || (excess < 0.0f && !e.belowFree)) return 0.0f;
    return excess;
}

// The violation record of an element's excess.
void SetViolation(LimitViolation& v, const CheckedElement& e, float excess) {
    v.m_kind = e.kind;
    v.m_index = e.index;
    v.m_subIndex = e.sub;
    v.m_upperLimit = e.upper;
    v.m_lowerLimit = e.lower;
    v.m_amount = excess;
    v.m_isAbove = excess > 0.0f;
}

// The worst violation: the first element with the largest excess. True when
// it is larger than 1e-6.
bool ChooseWorst(const std::vector<CheckedElement>& elements, LimitViolation& worst) {
    worst.m_amount = 0.0f;
    for (const CheckedElement& e : elements) {
        const float excess = ElementExcess(e, *e.flow);
        if (std::fabs(excess) > std::fabs(worst.m_amount)) SetViolation(worst, e, excess);
    }
    return std::fabs(worst.m_amount) > 1e-6f;
}

// The next largest violations after `worst` (which the list holds first):
// up to `count` more elements whose excess is above 1e-6, the largest first,
// the first found among equals, as `worst` was chosen.
void ChooseNextLargest(const std::vector<CheckedElement>& elements, const LimitViolation& worst, int count,
                       std::vector<LimitViolation>& more) {
    more.clear();
    if (count <= 0) return;
    std::vector<std::pair<float, std::size_t>> found;
    bool worstSkipped = false;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const CheckedElement& e = elements[i];
        const float size = std::fabs(ElementExcess(e, *e.flow));
        if (!(size > 1e-6f)) continue;
        if (!worstSkipped && e.kind == worst.m_kind && e.index == worst.m_index && e.sub == worst.m_subIndex) {
            worstSkipped = true;
            continue;
        }
        found.emplace_back(size, i);
    }
    const auto larger = [](const std::pair<float, std::size_t>& a, const std::pair<float, std::size_t>& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    };
    const std::size_t kept = std::min(found.size(), std::size_t(count));
    std::partial_sort(found.begin(), found.begin() + std::ptrdiff_t(kept), found.end(), larger);
    for (std::size_t k = 0; k < kept; ++k) {
        const CheckedElement& e = elements[found[k].second];
        SetViolation(more.emplace_back(), e, ElementExcess(e, *e.flow));
    }
}

// A check between the solves of a security loop, on the kept sums: every
// element gets bounds of its excess; one that cannot reach the `count`-th
// largest excess some elements surely have, or 1e-6, cannot be among the
// `count` largest and keeps the low end of its flow's bounds; the others are
// computed exactly, then the choice runs as always. True with the same
// violation the exact check chooses (and, for a `count` above 1, the same
// next largest); false when nothing is kept or nothing exceeds 1e-6 (then
// every flow must be exact).
enum class Screening { Chosen, NoneAbove, NothingKept };

Screening ScreenedCheck(TQData& data, const FlowInputs& in, const std::vector<CheckedElement>& elements,
                        LimitViolation& worst, int count) {
    std::vector<int> positions;
    positions.reserve(elements.size());
    for (const CheckedElement& e : elements) {
        if (e.task >= 0) positions.push_back(e.task);
    }
    std::vector<float> low, high;
    if (!ScreenDispatchFlowPool(data, in, positions, low, high)) return Screening::NothingKept;
    std::vector<float> most(elements.size(), 0.0f);
    // The excess each element surely has (0: none sure).
    std::vector<float> sureOf(elements.size(), 0.0f);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const CheckedElement& e = elements[i];
        if (e.task < 0) {
            most[i] = sureOf[i] = std::fabs(ElementExcess(e, *e.flow));
            continue;
        }
        const float a = ElementExcess(e, low[std::size_t(e.task)]);
        const float b = ElementExcess(e, high[std::size_t(e.task)]);
        most[i] = std::max(std::fabs(a), std::fabs(b));
        if (a > 0.0f && b > 0.0f) sureOf[i] = a;
        else if (a < 0.0f && b < 0.0f) sureOf[i] = -b;
    }
    // The `count`-th largest sure excess: that many elements reach it.
    float sure = 0.0f;
    if (std::size_t(count) <= sureOf.size()) {
        const auto nth = sureOf.begin() + (count - 1);
        std::nth_element(sureOf.begin(), nth, sureOf.end(), std::greater<float>());
        sure = *nth;
    }
    // Bounds of the same bits are the flow already.
    std::vector<int> exact;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const int t = elements[i].task;
        if (t >= 0 && most[i] > 1e-6f && most[i] >= sure &&
            std::memcmp(&low[std::size_t(t)], &high[std::size_t(t)], sizeof(float)) != 0)
            exact.push_back(t);
    }
    RunDispatchFlowTasks(data, in, exact);
    return ChooseWorst(elements, worst) ? Screening::Chosen : Screening::NoneAbove;
}

// An element as new, of `kind`, `index` and `sub`.
CheckedElement& ResetElement(CheckedElement& e, int kind, int index, int sub) {
    e = CheckedElement{};
    e.kind = kind;
    e.index = index;
    e.sub = sub;
    return e;
}

// A new element at the end of the list, made in place (a copy of one just
// written field by field waits on the stores).
CheckedElement& NewElement(std::vector<CheckedElement>& elements, int kind, int index, int sub) {
    return ResetElement(elements.emplace_back(), kind, index, sub);
}

// The flow tasks of a check (monitored lines, recorded lines, interfaces,
// selected check lines) and the elements it can choose, in the order of the
// choice: monitored lines, interfaces, selected check lines. The branch
// fields come from `branches` where given, else from the records.
void BuildCheckPlan(TQData& data, const BranchPlanFields* branches, std::vector<LineFlowTask>& items,
                    std::vector<CheckedElement>& elements) {
    DispatchRecords& dr = data.m_dispatchRecords;
    auto add = [&](int row, int contingency, int checkLine, float baseFlow, float* result, int marker) {
        AppendFlowTask(data, items, row, contingency, checkLine, baseFlow, result, marker);
    };
    // The task of each element the check can choose (-1: none, its flow stays).
    auto added = [&](std::size_t before) { return items.size() > before ? int(before) : -1; };
    const GSFLayout& layout = data.m_network.m_layout;
    const NetworkNames& nn = dr.m_network;
    // The monitored lines come first, one element each and a task each that
    // has a row. They are most of a large network's plan, and a plan is made
    // for each hour and pass kind, its lists cold by then: their rows are
    // read first, then every line writes its element and task at its own
    // place, by the line pool. The lists stay as long as they were (only
    // what they gain is written twice) and come out as the lines would make
    // them one after another.
    SecurityLoopLists& lists = Lists(data);
    const MonitoredLine* const monitored = layout.m_monitoredLines.data();
    const int lines = int(layout.m_monitoredLines.size());
    std::vector<int>& rows = lists.planRows;
    std::vector<int>& tasks = lists.planTasks;
    rows.resize(std::size_t(lines));
    tasks.resize(std::size_t(lines));
    WorkerPool& pool = data.LinePool();
    pool.RunTasks(
        lines,
        [&](int begin, int end) {
            for (int k = begin; k < end; ++k) rows[std::size_t(k)] = PlanRow(data, branches, monitored[k].m_branchIndex);
        },
        WorkerPool::kMinSharedRecordTasks);
    int taskCount = 0;
    for (int k = 0; k < lines; ++k) tasks[std::size_t(k)] = rows[std::size_t(k)] >= 0 ? taskCount++ : -1;
    items.resize(std::size_t(taskCount));
    elements.resize(std::size_t(lines));
    LineFlowTask* const taskAt = items.data();
    CheckedElement* const elementAt = elements.data();
    pool.RunTasks(
        lines,
        [&](int begin, int end) {
            for (int k = begin; k < end; ++k) {
                const std::size_t K = std::size_t(k);
                const MonitoredLine& m = monitored[k];
                float* const flow = &dr.m_monitoredFlows[K].m_flow;
                const int t = tasks[K];
                if (t >= 0) {
                    SetFlowTask(taskAt[t], data, rows[K], -1, -1, PlanBaseFlow(data, branches, m.m_branchIndex), flow,
                                -1);
                }
                CheckedElement& e = ResetElement(elementAt[k], LimitViolation::MonitoredLine, k, -1);
                PlanFlowLimits(data, branches, m.m_branchIndex, m.m_limit, e.upper, e.lower);
                e.rowBase = K < nn.m_monitoredRow.size() ? nn.m_monitoredRow[K] : -1;
                e.flow = flow;
                e.task = t;
            }
        },
        WorkerPool::kMinSharedRecordTasks);
    for (std::size_t k = 0; k < layout.m_recordedLines.size(); ++k) {
        const int b = layout.m_recordedLines[k].m_branchIndex;
        add(PlanRow(data, branches, b), -1, -1, PlanBaseFlow(data, branches, b), &dr.m_recordedFlows[k].m_flow, -1);
    }
    // With the loss model, the lines that cross the border of a load area
    // or region whose losses are estimated: areas first, then regions.
    if (data.TQControl.m_useLossModel) {
        auto lossLines = [&](LossInterface& tie) {
            if (!tie.m_monitored) return;
            tie.m_memberValues.resize(tie.m_branchPositions.size(), 0.0f);
            for (std::size_t k = 0; k < tie.m_branchPositions.size(); ++k) {
                const int b = tie.m_branchPositions[k];
                add(PlanRow(data, branches, b), -1, -1, PlanBaseFlow(data, branches, b), &tie.m_memberValues[k], -1);
            }
        };
        for (LoadArea& area : data.LoadAreaV) lossLines(area.m_lossInterface);
        for (Region& region : data.RegionV) lossLines(region.m_lossInterface);
    }
    for (int k = 0; k < data.m_interfaceCount; ++k) {
        const Interface& f = data.InterfaceV[std::size_t(k)];
        const std::size_t before = items.size();
        add(f.m_gsfRow, -1, -1, InterfaceBaseFlow(data, k), &dr.m_interfaceFlows[std::size_t(k)].m_flow,
            InterfaceExemptMarker(data, k));
        const bool on = InterfaceEnforced(data, k);
        CheckedElement& e = NewElement(elements, LimitViolation::Interface, k, -1);
        e.upper = on ? f.m_hourMaxLimit : 99999.0f;
        e.lower = on ? f.m_hourMinLimit : -99999.0f;
        e.flow = &dr.m_interfaceFlows[std::size_t(k)].m_flow;
        e.task = added(before);
    }
    for (std::size_t c = 0; c < data.ContingencyV.size(); ++c) {
        const Contingency& ct = data.ContingencyV[c];
        const bool adjusted = ct.GeneratorOutageCount() > 0 || ct.LoadOutageCount() > 0;
        for (std::size_t l = 0; l < ct.m_checkLines.size(); ++l) {
            const ContingencyCheckLine& line = ct.m_checkLines[l];
            if (!line.m_selected) continue;
            const int branch = line.CheckLineType == 1 ? line.m_elementIndex : -1;
            const float baseFlow =
                line.CheckLineType == 1 ? PlanBaseFlow(data, branches, line.m_elementIndex) : line.m_baseFlow;
            const std::size_t before = items.size();
            add(line.m_gsfRow, int(c), adjusted ? int(l) : -1, baseFlow, &dr.m_checkLineFlows[c][l].m_flow, -1);
            CheckedElement& e = NewElement(elements, LimitViolation::ContingencyCheckLine, int(c), int(l));
            PlanFlowLimits(data, branches, branch, line.m_limit, e.upper, e.lower);
            e.rowBase = (c < nn.m_checkLineRow.size() && l < nn.m_checkLineRow[c].size()) ? nn.m_checkLineRow[c][l] : -1;
            e.flow = &dr.m_checkLineFlows[c][l].m_flow;
            e.task = added(before);
        }
    }
}

// Whether the row of each side of each element can still be added: a side
// whose row is in the model already is not chosen again.
void RefreshSides(const TQData& data, std::vector<CheckedElement>& elements) {
    const DispatchRecords& dr = data.m_dispatchRecords;
    // RowInUse of each side, read from the row table in place.
    const XANameEntry* const rows = data.xalp->RowTable.data();
    for (CheckedElement& e : elements) {
        if (e.kind == LimitViolation::Interface) {
            e.aboveFree = !dr.m_upperRowAdded[std::size_t(e.index)];
            e.belowFree = !dr.m_lowerRowAdded[std::size_t(e.index)];
        } else if (e.rowBase < 0) {
            e.aboveFree = e.belowFree = true;
        } else {
            e.aboveFree = rows[e.rowBase].inUse == 0;
            e.belowFree = rows[e.rowBase + 1].inUse == 0;
        }
    }
}

// The flow records the plan's tasks and elements point into.
std::vector<const void*> FlowSlots(const TQData& data) {
    const DispatchRecords& dr = data.m_dispatchRecords;
    std::vector<const void*> slots = BaseLineSlots(data);
    slots.push_back(dr.m_recordedFlows.data());
    slots.push_back(dr.m_interfaceFlows.data());
    for (const LoadArea& area : data.LoadAreaV) slots.push_back(area.m_lossInterface.m_memberValues.data());
    for (const Region& region : data.RegionV) slots.push_back(region.m_lossInterface.m_memberValues.data());
    return slots;
}

// Whether `slots` are the flow records of FlowSlots(data), without making them.
bool SlotsAreFlowSlots(const std::vector<const void*>& slots, const TQData& data) {
    const DispatchRecords& dr = data.m_dispatchRecords;
    if (slots.size() != dr.m_checkLineFlows.size() + 4 + data.LoadAreaV.size() + data.RegionV.size()) return false;
    std::size_t at = 0;
    if (slots[at++] != dr.m_monitoredFlows.data() || slots[at++] != dr.m_checkLineFlows.data()) return false;
    for (const auto& lines : dr.m_checkLineFlows) {
        if (slots[at++] != lines.data()) return false;
    }
    if (slots[at++] != dr.m_recordedFlows.data() || slots[at++] != dr.m_interfaceFlows.data()) return false;
    for (const LoadArea& area : data.LoadAreaV) {
        if (slots[at++] != area.m_lossInterface.m_memberValues.data()) return false;
    }
    for (const Region& region : data.RegionV) {
        if (slots[at++] != region.m_lossInterface.m_memberValues.data()) return false;
    }
    return true;
}

// Whether the plan fits the data object's pass and its work list still holds
// the plan's tasks (tasks made for another object name that object).
bool PlanFits(const FlowCheckPlan& plan, const TQData& data) {
    const std::vector<LineFlowTask>& work = data.m_lineWorkItems;
    return plan.valid && plan.stamp == HourStamp::Of(data) && plan.dispatchMode == data.m_dispatchMode &&
           SlotsAreFlowSlots(plan.slots, data) && plan.work == work.data() && plan.workCount == work.size() &&
           (work.empty() || work.front().data == &data);
}

void StampPlan(FlowCheckPlan& plan, const TQData& data) {
    plan.stamp = HourStamp::Of(data);
    plan.dispatchMode = data.m_dispatchMode;
    plan.slots = FlowSlots(data);
    plan.work = data.m_lineWorkItems.data();
    plan.workCount = data.m_lineWorkItems.size();
    plan.valid = true;
}

// The check; with `more`, also up to `count` - 1 next largest violations
// (ChooseNextLargest) after the worst.
bool CheckFlows(TQData& data, LimitViolation& worst, bool screen, int count = 1,
                std::vector<LimitViolation>* more = nullptr) {
    if (more != nullptr) more->clear();
    count = more != nullptr ? std::max(count, 1) : 1;
    const StepTimer timer(false);
    worst.m_amount = 0.0f;
    if (BuildDispatchInjectionVector(data) != 0) return true;
    DispatchRecords& dr = data.m_dispatchRecords;
    auto& items = data.m_lineWorkItems;
    // Generation lost with each contingency, within its limit or scaled to it.
    std::vector<std::uint8_t> useOutputs(data.ContingencyV.size(), 1);
    for (std::size_t c = 0; c < data.ContingencyV.size(); ++c) {
        Contingency& ct = data.ContingencyV[c];
        const int n = ct.GeneratorOutageCount();
        ct.m_outagedUnitLoss.assign(std::size_t(n), 0.0f);
        ct.m_outagedUnitExcess.assign(std::size_t(n), 0.0f);
        if (n == 0) continue;
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            const int kind = ct.m_outagedUnitKind[std::size_t(i)];
            const std::size_t u = std::size_t(ct.m_outagedUnitIndex[std::size_t(i)]);
            float out = 0.0f;
            switch (kind) {
            case kGenThermal: out = data.TGenV[u].m_output; break;
            case kGenHydro: out = data.HydroGenV[u].m_output; break;
            case kGenPumpedStorage: out = data.PSGenV[u].m_output + PumpedAdjustment(data, int(u)); break;
            case kGenHourlyResource: out = data.HourlyResourceV[u].m_output; break;
            case kGenEnergyStorage: out = data.EnergyStorageV[u].m_output; break;
            case kGenDispatchLoad: out = data.PHEVLoadV[u].m_output; break;
            case kGenCAES: out = data.CAESV[u].m_output; break;
            case kGenVirtualBid:
                out = data.VirtualBidV[u].m_vbType == 2 ? -data.VirtualBidV[u].m_output : data.VirtualBidV[u].m_output;
                break;
            default: break;
            }
            ct.m_outagedUnitLoss[std::size_t(i)] = out;
            sum += out;
        }
        // A limit of 0 counts no generation as lost; a sum of 0 has no share
        // to scale (a negative limit would divide by it).
        if (sum > ct.MaxLimit && sum != 0.0) {
            const float e = float(1.0 - ct.MaxLimit / sum);
            dr.m_genLossExcessShare.resize(data.ContingencyV.size(), 0.0f);
            dr.m_genLossExcessShare[c] = e;
            useOutputs[c] = 0;
            for (int i = 0; i < n; ++i) {
                float& out = ct.m_outagedUnitLoss[std::size_t(i)];
                ct.m_outagedUnitExcess[std::size_t(i)] = e * out;
                out -= e * out;
            }
        }
    }
    dr.m_genLossWithinLimit = useOutputs;
    // The tasks and elements: a screened check reuses those of its pass,
    // left in the work list by the first.
    std::vector<CheckedElement> own;
    std::vector<CheckedElement>* elements = &own;
    FlowCheckPlan& plan = Lists(data).plan;
    if (screen) {
        if (!PlanFits(plan, data)) {
            const BranchPlanFields& branches = Lists(data).branches;
            BuildCheckPlan(data, BranchPlanFieldsFit(branches, data) ? &branches : nullptr, items, plan.elements);
            StampPlan(plan, data);
        }
        elements = &plan.elements;
    } else {
        plan.valid = false;
        BuildCheckPlan(data, nullptr, items, own);
    }
    RefreshSides(data, *elements);
    std::vector<double> shifts;
    std::vector<float> ps, thermal, hydro, exempt;
    std::vector<int> nonZero, exemptNonZero;
    FlowInputs in = Inputs(data, shifts, ps, thermal, hydro, nonZero);
    in.useUnitOutputs = &useOutputs;
    in.busLoadsByArea = true;
    if (data.TQControl.m_generatorExempt && data.m_numExemptUnits > 0) {
        ExemptInjections(data, false, exempt);
        in.exemptInjections = &exempt;
        NonZeroBusColumns(exempt, in.busColumns, exemptNonZero);
        in.exemptBusNonZero = &exemptNonZero;
    }

    const LimitViolation before = worst;
    // The exact pass is kept when nothing usable was (the first check of a
    // pass, or too much changed since).
    const Screening screening = screen ? ScreenedCheck(data, in, *elements, worst, count) : Screening::NoneAbove;
    if (screening != Screening::Chosen) {
        worst = before;
        if (screen && screening == Screening::NoneAbove) FinishScreenedFlows(data, in);
        else RunDispatchFlowPool(data, in, screening == Screening::NothingKept);
        if (!ChooseWorst(*elements, worst)) return false;
    }
    if (more != nullptr) ChooseNextLargest(*elements, worst, count - 1, *more);
    return true;
}

} // namespace

bool CheckConvergence(TQData& data, LimitViolation& worst) { return CheckFlows(data, worst, false); }

bool ScreenConvergence(TQData& data, LimitViolation& worst) { return CheckFlows(data, worst, true); }

bool ScreenLargestViolations(TQData& data, int count, LimitViolation& worst, std::vector<LimitViolation>& more) {
    return CheckFlows(data, worst, true, count, &more);
}

namespace {

// TQ_FULL_VIOLATION_ROWS=1, for benchmarks and result checks: every
// violation row holds every shed column, as the rows were built before they
// left some out.
std::atomic<bool> s_fullViolationRows{EnvironmentSwitch("TQ_FULL_VIOLATION_ROWS")};

// Violation rows leave out the shed columns their solutions do not need
// (not in multi-period runs, whose LP holds several hours).
bool ShedColumnsLeftOut(const TQData& data) {
    return !s_fullViolationRows.load(std::memory_order_relaxed) && !data.TQControl.m_multiPeriod;
}

} // namespace

void SetFullViolationRows(bool full) { s_fullViolationRows.store(full, std::memory_order_relaxed); }

ViolationRowTally GetViolationRowTally(const TQData& data) {
    return data.m_securityLoopLists ? data.m_securityLoopLists->tally : ViolationRowTally{};
}

void StartViolationRowsOfPass(TQData& data) {
    if (!data.m_securityLoopLists) return;
    data.m_securityLoopLists->shed.passRows.clear();
    data.m_securityLoopLists->shed.dualsOfLastSolve = false;
}

int ModifyDispatch(TQData& data, const LimitViolation& v) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const NetworkNames& nn = dr.m_network;
    const GSFLayout& layout = data.m_network.m_layout;
    int gsfRow = -1, row = -1, slack = -1;
    float upper = 0, lower = 0, baseLine = 0, penalty = 0;
    const Contingency* contingency = nullptr;
    int checkLine = -1;
    bool exempt = false, interfaceRow = false;
    switch (v.m_kind) {
    case LimitViolation::MonitoredLine: {
        const MonitoredLine& m = layout.m_monitoredLines[std::size_t(v.m_index)];
        gsfRow = BranchRow(data, m.m_branchIndex);
        GetBranchFlowLimits(data, m.m_branchIndex, m.m_limit, upper, lower);
        baseLine = BaseLineFlowOf(data, dr.m_monitoredFlows[std::size_t(v.m_index)].m_baseLineFlow);
        penalty = m.m_branchIndex >= 0 ? data.BranchV[std::size_t(m.m_branchIndex)].Penalty : 0.0f;
        row = nn.m_monitoredRow[std::size_t(v.m_index)];
        slack = nn.m_monitoredColumn[std::size_t(v.m_index)];
        break;
    }
    case LimitViolation::ContingencyCheckLine: {
        contingency = &data.ContingencyV[std::size_t(v.m_index)];
        checkLine = v.m_subIndex;
        const ContingencyCheckLine& line = contingency->m_checkLines[std::size_t(checkLine)];
        gsfRow = line.m_gsfRow;
        const int branch = line.CheckLineType == 1 ? line.m_elementIndex : -1;
        GetBranchFlowLimits(data, branch, line.m_limit, upper, lower);
        baseLine = BaseLineFlowOf(data, dr.m_checkLineFlows[std::size_t(v.m_index)][std::size_t(checkLine)].m_baseLineFlow);
        // A branch's check line costs its branch's overload cost; one without
        // a branch (an interface or a branch group) its own.
        penalty = branch >= 0 ? data.BranchV[std::size_t(branch)].Penalty : line.m_overloadCost;
        row = nn.m_checkLineRow[std::size_t(v.m_index)][std::size_t(checkLine)];
        slack = nn.m_checkLineColumn[std::size_t(v.m_index)][std::size_t(checkLine)];
        break;
    }
    case LimitViolation::Interface: {
        const int k = v.m_index;
        const Interface& f = data.InterfaceV[std::size_t(k)];
        gsfRow = f.m_gsfRow;
        const bool on = InterfaceEnforced(data, k);
        upper = on ? f.m_hourMaxLimit : 99999.0f;
        lower = on ? f.m_hourMinLimit : -99999.0f;
        baseLine = dr.m_interfaceFlows[std::size_t(k)].m_baseLineFlow;
        penalty = v.m_isAbove ? f.m_penaltyForward : f.m_penaltyBackward;
        row = nn.m_interfaceRow[std::size_t(k)];
        slack = nn.m_interfaceColumn[std::size_t(k)];
        exempt = InterfaceExemptMarker(data, k) >= 0 && data.m_numExemptUnits > 0;
        interfaceRow = true;
        (v.m_isAbove ? dr.m_upperRowAdded : dr.m_lowerRowAdded)[std::size_t(k)] = 1;
        break;
    }
    default:
        LogError("Invalid line type returned by feasibility check");
        return 1;
    }
    if (row < 0 || slack < 0 || gsfRow < 0) {
        LogError("Violated element without an LP row: kind " + std::to_string(v.m_kind) + ", element " +
                 std::to_string(v.m_index));
        return 1;
    }
    if (!v.m_isAbove) {
        slack += 1;
        if (!interfaceRow) row += 1;
    }
    MarkRow(data, row);
    MarkColumn(data, slack);
    const std::string rowName(RowName(data, row));
    const std::vector<float>& gsf = std::as_const(data).m_network.m_gsf.Row(gsfRow);
    auto entry = [&](int column) { return (column >= 0 && std::size_t(column) < gsf.size()) ? double(gsf[std::size_t(column)]) : 0.0; };
    const bool skipCoefficients = interfaceRow && dr.m_coefficientsAdded[std::size_t(v.m_index)];
    if (!skipCoefficients) {
        InjectionWalk walk;
        walk.shedWhereNeeded = ShedColumnsLeftOut(data);
        ShedColumnsInRows& shed = Lists(data).shed;
        const int sent = AddViolationCoefficients(data, rowName, gsfRow, contingency, checkLine, exempt, v.m_kind, walk);
        if (walk.shedWhereNeeded) shed.passRows.emplace_back(row, gsfRow);
        ViolationRowTally& tally = Lists(data).tally;
        ++tally.rows;
        tally.coefficients += sent;
        if (interfaceRow) dr.m_coefficientsAdded[std::size_t(v.m_index)] = 1;
    }
    double loadShare = 0.0;
    if (contingency && contingency->LoadOutageCount() > 0) {
        for (int i = 0; i < contingency->LoadOutageCount(); ++i) {
            const int pos = contingency->m_droppedLoadPos[std::size_t(i)];
            const int col = BusColumn(data, contingency->m_droppedLoadBus[std::size_t(i)]);
            if (col < 0 || pos < 0 || std::size_t(pos) >= data.PSSELoadV.size()) continue;
            const auto& values = data.PSSELoadV[std::size_t(pos)].m_hourlyValues;
            const std::size_t h = std::size_t(std::clamp(data.m_hour, 1, 24) - 1);
            if (h < values.size()) loadShare += entry(col) * values[h];
        }
    }
    const std::string slackName(ColumnName(data, slack));
    if (v.m_isAbove) {
        AddXAItem(data, rowName, "MAX", double(upper) - double(baseLine) - loadShare);
        AddXAItem(data, rowName, slackName, -1.0);
    } else {
        AddXAItem(data, rowName, "MIN", double(lower) - double(baseLine) - loadShare);
        AddXAItem(data, rowName, slackName, 1.0);
    }
    AddXAItem(data, "OBJ", slackName, penalty);
    return 0;
}

namespace {

// A bus whose injection is the reference's (none with a distributed reference).
bool IsReferenceBus(const TQData& data, int bus) {
    if (data.TQControl.m_distributedReference || bus < 0 || std::size_t(bus) >= data.BusV.size()) return false;
    const Bus& b = data.BusV[std::size_t(bus)];
    return b.m_reference != 0 || b.m_isSwing;
}

#if defined(TQ_ROW_AVX2)

// Bit j set: `columns[j]` (j < 8) reads a non-zero entry of the row, or
// (with `alsoBelow`) is below -1.
__attribute__((target("avx2"))) unsigned NonZeroEntries8(const float* row, int size, const int* columns, bool alsoBelow) {
    const __m256i column = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns));
    const __m256i inRow = _mm256_and_si256(_mm256_cmpgt_epi32(column, _mm256_set1_epi32(-1)),
                                           _mm256_cmpgt_epi32(_mm256_set1_epi32(size), column));
    const __m256 value = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), row, column, _mm256_castsi256_ps(inRow), 4);
    const __m256 nonZero = _mm256_and_ps(_mm256_cmp_ps(value, _mm256_setzero_ps(), _CMP_NEQ_UQ), _mm256_castsi256_ps(inRow));
    unsigned bits = unsigned(_mm256_movemask_ps(nonZero));
    if (alsoBelow) bits |= unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(-1), column))));
    return bits;
}
#endif

// Calls `visit(k)`, in order, for each k below `count` whose `columns[k]`
// reads a non-zero entry of the row (`size` entries), or (with `alsoBelow`)
// is below -1. Eight columns are tested at a time where the processor can.
template <class Visit>
void ForEachNonZero(const float* row, std::size_t size, const int* columns, int count, bool alsoBelow, Visit&& visit) {
    int k = 0;
#if defined(TQ_ROW_AVX2)
    if (CpuHasAvx2() && size < std::size_t(std::numeric_limits<int>::max())) {
        for (; k + 8 <= count; k += 8) {
            for (unsigned bits = NonZeroEntries8(row, int(size), columns + k, alsoBelow); bits != 0; bits &= bits - 1)
                visit(k + std::countr_zero(bits));
        }
    }
#endif
    for (; k < count; ++k) {
        const int column = columns[k];
        if ((column >= 0 && std::size_t(column) < size && row[column] != 0.0f) || (alsoBelow && column < -1)) visit(k);
    }
}

const ViolationRowColumns& RowColumns(TQData& data) {
    ViolationRowColumns& rc = Lists(data).rowColumns;
    const Columns cols = ColumnLayout(data);
    const bool distributed = data.TQControl.m_distributedReference;
    if (rc.valid && rc.stamp == HourStamp::Of(data) && rc.distributedReference == distributed && rc.bus == cols.bus && rc.dc == cols.dc &&
        rc.shifter == cols.shifter && rc.area == cols.area && rc.swingBus == data.m_network.m_swingBus &&
        int(rc.thermal.size()) == data.m_thermalCount &&
        int(rc.busLoad.size()) == data.m_busLoadCount)
        return rc;
    std::vector<int> thermal(std::size_t(std::max(data.m_thermalCount, 0)), -1);
    std::vector<std::uint8_t> atSwing(thermal.size(), 0);
    for (int i = 0; i < data.m_thermalCount; ++i) {
        const Generator& g = data.TGenV[std::size_t(i)];
        const int bus = BusOf(data, g.BusID);
        int& column = thermal[std::size_t(i)];
        if (!g.GenerationDistribution.empty()) column = ViolationRowColumns::kDistributed;
        else if (!IsReferenceBus(data, bus)) column = BusColumn(data, bus);
        atSwing[std::size_t(i)] =
            g.GenerationDistribution.empty() && !distributed && bus == data.m_network.m_swingBus ? 1 : 0;
    }
    std::vector<int> busLoad(std::size_t(std::max(data.m_busLoadCount, 0)), -1);
    for (int k = 0; k < data.m_busLoadCount; ++k) {
        const BusLoad& rec = data.BusLoadV[std::size_t(k)];
        if (IsReferenceBus(data, rec.m_busPosition)) continue;
        int column = BusColumn(data, rec.m_busPosition);
        if (column < 0 && rec.m_loadAreaPosition >= 0) column = cols.Area(rec.m_loadAreaPosition);
        busLoad[std::size_t(k)] = column;
    }
    if (rc.generation == 0 || thermal != rc.thermal || busLoad != rc.busLoad || atSwing != rc.thermalAtSwing) {
        rc.thermal = std::move(thermal);
        rc.busLoad = std::move(busLoad);
        rc.thermalAtSwing = std::move(atSwing);
        ++rc.generation;
    }
    rc.stamp = HourStamp::Of(data);
    rc.distributedReference = distributed;
    rc.bus = cols.bus;
    rc.dc = cols.dc;
    rc.shifter = cols.shifter;
    rc.area = cols.area;
    rc.swingBus = data.m_network.m_swingBus;
    rc.valid = true;
    return rc;
}

// The walk's units and bus loads for shift-factor row `gsfRow` (see RowScans).
RowScans::Scan& ScanOf(TQData& data, const ViolationRowColumns& rc, int gsfRow) {
    const GSFMatrix& table = std::as_const(data).m_network.m_gsf;
    RowScans& scans = Lists(data).scans;
    const std::uint64_t stamp = table.Stamp();
    if (scans.gsfStamp != stamp || scans.generation != rc.generation) {
        scans.rows.clear();
        scans.gsfStamp = stamp;
        scans.generation = rc.generation;
    }
    if (scans.rows.size() < std::size_t(table.RowCount())) scans.rows.resize(std::size_t(table.RowCount()));
    RowScans::Scan& scan = scans.rows[std::size_t(gsfRow)];
    if (scan.valid) return scan;
    const std::vector<float>& gsf = table.Row(gsfRow);
    scan.thermal.clear();
    scan.busLoad.clear();
    scan.kept[0].valid = scan.kept[1].valid = false;
    ForEachNonZero(gsf.data(), gsf.size(), rc.thermal.data(), int(rc.thermal.size()), true,
                   [&](int i) { scan.thermal.push_back(i); });
    ForEachNonZero(gsf.data(), gsf.size(), rc.busLoad.data(), int(rc.busLoad.size()), false,
                   [&](int k) { scan.busLoad.push_back(k); });
    scan.thermalFactor.resize(scan.thermal.size());
    scan.distributedUnit = false;
    for (std::size_t j = 0; j < scan.thermal.size(); ++j) {
        const int column = rc.thermal[std::size_t(scan.thermal[j])];
        scan.thermalFactor[j] = column >= 0 ? double(gsf[std::size_t(column)]) : 0.0;
        if (column < 0) scan.distributedUnit = true;
    }
    scan.busLoadFactor.resize(scan.busLoad.size());
    for (std::size_t j = 0; j < scan.busLoad.size(); ++j)
        scan.busLoadFactor[j] = double(gsf[std::size_t(rc.busLoad[std::size_t(scan.busLoad[j])])]);
    scan.valid = true;
    return scan;
}

// The innermost row run of this thread.
thread_local ViolationRowRun* t_rowRun = nullptr;

// Calls `take(column)` for each column a committed thermal unit's row
// coefficient goes to: in the dispatch pass its blocks after the first, in
// the commitment pass its first block and, with a second segment, the second.
template <class Take>
void ForEachUnitRowColumn(const ThermalDispatch& t, bool dispatchMode, Take&& take) {
    if (dispatchMode) {
        for (int k = 1; k < std::min(t.m_blockCount, 7); ++k) take(t.m_blockColumns[std::size_t(k)]);
    } else {
        take(t.m_blockColumns[0]);
        if (t.m_secondSegmentWidth > 0.0) take(t.m_blockColumns[1]);
    }
}

// Each thermal unit's columns as a row adds them in the pass kind of `data`
// (none unless committed), with their generation.
void TakeUnitColumns(TQData& data, ViolationRowRun& run) {
    const std::vector<ThermalDispatch>& thermal = data.m_dispatchRecords.m_thermal;
    const std::size_t count = std::size_t(std::max(data.m_thermalCount, 0));
    run.m_dispatchMode = data.m_dispatchMode;
    run.m_first.assign(count + 1, 0);
    run.m_columns.clear();
    for (std::size_t i = 0; i < count; ++i) {
        run.m_first[i] = std::int32_t(run.m_columns.size());
        const ThermalDispatch& t = thermal[i];
        if (t.m_commitStatus <= 0) continue;
        ForEachUnitRowColumn(t, run.m_dispatchMode, [&](std::int32_t column) {
            if (column >= 0) run.m_columns.push_back(column);
        });
    }
    run.m_first[count] = std::int32_t(run.m_columns.size());
    run.m_taken = true;
    KeptSources& sources = Lists(data).sources;
    KeptSources::UnitColumns& kept = sources.units[run.m_dispatchMode ? 1 : 0];
    if (kept.generation == 0 || kept.first != run.m_first || kept.columns != run.m_columns) {
        const std::uint64_t generation = ++sources.next;
        if (kept.generation == 0 || kept.first.size() != run.m_first.size()) {
            kept.changedAt.assign(count, generation);
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                const std::int32_t begin = run.m_first[i], end = run.m_first[i + 1];
                const std::int32_t keptBegin = kept.first[i], keptEnd = kept.first[i + 1];
                if (end - begin != keptEnd - keptBegin ||
                    !std::equal(run.m_columns.begin() + begin, run.m_columns.begin() + end, kept.columns.begin() + keptBegin))
                    kept.changedAt[i] = generation;
            }
        }
        kept.first = run.m_first;
        kept.columns = run.m_columns;
        kept.generation = generation;
    }
    run.m_generation = kept.generation;
}

} // namespace

ViolationRowRun::ViolationRowRun(const TQData& data) : m_data(&data), m_outer(t_rowRun) { t_rowRun = this; }

ViolationRowRun::~ViolationRowRun() { t_rowRun = m_outer; }

ViolationRowRun* ViolationRowRun::Of(const TQData& data) {
    for (ViolationRowRun* run = t_rowRun; run; run = run->m_outer) {
        if (run->m_data == &data) return run;
    }
    return nullptr;
}

int AddViolationCoefficients(TQData& data, const std::string& row, int gsfRow, const Contingency* contingency,
                             int checkLine, bool exempt, int kind, const InjectionWalk& walk) {
    const ViolationRowColumns& rc = RowColumns(data);
    RowScans::Scan& scan = ScanOf(data, rc, gsfRow);
    const std::vector<float>& gsf = std::as_const(data).m_network.m_gsf.Row(gsfRow);
    const DispatchRecords& dr = data.m_dispatchRecords;
    const TQControl& c = data.TQControl;
    const Columns cols = ColumnLayout(data);
    auto entry = [&](int column) { return (column >= 0 && std::size_t(column) < gsf.size()) ? double(gsf[std::size_t(column)]) : 0.0; };
    // A unit's base coefficient `out` with the outage and exemption
    // adjustments of the row (kind code, index).
    auto adjustCoefficient = [&](const Generator& g, int kindCode, int index, double& out) {
        if (contingency && contingency->GeneratorOutageCount() > 0 && checkLine >= 0) {
            for (int i = 0; i < contingency->GeneratorOutageCount(); ++i) {
                if (contingency->m_outagedUnitKind[std::size_t(i)] != kindCode ||
                    contingency->m_outagedUnitIndex[std::size_t(i)] != index)
                    continue;
                const auto& factors = contingency->m_unitOutageFactors;
                const double f = (std::size_t(checkLine) < factors.size() && std::size_t(i) < factors[std::size_t(checkLine)].size())
                                     ? double(factors[std::size_t(checkLine)][std::size_t(i)])
                                     : 0.0;
                const std::size_t ci = std::size_t(contingency - &data.ContingencyV[0]);
                const bool within = ci >= dr.m_genLossWithinLimit.size() || dr.m_genLossWithinLimit[ci] != 0;
                const double e = ci < dr.m_genLossExcessShare.size() ? double(dr.m_genLossExcessShare[ci]) : 0.0;
                out = within ? f : f * (1.0 - e) + e * out;
                break;
            }
        }
        if (exempt) {
            for (int i = 0; i < data.m_numExemptUnits; ++i) {
                if (data.m_exemptUnitTypes[std::size_t(i)] != kindCode || data.m_exemptUnitIndexes[std::size_t(i)] != index)
                    continue;
                double sum = out * (g.ReserveAreaShares.empty() ? 1.0 : double(g.ReserveAreaShares[0]));
                for (int j = 1; j < g.ReserveAreaCount && std::size_t(j) < g.ReserveAreaIndexes.size(); ++j) {
                    sum += entry(cols.Area(g.ReserveAreaIndexes[std::size_t(j)])) * double(g.ReserveAreaShares[std::size_t(j)]);
                }
                out = sum;
                break;
            }
        }
    };
    // Base coefficient of a unit (kind code, index), or nothing.
    auto unitCoefficient = [&](const Generator& g, int kindCode, int index, double& out) {
        const int bus = BusOf(data, g.BusID);
        if (g.GenerationDistribution.empty() || !walk.distributionFactors) {
            if (IsReferenceBus(data, bus) || BusColumn(data, bus) < 0) return false;
            out = entry(BusColumn(data, bus));
        } else {
            if (std::size_t(gsfRow) >= g.m_distributionGSF.size()) return false;
            out = g.m_distributionGSF[std::size_t(gsfRow)];
        }
        adjustCoefficient(g, kindCode, index, out);
        return true;
    };
    // A zero coefficient changes nothing in a new row: it is not sent. The
    // row's coefficients go to the LP as one list (a row replayed in pass
    // after pass mostly sends the same list again).
    thread_local std::vector<int> listColumns;
    thread_local std::vector<double> listValues;
    // Reached through references: the calls below need no thread-local lookup.
    // The list is their first `listSize` items (nothing is cleared or filled
    // in vain); at the end they change places with the row's kept list.
    std::vector<int>& columnsOut = listColumns;
    std::vector<double>& valuesOut = listValues;
    std::size_t listSize = 0;
    auto room = [&](std::size_t more) {
        if (columnsOut.size() < listSize + more) {
            const std::size_t size = std::max(2 * columnsOut.size(), listSize + more);
            columnsOut.resize(size);
            valuesOut.resize(size);
        }
    };
    auto add = [&](int column, double value) {
        if (column >= 0 && value != 0.0) {
            room(1);
            columnsOut[listSize] = column;
            valuesOut[listSize] = value;
            ++listSize;
        }
    };
    // Items [begin, begin + count) of a kept row, at the end of the list.
    auto appendKept = [&](const RowScans::KeptRow& kept, std::size_t begin, std::size_t count) {
        if (count == 0) return;
        room(count);
        std::memcpy(columnsOut.data() + listSize, kept.columns.data() + begin, count * sizeof(int));
        std::memcpy(valuesOut.data() + listSize, kept.values.data() + begin, count * sizeof(double));
        listSize += count;
    };
    // Whether the list's items [from, from + count) are the kept row's from `begin`, bit for bit.
    auto sameAsKept = [&](std::size_t from, const RowScans::KeptRow& kept, std::size_t begin, std::size_t count) {
        return count == 0 || (std::memcmp(columnsOut.data() + from, kept.columns.data() + begin, count * sizeof(int)) == 0 &&
                              std::memcmp(valuesOut.data() + from, kept.values.data() + begin, count * sizeof(double)) == 0);
    };
    // Without outage or exemption adjustments a unit's coefficient is its
    // column's shift factor: a zero sends nothing.
    const bool adjusted = exempt || (contingency && contingency->GeneratorOutageCount() > 0 && checkLine >= 0);
    double cf = 0.0;
    // The row and the lists are read through locals the calls below cannot
    // change (the compiler would otherwise re-read the vectors each step);
    // units and bus loads whose shift factor is zero are not visited (the
    // row's kept scan).
    const float* const gsfData = gsf.data();
    const int* const thermalColumn = rc.thermal.data();
    const int thermalCount = data.m_thermalCount;
    auto thermalUnit = [&](int i) {
        const int column = thermalColumn[i];
        const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        if (t.m_commitStatus <= 0) return;
        const Generator& g = data.TGenV[std::size_t(i)];
        if (!data.m_dispatchMode && walk.swingInCommitment && rc.thermalAtSwing[std::size_t(i)]) return;
        if (column >= 0) {
            cf = entry(column);
            adjustCoefficient(g, kGenThermal, i, cf);
        } else if (!unitCoefficient(g, kGenThermal, i, cf)) {
            return;
        }
        ForEachUnitRowColumn(t, data.m_dispatchMode, [&](int column) { add(column, cf); });
    };
    // The units other than thermal, each kind in turn.
    auto otherUnits = [&] {
        if (c.m_enableSpillage) {
            for (int i = 0; i < data.m_hydroCount; ++i) {
                if (data.HydroGenV[std::size_t(i)].Spillage && unitCoefficient(data.HydroGenV[std::size_t(i)], kGenHydro, i, cf)) {
                    add(dr.m_hydro[std::size_t(i)].m_output, cf);
                }
            }
            for (int i = 0; i < data.m_hourlyResourceCount; ++i) {
                if (data.HourlyResourceV[std::size_t(i)].Spillage &&
                    unitCoefficient(data.HourlyResourceV[std::size_t(i)], kGenHourlyResource, i, cf)) {
                    add(dr.m_hourlyResource[std::size_t(i)].m_output, cf);
                }
            }
        }
        for (int i = 0; i < data.m_psUnitCount; ++i) {
            if (!PumpedStorageAdjusted(data, i) || !unitCoefficient(data.PSGenV[std::size_t(i)], kGenPumpedStorage, i, cf)) continue;
            if (kind == LimitViolation::ContingencyCheckLine && c.m_spsInPumpingMode && data.PSGenV[std::size_t(i)].m_output < 0.0f) {
                cf = 0.0;
            }
            const auto& a = dr.m_pumpedStorage[std::size_t(i)].m_adjust;
            add(a[0], cf), add(a[1], -cf), add(a[2], -cf), add(a[3], cf);
        }
        for (int i = 0; i < data.m_energyStorageCount; ++i) {
            if (unitCoefficient(data.EnergyStorageV[std::size_t(i)], kGenEnergyStorage, i, cf)) add(dr.m_energyStorage[std::size_t(i)].m_output, cf);
        }
        for (int i = 0; i < data.m_phevLoadCount; ++i) {
            if (unitCoefficient(data.PHEVLoadV[std::size_t(i)], kGenDispatchLoad, i, cf)) add(dr.m_phev[std::size_t(i)].m_output, cf);
        }
        for (int i = 0; i < data.m_caesCount; ++i) {
            if (!unitCoefficient(data.CAESV[std::size_t(i)], kGenCAES, i, cf)) continue;
            const auto& a = dr.m_caes[std::size_t(i)].m_adjust;
            add(a[0], cf), add(a[1], -cf), add(a[2], -cf), add(a[3], cf);
        }
        if (c.m_marketType == 1 && walk.virtualBids) {
            for (int i = 0; i < data.m_virtualBidCount; ++i) {
                const VirtualBidUnit& v = data.VirtualBidV[std::size_t(i)];
                if (!data.m_dispatchMode && walk.swingInCommitment && v.GenerationDistribution.empty() && !c.m_distributedReference &&
                    BusOf(data, v.BusID) == data.m_network.m_swingBus)
                    continue;
                if (!unitCoefficient(v, kGenVirtualBid, i, cf)) continue;
                if (v.m_vbType == 2) cf = -cf;
                const int first = dr.m_virtualBid[std::size_t(i)].m_output;
                if (first < 0) continue;
                if (data.m_dispatchMode) {
                    for (int k = 0; k < std::min(v.m_bidCurve.BlockCount, 10); ++k) {
                        if (v.m_bidCurve.BlockCap[std::size_t(k)] >= 1e-6f) add(first + k + 1, cf);
                    }
                } else {
                    add(first, cf);
                }
            }
        }
    };
    // The DC lines', phase shifters' and load areas' columns.
    auto networkParts = [&] {
        for (int i = 0; i < data.m_internalDCLineCount; ++i) {
            const auto& segments = dr.m_network.m_dcColumn[std::size_t(i)];
            const double e = entry(cols.Dc(i));
            const DCLine& line = data.InternalDCLineV[std::size_t(i)];
            const Branch* br = (line.m_branchIndex >= 0 && std::size_t(line.m_branchIndex) < data.BranchV.size())
                                   ? &data.BranchV[std::size_t(line.m_branchIndex)]
                                   : nullptr;
            const bool lossy = c.m_useLossModel && br && br->m_fromBusIndex >= 0 && br->m_toBusIndex >= 0 &&
                               data.BusV[std::size_t(br->m_fromBusIndex)].m_islandIndex ==
                                   data.BusV[std::size_t(br->m_toBusIndex)].m_islandIndex;
            for (std::size_t s = 0; s < segments.size(); ++s) {
                add(segments[s], e);
                if (lossy) {
                    const double factor = s < std::size_t(DCLine::kMaxSections) ? double(line.m_sectionReactance[s]) : 0.0;
                    add(segments[s] + 1, -(entry(BusColumn(data, br->m_toBusIndex)) * factor));
                    add(segments[s] + 2, -(entry(BusColumn(data, br->m_fromBusIndex)) * factor));
                }
            }
        }
        for (int i = 0; i < data.m_internalShifterCount; ++i) add(dr.m_network.m_shifterColumn[std::size_t(i)], entry(cols.Shifter(i)));
        const std::vector<std::uint8_t>* const areaInRows = walk.shedWhereNeeded ? &Lists(data).shed.area : nullptr;
        for (int a = 0; a < data.m_loadAreaCount; ++a) {
            const ZoneDispatch& z = dr.m_loadAreas[std::size_t(a)];
            if (!z.m_shedFlag) continue;
            if (areaInRows && (std::size_t(a) >= areaInRows->size() || !(*areaInRows)[std::size_t(a)])) continue;
            add(z.m_shedColumn, entry(cols.Area(a)));
        }
    };
    ViolationRowRun* const run = adjusted ? nullptr : ViolationRowRun::Of(data);
    const bool unitRun = run && std::size_t(std::max(thermalCount, 0)) <= dr.m_thermal.size();
    if (unitRun && (!run->m_taken || run->m_dispatchMode != data.m_dispatchMode ||
                    run->m_first.size() != std::size_t(thermalCount) + 1))
        TakeUnitColumns(data, *run);
    const bool swingTest = !data.m_dispatchMode && walk.swingInCommitment;
    RowScans::KeptRow& kept = scan.kept[data.m_dispatchMode ? 1 : 0];
    // The units' part is kept from a run's columns (no unit with its own
    // distribution); the bus loads' part from the shed columns as the flags
    // left them, read from the records once per setting of the flags and
    // compared with those the kept rows were made from at every row (the
    // records can be filled from another object).
    const bool unitsKeepable = unitRun && !scan.distributedUnit;
    const bool unitsFromKept = unitsKeepable && kept.valid && kept.unitsKept && kept.unitSource == run->m_generation &&
                               kept.swingTest == swingTest;
    const bool busLoadsKeepable = !walk.skipTinyBusLoads;
    std::uint64_t shedSource = 0;
    // The bus loads' shed columns the row takes (-1: none).
    const std::int32_t* shedColumnOf = nullptr;
    ShedColumnsInRows* const shed = walk.shedWhereNeeded ? &Lists(data).shed : nullptr;
    if (busLoadsKeepable && shed && shed->busLoadsInRows == 0) {
        // No bus load's shed column in the rows: an empty part, the same
        // whatever the records' list.
        KeptSources& sources = Lists(data).sources;
        if (shed->noneGeneration == 0) shed->noneGeneration = ++sources.next;
        shedSource = shed->noneGeneration;
    } else if (busLoadsKeepable) {
        std::vector<std::int32_t>& shedColumns = data.m_dispatchRecords.m_busShedColumn;
        if (shedColumns.size() != dr.m_busLoads.size()) {
            shedColumns.resize(dr.m_busLoads.size());
            for (std::size_t k = 0; k < shedColumns.size(); ++k) {
                const BusLoadDispatch& b = dr.m_busLoads[k];
                shedColumns[k] = b.m_shedFlag ? b.m_shedColumn : -1;
            }
        }
        KeptSources& sources = Lists(data).sources;
        if (sources.shedGeneration == 0 || sources.shedColumns != shedColumns) {
            sources.shedColumns = shedColumns;
            sources.shedGeneration = ++sources.next;
        }
        shedSource = sources.shedGeneration;
        shedColumnOf = shedColumns.data();
        if (shed) {
            if (shed->stale || shed->madeFrom != sources.shedGeneration) {
                thread_local std::vector<std::int32_t> columns;
                columns.assign(shedColumns.size(), -1);
                for (std::size_t k = 0; k < std::min(columns.size(), shed->busLoad.size()); ++k) {
                    if (shed->busLoad[k]) columns[k] = shedColumns[k];
                }
                if (shed->generation == 0 || columns != shed->columns) {
                    shed->columns.swap(columns);
                    shed->generation = ++sources.next;
                }
                shed->madeFrom = sources.shedGeneration;
                shed->stale = false;
            }
            shedSource = shed->generation;
            shedColumnOf = shed->columns.data();
        }
    }
    const bool busLoadsFromKept = busLoadsKeepable && kept.valid && kept.busLoadsKept && kept.shedSource == shedSource;
    if (unitsFromKept && busLoadsFromKept) {
        // The other parts made again: where they are the kept row's, the kept
        // row is sent as it is.
        otherUnits();
        const std::size_t others = listSize;
        networkParts();
        const std::size_t network = listSize - others;
        if (others == kept.othersEnd - kept.unitsEnd && network == kept.size - kept.busLoadsEnd &&
            sameAsKept(0, kept, kept.unitsEnd, others) && sameAsKept(others, kept, kept.busLoadsEnd, network)) {
            data.xalp->AddRowItems(row, kept.columns.data(), kept.values.data(), int(kept.size), c.m_multiPeriod);
            return int(kept.size);
        }
        listSize = 0;
    }
    if (unitsFromKept) {
        appendKept(kept, 0, kept.unitsEnd);
    } else if (adjusted) {
        for (int i = 0; i < thermalCount; ++i) {
            if (thermalColumn[i] != -1) thermalUnit(i);
        }
    } else if (unitRun) {
        // As `thermalUnit`, with the units' columns from the run's array. The
        // items of units whose columns have not changed since the kept row
        // was made (with the columns the run took last) are the kept row's:
        // those of a stretch of such units are copied at once.
        const std::int32_t* const first = run->m_first.data();
        const std::int32_t* const unitColumns = run->m_columns.data();
        const int* const scanUnit = scan.thermal.data();
        const double* const scanFactor = scan.thermalFactor.data();
        const std::size_t scanned = scan.thermal.size();
        const KeptSources::UnitColumns& taken = Lists(data).sources.units[data.m_dispatchMode ? 1 : 0];
        const bool patch = unitsKeepable && kept.valid && kept.unitsKept && kept.swingTest == swingTest &&
                           run->m_generation == taken.generation && kept.unitStart.size() == scanned + 1 &&
                           taken.changedAt.size() == std::size_t(thermalCount);
        const std::uint64_t* const changedAt = taken.changedAt.data();
        const std::uint64_t madeFrom = kept.unitSource;
        thread_local std::vector<std::uint32_t> starts;
        starts.resize(scanned + 1);
        for (std::size_t j = 0; j < scanned; ++j) {
            if (patch && changedAt[scanUnit[j]] <= madeFrom) {
                std::size_t last = j + 1;
                while (last < scanned && changedAt[scanUnit[last]] <= madeFrom) ++last;
                const std::uint32_t from = kept.unitStart[j];
                for (std::size_t u = j; u < last; ++u) starts[u] = std::uint32_t(listSize + (kept.unitStart[u] - from));
                appendKept(kept, from, kept.unitStart[last] - from);
                j = last - 1;
                continue;
            }
            starts[j] = std::uint32_t(listSize);
            const int i = scanUnit[j];
            const std::int32_t begin = first[i], end = first[i + 1];
            if (begin == end) continue;
            if (swingTest && rc.thermalAtSwing[std::size_t(i)]) continue;
            double value = scanFactor[j];
            if (thermalColumn[i] < 0 && !unitCoefficient(data.TGenV[std::size_t(i)], kGenThermal, i, value)) continue;
            if (value == 0.0) continue;
            // As `add` (the run's columns are never below 0), written in place.
            room(std::size_t(end - begin));
            for (std::int32_t k = begin; k < end; ++k, ++listSize) {
                columnsOut[listSize] = unitColumns[k];
                valuesOut[listSize] = value;
            }
        }
        starts[scanned] = std::uint32_t(listSize);
        if (unitsKeepable) std::swap(kept.unitStart, starts);
    } else {
        for (const int i : scan.thermal) thermalUnit(i);
    }
    const std::size_t unitsEnd = listSize;
    otherUnits();
    const std::size_t othersEnd = listSize;
    const int* const busLoadColumn = rc.busLoad.data();
    auto busLoad = [&](int k) {
        const double value = double(gsfData[busLoadColumn[k]]);
        const BusLoadDispatch& b = dr.m_busLoads[std::size_t(k)];
        if (!b.m_shedFlag) return;
        if (walk.shedWhereNeeded) {
            const std::vector<std::uint8_t>& inRows = Lists(data).shed.busLoad;
            if (std::size_t(k) >= inRows.size() || !inRows[std::size_t(k)]) return;
        }
        if (walk.skipTinyBusLoads && std::fabs(HourLoad(b, data.m_hour)) < 1e-6f) return;
        add(b.m_shedColumn, value);
    };
    if (busLoadsFromKept) {
        appendKept(kept, kept.othersEnd, kept.busLoadsEnd - kept.othersEnd);
    } else if (busLoadsKeepable && shedColumnOf) {
        const std::int32_t* const shedColumn = shedColumnOf;
        // As `add`, written in place.
        room(scan.busLoad.size());
        std::size_t n = listSize;
        int* const columnAt = columnsOut.data();
        double* const valueAt = valuesOut.data();
        const int* const scanLoad = scan.busLoad.data();
        const double* const scanFactor = scan.busLoadFactor.data();
        for (std::size_t j = 0; j < scan.busLoad.size(); ++j) {
            const int column = shedColumn[scanLoad[j]];
            const double value = scanFactor[j];
            columnAt[n] = column;
            valueAt[n] = value;
            n += std::size_t(column >= 0 && value != 0.0);
        }
        listSize = n;
    } else if (!busLoadsKeepable) {
        for (const int k : scan.busLoad) busLoad(k);
    }
    const std::size_t busLoadsEnd = listSize;
    networkParts();
    // Kept for the row's next build (its parts made from the sources noted):
    // the list's vectors become the kept row's, and the kept row's old ones
    // the next row's to fill.
    std::swap(kept.columns, columnsOut);
    std::swap(kept.values, valuesOut);
    kept.size = listSize;
    kept.unitsEnd = unitsEnd;
    kept.othersEnd = othersEnd;
    kept.busLoadsEnd = busLoadsEnd;
    kept.unitsKept = unitsKeepable;
    kept.unitSource = unitsKeepable ? run->m_generation : 0;
    kept.swingTest = swingTest;
    kept.busLoadsKept = busLoadsKeepable;
    kept.shedSource = shedSource;
    kept.valid = true;
    data.xalp->AddRowItems(row, kept.columns.data(), kept.values.data(), int(listSize), c.m_multiPeriod);
    return int(listSize);
}

// ---- The shed columns the violation rows leave out ----

namespace {

// A left-out shed column above this (per unit) would change its rows.
constexpr double kShedAtZero = 1e-9;
// A reduced cost below -(this x the size of its terms) is negative.
constexpr double kReducedCostTolerance = 1e-9;

} // namespace

int TakeShedColumnsTheSolutionNeeds(TQData& data) {
    if (!data.m_securityLoopLists) return 0;
    ShedColumnsInRows& shed = data.m_securityLoopLists->shed;
    shed.dualsOfLastSolve = false;
    if (shed.passRows.empty()) return 0;
    const DispatchRecords& dr = data.m_dispatchRecords;
    const ViolationRowColumns& rc = RowColumns(data);
    const Columns cols = ColumnLayout(data);
    const GSFMatrix& table = std::as_const(data).m_network.m_gsf;
    // The left-out columns in use: their positions in the column table and
    // the shift-factor columns their coefficients read; the bus loads' first,
    // then the load areas'.
    // Each one's owner: bus load k, or load area a as -(a + 1).
    std::vector<int>& positions = shed.positions;
    std::vector<int>& factorColumns = shed.factorColumns;
    std::vector<int>& owners = shed.owners;
    positions.clear();
    factorColumns.clear();
    owners.clear();
    const std::size_t loads = std::min(dr.m_busLoads.size(), rc.busLoad.size());
    for (std::size_t k = 0; k < loads; ++k) {
        const BusLoadDispatch& b = dr.m_busLoads[k];
        if (!b.m_shedFlag || b.m_shedColumn < 0 || rc.busLoad[k] < 0) continue;
        if (k < shed.busLoad.size() && shed.busLoad[k]) continue;
        positions.push_back(b.m_shedColumn);
        factorColumns.push_back(rc.busLoad[k]);
        owners.push_back(int(k));
    }
    const std::size_t areas = std::min(std::size_t(std::max(data.m_loadAreaCount, 0)), dr.m_loadAreas.size());
    for (std::size_t a = 0; a < areas; ++a) {
        const ZoneDispatch& z = dr.m_loadAreas[a];
        if (!z.m_shedFlag || z.m_shedColumn < 0) continue;
        if (a < shed.area.size() && shed.area[a]) continue;
        positions.push_back(z.m_shedColumn);
        factorColumns.push_back(cols.Area(int(a)));
        owners.push_back(-int(a) - 1);
    }
    if (positions.empty()) return 0;
    // Each row once (a row's dual counts once).
    std::sort(shed.passRows.begin(), shed.passRows.end());
    shed.passRows.erase(std::unique(shed.passRows.begin(), shed.passRows.end()), shed.passRows.end());

    // The rows' duals (rows that do not bind add nothing), then each
    // column's value and reduced cost over the rows it holds now.
    XALP& lp = *data.xalp;
    shed.duals.clear();
    shed.dualRows.clear();
    for (std::size_t i = 0; i < shed.passRows.size(); ++i) {
        double y = 0.0;
        if (XADUALC(lp, RowName(data, shed.passRows[i].first), &y) != 0) {
            lp.ReportError("TakeShedColumnsTheSolutionNeeds()-1");
            return -1;
        }
        if (y != 0.0) {
            shed.duals.push_back(y);
            shed.dualRows.push_back(int(i));
        }
    }
    shed.dualsOfLastSolve = true;
    const std::size_t n = positions.size();
    shed.values.resize(n);
    shed.reducedCosts.resize(n);
    if (XAColumnResults(lp, positions.data(), int(n), shed.values.data(), shed.reducedCosts.data()) != 0) {
        lp.ReportError("TakeShedColumnsTheSolutionNeeds()-2");
        return -1;
    }
    // Over the full rows: less each binding row's dual times the left-out
    // coefficient. The size of the terms bounds the rounding of the sum.
    std::vector<double>& reduced = shed.reducedCosts;
    thread_local std::vector<double> size;
    size.resize(n);
    for (std::size_t j = 0; j < n; ++j) size[j] = 1.0 + std::fabs(reduced[j]);
    auto entry = [&](const std::vector<float>& row, int column) {
        return column >= 0 && std::size_t(column) < row.size() ? double(row[std::size_t(column)]) : 0.0;
    };
    for (std::size_t t = 0; t < shed.dualRows.size(); ++t) {
        const std::vector<float>& row = table.Row(shed.passRows[std::size_t(shed.dualRows[t])].second);
        const double y = shed.duals[t];
        for (std::size_t j = 0; j < n; ++j) {
            const double term = y * entry(row, factorColumns[j]);
            reduced[j] -= term;
            size[j] += std::fabs(term);
        }
    }
    thread_local std::vector<std::size_t> taken;
    taken.clear();
    for (std::size_t j = 0; j < n; ++j) {
        bool needed = reduced[j] < -kReducedCostTolerance * size[j];
        if (!needed && shed.values[j] > kShedAtZero) {
            // Above 0 it moves every row that has a coefficient for it.
            for (const auto& [row, gsfRow] : shed.passRows) {
                if (entry(table.Row(gsfRow), factorColumns[j]) != 0.0) {
                    needed = true;
                    break;
                }
            }
        }
        if (needed) taken.push_back(j);
    }
    if (taken.empty()) return 0;

    // The failing columns are in the rows from now on (for the day); the
    // rows of this pass take their coefficients at once.
    shed.busLoad.resize(dr.m_busLoads.size(), 0);
    shed.area.resize(areas, 0);
    for (const std::size_t j : taken) {
        const int owner = owners[j];
        if (owner >= 0) {
            shed.busLoad[std::size_t(owner)] = 1;
            ++shed.busLoadsInRows;
            shed.stale = true;
        } else {
            shed.area[std::size_t(-owner - 1)] = 1;
        }
    }
    ViolationRowTally& tally = data.m_securityLoopLists->tally;
    for (const auto& [row, gsfRow] : shed.passRows) {
        const std::vector<float>& factors = table.Row(gsfRow);
        const std::string_view rowName = RowName(data, row);
        for (const std::size_t j : taken) {
            const double value = entry(factors, factorColumns[j]);
            if (value == 0.0) continue;
            AddXAItem(data, rowName, ColumnName(data, positions[j]), value);
            ++tally.coefficients;
        }
    }
    return 1;
}

double LoadAreaShedReducedCost(TQData& data, int area, double reducedInLP) {
    if (!data.m_securityLoopLists) return reducedInLP;
    const ShedColumnsInRows& shed = data.m_securityLoopLists->shed;
    const bool inRows = area >= 0 && std::size_t(area) < shed.area.size() && shed.area[std::size_t(area)];
    if (shed.passRows.empty() || inRows || !shed.dualsOfLastSolve) return reducedInLP;
    const int column = ColumnLayout(data).Area(area);
    const GSFMatrix& table = std::as_const(data).m_network.m_gsf;
    double reduced = reducedInLP;
    for (std::size_t t = 0; t < shed.dualRows.size(); ++t) {
        const std::vector<float>& row = table.Row(shed.passRows[std::size_t(shed.dualRows[t])].second);
        if (column >= 0 && std::size_t(column) < row.size()) reduced -= shed.duals[t] * double(row[std::size_t(column)]);
    }
    return reduced;
}

// ---- The violation rows a day starts with ----

namespace {

// Within this share of its limit a side's flow counts as near it.
constexpr float kNearLimitShare = 0.05f;
// A row is carried into the days that follow a day on which its flow came
// near its limit, up to this many: a pattern of flows that a day or two
// leave (a weekend, a holiday) comes back without its rows found anew.
constexpr std::uint8_t kNearLimitDays = 7;

// Whether the side of `v` has its element's flow near or beyond its limit,
// with the flows and limits the data object holds now.
bool NearLimit(const TQData& data, const LimitViolation& v) {
    const DispatchRecords& dr = data.m_dispatchRecords;
    const GSFLayout& layout = data.m_network.m_layout;
    float upper = 0.0f, lower = 0.0f, flow = 0.0f;
    const std::size_t k = std::size_t(v.m_index);
    switch (v.m_kind) {
    case LimitViolation::MonitoredLine:
        if (v.m_index < 0 || k >= layout.m_monitoredLines.size() || k >= dr.m_monitoredFlows.size()) return false;
        GetBranchFlowLimits(data, layout.m_monitoredLines[k].m_branchIndex, layout.m_monitoredLines[k].m_limit, upper,
                            lower);
        flow = dr.m_monitoredFlows[k].m_flow;
        break;
    case LimitViolation::ContingencyCheckLine: {
        const std::size_t l = std::size_t(v.m_subIndex);
        if (v.m_index < 0 || v.m_subIndex < 0 || k >= data.ContingencyV.size() || k >= dr.m_checkLineFlows.size() ||
            l >= data.ContingencyV[k].m_checkLines.size() || l >= dr.m_checkLineFlows[k].size()) {
            return false;
        }
        const ContingencyCheckLine& line = data.ContingencyV[k].m_checkLines[l];
        GetBranchFlowLimits(data, line.CheckLineType == 1 ? line.m_elementIndex : -1, line.m_limit, upper, lower);
        flow = dr.m_checkLineFlows[k][l].m_flow;
        break;
    }
    case LimitViolation::Interface: {
        if (v.m_index < 0 || k >= data.InterfaceV.size() || k >= dr.m_interfaceFlows.size()) return false;
        const bool on = InterfaceEnforced(data, v.m_index);
        upper = on ? data.InterfaceV[k].m_hourMaxLimit : 99999.0f;
        lower = on ? data.InterfaceV[k].m_hourMinLimit : -99999.0f;
        flow = dr.m_interfaceFlows[k].m_flow;
        break;
    }
    default:
        return false;
    }
    return v.m_isAbove ? flow >= upper - kNearLimitShare * std::fabs(upper)
                       : flow <= lower + kNearLimitShare * std::fabs(lower);
}

bool SameStudyDay(const DispatchRecords::DayRows& day, const TQData& data) {
    return day.trial == data.m_trial && day.year == data.m_year && day.month == data.m_month && day.day == data.m_day;
}

// A later day of the same trial and year.
bool LaterStudyDay(const DispatchRecords::DayRows& day, const TQData& data) {
    return day.trial == data.m_trial && day.year == data.m_year &&
           (data.m_month > day.month || (data.m_month == day.month && data.m_day > day.day));
}

} // namespace

void NoteDayRowsNearLimit(TQData& data) {
    DispatchRecords::DayRows& day = data.m_dispatchRecords.m_dayRows;
    const std::vector<LimitViolation>& list = data.m_violationHistory.Violations;
    // The list only grows within a day: a shorter one was emptied since.
    if (list.size() < day.rows.size() || !SameStudyDay(day, data)) {
        day.rows.clear();
        day.nearLimit.clear();
    }
    day.rows.insert(day.rows.end(), list.begin() + std::ptrdiff_t(day.rows.size()), list.end());
    day.nearLimit.resize(day.rows.size(), 0);
    day.trial = data.m_trial;
    day.year = data.m_year;
    day.month = data.m_month;
    day.day = data.m_day;
    for (std::size_t i = 0; i < day.rows.size(); ++i) {
        if (day.nearLimit[i] != kNearLimitDays && NearLimit(data, day.rows[i])) day.nearLimit[i] = kNearLimitDays;
    }
}

void StartDayRows(TQData& data) {
    DispatchRecords::DayRows& day = data.m_dispatchRecords.m_dayRows;
    std::vector<LimitViolation>& list = data.m_violationHistory.Violations;
    if (!list.empty() || day.rows.empty()) return;
    // Each carried row's days left, one fewer than the day before's.
    std::vector<std::uint8_t> left;
    if (!data.TQControl.m_multiPeriod && LaterStudyDay(day, data)) {
        for (std::size_t i = 0; i < day.rows.size(); ++i) {
            if (day.nearLimit[i] == 0) continue;
            list.push_back(day.rows[i]);
            left.push_back(std::uint8_t(day.nearLimit[i] - 1));
        }
        data.m_violationHistory.NumViolations = int(list.size());
    }
    day.rows = list;
    day.nearLimit = left;
    day.trial = data.m_trial;
    day.year = data.m_year;
    day.month = data.m_month;
    day.day = data.m_day;
}
