/*
 * Moves hydro output within a day towards the hours with higher prices, solving one small linear
 * program per unit. HOLAXA has to run first, because it opens the solver context and fills the
 * column and row names that later solves read back. ReDispatchHydroByPrice then gathers a unit's
 * outputs and prices, HydroReDispatchByPrice builds and solves the model, and accepted results go
 * to the loop state, the unit's month schedule and its area's load. A unit whose solve fails keeps
 * its outputs and the next one is still tried. The units share one context, so they must be solved
 * one after another.
 */
#include "engine/hydro/HydroLP.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/lp/XA.h"
#include "engine/lp/XALP.h"

namespace {

constexpr int kHours = 24;
constexpr int kColumns = 120;
constexpr int kRows = 48;

// The longest name made here has six characters, as in Ramp23, so 16 bytes are enough; snprintf
// would cut a longer one short.
std::string Named(const char* format, int h) {
    char text[16];
    std::snprintf(text, sizeof text, format, h);
    return text;
}

struct HourNames {
    std::string disp, rampUp, rampDown, bandUp, bandDown, rampRow, bandRow;
};

// The 24 hours' names from the context's tables.
void ReadNames(const XALP& lp, HourNames (&names)[kHours]) {
    // The offsets mirror the layout HOLAXA fills: hour 5 reads columns 5, 29, 53, 77 and 101 and
    // rows 5 and 29. Changing one side alone would attach coefficients to the wrong columns.
    for (int h = 0; h < kHours; ++h) {
        HourNames& n = names[h];
        n.disp.assign(lp.ColumnTable[static_cast<std::size_t>(h)].Name());
        n.rampUp.assign(lp.ColumnTable[static_cast<std::size_t>(24 + h)].Name());
        n.rampDown.assign(lp.ColumnTable[static_cast<std::size_t>(48 + h)].Name());
        n.bandUp.assign(lp.ColumnTable[static_cast<std::size_t>(72 + h)].Name());
        n.bandDown.assign(lp.ColumnTable[static_cast<std::size_t>(96 + h)].Name());
        n.rampRow.assign(lp.RowTable[static_cast<std::size_t>(h)].Name());
        n.bandRow.assign(lp.RowTable[static_cast<std::size_t>(24 + h)].Name());
    }
}

// Turns a nonzero return of the solver into one error report under `tag` and the value 1, so
// callers can stop at the first command that fails.
int Command(XALP& lp, const XACommand& command, const char* tag) {
    if (XACLP(lp, command) == 0) return 0;
    lp.ReportError(tag);
    return 1;
}

// Null only means that there is no text to log. Accepted statuses give null, but so do unlisted
// ones such as 8, so it is no sign of success.
const char* ModelStatusText(int status) {
    switch (status) {
        case 3: return "modsts == 3: Unbound solution";
        case 4: return "modsts == 4: Infeasible solution";
        case 5: return "modsts == 5: Callback function indicates infeasible solution";
        case 6: return "modsts == 6: Intermediate infeasible solution";
        case 7: return "modsts == 7: Intermediate nonoptimal solution";
        case 9: return "modsts == 9: Intermediate non-integer solution";
        case 10: return "modsts == 10: Integer infeasible";
        case 13: return "modsts == 13: More memory required to load/solve model";
        case 32:
            return "modsts == 32: Integer branch and bound process currently active, model has not completed solving";
        case 99: return "modsts == 99: Currently solving model, model has not completed solving";
        default: return nullptr;
    }
}

}  // namespace

namespace HydroLP {

int HOLAXA(TQData& data) {
    XALP& lp = *data.HydroXALP;
    // Roomier than one unit's problem, which has 120 columns, 48 named rows besides the objective
    // and energy rows, and 456 items. XARCCI gets the same three limits at each reopening, so both
    // places must change together.
    lp.MaxNumRows = 400;
    lp.MaxNumCols = 400;
    lp.MaxNonZeros = 10000;
    lp.MaxNumItemToAdd = 10000;
    if (!lp.AllocateItemBuffers("Memory allocation error for TQData.HydroXALP.ColNameList",
                                "Memory allocation error for TQData.HydroXALP.RowNameList",
                                "Memory allocation error for xalp.CoeffList")) {
        return 1;
    }
    lp.NumItems = 0;
    lp.TotNumItems = 0;
    lp.SolverMemory = 1000;
    if (lp.Solver() != nullptr) XADONE(lp);  // a reopening starts afresh
    if (XAINIT(lp, lp.SolverMemory) == 1) {
        if (lp.ErrorCode() == kXANoMemory) LogError("Memory fot Hydro LP is not allocated! \n");
        lp.ReportError("HOLAXA()-XAINIT");
        return 1;
    }
    if (Command(lp, XACommand::Visible(false), "HOLAXA()-XACLP-1") != 0) return 1;
    if (Command(lp, XACommand::MaxCpu(1), "HOLAXA()-XACLP-1.2") != 0) return 1;
    // The objective counts prices as gains and slack at -100000. A minimising solver would seek
    // out the slack instead of avoiding it.
    if (Command(lp, XACommand::Maximize(true), "HOLAXA()-XACLP-2") != 0) return 1;
    if (Command(lp, XACommand::Mute(true), "HOLAXA()-XACLP-2") != 0) return 1;
    if (Command(lp, XACommand::Eliminate(false), "HOLAXA()-XACLP-3") != 0) return 1;
    if (Command(lp, XACommand::Markowitz(1), "HOLAXA()-XACLP-4") != 0) return 1;
    if (Command(lp, XACommand::Scale(false), "HOLAXA()-XACLP-5") != 0) return 1;
    if (Command(lp, XACommand::FeasDuals(true), "HOLAXA()-XACLP-6") != 0) return 1;
    if (Command(lp, XACommand::PrimalTolerance(1e-10), "HOLAXA()-XACLP-10") != 0) return 1;
    if (Command(lp, XACommand::DualTolerance(1e-9), "HOLAXA()-XACLP-9") != 0) return 1;

    lp.ClearInUseFlags(); // the tables are filled afresh
    lp.ColumnTable.assign(kColumns, XANameEntry{});
    for (int h = 0; h < kHours; ++h) {
        lp.ColumnTable[static_cast<std::size_t>(h)].SetName(Named("Disp%d", h));
        lp.ColumnTable[static_cast<std::size_t>(24 + h)].SetName(Named("RP%dP", h));
        lp.ColumnTable[static_cast<std::size_t>(48 + h)].SetName(Named("RP%dN", h));
        lp.ColumnTable[static_cast<std::size_t>(72 + h)].SetName(Named("PV%dP", h));
        lp.ColumnTable[static_cast<std::size_t>(96 + h)].SetName(Named("PV%dN", h));
    }
    for (int c = 0; c < kColumns; ++c) lp.MarkColumnInUse(c);
    lp.RowTable.assign(kRows, XANameEntry{});
    for (int h = 0; h < kHours; ++h) {
        lp.RowTable[static_cast<std::size_t>(h)].SetName(Named("Ramp%d", h));
        // Band rows carry the same names as the output columns. Rows and columns sit in separate
        // tables, and an item tells them apart by position.
        lp.RowTable[static_cast<std::size_t>(24 + h)].SetName(Named("Disp%d", h));
    }
    for (int r = 0; r < kRows; ++r) lp.MarkRowInUse(r);
    return 0;
}

// The model is a list of (row, column, value) items. A reserved name can take either place: `fix`
// gives the energy row's right-hand side, while `mn` and `mx` limit a row when they come second
// and a column when they come first. After a return of 1, `adj` may still hold an earlier unit's
// outputs, so callers must use it only after 0.
int HydroReDispatchByPrice(TQData& data, const std::vector<float>& org, std::vector<float>& adj,
                           std::vector<float>& price, float pValue, float b, float u, float w, float gmin,
                           float gmax) {
    if (org.size() != kHours) {
        LogError("OrgDispatch size is not valid in HydroReDispatchByPrice() function.");
        return 1;
    }
    if (adj.size() != kHours) {
        LogError("AdjDispatch size is not valid in HydroReDispatchByPrice() function.");
        return 1;
    }
    if (price.size() != kHours) {
        LogError("Price size is not valid in HydroReDispatchByPrice() function.");
        return 1;
    }
    XALP& lp = *data.HydroXALP;
    // A new model under the previous names: the solver keeps the last basis
    // by name for the first solve of this one.
    if (XARCCI(lp, 0, 400, 400, 10000) != 0) {
        lp.ReportError("CallXARCCI()");
        return 1;
    }
    // ReadNames indexes 120 columns and 48 rows without checks of its own, so tables that HOLAXA
    // has not filled must be caught here.
    if (lp.ColumnTable.size() < kColumns || lp.RowTable.size() < kRows || lp.CoeffList.empty()) {
        LogError("The hydro re-dispatch context is not open.");
        return 1;
    }
    lp.NumItems = 0;
    lp.TotNumItems = 0;
    // Since the day's energy is fixed, only price differences between hours steer the result.
    // Hours at 250 and 400 both become 200 and attract output equally.
    for (float& p : price) {
        if (p < 1.0f) p = 1.0f;
        if (p > 200.0f) p = 200.0f;
    }
    HourNames names[kHours];
    ReadNames(lp, names);
    const std::string obj(lp.ReservedName(XALP::kObj));
    const std::string eba(lp.ReservedName(XALP::kEba));
    const std::string fix(lp.ReservedName(XALP::kFix));
    const std::string mn(lp.ReservedName(XALP::kMin));
    const std::string mx(lp.ReservedName(XALP::kMax));

    for (int h = 0; h < kHours; ++h) lp.AppendItem(obj, names[h].disp, price[static_cast<std::size_t>(h)]);
    for (int h = 0; h < kHours; ++h) {
        // Slack has to cost far more than prices can earn: moving one unit of energy from an hour
        // at 1 to an hour at 200 gains 199, against 100000 for one unit of slack. Ramp and band
        // limits thus give way only where they cannot all be met.
        lp.AppendItem(obj, names[h].rampUp, -100000.0);
        lp.AppendItem(obj, names[h].rampDown, -100000.0);
    }
    for (int h = 0; h < kHours; ++h) {
        lp.AppendItem(obj, names[h].bandUp, -100000.0);
        lp.AppendItem(obj, names[h].bandDown, -100000.0);
    }
    double energy = 0.0;
    for (int h = 0; h < kHours; ++h) {
        lp.AppendItem(eba, names[h].disp, 1.0);
        // Copied before the first return of 2, so that each of those returns leaves `adj` equal to
        // `org`.
        adj[static_cast<std::size_t>(h)] = org[static_cast<std::size_t>(h)];
        energy += org[static_cast<std::size_t>(h)];
    }
    // The energy row and the output limits have no slack, so a sum outside this range has no
    // solution. With gmin 0.2 and gmax 1.0 it must lie between 4.8 and 24.
    if (24 * gmin > energy || 24 * gmax < energy) return 2;
    lp.AppendItem(eba, fix, energy);

    for (int h = 0; h < kHours; ++h) {
        const HourNames& n = names[h];
        // Hour 0 has no earlier column, so its row limits the output itself around `b`: with b
        // 0.5, u 0.1 and w 0.2 the range is [0.3, 0.6]. Later rows limit the change from the hour
        // before to [-0.2, 0.1].
        if (h > 0) lp.AppendItem(n.rampRow, names[h - 1].disp, -1.0);
        lp.AppendItem(n.rampRow, n.disp, 1.0);
        lp.AppendItem(n.rampRow, n.rampUp, -1.0);
        lp.AppendItem(n.rampRow, n.rampDown, 1.0);
        lp.AppendItem(n.rampRow, mx, h == 0 ? static_cast<double>(b + u) : static_cast<double>(u));
        lp.AppendItem(n.rampRow, mn, h == 0 ? static_cast<double>(b - w) : static_cast<double>(-w));
    }

    // Band half-widths.
    float x = (gmax - gmin) * pValue;
    float halfWidth[kHours];
    bool triangle = false;
    float mid = 0.0f, slope = 0.0f;
    // Mode 2 widens the band with the price's distance from the middle of the day's range. In the
    // same example, prices from 20 to 60 give mid 40, x 0.16 and slope 0.008: an hour at 60 may
    // move by 0.16, one at 50 by 0.08 and one at 40 not at all.
    if (data.TQControl.m_pValueControlMode == 2) {
        float pmax = 0.0f, pmin = 1000.0f;
        for (float p : price) {
            if (p > pmax) pmax = p;
            if (p < pmin) pmin = p;
        }
        mid = (pmin + pmax) / 2;
        x = 2 * x;
        // A price spread of 2 or less uses one width for all hours, which also avoids dividing by
        // a difference near zero.
        if (std::fabs(pmax - mid) > 1.0f) {
            triangle = true;
            slope = x / (pmax - mid);
        } else {
            data.TQControl.m_pValueControlMode = 1;  // for the rest of the run
        }
    }
    for (int h = 0; h < kHours; ++h) {
        halfWidth[h] = triangle ? std::fabs((price[static_cast<std::size_t>(h)] - mid) * slope) : x;
    }
    for (int h = 0; h < kHours; ++h) {
        const HourNames& n = names[h];
        const float o = org[static_cast<std::size_t>(h)];
        float lower = o - halfWidth[h];
        if (lower < gmin) lower = gmin;
        if (lower > gmax) lower = gmax;
        float upper = o + halfWidth[h];
        if (upper > gmax) upper = gmax;
        if (upper < lower) upper = lower;
        // A band that shrinks to a point on a limit would hold the hour there, so it is opened to
        // the unit's whole range. With limits 0.2 and 1.0, output 1.3 and half-width 0.1, both
        // ends clamp to 1.0 and the row becomes [0.2, 1.0]. A point between the limits stays a
        // point.
        float rowMin = lower, rowMax = upper;
        // The band's differences are compared with 1e-6 in double precision.
        if (std::fabs(upper - lower) < 1e-6) {
            if (std::fabs(upper - gmax) < 1e-6) rowMin = gmin;
            if (std::fabs(lower - gmin) < 1e-6) rowMax = gmax;
        }
        lp.AppendItem(n.bandRow, n.disp, 1.0);
        lp.AppendItem(n.bandRow, n.bandUp, -1.0);
        lp.AppendItem(n.bandRow, n.bandDown, 1.0);
        lp.AppendItem(n.bandRow, mn, rowMin);
        lp.AppendItem(n.bandRow, mx, rowMax);
    }
    for (int h = 0; h < kHours; ++h) {
        lp.AppendItem(mn, names[h].disp, gmin);
        lp.AppendItem(mx, names[h].disp, gmax);
    }
    if (XARCCM(lp, lp.NumItems) != 0) {
        lp.ReportError("Finalize()");
        return 1;
    }

    // Counted before the call, so solves that fail are in the total too.
    data.m_hydroSolverCount += 1;
    const TQControl& control = data.TQControl;
    if (control.m_xaDebugLevel > 0) LogQuiet("\tHydroXALP SOLVER NUMBER =" + std::to_string(data.m_hydroSolverCount));
    if (control.m_xaDebugLevel > 3 && CalendarDate{data.m_year, data.m_month, data.m_day} == control.m_xaDebugFromDate) {
        // The folder reaches the layer as a path, never as command text; the
        // layer numbers each listing by the context's solve count. The listing
        // stays on for the context's later solves.
        const std::string folder = control.m_xaDebugFolder.empty() ? control.m_caseFolder : control.m_xaDebugFolder;
        if (Command(lp, XACommand::Listing(folder, "hydro_xa_"), "HOLAXA()-XACLP-99") != 0) return 1;
        if (Command(lp, XACommand::Debug(true), "HOLAXA()-XACLP-98") != 0) return 1;
    }
    short modelStatus = 0, solverStatus = 0;
    if (XASOLV(lp, &modelStatus, &solverStatus) > 0) return 2;
    // The context is closed and opened again here so that the next unit gets a usable one; HOLAXA
    // also refills the name tables.
    if (solverStatus >= 2) {
        XADONE(lp);
        HOLAXA(data);
        return 2;
    }
    if (const char* text = ModelStatusText(modelStatus)) LogError(text);
    // Higher statuses fall through to the listing of the given outputs and return 2. The objective
    // value is read only to report a failure, which does not stop the outputs from being used.
    if (modelStatus <= 2) {
        double value = 0.0;
        if (XAACTC(lp, obj, &value) != 0) lp.ReportError("GetDispResults()-1");
        // Results are gathered here first, so a failed read at hour 20 cannot leave `adj` with a
        // mix of new and old hours.
        float out[kHours];
        for (int h = 0; h < kHours; ++h) {
            if (XAACTC(lp, names[h].disp, &value) != 0) {
                // A value not read leaves the unit as it was.
                lp.ReportError("GetDispResults()-6");
                return 2;
            }
            out[h] = static_cast<float>(value);
        }
        for (int h = 0; h < kHours; ++h) adj[static_cast<std::size_t>(h)] = out[h];
        return 0;
    }
    for (int h = 0; h < kHours; ++h) {
        std::string line = " i = " + std::to_string(h) + " OrgDisp = ";
        char v[32];
        std::snprintf(v, sizeof v, "%g", static_cast<double>(org[static_cast<std::size_t>(h)]));
        LogQuiet(line + v);
    }
    return 2;
}

}  // namespace HydroLP

int ReDispatchHydroByPrice(TQData& data, int day, int month) {
    const TQControl& control = data.TQControl;
    const float base = control.m_baseMVA;
    const bool studyStart = CalendarDate{data.m_year, month, day} == control.m_startDate;
    // Month arrays count hours from 0: day 3 gives 48, so its hour 5 is element 53.
    const int firstHour = (day - 1) * 24;
    std::vector<float> org(kHours), adj(kHours), price(kHours);
    for (std::size_t i = 0; i < data.HydroGenV.size() && i < data.m_loopState.m_hydro.size(); ++i) {
        HydroUnit& unit = data.HydroGenV[i];
        HydroLoopState& state = data.m_loopState.m_hydro[i];
        const float pValue = unit.GetMonthlyPValue(month);
        if (!unit.InService || pValue < 0.000001f) continue;
        const bool pumping = unit.ScheduleMode == 1;
        float setAside[kHours] = {};
        for (int h = 0; h < kHours; ++h) {
            float o = state.m_hourOutput[static_cast<std::size_t>(h)];
            // Negative output stays out of the program and is added back afterwards. An hour at
            // -0.3 enters as 0; if the solve returns 0.1, the stored output is -0.2.
            if (pumping && o < 0.0f) {
                setAside[h] = o;
                o = 0.0f;
            }
            org[static_cast<std::size_t>(h)] = o;
            // Refilled for each unit, because the solve clamps this vector in place; the loop
            // state keeps the unclamped prices.
            price[static_cast<std::size_t>(h)] = state.m_hourPrice[static_cast<std::size_t>(h)];
        }
        // The first study day has no earlier day to ramp from, so hour 0's own output takes the
        // place of the previous hour.
        const float b = studyStart ? state.m_hourOutput[0] : state.m_lastHourOutput;
        const int r = HydroLP::HydroReDispatchByPrice(data, org, adj, price, pValue, b, unit.RampUpRate / base,
                                                      unit.RampDownRate / base, unit.GetMonthlyMinCap(month) / base,
                                                      unit.GetMonthlyMaxCap(month) / base);
        if (r != 0) continue;
        for (int h = 0; h < kHours; ++h) {
            const float before = org[static_cast<std::size_t>(h)] + setAside[h];
            const float after = adj[static_cast<std::size_t>(h)] + setAside[h];
            if (std::fabs(after - before) <= 0.000001f) continue;
            state.m_hourOutput[static_cast<std::size_t>(h)] = after;
            const std::size_t at = static_cast<std::size_t>(firstHour + h);
            // The loop state is per unit, the month schedule and area load are in MW. With a base
            // of 100, a move from 0.50 to 0.62 adds 12 MW to the unit and takes 12 MW off its
            // area.
            const float changeMW = (after - before) * base;
            if (at < unit.m_monthHourly.size()) unit.m_monthHourly[at] += changeMW;
            if (unit.LoadAreaIndex >= 0 && static_cast<std::size_t>(unit.LoadAreaIndex) < data.LoadAreaV.size()) {
                std::vector<float>& load = data.LoadAreaV[static_cast<std::size_t>(unit.LoadAreaIndex)].m_monthLoad;
                if (at < load.size()) load[at] -= changeMW;
            }
        }
    }
    // The day's next coordination pass dispatches every hydro unit at these
    // outputs: the re-dispatched ones where a solve moved them, the first
    // pass's elsewhere.
    std::vector<HydroHourState>& next = data.m_hourlyState.m_hydro;
    next.resize(data.HydroGenV.size());
    for (std::size_t i = 0; i < next.size() && i < data.m_loopState.m_hydro.size(); ++i) {
        for (int h = 0; h < kHours; ++h) {
            next[i].m_htcSchedule[static_cast<std::size_t>(h)] =
                data.m_loopState.m_hydro[i].m_hourOutput[static_cast<std::size_t>(h)];
        }
    }
    return 0;
}
