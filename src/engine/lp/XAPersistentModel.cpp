#include "engine/lp/XAPersistentModel.h"

#include <ClpSimplex.hpp>
#include <CoinFinite.hpp>

namespace {

std::uint64_t ElemKey(int row, int col) {
  return (std::uint64_t(std::uint32_t(row)) << 32) | std::uint32_t(col);
}

ClpSimplex::Status NonbasicStatusFor(double lower, double upper) {
  if (lower > -COIN_DBL_MAX) return ClpSimplex::atLowerBound;
  if (upper < COIN_DBL_MAX) return ClpSimplex::atUpperBound;
  return ClpSimplex::isFree;
}

} // namespace

XAPersistentModel::XAPersistentModel() = default;
XAPersistentModel::~XAPersistentModel() = default;

void XAPersistentModel::StartPass() {
  // An empty pass (Sync never ran) keeps the guesses of the pass before.
  if (!m_curRowHandle.empty() || !m_curColHandle.empty() || !m_curElemHandle.empty()) {
    m_curRowHandle.swap(m_prevRowHandle);
    m_curColHandle.swap(m_prevColHandle);
    m_curElemHandle.swap(m_prevElemHandle);
  }
  m_curRowHandle.clear();
  m_curColHandle.clear();
  m_curElemHandle.clear();
}

bool XAPersistentModel::Sync(std::unique_ptr<ClpSimplex>& clp, const XAModelData& cur, bool& matrixChanged) {
  matrixChanged = false;
  // Handles of what the pass named since the last sync.
  // A guess is a handle whose key is the one named: the handle of that key.
  for (std::size_t i = m_curRowHandle.size(); i < cur.rowKeys.size(); ++i) {
    if (i < m_prevRowHandle.size() && m_rowKeys[std::size_t(m_prevRowHandle[i])] == cur.rowKeys[i]) {
      m_curRowHandle.push_back(m_prevRowHandle[i]);
      continue;
    }
    const auto [at, added] = m_rowIndex.TryEmplace(cur.rowKeys[i], int(m_rowKeys.size()));
    if (added) m_rowKeys.push_back(cur.rowKeys[i]);
    m_curRowHandle.push_back(at);
  }
  for (std::size_t j = m_curColHandle.size(); j < cur.colKeys.size(); ++j) {
    if (j < m_prevColHandle.size() && m_colKeys[std::size_t(m_prevColHandle[j])] == cur.colKeys[j]) {
      m_curColHandle.push_back(m_prevColHandle[j]);
      continue;
    }
    const auto [at, added] = m_colIndex.TryEmplace(cur.colKeys[j], int(m_colKeys.size()));
    if (added) m_colKeys.push_back(cur.colKeys[j]);
    m_curColHandle.push_back(at);
  }
  for (std::size_t e = m_curElemHandle.size(); e < cur.elemRow.size(); ++e) {
    const int r = m_curRowHandle[std::size_t(cur.elemRow[e])];
    const int c = m_curColHandle[std::size_t(cur.elemCol[e])];
    if (e < m_prevElemHandle.size()) {
      const std::size_t h = std::size_t(m_prevElemHandle[e]);
      if (m_elemRow[h] == r && m_elemCol[h] == c) {
        m_curElemHandle.push_back(int(h));
        continue;
      }
    }
    const auto [at, added] = m_elemIndex.TryEmplace(ElemKey(r, c), int(m_elemRow.size()));
    if (added) {
      m_elemRow.push_back(r);
      m_elemCol.push_back(c);
    }
    m_curElemHandle.push_back(at);
  }

  const std::size_t m = m_rowKeys.size(), n = m_colKeys.size(), z = m_elemRow.size();
  // Defaults of what the pass did not name: free rows, columns fixed at 0.
  m_wantRowLower.assign(m, -COIN_DBL_MAX);
  m_wantRowUpper.assign(m, COIN_DBL_MAX);
  m_wantColLower.assign(n, 0.0);
  m_wantColUpper.assign(n, 0.0);
  m_wantColCost.assign(n, 0.0);
  std::vector<std::uint8_t> rowNamed(m, 0), colNamed(n, 0);
  for (std::size_t i = 0; i < cur.rowKeys.size(); ++i) {
    const std::size_t h = std::size_t(m_curRowHandle[i]);
    rowNamed[h] = 1;
    m_wantRowLower[h] = cur.rowLower[i];
    m_wantRowUpper[h] = cur.rowUpper[i];
  }
  for (std::size_t j = 0; j < cur.colKeys.size(); ++j) {
    const std::size_t h = std::size_t(m_curColHandle[j]);
    colNamed[h] = 1;
    m_wantColLower[h] = cur.colLower[j];
    m_wantColUpper[h] = cur.colUpper[j];
    m_wantColCost[h] = cur.colCost[j];
  }
  // Coefficients: between a named row and a named column the pass's value or
  // 0; elsewhere (a free row or a column fixed at 0) they do not act, so the
  // solver keeps what it holds.
  m_wantElemValue.resize(z);
  for (std::size_t e = 0; e < z; ++e) {
    const bool acts = rowNamed[std::size_t(m_elemRow[e])] && colNamed[std::size_t(m_elemCol[e])];
    m_wantElemValue[e] = acts ? 0.0 : (e < std::size_t(m_loadedElems) ? m_elemValue[e] : 0.0);
  }
  for (std::size_t e = 0; e < cur.elemRow.size(); ++e) {
    m_wantElemValue[std::size_t(m_curElemHandle[e])] = cur.elemValue[e];
  }

  bool rebuild = !clp || !m_loaded;
  if (!rebuild) {
    // An element appearing or vanishing inside the block the solver holds
    // changes the matrix's pattern: rebuild (rare once the model has grown).
    for (std::size_t e = 0; e < z && !rebuild; ++e) {
      const bool inside = m_elemRow[e] < m_loadedRows && m_elemCol[e] < m_loadedCols;
      if (!inside) continue;
      const double had = e < std::size_t(m_loadedElems) ? m_elemValue[e] : 0.0;
      if ((had == 0.0) != (m_wantElemValue[e] == 0.0)) rebuild = true;
    }
  }
  if (rebuild) {
    Build(clp);
    matrixChanged = true;
    return true;
  }

  ClpSimplex& model = *clp;
  for (int i = 0; i < m_loadedRows; ++i) {
    const std::size_t I = std::size_t(i);
    if (m_wantRowLower[I] != m_rowLower[I] || m_wantRowUpper[I] != m_rowUpper[I]) {
      model.setRowBounds(i, m_wantRowLower[I], m_wantRowUpper[I]);
    }
  }
  for (int j = 0; j < m_loadedCols; ++j) {
    const std::size_t J = std::size_t(j);
    if (m_wantColLower[J] != m_colLower[J] || m_wantColUpper[J] != m_colUpper[J]) {
      model.setColumnBounds(j, m_wantColLower[J], m_wantColUpper[J]);
    }
    if (m_wantColCost[J] != m_colCost[J]) model.setObjectiveCoefficient(j, m_wantColCost[J]);
  }
  for (int e = 0; e < m_loadedElems; ++e) {
    const std::size_t E = std::size_t(e);
    if (m_wantElemValue[E] != m_elemValue[E] && m_elemRow[E] < m_loadedRows && m_elemCol[E] < m_loadedCols) {
      model.modifyCoefficient(m_elemRow[E], m_elemCol[E], m_wantElemValue[E], false);
      matrixChanged = true;
    }
  }

  const int oldRows = m_loadedRows, oldCols = m_loadedCols;
  if (int(m) > oldRows) {
    // New rows with their elements in columns the solver already holds.
    const int k = int(m) - oldRows;
    std::vector<CoinBigIndex> start(std::size_t(k) + 1, 0);
    for (std::size_t e = 0; e < z; ++e) {
      if (m_elemRow[e] >= oldRows && m_elemCol[e] < oldCols && m_wantElemValue[e] != 0.0) {
        ++start[std::size_t(m_elemRow[e] - oldRows) + 1];
      }
    }
    for (int r = 0; r < k; ++r) start[std::size_t(r) + 1] += start[std::size_t(r)];
    std::vector<int> col(static_cast<std::size_t>(start[std::size_t(k)]));
    std::vector<double> val(col.size());
    std::vector<CoinBigIndex> fill(start.begin(), start.end() - 1);
    for (std::size_t e = 0; e < z; ++e) {
      if (m_elemRow[e] >= oldRows && m_elemCol[e] < oldCols && m_wantElemValue[e] != 0.0) {
        const CoinBigIndex p = fill[std::size_t(m_elemRow[e] - oldRows)]++;
        col[std::size_t(p)] = m_elemCol[e];
        val[std::size_t(p)] = m_wantElemValue[e];
      }
    }
    model.addRows(k, m_wantRowLower.data() + oldRows, m_wantRowUpper.data() + oldRows, start.data(), col.data(),
                  val.data());
    for (int i = oldRows; i < int(m); ++i) model.setRowStatus(i, ClpSimplex::basic);
    matrixChanged = true;
  }
  if (int(n) > oldCols) {
    const int k = int(n) - oldCols;
    std::vector<CoinBigIndex> start(std::size_t(k) + 1, 0);
    for (std::size_t e = 0; e < z; ++e) {
      if (m_elemCol[e] >= oldCols && m_wantElemValue[e] != 0.0) ++start[std::size_t(m_elemCol[e] - oldCols) + 1];
    }
    for (int c = 0; c < k; ++c) start[std::size_t(c) + 1] += start[std::size_t(c)];
    std::vector<int> row(static_cast<std::size_t>(start[std::size_t(k)]));
    std::vector<double> val(row.size());
    std::vector<CoinBigIndex> fill(start.begin(), start.end() - 1);
    for (std::size_t e = 0; e < z; ++e) {
      if (m_elemCol[e] >= oldCols && m_wantElemValue[e] != 0.0) {
        const CoinBigIndex p = fill[std::size_t(m_elemCol[e] - oldCols)]++;
        row[std::size_t(p)] = m_elemRow[e];
        val[std::size_t(p)] = m_wantElemValue[e];
      }
    }
    model.addColumns(k, m_wantColLower.data() + oldCols, m_wantColUpper.data() + oldCols,
                     m_wantColCost.data() + oldCols, start.data(), row.data(), val.data());
    for (int j = oldCols; j < int(n); ++j) {
      model.setColumnStatus(j, NonbasicStatusFor(m_wantColLower[std::size_t(j)], m_wantColUpper[std::size_t(j)]));
    }
    matrixChanged = true;
  }
  m_rowLower.swap(m_wantRowLower);
  m_rowUpper.swap(m_wantRowUpper);
  m_colLower.swap(m_wantColLower);
  m_colUpper.swap(m_wantColUpper);
  m_colCost.swap(m_wantColCost);
  m_elemValue.swap(m_wantElemValue);
  m_loadedRows = int(m);
  m_loadedCols = int(n);
  m_loadedElems = int(z);
  return false;
}

void XAPersistentModel::Build(std::unique_ptr<ClpSimplex>& clp) {
  const int m = int(m_rowKeys.size());
  const int n = int(m_colKeys.size());
  const std::size_t z = m_elemRow.size();
  std::vector<CoinBigIndex> start(std::size_t(n) + 1, 0);
  for (std::size_t e = 0; e < z; ++e) {
    if (m_wantElemValue[e] != 0.0) ++start[std::size_t(m_elemCol[e]) + 1];
  }
  for (int j = 0; j < n; ++j) start[std::size_t(j) + 1] += start[std::size_t(j)];
  std::vector<int> index(static_cast<std::size_t>(start[std::size_t(n)]));
  std::vector<double> value(index.size());
  {
    std::vector<CoinBigIndex> fill(start.begin(), start.end() - 1);
    for (std::size_t e = 0; e < z; ++e) {
      if (m_wantElemValue[e] == 0.0) continue;
      const CoinBigIndex p = fill[std::size_t(m_elemCol[e])]++;
      index[std::size_t(p)] = m_elemRow[e];
      value[std::size_t(p)] = m_wantElemValue[e];
    }
  }
  auto fresh = std::make_unique<ClpSimplex>();
  fresh->setLogLevel(0);
  fresh->loadProblem(n, m, start.data(), index.data(), value.data(), m_wantColLower.data(),
                     m_wantColUpper.data(), m_wantColCost.data(), m_wantRowLower.data(), m_wantRowUpper.data());
  if (clp && m_loaded) {
    // Handles never move: the basis carries over by position.
    const ClpSimplex& old = *clp;
    fresh->createStatus();
    for (int i = 0; i < m; ++i) {
      fresh->setRowStatus(i, i < old.numberRows() ? old.getRowStatus(i) : ClpSimplex::basic);
    }
    for (int j = 0; j < n; ++j) {
      fresh->setColumnStatus(j, j < old.numberColumns()
                                    ? old.getColumnStatus(j)
                                    : NonbasicStatusFor(m_wantColLower[std::size_t(j)],
                                                        m_wantColUpper[std::size_t(j)]));
    }
  }
  clp = std::move(fresh);
  m_rowLower = m_wantRowLower;
  m_rowUpper = m_wantRowUpper;
  m_colLower = m_wantColLower;
  m_colUpper = m_wantColUpper;
  m_colCost = m_wantColCost;
  m_elemValue = m_wantElemValue;
  m_loadedRows = m;
  m_loadedCols = n;
  m_loadedElems = int(z);
  m_loaded = true;
}
