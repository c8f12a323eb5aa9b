// The multi-period horizon's rules on a data object built in code: the status
// each step starts from, the commitment-order adders and costs, the replay of
// a saved commitment, the reserve make-up and the minimum up/down repair.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/LoopSteps.h"
#include "engine/core/TQData.h"
#include "engine/pipeline/MultiPeriod.h"

namespace {

// Each Horizon is built with this length, so step indexes run 0 to 23 while step numbers run 1 to
// 24; a test that sets both m_stepNumber and m_stepIndex keeps the index one below the number.
constexpr int kSteps = 24;

// A data object with `units` thermal units, one region and one load area
// holding them all, and the multi-period arrays sized for 24 steps.
struct Horizon {
    TQData data;

    // The order matters: units, regions, load areas and combined zones are counted and sized
    // first, because AllocateMultiPeriodArrays builds the per-step arrays from them, and the zone
    // unit lists can be filled only once those arrays exist. Combined zones get no units here, so
    // a test that needs them sets m_units itself.
    explicit Horizon(int units, int regions = 1, int areas = 1, int combined = 0) {
        TQControl& c = data.TQControl;
        c.m_multiPeriod = true;
        c.m_multiPeriod58 = kSteps;
        c.m_startDate = CalendarDate(2020, 1, 1);
        // The day is 5 March of a study that starts on 1 January, so by default it is not the
        // first study day. The minimum up/down test moves the date back to 1 January to reach that
        // rule.
        data.m_year = 2020;
        data.m_month = 3;
        data.m_day = 5;
        data.m_thermalCount = units;
        data.TGenV.resize(std::size_t(units));
        for (int i = 0; i < units; ++i) {
            ThermalUnit& u = data.TGenV[std::size_t(i)];
            u.GeneratorName = "G" + std::to_string(i);
            u.GeneratorType = 1;
            u.InService = true;
            u.MaintenanceState = 2;
            u.LoadAreaIndex = 0;
            u.RegionIndex = 0;
            u.MinimumUpTime = 0.5f;
            u.MinimumDownTime = 0.5f;
        }
        data.m_dispatchRecords.m_thermal.resize(std::size_t(units));
        data.m_loopState.m_thermal.resize(std::size_t(units));
        data.m_regionCount = regions;
        data.RegionV.resize(std::size_t(regions));
        data.m_loadAreaCount = areas;
        data.LoadAreaV.resize(std::size_t(areas));
        for (LoadArea& a : data.LoadAreaV) a.m_regionPosition = 0;
        data.m_combinedAreaRegionCount = combined;
        data.CombinedAreaRegionV.resize(std::size_t(combined));
        // A fatal ASSERT cannot be used in a constructor because it returns a value-less
        // expression, so a failed allocation is recorded here and construction carries on.
        EXPECT_EQ(AllocateMultiPeriodArrays(data), 0);
        std::vector<int> all;
        for (int i = 0; i < units; ++i) all.push_back(i);
        // Load areas and regions share the full unit list, so with several areas or regions a unit
        // is a member of each of them, whatever its LoadAreaIndex and RegionIndex say.
        for (auto* zones : {&data.m_mpState.m_loadAreas, &data.m_mpState.m_regions}) {
            for (MultiPeriodZoneSteps& z : *zones) z.m_units = all;
        }
        // Status 100 marks a step where the unit is available but not committed. The make-up and
        // repair tests start from it and look for 200 (committed), 0 (off) or -100 (unavailable).
        for (MultiPeriodThermal& m : data.m_mpState.m_thermal) std::fill(m.m_stepStatus.begin(), m.m_stepStatus.end(), 100);
    }
    // These accessors return references into the vectors of data, so what a test writes through
    // them is what the tested functions read. The vectors must not be resized while such a
    // reference is held.
    ThermalUnit& Unit(int i) { return data.TGenV[std::size_t(i)]; }
    ThermalDispatch& Dispatch(int i) { return data.m_dispatchRecords.m_thermal[std::size_t(i)]; }
    MultiPeriodThermal& Steps(int i) { return data.m_mpState.m_thermal[std::size_t(i)]; }
};

// ---- Status each step starts from ----

struct StepStartCase {
    const char* name;
    int pass;
    int remainingDown;
    bool mustRun;
    bool blackListed;
    // Passed on to InitMultiPeriodStatus; with false the list is ignored even though the unit is
    // on it, which is how a trial run sees the unit.
    bool useBlackList;
    bool inService;
    std::vector<int> expected;  // statuses at steps 1..5
    bool monteCarloOutage = false;  // a drawn outage leaves the unit no capacity
};

// The cases fix the precedence: an out-of-service unit, or a listed one when the list is in use,
// gets -100 even if it must run; then must-run gives 200; then, in pass 1, remaining down hours
// give 0; otherwise the unit is a candidate at 100.
TEST(MultiPeriodStepStart, StatusOfEachStepFollowsListServiceMustRunAndRemainingDownTime) {
    const StepStartCase cases[] = {
        {"pass 1 with 3 down hours left", 1, 3, false, false, true, true, {0, 0, 0, 100, 100}},
        {"pass 0 ignores the down hours", 0, 3, false, false, true, true, {100, 100, 100, 100, 100}},
        {"black-listed must-run unit", 1, 0, true, true, true, true, {-100, -100, -100, -100, -100}},
        {"the same unit of a trial, without the list", 1, 0, true, true, false, true, {200, 200, 200, 200, 200}},
        {"out of service", 0, 0, true, false, true, false, {-100, -100, -100, -100, -100}},
        // Only service, maintenance and availability make a unit unavailable;
        // its capacity of the hour bounds it in the commitment.
        {"on a Monte Carlo outage", 0, 0, false, false, true, true, {100, 100, 100, 100, 100}, true},
        {"must-run on a Monte Carlo outage", 1, 0, true, false, true, true, {200, 200, 200, 200, 200}, true},
    };
    for (const StepStartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new data object for each case keeps the black list and the statuses of one case from
        // reaching the next.
        Horizon h(1);
        h.Unit(0).MustRun = c.mustRun;
        h.Unit(0).InService = c.inService;
        h.Steps(0).m_remainingDownHours = c.remainingDown;
        if (c.blackListed) AddToBlackList(h.data, 0);
        h.data.m_mpState.m_commitPass = c.pass;
        if (c.monteCarloOutage) {
            h.data.TQControl.m_monteCarlo = true;
            // Outage state 0 picks the fraction 0.0, so the unit has no capacity in the hour. The
            // expected status still stays 100, or 200 for must-run.
            h.Dispatch(0).m_outageStateFractions = {0.0f, 1.0f};
            h.Dispatch(0).m_outageState = 0;
        }
        for (int step = 1; step <= 5; ++step) {
            // The status depends on the 1-based step number: with 3 down hours left, steps 1, 2
            // and 3 give 0 and step 4 is the first to give 100.
            h.data.m_mpState.m_stepNumber = step;
            InitMultiPeriodStatus(h.data, c.useBlackList);
            EXPECT_EQ(h.Dispatch(0).m_commitStatus, c.expected[std::size_t(step - 1)]) << "step " << step;
        }
    }
}

// A commitment step keeps the statuses its unit commitment decided: a
// candidate the commitment left off stays off for the reserve make-up and
// the step's store.
TEST(MultiPeriodStepStart, CommitmentStepKeepsTheStatusesTheCommitmentDecided) {
    // The stub stands in for the hourly work around a commitment. RunUnitCommitment writes 200 and
    // 0 for units 0 and 1 and leaves unit 2 alone, so whatever MultiPeriod_Commit changes
    // afterwards shows up against these three values.
    struct Steps : PlaceholderLoopSteps {
        int UpdateHourlyResource(TQData&) override { return 0; }
        int SetTransmissionLimits(TQData&) override { return 0; }
        int RunUnitCommitment(TQData& d) override {
            d.m_dispatchRecords.m_thermal[0].m_commitStatus = 200;
            d.m_dispatchRecords.m_thermal[1].m_commitStatus = 0;
            return 0;
        }
    } steps;
    Horizon h(3);
    // Only a pointer is kept. steps is declared before h, so it is destroyed after it and the
    // pointer stays valid for the whole life of the data object.
    h.data.m_loopSteps = &steps;
    // With these two settings the statuses come from RunUnitCommitment, and not from a saved
    // commitment or from turning every unit on.
    h.data.TQControl.m_readCommitment = "0";
    h.data.TQControl.m_commitAll = false;
    h.data.m_mpState.m_stepNumber = 1;
    h.data.m_mpState.m_stepIndex = 0;
    // Puts all three units at 100 first, which is why unit 2 is expected to still hold 100 after
    // the commitment.
    InitMultiPeriodStatus(h.data, true);
    ASSERT_EQ(MultiPeriod_Commit(h.data), 0);
    EXPECT_EQ(h.Dispatch(0).m_commitStatus, 200);
    EXPECT_EQ(h.Dispatch(1).m_commitStatus, 0);
    EXPECT_EQ(h.Dispatch(2).m_commitStatus, 100);  // untouched by the commitment
}

TEST(MultiPeriodStepStart, ListsTakeAUnitOnceAndClearingTurnsOnlyAvailableUnitsOff) {
    Horizon h(4);
    EXPECT_TRUE(AddToBlackList(h.data, 2));
    // A second add of the same unit returns false and leaves the list as it was, so a caller can
    // tell from the result whether the unit is new to it.
    EXPECT_FALSE(AddToBlackList(h.data, 2));
    EXPECT_EQ(h.data.m_mpState.m_thermalBlackList, std::vector<int>{2});
    // One unit per kind of status: 200 and 150 both count as decided and survive, the undecided
    // 100 drops to 0, and -100 stays so that an unavailable unit is not mistaken for one that is
    // merely off.
    const int before[] = {200, 150, 100, -100};
    for (int i = 0; i < 4; ++i) h.Dispatch(i).m_commitStatus = before[i];
    ClearUncommittedStatus(h.data);
    const int after[] = {200, 150, 0, -100};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h.Dispatch(i).m_commitStatus, after[i]);
}

TEST(MultiPeriodStepStart, PassesStartFromTheSavedDayStartAndStepsHandOnTheirResult) {
    Horizon h(2);
    h.Unit(0).HoursInState = -3;
    h.Dispatch(0).m_prevStatus = 0;
    h.Unit(0).m_prevOutput = 0.0f;
    // The save has to come before the first step, since the hand-off below overwrites the previous
    // status and output that the restore must bring back.
    SaveThermalCommitState(h.data);
    // A step: unit 0 committed at 40 MW, then handed on.
    h.Dispatch(0).m_commitStatus = 200;
    // Outputs are per unit of the 100 MVA base, so 0.4 is the 40 MW of the step.
    h.Unit(0).m_output = 0.4f;
    h.data.RegionV[0].m_hourLoad = 123.0;
    // The hand-off copies this step's status, output and region load into the previous-hour fields
    // from which the next step starts.
    MultiPeriod_handOff(h.data);
    EXPECT_EQ(h.Dispatch(0).m_prevStatus, 200);
    EXPECT_FLOAT_EQ(h.Unit(0).m_prevOutput, 0.4f);
    EXPECT_DOUBLE_EQ(h.data.m_hourlyState.m_regionPrevLoad[0], 123.0);
    // Changes the hours as a finished pass would, so that the -3 expected below can only come from
    // the saved state.
    h.Unit(0).HoursInState = 1;
    RestoreThermalCommitState(h.data);
    EXPECT_EQ(h.Unit(0).HoursInState, -3);
    EXPECT_EQ(h.Dispatch(0).m_prevStatus, 0);
    // The restore also sets the day-start status from the saved previous status 0, not from the
    // 200 that was handed on. ResetCommitmentAdders and the minimum up/down repair depend on this
    // field.
    EXPECT_EQ(h.data.m_loopState.m_thermal[0].m_dayStartStatus, 0);
    EXPECT_FLOAT_EQ(h.Unit(0).m_prevOutput, 0.0f);
}

// ---- Commitment-order adders and costs ----

TEST(MultiPeriodAdders, StartUpAdderCountsStartsOverTheHorizon) {
    // The adder is starts x start-up cost / hours / capacity, where hours is the larger of the
    // on-steps and the minimum up time. Two starts over 8 on-steps give 2 x 1200 / 12 / 100 = 2
    // with MUT 12, and 2 x 1200 / 8 / 100 = 3 with MUT 4. A unit that is never on is charged one
    // start.
    struct Case {
        const char* name;
        // An empty list means on at every step and {-1} means off at every step; the loop that
        // writes outputs skips negative entries.
        std::vector<int> onSteps;  // 0-based steps with output
        float mut;
        float expected;            // with start-up 1200 $ and 100 MW
    } cases[] = {
        {"starts at steps 3 and 10, 8 on-steps, MUT 12", {2, 3, 4, 5, 9, 10, 11, 12}, 12.0f, 2.0f * 1200.0f / 12.0f / 100.0f},
        {"the same with MUT 4 divides by the on-steps", {2, 3, 4, 5, 9, 10, 11, 12}, 4.0f, 2.0f * 1200.0f / 8.0f / 100.0f},
        {"on at every step", {}, 4.0f, 0.0f},
        {"off all window", {-1}, 4.0f, 1200.0f / 4.0f / 100.0f},
        {"off all window without a minimum up time", {-1}, 0.0f, 1200.0f / 100.0f},
        {"off all window with a half-hour minimum up time", {-1}, 0.5f, 1200.0f / 0.5f / 100.0f},
        {"on from step 1 only: no start counted", {0, 1, 2}, 4.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Horizon h(1);
        h.Unit(0).StartupCost = 1200.0f;
        h.Unit(0).MinimumUpTime = c.mut;
        h.Dispatch(0).m_availableCapacity = 100.0f;
        std::vector<float>& out = h.Steps(0).m_stepOutput;
        const bool allOn = c.onSteps.empty();
        std::fill(out.begin(), out.end(), allOn ? 0.5f : 0.0f);
        for (int s : c.onSteps) {
            if (s >= 0) out[std::size_t(s)] = 0.5f;
        }
        CalcStartupCostAdder(h.data);
        // Without on-steps and without a minimum up time the divisor would be zero; the expected
        // 1200 / 100 = 12 shows that one hour is used in its place.
        EXPECT_TRUE(std::isfinite(h.Steps(0).m_startupAdder));
        EXPECT_NEAR(h.Steps(0).m_startupAdder, c.expected, 1e-4f);
    }
}

TEST(MultiPeriodAdders, CapacityFactorRampAndMinimumUpTimeAdders) {
    // The adder is the shortfall from the class target times the base cost of 40: a peaker at 0.05
    // gives (0.1 - 0.05) x 40 = 2 and an intermediate unit at 0.1 gives (0.3 - 0.1) x 40 = 8. At
    // or above the target it is 0, never negative.
    struct Case {
        const char* name;
        float mut;        // 1 gives a peaker (target 0.1), 4 intermediate (0.3), 12 base load (0.9)
        float cf;         // horizon capacity factor of the pass-0 outputs
        float expected;
    } cases[] = {
        {"peaker at 0.05", 1.0f, 0.05f, 2.0f},
        {"peaker at 0.2", 1.0f, 0.2f, 0.0f},
        {"intermediate at 0.1", 4.0f, 0.1f, 8.0f},
        {"base load at 0.9", 12.0f, 0.9f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Horizon h(1);
        h.Unit(0).MinimumUpTime = c.mut;
        AllocateMultiPeriodArrays(h.data);  // the class follows the minimum up time
        h.Dispatch(0).m_availableCapacity = 100.0f;
        h.Steps(0).m_commitBaseCost = 40.0f;
        // 100 MW x 24 x cf over the steps, per unit of the 100 MVA base.
        std::fill(h.Steps(0).m_stepOutput.begin(), h.Steps(0).m_stepOutput.end(), c.cf);
        CalcCapacityFactorAdder(h.data);
        EXPECT_NEAR(h.Steps(0).m_horizonCapacityFactor, c.cf, 1e-5f);
        EXPECT_NEAR(h.Steps(0).m_capacityFactorAdder, c.expected, 1e-4f);
    }
    // The second part covers units that cannot be rated: a zero ramp rate or zero capacity gives
    // the adder 1000000, which sorts the unit last instead of dividing by zero.
    Horizon h(3);
    h.Dispatch(0).m_availableCapacity = 100.0f;
    h.Dispatch(1).m_availableCapacity = 100.0f;
    h.Dispatch(2).m_availableCapacity = 0.0f;
    h.Unit(0).RampUpRate = 50.0f;
    h.Unit(1).RampUpRate = 0.0f;
    for (int i = 0; i < 3; ++i) h.Steps(i).m_commitBaseCost = 20.0f;
    CalcRampTimeAdder(h.data);
    // 100 MW at a ramp rate of 50 takes 2 hours, charged at the base cost of 20, which makes 40.
    EXPECT_FLOAT_EQ(h.Steps(0).m_rampTimeAdder, 2.0f * 20.0f);
    EXPECT_FLOAT_EQ(h.Steps(1).m_rampTimeAdder, 1000000.0f);  // a zero ramp rate never reaches capacity
    EXPECT_FLOAT_EQ(h.Steps(2).m_rampTimeAdder, 1000000.0f);
    h.Unit(0).MinimumUpTime = 1.0f;  // peaker: target 0.1
    h.Unit(0).StartupCost = 500.0f;
    CalcMinUpTimeAdder(h.data);
    // Minimum up time x target factor x base cost, plus the start-up cost per MW: 1 x 0.1 x 20 +
    // 500 / 100 = 7.
    EXPECT_FLOAT_EQ(h.Steps(0).m_minUpTimeAdder, 1.0f * 0.1f * 20.0f + 500.0f / 100.0f);
    EXPECT_FLOAT_EQ(h.Steps(2).m_minUpTimeAdder, 1000000.0f);
}

TEST(MultiPeriodAdders, UnitStartedForTwoPeakHoursCarriesStartUpAndCapacityFactorAdders) {
    // 30 $/MWh, 100 MW, MUT 4 (intermediate), start-up 1200 $, 50 MW in
    // steps 9 and 10 of pass 0.
    Horizon h(1);
    h.Unit(0).MinimumUpTime = 4.0f;
    h.Unit(0).StartupCost = 1200.0f;
    // The constructor allocated with a minimum up time of half an hour, so the arrays are
    // allocated again for the unit to get its intermediate class and the target 0.3.
    AllocateMultiPeriodArrays(h.data);
    h.Dispatch(0).m_availableCapacity = 100.0f;
    h.Steps(0).m_commitBaseCost = 30.0f;
    h.Steps(0).m_stepOutput[8] = h.Steps(0).m_stepOutput[9] = 0.5f;
    CalcStartupCostAdder(h.data);
    CalcCapacityFactorAdder(h.data);
    // One start, and the minimum up time of 4 exceeds the 2 on-steps: 1200 / 4 / 100 = 3.
    EXPECT_NEAR(h.Steps(0).m_startupAdder, 3.0f, 1e-5f);
    // Two steps at 0.5 over 24 steps give a capacity factor of 1 / 24 = 0.04167, so the adder is
    // (0.3 - 0.04167) x 30 = 7.75.
    EXPECT_NEAR(h.Steps(0).m_capacityFactorAdder, 7.75f, 1e-4f);
    // Option 195 adds both adders to the base cost: 30 + 3 + 7.75 = 40.75.
    EXPECT_NEAR(MultiPeriodOrderCost(h.data, 0, 195, false), 40.75, 1e-4);
}

TEST(MultiPeriodAdders, UnitOutOnlyAtTheLastStepKeepsTheAddersOfItsAvailableHours) {
    // The unit of the test above, with an outage at the horizon's last step
    // or at every step.
    struct Case {
        const char* name;
        bool availableBefore;
        float startup, capacityFactor, ramp;
    };
    // The first case must match a unit that is available throughout, with a ramp adder of 100 / 50
    // x 30 = 60. In the second the base cost itself becomes 1000000, so the capacity factor adder
    // is 0.3 x 1000000 at a capacity factor of zero.
    const Case cases[] = {
        {"out at the last step only", true, 3.0f, 7.75f, 2.0f * 30.0f},
        {"out at every step", false, 1000000.0f, 0.3f * 1000000.0f, 1000000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Horizon h(1);
        h.Unit(0).MinimumUpTime = 4.0f;
        h.Unit(0).StartupCost = 1200.0f;
        h.Unit(0).RampUpRate = 50.0f;
        h.Unit(0).m_hour.FullLoadAvgCost = 30.0f;
        AllocateMultiPeriodArrays(h.data);
        ResetCommitmentAdders(h.data);
        // The order cost is set up step by step, as the horizon runs. In both cases the current
        // capacity is 0 when the loop ends, so the adders must rely on what was kept from the
        // available hours and not on the last step's value.
        for (int step = 1; step <= kSteps; ++step) {
            h.Dispatch(0).m_availableCapacity = c.availableBefore && step < kSteps ? 100.0f : 0.0f;
            InitCommitmentOrderCost(h.data);
        }
        if (c.availableBefore) h.Steps(0).m_stepOutput[8] = h.Steps(0).m_stepOutput[9] = 0.5f;
        CalcStartupCostAdder(h.data);
        CalcCapacityFactorAdder(h.data);
        CalcRampTimeAdder(h.data);
        EXPECT_NEAR(h.Steps(0).m_startupAdder, c.startup, 1e-4f);
        // Floats near 300000 lie 0.03125 apart, so the tolerance of 0.01 accepts only the very
        // same float in the second case.
        EXPECT_NEAR(h.Steps(0).m_capacityFactorAdder, c.capacityFactor, 1e-2f);
        EXPECT_NEAR(h.Steps(0).m_rampTimeAdder, c.ramp, 1e-4f);
    }
}

TEST(MultiPeriodAdders, RemainingDownTimeComesFromTheDayStart) {
    Horizon h(3);
    const int dayStart[] = {0, 200, 0};
    // Negative values count hours off and positive ones hours on. Units 0 and 2 differ only in
    // having been off for 2 and 10 hours against a minimum down time of 5.5.
    const int hours[] = {-2, 5, -10};
    for (int i = 0; i < 3; ++i) {
        h.Unit(i).MinimumDownTime = 5.5f;
        h.Unit(i).HoursInState = hours[i];
        h.data.m_loopState.m_thermal[std::size_t(i)].m_dayStartStatus = dayStart[i];
        h.Steps(i).m_startupAdder = 7.0f;
    }
    // The reset reads the minimum down time, the hours in state and the day-start status, so all
    // three have to be in place before it. It also clears the start-up adder, here from 7 to 0.
    ResetCommitmentAdders(h.data);
    EXPECT_EQ(h.Steps(0).m_remainingDownHours, 3);  // 5.5 - 2, truncated
    EXPECT_EQ(h.Steps(1).m_remainingDownHours, 0);  // on at the day start
    EXPECT_EQ(h.Steps(2).m_remainingDownHours, 0);  // served
    EXPECT_EQ(h.Steps(0).m_startupAdder, 0.0f);
}

TEST(MultiPeriodCosts, CommitmentStepCostsRankTiesAndKeepCommittedUnitsCheap) {
    Horizon h(4);
    h.data.m_mpState.m_commitOrderOptions = 195;
    const float base[] = {30.0f, 30.0f, 40.0f, 25.0f};
    const float startup[] = {0.0f, 0.0f, 3.0f, 0.0f};
    // Only unit 3 was on in the previous hour, so it alone gets the 0.95 factor: 0.95 x 25 =
    // 23.75.
    const int prev[] = {0, 0, 0, 200};
    for (int i = 0; i < 4; ++i) {
        h.Steps(i).m_commitBaseCost = base[i];
        h.Steps(i).m_startupAdder = startup[i];
        h.Steps(i).m_minUpTimeAdder = 1000.0f;  // never in the LP cost
        h.Dispatch(i).m_commitStatus = 100;
        h.Dispatch(i).m_prevStatus = prev[i];
    }
    const std::vector<double> costs = MultiPeriodCommitmentCosts(h.data);
    // The loose tolerance leaves room for the steps of 0.001 that separate equal costs; the gap
    // between the tied units 0 and 1 is checked tightly on the next line.
    EXPECT_NEAR(costs[0], 30.0, 0.005);
    EXPECT_NEAR(costs[1] - costs[0], 0.001, 1e-9);  // the same rounded cost: the later unit 0.001 above
    EXPECT_NEAR(costs[2], 43.0, 0.005);
    EXPECT_NEAR(costs[3], 0.95 * 25.0, 1e-6);  // committed in the previous hour
    // Under option 66 the start-up adder drops out, so unit 2 falls from 40 + 3 to its base cost
    // of 40.
    h.data.m_mpState.m_commitOrderOptions = 66;
    h.Dispatch(1).m_commitStatus = 0;
    const std::vector<double> base66 = MultiPeriodCommitmentCosts(h.data);
    EXPECT_NEAR(base66[2], 40.0, 0.005);
    EXPECT_EQ(base66[1], 0.0);  // off: no capacity column
}

TEST(MultiPeriodCosts, MemberOrdersFollowTheOrderCost) {
    Horizon h(3);
    h.data.m_mpState.m_commitOrderOptions = 131;
    const float base[] = {30.0f, 20.0f, 25.0f};
    const float cf[] = {0.0f, 20.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        h.Steps(i).m_commitBaseCost = base[i];
        h.Steps(i).m_capacityFactorAdder = cf[i];
    }
    EXPECT_EQ(MultiPeriod_ConstructCommitmentOrder(h.data), 0);
    // Option 131 counts the capacity factor adder, so the costs are 30, 20 + 20 = 40 and 25. By
    // base cost alone unit 1 would come first; with the adder it comes last.
    EXPECT_EQ(h.data.m_mpState.m_loadAreas[0].m_commitOrder, (std::vector<int>{2, 0, 1}));
}

// The member orders sort the separated costs taken as float with the index
// quicksort: the costs of units without capacity (1000000.001, .002, .003)
// meet at 1000000 in float, and the quicksort's own order among them stands.
TEST(MultiPeriodCosts, MemberOrdersSortTheCostsAsFloatWithTheIndexQuicksort) {
    Horizon h(4);
    h.data.m_mpState.m_commitOrderOptions = 131;
    const float base[] = {1000000.0f, 40.0f, 1000000.0f, 1000000.0f};
    for (int i = 0; i < 4; ++i) h.Steps(i).m_commitBaseCost = base[i];
    EXPECT_EQ(MultiPeriod_ConstructCommitmentOrder(h.data), 0);
    // A stable sort would give 1, 0, 2, 3. Replacing the sort routine would therefore change which
    // of the equal units is committed first.
    EXPECT_EQ(h.data.m_mpState.m_loadAreas[0].m_commitOrder, (std::vector<int>{1, 2, 3, 0}));
}

// The emission adder goes into the float order cost as a double added to
// it, rounded once: 8192 + (2^-11 + 2^-36) rounds up to the next float,
// 8192.000977, as unit 0's 8192 + 0.0006 does; the two then tie and keep
// their unit order (the adder rounded to float first, 2^-11, would leave
// 8192 and put unit 1 first).
TEST(MultiPeriodCosts, TheEmissionAdderIsAddedToTheFloatSumWithOneRounding) {
    Horizon h(2);
    h.data.m_mpState.m_commitOrderOptions = 131;
    h.data.TQControl.m_modelEmission = 2;
    for (int i = 0; i < 2; ++i) h.Steps(i).m_commitBaseCost = 8192.0f;
    // Floats at 8192 are 2^-10 apart, so 2^-11 is an exact half step and rounds back to 8192. The
    // extra 2^-36 tips the sum upward but is lost if the adder alone becomes a float. ldexp builds
    // both powers exactly.
    h.data.m_emissionGroupCostAdder = {0.0006, std::ldexp(1.0, -11) + std::ldexp(1.0, -36)};
    EXPECT_EQ(MultiPeriod_ConstructCommitmentOrder(h.data), 0);
    EXPECT_EQ(h.data.m_mpState.m_loadAreas[0].m_commitOrder, (std::vector<int>{0, 1}));
}

// ---- Replay of a saved commitment ----

TEST(MultiPeriodReplay, CodesOfTheLineSetStatusAndReason) {
    // Code 0 does not turn off a must-run unit, and code 1 does not turn on one that is out of
    // service. Codes 9 and 3 become reasons 150 and 20, code 160 is its own reason, code 7 changes
    // nothing, and a missing field turns the unit off.
    struct Case {
        const char* name;
        bool mustRun, inService;
        int code;
        int status, reason;
    } cases[] = {
        {"must-run with 0", true, true, 0, 200, 7},
        {"out of service with 1", false, false, 1, -100, 0},
        {"9", false, true, 9, 200, 150},
        {"3", false, true, 3, 200, 20},
        {"160", false, true, 160, 200, 160},
        {"7 leaves the unit", false, true, 7, 100, 7},
        {"missing field", false, true, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Horizon h(2);
        h.Unit(1).MustRun = c.mustRun;
        h.Unit(1).InService = c.inService;
        // File positions count from 1: unit 0 reads codes[0], which is 1 and commits it in each
        // case, and unit 1 reads codes[1], the code under test.
        h.Dispatch(0).m_commitFilePosition = 1;
        h.Dispatch(1).m_commitFilePosition = 2;
        h.Dispatch(1).m_commitStatus = 100;
        // The old reason is seeded so that a case which leaves it alone can be told from one that
        // writes 0 or a new reason.
        h.Dispatch(1).m_commitReason = 7;
        std::vector<int> codes{1};
        // A negative code leaves the line one field short, so the position of unit 1 points past
        // its end.
        if (c.code >= 0) codes.push_back(c.code);
        ReplayMultiPeriodCodes(h.data, codes);
        EXPECT_EQ(h.Dispatch(1).m_commitStatus, c.status);
        EXPECT_EQ(h.Dispatch(1).m_commitReason, c.reason);
        EXPECT_EQ(h.Dispatch(0).m_commitStatus, 200);
    }
}

// ---- Reserve make-up ----

void FillZone(MultiPeriodZoneSteps& z, std::size_t s, float spinReq, float spin, float nonSpinReq, float nonSpin,
              float capObligation, float cap) {
    // Writes one step only; the test chooses s, and shortages at other steps stay as allocated.
    // The arguments come as a requirement followed by what is already committed against it.
    z.m_spinRequirement[s] = spinReq;
    z.m_committedSpin[s] = spin;
    z.m_nonSpinRequirement[s] = nonSpinReq;
    z.m_committedNonSpin[s] = nonSpin;
    z.m_capObligationAdj[s] = capObligation;
    z.m_committedCapacity[s] = cap;
}

void UnitAtStep(Horizon& h, int i, std::size_t s, float cap, float spin, float nonSpin) {
    // The minimum capacity of the step is not set here; a test that checks the committed minimum
    // sets it separately.
    h.Steps(i).m_stepAvailableCapacity[s] = cap;
    h.Steps(i).m_stepSpinCapability[s] = spin;
    h.Steps(i).m_stepNonSpinCapability[s] = nonSpin;
}

TEST(MultiPeriodMakeup, StepAccountsAreStoredAndCombinedStepLoadsSumTheirMembers) {
    Horizon h(1, 2, 2, 1);
    MultiPeriodState& mp = h.data.m_mpState;
    LoadArea& area = h.data.LoadAreaV[1];
    // The values 11 to 19 are all different, so a store that mixes up two accounts fails. Area 1
    // is used rather than area 0 to catch a wrong position as well.
    area.m_spinObligation = 11.0f;
    area.m_committedSpin = 12.0f;
    area.m_nonSpinObligation = 13.0f;
    area.m_capObligationAdj = 14.0f;
    area.m_capCommitted = 15.0f;
    area.m_capMinCommitted = 16.0f;
    area.m_largestUnitCap = 17.0f;
    area.m_capAvailable = 18.0f;
    area.m_hourLoad = 19.0f;
    CombinedAreaRegion& c = h.data.CombinedAreaRegionV[0];
    c.m_areaCount = 1;
    c.m_areaPositions = {1};
    c.m_memberRegionCount = 1;
    c.m_memberRegionPositions = {0};
    mp.m_loadAreas[1].m_stepHorizonLoad[6] = 40.0;
    mp.m_regions[0].m_stepHorizonLoad[6] = 2.5;
    mp.m_stepNumber = 7;
    mp.m_stepIndex = 6;
    StorePeriodReserveAccounts(h.data);
    // This reference is read again after ClearMultiPeriodArrays, which holds only while clearing
    // resets the values in place and leaves the vector of zones where it is.
    const MultiPeriodZoneSteps& z = mp.m_loadAreas[1];
    EXPECT_EQ(z.m_spinRequirement[6], 11.0f);
    EXPECT_EQ(z.m_committedSpin[6], 12.0f);
    EXPECT_EQ(z.m_nonSpinRequirement[6], 13.0f);
    EXPECT_EQ(z.m_capObligationAdj[6], 14.0f);
    EXPECT_EQ(z.m_committedCapacity[6], 15.0f);
    EXPECT_EQ(z.m_capMinCommitted[6], 16.0f);
    EXPECT_EQ(z.m_largestUnitCap[6], 17.0f);
    EXPECT_EQ(z.m_capAvailable[6], 18.0f);
    EXPECT_EQ(z.m_stepHourLoad[6], 19.0);
    // The combined zone adds load area 1 and region 0 at the same step: 40 + 2.5.
    EXPECT_EQ(mp.m_combined[0].m_stepHorizonLoad[6], 42.5);
    // The dispatch pass gives the step its committed and available capacity back.
    area.m_capCommitted = area.m_capAvailable = 0.0f;
    LoadPeriodCapacity(h.data);
    EXPECT_EQ(area.m_capCommitted, 15.0f);
    EXPECT_EQ(area.m_capAvailable, 18.0f);
    // A new day clears the accounts but the available capacity.
    ClearMultiPeriodArrays(h.data);
    EXPECT_EQ(z.m_spinRequirement[6], 0.0f);
    EXPECT_EQ(z.m_capAvailable[6], 18.0f);
}

TEST(MultiPeriodMakeup, CommittedSpinBeyondItsRequirementCoversNonSpin) {
    Horizon h(1);
    h.data.LoadAreaV[0].m_enforceReserve = true;
    MultiPeriodZoneSteps& a = h.data.m_mpState.m_loadAreas[0];
    // Non-spin is short by 50 - 30 = 20, and the spin surplus of 130 - 100 = 30 covers it. The 20
    // used is added to the spin requirement, making 120, so it cannot be counted twice, and the
    // unit is not committed.
    FillZone(a, 5, 100.0f, 130.0f, 50.0f, 30.0f, 0.0f, 500.0f);
    UnitAtStep(h, 0, 5, 100.0f, 10.0f, 100.0f);
    MultiPeriod_MakeupNonSpinReserve(h.data, false);
    EXPECT_EQ(h.Steps(0).m_stepStatus[5], 100);
    EXPECT_FLOAT_EQ(a.m_spinRequirement[5], 120.0f);
}

TEST(MultiPeriodMakeup, LargestUnitRuleRaisesSpinAndReplacesNonSpin) {
    Horizon h(1);
    h.data.LoadAreaV[0].m_enforceReserve = true;
    h.data.LoadAreaV[0].m_largestOnLineUnit = true;
    h.data.LoadAreaV[0].m_capMultiplier = 1.0f;
    h.data.LoadAreaV[0].m_spinPortion = 0.6f;
    MultiPeriodZoneSteps& a = h.data.m_mpState.m_loadAreas[0];
    a.m_stepHorizonLoad[3] = 10.0;  // the peak step
    FillZone(a, 3, 10.0f, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f);
    a.m_largestUnitCap[3] = 100.0f;
    UnitAtStep(h, 0, 3, 150.0f, 40.0f, 0.0f);
    MultiPeriod_MakeupSpinReserve(h.data, false);
    EXPECT_EQ(h.Steps(0).m_stepStatus[3], 200);
    EXPECT_EQ(h.Steps(0).m_stepCommitReason[3], 10);
    // Committing the 150 MW unit raises the largest unit from 100 to 150. The growth of 50 x
    // multiplier 1 x spin portion 0.6 adds 30 to the spin requirement, while the other 0.4, or 20,
    // replaces the old non-spin requirement of 5 and is not added to it.
    EXPECT_FLOAT_EQ(a.m_spinRequirement[3], 10.0f + 30.0f);
    EXPECT_FLOAT_EQ(a.m_nonSpinRequirement[3], 20.0f);
    EXPECT_FLOAT_EQ(a.m_largestUnitCap[3], 150.0f);
    EXPECT_FLOAT_EQ(a.m_committedCapacity[3], 150.0f);
}

// Plant 7 of every unit of the horizon, each standing alone (1) or running
// only with the plant's stand-alone units (0).
void Plant7(Horizon& h, const std::vector<int>& standAlone) {
    h.data.ThermalPlantV.resize(1);
    h.data.ThermalPlantV[0].m_plantID = 7;
    h.data.ThermalPlantV[0].m_units.clear();
    // The lowest and highest plant IDs are both 7, so the index table needs just one entry, which
    // points at plant position 0. The plant's unit list and each unit's m_plantID must agree, so
    // both are written in the loop below.
    h.data.m_minPlantID = h.data.m_maxPlantID = 7;
    h.data.m_plantIndex = {0};
    for (std::size_t i = 0; i < standAlone.size(); ++i) {
        h.data.ThermalPlantV[0].m_units.push_back(int(i));
        h.Unit(int(i)).m_plantID = 7;
        h.Unit(int(i)).m_standAlone = standAlone[i];
    }
}

// Zone z, the only one short (50 MW of spin at step 5, its peak), and the
// spin make-up over it: unit 0 (100 MW, 60 spin) and unit 1 (40 MW, 20 spin).
void SpinShortAtStep5WithPlantOfTwo(Horizon& h, MultiPeriodZoneSteps& z) {
    z.m_stepHorizonLoad[5] = 10.0;
    FillZone(z, 5, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    UnitAtStep(h, 0, 5, 100.0f, 60.0f, 0.0f);
    UnitAtStep(h, 1, 5, 40.0f, 20.0f, 0.0f);
    // The make-up runs inside this helper, so plants, enforce flags and unavailable steps must be
    // set before calling it. The 60 spin of unit 0 covers the 50 short by itself, so unit 1 can be
    // committed only through its plant.
    MultiPeriod_MakeupSpinReserve(h.data, false);
}

TEST(MultiPeriodMakeup, StandAloneUnitBringsHalfOfItsDependentPlantMember) {
    Horizon h(3);
    h.data.RegionV[0].m_enforceReserve = true;
    // Units 0 and 1 stand alone, unit 2 runs only with them.
    Plant7(h, {1, 1, 0});
    MultiPeriodZoneSteps& r = h.data.m_mpState.m_regions[0];
    r.m_stepHorizonLoad[5] = 10.0;
    FillZone(r, 5, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    UnitAtStep(h, 0, 5, 100.0f, 60.0f, 0.0f);
    UnitAtStep(h, 1, 5, 100.0f, 60.0f, 0.0f);
    UnitAtStep(h, 2, 5, 40.0f, 20.0f, 0.0f);
    // Only unit 2 gets a minimum capacity, so the committed minimum of 5 below is exactly half of
    // its 10.
    h.Steps(2).m_stepMinCapacity[5] = 10.0f;
    MultiPeriod_MakeupSpinReserve(h.data, false);
    EXPECT_EQ(h.Steps(0).m_stepStatus[5], 200);
    EXPECT_EQ(h.Steps(0).m_stepCommitReason[5], 20);
    EXPECT_EQ(h.Steps(2).m_stepStatus[5], 200);
    EXPECT_EQ(h.Steps(2).m_stepCommitReason[5], 20);
    EXPECT_EQ(h.Steps(1).m_stepStatus[5], 0);  // covered before it
    // The plant has two stand-alone units, so committing one of them books half of the dependent
    // unit: 40 / 2 = 20 MW of capacity and 20 / 2 = 10 of spin on top of unit 0's own values.
    EXPECT_FLOAT_EQ(r.m_committedCapacity[5], 100.0f + 20.0f);
    EXPECT_FLOAT_EQ(r.m_capMinCommitted[5], 5.0f);
    EXPECT_FLOAT_EQ(r.m_committedSpin[5], 60.0f + 10.0f);
}

// The combined make-up books a dependent member's shares into the stand-alone
// unit's load area and region as the other spin members do, and into its own
// combined area/region.
TEST(MultiPeriodMakeup, CombinedMemberBooksDependentSharesIntoAreaRegionAndItself) {
    Horizon h(2, 1, 1, 1);
    Plant7(h, {1, 0});
    h.data.CombinedAreaRegionV[0].m_enforceReserve = true;
    h.data.m_dispatchRecords.m_combinedAreaOnlyOrder = {0};
    h.data.m_dispatchRecords.m_combinedAreaOnlyCount = 1;
    MultiPeriodZoneSteps& c = h.data.m_mpState.m_combined[0];
    // The constructor leaves combined zones without units, so the members are listed here.
    c.m_units = {0, 1};
    SpinShortAtStep5WithPlantOfTwo(h, c);
    EXPECT_EQ(h.Steps(0).m_stepCommitReason[5], 15);
    EXPECT_EQ(h.Steps(1).m_stepStatus[5], 200);
    EXPECT_EQ(h.Steps(1).m_stepCommitReason[5], 15);
    // The plant has a single stand-alone unit, so the dependent unit counts in full, and all three
    // zones must show the same 140 MW of capacity and 80 of spin.
    for (const MultiPeriodZoneSteps* z : {&h.data.m_mpState.m_loadAreas[0], &h.data.m_mpState.m_regions[0], &c}) {
        EXPECT_FLOAT_EQ(z->m_committedCapacity[5], 100.0f + 40.0f);
        EXPECT_FLOAT_EQ(z->m_committedSpin[5], 60.0f + 20.0f);
    }
}

TEST(MultiPeriodMakeup, UnavailablePlantMemberIsCommittedWithItsStandAloneUnit) {
    Horizon h(2);
    h.data.RegionV[0].m_enforceReserve = true;
    Plant7(h, {1, 0});
    // The dependent unit starts at -100 at the short step. Committing its stand-alone unit still
    // overwrites this with 200 and books its full 40 MW.
    h.Steps(1).m_stepStatus[5] = -100;
    MultiPeriodZoneSteps& r = h.data.m_mpState.m_regions[0];
    SpinShortAtStep5WithPlantOfTwo(h, r);
    EXPECT_EQ(h.Steps(0).m_stepStatus[5], 200);
    EXPECT_EQ(h.Steps(1).m_stepStatus[5], 200);
    EXPECT_EQ(h.Steps(1).m_stepCommitReason[5], 20);
    EXPECT_FLOAT_EQ(r.m_committedCapacity[5], 100.0f + 40.0f);
}

TEST(MultiPeriodMakeup, UnitOfTwoCombinedAreasIsBookedIntoTheFirstOnly) {
    Horizon h(1, 1, 1, 2);
    h.data.LoadAreaV[0].m_enforceReserve = true;
    for (int k = 0; k < 2; ++k) {
        h.data.CombinedAreaRegionV[std::size_t(k)].m_enforceReserve = true;
        h.data.m_mpState.m_combined[std::size_t(k)].m_units = {0};
    }
    MultiPeriodZoneSteps& a = h.data.m_mpState.m_loadAreas[0];
    a.m_stepHorizonLoad[4] = 10.0;
    FillZone(a, 4, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    UnitAtStep(h, 0, 4, 100.0f, 60.0f, 0.0f);
    MultiPeriod_MakeupSpinReserve(h.data, false);
    EXPECT_EQ(h.Steps(0).m_stepStatus[4], 200);
    // The shortage lies in the load area, and the combined zones are only credited with the new
    // unit. The first one that lists the unit takes the 100 MW and the second stays at 0, so the
    // capacity is not counted twice.
    EXPECT_FLOAT_EQ(h.data.m_mpState.m_combined[0].m_committedCapacity[4], 100.0f);
    EXPECT_FLOAT_EQ(h.data.m_mpState.m_combined[1].m_committedCapacity[4], 0.0f);
}

TEST(MultiPeriodMakeup, PeakUnitsAreReusedFromACapabilityOfOneMillionth) {
    Horizon h(2);
    h.data.LoadAreaV[0].m_enforceReserve = true;
    MultiPeriodZoneSteps& a = h.data.m_mpState.m_loadAreas[0];
    a.m_stepHorizonLoad[2] = 10.0;  // peak step 2, short step 1
    a.m_stepHorizonLoad[1] = 5.0;
    FillZone(a, 1, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // Both units are committed at the peak step, which makes them the candidates for reuse at the
    // short step 1.
    for (int i = 0; i < 2; ++i) h.Steps(i).m_stepStatus[2] = 200;
    h.Steps(0).m_commitBaseCost = 30.0f;
    h.Steps(1).m_commitBaseCost = 20.0f;  // tried first
    UnitAtStep(h, 0, 1, 100.0f, 1e-6f, 0.0f);
    // Although cheaper and tried first, this unit lies just under the threshold of 1e-6 and ends
    // at 0. Unit 0 sits exactly on it and is committed, so the limit itself counts as enough.
    UnitAtStep(h, 1, 1, 100.0f, 0.9e-6f, 0.0f);
    MultiPeriod_MakeupSpinReserve(h.data, false);
    EXPECT_EQ(h.Steps(0).m_stepStatus[1], 200);
    EXPECT_EQ(h.Steps(0).m_stepCommitReason[1], 10);
    EXPECT_EQ(h.Steps(1).m_stepStatus[1], 0);
}

TEST(MultiPeriodMakeup, CandidatesAreThePeakStepsUnitsAvailableAtTheStep) {
    Horizon h(3);
    h.Steps(0).m_stepStatus[7] = 200;
    h.Steps(1).m_stepStatus[7] = 200;
    h.Steps(1).m_stepStatus[2] = 0;
    // The stale 9 shows that the result list is emptied before it is filled. Unit 0 alone
    // qualifies: unit 1 is off at step 2 and unit 2 is not committed at the peak step 7.
    std::vector<int> candidates{9};
    EXPECT_TRUE(MultiPeriod_FindPeakUnits(h.data, {0, 1, 2}, 2, 7, candidates));
    EXPECT_EQ(candidates, std::vector<int>{0});
    // Asking for the peak step itself returns false and leaves the list empty, as a step cannot
    // borrow units from itself.
    EXPECT_FALSE(MultiPeriod_FindPeakUnits(h.data, {0, 1, 2}, 7, 7, candidates));
    EXPECT_TRUE(candidates.empty());
}

// ---- Minimum up and down time repair ----

struct UpDownCase {
    const char* name;
    float mut, mdt;
    int dayStart;                // status before step 0
    // Negative for hours off before step 0, so that a down period begun the day before is measured
    // in full.
    int hoursInState;
    bool firstStudyDay;
    std::vector<int> on;         // committed steps; the others 100
    std::vector<int> unavailable;
    std::vector<std::pair<int, int>> expected;  // step -> reason of a step raised to 200
};

TEST(MultiPeriodUpDown, WindowsFillShortDownPeriodsAndShortRuns) {
    // Off at steps 5 and 6, which is 2 hours against a minimum down time of 3, so the gap is
    // filled with reason 170 instead of the unit being stopped. Steps filled to lengthen a short
    // run get reason 160.
    const std::vector<int> sevenToTen{0, 1, 2, 3, 4, 7, 8, 9, 10};
    // In the third case the hour off before the day plus step 0 makes 2 hours, below 3, so step 0
    // is filled; on the first study day this look back is skipped. The run from step 22 with MUT 4
    // would need steps 22 to 25, but only 23 is left. A MUT + MDT of 0.5 + 1.2 = 1.7 leaves the
    // short run alone.
    const UpDownCase cases[] = {
        {"down period 5-6 too short", 3, 3, 200, 5, false, sevenToTen, {}, {{5, 170}, {6, 170}}},
        {"run 10-11 too short", 3, 3, 0, -10, false, {10, 11}, {}, {{12, 160}}},
        {"committed at step 1 after 1 h off", 1, 3, 0, -1, false, {1}, {}, {{0, 170}}},
        {"the same on the first study day", 1, 3, 0, -1, true, {1}, {}, {}},
        {"an unavailable step in a down window is filled", 3, 3, 200, 5, false, sevenToTen, {6}, {{5, 170}, {6, 170}}},
        {"an unavailable step in an up window is filled", 3, 3, 0, -10, false, {10, 11}, {12}, {{12, 160}}},
        {"an up window reaching past the horizon is cut", 4, 1, 0, -10, false, {22}, {}, {{23, 160}}},
        {"MUT + MDT below 2", 0.5f, 1.2f, 0, -10, false, {10}, {}, {}},
    };
    for (const UpDownCase& c : cases) {
        SCOPED_TRACE(c.name);
        Horizon h(1);
        h.Unit(0).MinimumUpTime = c.mut;
        h.Unit(0).MinimumDownTime = c.mdt;
        h.Unit(0).HoursInState = c.hoursInState;
        h.data.m_loopState.m_thermal[0].m_dayStartStatus = c.dayStart;
        // Moves the day to the start date set in the constructor; the year already matches.
        if (c.firstStudyDay) h.data.m_month = 1, h.data.m_day = 1;
        std::vector<int>& S = h.Steps(0).m_stepStatus;
        for (int s : c.on) S[std::size_t(s)] = 200;
        for (int s : c.unavailable) S[std::size_t(s)] = -100;
        // The copy is taken after the committed and unavailable steps are written and before the
        // repair, which edits the statuses in place.
        const std::vector<int> before = S;
        MultiPeriod_AdjustMinUpDownTimes(h.data);
        for (int s = 0; s < kSteps; ++s) {
            // Beyond the filled steps, the repair turns each remaining 100 into 0 and leaves 200
            // and -100 as they were, with reason 0. This also holds when the minimum times are too
            // short for any filling.
            int status = before[std::size_t(s)] == 100 ? 0 : before[std::size_t(s)];
            int reason = 0;
            for (const auto& [step, r] : c.expected) {
                if (step == s) status = 200, reason = r;
            }
            EXPECT_EQ(S[std::size_t(s)], status) << "step " << s;
            EXPECT_EQ(h.Steps(0).m_stepCommitReason[std::size_t(s)], reason) << "step " << s;
        }
    }
}

TEST(MultiPeriodHorizon, ShorterHorizonThanADayIsRefusedNamingParameter58) {
    Horizon h(1);
    h.data.TQControl.m_multiPeriod58 = 20;
    EXPECT_EQ(AllocateMultiPeriodArrays(h.data), 1);
    // A horizon need not be a whole number of days: 30 steps are accepted, and arrays already
    // allocated for 24 are resized to the new length.
    h.data.TQControl.m_multiPeriod58 = 30;
    EXPECT_EQ(AllocateMultiPeriodArrays(h.data), 0);
    EXPECT_EQ(h.Steps(0).m_stepStatus.size(), 30u);
    EXPECT_EQ(h.data.m_mpState.m_loadAreas[0].m_spinRequirement.size(), 30u);
}

}  // namespace

// The step timing lines: the console's has " ms " before the island note, the
// log's " ms"; one island writes no note.
TEST(MultiPeriodTiming, ConsoleAndLogLinesOfAStep) {
    std::string log, console;
    FormatMultiPeriodTiming("Commit Process", 2012, 7, 15, 3, 12.5, 2, log, console);
    EXPECT_EQ(log, "Commit Process - 2012/7/15 Hour 3 done in 12.50 ms...2 systems in this hour.");
    EXPECT_EQ(console, "Commit Process - 2012/7/15 Hour 3 done in 12.50 ms ...2 systems in this hour.");
    // The same two strings are passed again, so the expected texts also show that each call
    // replaces the old content and does not append to it.
    FormatMultiPeriodTiming("Dispatch Process", 2012, 7, 15, 24, 1.0, 1, log, console);
    EXPECT_EQ(log, "Dispatch Process - 2012/7/15 Hour 24 done in 1.00 ms");
    EXPECT_EQ(console, "Dispatch Process - 2012/7/15 Hour 24 done in 1.00 ms ");
}
