// The commitment order of a look-ahead stage hour follows the class the
// year's look-ahead set-up gave that hour: a base-load unit that is off
// pays a much larger start-up adder in a class-3 hour.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"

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

}  // namespace
