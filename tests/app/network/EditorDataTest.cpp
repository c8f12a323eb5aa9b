// What the editor forms read and write through the core: the grid editors'
// cell checks and writes, the viewer's symbols, paging and hit test, and the
// schedule panel's lookups.
#include "app/core/network/ConnectivityLayout.h"
#include "app/core/network/GridEditorData.h"
#include "app/core/network/OwnerScheduleCommands.h"
#include "app/network/NetworkFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace tq::app;
using tq::test::NetworkCase;
namespace v = tq::app::viewer;

// The check sees only a column number and the typed text, with no database, and returns the
// message to show; an empty message accepts the answer. Rows sit on both sides of a limit: "AB"
// passes as a CKT and "ABC" does not, and RateA refuses 0 while R takes -0.5.
TEST(GridEditorData, BranchCellChecks) {
    struct Case {
        int column;
        const char* answer;
        const char* message;
    };
    const Case cases[] = {
        {1, "5", "Branch FromBus and ToBus cannot be modified."},
        {6, "5", "Branch FromBus and ToBus cannot be modified."},
        {7, "AB", ""},
        {7, "ABC", "CKT cannot be longer than two characters."},
        {8, "-0.5", ""},        // R: any real number
        {9, "x", "Please input a numeric value."},
        {11, "0", "Please input a positive value."},  // RateA
        {11, "250", ""},
        {16, "-1", ""},         // Status
        {25, "0", "Please input a positive value."},  // Penalty
        {29, "1", ""},          // DerateC
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidateBranchCell(c.column, c.answer), c.message) << c.column << " " << c.answer;
}

// Adds nothing to NetworkCase but a suite name. The expected values below rest on its network:
// buses 101 to 104 are named A to D, branch 1 runs from 101 to 102, DC branch 4 from 102 to 104,
// and phase shifter 5 from 104 to 201. A change to those rows breaks the numbers in these tests.
class EditorDataTest : public NetworkCase {};

TEST_F(EditorDataTest, CellWritesGoToTheColumnsFieldAndRefuseBadAnswers) {
    struct Case {
        GridKind kind;
        long long key;
        int column;
        const char* answer;
        const char* check;  // SQL giving the stored text, or nullptr when refused
        const char* stored;
    };
    // The rows run in order on one database. The apostrophe in O'Hare has to survive the write, a
    // yes/no answer of 1 is stored as -1, and a half in a whole-number field goes to the even
    // neighbour: 2.5 becomes 2 while 3.5 becomes 4.
    const Case cases[] = {
        {GridKind::Bus, 101, 1, "O'Hare", "SELECT Name FROM Bus WHERE BusID = 101", "O'Hare"},
        {GridKind::Bus, 101, 10, "1", "SELECT ClearingPriceMonitored FROM Bus WHERE BusID = 101", "-1"},
        {GridKind::Bus, 101, 3, "0", nullptr, ""},
        {GridKind::Bus, 101, 0, "999", nullptr, ""},
        {GridKind::Branch, 1, 7, "2", "SELECT CKT FROM Branch WHERE BranchID = 1", "2"},
        {GridKind::Branch, 1, 11, "300", "SELECT RateA FROM Branch WHERE BranchID = 1", "300"},
        {GridKind::Branch, 1, 16, "0", "SELECT Status FROM Branch WHERE BranchID = 1", "0"},
        {GridKind::Branch, 1, 23, "2.5", "SELECT DCLineNumber FROM Branch WHERE BranchID = 1", "2"},
        {GridKind::Branch, 1, 23, "3.5", "SELECT DCLineNumber FROM Branch WHERE BranchID = 1", "4"},
        {GridKind::Branch, 1, 4, "202", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " " + c.answer);
        // A null check marks an answer that must be refused by an exception; there is no stored
        // text to compare, so the loop moves on.
        if (!c.check) {
            EXPECT_THROW(WriteGridCell(m_db, c.kind, c.key, c.column, c.answer), std::invalid_argument);
            continue;
        }
        WriteGridCell(m_db, c.kind, c.key, c.column, c.answer);
        EXPECT_EQ(m_db.Scalar(c.check).AsText(), c.stored);
    }
    // The refused change of bus 101's key to 999 must not have left a row behind.
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM Bus WHERE BusID = 999").AsInt64(), 0);
    // Rows as the grid shows them, in the editor's order, with their keys.
    const GridRows rows = LoadGridRows(m_db, GridKind::Branch);
    // Cells are addressed as row, then column: 1 is the from bus, 2 its name and 4 the to bus. The
    // name is already O'Hare because the first case above wrote it, and keys runs parallel to
    // cells.
    ASSERT_EQ(rows.cells.size(), 6u);
    EXPECT_EQ(rows.cells[0][1] + "-" + rows.cells[0][4] + " " + rows.cells[0][2], "101-102 O'Hare");
    EXPECT_EQ(rows.keys[0], 1);
}

TEST_F(EditorDataTest, DuplicatedBranchesCopyTheirOwnRowOnly) {
    // Branch 4 gets figures of its own and an owner, so the checks can tell which of them follow
    // the copy: X and the DC megawatt level do, the ownership row does not.
    m_db.ExecuteScript(
        "UPDATE Branch SET R = 0.02, X = 0.2, RateA = 400, DCLineMWLevel = 150 WHERE BranchID = 4;"
        "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) VALUES (1, 4, 100);");
    struct Case {
        long long source;
        std::vector<std::string> questions;
        const char* copy;  // the copy's columns
    };
    // The copy text joins CKT, DC line number and megawatt level. A null level would turn the
    // whole SQL concatenation null, so the query swaps it for an empty string, which is why two
    // rows end in a bare bar. The level reads 150.0 because it is stored as a real number.
    const Case cases[] = {
        {1, {}, "NA|0|"},
        {4, {"The selected DC line will be duplicated.\r\nContinue?"}, "NA|2|150.0"},  // the next DC-line number
        {5, {"The selected phase shifter will be duplicated.\r\nContinue?"}, "NA|0|"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DuplicateBranchQuestions(m_db, c.source), c.questions) << c.source;
        // The ends 201 and 103 come from the caller, not from the source branch, and the returned
        // id is what finds the copy below.
        const long long id = DuplicateGridBranch(m_db, c.source, 201, 103);
        EXPECT_EQ(m_db.Scalar("SELECT CKT || '|' || DCLineNumber || '|' || IFNULL(DCLineMWLevel, '') FROM Branch "
                              "WHERE BranchID = ?1 AND FromBus = 201 AND ToBus = 103",
                              {id})
                      .AsText(),
                  c.copy)
            << c.source;
        EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM Ownership_Branch WHERE BranchID = ?1", {id}).AsInt64(), 0);
    }
    // The fixture has six branches and the copies are made in the order 1, 4, 5, so branch 8 is
    // the copy of branch 4.
    EXPECT_EQ(m_db.Scalar("SELECT X FROM Branch WHERE BranchID = 8").AsDouble(), m_db.Scalar("SELECT X FROM Branch WHERE BranchID = 4").AsDouble());
    EXPECT_THROW(DuplicateGridBranch(m_db, 99, 101, 102), std::invalid_argument);
}

TEST(ConnectivityViewer, SymbolsFollowRatioPhaseShiftAndDCNumber) {
    struct Case {
        double ratio, psub;
        long long dc;
        BranchSymbol symbol;
    };
    // The ratio is decisive: when it is not zero, the phase shift picks between PhaseShifter and
    // Transformer, and a DC number of 2 with ratio 1.05 still gives Transformer. With a zero ratio
    // the phase shift is ignored and the DC number picks DCLine or Line. No row sets all three
    // values.
    const Case cases[] = {
        {0, 0, 0, BranchSymbol::Line},        {1.05, 0, 0, BranchSymbol::Transformer},
        {1.05, 30, 0, BranchSymbol::PhaseShifter}, {1.05, 0, 2, BranchSymbol::Transformer},
        {0, 30, 2, BranchSymbol::DCLine},     {0, 0, 2, BranchSymbol::DCLine},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SymbolOf(c.ratio, c.psub, c.dc), c.symbol) << c.ratio << " " << c.psub << " " << c.dc;
}

TEST(ConnectivityViewer, LoadsThenGeneratorsArePagedAndHit) {
    ViewerBus bus;
    bus.busId = 1;
    // Six loads and five generators fill eleven slots, eight to a page. Page 1 holds the loads in
    // slots 1 to 6 and two generators in 7 and 8; page 2 holds the other three in slots 1 to 3.
    for (int i = 0; i < 6; ++i) bus.loads.push_back({std::to_string(i + 1), true});
    for (int i = 0; i < 5; ++i) bus.generators.push_back({"G" + std::to_string(i + 1), i + 1, "U", true});
    bus.branches.push_back({2, "B", 230, 1, true, BranchSymbol::Line, "1"});
    EXPECT_EQ(bus.Pages(), 2);
    // Loads and generators are drawn at different distances left of kX0, so a hit depends on x as
    // well as on the slot's y.
    const int loadX = v::kX0 - 700, genX = v::kX0 - 790;
    struct Case {
        int page, x, y;
        const char* kind;
        int index;
    };
    // The index counts within the bus's own list, not within the page: slot 1 of page 2 is
    // generator 2. Both edges are tested from each side, with 210 across a circle a hit and 211 a
    // miss, and 59 off a branch line a hit and 60 a miss. The single branch belongs to page 1, so
    // the same point on page 2 finds nothing.
    const Case cases[] = {
        {1, loadX, SlotY(6), "Load", 5},
        {1, genX, SlotY(7), "Generator", 0},       // after the six loads
        {1, genX + 210, SlotY(8), "Generator", 1},  // the circle's edge
        {1, genX + 211, SlotY(8), "", -1},
        {2, genX, SlotY(1), "Generator", 2},
        {2, loadX, SlotY(4), "", -1},               // where page 1 drew a load
        {2, genX, SlotY(4), "", -1},                // page 2 holds three generators
        {1, 6000, SlotY(1) + 59, "Branch", 0},
        {1, 6000, SlotY(1) + 60, "", -1},           // 60 twips off the line: no hit
        {2, 6000, SlotY(1), "", -1},
    };
    for (const Case& c : cases) {
        const ViewerHit hit = HitTest(bus, c.page, c.x, c.y);
        EXPECT_EQ(hit.kind, c.kind) << c.page << " " << c.x << "," << c.y;
        EXPECT_EQ(hit.index, c.index) << c.page << " " << c.x << "," << c.y;
    }
}

// The new-load dialog offers the buses and the load areas' identifiers, both
// as numbers in ascending order (not the insertion order, not as text).
TEST_F(EditorDataTest, NewLoadDialogOffersBusesAndLoadAreaIdsAscending) {
    // The ids separate the possible orders: 10 goes in before 9, and as text "10" would come
    // before "2" and "1000" before "99".
    m_db.ExecuteScript(
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (10,'E1',1);"
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (9,'E2',1);"
        "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (1000,'Z',230,1),(99,'Y',230,1);");
    std::vector<std::string> buses, loads;
    NewLoadChoices(m_db, buses, loads);
    const std::vector<std::string> areas{"1", "2", "3", "9", "10"};
    EXPECT_EQ(loads, areas);
    ASSERT_GE(buses.size(), 3u);
    EXPECT_EQ(buses.front(), "99");
    EXPECT_EQ(buses.back(), "1000");
    // The entries are strings, so they are compared after conversion to numbers; the default
    // string order would reject a correct list.
    EXPECT_TRUE(std::is_sorted(buses.begin(), buses.end(),
                               [](const std::string& a, const std::string& b) { return std::stoll(a) < std::stoll(b); }));
}

TEST_F(EditorDataTest, ViewerBusAndItsBranchInformation) {
    const ViewerBus bus = LoadViewerBus(m_db, 104);
    ASSERT_TRUE(bus.found);
    EXPECT_EQ(bus.caption, "'D'\r\nID=104\r\nKV=345\r\nType=0\r\nArea=N2\r\nRegion=North\r\n");
    ASSERT_EQ(bus.branches.size(), 2u);
    // Bus 104 is the to-end of branch 4 and the from-end of branch 5; farBus gives the opposite
    // end in both cases.
    EXPECT_EQ(bus.branches[0].farBus, 102);
    EXPECT_EQ(bus.branches[0].symbol, BranchSymbol::DCLine);
    EXPECT_EQ(bus.branches[1].farBus, 201);
    EXPECT_EQ(bus.branches[1].symbol, BranchSymbol::PhaseShifter);
    EXPECT_FALSE(bus.branches[1].inService);
    ViewerItem item;
    // The index points into bus.branches as loaded, so 1 is the branch to 201. Only the text
    // before the R line is compared, which leaves the electrical figures out of this test.
    const std::string text = ComponentInfo(m_db, bus, {"Branch", 1}, item);
    EXPECT_EQ(text.substr(0, text.find("\r\nR =")),
              "Branch Information:\r\nFrom Bus Id = 104 , To Bus Id = 201 , CKT = '1'");
    EXPECT_EQ(item.kind, "Branch");
    EXPECT_EQ(item.toBus, 201);
    // The bus loaded earlier still lists branch 5, so the next call asks about a row that the
    // database no longer has.
    m_db.Execute("DELETE FROM Branch WHERE BranchID = 5");
    ViewerItem kept = item;
    EXPECT_EQ(ComponentInfo(m_db, bus, {"Branch", 1}, kept), "");  // gone since drawn: nothing changes
    EXPECT_EQ(kept.toBus, 201);
    EXPECT_FALSE(LoadViewerBus(m_db, 999).found);
}

TEST_F(EditorDataTest, ViewerGeneratorInformationShowsDatesAsDatesAndANullStatusInService) {
    m_db.Execute("UPDATE Branch SET Status = NULL WHERE BranchID = 5");
    // Fuel 999 gives the "Not Defined" text. The two dates differ in their time part: midnight is
    // shown as a bare date, while 06:30 adds "6:30:00 AM".
    m_db.Execute(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, FuelID, "
        "CommissionDate, RetirementDate, InitialDispatch, PSSEMaxCap, ServiceStatus) VALUES "
        "(77, 'G77', 104, '1', 1, 999, '2020-01-01 00:00:00', '2045-12-31 06:30:00', 0, 50, -1)");
    // Loaded after both writes, because the viewer's bus is a copy that later changes to the
    // tables do not reach.
    const ViewerBus bus = LoadViewerBus(m_db, 104);
    ASSERT_EQ(bus.branches.size(), 2u);
    EXPECT_TRUE(bus.branches[1].inService);  // only a False status is out of service
    ASSERT_EQ(bus.generators.size(), 1u);
    ViewerItem item;
    const std::string text = ComponentInfo(m_db, bus, {"Generator", 0}, item);
    EXPECT_EQ(text.substr(0, text.find("\r\nInitial Dispatch")),
              "Generator Information:\r\nBus ID = 104 , Generator ID = '1'\r\nGenerator Name = G77\r\n"
              "Generator Type = Thermal , Fuel Name = Not Defined\r\n"
              "Commission Date = 1/1/2020 , Retirement Date = 12/31/2045 6:30:00 AM");
    EXPECT_EQ(item.kind, "Generator");
    EXPECT_EQ(item.generatorId, "1");
}

TEST_F(EditorDataTest, SchedulePanelLookupsAndDates) {
    EXPECT_EQ(ScheduleToBuses(m_db, "B"), (std::vector<std::string>{"C", "D"}));
    // One entry per branch, in branch order: a second circuit repeats its bus.
    m_db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (8, 102, 101, '1', -1), "
                 "(9, 102, 103, '2', -1)");
    EXPECT_EQ(ScheduleToBuses(m_db, "B"), (std::vector<std::string>{"C", "D", "A", "C"}));
    // Frees the ids 8 and 9, which are used again for other branches below.
    m_db.Execute("DELETE FROM Branch WHERE BranchID IN (8, 9)");
    EXPECT_TRUE(ScheduleToBuses(m_db, "F").empty());  // only ever a to-end
    // A bus whose name differs only in letter case is another bus: its
    // branches offer nothing, unless their far end bears the name as written.
    m_db.Execute("INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (105, 'b', 230, 1)");
    m_db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (8, 105, 101, '1', -1), "
                 "(9, 105, 102, '1', -1)");
    // B gets C and D from its own branches, then b from branch 9; branch 8 also starts at b but
    // ends at A, so it adds nothing. Branch 1 ends at B too, yet A is not offered, since its
    // from-end is not B in either letter case. For b, branches 8 and 9 give their to-ends, A and
    // B.
    const std::pair<const char*, std::vector<std::string>> picks[] = {
        {"B", {"C", "D", "b"}},  // branch 9 ends at B: its from-end is offered
        {"b", {"A", "B"}},
    };
    for (const auto& [from, want] : picks) EXPECT_EQ(ScheduleToBuses(m_db, from), want) << from;
    m_db.Execute("DELETE FROM Branch WHERE BranchID IN (8, 9)");
    m_db.Execute("DELETE FROM Bus WHERE BusID = 105");
    EXPECT_EQ(ScheduleCircuits(m_db, "A", "B"), std::vector<std::string>{"1"});
    // The lookup follows the branch's direction: B to D finds branch 4, but D to B gives id 0,
    // which stands for no match.
    EXPECT_EQ(FindScheduleBranch(m_db, "B", "D", "1").row.branchId, 4);
    EXPECT_EQ(FindScheduleBranch(m_db, "D", "B", "1").row.branchId, 0);
    // The circuit is matched as written: a padded one only by its padded text.
    m_db.Execute("UPDATE Branch SET CKT = '1 ' WHERE BranchID = 4");
    EXPECT_EQ(FindScheduleBranch(m_db, "B", "D", "1 ").row.branchId, 4);
    EXPECT_EQ(FindScheduleBranch(m_db, "B", "D", "1").row.branchId, 0);
    m_db.Execute("UPDATE Branch SET CKT = '1' WHERE BranchID = 4");
    struct Case {
        int mode;
        const char* d1;
        const char* d2;
        bool ok;
    };
    // Mode 1 wants the first date no later than the second: equal dates pass, and the two date
    // formats may be mixed. Mode 2 accepts the same pair that mode 1 refuses.
    for (const Case& c : {Case{1, "1/2/2020", "1/1/2020", false}, Case{1, "1/1/2020", "1/1/2020", true},
                          Case{1, "12/31/2019", "2020-01-01 00:00:00", true}, Case{2, "1/2/2020", "1/1/2020", true}}) {
        ScheduleRow r;
        r.mode = c.mode;
        r.date1 = c.d1;
        r.date2 = c.d2;
        EXPECT_EQ(CheckScheduleDates(r).empty(), c.ok) << c.d1 << " " << c.d2;
    }
}

}  // namespace
