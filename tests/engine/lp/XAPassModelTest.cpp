// Kept models of pass kinds: every pass must solve exactly the LP its items
// describe, whatever earlier passes of its kind (or of another kind) named.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/lp/LpTestHelpers.h"
#include "engine/lp/XASolverContext.h"

namespace {

std::string Name(const char* p, int a) { return p + std::to_string(a); }

// One pass of a small dispatch: committed units come and go, shed columns
// appear only where load is positive, violation rows appear and vanish, and a
// coefficient of a kept row changes.
std::vector<LpItem> PassItems(int pass, int kind) {
  std::mt19937 rng(unsigned(1000 * kind + pass));
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<LpItem> it;
  const int units = 12, buses = 5;
  double load = 0;
  for (int b = 0; b < buses; ++b) {
    const double l = (b + pass) % 4 == 0 ? 0.0 : 0.5 + u(rng);
    load += l;
    if (l > 0) {
      it.push_back({"EBA", Name("U", b), 1});
      it.push_back({"MAX", Name("U", b), l});
      it.push_back({"OBJ", Name("U", b), 500 + b * 1e-6});
    }
  }
  for (int g = 0; g < units; ++g) {
    if ((g * 7 + pass * 3 + kind) % 5 == 0) continue; // off this pass
    const std::string col = Name("G", g * 10 + kind);
    it.push_back({"OBJ", col, 10 + 3 * g + 0.001 * g});
    it.push_back({"MAX", col, 0.3 + 0.1 * (g % 3)});
    if (g % 4 == 1) it.push_back({"MIN", col, 0.05});
    it.push_back({"EBA", col, kind == 1 ? 0.98 : 1.0});
    // Flow rows, present only in some passes.
    if ((pass + g) % 3 != 0) it.push_back({Name("MP", g % 4), col, 0.1 * (g % 5) - 0.2});
  }
  for (int r = 0; r < 4; ++r) {
    if ((pass + r) % 3 == 0) continue;
    const std::string row = Name("MP", r);
    it.push_back({row, Name("M", r), -1});
    it.push_back({"OBJ", Name("M", r), 5000});
    it.push_back({row, "MAX", 0.05 + 0.02 * r});
  }
  it.push_back({"EBA", "DUMP", -1});
  it.push_back({"OBJ", "DUMP", 2000});
  it.push_back({"MAX", "DUMP", load});
  it.push_back({"EBA", "FIX", load});
  return it;
}

struct PassResult {
  short modelStatus = 0;
  double objective = 0;
  std::vector<double> values, duals;
};

PassResult ReadAll(XALP& lp, const std::vector<LpItem>& items) {
  PassResult r;
  SolveResult s = Solve(lp);
  EXPECT_EQ(s.call, 0) << XALastMessage(lp);
  r.modelStatus = s.modelStatus;
  if (r.modelStatus != kXAModelOptimal) return r;
  r.objective = Act(lp, "OBJ");
  // Every named column and row of the pass, in item order.
  for (const auto& item : items) {
    double v = 0;
    if (item.row == "OBJ") {
      EXPECT_EQ(XAACTC(lp, item.column, &v), 0) << item.column;
      r.values.push_back(v);
    } else if (item.column == "FIX" || item.column == "MAX") {
      EXPECT_EQ(XADUALC(lp, item.row, &v), 0) << item.row;
      r.duals.push_back(v);
    }
  }
  return r;
}

PassResult Cold(const std::vector<LpItem>& items) {
  XALP lp;
  StartContext(lp);
  Open(lp);
  EXPECT_EQ(Send(lp, items), 0);
  return ReadAll(lp, items);
}

void ExpectClose(double a, double b) { EXPECT_NEAR(a, b, 1e-9 * (1 + std::fabs(b))); }

void ExpectSame(const PassResult& a, const PassResult& b) {
  ASSERT_EQ(a.modelStatus, b.modelStatus);
  ExpectClose(a.objective, b.objective);
  ASSERT_EQ(a.values.size(), b.values.size());
  for (std::size_t i = 0; i < a.values.size(); ++i) ExpectClose(a.values[i], b.values[i]);
  ASSERT_EQ(a.duals.size(), b.duals.size());
  for (std::size_t i = 0; i < a.duals.size(); ++i) ExpectClose(a.duals[i], b.duals[i]);
}

// The objective and values alone (where the duals need not be unique).
void ExpectSameValues(const PassResult& a, const PassResult& b) {
  ASSERT_EQ(a.modelStatus, b.modelStatus);
  ExpectClose(a.objective, b.objective);
  ASSERT_EQ(a.values.size(), b.values.size());
  for (std::size_t i = 0; i < a.values.size(); ++i) ExpectClose(a.values[i], b.values[i]);
}

// Sends the steps of a pass one after another, gathering them in `all`; after
// every step the kept model must solve the LP of all the pass's items as a
// cold build of them does (`same` compares the two).
template <class Compare>
void SendStepsLikeAColdBuild(XALP& lp, std::vector<LpItem>& all, const std::vector<std::vector<LpItem>>& steps,
                             Compare&& same) {
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    ASSERT_EQ(Send(lp, steps[k]), 0);
    all.insert(all.end(), steps[k].begin(), steps[k].end());
    const PassResult kept = ReadAll(lp, all);
    EXPECT_EQ(kept.modelStatus, kXAModelOptimal);
    same(kept, Cold(all));
  }
}

TEST(XAPassModelTest, EveryPassMatchesAColdBuildOfItsItems) {
  XALP lp;
  StartContext(lp);
  for (int pass = 0; pass < 24; ++pass) {
    for (int kind = 0; kind < 2; ++kind) {
      SCOPED_TRACE("pass " + std::to_string(pass) + " kind " + std::to_string(kind));
      ASSERT_EQ(XARCCIPass(lp, kind, 100, 100, 1000), 0);
      lp.NumItems = lp.TotNumItems = 0;
      const auto items = PassItems(pass, kind);
      ASSERT_EQ(Send(lp, items), 0);
      const PassResult kept = ReadAll(lp, items);
      ExpectSame(kept, Cold(items));
      // A security-loop step inside the pass: one more row, a re-solve.
      std::vector<LpItem> extra = {{"MX9", Name("G", 10 + kind), 1}, {"MX9", "MAX", 0.1}};
      ASSERT_EQ(Send(lp, extra), 0);
      auto all = items;
      all.insert(all.end(), extra.begin(), extra.end());
      ExpectSame(ReadAll(lp, all), Cold(all));
    }
  }
}

// A pass's items are placed by the order of the pass before; whatever the new
// order (the same, reversed, a block inserted or dropped in the middle, one
// item sent twice), the kept model solves exactly the LP of its items, and
// reads in any order see exactly what the pass named.
TEST(XAPassModelTest, ItemsInAnyOrderGiveTheLpOfAColdBuild) {
  // Base pass: units with costs, bounds and balance terms, two flow rows.
  std::vector<LpItem> base;
  for (int g = 0; g < 8; ++g) {
    const std::string col = Name("G", g);
    base.push_back({"OBJ", col, 10.0 + 3 * g});
    base.push_back({"MAX", col, 0.4});
    base.push_back({"EBA", col, 1});
    base.push_back({Name("MP", g % 2), col, 0.1 * (g % 3) - 0.1});
  }
  base.push_back({"MP0", "MAX", 0.05});
  base.push_back({"MP1", "MIN", -0.08});
  base.push_back({"EBA", "DUMP", -1});
  base.push_back({"OBJ", "DUMP", 2000});
  base.push_back({"EBA", "FIX", 2.2});
  const auto middle = base.begin() + std::ptrdiff_t(base.size() / 2);
  // A violation row: a coefficient per unit, a bound and a penalised slack.
  std::vector<LpItem> row;
  for (int g = 0; g < 8; ++g) row.push_back({"MX1", Name("G", g), 0.05 * (g + 1)});
  row.push_back({"MX1", "S1", -1});
  row.push_back({"OBJ", "S1", 5000});
  row.push_back({"MX1", "MAX", 0.3});

  struct Edit {
    const char* what;
    std::vector<LpItem> items;
  };
  std::vector<Edit> edits;
  edits.push_back({"the same items", base});
  edits.push_back({"reversed", {base.rbegin(), base.rend()}});
  edits.push_back({"the same again", base});
  {
    std::vector<LpItem> it(base.begin(), middle);
    it.insert(it.end(), row.begin(), row.end());
    it.insert(it.end(), middle, base.end());
    edits.push_back({"a row inserted in the middle", it});
  }
  edits.push_back({"the row dropped", base});
  {
    std::vector<LpItem> it(base.begin(), middle - 6);
    it.insert(it.end(), middle, base.end());
    edits.push_back({"a block dropped", it});
  }
  {
    auto it = base;
    it.erase(it.begin() + 2);                     // unit 0's balance term
    it.push_back({"EBA", "G3", 0.5});             // sent twice: the later value holds
    it.insert(it.begin() + 5, {"MAX", "G1", 0.1}); // an earlier bound of G1 is replaced by its own item
    edits.push_back({"one item dropped, one sent twice", it});
  }
  edits.push_back({"back to the base", base});

  XALP lp;
  StartContext(lp);
  for (int round = 0; round < 2; ++round) {
    for (const Edit& e : edits) {
      SCOPED_TRACE(std::string(e.what) + ", round " + std::to_string(round));
      ASSERT_EQ(XARCCIPass(lp, 0, 100, 100, 1000), 0);
      lp.NumItems = lp.TotNumItems = 0;
      ASSERT_EQ(Send(lp, e.items), 0);
      const PassResult kept = ReadAll(lp, e.items);
      ExpectSame(kept, Cold(e.items));
      // The pass counts what it named, as a fresh model of its items does.
      {
        XALP cold;
        StartContext(cold);
        Open(cold);
        ASSERT_EQ(Send(cold, e.items), 0);
        const XAModelSize a = XAGetModelSize(lp), b = XAGetModelSize(cold);
        EXPECT_EQ(a.rows, b.rows);
        EXPECT_EQ(a.columns, b.columns);
        EXPECT_EQ(a.nonZeros, b.nonZeros);
      }
      // The same columns read in the reverse order, then every column name
      // of the whole table: only what the pass named can be read.
      std::vector<LpItem> reversed(e.items.rbegin(), e.items.rend());
      PassResult back = ReadAll(lp, reversed);
      std::reverse(back.values.begin(), back.values.end());
      std::reverse(back.duals.begin(), back.duals.end());
      ExpectSame(back, kept);
      for (const char* col : {"G0", "G5", "S1", "DUMP"}) {
        bool named = false;
        for (const auto& item : e.items) named = named || item.column == col;
        double v = 0;
        EXPECT_EQ(XAACTC(lp, col, &v), named ? 0 : 1) << col;
      }
    }
  }
}

TEST(XAPassModelTest, NamesThePassDidNotSendCannotBeRead) {
  XALP lp;
  StartContext(lp);
  ASSERT_EQ(XARCCIPass(lp, 0, 10, 10, 10), 0);
  ASSERT_EQ(Send(lp, {{"EBA", "A", 1}, {"EBA", "B", 1}, {"OBJ", "A", 1}, {"OBJ", "B", 2}, {"EBA", "FIX", 1}}), 0);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  ASSERT_EQ(XARCCIPass(lp, 0, 10, 10, 10), 0);
  ASSERT_EQ(Send(lp, {{"EBA", "B", 1}, {"OBJ", "B", 2}, {"EBA", "FIX", 1}}), 0);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  double v = 0;
  EXPECT_EQ(XAACTC(lp, "A", &v), 1);
  EXPECT_EQ(lp.ErrorCode(), kXAUnknownName);
  EXPECT_NEAR(Act(lp, "B"), 1.0, 1e-12);
  EXPECT_NEAR(Act(lp, "OBJ"), 2.0, 1e-12);
}

TEST(XAPassModelTest, AnUnchangedStructureIsNeverRebuilt) {
  XALP lp;
  StartContext(lp);
  auto hour = [](int h) {
    std::vector<LpItem> it;
    for (int g = 0; g < 6; ++g) {
      it.push_back({"EBA", Name("G", g), 1});
      it.push_back({"OBJ", Name("G", g), 10.0 + g});
      it.push_back({"MAX", Name("G", g), 0.5});
    }
    it.push_back({"EBA", "FIX", 1.0 + 0.1 * h});
    return it;
  };
  for (int h = 0; h < 5; ++h) {
    for (int kind = 0; kind < 2; ++kind) {
      ASSERT_EQ(XARCCIPass(lp, kind, 10, 10, 10), 0);
      ASSERT_EQ(Send(lp, hour(h)), 0);
      ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
    }
  }
  // One build per kind, then changes in place only.
  EXPECT_EQ(XARebuildCount(lp), 2);
  // A plain model on the same context still works and leaves the kinds alone.
  Open(lp);
  ASSERT_EQ(Send(lp, hour(1)), 0);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  EXPECT_NEAR(Act(lp, "OBJ"), 10 * 0.5 + 11 * 0.5 + 12 * 0.1, 1e-9);
}


// Passes of one kind that send the same items but for one coefficient, with
// unchanged passes in between: every pass solves the LP of its own items.
TEST(XAPassModelTest, ACoefficientChangeAfterUnchangedPassesIsSolved) {
  auto pass = [](double coefficient, double limit) {
    std::vector<LpItem> it;
    for (int g = 0; g < 6; ++g) {
      it.push_back({"EBA", Name("G", g), 1});
      it.push_back({"OBJ", Name("G", g), 10.0 + g});
      it.push_back({"MAX", Name("G", g), 0.5});
      it.push_back({"MP0", Name("G", g), g == 0 ? coefficient : 0.1 * g});
    }
    it.push_back({"MP0", "MAX", limit});
    it.push_back({"EBA", "DUMP", -1});
    it.push_back({"OBJ", "DUMP", 2000});
    it.push_back({"EBA", "FIX", 2.0});
    return it;
  };
  const std::pair<double, double> passes[] = {{0.5, 0.3}, {0.5, 0.3}, {0.5, 0.35}, {0.9, 0.35},
                                              {0.9, 0.35}, {0.2, 0.35}, {0.2, 0.3}, {0.9, 0.3}};
  XALP lp;
  StartContext(lp);
  for (const auto& [coefficient, limit] : passes) {
    SCOPED_TRACE("coefficient " + std::to_string(coefficient) + " limit " + std::to_string(limit));
    ASSERT_EQ(XARCCIPass(lp, 0, 10, 10, 100), 0);
    const auto items = pass(coefficient, limit);
    ASSERT_EQ(Send(lp, items), 0);
    const PassResult cold = Cold(items);
    ExpectSame(ReadAll(lp, items), cold);
    ExpectSame(ReadAll(lp, items), cold); // re-solved with nothing changed
  }
  EXPECT_EQ(XARebuildCount(lp), 1);
}

// Inside one pass, items sent between solves: bounds re-sent, coefficients
// re-sent with new values, rows and columns the pass had not named (known
// from an earlier pass, with or without their old elements), and new ones.
// After every step the kept model solves the LP of all the pass's items.
TEST(XAPassModelTest, ItemsSentBetweenSolvesOfAPassGiveTheLpOfAColdBuild) {
  std::vector<LpItem> first;
  for (int g = 0; g < 8; ++g) {
    first.push_back({"EBA", Name("G", g), 1});
    first.push_back({"OBJ", Name("G", g), 10.0 + 2 * g});
    first.push_back({"MAX", Name("G", g), 0.5});
    first.push_back({Name("MP", g % 2), Name("G", g), 0.1 * (g % 4) - 0.15});
  }
  first.push_back({"MP0", "MAX", 0.05});
  first.push_back({"MP1", "MIN", -0.05});
  first.push_back({"EBA", "DUMP", -1});
  first.push_back({"OBJ", "DUMP", 2000});
  first.push_back({"EBA", "FIX", 2.5});
  // The second pass leaves out units 6 and 7 and both flow rows.
  std::vector<LpItem> second;
  for (const auto& it : first) {
    if (it.row.rfind("MP", 0) == 0 || it.column == "G6" || it.column == "G7") continue;
    second.push_back(it);
  }
  const std::vector<std::vector<LpItem>> steps = {
      {{"MAX", "G2", 0.2}, {"OBJ", "G1", 30}},                      // bounds and costs
      {{"MP1", "G1", 0.3}, {"MP1", "G3", -0.2}, {"MP1", "MAX", 0.02}, // an old row, part of its elements,
       {"MP1", "S1", -1}, {"OBJ", "S1", 500}},                      // and its penalised slack
      {{"MP1", "G3", 0.6}},                                         // a coefficient sent again
      {{"EBA", "G7", 1}, {"OBJ", "G7", 1}, {"MAX", "G7", 0.1}},      // an old column with its element
      {{"OBJ", "G6", 1}, {"MAX", "G6", 0.3}},                       // an old column without its element
      {{"MP1", "G7", 0.5}, {"EBA", "NEWC", 1}, {"OBJ", "NEWC", 4}}, // a new element and a new column
      {{"EBA", "FIX", 2.8}, {"MP1", "MAX", 0.01}},                  // right-hand sides
  };
  XALP lp;
  StartContext(lp);
  ASSERT_EQ(XARCCIPass(lp, 0, 100, 100, 1000), 0);
  ASSERT_EQ(Send(lp, first), 0);
  ExpectSame(ReadAll(lp, first), Cold(first));
  ASSERT_EQ(XARCCIPass(lp, 0, 100, 100, 1000), 0);
  auto all = second;
  ASSERT_EQ(Send(lp, second), 0);
  ExpectSame(ReadAll(lp, all), Cold(all));
  SendStepsLikeAColdBuild(lp, all, steps, ExpectSame);
}

// Rows and columns the solver does not hold yet, named between solves and in
// the next pass, take all their elements, wherever the first element made
// since the model was last loaded lies: in a new column of a held row, in a
// new row of held columns, or between a new row and a new column. None of
// them touches the block the solver holds, so the model changes in place.
TEST(XAPassModelTest, NewRowsAndColumnsTakeEveryElementMadeSinceTheLoad) {
  std::vector<LpItem> first;
  for (int g = 0; g < 6; ++g) {
    first.push_back({"EBA", Name("G", g), 1});
    first.push_back({"OBJ", Name("G", g), 10.0 + 3 * g});
    first.push_back({"MAX", Name("G", g), 0.6});
    first.push_back({"MP0", Name("G", g), 0.1 * (g % 3) - 0.1});
  }
  first.push_back({"MP0", "MAX", 0.02});
  first.push_back({"EBA", "DUMP", -1});
  first.push_back({"OBJ", "DUMP", 2000});
  first.push_back({"EBA", "SHED", 1});
  first.push_back({"OBJ", "SHED", 3000});
  first.push_back({"EBA", "FIX", 2.0});
  const std::vector<std::vector<LpItem>> steps = {
      // A cheap new column held back by the held row MP0: its first element
      // is the first made since the load.
      {{"MP0", "NA", 1.0}, {"EBA", "NA", 1}, {"OBJ", "NA", 1}, {"MAX", "NA", 1.0}},
      // A new row over held columns, binding, with its slack after it.
      {{"MPB", "G0", 1.0}, {"MPB", "G1", 0.5}, {"MPB", "MAX", 0.3}, {"MPB", "SB", -1}, {"OBJ", "SB", 700}},
      // A new row and a new column whose shared element comes first.
      {{"MPC", "NC", 2.0}, {"MPC", "G2", 1.0}, {"MPC", "MAX", 0.4}, {"EBA", "NC", 1}, {"OBJ", "NC", 2},
       {"MAX", "NC", 0.5}},
      // Two new columns in held rows and a new row over them both.
      {{"EBA", "ND", 1}, {"MP0", "ND", 0.5}, {"OBJ", "ND", 3}, {"MAX", "ND", 0.8}, {"MPE", "ND", 1.0},
       {"MPE", "NA", 1.0}, {"MPE", "MAX", 0.6}, {"EBA", "NE", 1}, {"OBJ", "NE", 4}, {"MPB", "NE", 1.0}},
  };
  // Objective and values are compared (the duals of these small LPs need not be unique).
  XALP lp;
  StartContext(lp);
  ASSERT_EQ(XARCCIPass(lp, 0, 100, 100, 1000), 0);
  ASSERT_EQ(Send(lp, first), 0);
  ExpectSameValues(ReadAll(lp, first), Cold(first));
  auto all = first;
  SendStepsLikeAColdBuild(lp, all, steps, ExpectSameValues);
  // The same growth in the next pass of another kind, all items at once
  // (rows and columns named there first meet the held model of that kind).
  ASSERT_EQ(XARCCIPass(lp, 1, 100, 100, 1000), 0);
  ASSERT_EQ(Send(lp, first), 0);
  ExpectSameValues(ReadAll(lp, first), Cold(first));
  ASSERT_EQ(XARCCIPass(lp, 1, 100, 100, 1000), 0);
  lp.NumItems = lp.TotNumItems = 0;
  ASSERT_EQ(Send(lp, all), 0);
  ExpectSameValues(ReadAll(lp, all), Cold(all));
  // One build per kind: every growth went in place.
  EXPECT_EQ(XARebuildCount(lp), 2);
}

// Flow rows and their penalised slack columns (no upper bound) that come and
// go from pass to pass, binding from above or below when present, as the
// security loop's rows do hour by hour. A row or column a pass leaves out is
// kept unbounded or at zero; when a later pass names it again, the re-solve
// must start from statuses the solver can use (a status left from the
// unbounded pass once stopped the program on a library assertion). Every
// pass of both kinds matches a cold build of its items.
TEST(XAPassModelTest, RowsAndSlacksThatComeAndGoGiveTheLpOfAColdBuild) {
  XALP lp;
  StartContext(lp);
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(0, 1);
  const int units = 12, rows = 6;
  for (int pass = 0; pass < 400; ++pass) {
    const int kind = (pass / 3) % 2;  // a few passes of one kind, then the other
    SCOPED_TRACE("pass " + std::to_string(pass));
    std::vector<LpItem> items;
    double load = 0;
    for (int g = 0; g < units; ++g) {
      const std::string col = Name("G", g);
      const double cap = 0.2 + 0.3 * u(rng);
      load += 0.7 * cap;
      items.push_back({"EBA", col, 1});
      items.push_back({"OBJ", col, 10 + 3 * g});
      items.push_back({"MAX", col, cap});
    }
    for (int r = 0; r < rows; ++r) {
      if (u(rng) < 0.5) continue;
      const std::string row = Name("MP", r);
      for (int g = 0; g < units; ++g) {
        if ((g + r) % 3 == 0) items.push_back({row, Name("G", g), std::round(200 * u(rng) - 100) / 100});
      }
      const double side = 0.01 * u(rng);
      const int which = int(3 * u(rng));
      if (which != 1) items.push_back({row, "MAX", side});
      if (which != 0) items.push_back({row, "MIN", -side});
      items.push_back({row, Name("S", r), which == 1 ? 1 : -1});
      items.push_back({"OBJ", Name("S", r), 500});
    }
    items.push_back({"EBA", "DUMP", -1});
    items.push_back({"OBJ", "DUMP", 2000});
    items.push_back({"EBA", "SHED", 1});
    items.push_back({"OBJ", "SHED", 3000});
    items.push_back({"EBA", "FIX", load});
    ASSERT_EQ(XARCCIPass(lp, kind, 100, 100, 1000), 0);
    lp.NumItems = lp.TotNumItems = 0;
    ASSERT_EQ(Send(lp, items), 0);
    const PassResult kept = ReadAll(lp, items);
    const PassResult cold = Cold(items);
    ASSERT_EQ(kept.modelStatus, cold.modelStatus);
    ExpectClose(kept.objective, cold.objective);
  }
}

// A security loop on a wide model: batches of 1, 2, 4, ... 32 flow rows over
// most units, each row with its penalised slack, a solve after each batch.
// The rows and slacks go into the model in place (the solver's matrix grows
// into room kept at its end, its columns moving up), and every solve matches
// a cold build of the pass's items. A column without coefficients lies
// between the units and the dump column. The next pass sends them all again with one element more in a
// held row and a held column, the change that rebuilds the model, and then
// grows it again in place.
TEST(XAPassModelTest, RowsAddedInBatchesSolveAsTheSameModelLoadedWhole) {
  const int units = 40;
  std::vector<LpItem> base;
  double load = 0;
  for (int g = 0; g < units; ++g) {
    const std::string col = Name("G", g);
    const double cap = 0.3 + 0.05 * (g % 7);
    load += 0.6 * cap;
    base.push_back({"EBA", col, 1});
    base.push_back({"OBJ", col, 10 + 3 * g + 0.001 * g});
    base.push_back({"MAX", col, cap});
  }
  base.push_back({"OBJ", "ZC", -1});
  base.push_back({"MAX", "ZC", 0.25});
  base.push_back({"EBA", "DUMP", -1});
  base.push_back({"OBJ", "DUMP", 2000});
  base.push_back({"EBA", "FIX", load});
  auto row = [&](int r, std::vector<LpItem>& out) {
    const std::string name = Name("MP", r);
    for (int g = 0; g < units; ++g) {
      const int k = (g * 7 + r * 13) % 21 - 10;
      if (k == 0 || (g + r) % 9 == 0) continue;
      out.push_back({name, Name("G", g), k / 50.0});
    }
    out.push_back({name, "MAX", 0.05 + 0.01 * (r % 5)});
    out.push_back({name, Name("S", r), -1});
    out.push_back({"OBJ", Name("S", r), 500 + r});
  };
  std::vector<std::vector<LpItem>> batches;
  int rows = 0;
  for (int size = 1; size <= 32; size *= 2) {
    std::vector<LpItem> batch;
    for (int k = 0; k < size; ++k) row(rows++, batch);
    batches.push_back(batch);
  }
  XALP lp;
  StartContext(lp, 20000);
  ASSERT_EQ(XARCCIPass(lp, 0, 100, 100, 1000), 0);
  ASSERT_EQ(Send(lp, base), 0);
  ExpectSameValues(ReadAll(lp, base), Cold(base));
  auto all = base;
  SendStepsLikeAColdBuild(lp, all, batches, ExpectSameValues);
  EXPECT_EQ(XARebuildCount(lp), 1);
  EXPECT_EQ(XAGetModelSize(lp).rows, 1 + rows);

  // The next pass: every row at once, row MP0 with an element in G0 it
  // lacked, then a batch of new rows.
  ASSERT_EQ(XARCCIPass(lp, 0, 100, 100, 1000), 0);
  lp.NumItems = lp.TotNumItems = 0;
  std::vector<LpItem> again = all;
  again.push_back({"MP0", "G0", 0.15});
  ASSERT_EQ(Send(lp, again), 0);
  ExpectSameValues(ReadAll(lp, again), Cold(again));
  EXPECT_EQ(XARebuildCount(lp), 2);
  std::vector<LpItem> more;
  for (int k = 0; k < 16; ++k) row(rows++, more);
  SendStepsLikeAColdBuild(lp, again, {more}, ExpectSameValues);
  EXPECT_EQ(XARebuildCount(lp), 2);
}

// The item loop's index: keys that share a slot, growth past its start, and
// an emptied index that serves the next pass.
TEST(XAFlatIndex, FindsAddsAndEmpties) {
    // A hash that sends every key to one slot: the worst chain.
    struct OneSlot {
        std::size_t operator()(std::uint64_t) const noexcept { return 7; }
    };
    XAFlatIndex<std::uint64_t, OneSlot> crowded;
    XAFlatIndex<std::uint64_t, XAElemKeyHash> spread;
    for (int round = 0; round < 2; ++round) {
        for (std::uint64_t k = 0; k < 300; ++k) {
            const std::uint64_t key = (k << 32) | (k * 3);
            EXPECT_EQ(crowded.Find(key), -1);
            EXPECT_EQ(crowded.TryEmplace(key, int(k)), std::make_pair(int(k), true));
            EXPECT_EQ(spread.TryEmplace(key, int(k) + round), std::make_pair(int(k) + round, true));
        }
        for (std::uint64_t k = 0; k < 300; ++k) {
            const std::uint64_t key = (k << 32) | (k * 3);
            EXPECT_EQ(crowded.Find(key), int(k));
            EXPECT_EQ(spread.Find(key), int(k) + round);
            // A key already there keeps its position.
            EXPECT_EQ(spread.TryEmplace(key, 9999), std::make_pair(int(k) + round, false));
        }
        EXPECT_EQ(spread.Find(std::uint64_t(1) << 40), -1);
        EXPECT_EQ(spread.Size(), 300u);
        crowded.Clear();
        spread.Clear();
        EXPECT_EQ(spread.Size(), 0u);
        EXPECT_EQ(spread.Find(0), -1);
    }
    // A name read from its slot in whole words is the name's key, whatever
    // the slot holds past its NUL (an empty slot is the empty key).
    for (std::size_t n = 0; n <= 10; ++n) {
        const std::string name = std::string("ABCDEFGHIJ").substr(0, n);
        char slot[10];
        std::memset(slot, 'z', sizeof slot);
        std::memcpy(slot, name.data(), n);
        if (n < sizeof slot) slot[n] = '\0';
        EXPECT_EQ(XANameKey::FromSlot(slot), XANameKey::FromText(name)) << n;
    }
    XAFlatIndex<XANameKey, XANameKeyHash> names;
    EXPECT_EQ(names.Find(XANameKey::FromText("EBA")), -1);
    EXPECT_TRUE(names.TryEmplace(XANameKey::FromText("G1"), 0).second);
    EXPECT_TRUE(names.TryEmplace(XANameKey::FromText("G10"), 1).second);
    EXPECT_EQ(names.Find(XANameKey::FromText("G1")), 0);
    EXPECT_EQ(names.Find(XANameKey::FromText("G10")), 1);
}

} // namespace
