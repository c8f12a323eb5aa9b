// The network model on a case loaded through the engine's readers: the network
// service's topology check, layout and shift-factor build, the GSF.bin cache,
// the hourly helpers, and a stage copy of the data object.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "LinkedNames.h"
#include "TestFiles.h"
#include "common/Log.h"
#include "common/db/Connection.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/network/LossModel.h"
#include "engine/network/NetworkModel.h"
#include "engine/network/service/EngineNetworkService.h"
#include "engine/network/service/NetworkLease.h"
#include "engine/network/SingleHour.h"
#include "engine/network/service/SingleHourResultReader.h"

using tq::db::Value;

namespace {

// Rows 1-2, 2-3, 1-3, 3-4; columns bus 1 (swing), 2, 3, 4.
constexpr float kFourBusFactors[4][4] = {
    {0, -0.75f, -0.5f, -0.5f},
    {0, 0.25f, -0.5f, -0.5f},
    {0, -0.25f, -0.5f, -0.5f},
    {0, 0, 0, -1},
};

// Triangle 1-2-3 plus radial 3-4, bus 1 the swing, every bus price-monitored,
// loads of 50 MW at bus 2 and 150 MW at bus 4 in area "North", one unit at bus 1.
class NetworkWiring : public ::testing::Test {
protected:
    void SetUp() override {
        m_case.SetParameter(11, "1/1/2020");
        m_case.SetParameter(12, "12/31/2020");
        m_case.SetParameter(1001, "0");
        m_case.AddRegion(1, "R1");
        m_case.AddLoadArea(1, "North", 1);
        for (int id = 1; id <= 4; ++id) m_case.AddBus(id, id == 1 ? 3 : 1);
        m_case.Db().Execute("UPDATE Bus SET ClearingPriceMonitored = -1");
        m_case.AddBranch(1, 1, 2, 0.1);
        m_case.AddBranch(2, 2, 3, 0.1);
        m_case.AddBranch(3, 1, 3, 0.2);
        m_case.AddBranch(4, 3, 4, 0.1);
        for (auto [bus, mw] : {std::pair{2, 50.0}, std::pair{4, 150.0}}) {
            m_case.Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (?, '1', -1, ?)",
                                {Value(bus), Value(mw)});
        }
        m_case.Db().Execute("INSERT INTO GSFRecordTime (Date, Hour) VALUES ('2020-01-01 00:00:00', 5)");
        m_case.AddFuel(2, "Gas", 2020, 3.0, 0);
        m_case.AddThermal(10, "G10", 1, 2, {100, 50});
        m_case.Close();
        SetLogConsole(&m_console);
        OpenLogFile(m_case.Folder() + "Tarvolen_Log.txt");
    }
    void TearDown() override {
        CloseLogFile();
        SetLogConsole(nullptr);
    }

    std::unique_ptr<TQData> Load() {
        auto data = std::make_unique<TQData>();
        data->TQControl.m_databasePath = m_case.DatabasePath();
        data->TQControl.m_caseFolder = m_case.Folder();
        CaseDatabaseLoader loader(*m_services.loader);
        EXPECT_EQ(loader.RetrieveSystemData(*data), 0) << m_console.str();
        return data;
    }
    // The start-up order of a full run: topology check, layout, shift factors.
    int Prepare(TQData& data) {
        if (m_network.CheckSystemTopology(data) != 0) return 1;
        if (m_network.PrepareMonitoredElements(data, 0, 0) != 0) return 1;
        if (m_network.PrepareInjectionBuses(data, 0) != 0) return 1;
        return m_network.BuildGSF(data);
    }
    // The case's one unit spreads its output: 60 % at bus 2, 40 % over area North.
    static void DistributeTheUnit(TQData& data) {
        ASSERT_EQ(data.TGenV.size(), 1u);
        GenerationDistributionItem atBus{"BUS", "B2", 2, -1, 0.6f};
        GenerationDistributionItem inArea{"AREA", "North", -1, 0, 0.4f};
        data.TGenV[0].GenerationDistribution = {atBus, inArea};
        data.m_hasGenerationDistribution = 1;
    }
    std::string LogText() const {
        FlushLog();
        return ReadWholeFile(m_case.Folder() + "Tarvolen_Log.txt");
    }
    int Count(const std::string& text) const {
        const std::string log = LogText();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    bool CaseFileExists(const std::string& name) const {
        return std::filesystem::exists(m_case.Folder() + name);
    }

    CaseBuilder m_case;
    std::ostringstream m_console;
    EngineServices m_services;
    EngineNetworkService m_network{*m_services.network};
};

void ExpectFourBusTable(const TQData& data) {
    const NetworkData& net = data.m_network;
    ASSERT_EQ(net.m_layout.m_gsfBranches, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(net.m_gsf.RowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(net.m_gsf[r][static_cast<size_t>(c)], kFourBusFactors[r][c], 1e-6) << r << "," << c;
        }
    }
    // The area column: 0.25 x bus 2 + 0.75 x bus 4.
    const int area = net.m_loadAreas[0].m_column;
    ASSERT_EQ(area, 4);
    EXPECT_NEAR(net.m_gsf[0][static_cast<size_t>(area)], 0.25f * -0.75f + 0.75f * -0.5f, 1e-6);
    EXPECT_NEAR(net.m_gsf[3][static_cast<size_t>(area)], -0.75f, 1e-6);
}

TEST_F(NetworkWiring, StartUpBuildsTheTableOnTheLoadedCaseAndStoresIt) {
    auto data = Load();
    ASSERT_FALSE(data->TQControl.m_flag1001);
    ASSERT_EQ(Prepare(*data), 0) << m_console.str();

    EXPECT_EQ(Count("Num Modeling Islands=1"), 1);
    EXPECT_EQ(Count("Reporting Island(modeling) with IID=0, including 4 buses,, swing bus at 1"), 1);
    EXPECT_EQ(Count("Building GSF (Generation Shift Factors) ..."), 1);
    EXPECT_TRUE(CaseFileExists("GSF.bin"));
    ExpectFourBusTable(*data);

    // The records are back in the data object's tables, with what the network wrote.
    ASSERT_EQ(data->BusV.size(), 4u);
    ASSERT_EQ(data->BranchV.size(), 4u);
    EXPECT_TRUE(data->m_network.m_buses.empty());
    EXPECT_TRUE(data->m_network.m_branches.empty());
    EXPECT_EQ(data->BusV[0].m_reference, 1);
    EXPECT_EQ(data->BusV[3].m_injectionColumn, 3);
    EXPECT_EQ(data->BranchV[2].m_gsfRow, 2);
    EXPECT_EQ(data->m_injectionBusCount, 4);
    EXPECT_EQ(data->m_injectionBuses, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_NEAR(data->m_network.m_busLoads[1].m_share, 0.75f, 1e-7);
}

TEST_F(NetworkWiring, InterfaceRowsAndUnitDistributionsComeBackToTheRecords) {
    auto data = Load();
    Interface itf;
    itf.m_interfaceID = 7;
    itf.m_interfaceName = "Cut";
    itf.m_branchIndices = {0};
    itf.m_branchDirections = {-1.0f};
    itf.m_branchCoefficients = {2.0f};
    data->InterfaceV.push_back(itf);
    DistributeTheUnit(*data);
    ASSERT_EQ(Prepare(*data), 0) << m_console.str();

    const GSFMatrix& gsf = data->m_network.m_gsf;
    ASSERT_EQ(data->InterfaceV[0].m_gsfRow, 4);
    ASSERT_EQ(gsf.RowCount(), 5);
    const int area = data->m_network.m_loadAreas[0].m_column;
    const std::vector<float>& unit = data->TGenV[0].m_distributionGSF;
    ASSERT_EQ(unit.size(), 5u);
    for (int r = 0; r < 5; ++r) {
        if (r < 4) {
            EXPECT_NEAR(gsf[4][static_cast<size_t>(r)], -2.0f * gsf[0][static_cast<size_t>(r)], 1e-6) << r;
        }
        EXPECT_NEAR(unit[static_cast<size_t>(r)], 0.6f * gsf[r][1] + 0.4f * gsf[r][static_cast<size_t>(area)], 1e-6) << r;
    }
}

// The negligible-factor threshold of the hour cuts the table's factors first;
// a distributed unit's own row is then the distribution-weighted sum of the
// cut columns, not its own sum cut afterwards.
TEST_F(NetworkWiring, TheThresholdCutsTheColumnsADistributedUnitsRowIsSummedFrom) {
    auto data = Load();
    DistributeTheUnit(*data);
    ASSERT_EQ(Prepare(*data), 0) << m_console.str();

    const int area = data->m_network.m_loadAreas[0].m_column;
    const GSFMatrix before = data->m_network.m_gsf;
    const float threshold = 0.3f;
    auto cut = [threshold](float v) { return std::fabs(v) < threshold ? 0.0f : v; };
    // The fixture has a row where cutting before and after summing differ.
    bool differs = false;
    for (int r = 0; r < before.RowCount(); ++r) {
        const float a = before[r][1], b = before[r][static_cast<size_t>(area)];
        differs = differs || std::fabs((0.6f * cut(a) + 0.4f * cut(b)) - cut(0.6f * a + 0.4f * b)) > 1e-3f;
    }
    ASSERT_TRUE(differs);

    data->TQControl.m_gsfThreshold = threshold;
    data->m_hourlyState.m_gsfRowsWritten = true;  // as after the hour's loss adjustment
    ASSERT_EQ(data->ApplyGSFThreshold(), 0);
    const GSFMatrix& gsf = data->m_network.m_gsf;
    const std::vector<float>& unit = data->TGenV[0].m_distributionGSF;
    ASSERT_EQ(unit.size(), static_cast<size_t>(gsf.RowCount()));
    for (int r = 0; r < gsf.RowCount(); ++r) {
        EXPECT_EQ(gsf[r][1], cut(before[r][1])) << r;
        EXPECT_NEAR(unit[static_cast<size_t>(r)], 0.6f * cut(before[r][1]) + 0.4f * cut(before[r][static_cast<size_t>(area)]),
                    1e-6)
            << r;
    }
}

// Without a threshold, a distributed unit's own row still follows the columns
// written in the hour (another bus-load distribution's area columns, the loss
// adjustment), and is left alone when nothing was written.
TEST_F(NetworkWiring, ADistributedUnitsRowFollowsTheColumnsWrittenInTheHour) {
    auto data = Load();
    DistributeTheUnit(*data);
    ASSERT_EQ(Prepare(*data), 0) << m_console.str();
    data->TQControl.m_gsfThreshold = 0.0f;
    const size_t area = static_cast<size_t>(data->m_network.m_loadAreas[0].m_column);
    const std::vector<float> built = data->TGenV[0].m_distributionGSF;
    for (bool written : {false, true}) {
        SCOPED_TRACE(written);
        for (int r = 0; r < data->m_network.m_gsf.RowCount(); ++r) data->m_network.m_gsf[r][area] += 0.5f;
        data->m_hourlyState.m_gsfRowsWritten = written;
        ASSERT_EQ(data->ApplyGSFThreshold(), 0);
        const GSFMatrix& gsf = data->m_network.m_gsf;
        const std::vector<float>& unit = data->TGenV[0].m_distributionGSF;
        ASSERT_EQ(unit.size(), static_cast<size_t>(gsf.RowCount()));
        for (int r = 0; r < gsf.RowCount(); ++r) {
            const float expected = written ? 0.6f * gsf[r][1] + 0.4f * gsf[r][area] : built[static_cast<size_t>(r)];
            EXPECT_NEAR(unit[static_cast<size_t>(r)], expected, 1e-6) << r;
        }
        EXPECT_FALSE(data->m_hourlyState.m_gsfRowsWritten);
    }
}

// Contingency "Trip 1-3" takes out branch 3, a member of interface "Out of 1"
// (branches 1 and 3: everything bus 1 sends out), and checks the interface and
// branch 2. With 200 MW from bus 1 to the loads at buses 2 (50 MW) and 4
// (150 MW), the DC flows of the network without 1-3 are: 200 MW on 1-2, so
// 200 MW out of bus 1 as before the outage, and 150 MW on 2-3. The check
// lines' rows, which the security rows of the dispatch use, give those flows.
TEST_F(NetworkWiring, AnInterfaceKeepsItsFlowWhenOneOfItsMembersTrips) {
    {
        tq::db::Connection db(m_case.DatabasePath());
        db.Execute("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch) "
                   "VALUES (1, 'Out of 1', -1, 1000, -1, -1)");
        db.Execute("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) "
                   "VALUES (1, 1, -1, 1), (1, 3, -1, 1)");
        db.Execute("INSERT INTO Contingency (ID, Name, Active, Commitment, Dispatch, MaxLimit) "
                   "VALUES (1, 'Trip 1-3', -1, -1, -1, 0)");
        db.Execute("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType, LoadID) "
                   "VALUES (1, 3, 2, '')");
        db.Execute("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) "
                   "VALUES (1, 2, 250, 1), (1, 1, 300, 2)");
    }
    auto data = Load();
    ASSERT_EQ(data->InterfaceV.size(), 1u);
    ASSERT_EQ(data->ContingencyV.size(), 1u);
    ASSERT_EQ(Prepare(*data), 0) << m_console.str();
    const GSFMatrix& gsf = data->m_network.m_gsf;
    // MW from a row: 200 MW in at bus 1, 50 MW out at bus 2 and 150 MW at bus 4.
    const double injection[4] = {2.0, -0.5, 0.0, -1.5};
    auto flowMW = [&](int row) {
        double flow = 0;
        for (int bus = 0; bus < 4; ++bus) {
            flow += gsf[row][static_cast<size_t>(data->BusV[static_cast<size_t>(bus)].m_injectionColumn)] * injection[bus];
        }
        return 100.0 * flow;
    };
    EXPECT_NEAR(flowMW(data->InterfaceV[0].m_gsfRow), 200.0, 1e-3) << "before the outage";
    EXPECT_NEAR(flowMW(data->BranchV[2].m_gsfRow), 87.5, 1e-3) << "1-3 before the outage";
    const Contingency& cont = data->ContingencyV[0];
    ASSERT_EQ(cont.m_checkLines.size(), 2u);
    for (const ContingencyCheckLine& line : cont.m_checkLines) {
        if (line.CheckLineType == kCheckLineInterface) {
            // Not 200 + 87.5 / (1 - 0.5) = 375 MW: the tripped member carries nothing.
            EXPECT_NEAR(flowMW(line.m_gsfRow), 200.0, 1e-3) << "the interface after the outage";
        } else {
            EXPECT_NEAR(flowMW(line.m_gsfRow), 150.0, 1e-3) << "2-3 after the outage";
        }
    }
    EXPECT_EQ(cont.m_checkLines[0].CheckLineType + cont.m_checkLines[1].CheckLineType,
              kCheckLineBranch + kCheckLineInterface);
}

TEST_F(NetworkWiring, StoredTableIsReusedUntilTheNetworkChanges) {
    {
        auto first = Load();
        ASSERT_EQ(Prepare(*first), 0);
    }
    auto second = Load();
    ASSERT_EQ(Prepare(*second), 0);
    EXPECT_EQ(Count("GSF is loaded successfully from stored binary file."), 1);
    EXPECT_EQ(Count("Building GSF (Generation Shift Factors) ..."), 1);
    EXPECT_EQ(Count("Recalculating GSF..."), 1);  // the first build: no file yet
    ExpectFourBusTable(*second);

    // Branch 1-3 with twice its reactance: the stored file no longer fits.
    auto changed = Load();
    changed->BranchV[2].SetReactance(0.4f);
    ASSERT_EQ(Prepare(*changed), 0);
    EXPECT_EQ(Count("Recalculating GSF..."), 2);
    EXPECT_EQ(Count("GSF is loaded successfully from stored binary file."), 1);
    EXPECT_EQ(Count("Building GSF (Generation Shift Factors) ..."), 2);
    // Bus 2 injection with B' = [[20,-10,0],[-10,22.5,-10],[0,-10,10]]: angle 1/12, flow 1-2 = -10/12.
    EXPECT_NEAR(changed->m_network.m_gsf[0][1], -10.0f / 12.0f, 1e-6);
}

TEST_F(NetworkWiring, StageCopyWorksOnItsOwnNetwork) {
    auto main = Load();
    ASSERT_EQ(Prepare(*main), 0);
    const GSFMatrix before = main->m_network.m_gsf;

    TQData stage;
    stage = *main;
    EXPECT_EQ(stage.m_network.m_gsf, before);
    EXPECT_EQ(stage.m_network.m_bMatrix.m_matrix, nullptr);
    EXPECT_EQ(stage.BusV.size(), 4u);

    // Branch 1-3 out of the copy's network: only the copy's table changes.
    stage.BranchV[2].m_availableThisHour = 0;
    ASSERT_EQ(m_network.CheckSystemTopology(stage), 0);
    ASSERT_EQ(UpdateNetworkGSF(stage), 0);
    EXPECT_EQ(Count("Updating GSF (Generation Shift Factors) ...."), 1);
    // Radial 1-2-3-4: every injection beyond bus 1 flows over 1-2.
    EXPECT_NEAR(stage.m_network.m_gsf[0][1], -1.0f, 1e-6);
    EXPECT_NEAR(stage.m_network.m_gsf[0][3], -1.0f, 1e-6);
    EXPECT_NEAR(stage.m_network.m_gsf[2][3], 0.0f, 1e-6);
    EXPECT_EQ(main->m_network.m_gsf, before);
    EXPECT_EQ(main->BranchV[2].m_availableThisHour, 1);

    // The main object's own hourly refresh still gives its table.
    ASSERT_EQ(UpdateNetworkGSF(*main), 0);
    ExpectFourBusTable(*main);
}

TEST_F(NetworkWiring, RecordedHoursWriteTheirOwnFile) {
    auto data = Load();
    ASSERT_EQ(Prepare(*data), 0);
    ASSERT_EQ(data->GSFRecordTimes.size(), 1u);
    data->m_year = 2020;
    data->m_month = 1;
    data->m_day = 1;
    for (int hour : {4, 5}) {
        data->m_hour = hour;
        EXPECT_EQ(RecordGSFAtHour(*data), 0);
    }
    EXPECT_FALSE(CaseFileExists("GSF_2020-1-1-4.bin"));
    ASSERT_TRUE(CaseFileExists("GSF_2020-1-1-5.bin"));
    EXPECT_EQ(std::filesystem::file_size(m_case.Folder() + "GSF_2020-1-1-5.bin"),
              std::filesystem::file_size(m_case.Folder() + "GSF.bin"));
}

TEST_F(NetworkWiring, StoreGSFKeepsACopyPerLossModel) {
    auto data = Load();
    EXPECT_EQ(m_network.StoreGSF(*data, 0), 0);  // no rows yet: nothing kept
    EXPECT_EQ(data->m_lossModels[0].m_storedGSF.RowCount(), 0);
    ASSERT_EQ(Prepare(*data), 0);
    ASSERT_EQ(m_network.StoreGSF(*data, 1), 0);
    EXPECT_EQ(data->m_lossModels[1].m_storedGSF, data->m_network.m_gsf);
    EXPECT_EQ(data->m_lossModels[0].m_storedGSF.RowCount(), 0);
    EXPECT_EQ(m_network.StoreGSF(*data, 2), 1);
    EXPECT_NE(m_console.str().find("Error: No loss model 2 in this data object."), std::string::npos);
}

TEST_F(NetworkWiring, TheExternalNetLoadIsTheEnergyBalancesNetExport) {
    auto data = Load();
    data->m_year = 2020;
    data->m_month = data->m_day = 1;
    PSSELoadRecord external;
    external.m_busID = 4;
    external.m_totalP = 50.0f;
    data->ExternalPSSELoadV.push_back(external);
    data->m_dispatchRecords.m_extNetExport = -1.0;
    ASSERT_EQ(m_network.BindLossModels(*data), 0);
    ASSERT_EQ(m_network.CheckSystemTopology(*data), 0);
    ASSERT_EQ(m_network.ApplyBranchMaintenance(*data), 0);
    ASSERT_EQ(m_network.MarkLossElements(*data, 0), 0);
    ASSERT_EQ(m_network.PrepareMonitoredElements(*data, 1, 0), 0);
    ASSERT_EQ(m_network.PrepareInjectionBuses(*data, 1), 0);
    ASSERT_EQ(m_network.CalcBranchBaseFlow(*data, 0), 0);
    ASSERT_EQ(m_network.CalculateExternalFlow(*data), 0);
    EXPECT_DOUBLE_EQ(data->m_dispatchRecords.m_extNetExport, 50.0 / data->TQControl.m_baseMVA);
}

TEST_F(NetworkWiring, LossPreprocessingWritesBothFilesAndStartUpReloadsThem) {
    {
        auto data = Load();
        data->TQControl.m_useLossModel = true;
        data->TQControl.m_runMode = 2;
        for (Branch& br : data->BranchV) br.R = 0.01f;
        data->m_year = 2020;
        data->m_month = data->m_day = 1;
        ASSERT_EQ(m_network.BindLossModels(*data), 0);
        ASSERT_EQ(m_network.CheckSystemTopology(*data), 0);
        ASSERT_EQ(m_network.ApplyBranchMaintenance(*data), 0);
        ASSERT_EQ(m_network.MarkLossElements(*data, 0), 0);
        ASSERT_EQ(m_network.PrepareMonitoredElements(*data, 1, 0), 0);
        ASSERT_EQ(m_network.PrepareInjectionBuses(*data, 1), 0);
        ASSERT_EQ(m_network.CalcBranchBaseFlow(*data, 0), 0);
        ASSERT_EQ(m_network.CalculateLossMatrix(*data, 0), 0);
    }
    EXPECT_TRUE(CaseFileExists("CMatrixForLoss.bin"));
    EXPECT_EQ(ReadWholeFile(m_case.Folder() + "ReferenceBuses.txt"), "1 , 4\n0 , 1.00\n");
    auto data = Load();
    data->TQControl.m_useLossModel = true;
    ASSERT_EQ(m_network.BindLossModels(*data), 0);
    ASSERT_EQ(m_network.MarkLossElements(*data, 0), 0);
    EXPECT_FALSE(data->TQControl.m_recalcLossMatrix);
    ASSERT_EQ(Prepare(*data), 0);
    ASSERT_EQ(m_network.StoreGSF(*data, 0), 0);
    ASSERT_EQ(m_network.LoadLossMatrix(*data, 0), 0);
    EXPECT_EQ(data->m_lossModels[0].m_entryBusIds, (std::vector<int>{1, 2, 3, 4}));
    // The hour's delivery factors on the loss workers equal those of a stage
    // copy, which has no workers and computes on its own thread.
    TQData stage;
    stage = *data;
    DeliveryFactorInputs inputs;
    inputs.m_hour = 3;
    inputs.m_busInjections = {1.5, -0.5, 0.0, -1.0};
    inputs.m_busLoadSum = 1.5;
    ASSERT_EQ(UpdateLossDeliveryFactors(*data, 0, inputs), 0);
    ASSERT_EQ(UpdateLossDeliveryFactors(stage, 0, inputs), 0);
    for (size_t b = 0; b < data->BusV.size(); ++b) EXPECT_EQ(data->BusV[b].m_deliveryFactor, stage.BusV[b].m_deliveryFactor) << b;
    EXPECT_NE(data->BusV[3].m_deliveryFactor, 1.0f);
    EXPECT_EQ(data->m_network.m_gsf, stage.m_network.m_gsf);
    // A case without external systems writes zero base flows.
    ASSERT_EQ(m_network.CalculateExternalFlow(*data), 0);
    EXPECT_TRUE(CaseFileExists("BaseFlow.bin"));
    EXPECT_TRUE(CaseFileExists("BaseFlow.csv"));
    // A matrix file cut short is recomputed by a full run and refused by loading.
    std::filesystem::resize_file(m_case.Folder() + "CMatrixForLoss.bin", 20);
    EXPECT_EQ(m_network.LoadLossMatrix(*data, 0), 1);
    EXPECT_NE(m_console.str().find("is not a loss matrix of this case"), std::string::npos);
    ASSERT_EQ(m_network.MarkLossElements(*data, 0), 0);
    EXPECT_TRUE(data->TQControl.m_recalcLossMatrix);
}

TEST_F(NetworkWiring, TheSecondNetworkStateIsKeptAndTheFirstComesBack) {
    auto data = Load();
    ASSERT_EQ(Prepare(*data), 0);
    ASSERT_EQ(m_network.SaveNetworkState(*data, 0), 0);
    const GSFMatrix first = data->m_network.m_gsf;
    EXPECT_EQ(m_network.RestoreNetworkState(*data, 1), 1);  // never kept
    const int swing = data->m_swingBusIndex;
    data->m_swingBusIndex = 2;
    data->BusV[0].Type = 1;
    data->BusV[2].Type = 3;
    ASSERT_EQ(Prepare(*data), 0);
    ASSERT_EQ(m_network.SaveNetworkState(*data, 1), 0);
    EXPECT_NE(data->m_network.m_gsf, first);
    ASSERT_EQ(m_network.RestoreNetworkState(*data, 0), 0);
    data->m_swingBusIndex = swing;
    EXPECT_EQ(data->m_network.m_gsf, first);
    EXPECT_EQ(data->BusV[0].Type, 3);
    EXPECT_NE(data->BusV[0].m_reference, 0);
}

// Writes one hourly result file of 2020 (study 1 January to 31 December): the
// date header, the element count, `directoryBytes` of directory and `hours`
// records of the given values.
void WriteHourlyFile(const std::string& path, int count, size_t directoryBytes, const std::vector<std::vector<float>>& hours,
                     int startDay = 1) {
    std::ofstream out(path, std::ios::binary);
    const std::int32_t header[7] = {2020, 1, startDay, 2020, 12, 31, count};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(std::string(directoryBytes, '\0').data(), static_cast<std::streamsize>(directoryBytes));
    for (const auto& values : hours) out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(4 * values.size()));
}

// The area's load file with the load of hour h of the year equal to h MW.
void WriteCountingLoadFile(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    for (int line = 0; line < 732; ++line) {
        char text[128];
        std::snprintf(text, sizeof text, "%02d%18s", 1, "");
        out << text;
        for (int h = 1; h <= 12; ++h) {
            std::snprintf(text, sizeof text, "%5d", line * 12 + h);
            out << text;
        }
        out << "\r\n";
    }
}

// Hour 200 of 2020 stored: unit G10 at bus 1 produced 200 MW, committed and
// marginal; the area's load is 200 MW (hour h of its file holds h MW); R 0.01,
// G10's capacity 250 MW. Returns the unit records as written.
std::vector<std::vector<float>> StoreHour200(TQData& data, const std::string& folder) {
    // The bus loads' shares of their areas, as the preparation after loading sets them.
    EXPECT_EQ(CalcPSSELoadDistribution(data), 0);
    for (Branch& br : data.BranchV) br.R = 0.01f;
    data.TGenV[0].MaxCap = 250.0f;
    data.TGenV[0].InitialDispatch = 200.0f;
    // Every generator variable recorded: unit values 0 to 20 in order.
    std::ofstream(folder + "SimulationControl.txt", std::ios::binary) << "\"Hour Var Selection Generator\" 111111111111111111111\r\n";
    std::vector<std::vector<float>> generator(210, std::vector<float>(22, 0.0f));
    generator[199][1 + 4] = 200.0f;
    generator[199][1 + 8] = 1.0f;
    generator[199][1 + 10] = 1.0f;
    WriteHourlyFile(folder + "HourlyGenerator_2020.bin", 1, 26, generator);
    std::vector<std::vector<float>> systemRecords(210, std::vector<float>(12, 0.0f));
    for (int k = 0; k < 12; ++k) systemRecords[199][static_cast<size_t>(k)] = static_cast<float>(10 * (k + 1));
    WriteHourlyFile(folder + "HourlySystem_2020.bin", 1, 24, systemRecords);
    WriteCountingLoadFile(folder + data.LoadAreaV[0].m_loadFiles[0]);
    return generator;
}

// The requests of the single-hour tools for the stored hour 200 of 2020.
SingleHourFlowRequest Hour200FlowRequest() {
    SingleHourFlowRequest request;
    request.m_hourOfYear = 200;
    request.m_year = 2020;
    request.m_generatorResultArg = 21;
    request.m_areaResultArg = 12;
    return request;
}

PostContingencyRequest Hour200PostContRequest() {
    PostContingencyRequest request;
    request.m_hourOfYear = 200;
    request.m_year = 2020;
    request.m_rating = 1;
    request.m_ratingMultiplier = 1.0f;
    request.m_overloadThreshold = 100.0f;
    request.m_genValuesPerHour = 21;
    request.m_areaValuesPerHour = 12;
    return request;
}

TEST_F(NetworkWiring, SingleHourPowerFlowOfAStoredHour) {
    auto data = Load();
    const std::string folder = m_case.Folder();
    std::vector<std::vector<float>> generator = StoreHour200(*data, folder);
    ASSERT_EQ(m_network.CheckSystemTopology(*data), 0);
    const SingleHourFlowRequest request = Hour200FlowRequest();
    ASSERT_EQ(m_network.RunSingleHourPowerFlow(*data, request), 0) << m_console.str();
    const std::string angles = ReadWholeFile(folder + "BusAngle.bin");
    ASSERT_EQ(angles.size(), 48u);
    float degrees = 0;
    std::memcpy(&degrees, angles.data() + 40, 4);
    EXPECT_NEAR(degrees, -18.6211f, 1e-3);
    const std::string losses = ReadWholeFile(folder + "GenForLoss.bin");
    ASSERT_EQ(losses.size(), 8u);
    float loss[2];
    std::memcpy(loss, losses.data(), 8);
    EXPECT_NEAR(loss[0], 4.671875f, 1e-4);
    EXPECT_NEAR(loss[1], 4.671875f, 1e-4);
    EXPECT_EQ(data->m_month, 1);
    EXPECT_EQ(data->m_day, 9);
    EXPECT_EQ(data->m_hour, 8);

    // Hour 12 of the file is the last value of its first line, hour 13 the first of the second.
    for (const int hour : {12, 13}) {
        SingleHourFlowRequest at = request;
        at.m_hourOfYear = hour;
        generator[static_cast<size_t>(hour - 1)][1 + 4] = static_cast<float>(hour);
        generator[static_cast<size_t>(hour - 1)][1 + 8] = 1.0f;
        WriteHourlyFile(folder + "HourlyGenerator_2020.bin", 1, 26, generator);
        ASSERT_EQ(m_network.RunSingleHourPowerFlow(*data, at), 0) << hour;
        std::memcpy(&degrees, ReadWholeFile(folder + "BusAngle.bin").data() + 40, 4);
        // Bus 4 carries three quarters of the area's load: angle scales with it.
        EXPECT_NEAR(degrees, -18.6211f * static_cast<float>(hour) / 200.0f, 1e-3) << hour;
    }
    // A year outside the stored period.
    std::filesystem::copy_file(folder + "HourlyGenerator_2020.bin", folder + "HourlyGenerator_2021.bin");
    SingleHourFlowRequest late = request;
    late.m_year = 2021;
    EXPECT_EQ(m_network.RunSingleHourPowerFlow(*data, late), 1);
    EXPECT_EQ(Count("The specified year is not in simulation time period"), 1);
    // Files that start on 10 January hold no record of hour 200.
    WriteHourlyFile(folder + "HourlyGenerator_2020.bin", 1, 26, generator, 10);
    EXPECT_EQ(m_network.RunSingleHourPowerFlow(*data, request), 1);
    EXPECT_EQ(Count("The specified hour is not in simulation time period"), 1);
    // A result file of another unit count is refused, naming the file.
    WriteHourlyFile(folder + "HourlyGenerator_2020.bin", 2, 52, generator);
    EXPECT_EQ(m_network.RunSingleHourPowerFlow(*data, request), 1);
    EXPECT_NE(m_console.str().find("HourlyGenerator_2020.bin"), std::string::npos);
}

// The stored hour's area load goes to the bus loads by the shares the
// preparation after loading set: (MW - non-interruptible adder) over the
// area's total of those, in single precision.
TEST_F(NetworkWiring, StoredHourBusLoadsTakeThePreparedAreaShares) {
    auto data = Load();
    const std::string folder = m_case.Folder();
    for (BusLoad& load : data->BusLoadV) {
        if (load.m_p == 50.0f) load.m_nilaAdder = 0.1f;  // 10 MW of the 50 MW at bus 2
    }
    StoreHour200(*data, folder);
    NetworkLease lease(*data);
    SingleHourResultReader reader(*data, lease.Net(), 200, 2020, 21, 12);
    StoredHour hour;
    ASSERT_EQ(reader.ReadAreaLoads(hour), 0) << m_console.str();
    ASSERT_EQ(data->BusLoadV.size(), 2u);
    for (const BusLoad& load : data->BusLoadV) {
        const float share = load.m_p == 50.0f ? 40.0f / 190.0f : 150.0f / 190.0f;
        EXPECT_EQ(hour.m_busLoad[static_cast<size_t>(load.m_busPosition)], static_cast<float>(200.0 * share / 100.0)) << load.m_p;
    }
}

TEST_F(NetworkWiring, PostContingencyAnalysisOfAStoredHour) {
    auto data = Load();
    const std::string folder = m_case.Folder();
    StoreHour200(*data, folder);
    for (Branch& br : data->BranchV) br.RateA = 160.0f;
    PostContingencyEvent event;
    event.m_id = 3;
    event.m_name = "Open 1-3";
    event.m_monTerrName = "North";
    event.m_circuits = {{3, 1, 3, "1", false}};
    event.m_monitoredBranchIDs = {1, 2};
    data->PostContingencyEventV = {event};
    data->TQControl.m_runMode = 1;
    ASSERT_EQ(m_network.CheckSystemTopology(*data), 0);
    PostContingencyRequest request = Hour200PostContRequest();
    ASSERT_EQ(m_network.RunPostContingency(*data, request), 0) << m_console.str();
    const std::string bytes = ReadWholeFile(folder + "PostContResults.bin");
    ASSERT_EQ(bytes.size(), 638u);
    double loading = 0;
    std::memcpy(&loading, bytes.data() + 8 + 524 + 21 + 4 + 57, 8);
    EXPECT_NEAR(loading, 125.0, 1e-3);
    // A stored hour past the end of the result file leaves an empty file and result 1.
    request.m_hourOfYear = 5000;
    EXPECT_EQ(m_network.RunPostContingency(*data, request), 1);
    EXPECT_EQ(ReadWholeFile(folder + "PostContResults.bin").size(), 0u);
    EXPECT_EQ(Count("The result file ends before the hour's record: " + folder + "HourlyGenerator_2020.bin"), 1);
}

// The single-hour results with a link at their names to the case database,
// a link outside the case or a second name of the database: the analysis
// fails naming the file on the console, and no target changes.
TEST_F(NetworkWiring, SingleHourResultsAreNeverWrittenThroughALink) {
    namespace fs = std::filesystem;
    auto data = Load();
    const std::string folder = m_case.Folder();
    StoreHour200(*data, folder);
    PostContingencyEvent event;
    event.m_id = 3;
    event.m_name = "Open 1-3";
    event.m_circuits = {{3, 1, 3, "1", false}};
    event.m_monitoredBranchIDs = {1, 2};
    data->PostContingencyEventV = {event};
    ASSERT_EQ(m_network.CheckSystemTopology(*data), 0);
    const std::string database = m_case.DatabasePath();
    const std::string databaseBytes = ReadWholeFile(database);
    const fs::path outside = fs::path(folder) / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "victim.bin") << "outside bytes";
    const auto powerFlow = [&] {
        data->TQControl.m_runMode = 3;
        return m_network.RunSingleHourPowerFlow(*data, Hour200FlowRequest());
    };
    const auto postCont = [&] {
        data->TQControl.m_runMode = 1;
        return m_network.RunPostContingency(*data, Hour200PostContRequest());
    };
    struct Case {
        const char* file;
        std::function<int()> run;
    };
    const Case cases[] = {{"BusAngle.bin", powerFlow}, {"GenForLoss.bin", powerFlow}, {"PostContResults.bin", postCont}};
    for (const Case& c : cases) {
        for (int kind = 0; kind < kLinkKinds; ++kind) {
            SCOPED_TRACE(std::string(c.file) + ", " + LinkKindText(kind));
            const fs::path name = fs::path(folder) / c.file;
            fs::remove(name);
            MakeLinkAtName(kind, name, database, outside / "victim.bin");
            m_console.str("");
            EXPECT_NE(c.run(), 0);
            const std::string error = m_console.str();
            EXPECT_NE(error.find("Cannot write \"" + name.string() + "\""), std::string::npos) << error;
            EXPECT_EQ(ReadWholeFile(database), databaseBytes);
            EXPECT_EQ(ReadWholeFile((outside / "victim.bin").string()), "outside bytes");
            fs::remove(name);
        }
    }
}

TEST_F(NetworkWiring, LeaseLendsTheRecordsOnceAndReturnsThemOnAnException) {
    auto data = Load();
    try {
        NetworkLease lease(*data);
        EXPECT_TRUE(data->BusV.empty());
        EXPECT_EQ(lease.Net().m_buses.size(), 4u);
        EXPECT_EQ(lease.Net().BusIndexOf(4), 3);
        EXPECT_EQ(lease.Net().m_swingBus, 0);
        EXPECT_EQ(lease.Net().m_units.size(), 1u);
        EXPECT_EQ(lease.Net().m_units[0].m_busIndex, 0);
        EXPECT_THROW(NetworkLease again(*data), std::logic_error);
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
        SUCCEED();
    }
    EXPECT_EQ(data->BusV.size(), 4u);
    EXPECT_EQ(data->BranchV.size(), 4u);
    EXPECT_FALSE(data->m_networkLent);
}

}  // namespace
