// The solver context re-solves a model whose matrix did not change without
// the solver's full set-up (no new element check, no new row copy), and
// clears the solver's "unchanged" mark at every matrix change. Results must
// not depend on it: two copies of one LP taken through the same random
// changes, one re-solved with the full set-up and one the way the context
// does it, agree bit for bit after every solve.
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <ClpSimplex.hpp>
#include <CoinFinite.hpp>

namespace {

bool SameBits(const double* a, const double* b, int n) {
  return std::memcmp(a, b, sizeof(double) * std::size_t(n)) == 0;
}

// Both models in one state, bit for bit (solution, duals, basis).
void ExpectSameSolve(const ClpSimplex& full, const ClpSimplex& skipped) {
  ASSERT_EQ(full.status(), skipped.status());
  ASSERT_EQ(full.numberIterations(), skipped.numberIterations());
  const int m = full.numberRows(), n = full.numberColumns();
  EXPECT_TRUE(SameBits(full.primalColumnSolution(), skipped.primalColumnSolution(), n));
  EXPECT_TRUE(SameBits(full.dualColumnSolution(), skipped.dualColumnSolution(), n));
  EXPECT_TRUE(SameBits(full.primalRowSolution(), skipped.primalRowSolution(), m));
  EXPECT_TRUE(SameBits(full.dualRowSolution(), skipped.dualRowSolution(), m));
  EXPECT_EQ(std::memcmp(full.statusArray(), skipped.statusArray(), std::size_t(m + n)), 0);
}

TEST(XASolverSetUpTest, SkippingTheSetUpOfAnUnchangedMatrixKeepsEveryBit) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // A dispatch-like LP: few rows (balance, flows, free rows), many columns
    // with one to four elements of mixed magnitude.
    const int m = 30 + pick(40), n = 200 + pick(300);
    std::vector<CoinBigIndex> start(1, 0);
    std::vector<int> index;
    std::vector<double> value;
    for (int j = 0; j < n; ++j) {
      const int first = pick(m), count = 1 + pick(4);
      for (int k = 0; k < count; ++k) {
        index.push_back((first + 7 * k) % m);
        value.push_back((u(rng) - 0.3) * (pick(3) == 0 ? 100.0 : 1.0));
      }
      start.push_back(CoinBigIndex(index.size()));
    }
    std::vector<double> colLower(std::size_t(n), 0.0), colUpper, cost, rowLower, rowUpper;
    for (int j = 0; j < n; ++j) {
      colUpper.push_back(1 + 100 * u(rng));
      cost.push_back(10 + 50 * u(rng));
    }
    for (int i = 0; i < m; ++i) {
      rowLower.push_back(i % 5 == 0 ? 10 * u(rng) : -COIN_DBL_MAX);
      rowUpper.push_back(i % 5 == 0 ? COIN_DBL_MAX : 50 + 500 * u(rng));
    }
    ClpSimplex full, skipped;
    for (ClpSimplex* s : {&full, &skipped}) {
      s->setLogLevel(0);
      s->loadProblem(n, m, start.data(), index.data(), value.data(), colLower.data(), colUpper.data(), cost.data(),
                     rowLower.data(), rowUpper.data());
      s->scaling(3);
    }
    full.dual(0, 1);
    skipped.dual(0, 1);
    ExpectSameSolve(full, skipped);
    bool keepFactorization = full.status() < 4;
    for (int step = 0; step < 200 && !HasFailure(); ++step) {
      const int rows = full.numberRows(), cols = full.numberColumns();
      // Bounds and costs change at every step, as between security-loop solves.
      for (int k = 0; k < 1 + pick(8); ++k) {
        if (pick(2) == 0) {
          const int i = pick(rows);
          const int how = pick(3);
          const double lower = how == 1 ? 5 * u(rng) : -COIN_DBL_MAX;
          const double upper = how == 0 ? COIN_DBL_MAX : 20 + 400 * u(rng);
          for (ClpSimplex* s : {&full, &skipped}) s->setRowBounds(i, lower, upper);
        } else {
          const int j = pick(cols);
          const double upper = pick(3) == 0 ? 0.0 : 1 + 100 * u(rng), c = 10 + 50 * u(rng);
          for (ClpSimplex* s : {&full, &skipped}) {
            s->setColumnBounds(j, 0.0, upper);
            s->setObjectiveCoefficient(j, c);
          }
        }
      }
      // Every other step the matrix changes: a coefficient (most often), an
      // added row or an added column; the solver is told (as the context
      // does).
      const int change = pick(8);
      if (change <= 1) {
        const int j = pick(cols);
        const CoinPackedMatrix& a = *full.matrix();
        if (a.getVectorLengths()[j] > 0) {
          const int i = a.getIndices()[a.getVectorStarts()[j]];
          const double v = 0.1 + 2 * u(rng);
          for (ClpSimplex* s : {&full, &skipped}) s->modifyCoefficient(i, j, v, false);
        }
      } else if (change == 2) {
        std::vector<int> cs;
        std::vector<double> vs;
        for (int k = 0; k < 5; ++k) {
          cs.push_back((pick(cols / 5) * 5) + k);
          vs.push_back(u(rng) - 0.5);
        }
        const CoinBigIndex rs[2] = {0, CoinBigIndex(cs.size())};
        const double lower = -COIN_DBL_MAX, upper = 10 + 100 * u(rng);
        for (ClpSimplex* s : {&full, &skipped}) {
          s->addRows(1, &lower, &upper, rs, cs.data(), vs.data());
          s->setRowStatus(rows, ClpSimplex::basic);
        }
      } else if (change == 3) {
        const int i = pick(rows);
        const double v = 0.1 + u(rng), lower = 0, upper = 1 + 50 * u(rng), c = 5 + 60 * u(rng);
        const CoinBigIndex cs[2] = {0, 1};
        for (ClpSimplex* s : {&full, &skipped}) {
          s->addColumns(1, &lower, &upper, &c, cs, &i, &v);
          s->setColumnStatus(cols, ClpSimplex::atLowerBound);
        }
      }
      if (change <= 3) {
        for (ClpSimplex* s : {&full, &skipped}) s->setWhatsChanged(0);
        keepFactorization = false;
      }
      for (ClpSimplex* s : {&full, &skipped}) s->setNumberIterations(0);
      full.dual(0, keepFactorization ? 1 | 2 : 1);
      skipped.dual(0, keepFactorization ? 1 | 2 | 4 : 1 | 4);
      ExpectSameSolve(full, skipped);
      keepFactorization = full.status() < 4;
    }
  }
}

} // namespace
