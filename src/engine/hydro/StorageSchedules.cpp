/*
 * Builds 24-hour schedules for storage units, in which a negative hour is pumping. The day call
 * reads each unit's load shape, schedules the unit and writes the residual back into the same
 * month array, so a unit's result depends on the units before it. For one unit, two level searches
 * size pumping and generation from daily totals alone, then an hour-by-hour roll trims what the
 * store cannot follow. Because the shape changes in place, a second run for the same date starts
 * from the first run's residual unless the shape is reloaded.
 */
#include "engine/hydro/StorageSchedules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/SortHelpers.h"
#include "engine/core/TQData.h"

namespace {

// Load shapes are lifted by this much while they are shaved, so that a
// negative residual load stays positive.
constexpr double kLift = 100000.0;

// Pumping is trimmed on the load side, so the overshoot is divided by gain: at level 90, maximum
// 100, gain 0.8 and an hour of -20, the level reaches 106, the hour becomes -12.5 and the level
// 100. Generation leaves the store one for one. Each trim needs the unclamped level, so it comes
// before the clamp.
float Roll(float level, float maxLevel, float minLevel, float gain, float* s, int from, int n) {
    for (int h = from; h < n; ++h) {
        if (s[h] < 0.0f) {
            level -= gain * s[h];
            if (level > maxLevel) {
                s[h] += (level - maxLevel) / gain;
                level = maxLevel;
            }
        } else {
            level -= s[h];
            if (level < minLevel) {
                s[h] += level - minLevel;
                level = minLevel;
            }
        }
    }
    return level;
}

}  // namespace

float PeakShaveAtLevel(const float* load, int n, float cap, float level, float* out, int& partial) {
    float sum = 0.0f;
    partial = 0;
    for (int h = 0; h < n; ++h) {
        if (level >= load[h]) {
            out[h] = 0.0f;
        } else if (level > load[h] - cap) {
            out[h] = load[h] - level;
            // Only partial hours respond to a small move of the level, one MW for one MW.
            ++partial;
        } else {
            out[h] = cap;
        }
        sum += out[h];
    }
    // The caller divides by this count, so it must not be 0 when no hour is partial.
    partial = std::max(partial, 1);
    return sum;
}

float ValleyFillAtLevel(const float* load, int n, float cap, float level, float* out, int& partial) {
    float sum = 0.0f;
    partial = 0;
    for (int h = 0; h < n; ++h) {
        if (level <= load[h]) {
            out[h] = 0.0f;
        } else if (level < load[h] + cap) {
            out[h] = load[h] - level;
            ++partial;
        } else {
            out[h] = -cap;
        }
        sum -= out[h];
    }
    partial = std::max(partial, 1);
    return sum;
}

int CAES_ScheduleUnit(float maxGen, float maxPump, float gain, const float* target, int n, float* out,
                      float startLevel, float maxLevel) {
    std::fill(out, out + n, 0.0f);
    if (n <= 0) return 0;
    float sum = 0.0f, lo = 200000.0f, hi = 0.0f;
    for (int h = 0; h < n; ++h) {
        sum += target[h];
        lo = std::min(lo, target[h]);
        hi = std::max(hi, target[h]);
    }
    const float avg = sum / static_cast<float>(n);
    // Valley fill down to what the store can take.
    int partial = 1;
    float level = avg;
    float pumped = ValleyFillAtLevel(target, n, maxPump, level, out, partial);
    // The store's free room as energy to pump: room of 60 at gain 0.75 allows 80.
    const float cap = (maxLevel - startLevel) / gain;
    float lastStep = level - lo;
    for (int it = 0; pumped > cap && it < 20 && lastStep > 0.001f; ++it) {
        // An excess of 30 over 3 partial hours asks for a step of 10. Taking at most a third of
        // the distance to the lowest load keeps the level above it when hours change between
        // partial, full and idle.
        const float step = std::min((pumped - cap) / static_cast<float>(partial), (level - lo) / 3.0f);
        level -= step;
        lastStep = step;
        pumped = ValleyFillAtLevel(target, n, maxPump, level, out, partial);
    }
    // The peak search reuses `out`, so the pumping hours are copied first.
    std::vector<float> pumping(out, out + n);
    // Peak shave up to what the store holds.
    level = avg + 1.0f;
    // Starting 1 MW above the average, and only rising, keeps generating hours apart from pumping
    // hours, which lie below the average.
    float generated = PeakShaveAtLevel(target, n, maxGen, level, out, partial);
    const float available = std::min(maxLevel, pumped * gain + startLevel);
    lastStep = hi - level;
    for (int it = 0; generated > available && it < 20 && lastStep > 0.001f; ++it) {
        const float step = std::min((generated - available) / static_cast<float>(partial), (hi - level) / 3.0f);
        level += step;
        lastStep = step;
        generated = PeakShaveAtLevel(target, n, maxGen, level, out, partial);
    }
    for (int h = 0; h < n; ++h) {
        if (pumping[static_cast<std::size_t>(h)] < -0.01f && std::fabs(out[h]) < 1e-6f) out[h] = pumping[static_cast<std::size_t>(h)];
    }
    // The searches ignore the order of hours. With an empty store, generation in hour 8 backed by
    // pumping in hour 13 fits the totals, but is cut to 0 here.
    CAES_RollLevel(startLevel, maxLevel, 0.0f, gain, out, n);
    return 0;
}

float CAES_RollLevel(float start, float maxLevel, float minLevel, float gain, float* schedule, int n) {
    return Roll(start, maxLevel, minLevel, gain, schedule, 0, n);
}

float SimulateStorageLevel(float level, float maxLevel, float minLevel, float gain, float* schedule, int n, int k) {
    // Hours up to k stay untouched; k = -1 rolls the whole schedule.
    return Roll(level, maxLevel, minLevel, gain, schedule, k + 1, n);
}

int CAES_ScheduleDay(const CalendarDate& date, TQData& data) {
    const int units = static_cast<int>(data.CAESV.size());
    if (units == 0) return 0;
    std::vector<float> keys(static_cast<std::size_t>(units));
    std::vector<int> order(static_cast<std::size_t>(units));
    for (int i = 0; i < units; ++i) keys[static_cast<std::size_t>(i)] = -data.CAESV[static_cast<std::size_t>(i)].MaxGenCap;
    SortedOrder(keys.data(), order.data(), units);
    // Slots count from 0 at the month's first hour, so day 15 starts at slot 336.
    const int dm = (date.GetDay() - 1) * 24;
    for (int i : order) {
        CAESUnit& unit = data.CAESV[static_cast<std::size_t>(i)];
        StorageShape shape;
        if (!shape.Select(data, unit.GeneratorName, unit.ScheduleMode, unit.IndexAreaRegion)) continue;
        std::array<float, 24> target{};
        shape.Read(static_cast<std::size_t>(dm), target.data());
        unit.m_storageLevel = unit.m_storageLevelDayStart;
        std::array<float, 24> out{};
        CAES_ScheduleUnit(unit.MaxGenCap, unit.MaxPumpCap, unit.m_pumpRatio, target.data(), 24, out.data(),
                          unit.m_storageLevelDayStart, unit.MaxStorage);
        unit.m_daySchedule = out;
        shape.WriteResidual(static_cast<std::size_t>(dm), target.data(), out.data());
    }
    return 0;
}

bool StorageShape::Select(TQData& data, const std::string& unitName, int mode, int index) {
    // Clearing both pointers stops a reused object from keeping its earlier choice; after success
    // exactly one is set.
    area = nullptr;
    region = nullptr;
    if (mode == 1 && index >= 0 && index < static_cast<int>(data.LoadAreaV.size())) {
        area = &data.LoadAreaV[static_cast<std::size_t>(index)];
    } else if (mode == 2 && index >= 0 && index < static_cast<int>(data.RegionV.size())) {
        region = &data.RegionV[static_cast<std::size_t>(index)];
    }
    if (area != nullptr || region != nullptr) return true;
    std::printf("######  Error ###### :%s , %d\n", unitName.c_str(), mode);
    return false;
}

// Needs a successful Select, since a null area is taken to mean that the region is set.
void StorageShape::Read(std::size_t dm, float* target) const {
    for (std::size_t h = 0; h < 24; ++h) {
        target[h] = area != nullptr ? static_cast<float>(area->m_monthLoad[dm + h] + kLift)
                                    : static_cast<float>(region->m_monthNetLoad[dm + h] + kLift);
    }
}

void StorageShape::WriteResidual(std::size_t dm, const float* target, const float* out) const {
    for (std::size_t h = 0; h < 24; ++h) {
        // Pumping is negative and so raises the residual: a load of -500 is read as 99500, and
        // pumping 200 leaves 99700, stored as -300.
        const float residual = target[h] - out[h];
        if (area != nullptr) area->m_monthLoad[dm + h] = static_cast<float>(residual - kLift);
        else region->m_monthNetLoad[dm + h] = residual - kLift;
    }
}
