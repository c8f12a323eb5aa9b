#include "engine/pipeline/FlowPools.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "engine/core/TQData.h"
#include "engine/core/WorkerPool.h"

namespace {

// GeneratorType codes of the outaged-unit lists.
enum : int { kThermal = 1, kHydro = 2, kPumped = 3, kHourly = 4, kStorage = 5, kDispatchLoad = 6, kCAES = 8, kBid = 9 };

int BusColumn(const TQData& data, int busIndex) {
    if (busIndex < 0 || busIndex >= static_cast<int>(data.BusV.size())) return -1;
    return data.BusV[static_cast<std::size_t>(busIndex)].m_injectionColumn;
}

int BusIndexOf(const TQData& data, int busId) {
    return LookupKeyIndex(busId, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
}

float Value(const std::vector<float>* values, int i) {
    return values != nullptr && i >= 0 && i < static_cast<int>(values->size()) ? (*values)[static_cast<std::size_t>(i)]
                                                                              : 0.0f;
}

double Gsf(const std::vector<float>& row, int column) {
    return column >= 0 && column < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(column)] : 0.0f;
}

float Output(const TQData& data, int kind, int i) {
    const std::size_t u = static_cast<std::size_t>(i);
    switch (kind) {
        case kThermal: return data.TGenV[u].m_output;
        case kHydro: return data.HydroGenV[u].m_output;
        case kPumped: return data.PSGenV[u].m_output;
        case kHourly: return data.HourlyResourceV[u].m_output;
        case kStorage: return data.EnergyStorageV[u].m_output;
        case kDispatchLoad: return data.PHEVLoadV[u].m_output;
        case kCAES: return data.CAESV[u].m_output;
        case kBid: return data.VirtualBidV[u].m_output;
        default: return 0.0f;
    }
}

// Pumped-storage protection: pumping units carry their net pumping into the
// post-contingency flow (parameter 54, option 4, final pass).
bool PumpingProtection(const TQData& data, const LineFlowTask& task) {
    return data.TQControl.m_spsInPumpingMode && task.contingency >= 0 && data.m_finalPass && data.m_psOption == 4;
}

int BusEnd(const FlowInputs& in, const std::vector<float>& row, const std::vector<float>& inj) {
    return std::min(static_cast<int>(std::min(row.size(), inj.size())), in.busColumns);
}

// The bus columns' part of the flows of `n` rows (at most kBlockRows) with the
// same bus-column end: each row's terms in column order, the rows side by
// side so that their sums advance together.
constexpr int kBlockRows = 8;
void BusSums(const std::vector<float>* const* rows, int n, const std::vector<float>& inj,
             const std::vector<int>* nonZero, int busEnd, double* sums) {
    if (n == 1) {
        const float* r = rows[0]->data();
        double sum = 0.0;
        if (nonZero != nullptr) {
            // The same sum: the terms left out are 0 (and a sum is never -0).
            for (int c : *nonZero) {
                if (c >= busEnd) break;
                sum += r[c] * inj[static_cast<std::size_t>(c)];
            }
        } else {
            for (int c = 0; c < busEnd; ++c) sum += r[c] * inj[static_cast<std::size_t>(c)];
        }
        sums[0] = sum;
        return;
    }
    static_assert(kBlockRows == 8, "eight sums side by side");
    auto rowOf = [&](int k) { return rows[k < n ? k : 0]->data(); };
    const float *r0 = rowOf(0), *r1 = rowOf(1), *r2 = rowOf(2), *r3 = rowOf(3);
    const float *r4 = rowOf(4), *r5 = rowOf(5), *r6 = rowOf(6), *r7 = rowOf(7);
    const float* v = inj.data();
#if defined(__SSE2__)
    // Four consecutive columns at a time: the eight rows' four values
    // transposed into columns, each column's eight products (float) widened
    // and added to the rows' sums (double) in column order: lane for lane
    // the operations of add(c), so the same bits.
    __m128d a01 = _mm_setzero_pd(), a23 = _mm_setzero_pd(), a45 = _mm_setzero_pd(), a67 = _mm_setzero_pd();
    // One column's products of rows 0-3 (p) and 4-7 (q) into the sums.
    auto accumulate = [&](__m128 p, __m128 q) {
        a01 = _mm_add_pd(a01, _mm_cvtps_pd(p));
        a23 = _mm_add_pd(a23, _mm_cvtps_pd(_mm_movehl_ps(p, p)));
        a45 = _mm_add_pd(a45, _mm_cvtps_pd(q));
        a67 = _mm_add_pd(a67, _mm_cvtps_pd(_mm_movehl_ps(q, q)));
    };
    auto add4 = [&](int c) {
        __m128 x0 = _mm_loadu_ps(r0 + c), x1 = _mm_loadu_ps(r1 + c);
        __m128 x2 = _mm_loadu_ps(r2 + c), x3 = _mm_loadu_ps(r3 + c);
        __m128 y0 = _mm_loadu_ps(r4 + c), y1 = _mm_loadu_ps(r5 + c);
        __m128 y2 = _mm_loadu_ps(r6 + c), y3 = _mm_loadu_ps(r7 + c);
        _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
        _MM_TRANSPOSE4_PS(y0, y1, y2, y3);
        const __m128 xs[4] = {x0, x1, x2, x3};
        const __m128 ys[4] = {y0, y1, y2, y3};
        for (int j = 0; j < 4; ++j) {
            const __m128 x = _mm_set1_ps(v[c + j]);
            accumulate(_mm_mul_ps(xs[j], x), _mm_mul_ps(ys[j], x));
        }
    };
    auto addOne = [&](int c) {
        const __m128 x = _mm_set1_ps(v[c]);
        accumulate(_mm_mul_ps(_mm_setr_ps(r0[c], r1[c], r2[c], r3[c]), x),
                   _mm_mul_ps(_mm_setr_ps(r4[c], r5[c], r6[c], r7[c]), x));
    };
    if (nonZero != nullptr) {
        // Runs of four consecutive listed columns go four at a time.
        const int* z = nonZero->data();
        const std::size_t count = nonZero->size();
        std::size_t k = 0;
        while (k < count && z[k] < busEnd) {
            const int c = z[k];
            if (k + 3 < count && z[k + 3] == c + 3 && c + 3 < busEnd) {
                add4(c);
                k += 4;
            } else {
                addOne(c);
                ++k;
            }
        }
    } else {
        int c = 0;
        for (; c + 4 <= busEnd; c += 4) add4(c);
        for (; c < busEnd; ++c) addOne(c);
    }
    double lanes[kBlockRows];
    _mm_storeu_pd(lanes, a01);
    _mm_storeu_pd(lanes + 2, a23);
    _mm_storeu_pd(lanes + 4, a45);
    _mm_storeu_pd(lanes + 6, a67);
    for (int k = 0; k < n; ++k) sums[k] = lanes[k];
#else
    // Eight accumulators in registers: eight independent chains of additions.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0, s6 = 0.0, s7 = 0.0;
    auto add = [&](int c) {
        const float x = v[c];
        s0 += r0[c] * x;
        s1 += r1[c] * x;
        s2 += r2[c] * x;
        s3 += r3[c] * x;
        s4 += r4[c] * x;
        s5 += r5[c] * x;
        s6 += r6[c] * x;
        s7 += r7[c] * x;
    };
    if (nonZero != nullptr) {
        for (int c : *nonZero) {
            if (c >= busEnd) break;
            add(c);
        }
    } else {
        for (int c = 0; c < busEnd; ++c) add(c);
    }
    const double all[kBlockRows] = {s0, s1, s2, s3, s4, s5, s6, s7};
    for (int k = 0; k < n; ++k) sums[k] = all[k];
#endif
}

// Steps 4 to 6 of both tasks: bus columns, (DC-line columns), phase-shifter
// columns, load-area columns. `busSum`: the bus columns' part already summed
// (BusSums), or null.
double InjectionSum(const TQData& data, const FlowInputs& in, const std::vector<float>& row,
                    const std::vector<float>& inj, const std::vector<int>* nonZero, bool dispatch,
                    const double* busSum = nullptr) {
    const int columns = static_cast<int>(std::min(row.size(), inj.size()));
    const int busEnd = BusEnd(in, row, inj);
    double sum = 0.0;
    if (busSum != nullptr) {
        sum = *busSum;
    } else {
        const std::vector<float>* one = &row;
        BusSums(&one, 1, inj, nonZero, busEnd, &sum);
    }
    int c = busEnd;
    const int dcEnd = std::min(columns, busEnd + in.dcColumns);
    if (dispatch) {
        for (; c < dcEnd; ++c) sum += row[static_cast<std::size_t>(c)] * inj[static_cast<std::size_t>(c)];
    }
    c = dcEnd;
    const bool withAngle = data.TQControl.m_parStartPrevAngle && in.shifterShift != nullptr;
    const int shifterEnd = std::min(columns, dcEnd + in.shifterColumns);
    for (int k = 0; c < shifterEnd; ++c, ++k) {
        const double shift = withAngle && k < static_cast<int>(in.shifterShift->size())
                                 ? (*in.shifterShift)[static_cast<std::size_t>(k)]
                                 : 0.0;
        if (dispatch) {
            const float value = static_cast<float>(inj[static_cast<std::size_t>(c)] + shift);
            sum += row[static_cast<std::size_t>(c)] * value;
        } else if (withAngle) {
            sum += row[static_cast<std::size_t>(c)] * static_cast<float>(shift);
        }
    }
    const int areaEnd = std::min(columns, shifterEnd + in.areaColumns);
    for (; c < areaEnd; ++c) {
        const float v = inj[static_cast<std::size_t>(c)];
        if (v != 0.0f) sum += row[static_cast<std::size_t>(c)] * v;
    }
    return sum;
}

double PumpingTerm(const TQData& data, const FlowInputs& in, const std::vector<float>& row, bool dispatch) {
    double sum = 0.0;
    for (std::size_t i = 0; i < data.PSGenV.size(); ++i) {
        const PumpedStorageUnit& unit = data.PSGenV[i];
        if (unit.m_output >= 0.0f) continue;
        const int column = BusColumn(data, BusIndexOf(data, unit.BusID));
        if (column < 0) continue;
        const float amount = dispatch ? unit.m_output + Value(in.psAdjustment, static_cast<int>(i)) : unit.m_output;
        sum -= Gsf(row, column) * amount;
    }
    return sum;
}

// The generation a contingency trips, seen on one row: per outaged unit
// (GSF of its bus - the check line's make-up factor) x its amount, a demand
// bid's term subtracted. `amount` gives a unit's amount, false for no term.
template <typename Amount>
double LostGeneration(const TQData& data, const std::vector<float>& row, const Contingency& contingency,
                      int checkLine, Amount amount) {
    const std::vector<float>* makeUp =
        checkLine < static_cast<int>(contingency.m_unitOutageFactors.size())
            ? &contingency.m_unitOutageFactors[static_cast<std::size_t>(checkLine)]
            : nullptr;
    double lost = 0.0;
    for (int i = 0; i < contingency.GeneratorOutageCount(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const int kind = contingency.m_outagedUnitKind[k];
        const int unit = contingency.m_outagedUnitIndex[k];
        float value = 0.0f;
        if (!amount(kind, unit, i, value)) continue;
        const float factor =
            static_cast<float>(Gsf(row, BusColumn(data, contingency.m_outagedUnitBus[k])) - Value(makeUp, i));
        const double term = factor * value;
        const bool demandBid = kind == kBid && data.VirtualBidV[static_cast<std::size_t>(unit)].m_vbType == 2;
        lost += demandBid ? -term : term;
    }
    return lost;
}

}  // namespace

namespace {

// The injections and non-zero list a dispatch-flow task sums.
const std::vector<float>* DispatchInjections(const TQData& data, const FlowInputs& in, const LineFlowTask& task,
                                             const std::vector<int>*& nonZero) {
    nonZero = in.busNonZero;
    if (data.TQControl.m_generatorExempt && task.exemptIndex >= 0 && in.exemptInjections != nullptr) {
        nonZero = in.exemptBusNonZero;
        return in.exemptInjections;
    }
    return in.injections;
}

void DispatchFlow(const TQData& data, const FlowInputs& in, const LineFlowTask& task, const double* busSum) {
    const std::vector<float>& row = data.m_network.m_gsf.Row(task.row);
    const Contingency* contingency =
        task.contingency >= 0 ? &data.ContingencyV[static_cast<std::size_t>(task.contingency)] : nullptr;
    const bool generatorOutage = contingency != nullptr && task.checkLine >= 0 && contingency->GeneratorOutageCount() > 0;
    const bool loadOutage = contingency != nullptr && task.checkLine >= 0 && contingency->LoadOutageCount() > 0;

    const std::vector<int>* nonZero = nullptr;
    const std::vector<float>* inj = DispatchInjections(data, in, task, nonZero);
    double sum = 0.0;
    if (PumpingProtection(data, task)) sum += PumpingTerm(data, in, row, true);
    if (inj != nullptr) sum += InjectionSum(data, in, row, *inj, nonZero, true, busSum);
    float result = static_cast<float>(task.baseFlow + sum);

    if (generatorOutage) {
        const bool useOutputs =
            in.useUnitOutputs == nullptr || task.contingency >= static_cast<int>(in.useUnitOutputs->size()) ||
            (*in.useUnitOutputs)[static_cast<std::size_t>(task.contingency)] != 0;
        const double lost = LostGeneration(data, row, *contingency, task.checkLine,
                                           [&](int kind, int unit, int i, float& amount) {
            if (kind != kThermal && kind != kHydro && kind != kPumped && kind != kHourly && kind != kStorage &&
                kind != kDispatchLoad && kind != kCAES && kind != kBid)
                return false;
            if (!useOutputs) {
                amount = Value(&contingency->m_outagedUnitLoss, i);
            } else {
                amount = Output(data, kind, unit);
                if (kind == kPumped) amount += Value(in.psAdjustment, unit);
            }
            return true;
        });
        result = static_cast<float>(result - lost);
    }
    if (loadOutage) {
        double shed = 0.0;
        const int hour = data.m_hour;
        for (int i = 0; i < contingency->LoadOutageCount(); ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            const int pos = contingency->m_droppedLoadPos[k];
            float value = 0.0f;
            if (pos >= 0 && pos < static_cast<int>(data.PSSELoadV.size())) {
                value = Value(&data.PSSELoadV[static_cast<std::size_t>(pos)].m_hourlyValues, hour - 1);
            }
            shed += Gsf(row, BusColumn(data, contingency->m_droppedLoadBus[k])) * value;
        }
        result = static_cast<float>(result + shed);
    }
    *task.result = result;
}

void BaseLineFlow(const TQData& data, const FlowInputs& in, const LineFlowTask& task, const double* busSum) {
    const std::vector<float>& row = data.m_network.m_gsf.Row(task.row);
    const Contingency* contingency =
        task.contingency >= 0 ? &data.ContingencyV[static_cast<std::size_t>(task.contingency)] : nullptr;
    const bool generatorOutage = contingency != nullptr && task.checkLine >= 0 && contingency->GeneratorOutageCount() > 0;

    double sum = 0.0;
    if (PumpingProtection(data, task)) sum += PumpingTerm(data, in, row, false);
    if (in.injections != nullptr) sum += InjectionSum(data, in, row, *in.injections, in.busNonZero, false, busSum);
    float result = static_cast<float>(sum) + task.baseFlow;

    if (generatorOutage) {
        const float mva = data.TQControl.m_baseMVA;
        const double lost = LostGeneration(data, row, *contingency, task.checkLine,
                                           [&](int kind, int unit, int, float& amount) {
            switch (kind) {
                case kThermal: {
                    const float baseLine = Value(in.thermalBaseLineMW, unit) / mva;
                    amount = baseLine;
                    return data.m_dispatchMode && Output(data, kind, unit) >= 1e-6f && baseLine >= 1e-6f;
                }
                case kHydro: amount = Value(in.hydroBaseLine, unit); return true;
                case kPumped: case kHourly: case kStorage: case kDispatchLoad: case kCAES: case kBid:
                    amount = Output(data, kind, unit);
                    return true;
                default: return false;
            }
        });
        result = static_cast<float>(result - lost);
    }
    *task.result = result;
}

// Tasks begin .. end - 1 of a pool run, up to kBlockRows at a time where the
// rows share their injections: their bus sums side by side, each task then as
// alone. The short block at the end of a run goes side by side too (a run is
// rarely a multiple of kBlockRows). Every flow has the bits it has when
// computed alone.
template <class Flow>
void RunFlowBlock(const TQData& data, const FlowInputs& in, const std::vector<LineFlowTask>& tasks, int begin,
                  int end, bool dispatch, Flow flow) {
    int i = begin;
    while (end - i >= 2) {
        const int n = std::min(kBlockRows, end - i);
        const std::vector<float>* rows[kBlockRows];
        const std::vector<float>* inj = nullptr;
        const std::vector<int>* nonZero = nullptr;
        int busEnd = -1;
        bool shared = true;
        for (int k = 0; k < n && shared; ++k) {
            const LineFlowTask& task = tasks[static_cast<std::size_t>(i + k)];
            const std::vector<int>* z = in.busNonZero;
            const std::vector<float>* v = dispatch ? DispatchInjections(data, in, task, z) : in.injections;
            rows[k] = &data.m_network.m_gsf.Row(task.row);
            if (k == 0) {
                inj = v;
                nonZero = z;
                if (inj != nullptr) busEnd = BusEnd(in, *rows[0], *inj);
            }
            shared = inj != nullptr && v == inj && z == nonZero && BusEnd(in, *rows[k], *inj) == busEnd;
        }
        if (!shared) {
            flow(tasks[static_cast<std::size_t>(i)], nullptr);
            ++i;
            continue;
        }
        double sums[kBlockRows];
        BusSums(rows, n, *inj, nonZero, busEnd, sums);
        for (int k = 0; k < n; ++k) flow(tasks[static_cast<std::size_t>(i + k)], &sums[k]);
        i += n;
    }
    for (; i < end; ++i) flow(tasks[static_cast<std::size_t>(i)], nullptr);
}

}  // namespace

void CalcDispatchFlow(const TQData& data, const FlowInputs& in, const LineFlowTask& task) {
    DispatchFlow(data, in, task, nullptr);
}

void CalcBaseLineFlow(const TQData& data, const FlowInputs& in, const LineFlowTask& task) {
    BaseLineFlow(data, in, task, nullptr);
}

int RunDispatchFlowPool(TQData& data, const FlowInputs& in) {
    const std::vector<LineFlowTask>& tasks = data.m_lineWorkItems;
    data.LinePool().RunTasks(static_cast<int>(tasks.size()), [&](int begin, int end) {
        RunFlowBlock(data, in, tasks, begin, end, true,
                     [&](const LineFlowTask& task, const double* busSum) { DispatchFlow(data, in, task, busSum); });
    });
    return 0;
}

int RunBaseLineFlowPool(TQData& data, const FlowInputs& in) {
    const std::vector<LineFlowTask>& tasks = data.m_dynLineWorkItems;
    data.DynLinePool().RunTasks(static_cast<int>(tasks.size()), [&](int begin, int end) {
        RunFlowBlock(data, in, tasks, begin, end, false,
                     [&](const LineFlowTask& task, const double* busSum) { BaseLineFlow(data, in, task, busSum); });
    });
    return 0;
}
