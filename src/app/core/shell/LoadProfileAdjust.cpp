#include "app/core/shell/LoadProfileAdjust.h"

#include <algorithm>
#include <numeric>

#include "app/core/fuels/LoadModule.h"

namespace tq::app {

bool AdjustLoadProfile(const std::vector<float>& profile, float targetPeak, double targetEnergy, bool atSmallest,
                       std::vector<float>& result) {
    constexpr double kEps = 1e-6;
    constexpr double kTolerance = 100.0;
    constexpr double kRatioLimit = 1.875;
    const std::size_t n = profile.size();
    if (n == 0) return false;
    // The load duration curve with each value's hour. Hours of equal load
    // take their ranks as the load module's quicksort leaves them.
    std::vector<float> sorted = profile;
    std::vector<int> pos(n);
    std::iota(pos.begin(), pos.end(), 0);
    QuickSort(sorted, pos, 0, static_cast<int>(n) - 1);
    std::vector<double> x(sorted.begin(), sorted.end());

    const double P = targetPeak;
    const double p0 = x[n - 1];
    if (p0 < 1.0 || P < 1.0) return false;
    // No profile under the peak holds more energy than the peak every hour:
    // the steps below would report it met with hours above the peak.
    if (targetEnergy > P * static_cast<double>(n)) return false;
    const double m0 = x[0];
    // A zero minimum leaves the tilt nothing to divide by.
    if (m0 == 0.0) return false;
    double s0 = 0.0;
    for (double v : x) s0 += v;

    for (double& v : x) v = P * v / (p0 + kEps);
    const double d = 1.0 - (m0 * targetEnergy / s0) / x[0];
    for (std::size_t k = 0; k < n; ++k)
        x[k] *= 1.0 - static_cast<double>(n - 1 - k) * d / static_cast<double>(n);
    double s1 = 0.0;
    for (double v : x) s1 += v;
    const double R = targetEnergy - s1;
    const double mn = x[0];

    if (R > kTolerance || R < -kTolerance) {
        if (!atSmallest) {
            const std::size_t h = n / 2;  // ranks [0, h) and [h, n); the median is rank h
            const double med = x[h];
            double A = 0.0, B = 0.0;
            if (R > 0) {
                const double w = (P - med) / (med - mn + kEps);
                for (std::size_t k = 0; k < h; ++k) A += (x[k] - mn) * w;
                for (std::size_t k = h; k < n; ++k) B += P - x[k];
                const double r = R / (A + B + kEps);
                if (r > kRatioLimit) return false;
                for (std::size_t k = 0; k < h; ++k) x[k] += r * (x[k] - mn) * w;
                for (std::size_t k = h; k < n; ++k) x[k] += r * (P - x[k]);
            } else {
                const double w = (med - mn) / (P - med + kEps);
                for (std::size_t k = 0; k < h; ++k) A += x[k] - mn;
                for (std::size_t k = h; k < n; ++k) B += (P - x[k]) * w;
                const double r = -R / (A + B + kEps);
                if (r > kRatioLimit) return false;
                for (std::size_t k = 0; k < h; ++k) x[k] -= r * (x[k] - mn);
                for (std::size_t k = h; k < n; ++k) x[k] -= r * (P - x[k]) * w;
            }
        } else if (R > 0) {
            double B = 0.0;
            for (double v : x) B += P - v;
            const double r = R / (B + kEps);
            if (r > kRatioLimit) return false;
            for (double& v : x) v += r * (P - v);
        } else {
            const double f = mn / (P - mn + kEps);
            double B = 0.0;
            for (double v : x) B += f * (P - v);
            if (B < kEps) return false;
            const double r = -R / (B + kEps);
            if (r > kRatioLimit) return false;
            for (double& v : x) v -= r * f * (P - v);
        }
    }
    result.assign(n, 0.0f);
    for (std::size_t k = 0; k < n; ++k) result[static_cast<std::size_t>(pos[k])] = static_cast<float>(x[k]);
    return true;
}

}  // namespace tq::app
