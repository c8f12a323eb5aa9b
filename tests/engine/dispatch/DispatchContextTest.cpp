// The dispatch context: size estimate and start-up, registered names, one
// dispatch pass solved and read back, and passes on the kept models.
#include <cmath>

#include "engine/dispatch/DispatchFixture.h"
#include "engine/pipeline/MultiPeriod.h"

namespace {

// T = 2 units (3 and 2 blocks: 2 unit columns each in a flow row), B = 1 bus
// load, M = 3 monitored lines, A = G = 1.
std::unique_ptr<TQData> EstimateCase() {
    auto d = OneBusCase({{"G1", {50, 100, 50}, {0, 20, 30}}, {"G2", {50, 100}, {0, 25}}}, 300);
    d->m_loadAreaCount = 1;
    d->LoadAreaV.resize(1);
    d->LoadAreaV[0].m_loadAreaName = "A1";
    d->m_regionCount = 1;
    d->RegionV.resize(1);
    d->RegionV[0].m_regionName = "R1";
    d->m_network.m_layout.m_monitoredLines.resize(3);
    return d;
}

TEST(DispatchContextTest, StartUpEstimatesRegistersAndStartsTheSolver) {
    LogCapture log;
    auto d = EstimateCase();
    d->TQControl.m_xaDebugLevel = 1;
    ASSERT_EQ(HOLAXA(*d), 0);
    const std::string text = log.Text();
    EXPECT_NE(text.find("MaxNonZeros=7396, MaxNumItemToAdd=618\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Memory requirement is 739\n"), std::string::npos);
    EXPECT_NE(text.find("XA LP Version "), std::string::npos);
    EXPECT_NE(text.find("Initializing simulation successful.\n"), std::string::npos);
    EXPECT_EQ(d->xalp->SolverMemory, 50000);
    EXPECT_EQ(d->xalp->MaxNumItemToAdd, 10000);
}

// The non-zero estimate across the steps of its flow-row count w (v = T +
// 2M here): w = v up to 200, then 5%, 2.5% and 1% of the rest, truncated at
// each step, never above 400. With T = 2, B = 1, A = 1 every flow row is
// taken as t + 3 = 305 items next to a base of 4t + f + 1 = 1210.
TEST(DispatchContextTest, NonZeroEstimateFollowsTheFlowRowSteps) {
    struct Step {
        int monitored;
        int w;
    };
    const Step steps[] = {{3, 8},       {99, 200},   {100, 200},  {599, 250},   {1000, 270},
                          {1599, 300},  {4000, 348}, {6599, 400}, {20000, 400}};
    for (const Step& s : steps) {
        SCOPED_TRACE("M = " + std::to_string(s.monitored));
        auto d = EstimateCase();
        d->m_network.m_layout.m_monitoredLines.resize(std::size_t(s.monitored));
        EstimateXAProblemSize(*d);
        EXPECT_EQ(d->xalp->MaxNonZeros, 2 * (1226 + 309 * s.w)); // t = 1 + 4 + 1 + 300
    }
}

// A flow row holds a thermal unit's blocks 1.. (dispatch) or blocks 0 and 1
// (commitment), and the output columns of the other unit kinds: each counts
// in the row's term t of the estimate.
TEST(DispatchContextTest, NonZeroEstimateCountsTheUnitColumnsOfAFlowRow) {
    const auto nonZeros = [](std::unique_ptr<TQData>& d) {
        EstimateXAProblemSize(*d);
        return (long long)d->xalp->MaxNonZeros;
    };
    auto base = EstimateCase();
    const long long reference = nonZeros(base);
    const long long perColumn = 2 * (4 + 8); // 2 (4 + w), w = 8
    // Blocks of the first unit (7 at most) -> its columns in a flow row.
    const int blocks[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 6}, {9, 6}};
    for (const auto& b : blocks) {
        SCOPED_TRACE("blocks " + std::to_string(b[0]));
        auto d = EstimateCase();
        d->TGenV[0].NumBlock = std::int16_t(b[0]);
        EXPECT_EQ(nonZeros(d) - reference, perColumn * (b[1] - 2));
    }
    {
        auto d = EstimateCase();
        d->m_psUnitCount = 1;
        d->m_caesCount = 2;
        d->m_energyStorageCount = 3;
        d->m_phevLoadCount = 1;
        d->m_virtualBidCount = 2; // ten bid blocks each, only with market type 1
        d->TQControl.m_marketType = 1;
        EXPECT_EQ(nonZeros(d) - reference, perColumn * (4 + 8 + 3 + 1 + 20));
        d->TQControl.m_marketType = 0;
        EXPECT_EQ(nonZeros(d) - reference, perColumn * (4 + 8 + 3 + 1));
    }
    {
        auto d = EstimateCase();
        d->m_hydroCount = 2;
        d->m_hourlyResourceCount = 1;
        EXPECT_EQ(nonZeros(d), reference);
        d->TQControl.m_enableSpillage = true;
        EXPECT_EQ(nonZeros(d) - reference, perColumn * 3);
    }
}

// The counts of the ACTIVSg10k study (every unit committed): 1,937 units (here
// all of three blocks; in the study a few have fewer), 4,170 bus loads, 16
// load areas, one region, 10,244 monitored lines. Its flow rows hold a column
// of every unit block and bus load with a shift factor: 6,864 to 6,930 items,
// which the estimate's t + 3 must cover (without the unit columns it was 4,489
// and a winter day's flow rows ran past the limit).
TEST(DispatchContextTest, NonZeroEstimateOfTheTenThousandBusGrid) {
    auto d = EstimateCase();
    d->m_thermalCount = 1937;
    d->TGenV.resize(1937);
    for (auto& u : d->TGenV) u.NumBlock = 3;
    d->m_busLoadCount = 4170;
    d->m_loadAreaCount = 16;
    d->m_network.m_layout.m_monitoredLines.resize(10244);
    EstimateXAProblemSize(*d);
    // 2 (4t + 2 + 400 (t + 3)), t = 4170 + 2 * 1937 + 16 + 300 = 8360
    EXPECT_EQ(d->xalp->MaxNonZeros, 6757284);
    EXPECT_EQ(d->xalp->MaxNumRows, 39945);
    EXPECT_EQ(d->xalp->MaxNumCols, 63499);
    EXPECT_EQ(d->xalp->MaxNumItemToAdd, 667774);
}

TEST(DispatchContextTest, ThermalColumnLayoutAndNumbering) {
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "full");
        SetCompactLP(compact);
        auto d = EstimateCase();
        // A contingency that outages a branch, with two check lines.
        d->ContingencyV.resize(2);
        d->ContingencyV[0].m_checkLines.resize(1);  // outages nothing: no names
        d->ContingencyV[1].m_outagedBranches = {0};
        d->ContingencyV[1].m_checkLines.resize(2);
        d->TQControl.m_asEnabled = true;
        d->TQControl.m_asTypeCount = 2;
        d->m_loadAreaCount = 2;
        d->LoadAreaV.resize(2);
        ASSERT_EQ(HOLAXA(*d), 0);
        const auto& t0 = d->m_dispatchRecords.m_thermal[0];
        const auto& t1 = d->m_dispatchRecords.m_thermal[1];
        EXPECT_EQ(ColumnName(*d, t0.m_blockColumns[2]), "G2");
        EXPECT_EQ(ColumnName(*d, t1.m_blockColumns[0]), "G10");
        EXPECT_EQ(t1.m_blockColumns[0] - t0.m_blockColumns[0], compact ? 3 : 7);
        const auto& checks = d->m_dispatchRecords.m_network.m_checkLineColumn;
        EXPECT_EQ(checks[0][0], -1);
        EXPECT_EQ(ColumnName(*d, checks[1][0]), "C1P");
        EXPECT_EQ(RowName(*d, d->m_dispatchRecords.m_network.m_checkLineRow[1][1]), "CP101");
        EXPECT_EQ(ColumnName(*d, d->m_dispatchRecords.m_network.m_systemASColumn), "SSys10");
        // Service-unit names carry the service first, the unit second.
        EXPECT_EQ(ColumnName(*d, t1.m_asColumn), "GA0_1");
        EXPECT_EQ(ColumnName(*d, t1.m_asColumn + 1), "GA1_1");
        const auto& a1 = d->m_dispatchRecords.m_loadAreas[1];
        EXPECT_EQ(ColumnName(*d, a1.m_asColumn + 3), "SAT1_1");
        EXPECT_EQ(RowName(*d, a1.m_asRow + 2), "RA1_1");
        if (compact) {
            EXPECT_EQ(d->xalp->MaxNumCols, int(d->xalp->ColumnTable.size()));
        }
    }
    SetCompactLP(false);
}

TEST(DispatchContextTest, CoincidingNamesStayDistinctWithAWarning) {
    LogCapture log;
    auto d = EstimateCase();
    // 101 check lines: the 101st would reuse the first row of the next contingency.
    d->ContingencyV.resize(2);
    d->ContingencyV[0].m_outagedBranches = {0};
    d->ContingencyV[0].m_checkLines.resize(101);
    d->ContingencyV[1].m_outagedBranches = {1};
    d->ContingencyV[1].m_checkLines.resize(1);
    ASSERT_EQ(HOLAXA(*d), 0);
    const auto& rows = d->m_dispatchRecords.m_network.m_checkLineRow;
    EXPECT_EQ(RowName(*d, rows[0][100]), "CP100");
    EXPECT_NE(RowName(*d, rows[1][0]), "CP100");
    EXPECT_NE(log.Text().find("LP row name \"CP100\" repeats an earlier name"), std::string::npos);
}

const std::vector<UnitSpec> kThreeUnits = {
    {"A", {50, 100}, {0, 20}}, {"B", {50, 100}, {0, 25}}, {"C", {50, 100}, {0, 30}}};

TEST(DispatchContextTest, OneBusDispatchPass) {
    auto d = OneBusCase(kThreeUnits, 300);
    ASSERT_EQ(HOLAXA(*d), 0);
    ASSERT_EQ(RunPass(*d, true), 0);
    const double tol = 1e-6;
    EXPECT_NEAR(Activity(*d, "EBA"), 1.5, tol);
    EXPECT_NEAR(Column(*d, "DUMP").upper, 1.5, tol);
    EXPECT_NEAR(Column(*d, "G1").cost, 20.001, tol);
    EXPECT_NEAR(Column(*d, "G11").cost, 25.001, tol);
    EXPECT_NEAR(Column(*d, "G21").cost, 30.001, tol);
    EXPECT_NEAR(d->TGenV[0].m_output * 100, 150, 1e-4);
    EXPECT_NEAR(d->TGenV[1].m_output * 100, 100, 1e-4);
    EXPECT_NEAR(d->TGenV[2].m_output * 100, 50, 1e-4);
    EXPECT_NEAR(RowDual(*d, "EBA"), 25.001, tol);
    EXPECT_NEAR(Activity(*d, "OBJ"), 32.5015, tol);
    EXPECT_EQ(d->m_dispatchRecords.m_thermal[0].m_isMarginal, 0);
    EXPECT_EQ(d->m_dispatchRecords.m_thermal[1].m_isMarginal, 1);
    EXPECT_EQ(d->m_dispatchRecords.m_thermal[2].m_isMarginal, 0);
    EXPECT_NEAR(d->m_dispatchRecords.m_busLoads[0].m_shedLoad, 0.0, tol);
}

TEST(DispatchContextTest, UnitWithOneBlockOutputsExactlyItsMinimum) {
    auto d = OneBusCase({{"A", {50, 100}, {0, 20}}, {"M", {80}, {0}}}, 200);
    ASSERT_EQ(HOLAXA(*d), 0);
    ASSERT_EQ(RunPass(*d, true), 0);
    EXPECT_FLOAT_EQ(d->TGenV[1].m_output, 0.8f);
    EXPECT_NEAR(d->TGenV[0].m_output, 1.2, 1e-6);
}

// The read-back of a dispatch pass takes a unit's blocks as its record had
// them when the names were registered: none (0 output, whatever its offer),
// at most seven, and an off unit's output of an earlier pass is cleared. A
// unit given blocks after the registration has no block columns: its
// minimum block.
TEST(DispatchContextTest, DispatchOutputsFollowTheUnitsBlockCounts) {
    struct Case {
        const char* what;
        int numBlock;
        int status;
        float expected;  // per unit
        int laterNumBlock = -1;  // NumBlock set after the registration (-1: none)
    };
    const Case cases[] = {
        {"no blocks", 0, 200, 0.0f},
        {"blocks below zero", -2, 200, 0.0f},
        {"all seven blocks", 7, 200, 3.3f},
        {"more than seven", 9, 200, 3.3f},
        {"two of seven", 2, 200, 1.0f},
        {"off", 7, 0, 0.0f},
        {"blocks after the registration", 0, 200, 0.5f, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The unit under test is the cheapest; a dear second unit takes the rest.
        auto d = OneBusCase({{"T", {50, 50, 50, 40, 40, 50, 50}, {0, 10, 11, 12, 13, 14, 15}, k.status},
                             {"B", {50, 900}, {0, 90}}},
                            600);
        d->TGenV[0].NumBlock = std::int16_t(k.numBlock);
        d->TGenV[0].m_output = 5.0f;
        ASSERT_EQ(HOLAXA(*d), 0);
        if (k.laterNumBlock >= 0) d->TGenV[0].NumBlock = std::int16_t(k.laterNumBlock);
        ASSERT_EQ(RunPass(*d, true), 0);
        EXPECT_NEAR(d->TGenV[0].m_output, k.expected, 1e-6);
        // A unit with blocks reads back what the balance row counted of it.
        if (k.numBlock > 0) {
            EXPECT_NEAR(d->TGenV[0].m_output + d->TGenV[1].m_output, 6.0, 1e-6);
        }
    }
}

// Each island's balance row takes the units at its buses: in the commitment
// pass every unit with a positive status, in the dispatch pass the units
// above candidate; an off unit and a unit at an unknown bus are in no row.
TEST(DispatchContextTest, IslandBalanceRowsTakeTheUnitsOfTheirBuses) {
    auto d = OneBusCase({{"A", {50, 100}, {0, 20}, 200},
                         {"B", {50, 100}, {0, 25}, 200},
                         {"C", {50, 100}, {0, 30}, 0},
                         {"D", {50, 100}, {0, 35}, kCommitCandidate},
                         {"E", {50, 100}, {0, 40}, 200}},
                        300);
    TQData& data = *d;
    AddSecondBus(data);
    auto& islands = data.m_network.m_sysTopo.Islands();
    islands.assign(2, ModelingIsland{});
    for (int b = 0; b < 2; ++b) {
        data.BusV[std::size_t(b)].m_islandIndex = b;
        islands[std::size_t(b)].m_buses = {b};
        islands[std::size_t(b)].m_busCount = 10;
    }
    const int bus[] = {1, 2, 1, 2, 7};  // E's bus is not in the case
    for (int i = 0; i < 5; ++i) data.TGenV[std::size_t(i)].BusID = bus[i];
    for (auto& t : data.m_dispatchRecords.m_thermal) t.m_firstSegmentWidth = 150;
    ASSERT_EQ(HOLAXA(data), 0);
    for (const bool dispatchPass : {false, true}) {
        SCOPED_TRACE(dispatchPass ? "dispatch pass" : "commitment pass");
        data.m_dispatchMode = dispatchPass;
        ASSERT_EQ(CallXARCCI(data), 0);
        const int from = data.xalp->NumItems;
        ASSERT_EQ(AddIslandEnergyBalances(data), 0);
        std::vector<std::string> row0, row1;
        for (int k = from; k < data.xalp->NumItems; ++k) {
            const std::string row(data.xalp->SlotRowName(k)), column(data.xalp->SlotColumnName(k));
            if (column.rfind("G", 0) != 0) continue;
            (row == "EBI0" ? row0 : row1).push_back(row == "EBI0" || row == "EBI1" ? column : "?" + row);
        }
        // Commitment columns are "G<10 i>", the dispatch pass's first block "G<10 i + 1>".
        if (dispatchPass) {
            EXPECT_EQ(row0, (std::vector<std::string>{"G1"}));
            EXPECT_EQ(row1, (std::vector<std::string>{"G11"}));
        } else {
            EXPECT_EQ(row0, (std::vector<std::string>{"G0"}));
            EXPECT_EQ(row1, (std::vector<std::string>{"G10", "G30"}));
        }
        data.xalp->NumItems = from;
    }
    // The debug line of an island gives every figure to 8 digits.
    data.TQControl.m_xaDebugLevel = 1;
    for (int b = 0; b < 2; ++b) islands[std::size_t(b)].m_id = islands[std::size_t(b)].m_swingBus = b;
    data.m_dispatchRecords.m_thermal[0].m_blockMW[0] = 100.0f / 3.0f;
    LogCapture log;
    ASSERT_EQ(CallXARCCI(data), 0);
    ASSERT_EQ(AddIslandEnergyBalances(data), 0);
    const std::string text = log.Text();
    EXPECT_NE(text.find("\tIslandEBA=EBI0, Island 1, SwingBus="), std::string::npos) << text;
    EXPECT_NE(text.find(", CapThMin=0.3333333"), std::string::npos) << text;
}

TEST(DispatchContextTest, FailedReadIsReportedAndTheOtherReadsStillRun) {
    LogCapture log;
    auto d = OneBusCase(kThreeUnits, 300);
    // A second bus load, more load than capacity: both shed.
    d->m_busLoadCount = 2;
    d->BusLoadV.push_back(d->BusLoadV[0]);
    SizeDispatchRecords(*d);
    d->m_dispatchRecords.m_busLoads[1].m_dayLoad.fill(2.0f);
    ASSERT_EQ(HOLAXA(*d), 0);
    ASSERT_EQ(RunPass(*d, true), 0);
    const double shed1 = Activity(*d, "U1");
    d->m_dispatchRecords.m_busLoads[1].m_shedLoad = -1;
    // The first bus load's column now carries a name the pass never sent.
    const int column = d->m_dispatchRecords.m_busLoads[0].m_shedColumn;
    d->xalp->ColumnTable[std::size_t(column)].SetName("ZZZ");
    EXPECT_EQ(GetDispResults(*d), 1);
    EXPECT_NEAR(d->m_dispatchRecords.m_busLoads[1].m_shedLoad, shed1, 1e-9);
    EXPECT_NE(log.Text().find("XA encountered error at GetDispResults()-8. Code=5 "), std::string::npos);
}

TEST(DispatchContextTest, FailedTransferIsNeverSolved) {
    LogCapture log;
    auto d = OneBusCase(kThreeUnits, 300);
    ASSERT_EQ(HOLAXA(*d), 0);
    d->m_dispatchMode = true;
    ASSERT_EQ(CallXARCCI(*d), 0);
    AddXAItem(*d, "EBA", "G1", std::nan(""));
    EXPECT_EQ(Finalize(*d), 1);
    EXPECT_EQ(SolveDispatch(*d), 1);
    EXPECT_EQ(d->xalp->SolveCount, 0);
    EXPECT_NE(log.Text().find("XA encountered error at Finalize(). Code="), std::string::npos);
}

// Passes with changing commitment, shed columns coming and going and a
// violation row in some passes: every pass equals a cold build of its items.
TEST(DispatchContextTest, KeptModelPassesMatchColdBuilds) {
    auto kept = OneBusCase({{"A", {50, 100, 60}, {0, 20, 24}},
                            {"B", {40, 100}, {0, 25}},
                            {"C", {30, 80, 40}, {0, 30, 35}},
                            {"D", {20, 50}, {0, 45}}},
                           300);
    auto addSecondLoad = [](TQData& d) {
        d.m_busLoadCount = 2;
        d.BusLoadV.push_back(d.BusLoadV[0]);
        SizeDispatchRecords(d);
        d.m_dispatchRecords.m_busLoads[1].m_dayLoad.fill(1.013f);
    };
    addSecondLoad(*kept);
    ASSERT_EQ(HOLAXA(*kept), 0);
    const int rebuildsAfterStart = XARebuildCount(*kept->xalp);
    int lastRebuilds = 0;
    for (int pass = 0; pass < 16; ++pass) {
        SCOPED_TRACE(pass);
        const bool dispatch = pass % 2 == 1;
        auto cold = OneBusCase({{"A", {50, 100, 60}, {0, 20, 24}},
                                {"B", {40, 100}, {0, 25}},
                                {"C", {30, 80, 40}, {0, 30, 35}},
                                {"D", {20, 50}, {0, 45}}},
                               300);
        addSecondLoad(*cold);
        ASSERT_EQ(HOLAXA(*cold), 0);
        for (TQData* d : {kept.get(), cold.get()}) {
            auto& th = d->m_dispatchRecords.m_thermal;
            for (int u = 0; u < 4; ++u) {
                th[std::size_t(u)].m_commitStatus = ((pass / 2 + u) % 3 == 0) ? 0 : 200;
                th[std::size_t(u)].m_firstSegmentWidth = th[std::size_t(u)].m_availableCapacity;
                th[std::size_t(u)].m_orderCost = 20 + 5 * u + pass % 3;
            }
            d->m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(pass % 4 == 0 ? 0.0f : 1.5f + 0.1f * float(pass));
            d->m_dispatchMode = dispatch;
            ASSERT_EQ(CallXARCCI(*d), 0);
            ASSERT_EQ(SetColumnBounds(*d), 0);
            ASSERT_EQ(SetColumnCosts(*d), 0);
            ASSERT_EQ(AddSystemEnergyBalance(*d), 0);
            if (pass % 3 == 0) {
                AddXAItem(*d, "MP0", dispatch ? "G1" : "G0", 1.0);
                AddXAItem(*d, "MP0", "M0P", -1.0);
                AddXAItem(*d, "OBJ", "M0P", 5000.0);
                AddXAItem(*d, "MP0", "MAX", 0.4);
            }
            Finalize(*d);
            ASSERT_EQ(SolveDispatch(*d), 0);
            ASSERT_EQ(GetDispResults(*d), 0);
        }
        const auto close = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * (1 + std::fabs(b)); };
        EXPECT_TRUE(close(Activity(*kept, "OBJ"), Activity(*cold, "OBJ")));
        EXPECT_TRUE(close(RowDual(*kept, "EBA"), RowDual(*cold, "EBA"))) << RowDual(*kept, "EBA") << " " << RowDual(*cold, "EBA");
        for (int u = 0; u < 4; ++u) {
            EXPECT_TRUE(close(kept->TGenV[std::size_t(u)].m_output, cold->TGenV[std::size_t(u)].m_output)) << u;
        }
        lastRebuilds = XARebuildCount(*kept->xalp);
    }
    // The two kinds were built once each, and again only where a coefficient
    // appeared inside what they hold.
    EXPECT_LE(lastRebuilds - rebuildsAfterStart, 8);
}

TEST(DispatchContextTest, UnchangedStructureCausesNoRebuild) {
    auto d = OneBusCase(kThreeUnits, 300);
    ASSERT_EQ(HOLAXA(*d), 0);
    ASSERT_EQ(RunPass(*d, true), 0);
    const int after = XARebuildCount(*d->xalp);
    for (int h = 0; h < 5; ++h) {
        d->m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(2.0f + 0.1f * float(h));
        ASSERT_EQ(RunPass(*d, true), 0);
    }
    EXPECT_EQ(XARebuildCount(*d->xalp), after);
}

} // namespace

namespace {

TEST(DispatchContextTest, VirtualBidBlocksUpToTheMarginalOne) {
    auto d = OneBusCase({{"A", {50, 100}, {0, 20}}}, 200);
    d->m_virtualBidCount = 1;
    d->VirtualBidV.resize(1);
    VirtualBidUnit& v = d->VirtualBidV[0];
    v.GeneratorName = "VB";
    v.BusID = 1;
    v.m_bidCurve.BlockCount = 3;
    v.m_bidCurve.BlockCap = {30, 40, 10};
    v.m_bidCurve.BlockOfferPrice = {10, 35, 50};
    v.m_bidCurve.TotalBlockCap = 80;
    SizeDispatchRecords(*d);
    d->m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(2.0f);
    ASSERT_EQ(HOLAXA(*d), 0);
    ASSERT_EQ(RunPass(*d, true), 0);
    // A's block (20) fills before the second bid block (35), which is marginal.
    EXPECT_NEAR(d->TGenV[0].m_output, 1.5, 1e-9);
    EXPECT_NEAR(v.m_output, 0.5, 1e-9);
    EXPECT_EQ(d->m_dispatchRecords.m_virtualBid[0].m_isMarginal, 1);
    EXPECT_NEAR(Column(*d, "VB1").cost, 10.001, 1e-9);
    EXPECT_NEAR(RowDual(*d, "EBA"), 35.001, 1e-9);
}

} // namespace

namespace {

TEST(DispatchContextTest, CAESScheduleCutBackToItsStorage) {
    auto d = OneBusCase({{"A", {50, 300}, {0, 20}}}, 200);
    d->m_caesCount = 1;
    d->CAESV.resize(1);
    CAESUnit& unit = d->CAESV[0];
    unit.BusID = 1;
    unit.MaxGenCap = 100;
    unit.MaxPumpCap = 80;
    unit.MinStorage = 0;
    unit.MaxStorage = 500;
    unit.m_storageLevel = 30;   // 0.3 pu of energy left
    unit.m_pumpRatio = 1.0f;
    unit.MaxPumpPrice = 10;
    unit.CostBenefitRatio = 1.0f;
    SizeDispatchRecords(*d);
    d->m_dispatchRecords.m_caes[0].m_scheduledOutput = 0.5f;
    ASSERT_EQ(HOLAXA(*d), 0);
    ASSERT_EQ(RunPass(*d, true), 0);
    // Scheduled 0.5 pu with 0.3 pu stored: cut to 0.3, and kept in the unit.
    EXPECT_FLOAT_EQ(d->m_dispatchRecords.m_caes[0].m_scheduledOutput, 0.3f);
    EXPECT_FLOAT_EQ(unit.m_output, 0.3f);
    EXPECT_NEAR(Column(*d, "CSG0").upper, 0.3, 1e-7);
    EXPECT_NEAR(Column(*d, "CAG0").upper, 0.0, 1e-12);
    EXPECT_NEAR(Column(*d, "CSP0").upper, 0.0, 1e-12);
    // The thermal unit serves the rest of the load.
    EXPECT_NEAR(d->TGenV[0].m_output + unit.m_output - d->m_dispatchRecords.m_caes[0].m_adjustResult[1] +
                    d->m_dispatchRecords.m_caes[0].m_adjustResult[3],
                2.0, 1e-6);
}

} // namespace

namespace {

// The multi-period LP gives a CAES unit its compressing and generating
// columns only: not compressing costs MaxPumpPrice, not generating saves
// HeatRate x fuel price + VOM of the hour, and additional pumping or
// generation is fixed at 0. The hourly LP prices its four adjustment
// columns by the pumping-price rules. A 25 $/MWh thermal block serves
// the rest of 200 MW.
TEST(DispatchContextTest, MultiPeriodCAESColumnsCostTheirOwnPricesAlone) {
    struct Case {
        const char* name;
        bool multiPeriod;
        float scheduleMW;      // generation positive
        double csp, csg;       // costs of the not-compressing, not-generating columns
        double cap, cag;       // costs of additional pumping and generation (multi-period: none)
        double capUpper, cagUpper;
        double caesMW;         // net CAES output after the dispatch
    } cases[] = {
        // 2 x 5 + 5 = 15 saved by not generating: below the thermal 25, so
        // it generates, and no free additional generation displaces the rest.
        {"multi-period generating", true, 50, 20, -15, 0, 0, 0, 0, 50},
        // Hourly: the floor (20 x 1 + 2 x 5) x 1 = 30 saved: the thermal unit
        // takes over; additional pumping earns 20 and generation costs 30.
        {"hourly generating", false, 50, 20, -30, -20, 30, 1.3, 0.5, 0},
        // Compressing 40 MW: stopping it costs 20 and saves 40 MW of thermal
        // energy at 25; the multi-period LP has no additional pumping.
        {"multi-period compressing", true, -40, 20, -15, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = OneBusCase({{"A", {50, 300}, {0, 25}}}, 200);
        TQData& data = *d;
        data.TQControl.m_multiPeriod = c.multiPeriod;
        data.m_caesCount = 1;
        data.CAESV.resize(1);
        CAESUnit& unit = data.CAESV[0];
        unit.BusID = 1;
        unit.MaxGenCap = 100;
        unit.MaxPumpCap = 80;
        unit.MinStorage = 0;
        unit.MaxStorage = 500;
        unit.m_storageLevel = 200;
        unit.m_pumpRequired = 1.0f;
        unit.m_pumpRatio = 1.0f;
        unit.MaxPumpPrice = 20;
        unit.CostBenefitRatio = 1.0f;
        unit.HeatRate = 2;
        unit.FuelPrice = 5;
        unit.MonthlyVOM = 5;
        SizeDispatchRecords(data);
        data.m_dispatchRecords.m_caes[0].m_scheduledOutput = c.scheduleMW / 100.0f;
        unit.m_output = c.scheduleMW / 100.0f;
        ASSERT_EQ(HOLAXA(data), 0);
        data.m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(data), 0);
        ASSERT_EQ(c.multiPeriod ? MultiPeriod_FixCommitment(data) : SetColumnBounds(data), 0);
        ASSERT_EQ(Finalize(data), 0);
        ASSERT_EQ(c.multiPeriod ? MultiPeriod_AdjustThermalBlockCosts(data) : SetColumnCosts(data), 0);
        ASSERT_EQ(AddSystemEnergyBalance(data), 0);
        ASSERT_EQ(Finalize(data), 0);
        ASSERT_EQ(SolveDispatch(data), 0);
        ASSERT_EQ(GetDispResults(data), 0);
        EXPECT_NEAR(Column(data, "CSP0").cost, c.csp, 1e-9);
        EXPECT_NEAR(Column(data, "CSG0").cost, c.csg, 1e-9);
        EXPECT_NEAR(Column(data, "CAP0").cost, c.cap, 1e-9);
        EXPECT_NEAR(Column(data, "CAG0").cost, c.cag, 1e-9);
        EXPECT_NEAR(Column(data, "CAP0").upper, c.capUpper, 1e-7);
        EXPECT_NEAR(Column(data, "CAG0").upper, c.cagUpper, 1e-7);
        const auto& a = data.m_dispatchRecords.m_caes[0].m_adjustResult;
        const double net = (c.scheduleMW / 100.0 + a[0] - a[1] - a[2] + a[3]) * 100.0;
        EXPECT_NEAR(net, c.caesMW, 1e-4);
        EXPECT_NEAR(data.TGenV[0].m_output * 100.0 + net, 200.0, 1e-4);
    }
}

} // namespace
