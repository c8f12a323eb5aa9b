/*
 * Builds small networks in memory, has the loss model preprocess them, and compares the results
 * with values worked out by hand. The matrix tests go through files: CalculateLossMatrix writes
 * CMatrixForLoss.bin and ReferenceBuses.txt to the case folder, and LoadLossMatrix on a fresh
 * LossModel reads the matrix back. The delivery-factor tests continue from a loaded or hand-filled
 * model to CalcDeliveryFactor and then UpdateTQDataGSF, which needs the table kept by StoreGSF
 * beforehand. The last test needs neither file nor matrix, only stored bus voltages.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

#include "NetworkTestUtil.h"
#include "engine/network/LossModel.h"

using namespace nettest;

namespace {

// Topology and layout with the loss elements, then the loss matrix.
void Preprocess(NetworkData& net, const std::string& folder) {
    // The folder has to be set before the calculation, since the matrix and reference files are
    // written there and the tests read them from the same path.
    net.m_params.m_caseFolder = folder;
    net.m_params.m_useLossModel = true;
    net.m_sysTopo.Initialize(net);
    // Marking comes before the layout calls, so that branches added as unmonitored can still take
    // part through their losses.
    LossModel::MarkLossElements(net);
    PrepareMonitoredElements(net, true, false);
    PrepareInjectionBuses(net, true);
    // ASSERT_EQ returns from the function it stands in, so this helper must return void, and a
    // failure here does not by itself end the calling test.
    ASSERT_EQ(LossModel::CalculateLossMatrix(net), 0);
}

// Runs the tasks on ten threads, each taking every tenth task.
void RunOnTenThreads(int count, const std::function<void(int, int)>& work) {
    std::vector<std::thread> threads;
    for (int w = 0; w < 10; ++w) {
        // The worker number is captured by value because the loop goes on changing w while the
        // thread starts. The rest is captured by reference, which holds because the threads are
        // joined before this function returns.
        threads.emplace_back([&, w] {
            // Worker 3 takes tasks 3, 13, 23 and so on, each as the half-open range [task, task +
            // 1). With fewer than ten tasks the higher workers do nothing.
            for (int task = w; task < count; task += 10) work(task, task + 1);
        });
    }
    for (std::thread& t : threads) t.join();
}

}  // namespace

// The smallest case: 1 p.u. injected at bus 2 flows entirely over the one branch to the swing bus,
// so the coefficient is R x 1 x 1 = 0.01. Only bus 2 is price-monitored, hence the single entry.
TEST(LossMatrix, TwoBusesOneBranch) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    AddArea(net, "North", "Region1");
    AddBus(net, 1, 3);
    AddBus(net, 2, 1);
    net.m_buses[1].m_priceMonitored = 1;
    AddBranch(net, 1, 2, 0.1f, false);
    net.m_branches[0].R = 0.01f;
    Preprocess(net, dir.Path());
    LossModel model;
    ASSERT_EQ(model.LoadLossMatrix(net), 0);
    ASSERT_EQ(model.m_entryBusIds, (std::vector<int>{2}));
    EXPECT_NEAR(model.GetC(0, 0), 0.01f, 1e-8);
}

// A ReferenceBuses.txt that cannot be created is not reported: the matrix is
// written and the calculation succeeds.
TEST(LossMatrix, AReferenceFileThatCannotBeCreatedIsNotReported) {
    LogCapture log;
    TempCaseFolder dir;
    // A directory already holding the file's name makes opening it for writing fail, without
    // relying on file permissions.
    std::filesystem::create_directory(dir.Path() + "ReferenceBuses.txt");
    NetworkData net;
    AddArea(net, "North", "Region1");
    AddBus(net, 1, 3);
    AddBus(net, 2, 1);
    net.m_buses[1].m_priceMonitored = 1;
    AddBranch(net, 1, 2, 0.1f, false);
    net.m_branches[0].R = 0.01f;
    Preprocess(net, dir.Path());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() + "CMatrixForLoss.bin"));
    EXPECT_EQ(log.Text().find("Error"), std::string::npos) << log.Text();
}

// Distributed reference: each listed bus withdraws its weight over the
// island's total weight, a bus listed twice once at its last weight.
TEST(LossMatrix, DistributedReferenceWithdrawalsAndTheirFile) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    AddArea(net, "North", "Region1");
    AddBus(net, 1, 3);
    AddBus(net, 2, 1);
    AddBus(net, 3, 1);
    net.m_buses[1].m_priceMonitored = 1;
    AddBranch(net, 1, 2, 0.1f, false);
    AddBranch(net, 2, 3, 0.1f, false);
    for (Branch& br : net.m_branches) br.R = 0.01f;
    net.m_params.m_distributedReference = true;
    // The first number is a bus index, so both items mean bus 3. Their weights add up to 2, but
    // the withdrawal is set once, to 1 / 2; the half not withdrawn there is left to the swing bus.
    net.m_distributedReference = {{2, 1.0f}, {2, 1.0f}};
    Preprocess(net, dir.Path());
    LossModel model;
    ASSERT_EQ(model.LoadLossMatrix(net), 0);
    // Bus 2 is looked up by id, so the check does not depend on how many entries the distributed
    // reference brings in or on their order.
    const auto at = std::find(model.m_entryBusIds.begin(), model.m_entryBusIds.end(), 2);
    ASSERT_NE(at, model.m_entryBusIds.end());
    const int entry = static_cast<int>(at - model.m_entryBusIds.begin());
    // Bus 2 sends 0.5 to bus 3 and 0.5 to the swing bus: 0.01 x (0.25 + 0.25).
    EXPECT_NEAR(model.GetC(entry, entry), 0.005f, 1e-7);
    const std::string n = std::to_string(model.m_entryBusIds.size());
    // The first line holds the number of listed items and the number of bus entries; the duplicate
    // item is written out twice, as listed.
    EXPECT_EQ(ReadWholeFile(dir.Path() + "ReferenceBuses.txt"), "2 , " + n + "\n2 , 1\n2 , 1\n");
}

TEST(LossMatrix, FourBusCoefficientsFilesAndLoading) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net);
    for (Branch& br : net.m_branches) br.R = 0.01f;
    Preprocess(net, dir.Path());
    LossModel model;
    ASSERT_EQ(model.LoadLossMatrix(net), 0);
    ASSERT_EQ(model.m_entryBusIds, (std::vector<int>{1, 2, 3, 4}));
    // From bus 2 the direct branch carries 0.75 and the path over bus 3 carries 0.25 on two
    // branches: 0.01 x (0.5625 + 0.0625 + 0.0625) = 0.006875. From bus 4, branch 3-4 carries 1 and
    // the three triangle branches 0.5 each: 0.01 x (1 + 0.75) = 0.0175.
    EXPECT_NEAR(model.GetC(1, 1), 0.006875f, 1e-8);
    EXPECT_NEAR(model.GetC(1, 3), 0.00375f, 1e-8);
    // The file holds one triangle of the symmetric matrix, so both index orders must give the same
    // value.
    EXPECT_EQ(model.GetC(3, 1), model.GetC(1, 3));
    EXPECT_NEAR(model.GetC(3, 3), 0.0175f, 1e-8);
    // Entry 0 is the swing bus: power injected there is withdrawn on the spot and causes no flow,
    // so its coefficients with the four buses and the area are exactly 0.
    for (int j = 0; j < 5; ++j) EXPECT_EQ(model.GetC(0, j), 0.0f) << j;
    // The area: 50 MW at bus 2 and 150 MW at bus 4 as one injection.
    const double area = 0.25 * 0.25 * 0.006875 + 2 * 0.25 * 0.75 * 0.00375 + 0.75 * 0.75 * 0.0175;
    // Index 4 is the area, which follows the four bus entries. Its shares of 50 and 150 MW are
    // 0.25 and 0.75, and the cross term counts twice.
    EXPECT_NEAR(model.GetC(4, 4), area, 1e-7);
    EXPECT_EQ(ReadWholeFile(dir.Path() + "ReferenceBuses.txt"), "1 , 4\n0 , 1.00\n");
    // Matrix marker, n, ids, 15 coefficients, 4 impacts.
    EXPECT_EQ(ReadWholeFile(dir.Path() + "CMatrixForLoss.bin").size(), 8u + 16u + 60u + 16u);

    // A file of another case (another number of load areas) or a cut one is refused.
    {
        // The copy keeps the case folder, so it reads the same file, but its second area asks for
        // a larger matrix.
        NetworkData other = net;
        AddArea(other, "South", "Region2");
        LossModel refused;
        EXPECT_EQ(refused.LoadLossMatrix(other), 1);
        EXPECT_TRUE(log.Contains("CMatrixForLoss.bin is not a loss matrix of this case"));
        EXPECT_FALSE(LossModel::MatrixFileFits(other));
        EXPECT_TRUE(LossModel::MatrixFileFits(net));
    }
    // The marker, count and ids take 24 bytes, so a length of 30 ends the file inside the second
    // coefficient.
    std::filesystem::resize_file(dir.Path() + "CMatrixForLoss.bin", 30);
    EXPECT_EQ(LossModel().LoadLossMatrix(net), 1);
    // Without externals the impact block may be absent.
    std::filesystem::remove(dir.Path() + "CMatrixForLoss.bin");
    EXPECT_EQ(LossModel().LoadLossMatrix(net), 1);
    // The message spells the extension .Bin, unlike the file name, and the search is
    // case-sensitive.
    EXPECT_TRUE(log.Contains("File CMatrixForLoss.Bin not found. Please run Loss Analysis first."));
}

// Two islands (1-2 and 3-4, R 0.01, X 0.1) and an external system's fixed
// injection of 50 MW (0.5 p.u.) at bus 2: the external angles are formed for every
// island with loss branches (one scaling line each), and E(bus 2) =
// theta_ext x G x theta = 0.05 x 1 x 0.1.
TEST(LossMatrix, ExternalAnglesAreFormedPerIslandWithLossBranches) {
    const struct {
        float r34;
        int scalingLines;
    } cases[] = {{0.01f, 2}, {0.0f, 1}};
    for (const auto& c : cases) {
        LogCapture log;
        TempCaseFolder dir;
        NetworkData net;
        AddArea(net, "North", "Region1");
        AddBus(net, 1, 3);
        AddBus(net, 2, 1);
        AddBus(net, 3, 1);
        AddBus(net, 4, 1);
        net.m_buses[1].m_priceMonitored = 1;
        net.m_buses[3].m_priceMonitored = 1;
        AddBranch(net, 1, 2, 0.1f, false);
        AddBranch(net, 3, 4, 0.1f, false);
        net.m_branches[0].R = 0.01f;
        net.m_branches[1].R = c.r34;
        AddUnit(net, 2, 100.0f, kUnitFixedExternal);
        // 50 MW is 0.5 p.u. on a base of 100, which over X = 0.1 gives bus 2 an external angle of
        // 0.05. G is R / X² = 0.01 / 0.01 = 1 here.
        net.m_units[0].InitialDispatch = 50.0f;  // MW
        Preprocess(net, dir.Path());
        const std::string text = log.Text();
        int lines = 0;
        for (size_t at = text.find("Loss Ratio in Initial Base Flow(F0) ="); at != std::string::npos;
             at = text.find("Loss Ratio in Initial Base Flow(F0) =", at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, c.scalingLines) << c.r34;
        LossModel model;
        ASSERT_EQ(model.LoadLossMatrix(net), 0);
        ASSERT_EQ(model.m_entryBusIds, (std::vector<int>{2, 4})) << c.r34;
        EXPECT_NEAR(model.m_externalImpact[0], 0.005f, 1e-7) << c.r34;
        // Bus 4 lies in the other island, which the external injection at bus 2 cannot reach, so
        // its impact is exactly 0 whether or not branch 3-4 has losses.
        EXPECT_EQ(model.m_externalImpact[1], 0.0f) << c.r34;
    }
}

// A matrix file without the external-impact block loads for a case without
// external elements; with them the load fails with the rerun message.
TEST(LossMatrix, AFileWithoutTheImpactBlockFailsARunWithExternals) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net);
    for (Branch& br : net.m_branches) br.R = 0.01f;
    Preprocess(net, dir.Path());
    const std::string bytes = ReadWholeFile(dir.Path() + "CMatrixForLoss.bin");
    // The stream is a temporary, closed at the end of this statement, so the shortened file is
    // complete before it is loaded. The 16 bytes dropped are the four impacts, one float per bus
    // entry.
    std::ofstream(dir.Path() + "CMatrixForLoss.bin", std::ios::binary | std::ios::trunc)
        << bytes.substr(0, bytes.size() - 16);
    EXPECT_EQ(LossModel().LoadLossMatrix(net), 0);
    NetworkData external = net;
    // One default external load is enough to make the impact block required; the file itself is
    // the one that has just loaded without it.
    external.m_externalLoads.emplace_back();
    EXPECT_EQ(LossModel().LoadLossMatrix(external), 1);
    EXPECT_TRUE(log.Contains("You need to rerun the Loss Pre-processing due to an update on loss model."));
}

TEST(LossMatrix, SixtyFourByteFileAndSwingAtTwelfthBus) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    AddArea(net, "North", "Region1");
    AddArea(net, "South", "Region2");
    AddBus(net, 1, 3);
    AddBus(net, 2, 1);
    for (NetworkBus& bus : net.m_buses) bus.m_priceMonitored = 1;
    AddBranch(net, 1, 2, 0.1f, false);
    Preprocess(net, dir.Path());
    // Two bus entries and two areas: 8 bytes of marker and count, 8 of ids, 10 coefficients in 40
    // bytes and 2 impacts in 8.
    EXPECT_EQ(ReadWholeFile(dir.Path() + "CMatrixForLoss.bin").size(), 64u);

    TempCaseFolder big("big");
    NetworkData large;
    MeshedNetwork(large, 250, 300, 3);
    // The swing moves from bus 1 to index 11, which is bus 12. Type and m_swingBus change
    // together, and before Preprocess, which runs the topology. The reference file names the
    // index, not the bus id.
    large.m_buses[0].Type = 1;
    large.m_buses[11].Type = 3;
    large.m_swingBus = 11;
    Preprocess(large, big.Path());
    const std::string text = ReadWholeFile(big.Path() + "ReferenceBuses.txt");
    EXPECT_EQ(text, "1 , 250\n11 , 1.00\n");
}

TEST(DeliveryFactors, SmoothingBandUnitsAndPumpedStorage) {
    LogCapture log;
    NetworkData net;
    AddArea(net, "North", "Region1");
    AddBus(net, 1, 3);
    AddBus(net, 2, 1);
    net.m_sysTopo.Initialize(net);
    // The recorded island ids are copied by hand, after Initialize, so that they are those of the
    // finished topology.
    for (NetworkBus& bus : net.m_buses) bus.m_recordedIslandId = bus.m_islandId;
    net.m_loadAreas[0].m_islandId = 0;
    LossModel model;
    model.m_entryCount = 1;
    model.m_entryBusIds = {2};
    // The rows form an upper triangle over bus 2 and the area. With zero coefficients, the factors
    // depend on the external impacts alone.
    model.m_lossCoefficients = {{0.0f, 0.0f}, {0.0f}};
    model.m_externalImpact = {0.1f, 0.0f};
    DeliveryFactorInputs in;
    in.m_firstHourOfStartDate = true;
    model.CalcDeliveryFactor(net, in, RunLossTasksInline);
    // An impact of 0.1 gives an unsmoothed factor of 0.9. The expected first value is 0.3 x 1 +
    // 0.7 x 0.9 = 0.93, and the next hour starts from it: 0.7 x 0.93 + 0.3 x 0.9 = 0.921. The
    // second call therefore depends on the first.
    EXPECT_NEAR(net.m_buses[1].m_deliveryFactor, 0.93f, 1e-6);
    in.m_firstHourOfStartDate = false;
    in.m_hour = 2;
    model.CalcDeliveryFactor(net, in, RunLossTasksInline);
    EXPECT_NEAR(net.m_buses[1].m_deliveryFactor, 0.921f, 1e-6);

    // At weight 1 the previous factor no longer counts, so the limits show directly: 1.4 is held
    // at 1.25, 0.6 at 0.75, and 1.25 lies just on the limit.
    in.m_weight = 1.0f;
    for (const auto& [impact, expected] : {std::pair{-0.4f, 1.25f}, {0.4f, 0.75f}, {-0.25f, 1.25f}}) {
        model.m_externalImpact[0] = impact;
        model.CalcDeliveryFactor(net, in, RunLossTasksInline);
        EXPECT_NEAR(net.m_buses[1].m_deliveryFactor, expected, 1e-6) << impact;
    }

    // A unit spread 0.6 over bus 2 (0.98) and 0.4 over the area (0.95).
    model.m_externalImpact = {0.02f, 0.05f};
    net.m_hasGenerationDistribution = true;
    AddUnit(net, 1, 100.0f);
    GenerationDistributionEntry atBus{"BUS", "B2", 1, -1, 0.6f};
    GenerationDistributionEntry atArea{"AREA", "North", -1, 0, 0.4f};
    net.m_units[0].m_generationDistribution = {atBus, atArea};
    // A second unit 0.1 / 0.2: the factor is summed in single precision
    // (0.288000017 when summed in double and rounded once).
    AddUnit(net, 1, 100.0f);
    // These ratios add up to 0.3 and are not scaled to 1: 0.1 x 0.98 + 0.2 x 0.95 = 0.288.
    atBus.m_ratio = 0.1f;
    atArea.m_ratio = 0.2f;
    net.m_units[1].m_generationDistribution = {atBus, atArea};
    model.CalcDeliveryFactor(net, in, RunLossTasksInline);
    EXPECT_NEAR(net.m_loadAreas[0].m_deliveryFactor, 0.95f, 1e-6);
    EXPECT_NEAR(net.m_units[0].m_deliveryFactor, 0.968f, 1e-6);
    // Storing through volatile rounds each product to float before the addition. Without it the
    // compiler could fuse or widen the arithmetic, and the exact comparison could fail.
    volatile float busShare = 0.1f * net.m_buses[1].m_deliveryFactor;
    volatile float areaShare = 0.2f * net.m_loadAreas[0].m_deliveryFactor;
    EXPECT_EQ(net.m_units[1].m_deliveryFactor, busShare + areaShare);
    EXPECT_EQ(net.m_units[1].m_deliveryFactor, 0.287999988f);

    // Pumped-storage units at buses with 1.0 and 3.0 both inject 2.0.
    DeliveryFactorInputs ps;
    ps.m_busInjections = {1.0, 3.0};
    // One plant with units at bus indexes 0 and 1: each gets the mean of 1.0 and 3.0, so the total
    // of 4.0 is kept.
    ps.m_psPlantBuses = {{0, 1}};
    const std::vector<double> y = LossModel::BuildEntryInjections(net, ps);
    EXPECT_EQ(y[0], 2.0);
    EXPECT_EQ(y[1], 2.0);
}

TEST(DeliveryFactors, AdjustedShiftFactorsDoNotAccumulateAndIgnoreTheWorkerCount) {
    LogCapture log;
    TempCaseFolder dir;
    // Each run rebuilds the same network from the same seed and repeats the steps in the same
    // folder, so the runner is the only difference between the two results.
    auto run = [&dir](const LossTaskRunner& runner, GSFMatrix& table, std::vector<float>& factors) {
        NetworkData net;
        MeshedNetwork(net, 30, 50, 5);
        for (Branch& br : net.m_branches) br.R = 0.02f;
        for (int b = 0; b < 50; b += 7) AddContingency(net, "C" + std::to_string(b), {b}, {(b + 1) % 50, (b + 2) % 50});
        net.m_params.m_useLossModel = true;
        LossModel::MarkLossElements(net);
        Build(net, dir.Path());
        for (NetworkBus& bus : net.m_buses) bus.m_recordedIslandId = bus.m_islandId;
        LossModel::CalculateLossMatrix(net);
        LossModel model;
        ASSERT_EQ(model.LoadLossMatrix(net), 0);
        // The table is stored before any adjustment. Each update has to start from this copy;
        // starting from the already adjusted table would apply the delivery factors twice and fail
        // the comparison with `once`.
        model.StoreGSF(net);
        DeliveryFactorInputs in;
        in.m_hour = 5;
        in.m_busInjections.assign(net.m_buses.size(), 0.0);
        for (size_t b = 0; b < net.m_buses.size(); ++b) in.m_busInjections[b] = 0.1 * static_cast<double>(b % 5) - 0.15;
        in.m_columnInjections.assign(static_cast<size_t>(net.m_layout.m_totalColumns), 0.0f);
        in.m_columnInjections[static_cast<size_t>(net.m_loadAreas[0].m_column)] = -0.3f;
        in.m_busLoadSum = 2.0;
        model.CalcDeliveryFactor(net, in, runner);
        model.UpdateTQDataGSF(net, runner);
        const GSFMatrix once = net.m_gsf;
        model.UpdateTQDataGSF(net, runner);
        EXPECT_EQ(net.m_gsf, once);
        table = net.m_gsf;
        factors.clear();
        for (const NetworkBus& bus : net.m_buses) factors.push_back(bus.m_deliveryFactor);
    };
    GSFMatrix inlineTable, threadTable;
    std::vector<float> inlineFactors, threadFactors;
    run(RunLossTasksInline, inlineTable, inlineFactors);
    run(RunOnTenThreads, threadTable, threadFactors);
    // The comparisons are exact, so splitting the tasks among threads must not change even the
    // rounding of a sum.
    EXPECT_EQ(inlineTable, threadTable);
    EXPECT_EQ(inlineFactors, threadFactors);
    // Guards against an empty success: if no factors had been calculated, both runs would agree on
    // 1.0.
    EXPECT_NE(inlineFactors[3], 1.0f);
}

// The loss model's refresh gives the distributed virtual bids their own
// rows in the day-ahead market (market type 1) and only there; the other
// kinds have theirs in either market.
TEST(DeliveryFactors, VirtualBidsGetTheirOwnRowsInTheDayAheadMarket) {
    LogCapture log;
    TempCaseFolder dir;
    for (const int market : {1, 2}) {
        SCOPED_TRACE(market);
        NetworkData net;
        MeshedNetwork(net, 12, 16, 3);
        for (Branch& br : net.m_branches) br.R = 0.02f;
        net.m_params.m_useLossModel = true;
        net.m_params.m_marketType = market;
        LossModel::MarkLossElements(net);
        Build(net, dir.Path());
        for (NetworkBus& bus : net.m_buses) bus.m_recordedIslandId = bus.m_islandId;
        LossModel::CalculateLossMatrix(net);
        LossModel model;
        ASSERT_EQ(model.LoadLossMatrix(net), 0);
        model.StoreGSF(net);
        net.m_hasGenerationDistribution = true;
        const GenerationDistributionEntry atBus{"BUS", "B3", net.BusIndexOf(3), -1, 0.5f};
        const GenerationDistributionEntry atBus7{"BUS", "B7", net.BusIndexOf(7), -1, 0.5f};
        // The three units share one distribution and differ only in kind, so their rows can be
        // compared directly. They are appended in this order, which the offsets from `first` rely
        // on.
        for (const int kind : {int(kUnitThermal), int(kUnitCAES), int(kUnitVirtualBid)}) {
            AddUnit(net, 3, 100.0f, kind);
            net.m_units.back().m_generationDistribution = {atBus, atBus7};
        }
        DeliveryFactorInputs in;
        in.m_hour = 5;
        in.m_marketType1 = market == 1;
        in.m_busInjections.assign(net.m_buses.size(), 0.0);
        in.m_columnInjections.assign(static_cast<size_t>(net.m_layout.m_totalColumns), 0.0f);
        in.m_busLoadSum = 1.0;
        model.CalcDeliveryFactor(net, in, RunLossTasksInline);
        ASSERT_EQ(model.UpdateTQDataGSF(net, RunLossTasksInline), 0);
        const size_t first = net.m_units.size() - 3;
        const std::vector<float>& thermal = net.m_units[first].m_gsf;
        ASSERT_EQ(thermal.size(), static_cast<size_t>(net.m_gsf.RowCount()));
        // The thermal row is the yardstick for the others, so it must hold more than zeros for
        // their equality to mean anything.
        EXPECT_TRUE(std::any_of(thermal.begin(), thermal.end(), [](float v) { return v != 0.0f; }));
        EXPECT_EQ(net.m_units[first + 1].m_gsf, thermal);
        if (market == 1) {
            EXPECT_EQ(net.m_units[first + 2].m_gsf, thermal);
        } else {
            EXPECT_TRUE(net.m_units[first + 2].m_gsf.empty());
        }
    }
}

TEST(LossModel, AreaBranchLossesFromStoredVoltages) {
    NetworkData net;
    AddArea(net, "A", "R1");
    AddArea(net, "B", "R2", true);
    AddBus(net, 1, 3, 0);
    AddBus(net, 2, 1, 0);
    AddBus(net, 3, 1, 1);
    AddBranch(net, 1, 2, 0.1f);
    AddBranch(net, 2, 3, 0.1f);
    for (Branch& br : net.m_branches) {
        br.R = 0.01f;
        br.RateA = 1000.0f;
    }
    for (NetworkBus& bus : net.m_buses) bus.VM = 1.0f;
    // Both branches see a difference of 5 degrees, so one loss value serves for both. Here the
    // conductance is R / (R² + X²) = 0.01 / 0.0101, not the R / X² behind the matrix coefficients.
    net.m_buses[1].VA = -5.0f;
    net.m_buses[2].VA = -10.0f;
    LossModel().CalcAreaBranchLosses(net);
    const double d = 5.0 * 3.1415926 / 180.0;
    const double loss = 0.01 * (2.0 - 2.0 * std::cos(d)) / (0.01 + 0.0001);
    // Branch 1-2 lies inside area A and counts in full; branch 2-3 crosses the border and gives
    // half to each area. Area A comes to about 0.00754 x 1.5 x 100 = 1.13 MW, while the value for
    // B, in an external region, is expected without the factor of 100.
    EXPECT_NEAR(net.m_loadAreas[0].m_estimatedLosses, (loss + loss / 2) * 100.0, 1e-6);
    EXPECT_NEAR(net.m_loadAreas[1].m_estimatedLosses, loss / 2, 1e-9);
}
