// Level helpers and the bracketing searches of the monthly schedules: a level
// is moved until the energy placed by a helper at that level matches the
// target, first by widening steps, then by secant and bisection steps.
#include <cmath>
#include <sstream>
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/hydro/EnergySchedules.h"
#include "engine/hydro/StorageSchedules.h"

// The integer PeakShaveAtLevel passes back is dropped, since the searches need just the placed sum
// and the schedule in out.
float ShaveAboveLevel(const float* shape, int n, float cap, float level, float* out) {
    int partial = 0;
    return PeakShaveAtLevel(shape, n, cap, level, out, partial);
}

// Writes each of the n hours, zeros included, so a new trial level leaves nothing of the previous
// one behind. With cap 100, minCap 30 and level 500, shapes of 520, 560 and 700 give 0, 60 and
// 100.
float GenerateAboveLevel(const float* shape, int n, float cap, float minCap, float level, float* out) {
    float sum = 0.0f;
    for (int h = 0; h < n; ++h) {
        const float above = shape[h] - level;
        out[h] = above < minCap || above <= 0.0f ? 0.0f : (above < cap ? above : cap);
        sum += out[h];
    }
    return sum;
}

// Touches just the hours it pumps in, as negative values, and returns their sum as a positive
// number. The caller must have filled out beforehand, and the pumping level must not lie above the
// generating level, or pumping would overwrite generation.
float PumpBelowLevel(const float* shape, int n, float cap, float minCap, float level, float* out) {
    float sum = 0.0f;
    for (int h = 0; h < n; ++h) {
        if (shape[h] >= level) continue;
        const float below = level - shape[h];
        if (below < minCap) continue;
        out[h] = below > cap ? -cap : -below;
        sum -= out[h];
    }
    return sum;
}

// Opposite to shaving, a higher level places more. With cap 50 and level 300, loads of 320, 280
// and 200 take 0, 20 and 50.
float FillBelowLevel(const float* load, int n, float cap, float level, float* out) {
    float sum = 0.0f;
    for (int h = 0; h < n; ++h) {
        out[h] = load[h] >= level ? 0.0f : (level - load[h] < cap ? level - load[h] : cap);
        sum += out[h];
    }
    return sum;
}

namespace {

struct Point {
    float level = 0.0f;
    float gap = 0.0f;  // placed - target
};

// The refinement shared by the searches: secant steps for the first five
// tries, bisection afterwards, until the gap is within `tolerance` or 30
// tries. `place` returns the gap at a level; `deficit` says whether a gap
// belongs to the deficit point. Returns the last gap.
template <class Place, class Deficit>
float Refine(Point& low, Point& high, float gap, double tolerance, Place place, Deficit deficit) {
    for (int k = 0; std::fabs(static_cast<double>(gap)) > tolerance && k < 30; ++k) {
        // The secant step aims where the line through both points crosses a zero gap: level 100
        // with gap -40 and level 80 with gap 60 give 92. The names low and high refer to the gap,
        // not to the level.
        const float level = k < 5 ? low.level - (high.level - low.level) * low.gap / (high.gap - low.gap)
                                  : static_cast<float>((static_cast<double>(low.level) + high.level) * 0.5);
        // Each try also rewrites the caller's schedule, so the last level tried is the one whose
        // hours remain in out.
        gap = place(level);
        (deficit(gap) ? low : high) = Point{level, gap};
    }
    return gap;
}

}  // namespace

// A request that is too large or a search that misses its tolerance is only logged; the result is
// 0 on each path.
int AllocateDispatchOne(TQData& data, int unit, float energy, float cap, const float* shape, int n, float* out) {
    for (int h = 0; h < n; ++h) out[h] = 0.0f;
    double s = 0.0;
    float t = 0.0f;
    for (int h = 0; h < n; ++h) {
        s += shape[h] < cap ? shape[h] : cap;
        t += shape[h];
    }
    if (static_cast<double>(energy) < 1.0 || static_cast<double>(cap) < 0.1 || n <= 0) return 0;
    // s is the sum with each hour held to the smaller of shape and cap; a request at or above it
    // takes all of that and needs no search.
    if (energy >= s) {
        for (int h = 0; h < n; ++h) out[h] = shape[h] < cap ? shape[h] : cap;
        const std::string name =
            unit >= 0 && unit < static_cast<int>(data.HydroGenV.size()) ? data.HydroGenV[std::size_t(unit)].GeneratorName : "";
        std::ostringstream line;
        line << " Warning:  " << name << " Energy is reduced by " << (energy - s);
        LogQuiet(line.str());
        return 0;
    }
    const double e = energy;
    auto place = [&](float level) { return ShaveAboveLevel(shape, n, cap, level, out) - energy; };
    float level = t / static_cast<float>(n);
    float o = ShaveAboveLevel(shape, n, cap, level, out);
    Point deficit, surplus;
    float f = 1.0f;
    if (energy > o) {
        deficit = {level, o - energy};
        while (e > static_cast<double>(o) + 1) {
            if (f <= 0.5) break;
            // f compounds and multiplies an already lowered level, so the steps widen: 0.95 of the
            // mean, then 0.857, then 0.735. At most 14 steps run before f drops below 0.5.
            f = static_cast<float>(f * 0.95);
            level = level * f;
            o = ShaveAboveLevel(shape, n, cap, level, out);
        }
        surplus = {level, o - energy};
    } else {
        surplus = {level, o - energy};
        while (static_cast<double>(o) > e + 1) {
            if (f >= 2.0) break;
            f = static_cast<float>(f * 1.05);
            level = level * f;
            o = ShaveAboveLevel(shape, n, cap, level, out);
        }
        deficit = {level, o - energy};
    }
    const float gap = Refine(deficit, surplus, o - energy, 10.0, place, [](float g) { return g < 0.0f; });
    if (std::fabs(static_cast<double>(gap)) > 10.0) {
        LogWarning("Covergence on Hydro Allocation Algorithm not achieved at Region - dispatch one");
    }
    return 0;
}

// Scales the distance from kShapeOffset, not the level itself: at efficiency 0.75 a generating
// level 200 above the offset gives a pumping level 150 above it.
float PumpingLevel(float level, float efficiency) { return (level - kShapeOffset) * efficiency + kShapeOffset; }

// Looks for the one level at which generation equals pumping times efficiency. Raising it cuts
// generation and adds pumping, so the balance g - p x e falls as the level rises.
int AllocatePSHydro(float gcap, float gcapMin, float pcap, float pcapMin, float efficiency, const float* shape, int n,
                    float* out) {
    for (int h = 0; h < n; ++h) out[h] = 0.0f;
    if (n <= 0) return 0;
    float t = 0.0f;
    for (int h = 0; h < n; ++h) t += shape[h];
    float g = 0.0f, p = 0.0f;
    // Places both levels and returns g - p x e; g and p keep the sums.
    auto place = [&](float level) {
        // Generation must come first: it writes each hour, zeros included, and would wipe out
        // pumping hours placed before it.
        g = GenerateAboveLevel(shape, n, gcap, gcapMin, level, out);
        p = PumpBelowLevel(shape, n, pcap, pcapMin, PumpingLevel(level, efficiency), out);
        return g - p * efficiency;
    };
    float level = t / static_cast<float>(n);
    float d = place(level);
    Point pumpHeavy, genHeavy;
    float f = 1.0f;
    auto step = [&](double factor) {
        f = static_cast<float>(f * factor);
        level = (level - kShapeOffset) * f + kShapeOffset;
        d = place(level);
    };
    if (p * efficiency > g) {
        pumpHeavy = {level, d};
        while (f > 0.5f && p * efficiency > g) step(0.95);
        genHeavy = {level, d};
    } else {
        genHeavy = {level, d};
        while (f < 2.0f && g > p * efficiency) step(1.05);
        pumpHeavy = {level, d};
    }
    // The pumping-heavy point plays the deficit point (g - p e below 0).
    d = Refine(pumpHeavy, genHeavy, d, 10.0, place, [&](float) { return p * efficiency > g; });
    if (std::fabs(static_cast<double>(d)) > 10.0) {
        LogError("Covergence on PS Hydro Allocation Algorithm not achieved");
        return 1;
    }
    return 0;
}

// Same search as AllocateDispatchOne with the directions swapped, but here a missed tolerance
// returns 1.
int AllocateValleyFilling(float energy, float cap, const float* load, int n, float* out) {
    for (int h = 0; h < n; ++h) out[h] = 0.0f;
    double s = 0.0;
    float t = 0.0f;
    for (int h = 0; h < n; ++h) {
        s += load[h] < cap ? load[h] : cap;
        t += load[h];
    }
    if (static_cast<double>(energy) < 1.0 || static_cast<double>(cap) < 0.1 || n <= 0) return 0;
    if (energy >= s) {
        for (int h = 0; h < n; ++h) out[h] = load[h] < cap ? load[h] : cap;
        return 0;
    }
    const double e = energy;
    auto place = [&](float level) { return FillBelowLevel(load, n, cap, level, out) - energy; };
    float level = t / static_cast<float>(n);
    float o = FillBelowLevel(load, n, cap, level, out);
    Point deficit, surplus;
    float f = 1.0f;
    auto step = [&](double factor) {
        f = static_cast<float>(f * factor);
        level = level * f;
        o = FillBelowLevel(load, n, cap, level, out);
    };
    if (energy > o) {
        deficit = {level, o - energy};
        // The climb needs no limit on f: a high enough level gives each hour the full cap, and n x
        // cap is at least s, which exceeds energy here.
        do step(1.05);
        while (e > static_cast<double>(o) + 1);
        surplus = {level, o - energy};
    } else {
        surplus = {level, o - energy};
        do step(0.95);
        while (static_cast<double>(o) > e + 1);
        deficit = {level, o - energy};
    }
    const float gap = Refine(deficit, surplus, o - energy, 0.2, place, [](float g) { return g < 0.0f; });
    if (std::fabs(static_cast<double>(gap)) > 0.2) {
        LogError("Covergence on Hydro Allocation Algorithm not achieved at Region - valley filling ");
        return 1;
    }
    return 0;
}
