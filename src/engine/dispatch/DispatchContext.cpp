// The dispatch solver context of a data object: start-up, size estimate, items
// and transfers, solving.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <new>
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/lp/XA.h"
#include "engine/lp/XALP.h"
#include "engine/lp/XASolveStatus.h"

namespace {

// Resumptions of one solve after the iteration limit before the hour gives up.
constexpr int kMaxIterationLimitResumes = 100;

// Adds up the check lines of the contingencies that take something out; the others contribute
// nothing. EstimateXAProblemSize sizes rows and columns with this number and HOLAXA the violation
// list, so both follow the same rule.
int OutagingContingencyCheckLines(const TQData& data) {
    int k = 0;
    for (const auto& c : data.ContingencyV) {
        if (ContingencyOutagesSomething(c)) k += int(c.m_checkLines.size());
    }
    return k;
}

// Declared here because SolveDispatch calls it before its definition at the end. Both unnamed
// namespace blocks are one namespace within this source, so declaration and definition match.
bool LpDebugWindowCommand(TQData& data, int& result);

// The unit output columns one flow row can hold. A thermal unit has a column
// for each of its blocks (at most 7): the dispatch pass puts blocks 1.. into a
// flow row, the commitment pass blocks 0 and 1. The other kinds count every
// output column a row may take (spillage, the four pumped-storage and CAES
// adjustments, storage, PHEV loads, the bid blocks of a virtual bid).
long long FlowRowUnitColumns(const TQData& data) {
    const TQControl& c = data.TQControl;
    long long u = 0;
    // A negative count is taken as 0, and a count larger than the vector is cut to it, so the loop
    // stays in range.
    const std::size_t thermal = std::min(std::size_t(std::max(data.m_thermalCount, 0)), data.TGenV.size());
    for (std::size_t i = 0; i < thermal; ++i) {
        const int n = std::clamp<int>(data.TGenV[i].NumBlock, 0, 7);
        // Takes the larger need of the two passes: 7 blocks give max(6, 2) = 6, 2 blocks give
        // max(1, 2) = 2, 1 block gives 1 and none gives 0.
        u += std::max(n - 1, std::min(n, 2));
    }
    if (c.m_enableSpillage) u += (long long)data.m_hydroCount + data.m_hourlyResourceCount;
    u += 4LL * data.m_psUnitCount + data.m_energyStorageCount + data.m_phevLoadCount + 4LL * data.m_caesCount;
    if (c.m_marketType == 1) u += 10LL * data.m_virtualBidCount;
    return u;
}

} // namespace

// Derives the LP's size limits from the device counts and stores them in the XALP object. HOLAXA
// calls it once before starting the solver, and CallXARCCI hands the same row, column and nonzero
// limits to each pass. A builder that adds more rows or columns per device needs its weight here
// raised too. The sums run in 64 bits and are narrowed only at the end.
void EstimateXAProblemSize(TQData& data) {
    XALP& lp = *data.xalp;
    const TQControl& c = data.TQControl;
    const long long T = data.m_thermalCount, H = data.m_hydroCount, P = data.m_psUnitCount,
                    R = data.m_hourlyResourceCount, E = data.m_energyStorageCount, D = data.m_phevLoadCount,
                    C = data.m_caesCount, V = data.m_virtualBidCount, B = data.m_busLoadCount,
                    L = data.m_internalDCLineCount, S = data.m_internalShifterCount,
                    Q = data.m_parallelShifterCount, W = (long long)data.m_network.m_layout.m_tariffBranches.size(),
                    N = data.m_nomogramCount, M = (long long)data.m_network.m_layout.m_monitoredLines.size(),
                    I = data.m_interfaceCount, K = OutagingContingencyCheckLines(data),
                    X = data.m_multiMarketTransactionCount, A = data.m_loadAreaCount, G = data.m_regionCount,
                    Y = data.m_combinedAreaRegionCount, O = data.m_transOutageEventCount;
    // Zero when the option is off, so every term multiplied by n vanishes.
    const long long n = c.m_asEnabled ? c.m_asTypeCount : 0;
    const bool mca = c.m_multipleControlAreas != 0;
    // Provisional: HOLAXA replaces it with a value derived from MaxNonZeros before it calls
    // XAINIT.
    lp.SolverMemory = 50000;

    // Each weight is the number of columns allowed per device, so 100 thermal units alone account
    // for 2000.
    long long cols = 20 * T + R + 4 * H + 7 * P + E + D + 4 * C + 9 * V + (c.m_marketType == 1 ? 11 * V : 0) + B +
                     300 * L + 3 * S + 2 * W + N + 2 * M + 10 * I + 2 * K + (mca ? 3 * X : 0) + 6 * A + 5 * G + 5 * Y;
    if (c.m_asEnabled) cols += n * (T + H + P) + 2 * n * (G + A + Y + 1);

    // f enters both the row count and, with one entry per row, the nonzeros. Under Monte Carlo
    // with 3 outage events, plus 2 regions and 1 DC line, it is 4 + 2 + 100 = 106.
    long long f = (c.m_monteCarlo && O >= 1) ? O + 1 : 1;
    if (mca) f += G;
    f += 100 * L;
    long long rows = f + 1 + T + H + P + (mca ? 2 * X : 0) + W + N + 2 * M + 10 * I + 2 * K + 300 * L + S + Q;
    if (c.m_asEnabled) rows += 2 * n * (Y + G + A + 1) + 8 * T + 7 * H + 7 * P;
    rows += 9 * T + 5 * A + 5 * G + 5 * Y;

    const long long U = FlowRowUnitColumns(data);
    // The widest a single flow row is expected to be: bus loads, unit outputs, DC-line segments,
    // areas and shifters, with 300 to spare.
    const long long t = B + U + 100 * L + A + S + 300;
    const long long v = T + 2 * (I + M + K);
    long long w = 0;
    // Not every limit row is assumed to be filled, so w grows more slowly than v and stops at 400.
    // The pieces meet at their ends (200, 250, 300, 400); v = 2000 gives 250 + 0.025 * 800 = 270.
    if (v <= 200) w = v;
    else if (v <= 1200) w = (long long)(200 + 0.05 * double(v - 200));
    else if (v <= 3200) w = (long long)(250 + 0.025 * double(v - 1200));
    else if (v <= 13200) w = (long long)(300 + 0.01 * double(v - 3200));
    else w = 400;
    // Nomogram and tariff rows are all counted at full width, the line, interface and contingency
    // rows only w times.
    long long nz = 4 * t + f + 1 + (N + W) * (t + 3) + w * (t + 3);
    if (mca) nz += 9 * X;
    if (c.m_asEnabled) nz += n * (3 * T + G + A + 1) + 7 * T + n * (G + T + A + 1);

    // The cap is applied in 64 bits before the cast, so a huge case cannot overflow int. The
    // nonzeros are doubled as a margin.
    lp.MaxNumCols = int(std::min<long long>(cols, 1 << 30));
    lp.MaxNumRows = int(std::min<long long>(rows, 1 << 30));
    lp.MaxNonZeros = int(std::min<long long>(2 * nz, 1 << 30));
    lp.MaxNumItemToAdd = int(std::min<long long>(2 * (4 * cols + 1 + 2 * rows + (mca ? X : 0)), 1 << 30));
    if (c.m_xaDebugLevel >= 1) {
        LogQuiet("MaxNonZeros=" + std::to_string(lp.MaxNonZeros) +
                 ", MaxNumItemToAdd=" + std::to_string(lp.MaxNumItemToAdd));
    }
}

// Starts the solver for this data object and must succeed before CallXARCCI can open a pass. The
// sizes come first because the name registration, buffers and memory request follow from them. Any
// step that fails ends the start-up with 1.
int HOLAXA(TQData& data) {
    XALP& lp = *data.xalp;
    SizeDispatchRecords(data);
    EstimateXAProblemSize(data);
    if (RegisterXANames(data) >= 1) return 1;
    // Replaces the estimate just made, and has to be set before the buffers are allocated.
    lp.MaxNumItemToAdd = 10000;
    if (!lp.AllocateItemBuffers("Memory allocation error for xalp.ColNameList",
                                "Memory allocation error for xalp.RowNameList",
                                "Memory allocation error for xalp.CoeffList")) {
        return 1;
    }
    {
        const long long m = (long long)data.m_network.m_layout.m_monitoredLines.size();
        const long long k = OutagingContingencyCheckLines(data);
        // Reserves room for one entry per monitored line and contingency check line, two per
        // interface and one more. This sets capacity only; the list's size does not change.
        data.m_violationHistory.Violations.reserve(std::size_t(m + k + 2LL * data.m_interfaceCount + 1));
        data.m_violationHistory.NumViolations = 0;
    }
    lp.NumItems = 0;
    lp.TotNumItems = 0;
    lp.TransferFailed = false;

    // A tenth of the nonzero limit: 2,000,000 nonzeros ask for 200,000. The log shows this figure,
    // before XAMemoryTier maps it to the amount requested.
    lp.SolverMemory = int(double(lp.MaxNonZeros) * 0.1);
    LogQuiet("Memory requirement is " + std::to_string(lp.SolverMemory));
    lp.SolverMemory = XAMemoryTier(lp.SolverMemory);

    short rc = XAINIT(lp, lp.SolverMemory);
    if (rc == 1) {
        // Only a lack of memory is worth retrying with less; any other error ends the start-up
        // here.
        if (lp.ErrorCode() != kXANoMemory) {
            lp.ReportError("HOLAXA()-XAINIT");
            return 1;
        }
        // Each turn closes the failed start with XADONE and asks for 10% less: 100000, 90000,
        // 81000 and so on. The cast truncates, so the request finally reaches 0 and the loop ends
        // even if no size works.
        while (true) {
            lp.SolverMemory = int(double(lp.SolverMemory) * 0.9);
            XADONE(lp);
            rc = XAINIT(lp, lp.SolverMemory);
            if (rc != 1) {
                LogQuiet(" Memory allocation successful at " + std::to_string(lp.SolverMemory));
                break;
            }
            if (lp.ErrorCode() != kXANoMemory || lp.SolverMemory <= 0) break;
            LogQuiet(" Memory allocation failed at " + std::to_string(lp.SolverMemory));
        }
        LogError("Memory requirement is reduced to solve your problem. \n");
        // Still 1 when the loop ended on a different error or ran down to 0.
        if (rc == 1) {
            lp.ReportError("HOLAXA()-XAINIT");
            return 1;
        }
    }

    struct Setting {
        XACommand command;
        const char* tag;
    };
    const Setting settings[] = {
        {XACommand::Visible(false), "HOLAXA()-XACLP-1"},
        {XACommand::MaxCpu(1), "HOLAXA()-XACLP-1.2"},
        {XACommand::Mute(true), "HOLAXA()-XACLP-2"},
        {XACommand::Eliminate(false), "HOLAXA()-XACLP-3"},
        {XACommand::Markowitz(1), "HOLAXA()-XACLP-4"},
        {XACommand::Scale(false), "HOLAXA()-XACLP-5"},
        {XACommand::FeasDuals(true), "HOLAXA()-XACLP-6"},
        {XACommand::IterationLimit(10000), "HOLAXA()-XACLP-6"},
        {XACommand::PrimalTolerance(1e-10), "HOLAXA()-XACLP-10"},
        {XACommand::DualTolerance(1e-9), "HOLAXA()-XACLP-9"},
    };
    // The commands are sent in table order, and the first one refused ends the start-up; its tag
    // tells the error report which call it was.
    for (const auto& s : settings) {
        if (XACLP(lp, s.command) != 0) {
            lp.ReportError(s.tag);
            return 1;
        }
    }
    const int version = XAVERSION(0);
    char text[64];
    // The version number holds major * 100 + minor, so 1234 prints as 12.34.
    std::snprintf(text, sizeof text, "XA LP Version %d.%d\n", version / 100, version % 100);
    LogInfo(text);
    LogInfo("Initializing simulation successful.");
    return 0;
}

// Opens a pass and must come before its AddXAItem calls, since it resets the item counters and the
// in-use flags. Clearing TransferFailed lets this pass be solved even if an earlier one lost its
// items.
int CallXARCCI(TQData& data) {
    XALP& lp = *data.xalp;
    lp.ClearInUseFlags();
    lp.NumItems = 0;
    lp.TotNumItems = 0;
    lp.TransferFailed = false;
    if (data.TQControl.m_xaDebugLevel >= 1) {
        LogDispatchDebug(data, "\tRCCI: NumItems=0, MaxNumRows=" + std::to_string(lp.MaxNumRows) +
                                   ", MaxNumCols=" + std::to_string(lp.MaxNumCols) +
                                   ", MaxNonZeros=" + std::to_string(lp.MaxNonZeros));
    }
    StartViolationRowsOfPass(data);
    // One kept model per pass kind: commitment passes and dispatch passes
    // each re-solve from their own previous basis.
    if (XARCCIPass(lp, data.m_dispatchMode ? 1 : 0, lp.MaxNumRows, lp.MaxNumCols, lp.MaxNonZeros) != 0) {
        lp.ReportError("CallXARCCI()");
        return 1;
    }
    return 0;
}

// Queues one coefficient by row and column name; items still counted in NumItems go to the solver
// with Finalize.
void AddXAItem(TQData& data, std::string_view row, std::string_view column, double value) {
    data.xalp->AddItem(row, column, value, data.TQControl.m_multiPeriod);
}

// Sends the queued items and, on success, empties the queue so that the next transfer starts from
// zero. On failure it sets TransferFailed, which makes SolveDispatch refuse the model until
// CallXARCCI opens a new pass.
int Finalize(TQData& data) {
    XALP& lp = *data.xalp;
    if (XARCCM(lp, lp.NumItems) == 0) {
        lp.NumItems = 0;
        return 0;
    }
    lp.TransferFailed = true;
    lp.ReportError("Finalize()");
    if (XAMODEL(lp) != 0) lp.ReportError("Finalize()-XAMODEL");
    return 1;
}

// Solves the pass, repeating until the result is final. It solves again after an iteration limit
// or when left-out shed columns had to be added, and each repeat transfers its new items first.
// Returns 0 when the hour can go on, otherwise a nonzero result.
int SolveDispatch(TQData& data) {
    XALP& lp = *data.xalp;
    const TQControl& c = data.TQControl;
    if (lp.TransferFailed) {
        // The model is not what the pass's items describe: never solve it.
        LogError("Dispatch LP not solved: a transfer of its items failed (Finalize())");
        return 1;
    }
    int resumes = 0;
    while (true) {
        // Counts each turn of the loop, so resumptions and repeats for shed columns are included.
        ++lp.SolveCount;
        if (c.m_xaDebugLevel >= 1) {
            const std::string line = data.m_instanceName + "\tXALP SOLVER NUMBER =" + std::to_string(lp.SolveCount) +
                                     " DispatchStatus = " + std::to_string(data.m_dispatchMode ? 1 : 0);
            if (c.m_lookAheadLogic) LogQuiet(line);
            else LogQuiet("\t" + line);
        }
        if (c.m_xaDebugLevel > 2) {
            int result = 0;
            // False means the listing could not be set up: the pass ends without a solve.
            if (!LpDebugWindowCommand(data, result)) return result;
        }
        short modelStatus = 0, solutionStatus = 0;
        const short call = XASOLV(lp, &modelStatus, &solutionStatus);
        // An hour without a solution says when, in which pass, and what conflicts.
        std::string where;
        std::vector<std::string> conflicts;
        // Conflicts are looked up only for these two outcomes; otherwise both texts stay empty.
        if (modelStatus == kXAModelInfeasible || modelStatus == kXAModelUnbounded) {
            where = std::to_string(data.m_month) + "/" + std::to_string(data.m_day) + "/" + std::to_string(data.m_year) +
                    " hour " + std::to_string(data.m_hour) + ", " +
                    (data.m_dispatchMode ? "dispatch pass" : "commitment pass");
            conflicts = XAConflictNames(lp);
        }
        const XASolveVerdict verdict = XACheckSolveStatus(data.m_instanceName, call, modelStatus, solutionStatus,
                                                          c.m_monteCarlo, where, conflicts);
        if (!verdict.iterationLimit) {
            if (verdict.result != 0) return verdict.result;
            // A result that is not a finite number would reach the result
            // files: the run ends here, naming the hour and the column.
            const std::string nonFinite = XANonFiniteResult(lp);
            if (nonFinite.empty()) {
                // Optimal for the rows the LP holds; for the full violation
                // rows too unless a left-out shed column has to come in.
                const int taken = TakeShedColumnsTheSolutionNeeds(data);
                // Negative is an error, 0 means the solution stands, and a positive count means
                // columns were queued that must be transferred and solved with. These repeats do
                // not use up the iteration-limit resumptions.
                if (taken < 0) return 1;
                if (taken == 0) return 0;
                if (Finalize(data) != 0) return 1;
                continue;
            }
            LogError(std::to_string(data.m_month) + "/" + std::to_string(data.m_day) + "/" +
                     std::to_string(data.m_year) + " hour " + std::to_string(data.m_hour) + ", " +
                     (data.m_dispatchMode ? "dispatch pass" : "commitment pass") + ": the LP result of " +
                     nonFinite + " is not a finite number");
            return 1;
        }
        // The count rises before the test, so 100 resumptions are allowed and the 101st stop at
        // the limit gives up.
        if (++resumes > kMaxIterationLimitResumes) {
            LogError("Dispatch LP still at the iteration limit after " + std::to_string(kMaxIterationLimitResumes) +
                     " resumptions");
            // Under Monte Carlo the hour returns 0 like a solved one, so the run continues.
            return c.m_monteCarlo ? 0 : 1;
        }
        // An item of value 0 is queued and transferred before the loop calls XASOLV again.
        AddXAItem(data, "Status", "Status", 0.0);
        if (Finalize(data) != 0) return 1;
    }
}

namespace {

// A range check only: 30 February passes. That is enough for WindowKey, which needs parts of fixed
// width, not a real calendar date.
bool ValidWindowTime(const CalendarDate& d, int hour) {
    return d.GetYear() >= 1900 && d.GetMonth() >= 1 && d.GetMonth() <= 12 && d.GetDay() >= 1 && d.GetDay() <= 31 &&
           hour >= 1 && hour <= 24;
}

// Packs the time into one number that sorts chronologically, with two digits each for month, day
// and hour from 0: 5 March 2024, hour 14, becomes 2024030513.
long long WindowKey(const CalendarDate& d, int hour) {
    return ((long long)d.GetYear() * 100 + d.GetMonth()) * 10000 + d.GetDay() * 100 + (hour - 1);
}

// Listing control of the debug window. False when the solve must not run
// (`result` then holds the pass's result).
bool LpDebugWindowCommand(TQData& data, int& result) {
    XALP& lp = *data.xalp;
    const TQControl& c = data.TQControl;
    const CalendarDate now{data.m_year, data.m_month, data.m_day};
    if (!ValidWindowTime(c.m_xaDebugFromDate, c.m_xaDebugFromHour) ||
        !ValidWindowTime(c.m_xaDebugToDate, c.m_xaDebugToHour) || !ValidWindowTime(now, data.m_hour)) {
        // Thrown, not returned as a result, and reached only at debug levels above 2, since
        // SolveDispatch skips the window below that.
        throw std::runtime_error("invalid date of the LP listing window (parameters 9003 to 9007)");
    }
    const long long from = WindowKey(c.m_xaDebugFromDate, c.m_xaDebugFromHour);
    const long long to = WindowKey(c.m_xaDebugToDate, c.m_xaDebugToHour);
    const long long cur = WindowKey(now, data.m_hour);
    // Both ends belong to the window, so equal start and end times list exactly one hour.
    if (from <= cur && cur <= to) {
        // The folder reaches the layer as a path (an existing folder), never
        // as command text; empty: the case folder.
        const std::string folder = c.m_xaDebugFolder.empty() ? c.m_caseFolder : c.m_xaDebugFolder;
        if (XACLP(lp, XACommand::Listing(folder, "xa_")) != 0) {
            lp.ReportError("HOLAXA()-XACLP-99");
            result = 1;
            return false;
        }
        // Switched on only after the listing was accepted; a refusal of either command stops the
        // solve.
        if (XACLP(lp, XACommand::Debug(true)) != 0) {
            lp.ReportError("HOLAXA()-XACLP-98");
            result = 1;
            return false;
        }
    } else if (XACLP(lp, XACommand::ListingOff()) != 0) {
        lp.ReportError("HOLAXA()-XACLP-98");
        result = 1;
        return false;
    }
    return true;
}

} // namespace
