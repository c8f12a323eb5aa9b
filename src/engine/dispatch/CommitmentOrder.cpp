// Thermal commitment order: order costs with a unique tie-break, and the order
// of each area's, region's and combined area/region's thermal units.
#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/SortHelpers.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/dispatch/TieBreakSort.h"

namespace {

// 10^|n| by repeated squaring from 10.
double PowerOfTen(int n) {
    unsigned e = unsigned(n < 0 ? -n : n);
    double result = 1.0, base = 10.0;
    while (e != 0) {
        if (e & 1u) result *= base;
        base *= base;
        e >>= 1u;
    }
    return result;
}

// True when `order` holds each of 0..count-1 once.
bool IsPermutation(const std::vector<int>& order, std::size_t count, std::vector<unsigned char>& seen) {
    if (order.size() != count) return false;
    seen.assign(count, 0);
    for (int p : order) {
        if (p < 0 || std::size_t(p) >= count || seen[std::size_t(p)] != 0) return false;
        seen[std::size_t(p)] = 1;
    }
    return true;
}

// Insertion sort of the permutation `order` by `before` (a strict total
// order on positions), which the hours' orders mostly keep from one hour to
// the next. False, with `order` in no particular order, when it took more
// than a few moves per entry: the caller sorts another way.
template <class Before>
bool InsertionSortFrom(std::vector<int>& order, Before before) {
    const std::size_t count = order.size();
    std::size_t budget = 8 * count + 64;
    for (std::size_t k = 1; k < count; ++k) {
        const int p = order[k];
        std::size_t j = k;
        while (j > 0 && before(p, order[j - 1])) {
            order[j] = order[j - 1];
            --j;
            if (budget-- == 0) return false;
        }
        order[j] = p;
    }
    return true;
}

// Each zone's thermal units in ascending order cost (as float), as positions
// in its list. Distinct costs have one sorted order, which the last order
// sorted again reaches in a few moves; costs with a tie or a NaN go through
// the index quicksort, whose order among equal keys is its own.
void SortZoneOrders(std::vector<ZoneDispatch>& zones, const TQData& data) {
    std::vector<float> values;
    std::vector<int> positions;
    std::vector<unsigned char> seen;
    for (auto& z : zones) {
        const PlantIndexList& list = z.m_plants.m_thermalPlants;
        if (list.m_count < 1) continue;
        const std::size_t count = std::size_t(list.m_count);
        values.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            values[k] = float(data.m_dispatchRecords.m_thermal[std::size_t(list.m_units[k])].m_orderCost);
        }
        std::vector<int>& order = z.m_plants.m_thermalOrder;
        if (IsPermutation(order, count, seen) &&
            InsertionSortFrom(order, [&](int a, int b) { return values[std::size_t(a)] < values[std::size_t(b)]; })) {
            bool distinct = !std::isnan(values[std::size_t(order[0])]);
            for (std::size_t k = 1; k < count && distinct; ++k) {
                distinct = values[std::size_t(order[k - 1])] < values[std::size_t(order[k])];
            }
            if (distinct) continue;
        }
        positions.resize(count);
        for (std::size_t k = 0; k < count; ++k) positions[k] = int(k);
        if (count > 1) QuickSortWithIndex(values.data(), 0, int(count) - 1, positions.data());
        order.assign(positions.begin(), positions.end());
    }
}

// `value` rounded half away from zero at 10^-n, with p = 10^|n|: scaled by
// 10^n (for n < 0 the double 1/p), rounded, and divided by the same scale.
double RoundWithPower(double value, int n, double p) {
    const double scale = n < 0 ? 1.0 / p : p;
    const double x = value * scale;
    const double r = x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
    return r / scale;
}

}  // namespace

double RoundToDigits(double value, int n) { return RoundWithPower(value, n, PowerOfTen(n)); }

double RoundToDigits(float value, int n) { return RoundToDigits(double(value), n); }

namespace {

using IndexValue = std::pair<int, double>;

// The pairs (position, value rounded at 10^-n) of `values` in ascending
// value, equal values in position order. With `likely` (a permutation of the
// positions, such as the last hour's order) and no NaN the order is the one
// total order of (value, position), which an insertion sort from `likely`
// reaches in a few moves; otherwise a stable sort from position order.
void SortedPairs(const std::vector<double>& values, int n, const std::vector<int>* likely,
                 std::vector<IndexValue>& pairs) {
    const std::size_t count = values.size();
    const double p = PowerOfTen(n);
    thread_local std::vector<double> rounded;
    thread_local std::vector<int> order;
    thread_local std::vector<unsigned char> seen;
    if (likely != nullptr && IsPermutation(*likely, count, seen)) {
        rounded.resize(count);
        bool numbers = true;
        for (std::size_t i = 0; i < count; ++i) {
            rounded[i] = RoundWithPower(values[i], n, p);
            numbers = numbers && !std::isnan(rounded[i]);
        }
        order = *likely;
        if (numbers && InsertionSortFrom(order, [&](int a, int b) {
                const double va = rounded[std::size_t(a)], vb = rounded[std::size_t(b)];
                return va < vb || (!(vb < va) && a < b);
            })) {
            pairs.resize(count);
            for (std::size_t k = 0; k < count; ++k) pairs[k] = {order[k], rounded[std::size_t(order[k])]};
            return;
        }
    }
    pairs.resize(count);
    for (std::size_t i = 0; i < count; ++i) pairs[i] = {int(i), RoundWithPower(values[i], n, p)};
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const IndexValue& a, const IndexValue& b) { return a.second < b.second; });
}

}  // namespace

void SortIndicesWithTieBreakFrom(std::vector<double>& values, std::vector<int>& indices, int n,
                                 const std::vector<int>* likely) {
    const std::size_t count = values.size();
    // The sort runs several times an hour: each thread keeps its pairs.
    thread_local std::vector<IndexValue> pairs;
    SortedPairs(values, n, likely, pairs);
    const double step = n < 0 ? PowerOfTen(n) : 1.0 / PowerOfTen(n);
    indices.resize(count);
    double offset = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        offset += step;
        indices[k] = pairs[k].first;
        values[k] = pairs[k].second + offset;
        if (k + 1 < count && pairs[k + 1].second - pairs[k].second > offset) offset = 0.0;
    }
}

void SortIndicesWithTieBreak(std::vector<double>& values, std::vector<int>& indices, int n) {
    SortIndicesWithTieBreakFrom(values, indices, n, nullptr);
}

namespace {

// The class the year's look-ahead set-up gave the clock's hour (hours past
// 24 fall in the following days); 0 when the hour is not classed.
int LookAheadHourClass(const TQData& data) {
    if (data.m_month < 1 || data.m_month > 12 || data.m_hour < 1) return 0;
    const long hourOfYear = long(DayOfYear(data.m_year, data.m_month, data.m_day) - 1) * 24 + (data.m_hour - 1);
    const std::size_t day = std::size_t(hourOfYear / 24);
    if (hourOfYear < 0 || day >= data.m_hourClass.size()) return 0;
    return data.m_hourClass[day][std::size_t(hourOfYear % 24)];
}

}  // namespace

int ConstructCommitmentOrder(TQData& data) {
    try {
        const TQControl& c = data.TQControl;
        DispatchRecords& dr = data.m_dispatchRecords;
        const int count = data.m_thermalCount;
        // Hour class of the look-ahead logic (0: unclassed hours).
        const int hourClass = LookAheadHourClass(data);
        std::vector<double> first, second;
        std::vector<int> order;
        try {
            first.resize(std::size_t(count));
            second.resize(std::size_t(count));
            order.resize(std::size_t(count));
        } catch (const std::bad_alloc&) {
            LogError("Memory allocation error for in constructing commitment order");
            return 1;
        }
        for (int i = 0; i < count; ++i) {
            const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
            const double m = t.m_firstSegmentCost;
            double cost = m;
            const bool lookAheadStage = c.m_lookAheadLogic && c.m_passType == 3;
            // The look-ahead terms and the whole-number multiples of the
            // start-up adder are single precision, as the unit's fields are.
            if (lookAheadStage) cost = double(t.m_lookAheadFLAC1 + t.m_lookAheadCostAdder);
            double g = 0.0;
            if (t.m_prevStatus <= 0) {
                const float a = t.m_startupCostAdder;
                if (!c.m_lookAheadLogic || c.m_passType < 3 || hourClass == 1) {
                    g = a;
                } else if (hourClass == 2) {
                    if (t.m_loadType == 1) {
                        g = double(30.0f * a);
                    } else {
                        g = double(a) * (t.m_availableCapacity <= 10.0f ? 1.5 : 1.0);
                        g = std::min(g, 0.5 * m);
                    }
                } else if (hourClass == 3) {
                    if (t.m_loadType == 1) g = double(50.0f * a);
                    else if (t.m_loadType == 2) g = std::min(double(a * (t.m_availableCapacity <= 10.0f ? 8.0f : 5.0f)), 0.2 * m);
                    else g = a;
                }
            }
            cost += g;
            double emission = 0.0;
            if (ThermalEmissionCost(data, i, emission) != 0) return 1;
            cost += emission;  // the unit's emission cost adder
            first[std::size_t(i)] = cost;
            second[std::size_t(i)] = t.m_secondSegmentWidth > 1e-6 ? cost + t.m_secondSegmentCost - m : 0.0;
        }
        // The last hour's system order is where this hour's mostly is.
        SortIndicesWithTieBreakFrom(first, order, 3, &dr.m_thermalOrder);
        for (int k = 0; k < count; ++k) dr.m_thermal[std::size_t(order[std::size_t(k)])].m_orderCost = first[std::size_t(k)];
        dr.m_thermalOrder = order;
        // The second-segment order this thread sorted last is where this one
        // mostly is (any start gives the same order).
        thread_local std::vector<int> lastSecondOrder;
        SortIndicesWithTieBreakFrom(second, order, 3, &lastSecondOrder);
        lastSecondOrder = order;
        for (int k = 0; k < count; ++k) {
            dr.m_thermal[std::size_t(order[std::size_t(k)])].m_secondOrderCost = second[std::size_t(k)];
        }
        SortZoneOrders(dr.m_loadAreas, data);
        SortZoneOrders(dr.m_regions, data);
        SortZoneOrders(dr.m_combined, data);
        return 0;
    } catch (...) {
        LogError("Unknown exception in constructing commitment order");
        return 1;
    }
}
