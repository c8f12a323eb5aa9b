#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>

#include "engine/core/TQData.h"
#include "engine/hydro/StorageSchedules.h"

TEST(StorageSchedules, ShaveAndFillAtALevel) {
    const float load[4] = {10.0f, 20.0f, 30.0f, 40.0f};
    float out[4];
    int partial = 0;
    EXPECT_FLOAT_EQ(PeakShaveAtLevel(load, 4, 5.0f, 28.0f, out, partial), 0 + 0 + 2 + 5);
    EXPECT_EQ(partial, 1);
    EXPECT_FLOAT_EQ(out[3], 5.0f);
    EXPECT_FLOAT_EQ(PeakShaveAtLevel(load, 4, 5.0f, 50.0f, out, partial), 0.0f);
    EXPECT_EQ(partial, 1);  // never 0
    EXPECT_FLOAT_EQ(ValleyFillAtLevel(load, 4, 5.0f, 22.0f, out, partial), 5.0f + 2.0f);
    EXPECT_FLOAT_EQ(out[0], -5.0f);
    EXPECT_FLOAT_EQ(out[1], -2.0f);
    EXPECT_EQ(partial, 1);
}

TEST(StorageSchedules, RollingTrimsPumpingAndGenerationToTheStore) {
    std::array<float, 4> s{-10.0f, -10.0f, 30.0f, 30.0f};
    // Gain 0.5: 5 + 5 stored from 95 reaches the maximum of 100 after 5.
    const float end = CAES_RollLevel(95.0f, 100.0f, 0.0f, 0.5f, s.data(), 4);
    EXPECT_FLOAT_EQ(s[0], -10.0f);
    EXPECT_FLOAT_EQ(s[1], 0.0f);
    EXPECT_FLOAT_EQ(s[2], 30.0f);
    EXPECT_FLOAT_EQ(s[3], 30.0f);
    EXPECT_FLOAT_EQ(end, 40.0f);
    std::array<float, 3> t{0.0f, 30.0f, 30.0f};
    EXPECT_FLOAT_EQ(SimulateStorageLevel(40.0f, 100.0f, 10.0f, 0.5f, t.data(), 3, 0), 10.0f);
    EXPECT_FLOAT_EQ(t[2], 0.0f);  // the store reached its minimum in hour 1
}

TEST(StorageSchedules, AFullStorePumpsNothingAndTheDayShavesTheAreaPeak) {
    float target[24];
    for (int h = 0; h < 24; ++h) target[h] = 100000.0f + (h >= 8 && h < 20 ? 300.0f : 100.0f);
    float out[24];
    CAES_ScheduleUnit(50.0f, 40.0f, 1.0f, target, 24, out, 500.0f, 500.0f);
    // No room to pump: the valley fill's level comes down to the valleys
    // (within the float resolution of the lifted shape).
    float pumped = 0.0f;
    for (int h = 0; h < 24; ++h) pumped += std::min(out[h], 0.0f);
    EXPECT_GT(pumped, -0.2f);

    TQData d;
    LoadArea area;
    for (int h = 0; h < 24; ++h) area.m_monthLoad[static_cast<std::size_t>(24 + h)] = h >= 8 && h < 20 ? 300.0f : 100.0f;
    d.LoadAreaV.push_back(area);
    CAESUnit unit;
    unit.ScheduleMode = 1;
    unit.IndexAreaRegion = 0;
    unit.MaxGenCap = 50.0f;
    unit.MaxPumpCap = 40.0f;
    unit.m_pumpRatio = 1.0f;
    unit.MaxStorage = 1000.0f;
    unit.m_storageLevelDayStart = 100.0f;
    d.CAESV.push_back(unit);
    EXPECT_EQ(CAES_ScheduleDay(CalendarDate(2012, 7, 2), d), 0);
    const std::array<float, 24>& s = d.CAESV[0].m_daySchedule;
    EXPECT_LT(s[2], 0.0f);   // pumps at night
    EXPECT_GT(s[12], 0.0f);  // generates at the peak
    // The schedule was taken off the area's shape.
    EXPECT_NEAR(d.LoadAreaV[0].m_monthLoad[24 + 12], 300.0f - s[12], 0.02f);
    EXPECT_NEAR(d.LoadAreaV[0].m_monthLoad[24 + 2], 100.0f - s[2], 0.02f);
}
