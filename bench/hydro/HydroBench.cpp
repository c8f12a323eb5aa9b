// Hydro re-dispatch and the monthly allocation on synthetic cases.
//
// Re-dispatch: 100 hydro units x 366 days, every problem through one hydro
// context (each reopens the model under the same names). Beside it, the
// warm solve alone: the previous problem is reloaded and solved from the
// basis the last re-dispatch left, timed around the solve.
//
// Monthly allocation: a leap year of 20 regions (one load area each), 50
// hydro units (dispatch one and load following) and 10 pumped-storage plants
// of two units each (plant days).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/hydro/EnergySchedules.h"
#include "engine/hydro/HydroLP.h"
#include "engine/lp/XA.h"
#include "engine/lp/XALP.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Builds a table with a single row for 2024 that holds v in all months, so the monthly inputs do
// not vary over the year.
std::vector<MonthlyVariable> Row(float v) {
    MonthlyVariable m;
    m.Year = 2024;
    m.MonthValue.fill(v);
    return {m};
}

void ReDispatch() {
    TQData data;
    // The solver context must exist before HydroXALP is dereferenced on the next line. If it
    // cannot be set up, the function returns without printing a result, and main goes on to the
    // monthly allocation.
    if (HydroLP::HOLAXA(data) != 0) return;
    XALP& lp = *data.HydroXALP;
    // The fixed seed gives the same price noise on every run with the same library, which keeps
    // timings comparable.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-5.0f, 5.0f);
    std::vector<float> org(24), adj(24), price(24);
    std::vector<char> rows, cols;
    std::vector<double> coeffs;
    int items = 0;
    double total = 0, solve = 0;
    int calls = 0, solves = 0, optimal = 0;
    for (int day = 0; day < 366; ++day) {
        for (int unit = 0; unit < 100; ++unit) {
            const float gmin = 0.1f + 0.002f * unit, gmax = 1.0f + 0.01f * unit;
            for (int h = 0; h < 24; ++h) {
                // The factor stays between 0.2 and 0.6, so the original schedule lies inside the
                // unit's limits: unit 0, with limits 0.1 and 1.0, moves between 0.28 and 0.64.
                org[std::size_t(h)] = gmin + (gmax - gmin) * (0.4f + 0.2f * std::sin(0.26f * h + unit));
                // The wave spans 15 to 45 and the noise adds at most 5 either way, so prices stay
                // positive, between about 10 and 50.
                price[std::size_t(h)] = 30.0f + 15.0f * std::sin(0.26f * (h - 6) + 0.01f * day) + noise(rng);
            }
            const auto t0 = Clock::now();
            const int r = HydroLP::HydroReDispatchByPrice(data, org, adj, price, 0.5f, org[0], 0.3f, 0.3f, gmin, gmax);
            total += Seconds(t0);
            ++calls;
            optimal += r == 0 ? 1 : 0;
            // items is 0 until the first problem has been recorded, so the first call has no warm
            // solve. At this point rows, cols and coeffs hold the previous problem, while the
            // buffers of lp hold the one just solved.
            if (items > 0) {
                // The previous problem from this basis: a warm solve of a neighbour.
                std::vector<char> keepRows = lp.RowNameList, keepCols = lp.ColNameList;
                std::vector<double> keepCoeffs = lp.CoeffList;
                const int keepItems = lp.NumItems;
                // Overwrites only the front of the buffers and keeps their allocated size. The
                // current contents were saved above because the snapshot at the end of the loop
                // body has to read this problem, not the previous one.
                std::copy(rows.begin(), rows.end(), lp.RowNameList.begin());
                std::copy(cols.begin(), cols.end(), lp.ColNameList.begin());
                std::copy(coeffs.begin(), coeffs.end(), lp.CoeffList.begin());
                // Reopening the model and transferring the items stay outside the clock. If either
                // fails, the solve is skipped and not counted, so the average covers only solves
                // that ran.
                if (XARCCI(lp, 0, 400, 400, 10000) == 0 && XARCCM(lp, items) == 0) {
                    short ms = 0, ss = 0;
                    const auto t1 = Clock::now();
                    XASOLV(lp, &ms, &ss);
                    solve += Seconds(t1);
                    ++solves;
                }
                lp.RowNameList = keepRows;
                lp.ColNameList = keepCols;
                lp.CoeffList = keepCoeffs;
                lp.NumItems = keepItems;
            }
            items = lp.NumItems;
            // Names take 10 characters per item in one flat buffer, against one coefficient per
            // item. Only the used part is copied, ready for the next round.
            rows.assign(lp.RowNameList.begin(), lp.RowNameList.begin() + 10 * items);
            cols.assign(lp.ColNameList.begin(), lp.ColNameList.begin() + 10 * items);
            coeffs.assign(lp.CoeffList.begin(), lp.CoeffList.begin() + items);
        }
    }
    // Times are in seconds and become microseconds per call. The check on solves avoids dividing
    // by zero when no warm solve ran.
    const double perCall = 1e6 * total / calls, perSolve = solves > 0 ? 1e6 * solve / solves : 0.0;
    std::printf("re-dispatch: %d problems (%d optimal), %.1f us per re-dispatch, warm solve %.1f us "
                "(solve share %.0f%%, re-dispatch / warm solve = %.2f)\n",
                calls, optimal, perCall, perSolve, perCall > 0 ? 100.0 * perSolve / perCall : 0.0,
                perSolve > 0 ? perCall / perSolve : 0.0);
}

void MonthlyAllocation() {
    TQData data;
    const int regions = 20;
    data.RegionV.resize(regions);
    data.LoadAreaV.resize(regions);
    data.m_psOption = 3;
    data.TQControl.m_lookAheadLogic = true;  // no load-following echo lines
    for (int r = 0; r < regions; ++r) data.LoadAreaV[std::size_t(r)].m_regionPosition = r;
    for (int i = 0; i < 50; ++i) {
        HydroUnit u;
        u.GeneratorName = "H" + std::to_string(i);
        // Units 4, 9, 14 and so on get mode 3, ten in all; the other forty get mode 2.
        u.ScheduleMode = i % 5 == 4 ? 3 : 2;
        u.RegionIndex = u.LoadAreaIndex = i % regions;
        u.m_monthlyMinCap = Row(10.0f + i);
        u.m_monthlyMaxCap = Row(200.0f + 5.0f * i);
        // Energy is an average output times 720 hours. That average, 60 + 2i, lies between the
        // minimum 10 + i and the maximum 200 + 5i for every unit, so the energy can be met within
        // the limits.
        u.m_monthlyEnergy = Row((60.0f + 2.0f * i) * 720.0f);
        u.m_monthlyKLoadFollowing = Row(0.5f);
        u.m_monthlyRow = {0, 0, 0, 0, 0, 0, 0, 0};
        data.HydroGenV.push_back(u);
    }
    for (int p = 0; p < 10; ++p) {
        PSPlant plant;
        plant.PlantName = "P" + std::to_string(p);
        plant.MaxPondSize = 3000;
        plant.StartVolume = 1000;
        plant.PlantEfficiency = 0.75f;
        plant.m_capacityFactorByMonth.fill(0.15f);
        for (int j = 0; j < 2; ++j) {
            PumpedStorageUnit u;
            u.RegionIndex = u.LoadAreaIndex = (2 * p) % regions;
            u.GCap = u.PCap = 150;
            u.GCapMin = u.PCapMin = 20;
            u.CycleEfficiency = 0.75f;
            // The size is read before the push, so it is the position the unit is about to take:
            // plant p owns units 2p and 2p + 1. Swapping the two lines would shift every link by
            // one.
            plant.m_unitIndex.push_back(static_cast<int>(data.PSGenV.size()));
            data.PSGenV.push_back(u);
        }
        // The sum of the two units' 150 each; it has to follow any change of GCap, PCap or the
        // number of units.
        plant.m_totalGCap = plant.m_totalPCap = 300;
        data.PSPlantV.push_back(plant);
    }
    double seconds = 0;
    for (int month = 1; month <= 12; ++month) {
        const int hours = DaysInMonth(2024, month) * 24;
        data.m_year = 2024;
        data.m_month = month;
        for (int r = 0; r < regions; ++r) {
            for (int h = 0; h < hours; ++h) {
                // 0.2618 is one twenty-fourth of a full turn. Region 0 peaks at 4200 when h % 24
                // is 14 and falls to 1800 at 2, and each further region lies 50 higher.
                const double load = 3000.0 + 1200.0 * std::sin(0.2618 * (h % 24 - 8)) + 50.0 * r;
                data.RegionV[std::size_t(r)].m_monthLoad[std::size_t(h)] = load;
                data.LoadAreaV[std::size_t(r)].m_monthLoad[std::size_t(h)] = static_cast<float>(load);
            }
        }
        // Only the first hours entries of the load arrays are rewritten each month, so after
        // January the tail still holds older values. The end hour of each unit is therefore set to
        // the length of the current month.
        for (HydroUnit& u : data.HydroGenV) u.MonthServiceEndHour = hours;
        for (PumpedStorageUnit& u : data.PSGenV) u.MonthServiceEndHour = hours;
        // Starts after the loads and end hours are in place, so the monthly figure contains the
        // allocation alone.
        const auto t0 = Clock::now();
        AllocateHydroPSMonth(month, 2024, data);
        seconds += Seconds(t0);
    }
    std::printf("monthly allocation: 20 regions, 50 hydro units, 10 plants: %.2f ms per month\n", 1e3 * seconds / 12);
}

}  // namespace

int main() {
    ReDispatch();
    MonthlyAllocation();
    return 0;
}
