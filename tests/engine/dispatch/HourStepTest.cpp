// The hour step on a three-bus hand case: commitment pass with its security
// loop, dispatch pass with the replayed row, shadow prices and LMPs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "engine/core/EngineMain.h"
#include "engine/core/LimitViolation.h"
#include "engine/core/RunFiles.h"
#include "engine/core/WorkerPool.h"
#include "engine/dispatch/DispatchFixture.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/pipeline/FlowPools.h"
#include "engine/pipeline/MultiPeriod.h"

namespace {

// Steps of the other parts of the hour: recorded, and done.
class RecordingHooks : public DispatchHooks {
public:
    std::vector<std::string> calls;
    int Done(const char* step) {
        calls.push_back(step);
        return 0;
    }
    int MakeupSpinReserve(TQData&) override { return Done("MakeupSpinReserve"); }
    int MakeupNonSpinReserve(TQData&) override { return Done("MakeupNonSpinReserve"); }
    int MakeupUnitReserveLimits(TQData&) override { return Done("MakeupUnitReserveLimits"); }
    int EstimateTransferAfterUC(TQData&) override { return Done("EstimateTransferAfterUC"); }
    int AcctCapForReserveAndReport(TQData&) override { return Done("AcctCapForReserveAndReport"); }
    int GetUnservedReserve(TQData&) override { return Done("GetUnservedReserve"); }
    int CalcReserveMargin(TQData&) override { return Done("CalcReserveMargin"); }
    int UpdateHourlyResource(TQData&) override { return Done("UpdateHourlyResource"); }
};

// Buses 1 (swing), 2, 3; lines 1-2, 2-3, 1-3 rated 300, 300, 120 MW; G1 at
// bus 1 and G2 at bus 2 (minimum 50 MW, block 1 of 250 MW at 20 and 40
// $/MWh), 300 MW of load at bus 3.
std::unique_ptr<TQData> HandCase() {
    auto d = OneBusCase({{"G1", {50, 250}, {0, 20}, 100}, {"G2", {50, 250}, {0, 40}, 100}}, 0);
    TQData& data = *d;
    data.TQControl.m_commitAll = false;
    data.TQControl.m_lineRatingMultiplier = 1.0f;
    data.TQControl.m_readCommitment = "0";
    data.m_busCount = 3;
    data.BusV.resize(3);
    for (int b = 0; b < 3; ++b) {
        data.BusV[std::size_t(b)].BusID = b + 1;
        data.BusV[std::size_t(b)].m_islandIndex = 0;
        data.BusV[std::size_t(b)].m_injectionColumn = b;
    }
    data.BusV[0].m_isSwing = true;
    data.m_maxBusID = 3;
    data.m_busIndex = {0, 1, 2};
    data.m_swingBusIndex = 0;
    data.m_network.m_swingBus = 0;
    data.m_network.m_layout.m_injectionBuses = {0, 1, 2};
    data.TGenV[1].BusID = 2;
    const int ends[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    const float rating[3] = {300, 300, 120};
    data.m_branchCount = 3;
    data.BranchV.resize(3);
    for (int k = 0; k < 3; ++k) {
        Branch& b = data.BranchV[std::size_t(k)];
        b.m_fromBusIndex = ends[k][0];
        b.m_toBusIndex = ends[k][1];
        b.FromBus = ends[k][0] + 1;
        b.ToBus = ends[k][1] + 1;
        b.RateA = rating[k];
        b.Penalty = 5000;
        b.m_gsfRow = k;
    }
    data.m_network.m_gsf.Resize(3, 3);
    const float gsf[3][3] = {{0, -0.75f, -0.5f}, {0, 0.25f, -0.5f}, {0, -0.25f, -0.5f}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) data.m_network.m_gsf.Row(r)[std::size_t(c)] = gsf[r][c];
    }
    data.m_network.m_layout.m_monitoredLines.resize(3);
    for (int k = 0; k < 3; ++k) data.m_network.m_layout.m_monitoredLines[std::size_t(k)].m_branchIndex = k;
    data.BusLoadV[0].m_busPosition = 2;
    data.BusLoadV[0].m_busID = 3;
    SizeDispatchRecords(data);
    data.m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(3.0f);
    auto& th = data.m_dispatchRecords.m_thermal;
    th[0].m_firstSegmentWidth = th[1].m_firstSegmentWidth = 300;
    th[0].m_orderCost = 20.001;
    th[1].m_orderCost = 40.001;
    return d;
}

// The look-ahead commitment dispatches its hours without the economic
// dispatch's loss re-estimate: no second solve, no transfer estimate.
TEST(HourStepTest, LookAheadDispatchMakesNoLossReEstimate) {
    int solves[2] = {0, 0};
    std::vector<std::string> calls[2];
    double output[2] = {0, 0};
    for (const bool lookAhead : {false, true}) {
        SCOPED_TRACE(lookAhead ? "look-ahead" : "economic dispatch");
        auto d = HandCase();
        TQData& data = *d;
        data.TQControl.m_useLossModel = true;
        ASSERT_EQ(HOLAXA(data), 0);
        RecordingHooks hooks;
        data.m_dispatchMode = true;
        SetTransmissionLimits(data);
        ASSERT_EQ(lookAhead ? RunLookAheadDispatch(data, hooks) : RunEconomicDispatch(data, hooks), 0);
        solves[lookAhead] = data.xalp->SolveCount;
        calls[lookAhead] = hooks.calls;
        output[lookAhead] = data.TGenV[0].m_output;
    }
    EXPECT_EQ(solves[1] + 1, solves[0]);
    const auto has = [](const std::vector<std::string>& v, const char* step) {
        return std::find(v.begin(), v.end(), step) != v.end();
    };
    EXPECT_TRUE(has(calls[0], "EstimateTransferAfterUC"));
    EXPECT_FALSE(has(calls[1], "EstimateTransferAfterUC"));
    EXPECT_FALSE(has(calls[1], "AcctCapForReserveAndReport"));
    // Both read the hour's unserved reserve of the solved program.
    EXPECT_TRUE(has(calls[1], "GetUnservedReserve"));
    EXPECT_GT(output[1], 0.0);
}

TEST(HourStepTest, HandCaseCommitmentDispatchAndPrices) {
    auto d = HandCase();
    TQData& data = *d;
    ASSERT_EQ(HOLAXA(data), 0);
    RecordingHooks hooks;

    // Commitment pass alone: two solves, the 1-3 violation in between.
    data.m_dispatchMode = false;
    SetTransmissionLimits(data);
    ASSERT_EQ(RunReserveCommitment(data, hooks), 0);
    EXPECT_EQ(data.xalp->SolveCount, 2);
    ASSERT_EQ(data.m_violationHistory.Violations.size(), 1u);
    const LimitViolation& v = data.m_violationHistory.Violations[0];
    EXPECT_EQ(v.m_kind, LimitViolation::MonitoredLine);
    EXPECT_EQ(v.m_index, 2);
    EXPECT_NEAR(v.m_amount, 0.3, 1e-6);
    EXPECT_TRUE(v.m_isAbove);
    EXPECT_NEAR(data.TGenV[1].m_output, 1.2, 1e-6);
    for (const auto& t : data.m_dispatchRecords.m_thermal) {
        EXPECT_EQ(t.m_commitStatus, 200);
        EXPECT_EQ(t.m_commitReason, 0);
    }

    // The dispatch of the hour, with the row replayed: one solve.
    data.m_dispatchMode = true;
    SetTransmissionLimits(data);
    ASSERT_EQ(RunEconomicDispatch(data, hooks), 0);
    EXPECT_EQ(data.xalp->SolveCount, 3);
    const auto& dr = data.m_dispatchRecords;
    EXPECT_NEAR(dr.m_monitoredFlows[2].m_baseLineFlow, 1.375, 1e-6);
    EXPECT_NEAR(data.TGenV[0].m_output * 100, 180, 1e-4);
    EXPECT_NEAR(data.TGenV[1].m_output * 100, 120, 1e-4);
    EXPECT_NEAR(dr.m_monitoredFlows[0].m_flow * 100, 60, 1e-4);
    EXPECT_NEAR(dr.m_monitoredFlows[1].m_flow * 100, 180, 1e-4);
    EXPECT_NEAR(dr.m_monitoredFlows[2].m_flow * 100, 120, 1e-4);
    // The limits are single precision: 1.2f - 1.375 moves the row by 5e-8.
    EXPECT_NEAR(Activity(data, "OBJ"), 54.002, 1e-5);
    EXPECT_NEAR(RowDual(data, "EBA"), 20.001, 1e-6);
    EXPECT_NEAR(dr.m_monitoredFlows[2].m_shadowPriceForward, -80, 1e-4);
    EXPECT_EQ(dr.m_monitoredFlows[0].m_shadowPriceForward, 0.0f);
    EXPECT_EQ(dr.m_monitoredFlows[2].m_shadowPriceBackward, 0.0f);
    const float lmp[3][3] = {{20.001f, 0, 0}, {20.001f, 20, 0}, {20.001f, 40, 0}};
    for (int b = 0; b < 3; ++b) {
        const Bus& bus = data.BusV[std::size_t(b)];
        EXPECT_NEAR(bus.m_lmpCongestion, lmp[b][1], 1e-3) << b;
        EXPECT_NEAR(bus.m_lmpLoss, lmp[b][2], 1e-6) << b;
        EXPECT_NEAR(bus.m_lmp, lmp[b][0] + lmp[b][1], 1e-3) << b;
    }
    EXPECT_EQ(dr.m_thermal[0].m_isMarginal, 1);
    EXPECT_EQ(dr.m_thermal[1].m_isMarginal, 1);

    // Hour 2 of the day: the kept row is there from the first solve.
    data.m_hour = 2;
    for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = 100;
    data.m_dispatchMode = false;
    SetTransmissionLimits(data);
    const int before = data.xalp->SolveCount;
    ASSERT_EQ(RunReserveCommitment(data, hooks), 0);
    EXPECT_EQ(data.xalp->SolveCount - before, 1);
    // The next day starts without it: two solves again.
    data.m_violationHistory.Violations.clear();
    data.m_hour = 1;
    for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = 100;
    const int before2 = data.xalp->SolveCount;
    ASSERT_EQ(RunReserveCommitment(data, hooks), 0);
    EXPECT_EQ(data.xalp->SolveCount - before2, 2);
}

// The hand case with the loss model and bus 3 as the pricing reference bus:
// its shift factors (bus 1, bus 2, bus 3) with bus 3 as the reference are
// 1-2 (0.5, -0.25, 0), 2-3 (0.5, 0.75, 0), 1-3 (0.5, 0.25, 0); the delivery
// factors of the working set are 1, of the pricing set 0.98, 0.99, 1 and
// 1.02 for the one load area (no shift-factor column).
void AddPricingReferenceBus(TQData& data) {
    data.TQControl.m_useLossModel = true;
    data.m_hasAltSwingBus = 1;
    data.m_altSwingBusIndex = 2;
    data.m_loadAreaCount = 1;
    data.LoadAreaV.resize(1);
    data.LoadAreaV[0].m_regionPosition = -1;
    data.m_network.m_loadAreas.resize(1);
    data.m_network.m_loadAreas[0].m_column = -1;
    data.m_network.m_loadAreas[0].m_islandIndex = 0;
    SizeDispatchRecords(data);
    NetworkState& set = data.m_network.m_states[1];
    set.m_saved = true;
    set.m_gsf.Resize(3, 3);
    const float gsf[3][3] = {{0.5f, -0.25f, 0}, {0.5f, 0.75f, 0}, {0.5f, 0.25f, 0}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) set.m_gsf.Row(r)[std::size_t(c)] = gsf[r][c];
    }
    set.m_buses = data.BusV;
    const float df[3] = {0.98f, 0.99f, 1.0f};
    for (int b = 0; b < 3; ++b) set.m_buses[std::size_t(b)].m_deliveryFactor = df[b];
    set.m_loadAreas = data.m_network.m_loadAreas;
    set.m_loadAreas[0].m_deliveryFactor = 1.02f;
}

TEST(HourStepTest, PricingReferenceBusSetsTheDispatchPrices) {
    auto d = HandCase();
    TQData& data = *d;
    AddPricingReferenceBus(data);
    const GSFMatrix working = data.m_network.m_gsf;
    const GSFMatrix reference = data.m_network.m_states[1].m_gsf;
    ASSERT_EQ(HOLAXA(data), 0);
    RecordingHooks hooks;
    auto& dr = data.m_dispatchRecords;

    // The commitment pass keeps the working set.
    data.m_dispatchMode = false;
    SetTransmissionLimits(data);
    ASSERT_EQ(RunReserveCommitment(data, hooks), 0);
    EXPECT_FALSE(dr.m_pricingSetActive);
    EXPECT_TRUE(data.m_network.m_gsf == working);

    data.m_dispatchMode = true;
    SetTransmissionLimits(data);
    ASSERT_EQ(RunEconomicDispatch(data, hooks), 0);
    ASSERT_NEAR(RowDual(data, "EBA"), 20.001, 1e-6);
    ASSERT_NEAR(dr.m_monitoredFlows[2].m_shadowPriceForward, -80, 1e-4);
    // Bus 3: 20.001 + (-0.5)(-80) + 0 on the working set.
    const double e = 60.001;
    EXPECT_NEAR(dr.m_systemEnergyPrice, e, 1e-3);
    struct Price {
        double lmp, congestion, loss;
    };
    const Price expected[3] = {
        {e - 40 + (0.98 - 1) * 2 * e, -40, (0.98 - 1) * 2 * e},
        {e - 20 + (0.99 - 1) * 2 * e, -20, (0.99 - 1) * 2 * e},
        {e, 40, 0},  // priced before the swap: its congestion part stays
    };
    for (int b = 0; b < 3; ++b) {
        const Bus& bus = data.BusV[std::size_t(b)];
        SCOPED_TRACE(b);
        EXPECT_NEAR(bus.m_lmp, expected[b].lmp, 1e-3);
        EXPECT_NEAR(bus.m_lmpCongestion, b == 2 ? 0.0 : expected[b].congestion, 1e-3);
        EXPECT_NEAR(bus.m_lmpLoss, expected[b].loss, 1e-4);
    }
    EXPECT_NEAR(data.LoadAreaV[0].m_areaLevelLoadPrice, e + (1.02 - 1) * 2 * e, 1e-3);
    // Everything swapped back.
    EXPECT_FALSE(dr.m_pricingSetActive);
    EXPECT_TRUE(data.m_network.m_gsf == working);
    EXPECT_TRUE(data.m_network.m_states[1].m_gsf == reference);
    for (const Bus& bus : data.BusV) EXPECT_EQ(bus.m_deliveryFactor, 1.0f);
    EXPECT_EQ(data.m_network.m_states[1].m_buses[0].m_deliveryFactor, 0.98f);
    EXPECT_EQ(data.m_network.m_states[1].m_loadAreas[0].m_deliveryFactor, 1.02f);

    // A set that was never kept fails the prices, and changes nothing.
    data.m_network.m_states[1].m_saved = false;
    LogCapture log;
    dr.m_dispatchPricing = true;
    EXPECT_EQ(Perturbation(data), 1);
    dr.m_dispatchPricing = false;
    EXPECT_NE(log.Text().find("The shift factors of the pricing reference bus do not fit"), std::string::npos);
    EXPECT_TRUE(data.m_network.m_gsf == working);
}

// The pricing reference bus takes the elements of every nomogram at its bus:
// a unit of any kind the nomogram rows know (energy storage among them), its
// factor times the nomogram's shadow price, whether or not the nomogram's
// row is in the model. A unit at another bus adds nothing.
TEST(HourStepTest, PricingReferenceBusTakesTheNomogramElementsAtItsBus) {
    struct Case {
        const char* name;
        int kind;     // 1 thermal, 5 energy storage
        int busID;    // the unit's bus; bus 3 is the pricing reference bus
        double added; // to the system energy price
    };
    for (const Case& k : {Case{"thermal unit at bus 3", 1, 3, 5.0}, Case{"storage unit at bus 3", 5, 3, 5.0},
                          Case{"thermal unit at bus 2", 1, 2, 0.0}}) {
        SCOPED_TRACE(k.name);
        auto d = HandCase();
        TQData& data = *d;
        AddPricingReferenceBus(data);
        ASSERT_EQ(HOLAXA(data), 0);
        RecordingHooks hooks;
        data.m_dispatchMode = false;
        SetTransmissionLimits(data);
        ASSERT_EQ(RunReserveCommitment(data, hooks), 0);
        data.m_dispatchMode = true;
        SetTransmissionLimits(data);
        ASSERT_EQ(RunEconomicDispatch(data, hooks), 0);
        auto& dr = data.m_dispatchRecords;
        const double e = 60.001;
        ASSERT_NEAR(dr.m_systemEnergyPrice, e, 1e-3);

        // One nomogram outside the model, shadow price 10, one unit element
        // of factor 0.5.
        data.EnergyStorageV.resize(1);
        data.EnergyStorageV[0].BusID = 2;
        (k.kind == 1 ? data.TGenV[1].BusID : data.EnergyStorageV[0].BusID) = k.busID;
        data.m_nomogramCount = 1;
        data.NomogramV.resize(1);
        Nomogram& n = data.NomogramV[0];
        n.m_itemTypes = {kNomogramGenerator};
        n.m_itemUnitKinds = {k.kind};
        n.m_itemIDs = {1};
        n.m_itemIndices = {k.kind == 1 ? 1 : 0};
        n.m_itemC = {0.5f};
        n.m_itemCount = 1;
        dr.m_network.m_nomogramRow.assign(1, -1);
        dr.m_nomogramFlows.resize(1);
        dr.m_nomogramFlows[0].m_shadowPriceForward = 10.0f;
        dr.m_dispatchPricing = true;
        EXPECT_EQ(Perturbation(data), 0);
        dr.m_dispatchPricing = false;
        EXPECT_NEAR(dr.m_systemEnergyPrice, e + k.added, 1e-3);
        EXPECT_FALSE(dr.m_pricingSetActive);
    }
}

// Under the protection scheme every unit of a pumping plant takes the
// contingency part of the congestion price off its bus: two such units at
// one bus take it off twice. The hand case's line 1-3 row, in the model,
// stands for the row of a selected check line on shift-factor row 2 with a
// shadow price of 10: at bus 3 that part is -0.5 x 10.
TEST(HourStepTest, EveryPumpingUnitUnderTheSchemeTakesTheContingencyPartOffItsBus) {
    struct Case {
        const char* name;
        bool scheme;
        int secondUnitBus;  // the first unit stands at bus 3
        double raised;      // bus 3's price above the price without the scheme
    };
    double withoutScheme = 0.0;
    for (const Case& k : {Case{"scheme off", false, 3, 0.0}, Case{"one unit at bus 3", true, 2, 5.0},
                          Case{"two units at bus 3", true, 3, 10.0}}) {
        SCOPED_TRACE(k.name);
        auto d = HandCase();
        TQData& data = *d;
        ASSERT_EQ(HOLAXA(data), 0);
        RecordingHooks hooks;
        data.m_dispatchMode = false;
        SetTransmissionLimits(data);
        ASSERT_EQ(RunReserveCommitment(data, hooks), 0);
        data.m_dispatchMode = true;
        SetTransmissionLimits(data);
        ASSERT_EQ(RunEconomicDispatch(data, hooks), 0);

        data.m_psUnitCount = 2;
        data.PSGenV.resize(2);
        for (int u = 0; u < 2; ++u) data.PSGenV[std::size_t(u)].PlantID = 7;
        data.PSGenV[0].BusID = 3;
        data.PSGenV[1].BusID = k.secondUnitBus;
        data.PSGenV[0].m_output = -0.1f;  // the plant pumps
        data.PSPlantV.resize(1);
        data.PSPlantV[0].PlantID = 7;
        data.PSPlantV[0].m_unitIndex = {0, 1};
        data.m_minPSPlantID = data.m_maxPSPlantID = 7;
        data.m_psPlantIndex = {0};
        data.m_psOption = 4;
        data.TQControl.m_spsInPumpingMode = k.scheme;
        SizeDispatchRecords(data);
        auto& dr = data.m_dispatchRecords;
        dr.m_finalDayPass = true;
        const int row = dr.m_network.m_monitoredRow[2];
        ASSERT_TRUE(RowInUse(data, row));
        data.ContingencyV.resize(1);
        data.ContingencyV[0].m_checkLines.resize(1);
        data.ContingencyV[0].m_checkLines[0].m_selected = 1;
        data.ContingencyV[0].m_checkLines[0].m_gsfRow = 2;
        dr.m_network.m_checkLineRow = {{row}};
        dr.m_checkLineFlows.assign(1, std::vector<ConstraintFlow>(1));
        dr.m_checkLineFlows[0][0].m_shadowPriceForward = 10.0f;

        ASSERT_EQ(Perturbation(data), 0);
        const Bus& bus = data.BusV[2];
        if (!k.scheme) withoutScheme = bus.m_lmp;
        EXPECT_NEAR(bus.m_lmp - withoutScheme, k.raised, 1e-3);
    }
}

// The hand case's commitment pass takes two solves (one row added): counted
// on from a pass that already made `before` solves, 10000 in all pass and
// 10001 stop the hour.
TEST(HourStepTest, SolveLimitOfAPass) {
    struct Case {
        int before;
        int result;
    };
    for (const Case& c : {Case{9998, 0}, Case{9999, 1}}) {
        SCOPED_TRACE(c.before);
        auto d = HandCase();
        TQData& data = *d;
        ASSERT_EQ(HOLAXA(data), 0);
        RecordingHooks hooks;
        data.m_dispatchMode = false;
        SetTransmissionLimits(data);
        ASSERT_EQ(BaseLineDisp(data), 0);
        ASSERT_EQ(InitializeDispatch(data, hooks), 0);
        ASSERT_EQ(Finalize(data), 0);
        data.m_passSolves = c.before;
        LogCapture log;
        EXPECT_EQ(ContinueSecurityLoop(data, true), c.result);
        EXPECT_EQ(data.m_passSolves, c.before + 2);
        EXPECT_EQ(log.Text().find("Dispatch not finished within max number of iterations") != std::string::npos,
                  c.result == 1);
    }
}

// The commitment reserve rows are part of every model of an hourly pass; a
// multi-period horizon makes up its reserve by its own steps and its models
// carry none.
TEST(HourStepTest, MultiPeriodModelsCarryNoCommitmentReserveRows) {
    for (const bool multiPeriod : {false, true}) {
        SCOPED_TRACE(multiPeriod ? "multi-period" : "hourly");
        auto d = HandCase();
        TQData& data = *d;
        ASSERT_EQ(HOLAXA(data), 0);
        data.TQControl.m_multiPeriod = multiPeriod;
        RecordingHooks hooks;
        data.m_dispatchMode = false;
        SetTransmissionLimits(data);
        ASSERT_EQ(BaseLineDisp(data), 0);
        ASSERT_EQ(InitializeDispatch(data, hooks), 0);
        const std::vector<std::string> reserve = {"MakeupSpinReserve", "MakeupNonSpinReserve", "MakeupUnitReserveLimits"};
        EXPECT_EQ(hooks.calls, multiPeriod ? std::vector<std::string>{} : reserve);
    }
}

TEST(HourStepTest, WholeHourStepCallsItsNeighboursInOrder) {
    auto d = HandCase();
    ASSERT_EQ(HOLAXA(*d), 0);
    RecordingHooks hooks;
    ASSERT_EQ(UCEDForEnergyAndAS(*d, hooks), 0);
    // Commitment first (its update, reserve rows, pass, reserve steps), then
    // the dispatch (its update, reserve rows, pass).
    const auto& calls = hooks.calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "UpdateHourlyResource");
    EXPECT_EQ(calls.back(), "GetUnservedReserve");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("UpdateHourlyResource")), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("CalcReserveMargin")), 1);
    EXPECT_NEAR(d->TGenV[1].m_output, 1.2, 1e-6);
}

TEST(HourStepTest, PlaceholdersStopTheHourLoudly) {
    LogCapture log;
    auto d = HandCase();
    ASSERT_EQ(HOLAXA(*d), 0);
    DispatchHooks placeholders;
    EXPECT_EQ(UCEDForEnergyAndAS(*d, placeholders), 1);
    EXPECT_NE(log.Text().find("Error: TQHourlyUpdater::updateHourlyResource is not available in this build. "),
              std::string::npos);
}

// A commitment pass that fails stops the hour with the pass's own line,
// "Error: Unit commitment failed. Exit..." logged as an error.
TEST(HourStepTest, FailedCommitmentSaysSo) {
    class FailingReserveRows : public RecordingHooks {
    public:
        int MakeupSpinReserve(TQData&) override { return 1; }
    };
    LogCapture log;
    auto d = HandCase();
    ASSERT_EQ(HOLAXA(*d), 0);
    FailingReserveRows hooks;
    d->m_dispatchMode = false;
    EXPECT_EQ(RunReserveCommitment(*d, hooks), 1);
    EXPECT_NE(log.Text().find("Error: Error: Unit commitment failed. Exit... \n"), std::string::npos) << log.Text();
}

TEST(HourStepTest, ReplayOfACommitmentLine) {
    auto d = OneBusCase({{"A", {50, 100}, {0, 20}}, {"B", {50, 100}, {0, 20}}, {"C", {50, 100}, {0, 20}},
                         {"D", {50, 100}, {0, 20}}, {"E", {50, 100}, {0, 20}}, {"F", {50, 100}, {0, 20}}},
                        100);
    auto& th = d->m_dispatchRecords.m_thermal;
    for (int i = 0; i < 4; ++i) th[std::size_t(i)].m_commitFilePosition = i + 1;
    th[4].m_commitFilePosition = 5;  // beyond the codes of the line: 0
    th[5].m_commitFilePosition = 6;
    d->TGenV[5].InService = false;
    ReplayCommitmentCodes(*d, {1, 2, 9, 15});  // 1-1-2020-1:1,2,9,15,
    const int expected[6][2] = {{200, 0}, {200, 10}, {200, 150}, {200, 15}, {0, 0}, {-100, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(th[std::size_t(i)].m_commitStatus, expected[i][0]) << i;
        EXPECT_EQ(th[std::size_t(i)].m_commitReason, expected[i][1]) << i;
    }
}

// A saved commitment file replayed hour by hour: every unit, recorded by
// this run or not, is matched to its unit block by name, bus and generator
// ID; a unit not in the block
// keeps its status; a line without its code list stops the run.
TEST(HourStepTest, ReplayThroughTheCommitmentFile) {
    TempFolder folder;
    auto d = OneBusCase({{"A", {50, 100}, {0, 20}}, {"B", {50, 100}, {0, 30}}, {"C", {50, 100}, {0, 40}}}, 120);
    TQData& data = *d;
    TQControl& c = data.TQControl;
    c.m_caseFolder = folder.Path();
    c.m_readCommitment = "1";
    c.m_startDate = CalendarDate(2020, 1, 1);
    c.m_endDate = CalendarDate(2020, 1, 1);
    const char* ids[3] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        data.TGenV[std::size_t(i)].GeneratorID = ids[i];
        data.TGenV[std::size_t(i)].RetirementDate = CalendarDate(2030, 1, 1).ToOleDateTime();
    }
    // A unit this run does not record still takes its line of the block.
    c.m_saveAllToBinary = false;
    data.TGenV[0].SaveToBinary = false;
    data.TGenV[1].SaveToBinary = true;
    folder.Write("UC_1-1-2020_1-1-2020.SAV",
                 "1-1-2020\r\n1-1-2020\r\n2\r\nB,1,b\r\nA,1,a\r\n1-1-2020-1:0,1,\r\n1-1-2020-2\r\n");
    RunFiles files;
    data.m_runFiles = &files;
    ASSERT_EQ(OpenCommitStatusFile(data), 0);
    auto& th = data.m_dispatchRecords.m_thermal;
    EXPECT_EQ(th[0].m_commitFilePosition, 2);
    EXPECT_EQ(th[1].m_commitFilePosition, 1);
    EXPECT_EQ(th[2].m_commitFilePosition, 0);
    th[0].m_commitStatus = th[1].m_commitStatus = 200;
    th[2].m_commitStatus = 150;
    ASSERT_EQ(HOLAXA(data), 0);
    RecordingHooks hooks;
    ASSERT_EQ(UCEDForEnergyAndAS(data, hooks), 0);
    EXPECT_EQ(th[0].m_commitStatus, 200);
    EXPECT_EQ(th[1].m_commitStatus, 0);
    EXPECT_EQ(th[2].m_commitStatus, 150);
    // A and C at their minimums, A's cheaper block the remaining 20 MW.
    EXPECT_NEAR(data.TGenV[0].m_output, 0.7, 1e-6);
    EXPECT_EQ(data.TGenV[1].m_output, 0.0f);
    EXPECT_NEAR(data.TGenV[2].m_output, 0.5, 1e-6);

    data.m_hour = 2;
    LogCapture log;
    EXPECT_EQ(UCEDForEnergyAndAS(data, hooks), 1);
    const std::string text = log.Text();
    EXPECT_NE(text.find("UC_1-1-2020_1-1-2020.SAV' line 7"), std::string::npos) << text;
    EXPECT_NE(text.find("Commitment file has no line for 1/1/2020 hour 2"), std::string::npos) << text;
    files.CloseAll();
}

TEST(HourStepTest, CommitmentDecision) {
    auto d = OneBusCase({{"A", {50, 100}, {0, 20}}, {"B", {50, 100}, {0, 20}}, {"C", {50, 100}, {0, 20}},
                         {"D", {50, 100}, {0, 20}}},
                        100);
    auto& th = d->m_dispatchRecords.m_thermal;
    for (auto& t : th) t.m_commitStatus = 100;
    th[3].m_commitStatus = 150;
    d->TGenV[0].m_output = 0.001f;   // exactly 0.001: off, its reserve too
    th[0].m_spinReserve = 0.5f;
    th[0].m_nonSpinReserve = 0.5f;
    th[1].m_spinReserve = 0.5f;      // spin: 200 / 112
    th[2].m_nonSpinReserve = 0.5f;   // non-spin: 111 / 111
    RecordingHooks hooks;
    ASSERT_EQ(CommitGeneratingUnit(*d, hooks), 0);
    EXPECT_EQ(th[0].m_commitStatus, 0);
    EXPECT_EQ(th[0].m_commitReason, 0);
    EXPECT_TRUE(th[0].m_statusChanged);
    EXPECT_EQ(th[1].m_commitStatus, 200);
    EXPECT_EQ(th[1].m_commitReason, 112);
    EXPECT_EQ(th[2].m_commitStatus, 111);
    EXPECT_EQ(th[2].m_commitReason, 111);
    EXPECT_EQ(th[3].m_commitStatus, 150);
    EXPECT_FALSE(th[3].m_statusChanged);
}

TEST(HourStepTest, ViolationChecksAndRows) {
    auto d = HandCase();
    TQData& data = *d;
    ASSERT_EQ(HOLAXA(data), 0);
    // Equal excess on a line and an interface: the line is reported.
    data.m_interfaceCount = 1;
    data.InterfaceV.resize(1);
    data.InterfaceV[0].m_gsfRow = 2;  // the interface is line 1-3 alone
    data.InterfaceV[0].m_hourMaxLimit = 1.2f;
    data.InterfaceV[0].m_hourMinLimit = -1.2f;
    SizeDispatchRecords(data);
    data.TGenV[0].m_output = 3.0f;
    for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = 200;
    data.m_dispatchMode = true;
    SetTransmissionLimits(data);
    CalcBusInjections(data);
    LimitViolation worst;
    EXPECT_TRUE(CheckConvergence(data, worst));
    EXPECT_EQ(worst.m_kind, LimitViolation::MonitoredLine);
    EXPECT_NEAR(worst.m_amount, 0.3, 1e-6);
    // A violation below 1e-6 is recorded but does not count.
    data.BranchV[2].RateA = 200;
    SetTransmissionLimits(data);
    data.InterfaceV[0].m_hourMaxLimit = data.m_dispatchRecords.m_interfaceFlows[0].m_flow - 5e-7f;
    LimitViolation small;
    EXPECT_FALSE(CheckConvergence(data, small));
    EXPECT_EQ(small.m_kind, LimitViolation::Interface);
    EXPECT_GT(small.m_amount, 0.0f);
    EXPECT_LT(small.m_amount, 1e-6f);
    // An unknown kind is refused.
    LogCapture log;
    LimitViolation bad;
    bad.m_kind = 9;
    EXPECT_EQ(ModifyDispatch(data, bad), 1);
    EXPECT_NE(log.Text().find("Error: Invalid line type returned by feasibility check"), std::string::npos);
}

// A violation row reads each unit's and load's shift factor through the
// network of its pass: when the next hour or the next pass brings another
// network (bus 2 reads the factors of column 1, bus 3 those of column 2),
// its rows follow.
TEST(HourStepTest, ViolationRowsFollowTheNetworkOfThePass) {
    enum Change { NextHour, NextPass };
    for (Change change : {NextHour, NextPass}) {
        auto d = HandCase();
        TQData& data = *d;
        ASSERT_EQ(HOLAXA(data), 0);
        for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = 200;
        data.m_dispatchRecords.m_busLoads[0].m_shedFlag = true;
        // The coefficients of line 1-3's row: column name -> value.
        auto row = [&] {
            std::map<std::string, double> items;
            const int from = data.xalp->NumItems;
            AddViolationCoefficients(data, "ROW", 2, nullptr, -1, false, LimitViolation::MonitoredLine);
            for (int i = from; i < data.xalp->NumItems; ++i) {
                EXPECT_EQ(data.xalp->SlotRowName(i), "ROW");
                items[std::string(data.xalp->SlotColumnName(i))] += data.xalp->CoeffList[std::size_t(i)];
            }
            data.xalp->NumItems = from;
            return items;
        };
        const auto before = row();
        const std::string g2(ColumnName(data, data.m_dispatchRecords.m_thermal[1].m_blockColumns[0]));
        const std::string shed(ColumnName(data, data.m_dispatchRecords.m_busLoads[0].m_shedColumn));
        ASSERT_EQ(before.size(), 2u);  // G1 sits at the swing bus
        EXPECT_DOUBLE_EQ(before.at(g2), -0.25);
        EXPECT_DOUBLE_EQ(before.at(shed), -0.5);
        data.BusV[1].m_injectionColumn = 0;
        data.BusV[2].m_injectionColumn = 1;
        if (change == NextHour) {
            ++data.m_hour;
        } else {
            ASSERT_EQ(BaseLineDisp(data), 0);
        }
        const auto after = row();
        ASSERT_EQ(after.size(), 1u) << (change == NextHour ? "next hour" : "next pass");
        EXPECT_DOUBLE_EQ(after.at(shed), -0.25);
    }
}

TEST(HourStepTest, OneAndTenWorkersGiveTheSameBits) {
    std::vector<float> results[2];
    for (int run = 0; run < 2; ++run) {
        auto d = HandCase();
        TQData& data = *d;
        const int workers = run == 0 ? 1 : 10;
        ASSERT_EQ(data.LinePool().Create(workers), 0);
        ASSERT_EQ(data.DynLinePool().Create(workers), 0);
        ASSERT_EQ(data.LMPPool().Create(workers), 0);
        ASSERT_EQ(HOLAXA(data), 0);
        RecordingHooks hooks;
        ASSERT_EQ(UCEDForEnergyAndAS(data, hooks), 0);
        for (const auto& f : data.m_dispatchRecords.m_monitoredFlows) {
            results[run].push_back(f.m_flow);
            results[run].push_back(f.m_baseLineFlow);
        }
        for (const auto& b : data.BusV) {
            results[run].push_back(b.m_lmp);
            results[run].push_back(b.m_lmpCongestion);
        }
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)), 0);
}

// The hand case with one load area of its own load beside bus 3's, whose
// column reads the shift factors of bus 3.
void AddAreaLoad(TQData& data, float loadMW) {
    data.m_loadAreaCount = 1;
    data.LoadAreaV.resize(1);
    data.LoadAreaV[0].m_regionPosition = -1;
    data.m_network.m_loadAreas.resize(1);
    data.m_network.m_loadAreas[0].m_islandIndex = 0;
    data.m_network.m_gsf.Resize(3, 4);
    const float gsf[3][4] = {{0, -0.75f, -0.5f, -0.5f}, {0, 0.25f, -0.5f, -0.5f}, {0, -0.25f, -0.5f, -0.5f}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) data.m_network.m_gsf.Row(r)[std::size_t(c)] = gsf[r][c];
    }
    SizeDispatchRecords(data);
    data.m_dispatchRecords.m_loadAreas[0].m_areaLevelLoad.fill(loadMW / 100.0f);
}

// The multi-period LP prices the load areas' shedding columns at parameter
// 32 alone (the hourly LP adds the area index x 1e-6).
TEST(HourStepTest, MultiPeriodAreaSheddingCostsParameter32Alone) {
    for (const bool multiPeriod : {false, true}) {
        SCOPED_TRACE(multiPeriod ? "multi-period" : "hourly");
        auto d = HandCase();
        TQData& data = *d;
        data.m_loadAreaCount = 2;
        data.LoadAreaV.resize(2);
        data.m_network.m_loadAreas.resize(2);
        for (int a = 0; a < 2; ++a) {
            data.LoadAreaV[std::size_t(a)].m_regionPosition = -1;
            data.m_network.m_loadAreas[std::size_t(a)].m_islandIndex = 0;
        }
        data.m_network.m_gsf.Resize(3, 5);
        SizeDispatchRecords(data);
        for (auto& z : data.m_dispatchRecords.m_loadAreas) z.m_areaLevelLoad.fill(0.2f);
        data.TQControl.m_penalty32 = 4000;
        ASSERT_EQ(HOLAXA(data), 0);
        data.TQControl.m_multiPeriod = multiPeriod;
        data.m_dispatchMode = true;
        SetTransmissionLimits(data);
        ASSERT_EQ(CallXARCCI(data), 0);
        ASSERT_EQ(multiPeriod ? MultiPeriod_FixCommitment(data) : SetColumnBounds(data), 0);
        ASSERT_EQ(Finalize(data), 0);
        ASSERT_TRUE(data.m_dispatchRecords.m_loadAreas[1].m_shedFlag);
        // A plain model: the cost items stay in the item list to be read.
        XALP& lp = *data.xalp;
        ASSERT_EQ(XARCCI(lp, 0, lp.MaxNumRows, lp.MaxNumCols, lp.MaxNonZeros), 0);
        const int from = lp.NumItems;
        ASSERT_EQ(multiPeriod ? MultiPeriod_AdjustThermalBlockCosts(data) : SetColumnCosts(data), 0);
        // The last cost item of each column is the one that holds.
        std::map<std::string, double> cost;
        for (int i = from; i < data.xalp->NumItems; ++i) {
            if (data.xalp->SlotRowName(i) == "OBJ")
                cost[std::string(data.xalp->SlotColumnName(i))] = data.xalp->CoeffList[std::size_t(i)];
        }
        if (multiPeriod) {
            ASSERT_TRUE(cost.count("UA1"));
            EXPECT_EQ(cost["UA0"], 4000.0);
            EXPECT_EQ(cost["UA1"], 4000.0);
        } else {
            ASSERT_TRUE(cost.count("UA1"));
            EXPECT_EQ(cost["UA1"], 4000.0 + 1e-6);
        }
    }
}

// A multi-period commitment step prices each thermal unit on its capacity
// column alone, at its order cost, and no unserved-reserve column of a load
// area, region or combined area-region; the hourly commitment pass prices
// the second segment, the unit reserve and the zones in the reserve model.
TEST(HourStepTest, MultiPeriodCommitmentStepPricesTheCapacityColumnAlone) {
    struct Case {
        const char* column;
        double hourly;       // -1: no cost item
        double multiPeriod;
    } cases[] = {
        {"G0", 20.0, 33.0},  // hourly: the order cost; multi-period: base 30 + start-up 3,
                             // separated by the tie-break (a few thousandths at most)
        {"G1", 24.0, -1},    // the second segment
        {"GS0", 24.0, -1},   // spin and non-spin at the last segment's cost
        {"GNS0", 24.0, -1},
        {"UAS0", 4000, -1},  // the load area's unserved reserve
        {"UANS0", 4000, -1},
        {"URS0", 4000, -1},  // the region's
        {"URNS0", 4000, -1},
        {"UCS0", 4000, -1},  // the combined area-region's
        {"UCNS0", 4000, -1},
    };
    for (const bool multiPeriod : {false, true}) {
        SCOPED_TRACE(multiPeriod ? "multi-period" : "hourly");
        auto d = OneBusCase({{"G", {50, 100, 100}, {0, 20, 30}, 100}}, 100);
        TQData& data = *d;
        data.m_loadAreaCount = 1;
        data.LoadAreaV.resize(1);
        data.LoadAreaV[0].m_regionPosition = 0;
        data.m_regionCount = 1;
        data.RegionV.resize(1);
        data.m_combinedAreaRegionCount = 1;
        data.CombinedAreaRegionV.resize(1);
        data.m_network.m_loadAreas.resize(1);
        data.m_network.m_loadAreas[0].m_islandIndex = 0;
        data.m_network.m_gsf.Resize(0, 2);
        SizeDispatchRecords(data);
        DispatchRecords& dr = data.m_dispatchRecords;
        ThermalDispatch& t = dr.m_thermal[0];
        t.m_orderCost = 20.0;
        t.m_secondOrderCost = 24.0;
        t.m_secondSegmentWidth = 100.0;
        t.m_firstSegmentWidth = 150.0;
        t.m_providesReserve = true;
        dr.m_loadAreas[0].m_inReserveModel = true;
        dr.m_regions[0].m_inReserveModel = true;
        dr.m_combined[0].m_inReserveModel = true;
        data.TQControl.m_penalty32 = 4000;
        data.m_mpState.m_thermal.resize(1);
        data.m_mpState.m_thermal[0].m_commitBaseCost = 30.0f;
        data.m_mpState.m_thermal[0].m_startupAdder = 3.0f;
        data.m_mpState.m_commitOrderOptions = 195;
        ASSERT_EQ(HOLAXA(data), 0);
        data.TQControl.m_multiPeriod = multiPeriod;
        data.m_dispatchMode = false;
        ASSERT_EQ(CallXARCCI(data), 0);
        // A plain model: the cost items stay in the item list to be read.
        XALP& lp = *data.xalp;
        ASSERT_EQ(XARCCI(lp, 0, lp.MaxNumRows, lp.MaxNumCols, lp.MaxNonZeros), 0);
        const int from = lp.NumItems;
        ASSERT_EQ(multiPeriod ? MultiPeriod_AdjustThermalBlockCosts(data) : SetColumnCosts(data), 0);
        // The last cost item of each column is the one that holds.
        std::map<std::string, double> cost;
        for (int i = from; i < data.xalp->NumItems; ++i) {
            if (data.xalp->SlotRowName(i) == "OBJ")
                cost[std::string(data.xalp->SlotColumnName(i))] = data.xalp->CoeffList[std::size_t(i)];
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.column);
            const double expected = multiPeriod ? c.multiPeriod : c.hourly;
            if (expected < 0) {
                EXPECT_EQ(cost.count(c.column), 0u);
            } else {
                ASSERT_EQ(cost.count(c.column), 1u);
                const bool separated = multiPeriod && std::string(c.column) == "G0";
                EXPECT_NEAR(cost[c.column], expected, separated ? 0.0025 : 1e-9);
            }
        }
    }
}

// The multi-period dispatch step prices the blocks of the units that are on
// (200) or quick-start candidates (150) only, every block of such a unit,
// and puts 0 on the blocks of every other unit; the hourly dispatch pass
// prices every unit above 100 and only the blocks that have MW.
TEST(HourStepTest, MultiPeriodDispatchStepPricesUnitsOnOrQuickStartOnly) {
    const std::vector<UnitSpec> units = {
        {"On", {50, 100, 100}, {0, 20, 30}, 200},
        {"QuickStart", {50, 100}, {0, 25}, 150},
        {"FlexUp", {50, 100}, {0, 35}, 121},
        {"NonSpin", {50, 100}, {0, 45}, 111},
        {"ZeroBlock", {50, 0, 100}, {0, 22, 28}, 200},
        {"Falling", {50, 100, 100}, {0, 40, 30}, 200},
        {"SamePrice", {50, 100}, {0, 30}, 200},
    };
    struct Case {
        const char* column;
        double hourly;        // -1: no cost item
        double multiPeriod;
    } cases[] = {
        {"G0", -1, -1},        // the minimum output is not priced
        {"G1", 20, 20},
        {"G2", 30, 30},
        {"G11", 25, 25},
        {"G21", 35, 0},
        {"G31", 45, 0},
        {"G41", -1, 22},       // a block without MW
        {"G42", 28, 28},
        {"G51", 34, 34},       // 40 then 30: averaged, the upper a tenth above
        {"G52", 36, 36},
        {"G61", 30, 30},
    };
    for (const bool multiPeriod : {false, true}) {
        SCOPED_TRACE(multiPeriod ? "multi-period" : "hourly");
        auto d = OneBusCase(units, 300);
        TQData& data = *d;
        ASSERT_EQ(HOLAXA(data), 0);
        data.TQControl.m_multiPeriod = multiPeriod;
        data.m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(data), 0);
        // A plain model: the cost items stay in the item list to be read.
        XALP& lp = *data.xalp;
        ASSERT_EQ(XARCCI(lp, 0, lp.MaxNumRows, lp.MaxNumCols, lp.MaxNonZeros), 0);
        const int from = lp.NumItems;
        ASSERT_EQ(multiPeriod ? MultiPeriod_AdjustThermalBlockCosts(data) : SetColumnCosts(data), 0);
        std::map<std::string, double> cost;
        for (int i = from; i < data.xalp->NumItems; ++i) {
            if (data.xalp->SlotRowName(i) == "OBJ")
                cost[std::string(data.xalp->SlotColumnName(i))] = data.xalp->CoeffList[std::size_t(i)];
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.column);
            const double expected = multiPeriod ? c.multiPeriod : c.hourly;
            if (expected < 0) {
                EXPECT_EQ(cost.count(c.column), 0u);
            } else {
                // The tie-break moves a cost by a few thousandths at most.
                ASSERT_EQ(cost.count(c.column), 1u);
                if (expected == 0) EXPECT_EQ(cost[c.column], 0.0);
                else EXPECT_NEAR(cost[c.column], expected, 0.0025);
            }
        }
        // The two blocks at 30 are told apart, the earlier unit's the lower.
        EXPECT_LT(cost["G2"], cost["G61"]);
    }
}

// Violation rows built with every shed column for the life of the object.
struct FullViolationRows {
    FullViolationRows() { SetFullViolationRows(true); }
    ~FullViolationRows() { SetFullViolationRows(false); }
};

// A violation row leaves out the shed columns of bus loads and load areas
// unless the solution needs them: the hour's solution and prices are those
// of rows with every shed column, also where a shed column has to come
// back because its price reaches its penalty or it sheds load.
TEST(HourStepTest, RowsWithoutTheShedColumnsGiveTheFullRowsResults) {
    struct Case {
        const char* name;
        float loadMW;       // at bus 3
        float penalty;      // of its shedding, $/MWh
        float areaLoadMW;   // of the load area's own (0: none)
        float areaPenalty;  // of its shedding
        float bus2LoadMW;   // of a second bus load, at bus 2 (0: none)
        bool busLoadBack, areaBack, bus2Back;  // shed columns whose coefficients come back
    } cases[] = {
        {"line 1-3 binds, bus 3 at 60 $/MWh", 300, 500, 0, 4000, 0, false, false, false},
        {"bus 3's price reaches its shedding penalty", 300, 50, 0, 4000, 0, true, false, false},
        {"bus 3 sheds: the units fall short", 650, 500, 0, 4000, 0, true, false, false},
        {"a load area's own load beside bus 3", 300, 500, 20, 4000, 0, false, false, false},
        {"the area's price reaches its shedding penalty", 300, 500, 20, 45, 0, false, true, false},
        {"both prices reach their penalties", 300, 50, 20, 45, 0, true, true, false},
        // Bus 2 at 40 $/MWh stays below the penalty that bus 3 reaches.
        {"a load at bus 2: only bus 3's price reaches the penalty", 300, 50, 0, 4000, 20, true, false, false},
        {"a load at bus 2 below both prices: both shed", 300, 35, 0, 4000, 20, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> results[2];
        std::vector<std::string> what;
        int solves[2] = {0, 0};
        for (const bool full : {true, false}) {
            std::optional<FullViolationRows> fullRows;
            if (full) fullRows.emplace();
            auto d = HandCase();
            TQData& data = *d;
            data.TQControl.m_loadSheddingPenalty = c.penalty;
            data.TQControl.m_penalty32 = c.areaPenalty;
            if (c.bus2LoadMW > 0) {
                data.m_busLoadCount = 2;
                data.BusLoadV.resize(2);
                data.BusLoadV[1].m_busID = 2;
                data.BusLoadV[1].m_busPosition = 1;
                SizeDispatchRecords(data);
                data.m_dispatchRecords.m_busLoads[1].m_dayLoad.fill(c.bus2LoadMW / 100.0f);
            }
            data.m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(c.loadMW / 100.0f);
            if (c.areaLoadMW > 0) AddAreaLoad(data, c.areaLoadMW);
            ASSERT_EQ(HOLAXA(data), 0);
            RecordingHooks hooks;
            ASSERT_EQ(UCEDForEnergyAndAS(data, hooks), 0);
            solves[full ? 0 : 1] = data.xalp->SolveCount;
            std::vector<double>& r = results[full ? 0 : 1];
            auto note = [&](const std::string& name, double value) {
                r.push_back(value);
                if (full) what.push_back(name);
            };
            const auto& dr = data.m_dispatchRecords;
            for (const auto& u : data.TGenV) note(u.GeneratorName + " output", u.m_output);
            note("bus 3 shed", dr.m_busLoads[0].m_shedLoad);
            if (c.bus2LoadMW > 0) note("bus 2 shed", dr.m_busLoads[1].m_shedLoad);
            if (c.areaLoadMW > 0) note("area shed", dr.m_loadAreas[0].m_shedLoad);
            for (std::size_t k = 0; k < dr.m_monitoredFlows.size(); ++k) {
                const std::string line = "line " + std::to_string(k) + " ";
                note(line + "flow", dr.m_monitoredFlows[k].m_flow);
                note(line + "forward price", dr.m_monitoredFlows[k].m_shadowPriceForward);
                note(line + "backward price", dr.m_monitoredFlows[k].m_shadowPriceBackward);
            }
            for (std::size_t b = 0; b < data.BusV.size(); ++b) {
                note("bus " + std::to_string(b + 1) + " LMP", data.BusV[b].m_lmp);
                note("bus " + std::to_string(b + 1) + " congestion", data.BusV[b].m_lmpCongestion);
            }
            if (c.areaLoadMW > 0) {
                note("area price", data.LoadAreaV[0].m_areaLevelLoadPrice);
                note("area unserved energy price", dr.m_loadAreas[0].m_unservedEnergyPrice);
            }
            note("energy price", RowDual(data, "EBA"));
            note("objective", Activity(data, "OBJ"));
            if (full) continue;
            // The row of line 1-3 holds the shed columns that came back.
            InjectionWalk walk;
            walk.shedWhereNeeded = true;
            const int from = data.xalp->NumItems;
            AddViolationCoefficients(data, "ROW", 2, nullptr, -1, false, LimitViolation::MonitoredLine, walk);
            std::set<std::string> columns;
            for (int i = from; i < data.xalp->NumItems; ++i) columns.insert(std::string(data.xalp->SlotColumnName(i)));
            data.xalp->NumItems = from;
            EXPECT_EQ(columns.count(std::string(ColumnName(data, dr.m_busLoads[0].m_shedColumn))) == 1, c.busLoadBack);
            if (c.bus2LoadMW > 0) {
                EXPECT_EQ(columns.count(std::string(ColumnName(data, dr.m_busLoads[1].m_shedColumn))) == 1, c.bus2Back);
            }
            if (c.areaLoadMW > 0) {
                EXPECT_EQ(columns.count(std::string(ColumnName(data, dr.m_loadAreas[0].m_shedColumn))) == 1, c.areaBack);
            }
        }
        ASSERT_EQ(results[0].size(), results[1].size());
        for (std::size_t k = 0; k < results[0].size(); ++k) {
            EXPECT_NEAR(results[1][k], results[0][k], 1e-6 * std::max(1.0, std::fabs(results[0][k]))) << what[k];
        }
        // A column that comes back costs a solve more.
        EXPECT_EQ(solves[1] > solves[0], c.busLoadBack || c.areaBack || c.bus2Back)
            << solves[0] << " and " << solves[1] << " solves";
    }
}

} // namespace

namespace {

TEST(HourStepTest, IslandLossEstimateAndLossPrices) {
    auto d = HandCase();
    TQData& data = *d;
    const float df[3] = {1.0f, 0.95f, 1.05f};
    for (int b = 0; b < 3; ++b) data.BusV[std::size_t(b)].m_deliveryFactor = df[b];
    data.m_loadAreaCount = 1;
    data.LoadAreaV.resize(1);
    data.LoadAreaV[0].m_regionPosition = -1;
    for (auto& bus : data.BusV) bus.m_loadArea = 0;
    data.m_network.m_loadAreas.resize(1);
    data.m_network.m_loadAreas[0].m_islandIndex = 0;
    SizeDispatchRecords(data);
    data.m_systemLoad = 300.0;
    data.m_dispatchRecords.m_busInjection = {1.8, 1.2, -3.0};
    data.m_dispatchMode = true;
    ASSERT_EQ(EstimateIslandLosses(data), 0);
    EXPECT_NEAR(data.m_dispatchRecords.m_estimatedLoss[0], 0.21, 1e-6);
    EXPECT_NEAR(data.m_dispatchRecords.m_lossRatio, 0.07, 1e-6);
    // No load: the ratio stays 0.
    data.m_systemLoad = 0.0;
    ASSERT_EQ(EstimateIslandLosses(data), 0);
    EXPECT_EQ(data.m_dispatchRecords.m_lossRatio, 0.0);

    // A dispatch pass with the loss model: the balance row moves by half the
    // change of the estimate, the dump bound with it; loss prices follow DF.
    data.TQControl.m_useLossModel = true;
    data.m_systemLoad = 300.0;
    for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = 200;
    ASSERT_EQ(HOLAXA(data), 0);
    SetTransmissionLimits(data);
    RecordingHooks hooks;
    ASSERT_EQ(RunEconomicDispatch(data, hooks), 0);
    const auto& dr = data.m_dispatchRecords;
    const double eba = Activity(data, "EBA");
    EXPECT_NEAR(Column(data, "DUMP").upper, std::fabs(eba), 1e-9);
    const double energy = dr.m_systemEnergyPrice;
    EXPECT_NEAR(data.BusV[1].m_lmpLoss, (0.95 - 1.0) * 2.0 * energy, 1e-4);
    EXPECT_NEAR(data.BusV[2].m_lmpLoss, (1.05 - 1.0) * 2.0 * energy, 1e-4);
}

// The minimum output that a committed unit injects outside the LP of a
// dispatch pass is its MW divided by the MVA base in single precision; a
// commitment pass's base line holds none of it.
TEST(HourStepTest, BaseLineThermalMinimumIsDividedInSinglePrecision) {
    auto d = HandCase();
    TQData& data = *d;
    auto& th = data.m_dispatchRecords.m_thermal;
    th[0].m_commitStatus = 200;
    th[0].m_blockMW[0] = 33.3f;
    ASSERT_NE(double(33.3f / 100.0f), double(33.3f) / 100.0);
    data.m_dispatchMode = true;
    ASSERT_EQ(BuildBaseLineInjectionVector(data), 0);
    EXPECT_EQ(data.m_dispatchRecords.m_busInjection[0], double(33.3f / 100.0f));
    data.m_dispatchMode = false;
    ASSERT_EQ(BuildBaseLineInjectionVector(data), 0);
    EXPECT_EQ(data.m_dispatchRecords.m_busInjection[0], 0.0);
}

// The total over the islands is a single-precision running sum: each step
// rounds the running total plus the island's double estimate once. Island 1's
// estimate lies just above half a unit of the last place of 1.0f, which a
// rounding of the estimate alone would lose.
TEST(HourStepTest, IslandLossTotalIsASinglePrecisionRunningSum) {
    auto d = HandCase();
    TQData& data = *d;
    auto& islands = data.m_network.m_sysTopo.Islands();
    islands.assign(2, ModelingIsland{});
    const int island[3] = {0, 1, 1};
    data.m_loadAreaCount = 2;
    data.LoadAreaV.resize(2);
    data.m_network.m_loadAreas.resize(2);
    for (int a = 0; a < 2; ++a) {
        data.LoadAreaV[std::size_t(a)].m_regionPosition = -1;
        data.m_network.m_loadAreas[std::size_t(a)].m_islandIndex = a;
    }
    for (int b = 0; b < 3; ++b) {
        Bus& bus = data.BusV[std::size_t(b)];
        bus.m_islandIndex = island[b];
        bus.m_loadArea = island[b];
        bus.m_deliveryFactor = 0.0f;
    }
    SizeDispatchRecords(data);
    const double tiny = std::ldexp(1.0, -24) + std::ldexp(1.0, -50);
    data.m_dispatchRecords.m_busInjection = {1.0, tiny, 0.0};
    data.m_systemLoad = data.TQControl.m_baseMVA;
    data.m_dispatchMode = true;
    ASSERT_EQ(EstimateIslandLosses(data), 0);
    EXPECT_EQ(data.m_dispatchRecords.m_estimatedLoss[0], 1.0);
    EXPECT_EQ(data.m_dispatchRecords.m_estimatedLoss[1], tiny);
    EXPECT_EQ(data.m_dispatchRecords.m_lossRatio, double(1.0f + std::ldexp(1.0f, -23)));
}

// Regions 0 (buses 1, 2; area 0), 1 (bus 3; area 1) and 2 (external,
// area 2): the island estimate summed by region, after the island entries.
TEST(HourStepTest, RegionLossEstimate) {
    struct Case {
        const char* name;
        double injection[3];
        double region0, region1, ratio;
    };
    // Area 0 (DF 0.9) serves 0.5 pu of area-level load: (1 - 0.9)(0 - 0.5).
    const Case cases[] = {
        {"losses", {1.8, 1.2, -3.0}, 0.05 * 1.2 - 0.05, 0.15, (0.01 + 0.15) / 3.0},
        // A negative total stays negative (the island ratio is clipped at 0).
        {"negative total", {1.8, -1.2, 3.0}, -0.05 * 1.2 - 0.05, -0.15, (-0.11 - 0.15) / 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = HandCase();
        TQData& data = *d;
        const float df[3] = {1.0f, 0.95f, 1.05f};
        const int area[3] = {0, 0, 1};
        for (int b = 0; b < 3; ++b) {
            data.BusV[std::size_t(b)].m_deliveryFactor = df[b];
            data.BusV[std::size_t(b)].m_loadArea = area[b];
        }
        data.m_regionCount = 3;
        data.RegionV.resize(3);
        data.RegionV[2].m_externalSys = true;
        data.m_loadAreaCount = 3;
        data.LoadAreaV.resize(3);
        data.m_network.m_loadAreas.resize(3);
        for (int a = 0; a < 3; ++a) {
            data.LoadAreaV[std::size_t(a)].m_regionPosition = a;
            data.m_network.m_loadAreas[std::size_t(a)].m_islandIndex = 0;
        }
        SizeDispatchRecords(data);
        data.m_dispatchRecords.m_loadAreas[0].m_deliveryFactor = 0.9f;
        data.m_dispatchRecords.m_loadAreas[0].m_areaLevelLoad.fill(0.5f);
        data.m_dispatchRecords.m_loadAreas[2].m_deliveryFactor = 0.5f;  // external: no part
        data.m_dispatchRecords.m_loadAreas[2].m_areaLevelLoad.fill(2.0f);
        data.m_systemLoad = 300.0;
        data.m_dispatchRecords.m_busInjection.assign(std::begin(c.injection), std::end(c.injection));
        data.m_dispatchMode = true;
        ASSERT_EQ(EstimateIslandLosses(data), 0);
        const double island = data.m_dispatchRecords.m_estimatedLoss[0];
        data.m_dispatchRecords.m_estimatedLoss[1] = 7.0;  // region 0's previous estimate
        ASSERT_EQ(EstimateRegionLosses(data), 0);
        const auto& dr = data.m_dispatchRecords;
        ASSERT_EQ(dr.m_estimatedLoss.size(), 4u);
        EXPECT_EQ(dr.m_estimatedLoss[0], island);  // the island entry stays
        EXPECT_NEAR(dr.m_estimatedLoss[1], c.region0, 1e-6);
        EXPECT_NEAR(dr.m_estimatedLoss[2], c.region1, 1e-6);
        EXPECT_EQ(dr.m_estimatedLoss[3], 0.0);
        EXPECT_EQ(dr.m_prevEstimatedLoss[1], 7.0);
        EXPECT_NEAR(dr.m_lossRatio, c.ratio, 1e-6);
        // The total is summed in single precision, each region's double
        // estimate added to the running total once.
        float total = 0.0f;
        for (int r = 1; r <= 3; ++r) total = float(double(total) + dr.m_estimatedLoss[std::size_t(r)]);
        EXPECT_EQ(dr.m_lossRatio, double(total) / (data.m_systemLoad / data.TQControl.m_baseMVA));
    }
}

// A bus load adds its shed load less its load of the hour to its bus, the
// difference taken in single precision (both are single).
TEST(HourStepTest, BusInjectionTakesTheShedDifferenceInSinglePrecision) {
    auto d = HandCase();
    TQData& data = *d;
    for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = 0;
    data.m_hour = 5;
    BusLoadDispatch& load = data.m_dispatchRecords.m_busLoads[0];
    load.m_dayLoad.fill(0.3f);
    load.m_shedLoad = 0.1f;
    ASSERT_EQ(CalcBusInjections(data), 0);
    const double injection = data.m_dispatchRecords.m_busInjection[2];
    EXPECT_EQ(injection, double(0.1f - 0.3f));
    EXPECT_NE(injection, double(0.1f) - double(0.3f));
}

TEST(HourStepTest, InterfaceAboveThenBelowAddsOnlyTheLowerSide) {
    auto d = HandCase();
    TQData& data = *d;
    data.m_interfaceCount = 1;
    data.InterfaceV.resize(1);
    data.InterfaceV[0].m_gsfRow = 2;
    data.InterfaceV[0].m_hourMaxLimit = 1.0f;
    data.InterfaceV[0].m_hourMinLimit = -1.0f;
    data.InterfaceV[0].m_penaltyForward = 700;
    data.InterfaceV[0].m_penaltyBackward = 900;
    SizeDispatchRecords(data);
    ASSERT_EQ(HOLAXA(data), 0);
    for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = 200;
    data.m_dispatchMode = true;
    ASSERT_EQ(CallXARCCI(data), 0);
    LimitViolation above;
    above.m_kind = LimitViolation::Interface;
    above.m_index = 0;
    above.m_isAbove = true;
    ASSERT_EQ(ModifyDispatch(data, above), 0);
    const int afterAbove = data.xalp->TotNumItems;
    LimitViolation below = above;
    below.m_isAbove = false;
    ASSERT_EQ(ModifyDispatch(data, below), 0);
    EXPECT_EQ(data.xalp->TotNumItems - afterAbove, 3);  // MIN, slack +1, penalty
    const int n = data.xalp->NumItems;
    EXPECT_EQ(data.xalp->SlotRowName(n - 3), "IP0");
    EXPECT_EQ(data.xalp->SlotColumnName(n - 3), "MIN");
    EXPECT_EQ(data.xalp->SlotColumnName(n - 2), "I0M");
    EXPECT_EQ(data.xalp->CoeffList[std::size_t(n - 2)], 1.0);
    EXPECT_EQ(data.xalp->SlotRowName(n - 1), "OBJ");
    EXPECT_EQ(data.xalp->CoeffList[std::size_t(n - 1)], 900.0);
    EXPECT_TRUE(data.m_dispatchRecords.m_upperRowAdded[0]);
    EXPECT_TRUE(data.m_dispatchRecords.m_lowerRowAdded[0]);
}

// A check line's violation row costs its branch's overload cost, whatever
// the check line's own; a check line without a branch (an interface) costs
// its own.
TEST(HourStepTest, CheckLineSlackCostsItsBranchsOverloadCost) {
    const struct {
        int type;
        double cost;
    } cases[] = {{1, 5000.0}, {2, 60.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto d = HandCase();
        TQData& data = *d;
        data.ContingencyV.resize(1);
        Contingency& outage = data.ContingencyV[0];
        outage.m_outagedBranches = {0};
        outage.m_outageKinds = 2;
        outage.m_checkLines.resize(1);
        ContingencyCheckLine& line = outage.m_checkLines[0];
        line.CheckLineType = c.type;
        line.m_elementIndex = c.type == 1 ? 2 : 0;
        line.m_selected = true;
        line.m_gsfRow = 2;
        line.m_limit = 1.0f;
        line.m_overloadCost = 60.0f;
        SizeDispatchRecords(data);
        ASSERT_EQ(HOLAXA(data), 0);
        for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = 200;
        data.m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(data), 0);
        LimitViolation above;
        above.m_kind = LimitViolation::ContingencyCheckLine;
        above.m_index = 0;
        above.m_subIndex = 0;
        above.m_isAbove = true;
        ASSERT_EQ(ModifyDispatch(data, above), 0);
        const int n = data.xalp->NumItems;
        EXPECT_EQ(data.xalp->SlotRowName(n - 1), "OBJ");
        EXPECT_EQ(data.xalp->SlotColumnName(n - 1), "C1P");
        EXPECT_EQ(data.xalp->CoeffList[std::size_t(n - 1)], c.cost);
    }
}

// An interface on line 1-3 with one ramp step: its flow may rise 20 MW
// above hour 1's 100 MW. The step's up row binds instead of the line's
// rating: the same dispatch and prices as the hand case, the congestion on
// the interface's shift factors through the step's price.
TEST(HourStepTest, InterfaceRampStepPricesCongestion) {
    auto d = HandCase();
    TQData& data = *d;
    data.BranchV[2].RateA = 999;
    data.m_interfaceCount = 1;
    data.InterfaceV.resize(1);
    Interface& f = data.InterfaceV[0];
    f.m_gsfRow = 2;
    f.m_hourMaxLimit = 99;
    f.m_hourMinLimit = -99;
    f.m_dispatch = f.m_commitment = true;
    f.m_usesRampingPenalty = true;
    f.m_rampEntryCount = 1;
    f.m_ifUseRampingPenalty = {true};
    f.m_hourReference = {1};
    f.m_rampUpLimit = {20};
    f.m_rampDownLimit = {100};
    f.m_rampUpPenalty = f.m_rampDownPenalty = {5000};
    f.m_dayFlows.assign(24, 1.0f);
    f.m_previousDayFlows.assign(24, 1.0f);
    data.m_rampPenaltyInterfaces = {0};
    data.m_rampPenaltyInterfaceCount = 1;
    data.m_hour = 2;
    SizeDispatchRecords(data);
    ASSERT_EQ(HOLAXA(data), 0);
    for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = 200;
    data.m_dispatchMode = true;
    SetTransmissionLimits(data);
    RecordingHooks hooks;
    ASSERT_EQ(RunEconomicDispatch(data, hooks), 0);
    EXPECT_NEAR(data.TGenV[0].m_output * 100, 180, 1e-3);
    EXPECT_NEAR(data.TGenV[1].m_output * 100, 120, 1e-3);
    ASSERT_EQ(f.m_rampUpPrice.size(), 1u);
    EXPECT_NEAR(f.m_rampUpPrice[0], -80, 1e-3);
    EXPECT_EQ(f.m_rampDownPrice[0], 0.0f);
    const float congestion[3] = {0, 20, 40};
    for (int b = 0; b < 3; ++b) {
        EXPECT_NEAR(data.BusV[std::size_t(b)].m_lmpCongestion, congestion[b], 1e-3) << b;
        EXPECT_NEAR(data.BusV[std::size_t(b)].m_lmp, 20.001 + congestion[b], 1e-3) << b;
    }
}

// The interface's row "IP0" holds both of its limits: its dual is the
// interface's price whichever limit binds; "IM0" is not in the LP, so the
// second price is 0. With G2 the cheaper unit the flow on line 1-3 falls to
// its lower limit of 120 MW.
TEST(HourStepTest, InterfacePriceIsTheDualOfItsOneRow) {
    const struct {
        const char* what;
        float maxLimit, minLimit;
        bool g2Cheaper;
    } cases[] = {{"upper limit binds", 1.2f, -99.0f, false}, {"lower limit binds", 99.0f, 1.2f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = HandCase();
        TQData& data = *d;
        data.BranchV[2].RateA = 999;
        data.m_interfaceCount = 1;
        data.InterfaceV.resize(1);
        Interface& f = data.InterfaceV[0];
        f.m_gsfRow = 2;
        f.m_hourMaxLimit = c.maxLimit;
        f.m_hourMinLimit = c.minLimit;
        f.m_dispatch = f.m_commitment = true;
        f.m_penaltyForward = f.m_penaltyBackward = 5000;
        SizeDispatchRecords(data);
        ASSERT_EQ(HOLAXA(data), 0);
        auto& th = data.m_dispatchRecords.m_thermal;
        for (auto& t : th) t.m_commitStatus = 200;
        if (c.g2Cheaper) std::swap(th[0].m_blockPrice, th[1].m_blockPrice);
        data.m_dispatchMode = true;
        SetTransmissionLimits(data);
        RecordingHooks hooks;
        ASSERT_EQ(RunEconomicDispatch(data, hooks), 0);
        const ConstraintFlow& flow = data.m_dispatchRecords.m_interfaceFlows[0];
        EXPECT_NEAR(flow.m_flow, 1.2, 1e-5);
        const double dual = RowDual(data, "IP0");
        EXPECT_GT(std::fabs(dual), 1.0);
        EXPECT_FLOAT_EQ(flow.m_shadowPriceForward, float(dual));
        EXPECT_EQ(flow.m_shadowPriceBackward, 0.0f);
    }
}

// The flow of a row over the non-zero bus columns only is the same bits as
// over every column, for injections with many zeros and both signs.
TEST(HourStepTest, FlowsOverNonZeroInjectionsKeepTheirBits) {
    TQData data;
    const int columns = 400;
    data.m_network.m_gsf.Resize(50, columns);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int r = 0; r < 50; ++r) {
        for (float& v : data.m_network.m_gsf.Row(r)) v = value(random);
    }
    std::vector<float> injections(std::size_t(columns), 0.0f);
    std::vector<int> nonZero;
    for (int c = 0; c < columns; ++c) {
        if (c % 3 == 0) continue;
        injections[std::size_t(c)] = value(random);
        nonZero.push_back(c);
    }
    injections[5] = -0.0f;  // a negative zero is a zero too
    nonZero.erase(std::find(nonZero.begin(), nonZero.end(), 5));
    FlowInputs dense;
    dense.injections = &injections;
    dense.busColumns = columns;
    FlowInputs sparse = dense;
    sparse.busNonZero = &nonZero;
    for (int r = 0; r < 50; ++r) {
        float a = 0.0f, b = 0.0f;
        LineFlowTask task;
        task.data = &data;
        task.row = r;
        task.baseFlow = 0.125f * float(r % 4);
        task.result = &a;
        CalcDispatchFlow(data, dense, task);
        task.result = &b;
        CalcDispatchFlow(data, sparse, task);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << r;
        CalcBaseLineFlow(data, dense, task);
        task.result = &a;
        CalcBaseLineFlow(data, sparse, task);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << r;
    }
    // The pools take rows side by side: the same bits as one row at a time,
    // also where a block is broken by a task that sums other injections.
    std::vector<float> exempt = injections;
    exempt[1] = 0.5f;
    dense.exemptInjections = &exempt;
    sparse.exemptInjections = &exempt;
    data.TQControl.m_generatorExempt = true;
    std::vector<float> alone(50), pooled(50), baseAlone(50), basePooled(50);
    data.m_lineWorkItems.clear();
    data.m_dynLineWorkItems.clear();
    for (int r = 0; r < 50; ++r) {
        LineFlowTask task;
        task.data = &data;
        task.row = r;
        task.baseFlow = 0.25f;
        task.exemptIndex = r == 6 || r == 31 ? 0 : -1;
        task.result = &alone[std::size_t(r)];
        CalcDispatchFlow(data, dense, task);
        task.result = &baseAlone[std::size_t(r)];
        CalcBaseLineFlow(data, dense, task);
        task.result = &pooled[std::size_t(r)];
        data.m_lineWorkItems.push_back(task);
        task.result = &basePooled[std::size_t(r)];
        data.m_dynLineWorkItems.push_back(task);
    }
    ASSERT_EQ(RunDispatchFlowPool(data, sparse), 0);
    ASSERT_EQ(RunBaseLineFlowPool(data, sparse), 0);
    EXPECT_EQ(std::memcmp(alone.data(), pooled.data(), alone.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(baseAlone.data(), basePooled.data(), alone.size() * sizeof(float)), 0);
}

TEST(HourStepTest, ExtraCommitmentRows) {
    class ExtraHooks : public RecordingHooks {
    public:
        std::vector<std::pair<int, bool>> rows;
        int WriteExtraCommitment(TQData&, int unit, bool extra) override {
            rows.push_back({unit, extra});
            return 0;
        }
    } hooks;
    auto d = OneBusCase({{"G1", {50, 100}, {0, 20}}, {"G2", {50, 100}, {0, 20}}}, 100);
    d->TQControl.m_marketType = 2;
    d->m_dispatchRecords.m_extraCommitment = true;
    for (auto& t : d->m_dispatchRecords.m_thermal) t.m_commitStatus = 100;
    d->TGenV[0].m_output = d->TGenV[1].m_output = 0.5f;
    d->TGenV[0].StartupTime = 5.0f;   // exactly 5 hours: commitment record only
    d->TGenV[1].StartupTime = 6.0f;
    ASSERT_EQ(CommitGeneratingUnit(*d, hooks), 0);
    const std::vector<std::pair<int, bool>> expected = {{0, false}, {1, true}, {1, false}};
    EXPECT_EQ(hooks.rows, expected);
    EXPECT_EQ(ExtraCommitmentRow(2020, 1, 1, 1, "G2", "1"), "\"01/01/2020\",\"00\",\"G2\",\"1\",\r\n");
    EXPECT_EQ(ExtraCommitmentRow(2020, 12, 31, 24, "A \"B\"", "1"), "\"12/31/2020\",\"23\",\"A \"\"B\"\"\",\"1\",\r\n");
}

// The rows go to the two result files of the year; without a file the
// row is reported lost.
TEST(HourStepTest, ExtraCommitmentRowsReachTheirFiles) {
    TempFolder folder;
    auto d = OneBusCase({{"G1", {50, 100}, {0, 20}}, {"G2", {50, 100}, {0, 20}}}, 100);
    TQData& data = *d;
    data.TQControl.m_marketType = 2;
    data.m_dispatchRecords.m_extraCommitment = true;
    data.m_hour = 3;
    for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = 100;
    data.TGenV[0].m_output = data.TGenV[1].m_output = 0.5f;
    data.TGenV[0].GeneratorID = "7";
    data.TGenV[1].GeneratorID = "8";
    data.TGenV[1].StartupTime = 6.0f;
    using tq::results::ResultFile;
    std::FILE* extra = std::fopen(folder.File("extra.csv").c_str(), "wb");
    std::FILE* record = std::fopen(folder.File("record.csv").c_str(), "wb");
    ASSERT_TRUE(extra != nullptr && record != nullptr);
    data.m_outputFiles.Slot(ResultFile::ThermalExtraCommit).file = extra;
    data.m_outputFiles.Slot(ResultFile::ThermalCommitRecord).file = record;
    RecordingHooks hooks;
    ASSERT_EQ(CommitGeneratingUnit(data, hooks), 0);
    std::fclose(extra);
    std::fclose(record);
    EXPECT_EQ(folder.Read("extra.csv"), "\"01/01/2020\",\"02\",\"G2\",\"8\",\r\n");
    EXPECT_EQ(folder.Read("record.csv"),
              "\"01/01/2020\",\"02\",\"G1\",\"7\",\r\n\"01/01/2020\",\"02\",\"G2\",\"8\",\r\n");

    data.m_outputFiles.Slot(ResultFile::ThermalExtraCommit).file = nullptr;
    data.m_outputFiles.Slot(ResultFile::ThermalCommitRecord).file = nullptr;
    LogCapture log;
    EXPECT_EQ(hooks.WriteExtraCommitment(data, 0, false), 1);
    EXPECT_NE(log.Text().find("Can't write the row of G1 to ThermalCommitRecord."), std::string::npos);
}

// The list a day starts with, by the day before's rows and the clock: only a
// later day of the same trial and year, outside multi-period runs, takes the
// rows whose flow came near their limit within the last days, in their order;
// an emptied list on the same day, or a list the day has already, stays as
// it is.
TEST(HourStepTest, ADayStartsWithTheRowsOfTheDayBeforeThatCameNearTheirLimits) {
    const auto row = [](int index, bool above) {
        LimitViolation v;
        v.m_kind = LimitViolation::MonitoredLine;
        v.m_index = index;
        v.m_isAbove = above;
        v.m_amount = above ? 0.1f : -0.1f;
        return v;
    };
    struct Case {
        const char* what;
        int trial, year, month, day;
        bool multiPeriod, listKept;
        std::vector<int> seeded;  // indexes of the day before's rows
    };
    const Case cases[] = {
        {"the next day", 1, 2016, 3, 11, false, false, {0, 2}},
        {"the next month", 1, 2016, 4, 1, false, false, {0, 2}},
        {"the same day", 1, 2016, 3, 10, false, false, {}},
        {"an earlier day", 1, 2016, 3, 9, false, false, {}},
        {"the next year", 1, 2017, 1, 1, false, false, {}},
        {"the next trial", 2, 2016, 3, 11, false, false, {}},
        {"a multi-period run", 1, 2016, 3, 11, true, false, {}},
        {"a list not emptied", 1, 2016, 3, 11, false, true, {}},
    };
    const std::vector<LimitViolation> before = {row(4, true), row(7, false), row(9, false)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQData data;
        DispatchRecords::DayRows& day = data.m_dispatchRecords.m_dayRows;
        day.rows = before;
        // Days each row is still carried: 7 when it came near that day.
        day.nearLimit = {7, 0, 1};
        day.trial = 1;
        day.year = 2016;
        day.month = 3;
        day.day = 10;
        data.m_trial = c.trial;
        data.m_year = c.year;
        data.m_month = c.month;
        data.m_day = c.day;
        data.TQControl.m_multiPeriod = c.multiPeriod;
        const std::vector<LimitViolation> kept = {row(1, true)};
        if (c.listKept) data.m_violationHistory.Violations = kept;
        StartDayRows(data);
        std::vector<LimitViolation> expected = c.listKept ? kept : std::vector<LimitViolation>{};
        for (int i : c.seeded) expected.push_back(before[std::size_t(i)]);
        EXPECT_EQ(data.m_violationHistory.Violations, expected);
        EXPECT_EQ(data.m_violationHistory.NumViolations, c.listKept ? 0 : int(expected.size()));
        if (!c.listKept) {
            // The new day's rows, each carried a day fewer unless it comes
            // near its limit again.
            EXPECT_EQ(day.rows, expected);
            const std::vector<std::uint8_t> left = c.seeded.empty() ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{6, 0};
            EXPECT_EQ(day.nearLimit, left);
            EXPECT_EQ(day.day, c.day);
        }
    }
}

// The hand case's 1-3 line binds on the first day: the next day's first hour
// starts with its row and solves once, where a context without it finds it
// again in two solves, to the same dispatch, objective and prices. With a
// load that keeps the line far below its limit all day, nothing is carried.
TEST(HourStepTest, TheNextDaysFirstHourStartsWithTheRowsThatBound) {
    struct Case {
        const char* what;
        float dayOneLoad;
        int solvesOnDayTwo;
    };
    for (const Case& c : {Case{"binding", 3.0f, 1}, Case{"far below", 1.0f, 2}}) {
        SCOPED_TRACE(c.what);
        auto kept = HandCase();
        ASSERT_EQ(HOLAXA(*kept), 0);
        RecordingHooks hooks;
        kept->m_year = 2016;
        kept->m_month = 3;
        kept->m_day = 10;
        kept->m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(c.dayOneLoad);
        for (int h = 1; h <= 2; ++h) {
            kept->m_hour = h;
            for (auto& t : kept->m_dispatchRecords.m_thermal) t.m_commitStatus = 100;
            ASSERT_EQ(UCEDForEnergyAndAS(*kept, hooks), 0);
        }
        // The next day, emptied as the daily update does.
        auto fresh = HandCase();
        ASSERT_EQ(HOLAXA(*fresh), 0);
        kept->m_violationHistory.Violations.clear();
        for (TQData* d : {kept.get(), fresh.get()}) {
            d->m_year = 2016;
            d->m_month = 3;
            d->m_day = 11;
            d->m_hour = 1;
            d->m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(3.0f);
            for (auto& t : d->m_dispatchRecords.m_thermal) t.m_commitStatus = 100;
            d->m_dispatchMode = false;
            SetTransmissionLimits(*d);
        }
        const int before = kept->xalp->SolveCount;
        ASSERT_EQ(RunReserveCommitment(*kept, hooks), 0);
        EXPECT_EQ(kept->xalp->SolveCount - before, c.solvesOnDayTwo);
        ASSERT_EQ(RunReserveCommitment(*fresh, hooks), 0);
        EXPECT_EQ(fresh->xalp->SolveCount, 2);
        EXPECT_EQ(kept->m_violationHistory.Violations.size(), 1u);
        EXPECT_EQ(kept->m_dispatchRecords.m_dayRows.rows.size(), 1u);
        for (TQData* d : {kept.get(), fresh.get()}) {
            d->m_dispatchMode = true;
            SetTransmissionLimits(*d);
            ASSERT_EQ(RunEconomicDispatch(*d, hooks), 0);
        }
        const auto close = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * (1 + std::fabs(b)); };
        EXPECT_TRUE(close(Activity(*kept, "OBJ"), Activity(*fresh, "OBJ")));
        for (int u = 0; u < 2; ++u) {
            EXPECT_TRUE(close(kept->TGenV[std::size_t(u)].m_output, fresh->TGenV[std::size_t(u)].m_output)) << u;
        }
        for (int b = 0; b < 3; ++b) {
            EXPECT_TRUE(close(kept->BusV[std::size_t(b)].m_lmp, fresh->BusV[std::size_t(b)].m_lmp)) << b;
        }
    }
}

// Two days of the hand case with loads that vary: every hour on the kept
// models equals a fresh context that starts the hour with the same rows.
TEST(HourStepTest, KeptModelsMatchFreshContextsHourByHour) {
    auto kept = HandCase();
    ASSERT_EQ(HOLAXA(*kept), 0);
    RecordingHooks hooks;
    for (int h = 0; h < 48; ++h) {
        SCOPED_TRACE(h);
        if (h % 24 == 0) kept->m_violationHistory.Violations.clear();
        const float load = 2.2f + 1.2f * float(std::sin(h * 0.5)) * float(std::sin(h * 0.5));
        auto fresh = HandCase();
        ASSERT_EQ(HOLAXA(*fresh), 0);
        fresh->m_violationHistory = kept->m_violationHistory;
        for (TQData* d : {kept.get(), fresh.get()}) {
            d->m_day = 1 + h / 24;
            d->m_hour = h % 24 + 1;
            d->m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(load);
            for (auto& t : d->m_dispatchRecords.m_thermal) t.m_commitStatus = 100;
            ASSERT_EQ(UCEDForEnergyAndAS(*d, hooks), 0);
        }
        const auto close = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * (1 + std::fabs(b)); };
        EXPECT_TRUE(close(Activity(*kept, "OBJ"), Activity(*fresh, "OBJ")));
        EXPECT_TRUE(close(RowDual(*kept, "EBA"), RowDual(*fresh, "EBA")));
        for (int u = 0; u < 2; ++u) EXPECT_TRUE(close(kept->TGenV[std::size_t(u)].m_output, fresh->TGenV[std::size_t(u)].m_output));
        for (int b = 0; b < 3; ++b) EXPECT_TRUE(close(kept->BusV[std::size_t(b)].m_lmp, fresh->BusV[std::size_t(b)].m_lmp));
    }
}

} // namespace

namespace {

TEST(HourStepTest, ExemptGeneratorsMoveToTheirReserveAreasOnExemptInterfaces) {
    auto d = HandCase();
    TQData& data = *d;
    // One load area with its own shift-factor column.
    data.m_loadAreaCount = 1;
    data.LoadAreaV.resize(1);
    for (int r = 0; r < 3; ++r) data.m_network.m_gsf.Row(r).push_back(-0.5f);
    data.m_interfaceCount = 1;
    data.InterfaceV.resize(1);
    data.InterfaceV[0].m_gsfRow = 2;
    data.InterfaceV[0].m_hourMaxLimit = 99.0f;
    data.InterfaceV[0].m_hourMinLimit = -99.0f;
    data.InterfaceV[0].m_wheelingChargeIndex = 0;
    data.InterfaceV[0].m_ifExempt = true;
    data.TQControl.m_generatorExempt = true;
    data.m_numExemptUnits = 1;
    data.m_exemptUnitTypes = {kGenThermal};
    data.m_exemptUnitIndexes = {1};
    data.TGenV[1].ReserveAreaShares = {0.4f, 0.6f};
    data.TGenV[1].ReserveAreaIndexes = {-1, 0};
    data.TGenV[1].ReserveAreaCount = 2;
    SizeDispatchRecords(data);
    ASSERT_EQ(HOLAXA(data), 0);
    for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = 200;
    data.TGenV[0].m_output = 1.8f;
    data.TGenV[1].m_output = 1.2f;
    data.m_dispatchMode = true;
    SetTransmissionLimits(data);
    CalcBusInjections(data);
    LimitViolation worst;
    CheckConvergence(data, worst);
    const auto& dr = data.m_dispatchRecords;
    // 0.6 of G2's 1.2 pu leaves bus 2 (-0.25) for the area (-0.5).
    EXPECT_NEAR(dr.m_interfaceFlows[0].m_flow, dr.m_monitoredFlows[2].m_flow - 0.6 * 1.2 * 0.25, 1e-6);
}

} // namespace

namespace {

TEST(HourStepTest, CommitmentDecisionByAncillaryServiceAwards) {
    auto d = OneBusCase({{"A", {50, 100}, {0, 20}}, {"B", {50, 100}, {0, 20}}, {"C", {50, 100}, {0, 20}}}, 100);
    TQControl& c = d->TQControl;
    c.m_asEnabled = true;
    c.m_asTypeCount = 3;
    c.m_asTypes[0] = 1;  // flexible down
    c.m_asTypes[1] = 3;  // spin
    c.m_asTypes[2] = 4;  // non spin
    d->m_asResources.assign(3, ASResource{std::vector<ASOffer>(3)});
    d->m_asResources[0].m_offers[1].m_award = 0.5f;  // spin: 200 / 125
    d->m_asResources[1].m_offers[1].m_award = 0.5f;  // spin, then non spin: 120 / 120
    d->m_asResources[1].m_offers[2].m_award = 0.5f;
    for (auto& t : d->m_dispatchRecords.m_thermal) t.m_commitStatus = 100;
    RecordingHooks hooks;
    ASSERT_EQ(CommitGeneratingUnit(*d, hooks), 0);
    const auto& th = d->m_dispatchRecords.m_thermal;
    EXPECT_EQ(th[0].m_commitStatus, 200);
    EXPECT_EQ(th[0].m_commitReason, 125);
    EXPECT_EQ(th[1].m_commitStatus, 120);
    EXPECT_EQ(th[1].m_commitReason, 120);
    EXPECT_EQ(th[2].m_commitStatus, 0);
    EXPECT_EQ(th[2].m_commitReason, 0);
}

// The base-line flow a violation row subtracts from its limits is the flow of
// the pass's base-line injections, whatever the solves of the pass have moved
// since, and the next pass's row reads the next pass's own.
// A star of `leaves` lines around bus 1: bus 1 holds the load and an
// expensive unit (50 $/MWh), each leaf bus k + 2 a cheap unit of 100 MW
// (10 + k / 4 $/MWh) whose line to bus 1 is rated ratings[k] MW: every line is
// overloaded by the cheap units until its row holds it. Even leaves' lines
// run from bus 1 (their flow is below their lower limit), odd ones' into it.
std::unique_ptr<TQData> StarCase(const std::vector<float>& ratings) {
    const int leaves = int(ratings.size());
    std::vector<UnitSpec> units = {{"E", {0, 100.0f * float(leaves) + 500}, {0, 50}, 200}};
    for (int k = 0; k < leaves; ++k) units.push_back({"C" + std::to_string(k), {0, 100}, {0, 10.0f + 0.25f * float(k)}, 200});
    auto d = OneBusCase(units, 100.0f * float(leaves) + 200);
    TQData& data = *d;
    data.TQControl.m_lineRatingMultiplier = 1.0f;
    const int buses = leaves + 1;
    SetBusesInARow(data, buses);
    data.m_branchCount = leaves;
    data.BranchV.resize(std::size_t(leaves));
    data.m_network.m_gsf.Resize(leaves, buses);
    data.m_network.m_layout.m_monitoredLines.resize(std::size_t(leaves));
    for (int k = 0; k < leaves; ++k) {
        data.TGenV[std::size_t(k) + 1].BusID = k + 2;
        const bool outward = k % 2 == 0;
        Branch& b = data.BranchV[std::size_t(k)];
        b.m_fromBusIndex = outward ? 0 : k + 1;
        b.m_toBusIndex = outward ? k + 1 : 0;
        b.FromBus = b.m_fromBusIndex + 1;
        b.ToBus = b.m_toBusIndex + 1;
        b.RateA = ratings[std::size_t(k)];
        b.Penalty = 5000;
        b.m_gsfRow = k;
        data.m_network.m_gsf.Row(k)[std::size_t(k) + 1] = outward ? -1.0f : 1.0f;
        data.m_network.m_layout.m_monitoredLines[std::size_t(k)].m_branchIndex = k;
    }
    SizeDispatchRecords(data);
    data.m_dispatchRecords.m_busLoads[0].m_dayLoad.fill((100.0f * float(leaves) + 200) / 100.0f);
    return d;
}

// A loop that keeps finding violations adds the rows of several at one check
// (one at each of the first two checks, then 2, 4, 8 ... up to 64), the
// largest first (the first line among equals): the star's first solve
// overloads every line, and the loop needs far fewer solves than one per
// row. The rows are those the one-row-at-a-time loop adds, and the final
// dispatch is the same: each cheap unit at its line's rating.
TEST(HourStepTest, ALoopAddsTheRowsOfTheLargestViolationsInGrowingBatches) {
    struct Star {
        const char* what;
        int leaves;
        bool equalRatings;
        int solves;  // one row at a time: leaves + 1
    };
    const Star stars[] = {
        {"one line", 1, false, 2},
        {"two lines: one row per check", 2, false, 3},
        {"five lines: 1, 1, 2, 1", 5, false, 5},
        {"twelve lines: 1, 1, 2, 4, 4", 12, false, 6},
        {"twelve equal lines", 12, true, 6},
        {"eighty lines: up to 64 at a check", 80, false, 9},
    };
    for (const Star& star : stars) {
        SCOPED_TRACE(star.what);
        std::vector<float> ratings;
        for (int k = 0; k < star.leaves; ++k) ratings.push_back(star.equalRatings ? 50.0f : 10.0f + float((k * 37) % 83));
        // The batched loop of the dispatch pass.
        auto d = StarCase(ratings);
        TQData& data = *d;
        ASSERT_EQ(HOLAXA(data), 0);
        RecordingHooks hooks;
        data.m_dispatchMode = true;
        SetTransmissionLimits(data);
        ASSERT_EQ(RunEconomicDispatch(data, hooks), 0);
        EXPECT_EQ(data.xalp->SolveCount, star.solves);
        const std::vector<LimitViolation> rows = data.m_violationHistory.Violations;
        ASSERT_EQ(int(rows.size()), star.leaves);
        // Each check's batch, the largest violation first (the lower line
        // first among equals).
        int at = 0;
        for (int check = 0; at < star.leaves; ++check) {
            const int size = std::min(ViolationRowsPerCheck(check), star.leaves - at);
            for (int k = at + 1; k < at + size; ++k) {
                const float before = std::fabs(rows[std::size_t(k - 1)].m_amount);
                const float here = std::fabs(rows[std::size_t(k)].m_amount);
                EXPECT_TRUE(before > here || (before == here && rows[std::size_t(k - 1)].m_index < rows[std::size_t(k)].m_index))
                    << "check " << check << ", row " << k;
            }
            at += size;
        }

        // The same pass adding one row per check, as the loop did before.
        auto r = StarCase(ratings);
        TQData& ref = *r;
        ASSERT_EQ(HOLAXA(ref), 0);
        ref.m_dispatchMode = true;
        SetTransmissionLimits(ref);
        ASSERT_EQ(BaseLineDisp(ref), 0);
        ASSERT_EQ(InitializeDispatch(ref, hooks), 0);
        ASSERT_EQ(Finalize(ref), 0);
        std::vector<LimitViolation> oneByOne;
        for (;;) {
            ASSERT_EQ(SolveDispatch(ref), 0);
            ASSERT_EQ(GetDispResults(ref), 0);
            CalcBusInjections(ref);
            LimitViolation worst;
            if (!CheckConvergence(ref, worst)) break;
            oneByOne.push_back(worst);
            ref.xalp->NumItems = 0;
            ASSERT_EQ(ModifyDispatch(ref, worst), 0);
            ASSERT_EQ(Finalize(ref), 0);
        }
        EXPECT_EQ(ref.xalp->SolveCount, star.leaves + 1);
        auto sides = [](std::vector<LimitViolation> list) {
            std::vector<std::pair<int, bool>> s;
            for (const LimitViolation& v : list) s.emplace_back(v.m_index, v.m_isAbove);
            std::sort(s.begin(), s.end());
            return s;
        };
        EXPECT_EQ(sides(rows), sides(oneByOne));
        for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
            EXPECT_NEAR(data.TGenV[i].m_output, ref.TGenV[i].m_output, 1e-6) << data.TGenV[i].GeneratorName;
            if (i > 0) EXPECT_NEAR(data.TGenV[i].m_output * 100, ratings[i - 1], 1e-3) << data.TGenV[i].GeneratorName;
        }
        for (int k = 0; k < star.leaves; ++k) {
            const float flow = data.m_dispatchRecords.m_monitoredFlows[std::size_t(k)].m_flow;
            EXPECT_NEAR(std::fabs(flow) * 100, ratings[std::size_t(k)], 1e-3) << "line " << k;
            EXPECT_EQ(flow > 0, k % 2 == 1) << "line " << k;
        }
    }
}

TEST(HourStepTest, AViolationRowReadsTheBaseLineOfItsPass) {
    for (int workers : {1, 10}) {
        auto d = HandCase();
        TQData& data = *d;
        data.SetPoolWorkerCount(workers);
        auto& dr = data.m_dispatchRecords;
        for (auto& t : dr.m_thermal) t.m_commitStatus = 200;
        data.m_dispatchMode = true;
        struct Pass {
            float g2BaseLineMW;  // G2's base-line output at the start of the pass
            float g2MovedMW;     // and after a solve, before the check
            float baseLine;      // line 1-3's base-line flow: 1.5 - 0.25 x G2
        };
        // The load alone puts 150 MW on line 1-3 (rated 120); G2 at 0 or 40
        // MW leaves it overloaded.
        const Pass passes[] = {{50, 0, 1.375f}, {100, 40, 1.25f}};
        for (const Pass& p : passes) {
            // A new program: the line's row can be added again.
            ASSERT_EQ(HOLAXA(data), 0);
            SetTransmissionLimits(data);
            dr.m_thermal[0].m_blockMW[0] = 50;
            dr.m_thermal[1].m_blockMW[0] = p.g2BaseLineMW;
            ASSERT_EQ(BaseLineDisp(data), 0);
            dr.m_thermal[1].m_blockMW[0] = p.g2MovedMW;
            data.TGenV[0].m_output = 3.0f;
            data.TGenV[1].m_output = p.g2MovedMW / 100;
            CalcBusInjections(data);
            LimitViolation worst;
            ASSERT_TRUE(CheckConvergence(data, worst));
            ASSERT_EQ(worst.m_kind, LimitViolation::MonitoredLine);
            ASSERT_EQ(worst.m_index, 2);
            data.xalp->NumItems = 0;
            ASSERT_EQ(ModifyDispatch(data, worst), 0);
            double side = 0.0;
            for (int i = 0; i < data.xalp->NumItems; ++i) {
                if (std::string(data.xalp->SlotColumnName(i)) == "MAX") side = data.xalp->CoeffList[std::size_t(i)];
            }
            EXPECT_EQ(side, double(1.2f) - double(p.baseLine)) << "workers " << workers;
            EXPECT_EQ(dr.m_monitoredFlows[2].m_baseLineFlow, p.baseLine);
        }
    }
}

} // namespace
