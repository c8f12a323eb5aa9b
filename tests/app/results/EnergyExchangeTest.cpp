// The energy exchange of an area or region with its neighbours from the
// branch flows of a written HourlyBranch file.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "ResultFixture.h"
#include "app/core/results/EnergyExchange.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/shell/PublicCalendar.h"
#include "common/db/Connection.h"

namespace tq::app {
namespace {

// Checks how the flows of single branches become the net export of an area or region to each of
// its neighbours. The fixture puts a small network in an in-memory database and writes an hourly
// branch file to go with it. A test takes the boundary branches of a place from the database,
// groups them by neighbour and has ComputeExchange sum their flows from the file, signed as seen
// from that place. Ties find their flows by bus pair and circuit, so the database rows and the
// file's directory must agree on both.
class EnergyExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID and the test name keep runs at the same time off each other's file.
        path = (std::filesystem::temp_directory_path() /
                ("tq_exch_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin"))
                   .string();
        db.Open(":memory:", db::OpenMode::Create);
        // X and O'Hare lie in R1, Y and Lone in R2. Branch 1 has only LineFlowMonitored set and
        // branch 2 only LineFlowRecorded, so the tests show that either flag is enough for a tie
        // to count as tracked.
        db.ExecuteScript(
            "CREATE TABLE Region(RegionID INTEGER, RegionName TEXT);"
            "CREATE TABLE LoadArea(LoadAreaID INTEGER, LoadAreaName TEXT, RegionID INTEGER);"
            "CREATE TABLE Bus(BusID INTEGER, Name TEXT, LoadAreaID INTEGER);"
            "CREATE TABLE Branch(BranchID INTEGER, FromBus INTEGER, ToBus INTEGER, CKT TEXT, "
            "LineFlowMonitored INTEGER, LineFlowRecorded INTEGER);"
            "INSERT INTO Region VALUES (1,'R1'),(2,'R2');"
            "INSERT INTO LoadArea VALUES (1,'X',1),(2,'Y',2),(3,'O''Hare',1),(4,'Lone',2);"
            "INSERT INTO Bus VALUES (10,'x1',1),(11,'x2',1),(20,'y1',2),(30,'o1',3),(40,'l1',4);"
            "INSERT INTO Branch VALUES (1,10,20,'1',-1,0),(2,20,11,'a',0,-1),(3,10,11,'1',-1,-1),"
            "(4,30,10,'1',-1,-1);");
        // HourlyBranch: 4 branches, K 3 (flow first), one day; flows per hour.
        testing::ResultBytes b;
        b.Header(2020, 1, 1, 2020, 1, 1).I32(4);
        b.Branch(10, 20, "1", 100).Branch(20, 11, "A", 100).Branch(10, 11, "1", 100).Branch(30, 10, "1", 100);
        // The flows stand in directory order. The 999 belongs to the branch inside X and would
        // swamp any sum that took it in; the last flow grows by 1 an hour, so reading a wrong hour
        // shows.
        for (int h = 0; h < 24; ++h)
            for (float flow : {50.0f, 10.0f, 999.0f, 5.0f + h}) b.F32(flow).F32(-7).F32(-8);
        b.Save(path);
    }
    void TearDown() override { std::filesystem::remove(path); }
    std::string path;
    db::Connection db;
};

TEST_F(EnergyExchangeTest, AreaExchangeSignedAsExport) {
    const auto branches = BoundaryBranches(db, false, "X");
    ASSERT_EQ(branches.size(), 3u);  // the branch inside X is no boundary branch
    EXPECT_EQ(UntrackedTieLog(branches), "");
    const auto neighbours = ExchangeNeighbours(branches, "X");
    ASSERT_EQ(neighbours.size(), 2u);
    EXPECT_EQ(neighbours[0].name, "O'Hare");
    EXPECT_EQ(neighbours[1].name, "Y");
    // Neighbours come in name order without regard to case: "b" before "C".
    {
        // Plain byte order would give C, a, b. X is the from end of two ties and the to end of the
        // other, so the neighbour has to be taken from whichever end is not X.
        std::vector<BoundaryBranch> ties = {{1, 2, "1", "X", "C", true, true},
                                            {3, 1, "1", "b", "X", true, true},
                                            {1, 4, "1", "X", "a", true, true}};
        std::vector<std::string> names;
        for (const auto& n : ExchangeNeighbours(ties, "X")) names.push_back(n.name);
        EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "C"}));
    }
    ResultFileAccess file;
    std::string error;
    ASSERT_TRUE(file.OpenHourly(path, ElementKind::Line, 3, error)) << error;
    std::vector<std::vector<float>> exchange;
    // Reads two hours from zero-based hour 2, with one result row per neighbour in their order.
    // The O'Hare flows there are 5 + 2 = 7 and 5 + 3 = 8, and they turn negative because the
    // branch runs into X.
    ASSERT_TRUE(ComputeExchange(file, neighbours, 2, 2, exchange, error)) << error;
    EXPECT_EQ(exchange[1], (std::vector<float>{40, 40}));   // +50 out to Y, 10 in from Y (circuit "a" = "A")
    EXPECT_EQ(exchange[0], (std::vector<float>{-7, -8}));  // O'Hare -> X flows are imports

    // Seen from Y the same ties are imports.
    const auto fromY = ExchangeNeighbours(BoundaryBranches(db, false, "Y"), "Y");
    ASSERT_EQ(fromY.size(), 1u);
    // Branch 1 runs into Y and gives -50, branch 2 runs out and gives +10. The vector still holds
    // the result for X, so the call has to replace its content rather than add to it.
    ASSERT_TRUE(ComputeExchange(file, fromY, 0, 1, exchange, error)) << error;
    EXPECT_EQ(exchange[0][0], -40.0f);
    // Past the file: the short read is an error.
    EXPECT_FALSE(ComputeExchange(file, fromY, 23, 2, exchange, error));

    TimeOfUse tou;
    tou.SetWindows(7, 23, 0, 0, 0, 0, 6, false);
    tou.SetHolidays({});
    const OleDateTime day(2020, 1, 1);
    // One hour per neighbour, in the order O'Hare, Y; the total column is -7 + 40 = 33. The
    // expected line calls GetHourLabel itself, so the test fixes where that label stands, not what
    // it says.
    std::vector<std::vector<float>> two = {{-7}, {40}};
    EXPECT_EQ(ExchangeFileText("X", 2020, day, day, neighbours, two, 1, tou),
              "Power export from 'X' Data for Year 2020\r\n(From the first hour of 1/1/2020 to the last hour of "
              "1/1/2020.\r\n\r\nDate, Hour, TOU, TotalNetExport,O'Hare,Y\r\n" +
                  tou.GetHourLabel(day, 1, "Integer") + ",33,-7,40\r\n");
}

TEST_F(EnergyExchangeTest, ParallelCircuitsToldApartByTheirWrittenIdentifier) {
    // Three circuits between buses 10 and 20: "1", " 1" and "b"; each tie takes
    // only the record of its own circuit (letter case aside).
    testing::ResultBytes b;
    b.Header(2020, 1, 1, 2020, 1, 1).I32(3);
    b.Branch(10, 20, "1", 100).Branch(10, 20, " 1", 100).Branch(10, 20, "b", 100);
    for (int h = 0; h < 24; ++h) b.F32(50).F32(7).F32(300);
    // Replaces the file SetUp wrote; with one value per branch, K is 1 here instead of 3.
    b.Save(path);
    ResultFileAccess file;
    std::string error;
    ASSERT_TRUE(file.OpenHourly(path, ElementKind::Line, 1, error)) << error;
    struct Case {
        std::string circuit;
        float expected;
    };
    // A circuit without a record adds 0 and the call still succeeds. A trailing blank is enough to
    // miss: "1 " matches neither "1" nor " 1".
    const Case cases[] = {{"1", 50}, {" 1", 7}, {"B", 300}, {"1 ", 0}, {"2", 0}};
    for (const Case& c : cases) {
        ExchangeNeighbour n;
        n.name = "Y";
        n.ties.push_back({10, 20, c.circuit, 1});
        std::vector<std::vector<float>> exchange;
        ASSERT_TRUE(ComputeExchange(file, {n}, 0, 1, exchange, error)) << error;
        EXPECT_EQ(exchange[0][0], c.expected) << "'" << c.circuit << "'";
    }
}

TEST_F(EnergyExchangeTest, RegionsUntrackedTiesAndNoBoundary) {
    // R1 holds X and O'Hare: only the X-Y ties cross its boundary.
    const auto r1 = BoundaryBranches(db, true, "R1");
    // Branch 4 links O'Hare to X, which crosses an area boundary but stays inside R1, so it drops
    // out.
    ASSERT_EQ(r1.size(), 2u);
    const auto n = ExchangeNeighbours(r1, "R1");
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].name, "R2");
    // Branch 1 now has neither flag and is logged; branch 2 keeps LineFlowRecorded and stays out
    // of the log.
    db.ExecuteScript("UPDATE Branch SET LineFlowMonitored=0, LineFlowRecorded=0 WHERE BranchID=1;");
    EXPECT_EQ(UntrackedTieLog(BoundaryBranches(db, false, "Y")), "10_20_1 : From 'X' To 'Y'\r\n");
    EXPECT_TRUE(BoundaryBranches(db, false, "Lone").empty());
    EXPECT_EQ(ExchangeSelectionRefusal(2, false), "Please select ONE item to output the energy exchange.");
    EXPECT_EQ(ExchangeSelectionRefusal(1, true), "This does not work for 'All' trials of Monte Carlo Simulation.");
    EXPECT_EQ(ExchangeSelectionRefusal(1, false), "");
    // The first flag decides: "0111" is refused despite its later ones, an empty string counts as
    // off, and "1010" passes.
    EXPECT_EQ(ExchangeDataRefusal("0111"), "Line flow was not recorded for present simulation.");
    EXPECT_EQ(ExchangeDataRefusal(""), "Line flow was not recorded for present simulation.");
    EXPECT_EQ(ExchangeDataRefusal("1010"), "");
    // Neighbours are every other area or region of the case, crossed or not.
    EXPECT_TRUE(HasOtherPlaces(db, false, "Lone"));
    EXPECT_TRUE(HasOtherPlaces(db, true, "R1"));
    EXPECT_NE(UntrackedTieQuestion(true, "/c/Export_Log.txt")
                  .find("\n/c/Export_Log.txt\nTo export region energy exchange, all tie lines between selected region "
                        "and its neighbour regions \nneed"),
              std::string::npos);
    // The whole text is compared as a name and equals no area; read as part of the query, its OR
    // would hold for every row.
    EXPECT_TRUE(BoundaryBranches(db, false, "X' OR '1'='1").empty());
    db.ExecuteScript("DELETE FROM Region WHERE RegionID=2;");
    EXPECT_FALSE(HasOtherPlaces(db, true, "R1"));
}

}  // namespace
}  // namespace tq::app
