// Two kept models driven through the same random passes: one takes each
// row's coefficients as a list (taken as a whole where the row was recorded)
// and its column bounds and costs as lists of one reserved row each, the
// other receives every item one by one. After every solve they must agree
// bit for bit: status, iterations, objective, every value and every dual.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/lp/LpTestHelpers.h"
#include "engine/lp/XASolverContext.h"

namespace {

constexpr int kUnits = 24;
constexpr int kRows = 8;

// The column table: units G0.., the slack of each row S0.., shed columns U0..
std::vector<std::string> TableNames() {
  std::vector<std::string> names;
  for (int g = 0; g < kUnits; ++g) names.push_back("G" + std::to_string(g));
  for (int r = 0; r < kRows; ++r) names.push_back("S" + std::to_string(r));
  for (int u = 0; u < 4; ++u) names.push_back("U" + std::to_string(u));
  return names;
}
int SlackPosition(int r) { return kUnits + r; }
int ShedPosition(int u) { return kUnits + kRows + u; }

void NameTable(XALP& lp, const std::vector<std::string>& names) {
  lp.ColumnTable.resize(names.size());
  for (std::size_t c = 0; c < names.size(); ++c) lp.ColumnTable[c].SetName(names[c]);
}

// Opens a kept pass of a small model: the units' costs and energy balance,
// and the row MV0 with its slack S0 (bounded and priced), ready for MV0's list.
void OpenSmallPass(XALP& lp, std::initializer_list<const char*> units) {
  EXPECT_EQ(XARCCIPass(lp, 0, 10, 10, 100), 0);
  lp.NumItems = lp.TotNumItems = 0;
  lp.TransferFailed = false;
  for (const char* g : units) {
    lp.AppendItem("OBJ", g, 10.0);
    lp.AppendItem("EBA", g, 1.0);
  }
  lp.AppendItem("EBA", "FIX", 0.5);
  lp.AppendItem("MV0", "S0", -1.0);
  lp.AppendItem("MV0", "MAX", 0.1);
  lp.AppendItem("OBJ", "S0", 1000.0);
}

// A pass of units at costs 10, 20, 30, ... in the balance row, then the
// column list; returns the items it left buffered.
int SendColumnListPass(XALP& lp, std::initializer_list<const char*> units, XALP::Reserved which,
                       const std::vector<int>& columns, const std::vector<double>& values) {
  EXPECT_EQ(XARCCIPass(lp, 0, 10, 10, 100), 0);
  lp.NumItems = lp.TotNumItems = 0;
  lp.TransferFailed = false;
  double cost = 0.0;
  for (const char* g : units) lp.AppendItem("OBJ", g, cost += 10.0);
  for (const char* g : units) lp.AppendItem("EBA", g, 1.0);
  lp.AppendItem("EBA", "FIX", 1.0);
  lp.AddColumnItems(which, columns.data(), values.data(), int(columns.size()), false);
  EXPECT_EQ(lp.TotNumItems, 2 * int(units.size()) + 1 + int(columns.size()));
  return lp.NumItems;
}

// Transfers the items a list left buffered: they fail exactly when the item
// check refused the list (with its error code, when `checkError`); a pass
// whose list went straight to the model is then solved.
void TransferAfterList(XALP& lp, bool refused, bool checkError) {
  EXPECT_EQ(XARCCM(lp, lp.NumItems) != 0, refused);
  if (checkError) EXPECT_EQ(lp.ErrorCode(), refused ? kXABadValue : kXAOk);
  lp.NumItems = 0;
  if (!refused) {
    ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  }
}

// One step of a pass, sent to both models the same way except for lists.
struct Step {
  enum Kind { Item, List, Solve } kind = Item;
  LpItem item;
  std::string row;
  std::vector<int> columns;
  std::vector<double> values;
};

// Appends an item, or a solve, to the steps of a pass.
void PushItem(std::vector<Step>& steps, std::string row, std::string col, double v) {
  Step s;
  s.item = {std::move(row), std::move(col), v};
  steps.push_back(std::move(s));
}
void PushSolve(std::vector<Step>& steps) {
  Step s;
  s.kind = Step::Solve;
  steps.push_back(s);
}

// What carries over from pass to pass of a kind: the committed units and the
// rows that hold a shed column; each changes now and then.
struct PassState {
  std::vector<bool> committed = std::vector<bool>(kUnits, true);
  std::vector<bool> shedInRow = std::vector<bool>(kRows, false);
};

// The steps of one pass of kind `kind`: units that come and go, rows whose
// lists keep, change or lose columns and values, items that touch a listed
// element before or after its list, a row listed twice, repeated columns,
// and security-loop re-solves that add rows inside the pass. Items name
// their columns; lists name table positions.

std::vector<Step> MakePass(std::mt19937& rng, int kind, const std::vector<std::vector<double>>& shift,
                           PassState& state) {
  std::uniform_real_distribution<double> u(0, 1);
  auto chance = [&](double p) { return u(rng) < p; };
  const std::vector<std::string> names = TableNames();
  std::vector<Step> steps;
  auto item = [&](std::string row, std::string col, double v) { PushItem(steps, std::move(row), std::move(col), v); };
  auto solve = [&] { PushSolve(steps); };
  std::vector<int> on;
  double capacity = 0;
  // The units' items unit by unit, or (a pass in two) grouped by row: all
  // costs, then all bounds, then the balance terms.
  const bool grouped = chance(0.5);
  std::vector<Step> costs, bounds, terms;
  for (int g = 0; g < kUnits; ++g) {
    if (chance(0.01)) state.committed[std::size_t(g)] = !state.committed[std::size_t(g)];
    if (!state.committed[std::size_t(g)]) continue;
    on.push_back(g);
    const std::string col = names[std::size_t(g)];
    const double cap = 0.2 + 0.05 * (g % 5);
    capacity += cap;
    PushItem(grouped ? costs : steps, "OBJ", col, 10.0 + 2.0 * g + 0.5 * kind + (chance(0.1) ? u(rng) : 0.0));
    PushItem(grouped ? bounds : steps, "MAX", col, cap);
    if (g % 6 == 2) PushItem(grouped ? bounds : steps, "MIN", col, 0.02);
    if (g % 8 == 5 && chance(0.2)) { // held at its upper bound, then fixed at it
      capacity -= cap;
      PushItem(grouped ? bounds : steps, "FIX", col, cap);
    }
    PushItem(grouped ? terms : steps, "EBA", col, 1.0);
  }
  for (std::vector<Step>* group : {&costs, &bounds, &terms}) steps.insert(steps.end(), group->begin(), group->end());
  const double load = capacity * (0.45 + 0.4 * u(rng));
  for (int s = 0; s < 4; ++s) {
    if (chance(0.3)) continue;
    item("EBA", names[std::size_t(ShedPosition(s))], 1.0);
    item("OBJ", names[std::size_t(ShedPosition(s))], 900.0 + s);
    item("MAX", names[std::size_t(ShedPosition(s))], 0.1);
  }
  item("EBA", "DUMP", -1.0);
  item("OBJ", "DUMP", 2000.0);
  item("MAX", "DUMP", load);
  item("EBA", "FIX", load);

  auto list = [&](int r) {
    Step s;
    s.kind = Step::List;
    s.row = "MV" + std::to_string(r);
    for (const int g : on) {
      double v = shift[std::size_t(r)][std::size_t(g)];
      if (v == 0.0) continue;
      if (chance(0.01)) v *= 1.5; // a changed coefficient
      s.columns.push_back(g);
      s.values.push_back(v);
    }
    if (chance(0.05)) state.shedInRow[std::size_t(r)] = !state.shedInRow[std::size_t(r)];
    if (state.shedInRow[std::size_t(r)]) { // a shed column in the row
      s.columns.push_back(ShedPosition(r % 4));
      s.values.push_back(-0.3);
    }
    if (chance(0.05) && s.columns.size() > 2) std::reverse(s.columns.begin(), s.columns.end());
    if (chance(0.05) && !s.columns.empty()) { // a column twice: the later value holds
      s.columns.push_back(s.columns.front());
      s.values.push_back(0.07);
    }
    if (s.columns.empty()) return;
    const std::string slack = names[std::size_t(SlackPosition(r))];
    // Items for elements of the list: before it (the list holds), after it
    // (the item holds), or both.
    const bool before = chance(0.15), after = chance(0.15);
    if (before) item(s.row, names[std::size_t(s.columns.front())], 0.11);
    steps.push_back(s);
    if (after) item(s.row, names[std::size_t(s.columns.back())], -0.13);
    item(s.row, slack, -1.0);
    item(s.row, "MAX", 0.05 + 0.01 * r);
    item("OBJ", slack, 5000.0 + r);
    if (chance(0.04)) { // the row's list again in the same pass
      Step again = s;
      again.values[0] *= 0.5;
      steps.push_back(again);
    }
  };
  std::vector<int> rows;
  for (int r = 0; r < kRows; ++r) {
    if (chance(0.75)) rows.push_back(r);
  }
  std::shuffle(rows.begin(), rows.end(), rng);
  const std::size_t first = rows.size() / 2 + (chance(0.5) ? 1 : 0);
  for (std::size_t k = 0; k < rows.size() && k < first; ++k) list(rows[k]);
  solve();
  // The security loop: more rows, a re-solve each.
  for (std::size_t k = first; k < rows.size(); ++k) {
    list(rows[k]);
    if (chance(0.6)) solve();
  }
  if (steps.back().kind != Step::Solve) solve();
  return steps;
}

struct Outcome {
  short status = 0;
  int iterations = 0, rebuilds = 0;
  XAModelSize size;
  std::vector<double> values;
};

Outcome Read(XALP& lp, const std::vector<std::string>& columns, const std::vector<std::string>& rows) {
  Outcome o;
  const SolveResult r = Solve(lp);
  EXPECT_EQ(r.call, 0) << XALastMessage(lp);
  o.status = r.modelStatus;
  o.iterations = XALastIterationCount(lp);
  o.rebuilds = XARebuildCount(lp);
  o.size = XAGetModelSize(lp);
  if (o.status != kXAModelOptimal) return o;
  o.values.push_back(Act(lp, "OBJ"));
  // Every name the pass sent: values, reduced costs, places and statuses of
  // columns, duals of rows (a name the pass did not send reads as NaN in both).
  for (const std::string& c : columns) {
    double v = std::nan(""), d = std::nan("");
    if (XAACTC(lp, c, &v) == 0) EXPECT_EQ(XADUALC(lp, c, &d), 0);
    o.values.push_back(v);
    o.values.push_back(d);
    // The column's place in the pass and its status.
    XAVarResult r;
    if (XAVAR(lp, -2, c, &r) == 0) {
      o.values.push_back(double(r.index));
      o.values.push_back(double(r.status));
    }
  }
  for (const std::string& row : rows) {
    double d = std::nan("");
    XADUALC(lp, row, &d);
    o.values.push_back(d);
  }
  return o;
}

void ExpectSameBits(const Outcome& a, const Outcome& b) {
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.iterations, b.iterations);
  EXPECT_EQ(a.rebuilds, b.rebuilds);
  EXPECT_EQ(a.size.rows, b.size.rows);
  EXPECT_EQ(a.size.columns, b.size.columns);
  EXPECT_EQ(a.size.nonZeros, b.size.nonZeros);
  ASSERT_EQ(a.values.size(), b.values.size());
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    EXPECT_EQ(std::memcmp(&a.values[i], &b.values[i], sizeof(double)), 0)
        << "read " << i << ": " << a.values[i] << " vs " << b.values[i];
  }
}

// The two models and what both read after each solve.
struct Pair {
  XALP fast, items;
  std::vector<std::string> names, readColumns, readRows;
  int whole = 0, solves = 0;

  explicit Pair(std::vector<std::string> tableNames) : names(std::move(tableNames)) {
    StartContext(fast);
    StartContext(items);
    Rename(names);
    readRows.push_back("EBA");
    for (int r = 0; r < kRows; ++r) readRows.push_back("MV" + std::to_string(r));
  }
  void Rename(const std::vector<std::string>& n) {
    names = n;
    NameTable(fast, names);
    NameTable(items, names);
    readColumns = names;
    readColumns.push_back("DUMP");
  }
  // The table position of column `name` (-1: none).
  int Position(const std::string& name) const {
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : int(at - names.begin());
  }
  // The reserved row of a bound or cost item of a table column (-1: not
  // such an item).
  int ReservedRow(const Step& s) const {
    if (s.kind != Step::Item || Position(s.item.column) < 0) return -1;
    const char* rows[] = {"MIN", "MAX", "FIX", "OBJ"};
    for (int k = 0; k < 4; ++k) {
      if (s.item.row == rows[k]) return k;
    }
    return -1;
  }
  // One pass of `kind`: every step to both models, the lists to `fast` as
  // lists and to `items` item by item; both solves compared bit for bit.
  void Pass(int kind, const std::vector<Step>& steps) {
    for (XALP* lp : {&fast, &items}) {
      ASSERT_EQ(XARCCIPass(*lp, kind, 100, 100, 1000), 0);
      lp->NumItems = lp->TotNumItems = 0;
    }
    // `fast` takes the bound and cost items of table columns as lists.
    XAColumnRuns runs(fast, false);
    for (const Step& s : steps) {
      const int reserved = ReservedRow(s);
      if (reserved >= 0) runs.Add(XALP::Reserved(reserved), Position(s.item.column), s.item.value);
      else runs.Flush();
      if (s.kind == Step::Item) {
        if (reserved < 0) fast.AddItem(s.item.row, s.item.column, s.item.value, false);
        items.AddItem(s.item.row, s.item.column, s.item.value, false);
      } else if (s.kind == Step::List) {
        const int count = int(s.columns.size());
        fast.AddRowItems(s.row, s.columns.data(), s.values.data(), count, false);
        whole += fast.NumItems == 0 ? 1 : 0;
        for (int k = 0; k < count; ++k) {
          items.AddItem(s.row, names[std::size_t(s.columns[std::size_t(k)])], s.values[std::size_t(k)], false);
        }
      } else {
        for (XALP* lp : {&fast, &items}) {
          ASSERT_EQ(XARCCM(*lp, lp->NumItems), 0) << XALastMessage(*lp);
          lp->NumItems = 0;
        }
        EXPECT_EQ(fast.TotNumItems, items.TotNumItems);
        const Outcome a = Read(fast, readColumns, readRows), b = Read(items, readColumns, readRows);
        ExpectSameBits(a, b);
        EXPECT_EQ(a.status, kXAModelOptimal);
        ++solves;
      }
    }
  }
};

} // namespace

TEST(XAKeptListTest, ListsTakenAsAWholeSolveBitForBitAsTheirItemsOverRandomPasses) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-0.4, 0.4);
    std::vector<std::vector<double>> shift(kRows, std::vector<double>(kUnits));
    for (auto& row : shift) {
      for (double& v : row) {
        v = u(rng);
        if (std::fabs(v) < 0.05) v = 0.0; // no shift factor: not in the row's list
      }
    }
    Pair pair(TableNames());
    PassState states[2];
    for (int pass = 0; pass < 160; ++pass) {
      SCOPED_TRACE("pass " + std::to_string(pass));
      const int kind = pass % 2;
      if (pass == 90) {
        // The owner renames two columns of its table: positions name other
        // columns from now on.
        std::vector<std::string> names = pair.names;
        std::swap(names[3], names[4]);
        pair.Rename(names);
      }
      pair.Pass(kind, MakePass(rng, kind, shift, states[kind]));
      if (HasFailure()) return;
    }
    // Most lists went as a whole.
    EXPECT_GT(pair.whole, 300);
    EXPECT_GT(pair.solves, 250);
  }
}

// One pass of a small case with the list of row MV0, varied by `Shape`.
struct Shape {
  bool before = false, after = false; // an item for a listed element before / after the list
  bool late = false;                  // the list comes after the pass's first solve
  bool twice = false;                 // the list again, one value changed
  bool solved = true;                 // the pass ends with a solve
  double first = 0.3;                 // the list's first value
  bool lastDropped = false;           // the list without its last column
  bool bare = false;                  // no slack or bound: the list alone names the row
  bool outside = false;               // an item after the list for the column it leaves out
};

std::vector<Step> ShapedPass(const std::vector<std::string>& names, const Shape& shape) {
  std::vector<Step> steps;
  auto item = [&](std::string row, std::string col, double v) { PushItem(steps, std::move(row), std::move(col), v); };
  auto solve = [&] { PushSolve(steps); };
  for (int g = 0; g < 6; ++g) {
    item("OBJ", names[std::size_t(g)], 10.0 + 2.0 * g);
    item("MAX", names[std::size_t(g)], 0.3);
    item("EBA", names[std::size_t(g)], 1.0);
  }
  item("EBA", "DUMP", -1.0);
  item("OBJ", "DUMP", 2000.0);
  item("MAX", "DUMP", 1.0);
  item("EBA", "FIX", 1.0);
  if (shape.late) solve();
  Step list;
  list.kind = Step::List;
  list.row = "MV0";
  list.columns = {0, 1, 2, 3, 4, 5};
  list.values = {shape.first, -0.2, 0.1, 0.25, -0.15, 0.05};
  if (shape.lastDropped) {
    list.columns.pop_back();
    list.values.pop_back();
  }
  if (shape.before) item("MV0", names[0], 0.11);
  steps.push_back(list);
  if (shape.after) item("MV0", names[4], -0.13);
  if (shape.outside) item("MV0", names[5], 0.2);
  if (shape.twice) {
    list.values[0] = 0.15;
    steps.push_back(list);
  }
  if (!shape.bare) {
    item("MV0", names[std::size_t(SlackPosition(0))], -1.0);
    item("MV0", "MAX", 0.05);
    item("OBJ", names[std::size_t(SlackPosition(0))], 5000.0);
  }
  if (shape.solved) solve();
  return steps;
}

// A list the solver holds, then passes that give the row's elements other
// values some other way (items before and after the list, an item after it,
// the list twice; before or after the pass's first solve) or change the list
// without a solve, then lists as a whole again: each solve must see exactly
// the values of its own pass.
TEST(XAKeptListTest, AHeldListIsSentAgainAfterAPassThatChangedItsElements) {
  Shape plain, before, after, twice, unsolved, changed, changedShorter, bare, shorter, outside;
  bare.bare = true;
  shorter.lastDropped = outside.lastDropped = outside.outside = true;
  before.before = after.after = twice.twice = true;
  unsolved.solved = false;
  unsolved.first = changed.first = changedShorter.first = 0.15;
  changedShorter.lastDropped = true;
  auto late = [](Shape s) {
    s.late = true;
    return s;
  };
  Shape both = before;
  both.after = true;
  struct Case {
    const char* what;
    std::vector<Shape> passes; // after a first plain pass
  };
  const Case cases[] = {
      {"items before and after the list", {both, plain, both, plain}},
      {"items before and after the list, after the first solve", {late(both), plain, late(both), plain}},
      {"an item after the list", {after, plain, after, plain}},
      {"an item after the list, after the first solve", {late(after), plain, late(after), plain}},
      {"the list twice", {twice, plain, twice, plain}},
      {"the list twice, after the first solve", {late(twice), plain, late(twice), plain}},
      {"an item before the list", {before, plain, before, plain}},
      {"a change never solved, then the list as before", {unsolved, plain, plain}},
      {"a change never solved, then the same change", {unsolved, changed, plain}},
      {"a change never solved, then the change with a column fewer", {unsolved, changedShorter, plain}},
      {"the list alone names its row", {bare, plain, bare, bare}},
      {"the column the list leaves out sent after it, then not", {outside, shorter, shorter, outside, plain, shorter}},
      {"the column the list leaves out sent after it, after the first solve",
       {late(outside), late(shorter), outside, late(shorter)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair pair(TableNames());
    pair.Pass(0, ShapedPass(pair.names, plain));
    pair.Pass(0, ShapedPass(pair.names, plain));
    for (const Shape& shape : c.passes) pair.Pass(0, ShapedPass(pair.names, shape));
    EXPECT_GE(pair.whole, 3);
  }
}

// A recorded row whose list names a table position without a column name
// goes item by item and does what such items do: an empty name cannot be
// buffered, "OBJ" is refused by the item check, "MAX" bounds the row. The
// row's list as before still goes as a whole afterwards.
TEST(XAKeptListTest, AListNamingNoColumnGoesItemByItemAsItsItemsWould) {
  struct Case {
    const char* what;
    const char* name; // of the table's last entry ("": never named)
    bool refused;     // by the item check
  };
  for (const Case& c : {Case{"an empty entry", "", true}, Case{"\"OBJ\"", "OBJ", true},
                        Case{"\"MAX\"", "MAX", false}}) {
    const bool empty = *c.name == '\0';
    SCOPED_TRACE(c.what);
    XALP lp;
    StartContext(lp);
    NameTable(lp, {"G0", "G1", "S0"});
    lp.ColumnTable.emplace_back();
    if (!empty) lp.ColumnTable.back().SetName(c.name);
    const std::vector<int> recorded = {0, 1}, bad = {0, 1, 3};
    const std::vector<double> values = {0.5, -0.25, 0.125};
    auto open = [&] { OpenSmallPass(lp, {"G0", "G1"}); };
    auto pass = [&](const std::vector<int>& columns) {
      open();
      const int before = lp.NumItems;
      lp.AddRowItems("MV0", columns.data(), values.data(), int(columns.size()), false);
      return lp.NumItems - before;
    };
    EXPECT_EQ(pass(recorded), 2); // the first time: item by item
    ASSERT_EQ(XARCCM(lp, lp.NumItems), 0);
    lp.NumItems = 0;
    ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
    if (empty) {
      open();
      EXPECT_THROW(lp.AddRowItems("MV0", bad.data(), values.data(), 3, false), std::length_error);
    } else {
      EXPECT_EQ(pass(bad), 3);
      EXPECT_EQ(XARCCM(lp, lp.NumItems) != 0, c.refused);
      EXPECT_EQ(lp.ErrorCode(), c.refused ? kXABadName : kXAOk);
      if (!c.refused) {
        lp.NumItems = 0;
        ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
      }
    }
    EXPECT_EQ(pass(recorded), -8); // as a whole, after the buffered items
    ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
    EXPECT_NEAR(Act(lp, "G0") + Act(lp, "G1"), 0.5, 1e-9);
  }
}

// Column lists go straight to a kept model only where their items would pass
// the item check; otherwise item by item, with the items' effect (a refused
// item fails the transfer), and the same list as before goes straight again.
TEST(XAKeptListTest, AColumnListTheItemCheckWouldRefuseGoesItemByItem) {
  struct Case {
    const char* what;
    XALP::Reserved which;
    const char* name; // of the table's last entry
    double value;     // for it
    bool refused;     // by the item check
  };
  const double inf = 1e30, nan = std::nan("");
  for (const Case& c : {Case{"a reserved column", XALP::kMax, "OBJ", 1.0, true},
                        Case{"a value that is not a number", XALP::kMax, "G2", nan, true},
                        Case{"an infinite cost", XALP::kObj, "G2", inf, true},
                        Case{"an infinite bound", XALP::kMax, "G2", inf, false}}) {
    SCOPED_TRACE(c.what);
    XALP lp;
    StartContext(lp);
    NameTable(lp, {"G0", "G1", c.name});
    const std::vector<int> good = {0, 1}, bad = {0, 1, 2};
    const std::vector<double> values = {0.5, 0.75, c.value};
    // A pass: the balance row, then the list; the items it left buffered.
    auto pass = [&](XALP::Reserved which, const std::vector<int>& columns) {
      return SendColumnListPass(lp, {"G0", "G1"}, which, columns, values);
    };
    EXPECT_EQ(pass(XALP::kMax, good), 0); // straight to the model
    ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
    EXPECT_NEAR(Act(lp, "G0"), 0.5, 1e-9);
    EXPECT_EQ(pass(c.which, bad), c.refused ? 8 : 0); // refused: buffered behind the pass's items
    ASSERT_NO_FATAL_FAILURE(TransferAfterList(lp, c.refused, false));
    EXPECT_EQ(pass(XALP::kMax, good), 0);
    ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
    EXPECT_NEAR(Act(lp, "G0"), 0.5, 1e-9);
    EXPECT_NEAR(Act(lp, "G1"), 0.5, 1e-9);
  }
}

// A recorded row's list goes straight to the kept model only when its items
// would pass the item check: the same columns as recorded but a value that is
// not a number or is infinite go item by item (the transfer fails), a changed
// finite value goes straight; the list as recorded goes straight again.
TEST(XAKeptListTest, ARecordedRowListTheItemCheckWouldRefuseGoesItemByItem) {
  struct Case {
    const char* what;
    double value; // of the list's column `at`
    int at;
    bool refused; // by the item check
  };
  const double inf = 1e30, nan = std::nan("");
  for (const Case& c : {Case{"a value that is not a number", nan, 1, true}, Case{"an infinite value", inf, 0, true},
                        Case{"a minus infinite value", -inf, 1, true}, Case{"the last value not a number", nan, 2, true},
                        Case{"the last value infinite", inf, 2, true}, Case{"a changed value", -0.375, 1, false}}) {
    SCOPED_TRACE(c.what);
    XALP lp;
    StartContext(lp);
    NameTable(lp, {"G0", "G1", "G2", "S0"});
    const std::vector<int> columns = {0, 1, 2};
    const std::vector<double> recorded = {0.5, -0.25, 0.125};
    std::vector<double> changed = recorded;
    changed[std::size_t(c.at)] = c.value;
    // A pass with the row's list; the items it left buffered.
    auto pass = [&](const std::vector<double>& values) {
      OpenSmallPass(lp, {"G0", "G1", "G2"});
      const int before = lp.NumItems;
      lp.AddRowItems("MV0", columns.data(), values.data(), int(columns.size()), false);
      return lp.NumItems - before;
    };
    EXPECT_EQ(pass(recorded), 3); // the first time: item by item
    ASSERT_EQ(XARCCM(lp, lp.NumItems), 0);
    lp.NumItems = 0;
    ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
    EXPECT_EQ(pass(changed), c.refused ? 3 : -10); // refused: buffered behind the pass's items
    ASSERT_NO_FATAL_FAILURE(TransferAfterList(lp, c.refused, true));
    EXPECT_EQ(pass(recorded), -10); // as a whole, after the buffered items
    ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
    EXPECT_NEAR(Act(lp, "G0") + Act(lp, "G1") + Act(lp, "G2"), 0.5, 1e-9);
  }
}

// A column list whose table positions the kept model has resolved (by an
// earlier list) names its columns without reading the table; the values
// still pass the item check first: a value that is not a number, or an
// infinite cost, sends the list item by item (the transfer fails); an
// infinite bound goes straight. At any place of the list (pairs and the
// odd last one are checked apart).
TEST(XAKeptListTest, AColumnListOfResolvedPositionsTheItemCheckWouldRefuseGoesItemByItem) {
  struct Case {
    const char* what;
    XALP::Reserved which;
    double value; // of the list's column `at`
    int at;
    bool refused; // by the item check
  };
  const double inf = 1e30, nan = std::nan("");
  for (const Case& c : {Case{"a bound that is not a number", XALP::kMax, nan, 0, true},
                        Case{"the last bound not a number", XALP::kFix, nan, 2, true},
                        Case{"a cost that is not a number", XALP::kObj, nan, 1, true},
                        Case{"an infinite cost", XALP::kObj, inf, 1, true},
                        Case{"the last cost minus infinite", XALP::kObj, -inf, 2, true},
                        Case{"an infinite bound", XALP::kMax, inf, 2, false},
                        Case{"a changed bound", XALP::kMax, 0.25, 1, false}}) {
    SCOPED_TRACE(c.what);
    XALP lp;
    StartContext(lp);
    NameTable(lp, {"G0", "G1", "G2"});
    const std::vector<int> columns = {0, 1, 2};
    const std::vector<double> good = {0.5, 0.75, 0.5};
    std::vector<double> bad = good;
    bad[std::size_t(c.at)] = c.value;
    auto pass = [&](XALP::Reserved which, const std::vector<double>& values) {
      return SendColumnListPass(lp, {"G0", "G1", "G2"}, which, columns, values);
    };
    EXPECT_EQ(pass(XALP::kMax, good), 0); // straight to the model: the positions are resolved
    ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
    EXPECT_EQ(pass(c.which, bad), c.refused ? 10 : 0); // refused: buffered behind the pass's items
    ASSERT_NO_FATAL_FAILURE(TransferAfterList(lp, c.refused, true));
    EXPECT_EQ(pass(XALP::kMax, good), 0);
    ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
    EXPECT_NEAR(Act(lp, "G0"), 0.5, 1e-9);
    EXPECT_NEAR(Act(lp, "G1"), 0.5, 1e-9);
    EXPECT_NEAR(Act(lp, "G2"), 0.0, 1e-9);
  }
}

// Column runs keep their storage in the context from one set of runs to the
// next: each set sends only its own items, also a set made while another is
// open on the same context, and items never flushed are never sent.
TEST(XAKeptListTest, ColumnRunsSendOnlyTheirOwnItemsOneAfterAnotherAndOneInsideAnother) {
  XALP lp;
  StartContext(lp);
  NameTable(lp, {"G0", "G1", "G2"});
  auto open = [&] {
    EXPECT_EQ(XARCCIPass(lp, 0, 10, 10, 100), 0);
    lp.NumItems = lp.TotNumItems = 0;
    for (const char* g : {"G0", "G1", "G2"}) lp.AppendItem("EBA", g, 1.0);
    lp.AppendItem("EBA", "FIX", 1.0);
  };
  open();
  {
    XAColumnRuns runs(lp, false);
    for (int g = 0; g < 3; ++g) runs.Add(XALP::kObj, g, 10.0 + g);
    runs.Add(XALP::kMax, 0, 0.25);
    runs.Add(XALP::kMax, 1, 2.0);
    runs.Add(XALP::kMax, 2, 2.0);
    runs.Add(XALP::kMax, -1, 9.0); // no column: nothing sent
    runs.Flush();
  }
  EXPECT_EQ(lp.TotNumItems, 4 + 6);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  EXPECT_NEAR(Act(lp, "G0"), 0.25, 1e-9);
  EXPECT_NEAR(Act(lp, "G1"), 0.75, 1e-9);

  open();
  {
    XAColumnRuns outer(lp, false);
    outer.Add(XALP::kObj, 2, 1.0);
    {
      XAColumnRuns inner(lp, false);
      inner.Add(XALP::kObj, 1, 30.0);
      inner.Add(XALP::kMax, 1, 0.5);
      inner.Flush();
    }
    outer.Add(XALP::kMax, 2, 0.125);
    outer.Flush();
  }
  {
    XAColumnRuns unsent(lp, false);
    unsent.Add(XALP::kMax, 0, 0.0); // never flushed: sent neither now nor by the next runs
  }
  {
    XAColumnRuns last(lp, false);
    last.Add(XALP::kObj, 0, 40.0);
    last.Flush();
  }
  EXPECT_EQ(lp.TotNumItems, 4 + 5);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  EXPECT_NEAR(Act(lp, "G2"), 0.125, 1e-9);
  EXPECT_NEAR(Act(lp, "G1"), 0.5, 1e-9);
  EXPECT_NEAR(Act(lp, "G0"), 0.375, 1e-9);
  EXPECT_NEAR(Act(lp, "OBJ"), 0.125 * 1.0 + 0.5 * 30.0 + 0.375 * 40.0, 1e-9);
}

// A row's list that loses long stretches of its recorded columns (more than
// the walk along the old record looks ahead), gets them back, and comes
// rotated or reversed, or after the table changed names none of its
// columns: both models agree after every solve, and the lists that follow
// (as a whole and changed again) take the record each left.
TEST(XAKeptListTest, ListsLosingLongStretchesOfTheirRecordSolveAsTheirItems) {
  Pair pair(TableNames());
  std::vector<int> all(kUnits);
  for (int g = 0; g < kUnits; ++g) all[std::size_t(g)] = g;
  auto without = [&](int from, int to) { // [from, to) left out
    std::vector<int> c;
    for (const int g : all) {
      if (g < from || g >= to) c.push_back(g);
    }
    return c;
  };
  std::vector<int> rotated(all.begin() + 20, all.end());
  rotated.insert(rotated.end(), all.begin(), all.begin() + 20);
  std::vector<int> reversed(all.rbegin(), all.rend());
  std::vector<int> twoGaps = without(0, 11);
  twoGaps.erase(std::remove_if(twoGaps.begin(), twoGaps.end(), [](int g) { return g >= 15 && g < 24; }),
                twoGaps.end());
  twoGaps.push_back(ShedPosition(1));
  const std::vector<std::vector<int>> lists = {all,      without(2, 14), all,     twoGaps, all,
                                               rotated,  all,            without(12, 24), without(0, 12),
                                               reversed, all,            without(3, 22), all};
  int pass = 0;
  auto send = [&](const std::vector<int>& columns) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    for (int twice = 0; twice < 2; ++twice) { // each list twice: the second time as recorded
      std::vector<Step> steps;
      for (int g = 0; g < kUnits; ++g) {
        const std::string col = pair.names[std::size_t(g)];
        PushItem(steps, "OBJ", col, 10.0 + g);
        PushItem(steps, "MAX", col, 0.1);
        PushItem(steps, "EBA", col, 1.0);
      }
      PushItem(steps, "EBA", "FIX", 1.2);
      Step list;
      list.kind = Step::List;
      list.row = "MV0";
      for (const int c : columns) {
        list.columns.push_back(c);
        list.values.push_back(0.01 * ((c * 7 + pass) % 13) - 0.05 + (twice ? 0.0 : 0.001 * c));
      }
      steps.push_back(list);
      PushItem(steps, "MV0", pair.names[std::size_t(SlackPosition(0))], -1.0);
      PushItem(steps, "MV0", "MAX", 0.02);
      PushItem(steps, "OBJ", pair.names[std::size_t(SlackPosition(0))], 5000.0);
      PushSolve(steps);
      pair.Pass(0, steps);
      ASSERT_FALSE(HasFailure());
      ++pass;
    }
  };
  for (const std::vector<int>& columns : lists) {
    send(columns);
    if (HasFailure()) return;
  }
  EXPECT_EQ(pair.whole, int(2 * lists.size()) - 1); // every list but the first as a whole
  // The owner's table names its units in another order: the record's
  // positions go, and a list of none of its columns, then all of them
  // again, take the record afresh.
  std::vector<std::string> names = pair.names;
  std::rotate(names.begin(), names.begin() + 5, names.begin() + kUnits);
  pair.Rename(names);
  for (const std::vector<int>& columns : {std::vector<int>{ShedPosition(2), ShedPosition(3)}, all, without(4, 20)}) {
    send(columns);
    if (HasFailure()) return;
  }
}

// A table position a row's list resolved, renamed before a pass that only
// notes a new row's list at it (nothing checks the table in that pass), then
// named as before again: the position keeps the name it was last resolved
// by, so the next pass's check finds the change and a column list at the
// position bounds the column its name now holds.
TEST(XAKeptListTest, APositionResolvedAgainByANotedListIsCheckedByItsLastName) {
  XALP lp;
  StartContext(lp);
  std::vector<std::string> names = TableNames();
  NameTable(lp, names);
  const std::vector<int> listed = {3, 5};
  const std::vector<double> values = {1.0, 0.5};
  // A pass of units G0 to G5 (G3 the cheapest, then G4) sent item by item,
  // with row lists; a column list to add before the solve.
  auto pass = [&](const char* row, bool boundThird) {
    EXPECT_EQ(XARCCIPass(lp, 0, 10, 10, 100), 0);
    lp.NumItems = lp.TotNumItems = 0;
    for (int g = 0; g < 6; ++g) {
      const std::string col = "G" + std::to_string(g);
      lp.AppendItem("OBJ", col, g == 3 ? 1.0 : g == 4 ? 2.0 : 10.0 + g);
      lp.AppendItem("MAX", col, 0.3);
      lp.AppendItem("EBA", col, 1.0);
    }
    lp.AppendItem("EBA", "FIX", 0.5);
    lp.AddRowItems(row, listed.data(), values.data(), 2, false);
    lp.AppendItem(row, "MAX", 10.0);
    if (boundThird) {
      const int third = 3;
      const double zero = 0.0;
      lp.AddColumnItems(XALP::kMax, &third, &zero, 1, false);
    }
    EXPECT_EQ(XARCCM(lp, lp.NumItems), 0) << XALastMessage(lp);
    lp.NumItems = 0;
    EXPECT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  };
  pass("MV0", false);
  pass("MV0", false); // recorded: position 3 resolved by the name G3
  std::swap(names[3], names[4]);
  NameTable(lp, names);
  pass("MV1", false); // a new row's list only: noted at position 3, named G4
  std::swap(names[3], names[4]);
  NameTable(lp, names);
  pass("MV1", true); // position 3 names G3 again: G3 is bounded at 0
  EXPECT_NEAR(Act(lp, "G3"), 0.0, 1e-9);
  EXPECT_NEAR(Act(lp, "G4"), 0.3, 1e-9);
  EXPECT_NEAR(Act(lp, "G0"), 0.2, 1e-9);
}

// Column lists that change the bounds and costs of columns the pass has
// already sent, after the pass's first solve (a re-solve syncs only what
// came since the solve before), in lists of another length than the pass
// before sent there: both models agree after every solve.
TEST(XAKeptListTest, ColumnListsAfterASolveChangeWhatThePassSentBefore) {
  Pair pair(TableNames());
  for (int pass = 0; pass < 12; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    std::vector<Step> steps;
    for (int g = 0; g < kUnits; ++g) {
      const std::string col = pair.names[std::size_t(g)];
      PushItem(steps, "OBJ", col, 10.0 + (g * 5 + pass) % 17);
      PushItem(steps, "MAX", col, 0.2);
      PushItem(steps, "EBA", col, 1.0);
    }
    PushItem(steps, "EBA", "FIX", 2.0);
    PushSolve(steps);
    // The cheapest units lose capacity, others change their costs, a few
    // are fixed: more of them every other pass.
    const int changed = 3 + pass % 4;
    for (int g = 0; g < changed; ++g) PushItem(steps, "MAX", pair.names[std::size_t((g * 7 + pass) % kUnits)], 0.05);
    PushItem(steps, "EBA", "FIX", 2.5);
    for (int g = 0; g < changed; ++g) PushItem(steps, "OBJ", pair.names[std::size_t((g * 5 + 3) % kUnits)], 30.0 + g);
    if (pass % 2 == 1) PushItem(steps, "FIX", pair.names[std::size_t(pass % kUnits)], 0.15);
    PushSolve(steps);
    pair.Pass(pass % 2, steps);
    ASSERT_FALSE(HasFailure());
  }
}
