// Thermal ramp rows: the output of a committed unit moves from its previous
// output only as far as its ramp rates allow within the hour, with penalised
// slacks; a unit with a ramping-rate penalty curve prices every megawatt of
// movement by the curve's segments.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/TQData.h"
#include "engine/dispatch/DeviceRows.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"

namespace {

// Per-unit values are single precision: MW divided by the MVA base, and the
// ramp limits formed from them, as the bounds of the rows compare them.
constexpr float kEps = 1e-6f;

struct RampRange {
    float start = 0.0f, lo = 0.0f, hi = 0.0f;
    std::array<float, 7> up{}, down{};  // movement on each segment (per unit)
};

// Walks the segments from `room` for one hour: the amount used on each.
void WalkSegments(const ThermalUnit& u, float base, bool upward, float room, std::array<float, 7>& used) {
    float remaining = room, time = 1.0f;
    const int count = std::clamp(u.m_numRampBlocks, 0, 7);
    for (int s = 0; s < count; ++s) {
        const float size = u.m_rampBlockCap[std::size_t(s)] / base;
        const float rate = (upward ? u.m_rampUpRates[std::size_t(s)] : u.m_rampDownRates[std::size_t(s)]) / base;
        if (rate > 0.0f && size / rate <= time) {
            if (size >= remaining) {
                used[std::size_t(s)] = remaining;
                return;
            }
            used[std::size_t(s)] = size;
            remaining -= size;
            time -= size / rate;
        } else {
            used[std::size_t(s)] = std::min(time * rate, remaining);
            return;
        }
    }
}

RampRange CurveRange(const ThermalUnit& u, float base, float pmin, float pmax, float prev) {
    RampRange r;
    if (prev < pmin) {
        r.start = r.lo = pmin;
    } else {
        r.start = prev;
        WalkSegments(u, base, false, prev - pmin, r.down);
        r.lo = prev;
        for (float d : r.down) r.lo -= d;
    }
    if (pmax <= r.start) {
        r.hi = pmax;
    } else {
        WalkSegments(u, base, true, pmax - r.start, r.up);
        r.hi = r.start;
        for (float d : r.up) r.hi += d;
    }
    r.hi = std::min(r.hi, pmax);
    return r;
}

// The block columns of the unit's output in the row: above the minimum in
// the dispatch pass, the commitment segments in the commitment pass.
void AddOutputColumns(TQData& data, const std::string& row, const ThermalDispatch& t) {
    if (data.m_dispatchMode) {
        for (int b = 1; b < std::min(t.m_blockCount, 7); ++b) AddColumnItem(data, row, t.m_blockColumns[std::size_t(b)], 1.0);
    } else {
        AddColumnItem(data, row, t.m_blockColumns[0], 1.0);
        if (t.m_secondSegmentWidth > 0.0) AddColumnItem(data, row, t.m_blockColumns[1], 1.0);
    }
}

// The row's bounds. Returns false when the lower limit lies above the
// maximum in the commitment pass (the row then keeps only its upper bound).
// `upper`/`lower`: the side is binding.
bool AddBounds(TQData& data, const std::string& row, float hi, float lo, float pmin, float pmax, bool curve,
               bool& upper, bool& lower) {
    const bool dispatch = data.m_dispatchMode;
    const float offset = dispatch ? pmin : 0.0f;
    upper = hi < pmax && std::fabs(hi - pmax) > kEps;
    if (upper) {
        AddXAItem(data, row, "MAX", hi - offset);
    } else {
        AddXAItem(data, row, "MAX", pmax - offset + (curve && dispatch ? 0.0f : kEps));
    }
    lower = false;
    if (lo > pmin && std::fabs(lo - pmin) > kEps) {
        if (dispatch) {
            if (pmax > lo) {
                AddXAItem(data, row, "MIN", lo - pmin);
                lower = true;
            } else if (curve) {
                AddXAItem(data, row, "MIN", lo - pmin);
                lower = true;
            }
        } else {
            if (lo > pmax) return false;
            if (lo < pmax) {
                AddXAItem(data, row, "MIN", lo);
                lower = true;
            }
        }
    } else {
        AddXAItem(data, row, "MIN", 0.0);
    }
    return true;
}

void AddSlacks(TQData& data, const std::string& row, int plusColumn, bool upper, bool lower) {
    const double penalty = data.TQControl.m_rampingPenalty66;
    if (upper) {
        AddColumnItem(data, row, plusColumn, -1.0);
        AddColumnItem(data, "OBJ", plusColumn, penalty);
        MarkColumn(data, plusColumn);
    }
    if (lower) {
        AddColumnItem(data, row, plusColumn + 1, 1.0);
        AddColumnItem(data, "OBJ", plusColumn + 1, penalty);
        MarkColumn(data, plusColumn + 1);
    }
}

void PlainRow(TQData& data, int unit, float up, float dn, float pmin, float pmax, float prev) {
    const ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(unit)];
    MarkRow(data, t.m_rampRow);
    if (!data.m_dispatchMode && !data.TQControl.m_rampConstraintInUC) return;
    const std::string row(RowName(data, t.m_rampRow));
    bool upper = false, lower = false;
    const float hi = std::max(pmin, prev) + up;
    const float lo = prev - dn;
    if (!AddBounds(data, row, hi, lo, pmin, pmax, false, upper, lower)) return;
    if (upper || lower) AddOutputColumns(data, row, t);
    AddSlacks(data, row, t.m_rampPlusColumn, upper, lower);
}

void CurveRows(TQData& data, int unit, float pmin, float pmax, float prev) {
    const ThermalUnit& u = data.TGenV[std::size_t(unit)];
    const ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(unit)];
    if (!data.m_dispatchMode && !data.TQControl.m_rampConstraintInUC) return;
    const float base = BaseMVA(data);
    const RampRange r = CurveRange(u, base, pmin, pmax, prev);
    const std::string row(RowName(data, t.m_rampRow));
    const std::string curve(RowName(data, t.m_rampRow + 1));
    MarkRow(data, t.m_rampRow);
    bool upper = false, lower = false;
    if (!AddBounds(data, row, r.hi, r.lo, pmin, pmax, true, upper, lower)) return;
    MarkRow(data, t.m_rampRow + 1);
    if (data.m_dispatchMode) {
        AddOutputColumns(data, curve, t);
        if (upper || lower) AddOutputColumns(data, row, t);
    } else {
        if (upper || lower) AddOutputColumns(data, row, t);
        AddOutputColumns(data, curve, t);
    }
    // Segment columns: "RU%dG%d" and "RD%dG%d" pairs from the first.
    for (int s = 0; s < 7; ++s) {
        const int ru = t.m_rampCurveColumn < 0 ? -1 : t.m_rampCurveColumn + 2 * s;
        if (ru < 0) break;
        if (r.up[std::size_t(s)] > 0.0f) {
            AddColumnItem(data, curve, ru, -1.0);
            AddColumnItem(data, "MAX", ru, r.up[std::size_t(s)]);
            AddColumnItem(data, "OBJ", ru, u.m_rampUpCost[std::size_t(s)]);
            MarkColumn(data, ru);
        }
        if (r.down[std::size_t(s)] > 0.0f) {
            AddColumnItem(data, curve, ru + 1, 1.0);
            AddColumnItem(data, "MAX", ru + 1, r.down[std::size_t(s)]);
            AddColumnItem(data, "OBJ", ru + 1, u.m_rampDownCost[std::size_t(s)]);
            MarkColumn(data, ru + 1);
        }
    }
    const float fix = data.m_dispatchMode && pmin > 0.0f ? r.start - pmin : r.start;
    AddXAItem(data, curve, "FIX", fix);
    if (data.m_dispatchMode) AddSlacks(data, row, t.m_rampPlusColumn, upper, lower);
}

} // namespace

int AddRampRows(TQData& data) {
    const TQControl& c = data.TQControl;
    const float base = BaseMVA(data);
    DispatchRecords& dr = data.m_dispatchRecords;
    for (int i = 0; i < data.m_thermalCount; ++i) {
        const ThermalUnit& u = data.TGenV[std::size_t(i)];
        const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        if (t.m_commitStatus <= 0 || t.m_rampRow < 0) continue;
        const float up = u.RampUpRate / base, dn = u.RampDownRate / base;
        const float pmin = t.m_minCapacity / base, pmax = t.m_availableCapacity / base;
        const float prev = u.m_prevOutput;
        if (pmax - pmin < kEps) continue;
        if (c.m_rampingRatePenalty && u.m_useRampingPenalty) {
            CurveRows(data, i, pmin, pmax, prev);
        } else {
            PlainRow(data, i, up, dn, pmin, pmax, prev);
        }
    }
    return 0;
}
