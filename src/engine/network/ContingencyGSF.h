// Post-contingency rows of the contingency check lines, the small dense
// matrix helpers they use, and the two bus-load flags of the dispatch.
#pragma once

#include <vector>

struct NetworkData;

// Rows of doubles, all of one length.
using DenseMatrix = std::vector<std::vector<double>>;

constexpr int kDenseSingular = 3;

// X = M^-1 by a dense LU with partial pivoting: 0 success, 1 size mismatch,
// 3 singular (an exactly zero pivot).
int InvertDenseMatrix(const DenseMatrix& m, DenseMatrix& x);
// C = A B: 0 success, 1 size mismatch.
int MultiplyDenseMatrices(const DenseMatrix& a, const DenseMatrix& b, DenseMatrix& c);
// Any element of magnitude above 10000.
bool IsIllConditioned(const DenseMatrix& m);

// The rows of every contingency's selected check lines (always 0). At the
// first build the rows are appended in contingency and check-line order and
// screening (parameter 49) runs once; later builds overwrite in place.
// Contingencies are computed in parallel (m_params.m_threadCount), each into
// its own rows, so the table is the same for any thread count.
int BuildContGSF(NetworkData& net);

// One contingency; with `flows` also the post-contingency base flows of its
// check lines from the external base flows of the branches. Returns 1 when
// `flows` is set and the outage splits an island (the rows and flows of the
// split part are not computed then; the outaged units' factors still are, from
// the table's rows), else 0.
int BuildOneContGSF(NetworkData& net, int contingency, bool flows);

void SetNoNILAAdderFlag(NetworkData& net);
void SetConformingLoadFlag(NetworkData& net);
