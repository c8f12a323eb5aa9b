/*
 * Collects matrix elements in fixed-size chunks and hands them to KLU as a compressed-column
 * matrix for factoring and solving. Callers write through the pointers from GetElement, then call
 * Factor, then Solve. Factor rebuilds pattern and ordering only after new elements appeared;
 * otherwise it copies the current values into the existing pattern and factors those. Written
 * values therefore have no effect on Solve until the next Factor. A solve context holds its own
 * numeric factorisation but borrows the matrix's ordering, so it depends on the matrix staying
 * alive and not being reordered.
 */
#include "engine/sparse/SparseMatrix.h"

#include <klu.h>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

constexpr int kChunkBits = 10;
// A power of two, so an element number splits by shift and mask: element 1500 lies in chunk 1
// (1500 >> 10) at offset 476 (1500 & 1023).
constexpr int kChunkSize = 1 << kChunkBits;

// A factorisation whose smallest pivot (of the row-scaled matrix) lies this far
// below the largest one is taken as singular: a floating island of a DC network
// leaves a pivot of rounding size (about 1e-16), while the widest legitimate
// spread of susceptances (1e6 against 1e-4) stays near 1e-10.
constexpr double kSingularRcond = 1e-13;

// Meant for use after a KLU call has failed; a status of success would also come out as
// kSparseFailure.
int StatusOfCommon(const klu_common& common) {
    switch (common.status) {
        case KLU_SINGULAR: return kSparseSingular;
        case KLU_OUT_OF_MEMORY: return kSparseNoMemory;
        default: return kSparseFailure;
    }
}

}  // namespace

struct SparseMatrix::Impl {
    klu_common common{};
    klu_symbolic* symbolic = nullptr;
    klu_numeric* numeric = nullptr;
    std::vector<int> ap;        // column starts, n + 1
    std::vector<int> ai;        // row indexes (0-based), sorted per column
    std::vector<double> ax;     // values in pattern order
    // Lets LoadValues refill ax in creation order without searching the pattern again.
    std::vector<int> slotOf;    // element number -> position in ai/ax

    Impl() {
        if (klu_defaults(&common) == 0) throw std::runtime_error("KLU defaults could not be set");
    }
    ~Impl() { FreeAll(); }
    // KLU sets the pointer to null when it frees the object, so repeated calls are harmless and
    // IsFactored turns false.
    void FreeNumeric() {
        if (numeric != nullptr) klu_free_numeric(&numeric, &common);
    }
    void FreeAll() {
        FreeNumeric();
        if (symbolic != nullptr) klu_free_symbolic(&symbolic, &common);
    }
};

struct SparseSolveContext::Impl {
    klu_common common{};
    klu_symbolic* symbolic = nullptr;  // borrowed from the matrix
    klu_numeric* numeric = nullptr;    // owned
    // Only the numeric object is freed here; freeing the borrowed ordering too would release it
    // twice.
    ~Impl() {
        if (numeric != nullptr) klu_free_numeric(&numeric, &common);
    }
};

std::unique_ptr<SparseMatrix> SparseMatrix::Create(int n) {
    if (n < 1) return nullptr;
    // The constructor can run out of memory or fail to set KLU's defaults; both exceptions end
    // here as nullptr.
    try {
        return std::unique_ptr<SparseMatrix>(new SparseMatrix(n));
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

SparseMatrix::SparseMatrix(int n) : m_n(n), m_columns(static_cast<size_t>(n)), m_impl(new Impl) {}

SparseMatrix::~SparseMatrix() = default;

void SparseMatrix::Clear() {
    const size_t count = m_rowOf.size();
    for (size_t c = 0; c < m_chunks.size(); ++c) {
        const size_t begin = c << kChunkBits;
        // The last chunk may be partly used: with 1500 elements, chunk 0 clears 1024 values and
        // chunk 1 clears 476.
        const size_t used = std::min<size_t>(kChunkSize, count - begin);
        std::fill(m_chunks[c].get(), m_chunks[c].get() + used, 0.0);
    }
}

double* SparseMatrix::GetElement(int row, int col) {
    if (row < 1 || row > m_n || col < 1 || col > m_n) return nullptr;
    auto& column = m_columns[static_cast<size_t>(col - 1)];
    // A linear search over one column, cheap as long as columns hold few elements. An existing
    // element is returned with its value untouched, so callers can add to it.
    for (const auto& [r, element] : column) {
        if (r == row) return &m_chunks[static_cast<size_t>(element) >> kChunkBits][element & (kChunkSize - 1)];
    }
    const int element = static_cast<int>(m_rowOf.size());
    try {
        // Each 1024th element opens a new chunk. Chunks are separate allocations, so growing
        // m_chunks moves only their owners and pointers handed out earlier stay valid.
        if ((element & (kChunkSize - 1)) == 0) m_chunks.emplace_back(new double[kChunkSize]);
        m_rowOf.push_back(row);
        m_colOf.push_back(col);
        column.emplace_back(row, element);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The existing factorisation is not dropped here; it goes on serving Solve until the next
    // factorisation replaces it.
    m_patternChanged = true;
    double* value = &m_chunks[static_cast<size_t>(element) >> kChunkBits][element & (kChunkSize - 1)];
    *value = 0.0;
    return value;
}

// Compressed-column pattern of the current elements and a fresh symbolic
// analysis (ordering) of it.
int SparseMatrix::BuildPattern() {
    Impl& impl = *m_impl;
    // The old numeric object belongs to the old ordering, so both go before the pattern arrays are
    // rewritten.
    impl.FreeAll();
    const int nnz = static_cast<int>(m_rowOf.size());
    impl.ap.assign(static_cast<size_t>(m_n) + 1, 0);
    impl.ai.resize(static_cast<size_t>(nnz));
    impl.ax.resize(static_cast<size_t>(nnz));
    impl.slotOf.resize(static_cast<size_t>(nnz));
    int pos = 0;
    for (int c = 0; c < m_n; ++c) {
        // Sorts a copy, leaving m_columns in creation order. For n = 2 with elements created as
        // (2,1), (1,1), (2,2), the result is ap = 0, 2, 3; ai = 0, 1, 1; slotOf = 1, 0, 2.
        auto column = m_columns[static_cast<size_t>(c)];
        std::sort(column.begin(), column.end());
        impl.ap[static_cast<size_t>(c)] = pos;
        for (const auto& [r, element] : column) {
            impl.ai[static_cast<size_t>(pos)] = r - 1;
            impl.slotOf[static_cast<size_t>(element)] = pos;
            ++pos;
        }
    }
    impl.ap[static_cast<size_t>(m_n)] = pos;
    impl.symbolic = klu_analyze(m_n, impl.ap.data(), impl.ai.data(), &impl.common);
    if (impl.symbolic == nullptr) return StatusOfCommon(impl.common);
    // Cleared only after the analysis succeeded, so after a failure the next Factor tries the
    // whole ordering again.
    m_patternChanged = false;
    return kSparseOkay;
}

// Needs slotOf to match the current elements, which Factor ensures by rebuilding the pattern
// whenever one was added.
void SparseMatrix::LoadValues() {
    Impl& impl = *m_impl;
    const size_t count = m_rowOf.size();
    for (size_t e = 0; e < count; ++e) {
        impl.ax[static_cast<size_t>(impl.slotOf[e])] = m_chunks[e >> kChunkBits][e & (kChunkSize - 1)];
    }
}

int SparseMatrix::FactorNumeric() {
    Impl& impl = *m_impl;
    // The previous factorisation goes first, so a failure below leaves the matrix unfactored
    // rather than solving with outdated values.
    impl.FreeNumeric();
    LoadValues();
    impl.numeric = klu_factor(impl.ap.data(), impl.ai.data(), impl.ax.data(), impl.symbolic, &impl.common);
    if (impl.numeric == nullptr) return StatusOfCommon(impl.common);
    // klu_factor itself stops only at a pivot that is exactly zero; this estimate, smallest over
    // largest pivot magnitude, exposes one that is merely of rounding size.
    if (klu_rcond(impl.symbolic, impl.numeric, &impl.common) == 0) {
        impl.FreeNumeric();
        return kSparseFailure;
    }
    if (!(impl.common.rcond >= kSingularRcond)) {  // also catches NaN
        impl.FreeNumeric();
        return kSparseSingular;
    }
    return kSparseOkay;
}

int SparseMatrix::OrderAndFactor() {
    const int status = BuildPattern();
    if (status != kSparseOkay) return status;
    return FactorNumeric();
}

int SparseMatrix::Factor() {
    if (m_patternChanged || m_impl->symbolic == nullptr) return OrderAndFactor();
    return FactorNumeric();
}

bool SparseMatrix::IsFactored() const { return m_impl->numeric != nullptr; }

int SparseMatrix::Solve(double* rhsInSolutionOut, int nrhs) {
    Impl& impl = *m_impl;
    if (impl.numeric == nullptr || nrhs < 1) return kSparseFailure;
    // m_n is also the leading dimension: right-hand side k, counted from 0, starts at
    // rhsInSolutionOut[k * m_n].
    if (klu_solve(impl.symbolic, impl.numeric, m_n, nrhs, rhsInSolutionOut, &impl.common) == 0) {
        return StatusOfCommon(impl.common);
    }
    return kSparseOkay;
}

int SparseMatrix::Solve(const double* rhs, double* solution) {
    // The copy keeps `rhs` unchanged, as KLU overwrites its input. If the solve is refused for
    // want of a factorisation, `solution` is left holding that copy.
    std::copy(rhs, rhs + m_n, solution);
    return Solve(solution, 1);
}

std::unique_ptr<SparseSolveContext> SparseMatrix::MakeSolveContext() const {
    const Impl& impl = *m_impl;
    if (impl.numeric == nullptr) return nullptr;
    std::unique_ptr<SparseSolveContext> context(new SparseSolveContext);
    context->m_impl.reset(new SparseSolveContext::Impl);
    context->m_n = m_n;
    SparseSolveContext::Impl& ci = *context->m_impl;
    // The context has its own klu_common because KLU writes status and statistics into it during
    // calls, which threads must not share.
    if (klu_defaults(&ci.common) == 0) return nullptr;
    ci.symbolic = impl.symbolic;
    // The values in ax are those of the matrix's own factorisation, so this one
    // is bit for bit the same.
    ci.numeric = klu_factor(const_cast<int*>(impl.ap.data()), const_cast<int*>(impl.ai.data()),
                            const_cast<double*>(impl.ax.data()), impl.symbolic, &ci.common);
    if (ci.numeric == nullptr) return nullptr;
    return context;
}

SparseSolveContext::~SparseSolveContext() = default;

// Unlike the matrix's own Solve, any KLU error is reported as kSparseFailure. One context must not
// be used by two threads at once, since the solve works inside its numeric object.
int SparseSolveContext::Solve(double* rhsInSolutionOut, int nrhs) {
    Impl& impl = *m_impl;
    if (impl.numeric == nullptr || nrhs < 1) return kSparseFailure;
    if (klu_solve(impl.symbolic, impl.numeric, m_n, nrhs, rhsInSolutionOut, &impl.common) == 0) {
        return kSparseFailure;
    }
    return kSparseOkay;
}
