// A row's coefficients sent as one list must leave the kept model exactly as
// the same items sent one by one would: the same solves, bit for bit, pass
// after pass, whatever changes in the list between passes.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/lp/LpTestHelpers.h"
#include "engine/lp/XASolverContext.h"

namespace {

const char* const kColumns[] = {"G0", "G1", "G2", "G3", "G4", "G5", "G6", "S1", "S2", "S3"};
constexpr int kColumnCount = 10;

struct RowList {
  std::string row;
  std::vector<int> columns; // positions in the column table
  std::vector<double> values;
  double upper = 0;
};

void NameColumns(XALP& lp) {
  lp.ColumnTable.resize(kColumnCount);
  for (int c = 0; c < kColumnCount; ++c) lp.ColumnTable[std::size_t(c)].SetName(kColumns[c]);
}

// The units, their balance row and the slack columns of the flow rows.
void SendBase(XALP& lp) {
  for (int g = 0; g < 7; ++g) {
    const std::string col = kColumns[g];
    lp.AppendItem("OBJ", col, 10.0 + 3.0 * g);
    lp.AppendItem("MAX", col, 0.5);
    lp.AppendItem("EBA", col, 1.0);
  }
  lp.AppendItem("EBA", "FIX", 2.2);
  for (const char* s : {"S1", "S2", "S3"}) lp.AppendItem("OBJ", s, 400.0);
}

// One pass: the lists as one call each (`asList`) or item by item; the bound
// and slack items of each row follow its list. Returns the lists that went
// as a whole (nothing left in the buffers).
int SendPass(XALP& lp, const std::vector<RowList>& rows, bool asList) {
  int whole = 0;
  SendBase(lp);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const RowList& l = rows[r];
    const int count = int(l.columns.size());
    if (asList) {
      const int before = lp.NumItems;
      lp.AddRowItems(l.row, l.columns.data(), l.values.data(), count, false);
      EXPECT_TRUE(lp.NumItems == 0 || lp.NumItems == before + count);
      whole += lp.NumItems == 0 ? 1 : 0;
    } else {
      for (int k = 0; k < count; ++k)
        lp.AddItem(l.row, kColumns[l.columns[std::size_t(k)]], l.values[std::size_t(k)], false);
    }
    lp.AppendItem(l.row, kColumns[7 + r], -1.0);
    lp.AppendItem(l.row, "MAX", l.upper);
  }
  EXPECT_EQ(XARCCM(lp, lp.NumItems), 0) << XALastMessage(lp);
  lp.NumItems = 0;
  return whole;
}

struct Solved {
  short status = 0;
  int iterations = 0, rebuilds = 0;
  std::vector<double> values;
};

Solved SolveAndRead(XALP& lp, const std::vector<RowList>& rows) {
  Solved s;
  const SolveResult r = Solve(lp);
  EXPECT_EQ(r.call, 0) << XALastMessage(lp);
  s.status = r.modelStatus;
  s.iterations = lp.Solver()->LastIterations();
  s.rebuilds = lp.Solver()->Rebuilds();
  s.values.push_back(Act(lp, "OBJ"));
  for (const char* c : kColumns) s.values.push_back(Act(lp, c));
  for (const RowList& l : rows) {
    double dual = 0;
    EXPECT_EQ(XADUALC(lp, l.row, &dual), 0) << l.row;
    s.values.push_back(dual);
  }
  return s;
}

void ExpectBitwiseSame(const Solved& a, const Solved& b) {
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.iterations, b.iterations);
  EXPECT_EQ(a.rebuilds, b.rebuilds);
  ASSERT_EQ(a.values.size(), b.values.size());
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    EXPECT_EQ(std::memcmp(&a.values[i], &b.values[i], sizeof(double)), 0) << i << ": " << a.values[i] << " vs " << b.values[i];
  }
}

} // namespace

// Passes of one kind: the same lists again, a changed coefficient, a column
// dropped, one added (new to the model), the order changed, a list that names
// a row's element the solver did not hold, and a new row. Sent as lists or
// item by item, each pass solves to the same bits.
TEST(XARowListTest, ListsGiveTheLpOfTheirItemsPassAfterPass) {
  const std::vector<RowList> a = {{"MV1", {0, 1, 2, 3}, {0.5, -0.25, 0.125, 0.3}, 0.2},
                                  {"MV2", {1, 2, 4}, {0.4, 0.4, -0.1}, 0.3}};
  std::vector<std::vector<RowList>> passes(7, a);
  passes[2][0].values[1] = -0.5;                                  // one coefficient
  passes[3][0].columns = {0, 2, 3}, passes[3][0].values = {0.5, 0.125, 0.3}; // one column fewer
  passes[4][1].columns = {1, 2, 4, 6}, passes[4][1].values = {0.4, 0.4, -0.1, 0.7}; // a column new to the row
  passes[5][0].columns = {3, 2, 1, 0}, passes[5][0].values = {0.3, 0.125, -0.25, 0.5}; // another order
  passes[6][1].columns = {1, 2, 4, 5}, passes[6][1].values = {0.4, 0.4, -0.1, 0.2};
  passes[6].push_back({"MV3", {5, 6}, {1.0, -1.0}, 0.1}); // a new row

  XALP lists, items;
  StartContext(lists);
  StartContext(items);
  NameColumns(lists);
  NameColumns(items);
  for (std::size_t p = 0; p < passes.size(); ++p) {
    SCOPED_TRACE("pass " + std::to_string(p));
    for (XALP* lp : {&lists, &items}) {
      ASSERT_EQ(XARCCIPass(*lp, 0, 100, 100, 1000), 0);
      lp->NumItems = lp->TotNumItems = 0;
    }
    // Rows sent in an earlier pass go as a whole.
    EXPECT_EQ(SendPass(lists, passes[p], true), p == 0 ? 0 : 2);
    SendPass(items, passes[p], false);
    EXPECT_EQ(lists.TotNumItems, items.TotNumItems);
    const Solved x = SolveAndRead(lists, passes[p]), y = SolveAndRead(items, passes[p]);
    ExpectBitwiseSame(x, y);
    EXPECT_EQ(x.status, kXAModelOptimal);
  }
}

// Where the list cannot go as a whole, its items go through the buffers, in
// order after what is buffered: the first time a row is sent, on a plain
// model, with a value the item check refuses, and when the list would reach
// the item limit.
TEST(XARowListTest, ListsGoItemByItemWhereTheyMust) {
  XALP lp;
  StartContext(lp);
  NameColumns(lp);
  const std::vector<int> columns = {0, 1, 2};
  const std::vector<double> values = {0.5, -0.25, 0.125};
  auto buffered = [&](const std::vector<double>& v, bool multiPeriod = false) {
    lp.AppendItem("MV1", "MAX", 0.2);
    const int before = lp.NumItems;
    lp.AddRowItems("MV1", columns.data(), v.data(), 3, multiPeriod);
    return lp.NumItems - before;
  };

  Open(lp); // a plain model
  EXPECT_EQ(buffered(values), 3);
  EXPECT_EQ(lp.SlotColumnName(lp.NumItems - 3), "G0");
  EXPECT_EQ(lp.SlotColumnName(lp.NumItems - 1), "G2");
  EXPECT_EQ(lp.SlotRowName(lp.NumItems - 1), "MV1");

  auto pass = [&] {
    ASSERT_EQ(XARCCIPass(lp, 0, 100, 100, 1000), 0);
    lp.NumItems = lp.TotNumItems = 0;
  };
  pass();
  EXPECT_EQ(buffered(values), 3); // first time on the kept model
  ASSERT_EQ(XARCCM(lp, lp.NumItems), 0);
  lp.NumItems = 0;

  pass();
  EXPECT_EQ(buffered(values), -1); // as a whole, after the buffered bound
  EXPECT_EQ(lp.TotNumItems, 4);

  pass();
  const std::vector<double> bad = {0.5, std::numeric_limits<double>::quiet_NaN(), 0.125};
  EXPECT_EQ(buffered(bad), 3);
  EXPECT_NE(XARCCM(lp, lp.NumItems), 0); // refused by the item check, as item by item

  pass();
  lp.MaxNonZeros = 3; // the last item reaches the limit (kept at it in multi-period mode)
  EXPECT_EQ(buffered(values, true), 3);
  EXPECT_EQ(lp.TotNumItems, 4);
}

// On a kept model the item count of a pass is the number of items the pass
// sent, however many passes came before: a recorded row sent again as a
// whole counts its items once, and a list goes as a whole up to the very
// item limit, never past it.
TEST(XARowListTest, KeptModelCountsEachPassItsOwnItems) {
  const std::vector<RowList> rows = {{"MV1", {0, 1, 2, 3}, {0.5, -0.25, 0.125, 0.3}, 0.2},
                                     {"MV2", {1, 2, 4}, {0.4, 0.4, -0.1}, 0.3},
                                     {"MV3", {0, 5, 6}, {0.2, 1.0, -1.0}, 0.1}};
  const int base = 7 * 3 + 1 + 3; // SendBase
  const int perPass = base + (4 + 2) + (3 + 2) + (3 + 2);
  XALP lp;
  StartContext(lp);
  NameColumns(lp);
  for (int p = 0; p < 40; ++p) {
    SCOPED_TRACE("pass " + std::to_string(p));
    ASSERT_EQ(XARCCIPass(lp, 0, 100, 100, 1000), 0);
    lp.NumItems = lp.TotNumItems = 0;
    EXPECT_EQ(SendPass(lp, rows, true), p == 0 ? 0 : 3);
    EXPECT_EQ(lp.TotNumItems, perPass);
  }

  // A recorded list whose last item lands exactly on the limit goes whole.
  ASSERT_EQ(XARCCIPass(lp, 0, 100, 100, 1000), 0);
  lp.NumItems = lp.TotNumItems = 0;
  lp.MaxNonZeros = 6;
  lp.AppendItem("MV1", "MAX", 0.2);
  lp.AppendItem("MV1", "S1", -1.0);
  lp.AddRowItems("MV1", rows[0].columns.data(), rows[0].values.data(), 4, false);
  EXPECT_EQ(lp.NumItems, 0);
  EXPECT_EQ(lp.TotNumItems, 6);
  // One item more than fits: item by item, the last one clamped.
  lp.TotNumItems = 3;
  lp.AddRowItems("MV1", rows[0].columns.data(), rows[0].values.data(), 4, true);
  EXPECT_EQ(lp.NumItems, 4);
  EXPECT_EQ(lp.TotNumItems, 7); // the limit, then one more for the item kept
}

// Values and reduced costs read by column-table position, in one call, are
// those the columns' names read, on a kept model (positions its lists
// resolved and positions read by name first) and on a plain one; a column
// the open model does not hold, one it has not solved yet and a position
// outside the table fail.
TEST(XARowListTest, ColumnResultsByPositionAreThoseOfTheNames) {
  const std::vector<RowList> rows = {{"F1", {0, 2, 4}, {1.0, -0.5, 0.25}, 0.3}, {"F2", {1, 3}, {0.75, 0.5}, 0.2}};
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "kept model" : "plain model");
    XALP lp;
    StartContext(lp);
    NameColumns(lp);
    for (int pass = 0; pass < 2; ++pass) {
      if (kept) {
        ASSERT_EQ(XARCCIPass(lp, 0, 100, 100, 1000), 0);
      } else {
        Open(lp);
      }
      SendPass(lp, rows, true);
      const std::vector<int> positions = {9, 0, 4, 7, 6, 2, 1, 3, 8, 5};
      std::vector<double> values(positions.size()), reduced(positions.size());
      if (pass == 0) {
        // Nothing solved yet.
        EXPECT_EQ(XAColumnResults(lp, positions.data(), int(positions.size()), values.data(), reduced.data()), 1);
        EXPECT_EQ(lp.ErrorCode(), kXANoSolution);
      }
      ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
      ASSERT_EQ(XAColumnResults(lp, positions.data(), int(positions.size()), values.data(), reduced.data()), 0)
          << XALastMessage(lp);
      for (std::size_t k = 0; k < positions.size(); ++k) {
        XAVarResult byName;
        ASSERT_EQ(XAVAR(lp, -2, kColumns[positions[k]], &byName), 0);
        EXPECT_EQ(values[k], byName.value) << kColumns[positions[k]];
        EXPECT_EQ(reduced[k], byName.reducedCost) << kColumns[positions[k]];
      }
    }
    const int outside = kColumnCount;
    double value = 0, reducedCost = 0;
    EXPECT_EQ(XAColumnResults(lp, &outside, 1, &value, &reducedCost), 1);
    EXPECT_EQ(lp.ErrorCode(), kXABadArgument);
    // A name the pass did not send.
    lp.ColumnTable.emplace_back();
    lp.ColumnTable.back().SetName("X9");
    EXPECT_EQ(XAColumnResults(lp, &outside, 1, &value, &reducedCost), 1);
    EXPECT_EQ(lp.ErrorCode(), kXAUnknownName);
  }
}
