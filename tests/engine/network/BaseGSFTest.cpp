/*
 * Builds the shift factor table with BuildBaseGSF and checks it against hand-worked values, a
 * dense solve and a run with more threads. A row is a branch; a column is a bus, a load area, a DC
 * line or a phase shifter. A bus entry is the flow from the branch's from bus to its to bus for
 * one unit injected there and taken out at the reference. Tests fill the network, call Prepare for
 * the layout, then build; the island test changes a branch between those two calls.
 */
#include <cmath>
#include <cstring>

#include "NetworkTestUtil.h"
#include "engine/sparse/SparseMatrix.h"

using namespace nettest;

namespace {

// Angles of B theta = p over the non-swing buses by dense Gaussian elimination
// with partial pivoting (swing bus angle 0).
std::vector<double> DenseAngles(const NetworkData& net, const std::vector<double>& p) {
    const int n = static_cast<int>(net.m_buses.size());
    std::vector<double> a(static_cast<size_t>(n * n), 0.0), x = p;
    auto at = [&a, n](int r, int c) -> double& { return a[static_cast<size_t>(r * n + c)]; };
    for (const Branch& br : net.m_branches) {
        // DC lines carry no angle-driven flow, so they get no susceptance here.
        if (br.m_type == kBranchDCLine || !br.IsModeled(0, false)) continue;
        // X is used as stored, with no floor for tiny values, so a modeled branch must not have
        // zero reactance.
        const double b = 1.0 / br.X;
        const int f = br.m_fromBusIndex, t = br.m_toBusIndex;
        at(f, f) += b;
        at(t, t) += b;
        at(f, t) -= b;
        at(t, f) -= b;
    }
    for (int s = 0; s < n; ++s) {
        if (net.m_buses[static_cast<size_t>(s)].m_reference == 0) continue;
        // Clearing the column as well as the row changes no angle, because the swing's angle is 0,
        // and it keeps the matrix symmetric. An island with no reference bus would leave the
        // matrix singular.
        for (int k = 0; k < n; ++k) at(s, k) = at(k, s) = 0.0;
        at(s, s) = 1.0;
        x[static_cast<size_t>(s)] = 0.0;
    }
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r) {
            if (std::fabs(at(r, c)) > std::fabs(at(pivot, c))) pivot = r;
        }
        for (int k = 0; k < n; ++k) std::swap(at(c, k), at(pivot, k));
        std::swap(x[static_cast<size_t>(c)], x[static_cast<size_t>(pivot)]);
        for (int r = c + 1; r < n; ++r) {
            const double f = at(r, c) / at(c, c);
            if (f == 0.0) continue;
            for (int k = c; k < n; ++k) at(r, k) -= f * at(c, k);
            x[static_cast<size_t>(r)] -= f * x[static_cast<size_t>(c)];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        double s = x[static_cast<size_t>(r)];
        for (int k = r + 1; k < n; ++k) s -= at(r, k) * x[static_cast<size_t>(k)];
        x[static_cast<size_t>(r)] = s / at(r, r);
    }
    return x;
}

}  // namespace

// One unit injected at bus 2 reaches bus 1 along two paths: 1-2 with reactance 0.1, and 2-3-1 with
// 0.1 + 0.2 = 0.3. The direct path takes 0.3 / 0.4 = 0.75, shown as -0.75 because it runs against
// the direction of 1-2.
TEST(BaseGSF, FourBusShiftFactors) {
    NetworkData net;
    FourBus(net);
    Prepare(net);
    // Column c is bus index c in this network, so the checks below can use bus indices as columns.
    ASSERT_EQ(net.m_layout.m_injectionBuses, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(BuildBaseGSF(net), 0);
    ASSERT_NE(net.m_bMatrix.m_matrix, nullptr);
    EXPECT_TRUE(net.m_bMatrix.m_matrix->IsFactored());
    // Rows: 1-2, 2-3, 1-3, 3-4; columns bus 1 (swing), 2, 3, 4.
    const float expected[4][4] = {
        {0, -0.75f, -0.5f, -0.5f},
        {0, 0.25f, -0.5f, -0.5f},
        {0, -0.25f, -0.5f, -0.5f},
        {0, 0, 0, -1},
    };
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(net.m_gsf[r][static_cast<size_t>(c)], expected[r][c], 1e-6) << r << "," << c;
        }
    }
    // The area column: loads 50 at bus 2 and 150 at bus 4 -> 0.25 e2 + 0.75 e4.
    const int area = net.m_loadAreas[0].m_column;
    EXPECT_NEAR(net.m_gsf[0][static_cast<size_t>(area)], 0.25f * -0.75f + 0.75f * -0.5f, 1e-6);
    EXPECT_NEAR(net.m_gsf[3][static_cast<size_t>(area)], -0.75f, 1e-6);
    EXPECT_NEAR(net.m_busLoads[0].m_share, 0.25f, 1e-7);
    EXPECT_NEAR(net.m_busLoads[1].m_share, 0.75f, 1e-7);
}

TEST(BaseGSF, AreaWithoutLoadsSpreadsEvenlyAndTheNILAAdderLowersTheWeight) {
    NetworkData net;
    FourBus(net);
    // With no load to weight by, each of the four buses gets the same share, and the entry for 1-2
    // becomes 0.25 x -1.75 = -0.4375.
    net.m_busLoads[0].MW = 0;
    net.m_busLoads[1].MW = 0;
    Prepare(net);
    ASSERT_EQ(BuildBaseGSF(net), 0);
    const size_t area = static_cast<size_t>(net.m_loadAreas[0].m_column);
    // 1/4 at every bus of the area (the swing bus's quarter is lost to the swing).
    const float even = 0.25f * (0.0f - 0.75f - 0.5f - 0.5f);
    EXPECT_NEAR(net.m_gsf[0][area], even, 1e-6);
    EXPECT_NEAR(net.m_busLoads[0].m_share, 0.25f, 1e-7);

    NetworkData nila;
    FourBus(nila);
    // The adder comes off the load before the shares are formed: 150 - 100 = 50 matches bus 2's
    // 50, so the entry is -0.375 - 0.25 = -0.625.
    nila.m_busLoads[1].m_nilaAdder = 1.0f;  // 100 MW of the 150 MW at bus 4
    Prepare(nila);
    ASSERT_EQ(BuildBaseGSF(nila), 0);
    // Weights 50 and 50.
    EXPECT_NEAR(nila.m_gsf[0][static_cast<size_t>(nila.m_loadAreas[0].m_column)], 0.5f * -0.75f + 0.5f * -0.5f, 1e-6);
}

TEST(BaseGSF, DCLineAndPhaseShifterColumns) {
    NetworkData net;
    FourBus(net);
    const int dc = AddBranch(net, 2, 4, 0.1f);
    net.m_branches[static_cast<size_t>(dc)].m_type = kBranchDCLine;
    DCLine line;
    line.m_branchIndex = dc;
    net.m_dcLines.push_back(line);
    const int ps = AddBranch(net, 2, 3, 0.1f, true, "P");
    net.m_branches[static_cast<size_t>(ps)].m_type = kBranchPhaseShifter;
    PhaseShifter shifter;
    shifter.m_branchIndex = ps;
    net.m_phaseShifters.push_back(shifter);
    Prepare(net);
    ASSERT_EQ(BuildBaseGSF(net), 0);
    const size_t dcColumn = static_cast<size_t>(net.m_dcLines[0].m_column);
    const size_t psColumn = static_cast<size_t>(net.m_phaseShifters[0].m_column);
    const int dcRow = net.m_branches[static_cast<size_t>(dc)].m_gsfRow;
    const int psRow = net.m_branches[static_cast<size_t>(ps)].m_gsfRow;
    EXPECT_EQ(net.m_gsf[dcRow][dcColumn], 1.0f);
    // The DC line's own row is 0 in every bus column.
    for (int c = 0; c < net.m_layout.InjectionColumns(); ++c) EXPECT_EQ(net.m_gsf[dcRow][static_cast<size_t>(c)], 0.0f);
    // The DC transfer is -1 at bus 2 and +1 at bus 4: the column is GSF(4) - GSF(2).
    for (int r = 0; r < net.m_layout.BranchRows(); ++r) {
        // The difference below would give 0 - 0 = 0 on the DC line's own row, where the entry is 1
        // because the whole transfer runs over the line.
        if (r == dcRow) continue;
        EXPECT_NEAR(net.m_gsf[r][dcColumn], net.m_gsf[r][3] - net.m_gsf[r][1], 1e-6) << r;
    }
    // Phase shifter: +1 at bus 2, -1 at bus 3, and its own row less 1.
    for (int r = 0; r < net.m_layout.BranchRows(); ++r) {
        // The shift is modelled as a pair of injections at the shifter's ends. That unit is not
        // real flow through the network, so the shifter's own row takes it off again.
        const float expected = net.m_gsf[r][1] - net.m_gsf[r][2] - (r == psRow ? 1.0f : 0.0f);
        EXPECT_NEAR(net.m_gsf[r][psColumn], expected, 1e-6) << r;
    }
}

TEST(BaseGSF, NewIslandRebuildsTheTopologyAndTheBuildSucceeds) {
    struct Case {
        const char* name;
        bool radialPair;  // bus 4-5 pair floats (numerically singular) rather than bus 4 alone
    };
    // Bus 4 alone leaves an empty row. The 4-5 pair leaves the block 5, -5, -5, 5, whose second
    // pivot vanishes only during elimination: 5 - 5 x 5 / 5 = 0. Both must lead to the rebuild.
    for (const Case c : {Case{"one bus", false}, Case{"two-bus island", true}}) {
        LogCapture log;
        NetworkData net;
        FourBus(net);
        if (c.radialPair) {
            AddBus(net, 5);
            AddBranch(net, 4, 5, 0.2f);
        }
        Prepare(net);
        ASSERT_EQ(net.m_sysTopo.IslandCount(), 1);
        net.m_branches[3].m_availableThisHour = 0;  // 3-4 out after the topology was built
        ASSERT_EQ(BuildBaseGSF(net), 0) << c.name;
        EXPECT_TRUE(log.Contains("Error: New island was found. Re-build topo for system")) << c.name;
        EXPECT_EQ(net.m_sysTopo.IslandCount(), 2) << c.name;
        EXPECT_EQ(net.m_buses[3].m_recordedReference, 1) << c.name;
        EXPECT_EQ(net.m_buses[3].m_recordedIslandId, 3) << c.name;
        // Branch 3-4 is out: its row is 0; bus 4 no longer moves 1-2.
        for (int col = 0; col < 4; ++col) EXPECT_EQ(net.m_gsf[3][static_cast<size_t>(col)], 0.0f) << c.name;
        // Bus 4 is now the reference of its own island, so an injection there is balanced on the
        // spot and moves nothing elsewhere.
        EXPECT_EQ(net.m_gsf[0][3], 0.0f) << c.name;
        // Branch 3-4 was radial, so losing it leaves bus 2's split of 0.75 and 0.25 unchanged.
        EXPECT_NEAR(net.m_gsf[0][1], -0.75f, 1e-6) << c.name;
    }
}

TEST(BaseGSF, SameTableForOneAndFourThreads) {
    NetworkData one, four;
    MeshedNetwork(one, 150, 230, 7);
    MeshedNetwork(four, 150, 230, 7);
    one.m_params.m_threadCount = 1;
    four.m_params.m_threadCount = 4;
    Prepare(one);
    Prepare(four);
    ASSERT_GT(one.m_layout.InjectionColumns(), 100);  // several batches
    ASSERT_EQ(BuildBaseGSF(one), 0);
    ASSERT_EQ(BuildBaseGSF(four), 0);
    for (int r = 0; r < one.m_gsf.RowCount(); ++r) {
        const auto& a = one.m_gsf[r];
        const auto& b = four.m_gsf[r];
        ASSERT_EQ(a.size(), b.size());
        // Compares bits, with no tolerance, so even a last-digit rounding difference between
        // thread counts fails. The size check must come first, since memcmp reads the same length
        // from both rows.
        ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "row " << r;
    }
}

TEST(BaseGSF, AgreesWithADenseSolveAndReproducesDCFlows) {
    NetworkData net;
    MeshedNetwork(net, 40, 70, 11);
    Prepare(net);
    ASSERT_EQ(BuildBaseGSF(net), 0);
    const int n = static_cast<int>(net.m_buses.size());
    // Dense cross-check of every column.
    for (int c = 0; c < net.m_layout.InjectionColumns(); ++c) {
        std::vector<double> p(static_cast<size_t>(n), 0.0);
        // The swing balances this unit. For the swing's own column DenseAngles clears the
        // injection, so the expected flows are 0.
        p[static_cast<size_t>(net.m_layout.m_injectionBuses[static_cast<size_t>(c)])] = 1.0;
        const std::vector<double> theta = DenseAngles(net, p);
        for (int r = 0; r < net.m_layout.BranchRows(); ++r) {
            const Branch& br = net.m_branches[static_cast<size_t>(net.m_layout.m_gsfBranches[static_cast<size_t>(r)])];
            const double expected = (theta[static_cast<size_t>(br.m_fromBusIndex)] - theta[static_cast<size_t>(br.m_toBusIndex)]) / br.X;
            ASSERT_NEAR(net.m_gsf[r][static_cast<size_t>(c)], expected, 1e-5) << r << "," << c;
        }
    }
    // Shift factors times injections give the DC flows of a balanced injection.
    std::vector<double> p(static_cast<size_t>(n), 0.0);
    double sum = 0;
    for (int j = 1; j < n; ++j) {
        // The sine gives repeatable values of both signs, such as 0.99 for j = 1 and -0.26 for j =
        // 2. Bus index 0 then takes minus their sum, so the total is 0.
        p[static_cast<size_t>(j)] = std::sin(j * 1.7);
        sum += p[static_cast<size_t>(j)];
    }
    p[0] = -sum;
    const std::vector<double> theta = DenseAngles(net, p);
    for (int r = 0; r < net.m_layout.BranchRows(); ++r) {
        const Branch& br = net.m_branches[static_cast<size_t>(net.m_layout.m_gsfBranches[static_cast<size_t>(r)])];
        const double flow = (theta[static_cast<size_t>(br.m_fromBusIndex)] - theta[static_cast<size_t>(br.m_toBusIndex)]) / br.X;
        double viaGSF = 0;
        for (int j = 0; j < n; ++j) {
            // Looks the column up through the bus, so the sum does not depend on columns following
            // bus order.
            viaGSF += net.m_gsf[r][static_cast<size_t>(net.m_buses[static_cast<size_t>(j)].m_injectionColumn)] * p[static_cast<size_t>(j)];
        }
        EXPECT_NEAR(viaGSF, flow, 1e-4) << r;
    }
}

TEST(BaseGSF, DistributedReferenceGivesTheSwingAColumn) {
    NetworkData net;
    FourBus(net);
    net.m_params.m_useLossModel = true;
    net.m_params.m_distributedReference = true;
    // The weights are divided by their sum, giving 1/4 and 3/4.
    net.m_distributedReference = {{0, 1.0f}, {3, 3.0f}};  // bus 1 weight 1, bus 4 weight 3
    Prepare(net);
    ASSERT_EQ(BuildBaseGSF(net), 0);
    // Column k = e_k - 0.25 e1 - 0.75 e4: the swing's part is lost, so bus 1's
    // column is -0.75 x (bus 4's plain column), bus 2's is GSF(2) - 0.75 GSF(4).
    const float plain4[4] = {-0.5f, -0.5f, -0.5f, -1.0f};
    const float plain2[4] = {-0.75f, 0.25f, -0.25f, 0.0f};
    for (int r = 0; r < 4; ++r) {
        // On 3-4 this is -0.75 x -1 = 0.75: of one unit injected at bus 1, three quarters is taken
        // out at bus 4. Bus 1's column times 0.25 plus bus 4's times 0.75 must cancel, since
        // injecting by the reference weights moves nothing.
        EXPECT_NEAR(net.m_gsf[r][0], -0.75f * plain4[r], 1e-6) << r;
        EXPECT_NEAR(net.m_gsf[r][1], plain2[r] - 0.75f * plain4[r], 1e-6) << r;
        EXPECT_NEAR(net.m_gsf[r][3], 0.25f * plain4[r], 1e-6) << r;
    }
}
