#include <algorithm>
#include <cmath>

#include "NetworkTestUtil.h"
#include "engine/network/ContingencyGSF.h"

using namespace nettest;

namespace {

// Bus columns 2, 3, 4 of a check line's row.
std::vector<float> BusColumns(const NetworkData& net, const ContingencyCheckLine& line) {
    const std::vector<float>& row = net.m_gsf[line.m_gsfRow];
    return {row[1], row[2], row[3]};
}

void ExpectRow(const std::vector<float>& actual, std::vector<float> expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << " column " << i;
}

}  // namespace

TEST(DenseMatrix, InverseProductAndConditioning) {
    DenseMatrix x;
    EXPECT_EQ(InvertDenseMatrix({{4, 7}, {2, 6}}, x), 0);
    EXPECT_NEAR(x[0][0], 0.6, 1e-12);
    EXPECT_NEAR(x[0][1], -0.7, 1e-12);
    EXPECT_NEAR(x[1][0], -0.2, 1e-12);
    EXPECT_EQ(InvertDenseMatrix({{1, 2}, {2, 4}}, x), kDenseSingular);
    EXPECT_EQ(InvertDenseMatrix({{0}}, x), kDenseSingular);
    EXPECT_EQ(InvertDenseMatrix({{1, 2}, {3}}, x), 1);
    DenseMatrix c;
    EXPECT_EQ(MultiplyDenseMatrices({{1, 2}}, {{3}, {4}}, c), 0);
    EXPECT_EQ(c, (DenseMatrix{{11}}));
    EXPECT_EQ(MultiplyDenseMatrices({{1, 2}}, {{3}}, c), 1);
    EXPECT_TRUE(IsIllConditioned({{1, 10000.5}}));
    EXPECT_FALSE(IsIllConditioned({{-10000.0}}));
}

TEST(ContingencyGSF, FourBusOutagesSingleDoubleAndRadial) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net);
    AddContingency(net, "Trip 1-3", {k13}, {k12, k23});
    AddContingency(net, "Trip 1-2 and 2-3", {k12, k23}, {k13});
    AddContingency(net, "Trip 3-4", {k34}, {k12});
    net.m_params.m_param9008 = 1;
    Build(net, dir.Path());
    EXPECT_TRUE(log.Contains("Contingency name: Trip 1-3 Checkline name: 1_2_1 Outageline name: 1_3_1 LODF1: 1\n"));
    // The single outage: LODF of 1-2 for 1-3 is 1, every injection goes through 1-2.
    const Contingency& single = net.m_contingencies[0];
    ExpectRow(BusColumns(net, single.m_checkLines[0]), {-1, -1, -1}, "1-2 after 1-3");
    ExpectRow(BusColumns(net, single.m_checkLines[1]), {0, -1, -1}, "2-3 after 1-3");
    // Bus 2 cut off by the double outage: its column is 0, the rest flows on 1-3.
    ExpectRow(BusColumns(net, net.m_contingencies[1].m_checkLines[0]), {0, -1, -1}, "1-3 after 1-2 and 2-3");
    // Radial 3-4: bus 4 cut off; the area column loses bus 4's share.
    const ContingencyCheckLine& radial = net.m_contingencies[2].m_checkLines[0];
    ExpectRow(BusColumns(net, radial), {-0.75f, -0.5f, 0}, "1-2 after 3-4");
    // Rows follow the table's numbering: branch rows, then check lines in order.
    EXPECT_EQ(single.m_checkLines[0].m_gsfRow, 4);
    EXPECT_EQ(radial.m_gsfRow, 7);
    EXPECT_EQ(net.m_gsf.RowCount(), 8);
}

// An island whose topology cannot be prepared stops the rows at that
// contingency: one error line, nothing of the later contingencies.
TEST(ContingencyGSF, UnpreparedIslandStopsTheBuildAtItsContingency) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net);
    AddContingency(net, "Trip 3-4", {k34}, {k12});
    AddContingency(net, "Trip 1-3", {k13}, {k12});
    Build(net, dir.Path());
    net.m_params.m_param9008 = 1;
    net.m_buses[static_cast<size_t>(net.m_branches[k34].m_fromBusIndex)].m_islandId = 999;
    const size_t before = log.Text().size();
    EXPECT_EQ(BuildContGSF(net), 1);
    const std::string rebuild = log.Text().substr(before);
    const std::string message = "Error in setting up the topo elements - Using New Method.";
    const size_t first = rebuild.find(message);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(rebuild.find(message, first + 1), std::string::npos) << rebuild;
    EXPECT_EQ(rebuild.find("Contingency name: Trip 1-3"), std::string::npos) << rebuild;
}

TEST(ContingencyGSF, CutOffAreaShareIsMovedOnceAndInLaterContingencies) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net, {{2, 30.0f}, {4, 10.0f}});
    AddContingency(net, "Trip 3-4", {k34}, {k12});
    AddContingency(net, "Trip 3-4 again", {k34}, {k12, k23});
    AddContingency(net, "Trip 1-3 and 3-4", {k13, k34}, {k12});
    Build(net, dir.Path());
    const int area = net.m_loadAreas[0].m_column;
    EXPECT_NEAR(net.m_gsf[0][static_cast<size_t>(area)], -0.6875f, 1e-6);
    for (int c = 0; c < 3; ++c) {
        const ContingencyCheckLine& line = net.m_contingencies[static_cast<size_t>(c)].m_checkLines[0];
        EXPECT_NEAR(net.m_gsf[line.m_gsfRow][static_cast<size_t>(area)], c == 2 ? -0.75f : -0.5625f, 1e-6) << c;
        EXPECT_NEAR(net.m_gsf[line.m_gsfRow][3], 0.0f, 1e-7) << c;
    }
}

TEST(ContingencyGSF, IllConditionedInverseTakesTheIslandingPath) {
    // Two buses joined by two parallel branches, one 20000 times weaker: losing
    // the strong one leaves I - A with an inverse near 20000, treated as a split.
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    AddArea(net, "North", "Region1");
    AddBus(net, 1, 3);
    AddBus(net, 2, 1);
    for (NetworkBus& bus : net.m_buses) bus.m_priceMonitored = 1;
    AddBranch(net, 1, 2, 0.0001f);
    AddBranch(net, 1, 2, 2.0f, true, "2");
    AddContingency(net, "Strong one", {0}, {1});
    Build(net, dir.Path());
    const ContingencyCheckLine& line = net.m_contingencies[0].m_checkLines[0];
    // The islanding treatment copies the base row: the weak branch keeps its tiny factor.
    EXPECT_NEAR(net.m_gsf[line.m_gsfRow][1], net.m_gsf[1][1], 1e-9);
    EXPECT_LT(std::fabs(net.m_gsf[line.m_gsfRow][1]), 0.001f);
}

TEST(ContingencyGSF, ScreeningKeepsDistinctLargeFactorsAndNumbersRowsInOrder) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net);
    net.m_params.m_screenContingencies = true;
    net.m_params.m_odfTolerance = 0.01f;
    // 1-2 and 2-3 both have |LODF| 1 for 1-3: only the first stays; 3-4 has 0.
    AddContingency(net, "Trip 1-3", {k13}, {k12, k23, k34});
    // Radial: every check line of a splitting single outage is screened out.
    AddContingency(net, "Trip 3-4", {k34}, {k12});
    AddContingency(net, "Trip 1-2", {k12}, {k13});
    Build(net, dir.Path());
    ASSERT_EQ(net.m_contingencies[0].m_checkLines.size(), 1u);
    EXPECT_EQ(net.m_contingencies[0].m_checkLineIds, (std::vector<int>{1}));
    EXPECT_TRUE(net.m_contingencies[1].m_checkLines.empty());
    ASSERT_EQ(net.m_contingencies[2].m_checkLines.size(), 1u);
    EXPECT_EQ(net.m_contingencies[0].m_checkLines[0].m_gsfRow, 4);
    EXPECT_EQ(net.m_contingencies[2].m_checkLines[0].m_gsfRow, 5);
    EXPECT_EQ(net.m_layout.m_selectedCheckLines, 2);
    EXPECT_EQ(net.m_gsf.RowCount(), 6);
    EXPECT_FALSE(net.m_params.m_screenContingencies);

    // The written GSF.bin holds the screened rows and loads back into the same table.
    NetworkData again;
    FourBus(again);
    again.m_params.m_caseFolder = dir.Path();
    AddContingency(again, "Trip 1-3", {k13}, {k12});
    AddContingency(again, "Trip 3-4", {k34}, {});
    AddContingency(again, "Trip 1-2", {k12}, {k13});
    again.m_sysTopo.Initialize(again);
    PrepareMonitoredElements(again, false, false);
    PrepareInjectionBuses(again, false);
    ASSERT_EQ(BuildGSF(again, 0), 0);
    EXPECT_TRUE(log.Contains("GSF is loaded successfully from stored binary file."));
    EXPECT_EQ(again.m_gsf, net.m_gsf);
}

TEST(ContingencyGSF, SameTablesAtAnyThreadCountAndOnRebuild) {
    LogCapture log;
    TempCaseFolder dir;
    auto make = [&dir](NetworkData& net, int threads) {
        MeshedNetwork(net, 40, 70, 7);
        for (int b = 0; b < 70; ++b) {
            std::vector<int> checked;
            for (int c = 0; c < 70; c += 9) {
                if (c != b) checked.push_back(c);
            }
            std::vector<int> tripped = {b};
            if (b % 10 == 3) tripped.push_back((b + 1) % 70);
            AddContingency(net, "C" + std::to_string(b), tripped, checked);
        }
        net.m_params.m_screenContingencies = true;
        Build(net, dir.Path(), threads);
    };
    NetworkData one, many;
    make(one, 1);
    make(many, 8);
    EXPECT_EQ(one.m_gsf, many.m_gsf);
    for (size_t c = 0; c < one.m_contingencies.size(); ++c) {
        EXPECT_EQ(one.m_contingencies[c].m_checkLineIds, many.m_contingencies[c].m_checkLineIds) << c;
    }
    // The hourly rebuild writes the same rows in place.
    const GSFMatrix before = many.m_gsf;
    ASSERT_EQ(BuildGSF(many, 1), 0);
    EXPECT_EQ(many.m_gsf, before);
}

TEST(ContingencyGSF, BusLoadDistributionsGetTheirOwnAreaColumns) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net);
    net.m_params.m_busLoadDistribution = true;
    BusLoadDistribution atFour;
    atFour.m_name = "Night";
    atFour.m_busLoad = {{4, 80.0f}};
    BusLoadDistribution base;
    base.m_name = "BASE";
    net.m_loadDistributions = {atFour, base};
    AddContingency(net, "Trip 1-3", {k13}, {k12});
    Build(net, dir.Path());
    const auto& own = net.m_loadDistributions[0].m_gsfRows;
    ASSERT_EQ(own.size(), static_cast<size_t>(net.m_gsf.RowCount()));
    const float expected[4] = {-0.5f, -0.5f, -0.5f, -1.0f};
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(own[static_cast<size_t>(r)][0], expected[r], 1e-6) << r;
    const int area = net.m_loadAreas[0].m_column;
    for (int r = 0; r < net.m_gsf.RowCount(); ++r) {
        EXPECT_EQ(net.m_loadDistributions[1].m_gsfRows[static_cast<size_t>(r)][0], net.m_gsf[r][static_cast<size_t>(area)]) << r;
    }
}

TEST(ContingencyGSF, BranchGroupsExpandWithoutTrippedMembers) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net);
    BranchGroup group;
    group.m_groupID = 5;
    group.m_members = {k12, k13, k23};
    net.m_branchGroups[5] = group;
    const int c = AddContingency(net, "Trip 1-3", {k13}, {});
    ContingencyCheckLine line;
    line.m_elementIndex = 0;
    line.m_selected = 1;
    line.CheckLineType = kCheckLineBranch;
    net.m_contingencies[static_cast<size_t>(c)].m_checkLines = {line, line};
    net.m_contingencies[static_cast<size_t>(c)].m_checkLineIds = {-5, -9};
    Build(net, dir.Path());
    EXPECT_EQ(net.m_contingencies[0].m_checkLineIds, (std::vector<int>{1, 2}));
    EXPECT_TRUE(log.Contains("Error to find branch group: - 9"));
}

// Only a branch check line names a branch: an interface check line whose
// interface id equals a tripped branch's id stays while the groups expand.
TEST(ContingencyGSF, InterfaceCheckLineWithABranchsIdSurvivesTheGroupExpansion) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net);
    BranchGroup group;
    group.m_groupID = 5;
    group.m_members = {k12, k13};
    net.m_branchGroups[5] = group;
    NetworkInterface itf;
    itf.ID = net.m_branches[k13].BranchID;  // 3, the id of the tripped 1-3
    itf.Name = "Path 2-3";
    itf.m_members = {{k23, 1.0f, 1.0f}};
    net.m_interfaces.push_back(itf);
    const int c = AddContingency(net, "Trip 1-3", {k13}, {});
    ContingencyCheckLine group5;
    group5.m_selected = 1;
    group5.CheckLineType = kCheckLineBranch;
    ContingencyCheckLine path = group5;
    path.CheckLineType = kCheckLineInterface;
    path.m_elementIndex = 0;
    ContingencyCheckLine tripped = group5;  // the tripped branch by its own id: dropped
    tripped.m_elementIndex = k13;
    net.m_contingencies[static_cast<size_t>(c)].m_checkLines = {group5, path, tripped};
    net.m_contingencies[static_cast<size_t>(c)].m_checkLineIds = {-5, 3, 3};
    Build(net, dir.Path());
    const Contingency& cont = net.m_contingencies[0];
    EXPECT_EQ(cont.m_checkLineIds, (std::vector<int>{1, 3}));
    ASSERT_EQ(cont.m_checkLines.size(), 2u);
    EXPECT_EQ(cont.m_checkLines[1].CheckLineType, kCheckLineInterface);
    ExpectRow(BusColumns(net, cont.m_checkLines[1]), {0, -1, -1}, "2-3 after 1-3 as an interface");
}

TEST(ContingencyGSF, UnitOutageWithoutTrippedBranchesKeepsItsLargeFactorsUnderScreening) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net);
    net.m_params.m_screenContingencies = true;
    // The unit at bus 4 is replaced from bus 3: only 3-4 sees the change.
    const int c = AddContingency(net, "Unit at 4", {}, {k12, k34, k23});
    Contingency& cont = net.m_contingencies[static_cast<size_t>(c)];
    cont.m_outagedUnitIndex = {0};
    cont.m_outagedUnitKind = {1};
    cont.m_outagedUnitValue = {10};
    cont.m_outagedUnitBus = {3};
    cont.m_substituteBuses = {2};
    cont.m_substituteWeights = {1.0f};
    AddContingency(net, "Trip 1-3", {k13}, {k12});
    Build(net, dir.Path());
    const Contingency& unit = net.m_contingencies[0];
    ASSERT_EQ(unit.m_checkLines.size(), 1u);
    EXPECT_EQ(unit.m_checkLineIds, (std::vector<int>{4}));
    EXPECT_EQ(unit.m_checkLines[0].m_gsfRow, 4);
    EXPECT_NEAR(unit.m_unitOutageFactors[0][0], 0.0f, 1e-7);
    EXPECT_EQ(net.m_contingencies[1].m_checkLines[0].m_gsfRow, 5);
    EXPECT_EQ(net.m_gsf.RowCount(), 6);
    // The kept row is the base row of 3-4.
    EXPECT_EQ(net.m_gsf[4], net.m_gsf[3]);
}

namespace {

// An interface of the given (branch index, direction, coefficient) members.
int AddInterface(NetworkData& net, const std::string& name, std::vector<InterfaceMember> members) {
    NetworkInterface itf;
    itf.ID = static_cast<int>(net.m_interfaces.size()) + 1;
    itf.Name = name;
    itf.m_members = std::move(members);
    net.m_interfaces.push_back(itf);
    return static_cast<int>(net.m_interfaces.size()) - 1;
}

void AddInterfaceCheckLine(NetworkData& net, int contingency, int itf) {
    ContingencyCheckLine line;
    line.m_elementIndex = itf;
    line.m_selected = 1;
    line.CheckLineType = kCheckLineInterface;
    line.Rating = -1.0f;
    Contingency& cont = net.m_contingencies[static_cast<size_t>(contingency)];
    cont.m_checkLines.push_back(line);
    cont.m_checkLineIds.push_back(net.m_interfaces[static_cast<size_t>(itf)].ID);
}

}  // namespace

// An interface that holds a tripped branch: after the outage that member
// carries nothing, so the interface's row is the sum of its other members'
// post-outage rows. On the four-bus network the loss of 1-3 sends all of bus
// 1's export over 1-2 (row -1 at buses 2, 3, 4), and 2-3 then carries
// everything bound for buses 3 and 4 (row 0, -1, -1).
TEST(ContingencyGSF, TrippedInterfaceMemberCarriesNothingAfterTheOutage) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net);
    // Everything bus 1 sends out: the same -1 before and after the outage.
    const int out = AddInterface(net, "Out of 1", {{k12, 1.0f, 1.0f}, {k13, 1.0f, 1.0f}});
    // A weighted one: 2-3 against its direction twice, half of the tripped 1-3.
    const int weighted = AddInterface(net, "Weighted", {{k23, -1.0f, 2.0f}, {k13, 1.0f, 0.5f}});
    // Only the tripped branch, listed twice: nothing at all is left.
    const int gone = AddInterface(net, "Gone", {{k13, 1.0f, 1.0f}, {k13, -1.0f, 3.0f}});
    // Without a tripped member the factors are those of K (I - A)^-1 unchanged.
    const int untouched = AddInterface(net, "Untouched", {{k23, 1.0f, 1.0f}});
    // The tripped branch as a branch check line of its own contingency.
    const int c = AddContingency(net, "Trip 1-3", {k13}, {k13, k12});
    for (int itf : {out, weighted, gone, untouched}) AddInterfaceCheckLine(net, c, itf);
    // With the radial 3-4 lost too (one outage at a time, bus 4 cut off): bus
    // 1's export is still all on 1-2, which no longer reaches bus 4.
    const int both = AddContingency(net, "Trip 1-3 and 3-4", {k13, k34}, {});
    AddInterfaceCheckLine(net, both, out);
    net.m_params.m_param9008 = 1;
    Build(net, dir.Path());
    ExpectRow(BusColumns(net, net.m_contingencies[1].m_checkLines[0]), {-1, -1, 0}, "export after 1-3 and 3-4");
    const Contingency& cont = net.m_contingencies[0];
    ASSERT_EQ(cont.m_checkLines.size(), 6u);
    const struct {
        size_t line;
        std::vector<float> expected;
        const char* what;
    } cases[] = {
        {0, {0, 0, 0}, "tripped 1-3 itself"},
        {1, {-1, -1, -1}, "1-2 after 1-3"},
        {2, {-1, -1, -1}, "interface of bus 1's export"},
        {3, {0, 2, 2}, "-2 x (2-3 after 1-3)"},
        {4, {0, 0, 0}, "interface of the tripped branch only"},
        {5, {0, -1, -1}, "2-3 after 1-3 as an interface"},
    };
    for (const auto& tc : cases) ExpectRow(BusColumns(net, cont.m_checkLines[tc.line]), tc.expected, tc.what);
    // The whole row, area column included, of the export interface is its base row.
    const std::vector<float>& base = net.m_gsf[net.m_interfaces[static_cast<size_t>(out)].m_gsfRow];
    const std::vector<float>& after = net.m_gsf[cont.m_checkLines[2].m_gsfRow];
    ASSERT_EQ(after.size(), base.size());
    for (size_t col = 0; col < base.size(); ++col) EXPECT_NEAR(after[col], base[col], 1e-6) << col;
    // The trace shows the factors used: -1 for the tripped branch, 0 for the
    // export interface, the plain 1 / (1 - 0.5) x 1 for 2-3 as before.
    EXPECT_TRUE(log.Contains("Checkline name: 1_3_1 Outageline name: 1_3_1 LODF1: -1\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Check interface name: Out of 1 Outageline name: 1_3_1 LODF1: 0\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Check interface name: Untouched Outageline name: 1_3_1 LODF1: 1\n")) << log.Text();
}

// On a meshed network, the post-outage rows of interfaces holding tripped
// branches (one or two tripped, none cutting the network) equal the weighted
// base rows of their remaining members in the same network built without the
// tripped branches.
TEST(ContingencyGSF, InterfaceRowsMatchTheNetworkWithoutTheTrippedBranches) {
    LogCapture log;
    TempCaseFolder dir;
    constexpr int kBuses = 24, kBranches = 44;
    // Branches from kBuses - 1 on close loops of the spanning tree: losing
    // two of them never cuts a bus off.
    const std::vector<std::vector<int>> outages = {{30}, {kBuses - 1}, {35, 40}, {kBuses, kBuses + 1}};
    auto interfaceOf = [](const std::vector<int>& tripped) {
        std::vector<InterfaceMember> members;
        for (int b : tripped) members.push_back({b, 1.0f, 1.0f});
        members.push_back({3, 1.0f, 0.5f});
        members.push_back({kBuses + 5, -1.0f, 1.0f});
        members.push_back({tripped.front(), -1.0f, 2.0f});  // the same branch again, other way round
        return members;
    };
    NetworkData net;
    MeshedNetwork(net, kBuses, kBranches, 11);
    for (size_t o = 0; o < outages.size(); ++o) {
        const int itf = AddInterface(net, "I" + std::to_string(o), interfaceOf(outages[o]));
        const int c = AddContingency(net, "C" + std::to_string(o), outages[o], {3});
        AddInterfaceCheckLine(net, c, itf);
    }
    Build(net, dir.Path());
    for (size_t o = 0; o < outages.size(); ++o) {
        SCOPED_TRACE(o);
        TempCaseFolder without("without" + std::to_string(o));
        NetworkData cut;
        MeshedNetwork(cut, kBuses, kBranches, 11);
        for (int b : outages[o]) cut.m_branches[static_cast<size_t>(b)].Status = 0;
        Build(cut, without.Path());
        ASSERT_EQ(cut.m_layout.m_totalColumns, net.m_layout.m_totalColumns);
        std::vector<double> expected(static_cast<size_t>(cut.m_layout.m_totalColumns), 0.0);
        for (const InterfaceMember& m : interfaceOf(outages[o])) {
            if (std::find(outages[o].begin(), outages[o].end(), m.m_branchIndex) != outages[o].end()) continue;
            const std::vector<float>& row = cut.m_gsf[cut.m_branches[static_cast<size_t>(m.m_branchIndex)].m_gsfRow];
            for (size_t col = 0; col < expected.size(); ++col) expected[col] += m.m_direction * m.m_coefficient * row[col];
        }
        const Contingency& cont = net.m_contingencies[o];
        ASSERT_EQ(cont.m_checkLines.size(), 2u);
        const std::vector<float>& actual = net.m_gsf[cont.m_checkLines[1].m_gsfRow];
        for (size_t col = 0; col < expected.size(); ++col) EXPECT_NEAR(actual[col], expected[col], 2e-5) << col;
        // The branch check line 3 too, as a check of the comparison itself.
        const std::vector<float>& branch = net.m_gsf[cont.m_checkLines[0].m_gsfRow];
        const std::vector<float>& branchCut = cut.m_gsf[cut.m_branches[3].m_gsfRow];
        for (size_t col = 0; col < expected.size(); ++col) EXPECT_NEAR(branch[col], branchCut[col], 2e-5) << col;
    }
}

// The post-outage flow of a check line is summed from the branches' double
// base flows and rounded once: 1 + 2^-25 and 2^-24 - 2^-27 together pass half
// a float step above 1, though neither does alone.
TEST(ContingencyGSF, PostOutageFlowIsRoundedAfterTheSum) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net);
    AddContingency(net, "Trip 1-3", {k13}, {k12});
    Build(net, dir.Path());
    net.m_branches[k12].m_baseFlow = 1.0 + std::ldexp(1.0, -25);
    net.m_branches[k13].m_baseFlow = std::ldexp(1.0, -24) - std::ldexp(1.0, -27);
    ASSERT_EQ(BuildOneContGSF(net, 0, true), 0);
    EXPECT_EQ(net.m_contingencies[0].m_checkLines[0].m_baseFlow, 1.0f + std::ldexp(1.0f, -23));
}

// A radial outage splits its island: with the flows option the build returns 1
// and leaves the flows to a full solution, but the outaged unit's factors are
// still taken from the check line's row of the table as it stands.
TEST(ContingencyGSF, SplittingOutageWithFlowsStillTakesTheUnitFactorsFromTheTable) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net);
    const int c = AddContingency(net, "Trip 3-4 and the unit at 4", {k34}, {k12, k23});
    Contingency& cont = net.m_contingencies[static_cast<size_t>(c)];
    cont.m_outageKinds = 3;
    cont.m_outagedUnitIndex = {0};
    cont.m_outagedUnitKind = {1};
    cont.m_outagedUnitValue = {10};
    cont.m_outagedUnitBus = {3};
    cont.m_substituteBuses = {1, 2};
    cont.m_substituteWeights = {0.25f, 0.75f};
    Build(net, dir.Path());
    const int bus2 = net.ColumnOfBus(1);
    const int bus3 = net.ColumnOfBus(2);
    ASSERT_GE(bus2, 0);
    ASSERT_GE(bus3, 0);
    const std::vector<float> flows = {0.125f, -0.5f};
    for (size_t l = 0; l < 2; ++l) {
        std::vector<float>& row = net.m_gsf[cont.m_checkLines[l].m_gsfRow];
        row[static_cast<size_t>(bus2)] = l == 0 ? 0.5f : -1.0f;
        row[static_cast<size_t>(bus3)] = l == 0 ? 0.25f : 2.0f;
        cont.m_checkLines[l].m_baseFlow = flows[l];
    }
    const std::vector<std::vector<float>> rowsBefore = {net.m_gsf[cont.m_checkLines[0].m_gsfRow],
                                                        net.m_gsf[cont.m_checkLines[1].m_gsfRow]};
    ASSERT_EQ(BuildOneContGSF(net, c, true), 1);
    ASSERT_EQ(cont.m_unitOutageFactors.size(), 2u);
    EXPECT_FLOAT_EQ(cont.m_unitOutageFactors[0][0], 0.25f * 0.5f + 0.75f * 0.25f);
    EXPECT_FLOAT_EQ(cont.m_unitOutageFactors[1][0], 0.25f * -1.0f + 0.75f * 2.0f);
    for (size_t l = 0; l < 2; ++l) {
        EXPECT_EQ(net.m_gsf[cont.m_checkLines[l].m_gsfRow], rowsBefore[l]) << l;
        EXPECT_EQ(cont.m_checkLines[l].m_baseFlow, flows[l]) << l;
    }
}

// The log follows the contingencies: a missing group's line comes with its own
// contingency, before that contingency's trace and after the previous one's.
TEST(ContingencyGSF, MissingGroupLinesComeInContingencyOrderWithTheTrace) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net);
    net.m_params.m_param9008 = 1;
    for (const auto& [name, group] : {std::pair<std::string, int>{"First", 7}, {"Second", 8}}) {
        const int c = AddContingency(net, name, {k13}, {k12});
        Contingency& cont = net.m_contingencies[static_cast<size_t>(c)];
        cont.m_checkLines.push_back(cont.m_checkLines[0]);
        cont.m_checkLineIds.push_back(-group);
    }
    Build(net, dir.Path());
    const std::string text = log.Text();
    const std::vector<std::string> order = {"Error to find branch group: - 7\n", "Contingency name: First ",
                                            "Error to find branch group: - 8\n", "Contingency name: Second "};
    size_t at = 0;
    for (const std::string& piece : order) {
        const size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << " after position " << at << " in\n" << text;
        at = found + piece.size();
    }
}
