// Readers of buses, branches, fuels and thermal units, driven directly on
// small cases built on the template database.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/fixtures/CaseBuilder.h"

using tq::db::Value;

namespace {

// Runs the database readers on small cases and checks three things: the return code (0 for
// success, 1 for a stopped load), the values stored in TQData and the text sent to the log. A test
// first changes the tables through CaseBuilder, then opens the reader, which closes the builder,
// so table edits have to come before Open, LoadNetwork or LoadThermal. Loading runs in stages,
// buses, branches, fuels, thermal units, and the later readers build on what the earlier ones
// stored. Tests that loop over several cases build a separate database for each pass, and the
// fixture's console stream collects the output of every pass.
class ReaderCase : public ::testing::Test {
protected:
    void SetUp() override {
        m_case.BuildMinimalCase(2020);
        SetLogConsole(&m_console);
        // The log file lies in the case folder, so the case is built first.
        OpenLogFile(m_case.Folder() + "Tarvolen_Log.txt");
        m_data = std::make_unique<TQData>();
        TQControl& control = m_data->TQControl;
        control.m_databasePath = m_case.DatabasePath();
        control.m_caseFolder = m_case.Folder();
        control.m_startDate = CalendarDate(2020, 1, 1);
        control.m_endDate = CalendarDate(2020, 12, 31);
    }
    // Also runs after tests that never opened m_reader, such as the swing bus test. The console
    // pointer is cleared because m_console is destroyed with the fixture and the logger would
    // otherwise keep a dangling pointer.
    void TearDown() override {
        m_reader.CloseDatabase();
        CloseLogFile();
        SetLogConsole(nullptr);
    }
    // Closes the builder's database before the reader opens the same path. The function returns
    // void because ASSERT_EQ needs that; a failed assertion leaves only this helper, and the
    // calling test goes on with the failure recorded.
    void Open() {
        m_case.Close();
        ASSERT_EQ(m_reader.OpenDatabase(m_data.get()), 0);
    }
    // Flushes first, since lines still held in the buffer would be absent from the file read back.
    std::string LogText() {
        FlushLog();
        return ReadWholeFile(m_case.Folder() + "Tarvolen_Log.txt");
    }
    // Buses go first because a branch counts only when both of its end buses are loaded. A result
    // of 1 can come from either stage, so tests that expect a failure also look at the log text.
    int LoadNetwork() {
        Open();
        if (m_reader.GetBusData(m_data.get()) != 0) return 1;
        return m_reader.GetBranchData(m_data.get());
    }
    // Stops at the first stage that fails. Fuels are read before the units, whose FuelID is
    // checked against the fuel cost table.
    int LoadThermal() {
        if (LoadNetwork() != 0) return 1;
        if (m_reader.GetFuelData(m_data.get()) != 0) return 1;
        return m_reader.GetThermal(m_data.get());
    }
    CaseBuilder m_case;
    std::ostringstream m_console;
    std::unique_ptr<TQData> m_data;
    DBReader m_reader;
};

TEST_F(ReaderCase, SwingBusMustBeUnique) {
    // No swing bus and two swing buses must both be refused.
    for (int swings : {0, 2}) {
        CaseBuilder other;
        other.AddRegion(1, "R1");
        other.AddLoadArea(1, "A1", 1);
        // The second argument is the bus type, where 3 marks a swing bus. Both buses get the same
        // type, so a pass has either two swing buses or none.
        other.AddBus(1, swings == 2 ? 3 : 1);
        other.AddBus(2, swings == 2 ? 3 : 1);
        other.Close();
        TQData data;
        data.TQControl.m_databasePath = other.DatabasePath();
        DBReader reader;
        ASSERT_EQ(reader.OpenDatabase(&data), 0);
        EXPECT_EQ(reader.GetBusData(&data), 1);
        reader.CloseDatabase();
    }
    // The stream holds the output of both passes, so this text check covers them together, while
    // the return code above is checked in each pass. The success line may not appear in either.
    EXPECT_NE(m_console.str().find("Error: No swing bus or more than one swing buses identified. Please check your bus data. "),
              std::string::npos);
    EXPECT_EQ(m_console.str().find("Data extraction on network bus successful."), std::string::npos);
}

TEST_F(ReaderCase, DistributedReferenceWeightsAreNormalised) {
    // Weights 2 and 2 add up to 4 and become 0.5 each. Bus 99 is not in the bus table, so its 5
    // must stay out of the sum; counted in, it would turn the other two into 2 / 9.
    m_case.Db().Execute("INSERT INTO DistributedReference (BusID, Weight) VALUES (1, 2), (2, 2), (99, 5)");
    m_data->TQControl.m_distributedReference = true;
    Open();
    ASSERT_EQ(m_reader.GetBusData(m_data.get()), 0);
    ASSERT_EQ(m_data->m_distRefBusCount, 2);
    EXPECT_FLOAT_EQ(m_data->m_distRefWeight[0], 0.5f);
    EXPECT_FLOAT_EQ(m_data->m_distRefWeight[1], 0.5f);
    EXPECT_NE(LogText().find("Distributed reference bus 99 can't be found in bus table!"), std::string::npos);
}

// Two limits apply to the sum of the weights. It has to exceed 0.001, or the load fails; and if it
// differs from 1 by more than 0.001, each weight is divided by it. So 0.3 + 0.7005 = 1.0005 is
// kept as read, while 0.3 + 0.7015 = 1.0015 is scaled, giving about 0.2996 and 0.7004. The third
// case passes because the float 0.001 is slightly larger than the double 0.001, and its one weight
// becomes 1.
TEST_F(ReaderCase, DistributedReferenceWeightSumLimits) {
    // Weights of buses 1 and 2 (a negative weight leaves the bus out);
    // result, then the stored weights when the load succeeds.
    struct Case { double w1, w2; int result; float s1, s2; };
    const Case cases[] = {
        {0.3, 0.7005, 0, 0.3f, 0.7005f},                                  // within 0.001 of 1: as read
        {0.3, 0.7015, 0, 0.3f / (0.3f + 0.7015f), 0.7015f / (0.3f + 0.7015f)},
        {static_cast<double>(0.001f), -1, 0, 1.0f, 0},                     // the single 0.001 lies above 0.001
        {0.0009, -1, 1, 0, 0},
        {0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        CaseBuilder other;
        other.BuildMinimalCase(2020);
        other.Db().Execute("INSERT INTO DistributedReference (BusID, Weight) VALUES (1, ?)", {Value(c.w1)});
        if (c.w2 >= 0) other.Db().Execute("INSERT INTO DistributedReference (BusID, Weight) VALUES (2, ?)", {Value(c.w2)});
        other.Close();
        TQData data;
        data.TQControl.m_databasePath = other.DatabasePath();
        data.TQControl.m_distributedReference = true;
        DBReader reader;
        ASSERT_EQ(reader.OpenDatabase(&data), 0);
        // Marks where this pass starts in the shared stream. Without it the last case would also
        // match the message written by the case before it.
        const std::size_t before = m_console.str().size();
        EXPECT_EQ(reader.GetBusData(&data), c.result) << c.w1 << " " << c.w2;
        const bool zeroLine = m_console.str().find("The sum of the weighting factors for distributed reference buses "
                                                   "is zero.", before) != std::string::npos;
        // The message and the failure go together, even for a sum of 0.0009, which is small but
        // not zero.
        EXPECT_EQ(zeroLine, c.result == 1) << c.w1 << " " << c.w2;
        if (c.result == 0) {
            ASSERT_EQ(data.m_distRefBusCount, c.w2 >= 0 ? 2 : 1);
            // Compared bit for bit, so the reader has to sum and divide in single precision, as
            // the expected values do.
            EXPECT_EQ(data.m_distRefWeight[0], c.s1) << c.w1 << " " << c.w2;
            if (c.w2 >= 0) {
                EXPECT_EQ(data.m_distRefWeight[1], c.s2) << c.w1 << " " << c.w2;
            }
        }
        reader.CloseDatabase();
    }
}

// The minimal case already holds one branch, so branches 2 to 5 sit at positions 1 to 4 of
// BranchV. Reactances 0 and -5e-7 are too small and become +1e-6, with the value read kept in
// m_xAsRead; -0.01 is large enough to stay, sign included.
TEST_F(ReaderCase, BranchReactanceShiftersAndDCLines) {
    m_case.AddBus(3, 1);
    m_case.AddBranch(2, 1, 3, 0.0);
    m_case.AddBranch(3, 2, 3, -5e-7);
    m_case.AddBranch(4, 1, 3, -0.01, "2");
    // A range of -10 to 0 makes branch 2 a phase shifter. The reversed range 5 to 3 on branch 3
    // only brings a warning, and the branch stays AC.
    m_case.Db().Execute("UPDATE Branch SET PhaseShiftLB = -10, PhaseShiftUB = 0 WHERE BranchID = 2");
    m_case.Db().Execute("UPDATE Branch SET PhaseShiftLB = 5, PhaseShiftUB = 3 WHERE BranchID = 3");
    m_case.AddBranch(5, 2, 3, 0.3, "DC");
    // For a DC line the Angle column carries the number of sections and DCLineMWLevel becomes the
    // rating, here 3 sections and 90.
    m_case.Db().Execute("UPDATE Branch SET DCLineNumber = 1, Angle = 3, DCLineMWLevel = 90 WHERE BranchID = 5");
    m_data->TQControl.m_useLossModel = true;
    ASSERT_EQ(LoadNetwork(), 0);
    const auto& branches = m_data->BranchV;
    ASSERT_EQ(branches.size(), 5u);
    EXPECT_FLOAT_EQ(branches[1].X, 1e-6f);
    EXPECT_FLOAT_EQ(branches[2].X, 1e-6f);
    EXPECT_FLOAT_EQ(branches[2].m_xAsRead, -5e-7f);
    EXPECT_FLOAT_EQ(branches[3].X, -0.01f);
    EXPECT_EQ(branches[1].m_type, kBranchPhaseShifter);
    EXPECT_EQ(branches[2].m_type, kBranchAC);
    EXPECT_NE(LogText().find("Warning: PSUB < PSLB: From Bus 2 To Bus 3 CKT 1"), std::string::npos);
    ASSERT_EQ(m_data->m_internalDCLineCount, 1);
    const DCLine& dc = m_data->InternalDCLineV[0];
    EXPECT_EQ(dc.m_sections, 3);
    // Section s gets (2s + 1) x X / sections. With X 0.3 and 3 sections that is 0.1, 0.3 and 0.5.
    EXPECT_FLOAT_EQ(dc.m_sectionReactance[0], 0.3f / 3);
    EXPECT_FLOAT_EQ(dc.m_sectionReactance[1], 0.3f);
    EXPECT_FLOAT_EQ(dc.m_sectionReactance[2], 0.5f);
    EXPECT_FLOAT_EQ(branches[4].RateA, 90.0f);
}

// Section reactances are worked out in single precision: (2s + 1) x X in
// float, then divided by the section count.
TEST_F(ReaderCase, HvdcSectionReactanceIsSinglePrecision) {
    struct Case {
        int branchID;
        double x;
        int sections;
        int section;
        float reactance;
    };
    // For X 0.11 the exact result is 3 x 0.11 / 3 = 0.11, but rounding the product to float first
    // ends one float step below 0.11f. The second case is 7 x 0.7 / 5 = 0.98. The values are
    // compared exactly, so a calculation in double would show up in the first case.
    const std::vector<Case> cases = {{6, 0.11, 3, 1, std::nextafter(0.11f, 0.0f)}, {7, 0.7, 5, 3, 0.98f}};
    for (const Case& c : cases) {
        m_case.AddBranch(c.branchID, 1, 2, c.x, "D" + std::to_string(c.branchID));
        m_case.Db().Execute("UPDATE Branch SET DCLineNumber = 1, DCLineMWLevel = 60, Angle = " +
                            std::to_string(c.sections) + " WHERE BranchID = " + std::to_string(c.branchID));
    }
    m_data->TQControl.m_useLossModel = true;
    ASSERT_EQ(LoadNetwork(), 0);
    ASSERT_EQ(m_data->m_internalDCLineCount, static_cast<int>(cases.size()));
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const DCLine& line = m_data->InternalDCLineV[k];
        ASSERT_EQ(line.m_sections, cases[k].sections);
        EXPECT_EQ(line.m_sectionReactance[cases[k].section], cases[k].reactance) << "X " << cases[k].x;
    }
}

// Without a branch whose two end buses are loaded the load stops.
TEST_F(ReaderCase, NoLoadedBranchStopsTheLoad) {
    // The buses still load, so the failure has to come from the branch stage, which the log text
    // confirms.
    m_case.Db().Execute("DELETE FROM Branch");
    EXPECT_EQ(LoadNetwork(), 1);
    EXPECT_NE(LogText().find("Error: Branch table empty."), std::string::npos) << LogText();
}

TEST_F(ReaderCase, DCLineSectionPositionsAreSinglePrecision) {
    m_case.AddBus(3, 1);
    m_case.AddBranch(2, 2, 3, 0.07, "DC");
    m_case.Db().Execute("UPDATE Branch SET DCLineNumber = 1, Angle = 5, DCLineMWLevel = 50 WHERE BranchID = 2");
    m_data->TQControl.m_useLossModel = true;
    ASSERT_EQ(LoadNetwork(), 0);
    ASSERT_EQ(m_data->m_internalDCLineCount, 1);
    const DCLine& dc = m_data->InternalDCLineV[0];
    ASSERT_EQ(dc.m_sections, 5);
    const float x = 0.07f;
    for (int k = 0; k < 5; ++k) {
        // Volatile makes the product be stored as a float before the division, so that extra
        // register precision or a combined operation cannot skip the first rounding.
        volatile float product = static_cast<float>(2 * k + 1) * x;  // (2k+1) x X / sections, all in float
        EXPECT_EQ(dc.m_sectionReactance[k], product / 5.0f) << k;
    }
    // Section 1 is 3 x 0.07 / 5 = 0.042, a value where rounding twice in float and once from
    // double give different floats.
    EXPECT_EQ(dc.m_sectionReactance[1], 0.0420000032f);  // 0.0419999994 when rounded once from double
    // The line's 50 is shared evenly over its 5 sections.
    EXPECT_EQ(dc.m_sectionMW, 10.0f);
}

// Each two shifters between the same buses form a pair, listed with the lower position first. The
// sign is 1 when both run in the same direction and -1 when they are opposed, so three shifters
// give three pairs: 0-1 opposed, 0-2 alike, 1-2 opposed.
TEST_F(ReaderCase, ParallelShifterPairsAndHvdcSectionLimits) {
    // Internal shifters 1->2, 2->1 and 1->2 (positions 0, 1, 2); an
    // out-of-service branch with a shift range stays an AC branch.
    m_case.AddBranch(2, 1, 2, 0.1, "2");
    m_case.AddBranch(3, 2, 1, 0.1, "3");
    m_case.AddBranch(4, 1, 2, 0.1, "4");
    // The last argument puts the branch out of service. If it counted as a shifter there would be
    // four of them and six pairs.
    m_case.AddBranch(5, 1, 2, 0.1, "5", false);
    m_case.Db().Execute("UPDATE Branch SET PhaseShiftLB = -10, PhaseShiftUB = 10 WHERE BranchID BETWEEN 2 AND 5");
    struct DcCase {
        int branchID;
        double angle;
        int sections;
    };
    // Section counts are cut to whole numbers and held between 1 and 100: 3.9 gives 3, 0 and -7.5
    // give 1, 250 gives 100. The value 1e12 does not fit a 32-bit int, so the upper limit has to
    // work without first converting it to one.
    const std::vector<DcCase> dcCases = {{6, 0.0, 1}, {7, 250.0, 100}, {8, 3.9, 3}, {9, 1e12, 100}, {10, -7.5, 1}};
    for (const DcCase& c : dcCases) {
        m_case.AddBranch(c.branchID, 1, 2, 0.3, "D" + std::to_string(c.branchID));
        m_case.Db().Execute("UPDATE Branch SET DCLineNumber = 1, DCLineMWLevel = 60, Angle = " +
                            std::to_string(c.angle) + " WHERE BranchID = " + std::to_string(c.branchID));
    }
    ASSERT_EQ(LoadNetwork(), 0);

    EXPECT_EQ(m_data->BranchV[4].m_type, kBranchAC);
    ASSERT_EQ(m_data->m_internalShifterCount, 3);
    struct Pair {
        int first, second;
        float sign;
    };
    const std::vector<Pair> pairs = {{0, 1, -1.0f}, {0, 2, 1.0f}, {1, 2, -1.0f}};
    ASSERT_EQ(m_data->m_parallelShifterCount, static_cast<int>(pairs.size()));
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        EXPECT_EQ(m_data->ParallelShifterV[k].m_first, pairs[k].first) << "pair " << k;
        EXPECT_EQ(m_data->ParallelShifterV[k].m_second, pairs[k].second) << "pair " << k;
        EXPECT_EQ(m_data->ParallelShifterV[k].m_sign, pairs[k].sign) << "pair " << k;
    }

    ASSERT_EQ(m_data->m_internalDCLineCount, static_cast<int>(dcCases.size()));
    for (std::size_t k = 0; k < dcCases.size(); ++k) {
        const DCLine& line = m_data->InternalDCLineV[k];
        // m_branchIndex is a position in BranchV, not a BranchID. The check also fixes the order
        // of the DC lines, which follows the branches.
        EXPECT_EQ(m_data->BranchV[static_cast<std::size_t>(line.m_branchIndex)].BranchID, dcCases[k].branchID);
        EXPECT_EQ(line.m_sections, dcCases[k].sections) << "angle " << dcCases[k].angle;
        // The level of 60 is divided by the limited count, for example 60 / 3 = 20 and 60 / 100 =
        // 0.6.
        EXPECT_FLOAT_EQ(line.m_sectionMW, 60.0f / static_cast<float>(dcCases[k].sections));
    }
    const std::string log = LogText();
    EXPECT_NE(log.find("The number of HVDC sections is not set. Set to default = 1"), std::string::npos);
    EXPECT_NE(log.find("The maximum number of HVDC sections is exceeded. Maximum = 100"), std::string::npos);
    EXPECT_EQ(log.find("PSUB < PSLB"), std::string::npos);
}

// Temporal_Data names a branch by from bus, to bus and circuit. Branches 7 and 8 share 101_102_1,
// so the name alone cannot tell them apart and the row goes to 7 only. A name that matches no
// branch is logged and does not stop the load.
TEST_F(ReaderCase, BranchTemporalDataGoesToSmallerBranchID) {
    m_case.AddBus(101, 1);
    m_case.AddBus(102, 1);
    m_case.AddBranch(7, 101, 102, 0.1);
    m_case.AddBranch(8, 101, 102, 0.1);
    m_case.Db().Execute("INSERT INTO Temporal_Data (Type, Name, Attribute, Date, Hour, Value) VALUES "
                        "('BRANCH', '101_102_1', 'RATEA', '2020-03-01 00:00:00', 1, 55), "
                        "('BRANCH', '9_9_1', 'RATEA', '2020-03-01 00:00:00', 1, 55)");
    ASSERT_EQ(LoadNetwork(), 0);
    // Turns a BranchID into its position in BranchV through the index built during loading.
    const int seven = LookupKeyIndex(7, m_data->m_minBranchID, m_data->m_maxBranchID, m_data->m_branchIndex);
    const int eight = LookupKeyIndex(8, m_data->m_minBranchID, m_data->m_maxBranchID, m_data->m_branchIndex);
    EXPECT_EQ(m_data->BranchV[seven].m_rateASeries.size(), 1u);
    EXPECT_TRUE(m_data->BranchV[eight].m_rateASeries.empty());
    EXPECT_NE(LogText().find("The branch in Temporal_Data table can not be found : 9_9_1"), std::string::npos);
}

TEST_F(ReaderCase, BranchOutages) {
    // BranchMER is an optional table: without it the reader logs a warning and still returns 0.
    m_case.Db().Execute("DROP TABLE BranchMER");
    m_case.Db().Execute("INSERT INTO ForcedOutage_Trans (ID, Name, Frequency, Duration) VALUES (1, 'Storm', 2, 5)");
    m_case.Db().Execute("INSERT INTO ForcedOutage_Trans_Branches (FO_Trans_ID, BranchID, Action) VALUES (1, 999999, 0)");
    ASSERT_EQ(LoadNetwork(), 0);
    EXPECT_EQ(m_reader.GetBranchMER(m_data.get()), 0);
    EXPECT_EQ(m_reader.GetFOTransmission(m_data.get()), 0);
    const std::string log = LogText();
    EXPECT_NE(log.find("Warning: No [BranchMER] table found. Please check your input data. "), std::string::npos);
    EXPECT_NE(log.find("Error: in Transmission Force Outage Data, Storm,   try to act on an in active branch."),
              std::string::npos);
    ASSERT_EQ(m_data->m_transOutageEventCount, 1);
    // An outage on an unknown branch keeps its event, but the branch position is -1 and the
    // frequency drops from the 2 in the table to 0.
    EXPECT_EQ(m_data->TransOutageEventV[0].m_branchIndices[0], -1);
    EXPECT_EQ(m_data->TransOutageEventV[0].m_frequency, 0.0);
}

// Uses no fixture, since only the two flags are checked and no log text. Neither buses nor
// branches are loaded before GetBranchMER, so whether a branch is in service has to be found from
// the database.
TEST(BranchMaintenanceFlag, FollowsTheLoadedWindows) {
    const char* window =
        "INSERT INTO BranchMER (BranchID, Mode, Date1, Hour1, Date2, Hour2) VALUES (%d, 1, '2020-03-01 00:00:00', 1, "
        "'2020-03-02 00:00:00', 24)";
    struct Case {
        const char* what;
        int windowBranch;  // 0: no row
        bool dropTable;
        int expected;
    };
    const Case cases[] = {
        {"empty table", 0, false, 0},
        {"window of an out-of-service branch", 8, false, 0},
        {"window of a branch in service", 7, false, 1},
        {"no table", 0, true, 0},
    };
    for (const Case& c : cases) {
        CaseBuilder other;
        other.BuildMinimalCase(2020);
        other.AddBus(101, 1);
        other.AddBus(102, 1);
        other.AddBranch(7, 101, 102, 0.1);
        other.AddBranch(8, 101, 102, 0.1);
        other.Db().Execute("UPDATE Branch SET Status = 0 WHERE BranchID = 8");
        if (c.windowBranch != 0) {
            char sql[256];
            std::snprintf(sql, sizeof sql, window, c.windowBranch);
            other.Db().Execute(sql);
        }
        if (c.dropTable) other.Db().Execute("DROP TABLE BranchMER");
        other.Close();
        TQData data;
        data.TQControl.m_databasePath = other.DatabasePath();
        // Starts the flag at the opposite of the expected value, so a reader that left it
        // untouched would fail in every case, including those that expect 0.
        data.TQControl.m_hasBranchMaintenance = 1 - c.expected;
        DBReader reader;
        ASSERT_EQ(reader.OpenDatabase(&data), 0) << c.what;
        ASSERT_EQ(reader.GetBranchMER(&data), 0) << c.what;
        EXPECT_EQ(data.TQControl.m_hasBranchMaintenance, c.expected) << c.what;
        EXPECT_EQ(data.TQControl.m_hasBranchMER, c.expected) << c.what;
        reader.CloseDatabase();
    }
}

// Unit 10 does not keep the 9000.5 from PSSEMaxCap; its MaxCap becomes 110. The commitment class
// weighs up and down time together: 4 / 4 lies within the peaker limits and gives 3, while 10 / 2
// has a long enough up time but too short a down time for base load and gives 2.
TEST_F(ReaderCase, ThermalUnitsAndClasses) {
    m_case.Db().Execute("UPDATE Generator SET PSSEMaxCap = 9000.5, InitialDispatch = 100 WHERE GeneratorKey = 10");
    m_case.Db().Execute("UPDATE Generator SET MinimumUpTime = 10, MinimumDownTime = 2 WHERE GeneratorKey = 11");
    m_data->TQControl.m_lookAheadBaseLoadMUT = 8;
    m_data->TQControl.m_lookAheadBaseLoadMDT = 8;
    m_data->TQControl.m_lookAheadPeakerMUT = 4;
    m_data->TQControl.m_lookAheadPeakerMDT = 4;
    ASSERT_EQ(LoadThermal(), 0);
    ASSERT_EQ(m_data->m_thermalCount, 2);
    EXPECT_FLOAT_EQ(m_data->TGenV[0].MaxCap, 110.0f);
    EXPECT_EQ(m_data->TGenV[0].CommitmentClass, 3);  // 4 / 4
    EXPECT_EQ(m_data->TGenV[1].CommitmentClass, 2);  // 10 / 2
    EXPECT_FLOAT_EQ(m_data->TGenV[0].FailureRate, 0.001f);
    EXPECT_NE(m_console.str().find("Data extraction on thermal unit successful."), std::string::npos);
}

// Minimum times of 0 or less count as one hour; the classes compare the
// times with the look-ahead limits and parameters 91 and 92; the largest
// times are cut to whole hours.
TEST_F(ReaderCase, ThermalTimeClassesAndLargestTimes) {
    m_case.Db().Execute("UPDATE Generator SET MinimumUpTime = 0, MinimumDownTime = -3 WHERE GeneratorKey = 10");
    m_case.Db().Execute("UPDATE Generator SET MinimumUpTime = 12.6, MinimumDownTime = 7.9 WHERE GeneratorKey = 11");
    TQControl& control = m_data->TQControl;
    control.m_lookAheadBaseLoadMUT = 8;
    control.m_lookAheadBaseLoadMDT = 8;
    control.m_lookAheadPeakerMUT = 4;
    control.m_lookAheadPeakerMDT = 4;
    // Limits for LoadClass, which looks at the up time: 1 hour is within 4 and gives class 3, and
    // 12.6 is above 12 and gives class 1. Had 12.6 been cut to 12 before the comparison, it would
    // no longer exceed the limit.
    control.m_peakerMaxMUT = 4;
    control.m_intermediateMaxMUT = 12;
    // Start from 0 so that the largest times found afterwards come from the units of this case.
    control.m_maxMinimumUpTime = 0;
    control.m_maxMinimumDownTime = 0;
    ASSERT_EQ(LoadThermal(), 0);
    const ThermalUnit& g10 = m_data->TGenV[0];
    const ThermalUnit& g11 = m_data->TGenV[1];
    EXPECT_EQ(g10.MinimumUpTime, 1.0f);
    EXPECT_EQ(g10.MinimumDownTime, 1.0f);
    EXPECT_EQ(g10.CommitmentClass, 3);
    EXPECT_EQ(g10.LoadClass, 3);
    EXPECT_EQ(g11.CommitmentClass, 2);  // up time 12.6 but down time 7.9 below 8
    EXPECT_EQ(g11.LoadClass, 1);        // 12.6 above 12
    // Only the largest times are cut, 12.6 to 12 and 7.9 to 7.
    EXPECT_EQ(control.m_maxMinimumUpTime, 12);
    EXPECT_EQ(control.m_maxMinimumDownTime, 7);
}

// Each row spoils one table of an otherwise complete case and names the full message expected,
// which has to identify the unit and the table when a single unit is at fault.
TEST_F(ReaderCase, ThermalLoadErrors) {
    struct Case { const char* sql; const char* error; };
    const Case cases[] = {
        {"UPDATE Generator SET FuelID = 7 WHERE GeneratorKey = 11",
         "Error: Fuel cost not defined for thermal unit. Unit GeneratorKey 11 'G11' has FuelID 7, which has no row in "
         "table FuelCostSchedule. "},
        // Units above the development-status limit still have fuel assignments.
        {"UPDATE Generator SET DevStatus = 5", "Error: No thermal generator found in Generator table. "},
        {"DELETE FROM FuelAssignment",
         "Error: Fuel Assignment table empty. Table FuelAssignment has no row for thermal unit GeneratorKey 10 'G10'. "},
        {"DELETE FROM FuelSwitch",
         "Error: Fuel Switching table empty. Table FuelSwitch has no row for thermal unit GeneratorKey 10 'G10'. "},
        {"DELETE FROM FuelAssignment WHERE GeneratorKey = 11",
         "Error: FuelAssignIndex not defined for thermal unit. Unit GeneratorKey 11 'G11' has no row in table "
         "FuelAssignment. "},
    };
    for (const Case& c : cases) {
        CaseBuilder other;
        other.BuildMinimalCase(2020);
        other.Db().Execute(c.sql);
        other.Close();
        TQData data;
        data.TQControl.m_databasePath = other.DatabasePath();
        data.TQControl.m_endDate = CalendarDate(2020, 12, 31);
        DBReader reader;
        ASSERT_EQ(reader.OpenDatabase(&data), 0);
        // The stages run until one fails, leaving out the branches, which the units do not need
        // here.
        int result = reader.GetBusData(&data);
        if (result == 0) result = reader.GetFuelData(&data);
        if (result == 0) result = reader.GetThermal(&data);
        EXPECT_EQ(result, 1) << c.sql;
        // The whole stream can be searched without a start position because no two cases expect
        // the same message.
        EXPECT_NE(m_console.str().find(c.error), std::string::npos) << c.error << "\n" << m_console.str();
        reader.CloseDatabase();
    }
}

TEST_F(ReaderCase, HeatRateCurvesAndRampBlocks) {
    // With NumBlock 3 the capacity is 100 + 50 + 30 = 180, and the 20 of IncCap4 is ignored. The
    // heat rate 0.12345678 is rounded to six decimals, 0.123457.
    m_case.Db().Execute("UPDATE IOCurve SET NumBlock = 3, MinCap = 100, IncCap2 = 50, IncCap3 = 30, IncCap4 = 20, "
                        "IncHR2 = 0.12345678 WHERE GeneratorKey = 10");
    m_case.Db().Execute("UPDATE Generator SET PSSEMinCap = 100, PSSEMaxCap = 300 WHERE GeneratorKey = 11");
    // The type names are written in different cases on purpose of the check that both blocks are
    // found. The oversized ramp blocks are reported as an error, yet loading goes on and both
    // still count.
    m_case.Db().Execute("INSERT INTO RampingRatePenalty (GeneratorKey, Type, Value) VALUES "
                        "(11, 'IFUSERAMPINGPENALTY', 1), (11, 'RampingBlockCap0', 150), (11, 'RAMPINGBLOCKCAP1', 100)");
    ASSERT_EQ(LoadThermal(), 0);
    ASSERT_EQ(m_reader.GetIOnBid(m_data.get()), 0);
    const ThermalUnit& t = m_data->TGenV[0];
    EXPECT_FLOAT_EQ(t.TotalCap, 180.0f);
    EXPECT_FLOAT_EQ(t.m_minBlockCap, 100.0f);
    EXPECT_FLOAT_EQ(t.IOCurveInput[1], 0.123457f);
    EXPECT_NE(m_console.str().find("Error: In Table RampingRatePenalty, Generator G11 Ramping Block Cap 1 Block Error! "
                                   "Total Cap is bigger than operating zero! "),
              std::string::npos);
    EXPECT_EQ(m_data->TGenV[1].m_numRampBlocks, 2);
    ASSERT_EQ(m_data->BidModifierV.size(), 2u);
    EXPECT_FLOAT_EQ(m_data->BidModifierV[0].m_baseBid[1], 25.0f);
}

TEST_F(ReaderCase, IOCurveCountMismatchFails) {
    // Leaves one curve for two units. The units themselves still load; the mismatch is found only
    // in GetIOnBid.
    m_case.Db().Execute("DELETE FROM IOCurve WHERE GeneratorKey = 11");
    ASSERT_EQ(LoadThermal(), 0);
    EXPECT_EQ(m_reader.GetIOnBid(m_data.get()), 1);
    EXPECT_NE(m_console.str().find("Error: No of IO curves not equal to no of thermal generators. "), std::string::npos);
}

// Windows are cut to the study year, and the end day counts in full: 10 to 12 March is 3 x 24 = 72
// hours, and 20 December to 2 January leaves 1 and 2 January, 48 hours. The other three cover the
// whole year, 366 x 24 = 8784 hours.
TEST_F(ReaderCase, MaintenanceHoursInsideTheStudy) {
    const char* windows[][2] = {{"2020-03-10", "2020-03-12"}, {"2019-12-20", "2020-01-02"}, {"2019-12-01", "2021-01-31"},
                                {"2020-01-01", "2021-01-31"}, {"2019-12-01", "2020-12-31"}};
    const int expected[] = {72, 48, 8784, 8784, 8784};  // 2020 has 366 days
    for (int i = 0; i < 5; ++i)
        m_case.Db().Execute("INSERT INTO GenMaint (ID, GeneratorKey, MaintStart, MaintEnd) VALUES (?, ?, ?, ?)",
                            {Value(i + 1), Value(10), Value(std::string(windows[i][0]) + " 00:00:00"),
                             Value(std::string(windows[i][1]) + " 00:00:00")});
    ASSERT_EQ(LoadThermal(), 0);
    ASSERT_EQ(m_reader.GetMaint(m_data.get()), 0);
    int total = 0;
    for (int e : expected) total += e;
    // Hours of overlapping windows are added, not merged, so the total of 26472 exceeds the hours
    // in the year.
    EXPECT_EQ(m_data->TGenV[0].m_maintHours, total);
    EXPECT_EQ(m_data->TGenV[1].m_maintHours, 0);
}

TEST_F(ReaderCase, MaintenanceWindowsAreKeptByTheWholeDaysOfTheirOverlap) {
    // Study: the year 2020. A window is kept while the whole days from the
    // study start to its end are 0 or more and from the study end to its
    // start 0 or less; a part of a day truncates to 0.
    struct Window {
        const char* start;
        const char* end;
        float deratedCap;
    };
    // The derated capacities differ so that the checks can tell which windows were kept. An end
    // time runs on for another 24 hours: 31 December 12:00 reaches 1 January 12:00, which leaves
    // 12 hours inside the study. A negative capacity is stored as 0.
    const Window windows[] = {
        {"2019-12-20 00:00:00", "2019-12-31 00:00:00", 10.0f},  // ends a day before: dropped
        {"2019-12-20 00:00:00", "2019-12-31 12:00:00", 20.0f},  // half a day before: kept, 12 hours
        {"2020-03-10 00:00:00", "2020-03-12 00:00:00", -5.0f},  // kept, 72 hours, derated 0
        {"2021-01-01 00:00:00", "2021-01-05 00:00:00", 30.0f},  // starts a day after: dropped
    };
    int id = 0;
    for (const Window& w : windows)
        m_case.Db().Execute(
            "INSERT INTO GenMaint (ID, GeneratorKey, MaintStart, MaintEnd, DeratedCap) VALUES (?, ?, ?, ?, ?)",
            {Value(++id), Value(10), Value(std::string(w.start)), Value(std::string(w.end)),
             Value(static_cast<double>(w.deratedCap))});
    ASSERT_EQ(LoadThermal(), 0);
    ASSERT_EQ(m_reader.GetMaint(m_data.get()), 0);
    const ThermalUnit& unit = m_data->TGenV[0];
    EXPECT_TRUE(unit.m_hasMaintenance);
    ASSERT_EQ(unit.m_maintWindows.size(), 2u);
    EXPECT_FLOAT_EQ(unit.m_maintWindows[0].m_deratedCap, 20.0f);
    EXPECT_FLOAT_EQ(unit.m_maintWindows[1].m_deratedCap, 0.0f);
    EXPECT_EQ(unit.m_maintHours, 12 + 72);
    EXPECT_FALSE(m_data->TGenV[1].m_hasMaintenance);
    EXPECT_NE(m_console.str().find("Data extraction on unit maintenance successful."), std::string::npos);
}

TEST_F(ReaderCase, MonthlyVariablesAndBidModifiers) {
    // PatternType 0 fills the hourly table and 2 the monthly one. Seq and the V columns count from
    // 1 and the arrays from 0, so Seq 14 with V7 lands at [6][13], and Seq 3 with V1 at [0][2].
    m_case.Db().Execute("INSERT INTO BidModifier (GeneratorKey, PatternType, Seq, ModifierType, V1, V7) VALUES "
                        "(10, 0, 14, 0, 1, 7), (10, 2, 3, 2, 5, 5)");
    ASSERT_EQ(LoadThermal(), 0);
    ASSERT_EQ(m_reader.GetMonthlyVar(m_data.get()), 0);
    ASSERT_EQ(m_data->TGenV[0].m_monthlyVOM.size(), 1u);
    EXPECT_FLOAT_EQ(m_data->TGenV[0].m_monthlyVOM[0].MonthValue[12], 2.0f);
    // Has to run before GetBidModifier, because it creates the BidModifierV entries, one per
    // thermal unit, that the modifiers are written into.
    ASSERT_EQ(m_reader.GetIOnBid(m_data.get()), 0);
    ASSERT_EQ(m_reader.GetBidModifier(m_data.get()), 0);
    EXPECT_FLOAT_EQ(m_data->BidModifierV[0].m_hourlyModifier[0][6][13], 7.0f);
    EXPECT_FLOAT_EQ(m_data->BidModifierV[0].m_monthlyModifier[1][0][2], 5.0f);
}

}  // namespace
