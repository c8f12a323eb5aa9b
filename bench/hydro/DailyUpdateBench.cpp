// The daily update and the energy-storage day schedules on a synthetic case:
// 50 load areas of 40 bus loads each (2,000 bus loads), 500 thermal units and
// 100 energy-storage units fed by a solar-like input, over a leap year; each
// day is prepared twice (as the look-ahead does), the second time from its
// remembered loads.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/hydro/DailyUpdater.h"

int main() {
    using Clock = std::chrono::steady_clock;
    TQData d;
    d.TQControl.m_baseMVA = 100.0f;
    d.TQControl.m_startDate = CalendarDate(2024, 1, 1);
    d.TQControl.m_param102 = 7;
    d.RegionV.resize(5);
    const int areas = 50, perArea = 40;
    d.LoadAreaV.resize(areas);
    d.m_dispatchRecords.m_loadAreas.resize(areas);
    for (int a = 0; a < areas; ++a) {
        LoadArea& area = d.LoadAreaV[static_cast<std::size_t>(a)];
        area.m_regionPosition = a % 5;
        // A daily sine around 1000, with 6.2832 as one full turn: 1300 at h % 24 = 6 and 700 at
        // 18.
        for (std::size_t h = 0; h < area.m_hourlyLoad.size(); ++h)
            area.m_hourlyLoad[h] = 1000.0f + 300.0f * static_cast<float>(std::sin(double(h % 24) / 24.0 * 6.2832));
        // Copies the start of the year by the same index, which requires m_monthLoad to be no
        // longer than m_hourlyLoad.
        for (std::size_t h = 0; h < area.m_monthLoad.size(); ++h) area.m_monthLoad[h] = area.m_hourlyLoad[h];
        // Equals the sum of the area's bus loads created below, 40 x 25. Changing perArea or m_p
        // means changing this as well.
        d.m_dispatchRecords.m_loadAreas[static_cast<std::size_t>(a)].m_psseLoadTotal = 1000.0;
        d.m_dispatchRecords.m_loadAreas[static_cast<std::size_t>(a)].m_fixedAdderTotal = 0.1f;
        for (int k = 0; k < perArea; ++k) {
            BusLoad b;
            // Numbers run without gaps across areas: area 2, k = 5 gives 85. The dispatch record
            // is pushed in the same pass, so both lists describe a bus load at the same position.
            b.m_busID = a * perArea + k;
            b.m_loadAreaPosition = a;
            b.m_p = 25.0f;
            b.m_nilaFraction = 0.1f;
            d.BusLoadV.push_back(b);
            BusLoadDispatch bd;
            // Equal shares of 1/40, so the shares of one area add up to 1.
            bd.m_areaShare = 1.0f / perArea;
            d.m_dispatchRecords.m_busLoads.push_back(bd);
        }
    }
    d.TGenV.resize(500);
    d.ShapeV.resize(1);
    for (std::size_t h = 0; h < d.ShapeV[0].m_values.size(); ++h) {
        // Zero-based hours 7 to 17 carry 20 and the rest 0, eleven hours of input a day.
        const int hour = static_cast<int>(h % 24);
        d.ShapeV[0].m_values[h] = hour >= 7 && hour < 18 ? 20.0 : 0.0;
    }
    for (int i = 0; i < 100; ++i) {
        EnergyStorageUnit u;
        u.ScheduleMode = 1;
        // A hundred units over 50 areas puts two in each.
        u.IndexAreaRegion = i % areas;
        u.InCurve = 0;
        u.InMultiplier = 1.0f + 0.01f * static_cast<float>(i);
        u.Gen_Max = 30.0f;
        u.Gen_Min = 5.0f;
        u.StorageMAX = 300.0f;
        u.StorageEfficiency = 0.9f;
        u.PumpLoss = 0.5f;
        u.TankLoss = 0.2f;
        u.MaxToStorage = 50.0f;
        u.MaxFromStorage = 50.0f;
        d.EnergyStorageV.push_back(u);
    }
    const auto start = Clock::now();
    int days = 0;
    for (int m = 1; m <= 12; ++m) {
        for (int day = 1; day <= DaysInMonth(2024, m); ++day) {
            const CalendarDate date(2024, m, day);
            // The second update runs only if the first returned 0. Any other result ends the
            // program with exit code 1 and no timing line.
            if (DailyUpdater::update(date, d) != 0 || DailyUpdater::update(date, d) != 0) return 1;
            ++days;
        }
    }
    // Covers 366 days x 2 = 732 updates; building the case lies before the clock starts.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("daily update: %d days x 2 preparations, 2,000 bus loads, 100 storage units: %.3f ms per update\n", days,
                ms / (2.0 * days));
    return 0;
}
