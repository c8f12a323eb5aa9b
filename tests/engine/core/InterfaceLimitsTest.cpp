/*
 * Checks how monthly interface limits get their values in two steps and are then scaled by a
 * state. Selecting a year sets one row index for the maximum table and one for the minimum; the
 * monthly update reads its values through those indices, so it has to come second. The state step
 * then multiplies whatever limits are in place, which is why its test sets them directly.
 */
#include <gtest/gtest.h>

#include "engine/core/InterfaceLimits.h"

namespace {

// Month m, counted from 1, gets base + m, so a value shows both its row and its month: Row(2025,
// 200) holds 203 for March.
InterfaceLimitRow Row(int year, float base) {
    InterfaceLimitRow row;
    row.m_year = year;
    for (int m = 0; m < 12; ++m) row.m_values[m] = base + static_cast<float>(m + 1);
    return row;
}

TEST(InterfaceLimits, TheLatestYearNotAfterTheSimulatedYearIsSelected) {
    InterfaceLimits limits;
    limits.m_monthlyMaxLimits = {Row(0, 100), Row(2025, 200)};
    limits.m_monthlyMinLimits = {Row(2030, -50)};  // only a later row: used every year
    struct { int year; int maxRow; } years[] = {{2023, 0}, {2024, 0}, {2025, 1}, {2026, 1}};
    for (const auto& y : years) {
        int year = y.year;
        limits.SelectLimitYear(year);
        EXPECT_EQ(limits.m_maxLimitRow, y.maxRow) << y.year;
        EXPECT_EQ(limits.m_minLimitRow, 0) << y.year;
    }

    // A new trial starts again from the first row.
    limits.ResetLimitRows();
    int year = 2023;
    limits.SelectLimitYear(year);
    EXPECT_EQ(limits.m_maxLimitRow, 0);
}

TEST(InterfaceLimits, TheMonthTakesItsValueOfTheSelectedRows) {
    InterfaceLimits limits;
    limits.m_monthlyMaxLimits = {Row(0, 100), Row(2025, 200)};
    limits.m_monthlyMinLimits = {Row(0, -50)};
    int year = 2025, month = 3;
    limits.SelectLimitYear(year);
    limits.UpdateMonthlyLimits(month);
    // Month 3 is array index 2, giving 200 + 3 from the 2025 row and -50 + 3 from the minimum
    // table's single row.
    EXPECT_EQ(limits.m_maxLimit, 203.0f);
    EXPECT_EQ(limits.m_minLimit, -47.0f);

    int badMonth = 13;
    EXPECT_THROW(limits.UpdateMonthlyLimits(badMonth), std::invalid_argument);
}

TEST(InterfaceLimits, OnlyAStateChangeAtTheHourScalesTheLimits) {
    InterfaceLimits limits;
    limits.m_stateLevels = {1.0f, 0.5f};
    limits.m_maxLimit = 8.0f;
    limits.m_minLimit = -4.0f;

    // Neither entry is for hour 20, so the earlier one at hour 10 is not carried forward.
    limits.StateSchedule = {{1, 10}, {0, 30}};
    limits.ApplyLimitState(20);
    EXPECT_EQ(limits.m_currentState, 0);
    EXPECT_EQ(limits.m_maxLimit, 8.0f);

    limits.StateSchedule = {{1, 20}};
    limits.ApplyLimitState(20);
    EXPECT_EQ(limits.m_currentState, 1);
    // Level 0.5 of state 1 scales both signs: 8 becomes 4 and -4 becomes -2.
    EXPECT_EQ(limits.m_maxLimit, 4.0f);
    EXPECT_EQ(limits.m_minLimit, -2.0f);

    // No levels, or no history: nothing changes.
    InterfaceLimits plain;
    plain.m_maxLimit = 8.0f;
    plain.StateSchedule = {{1, 20}};
    plain.ApplyLimitState(20);
    EXPECT_EQ(plain.m_maxLimit, 8.0f);
    EXPECT_EQ(plain.m_currentState, 0);

    // A state without a level is not applied.
    limits.StateSchedule = {{5, 40}};
    limits.ApplyLimitState(40);
    EXPECT_EQ(limits.m_currentState, 1);
    EXPECT_EQ(limits.m_maxLimit, 4.0f);
}

}  // namespace
