// Re-solves from a kept model or a carried basis must give what a fresh model
// with the same items gives.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "engine/lp/LpTestHelpers.h"

namespace {

// A small hourly dispatch: units in blocks with rising costs, zones with
// loads, a balance row, flow rows on zone injections with shift-factor-like
// coefficients and shed/dump columns so that every hour is feasible.
struct SmallDispatch {
  // The two block vectors are flat, with block b of unit g at g * blocks + b: unit 5, block 2 is
  // element 17 of 120. sf is laid out the same way, line l and zone z at l * zones + z.
  int units = 40, blocks = 3, zones = 8, lines = 12;
  std::vector<double> sf; // lines x zones
  std::vector<int> unitZone;
  std::vector<double> blockCost, blockSize;

  // The seed fixes every draw, so two instances with one seed describe the same LP. The order of
  // the draws is part of that: an extra draw anywhere shifts all the numbers after it.
  explicit SmallDispatch(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < lines * zones; ++i) sf.push_back(std::round((u(rng) - 0.5) * 1000) / 1000);
    for (int g = 0; g < units; ++g) {
      unitZone.push_back(g % zones);
      // The first block costs 10 to 50 and each later one 1 to 6 more than the block before.
      // Because costs rise within a unit, a minimising solve fills the blocks in order without any
      // row to force it.
      double c = 10 + 40 * u(rng);
      for (int b = 0; b < blocks; ++b) {
        blockCost.push_back(c);
        blockSize.push_back(0.2 + u(rng));
        c += 1 + 5 * u(rng);
      }
    }
  }

  // A negative b leaves out the second number: Name("NI", 3) is "NI3", Name("G", 5, 2) is "G5_2".
  // Names have to stay within the ten characters of a name slot.
  static std::string Name(const char* p, int a, int b = -1) {
    return b < 0 ? p + std::to_string(a) : p + std::to_string(a) + "_" + std::to_string(b);
  }

  // Items of hour h (loads and limits change with h).
  std::vector<LpItem> Items(int h) const {
    std::vector<LpItem> it;
    double total = 0;
    for (int g = 0; g < units; ++g) {
      for (int b = 0; b < blocks; ++b) {
        const std::string col = Name("G", g, b);
        it.push_back({"OBJ", col, blockCost[std::size_t(g * blocks + b)]});
        // Every seventh unit runs at half size, and which ones depends on the hour: in hour 0
        // units 0, 7, 14, 21, 28 and 35, in hour 1 units 1, 8 and so on. Only the bound changes,
        // so the matrix is the same from hour to hour.
        it.push_back({"MAX", col, blockSize[std::size_t(g * blocks + b)] * (g % 7 == h % 7 ? 0.5 : 1.0)});
        it.push_back({"EBA", col, 1});
        it.push_back({Name("Z", unitZone[std::size_t(g)]), col, 1});
      }
    }
    for (int z = 0; z < zones; ++z) {
      const double load = 6 + 3 * std::sin(0.3 * h + z);
      total += load;
      // With -1 here the zone row reads generation - NI = load, so NI is what the zone has left
      // over to send out.
      it.push_back({Name("Z", z), Name("NI", z), -1});
      it.push_back({Name("Z", z), "FIX", load});
      // A column's lower bound is 0 unless an item sets it. NI must be able to go below zero, or
      // no zone could generate less than its load.
      it.push_back({"MIN", Name("NI", z), -1e30});
    }
    it.push_back({"EBA", "SHED", 1});
    it.push_back({"OBJ", "SHED", 1000});
    it.push_back({"EBA", "DUMP", -1});
    it.push_back({"OBJ", "DUMP", 1});
    // The fixed total is the sum of the zone loads. Adding up the zone rows and comparing with
    // this row shows that the NI columns sum to DUMP - SHED, which is zero when neither is used.
    it.push_back({"EBA", "FIX", total});
    for (int l = 0; l < lines; ++l) {
      const std::string row = Name("F", l);
      for (int z = 0; z < zones; ++z) it.push_back({row, Name("NI", z), sf[std::size_t(l * zones + z)]});
      it.push_back({row, "MIN", double(-8 - (l + h) % 3)});
      it.push_back({row, "MAX", double(8 + (l + h) % 3)});
    }
    return it;
  }
};

// values follows the order of the column names asked for and duals that of the row names. Both
// stay empty unless the solve was optimal.
struct Solution {
  short modelStatus = 0;
  double objective = 0;
  std::vector<double> values;
  std::vector<double> duals;
};

// Solves before it reads, so each call is one more solve of lp; calling it twice in a row tests a
// re-solve with nothing changed.
Solution Read(XALP& lp, const std::vector<std::string>& cols, const std::vector<std::string>& rows) {
  Solution s;
  SolveResult r = Solve(lp);
  EXPECT_EQ(r.call, 0);
  s.modelStatus = r.modelStatus;
  if (s.modelStatus != kXAModelOptimal) return s;
  s.objective = Act(lp, "OBJ");
  for (const auto& c : cols) s.values.push_back(Act(lp, c));
  for (const auto& r2 : rows) s.duals.push_back(Dual(lp, r2));
  return s;
}

Solution FreshSolve(const std::vector<std::vector<LpItem>>& batches, const std::vector<std::string>& cols,
                    const std::vector<std::string>& rows) {
  XALP lp;
  StartContext(lp);
  Open(lp);
  // The batches go in the order the kept model received them, since a later item replaces an
  // earlier one for the same place.
  for (const auto& b : batches) EXPECT_EQ(Send(lp, b), 0);
  return Read(lp, cols, rows);
}

// The objective tolerance grows with its size: about 0.002 at an objective of 2000. Column values
// are not compared, as solutions of equal cost may differ in them. Two models that both fail with
// the same status count as the same.
void ExpectSame(const Solution& a, const Solution& b) {
  ASSERT_EQ(a.modelStatus, b.modelStatus);
  EXPECT_NEAR(a.objective, b.objective, 1e-6 * (1 + std::fabs(b.objective)));
  ASSERT_EQ(a.duals.size(), b.duals.size());
  // Duals of a degenerate LP need not be unique, but these are (balance, flows).
  for (std::size_t i = 0; i < a.duals.size(); ++i) EXPECT_NEAR(a.duals[i], b.duals[i], 1e-6) << i;
}

// These names exist in every model the tests read. Names that only some batches add, such as MP1
// or NEWG, cannot go here.
const std::vector<std::string> kCols = {"G0_0", "G5_2", "SHED", "DUMP", "NI3"};
const std::vector<std::string> kRows = {"EBA", "Z2"};

struct ChangeCase {
  const char* what;
  std::vector<LpItem> items;
};

TEST(XAWarmStartTest, ChangesToAKeptModelMatchAFreshModel) {
  const SmallDispatch d(7);
  const ChangeCase cases[] = {
      {"added violated row", {{"MP1", "NI0", 1}, {"MP1", "NI1", -1}, {"MP1", "MAX", 0.5}}},
      {"changed column bounds", {{"MAX", "G0_0", 0.05}, {"FIX", "G1_1", 0.1}, {"MIN", "G2_0", 0.1}}},
      {"changed right-hand side", {{"EBA", "FIX", 70}, {"Z1", "FIX", 9}}},
      {"changed costs", {{"OBJ", "G3_0", 80}, {"OBJ", "G4_1", 1}}},
      {"changed coefficient", {{"F0", "NI1", 0.9}, {"EBA", "G0_1", 0.97}}},
      {"new element in old row and column", {{"F3", "G7_0", 0.4}, {"F3", "MAX", 0.5}}},
      {"new column in old rows", {{"EBA", "NEWG", 1}, {"Z0", "NEWG", 1}, {"OBJ", "NEWG", 5}, {"MAX", "NEWG", 2}}},
      {"new row and column together", {{"NR", "NEWC", 1}, {"NR", "G0_0", 1}, {"NR", "MIN", 0.3}, {"OBJ", "NEWC", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XALP lp;
    StartContext(lp);
    Open(lp);
    ASSERT_EQ(Send(lp, d.Items(0)), 0);
    ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
    // No Open between the solve and this batch: that is what makes it a change to the kept model
    // rather than a new one.
    ASSERT_EQ(Send(lp, c.items), 0);
    const Solution warm = Read(lp, kCols, kRows);
    const Solution fresh = FreshSolve({d.Items(0), c.items}, kCols, kRows);
    ExpectSame(warm, fresh);
  }
}

// The same changes one after another on one kept model, each step re-solved
// twice (the second time with nothing changed): after every step the kept
// model solves what a fresh model of all the items so far solves, so a
// matrix change after unchanged re-solves is never missed.
TEST(XAWarmStartTest, AChainOfChangesOnOneKeptModelMatchesAFreshModelAtEveryStep) {
  const SmallDispatch d(9);
  // Later steps touch what earlier ones left behind: F0/NI1 is changed twice, and MP1 and NEWG are
  // added first and have a coefficient changed in a later step.
  const std::vector<std::vector<LpItem>> steps = {
      {{"MAX", "G0_0", 0.05}, {"OBJ", "G3_0", 80}},
      {{"F0", "NI1", 0.9}, {"EBA", "G0_1", 0.97}},
      {{"EBA", "FIX", 70}, {"Z1", "FIX", 9}},
      {{"F0", "NI1", -0.4}},
      {{"MP1", "NI0", 1}, {"MP1", "NI1", -1}, {"MP1", "MAX", 0.5}},
      {{"MP1", "NI1", -0.6}, {"OBJ", "G4_1", 1}},
      {{"F3", "G7_0", 0.4}, {"F3", "MAX", 0.5}},
      {{"EBA", "NEWG", 1}, {"Z0", "NEWG", 1}, {"OBJ", "NEWG", 5}, {"MAX", "NEWG", 2}},
      {{"Z0", "NEWG", 0.5}},
  };
  XALP lp;
  StartContext(lp);
  Open(lp);
  std::vector<std::vector<LpItem>> sent = {d.Items(0)};
  ASSERT_EQ(Send(lp, sent[0]), 0);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    ASSERT_EQ(Send(lp, steps[k]), 0);
    sent.push_back(steps[k]);
    const Solution fresh = FreshSolve(sent, kCols, kRows);
    ExpectSame(Read(lp, kCols, kRows), fresh);
    ExpectSame(Read(lp, kCols, kRows), fresh);
  }
}

TEST(XAWarmStartTest, ReopenedModelsStartFromTheCarriedBasis) {
  const SmallDispatch d(11);
  XALP lp;
  StartContext(lp);
  Open(lp);
  ASSERT_EQ(Send(lp, d.Items(0)), 0);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  const int coldIterations = XALastIterationCount(lp);
  int warmIterations = 0;
  for (int h = 1; h <= 6; ++h) {
    SCOPED_TRACE(h);
    // Odd hours repeat the structure (kept in place), even hours add a row
    // (rebuilt, basis carried by name).
    std::vector<std::vector<LpItem>> batches = {d.Items(h)};
    if (h % 2 == 0) batches.push_back({{"MP9", "NI2", 1}, {"MP9", "NI5", 1}, {"MP9", "MAX", 1}});
    Open(lp);
    for (const auto& b : batches) ASSERT_EQ(Send(lp, b), 0);
    const Solution warm = Read(lp, kCols, kRows);
    // The count belongs to the one solve inside Read. FreshSolve works on a context of its own and
    // does not disturb it.
    warmIterations += XALastIterationCount(lp);
    ExpectSame(warm, FreshSolve(batches, kCols, kRows));
  }
  // The warm solves must take fewer iterations than the cold one on average. Rounding down does
  // not loosen this: with 10 cold iterations a warm total of 59 passes and 60 fails.
  EXPECT_LT(warmIterations / 6, coldIterations);
}

TEST(XAWarmStartTest, IterationLimitResumesToTheSameOptimum) {
  const SmallDispatch d(3);
  const Solution reference = FreshSolve({d.Items(2)}, kCols, kRows);
  XALP lp;
  StartContext(lp);
  ASSERT_EQ(XACLP(lp, XACommand::IterationLimit(3)), 0);
  Open(lp);
  ASSERT_EQ(Send(lp, d.Items(2)), 0);
  int stops = 0;
  SolveResult r;
  for (;;) {
    r = Solve(lp);
    ASSERT_EQ(r.call, 0);
    // Only a stop at the iteration limit goes round again; any other outcome leaves the loop and
    // is judged below.
    if (!(r.solutionStatus == kXASolutionIterationLimit && r.modelStatus == kXAModelIntermediateNonOptimal)) break;
    ++stops;
    // Bounds the loop, so that a resume which makes no progress fails the test instead of hanging
    // it.
    ASSERT_LT(stops, 1000);
    ASSERT_EQ(Send(lp, {{"Status", "Status", 0}}), 0); // the dispatch's resume item
  }
  // Without at least one stop nothing was resumed, and the comparison below would prove nothing
  // about resuming.
  EXPECT_GT(stops, 0);
  ASSERT_EQ(r.modelStatus, kXAModelOptimal);
  EXPECT_NEAR(Act(lp, "OBJ"), reference.objective, 1e-6 * (1 + std::fabs(reference.objective)));
  // duals[0] belongs to EBA, the first name in kRows.
  EXPECT_NEAR(Dual(lp, "EBA"), reference.duals[0], 1e-6);
}

TEST(XAWarmStartTest, TwoThreadsGiveTheResultsOfOne) {
  // Each run has its own data, context and output vector, so the threads meet only in state the
  // layer itself might share.
  auto run = [](unsigned seed, std::vector<Solution>* out) {
    const SmallDispatch d(seed);
    XALP lp;
    StartContext(lp);
    for (int h = 0; h < 8; ++h) {
      Open(lp);
      EXPECT_EQ(Send(lp, d.Items(h)), 0);
      // The extra row appears from hour 3 on, so a run covers reopened models both with the same
      // structure and with a changed one.
      if (h > 2) {
        EXPECT_EQ(Send(lp, {{"MP1", "NI1", 1}, {"MP1", "NI4", -1}, {"MP1", "MAX", 0.5}}), 0);
      }
      out->push_back(Read(lp, kCols, kRows));
    }
  };
  std::vector<Solution> a1, b1, a2, b2;
  run(21, &a1);
  run(22, &b1);
  std::thread ta(run, 21, &a2);
  std::thread tb(run, 22, &b2);
  // The threads write through pointers to a2 and b2, so both must have ended before the vectors
  // are read.
  ta.join();
  tb.join();
  ASSERT_EQ(a1.size(), a2.size());
  for (std::size_t i = 0; i < a1.size(); ++i) {
    // Compared exactly, without a tolerance: the same steps on the same data must give the same
    // numbers whatever the other thread does.
    EXPECT_EQ(a1[i].objective, a2[i].objective);
    EXPECT_EQ(a1[i].values, a2[i].values);
    EXPECT_EQ(b1[i].objective, b2[i].objective);
    EXPECT_EQ(b1[i].duals, b2[i].duals);
  }
}

TEST(XAListingTest, ListingGoesToAnExistingFolderOnly) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(::testing::TempDir()) / "xa_listing_test";
  // A folder left by an earlier run would make the first Listing command below succeed.
  fs::remove_all(folder);
  XALP lp;
  StartContext(lp);
  EXPECT_NE(XACLP(lp, XACommand::Listing(folder.string(), "xa_")), 0); // not there yet
  EXPECT_EQ(lp.ErrorCode(), kXABadCommand);
  fs::create_directories(folder);
  EXPECT_NE(XACLP(lp, XACommand::Listing(folder.string(), "../xa_")), 0); // outside the folder
  EXPECT_NE(XACLP(lp, XACommand::Listing(folder.string(), "")), 0);
  ASSERT_EQ(XACLP(lp, XACommand::Listing(folder.string(), "xa_")), 0);
  ASSERT_EQ(XACLP(lp, XACommand::Debug(true)), 0);
  Open(lp);
  ASSERT_EQ(Send(lp, {{"OBJ", "G1", 10}, {"EBA", "G1", 1}, {"EBA", "FIX", 5}}), 0);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  // Switched off before the second solve, so only the first one is listed: xa_1 must exist and
  // xa_2 must not.
  ASSERT_EQ(XACLP(lp, XACommand::ListingOff()), 0);
  ASSERT_EQ(Solve(lp).modelStatus, kXAModelOptimal);
  EXPECT_TRUE(fs::exists(folder / "xa_1"));
  EXPECT_TRUE(fs::exists(folder / "xa_1.log"));
  EXPECT_FALSE(fs::exists(folder / "xa_2"));
  const std::string text = ReadWholeFile(folder / "xa_1");
  EXPECT_NE(text.find("EBA"), std::string::npos);
  EXPECT_NE(text.find("G1"), std::string::npos);
  fs::remove_all(folder);
}

} // namespace
