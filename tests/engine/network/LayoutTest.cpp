/*
 * Checks how a network's elements are turned into rows, columns and limits of the GSF table, and
 * how BuildGSF fills the rows derived from others. Each test completes the network first,
 * initializes the topology, and then calls PrepareMonitoredElements for rows and limits and
 * PrepareInjectionBuses for columns. Rows run in a fixed order: branches, interfaces, selected
 * check lines, nomograms. An element added later would shift the numbers behind it, so changes to
 * the shared network FourBusWithConstraints alter the expected rows in several tests.
 */
#include "NetworkTestUtil.h"

using namespace nettest;

namespace {

// Four-bus network with an interface over 1-2 (default direction) and 2-3
// (against it, coefficient 2), a nomogram on the interface, and contingencies.
void FourBusWithConstraints(NetworkData& net) {
    FourBus(net);
    net.m_branches[1].m_monitored = 0;  // 2-3 only an interface member
    net.m_branches[1].m_recorded = 0;
    NetworkInterface itf;
    itf.ID = 12;
    itf.Name = "Path12";
    itf.MaxLimit = 3.5f;
    // Branch index, direction, coefficient: the interface row becomes row(1-2) - 2 * row(2-3).
    itf.m_members = {{0, 1.0f, 1.0f}, {1, -1.0f, 2.0f}};
    net.m_interfaces.push_back(itf);
    NetworkNomogram nomogram;
    nomogram.Name = "Nomo";
    // Element type, index, coefficient. The 9.0 must leave no trace: the nomogram row is expected
    // to be 0.5 times the interface row.
    nomogram.m_elements = {{1, 0, 0.5f}, {2, 0, 9.0f}};  // the second is not an interface
    net.m_nomograms.push_back(nomogram);
}

}  // namespace

TEST(Layout, RowsColumnsAndLimits) {
    NetworkData net;
    FourBusWithConstraints(net);
    net.m_params.m_lineRatingMultiplier = 1.1f;
    // Selects RateB for the base-case limit, which is then scaled by the multiplier and divided by
    // 100.
    net.m_params.m_ratingN0ED = 1;
    net.m_branches[0].RateB = 250.0f;
    // Contingency without any outage: its selected check line gets no row.
    Contingency idle;
    idle.Name = "Idle";
    ContingencyCheckLine line;
    line.CheckLineType = kCheckLineBranch;
    line.m_elementIndex = 3;
    line.m_selected = 1;
    idle.m_checkLines.push_back(line);
    idle.m_checkLineIds.push_back(4);
    net.m_contingencies.push_back(idle);
    net.m_sysTopo.Initialize(net);
    ASSERT_EQ(PrepareMonitoredElements(net, false, false), 0);
    ASSERT_EQ(PrepareInjectionBuses(net, false), 0);
    const GSFLayout& layout = net.m_layout;
    // 1-2 is monitored and an interface member: one row. 2-3 gets a row as a member.
    EXPECT_EQ(layout.m_gsfBranches, (std::vector<int>{0, 1, 2, 3}));
    // One fewer than the branch rows, because 2-3 has a row without being a monitored line.
    EXPECT_EQ(layout.m_monitoredLines.size(), 3u);
    // Branches take rows 0 to 3, the interface 4 and the nomogram 5. The idle contingency adds
    // none, which makes 6 in all.
    EXPECT_EQ(net.m_interfaces[0].m_gsfRow, 4);
    EXPECT_EQ(net.m_nomograms[0].m_gsfRow, 5);
    EXPECT_EQ(layout.m_selectedCheckLines, 0);
    EXPECT_EQ(layout.m_totalRows, 6);
    EXPECT_EQ(net.m_contingencies[0].m_checkLines[0].m_gsfRow, -1);
    // 0 because the interface counts 2-3 against its direction; 1-2 is counted along it.
    EXPECT_EQ(net.m_branches[1].m_positiveInAllInterfaces, 0);
    EXPECT_EQ(net.m_branches[0].m_positiveInAllInterfaces, 1);
    EXPECT_EQ(layout.m_totalColumns, 5);
    // Bus columns 0 to 3 come first and the load area follows them.
    EXPECT_EQ(net.m_loadAreas[0].m_column, 4);
    // 250 * 1.1 / 100 = 2.75.
    EXPECT_NEAR(layout.m_monitoredLines[0].m_limit, 250.0f * 1.1f / 100.0f, 1e-6);
    EXPECT_EQ(net.m_branches[0].m_monitoredLinePos, 0);
    // -1 marks a branch that is not in m_monitoredLines, even though it has a row.
    EXPECT_EQ(net.m_branches[1].m_monitoredLinePos, -1);
}

TEST(Layout, InjectionBuses) {
    struct Case {
        const char* name;
        void (*setUp)(NetworkData&);
        std::vector<int> expected;  // injection buses (indexes)
    };
    // AddUnit takes a bus number while the expected lists hold indexes, so a unit at bus 3 appears
    // as 2. The lists are in ascending order of index, whatever gave the bus its column.
    const Case cases[] = {
        {"ordinary load only: no column", [](NetworkData&) {}, {}},
        {"unit", [](NetworkData& n) { AddUnit(n, 3, 10.0f); }, {2}},
        {"reserve distribution bus", [](NetworkData& n) { AddUnit(n, 3, 10.0f); n.m_units[0].m_reserveBuses = {1}; }, {1, 2}},
        {"fixed external generator: no column", [](NetworkData& n) { AddUnit(n, 3, 10.0f, kUnitFixedExternal); }, {}},
        {"negative load", [](NetworkData& n) { n.m_busLoads[0].MW = -5.0f; }, {1}},
        // -0.001 held as a float lies just below -0.001.
        {"load of -0.001 MW", [](NetworkData& n) { n.m_busLoads[0].MW = -0.001f; }, {1}},
        {"load of -0.0009999 MW: no column", [](NetworkData& n) { n.m_busLoads[0].MW = -0.0009999f; }, {}},
        {"NILA adder", [](NetworkData& n) { n.m_busLoads[1].m_nilaAdder = 0.1f; }, {3}},
        {"NILA factor", [](NetworkData& n) { n.m_busLoads[1].m_nilaFactor = 0.5f; }, {3}},
        {"price bus", [](NetworkData& n) { n.m_buses[0].m_priceMonitored = 1; }, {0}},
        {"area with loads in another island",
         [](NetworkData& n) { n.m_branches[3].Status = 0; n.m_sysTopo.buildTopo(); },
         {1, 3}},
        {"contingency outages",
         [](NetworkData& n) {
             // An outaged branch brings in both its end buses, indexes 1 and 2 for branch 2-3; an
             // outaged unit brings in its own bus, index 3.
             Contingency c;
             c.m_outagedBranches = {1};
             c.m_outagedUnitBus = {3};
             n.m_contingencies.push_back(c);
         },
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        NetworkData net;
        FourBus(net);
        // Price monitoring alone gives a bus a column, so it is switched off to let each case show
        // its own cause.
        for (NetworkBus& bus : net.m_buses) bus.m_priceMonitored = 0;
        // Comes before setUp, because the island case rebuilds this topology after switching a
        // branch off.
        net.m_sysTopo.Initialize(net);
        c.setUp(net);
        PrepareMonitoredElements(net, false, false);
        PrepareInjectionBuses(net, false);
        EXPECT_EQ(net.m_layout.m_injectionBuses, c.expected) << c.name;
        for (size_t k = 0; k < c.expected.size(); ++k) {
            // Columns are numbered by position in the list: with {1, 3}, bus index 3 has column 1.
            EXPECT_EQ(net.m_buses[static_cast<size_t>(c.expected[k])].m_injectionColumn, static_cast<int>(k)) << c.name;
        }
    }
}

TEST(Layout, CheckLineRowsAndLimits) {
    NetworkData net;
    FourBusWithConstraints(net);
    // The interface is monitored for commitment but not for dispatch, which decides its limit at
    // the end of the test.
    net.m_interfaces[0].Commitment = 1;
    net.m_interfaces[0].Dispatch = 0;
    Contingency cont;
    cont.Name = "Trip13";
    cont.m_outagedBranches = {2};
    // Keeps lines and IDs parallel. It fills the local cont, so every call has to come before cont
    // is copied into the network.
    auto addLine = [&cont](int type, int element, int id, float rating, bool selected) {
        ContingencyCheckLine line;
        line.CheckLineType = type;
        line.m_elementIndex = element;
        line.Rating = rating;
        line.m_selected = selected ? 1 : 0;
        cont.m_checkLines.push_back(line);
        cont.m_checkLineIds.push_back(id);
    };
    addLine(kCheckLineBranch, 3, 4, 0.0f, true);
    addLine(kCheckLineInterface, 0, 12, -1.0f, true);
    addLine(kCheckLineInterface, 0, 12, 50.0f, true);
    addLine(kCheckLineBranch, 0, 1, 0.0f, false);
    net.m_contingencies.push_back(cont);
    // Selects RateC for check lines that carry no rating of their own.
    net.m_params.m_ratingN1ED = 2;
    net.m_branches[3].RateC = 80.0f;
    net.m_sysTopo.Initialize(net);
    PrepareMonitoredElements(net, false, false);
    const auto& lines = net.m_contingencies[0].m_checkLines;
    EXPECT_EQ(net.m_layout.m_selectedCheckLines, 3);
    // Check lines follow four branch rows and one interface row, so the selected ones get 5, 6 and
    // 7. The unselected one gets -1 and takes no number, which puts the nomogram at 8.
    EXPECT_EQ(lines[0].m_gsfRow, 5);
    EXPECT_EQ(lines[2].m_gsfRow, 7);
    EXPECT_EQ(lines[3].m_gsfRow, -1);
    EXPECT_EQ(net.m_nomograms[0].m_gsfRow, 8);
    EXPECT_EQ(net.m_layout.m_totalRows, 9);
    // A rating of 0 falls back to the branch: 80 / 100 = 0.8.
    EXPECT_NEAR(lines[0].m_limit, 0.8f, 1e-6);
    EXPECT_NEAR(lines[1].m_limit, 3.5f, 1e-6);   // the interface's own limit
    // A positive rating of the check line itself wins over the interface's 3.5: 50 / 100 = 0.5.
    EXPECT_NEAR(lines[2].m_limit, 0.5f, 1e-6);
    net.m_params.m_dispatchPhase = true;           // not monitored while dispatching
    PrepareMonitoredElements(net, false, true);
    // The huge limit keeps the line from binding while its row stays in place.
    EXPECT_EQ(lines[1].m_limit, 99999.0f);
}

TEST(Layout, DerivedRowsCleaningAndUnitDistribution) {
    LogCapture log;
    NetworkData net;
    FourBusWithConstraints(net);
    TempCaseFolder caseDir;
    net.m_params.m_caseFolder = caseDir.Path();
    // Asks for a calculation instead of a stored table.
    net.m_params.m_flag1001 = 1;
    // A second interface whose factors are tiny: cleaned in bus columns only.
    NetworkInterface tiny;
    tiny.Name = "Tiny";
    tiny.m_members = {{3, 1.0f, 5e-7f}};
    net.m_interfaces.push_back(tiny);
    AddUnit(net, 2, 10.0f);
    GenerationDistributionEntry bus;
    bus.Type = "BUS";
    bus.m_busIndex = 2;
    bus.m_ratio = 0.6f;
    GenerationDistributionEntry area;
    area.Type = "AREA";
    area.m_loadArea = 0;
    area.m_ratio = 0.4f;
    GenerationDistributionEntry other;
    other.Type = "ZONE";
    // An entry that is neither BUS nor AREA. Its large ratio would show clearly in the unit's
    // factors if it were counted.
    other.m_ratio = 5.0f;
    net.m_units[0].m_generationDistribution = {bus, area, other};
    net.m_hasGenerationDistribution = true;
    net.m_sysTopo.Initialize(net);
    PrepareMonitoredElements(net, false, false);
    PrepareInjectionBuses(net, false);
    ASSERT_EQ(BuildGSF(net, 0), 0);
    EXPECT_TRUE(log.Contains("Building GSF (Generation Shift Factors) ..."));
    // The const reference picks the reading operator[]; the writing one would give the table a new
    // stamp.
    const GSFMatrix& t = net.m_gsf;
    // Four branches, two interfaces and one nomogram.
    ASSERT_EQ(t.RowCount(), 7);
    const int itfRow = net.m_interfaces[0].m_gsfRow;
    for (size_t c = 0; c < 5; ++c) {
        // Interface first, then nomogram: the second check builds on the row that the first one
        // confirms.
        EXPECT_NEAR(t[itfRow][c], t[0][c] - 2.0f * t[1][c], 1e-6) << c;
        EXPECT_NEAR(t[net.m_nomograms[0].m_gsfRow][c], 0.5f * t[itfRow][c], 1e-6) << c;
    }
    const int tinyRow = net.m_interfaces[1].m_gsfRow;
    EXPECT_EQ(t[tinyRow][3], 0.0f);  // -5e-7 in the bus-4 column is cleaned
    // The area factor of branch index 3 is -0.75, and -0.75 * 5e-7 = -3.75e-7. The tolerance has
    // to be this small, because 1e-6 would also accept a cleaned 0.
    EXPECT_NEAR(t[tinyRow][4], -3.75e-7f, 1e-12);  // the area column keeps it
    ASSERT_EQ(net.m_units[0].m_gsf.size(), 7u);
    for (int r = 0; r < 7; ++r) {
        // Column 2 is the bus of the BUS entry and column 4 the load area, each weighted by its
        // ratio.
        EXPECT_NEAR(net.m_units[0].m_gsf[static_cast<size_t>(r)], 0.6f * t[r][2] + 0.4f * t[r][4], 1e-6) << r;
    }
    EXPECT_EQ(BuildGSF(net, 2), 1);
    EXPECT_TRUE(log.Contains("Error: Error in Building GSF"));
}
