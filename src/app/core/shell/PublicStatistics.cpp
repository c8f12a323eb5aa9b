#include "app/core/shell/PublicStatistics.h"

#include "common/TextCase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tq::app {

std::vector<std::string> InitStatisticNames() {
    return {"Mean", "Median", "Mode", "StdDev", "Range", "Min", "Max", "Sum", "Count", "Cnf_Intvl_90%"};
}

namespace {

// How many points after (step +1) or before (step -1) point o of the sorted
// x lie within reach of it: the run of points from o on whose distance is
// below reach. Distances grow monotonically away from o (rounding keeps the
// order), so the run's end is found by doubling steps and halving, with the
// same comparisons a point-by-point walk would make at its end.
int RunWithin(const float* x, int n, int o, float reach, int step) {
    auto inside = [&](int i) { return step > 0 ? x[i] - x[o] < reach : x[o] - x[i] < reach; };
    const int limit = step > 0 ? n - 1 - o : o;  // points on that side
    int lo = 0, hi = 1;                           // lo points inside; hi the first tried
    while (hi <= limit && inside(o + step * hi)) {
        lo = hi;
        hi *= 2;
    }
    if (hi > limit) {
        if (lo == limit) return lo;
        hi = limit + 1;  // one past the last point: outside
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (inside(o + step * mid)) lo = mid;
        else hi = mid;
    }
    return lo;
}

// Mode by clustering with a growing relative tolerance; not found when no
// two points fall within 10 % of each other. Each point's cluster is the run
// of points above it within the tolerance, then the run below; the mode is
// the mean of the first largest cluster of the first tolerance at which any
// cluster holds two points. x is sorted and holds no NaN.
std::optional<float> ClusterMode(const float* x, int n) {
    if (n >= 2 && x[0] == x[n - 1]) {
        // Every point alike (as every hour without load shed): each cluster
        // holds all or none of them, and the first one is the mode.
        for (float t = 0.00625f; t <= 0.1f + 1e-6f; t *= 2.0f) {
            if (!(x[0] - x[0] < t * x[0])) continue;
            float sum = x[0];
            for (int i = 1; i < n; ++i) sum += x[i];
            return sum / static_cast<float>(n);
        }
        return std::nullopt;
    }
    int best = 0, bestCount = 0;
    float t = 0.00625f;
    for (; t <= 0.1f + 1e-6f; t *= 2.0f) {
        best = 0;
        bestCount = 0;
        for (int o = 0; o < n; ++o) {
            const float reach = t * x[o];
            const int count = 1 + RunWithin(x, n, o, reach, +1) + RunWithin(x, n, o, reach, -1);
            if (count > bestCount) {
                best = o;
                bestCount = count;
            }
        }
        if (bestCount > 1) break;
    }
    if (bestCount < 2) return std::nullopt;
    // The cluster's sum in the order of the walk: the point, those above,
    // those below.
    const float reach = t * x[best];
    float sum = x[best];
    for (int i = best + 1; i < n && x[i] - x[best] < reach; ++i) sum += x[i];
    for (int k = best - 1; k >= 0 && x[best] - x[k] < reach; --k) sum += x[k];
    return sum / static_cast<float>(bestCount);
}

// The walk of every point over its neighbours, for samples holding NaN
// (where distances are not ordered).
std::optional<float> ClusterModeWalk(const std::vector<float>& x) {
    const int n = static_cast<int>(x.size());
    std::vector<int> count(n);
    std::vector<float> sum(n);
    for (float t = 0.00625f; t <= 0.1f + 1e-6f; t *= 2.0f) {
        bool gained = false;
        for (int o = 0; o < n; ++o) {
            count[o] = 1;
            sum[o] = x[o];
        }
        for (int o = 0; o < n; ++o) {
            const float reach = t * x[o];
            for (int i = o + 1; i < n && x[i] - x[o] < reach; ++i) {
                ++count[o];
                sum[o] += x[i];
            }
            for (int k = o - 1; k >= 0 && x[o] - x[k] < reach; --k) {
                ++count[o];
                sum[o] += x[k];
            }
            if (count[o] > 1) gained = true;
        }
        if (gained) break;
    }
    int best = 0;
    for (int o = 1; o < n; ++o)
        if (count[o] > count[best]) best = o;
    if (count[best] < 2) return std::nullopt;
    return sum[best] / static_cast<float>(count[best]);
}

// Sorts x ascending. Without NaN, and without both zeros (+0 and -0 compare
// equal but differ), every sort gives the same bits, so a sample that is
// already in order is left as it is; otherwise std::sort decides the order
// of the points it cannot tell apart. Returns whether a NaN was seen.
bool SortSample(std::vector<float>& x) {
    bool nan = false, plusZero = false, minusZero = false, ordered = true;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float v = x[i];
        if (v != v) nan = true;
        else if (v == 0.0f) (std::signbit(v) ? minusZero : plusZero) = true;
        if (i > 0 && v < x[i - 1]) ordered = false;
    }
    if (nan || (plusZero && minusZero) || !ordered) std::sort(x.begin(), x.end());
    return nan;
}

}  // namespace

std::vector<float> ComputeColumnStatistics(std::vector<float> points) {
    return ComputeColumnStatisticsFound(std::move(points)).values;
}

bool ColumnStatistics::Found(int row) const {
    if (row == kStatMode) return modeFound;
    if (row == kStatConfidence90) return confidenceFound;
    return true;
}

void AppendStatisticCells(std::string& out, const ColumnStatistics& stats, std::string (*format)(float)) {
    for (int i = 0; i < kStatisticCount; ++i) {
        out += ',';
        if (stats.Found(i)) out += format(stats.values[static_cast<std::size_t>(i)]);
        else out += "N/A";
    }
}

namespace {

// The statistics of the sample x, which is sorted in place.
void StatisticsOf(std::vector<float>& x, ColumnStatistics& out) {
    out.values.assign(kStatisticCount, 0.0f);
    out.modeFound = false;
    out.confidenceFound = false;
    std::vector<float>& s = out.values;
    const int n = static_cast<int>(x.size());
    if (n == 0) return;
    const bool nan = SortSample(x);
    float sum = 0.0f;
    for (float v : x) sum += v;
    const float mean = sum / static_cast<float>(n);
    s[kStatMean] = mean;
    s[kStatMedian] = (n % 2 == 1) ? x[n / 2] : (x[n / 2 - 1] + x[n / 2]) / 2.0f;
    const std::optional<float> mode = nan ? ClusterModeWalk(x) : ClusterMode(x.data(), n);
    out.modeFound = mode.has_value();
    s[kStatMode] = mode.value_or(-1.0f);
    if (n >= 2) {
        float squares = 0.0f;
        for (float v : x) squares += (v - mean) * (v - mean);
        s[kStatStdDev] = std::sqrt(squares / static_cast<float>(n - 1));
    } else {
        s[kStatStdDev] = -1.0f;
    }
    s[kStatRange] = x[n - 1] - x[0];
    s[kStatMin] = x[0];
    s[kStatMax] = x[n - 1];
    s[kStatSum] = sum;
    s[kStatCount] = static_cast<float>(n);
    out.confidenceFound = n >= 2 && n < 11;
    s[kStatConfidence90] = out.confidenceFound ? GetConfidenceInterval(n, s[kStatStdDev], 0.9f) : -1.0f;
}

}  // namespace

ColumnStatistics ComputeColumnStatisticsFound(std::vector<float> x) {
    ColumnStatistics out;
    StatisticsOf(x, out);
    return out;
}

void ComputeColumnStatisticsFound(const float* points, std::size_t count, ColumnStatistics& out,
                                  std::vector<float>& scratch) {
    scratch.assign(points, points + count);
    StatisticsOf(scratch, out);
}

std::vector<std::vector<float>> ComputeStatistics(const std::vector<std::vector<float>>& samples) {
    const std::size_t m = samples.empty() ? 0 : samples.front().size();
    std::vector<std::vector<float>> out(kStatisticCount, std::vector<float>(m, 0.0f));
    for (std::size_t c = 0; c < m; ++c) {
        std::vector<float> column;
        column.reserve(samples.size());
        for (const auto& row : samples) column.push_back(row[c]);
        const std::vector<float> s = ComputeColumnStatistics(std::move(column));
        for (int r = 0; r < kStatisticCount; ++r) out[r][c] = s[r];
    }
    return out;
}

float GetConfidenceInterval(int n, float stdDev, float confidence) {
    // One-tailed critical values, 1..9 degrees of freedom; columns for the
    // upper-tail probabilities 0.10, 0.05, 0.025, 0.01, 0.005.
    static const float kT[9][5] = {
        {3.078f, 6.314f, 12.706f, 31.821f, 63.657f}, {1.886f, 2.920f, 4.303f, 6.965f, 9.925f},
        {1.638f, 2.353f, 3.182f, 4.541f, 5.841f},    {1.533f, 2.132f, 2.776f, 3.747f, 4.604f},
        {1.476f, 2.015f, 2.571f, 3.365f, 4.032f},    {1.440f, 1.943f, 2.447f, 3.143f, 3.707f},
        {1.415f, 1.895f, 2.365f, 2.998f, 3.499f},    {1.397f, 1.860f, 2.306f, 2.896f, 3.355f},
        {1.383f, 1.833f, 2.262f, 2.821f, 3.250f}};
    if (n < 2 || n > 10) return -1.0f;
    // Tail probability as an exact decimal in thousandths: 0.9 gives 50.
    const long a = std::lround((1.0 - static_cast<double>(confidence)) / 2.0 * 1000.0);
    int col;
    if (a <= 5) col = 4;
    else if (a <= 10) col = 3;
    else if (a <= 25) col = 2;
    else if (a <= 50) col = 1;
    else col = 0;
    return kT[n - 2][col] * stdDev / std::sqrt(static_cast<float>(n));
}

namespace {

void SiftDown(std::vector<std::pair<double, double>>& p, int r, int low, int end) {
    for (;;) {
        int c = 2 * r - low + 1;
        if (c > end) return;
        if (c < end && p[c + 1].first > p[c].first) ++c;
        if (p[r].first > p[c].first) return;
        std::swap(p[r], p[c]);
        r = c;
    }
}

}  // namespace

void HeapSort(std::vector<std::pair<double, double>>& pairs) {
    const int low = 0;
    const int high = static_cast<int>(pairs.size()) - 1;
    if (high < 1) return;
    for (int r = (low + high) / 2; r >= low; --r) SiftDown(pairs, r, low, high);
    for (int e = high; e > low; --e) {
        std::swap(pairs[low], pairs[e]);
        SiftDown(pairs, low, low, e - 1);
    }
}

int BinarySearch(std::int32_t value, const std::int32_t* sorted, int first, int last) {
    while (first <= last) {
        const int middle = first + (last - first) / 2;
        if (sorted[middle] == value) return middle;
        if (sorted[middle] < value) first = middle + 1;
        else last = middle - 1;
    }
    return -1;
}

std::vector<int> BinarySearchRun(std::int64_t value, const std::vector<std::int32_t>& sorted) {
    std::vector<int> run;
    if (value < INT32_MIN || value > INT32_MAX || sorted.empty()) return run;
    const int last = static_cast<int>(sorted.size()) - 1;
    const int found = BinarySearch(static_cast<std::int32_t>(value), sorted.data(), 0, last);
    if (found < 0) return run;
    for (int k = found; k <= last && sorted[static_cast<std::size_t>(k)] == value; ++k) run.push_back(k);
    for (int k = found - 1; k >= 0 && sorted[static_cast<std::size_t>(k)] == value; --k) run.push_back(k);
    return run;
}

double AggregateArray(const std::vector<float>& values, std::string_view operation) {
    // Blanks around the word go; the word itself is taken as it is.
    std::string op;
    for (char ch : TrimBlanks(operation)) op += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (values.empty()) return 0.0;
    if (op == "MAX") return *std::max_element(values.begin(), values.end());
    if (op == "MIN") return *std::min_element(values.begin(), values.end());
    float sum = 0.0f;
    for (float v : values) sum += v;
    if (op == "SUM") return sum;
    if (op == "AVG") return sum / static_cast<float>(values.size());
    return 0.0;
}

}  // namespace tq::app
