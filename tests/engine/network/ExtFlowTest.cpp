#include <filesystem>

#include "NetworkTestUtil.h"
#include "engine/network/ExtFlow.h"

using namespace nettest;

namespace {

// A unit of an external system producing mw at the bus.
void AddExternalUnit(NetworkData& net, int bus, float mw) {
    AddUnit(net, bus, mw, kUnitFixedExternal);
    net.m_units.back().InitialDispatch = mw;
}

// The first interface (identifier id) checked by contingency c at the
// interface's own rating.
void CheckFirstInterface(NetworkData& net, int c, int id) {
    ContingencyCheckLine line;
    line.m_elementIndex = 0;
    line.m_selected = 1;
    line.CheckLineType = kCheckLineInterface;
    line.Rating = -1.0f;
    net.m_contingencies[static_cast<size_t>(c)].m_checkLines.push_back(line);
    net.m_contingencies[static_cast<size_t>(c)].m_checkLineIds.push_back(id);
}

// Four buses with 20 MW of internal load at bus 2 and, optionally, a 20 MW
// unit of an external system at bus 4; contingency 1-3 checks 1-2.
void ExternalCase(NetworkData& net, const std::string& folder, bool external) {
    FourBus(net, {{2, 20.0f}});
    AddUnit(net, 1, 100.0f);
    if (external) AddExternalUnit(net, 4, 20.0f);
    AddContingency(net, "Trip 1-3", {k13}, {k12});
    Build(net, folder);
}

}  // namespace

TEST(ExtFlow, ExternalUnitPushesItsFlowThroughTheNetworkAndTheCheckLines) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    ExternalCase(net, dir.Path(), true);
    // A contingency that outages nothing lists its check lines in the report
    // with their branches' own base flows.
    AddContingency(net, "Watch only", {}, {k12});
    ASSERT_EQ(ExtFlow::CalculateExternalFlow(net), 0);
    EXPECT_TRUE(log.Contains("Loss Ratio in Initial Base Flow(F0) =1\n"));
    const double expected[4] = {-0.1, -0.1, -0.1, -0.2};
    for (int b = 0; b < 4; ++b) EXPECT_NEAR(net.m_branches[static_cast<size_t>(b)].m_baseFlow, expected[b], 1e-9) << b;
    EXPECT_NEAR(net.m_layout.m_monitoredLines[3].m_baseFlow, -0.2f, 1e-7);
    EXPECT_NEAR(net.m_contingencies[0].m_checkLines[0].m_baseFlow, -0.2f, 1e-6);
    EXPECT_NEAR(net.m_contingencies[1].m_checkLines[0].m_baseFlow, -0.1f, 1e-6);
    // External units count in no area: the area imports its 20 MW of load.
    EXPECT_NEAR(net.m_loadAreas[0].m_netExport, -0.2, 1e-9);
    EXPECT_NEAR(net.m_externalNetLoad, -0.2, 1e-9);
    const std::string csv = ReadWholeFile(dir.Path() + "BaseFlow.csv");
    EXPECT_NE(csv.find("MONITORED LINES\n1-2-1, -10, 100\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("CONTINGENCIES\nTrip 1-3\n1-2-1, -20, 100\nWatch only\n1-2-1, -10, "), std::string::npos) << csv;

    // The cache is used while it fits, and recalculated when a reactance changed.
    net.m_params.m_flag1011 = false;
    for (Branch& br : net.m_branches) br.m_baseFlow = 0;
    ASSERT_EQ(ExtFlow::CalculateExternalFlow(net), 0);
    EXPECT_NEAR(net.m_branches[3].m_baseFlow, -0.2, 1e-6);
    EXPECT_FALSE(log.Contains("Re-Calculating"));
    net.m_branches[2].X = 0.3f;
    ASSERT_EQ(ExtFlow::CalculateExternalFlow(net), 0);
    EXPECT_TRUE(log.Contains("Loading the binary file for External Flow failed. Re-Calculating..."));
}

// A cache or report that cannot be created is named in the log and the run
// goes on with the flows it computed.
TEST(ExtFlow, FilesThatCannotBeCreatedLeaveTheFlowsInPlace) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    ExternalCase(net, dir.Path(), true);
    std::filesystem::create_directory(dir.Path() + "BaseFlow.bin");
    std::filesystem::create_directory(dir.Path() + "BaseFlow.csv");
    ASSERT_EQ(ExtFlow::CalculateExternalFlow(net), 0);
    EXPECT_TRUE(log.Contains("Error: Can't open file: " + dir.Path() + "BaseFlow.bin")) << log.Text();
    EXPECT_NEAR(net.m_branches[3].m_baseFlow, -0.2, 1e-9);
    EXPECT_NEAR(net.m_loadAreas[0].m_netExport, -0.2, 1e-9);
}

TEST(ExtFlow, SplittingContingencySolvesWithoutItsBranches) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net, {{2, 20.0f}});
    AddExternalUnit(net, 3, 20.0f);
    // Losing 1-2 and 2-3 cuts bus 2 off: all of bus 3's 0.2 pu goes over 1-3.
    AddContingency(net, "Bus 2 cut off", {k12, k23}, {k13});
    Build(net, dir.Path());
    ASSERT_EQ(ExtFlow::CalculateExternalFlow(net), 0);
    EXPECT_NEAR(net.m_contingencies[0].m_checkLines[0].m_baseFlow, -0.2f, 1e-6);
    EXPECT_EQ(net.m_branches[0].m_trippedByContingency, 0);
}

TEST(ExtFlow, WithoutExternalsOrWithParameter440TheFilesHoldZeros) {
    for (const bool external : {false, true}) {
        LogCapture log;
        TempCaseFolder dir;
        NetworkData net;
        ExternalCase(net, dir.Path(), external);
        net.m_params.m_resetBaseFlowToZero = external;
        ASSERT_EQ(ExtFlow::CalculateExternalFlow(net), 0);
        const std::string bytes = ReadWholeFile(dir.Path() + "BaseFlow.bin");
        // 9 header values; 4 monitored lines, 1 check line, 4 branches.
        ASSERT_EQ(bytes.size(), 36u + 4u * 9u) << external;
        EXPECT_EQ(bytes.substr(36), std::string(36, '\0'));
        EXPECT_EQ(net.m_branches[3].m_baseFlow, 0.0);
        EXPECT_EQ(net.m_loadAreas[0].m_netExport, 0.0);
        EXPECT_FALSE(log.Contains("Loss Ratio"));
    }
}

TEST(ExtFlow, NetExportOfAreasWithADCLineLeavingThem) {
    NetworkData net;
    AddArea(net, "A", "R");
    AddArea(net, "B", "R");
    AddBus(net, 1, 3, 0);
    AddBus(net, 2, 1, 1);
    AddBranch(net, 1, 2, 0.1f);
    const int dc = AddBranch(net, 1, 2, 0.1f, false, "D");
    net.m_branches[static_cast<size_t>(dc)].m_type = kBranchDCLine;
    net.m_branches[static_cast<size_t>(dc)].DCLineMWLevel = 30.0f;
    DCLine line;
    line.m_branchIndex = dc;
    net.m_dcLines.push_back(line);
    AddUnit(net, 1, 100.0f);
    net.m_units.back().InitialDispatch = 80.0f;
    AddBusLoad(net, 2, 80.0f, 1);
    net.m_params.m_baseMVA = 100.0f;
    ExtFlow::CalcAreaNetExport(net);
    EXPECT_NEAR(net.m_loadAreas[0].m_netExport, (80.0 - 30.0) / 100.0, 1e-9);
    EXPECT_NEAR(net.m_loadAreas[1].m_netExport, (-80.0 + 30.0) / 100.0, 1e-9);
    EXPECT_NEAR(net.m_regions[0].m_netExport, 0.5, 1e-9);
    EXPECT_NEAR(net.m_regions[1].m_netExport, -0.5, 1e-9);

    // A unit counts in its own load area, wherever its bus lies.
    AddUnit(net, 1, 50.0f);
    net.m_units.back().InitialDispatch = 10.0f;
    net.m_units.back().m_loadArea = 1;
    ExtFlow::CalcAreaNetExport(net);
    EXPECT_NEAR(net.m_loadAreas[0].m_netExport, (80.0 - 30.0) / 100.0, 1e-9);
    EXPECT_NEAR(net.m_loadAreas[1].m_netExport, (-80.0 + 30.0 + 10.0) / 100.0, 1e-9);
}

TEST(ExtFlow, WithoutInitialDispatchNothingIsScaled) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    ExternalCase(net, dir.Path(), true);
    net.m_units.back().InitialDispatch = 0.0f;  // the external unit produces nothing
    ExternalBusLoad ext;
    ext.m_busIndex = 3;
    ext.MW = 10.0f;
    net.m_externalLoads.push_back(ext);
    ASSERT_EQ(ExtFlow::CalculateExternalFlow(net), 0);
    EXPECT_TRUE(log.Contains("Loss Ratio in Initial Base Flow(F0) =0\n"));
    for (const NetworkUnit& unit : net.m_units) EXPECT_EQ(unit.InitialDispatch, 0.0f);
    EXPECT_NEAR(net.m_branches[3].m_baseFlow, 0.1, 1e-9);
}

// Interface "Out of 1" (1-2 and 1-3) is everything bus 1 sends out: the 20 MW
// that the swing bus takes from the external unit at bus 4 come in as -20 MW,
// 10 MW on each member. After the loss of 1-3 all 20 MW come over 1-2, so the
// interface still has -20 MW, not -20 - 10 / (1 - 0.5) = -40 MW.
TEST(ExtFlow, AnInterfaceLosingAMemberKeepsTheFlowOfItsOtherMembers) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net, {{2, 20.0f}});
    AddExternalUnit(net, 4, 20.0f);
    NetworkInterface out;
    out.ID = 1;
    out.Name = "Out of 1";
    out.m_members = {InterfaceMember{k12, 1.0f, 1.0f}, InterfaceMember{k13, 1.0f, 1.0f}};
    net.m_interfaces.push_back(out);
    const int c = AddContingency(net, "Trip 1-3", {k13}, {k23});
    CheckFirstInterface(net, c, 1);
    Build(net, dir.Path());
    ASSERT_EQ(ExtFlow::CalculateExternalFlow(net), 0);
    EXPECT_NEAR(net.m_branches[k13].m_baseFlow, -0.1, 1e-6);
    EXPECT_NEAR(net.m_interfaces[0].m_baseFlow, -0.2f, 1e-6);
    const Contingency& cont = net.m_contingencies[0];
    ASSERT_EQ(cont.m_checkLines.size(), 2u);
    EXPECT_NEAR(cont.m_checkLines[0].m_baseFlow, -0.2f, 1e-6) << "2-3 carries all 20 MW after the outage";
    EXPECT_NEAR(cont.m_checkLines[1].m_baseFlow, -0.2f, 1e-6) << "the interface";
}

TEST(ExtFlow, InterfaceCheckLinesAreNamedByTheirInterface) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    FourBus(net, {{2, 20.0f}});
    AddExternalUnit(net, 4, 20.0f);
    NetworkInterface tie;
    tie.ID = 7;
    tie.Name = "Tie";
    tie.m_members = {InterfaceMember{k12, 1.0f, 1.0f}};
    tie.m_hasMonthlyMax = true;
    tie.m_firstJanuaryMax = 250.0f;
    net.m_interfaces.push_back(tie);
    const int c = AddContingency(net, "Trip 1-3", {k13}, {});
    CheckFirstInterface(net, c, 7);
    Build(net, dir.Path());
    ASSERT_EQ(ExtFlow::CalculateExternalFlow(net), 0);
    EXPECT_NEAR(net.m_interfaces[0].m_baseFlow, -0.1f, 1e-6);
    EXPECT_NEAR(net.m_contingencies[0].m_checkLines[0].m_baseFlow, -0.2f, 1e-6);
    const std::string csv = ReadWholeFile(dir.Path() + "BaseFlow.csv");
    EXPECT_NE(csv.find("INTERFACES\nTie, -10, 250\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("CONTINGENCIES\nTrip 1-3\nTie, -20, "), std::string::npos) << csv;
}
