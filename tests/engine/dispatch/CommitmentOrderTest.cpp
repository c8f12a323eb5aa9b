// The commitment order of a look-ahead stage hour follows the class the
// year's look-ahead set-up gave that hour: a base-load unit that is off
// pays a much larger start-up adder in a class-3 hour.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/TieBreakSort.h"

namespace {

TEST(CommitmentOrder, ALookAheadHourUsesTheClassOfItsOwnDayAndHour) {
    TQData data;
    data.TQControl.m_lookAheadLogic = true;
    data.TQControl.m_passType = 3;
    data.m_thermalCount = 2;
    data.m_dispatchRecords.m_thermal.resize(2);
    for (int i = 0; i < 2; ++i) {
        ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(i)];
        t.m_prevStatus = 0;
        t.m_startupCostAdder = 1.0f;
        t.m_availableCapacity = 100.0f;
        t.m_firstSegmentCost = 30.0;
        t.m_lookAheadFLAC1 = i == 0 ? 10.0f : 20.0f;
        t.m_loadType = i == 0 ? 1 : 3;  // base load, peaking
    }
    // Every hour of the year class 1 but hour 5 of 2 January, class 3.
    data.m_hourClass.assign(366, std::array<int, 24>{});
    for (auto& day : data.m_hourClass) day.fill(1);
    data.m_hourClass[1][4] = 3;

    struct Case {
        int day, hour;
        std::vector<int> order;
    };
    const Case cases[] = {{2, 5, {1, 0}}, {2, 6, {0, 1}}, {1, 5, {0, 1}}, {1, 29, {1, 0}}};
    for (const Case& c : cases) {
        data.m_year = 2020;
        data.m_month = 1;
        data.m_day = c.day;
        data.m_hour = c.hour;
        ASSERT_EQ(ConstructCommitmentOrder(data), 0);
        EXPECT_EQ(data.m_dispatchRecords.m_thermalOrder, c.order) << "day " << c.day << " hour " << c.hour;
    }
}

// The orders an hour leaves behind (in the data object, and the thread's last
// sort) are only where the next hour's sorts start:
// every sequence of costs (rising, reversed, ties before and after rounding,
// costs too close for a float, one unit jumping to the front) gives the
// system, second-segment and zone orders of a fresh computation.
TEST(CommitmentOrder, TheLastHoursOrderChangesNoOrder) {
    constexpr int kUnits = 40;
    const auto setUp = [](TQData& data) {
        data.m_thermalCount = kUnits;
        data.m_dispatchRecords.m_thermal.resize(kUnits);
        for (int i = 0; i < kUnits; ++i) {
            ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(i)];
            t.m_prevStatus = i % 3 == 0 ? 0 : 200;
            t.m_startupCostAdder = 0.5f;
            t.m_secondSegmentWidth = i % 4 == 0 ? 0.0 : 10.0;
        }
        data.m_dispatchRecords.m_loadAreas.resize(2);
        data.m_dispatchRecords.m_regions.resize(1);
        for (int i = 0; i < kUnits; ++i) {
            if (i % 2 == 0) data.m_dispatchRecords.m_loadAreas[0].m_plants.m_thermalPlants.Append(i);
            data.m_dispatchRecords.m_loadAreas[1].m_plants.m_thermalPlants.Append(kUnits - 1 - i);
            if (i < 25) data.m_dispatchRecords.m_regions[0].m_plants.m_thermalPlants.Append(i);
        }
        data.m_year = 2020;
        data.m_month = 1;
        data.m_day = 1;
        data.m_hour = 1;
    };
    const auto cost = [](int hour, int i) -> double {
        switch (hour) {
            case 0: return 20.0 + 0.37 * i;
            case 1: return 20.0 + 0.37 * (i ^ 1);           // neighbours swapped
            case 2: return 40.0 - 0.37 * i;                 // reversed
            case 3: return 20.0 + i % 5;                     // ties
            case 4: return 20.0 + 0.0001 * i;                // ties once rounded
            case 5: return 1.0e7 + 0.01 * i;                 // one float for several units
            case 6: return i == kUnits - 1 ? 1.0 : 20.0 + 0.37 * i;  // the last unit first
            default: return 25.0 + std::sin(double(i * hour));
        }
    };
    TQData warm, fresh;
    setUp(warm);
    setUp(fresh);
    for (int hour = 0; hour < 10; ++hour) {
        for (TQData* data : {&warm, &fresh}) {
            for (int i = 0; i < kUnits; ++i) {
                ThermalDispatch& t = data->m_dispatchRecords.m_thermal[std::size_t(i)];
                t.m_firstSegmentCost = cost(hour, i);
                t.m_secondSegmentCost = cost(hour, i) + 3.0 + (i % 3);
            }
        }
        // The fresh data object forgets its orders before each hour.
        fresh.m_dispatchRecords.m_thermalOrder.clear();
        for (auto* zones : {&fresh.m_dispatchRecords.m_loadAreas, &fresh.m_dispatchRecords.m_regions}) {
            for (ZoneDispatch& z : *zones) z.m_plants.m_thermalOrder.assign(3, 0);
        }
        ASSERT_EQ(ConstructCommitmentOrder(warm), 0);
        // On a thread of its own, which has sorted nothing before.
        int freshResult = -1;
        std::thread([&] { freshResult = ConstructCommitmentOrder(fresh); }).join();
        ASSERT_EQ(freshResult, 0);
        const DispatchRecords& w = warm.m_dispatchRecords;
        const DispatchRecords& f = fresh.m_dispatchRecords;
        EXPECT_EQ(w.m_thermalOrder, f.m_thermalOrder) << "hour " << hour;
        for (int i = 0; i < kUnits; ++i) {
            EXPECT_EQ(w.m_thermal[std::size_t(i)].m_orderCost, f.m_thermal[std::size_t(i)].m_orderCost) << hour << "/" << i;
            EXPECT_EQ(w.m_thermal[std::size_t(i)].m_secondOrderCost, f.m_thermal[std::size_t(i)].m_secondOrderCost)
                << hour << "/" << i;
        }
        for (std::size_t a = 0; a < 2; ++a) {
            EXPECT_EQ(w.m_loadAreas[a].m_plants.m_thermalOrder, f.m_loadAreas[a].m_plants.m_thermalOrder)
                << "hour " << hour << " area " << a;
        }
        EXPECT_EQ(w.m_regions[0].m_plants.m_thermalOrder, f.m_regions[0].m_plants.m_thermalOrder) << "hour " << hour;
    }
}

// The tie-break sort gives the same order and values from any start: the
// right order, a reversed or shuffled one, one that is not a permutation;
// over ties before and after rounding, NaN and infinities.
TEST(CommitmentOrder, TheTieBreakSortIsTheSameFromAnyStart) {
    const double nan = std::nan("");
    const double inf = 1.0 / 0.0;
    const std::vector<std::vector<double>> valueSets = {
        {3.0, 1.0, 2.0, 1.0, 5.5, -2.0, 0.0, -0.0},
        {20.0001, 20.0002, 20.0, 19.9996, 20.0004, 20.0},  // equal once rounded
        {1.0, nan, 0.5, nan, 2.0},
        {inf, -inf, 1.0, inf, 0.0},
        {},
        {7.25},
    };
    for (std::size_t set = 0; set < valueSets.size(); ++set) {
        const std::vector<double>& values = valueSets[set];
        const int count = int(values.size());
        std::vector<double> expected = values;
        std::vector<int> expectedOrder;
        SortIndicesWithTieBreak(expected, expectedOrder, 3);
        std::vector<int> reversed(expectedOrder.rbegin(), expectedOrder.rend());
        std::vector<int> shuffled;
        for (int k = 0; k < count; ++k) shuffled.push_back((k * 5 + 3) % std::max(count, 1));
        const std::vector<std::vector<int>> starts = {expectedOrder, reversed, shuffled, {0, 0, 1}, {}};
        for (std::size_t s = 0; s < starts.size(); ++s) {
            std::vector<double> v = values;
            std::vector<int> order;
            SortIndicesWithTieBreakFrom(v, order, 3, &starts[s]);
            EXPECT_EQ(order, expectedOrder) << "set " << set << " start " << s;
            for (int k = 0; k < count; ++k) {
                const double a = v[std::size_t(k)], b = expected[std::size_t(k)];
                EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << "set " << set << " start " << s << " at " << k;
            }
        }
    }
}

// A look-ahead stage unit's base cost is the single-precision sum of its two
// look-ahead terms, and the whole-number multiples of its start-up adder are
// single-precision products: each value below lies where the float and the
// double result round to different thousandths.
TEST(CommitmentOrder, LookAheadTermsAndAdderMultiplesAreSinglePrecision) {
    struct Case {
        int hourClass, loadType;
        float flac, lookAheadAdder, startupAdder;
        double orderCost;  // the one unit's rounded cost + 0.001
    };
    const Case cases[] = {
        {1, 3, 34.488067626953125f, 0.7424329519271851f, 0.0f, 35.231},  // float sum 35.2304993
        {2, 1, 0.0f, 0.0f, 4.751216888427734f, 142.537},                  // 30 a = 142.5364990 in float
        {3, 1, 0.0f, 0.0f, 2.9943699836730957f, 149.720},                 // 50 a = 149.7185059 in float
        {3, 2, 0.0f, 0.0f, 2.4714999198913574f, 12.359},                  // 5 a = 12.3575001 in float
        {2, 2, 0.0f, 0.0f, 2.0f, 3.001},                                  // 1.5 a, here at 10 MW
    };
    for (const Case& c : cases) {
        TQData data;
        data.TQControl.m_lookAheadLogic = true;
        data.TQControl.m_passType = 3;
        data.m_thermalCount = 1;
        data.m_dispatchRecords.m_thermal.resize(1);
        ThermalDispatch& t = data.m_dispatchRecords.m_thermal[0];
        t.m_prevStatus = 0;
        t.m_startupCostAdder = c.startupAdder;
        t.m_availableCapacity = c.hourClass == 2 && c.loadType == 2 ? 10.0f : 100.0f;
        t.m_firstSegmentCost = 1000.0;
        t.m_lookAheadFLAC1 = c.flac;
        t.m_lookAheadCostAdder = c.lookAheadAdder;
        t.m_loadType = c.loadType;
        data.m_hourClass.assign(366, std::array<int, 24>{});
        for (auto& day : data.m_hourClass) day.fill(c.hourClass);
        data.m_year = 2021;
        data.m_month = 3;
        data.m_day = 1;
        data.m_hour = 7;
        ASSERT_EQ(ConstructCommitmentOrder(data), 0);
        EXPECT_NEAR(t.m_orderCost, c.orderCost, 1e-9) << "class " << c.hourClass << " load type " << c.loadType;
    }
}

}  // namespace
