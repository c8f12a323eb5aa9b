/*
 * Stamps susceptance matrices for small networks and checks the entries against sums of 1/X worked
 * out by hand. Each test fills a NetworkData, runs m_sysTopo.Initialize, builds the matrix and
 * reads or factors it. A branch changed after Initialize leaves the topology stale, which the last
 * test relies on. Matrix rows and columns count from 1, the bus and branch vectors from 0.
 */
#include "NetworkTestUtil.h"
#include "engine/sparse/SparseMatrix.h"

using namespace nettest;

namespace {

double Entry(SparseMatrix& m, int r, int c) { return *m.GetElement(r, c); }

}  // namespace

TEST(BMatrix, FourBusMatrixHasIdentitySwingRowAndSymmetricStamps) {
    NetworkData net;
    FourBus(net);
    net.m_sysTopo.Initialize(net);
    std::unique_ptr<SparseMatrix> b;
    ASSERT_EQ(BuildBMatrix(net, b, false, true), 0);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->IsFactored());
    // 4 diagonals + the two pairs 2-3 and 3-4; nothing in the swing row or column.
    EXPECT_EQ(b->ElementCount(), 8);
    // An off-diagonal is minus 1/X and a diagonal sums its bus's branches, those to swing bus 1
    // included: bus 3 has 10 from 2-3, 5 from 1-3 and 10 from 3-4, giving 25.
    const double expected[4][4] = {{1, 0, 0, 0}, {0, 20, -10, 0}, {0, -10, 25, -10}, {0, 0, -10, 10}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (expected[r][c] != 0) {
                EXPECT_NEAR(Entry(*b, r + 1, c + 1), expected[r][c], 1e-5) << r << "," << c;
            }
        }
    }
    ASSERT_EQ(b->Factor(), kSparseOkay);
}

TEST(BMatrix, SmallReactancesAreStampedAsOneMillionAndReportedOnlyWhenAsked) {
    struct Case {
        const char* name;
        float x;
        int runMode;
        bool firstHour;
        bool report;
        double expectedB;
        bool expectWarning;
    };
    // The warning needs the report flag, a magnitude below 1e-6, and either the first hour or run
    // mode 2. A tiny value loses its sign, so -5e-7 stamps +1e6, while -0.02 stamps 1 / -0.02 =
    // -50.
    const Case cases[] = {
        {"zero, first hour", 0.0f, 0, true, true, 1e6, true},
        {"-5e-7, first hour", -5e-7f, 0, true, true, 1e6, true},
        {"zero, later hour", 0.0f, 0, false, true, 1e6, false},
        {"zero, loss pre-processing", 0.0f, 2, false, true, 1e6, true},
        {"zero, report flag off", 0.0f, 0, true, false, 1e6, false},
        {"-0.02 is used as it is", -0.02f, 0, true, true, -50.0, false},
    };
    for (const Case& c : cases) {
        LogCapture log;
        NetworkData net;
        AddArea(net, "A", "R");
        AddBus(net, 1, 3);
        AddBus(net, 2);
        AddBus(net, 3);
        AddBranch(net, 2, 3, 0.1f);
        AddBranch(net, 1, 2, 0.1f);
        // Stored as the reader would (SetReactance) and also raw, as the matrix
        // builder must handle either.
        const int small = AddBranch(net, 2, 3, 1.0f, true, "Z");
        net.m_branches[static_cast<size_t>(small)].X = c.x;
        net.m_params.m_runMode = c.runMode;
        net.m_params.m_firstHourOfStudy = c.firstHour;
        net.m_sysTopo.Initialize(net);
        std::unique_ptr<SparseMatrix> b;
        ASSERT_EQ(BuildBMatrix(net, b, true, c.report), 0) << c.name;
        // The parallel 0.1 branch adds 10, so the entry is -10 - 1e6 for a tiny reactance and -10
        // + 50 = 40 for -0.02.
        EXPECT_NEAR(Entry(*b, 2, 3), -10.0 - c.expectedB, 1e-5) << c.name;
        EXPECT_NEAR(Entry(*b, 3, 3), 10.0 + c.expectedB, 1e-5) << c.name;
        const std::string warning = "Warning: Line reactance less than tolerance value: From Bus 2 To Bus 3 CKT Z";
        EXPECT_EQ(log.Contains(warning), c.expectWarning) << c.name;
    }
    // The reader's rule: magnitudes below 1e-6 are stored as 1e-6 (and are then
    // still stamped as 1e6).
    Branch br;
    br.SetReactance(-5e-7f);
    // The replacement is positive whatever the sign was, and the saved copy takes it too, not the
    // raw input.
    EXPECT_EQ(br.X, 1e-6f);
    EXPECT_EQ(br.m_savedReactance, 1e-6f);
    // Compared in double precision: -1e-6f lies just inside the bound.
    br.SetReactance(-1e-6f);
    EXPECT_EQ(br.X, 1e-6f);
    br.SetReactance(-2e-6f);
    EXPECT_EQ(br.X, -2e-6f);
}

TEST(BMatrix, LeftOutBranchesParallelsAndBothEndsSwing) {
    NetworkData net;
    AddArea(net, "A", "R");
    AddBus(net, 1, 3);
    AddBus(net, 2);
    AddBus(net, 3);
    AddBus(net, 4);
    AddBranch(net, 1, 2, 0.1f, true, "1");
    AddBranch(net, 1, 2, 0.1f, true, "2");   // parallel: adds up
    AddBranch(net, 2, 3, 0.5f);
    const int dc = AddBranch(net, 2, 3, 0.01f, true, "D");
    net.m_branches[static_cast<size_t>(dc)].m_type = kBranchDCLine;
    const int off = AddBranch(net, 2, 3, 0.01f, true, "O");
    net.m_branches[static_cast<size_t>(off)].m_availableThisHour = 0;
    const int tripped = AddBranch(net, 2, 3, 0.01f, true, "T");
    net.m_branches[static_cast<size_t>(tripped)].m_trippedByContingency = 1;
    AddBranch(net, 1, 4, 0.25f);
    net.m_sysTopo.Initialize(net);
    // Without this mark entry (4,4) would be 1 / 0.25 = 4; a swing row must stay identity, so 1-4
    // adds nothing.
    net.m_buses[3].m_reference = 1;  // bus 4 a swing too: 1-4 joins two swing buses

    std::unique_ptr<SparseMatrix> base;
    ASSERT_EQ(BuildBMatrix(net, base, true, false), 0);
    // Two 1-2 branches at 10 each, 2-3 at 2 and the tripped branch at 100. The DC line and the
    // unavailable branch would each add another 100.
    EXPECT_NEAR(Entry(*base, 2, 2), 20 + 2 + 100, 1e-5);  // the tripped branch counts in the base matrix
    EXPECT_NEAR(Entry(*base, 2, 3), -2 - 100, 1e-5);
    EXPECT_EQ(Entry(*base, 4, 4), 1.0);
    EXPECT_EQ(Entry(*base, 1, 1), 1.0);

    std::unique_ptr<SparseMatrix> cont;
    ASSERT_EQ(BuildContBMatrix(net, cont, true), 0);
    // The contingency build drops the tripped branch, so 122 becomes 22.
    EXPECT_NEAR(Entry(*cont, 2, 2), 22, 1e-5);
    EXPECT_NEAR(Entry(*cont, 2, 3), -2, 1e-5);
    EXPECT_NEAR(Entry(*cont, 3, 3), 2, 1e-5);
    EXPECT_EQ(Entry(*cont, 1, 2), 0.0);
    EXPECT_EQ(Entry(*cont, 1, 1), 1.0);
    EXPECT_EQ(Entry(*cont, 4, 4), 1.0);
}

TEST(BMatrix, StaleTopologyMakesTheFactorisationFail) {
    LogCapture log;
    NetworkData net;
    FourBus(net);
    net.m_sysTopo.Initialize(net);
    // Initialize ran with 3-4 in service, so bus 4 was not made a reference. Its row now gets no
    // stamps and the matrix is singular.
    net.m_branches[3].m_availableThisHour = 0;  // bus 4 loses its only branch
    std::unique_ptr<SparseMatrix> b;
    EXPECT_EQ(BuildBMatrix(net, b, true, false), 1);
    EXPECT_NE(b, nullptr);  // the caller destroys it
    EXPECT_TRUE(log.Contains("Error: Error in factorizing Jacobian matrix."));
}
