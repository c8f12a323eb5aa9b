#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "common/Log.h"
#include "engine/lp/LpTestHelpers.h"
#include "engine/lp/XASolveStatus.h"

namespace {

// Two units and one balance row: G1 [0,100] at 10 $/MWh, G2 [0,200] at
// 20 $/MWh, load 150. By hand: G1 = 100, G2 = 50, cost 2000, balance price 20,
// reduced cost of G1 = 10 - 20 = -10, of G2 = 0.
std::vector<LpItem> TinyDispatch() {
  return {
      {"OBJ", "G1", 10}, {"OBJ", "G2", 20},  {"MAX", "G1", 100}, {"MAX", "G2", 200},
      {"EBA", "G1", 1},  {"EBA", "G2", 1},   {"EBA", "FIX", 150},
  };
}

TEST(XACallsTest, TinyDispatchMatchesHandSolution) {
  XALP lp;
  StartContext(lp);
  Open(lp);
  ASSERT_EQ(Send(lp, TinyDispatch()), 0);
  SolveResult s = Solve(lp);
  ASSERT_EQ(s.call, 0);
  EXPECT_EQ(s.modelStatus, kXAModelOptimal);
  EXPECT_LT(s.solutionStatus, 2);
  EXPECT_NEAR(Act(lp, "G1"), 100, 1e-9);
  EXPECT_NEAR(Act(lp, "G2"), 50, 1e-9);
  EXPECT_NEAR(Act(lp, "OBJ"), 2000, 1e-7);
  EXPECT_NEAR(Act(lp, "EBA"), 150, 1e-9);
  EXPECT_NEAR(Dual(lp, "EBA"), 20, 1e-9); // positive price of the balance row
  EXPECT_NEAR(Dual(lp, "G1"), -10, 1e-9); // reduced costs
  EXPECT_NEAR(Dual(lp, "G2"), 0, 1e-9);

  XAVarResult v;
  ASSERT_EQ(XAVAR(lp, -2, "G2", &v), 0);
  EXPECT_TRUE(v.status & kXAVarBasic); // the marginal unit
  EXPECT_NEAR(v.value, 50, 1e-9);
  EXPECT_EQ(v.lower, 0);
  EXPECT_EQ(v.upper, 200);
  ASSERT_EQ(XAVAR(lp, -2, "G1", &v), 0);
  EXPECT_FALSE(v.status & kXAVarBasic);
  EXPECT_TRUE(v.status & kXAVarAtUpper);

  // A later cost item replaces the earlier one: G1 now dearer than G2.
  ASSERT_EQ(Send(lp, {{"OBJ", "G1", 25}}), 0);
  s = Solve(lp);
  ASSERT_EQ(s.modelStatus, kXAModelOptimal);
  EXPECT_NEAR(Act(lp, "G1"), 0, 1e-9);
  EXPECT_NEAR(Act(lp, "G2"), 150, 1e-9);
  EXPECT_NEAR(Dual(lp, "EBA"), 20, 1e-9);
  EXPECT_NEAR(Dual(lp, "G1"), 5, 1e-9);

  // Replacing a coefficient with 0 takes the unit out of the balance.
  ASSERT_EQ(Send(lp, {{"OBJ", "G1", 10}, {"EBA", "G2", 0}}), 0);
  s = Solve(lp);
  EXPECT_EQ(s.modelStatus, kXAModelInfeasible); // G1 alone cannot reach 150
  ASSERT_EQ(Send(lp, {{"MAX", "G1", 1e30}}), 0); // infinite upper bound
  s = Solve(lp);
  ASSERT_EQ(s.modelStatus, kXAModelOptimal);
  EXPECT_NEAR(Act(lp, "G1"), 150, 1e-9);
  EXPECT_NEAR(Act(lp, "G2"), 0, 1e-9);
  EXPECT_NEAR(Dual(lp, "EBA"), 10, 1e-9);
}

// A solve whose value, reduced cost, activity, dual or objective is not a
// finite number is caught by the check the dispatch runs after every solve,
// naming the column or row; a finite result, however large, passes.
TEST(XANonFiniteResultTest, EachKindOfResultThatIsNotFiniteIsNamed) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct Case {
    const char* name;
    XASolvedPart part;
    double value;
    const char* named;  // what the check names; empty: nothing
  };
  const Case cases[] = {
      {"G2", XASolvedPart::Value, nan, "G2"},   {"G1", XASolvedPart::Dual, inf, "G1"},
      {"EBA", XASolvedPart::Value, -inf, "EBA"}, {"EBA", XASolvedPart::Dual, nan, "EBA"},
      {"OBJ", XASolvedPart::Value, inf, "OBJ"},  {"G2", XASolvedPart::Value, 1e300, ""},
      {"G9", XASolvedPart::Value, nan, ""},  // no such column or row
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(std::string(one.name) + (one.part == XASolvedPart::Dual ? " dual " : " value ") +
                 std::to_string(one.value));
    XALP lp;
    StartContext(lp);
    Open(lp);
    ASSERT_EQ(Send(lp, TinyDispatch()), 0);
    ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
    EXPECT_EQ(XANonFiniteResult(lp), "");
    XASetSolvedResultForTest(one.name, one.part, one.value);
    const SolveResult s = Solve(lp);
    XASetSolvedResultForTest("", XASolvedPart::Value, 0.0);
    ASSERT_EQ(s.modelStatus, kXAModelOptimal);
    EXPECT_EQ(XANonFiniteResult(lp), one.named);
    // The reads the results are written from see the same number.
    if (*one.named && one.part == XASolvedPart::Value) {
      const double read = Act(lp, one.name);
      EXPECT_TRUE(std::isnan(one.value) ? std::isnan(read) : read == one.value);
    }
    // The next solve's result is the solver's own again.
    ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
    EXPECT_EQ(XANonFiniteResult(lp), "");
  }
}

TEST(XACallsTest, FixAndBoundItemsReplaceEachOther) {
  XALP lp;
  StartContext(lp);
  Open(lp);
  ASSERT_EQ(Send(lp, TinyDispatch()), 0);
  ASSERT_EQ(Send(lp, {{"FIX", "G1", 30}}), 0);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  XAVarResult v;
  ASSERT_EQ(XAVAR(lp, -2, "G1", &v), 0);
  EXPECT_NEAR(v.value, 30, 1e-9);
  EXPECT_TRUE(v.status & kXAVarFixed);
  EXPECT_TRUE(v.status & kXAVarFixedByItem);
  EXPECT_EQ(v.lower, v.upper);
  // A later MAX frees the upper bound again; the FIX mark goes.
  ASSERT_EQ(Send(lp, {{"MAX", "G1", 100}}), 0);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  ASSERT_EQ(XAVAR(lp, -2, "G1", &v), 0);
  EXPECT_NEAR(v.value, 100, 1e-9);
  EXPECT_FALSE(v.status & (kXAVarFixed | kXAVarFixedByItem));
  EXPECT_EQ(v.lower, 30);
  // Row bounds: MIN and MAX on a row, then FIX replaces both.
  ASSERT_EQ(Send(lp, {{"MIN", "G1", 0}, {"EBA", "FIX", 1e30}, {"EBA", "MIN", 120}, {"EBA", "MAX", 1e30}}), 0);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  EXPECT_NEAR(Act(lp, "EBA"), 120, 1e-9);
}

TEST(XACallsTest, DefaultsAndSeparateNameSpaces) {
  XALP lp;
  StartContext(lp);
  Open(lp);
  // Row "X" and column "X" are different things; row "R" has no bounds and
  // so constrains nothing; column "Y" has only a cost, so it stays at 0.
  ASSERT_EQ(Send(lp, {{"OBJ", "X", 1},
                      {"OBJ", "Y", 3},
                      {"X", "X", 1},
                      {"X", "Y", 1},
                      {"X", "MIN", 4},
                      {"R", "X", 1},
                      {"R", "Y", -1}}),
            0);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  EXPECT_NEAR(Act(lp, "X"), 4, 1e-9);  // the column's value
  EXPECT_NEAR(Dual(lp, "X"), 1, 1e-9); // the row's dual
  EXPECT_NEAR(Act(lp, "Y"), 0, 1e-9);
  EXPECT_NEAR(Act(lp, "R"), 4, 1e-9); // a free row's activity
  EXPECT_NEAR(Dual(lp, "R"), 0, 1e-9);
  EXPECT_NEAR(Dual(lp, "Y"), 2, 1e-9); // reduced cost of a column without a row of that name

  // A column of negative cost without an upper bound: unbounded.
  ASSERT_EQ(Send(lp, {{"OBJ", "Z", -1}}), 0);
  EXPECT_EQ(Solve(lp).modelStatus, kXAModelUnbounded);

  double v = 0;
  EXPECT_NE(XAACTC(lp, "NOSUCH", &v), 0);
  EXPECT_EQ(lp.ErrorCode(), kXAUnknownName);
  EXPECT_NE(XALastMessage(lp).find("NOSUCH"), std::string::npos);
}

TEST(XACallsTest, MaximisingModelReportsDualsInItsOwnSense) {
  // Maximise 3x + 2y with x + y = 4, x <= 3: x = 3, y = 1, objective 11;
  // one more unit of the energy row is worth 2; x's reduced cost is 3 - 2.
  XALP lp;
  StartContext(lp, 10000, /*maximize=*/true);
  Open(lp);
  ASSERT_EQ(Send(lp, {{"OBJ", "x", 3}, {"OBJ", "y", 2}, {"MAX", "x", 3}, {"EBA", "x", 1}, {"EBA", "y", 1},
                      {"EBA", "FIX", 4}}),
            0);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  EXPECT_NEAR(Act(lp, "x"), 3, 1e-9);
  EXPECT_NEAR(Act(lp, "y"), 1, 1e-9);
  EXPECT_NEAR(Act(lp, "OBJ"), 11, 1e-9);
  EXPECT_NEAR(Dual(lp, "EBA"), 2, 1e-9);
  EXPECT_NEAR(Dual(lp, "x"), 1, 1e-9);
}

struct BadItemCase {
  const char* what;
  LpItem item;
  int code;
};

TEST(XACallsTest, BadItemsAreRejectedWholeBatch) {
  const BadItemCase cases[] = {
      {"not a number", {"EBA", "G1", std::nan("")}, kXABadValue},
      {"infinite coefficient", {"EBA", "G1", 1e30}, kXABadValue},
      {"infinite cost", {"OBJ", "G1", -1e31}, kXABadValue},
      {"two reserved names", {"MIN", "MAX", 1}, kXABadName},
      {"OBJ as a column", {"EBA", "OBJ", 1}, kXABadName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XALP lp;
    StartContext(lp);
    Open(lp);
    ASSERT_EQ(Send(lp, TinyDispatch()), 0);
    // A good item before the bad one in the same batch is not applied either.
    lp.AppendItem("OBJ", "G2", 5);
    lp.AppendItem(c.item.row, c.item.column, c.item.value);
    EXPECT_NE(XARCCM(lp, lp.NumItems), 0);
    EXPECT_EQ(lp.ErrorCode(), c.code);
    EXPECT_NE(XALastMessage(lp).find("item 2"), std::string::npos) << XALastMessage(lp);
    ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
    EXPECT_NEAR(Act(lp, "OBJ"), 2000, 1e-7);
    EXPECT_EQ(XAGetModelSize(lp).columns, 2);
  }
}

TEST(XACallsTest, CallsBeforeStartOrModelFail) {
  XALP lp;
  short ms = 0, ss = 0;
  EXPECT_EQ(XASOLV(lp, &ms, &ss), 1);
  EXPECT_EQ(lp.ErrorCode(), kXANotStarted);
  EXPECT_EQ(XAINIT(lp, 2147483647), 1); // more than this machine has
  EXPECT_EQ(lp.ErrorCode(), kXANoMemory);
  ASSERT_EQ(XAINIT(lp, 50000), 0);
  EXPECT_EQ(XASOLV(lp, &ms, &ss), 1);
  EXPECT_EQ(lp.ErrorCode(), kXANoModel);
  EXPECT_NE(XAMODEL(lp), 0);
  EXPECT_EQ(XAVERSION(0) / 100, 1);
  EXPECT_GE(XAVERSION(0) % 100, 17);
  // Settings outside their range are rejected.
  EXPECT_NE(XACLP(lp, XACommand::PrimalTolerance(0)), 0);
  EXPECT_NE(XACLP(lp, XACommand::IterationLimit(0)), 0);
  EXPECT_NE(XACLP(lp, XACommand::Eliminate(true)), 0);
  EXPECT_EQ(XACLP(lp, XACommand::MaxCpu(1)), 0);
  EXPECT_EQ(XACLP(lp, XACommand::Scale(false)), 0);
}

TEST(XACallsTest, InfeasibleThenReadsOfUnsolvedRowsFail) {
  XALP lp;
  StartContext(lp);
  Open(lp);
  ASSERT_EQ(Send(lp, TinyDispatch()), 0);
  ASSERT_EQ(Send(lp, {{"EBA", "FIX", 400}}), 0);
  SolveResult s = Solve(lp);
  EXPECT_EQ(s.call, 0);
  EXPECT_EQ(s.modelStatus, kXAModelInfeasible);
  // A row added after the solve has no solution yet.
  ASSERT_EQ(Send(lp, {{"NEW", "G1", 1}}), 0);
  double v = 0;
  EXPECT_NE(XADUALC(lp, "NEW", &v), 0);
  EXPECT_EQ(lp.ErrorCode(), kXANoSolution);
  // A new model has nothing solved.
  Open(lp);
  EXPECT_NE(XAACTC(lp, "OBJ", &v), 0);
}

TEST(XALPRecordTest, InitialValuesAndReservedNames) {
  XALP lp;
  EXPECT_EQ(lp.ParameterBlock[0], 20210);
  EXPECT_EQ(lp.NumItems, 0);
  EXPECT_EQ(lp.TotNumItems, 0);
  EXPECT_EQ(lp.SolveCount, 0);
  EXPECT_EQ(lp.MaxNumRows, 1);
  EXPECT_EQ(lp.MaxNumCols, 1);
  EXPECT_EQ(lp.MaxNonZeros, 1000);
  EXPECT_EQ(lp.SolverMemory, 50000);
  const char* expected[] = {"MIN", "MAX", "FIX", "OBJ", "EBA"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lp.ReservedName(XALP::Reserved(i)), expected[i]);
}

TEST(XALPRecordTest, NameSlotsHoldTenCharactersWithoutTerminator) {
  XALP lp;
  lp.MaxNumItemToAdd = 3;
  lp.AllocateColNameList();
  lp.AllocateRowNameList();
  lp.AllocateCoeffList();
  lp.StoreItem(1, "ABCDEFGHIJ", "C", 1.5);
  lp.StoreItem(2, "R2", "0123456789", 2.5);
  EXPECT_EQ(lp.SlotRowName(1), "ABCDEFGHIJ");
  EXPECT_EQ(std::memcmp(&lp.RowNameList[10], "ABCDEFGHIJ", 10), 0);
  EXPECT_EQ(lp.SlotRowName(2), "R2"); // the neighbouring slot is untouched
  EXPECT_EQ(lp.SlotColumnName(2), "0123456789");
  EXPECT_THROW(lp.StoreItem(0, "ABCDEFGHIJK", "C", 0), std::length_error);
  EXPECT_THROW(lp.StoreItem(0, "", "C", 0), std::length_error);
  EXPECT_THROW(lp.StoreItem(3, "R", "C", 0), std::out_of_range);
  // Every length, taken from longer text and written over a full slot: the
  // name and zeros after it, nothing from past its end.
  const std::string text = "abcdefghijklmn";
  for (std::size_t n = 1; n <= 10; ++n) {
    lp.StoreItem(0, "ZZZZZZZZZZ", "ZZZZZZZZZZ", 0);
    lp.AppendItem(std::string_view(text).substr(0, n), std::string_view(text).substr(4, n), 1.0);
    lp.NumItems = 0;
    char row[10] = {}, column[10] = {};
    std::memcpy(row, text.data(), n);
    std::memcpy(column, text.data() + 4, n);
    EXPECT_EQ(std::memcmp(&lp.RowNameList[0], row, 10), 0) << n;
    EXPECT_EQ(std::memcmp(&lp.ColNameList[0], column, 10), 0) << n;
  }
}

// The in-use flags of both name tables: a clear resets every flag set since
// the clear before (marked once or more, in either table), also after the
// tables were filled again (shorter or as long), and leaves no flag set.
TEST(XALPRecordTest, ClearingInUseFlagsResetsEveryFlagSetSinceTheLastClear) {
  XALP lp;
  auto fill = [&](std::size_t columns, std::size_t rows) {
    lp.ColumnTable.assign(columns, XANameEntry{});
    lp.RowTable.assign(rows, XANameEntry{});
  };
  auto flagsSet = [&] {
    int n = 0;
    for (const auto* table : {&lp.ColumnTable, &lp.RowTable}) {
      for (const XANameEntry& e : *table) n += e.inUse;
    }
    return n;
  };
  fill(50, 20);
  for (const int pass : {0, 1, 2}) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    for (int c = pass; c < 50; c += 3) lp.MarkColumnInUse(c);
    for (int c = pass; c < 50; c += 6) lp.MarkColumnInUse(c); // again
    lp.MarkRowInUse(19 - pass);
    lp.MarkRowInUse(pass);
    EXPECT_TRUE(lp.ColumnTable[std::size_t(pass)].inUse);
    EXPECT_FALSE(lp.ColumnTable[std::size_t(pass) + 1].inUse);
    EXPECT_TRUE(lp.RowTable[std::size_t(19 - pass)].inUse);
    EXPECT_EQ(flagsSet(), (50 - pass + 2) / 3 + 2);
    lp.ClearInUseFlags();
    EXPECT_EQ(flagsSet(), 0);
  }
  // Marked, then the tables filled again: shorter, then as long.
  for (const std::size_t columns : {std::size_t(10), std::size_t(50)}) {
    lp.MarkColumnInUse(45);
    lp.MarkRowInUse(15);
    fill(columns, columns / 2);
    for (int c = 0; c < int(columns); c += 4) lp.MarkColumnInUse(c);
    lp.MarkRowInUse(int(columns / 2) - 1);
    lp.ClearInUseFlags();
    EXPECT_EQ(flagsSet(), 0);
  }
}

TEST(XALPRecordTest, FullBufferIsSentAndStartsAgainAtSlotZero) {
  XALP lp;
  StartContext(lp, /*capacity=*/4);
  Open(lp);
  const auto items = TinyDispatch(); // 7 items through a buffer of 4
  for (const auto& it : items) lp.AppendItem(it.row, it.column, it.value);
  EXPECT_EQ(lp.NumItems, 3);
  EXPECT_EQ(lp.TotNumItems, 7);
  EXPECT_EQ(lp.SlotRowName(0), "EBA"); // fifth item landed in slot 0
  EXPECT_EQ(XAGetModelSize(lp).columns, 2); // the first four were sent
  ASSERT_EQ(XARCCM(lp, lp.NumItems), 0);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  EXPECT_NEAR(Act(lp, "OBJ"), 2000, 1e-7);
}

TEST(XALPRecordTest, ItemLimitInMultiPeriodModeIsClampedAndGoesOn) {
  XALP lp;
  StartContext(lp, 10);
  Open(lp);
  lp.MaxNonZeros = 3;
  for (int i = 0; i < 5; ++i) lp.AddItem("OBJ", "G" + std::to_string(i), 1, /*multiPeriod=*/true);
  EXPECT_EQ(lp.TotNumItems, 4); // the limit plus one after every item past it
  EXPECT_EQ(lp.NumItems, 5);    // and every item is kept
}

TEST(XALPRecordDeathTest, ItemLimitOutsideMultiPeriodEndsTheProcess) {
  EXPECT_EXIT(
      {
        std::ostringstream console;
        SetLogConsole(&console);
        XALP lp;
        lp.MaxNumItemToAdd = 10;
        lp.AllocateColNameList();
        lp.AllocateRowNameList();
        lp.AllocateCoeffList();
        lp.MaxNonZeros = 2;
        for (int i = 0; i < 3; ++i) lp.AddItem("OBJ", "G", 1, false);
        SetLogConsole(nullptr);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(XALPRecordTest, MemoryTiers) {
  std::ostringstream console;
  SetLogConsole(&console);
  const std::pair<int, int> cases[] = {
      {0, 50000},       {39999, 50000},    {40000, 200000},    {199999, 200000},
      {200000, 500000}, {499999, 500000},  {500000, 1000000},  {5000000, 1000000},
  };
  for (const auto& [estimate, tier] : cases) EXPECT_EQ(XAMemoryTier(estimate), tier) << estimate;
  SetLogConsole(nullptr);
}

TEST(XALPRecordTest, LargerMemoryTiersAreWarnedInTheLog) {
  const std::string path = ::testing::TempDir() + "/xalp_tier_log.txt";
  ASSERT_TRUE(OpenLogFile(path));
  std::ostringstream console;
  SetLogConsole(&console);
  XAMemoryTier(39999);
  XAMemoryTier(40000);
  XAMemoryTier(200000);
  XAMemoryTier(500000);
  CloseLogFile();
  SetLogConsole(nullptr);
  const std::string log = ReadWholeFile(path);
  EXPECT_EQ(log,
            "Warning: Estimated memory requirement exceeds 200 MB \n"
            "Warning: Estimated memory requirement exceeds 500 MB \n"
            "Warning: Estimated memory requirement exceeds 1000 MB \n");
  EXPECT_EQ(console.str(), "");  // warnings go to the log only
}

TEST(XALPRecordTest, ReportErrorNamesTagCodeAndMessage) {
  const std::string path = ::testing::TempDir() + "/xalp_report_log.txt";
  ASSERT_TRUE(OpenLogFile(path));
  std::ostringstream console;
  SetLogConsole(&console);
  XALP lp;
  StartContext(lp);
  Open(lp);
  double v = 0;
  ASSERT_NE(XAACTC(lp, "GONE", &v), 0);
  lp.ReportError("GetDispResults()-4");
  SetLogConsole(nullptr);
  CloseLogFile();
  EXPECT_NE(console.str().find("Error: XA encountered error at GetDispResults()-4. Code=5 "), std::string::npos)
      << console.str();
  EXPECT_NE(console.str().find("\"GONE\""), std::string::npos);
}

} // namespace

namespace {

struct VerdictCase {
  short call, modsts, solsts;
  bool monteCarlo;
  int result;
  bool limit;
  const char* logged; // a line the console must show ("" for none)
};

TEST(XASolveStatusTest, StatusesBecomeLinesAndADecision) {
  const VerdictCase cases[] = {
      {0, 1, 0, false, 0, false, ""},
      {0, 2, 1, false, 0, false, ""},
      {0, 4, 1, false, 1, false, "Error: DispatchData modsts == 4: Infeasible solution "},
      {0, 4, 1, true, 0, false, "Error: DispatchData modsts == 4: Infeasible solution "},
      {0, 7, 2, false, 0, true, "Error: modsts == 2: Max iteration limit reached "},
      {0, 1, 2, false, 1, false, "Error: Abnormal termination during optimization - solsts =  2 "},
      {0, 3, 1, false, 1, false, "Error: modsts == 3: Unbound solution "},
      {1, 1, 0, false, 1, false, "Error: XASOLV error! "},
      {1, 1, 0, true, 0, false, "Error: XASOLV error! "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.modsts) + "/" + std::to_string(c.solsts));
    std::ostringstream console;
    SetLogConsole(&console);
    const XASolveVerdict v = XACheckSolveStatus("DispatchData", c.call, c.modsts, c.solsts, c.monteCarlo);
    SetLogConsole(nullptr);
    EXPECT_EQ(v.result, c.result);
    EXPECT_EQ(v.iterationLimit, c.limit);
    if (*c.logged) {
      EXPECT_NE(console.str().find(c.logged), std::string::npos) << console.str();
    } else {
      EXPECT_EQ(console.str(), "");
    }
  }
}

TEST(XASolveStatusTest, InfeasibleModelEndsTheHourOutsideMonteCarlo) {
  XALP lp;
  StartContext(lp);
  Open(lp);
  ASSERT_EQ(Send(lp, TinyDispatch()), 0);
  ASSERT_EQ(Send(lp, {{"EBA", "FIX", 1000}}), 0);
  const SolveResult s = Solve(lp);
  std::ostringstream console;
  SetLogConsole(&console);
  EXPECT_EQ(XACheckSolveStatus("CommitData", s.call, s.modelStatus, s.solutionStatus, false).result, 1);
  EXPECT_EQ(XACheckSolveStatus("CommitData", s.call, s.modelStatus, s.solutionStatus, true).result, 0);
  SetLogConsole(nullptr);
  EXPECT_NE(console.str().find("CommitData modsts == 4: Infeasible solution"), std::string::npos);
}

} // namespace

namespace {

// Solves `items` on a fresh context and gives the model status and the names
// the layer gives for a failed solve.
std::pair<short, std::vector<std::string>> SolveForConflicts(const std::vector<LpItem>& items) {
  XALP lp;
  StartContext(lp);
  Open(lp);
  EXPECT_EQ(Send(lp, items), 0) << XALastMessage(lp);
  const SolveResult s = Solve(lp);
  EXPECT_EQ(s.call, 0);
  return {s.modelStatus, XAConflictNames(lp)};
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST(XAConflictNamesTest, FailedSolvesNameTheRowsAndColumnsBehindThem) {
  // A column whose lower bound lies above its upper bound.
  {
    std::vector<LpItem> items = TinyDispatch();
    items.push_back({"MIN", "G2", 150});
    items.push_back({"MAX", "G2", 120});
    items.push_back({"MAX", "G2", 100});
    const auto [status, names] = SolveForConflicts(items);
    EXPECT_EQ(status, kXAModelInfeasible);
    EXPECT_EQ(names, std::vector<std::string>{"G2"});
  }
  // One row out of reach of its columns' bounds: the row, then the columns
  // whose bounds hold it short, the larger share first.
  {
    std::vector<LpItem> items = TinyDispatch();
    items.push_back({"EBA", "FIX", 1000});
    const auto [status, names] = SolveForConflicts(items);
    EXPECT_EQ(status, kXAModelInfeasible);
    EXPECT_EQ(names, (std::vector<std::string>{"EBA", "G2", "G1"}));
  }
  // Two rows each possible alone but not together (X + Y at most 10 and at
  // least 20), beside a balance that solves: both rows are named, nothing of
  // the balance.
  {
    std::vector<LpItem> items = TinyDispatch();
    for (const char* column : {"X", "Y"}) {
      items.push_back({"OBJ", column, 1});
      items.push_back({"MAX", column, 50});
      items.push_back({"LOW", column, 1});
      items.push_back({"HIGH", column, 1});
    }
    items.push_back({"LOW", "MAX", 10});
    items.push_back({"HIGH", "MIN", 20});
    const auto [status, names] = SolveForConflicts(items);
    EXPECT_EQ(status, kXAModelInfeasible);
    EXPECT_TRUE(Holds(names, "LOW") && Holds(names, "HIGH")) << ::testing::PrintToString(names);
    for (const char* unrelated : {"EBA", "G1", "G2"}) EXPECT_FALSE(Holds(names, unrelated)) << unrelated;
    EXPECT_LE(names.size(), 10u);
  }
  // Unbounded: the column that runs away.
  {
    std::vector<LpItem> items = TinyDispatch();
    items.push_back({"OBJ", "Z", -1});
    items.push_back({"SIDE", "Z", 1});
    items.push_back({"SIDE", "MIN", 0});
    const auto [status, names] = SolveForConflicts(items);
    EXPECT_EQ(status, kXAModelUnbounded);
    EXPECT_TRUE(Holds(names, "Z")) << ::testing::PrintToString(names);
  }
  // A solve with a solution names nothing.
  EXPECT_TRUE(SolveForConflicts(TinyDispatch()).second.empty());
}

TEST(XAConflictNamesTest, AnInfeasibleHourSaysWhenAndWhat) {
  std::ostringstream console;
  SetLogConsole(&console);
  EXPECT_EQ(XACheckSolveStatus("DispatchData", 0, kXAModelInfeasible, 1, false, "1/1/2020 hour 11, dispatch pass",
                               {"EBA", "DUMP", "ES0"})
                .result,
            1);
  EXPECT_EQ(XACheckSolveStatus("", 0, kXAModelUnbounded, 1, false, "1/2/2020 hour 3, commitment pass", {}).result, 1);
  SetLogConsole(nullptr);
  // The status lines stand as they are; a line of its own follows each.
  EXPECT_NE(console.str().find("Error: DispatchData modsts == 4: Infeasible solution \n"
                               "Error: No solution on 1/1/2020 hour 11, dispatch pass; "
                               "conflicting rows and columns: EBA, DUMP, ES0 \n"),
            std::string::npos)
      << console.str();
  EXPECT_NE(console.str().find("Error: modsts == 3: Unbound solution \n"
                               "Error: Unbounded solution on 1/2/2020 hour 3, commitment pass \n"),
            std::string::npos)
      << console.str();
}
