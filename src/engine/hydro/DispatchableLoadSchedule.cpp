// The dispatchable loads' charging of the month: each day's energy fills the
// valleys of the unit's charging window against its load area's load or its
// region's net load, and is added to both so that the next unit sees it.
#include <vector>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/hydro/EnergySchedules.h"

namespace {

struct Span {
    int a = 0, b = 0;    // the window [a, b)
    int end = 0;         // the day's span [a, end)
    float energy = 0.0f;
};

// The window of day d (1..days) and its energy.
Span DayWindow(const DispatchLoadPHEVUnit& u, int d, int days) {
    const float s = u.ChargingStartTime, e = u.ChargingEndTime, daily = u.DailyEnergyReqmt;
    Span w;
    w.energy = daily;
    if (d == 1 && s > e) {
        w.a = 0;
        w.b = static_cast<int>(e);
        w.energy = daily * s / 24;
    } else if (d == days && !(e > s)) {
        w.a = static_cast<int>(24 * (days - 1) + s);
        w.b = 24 * days;
        w.energy = (24 - s) * daily / 24;
    } else if (s > e) {
        w.a = static_cast<int>(24 * (d - 2) + s);
        w.b = static_cast<int>(24 * (d - 1) + e);
    } else {
        w.a = static_cast<int>(24 * (d - 1) + s);
        w.b = static_cast<int>(24 * (d - 1) + e);
    }
    w.end = d == days ? w.b : w.a + 24;
    return w;
}

}  // namespace

int DispatchableLoadPHEVDispatch(int month, int year, TQData& data) {
    const int days = DaysInMonth(year, month);
    const int hours = days * 24;
    if (days <= 0) return 0;
    // The month schedules the hourly update reads, one per unit.
    std::vector<std::vector<float>>& schedules = data.m_hourlyState.m_dispatchLoadSchedule;
    schedules.resize(data.PHEVLoadV.size());
    for (std::size_t i = 0; i < data.PHEVLoadV.size(); ++i) {
        DispatchLoadPHEVUnit& u = data.PHEVLoadV[i];
        std::vector<float>& schedule = schedules[i];
        schedule.assign(744, 0.0f);
        if (u.LoadAreaIndex < 0 || u.LoadAreaIndex >= static_cast<int>(data.LoadAreaV.size())) continue;
        LoadArea& area = data.LoadAreaV[static_cast<std::size_t>(u.LoadAreaIndex)];
        const int r = area.m_regionPosition;
        double* net = r >= 0 && r < static_cast<int>(data.RegionV.size())
                          ? data.RegionV[static_cast<std::size_t>(r)].m_monthNetLoad.data()
                          : nullptr;
        // The load the filling sees at hour h (offset), by the mode.
        auto seen = [&](int h) -> float {
            if (u.ScheduleMode == 1) return kShapeOffset + area.m_monthLoad[static_cast<std::size_t>(h)];
            return kShapeOffset + static_cast<float>(net != nullptr ? net[h] : 0.0);
        };
        // Adds the charging of [from, to) to the schedule and the loads;
        // overlapping spans add up, so the schedule equals what the loads gained.
        auto apply = [&](int from, const std::vector<float>& out) {
            for (std::size_t k = 0; k < out.size(); ++k) {
                const int h = from + static_cast<int>(k);
                if (h < 0 || h >= hours) continue;
                schedule[static_cast<std::size_t>(h)] += out[k];
                area.m_monthLoad[static_cast<std::size_t>(h)] += out[k];
                if (net != nullptr) net[h] += out[k];
            }
        };
        auto fill = [&](int from, int to, float energy) {
            std::vector<float> load, out;
            if (u.ScheduleMode == 1 || u.ScheduleMode == 2) {
                for (int h = from; h < to; ++h) load.push_back(h >= 0 && h < hours ? seen(h) : kShapeOffset);
            }
            out.assign(load.size(), 0.0f);
            AllocateValleyFilling(energy, u.MaxChargingCap, load.data(), static_cast<int>(load.size()), out.data());
            return out;
        };
        const bool overnight = u.ChargingStartTime > u.ChargingEndTime;
        for (int d = 1; d <= days + (overnight ? 1 : 0); ++d) {
            Span w;
            if (d == days + 1) {
                // The window ending on the last day's morning.
                w.a = static_cast<int>(24 * (days - 2) + u.ChargingStartTime);
                w.b = static_cast<int>(24 * (days - 1) + u.ChargingEndTime);
                w.end = w.b;
                w.energy = u.DailyEnergyReqmt;
                if (days < 2) break;
                apply(w.a, fill(w.a, w.b, w.energy));
                continue;
            }
            w = DayWindow(u, d, days);
            if (w.end <= w.a) continue;
            std::vector<float> out = fill(w.a, w.end, w.energy);
            float inside = 0.0f;
            for (int k = 0; k < w.b - w.a && k < static_cast<int>(out.size()); ++k) inside += out[static_cast<std::size_t>(k)];
            if (inside >= w.energy * u.MinChargingReqmt || d == days) {
                apply(w.a, out);
                continue;
            }
            apply(w.a, fill(w.a, w.b, w.energy * u.MinChargingReqmt));
            apply(w.b, fill(w.b, w.a + 24, (1 - u.MinChargingReqmt) * w.energy));
        }
    }
    return 0;
}
