// The passes of an hour: the model builder, the commitment pass with its
// security loop and loss repeat, the dispatch pass with its loss correction,
// the commitment decision, and the hour step that runs them.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/Log.h"
#include "common/SplitString.h"
#include "engine/core/CommitStatusFile.h"
#include "engine/core/LoopRules.h"
#include "engine/core/RunFiles.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DeviceRows.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/lp/XA.h"
#include "engine/lp/XALP.h"
#include "engine/pipeline/MultiPeriod.h"

namespace {

// Runs one hour: it commits units or replays a stored commitment, then dispatches with the
// commitment fixed. A pass builds its model and then solves, adding rows for violated limits until
// a check finds none. Those rows join a violation history, which InitializeDispatch replays into
// later models. The passes share the dispatch records and m_dispatchMode, which has to be set
// before limits and rows are built. Losses are kept as a current and a previous estimate, so the
// order of the estimating calls matters.
constexpr int kMaxSolvesPerPass = 10000;

// Violation rows added by every security loop of the process (benchmarks).
std::atomic<long long> s_violationRows{0};

bool LossOn(const TQData& data) { return data.TQControl.m_useLossModel; }
bool AS(const TQData& data) { return data.TQControl.m_asEnabled; }

// At least 1, so that entry 0 of the loss lists exists even when the topology holds no islands.
int IslandCount(const TQData& data) { return std::max<int>(1, int(data.m_network.m_sysTopo.Islands().size())); }

// Island index of a load area (-1 when none).
int AreaIsland(const TQData& data, int area) {
    return (area >= 0 && std::size_t(area) < data.m_network.m_loadAreas.size())
               ? data.m_network.m_loadAreas[std::size_t(area)].m_islandIndex
               : -1;
}

bool IsStartDateHour(const TQData& data) {
    const CalendarDate& s = data.TQControl.m_startDate;
    return data.m_hour == 1 && data.m_month == s.GetMonth() && data.m_day == s.GetDay();
}

} // namespace

int ViolationRowsPerCheck(int violatedChecks) {
    // Most loops need a few rows: they find them one at a time, the worst
    // first. A loop that keeps finding violations meets a new pattern of
    // flows: 2, 4, 8 ... rows at a check, the largest violations first, at
    // most 64 (the rows of sides that then stay within their limits do not
    // bind, but they stay in the day's list).
    constexpr int kSingleChecks = 2, kMostRows = 64;
    if (violatedChecks < kSingleChecks) return 1;
    // Checks 0 and 1 have returned 1 row above. Check 2 gives 2 rows, check 3 gives 4, check 6
    // gives 32, and from check 7 on it is 64; the test for 6 also keeps the shift small.
    const int doublings = violatedChecks - kSingleChecks + 1;
    return doublings >= 6 ? kMostRows : std::min(kMostRows, 1 << doublings);
}

// The security loop of a pass: solve, read, check, add the rows of the
// largest violations (ViolationRowsPerCheck), until none is left; the
// commitment pass sends the buffer before every solve. The solves count on
// from the pass's count so far.
int ContinueSecurityLoop(TQData& data, bool commitmentPass) {
    DispatchRecords& dr = data.m_dispatchRecords;
    // A reference into the data, so code that comes back to the loop within a pass adds to the
    // same count and meets the same limit.
    int& iterations = data.m_passSolves;
    LimitViolation worst;
    std::vector<LimitViolation> more;
    int violatedChecks = 0;
    for (;;) {
        // The dispatch pass sends the buffer just when items wait in it; rows added for violations
        // have been sent one by one further down.
        if ((commitmentPass || data.xalp->NumItems > 0) && Finalize(data) != 0) return 1;
        ++iterations;
        if (SolveDispatch(data) != 0) return 1;
        // Cleared before the results are read, since reading them may ask for another solve. That
        // solve is done before the limits are checked, so no row is added for flows about to be
        // replaced.
        dr.m_resolveRequested = false;
        if (GetDispResults(data) != 0) return 1;
        if (dr.m_resolveRequested) continue;
        CalcBusInjections(data);
        const int rows = ViolationRowsPerCheck(violatedChecks);
        more.clear();
        // Screening for several rows fills both worst and more. For a single row more stays empty
        // and worst is the one row.
        const bool violated =
            rows > 1 ? ScreenLargestViolations(data, rows, worst, more) : ScreenConvergence(data, worst);
        if (violated) {
            ++violatedChecks;
            // Uses the injections computed just above, and moves the last estimate to the previous
            // one.
            if (commitmentPass && LossOn(data)) EstimateIslandLosses(data);
            // Drops what still waits in the buffer, so that it holds nothing but the new rows when
            // they are sent.
            data.xalp->NumItems = 0;
            // Nothing between the rows changes a unit's commitment or blocks.
            std::optional<ViolationRowRun> run;
            // Opened just for two or more rows. It ends with this block, before the next solve.
            if (!more.empty()) run.emplace(data);
            // Runs one past the size of more, because k = 0 is the worst violation: three further
            // ones make four rows.
            for (std::size_t k = 0; k <= more.size(); ++k) {
                const LimitViolation& v = k == 0 ? worst : more[k - 1];
                // The history outlives this loop, so the next model starts with these rows and
                // need not find them again.
                data.m_violationHistory.Violations.push_back(v);
                data.m_violationHistory.NumViolations = int(data.m_violationHistory.Violations.size());
                s_violationRows.fetch_add(1, std::memory_order_relaxed);
                if (ModifyDispatch(data, v) != 0) return 1;
                if (Finalize(data) != 0) return 1;
            }
        }
        // This test comes before the exit for success, so solve 10001 fails the pass even if it
        // left no violation.
        if (iterations > kMaxSolvesPerPass) {
            LogError("Dispatch not finished within max number of iterations");
            return 1;
        }
        if (!violated) {
            // Reached with the final flows of the pass, when the last check found no violation.
            NoteDayRowsNearLimit(data);
            return 0;
        }
    }
}

long long GetViolationRowCount() { return s_violationRows.load(std::memory_order_relaxed); }

namespace {

// Starts the pass's solve count at 0. To go on with a pass already solved, call
// ContinueSecurityLoop directly, which keeps the count.
int SecurityLoop(TQData& data, bool commitmentPass) {
    data.m_passSolves = 0;
    return ContinueSecurityLoop(data, commitmentPass);
}

// Prepares a pass in a fixed order: base line dispatch, losses from its injections, the model,
// then the ancillary-service rows on top. The loss estimate comes before the model because the
// balance rows rest on it, as the later correction by its change shows.
int BuildPass(TQData& data, DispatchHooks& hooks, bool commitmentPass) {
    if (BaseLineDisp(data) != 0) return 1;
    if (LossOn(data)) {
        CalcBusInjections(data);
        EstimateIslandLosses(data);
    }
    if (InitializeDispatch(data, hooks) != 0) return 1;
    if (Finalize(data) != 0) return 1;
    if (AS(data)) {
        // ClearASCap belongs to the commitment pass alone here; MakeupAS runs in both, and after
        // it, so that it finds the model already opened.
        if (commitmentPass && hooks.ClearASCap(data) > 0) return 1;
        if (hooks.MakeupAS(data) != 0) return 1;
    }
    return 0;
}

// Moves a balance row's right-hand side by half the change of its loss
// estimate (and its dump bound with it).
void CorrectBalanceRow(TQData& data, const std::string& row, const std::string& dump, double est, double prev,
                       const char* tag, double dumpRoom = 0.0) {
    double v = 0.0;
    // On a FIX row the solved activity equals the right side, so this reads the right side back.
    // If the read fails, the error is reported and the row stays as it was.
    if (XAACTC(*data.xalp, row, &v) != 0) {
        data.xalp->ReportError(tag);
        return;
    }
    // With v = 10.0 and an estimate that rose from 0.4 to 0.6, the new right side is 9.9.
    const double r = v - (est - prev) * 0.5;
    AddXAItem(data, row, "FIX", r);
    // Region rows pass an empty dump name and have no bound to move. For the others the bound
    // follows the size of the new right side, whatever its sign.
    if (!dump.empty()) AddXAItem(data, "MAX", dump, std::fabs(r) + dumpRoom);
}

// Turns a step's result into 0 or 1; a negative result counts as success.
int Above0(int r) { return r > 0 ? 1 : 0; }

} // namespace

// ---- Placeholder steps ----

int DispatchHooks::NotAvailable(const char* step) {
    // The 1 makes a caller that tests the result stop its pass; one that does not test it goes on
    // after the logged line.
    LogError(std::string(step) + " is not available in this build.");
    return 1;
}

// The leading :: picks the free function of the same name. Without it the member would call itself
// without end.
int DispatchHooks::AddRegionBalanceRows(TQData& data) { return ::AddRegionBalanceRows(data); }
int DispatchHooks::AddInterfaceRampRows(TQData& data) { return ::AddInterfaceRampRows(data); }
int DispatchHooks::AddPhaseShifterRows(TQData& data) { return ::AddPhaseShifterRows(data); }
int DispatchHooks::AddDCLineRows(TQData& data) { return ::AddDCLineRows(data); }
int DispatchHooks::AddTariffFlowRows(TQData& data) { return ::AddTariffFlowRows(data); }
int DispatchHooks::AddNomogramConstraints(TQData& data) { return ::AddNomogramConstraints(data); }
int DispatchHooks::AddTransactionLimitRows(TQData& data) { return ::AddTransactionLimitRows(data); }
int DispatchHooks::AddRampRows(TQData& data) { return ::AddRampRows(data); }
int DispatchHooks::PrepareQuickStartUnits(TQData& data) { return ::PrepareQuickStartUnits(data); }
int DispatchHooks::QuickStartReDispatch(TQData& data) { return ::QuickStartReDispatch(data); }
// A step without an implementation logs its name and fails. InitializeDispatch, for one, then
// stops when neither ancillary services nor a multi-period horizon is on.
int DispatchHooks::MakeupSpinReserve(TQData&) { return NotAvailable("TQData::MakeupSpinReserve"); }
int DispatchHooks::MakeupNonSpinReserve(TQData&) { return NotAvailable("TQData::MakeupNonSpinReserve"); }
int DispatchHooks::MakeupUnitReserveLimits(TQData&) { return NotAvailable("TQData::MakeupUnitReserveLimits"); }
int DispatchHooks::EstimateTransferAfterUC(TQData&) {
    return NotAvailable("TQData::EstimateTransferAfterUC_AreaAndRegion");
}
int DispatchHooks::AcctCapForReserveAndReport(TQData&) { return NotAvailable("TQData::AcctCapForReserveAndReport"); }
int DispatchHooks::AdjustReserveObligation(TQData&) { return NotAvailable("TQData::AdjustReserveObligation"); }
int DispatchHooks::GetUnservedReserve(TQData&) { return NotAvailable("TQData::GetUnservedReserve"); }
// A result of false reads as no unit committed, so the hour goes on without a further commitment
// run.
bool DispatchHooks::CommitForCapacityShortage(TQData&, int) {
    NotAvailable("TQData::CommitForCapacityShortage");
    return false;
}
int DispatchHooks::ClearASCap(TQData&) { return NotAvailable("TQData::ClearASCap"); }
int DispatchHooks::MakeupAS(TQData&) { return NotAvailable("ASSchedule::MakeupAS"); }
int DispatchHooks::GetDispResultForAS(TQData&) { return NotAvailable("ASSchedule::GetDispResultForAS"); }
int DispatchHooks::GetASPriceAndSlack(TQData&) { return NotAvailable("ASSchedule::GetASPriceAndSlack"); }
int DispatchHooks::EstimateRegionLosses(TQData& data) { return ::EstimateRegionLosses(data); }
int DispatchHooks::CalcReserveMargin(TQData&) { return NotAvailable("TQOutputAccumulator::calcReserveMargin"); }
int DispatchHooks::UpdateHourlyResource(TQData&) { return NotAvailable("TQHourlyUpdater::updateHourlyResource"); }
int DispatchHooks::UpdateMonteCarloOutages(TQData&) { return NotAvailable("TQHourlyUpdater::updateMonteCarloOutages"); }
int DispatchHooks::CalcDeliveryFactors(TQData&) { return NotAvailable("LossModel::CalcDeliveryFactor"); }
int DispatchHooks::ReadCommitmentCodes(TQData& data, std::vector<int>& codes) {
    // Tested from left to right, so the status file is not touched when there are no run files. A
    // file being saved cannot serve as input.
    if (data.m_runFiles == nullptr || !data.m_runFiles->CommitStatus().IsOpen() ||
        data.m_runFiles->CommitStatus().IsSaving()) {
        LogError("The unit commitment status file is not open for reading.");
        return 1;
    }
    return data.m_runFiles->CommitStatus().ReadHourLine(codes);
}
int DispatchHooks::WriteExtraCommitment(TQData& data, int unit, bool extraFile) {
    const tq::results::ResultFile which =
        extraFile ? tq::results::ResultFile::ThermalExtraCommit : tq::results::ResultFile::ThermalCommitRecord;
    const char* name = extraFile ? "ThermalExtraCommit" : "ThermalCommitRecord";
    std::FILE* file = data.m_outputFiles[which];
    const ThermalUnit& u = data.TGenV[std::size_t(unit)];
    const std::string row = ExtraCommitmentRow(data.m_year, data.m_month, data.m_day, data.m_hour, u.GeneratorName,
                                               u.GeneratorID);
    // A missing file and a failed write are reported alike; the order of the tests keeps fputs
    // from getting a null file.
    if (file == nullptr || std::fputs(row.c_str(), file) < 0) {
        LogError(std::string("Can't write the row of ") + u.GeneratorName + " to " + name + ".");
        return 1;
    }
    return 0;
}

// ---- Losses ----

namespace {

// First-order losses of the hour by entry: every bus whose island is its
// load area's adds (1 - DF) x its injection, every load area (1 - DF) x
// (shed - area-level load), each to the entry `entryOfArea` gives its load
// area (-1: none). Areas of external regions take no part.
template <class EntryOfArea>
std::vector<double> LossesByEntry(const TQData& data, std::size_t entries, EntryOfArea entryOfArea) {
    const DispatchRecords& dr = data.m_dispatchRecords;
    std::vector<double> loss(entries, 0.0);
    // An area out of range counts as external, which drops its buses and keeps LoadAreaV from
    // being read out of bounds. An area in range without a valid region counts as internal.
    auto external = [&](int area) {
        if (area < 0 || area >= data.m_loadAreaCount) return true;
        const int r = data.LoadAreaV[std::size_t(area)].m_regionPosition;
        return r >= 0 && r < data.m_regionCount && data.RegionV[std::size_t(r)].m_externalSys;
    };
    // An entry outside the list becomes -1, so callers need a single test before they index the
    // losses.
    auto entry = [&](int area) {
        const int e = entryOfArea(area);
        return e >= 0 && std::size_t(e) < entries ? e : -1;
    };
    for (std::size_t b = 0; b < data.BusV.size(); ++b) {
        const Bus& bus = data.BusV[b];
        const int area = bus.m_loadArea;
        // A bus cut off from its area's island is left out, since its loss would be booked to an
        // island it does not belong to.
        if (external(area) || bus.m_islandIndex != AreaIsland(data, area)) continue;
        const int e = entry(area);
        if (e < 0) continue;
        // A delivery factor of 0.97 and an injection of 2.0 add 0.06.
        loss[std::size_t(e)] += (1.0 - double(bus.m_deliveryFactor)) * dr.m_busInjection[b];
    }
    const int hour = std::clamp(data.m_hour, 1, 24) - 1;
    for (int a = 0; a < data.m_loadAreaCount; ++a) {
        const int e = entry(a);
        if (external(a) || e < 0) continue;
        const ZoneDispatch& z = dr.m_loadAreas[std::size_t(a)];
        // This is the served load with a minus sign, a withdrawal: a load of 3.0 with 0.5 shed
        // gives -2.5, and a delivery factor of 0.96 then adds 0.04 x -2.5 = -0.1.
        const float served = z.m_shedLoad - z.m_areaLevelLoad[std::size_t(hour)];
        loss[std::size_t(e)] += (1.0 - double(z.m_deliveryFactor)) * double(served);
    }
    return loss;
}

// The loss ratio of a total (per unit); no load: no meaningful ratio (0).
double LossRatio(const TQData& data, float total) {
    // The load is in MW and the total per unit, so the load is divided by the base first: 0.5 over
    // 2500 MW on a base of 100 is 0.5 / 25 = 0.02.
    return data.m_systemLoad > 0.0 ? double(total) / (data.m_systemLoad / data.TQControl.m_baseMVA) : 0.0;
}

// Both lists hold the islands first and the regions after them, region r at islands + r. They grow
// when needed and do not shrink, so earlier estimates stay for the comparison.
void SizeLossEntries(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const std::size_t size = std::size_t(IslandCount(data) + data.m_regionCount);
    if (dr.m_estimatedLoss.size() < size) dr.m_estimatedLoss.resize(size, 0.0);
    if (dr.m_prevEstimatedLoss.size() < size) dr.m_prevEstimatedLoss.resize(size, 0.0);
}

} // namespace

int EstimateIslandLosses(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const int islands = IslandCount(data);
    SizeLossEntries(data);
    // Done before the early return below: a look-ahead dispatch of pass type above 1 then has
    // equal estimates, and a correction by their difference changes nothing.
    for (int i = 0; i < islands; ++i) dr.m_prevEstimatedLoss[std::size_t(i)] = dr.m_estimatedLoss[std::size_t(i)];
    const TQControl& c = data.TQControl;
    if (data.m_dispatchMode && c.m_lookAheadLogic && c.m_passType > 1) return 0;
    const std::vector<double> loss =
        LossesByEntry(data, std::size_t(islands), [&](int area) { return AreaIsland(data, area); });
    // The total is a single-precision sum: each step rounds the running
    // total plus the island's double estimate.
    float total = 0.0f;
    for (double l : loss) total = float(double(total) + l);
    // The clip acts on the total and so on the ratio; a negative estimate of a single island is
    // kept as it is.
    if (total < 0.0f) total = 0.0f;
    dr.m_lossRatio = LossRatio(data, total);
    for (int i = 0; i < islands; ++i) dr.m_estimatedLoss[std::size_t(i)] = loss[std::size_t(i)];
    // The study's first commitment starts its correction from no difference.
    if (data.IsFirstHourOfStudy() && data.m_useEstimatedLosses && !data.m_dispatchMode) {
        for (int i = 0; i < islands; ++i) dr.m_prevEstimatedLoss[std::size_t(i)] = loss[std::size_t(i)];
    }
    return 0;
}

// Does for regions what EstimateIslandLosses does for islands, in the entries after theirs. When
// both run, this one goes second, because the later call sets the loss ratio that stays.
int EstimateRegionLosses(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const std::size_t islands = std::size_t(IslandCount(data));
    const std::size_t regions = std::size_t(std::max(data.m_regionCount, 0));
    SizeLossEntries(data);
    for (std::size_t r = 0; r < regions; ++r) dr.m_prevEstimatedLoss[islands + r] = dr.m_estimatedLoss[islands + r];
    const std::vector<double> loss = LossesByEntry(data, regions, [&](int area) {
        return area >= 0 && area < data.m_loadAreaCount ? data.LoadAreaV[std::size_t(area)].m_regionPosition : -1;
    });
    // The region ratio replaces the island one, and is not clipped; the total
    // is a single-precision sum like the island one.
    float total = 0.0f;
    for (double l : loss) total = float(double(total) + l);
    dr.m_lossRatio = LossRatio(data, total);
    for (std::size_t r = 0; r < regions; ++r) dr.m_estimatedLoss[islands + r] = loss[r];
    return 0;
}

// ---- Model builder ----

int InitializeDispatch(TQData& data, DispatchHooks& hooks) {
    // The model grows in stages: reserve rows, bounds, costs, balances, network rows, replayed
    // violations and last the ramp rows. A stage that fails ends the build and leaves the model
    // incomplete, so the caller must not solve it.
    const TQControl& c = data.TQControl;
    // Every pass opens its model (kept per pass kind by the LP layer): a row
    // of an earlier hour can never act in this one.
    if (CallXARCCI(data) != 0) return 1;
    // The commitment reserve rows; a multi-period horizon makes up its
    // reserve by its own commitment steps instead.
    if (!AS(data) && !c.m_multiPeriod) {
        if (hooks.MakeupSpinReserve(data) > 0 || hooks.MakeupNonSpinReserve(data) > 0 ||
            hooks.MakeupUnitReserveLimits(data) > 0)
            return 1;
    }
    // Multi-period mode: the bounds and costs of the horizon's steps.
    if ((c.m_multiPeriod ? MultiPeriod_FixCommitment(data) : SetColumnBounds(data)) > 0) return 1;
    if (Finalize(data) != 0) return 1;
    if ((c.m_multiPeriod ? MultiPeriod_AdjustThermalBlockCosts(data) : SetColumnCosts(data)) > 0) return 1;
    if (Finalize(data) != 0) return 1;
    const bool mca = c.m_multipleControlAreas != 0;
    // With one island, region balances take the place of the system balance. With several, they
    // come on top of the island balances.
    if (IslandCount(data) <= 1) {
        if (!mca) {
            if (AddSystemEnergyBalance(data) > 0) return 1;
        } else if (hooks.AddRegionBalanceRows(data) > 0) {
            return 1;
        }
    } else {
        if (AddIslandEnergyBalances(data) > 0) return 1;
        if (mca && hooks.AddRegionBalanceRows(data) > 0) return 1;
    }
    if (data.m_rampPenaltyInterfaceCount > 0 && hooks.AddInterfaceRampRows(data) > 0) return 1;
    if (data.m_internalShifterCount > 0 && hooks.AddPhaseShifterRows(data) > 0) return 1;
    if (data.m_internalDCLineCount > 0 && hooks.AddDCLineRows(data) > 0) return 1;
    if (!data.m_network.m_layout.m_tariffBranches.empty() && hooks.AddTariffFlowRows(data) > 0) return 1;
    if (data.m_nomogramCount > 0 && hooks.AddNomogramConstraints(data) > 0) return 1;
    if (mca && data.m_multiMarketTransactionCount > 0 && hooks.AddTransactionLimitRows(data) > 0) return 1;
    {
        // Nothing between the replayed rows changes a unit's commitment or blocks.
        ViolationRowRun run(data);
        // Replayed in the order they were found, each row sent before the next one is built.
        for (const LimitViolation& v : data.m_violationHistory.Violations) {
            if (ModifyDispatch(data, v) != 0) return 1;
            if (Finalize(data) != 0) return 1;
        }
    }
    if (RampRowsInModel(data) && hooks.AddRampRows(data) > 0) return 1;
    return 0;
}

bool RampRowsInModel(const TQData& data) {
    const TQControl& c = data.TQControl;
    if (!c.m_rampConstraint || data.IsFirstHourOfStudy()) return false;
    // A multi-period horizon's first step has no earlier step to ramp from.
    const bool mp = c.m_multiPeriod;
    const bool laterStep = mp && data.m_mpState.m_stepIndex > 0;
    // With look-ahead, a single-period hour has ramp rows from pass type 2 on; without it, pass
    // type does not matter. In a multi-period horizon the step index decides: step 0 has none,
    // step 1 has them.
    if (c.m_lookAheadLogic) return (c.m_passType > 1 && !mp) || laterStep;
    return !mp || laterStep;
}

// ---- Passes ----

int RunUnitCommitment(TQData& data, DispatchHooks& hooks) {
    const TQControl& c = data.TQControl;
    // Allows at most two rounds. With losses on, the second builds the model anew once a
    // commitment has been solved; a multi-period run or a marked-up pass makes do with one.
    bool repeated = false;
    for (;;) {
        if (BuildPass(data, hooks, true) != 0) return 1;
        if (SecurityLoop(data, true) != 0) return 1;
        // A commitment of the day has been solved: the loss model may take
        // its injections from now on.
        ++data.m_hourlyState.m_dispatchCount;
        const bool markedUp = c.m_bidMarkupModel && data.m_markupPass;
        if (!c.m_multiPeriod && !repeated && LossOn(data) && !markedUp) {
            // In the study's first hour the delivery factors are worked out between the two
            // rounds, so the repeat can use them.
            if (IsStartDateHour(data) && hooks.CalcDeliveryFactors(data) > 0) return 1;
            repeated = true;
            continue;
        }
        break;
    }
    // Brings the losses in line with the final solution, since the last check of the loop found no
    // violation and so made no new estimate.
    if (LossOn(data)) EstimateIslandLosses(data);
    if (AS(data)) {
        if (hooks.GetDispResultForAS(data) != 0 || hooks.GetASPriceAndSlack(data) != 0) return 1;
        if (DualSolution(data) > 0 || Perturbation(data) > 0) return 1;
    } else {
        hooks.GetUnservedReserve(data);
    }
    // Comes last, because it reads the outputs, awards and reserves of the solved pass to settle
    // the candidates.
    return Above0(CommitGeneratingUnit(data, hooks));
}

namespace {

// Solves the dispatch until no violation is left, corrects the losses once if asked, then derives
// the prices. RunEconomicDispatch asks for the correction, RunLookAheadDispatch does not.
int EconomicDispatchPass(TQData& data, DispatchHooks& hooks, bool correctLosses) {
    DispatchRecords& dr = data.m_dispatchRecords;
    if (BuildPass(data, hooks, false) != 0) return 1;
    if (SecurityLoop(data, false) != 0) return 1;
    if (correctLosses && LossOn(data)) {
        if (hooks.EstimateTransferAfterUC(data) > 0 || hooks.AcctCapForReserveAndReport(data) > 0) return 1;
        // Moves the estimate made in BuildPass to the previous one and takes a new one from the
        // solved flows. The difference between the two is what CorrectBalanceRow applies, so a
        // second call here would wipe it out.
        EstimateIslandLosses(data);
        const int islands = IslandCount(data);
        if (data.TQControl.m_multipleControlAreas != 0) {
            if (hooks.EstimateRegionLosses(data) > 0) return 1;
            for (int r = 0; r < data.m_regionCount; ++r) {
                // An external region has taken no part in the loss estimate, so its row is left
                // alone.
                if (data.RegionV[std::size_t(r)].m_externalSys) continue;
                const std::size_t k = std::size_t(islands + r);
                CorrectBalanceRow(data, "EBR" + std::to_string(r), "", dr.m_estimatedLoss[k], dr.m_prevEstimatedLoss[k],
                                  "GetDispResults()-4");
            }
        } else if (islands <= 1) {
            // A single island uses names without a number, EBA and DUMP; with several islands the
            // rows are EBI0, EBI1 and so on, each with its own DUMP column.
            CorrectBalanceRow(data, "EBA", "DUMP", dr.m_estimatedLoss[0], dr.m_prevEstimatedLoss[0], "GetDispResults()-2",
                              dr.m_islands[0].m_dumpRoom);
        } else {
            for (int i = 0; i < islands; ++i) {
                if (!dr.m_islands[std::size_t(i)].m_hasBalanceRow) continue;
                CorrectBalanceRow(data, "EBI" + std::to_string(i), "DUMP" + std::to_string(i),
                                  dr.m_estimatedLoss[std::size_t(i)], dr.m_prevEstimatedLoss[std::size_t(i)],
                                  "GetDispResults()-4", dr.m_islands[std::size_t(i)].m_dumpRoom);
            }
        }
        // One more solve with the moved right sides. No violation rows are added after it, which
        // is why the outcome of the check below is not used.
        if (Finalize(data) != 0 || SolveDispatch(data) != 0) return 1;
        dr.m_resolveRequested = false;
        if (GetDispResults(data) != 0) return 1;
        CalcBusInjections(data);
        LimitViolation ignored;
        CheckConvergence(data, ignored);
    }
    if (DualSolution(data) > 0) return 1;
    // The flag holds for the Perturbation call alone and is cleared before the result is tested,
    // so a failure does not leave it set.
    dr.m_dispatchPricing = true;
    const int prices = Perturbation(data);
    dr.m_dispatchPricing = false;
    if (prices > 0) return 1;
    if (AS(data)) {
        if (hooks.GetDispResultForAS(data) != 0 || hooks.GetASPriceAndSlack(data) != 0) return 1;
    } else {
        hooks.GetUnservedReserve(data);
    }
    return 0;
}

} // namespace

int RunEconomicDispatch(TQData& data, DispatchHooks& hooks) { return EconomicDispatchPass(data, hooks, true); }

int RunLookAheadDispatch(TQData& data, DispatchHooks& hooks) { return EconomicDispatchPass(data, hooks, false); }

int RunReserveCommitment(TQData& data, DispatchHooks& hooks) {
    const TQControl& c = data.TQControl;
    // With all units committed there is nothing to decide and no pass is solved; under Monte Carlo
    // the reserve accounts are left out as well.
    if (c.m_commitAll) {
        if (c.m_monteCarlo) return 0;
        return (hooks.EstimateTransferAfterUC(data) > 0 || hooks.AcctCapForReserveAndReport(data) > 0) ? 1 : 0;
    }
    if (RunUnitCommitment(data, hooks) != 0) {
        LogError("Error: Unit commitment failed. Exit...");
        return 1;
    }
    if (AS(data)) {
        hooks.ClearASCap(data);
        if (hooks.AcctCapForReserveAndReport(data) > 0) return 1;
    } else {
        if (hooks.EstimateTransferAfterUC(data) > 0 || hooks.AcctCapForReserveAndReport(data) > 0) return 1;
    }
    return hooks.CalcReserveMargin(data) != 0 ? 1 : 0;
}

// Settles the units that entered the pass as candidates; a unit with another status keeps it.
// Output decides first, and then the awards or, without ancillary services, spinning before
// non-spinning reserve.
int CommitGeneratingUnit(TQData& data, DispatchHooks& hooks) {
    DispatchRecords& dr = data.m_dispatchRecords;
    for (int i = 0; i < data.m_thermalCount; ++i) {
        ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        if (t.m_commitStatus != kCommitCandidate) continue;
        const ThermalUnit& u = data.TGenV[std::size_t(i)];
        t.m_commitReason = 0;
        if (u.m_output > 0.001f) {
            t.m_commitStatus = kCommitOn;
            if (data.TQControl.m_marketType == 2 && dr.m_extraCommitment) {
                // A unit with a start-up time above 5 goes to both files, the others to the
                // commitment record alone.
                if (u.StartupTime > 5.0f) hooks.WriteExtraCommitment(data, i, true);
                hooks.WriteExtraCommitment(data, i, false);
            }
        } else if (AS(data)) {
            // The unit's awards decide, position by position; flexible up
            // goes by the flexible-down award met earlier in the walk.
            t.m_commitStatus = kCommitOff;
            const std::vector<ASOffer>* offers =
                std::size_t(i) < data.m_asResources.size() ? &data.m_asResources[std::size_t(i)].m_offers : nullptr;
            float flexDown = 0.0f;
            // Each deciding award overwrites the status, so the last one in the type list stands:
            // awards of code 0 and then code 4 end as kCommitNonSpinAS with reason 120.
            for (int pos = 0; offers && pos < data.TQControl.m_asTypeCount && std::size_t(pos) < offers->size(); ++pos) {
                const float award = (*offers)[std::size_t(pos)].m_award;
                const int code = data.TQControl.m_asTypes[pos];
                // Kept for a code 5 met later in the list, which is judged by this award and not
                // by its own.
                if (code == 1) flexDown = award;
                const float decisive = code == 5 ? flexDown : award;
                // Written as a negation so that a NaN award is skipped too.
                if (!(decisive > 0.001f)) continue;
                switch (code) {
                case 0: t.m_commitStatus = kCommitOn, t.m_commitReason = 122; break;
                case 1: t.m_commitStatus = kCommitOn, t.m_commitReason = 123; break;
                case 2: t.m_commitStatus = kCommitOn, t.m_commitReason = 124; break;
                case 3: t.m_commitStatus = kCommitOn, t.m_commitReason = 125; break;
                case 4: t.m_commitStatus = kCommitNonSpinAS, t.m_commitReason = 120; break;
                case 5: t.m_commitStatus = kCommitFlexUp, t.m_commitReason = 121; break;
                default: break;
                }
            }
        } else if (!(u.m_output < 0.001f)) {
            // An output of exactly 0.001 commits for nothing, reserve neither.
            t.m_commitStatus = kCommitOff;
        } else if (t.m_spinReserve > 0.001f) {
            t.m_commitStatus = kCommitOn;
            t.m_commitReason = 112;
        } else if (t.m_nonSpinReserve > 0.001f) {
            t.m_commitStatus = kCommitNonSpin;
            t.m_commitReason = 111;
        } else {
            t.m_commitStatus = kCommitOff;
        }
        // Set for each candidate, also for one that ends up off.
        t.m_statusChanged = true;
    }
    return 0;
}

std::string ExtraCommitmentRow(int year, int month, int day, int hour, const std::string& name,
                               const std::string& generatorId) {
    // Doubles inner quotes, as CSV needs, and adds the comma: A"B becomes "A""B", with the comma
    // after it.
    auto quoted = [](const std::string& text) {
        std::string q = "\"";
        for (char ch : text) {
            if (ch == '"') q += '"';
            q += ch;
        }
        return q + "\",";
    };
    char head[64];
    // Hours 1 to 24 are written as 00 to 23.
    std::snprintf(head, sizeof head, "\"%02d/%02d/%04d\",\"%02d\",", month, day, year, hour - 1);
    return head + quoted(name) + quoted(generatorId) + "\r\n";
}

void ReplayCommitmentCodes(TQData& data, const std::vector<int>& codes) {
    for (int i = 0; i < data.m_thermalCount; ++i) {
        ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(i)];
        // A position of 0 or less marks a unit without a code in the line; its status stays as it
        // was.
        if (t.m_commitFilePosition <= 0) continue;
        // The stored code is applied in the light of this hour's availability, so a unit out of
        // service or unavailable now is told apart from one that can run.
        const bool available = data.TGenV[std::size_t(i)].InService && t.m_hourlyAvailability != 0;
        ApplyCommitCode(CodeAtPosition(codes, t.m_commitFilePosition), available, t.m_commitStatus, t.m_commitReason);
    }
}

namespace {

// The benchmarks ask for a line of figures per hour (TQ_PASS_FIGURES=1).
bool PassFiguresWanted() {
    // Read once, at the first call; a later change of the environment has no effect.
    static const bool wanted = EnvironmentSwitch("TQ_PASS_FIGURES");
    return wanted;
}

int UCEDOfHour(TQData& data, DispatchHooks& hooks);

} // namespace

int UCEDForEnergyAndAS(TQData& data, DispatchHooks& hooks) {
    if (!PassFiguresWanted()) return UCEDOfHour(data, hooks);
    // The counters run on from hour to hour, so the hour's share is the difference from these
    // snapshots.
    const int solves = data.xalp->SolveCount;
    const ViolationRowTally rows = GetViolationRowTally(data);
    const int result = UCEDOfHour(data, hooks);
    const ViolationRowTally now = GetViolationRowTally(data);
    // The objective of the hour's last LP, to 17 digits: two runs' hours
    // compare exactly.
    double objective = 0.0;
    char line[200];
    const int n = std::snprintf(line, sizeof line, "Pass figures: %d solves, %lld violation rows, %lld coefficients",
                                data.xalp->SolveCount - solves, now.rows - rows.rows,
                                now.coefficients - rows.coefficients);
    // The objective is added if the hour succeeded, the value could be read and the first part
    // fitted in the buffer; otherwise the line goes out without it.
    if (result == 0 && XAACTC(*data.xalp, "OBJ", &objective) == 0 && n > 0 && std::size_t(n) < sizeof line) {
        std::snprintf(line + n, sizeof line - std::size_t(n), ", objective %.17g", objective);
    }
    LogQuiet(line);
    return result;
}

namespace {

// Takes one of three ways to a commitment, then dispatches: keep what an earlier pass of the day
// settled, run the commitment, or replay the codes of a file. The first two-step accounts differ,
// but the dispatch part at the end is common to the three.
int UCEDOfHour(TQData& data, DispatchHooks& hooks) {
    const TQControl& c = data.TQControl;
    DispatchRecords& dr = data.m_dispatchRecords;
    if (data.m_psOption == 4 && dr.m_finalDayPass && !c.m_hydroThermalCoordination) {
        if (LossOn(data)) EstimateIslandLosses(data);
        if (AS(data)) {
            hooks.ClearASCap(data);
        } else if (hooks.EstimateTransferAfterUC(data) > 0 || hooks.AcctCapForReserveAndReport(data) > 0) {
            return 1;
        }
    } else if (c.m_readCommitment == "0") {
        // Set before the hourly update and the limits; both run again in dispatch mode further
        // down.
        data.m_dispatchMode = false;
        if (hooks.UpdateHourlyResource(data) > 0) return 1;
        SetTransmissionLimits(data);
        if (RunReserveCommitment(data, hooks) != 0) return 1;
    } else {
        data.m_dispatchMode = false;
        if (hooks.UpdateHourlyResource(data) > 0) return 1;
        SetTransmissionLimits(data);
        std::vector<int> codes;
        if (hooks.ReadCommitmentCodes(data, codes) != 0) {
            LogError("Commitment file has no line for " + std::to_string(data.m_month) + "/" + std::to_string(data.m_day) +
                     "/" + std::to_string(data.m_year) + " hour " + std::to_string(data.m_hour));
            return 1;
        }
        // Must come before the solves below, which take the replayed statuses as their starting
        // point.
        ReplayCommitmentCodes(data, codes);
        if (LossOn(data)) {
            if (IsStartDateHour(data)) {
                // Solves a commitment so that the delivery factors have flows to work from. Its
                // result is not tested here.
                RunUnitCommitment(data, hooks);
                if (hooks.CalcDeliveryFactors(data) > 0) return 1;
            }
            // One build and solve in commitment mode, without the security loop, to get injections
            // for the loss estimate. The chain stops at the first step that fails.
            if (BaseLineDisp(data) != 0 || InitializeDispatch(data, hooks) != 0 || Finalize(data) != 0 ||
                SolveDispatch(data) != 0 || GetDispResults(data) != 0 || CalcBusInjections(data) != 0 ||
                EstimateIslandLosses(data) != 0)
                return 1;
        }
        if (c.m_marketType == 2 && !c.m_commitAll) {
            auto reserve = [&] {
                return hooks.EstimateTransferAfterUC(data) > 0 || hooks.AcctCapForReserveAndReport(data) > 0 ||
                       hooks.AdjustReserveObligation(data) > 0;
            };
            // A failure is logged and the hour goes on; the steps after it decide whether the hour
            // stops.
            if (RunUnitCommitment(data, hooks) != 0) LogError("Error: Unit commitment failed. Exit...");
            if (reserve()) return 1;
            // Up to two further commitment runs follow, the second just when stage 2 again finds
            // units to commit. The reserve accounts are redone after each run because the
            // commitment has changed.
            if (hooks.CommitForCapacityShortage(data, 1)) {
                RunUnitCommitment(data, hooks);
                if (reserve()) return 1;
                if (hooks.CommitForCapacityShortage(data, 2)) {
                    // Set before the run, so that CommitGeneratingUnit writes the units it turns
                    // on in this last round to the files.
                    dr.m_extraCommitment = true;
                    RunUnitCommitment(data, hooks);
                    if (reserve()) return 1;
                }
            }
        }
        if (AS(data)) hooks.ClearASCap(data);
    }
    // Dispatch with the commitment fixed.
    if (hooks.AcctCapForReserveAndReport(data) > 0) return 1;
    // From here on limits, penalties and block columns are those of the dispatch, so the resources
    // and limits set for the commitment are renewed below.
    data.m_dispatchMode = true;
    if (hooks.UpdateHourlyResource(data) > 0) return 1;
    if (c.m_monteCarlo && !c.m_multiPeriod) {
        // With the bid markup model outages are updated in the markup pass alone, and under option
        // 4 just in its final day pass. Without that model, option 4 skips its final day pass and
        // updates in the earlier ones.
        const bool skip = c.m_bidMarkupModel ? (!data.m_markupPass || (data.m_psOption == 4 && !dr.m_finalDayPass))
                                             : (data.m_psOption == 4 && dr.m_finalDayPass);
        if (!skip && hooks.UpdateMonteCarloOutages(data) > 0) return 1;
    }
    ApplyConditionalConstraints(data);
    SetTransmissionLimits(data);
    // Quick-start units are prepared before the dispatch and handled again after it, since the
    // second step needs a solved dispatch to work from.
    if (c.m_quickStartUC && hooks.PrepareQuickStartUnits(data) > 0) return 1;
    if (RunEconomicDispatch(data, hooks) != 0) return 1;
    if (c.m_quickStartUC && hooks.QuickStartReDispatch(data) != 0) return 1;
    return 0;
}

} // namespace
