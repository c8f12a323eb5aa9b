#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/hydro/EnergyStorageSchedule.h"

namespace {

const CalendarDate kDay(2012, 7, 15);
constexpr std::size_t kDm = 14 * 24;              // hour slots of 15 July in the month shape

EnergyStorageUnit LosslessUnit(float genMax, float genMin) {
    EnergyStorageUnit u;
    u.GeneratorName = "ES";
    u.ScheduleMode = 1;
    u.IndexAreaRegion = 0;
    u.Gen_Max = genMax;
    u.Gen_Min = genMin;
    u.StorageMAX = 20000.0f;
    u.StorageEfficiency = 1.0f;
    u.MaxToStorage = 1000.0f;
    u.MaxFromStorage = 1000.0f;
    u.InCurve = 0;
    return u;
}

// One area whose 15 July is `offPeak` MW, `peak` MW in hours 9..20; an input
// shape of zeros unless set.
void BuildCase(TQData& d, float offPeak, float peak) {
    LoadArea area;
    for (std::size_t h = 0; h < 24; ++h) area.m_monthLoad[kDm + h] = h >= 8 && h < 20 ? peak : offPeak;
    d.LoadAreaV.push_back(area);
    d.ShapeV.resize(1);
}

void SetStart(TQData& d, std::size_t unit, float level) {
    d.m_loopState.m_storage.resize(d.EnergyStorageV.size());
    d.m_loopState.m_storage[unit].m_storageDayStart = level;
    d.m_loopState.m_storage[unit].m_generatedLastHour = true;
    d.m_loopState.m_storage[unit].m_chargedLastHour = true;
}

float Sum(const std::array<float, 24>& v) { return std::accumulate(v.begin(), v.end(), 0.0f); }

// A lossless 50 MW unit with a 100 MWh store holding 90 at the day's start.
void BuildSmallStore(TQData& d) {
    BuildCase(d, 100.0f, 300.0f);
    EnergyStorageUnit u = LosslessUnit(50.0f, 0.0f);
    u.StorageMAX = 100.0f;
    d.EnergyStorageV.push_back(u);
    SetStart(d, 0, 90.0f);
}

}  // namespace

TEST(EnergyStorageSchedule, TooLittleEnergyOrPowerGivesNoSchedule) {
    struct Case {
        float start, genMax;
    };
    for (const Case& c : {Case{0.5f, 50.0f}, Case{500.0f, 0.005f}}) {
        TQData d;
        BuildCase(d, 100.0f, 300.0f);
        d.EnergyStorageV.push_back(LosslessUnit(c.genMax, 0.0f));
        SetStart(d, 0, c.start);
        ASSERT_EQ(EnergyStorage_ScheduleDay(kDay, d), 0);
        EXPECT_FLOAT_EQ(Sum(d.EnergyStorageV[0].m_daySchedule), 0.0f) << c.start << " " << c.genMax;
        EXPECT_FLOAT_EQ(d.LoadAreaV[0].m_monthLoad[kDm + 12], 300.0f);
    }
}

TEST(EnergyStorageSchedule, PlentyOfEnergyTakesTheCappedShape) {
    TQData d;
    BuildCase(d, 100.0f, 300.0f);
    d.EnergyStorageV.push_back(LosslessUnit(50.0f, 0.0f));
    SetStart(d, 0, 5000.0f);
    ASSERT_EQ(EnergyStorage_ScheduleDay(kDay, d), 0);
    for (std::size_t h = 0; h < 24; ++h) {
        EXPECT_FLOAT_EQ(d.EnergyStorageV[0].m_daySchedule[h], 50.0f) << h;
        EXPECT_FLOAT_EQ(d.LoadAreaV[0].m_monthLoad[kDm + h], (h >= 8 && h < 20 ? 300.0f : 100.0f) - 50.0f);
    }
    EXPECT_FLOAT_EQ(d.m_loopState.m_storage[0].m_level[23], 5000.0f - 24 * 50.0f);
}

TEST(EnergyStorageSchedule, LimitedEnergyShavesThePeakOnly) {
    TQData d;
    BuildCase(d, 100.0f, 300.0f);
    d.EnergyStorageV.push_back(LosslessUnit(50.0f, 0.0f));
    SetStart(d, 0, 300.0f);
    ASSERT_EQ(EnergyStorage_ScheduleDay(kDay, d), 0);
    const std::array<float, 24>& s = d.EnergyStorageV[0].m_daySchedule;
    EXPECT_NEAR(Sum(s), 300.0f, 15.0f);
    for (std::size_t h = 0; h < 24; ++h) {
        if (h < 8 || h >= 20) {
            EXPECT_FLOAT_EQ(s[h], 0.0f) << h;
        }
        EXPECT_GE(d.m_loopState.m_storage[0].m_level[h], -1e-3f) << h;
    }
}

TEST(EnergyStorageSchedule, TwoUnitsOfAnAreaBothComeOffItsShape) {
    TQData d;
    BuildCase(d, 60.0f, 60.0f);
    d.EnergyStorageV.push_back(LosslessUnit(20.0f, 0.0f));
    d.EnergyStorageV.push_back(LosslessUnit(50.0f, 0.0f));
    SetStart(d, 0, 5000.0f);
    SetStart(d, 1, 5000.0f);
    ASSERT_EQ(EnergyStorage_ScheduleDay(kDay, d), 0);
    // Shapes are shaved lifted, so a residual below the cap still takes it.
    EXPECT_FLOAT_EQ(d.EnergyStorageV[1].m_daySchedule[5], 50.0f);
    EXPECT_FLOAT_EQ(d.EnergyStorageV[0].m_daySchedule[5], 20.0f);
    EXPECT_NEAR(d.LoadAreaV[0].m_monthLoad[kDm + 5], -10.0f, 1e-2f);
}

TEST(EnergyStorageSchedule, AnUnknownModeIsReportedAndKeepsYesterdaysSchedule) {
    TQData d;
    BuildCase(d, 100.0f, 300.0f);
    EnergyStorageUnit u = LosslessUnit(50.0f, 0.0f);
    u.ScheduleMode = 3;
    u.m_daySchedule.fill(7.0f);
    d.EnergyStorageV.push_back(u);
    SetStart(d, 0, 500.0f);
    testing::internal::CaptureStdout();
    ASSERT_EQ(EnergyStorage_ScheduleDay(kDay, d), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "######  Error ###### :ES , 3\n");
    EXPECT_FLOAT_EQ(d.EnergyStorageV[0].m_daySchedule[3], 7.0f);
}

TEST(EnergyStorageSchedule, InputFreeHoursBeforeTheFirstInput) {
    struct Case {
        CalendarDate day;
        int before, next;
    };
    // Input in hours 8..17 of every day, except none on 16 July.
    for (const Case& c : {Case{kDay, 7, 0}, Case{CalendarDate(2012, 7, 16), 0, 7}, Case{CalendarDate(2012, 12, 31), 7, 7}}) {
        TQData d;
        BuildCase(d, 100.0f, 300.0f);
        std::vector<double>& shape = d.ShapeV[0].m_values;
        for (std::size_t day = 0; day < 366; ++day) {
            if (day == 197) continue;  // 16 July
            for (std::size_t h = 7; h < 17; ++h) shape[day * 24 + h] = 10.0;
        }
        d.EnergyStorageV.push_back(LosslessUnit(50.0f, 0.0f));
        SetStart(d, 0, 0.0f);
        ASSERT_EQ(EnergyStorage_ScheduleDay(c.day, d), 0);
        EXPECT_EQ(d.m_loopState.m_storage[0].m_hoursBeforeInput, c.before) << c.day.GetMonth() << "/" << c.day.GetDay();
        EXPECT_EQ(d.m_loopState.m_storage[0].m_nextHoursBeforeInput, c.next) << c.day.GetMonth() << "/" << c.day.GetDay();
    }
}

TEST(EnergyStorageSchedule, TheDispatchedHourIsAccountedAndOverflowSpilled) {
    TQData d;
    BuildSmallStore(d);
    StorageLoopState& s = d.m_loopState.m_storage[0];
    // Discharging 30 MW from 90 leaves 60.
    std::array<float, 24> gen{};
    gen[0] = 30.0f;
    EXPECT_FLOAT_EQ(EnergyStorage_CalcHour(d, 0, s.m_input.data(), gen.data(), 0), 0.0f);
    EXPECT_FLOAT_EQ(s.m_level[0], 60.0f);
    // 50 MWh of input into a store with 10 MWh of room: 40 spilled.
    s.m_input[0] = 50.0f;
    gen[0] = 0.0f;
    EXPECT_FLOAT_EQ(EnergyStorage_CalcHour(d, 0, s.m_input.data(), gen.data(), 0), 40.0f);
    EXPECT_FLOAT_EQ(s.m_level[0], 100.0f);
    EXPECT_FLOAT_EQ(s.m_hourSpill, 40.0f);
}

namespace {

// The unit's hours over consecutive days as the hour loop runs them: the day
// schedule is built, each hour the dispatch takes the hour's scheduled MW in
// full, the store accounts the hour, and the day's end carries the store over.
struct HourTrace {
    std::vector<float> output, spill;
};

HourTrace RunDays(TQData& d, int days) {
    HourTrace trace;
    EnergyStorageUnit& u = d.EnergyStorageV[0];
    StorageLoopState& s = d.m_loopState.m_storage[0];
    for (int day = 0; day < days; ++day) {
        EXPECT_EQ(EnergyStorage_ScheduleDay(CalendarDate(2012, 7, 15 + day), d), 0);
        for (int h = 0; h < 24; ++h) {
            trace.output.push_back(u.m_daySchedule[static_cast<std::size_t>(h)]);
            trace.spill.push_back(EnergyStorage_CalcHour(d, 0, s.m_input.data(), u.m_daySchedule.data(), h));
        }
        s.m_storageDayStart = s.m_storageEnd;
        s.m_generatedLastHour = trace.output.back() >= 1e-6f;
        s.m_chargedLastHour = s.m_charging >= 1e-6f;
    }
    return trace;
}

// A flat 100 MW area; 20 MW of input in hours 1..6 and 23..24 of every day.
void BuildChargeCase(TQData& d, EnergyStorageUnit u) {
    BuildCase(d, 100.0f, 100.0f);
    for (std::size_t h = 0; h < 24; ++h) d.LoadAreaV[0].m_monthLoad[kDm + 24 + h] = 100.0f;
    std::vector<double>& shape = d.ShapeV[0].m_values;
    shape.assign(366 * 24, 0.0);
    for (std::size_t day = 0; day < 366; ++day) {
        for (std::size_t h : {0, 1, 2, 3, 4, 5, 22, 23}) shape[day * 24 + h] = 1.0;
    }
    u.InMultiplier = 20.0f;
    d.EnergyStorageV.push_back(u);
    SetStart(d, 0, 0.0f);
}

}  // namespace

// A unit without generating power (Gen_Max 0) and without room to store
// (MaxToStorage 0) gets an empty day schedule, or none at all with an unknown
// mode, and spills every hour's input: neither the schedule nor the
// re-simulation of the later hours after each dispatched hour gives it out
// above the unit's maximum.
TEST(EnergyStorageSchedule, AUnitThatCannotStoreOrGenerateSpillsTheFirstHourInput) {
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        TQData d;
        EnergyStorageUnit u = LosslessUnit(0.0f, 0.0f);
        u.ScheduleMode = mode;
        u.StorageMAX = 200.0f;
        u.StorageEfficiency = 0.9f;
        u.MaxToStorage = 0.0f;
        u.MaxFromStorage = 0.0f;
        BuildChargeCase(d, u);
        testing::internal::CaptureStdout();
        const HourTrace t = RunDays(d, 2);
        testing::internal::GetCapturedStdout();
        for (int day = 0; day < 2; ++day) {
            for (int h = 0; h < 24; ++h) {
                const std::size_t at = static_cast<std::size_t>(day * 24 + h);
                const bool input = h < 6 || h >= 22;
                EXPECT_FLOAT_EQ(t.output[at], 0.0f) << "day " << day << " hour " << h + 1;
                EXPECT_FLOAT_EQ(t.spill[at], input ? 20.0f : 0.0f) << "day " << day << " hour " << h + 1;
            }
        }
    }
}

// The hours before m_hoursBeforeInput run at the minimum output before the
// day is simulated, whatever the proposal gave them; with a night input the
// count is the input-free gap of the day, so the first hours of the day are
// the ones held at the minimum (off with a zero minimum).
TEST(EnergyStorageSchedule, TheHoursBeforeTheInputCountRunAtTheMinimum) {
    for (float genMin : {0.0f, 5.0f}) {
        SCOPED_TRACE(genMin);
        TQData d;
        EnergyStorageUnit u = LosslessUnit(30.0f, genMin);
        u.StorageMAX = 200.0f;
        u.StorageEfficiency = 0.9f;
        d.EnergyStorageV.push_back(u);
        SetStart(d, 0, 80.0f);
        StorageLoopState& s = d.m_loopState.m_storage[0];
        s.m_hoursBeforeInput = 16;  // input in hours 1..6 and 23..24
        for (std::size_t h : {0, 1, 2, 3, 4, 5, 22, 23}) s.m_input[h] = 20.0f;
        std::array<float, 24> target{}, gen{};
        target.fill(100100.0f);
        gen.fill(6.5f);
        int runHours = 0;
        EnergyStorage_SimulateDay(d, 0, s.m_input.data(), target.data(), gen.data(), runHours);
        for (std::size_t h = 0; h < 24; ++h) EXPECT_FLOAT_EQ(gen[h], h < 16 ? genMin : 6.5f) << "hour " << h + 1;
    }
}

// A later hour whose charging overfills the store gives out what the store
// cannot keep up to Gen_Max: a proposed output above Gen_Max comes down to
// Gen_Max (the store takes the difference back, above its maximum: spilled).
TEST(EnergyStorageSchedule, AnOverfilledLaterHourRunsAtTheMaximumAtMost) {
    TQData d;
    BuildSmallStore(d);
    StorageLoopState& s = d.m_loopState.m_storage[0];
    s.m_input[1] = 200.0f;
    std::array<float, 24> gen{};
    gen[1] = 60.0f;
    int runHours = 0;
    EnergyStorage_SimulateDay(d, 0, s.m_input.data(), nullptr, gen.data(), runHours);
    EXPECT_FLOAT_EQ(gen[1], 50.0f);
    for (int h = 0; h < 24; ++h) EXPECT_LE(gen[static_cast<std::size_t>(h)], 50.0f) << "hour " << h + 1;
}
