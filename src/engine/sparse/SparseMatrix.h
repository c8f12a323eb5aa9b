// A real sparse matrix with an LU factorisation (KLU underneath), offering the
// operations the network model needs: create, get element, clear, order and
// factor, factor, solve and destroy (the destructor).
//
// Rows and columns are numbered from 1. Elements are created on demand by
// GetElement and keep their address until the matrix is destroyed; Clear sets
// every value to 0 and keeps the pattern. The symbolic ordering is computed by
// the first factorisation and reused by later ones as long as no new element
// was created in between.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Status codes of Factor / OrderAndFactor / Solve.
enum SparseStatus : int {
    kSparseOkay = 0,
    kSparseSingular = 3,
    kSparseNoMemory = 4,
    kSparseFailure = 5,
};

class SparseSolveContext;

class SparseMatrix {
public:
    // A matrix of order n (n >= 1); nullptr when it cannot be created.
    static std::unique_ptr<SparseMatrix> Create(int n);
    ~SparseMatrix();
    SparseMatrix(const SparseMatrix&) = delete;
    SparseMatrix& operator=(const SparseMatrix&) = delete;

    int Size() const { return m_n; }
    int ElementCount() const { return static_cast<int>(m_rowOf.size()); }

    // Sets every value to 0; the pattern and the ordering are kept.
    void Clear();
    // The writable element (row, col), created with value 0 when new; nullptr
    // when row or col lies outside 1..n.
    double* GetElement(int row, int col);

    // Orders (symbolic analysis) and factors anew.
    int OrderAndFactor();
    // Factors, reusing the ordering when the pattern did not change.
    int Factor();
    bool IsFactored() const;

    // Solves in place: rhs holds nrhs right-hand sides of length n, column after
    // column; on return it holds the solutions. Needs a factored matrix.
    int Solve(double* rhsInSolutionOut, int nrhs = 1);
    // Solves one right-hand side into a separate solution vector (both length n).
    int Solve(const double* rhs, double* solution);

    // An independent factorisation of the current matrix for the solves of
    // another thread (KLU's solve uses workspace inside its numeric object).
    // Needs a factored matrix; nullptr on failure.
    std::unique_ptr<SparseSolveContext> MakeSolveContext() const;

private:
    explicit SparseMatrix(int n);
    int BuildPattern();
    void LoadValues();
    int FactorNumeric();

    struct Impl;
    int m_n = 0;
    // Element storage: values in stable chunks, with row and column of each.
    std::vector<std::unique_ptr<double[]>> m_chunks;
    std::vector<int> m_rowOf;
    std::vector<int> m_colOf;
    // Per column: (row, element number), for the lookup in GetElement.
    std::vector<std::vector<std::pair<int, int>>> m_columns;
    bool m_patternChanged = true;
    std::unique_ptr<Impl> m_impl;
    friend class SparseSolveContext;
};

// A numeric factorisation of a SparseMatrix owned by one thread.
class SparseSolveContext {
public:
    ~SparseSolveContext();
    SparseSolveContext(const SparseSolveContext&) = delete;
    SparseSolveContext& operator=(const SparseSolveContext&) = delete;
    int Solve(double* rhsInSolutionOut, int nrhs = 1);

private:
    SparseSolveContext() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_n = 0;
    friend class SparseMatrix;
};
