/*
 * Checks a stopwatch that reports whole seconds from a millisecond clock and restarts at each
 * reading, using a settable clock for exact results.
 */
#include "common/Stopwatch.h"

#include <gtest/gtest.h>

namespace {

std::int64_t g_fakeNow = 0;
std::int64_t FakeClock() { return g_fakeNow; }

TEST(Stopwatch, WholeSecondsAndRestart) {
    g_fakeNow = 10000;
    Stopwatch watch(&FakeClock);
    EXPECT_EQ(watch.m_startTime, 10000);
    // 2700 ms reads as 2 seconds; the other 700 ms are lost in the restart, so the next 999 ms
    // read as 0.
    g_fakeNow += 2700;
    EXPECT_EQ(watch.ElapsedSeconds(), 2.0f);
    EXPECT_EQ(watch.m_lastReading, 12700);
    EXPECT_EQ(watch.m_startTime, 12700);  // restarted
    g_fakeNow += 999;
    EXPECT_EQ(watch.ElapsedSeconds(), 0.0f);
    g_fakeNow += 61000;
    // Start drops the 61 seconds already passed.
    watch.Start();
    g_fakeNow += 1000;
    EXPECT_EQ(watch.ElapsedSeconds(), 1.0f);
    EXPECT_EQ(watch.m_elapsedSeconds, 1.0f);
}

TEST(Stopwatch, MonotonicClockNeverGoesBack) {
    std::int64_t last = Stopwatch::MonotonicMilliseconds();
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t now = Stopwatch::MonotonicMilliseconds();
        ASSERT_GE(now, last);
        last = now;
    }
    Stopwatch watch;
    EXPECT_GE(watch.ElapsedSeconds(), 0.0f);
}

}  // namespace
