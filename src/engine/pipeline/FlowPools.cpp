#include "engine/pipeline/FlowPools.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TQ_FLOW_AVX2 1
#endif

#include "engine/core/CpuFeatures.h"
#include "engine/core/TQData.h"
#include "engine/core/WorkerPool.h"
#include "engine/network/LoadGroupFactors.h"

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

// A pumped-storage unit's output with the dispatch's adjustments, in float
// and in this order: + unserved pumping - unused generation - added pumping
// + added generation.
float AdjustedPumping(const TQData& data, const FlowInputs& in, int i) {
    const float output = data.PSGenV[static_cast<std::size_t>(i)].m_output;
    const auto& records = data.m_dispatchRecords.m_pumpedStorage;
    if (static_cast<std::size_t>(i) >= records.size()) return output + Value(in.psAdjustment, i);
    const auto& a = records[static_cast<std::size_t>(i)].m_adjustResult;
    return output + a[0] - a[1] - a[2] + a[3];
}

// Pumped-storage protection: pumping units carry their net pumping into the
// post-contingency flow (parameter 54, option 4, final pass).
bool PumpingProtection(const TQData& data, const LineFlowTask& task) {
    return data.TQControl.m_spsInPumpingMode && task.contingency >= 0 && data.m_finalPass && data.m_psOption == 4;
}

int BusEnd(const FlowInputs& in, const std::vector<float>& row, const std::vector<float>& inj) {
    return std::min(static_cast<int>(std::min(row.size(), inj.size())), in.busColumns);
}

constexpr int kBlockRows = 8;

// The position in `nonZero` of its first column at or after `begin`.
int FirstListed(const std::vector<int>& nonZero, int begin) {
    return static_cast<int>(std::lower_bound(nonZero.begin(), nonZero.end(), begin) - nonZero.begin());
}

#if defined(TQ_FLOW_AVX2)
// One column's products of the eight rows (p) added to their sums and, with
// kMagnitudes, their magnitudes; for the sum functions below.
#define TQ_FLOW_ADD_COLUMN(p)                                                          \
    do {                                                                               \
        const __m256 column_ = (p);                                                    \
        low = _mm256_add_pd(low, _mm256_cvtps_pd(_mm256_castps256_ps128(column_)));    \
        high = _mm256_add_pd(high, _mm256_cvtps_pd(_mm256_extractf128_ps(column_, 1))); \
        if constexpr (kMagnitudes) magnitude = _mm256_add_ps(magnitude, _mm256_and_ps(column_, magnitudeMask)); \
    } while (false)

// The eight-row sums of BusSums on AVX2: eight consecutive columns of the
// eight rows multiplied by the injections (float), the products transposed so
// that a vector holds one column of the eight rows, each column's products
// widened and added to the rows' sums (double) in column order: lane for lane
// the operations of the scalar sum, so the same bits. Rows past `n` repeat
// row 0 and are dropped.
template <bool kMagnitudes>
__attribute__((target("avx2"))) void BusSumsAvx2(const std::vector<float>* const* rows, int n,
                                                  const std::vector<float>& inj, const std::vector<int>* nonZero,
                                                  int begin, int busEnd, double* sums, float* magnitudes) {
    const float* r[kBlockRows];
    for (int k = 0; k < kBlockRows; ++k) r[k] = rows[k < n ? k : 0]->data();
    const float* v = inj.data();
    __m256d low = _mm256_setzero_pd(), high = _mm256_setzero_pd();
    __m256 magnitude = _mm256_setzero_ps();
    const __m256 magnitudeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    int k = nonZero != nullptr ? FirstListed(*nonZero, begin) : begin;
    const int* listed = nonZero != nullptr ? nonZero->data() : nullptr;
    const int count = nonZero != nullptr ? static_cast<int>(nonZero->size()) : busEnd;
    // Eight columns from c go together when at least four of them are listed:
    // the products of the others are masked to +0, which leaves every sum as
    // it is (a sum is never -0), as when they are left out.
    constexpr int kTogether = 4;
    while (k < count) {
        const int c = listed != nullptr ? listed[k] : k;
        if (c >= busEnd) break;
        int next = k + 1;
        if (c + 7 < busEnd) {
            if (listed == nullptr) {
                next = k + 8;
            } else {
                while (next < count && listed[next] < c + 8) ++next;
            }
        }
        if (next - k >= kTogether) {
            const __m256 x = _mm256_loadu_ps(v + c);
            const bool masked = next - k < 8;
            __m256 keep = _mm256_setzero_ps();
            if (masked) {
                alignas(32) std::int32_t lanes[8] = {};
                for (int i = k; i < next; ++i) lanes[listed[i] - c] = -1;
                keep = _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(lanes)));
            }
#define TQ_FLOW_PRODUCT(row)                                                                  \
    (masked ? _mm256_and_ps(_mm256_mul_ps(_mm256_loadu_ps((row) + c), x), keep) \
            : _mm256_mul_ps(_mm256_loadu_ps((row) + c), x))
            const __m256 p0 = TQ_FLOW_PRODUCT(r[0]);
            const __m256 p1 = TQ_FLOW_PRODUCT(r[1]);
            const __m256 p2 = TQ_FLOW_PRODUCT(r[2]);
            const __m256 p3 = TQ_FLOW_PRODUCT(r[3]);
            const __m256 p4 = TQ_FLOW_PRODUCT(r[4]);
            const __m256 p5 = TQ_FLOW_PRODUCT(r[5]);
            const __m256 p6 = TQ_FLOW_PRODUCT(r[6]);
            const __m256 p7 = TQ_FLOW_PRODUCT(r[7]);
#undef TQ_FLOW_PRODUCT
            const __m256 t0 = _mm256_unpacklo_ps(p0, p1), t1 = _mm256_unpackhi_ps(p0, p1);
            const __m256 t2 = _mm256_unpacklo_ps(p2, p3), t3 = _mm256_unpackhi_ps(p2, p3);
            const __m256 t4 = _mm256_unpacklo_ps(p4, p5), t5 = _mm256_unpackhi_ps(p4, p5);
            const __m256 t6 = _mm256_unpacklo_ps(p6, p7), t7 = _mm256_unpackhi_ps(p6, p7);
            const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
            const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
            const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
            const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
            const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
            const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
            const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
            const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
            TQ_FLOW_ADD_COLUMN(_mm256_permute2f128_ps(u0, u4, 0x20));
            TQ_FLOW_ADD_COLUMN(_mm256_permute2f128_ps(u1, u5, 0x20));
            TQ_FLOW_ADD_COLUMN(_mm256_permute2f128_ps(u2, u6, 0x20));
            TQ_FLOW_ADD_COLUMN(_mm256_permute2f128_ps(u3, u7, 0x20));
            TQ_FLOW_ADD_COLUMN(_mm256_permute2f128_ps(u0, u4, 0x31));
            TQ_FLOW_ADD_COLUMN(_mm256_permute2f128_ps(u1, u5, 0x31));
            TQ_FLOW_ADD_COLUMN(_mm256_permute2f128_ps(u2, u6, 0x31));
            TQ_FLOW_ADD_COLUMN(_mm256_permute2f128_ps(u3, u7, 0x31));
            k = next;
        } else {
            const __m256 column = _mm256_set_ps(r[7][c], r[6][c], r[5][c], r[4][c], r[3][c], r[2][c], r[1][c], r[0][c]);
            TQ_FLOW_ADD_COLUMN(_mm256_mul_ps(column, _mm256_set1_ps(v[c])));
            ++k;
        }
    }
    double lanes[kBlockRows];
    _mm256_storeu_pd(lanes, low);
    _mm256_storeu_pd(lanes + 4, high);
    for (int i = 0; i < n; ++i) sums[i] = lanes[i];
    if constexpr (kMagnitudes) {
        float m[kBlockRows];
        _mm256_storeu_ps(m, magnitude);
        for (int i = 0; i < n; ++i) magnitudes[i] = m[i];
    }
}

// The sums of BusSumsAvx2 for eight rows stored column by column: `block`
// holds the eight rows' values of column `first`, then of first + 1, ...
// One vector of products per column, without the transposes: lane for lane
// the same operations, so the same bits.
template <bool kMagnitudes>
__attribute__((target("avx2"))) void InterleavedSumsAvx2(const float* block, int first, const std::vector<float>& inj,
                                                          const std::vector<int>* nonZero, int begin, int end,
                                                          double* sums, float* magnitudes) {
    const float* v = inj.data();
    __m256d low = _mm256_setzero_pd(), high = _mm256_setzero_pd();
    __m256 magnitude = _mm256_setzero_ps();
    const __m256 magnitudeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    if (nonZero != nullptr) {
        const int* listed = nonZero->data();
        const int count = static_cast<int>(nonZero->size());
        for (int k = FirstListed(*nonZero, begin); k < count && listed[k] < end; ++k) {
            const int c = listed[k];
            TQ_FLOW_ADD_COLUMN(_mm256_mul_ps(_mm256_loadu_ps(block + std::size_t(c - first) * kBlockRows), _mm256_set1_ps(v[c])));
        }
    } else {
        for (int c = begin; c < end; ++c) {
            TQ_FLOW_ADD_COLUMN(_mm256_mul_ps(_mm256_loadu_ps(block + std::size_t(c - first) * kBlockRows), _mm256_set1_ps(v[c])));
        }
    }
    _mm256_storeu_pd(sums, low);
    _mm256_storeu_pd(sums + 4, high);
    if constexpr (kMagnitudes) _mm256_storeu_ps(magnitudes, magnitude);
}

#undef TQ_FLOW_ADD_COLUMN

#endif

// The bus columns' part of the flows of `n` rows (at most kBlockRows) with the
// same bus-column end: each row's terms in column order, the rows side by
// side so that their sums advance together. With kMagnitudes, `magnitudes`
// receives each row's sum of |term| in float (the screening's error bound).
template <bool kMagnitudes>
void BusSums(const std::vector<float>* const* rows, int n, const std::vector<float>& inj,
             const std::vector<int>* nonZero, int begin, int busEnd, double* sums, float* magnitudes) {
    if (n == 1) {
        const float* r = rows[0]->data();
        double sum = 0.0;
        float magnitude = 0.0f;
        auto add = [&](int c) {
            const float term = r[c] * inj[static_cast<std::size_t>(c)];
            sum += term;
            if constexpr (kMagnitudes) magnitude += std::fabs(term);
        };
        if (nonZero != nullptr) {
            // The same sum: the terms left out are 0 (and a sum is never -0).
            const int count = static_cast<int>(nonZero->size());
            for (int k = FirstListed(*nonZero, begin); k < count; ++k) {
                const int c = (*nonZero)[static_cast<std::size_t>(k)];
                if (c >= busEnd) break;
                add(c);
            }
        } else {
            for (int c = begin; c < busEnd; ++c) add(c);
        }
        sums[0] = sum;
        if constexpr (kMagnitudes) magnitudes[0] = magnitude;
        return;
    }
    static_assert(kBlockRows == 8, "eight sums side by side");
#if defined(TQ_FLOW_AVX2)
    if (CpuHasAvx2()) {
        BusSumsAvx2<kMagnitudes>(rows, n, inj, nonZero, begin, busEnd, sums, magnitudes);
        return;
    }
#endif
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
    __m128 m0123 = _mm_setzero_ps(), m4567 = _mm_setzero_ps();
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    // One column's products of rows 0-3 (p) and 4-7 (q) into the sums.
    auto accumulate = [&](__m128 p, __m128 q) {
        a01 = _mm_add_pd(a01, _mm_cvtps_pd(p));
        a23 = _mm_add_pd(a23, _mm_cvtps_pd(_mm_movehl_ps(p, p)));
        a45 = _mm_add_pd(a45, _mm_cvtps_pd(q));
        a67 = _mm_add_pd(a67, _mm_cvtps_pd(_mm_movehl_ps(q, q)));
        if constexpr (kMagnitudes) {
            m0123 = _mm_add_ps(m0123, _mm_and_ps(p, magnitudeMask));
            m4567 = _mm_add_ps(m4567, _mm_and_ps(q, magnitudeMask));
        }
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
        std::size_t k = static_cast<std::size_t>(FirstListed(*nonZero, begin));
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
        int c = begin;
        for (; c + 4 <= busEnd; c += 4) add4(c);
        for (; c < busEnd; ++c) addOne(c);
    }
    double lanes[kBlockRows];
    _mm_storeu_pd(lanes, a01);
    _mm_storeu_pd(lanes + 2, a23);
    _mm_storeu_pd(lanes + 4, a45);
    _mm_storeu_pd(lanes + 6, a67);
    for (int k = 0; k < n; ++k) sums[k] = lanes[k];
    if constexpr (kMagnitudes) {
        float m[kBlockRows];
        _mm_storeu_ps(m, m0123);
        _mm_storeu_ps(m + 4, m4567);
        for (int k = 0; k < n; ++k) magnitudes[k] = m[k];
    }
#else
    // Eight accumulators in registers: eight independent chains of additions.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0, s6 = 0.0, s7 = 0.0;
    float m[kBlockRows] = {};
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
        if constexpr (kMagnitudes) {
            const float* r[kBlockRows] = {r0, r1, r2, r3, r4, r5, r6, r7};
            for (int k = 0; k < kBlockRows; ++k) m[k] += std::fabs(r[k][c] * x);
        }
    };
    if (nonZero != nullptr) {
        const int count = static_cast<int>(nonZero->size());
        for (int k = FirstListed(*nonZero, begin); k < count; ++k) {
            const int c = (*nonZero)[static_cast<std::size_t>(k)];
            if (c >= busEnd) break;
            add(c);
        }
    } else {
        for (int c = begin; c < busEnd; ++c) add(c);
    }
    const double all[kBlockRows] = {s0, s1, s2, s3, s4, s5, s6, s7};
    for (int k = 0; k < n; ++k) sums[k] = all[k];
    if constexpr (kMagnitudes) {
        for (int k = 0; k < n; ++k) magnitudes[k] = m[k];
    }
#endif
}

// The terms of the columns after the bus columns, in column order, each
// given to `add` (false from `add`: stop): DC-line columns (a dispatch
// flow), phase-shifter columns, load-area columns.
template <class Add>
void AfterBusTerms(const TQData& data, const FlowInputs& in, const std::vector<float>& row,
                   const std::vector<float>& inj, bool dispatch, Add add) {
    const int columns = static_cast<int>(std::min(row.size(), inj.size()));
    const int busEnd = BusEnd(in, row, inj);
    int c = busEnd;
    const int dcEnd = std::min(columns, busEnd + in.dcColumns);
    if (dispatch) {
        for (; c < dcEnd; ++c) {
            if (!add(row[static_cast<std::size_t>(c)] * inj[static_cast<std::size_t>(c)])) return;
        }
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
            if (!add(row[static_cast<std::size_t>(c)] * value)) return;
        } else if (withAngle) {
            if (!add(row[static_cast<std::size_t>(c)] * static_cast<float>(shift))) return;
        }
    }
    const int areaEnd = std::min(columns, shifterEnd + in.areaColumns);
    for (; c < areaEnd; ++c) {
        const float v = inj[static_cast<std::size_t>(c)];
        if (v != 0.0f && !add(row[static_cast<std::size_t>(c)] * v)) return;
    }
}

// The bus columns' part of a row's flow: `busSum` where it is already
// summed (BusSums), else summed here.
double BusPart(const FlowInputs& in, const std::vector<float>& row, const std::vector<float>& inj,
               const std::vector<int>* nonZero, const double* busSum) {
    if (busSum != nullptr) return *busSum;
    double sum = 0.0;
    const std::vector<float>* one = &row;
    BusSums<false>(&one, 1, inj, nonZero, 0, BusEnd(in, row, inj), &sum, nullptr);
    return sum;
}

// Steps 4 to 6 of both tasks: bus columns, (DC-line columns), phase-shifter
// columns, load-area columns. `busSum`: the bus columns' part already summed
// (BusSums), or null.
double InjectionSum(const TQData& data, const FlowInputs& in, const std::vector<float>& row,
                    const std::vector<float>& inj, const std::vector<int>* nonZero, bool dispatch,
                    const double* busSum = nullptr) {
    double sum = BusPart(in, row, inj, nonZero, busSum);
    AfterBusTerms(data, in, row, inj, dispatch, [&sum](double term) {
        sum += term;
        return true;
    });
    return sum;
}

double PumpingTerm(const TQData& data, const FlowInputs& in, const std::vector<float>& row, bool dispatch) {
    double sum = 0.0;
    for (std::size_t i = 0; i < data.PSGenV.size(); ++i) {
        const PumpedStorageUnit& unit = data.PSGenV[i];
        if (unit.m_output >= 0.0f) continue;
        const int column = BusColumn(data, BusIndexOf(data, unit.BusID));
        if (column < 0) continue;
        const float amount = dispatch ? AdjustedPumping(data, in, static_cast<int>(i)) : unit.m_output;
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

// The load areas of a flow run taken as one term each (see
// FlowInputs::busLoadsByArea), kept per data object: the shares, the rows'
// area factors, and the hour's areas and their loads. What a run's loads are
// found from is kept as well: while it stays the same bits (the same hour's
// loads), a run takes the areas found before without testing their fit again.
struct LoadGroupRun {
    // Two sets of shares: 0 the bus loads' fixed shares of their area's load,
    // 1 the loads of the day's first hour (bus load distributions, loads
    // that are not plain shares of the area's). An hour's area takes the
    // first set its loads fit. The rows' factors of each set.
    LoadGroupShares shares[2];
    LoadGroupFactors factors[2];
    bool inUse[2] = {false, false};
    // Per bus load: its column, area, the two references and its load now.
    std::vector<int> loadColumn, loadGroup;
    std::vector<float> reference[2], loads;
    // What the columns and areas were read for (FindAreas).
    std::uint64_t columnKey[6] = {0, 0, 0, 0, 0, 0};
    // Whether `use`, `levels` and `areas` were found from the vectors above
    // as they are (false: find them again).
    bool found = false;
    // Per area: left in the bus columns (0) or taken as a term with shares
    // 1 + the set, and its injection (minus its load).
    std::vector<std::uint8_t> use;
    std::vector<double> levels;
    int areas = 0;
    // Per row of the table, its area terms (each taken area's injection
    // times the row's factor, in area order), made with the factors of the
    // rows the runs read, for the areas and the factors as they are: dropped
    // when the areas are found again, the table or the shares change.
    std::vector<double> rowTerms;
    std::vector<std::uint8_t> termMade;
    std::uint64_t termKey[3] = {0, 0, 0};
    // The bus columns holding taken loads, ascending: the bus of the
    // column's last load, whether every load there is taken, the column's
    // loads (0 less each load, added in bus-load order) and its taken loads.
    struct TakenColumn {
        int column = -1;
        int bus = -1;
        bool allTaken = true;
        double loads = 0.0;
        double taken = 0.0;
    };
    std::vector<TakenColumn> takenColumns;
};

// A run's injections without the taken areas' loads, the bus columns of them
// that are not 0, and the columns with shed load. One per kind of run
// (dispatch, base line).
struct LoadGroupColumns {
    std::vector<float> injections;
    std::vector<int> nonZero;
    std::vector<int> shedColumns;
};

namespace {

// The row's area terms: each taken area's injection times its factor, in
// area order.
double AreaTerms(const LoadGroupRun& run, int row) {
    const double* factors[2] = {run.inUse[0] ? run.factors[0].Row(row) : nullptr,
                                run.inUse[1] ? run.factors[1].Row(row) : nullptr};
    double sum = 0.0;
    for (std::size_t g = 0; g < run.use.size(); ++g) {
        if (run.use[g] != 0) sum += run.levels[g] * factors[run.use[g] - 1][g];
    }
    return sum;
}

// The same, as made for the run's rows (FindAreas).
double LoadGroupTerm(const LoadGroupRun& run, int row) { return run.rowTerms[static_cast<std::size_t>(row)]; }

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

// What a dispatch-flow task's flow adds to its bus columns' part, found once
// for any number of bus sums (a screening's bounds take two): each term as
// the flow adds it, so that a flow from the tail has the bits of the flow
// summed at once.
struct DispatchTail {
    static constexpr int kMostTerms = 32;
    const std::vector<float>* row = nullptr;
    const std::vector<float>* inj = nullptr;
    const std::vector<int>* nonZero = nullptr;
    float baseFlow = 0.0f;
    bool pumping = false;
    double pumpingTerm = 0.0;
    // The terms of the DC-line, phase-shifter and load-area columns added to
    // the bus sum in column order; past kMostTerms (`longTerms`) they are
    // summed as each flow is formed.
    bool longTerms = false;
    int terms = 0;
    double term[kMostTerms];
    bool group = false;
    double groupTerm = 0.0;
    bool lost = false;
    double lostTerm = 0.0;
    bool shed = false;
    double shedTerm = 0.0;
};

void MakeDispatchTail(const TQData& data, const FlowInputs& in, const LineFlowTask& task, DispatchTail& tail) {
    const std::vector<float>& row = data.m_network.m_gsf.Row(task.row);
    tail.row = &row;
    tail.baseFlow = task.baseFlow;
    const Contingency* contingency =
        task.contingency >= 0 ? &data.ContingencyV[static_cast<std::size_t>(task.contingency)] : nullptr;
    const bool generatorOutage = contingency != nullptr && task.checkLine >= 0 && contingency->GeneratorOutageCount() > 0;
    const bool loadOutage = contingency != nullptr && task.checkLine >= 0 && contingency->LoadOutageCount() > 0;

    tail.inj = DispatchInjections(data, in, task, tail.nonZero);
    tail.pumping = PumpingProtection(data, task);
    if (tail.pumping) tail.pumpingTerm = PumpingTerm(data, in, row, true);
    if (tail.inj != nullptr) {
        // The columns after the bus columns, as InjectionSum adds them.
        AfterBusTerms(data, in, row, *tail.inj, true, [&tail](double term) {
            if (tail.terms == DispatchTail::kMostTerms) {
                tail.longTerms = true;
                return false;
            }
            tail.term[tail.terms++] = term;
            return true;
        });
    }
    tail.group = in.loadGroups != nullptr;
    if (tail.group) tail.groupTerm = LoadGroupTerm(*in.loadGroups, task.row);

    tail.lost = generatorOutage;
    if (generatorOutage) {
        const bool useOutputs =
            in.useUnitOutputs == nullptr || task.contingency >= static_cast<int>(in.useUnitOutputs->size()) ||
            (*in.useUnitOutputs)[static_cast<std::size_t>(task.contingency)] != 0;
        tail.lostTerm = LostGeneration(data, row, *contingency, task.checkLine,
                                       [&](int kind, int unit, int i, float& amount) {
            if (kind != kThermal && kind != kHydro && kind != kPumped && kind != kHourly && kind != kStorage &&
                kind != kDispatchLoad && kind != kCAES && kind != kBid)
                return false;
            if (!useOutputs) {
                amount = Value(&contingency->m_outagedUnitLoss, i);
            } else {
                amount = kind == kPumped ? AdjustedPumping(data, in, unit) : Output(data, kind, unit);
            }
            return true;
        });
    }
    tail.shed = loadOutage;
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
        tail.shedTerm = shed;
    }
}

// The flow of a dispatch-flow task from its tail; `busSum`: its bus columns'
// part (BusSums), or null to sum it here.
float TailFlow(const TQData& data, const FlowInputs& in, const DispatchTail& tail, const double* busSum) {
    double sum = 0.0;
    if (tail.pumping) sum += tail.pumpingTerm;
    if (tail.inj != nullptr) {
        if (tail.longTerms) {
            sum += InjectionSum(data, in, *tail.row, *tail.inj, tail.nonZero, true, busSum);
        } else {
            double injection = BusPart(in, *tail.row, *tail.inj, tail.nonZero, busSum);
            for (int k = 0; k < tail.terms; ++k) injection += tail.term[k];
            sum += injection;
        }
    }
    if (tail.group) sum += tail.groupTerm;
    float result = static_cast<float>(tail.baseFlow + sum);
    if (tail.lost) result = static_cast<float>(result - tail.lostTerm);
    if (tail.shed) result = static_cast<float>(result + tail.shedTerm);
    return result;
}

// The flow of a dispatch-flow task; `busSum`: its bus columns' part (BusSums),
// or null to sum it here.
float DispatchFlowValue(const TQData& data, const FlowInputs& in, const LineFlowTask& task, const double* busSum) {
    DispatchTail tail;
    MakeDispatchTail(data, in, task, tail);
    return TailFlow(data, in, tail, busSum);
}

void DispatchFlow(const TQData& data, const FlowInputs& in, const LineFlowTask& task, const double* busSum) {
    *task.result = DispatchFlowValue(data, in, task, busSum);
}

void BaseLineFlow(const TQData& data, const FlowInputs& in, const LineFlowTask& task, const double* busSum) {
    const std::vector<float>& row = data.m_network.m_gsf.Row(task.row);
    const Contingency* contingency =
        task.contingency >= 0 ? &data.ContingencyV[static_cast<std::size_t>(task.contingency)] : nullptr;
    const bool generatorOutage = contingency != nullptr && task.checkLine >= 0 && contingency->GeneratorOutageCount() > 0;

    double sum = 0.0;
    if (PumpingProtection(data, task)) sum += PumpingTerm(data, in, row, false);
    if (in.injections != nullptr) sum += InjectionSum(data, in, row, *in.injections, in.busNonZero, false, busSum);
    if (in.loadGroups != nullptr) sum += LoadGroupTerm(*in.loadGroups, task.row);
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

// Which injections a task's bus sum used: 0 the injections, 1 the exempt
// injections, -1 none (no bus sum).
int InjectionSource(const FlowInputs& in, const std::vector<float>* inj) {
    if (inj == nullptr) return -1;
    if (inj == in.injections) return 0;
    return inj == in.exemptInjections ? 1 : -1;
}

// The injections and bus-column end of one task's bus sum.
struct BusSumInputs {
    const std::vector<float>* inj = nullptr;
    const std::vector<int>* nonZero = nullptr;
    int busEnd = -1;
};

BusSumInputs BusSumInputsOf(const TQData& data, const FlowInputs& in, const LineFlowTask& task, bool dispatch) {
    BusSumInputs b;
    b.nonZero = in.busNonZero;
    b.inj = dispatch ? DispatchInjections(data, in, task, b.nonZero) : in.injections;
    if (b.inj != nullptr) b.busEnd = BusEnd(in, data.m_network.m_gsf.Row(task.row), *b.inj);
    return b;
}

}  // namespace

// The rows of a full run's whole groups of eight (its tasks 8g .. 8g + 7 in
// the run's order) stored column by column over the group's span, of the bus
// columns in `groupColumns` alone: group g's held columns groupFirst[g] ..
// groupLast[g] - 1 (places in groupColumns), eight values per column from
// groupOffset[g]. The held columns, ascending, are those the runs'
// injections had other than 0 and those where a unit or a load injects: a
// column left out is 0 in every run that reads the groups, its terms add
// nothing to a sum. Per bus column (of `busColumns`) its place in
// groupColumns, -1 when left out.
//
// Made once for a table (its stamp), the rows of the groups in order and the
// held columns, and never changed after: every data object whose table has
// that stamp and whose run visits the same rows reads the same groups while
// they hold the columns its injections use (a sum reads only the columns
// whose injection is not 0, in column order, so the held set does not show
// in its bits). See the shelf below.
struct FlowGroups {
    std::uint64_t table = 0;
    int busColumns = -1;
    std::vector<int> rows;  // the groups' rows in the run's order, eight per group
    // Written whole by the workers that make the groups (their pages first
    // touched there, not cleared on the making thread beforehand).
    std::unique_ptr<float[]> interleaved;
    std::size_t interleavedSize = 0;
    std::vector<std::size_t> groupOffset;
    std::vector<int> groupFirst, groupLast;
    std::vector<int> groupColumns, groupPlace;

    std::size_t Bytes() const {
        return interleavedSize * sizeof(float) + groupOffset.capacity() * sizeof(std::size_t) +
               (rows.capacity() + groupFirst.capacity() + groupLast.capacity() + groupColumns.capacity() +
                groupPlace.capacity()) * sizeof(int);
    }
};

// A dispatch-flow pass kept for screening. Per task: its row, the injections
// its bus sum used, the bus-column end, the exact sum and the sum of its
// terms' magnitudes, and the running estimate of the sum for the injections
// of the last screening (the kept sum plus every change since, added check
// after check), with the sum of the changes' magnitudes and their count. The
// bus columns of both injection vectors as of the last screening; what the
// sums are valid for (shift-factor table, bus columns, task count).
struct KeptFlowSums {
    struct Entry {
        int row = -1;
        int source = -1;  // -1: computed exactly from now on
        int busEnd = 0;
        int seen = 0;     // screenings this entry has followed
        int exactAt = -1; // the screening that wrote its exact flow
        double sum = 0.0;
        float magnitude = 0.0f;
        double estimate = 0.0;
        double change = 0.0;
        long long changes = 0;
    };
    bool valid = false;
    int screenings = 0;
    std::uint64_t table = 0;  // the shift-factor table's stamp
    int busColumns = 0;
    std::vector<Entry> entries;
    std::vector<float> injections[2];
    bool hasInjections[2] = {false, false};

    // Where each row of the table of `spanTable` has entries other than 0:
    // columns spanFirst .. spanLast - 1 (none when equal). A term outside
    // is 0 times a finite injection: it adds nothing to a sum.
    std::uint64_t spanTable = 0;
    std::vector<int> spanFirst, spanLast;
    // Per row of the table of `finiteTable`: 0 not looked at yet, 1 every
    // entry finite, 2 not (found when first asked, by the owner thread).
    std::uint64_t finiteTable = 0;
    std::vector<std::uint8_t> rowFinite;
    // The order in which a full dispatch-flow run visits its tasks: rows
    // of like span side by side, so that a block's sums run over little
    // more than each row's own span. Made for the table of `orderTable`
    // and the tasks' rows and injections in `orderKey`.
    std::uint64_t orderTable = 0;
    std::vector<int> orderKey;
    std::vector<int> order;
    std::vector<int> orderIndex;  // per task, its place in `order` (a twin: its lead's)
    // Tasks whose rows hold the same values (parallel circuits, branches in
    // series through a bus without injection) and the same injections have
    // bus sums of the same bits: a full run sums the first of them in the
    // order (the lead) and gives its sum to the others (its twins). The first
    // `leads` places of `order` are the leads; the twins follow, those of the
    // lead at place p at places twinBegin[p] .. twinBegin[p + 1] - 1.
    int leads = 0;
    std::vector<int> twinBegin;
    // For a screening that reads the groups: the grouped entries of the first
    // changed columns of each injection source (gatheredCount[s] of them,
    // from gatheredFirst[s]), gathered cell by cell before the tasks run,
    // `gatheredPlaces` values each, by place in the order. A task reads its
    // entry of such a column there (the same value) in place of its group's
    // cell, which is far from the next task's.
    int gatheredPlaces = 0;
    int gatheredFirst[2] = {0, 0};
    int gatheredCount[2] = {0, 0};
    std::vector<float> gatheredEntries;
    // The rows of the whole groups of eight in `order`, stored column by
    // column (FlowGroups): found among those other data objects made, or
    // made when the fourth full run meets the same order (a table that keeps
    // changing is not copied); dropped with the order. A column a run finds
    // other than 0 for the first time, which the groups leave out, takes
    // groups that hold it, made again (with it) up to kMaxRegroupings
    // times, then with every column.
    int runsOnOrder = 0;
    std::shared_ptr<const FlowGroups> groups;
    int regroupings = 0;
    // Per injection source, for the run reading the groups: the injections
    // of the held columns in their order, and the places of those other than 0.
    std::vector<float> heldInjections[2];
    std::vector<int> heldNonZero[2];
    // The load areas taken as one term (FlowInputs::busLoadsByArea).
    LoadGroupRun loadGroups;
    LoadGroupColumns dispatchColumns, baseLineColumns;
};

namespace {

// The task at position i of a run: the i-th listed task, or task i.
struct TaskList {
    const std::vector<LineFlowTask>& tasks;
    const int* listed = nullptr;
    int Position(int i) const { return listed != nullptr ? listed[i] : i; }
    const LineFlowTask& operator[](int i) const { return tasks[static_cast<std::size_t>(Position(i))]; }
};

// The columns where the bus sums of `n` rows can have terms other than 0:
// from `begin` to `busEnd` trimmed to the rows' spans (all of them without
// spans).
struct ColumnRange {
    int begin = 0, end = 0;
};

ColumnRange RowsRange(const KeptFlowSums* spans, const int* rows, int n, int busEnd) {
    if (spans == nullptr) return {0, busEnd};
    int first = busEnd, last = 0;
    for (int k = 0; k < n; ++k) {
        const std::size_t r = static_cast<std::size_t>(rows[k]);
        first = std::min(first, spans->spanFirst[r]);
        last = std::max(last, spans->spanLast[r]);
    }
    return {first, std::min(last, busEnd)};
}

// One row's bus sum over its span, as BusSums forms it for the row alone; with
// kMagnitudes, the sum of its terms' magnitudes goes to `magnitude`.
template <bool kMagnitudes>
double SpanBusSum(const TQData& data, const BusSumInputs& b, int row, const KeptFlowSums* spans, float* magnitude) {
    const std::vector<float>* values = &data.m_network.m_gsf.Row(row);
    const ColumnRange range = RowsRange(spans, &row, 1, b.busEnd);
    double sum = 0.0;
    BusSums<kMagnitudes>(&values, 1, *b.inj, b.nonZero, range.begin, range.end, &sum, magnitude);
    return sum;
}

// Positions begin .. end - 1 of a pool run, up to kBlockRows at a time where
// the rows share their injections: their bus sums side by side, each task
// then as alone. The short block at the end of a run goes side by side too (a
// run is rarely a multiple of kBlockRows). Every flow has the bits it has when
// computed alone. With `kept`, each task's bus sum and magnitude go to its
// entry.
// With `grouped` (a full run in spans->order with its groups made), blocks
// follow the groups of eight and sum their group's interleaved rows (a block
// of part of a group takes its rows' lanes).
//
// With `twins` (a full run in spans->order, positions begin .. end - 1 of its
// leads), each lead's twins get its bus sum (and magnitude) right after it.
template <class Flow>
void RunFlowBlock(const TQData& data, const FlowInputs& in, const TaskList& tasks, int begin, int end, bool dispatch,
                  KeptFlowSums* kept, const KeptFlowSums* spans, Flow flow, bool grouped = false,
                  bool twins = false) {
    auto keepTask = [&](int position, const BusSumInputs& b, double sum, float magnitude) {
        const LineFlowTask& task = tasks.tasks[static_cast<std::size_t>(position)];
        KeptFlowSums::Entry& e = kept->entries[static_cast<std::size_t>(position)];
        e.row = task.row;
        e.source = InjectionSource(in, b.inj);
        e.busEnd = b.busEnd;
        e.sum = sum;
        e.magnitude = magnitude;
        e.estimate = sum;
        e.change = 0.0;
        e.changes = 0;
        e.seen = kept->screenings;
        e.exactAt = -1;
    };
    // A task alone (by its position in the task vector): its bus sum formed
    // here (the same bits), over its span. Its bus-sum inputs, sum and
    // magnitude go to the last three (for its twins).
    auto aloneTask = [&](int position, BusSumInputs& b, double& sum, float& magnitude) {
        const LineFlowTask& task = tasks.tasks[static_cast<std::size_t>(position)];
        if (kept == nullptr && spans == nullptr) {
            flow(task, nullptr);
            return;
        }
        b = BusSumInputsOf(data, in, task, dispatch);
        if (b.inj == nullptr) {
            if (kept != nullptr) keepTask(position, b, 0.0, 0.0f);
            flow(task, nullptr);
            return;
        }
        if (kept != nullptr) {
            sum = SpanBusSum<true>(data, b, task.row, spans, &magnitude);
            keepTask(position, b, sum, magnitude);
        } else {
            sum = SpanBusSum<false>(data, b, task.row, spans, nullptr);
        }
        flow(task, &sum);
    };
    // The twins of the lead at list position i, whose bus sum used `b`: the
    // lead's sum is theirs (alone when their bus-sum inputs differ).
    auto twinsOf = [&](int i, const BusSumInputs& b, double sum, float magnitude) {
        if (!twins) return;
        const int last = spans->twinBegin[static_cast<std::size_t>(i) + 1];
        for (int p = spans->twinBegin[static_cast<std::size_t>(i)]; p < last; ++p) {
            const int position = spans->order[static_cast<std::size_t>(p)];
            const LineFlowTask& task = tasks.tasks[static_cast<std::size_t>(position)];
            const BusSumInputs mine = BusSumInputsOf(data, in, task, dispatch);
            if (mine.inj != b.inj || mine.nonZero != b.nonZero || mine.busEnd != b.busEnd) {
                BusSumInputs ignored;
                double s = 0.0;
                float m = 0.0f;
                aloneTask(position, ignored, s, m);
                continue;
            }
            if (kept != nullptr) keepTask(position, mine, mine.inj != nullptr ? sum : 0.0, magnitude);
            flow(task, mine.inj != nullptr ? &sum : nullptr);
        }
    };
    auto alone = [&](int i) {
        BusSumInputs b;
        double sum = 0.0;
        float magnitude = 0.0f;
        aloneTask(tasks.Position(i), b, sum, magnitude);
        twinsOf(i, b, sum, b.inj != nullptr ? magnitude : 0.0f);
    };
    const FlowGroups* held = grouped ? spans->groups.get() : nullptr;
    const std::size_t groups = held != nullptr ? held->groupOffset.size() : 0;
    int i = begin;
    while (end - i >= 2 || (end > i && static_cast<std::size_t>(i / kBlockRows) < groups)) {
        const int n = std::min(grouped ? kBlockRows - i % kBlockRows : kBlockRows, end - i);
        const std::vector<float>* rows[kBlockRows];
        int rowIndex[kBlockRows];
        BusSumInputs first;
        bool shared = true;
        for (int k = 0; k < n && shared; ++k) {
            const BusSumInputs b = BusSumInputsOf(data, in, tasks[i + k], dispatch);
            rowIndex[k] = tasks[i + k].row;
            rows[k] = &data.m_network.m_gsf.Row(rowIndex[k]);
            if (k == 0) first = b;
            shared = first.inj != nullptr && b.inj == first.inj && b.nonZero == first.nonZero && b.busEnd == first.busEnd;
        }
        if (!shared) {
            alone(i);
            ++i;
            continue;
        }
        double sums[kBlockRows];
        float magnitudes[kBlockRows];
        const ColumnRange range = RowsRange(spans, rowIndex, n, first.busEnd);
        bool summed = false;
#if defined(TQ_FLOW_AVX2)
        const std::size_t g = static_cast<std::size_t>(i / kBlockRows);
        const int source = InjectionSource(in, first.inj);
        if (g < groups && source >= 0) {
            // The sums over the held columns: the others are 0 in this run.
            const float* block = held->interleaved.get() + held->groupOffset[g];
            const int from = held->groupFirst[g];
            const std::vector<int>& columns = held->groupColumns;
            const int begin =
                static_cast<int>(std::lower_bound(columns.begin(), columns.end(), range.begin) - columns.begin());
            const int end = static_cast<int>(std::lower_bound(columns.begin(), columns.end(), range.end) - columns.begin());
            const std::vector<float>& values = spans->heldInjections[source];
            const std::vector<int>* listed = &spans->heldNonZero[source];
            double lanes[kBlockRows];
            float laneMagnitudes[kBlockRows];
            if (kept != nullptr) {
                InterleavedSumsAvx2<true>(block, from, values, listed, begin, end, lanes, laneMagnitudes);
            } else {
                InterleavedSumsAvx2<false>(block, from, values, listed, begin, end, lanes, nullptr);
            }
            const int lane = i % kBlockRows;
            for (int k = 0; k < n; ++k) {
                sums[k] = lanes[lane + k];
                magnitudes[k] = kept != nullptr ? laneMagnitudes[lane + k] : 0.0f;
            }
            summed = true;
        }
#endif
        if (!summed && kept != nullptr) {
            BusSums<true>(rows, n, *first.inj, first.nonZero, range.begin, range.end, sums, magnitudes);
        } else if (!summed) {
            BusSums<false>(rows, n, *first.inj, first.nonZero, range.begin, range.end, sums, nullptr);
        }
        if (kept != nullptr) {
            for (int k = 0; k < n; ++k) keepTask(tasks.Position(i + k), first, sums[k], magnitudes[k]);
        }
        for (int k = 0; k < n; ++k) flow(tasks[i + k], &sums[k]);
        for (int k = 0; k < n; ++k) twinsOf(i + k, first, sums[k], kept != nullptr ? magnitudes[k] : 0.0f);
        i += n;
    }
    for (; i < end; ++i) alone(i);
}

// A kept sum depends on its row and the injections alone: it serves any later
// check while the table keeps its stamp.
bool KeptFor(const KeptFlowSums& kept, const TQData& data, const FlowInputs& in, std::size_t taskCount) {
    return kept.valid && kept.table == data.m_network.m_gsf.Stamp() && kept.busColumns == in.busColumns &&
           kept.entries.size() == taskCount;
}

// The bus columns where `now` differs from `before` (bit for bit), ascending;
// false when more than `limit` differ.
bool ChangedColumns(const std::vector<float>& before, const std::vector<float>& now, int columns, int limit,
                    std::vector<int>& changed) {
    changed.clear();
    if (static_cast<int>(before.size()) < columns || static_cast<int>(now.size()) < columns) return false;
    for (int c = 0; c < columns; ++c) {
        if (std::memcmp(&before[static_cast<std::size_t>(c)], &now[static_cast<std::size_t>(c)], sizeof(float)) != 0) {
            if (static_cast<int>(changed.size()) == limit) return false;
            changed.push_back(c);
        }
    }
    return true;
}

// Bounds of one task's flow from its kept sum. The running estimate adds
// the term differences of the columns changed since the last screening. The
// exact sum (in column order) and the estimate differ by at most the rounding
// of both: (n + k + 2) eps (4 A + |S| + 4 D), A the kept magnitude (a float
// sum, at most twice the true one), S the kept sum, D the sum of the
// differences' magnitudes, n the terms of a sum, k the differences added.
// Every step from the bus sum to the flow is monotone, so the flows at
// estimate -/+ bound enclose the exact one. False when the task cannot be
// estimated (the entry is then left for exact sums).
//
// With `spans`, the changed columns outside the row's span are passed over:
// their terms are 0 before and now; with `groups` as well (the interleaved
// groups of the current order and table), the row's entries are read from its
// group, where the rows' entries of a column lie together. While every difference added is 0 the
// estimate is the exact sum, bit for bit (the sum adds terms of the same
// values in the same order; a sum is never -0): then low = high = the flow.
bool FlowBounds(const TQData& data, const FlowInputs& in, std::size_t t, const LineFlowTask& task,
                const KeptFlowSums& kept, const KeptFlowSums* spans, const FlowGroups* groups, KeptFlowSums::Entry& e,
                const std::vector<int>* changed, float& low, float& high) {
    // A screening reading the groups gathers first (see KeptFlowSums).
    const bool follows = e.source >= 0 && e.row == task.row && e.seen == kept.screenings - 1;
    const BusSumInputs b = follows ? BusSumInputsOf(data, in, task, true) : BusSumInputs{};
    if (!follows || InjectionSource(in, b.inj) != e.source || b.busEnd != e.busEnd) return false;
    const float* r = data.m_network.m_gsf.Row(task.row).data();
    const float* now = b.inj->data();
    const float* before = kept.injections[e.source].data();
    const std::vector<int>& columns = changed[e.source];
    std::size_t k = 0;
    int end = e.busEnd;
    // The row's entries in its group: entry c at lane[(c - laneFirst) x 8].
    const float* lane = nullptr;
    int laneFirst = 0;
    // Entry k of `columns` at gathered[k x gatheredPlaces], for k < gathered count.
    const float* gathered = nullptr;
    std::size_t gatheredCount = 0;
    if (spans != nullptr) {
        const std::size_t row = static_cast<std::size_t>(task.row);
        k = static_cast<std::size_t>(std::lower_bound(columns.begin(), columns.end(), spans->spanFirst[row]) -
                                     columns.begin());
        end = std::min(end, spans->spanLast[row]);
        const std::size_t place = groups != nullptr ? static_cast<std::size_t>(kept.orderIndex[t]) : 0;
        const std::size_t g = place / kBlockRows;
        if (groups != nullptr && g < groups->groupOffset.size() && kept.orderKey[2 * t] == task.row &&
            groups->busColumns >= end) {
            lane = groups->interleaved.get() + groups->groupOffset[g] + place % kBlockRows;
            laneFirst = groups->groupFirst[g];
            if (place < static_cast<std::size_t>(kept.gatheredPlaces)) {
                gathered = kept.gatheredEntries.data() +
                           static_cast<std::size_t>(kept.gatheredFirst[e.source]) * std::size_t(kept.gatheredPlaces) +
                           place;
                gatheredCount = static_cast<std::size_t>(kept.gatheredCount[e.source]);
            }
        }
    }
    for (; k < columns.size(); ++k) {
        const int c = columns[k];
        if (c >= end) break;
        float entry;
        if (k < gatheredCount) {
            entry = gathered[k * static_cast<std::size_t>(kept.gatheredPlaces)];
        } else {
            const int held = lane != nullptr ? groups->groupPlace[static_cast<std::size_t>(c)] : -1;
            entry = held >= 0 ? lane[static_cast<std::size_t>(held - laneFirst) * kBlockRows] : r[c];
        }
        const float termNow = entry * now[c];
        const float termBefore = entry * before[c];
        const double d = double(termNow) - double(termBefore);
        e.estimate += d;
        e.change += std::fabs(d);
        ++e.changes;
    }
    e.seen = kept.screenings;
    DispatchTail tail;
    MakeDispatchTail(data, in, task, tail);
    if (e.change == 0.0 && std::isfinite(e.sum)) {
        low = high = TailFlow(data, in, tail, &e.sum);
        e.exactAt = kept.screenings;
        return true;
    }
    const double terms = double(e.busEnd) + double(e.changes) + 2.0;
    const double bound = terms * DBL_EPSILON * (4.0 * double(e.magnitude) + std::fabs(e.sum) + 4.0 * e.change);
    // Room for the rounding of estimate -/+ bound itself.
    const double room = 2.0 * bound + 2.0 * DBL_EPSILON * std::fabs(e.estimate) + 1e-300;
    if (!std::isfinite(e.estimate) || !std::isfinite(room)) return false;
    const double lowSum = e.estimate - room, highSum = e.estimate + room;
    low = TailFlow(data, in, tail, &lowSum);
    high = TailFlow(data, in, tail, &highSum);
    return low <= high;
}

// The flow of one dispatch-flow task, its bus sum over its span.
float ExactDispatchFlow(const TQData& data, const FlowInputs& in, const LineFlowTask& task,
                        const KeptFlowSums* spans) {
    const BusSumInputs b = BusSumInputsOf(data, in, task, true);
    if (b.inj == nullptr || spans == nullptr) return DispatchFlowValue(data, in, task, nullptr);
    const double sum = SpanBusSum<false>(data, b, task.row, spans, nullptr);
    return DispatchFlowValue(data, in, task, &sum);
}

KeptFlowSums& KeptSums(TQData& data) {
    if (!data.m_keptFlowSums) data.m_keptFlowSums = std::make_shared<KeptFlowSums>();
    return *data.m_keptFlowSums;
}

// True when every bus column of the injections a run can use is finite.
bool FiniteBusColumns(const FlowInputs& in) {
    for (const std::vector<float>* v : {in.injections, in.exemptInjections}) {
        if (v == nullptr) continue;
        const std::size_t n = std::min(v->size(), static_cast<std::size_t>(std::max(in.busColumns, 0)));
        for (std::size_t c = 0; c < n; ++c) {
            if (!std::isfinite((*v)[c])) return false;
        }
    }
    return true;
}

// The row spans of the current table (made when the table changed), or null
// when a run cannot use them (an injection that is not finite).
const KeptFlowSums* Spans(TQData& data, const FlowInputs& in) {
    if (!FiniteBusColumns(in)) return nullptr;
    KeptFlowSums& kept = KeptSums(data);
    const GSFMatrix& table = std::as_const(data).m_network.m_gsf;
    const std::uint64_t stamp = table.Stamp();
    if (kept.spanTable == stamp) return &kept;
    const int rows = table.RowCount();
    kept.spanFirst.assign(static_cast<std::size_t>(rows), 0);
    kept.spanLast.assign(static_cast<std::size_t>(rows), 0);
    data.LinePool().RunTasks(rows, [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            const std::vector<float>& row = table.Row(r);
            int first = 0, last = static_cast<int>(row.size());
            while (last > 0 && row[static_cast<std::size_t>(last - 1)] == 0.0f) --last;
            while (first < last && row[static_cast<std::size_t>(first)] == 0.0f) ++first;
            // A row of zeros: a span that widens no block's.
            if (first == last) first = std::numeric_limits<int>::max(), last = 0;
            kept.spanFirst[static_cast<std::size_t>(r)] = first;
            kept.spanLast[static_cast<std::size_t>(r)] = last;
        }
    });
    kept.spanTable = stamp;
    return &kept;
}

// Per task, its lead (see KeptFlowSums::leads): the first task in `sorted`
// whose row holds the same values and whose injections (the exemption flag
// of `key`) are the same; itself when there is none. Rows are compared
// whole, bit for bit, among those alike in span, length and a few sampled
// values.
std::vector<int> TwinLeads(const TQData& data, const KeptFlowSums& kept, const std::vector<int>& key,
                           const std::vector<int>& sorted) {
    const GSFMatrix& table = data.m_network.m_gsf;
    std::vector<int> lead(sorted.size());
    struct Candidate {
        std::uint64_t alike;
        int exempt, first, last, size, place;
        bool operator<(const Candidate& o) const {
            return std::tie(alike, exempt, first, last, size, place) <
                   std::tie(o.alike, o.exempt, o.first, o.last, o.size, o.place);
        }
        bool Alike(const Candidate& o) const {
            return alike == o.alike && exempt == o.exempt && first == o.first && last == o.last && size == o.size;
        }
    };
    std::vector<Candidate> candidates(sorted.size());
    for (std::size_t place = 0; place < sorted.size(); ++place) {
        const int t = sorted[place];
        const std::size_t u = static_cast<std::size_t>(t);
        lead[u] = t;
        const int r = key[2 * u];
        const std::vector<float>& row = table.Row(r);
        const int first = kept.spanFirst[static_cast<std::size_t>(r)];
        const int last = kept.spanLast[static_cast<std::size_t>(r)];
        // Sixteen values spread over the span and the columns after it.
        std::uint64_t alike = 14695981039346656037ull;
        const int from = std::min(first, static_cast<int>(row.size()));
        const int length = static_cast<int>(row.size()) - from;
        for (int k = 0; k < 16 && length > 0; ++k) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &row[static_cast<std::size_t>(from + length * k / 16)], sizeof bits);
            alike = (alike ^ bits) * 1099511628211ull;
        }
        candidates[place] = {alike, key[2 * u + 1], first, last, static_cast<int>(row.size()), static_cast<int>(place)};
    }
    std::sort(candidates.begin(), candidates.end());
    // Within a run of alike candidates (in order of place), each takes the
    // first earlier one whose row is the same as its lead.
    std::vector<int> leadsOfRun;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (k == 0 || !candidates[k].Alike(candidates[k - 1])) leadsOfRun.clear();
        const int t = sorted[static_cast<std::size_t>(candidates[k].place)];
        const std::vector<float>& row = table.Row(key[2 * static_cast<std::size_t>(t)]);
        bool found = false;
        for (const int other : leadsOfRun) {
            const std::vector<float>& otherRow = table.Row(key[2 * static_cast<std::size_t>(other)]);
            if (std::memcmp(row.data(), otherRow.data(), row.size() * sizeof(float)) == 0) {
                lead[static_cast<std::size_t>(t)] = other;
                found = true;
                break;
            }
        }
        if (!found) leadsOfRun.push_back(t);
    }
    return lead;
}

// The visiting order of a full dispatch-flow run (see KeptFlowSums::order):
// tasks by their injections, then by the bit width of their span's length,
// then by where it starts.
const std::vector<int>& FullRunOrder(const TQData& data, KeptFlowSums& kept) {
    const std::vector<LineFlowTask>& tasks = data.m_lineWorkItems;
    std::vector<int> key(tasks.size() * 2);
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        key[2 * t] = tasks[t].row;
        key[2 * t + 1] = tasks[t].exemptIndex >= 0 ? 1 : 0;
    }
    if (kept.orderTable == kept.spanTable && key == kept.orderKey) return kept.order;
    struct Sorted {
        int exempt, width, first, position;
        bool operator<(const Sorted& o) const {
            return std::tie(exempt, width, first, position) < std::tie(o.exempt, o.width, o.first, o.position);
        }
    };
    std::vector<Sorted> sorted(tasks.size());
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        const std::size_t r = static_cast<std::size_t>(tasks[t].row);
        const int first = kept.spanFirst[r];
        const int length = std::max(0, kept.spanLast[r] - first);
        sorted[t] = {key[2 * t + 1], static_cast<int>(std::bit_width(static_cast<unsigned>(length))), first,
                     static_cast<int>(t)};
    }
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> sortedOrder(tasks.size());
    for (std::size_t t = 0; t < tasks.size(); ++t) sortedOrder[t] = sorted[t].position;
    // Each task's lead (itself when none before it in the order has its
    // row's values and injections).
    const std::vector<int> lead = TwinLeads(data, kept, key, sortedOrder);
    kept.order.clear();
    kept.order.reserve(tasks.size());
    kept.orderIndex.assign(tasks.size(), 0);
    std::vector<int> twinCount(tasks.size(), 0);
    for (const int t : sortedOrder) {
        const std::size_t u = static_cast<std::size_t>(t);
        if (lead[u] != t) {
            ++twinCount[static_cast<std::size_t>(lead[u])];
            continue;
        }
        kept.orderIndex[u] = static_cast<int>(kept.order.size());
        kept.order.push_back(t);
    }
    kept.leads = static_cast<int>(kept.order.size());
    kept.twinBegin.assign(static_cast<std::size_t>(kept.leads) + 1, kept.leads);
    for (int p = 0; p < kept.leads; ++p) {
        const std::size_t u = static_cast<std::size_t>(p);
        kept.twinBegin[u + 1] = kept.twinBegin[u] + twinCount[static_cast<std::size_t>(kept.order[u])];
    }
    // The twins after the leads, each lead's in the order, at its lead's place
    // for the screening's reads.
    kept.order.resize(tasks.size());
    std::vector<int> next(kept.twinBegin.begin(), kept.twinBegin.end() - 1);
    for (const int t : sortedOrder) {
        const std::size_t u = static_cast<std::size_t>(t);
        if (lead[u] == t) continue;
        const int place = kept.orderIndex[static_cast<std::size_t>(lead[u])];
        kept.order[static_cast<std::size_t>(next[static_cast<std::size_t>(place)]++)] = t;
        kept.orderIndex[u] = place;
    }
    kept.orderKey = std::move(key);
    kept.orderTable = kept.spanTable;
    kept.runsOnOrder = 0;
    kept.groups.reset();
    kept.regroupings = 0;
    return kept.order;
}

// Adds to `columns` (ascending) the bus columns of the run's injections that
// are not 0, and those where a bus load or a unit (or a share of its
// distribution) injects, which the hours to come may make other than 0. A
// run that takes areas' loads as terms leaves out the bus loads of those
// areas: their columns hold the units alone (a load shed or an hour whose
// loads leave their shares takes groups made again with the column).
void AddNonZeroColumns(const TQData& data, const FlowInputs& in, std::vector<int>& columns) {
    std::vector<char> on(static_cast<std::size_t>(std::max(in.busColumns, 0)), 0);
    for (int c : columns) on[static_cast<std::size_t>(c)] = 1;
    auto mark = [&](int bus) {
        const int c = BusColumn(data, bus);
        if (c >= 0 && c < in.busColumns) on[static_cast<std::size_t>(c)] = 1;
    };
    const LoadGroupRun* areas = in.loadGroups;
    for (std::size_t k = 0; k < data.BusLoadV.size(); ++k) {
        if (areas != nullptr && k < areas->loadGroup.size()) {
            const int g = areas->loadGroup[k];
            if (g >= 0 && areas->use[static_cast<std::size_t>(g)] != 0) continue;
        }
        mark(data.BusLoadV[k].m_busPosition);
    }
    auto units = [&](const auto& list) {
        for (const Generator& g : list) {
            if (g.GenerationDistribution.empty()) mark(BusIndexOf(data, g.BusID));
            for (const GenerationDistributionItem& e : g.GenerationDistribution) {
                if (e.Type == "BUS") mark(BusIndexOf(data, e.BusID));
            }
        }
    };
    units(data.TGenV);
    units(data.HydroGenV);
    units(data.PSGenV);
    units(data.HourlyResourceV);
    units(data.EnergyStorageV);
    units(data.PHEVLoadV);
    units(data.CAESV);
    units(data.VirtualBidV);
    const std::vector<float>* vectors[2] = {in.injections, in.exemptInjections};
    for (const std::vector<float>* v : vectors) {
        if (v == nullptr) continue;
        const int n = std::min(in.busColumns, static_cast<int>(v->size()));
        for (int c = 0; c < n; ++c) {
            if ((*v)[static_cast<std::size_t>(c)] != 0.0f) on[static_cast<std::size_t>(c)] = 1;
        }
    }
    columns.clear();
    for (int c = 0; c < in.busColumns; ++c) {
        if (on[static_cast<std::size_t>(c)]) columns.push_back(c);
    }
}

// True when the groups hold every bus column the run's injections have
// other than 0.
bool GroupsHold(const FlowGroups& groups, const FlowInputs& in) {
    if (groups.busColumns != in.busColumns) return false;
    const std::vector<float>* vectors[2] = {in.injections, in.exemptInjections};
    for (const std::vector<float>* v : vectors) {
        if (v == nullptr) continue;
        const int n = std::min(in.busColumns, static_cast<int>(v->size()));
        for (int c = 0; c < n; ++c) {
            if ((*v)[static_cast<std::size_t>(c)] != 0.0f && groups.groupPlace[static_cast<std::size_t>(c)] < 0)
                return false;
        }
    }
    return true;
}

// The run's injections of the held columns, per source (see KeptFlowSums).
void HoldInjections(KeptFlowSums& kept, const FlowInputs& in) {
    const std::vector<int>& columns = kept.groups->groupColumns;
    const std::vector<float>* vectors[2] = {in.injections, in.exemptInjections};
    for (int s = 0; s < 2; ++s) {
        std::vector<float>& values = kept.heldInjections[s];
        std::vector<int>& listed = kept.heldNonZero[s];
        values.assign(columns.size(), 0.0f);
        listed.clear();
        if (vectors[s] == nullptr) continue;
        const std::vector<float>& v = *vectors[s];
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const std::size_t c = static_cast<std::size_t>(columns[j]);
            values[j] = c < v.size() ? v[c] : 0.0f;
            if (values[j] != 0.0f) listed.push_back(static_cast<int>(j));
        }
    }
}

// The rows of the whole groups of eight of the current order.
std::vector<int> GroupRows(const TQData& data, const KeptFlowSums& kept) {
    const std::vector<LineFlowTask>& tasks = data.m_lineWorkItems;
    std::vector<int> rows(static_cast<std::size_t>(kept.leads) / kBlockRows * kBlockRows);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = tasks[static_cast<std::size_t>(kept.order[i])].row;
    return rows;
}

// The groups of `rows` (GroupRows) over the held `columns` (ascending), read
// from the table of the current order on the line pool.
std::shared_ptr<FlowGroups> NewFlowGroups(TQData& data, const KeptFlowSums& kept, const FlowInputs& in,
                                          std::vector<int> rows, std::vector<int> columns) {
    auto made = std::make_shared<FlowGroups>();
    FlowGroups& groups = *made;
    groups.table = kept.orderTable;
    groups.busColumns = in.busColumns;
    groups.rows = std::move(rows);
    groups.groupColumns = std::move(columns);
    groups.groupPlace.assign(static_cast<std::size_t>(std::max(in.busColumns, 0)), -1);
    for (std::size_t j = 0; j < groups.groupColumns.size(); ++j)
        groups.groupPlace[static_cast<std::size_t>(groups.groupColumns[j])] = static_cast<int>(j);
    const std::vector<int>& held = groups.groupColumns;
    const GSFMatrix& table = std::as_const(data).m_network.m_gsf;
    const std::size_t count = groups.rows.size() / kBlockRows;
    groups.groupOffset.assign(count, 0);
    groups.groupFirst.assign(count, 0);
    groups.groupLast.assign(count, 0);
    std::size_t size = 0;
    const auto place = [&](int column) {
        return static_cast<int>(std::lower_bound(held.begin(), held.end(), column) - held.begin());
    };
    for (std::size_t g = 0; g < count; ++g) {
        const ColumnRange range = RowsRange(&kept, groups.rows.data() + g * kBlockRows, kBlockRows, in.busColumns);
        groups.groupOffset[g] = size;
        groups.groupFirst[g] = range.begin < range.end ? place(range.begin) : 0;
        groups.groupLast[g] = range.begin < range.end ? place(range.end) : 0;
        size += static_cast<std::size_t>(groups.groupLast[g] - groups.groupFirst[g]) * kBlockRows;
    }
    groups.interleaved = std::make_unique_for_overwrite<float[]>(size);
    groups.interleavedSize = size;
    data.LinePool().RunTasks(static_cast<int>(count), [&](int begin, int end) {
        for (int g = begin; g < end; ++g) {
            const std::size_t gi = static_cast<std::size_t>(g);
            float* out = groups.interleaved.get() + groups.groupOffset[gi];
            for (int k = 0; k < kBlockRows; ++k) {
                const std::vector<float>& row = table.Row(groups.rows[gi * kBlockRows + static_cast<std::size_t>(k)]);
                for (int j = groups.groupFirst[gi]; j < groups.groupLast[gi]; ++j) {
                    const std::size_t c = static_cast<std::size_t>(held[static_cast<std::size_t>(j)]);
                    out[static_cast<std::size_t>(j - groups.groupFirst[gi]) * kBlockRows + static_cast<std::size_t>(k)] =
                        c < row.size() ? row[c] : 0.0f;
                }
            }
        }
    });
    return made;
}

// The process's shelf of flow groups: every data object (the stage copies
// of a look-ahead run among them, in their own threads) takes the groups of
// its table and rows from here when some hold the columns its run needs, and
// puts here the groups it makes. The shelf only points to them: groups live
// while a data object reads them. While one object makes the groups of a
// table and rows, another that would make the same reads its rows straight
// (the same bits) and looks again at its next run, so that two never make
// the same groups at once.
class FlowGroupsShelf {
public:
    static FlowGroupsShelf& Process() {
        static FlowGroupsShelf shelf;
        return shelf;
    }

    // Groups of `table`, `busColumns` and `rows` that hold the columns `in`
    // needs; else those `make` makes (null `make`: none), put on the shelf;
    // null when none are there, or another object is making them now.
    std::shared_ptr<const FlowGroups> Take(std::uint64_t table, const FlowInputs& in, const std::vector<int>& rows,
                                           const std::function<std::shared_ptr<FlowGroups>()>& make) {
        std::list<Place>::iterator mine;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            bool making = false;
            for (auto it = m_places.begin(); it != m_places.end();) {
                std::shared_ptr<const FlowGroups> groups = it->groups.lock();
                if (!it->making && !groups) {
                    it = m_places.erase(it);
                    continue;
                }
                if (it->table == table && it->busColumns == in.busColumns) {
                    if (it->making) {
                        making = making || it->rows == rows;
                    } else if (groups->rows == rows && GroupsHold(*groups, in)) {
                        return groups;
                    }
                }
                ++it;
            }
            if (!make || making) return nullptr;
            mine = m_places.insert(m_places.end(), Place{table, in.busColumns, rows, true, {}});
        }
        std::shared_ptr<FlowGroups> made;
        try {
            made = make();
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_places.erase(mine);
            throw;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        mine->making = false;
        mine->rows.clear();
        mine->rows.shrink_to_fit();
        mine->groups = made;
        ++m_made;
        return made;
    }

    FlowGroupsTally Tally() {
        std::lock_guard<std::mutex> lock(m_mutex);
        FlowGroupsTally tally;
        tally.made = m_made;
        for (const Place& place : m_places) {
            if (const std::shared_ptr<const FlowGroups> groups = place.groups.lock()) {
                ++tally.alive;
                tally.bytes += groups->Bytes();
            }
        }
        return tally;
    }

private:
    struct Place {
        std::uint64_t table = 0;
        int busColumns = -1;
        std::vector<int> rows;  // while making
        bool making = false;
        std::weak_ptr<const FlowGroups> groups;
    };
    std::mutex m_mutex;
    std::list<Place> m_places;
    std::uint64_t m_made = 0;
};

// The interleaved groups of the current order (see KeptFlowSums) for a full
// run: kept while they hold the columns the run's injections use, else taken
// from the shelf, or made on the fourth full run that meets the order (and
// again for a run whose injections reach a column they leave out). True when
// the run reads them, with its injections of the held columns. AVX2 only.
bool MakeGroups(TQData& data, KeptFlowSums& kept, const FlowInputs& in) {
#if defined(TQ_FLOW_AVX2)
    if (!CpuHasAvx2()) return false;
    if (kept.groups && GroupsHold(*kept.groups, in)) {
        HoldInjections(kept, in);
        return true;
    }
    std::function<std::shared_ptr<FlowGroups>()> make;
    std::vector<int> rows = GroupRows(data, kept);
    if (kept.groups) {
        // Every column once the held ones have grown too often.
        constexpr int kMaxRegroupings = 8;
        make = [&]() {
            std::vector<int> columns;
            if (kept.groups->busColumns == in.busColumns) columns = kept.groups->groupColumns;
            if (++kept.regroupings > kMaxRegroupings) {
                columns.resize(static_cast<std::size_t>(std::max(in.busColumns, 0)));
                for (int c = 0; c < in.busColumns; ++c) columns[static_cast<std::size_t>(c)] = c;
            }
            AddNonZeroColumns(data, in, columns);
            return NewFlowGroups(data, kept, in, rows, std::move(columns));
        };
    } else {
        // A table that changes every hour or so is not copied: a few runs first.
        constexpr int kRunsBeforeGroups = 4;
        if (++kept.runsOnOrder >= kRunsBeforeGroups) {
            make = [&]() {
                std::vector<int> columns;
                AddNonZeroColumns(data, in, columns);
                return NewFlowGroups(data, kept, in, rows, std::move(columns));
            };
        }
    }
    std::shared_ptr<const FlowGroups> groups = FlowGroupsShelf::Process().Take(kept.orderTable, in, rows, make);
    if (!groups) return false;
    kept.groups = std::move(groups);
    HoldInjections(kept, in);
    return true;
#else
    (void)data;
    (void)kept;
    (void)in;
    return false;
#endif
}

// The hour's areas whose bus loads keep their shares (see LoadGroupRun):
// found again only when what they are found from changed. Their factors are
// made for the rows of `tasks` (the listed positions; null: every task) that
// have none yet. With `shedColumns`, the columns of the loads with shed
// load go there (in bus-load order).
void FindAreas(TQData& data, const FlowInputs& in, const std::vector<LineFlowTask>& tasks,
               const std::vector<int>* positions, std::vector<int>* shedColumns) {
    LoadGroupRun& run = KeptSums(data).loadGroups;
    const DispatchRecords& dr = data.m_dispatchRecords;
    const int busColumns = std::min(in.busColumns, static_cast<int>(in.injections->size()));
    const std::size_t count = std::min({static_cast<std::size_t>(std::max(data.m_busLoadCount, 0)),
                                        data.BusLoadV.size(), dr.m_busLoads.size()});
    const std::size_t hour = static_cast<std::size_t>(std::clamp(data.m_hour, 1, 24) - 1);
    bool same = run.found && run.loadColumn.size() == count;
    run.loadColumn.resize(count);
    run.loadGroup.resize(count);
    run.reference[0].resize(count);
    run.reference[1].resize(count);
    run.loads.resize(count);
    // The values are compared as bits: a load of another sign of 0 or a NaN
    // of other bits finds the areas again.
    auto take = [&same](auto& slot, auto value) {
        if (std::memcmp(&slot, &value, sizeof value) != 0) {
            slot = value;
            same = false;
        }
    };
    // The loads' columns and areas belong to the network of the table: read
    // again for another table, bus records or bus loads.
    const std::uint64_t columnKey[6] = {std::as_const(data).m_network.m_gsf.Stamp(),
                                        reinterpret_cast<std::uintptr_t>(data.BusV.data()),
                                        data.BusV.size(),
                                        reinterpret_cast<std::uintptr_t>(data.BusLoadV.data()),
                                        count,
                                        static_cast<std::uint64_t>(busColumns)};
    if (!same || !std::equal(columnKey, columnKey + 6, run.columnKey)) {
        std::copy(columnKey, columnKey + 6, run.columnKey);
        for (std::size_t k = 0; k < count; ++k) {
            const BusLoad& load = data.BusLoadV[k];
            int column = BusColumn(data, load.m_busPosition);
            if (column >= busColumns) column = -1;
            take(run.loadColumn[k], column);
            take(run.loadGroup[k], column >= 0 && load.m_loadAreaPosition >= 0 ? load.m_loadAreaPosition : -1);
        }
    }
    if (shedColumns != nullptr) shedColumns->clear();
    for (std::size_t k = 0; k < count; ++k) {
        const BusLoadDispatch& l = dr.m_busLoads[k];
        take(run.reference[0][k], l.m_areaShare);
        take(run.reference[1][k], l.m_dayLoad[0]);
        take(run.loads[k], l.m_dayLoad[hour]);
        if (shedColumns != nullptr && l.m_shedLoad != 0.0f && run.loadColumn[k] >= 0)
            shedColumns->push_back(run.loadColumn[k]);
    }
    if (!same) {
        for (int set = 0; set < 2; ++set) {
            if (!run.shares[set].MadeFrom(run.loadColumn, run.loadGroup, run.reference[set]))
                run.shares[set].Make(run.loadColumn, run.loadGroup, run.reference[set]);
        }
        const int groups = run.shares[0].GroupCount();
        run.areas = 0;
        run.use.assign(static_cast<std::size_t>(groups), 0);
        run.levels.assign(static_cast<std::size_t>(groups), 0.0);
        run.inUse[0] = run.inUse[1] = false;
        for (int g = 0; g < groups; ++g) {
            for (int set = 0; set < 2; ++set) {
                double total = 0.0;
                if (!run.shares[set].Fits(g, run.loads, total)) continue;
                run.use[static_cast<std::size_t>(g)] = static_cast<std::uint8_t>(1 + set);
                run.levels[static_cast<std::size_t>(g)] = -total;
                run.inUse[set] = true;
                ++run.areas;
                break;
            }
        }
        run.found = true;
        run.termMade.clear();
        // The columns of the taken loads.
        std::vector<int> place(static_cast<std::size_t>(std::max(busColumns, 0)), -1);
        std::vector<LoadGroupRun::TakenColumn> columns;
        for (std::size_t k = 0; k < count; ++k) {
            const int g = run.loadGroup[k];
            const int c = run.loadColumn[k];
            if (c < 0 || g < 0 || run.use[static_cast<std::size_t>(g)] == 0) continue;
            if (place[static_cast<std::size_t>(c)] < 0) {
                place[static_cast<std::size_t>(c)] = static_cast<int>(columns.size());
                columns.emplace_back().column = c;
            }
        }
        for (std::size_t k = 0; k < count; ++k) {
            const int c = run.loadColumn[k];
            if (c < 0 || place[static_cast<std::size_t>(c)] < 0) continue;
            LoadGroupRun::TakenColumn& column = columns[static_cast<std::size_t>(place[static_cast<std::size_t>(c)])];
            column.bus = data.BusLoadV[k].m_busPosition;
            column.loads += 0.0 - double(run.loads[k]);
            const int g = run.loadGroup[k];
            if (g >= 0 && run.use[static_cast<std::size_t>(g)] != 0) column.taken += double(run.loads[k]);
            else column.allTaken = false;
        }
        std::sort(columns.begin(), columns.end(),
                  [](const LoadGroupRun::TakenColumn& a, const LoadGroupRun::TakenColumn& b) { return a.column < b.column; });
        run.takenColumns = std::move(columns);
    }
    if (run.areas == 0) return;

    // The area factors of the rows the tasks read, made once per table and
    // shares, and their area terms, made once per hour's areas as well: the
    // rows without terms are those to look at.
    const GSFMatrix& table = std::as_const(data).m_network.m_gsf;
    const int groups = run.shares[0].GroupCount();
    for (int set = 0; set < 2; ++set) {
        if (run.inUse[set]) run.factors[set].Use(table.Stamp(), table.RowCount(), run.shares[set].Generation(), groups);
    }
    const std::uint64_t key[3] = {table.Stamp(), run.shares[0].Generation(), run.shares[1].Generation()};
    if (!std::equal(key, key + 3, run.termKey) || run.termMade.size() != static_cast<std::size_t>(table.RowCount())) {
        std::copy(key, key + 3, run.termKey);
        run.termMade.assign(static_cast<std::size_t>(table.RowCount()), 0);
        run.rowTerms.assign(static_cast<std::size_t>(table.RowCount()), 0.0);
    }
    std::vector<int> missing;
    const std::size_t listed = positions != nullptr ? positions->size() : tasks.size();
    for (std::size_t i = 0; i < listed; ++i) {
        const std::size_t t = positions != nullptr ? static_cast<std::size_t>((*positions)[i]) : i;
        const int r = tasks[t].row;
        if (r >= 0 && r < table.RowCount() && run.termMade[static_cast<std::size_t>(r)] == 0) {
            run.termMade[static_cast<std::size_t>(r)] = 1;
            missing.push_back(r);
        }
    }
    if (missing.empty()) return;
    for (int set = 0; set < 2; ++set) {
        if (!run.inUse[set]) continue;
        LoadGroupFactors& factors = run.factors[set];
        std::vector<int> lacking;
        for (const int r : missing) {
            if (!factors.Made(r)) lacking.push_back(r);
        }
        const LoadGroupShares& shares = run.shares[set];
        data.LinePool().RunTasks(static_cast<int>(lacking.size()), [&](int begin, int end) {
            for (int i = begin; i < end; ++i) factors.Make(table, shares, lacking[static_cast<std::size_t>(i)]);
        });
    }
    data.LinePool().RunTasks(static_cast<int>(missing.size()), [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const int r = missing[static_cast<std::size_t>(i)];
            run.rowTerms[static_cast<std::size_t>(r)] = AreaTerms(run, r);
        }
    });
}

// The inputs of a flow run with the loads of the areas whose bus loads keep
// their shares this hour taken as one term each (see
// FlowInputs::busLoadsByArea), written to `out`; `in` itself when no area is
// taken (the bus columns hold every load, as before) or the run sums
// exempted injections as well. A dispatch run's bus columns hold the loads
// less their shed load; a base-line run's hold the loads alone.
const FlowInputs& GroupedInputs(TQData& data, const FlowInputs& in, FlowInputs& out, bool baseLine,
                                const std::vector<LineFlowTask>& tasks, const std::vector<int>* positions = nullptr) {
    if (!in.busLoadsByArea || in.injections == nullptr || in.exemptInjections != nullptr) return in;
    LoadGroupColumns& own = baseLine ? KeptSums(data).baseLineColumns : KeptSums(data).dispatchColumns;
    FindAreas(data, in, tasks, positions, baseLine ? nullptr : &own.shedColumns);
    const LoadGroupRun& run = KeptSums(data).loadGroups;
    if (run.areas == 0) return in;
    const DispatchRecords& dr = data.m_dispatchRecords;
    const std::vector<float>& inj = *in.injections;
    const int busColumns = std::min(in.busColumns, static_cast<int>(inj.size()));

    // The bus columns without the taken loads. A column holding nothing but
    // taken loads without shed is 0; any other takes its loads back. A
    // dispatch run's columns with shed load first.
    if (baseLine) own.shedColumns.clear();
    std::sort(own.shedColumns.begin(), own.shedColumns.end());
    own.injections = inj;
    std::size_t shedAt = 0;
    for (const LoadGroupRun::TakenColumn& column : run.takenColumns) {
        const std::size_t c = static_cast<std::size_t>(column.column);
        while (shedAt < own.shedColumns.size() && own.shedColumns[shedAt] < column.column) ++shedAt;
        const bool shed = shedAt < own.shedColumns.size() && own.shedColumns[shedAt] == column.column;
        float& value = own.injections[c];
        if (column.allTaken && !shed && value == static_cast<float>(column.loads)) {
            value = 0.0f;
        } else {
            // A dispatch run: from the bus's injection before its rounding
            // where the column is that injection (then the same bits hour
            // after hour while the units stay, for the screening), else from
            // the column.
            const int b = column.bus;
            const bool known = !baseLine && b >= 0 && static_cast<std::size_t>(b) < dr.m_busInjection.size() &&
                               static_cast<float>(dr.m_busInjection[static_cast<std::size_t>(b)]) == value;
            value = static_cast<float>(
                (known ? dr.m_busInjection[static_cast<std::size_t>(b)] : double(value)) + column.taken);
        }
    }
    // The columns other than 0: those of the run's list and the taken ones.
    own.nonZero.clear();
    auto keep = [&own](int c) {
        if (own.injections[static_cast<std::size_t>(c)] != 0.0f) own.nonZero.push_back(c);
    };
    if (in.busNonZero == nullptr) {
        for (int c = 0; c < busColumns; ++c) keep(c);
    } else {
        const std::vector<int>& listed = *in.busNonZero;
        std::size_t i = 0, j = 0;
        while (i < listed.size() || j < run.takenColumns.size()) {
            const int a = i < listed.size() ? listed[i] : std::numeric_limits<int>::max();
            const int t = j < run.takenColumns.size() ? run.takenColumns[j].column : std::numeric_limits<int>::max();
            const int c = std::min(a, t);
            if (c >= busColumns) break;
            keep(c);
            if (a == c) ++i;
            if (t == c) ++j;
        }
    }

    out = in;
    out.busLoadsByArea = false;
    out.injections = &own.injections;
    out.busNonZero = &own.nonZero;
    out.loadGroups = &run;
    return out;
}

}  // namespace

const void* FlowGroupsOf(const TQData& data) {
    return data.m_keptFlowSums ? static_cast<const void*>(data.m_keptFlowSums->groups.get()) : nullptr;
}

FlowGroupsTally FlowGroupsInProcess() { return FlowGroupsShelf::Process().Tally(); }

LoadGroupUse LoadGroupsOfLastRun(const TQData& data) {
    LoadGroupUse use;
    if (!data.m_keptFlowSums) return use;
    const LoadGroupRun& run = data.m_keptFlowSums->loadGroups;
    use.areas = run.areas;
    for (int set = 0; set < 2; ++set) {
        if (!run.inUse[set]) continue;
        for (int r = 0; r < run.factors[set].RowCount(); ++r) use.rowsWithFactors += run.factors[set].Made(r) ? 1 : 0;
    }
    return use;
}

namespace {

// `count` tasks of `list` as dispatch flows on the line pool.
// A short list of long rows is shared out as a list of kSharedList (a pool
// keeps a shorter one on its owner): its blocks of kBlockRows positions (rows
// summed side by side) spread evenly over it, the other places doing
// nothing.
// With `twins`, the list is the leads of spans->order, their twins run with them.
void RunDispatchFlows(TQData& data, const FlowInputs& in, const TaskList& list, int count, KeptFlowSums* kept,
                      const KeptFlowSums* spans, bool grouped = false, bool twins = false) {
    constexpr int kSharedList = 256;
    constexpr long long kLongListTerms = 1LL << 17;
    const bool share = !grouped && count > 1 && count < kSharedList &&
                       static_cast<long long>(count) * std::max(in.busColumns, 0) >= kLongListTerms;
    auto run = [&](int begin, int end) {
        RunFlowBlock(
            data, in, list, begin, end, true, kept, spans,
            [&](const LineFlowTask& task, const double* busSum) { DispatchFlow(data, in, task, busSum); }, grouped,
            twins);
    };
    if (grouped) {
        // Whole groups of eight: each run of the pool takes the groups that
        // start in it (a group split between two runs would be read twice).
        data.LinePool().RunTasks(count, [&](int begin, int end) {
            const int from = (begin + kBlockRows - 1) / kBlockRows * kBlockRows;
            const int to = std::min(count, (end + kBlockRows - 1) / kBlockRows * kBlockRows);
            if (from < to) run(from, to);
        });
        return;
    }
    if (!share) {
        data.LinePool().RunTasks(count, run);
        return;
    }
    // Block b at place b x kSharedList / blocks: at most one block per place.
    const int blocks = (count + kBlockRows - 1) / kBlockRows;
    data.LinePool().RunTasks(kSharedList, [&](int begin, int end) {
        for (int place = begin; place < end; ++place) {
            const int b = (place * blocks + kSharedList - 1) / kSharedList;
            if (b >= blocks || b * kSharedList / blocks != place) continue;
            run(b * kBlockRows, std::min(count, (b + 1) * kBlockRows));
        }
    });
}

// `count` tasks of `list` as base-line flows on the dynamic line pool.
void RunBaseLineFlows(TQData& data, const FlowInputs& in, const TaskList& list, int count,
                      const KeptFlowSums* spans) {
    data.DynLinePool().RunTasks(count, [&](int begin, int end) {
        RunFlowBlock(data, in, list, begin, end, false, nullptr, spans,
                     [&](const LineFlowTask& task, const double* busSum) { BaseLineFlow(data, in, task, busSum); });
    });
}

}  // namespace

void CalcDispatchFlow(const TQData& data, const FlowInputs& in, const LineFlowTask& task) {
    DispatchFlow(data, in, task, nullptr);
}

void CalcBaseLineFlow(const TQData& data, const FlowInputs& in, const LineFlowTask& task) {
    BaseLineFlow(data, in, task, nullptr);
}

int RunDispatchFlowPool(TQData& data, const FlowInputs& given, bool keep) {
    FlowInputs byArea;
    const FlowInputs& in = GroupedInputs(data, given, byArea, false, data.m_lineWorkItems);
    const std::vector<LineFlowTask>& tasks = data.m_lineWorkItems;
    KeptFlowSums* kept = nullptr;
    if (keep) {
        kept = &KeptSums(data);
        kept->valid = false;
        kept->screenings = 0;
        kept->entries.assign(tasks.size(), KeptFlowSums::Entry{});
        const std::vector<float>* vectors[2] = {in.injections, in.exemptInjections};
        for (int v = 0; v < 2; ++v) {
            kept->hasInjections[v] = vectors[v] != nullptr;
            if (vectors[v] != nullptr) kept->injections[v] = *vectors[v];
            else kept->injections[v].clear();
        }
    }
    const KeptFlowSums* spans = Spans(data, in);
    const TaskList list{tasks, spans != nullptr ? FullRunOrder(data, KeptSums(data)).data() : nullptr};
    const bool grouped = spans != nullptr && MakeGroups(data, KeptSums(data), in);
    // In the order, the leads with their twins.
    const int count = spans != nullptr ? spans->leads : static_cast<int>(tasks.size());
    RunDispatchFlows(data, in, list, count, kept, spans, grouped, spans != nullptr);
    if (kept != nullptr) {
        kept->table = std::as_const(data).m_network.m_gsf.Stamp();
        kept->busColumns = in.busColumns;
        kept->valid = true;
    }
    return 0;
}

// Every task's flow exactly, after a screening of the same injections: a task
// whose screening proved its flow exact keeps it, the others are summed, and
// their sums kept for the next screening as after a full kept run.
int FinishScreenedFlows(TQData& data, const FlowInputs& given) {
    FlowInputs byArea;
    const FlowInputs& in = GroupedInputs(data, given, byArea, false, data.m_lineWorkItems);
    const std::vector<LineFlowTask>& tasks = data.m_lineWorkItems;
    if (!data.m_keptFlowSums || !KeptFor(*data.m_keptFlowSums, data, in, tasks.size())) {
        return RunDispatchFlowPool(data, in, true);
    }
    KeptFlowSums& kept = *data.m_keptFlowSums;
    const KeptFlowSums* spans = Spans(data, in);
    const std::vector<int>* order = spans != nullptr ? &FullRunOrder(data, kept) : nullptr;
    std::vector<int> summed;
    summed.reserve(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const int t = order != nullptr ? (*order)[i] : static_cast<int>(i);
        if (kept.entries[static_cast<std::size_t>(t)].exactAt != kept.screenings) summed.push_back(t);
    }
    const TaskList list{tasks, summed.data()};
    RunDispatchFlows(data, in, list, static_cast<int>(summed.size()), &kept, spans);
    return 0;
}

int RunDispatchFlowTasks(TQData& data, const FlowInputs& given, const std::vector<int>& positions) {
    if (positions.empty()) return 0;
    FlowInputs byArea;
    const FlowInputs& in = GroupedInputs(data, given, byArea, false, data.m_lineWorkItems, &positions);
    const KeptFlowSums* spans = Spans(data, in);
    const TaskList list{data.m_lineWorkItems, positions.data()};
    RunDispatchFlows(data, in, list, static_cast<int>(positions.size()), nullptr, spans);
    return 0;
}

namespace {

// A screening reads the rows' entries of this many first changed columns of
// each source gathered from the groups.
constexpr int kMostGathered = 8;

// The grouped entries of the first changed columns of each source (see
// KeptFlowSums::gatheredEntries); with null `groups`, none.
void GatherChangedColumns(KeptFlowSums& kept, const FlowGroups* groups, const std::vector<int>* changed) {
    kept.gatheredPlaces = 0;
    kept.gatheredCount[0] = kept.gatheredCount[1] = 0;
    if (groups == nullptr) return;
    const std::size_t count = groups->groupOffset.size();
    const std::size_t places = count * kBlockRows;
    // The leading columns of each list that the groups hold.
    int total = 0;
    for (int s = 0; s < 2; ++s) {
        kept.gatheredFirst[s] = total;
        int n = 0;
        for (const int c : changed[s]) {
            if (n == kMostGathered || c >= groups->busColumns || groups->groupPlace[static_cast<std::size_t>(c)] < 0) break;
            ++n;
        }
        kept.gatheredCount[s] = n;
        total += n;
    }
    if (total == 0) return;
    kept.gatheredEntries.resize(static_cast<std::size_t>(total) * places);
    for (int s = 0; s < 2; ++s) {
        for (int k = 0; k < kept.gatheredCount[s]; ++k) {
            const int held = groups->groupPlace[static_cast<std::size_t>(changed[s][static_cast<std::size_t>(k)])];
            float* out = kept.gatheredEntries.data() + static_cast<std::size_t>(kept.gatheredFirst[s] + k) * places;
            for (std::size_t g = 0; g < count; ++g) {
                // A column outside a group's span is outside each of its rows'
                // spans: never read there.
                if (held < groups->groupFirst[g] || held >= groups->groupLast[g]) continue;
                const float* cell = groups->interleaved.get() + groups->groupOffset[g] +
                                    static_cast<std::size_t>(held - groups->groupFirst[g]) * kBlockRows;
                std::memcpy(out + g * kBlockRows, cell, kBlockRows * sizeof(float));
            }
        }
    }
    kept.gatheredPlaces = static_cast<int>(places);
}

}  // namespace

bool ScreenDispatchFlowPool(TQData& data, const FlowInputs& given, const std::vector<int>& positions,
                            std::vector<float>& low, std::vector<float>& high) {
    FlowInputs byArea;
    const FlowInputs& in = GroupedInputs(data, given, byArea, false, data.m_lineWorkItems, &positions);
    const std::vector<LineFlowTask>& tasks = data.m_lineWorkItems;
    if (!data.m_keptFlowSums || !KeptFor(*data.m_keptFlowSums, data, in, tasks.size())) return false;
    KeptFlowSums& kept = *data.m_keptFlowSums;
    // Past a quarter of the bus columns changed, the exact sums cost little
    // more. A run that takes the areas' loads as terms sums few columns (the
    // units'), eight rows at a time along its grouped copy, where a changed
    // column past the gathered ones costs each row a read of its own: past a
    // 64th of those changed (at least the gathered ones), the exact sums cost
    // less (measured on ACTIVSg10k).
    const int summed = in.busNonZero != nullptr ? static_cast<int>(in.busNonZero->size()) : in.busColumns;
    const int limit = in.loadGroups != nullptr ? std::max(kMostGathered, std::min(in.busColumns, summed) / 64)
                                               : std::max(1, in.busColumns / 4);
    std::vector<int> changed[2];
    const std::vector<float>* vectors[2] = {in.injections, in.exemptInjections};
    bool usable[2] = {false, false};
    for (int v = 0; v < 2; ++v) {
        if (vectors[v] == nullptr || !kept.hasInjections[v]) continue;
        usable[v] = ChangedColumns(kept.injections[v], *vectors[v], in.busColumns, limit, changed[v]);
        if (!usable[v]) changed[v].clear();
        if (!usable[v] && v == 0) return false;
    }
    // Terms outside a row's span are 0 before and now while both injections
    // are finite (the unchanged columns are the current ones).
    const KeptFlowSums* spans = Spans(data, in);
    for (int v = 0; v < 2 && spans != nullptr; ++v) {
        for (int c : changed[v]) {
            if (!std::isfinite(kept.injections[v][static_cast<std::size_t>(c)])) spans = nullptr;
        }
    }
    // The interleaved groups, where they belong to this table and order.
    const FlowGroups* groups = spans != nullptr && kept.groups && kept.orderTable == kept.spanTable &&
                                       kept.orderIndex.size() == tasks.size() &&
                                       kept.orderKey.size() == 2 * tasks.size()
                                   ? kept.groups.get()
                                   : nullptr;
    ++kept.screenings;
    GatherChangedColumns(kept, groups, changed);
    low.assign(tasks.size(), 0.0f);
    high.assign(tasks.size(), 0.0f);
    data.LinePool().RunTasks(static_cast<int>(positions.size()), [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const std::size_t t = static_cast<std::size_t>(positions[static_cast<std::size_t>(i)]);
            const LineFlowTask& task = tasks[t];
            KeptFlowSums::Entry& e = kept.entries[t];
            float lo = 0.0f, hi = 0.0f;
            if (e.source < 0 || !usable[e.source] ||
                !FlowBounds(data, in, t, task, kept, spans, groups, e, changed, lo, hi)) {
                e.source = -1;
                lo = hi = ExactDispatchFlow(data, in, task, spans);
            } else if (std::memcmp(&lo, &hi, sizeof lo) == 0) {
                // Bounds of the same bits: the flow is these bits.
                e.exactAt = kept.screenings;
            }
            low[t] = lo;
            high[t] = hi;
            *task.result = lo;
        }
    });
    // The next screening counts its changes from these injections.
    for (int v = 0; v < 2; ++v) {
        if (usable[v]) kept.injections[v] = *vectors[v];
        else kept.hasInjections[v] = false;
    }
    return true;
}

bool ShiftFactorRowSpan(const TQData& data, int row, int& first, int& last) {
    const KeptFlowSums* kept = data.m_keptFlowSums.get();
    if (kept == nullptr || row < 0 || static_cast<std::size_t>(row) >= kept->spanFirst.size() ||
        kept->spanTable != data.m_network.m_gsf.Stamp())
        return false;
    first = kept->spanFirst[static_cast<std::size_t>(row)];
    last = kept->spanLast[static_cast<std::size_t>(row)];
    return true;
}

bool ShiftFactorRowFinite(TQData& data, int row) {
    const GSFMatrix& table = std::as_const(data).m_network.m_gsf;
    if (row < 0 || row >= table.RowCount()) return false;
    KeptFlowSums& kept = KeptSums(data);
    const std::uint64_t stamp = table.Stamp();
    if (kept.finiteTable != stamp || kept.rowFinite.size() != static_cast<std::size_t>(table.RowCount())) {
        kept.rowFinite.assign(static_cast<std::size_t>(table.RowCount()), 0);
        kept.finiteTable = stamp;
    }
    std::uint8_t& known = kept.rowFinite[static_cast<std::size_t>(row)];
    if (known == 0) {
        // Without a branch per entry: a not-finite entry has every exponent bit set.
        constexpr std::uint32_t kExponent = 0x7f800000u;
        std::uint32_t all = 0;
        for (const float v : table.Row(row)) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            all |= (bits & kExponent) == kExponent ? 1u : 0u;
        }
        known = all == 0 ? 1 : 2;
    }
    return known == 1;
}

int RunBaseLineFlowTasks(TQData& data, const FlowInputs& given, const std::vector<LineFlowTask>& tasks,
                         const std::vector<int>& positions) {
    FlowInputs byArea;
    const FlowInputs& in =
        positions.empty() ? given : GroupedInputs(data, given, byArea, true, tasks, &positions);
    const KeptFlowSums* spans = positions.empty() ? nullptr : Spans(data, in);
    const TaskList list{tasks, positions.data()};
    RunBaseLineFlows(data, in, list, static_cast<int>(positions.size()), spans);
    return 0;
}

int RunBaseLineFlowPool(TQData& data, const FlowInputs& given) {
    const std::vector<LineFlowTask>& tasks = data.m_dynLineWorkItems;
    FlowInputs byArea;
    const FlowInputs& in = tasks.empty() ? given : GroupedInputs(data, given, byArea, true, tasks);
    const KeptFlowSums* spans = tasks.empty() ? nullptr : Spans(data, in);
    const TaskList list{tasks};
    RunBaseLineFlows(data, in, list, static_cast<int>(tasks.size()), spans);
    return 0;
}
