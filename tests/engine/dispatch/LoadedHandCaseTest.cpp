// The three-bus hand case of the hour step written into a case database and
// loaded by the real loader: the start-up network steps give its shift
// factors, and the hour on the loaded records gives the hand case's numbers.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "common/Log.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/dispatch/DispatchFixture.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/network/service/EngineNetworkService.h"

namespace {

// Each override reports 0, the value the test asserts as success, and leaves the data untouched,
// so the expected numbers come from energy cost and line limits without any reserve terms from the
// hooks.
class DoneHooks : public DispatchHooks {
public:
    int MakeupSpinReserve(TQData&) override { return 0; }
    int MakeupNonSpinReserve(TQData&) override { return 0; }
    int MakeupUnitReserveLimits(TQData&) override { return 0; }
    int EstimateTransferAfterUC(TQData&) override { return 0; }
    int AcctCapForReserveAndReport(TQData&) override { return 0; }
    int GetUnservedReserve(TQData&) override { return 0; }
    int CalcReserveMargin(TQData&) override { return 0; }
    int UpdateHourlyResource(TQData&) override { return 0; }
};

// Runs in three stages on one data object: load the case and check its shift factors, overwrite
// the unit and load records for one hour, then solve commitment followed by dispatch. The ASSERT
// macros stop the test at a failed stage, because later ones index records filled by earlier ones.
TEST(LoadedHandCaseTest, TheLoadedCaseGivesTheHandCasesNumbers) {
    CaseBuilder c{CaseLayout::Template};
    c.SetParameter(11, "1/1/2020");
    c.SetParameter(12, "1/1/2020");
    c.SetParameter(1001, "0");
    c.AddRegion(1, "R1");
    c.AddLoadArea(1, "A1", 1, 0.0);
    for (int id = 1; id <= 3; ++id) c.AddBus(id, id == 1 ? 3 : 1);
    c.AddBranch(1, 1, 2, 0.1);
    c.AddBranch(2, 2, 3, 0.1);
    c.AddBranch(3, 1, 3, 0.2);
    c.Exec("UPDATE Branch SET RateA = 300, Penalty = 5000");
    // Must follow the update above, which has no WHERE clause and would reset this limit to 300.
    // Branch 3 is the one that binds.
    c.Exec("UPDATE Branch SET RateA = 120 WHERE BranchID = 3");
    c.AddBusLoad(3, "1", 300.0);
    c.AddFuel(2, "Gas", 2020, 3.0, 0);
    c.AddThermal(10, "G1", 1, 2, {50, 250});
    c.AddThermal(11, "G2", 2, 2, {50, 250});
    c.Close();

    std::ostringstream console;
    SetLogConsole(&console);
    EngineServices services;
    auto d = std::make_unique<TQData>();
    TQData& data = *d;
    data.TQControl.m_databasePath = c.DatabasePath();
    data.TQControl.m_caseFolder = c.Folder();
    CaseDatabaseLoader loader(*services.loader);
    ASSERT_EQ(loader.RetrieveSystemData(data), 0) << console.str();
    EngineNetworkService network{*services.network};
    ASSERT_EQ(network.CheckSystemTopology(data), 0) << console.str();
    ASSERT_EQ(network.PrepareMonitoredElements(data, 0, 0), 0) << console.str();
    ASSERT_EQ(network.PrepareInjectionBuses(data, 0), 0) << console.str();
    ASSERT_EQ(network.BuildGSF(data), 0) << console.str();
    SetLogConsole(nullptr);

    // The hand case's shift factors (bus 2, bus 3) on the loaded network.
    ASSERT_EQ(data.BusV.size(), 3u);
    ASSERT_EQ(data.BranchV.size(), 3u);
    // Injection at bus 2 withdrawn at bus 1 splits inversely to path impedance: 0.1 direct against
    // 0.1 + 0.2 through bus 3, so 0.75 and 0.25. From bus 3 both paths total 0.2, giving halves.
    // Signs follow each branch's from-to direction.
    const float gsf[3][2] = {{-0.75f, -0.5f}, {0.25f, -0.5f}, {-0.25f, -0.5f}};
    for (int k = 0; k < 3; ++k) {
        const int row = data.BranchV[std::size_t(k)].m_gsfRow;
        // A negative row would wrap to a huge index in the cast below, so it ends the test here.
        ASSERT_GE(row, 0) << k;
        for (int b = 1; b < 3; ++b) {
            const int column = data.BusV[std::size_t(b)].m_injectionColumn;
            ASSERT_GE(column, 0) << b;
            EXPECT_NEAR(data.m_network.m_gsf.Row(row)[std::size_t(column)], gsf[k][b - 1], 1e-6) << k << "," << b;
        }
    }
    ASSERT_EQ(data.TGenV.size(), 2u);
    ASSERT_EQ(data.m_network.m_layout.m_monitoredLines.size(), 3u);

    // The hour of the hand case: units and load as the hourly steps leave them.
    data.m_year = 2020;
    data.m_month = 1;
    data.m_day = 1;
    data.m_hour = 1;
    data.TQControl.m_commitAll = false;
    data.TQControl.m_lineRatingMultiplier = 1.0f;
    data.TQControl.m_useLossModel = false;
    // Sizes the hourly records before the loop writes to one per unit.
    SizeDispatchRecords(data);
    auto& th = data.m_dispatchRecords.m_thermal;
    const double order[2] = {20.001, 40.001};
    for (int i = 0; i < 2; ++i) {
        ThermalDispatch& t = th[std::size_t(i)];
        t.m_commitStatus = 100;
        t.m_blockCount = 2;
        t.m_blockMW = {50, 250};
        // The first 50 MW are priced at zero, and the other 250 MW at 0.001 below the order cost,
        // here 20 and 40.
        t.m_blockPrice = {0, float(order[i] - 0.001)};
        t.m_costMultiplier = 1.0f;
        t.m_minCapacity = 50;
        t.m_availableCapacity = 300;
        t.m_hourlyAvailability = 1;
        t.m_firstSegmentWidth = 300;
        t.m_orderCost = order[i];
    }
    ASSERT_EQ(data.m_dispatchRecords.m_busLoads.size(), 1u);
    // Loads and outputs are in units of 100 MW, so 3.0 is the 300 MW at bus 3.
    data.m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(3.0f);

    ASSERT_EQ(HOLAXA(data), 0);
    DoneHooks hooks;
    data.m_dispatchMode = false;
    SetTransmissionLimits(data);
    ASSERT_EQ(RunReserveCommitment(data, hooks), 0);
    EXPECT_EQ(data.xalp->SolveCount, 2);
    // G1 alone would put 0.5 x 300 = 150 MW on branch 3. Each MW moved to G2 relieves 0.25 MW, so
    // reaching 120 takes 120 MW.
    EXPECT_NEAR(data.TGenV[1].m_output, 1.2, 1e-6);
    data.m_dispatchMode = true;
    SetTransmissionLimits(data);
    ASSERT_EQ(RunEconomicDispatch(data, hooks), 0);
    const auto& dr = data.m_dispatchRecords;
    EXPECT_NEAR(data.TGenV[0].m_output * 100, 180, 1e-4);
    EXPECT_NEAR(data.TGenV[1].m_output * 100, 120, 1e-4);
    const float flows[3] = {60, 180, 120};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(dr.m_monitoredFlows[std::size_t(k)].m_flow * 100, flows[k], 1e-4) << k;
    // Only output above the free 50 MW blocks costs: 1.3 x 20.001 + 0.7 x 40.001 = 54.002.
    EXPECT_NEAR(Activity(data, "OBJ"), 54.002, 1e-5);
    EXPECT_NEAR(RowDual(data, "EBA"), 20.001, 1e-6);
    // Relieving 1 MW shifts 4 MW from G1 to G2 at 20 more each, hence 80.
    EXPECT_NEAR(dr.m_monitoredFlows[2].m_shadowPriceForward, -80, 1e-4);
    const float congestion[3] = {0, 20, 40};
    for (int b = 0; b < 3; ++b) {
        // Shift factor on branch 3 times its shadow price: -0.25 x -80 = 20 at bus 2, -0.5 x -80 =
        // 40 at bus 3.
        EXPECT_NEAR(data.BusV[std::size_t(b)].m_lmpCongestion, congestion[b], 1e-3) << b;
        EXPECT_NEAR(data.BusV[std::size_t(b)].m_lmp, 20.001 + congestion[b], 1e-3) << b;
    }
}

}  // namespace
