/*
 * Tests a sparse linear solver through the calls a client makes: create a matrix, write values
 * through element pointers, factor it, then solve. Rows and columns are numbered from 1, while the
 * dense literals and result vectors count from 0. Clearing zeroes values but keeps the elements,
 * so a second factorization can run on the same pattern. The last test compares solving through
 * the matrix with solving through a context made from it after factoring.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/sparse/SparseMatrix.h"

namespace {

// Fills a dense row-major n x n matrix into a fresh sparse one (zeros skipped).
std::unique_ptr<SparseMatrix> FromDense(int n, const std::vector<double>& dense) {
    auto m = SparseMatrix::Create(n);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // The dense index starts at 0 and the element index at 1: with n = 3, dense[5] is r =
            // 1, c = 2 and lands in element (2, 3).
            const double v = dense[static_cast<size_t>(r * n + c)];
            if (v != 0.0) *m->GetElement(r + 1, c + 1) = v;
        }
    }
    return m;
}

}  // namespace

TEST(SparseMatrix, ElementsAreCreatedOnceAndKeepTheirAddress) {
    auto m = SparseMatrix::Create(3);
    ASSERT_NE(m, nullptr);
    double* a = m->GetElement(2, 3);
    ASSERT_NE(a, nullptr);
    *a = 5;
    // Three more elements are added after the pointer was taken, so storage that moved on growth
    // would show up in the address check. One off-diagonal and three diagonal elements make the
    // count of 4.
    for (int i = 1; i <= 3; ++i) *m->GetElement(i, i) = 1;
    EXPECT_EQ(m->GetElement(2, 3), a);
    EXPECT_EQ(*a, 5);
    EXPECT_EQ(m->ElementCount(), 4);
    m->Clear();
    EXPECT_EQ(*a, 0);
    EXPECT_EQ(m->ElementCount(), 4);
    EXPECT_EQ(m->GetElement(0, 1), nullptr);
    EXPECT_EQ(m->GetElement(1, 4), nullptr);
    EXPECT_EQ(SparseMatrix::Create(0), nullptr);
}

TEST(SparseMatrix, SolvesManyRightHandSidesAndRefactorsWithNewValues) {
    // Unsymmetric 3 x 3 with known inverse action.
    auto m = FromDense(3, {4, 1, 0, 2, 5, 1, 0, 1, 3});
    ASSERT_EQ(m->Factor(), kSparseOkay);
    // Two right-hand sides, column after column: A x = b for x = (1,2,3), (-1,0,2).
    std::vector<double> rhs = {6, 15, 11, -4, 0, 6};
    ASSERT_EQ(m->Solve(rhs.data(), 2), kSparseOkay);
    const double expected[] = {1, 2, 3, -1, 0, 2};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(rhs[static_cast<size_t>(i)], expected[i], 1e-12) << i;

    // New values on the same pattern: the ordering is reused, the result is new.
    m->Clear();
    *m->GetElement(1, 1) = 2;
    *m->GetElement(2, 2) = 2;
    *m->GetElement(3, 3) = 2;
    *m->GetElement(1, 2) = 1;
    EXPECT_EQ(m->ElementCount(), 7);  // the pattern stays
    ASSERT_EQ(m->Factor(), kSparseOkay);
    // Back substitution by hand: x3 = 1, x2 = 1, then 2*x1 + 1 = 3 gives x1 = 1.
    std::vector<double> b = {3, 2, 2}, x(3);
    ASSERT_EQ(m->Solve(b.data(), x.data()), kSparseOkay);
    EXPECT_NEAR(x[0], 1, 1e-14);
    EXPECT_NEAR(x[1], 1, 1e-14);
    EXPECT_NEAR(x[2], 1, 1e-14);

    // A new element changes the pattern: ordered again, still right.
    *m->GetElement(3, 1) = 1;
    ASSERT_EQ(m->Factor(), kSparseOkay);
    b = {3, 2, 3};
    ASSERT_EQ(m->Solve(b.data(), x.data()), kSparseOkay);
    EXPECT_NEAR(x[0], 1, 1e-14);
    EXPECT_NEAR(x[2], 1, 1e-14);
}

TEST(SparseMatrix, SingularMatricesReportCodeThree) {
    struct Case {
        const char* name;
        int n;
        std::vector<double> dense;
    };
    // In the floating blocks each row sums to zero, as in 15-10-5. Depending on pivot order, the
    // triangle's last pivot may be a rounding residue instead of an exact zero.
    const Case cases[] = {
        {"empty row and column", 3, {1, 0, 0, 0, 0, 0, 0, 0, 2}},
        {"floating two-bus block", 3, {1, 0, 0, 0, 10, -10, 0, -10, 10}},
        {"floating triangle", 4, {1, 0, 0, 0, 0, 15, -10, -5, 0, -10, 20, -10, 0, -5, -10, 15}},
    };
    for (const Case& c : cases) {
        auto m = FromDense(c.n, c.dense);
        EXPECT_EQ(m->Factor(), kSparseSingular) << c.name;
        EXPECT_FALSE(m->IsFactored()) << c.name;
        std::vector<double> rhs(static_cast<size_t>(c.n), 1.0);
        EXPECT_NE(m->Solve(rhs.data(), 1), kSparseOkay) << c.name;
    }
}

TEST(SparseMatrix, SolveContextGivesBitwiseTheSameSolution) {
    const int n = 40;
    auto m = SparseMatrix::Create(n);
    for (int i = 1; i <= n; ++i) {
        *m->GetElement(i, i) = 4.0 + 0.1 * i;
        if (i > 1) *m->GetElement(i, i - 1) = -1.3;
        if (i < n) *m->GetElement(i, i + 1) = -0.7;
        if (i + 7 <= n) *m->GetElement(i, i + 7) = 0.21;
    }
    ASSERT_EQ(m->OrderAndFactor(), kSparseOkay);
    auto context = m->MakeSolveContext();
    ASSERT_NE(context, nullptr);
    std::vector<double> a(static_cast<size_t>(n) * 3), b;
    for (size_t i = 0; i < a.size(); ++i) a[i] = std::sin(static_cast<double>(i));
    b = a;
    ASSERT_EQ(m->Solve(a.data(), 3), kSparseOkay);
    ASSERT_EQ(context->Solve(b.data(), 3), kSparseOkay);
    // A byte comparison exposes even a last-bit difference, which a tolerance would hide.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
}
